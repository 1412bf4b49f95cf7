// From a key press to its click in the audio server: the main window with its real
// sounds plays into the server named by the environment (bench/run.sh starts a
// PulseAudio null sink), parec records the default sink's monitor, and every answer's
// click is found in the recording.
//
// The key press and the recording are put on one clock by watching the recording grow:
// at every look, the samples in the file were all captured before that moment, so the
// earliest "moment minus samples over rate" is the capture time of sample 0 plus the
// recorder's smallest delivery delay. The figures are thus the time from the key press
// to the click's first sample at the sink, plus that delay (a few milliseconds at
// most): an upper bound.
#include "app/resources.h"
#include "app/sound.h"
#include "prefs/prefsfile.h"
#include "run/window1.h"
#include "tests/common/bursts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr std::size_t kWindow = kRate / 200; // 5 ms
constexpr double kLoud = 1000;               // RMS of a window that sounds

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Recording {
  public:
    explicit Recording(const QString& path) : path_(path) {}
    bool start() {
        parec_.setStandardOutputFile(path_);
        parec_.setStandardErrorFile(QProcess::nullDevice());
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), QStringLiteral("@DEFAULT_MONITOR@"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=22050"),
                      QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
        return parec_.waitForStarted(10000);
    }
    // Looks at the file's length and keeps the earliest capture time of sample 0.
    void look() {
        const double t = nowSeconds();
        const qint64 samples = QFileInfo(path_).size() / 2;
        if (samples > 0)
            sampleZeroAt_ = std::min(sampleZeroAt_, t - static_cast<double>(samples) / kRate);
    }
    qint64 samples() const { return QFileInfo(path_).size() / 2; }
    // Waits `ms`, looking at the recording all the time.
    void wait(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            look();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    void stop() {
        parec_.terminate();
        parec_.waitForFinished(10000);
    }
    std::vector<double> pcm() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? pcm16le(f.readAll().toStdString()) : std::vector<double>{};
    }
    double sampleZeroAt() const { return sampleZeroAt_; }

  private:
    QString path_;
    QProcess parec_;
    double sampleZeroAt_ = 1e300;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int answers = argc > 1 ? std::max(2, std::atoi(argv[1])) : 24;
    QTemporaryDir scratch;
    setPrefsFolderForTesting(scratch.path());
    resources::setFolder(QStringLiteral(PEST_SOURCE_RESOURCES));

    Window1* w = Window1::instance();
    w->Timer5->stop();
    PrefsValues v; // keys y and n, method 1
    v.voice = 0;
    v.signal = 0;
    v.click = 100;
    w->applyPrefs(v);
    w->PushButton1_Action(); // START

    Recording rec(scratch.filePath(QStringLiteral("clicks.raw")));
    if (!rec.start()) {
        std::fprintf(stderr, "click_bench: parec did not start\n");
        return 1;
    }
    QElapsedTimer startup;
    startup.start();
    while (rec.samples() < kRate / 2 && startup.elapsed() < 30000)
        rec.wait(10);
    if (rec.samples() < kRate / 2) {
        std::fprintf(stderr, "click_bench: the recording delivered nothing\n");
        return 1;
    }

    // An operator's pace: one answer every 1.2 s.
    std::vector<double> pressedAt;
    for (int i = 0; i < answers; ++i) {
        rec.wait(1200 - 500);
        pressedAt.push_back(nowSeconds());
        QTest::keyClick(w, i % 3 == 0 ? 'y' : 'n'); // the handler's half-second wait included
    }
    rec.wait(1500);
    rec.stop();

    const std::vector<double> s = rec.pcm();
    const std::vector<std::size_t> bursts = burstStarts(s, kWindow, kLoud, kRate / 5);
    std::vector<double> latencies;
    std::size_t b = 0;
    for (double pressed : pressedAt) {
        // The first click heard after this press and before the next one.
        while (b < bursts.size() && rec.sampleZeroAt() + static_cast<double>(bursts[b]) / kRate < pressed)
            ++b;
        if (b == bursts.size())
            break;
        const double latency = rec.sampleZeroAt() + static_cast<double>(bursts[b]) / kRate - pressed;
        if (latency < 1.0)
            latencies.push_back(latency * 1000);
        ++b;
    }
    std::printf("Key press to click in the recording (%d answers 1.2 s apart, click volume 100)\n", answers);
    std::printf("  clicks heard: %zu bursts in the recording, %zu matched to a key press, for %d presses\n",
                bursts.size(), latencies.size(), answers);
    if (latencies.empty())
        return 1;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                            : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    std::printf("  key press to click: median %.1f ms, min %.1f ms, max %.1f ms\n", median, sorted.front(),
                sorted.back());
    delete w;
    resources::releaseSounds();
    return latencies.size() == static_cast<std::size_t>(answers) ? 0 : 2;
}
