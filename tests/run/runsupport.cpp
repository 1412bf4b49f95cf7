/*
 * Shared fixture and fakes for the run tests. RunTest::SetUp points the preferences at a temporary
 * folder, writes a file with voice 85, installs FakeClock, and loads every sound as a FakeSound
 * (or as null for names listed in refused); reopen then creates the main window and stops Timer5
 * so tests fire it themselves. Each FakeSound play is logged in the one SoundLog together with the
 * window's answer count. TearDown undoes these steps so the next test starts from nothing.
 */
#include "runsupport.h"

#include "app/resources.h"
#include "app/ticks.h"
#include "prefs/prefsfile.h"
#include "run/window5.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>

SoundLog& soundLog() {
    static SoundLog log;
    return log;
}

void SoundLog::clear() {
    events.clear();
    refused.clear();
    // -1 turns off the poll countdown in isPlaying, so a sound plays until finish is called.
    polls = -1;
    window = nullptr;
}

void SoundLog::finishAll() {
    for (FakeSound* s : live)
        s->finish();
}

bool SoundLog::anyDigitPlaying() const {
    return std::any_of(live.begin(), live.end(), [](const FakeSound* s) {
        // Only names of two characters beginning with 's' count, that is s0 to s9.
        return s->name().size() == 2 && s->name().startsWith(QLatin1Char('s')) && s->isPlaying();
    });
}

QStringList SoundLog::played(const QStringList& only) const {
    QStringList out;
    for (const PlayEvent& e : events)
        if (only.isEmpty() || only.contains(e.name))
            out << e.name;
    return out;
}

QStringList SoundLog::digitsPlayed() const {
    return played({"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"});
}

int SoundLog::count(const QString& name) const {
    return static_cast<int>(played({name}).size());
}

FakeSound::~FakeSound() {
    auto& live = soundLog().live;
    // Takes the dying sound out of live so that later walks over live, as in finishAll and play,
    // do not reach it.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void FakeSound::play() {
    SoundLog& log = soundLog();
    PlayEvent e;
    e.name = name_;
    e.volume = volume_;
    // With no window attached, as after TearDown, the answer is recorded as 0.
    e.answer = log.window ? log.window->answerCount() : 0;
    // Counts other sounds with two-character names that are playing, without checking for the
    // leading 's'.
    for (const FakeSound* s : log.live)
        if (s != this && s->name().size() == 2 && s->isPlaying())
            ++e.digitsPlaying;
    log.events.push_back(e);
    playing_ = true;
    // Copies the log's poll budget at each play; a replay starts the countdown again.
    pollsLeft_ = log.polls;
}

bool FakeSound::isPlaying() const {
    // With polls at 2, the first two calls return true (2 to 1, then 1 to 0) and the third finds 0
    // and returns false; a negative budget never stops.
    if (playing_ && pollsLeft_ >= 0) {
        if (pollsLeft_ == 0)
            const_cast<FakeSound*>(this)->playing_ = false;
        else
            --pollsLeft_;
    }
    return playing_;
}

double FakeClock::now = 1000.0;
int FakeClock::reads = 0;
double FakeClock::firstRead = -1;
double FakeClock::lastRead = -1;
int FakeClock::pauses = 0;
std::function<void()> FakeClock::onPause;

void FakeClock::install() {
    now = 1000.0;
    reads = 0;
    onPause = nullptr;
    trackReads();
    // Each read counts and records the first and latest time read; time moves only when the code
    // pauses.
    ticks::setClock([] {
        ++reads;
        if (firstRead < 0)
            firstRead = now;
        lastRead = now;
        return now;
    });
    ticks::setPause([] {
        ++pauses;
        if (onPause)
            onPause();
        // onPause runs before the step, so it sees the time the pause began at; each pause adds
        // one unit.
        now += 1.0;
    });
}

void FakeClock::uninstall() {
    onPause = nullptr;
    ticks::setClock(nullptr);
    ticks::setPause(nullptr);
}

void RunTest::SetUp() {
    ASSERT_TRUE(prefsDir.isValid());
    setPrefsFolderForTesting(prefsDir.path());
    PrefsValues prefs;
    prefs.voice = 85;
    ASSERT_TRUE(writePrefsFile(prefs).ok);
    soundLog().clear();
    FakeClock::install();
    resources::setFolder(QStringLiteral(PEST_TEST_RESOURCES));
    resources::setSoundLoader([](const QString& path) -> std::unique_ptr<Sound> {
        const QString name = QFileInfo(path).fileName();
        if (soundLog().refused.contains(name))
            return nullptr;
        return std::make_unique<FakeSound>(name);
    });
    reopen();
}

void RunTest::reopen() {
    delete w;
    // Clearing the cache makes the new window load its sounds through the test loader again.
    resources::resetCache();
    w = Window1::instance();
    // Records whether opening started Timer5, then stops it so that the one-second read happens
    // only when a test calls Timer5_Action.
    timer5WasRunning = w->Timer5->isActive();
    w->Timer5->stop();
    soundLog().window = w;
    w->activateWindow();
    // Key clicks are sent to the window's handle, so it must be active before any test types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

void RunTest::TearDown() {
    delete w;
    w = nullptr;
    soundLog().window = nullptr;
    resources::resetCache();
    resources::setSoundLoader(nullptr);
    resources::setFolder(QString());
    FakeClock::uninstall();
    setPrefsFolderForTesting(QString());
}

void RunTest::useTestKeysAndVolumes() {
    w->successkey = 'y';
    w->failkey = 'n';
    w->Slider1->setValue(61); // voice
    w->Slider2->setValue(42); // signal
    w->Slider3->setValue(73); // click
}

namespace {
// Longer than the millisecond in which Qt stamps the keys that tests make.
void nextKeyStamp() {
    // Without the pause, two keys could share a stamp, and a release and press with one stamp may
    // be taken as a key repeat.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
} // namespace

void RunTest::press(int key, Qt::KeyboardModifiers mods) {
    nextKeyStamp();
    QTest::keyClick(w->windowHandle(), static_cast<Qt::Key>(key), mods);
}

void RunTest::pressChar(char c) {
    nextKeyStamp();
    QTest::keyClick(w->windowHandle(), c);
}

void RunTest::answer(const char* keys) {
    for (const char* k = keys; *k; ++k)
        pressChar(*k);
}

void RunTest::click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Takes 1 to 4 and clicks the matching method button.
void RunTest::selectMethod(int method) {
    QRadioButton* b[4] = {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4};
    click(b[method - 1]);
}

QLabel* RunTest::label(const char* name) const {
    return w->findChild<QLabel*>(QString::fromLatin1(name));
}

FirstGuess::FirstGuess(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(10);
}

// Runs every 10 ms and answers each newly shown first-guess dialog with the next step.
void FirstGuess::poll() {
    auto* dlg = qobject_cast<Window5*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible())
        return;
    if (dlg == handled_) {
        // Answered but still open: the answer did not close it.
        if (++stuck_ == 500) {
            ADD_FAILURE() << "first-guess dialog did not close";
            dlg->PushButton2_Action();
        }
        return;
    }
    // The dialog answered before still exists: this showing is not a new window.
    if (!handled_.isNull())
        newWindows_ = false;
    handled_ = dlg;
    stuck_ = 0;
    foundText_ << dlg->EditField1->text();
    // foundText_ has just grown, so a first showing takes step 0.
    const std::size_t i = static_cast<std::size_t>(shown() - 1);
    if (i >= steps_.size()) {
        ADD_FAILURE() << "first-guess dialog shown more often than expected";
        QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
        return;
    }
    if (steps_[i].cancel) {
        QTest::keyClicks(dlg->EditField1, steps_[i].typed);
        QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
        return;
    }
    QTest::keyClicks(dlg->EditField1, steps_[i].typed);
    // "Enter" is the default button: Return in the field presses it.
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
}

QColor textColour(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

void PrintTo(const QColor& c, std::ostream* os) {
    *os << "RGB(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}

// These three setters replace the window's yield, date-time clock and input clock hooks for the
// tests.
void Window1TestProbe::setYield(Window1& w, std::function<void()> yield) {
    w.yield_ = std::move(yield);
}

void Window1TestProbe::setClock(Window1& w, std::function<QDateTime()> clock) {
    w.clock_ = std::move(clock);
}

void Window1TestProbe::setInputClock(Window1& w, std::function<std::int64_t()> clock) {
    w.inputClock_ = std::move(clock);
}
