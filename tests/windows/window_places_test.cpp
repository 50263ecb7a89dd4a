// Window places restored from the settings file: kept to the pixel where the
// title bar shows, moved onto a screen where it would not, and kept as asked
// for while a window has never shown.

#include "app/main.h"
#include "engine/feedback.h"
#include "engine/reclevel.h"
#include "engine/speed.h"
#include "platform/ini_file.h"
#include "platform/wave_sim.h"
#include "platform/window_frame.h"
#include "random/manual_rng.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace testing_support;

namespace {

// Checks window placement at two levels: a table feeds made-up screens straight to
// TitleBarOnScreen, and the fixture's tests run the real forms under simulated frames. Each
// fixture test writes a settings file once SetUp has created the forms, then shows FormMain, waits
// for exposure and compares frame and client positions. Two of them also save and read the file
// back through the path kept in the fixture, so path has to be set before Stored is called.
QPoint Point(int x, int y) { return {x, y}; }

// A place is kept while part of the title bar lies on a screen; otherwise the bar moves fully onto
// the nearest one. With one 1920x1080 screen, a 500 wide window asked for at x 2500 lands at 1920
// - 500 = 1420, and a top of 1080 becomes 1080 - 24 = 1056. With two screens, (1800, 1100) would
// have to move 380 left to fit the first but only 120 right to fit the second, so it lands at
// (1920, 1024 - 24).
TEST(TitleBarOnScreen, APlaceWhoseTitleBarShowsNowhereMovesToTheNearestWhereItAllShows) {
    const QRect full(0, 0, 1920, 1080);
    // A second monitor to the right, shorter than the first.
    const QList<QRect> two = {full, QRect(1920, 0, 1280, 1024)};
    const struct {
        const char* what;
        QList<QRect> screens;
        QPoint asked;
        QPoint placed;
        QSize outer = {500, 400};
        // Rows that leave out the trailing values get a 500x400 window with a 24 pixel title bar.
        // A title of 0 is treated as one pixel row, hence 1080 - 1 = 1079 in the row that sets it.
        int title = 24;
    } cases[] = {
        {"on a screen", {full}, Point(100, 100), Point(100, 100)},
        {"left and top negative, the title bar off", {full}, Point(-300, -200), Point(0, 0)},
        {"left far off, the title bar off", {full}, Point(-600, 500), Point(0, 500)},
        {"top one pixel too high: the title bar still shows", {full}, Point(300, -1), Point(300, -1)},
        {"the title bar just above the screen", {full}, Point(300, -24), Point(300, 0)},
        {"hanging over the right edge", {full}, Point(1500, 300), Point(1500, 300)},
        {"on a monitor unplugged", {full}, Point(2500, 300), Point(1420, 300)},
        {"just past the right edge", {full}, Point(1920, 300), Point(1420, 300)},
        {"the title bar on the bottom row", {full}, Point(300, 1079), Point(300, 1079)},
        {"below the screen", {full}, Point(300, 1080), Point(300, 1056)},
        {"exactly on the bottom right edge", {full}, Point(1420, 1056), Point(1420, 1056)},
        {"across two screens side by side", two, Point(1700, 100), Point(1700, 100)},
        {"below the shorter screen", two, Point(2000, 1040), Point(2000, 1000)},
        {"below both screens: the whole bar on one", two, Point(1800, 1100), Point(1920, 1000)},
        {"above the shorter screen's bottom", two, Point(2600, 999), Point(2600, 999)},
        {"wider than the screen, a part on it", {full}, Point(10, 100), Point(10, 100), {2000, 400}},
        {"wider than the screen, off it: spans it", {full}, Point(-2500, 100), Point(-80, 100), {2000, 400}},
        {"frame not known yet: the top pixel row", {full}, Point(300, 1080), Point(300, 1079), {500, 400}, 0},
        {"no screen at all", {}, Point(-300, -200), Point(-300, -200)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::TitleBarOnScreen(c.asked, c.outer, c.title, c.screens), c.placed) << c.what;
}

// As under a window manager: each window gets its frame when it is mapped.
class WindowPlacesTest : public ::testing::Test {
protected:
    // The frames are simulated only after the forms exist but before any is shown, so each window
    // starts without a known frame and gets one on showing.
    void SetUp() override {
        platform::InstallSimulatedWave();
        CreateProgramForms();
        platform::SimulateWindowFrames(kFrame);
    }
    // The forms go first, while the simulated frames are still in force; the frame setting is then
    // reset so that it does not carry over into the next test.
    void TearDown() override {
        DestroyForms();
        platform::SimulateWindowFrames(std::nullopt);
        platform::InstallSimulatedWave();
    }

    // Exposure alone is not enough: the events still queued behind it are processed too before a
    // position is compared. A failed ASSERT_TRUE leaves only this helper, and the calling test
    // goes on.
    static void Shown(QWidget* window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
    }
    // Opens the file anew on each call, so it reads what was last written. The default of -999
    // matches no expected value, so a missing key cannot pass for a stored 0.
    int Stored(const char* section, const char* key) const {
        return platform::IniFile(path.toStdString()).ReadInteger(section, key, -999);
    }

    // In QMargins order: left, top, right, bottom. A frame at (0, 0) therefore puts the client
    // area at (4, 24).
    static constexpr QMargins kFrame{4, 24, 4, 4};
    TempDir dir;
    QString path;
};

struct StoredPlace {
    const char* section;
    const char* left;
    const char* top;
    // A function rather than a pointer, because the table is initialised before any form exists
    // and SetUp creates the forms again for each test.
    QWidget* (*window)();
};

// The casts give each lambda the exact return type QWidget*, without which it would not convert to
// the function pointer.
const StoredPlace kPlaces[] = {
    {"PROGRAM", "WindowPosLeft", "WindowPosTop", [] { return static_cast<QWidget*>(FormMain); }},
    {"RANDOMSOURCE", "ManualRandomWindowLeftPosition", "ManualRandomWindowTopPosition",
     [] { return static_cast<QWidget*>(FormManualRandom); }},
    {"SPEEDCONTROLWINDOW", "SpeedControlWindowLeftPosition", "SpeedControlWindowTopPosition",
     [] { return static_cast<QWidget*>(FormSpeedControlWindow); }},
    {"VISUALFEEDBACKWINDOW", "VisualFeedbackWindowLeftPosition", "VisualFeedbackWindowTopPosition",
     [] { return static_cast<QWidget*>(FormVisualFeedbackWindow); }},
};

}  // namespace

TEST_F(WindowPlacesTest, AHandEditedPlaceAboveAndLeftOfTheScreenComesBackAtItsCorner) {
    ScriptedUi ui;
    path = UseSettingsFile(dir,
                           "[PROGRAM]\r\nWindowPosLeft=-300\r\nWindowPosTop=-200\r\n"
                           "[RANDOMSOURCE]\r\nRandomSource=5\r\nManualRandomWindowLeftPosition=-300\r\n"
                           "ManualRandomWindowTopPosition=-200\r\nManualRandomWindowWidth=400\r\n"
                           "[SPEEDCONTROLWINDOW]\r\nSpeedControlWindowVisible=1\r\n"
                           "SpeedControlWindowLeftPosition=-300\r\nSpeedControlWindowTopPosition=-200\r\n"
                           "[VISUALFEEDBACKWINDOW]\r\nVisualFeedbackWindowVisible=1\r\n"
                           "VisualFeedbackWindowLeftPosition=-300\r\nVisualFeedbackWindowTopPosition=-200\r\n");
    // Only the main window is shown by the test; the settings above have to bring up the other
    // three, or the wait in Shown fails.
    FormMain->show();
    for (const StoredPlace& p : kPlaces) {
        QWidget* window = p.window();
        SCOPED_TRACE(window->objectName().toStdString());
        Shown(window);
        EXPECT_EQ(platform::FramePosition(window), QPoint(0, 0));
        EXPECT_EQ(window->geometry().topLeft(), QPoint(kFrame.left(), kFrame.top()));
    }
    // The file still holds -300 and -200 here, so reading back 0 proves that the corrected place
    // was saved.
    ASSERT_TRUE(FormMain->SaveSettings());
    for (const StoredPlace& p : kPlaces) {
        EXPECT_EQ(Stored(p.section, p.left), 0) << p.left;
        EXPECT_EQ(Stored(p.section, p.top), 0) << p.top;
    }
}

TEST_F(WindowPlacesTest, APlaceIsCheckedByTheSizeAndFrameTheWindowShowsWith) {
    ScriptedUi ui;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::bottom() is the last row inside, so one more gives the first row below: 1080 for a
    // screen of rows 0 to 1079.
    const int bottom = screen.bottom() + 1;
    // Stored beyond the right and below the bottom: it comes back at the
    // corner by the width read after the place (400, not the default 550)
    // and by the real frame, known only once the window is framed.
    path = UseSettingsFile(dir, "[VISUALFEEDBACKWINDOW]\r\nVisualFeedbackWindowVisible=1\r\n"
                                "VisualFeedbackWindowLeftPosition=" +
                                    std::to_string(screen.right() + 50) +
                                    "\r\nVisualFeedbackWindowTopPosition=" + std::to_string(bottom + 10) +
                                    "\r\nVisualFeedbackWindowWidth=400\r\n");
    FormMain->show();
    Shown(FormVisualFeedbackWindow);
    // Had the place been worked out for a width of 550, the 400 wide window would end 150 pixels
    // short of the edge.
    EXPECT_EQ(platform::FrameGeometry(FormVisualFeedbackWindow).right(), screen.right());
    EXPECT_EQ(platform::FramePosition(FormVisualFeedbackWindow).y(), bottom - kFrame.top());
}

// Saving the settings while the level window has never shown, after the
// main window has learned the frame: the level window's place is the one
// read, not one worked out from a frame it never had.
TEST_F(WindowPlacesTest, AWindowNeverShownKeepsItsPlaceAfterAnotherLearnedTheFrame) {
    ScriptedUi ui;
    path = UseSettingsFile(dir, "[RECORDING]\r\nLevelWindowLeftPosition=500\r\nLevelWindowTopPosition=30\r\n");
    FormMain->show();
    Shown(FormMain);
    // The test depends on this window still being hidden, since showing it would give it a frame
    // of its own.
    ASSERT_FALSE(FormRecLevel->isVisible());
    EXPECT_EQ(platform::FramePosition(FormRecLevel), QPoint(500, 30));
    ASSERT_TRUE(FormMain->SaveSettings());
    // Taking the margins off a window without a frame would store 496 and 6 instead.
    EXPECT_EQ(Stored("RECORDING", "LevelWindowLeftPosition"), 500);
    EXPECT_EQ(Stored("RECORDING", "LevelWindowTopPosition"), 30);

    FormRecLevel->show();
    Shown(FormRecLevel);
    // The stored place is the frame's corner, so the client area starts at (504, 54) once the
    // frame is there.
    EXPECT_EQ(FormRecLevel->geometry().topLeft(), QPoint(500 + kFrame.left(), 30 + kFrame.top()));
}
