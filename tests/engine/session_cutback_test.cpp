// An EVP recorded into the session keeps exactly the segments that were heard.

#include "engine_fixture.h"

#include <QDialog>

using namespace engine_test;

namespace {

class RecordedEvpTest : public EngineTest {
protected:
    // Recording mode must be on before Play is clicked, since the tests inspect the entry that the
    // run adds to the session. The sound has 8000 frames at 8000 per second, so 100 ms is 800
    // frames.
    void SetUp() override {
        EngineTest::SetUp();
        StartMono(Ramp(8000), 8000, {{1, 100, 50, "can"}, {2, 3000, 400, "you"}});
        FormMain->SessionRecordMode = true;
    }
    void AnswerTheQuestion(int result = platform::mrOk) {
        ui.AnswerModal([result](QDialog&) { return result; });
    }

    // Buffers that the device hands back are handled as messages, so the state is checked only
    // after Deliver has run them.
    void StopAndDrain() {
        FormMain->ButtonStop->click();
        Deliver();
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(FormMain->SequenceRecording);
    }
};

// Two draws fill the slots and each of the five completions draws one more, which makes seven. At
// the Stop five segments are done, the sixth is sounding and the seventh waits behind it: 7 queued
// less 2 held, plus the one sounding, leaves 6.
TEST_F(RecordedEvpTest, StopAfterSevenSegmentsInTwoSlotsKeepsTheFirstSix) {
    SetSpin(FormMain->CSpinEditSegDuration, 100);
    source.Results({0, 1, 2, 3, 4, 5, 6});
    AnswerTheQuestion();
    FormMain->ButtonRndPlay->click();
    ASSERT_TRUE(FormMain->SequenceRecording);
    for (int i = 0; i < 5; ++i) PlayHead();
    EXPECT_EQ(FormMain->SegmentsQueued, 7);
    StopAndDrain();

    ASSERT_EQ(FormMain->SequenceCount, 1);
    const std::vector<Heard> expected = {{1, 0, 800},    {2, 800, 800},  {3, 1600, 800},
                                         {4, 2400, 800}, {5, 3200, 800}, {6, 4000, 800}};
    EXPECT_EQ(Segments(FormMain->SessionTail), expected);
}

// A draw picks a cue here: 1 gives "you", 0 gives "can". The pre-fill takes 1 and 0, the refills
// take 1 and the default 0, so the three kept segments come from the draws 1, 0, 1, while
// SegmentIndex counts from 1.
TEST_F(RecordedEvpTest, CueLabelsAndIndexesAreRecorded) {
    FormMain->CheckBoxUseCueList->setChecked(true);
    source.Results({1, 0, 1});
    source.defaultResult = 0;
    AnswerTheQuestion();
    FormMain->ButtonRndPlay->click();
    PlayHead();
    PlayHead();
    StopAndDrain();
    // Four queued in two slots: the first three were heard.
    const TFormMain::SEGMENT* s = FormMain->SessionTail->Segments;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Label, "you");
    EXPECT_EQ(s->SegmentIndex, 1);
    EXPECT_FALSE(s->CrossFade);
    ASSERT_NE(s->Next, nullptr);
    EXPECT_EQ(s->Next->Label, "can");
    EXPECT_EQ(Segments(FormMain->SessionTail).size(), 3u);
}

TEST_F(RecordedEvpTest, StopInsideARefillKeepsTheSegmentThatWasSounding) {
    SetSpin(FormMain->CSpinEditSegDuration, 100);
    source.Results({0, 1, 2});
    // This runs inside the draw added last, the 2, so Stop arrives while the refill is still
    // choosing segment 3. That segment never sounds and must not reach the entry.
    source.During([] {
        FormMain->ButtonStop->click();
        Deliver();
    });
    AnswerTheQuestion();
    FormMain->ButtonRndPlay->click();
    PlayHead();  // segment 1 heard, segment 2 sounding when Stop comes
    Deliver();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Segments(FormMain->SessionTail), (std::vector<Heard>{{1, 0, 800}, {2, 800, 800}}));
}

// Nothing was heard, so the entry made for this run has to go completely: count, list head, file
// name and both buttons must look like those of an empty session.
TEST_F(RecordedEvpTest, FirstDrawFailingRemovesTheNewEntry) {
    ui.AnswerBox(platform::IDOK);
    source.Add({Draw::Fail, 0, [] {
                    platform::MessageBox(FormMain, "The source failed.", "Error",
                                         platform::MB_OK | platform::MB_ICONERROR);
                }});
    AnswerTheQuestion();
    FormMain->ButtonRndPlay->click();
    Deliver();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(FormMain->SequenceCount, 0);
    EXPECT_EQ(FormMain->SessionHead, nullptr);
    EXPECT_TRUE(FormMain->SessionWavName.isEmpty());
    EXPECT_FALSE(FormMain->ButtonSessionPlay->isEnabled());
    EXPECT_FALSE(FormMain->ButtonCloseSessionFile->isEnabled());
}

// At 20 ms the ring has ten slots and the failure comes with the third. The two segments chosen
// before it never sound, and a segment that was merely chosen does not keep the entry alive.
TEST_F(RecordedEvpTest, FailureOnTheThirdPreFillSegmentOfTenSlotsLeavesNothing) {
    SetSpin(FormMain->CSpinEditSegDuration, 20);
    ui.AnswerBox(platform::IDOK);
    source.Results({4, 5});
    source.Add({Draw::Fail, 0, [] {
                    platform::MessageBox(FormMain, "The source failed.", "Error",
                                         platform::MB_OK | platform::MB_ICONERROR);
                }});
    AnswerTheQuestion();
    FormMain->ButtonRndPlay->click();
    EXPECT_EQ(FormMain->BufferCount, 10);
    Deliver();
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(sim->Played(0).empty());
    EXPECT_EQ(FormMain->SequenceCount, 0);
    EXPECT_EQ(FormMain->SessionHead, nullptr);
}

// The question comes after the device was opened, hence the one waveOutClose, and before the first
// draw, hence no bounds asked of the source.
TEST_F(RecordedEvpTest, CancelledQuestionClosesTheDeviceAndTheLog) {
    AnswerTheQuestion(platform::mrCancel);
    FormMain->LogEnabled = true;
    FormMain->LogFileName = dir.file("log.txt");
    FormMain->ButtonRndPlay->click();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(FormMain->LogFile, nullptr);
    EXPECT_EQ(FormMain->SequenceCount, 0);
    EXPECT_TRUE(source.bounds.empty());
    EXPECT_EQ(Calls("waveOutClose"), 1);
}

}  // namespace

namespace {

// Which buffers the device holds, oldest first, by their segment index.
std::vector<std::uintptr_t> HeldIndexes() {
    std::vector<std::uintptr_t> held;
    // RingOrder names the slot at each place in the queue, and places wrap at kRingSlots, not at
    // BufferCount. The slot number alone does not tell a buffer's age.
    for (std::int32_t i = 0; i < FormMain->BuffersQueued; ++i)
        held.push_back(FormMain->WaveHeaders[FormMain->RingOrder[(FormMain->RingFront + i) % TFormMain::kRingSlots]].dwUser);
    return held;
}

TEST_F(RecordedEvpTest, RefusedWriteIsNeitherHeardNorRecordedAndTheRingFillsAgain) {
    SetSpin(FormMain->CSpinEditSegDuration, 50);  // 4 slots of 400 frames, starts r * 400
    source.Results({1, 2, 3, 4, 5, 6, 7, 8, 9});
    AnswerTheQuestion();
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->BufferCount, 4);
    ASSERT_EQ(SlotsInQueue(), 4);

    sim->Fail("waveOutWrite", MMSYSERR_NOMEM, 1);
    PlayHead();  // 1 heard; 5 drawn for its slot and refused
    EXPECT_EQ(FormMain->BuffersQueued, 3);
    EXPECT_EQ(HeldIndexes(), (std::vector<std::uintptr_t>{2, 3, 4}));
    PlayHead();  // 2 heard; its slot and the refused one take 6 and 7
    EXPECT_EQ(FormMain->BuffersQueued, 4);
    EXPECT_EQ(SlotsInQueue(), 4);
    EXPECT_EQ(HeldIndexes(), (std::vector<std::uintptr_t>{3, 4, 6, 7}));
    for (int i = 0; i < 2; ++i) {
        PlayHead();
        EXPECT_EQ(SlotsInQueue(), 4) << "the ring stays full";
    }
    EXPECT_EQ(HeldIndexes(), (std::vector<std::uintptr_t>{6, 7, 8, 9}));
    EXPECT_EQ(FormMain->WaveHeaders[FormMain->CurrentBuffer].dwUser, 6u) << "CurrentBuffer is the slot sounding";
    EXPECT_EQ(sim->Played(0), Frames(400, 400) + Frames(800, 400) + Frames(1200, 400) + Frames(1600, 400));

    // 6 was sounding at the Stop; 5 was never heard, 7 to 9 never sounded.
    StopAndDrain();
    // The refused segment 5 (frame 2000) leaves no gap in the numbering: the segment that the ring
    // calls 6, at 6 * 400 = 2400, is recorded as number 5.
    const std::vector<Heard> heard = {{1, 400, 400}, {2, 800, 400}, {3, 1200, 400}, {4, 1600, 400}, {5, 2400, 400}};
    EXPECT_EQ(Segments(FormMain->SessionTail), heard);
    EXPECT_EQ(Calls("waveOutUnprepareHeader"), Calls("waveOutWrite")) << "the refused header is unprepared too";
}

// Segment 3 is already sounding at the Stop, so all three count. Had the device not yet finished
// segment 2, the same Stop would keep only 1 and 2; the count must therefore include a buffer that
// is done but not yet handled.
TEST_F(RecordedEvpTest, BufferFinishedBeforeTheStopCountsAsHeardWhole) {
    SetSpin(FormMain->CSpinEditSegDuration, 100);  // 2 slots
    source.Results({0, 1, 2});
    AnswerTheQuestion();
    FormMain->ButtonRndPlay->click();
    PlayHead();
    // The device finishes segment 2 and moves on to 3; the Stop comes before
    // the completion is handled.
    ASSERT_TRUE(sim->CompleteHead(FormMain->WaveOutHandle));
    source.defaultResult = 0;
    StopAndDrain();
    EXPECT_EQ(Segments(FormMain->SessionTail), (std::vector<Heard>{{1, 0, 800}, {2, 800, 800}, {3, 1600, 800}}));
}

}  // namespace
