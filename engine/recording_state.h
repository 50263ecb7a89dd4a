#pragma once
// A recording in progress: the input device and the chain of buffers it
// fills. TFormMain inherits it.

#include "platform/wave.h"

#include <climits>
#include <cstdint>
#include <memory>

struct RecordingState {
    // One recorded buffer of the chain; dwUser of its header leads back to it.
    struct RecordChunk {
        RecordChunk* Next = nullptr;
        WAVEHDR Header{};
        std::unique_ptr<std::uint8_t[]> Data;
    };

    HWAVEIN WaveInHandle = nullptr;
    std::int32_t RecordBufferSize = 0;
    RecordChunk* RecordChainHead = nullptr;
    RecordChunk* RecordChainTail = nullptr;
    std::int32_t RecordChunksQueued = 0;
    // Bytes of every chunk made so far, recorded or still queued.
    std::int64_t RecordBytesCommitted = 0;
    // The most a recording may hold: whole frames below 2^31 bytes, since
    // DataSize is a signed 32-bit count. Fixed at the start of each recording
    // from RecordLimitBytes, which tests lower.
    std::int64_t RecordMaxBytes = 0;
    std::int64_t RecordLimitBytes = INT32_MAX;
    std::int32_t PeakLevel = 0;
    bool LevelWindowWasVisible = false;

    void FreeRecordChain();
};
