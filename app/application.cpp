#include "application.h"

#include "filetypes.h"
#include "menubar.h"
#include "resources.h"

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
