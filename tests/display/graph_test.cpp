#include "display/graph.h"

#include <QColor>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kYellow = qRgb(255, 220, 56);
const QRgb kGreen = qRgb(0, 255, 0);

const graph::Methods kNone{false, false, false, false};
const graph::Methods kMethod1{true, false, false, false};
const graph::Methods kMethod2{false, true, false, false};
const graph::Methods kMethod3{false, false, true, false};
const graph::Methods kMethod4{false, false, false, true};

// Only the entries the guide lines read, so that a wrong answer count reads 0 and moves
// the line to the centre.
CiTables guideTables() {
    CiTables t;
    t.lre1[11] = 95.35, t.hre1[11] = 92.07;
    t.lre1[16] = 73.72, t.hre1[16] = 71.11;
    t.lre1[31] = 48.95, t.hre1[31] = 47.93;
    t.lre2[12] = 86.03, t.hre2[12] = 82.25;
    t.lre2[16] = 71.27, t.hre2[16] = 69.20;
    t.lre2[30] = 49.18, t.hre2[30] = 47.63;
    t.lre3[10] = 88.90, t.hre3[10] = 85.91;
    t.lre3[15] = 70.53, t.hre3[15] = 68.41;
    t.lre3[29] = 48.99, t.hre3[29] = 47.89;
    t.lre4[9] = 90.12, t.hre4[9] = 87.55;
    t.lre4[14] = 70.99, t.hre4[14] = 68.69;
    t.lre4[28] = 49.24, t.hre4[28] = 47.74;
    return t;
}

// Answer 4: estimate 50, limits 45 and 54, so the scale is 18 pixels per percent, the
// lower whisker ends at 99 + 90 = 189 and the upper at 99 - 72 = 27. Later answers
// drift so that every column differs from the one before.
struct Answers {
    graph::PerAnswer estimate{}, lci{}, uci{};
    Answers() {
        for (int i = 4; i <= 51; ++i) {
            estimate[i] = 50 - (i - 4) * 0.25;
            lci[i] = estimate[i] - 5 + (i - 4) * 0.05;
            uci[i] = estimate[i] + 4 - (i - 4) * 0.05;
        }
        estimate[5] = 40, lci[5] = 35, uci[5] = 45;
    }
    QImage draw(int n, const graph::Methods& m, const CiTables& t = guideTables()) const {
        return graph::drawGraph(estimate, lci, uci, n, m, t, {});
    }
};

bool isGrey(QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); }

} // namespace

TEST(Graph, NothingBeforeTheFourthAnswer) {
    Answers run;
    for (int n : {-1, 0, 1, 2, 3})
        EXPECT_TRUE(run.draw(n, kMethod1).isNull()) << "n = " << n;
}

TEST(Graph, FourthAnswerFrameDotWhiskersAndCaps) {
    const QImage img = Answers().draw(4, kNone);
    ASSERT_EQ(img.size(), QSize(378, 198));

    // The frame's outline lies on the picture's edge pixels.
    for (int x = 0; x < 378; ++x) {
        ASSERT_EQ(img.pixel(x, 0), kBlack) << x;
        ASSERT_EQ(img.pixel(x, 197), kBlack) << x;
    }
    for (int y = 0; y < 198; ++y) {
        ASSERT_EQ(img.pixel(0, y), kBlack) << y;
        ASSERT_EQ(img.pixel(377, y), kBlack) << y;
    }
    EXPECT_EQ(img.pixel(1, 1), kWhite);
    EXPECT_EQ(img.pixel(376, 196), kWhite);

    // The dot fills the oval in the box 21..26 x 96..101, centred on (24, 99).
    const char* dot[] = {".####.", "######", "######", "######", "######", ".####."};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const int x = 21 + c, y = 96 + r;
            if (x == 24 && y >= 99)
                continue; // the lower whisker starts here
            EXPECT_EQ(img.pixel(x, y), dot[r][c] == '#' ? kBlack : kWhite) << x << "," << y;
        }
    for (int y = 96; y <= 101; ++y) {
        EXPECT_EQ(img.pixel(20, y), kWhite) << y;
        EXPECT_EQ(img.pixel(27, y), kWhite) << y;
    }

    // Lower whisker 99..189 with its cap 22..26 at 189; upper whisker 85..27 with its cap.
    for (int y = 99; y <= 189; ++y)
        ASSERT_EQ(img.pixel(24, y), kBlack) << y;
    EXPECT_EQ(img.pixel(24, 190), kWhite);
    for (int y = 27; y <= 85; ++y)
        ASSERT_EQ(img.pixel(24, y), kBlack) << y;
    EXPECT_EQ(img.pixel(24, 26), kWhite);
    EXPECT_EQ(img.pixel(24, 86), kWhite);
    for (int y : {27, 189}) {
        for (int x = 22; x <= 26; ++x)
            EXPECT_EQ(img.pixel(x, y), kBlack) << x << "," << y;
        EXPECT_EQ(img.pixel(21, y), kWhite) << y;
        EXPECT_EQ(img.pixel(27, y), kWhite) << y;
    }
    EXPECT_EQ(img.pixel(23, 150), kWhite);
    EXPECT_EQ(img.pixel(25, 50), kWhite);
}

TEST(Graph, NoMethodDrawsNoColour) {
    const QImage img = Answers().draw(20, kNone);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_TRUE(isGrey(img.pixel(x, y))) << x << "," << y;
    // The columns are there all the same.
    EXPECT_EQ(img.pixel(24, 99), kBlack);
    EXPECT_EQ(img.pixel(216, 99), kBlack);
}

struct GuideCase {
    const char* name;
    int n;
    graph::Methods methods;
    std::vector<std::pair<int, QRgb>> rows; // every row a guide line lies on, with its colour
};

void PrintTo(const GuideCase& c, std::ostream* os) { *os << c.name; }

class GraphGuides : public ::testing::TestWithParam<GuideCase> {};

TEST_P(GraphGuides, RowsAndColours) {
    const GuideCase& c = GetParam();
    const QImage img = Answers().draw(c.n, c.methods);
    std::set<int> expectedRows;
    for (const auto& [row, colour] : c.rows) {
        expectedRows.insert(row);
        // Across the whole width, over the frame and over the whiskers of answer 4.
        for (int x : {0, 24, 200, 377})
            EXPECT_EQ(img.pixel(x, row), colour) << "x " << x << " row " << row;
    }
    std::set<int> colouredRows;
    for (int y = 0; y < img.height(); ++y)
        if (!isGrey(img.pixel(200, y)))
            colouredRows.insert(y);
    EXPECT_EQ(colouredRows, expectedRows);
}

// Rows by hand: y = 99 + (e - e (1 - L 0.0007)) 18 and 99 - |e - e (1 + H 0.0007)| 18,
// truncated; with e = 50 that is 99 + 0.63 L and 99 - 0.63 H. 40.9959 must give 40, not 41.
// One case per method, each at its own three guide answer counts.
INSTANTIATE_TEST_SUITE_P(
    Graph, GraphGuides,
    ::testing::Values(
        GuideCase{"Method1AtAnswer4", 4, kMethod1,
                  {{159, kRed}, {40, kRed}, {145, kYellow}, {54, kYellow}, {129, kGreen}, {68, kGreen}}},
        GuideCase{"Method2AtAnswer4", 4, kMethod2,
                  {{153, kRed}, {47, kRed}, {143, kYellow}, {55, kYellow}, {129, kGreen}, {68, kGreen}}},
        GuideCase{"Method3AtAnswer4", 4, kMethod3,
                  {{155, kRed}, {44, kRed}, {143, kYellow}, {55, kYellow}, {129, kGreen}, {68, kGreen}}},
        GuideCase{"Method4AtAnswer4", 4, kMethod4,
                  {{155, kRed}, {43, kRed}, {143, kYellow}, {55, kYellow}, {130, kGreen}, {68, kGreen}}},
        // The guide lines follow the current estimate (40 at answer 5) on the scale of answer 4.
        GuideCase{"Method1FollowsTheCurrentEstimate", 5, kMethod1,
                  {{147, kRed}, {52, kRed}, {136, kYellow}, {63, kYellow}, {123, kGreen}, {74, kGreen}}},
        // Method 4's lines come after method 1's: its green covers method 1's green at 68.
        GuideCase{"Methods1And4", 4, {true, false, false, true},
                  {{159, kRed},
                   {40, kRed},
                   {145, kYellow},
                   {54, kYellow},
                   {129, kGreen},
                   {68, kGreen},
                   {155, kRed},
                   {43, kRed},
                   {143, kYellow},
                   {55, kYellow},
                   {130, kGreen}}}),
    [](const ::testing::TestParamInfo<GuideCase>& info) { return std::string(info.param.name); });

TEST(Graph, LaterAnswersKeepEarlierColumns) {
    const Answers run;
    const QImage four = run.draw(4, kNone);
    const QImage ten = run.draw(10, kNone);
    // Everything left of answer 5's label is answer 4's column and the frame.
    for (int y = 0; y < 198; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(four.pixel(x, y), ten.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(four.pixel(36, 99), kWhite);
    for (int i = 5; i <= 10; ++i)
        EXPECT_EQ(ten.pixel((i - 2) * 12, 99), kBlack) << "answer " << i;
    EXPECT_EQ(ten.pixel(108, 99), kWhite);
}

TEST(Graph, ColumnsBeyondTheRightEdgeAreCutOff) {
    const Answers run;
    const QImage at33 = run.draw(33, kNone);
    EXPECT_EQ(at33.pixel(372, 99), kBlack); // answer 33, the last column inside
    EXPECT_EQ(run.draw(34, kNone), at33);
    EXPECT_EQ(run.draw(51, kNone), at33);
    // The caller never passes more than 51; a larger count reads no further than 51.
    EXPECT_EQ(run.draw(400, kMethod1), run.draw(51, kMethod1));
}

TEST(Graph, DotLabelIsTheRoundedEstimate) {
    // Same label, same pixels; rounding is half away from zero and the mask keeps two digits.
    auto labelArea = [](double estimate) {
        Answers run;
        run.estimate[4] = estimate;
        run.lci[4] = estimate - 5;
        run.uci[4] = estimate + 4;
        return run.draw(4, kNone).copy(15, 86, 20, 10); // between the whisker's start and the dot
    };
    EXPECT_EQ(labelArea(45.4), labelArea(45.0));
    EXPECT_EQ(labelArea(44.5), labelArea(45.0));
    EXPECT_NE(labelArea(45.5), labelArea(45.0));
    EXPECT_EQ(labelArea(6.5), labelArea(7.0));
    EXPECT_NE(labelArea(7.0), labelArea(45.0));

    // "07" is two glyphs wide, like "45", from x - 5 on.
    auto blackColumns = [](const QImage& area) {
        int first = -1, last = -1;
        for (int x = 0; x < area.width(); ++x)
            for (int y = 0; y < area.height(); ++y)
                if (area.pixel(x, y) == kBlack) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return last - first + 1;
    };
    EXPECT_GE(blackColumns(labelArea(7.0)), 7); // a lone "7" is about 4 wide
}

TEST(Graph, YieldsOncePerPassOfEachLoop) {
    const Answers run;
    for (auto [n, passes] : std::vector<std::pair<int, int>>{{3, 0}, {4, 2}, {10, 14}, {51, 96}, {60, 96}}) {
        int calls = 0;
        graph::drawGraph(run.estimate, run.lci, run.uci, n, kMethod1, guideTables(), [&] { ++calls; });
        EXPECT_EQ(calls, passes) << "n = " << n;
    }
}

struct ScaleCase {
    const char* name;
    double estimate4, lci4, uci4;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class GraphScale : public ::testing::TestWithParam<ScaleCase> {};

// When answer 4 gives no finite scale or positions far outside the picture, the
// redraw still completes and draws what lies inside the picture.
TEST_P(GraphScale, RedrawCompletes) {
    const ScaleCase& c = GetParam();
    Answers run;
    run.estimate[4] = c.estimate4;
    run.lci[4] = c.lci4;
    run.uci[4] = c.uci4;
    const QImage img = run.draw(12, {true, true, true, true});
    ASSERT_EQ(img.size(), QSize(378, 198));
    // Off the centre row, where degenerate guide lines may lie.
    EXPECT_EQ(img.pixel(24, 97), kBlack);
    EXPECT_EQ(img.pixel(120, 97), kBlack); // answer 12's dot
    EXPECT_EQ(img.pixel(377, 10), kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Graph, GraphScale,
    ::testing::Values(ScaleCase{"EstimateZero", 0, 0, 0}, ScaleCase{"EqualLimits", 37, 37, 37},
                      ScaleCase{"TinyDistance", 50, 49.99999999999, 51}, ScaleCase{"HugeDistance", 1e300, -1e300, 0},
                      ScaleCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 45, 54},
                      ScaleCase{"Infinite", std::numeric_limits<double>::infinity(), 45, 54}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(Graph, ZeroDistanceOnAnInfiniteScaleIsAWhiskerOfNoLength) {
    Answers run;
    run.estimate[4] = 37, run.lci[4] = 37, run.uci[4] = 37;
    const QImage img = run.draw(5, kNone);
    // Answer 4: both whiskers end on the centre line (the upper one runs 85..99).
    EXPECT_EQ(img.pixel(24, 105), kWhite);
    for (int x = 22; x <= 26; ++x)
        EXPECT_EQ(img.pixel(x, 99), kBlack) << x;
    // Answer 5 has a distance: its whiskers reach past both edges.
    EXPECT_EQ(img.pixel(36, 196), kBlack);
    EXPECT_EQ(img.pixel(36, 1), kBlack);
}
