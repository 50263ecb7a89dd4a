// Playing the whole sound, pause, stop, and the device errors.

#include "engine_fixture.h"

#include "app/settings.h"

using namespace engine_test;

namespace {

// Plays a loaded sound on the simulated output device and follows it back to idle. StartMono loads
// the sound, and Play writes it to the device, where it moves only when a test advances it. The
// finished buffer comes back as a message, and once that has been handled the device is closed and
// the controls return to idle. The error tests make one device call fail and expect a message box
// with idle controls behind it.
class PlaybackTest : public EngineTest {};

TEST_F(PlaybackTest, PlayWritesOneBufferWithTheWholeSoundAndReturnsToIdle) {
    StartMono(Ramp(16000));  // 2 seconds
    FormMain->ButtonPlay->click();

    EXPECT_EQ(FormMain->PlayState, psPlayWav);
    // 16000 frames of 16-bit mono are 32000 bytes, sent in a single write and not in pieces.
    EXPECT_EQ(Calls("waveOutWrite"), 1);
    // Without a settings file the first device of the list is chosen.
    EXPECT_EQ(sim->log[std::size_t(FindCall("waveOutWrite"))], "waveOutWrite dev=0 32000");
    EXPECT_FALSE(FormMain->ButtonPlay->isEnabled());
    EXPECT_TRUE(FormMain->ButtonStop->isEnabled());
    EXPECT_TRUE(FormMain->MenuFilePause->isEnabled());

    // Nothing ends before the buffer is finished and its message handled. The closed device and
    // the idle controls checked below both follow from that.
    PlayHead();
    EXPECT_EQ(sim->Played(0), sound);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(FormMain->ButtonPlay->isEnabled());
    EXPECT_EQ(Calls("waveOutClose"), 1);
}

TEST_F(PlaybackTest, StopKeepsThePlayingControlsUntilTheBufferHasComeBack) {
    StartMono(Ramp(16000));
    FormMain->MenuFilePlay->trigger();
    // 100 of the 16000 frames are played, so the stop falls in the middle of the buffer.
    sim->AdvanceOutput(FormMain->WaveOutHandle, 100);
    FormMain->ButtonStop->click();

    // PlayState is idle at once, while the handle stays open and the controls still show playing.
    // PlayState alone therefore does not mean that the device is free for a new start.
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonStop->isEnabled());
    EXPECT_FALSE(FormMain->ButtonPlay->isEnabled());
    EXPECT_NE(FormMain->WaveOutHandle, nullptr);

    Deliver();
    EXPECT_TRUE(Idle());
    // The rest of the buffer was given back unplayed.
    EXPECT_EQ(sim->Played(0), Frames(0, 100));
}

TEST_F(PlaybackTest, PauseAndContinueThenPauseAndStopClearsThePause) {
    StartMono(Ramp(16000));
    FormMain->ButtonPlay->click();

    // Pausing by the button and by the menu item goes both ways here, and after each step the
    // marks of the two must agree.
    FormMain->ButtonPause->click();
    EXPECT_TRUE(FormMain->Paused);
    EXPECT_TRUE(FormMain->ButtonPause->isChecked());
    EXPECT_TRUE(FormMain->MenuFilePause->isChecked());
    EXPECT_FALSE(sim->CompleteHead(FormMain->WaveOutHandle));  // nothing moves while paused

    FormMain->MenuFilePause->trigger();
    EXPECT_FALSE(FormMain->Paused);
    EXPECT_FALSE(FormMain->ButtonPause->isChecked());
    EXPECT_FALSE(FormMain->MenuFilePause->isChecked());

    FormMain->MenuFilePause->trigger();
    ASSERT_TRUE(FormMain->Paused);
    EXPECT_TRUE(FormMain->ButtonPause->isChecked());
    FormMain->MenuFileStop->trigger();
    // The stop clears the pause and both marks at once, before the buffer is back. A pause left
    // standing would carry over to the next playback.
    EXPECT_FALSE(FormMain->Paused);
    EXPECT_FALSE(FormMain->ButtonPause->isChecked());
    EXPECT_FALSE(FormMain->MenuFilePause->isChecked());
    Deliver();
    EXPECT_TRUE(Idle());
}

TEST_F(PlaybackTest, DeviceThatRefusesTheFormatShowsOneBoxAndStaysIdle) {
    StartMono(Ramp(800));
    sim->SetFormatPolicy(platform::WaveDirection::Output, [](unsigned, const WAVEFORMATEX&) { return false; });
    // The box appears inside the click, so its answer has to be ready beforehand.
    ui.AnswerBox(platform::IDOK);
    FormMain->ButtonPlay->click();

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Wave Out Error");
    char text[256];
    waveOutGetErrorText(WAVERR_BADFORMAT, text, sizeof text);
    EXPECT_EQ(ui.boxes[0].text, QString(text));
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_TRUE(Idle());
    // Play first asks whether the format is supported. After a refusal it does not try the real
    // open.
    EXPECT_EQ(Calls("waveOutOpen"), 1);  // the probe only
}

TEST_F(PlaybackTest, FailedOpenAfterTheProbeAndFailedWriteLeaveNoDeviceOpen) {
    StartMono(Ramp(800));
    struct Case {
        const char* call;
        MMRESULT result;
    };
    // "waveOutOpen window" names the real open, so the query before it still succeeds. The other
    // two rows fail when the device is already open and has to be closed again.
    for (const Case& c : {Case{"waveOutOpen window", MMSYSERR_ALLOCATED}, Case{"waveOutWrite", MMSYSERR_NOMEM},
                          Case{"waveOutPrepareHeader", MMSYSERR_NOMEM}}) {
        SCOPED_TRACE(c.call);
        sim->ClearFailures();
        sim->Fail(c.call, c.result, 1);
        ui.AnswerBox(platform::IDOK);
        FormMain->ButtonPlay->click();
        // Messages may still be waiting after a failure; idle is checked once they have been
        // handled.
        Deliver();
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().caption, "Wave Out Error");
        EXPECT_TRUE(Idle());
        // The next row clicks Play again on the same sound, so a failure must not lose it.
        EXPECT_TRUE(FormMain->ButtonPlay->isEnabled());
    }
}

TEST_F(PlaybackTest, ChosenPlaybackDeviceIsOpened) {
    sim->SetDevices(platform::WaveDirection::Output, {"First", "Second"});
    StartMono(Ramp(800));
    // The box is filled by hand to match the new device list. The chosen index becomes the device
    // number, as dev=1 in the log shows.
    FormSettings->ComboBoxDevicePlayback->clear();
    FormSettings->ComboBoxDevicePlayback->addItems({"First", "Second"});
    FormSettings->ComboBoxDevicePlayback->setCurrentIndex(1);
    FormMain->ButtonPlay->click();
    EXPECT_EQ(sim->log[std::size_t(FindCall("waveOutOpen"))], "waveOutOpen dev=1 8000/16/1 query");
    PlayHead();
    EXPECT_EQ(sim->Played(1), sound);
}

TEST_F(PlaybackTest, RecordInErrorBoxShowsTheInputText) {
    StartMono(Ramp(8));
    ui.AnswerBox(platform::IDOK);
    // Called directly, since this fixture plays but does not record. Caption and text must be
    // those of the input side, not of the output.
    FormMain->ShowWaveInError(MMSYSERR_NODRIVER);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    char text[256];
    waveInGetErrorText(MMSYSERR_NODRIVER, text, sizeof text);
    EXPECT_EQ(ui.boxes[0].text, QString(text));
}

}  // namespace
