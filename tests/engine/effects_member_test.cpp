// The Extras menu's edits of the loaded sound: what each command changes,
// the echo and auto-cut dialogs, and the modified mark.

#include "engine_fixture.h"

#include "engine/autocut.h"
#include "engine/echodlg.h"
#include "engine/speed.h"

#include <cmath>

using namespace engine_test;

namespace {

// Loads small sounds whose samples can be worked out by hand, triggers commands of the Extras menu
// and compares the samples, cues and modified mark that result. Samples() turns the main window's
// byte buffer back into numbers for these comparisons. Echo and auto-cut ask for their values in a
// modal dialog, so the answer has to be queued before the menu item is triggered. The answer's
// lambda runs while the dialog is open and can both check and set its controls. AutoCutTest wraps
// that sequence in Cut() and gets its sounds from TonesAndGaps().
class EffectsTest : public EngineTest {
protected:
    // Joins two bytes into one signed 16-bit value, low byte first. The test i + 1 < DataSize
    // leaves out a last byte that has no partner, so a buffer of 7 bytes gives 3 values. Channels
    // stay interleaved.
    std::vector<int> Samples() const {
        std::vector<int> out;
        const auto* p = FormMain->SampleData.get();
        for (std::int32_t i = 0; i + 1 < FormMain->DataSize; i += 2) out.push_back(std::int16_t(p[i] | (p[i + 1] << 8)));
        return out;
    }
};

TEST_F(EffectsTest, ReverseOfAStereoSoundKeepsItsChannels) {
    // The right channel is the negative of the left, so swapped channels would show as -5, 5 at
    // the start. With five frames the middle one stays in its place.
    sound = Samples16({1, -1, 2, -2, 3, -3, 4, -4, 5, -5});
    frameSize = 4;
    Start(Wav(2, 8000, sound));
    ASSERT_TRUE(FormMain->MenuExtrasReverse->isEnabled());
    EXPECT_FALSE(FormMain->ButtonSave->isEnabled());
    FormMain->MenuExtrasReverse->trigger();
    EXPECT_EQ(Samples(), (std::vector<int>{5, -5, 4, -4, 3, -3, 2, -2, 1, -1}));
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_TRUE(FormMain->ButtonSave->isEnabled());
    EXPECT_EQ(platform::ScreenCursor(), platform::crDefault);
}

TEST_F(EffectsTest, ReverseOfAnOddDataChunkTakesWholeFramesOnly) {
    // Three 16-bit frames and one byte that makes no frame.
    Start(Wav(1, 8000, Samples16({10, 20, 30}) + std::string(1, '\x55')));
    ASSERT_EQ(FormMain->SampleCount, 3);
    FormMain->MenuExtrasReverse->trigger();
    // The data has 7 bytes and the frames fill bytes 0 to 5. A reversal by bytes, or one counted
    // from the end of the buffer, would move the byte at index 6.
    EXPECT_EQ(FormMain->SampleData[6], 0x55);
    EXPECT_EQ(Samples(), (std::vector<int>{30, 20, 10}));
}

TEST_F(EffectsTest, EchoTakesItsParametersFromTheDialogAndTheSoundsOwnRate) {
    // 20 ms at 100 Hz: 2 frames.
    StartMono({10000, 0, 0, 0, 0}, 100);
    ui.AnswerModal([](QDialog& d) {
        EXPECT_EQ(&d, FormEcho);
        // The positions of the last confirmed echo, and the labels that follow them.
        EXPECT_EQ(FormEcho->ScrollBarDelay->value(), 100);
        EXPECT_EQ(FormEcho->ScrollBarDecay->value(), 50);
        EXPECT_EQ(FormEcho->LabelDelay->text(), "Delay: 100 ms");
        EXPECT_EQ(FormEcho->LabelDecay->text(), "Decay: 50 %");
        FormEcho->ScrollBarDelay->setValue(20);
        return platform::mrOk;
    });
    FormMain->MenuExtrasEcho->trigger();
    // The echo feeds itself: frame 2 gets 50 % of 10000, and frame 4 gets 50 % of the 5000 just
    // written to frame 2. An echo taken from the unchanged sound would leave frame 4 at 0.
    EXPECT_EQ(Samples(), (std::vector<int>{10000, 0, 5000, 0, 2500}));
    // Confirming the dialog stores both positions in the main window, also the decay that was not
    // touched.
    EXPECT_EQ(FormMain->EchoDelay, 20);
    EXPECT_EQ(FormMain->EchoDecay, 50);
    EXPECT_EQ(FormEcho->LabelDelay->text(), "Delay: 20 ms");
    EXPECT_TRUE(FormMain->WavModified);
}

TEST_F(EffectsTest, EchoAfterPlayingFasterKeepsItsDelayInTheSoundsOwnFrames) {
    // 100 ms at 1000 Hz: 100 frames, however fast the sound last played.
    std::vector<int> pulse(400, 0);
    pulse[0] = 16000;
    StartMono(pulse, 1000);
    FormSpeedControlWindow->TrackBarSpeed->setValue(25);
    ASSERT_EQ(FormSpeedControlWindow->GetSpeedPercent(), 150);
    FormMain->ButtonPlay->click();
    ASSERT_EQ(FormMain->PlayState, psPlayWav);
    FormMain->ButtonStop->click();
    Deliver();
    ASSERT_TRUE(Idle());
    // The playing rate stays in WaveFormat after the stop. An echo computed from it would come 150
    // frames after the pulse instead of 100, which is what the samples below would show.
    ASSERT_EQ(FormMain->WaveFormat.nSamplesPerSec, 1500u) << "the device was opened at 150 %";

    ui.AnswerModal([](QDialog&) {
        FormEcho->ScrollBarDelay->setValue(100);
        return platform::mrOk;
    });
    FormMain->MenuExtrasEcho->trigger();
    // Each repeat is half of the one before, 100 frames later. The fifth would fall on frame 400,
    // just past the last frame, 399.
    std::vector<int> want(400, 0);
    want[0] = 16000;
    want[100] = 8000;
    want[200] = 4000;
    want[300] = 2000;
    EXPECT_EQ(Samples(), want);
    EXPECT_EQ(FormMain->FileSampleRate, 1000);
}

TEST_F(EffectsTest, ACancelledEchoChangesNothing) {
    StartMono({1000, 2000, 3000});
    FormMain->EchoDelay = 0;
    ui.AnswerModal([](QDialog&) {
        // The decay is moved before the cancel, so the 50 expected below proves that a position
        // reaches the main window only through mrOk.
        FormEcho->ScrollBarDecay->setValue(100);
        return platform::mrCancel;
    });
    FormMain->MenuExtrasEcho->trigger();
    EXPECT_EQ(Samples(), (std::vector<int>{1000, 2000, 3000}));
    EXPECT_EQ(FormMain->EchoDelay, 0);
    EXPECT_EQ(FormMain->EchoDecay, 50);
    EXPECT_FALSE(FormMain->WavModified);
}

TEST_F(EffectsTest, AnEchoLongerThanTheSoundOnlyMarksItModified) {
    StartMono({1000, 2000, 3000});
    ui.AnswerModal([](QDialog&) { return platform::mrOk; });  // 100 ms at 8000 Hz: 800 frames
    FormMain->MenuExtrasEcho->trigger();
    // With a delay of 800 frames, none of the three frames has an earlier one to take an echo
    // from. The command still counts as an edit.
    EXPECT_EQ(Samples(), (std::vector<int>{1000, 2000, 3000}));
    EXPECT_TRUE(FormMain->WavModified);
}

TEST_F(EffectsTest, TheEchoLabelsChangeOnlyWithThePosition) {
    // The form's position is 0: setting 0 is no change, and the label keeps its text.
    FormEcho->ScrollBarDelay->setValue(0);
    EXPECT_EQ(FormEcho->LabelDelay->text(), "Delay:");
    FormEcho->ScrollBarDecay->setValue(7);
    EXPECT_EQ(FormEcho->LabelDecay->text(), "Decay: 7 %");
}

TEST_F(EffectsTest, NormalizeScalesAndASilentSoundStaysUnmodified) {
    StartMono({-16384, 8000, 0});
    FormMain->MenuExtrasNormalize->trigger();
    // The peak 16384 is brought to 32767, and the others follow by the same factor: 8000 * 32767 /
    // 16384 = 15999.51, cut to 15999 and not rounded to 16000.
    EXPECT_EQ(Samples(), (std::vector<int>{-32767, 15999, 0}));
    EXPECT_TRUE(FormMain->WavModified);

    const QString silent = dir.file("silent.wav");
    testing_support::WriteBytes(silent.toStdString(), Wav(1, 8000, Samples16({0, 0, 0})));
    // Loading over a modified sound asks whether to save it, so this answer must be queued before
    // LoadWavFile.
    ui.AnswerBox(platform::IDNO);  // do not save the normalized sound
    ASSERT_EQ(FormMain->LoadWavFile(silent), 0);
    FormMain->MenuExtrasNormalize->trigger();
    // The peak of a silent sound is 0, which gives no factor to scale by. The command leaves the
    // samples alone and, unlike reverse, does not set the modified mark.
    EXPECT_EQ(Samples(), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(FormMain->WavModified);
    EXPECT_FALSE(FormMain->ButtonSave->isEnabled());
}

TEST_F(EffectsTest, EveryEffectOnAnEmptySoundReadsNothing) {
    Start(Wav(1, 8000, ""));
    ASSERT_EQ(FormMain->SampleCount, 0);
    FormMain->MenuExtrasNormalize->trigger();
    EXPECT_FALSE(FormMain->WavModified);
    FormMain->MenuExtrasReverse->trigger();
    // An edit marks the sound modified, also when there was nothing to turn round.
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_TRUE(FormMain->ButtonSave->isEnabled());
    // Both dialogs open even for an empty sound, so each needs an answer of its own.
    ui.AnswerModal([](QDialog&) { return platform::mrOk; });
    FormMain->MenuExtrasEcho->trigger();
    ui.AnswerModal([](QDialog&) { return platform::mrOk; });
    FormMain->MenuExtrasAutocut->trigger();
    EXPECT_EQ(FormMain->CueCount, 0);
    // Still the empty sound, idle, and no message.
    EXPECT_EQ(FormMain->SampleCount, 0);
    EXPECT_EQ(FormMain->DataSize, 0);
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(ui.boxes.empty());
}

// ----------------------------------------------------------------- auto-cut

// Tones of 1000 Hz (amplitude 20000, 61 % of full scale) and silent gaps, at
// 8000 Hz: 10 ms envelope frames are 80 frames.
std::vector<int> TonesAndGaps(const std::vector<std::pair<int, bool>>& pieces) {
    std::vector<int> v;
    for (const auto& [ms, tone] : pieces)
        for (int i = 0; i < ms * 8; ++i) v.push_back(tone ? int(std::lround(20000 * std::sin(i * 2 * M_PI / 8))) : 0);
    return v;
}

class AutoCutTest : public EffectsTest {
protected:
    void Cut(int threshold, bool automatic, int frameMs = 10) {
        ui.AnswerModal([=](QDialog& d) {
            EXPECT_EQ(&d, FormAutoCut);
            FormAutoCut->CSpinEditFrameSize->SetValue(frameMs);
            FormAutoCut->CSpinEditThreshold->SetValue(threshold);
            // The choice between fixed and automatic has to be set last, because a change of the
            // threshold value switches it back to the fixed one.
            FormAutoCut->RadioGroupThreshold->SetItemIndex(automatic ? 1 : 0);
            return platform::mrOk;
        });
        FormMain->MenuExtrasAutocut->trigger();
    }
};

TEST_F(AutoCutTest, CuesSplitTheSoundInTheMiddleOfEachGap) {
    // 500 ms tone, 200 ms gap, 500 ms tone, 300 ms gap, 300 ms tone.
    StartMono(TonesAndGaps({{500, true}, {200, false}, {500, true}, {300, false}, {300, true}}), 8000,
              {{7, 10, 0, "old"}});
    Cut(30, false);
    // Gap 1: fall at envelope frame 50, rise at 70: (4000 + 5600) / 2 + 40.
    // Gap 2: fall at 120, rise at 150: (9600 + 12000) / 2 + 40.
    ASSERT_EQ(FormMain->CueCount, 2);
    // Two cuts make three pieces, so the array holds one entry more than CueCount. The last entry
    // has length 0, which means up to the end of the sound. The loaded cue "old" is gone.
    ASSERT_EQ(FormMain->CueArray.size(), 3u);
    const struct {
        std::int32_t position, length;
        const char* label;
    } expected[] = {{0, 4840, "Auto Cue 1"}, {4840, 10840 - 4840, "Auto Cue 2"}, {10840, 0, "Auto Cue 3"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const TFormMain::CUEARRAY& cue = FormMain->CueArray[i];
        EXPECT_EQ(cue.Position, expected[i].position) << i;
        EXPECT_EQ(cue.Length, expected[i].length) << i;
        EXPECT_EQ(cue.Label, expected[i].label) << i;
        EXPECT_EQ(cue.Id, i + 1);
        EXPECT_EQ(cue.Purpose, "rgn");
        EXPECT_TRUE(cue.Note.empty());
    }
    EXPECT_EQ(FormMain->StatusBarPanels[1]->text(), "Cues: 2");
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_TRUE(FormMain->CheckBoxUseCueList->isEnabled());
    EXPECT_EQ(platform::ScreenCursor(), platform::crDefault);
}

TEST_F(AutoCutTest, TheAutomaticThresholdIsTheEnvelopesMeanAndIsShown) {
    // Envelope: 0, 0, 61, 61 -> mean 30; the single gap at the start makes no cue.
    StartMono(TonesAndGaps({{20, false}, {20, true}}));
    Cut(77, true);
    // The mean of 0, 0, 61 and 61 is 30.5, cut to 30. It replaces the 77 in the edit, while the
    // choice stays on automatic.
    EXPECT_EQ(FormAutoCut->CSpinEditThreshold->Value(), 30);
    EXPECT_EQ(FormAutoCut->RadioGroupThreshold->ItemIndex(), 1);
    EXPECT_EQ(FormMain->CueCount, 0);
    // Even without a cue, one entry remains in the array.
    EXPECT_EQ(FormMain->CueArray.size(), 1u);
    EXPECT_EQ(FormMain->StatusBarPanels[1]->text(), "Cues: 0");
}

TEST_F(AutoCutTest, ASoundShorterThanOneEnvelopeFrameKeepsItsCues) {
    StartMono(Ramp(50), 8000, {{3, 10, 0, "kept"}});  // 10 ms at 8000 Hz: 80 frames
    Cut(30, false);
    // 50 frames do not fill one envelope frame of 80, so there is nothing to measure. The command
    // then leaves the cue list and the modified mark as they were.
    EXPECT_EQ(FormMain->CueCount, 1);
    EXPECT_EQ(FormMain->CueArray[0].Label, "kept");
    EXPECT_FALSE(FormMain->WavModified);
}

TEST_F(AutoCutTest, TypingOrClickingAThresholdChoosesTheFixedOne) {
    FormAutoCut->RadioGroupThreshold->SetItemIndex(1);
    FormAutoCut->CSpinEditThreshold->SetValue(51);
    EXPECT_EQ(FormAutoCut->RadioGroupThreshold->ItemIndex(), 0);
    FormAutoCut->RadioGroupThreshold->SetItemIndex(1);
    // The signal is emitted by hand: a click selects the fixed threshold even when the value stays
    // the same.
    emit FormAutoCut->CSpinEditThreshold->Clicked();
    EXPECT_EQ(FormAutoCut->RadioGroupThreshold->ItemIndex(), 0);
}

}  // namespace
