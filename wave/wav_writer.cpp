// Writing a WAV file's format, samples, cue list and labels, and saving it in place of the old one.

#include "wave/wav_writer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kSaveBufferBytes = std::size_t(1) << 20;
constexpr std::size_t kPageBytes = 4096;

class Writer {
public:
    explicit Writer(std::FILE* stream) : stream_(stream) {}

    bool ok() const { return ok_; }

    // Large runs go in pieces no longer than a save's stream buffer, so that
    // they pass through it rather than around it (see SaveWavPieces).
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        while (ok_ && n > 0) {
            const std::size_t piece = std::min(n, kSaveBufferBytes);
            if (std::fwrite(p, 1, piece, stream_) != piece) ok_ = false;
            p += piece;
            n -= piece;
        }
    }
    void U32(std::uint32_t v) {
        const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    void U16(std::uint16_t v) {
        const unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        Bytes(b, 2);
    }
    void Fourcc(const char* code) { Bytes(code, 4); }

    std::int64_t Offset() {
        const std::int64_t offset = ok_ ? ftello(stream_) : -1;
        if (offset < 0) ok_ = false;
        return offset;
    }
    void PatchU32(std::int64_t offset, std::uint32_t v) {
        if (ok_ && fseeko(stream_, offset, SEEK_SET) != 0) ok_ = false;
        U32(v);
    }
    // Back to the end after patching; a stream whose end is not where the
    // last byte went (open_memstream) would lose the rest.
    void SeekEnd(std::int64_t end) {
        if (ok_ && (fseeko(stream_, 0, SEEK_END) != 0 || ftello(stream_) != end)) ok_ = false;
    }
    void Flush() {
        if (ok_ && std::fflush(stream_) != 0) ok_ = false;
    }

private:
    std::FILE* stream_;
    bool ok_ = true;
};

constexpr std::size_t kMaxText = 255;

// t: the text's length + its zero byte, rounded up to even, so that a text
// chunk never needs a pad byte.
std::uint32_t TextBytes(const std::string& text) {
    const std::size_t len = std::min(text.size(), kMaxText);
    return std::uint32_t((len + 2) & ~std::size_t(1));
}

void TextChunk(Writer& w, const char* code, std::uint32_t id, const std::string& text) {
    const std::size_t len = std::min(text.size(), kMaxText);
    const std::uint32_t t = TextBytes(text);
    w.Fourcc(code);
    w.U32(t + 4);
    w.U32(id);
    w.Bytes(text.data(), len);
    const char zeros[2] = {0, 0};
    w.Bytes(zeros, t - len);
}

}  // namespace

bool WriteWavPieces(std::FILE* stream, const WAVEFORMATEX& format, const std::vector<WavPiece>& pieces,
                    const std::vector<WavWriteCue>& cues) {
    std::uint64_t dataBytes = 0;
    for (const WavPiece& piece : pieces) dataBytes += piece.size;
    std::uint64_t listBytes = 4;
    for (const WavWriteCue& cue : cues) listBytes += 28 + 12 + TextBytes(cue.Label) + 12 + TextBytes(cue.Note);
    const std::uint64_t fileBytes = 44 + dataBytes + (dataBytes & 1) + 12 + 24 * std::uint64_t(cues.size()) + 8 + listBytes;
    // The sizes must fit their 32-bit fields.
    if (fileBytes - 8 > 0xFFFFFFFF) return false;

    Writer w(stream);
    const std::int64_t base = w.Offset();

    w.Fourcc("RIFF");
    w.U32(0);
    w.Fourcc("WAVE");

    w.Fourcc("fmt ");
    w.U32(16);
    w.U16(format.wFormatTag);
    w.U16(format.nChannels);
    w.U32(format.nSamplesPerSec);
    w.U32(format.nAvgBytesPerSec);
    w.U16(format.nBlockAlign);
    w.U16(format.wBitsPerSample);

    const std::int64_t dataHeader = w.Offset();
    w.Fourcc("data");
    w.U32(16);
    for (const WavPiece& piece : pieces) {
        if (!w.ok()) break;
        const std::span<const std::uint8_t> bytes = piece.bytes();
        if (bytes.size() != piece.size) return false;
        w.Bytes(bytes.data(), bytes.size());
    }
    if (dataBytes & 1) w.Bytes("", 1);

    w.Fourcc("cue ");
    w.U32(std::uint32_t(24 * cues.size() + 4));
    w.U32(std::uint32_t(cues.size()));
    for (const WavWriteCue& cue : cues) {
        w.U32(cue.Id);
        w.U32(std::uint32_t(cue.Position));
        w.Fourcc("data");
        w.U32(0);
        w.U32(0);
        w.U32(std::uint32_t(cue.Position));
    }

    const std::int64_t listHeader = w.Offset();
    w.Fourcc("LIST");
    w.U32(0);
    w.Fourcc("adtl");
    for (const WavWriteCue& cue : cues) {
        w.Fourcc("ltxt");
        w.U32(20);
        w.U32(cue.Id);
        w.U32(std::uint32_t(cue.Length));
        w.U32(cue.Purpose);
        w.U32(0);  // country, language
        w.U32(0);  // dialect, code page
        TextChunk(w, "labl", cue.Id, cue.Label);
        TextChunk(w, "note", cue.Id, cue.Note);
    }

    const std::int64_t end = w.Offset();
    w.PatchU32(base + 4, std::uint32_t(end - base - 8));
    w.PatchU32(dataHeader + 4, std::uint32_t(dataBytes));
    w.PatchU32(listHeader + 4, std::uint32_t(end - listHeader - 8));
    w.SeekEnd(end);
    w.Flush();
    return w.ok();
}

namespace {

std::vector<WavPiece> AsPieces(const std::vector<std::span<const std::uint8_t>>& spans) {
    std::vector<WavPiece> pieces;
    pieces.reserve(spans.size());
    for (const auto& span : spans) pieces.push_back({span.size(), [span] { return span; }});
    return pieces;
}

}  // namespace

bool WriteWavStream(std::FILE* stream, const WAVEFORMATEX& format,
                    const std::vector<std::span<const std::uint8_t>>& pieces, const std::vector<WavWriteCue>& cues) {
    return WriteWavPieces(stream, format, AsPieces(pieces), cues);
}

WavSaveStatus SaveWavFile(const std::string& path, const WAVEFORMATEX& format,
                          const std::vector<std::span<const std::uint8_t>>& pieces,
                          const std::vector<WavWriteCue>& cues) {
    return SaveWavPieces(path, format, AsPieces(pieces), cues);
}

WavSaveStatus SaveWavPieces(const std::string& path, const WAVEFORMATEX& format, const std::vector<WavPiece>& pieces,
                          const std::vector<WavWriteCue>& cues, platform::ExistingTarget existing) {
    // The samples start 44 bytes into the file. Written straight from
    // memory, every page of the file is then filled from a source out of step
    // with it, which the kernel copies far slower on some machines (a third
    // more CPU time for a large save). Through a page-aligned stream buffer
    // every flush starts on a page, and the copy into the buffer costs much
    // less than it saves. The buffer outlives the stream, which ReplaceFile
    // closes before it returns.
    const std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(kPageBytes, kSaveBufferBytes)), &std::free);
    return platform::ReplaceFile(
        path,
        [&](std::FILE* stream) {
            if (buffer) std::setvbuf(stream, buffer.get(), _IOFBF, kSaveBufferBytes);
            return WriteWavPieces(stream, format, pieces, cues);
        },
        existing);
}
