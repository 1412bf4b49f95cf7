// What runs inside the yield of a long loop: timers and painting, but never a second
// answer, and never the preferences read in the middle of an answer or of START.
#include "runsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

namespace {

class Yield : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        useTestKeysAndVolumes();
    }
    // Counts the yields, split into those before the wait's first clock reading
    // (estimator and graph) and those during the wait.
    void countYields() {
        Window1TestProbe::setYield(*w, [this] {
            ++(FakeClock::firstRead < 0 ? beforeWait : inWait);
            if (inside)
                inside();
        });
    }
    int beforeWait = 0;
    int inWait = 0;
    std::function<void()> inside;
};

TEST_F(Yield, EstimatorGraphAndWaitYieldOncePerPass) {
    selectMethod(1);
    countYields();
    click(w->PushButton1);
    // Seeds 0 and 100: 100 candidates of two terms each, and the scan itself.
    EXPECT_EQ(beforeWait, 100 * 2 + 100);
    answer("nyy");
    for (int n = 4; n <= 5; ++n) {
        beforeWait = inWait = 0;
        FakeClock::trackReads();
        pressChar(n == 4 ? 'n' : 'y');
        ASSERT_EQ(w->answerCount(), n);
        const int entries = w->est.nrstimulus;
        // At least the candidate scan with all its terms, plus the graph's two loops.
        EXPECT_GE(beforeWait, 100 * entries + 100 + 2 * (n - 3));
        // The wait yields once for each reading of the clock: entry + 0 .. entry + 31.
        EXPECT_EQ(inWait, 32);
    }
}

TEST_F(Yield, NoKeyStartsAnAnswerWhileStartOrAnAnswerIsWorkedOut) {
    selectMethod(1);
    countYields();
    bool pressed = false;
    inside = [&] {
        if (pressed)
            return;
        pressed = true;
        QTest::keyClick(w->windowHandle(), Qt::Key_Y);
    };
    click(w->PushButton1);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(w->answerCount(), 0);
    EXPECT_EQ(w->est.nrstimulus, 2);

    pressed = false;
    pressChar('n');
    EXPECT_TRUE(pressed);
    EXPECT_EQ(w->answerCount(), 1);
    EXPECT_EQ(w->est.nrstimulus, 3);
}

// The one-second preferences read may change the method buttons and the keys: it
// waits until START or the answer under way has finished.
TEST_F(Yield, PreferencesAreReadOnlyBetweenAnswers) {
    PrefsValues prefs;
    prefs.successkey = 'q';
    prefs.failkey = 'w';
    prefs.method1 = false;
    prefs.method2 = true;
    prefs.voice = 7;
    ASSERT_TRUE(writePrefsFile(prefs).ok);
    selectMethod(1);
    countYields();
    bool fired = false;
    inside = [&] {
        if (fired)
            return;
        fired = true;
        const bool method1 = w->RadioButton1->isChecked();
        w->Timer5_Action(); // the timer fires while the estimate is worked out
        EXPECT_EQ(w->successkey, 'y');
        EXPECT_EQ(w->RadioButton1->isChecked(), method1);
    };
    click(w->PushButton1);
    ASSERT_TRUE(fired);
    EXPECT_EQ(w->EditField8->text(), QStringLiteral("0")); // seeded as method 1
    EXPECT_TRUE(QTest::qWaitFor([this] { return w->successkey == 'q'; }, 10000));
    EXPECT_TRUE(w->RadioButton2->isChecked());
    EXPECT_EQ(w->Slider1->value(), 7);
    EXPECT_EQ(w->Timer5->interval(), 1000);

    prefs.successkey = 'e';
    ASSERT_TRUE(writePrefsFile(prefs).ok);
    useTestKeysAndVolumes();
    fired = false;
    pressChar('n');
    ASSERT_TRUE(fired);
    EXPECT_EQ(w->answerCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return w->successkey == 'e'; }, 10000));
    EXPECT_EQ(w->Timer5->interval(), 1000);
}

} // namespace
