#include "application.h"

#include "filetypes.h"
#include "menubar.h"

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("pest"));
    setOrganizationName(QStringLiteral("pest"));
    setQuitOnLastWindowClosed(false);
}

int _Startup(App& app, const std::function<void()>& makeDefaultView) {
    _InitFileTypes();
    app.setMenuBar(MenuBar1::instance());
    makeDefaultView();
    return 0;
}
