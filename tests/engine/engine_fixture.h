#pragma once
// What the engine tests share: the program's windows over a simulated sound
// device, sounds written as WAV files by the test, a scripted random source,
// and the driving of the device and the posted buffer messages.

#include "app/main.h"
#include "platform/application.h"
#include "platform/wave_sim.h"
#include "random/random_service.h"
#include "test_support.h"
#include "wave/riff_bytes.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine_test {

// 16-bit little-endian samples, one per frame and channel.
inline std::string Samples16(const std::vector<int>& values) {
    std::string s;
    for (int v : values) {
        const auto u = std::uint16_t(std::int16_t(v));
        s += char(u & 0xFF);
        s += char(u >> 8);
    }
    return s;
}

// n mono frames that all differ, so that any wrong offset shows.
inline std::vector<int> Ramp(int n, int step = 3) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[std::size_t(i)] = i * step - 12000;
    return v;
}

struct CueSpec {
    std::uint32_t id;
    std::uint32_t position;
    std::uint32_t length;  // 0: no "ltxt" region, to the end of the sound
    std::string label;
};

// A PCM WAV file with an optional cue list, its regions and labels.
inline std::string Wav(int channels, int rate, const std::string& data, const std::vector<CueSpec>& cues = {}) {
    using namespace riff_bytes;
    std::string body = Fmt(std::uint16_t(channels), std::uint32_t(rate), 16) + Chunk("data", data);
    if (!cues.empty()) {
        std::vector<Point> points;
        std::string adtl;
        for (const CueSpec& c : cues) {
            points.push_back({c.id, c.position});
            if (c.length) adtl += Ltxt(c.id, c.length, "rgn");
            adtl += Labl(c.id, c.label);
        }
        body += Cue(points) + List("adtl", adtl);
    }
    return Riff(body);
}

// One scripted draw: the result wanted for the bound asked (or a raw value of
// the generator, or a failure), and what happens while the source waits.
struct Draw {
    enum Kind { Result, Raw, Fail } kind = Result;
    std::int64_t value = 0;
    std::function<void()> during;
};

// The program generator's stand-in. Records each bound; a draw nobody
// scripted fails the test unless a default result is set.
class ScriptedSource {
public:
    ScriptedSource() {
        SetRandomDrawHook([this](std::int32_t n) { return Next(n); });
    }
    ~ScriptedSource() { SetRandomDrawHook({}); }

    void Results(std::initializer_list<std::int64_t> results) {
        for (std::int64_t r : results) draws.push_back({Draw::Result, r, {}});
    }
    void Add(Draw draw) { draws.push_back(std::move(draw)); }
    // Runs while the next scripted draw waits, as a hardware source pumps
    // messages while it waits for its data.
    void During(std::function<void()> action) { draws.back().during = std::move(action); }

    // The raw 31-bit value that the program's formula turns into r for bound n.
    static std::int64_t RawFor(std::int64_t r, std::int32_t n) { return ((r << 31) + n - 1) / n; }

    std::deque<Draw> draws;
    std::vector<std::int32_t> bounds;
    std::optional<std::int64_t> defaultResult;

private:
    std::optional<std::int64_t> Next(std::int32_t n) {
        bounds.push_back(n);
        if (draws.empty()) {
            if (!defaultResult) ADD_FAILURE() << "unscripted draw with bound " << n;
            return RawFor(defaultResult.value_or(0), n);
        }
        Draw d = std::move(draws.front());
        draws.pop_front();
        if (d.during) d.during();
        switch (d.kind) {
        case Draw::Fail: return std::nullopt;
        case Draw::Raw: return d.value;
        case Draw::Result:
            EXPECT_GE(d.value, 0);
            EXPECT_LT(d.value, n) << "scripted result outside the bound";
            return RawFor(d.value, n);
        }
        return std::nullopt;
    }
};

// A segment of a session entry as heard: its number, position and length.
struct Heard {
    std::int32_t number;
    std::int32_t position;
    std::int32_t length;
    bool operator==(const Heard&) const = default;
};

inline std::vector<Heard> Segments(const TFormMain::SEQUENCE* entry) {
    std::vector<Heard> out;
    for (const TFormMain::SEGMENT* s = entry ? entry->Segments : nullptr; s; s = s->Next)
        out.push_back({s->Number, s->Position, s->Length});
    return out;
}

// Runs posted events until none are left, also those posted by handlers.
inline void Deliver() {
    for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents();
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = &platform::InstallSimulatedWave();
        testing_support::CreateProgramForms();
    }
    void TearDown() override {
        testing_support::DestroyForms();
        platform::InstallSimulatedWave();
    }

    // Writes the sound, starts the program with it and sets the options most
    // tests want: no zero-crossing adjustment.
    void Start(const std::string& wavBytes) {
        const QString path = dir.file("sound.wav");
        testing_support::WriteBytes(path.toStdString(), wavBytes);
        FormMain->CommandLine = {path};
        FormMain->show();
        ASSERT_TRUE(FormMain->WavLoaded);
        FormMain->CheckBoxZeroCrossAdjust->setChecked(false);
    }
    void StartMono(const std::vector<int>& frames, int rate = 8000, const std::vector<CueSpec>& cues = {}) {
        sound = Samples16(frames);
        frameSize = 2;
        Start(Wav(1, rate, sound, cues));
    }

    // Sets a spin edit as typing a far value first would, so that the
    // step snapping of its change handler leaves the value as it is.
    static void SetSpin(TCSpinEdit* edit, int value) {
        edit->SetValue(value == 5000 ? 6000 : 5000);
        edit->SetValue(value);
        ASSERT_EQ(edit->Value(), value);
    }

    std::string Frames(std::int64_t start, std::int64_t count) const {
        return sound.substr(std::size_t(start * frameSize), std::size_t(count * frameSize));
    }

    // Plays the buffer at the head of the device's queue to its end and
    // delivers the messages that follow.
    void PlayHead() {
        ASSERT_TRUE(sim->CompleteHead(FormMain->WaveOutHandle));
        Deliver();
    }

    int Calls(const std::string& name) const {
        int n = 0;
        for (const std::string& line : sim->log)
            if (line.rfind(name + " ", 0) == 0) ++n;
        return n;
    }
    // Index of the first log line of a call after line from, or -1.
    int FindCall(const std::string& name, int from = 0) const {
        for (int i = from; i < int(sim->log.size()); ++i)
            if (sim->log[std::size_t(i)].rfind(name + " ", 0) == 0) return i;
        return -1;
    }

    // Ring slots whose buffer the device holds; always BuffersQueued.
    int SlotsInQueue() const {
        int n = 0;
        for (const WAVEHDR& h : FormMain->WaveHeaders)
            if (h.dwFlags & WHDR_INQUEUE) ++n;
        return n;
    }

    bool AllSlotBlocksFreed() const {
        for (const auto& block : FormMain->SlotData)
            if (!block.empty() || block.capacity() != 0) return false;
        return true;
    }

    // The buffer points into the sound or into its slot's block, and ends there.
    static bool InsideSoundOrBlock(const WAVEHDR& h, int slot) {
        const std::uint8_t* begin = FormMain->SampleData.get();
        const std::uint8_t* end = begin + FormMain->DataSize;
        const std::vector<std::uint8_t>& block = FormMain->SlotData[slot];
        if (h.lpData >= begin && h.lpData <= end) return h.lpData + h.dwBufferLength <= end;
        return !block.empty() && h.lpData >= block.data() && h.lpData + h.dwBufferLength <= block.data() + block.size();
    }

    bool Idle() const {
        return FormMain->PlayState == psIdle && FormMain->WaveOutHandle == nullptr && sim->OpenOutputs().empty() &&
               FormMain->ButtonRndPlay->isEnabled() && !FormMain->ButtonStop->isEnabled();
    }

    platform::SimWave* sim = nullptr;
    testing_support::ScriptedUi ui;
    testing_support::TempDir dir;
    ScriptedSource source;
    std::string sound;
    int frameSize = 2;
};

}  // namespace engine_test
