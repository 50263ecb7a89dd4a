// What happens while a random source waits inside a draw and the message
// queue runs: the device finishes further buffers, the user clicks Stop, the
// timer fires, the window closes, a failing source shows its box.

#include "engine_fixture.h"

#include "platform/dialogs.h"

#include <QMetaObject>

using namespace engine_test;

namespace {

// The action given to source.During runs inside the draw of the last result queued before it. With
// two slots, Results({1, 2, 3}) therefore places it in the first refill, while {1} or {1, 2}
// places it in the pre-fill.
class ReentranceTest : public EngineTest {
protected:
    // Grid of 100 ms on a 1-second sound: 2 slots, starts r * 800.
    void SetUp() override {
        EngineTest::SetUp();
        StartMono(Ramp(8000));
        SetSpin(FormMain->CSpinEditSegDuration, 100);
    }

    // The device plays on while the source waits.
    std::function<void()> DeviceFinishesNextBuffer() {
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves just this
        // lambda, not the test. Deliver then hands the completion to the form while the outer draw
        // has not returned yet.
        return [this] {
            ASSERT_TRUE(sim->CompleteHead(FormMain->WaveOutHandle));
            Deliver();
        };
    }
    static std::function<void()> UserClicksStop() {
        return [] {
            FormMain->ButtonStop->click();
            Deliver();
        };
    }

    // No buffer is written after the reset of a stop.
    bool NothingWrittenAfterTheReset() const {
        // A reset must have happened at all, otherwise a run that was not stopped would pass. The
        // search for a write starts at the reset, so the writes of the pre-fill before it don't
        // count.
        const int reset = FindCall("waveOutReset");
        return reset >= 0 && FindCall("waveOutWrite", reset) < 0;
    }

    bool Drained() const { return Idle() && FormMain->BuffersQueued == 0 && AllSlotBlocksFreed() && !FormMain->Paused; }
};

// Segment 2 finishes while the refill of slot 0 still waits for its draw. Handling that at once
// would write slot 1 before slot 0 and swap segments 3 and 4 in the sound, so the nested
// completion has to wait for the outer write.
TEST_F(ReentranceTest, CompletionDuringARefillWaitsUntilTheSlotIsWritten) {
    source.Results({1, 2, 3});
    source.During(DeviceFinishesNextBuffer());  // while slot 0's refill draws
    source.Results({4, 5, 6});
    FormMain->ButtonRndPlay->click();

    PlayHead();  // segment 1 back; the refill of slot 0 draws 3
    EXPECT_EQ(FormMain->BuffersQueued, 2);
    EXPECT_EQ(SlotsInQueue(), 2);
    EXPECT_EQ(FormMain->CurrentBuffer, 0);
    // Slot 0 holds 3, slot 1 was refilled with 4 after slot 0's header.
    EXPECT_EQ(FormMain->WaveHeaders[0].dwUser, 3u);
    EXPECT_EQ(FormMain->WaveHeaders[1].dwUser, 4u);

    PlayHead();
    PlayHead();
    EXPECT_EQ(sim->Played(0), Frames(800, 800) + Frames(1600, 800) + Frames(2400, 800) + Frames(3200, 800));
    // Two writes fill the slots and each of the four finished buffers brings one more, which makes
    // 6. Four headers are unprepared, and the two still queued account for the difference.
    EXPECT_EQ(Calls("waveOutWrite"), 6);
    EXPECT_EQ(Calls("waveOutUnprepareHeader"), 4);
    EXPECT_EQ(SlotsInQueue(), FormMain->BuffersQueued);

    source.defaultResult = 0;
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_TRUE(Drained());
    EXPECT_EQ(Calls("waveOutUnprepareHeader"), Calls("waveOutWrite"));
}

TEST_F(ReentranceTest, StopDuringARefillWritesNothingMoreAndDrains) {
    source.Results({1, 2, 3});
    source.During(UserClicksStop());
    FormMain->CheckBoxCrossFade->setChecked(true);
    FormMain->ButtonRndPlay->click();
    PlayHead();

    EXPECT_TRUE(NothingWrittenAfterTheReset());
    EXPECT_TRUE(Drained());
    // Three draws but two writes: the value that the third draw returns after the Stop is dropped.
    EXPECT_EQ(Calls("waveOutWrite"), 2);
    EXPECT_EQ(Calls("waveOutUnprepareHeader"), 2);
    EXPECT_EQ(Calls("waveOutClose"), 1);
    EXPECT_EQ(source.bounds.size(), 3u);
}

// Nothing was written yet, so the run has to end without a buffer coming back from the device.
TEST_F(ReentranceTest, StopDuringTheFirstPreFillDrawEndsThePreFillAndClosesTheDevice) {
    source.Results({1});
    source.During(UserClicksStop());
    FormMain->ButtonRndPlay->click();
    Deliver();

    EXPECT_EQ(source.bounds.size(), 1u);  // no further slot was chosen
    EXPECT_EQ(Calls("waveOutWrite"), 0);
    EXPECT_EQ(Calls("waveOutRestart"), 0);
    EXPECT_TRUE(Drained());
}

TEST_F(ReentranceTest, TimerDuringTheSecondPreFillDrawReturnsTheFirstBuffer) {
    FormMain->CSpinEditRandomPlayTime->SetValue(2);
    source.Results({1, 2});
    source.During([] {
        QMetaObject::invokeMethod(FormMain->TimerRandomPlay, "timeout", Qt::DirectConnection);
        Deliver();
    });
    FormMain->ButtonRndPlay->click();
    Deliver();

    EXPECT_EQ(source.bounds.size(), 2u);
    EXPECT_EQ(Calls("waveOutWrite"), 1);
    // The pre-fill had written slot 0 but the device was not started, so the reset returns that
    // buffer unplayed and its header still has to be unprepared.
    EXPECT_EQ(Calls("waveOutUnprepareHeader"), 1);
    EXPECT_FALSE(FormMain->WaveHeaders[0].dwFlags & WHDR_PREPARED);
    EXPECT_EQ(Calls("waveOutClose"), 1);
    EXPECT_TRUE(NothingWrittenAfterTheReset());
    EXPECT_FALSE(FormMain->TimerRandomPlay->isActive());
    EXPECT_TRUE(Drained());
    EXPECT_TRUE(sim->Played(0).empty());
}

TEST_F(ReentranceTest, PausePressedDuringThePreFillHoldsAfterIt) {
    source.Results({1, 2});
    source.During([] { FormMain->ButtonPause->click(); });
    FormMain->ButtonRndPlay->click();
    EXPECT_TRUE(FormMain->Paused);
    EXPECT_TRUE(FormMain->ButtonPause->isChecked());
    EXPECT_EQ(Calls("waveOutRestart"), 0);
    // A paused device finishes nothing, so the refused completion shows that the end of the
    // pre-fill did not start it.
    EXPECT_FALSE(sim->CompleteHead(FormMain->WaveOutHandle));

    FormMain->ButtonPause->click();
    EXPECT_EQ(Calls("waveOutRestart"), 1);
    source.defaultResult = 0;
    PlayHead();
    EXPECT_EQ(sim->Played(0), Frames(800, 800));
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_TRUE(Drained());
}

TEST_F(ReentranceTest, ClosingTheWindowInsideADrawClosesTheDeviceOnce) {
    source.Results({1, 2, 3});
    source.During([] { EXPECT_TRUE(FormMain->close()); });
    FormMain->ButtonRndPlay->click();
    PlayHead();

    EXPECT_TRUE(NothingWrittenAfterTheReset());
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_EQ(FormMain->BuffersQueued, 0);
    // The close arrives with the refill still on the stack; once the draw returns, that refill
    // must not close the device a second time.
    EXPECT_EQ(Calls("waveOutClose"), 1);
    EXPECT_TRUE(AllSlotBlocksFreed());
}

TEST_F(ReentranceTest, FailingSourceWithItsBoxStopsTheRunAndLogsNoLineForTheFailure) {
    const QString log = dir.file("log.txt");
    FormMain->LogEnabled = true;
    FormMain->LogFileName = log;
    FormMain->LogTruncate = true;

    ui.AnswerBox(platform::IDOK);
    source.Add({Draw::Raw, 1234, {}});
    source.Add({Draw::Raw, 99, {}});
    source.Add({Draw::Fail, 0, [this] {
                    // The source tells the user while buffers keep coming back.
                    ASSERT_TRUE(sim->CompleteHead(FormMain->WaveOutHandle));
                    platform::MessageBox(FormMain, "The source failed.", "Error",
                                         platform::MB_OK | platform::MB_ICONERROR);
                    Deliver();
                }});
    FormMain->ButtonRndPlay->click();
    PlayHead();

    EXPECT_TRUE(FormMain->AbortEvp);
    EXPECT_TRUE(Drained());
    EXPECT_EQ(FormMain->LogFile, nullptr);
    EXPECT_EQ(testing_support::ReadBytes(log.toStdString()), "1234\r\n99\r\n");
    // The segment in hand was still queued (with the failed draw's 0).
    EXPECT_EQ(Calls("waveOutWrite"), 3);
    // Both raw values lead to the segment at frame 0. The third write is reset before it sounds,
    // so two segments were played.
    EXPECT_EQ(sim->Played(0), Frames(0, 800) + Frames(0, 800));
}

// A run whose every write is refused ends as a refused Play does: with the
// box of the device's error, once, and the device closed.
TEST_F(ReentranceTest, WritesTheDeviceRefusesDoNotKeepItOpen) {
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "at a refill" : "at the start");
        ui.boxes.clear();
        source.defaultResult = 0;
        if (!started) sim->Fail("waveOutWrite", MMSYSERR_NOMEM);
        ui.AnswerBox(platform::IDOK);
        FormMain->ButtonRndPlay->click();
        if (started) {
            ASSERT_EQ(FormMain->PlayState, psMakeEvp);
            sim->Fail("waveOutWrite", MMSYSERR_NOMEM);
            while (FormMain->BuffersQueued > 0 && sim->CompleteHead(FormMain->WaveOutHandle)) Deliver();
        }
        Deliver();
        EXPECT_TRUE(Drained());
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, "Wave Out Error");
        EXPECT_EQ(ui.boxes[0].text, "There is not enough memory for the sound device.");
        EXPECT_EQ(FormMain->WaveOutHandle, nullptr);
        sim->ClearFailures();
    }
    EXPECT_EQ(Calls("waveOutClose"), 2);
}

}  // namespace

TEST_F(ReentranceTest, ChoiceThatThrowsDoesNotLeaveLaterBuffersDeferred) {
    source.Results({1, 2, 3});
    source.During([] { throw std::runtime_error("out of memory"); });
    FormMain->ButtonRndPlay->click();
    // The message loop reports an exception from a handler and goes on.
    ui.AnswerBox(platform::IDOK);
    PlayHead();
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "out of memory");
    // Had the exception left RingFilling set, later completions would be put off as if a refill
    // were still waiting, and the Stop below could not drain the ring.
    EXPECT_FALSE(FormMain->RingFilling);

    source.defaultResult = 0;
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_TRUE(Drained());
}
