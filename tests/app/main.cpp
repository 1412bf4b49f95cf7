#include "app/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test discovery runs this binary during the build, where no display may exist.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tool's own application class, so that its names and settings are tested.
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
