/*
 * Checks the settings dialog and the about box as they are built: captions, start states, number
 * ranges, fonts, colours, stacking order and the ways to close. The fixture builds the program's
 * forms before a test and destroys them after it, so the tests work on the global form pointers
 * and no test sees another's changes. Controls are reached through public members or by object
 * name, which ties the name string to the widget. Positions are compared only after show() and a
 * round of event processing.
 */
#include "app/about.h"
#include "app/main.h"
#include "app/settings.h"
#include "platform/dialogs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

using namespace testing_support;

namespace {

class DialogsLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { CreateProgramForms(); }
    void TearDown() override { DestroyForms(); }
};

}  // namespace

TEST_F(DialogsLayoutTest, SettingsControlsHaveTheirCaptionsAndStartStates) {
    TFormSettings* s = FormSettings;
    EXPECT_EQ(s->windowTitle(), "Settings");
    EXPECT_EQ(s->GroupBox1->title(), "Program");
    EXPECT_EQ(s->GroupBox2->title(), "Audio devices");
    struct Box { const char* name; const char* caption; };
    for (const Box b : {Box{"CheckBoxUseSeparateFolders", "Use separate folders for each file type"},
                        Box{"CheckBoxRestWinPos", "Restore window position"},
                        Box{"CheckBoxSaveOnExit", "Save settings on exit"},
                        Box{"CheckBoxAutoOpenLastWavFile", "Auto-open last WAV file"}}) {
        auto* box = s->findChild<QCheckBox*>(b.name);
        // A missing or renamed control ends the test here, since the lines below dereference the
        // pointer.
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->text(), b.caption) << b.name;
        EXPECT_FALSE(box->isChecked()) << b.name;
        EXPECT_EQ(box->parentWidget(), s->GroupBox1) << b.name;
    }
    EXPECT_EQ(s->findChild<QPushButton*>("ButtonSaveNow")->text(), "Save now");
    EXPECT_EQ(s->findChild<QPushButton*>("ButtonClose")->text(), "&Close");
    EXPECT_TRUE(s->ButtonClose->isDefault());

    struct List { const char* name; const char* label; };
    for (const List l : {List{"ComboBoxDevicePlayback", "Playback"}, List{"ComboBoxDeviceRecord", "Record"},
                         List{"ComboBoxDeviceRandomSource", "Random source"},
                         List{"ComboBoxDeviceLiveAudioSource", "Live audio source"}}) {
        auto* list = s->findChild<QComboBox*>(l.name);
        ASSERT_NE(list, nullptr) << l.name;
        EXPECT_EQ(list->count(), 0) << l.name;
        // A QComboBox without entries has index -1, so code that reads the selection must cope
        // with that until a device has been added.
        EXPECT_EQ(list->currentIndex(), -1) << l.name;
        EXPECT_FALSE(list->isEditable()) << l.name;
        // One label must match on both counts, buddy and text. The result is accumulated over the
        // whole list, so the order in which findChildren returns the labels does not matter.
        bool labelled = false;
        for (QLabel* label : s->findChildren<QLabel*>())
            labelled |= label->buddy() == list && label->text() == l.label;
        EXPECT_TRUE(labelled) << l.name;
    }

    auto* buffer = s->findChild<TCSpinEdit*>("EditRecBufferTimeMilliseconds");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->minimum(), 100);
    EXPECT_EQ(buffer->maximum(), 1000);
    // Together with the range this gives ten steps of the arrows' grid: 100, 200 and so on up to
    // 1000. The start value is the lower end.
    EXPECT_EQ(buffer->singleStep(), 100);
    EXPECT_EQ(buffer->Value(), 100);
    EXPECT_EQ(s->LabelRecBufferTime->text(), "Recording buffer");
    EXPECT_EQ(s->LabelRecBufferTimeUnit->text(), "ms");
}

TEST_F(DialogsLayoutTest, SettingsCloseOnlyThroughCloseWithOk) {
    EXPECT_FALSE(FormSettings->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(FormSettings->windowFlags() & Qt::WindowSystemMenuHint);
    FormSettings->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() returns after the dialog has handled the key, so the visibility can be checked
    // at once, without keyboard focus or an event loop.
    QApplication::sendEvent(FormSettings, &escape);
    EXPECT_TRUE(FormSettings->isVisible()) << "Escape must not close a dialog without Cancel";
    FormSettings->ButtonClose->click();
    EXPECT_FALSE(FormSettings->isVisible());
    EXPECT_EQ(FormSettings->result(), platform::mrOk);
}

TEST_F(DialogsLayoutTest, AboutBoxShowsTheProductWordVersionAndFreeware) {
    TFormAbout* a = FormAbout;
    EXPECT_EQ(a->windowTitle(), "About Tromvale");
    struct Word { QLabel* label; const char* text; int pixels; };
    for (const Word w : {Word{a->Label1, "Trom", 64}, Word{a->Label2, "vale", 37}, Word{a->LabelVersion, "Version", 16},
                         Word{a->Label4, "Freeware", 16}}) {
        ASSERT_NE(w.label, nullptr);
        EXPECT_EQ(w.label->text(), w.text);
        EXPECT_EQ(w.label->font().family(), "Courier New") << w.text;
        EXPECT_TRUE(w.label->font().bold()) << w.text;
        EXPECT_EQ(w.label->font().pixelSize(), w.pixels) << w.text;
        EXPECT_EQ(w.label->palette().color(QPalette::WindowText), QColor(Qt::white)) << w.text;
    }
    EXPECT_EQ(a->findChild<QLabel*>("LabelVersion"), a->LabelVersion);
    EXPECT_FALSE(a->Image1->pixmap().isNull());
    EXPECT_EQ(a->palette().color(QPalette::Window), QColor(Qt::black));

    FormMain->show();
    a->show();
    QCoreApplication::processEvents();
    // From top to bottom: Trom, vale, the version; Freeware lowest, at the left.
    EXPECT_LT(a->Label1->geometry().bottom(), a->Label2->geometry().top() + 1);
    // bottom() is top + height - 1, so this form lets the rows share one pixel line: a label with
    // top 10 and height 20 ends at 29, and the next may start at 29. The strict form below asks
    // for 30.
    EXPECT_LT(a->Label2->geometry().bottom(), a->LabelVersion->geometry().top() + 1);
    EXPECT_LT(a->LabelVersion->geometry().bottom(), a->Label4->geometry().top());
    EXPECT_LT(a->Label4->geometry().left(), a->width() / 4);
    EXPECT_GT(a->Label4->geometry().top(), a->height() / 2);
    a->hide();
}
