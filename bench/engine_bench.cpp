// Cost of making an EVP through the whole engine: the main window refills
// each returned buffer of a simulated device with a random cross-faded
// segment (44.1 kHz 16-bit stereo, 20 ms segments or 20 to 30 ms with "To",
// "Overlap" on), exactly as it does while a real device plays. One iteration
// is one returned buffer.
// The sound's length is the parameter: the cost per buffer must stay flat.

#include "program_bench_main.h"

#include "app/main.h"
#include "app/program.h"
#include "engine/crossfade.h"
#include "platform/application.h"
#include "platform/wave_sim.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr int kRate = 44100;
constexpr int kFrameSize = 4;
constexpr double kSegmentSeconds = 0.020;

// A sine in the left channel and pulses in the right, loaded as a recording
// would leave it (no file: the hour-long sound alone is 635 MB).
void LoadSound(int seconds) {
    const std::int64_t frames = std::int64_t(seconds) * kRate;
    auto data = std::make_unique<std::uint8_t[]>(std::size_t(frames * kFrameSize));
    for (std::int64_t f = 0; f < frames; ++f) {
        const auto left = std::int16_t(std::lround(20000 * std::sin(2 * std::numbers::pi * double(f % 441) / 441)));
        const auto right = std::int16_t(f % 100 == 0 ? 12000 : -3000);
        std::memcpy(&data[std::size_t(f * kFrameSize)], &left, 2);
        std::memcpy(&data[std::size_t(f * kFrameSize + 2)], &right, 2);
    }
    TFormMain& f = *FormMain;
    f.SampleData = std::move(data);
    f.DataSize = std::int32_t(frames * kFrameSize);
    f.WaveFormat = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, kRate, kRate * kFrameSize, kFrameSize, 16, 0};
    f.ShowWavInfo(QString(), true);
    f.SetPlayState(psIdle);
}

void BM_EngineRefill(benchmark::State& state) {
    platform::SimWave& sim = platform::InstallSimulatedWave();
    sim.SetCallLog(false);  // a real device keeps none
    LoadSound(int(state.range(0)));
    TFormMain& f = *FormMain;
    f.CheckBoxZeroCrossAdjust->setChecked(false);
    f.CheckBoxOverlap->setChecked(true);
    f.CheckBoxCrossFade->setChecked(true);
    f.CSpinEditSegDuration->SetValue(5000);  // typed far away first: no step snapping
    f.CSpinEditSegDuration->SetValue(20);
    // "To" 30 ms: each piece has a length of its own, and so has its fade.
    const bool to = state.range(1) != 0;
    f.CheckBoxSegTo->setChecked(to);
    f.CSpinEditSegDuration2->SetValue(5000);
    f.CSpinEditSegDuration2->SetValue(30);
    f.PopupMenuFadeItems[state.range(2)]->trigger();
    f.MakeEvp();
    if (f.PlayState != psMakeEvp) {
        state.SkipWithError("the EVP did not start");
        return;
    }
    for (auto _ : state) {
        sim.CompleteHead(f.WaveOutHandle);
        QCoreApplication::sendPostedEvents();
        sim.ClearPlayed();
    }
    f.StopAudio();
    QCoreApplication::sendPostedEvents();
    // With "To" the pieces last 20 to 30 ms, 25 ms on average.
    const double seconds = to ? 0.025 : kSegmentSeconds;
    state.counters["evp_s_per_cpu_s"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Fixed 20 ms pieces with the linear fade over every sound length; "To" with
// the linear and the sine fade (the dearest shape), each on the shortest and
// the longest sound.
BENCHMARK(BM_EngineRefill)
    ->ArgNames({"sound_s", "to", "shape"})
    ->Args({10, 0, fsLinear})
    ->Args({60, 0, fsLinear})
    ->Args({600, 0, fsLinear})
    ->Args({3600, 0, fsLinear})
    ->Args({10, 1, fsLinear})
    ->Args({3600, 1, fsLinear})
    ->Args({10, 1, fsSine})
    ->Args({3600, 1, fsSine})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunProgramBenchmarks(argc, argv); }
