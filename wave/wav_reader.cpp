// Reading a WAV file's format, samples, cue points and labels into memory.

#include "wave/wav_reader.h"

#include "wave/riff.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>

namespace {

const std::uint32_t kRiff = StringToFourcc("RIFF");
const std::uint32_t kFmt = StringToFourcc("fmt ");
const std::uint32_t kData = StringToFourcc("data");
const std::uint32_t kCue = StringToFourcc("cue ");
const std::uint32_t kList = StringToFourcc("LIST");
const std::uint32_t kAdtl = StringToFourcc("adtl");
const std::uint32_t kLtxt = StringToFourcc("ltxt");
const std::uint32_t kLabl = StringToFourcc("labl");
const std::uint32_t kNote = StringToFourcc("note");

std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool StreamSize(std::FILE* stream, std::int64_t& size) {
    const std::int64_t here = ftello(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return false;
    size = ftello(stream);
    return fseeko(stream, here, SEEK_SET) == 0 && size >= 0;
}

// Reads at most n bytes at offset; what the stream does not hold stays as it was.
std::size_t ReadAt(std::FILE* stream, std::int64_t offset, void* buffer, std::size_t n) {
    if (fseeko(stream, offset, SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, n, stream);
}

struct ChunkHeader {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    std::int64_t dataOffset = 0;
};

// Steps over the chunks that follow one another between pos and end, with
// the same pad-byte rule as RiffDescend. Unlike a descend it passes over
// chunks of size 0: every step moves at least 8 bytes, so it always ends.
// A chunk that runs past end is still returned, and is the last.
template <typename ReadFn>
class ChunkWalker {
public:
    ChunkWalker(ReadFn read, std::int64_t pos, std::int64_t end) : read_(read), pos_(pos), end_(end) {}

    bool Next(ChunkHeader& chunk) {
        unsigned char header[8];
        if (pos_ + 8 > end_ || read_(pos_, header, 8) != 8) return false;
        if (header[0] == 0) {
            ++pos_;
            if (pos_ + 8 > end_ || read_(pos_, header, 8) != 8) return false;
        }
        chunk.id = Le32(header);
        chunk.size = Le32(header + 4);
        chunk.dataOffset = pos_ + 8;
        pos_ = chunk.dataOffset + chunk.size;
        return true;
    }

private:
    ReadFn read_;
    std::int64_t pos_;
    std::int64_t end_;
};

WAVEFORMATEX DecodeFormat(const unsigned char* b) {
    WAVEFORMATEX f{};
    f.wFormatTag = Le16(b);
    f.nChannels = Le16(b + 2);
    f.nSamplesPerSec = Le32(b + 4);
    f.nAvgBytesPerSec = Le32(b + 8);
    f.nBlockAlign = Le16(b + 12);
    f.wBitsPerSample = Le16(b + 14);
    f.cbSize = Le16(b + 16);
    return f;
}

// Applies the "ltxt", "labl" and "note" chunks of one "adtl" list to the cues.
// Where several cues share an id, the chunks of each kind with that id go to
// them in turn, as a writer lays them out cue after cue; chunks beyond the
// last such cue go to the last one. A unique id gets every chunk of its own.
void ApplyLabelList(const std::vector<unsigned char>& list, std::vector<CueRecord>& cues,
                    const std::unordered_map<std::uint32_t, std::vector<std::size_t>>& cuesWithId) {
    auto read = [&list](std::int64_t pos, void* buffer, std::size_t n) -> std::size_t {
        if (pos < 0 || pos >= std::int64_t(list.size())) return 0;
        n = std::min<std::size_t>(n, list.size() - std::size_t(pos));
        std::memcpy(buffer, list.data() + pos, n);
        return n;
    };
    enum Kind { Length, Label, Note };
    std::unordered_map<std::uint32_t, std::size_t> seen[3];  // chunks of each kind met, per id
    auto cueFor = [&](Kind kind, std::uint32_t id) -> CueRecord* {
        if (id == 0) return nullptr;
        const auto it = cuesWithId.find(id);
        if (it == cuesWithId.end()) return nullptr;
        const std::size_t turn = std::min(seen[kind][id]++, it->second.size() - 1);
        return &cues[it->second[turn]];
    };

    ChunkWalker walker(read, 4, std::int64_t(list.size()));
    ChunkHeader chunk;
    while (walker.Next(chunk)) {
        if (chunk.id == kLtxt) {
            unsigned char record[20] = {};
            read(chunk.dataOffset, record, std::min<std::size_t>(chunk.size, sizeof record));
            if (CueRecord* cue = cueFor(Length, Le32(record))) {
                cue->Length = std::int32_t(Le32(record + 4));
                cue->Purpose = FourccToString(Le32(record + 8));
                if (cue->Purpose.empty()) cue->Purpose = "rgn";
            }
        } else if (chunk.id == kLabl || chunk.id == kNote) {
            unsigned char record[4 + 256] = {};
            read(chunk.dataOffset, record, std::min<std::size_t>(chunk.size, sizeof record));
            if (CueRecord* cue = cueFor(chunk.id == kLabl ? Label : Note, Le32(record))) {
                const char* text = reinterpret_cast<const char*>(record + 4);
                (chunk.id == kLabl ? cue->Label : cue->Note).assign(text, strnlen(text, 256));
            }
        }
    }
}

// Finds the cue list and its label lists wherever they stand after the
// "RIFF" header. The walk goes to the end of the file, not of the RIFF size:
// writers leave that size 0, too large, or stale after appending chunks.
void ReadCues(std::FILE* stream, const RiffChunkInfo& riff, std::int64_t fileSize, WavReadResult& result) {
    auto readStream = [stream](std::int64_t pos, void* buffer, std::size_t n) {
        return ReadAt(stream, pos, buffer, n);
    };
    std::optional<ChunkHeader> cueChunk;
    std::vector<ChunkHeader> labelLists;
    ChunkWalker walker(readStream, std::int64_t(riff.DataOffset) + 4, fileSize);
    ChunkHeader chunk;
    while (walker.Next(chunk)) {
        if (chunk.id == kCue && !cueChunk) {
            cueChunk = chunk;
        } else if (chunk.id == kList && chunk.size >= 4) {
            unsigned char type[4] = {};
            if (ReadAt(stream, chunk.dataOffset, type, 4) == 4 && Le32(type) == kAdtl) labelLists.push_back(chunk);
        }
    }
    if (!cueChunk) return;

    unsigned char countBytes[4] = {};
    ReadAt(stream, cueChunk->dataOffset, countBytes, 4);
    const std::int64_t count = Le32(countBytes);
    if (count == 0) return;
    // A count must fit both its chunk and the file, so that a forged count
    // can never make the cue list larger than the file itself.
    const std::int64_t pointsOffset = cueChunk->dataOffset + 4;
    if (count * 24 + 4 != cueChunk->size || count * 24 > fileSize - pointsOffset) {
        result.cueCountMismatch = true;
        return;
    }

    std::vector<unsigned char> points(std::size_t(count) * 24, 0);
    ReadAt(stream, pointsOffset, points.data(), points.size());
    std::vector<CueRecord> cues(static_cast<std::size_t>(count));
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> cuesWithId;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const unsigned char* p = points.data() + 24 * i;
        cues[i].Id = Le32(p);
        cues[i].Position = std::int32_t(Le32(p + 20));
        if (cues[i].Id != 0) cuesWithId[cues[i].Id].push_back(i);
    }
    points = {};

    for (const ChunkHeader& list : labelLists) {
        const std::int64_t size = std::min<std::int64_t>(list.size, fileSize - list.dataOffset);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        if (ReadAt(stream, list.dataOffset, bytes.data(), bytes.size()) != bytes.size()) continue;
        ApplyLabelList(bytes, cues, cuesWithId);
    }
    result.cues = std::move(cues);
}

int FrameSizeOf(const WAVEFORMATEX& format) { return format.wBitsPerSample / 8 * format.nChannels; }

}  // namespace

bool IsAcceptedPcmFormat(const WAVEFORMATEX& format) {
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
           (format.nChannels == 1 || format.nChannels == 2) && format.nSamplesPerSec != 0;
}

WavReadResult ReadWavStream(std::FILE* stream) {
    WavReadResult result;
    std::int64_t fileSize = 0;
    if (!StreamSize(stream, fileSize)) {
        result.status = WavReadResult::NoRiffChunk;
        return result;
    }

    RiffChunkInfo riff{};
    riff.ChunkId = kRiff;
    if (RiffDescend(stream, riff, nullptr) != 0) {
        result.status = WavReadResult::NoRiffChunk;
        return result;
    }
    // A size too small to hold even the type is a placeholder that a writer
    // never patched: the chunk then runs to the end of the file.
    RiffChunkInfo parent = riff;
    if (riff.ChunkSize < 4)
        parent.ChunkSize = std::uint32_t(std::clamp<std::int64_t>(fileSize - riff.DataOffset, 0, 0xFFFFFFFF));

    RiffChunkInfo fmt{};
    fmt.ChunkId = kFmt;
    if (RiffDescend(stream, fmt, &parent) != 0) {
        result.status = WavReadResult::NoFmtChunk;
        return result;
    }
    unsigned char formatBytes[18] = {};
    std::fread(formatBytes, 1, std::min<std::size_t>(fmt.ChunkSize, sizeof formatBytes), stream);
    result.format = DecodeFormat(formatBytes);
    if (RiffAscend(stream, fmt) != 0) {
        result.status = WavReadResult::NoFmtChunk;
        return result;
    }

    // "data" is looked for up to the end of the file, as the cue list is: a
    // RIFF size that stops short of it (a writer that never patched it after
    // appending the samples) must not hide the sound.
    RiffChunkInfo toEnd = parent;
    toEnd.ChunkSize = std::uint32_t(std::clamp<std::int64_t>(
        std::max<std::int64_t>(parent.ChunkSize, fileSize - parent.DataOffset), 0, 0xFFFFFFFF));
    RiffChunkInfo data{};
    data.ChunkId = kData;
    if (RiffDescend(stream, data, &toEnd) != 0) {
        result.status = WavReadResult::NoDataChunk;
        return result;
    }
    // Never trust the claimed size with memory: a file cut short keeps the
    // whole frames that it really holds.
    std::int64_t size = data.ChunkSize;
    const std::int64_t available = std::max<std::int64_t>(0, fileSize - std::int64_t(data.DataOffset));
    if (size > available) {
        size = available;
        if (IsAcceptedPcmFormat(result.format)) size -= size % FrameSizeOf(result.format);
    }
    if (size > 0x7FFFFFFF) {
        result.status = WavReadResult::OutOfMemory;
        return result;
    }
    try {
        // Not value-initialised: the read fills it, and zeroing 100 MB first costs as much as the read.
        result.data.reset(new std::uint8_t[std::size_t(size)]);
    } catch (const std::bad_alloc&) {
        result.status = WavReadResult::OutOfMemory;
        return result;
    }
    const std::size_t got = std::fread(result.data.get(), 1, std::size_t(size), stream);
    if (got < std::size_t(size)) std::memset(result.data.get() + got, 0, std::size_t(size) - got);
    result.dataSize = std::int32_t(size);

    try {
        ReadCues(stream, riff, fileSize, result);
    } catch (const std::bad_alloc&) {
        result.cues.clear();
    }
    return result;
}
