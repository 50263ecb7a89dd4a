// Four-character codes and descending into and out of RIFF chunks.

#include "wave/riff.h"

namespace {

std::uint32_t ReadLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

const std::uint32_t kRiff = StringToFourcc("RIFF");
const std::uint32_t kList = StringToFourcc("LIST");

}  // namespace

// Short text is padded with spaces and long text cut, so "rgn" and "rgn " give the same code.
std::uint32_t StringToFourcc(std::string_view text) {
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i) c[i] = static_cast<unsigned char>(text[i]);
    return ReadLe32(c);
}

std::string FourccToString(std::uint32_t code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
    return text;
}

// The caller puts the wanted id in chunk.ChunkId, which each header read overwrites, even when the
// search fails; set it again before another call. FormType is filled in but not compared.
int RiffDescend(std::FILE* stream, RiffChunkInfo& chunk, const RiffChunkInfo* parent) {
    const std::uint32_t wanted = chunk.ChunkId;
    const std::int64_t h = (wanted == kRiff || wanted == kList) ? 12 : 8;

    const std::int64_t start = ftello(stream);
    if (start < 0) return -1;

    // All sizes are 64-bit and signed: a 32-bit size field near 4 GiB must
    // neither wrap the sums below nor turn negative.
    std::int64_t room = 0x7FFFFFFF;
    if (parent) {
        const std::int64_t end = std::int64_t(parent->DataOffset) + parent->ChunkSize;
        room = end > start ? end - start : 0;
    }

    unsigned char header[12];
    auto readHeader = [&]() {
        if (std::fread(header, 1, std::size_t(h), stream) != std::size_t(h)) return false;
        chunk.ChunkId = ReadLe32(header);
        chunk.ChunkSize = ReadLe32(header + 4);
        if (h == 12) chunk.FormType = ReadLe32(header + 8);
        return true;
    };

    std::int64_t used = 0;
    for (;;) {
        if (used + h > room) return -1;
        if (!readHeader()) return -1;
        // Writers differ on the pad byte after an odd-sized chunk; a zero
        // first byte is taken for one.
        if (header[0] == 0) {
            // Goes back to the second byte of the header just read, so only the pad byte is
            // skipped.
            if (fseeko(stream, -(h - 1), SEEK_CUR) != 0) return -1;
            used += 1;
            if (used + h > room) return -1;
            if (!readHeader()) return -1;
        }
        used += h;

        if (chunk.ChunkId == wanted) {
            // Data starts 8 bytes after the header's start, even for RIFF and LIST, whose size
            // includes the form type: a RIFF at 0 gives 8.
            const std::int64_t dataOffset = ftello(stream) - h + 8;
            if (dataOffset < 0 || dataOffset > 0xFFFFFFFF) return -1;
            chunk.DataOffset = std::uint32_t(dataOffset);
            return 0;
        }
        if (chunk.ChunkSize == 0) return -1;

        // Negative only for a 1..3-byte chunk read with a 12-byte header.
        const std::int64_t skip = std::int64_t(chunk.ChunkSize) + 8 - h;
        if (used + skip > room) return -1;
        if (fseeko(stream, skip, SEEK_CUR) != 0) return -1;
        used += skip;
    }
}

int RiffAscend(std::FILE* stream, const RiffChunkInfo& chunk) {
    // Does not skip a pad byte; the next RiffDescend does that.
    return fseeko(stream, std::int64_t(chunk.DataOffset) + chunk.ChunkSize, SEEK_SET);
}
