// The tool's sounds through the real SDL_mixer output, as the operator hears them.
//
// --audio-server=null-sink: the test starts its own PulseAudio daemon with a null sink
// and records the sink's monitor, so what is checked is what was really heard: whole
// runs at an operator's pace, every click on time, the signal tone once per level,
// the digits in order, each one whole, none over another, nothing else; a process
// that ends while the server hangs; and one that starts while it hangs, whose window
// does not wait for it.
// --audio-server=none: no audio server at all; the chain must still end, and a whole
// process says so in one line at most and ends.
//
// In both modes every real sound is wrapped so that the test also knows when the tool
// started which digit, on the tool's own clock.
#include "childprocess.h"

#include "app/application.h"
#include "app/numtext.h"
#include "app/resources.h"
#include "app/sound.h"
#include "app/ticks.h"
#include "prefs/prefsfile.h"
#include "run/window1.h"
#include "tests/common/bursts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

enum class Server { NullSink, None };
Server gServer = Server::None;
std::string gPulseServer; // PULSE_SERVER of the test's own daemon
std::string gWorkDir;
std::string gArtefacts; // recordings of failed checks are kept here

constexpr int kRate = 22050;
constexpr const char* kSink = "pestnull";

// --- what the tool played, by its own account -------------------------------------

struct Played {
    QString name;
    double at; // ticks::now() just before the real play()
};
std::vector<Played>& playLog() {
    static std::vector<Played> log;
    return log;
}

class LoggedSound final : public Sound {
  public:
    LoggedSound(std::unique_ptr<Sound> real, QString name) : real_(std::move(real)), name_(std::move(name)) {}
    void play() override {
        playLog().push_back({name_, ticks::now()});
        real_->play();
    }
    bool isPlaying() const override { return real_->isPlaying(); }
    void setVolume(int volume) override { real_->setVolume(volume); }
    int volume() const override { return real_->volume(); }

  private:
    std::unique_ptr<Sound> real_;
    QString name_;
};

std::vector<int> digitsPlayed() {
    std::vector<int> digits;
    for (const Played& p : playLog())
        if (p.name.size() == 2 && p.name[0] == QLatin1Char('s') && p.name[1].isDigit())
            digits.push_back(p.name[1].digitValue());
    return digits;
}

// --- what was heard -----------------------------------------------------------------

// The samples of a 16-bit mono clip: whatever follows its "data" chunk header.
std::vector<double> clipSamples(int digit) {
    const std::string bytes =
        childprocess::readFile(std::string(PEST_RESOURCES_DIR) + "/s" + std::to_string(digit));
    const auto at = bytes.find("data");
    return at == std::string::npos ? std::vector<double>{} : pcm16le(bytes, at + 8);
}

constexpr int kWindow = kRate / 100; // 10 ms
constexpr double kLoud = 1000;       // RMS of a window that sounds (speech peaks near 23000)

// First window at or after `from` that sounds; npos when none.
std::size_t firstLoud(const std::vector<double>& s, std::size_t from) {
    for (std::size_t i = from; i + kWindow <= s.size(); i += kWindow / 2)
        if (windowRms(s, i, kWindow) > kLoud)
            return i;
    return std::string::npos;
}

// End of the last window that sounds; 0 when none does.
std::size_t lastLoud(const std::vector<double>& s) {
    if (s.size() < kWindow)
        return 0;
    for (std::size_t i = s.size() - kWindow;; i -= std::min<std::size_t>(i, kWindow / 2)) {
        if (windowRms(s, i, kWindow) > kLoud)
            return i + kWindow;
        if (i == 0)
            return 0;
    }
}

struct Heard {
    std::size_t at = 0;    // sample of the recording at which the clip starts
    double match = 0;      // normalised correlation of the clip's opening, 1 for the clip itself
    double scale = 0;      // loudness relative to the clip
    std::size_t heard = 0; // samples of the clip that came through as they are
    std::size_t length = 0;
};

double correlation(const std::vector<double>& a, std::size_t atA, const std::vector<double>& b,
                   std::size_t atB, std::size_t n, double* scale = nullptr) {
    double dot = 0, ea = 0, eb = 0;
    for (std::size_t i = 0; i < n && atA + i < a.size() && atB + i < b.size(); ++i) {
        dot += a[atA + i] * b[atB + i];
        ea += a[atA + i] * a[atA + i];
        eb += b[atB + i] * b[atB + i];
    }
    if (scale)
        *scale = dot / (eb + 1e-9);
    return dot / std::sqrt(ea * eb + 1e-9);
}

// Finds the expected digits one after another in the recording by the opening of each
// clip, measures how much of the clip came through, and blanks the clip's place in the
// recording; what is left must be silence. Returns "" or what is wrong.
std::string hearDigits(std::vector<double> rec, const std::vector<int>& digits, std::vector<Heard>* heard) {
    std::size_t from = 0;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        const std::string which = "digit " + std::to_string(k + 1) + " (" + std::to_string(digits[k]) + ")";
        const std::vector<double> clip = clipSamples(digits[k]);
        const std::size_t own = clip.empty() ? std::string::npos : firstLoud(clip, 0);
        if (own == std::string::npos)
            return "cannot read the clip of " + which;
        const std::size_t onset = firstLoud(rec, from);
        if (onset == std::string::npos)
            return which + " was not heard";
        const std::size_t opening = std::min<std::size_t>(3000, clip.size() - own);
        Heard h;
        for (std::size_t lag = onset > 600 ? onset - 600 : 0; lag <= onset + 600; ++lag) {
            double scale = 0;
            const double match = correlation(rec, lag, clip, own, opening, &scale);
            if (match > h.match && lag >= own)
                h = {lag - own, match, scale, 0, clip.size()};
        }
        if (h.match < 0.95)
            return "the sound at sample " + std::to_string(onset) + " is not " + which + " (best match " +
                   std::to_string(h.match) + ")";
        // Block by block, as long as the recording follows the clip. Quiet blocks (the
        // clip's fades and padding) need not be heard, nor the first 20 ms of sound,
        // which a new audio stream may swallow a few milliseconds of.
        constexpr std::size_t kBlock = 500;
        h.heard = clip.size();
        for (std::size_t b = own + kRate / 50; b < clip.size(); b += kBlock) {
            const std::size_t n = std::min(kBlock, clip.size() - b);
            if (windowRms(clip, b, n) > kLoud && correlation(rec, h.at + b, clip, b, n) < 0.9) {
                h.heard = b;
                break;
            }
        }
        // The clip's place in the recording is accounted for, cut short or not.
        for (std::size_t i = 0; i < clip.size() && h.at + i < rec.size(); ++i)
            rec[h.at + i] = 0;
        heard->push_back(h);
        from = h.at;
    }
    const std::size_t extra = firstLoud(rec, 0);
    if (extra != std::string::npos)
        return "something else sounded at sample " + std::to_string(extra);
    return "";
}

// parec on the null sink's monitor, into a file.
class Recorder {
  public:
    bool start(std::string* error) {
        path_ = gWorkDir + "/recording-" + std::to_string(++count_) + ".raw";
        childprocess::Env env = childprocess::currentEnvironment();
        env["PULSE_SERVER"] = gPulseServer;
        if (!child_.start({"parec", "-d", std::string(kSink) + ".monitor", "--format=s16le",
                           "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20"},
                          env, path_, gWorkDir + "/parec.log")) {
            *error = child_.error();
            return false;
        }
        // Recording runs once the monitor delivers (silent) samples.
        if (!QTest::qWaitFor([&] { return sampleCount() >= kRate / 5; }, 30000)) {
            *error = "the monitor delivered nothing: " + childprocess::readFile(gWorkDir + "/parec.log");
            return false;
        }
        return true;
    }
    std::vector<double> samples() const { return pcm16le(childprocess::readFile(path_)); }
    // Keeps the recording as a WAV file for a listen after a failure.
    void keep(const std::string& name) const {
        const std::string pcm = childprocess::readFile(path_);
        const auto le = [](std::uint32_t v, int bytes) {
            std::string s;
            for (int i = 0; i < bytes; ++i)
                s += static_cast<char>((v >> (8 * i)) & 0xff);
            return s;
        };
        const auto n = static_cast<std::uint32_t>(pcm.size());
        mkdir(gArtefacts.c_str(), 0755);
        std::ofstream(gArtefacts + "/" + name + ".wav", std::ios::binary)
            << "RIFF" << le(36 + n, 4) << "WAVEfmt " << le(16, 4) << le(1, 2) << le(1, 2) << le(kRate, 4)
            << le(kRate * 2, 4) << le(2, 2) << le(16, 2) << "data" << le(n, 4) << pcm;
    }
    std::size_t sampleCount() const {
        struct stat st {};
        return stat(path_.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) / 2 : 0;
    }
    void stop() { child_.stop(); }

  private:
    childprocess::Child child_;
    std::string path_;
    static inline int count_ = 0;
};

// --- the main window, with real sounds --------------------------------------------

// A run prepared so that its next answer, a success at `number`, leaves an estimate that
// rounds to `number`: `misses` misses at `miss` and `hits` hits at `hit` after the seeds.
struct PreparedRun {
    int number, miss, misses, hit, hits;
};
// Answers after which the estimate is 37.02 and 100.06.
const PreparedRun kThirtySeven{37, 35, 8, 40, 8};
const PreparedRun kHundred{100, 95, 8, 101, 2};

class SpokenReadout : public ::testing::Test {
  protected:
    Window1* w = nullptr;

    void SetUp() override {
        setPrefsFolderForTesting(QString::fromStdString(gWorkDir));
        resources::setFolder(QStringLiteral(PEST_RESOURCES_DIR));
        resources::setSoundLoader([](const QString& path) -> std::unique_ptr<Sound> {
            std::unique_ptr<Sound> real = loadSound(path);
            if (!real)
                return nullptr;
            return std::make_unique<LoggedSound>(std::move(real), QFileInfo(path).fileName());
        });
        w = Window1::instance();
        // The preferences are set here, not read from a file a second later.
        w->Timer5->stop();
        playLog().clear();
    }

    void TearDown() override {
        delete w;
        resources::resetCache();
        resources::setSoundLoader(nullptr);
        resources::setFolder(QString());
        setPrefsFolderForTesting(QString());
    }

    void setVolumes(int voice, int signal, int click) {
        PrefsValues v; // keys y and n, method 1
        v.voice = voice;
        v.signal = signal;
        v.click = click;
        w->applyPrefs(v);
    }
    // Only the voice is to be heard.
    void setVoice(int voice) { setVolumes(voice, 0, 0); }

    void prepareEstimate(const PreparedRun& run) {
        w->est.clear();
        w->est.startBestPest(0, 100);
        for (int i = 0; i < run.misses; ++i)
            w->est.insertstimulus(run.miss, 0);
        for (int i = 0; i < run.hits; ++i)
            w->est.insertstimulus(run.hit, 1);
        w->presentstim = run.number;
        w->myspread = 7;
        Estimator check = w->est;
        check.insertstimulus(run.number, 1);
        ASSERT_EQ(numtext::roundToInt32(check.finalThreshold(7)), run.number)
            << "the prepared run does not lead there";
    }

    bool chainRunning() const {
        if (w->Timer1->isActive() || w->Timer2->isActive() || w->Timer3->isActive())
            return true;
        for (int d = 0; d <= 9; ++d)
            if (Sound* s = w->digitSound(d); s && s->isPlaying())
                return true;
        return false;
    }

    // One answer, then the chain it starts, to its end.
    void answerAndWaitForChain(const PreparedRun& run) {
        ASSERT_NO_FATAL_FAILURE(prepareEstimate(run));
        QTest::keyClick(w, 'y');
        EXPECT_EQ(w->spokenNumber(), run.number);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chainRunning(); }, 60000))
            << "the spoken chain did not end";
    }

    // The tool started these digits, in this order.
    void expectPlayedInOrder(const std::vector<int>& digits) { EXPECT_EQ(digitsPlayed(), digits); }

    // --- a run at an operator's pace ---

    struct Answer {
        double at;  // when its click was played, on the tool's clock
        int number; // the number it left to be spoken
    };
    std::vector<Answer> answers;

    // START with method 1, whose seeds need no dialog.
    void startRun() {
        w->PushButton1_Action();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chainRunning(); }, 60000));
        answers.clear();
        playLog().clear();
    }

    // Answers one key after the other, the next one `spacingMs` after the one before
    // (or as soon as the tool takes it when it is still busy with the last one).
    void answerAtPace(const char* keys, int spacingMs) {
        QElapsedTimer pace;
        pace.start();
        for (int i = 0; keys[i]; ++i) {
            const qint64 due = static_cast<qint64>(i) * spacingMs;
            if (pace.elapsed() < due)
                QTest::qWait(static_cast<int>(due - pace.elapsed()));
            const std::size_t before = playLog().size();
            QTest::keyClick(w, keys[i]);
            double at = -1;
            for (std::size_t k = before; k < playLog().size(); ++k)
                if (playLog()[k].name == QLatin1String("Click") && at < 0)
                    at = playLog()[k].at;
            ASSERT_GE(at, 0) << "answer " << i + 1 << " played no click";
            answers.push_back({at, w->spokenNumber()});
        }
    }

    std::vector<double> playsOf(const char* name) const {
        std::vector<double> at;
        for (const Played& p : playLog())
            if (p.name == QLatin1String(name))
                at.push_back(p.at);
        return at;
    }

    // Listens on until the recording reaches `seconds` past the last thing the tool
    // played (the sound reaches the monitor a little after the tool let it go).
    std::vector<double> listenOn(Recorder& rec, double seconds) {
        const std::size_t target = rec.sampleCount() + static_cast<std::size_t>(seconds * kRate);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rec.sampleCount() >= target; }, 120000))
            << "the recording stalled";
        return rec.samples();
    }

    // The bursts heard match the plays one to one: as many, and every gap between two
    // of them in the recording within 100 ms of the gap between their plays on the
    // tool's clock, so none is lost, doubled or late by a varying amount.
    void expectHeardAsPlayed(const std::vector<std::size_t>& heard, const std::vector<double>& played,
                             const char* what) {
        ASSERT_EQ(heard.size(), played.size())
            << what << ": heard " << heard.size() << " for " << played.size() << " played";
        double largest = 0;
        for (std::size_t k = 1; k < heard.size(); ++k) {
            const double heardGap = static_cast<double>(heard[k] - heard[k - 1]) / kRate;
            const double playedGap = (played[k] - played[k - 1]) / 60.0;
            EXPECT_NEAR(heardGap, playedGap, 0.1) << what << " " << k + 1 << " against the one before";
            largest = std::max(largest, std::abs(heardGap - playedGap));
        }
        std::cout << what << ": " << heard.size() << " heard for " << played.size()
                  << " played; largest gap difference " << largest * 1000 << " ms\n";
    }

    // Checks what was heard against the digits the tool says it started: each one
    // there, in order, whole, at the clip's own loudness, none over another, nothing else.
    void hearAll(Recorder& rec, const std::vector<int>& digits) {
        std::vector<Heard> heard;
        std::string problem = "nothing recorded";
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::size_t before = rec.sampleCount();
            (void)QTest::qWaitFor([&] { return rec.sampleCount() >= before + kRate; }, 30000);
            const std::vector<double> s = rec.samples();
            heard.clear();
            problem = hearDigits(s, digits, &heard);
            if (problem.empty() &&
                (heard.empty() || s.size() >= heard.back().at + heard.back().length + kRate / 2))
                break;
        }
        rec.stop();
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (!problem.empty())
            rec.keep(test);
        ASSERT_EQ(problem, "") << "the recording is in " << gArtefacts;
        ASSERT_EQ(heard.size(), digits.size());
        for (std::size_t k = 0; k < digits.size(); ++k) {
            const Heard& h = heard[k];
            EXPECT_EQ(h.heard, h.length)
                << "digit " << k + 1 << " (" << digits[k] << ") was cut short: " << h.heard * 1000 / kRate
                << " ms of " << h.length * 1000 / kRate << " ms came through; the recording is in "
                << gArtefacts;
            EXPECT_NEAR(h.scale, 1.0, 0.1) << "voice volume 100 plays the clip as it is";
            if (k + 1 == digits.size())
                break;
            // The audible parts, without the clips' silent lead-in and tail, never overlap.
            const std::size_t endOfThis = h.at + lastLoud(clipSamples(digits[k]));
            const std::size_t startOfNext = heard[k + 1].at + firstLoud(clipSamples(digits[k + 1]), 0);
            EXPECT_GE(startOfNext, endOfThis)
                << "digit " << k + 2 << " began before digit " << k + 1 << " ended";
        }
        if (HasFailure())
            rec.keep(test);
    }

    // Records the chain of one answer and checks what was heard.
    void hear(const PreparedRun& run, const std::vector<int>& digits) {
        Recorder rec;
        std::string error;
        ASSERT_TRUE(rec.start(&error)) << error;
        ASSERT_NO_FATAL_FAILURE(answerAndWaitForChain(run));
        ASSERT_NO_FATAL_FAILURE(expectPlayedInOrder(digits));
        hearAll(rec, digits);
    }
};

// The digits a number is spoken with: the hundreds only when it is 1, then the tens
// and the units, zeros included.
std::vector<int> spokenDigits(int number) {
    std::vector<int> d;
    if (number >= 100)
        d.push_back(number / 100);
    d.push_back(number / 10 % 10);
    d.push_back(number % 10);
    return d;
}

using NullSink = SpokenReadout;
using NoServer = SpokenReadout;

TEST_F(NullSink, ThirtySevenIsHeardAsThreeSeven) {
    setVoice(100);
    hear(kThirtySeven, {3, 7});
}

TEST_F(NullSink, HundredIsHeardAsOneZeroZero) {
    setVoice(100);
    hear(kHundred, {1, 0, 0});
}

TEST_F(NullSink, VoiceVolumeZeroPlaysNothing) {
    setVoice(0);
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(answerAndWaitForChain(kHundred));
    EXPECT_TRUE(digitsPlayed().empty());
    // Listen on for longer than the three digits would have taken.
    const std::size_t atEnd = rec.sampleCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.sampleCount() >= atEnd + 2 * kRate; }, 60000));
    const std::vector<double> s = rec.samples();
    rec.stop();
    const std::size_t loud = firstLoud(s, 0);
    if (loud != std::string::npos)
        rec.keep("VoiceVolumeZeroPlaysNothing");
    EXPECT_EQ(loud, std::string::npos)
        << "sound at sample " << loud << "; the recording is in " << gArtefacts;
}

// Twelve answers 1.2 s apart with only the click audible: one click heard per answer,
// each on time.
TEST_F(NullSink, EveryClickIsHeardOnTime) {
    setVolumes(0, 0, 100);
    ASSERT_NO_FATAL_FAILURE(startRun());
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(answerAtPace("nynnyynyynny", 1200));
    const std::vector<double> s = listenOn(rec, 1.5);
    rec.stop();
    const std::vector<double> played = playsOf("Click");
    ASSERT_EQ(played.size(), 12u);
    expectHeardAsPlayed(burstStarts(s, kWindow, kLoud, kRate / 5), played, "click");
    if (HasFailure())
        rec.keep("EveryClickIsHeardOnTime");
}

// Runs through all three reliability levels with only the signal audible, one with
// method 1 (levels at answers 5, 17 and 31), then after Reset one with method 2 (5, 16
// and 30): the tone heard once at each level, when it was played.
TEST_F(NullSink, TheSignalToneSoundsOnceAtEachLevel) {
    struct Run {
        int method;
        const char* keys;
        int levelAnswers[3];
    };
    const Run runs[] = {{1, "nynynynynynynynynynynynynynynyn", {5, 17, 31}},
                        {2, "nynynynynynynynynynynynynynyny", {5, 16, 30}}};
    for (const Run& run : runs) {
        SCOPED_TRACE("method " + std::to_string(run.method));
        PrefsValues v;
        v.voice = 0;
        v.signal = 100;
        v.click = 0;
        v.method1 = run.method == 1;
        v.method2 = run.method == 2;
        w->applyPrefs(v);
        w->PushButton3_Action(); // Reset
        ASSERT_NO_FATAL_FAILURE(startRun());
        Recorder rec;
        std::string error;
        ASSERT_TRUE(rec.start(&error)) << error;
        ASSERT_NO_FATAL_FAILURE(answerAtPace(run.keys, 600));
        ASSERT_EQ(w->answerCount(), static_cast<int>(std::strlen(run.keys)));
        const std::vector<double> s = listenOn(rec, 2.0);
        rec.stop();
        const std::vector<double> played = playsOf("ding2");
        ASSERT_EQ(played.size(), 3u) << "three levels";
        // Each tone was played by its level's answer: after that answer's click and
        // before the next answer's.
        for (int level = 0; level < 3; ++level) {
            const auto k = static_cast<std::size_t>(run.levelAnswers[level] - 1);
            const double tone = played[static_cast<std::size_t>(level)];
            EXPECT_TRUE(tone >= answers[k].at && (k + 1 == answers.size() || tone < answers[k + 1].at))
                << "the tone of level " << level + 1 << " belongs to answer " << k + 1;
        }
        expectHeardAsPlayed(burstStarts(s, kWindow, kLoud, kRate / 4), played, "tone");
        if (HasFailure()) {
            rec.keep("TheSignalToneSoundsOnceAtEachLevel-method" + std::to_string(run.method));
            return;
        }
    }
}

// Answers 3 s apart with only the voice audible: every number heard whole, digit by
// digit, in order, none over another.
TEST_F(NullSink, EveryNumberIsHeardAtAnOperatorsPace) {
    setVoice(100);
    ASSERT_NO_FATAL_FAILURE(startRun());
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(answerAtPace("nynyn", 3000));
    std::vector<int> expected;
    for (const Answer& a : answers) {
        ASSERT_LT(a.number, 100) << "a number of two digits was to be spoken";
        for (int d : spokenDigits(a.number))
            expected.push_back(d);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chainRunning(); }, 60000));
    EXPECT_EQ(digitsPlayed(), expected);
    hearAll(rec, expected);
}

// Answers faster than the voice (0.7 s apart): never a digit over another, and every
// digit from an answer on is one of that answer's number.
TEST_F(NullSink, AnswersFasterThanTheVoiceSpeakTheNewestNumber) {
    setVoice(100);
    ASSERT_NO_FATAL_FAILURE(startRun());
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(answerAtPace("nynynynynyny", 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chainRunning(); }, 60000));
    for (const Played& p : playLog()) {
        if (!p.name.startsWith(QLatin1Char('s')))
            continue;
        const Answer* newest = nullptr;
        for (const Answer& a : answers)
            if (a.at <= p.at)
                newest = &a;
        ASSERT_NE(newest, nullptr) << "a digit before the first answer";
        const std::vector<int> own = spokenDigits(newest->number);
        EXPECT_NE(std::find(own.begin(), own.end(), p.name[1].digitValue()), own.end())
            << p.name.toStdString() << " is no digit of " << newest->number << ", the newest number";
    }
    ASSERT_FALSE(digitsPlayed().empty());
    hearAll(rec, digitsPlayed());
}

TEST_F(NoServer, ChainsEndWithoutAnAudioServer) {
    setVoice(100);
    ASSERT_NO_FATAL_FAILURE(answerAndWaitForChain(kThirtySeven));
    ASSERT_NO_FATAL_FAILURE(expectPlayedInOrder({3, 7}));
    playLog().clear();
    ASSERT_NO_FATAL_FAILURE(answerAndWaitForChain(kHundred));
    ASSERT_NO_FATAL_FAILURE(expectPlayedInOrder({1, 0, 0}));
    playLog().clear();
    setVoice(0);
    ASSERT_NO_FATAL_FAILURE(answerAndWaitForChain(kThirtySeven));
    EXPECT_TRUE(digitsPlayed().empty());
}

// --- whole processes: what they say without a server, and their end ---------------

std::string gSelf;  // this test program
pid_t gDaemon = -1; // the audio server of --audio-server=null-sink
const char* const kReady = "child-ready";
const char* const kGo = "child-go";

// Plays a digit, says it is ready, waits to be told to go on, plays the click and
// ends as the tool ends: by leaving main, with the application object going last.
int childPlaysThenEnds(int argc, char** argv) {
    QApplication app(argc, argv);
    resources::setFolder(QStringLiteral(PEST_RESOURCES_DIR));
    Sound* digit = resources::s3();
    Sound* click = resources::Click();
    if (!digit || !click)
        return 3;
    digit->setVolume(100);
    digit->play();
    std::ofstream(gWorkDir + "/" + kReady) << "ready\n";
    if (!QTest::qWaitFor([] { return childprocess::fileExists(gWorkDir + "/" + kGo); }, 120000))
        return 4;
    click->setVolume(100);
    click->play();
    return 0;
}

// Starts as the tool starts, with the real sounds, and writes when its window was
// shown (milliseconds from the start of this process's main); then gives three
// answers, writes the history they left, and quits through Quit as the operator does.
int childStartsAndAnswers(int argc, char** argv, const QElapsedTimer& sinceMain) {
    App app(argc, argv);
    setPrefsFolderForTesting(QString::fromStdString(gWorkDir));
    resources::setFolder(QStringLiteral(PEST_RESOURCES_DIR));
    Window1* w = nullptr;
    _Startup(app, [&w] { w = Window1::instance(); });
    if (!w || !QTest::qWaitForWindowExposed(w, 60000))
        return 3;
    std::ofstream(gWorkDir + "/shown") << sinceMain.elapsed() << "\n";
    // The preferences are set here, not read from a file a second later: every sound on.
    w->Timer5->stop();
    PrefsValues v;
    v.voice = v.signal = v.click = 100;
    w->applyPrefs(v);
    QTimer::singleShot(0, w, [w] {
        w->PushButton1_Action();
        for (char key : {'y', 'n', 'y'})
            QTest::keyClick(w, key);
        std::ofstream(gWorkDir + "/answers") << w->answerCount() << "\n";
        std::ofstream(gWorkDir + "/history") << w->historyText().toStdString();
        w->PushButton2_Action();
    });
    const int code = app.exec();
    exitCleanup();
    return code;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A whole run of chains with no audio server, in a process of its own: it ends, and
// standard error carries at most one line about the missing sound.
TEST(NoServerProcess, SaysSoInOneLineAtMostAndEnds) {
    const childprocess::Env env = childprocess::currentEnvironment();
    const childprocess::Output o = childprocess::run(
        {gSelf, "--audio-server=none", "--only=NoServer.ChainsEndWithoutAnAudioServer"}, 300s, &env);
    ASSERT_FALSE(o.timedOut) << "the process did not end";
    EXPECT_EQ(o.exitCode, 0) << o.out << o.err;
    EXPECT_LE(linesOf(o.err).size(), 1u) << "standard error:\n" << o.err;
}

// A process that played through the server ends while the server hangs (stopped).
TEST(NullSinkProcess, EndsWhileTheAudioServerHangs) {
    ASSERT_GT(gDaemon, 0);
    childprocess::Child child;
    const std::string log = gWorkDir + "/child.log";
    const childprocess::Env env = childprocess::currentEnvironment();
    ASSERT_TRUE(child.start({gSelf, "--audio-server=given", "--child=plays-then-ends", "--work=" + gWorkDir},
                            env, log, log))
        << child.error();
    ASSERT_TRUE(
        childprocess::waitFor([&] { return childprocess::fileExists(gWorkDir + "/" + kReady); }, 120s))
        << childprocess::readFile(log);
    struct Resume {
        ~Resume() { kill(gDaemon, SIGCONT); }
    } resume;
    ASSERT_EQ(kill(gDaemon, SIGSTOP), 0);
    std::ofstream(gWorkDir + "/" + kGo) << "go\n";
    const std::optional<int> status = child.wait(60s);
    ASSERT_TRUE(status.has_value()) << "the process did not end while the audio server hung";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << "\n"
                                                                 << childprocess::readFile(log);
}

// The audio server hangs (stopped) as the tool starts: its window is shown without
// waiting for the server, the run is answered as usual, silently, standard error says
// so in one line, and Quit ends the process while the server still hangs.
TEST(NullSinkProcess, StartsAndRunsWhileTheAudioServerHangs) {
    ASSERT_GT(gDaemon, 0);
    struct Resume {
        ~Resume() { kill(gDaemon, SIGCONT); }
    } resume;
    ASSERT_EQ(kill(gDaemon, SIGSTOP), 0);
    childprocess::Child child;
    const std::string out = gWorkDir + "/starts-child.out";
    const std::string err = gWorkDir + "/starts-child.err";
    const childprocess::Env env = childprocess::currentEnvironment();
    ASSERT_TRUE(child.start(
        {gSelf, "--audio-server=given", "--child=starts-and-answers", "--work=" + gWorkDir}, env, out, err))
        << child.error();
    // The server's client library gives up on a hung server after about a minute; the
    // whole run takes a few seconds, so an end well before that did not wait for it.
    const std::optional<int> status = child.wait(30s);
    ASSERT_TRUE(status.has_value()) << "the process did not end while the audio server hung\n"
                                    << childprocess::readFile(err);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << "\n"
                                                                 << childprocess::readFile(err);
    const std::string shown = childprocess::readFile(gWorkDir + "/shown");
    ASSERT_FALSE(shown.empty()) << "the window was never shown";
    std::cout << "window shown " << std::stol(shown) << " ms after the start of main\n";
    EXPECT_LT(std::stol(shown), 15000) << "the window waited for the hung audio server";

    EXPECT_EQ(childprocess::readFile(gWorkDir + "/answers"), "3\n");
    // Newest first: the answers' numbers and their successes and failures.
    std::vector<std::string> rows;
    std::istringstream history(childprocess::readFile(gWorkDir + "/history"));
    for (std::string row; std::getline(history, row, '\r');)
        rows.push_back(row.substr(0, 2) + (row.find(" 1.0 ") != std::string::npos ? " y" : " n"));
    EXPECT_EQ(rows, (std::vector<std::string>{"03 y", "02 n", "01 y"}));

    const std::vector<std::string> said = linesOf(childprocess::readFile(err));
    ASSERT_EQ(said.size(), 1u) << childprocess::readFile(err);
    EXPECT_EQ(said.front().rfind("pest: no sound output, the tool runs silently (", 0), 0u) << said.front();

    // Resumed, the server serves again.
    ASSERT_EQ(kill(gDaemon, SIGCONT), 0);
    childprocess::Env client = childprocess::currentEnvironment();
    EXPECT_EQ(childprocess::run({"pactl", "info"}, 30s, &client).exitCode, 0);
}

// Starts the PulseAudio daemon with one null sink; the test's own client and parec
// reach it through PULSE_SERVER only.
bool startAudioServer(childprocess::Child& daemon, std::string* error) {
    const std::string runtime = gWorkDir + "/pulse-runtime";
    mkdir(runtime.c_str(), 0700);
    const std::string socket = runtime + "/native";
    childprocess::Env env = childprocess::currentEnvironment();
    env["HOME"] = gWorkDir;
    env["XDG_RUNTIME_DIR"] = runtime;
    env.erase("PULSE_SERVER");
    const bool started = daemon.start(
        {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n", "--use-pid-file=no",
         "--load=module-null-sink sink_name=" + std::string(kSink) + " rate=22050 channels=1 format=s16le",
         "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket},
        env, gWorkDir + "/pulse.log", gWorkDir + "/pulse.log");
    if (!started) {
        *error = daemon.error();
        return false;
    }
    gPulseServer = "unix:" + socket;
    childprocess::Env client = childprocess::currentEnvironment();
    client["PULSE_SERVER"] = gPulseServer;
    if (!childprocess::waitFor(
            [&] {
                return childprocess::run({"pactl", "info"}, 10s, &client).exitCode == 0;
            },
            60s, 100ms)) {
        *error = "the audio server did not answer: " + childprocess::readFile(gWorkDir + "/pulse.log");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    std::string only, child, childWork;
    bool givenServer = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--audio-server=null-sink") == 0)
            gServer = Server::NullSink;
        else if (std::strcmp(argv[i], "--audio-server=given") == 0)
            givenServer = true;
        else if (std::strncmp(argv[i], "--artefacts=", 12) == 0)
            gArtefacts = argv[i] + 12;
        else if (std::strncmp(argv[i], "--only=", 7) == 0)
            only = argv[i] + 7;
        else if (std::strncmp(argv[i], "--child=", 8) == 0)
            child = argv[i] + 8;
        else if (std::strncmp(argv[i], "--work=", 7) == 0)
            childWork = argv[i] + 7;
    }
    if (gArtefacts.empty())
        gArtefacts = "audio-artefacts";
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0)
        gSelf = self;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!child.empty()) {
        // Started by a test of this program, with the environment it was given.
        gWorkDir = childWork;
        if (child == "starts-and-answers")
            return childStartsAndAnswers(argc, argv, sinceMain);
        return child == "plays-then-ends" ? childPlaysThenEnds(argc, argv) : 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(filter) = !only.empty()                 ? only
                                    : gServer == Server::NullSink ? "NullSink*"
                                                                  : "NoServer*";

    childprocess::TempDir work("pest-audio");
    gWorkDir = work.path();
    // Never start or find a server by chance: only the one named here counts.
    const std::string clientConf = gWorkDir + "/client.conf";
    std::ofstream(clientConf) << "autospawn = no\n";
    setenv("PULSE_CLIENTCONFIG", clientConf.c_str(), 1);
    setenv("HOME", gWorkDir.c_str(), 1);
    const std::string runtime = gWorkDir + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    childprocess::Child daemon;
    if (gServer == Server::NullSink) {
        std::string error;
        if (!startAudioServer(daemon, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        gDaemon = daemon.pid();
        setenv("PULSE_SERVER", gPulseServer.c_str(), 1);
    } else if (!givenServer) {
        setenv("PULSE_SERVER", ("unix:" + gWorkDir + "/no-audio-server-here").c_str(), 1);
    }
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
