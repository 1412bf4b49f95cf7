// The answer cycle, driven by real key events: the example run, reliability levels,
// limits, the answer limit, key decoding, the wait, the graph and the quick reference.
#include "runsupport.h"

#include "app/ticks.h"
#include "engine/citables.h"

#include "run/canvas.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

class Answers : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        useTestKeysAndVolumes();
    }
    void startMethod(int method, const char* guess = "50") {
        if (method > 1 && !w->RadioButton3->isEnabled())
            click(w->PushButton3);
        selectMethod(method);
        FirstGuess dialog({{QString::fromLatin1(guess), false}});
        click(w->PushButton1);
    }
    // Replaces the response list, as if the run so far had led to it, so that the
    // next answer gives a chosen estimate.
    void setList(double lower, double upper, double nextOutput) {
        w->est.clear();
        w->est.startBestPest(lower, upper);
        w->presentstim = nextOutput;
    }
    QString text(const char* name) const { return label(name)->text(); }
};

struct ExampleRow {
    char key;
    double tested;   // output under test when the key came
    double estimate; // the next output
    const char* big;
    const char* row;
    const char* mt; // "" while the read-out keeps its text
    const char* ci;
};

// The example run from seeds 0 and 100 with method 1.
const ExampleRow kExample[] = {
    {'n', 37.0, 67.0, "76", "01  037.00  0.0   086.13  089.81\r", "", ""},
    {'y', 67.0, 51.74, "63", "02  067.00  1.0   052.54  054.15\r", "", ""},
    {'y', 51.74, 44.28, "57", "03  051.74  1.0   039.62  050.34\r", "", ""},
    {'n', 44.28, 47.81, "60", "04  044.28  0.0   041.79  053.08\r", "MT Estimate: 60.1604",
     "CI: 55.10 - 64.58"},
    {'y', 47.81, 45.68, "58", "05  047.81  1.0   040.22  051.59\r", "MT Estimate: 58.3712",
     "CI: 53.78 - 63.34"},
    {'y', 45.68, 44.28, "57", "06  045.68  1.0   039.53  048.63\r", "MT Estimate: 57.1952",
     "CI: 53.21 - 60.85"},
    {'n', 44.28, 45.3, "58", "07  044.28  0.0   041.20  049.28\r", "MT Estimate: 58.052",
     "CI: 54.61 - 61.39"},
    {'y', 45.3, 44.36, "57", "08  045.30  1.0   040.48  047.81\r", "MT Estimate: 57.2624",
     "CI: 54.00 - 60.16"},
};

TEST_F(Answers, MethodOneRunFollowsTheExampleTable) {
    startMethod(1);
    ASSERT_EQ(text("StaticText4"), QStringLiteral("51"));
    QString history;
    int n = 0;
    for (const ExampleRow& r : kExample) {
        ++n;
        SCOPED_TRACE(n);
        EXPECT_NEAR(w->presentstim, r.tested, 1e-9);
        pressChar(r.key);
        ASSERT_EQ(w->answerCount(), n);
        // The tested output enters the list rounded; the estimate itself is not rounded.
        EXPECT_EQ(w->est.thevariable2[n + 2], std::round(r.tested));
        EXPECT_EQ(w->est.thevariable1[n + 2], r.key == 'y' ? 1.0 : 0.0);
        EXPECT_NEAR(w->presentstim, r.estimate, 1e-9);
        EXPECT_NEAR(w->estimate[n], r.estimate, 1e-9);
        EXPECT_EQ(w->lastsetting, w->laststim);
        EXPECT_NEAR(w->lastsetting, r.tested, 1e-9);
        EXPECT_EQ(w->spokenNumber(), static_cast<int>(std::lround(r.estimate)));
        EXPECT_EQ(text("StaticText4"), QString::fromLatin1(r.big));
        EXPECT_EQ(text("StaticText5"), QStringLiteral("Next Output to Try: "));
        history.prepend(QString::fromLatin1(r.row));
        EXPECT_EQ(w->historyText(), history);
        EXPECT_EQ(text("StaticText1"), *r.mt ? QString::fromLatin1(r.mt) : QStringLiteral("MT Estimate:"));
        EXPECT_EQ(text("StaticText2"), *r.ci ? QString::fromLatin1(r.ci) : QStringLiteral("CI:"));
    }
    // The field shows the same rows, one per line.
    EXPECT_TRUE(
        w->EditField2->toPlainText().startsWith(QStringLiteral("08  045.30  1.0   040.48  047.81\n07  ")));
    // One click per answer, at the click volume.
    EXPECT_EQ(soundLog().count("Click"), 8);
    for (const PlayEvent& e : soundLog().events) {
        if (e.name == QLatin1String("Click")) {
            EXPECT_EQ(e.volume, 73);
        }
    }
    // Red and its one tone at answer 5, at the signal volume.
    ASSERT_EQ(soundLog().count("ding2"), 1);
    EXPECT_EQ(textColour(label("StaticText4")), QColor(255, 0, 0));
}

struct LevelCase {
    int method;
    int red, yellow, green; // the answers at which each level begins
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "method " << c.method;
}

class ReliabilityLevels : public Answers, public ::testing::WithParamInterface<LevelCase> {
  protected:
    // Runs 31 answers and checks the tones and colours; returns nothing.
    void runAndCheck() {
        const LevelCase& c = GetParam();
        const std::size_t before = soundLog().events.size();
        std::vector<int> toneAt;
        const QColor black(0, 0, 0), red(255, 0, 0), yellow(255, 220, 56), green(0, 255, 0);
        for (int n = 1; n <= 31; ++n) {
            pressChar(n % 3 == 0 ? 'y' : 'n');
            const QColor expected = n >= c.green ? green : n >= c.yellow ? yellow : n >= c.red ? red : black;
            for (const char* name : {"StaticText4", "StaticText1", "StaticText2"})
                EXPECT_EQ(textColour(label(name)), expected) << name << " at answer " << n;
        }
        for (std::size_t i = before; i < soundLog().events.size(); ++i) {
            const PlayEvent& e = soundLog().events[i];
            if (e.name == QLatin1String("ding2")) {
                toneAt.push_back(e.answer);
                EXPECT_EQ(e.volume, 42);
            }
        }
        EXPECT_EQ(toneAt, (std::vector<int>{c.red, c.yellow, c.green}));
        EXPECT_TRUE(w->mybeep1 && w->mybeep2 && w->mybeep3);
    }
};

TEST_P(ReliabilityLevels, ColoursAndOneToneEachAgainAfterReset) {
    startMethod(GetParam().method);
    runAndCheck();
    click(w->PushButton3);
    for (const char* name : {"StaticText4", "StaticText1", "StaticText2"})
        EXPECT_EQ(textColour(label(name)), QColor(Qt::black)) << name;
    FirstGuess dialog({{"50", false}});
    click(w->PushButton1);
    runAndCheck();
}

INSTANTIATE_TEST_SUITE_P(Methods, ReliabilityLevels,
                         ::testing::Values(LevelCase{1, 5, 17, 31}, LevelCase{4, 9, 14, 28}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return "method" + std::to_string(info.param.method);
                         });

TEST_F(Answers, CiReadOutForAnEstimateOfFiftyAtAnswerTen) {
    startMethod(1);
    answer("nyynyynyn");
    setList(0, 50, 50); // a failure at 50 then gives exactly 50
    pressChar('n');
    ASSERT_EQ(w->answerCount(), 10);
    ASSERT_EQ(w->presentstim, 50.0);
    EXPECT_NEAR(w->lciarray[10], 46.4055, 1e-9);
    EXPECT_NEAR(w->uciarray[10], 53.4195, 1e-9);
    EXPECT_EQ(text("StaticText2"), QStringLiteral("CI: 58.98 - 64.87"));
    EXPECT_EQ(text("StaticText1"), QStringLiteral("MT Estimate: 62"));
}

TEST_F(Answers, QuickReferenceAtAnswerTenUsesTheMethodTwoTables) {
    startMethod(1); // method 1 is on; the quick reference still reads lre2 and hre2
    answer("nyynyyn");
    for (const char* name : {"StaticText7", "StaticText8", "StaticText9"})
        EXPECT_NE(text(name), QStringLiteral("00")) << name;
    answer("yn");
    setList(0, 37, 37); // a failure at 37 then gives exactly 37
    pressChar('n');
    ASSERT_EQ(w->answerCount(), 10);
    ASSERT_EQ(w->estimate[10], 37.0);
    EXPECT_EQ(text("StaticText7"), QStringLiteral("29.60"));
    EXPECT_EQ(text("StaticText3"), QStringLiteral("CI: 27.59 - 31.53"));
    EXPECT_EQ(text("StaticText8"), QStringLiteral("37.00"));
    EXPECT_EQ(text("StaticText23"), QStringLiteral("CI: 34.48 - 39.41"));
    EXPECT_EQ(text("StaticText9"), QStringLiteral("44.40"));
    EXPECT_EQ(text("StaticText24"), QStringLiteral("CI: 41.38 - 47.29"));
    // The history shows the estimate itself, the big number its display mapping.
    EXPECT_EQ(text("StaticText4"), QStringLiteral("51"));
    // A pop-up's change brings its row up to date.
    w->PopupMenu1->setCurrentIndex(50);
    EXPECT_EQ(text("StaticText7"), QStringLiteral("18.50"));
    EXPECT_EQ(text("StaticText3"), QStringLiteral("CI: 17.24 - 19.71"));
}

TEST_F(Answers, QuickReferenceWaitsForTheFourthAnswer) {
    click(w->PushButton1);
    answer("nyy");
    for (const char* name : {"StaticText7", "StaticText8", "StaticText9"})
        EXPECT_EQ(text(name), QStringLiteral("00")) << name;
    // START leaves the limits as the window opened with them.
    for (const char* name : {"StaticText3", "StaticText23", "StaticText24"})
        EXPECT_EQ(text(name), QStringLiteral("CI: ###-###")) << name;
    w->PopupMenu2->setCurrentIndex(90);
    EXPECT_EQ(text("StaticText8"), QStringLiteral("00"));
}

TEST_F(Answers, AnswerFiftyOneIsTheLastAndAFurtherKeyOnlyWaits) {
    startMethod(1);
    for (int n = 1; n <= 51; ++n)
        pressChar(n % 2 ? 'n' : 'y');
    ASSERT_EQ(w->answerCount(), 51);
    // The tables hold nothing for 51: both limits are the estimate.
    EXPECT_EQ(w->lciarray[51], w->estimate[51]);
    EXPECT_EQ(w->uciarray[51], w->estimate[51]);
    EXPECT_EQ(w->historyText().count(QLatin1Char('\r')), 51);
    const QString top = w->historyText().left(33);
    EXPECT_EQ(top.mid(18, 6), top.mid(26, 6));

    const QString history = w->historyText();
    const int entries = w->est.nrstimulus;
    const double next = w->presentstim;
    const int clicks = soundLog().count("Click");
    const double clockBefore = FakeClock::now;
    for (char key : {'y', 'n'}) {
        pressChar(key);
        EXPECT_EQ(w->answerCount(), 51);
    }
    EXPECT_EQ(w->est.nrstimulus, entries);
    EXPECT_EQ(w->presentstim, next);
    EXPECT_EQ(w->historyText(), history);
    EXPECT_EQ(soundLog().count("Click"), clicks);
    EXPECT_GE(FakeClock::now - clockBefore, 62.0); // each key still waited
}

struct WindowKeyCase {
    const char* name;
    bool successall, failall;
    int key;
    int expected; // 1 success, 0 failure, -1 no answer
};

void PrintTo(const WindowKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class AllKeys : public Answers, public ::testing::WithParamInterface<WindowKeyCase> {};

TEST_P(AllKeys, DecodeRealKeys) {
    const WindowKeyCase& c = GetParam();
    w->successall = c.successall;
    w->failall = c.failall;
    press(c.key);
    if (c.expected < 0) {
        EXPECT_EQ(w->answerCount(), 0);
        EXPECT_EQ(w->est.nrstimulus, 0);
        EXPECT_TRUE(soundLog().events.empty());
        return;
    }
    ASSERT_EQ(w->answerCount(), 1);
    EXPECT_EQ(w->est.thevariable1[1], static_cast<double>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, AllKeys,
    ::testing::Values(WindowKeyCase{"none_y", false, false, Qt::Key_Y, 1},
                      WindowKeyCase{"none_n", false, false, Qt::Key_N, 0},
                      WindowKeyCase{"none_space", false, false, Qt::Key_Space, -1},
                      WindowKeyCase{"successall_n", true, false, Qt::Key_N, 0},
                      WindowKeyCase{"successall_y", true, false, Qt::Key_Y, 1},
                      WindowKeyCase{"successall_space", true, false, Qt::Key_Space, 1},
                      WindowKeyCase{"successall_arrow", true, false, Qt::Key_Up, 1},
                      WindowKeyCase{"failall_y", false, true, Qt::Key_Y, 1},
                      WindowKeyCase{"failall_n", false, true, Qt::Key_N, 0},
                      WindowKeyCase{"failall_tab", false, true, Qt::Key_Tab, 0},
                      WindowKeyCase{"successall_pageDown", true, false, Qt::Key_PageDown, 1},
                      WindowKeyCase{"successall_f5", true, false, Qt::Key_F5, 1},
                      WindowKeyCase{"failall_home", false, true, Qt::Key_Home, 0},
                      WindowKeyCase{"failall_f12", false, true, Qt::Key_F12, 0},
                      // A modifier alone is no key at all.
                      WindowKeyCase{"successall_shift", true, false, Qt::Key_Shift, -1},
                      WindowKeyCase{"none_f5", false, false, Qt::Key_F5, -1},
                      WindowKeyCase{"both_y", true, true, Qt::Key_Y, -1},
                      WindowKeyCase{"both_space", true, true, Qt::Key_Space, -1}),
    [](const ::testing::TestParamInfo<WindowKeyCase>& info) { return std::string(info.param.name); });

TEST_F(Answers, SameCodeForBothKeysIsAFailure) {
    w->successkey = 'k';
    w->failkey = 'k';
    pressChar('k');
    ASSERT_EQ(w->answerCount(), 1);
    EXPECT_EQ(w->est.thevariable1[1], 0.0);
}

TEST_F(Answers, AnswerBeforeAnyStartIsEstimatedFromTheEmptyList) {
    pressChar('y');
    ASSERT_EQ(w->answerCount(), 1);
    ASSERT_EQ(w->est.nrstimulus, 1);
    EXPECT_EQ(w->est.thevariable2[1], 0.0);
    EXPECT_EQ(w->presentstim, 50.5);
    EXPECT_EQ(text("StaticText4"), QStringLiteral("62"));
}

TEST_F(Answers, EveryKeyWaitsUntilTheClockHasPassedThirtyTicks) {
    startMethod(1);
    for (int key :
         {int(Qt::Key_Y), int(Qt::Key_X), int(Qt::Key_Space), int(Qt::Key_F5), int(Qt::Key_PageUp)}) {
        const double entry = FakeClock::now;
        FakeClock::trackReads();
        press(key);
        // The wait reads the clock at entry and ends at the first reading past entry + 30.
        EXPECT_EQ(FakeClock::firstRead, entry) << key;
        EXPECT_EQ(FakeClock::lastRead - FakeClock::firstRead, 31.0) << key;
        // It sleeps briefly between readings rather than spinning.
        EXPECT_EQ(FakeClock::pauses, 32) << key;
    }
    EXPECT_EQ(w->answerCount(), 1);
}

TEST_F(Answers, KeysDeliveredDuringTheWaitAreDropped) {
    startMethod(1);
    int pauses = 0;
    FakeClock::onPause = [&] {
        if (++pauses == 5)
            QTest::keyClick(w->windowHandle(), Qt::Key_Y);
    };
    pressChar('n');
    FakeClock::onPause = nullptr;
    EXPECT_EQ(w->answerCount(), 1);
    EXPECT_EQ(w->est.nrstimulus, 3);
    EXPECT_EQ(soundLog().count("Click"), 1);
    // The next key after the wait is an answer again.
    pressChar('y');
    EXPECT_EQ(w->answerCount(), 2);
}

// Keys that the window system held back while the window was busy arrive later, at
// any event; each carries the time of its press. Here the program's clock follows
// the tick clock, and every key is stamped in the same milliseconds.
class HeldKeys : public Answers {
  protected:
    void SetUp() override {
        Answers::SetUp();
        Window1TestProbe::setInputClock(*w, [] { return nowMs(); });
    }
    static std::int64_t nowMs() { return static_cast<std::int64_t>(FakeClock::now * 1000.0 / 60.0); }
    static QKeyEvent* keyEvent(QEvent::Type type, char c, std::int64_t stamp) {
        auto* e = new QKeyEvent(type, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar::fromLatin1(c)));
        e->setTimestamp(static_cast<quint64>(stamp));
        return e;
    }
    // A key pressed and let go at `stamp`, handed to the window now (the whole handler
    // runs).
    void deliver(char c, std::int64_t stamp) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            std::unique_ptr<QKeyEvent> e(keyEvent(type, c, stamp));
            QCoreApplication::sendEvent(w, e.get());
        }
    }
    // A key pressed and let go at `stamp` that reaches the window only once the event
    // loop runs.
    void hold(char c, std::int64_t stamp) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(w, keyEvent(type, c, stamp));
    }
};

TEST_F(HeldKeys, PressedDuringTheAnswerOrItsWaitNeverAnswerLater) {
    startMethod(1);
    int pauses = 0;
    FakeClock::onPause = [&] {
        ++pauses;
        // A bounce 100 ms after the answer, a press in the last tick of the wait.
        if (pauses == 6 || pauses == 31)
            hold(pauses == 6 ? 'y' : 'n', nowMs());
    };
    deliver('y', nowMs());
    FakeClock::onPause = nullptr;
    ASSERT_EQ(pauses, 32);
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_EQ(w->answerCount(), 1);
    EXPECT_EQ(w->est.nrstimulus, 3);
    EXPECT_EQ(soundLog().count("Click"), 1);
    // A press after the wait has ended is the next answer, even when it arrives late.
    hold('n', nowMs());
    QTest::qWait(20);
    EXPECT_EQ(w->answerCount(), 2);
    EXPECT_EQ(w->est.thevariable1[4], 0.0);
}

TEST_F(HeldKeys, ABounceBeforeTheWindowGotToTheFirstPressIsNoAnswer) {
    startMethod(1);
    // A key that is no answer, reached at once, tells the window how its clock and the
    // times of press line up.
    deliver('x', nowMs());
    FakeClock::now += 60.0;
    // The window reaches the next press 30 ms late; the key bounced 10 ms after it.
    const std::int64_t press = nowMs() - 30;
    hold('y', press + 10);
    deliver('y', press);
    QTest::qWait(20);
    EXPECT_EQ(w->answerCount(), 1);
    EXPECT_EQ(w->est.nrstimulus, 3);
}

TEST_F(HeldKeys, PressedDuringStartsEstimateNeverAnswerLater) {
    selectMethod(1);
    // A key that is no answer: the program has seen when a key was pressed.
    deliver('x', nowMs());
    bool held = false;
    // The tick clock moves on while START's estimate yields.
    Window1TestProbe::setYield(*w, [&] {
        FakeClock::now += 1.0;
        if (!held && FakeClock::now > 1050.0) {
            held = true;
            hold('y', nowMs());
        }
    });
    click(w->PushButton1);
    ASSERT_TRUE(held);
    QTest::qWait(20);
    EXPECT_EQ(w->answerCount(), 0);
    EXPECT_EQ(w->est.nrstimulus, 2);
    deliver('n', nowMs());
    EXPECT_EQ(w->answerCount(), 1);
    EXPECT_EQ(w->est.thevariable1[3], 0.0);
}

// A key held down. X repeats it from about 660 ms after the press, every 40 ms, as a
// release and a press with one stamp; Qt flags most such pairs as repeats, but not a
// pair that reached it in two reads. Events here carry the key's scan code, as X's do.
class HeldDown : public HeldKeys {
  protected:
    struct Key {
        quint32 scan;
        int qtKey;
        const char* text;
    };
    static constexpr Key kY{29, Qt::Key_Y, "y"};
    static constexpr Key kOne{10, Qt::Key_1, "1"};
    static constexpr Key kExclam{10, Qt::Key_Exclam, "!"}; // the same key with Shift
    static constexpr Key kShift{50, Qt::Key_Shift, ""};
    static constexpr Key kHome{110, Qt::Key_Home, ""};

    void send(QEvent::Type type, const Key& k, std::int64_t stamp, bool flagged = false) {
        QKeyEvent e(type, k.qtKey, Qt::NoModifier, k.scan, 0, 0, QString::fromLatin1(k.text), flagged);
        e.setTimestamp(static_cast<quint64>(stamp));
        QCoreApplication::sendEvent(w, &e);
    }
    // Moves the clock on to `ms`, unless it is there already.
    static void at(std::int64_t ms) { FakeClock::now = std::max(FakeClock::now, ms * 60.0 / 1000.0 + 0.5); }
    // The repeats of a key held from `down` until `up`; every third pair flagged.
    void repeatsOf(const Key& k, std::int64_t down, std::int64_t up) {
        int i = 0;
        for (std::int64_t t = down + 660; t < up; t += 40, ++i) {
            at(t);
            send(QEvent::KeyRelease, k, t, i % 3 == 0);
            send(QEvent::KeyPress, k, t, i % 3 == 0);
        }
    }
    QString responses() const {
        QString r;
        for (const QString& row : w->historyText().split(QLatin1Char('\r'), Qt::SkipEmptyParts))
            r.prepend(row.mid(12, 1));
        return r;
    }
};

TEST_F(HeldDown, AKeyHeldForSecondsIsOneAnswerAndTheNextPressAnother) {
    startMethod(1);
    const std::int64_t down = nowMs();
    send(QEvent::KeyPress, kY, down);
    ASSERT_EQ(w->answerCount(), 1);
    repeatsOf(kY, down, down + 2500);
    send(QEvent::KeyRelease, kY, nowMs());
    EXPECT_EQ(w->answerCount(), 1);
    // Pressed again once it is up: a new answer.
    at(nowMs() + 150);
    const std::int64_t again = nowMs();
    send(QEvent::KeyPress, kY, again);
    EXPECT_EQ(w->answerCount(), 2);
    repeatsOf(kY, again, again + 1000);
    send(QEvent::KeyRelease, kY, nowMs());
    EXPECT_EQ(responses(), QStringLiteral("11"));
}

// A foot switch sends a key without text; held, it repeats like any other.
TEST_F(HeldDown, AHeldKeyWithoutTextIsOneAnswer) {
    w->successall = true;
    startMethod(1);
    const std::int64_t down = nowMs();
    send(QEvent::KeyPress, kHome, down);
    repeatsOf(kHome, down, down + 2500);
    send(QEvent::KeyRelease, kHome, nowMs());
    EXPECT_EQ(w->answerCount(), 1);
}

// Repeats that came while the answer was worked out or waited for are held back by
// the yield and arrive, releases and presses in order, after it.
TEST_F(HeldDown, RepeatsHeldBackDuringTheWaitAreNoAnswer) {
    startMethod(1);
    const std::int64_t down = nowMs();
    int pauses = 0;
    FakeClock::onPause = [&] {
        // A short repeat delay: the pairs begin inside the wait.
        if (++pauses % 6 == 0) {
            for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                auto* e = new QKeyEvent(type, kY.qtKey, Qt::NoModifier, kY.scan, 0, 0, QStringLiteral("y"));
                e->setTimestamp(static_cast<quint64>(nowMs()));
                QCoreApplication::postEvent(w, e);
            }
        }
    };
    send(QEvent::KeyPress, kY, down);
    FakeClock::onPause = nullptr;
    QTest::qWait(20);
    EXPECT_EQ(w->answerCount(), 1);
    at(nowMs() + 40);
    send(QEvent::KeyRelease, kY, nowMs());
    send(QEvent::KeyPress, kY, nowMs());
    EXPECT_EQ(w->answerCount(), 1);
    at(nowMs() + 100);
    send(QEvent::KeyRelease, kY, nowMs());
    at(nowMs() + 100);
    send(QEvent::KeyPress, kY, nowMs());
    EXPECT_EQ(w->answerCount(), 2);
}

// Shift pressed while 1 is held: the repeats and the release come as "!", but it is
// the same key, up once it is let go.
TEST_F(HeldDown, AKeyIsThePhysicalKeyWhateverItsTextBecomes) {
    w->successall = true;
    startMethod(1);
    const std::int64_t down = nowMs();
    send(QEvent::KeyPress, kOne, down);
    at(down + 300);
    send(QEvent::KeyPress, kShift, nowMs());
    repeatsOf(kExclam, down, down + 1500);
    send(QEvent::KeyRelease, kExclam, nowMs());
    at(nowMs() + 100);
    send(QEvent::KeyRelease, kShift, nowMs());
    EXPECT_EQ(w->answerCount(), 1);
    at(nowMs() + 200);
    send(QEvent::KeyPress, kOne, nowMs());
    EXPECT_EQ(w->answerCount(), 2);
}

// A key down when the window lost the keyboard is let go in another window; back
// here, its next press is an answer.
TEST_F(HeldDown, AKeyLetGoInAnotherWindowIsUpAgain) {
    startMethod(1);
    send(QEvent::KeyPress, kY, nowMs());
    ASSERT_EQ(w->answerCount(), 1);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w, &out);
    at(nowMs() + 2000);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w, &in);
    send(QEvent::KeyPress, kY, nowMs());
    EXPECT_EQ(w->answerCount(), 2);
}

// n goes down and stays down; what the window system then sends of it, flagged as
// repeats, is no answer.
TEST_F(Answers, AutoRepeatOfAHeldKeyIsNoAnswer) {
    startMethod(1);
    QTest::keyPress(w->windowHandle(), 'n');
    ASSERT_EQ(w->answerCount(), 1);
    qt_handleKeyEvent(w->windowHandle(), QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"),
                      true);
    qt_handleKeyEvent(w->windowHandle(), QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"),
                      true);
    EXPECT_EQ(w->answerCount(), 1);
}

// The window hands its answers, method and tables to the graph, which appears at the
// fourth answer; what the graph draws is pinned by the graph's own tests. At the fourth
// answer the estimate cancels out of every row: the scale puts the lower limit 90 pixels
// below the centre, so a lower guide line lies 90 lre(j) / lre(4) below it and the upper
// whisker ends 90 hre(4) / lre(4) above it.
TEST_F(Answers, GraphAppearsAtTheFourthAnswer) {
    startMethod(4);
    const QImage start = w->picture();
    answer("nyy");
    EXPECT_EQ(w->picture().size(), QSize(550, 387));
    EXPECT_EQ(w->picture(), start);
    QImage shown = w->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, start.copy(0, 0, 378, 198).convertToFormat(QImage::Format_RGB32));

    pressChar('n');
    const QImage g = w->picture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(g.size(), QSize(378, 198));
    shown = w->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, g);
    // Method 4's red lower guide line: 99 + 90 x 90.12 / 130.62 = 161.09.
    EXPECT_EQ(g.pixel(200, 161), qRgb(255, 0, 0));
    // The cap of answer 4's upper whisker: 99 - 90 x 128.52 / 130.62 = 10.45.
    EXPECT_EQ(g.pixel(22, 10), qRgb(0, 0, 0));
    EXPECT_EQ(g.pixel(22, 11), qRgb(255, 255, 255));
}

// With several method buttons on, the limits are the last one's, while the levels of
// each run on the same three flags and the last colour set shows.
TEST_F(Answers, SeveralMethodsShareTheLevelsAndTheLastWins) {
    click(w->PushButton1);
    click(w->PushButton3);
    for (QRadioButton* r : {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4})
        r->setAutoExclusive(false);
    w->RadioButton2->setChecked(false);
    w->RadioButton1->setChecked(true);
    w->RadioButton4->setChecked(true);
    const QColor red(255, 0, 0), yellow(255, 220, 56), green(0, 255, 0);
    std::vector<int> toneAt;
    for (int n = 1; n <= 31; ++n) {
        pressChar(n % 2 ? 'n' : 'y');
        const double x = w->estimate[n];
        ASSERT_EQ(w->lciarray[n], lowerLimit(x, CiTables::at(w->ci.lre4, n))) << n;
        ASSERT_EQ(w->uciarray[n], upperLimit(x, CiTables::at(w->ci.hre4, n))) << n;
        const QColor expected = n >= 28 ? green : n >= 14 ? yellow : n >= 5 ? red : QColor(Qt::black);
        EXPECT_EQ(textColour(label("StaticText4")), expected) << "answer " << n;
    }
    for (const PlayEvent& e : soundLog().events) {
        if (e.name == QLatin1String("ding2"))
            toneAt.push_back(e.answer);
    }
    EXPECT_EQ(toneAt, (std::vector<int>{5, 14, 28}));
}

TEST_F(Answers, WithNoMethodThereAreNoLimitsAndNoLevels) {
    PrefsValues v;
    v.successkey = 'y';
    v.failkey = 'n';
    v.method1 = false;
    w->applyPrefs(v);
    click(w->PushButton1);
    answer("nyynyn");
    EXPECT_EQ(w->lciarray[4], 0.0);
    EXPECT_EQ(w->uciarray[6], 0.0);
    EXPECT_EQ(text("StaticText2"), QStringLiteral("CI: 20.00 - 20.00"));
    EXPECT_TRUE(text("StaticText1").startsWith(QStringLiteral("MT Estimate: ")));
    EXPECT_EQ(soundLog().count("ding2"), 0);
    EXPECT_EQ(textColour(label("StaticText4")), QColor(Qt::black));
    EXPECT_TRUE(w->historyText().startsWith(QStringLiteral("06  ")));
    EXPECT_TRUE(w->historyText().left(33).endsWith(QStringLiteral("000.00  000.00\r")));
}

} // namespace
