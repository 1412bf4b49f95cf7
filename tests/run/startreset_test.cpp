// START, Reset and the first-guess dialog, driven through the real buttons.
#include "runsupport.h"

#include "app/resources.h"
#include "run/window5.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class StartReset : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        useTestKeysAndVolumes();
    }
    // Every method button off, as a preferences file without a method leaves them.
    void noMethod() {
        PrefsValues v;
        v.successkey = 'y';
        v.failkey = 'n';
        v.method1 = false;
        w->applyPrefs(v);
        for (QRadioButton* r : {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4})
            ASSERT_FALSE(r->isChecked());
    }
    // Several method buttons on at once, which the window's own clicks never give.
    void methodsOn(std::initializer_list<int> methods) {
        QRadioButton* b[4] = {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4};
        for (QRadioButton* r : b) {
            r->setAutoExclusive(false);
            r->setChecked(false);
        }
        for (int m : methods)
            b[m - 1]->setChecked(true);
    }
    QString seedFields() const {
        // Joins the seed fields in the order EditField8, EditField10, EditField9, the same order
        // as GuessCase::fields. For example, "0|100|7" is the lower seed 0, the upper seed 100 and
        // the spread 7.
        return w->EditField8->text() + QLatin1Char('|') + w->EditField10->text() + QLatin1Char('|') +
               w->EditField9->text();
    }
    // The response list must hold exactly the two seeds, at 1-based indices 1 and 2. The lower
    // seed carries 0 in thevariable1 and the upper seed carries 1.0. A later 'n' answer is also
    // recorded with 0 (see the check of thevariable1[6]), so the lower seed stands as a failure
    // and the upper as a success.
    void expectSeeds(double lower, double upper) {
        ASSERT_EQ(w->est.nrstimulus, 2);
        EXPECT_EQ(w->est.thevariable2[1], lower);
        EXPECT_EQ(w->est.thevariable1[1], 0.0);
        EXPECT_EQ(w->est.thevariable2[2], upper);
        EXPECT_EQ(w->est.thevariable1[2], 1.0);
        EXPECT_EQ(w->myspread, 7.0);
    }
};

// Method 1 seeds 0 and 100 and tests 37 first. The large label shows 51, not 37, because it
// displays a mapped value rather than the stimulus itself.
TEST_F(StartReset, StartWithMethodOneSeedsZeroAndHundredAndShowsFiftyOne) {
    selectMethod(1);
    ASSERT_TRUE(w->RadioButton1->isChecked());
    click(w->PushButton1);

    EXPECT_EQ(seedFields(), QStringLiteral("0|100|7"));
    expectSeeds(0, 100);
    EXPECT_DOUBLE_EQ(w->teststim, 37.0);
    EXPECT_DOUBLE_EQ(w->presentstim, 37.0);
    EXPECT_EQ(label("StaticText4")->text(), QStringLiteral("51"));
    EXPECT_EQ(label("StaticText5")->text(), QStringLiteral("Next Output to Try:"));
    EXPECT_EQ(label("StaticText6")->text(), QStringLiteral("Success = y     Failure = n"));
    for (QRadioButton* r : {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4})
        EXPECT_FALSE(r->isEnabled());
    EXPECT_FALSE(w->PushButton1->isEnabled());
    for (QLineEdit* e : {w->EditField8, w->EditField9, w->EditField10})
        EXPECT_TRUE(e->isReadOnly());
    EXPECT_EQ(w->answerCount(), 0);
    // The first output is shown, not spoken.
    EXPECT_TRUE(soundLog().events.empty());
    EXPECT_FALSE(w->Timer1->isActive());
    // Focus reaches the main window only through the event loop, so the test waits for it. Without
    // that focus, later key presses would go to the wrong widget.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == w; }, 10000));
}

// Without selectMethod the window is on method 2, as it opens. Method 2 takes the fields as they
// stand, 20|80|7, and tests 45 first, shown as 58.
TEST_F(StartReset, StartWithMethodTwoAsTheWindowOpens) {
    click(w->PushButton1);
    EXPECT_EQ(seedFields(), QStringLiteral("20|80|7"));
    expectSeeds(20, 80);
    EXPECT_DOUBLE_EQ(w->teststim, 45.0);
    EXPECT_EQ(label("StaticText4")->text(), QStringLiteral("58"));
}

TEST_F(StartReset, StartStampsTheLongDateAndTimeOfTheSystemLocale) {
    const QDateTime before = QDateTime::currentDateTime();
    click(w->PushButton1);
    const QDateTime after = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    QStringList dates, times;
    // The window's date and time are compared with every second from one before the click to one
    // after. A second boundary crossed during the click therefore still matches.
    for (QDateTime t = before.addSecs(-1); t <= after.addSecs(1); t = t.addSecs(1)) {
        dates << locale.toString(t.date(), QLocale::LongFormat);
        times << locale.toString(t.time(), QLocale::LongFormat);
    }
    EXPECT_FALSE(w->mydate.isEmpty());
    EXPECT_TRUE(dates.contains(w->mydate)) << w->mydate.toStdString();
    EXPECT_TRUE(times.contains(w->mytime)) << w->mytime.toStdString();
}

struct GuessCase {
    const char* name;
    int method;
    const char* typed;
    bool cancel;
    const char* fields; // EditField8|EditField10|EditField9 after START
    double pass1, pass2;
    double seedLower, seedUpper; // as the response list holds them
    double first;                // the first estimate
    const char* big;
};

void PrintTo(const GuessCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstGuessStart : public StartReset, public ::testing::WithParamInterface<GuessCase> {};

// Reset (PushButton3) comes first because methods 3 and 4 cannot be chosen before the first Reset.
// The single step answers the one dialog that START shows, and the field must have been empty when
// it appeared.
TEST_P(FirstGuessStart, SeedsAndFirstOutput) {
    const GuessCase& c = GetParam();
    click(w->PushButton3); // methods 3 and 4 become selectable after the first Reset
    selectMethod(c.method);
    // FirstGuess is built before the click, so its timer is already polling when START's modal
    // dialog comes up.
    FirstGuess guess({{QString::fromLatin1(c.typed), c.cancel}});
    click(w->PushButton1);

    EXPECT_EQ(guess.shown(), 1);
    EXPECT_EQ(guess.foundText(), QStringList{QString()});
    EXPECT_EQ(w->pass1, c.pass1);
    EXPECT_EQ(w->pass2, c.pass2);
    EXPECT_EQ(seedFields(), QString::fromLatin1(c.fields));
    expectSeeds(c.seedLower, c.seedUpper);
    EXPECT_NEAR(w->teststim, c.first, 1e-9);
    EXPECT_EQ(w->presentstim, w->teststim);
    EXPECT_EQ(label("StaticText4")->text(), QString::fromLatin1(c.big));
    // The dialog has gone and the keys are the main window's again.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == w; }, 10000));
}

// How the field's text reads as a number is the number tests' business; these rows are
// the seeds of each method, the text START writes into the fields, and Cancel.
INSTANTIATE_TEST_SUITE_P(
    Guesses, FirstGuessStart,
    ::testing::Values(GuessCase{"m3_60", 3, "60", false, "45|75|7", 45, 75, 45, 75, 59.7, "70"},
                      GuessCase{"m3_57", 3, "57", false, "42|72|7", 42, 72, 42, 72, 56.72, "68"},
                      GuessCase{"m3_47_5", 3, "47.5", false, "32.5|62.5|7", 32.5, 62.5, 33, 63, 47.76, "60"},
                      GuessCase{"m3_95", 3, "95", false, "80|110|7", 80, 110, 80, 110, 94.54, "99"},
                      GuessCase{"m3_empty", 3, "", false, "-15|15|7", -15, 15, -15, 15, 5.5, "25"},
                      GuessCase{"m3_50", 3, "50", false, "35|65|7", 35, 65, 35, 65, 49.75, "62"},
                      GuessCase{"m3_cancel", 3, "60", true, "20|80|7", 20, 80, 20, 80, 45.0, "58"},
                      GuessCase{"m4_60", 4, "60", false, "48|72|7", 48, 72, 48, 72, 59.71, "70"},
                      GuessCase{"m4_57", 4, "57", false, "46|68|7", 46, 68, 46, 68, 56.72, "68"},
                      GuessCase{"m4_47_5", 4, "47.5", false, "38|57|7", 38, 57, 38, 57, 47.27, "60"},
                      GuessCase{"m4_95", 4, "95", false, "76|114|7", 76, 114, 76, 114, 94.53, "99"},
                      GuessCase{"m4_50", 4, "50", false, "40|60|7", 40, 60, 40, 60, 49.75, "62"},
                      GuessCase{"m4_cancel", 4, "60", true, "20|80|7", 20, 80, 20, 80, 45.0, "58"},
                      // 0.8 x 3.125 is 2.5: halves round away from zero.
                      GuessCase{"m4_half", 4, "3.125", false, "3|4|7", 3, 4, 3, 4, 3.48, "23"}),
    [](const ::testing::TestParamInfo<GuessCase>& info) { return std::string(info.param.name); });

// The poll runs every 10 ms until a visible Window5 is the active modal widget, then stops so the
// checks run once. Escape and close() are both tried and must leave the dialog open. Typing 40 and
// pressing Enter then lets START finish: method 3 gives 40 minus and plus 15, that is 25|55.
TEST_F(StartReset, EscapeDoesNotCloseTheFirstGuessDialog) {
    click(w->PushButton3);
    selectMethod(3);
    bool stayed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<Window5*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        poll.stop();
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Motor Threshold"));
        EXPECT_TRUE(dlg->PushButton1->isDefault());
        EXPECT_FALSE(dlg->PushButton2->isDefault());
        EXPECT_EQ(dlg->PushButton1->text(), QStringLiteral("Enter"));
        EXPECT_EQ(dlg->PushButton2->text(), QStringLiteral("Cancel"));
        EXPECT_TRUE(QTest::qWaitFor([dlg] { return QApplication::focusWidget() == dlg->EditField1; }, 10000));
        QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
        dlg->close();
        stayed = dlg->isVisible();
        QTest::keyClicks(dlg->EditField1, QStringLiteral("40"));
        QTest::mouseClick(dlg->PushButton1, Qt::LeftButton);
    });
    poll.start(10);
    click(w->PushButton1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(seedFields(), QStringLiteral("25|55|7"));
}

// Window5::instance() must hand back the same object on a second call. The dialog is checked
// without ever being shown, and the test deletes it at the end.
TEST_F(StartReset, FirstGuessDialogLayout) {
    Window5* dlg = Window5::instance();
    EXPECT_EQ(Window5::instance(), dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Motor Threshold"));
    EXPECT_EQ(dlg->size(), QSize(249, 97));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
    const struct {
        QWidget* control;
        const char* kind;
        QRect geometry;
        const char* text;
    } rows[] = {
        {dlg->EditField1, "QLineEdit", QRect(20, 60, 49, 22), ""},
        {dlg->PushButton1, "QPushButton", QRect(83, 60, 69, 20), "Enter"},
        {dlg->PushButton2, "QPushButton", QRect(162, 60, 69, 20), "Cancel"},
        {dlg->StaticText1, "QLabel", QRect(20, 9, 212, 43),
         "Please enter your best guess of the subject's true motor threshold:"},
    };
    for (const auto& row : rows) {
        ASSERT_NE(row.control, nullptr);
        // className() is compared exactly, so a subclass of the expected widget kind would fail
        // this row.
        EXPECT_STREQ(row.control->metaObject()->className(), row.kind);
        EXPECT_EQ(row.control->geometry(), row.geometry) << row.kind;
        EXPECT_EQ(row.control->font().family(), QStringLiteral("Arial"));
    }
    EXPECT_EQ(dlg->EditField1->text(), QString());
    EXPECT_EQ(dlg->StaticText1->text(),
              QStringLiteral("Please enter your best guess of the subject's true motor threshold:"));
    EXPECT_TRUE(dlg->StaticText1->wordWrap());
    EXPECT_TRUE(dlg->StaticText1->font().bold());
    EXPECT_EQ(dlg->PushButton1->font().pixelSize(), 10);
    EXPECT_EQ(dlg->StaticText1->font().pixelSize(), 12);
    EXPECT_TRUE(dlg->isModal());
    // The field comes first in the tab order, then Enter and Cancel.
    EXPECT_EQ(dlg->EditField1->nextInFocusChain(), dlg->PushButton1);
    EXPECT_EQ(dlg->PushButton1->nextInFocusChain(), dlg->PushButton2);
    delete dlg;
}

struct SeveralCase {
    const char* name;
    std::vector<int> methods;
    std::vector<FirstGuess::Step> answers;
    int shown;
    const char* fields;
};

void PrintTo(const SeveralCase& c, std::ostream* os) {
    *os << c.name;
}

// The combination cases are parameterized in the same way as the single-method cases.
class SeveralMethods : public StartReset, public ::testing::WithParamInterface<SeveralCase> {};

// Every method button that is on writes its row, in order 1 to 4; the last one wins.
TEST_P(SeveralMethods, EachRunsAndTheLastWins) {
    const SeveralCase& c = GetParam();
    click(w->PushButton3);
    // Several buttons are switched on by hand because a radio group never allows this through
    // clicks. methodsOn({}) clears all four buttons and drops their auto-exclusivity first, so the
    // checks below don't uncheck one another.
    methodsOn({});
    QRadioButton* b[4] = {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4};
    for (int m : c.methods)
        b[m - 1]->setChecked(true);
    FirstGuess guess(c.answers);
    click(w->PushButton1);
    EXPECT_EQ(guess.shown(), c.shown);
    // A dialog shown again is a new window with an empty field.
    EXPECT_EQ(guess.foundText(), QStringList(QVector<QString>(c.shown, QString())));
    EXPECT_TRUE(guess.allNewWindows());
    EXPECT_EQ(seedFields(), QString::fromLatin1(c.fields));
}

// Methods run in order 1 to 4, whatever order they were switched on in. Both m1_m2 and m2_m1 end
// at method 2's 20|80. In m1_m3 method 3 runs last, so 60 gives 45|75. In m3_m4 two dialogs show,
// and method 4's 50 gives 40|60. When the last of the two is cancelled, the fields end at 20|80.
INSTANTIATE_TEST_SUITE_P(
    Combinations, SeveralMethods,
    ::testing::Values(SeveralCase{"m1_m2", {1, 2}, {}, 0, "20|80|7"},
                      SeveralCase{"m2_m1", {2, 1}, {}, 0, "20|80|7"},
                      SeveralCase{"m1_m3", {1, 3}, {{"60", false}}, 1, "45|75|7"},
                      SeveralCase{"m3_m2", {3, 2}, {{"60", false}}, 1, "45|75|7"},
                      // With 3 and 4 on, one Enter applies both rules: method 4's stand.
                      SeveralCase{"m3_m4", {3, 4}, {{"60", false}, {"50", false}}, 2, "40|60|7"},
                      SeveralCase{"m3_m4_cancel_last", {3, 4}, {{"60", false}, {"", true}}, 2, "20|80|7"}),
    [](const ::testing::TestParamInfo<SeveralCase>& info) { return std::string(info.param.name); });

// With no method on, START seeds from whatever the fields hold. The second half first lets a
// method-1 START write 0|100|7, then checks that a no-method START keeps those values.
TEST_F(StartReset, NoMethodSeedsFromTheFieldsAsTheyStand) {
    noMethod();
    click(w->PushButton1);
    EXPECT_EQ(seedFields(), QStringLiteral("20|80|7"));
    expectSeeds(20, 80);
    EXPECT_EQ(label("StaticText4")->text(), QStringLiteral("58"));

    // After a method-1 run the fields hold what that START wrote.
    click(w->PushButton3);
    selectMethod(1);
    click(w->PushButton1);
    click(w->PushButton3);
    noMethod();
    click(w->PushButton1);
    EXPECT_EQ(seedFields(), QStringLiteral("0|100|7"));
    expectSeeds(0, 100);
    EXPECT_EQ(label("StaticText4")->text(), QStringLiteral("51"));
}

// The estimate is compared exactly (12.5), so the display's 30.5 is a true half. Shown as 31, it
// confirms that halves round up, not to even.
TEST_F(StartReset, BigNumberRoundsHalvesAwayFromZero) {
    // Seeds 0 and 33 give 12.5, which the display mapping makes exactly 30.5.
    noMethod();
    w->EditField8->setText(QStringLiteral("0"));
    w->EditField10->setText(QStringLiteral("33"));
    click(w->PushButton1);
    EXPECT_EQ(w->teststim, 12.5);
    EXPECT_EQ(label("StaticText4")->text(), QStringLiteral("31"));
}

struct LegendCase {
    const char* name;
    int successkey, failkey;
    bool successall, failall;
    const char* legend;
};

void PrintTo(const LegendCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyLegend : public StartReset, public ::testing::WithParamInterface<LegendCase> {};

// The keys and the "all" flags are set on the window directly, not through preferences. START
// builds the legend from what is in force at that moment.
TEST_P(KeyLegend, NamesTheKeysInForceAtStart) {
    const LegendCase& c = GetParam();
    w->successkey = c.successkey;
    w->failkey = c.failkey;
    w->successall = c.successall;
    w->failall = c.failall;
    click(w->PushButton1);
    EXPECT_EQ(label("StaticText6")->text(), QString::fromUtf8(c.legend));
}

// The name of each key code is the key-name tests' business; these rows are the
// legend's own: its form, key names through that rule, and "ANY".
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLegend,
    ::testing::Values(LegendCase{"letters", 'y', 'n', false, false, "Success = y     Failure = n"},
                      LegendCase{"enter_delete", 13, 127, false, false,
                                 "Success = ENTER     Failure = DELETE"},
                      LegendCase{"successall", 'y', 'n', true, false, "Success = ANY     Failure = n"},
                      LegendCase{"failall", 'y', 'n', false, true, "Success = y     Failure = ANY"},
                      LegendCase{"both", 13, 'n', true, true, "Success = ANY     Failure = ANY"}),
    [](const ::testing::TestParamInfo<LegendCase>& info) { return std::string(info.param.name); });

// Before any START, Reset puts the placeholders back: "00" for each estimate and "CI: 00-00" for
// each interval. It also empties the big number and the legend, blanks the 550x387 picture,
// unlocks the fields and enables all four methods with method 2 still chosen.
TEST_F(StartReset, ResetBeforeAnyStartEmptiesTheDisplaysAndEnablesAllMethods) {
    click(w->PushButton3);
    EXPECT_EQ(label("StaticText4")->text(), QString());
    EXPECT_EQ(label("StaticText1")->text(), QStringLiteral("MT Estimate:"));
    EXPECT_EQ(label("StaticText2")->text(), QStringLiteral("CI:"));
    EXPECT_EQ(label("StaticText5")->text(), QStringLiteral("Next Output to Try:"));
    for (const char* name : {"StaticText7", "StaticText8", "StaticText9"})
        EXPECT_EQ(label(name)->text(), QStringLiteral("00")) << name;
    for (const char* name : {"StaticText3", "StaticText23", "StaticText24"})
        EXPECT_EQ(label(name)->text(), QStringLiteral("CI: 00-00")) << name;
    for (QRadioButton* r : {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4})
        EXPECT_TRUE(r->isEnabled());
    EXPECT_TRUE(w->RadioButton2->isChecked());
    EXPECT_TRUE(w->PushButton1->isEnabled());
    for (QLineEdit* e : {w->EditField8, w->EditField9, w->EditField10})
        EXPECT_FALSE(e->isReadOnly());
    EXPECT_EQ(w->picture().size(), QSize(550, 387));
    EXPECT_TRUE(w->historyText().isEmpty());
    EXPECT_EQ(label("StaticText6")->text(), QString());
}

// Before the first Reset, choosing 3 or 4 is ignored and method 2 stays selected, while method 1
// can be chosen. During a run, selectMethod and a second START change nothing. The count 2 and the
// unchanged first stimulus show that the answers still went through.
TEST_F(StartReset, MethodsTwoToFourAreSelectableOnlyAfterTheFirstReset) {
    selectMethod(3);
    selectMethod(4);
    EXPECT_TRUE(w->RadioButton2->isChecked());
    selectMethod(1);
    EXPECT_TRUE(w->RadioButton1->isChecked());
    click(w->PushButton1);
    // A run is on: no method can be chosen and START does not start again.
    const double first = w->teststim;
    selectMethod(2);
    EXPECT_TRUE(w->RadioButton1->isChecked());
    answer("nn");
    click(w->PushButton1);
    EXPECT_EQ(w->answerCount(), 2);
    EXPECT_EQ(w->teststim, first);

    click(w->PushButton3);
    selectMethod(3);
    EXPECT_TRUE(w->RadioButton3->isChecked());
    selectMethod(2);
    EXPECT_TRUE(w->RadioButton2->isChecked());
    EXPECT_TRUE(w->PushButton1->isEnabled());
}

// After "nyy" the list holds 5 entries: 2 seeds and 3 answers. Reset keeps the list, the legend,
// the method, the spread and the stimulus in hand (44.28); it zeroes only the answer count.
TEST_F(StartReset, ResetKeepsTheResponseListAndTheLegend) {
    selectMethod(1);
    click(w->PushButton1);
    answer("nyy"); // 37, 67, 51.74 tested; next 44.28
    const QString legend = label("StaticText6")->text();
    ASSERT_EQ(w->est.nrstimulus, 5);
    click(w->PushButton3);
    EXPECT_EQ(w->est.nrstimulus, 5);
    EXPECT_EQ(label("StaticText6")->text(), legend);
    EXPECT_TRUE(w->RadioButton1->isChecked());
    EXPECT_EQ(w->answerCount(), 0);
    EXPECT_DOUBLE_EQ(w->myspread, 7.0);
    EXPECT_NEAR(w->presentstim, 44.28, 1e-9);

    // A key after Reset appends to the old list and counts from 1 again.
    pressChar('n');
    EXPECT_EQ(w->answerCount(), 1);
    ASSERT_EQ(w->est.nrstimulus, 6);
    // The entry is stored as 44.0 while the stimulus in hand was 44.28, so the list holds the
    // whole-number output that was tried. The history line still prints 44.28.
    EXPECT_EQ(w->est.thevariable2[6], 44.0);
    EXPECT_EQ(w->est.thevariable1[6], 0.0);
    EXPECT_NEAR(w->presentstim, 47.81, 1e-9);
    EXPECT_TRUE(w->historyText().startsWith(QStringLiteral("01  044.28  0.0   ")));
}

TEST_F(StartReset, StartAfterARunClearsTheDisplayAndSeedsAFreshList) {
    selectMethod(1);
    click(w->PushButton1);
    // After six answers the big number is red, so the test can check that a later START turns it
    // back to black.
    answer("nyynyn"); // red from answer 5, a graph from answer 4
    ASSERT_EQ(textColour(label("StaticText4")), QColor(255, 0, 0));
    click(w->PushButton3);
    click(w->PushButton1);
    // A START after Reset throws away the old list and keeps only the two new seeds. It also
    // clears the history, the notes field, the picture, the colours and the estimate labels.
    EXPECT_EQ(w->est.nrstimulus, 2);
    EXPECT_EQ(w->answerCount(), 0);
    EXPECT_TRUE(w->historyText().isEmpty());
    EXPECT_TRUE(w->EditField2->toPlainText().isEmpty());
    EXPECT_EQ(w->picture().size(), QSize(550, 387));
    for (const char* name : {"StaticText4", "StaticText1", "StaticText2"})
        EXPECT_EQ(textColour(label(name)), QColor(Qt::black)) << name;
    for (const char* name : {"StaticText7", "StaticText8", "StaticText9"})
        EXPECT_EQ(label(name)->text(), QStringLiteral("00")) << name;
    EXPECT_EQ(label("StaticText4")->text(), QStringLiteral("51"));
}

TEST_F(StartReset, ReliabilityFlagsAreClearedByResetNotByStart) {
    selectMethod(1);
    // Answers given before START already count. The fifth failure sets mybeep1 and plays ding2,
    // and START leaves the flag standing.
    answer("nnnnn"); // answers before any START count too: red and its tone at the fifth
    EXPECT_EQ(soundLog().count("ding2"), 1);
    EXPECT_TRUE(w->mybeep1);
    click(w->PushButton1);
    EXPECT_TRUE(w->mybeep1);
    EXPECT_EQ(textColour(label("StaticText4")), QColor(Qt::black));
    answer("nyyny");
    // With mybeep1 already set, the red from this run's fifth answer comes without a second ding2.
    EXPECT_EQ(soundLog().count("ding2"), 1); // the flag stood: no second tone
    EXPECT_EQ(textColour(label("StaticText4")), QColor(255, 0, 0));

    click(w->PushButton3);
    // Only Reset clears mybeep1. The next run's fifth answer then plays ding2 again, bringing the
    // count to 2.
    EXPECT_FALSE(w->mybeep1);
    click(w->PushButton1);
    answer("nyyny");
    EXPECT_EQ(soundLog().count("ding2"), 2);
}

} // namespace
