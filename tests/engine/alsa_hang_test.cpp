// The program on a real ALSA device that stops answering (a "file" PCM whose
// FIFO nobody serves, or stops serving): a run ends by itself with its box,
// the next Play on the hung device is refused at once, and Stop, the
// sound-card random source and the end of the program all come back within
// a bound, and the window is idle again.

#include "input_fixture.h"

#include "alsa_null.h"
#include "app/settings.h"
#include "hanging_pcm.h"

#include <optional>

using namespace engine_test;

namespace {

// Well above the two seconds a wave call waits for a device.
constexpr qint64 kBoundMs = 4500;

class AlsaHangTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        REQUIRE_ALSA_NULL(UseAlsaNull() ? MMSYSERR_NOERROR : MMSYSERR_ERROR, "the null devices");
        pcm.emplace(dir.path().string(), true);
        platform::SetWaveBackend(platform::MakeAlsaWaveBackend({"tvhang_out"}, {"tvhang_in"}, pcm->Config()));
    }
    void TearDown() override {
        testing_support::DestroyForms();
        platform::SetWaveBackend(nullptr);
        if (pcm) {
            EXPECT_TRUE(pcm->Release()) << "a thread left blocked never finished";
        }
        platform::InstallSimulatedWave();
    }

    // Plays the sound until the device's thread blocks in its write.
    void PlayUntilTheDeviceHangs() {
        StartMono(Ramp(16000));  // 2 s
        ASSERT_EQ(FormSettings->ComboBoxDevicePlayback->itemText(0), "tvhang_out");
        FormMain->ButtonPlay->click();
        ASSERT_EQ(FormMain->PlayState, psPlayWav);
        ASSERT_TRUE(RunUntil([this] { return pcm->Waiting() >= 2048; }, 5000));
        RunUntil([] { return false; }, 500);
        ASSERT_EQ(FormMain->PlayState, psPlayWav);
    }

    // Runs action, expecting it back within the bound.
    template <class Action>
    static void Timed(const char* what, Action action) {
        QElapsedTimer timer;
        timer.start();
        action();
        EXPECT_LT(timer.elapsed(), kBoundMs) << what;
    }

    // Stops serving the FIFOs and runs the event loop until the run's box;
    // the time that took.
    qint64 StopServingUntilTheBox() {
        pcm->StopServing();
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(RunUntil([this] { return !ui.boxes.empty(); }, 8000));
        return timer.elapsed();
    }

    static std::string ErrorText(MMRESULT error) {
        char text[256];
        waveOutGetErrorText(error, text, sizeof text);
        return text;
    }

    std::optional<testing_support::HangingPcm> pcm;
};

// Well within the two seconds a hang takes, and the watchdog's look.
constexpr qint64 kFailureBoundMs = 3500;

TEST_F(AlsaHangTest, APlaybackWhoseDeviceStopsEndsWithItsBoxAndTheNextPlayIsRefused) {
    pcm->Serve();
    StartMono(Ramp(32000));  // 4 s
    FormMain->ButtonPlay->click();
    ASSERT_EQ(FormMain->PlayState, psPlayWav);
    RunUntil([] { return false; }, 300);
    ui.AnswerBox(platform::IDOK);
    EXPECT_LT(StopServingUntilTheBox(), kFailureBoundMs);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Wave Out Error");
    EXPECT_EQ(ui.boxes[0].text.toStdString(), ErrorText(MMSYSERR_ERROR));
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_TRUE(RunUntil([] { return FormMain->WaveOutHandle == nullptr; }, 1000));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    ASSERT_TRUE(FormMain->ButtonPlay->isEnabled());
    EXPECT_EQ(ui.boxes.size(), 1u);

    // Its thread is still stuck: Play is refused with the same box at once.
    ui.AnswerBox(platform::IDOK);
    Timed("Play again", [] { FormMain->ButtonPlay->click(); });
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].caption, "Wave Out Error");
    EXPECT_EQ(ui.boxes[1].text.toStdString(), ErrorText(MMSYSERR_ERROR));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_EQ(FormMain->WaveOutHandle, nullptr);
}

TEST_F(AlsaHangTest, AnEvpWhoseDeviceStopsEndsWithItsBox) {
    pcm->Serve();
    StartMono(Ramp(16000));
    SetSpin(FormMain->CSpinEditSegDuration, 100);
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    RunUntil([] { return false; }, 300);
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    ui.AnswerBox(platform::IDOK);
    EXPECT_LT(StopServingUntilTheBox(), kFailureBoundMs);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Wave Out Error");
    EXPECT_EQ(ui.boxes[0].text.toStdString(), ErrorText(MMSYSERR_ERROR));
    EXPECT_TRUE(RunUntil([] { return FormMain->WaveOutHandle == nullptr; }, 1000));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonRndPlay->isEnabled());
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(AlsaHangTest, ARecordingWhoseDeviceStopsKeepsWhatItCapturedWithItsBox) {
    pcm->Serve();
    Open();
    ASSERT_EQ(FormSettings->ComboBoxDeviceRecord->itemText(0), "tvhang_in");
    FormSettings->ComboBoxDeviceRecord->setCurrentIndex(0);
    FormSettings->EditRecBufferTimeMilliseconds->SetValue(100);
    Record("8000", 1, 16);
    ASSERT_TRUE(RunUntil([] { return FormMain->DataSize >= 2 * 1600; }, 3000));
    ui.AnswerBox(platform::IDOK);
    EXPECT_LT(StopServingUntilTheBox(), kFailureBoundMs);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    EXPECT_EQ(ui.boxes[0].text,
              "The recording ended because the sound device stopped answering. "
              "Everything recorded until then is kept.");
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_TRUE(RunUntil([] { return FormMain->WaveInHandle == nullptr; }, 1000));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->WavLoaded);
    EXPECT_GE(FormMain->DataSize, 2 * 1600);
    EXPECT_EQ(FormMain->DataSize % 2, 0);
    EXPECT_EQ(FormMain->RecordChainHead, nullptr);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(AlsaHangTest, StopOfAPlaybackThatHangsReturnsAndTheWindowIsIdleAgain) {
    PlayUntilTheDeviceHangs();
    Timed("Stop", [] { FormMain->ButtonStop->click(); });
    EXPECT_TRUE(RunUntil([] { return FormMain->WaveOutHandle == nullptr; }, 1000));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonPlay->isEnabled());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AlsaHangTest, TheProgramEndsWhileAPlaybackHangs) {
    PlayUntilTheDeviceHangs();
    Timed("close", [] { FormMain->close(); });
    EXPECT_FALSE(FormMain->isVisible());
    Timed("forms destroyed", [] { testing_support::DestroyForms(); });
}

TEST_F(AlsaHangTest, TheSoundCardSourceOnACaptureThatHangsShowsItsBox) {
    Open();
    FormMain->MenuPrefRndSrcSoundcard->trigger();
    ASSERT_EQ(FormSettings->ComboBoxDeviceRandomSource->itemText(0), "tvhang_in");
    FormSettings->ComboBoxDeviceRandomSource->setCurrentIndex(0);
    ui.AnswerBox(platform::IDOK);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
    EXPECT_LT(timer.elapsed(), FormMain->NoiseTimeoutMs + kBoundMs);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].text, "Couldn't read any wave data from the sound card.");
    EXPECT_TRUE(FormMain->AbortEvp);
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
}

}  // namespace
