/*
 * Pins down the main window as it stands right after creation: captions, hints, ranges, colours,
 * menu order, shortcuts and dialog settings. The fixture builds all forms anew for a test and
 * destroys them afterwards, so a test may change states freely. Widgets and actions are looked up
 * by object name, which makes those names part of what is tested. Most expectations are tables
 * walked by one loop, with the row's name added to the failure message. The window stays hidden
 * except in the tests that show it.
 */
#include "app/main.h"
#include "random/manual_rng.h"
#include "platform/widgets.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <vector>

using namespace testing_support;

namespace {

// Holds no state of its own: the tests reach the window through the global FormMain, which is
// valid only between SetUp and TearDown.
class MainLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { CreateProgramForms(); }
    void TearDown() override { DestroyForms(); }

    // Gives null when no child has this name or when it has another type than T, so a change of
    // widget class shows up as a missing widget. The form keeps ownership, and the pointer must
    // not be used after TearDown.
    template <typename T = QWidget>
    T* Find(const char* name) const {
        return FormMain->findChild<T*>(name);
    }
    // Actions are no widgets, so Find, whose default type is QWidget, would miss them.
    QAction* Item(const char* name) const { return FormMain->findChild<QAction*>(name); }
};

// Lists a menu's entries from top to bottom. An entry that opens a submenu is listed under the
// submenu's own name, which is how MenuPrefRndSrc and MenuPrefMixer come to stand among the
// entries of Extras1.
QStringList ActionNames(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions()) names << (a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

}  // namespace

TEST_F(MainLayoutTest, ButtonsAndCheckBoxesHaveTheirCaptionsHintsAndStartStates) {
    struct Case {
        const char* name;
        const char* caption;  // nullptr: a picture button
        const char* hint;
        bool enabled;
        bool checked;
    };
    // Describes the state with no sound loaded: opening and recording are possible, while saving,
    // playing, pausing and stopping are not. The zero-crossing box is the one row that starts
    // checked. Captions include their &, so a changed mnemonic fails as well.
    const Case cases[] = {
        {"ButtonOpen", nullptr, "Open WAV file (F2)", true, false},
        {"ButtonSave", nullptr, "Save to a WAV file (F3)", false, false},
        {"ButtonRecord", nullptr, "Record (F4)", true, false},
        {"ButtonPlay", nullptr, "Play (F5)", false, false},
        {"ButtonRndPlay", nullptr, "Make EVP (F6)", false, false},
        {"ButtonPause", nullptr, "Pause/Continue (F7)", false, false},
        {"ButtonStop", nullptr, "Stop (F8)", false, false},
        {"CheckBoxSegTo", "To", "Vary duration of segments between minimum and maximum value", true, false},
        {"CheckBoxUseCueList", "Use Cue List", "If the WAV file contains a Cue List, use cues instead of segments",
         true, false},
        {"CheckBoxOverlap", "Overlap", "Segments can be overlapping or adjacent", true, false},
        {"CheckBoxZeroCrossAdjust", "Z-Cross", "Adjust the segment borders to avoid \"clicks\"", true, true},
        {"CheckBoxCrossFade", "X-Fade",
         "Cross fade segments to make output sound \"softer\" (right-click to configure)", true, false},
        {"ButtonCloseSessionFile", "&New", "Close Session file / New session", true, false},
        {"ButtonOpenSessionFile", "&Open", "Open Session file", true, false},
        {"ButtonSaveSessionFile", "&Save", "Save Session file", true, false},
        {"ButtonSessionRec", "&Rec", "Recording session ON/OFF", true, false},
        {"ButtonSessionPlay", "&Play", "Play entire session", true, false},
        {"ButtonSessionPlaySeq", "&EVP", "Play previously recorded EVP", true, false},
        {"ButtonSessionStop", "S&top", "Stop playing", true, false},
        {"ButtonSessionWav", "E&xp", "Export EVP as WAV file", true, false},
        {"ButtonSessionEdit", "E&dit", "Open EVP in external editor (right-click to configure)", true, false},
        {"ButtonSessionPrev", "&-", "Skip to previous EVP", true, false},
        {"ButtonSessionNext", "&+", "Skip to next EVP", true, false},
    };
    for (const Case& c : cases) {
        auto* button = Find<QAbstractButton>(c.name);
        // Ends the test at the first missing button, since the lines below dereference the
        // pointer. The later rows then go unchecked.
        ASSERT_NE(button, nullptr) << c.name;
        // A button without a caption in the table must have a picture instead; its text is not
        // looked at. The else belongs to this if, because the GoogleTest macro brings a complete
        // if/else of its own.
        if (c.caption) EXPECT_EQ(button->text(), c.caption) << c.name;
        else EXPECT_FALSE(button->icon().isNull()) << c.name;
        EXPECT_EQ(button->toolTip(), c.hint) << c.name;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.name;
        // For a button that can't be checked, isChecked() is false, so the column needs no special
        // value for plain buttons.
        EXPECT_EQ(button->isChecked(), c.checked) << c.name;
    }
}

TEST_F(MainLayoutTest, ToolButtonsAreFlatWithAHandCursor) {
    for (const char* name :
         {"ButtonOpen", "ButtonSave", "ButtonRecord", "ButtonPlay", "ButtonRndPlay", "ButtonPause", "ButtonStop"}) {
        auto* button = Find<QToolButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->autoRaise()) << name;
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << name;
        // Pause is the one button here that stays down. The name is turned into a std::string
        // because comparing two char pointers would compare addresses, not letters.
        EXPECT_EQ(button->isCheckable(), std::string(name) == "ButtonPause") << name;
    }
    // The disabled look is a picture of its own.
    const QIcon icon = FormMain->ButtonStop->icon();
    // Compared as images, because QPixmap has no comparison by content.
    EXPECT_NE(icon.pixmap(20, QIcon::Normal).toImage(), icon.pixmap(20, QIcon::Disabled).toImage());
}

// The manual sweep window tells the user to press "the yellow Play button":
// Make EVP, which plays the sweep. Its picture is yellow, and no other play
// picture is.
TEST_F(MainLayoutTest, MakeEvpIsTheYellowPlayButtonThatTheSweepWindowNames) {
    // Gives the share of yellow among the opaque pixels, from 0 to 1. Leaving out the transparent
    // background makes the result independent of how much of the square the symbol fills.
    auto yellowShare = [this](const char* name) {
        const QImage picture = Find<QToolButton>(name)->icon().pixmap(20, QIcon::Normal).toImage().convertToFormat(
            QImage::Format_ARGB32);
        int opaque = 0, yellow = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Pixels less than half opaque, such as soft edges, count neither as yellow nor
                // towards the total.
                if (c.alpha() < 128) continue;
                ++opaque;
                // Bright yellow such as (255, 215, 0) passes. Orange at (255, 165, 0) fails on
                // green and white fails on blue.
                if (c.red() >= 200 && c.green() >= 170 && c.blue() <= 80) ++yellow;
            }
        // A picture with no opaque pixel counts as not yellow, which also avoids dividing by zero.
        return opaque ? double(yellow) / opaque : 0.0;
    };
    // Ties the wording to the picture: whoever recolours the button or rewrites the label has to
    // change both.
    EXPECT_TRUE(FormManualRandom->Label1->text().startsWith("Press the yellow Play button"));
    // The limits lie far apart on purpose: more than half for this button, under a tenth for plain
    // Play, so outlines and shading of another colour don't matter.
    EXPECT_GT(yellowShare("ButtonRndPlay"), 0.5);
    EXPECT_LT(yellowShare("ButtonPlay"), 0.1);
}

TEST_F(MainLayoutTest, SpinEditsHaveTheirRangesValuesAndColours) {
    struct Case {
        const char* name;
        int min, max, value;
        bool enabled;
        const char* colour;
        const char* hint;
    };
    // The second duration starts disabled and in the button-face colour, in step with
    // CheckBoxSegTo, which starts unchecked. Its default of 120 lies above the minimum's 80, so
    // the two form a valid range once it is enabled.
    const Case cases[] = {
        {"CSpinEditSegDuration", 1, 10000, 80, true, "clWindow", "Minimum duration of each segment (milliseconds)"},
        {"CSpinEditSegDuration2", 1, 10000, 120, false, "clBtnFace", "Maximum duration of each segment (milliseconds)"},
        {"CSpinEditRandomPlayTime", 1, 999, 15, true, "clWindow",
         "Number of seconds after which EVP generation stops automatically"},
    };
    for (const Case& c : cases) {
        auto* edit = Find<TCSpinEdit>(c.name);
        ASSERT_NE(edit, nullptr) << c.name;
        EXPECT_EQ(edit->minimum(), c.min) << c.name;
        EXPECT_EQ(edit->maximum(), c.max) << c.name;
        EXPECT_EQ(edit->Value(), c.value) << c.name;
        EXPECT_EQ(edit->isEnabled(), c.enabled) << c.name;
        // The colour is checked beside the enabled state because they are separate settings: a
        // field could be disabled and still look editable.
        EXPECT_EQ(platform::ControlColor(edit), c.colour) << c.name;
        EXPECT_EQ(edit->toolTip(), c.hint) << c.name;
    }
}

TEST_F(MainLayoutTest, PlayEvpGroupOffersContinuousOrTimedPlay) {
    auto* group = Find<TRadioGroup>("RadioGroupRandomPlay");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Play EVP");
    // The run of spaces in the second item leaves a gap for the spin edit, which is a child of the
    // group box. The outer parentheses are needed because the preprocessor would split the braced
    // list at its comma.
    EXPECT_EQ(group->Items(), (QStringList{"continuously", "for               s"}));
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_EQ(group->toolTip(), "Play segments until \"Stop\", or stop after x seconds");
    // As a child of the group box, the edit moves with it and is placed in its coordinates.
    EXPECT_EQ(FormMain->CSpinEditRandomPlayTime->parentWidget(), group);
    EXPECT_EQ(Find<QGroupBox>("GroupBoxSegments")->title(), "Segments");
    EXPECT_EQ(Find<QGroupBox>("GroupBoxSession")->title(), "EVP Session");
}

TEST_F(MainLayoutTest, SessionFieldsHaveTheirHintsAndStartStates) {
    struct Case {
        const char* name;
        const char* hint;
        bool readOnly;
        bool enabled;
        const char* text;
    };
    // The first three fields are read-only but enabled, so their text can still be selected.
    // Question and answer are the reverse: open to typing by nature, but disabled at the start.
    // The sequence field begins with "0/0", not blank.
    const Case cases[] = {
        {"EditSessionFile", "Name of Session file", true, true, ""},
        {"EditDateTime", "Date/Time when EVP was recorded", true, true, ""},
        {"EditSequence", "Current EVP number within session", true, true, "0/0"},
        {"EditQuestion", "Enter your question here!", false, false, ""},
        {"EditAnswer", "Enter your EVP Interpretation here!", false, false, ""},
    };
    for (const Case& c : cases) {
        auto* edit = Find<QLineEdit>(c.name);
        ASSERT_NE(edit, nullptr) << c.name;
        EXPECT_EQ(edit->toolTip(), c.hint) << c.name;
        EXPECT_EQ(edit->isReadOnly(), c.readOnly) << c.name;
        EXPECT_EQ(edit->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(edit->text(), c.text) << c.name;
    }
    // Like the disabled spin edit, these two take the button-face colour while they can't be used.
    EXPECT_EQ(platform::ControlColor(FormMain->EditQuestion), "clBtnFace");
    EXPECT_EQ(platform::ControlColor(FormMain->EditAnswer), "clBtnFace");

    // Labels name their fields; the mnemonic ones move the focus there.
    struct LabelCase { const char* name; const char* caption; QWidget* buddy; };
    const LabelCase labels[] = {
        {"LabelQuestion", "&Question", FormMain->EditQuestion},
        {"LabelAnswer", "EVP &Answer", FormMain->EditAnswer},
        {"LabelCueLabels", "&Cue Labels", FormMain->MemoCueLabels},
        {"LabelSessionFile", "Session file", FormMain->EditSessionFile},
        {"LabelDateTime", "Date/Time", FormMain->EditDateTime},
        {"LabelSequence", "EVP No.", FormMain->EditSequence},
        {"LabelPhonemes", "(Phonemes)", nullptr},
    };
    for (const LabelCase& c : labels) {
        auto* label = Find<QLabel>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), c.caption) << c.name;
        // A null buddy in the table means that nothing is checked, not that the label must have
        // none.
        if (c.buddy) {
            EXPECT_EQ(label->buddy(), c.buddy) << c.name;
        }
    }

    QPlainTextEdit* memo = Find<QPlainTextEdit>("MemoCueLabels");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->toolTip(), "Right-click to change Font...");
    // family() returns the name that was asked for, not the font the system puts in its place, so
    // this holds on a desktop without Courier New too.
    EXPECT_EQ(memo->font().family(), "Courier New");
    EXPECT_EQ(memo->font().pointSize(), 10);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // With wrapping off, a cue label stays on one line however long it is, and the horizontal bar
    // gives access to the rest.
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);

    QLabel* mode = Find<QLabel>("LabelSessionRecordMode");
    ASSERT_NE(mode, nullptr);
    // The label is empty but already red, so later code has only to set its text.
    EXPECT_TRUE(mode->text().isEmpty());
    EXPECT_EQ(mode->palette().color(QPalette::WindowText), QColor(Qt::red));

    // pixelSize() is -1 for a font set in points, so this also demands that the size was given in
    // pixels.
    EXPECT_EQ(FormMain->ButtonSessionPrev->font().pixelSize(), 16);
    EXPECT_EQ(FormMain->ButtonSessionNext->font().pixelSize(), 16);
}

TEST_F(MainLayoutTest, MenusHoldTheirItemsInOrder) {
    // The order within the list counts, separators included: moving an entry fails this test even
    // if nothing is lost.
    EXPECT_EQ(ActionNames(FormMain->Menu->findChild<QMenu*>("MenuFile")),
              (QStringList{"MenuFileOpen", "MenuFileSave", "N1", "MenuFileRecord", "MenuFilePlay", "MenuFileEVP",
                           "MenuFilePause", "MenuFileStop", "N2", "MenuFileExit"}));
    EXPECT_EQ(ActionNames(FormMain->MenuSession),
              (QStringList{"MenuSessionNew", "MenuSessionOpen", "MenuSessionSave", "N3", "MenuSessionRecord",
                           "MenuSessionPlay", "MenuSessionEVP", "MenuSessionStop", "N4", "MenuSessionWAV",
                           "MenuSessionEdit", "N5", "MenuSessionPrev", "MenuSessionNext"}));
    EXPECT_EQ(ActionNames(FormMain->Extras1),
              (QStringList{"MenuExtrasLive", "N7", "MenuExtrasReverse", "MenuExtrasEcho", "MenuExtrasNormalize",
                           "MenuExtrasAutocut", "N11", "MenuExtrasSpeedControlWindow",
                           "MenuExtrasVisualFeedbackWindow", "N10", "MenuPrefRndSrc", "MenuExtras",
                           "MenuExtrasProtRN", "MenuExtrasWriteRN", "N8", "MenuPrefMixer", "MenuExtrasSettings"}));
    // Seven sources come first, then a separator and the four options that modify them. The
    // sources form a radio group, the options don't.
    EXPECT_EQ(ActionNames(FormMain->MenuPrefRndSrc),
              (QStringList{"MenuPrefRndSrcProgram", "MenuPrefRndSrcFractal", "MenuPrefRndSrcSoundcard",
                           "MenuPrefRndSrcFile", "MenuPrefRndSrcHttp", "MenuPrefRndSrcManual", "MenuPrefRndSrcLPT",
                           "MenuPrefRndSrcSeparator", "MenuPrefRndSrcConvert", "MenuPrefRndSrcRecBest",
                           "MenuPrefRndSrcRecNew", "MenuPrefRndSrcFileLoop"}));
    EXPECT_EQ(ActionNames(FormMain->MenuPrefMixer), (QStringList{"MenuPrefMixerPlayback", "MenuPrefMixerRecordig"}));
    EXPECT_EQ(ActionNames(FormMain->MenuHelp),
              (QStringList{"MenuHelpManual", "QuickstartGuide1", "MenuHelpDownload", "N6", "MenuHelpAbout"}));
    EXPECT_EQ(ActionNames(FormMain->PopupMenuEdit), (QStringList{"PopupMenuEditSelect", "PopupMenuEditDefault"}));

    QStringList bar;
    // The menu bar holds one action for each menu, and its text is the menu's title with the
    // mnemonic.
    for (const QAction* a : FormMain->Menu->actions()) bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Session", "&Extras", "&Help"}));
    EXPECT_EQ(FormMain->MenuPrefRndSrc->title(), "&Random source");
    EXPECT_EQ(FormMain->MenuPrefMixer->title(), "Audio &mixer");
    // MenuExtras is a separator in spite of its name, which is why it stands in this list beside
    // the N names.
    for (const char* name : {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N10", "N11", "MenuExtras"})
        EXPECT_TRUE(Item(name)->isSeparator()) << name;
}

TEST_F(MainLayoutTest, MenuItemsHaveTheirCaptionsKeysAndStartStates) {
    struct Case {
        const char* name;
        const char* caption;
        // Shortcuts belong to the menu items, while the F2 to F8 quoted in the tool button hints
        // are plain text. Changing a key means changing the hint in the button table as well.
        QKeySequence key;
        bool enabled;
        bool checkable;
        bool checked;
    };
    // An empty sequence equals that of an action without a shortcut, so these rows prove that no
    // key is assigned.
    const QKeySequence none;
    // Save, Play, Make EVP, Pause and Stop start disabled, matching their tool buttons. Among the
    // random sources the pseudo generator alone is checked. Of the options below them, conversion
    // starts off and the other three on.
    const Case cases[] = {
        {"MenuFileOpen", "&Open WAV file...", Qt::Key_F2, true, false, false},
        {"MenuFileSave", "&Save WAV file...", Qt::Key_F3, false, false, false},
        {"MenuFileRecord", "&Record WAV file...", Qt::Key_F4, true, false, false},
        {"MenuFilePlay", "&Play WAV file", Qt::Key_F5, false, false, false},
        {"MenuFileEVP", "&Make an EVP!", Qt::Key_F6, false, false, false},
        {"MenuFilePause", "P&ause", Qt::Key_F7, false, true, false},
        {"MenuFileStop", "S&top", Qt::Key_F8, false, false, false},
        {"MenuFileExit", "&Exit", none, true, false, false},
        {"MenuSessionNew", "&New", QKeySequence("Ctrl+N"), true, false, false},
        {"MenuSessionOpen", "&Open...", QKeySequence("Ctrl+O"), true, false, false},
        {"MenuSessionSave", "&Save...", QKeySequence("Ctrl+S"), true, false, false},
        {"MenuSessionRecord", "&Record", QKeySequence("Ctrl+R"), true, true, false},
        {"MenuSessionPlay", "&Play", QKeySequence("Ctrl+P"), true, false, false},
        {"MenuSessionEVP", "Play &EVP", QKeySequence("Ctrl+E"), true, false, false},
        {"MenuSessionStop", "S&top", QKeySequence("Ctrl+T"), true, false, false},
        {"MenuSessionWAV", "E&xport EVP as WAV file...", QKeySequence("Ctrl+X"), true, false, false},
        {"MenuSessionEdit", "Loa&d EVP into WAV editor", QKeySequence("Ctrl+D"), true, false, false},
        {"MenuSessionPrev", "&- Skip to previous EVP", none, true, false, false},
        {"MenuSessionNext", "&+ Skip to next EVP", none, true, false, false},
        {"MenuExtrasLive", "L&ive audio source", none, true, true, false},
        {"MenuExtrasReverse", "Re&verse signal", none, true, false, false},
        {"MenuExtrasEcho", "Add &echo to signal...", none, true, false, false},
        {"MenuExtrasNormalize", "&Normalize signal", none, true, false, false},
        {"MenuExtrasAutocut", "Auto-&cut signal...", none, true, false, false},
        {"MenuExtrasSpeedControlWindow", "Spee&d control", none, true, true, false},
        {"MenuExtrasVisualFeedbackWindow", "Visual &feedback window", none, true, true, false},
        {"MenuPrefRndSrcProgram", "&Pseudo RNG", none, true, true, true},
        {"MenuPrefRndSrcFractal", "&Fractal equation...", none, true, true, false},
        {"MenuPrefRndSrcSoundcard", "&Sound card", none, true, true, false},
        {"MenuPrefRndSrcFile", "F&ile...", none, true, true, false},
        {"MenuPrefRndSrcHttp", "I&nternet...", none, true, true, false},
        {"MenuPrefRndSrcManual", "&Manual sweep", none, true, true, false},
        {"MenuPrefRndSrcLPT", "P&arallel printer port...", none, true, true, false},
        {"MenuPrefRndSrcConvert", "Bitwise &convert 32 RN to 1 RN", none, true, true, false},
        {"MenuPrefRndSrcRecBest", "Use &best sample rate", none, true, true, true},
        {"MenuPrefRndSrcRecNew", "&Retrieve new RN for each EVP", none, true, true, true},
        {"MenuPrefRndSrcFileLoop", "&Loop file", none, true, true, true},
        {"MenuExtrasProtRN", "&Log random numbers...", none, true, true, false},
        {"MenuExtrasWriteRN", "&Write RN to a file...", none, true, false, false},
        {"MenuPrefMixerPlayback", "&Playback", none, true, false, false},
        {"MenuPrefMixerRecordig", "&Recordig", none, true, false, false},
        {"MenuExtrasSettings", "&Settings...", none, true, false, false},
        {"MenuHelpManual", "&Manual", Qt::Key_F1, true, false, false},
        {"QuickstartGuide1", "&Quickstart guide", none, true, false, false},
        {"MenuHelpDownload", "Go to &web site / download", none, true, false, false},
        {"MenuHelpAbout", "&About Tromvale...", none, true, false, false},
        {"PopupMenuEditSelect", "&Select editor...", none, true, false, false},
        {"PopupMenuEditDefault", "Use desktop &default", none, true, false, false},
    };
    for (const Case& c : cases) {
        QAction* item = Item(c.name);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->text(), c.caption) << c.name;
        // QKeySequence compares keys, not text, so the spelling used in the table has no
        // influence.
        EXPECT_EQ(item->shortcut(), c.key) << c.name;
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(item->isCheckable(), c.checkable) << c.name;
        EXPECT_EQ(item->isChecked(), c.checked) << c.name;
    }
}

TEST_F(MainLayoutTest, RandomSourceItemsAreOneRadioGroup) {
    // The pseudo generator is checked at the start, so checking another source shows whether the
    // group releases the old one. setChecked emits toggled but not triggered, so slots tied to
    // triggered don't run.
    FormMain->MenuPrefRndSrcHttp->setChecked(true);
    int checked = 0;
    // Adds the booleans as 0 or 1, which counts the checked sources.
    for (QAction* a : FormMain->MenuPrefRndSrcGroup->actions()) checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    // Program, fractal, sound card, file, Internet, manual and printer port. A new source must
    // join the group and raise this number.
    EXPECT_EQ(FormMain->MenuPrefRndSrcGroup->actions().size(), 7);
    EXPECT_FALSE(FormMain->MenuPrefRndSrcProgram->isChecked());
    // The four options are not part of it.
    EXPECT_TRUE(FormMain->MenuPrefRndSrcRecBest->isChecked());
}

TEST_F(MainLayoutTest, FadeMenuHoldsTwelveRadioItemsInShapeOrder) {
    // The position is the index of the shape: linear 0, sine 1, half-wave 2, then trapezoids from
    // 10% at 3 to 90% at 11. Trapezoid 40%, for example, is item 6. Both tables must follow that
    // order.
    const char* captions[12] = {"&Linear",         "&Sine",           "Sine &half-wave", "Trapezoid &10%",
                                "Trapezoid &20%",  "Trapezoid &30%",  "Trapezoid &40%",  "Trapezoid &50%",
                                "Trapezoid &60%",  "Trapezoid &70%",  "Trapezoid &80%",  "Trapezoid &90%"};
    const char* names[12] = {"PopupMenuFadeLinear",   "PopupMenuFadeSine",     "PopupMenuFadeSineHalf",
                             "PopupMenuFadeTrapez10", "PopupMenuFadeTrapez20", "PopupMenuFadeTrapez30",
                             "PopupMenuFadeTrapez40", "PopupMenuFadeTrapez50", "PopupMenuFadeTrapez60",
                             "PopupMenuFadeTrapez70", "PopupMenuFadeTrapez80", "PopupMenuFadeTrapez90"};
    const QList<QAction*> items = FormMain->PopupMenuFade->actions();
    // Must stop the test on a wrong count, because the loop indexes the list up to 11.
    ASSERT_EQ(items.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(items[i]->objectName(), names[i]);
        EXPECT_EQ(items[i]->text(), captions[i]);
        // The array in the form and the visible menu must agree entry by entry, or choosing an
        // item would stand for another shape.
        EXPECT_EQ(FormMain->PopupMenuFadeItems[i], items[i]);
        EXPECT_EQ(Item(names[i]), items[i]);
        EXPECT_TRUE(items[i]->isCheckable());
        EXPECT_EQ(items[i]->actionGroup(), FormMain->PopupMenuFadeGroup);
    }
    EXPECT_TRUE(FormMain->PopupMenuFadeGroup->isExclusive());
}

TEST_F(MainLayoutTest, RightClickOpensThePopupMenus) {
    FormMain->show();
    struct Case { QWidget* owner; QMenu* menu; };
    for (const Case c : {Case{FormMain->CheckBoxCrossFade, FormMain->PopupMenuFade},
                         Case{FormMain->ButtonSessionEdit, FormMain->PopupMenuEdit}}) {
        // A disabled widget ignores context menu events, so the owner is enabled first, whatever
        // state it starts in.
        c.owner->setEnabled(true);
        // Without this check, a menu that was already open would make the test pass without any
        // right-click.
        ASSERT_FALSE(c.menu->isVisible()) << c.owner->objectName().toStdString();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), c.owner->mapToGlobal(QPoint(2, 2)));
        // sendEvent returns only after the event has been handled, so the menu can be checked at
        // once. It also means that the menu must open without waiting for a choice, or this call
        // would not return.
        QApplication::sendEvent(c.owner, &event);
        EXPECT_TRUE(c.menu->isVisible()) << c.owner->objectName().toStdString();
        // An open popup grabs the input, so it is closed before the next case.
        c.menu->hide();
    }
}

TEST_F(MainLayoutTest, FileDialogsFontDialogAndTimerAreSetUp) {
    using platform::FileDialog;
    // Filters are pairs of a description and a pattern, all parted by |. The loop compares the
    // whole string, so the order of the pairs counts too.
    const QString wav = "WAV Files (*.wav)|*.wav|All Files (*.*)|*.*";
    const QString session = "Tromvale session files (*.evp)|*.evp|All Files (*.*)|*.*";
    const QString text = "Text File (*.txt)|*.txt|All Files (*.*)|*.*";
    struct Case {
        const char* name;
        // Points to the dialog inside the form, so the settings are read in place.
        const FileDialog* dialog;
        FileDialog::Kind kind;
        QString title, filter, ext;
        bool overwritePrompt, mustExist;
    };
    const TFormMain& m = *FormMain;
    // The save dialogs ask before overwriting, except the one for sessions. A file must exist for
    // the random source and the editor, but not for a session, whose title offers a new one as
    // well. Default extensions are written as patterns such as "*.wav"; the editor's is empty.
    const Case cases[] = {
        {"OpenDialog", &m.OpenDialog, FileDialog::Open, "Open WAV file...", wav, "*.wav", false, false},
        {"SaveDialog", &m.SaveDialog, FileDialog::Save, "Save WAV file...", wav, "*.wav", true, false},
        {"OpenDialogSession", &m.OpenDialogSession, FileDialog::Open, "Open new or existing session file...", session,
         "*.evp", false, false},
        {"SaveDialogSession", &m.SaveDialogSession, FileDialog::Save, "Save session file...", session, "*.evp", false,
         false},
        {"SaveDialogWAV", &m.SaveDialogWAV, FileDialog::Save, "Export current sequence as WAV file...", wav, "*.wav",
         true, false},
        {"OpenDialogRandom", &m.OpenDialogRandom, FileDialog::Open, "Open random source file...",
         "PCM Raw Data (*.pcm)|*.pcm|Text File (*.txt)|*.txt|All Files (*.*)|*.*", "*.pcm", false, true},
        {"SaveDialogWriteRN", &m.SaveDialogWriteRN, FileDialog::Save, "Write random numbers to file...", text, "*.txt",
         true, false},
        {"SaveDialogProtRN", &m.SaveDialogProtRN, FileDialog::Save, "Log random numbers to file...", text, "*.txt",
         true, false},
        {"OpenDialogEditor", &m.OpenDialogEditor, FileDialog::Open, "Select WAV editor...", "All Files|*.*", "", false,
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dialog->kind, c.kind) << c.name;
        EXPECT_EQ(c.dialog->title, c.title) << c.name;
        EXPECT_EQ(c.dialog->filter, c.filter) << c.name;
        EXPECT_EQ(c.dialog->defaultExt, c.ext) << c.name;
        EXPECT_EQ(c.dialog->overwritePrompt, c.overwritePrompt) << c.name;
        EXPECT_EQ(c.dialog->fileMustExist, c.mustExist) << c.name;
    }
    // The same font as that of the cue label memo, so the dialog opens on what is shown.
    EXPECT_EQ(m.FontDialogCueLabels.font.family(), "Courier New");
    EXPECT_EQ(m.FontDialogCueLabels.font.pointSize(), 10);
    // The timer must exist from the start but not run, since no timed play has begun.
    ASSERT_NE(m.TimerRandomPlay, nullptr);
    EXPECT_FALSE(m.TimerRandomPlay->isActive());
}

TEST_F(MainLayoutTest, EditorChosenWithoutExtensionKeepsItsName) {
    ScriptedUi ui;
    // The answer has to be queued before Execute, which takes it in place of a user's choice.
    ui.AnswerFile("/usr/bin/wavedit");
    ASSERT_TRUE(FormMain->OpenDialogEditor.Execute(FormMain));
    // The editor dialog has an empty default extension, so a program name without a dot must come
    // back unchanged. With "*.wav" as its default, an extension could be added and the program not
    // be found.
    EXPECT_EQ(FormMain->OpenDialogEditor.fileName, "/usr/bin/wavedit");
}

TEST_F(MainLayoutTest, StatusBarStartsWithThreePanels) {
    const char* texts[3] = {"Sample:", "Cues:", "Time:"};
    const int widths[3] = {170, 65, 50};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(FormMain->StatusBarPanels[i], nullptr);
        EXPECT_EQ(FormMain->StatusBarPanels[i]->text(), texts[i]);
        // The widths are lower limits, so a panel may be wider when a larger font needs it.
        EXPECT_GE(FormMain->StatusBarPanels[i]->minimumWidth(), widths[i]);
        EXPECT_EQ(FormMain->StatusBarPanels[i]->parentWidget(), FormMain->StatusBar);
    }
}

TEST_F(MainLayoutTest, WindowCannotBeResizedOrMaximised) {
    FormMain->show();
    // Equal minimum and maximum sizes are what fixes the window's size; the window flags below
    // decide only which title bar buttons are asked for.
    EXPECT_EQ(FormMain->minimumSize(), FormMain->maximumSize());
    EXPECT_FALSE(FormMain->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(FormMain->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(FormMain->windowTitle(), "Tromvale 2.5");
}
