// The keys of the menu items reach their items from every field of the main
// window, also keys that a text field would otherwise take for itself.

#include "keyboard_fixture.h"

#include <QLineEdit>
#include <QTest>

using namespace engine_test;

namespace {

class MenuShortcutsTest : public KeyboardTest {
protected:
    // Gives a field the focus with its text selected, as Tab does.
    static void FocusSelected(QWidget* field) {
        field->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->selectAll();
    }
};

TEST_F(MenuShortcutsTest, ExportKeyExportsFromEveryTextField) {
    RecordAnEvp();
    FormMain->EditQuestion->setText("Is anyone there?");
    FormMain->EditAnswer->setText("yes");
    struct Case {
        QWidget* field;
        const char* name;
    };
    for (const Case& c : {Case{FormMain->CSpinEditSegDuration, "minimum"}, Case{FormMain->CSpinEditRandomPlayTime, "seconds"},
                          Case{FormMain->EditQuestion, "question"}, Case{FormMain->EditAnswer, "answer"}}) {
        SCOPED_TRACE(c.name);
        FocusSelected(c.field);
        ui.AnswerFile({});  // the export's file dialog, cancelled
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
        ASSERT_EQ(ui.fileDialogs.size(), 1u) << "Ctrl+X did not reach \"Export EVP as WAV file...\"";
        EXPECT_EQ(ui.fileDialogs.back().title, "Export current sequence as WAV file...");
        ui.fileDialogs.clear();
        // Nothing was cut out of the field.
        EXPECT_EQ(FormMain->CSpinEditSegDuration->Value(), 80);
        EXPECT_EQ(FormMain->CSpinEditRandomPlayTime->Value(), 15);
        EXPECT_EQ(FormMain->EditQuestion->text(), "Is anyone there?");
        EXPECT_EQ(FormMain->EditAnswer->text(), "yes");
    }
}

TEST_F(MenuShortcutsTest, KeyOfADisabledItemStaysWithTheField) {
    ASSERT_FALSE(FormMain->MenuSessionWAV->isEnabled());
    FocusSelected(FormMain->CSpinEditSegDuration);
    // Ctrl+X cuts the selected value, Ctrl+V puts it back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(FormMain->CSpinEditSegDuration->text(), "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FormMain->CSpinEditSegDuration->text(), "80");
    EXPECT_TRUE(ui.fileDialogs.empty());
}

}  // namespace
