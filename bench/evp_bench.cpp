// Cost of generating an EVP with "X-Fade" on, as the engine does it: 20 ms
// segments of a 44.1 kHz 16-bit stereo sound, each start drawn from the
// program's generator with "Overlap" on, each segment rendered into the block
// of its ring slot. One iteration refills the whole ring once (10 slots of
// 20 ms, the engine's ~200 ms). The sound's length is the parameter: the cost
// per buffer must not grow with it, since a refill runs inside the buffer-done
// message.

#include "engine/crossfade.h"
#include "random/random_formulas.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kFrameSize = 4;  // 16-bit stereo
constexpr int kSegmentMs = 20;
constexpr int kRingSlots = 200 / kSegmentMs;

// A sine in the left channel and pulses in the right. Only one sound is kept,
// since the hour-long one alone is 635 MB.
struct Sound {
    int seconds = 0;
    std::vector<std::uint8_t> bytes;
    SoundView View() const { return {bytes.data(), frame_t(bytes.size()) / kFrameSize, kFrameSize, 16, 2}; }
};

const Sound& SoundOfSeconds(int seconds) {
    static std::unique_ptr<Sound> sound;
    if (!sound || sound->seconds != seconds) {
        sound.reset();
        auto s = std::make_unique<Sound>();
        s->seconds = seconds;
        const frame_t frames = frame_t(seconds) * kRate;
        constexpr int period = 441;  // 100 Hz
        std::array<std::uint8_t, period * kFrameSize> cycle{};
        for (int f = 0; f < period; ++f) {
            const auto left = std::uint16_t(std::lround(20000 * std::sin(2 * std::numbers::pi * f / period)));
            const auto right = std::uint16_t(f % 100 == 0 ? 12000 : -3000);
            cycle[f * 4] = std::uint8_t(left);
            cycle[f * 4 + 1] = std::uint8_t(left >> 8);
            cycle[f * 4 + 2] = std::uint8_t(right);
            cycle[f * 4 + 3] = std::uint8_t(right >> 8);
        }
        s->bytes.resize(std::size_t(frames * kFrameSize));
        for (std::size_t at = 0; at < s->bytes.size(); at += cycle.size())
            std::copy_n(cycle.begin(), std::min(cycle.size(), s->bytes.size() - at), s->bytes.begin() + at);
        sound = std::move(s);
    }
    return *sound;
}

void BM_EvpCrossFade(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const auto shape = TFadeShape(state.range(1));
    const bool to = state.range(2) != 0;
    const SoundView view = SoundOfSeconds(seconds).View();

    // The duration-mode choice with "X-Fade" on: pieces of the minimum length,
    // or with "To" of a length drawn up to 1.5 times it, so that each fade
    // has another length than the last; starts that leave room for the piece
    // and the next piece's fade-out.
    const frame_t mn = std::min<frame_t>(frame_t(kSegmentMs) * kRate / 1000, view.SampleCount / 3);
    const frame_t mx = to ? std::min<frame_t>(mn * 3 / 2, view.SampleCount / 3) : mn;
    const frame_t span = 2 * mx;
    const auto starts = std::int32_t(view.SampleCount - span + 1);

    std::array<std::vector<std::uint8_t>, kRingSlots> slots;
    frame_t prevSegmentEnd = NoPrevSegment;
    double frames = 0;
    ::srandom(1);
    for (auto _ : state) {
        for (auto& block : slots) {
            const frame_t len = mx > mn ? ScaleUniform31(ProgramRandomValue(), std::int32_t(mx - mn)) + mn : mn;
            const frame_t start = ScaleUniform31(ProgramRandomValue(), starts);
            prevSegmentEnd = RenderCrossFadeBlock(view, start, len, prevSegmentEnd, shape, block);
            frames += double(len);
            benchmark::DoNotOptimize(block.data());
        }
        benchmark::ClobberMemory();
    }

    const double buffers = double(state.iterations()) * kRingSlots;
    state.counters["evp_s_per_cpu_s"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    state.counters["cpu_s_per_buffer"] =
        benchmark::Counter(buffers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sound lengths of 10 s, 1 min, 10 min and 1 hour; linear (the shape after
// start) and sine (two sine evaluations per frame, the dearest shape); fixed
// lengths (a fade of one length, computed once) and "To" (lengths that
// change from piece to piece).
BENCHMARK(BM_EvpCrossFade)
    ->ArgNames({"sound_s", "shape", "to"})
    ->ArgsProduct({{10, 60, 600, 3600}, {fsLinear, fsSine}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
