#include "application.h"
#include "run/window1.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // A headless machine has no display: fall back to the offscreen platform rather
    // than abort, so that the tool at least starts and can be driven by tests.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    _Startup(app, [] { Window1::instance(); });
    const int code = app.exec();
    exitCleanup();
    return code;
}
