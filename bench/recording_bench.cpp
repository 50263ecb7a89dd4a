// Recording 48 kHz 16-bit stereo on the simulated input device, 100 ms
// buffers, with the boost on: one iteration is one returned block, handled
// as the program handles it (boost, level, status, a new chunk queued).
// "recorded_s_per_s" is seconds of sound recorded per second of CPU time; it
// must stay far above 1 (the program keeps up at more than 100).

#include "program_bench_main.h"

#include "app/main.h"
#include "app/program.h"
#include "app/settings.h"
#include "engine/reclevel.h"
#include "engine/recparam.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/wave_sim.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>

namespace {

void BM_RecordBlock(benchmark::State& state) {
    platform::SimWave& sim = platform::InstallSimulatedWave();
    TFormMain& f = *FormMain;
    FormRecParam->ComboBoxSampleRate->setCurrentText("48000");
    FormRecParam->RadioGroupChannels->SetItemIndex(1);
    FormRecParam->RadioGroupResolution->SetItemIndex(1);
    FormRecParam->CheckBoxNormalize->setChecked(false);
    FormRecLevel->CheckBoxBoost->setChecked(true);
    FormRecLevel->TrackBarBoostDecibels->setValue(80);
    FormSettings->EditRecBufferTimeMilliseconds->SetValue(100);
    platform::SetModalHandler([](QDialog&) { return platform::mrOk; });
    f.StartRecording();
    if (f.PlayState != psRecord) {
        state.SkipWithError("the recording did not start");
        return;
    }
    for (auto _ : state) {
        sim.AdvanceInput(f.WaveInHandle, 4800);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["recorded_s_per_s"] = benchmark::Counter(0.1 * double(state.iterations()), benchmark::Counter::kIsRate);
    f.StopAudio();
    QCoreApplication::sendPostedEvents();
    platform::SetModalHandler({});
    f.WavModified = false;
}
// 5 minutes of sound: the chain of an hour would only measure the memory.
BENCHMARK(BM_RecordBlock)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunProgramBenchmarks(argc, argv); }
