// Reading a WAV file's format, samples, cue points and labels into memory.

#include "wave/wav_reader.h"

#include "wave/riff.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <span>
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

// A stream read through blocks: a walk over many small chunks, or over a long
// run of zero bytes, then costs one seek and one read per block, not per
// header.
class StreamBytes {
public:
    // No block is larger than the stream's size.
    StreamBytes(std::FILE* stream, std::int64_t size)
        : stream_(stream), block_(std::size_t(std::clamp<std::int64_t>(size, 1, kBlockBytes))) {}

    // The bytes from pos on that one block holds; empty where the stream ends.
    std::span<const unsigned char> From(std::int64_t pos) {
        if (pos < start_ || pos >= start_ + length_) {
            start_ = pos;
            length_ = std::int64_t(ReadAt(stream_, pos, block_.data(), block_.size()));
        }
        return std::span<const unsigned char>(block_.data() + (pos - start_), std::size_t(start_ + length_ - pos));
    }

private:
    static constexpr std::int64_t kBlockBytes = 256 << 10;
    std::FILE* stream_;
    std::vector<unsigned char> block_;
    std::int64_t start_ = 0;
    std::int64_t length_ = 0;
};

// The bytes of a chunk already in memory, read like a stream.
class MemoryBytes {
public:
    explicit MemoryBytes(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::span<const unsigned char> From(std::int64_t pos) const {
        if (pos < 0 || pos >= std::int64_t(bytes_.size())) return {};
        return bytes_.subspan(std::size_t(pos));
    }

private:
    std::span<const unsigned char> bytes_;
};

// At most n bytes at pos, fewer where the bytes end.
template <typename Bytes>
std::size_t Read(Bytes& bytes, std::int64_t pos, void* buffer, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const std::span<const unsigned char> part = bytes.From(pos + std::int64_t(got));
        if (part.empty()) break;
        const std::size_t take = std::min(part.size(), n - got);
        std::memcpy(static_cast<unsigned char*>(buffer) + got, part.data(), take);
        got += take;
    }
    return got;
}

// How many bytes at the start are zero. A zero run may be gigabytes long:
// it is compared a page at a time with zeros, by the library's vector code.
std::size_t LeadingZeros(std::span<const unsigned char> bytes) {
    static const unsigned char kZeros[4096] = {};
    std::size_t i = 0;
    while (i + sizeof kZeros <= bytes.size() && std::memcmp(bytes.data() + i, kZeros, sizeof kZeros) == 0)
        i += sizeof kZeros;
    while (i < bytes.size() && bytes[i] == 0) ++i;
    return i;
}

struct ChunkHeader {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    std::int64_t dataOffset = 0;
};

// Steps over the chunks that follow one another between pos and end. A zero
// byte never starts a chunk id, so zero bytes where a header should stand are
// passed over as padding: the pad byte after an odd-sized chunk, or a run of
// zeros that a writer left. Unlike a descend it passes over chunks of size 0:
// every step moves at least 8 bytes, so it always ends. A chunk that runs
// past end is still returned, and is the last.
template <typename Bytes>
class ChunkWalker {
public:
    ChunkWalker(Bytes& bytes, std::int64_t pos, std::int64_t end) : bytes_(bytes), pos_(pos), end_(end) {}

    bool Next(ChunkHeader& chunk) {
        if (!SkipZeros() || pos_ + 8 > end_) return false;
        unsigned char header[8];
        const std::span<const unsigned char> part = bytes_.From(pos_);
        if (part.size() >= 8)
            std::memcpy(header, part.data(), 8);
        else if (Read(bytes_, pos_, header, 8) != 8)
            return false;
        chunk.id = Le32(header);
        chunk.size = Le32(header + 4);
        chunk.dataOffset = pos_ + 8;
        pos_ = chunk.dataOffset + chunk.size;
        return true;
    }

private:
    // Moves pos to the next non-zero byte before end; false when there is none.
    bool SkipZeros() {
        while (pos_ < end_) {
            std::span<const unsigned char> part = bytes_.From(pos_);
            if (part.empty()) return false;
            if (part[0] != 0) return true;
            part = part.first(std::size_t(std::min<std::int64_t>(std::int64_t(part.size()), end_ - pos_)));
            const std::size_t zeros = LeadingZeros(part);
            pos_ += std::int64_t(zeros);
            if (zeros < part.size()) return true;
        }
        return false;
    }

    Bytes& bytes_;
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
    MemoryBytes bytes(list);
    enum Kind { Length, Label, Note };
    std::unordered_map<std::uint32_t, std::size_t> seen[3];  // chunks of each kind met, per id
    auto cueFor = [&](Kind kind, std::uint32_t id) -> CueRecord* {
        if (id == 0) return nullptr;
        const auto it = cuesWithId.find(id);
        if (it == cuesWithId.end()) return nullptr;
        const std::size_t turn = std::min(seen[kind][id]++, it->second.size() - 1);
        return &cues[it->second[turn]];
    };

    ChunkWalker walker(bytes, 4, std::int64_t(list.size()));
    ChunkHeader chunk;
    while (walker.Next(chunk)) {
        if (chunk.id == kLtxt) {
            unsigned char record[20] = {};
            Read(bytes, chunk.dataOffset, record, std::min<std::size_t>(chunk.size, sizeof record));
            if (CueRecord* cue = cueFor(Length, Le32(record))) {
                cue->Length = std::int32_t(Le32(record + 4));
                cue->Purpose = FourccToString(Le32(record + 8));
                if (cue->Purpose.empty()) cue->Purpose = "rgn";
            }
        } else if (chunk.id == kLabl || chunk.id == kNote) {
            unsigned char record[4 + 256] = {};
            Read(bytes, chunk.dataOffset, record, std::min<std::size_t>(chunk.size, sizeof record));
            if (CueRecord* cue = cueFor(chunk.id == kLabl ? Label : Note, Le32(record))) {
                const char* text = reinterpret_cast<const char*>(record + 4);
                (chunk.id == kLabl ? cue->Label : cue->Note).assign(text, strnlen(text, 256));
            }
        }
    }
}

// Finds the cue list and its label lists wherever they stand between the
// "RIFF" header and end.
void ReadCues(std::FILE* stream, const RiffChunkInfo& riff, std::int64_t end, std::int64_t fileSize,
              WavReadResult& result) {
    StreamBytes bytes(stream, fileSize);
    std::optional<ChunkHeader> cueChunk;
    std::vector<ChunkHeader> labelLists;
    ChunkWalker walker(bytes, std::int64_t(riff.DataOffset) + 4, end);
    ChunkHeader chunk;
    while (walker.Next(chunk)) {
        if (chunk.id == kCue && !cueChunk) {
            cueChunk = chunk;
        } else if (chunk.id == kList && chunk.size >= 4) {
            unsigned char type[4] = {};
            if (Read(bytes, chunk.dataOffset, type, 4) == 4 && Le32(type) == kAdtl) labelLists.push_back(chunk);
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

    // The chunks after the samples are looked for up to the RIFF chunk's end,
    // or the file's where that comes first: bytes behind the chunk are no
    // part of the sound, and a file may go on for gigabytes there. A size
    // that cannot hold the type, or that stops short of the samples, was
    // never patched by its writer; the chunk then runs to the end of the
    // file, as far as a RIFF size can reach.
    const std::int64_t riffEnd = std::int64_t(riff.DataOffset) + riff.ChunkSize;
    const std::int64_t dataEnd = std::int64_t(data.DataOffset) + data.ChunkSize;
    const std::int64_t cuesEnd = riff.ChunkSize < 4 || dataEnd > riffEnd
                                     ? std::min<std::int64_t>(fileSize, std::int64_t(riff.DataOffset) + 0xFFFFFFFF)
                                     : std::min(fileSize, riffEnd);
    try {
        ReadCues(stream, riff, cuesEnd, fileSize, result);
    } catch (const std::bad_alloc&) {
        result.cues.clear();
    }
    return result;
}
