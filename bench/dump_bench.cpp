// Cost of the dump of random numbers: 1,000,000 numbers from the program's
// generator written to a text file through GetRandomNumber and the log line
// writer, against the same lines written with plain stdio calls. After the
// benchmarks the two are timed once more in the same run and the ratio is
// printed; the dump must stay within three times plain stdio.

#include "program_bench_main.h"

#include "app/main.h"
#include "app/program.h"
#include "platform/application.h"
#include "platform/wave_sim.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int32_t kCount = 1000000;

std::string TempFile(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

void Dump(const std::string& path) {
    TFormMain& f = *FormMain;
    f.LogFile = std::fopen(path.c_str(), "wb");
    f.LogEnabled = true;
    f.AbortEvp = false;
    f.WriteRandomNumbers(kCount);
    f.LogEnabled = false;
    f.CloseLogFile();
}

void PlainStdio(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    for (std::int32_t i = 0; i < kCount; ++i) std::fprintf(out, "%ld\r\n", ::random());
    std::fclose(out);
}

void BM_DumpProgramSource(benchmark::State& state) {
    const std::string path = TempFile("tromvale_dump_bench.txt");
    for (auto _ : state) Dump(path);
    std::remove(path.c_str());
}
BENCHMARK(BM_DumpProgramSource)->Unit(benchmark::kMillisecond);

void BM_PlainStdioLines(benchmark::State& state) {
    const std::string path = TempFile("tromvale_stdio_bench.txt");
    for (auto _ : state) PlainStdio(path);
    std::remove(path.c_str());
}
BENCHMARK(BM_PlainStdioLines)->Unit(benchmark::kMillisecond);

template <typename F>
double Seconds(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// After the benchmarks, the ratio to plain stdio, best of three each.
static int CompareWithStdio() {
    // Alternating, so both see the same machine.
    const std::string a = TempFile("tromvale_dump_ratio_a.txt");
    const std::string b = TempFile("tromvale_dump_ratio_b.txt");
    double dump = 1e9, stdio = 1e9;
    for (int i = 0; i < 3; ++i) {
        dump = std::min(dump, Seconds([&] { Dump(a); }));
        stdio = std::min(stdio, Seconds([&] { PlainStdio(b); }));
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
    const double ratio = dump / stdio;
    std::printf("dump of %d numbers: %.3f s, plain stdio: %.3f s, ratio %.2f (limit 3)\n", kCount, dump, stdio, ratio);
    return ratio <= 3.0 ? 0 : 1;
}

int main(int argc, char** argv) { return RunProgramBenchmarks(argc, argv, CompareWithStdio); }
