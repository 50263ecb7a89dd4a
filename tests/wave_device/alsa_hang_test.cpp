// A real ALSA device that stops answering (a "file" PCM whose FIFO nobody
// serves, or stops serving): the layer fails it without a call, every wave
// call returns within a bound and reports the device as failed, a reset
// still hands every buffer back, the device refuses opens while its thread is
// stuck, and that thread ends on its own once the FIFO moves again.

#include "engine/alsa_null.h"
#include "hanging_pcm.h"
#include "test_support.h"
#include "wave_fixture.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

using namespace wave_test;

namespace {

// Well above the two seconds a call waits for a device, well below "for good".
constexpr qint64 kBoundMs = 4500;

class AlsaHang : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetWaveBackend(platform::MakeAlsaWaveBackend({"null"}, {"null"}));
        const WAVEFORMATEX f = Format(8000, 16, 1);
        REQUIRE_ALSA_NULL(waveOutOpen(nullptr, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY), "the null device");
    }
    void TearDown() override {
        platform::SetWaveBackend(nullptr);
        if (pcm) {
            EXPECT_TRUE(pcm->Release()) << "a thread left blocked never finished";
        }
    }

    void Use(bool held) {
        pcm.emplace(dir.path().string(), held);
        platform::SetWaveBackend(platform::MakeAlsaWaveBackend({"tvhang_out"}, {"tvhang_in"}, pcm->Config()));
    }

    // Runs the event loop until the failure message comes; the time it took.
    qint64 WaitForFailure(int id) {
        QElapsedTimer timer;
        timer.start();
        while (!Failure(id) && timer.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(Failure(id));
        return timer.elapsed();
    }
    const Message* Failure(int id) const {
        for (const Message& m : window.got)
            if (m.id == id) return &m;
        return nullptr;
    }

    // One failure message for the handle, and every buffer back, in order.
    void ExpectFailedWithEveryBufferBack(int id, const void* handle, const std::vector<Buffer>& buffers) const {
        int failures = 0;
        for (const Message& m : window.got) {
            EXPECT_EQ(m.handle, Value(handle));
            if (m.id == id) {
                ++failures;
                EXPECT_EQ(m.result, MMSYSERR_ERROR);
            }
        }
        EXPECT_EQ(failures, 1);
        const std::vector<Message> done = window.Completions();
        ASSERT_EQ(done.size(), buffers.size());
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            EXPECT_EQ(done[i].header, &buffers[i].header);
            EXPECT_EQ(buffers[i].header.dwFlags, WHDR_DONE | WHDR_PREPARED);
        }
    }

    // Runs call, expecting it back within the bound.
    template <class Call>
    static MMRESULT Timed(const char* what, Call call) {
        QElapsedTimer timer;
        timer.start();
        const MMRESULT result = call();
        EXPECT_LT(timer.elapsed(), kBoundMs) << what;
        return result;
    }

    static void RunFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    testing_support::TempDir dir;
    std::optional<testing_support::HangingPcm> pcm;
    Window window;
};

TEST_F(AlsaHang, PlaybackBlockedInAWriteFailsWithinTheBoundAndHandsEveryBufferBack) {
    Use(true);
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(Timed("open", [&] { return waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW); }), MMSYSERR_NOERROR);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 8; ++i) buffers.emplace_back(Ramp16(2000, i));  // 250 ms each
    ASSERT_TRUE(WriteAll(h, buffers));
    // The pipe of 4096 bytes fills; the device's thread then blocks in its
    // write for good.
    QElapsedTimer filling;
    filling.start();
    while (pcm->Waiting() < 2048 && filling.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(pcm->Waiting(), 2048);
    RunFor(500);
    ASSERT_LT(window.got.size(), buffers.size());

    EXPECT_EQ(Timed("reset", [&] { return waveOutReset(h); }), MMSYSERR_ERROR);
    for (const Buffer& b : buffers) EXPECT_EQ(b.header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    Deliver();
    ExpectFailedWithEveryBufferBack(platform::MM_WOM_FAILED, h, buffers);

    // Failed for good: nothing more is taken, every call says so at once.
    Buffer more(Ramp16(100));
    EXPECT_EQ(Timed("prepare", [&] { return waveOutPrepareHeader(h, &more.header, sizeof(WAVEHDR)); }),
              MMSYSERR_ERROR);
    EXPECT_EQ(Timed("pause", [&] { return waveOutPause(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(Timed("close", [&] { return waveOutClose(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
}

TEST_F(AlsaHang, CaptureBlockedInAReadFailsWithinTheBoundAndHandsTheBufferBack) {
    Use(true);
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEIN h = nullptr;
    ASSERT_EQ(Timed("open", [&] { return waveInOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW); }), MMSYSERR_NOERROR);
    Buffer b(std::string(64, '.'));
    ASSERT_EQ(waveInPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(Timed("start", [&] { return waveInStart(h); }), MMSYSERR_NOERROR);
    RunFor(300);
    EXPECT_TRUE(window.got.empty());

    EXPECT_EQ(Timed("reset", [&] { return waveInReset(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(b.header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    EXPECT_EQ(b.header.dwBytesRecorded, 0u);
    Deliver();
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[0].id, platform::MM_WIM_FAILED);
    EXPECT_EQ(window.got[1].header, &b.header);
    EXPECT_EQ(Timed("start again", [&] { return waveInStart(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(Timed("close", [&] { return waveInClose(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
}

// Served at first, the device plays; when the serving stops, its thread
// blocks in a write, and the layer fails the device without any call: the
// failure is told, then every buffer still queued comes back in order.
TEST_F(AlsaHang, APlaybackWhoseDeviceStopsMidRunFailsWithoutACall) {
    Use(false);
    pcm->Serve();
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 12; ++i) buffers.emplace_back(Ramp16(2000, i));  // 250 ms each
    ASSERT_TRUE(WriteAll(h, buffers));
    QElapsedTimer playing;
    playing.start();
    while (window.got.empty() && playing.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(window.got.empty()) << "the served device plays";

    pcm->StopServing();
    EXPECT_LT(WaitForFailure(platform::MM_WOM_FAILED), 3500);
    Deliver();
    ExpectFailedWithEveryBufferBack(platform::MM_WOM_FAILED, h, buffers);
    // Told before the buffers it handed back, which had not all played.
    EXPECT_LT(Failure(platform::MM_WOM_FAILED) - window.got.data(), std::ptrdiff_t(buffers.size()));

    EXPECT_EQ(Timed("write", [&] { return waveOutWrite(h, &buffers[0].header, sizeof(WAVEHDR)); }), MMSYSERR_ERROR);
    EXPECT_EQ(Timed("reset", [&] { return waveOutReset(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(waveOutUnprepareHeader(h, &buffers[0].header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    EXPECT_EQ(buffers[0].header.dwFlags, WHDR_DONE);
    Timed("close", [&] { return waveOutClose(h); });
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);

    // Its thread is still stuck in the write: the device refuses at once.
    HWAVEOUT again = nullptr;
    QElapsedTimer refusing;
    refusing.start();
    EXPECT_EQ(waveOutOpen(nullptr, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_ERROR);
    EXPECT_EQ(waveOutOpen(&again, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_ERROR);
    EXPECT_LT(refusing.elapsed(), 500);
    EXPECT_EQ(again, nullptr);
    // Once it has come back, the device opens again.
    ASSERT_TRUE(pcm->Release());
    pcm->Serve();
    ASSERT_EQ(Timed("open again", [&] { return waveOutOpen(&again, 0, &f, &window, 0, CALLBACK_WINDOW); }),
              MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(again), MMSYSERR_NOERROR);
    pcm->StopServing();
}

// The capture's counterpart: what was captured until the serving stopped is
// kept, in order, in the buffers the failure hands back.
TEST_F(AlsaHang, ACaptureWhoseDeviceStopsMidRunFailsAndKeepsWhatItCaptured) {
    Use(false);
    pcm->Serve();
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 12; ++i) buffers.emplace_back(std::string(4000, '.'));  // 250 ms each
    for (Buffer& b : buffers) {
        ASSERT_EQ(waveInPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    QElapsedTimer capturing;
    capturing.start();
    while (window.got.size() < 2 && capturing.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(window.got.size(), 2u) << "the served device captures";

    pcm->StopServing();
    EXPECT_LT(WaitForFailure(platform::MM_WIM_FAILED), 3500);
    Deliver();
    ExpectFailedWithEveryBufferBack(platform::MM_WIM_FAILED, h, buffers);
    std::string captured;
    for (const Buffer& b : buffers) captured += b.Bytes().substr(0, b.header.dwBytesRecorded);
    EXPECT_GE(captured.size(), 2 * 4000u);
    // The FIFO's last short read leaves the rest of that period as it was;
    // everything before it is what was served.
    const std::size_t exact = captured.size() - std::min<std::size_t>(captured.size(), 800);
    std::string served;
    for (std::size_t i = 0; i < exact; ++i) served += testing_support::HangingPcm::ServedByte(i);
    EXPECT_TRUE(captured.compare(0, exact, served) == 0) << "captured bytes lost, moved or made up at "
        << std::mismatch(served.begin(), served.end(), captured.begin()).first - served.begin() << " of " << captured.size();
    EXPECT_LT(captured.size(), buffers.size() * 4000u);
    Timed("close", [&] { return waveInClose(h); });
}

// The two seconds count from when the device's thread entered the call it
// hangs in: a call made long after that gets no second wait.
TEST_F(AlsaHang, ACallLongAfterTheDeviceHungReturnsAtOnce) {
    Use(true);
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Buffer b(Ramp16(8000));
    ASSERT_EQ(waveOutPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    QElapsedTimer filling;
    filling.start();
    while (pcm->Waiting() < 2048 && filling.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(pcm->Waiting(), 2048);
    // No event loop meanwhile, so nothing but the call itself looks.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(waveOutPause(h), MMSYSERR_ERROR);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(b.header.dwFlags & WHDR_DONE);
    Timed("close", [&] { return waveOutClose(h); });
}

// Nobody opens the FIFO's other end: the PCM blocks in its open (capture)
// or in setting its format (playback).
TEST_F(AlsaHang, OpensAndQueriesThatBlockFailWithinTheBound) {
    Use(false);
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    EXPECT_EQ(Timed("out query", [&] { return waveOutOpen(nullptr, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY); }),
              MMSYSERR_ERROR);
    EXPECT_EQ(Timed("out open", [&] { return waveOutOpen(&out, 0, &f, &window, 0, CALLBACK_WINDOW); }),
              MMSYSERR_ERROR);
    EXPECT_EQ(Timed("in query", [&] { return waveInOpen(nullptr, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY); }),
              MMSYSERR_ERROR);
    EXPECT_EQ(Timed("in open", [&] { return waveInOpen(&in, 0, &f, &window, 0, CALLBACK_WINDOW); }),
              MMSYSERR_ERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(in, nullptr);
}

// "default" is offered only where it opens, and a "default" that blocks in
// its open does not hold the start.
TEST_F(AlsaHang, TheDefaultDeviceIsListedFirstWhereItOpens) {
    const struct {
        const char* config;
        bool listed;
    } cases[] = {
        {"pcm.!default { type null }\n", true},
        {"pcm.!default { type file slave.pcm null file \"/dev/null\" infile \"@FIFO@\" format raw }\n", false},
        {"pcm.!default { type hw card 97 }\n", false},
    };
    for (const auto& c : cases) {
        pcm.emplace(dir.path().string(), false);
        std::string config = c.config;
        if (const auto at = config.find("@FIFO@"); at != std::string::npos)
            config.replace(at, 6, dir.path().string() + "/in.fifo");
        platform::SetWaveBackend(platform::MakeAlsaWaveBackend(config));
        WAVEINCAPS caps{};
        const MMRESULT listed = Timed(c.config, [&] { return waveInGetDevCaps(0, &caps, sizeof caps); });
        EXPECT_EQ(listed == MMSYSERR_NOERROR && std::string(caps.szPname) == "default", c.listed) << c.config;
        platform::SetWaveBackend(nullptr);
        EXPECT_TRUE(pcm->Release()) << c.config;
    }
}

}  // namespace
