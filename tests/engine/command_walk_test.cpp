// Every command of the main window that is enabled does its own work: each
// menu item, tool button, session button and popup item is given once, on a
// loaded sound with a session of three EVPs, and what it must start is
// looked for. A control that is enabled there and missing from the table
// fails too, so no command can be left enabled and unwired.

#include "engine_fixture.h"

#include "engine/feedback.h"
#include "engine/speed.h"
#include "platform/shell.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMenu>

#include <filesystem>
#include <set>

using namespace engine_test;

namespace {

// What the program showed or started while one command ran.
struct Seen {
    std::vector<QString> shown;  // box captions, dialog titles
    std::vector<platform::ShellLaunch> launches;
    // The whole title must match, so a dialog whose title changes fails its row.
    bool Showed(const QString& title) const { return std::find(shown.begin(), shown.end(), title) != shown.end(); }
};

// Starts from a loaded sound and a recorded session, with handlers that note what the program
// shows or launches. ReplayWrites and Segments are public because the callbacks of the command
// table, which are not members, call them.
class CommandWalkTest : public EngineTest {
protected:
    // Runs once for gtest and once more for each row of the table, on the same fixture object.
    // Whatever an earlier run changed must be set again here, and the steps must cope with a
    // folder and a sound file that already exist.
    void SetUp() override {
        EngineTest::SetUp();
        StartMono(Ramp(8000), 8000, {{1, 100, 400, "a"}, {2, 3000, 500, "b"}});
        FormMain->ProgramFolder = QString::fromStdString(dir.path().string());
        // The editor rows expect the WAV file to lie in this folder. When the folder is there from
        // an earlier run, create_directory returns false and does not throw.
        std::filesystem::create_directory(dir.path() / "user");
        // No draw is scripted here, and without a default result an unscripted draw fails the
        // test.
        source.defaultResult = 0;
        // Must be set before the EVPs are made: a repeated run finds it false from the end of the
        // run before.
        recording = true;
        // The question of each recorded EVP is answered, every later box and
        // dialog is recorded and refused: "No" where a box asks to save.
        platform::SetModalHandler([this](QDialog& d) {
            // The flag is read when the dialog opens, so this one handler confirms dialogs while
            // the session is made and cancels them afterwards.
            seen.shown.push_back(d.windowTitle());
            return recording ? int(platform::mrOk) : int(platform::mrCancel);
        });
        platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& c) {
            seen.shown.push_back(c.caption);
            return int(platform::IDNO);
        });
        platform::SetFileDialogHandler([this](platform::FileDialog& d) {
            // False stands for a dialog left without a file, so a row can check the title and no
            // more.
            seen.shown.push_back(d.title);
            return false;
        });
        platform::SetFontDialogHandler([this](platform::FontDialog&) {
            seen.shown.push_back("font");
            return false;
        });
        platform::SetShellHandler([this](const platform::ShellLaunch& l) {
            // Nothing is started: the launch is noted and reported as successful.
            seen.launches.push_back(l);
            return true;
        });

        FormMain->ButtonSessionRec->click();
        // Each pass makes one EVP: start, two buffers played to their end, stop. The device then
        // runs on and its messages are delivered, so that the run is over before the next one
        // starts.
        for (int i = 0; i < 3; ++i) {
            FormMain->ButtonRndPlay->click();
            PlayHead();
            PlayHead();
            FormMain->ButtonStop->click();
            sim->AdvanceOutput(100000);
            Deliver();
        }
        // The same button ends the recording. The recordMode rows rely on that: they expect one
        // further click to switch it on.
        FormMain->ButtonSessionRec->click();
        recording = false;
        ASSERT_EQ(FormMain->SequenceCount, 3);
        // The middle entry is displayed from here on, index 1 of 0 to 2, so that a step back and a
        // step forward both have somewhere to go.
        FormMain->ButtonSessionPrev->click();
        ASSERT_EQ(FormMain->SequenceIndex, 1);
        ASSERT_TRUE(Idle());
        // Drops the titles noted while the session was made.
        seen = {};
    }

public:
    // The handlers hold a pointer to this fixture, so they are taken away before the forms are
    // destroyed.
    void TearDown() override {
        platform::SetShellHandler({});
        platform::SetModalHandler({});
        platform::SetMessageBoxHandler({});
        platform::SetFileDialogHandler({});
        platform::SetFontDialogHandler({});
        EngineTest::TearDown();
    }

    // Replays to the end; the number of segments the device was given
    // since the command.
    int ReplayWrites() {
        // Ends as soon as the program has closed the device; the limit of 100 steps keeps a replay
        // that does not end from hanging the test.
        for (int i = 0; i < 100 && FormMain->WaveOutHandle; ++i) {
            sim->AdvanceOutput(1000);
            Deliver();
        }
        // The log also holds the writes of earlier playback, so those are taken off: 20 before the
        // command and 27 now make 7 segments.
        return Calls("waveOutWrite") - writesBefore;
    }
    // Walks the entry's linked list; an entry without segments gives 0.
    static int Segments(const TFormMain::SEQUENCE* entry) {
        int n = 0;
        for (const TFormMain::SEGMENT* s = entry->Segments; s; s = s->Next) ++n;
        return n;
    }

    Seen seen;
    // True while SetUp makes the session, false while a command runs.
    bool recording = true;
    // Must be taken right before the command is given, or ReplayWrites counts writes that are not
    // the command's.
    int writesBefore = 0;
};

// One row of the walk: prepare runs first, then the control is given and posted events are
// delivered, and last did tells whether the effect is there.
struct Command {
    const char* name;  // the menu item's or button's object name
    std::function<bool(CommandWalkTest&, const Seen&)> did;
    // Empty where the state after SetUp will do.
    std::function<void()> prepare = {};
};

// The rows are built at the first call and kept, while the forms are made anew for each row. The
// callbacks must therefore reach the forms through the globals when they run, and must not capture
// a form or a child of one.
const std::vector<Command>& Commands() {
    using T = CommandWalkTest;
    // Captures the pointer, not a copy of the text, so title must be a string literal or live as
    // long as the table.
    auto shows = [](const char* title) { return [title](T&, const Seen& s) { return s.Showed(title); }; };
    auto state = [](std::int32_t st) { return [st](T&, const Seen&) { return FormMain->PlayState == st; }; };
    // Exactly one launch: a command that starts two fails as well.
    auto launched = [](T&, const Seen& s) { return s.launches.size() == 1; };
    auto modified = [](T&, const Seen&) { return FormMain->WavModified; };
    auto source = [](std::int32_t kind) { return [kind](T&, const Seen&) { return FormMain->RandomSource == kind; }; };
    // Chooses a different source first, so that the row for RndSrcProgram cannot pass merely
    // because that source was already in use.
    auto otherSource = [] { FormMain->SelectRandomSource(RndSrcManual, QString(), QString(), false); };
    // Gives Pause and Stop a run to act on; in the idle state SetUp leaves, ButtonStop is
    // disabled.
    auto makeEvp = [] { FormMain->ButtonRndPlay->click(); };
    auto replay = [] { FormMain->ButtonSessionPlay->click(); };
    // Two outcomes count: the dialog was shown, or the modified mark is gone with the sound still
    // loaded. The rows reverse the sound first, which sets the mark, so the second outcome is not
    // there from the start.
    auto saveAs = [](T&, const Seen& s) {
        return s.Showed("Save WAV file...") || (!FormMain->WavModified && FormMain->WavLoaded);
    };
    // Head, its successor and tail are the whole session only while it has exactly three entries.
    // PlayState must be tested before ReplayWrites plays the replay out. Entries of 3, 4 and 3
    // segments, for example, need 10 writes.
    auto wholeSession = [](T& t, const Seen&) {
        const int expected = T::Segments(FormMain->SessionHead) + T::Segments(FormMain->SessionHead->Next) +
                             T::Segments(FormMain->SessionTail);
        return FormMain->PlayState == psPlaySequences && t.ReplayWrites() == expected;
    };
    // Counts the displayed entry alone, which is the middle one, so writes for the other entries
    // make the row fail.
    auto displayedEntry = [](T& t, const Seen&) {
        const int expected = T::Segments(FormMain->SessionCurrent);
        return FormMain->PlayState == psPlaySequences && t.ReplayWrites() == expected;
    };
    auto exported = shows("Export current sequence as WAV file...");
    auto sessionOpen = shows("Open new or existing session file...");
    auto sessionSave = shows("Save session file...");
    auto closed = [](T&, const Seen&) { return FormMain->SequenceCount == 0; };
    auto recordMode = [](T&, const Seen&) { return FormMain->SessionRecordMode; };
    auto previous = [](T&, const Seen&) { return FormMain->SequenceIndex == 0; };
    auto next = [](T&, const Seen&) { return FormMain->SequenceIndex == 2; };
    auto paused = [](T&, const Seen&) { return FormMain->Paused; };
    // The sizes are tested first because each index 0 needs an element. Just the end of the path
    // is compared, as it begins with the temporary folder.
    auto editor = [](T&, const Seen& s) {
        return s.launches.size() == 1 && s.launches[0].arguments.size() == 1 &&
               s.launches[0].arguments[0].endsWith("/user/tromvale.wav");
    };
    // A menu item and a button for the same work share one check. A new enabled command needs a
    // row here, or a place in kOptions if it merely sets an option.
    static const std::vector<Command> commands = {
        {"MenuFileOpen", shows("Open WAV file...")},
        {"ButtonOpen", shows("Open WAV file...")},
        {"MenuFileSave", saveAs, [] { FormMain->MenuExtrasReverse->trigger(); }},
        {"ButtonSave", saveAs, [] { FormMain->MenuExtrasReverse->trigger(); }},
        {"MenuFileRecord", shows("Recording parameters")},
        {"ButtonRecord", shows("Recording parameters")},
        {"MenuFilePlay", state(psPlayWav)},
        {"ButtonPlay", state(psPlayWav)},
        {"MenuFileEVP", state(psMakeEvp)},
        {"ButtonRndPlay", state(psMakeEvp)},
        {"MenuFilePause", paused, makeEvp},
        {"ButtonPause", paused, makeEvp},
        {"MenuFileStop", state(psIdle), makeEvp},
        {"ButtonStop", state(psIdle), makeEvp},
        {"MenuFileExit", [](T&, const Seen&) { return !FormMain->isVisible(); }},
        {"MenuSessionNew", closed},
        {"ButtonCloseSessionFile", closed},
        {"MenuSessionOpen", sessionOpen},
        {"ButtonOpenSessionFile", sessionOpen},
        {"MenuSessionSave", sessionSave},
        {"ButtonSaveSessionFile", sessionSave},
        {"MenuSessionRecord", recordMode},
        {"ButtonSessionRec", recordMode},
        {"MenuSessionPlay", wholeSession},
        {"ButtonSessionPlay", wholeSession},
        {"MenuSessionEVP", displayedEntry},
        {"ButtonSessionPlaySeq", displayedEntry},
        {"MenuSessionStop", state(psIdle), replay},
        {"ButtonSessionStop", state(psIdle), replay},
        {"MenuSessionWAV", exported},
        {"ButtonSessionWav", exported},
        {"MenuSessionEdit", editor},
        {"ButtonSessionEdit", editor},
        {"MenuSessionPrev", previous},
        {"ButtonSessionPrev", previous},
        {"MenuSessionNext", next},
        {"ButtonSessionNext", next},
        {"MenuExtrasLive", shows("Recording parameters")},
        {"MenuExtrasReverse", modified},
        {"MenuExtrasEcho", shows("Echo parameters")},
        {"MenuExtrasNormalize", modified},
        {"MenuExtrasAutocut", shows("Auto-cut parameters")},
        {"MenuExtrasSpeedControlWindow", [](T&, const Seen&) { return FormSpeedControlWindow->isVisible(); }},
        {"MenuExtrasVisualFeedbackWindow", [](T&, const Seen&) { return FormVisualFeedbackWindow->isVisible(); }},
        {"MenuPrefRndSrcProgram", source(RndSrcProgram), otherSource},
        {"MenuPrefRndSrcFractal", shows("Fractal formula")},
        {"MenuPrefRndSrcSoundcard", source(RndSrcSoundcard)},
        {"MenuPrefRndSrcFile", shows("Open random source file...")},
        {"MenuPrefRndSrcHttp", shows("Internet Random Number Service")},
        {"MenuPrefRndSrcManual", source(RndSrcManual)},
        // Without the port library a box says why; with it, its dialog shows.
        {"MenuPrefRndSrcLPT", [](T&, const Seen& s) { return !s.shown.empty(); }},
        {"MenuExtrasProtRN", shows("Log random numbers to file...")},
        {"MenuExtrasWriteRN", shows("Write random numbers to file...")},
        {"MenuExtrasSettings", shows("Settings")},
        {"MenuHelpManual", launched},
        {"QuickstartGuide1", launched},
        {"MenuHelpDownload", launched},
        {"MenuHelpAbout", shows("About Tromvale")},
        {"PopupMenuEditSelect", shows("Select WAV editor...")},
        {"PopupMenuEditDefault", [](T&, const Seen&) { return FormMain->EditorPath.isEmpty(); },
         [] { FormMain->EditorPath = "/usr/bin/editor"; }},
    };
    return commands;
}

// Controls that set an option the commands read rather than run one; their
// effect is tested where the option is used.
const std::set<QString> kOptions = {
    "CheckBoxSegTo", "CheckBoxUseCueList", "CheckBoxOverlap", "CheckBoxZeroCrossAdjust", "CheckBoxCrossFade",
    "MenuPrefRndSrcConvert", "MenuPrefRndSrcRecBest", "MenuPrefRndSrcRecNew", "MenuPrefRndSrcFileLoop",
    // The mixers are looked for on PATH; both outcomes are tested with the help items.
    "MenuPrefMixerPlayback", "MenuPrefMixerRecordig"};

// Appends to out, so several menus can be gathered in one list. An item that opens a submenu is
// replaced by the items of that submenu.
void Collect(const QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            Collect(a->menu(), out);
        else
            out.push_back(a);
    }
}

// Actions are looked for first, so an action wins over a button of the same name. Gives null when
// neither exists.
QObject* Control(const char* name) {
    if (auto* action = FormMain->findChild<QAction*>(name)) return action;
    return FormMain->findChild<QAbstractButton*>(name);
}

// The cast to a button is unchecked: control must be non-null and come from Control.
bool Enabled(QObject* control) {
    if (auto* action = qobject_cast<QAction*>(control)) return action->isEnabled();
    return static_cast<QAbstractButton*>(control)->isEnabled();
}

// Qt ignores both calls on a disabled control, which is why the walk asserts Enabled first.
void Give(QObject* control) {
    if (auto* action = qobject_cast<QAction*>(control))
        action->trigger();
    else
        static_cast<QAbstractButton*>(control)->click();
}

TEST_F(CommandWalkTest, EveryEnabledControlIsACommandOfTheTable) {
    std::set<QString> known(kOptions);
    for (const Command& c : Commands()) known.insert(c.name);
    std::vector<QAction*> items;
    for (QAction* menu : FormMain->Menu->actions())
        if (menu->menu()) Collect(menu->menu(), items);
    // This popup is not reached through the menu bar, so it is added by itself.
    Collect(FormMain->PopupMenuEdit, items);
    for (QAction* item : items) {
        // Fade items are left out altogether; the random source items are left to the loop below,
        // which checks them even when disabled.
        if (item->isEnabled() && !FormMain->PopupMenuFadeGroup->actions().contains(item) &&
            !FormMain->MenuPrefRndSrcGroup->actions().contains(item)) {
            EXPECT_TRUE(known.count(item->objectName())) << item->objectName().toStdString() << " is not walked";
        }
    }
    for (QAction* item : FormMain->MenuPrefRndSrcGroup->actions())
        EXPECT_TRUE(known.count(item->objectName())) << item->objectName().toStdString() << " is not walked";
    for (QAbstractButton* button : FormMain->centralWidget()->findChildren<QAbstractButton*>()) {
        // Buttons inside a TRadioGroup are choices of an option and are skipped, as are buttons
        // without a name to look up.
        if (button->isEnabled() && !button->objectName().isEmpty() && !button->parentWidget()->inherits("TRadioGroup")) {
            EXPECT_TRUE(known.count(button->objectName())) << button->objectName().toStdString() << " is not walked";
        }
    }
}

TEST_F(CommandWalkTest, EachCommandDoesItsWork) {
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        // Each command on the program as SetUp left it.
        TearDown();
        // gtest has already run SetUp once, so the loop tears down before it sets up. The SetUp of
        // the last row is matched by gtest's own TearDown.
        SetUp();
        if (c.prepare) c.prepare();
        // Whatever prepare showed or launched must not count for the command.
        seen = {};
        QObject* control = Control(c.name);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(Enabled(control));
        writesBefore = Calls("waveOutWrite");
        Give(control);
        Deliver();
        // A failed check lets the walk go on to the next row, while a missing or disabled control
        // ends it.
        EXPECT_TRUE(c.did(*this, seen)) << c.name << " did not do its work";
    }
}

}  // namespace
