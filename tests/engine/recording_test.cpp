// Recording on the simulated input device: the bytes that came in become the
// new sound, in every format, whenever it is stopped and whatever fails.

#include "input_fixture.h"

#include "app/settings.h"
#include "wave/samples.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace engine_test;

namespace {

// Records scripted bytes through the simulated input device and checks that the resulting sound
// holds those bytes, with matching captions, status texts and controls. A test usually appends
// input, calls Record to confirm the dialog and open the device, and uses Capture to move frames
// while handling the returned buffers. Clicking Stop is not the end: the Deliver after it handles
// the last blocks, and then the chain of buffers is joined into SampleData. Assertions about the
// finished sound therefore have to follow that Deliver. Failure tests script the device error or
// the answer to a message box before the action that needs it.
class RecordingTest : public InputTest {};

struct FormatCase {
    const char* name;
    // Kept as text because it is entered into the dialog's rate box and also appears as it stands
    // in the device log; the test converts it where it needs a number.
    const char* rate;
    int channels;
    int bits;
    int bufferMs;
    std::int64_t frames;  // captured before the Stop
};

class RecordingFormats : public RecordingTest, public ::testing::WithParamInterface<FormatCase> {};

// For 44100 Hz, stereo, 16 bit, a frame has 4 bytes and a 100 ms buffer 4410 frames. Of the 14464
// frames captured, three whole buffers, 13230 frames or 52920 bytes, are counted before the Stop.
// The last 1234 frames arrive with the partly filled buffer and bring the sound to 57856 bytes.
TEST_P(RecordingFormats, TheNewSoundHoldsExactlyTheBytesThatCameIn) {
    const FormatCase& c = GetParam();
    Open();
    FormSettings->EditRecBufferTimeMilliseconds->SetValue(c.bufferMs);
    const int rate = QString(c.rate).toInt();
    const int blockAlign = c.channels * c.bits / 8;
    // The integer division drops a part of a frame, so a buffer holds whole frames: 300 ms at
    // 12345 Hz gives 3703, not 3703.5.
    const std::int64_t bufferFrames = std::int64_t{c.bufferMs} * rate / 1000;
    // The device has 999 bytes more to give than are captured, so a recording that took input past
    // the Stop would not match the expected sound.
    const std::string input = InputBytes(std::size_t(c.frames * blockAlign + 999));
    sim->AppendInput(0, input);
    Record(c.rate, c.channels, c.bits);
    EXPECT_TRUE(HasLog("waveInOpen dev=0 " + std::string(c.rate) + "/" + std::to_string(c.bits) + "/" +
                       std::to_string(c.channels) + " window"));
    EXPECT_EQ(FormMain->RecordBufferSize, bufferFrames * blockAlign);
    EXPECT_EQ(FormMain->windowTitle(), "Recording ...");

    Capture(c.frames, bufferFrames);
    // While recording, the size counts whole returned buffers and not the one being filled. When
    // the Stop falls in the first buffer it is still 0 here.
    EXPECT_EQ(FormMain->DataSize, (c.frames / bufferFrames) * bufferFrames * blockAlign);
    EXPECT_EQ(FormMain->StatusBarPanels[1]->text(), QString("%1 KB").arg(FormMain->DataSize / 1024));
    const double recordedSeconds = double((c.frames / bufferFrames) * bufferFrames) / rate;
    EXPECT_EQ(FormMain->StatusBarPanels[2]->text(), QString::fromStdString("Time: " + FormatTimeText(recordedSeconds)));
    EXPECT_FALSE(FormMain->ButtonRecord->isEnabled());
    EXPECT_TRUE(FormMain->ButtonStop->isEnabled());

    // The click just begins the end of the recording. The partly filled buffer comes back as a
    // message, and the Deliver below lets the program handle it and join the chain.
    FormMain->ButtonStop->click();
    // Until the last block is back the controls stay as they were.
    EXPECT_TRUE(FormMain->ButtonStop->isEnabled());
    Deliver();

    EXPECT_EQ(Sound(), input.substr(0, std::size_t(c.frames * blockAlign)));
    EXPECT_TRUE(FormMain->WavLoaded);
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_TRUE(FormMain->WavFileName.isEmpty());
    EXPECT_EQ(FormMain->windowTitle(), "New File - " + FormMain->MainCaption);
    EXPECT_EQ(FormMain->FileSampleRate, rate);
    EXPECT_EQ(FormMain->SampleCount, c.frames);
    EXPECT_EQ(FormMain->StatusBarPanels[0]->text(),
              QString::fromUtf8("Sample: %1 Hz \u00B7 %2 Bit \u00B7 %3")
                  .arg(rate)
                  .arg(c.bits)
                  .arg(c.channels == 1 ? "Mono" : "Stereo"));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonSave->isEnabled());
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
    EXPECT_FALSE(FormMain->ButtonStop->isEnabled());
    EXPECT_TRUE(NoInputOpen());
    EXPECT_EQ(FormMain->WaveInHandle, nullptr);
    EXPECT_EQ(FormMain->RecordChainHead, nullptr);
    EXPECT_FALSE(FormRecLevel->isVisible());
    // The time now includes the last partial buffer: in the 44100 Hz case it goes from 0.300 to
    // about 0.328 seconds.
    EXPECT_EQ(FormMain->StatusBarPanels[2]->text(),
              QString::fromStdString("Time: " + FormatTimeText(double(c.frames) / rate)));

    // The saved header: the rate, the bytes a second and a frame, the bits.
    const QString saved = dir.file("recorded.wav");
    ASSERT_EQ(FormMain->WriteWavFile(saved, wwWholeSound), 0);
    const std::string header = testing_support::ReadBytes(saved.toStdString()).substr(0, 36);
    ASSERT_EQ(header.size(), 36u);
    // In a WAV file whose format chunk comes first, offset 22 is the channel count, just after the
    // two-byte format tag, and the 14 bytes from there end with the bits per sample at offset 34.
    // Stereo 8 bit at 48000 Hz must give 96000 bytes a second and 2 bytes a frame.
    EXPECT_EQ(header.substr(22, 14), riff_bytes::Le16(std::uint16_t(c.channels)) + riff_bytes::Le32(std::uint32_t(rate)) +
                                         riff_bytes::Le32(std::uint32_t(rate * blockAlign)) +
                                         riff_bytes::Le16(std::uint16_t(blockAlign)) +
                                         riff_bytes::Le16(std::uint16_t(c.bits)));
}

// The frame counts place the Stop at different points of a buffer: 590 frames in, one frame in,
// one frame short of full, and before the first buffer is full. GoogleTest accepts only letters,
// digits and underscores in the names that the lambda returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingFormats,
    ::testing::Values(FormatCase{"Mono16At22050", "22050", 1, 16, 100, 5000},
                      FormatCase{"Stereo16At44100StopMidBuffer", "44100", 2, 16, 100, 4410 * 3 + 1234},
                      FormatCase{"Mono8At8000", "8000", 1, 8, 200, 1600 * 2 + 1},
                      FormatCase{"Stereo8At48000", "48000", 2, 8, 100, 4800 * 4 + 4799},
                      FormatCase{"TypedRate12345", "12345", 1, 16, 300, 3703 * 2 + 10},
                      FormatCase{"StopInTheFirstBuffer", "16000", 2, 16, 1000, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// 8-bit WAV samples are unsigned with their middle at 0x80, while 16-bit samples are signed with
// silence at 0. The buffers are read before any input has been captured, so their first contents
// are what is compared.
TEST_F(RecordingTest, NewBuffersStartAsSilenceOfTheirResolution) {
    Open();
    Record("8000", 1, 8);
    // An assertion rather than an expectation, because the view below reads through this pointer.
    ASSERT_NE(FormMain->RecordChainTail, nullptr);
    const RecordChunkView tail{FormMain->RecordChainTail};
    EXPECT_EQ(tail.bytes(), std::string(800, '\x80'));
    FormMain->ButtonStop->click();
    Deliver();

    Record("8000", 2, 16);
    EXPECT_EQ(RecordChunkView{FormMain->RecordChainHead}.bytes(), std::string(3200, '\0'));
    // Each start queues two buffers, so two recordings without captured input make four calls.
    EXPECT_EQ(Calls("waveInAddBuffer"), 4);
    FormMain->ButtonStop->click();
    Deliver();
}

// No frame is captured between start and Stop, so there is nothing to join. The program must
// return to having no sound, rather than an empty new file, and must not report an error.
TEST_F(RecordingTest, StopRightAfterTheStartLeavesNoSoundAndNoMessage) {
    Open();
    Record("22050", 1, 16);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->SampleData, nullptr);
    EXPECT_EQ(FormMain->windowTitle(), FormMain->MainCaption);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
    EXPECT_TRUE(NoInputOpen());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RecordingTest, BoostIsRecordedAndMetered) {
    Open();
    FormRecLevel->CheckBoxBoost->setChecked(true);
    FormRecLevel->TrackBarBoostDecibels->setValue(70);  // +20 dB: factor 10
    FormSettings->EditRecBufferTimeMilliseconds->SetValue(100);
    sim->AppendInput(0, Samples16({5000, -4000, 300, -7}));
    // 100 ms at 40 Hz is 4 frames, so the four samples fill exactly one buffer and the meters are
    // updated before the Stop.
    Record("40", 1, 16);  // 4 frames a buffer
    Capture(4, 4);
    // 5000 becomes 50000 and is held at 32767, and -4000 becomes -40000 and is held at -32768. The
    // peak is a magnitude, so the negative limit makes it 32768.
    EXPECT_EQ(FormMain->PeakLevel, 32768);
    EXPECT_EQ(FormRecLevel->CGaugeLevel->Progress(), 300);
    EXPECT_EQ(FormRecLevel->CGaugeClipping->Progress(), 1);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(Sound(), Samples16({32767, -32768, 3000, -70}));
}

TEST_F(RecordingTest, NormalizeAfterTheJoinKeepsTheNewFileCaption) {
    Open();
    FormRecParam->CheckBoxNormalize->setChecked(true);
    sim->AppendInput(0, Samples16({16384, -8192, 0, 100}));
    Record("40", 1, 16);
    Capture(4, 4);
    FormMain->ButtonStop->click();
    Deliver();
    // The largest sample, 16384, is raised to 32767 and the others by the same factor, with
    // fractions dropped toward zero: -8192 gives -16383.5 and is stored as -16383, and 100 gives
    // 199.99 and is stored as 199.
    EXPECT_EQ(Sound(), Samples16({32767, -16383, 0, 199}));
    EXPECT_EQ(FormMain->windowTitle(), "New File - " + FormMain->MainCaption);
    EXPECT_EQ(platform::ApplicationTitle(), FormMain->windowTitle());
    EXPECT_TRUE(FormMain->WavModified);
}

TEST_F(RecordingTest, TheNewFileReplacesALoadedSoundAndItsCues) {
    StartMono({1, 2, 3, 4, 5, 6, 7, 8}, 8000, {{2, 3, 0, "old"}});
    ASSERT_EQ(FormMain->CueCount, 1);
    // Open is not used here because a sound is already loaded, so normalizing has to be switched
    // off by hand or the recorded bytes would be scaled.
    FormRecParam->CheckBoxNormalize->setChecked(false);
    FormSettings->EditRecBufferTimeMilliseconds->SetValue(100);
    // One second at 40 Hz, mono, 16 bit: ten buffers of 4 frames.
    sim->AppendInput(0, InputBytes(80));
    Record("40", 1, 16);
    Capture(40, 4);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(Sound(), InputBytes(80));
    EXPECT_EQ(FormMain->CueCount, 0);
    EXPECT_TRUE(FormMain->CueArray.empty());
    EXPECT_EQ(FormMain->windowTitle(), "New File - " + FormMain->MainCaption);
    EXPECT_EQ(FormMain->StatusBarPanels[0]->text(), QString::fromUtf8("Sample: 40 Hz \u00B7 16 Bit \u00B7 Mono"));
    // During a recording this panel shows the size in KB; after the join it must show the cue
    // count again, now without the cue of the replaced sound.
    EXPECT_EQ(FormMain->StatusBarPanels[1]->text(), "Cues: 0");
    EXPECT_EQ(FormMain->StatusBarPanels[2]->text(), "Time: 0:00:01.000");
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_FALSE(FormMain->CheckBoxUseCueList->isEnabled());
}

// The recording shows the level window in either case. After the join it must be hidden again if
// it was hidden before, and stay open if the user already had it open.
TEST_F(RecordingTest, TheLevelWindowKeepsItsVisibilityFromBefore) {
    Open();
    for (const bool visible : {false, true}) {
        FormRecLevel->setVisible(visible);
        Record("8000", 1, 16);
        EXPECT_TRUE(FormRecLevel->isVisible());
        FormMain->ButtonStop->click();
        Deliver();
        EXPECT_EQ(FormRecLevel->isVisible(), visible);
    }
}

// The loaded sound is closed before the dialog opens, so Cancel does not bring it back. It also
// comes before the format probe, which is why waveInOpen is not called even once.
TEST_F(RecordingTest, CancellingTheDialogLeavesTheClosedSoundClosed) {
    StartMono(Ramp(100));
    ui.AnswerModal([](QDialog&) { return platform::mrCancel; });
    FormMain->ButtonRecord->click();
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_EQ(Calls("waveInOpen"), 0);
    // The dialog opened for recording shows the normalize option.
    EXPECT_TRUE(FormRecParam->GroupBoxAmplitude->isVisibleTo(FormRecParam));
    EXPECT_FALSE(FormRecParam->GroupBoxLiveAudioSource->isVisibleTo(FormRecParam));
}

// A real key press in the shown dialog: Enter in the rate's text, whatever
// part of it is selected, presses Start and leaves the rate as it stands.
TEST_F(RecordingTest, EnterInTheRateStartsWithTheRateAsItStands) {
    enum Selection { All, None, Part };
    const struct {
        const char* what;
        // Plain function pointers are enough, as the lambdas capture nothing and reach the forms
        // through globals.
        void (*command)();
        const char* rate;
        Selection selection;
    } cases[] = {
        {"record, all selected", [] { FormMain->ButtonRecord->click(); }, "22050", All},
        {"record, nothing selected", [] { FormMain->ButtonRecord->click(); }, "22050", None},
        {"record, a typed rate partly selected", [] { FormMain->ButtonRecord->click(); }, "12345", Part},
        {"live, all selected", [] { FormMain->MenuExtrasLive->trigger(); }, "22050", All},
        {"live, a rate of the list partly selected", [] { FormMain->MenuExtrasLive->trigger(); }, "44100", Part},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QComboBox* rate = FormRecParam->ComboBoxSampleRate;
        rate->setCurrentText(c.rate);
        ui.AnswerModal([&](QDialog& d) {
            // The result starts as Cancel, so the case starts the device only if the key press
            // itself confirms the dialog.
            d.setResult(platform::mrCancel);
            d.show();
            QLineEdit* text = rate->lineEdit();
            text->setFocus();
            if (c.selection == All) text->selectAll();
            if (c.selection == None) text->setCursorPosition(0);
            // Selects three characters from the second on, which is 234 in 12345, so a key press
            // that replaced or completed the selected text would change the rate.
            if (c.selection == Part) text->setSelection(1, 3);
            QTest::keyClick(text, Qt::Key_Return);
            // A dialog that Enter did not close answers Cancel.
            const bool closed = !d.isVisible();
            d.hide();
            return closed ? d.result() : int(platform::mrCancel);
        });
        // Counts are compared with this value because the log keeps growing over the cases of the
        // loop.
        const int opened = Calls("waveInOpen");
        c.command();
        EXPECT_EQ(Calls("waveInOpen"), opened + 2) << "the format probe and the device";
        EXPECT_EQ(rate->currentText(), c.rate);
        EXPECT_EQ(FormMain->WaveFormat.nSamplesPerSec, QString(c.rate).toUInt());
        // Each case has to give the input device back, since the next one opens it again: a
        // recording is stopped and joined, and live input is switched off by triggering its
        // checkable item once more.
        if (FormMain->PlayState == psRecord) {
            FormMain->ButtonStop->click();
            Deliver();
            FormMain->ClearWav();
        }
        if (FormMain->MenuExtrasLive->isChecked()) FormMain->MenuExtrasLive->trigger();
        Deliver();
    }
}

// The text is rejected before any format is tried, so not even a query reaches the device. The
// menu item is used here instead of the button.
TEST_F(RecordingTest, ASampleRateOfLettersOpensNoDevice) {
    Open();
    AnswerParameters("fast", 1, 16);
    ui.AnswerBox(platform::IDOK);
    FormMain->MenuFileRecord->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].text, "Invalid sample rate.");
    EXPECT_EQ(Calls("waveInOpen"), 0);
    EXPECT_EQ(FormMain->PlayState, psIdle);
}

TEST_F(RecordingTest, ARefusedFormatIsReportedAndNothingOpens) {
    Open();
    // The policy refuses this one rate. The program asks with a query open first, so a single
    // waveInOpen call is logged and the real open never follows.
    sim->SetFormatPolicy(platform::WaveDirection::Input, [](unsigned, const WAVEFORMATEX& f) {
        return f.nSamplesPerSec != 12345;
    });
    AnswerParameters("12345", 2, 8);
    ui.AnswerBox(platform::IDOK);
    FormMain->ButtonRecord->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    EXPECT_EQ(ui.boxes[0].text, "The sound device does not support the requested sample format.");
    EXPECT_TRUE(HasLog("waveInOpen dev=0 12345/8/2 query"));
    EXPECT_EQ(Calls("waveInOpen"), 1);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
    EXPECT_FALSE(FormRecLevel->isVisible());
}

TEST_F(RecordingTest, TheRecordDeviceOfTheSettingsIsUsed) {
    // The devices are set before the forms are shown and the list is checked, so that index 1
    // surely stands for the second device. The input goes to that device alone, so the recorded
    // bytes also prove which one was used.
    sim->SetDevices(platform::WaveDirection::Input, {"Line in", "Microphone"});
    Open();
    ASSERT_EQ(FormSettings->ComboBoxDeviceRecord->count(), 2);
    FormSettings->ComboBoxDeviceRecord->setCurrentIndex(1);
    sim->AppendInput(1, InputBytes(1600));
    Record("8000", 1, 16);
    EXPECT_TRUE(HasLog("waveInOpen dev=1 8000/16/1 window"));
    Capture(800, 800);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(Sound(), InputBytes(1600));
}

// ------------------------------------------------------------------ failures

TEST_F(RecordingTest, ABufferThatCannotBeQueuedEndsTheRecordingAndKeepsItsData) {
    Open();
    const std::string input = InputBytes(8000);
    sim->AppendInput(0, input);
    Record("8000", 1, 16);  // 1600-byte buffers
    Capture(800, 800);
    sim->Fail("waveInAddBuffer", MMSYSERR_NOMEM, 1);
    ui.AnswerBox(platform::IDOK);
    // The second buffer fills and the third half: the fourth cannot be queued.
    sim->AdvanceInput(FormMain->WaveInHandle, 1200);
    Deliver();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    EXPECT_EQ(ui.boxes[0].text, "There is not enough memory for the sound device.");
    // Two whole buffers, and the 400 frames of the one that came back partly filled.
    EXPECT_EQ(Sound(), input.substr(0, 4000));
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
    EXPECT_TRUE(NoInputOpen());
}

// The failure comes after the device is open but before it is started, so the program has to close
// the device again and waveInStart must not be called.
TEST_F(RecordingTest, AFirstBufferThatCannotBeQueuedClosesTheDevice) {
    Open();
    sim->Fail("waveInAddBuffer", WAVERR_UNPREPARED, 1);
    ui.AnswerBox(platform::IDOK);
    AnswerParameters("8000", 1, 16);
    FormMain->ButtonRecord->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    Deliver();
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
    EXPECT_FALSE(FormMain->ButtonStop->isEnabled());
    EXPECT_TRUE(NoInputOpen());
    EXPECT_EQ(Calls("waveInStart"), 0);
}

TEST_F(RecordingTest, AFailedStartIsReportedAndTheDeviceClosed) {
    Open();
    // At this point the buffers are already queued, so ending the attempt also has to give them
    // back, unlike a refused format, where nothing was opened.
    sim->Fail("waveInStart", MMSYSERR_ALLOCATED, 1);
    ui.AnswerBox(platform::IDOK);
    AnswerParameters("8000", 1, 16);
    FormMain->ButtonRecord->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Record In Error");
    EXPECT_EQ(ui.boxes[0].text,
              "The sound device is already in use. Close the other program that uses it and try again.");
    // The reset's returns come from a closed device and are dropped.
    Deliver();
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->ButtonRecord->isEnabled());
    EXPECT_FALSE(FormMain->ButtonStop->isEnabled());
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_TRUE(NoInputOpen());
    EXPECT_EQ(FormMain->WaveInHandle, nullptr);
    EXPECT_FALSE(FormRecLevel->isVisible());
}

// Covers the time between the Stop and the return of the last buffers, when no sound is loaded yet
// but recorded data is still waiting to be joined. Opening a file then would lose the recording or
// mix the two.
TEST_F(RecordingTest, ASoundNamedBeforeTheJoinIsRefused) {
    const QString other = dir.file("other.wav");
    testing_support::WriteBytes(other.toStdString(), Wav(1, 8000, Samples16(Ramp(50))));
    Open();
    const std::string input = InputBytes(2400);
    sim->AppendInput(0, input);
    Record("8000", 1, 16);
    Capture(1200, 800);
    FormMain->ButtonStop->click();
    // The last blocks are on their way: neither a name nor a drop replaces the sound.
    FormMain->OpenFileByType(other);
    platform::MessageEvent drop(platform::WM_DROPFILES, 0, 0);
    drop.Files = {other};
    FormMain->WMDropFiles(drop);
    EXPECT_FALSE(FormMain->WavLoaded);
    Deliver();
    EXPECT_EQ(Sound(), input);
    EXPECT_TRUE(FormMain->WavFileName.isEmpty());
}

TEST_F(RecordingTest, TheLargestWholeNumberOfFramesStopsTheRecordingAndKeepsIt) {
    Open();
    // Stereo 16 bit: 4-byte frames, 3200-byte buffers; at most 2500 frames.
    FormMain->RecordLimitBytes = 10002;
    const std::string input = InputBytes(12000);
    sim->AppendInput(0, input);
    Record("8000", 2, 16);
    ui.AnswerBox(platform::IDOK);
    Capture(3000, 800);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Info");
    EXPECT_EQ(FormMain->DataSize, 10000);
    EXPECT_EQ(Sound(), input.substr(0, 10000));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_TRUE(NoInputOpen());
    EXPECT_TRUE(HasLog("waveInAddBuffer dev=0 400"));
}

// The largest signed 32-bit value, 2147483647, is rounded down to whole frames: a 4-byte frame
// takes off 3 bytes, a 2-byte frame 1 and a 1-byte frame none.
TEST_F(RecordingTest, TheLimitOfASignedCountIsWholeFramesBelowTwoGigabytes) {
    Open();
    for (const auto& [channels, bits, max] : {std::tuple{2, 16, 2147483644}, {1, 16, 2147483646}, {1, 8, 2147483647}}) {
        Record("8000", channels, bits);
        EXPECT_EQ(FormMain->RecordMaxBytes, max);
        FormMain->ButtonStop->click();
        Deliver();
    }
}

TEST_F(RecordingTest, TheNoiseSourceCannotTakeTheInputFromARecording) {
    Open();
    const std::string input = InputBytes(4800);
    sim->AppendInput(0, input);
    Record("8000", 1, 16);
    Capture(800, 800);
    FormMain->RandomSource = RndSrcSoundcard;
    ui.AnswerBox(platform::IDOK);
    // Drawing a number from the sound card needs an input device while the recording holds one.
    // The call must give 0, set the abort flag and report the error, leaving the recording's
    // device as the one open input.
    EXPECT_EQ(FormMain->GetRandomNumber(1000), 0);
    EXPECT_TRUE(FormMain->AbortEvp);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_FALSE(FormMain->NoiseDeviceOpen);
    EXPECT_EQ(sim->OpenInputs().size(), 1u);
    EXPECT_EQ(FormMain->PlayState, psRecord);

    // The remaining 1600 of the 2400 frames are captured after the refused request, so the
    // comparison below shows that it neither stopped the recording nor cost it any bytes.
    Capture(1600, 800);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(Sound(), input);
}

TEST_F(RecordingTest, ClosingTheProgramStopsAndJoinsTheRecordingFirst) {
    Open();
    sim->AppendInput(0, InputBytes(1000));
    Record("8000", 1, 16);
    // 500 frames are less than one 800-frame buffer, so nothing has been returned when the program
    // closes. The question about saving can therefore appear only if closing first stops the
    // recording and joins the partial buffer.
    Capture(500, 500);
    ui.AnswerBox(platform::IDNO);  // do not save the new sound
    EXPECT_TRUE(FormMain->close());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Warning");
    EXPECT_TRUE(NoInputOpen());
}

TEST_F(RecordingTest, BlocksOfDevicesThatAreNotOpenAreDropped) {
    Open();
    Record("8000", 1, 16);
    // Neither the handle nor the header stand for anything; they must not be read.
    QCoreApplication::postEvent(FormMain, new platform::MessageEvent(platform::MM_WIM_DATA, 0x7777, 0x10));
    QCoreApplication::postEvent(FormMain, new platform::MessageEvent(platform::MM_WIM_DATA, 0, 0x10));
    Deliver();
    EXPECT_EQ(FormMain->PlayState, psRecord);
    // Neither block may be counted as one of the recording's own: the two buffers queued at the
    // start are still out.
    EXPECT_EQ(FormMain->RecordChunksQueued, 2);
    FormMain->ButtonStop->click();
    Deliver();
}

}  // namespace
