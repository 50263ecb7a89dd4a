// Make EVP: the segments each mode chooses from the scripted numbers, the
// ring, the end of a run and the limits of the sound.

#include "engine_fixture.h"

#include "engine/crossfade.h"

#include <QMetaObject>

#include <cstdlib>

using namespace engine_test;

namespace {

// Runs Make EVP on the simulated device with scripted random numbers and compares the bytes played
// with the pieces those numbers should select. A click on ButtonRndPlay fills the ring of buffers
// at once, taking draws for each slot, so the results must be scripted before it. Each PlayHead()
// then finishes one buffer, and its message makes the program draw and queue the next. Stop hands
// the queued buffers back as posted messages, so the device closes only after Deliver() has run,
// which StopAndDrain() does and checks. CrossFadeEvpTest adds a stereo sound and renders the
// expected blocks itself.
class EvpTest : public EngineTest {
protected:
    void StopAndDrain() {
        FormMain->ButtonStop->click();
        Deliver();
        EXPECT_TRUE(Idle());
    }
};

TEST_F(EvpTest, GridModePlaysTheChosenSegmentsInOrder) {
    StartMono(Ramp(8000));  // 1 s at 8000 Hz
    SetSpin(FormMain->CSpinEditSegDuration, 100);
    // Two results fill the ring and two more replace the buffers that PlayHead finishes. Segments
    // 9 and 5 are therefore queued but never heard.
    source.Results({3, 0, 9, 5});
    FormMain->ButtonRndPlay->click();

    EXPECT_EQ(FormMain->PlayState, psMakeEvp);
    EXPECT_EQ(FormMain->BufferCount, 2);
    // 100 ms at 8000 Hz are 800 frames, and 8000 / 800 gives the 10 segments of the grid. This is
    // also the bound of each draw.
    EXPECT_EQ(FormMain->MinSegmentLength, 800);
    EXPECT_EQ(FormMain->SegmentTotal, 10);
    EXPECT_EQ(FormMain->WaveHeaders[0].dwUser, 3u);  // the segment at frame 2400
    // The ring is filled while the device is paused, then started.
    const int pause = FindCall("waveOutPause");
    ASSERT_GE(pause, 0);
    EXPECT_LT(pause, FindCall("waveOutWrite"));
    // The inner search finds the second write, and the restart must be the very next line of the
    // log.
    EXPECT_EQ(FindCall("waveOutRestart"), FindCall("waveOutWrite", FindCall("waveOutWrite") + 1) + 1);
    EXPECT_TRUE(sim->Played(0).empty());

    PlayHead();
    PlayHead();
    EXPECT_EQ(sim->Played(0), Frames(2400, 800) + Frames(0, 800));
    EXPECT_EQ(SlotsInQueue(), FormMain->BuffersQueued);
    EXPECT_EQ(FormMain->BuffersQueued, 2);

    StopAndDrain();
    // The two buffers still queued come back unplayed, so the stop adds nothing to the sound
    // heard. They are unprepared like the played ones, which gives 4 of each call below.
    EXPECT_EQ(sim->Played(0), Frames(2400, 800) + Frames(0, 800));
    EXPECT_EQ(source.bounds, (std::vector<std::int32_t>{10, 10, 10, 10}));
    EXPECT_EQ(Calls("waveOutWrite"), 4);
    EXPECT_EQ(Calls("waveOutUnprepareHeader"), 4);
}

TEST_F(EvpTest, OverlapWithToDrawsTheLengthThenTheStartAndStaysInsideTheSound) {
    StartMono(Ramp(8000));
    FormMain->CheckBoxSegTo->setChecked(true);
    FormMain->CheckBoxOverlap->setChecked(true);
    ASSERT_TRUE(FormMain->CSpinEditSegDuration2->isEnabled());
    SetSpin(FormMain->CSpinEditSegDuration, 100);
    SetSpin(FormMain->CSpinEditSegDuration2, 150);
    // Lengths 800 .. 1199 (the larger bound is never drawn), starts 0 .. 7200.
    source.Results({399, 7200, 0, 17, 200, 5000});
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    PlayHead();
    PlayHead();
    PlayHead();
    EXPECT_EQ(sim->Played(0), Frames(7200, 800) + Frames(17, 800) + Frames(5000, 1000));
    // The buffers queued after the three scripted pieces took default draws, whose number does not
    // matter here.
    source.bounds.resize(6);
    EXPECT_EQ(source.bounds, (std::vector<std::int32_t>{400, 7201, 400, 7201, 400, 7201}));
    StopAndDrain();
}

TEST_F(EvpTest, ToWithTheMaximumBelowTheMinimumDrawsBetweenThem) {
    StartMono(Ramp(8000));
    FormMain->CheckBoxSegTo->setChecked(true);
    FormMain->CheckBoxOverlap->setChecked(true);
    SetSpin(FormMain->CSpinEditSegDuration, 120);
    SetSpin(FormMain->CSpinEditSegDuration2, 100);
    source.Results({159, 6000, 0, 1});  // 800 .. 959 frames, starts 0 .. 7040
    FormMain->ButtonRndPlay->click();
    EXPECT_EQ(FormMain->BufferCount, 2);
    // The lengths run from 800 up to, but not including, 960, whichever edit holds the larger one.
    // The start bound is 8000 - 960 + 1 = 7041 and so follows the first edit.
    EXPECT_EQ(source.bounds, (std::vector<std::int32_t>{160, 7041, 160, 7041}));
    // The default is set only after the ring is filled, so an extra draw during the click would
    // have failed the test.
    source.defaultResult = 0;
    PlayHead();
    PlayHead();
    EXPECT_EQ(sim->Played(0), Frames(6000, 959) + Frames(1, 800));
    StopAndDrain();
}

TEST_F(EvpTest, CueListPlaysWholeRegionsLimitedToTheSound) {
    // Cues 1 and 2 lie inside the sound, 3 runs over its end and 4 starts behind it. The large
    // numbers of 5 and 6 would be negative as signed 32-bit values: 0xFFFFFF00 is -256. Cue 5 must
    // come out empty, and cue 6 must play from 4000 to the end.
    StartMono(Ramp(5000), 8000,
              {{1, 1000, 0, "can"},
               {2, 200, 300, "you"},
               {3, 4900, 500, "hear"},
               {4, 6000, 10, "me"},
               {5, 0xFFFFFF00u, 10, "now"},
               {6, 4000, 0x90000000u, "here"}});
    ASSERT_EQ(FormMain->CueCount, 6);
    FormMain->CheckBoxUseCueList->setChecked(true);
    EXPECT_FALSE(FormMain->CheckBoxSegTo->isEnabled());
    EXPECT_FALSE(FormMain->CheckBoxCrossFade->isEnabled());
    source.Results({0, 2, 3, 1, 4, 5});
    FormMain->ButtonRndPlay->click();
    EXPECT_EQ(FormMain->BufferCount, 2);
    EXPECT_EQ(FormMain->SegmentTotal, 6);
    EXPECT_EQ(FormMain->WaveHeaders[1].dwUser, 2u);
    // All six cues take part in the draw, also those that turn out empty.
    EXPECT_EQ(source.bounds, (std::vector<std::int32_t>{6, 6}));
    source.defaultResult = 0;
    for (int i = 0; i < 6; ++i) {
        // Checked before each buffer is finished, so that the empty ones are covered too: they
        // must still point into the sound or at its end.
        for (int slot = 0; slot < 2; ++slot) EXPECT_TRUE(InsideSoundOrBlock(FormMain->WaveHeaders[slot], slot));
        PlayHead();
    }
    // Cues that start past the end are empty buffers at the sound's end.
    EXPECT_EQ(sim->Played(0),
              Frames(1000, 4000) + Frames(4900, 100) + Frames(200, 300) + Frames(4000, 1000));
    StopAndDrain();
}

TEST_F(EvpTest, ZeroCrossingsMoveBothBordersToRisingCrossings) {
    // A square wave of 300 frames: rising crossings at 150, 450, 750, ...
    std::vector<int> square(8000);
    for (int i = 0; i < 8000; ++i) square[std::size_t(i)] = i % 300 < 150 ? -1000 : 1000;
    StartMono(square);
    // Start() has switched the option off, so it is switched on only after the sound is loaded.
    FormMain->CheckBoxZeroCrossAdjust->setChecked(true);
    SetSpin(FormMain->CSpinEditSegDuration, 100);
    source.Results({1, 9});
    FormMain->ButtonRndPlay->click();
    // 800 -> 1050, its end 1850 -> 1950; 7200 -> 7350, its end the sound's end.
    EXPECT_EQ(FormMain->WaveHeaders[0].dwUser, 1u);
    EXPECT_EQ(FormMain->WaveHeaders[1].dwUser, 9u);
    source.defaultResult = 0;
    PlayHead();
    PlayHead();
    // The first piece is 1950 - 1050 = 900 frames. The second would end at 7350 + 800 = 8150, past
    // the sound, and so has 8000 - 7350 = 650.
    EXPECT_EQ(sim->Played(0).substr(0, 1550 * 2), Frames(1050, 900) + Frames(7350, 650));
    StopAndDrain();
}

// Stereo, so that the channels of the block and the fade-out's source show.
class CrossFadeEvpTest : public EvpTest {
protected:
    void SetUp() override {
        // The forms and the simulated device must exist before the sound can be loaded.
        EvpTest::SetUp();
        std::vector<int> frames;
        for (int i = 0; i < 8000; ++i) {
            frames.push_back(i * 4 - 16000);
            frames.push_back(i % 7 == 0 ? 9000 : -2000);
        }
        sound = Samples16(frames);
        frameSize = 4;
        Start(Wav(2, 8000, sound));
        FormMain->CheckBoxCrossFade->setChecked(true);
        SetSpin(FormMain->CSpinEditSegDuration, 100);
        // The view points straight into the loaded samples: 8000 frames of 4 bytes, 16 bits, 2
        // channels. It has to be made after Start() and holds as long as that sound stays loaded.
        view = {FormMain->SampleData.get(), 8000, 4, 16, 2};
    }

    // Uses the program's own RenderCrossFadeBlock. The comparisons therefore check which start,
    // length and previous end a run passes on, not the curve of the fade itself.
    std::string Render(frame_t start, frame_t n, frame_t prevEnd, TFadeShape shape) const {
        std::vector<std::uint8_t> block;
        RenderCrossFadeBlock(view, start, n, prevEnd, shape, block);
        return std::string(block.begin(), block.end());
    }

    SoundView view;
};

TEST_F(CrossFadeEvpTest, EachShapeFadesEveryPieceIntoTheContinuationOfThePrevious) {
    EXPECT_FALSE(FormMain->CheckBoxZeroCrossAdjust->isEnabled());
    for (TFadeShape shape = 0; shape < FadeShapeCount; ++shape) {
        SCOPED_TRACE(shape);
        // The device collects what it has played across runs, so each shape starts from an empty
        // record.
        sim->ClearPlayed();
        source.bounds.clear();
        FormMain->PopupMenuFadeItems[shape]->trigger();
        ASSERT_EQ(FormMain->FadeShape, shape);
        // Starts on a grid of 800 that leaves twice that before the end.
        source.Results({2, 5, 8});
        FormMain->ButtonRndPlay->click();
        for (int slot = 0; slot < 2; ++slot) EXPECT_TRUE(InsideSoundOrBlock(FormMain->WaveHeaders[slot], slot));
        source.defaultResult = 0;
        PlayHead();
        PlayHead();
        PlayHead();
        // The third argument is where the previous piece ended, 1600 + 800 = 2400 and then 4000 +
        // 800 = 4800. From there the old piece is read on while it fades out.
        const std::string expected =
            Render(1600, 800, NoPrevSegment, shape) + Render(4000, 800, 2400, shape) + Render(6400, 800, 4800, shape);
        EXPECT_EQ(sim->Played(0), expected);
        // Starts go from 0 to 8000 - 1600 = 6400 in steps of 800, which makes 9.
        EXPECT_EQ(source.bounds[0], 9);
        StopAndDrain();
        EXPECT_TRUE(AllSlotBlocksFreed());
        // Without the default, a draw too many while the next shape fills its ring fails the test
        // again.
        source.defaultResult.reset();
    }
}

TEST_F(CrossFadeEvpTest, FirstLinearPieceOnlyFadesInFromSilence) {
    source.Results({2, 0});
    FormMain->ButtonRndPlay->click();
    source.defaultResult = 0;
    PlayHead();
    const std::string played = sim->Played(0);
    ASSERT_EQ(played.size(), 800u * 4);
    // With no previous piece there is nothing to fade out, so the first frame is pure silence on
    // both channels. By frame 799 of the block the gain has reached its full value, and the frame
    // equals the sound's frame 2399.
    EXPECT_EQ(played.substr(0, 4), std::string(4, '\0'));
    EXPECT_EQ(played.substr(799 * 4, 4), Frames(2399, 1));
    StopAndDrain();
}

TEST_F(CrossFadeEvpTest, LongerSegmentsDuringARunFadeOutIntoSilenceAtTheEnd) {
    // The first piece ends at 7200; the minimum then grows to 300 ms, so the
    // next piece of 2400 frames would read its fade-out far past the end.
    source.Add({Draw::Result, 8, [] { FormMain->CSpinEditSegDuration->SetValue(300); }});
    source.Results({1});
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->MinSegmentLength, 2400);
    // With 2400 frames per piece, a start must leave 4800 before the end: (8000 - 4800) / 2400 =
    // 1, plus the start at 0, gives the bound 2. The draw of 1 then starts at 2400.
    EXPECT_EQ(source.bounds, (std::vector<std::int32_t>{9, 2}));
    for (int slot = 0; slot < 2; ++slot) EXPECT_TRUE(InsideSoundOrBlock(FormMain->WaveHeaders[slot], slot));
    source.defaultResult = 0;
    PlayHead();
    PlayHead();
    // The fade-out reads on from 7200 and finds just 800 frames before the sound ends at 8000.
    const std::string second = Render(2400, 2400, 7200, fsLinear);
    EXPECT_EQ(sim->Played(0), Render(6400, 800, NoPrevSegment, fsLinear) + second);
    // From frame 800 of the block on, only the new piece sounds.
    std::vector<std::uint8_t> alone;
    RenderCrossFadeBlock(view, 2400, 2400, NoPrevSegment, fsLinear, alone);
    EXPECT_EQ(second.substr(800 * 4), std::string(alone.begin() + 800 * 4, alone.end()));
    StopAndDrain();
}

TEST_F(EvpTest, RingSizeFollowsTheShortestDuration) {
    StartMono(Ramp(8000), 8000, {{1, 100, 50, "a"}});
    struct Case {
        int minMs;
        int maxMs;
        bool to;
        bool cues;
        int ringSize;
    };
    // The sizes fit 200 ms divided by the shortest duration, kept between 2 and 20: 200 / 15 gives
    // 13, 150 ms still gets 2, and 5 ms would give 40 but gets 20. With "To" on, the smaller of
    // the two edits counts. Cue mode takes 2, whatever the durations are.
    const Case cases[] = {{10, 120, false, false, 20}, {15, 120, false, false, 13}, {80, 120, false, false, 2},
                          {150, 120, false, false, 2}, {50, 5, true, false, 20},    {10, 120, false, true, 2}};
    source.defaultResult = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minMs << " " << c.maxMs << " to=" << c.to << " cues=" << c.cues);
        FormMain->CheckBoxSegTo->setChecked(c.to);
        FormMain->CheckBoxUseCueList->setChecked(c.cues);
        SetSpin(FormMain->CSpinEditSegDuration, c.minMs);
        SetSpin(FormMain->CSpinEditSegDuration2, c.maxMs);
        // Calls() counts over the whole log, so it is emptied before each run.
        sim->log.clear();
        FormMain->MenuFileEVP->trigger();
        EXPECT_EQ(FormMain->BufferCount, c.ringSize);
        EXPECT_EQ(Calls("waveOutWrite"), c.ringSize);
        EXPECT_EQ(SlotsInQueue(), c.ringSize);
        StopAndDrain();
    }
}

TEST_F(EvpTest, MinimumOfZeroFramesIsTakenAsOneFrame) {
    // 1 ms at 500 Hz is no whole frame; the grid would divide by zero.
    StartMono(Ramp(500), 500);
    SetSpin(FormMain->CSpinEditSegDuration, 1);
    ASSERT_EQ(FormMain->MinSegmentLength, 0);
    source.defaultResult = 0;
    // Scripted results are used before the default. These three take the first slots, and the
    // default fills the other 17.
    source.Results({7, 499, 0});
    FormMain->ButtonRndPlay->click();
    EXPECT_EQ(FormMain->BufferCount, 20);
    // The field stays 0, but the run works with a length of 1: 500 / 1 = 500 segments.
    EXPECT_EQ(FormMain->SegmentTotal, 500);
    PlayHead();
    PlayHead();
    PlayHead();
    EXPECT_EQ(sim->Played(0), Frames(7, 1) + Frames(499, 1) + Frames(0, 1));
    for (std::int32_t n : source.bounds) EXPECT_EQ(n, 500);
    StopAndDrain();
}

TEST_F(EvpTest, OneFrameSoundWithCrossFadePlaysOneFrameBlocks) {
    StartMono({1234});
    FormMain->CheckBoxCrossFade->setChecked(true);
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    PlayHead();
    PlayHead();
    // A one-frame piece is its first frame: it fades in from nothing.
    EXPECT_EQ(sim->Played(0), std::string(4, '\0'));
    for (std::int32_t n : source.bounds) EXPECT_EQ(n, 1);
    StopAndDrain();
}

TEST_F(EvpTest, SoundTooShortForTheSegmentsKeepsRoomForTheCrossFade) {
    // 80 ms is 640 frames of a 300-frame sound. Cross-faded pieces are cut to
    // a third (100), so that the fade-out continuation of each fits after
    // it: starts on the grid of 100 up to 300 - 200; without X-Fade a half.
    struct Case {
        bool crossFade;
        bool overlap;
        std::int32_t bound;
        std::uint32_t frames;
    };
    // The bounds follow from the cut length. Grid with X-Fade: (300 - 200) / 100 + 1 = 2; overlap
    // with X-Fade: 300 - 200 + 1 = 101. Without X-Fade the piece needs no room behind it: 300 /
    // 150 = 2 on the grid, and 300 - 150 + 1 = 151 with overlap.
    for (const Case& c : {Case{true, false, 2, 100}, Case{true, true, 101, 100}, Case{false, false, 2, 150},
                          Case{false, true, 151, 150}}) {
        SCOPED_TRACE(testing::Message() << "X-Fade " << c.crossFade << " Overlap " << c.overlap);
        // New forms give each case the default options, among them the 80 ms duration, instead of
        // those the last case left.
        testing_support::DestroyForms();
        testing_support::CreateProgramForms();
        sim->log.clear();
        StartMono(Ramp(300));
        FormMain->CheckBoxCrossFade->setChecked(c.crossFade);
        FormMain->CheckBoxOverlap->setChecked(c.overlap);
        source.bounds.clear();
        source.defaultResult = 1;
        FormMain->ButtonRndPlay->click();
        ASSERT_EQ(FormMain->BufferCount, 2);
        EXPECT_EQ(source.bounds, (std::vector<std::int32_t>{c.bound, c.bound}));
        for (int slot = 0; slot < 2; ++slot) {
            const WAVEHDR& h = FormMain->WaveHeaders[slot];
            EXPECT_EQ(h.dwBufferLength, c.frames * 2) << "slot " << slot;
            EXPECT_TRUE(InsideSoundOrBlock(h, slot)) << "slot " << slot;
        }
        StopAndDrain();
    }
}

TEST_F(EvpTest, MillisecondsBecomeFramesWithoutOverflow) {
    // 10 s at 250 kHz is 2.5 billion frames, more than 32 bits hold.
    StartMono(Ramp(1000), 250000);
    SetSpin(FormMain->CSpinEditSegDuration, 10000);
    // The product of milliseconds and rate, 10000 * 250000 = 2,500,000,000, is above the signed
    // 32-bit limit of 2,147,483,647 and would turn negative there. Computed wide enough and
    // divided by 1000, it is 2,500,000 frames, which are then cut to the 1000 of the sound. 9000
    // ms pass the same limit in the second edit.
    EXPECT_EQ(FormMain->MinSegmentLength, 1000);
    FormMain->CheckBoxSegTo->setChecked(true);
    SetSpin(FormMain->CSpinEditSegDuration2, 9000);
    EXPECT_EQ(FormMain->MaxSegmentLength, 1000);
}

TEST_F(EvpTest, StopDuringARunDrainsTheRingBeforeTheControlsReturn) {
    StartMono(Ramp(8000));
    SetSpin(FormMain->CSpinEditSegDuration, 20);  // 10 slots
    source.defaultResult = 4;
    FormMain->CheckBoxCrossFade->setChecked(true);
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->BufferCount, 10);
    // The finished buffer is replaced at once, so ten are queued again when Stop is clicked.
    PlayHead();

    // The state before each returned buffer is handled.
    struct Before {
        bool open;
        bool stopEnabled;
    };
    std::vector<Before> seen;
    struct Spy : QObject {
        std::function<void()> onDone;
        // An event filter sees the message before the window handles it, which is why the state
        // recorded is the one before each buffer is dealt with. Returning false lets the message
        // go on to the window; otherwise the ring would never drain.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == platform::MessageEvent::EventType(platform::MM_WOM_DONE)) onDone();
            return false;
        }
    } spy;
    spy.onDone = [&] { seen.push_back({FormMain->WaveOutHandle != nullptr, FormMain->ButtonStop->isEnabled()}); };
    FormMain->installEventFilter(&spy);
    FormMain->ButtonStop->click();
    // The play state changes at once, but Make EVP stays locked until the last buffer is back. A
    // new run started in between would meet a ring still in use.
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_FALSE(FormMain->ButtonRndPlay->isEnabled());
    Deliver();
    FormMain->removeEventFilter(&spy);

    // Even before the tenth message the device was still open, so the close belongs to the
    // handling of the last buffer.
    ASSERT_EQ(seen.size(), 10u);
    for (const Before& b : seen) {
        EXPECT_TRUE(b.open);
        EXPECT_TRUE(b.stopEnabled);
    }
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Calls("waveOutClose"), 1);
    EXPECT_TRUE(AllSlotBlocksFreed());
    EXPECT_FALSE(FormMain->Paused);
}

TEST_F(EvpTest, TimedRunArmsTheTimerAndItsTickStopsTheRun) {
    StartMono(Ramp(8000));
    FormMain->CSpinEditRandomPlayTime->SetValue(3);
    // Entering a time selects the timed option by itself.
    EXPECT_EQ(FormMain->RadioGroupRandomPlay->ItemIndex(), 1);
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    EXPECT_TRUE(FormMain->TimerRandomPlay->isActive());
    EXPECT_EQ(FormMain->TimerRandomPlay->interval(), 3000);
    EXPECT_EQ(FormMain->TimerRandomPlay->timerType(), Qt::PreciseTimer) << "a coarse one ends the run up to 5 % off";
    EXPECT_FALSE(FormMain->RadioGroupRandomPlay->isEnabled());

    // Emits the timer's signal directly, so the test does not wait three seconds.
    ASSERT_TRUE(QMetaObject::invokeMethod(FormMain->TimerRandomPlay, "timeout", Qt::DirectConnection));
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_FALSE(FormMain->TimerRandomPlay->isActive());
    Deliver();
    EXPECT_TRUE(Idle());
}

TEST_F(EvpTest, PauseDuringARunHoldsTheDeviceAndStopClearsIt) {
    StartMono(Ramp(8000));
    SetSpin(FormMain->CSpinEditSegDuration, 100);
    source.defaultResult = 1;
    FormMain->ButtonRndPlay->click();
    FormMain->ButtonPause->click();
    EXPECT_TRUE(FormMain->Paused);
    // A paused device finishes no buffer, so the run draws nothing new meanwhile.
    EXPECT_FALSE(sim->CompleteHead(FormMain->WaveOutHandle));
    FormMain->ButtonStop->click();
    // Stop has to reset the flag, the button and the menu item together, or the next run would
    // begin with controls that still show a pause.
    EXPECT_FALSE(FormMain->Paused);
    EXPECT_FALSE(FormMain->ButtonPause->isChecked());
    EXPECT_FALSE(FormMain->MenuFilePause->isChecked());
    Deliver();
    EXPECT_TRUE(Idle());
}

TEST_F(EvpTest, SegmentOptionsStayEditableWhileTheLogItemsAreLocked) {
    StartMono(Ramp(8000));
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    EXPECT_TRUE(FormMain->CheckBoxSegTo->isEnabled());
    EXPECT_TRUE(FormMain->CSpinEditSegDuration->isEnabled());
    EXPECT_TRUE(FormMain->ButtonPause->isEnabled());
    EXPECT_FALSE(FormMain->MenuExtrasProtRN->isEnabled());
    EXPECT_FALSE(FormMain->MenuExtrasWriteRN->isEnabled());
    // The rule that X-Fade locks the zero-crossing option also holds while a run is on.
    FormMain->CheckBoxCrossFade->setChecked(true);
    EXPECT_FALSE(FormMain->CheckBoxZeroCrossAdjust->isEnabled());
    StopAndDrain();
    EXPECT_TRUE(FormMain->MenuExtrasProtRN->isEnabled());
}

TEST_F(EvpTest, ClosingTheMainWindowStopsTheRunAndFreesTheRing) {
    StartMono(Ramp(8000));
    SetSpin(FormMain->CSpinEditSegDuration, 20);
    FormMain->CheckBoxCrossFade->setChecked(true);
    source.defaultResult = 2;
    FormMain->ButtonRndPlay->click();
    PlayHead();
    // Nothing is delivered by the test after this call. The close itself has to bring back the
    // queued buffers, close the device and free the slot blocks.
    EXPECT_TRUE(FormMain->close());
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_EQ(FormMain->WaveOutHandle, nullptr);
    EXPECT_TRUE(AllSlotBlocksFreed());
    EXPECT_EQ(FormMain->BuffersQueued, 0);
}

TEST_F(EvpTest, ClosingRightAfterAStopDrainsTheRingBeforeTheSoundIsFreed) {
    StartMono(Ramp(8000));
    SetSpin(FormMain->CSpinEditSegDuration, 20);
    source.defaultResult = 2;
    FormMain->ButtonRndPlay->click();
    FormMain->ButtonStop->click();
    ASSERT_EQ(FormMain->PlayState, psIdle);
    ASSERT_NE(FormMain->WaveOutHandle, nullptr) << "the returned buffers are still on their way";
    EXPECT_TRUE(FormMain->close());
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_EQ(FormMain->WaveOutHandle, nullptr);
    EXPECT_EQ(FormMain->BuffersQueued, 0);
    // Without X-Fade the queued buffers point into the sample data itself, so it may be released
    // only once the device has given all of them back.
    EXPECT_FALSE(FormMain->SampleData);
}

TEST_F(EvpTest, ScreenshotDuringAnEvp) {
    StartMono(Ramp(8000), 8000, {{1, 100, 50, "a"}});
    FormMain->CheckBoxSegTo->setChecked(true);
    source.defaultResult = 3;
    FormMain->ButtonRndPlay->click();
    PlayHead();
    const QImage picture = FormMain->grab().toImage();
    EXPECT_TRUE(picture.save("engine_evp_main_window.png"));
    // What the picture shows: the window making an EVP, with only Pause and
    // Stop to press among the transport buttons.
    EXPECT_EQ(picture.size(), FormMain->size() * picture.devicePixelRatio());
    EXPECT_EQ(FormMain->PlayState, psMakeEvp);
    for (QWidget* off : std::initializer_list<QWidget*>{FormMain->ButtonOpen, FormMain->ButtonSave, FormMain->ButtonRecord,
                                                      FormMain->ButtonPlay, FormMain->ButtonRndPlay})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(FormMain->ButtonPause->isEnabled());
    EXPECT_TRUE(FormMain->ButtonStop->isEnabled());
    EXPECT_EQ(FormMain->StatusBarPanels[1]->text(), "Cues: 1");
    EXPECT_TRUE(FormMain->windowTitle().startsWith("sound.wav")) << FormMain->windowTitle().toStdString();
    StopAndDrain();
}

}  // namespace
