// The program on a real ALSA device that stops answering (a "file" PCM whose
// FIFO nobody serves): Stop, the sound-card random source and the end of the
// program all come back within a bound, and the window is idle again.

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

    std::optional<testing_support::HangingPcm> pcm;
};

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
