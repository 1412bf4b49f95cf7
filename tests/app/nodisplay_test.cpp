// The built program without a window system to run on: one plain line and exit code 1,
// never the toolkit's abort with a core dump.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A display number that no X server in this machine answers on: no socket, no lock
// file and no abstract socket of that number.
QString unusedDisplay() {
    QFile unixSockets(QStringLiteral("/proc/net/unix"));
    const QByteArray sockets = unixSockets.open(QIODevice::ReadOnly) ? unixSockets.readAll() : QByteArray();
    for (int n = 239; n < 1000; ++n) {
        const QString name = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFile::exists(name) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
            sockets.contains(("@" + name + "\n").toLatin1()) ||
            sockets.contains(("@" + name + " ").toLatin1()))
            continue;
        return QStringLiteral(":%1").arg(n);
    }
    return QString();
}

struct NoDisplayCase {
    const char* name;
    bool display;         // DISPLAY names a display that nobody answers on
    const char* platform; // QT_QPA_PLATFORM, or "" for none
    const char* reason;   // in the message; %1 stands for the display
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoPlainlyAndEndsWithExitCodeOne) {
    const NoDisplayCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(dir.path()).filePath(QStringLiteral("config")));
    QString reason = QLatin1String(c.reason);
    if (c.display) {
        const QString display = unusedDisplay();
        ASSERT_FALSE(display.isEmpty()) << "every display number from 239 to 999 is taken";
        env.insert(QStringLiteral("DISPLAY"), display);
        reason = reason.arg(display);
    }
    if (*c.platform)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.platform));

    QProcess process;
    process.setProcessEnvironment(env);
    // A core dump would land in the working folder (the usual core pattern).
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(PEST_EXECUTABLE), {});
    ASSERT_TRUE(process.waitForStarted(60000)) << qPrintable(process.errorString());
    ASSERT_TRUE(process.waitForFinished(120000)) << "still running";

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()).toStdString(),
              "pest: no display to open the window on (" + reason.toStdString() + ").\n");
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"NoDisplayNamed", false, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        NoDisplayCase{"DisplayNobodyAnswersOn", true, "", "the display \"%1\" cannot be reached"},
        NoDisplayCase{"DisplayNobodyAnswersOnThroughX", true, "xcb", "the display \"%1\" cannot be reached"},
        NoDisplayCase{"WindowSystemThatIsNotThere", true, "nosuchsystem",
                      "the window system \"nosuchsystem\" could not be started"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

} // namespace
