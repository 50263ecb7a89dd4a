#pragma once
// The sound a window holds: its format, its samples and its cue list, and
// the operations that need nothing else. TFormMain inherits it.

#include "platform/wave.h"
#include "wave/wave_types.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct WaveState {
    using CUEARRAY = CueRecord;

    QString WavFileName;
    bool WavLoaded = false;
    bool WavModified = false;
    alignas(4) WAVEFORMATEX WaveFormat{};
    std::int32_t FileSampleRate = 0;
    std::int32_t FrameSize = 0;
    std::int32_t DataSize = 0;
    std::int32_t SampleCount = 0;
    std::unique_ptr<std::uint8_t[]> SampleData;
    // Holds at least CueCount records; only the first CueCount are valid.
    std::vector<CUEARRAY> CueArray;
    std::int32_t CueCount = 0;

    void FreeCueArray();
    QString FormatTime(double seconds) const;
    int GetSample(const std::uint8_t* buffer, frame_t frame) const;
    void PutSample(std::uint8_t* buffer, frame_t frame, int value) const;
    frame_t FindZeroCrossing(frame_t start) const;
};
