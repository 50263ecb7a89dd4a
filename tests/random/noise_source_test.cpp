// The sound-card random source on the simulated input device: the format it
// asks for, the numbers it draws from the captured noise, the boost and the
// meter, and what ends a capture.

#include "engine/input_fixture.h"

#include "app/settings.h"

#include <QTimer>

using namespace engine_test;

namespace {

// Draws numbers through FormMain->GetRandomNumber while a simulated input device plays the sound
// card, then checks the device's call log, the form's state and the message boxes shown. SetUp
// opens the program and picks the sound card as the source, so each test starts with that choice
// made and the device still closed. GetRandomNumber waits for captured frames, so a test must
// queue the delivery, a stop or a device failure beforehand, and that event then fires inside the
// wait. Answers to message boxes are likewise set up before the call that shows them.
class NoiseSourceTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Open();
        FormMain->MenuPrefRndSrcSoundcard->trigger();
    }
    // The input delivers `frames` while the source waits for them.
    static void DeliverWhileWaiting(platform::SimWave* sim, std::uint64_t frames) {
        // The zero-delay timer does nothing until an event loop runs, which first happens inside
        // the source's wait. The lambda copies its arguments because it runs after this function
        // has returned.
        QTimer::singleShot(0, FormMain, [sim, frames] { sim->AdvanceInput(frames); });
    }
};

TEST_F(NoiseSourceTest, SelectingTheSoundCardShowsTheLevelWindow) {
    EXPECT_EQ(FormMain->RandomSource, RndSrcSoundcard);
    EXPECT_TRUE(FormMain->MenuPrefRndSrcSoundcard->isChecked());
    EXPECT_TRUE(FormRecLevel->isVisible());
    // The device opens with the first number, not with the choice.
    EXPECT_EQ(Calls("waveInOpen"), 0);
}

// Just the first sample of each capture is non-zero, and the number follows it: a sample of 0
// would give 32768 * 1000 / 65536 = 500 instead.
TEST_F(NoiseSourceTest, EachNumberComesFromAFreshCaptureOfTheDevice) {
    std::vector<int> first(32, 0), second(32, 0);
    first[0] = -32768;
    second[0] = 32767;
    sim->AppendInput(0, Samples16(first) + Samples16(second));
    // With no sound loaded the best rate is taken whatever the option says.
    FormMain->MenuPrefRndSrcRecBest->setChecked(false);
    DeliverWhileWaiting(sim, 32);
    EXPECT_EQ(FormMain->GetRandomNumber(1000), 0);  // (-32768 + 32768) * 1000 / 65536
    EXPECT_TRUE(FormMain->NoiseDeviceOpen);
    EXPECT_TRUE(HasLog("waveInOpen dev=0 44100/16/1 query"));
    EXPECT_TRUE(HasLog("waveInOpen dev=0 44100/16/1"));
    // 64 bytes hold the 32 samples of 16-bit mono that make up one capture, which is why the tests
    // deliver 32 frames per number.
    EXPECT_TRUE(HasLog("waveInAddBuffer dev=0 64"));
    EXPECT_EQ(FormMain->RandomCount, 32);
    DeliverWhileWaiting(sim, 32);
    // (32767 + 32768) * 1000 / 65536 is 999.98, cut to 999, so the top sample still stays below
    // the limit.
    EXPECT_EQ(FormMain->GetRandomNumber(1000), 999);
    EXPECT_EQ(Calls("waveInOpen"), 2);  // opened once, query and open
    EXPECT_EQ(Calls("waveInStop"), 0);
    EXPECT_FALSE(FormMain->AbortEvp);
    EXPECT_EQ(FormRecLevel->CGaugeLevel->Progress(), 300);
    EXPECT_TRUE(ui.boxes.empty());
}

// In the third case the device refuses 44100 Hz, so the query for the best rate fails and the
// source opens at 8000 Hz instead.
TEST_F(NoiseSourceTest, TheFormatFollowsTheBestRateOptionAndTheLoadedSound) {
    const struct {
        bool best;
        bool refuse44100;
        const char* first;
        const char* opened;
    } cases[] = {{true, false, "44100/16/1 query", "44100/16/1"},
                 {false, false, "8000/16/1 query", "8000/16/1"},
                 {true, true, "44100/16/1 query", "8000/16/1"}};
    for (const auto& c : cases) {
        sim->log.clear();
        sim->SetFormatPolicy(platform::WaveDirection::Input, [&](unsigned, const WAVEFORMATEX& f) {
            return !(c.refuse44100 && f.nSamplesPerSec == 44100);
        });
        // Loaded in the first round and kept for the others; without a sound the best-rate option
        // would have no effect.
        if (!FormMain->WavLoaded) {
            const QString path = dir.file("rate.wav");
            testing_support::WriteBytes(path.toStdString(), Wav(1, 8000, Samples16(Ramp(100))));
            ASSERT_EQ(FormMain->LoadWavFile(path), 0);
        }
        FormMain->MenuPrefRndSrcRecBest->setChecked(c.best);
        // The previous round ended with StopAudio, so the abort flag is cleared before the next
        // draw.
        FormMain->AbortEvp = false;
        DeliverWhileWaiting(sim, 32);
        FormMain->GetRandomNumber(10);
        // The log was emptied at the start of the round, so its first entry shows which format was
        // asked about first.
        EXPECT_EQ(sim->log.at(0), std::string("waveInOpen dev=0 ") + c.first) << c.opened;
        EXPECT_TRUE(HasLog(std::string("waveInOpen dev=0 ") + c.opened)) << c.opened;
        // An open device is kept from one number to the next, so it has to be closed here for the
        // next round to choose a format again.
        FormMain->StopAudio();
        EXPECT_FALSE(FormMain->NoiseDeviceOpen);
        EXPECT_TRUE(NoInputOpen());
    }
}

TEST_F(NoiseSourceTest, TheRandomSourceDeviceOfTheSettingsIsUsed) {
    sim->SetDevices(platform::WaveDirection::Input, {"Line in", "Microphone"});
    // Lists the two new devices before the second one is selected by its index.
    FormMain->ListAudioDevices();
    FormSettings->ComboBoxDeviceRandomSource->setCurrentIndex(1);
    DeliverWhileWaiting(sim, 32);
    FormMain->GetRandomNumber(10);
    EXPECT_TRUE(HasLog("waveInOpen dev=1 44100/16/1"));
}

// Boosted samples are clamped to 16 bits: 20000 * 3 = 60000 becomes 32767 and -11000 * 3 = -33000
// becomes -32768. The number is drawn from the clamped value, (32767 + 32768) * 65536 / 65536 =
// 65535, where the unboosted sample would give 52768.
TEST_F(NoiseSourceTest, BoostIsStoredDrawnAndMetered) {
    FormRecLevel->CheckBoxBoost->setChecked(true);
    FormRecLevel->TrackBarBoostDecibels->setValue(80);  // factor 3
    std::vector<int> noise(32, 0);
    noise[0] = 20000;
    noise[1] = -11000;
    sim->AppendInput(0, Samples16(noise));
    DeliverWhileWaiting(sim, 32);
    EXPECT_EQ(FormMain->GetRandomNumber(65536), 65535);  // 32767 after the boost
    EXPECT_EQ(FormMain->RandomSamples[0], 32767);
    EXPECT_EQ(FormMain->RandomSamples[1], -32768);
    EXPECT_EQ(FormRecLevel->CGaugeLevel->Progress(), 300);
}

TEST_F(NoiseSourceTest, AnInputThatNeverDeliversFailsAfterTheTimeOut) {
    // No delivery is queued, so the wait can only run out; 30 ms keeps the test short.
    FormMain->NoiseTimeoutMs = 30;
    ui.AnswerBox(platform::IDOK);
    // 0 is also a valid draw, so a caller can tell this failure only by AbortEvp.
    EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].text, "Couldn't read any wave data from the sound card.");
    EXPECT_TRUE(FormMain->AbortEvp);
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
    EXPECT_TRUE(NoInputOpen());
}

TEST_F(NoiseSourceTest, AStopDuringTheWaitEndsItQuietly) {
    // Runs inside the source's wait, as a click on a stop button would. The number is 0 and
    // AbortEvp is set as after a timeout, but no box appears.
    QTimer::singleShot(0, FormMain, [] { FormMain->StopAudio(); });
    EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
    EXPECT_TRUE(FormMain->AbortEvp);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
    EXPECT_TRUE(NoInputOpen());
}

// The cases follow the order in which the source makes its calls. The last two fail with the
// device already open, so NoInputOpen also proves that it is closed again on those paths. No
// frames are delivered, because no case gets as far as a successful wait.
TEST_F(NoiseSourceTest, DeviceFailuresAreReportedAndStopTheRun) {
    const struct {
        const char* call;
        MMRESULT result;
    } cases[] = {{"waveInOpen query", WAVERR_BADFORMAT},
                 {"waveInOpen", MMSYSERR_ALLOCATED},
                 {"waveInAddBuffer", MMSYSERR_NOMEM},
                 {"waveInStart", MMSYSERR_ERROR}};
    for (const auto& c : cases) {
        // Drops the failure of the previous round, which would otherwise strike before a later
        // call is reached.
        sim->ClearFailures();
        sim->Fail(c.call, c.result);
        FormMain->AbortEvp = false;
        ui.boxes.clear();
        ui.AnswerBox(platform::IDOK);
        EXPECT_EQ(FormMain->GetRandomNumber(10), 0) << c.call;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.call;
        EXPECT_EQ(ui.boxes[0].caption, "Record In Error") << c.call;
        char text[256];
        // The expected text comes from the same error function, so the test does not depend on its
        // wording.
        waveInGetErrorText(c.result, text, sizeof text);
        EXPECT_EQ(ui.boxes[0].text, QString(text)) << c.call;
        EXPECT_TRUE(FormMain->AbortEvp) << c.call;
        EXPECT_FALSE(FormMain->NoiseDeviceOpen) << c.call;
        EXPECT_TRUE(NoInputOpen()) << c.call;
    }
}

// A driver that blocks for good: the device answers no more requests. Every
// wave call still comes back, the source shows its box, and the EVP ends as
// for any failed device: the ring drains and the window is idle again.
TEST_F(NoiseSourceTest, ADeviceThatStopsAnsweringEndsTheEvpWithTheSourcesBox) {
    // A device that is already dead when the source turns to it is reported with the text of
    // MMSYSERR_ERROR.
    char failed[256];
    waveInGetErrorText(MMSYSERR_ERROR, failed, sizeof failed);
    const struct {
        bool duringTheWait;
        const char* caption;
        QString text;
    } cases[] = {{false, "Record In Error", failed},
                 {true, "Error", "Couldn't read any wave data from the sound card."}};
    sim->SetDevices(platform::WaveDirection::Input, {"Line in", "Microphone"});
    FormMain->ListAudioDevices();
    const QString path = dir.file("voices.wav");
    testing_support::WriteBytes(path.toStdString(), Wav(1, 8000, Samples16(Ramp(8000))));
    ASSERT_EQ(FormMain->LoadWavFile(path), 0);
    FormMain->NoiseTimeoutMs = 30;
    for (unsigned device = 0; device < 2; ++device) {
        const auto& c = cases[device];
        SCOPED_TRACE(c.caption);
        // A device of its own for each case: it stops answering for good.
        FormSettings->ComboBoxDeviceRandomSource->setCurrentIndex(int(device));
        // Queued, the failure strikes after the capture has started and shows up as a timeout;
        // made at once, it already fails the source's first request to the device.
        if (c.duringTheWait)
            QTimer::singleShot(0, FormMain, [this, device] { sim->StopAnswering(platform::WaveDirection::Input, device); });
        else
            sim->StopAnswering(platform::WaveDirection::Input, device);
        ui.boxes.clear();
        ui.AnswerBox(platform::IDOK);
        FormMain->ButtonRndPlay->click();
        Deliver();
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, c.caption);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_TRUE(FormMain->AbortEvp);
        EXPECT_FALSE(FormMain->NoiseDeviceOpen);
        EXPECT_TRUE(NoInputOpen());
        EXPECT_EQ(FormMain->PlayState, psIdle);
        EXPECT_EQ(FormMain->WaveOutHandle, nullptr);
        EXPECT_TRUE(FormMain->ButtonRndPlay->isEnabled());
    }
}

// Assigning RandomSource alone leaves the device open. The next GetRandomNumber closes it, and
// takes its number, the prepared 3, from the new source.
TEST_F(NoiseSourceTest, ChangingTheSourceClosesTheDeviceAtTheNextNumber) {
    DeliverWhileWaiting(sim, 32);
    FormMain->GetRandomNumber(10);
    ASSERT_TRUE(FormMain->NoiseDeviceOpen);
    FormMain->RandomSource = RndSrcProgram;
    EXPECT_TRUE(FormMain->NoiseDeviceOpen);
    source.Results({3});
    EXPECT_EQ(FormMain->GetRandomNumber(10), 3);
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
    EXPECT_TRUE(NoInputOpen());
}

// One input is open after each takeover while NoiseDeviceOpen is false, so that input belongs to
// the recording or to live input and the source's own has been closed.
TEST_F(NoiseSourceTest, RecordingAndLiveInputTakeTheInputOverFromIt) {
    DeliverWhileWaiting(sim, 32);
    FormMain->GetRandomNumber(10);
    ASSERT_TRUE(FormMain->NoiseDeviceOpen);
    Record("8000", 1, 16);
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
    EXPECT_EQ(sim->OpenInputs().size(), 1u);
    // Ends the recording, so that the source can open the input again for the second half.
    FormMain->ButtonStop->click();
    Deliver();

    DeliverWhileWaiting(sim, 32);
    FormMain->GetRandomNumber(10);
    ASSERT_TRUE(FormMain->NoiseDeviceOpen);
    AnswerParameters("8000", 1, 16, 1);
    FormMain->MenuExtrasLive->trigger();
    ASSERT_TRUE(FormMain->LiveActive);
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
    EXPECT_EQ(sim->OpenInputs().size(), 1u);

    // While live input holds the input, the source refuses.
    ui.AnswerBox(platform::IDOK);
    EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_TRUE(FormMain->LiveActive);
    EXPECT_EQ(sim->OpenInputs().size(), 1u);
}

}  // namespace
