// Printing the report through a real print system: a CUPS scheduler (cupsd) of the
// test's own, with its own configuration, folders and socket in a scratch folder, and
// one raw queue whose backend copies every job it is given into that folder. The
// output window's Print is pressed and the real print dialog is answered as an
// operator would; what the backend received is read back with pdftotext.
#include "childprocess.h"

#include "display/readouts.h"
#include "display/report.h"
#include "display/window4.h"
#include "tests/app/printers.h"
#include "tests/common/modals.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace cp = childprocess;

constexpr const char* kQueue = "pestcapture";
constexpr const char* kBackend = "pestcapture";

// --- the test's own print system ---------------------------------------------------

std::string findProgram(const std::string& name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        const std::string p = std::string(dir) + "/" + name;
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    return {};
}

class PrintSystem {
  public:
    // Prepares the configuration in `dir`; `socketDir` holds the socket (a unix
    // socket's path must be short). Returns "" or why the print system cannot be made.
    std::string prepare(const std::string& dir, const std::string& socketDir) {
        dir_ = dir;
        socket_ = socketDir + "/cupsd.sock";
        cupsd_ = findProgram("cupsd");
        if (cupsd_.empty())
            return "cupsd is not installed (Debian package cups-daemon)";
        for (const char* tool :
             {"lpadmin", "lpstat", "cupsreject", "cupsaccept", "cupsdisable", "cupsenable", "pdftotext"})
            if (findProgram(tool).empty())
                return std::string(tool) + " is not installed (cups-client, poppler-utils)";
        for (const char* sub :
             {"conf", "spool", "spool/tmp", "cache", "state", "log", "bin", "bin/backend", "jobs"})
            mkdir((dir_ + "/" + sub).c_str(), 0700);
        // The scheduler runs its helpers from its ServerBin: the system's, but for the
        // backends, where only the capturing one is.
        for (const char* sub : {"daemon", "filter", "notifier", "driver", "monitor"}) {
            const std::string system = std::string("/usr/lib/cups/") + sub;
            if (access(system.c_str(), F_OK) == 0 &&
                symlink(system.c_str(), (dir_ + "/bin/" + sub).c_str()) != 0)
                return "cannot link " + system;
        }
        // Without arguments a backend names the device it serves; with them it is given
        // a job: job-id user title copies options [file]. The title, copies and options
        // are kept beside the document, which is moved into place last.
        const std::string backend = dir_ + "/bin/backend/" + kBackend;
        std::ofstream(backend)
            << "#!/bin/sh\n"
            << "if [ $# -eq 0 ]; then echo 'direct " << kBackend
            << " \"Unknown\" \"pest capture\"'; exit 0; fi\n"
            << "out='" << jobsDir() << "'\n"
            << "printf '%s' \"$3\" > \"$out/$1.title\"\n"
            << "printf '%s' \"$4\" > \"$out/$1.copies\"\n"
            << "printf '%s' \"$5\" > \"$out/$1.options\"\n"
            << "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out/$1.part\" || exit 1\n"
            << "mv \"$out/$1.part\" \"$out/$1.pdf\"\n";
        // Run as root only when it may be read and run by no one else.
        chmod(backend.c_str(), 0700);

        std::ofstream(dir_ + "/conf/cups-files.conf") << "ServerRoot " << dir_ << "/conf\n"
                                                      << "RequestRoot " << dir_ << "/spool\n"
                                                      << "TempDir " << dir_ << "/spool/tmp\n"
                                                      << "CacheDir " << dir_ << "/cache\n"
                                                      << "StateDir " << dir_ << "/state\n"
                                                      << "ServerBin " << dir_ << "/bin\n"
                                                      << "AccessLog " << dir_ << "/log/access_log\n"
                                                      << "ErrorLog " << dir_ << "/log/error_log\n"
                                                      << "PageLog " << dir_ << "/log/page_log\n"
                                                      << "Printcap " << dir_ << "/state/printcap\n"
                                                      << "FileDevice No\n"
                                                      << "CreateSelfSignedCerts no\n";
        // Only its own socket; no network, no browsing; anyone who reaches the socket
        // may do anything, so that no password is ever asked for.
        std::ofstream(dir_ + "/conf/cupsd.conf")
            << "Listen " << socket_ << "\n"
            << "LogLevel debug\n"
            << "Browsing No\n"
            << "BrowseLocalProtocols none\n"
            << "WebInterface No\n"
            << "DefaultAuthType None\n"
            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "DefaultPolicy open\n"
            << "<Policy open>\n  <Limit All>\n    Order deny,allow\n"
            << "    Allow all\n  </Limit>\n</Policy>\n";
        env_ = cp::currentEnvironment();
        env_["CUPS_SERVER"] = socket_;
        env_["LC_ALL"] = "C"; // the commands' answers are read
        return {};
    }

    std::string start() {
        if (!daemon_.start(
                {cupsd_, "-f", "-c", dir_ + "/conf/cupsd.conf", "-s", dir_ + "/conf/cups-files.conf"}, env_,
                dir_ + "/log/cupsd.out", dir_ + "/log/cupsd.out"))
            return daemon_.error();
        if (!cp::waitFor([&] { return answers(); }, 60s, 100ms))
            return "cupsd did not answer: " + cp::readFile(dir_ + "/log/cupsd.out") +
                   cp::readFile(dir_ + "/log/error_log");
        return {};
    }

    // Whether the scheduler answers a request (lpstat -r ends with 0 either way).
    bool answers() {
        const cp::Output o = run({"lpstat", "-r"});
        return o.exitCode == 0 && o.out == "scheduler is running\n";
    }

    // Stops the scheduler and waits for its end.
    void stop() { daemon_.stop(); }
    // Stops the scheduler where it is, and returns once it has stopped: nothing sent to
    // it from then on is answered before thaw().
    void freeze() {
        kill(daemon_.pid(), SIGSTOP);
        if (!cp::waitFor([&] { return stopped(); }, 60s))
            ADD_FAILURE() << "cupsd did not stop";
    }
    void thaw() { kill(daemon_.pid(), SIGCONT); }

    cp::Output run(std::vector<std::string> argv) {
        argv[0] = findProgram(argv[0]);
        return cp::run(argv, 60s, &env_);
    }
    // Runs a command of the print system that must succeed; "" or what went wrong.
    std::string must(const std::vector<std::string>& argv) {
        const cp::Output o = run(argv);
        return o.exitCode == 0 ? std::string() : argv[0] + " failed: " + o.err + o.out;
    }

    // Whether the scheduler is stopped by a signal (state T in /proc/<pid>/stat, after
    // the parenthesized program name).
    bool stopped() const {
        const std::string stat = cp::readFile("/proc/" + std::to_string(daemon_.pid()) + "/stat");
        const std::size_t name = stat.rfind(')');
        return name != std::string::npos && stat.compare(name, 3, ") T") == 0;
    }

    const std::string& socket() const { return socket_; }
    std::string spoolDir() const { return dir_ + "/spool"; }
    std::string jobsDir() const { return dir_ + "/jobs"; }
    std::string errorLog() const { return cp::readFile(dir_ + "/log/error_log"); }

  private:
    std::string dir_, socket_, cupsd_;
    cp::Env env_;
    cp::Child daemon_;
};

PrintSystem* gPrint = nullptr;
std::string gSkip; // why the print system cannot be had here, when it cannot

// --- the last step of a print ---------------------------------------------------------

// The tool's calls of cupsFinishDocument(), which sends the end of the pages and waits
// for the print system's answer to them, come to __wrap_cupsFinishDocument() below
// (linked with -Wl,--wrap). It runs what a test has set up to happen just before that
// step, and keeps what libcups made of the answer, so that a test can tell that the
// print system really refused that step or never answered it.
struct LastStep {
    std::function<void()> before; // run once, just before the step
    bool reached = false;
    ipp_status_t status = IPP_STATUS_OK;
    std::string message;                   // libcups' last status message after it
    http_status_t http = HTTP_STATUS_NONE; // the connection's HTTP status after it
    int error = 0;                         // the connection's error (an errno) after it
};
LastStep gLastStep;

} // namespace

extern "C" ipp_status_t __real_cupsFinishDocument(http_t* http, const char* name);

extern "C" ipp_status_t __wrap_cupsFinishDocument(http_t* http, const char* name) {
    if (auto before = std::exchange(gLastStep.before, {}))
        before();
    const ipp_status_t status = __real_cupsFinishDocument(http, name);
    gLastStep.reached = true;
    gLastStep.status = status;
    const char* message = cupsLastErrorString();
    gLastStep.message = message ? message : "";
    gLastStep.http = httpGetStatus(http);
    gLastStep.error = httpError(http);
    return status;
}

namespace {

// --- answering the modal windows ----------------------------------------------------

// Chooses the test's queue in the print dialog's printer list, runs `beforePrint` (which
// may set more in the dialog or do something to the print system), presses Print, and
// runs `afterPrint` once the dialog has taken the settings.
Modals::Step printOnQueue(bool* chosen, std::function<void(QPrintDialog*)> beforePrint = {},
                          std::function<void()> afterPrint = {}) {
    return [=](QWidget* w) {
        auto* d = qobject_cast<QPrintDialog*>(w);
        auto* printers = d ? d->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
        const int at = printers ? printers->findText(QLatin1String(kQueue)) : -1;
        if (at < 0) {
            ADD_FAILURE() << "no print dialog listing the queue " << kQueue;
            w->close();
            return;
        }
        printers->setCurrentIndex(at);
        *chosen = true;
        if (beforePrint)
            beforePrint(d);
        d->accept();
        if (afterPrint)
            afterPrint();
    };
}

struct Told {
    QString text;
    QString detail;
};

Modals::Step readMessage(Told* told, std::function<void()> first = {}) {
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << "expected a message, got " << w->metaObject()->className();
            w->close();
            return;
        }
        if (first)
            first();
        told->text = box->text();
        told->detail = box->informativeText();
        box->accept();
    };
}

// --- the report and what came out -----------------------------------------------------

QString reportOf(int rows) {
    QString h;
    for (int i = rows; i >= 1; --i)
        h += readouts::historyRow(i, 30 + i * 0.25, i % 2, 20 + i * 0.125, 60 - i * 0.125);
    return report::buildReport(QStringLiteral("Tuesday, March 4, 2025"), QStringLiteral("10:15:30 AM"),
                               {true, false, false, false}, readouts::historyHeader(), h);
}

// Non-empty lines with runs of blanks made one (pdftotext does not keep their count).
std::vector<std::string> nonEmptyLines(const QString& s) {
    std::vector<std::string> out;
    for (const QString& l : s.split(QRegularExpression(QStringLiteral("[\r\n\f]"))))
        if (!l.trimmed().isEmpty())
            out.push_back(l.simplified().toStdString());
    return out;
}

std::string pdfText(const std::string& pdf, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{findProgram("pdftotext")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(pdf);
    argv.push_back("-");
    return cp::run(argv).out;
}

// The jobs the backend has been given, each as its path without ".pdf".
std::vector<std::string> capturedJobs() {
    std::vector<std::string> jobs;
    const cp::Output o = cp::run({"find", gPrint->jobsDir(), "-name", "*.pdf"});
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            jobs.push_back(line.substr(0, line.size() - 4));
    return jobs;
}

// The queue's jobs, whatever their state, as lpstat lists them.
std::string jobsInQueue() {
    return gPrint->run({"lpstat", "-W", "all", "-o", kQueue}).out;
}

// The queue's jobs that may still print: pending, held, stopped or printing.
std::string unfinishedJobs() {
    return gPrint->run({"lpstat", "-W", "not-completed", "-o", kQueue}).out;
}

// The number of the queue's only unfinished job, or 0.
int onlyUnfinishedJob() {
    const std::string jobs = unfinishedJobs();
    const std::string prefix = std::string(kQueue) + "-";
    if (jobs.compare(0, prefix.size(), prefix) != 0 || std::count(jobs.begin(), jobs.end(), '\n') != 1)
        return 0;
    return std::atoi(jobs.c_str() + prefix.size());
}

class CupsPrint : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gSkip.empty())
            GTEST_SKIP() << gSkip;
        ASSERT_TRUE(capturedJobs().empty()) << "a job left over from an earlier test";
        ASSERT_EQ(jobsInQueue(), "") << "a job left over from an earlier test";
        gLastStep = {};
    }
    void TearDown() override {
        gLastStep.before = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* o = qobject_cast<Window4*>(w))
                o->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!gSkip.empty())
            return;
        // The next test starts from an accepting, enabled queue with no jobs.
        gPrint->run({"cupsaccept", kQueue});
        gPrint->run({"cupsenable", kQueue});
        gPrint->run({"cancel", "-a", "-x", kQueue});
        cp::run({"find", gPrint->jobsDir(), "-mindepth", "1", "-delete"});
    }

    // Shows the report in the output window and presses its Print with the given
    // answers to the windows that come up.
    Window4* printThroughWindow(const QString& text, std::vector<Modals::Step> steps, std::size_t* answered) {
        showReport(text, QStringLiteral("Tuesday, March 4, 2025 10:15:30 AM"));
        Window4* w = Window4::instance();
        Modals modals(std::move(steps));
        w->PushButton1_Action();
        *answered = modals.answered();
        return w;
    }

    // A print that failed: the operator is told, with a reason, and the window keeps
    // the report.
    void expectToldNotPrinted(const Told& told, Window4* w, const QString& text) {
        std::printf("The operator was told: %s %s\n", qPrintable(told.text), qPrintable(told.detail));
        EXPECT_EQ(told.text, QStringLiteral("The report was not printed."));
        EXPECT_FALSE(told.detail.trimmed().isEmpty()) << "no reason given";
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->text(), text);
    }

    // A refused print: told as above, and no job is made.
    void expectRefused(const Told& told, Window4* w, const QString& text) {
        expectToldNotPrinted(told, w, text);
        EXPECT_EQ(jobsInQueue(), "");
        EXPECT_TRUE(capturedJobs().empty());
    }
};

} // namespace

TEST_F(CupsPrint, ReportReachesTheQueueWholeInOrderAndNamed) {
    const QString text = reportOf(51);
    bool chosen = false;
    bool copiesSet = false;
    std::size_t answered = 0;
    auto twoCopies = [&](QPrintDialog* d) {
        if (auto* copies = d->findChild<QSpinBox*>(QStringLiteral("copies"))) {
            copies->setValue(2);
            copiesSet = true;
        }
    };
    Window4* w = printThroughWindow(text, {printOnQueue(&chosen, twoCopies)}, &answered);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(answered, 1u) << "the operator was shown a message";
    ASSERT_TRUE(cp::waitFor([] { return !capturedJobs().empty(); }, 120s))
        << "no job reached the backend; queue: " << jobsInQueue() << "\nlog:\n"
        << gPrint->errorLog();
    const std::vector<std::string> jobs = capturedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string job = jobs[0];

    const QString printed = QString::fromUtf8(pdfText(job + ".pdf", {"-layout"}));
    EXPECT_EQ(nonEmptyLines(printed), nonEmptyLines(text));
    EXPECT_GE(printed.count(QLatin1Char('\f')), 2) << "expected two pages";
    EXPECT_EQ(cp::readFile(job + ".title"), "Output - Tuesday, March 4, 2025 10:15:30 AM");
    if (copiesSet)
        EXPECT_EQ(cp::readFile(job + ".copies"), "2");
    else
        ADD_FAILURE() << "the print dialog has no copies field";
    EXPECT_EQ(w->text(), text);

    // Where the words stand on the page, in points from its top left corner: the
    // text starts 50 to the right of and 50 below the corner of the printable area
    // that the queue gives, no line is wider than 540, and no line reaches below the
    // 720 points that a page takes from there.
    const QMarginsF margins =
        QPrinter(QPrinterInfo::printerInfo(QLatin1String(kQueue)), QPrinter::HighResolution)
            .pageLayout()
            .margins(QPageLayout::Point);
    const std::string boxes = pdfText(job + ".pdf", {"-bbox"});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\""));
    double left = 1e9, top = 1e9, bottom = 0, right = 0;
    int words = 0;
    for (auto m = word.globalMatch(QString::fromStdString(boxes)); m.hasNext();) {
        const auto box = m.next();
        left = std::min(left, box.captured(1).toDouble());
        top = std::min(top, box.captured(2).toDouble());
        right = std::max(right, box.captured(3).toDouble());
        bottom = std::max(bottom, box.captured(4).toDouble());
        ++words;
    }
    ASSERT_GT(words, 100);
    EXPECT_NEAR(left, margins.left() + 50, 1.5);
    EXPECT_GE(top, margins.top() + 50 - 1.5);
    EXPECT_LT(top, margins.top() + 50 + 12);
    EXPECT_LE(bottom, margins.top() + 50 + 720 + 1.5);
    EXPECT_LE(right, margins.left() + 50 + 540 + 1.5);
}

TEST_F(CupsPrint, QueueRejectingJobsIsToldWithTheReason) {
    ASSERT_EQ(gPrint->must({"cupsreject", "-r", "paper jam in tray 2", kQueue}), "");
    const QString text = reportOf(20);
    bool chosen = false;
    Told told;
    std::size_t answered = 0;
    Window4* w = printThroughWindow(text, {printOnQueue(&chosen), readMessage(&told)}, &answered);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(answered, 2u);
    expectRefused(told, w, text);
    EXPECT_TRUE(told.detail.contains(QStringLiteral("not accepting jobs"))) << told.detail.toStdString();
}

TEST_F(CupsPrint, PrintSystemGoneIsTold) {
    const QString text = reportOf(20);
    bool chosen = false;
    Told told;
    std::size_t answered = 0;
    // The scheduler ends while the dialog is open, just before Print is pressed.
    Window4* w = printThroughWindow(text, {printOnQueue(&chosen, [](QPrintDialog*) { gPrint->stop(); }), readMessage(&told)},
                                    &answered);
    const std::string restarted = gPrint->start();
    ASSERT_EQ(restarted, "");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(answered, 2u);
    expectRefused(told, w, text);
    EXPECT_TRUE(told.detail.contains(QString::fromStdString(gPrint->socket()))) << told.detail.toStdString();
}

TEST_F(CupsPrint, FrozenPrintSystemIsToldAfterABoundedWait) {
    const QString text = reportOf(20);
    bool chosen = false;
    Told told;
    std::size_t answered = 0;
    // The scheduler stops answering once the dialog has closed: what follows is the
    // tool's own part of the print. It thaws when the message has come.
    Window4* w = printThroughWindow(
        text,
        {printOnQueue(&chosen, {}, [] { gPrint->freeze(); }), readMessage(&told, [] { gPrint->thaw(); })},
        &answered);
    gPrint->thaw();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(answered, 2u);
    // Once the scheduler answers again it has dealt with what was sent before.
    ASSERT_TRUE(cp::waitFor([] { return gPrint->answers(); }, 120s));
    expectRefused(told, w, text);
    EXPECT_TRUE(told.detail.contains(QStringLiteral("did not answer"))) << told.detail.toStdString();
}

TEST_F(CupsPrint, LastStepRefusedIsToldAndTheJobCancelled) {
    // The print system keeps a job's document in its spool folder as d<job, 5
    // digits>-<document, 3 digits>. Just before the end of the pages goes out, a folder
    // takes that name: the print system then has the whole document but cannot store
    // it, and refuses the step with an IPP error while the job, made but without a
    // document, would wait in the queue.
    std::string inTheWay;
    gLastStep.before = [&] {
        const int job = onlyUnfinishedJob();
        ASSERT_GT(job, 0) << "no single job in the queue: " << unfinishedJobs();
        char name[32];
        std::snprintf(name, sizeof name, "/d%05d-001", job);
        inTheWay = gPrint->spoolDir() + name;
        ASSERT_EQ(mkdir(inTheWay.c_str(), 0700), 0) << inTheWay << ": " << std::strerror(errno);
    };
    const QString text = reportOf(20);
    bool chosen = false;
    Told told;
    std::size_t answered = 0;
    Window4* w = printThroughWindow(text, {printOnQueue(&chosen), readMessage(&told)}, &answered);
    if (!inTheWay.empty())
        rmdir(inTheWay.c_str());
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(gLastStep.reached) << "the print failed before its last step";
    ASSERT_FALSE(inTheWay.empty());
    ASSERT_EQ(gLastStep.http, HTTP_STATUS_OK) << "no answer to the last step";
    ASSERT_GT(gLastStep.status, IPP_STATUS_OK_CONFLICTING)
        << "the print system took the pages; the test could not make it refuse them";
    EXPECT_EQ(answered, 2u);
    expectToldNotPrinted(told, w, text);
    ASSERT_FALSE(gLastStep.message.empty());
    EXPECT_TRUE(told.detail.contains(QString::fromStdString(gLastStep.message)))
        << "the print system's reason \"" << gLastStep.message << "\" is not told";
    // The job was made, and is now cancelled: on record, but never to print.
    EXPECT_NE(jobsInQueue(), "");
    EXPECT_EQ(unfinishedJobs(), "") << "the refused job still waits in the queue";
    EXPECT_TRUE(capturedJobs().empty());
}

TEST_F(CupsPrint, LastStepUnansweredIsToldAfterABoundedWait) {
    // The scheduler stops answering just before the end of the pages goes out, and
    // thaws when the message has come.
    gLastStep.before = [] { gPrint->freeze(); };
    const QString text = reportOf(20);
    bool chosen = false;
    Told told;
    std::size_t answered = 0;
    Window4* w = printThroughWindow(text, {printOnQueue(&chosen), readMessage(&told, [] { gPrint->thaw(); })},
                                    &answered);
    gPrint->thaw();
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(gLastStep.reached) << "the print failed before its last step";
    EXPECT_NE(gLastStep.http, HTTP_STATUS_OK) << "the print system answered the last step";
    EXPECT_EQ(answered, 2u);
    expectToldNotPrinted(told, w, text);
    EXPECT_TRUE(told.detail.contains(QStringLiteral("did not answer"))) << told.detail.toStdString();
    // A print system that stopped answering is asked nothing more. This one had been
    // given the whole job, and may print it now that it runs again: the next test
    // starts once it is done with it.
    ASSERT_TRUE(cp::waitFor([] { return gPrint->answers() && unfinishedJobs().empty(); }, 120s))
        << unfinishedJobs();
}

TEST_F(CupsPrint, PrintSystemGoneAtTheLastStepIsTold) {
    // The scheduler ends just before the end of the pages goes out.
    gLastStep.before = [] { gPrint->stop(); };
    const QString text = reportOf(20);
    bool chosen = false;
    Told told;
    std::size_t answered = 0;
    Window4* w = printThroughWindow(text, {printOnQueue(&chosen), readMessage(&told)}, &answered);
    const std::string restarted = gPrint->start();
    ASSERT_EQ(restarted, "");
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(gLastStep.reached) << "the print failed before its last step";
    EXPECT_NE(gLastStep.http, HTTP_STATUS_OK) << "the print system answered the last step";
    EXPECT_EQ(answered, 2u);
    expectToldNotPrinted(told, w, text);
    // No answer came: libcups' last status message is still the one that came with the
    // job's making, and is no reason.
    EXPECT_FALSE(told.detail.contains(QString::fromUtf8(ippErrorString(IPP_STATUS_OK))))
        << told.detail.toStdString();
    if (gLastStep.error != 0) {
        EXPECT_TRUE(told.detail.contains(QString::fromLocal8Bit(std::strerror(gLastStep.error))))
            << told.detail.toStdString();
    }
}

TEST_F(CupsPrint, JobOnAPausedQueueWaitsAndIsNoError) {
    ASSERT_EQ(gPrint->must({"cupsdisable", kQueue}), "");
    const QString text = reportOf(10);
    bool chosen = false;
    std::size_t answered = 0;
    printThroughWindow(text, {printOnQueue(&chosen)}, &answered);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(answered, 1u) << "the operator was shown a message";
    EXPECT_NE(jobsInQueue(), "") << "the job is not waiting in the queue";
    EXPECT_TRUE(capturedJobs().empty());

    ASSERT_EQ(gPrint->must({"cupsenable", kQueue}), "");
    ASSERT_TRUE(cp::waitFor([] { return !capturedJobs().empty(); }, 120s))
        << "the held job never reached the backend; log:\n"
        << gPrint->errorLog();
    EXPECT_EQ(nonEmptyLines(QString::fromUtf8(pdfText(capturedJobs().at(0) + ".pdf", {"-layout"}))),
              nonEmptyLines(text));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    cp::TempDir work("pest-print");
    // A unix socket's path has room for about 100 characters.
    std::unique_ptr<cp::TempDir> shortDir;
    std::string socketDir = work.path();
    if (socketDir.size() > 80) {
        shortDir = std::make_unique<cp::TempDir>("/tmp/pest-cups");
        socketDir = shortDir->path();
    }
    PrintSystem print;
    gPrint = &print;
    gSkip = print.prepare(work.path(), socketDir);
    if (gSkip.empty()) {
        const std::string started = print.start();
        if (!started.empty()) {
            std::fprintf(stderr, "cannot start the test's own cupsd: %s\n", started.c_str());
            return 1;
        }
        const std::string queue = print.must(
            {"lpadmin", "-p", kQueue, "-E", "-v", std::string(kBackend) + ":/capture", "-m", "raw"});
        const std::string byDefault = print.must({"lpadmin", "-d", kQueue});
        if (!queue.empty() || !byDefault.empty()) {
            std::fprintf(stderr, "cannot make the test queue: %s%s\n", queue.c_str(), byDefault.c_str());
            return 1;
        }
    }
    // The tool and the print dialog reach only this print system, and no settings of
    // the user's (~/.cups) come in.
    setenv("CUPS_SERVER", print.socket().c_str(), 1);
    setenv("HOME", work.path().c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    print.stop();
    return result;
}
