#include "engine/estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

constexpr double kSpread = 7.0; // the relative spread every test run uses

// Grid points of the refinement are ax + 0.01 * k, so a refined estimate matches its
// two-decimal figure only to rounding.
constexpr double kGridTol = 1e-9;

double firstEstimate(double lo, double hi, double spread = kSpread) {
    Estimator e;
    e.startBestPest(lo, hi);
    return e.finalThreshold(spread);
}

// ---------------------------------------------------------------- first estimate

struct SeedCase {
    double lo, hi, spread, expected;
};
void PrintTo(const SeedCase& c, std::ostream* os) {
    *os << "seeds " << c.lo << "/" << c.hi << " spread " << c.spread << " -> " << c.expected;
}

class FirstEstimate : public ::testing::TestWithParam<SeedCase> {};

TEST_P(FirstEstimate, MatchesKnownValue) {
    const SeedCase c = GetParam();
    EXPECT_NEAR(firstEstimate(c.lo, c.hi, c.spread), c.expected, kGridTol)
        << "seeds " << c.lo << " and " << c.hi << ", spread " << c.spread;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FirstEstimate,
                         ::testing::Values(
                             // Flat minimum over 1..73: midpoint.
                             SeedCase{0, 100, kSpread, 37.0},
                             // Flat over 32..58; 33 lies below 32 by less than the tie margin and must
                             // extend the tie rather than restart it (which would give 45.5).
                             SeedCase{20, 80, kSpread, 45.0},
                             // Single minimum at 50, refined on the grid.
                             SeedCase{35, 65, kSpread, 49.75}, SeedCase{40, 60, kSpread, 49.75},
                             SeedCase{45, 75, kSpread, 59.7}, SeedCase{8, 12, kSpread, 9.95},
                             // Seeds far above the scanned range cost 12000 at every candidate.
                             SeedCase{185, 215, kSpread, 50.5},
                             // Zero spread: 1..99 tie at 0, 100 costs 12000.
                             SeedCase{0, 100, 0.0, 50.0}));

// ---------------------------------------------------------------- whole runs

struct RunCase {
    const char* name;
    double lo, hi;
    std::vector<int> answers;
    std::vector<double> expected; // estimate after the seeds, then after each answer
};
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class Run : public ::testing::TestWithParam<RunCase> {};

// Each answer is given at the previous estimate, as the key handler does.
TEST_P(Run, EstimatesFollowTheAnswers) {
    const RunCase& c = GetParam();
    ASSERT_EQ(c.expected.size(), c.answers.size() + 1);
    Estimator e;
    e.startBestPest(c.lo, c.hi);
    double x = e.finalThreshold(kSpread);
    EXPECT_NEAR(x, c.expected[0], kGridTol) << "after the seeds";
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        e.insertstimulus(x, c.answers[i]);
        x = e.finalThreshold(kSpread);
        EXPECT_NEAR(x, c.expected[i + 1], kGridTol) << "after answer " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Run,
    ::testing::Values(
        RunCase{"Mixed",
                0,
                100,
                {0, 1, 1, 0, 1, 1, 0, 1},
                {37.0, 67.0, 51.74, 44.28, 47.81, 45.68, 44.28, 45.3, 44.36}},
        // Climbs to the top of the refinement grid around candidate 100 and stays.
        RunCase{"FailuresOnly",
                0,
                100,
                {0, 0, 0, 0, 0, 0, 0, 0},
                {37.0, 67.0, 83.09, 91.11, 95.64, 99.25, 101.0, 101.0, 101.0}},
        // 2.5 enters the list as 3 (halves away from zero), which gives 1.5 before
        // the bottom of the grid around candidate 1.
        RunCase{"SuccessesOnly", 0, 100, {1, 1, 1, 1, 1, 1, 1}, {37.0, 14.0, 5.5, 2.5, 1.5, 0.0, 0.0, 0.0}},
        // 32.5 enters as 33; entered as 32 the last estimate would be 25.87.
        RunCase{"HalfRoundsAwayFromZero", 20, 80, {1, 1}, {45.0, 32.5, 26.37}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- flat scans

TEST(FinalThreshold, EmptyListIsFlat) {
    Estimator e;
    EXPECT_EQ(e.finalThreshold(kSpread), 50.5);
}

TEST(FinalThreshold, EntriesAtZeroAreFlat) {
    Estimator e;
    for (int i = 0; i < 3; ++i)
        e.insertstimulus(0.0, 1);
    EXPECT_EQ(e.final(1.0), 36000.0);
    EXPECT_EQ(e.final(100.0), 36000.0);
    EXPECT_EQ(e.finalThreshold(kSpread), 50.5);
}

// An answer before any START: output 0 into the empty list, spread still 0.
TEST(FinalThreshold, AnswerBeforeStartIsFlatEitherWay) {
    for (int resp : {0, 1}) {
        Estimator e;
        e.insertstimulus(0.0, resp);
        EXPECT_EQ(e.finalThreshold(0.0), 50.5) << "answer " << resp;
    }
}

TEST(FinalThreshold, StoresTheSpread) {
    Estimator e;
    e.startBestPest(0, 100);
    e.finalThreshold(3.25);
    EXPECT_EQ(e.relsigmafinal, 3.25);
}

// No caller can produce a NaN spread or output, but if one did the estimate must stay
// inside the range that the read-outs and the graph rely on.
TEST(FinalThreshold, NaNInputsStayInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Estimator a;
    a.startBestPest(0, 100);
    EXPECT_EQ(a.finalThreshold(nan), 50.5);

    Estimator b;
    b.startBestPest(0, 100);
    b.insertstimulus(nan, 1);
    const double x = b.finalThreshold(kSpread);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 101.0);
}

// Any list of whole outputs and answers gives a flat midpoint (a half number from 1.5
// to 99.5) or a point of a refinement grid (a hundredth from 0 to 101).
TEST(FinalThreshold, RandomListsGiveEstimatesOnTheGridInRange) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> output(-20, 130), answer(0, 1), length(0, 60);
    for (int run = 0; run < 150; ++run) {
        Estimator e;
        const int n = length(rng);
        for (int i = 0; i < n; ++i)
            e.insertstimulus(output(rng), answer(rng));
        const double x = e.finalThreshold(kSpread);
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_GE(x, 0.0);
        ASSERT_LE(x, 101.0);
        const double hundredths = x * 100.0;
        EXPECT_NEAR(hundredths, std::round(hundredths), 1e-6) << "run " << run << " gave " << x;
    }
}

// ---------------------------------------------------------------- likelihood

TEST(Final, TieMarginAroundTheFlatEdge) {
    Estimator e;
    e.startBestPest(0, 100);
    e.relsigmafinal = kSpread;
    // Candidate 73 is still within the tie margin of 0, candidate 74 is not.
    EXPECT_NEAR(e.final(73), 6.3e-8, 0.1e-8);
    EXPECT_NEAR(e.final(74), 2.6e-7, 0.1e-7);
    EXPECT_EQ(e.final(50), 0.0);
}

TEST(Final, SuccessUsesTheUpperTailAndFailureTheLower) {
    Estimator e;
    e.relsigmafinal = 10.0;
    e.insertstimulus(50, 1);
    // Threshold 40: an MEP at 50 is likely, sigma 4, z = 2.5.
    const double pHit = 1.0 - e.CummGauss(40, 50, 4.0);
    EXPECT_NEAR(e.final(40), -std::log(pHit), 1e-12);
    e.thevariable1[1] = 0.0;
    EXPECT_NEAR(e.final(40), -std::log(1.0 - pHit), 1e-12);
    EXPECT_GT(e.final(40), e.final(60));
}

// ---------------------------------------------------------------- refinement grid

TEST(BrentMethod, SearchesTwoUnitsAboveAxOnly) {
    Estimator e;
    e.startBestPest(40, 60);
    e.relsigmafinal = kSpread;
    double x = -1;
    const double f = e.BrentMethod(49, 0, 0, 0, x);
    // bx, cx and tol are not read: the same ax with other values gives the same point.
    double y = -1;
    EXPECT_EQ(e.BrentMethod(49, 10, 20, 1.0, y), f);
    EXPECT_EQ(x, y);
    EXPECT_NEAR(x, 49.75, kGridTol);
    EXPECT_EQ(f, e.final(x));
    for (int k = 0; k <= 200; ++k)
        EXPECT_LE(f, e.final(49 + 0.01 * k)) << "grid point " << k;
}

TEST(BrentMethod, EqualValuesKeepTheLowestPoint) {
    Estimator e; // empty list: every point costs 0
    double x = -1;
    EXPECT_EQ(e.BrentMethod(7, 8, 9, 1e-7, x), 0.0);
    EXPECT_EQ(x, 7.0);
}

// ---------------------------------------------------------------- psychometric function

struct GaussCase {
    double x, mu, s, expected;
};
void PrintTo(const GaussCase& c, std::ostream* os) {
    *os << "CummGauss(" << c.x << ", " << c.mu << ", " << c.s << ") = " << c.expected;
}

class CummGaussExact : public ::testing::TestWithParam<GaussCase> {};

TEST_P(CummGaussExact, GivesExactValue) {
    const GaussCase c = GetParam();
    Estimator e;
    EXPECT_EQ(e.CummGauss(c.x, c.mu, c.s), c.expected) << c.x << ", " << c.mu << ", " << c.s;
}

INSTANTIATE_TEST_SUITE_P(Cases, CummGaussExact,
                         ::testing::Values(
                             // Step form for a spread below 1e-10, zero and negative too.
                             GaussCase{1, 2, 0, 0.0}, GaussCase{2, 2, 0, 1.0}, GaussCase{2, 2, 1e-11, 1.0},
                             GaussCase{1, 2, -5, 0.0},
                             // Far tails: the fit's remainder vanishes in double precision.
                             GaussCase{100, 185, 7, 0.0}, GaussCase{185, 100, 7, 1.0},
                             // Beyond 50 standard units the fit is not evaluated at all.
                             GaussCase{0, 100, 1, 0.0}, GaussCase{100, 0, 1, 1.0}));

TEST(CummGauss, CentreIsTheFitsValueNotAHalf) {
    Estimator e;
    EXPECT_NEAR(e.CummGauss(50, 50, 3.5), 0.499999985, 1e-9);
    EXPECT_NE(e.CummGauss(50, 50, 3.5), 0.5);
}

// The fit is accurate to about 1.2e-7 everywhere; a sign or coefficient slip is not.
TEST(CummGauss, FollowsTheNormalDistribution) {
    Estimator e;
    for (double z = -8.0; z <= 8.0; z += 0.25) {
        const double exact = 0.5 * std::erfc(-z / std::sqrt(2.0));
        EXPECT_NEAR(e.CummGauss(30.0 + z * 2.0, 30.0, 2.0), exact, 2e-7) << "z = " << z;
    }
}

// Short of about 8.3 standard units a tail is small but not zero; the likelihood then
// pays its logarithm (about 31 here), not the floor of 12000.
TEST(CummGauss, TailsBeforeTheCutOffAreNotZero) {
    Estimator e;
    const double tail = 0.5 * std::erfc(7.5 / std::sqrt(2.0)); // about 3.2e-14
    EXPECT_NEAR(e.CummGauss(0.0, 7.5, 1.0), tail, tail * 0.02);
    EXPECT_NEAR(1.0 - e.CummGauss(7.5, 0.0, 1.0), tail, tail * 0.02);
}

// ---------------------------------------------------------------- log floor

struct LogCase {
    double x, expected, tol;
};
void PrintTo(const LogCase& c, std::ostream* os) {
    *os << "fixlog(" << c.x << ") = " << c.expected;
}

class FixLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(FixLog, FloorsBelowTheLimit) {
    const LogCase c = GetParam();
    Estimator e;
    EXPECT_NEAR(e.fixlog(c.x), c.expected, c.tol) << c.x;
}

INSTANTIATE_TEST_SUITE_P(Cases, FixLog,
                         ::testing::Values(LogCase{1e-100, -230.2585093, 1e-6},
                                           LogCase{9.9e-101, -12000.0, 0}, LogCase{0.0, -12000.0, 0},
                                           LogCase{-1.0, -12000.0, 0}, LogCase{1.0, 0.0, 0},
                                           LogCase{std::exp(2.0), 2.0, 1e-15}));

// ---------------------------------------------------------------- the list

struct RoundCase {
    double stim, stored;
};
void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.stim << " -> " << c.stored;
}

class InsertStimulus : public ::testing::TestWithParam<RoundCase> {};

TEST_P(InsertStimulus, RoundsOutputHalfAwayFromZero) {
    const RoundCase c = GetParam();
    Estimator e;
    e.insertstimulus(c.stim, 1);
    e.insertstimulus(c.stim, 0);
    ASSERT_EQ(e.nrstimulus, 2);
    EXPECT_EQ(e.thevariable2[1], c.stored);
    EXPECT_EQ(e.thevariable2[2], c.stored);
    EXPECT_EQ(e.thevariable1[1], 1.0);
    EXPECT_EQ(e.thevariable1[2], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertStimulus,
                         ::testing::Values(RoundCase{44.28, 44}, RoundCase{32.5, 33}, RoundCase{2.5, 3},
                                           RoundCase{45.49, 45}, RoundCase{-2.5, -3}, RoundCase{101.0, 101}));

TEST(StartBestPest, AppendsVirtualMissThenVirtualHit) {
    Estimator e;
    e.insertstimulus(50, 1);
    e.startBestPest(19.6, 80.4);
    ASSERT_EQ(e.nrstimulus, 3);
    EXPECT_EQ(e.thevariable2[2], 20.0);
    EXPECT_EQ(e.thevariable1[2], 0.0);
    EXPECT_EQ(e.thevariable2[3], 80.0);
    EXPECT_EQ(e.thevariable1[3], 1.0);
}

// A new run after a long one must not see the old entries left above the count.
TEST(Clear, NewRunIgnoresOldEntries) {
    Estimator e;
    e.startBestPest(0, 100);
    for (int i = 0; i < 30; ++i)
        e.insertstimulus(60 + i, 1);
    e.finalThreshold(kSpread);
    e.clear();
    EXPECT_EQ(e.nrstimulus, 0);
    e.startBestPest(35, 65);
    EXPECT_NEAR(e.finalThreshold(kSpread), 49.75, kGridTol);
}

TEST(Capacity, AppendsBeyondTheLastEntryAreIgnored) {
    Estimator e;
    for (int i = 0; i < Estimator::kCapacity; ++i)
        e.insertstimulus(i % 100, i % 2);
    ASSERT_EQ(e.nrstimulus, Estimator::kCapacity);
    const double before = e.finalThreshold(kSpread);
    const double lastOutput = e.thevariable2[Estimator::kCapacity];
    e.insertstimulus(42, 1);
    e.startBestPest(0, 100);
    EXPECT_EQ(e.nrstimulus, Estimator::kCapacity);
    EXPECT_EQ(e.thevariable2[Estimator::kCapacity], lastOutput);
    EXPECT_EQ(e.finalThreshold(kSpread), before);
}

// ---------------------------------------------------------------- yield

struct YieldCase {
    const char* name;
    double lo, hi;
    int expectedCalls;
};
void PrintTo(const YieldCase& c, std::ostream* os) {
    *os << c.name;
}

class Yield : public ::testing::TestWithParam<YieldCase> {};

// Once per likelihood term, per candidate and per further grid point; the list is
// untouched whenever the hook runs.
TEST_P(Yield, CalledOncePerPassOfEachLoop) {
    const YieldCase c = GetParam();
    Estimator e;
    e.startBestPest(c.lo, c.hi);
    int calls = 0;
    e.setYield([&] {
        ++calls;
        EXPECT_EQ(e.nrstimulus, 2);
    });
    e.finalThreshold(kSpread);
    EXPECT_EQ(calls, c.expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, Yield,
                         ::testing::Values(
                             // Flat: 100 evaluations of 2 terms, plus 100 candidates.
                             YieldCase{"Flat", 0, 100, 100 * 2 + 100},
                             // Refined: 301 evaluations of 2 terms, 100 candidates, 200 further grid points.
                             YieldCase{"Refined", 35, 65, 301 * 2 + 100 + 200}),
                         [](const ::testing::TestParamInfo<YieldCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
