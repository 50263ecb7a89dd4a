// Live audio input on the simulated input device: the buffer becomes the
// sound once it is full, EVPs are cut from it while it refills, and switching
// off closes every device.

#include "input_fixture.h"

#include "app/settings.h"

using namespace engine_test;

namespace {

// Live input has a device handle of its own, apart from the one that recording uses, and Live()
// returns it for the simulator calls. SwitchOn queues the answer to the parameters dialog before
// it triggers the menu item, because the dialog is modal and is answered while the trigger is
// still running.
class LiveInputTest : public InputTest {
protected:
    // 1 s at 8000 Hz, mono 16 bit: 8000 frames.
    void SwitchOn(int seconds = 1) {
        Open();
        AnswerParameters("8000", 1, 16, seconds);
        FormMain->MenuExtrasLive->trigger();
    }
    HWAVEIN Live() const { return FormMain->LiveWaveInHandle; }
};

TEST_F(LiveInputTest, TheFullBufferBecomesTheLiveSoundAndIsQueuedAgain) {
    // One second is 8000 frames of two bytes, so each string fills the buffer exactly once. The
    // different seeds tell the two fills apart.
    const std::string first = InputBytes(16000), second = InputBytes(16000, 5);
    sim->AppendInput(0, first + second);
    SwitchOn();
    EXPECT_TRUE(FormMain->MenuExtrasLive->isChecked());
    EXPECT_TRUE(FormMain->LiveActive);
    EXPECT_TRUE(FormMain->LiveBufferPending);
    EXPECT_EQ(FormMain->DataSize, 16000);
    EXPECT_EQ(FormMain->windowTitle(), "Initializing Live Audio Mode ...");
    // The size of the buffer is known from the start, but it does not count as a loaded sound
    // until the first fill has arrived, so no EVP can be started from it yet.
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_FALSE(FormMain->ButtonRndPlay->isEnabled());
    EXPECT_TRUE(HasLog("waveInOpen dev=0 8000/16/1 window"));
    EXPECT_TRUE(HasLog("waveInAddBuffer dev=0 16000"));
    // The dialog opened for live input shows the buffer time.
    EXPECT_TRUE(FormRecParam->GroupBoxLiveAudioSource->isVisibleTo(FormRecParam));
    EXPECT_FALSE(FormRecParam->GroupBoxAmplitude->isVisibleTo(FormRecParam));

    ASSERT_TRUE(sim->CompleteHead(Live()));
    Deliver();
    EXPECT_EQ(Sound(), first);
    EXPECT_TRUE(FormMain->WavLoaded);
    EXPECT_FALSE(FormMain->WavModified);
    EXPECT_EQ(FormMain->windowTitle(), "Live Audio Source - " + FormMain->MainCaption);
    EXPECT_EQ(FormMain->StatusBarPanels[2]->text(), "Time: 0:00:01.000");
    EXPECT_TRUE(FormMain->ButtonRndPlay->isEnabled());
    for (QWidget* off : {static_cast<QWidget*>(FormMain->ButtonOpen), static_cast<QWidget*>(FormMain->ButtonSave),
                         static_cast<QWidget*>(FormMain->ButtonRecord), static_cast<QWidget*>(FormMain->ButtonPlay)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_FALSE(FormMain->MenuExtrasReverse->isEnabled());
    EXPECT_TRUE(FormMain->LiveBufferPending);
    // One call queued the empty buffer at the start, the other queued it again after the first
    // fill. Without the second call the input would stop after one second.
    EXPECT_EQ(Calls("waveInAddBuffer"), 2);

    ASSERT_TRUE(sim->CompleteHead(Live()));
    Deliver();
    EXPECT_EQ(Sound(), second);
}

TEST_F(LiveInputTest, EvpsAreCutFromTheLatestInputAndOffClosesEveryDevice) {
    const std::string first = InputBytes(16000), second = InputBytes(16000, 9);
    sim->AppendInput(0, first + second);
    SwitchOn();
    ASSERT_TRUE(sim->CompleteHead(Live()));
    Deliver();

    // Zero-crossing adjustment would move the borders off the grid, and the segments could no
    // longer be cut out of the fills by number.
    FormMain->CheckBoxZeroCrossAdjust->setChecked(false);
    SetSpin(FormMain->CSpinEditSegDuration, 100);  // 800 frames: ten segments
    // Results 2 and 7 fill the ring and 1 is drawn after the first played buffer, all from the
    // first fill. Result 4 is drawn after the second fill and must bring its bytes.
    source.Results({2, 7, 1, 4});
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    PlayHead();
    // A fill during the EVP keeps it running; segments chosen after it come from it.
    ASSERT_TRUE(sim->CompleteHead(Live()));
    Deliver();
    EXPECT_EQ(FormMain->PlayState, psMakeEvp);
    EXPECT_TRUE(FormMain->ButtonStop->isEnabled());
    EXPECT_FALSE(FormMain->ButtonRndPlay->isEnabled());
    PlayHead();
    PlayHead();
    PlayHead();
    auto segment = [](const std::string& fill, int k) { return fill.substr(std::size_t(k) * 1600, 1600); };
    // The device may read a queued segment after the fill overwrote part of
    // it; those bytes are the newer input, so only whole segments are compared.
    const std::string played = sim->Played(0);
    ASSERT_EQ(played.size(), 4u * 1600);
    EXPECT_TRUE(played.substr(0, 3200) == segment(first, 2) + segment(first, 7));
    // Bytes 3200 to 4799 are left out. They belong to segment 1, which was waiting behind segment
    // 7 when the second fill came.
    EXPECT_TRUE(played.substr(4800) == segment(second, 4));

    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_TRUE(FormMain->MenuExtrasLive->isEnabled());
    // The same menu item switches live input off again. The sound goes with it, since it was the
    // input buffer itself.
    FormMain->MenuExtrasLive->trigger();
    Deliver();
    EXPECT_FALSE(FormMain->MenuExtrasLive->isChecked());
    EXPECT_FALSE(FormMain->LiveActive);
    EXPECT_FALSE(FormMain->LiveBufferPending);
    EXPECT_TRUE(sim->OpenInputs().empty());
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->SampleData, nullptr);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonOpen->isEnabled());
}

// A sound is loaded first to show that cancelling does not bring it back: the program ends up
// idle, without a sound and without having opened an input device.
TEST_F(LiveInputTest, CancellingTheDialogLeavesLiveInputOff) {
    StartMono(Ramp(100));
    ui.AnswerModal([](QDialog&) { return platform::mrCancel; });
    FormMain->MenuExtrasLive->trigger();
    EXPECT_FALSE(FormMain->MenuExtrasLive->isChecked());
    EXPECT_FALSE(FormMain->LiveActive);
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_EQ(Calls("waveInOpen"), 0);
}

TEST_F(LiveInputTest, ADeviceThatDoesNotOpenLeavesLiveInputOff) {
    Open();
    // The failure is set for one call, and the answer to the error box must be waiting before the
    // trigger, because the box appears while the trigger is running.
    sim->Fail("waveInOpen window", MMSYSERR_NODRIVER, 1);
    AnswerParameters("8000", 1, 16, 1);
    ui.AnswerBox(platform::IDOK);
    FormMain->MenuExtrasLive->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    EXPECT_FALSE(FormMain->MenuExtrasLive->isChecked());
    EXPECT_FALSE(FormMain->LiveActive);
    EXPECT_EQ(FormMain->SampleData, nullptr);
    EXPECT_TRUE(sim->OpenInputs().empty());
    EXPECT_TRUE(FormMain->ButtonOpen->isEnabled());
}

// The buffer is already queued when the start fails, so it has to be taken back by a reset. Its
// message arrives after live input is off and must not be added to the recording chain.
TEST_F(LiveInputTest, AFailedStartAfterTheBufferWasQueuedSwitchesOffCleanly) {
    Open();
    sim->Fail("waveInStart", MMSYSERR_ALLOCATED, 1);
    AnswerParameters("8000", 1, 16, 1);
    ui.AnswerBox(platform::IDOK);
    FormMain->MenuExtrasLive->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    EXPECT_FALSE(FormMain->LiveBufferPending);
    EXPECT_FALSE(FormMain->LiveActive);
    EXPECT_TRUE(sim->OpenInputs().empty());
    // The buffer the reset handed back belongs to no recording.
    Deliver();
    EXPECT_EQ(FormMain->RecordChainHead, nullptr);
    EXPECT_FALSE(FormMain->MenuExtrasLive->isChecked());
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->PlayState, psIdle);
}

TEST_F(LiveInputTest, AFailedReArmStopsTheEvpAndSwitchesOff) {
    SwitchOn();
    ASSERT_TRUE(sim->CompleteHead(Live()));
    Deliver();
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    // The first queueing and the one after the first fill have succeeded by now, so the failure
    // hits the third, while an EVP is reading from the buffer. The run has to end and its output
    // close before the buffer can go.
    sim->Fail("waveInAddBuffer", MMSYSERR_NOMEM, 1);
    ui.AnswerBox(platform::IDOK);
    ASSERT_TRUE(sim->CompleteHead(Live()));
    Deliver();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    EXPECT_FALSE(FormMain->LiveActive);
    EXPECT_TRUE(sim->OpenInputs().empty());
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_FALSE(FormMain->MenuExtrasLive->isChecked());
}

// 96000 * 2 channels * 2 bytes * 10000 s is 3,840,000,000 bytes, above 2^31. The box must show the
// full number, not a wrapped one, and no buffer or device may be left behind.
TEST_F(LiveInputTest, ABufferOfTwoGigabytesOrMoreIsRefused) {
    Open();
    // 96000 Hz stereo 16 bit for 10000 s: 3.84e9 bytes.
    AnswerParameters("96000", 2, 16, 10000);
    ui.AnswerBox(platform::IDOK);
    FormMain->MenuExtrasLive->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_TRUE(ui.boxes[0].text.contains("3840000000"));
    EXPECT_FALSE(FormMain->MenuExtrasLive->isChecked());
    EXPECT_FALSE(FormMain->LiveActive);
    EXPECT_EQ(FormMain->SampleData, nullptr);
    EXPECT_TRUE(sim->OpenInputs().empty());
}

TEST_F(LiveInputTest, TheLiveDeviceOfTheSettingsIsUsed) {
    sim->SetDevices(platform::WaveDirection::Input, {"Line in", "Microphone"});
    Open();
    FormSettings->ComboBoxDeviceLiveAudioSource->setCurrentIndex(1);
    AnswerParameters("8000", 1, 8, 1);
    FormMain->MenuExtrasLive->trigger();
    EXPECT_TRUE(HasLog("waveInOpen dev=1 8000/8/1 window"));
    // Here live input is switched off before the first fill, with the buffer still queued, and the
    // device must be closed without a further Deliver.
    FormMain->MenuExtrasLive->trigger();
    EXPECT_TRUE(sim->OpenInputs().empty());
}

TEST_F(LiveInputTest, ClosingTheProgramSwitchesLiveInputOff) {
    SwitchOn();
    ASSERT_TRUE(sim->CompleteHead(Live()));
    Deliver();
    EXPECT_TRUE(FormMain->close());
    EXPECT_TRUE(sim->OpenInputs().empty());
    EXPECT_TRUE(FormMain->LastWavFile.isEmpty());
    // Live input is not a file: closing asks nothing about saving it and leaves no file name
    // behind to be remembered.
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
