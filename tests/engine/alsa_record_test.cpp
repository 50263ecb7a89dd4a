// A short recording on ALSA's "null" capture device, which needs no sound
// card: the real backend's thread captures into the ring and the returned
// blocks drive the chain until Stop joins it.

#include "input_fixture.h"

#include "alsa_null.h"
#include "app/settings.h"

using namespace engine_test;

namespace {

class AlsaRecordTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        REQUIRE_ALSA_NULL(UseAlsaNull() ? MMSYSERR_NOERROR : MMSYSERR_ERROR, "the null devices");
    }
    void TearDown() override {
        testing_support::DestroyForms();
        platform::SetWaveBackend(nullptr);
        platform::InstallSimulatedWave();
    }
};

TEST_F(AlsaRecordTest, RecordsSomeBuffersAndStopsCleanly) {
    Open();
    FormSettings->ComboBoxDeviceRecord->clear();
    FormSettings->ComboBoxDeviceRecord->addItem("null");
    FormSettings->ComboBoxDeviceRecord->setCurrentIndex(0);
    // At 8000 Hz, mono and 16 bits, 100 ms is 800 samples or 1600 bytes, the unit of the size
    // checks below.
    FormSettings->EditRecBufferTimeMilliseconds->SetValue(100);
    Record("8000", 1, 16);
    // Five buffers of 100 ms come back within a few seconds.
    EXPECT_TRUE(RunUntil([] { return FormMain->DataSize >= 5 * 1600; }, 5000));
    EXPECT_EQ(FormMain->RecordChunksQueued, 2);

    FormMain->ButtonStop->click();
    // Stop does not finish within the click, so the event loop has to run until the handle is
    // gone.
    EXPECT_TRUE(RunUntil([] { return FormMain->WaveInHandle == nullptr; }, 3000));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->WavLoaded);
    EXPECT_GE(FormMain->DataSize, 5 * 1600);
    // A mono 16-bit frame has 2 bytes; an odd size would mean a sample cut in half.
    EXPECT_EQ(FormMain->DataSize % 2, 0);
    EXPECT_EQ(FormMain->RecordChainHead, nullptr);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
}

TEST_F(AlsaRecordTest, TheNoiseSourceDrawsFromTheNullDevice) {
    Open();
    FormSettings->ComboBoxDeviceRandomSource->clear();
    FormSettings->ComboBoxDeviceRandomSource->addItem("null");
    FormSettings->ComboBoxDeviceRandomSource->setCurrentIndex(0);
    FormMain->MenuPrefRndSrcSoundcard->trigger();
    // Only the range can be checked, 0 to 999 for a limit of 1000, since the values depend on the
    // device.
    for (int i = 0; i < 3; ++i) {
        const std::int32_t n = FormMain->GetRandomNumber(1000);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 1000);
    }
    EXPECT_FALSE(FormMain->AbortEvp);
    EXPECT_TRUE(ui.boxes.empty());
    FormMain->StopAudio();
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
}

}  // namespace
