// Any bytes must read without a crash, a hang or an unbounded allocation;
// what is read must be what the file's chunks hold (the format, the samples
// and each cue point's id and sample offset, found in the input bytes
// themselves), and whatever is accepted must survive a write and a second
// read unchanged.

#include "wave/riff.h"
#include "wave/wav_reader.h"
#include "wave/wav_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "round trip: %s\n", what);
        std::abort();
    }
}

// The input as the file's bytes: little-endian words, zero past the end as
// the reader's zeroed records are.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t At(std::size_t i) const { return i < size ? data[i] : 0; }
    std::uint32_t U32(std::size_t i) const {
        return At(i) | std::uint32_t(At(i + 1)) << 8 | std::uint32_t(At(i + 2)) << 16 | std::uint32_t(At(i + 3)) << 24;
    }
    bool IdAt(std::size_t i, const char* id) const { return i + 4 <= size && std::memcmp(data + i, id, 4) == 0; }
};

// Some "fmt " chunk of the input gives the format: its first min(size, 18)
// bytes, the rest zero.
bool FormatComesFromAChunk(const Bytes& in, const WAVEFORMATEX& format) {
    const auto* read = reinterpret_cast<const std::uint8_t*>(&format);
    for (std::size_t o = 0; o + 8 <= in.size; ++o) {
        if (!in.IdAt(o, "fmt ")) continue;
        const std::size_t n = std::min<std::uint32_t>(in.U32(o + 4), sizeof format);
        bool same = true;
        for (std::size_t i = 0; i < sizeof format && same; ++i) same = read[i] == (i < n ? in.At(o + 8 + i) : 0);
        if (same) return true;
    }
    return false;
}

// Some "data" chunk of the input holds these bytes: all it claims, or for a
// file cut short the whole frames that the file still holds.
bool SamplesComeFromAChunk(const Bytes& in, const std::uint8_t* data, std::int32_t size) {
    const auto n = std::size_t(size);
    for (std::size_t o = 0; o + 8 <= in.size; ++o) {
        if (!in.IdAt(o, "data")) continue;
        const std::uint32_t claimed = in.U32(o + 4);
        const std::size_t available = in.size - o - 8;
        if (n > available || (claimed != n && (claimed < n || available - n >= 4))) continue;
        if (n == 0 || std::memcmp(data, in.data + o + 8, n) == 0) return true;
    }
    return false;
}

// Some "cue " chunk of the input holds exactly these cue points: its count
// and size agree with them, and cue point i gives cue i its id (bytes 0-3)
// and its position from the sample offset (bytes 20-23).
bool CuesComeFromAChunk(const Bytes& in, const std::vector<CueRecord>& cues) {
    const std::uint32_t count = std::uint32_t(cues.size());
    for (std::size_t o = 0; o + 12 <= in.size; ++o) {
        if (!in.IdAt(o, "cue ") || in.U32(o + 8) != count || in.U32(o + 4) != count * 24 + 4) continue;
        bool same = true;
        for (std::size_t i = 0; i < cues.size() && same; ++i) {
            const std::size_t point = o + 12 + 24 * i;
            same = cues[i].Id == in.U32(point) && std::uint32_t(cues[i].Position) == in.U32(point + 20);
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!in) return 0;
    const WavReadResult first = ReadWavStream(in);
    std::fclose(in);
    if (first.status != WavReadResult::Ok) return 0;
    const Bytes bytes{data, size};
    Check(FormatComesFromAChunk(bytes, first.format), "format not from a \"fmt \" chunk");
    Check(SamplesComeFromAChunk(bytes, first.data.get(), first.dataSize), "samples not from a \"data\" chunk");
    Check(first.cues.empty() || CuesComeFromAChunk(bytes, first.cues), "cues not from a \"cue \" chunk");
    if (!IsAcceptedPcmFormat(first.format)) return 0;

    std::vector<WavWriteCue> cues;
    for (const CueRecord& c : first.cues)
        cues.push_back({c.Id, c.Position, c.Length, StringToFourcc(c.Purpose), c.Label, c.Note});
    const std::vector<std::span<const std::uint8_t>> pieces = {
        std::span<const std::uint8_t>(first.data.get(), std::size_t(first.dataSize))};

    std::FILE* file = std::tmpfile();
    Check(file != nullptr, "tmpfile");
    Check(WriteWavStream(file, first.format, pieces, cues), "write failed");
    std::rewind(file);
    const WavReadResult second = ReadWavStream(file);
    std::fclose(file);

    Check(second.status == WavReadResult::Ok, "status");
    WAVEFORMATEX format = first.format;
    format.cbSize = 0;
    Check(std::memcmp(&second.format, &format, sizeof format) == 0, "format");
    Check(second.dataSize == first.dataSize, "data size");
    Check(std::memcmp(second.data.get(), first.data.get(), std::size_t(first.dataSize)) == 0, "samples");
    Check(!second.cueCountMismatch, "cue count");
    Check(second.cues.size() == first.cues.size(), "cues");
    // Cues that share an id take that id's records in turn, and the writer
    // writes the records of every cue in cue order, so every read cue
    // survives a save; the id 0 matches no record.
    for (std::size_t i = 0; i < first.cues.size(); ++i) {
        const CueRecord& a = first.cues[i];
        const CueRecord& b = second.cues[i];
        Check(a.Id == b.Id && a.Position == b.Position, "cue point");
        if (a.Id == 0) {
            Check(b.Length == 0 && b.Purpose.empty() && b.Label.empty() && b.Note.empty(), "unmatched cue");
            continue;
        }
        const CueRecord& w = a;
        std::string purpose = FourccToString(StringToFourcc(w.Purpose));
        if (purpose.empty()) purpose = "rgn";
        Check(b.Length == w.Length, "length");
        Check(b.Purpose == purpose, "purpose");
        Check(b.Label == w.Label.substr(0, 255), "label");
        Check(b.Note == w.Note.substr(0, 255), "note");
    }
    return 0;
}
