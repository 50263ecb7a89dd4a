// Loading and saving a 100 MB sound against plain reads and writes of the
// same bytes (for a save also against a plain replacement of the file), and
// loading a short sound behind which a file goes on for long, measured side
// by side in each iteration. The "ratio" counter is the WAV code's time over
// the plain calls' time.

#include "wave/wav_reader.h"
#include "wave/wav_writer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDataBytes = 100u << 20;  // 16-bit stereo: 26,214,400 frames

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

WAVEFORMATEX Format() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 44100 * 4;
    f.wBitsPerSample = 16;
    return f;
}

struct Sound {
    Sound() : samples(new std::uint8_t[kDataBytes]) {
        std::uint32_t x = 12345;
        for (std::size_t i = 0; i < kDataBytes; ++i) samples[i] = std::uint8_t((x = x * 1103515245 + 12345) >> 24);
        for (std::uint32_t i = 1; i <= 20; ++i)
            cues.push_back({i, std::int32_t(i * 1000000), 44100, 0x206E6772, "Cue " + std::to_string(i), "note"});
        pieces = {std::span<const std::uint8_t>(samples.get(), kDataBytes)};
        if (SaveWavFile(path, Format(), pieces, cues) != WavSaveStatus::Ok) std::abort();
    }
    ~Sound() {
        std::remove(path.c_str());
        std::remove(savePath.c_str());
        std::remove(plainPath.c_str());
        std::remove((plainPath + ".new").c_str());
    }
    std::unique_ptr<std::uint8_t[]> samples;
    std::vector<WavWriteCue> cues;
    std::vector<std::span<const std::uint8_t>> pieces;
    const std::string path = "/tmp/tromvale-bench-" + std::to_string(getpid()) + ".wav";
    const std::string savePath = "/tmp/tromvale-bench-save-" + std::to_string(getpid()) + ".wav";
    const std::string plainPath = "/tmp/tromvale-bench-plain-" + std::to_string(getpid()) + ".bin";
};

Sound& TheSound() {
    static Sound sound;
    return sound;
}

double LoadOnce(const std::string& path) {
    const auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    WavReadResult r = ReadWavStream(f);
    std::fclose(f);
    const double t = Seconds(start);
    if (r.status != WavReadResult::Ok || std::size_t(r.dataSize) != kDataBytes) std::abort();
    benchmark::DoNotOptimize(r.data.get());
    return t;
}

// Where the sample bytes of the saved file begin: after the "RIFF", "fmt "
// and "data" headers.
constexpr long kDataOffset = 44;

// What any loader does at least: a fresh buffer and one read of the same
// bytes the loader reads, from the same place of the file.
double PlainReadOnce(const std::string& path) {
    const auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kDataBytes]);
    if (std::fseek(f, kDataOffset, SEEK_SET) != 0) std::abort();
    const std::size_t got = std::fread(buffer.get(), 1, kDataBytes, f);
    std::fclose(f);
    const double t = Seconds(start);
    if (got != kDataBytes) std::abort();
    benchmark::DoNotOptimize(buffer.get());
    return t;
}

double SaveOnce(const Sound& s) {
    const auto start = Clock::now();
    if (SaveWavFile(s.savePath, Format(), s.pieces, s.cues) != WavSaveStatus::Ok) std::abort();
    return Seconds(start);
}

// The same bytes with the same promise: on the disk when the call returns.
double PlainWriteOnce(const Sound& s, bool sync) {
    const auto start = Clock::now();
    std::FILE* f = std::fopen(s.plainPath.c_str(), "wb");
    bool ok = f && std::fwrite(s.samples.get(), 1, kDataBytes, f) == kDataBytes && std::fflush(f) == 0;
    if (sync) ok = ok && fsync(fileno(f)) == 0;
    ok = f && std::fclose(f) == 0 && ok;
    if (!ok) std::abort();
    return Seconds(start);
}

// What a save does, with plain calls: a new file beside the target, the same
// bytes, fsync, a rename over the target and the folder synced.
double PlainReplaceOnce(const Sound& s) {
    const auto start = Clock::now();
    const std::string temp = s.plainPath + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wbx");
    bool ok = f && std::fwrite(s.samples.get(), 1, kDataBytes, f) == kDataBytes && std::fflush(f) == 0 &&
              fsync(fileno(f)) == 0;
    ok = f && std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), s.plainPath.c_str()) == 0;
    const int folder = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && folder >= 0 && fsync(folder) == 0;
    if (folder >= 0) close(folder);
    if (!ok) std::abort();
    return Seconds(start);
}

void Report(benchmark::State& state, double wav, double plain) {
    state.counters["wav_ms"] = benchmark::Counter(wav * 1000 / double(state.iterations()));
    state.counters["plain_ms"] = benchmark::Counter(plain * 1000 / double(state.iterations()));
    state.counters["ratio"] = wav / plain;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDataBytes));
}

void BM_LoadWav_vs_PlainRead(benchmark::State& state) {
    const Sound& s = TheSound();
    LoadOnce(s.path);  // warm the page cache for both
    double wav = 0, plain = 0;
    bool plainFirst = false;
    for (auto _ : state) {
        plainFirst = !plainFirst;
        if (plainFirst) plain += PlainReadOnce(s.path);
        const double t = LoadOnce(s.path);
        if (!plainFirst) plain += PlainReadOnce(s.path);
        wav += t;
        state.SetIterationTime(t);
    }
    Report(state, wav, plain);
}
BENCHMARK(BM_LoadWav_vs_PlainRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Saves, each beside one plain baseline, taking turns at going first.
void SaveAgainst(benchmark::State& state, const std::function<double(const Sound&)>& plainOnce) {
    const Sound& s = TheSound();
    double wav = 0, plain = 0;
    bool plainFirst = false;
    for (auto _ : state) {
        plainFirst = !plainFirst;
        if (plainFirst) plain += plainOnce(s);
        const double t = SaveOnce(s);
        if (!plainFirst) plain += plainOnce(s);
        wav += t;
        state.SetIterationTime(t);
    }
    Report(state, wav, plain);
}

void BM_SaveWav_vs_PlainWrite(benchmark::State& state) {
    SaveAgainst(state, [](const Sound& s) { return PlainWriteOnce(s, true); });
}
BENCHMARK(BM_SaveWav_vs_PlainWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The save should stay within 1.1 times this.
void BM_SaveWav_vs_PlainReplace(benchmark::State& state) { SaveAgainst(state, PlainReplaceOnce); }
BENCHMARK(BM_SaveWav_vs_PlainReplace)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A short sound with cues followed by 100 MB of zero bytes, inside the RIFF
// chunk (its size covers them) or behind it; 100 MB of headers of empty
// chunks inside it; and a terabyte of holes behind it. The chunk search after
// the samples should cost no more than one plain read of the file inside the
// chunk, and nothing behind it.
enum class Tail { InsideRiff, PastRiff, EmptyChunksInsideRiff, TerabytePastRiff };

struct TailFile {
    explicit TailFile(Tail tail) : path("/tmp/tromvale-bench-tail-" + std::to_string(getpid()) + ".wav") {
        const std::vector<std::uint8_t> samples(4096, 0x55);
        const std::vector<WavWriteCue> cues = {{1, 100, 50, 0x206E6772, "one", "note"}};
        if (SaveWavFile(path, Format(), {std::span<const std::uint8_t>(samples)}, cues) != WavSaveStatus::Ok)
            std::abort();
        const int fd = open(path.c_str(), O_RDWR);
        const off_t sound = fd >= 0 ? lseek(fd, 0, SEEK_END) : -1;
        const off_t end = sound + (tail == Tail::TerabytePastRiff ? off_t(1) << 40 : off_t(kDataBytes));
        bool ok = sound > 0 && ftruncate(fd, end) == 0;
        if (ok && (tail == Tail::InsideRiff || tail == Tail::EmptyChunksInsideRiff)) {
            const std::uint32_t size = std::uint32_t(end - 8);
            const std::uint8_t le[4] = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                                        std::uint8_t(size >> 24)};
            ok = pwrite(fd, le, 4, 4) == 4;
        }
        // Holes read as zeros without touching the disk; the 100 MB tails
        // are real bytes, as a writer that pads with zeros leaves them.
        if (ok && tail != Tail::TerabytePastRiff) {
            std::vector<std::uint8_t> bytes(1 << 20, 0);
            if (tail == Tail::EmptyChunksInsideRiff)
                for (std::size_t i = 0; i < bytes.size(); i += 8) std::memcpy(&bytes[i], "JUNK\0\0\0\0", 8);
            for (off_t at = sound; ok && at < end; at += off_t(bytes.size()))
                ok = pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size());
        }
        if (fd < 0 || close(fd) != 0 || !ok) std::abort();
    }
    ~TailFile() { std::remove(path.c_str()); }
    const std::string path;
};

double TailLoadOnce(const std::string& path) {
    const auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    WavReadResult r = ReadWavStream(f);
    std::fclose(f);
    const double t = Seconds(start);
    if (r.status != WavReadResult::Ok || r.cues.size() != 1 || r.cues[0].Label != "one") std::abort();
    return t;
}

// One read of the whole file through a 1 MiB buffer.
double PlainReadFileOnce(const std::string& path) {
    const auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[1 << 20]);
    std::size_t total = 0, got = 0;
    while ((got = std::fread(buffer.get(), 1, 1 << 20, f)) > 0) total += got;
    std::fclose(f);
    const double t = Seconds(start);
    if (total < kDataBytes) std::abort();
    return t;
}

void BM_LoadWavZeroTail_vs_PlainRead(benchmark::State& state) {
    const TailFile file(Tail(state.range(0)));
    TailLoadOnce(file.path);
    PlainReadFileOnce(file.path);  // warm the page cache for both
    double wav = 0, plain = 0;
    for (auto _ : state) {
        const double t = TailLoadOnce(file.path);
        plain += PlainReadFileOnce(file.path);
        wav += t;
        state.SetIterationTime(t);
    }
    Report(state, wav, plain);
}
BENCHMARK(BM_LoadWavZeroTail_vs_PlainRead)
    ->ArgName("tail")
    ->Arg(int(Tail::InsideRiff))
    ->Arg(int(Tail::PastRiff))
    ->Arg(int(Tail::EmptyChunksInsideRiff))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

void BM_LoadWavTerabyteHolesPastRiff(benchmark::State& state) {
    const TailFile file(Tail::TerabytePastRiff);
    for (auto _ : state) state.SetIterationTime(TailLoadOnce(file.path));
}
BENCHMARK(BM_LoadWavTerabyteHolesPastRiff)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// For reference only, and last: nothing is promised to be on the disk, and
// the dirty pages it leaves would slow whatever runs next.
void BM_PlainWriteWithoutSync(benchmark::State& state) {
    const Sound& s = TheSound();
    for (auto _ : state) state.SetIterationTime(PlainWriteOnce(s, false));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDataBytes));
}
BENCHMARK(BM_PlainWriteWithoutSync)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
