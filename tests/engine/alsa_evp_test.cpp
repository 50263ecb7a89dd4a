// A short EVP on ALSA's "null" device, which needs no sound card: the real
// backend's threads play the ring and its completions drive the refills.

#include "engine_fixture.h"

#include "alsa_null.h"
#include "app/settings.h"

using namespace engine_test;

namespace {

class AlsaEvpTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        REQUIRE_ALSA_NULL(UseAlsaNull() ? MMSYSERR_NOERROR : MMSYSERR_ERROR, "the null devices");
    }
    void TearDown() override {
        testing_support::DestroyForms();
        platform::SetWaveBackend(nullptr);
        platform::InstallSimulatedWave();
    }
};

TEST_F(AlsaEvpTest, ShortEvpPlaysRefillsAndStopsCleanly) {
    StartMono(Ramp(8000));
    FormSettings->ComboBoxDevicePlayback->clear();
    FormSettings->ComboBoxDevicePlayback->addItem("null");
    FormSettings->ComboBoxDevicePlayback->setCurrentIndex(0);
    SetSpin(FormMain->CSpinEditSegDuration, 40);  // 5 slots of 40 ms
    FormMain->CheckBoxCrossFade->setChecked(true);
    SetRandomDrawHook({});

    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    ASSERT_EQ(FormMain->BufferCount, 5);
    // Twelve buffers of 40 ms come back within a few seconds.
    EXPECT_TRUE(RunUntil([] { return FormMain->SegmentsQueued >= 5 + 12; }, 5000));
    EXPECT_EQ(FormMain->BuffersQueued, 5);

    FormMain->ButtonStop->click();
    EXPECT_TRUE(RunUntil([] { return FormMain->WaveOutHandle == nullptr; }, 3000));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_EQ(FormMain->BuffersQueued, 0);
    EXPECT_TRUE(FormMain->ButtonRndPlay->isEnabled());
    EXPECT_TRUE(AllSlotBlocksFreed());
}

}  // namespace
