// Any bytes must read without a crash, a hang or an unbounded allocation;
// whatever is accepted must survive a write and a second read unchanged.

#include "wave/riff.h"
#include "wave/wav_reader.h"
#include "wave/wav_writer.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!in) return 0;
    const WavReadResult first = ReadWavStream(in);
    std::fclose(in);
    if (first.status != WavReadResult::Ok || !IsAcceptedPcmFormat(first.format)) return 0;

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
