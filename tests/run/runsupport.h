// What the main-window tests share: sounds that only log, a tick clock the test
// drives, a fresh main window per test, and a hand for the first-guess dialog.
#pragma once

#include "app/sound.h"
#include "run/window1.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

class QLabel;
class QWidget;
class Window5;

// One play() of a fake sound.
struct PlayEvent {
    QString name;
    int volume = 0;
    int answer = 0;        // the main window's answer count when it started
    int digitsPlaying = 0; // other digit sounds ("s0".."s9") playing when it started
};

class FakeSound;

// Every fake sound reports here. A sound plays until finish() or, when polls is set,
// until it has been asked isPlaying() that many times.
class SoundLog {
  public:
    std::vector<PlayEvent> events;
    QStringList refused; // names the loader treats as files that are no sound
    int polls = -1;      // -1: a sound plays until the test finishes it
    Window1* window = nullptr;

    void clear();
    void finishAll();
    bool anyDigitPlaying() const;
    // Names played, in order; only those in `only` when it is given.
    QStringList played(const QStringList& only = {}) const;
    QStringList digitsPlayed() const;
    int count(const QString& name) const;

    std::vector<FakeSound*> live;
};
SoundLog& soundLog();

class FakeSound final : public Sound {
  public:
    explicit FakeSound(QString name) : name_(std::move(name)) { soundLog().live.push_back(this); }
    ~FakeSound() override;
    void play() override;
    bool isPlaying() const override;
    void setVolume(int v) override { volume_ = v; }
    int volume() const override { return volume_; }
    void finish() { playing_ = false; }
    const QString& name() const { return name_; }

  private:
    QString name_;
    int volume_ = 100;
    bool playing_ = false;
    mutable int pollsLeft_ = -1;
};

// The tick clock: it moves one tick per pause, so a wait ends without sleeping.
struct FakeClock {
    static double now;
    static int reads;
    static double firstRead, lastRead; // values read since trackReads(); -1 before any
    static int pauses;                 // pauses since trackReads()
    static void trackReads() {
        firstRead = lastRead = -1;
        pauses = 0;
    }
    static std::function<void()> onPause; // runs inside a pause, before the tick
    static void install();
    static void uninstall();
};

// A fresh main window per test, on fake sounds and a fake clock, with its
// preferences in a folder of its own and the one-second preferences read stopped.
class RunTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main window anew (after changing what the sound loader refuses).
    void reopen();

    // Keys y / n and three volumes that tell the sounds apart.
    void useTestKeysAndVolumes();

    // A key as the keyboard gives it to the active window: pressed and released. Qt
    // stamps these in whole milliseconds, and the window takes a press stamped like
    // the last release of its key for the window system's repeat of a held key, so
    // each press waits until the stamp has moved on, as a finger's would have.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void pressChar(char c);
    // 'y' and 'n' in turn from `keys`, e.g. "nyyn".
    void answer(const char* keys);

    void click(QWidget* button);
    void selectMethod(int method);
    QLabel* label(const char* name) const;

    Window1* w = nullptr;
    QTemporaryDir prefsDir;
    bool timer5WasRunning = false; // as the opening left it, before the test stopped it
};

// Answers the first-guess dialogs that START shows, one step per showing: the text
// to type into the field, then "Enter" (or "Cancel" when cancel is set). Records the
// field's text as each showing found it.
class FirstGuess {
  public:
    struct Step {
        QString typed;
        bool cancel = false;
    };
    explicit FirstGuess(std::vector<Step> steps);
    int shown() const { return static_cast<int>(foundText_.size()); }
    const QStringList& foundText() const { return foundText_; }
    // Each showing was a window that did not exist before.
    bool allNewWindows() const { return newWindows_; }

  private:
    void poll();
    QTimer timer_;
    std::vector<Step> steps_;
    QStringList foundText_;
    QPointer<Window5> handled_;
    int stuck_ = 0;
    bool newWindows_ = true;
};

// RGB of a label's text colour.
QColor textColour(const QWidget* w);

// Readable failure messages for Qt values.
void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QColor& c, std::ostream* os);

// Reaches into the main window where a test must stand in for the event loop.
struct Window1TestProbe {
    // Replaces the yield that the estimator's, the graph's and the wait's loops call.
    static void setYield(Window1& w, std::function<void()> yield);
    // Replaces the clock that START reads the date and time from.
    static void setClock(Window1& w, std::function<QDateTime()> clock);
    // Replaces the clock in milliseconds that the times of key presses are judged by.
    static void setInputClock(Window1& w, std::function<std::int64_t()> clock);
};
