/*
 * Tests the CiTables lookup tables and the confidence limits computed from them. One table pair,
 * filled once, is shared by all read-only tests: they spot-check exact rows, fingerprint all 50
 * entries of every table with sums, and check that the entries fall strictly from the sixth answer
 * on. Other tests cover lookups outside the filled range or before filling, and which pair
 * lower(m) and upper(m) return. The last group feeds table entries through lowerLimit and
 * upperLimit and compares the limits with known figures.
 */
#include "engine/citables.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace {

const CiTables& filledTables() {
    // The table is built on first use and shared by every test. It is const, so no test can change
    // what another one reads.
    static const CiTables t = [] {
        CiTables c;
        c.fill();
        return c;
    }();
    return t;
}

// ---------------------------------------------------------------- table values

// The irregular opening rows and the last row, every table: lre1..4 and hre1..4.
struct RowCase {
    int n;
    std::array<double, 4> lower, upper;
};
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << "n = " << c.n;
}

class TableRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(TableRow, HoldsTheValuesForThisAnswerCount) {
    const RowCase c = GetParam();
    const CiTables& t = filledTables();
    for (int m = 1; m <= 4; ++m) {
        // Indexes the four expected values by method minus one, checking each table through at()
        // rather than direct indexing.
        EXPECT_EQ(CiTables::at(t.lower(m), c.n), c.lower[m - 1]) << "lre" << m << "(" << c.n << ")";
        EXPECT_EQ(CiTables::at(t.upper(m), c.n), c.upper[m - 1]) << "hre" << m << "(" << c.n << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TableRow,
    ::testing::Values(RowCase{1, {-407.94, 418.50, 233.27, 144.11}, {486.35, 326.76, 222.63, 129.39}},
                      RowCase{2, {-21.97, 248.26, 134.23, 183.95}, {66.45, 170.54, 106.11, 190.83}},
                      RowCase{3, {150.48, 214.26, 168.91, 159.86}, {195.56, 195.58, 175.66, 148.10}},
                      RowCase{4, {179.88, 188.41, 153.85, 130.62}, {157.39, 153.82, 143.63, 128.52}},
                      RowCase{5, {170.77, 154.54, 137.30, 116.15}, {184.91, 148.01, 135.07, 105.95}},
                      RowCase{10, {102.70, 97.17, 88.90, 85.05}, {97.70, 93.06, 85.91, 82.09}},
                      RowCase{50, {37.34, 37.25, 36.50, 36.15}, {36.57, 36.48, 36.01, 35.63}}));

// A fingerprint of all 50 entries of each table: the plain sum and the sum weighted by
// the answer count catch a wrong, missing or misplaced entry anywhere.
struct SumCase {
    const char* name;
    bool lower;
    int method;
    double sum, weighted;
};
void PrintTo(const SumCase& c, std::ostream* os) {
    *os << c.name;
}

class TableSums : public ::testing::TestWithParam<SumCase> {};

TEST_P(TableSums, MatchFingerprint) {
    const SumCase c = GetParam();
    const CiTables& t = filledTables();
    const CiTables::Table& table = c.lower ? t.lower(c.method) : t.upper(c.method);
    double sum = 0, weighted = 0;
    // Weighting by n catches entries that are swapped as well as changed. Swapping a at n with b
    // at n+1 changes the weighted sum by b − a while the plain sum stays the same.
    for (int n = 1; n <= 50; ++n) {
        sum += table[n];
        weighted += n * table[n];
    }
    EXPECT_NEAR(sum, c.sum, 1e-8);
    EXPECT_NEAR(weighted, c.weighted, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Tables, TableSums,
                         ::testing::Values(SumCase{"lre1", true, 1, 2873.60, 66273.01},
                                           SumCase{"hre1", false, 1, 3782.96, 65402.11},
                                           SumCase{"lre2", true, 2, 3925.60, 66332.72},
                                           SumCase{"hre2", false, 2, 3611.82, 64063.72},
                                           SumCase{"lre3", true, 3, 3406.40, 63554.26},
                                           SumCase{"hre3", false, 3, 3285.54, 61910.64},
                                           SumCase{"lre4", true, 4, 3228.97, 62032.97},
                                           SumCase{"hre4", false, 4, 3137.82, 60617.55}),
                         [](const ::testing::TestParamInfo<SumCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CiTables, FallStrictlyFromTheFifthAnswerOn) {
    const CiTables& t = filledTables();
    for (int m = 1; m <= 4; ++m)
        for (const CiTables::Table* table : {&t.lower(m), &t.upper(m)})
            for (int n = 6; n <= 50; ++n)
                EXPECT_LT((*table)[n], (*table)[n - 1]) << "method " << m << ", n " << n;
}

TEST(CiTables, ZeroOutsideTheFilledRange) {
    const CiTables& t = filledTables();
    for (int m = 1; m <= 4; ++m)
        for (const CiTables::Table* table : {&t.lower(m), &t.upper(m)})
            for (int n : {-1, 0, 51, 100, 500, 501, 100000})
                EXPECT_EQ(CiTables::at(*table, n), 0.0) << "method " << m << ", n " << n;
}

TEST(CiTables, AllZeroBeforeFilling) {
    const CiTables empty;
    for (int m = 1; m <= 4; ++m)
        for (int n = 0; n <= 500; ++n) {
            // ASSERT stops at the first nonzero entry rather than reporting up to a thousand
            // failures.
            ASSERT_EQ(CiTables::at(empty.lower(m), n), 0.0);
            ASSERT_EQ(CiTables::at(empty.upper(m), n), 0.0);
        }
}

TEST(CiTables, MethodSelectsItsOwnPair) {
    const CiTables& t = filledTables();
    // Each method number must select its own named pair of tables, compared by address.
    EXPECT_EQ(&t.lower(1), &t.lre1);
    EXPECT_EQ(&t.upper(1), &t.hre1);
    EXPECT_EQ(&t.lower(2), &t.lre2);
    EXPECT_EQ(&t.upper(2), &t.hre2);
    EXPECT_EQ(&t.lower(3), &t.lre3);
    EXPECT_EQ(&t.upper(3), &t.hre3);
    EXPECT_EQ(&t.lower(4), &t.lre4);
    EXPECT_EQ(&t.upper(4), &t.hre4);
}

// No method selected must not read a stray table: the limits collapse onto the estimate.
TEST(CiTables, UnknownMethodGivesZeroTable) {
    const CiTables& t = filledTables();
    // Method numbers 0, 5 and −1 all give a zero entry.
    for (int m : {0, 5, -1}) {
        EXPECT_EQ(CiTables::at(t.lower(m), 1), 0.0);
        EXPECT_EQ(CiTables::at(t.upper(m), 1), 0.0);
    }
}

// ---------------------------------------------------------------- confidence limits

struct LimitCase {
    int method, n;
    double x, lower, upper, tol;
};
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << "method " << c.method << ", n " << c.n << ", x " << c.x;
}

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, FollowTheRule) {
    const LimitCase c = GetParam();
    const CiTables& t = filledTables();
    // Each limit is computed from the estimate and the table entry for this method and answer
    // count.
    const double lo = lowerLimit(c.x, CiTables::at(t.lower(c.method), c.n));
    const double hi = upperLimit(c.x, CiTables::at(t.upper(c.method), c.n));
    EXPECT_NEAR(lo, c.lower, c.tol) << "method " << c.method << ", n " << c.n << ", x " << c.x;
    EXPECT_NEAR(hi, c.upper, c.tol) << "method " << c.method << ", n " << c.n << ", x " << c.x;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Limits,
    ::testing::Values(
        // Negative early entries of method 1 put both limits above the estimate.
        LimitCase{1, 1, 67.0, 86.13, 89.81, 0.005}, LimitCase{1, 1, 1.0, 1.285558, 1.340445, 1e-12},
        LimitCase{1, 2, 1.0, 1.015379, 1.046515, 1e-12}, LimitCase{1, 10, 50.0, 46.4055, 53.4195, 1e-9},
        LimitCase{2, 1, 45.0, 31.82, 55.29, 0.005}, LimitCase{2, 1, 1.0, 0.70705, 1.228732, 1e-12},
        LimitCase{4, 50, 50.0, 48.73, 51.25, 0.005}, LimitCase{4, 50, 1.0, 0.974695, 1.024941, 1e-12},
        // Past the last entry the interval closes onto the estimate.
        LimitCase{3, 51, 44.36, 44.36, 44.36, 0.0}, LimitCase{2, 0, 44.36, 44.36, 44.36, 0.0},
        // No clipping: the rule applies to any estimate, zero included.
        LimitCase{1, 1, 0.0, 0.0, 0.0, 0.0}));

} // namespace
