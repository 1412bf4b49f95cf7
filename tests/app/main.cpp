#include "app/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test discovery runs this binary during the build, where no display may exist.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sounds play through SDL's dummy output: a real mixer taking samples at the real
    // pace, with no audio server needed and none disturbed.
    qputenv("SDL_AUDIODRIVER", "dummy");
    // The tool's own application class, so that its names and settings are tested.
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
