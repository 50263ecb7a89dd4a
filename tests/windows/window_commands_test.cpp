/*
 * Checks how the main window's menu items, the two tool windows and the settings dialog work
 * together. A menu item's check is the state that counts: the Update methods show or hide a window
 * to match it, and closing a window clears it, except while the program is ending. The second half
 * fills the device lists of the settings dialog from simulated devices, including ones that vanish
 * during the listing, and checks where the dialog appears. Forms and wave backend are global, so
 * the fixture sets both up again for each test.
 */
#include "app/main.h"
#include "app/settings.h"
#include "engine/feedback.h"
#include "engine/speed.h"
#include "platform/wave_sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

using namespace testing_support;

namespace {

class WindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = &platform::InstallSimulatedWave();
        CreateProgramForms();
    }
    void TearDown() override {
        DestroyForms();
        // One test puts its own backend in place; installing the simulation again keeps that from
        // reaching later tests. The forms go first, while the backend they used is still there.
        platform::InstallSimulatedWave();
    }

    // Returns the entry texts in list order, so one comparison covers count, order and wording.
    static QStringList Items(QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        return items;
    }

    platform::SimWave* sim = nullptr;
};

// Ties a menu item to its window for tests that treat both tool windows alike. The item is a
// pointer to member and the window a function, because the table is built before SetUp creates the
// forms; both are looked up only when a test uses them.
struct ToolWindow {
    const char* name;
    QAction* TFormMain::*item;
    QWidget* (*window)();
};

const ToolWindow kToolWindows[] = {
    {"speed control", &TFormMain::MenuExtrasSpeedControlWindow, [] { return static_cast<QWidget*>(FormSpeedControlWindow); }},
    {"visual feedback", &TFormMain::MenuExtrasVisualFeedbackWindow,
     [] { return static_cast<QWidget*>(FormVisualFeedbackWindow); }},
};

TEST_F(WindowCommandsTest, MenuItemShowsAndHidesItsWindow) {
    for (const ToolWindow& t : kToolWindows) {
        QAction* item = FormMain->*t.item;
        ASSERT_TRUE(item->isCheckable()) << t.name;
        ASSERT_FALSE(item->isChecked()) << t.name;
        // trigger() flips the check of a checkable action before it reports the click, so the
        // first call shows the window and the second hides it.
        item->trigger();
        EXPECT_TRUE(item->isChecked()) << t.name;
        EXPECT_TRUE(t.window()->isVisible()) << t.name;
        item->trigger();
        EXPECT_FALSE(item->isChecked()) << t.name;
        EXPECT_FALSE(t.window()->isVisible()) << t.name;
    }
}

TEST_F(WindowCommandsTest, UpdateFollowsACheckSetByCode) {
    // setChecked does not emit triggered as a click does, so the Update call has to follow for the
    // window to match the check.
    FormMain->MenuExtrasSpeedControlWindow->setChecked(true);
    FormMain->UpdateSpeedControlWindow();
    EXPECT_TRUE(FormSpeedControlWindow->isVisible());
    FormMain->UpdateSpeedControlWindow();  // already showing: stays, brought to the front
    EXPECT_TRUE(FormSpeedControlWindow->isVisible());
    EXPECT_TRUE(FormMain->MenuExtrasSpeedControlWindow->isChecked());
    FormMain->MenuExtrasVisualFeedbackWindow->setChecked(true);
    FormMain->UpdateVisualFeedbackWindow();
    EXPECT_TRUE(FormVisualFeedbackWindow->isVisible());
    FormMain->MenuExtrasSpeedControlWindow->setChecked(false);
    FormMain->UpdateSpeedControlWindow();
    EXPECT_FALSE(FormSpeedControlWindow->isVisible());
    EXPECT_TRUE(FormVisualFeedbackWindow->isVisible()) << "each switch has its own window";
}

// FormAlive tells the two kinds of closing apart. While it is true, a close is the user's and
// clears the check; once it is false, the check stays as a record that the window was open.
TEST_F(WindowCommandsTest, ClosingAWindowClearsItsCheckOnlyWhileTheProgramRuns) {
    for (const ToolWindow& t : kToolWindows) {
        for (bool alive : {true, false}) {
            QAction* item = FormMain->*t.item;
            item->setChecked(true);
            // Both updates run for either row. In the second row the speed window appears again
            // too, since its check was left set by the last pass of the first row.
            FormMain->UpdateSpeedControlWindow();
            FormMain->UpdateVisualFeedbackWindow();
            ASSERT_TRUE(t.window()->isVisible()) << t.name;
            FormMain->FormAlive = alive;
            EXPECT_TRUE(t.window()->close()) << t.name;
            EXPECT_FALSE(t.window()->isVisible()) << t.name;
            EXPECT_EQ(item->isChecked(), !alive) << t.name << (alive ? " closed by the user" : " closed at the end");
            // Put back so that the next pass and TearDown see a running program.
            FormMain->FormAlive = true;
        }
    }
}

TEST_F(WindowCommandsTest, ProgramEndKeepsTheChecksOfOpenWindows) {
    ScriptedUi ui;
    FormMain->show();
    FormMain->MenuExtrasSpeedControlWindow->trigger();
    FormMain->MenuExtrasVisualFeedbackWindow->trigger();
    // Closing the main window takes both tool windows with it, but their checks must survive.
    ASSERT_TRUE(FormMain->close());
    EXPECT_FALSE(FormSpeedControlWindow->isVisible());
    EXPECT_FALSE(FormVisualFeedbackWindow->isVisible());
    EXPECT_TRUE(FormMain->MenuExtrasSpeedControlWindow->isChecked()) << "saved as visible";
    EXPECT_TRUE(FormMain->MenuExtrasVisualFeedbackWindow->isChecked()) << "saved as visible";
}

TEST_F(WindowCommandsTest, FeedbackMenuCloseHidesTheWindowAndClearsTheCheck) {
    FormMain->MenuExtrasVisualFeedbackWindow->trigger();
    ASSERT_TRUE(FormVisualFeedbackWindow->isVisible());
    // The window's own menu command must end in the same state as its close button: hidden and
    // unchecked.
    FormVisualFeedbackWindow->Close1->trigger();
    EXPECT_FALSE(FormVisualFeedbackWindow->isVisible());
    EXPECT_FALSE(FormMain->MenuExtrasVisualFeedbackWindow->isChecked());
}

TEST_F(WindowCommandsTest, EscapeDoesNotHideAToolWindow) {
    FormMain->MenuExtrasSpeedControlWindow->trigger();
    FormMain->MenuExtrasVisualFeedbackWindow->trigger();
    for (QWidget* w : {static_cast<QWidget*>(FormSpeedControlWindow), static_cast<QWidget*>(FormVisualFeedbackWindow)}) {
        // A plain QDialog hides itself on Escape, which would leave the window gone and its menu
        // item still checked. The key is sent straight to the window, so keyboard focus plays no
        // part.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &escape);
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(FormMain->MenuExtrasSpeedControlWindow->isChecked());
    EXPECT_TRUE(FormMain->MenuExtrasVisualFeedbackWindow->isChecked());
}

TEST_F(WindowCommandsTest, ProgramStartShowsTheCheckedWindows) {
    ScriptedUi ui;
    TempDir dir;
    // The file must be in place before the main window is shown. It names only the feedback
    // window, so the speed window has to stay hidden.
    UseSettingsFile(dir, "[VISUALFEEDBACKWINDOW]\r\nVisualFeedbackWindowVisible=1\r\n");
    FormMain->show();
    EXPECT_TRUE(FormVisualFeedbackWindow->isVisible());
    EXPECT_FALSE(FormSpeedControlWindow->isVisible());
}

TEST_F(WindowCommandsTest, DeviceListsHoldTheDevicesInDeviceOrder) {
    sim->SetDevices(platform::WaveDirection::Output, {"Speakers", "Headphones"});
    sim->SetDevices(platform::WaveDirection::Input, {"Microphone", "Line in", "Stereo mix"});
    FormMain->ListAudioDevices();
    EXPECT_EQ(Items(FormSettings->ComboBoxDevicePlayback), QStringList({"Speakers", "Headphones"}));
    // Three lists choose an input device, and each must hold the full input list in the same
    // order.
    for (QComboBox* list : {FormSettings->ComboBoxDeviceRecord, FormSettings->ComboBoxDeviceRandomSource,
                            FormSettings->ComboBoxDeviceLiveAudioSource}) {
        EXPECT_EQ(Items(list), QStringList({"Microphone", "Line in", "Stereo mix"}))
            << list->objectName().toStdString();
    }
    // A QComboBox makes the first item added to an empty list current by itself, so -1 is not what
    // filling alone would leave.
    for (QComboBox* list : FormSettings->findChildren<QComboBox*>())
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString() << ": the settings file selects";
}

TEST_F(WindowCommandsTest, NoDevicesLeaveTheListsEmpty) {
    sim->SetDevices(platform::WaveDirection::Output, {});
    sim->SetDevices(platform::WaveDirection::Input, {});
    FormMain->ListAudioDevices();
    // Covers every combo box of the dialog, so a new one that is filled by other means would fail
    // here.
    for (QComboBox* list : FormSettings->findChildren<QComboBox*>()) {
        EXPECT_EQ(list->count(), 0) << list->objectName().toStdString();
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
    }
}

TEST_F(WindowCommandsTest, LongDriverNameIsCutToTheCapabilityRecord) {
    // The name field of the capability record holds 32 characters with the closing zero, so 31
    // remain and the name ends at the U of USB.
    sim->SetDevices(platform::WaveDirection::Output, {"A very long product name of a USB sound card"});
    FormMain->ListAudioDevices();
    EXPECT_EQ(Items(FormSettings->ComboBoxDevicePlayback), QStringList({"A very long product name of a U"}));
}

// A backend whose last device of each kind goes away between the count and
// the capability query, as an unplugged device does.
class VanishingDevices : public platform::WaveBackend {
public:
    // The first call for a direction gives the full list, as the count sees it; later calls give
    // one name fewer. For outputs that is 2 and then 1, so device 1 is counted but has no name
    // when asked.
    std::vector<std::string> DeviceNames(platform::WaveDirection direction) override {
        const bool first = calls_[int(direction)]++ == 0;
        if (direction == platform::WaveDirection::Output)
            return first ? std::vector<std::string>{"Speakers", "Dock"} : std::vector<std::string>{"Speakers"};
        return first ? std::vector<std::string>{"Mic", "Line", "USB mic"} : std::vector<std::string>{"Mic", "Line"};
    }
    // Listing needs only the names, so queries about formats and opening are simply refused.
    MMRESULT Query(platform::WaveDirection, unsigned, const WAVEFORMATEX&) override { return MMSYSERR_NODRIVER; }
    MMRESULT Open(platform::WaveDirection, unsigned, const WAVEFORMATEX&, platform::WavePort&,
                  std::unique_ptr<platform::WaveStream>*) override {
        return MMSYSERR_NODRIVER;
    }

private:
    // Calls so far, indexed by direction, so that listing outputs does not use up the first call
    // for inputs.
    int calls_[2] = {0, 0};
};

TEST_F(WindowCommandsTest, DeviceThatDoesNotAnswerKeepsItsPlace) {
    platform::SetWaveBackend(std::make_unique<VanishingDevices>());
    FormMain->ListAudioDevices();
    // The number in the placeholder is the zero-based device index. Keeping the entry keeps list
    // positions equal to device numbers.
    EXPECT_EQ(Items(FormSettings->ComboBoxDevicePlayback), QStringList({"Speakers", "Device 1 (unavailable)"}));
    EXPECT_EQ(Items(FormSettings->ComboBoxDeviceRecord), QStringList({"Mic", "Line", "Device 2 (unavailable)"}));
}

TEST_F(WindowCommandsTest, SettingsDialogIsCentredOnTheMainWindowEachTimeItShows) {
    FormMain->setGeometry(37, 51, 801, 603);
    FormSettings->show();
    // Taken after show(), when the frame size is known, and used again for the second position.
    const QSize own = FormSettings->frameGeometry().size();
    const QRect main = FormMain->frameGeometry();
    // Half the difference in size is added to the main window's corner: with a main window at x 37
    // and 801 wide, a dialog 401 wide would start at 37 + 200 = 237.
    EXPECT_EQ(FormSettings->frameGeometry().topLeft(),
              QPoint(main.x() + (main.width() - own.width()) / 2, main.y() + (main.height() - own.height()) / 2));
    FormSettings->hide();

    // Partly off the screen, and an odd difference of widths: the position
    // follows the main window, whatever the screen.
    FormMain->setGeometry(-700, -400, FormMain->width() + 1, FormMain->height());
    const QRect moved = FormMain->frameGeometry();
    // Shown again after the move, which proves that the position is worked out at each show and
    // not just once.
    FormSettings->show();
    EXPECT_EQ(FormSettings->frameGeometry().topLeft(),
              QPoint(moved.x() + (moved.width() - own.width()) / 2, moved.y() + (moved.height() - own.height()) / 2));
    // A dialog pushed back onto the screen would have no negative x.
    EXPECT_LT(FormSettings->frameGeometry().x(), 0);
    FormSettings->hide();
}

}  // namespace
