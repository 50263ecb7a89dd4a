#include "platform/application.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each test starts from the platform layer as the program finds it at start,
// whatever the tests before it (in any order) left there.
class FreshPlatform : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        platform::ResetPlatformState();
        platform::SetApplicationTitle("Tromvale");
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Tests never need a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    platform::Application app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform);
    return RUN_ALL_TESTS();
}
