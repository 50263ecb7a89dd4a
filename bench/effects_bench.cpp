// Reverse, echo, normalize and the auto-cut envelope on a 100 MB sound, each
// set against a memcpy of the same bytes timed in the same iterations
// ("x_memcpy": how many memcpy times one pass takes, best against best; the
// effects should stay within 3).

#include "engine/effects/echo.h"
#include "engine/effects/envelope.h"
#include "engine/effects/normalize.h"
#include "engine/effects/reverse.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr std::size_t kBytes = 100u << 20;

// A sine with pulses, so that no pass can take a shortcut on silence.
std::vector<std::uint8_t>& Sound() {
    static std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(kBytes);
        for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
            const auto s = std::int16_t(std::lround(12000 * std::sin(double(i % 882) * 0.0142)) + (i % 1000 == 0 ? 9000 : 0));
            std::memcpy(&d[i], &s, 2);
        }
        return d;
    }();
    return data;
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration times a memcpy of the sound and then the pass, so that both
// see the same load of the machine; the best of each is compared.
void Run(benchmark::State& state, const std::function<void(std::uint8_t*)>& pass) {
    std::vector<std::uint8_t>& data = Sound();
    static std::vector<std::uint8_t> to(kBytes, 1);
    double bestCopy = 1e9, bestPass = 1e9;
    for (auto _ : state) {
        bestCopy = std::min(bestCopy, Seconds([&] { std::memcpy(to.data(), data.data(), kBytes); }));
        bestPass = std::min(bestPass, Seconds([&] { pass(data.data()); }));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
    state.counters["x_memcpy"] = bestPass / bestCopy;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> to(kBytes, 1);
    for (auto _ : state) {
        std::memcpy(to.data(), Sound().data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// range(0): bits, range(1): channels.
frame_t Frames(const benchmark::State& state) { return frame_t(kBytes) / (state.range(0) / 8 * state.range(1)); }

void BM_Reverse(benchmark::State& state) {
    const frame_t frames = Frames(state);
    const int frameSize = int(state.range(0) / 8 * state.range(1));
    Run(state, [&](std::uint8_t* d) { ReverseFrames(d, frames, frameSize); });
}
BENCHMARK(BM_Reverse)->Args({16, 2})->Args({16, 1})->Args({8, 1})->Unit(benchmark::kMillisecond);

void BM_Echo(benchmark::State& state) {
    const frame_t frames = Frames(state);
    // 100 ms at 44100 Hz.
    Run(state, [&](std::uint8_t* d) {
        AddFeedbackEcho(d, frames, int(state.range(1)), int(state.range(0)), 4410, 50);
    });
}
BENCHMARK(BM_Echo)->Args({16, 2})->Args({16, 1})->Args({8, 2})->Args({8, 1})->Unit(benchmark::kMillisecond);

void BM_EchoShortDelay(benchmark::State& state) {
    const frame_t frames = Frames(state);
    // 1 ms at 44100 Hz: many short stretches, each echoing the one before,
    // too short for whole vectors; on 8-bit mono about 7x memcpy, beyond the
    // bound above, where the usual delays stay well within it.
    Run(state, [&](std::uint8_t* d) {
        AddFeedbackEcho(d, frames, int(state.range(1)), int(state.range(0)), 44, 50);
    });
}
BENCHMARK(BM_EchoShortDelay)->Args({16, 2})->Args({8, 1})->Unit(benchmark::kMillisecond);

void BM_Normalize(benchmark::State& state) {
    const frame_t frames = Frames(state);
    Run(state, [&](std::uint8_t* d) { NormalizeSamples(d, frames, int(state.range(1)), int(state.range(0))); });
}
BENCHMARK(BM_Normalize)->Args({16, 2})->Args({16, 1})->Args({8, 1})->Unit(benchmark::kMillisecond);

void BM_AutoCutEnvelope(benchmark::State& state) {
    const frame_t frames = Frames(state);
    // Envelope frames of 10 ms at 44100 Hz, the dialog's default.
    Run(state, [&](std::uint8_t* d) {
        benchmark::DoNotOptimize(AmplitudeEnvelope(d, frames, int(state.range(1)), int(state.range(0)), 441));
    });
}
BENCHMARK(BM_AutoCutEnvelope)->Args({16, 2})->Args({16, 1})->Args({8, 1})->Unit(benchmark::kMillisecond);

}  // namespace
