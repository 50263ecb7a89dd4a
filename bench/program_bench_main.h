#pragma once
// The main() of the benchmarks that run against the program's windows: the
// application object (offscreen), a simulated sound device and the forms,
// made as the program makes them.

#include "app/main.h"
#include "app/program.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/wave_sim.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

// Runs the registered benchmarks; then after, whose result is the exit code.
inline int RunProgramBenchmarks(int argc, char** argv, const std::function<int()>& after = {}) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::Application app(argc, argv);
    platform::InstallSimulatedWave();
    // Any box would wait for a user; none is expected.
    platform::SetMessageBoxHandler([](const platform::MessageBoxCall&) -> int { std::abort(); });
    CreateForms();
    FormMain->show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int result = after ? after() : 0;
    delete FormMain;
    return result;
}
