// An EVP recorded into the session keeps exactly the segments that were heard.

#include "engine_fixture.h"

#include <QDialog>

using namespace engine_test;

namespace {

class RecordedEvpTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartMono(Ramp(8000), 8000, {{1, 100, 50, "can"}, {2, 3000, 400, "you"}});
        FormMain->SessionRecordMode = true;
    }
    void AnswerTheQuestion(int result = platform::mrOk) {
        ui.AnswerModal([result](QDialog&) { return result; });
    }

    struct Heard {
        std::int32_t number;
        std::int32_t position;
        std::int32_t length;
        bool operator==(const Heard&) const = default;
    };
    static std::vector<Heard> Segments(const TFormMain::SEQUENCE* entry) {
        std::vector<Heard> out;
        for (const TFormMain::SEGMENT* s = entry ? entry->Segments : nullptr; s; s = s->Next)
            out.push_back({s->Number, s->Position, s->Length});
        return out;
    }
    void StopAndDrain() {
        FormMain->ButtonStop->click();
        Deliver();
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(FormMain->SequenceRecording);
    }
};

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
