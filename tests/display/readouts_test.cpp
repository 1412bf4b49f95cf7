/*
 * Checks the readout formatting helpers against fixed expected values: the mapping from an
 * estimate to a displayed number, the big-number text built on that mapping, one history row and
 * one quick-reference row with its limits. Each parameterised suite feeds one case struct into one
 * helper and compares the exact string or double, so a change in rounding, padding or operation
 * order fails a case.
 */
#include "display/readouts.h"

#include <gtest/gtest.h>
#include <string>

using namespace readouts;

// The expected values fit estimate × 84 / 100 + 20, so 37 gives 3108 / 100 + 20 = 51.08; the
// comparisons are exact, so they pin the order of the operations as well as the result.
TEST(Readouts, DisplayMappingIsWorkedInItsOwnOrder) {
    EXPECT_EQ(displayMapping(0), 20.0);
    EXPECT_EQ(displayMapping(37), 51.08);
    EXPECT_EQ(displayMapping(100), 104.0);
    // Multiplying by 84 before dividing by 100 differs in the last bit from * 0.84.
    EXPECT_EQ(displayMapping(0.337), 20.28308);
    EXPECT_NE(displayMapping(0.337), 0.337 * 0.84 + 20);
}

struct BigNumberCase {
    double estimate;
    const char* text;
};

void PrintTo(const BigNumberCase& c, std::ostream* os) { *os << c.estimate << " -> " << c.text; }

class BigNumber : public ::testing::TestWithParam<BigNumberCase> {};

TEST_P(BigNumber, MappedRoundedMasked) {
    EXPECT_EQ(bigNumberText(GetParam().estimate).toStdString(), GetParam().text);
}

// Each case maps and then rounds: 101 maps to 104.84 and reads 105, -30 maps to -5.2 and reads -5,
// and -23.8 maps to 0.008 and reads 0, with no minus sign.
INSTANTIATE_TEST_SUITE_P(Readouts, BigNumber,
                         ::testing::Values(BigNumberCase{0, "20"}, BigNumberCase{37, "51"},
                                           BigNumberCase{101, "105"},
                                           // 12.5 and 37.5 map to 30.5 and 51.5 exactly: halves go up.
                                           BigNumberCase{12.5, "31"}, BigNumberCase{37.5, "52"},
                                           BigNumberCase{36.8, "51"}, BigNumberCase{-30, "-5"},
                                           BigNumberCase{-23.8, "0"}));

struct HistoryCase {
    int stepnum;
    double lastsetting;
    int response;
    double lower, upper;
    const char* row;
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.row; }

class HistoryRow : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryRow, FieldsUnderTheHeader) {
    const HistoryCase& c = GetParam();
    const QString row = historyRow(c.stepnum, c.lastsetting, c.response, c.lower, c.upper);
    EXPECT_EQ(row.toStdString(), std::string(c.row) + '\r');
    // Fixed-width fields make 32 characters plus the closing carriage return, whatever the values.
    EXPECT_EQ(row.size(), 33);
}

// The step takes two digits, the setting 000.00, the response 1.0 or 0.0, and each limit 000.00;
// 7.125 reads 007.13 and 3.004 reads 003.00.
INSTANTIATE_TEST_SUITE_P(Readouts, HistoryRow,
                         ::testing::Values(HistoryCase{5, 45.5, 1, 40.12, 52.3, "05  045.50  1.0   040.12  052.30"},
                                           HistoryCase{1, 50, 0, 0, 0, "01  050.00  0.0   000.00  000.00"},
                                           HistoryCase{51, 100, 1, 7.125, 99.994, "51  100.00  1.0   007.13  099.99"},
                                           HistoryCase{12, 3.004, 0, 86.13, 89.81, "12  003.00  0.0   086.13  089.81"}));

struct QuickCase {
    double estimate;
    int percent;
    double lre, hre;
    const char* value;
    const char* ci;
};

void PrintTo(const QuickCase& c, std::ostream* os) {
    *os << c.percent << "% of " << c.estimate << " with " << c.lre << " and " << c.hre;
}

class QuickReferenceRow : public ::testing::TestWithParam<QuickCase> {};

// The expected texts fit value = estimate × percent / 100, with limits value × (1 − 0.0007 lre)
// and value × (1 + 0.0007 hre): 80% of 37 is 29.60, and 29.60 × 0.931981 gives 27.59. Zero tables
// give limits equal to the value.
TEST_P(QuickReferenceRow, ValueAndLimits) {
    const QuickCase& c = GetParam();
    const QuickReference r = quickReferenceRow(c.estimate, c.percent, c.lre, c.hre);
    EXPECT_EQ(r.value.toStdString(), c.value);
    EXPECT_EQ(r.ci.toStdString(), c.ci);
}

// lre2(10) = 97.17, hre2(10) = 93.06; lre2(50) = 37.25, hre2(50) = 36.48; at answer 51 both are 0.
INSTANTIATE_TEST_SUITE_P(Readouts, QuickReferenceRow,
                         ::testing::Values(QuickCase{37, 80, 97.17, 93.06, "29.60", "CI: 27.59 - 31.53"},
                                           QuickCase{37, 100, 97.17, 93.06, "37.00", "CI: 34.48 - 39.41"},
                                           QuickCase{37, 120, 97.17, 93.06, "44.40", "CI: 41.38 - 47.29"},
                                           QuickCase{37, 100, 0, 0, "37.00", "CI: 37.00 - 37.00"},
                                           QuickCase{37, 0, 97.17, 93.06, "00.00", "CI: 00.00 - 00.00"},
                                           QuickCase{101, 200, 37.25, 36.48, "202.00", "CI: 196.73 - 207.16"}));
