// Opening and saving a session of 100,000 segments (1,000 EVPs of 100
// segments with short labels) through the main window, beside reading and
// writing the same lines with plain stdio calls in the same run. Open and
// save must each stay within twice their stdio counterpart. The save
// includes what makes it safe: a temporary file, fsync and the rename.
// Then one EVP whose texts fill a file as large as a session may be (a
// 16 MiB question and the answer the rest, or a 64 MiB answer alone): open
// within a second, held in memory in about the file's size.

#include "program_bench_main.h"

#include "app/main.h"
#include "app/program.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/wave_sim.h"
#include "session/session_format.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kEntries = 1000;
constexpr int kSegmentsPerEntry = 100;

QString Folder() {
    static const QString folder = [] {
        QString path = QDir::tempPath() + "/tromvale-session-bench-XXXXXX";
        QByteArray bytes = QFile::encodeName(path);
        if (!mkdtemp(bytes.data())) std::abort();
        return QFile::decodeName(bytes);
    }();
    return folder;
}

const char* kSound = "/home/u/sounds/radio noise.wav";

// The file the program writes for such a session, made once.
QString SessionFile() {
    static const QString path = [] {
        const QString p = Folder() + "/night.evp";
        std::FILE* out = std::fopen(QFile::encodeName(p).constData(), "wb");
        std::fprintf(out, "# Tromvale 2.0 session file - do not edit unless you know exactly what you do!\r\n%s\r\n",
                     kSound);
        for (int e = 0; e < kEntries; ++e) {
            std::fprintf(out, "[NextSequence]\r\n2024 03 05 14 %02d %02d\r\nIs anybody here? %d\r\nmaybe\r\n",
                         e / 60 % 60, e % 60, e);
            for (int k = 0; k < kSegmentsPerEntry; ++k)
                std::fprintf(out, "%d %d %d %d %s%s\r\n", 1234567 + 3571 * k, 3528 + k, k + 1, 17 * k % 211,
                             k % 3 == 0 ? "[FADE] " : "", k % 2 ? "ka" : "");
        }
        std::fclose(out);
        return p;
    }();
    return path;
}

void OpenSession(benchmark::State& state) {
    TFormMain& f = *FormMain;
    const QString path = SessionFile();
    f.WavFileName = kSound;  // the session's sound counts as loaded
    for (auto _ : state) {
        f.OpenSessionFile(path);
        if (f.SequenceCount != kEntries) std::abort();
        state.PauseTiming();
        f.SessionModified = false;
        f.CloseSession();
        state.ResumeTiming();
    }
    state.counters["segments"] = kEntries * kSegmentsPerEntry;
}
BENCHMARK(OpenSession)->Unit(benchmark::kMillisecond);

void StdioReadLines(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(SessionFile());
    char line[512];
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.constData(), "rb");
        long long sum = 0;
        while (std::fgets(line, sizeof line, in)) {
            int a = 0, b = 0, c = 0, d = 0;
            if (line[0] >= '0' && line[0] <= '9' && std::sscanf(line, "%d %d %d %d", &a, &b, &c, &d) == 4)
                sum += a + b + c + d;
        }
        std::fclose(in);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(StdioReadLines)->Unit(benchmark::kMillisecond);

// Only the lines, without their numbers: the floor of any reader.
void StdioGetLines(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(SessionFile());
    char line[512];
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.constData(), "rb");
        long long sum = 0;
        while (std::fgets(line, sizeof line, in)) sum += line[0];
        std::fclose(in);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(StdioGetLines)->Unit(benchmark::kMillisecond);

// Saves the open session to target on every iteration, then closes it.
void SaveOpenSession(benchmark::State& state, TFormMain& f, const QString& target) {
    platform::SetFileDialogHandler([target](platform::FileDialog& dialog) {
        dialog.fileName = target;
        return true;
    });
    for (auto _ : state) {
        f.SessionModified = true;
        if (f.SaveSessionFile(false) != 0) std::abort();
    }
    platform::SetFileDialogHandler({});
    f.SessionModified = false;
    f.CloseSession();
}

void SaveSession(benchmark::State& state) {
    TFormMain& f = *FormMain;
    f.WavFileName = kSound;
    f.OpenSessionFile(SessionFile());
    if (f.SequenceCount != kEntries) std::abort();
    SaveOpenSession(state, f, Folder() + "/saved.evp");
}
BENCHMARK(SaveSession)->Unit(benchmark::kMillisecond);

void StdioWriteLines(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Folder() + "/stdio.evp");
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.constData(), "wb");
        std::fprintf(out, "# Tromvale 2.0 session file - do not edit unless you know exactly what you do!\r\n%s\r\n",
                     kSound);
        for (int e = 0; e < kEntries; ++e) {
            std::fprintf(out, "[NextSequence]\r\n%s\r\n%s\r\n%s\r\n", "2024 03 05 14 07 09", "Is anybody here? 1",
                         "maybe");
            for (int k = 0; k < kSegmentsPerEntry; ++k)
                std::fprintf(out, "%d %d %d %d %s%s\r\n", 1234567 + 3571 * k, 3528 + k, k + 1, 17 * k % 211,
                             k % 3 == 0 ? "[FADE] " : "", k % 2 ? "ka" : "");
        }
        std::fclose(out);
    }
}
BENCHMARK(StdioWriteLines)->Unit(benchmark::kMillisecond);

// One EVP whose question has the given number of bytes and whose answer
// fills the file up to the largest session that opens.
QString LongTextsFile(std::size_t questionBytes) {
    const QString p = Folder() + QString("/long-%1.evp").arg(questionBytes);
    const std::string head =
        std::string(kSessionFileHeader) + "\r\n" + kSound + "\r\n[NextSequence]\r\n2024 03 05 14 07 09\r\n";
    const std::string tail = "\r\n12000 3528 1 3 ka\r\n";
    const std::size_t answerBytes = kMaxSessionFileBytes - head.size() - questionBytes - 2 - tail.size();
    std::FILE* out = std::fopen(QFile::encodeName(p).constData(), "wb");
    std::fwrite(head.data(), 1, head.size(), out);
    const std::string question(questionBytes, 'q');
    std::fwrite(question.data(), 1, question.size(), out);
    std::fwrite("\r\n", 1, 2, out);
    const std::string answer(answerBytes, 'a');
    std::fwrite(answer.data(), 1, answer.size(), out);
    std::fwrite(tail.data(), 1, tail.size(), out);
    std::fclose(out);
    return p;
}

// The memory the process holds now, in MiB.
double ResidentMiB() {
    long pages = 0, resident = 0;
    std::FILE* in = std::fopen("/proc/self/statm", "r");
    if (!in || std::fscanf(in, "%ld %ld", &pages, &resident) != 2) resident = 0;
    if (in) std::fclose(in);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void OpenLongTexts(benchmark::State& state) {
    TFormMain& f = *FormMain;
    const QString path = LongTextsFile(std::size_t(state.range(0)));
    f.WavFileName = kSound;
    double held = 0;
    for (auto _ : state) {
        const double before = ResidentMiB();
        f.OpenSessionFile(path);
        if (f.SequenceCount != 1) std::abort();
        state.PauseTiming();
        held = ResidentMiB() - before;
        f.SessionModified = false;
        f.CloseSession();
        state.ResumeTiming();
    }
    state.counters["held_MiB"] = held;
    state.counters["file_MiB"] = double(kMaxSessionFileBytes) / (1 << 20);
}
BENCHMARK(OpenLongTexts)->ArgName("question_bytes")->Arg(16 << 20)->Arg(0)->Unit(benchmark::kMillisecond);

void SaveLongTexts(benchmark::State& state) {
    TFormMain& f = *FormMain;
    f.WavFileName = kSound;
    f.OpenSessionFile(LongTextsFile(std::size_t(state.range(0))));
    if (f.SequenceCount != 1) std::abort();
    SaveOpenSession(state, f, Folder() + "/saved-long.evp");
}
BENCHMARK(SaveLongTexts)->ArgName("question_bytes")->Arg(16 << 20)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunProgramBenchmarks(argc, argv, [] {
        QDir(Folder()).removeRecursively();
        return 0;
    });
}
