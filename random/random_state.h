#pragma once
// The random sources: which one draws, what each keeps between draws, the
// log of the numbers and the dump, and the operations that need nothing
// else. TFormMain inherits it.

#include "platform/port_library.h"
#include "platform/wave.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

struct RandomDraw;

// Random source kinds.
enum RandomSourceKind : std::int32_t {
    RndSrcProgram = 0,
    RndSrcSoundcard = 1,
    RndSrcFile = 2,
    RndSrcFractal = 3,
    RndSrcHttp = 4,
    RndSrcManual = 5,
    RndSrcLPT = 6,
};

struct RandomState {
    RandomSourceKind RandomSource = RndSrcProgram;
    std::int32_t RandomIndex = 0;
    std::int32_t RandomCount = 0;
    bool AbortEvp = false;
    bool LogEnabled = false;
    std::FILE* LogFile = nullptr;
    QString LogFileName;
    bool LogTruncate = false;

    std::int16_t RandomSamples[10240] = {};
    std::int32_t RandomIntegers[1024] = {};
    // The last values compared by the bitwise conversion.
    std::int32_t PrevSampleValue = 0;
    long double PrevFractalPopulation = 0;
    long double FractalGrowthConstant = 3.8L;
    long double FractalPopulation = 0.5L;
    QString RandomSourceFile;
    std::int64_t RandomFilePosition = 0;
    std::int32_t RandomFileLine = 0;
    QString RandomSourceHttp;
    platform::PortLibrary PortDll;
    bool PortDllLoaded = false;
    std::int64_t PerfFrequency = 0;
    std::int32_t LptPortAddress = 0;
    std::int32_t LptSampleRate = 0;
    std::int32_t LptInputBit = 0;
    std::int32_t LptUnbiasMethod = 0;
    bool DumpRunning = false;
    bool DumpStopRequested = false;
    // The first failed write to LogFile (an errno value), reported when it closes.
    int LogWriteError = 0;
    // The file LogFile was opened from when that is not LogFileName (the dump).
    QString LogFileOpenName;

    // The source's own capture device, never open while recording or live
    // input uses the input.
    alignas(4) WAVEFORMATEX NoiseFormat{};
    WAVEHDR NoiseHeader{};
    HWAVEIN NoiseWaveInHandle = nullptr;
    bool NoiseDeviceOpen = false;
    // How long a capture may take before the input counts as silent.
    std::int32_t NoiseTimeoutMs = 2000;

    void LogText(const std::string& text);
    // Lets a running dump end after its current draw (the program closes).
    void EndRandomDump();
    // The set-ups and draws of the sources that need nothing else; the
    // others are the window's.
    bool SetUpProgramSource();
    bool DrawProgramNumber(std::int32_t n, RandomDraw& draw);
    bool SetUpNoiseSource();
    bool SetUpManualSource();
    bool DrawFractalNumber(std::int32_t n, std::int32_t need, RandomDraw& draw);
    // The draw of the sound card and the file: from RandomSamples.
    bool DrawSampleNumber(std::int32_t n, std::int32_t need, RandomDraw& draw);
    long double NextFractalValue();
    void CloseNoiseDevice();
    bool LoadPortDll();
    static void WaitNextSampleTime(long double& scheduled, long double interval);
};
