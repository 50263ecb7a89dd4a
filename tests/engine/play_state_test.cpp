// The enabled state of every command in each play state.

#include "app/main.h"
#include "platform/widgets.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace testing_support;

namespace {

// Drives the main form through its play states and compares the enabled state of buttons, menu
// items and edit controls with expected values. The tests write sound, cue and session fields
// straight into FormMain and then call SetPlayState, so that call has to come after the fields are
// set: the checks read what it left in the widgets. Transport and Extras commands are compared
// through a Row and ExpectRow, the remaining controls one by one. The forms are global objects, so
// they are built before and destroyed after each test.
class PlayStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateProgramForms();
        FormMain->show();
    }
    // The state and the session count go back to an idle, empty program before the forms are
    // destroyed, since several tests end in a playing state or with session entries still counted.
    void TearDown() override {
        FormMain->PlayState = psIdle;
        FormMain->SequenceCount = 0;
        DestroyForms();
    }

    // A sound as the reader leaves it, without touching a file.
    void Loaded(bool modified, int cues = 0) {
        FormMain->WavLoaded = true;
        FormMain->WavModified = modified;
        FormMain->WavFileName = "/sounds/voices.wav";
        // Just the count is set and CueArray is not filled, so a test that uses this helper can
        // check rules that depend on the number of cues but not on their contents.
        FormMain->CueCount = cues;
    }

    ScriptedUi ui;
};

// Transport and Extras items, in the order of the rule table.
struct Row {
    const char* name;
    // The cases fill these flags by position, so a new or moved flag shifts the meaning of the
    // existing rows. In the record row the seventh flag is the single true one, which is stop.
    bool open, save, record, play, evp, pause, stop, live, effects;
};

// Uses EXPECT checks throughout, so one wrong control does not hide the others, and puts the row's
// name into each message because the tests call this in a loop.
void ExpectRow(const Row& r) {
    TFormMain& f = *FormMain;
    // A toolbar button and its menu item are two ways to the same command and have to agree, so
    // one flag of the row is checked against both.
    auto pair = [&](QToolButton* b, QAction* a, bool on, const char* what) {
        EXPECT_EQ(b->isEnabled(), on) << r.name << ": " << what;
        EXPECT_EQ(a->isEnabled(), on) << r.name << ": " << what << " (menu)";
    };
    pair(f.ButtonOpen, f.MenuFileOpen, r.open, "Open");
    pair(f.ButtonSave, f.MenuFileSave, r.save, "Save");
    pair(f.ButtonRecord, f.MenuFileRecord, r.record, "Record");
    pair(f.ButtonPlay, f.MenuFilePlay, r.play, "Play");
    pair(f.ButtonRndPlay, f.MenuFileEVP, r.evp, "Make EVP");
    pair(f.ButtonPause, f.MenuFilePause, r.pause, "Pause");
    pair(f.ButtonStop, f.MenuFileStop, r.stop, "Stop");
    EXPECT_EQ(f.MenuExtrasLive->isEnabled(), r.live) << r.name << ": Live";
    for (QAction* effect : {f.MenuExtrasReverse, f.MenuExtrasEcho, f.MenuExtrasNormalize, f.MenuExtrasAutocut})
        EXPECT_EQ(effect->isEnabled(), r.effects) << r.name << ": " << effect->objectName().toStdString();
}

// With live input checked, Make EVP stays enabled while Open, Save, Record and Play do not, and
// Live itself stays enabled so that it can be switched off again.
TEST_F(PlayStateTest, IdleFollowsTheSoundAndLiveInput) {
    struct Case {
        bool loaded, modified, live;
        Row row;
    } cases[] = {
        {false, false, false, {"no sound", true, false, true, false, false, false, false, true, false}},
        {true, false, false, {"saved sound", true, false, true, true, true, false, false, true, false}},
        {true, true, false, {"changed sound", true, true, true, true, true, false, false, true, true}},
        {true, true, true, {"live input", false, false, false, false, true, false, false, true, false}},
    };
    for (const Case& c : cases) {
        if (c.loaded) Loaded(c.modified);
        else FormMain->WavLoaded = false;
        // Qt emits toggled but not triggered for setChecked, so the check changes here without the
        // menu command being triggered.
        FormMain->MenuExtrasLive->setChecked(c.live);
        FormMain->SetPlayState(psIdle);
        // The effects need a sound and no live input; saved or not does not matter.
        Row expected = c.row;
        // This replaces the last flag of the row, so the value written in the table is not the one
        // compared. For the saved sound the table holds false, but loaded and not live gives true.
        expected.effects = c.loaded && !c.live;
        ExpectRow(expected);
        EXPECT_TRUE(FormMain->MenuExtrasProtRN->isEnabled());
        EXPECT_TRUE(FormMain->MenuExtrasWriteRN->isEnabled());
    }
}

TEST_F(PlayStateTest, EachPlayingStateLocksWhatItMust) {
    // A changed sound with cues and two session entries is the case in which idle enables the
    // most, so a disabled control below comes from the play state and not from a missing sound.
    Loaded(true, 2);
    FormMain->SequenceCount = 2;
    struct Case {
        TPlayState state;
        Row row;
        bool segmentsEditable, logItems;
    } cases[] = {
        {psPlayWav, {"play WAV", false, false, false, false, false, true, true, false, false}, false, true},
        {psMakeEvp, {"make EVP", false, false, false, false, false, true, true, false, false}, true, false},
        {psPlaySequences, {"play sequences", false, false, false, false, false, false, false, false, false}, false, true},
        {psRecord, {"record", false, false, false, false, false, false, true, false, false}, false, true},
    };
    for (const Case& c : cases) {
        FormMain->SetPlayState(psIdle);  // the log items come back only here
        FormMain->SetPlayState(c.state);
        ExpectRow(c.row);
        EXPECT_EQ(FormMain->CheckBoxOverlap->isEnabled(), c.segmentsEditable) << c.row.name;
        EXPECT_EQ(FormMain->CSpinEditSegDuration->isEnabled(), c.segmentsEditable) << c.row.name;
        EXPECT_FALSE(FormMain->RadioGroupRandomPlay->isEnabled()) << c.row.name;
        EXPECT_FALSE(FormMain->CSpinEditRandomPlayTime->isEnabled()) << c.row.name;
        EXPECT_EQ(FormMain->MenuExtrasProtRN->isEnabled(), c.logItems) << c.row.name;
        EXPECT_EQ(FormMain->MenuExtrasWriteRN->isEnabled(), c.logItems) << c.row.name;
        // While sequences are replayed the ordinary Stop is disabled, as its row says, and the
        // session's own stop button and menu item take its place.
        const bool replay = c.state == psPlaySequences;
        EXPECT_EQ(FormMain->ButtonSessionStop->isEnabled(), replay) << c.row.name;
        EXPECT_EQ(FormMain->MenuSessionStop->isEnabled(), replay) << c.row.name;
        EXPECT_EQ(FormMain->MemoCueLabels->isEnabled(), replay) << c.row.name;
        EXPECT_FALSE(FormMain->ButtonSessionPlay->isEnabled()) << c.row.name;
        EXPECT_FALSE(FormMain->EditQuestion->isEnabled()) << c.row.name;
    }
}

// Going from Make EVP straight to playing leaves the log items disabled, because just the idle
// state enables them again. Recording entered from idle likewise leaves them enabled.
TEST_F(PlayStateTest, LogItemsKeepTheirStateOutsideIdleAndEvp) {
    Loaded(false);
    FormMain->SetPlayState(psMakeEvp);
    FormMain->SetPlayState(psPlayWav);
    EXPECT_FALSE(FormMain->MenuExtrasProtRN->isEnabled());
    FormMain->SetPlayState(psIdle);
    FormMain->SetPlayState(psRecord);
    EXPECT_TRUE(FormMain->MenuExtrasProtRN->isEnabled());
}

TEST_F(PlayStateTest, ValuesOutsideTheStatesChangeNoControl) {
    Loaded(false);
    FormMain->SetPlayState(psIdle);
    // Idle with a loaded sound enables Play and disables Stop, and both must still be so after
    // these values, although the PlayState field itself takes them.
    for (TPlayState state : {psNone, TPlayState(6)}) {
        FormMain->SetPlayState(state);
        EXPECT_EQ(FormMain->PlayState, state);
        EXPECT_TRUE(FormMain->ButtonPlay->isEnabled());
        EXPECT_FALSE(FormMain->ButtonStop->isEnabled());
    }
}

// The boxes are checked before the cue list takes over, so the test can tell disabling an option
// from clearing it: the old choice has to apply again once the cue list is switched off.
TEST_F(PlayStateTest, CueListExcludesTheDurationOptionsAndKeepsTheirChecks) {
    Loaded(false, 3);
    FormMain->CheckBoxSegTo->setChecked(true);
    FormMain->CheckBoxCrossFade->setChecked(true);
    FormMain->CheckBoxUseCueList->setChecked(true);
    FormMain->SetPlayState(psIdle);
    for (QWidget* w : std::initializer_list<QWidget*>{FormMain->CheckBoxSegTo, FormMain->CheckBoxOverlap,
                                                      FormMain->CheckBoxCrossFade, FormMain->CSpinEditSegDuration,
                                                      FormMain->CSpinEditSegDuration2})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(FormMain->CheckBoxZeroCrossAdjust->isEnabled()) << "the cue list allows zero crossings";
    EXPECT_EQ(platform::ControlColor(FormMain->CSpinEditSegDuration), "clBtnFace");
    EXPECT_TRUE(FormMain->CheckBoxSegTo->isChecked());

    FormMain->CheckBoxUseCueList->setChecked(false);
    // Called directly with the editable mode, so the second half checks this method's own rules
    // without another pass through SetPlayState.
    FormMain->UpdateSegmentControls(cmEditable);
    EXPECT_TRUE(FormMain->CSpinEditSegDuration->isEnabled());
    EXPECT_EQ(platform::ControlColor(FormMain->CSpinEditSegDuration), "clWindow");
    EXPECT_TRUE(FormMain->CSpinEditSegDuration2->isEnabled()) << "To is still checked";
    EXPECT_FALSE(FormMain->CheckBoxZeroCrossAdjust->isEnabled()) << "X-Fade excludes Z-Cross";
    // The test never sets this box, so its check comes from the forms; being excluded by X-Fade
    // must disable it without clearing it.
    EXPECT_TRUE(FormMain->CheckBoxZeroCrossAdjust->isChecked());
}

TEST_F(PlayStateTest, SessionNavigationFollowsTheDisplayedEntry) {
    Loaded(false);
    // The index counts from zero. With three entries, index 0 allows only next, index 2 only
    // previous and index 1 both; a single entry allows neither.
    struct Case { int count, index; bool prev, next; } cases[] = {{1, 0, false, false}, {3, 1, true, true},
                                                                  {3, 0, false, true}, {3, 2, true, false}};
    for (const Case& c : cases) {
        FormMain->SequenceCount = c.count;
        FormMain->SequenceIndex = c.index;
        FormMain->SetPlayState(psIdle);
        EXPECT_EQ(FormMain->ButtonSessionPrev->isEnabled(), c.prev) << c.count << "/" << c.index;
        EXPECT_EQ(FormMain->ButtonSessionNext->isEnabled(), c.next) << c.count << "/" << c.index;
        EXPECT_EQ(FormMain->MenuSessionNext->isEnabled(), c.next);
    }
    // TearDown clears the session count but not the index, which the last case left at 2, beyond
    // the end of an empty session.
    FormMain->SequenceIndex = 0;
}

}  // namespace
