// The real ALSA path on the "null" PCM, which needs no sound card: buffers
// play and record in real time on the backend's threads and their
// completions arrive through the event loop.

#include "engine/alsa_null.h"
#include "platform/wave_alsa.h"
#include "test_support.h"
#include "wave_fixture.h"

#include <QElapsedTimer>

#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace wave_test;

namespace {

class AlsaNull : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetWaveBackend(platform::MakeAlsaWaveBackend({"null"}, {"null"}));
        const WAVEFORMATEX f = Format(8000, 16, 1);
        HWAVEOUT probe = nullptr;
        REQUIRE_ALSA_NULL(waveOutOpen(&probe, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY), "the null device");
    }
    void TearDown() override { platform::SetWaveBackend(nullptr); }

    static void RunFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Runs the event loop until the window has n messages or 5 s have passed.
    bool WaitFor(std::size_t n) {
        // The limit is generous because real threads deliver the messages. It matters only when a
        // test is about to fail, since the loop ends as soon as the count is reached.
        QElapsedTimer timer;
        timer.start();
        while (window.got.size() < n && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // Tests the count and not the clock, so a message that arrived in the last round still
        // counts.
        return window.got.size() >= n;
    }

    Window window;
};

// "null" carries no direction in its hint, so both lists hold it, once.
TEST_F(AlsaNull, TheDefaultBackendListsPcmHintsOfBothDirections) {
    // Replaces the backend from SetUp, whose lists are fixed to "null", by the default one, which
    // builds its lists from the hints.
    platform::SetWaveBackend(nullptr);
    // Adds one for each device whose name is "null". The callback hides the different record types
    // of output and input.
    auto count = [](unsigned devices, auto caps) {
        int n = 0;
        for (unsigned i = 0; i < devices; ++i) n += caps(i) == "null";
        return n;
    };
    EXPECT_EQ(count(waveOutGetNumDevs(), [](unsigned i) {
                  WAVEOUTCAPS c{};
                  waveOutGetDevCaps(i, &c, sizeof c);
                  return std::string(c.szPname);
              }), 1);
    EXPECT_EQ(count(waveInGetNumDevs(), [](unsigned i) {
                  WAVEINCAPS c{};
                  waveInGetDevCaps(i, &c, sizeof c);
                  return std::string(c.szPname);
              }), 1);
}

TEST_F(AlsaNull, PlaysBuffersInOrderThenResetsAndCloses) {
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "null");

    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 4; ++i) buffers.emplace_back(Ramp16(400, i * 1000));  // 50 ms each
    buffers.emplace_back("");
    ASSERT_TRUE(WriteAll(h, buffers));
    ASSERT_TRUE(WaitFor(buffers.size()));
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(window.got[i].header, &buffers[i].header);
        EXPECT_EQ(window.got[i].handle, Value(h));
        EXPECT_EQ(buffers[i].header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    }

    // Paused, a short buffer stays queued; restarted, it plays.
    window.got.clear();
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    Buffer shortOne(Ramp16(80));
    waveOutPrepareHeader(h, &shortOne.header, sizeof(WAVEHDR));
    waveOutWrite(h, &shortOne.header, sizeof(WAVEHDR));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window.got.empty());
    EXPECT_FALSE(shortOne.header.dwFlags & WHDR_DONE);
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor(1));

    // Long buffers come back at once on a reset.
    window.got.clear();
    std::vector<Buffer> longOnes;
    for (int i = 0; i < 3; ++i) longOnes.emplace_back(Ramp16(8000));  // 1 s each
    for (Buffer& b : longOnes) {
        waveOutPrepareHeader(h, &b.header, sizeof(WAVEHDR));
        waveOutWrite(h, &b.header, sizeof(WAVEHDR));
    }
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    for (const Buffer& b : longOnes) EXPECT_EQ(b.header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(window.got.size(), 3u);
    EXPECT_EQ(window.got[2].header, &longOnes[2].header);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
}

TEST_F(AlsaNull, RecordsFullBuffersThenResetsAndCloses) {
    const WAVEFORMATEX f = Format(8000, 8, 1);
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    std::vector<Buffer> buffers;
    // At 8 bits mono a byte is a frame. The dots are a filler that captured silence does not
    // contain, so a dot left over would reveal a byte that was not written.
    for (int i = 0; i < 3; ++i) buffers.emplace_back(std::string(400, '.'));  // 50 ms each
    for (Buffer& b : buffers) {
        ASSERT_EQ(waveInPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor(3));
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(window.got[i].header, &buffers[i].header);
        EXPECT_EQ(buffers[i].header.dwBytesRecorded, 400u);
        EXPECT_EQ(buffers[i].Bytes().find('.'), std::string::npos);  // every byte was captured
    }

    window.got.clear();
    // 80000 bytes are 10 s of sound, so the reset right after queueing must find the buffer
    // incomplete and return it with a smaller count.
    Buffer longOne(std::string(80000, '.'));
    waveInPrepareHeader(h, &longOne.header, sizeof(WAVEHDR));
    waveInAddBuffer(h, &longOne.header, sizeof(WAVEHDR));
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(longOne.header.dwFlags & WHDR_DONE);
    EXPECT_LT(longOne.header.dwBytesRecorded, 80000u);
    QCoreApplication::sendPostedEvents();
    // One message for the one buffer: the reset neither drops the completion nor repeats it.
    EXPECT_EQ(window.got.size(), 1u);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

// A reset ends a pause; the pause after it holds again, also for a buffer
// written only then: none of its bytes reach the device until the restart.
TEST_F(AlsaNull, APauseAfterAResetHoldsTheNextBuffer) {
    testing_support::TempDir dir;
    const std::string played = (dir.path() / "played.raw").string();
    platform::SetWaveBackend(platform::MakeAlsaWaveBackend(
        {"tvplayed"}, {"null"}, "pcm.tvplayed { type file slave.pcm null file \"" + played + "\" format raw }\n"));
    const auto playedBytes = [&] {
        std::ifstream file(played, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    Buffer b(Ramp16(400, 1000));  // 50 ms, no silence in it
    const std::string start = b.Bytes().substr(0, 64);
    ASSERT_EQ(waveOutPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    RunFor(400);
    EXPECT_TRUE(window.got.empty());
    EXPECT_FALSE(b.header.dwFlags & WHDR_DONE);
    EXPECT_EQ(playedBytes().find(start), std::string::npos) << "the buffer played while paused";
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(window.got[0].header, &b.header);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_NE(playedBytes().find(b.Bytes()), std::string::npos);
}

// A write the PCM fails for good (its file takes no more bytes) fails the
// device at once, without waiting for a call or for the time a hang takes.
TEST_F(AlsaNull, AnErrorThePcmCannotRecoverFromFailsTheDeviceAtOnce) {
    platform::SetWaveBackend(platform::MakeAlsaWaveBackend(
        {"tvfull"}, {"null"}, "pcm.tvfull { type file slave.pcm null file \"/dev/full\" format raw }\n"));
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 4; ++i) buffers.emplace_back(Ramp16(8000, i));  // 1 s each
    ASSERT_TRUE(WriteAll(h, buffers));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WaitFor(buffers.size() + 1));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(window.got[0].id, platform::MM_WOM_FAILED);
    EXPECT_EQ(window.got[0].result, MMSYSERR_ERROR);
    for (std::size_t i = 0; i < buffers.size(); ++i) EXPECT_EQ(window.got[i + 1].header, &buffers[i].header);
    EXPECT_EQ(waveOutRestart(h), MMSYSERR_ERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_ERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

// "default" held by someone else (here a "share" PCM whose one channel this
// test holds) opens with EBUSY: it is there all the same.
TEST_F(AlsaNull, ABusyDefaultDeviceIsStillListed) {
    const std::string config = "pcm.!default { type share slave.pcm \"null\" bindings.0 0 }\n";
    // Held for the rest of the run: closing a "share" PCM writes to memory
    // it has just freed (libasound 1.2.8).
    static snd_pcm_t* held = [&] {
        snd_config_t* top = nullptr;
        snd_config_t* local = nullptr;
        snd_input_t* in = nullptr;
        snd_pcm_t* pcm = nullptr;
        if (snd_config_update_ref(&top) < 0) return pcm;
        const int copied = snd_config_copy(&local, top);
        snd_config_unref(top);
        if (copied < 0) return pcm;
        if (snd_input_buffer_open(&in, config.data(), ssize_t(config.size())) == 0) {
            if (snd_config_load(local, in) >= 0 &&
                snd_pcm_open_lconf(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK, local) < 0)
                pcm = nullptr;
            snd_input_close(in);
        }
        snd_config_delete(local);
        return pcm;
    }();
    ASSERT_NE(held, nullptr);

    platform::SetWaveBackend(platform::MakeAlsaWaveBackend(config));
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "default");
    // The device really is busy: opening it says so.
    const WAVEFORMATEX f = Format(8000, 16, 1);
    EXPECT_EQ(waveOutOpen(nullptr, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_ALLOCATED);
}

// The device list probes "default", which is missing on many machines:
// libasound's complaints about it reach stderr only when asked for.
TEST_F(AlsaNull, TheProbeOfAMissingDeviceIsSilentUnlessAsked) {
    testing_support::TempDir dir;
    const std::string path = (dir.path() / "stderr").string();
    const auto probe = [&](const char* debug) {
        if (debug)
            ::setenv("TROMVALE_ALSA_DEBUG", debug, 1);
        else
            ::unsetenv("TROMVALE_ALSA_DEBUG");
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, 2);
        ::close(file);
        platform::SetWaveBackend(platform::MakeAlsaWaveBackend("pcm.!default { type hw card 97 }\n"));
        const unsigned devices = waveOutGetNumDevs() + waveInGetNumDevs();
        platform::SetWaveBackend(nullptr);
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::unsetenv("TROMVALE_ALSA_DEBUG");
        EXPECT_GT(devices, 0u);  // "null" at least
        std::ifstream text(path);
        return std::string(std::istreambuf_iterator<char>(text), {});
    };
    EXPECT_EQ(probe(nullptr), "");
    EXPECT_EQ(probe("0"), "");
    EXPECT_NE(probe("1").find("ALSA lib "), std::string::npos);
}

}  // namespace
