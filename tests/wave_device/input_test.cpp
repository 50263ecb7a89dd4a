// The input rules of the sound-device core with the simulated backend:
// 8000 Hz, 16-bit mono (2 bytes a frame), scripted capture bytes.

#include "wave_fixture.h"

#include <gmock/gmock.h>

using namespace wave_test;
using ::testing::ElementsAre;

namespace {

class WaveIn : public SimWaveTest {
protected:
    // Cuts the data at the recorded length, so filler behind it does not enter the comparison.
    // Tests that care about the untouched part look at the data itself.
    std::string Recorded(const Buffer& b) const {
        return std::string(b.data.begin(), b.data.begin() + b.header.dwBytesRecorded);
    }
};

const std::string kScript = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST_F(WaveIn, OnlyFullBuffersCompleteInOrder) {
    sim->AppendInput(0, kScript);
    HWAVEIN h = OpenIn();
    Buffer a(std::string(10, '.')), b(std::string(10, '.'));
    Add(h, a);
    Add(h, b);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);

    // 4 frames are 8 of the 10 bytes. The count in the header already shows them, although the
    // buffer is not complete.
    sim->AdvanceInput(h, 4);
    Deliver();
    EXPECT_TRUE(window.got.empty());
    EXPECT_EQ(a.header.dwBytesRecorded, 8u);
    // The fifth frame fills the first buffer, and the next 5 frames fill the second exactly.
    sim->AdvanceInput(h, 1);
    sim->AdvanceInput(h, 5);
    Deliver();
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[0].id, platform::MM_WIM_DATA);
    EXPECT_EQ(window.got[0].header, &a.header);
    EXPECT_EQ(window.got[1].header, &b.header);
    EXPECT_EQ(window.got[1].handle, Value(h));
    EXPECT_EQ(Recorded(a), "ABCDEFGHIJ");
    EXPECT_EQ(Recorded(b), "KLMNOPQRST");
    EXPECT_EQ(a.header.dwFlags, WHDR_DONE | WHDR_PREPARED);
}

TEST_F(WaveIn, ResetReturnsThePartlyFilledBufferWithWhatWasRecorded) {
    sim->AppendInput(0, kScript);
    HWAVEIN h = OpenIn();
    Buffer a(std::string(10, '.')), b(std::string(10, '.')), c(std::string(10, '.'));
    Add(h, a);
    Add(h, b);
    Add(h, c);
    waveInStart(h);
    // 7 frames are 14 bytes: 10 fill the first buffer, 4 go to the second and the third gets none.
    sim->AdvanceInput(h, 7);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    for (const Buffer* x : {&a, &b, &c}) EXPECT_EQ(x->header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    EXPECT_TRUE(window.got.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(window.got.size(), 3u);
    EXPECT_EQ(window.got[2].header, &c.header);
    EXPECT_EQ(Recorded(a), "ABCDEFGHIJ");
    EXPECT_EQ(Recorded(b), "KLMN");
    EXPECT_EQ(c.header.dwBytesRecorded, 0u);
    // The dots are intact, so a buffer returned empty has not been written to.
    EXPECT_EQ(std::string(c.data.begin(), c.data.end()), std::string(10, '.'));

    // Reset stops capture: a new buffer fills only after a new start.
    Buffer d(std::string(4, '.'));
    Add(h, d);
    // While capture is stopped this consumes no script. The buffer later receives "OPQR", which
    // follows directly on the 14 bytes taken before the reset.
    sim->AdvanceInput(h, 10);
    EXPECT_EQ(d.header.dwBytesRecorded, 0u);
    waveInStart(h);
    sim->AdvanceInput(h, 2);
    EXPECT_EQ(Recorded(d), "OPQR");
}

TEST_F(WaveIn, InputWithNoBufferQueuedIsDropped) {
    sim->AppendInput(0, kScript);
    HWAVEIN h = OpenIn();
    waveInStart(h);
    sim->AdvanceInput(h, 3);  // "ABCDEF" captured with nothing queued
    Buffer a(std::string(4, '.'));
    Add(h, a);
    sim->AdvanceInput(h, 2);
    EXPECT_EQ(Recorded(a), "GHIJ");
    Deliver();
    // Between a completion and the next buffer the device keeps capturing.
    sim->AdvanceInput(h, 1);
    // The frame captured just before, "KL", found only the finished buffer and was lost. After
    // queueing again the recording therefore goes on with "MNOP".
    waveInUnprepareHeader(h, &a.header, sizeof(WAVEHDR));
    Add(h, a);
    sim->AdvanceInput(h, 2);
    EXPECT_EQ(Recorded(a), "MNOP");
    Deliver();
    EXPECT_EQ(window.got.size(), 2u);
}

TEST_F(WaveIn, NothingIsCapturedBeforeStart) {
    sim->AppendInput(0, kScript);
    HWAVEIN h = OpenIn();
    Buffer a(std::string(4, '.'));
    Add(h, a);
    // The time before the start must not use up the script either, as the "ABCD" recorded below
    // shows.
    sim->AdvanceInput(h, 100);
    EXPECT_FALSE(sim->CompleteHead(h));
    EXPECT_EQ(a.header.dwBytesRecorded, 0u);
    waveInStart(h);
    waveInStart(h);  // already started: no further effect
    EXPECT_TRUE(sim->CompleteHead(h));
    EXPECT_EQ(Recorded(a), "ABCD");
}

TEST_F(WaveIn, StopReturnsThePartlyFilledBufferAndKeepsTheEmptyOnes) {
    sim->AppendInput(0, kScript);
    HWAVEIN h = OpenIn();
    Buffer a(std::string(10, '.')), b(std::string(10, '.'));
    Add(h, a);
    Add(h, b);
    waveInStart(h);
    // 2 frames give 4 bytes, which leaves the first buffer partly filled and the second empty.
    // That is the difference on which the stop decides.
    sim->AdvanceInput(h, 2);
    ASSERT_EQ(waveInStop(h), MMSYSERR_NOERROR);
    Deliver();
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(Recorded(a), "ABCD");
    EXPECT_EQ(b.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    // The empty buffer still belongs to the device, so neither closing nor unpreparing is
    // possible.
    EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(h, &b.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // A new start continues with the buffer that was kept and with the script where it stood, at
    // "E".
    waveInStart(h);
    sim->AdvanceInput(h, 5);
    EXPECT_EQ(Recorded(b), "EFGHIJKLMN");
}

TEST_F(WaveIn, SilenceFollowsTheScriptAndBuffersHoldWholeFrames) {
    // The script is shorter than the buffer. In 8-bit samples silence is 0x80, the middle of the
    // unsigned range; in the 16-bit case below it is 0.
    sim->AppendInput(0, "ab");
    HWAVEIN h8 = OpenIn(Format(8000, 8, 1));
    Buffer a(std::string(4, '.'));
    Add(h8, a);
    waveInStart(h8);
    sim->CompleteHead(h8);
    EXPECT_EQ(Recorded(a), "ab\x80\x80");
    waveInClose(h8);

    HWAVEIN h16 = OpenIn(Format(8000, 16, 2));
    // 7 bytes hold one frame of 4. The buffer completes with those 4, and the 3 bytes left over do
    // not count as recorded.
    Buffer b(std::string(7, '.'));  // one whole 4-byte frame fits
    Add(h16, b);
    waveInStart(h16);
    sim->CompleteHead(h16);
    EXPECT_EQ(b.header.dwBytesRecorded, 4u);
    EXPECT_EQ(Recorded(b), std::string(4, '\0'));
}

// The capture of the sound-card source: no callback, the caller waits for
// the done flag while the event loop runs.
TEST_F(WaveIn, NoCallbackBufferIsMarkedDone) {
    sim->AppendInput(0, kScript);
    HWAVEIN h = nullptr;
    const WAVEFORMATEX f = Format(44100, 16, 1);
    // The window is passed along but CALLBACK_NULL makes it irrelevant, so it must stay without
    // messages.
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, &window, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffer a(std::string(64, '.'));
    Add(h, a);
    waveInStart(h);
    // 32 frames fill the 64 bytes: 52 letters of the script and then 12 bytes of silence.
    sim->AdvanceInput(h, 32);
    Deliver();
    EXPECT_TRUE(Done(a));
    EXPECT_EQ(Recorded(a), kScript.substr(0, 52) + std::string(12, '\0'));
    EXPECT_TRUE(window.got.empty());
    EXPECT_EQ(waveInUnprepareHeader(h, &a.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Resetting with nothing queued succeeds as well.
    EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_F(WaveIn, ZeroLengthInputBuffersAreSpacedByAPeriod) {
    sim->SetPeriodFrames(50);
    HWAVEIN h = OpenIn();
    Buffer a(""), b("");
    Add(h, a);
    Add(h, b);
    waveInStart(h);
    // The totals are 49, 50, 99 and 100 frames, so the completions fall on 50 and 100. Both
    // buffers are queued from the start, yet the second waits a full period after the first.
    for (const auto& [frames, done] : {std::pair{49, 0u}, {1, 1u}, {49, 1u}, {1, 2u}}) {
        sim->AdvanceInput(h, frames);
        Deliver();
        EXPECT_EQ(window.got.size(), done);
    }
}

}  // namespace
