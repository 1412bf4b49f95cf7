#include "application.h"
#include "run/window1.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Without a display Qt would abort with a core dump; say plainly what is missing.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("pest: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
                   stderr);
        return 1;
    }
    App app(argc, argv);
    _Startup(app, [] { Window1::instance(); });
    const int code = app.exec();
    exitCleanup();
    return code;
}
