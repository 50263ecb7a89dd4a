#pragma once
// Walking the chunks of a RIFF file on an open stream. The functions read and
// seek on the stream; they never open or close it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct RiffChunkInfo {
    std::uint32_t ChunkId = 0;
    std::uint32_t ChunkSize = 0;
    std::uint32_t FormType = 0;
    std::uint32_t DataOffset = 0;
    std::uint32_t Flags = 0;
};

// First character in the low byte, so the number written little-endian gives
// the characters in order.
std::uint32_t StringToFourcc(std::string_view text);
std::string FourccToString(std::uint32_t code);

// Searches forward from the stream's position for chunk.ChunkId, inside
// parent when given. 0 when found (the stream stands at the chunk's data, or
// after the type of a "RIFF"/"LIST"), -1 when not.
int RiffDescend(std::FILE* stream, RiffChunkInfo& chunk, const RiffChunkInfo* parent);
// Moves the stream to the end of the chunk's data; 0 on success.
int RiffAscend(std::FILE* stream, const RiffChunkInfo& chunk);
