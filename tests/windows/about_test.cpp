// The About box and the Settings dialog reached from their menu items.

#include "app/about.h"
#include "app/main.h"
#include "app/settings.h"
#include "platform/wave_sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

using namespace testing_support;

namespace {

// Triggers the Help and Extras menu items of the real main form and checks the dialogs they open:
// texts, layout, position, closing by click and the device lists. The forms are globals that are
// built anew for each test on top of a simulated wave backend, which has to be installed first
// because the lists are expected to show its devices. Menu items open their dialog modally, so a
// test must hand its answer to the scripted ui before it triggers one.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallSimulatedWave();
        CreateProgramForms();
        FormMain->show();
    }
    // The forms go while the backend they were built on is still installed. The fresh one then
    // closes whatever a test left open and leaves no changed state behind.
    void TearDown() override {
        DestroyForms();
        platform::InstallSimulatedWave();
    }

    // The events are sent straight to the control and handled before the call returns, so the
    // caller can check visibility at once. The release names the button but lists none as held, as
    // Qt does when the last button goes up.
    static void Click(QWidget* control, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at(control->width() / 2.0, control->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, control->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
        QCoreApplication::sendEvent(control, &release);
    }

    // Works with frame geometry, borders included, and whole pixels. Ignoring borders, a 196 pixel
    // wide box over a main window at x -500 and 331 wide gets -500 + 135 / 2 = -433; nothing pulls
    // it back onto the screen.
    static QPoint CentredOnMain(const QWidget* dialog) {
        const QRect main = FormMain->frameGeometry();
        const QSize own = dialog->frameGeometry().size();
        return {main.x() + (main.width() - own.width()) / 2, main.y() + (main.height() - own.height()) / 2};
    }

    ScriptedUi ui;
};

TEST_F(AboutTest, MenuItemShowsTheBoxModallyWithTheVersionAppendedOnce) {
    // The second round catches a label that grows with each showing, such as one that gets the
    // number appended again.
    for (int showing = 0; showing < 2; ++showing) {
        QDialog* shown = nullptr;
        // The answer has to be in place before the trigger, which does not return until the dialog
        // has been answered. Keeping the dialog's address shows which one opened.
        ui.AnswerModal([&](QDialog& dialog) {
            shown = &dialog;
            return int(platform::mrCancel);
        });
        FormMain->MenuHelpAbout->trigger();
        ASSERT_EQ(shown, FormAbout) << "showing " << showing;
        EXPECT_EQ(FormAbout->LabelVersion->text(), "Version 2.5");
    }
    EXPECT_EQ(FormAbout->windowTitle(), "About Tromvale");
    EXPECT_EQ(FormAbout->Label1->text() + FormAbout->Label2->text(), "Tromvale");
    EXPECT_EQ(FormAbout->Label4->text(), "Freeware");
}

TEST_F(AboutTest, TheBoxHasItsClientSizeAndTheLabelsStayInside) {
    FormAbout->show();
    EXPECT_EQ(FormAbout->size(), QSize(196, 308));
    // The picture fills the whole client area, so the labels lie on top of it.
    EXPECT_EQ(FormAbout->Image1->geometry(), FormAbout->rect());
    for (QLabel* label : {FormAbout->Label1, FormAbout->Label2, FormAbout->LabelVersion, FormAbout->Label4}) {
        EXPECT_TRUE(FormAbout->rect().contains(label->geometry())) << label->objectName().toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_TRUE(label->font().bold());
    }
    EXPECT_LT(FormAbout->Label1->y(), FormAbout->Label2->y());
    EXPECT_LT(FormAbout->Label2->y(), FormAbout->LabelVersion->y());
    EXPECT_LT(FormAbout->LabelVersion->y(), FormAbout->Label4->y());
    FormAbout->hide();
}

TEST_F(AboutTest, BoxIsCentredOnTheMainWindowEachTimeEvenOffTheScreen) {
    // Frame positions are dependable only once the window system has really shown the main window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    // The second rectangle starts left of and above the origin, where a box kept on the screen
    // would miss the centre.
    for (const QRect& main : {QRect(40, 60, 700, 500), QRect(-500, -300, 331, 450)}) {
        FormMain->setGeometry(main);
        FormAbout->show();
        EXPECT_EQ(FormAbout->frameGeometry().topLeft(), CentredOnMain(FormAbout));
        FormAbout->hide();
    }
}

TEST_F(AboutTest, LeftClickOnThePictureOrAnyLabelClosesTheBox) {
    for (QLabel* control :
         {FormAbout->Image1, FormAbout->Label1, FormAbout->Label2, FormAbout->LabelVersion, FormAbout->Label4}) {
        // The left click of the previous round closed the box, so it is shown again for each
        // control.
        FormAbout->show();
        // The right click comes first, while the box is open, so that staying visible means
        // something.
        Click(control, Qt::RightButton);
        EXPECT_TRUE(FormAbout->isVisible()) << "a right click is no click: " << control->objectName().toStdString();
        Click(control);
        EXPECT_FALSE(FormAbout->isVisible()) << control->objectName().toStdString();
    }
}

TEST_F(AboutTest, SettingsMenuItemShowsTheSettingsDialogWithTheDeviceLists) {
    QDialog* shown = nullptr;
    ui.AnswerModal([&](QDialog& dialog) {
        shown = &dialog;
        return int(platform::mrOk);
    });
    FormMain->MenuExtrasSettings->trigger();
    ASSERT_EQ(shown, FormSettings);
    EXPECT_EQ(FormSettings->ComboBoxDevicePlayback->count(), 1);
    EXPECT_EQ(FormSettings->ComboBoxDevicePlayback->itemText(0), "Simulated output");
    // Three boxes list input devices, and only their first entry is checked; they may hold more.
    for (QComboBox* inputs : {FormSettings->ComboBoxDeviceRecord, FormSettings->ComboBoxDeviceRandomSource,
                              FormSettings->ComboBoxDeviceLiveAudioSource})
        EXPECT_EQ(inputs->itemText(0), "Simulated input");
}

}  // namespace
