// The play state, and which controls it enables and disables.

#include "app/main.h"

#include "platform/widgets.h"

namespace {
// A menu item that mirrors a tool button takes the button's resulting state.
template <typename Button>
void EnablePair(Button* button, QAction* item, bool enabled) {
    button->setEnabled(enabled);
    // Reads the button back rather than reusing the argument: isEnabled() is also false while a
    // parent of the button is disabled, and the menu item must then be off too.
    item->setEnabled(button->isEnabled());
}

void EnableEdit(QWidget* edit, bool enabled) {
    edit->setEnabled(enabled);
    platform::SetControlColor(edit, enabled);
}
}  // namespace

void TFormMain::SetPlayState(TPlayState state) {
    PlayState = state;
    if (state < psIdle || state > psRecord) return;

    // Taken from the menu check, not from LiveActive; SetLiveAudio therefore sets the check before
    // it calls here.
    const bool live = MenuExtrasLive->isChecked();
    const bool idle = state == psIdle;
    // A sequence replay is not counted: Pause and Stop stay off for it, and it is ended by the
    // session Stop enabled at the end.
    const bool playing = state == psPlayWav || state == psMakeEvp;

    EnablePair(ButtonOpen, MenuFileOpen, idle && !live);
    EnablePair(ButtonSave, MenuFileSave, idle && WavLoaded && WavModified && !live);
    EnablePair(ButtonRecord, MenuFileRecord, idle && !live);
    // A dump of random numbers runs the event loop inside it: no playback may
    // start there, whose log or Stop would take the dump's file.
    const bool startable = idle && !DumpRunning;
    EnablePair(ButtonPlay, MenuFilePlay, startable && WavLoaded && !live);
    // Unlike plain playback this stays available in live mode, where EVPs are cut from the capture
    // buffer.
    EnablePair(ButtonRndPlay, MenuFileEVP, startable && WavLoaded);
    EnablePair(ButtonPause, MenuFilePause, playing);
    EnablePair(ButtonStop, MenuFileStop, playing || state == psRecord);

    if (idle) {
        MenuExtrasProtRN->setEnabled(!DumpRunning);
        MenuExtrasWriteRN->setEnabled(!DumpRunning);
    } else if (state == psMakeEvp) {
        MenuExtrasProtRN->setEnabled(false);
        MenuExtrasWriteRN->setEnabled(false);
    }
    MenuExtrasLive->setEnabled(idle);
    const bool effects = idle && WavLoaded && !live;
    MenuExtrasReverse->setEnabled(effects);
    MenuExtrasEcho->setEnabled(effects);
    MenuExtrasNormalize->setEnabled(effects);
    MenuExtrasAutocut->setEnabled(effects);

    // The segment settings stay editable while an EVP is being made; the play and session controls
    // do not.
    UpdateSegmentControls(idle || state == psMakeEvp ? cmEditable : cmLocked);
    UpdatePlayEvpControls(idle ? cmEditable : cmLocked);
    UpdateSessionControls(idle ? cmEditable : cmLocked);

    // Has to follow UpdateSessionControls, which has just switched off both Stop controls and the
    // cue memo.
    if (state == psPlaySequences) {
        ButtonSessionStop->setEnabled(true);
        MenuSessionStop->setEnabled(true);
        MemoCueLabels->setEnabled(SequenceCount > 0);
    }
}

// The feedback window reads the enabled state of CheckBoxOverlap and CSpinEditSegDuration to
// choose its note, so a change here also changes when that note appears.
void TFormMain::UpdateSegmentControls(TControlMode mode) {
    switch (mode) {
    case cmEditable: {
        // A checked box with an empty cue list does not count as using cues, so the duration
        // controls stay open.
        const bool cues = CueCount > 0 && CheckBoxUseCueList->isChecked();
        CheckBoxUseCueList->setEnabled(CueCount > 0);
        CheckBoxSegTo->setEnabled(!cues);
        CheckBoxOverlap->setEnabled(!cues);
        // Cross-fading rules out the zero-cross adjustment only without cues: with cues in use the
        // cross-fade box is itself disabled and its check is ignored.
        CheckBoxZeroCrossAdjust->setEnabled(!CheckBoxCrossFade->isChecked() || cues);
        CheckBoxCrossFade->setEnabled(!cues);
        EnableEdit(CSpinEditSegDuration, !cues);
        EnableEdit(CSpinEditSegDuration2, CheckBoxSegTo->isChecked() && !cues);
        break;
    }
    case cmLocked:
        for (QWidget* box : {static_cast<QWidget*>(CheckBoxUseCueList), static_cast<QWidget*>(CheckBoxSegTo),
                             static_cast<QWidget*>(CheckBoxOverlap), static_cast<QWidget*>(CheckBoxZeroCrossAdjust),
                             static_cast<QWidget*>(CheckBoxCrossFade)})
            box->setEnabled(false);
        EnableEdit(CSpinEditSegDuration, false);
        EnableEdit(CSpinEditSegDuration2, false);
        break;
    }
}

void TFormMain::UpdatePlayEvpControls(TControlMode mode) {
    const bool on = mode == cmEditable;
    RadioGroupRandomPlay->setEnabled(on);
    EnableEdit(CSpinEditRandomPlayTime, on);
}

void TFormMain::UpdateSessionControls(TControlMode mode) {
    MenuSessionRecord->setChecked(SessionRecordMode);
    const bool on = mode == cmEditable;
    const bool live = MenuExtrasLive->isChecked();
    const int n = SequenceCount;
    const int i = SequenceIndex;
    EnablePair(ButtonOpenSessionFile, MenuSessionOpen, on && !live);
    EnablePair(ButtonCloseSessionFile, MenuSessionNew, on && n > 0);
    EnablePair(ButtonSaveSessionFile, MenuSessionSave, on && SessionModified);
    EnablePair(ButtonSessionRec, MenuSessionRecord, on && !WavFileName.isEmpty() && !live);
    EnablePair(ButtonSessionPlay, MenuSessionPlay, on && n > 0);
    // Off in both modes; SetPlayState turns it on again for a sequence replay.
    EnablePair(ButtonSessionStop, MenuSessionStop, false);
    EnablePair(ButtonSessionPrev, MenuSessionPrev, on && n > 0 && i > 0);
    // With 3 sequences and index 2, Next is off and Previous is on.
    EnablePair(ButtonSessionNext, MenuSessionNext, on && n > 0 && i + 1 < n);
    EnablePair(ButtonSessionPlaySeq, MenuSessionEVP, on && n > 0);
    EnablePair(ButtonSessionWav, MenuSessionWAV, on && n > 0);
    EnablePair(ButtonSessionEdit, MenuSessionEdit, on && n > 0);
    EditSessionFile->setEnabled(on && !SessionFileName.isEmpty());
    EditDateTime->setEnabled(on && n > 0);
    EditSequence->setEnabled(on && n > 0);
    EnableEdit(EditQuestion, on && n > 0);
    EnableEdit(EditAnswer, on && n > 0);
    MemoCueLabels->setEnabled(on && n > 0);
}

bool TFormMain::IsManualSweepRunning() const { return PlayState == psMakeEvp && RandomSource == RndSrcManual; }

bool TFormMain::DeviceBusy() const {
    // The handles count as well as the state: StopAudio sets psIdle at once, but the output device
    // stays open until its ring has drained. The live input handle is not looked at.
    return (PlayState != psIdle && PlayState != psNone) || WaveOutHandle != nullptr || WaveInHandle != nullptr;
}
