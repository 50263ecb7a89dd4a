// The output rules of the sound-device core, driven through the simulated
// backend: 8000 Hz, 16-bit mono unless a test says otherwise (2 bytes a frame).

#include "wave_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace wave_test;
using ::testing::ElementsAre;

namespace {

class WaveOut : public SimWaveTest {};

// Reduces messages to header addresses. Comparing these checks the order and also that the caller
// gets back its own headers.
std::vector<WAVEHDR*> Headers(const std::vector<Message>& got) {
    std::vector<WAVEHDR*> v;
    for (const Message& m : got) v.push_back(m.header);
    return v;
}

TEST_F(WaveOut, BuffersCompleteInWriteOrderAtTheirLastFrame) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(10, 100)), b(Ramp16(20, 200)), c(Ramp16(5, 300));
    Write(h, a);
    Write(h, b);
    Write(h, c);

    // frames is the advance of this step, done the number of completions since the start of the
    // test.
    struct Step {
        std::uint64_t frames;
        std::size_t done;
    };
    // The totals are 9, 10, 29, 30, 34 and 35 frames. Buffers of 10, 20 and 5 frames end at 10, 30
    // and 35, so each is checked one frame before its end and at it.
    for (const Step s : {Step{9, 0}, {1, 1}, {19, 1}, {1, 2}, {4, 2}, {1, 3}}) {
        sim->AdvanceOutput(h, s.frames);
        Deliver();
        EXPECT_EQ(window.got.size(), s.done) << "after " << s.frames;
    }
    EXPECT_THAT(Headers(window.got), ElementsAre(&a.header, &b.header, &c.header));
    for (const Message& m : window.got) {
        EXPECT_EQ(m.id, platform::MM_WOM_DONE);
        EXPECT_EQ(m.handle, Value(h));
    }
    for (const Buffer* x : {&a, &b, &c}) EXPECT_EQ(x->header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    EXPECT_EQ(sim->Played(0), a.Bytes() + b.Bytes() + c.Bytes());
}

TEST_F(WaveOut, CompletionIsPostedNotDeliveredInsideTheCall) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(4));
    Write(h, a);
    ASSERT_TRUE(sim->CompleteHead(h));
    // The flag is set at once while the message still waits in the event queue. Code that polls
    // the flag can therefore see the completion before the window does.
    EXPECT_TRUE(Done(a));
    EXPECT_TRUE(window.got.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.got.size(), 1u);
}

TEST_F(WaveOut, ResetMarksAllDoneAndPostsThemBeforeReturning) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(10)), b(Ramp16(10, 50)), c(Ramp16(10, 90));
    Write(h, a);
    Write(h, b);
    Write(h, c);
    // 5 frames are the 10 bytes of the first buffer that are expected as played after the reset.
    sim->AdvanceOutput(h, 5);

    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    for (const Buffer* x : {&a, &b, &c}) EXPECT_EQ(x->header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    EXPECT_TRUE(window.got.empty());
    QCoreApplication::sendPostedEvents();  // one round: all were posted by the reset itself
    EXPECT_THAT(Headers(window.got), ElementsAre(&a.header, &b.header, &c.header));

    EXPECT_EQ(sim->Played(0), a.Bytes().substr(0, 10));
    sim->AdvanceOutput(h, 100);
    EXPECT_EQ(sim->Played(0), a.Bytes().substr(0, 10)) << "nothing of a reset buffer plays later";
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, ResetFromACompletionHandlerReturnsEveryBufferOnce) {
    HWAVEOUT h = OpenOut();
    std::vector<Buffer> buffers;
    for (int i = 0; i < 5; ++i) buffers.emplace_back(Ramp16(8, i * 10));
    for (Buffer& b : buffers) Write(h, b);
    bool closed = false;
    // The handler relies on the message being in window.got before it is called: size 1 means the
    // first completion, and the full size means the last.
    window.onMessage = [&](const Message& m) {
        EXPECT_EQ(waveOutUnprepareHeader(h, m.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        if (window.got.size() == 1) {
            // Called while the first completion is being handled. The four buffers still queued
            // must come back as later messages, without repeating the first.
            EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
        }
        // The close can succeed here because the reset has emptied the queue. The handle is
        // invalid from then on, so this must be the last message.
        if (window.got.size() == buffers.size()) closed = waveOutClose(h) == MMSYSERR_NOERROR;
    };
    ASSERT_TRUE(sim->CompleteHead(h));
    Deliver();

    ASSERT_EQ(window.got.size(), buffers.size());
    for (std::size_t i = 0; i < buffers.size(); ++i) EXPECT_EQ(window.got[i].header, &buffers[i].header);
    EXPECT_TRUE(closed);
    // WHDR_PREPARED is gone because the handler unprepared each header. WHDR_DONE stays.
    for (const Buffer& b : buffers) EXPECT_EQ(b.header.dwFlags, WHDR_DONE);
}

TEST_F(WaveOut, ResetEndsAPauseAndTheDevicePlaysOn) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(10));
    Write(h, a);
    waveOutPause(h);
    // No restart follows, so the new buffer can play only if the reset itself lifts the pause. The
    // discarded buffer must not be heard before it.
    waveOutReset(h);
    Buffer b(Ramp16(3, 7));
    Write(h, b);
    EXPECT_TRUE(sim->CompleteHead(h));
    EXPECT_EQ(sim->Played(0), b.Bytes());
}

TEST_F(WaveOut, PauseBeforeTheFirstWriteHoldsEverything) {
    HWAVEOUT h = OpenOut();
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    Buffer a(Ramp16(10));
    Write(h, a);
    sim->AdvanceOutput(h, 1000);
    // Even a request to finish the first buffer is refused while the device is paused.
    EXPECT_FALSE(sim->CompleteHead(h));
    Deliver();
    EXPECT_FALSE(Done(a));
    EXPECT_EQ(sim->Played(0), "");

    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    sim->AdvanceOutput(h, 10);
    Deliver();
    EXPECT_TRUE(Done(a));
    EXPECT_EQ(sim->Played(0), a.Bytes());
}

TEST_F(WaveOut, PauseStopsAtOnceAndKeepsPositionWritesWhilePausedQueue) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(10)), b(Ramp16(6, 500)), z("");
    Write(h, a);
    // 4 frames are 8 bytes, the position at which the pause must hold.
    sim->AdvanceOutput(h, 4);
    waveOutPause(h);
    Write(h, b);
    Write(h, z);  // a silent buffer does not complete while paused either
    sim->AdvanceOutput(h, 1000);
    Deliver();
    EXPECT_TRUE(window.got.empty());
    EXPECT_EQ(sim->Played(0), a.Bytes().substr(0, 8));

    waveOutRestart(h);
    waveOutRestart(h);  // a second restart changes nothing
    // 6 frames are left of the first buffer and the second has 6, so 12 finish both. The silent
    // buffer still has to wait for its period and sends no message yet.
    sim->AdvanceOutput(h, 12);
    Deliver();
    EXPECT_THAT(Headers(window.got), ElementsAre(&a.header, &b.header));
    EXPECT_EQ(sim->Played(0), a.Bytes() + b.Bytes());
}

TEST_F(WaveOut, QueuedHeadersAreStillPlaying) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(4)), unprepared(Ramp16(4));
    Write(h, a);
    EXPECT_EQ(waveOutUnprepareHeader(h, &a.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutWrite(h, &a.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // The header was not passed to prepare, and that gives a different error from one that is
    // already queued.
    EXPECT_EQ(waveOutWrite(h, &unprepared.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    // The three refused calls on the queued header have not changed its state.
    EXPECT_EQ(a.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);

    sim->CompleteHead(h);
    EXPECT_EQ(waveOutUnprepareHeader(h, &a.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(sim->Played(0), a.Bytes()) << "the refused second write of the same header queued nothing";
}

// Period 100 frames: each silent buffer waits one period after the
// completion before it.
TEST_F(WaveOut, ZeroLengthBuffersCompleteOnePeriodApart) {
    struct Case {
        const char* name;
        std::vector<int> frames;  // per buffer; 0 = silent
        // The first number is the advance of the step, the second the total of completions after
        // it.
        std::vector<std::pair<std::uint64_t, std::size_t>> steps;  // advance, completions so far
    };
    // In the last case the sound starts at frame 0 and ends at 300, which is 100 + 199 + 1. If the
    // silent buffer held it back, it would end only at 400.
    const std::vector<Case> cases = {
        {"three silent", {0, 0, 0}, {{99, 0}, {1, 1}, {99, 1}, {1, 2}, {100, 3}}},
        {"silent after sound", {50, 0}, {{50, 1}, {99, 1}, {1, 2}}},
        // The silent buffer delays only its own completion, not the sound after it.
        {"sound after silent", {0, 300}, {{100, 1}, {199, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend for each case gives a clock at zero and drops the device that the previous
        // case left open.
        sim = &platform::InstallSimulatedWave();
        sim->SetPeriodFrames(100);
        window.got.clear();
        HWAVEOUT h = OpenOut();
        std::vector<Buffer> buffers;
        for (int n : c.frames) buffers.emplace_back(Ramp16(n));
        for (Buffer& b : buffers) Write(h, b);
        for (const auto& [frames, done] : c.steps) {
            sim->AdvanceOutput(h, frames);
            Deliver();
            EXPECT_EQ(window.got.size(), done);
        }
    }
}

TEST_F(WaveOut, ARingOfSilentBuffersCompletesOncePerPeriod) {
    sim->SetPeriodFrames(100);
    HWAVEOUT h = OpenOut();
    // A one-byte buffer holds no whole 16-bit frame: silent as well.
    Buffer a(""), b("x");
    // Each completed header goes straight back into the queue, so the ring does not run dry. Only
    // the wait of one period keeps such a ring from completing as fast as the event loop turns.
    window.onMessage = [&](const Message& m) {
        waveOutUnprepareHeader(h, m.header, sizeof(WAVEHDR));
        waveOutPrepareHeader(h, m.header, sizeof(WAVEHDR));
        waveOutWrite(h, m.header, sizeof(WAVEHDR));
    };
    Write(h, a);
    Write(h, b);
    for (int i = 1; i <= 10; ++i) {
        sim->AdvanceOutput(h, 100);
        Deliver();
        // One completion for each 100 frames, although two buffers are queued the whole time.
        EXPECT_EQ(window.got.size(), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(sim->Played(0), "");
}

TEST_F(WaveOut, AZeroLengthBufferNeverCompletesInsideTheWrite) {
    sim->SetPeriodFrames(100);
    HWAVEOUT h = OpenOut();
    // The device has been idle for ten periods, so a silent buffer written now is due at once.
    sim->AdvanceOutput(h, 1000);
    Buffer z("");
    Write(h, z);
    EXPECT_FALSE(Done(z));
    // Advancing by 0 frames lets the device finish what is due without moving the clock. The
    // completion thus comes after the write has returned and its caller has seen the header
    // queued.
    sim->AdvanceOutput(h, 0);
    Deliver();
    EXPECT_TRUE(Done(z));
    EXPECT_EQ(window.got.size(), 1u);
}

TEST_F(WaveOut, PlaybackRateResamplesRelativeToTheOpenedRate) {
    struct Case {
        std::uint32_t rate;
        int frames;
        // Rounded up because a started step still gives a frame: at 98304, 100 * 65536 / 98304 =
        // 66.7, so 67 frames are played.
        std::size_t played;  // frames: ceil(frames * 65536 / rate)
    };
    for (const Case c : {Case{65536, 100, 100}, {131072, 100, 50}, {32768, 100, 200}, {98304, 100, 67}}) {
        SCOPED_TRACE(c.rate);
        sim->ClearPlayed();
        HWAVEOUT h = OpenOut();
        ASSERT_EQ(waveOutSetPlaybackRate(h, c.rate), MMSYSERR_NOERROR);
        Buffer a(Ramp16(c.frames, 1000, 10));
        Write(h, a);
        sim->AdvanceOutput(h, 1000);
        EXPECT_TRUE(Done(a));
        const std::vector<int> out = Samples16(sim->Played(0));
        EXPECT_EQ(out.size(), c.played);
        // The ramp rises from 1000 in steps of 10 to 1000 + 99 * 10 = 1990. Interpolated values
        // must keep rising and stay within these limits, whatever the rate.
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
        EXPECT_GE(out.front(), 1000);
        EXPECT_LE(out.back(), 1990);
        if (c.rate == 65536) {
            EXPECT_EQ(sim->Played(0), a.Bytes());
        }
        // Closed in each round so that the next one starts with a fresh device and no position
        // left from the old rate.
        waveOutClose(h);
    }
}

TEST_F(WaveOut, RateCarriesAcrossBufferBorders) {
    HWAVEOUT h = OpenOut();
    // 131072 / 65536 = 2, so every second frame is used. Three frames are an odd number, and a
    // position that began again at the second buffer would give other samples.
    waveOutSetPlaybackRate(h, 131072);
    Buffer a(Ramp16(3, 0, 100)), b(Ramp16(3, 300, 100));
    Write(h, a);
    Write(h, b);
    sim->AdvanceOutput(h, 100);
    // Positions 0, 2, 4 of the joined stream, each the frame before it.
    EXPECT_THAT(Samples16(sim->Played(0)), ElementsAre(0, 100, 300));
    EXPECT_TRUE(Done(a) && Done(b));
}

TEST_F(WaveOut, FractionalPositionInTheNextBuffersFirstFrameStartsFromTheFrameBefore) {
    // At 1.25 the positions are 0, 1.25, 2.5, 3.75, 5 of the joined stream
    // 0, 100, ... 500: position 3.75 lies between the last frame of the first
    // buffer (200) and the first of the second (300).
    struct Case {
        // 81920 / 65536 = 1.25 and 43691 / 65536 is just over 2/3.
        std::uint32_t rate;
        // Each output lies one frame behind its position: 3.75 gives 200 + 0.75 * (300 - 200) =
        // 275. Fractions are cut off, so 166.7 becomes 166. At the lower rate the ninth position
        // is 5.33, and the tenth would be past the 6 frames.
        std::vector<int> played;
    };
    // At 2/3: position 3.33 gives 200 + 33.
    for (const Case& c : {Case{81920, {0, 25, 150, 275, 400}}, Case{43691, {0, 0, 33, 100, 166, 233, 300, 366, 433}}}) {
        SCOPED_TRACE(c.rate);
        sim->ClearPlayed();
        HWAVEOUT h = OpenOut();
        waveOutSetPlaybackRate(h, c.rate);
        Buffer a(Ramp16(3, 0, 100)), b(Ramp16(3, 300, 100));
        Write(h, a);
        Write(h, b);
        sim->AdvanceOutput(h, 100);
        EXPECT_EQ(Samples16(sim->Played(0)), c.played);
        EXPECT_TRUE(Done(a) && Done(b));
        waveOutClose(h);
    }
}

TEST_F(WaveOut, HalfRateInterpolatesEachChannelAndEightBitSamples) {
    {
        HWAVEOUT h = OpenOut(Format(8000, 16, 2));
        waveOutSetPlaybackRate(h, 32768);
        // Left counts up by 100, right stays at -7.
        std::string s;
        // Interleaves the channels, one left and one right sample for each frame.
        for (int v : {0, 100, 200}) s += Ramp16(1, v) + Ramp16(1, -7);
        Buffer a(s);
        Write(h, a);
        sim->AdvanceOutput(h, 100);
        // Half speed gives the positions 0, 0.5, 1, 1.5, 2 and 2.5. Position 1.5 yields (0 + 100)
        // / 2 = 50 on the left. The right channel shows -7 from the first frame on, so there is no
        // fade from zero, and the channels do not mix.
        EXPECT_THAT(Samples16(sim->Played(0)),
                    ElementsAre(0, -7, 0, -7, 0, -7, 50, -7, 100, -7, 150, -7));
        waveOutClose(h);
    }
    // What was played adds up per device across handles, so the stereo part has to be cleared
    // first.
    sim->ClearPlayed();
    HWAVEOUT h = OpenOut(Format(8000, 8, 1));
    waveOutSetPlaybackRate(h, 32768);
    Buffer a(std::string("\x80\xA0\xC0", 3));
    Write(h, a);
    sim->AdvanceOutput(h, 100);
    // 8-bit samples are unsigned and interpolated as such: halfway between 0x80 and 0xA0 lies
    // 0x90.
    EXPECT_EQ(sim->Played(0), std::string("\x80\x80\x80\x90\xA0\xB0", 6));
}

TEST_F(WaveOut, NativeRateLeavesTheBytesAlone) {
    // With this setting the core hands the samples on unchanged even at double rate, where it
    // would otherwise produce 5 frames from 10.
    sim->SetNativeRate(true);
    HWAVEOUT h = OpenOut();
    EXPECT_EQ(waveOutSetPlaybackRate(h, 131072), MMSYSERR_NOERROR);
    // A rate of 0 is refused in this mode too.
    EXPECT_EQ(waveOutSetPlaybackRate(h, 0), MMSYSERR_INVALPARAM);
    Buffer a(Ramp16(10));
    Write(h, a);
    sim->AdvanceOutput(h, 10);
    EXPECT_EQ(sim->Played(0), a.Bytes());
    EXPECT_EQ(sim->log.back(), "waveOutWrite dev=0 20");
}

TEST_F(WaveOut, PartialFrameAtTheEndIsNotPlayed) {
    HWAVEOUT h = OpenOut();
    // 3 frames and one stray byte make 7 bytes. If that byte were kept, the samples of the next
    // buffer would be shifted by half a frame.
    Buffer a(Ramp16(3) + "x"), b(Ramp16(2, 9));
    Write(h, a);
    Write(h, b);
    sim->AdvanceOutput(h, 10);
    EXPECT_EQ(sim->Played(0), Ramp16(3) + Ramp16(2, 9));
}

TEST_F(WaveOut, NoCallbackMarksDoneWithoutMessages) {
    HWAVEOUT h = nullptr;
    const WAVEFORMATEX f = Format(8000, 16, 1);
    // A window is given, but CALLBACK_NULL means that completion shows only in the header's flag.
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffer a(Ramp16(4));
    Write(h, a);
    sim->AdvanceOutput(h, 4);
    Deliver();
    EXPECT_TRUE(Done(a));
    EXPECT_TRUE(window.got.empty());
}

TEST_F(WaveOut, ADestroyedWindowGetsNoMessages) {
    // Held by a pointer so that the window can be destroyed in the middle of the test, while the
    // device is open.
    auto gone = std::make_unique<Window>();
    HWAVEOUT h = nullptr;
    const WAVEFORMATEX f = Format(8000, 16, 1);
    ASSERT_EQ(waveOutOpen(&h, 0, &f, gone.get(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Buffer a(Ramp16(4)), b(Ramp16(4));
    Write(h, a);
    Write(h, b);
    sim->CompleteHead(h);  // posted to the window that is then destroyed
    // Qt discards events still posted to an object when it is destroyed. The completion after this
    // has no receiver at all and must still mark its buffer as done.
    gone.reset();
    sim->CompleteHead(h);
    Deliver();
    EXPECT_TRUE(Done(a) && Done(b));
    // Both buffers came back without a window, so nothing stands in the way of the close.
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

}  // namespace
