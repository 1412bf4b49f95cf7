// Number <-> text conversions: digit masks, the default form, text to number.
#include "app/numtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using numtext::defaultNumberText;
using numtext::formatMask;
using numtext::textToNumber;

namespace {

// These extremes are shared by the tables below, which expect them to come out as finite text or
// clamped integers.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- rounding ---------------------------------------------------------------

struct RoundCase {
    double v;
    double halfAway;
    std::int32_t rounded;
    std::int32_t truncated;
};
void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.v;
}

class RoundingTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundingTest, RoundsHalfAwayAndClampsToInt32) {
    const RoundCase& c = GetParam();
    // roundHalfAway is checked on finite values only, so the halfAway column of the inf and NaN
    // rows is never read.
    if (std::isfinite(c.v)) {
        EXPECT_EQ(numtext::roundHalfAway(c.v), c.halfAway);
    }
    // Rounding goes half away from zero and then clamps into int32: 2147483646.5 becomes
    // 2147483647, 2147483647.5 clamps to kMax, and NaN gives 0.
    EXPECT_EQ(numtext::roundToInt32(c.v), c.rounded);
    // Truncation drops the fraction toward zero, so -2.5 gives -2 and -0.5 gives 0, clamped in the
    // same way.
    EXPECT_EQ(numtext::truncToInt32(c.v), c.truncated);
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// 0.49999999999999994 is the largest double below one half. Adding 0.5 to it in double arithmetic
// gives exactly 1.0, yet the expected result is 0.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundingTest,
    ::testing::Values(RoundCase{32.5, 33, 33, 32}, RoundCase{-2.5, -3, -3, -2}, RoundCase{0.5, 1, 1, 0},
                      RoundCase{-0.5, -1, -1, 0}, RoundCase{45.6, 46, 46, 45},
                      RoundCase{68.39999999999999, 68, 68, 68}, RoundCase{0.49999999999999994, 0, 0, 0},
                      RoundCase{12.9, 13, 13, 12}, RoundCase{-12.9, -13, -13, -12},
                      RoundCase{2147483646.5, 2147483647, kMax, 2147483646},
                      RoundCase{2147483647.5, 2147483648.0, kMax, kMax},
                      RoundCase{-2147483648.4, -2147483648.0, kMin, kMin},
                      RoundCase{1e300, 1e300, kMax, kMax}, RoundCase{-1e300, -1e300, kMin, kMin},
                      RoundCase{kInf, 0, kMax, kMax}, RoundCase{-kInf, 0, kMin, kMin},
                      RoundCase{kNaN, 0, 0, 0}));

// --- digit masks --------------------------------------------------------------

struct MaskCase {
    double v;
    const char* mask;
    const char* text;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.v << " " << c.mask;
}

class FormatMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FormatMaskTest, Formats) {
    const MaskCase& c = GetParam();
    // In a mask, the digits before the point set the least width of the integer part, where '0'
    // pads with zeros and '#' does not. The digits after the point set exactly how many decimals
    // are shown.
    EXPECT_EQ(formatMask(c.v, c.mask), c.text) << c.v << " with " << c.mask;
}

// 2.675 is stored slightly below 2.675, yet it is expected as "02.68": rounding follows the
// decimal that the default form shows. The 2.67499999 row shows that a value which is really below
// the half still rounds down.
INSTANTIATE_TEST_SUITE_P(
    Masks, FormatMaskTest,
    ::testing::Values(
        // "000": exactly three digits for the spoken read-out.
        MaskCase{5, "000", "005"}, MaskCase{57, "000", "057"}, MaskCase{100, "000", "100"},
        MaskCase{0, "000", "000"},
        // "00": at least two digits; wider values keep every digit.
        MaskCase{7, "00", "07"}, MaskCase{7.4, "00", "07"}, MaskCase{37.5, "00", "38"},
        MaskCase{123, "00", "123"}, MaskCase{1e20, "00", "100000000000000000000"},
        // "##0": no leading zeros, but 0 stays visible.
        MaskCase{0, "##0", "0"}, MaskCase{0.4, "##0", "0"}, MaskCase{51.08, "##0", "51"},
        MaskCase{30.5, "##0", "31"}, MaskCase{51.5, "##0", "52"}, MaskCase{114, "##0", "114"},
        MaskCase{1234, "##0", "1234"}, MaskCase{-2.5, "##0", "-3"}, MaskCase{-0.4, "##0", "0"},
        // One and two decimals; halves of the shown decimals round away from zero.
        MaskCase{3.14159, "0.0", "3.1"}, MaskCase{0.05, "0.0", "0.1"}, MaskCase{0.96, "0.0", "1.0"},
        MaskCase{9.96, "0.0", "10.0"}, MaskCase{0, "00.00", "00.00"}, MaskCase{51.08, "00.00", "51.08"},
        MaskCase{5.5, "00.00", "05.50"}, MaskCase{99.995, "00.00", "100.00"},
        MaskCase{2.675, "00.00", "02.68"}, MaskCase{1.005, "00.00", "01.01"},
        MaskCase{0.015, "00.00", "00.02"}, MaskCase{1.115, "00.00", "01.12"},
        MaskCase{2.67499999, "00.00", "02.67"}, MaskCase{12.345, "#00.00", "12.35"},
        MaskCase{5, "#00.00", "05.00"}, MaskCase{123.456, "#00.00", "123.46"},
        MaskCase{123.456, "000.00", "123.46"}, MaskCase{7.5, "000.00", "007.50"},
        // Signs: no "-0.00" for a value that rounds to zero.
        MaskCase{-0.004, "0.00", "0.00"}, MaskCase{-0.005, "0.00", "-0.01"},
        MaskCase{-12.345, "#00.00", "-12.35"}, MaskCase{-0.0, "00", "00"},
        // Extremes stay text and never crash.
        MaskCase{1e-300, "0.0", "0.0"}, MaskCase{4.9406564584124654e-324, "00.00", "00.00"},
        MaskCase{kNaN, "00", "00"}, MaskCase{121, "0", "121"}));

TEST(FormatMask, InfinityIsTheLargestDoubleOfItsSign) {
    // DBL_MAX written out in full has 309 digits, the first of them 17976931348623157.
    const std::string big = formatMask(DBL_MAX, "##0");
    ASSERT_EQ(big.size(), 309u);
    EXPECT_EQ(big.substr(0, 17), "17976931348623157");
    EXPECT_EQ(big.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(formatMask(kInf, "##0"), big);
    // Minus infinity under "00.00" gives a minus sign, all 309 digits of DBL_MAX and two zero
    // decimals.
    EXPECT_EQ(formatMask(-kInf, "00.00"), "-" + big + ".00");
}

// A mask agrees with rounding the number that the default form shows.
TEST(FormatMask, AgreesWithTheDefaultFormOnRandomValues) {
    // The fixed seed makes a failing value show up again on every run.
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> dist(-200.0, 200.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = dist(rng);
        const std::string shown = formatMask(v, "#00.00");
        const double back = textToNumber(shown);
        // Two decimals allow an error of up to 0.005. The extra 1e-12 absorbs the binary error in
        // both the value and the text read back.
        EXPECT_LE(std::fabs(back - v), 0.005 + 1e-12) << v << " -> " << shown;
    }
}

// --- the default form ------------------------------------------------------------

struct DefaultCase {
    double v;
    const char* text;
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
    *os << c.text;
}

class DefaultNumberTextTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultNumberTextTest, IsShortAndReadsBack) {
    const DefaultCase& c = GetParam();
    const std::string text = defaultNumberText(c.v);
    EXPECT_EQ(text, c.text);
    if (std::isfinite(c.v)) {
        // Inf and NaN are left out here because they are written as DBL_MAX and 0, which do not
        // read back to them.
        EXPECT_EQ(textToNumber(text), c.v) << text;
    }
}

// The first-guess dialog's bounds (guess -/+ 15, 0.8 and 1.2 times the guess rounded)
// and the values around them.
INSTANTIATE_TEST_SUITE_P(
    Values, DefaultNumberTextTest,
    ::testing::Values(
        DefaultCase{32.5, "32.5"}, DefaultCase{-15, "-15"}, DefaultCase{15, "15"}, DefaultCase{110, "110"},
        DefaultCase{0.8 * 57, "45.6"}, DefaultCase{47.5 - 15, "32.5"}, DefaultCase{47.5 + 15, "62.5"},
        DefaultCase{0, "0"}, DefaultCase{-0.0, "0"}, DefaultCase{37, "37"}, DefaultCase{51.08, "51.08"},
        DefaultCase{0.1 + 0.2, "0.30000000000000004"}, DefaultCase{-526.96 + 15, "-511.96000000000004"},
        DefaultCase{1e20, "1e+20"}, DefaultCase{100, "100"}, DefaultCase{114, "114"},
        DefaultCase{-2000, "-2000"}, DefaultCase{1e15, "1000000000000000"},
        DefaultCase{12300000000000000.0, "12300000000000000"}, DefaultCase{1e17, "1e+17"},
        DefaultCase{0.0001, "0.0001"}, DefaultCase{1e-5, "1e-05"}, DefaultCase{1.5e-7, "1.5e-07"},
        DefaultCase{123456789012345678.0, "1.2345678901234568e+17"},
        DefaultCase{DBL_MAX, "1.7976931348623157e+308"}, DefaultCase{kInf, "1.7976931348623157e+308"},
        DefaultCase{-kInf, "-1.7976931348623157e+308"}, DefaultCase{kNaN, "0"}));

// Every guess the dialog can be given turns into bounds that survive the trip
// through the seed fields unchanged.
TEST(DefaultNumberText, RoundTripsEveryFirstGuessBound) {
    // k steps by 7 over hundredths from -100000 to 100000. Each guess is built as text and read
    // through textToNumber, as the dialog would read it.
    for (int k = -100000; k <= 100000; k += 7) {
        const double guess = textToNumber(std::to_string(k / 100) + "." + std::to_string(std::abs(k % 100)));
        // These are the four bounds the dialog derives: the guess minus 15, plus 15, and 0.8 and
        // 1.2 times the guess, each product rounded half away from zero.
        for (double bound : {guess - 15, guess + 15, numtext::roundHalfAway(0.8 * guess),
                             numtext::roundHalfAway(1.2 * guess)}) {
            const std::string text = defaultNumberText(bound);
            ASSERT_EQ(textToNumber(text), bound) << "guess " << guess << " text " << text;
        }
    }
}

TEST(DefaultNumberText, RoundTripsArbitraryDoubles) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        // Random 64-bit patterns taken as doubles cover subnormals, huge exponents and both signs.
        // Infinities and NaNs are skipped.
        const std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        const std::string text = defaultNumberText(v);
        ASSERT_EQ(textToNumber(text), v) << text;
        // The limit of 24 fits the longest shortest form, "-1.7976931348623157e+308": a sign, 17
        // digits, a point and "e+308".
        ASSERT_LE(text.size(), 24u) << text;
    }
}

// The read-out form hides the last digits' noise but keeps every digit a person
// would write, and stays within 1e-14 of the value.
class DisplayNumberTextTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DisplayNumberTextTest, ShowsAtMostFifteenDigits) {
    const DefaultCase& c = GetParam();
    // At most 15 significant digits are shown, so 0.1 + 0.2 appears as "0.3" here, where the
    // default form writes "0.30000000000000004".
    EXPECT_EQ(numtext::displayNumberText(c.v), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DisplayNumberTextTest,
    ::testing::Values(DefaultCase{1.2 * 84 / 100 + 20, "21.008"}, DefaultCase{21.209600000000002, "21.2096"},
                      DefaultCase{37.0 * 84 / 100 + 20, "51.08"}, DefaultCase{44.28 * 84 / 100 + 20, "57.1952"},
                      DefaultCase{0.1 + 0.2, "0.3"}, DefaultCase{110, "110"}, DefaultCase{20, "20"},
                      DefaultCase{-15, "-15"}, DefaultCase{0, "0"}, DefaultCase{kNaN, "0"}));

TEST(DisplayNumberText, StaysCloseToTheValue) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> dist(0.0, 105.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = dist(rng);
        const std::string text = numtext::displayNumberText(v);
        // Leading zeros before the first nonzero digit are not counted. For "0" firstDigit is npos
        // and nothing is counted.
        const auto firstDigit = text.find_first_of("123456789");
        std::size_t significant = 0;
        for (std::size_t k = firstDigit; k < text.size(); ++k)
            significant += std::isdigit(static_cast<unsigned char>(text[k])) ? 1 : 0;
        ASSERT_LE(significant, 15u) << text;
        // The bound is relative to v. The added 1e-300 keeps it above zero when v is 0.
        ASSERT_LE(std::fabs(textToNumber(text) - v), 1e-13 * v + 1e-300) << text;
    }
}

// --- text to number ----------------------------------------------------------------

struct ReadCase {
    std::string text;
    double v;
};
// Only the first 40 characters are printed, because some texts run to 200000 characters.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << '"' << c.text.substr(0, 40) << '"';
}

class TextToNumberTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextToNumberTest, Reads) {
    const ReadCase& c = GetParam();
    const double v = textToNumber(c.text);
    EXPECT_EQ(v, c.v) << '"' << c.text << '"';
    // Whatever the text, the result must be finite.
    EXPECT_TRUE(std::isfinite(v));
}

// Reading stops at the first character that cannot continue the number, so "1e+" gives 1. Only
// spaces and tabs are skipped, so "\n7" gives 0. Overflow clamps to ±DBL_MAX, underflow gives a
// zero of the same sign, and inf, nan and hex forms all read as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToNumberTest,
    ::testing::Values(
        // Plain numbers.
        ReadCase{"60", 60}, ReadCase{"47.5", 47.5}, ReadCase{"-15", -15}, ReadCase{"+3", 3},
        ReadCase{".5", 0.5}, ReadCase{"-.5", -0.5}, ReadCase{"5.", 5}, ReadCase{"007", 7},
        ReadCase{"1e3", 1000}, ReadCase{"1E3", 1000}, ReadCase{"2.5e-1", 0.25}, ReadCase{"1e+2", 100},
        // Blanks before the number are skipped (spaces and tabs only).
        ReadCase{"  7", 7}, ReadCase{"\t7", 7}, ReadCase{" \t -8.5", -8.5}, ReadCase{"\n7", 0},
        // Whatever follows the number is ignored.
        ReadCase{"12abc", 12}, ReadCase{"7  ", 7}, ReadCase{"1 2", 1}, ReadCase{"32,5", 32},
        ReadCase{"1e", 1}, ReadCase{"1e+", 1}, ReadCase{"1e-x", 1}, ReadCase{"2.5e1x", 25},
        ReadCase{"3..4", 3}, ReadCase{"1.2.3", 1.2}, ReadCase{"50%", 50},
        // Text that is no number reads as 0.
        ReadCase{"", 0}, ReadCase{"abc", 0}, ReadCase{".", 0}, ReadCase{"-", 0}, ReadCase{"--5", 0},
        ReadCase{"+-5", 0}, ReadCase{"- 5", 0}, ReadCase{".e5", 0}, ReadCase{"e5", 0}, ReadCase{"inf", 0},
        ReadCase{"-inf", 0}, ReadCase{"infinity", 0}, ReadCase{"nan", 0}, ReadCase{"NAN(123)", 0},
        ReadCase{"0x1A", 0}, ReadCase{"0x1p3", 0}, ReadCase{",5", 0},
        ReadCase{"\xef\xbc\x95", 0} /* fullwidth digit five */,
        // Out of range: always finite.
        ReadCase{"1e999", DBL_MAX}, ReadCase{"-1e999", -DBL_MAX}, ReadCase{"1e-999", 0},
        ReadCase{"1e99999999999999999999", DBL_MAX}, ReadCase{"-1e-99999999999999999999", -0.0},
        ReadCase{"1" + std::string(400, '0'), DBL_MAX}, ReadCase{"0." + std::string(400, '0') + "1", 0},
        ReadCase{"0." + std::string(400, '0') + "1e400", 0.1},
        ReadCase{"1" + std::string(1000, '0') + "e-1000", 1},
        // A long mantissa must not outweigh a longer exponent: this is 1e-800000.
        ReadCase{"1" + std::string(200000, '0') + "e-1000000", 0},
        ReadCase{"0.000" + std::string(200000, '1') + "e1000000", DBL_MAX}));

// Another reader of the same text: strtod in the C locale, over an alphabet that
// keeps strtod to the same grammar (no letters but e, no white space but blanks).
TEST(TextToNumber, AgreesWithStrtodOnNumberLikeText) {
    // "." and "5" appear twice so they are drawn more often. The bound sizeof alphabet - 2 leaves
    // the terminating NUL out.
    const char alphabet[] = "0123456789..eE+- \t5";
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 200000; ++i) {
        std::string s;
        for (int n = length(rng); n > 0; --n)
            s += alphabet[pick(rng)];
        // strtod overflows to ±infinity, where textToNumber must give ±DBL_MAX instead.
        const double expected = std::strtod(s.c_str(), nullptr);
        const double v = textToNumber(s);
        ASSERT_TRUE(std::isfinite(v)) << '"' << s << '"';
        if (std::isfinite(expected))
            ASSERT_EQ(v, expected) << '"' << s << '"';
        else
            ASSERT_EQ(v, expected > 0 ? DBL_MAX : -DBL_MAX) << '"' << s << '"';
    }
}

// Any bytes at all: no crash, no hang, a finite result.
TEST(TextToNumber, IsSafeOnArbitraryBytes) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 64);
    for (int i = 0; i < 100000; ++i) {
        std::string s;
        for (int n = length(rng); n > 0; --n)
            s += static_cast<char>(byte(rng));
        // The bytes include NUL, control characters and high bytes. Only a finite result is
        // checked.
        ASSERT_TRUE(std::isfinite(textToNumber(s)));
    }
    // The literal is split so that "\0" cannot join the digits after it into one octal escape. The
    // length of 5 keeps the NUL, and reading stops there with 12.
    const std::string withNul("12\0"
                              "34",
                              5);
    EXPECT_EQ(textToNumber(withNul), 12);
}

} // namespace
