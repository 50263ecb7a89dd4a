/*
 * Replays stored session entries through a simulated sound device and checks what was heard, byte
 * for byte, against the loaded sound. A test links entries of segments into the session, refreshes
 * the commands, starts the replay by button or menu, and lets the device return buffers one at a
 * time. A returned buffer takes effect only when its message is processed; the program then
 * refills its ring of 20 buffers or closes the device. The tests also cover refused writes,
 * stopping, segments outside the sound, and cross-fades, and nearly all end by checking that the
 * window is idle again.
 */
#include "session_fixture.h"

#include "engine/crossfade.h"
#include "platform/application.h"

#include <algorithm>

using namespace testing_support;

namespace {

class ReplayTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // Calls made while the fixture was set up are dropped, so that Writes and Logged see those
        // of the test alone.
        sim->log.clear();
    }

    // The bytes of frames [position, position + length) of the loaded sound.
    std::string Frames(std::int32_t position, std::int32_t length) const {
        // Positions count frames and the pointer counts bytes, hence the factor. Nothing is
        // checked here: the range must lie within the loaded sound.
        return std::string(reinterpret_cast<const char*>(f->SampleData.get()) + position * f->FrameSize,
                           static_cast<std::size_t>(length * f->FrameSize));
    }
    std::string Frames(const std::vector<SegmentSpec>& segments) const {
        std::string bytes;
        for (const SegmentSpec& s : segments) bytes += Frames(s.Position, s.Length);
        return bytes;
    }
    SoundView Sound() const { return {f->SampleData.get(), f->SampleCount, f->FrameSize, 16, 1}; }

    // Distinct plain segments: segment k of the entry starts at base + 7 k.
    static std::vector<SegmentSpec> Segments(int count, std::int32_t base) {
        std::vector<SegmentSpec> segments;
        // Lengths run 5, 6, 7 and repeat, never more than the step of 7, so segments do not
        // overlap. A swapped, missing or doubled segment therefore changes the expected bytes.
        for (int k = 0; k < count; ++k) segments.push_back({base + 7 * k, 5 + k % 3, k + 1, "", false, k});
        return segments;
    }

    // Linking entries does not go through the window, so the session buttons have to be brought up
    // to date before a click can work.
    void RefreshSessionCommands() { f->UpdateSessionControls(cmEditable); }

    int Writes() const {
        // Finding the name at position 0 makes this a prefix test, as log lines may carry more
        // text after the name.
        return static_cast<int>(std::count_if(sim->log.begin(), sim->log.end(),
                                              [](const std::string& l) { return l.rfind("waveOutWrite", 0) == 0; }));
    }
    bool Logged(const char* call) const {
        return std::any_of(sim->log.begin(), sim->log.end(),
                           [call](const std::string& l) { return l.rfind(call, 0) == 0; });
    }

    // Lets the device play buffer after buffer until it is closed; returns
    // the number of buffers that came back.
    int Drain() {
        int returned = 0;
        // The limit ends the loop even if a replay never closes its device.
        while (f->WaveOutHandle && returned < 1000) {
            if (!sim->CompleteHead(f->WaveOutHandle)) break;
            // Handles the message of the returned buffer. In here the program queues the next
            // segment or closes the device, which clears WaveOutHandle and ends the loop.
            platform::ProcessMessages();
            ++returned;
        }
        return returned;
    }

    // Checks the device on both sides, the program's handle and the simulation's open outputs, so
    // a handle that was cleared but not closed is noticed.
    void ExpectIdleAgain() {
        EXPECT_EQ(f->PlayState, psIdle);
        EXPECT_EQ(f->WaveOutHandle, nullptr);
        EXPECT_TRUE(sim->OpenOutputs().empty());
        EXPECT_TRUE(f->ButtonSessionPlay->isEnabled());
        EXPECT_TRUE(f->ButtonSessionPlaySeq->isEnabled());
        EXPECT_FALSE(f->ButtonSessionStop->isEnabled());
        EXPECT_TRUE(f->ButtonPlay->isEnabled());
    }
};

TEST_F(ReplayTest, OneEntryOfFiveSegmentsPlaysFiveBuffersThenIdles) {
    std::vector<SegmentSpec> five = Segments(5, 100);
    five[3].SegmentIndex = -1;  // read from a version 1.0 file
    // An entry before the displayed one, which must not be heard when only the displayed entry is
    // played.
    Link(Segments(3, 600));
    f->SessionCurrent = Link(five);
    f->SequenceIndex = 1;
    RefreshSessionCommands();

    f->ButtonSessionPlaySeq->click();
    ASSERT_EQ(f->PlayState, psPlaySequences);
    EXPECT_EQ(Writes(), 5);
    // Five segments take five of the 20 slots, and all are written at the start.
    EXPECT_EQ(f->BuffersQueued, 5);
    EXPECT_EQ(f->BufferCount, 20);
    EXPECT_EQ(f->CurrentBuffer, 0);
    for (int k = 0; k < 5; ++k) {
        const WAVEHDR& h = f->WaveHeaders[k];
        // Plain segments are played straight from the loaded sound, without a copy, so SampleData
        // must stay in place until the buffers are back. A frame has 2 bytes here.
        EXPECT_EQ(h.lpData, f->SampleData.get() + five[k].Position * 2) << "slot " << k;
        EXPECT_EQ(h.dwBufferLength, static_cast<std::uint32_t>(five[k].Length * 2)) << "slot " << k;
        // The header carries the stored segment index, including the -1 of the fourth segment,
        // which must pass through unchanged.
        EXPECT_EQ(static_cast<std::intptr_t>(h.dwUser), five[k].SegmentIndex) << "slot " << k;
    }
    EXPECT_EQ(f->WaveHeaders[5].lpData, nullptr);

    // While it plays only the session Stop can be given; the memo stays readable.
    EXPECT_TRUE(f->ButtonSessionStop->isEnabled());
    EXPECT_TRUE(f->MenuSessionStop->isEnabled());
    EXPECT_TRUE(f->MemoCueLabels->isEnabled());
    for (QPushButton* b : {f->ButtonSessionPlay, f->ButtonSessionPlaySeq, f->ButtonSessionRec, f->ButtonSessionPrev,
                           f->ButtonSessionNext, f->ButtonSessionWav, f->ButtonSessionEdit})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The general Stop and Pause belong to other kinds of playback and stay off during a replay.
    EXPECT_FALSE(f->ButtonStop->isEnabled());
    EXPECT_FALSE(f->ButtonPause->isEnabled());

    EXPECT_EQ(Drain(), 5);
    EXPECT_EQ(Writes(), 5);
    EXPECT_EQ(sim->Played(0), Frames(five));
    ExpectIdleAgain();
}

TEST_F(ReplayTest, WholeSessionPlaysBothEntriesWithoutAGap) {
    const std::vector<SegmentSpec> first = Segments(15, 0);
    const std::vector<SegmentSpec> second = Segments(12, 400);
    Link(first);
    Link(second);
    RefreshSessionCommands();

    f->ButtonSessionPlay->click();
    ASSERT_EQ(f->PlayState, psPlaySequences);
    // The ring is filled across the border of the entries: 15 segments of the first and 5 of the
    // second. Waiting for the first entry to end would leave a gap.
    EXPECT_EQ(Writes(), 20);
    for (int k = 0; k < 20; ++k) {
        const SegmentSpec& s = k < 15 ? first[k] : second[k - 15];
        EXPECT_EQ(f->WaveHeaders[k].lpData, f->SampleData.get() + s.Position * 2) << "slot " << k;
    }

    // The other 7 segments are written as slots come free, which makes 15 + 12 = 27 buffers in
    // all.
    EXPECT_EQ(Drain(), 27);
    EXPECT_EQ(Writes(), 27);
    EXPECT_EQ(sim->Played(0), Frames(first) + Frames(second));
    ExpectIdleAgain();
    EXPECT_EQ(f->SequenceCount, 2);
}

TEST_F(ReplayTest, RefusedWriteSkipsItsSegmentAndTheRingFillsAgain) {
    const std::vector<SegmentSpec> entry = Segments(25, 0);
    f->SessionCurrent = Link(entry);
    RefreshSessionCommands();
    f->ButtonSessionPlaySeq->click();
    ASSERT_EQ(f->BuffersQueued, 20);

    // The failure applies to one write only, so later writes succeed again.
    sim->Fail("waveOutWrite", MMSYSERR_NOMEM, 1);
    ASSERT_TRUE(sim->CompleteHead(f->WaveOutHandle));
    platform::ProcessMessages();  // segment 21 refused
    EXPECT_EQ(f->BuffersQueued, 19);
    ASSERT_TRUE(sim->CompleteHead(f->WaveOutHandle));
    platform::ProcessMessages();  // its slot and the refused one take 22 and 23
    EXPECT_EQ(f->BuffersQueued, 20);
    int held = 0;
    // Counts the slots by the device's own flag, as a check on BuffersQueued that does not rely on
    // the program's counter.
    for (const WAVEHDR& h : f->WaveHeaders)
        if (h.dwFlags & WHDR_INQUEUE) ++held;
    EXPECT_EQ(held, 20);
    // Two buffers have come back, so the third segment, entry[2], is sounding. The refused slot
    // must not push CurrentBuffer out of step.
    EXPECT_EQ(static_cast<std::intptr_t>(f->WaveHeaders[f->CurrentBuffer].dwUser), entry[2].SegmentIndex)
        << "CurrentBuffer is the slot sounding";

    // 20 buffers are queued and segments 24 and 25 are still to come, which makes 22.
    EXPECT_EQ(Drain(), 22);
    std::vector<SegmentSpec> heard = entry;
    // Index 20 is the refused 21st segment; everything after it is still heard in order.
    heard.erase(heard.begin() + 20);
    EXPECT_EQ(sim->Played(0), Frames(heard));
    ExpectIdleAgain();
}

// Every write refused, at the start or at a refill, ends the replay with the
// box of the device's error, once.
TEST_F(ReplayTest, AReplayWhoseEveryWriteIsRefusedEndsWithTheBox) {
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "at a refill" : "at the start");
        ui.boxes.clear();
        // So many segments that some are left when the ring runs dry: each
        // refill passes over as many as it has free slots.
        std::vector<SegmentSpec> many;
        // At a refill 20 segments are queued first. As the ring empties, 1, 2, and so on up to 20
        // slots are free, so 210 more are passed over: 230 of 300 are used and some remain.
        for (int k = 0; k < 300; ++k) many.push_back({k % 100, 5, k + 1, "", false, k});
        f->SessionCurrent = Link(many);
        RefreshSessionCommands();
        // Without a count the failure lasts until ClearFailures, so the start passes over all 300
        // segments.
        if (!started) sim->Fail("waveOutWrite", MMSYSERR_NOMEM);
        ui.AnswerBox(platform::IDOK);
        f->ButtonSessionPlaySeq->click();
        if (started) {
            ASSERT_EQ(f->BuffersQueued, 20);
            sim->Fail("waveOutWrite", MMSYSERR_NOMEM);
            Drain();
        }
        // However many writes were refused, the user sees a single box.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, "Wave Out Error");
        EXPECT_EQ(ui.boxes[0].text, "There is not enough memory for the sound device.");
        ExpectIdleAgain();
        sim->ClearFailures();
    }
}

TEST_F(ReplayTest, SessionMenuItemsStartTheSameReplays) {
    const std::vector<SegmentSpec> a = Segments(2, 10);
    const std::vector<SegmentSpec> b = Segments(3, 300);
    Link(a);
    Link(b);
    RefreshSessionCommands();
    f->MenuSessionPlay->trigger();
    Drain();
    EXPECT_EQ(sim->Played(0), Frames(a) + Frames(b));
    sim->ClearPlayed();
    // This item plays the displayed entry alone, which is still the first one linked.
    f->MenuSessionEVP->trigger();
    Drain();
    EXPECT_EQ(sim->Played(0), Frames(a));
    ExpectIdleAgain();
}

TEST_F(ReplayTest, EntryWithoutSegmentsIsSkipped) {
    const std::vector<SegmentSpec> a = Segments(3, 50);
    const std::vector<SegmentSpec> b = Segments(2, 700);
    Link(a);
    Link({});
    Link({});
    Link(b);
    RefreshSessionCommands();
    f->ButtonSessionPlay->click();
    // Both empty entries are passed over while the ring is first filled, so the last entry is
    // queued at the start and not after a pause.
    EXPECT_EQ(Writes(), 5);
    EXPECT_EQ(Drain(), 5);
    EXPECT_EQ(sim->Played(0), Frames(a) + Frames(b));
    ExpectIdleAgain();
}

TEST_F(ReplayTest, OnlyEmptyEntriesCloseTheDeviceAtOnce) {
    Link({});
    Link({});
    RefreshSessionCommands();
    f->ButtonSessionPlay->click();
    // The device is opened before it turns out that there is nothing to play. With no buffer
    // queued no message would ever come to close it, so the start has to close it itself; no
    // messages are processed here.
    EXPECT_TRUE(Logged("waveOutOpen"));
    EXPECT_TRUE(Logged("waveOutClose"));
    EXPECT_EQ(Writes(), 0);
    ExpectIdleAgain();

    // The displayed entry alone, empty too.
    sim->log.clear();
    f->ButtonSessionPlaySeq->click();
    EXPECT_TRUE(Logged("waveOutClose"));
    EXPECT_EQ(Writes(), 0);
    ExpectIdleAgain();
}

TEST_F(ReplayTest, StopReturnsTheQueuedBuffersAndChangesNoEntry) {
    Link(Segments(25, 0));
    RefreshSessionCommands();
    // Building the entry may have marked the session as changed, so the flag is reset to show that
    // the replay and its stop leave it alone.
    f->SessionModified = false;
    f->ButtonSessionPlaySeq->click();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sim->CompleteHead(f->WaveOutHandle));
        platform::ProcessMessages();
    }
    // 20 writes at the start and one for each of the two returned buffers.
    ASSERT_EQ(Writes(), 22);

    f->ButtonSessionStop->click();
    EXPECT_TRUE(Logged("waveOutReset"));
    // The state turns idle at once, before the messages of the returned buffers arrive. That is
    // how their handling can tell that nothing more is to be queued.
    EXPECT_EQ(f->PlayState, psIdle);
    EXPECT_FALSE(f->ButtonSessionPlay->isEnabled()) << "the controls wait for the last buffer";

    platform::ProcessMessages();
    EXPECT_EQ(Writes(), 22) << "nothing is queued after the stop";
    ExpectIdleAgain();
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(SegmentCount(f->SessionHead), 25);
    EXPECT_FALSE(f->SessionModified);
}

TEST_F(ReplayTest, MenuStopEndsAReplayToo) {
    Link(Segments(4, 0));
    RefreshSessionCommands();
    f->ButtonSessionPlaySeq->click();
    f->MenuSessionStop->trigger();
    // The reset has returned the buffers; their messages must be handled before the device is
    // closed.
    platform::ProcessMessages();
    ExpectIdleAgain();
}

TEST_F(ReplayTest, PlainSegmentsNeverReachOutsideTheSound) {
    // 1000 frames are loaded.
    struct Case {
        SegmentSpec stored;
        // Plain segments are cut to frames 0..999. {-3, 5} covers -3 to 1, of which frames 0 and 1
        // remain, so position 0 and length 2. For {2147483000, 2000} the sum exceeds the 32-bit
        // range, so the end must not be computed in that width.
        std::int32_t position, length;  // what plays; length 0: skipped
    } cases[] = {
        {{990, 5}, 990, 5},          // inside
        {{995, 10}, 995, 5},         // cut at the end
        {{1000, 5}, 0, 0},           // starts at the end
        {{5000, 5}, 0, 0},           // far beyond
        {{-3, 5}, 0, 2},             // the part before the sound is cut off
        {{-10, 5}, 0, 0},            // wholly before the sound
        {{10, 0}, 0, 0},             // no length
        {{10, -4}, 0, 0},            // negative length
        {{2147483000, 2000}, 0, 0},  // the end does not overflow
        {{0, 2147483647}, 0, 1000},  // the whole sound at most
    };
    std::vector<SegmentSpec> stored;
    std::string expected;
    int pieces = 0;
    for (const Case& c : cases) {
        stored.push_back(c.stored);
        // Skipped segments must not even be written as empty buffers, so just the four audible
        // cases count as pieces.
        if (c.length > 0) {
            expected += Frames(c.position, c.length);
            ++pieces;
        }
    }
    Link(stored);
    RefreshSessionCommands();
    f->ButtonSessionPlaySeq->click();
    EXPECT_EQ(Writes(), pieces);
    Drain();
    EXPECT_EQ(sim->Played(0), expected);
    ExpectIdleAgain();
}

TEST_F(ReplayTest, EntryLyingWhollyOutsideTheSoundPlaysNothing) {
    // One segment starts right behind the last frame, the other ends at -30. Such an entry has to
    // behave like one without segments.
    Link({{1000, 10}, {-50, 20}});
    RefreshSessionCommands();
    f->ButtonSessionPlaySeq->click();
    EXPECT_EQ(Writes(), 0);
    ExpectIdleAgain();
}

TEST_F(ReplayTest, CrossFadedSegmentsFadeFromSilenceAndAcrossEntries) {
    // X-Fade segments are rendered again exactly as during the EVP: the first
    // fades in from silence, each later one fades out the continuation of the
    // cross-faded one before it, plain segments in between leave that alone.
    Link({{100, 50, 1, "", true, 0}, {300, 20, 2, "", false, 1}});
    Link({{500, 40, 1, "", true, 2}, {985, 30, 2, "", true, 3}});
    RefreshSessionCommands();
    std::vector<std::uint8_t> block;
    std::string expected;
    // Renders the expected block with the same function, so the test checks which frames and which
    // predecessor are passed, not the shape of the fade. The third argument is the frame where the
    // previous cross-faded segment ended.
    auto rendered = [&](frame_t start, frame_t n, frame_t prev) {
        RenderCrossFadeBlock(Sound(), start, n, prev, f->FadeShape, block);
        return std::string(block.begin(), block.end());
    };
    expected += rendered(100, 50, NoPrevSegment);
    expected += Frames(300, 20);
    // The fade continues at 100 + 50 = 150, the end of the last cross-faded segment, not at 320
    // after the plain one. It also carries over from the first entry to the second.
    expected += rendered(500, 40, 150);
    // 985 + 30 goes 15 frames past the sound. Unlike a plain segment this one keeps its full
    // length; its predecessor ended at 500 + 40 = 540.
    expected += rendered(985, 30, 540);  // past the end it reads silence

    // The second run would start by fading out frame 540 onwards if the end of the last segment
    // were kept from the first run.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first replay" : "again: the fade restarts from silence");
        sim->ClearPlayed();
        f->ButtonSessionPlay->click();
        Drain();
        EXPECT_EQ(sim->Played(0), expected);
        ExpectIdleAgain();
    }
}

TEST_F(ReplayTest, DeviceThatCannotOpenLeavesTheWindowIdle) {
    Link(Segments(3, 0));
    RefreshSessionCommands();
    // The failure comes before any buffer is prepared, so the replay must go back to idle without
    // a write and without waiting for messages.
    sim->Fail("waveOutOpen", MMSYSERR_ALLOCATED);
    ui.AnswerBox(platform::IDOK);
    f->ButtonSessionPlay->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Wave Out Error");
    EXPECT_EQ(Writes(), 0);
    ExpectIdleAgain();
}

}  // namespace
