// The tool starts: through its start-up routine in this process, and as the built
// program in a process of its own, with its settings in a folder of the test's own.
#include "app/application.h"
#include "app/menubar.h"
#include "printers.h"
#include "run/window1.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A valid preferences file: keys "y" and "n", method 1. With it in place the
// preferences window does not open by itself.
const QByteArray kPrefs("PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE");

QTemporaryDir* home = nullptr; // HOME and XDG_CONFIG_HOME of this process

void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesUnder(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    return files;
}

// --- in this process -------------------------------------------------------------

// Every window other than the main window that is shown; the first one ends the event
// loop, so that a window waiting for the operator fails the test at once.
class OtherWindows : public QObject {
  public:
    QStringList shown;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && !qobject_cast<Window1*>(w)) {
                shown << w->metaObject()->className() + QStringLiteral(" \"") + w->windowTitle() + '"';
                QCoreApplication::exit(98);
            }
        }
        return false;
    }
};

// With a valid preferences file nothing asks the operator anything: the main window
// opens, reads the file a second later without showing any other window, touches no
// file, and File > Quit ends the program.
TEST(Startup, OpensTheMainWindowReadsThePrefsAndQuits) {
    App* app = qobject_cast<App*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString config = QDir(home->path()).filePath(QStringLiteral("config"));
    const QString prefs = QDir(config).filePath(QStringLiteral("pest/PREFS"));
    ASSERT_EQ(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath("PREFS"),
              prefs);
    writeFile(prefs, kPrefs);
    OtherWindows others;
    app->installEventFilter(&others);

    int views = 0;
    EXPECT_EQ(_Startup(*app,
                       [&] {
                           ++views;
                           Window1::instance();
                       }),
              0);
    EXPECT_EQ(views, 1);
    Window1* main = Window1::instance();
    EXPECT_EQ(Window1::instance(), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Adaptive PEST Procedure "));
    EXPECT_EQ(main->menuBar(), MenuBar1::instance());
    EXPECT_EQ(app->menuBar(), MenuBar1::instance());

    // Once the event loop runs, the main window reads the keys from the file; then
    // File > Quit ends the loop with code 0.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [main] {
        if (main->successkey == 121 && main->failkey == 110)
            MenuBar1::instance()->FileQuit->trigger();
    });
    poll.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(120000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    app->removeEventFilter(&others);
    EXPECT_EQ(others.shown, QStringList());
    EXPECT_EQ(Window1::instance(), main); // built and opened once
    EXPECT_EQ(filesUnder(config), QStringList{QStringLiteral("pest/PREFS")});
    EXPECT_EQ(readFile(prefs), kPrefs);

    exitCleanup();
    EXPECT_EQ(MenuBar1::existing(), nullptr);
}

// --- the built program ---------------------------------------------------------------

class BuiltProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        config_ = QDir(dir_.path()).filePath(QStringLiteral("config"));
        const QString runtime = QDir(dir_.path()).filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(config_));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(60000);
        }
    }
    QString prefsPath() const { return QDir(config_).filePath(QStringLiteral("pest/PREFS")); }
    void start() {
        process_.start(QStringLiteral(PEST_EXECUTABLE), {});
        ASSERT_TRUE(process_.waitForStarted(60000)) << qPrintable(process_.errorString());
    }
    // The program is ended from outside: under the offscreen platform no key or
    // click can reach it.
    void end() {
        process_.terminate();
        EXPECT_TRUE(process_.waitForFinished(60000));
    }
    QTemporaryDir dir_;
    QString config_;
    QProcess process_;
};

// Without one, the main window's opening leads to the preferences window, which
// writes a fresh file where the program looks for it: proof that the main window
// opened and its event loop runs.
TEST_F(BuiltProgram, WithoutPrefsOpensThePreferencesWhichWriteTheFile) {
    start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!QFile::exists(prefsPath()) && std::chrono::steady_clock::now() < deadline &&
           process_.state() == QProcess::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(process_.state(), QProcess::Running);
    ASSERT_TRUE(QFile::exists(prefsPath())) << "no PREFS under " << qPrintable(config_);
    EXPECT_TRUE(readFile(prefsPath()).startsWith("PESTPREFS\t"));
    end();
}

} // namespace

int main(int argc, char** argv) {
    // Test discovery runs this binary during the build, where no display may exist.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    home = &dir;
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
