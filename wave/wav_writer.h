#pragma once
// Writing a RIFF/WAVE file with a cue list and a list of labels and notes.

#include "platform/replace_file.h"
#include "wave/wave_types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct WavWriteCue {
    std::uint32_t Id = 0;
    std::int32_t Position = 0;
    std::int32_t Length = 0;
    std::uint32_t Purpose = 0;  // four-character code
    std::string Label;
    std::string Note;
};

// Writes the whole layout to an open stream: the first 16 bytes of format,
// the pieces of sample bytes one after another, then the cues. The sizes are
// patched at the end, so the stream must be seekable (a file). False when a
// write or a seek failed.
bool WriteWavStream(std::FILE* stream, const WAVEFORMATEX& format,
                    const std::vector<std::span<const std::uint8_t>>& pieces, const std::vector<WavWriteCue>& cues);

// Sample bytes produced only when they are written, in order, so that an
// export of rendered pieces holds one of them at a time. bytes() must give
// exactly size bytes; anything else fails the write.
struct WavPiece {
    std::uint64_t size = 0;
    std::function<std::span<const std::uint8_t>()> bytes;
};
bool WriteWavPieces(std::FILE* stream, const WAVEFORMATEX& format, const std::vector<WavPiece>& pieces,
                    const std::vector<WavWriteCue>& cues);

using WavSaveStatus = platform::ReplaceStatus;

// Writes to a new file beside the target and renames it over the target only
// when everything was written and closed; otherwise the target stays as it was
// and the partial file is removed. A target that exists but may not be
// written counts as CannotCreate.
WavSaveStatus SaveWavFile(const std::string& path, const WAVEFORMATEX& format,
                          const std::vector<std::span<const std::uint8_t>>& pieces,
                          const std::vector<WavWriteCue>& cues);
WavSaveStatus SaveWavPieces(const std::string& path, const WAVEFORMATEX& format, const std::vector<WavPiece>& pieces,
                          const std::vector<WavWriteCue>& cues,
                          platform::ExistingTarget existing = platform::ExistingTarget::WriteThroughLinks);
