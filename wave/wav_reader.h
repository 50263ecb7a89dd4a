#pragma once
// Reading a RIFF/WAVE file into memory, with its cue list and labels. Failures
// are values; the main window shows the messages.

#include "wave/wave_types.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct WavReadResult {
    enum Status {
        Ok,            // read; the caller still checks the format (IsAcceptedPcmFormat)
        NoRiffChunk,
        NoFmtChunk,    // missing, or the stream could not leave it
        NoDataChunk,
        OutOfMemory,   // the samples cannot be held in memory
    };
    Status status = Ok;
    alignas(4) WAVEFORMATEX format{};
    std::unique_ptr<std::uint8_t[]> data;
    std::int32_t dataSize = 0;
    std::vector<CueRecord> cues;
    // The cue count did not fit the "cue " chunk or the file: the cues were dropped.
    bool cueCountMismatch = false;
};

WavReadResult ReadWavStream(std::FILE* stream);

// Uncompressed PCM, 8 or 16 bits, mono or stereo, a rate above 0.
bool IsAcceptedPcmFormat(const WAVEFORMATEX& format);
