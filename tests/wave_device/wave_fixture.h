#pragma once
// What the sound-device tests share: a window stand-in that records the
// posted buffer messages, buffers with their headers, and formats.

#include "platform/application.h"
#include "platform/wave.h"
#include "platform/wave_sim.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wave_test {

inline WAVEFORMATEX Format(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // Bytes per frame, needed by the next line: 16-bit stereo gives 2 * 16 / 8 = 4, and at 8000
    // frames a second 32000 bytes.
    f.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

struct Message {
    int id;
    std::uintptr_t handle;
    WAVEHDR* header;  // null for a failure
    MMRESULT result = MMSYSERR_NOERROR;  // a failure's
};

// Receives the buffer and failure messages the way the main window does.
class Window : public QObject {
public:
    std::vector<Message> got;
    std::function<void(const Message&)> onMessage;

    // The buffer messages, without the failures.
    std::vector<Message> Completions() const {
        std::vector<Message> done;
        for (const Message& m : got)
            if (m.header) done.push_back(m);
        return done;
    }

protected:
    bool event(QEvent* e) override {
        using platform::MessageEvent;
        const auto* m = dynamic_cast<const MessageEvent*>(e);
        if (!m) return QObject::event(e);
        switch (m->Message) {
        case platform::MM_WOM_DONE:
        case platform::MM_WIM_DATA:
            got.push_back({m->Message, m->WParam, reinterpret_cast<WAVEHDR*>(m->LParam)});
            break;
        case platform::MM_WOM_FAILED:
        case platform::MM_WIM_FAILED:
            got.push_back({m->Message, m->WParam, nullptr, static_cast<MMRESULT>(m->LParam)});
            break;
        default: return QObject::event(e);
        }
        if (onMessage) onMessage(got.back());
        return true;
    }
};

// Runs posted events until none are left, also those posted by handlers.
inline void Deliver() {
    for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents();
}

// A buffer of sample bytes with its header.
struct Buffer {
    explicit Buffer(std::string bytes) : data(bytes.begin(), bytes.end()) {
        // The header points into this object's own vector. Resizing data can move the bytes away
        // from lpData, and a copied Buffer would still point at the original's.
        header.lpData = data.data();
        header.dwBufferLength = static_cast<std::uint32_t>(data.size());
    }
    std::string Bytes() const { return std::string(data.begin(), data.end()); }
    std::vector<std::uint8_t> data;
    WAVEHDR header{};
};

// Prepares and writes every buffer in order; false at the first one the
// device refuses.
inline bool WriteAll(HWAVEOUT h, std::vector<Buffer>& buffers) {
    for (Buffer& b : buffers)
        if (waveOutPrepareHeader(h, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            waveOutWrite(h, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return false;
    return true;
}

// n 16-bit mono frames counting up from first, little-endian.
inline std::string Ramp16(int n, int first = 0, int step = 1) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        // Negative values wrap to two's complement: -1 becomes 65535, bytes FF FF.
        const auto v = static_cast<std::uint16_t>(first + i * step);
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    return s;
}

inline std::vector<int> Samples16(const std::string& bytes) {
    std::vector<int> v;
    // An odd last byte is dropped. Going through uint8_t keeps the low byte from sign-extending
    // over the high one; FF FF reads back as -1.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        v.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                              (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    return v;
}

inline std::uintptr_t Value(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// The simulated backend with one output and one input device, and the window.
class SimWaveTest : public ::testing::Test {
protected:
    void SetUp() override { sim = &platform::InstallSimulatedWave(); }
    void TearDown() override { platform::SetWaveBackend(nullptr); }

    HWAVEOUT OpenOut(const WAVEFORMATEX& f = Format(8000, 16, 1)) {
        HWAVEOUT h = nullptr;
        EXPECT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        return h;
    }
    HWAVEIN OpenIn(const WAVEFORMATEX& f = Format(8000, 16, 1)) {
        HWAVEIN h = nullptr;
        EXPECT_EQ(waveInOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        return h;
    }
    static void Write(HWAVEOUT h, Buffer& b) {
        // Preparing has to come before queueing. A failed ASSERT leaves only this helper, not the
        // calling test.
        ASSERT_EQ(waveOutPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    static void Add(HWAVEIN h, Buffer& b) {
        ASSERT_EQ(waveInPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    static bool Done(const Buffer& b) { return (b.header.dwFlags & WHDR_DONE) != 0; }

    platform::SimWave* sim = nullptr;
    Window window;
};

}  // namespace wave_test
