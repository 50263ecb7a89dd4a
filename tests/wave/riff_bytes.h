#pragma once
// Builds RIFF files byte by byte for the tests, and reads them back.

#include "wave/wav_reader.h"
#include "wave/wave_types.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace riff_bytes {

inline std::string Le32(std::uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}
inline std::string Le16(std::uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// A chunk with its header; the pad byte after odd data unless pad is false.
inline std::string Chunk(std::string_view id, std::string_view data, bool pad = true) {
    std::string c(id);
    c += Le32(std::uint32_t(data.size()));
    c += data;
    if (pad && data.size() % 2) c += '\0';
    return c;
}
// A chunk whose size field says something other than its data.
inline std::string ChunkWithSize(std::string_view id, std::uint32_t size, std::string_view data) {
    return std::string(id) + Le32(size) + std::string(data);
}
inline std::string List(std::string_view type, std::string_view content) {
    return Chunk("LIST", std::string(type) + std::string(content));
}
inline std::string Riff(std::string_view content) { return Chunk("RIFF", "WAVE" + std::string(content)); }

inline std::string FmtData(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    const std::uint16_t align = std::uint16_t(bits / 8 * channels);
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}
inline std::string Fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t tag = 1) {
    return Chunk("fmt ", FmtData(tag, channels, rate, bits));
}

struct Point {
    std::uint32_t id;
    std::uint32_t offset;
};
inline std::string CuePointBytes(const Point& p) {
    return Le32(p.id) + Le32(p.offset) + "data" + Le32(0) + Le32(0) + Le32(p.offset);
}
inline std::string Cue(const std::vector<Point>& points) {
    std::string data = Le32(std::uint32_t(points.size()));
    for (const Point& p : points) data += CuePointBytes(p);
    return Chunk("cue ", data);
}
inline std::string Ltxt(std::uint32_t id, std::uint32_t length, std::string_view purpose) {
    std::string code(purpose);
    code.resize(4, '\0');
    return Chunk("ltxt", Le32(id) + Le32(length) + code + std::string(8, '\0'));
}
// A text chunk as the program writes it: the text, a zero, padded to even.
inline std::string Text(std::string_view id, std::uint32_t cueId, std::string_view text) {
    std::string data = Le32(cueId) + std::string(text) + '\0';
    if (data.size() % 2) data += '\0';
    return Chunk(id, data);
}
inline std::string Labl(std::uint32_t cueId, std::string_view text) { return Text("labl", cueId, text); }
inline std::string Note(std::uint32_t cueId, std::string_view text) { return Text("note", cueId, text); }

// A stream over the bytes: a real temporary file, as the program reads.
inline std::FILE* FileOf(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    if (!f) return nullptr;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

inline WavReadResult Read(const std::string& bytes) {
    std::FILE* f = FileOf(bytes);
    WavReadResult r = ReadWavStream(f);
    std::fclose(f);
    return r;
}

inline std::string DataOf(const WavReadResult& r) {
    return r.data ? std::string(reinterpret_cast<const char*>(r.data.get()), std::size_t(r.dataSize)) : std::string();
}

// The bytes a stream holds, from its start.
inline std::string Contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

}  // namespace riff_bytes
