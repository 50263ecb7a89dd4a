// Cost of reading and of writing a settings file whose service-address
// history holds thousands of addresses: the whole LoadSettings of the start,
// list filled included, and the whole SaveSettings. A save should cost
// about what writing its text costs, growing in step with the history.

#include "program_bench_main.h"

#include "app/main.h"
#include "random/input.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string TempFile(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

// Numbered from 1, in an order that the sorted list has to rearrange.
std::string SettingsWithHistory(int count) {
    std::string text = "[RANDOMSOURCE]\r\nRandomSource=0\r\nRandomSourceHttp=http://127.0.0.1/?n=%num%\r\n";
    for (int n = 1; n <= count; ++n) {
        const int shuffled = static_cast<int>((n * 7919LL) % count);
        text += "RandomSourceHttp" + std::to_string(n) + "=http://rng" + std::to_string(shuffled) +
                ".example/?num=%num%&min=%min%&max=%max%\r\n";
    }
    text += "RandomSourceFileLoop=1\r\n[EFFECTS]\r\nEchoDelay=100\r\n";
    return text;
}

void BM_LoadSettingsWithAddressHistory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string path = TempFile("tromvale_settings_bench.ini");
    {
        const std::string text = SettingsWithHistory(count);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    FormMain->SettingsFile = {QString::fromStdString(path), false};
    for (auto _ : state) {
        state.PauseTiming();
        FormInputString->ComboBoxUrl->clear();
        state.ResumeTiming();
        FormMain->LoadSettings();
    }
    if (FormInputString->ComboBoxUrl->count() != count) state.SkipWithError("history not loaded");
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadSettingsWithAddressHistory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The save of the same history, over the file the load read.
void BM_SaveSettingsWithAddressHistory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string path = TempFile("tromvale_settings_save_bench.ini");
    const std::string text = SettingsWithHistory(count);
    for (auto _ : state) {
        state.PauseTiming();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        FormMain->SettingsFile = {QString::fromStdString(path), false};
        FormInputString->ComboBoxUrl->clear();
        FormMain->LoadSettings();
        state.ResumeTiming();
        if (!FormMain->SaveSettings()) state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveSettingsWithAddressHistory)->Arg(1000)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunProgramBenchmarks(argc, argv); }
