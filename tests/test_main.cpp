/*
 * Runs the linked tests inside one application object; a QT_QPA_PLATFORM already set in the
 * environment is kept.
 */
#include "platform/application.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests never need a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    platform::Application app(argc, argv);
    platform::SetApplicationTitle("Tromvale");
    return RUN_ALL_TESTS();
}
