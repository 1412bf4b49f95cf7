// Figures of the main window, offscreen: the answer cycle's own work, what the yield
// costs an estimate, CPU during the half-second wait and during the spoken read-out,
// start-up to the window shown, and resident memory after a 51-answer run.
//
// The parent process measures the cycle, the yield and the wait in one window with
// silent sounds. Start-up, memory and the spoken read-out need a fresh process with
// the real sounds each time, so the parent starts itself again with --child several
// times and reads back one line of figures from each run.
#include "app/application.h"
#include "app/resources.h"
#include "app/sound.h"
#include "app/ticks.h"
#include "display/graph.h"
#include "engine/estimator.h"
#include "prefs/prefsfile.h"
#include "run/canvas.h"
#include "run/window1.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Clocks, statistics, process figures

double clockSeconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
// Wall time on a clock that every process of the machine shares.
double wallSeconds() {
    return clockSeconds(CLOCK_MONOTONIC);
}
// CPU time of the whole process, all its threads (SDL mixes on one of its own).
double cpuSeconds() {
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}
double minimum(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
double maximum(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when not found.
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

volatile double gSink = 0; // keeps estimates from being optimised away

// ---------------------------------------------------------------------------
// Seams

class SilentSound final : public Sound {
  public:
    void play() override {}
    bool isPlaying() const override { return false; }
    void setVolume(int v) override { volume_ = v; }
    int volume() const override { return volume_; }

  private:
    int volume_ = 100;
};

// Every reading of this clock is 31 ticks after the one before, so the half-second
// wait ends at its first poll and an answer costs only its own work. The counter
// starts far below the real clock: a sound started on it has long ended once the
// real clock is back.
void useJumpingClock() {
    auto counter = std::make_shared<double>(-1e9);
    ticks::setClock([counter] { return *counter += 31.0; });
    ticks::setPause([] {});
}
void useRealClock() {
    ticks::setClock({});
    ticks::setPause({});
}

// The preferences file lives in a folder of the benchmark's own, with the values the
// window has at its opening, so that neither the one-second read nor anything else
// can open a modal window or touch the operator's own file.
void usePrivatePrefs(const QString& folder) {
    setPrefsFolderForTesting(folder);
    PrefsValues v;
    v.voice = 85;
    v.successkey = 49;
    v.failkey = 48;
    v.method1 = false;
    v.method2 = true;
    writePrefsFile(v);
}

// Builds the main window as the tool does and stops its one-second preferences read.
Window1* openMainWindow() {
    Window1* w = Window1::instance();
    w->Timer5->stop();
    return w;
}

// A simulated subject with its threshold at 45 % output and some scatter, so that the
// run converges like a real one. Deterministic.
class Subject {
  public:
    QString keyFor(const Window1* w, double stim) {
        state_ = state_ * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state_ >> 8) / double(1u << 24) * 10.0 - 5.0;
        return QString(QChar(stim + noise > 45.0 ? w->successkey : w->failkey));
    }

  private:
    std::uint32_t state_ = 12345u;
};

// START, then 51 answers. Returns the wall time of each answer's Event_KeyDown in
// seconds, at index n for answer n.
std::array<double, 52> timedRun(Window1* w, Subject& subject) {
    std::array<double, 52> t{};
    w->PushButton3_Action();
    w->PushButton1_Action();
    QCoreApplication::processEvents();
    for (int n = 1; n <= 51; ++n) {
        const QString key = subject.keyFor(w, w->presentstim);
        const double t0 = wallSeconds();
        w->Event_KeyDown(key);
        t[static_cast<std::size_t>(n)] = wallSeconds() - t0;
        // The operator takes seconds between answers; let whatever is due run first.
        QCoreApplication::processEvents();
    }
    return t;
}

// Runs the event loop for the given time or until done() holds, polling every 20 ms.
void runEventLoop(double seconds, const std::function<bool()>& done = {}) {
    QEventLoop loop;
    QTimer poll;
    const double end = wallSeconds() + seconds;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (wallSeconds() >= end || (done && done()))
            loop.quit();
    });
    poll.start(20);
    loop.exec();
}

// No digit sounds and no stage of the spoken read-out is on.
bool speechIdle(const Window1* w) {
    if (w->Timer1->isActive() || w->Timer2->isActive() || w->Timer3->isActive())
        return false;
    for (int d = 0; d <= 9; ++d)
        if (Sound* s = w->digitSound(d); s && s->isPlaying())
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Child: one fresh start of the tool

int runChild(int argc, char** argv, double mainAt) {
    App app(argc, argv);
    QTemporaryDir prefsDir;
    usePrivatePrefs(prefsDir.path());
    resources::setFolder(QStringLiteral(PEST_SOURCE_RESOURCES));

    Window1* w = nullptr;
    const double beforeWindow = wallSeconds();
    _Startup(app, [&w] { w = openMainWindow(); });
    const double windowBuilt = wallSeconds();

    // Shown = the window is exposed and its first frame, the graph area included, has
    // been painted; a zero timer fires once that frame is done.
    double exposedAt = w->windowHandle() && w->windowHandle()->isExposed() ? windowBuilt : -1;
    double paintedAt = -1;
    QEventLoop loop;
    struct Watch : QObject {
        std::function<bool(QObject*, QEvent*)> onEvent;
        bool eventFilter(QObject* o, QEvent* e) override { return onEvent(o, e); }
    } watch;
    bool paintSeen = false;
    watch.onEvent = [&](QObject* o, QEvent* e) {
        if (e->type() == QEvent::Expose && exposedAt < 0 && w->windowHandle()->isExposed())
            exposedAt = wallSeconds();
        if (e->type() == QEvent::Paint && o == w->Canvas1 && !paintSeen) {
            paintSeen = true;
            QTimer::singleShot(0, &loop, [&] {
                paintedAt = wallSeconds();
                loop.quit();
            });
        }
        return false;
    };
    if (w->windowHandle())
        w->windowHandle()->installEventFilter(&watch);
    w->Canvas1->installEventFilter(&watch);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (paintedAt < 0)
        loop.exec();
    w->Canvas1->removeEventFilter(&watch);
    if (w->windowHandle())
        w->windowHandle()->removeEventFilter(&watch);
    const long rssStart = statusKb("VmRSS");

    // A 51-answer run with the real sounds; only the waits are skipped.
    useJumpingClock();
    Subject subject;
    timedRun(w, subject);
    useRealClock();
    runEventLoop(5.0, [w] { return speechIdle(w); });
    const long rssRun = statusKb("VmRSS");
    const long hwmRun = statusKb("VmHWM");

    // The event loop idle, as a baseline, then the spoken read-out of the last estimate.
    // An audio server keeps a sound's stream busy for a second or two after it ends;
    // let the run's sounds settle first.
    runEventLoop(1.5);
    double c0 = cpuSeconds(), t0 = wallSeconds();
    runEventLoop(1.0);
    const double idleCpu = (cpuSeconds() - c0) / (wallSeconds() - t0);
    std::vector<double> speechCpu, speechWall;
    for (int i = 0; i < 2; ++i) {
        c0 = cpuSeconds();
        t0 = wallSeconds();
        w->Timer1->start();
        runEventLoop(10.0, [w] { return speechIdle(w); });
        const double wall = wallSeconds() - t0;
        speechWall.push_back(wall);
        speechCpu.push_back((cpuSeconds() - c0) / wall);
    }

    std::printf("child mainAt=%.6f beforeWindow=%.6f windowBuilt=%.6f exposedAt=%.6f paintedAt=%.6f "
                "rssStart=%ld rssRun=%ld hwmRun=%ld answers=%d idleCpu=%.6f speechCpu=%.6f,%.6f "
                "speechWall=%.6f,%.6f spoken=%d voice=%d\n",
                mainAt, beforeWindow, windowBuilt, exposedAt, paintedAt, rssStart, rssRun, hwmRun,
                w->answerCount(), idleCpu, speechCpu[0], speechCpu[1], speechWall[0], speechWall[1],
                w->spokenNumber(), w->Slider1->value());
    std::fflush(stdout);
    return 0;
}

std::map<std::string, std::string> parseChildLine(const QByteArray& out) {
    std::map<std::string, std::string> m;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith("child "))
            continue;
        for (const QByteArray& field : line.mid(6).split(' ')) {
            const int eq = field.indexOf('=');
            if (eq > 0)
                m[field.left(eq).toStdString()] = field.mid(eq + 1).toStdString();
        }
    }
    return m;
}

std::vector<double> numbers(const std::string& s) {
    std::vector<double> v;
    for (const QByteArray& part : QByteArray::fromStdString(s).split(','))
        v.push_back(part.toDouble());
    return v;
}

// ---------------------------------------------------------------------------
// Parent

constexpr int kRuns = 25;    // test runs per variant for the cycle figures
constexpr int kChildren = 7; // fresh starts for start-up, memory and speech
constexpr int kWaits = 9;    // half-second waits for the CPU figure
constexpr int kYieldReps = 21;

void printHeader(const char* title) {
    std::printf("\n%s\n", title);
}

double timeEstimates(Estimator& e, double spread, int calls) {
    const double t0 = wallSeconds();
    for (int i = 0; i < calls; ++i)
        gSink = gSink + e.finalThreshold(spread);
    return (wallSeconds() - t0) / calls;
}

void measureCycle(Window1* w) {
    printHeader("Answer cycle's own work (Event_KeyDown of one answer, wait skipped by a jumping clock)");
    Subject subject;
    useJumpingClock();
    for (int i = 0; i < 2; ++i) // warm-up: fonts, glyph caches, first paints
        timedRun(w, subject);

    // Runs alternate between the tool as built (the window's own yield hook on its
    // estimator) and the estimator without a hook, so that a busy spell of the shared
    // machine hits both alike. The last run is one as built.
    const Estimator asBuilt = w->est;
    std::array<std::vector<double>, 52> built, bare;
    for (int run = 0; run < 2 * kRuns; ++run) {
        const bool withHook = run % 2 == 1;
        w->est = asBuilt; // START empties the list; only the hook matters here
        if (!withHook)
            w->est.setYield({});
        const auto t = timedRun(w, subject);
        for (std::size_t n = 1; n <= 51; ++n)
            (withHook ? built : bare)[n].push_back(t[n] * 1e3);
    }
    std::printf("%-8s %-42s %-42s\n", "answer", "as built: median (min - max) ms",
                "estimator without yield hook: median ms");
    for (std::size_t n : {std::size_t(1), std::size_t(4), std::size_t(20), std::size_t(51)}) {
        std::printf("%-8zu %6.2f (%5.2f - %6.2f)%20s %6.2f (%5.2f - %6.2f)\n", n, median(built[n]),
                    minimum(built[n]), maximum(built[n]), "", median(bare[n]), minimum(bare[n]),
                    maximum(bare[n]));
    }
    std::printf("(%d runs per column; target: below 5 ms at answer 51)\n", kRuns);

    // Where the time of answer 51 goes, each part timed on its own over the window's
    // state after the last run.
    printHeader("Parts of answer 51, each on its own (median ms)");
    auto timeIt = [](int reps, const std::function<void()>& f) {
        for (int i = 0; i < 5; ++i)
            f();
        std::vector<double> v;
        for (int i = 0; i < reps; ++i) {
            const double t0 = wallSeconds();
            f();
            v.push_back((wallSeconds() - t0) * 1e3);
        }
        return median(v);
    };
    Estimator withHook = w->est;
    Estimator e = w->est;
    e.setYield({});
    const double spread = w->myspread;
    const std::array<bool, 4> methods{false, true, false, false};
    QString shown = w->historyText();
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::printf("  estimate, %d entries, no yield hook      %7.3f\n", e.nrstimulus,
                timeIt(31, [&] { gSink = gSink + e.finalThreshold(spread); }));
    std::printf("  the same with the window's yield hook    %7.3f\n",
                timeIt(31, [&] { gSink = gSink + withHook.finalThreshold(spread); }));
    std::printf("  graph drawn into a new picture          %7.3f\n", timeIt(31, [&] {
                    gSink = gSink +
                            graph::drawGraph(w->estimate, w->lciarray, w->uciarray, 51, methods, w->ci, [] {
                            }).width();
                }));
    std::printf("  history field given 51 rows             %7.3f\n",
                timeIt(31, [&] { w->EditField2->setPlainText(shown); }));
    std::printf("  whole window painted into a picture     %7.3f\n",
                timeIt(31, [&] { gSink = gSink + w->grab().width(); }));
    // The same runs with the window's updates held back: the cycle without its painting.
    w->setUpdatesEnabled(false);
    std::vector<double> unpainted;
    for (int run = 0; run < kRuns / 2; ++run)
        unpainted.push_back(timedRun(w, subject)[51] * 1e3);
    w->setUpdatesEnabled(true);
    QCoreApplication::processEvents();
    std::printf("  answer 51 with painting held back       %7.3f  (%d runs)\n", median(unpainted), kRuns / 2);
    useRealClock();
}

void measureYield(Window1* w) {
    printHeader("finalThreshold at 53 entries: the window's yield hook against none");
    // The list of the last 51-answer run, two seeds and 51 answers, with the hook the
    // window put on its estimator (ticks::yield, time-sliced).
    Estimator hooked = w->est;
    Estimator e = w->est;
    const double spread = w->myspread;
    long passes = 0;
    e.setYield([&passes] { ++passes; });
    e.finalThreshold(spread);

    // Back to back, as within one estimate: the time-slice lets events run at most
    // every 8 ms, so nearly every call only looks at the clock.
    std::vector<double> none, withHook, ratio;
    e.setYield({});
    for (int rep = 0; rep < kYieldReps; ++rep) {
        const double a = timeEstimates(e, spread, 20);
        const double b = timeEstimates(hooked, spread, 20);
        none.push_back(a * 1e3);
        withHook.push_back(b * 1e3);
        ratio.push_back(b / a);
    }
    // A sketch of a cheaper time-slice, for comparison only: the clock is read on every
    // 256th call (a few microseconds of estimating) instead of on every call.
    std::vector<double> counted;
    for (int rep = 0; rep < kYieldReps; ++rep) {
        e.setYield([] {
            static unsigned calls = 0;
            if ((++calls & 255u) == 0)
                ticks::yield();
        });
        counted.push_back(timeEstimates(e, spread, 20) * 1e3);
    }
    // After a pause, as after a key press: the first pass of the estimate lets events run.
    std::vector<double> afterIdle;
    for (int rep = 0; rep < kYieldReps; ++rep) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        afterIdle.push_back(timeEstimates(hooked, spread, 1) * 1e3);
    }
    const double base = median(none);
    std::printf("  entries %d, yield calls per estimate %ld\n", e.nrstimulus, passes);
    std::printf("  without yields                 %7.3f ms\n", base);
    std::printf("  with the window's hook         %7.3f ms   ratio %.3f (median of %d paired ratios)\n",
                median(withHook), median(ratio), kYieldReps);
    std::printf("  sketch: clock read every 256th call %7.3f ms   ratio %.3f\n", median(counted),
                median(counted) / base);
    std::printf("  with the window's hook, after 10 ms idle %7.3f ms   ratio %.3f\n", median(afterIdle),
                median(afterIdle) / base);
    std::printf("  yield cost per call            %7.1f ns\n", (median(withHook) - base) * 1e6 / passes);
    std::printf("(target: yields under 10 %% of an estimate, ratio below 1.10)\n");
}

void measureWait(Window1* w) {
    printHeader("CPU during the half-second wait (Event_KeyDown of a key that is no answer, real clock)");
    useRealClock();
    std::vector<double> cpu, wall;
    for (int i = 0; i < kWaits; ++i) {
        const double c0 = cpuSeconds(), t0 = wallSeconds();
        w->Event_KeyDown(QStringLiteral("x"));
        const double dt = wallSeconds() - t0;
        wall.push_back(dt * 1e3);
        cpu.push_back((cpuSeconds() - c0) / dt * 100.0);
    }
    std::printf("  wall %.1f ms, CPU %.2f %% of one core (min %.2f, max %.2f; %d waits)\n", median(wall),
                median(cpu), minimum(cpu), maximum(cpu), kWaits);
    std::printf("(target: below 10 %% of one core)\n");
}

void measureFreshStarts() {
    printHeader("Fresh starts (start-up, memory after a 51-answer run, spoken read-out; real sounds)");
    std::vector<double> toShown, mainToShown, build, rssStart, rssRun, hwm, idle, speechCpu, speechWall;
    int spoken = -1, voice = -1, answers = -1, abnormalExits = 0;
    for (int i = 0; i < kChildren; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const double spawnAt = wallSeconds();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!child.waitForFinished(30000)) {
            std::printf("  start %d did not finish\n", i + 1);
            child.kill();
            child.waitForFinished();
            continue;
        }
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++abnormalExits;
        const auto m = parseChildLine(child.readAllStandardOutput());
        if (m.empty() || std::stod(m.at("paintedAt")) < 0) {
            std::printf("  start %d gave no figures; its messages:\n%s\n", i + 1,
                        child.readAllStandardError().constData());
            continue;
        }
        auto num = [&m](const char* k) { return std::stod(m.at(k)); };
        toShown.push_back((num("paintedAt") - spawnAt) * 1e3);
        mainToShown.push_back((num("paintedAt") - num("mainAt")) * 1e3);
        build.push_back((num("windowBuilt") - num("beforeWindow")) * 1e3);
        rssStart.push_back(num("rssStart") / 1024.0);
        rssRun.push_back(num("rssRun") / 1024.0);
        hwm.push_back(num("hwmRun") / 1024.0);
        idle.push_back(num("idleCpu") * 100.0);
        for (double v : numbers(m.at("speechCpu")))
            speechCpu.push_back(v * 100.0);
        for (double v : numbers(m.at("speechWall")))
            speechWall.push_back(v * 1e3);
        spoken = static_cast<int>(num("spoken"));
        voice = static_cast<int>(num("voice"));
        answers = static_cast<int>(num("answers"));
    }
    std::printf("  %zu fresh starts, %d of them ended abnormally after reporting\n", toShown.size(),
                abnormalExits);
    std::printf("  start-up, process start to window shown   %7.1f ms (min %.1f, max %.1f)\n",
                median(toShown), minimum(toShown), maximum(toShown));
    std::printf("  start-up, main() to window shown          %7.1f ms\n", median(mainToShown));
    std::printf("    of which building the window           %7.1f ms\n", median(build));
    std::printf("  resident memory when shown                %7.1f MiB\n", median(rssStart));
    std::printf("  resident memory after %d answers          %7.1f MiB (peak %.1f MiB)\n", answers,
                median(rssRun), median(hwm));
    std::printf("  spoken read-out of %d at voice %d: wall %.0f ms, CPU %.2f %% of one core "
                "(min %.2f, max %.2f; event loop idle: %.2f %%)\n",
                spoken, voice, median(speechWall), median(speechCpu), minimum(speechCpu), maximum(speechCpu),
                median(idle));
    std::printf("(target: spoken read-out below 10 %% of one core)\n");
}

int runParent(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir prefsDir;
    usePrivatePrefs(prefsDir.path());
    resources::setFolder(QStringLiteral(PEST_SOURCE_RESOURCES));
    resources::setSoundLoader([](const QString&) { return std::make_unique<SilentSound>(); });

    // Sections named on the command line run alone; none named runs them all.
    QStringList only = QCoreApplication::arguments().mid(1);
    auto wanted = [&only](const char* section) {
        return only.isEmpty() || only.contains(QString::fromLatin1(section));
    };
    std::printf("Main window figures (platform %s)\n", qgetenv("QT_QPA_PLATFORM").constData());
    Window1* w = openMainWindow();
    QCoreApplication::processEvents();
    if (wanted("cycle") || wanted("yield"))
        measureCycle(w); // also leaves the 53-entry list that the yield figures use
    if (wanted("yield"))
        measureYield(w);
    if (wanted("wait"))
        measureWait(w);
    if (wanted("fresh"))
        measureFreshStarts();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const double mainAt = wallSeconds();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc > 1 && std::strcmp(argv[1], "--child") == 0;
    return child ? runChild(argc, argv, mainAt) : runParent(argc, argv);
}
