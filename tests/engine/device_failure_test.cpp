// A sound device that fails for good in the middle of a run (pulled out,
// a driver error): each kind of run ends by itself, with one box, keeping
// what it must keep.

#include "input_fixture.h"

#include "app/settings.h"

#include <QDialog>

using namespace engine_test;

namespace {

std::string ErrorText(MMRESULT error) {
    char text[256];
    waveOutGetErrorText(error, text, sizeof text);
    return text;
}

class DeviceFailureTest : public InputTest {
protected:
    void FailOutput(MMRESULT error = MMSYSERR_ERROR) {
        ui.AnswerBox(platform::IDOK);
        sim->FailDevice(platform::WaveDirection::Output, 0, error);
        Deliver();
    }
    void FailInput(MMRESULT error = MMSYSERR_ERROR) {
        ui.AnswerBox(platform::IDOK);
        sim->FailDevice(platform::WaveDirection::Input, 0, error);
        Deliver();
    }
    void ExpectOneBox(const QString& caption, const std::string& text) const {
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, caption);
        EXPECT_EQ(ui.boxes[0].text.toStdString(), text);
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    }

    // An EVP of 100 ms segments recorded into the session: seven queued,
    // five of them played.
    void RecordSevenSegments() {
        StartMono(Ramp(8000));
        FormMain->SessionRecordMode = true;
        SetSpin(FormMain->CSpinEditSegDuration, 100);
        source.Results({0, 1, 2, 3, 4, 5, 6});
        ui.AnswerModal([](QDialog&) { return platform::mrOk; });
        FormMain->ButtonRndPlay->click();
        ASSERT_TRUE(FormMain->SequenceRecording);
        for (int i = 0; i < 5; ++i) PlayHead();
        ASSERT_EQ(FormMain->SegmentsQueued, 7);
    }
};

// The box shows the text of the error the device gave.
TEST_F(DeviceFailureTest, APlaybackEndsWithTheBoxOfTheDevicesError) {
    for (const MMRESULT error : {MMSYSERR_ERROR, MMSYSERR_NODRIVER}) {
        SCOPED_TRACE(error);
        ui.boxes.clear();
        if (!FormMain || !FormMain->WavLoaded) StartMono(Ramp(16000));
        FormMain->ButtonPlay->click();
        ASSERT_EQ(FormMain->PlayState, psPlayWav);
        sim->AdvanceOutput(FormMain->WaveOutHandle, 1000);
        FailOutput(error);
        ExpectOneBox("Wave Out Error", ErrorText(error));
        EXPECT_TRUE(Idle());
        EXPECT_TRUE(FormMain->ButtonPlay->isEnabled());
        EXPECT_TRUE(FormMain->WavLoaded);
    }
}

TEST_F(DeviceFailureTest, APausedPlaybackEndsTooAndThePauseIsCleared) {
    StartMono(Ramp(16000));
    FormMain->ButtonPlay->click();
    FormMain->ButtonPause->click();
    ASSERT_TRUE(FormMain->Paused);
    FailOutput();
    ExpectOneBox("Wave Out Error", ErrorText(MMSYSERR_ERROR));
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(FormMain->Paused);
    EXPECT_FALSE(FormMain->ButtonPause->isChecked());
}

// The buffers the failure hands back were not heard, bar the one sounding:
// the entry is cut back as after a Stop at the same point.
TEST_F(DeviceFailureTest, AnEvpRecordedIntoTheSessionIsCutBackToWhatWasHeard) {
    RecordSevenSegments();
    const int draws = int(source.bounds.size());
    FailOutput();
    ExpectOneBox("Wave Out Error", ErrorText(MMSYSERR_ERROR));
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(FormMain->SequenceRecording);
    EXPECT_EQ(int(source.bounds.size()), draws) << "a buffer handed back was refilled";
    EXPECT_TRUE(AllSlotBlocksFreed());
    ASSERT_EQ(FormMain->SequenceCount, 1);
    const std::vector<Heard> expected = {{1, 0, 800},    {2, 800, 800},  {3, 1600, 800},
                                         {4, 2400, 800}, {5, 3200, 800}, {6, 4000, 800}};
    EXPECT_EQ(Segments(FormMain->SessionTail), expected);
}

// The device fails while a refill waits for its draw, with two completions
// held back meanwhile: those two buffers had played to their end and stay
// heard; only the one handed back by the failure was cut short.
TEST_F(DeviceFailureTest, AFailureDuringADrawKeepsTheBuffersThatHadFinished) {
    StartMono(Ramp(8000));
    FormMain->SessionRecordMode = true;
    SetSpin(FormMain->CSpinEditSegDuration, 50);  // 400 frames, four slots
    source.Results({0, 1, 2, 3, 4});
    source.During([this] {
        PlayHead();
        PlayHead();
        FailOutput();
    });
    ui.AnswerModal([](QDialog&) { return platform::mrOk; });
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->BufferCount, 4);
    ASSERT_EQ(FormMain->SegmentsQueued, 4);
    PlayHead();  // the refill of its slot draws, and the rest happens meanwhile
    ExpectOneBox("Wave Out Error", ErrorText(MMSYSERR_ERROR));
    Deliver();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(FormMain->SegmentsQueued, 4) << "a segment was queued after the failure";
    ASSERT_EQ(FormMain->SequenceCount, 1);
    const std::vector<Heard> expected = {{1, 0, 400}, {2, 400, 400}, {3, 800, 400}, {4, 1200, 400}};
    EXPECT_EQ(Segments(FormMain->SessionTail), expected);
}

TEST_F(DeviceFailureTest, ASessionReplayEndsWithTheBox) {
    RecordSevenSegments();
    FormMain->ButtonStop->click();
    Deliver();
    ASSERT_TRUE(Idle());
    FormMain->PlaySequences(FormMain->SessionTail, 1);
    ASSERT_EQ(FormMain->PlayState, psPlaySequences);
    PlayHead();
    FailOutput();
    ExpectOneBox("Wave Out Error", ErrorText(MMSYSERR_ERROR));
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(AllSlotBlocksFreed());
}

// Everything captured until the failure becomes the new sound, as after a
// Stop, and a box says why the recording ended.
TEST_F(DeviceFailureTest, ARecordingKeepsWhatWasCapturedAndSaysWhyItEnded) {
    StartMono({1, 2, 3, 4, 5, 6, 7, 8}, 8000, {{2, 3, 0, "old"}});
    FormRecParam->CheckBoxNormalize->setChecked(false);
    FormSettings->EditRecBufferTimeMilliseconds->SetValue(100);
    // 40 Hz, mono, 16 bit: buffers of 4 frames; 2.5 buffers come in.
    sim->AppendInput(0, InputBytes(20));
    Record("40", 1, 16);
    Capture(10, 4);
    FailInput();
    ExpectOneBox("Record In Error",
                 "The recording ended because the sound device stopped answering. "
                 "Everything recorded until then is kept.");
    EXPECT_EQ(Sound(), InputBytes(20));
    EXPECT_EQ(FormMain->DataSize, 20);
    EXPECT_TRUE(FormMain->WavLoaded);
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_EQ(FormMain->CueCount, 0);
    EXPECT_EQ(FormMain->RecordChainHead, nullptr);
    EXPECT_EQ(FormMain->WaveInHandle, nullptr);
    EXPECT_TRUE(NoInputOpen());
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
}

// Live input ends with its own box, and the EVP cut from it with it.
TEST_F(DeviceFailureTest, LiveInputSwitchesOffWithItsBox) {
    sim->AppendInput(0, InputBytes(16000));
    Open();
    AnswerParameters("8000", 1, 16, 1);
    FormMain->MenuExtrasLive->trigger();
    ASSERT_TRUE(sim->CompleteHead(FormMain->LiveWaveInHandle));
    Deliver();
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    FailInput();
    ExpectOneBox("Record In Error", ErrorText(MMSYSERR_ERROR));
    EXPECT_FALSE(FormMain->MenuExtrasLive->isChecked());
    EXPECT_FALSE(FormMain->LiveActive);
    EXPECT_FALSE(FormMain->LiveBufferPending);
    EXPECT_TRUE(NoInputOpen());
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonOpen->isEnabled());
}

// A device that fails after the run has ended (a Stop, whose buffers have
// not all come back yet) adds no box.
TEST_F(DeviceFailureTest, AFailureAfterAStopShowsNoBox) {
    StartMono(Ramp(16000));
    FormMain->ButtonPlay->click();
    FormMain->ButtonStop->click();
    sim->FailDevice(platform::WaveDirection::Output, 0, MMSYSERR_ERROR);
    Deliver();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(Idle());
}

}  // namespace
