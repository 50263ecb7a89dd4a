// Alt with a menu's letter opens that menu, whatever buttons of the window
// carry the same letter and are enabled.

#include "keyboard_fixture.h"

#include <QMenu>

using namespace engine_test;

namespace {

class MenuMnemonicsTest : public KeyboardTest {
protected:
    static void CloseMenus() {
        for (QMenu* menu : {FormMain->MenuFile, FormMain->MenuSession, FormMain->Extras1, FormMain->MenuHelp})
            menu->hide();
        FormMain->Menu->setActiveAction(nullptr);
    }
};

TEST_F(MenuMnemonicsTest, AltAndAMenusLetterOpensTheMenuWithAnEvpRecorded) {
    RecordAnEvp();
    ASSERT_TRUE(FormMain->ButtonSaveSessionFile->isEnabled());
    ASSERT_TRUE(FormMain->ButtonSessionPlaySeq->isEnabled());
    EXPECT_EQ(FormMain->ButtonSaveSessionFile->text(), "&Save") << "the captions stay as they are";
    EXPECT_EQ(FormMain->ButtonSessionPlaySeq->text(), "&EVP");

    struct Case {
        Qt::Key key;
        QMenu* TFormMainLayout::*menu;
    };
    for (const Case& c : {Case{Qt::Key_S, &TFormMainLayout::MenuSession}, Case{Qt::Key_E, &TFormMainLayout::Extras1},
                          Case{Qt::Key_F, &TFormMainLayout::MenuFile}, Case{Qt::Key_H, &TFormMainLayout::MenuHelp}}) {
        // Twice each: an ambiguous shortcut goes to each of its owners in turn.
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(FormMain, c.key, Qt::AltModifier);
            EXPECT_TRUE((FormMain->*c.menu)->isVisible())
                << QKeySequence(c.key).toString().toStdString() << " press " << press;
            CloseMenus();
        }
    }
}

TEST_F(MenuMnemonicsTest, ButtonLettersThatNoMenuUsesStillWork) {
    RecordAnEvp();
    // Alt+P is the session Play button's own letter: the button is pressed
    // (its click follows when the press has shown).
    QTest::keyClick(FormMain, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(FormMain->ButtonSessionPlay->isDown());
    EXPECT_FALSE(FormMain->MenuFile->isVisible());
}

}  // namespace
