#include "application.h"

#include "filetypes.h"
#include "menubar.h"
#include "resources.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    // The application name alone names the per-user folders: ~/.config/pest, where
    // the preferences file lives. An organisation name would add a second "pest".
    setApplicationName(QStringLiteral("pest"));
    setQuitOnLastWindowClosed(false);
}

int _Startup(App& app, const std::function<void()>& makeDefaultView) {
    _InitFileTypes();
    app.setMenuBar(MenuBar1::instance());
    makeDefaultView();
    return 0;
}

void exitCleanup() {
    resources::releaseSounds();
    if (App* app = qobject_cast<App*>(QCoreApplication::instance()))
        app->setMenuBar(nullptr);
    // Only if it exists: asking for the instance would build one.
    delete MenuBar1::existing();
}

bool displayIsNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void reportNoDisplay(const QString& reason) {
    const QByteArray line = "pest: no display to open the window on (" + reason.toLocal8Bit() + ").\n";
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
bool holding = false;
std::vector<HeldMessage> heldMessages;
std::mutex heldMutex; // the toolkit may report from a thread of its own

void holdWhilePlatformStarts(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The toolkit's last word when no platform plugin could start; it would abort next.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const QString display = qEnvironmentVariable("DISPLAY");
        const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
        if (!display.isEmpty() && (platform.isEmpty() || platform.startsWith(QLatin1String("xcb"))))
            reportNoDisplay(QStringLiteral("the display \"%1\" cannot be reached").arg(display));
        else if (!platform.isEmpty())
            reportNoDisplay(QStringLiteral("the window system \"%1\" could not be started").arg(platform));
        else
            reportNoDisplay(QStringLiteral("the window system could not be started"));
        // Nothing has been made yet that would need cleaning up.
        std::_Exit(1);
    }
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        if (type != QtFatalMsg && holding) {
            heldMessages.push_back(
                {type, context.category, context.file, context.function, context.line, text});
            return;
        }
    }
    previousHandler(type, context, text);
}

} // namespace

PlatformStartGuard::PlatformStartGuard() {
    holding = true;
    previousHandler = qInstallMessageHandler(holdWhilePlatformStarts);
}

PlatformStartGuard::~PlatformStartGuard() {
    release();
}

void PlatformStartGuard::release() {
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        if (!holding)
            return;
        qInstallMessageHandler(previousHandler);
        holding = false;
        held.swap(heldMessages);
    }
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                         m.function.isNull() ? nullptr : m.function.constData(),
                                         m.category.isNull() ? nullptr : m.category.constData());
        previousHandler(m.type, context, m.text);
    }
}
