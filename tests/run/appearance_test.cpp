// How the main window meets the operator: centred on the screen as a whole, menu bar
// included, and a history that reads black on white although the field is disabled.
#include "runsupport.h"

#include "display/readouts.h"
#include "run/placement.h"

#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <map>

namespace {

struct PlacementCase {
    const char* name;
    QSize window;
    QRect available;
    QPoint topLeft;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, CentresTheWholeWindowAndKeepsItsTopLeftOnTheScreen) {
    EXPECT_EQ(centredTopLeft(GetParam().window, GetParam().available), GetParam().topLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        // 789 x 602 of content and a menu bar of 19: (1280 - 789) / 2, (1024 - 621) / 2.
        PlacementCase{"WithItsMenuBar", {789, 621}, {0, 0, 1280, 1024}, {245, 201}},
        PlacementCase{"FullHd", {789, 621}, {0, 0, 1920, 1080}, {565, 229}},
        // A panel of 30 at the top and a second screen's origin.
        PlacementCase{"BelowAPanel", {789, 621}, {0, 30, 1280, 994}, {245, 216}},
        PlacementCase{"OnAScreenRightOfAnother", {789, 621}, {1280, 0, 1024, 768}, {1397, 73}},
        // Taller or wider than the screen: the menu bar stays reachable.
        PlacementCase{"TallerThanTheScreen", {789, 621}, {0, 0, 800, 600}, {5, 0}},
        PlacementCase{"LargerThanTheScreen", {789, 621}, {0, 24, 640, 456}, {0, 24}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// The size that is centred is the window's own, menu bar and content together. Run a
// second time on a screen of 1280 x 1024, where the window fits (tests/run/CMakeLists.txt).
TEST_F(RunTest, OpensCentredWithItsMenuBar) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(w->menuBar()->height(), 0);
    ASSERT_EQ(w->size(), QSize(789, 602 + w->menuBar()->height()));
    EXPECT_EQ(w->pos(), centredTopLeft(w->size(), available));
    if (available.size() == QSize(1280, 1024) && w->menuBar()->height() == 19) {
        EXPECT_EQ(w->pos(), QPoint(245, 201));
    }
}

// The field as the screen shows it: its most common colour inside the border is the
// background, its darkest one the text, and its border is drawn.
TEST_F(RunTest, HistoryReadsBlackOnWhiteWithABorder) {
    QPlainTextEdit* field = w->EditField2;
    ASSERT_FALSE(field->isEnabled());
    ASSERT_TRUE(field->isReadOnly());
    field->setPlainText(readouts::historyRow(2, 45.5, 1, 40.12, 52.3).chopped(1) + QLatin1Char('\n') +
                        readouts::historyRow(1, 37, 0, 0, 0).chopped(1));
    const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());

    const int inset = field->frameWidth();
    ASSERT_GT(inset, 0) << "no border";
    const QRect text = field->viewport()->geometry();
    std::map<QRgb, int> counts;
    int darkest = 255 * 3;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) {
            const QRgb px = shot.pixel(x, y);
            ++counts[px];
            darkest = std::min(darkest, qRed(px) + qGreen(px) + qBlue(px));
        }
    const auto background = std::max_element(
        counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(QColor(background->first), QColor(Qt::white));
    EXPECT_LE(darkest, 3 * 40) << "the text is not black";

    // The border: the outer ring of pixels is not the background's white.
    int ringWhite = 0, ring = 0;
    for (int x = 0; x < shot.width(); ++x)
        for (int y : {0, shot.height() - 1}) {
            ++ring;
            ringWhite += shot.pixel(x, y) == qRgb(255, 255, 255);
        }
    EXPECT_LT(ringWhite, ring / 2) << "no border drawn";
}

} // namespace
