/*
 * Checks for a display, starts the application under the platform guard, opens the main window,
 * runs the event loop, then cleans up.
 */
#include "application.h"
#include "run/window1.h"

int main(int argc, char** argv) {
    if (!displayIsNamed()) {
        reportNoDisplay(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set"));
        return 1;
    }
    PlatformStartGuard guard;
    App app(argc, argv);
    guard.release();
    _Startup(app, [] { Window1::instance(); });
    const int code = app.exec();
    exitCleanup();
    return code;
}
