// The spoken read-out: the next output, digit by digit, one digit sound at a time.
#include "runsupport.h"

#include "app/resources.h"
#include "app/ticks.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

class Spoken : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        useTestKeysAndVolumes();
    }
    void start() {
        selectMethod(1);
        click(w->PushButton1);
    }
    // A failure at `tested` after the seeds `lower` and `upper` gives a chosen estimate.
    void answerTo(double lower, double upper, double tested) {
        w->est.clear();
        w->est.startBestPest(lower, upper);
        w->presentstim = tested;
        pressChar('n');
    }
    bool idle() const { return !w->Timer1->isActive() && !w->Timer2->isActive() && !w->Timer3->isActive(); }
    FakeSound* digit(int d) const { return static_cast<FakeSound*>(w->digitSound(d)); }
    QStringList digitsSince(std::size_t from) const {
        QStringList out;
        const auto& ev = soundLog().events;
        for (std::size_t i = from; i < ev.size(); ++i) {
            if (ev[i].name.size() == 2)
                out << ev[i].name;
        }
        return out;
    }
    void expectNoOverlap() const {
        for (const PlayEvent& e : soundLog().events) {
            if (e.name.size() == 2) {
                EXPECT_EQ(e.digitsPlaying, 0) << e.name.toStdString() << " started over another digit";
            }
        }
    }
};

struct SpeakCase {
    const char* name;
    double lower, upper, tested; // the list that gives the number
    int number;
    QStringList digits;
};

void PrintTo(const SpeakCase& c, std::ostream* os) {
    *os << c.name;
}

class SpokenNumbers : public Spoken, public ::testing::WithParamInterface<SpeakCase> {};

TEST_P(SpokenNumbers, DigitByDigitWithHundredsOnlyWhenOne) {
    const SpeakCase& c = GetParam();
    start();
    EXPECT_TRUE(soundLog().digitsPlayed().isEmpty()); // START speaks nothing
    soundLog().polls = 3;                             // each digit sounds for three busy tests
    answerTo(c.lower, c.upper, c.tested);
    ASSERT_EQ(w->spokenNumber(), c.number);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 10000));
    EXPECT_EQ(soundLog().digitsPlayed(), c.digits);
    for (const PlayEvent& e : soundLog().events) {
        if (e.name.size() == 2) {
            EXPECT_EQ(e.volume, 61);
        }
    }
    expectNoOverlap();
}

INSTANTIATE_TEST_SUITE_P(Numbers, SpokenNumbers,
                         ::testing::Values(SpeakCase{"zero", 0, 1, 0, 0, {"s0", "s0"}},
                                           SpeakCase{"five", 0, 3, 6, 5, {"s0", "s5"}},
                                           SpeakCase{"thirty_seven", 0, 37, 37, 37, {"s3", "s7"}},
                                           SpeakCase{"hundred", 0, 100, 100, 100, {"s1", "s0", "s0"}},
                                           SpeakCase{"hundred_one", 0, 1, 65, 101, {"s1", "s0", "s1"}}),
                         [](const ::testing::TestParamInfo<SpeakCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Spoken, AtVoiceVolumeZeroNothingPlaysYetTheChainRunsThrough) {
    start();
    w->Slider1->setValue(0);
    soundLog().polls = 3;
    answerTo(0, 100, 100);
    ASSERT_EQ(w->spokenNumber(), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 10000));
    EXPECT_TRUE(soundLog().digitsPlayed().isEmpty());
    EXPECT_EQ(digit(1)->volume(), 0);
    EXPECT_EQ(digit(0)->volume(), 0);
}

TEST_F(Spoken, ADigitStartsOnlyWhenNoDigitSoundPlays) {
    start();
    digit(9)->play(); // still sounding when the answer comes
    answerTo(0, 37, 37);
    ASSERT_TRUE(w->Timer1->isActive());
    // The click of the answer plays on, and does not hold the chain; s9 does.
    ASSERT_GE(soundLog().count("Click"), 1);
    for (int i = 0; i < 3; ++i)
        w->Timer1_Action();
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());

    digit(9)->finish();
    const std::size_t from = soundLog().events.size();
    w->Timer1_Action(); // hundreds digit 0: silent, hands on at once
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(w->Timer2->isActive());
    EXPECT_TRUE(digitsSince(from).isEmpty());
    EXPECT_EQ(digit(0)->volume(), 100); // no volume set for a silent hundreds digit
    w->Timer2_Action();
    EXPECT_EQ(digitsSince(from), QStringList{"s3"});
    EXPECT_TRUE(w->Timer3->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    w->Timer3_Action(); // s3 still sounds
    EXPECT_TRUE(w->Timer3->isActive());
    EXPECT_EQ(digitsSince(from), QStringList{"s3"});
    digit(3)->finish();
    w->Timer3_Action();
    EXPECT_EQ(digitsSince(from), (QStringList{"s3", "s7"}));
    EXPECT_TRUE(idle());
}

// The volume is read for each digit: a move of "Voice Volume:" between the tens and
// the units of one read-out is heard from the units on.
TEST_F(Spoken, EachDigitTakesTheVoiceVolumeOfItsMoment) {
    start();
    digit(9)->play(); // holds the chain until the test lets each stage run
    answerTo(0, 37, 37);
    ASSERT_EQ(w->spokenNumber(), 37);
    digit(9)->finish();
    const std::size_t from = soundLog().events.size();
    w->Timer1_Action();
    w->Timer2_Action();
    ASSERT_EQ(digitsSince(from), QStringList{"s3"});
    w->Slider1->setValue(27);
    digit(3)->finish();
    w->Timer3_Action();
    ASSERT_EQ(digitsSince(from), (QStringList{"s3", "s7"}));
    const auto& ev = soundLog().events;
    EXPECT_EQ(ev[ev.size() - 2].volume, 61);
    EXPECT_EQ(ev.back().volume, 27);
    EXPECT_TRUE(idle());
}

TEST_F(Spoken, ASecondAnswerDuringAChainIsSpokenFromThenOn) {
    start();
    pressChar('n'); // 37 tested: next 67
    ASSERT_EQ(w->spokenNumber(), 67);
    ASSERT_TRUE(QTest::qWaitFor([&] { return soundLog().digitsPlayed().contains("s6"); }, 10000));
    const std::size_t from = soundLog().events.size();
    pressChar('y'); // 67 tested while "six" sounds: next 51.74
    ASSERT_EQ(w->spokenNumber(), 52);
    for (int guard = 0; guard < 20 && !idle(); ++guard) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return soundLog().anyDigitPlaying() || idle(); }, 10000));
        soundLog().finishAll();
    }
    ASSERT_TRUE(idle());
    const QStringList later = digitsSince(from);
    // The stage that was waiting speaks its digit of the new number; the new chain
    // speaks the whole of it.
    ASSERT_GE(later.size(), 2);
    for (const QString& d : later)
        EXPECT_TRUE(d == "s5" || d == "s2") << d.toStdString();
    EXPECT_EQ(later.mid(later.size() - 2), (QStringList{"s5", "s2"}));
    EXPECT_FALSE(soundLog().digitsPlayed().contains("s7"));
    expectNoOverlap();
}

// A stage that comes due while the next answer is being worked out waits for it: the
// number it would read is about to change.
TEST_F(Spoken, NoStageSpeaksTheOldNumberWhileTheNextAnswerIsWorkedOut) {
    start();
    pressChar('n'); // 37 tested: next 67
    ASSERT_TRUE(QTest::qWaitFor([&] { return soundLog().digitsPlayed().contains("s6"); }, 10000));
    soundLog().finishAll(); // "six" has ended; the units stage is due
    ASSERT_TRUE(w->Timer3->isActive());
    const std::size_t from = soundLog().events.size();
    bool fired = false;
    Window1TestProbe::setYield(*w, [&] {
        if (fired || !w->Timer3->isActive())
            return;
        fired = true;
        w->Timer3_Action(); // the timer comes due inside the estimator's loop
    });
    pressChar('y'); // 67 tested: next 51.74
    ASSERT_TRUE(fired);
    ASSERT_EQ(w->spokenNumber(), 52);
    for (int guard = 0; guard < 20 && !idle(); ++guard) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return soundLog().anyDigitPlaying() || idle(); }, 10000));
        soundLog().finishAll();
    }
    const QStringList later = digitsSince(from);
    EXPECT_FALSE(later.contains("s7")) << later.join(' ').toStdString();
    EXPECT_EQ(later.mid(later.size() - 2), (QStringList{"s5", "s2"}));
    expectNoOverlap();
}

TEST_F(Spoken, ADigitSoundThatFailedToLoadIsSkipped) {
    soundLog().refused = QStringList{"s3"};
    reopen();
    useTestKeysAndVolumes();
    ASSERT_EQ(w->digitSound(3), nullptr);
    start();
    soundLog().polls = 3;
    answerTo(0, 37, 37);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 10000));
    EXPECT_EQ(soundLog().digitsPlayed(), QStringList{"s7"});
}

// With the tool's own sounds and the real clock (and, on a build machine, no audio
// device at all) the chain still runs through and the next key is taken.
TEST_F(Spoken, RealSoundsOnTheRealClockRunThrough) {
    FakeClock::uninstall();
    resources::setSoundLoader(nullptr);
    reopen();
    useTestKeysAndVolumes();
    start();
    answerTo(0, 100, 100);
    ASSERT_NE(w->digitSound(1), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 30000));
    pressChar('y');
    EXPECT_EQ(w->answerCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 30000));
}

} // namespace
