// A real ALSA device that stops answering (a "file" PCM whose FIFO nobody
// serves): every wave call returns within a bound and reports the device as
// failed, a reset still hands every buffer back, and the device's thread
// ends on its own once the FIFO moves again.

#include "engine/alsa_null.h"
#include "hanging_pcm.h"
#include "test_support.h"
#include "wave_fixture.h"

#include <QElapsedTimer>

#include <optional>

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
    for (Buffer& b : buffers) {
        ASSERT_EQ(waveOutPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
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
    ASSERT_EQ(window.got.size(), buffers.size());
    for (std::size_t i = 0; i < buffers.size(); ++i) EXPECT_EQ(window.got[i].header, &buffers[i].header);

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
    EXPECT_EQ(window.got.size(), 1u);
    EXPECT_EQ(Timed("start again", [&] { return waveInStart(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(Timed("close", [&] { return waveInClose(h); }), MMSYSERR_ERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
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
