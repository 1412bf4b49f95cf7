// The main window and its preferences: the read one second after opening, the
// "Prefs" button, and a change of method and keys in the middle of a run.
#include "runsupport.h"

#include "prefs/prefsfile.h"
#include "prefs/window2.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <ostream>

// Readable failure messages for the eleven values.
void PrintTo(const PrefsValues& v, std::ostream* os) {
    *os << "voice " << v.voice << ", signal " << v.signal << ", click " << v.click << ", keys "
        << v.successkey << "/" << v.failkey << ", all " << v.successall << "/" << v.failall << ", methods "
        << v.method1 << v.method2 << v.method3 << v.method4;
}

namespace {

// Presses OK or Cancel in the preferences window as soon as it is shown modally,
// after an optional change made in it; counts how often it was shown.
class PreferencesHand {
  public:
    explicit PreferencesHand(bool ok, std::function<void(Window2*)> change = {})
        : ok_(ok), change_(std::move(change)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    int shown() const { return shown_; }

  private:
    void poll() {
        auto* prefs = qobject_cast<Window2*>(QApplication::activeModalWidget());
        if (!prefs || prefs == handled_)
            return;
        handled_ = prefs;
        ++shown_;
        if (change_)
            change_(prefs);
        (ok_ ? prefs->PushButton4 : prefs->PushButton5)->click();
    }
    QTimer timer_;
    bool ok_;
    std::function<void(Window2*)> change_;
    QPointer<Window2> handled_;
    int shown_ = 0;
};

class MainPrefs : public RunTest {};

class FirstStart : public MainPrefs, public ::testing::WithParamInterface<bool> {};

// With no file, the one-second read opens the preferences window, whose opening
// writes the first file; after OK or Cancel the main window takes its values.
TEST_P(FirstStart, NoFileOpensPreferencesAndTheMainWindowTakesTheFirstFile) {
    const bool ok = GetParam();
    EXPECT_TRUE(timer5WasRunning);
    EXPECT_EQ(w->Timer5->interval(), 1000);
    EXPECT_TRUE(w->Timer5->isSingleShot());
    ASSERT_TRUE(QFile::remove(prefsFilePath()));

    PreferencesHand hand(ok);
    w->Timer5_Action();

    EXPECT_EQ(hand.shown(), 1);
    QFile file(prefsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE"));
    EXPECT_EQ(w->Slider1->value(), 0);
    EXPECT_EQ(w->Slider2->value(), 100);
    EXPECT_EQ(w->Slider3->value(), 100);
    EXPECT_EQ(w->successkey, 121);
    EXPECT_EQ(w->failkey, 110);
    EXPECT_FALSE(w->successall);
    EXPECT_FALSE(w->failall);
    EXPECT_TRUE(w->RadioButton1->isChecked());
    EXPECT_FALSE(w->RadioButton2->isChecked());
}

INSTANTIATE_TEST_SUITE_P(OkOrCancel, FirstStart, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ok" : "cancel"; });

// A later start reads the file silently.
TEST_F(MainPrefs, AnExistingFileIsReadWithoutAWindow) {
    PreferencesHand hand(true);
    w->Timer5_Action();
    EXPECT_EQ(hand.shown(), 0);
    EXPECT_EQ(w->Slider1->value(), 85); // the fixture's file
    EXPECT_EQ(w->successkey, 121);
    EXPECT_TRUE(w->RadioButton1->isChecked());
}

// The main window never writes the file: after a visit to the preferences window
// its sliders show the stored volumes again, whatever the operator moved meanwhile.
TEST_F(MainPrefs, CancelAfterMovingTheSlidersRestoresTheStoredValues) {
    w->Timer5_Action();
    w->Slider1->setValue(10);
    w->Slider2->setValue(20);
    w->Slider3->setValue(30);
    PreferencesHand hand(false);
    click(w->PushButton6);
    EXPECT_EQ(hand.shown(), 1);
    EXPECT_EQ(w->Slider1->value(), 85);
    EXPECT_EQ(w->Slider2->value(), 100);
    EXPECT_EQ(w->Slider3->value(), 100);
}

// OK hands the new keys to the main window, and from the next key on they answer.
TEST_F(MainPrefs, OkSavesAndTheNewVolumesAndKeysHoldAtOnce) {
    w->Timer5_Action();
    PreferencesHand hand(true, [](Window2* prefs) {
        prefs->Slider1->setValue(33);
        prefs->tempsuccesskey = 'a';
        prefs->tempfailkey = 'b';
    });
    click(w->PushButton6);
    EXPECT_EQ(hand.shown(), 1);
    EXPECT_EQ(w->Slider1->value(), 33);
    EXPECT_EQ(w->successkey, 'a');
    EXPECT_EQ(w->failkey, 'b');
    const PrefsReadResult stored = readPrefsFile();
    ASSERT_EQ(stored.status, PrefsFileStatus::Ok);
    EXPECT_EQ(stored.values.voice, 33);
    EXPECT_EQ(stored.values.successkey, 'a');
}

// "Prefs" works during a run: the method and the keys of the file hold from the next
// answer on, while the legend keeps what START showed.
TEST_F(MainPrefs, PrefsDuringARunSwitchesMethodAndKeysForTheNextAnswer) {
    w->Timer5_Action(); // method 1, keys y and n
    click(w->PushButton1);
    answer("nyyn");
    ASSERT_EQ(w->answerCount(), 4);
    const QString legend = label("StaticText6")->text();
    EXPECT_EQ(legend, QStringLiteral("Success = y     Failure = n"));

    PrefsValues changed;
    changed.method1 = false;
    changed.method4 = true;
    changed.successkey = 'a';
    changed.failkey = 'b';
    ASSERT_TRUE(writePrefsFile(changed).ok);
    PreferencesHand hand(false);
    click(w->PushButton6);
    EXPECT_EQ(hand.shown(), 1);
    EXPECT_TRUE(w->RadioButton4->isChecked());
    EXPECT_FALSE(w->RadioButton1->isChecked());
    EXPECT_FALSE(w->RadioButton4->isEnabled()); // the run still holds the method buttons

    pressChar('y'); // no longer an answer
    EXPECT_EQ(w->answerCount(), 4);
    pressChar('a');
    ASSERT_EQ(w->answerCount(), 5);
    const double x = w->estimate[5];
    EXPECT_EQ(w->lciarray[5], lowerLimit(x, w->ci.lre4[5]));
    EXPECT_EQ(w->uciarray[5], upperLimit(x, w->ci.hre4[5]));
    EXPECT_NE(w->lciarray[5], lowerLimit(x, w->ci.lre1[5]));
    EXPECT_EQ(label("StaticText6")->text(), legend);
    // Method 4's red level begins at answer 9, method 1's at 5: no colour yet.
    EXPECT_EQ(textColour(label("StaticText4")), QColor(Qt::black));
}

// The eleven values as the main window holds them.
PrefsValues mainWindowValues(const Window1* w) {
    PrefsValues v;
    v.voice = w->Slider1->value();
    v.signal = w->Slider2->value();
    v.click = w->Slider3->value();
    v.successkey = w->successkey;
    v.failkey = w->failkey;
    v.successall = w->successall;
    v.failall = w->failall;
    v.method1 = w->RadioButton1->isChecked();
    v.method2 = w->RadioButton2->isChecked();
    v.method3 = w->RadioButton3->isChecked();
    v.method4 = w->RadioButton4->isChecked();
    return v;
}

struct ReadCase {
    const char* name;
    const char* file;
    PrefsValues expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Each file differs from the first one in one value, and the main window's own reader
// takes that value along with the ten others.
class MainWindowReader : public MainPrefs, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MainWindowReader, TakesEachOfTheElevenValues) {
    const ReadCase& c = GetParam();
    // Values that no file below holds (flags on, where most files turn them off), so
    // that any value left unread shows.
    w->Slider1->setValue(1);
    w->Slider2->setValue(2);
    w->Slider3->setValue(3);
    w->successkey = 'a';
    w->failkey = 'b';
    w->successall = true;
    w->failall = true;
    ASSERT_TRUE(w->RadioButton2->isChecked()); // as the window opens
    QFile file(prefsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(c.file), qstrlen(c.file));
    file.close();

    PreferencesHand hand(true);
    w->Timer5_Action(); // the read one second after the window opened
    EXPECT_EQ(hand.shown(), 0);
    EXPECT_EQ(mainWindowValues(w), c.expected);
}

PrefsValues values(int voice, int signal, int click, int successkey, int failkey, bool successall, bool failall,
                   int method) {
    PrefsValues v;
    v.voice = voice, v.signal = signal, v.click = click;
    v.successkey = successkey, v.failkey = failkey;
    v.successall = successall, v.failall = failall;
    v.method1 = method == 1, v.method2 = method == 2, v.method3 = method == 3, v.method4 = method == 4;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MainWindowReader,
    ::testing::Values(
        ReadCase{"first", "PESTPREFS\t10\t20\t30\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE",
                 values(10, 20, 30, 121, 110, false, false, 1)},
        ReadCase{"voice", "PESTPREFS\t37\t20\t30\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE",
                 values(37, 20, 30, 121, 110, false, false, 1)},
        ReadCase{"signal", "PESTPREFS\t10\t64\t30\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE",
                 values(10, 64, 30, 121, 110, false, false, 1)},
        ReadCase{"click", "PESTPREFS\t10\t20\t91\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE",
                 values(10, 20, 91, 121, 110, false, false, 1)},
        ReadCase{"successkey", "PESTPREFS\t10\t20\t30\t13\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE",
                 values(10, 20, 30, 13, 110, false, false, 1)},
        ReadCase{"failkey", "PESTPREFS\t10\t20\t30\t121\t102\t0\t0\t1\t0\t0\t0\tENDOFFILE",
                 values(10, 20, 30, 121, 102, false, false, 1)},
        ReadCase{"successall", "PESTPREFS\t10\t20\t30\t121\t110\t1\t0\t1\t0\t0\t0\tENDOFFILE",
                 values(10, 20, 30, 121, 110, true, false, 1)},
        ReadCase{"failall", "PESTPREFS\t10\t20\t30\t121\t110\t0\t1\t1\t0\t0\t0\tENDOFFILE",
                 values(10, 20, 30, 121, 110, false, true, 1)},
        ReadCase{"method2", "PESTPREFS\t10\t20\t30\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE",
                 values(10, 20, 30, 121, 110, false, false, 2)},
        ReadCase{"method3", "PESTPREFS\t10\t20\t30\t121\t110\t0\t0\t0\t0\t1\t0\tENDOFFILE",
                 values(10, 20, 30, 121, 110, false, false, 3)},
        ReadCase{"method4", "PESTPREFS\t10\t20\t30\t121\t110\t0\t0\t0\t0\t0\t1\tENDOFFILE",
                 values(10, 20, 30, 121, 110, false, false, 4)}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

} // namespace
