/*
 * Checks answerrules against fixed tables. decodeKey is run on one parameterised case per key and
 * flag combination, which turns a key's text into success, failure or no answer. levelThreshold is
 * checked for the three levels of each of four methods. fixedSeedRow is checked for the bounds and
 * spread strings of methods 1 and 2.
 */
#include "run/answerrules.h"

#include <gtest/gtest.h>

namespace {

// One row of the key table: the pressed key's text, the stored success and failure key codes, the
// two all-keys flags and the expected decoded answer.
struct DecodeCase {
    const char* name;
    QString key;
    int successkey;
    int failkey;
    bool successall;
    bool failall;
    int expected; // 1 success, 0 failure, -1 no answer
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeKey : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeKey, FollowsTheKeyTable) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(answerrules::decodeKey(c.key, c.successkey, c.failkey, c.successall, c.failall), c.expected);
}

// Single-character key texts built from character codes, for keys that have no printable literal.
const QString kSpace = QStringLiteral(" ");
const QString kLeft = QString(QChar(28));
const QString kReturn = QString(QChar(13));

INSTANTIATE_TEST_SUITE_P(
    AllKeysFlags, DecodeKey,
    ::testing::Values(
        // Neither flag: the two keys and nothing else.
        DecodeCase{"plain_success", "y", 'y', 'n', false, false, 1},
        DecodeCase{"plain_failure", "n", 'y', 'n', false, false, 0},
        DecodeCase{"plain_other", "x", 'y', 'n', false, false, -1},
        DecodeCase{"plain_space", kSpace, 'y', 'n', false, false, -1},
        DecodeCase{"plain_upper_key", "Y", 'Y', 'n', false, false, 1},
        DecodeCase{"plain_same_code_is_failure", "k", 'k', 'k', false, false, 0},
        DecodeCase{"plain_return", kReturn, 13, 'n', false, false, 1},
        DecodeCase{"plain_arrow", kLeft, 'y', 28, false, false, 0},
        // Success for every key but the failure key.
        DecodeCase{"successall_failure", "n", 'y', 'n', true, false, 0},
        DecodeCase{"successall_success", "y", 'y', 'n', true, false, 1},
        DecodeCase{"successall_space", kSpace, 'y', 'n', true, false, 1},
        DecodeCase{"successall_arrow", kLeft, 'y', 'n', true, false, 1},
        // Failure for every key but the success key.
        DecodeCase{"failall_success", "y", 'y', 'n', false, true, 1},
        DecodeCase{"failall_failure", "n", 'y', 'n', false, true, 0},
        DecodeCase{"failall_space", kSpace, 'y', 'n', false, true, 0},
        DecodeCase{"failall_other", "q", 'y', 'n', false, true, 0},
        // Both flags: nothing is an answer.
        DecodeCase{"both_success_key", "y", 'y', 'n', true, true, -1},
        DecodeCase{"both_failure_key", "n", 'y', 'n', true, true, -1},
        DecodeCase{"both_other", "x", 'y', 'n', true, true, -1},
        // A key press without text is no key at all, whatever the flags.
        DecodeCase{"empty_successall", "", 'y', 'n', true, false, -1},
        DecodeCase{"empty_failall", "", 'y', 'n', false, true, -1},
        // Letter case does not count (Caps Lock, Shift), whichever
        // case the key was stored in.
        DecodeCase{"case_plain_success", "Y", 'y', 'n', false, false, 1},
        DecodeCase{"case_plain_failure", "N", 'y', 'n', false, false, 0},
        DecodeCase{"case_plain_stored_upper", "y", 'Y', 'N', false, false, 1},
        DecodeCase{"case_plain_same_letter_is_failure", "K", 'k', 'K', false, false, 0},
        DecodeCase{"case_plain_umlaut", QString(QChar(0xC4)), 0xE4, 'n', false, false, 1},
        DecodeCase{"case_successall_failure", "N", 'y', 'n', true, false, 0},
        DecodeCase{"case_successall_stored_upper", "n", 'y', 'N', true, false, 0},
        DecodeCase{"case_successall_success", "Y", 'y', 'n', true, false, 1},
        DecodeCase{"case_failall_success", "Y", 'y', 'n', false, true, 1},
        DecodeCase{"case_failall_failure", "N", 'y', 'n', false, true, 0},
        DecodeCase{"case_both_success_key", "Y", 'y', 'n', true, true, -1},
        DecodeCase{"case_both_failure_key", "N", 'y', 'n', true, true, -1},
        // Keys that are no letters compare as they are: the shifted
        // digit is another key, and so is the control code below 'n'.
        DecodeCase{"shifted_digit_plain", "!", '1', 'n', false, false, -1},
        DecodeCase{"shifted_digit_successall", "!", 'y', '1', true, false, 1},
        DecodeCase{"control_code_not_a_letter", QString(QChar(14)), 'y', 'n', true, false, 1},
        DecodeCase{"bracket_not_brace", "{", 'y', '[', true, false, 1}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct LevelCase {
    int method;
    int red, yellow, green;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "method " << c.method;
}

class LevelThresholds : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelThresholds, AreTheAnswerCountsAboveWhichEachLevelBegins) {
    const LevelCase& c = GetParam();
    EXPECT_EQ(answerrules::levelThreshold(c.method, 0), c.red);
    EXPECT_EQ(answerrules::levelThreshold(c.method, 1), c.yellow);
    EXPECT_EQ(answerrules::levelThreshold(c.method, 2), c.green);
}

// Each row gives, for one method, the answer counts returned for levels 0, 1 and 2; method 4
// differs in its first threshold, 8 instead of 4.
INSTANTIATE_TEST_SUITE_P(Methods, LevelThresholds,
                         ::testing::Values(LevelCase{1, 4, 16, 30}, LevelCase{2, 4, 15, 29},
                                           LevelCase{3, 4, 14, 28}, LevelCase{4, 8, 13, 27}));

// The seed row fields are compared as C strings, so the exact text matters, not just the numeric
// value.
TEST(FixedSeedRow, MethodsOneAndTwo) {
    const auto one = answerrules::fixedSeedRow(1);
    EXPECT_STREQ(one.lower, "0");
    EXPECT_STREQ(one.upper, "100");
    EXPECT_STREQ(one.spread, "7");
    const auto two = answerrules::fixedSeedRow(2);
    EXPECT_STREQ(two.lower, "20");
    EXPECT_STREQ(two.upper, "80");
    EXPECT_STREQ(two.spread, "7");
}

} // namespace
