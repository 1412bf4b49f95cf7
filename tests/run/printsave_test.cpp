// "Print/Save" in the main window: the report it puts into the output window, from the
// date and time of START, the method selected at the press and the history.
#include "runsupport.h"

#include "display/window4.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPushButton>
#include <array>

namespace {

// The moment START reads from its clock: date and time cannot be told apart by accident.
const QDateTime kStartedAt(QDate(2026, 3, 7), QTime(14, 5, 9));

const char* const kRule = "________________________________________________";

// The first three rows of the example run from seeds 0 and 100 with method 1 (answers
// n, y, y), newest first.
const char* const kHistory = "03  051.74  1.0   039.62  050.34\r"
                             "02  067.00  1.0   052.54  054.15\r"
                             "01  037.00  0.0   086.13  089.81\r";

struct MethodCase {
    const char* name;
    std::array<bool, 4> on; // method buttons 1..4 at the press
    const char* lines;      // the method lines of the report, each followed by its empty line
};

void PrintTo(const MethodCase& c, std::ostream* os) {
    *os << c.name;
}

// A run whose START is stamped at a fixed time; the output window is closed after each test.
class ReportTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        useTestKeysAndVolumes();
        Window1TestProbe::setClock(*w, [] { return kStartedAt; });
    }
    void TearDown() override {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<Window4*>(t))
                t->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RunTest::TearDown();
    }
};

class PrintSave : public ReportTest, public ::testing::WithParamInterface<MethodCase> {
  protected:
    // The text of the output window on show; a null string when none is.
    static QString output() {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* o = qobject_cast<Window4*>(t); o && o->isVisible())
                return o->text();
        return QString();
    }
};

TEST_P(PrintSave, ReportOfTheRunWithTheMethodSelectedAtThePress) {
    const MethodCase& c = GetParam();
    selectMethod(1);
    click(w->PushButton1);
    answer("nyy");
    ASSERT_EQ(w->historyText(), QString::fromLatin1(kHistory));
    // A visit to the preferences sets the method buttons during the run.
    PrefsValues v;
    v.successkey = 'y';
    v.failkey = 'n';
    v.method1 = c.on[0];
    v.method2 = c.on[1];
    v.method3 = c.on[2];
    v.method4 = c.on[3];
    w->applyPrefs(v);

    click(w->PushButton4);

    const QLocale locale = QLocale::system();
    const QString date = locale.toString(kStartedAt.date(), QLocale::LongFormat);
    const QString time = locale.toString(kStartedAt.time(), QLocale::LongFormat);
    ASSERT_NE(date, time);
    const QString rule = QString::fromLatin1(kRule);
    const QString expected = rule + "\r\rTMS Quorvane (KOLV)\r" + rule + "\r\r" + date + "\r" + time +
                             "\r\rMaximum-Liklihood Strategy:\r" + QString::fromLatin1(c.lines) +
                             "HISTORY:\r#   SETTING TMSIE  LCI     UCI\r" + QString::fromLatin1(kHistory) + "\r";
    EXPECT_EQ(output(), expected);
    EXPECT_EQ(w->myoutput, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, PrintSave,
    ::testing::Values(
        MethodCase{"method1",
                   {true, false, false, false},
                   "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION\r\r"},
        MethodCase{"method2",
                   {false, true, false, false},
                   "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% STIMULATOR OUTPUT\r\r"},
        MethodCase{"method3",
                   {false, false, true, false},
                   "Estimation Method: REFINEMENT OF A RAW THRESHOLD ESTIMATE\r\r"},
        MethodCase{"method4",
                   {false, false, false, true},
                   "Estimation Method: CONFIRMATION OF A GOOD THRESHOLD ESTIMATE\r\r"},
        MethodCase{"none", {false, false, false, false}, ""}),
    [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

// The report's print job is named after the output window and the START of the run,
// so that the operator can find it in the printer's queue.
class PrintJobName : public ReportTest {};

TEST_F(PrintJobName, WindowTitleAndTheRunsStart) {
    click(w->PushButton4);
    EXPECT_EQ(Window4::instance()->jobName(), QStringLiteral("Output")) << "before the first START";

    selectMethod(1);
    click(w->PushButton1);
    answer("ny");
    click(w->PushButton4);
    const QLocale locale = QLocale::system();
    EXPECT_EQ(Window4::instance()->jobName(),
              QStringLiteral("Output - ") + locale.toString(kStartedAt.date(), QLocale::LongFormat) +
                  QLatin1Char(' ') + locale.toString(kStartedAt.time(), QLocale::LongFormat));
}

} // namespace
