// Any bytes must read as a session file without a crash or a hang; what is
// read must be what a reading of the format's lines, done here on its own,
// finds; whatever is read must survive a write and a second read unchanged,
// and the second write must give the same bytes.

#include "session/read_line.h"
#include "session/session_format.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "round trip: %s\n", what);
        std::abort();
    }
}

// The stream brings buffer and size up to date only on a flush or close, so the bytes are copied
// after fclose. Passing the size keeps zero bytes inside the string, and the buffer, allocated by
// the stream, is freed here.
std::string Write(const SessionFileContent& content) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    Check(out != nullptr, "open_memstream");
    Check(WriteSessionFile(out, content), "write failed");
    std::fclose(out);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

// The file's lines, each without its LF and a CR before it; a last line
// without a line break counts too.
std::vector<std::string> Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string line(bytes.substr(0, lf));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    }
    return lines;
}

std::string Blanked(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = ' ';
    return text;
}

bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The numbers "%d %d %d %d" (or three) read from the line, each a value, or
// nothing once one does not convert; a number beyond 32 bits stops the
// comparison (known is how many are known).
struct Numbers {
    std::int32_t value[4] = {0, 0, 0, 0};
    int known = 0;
};
Numbers ScanNumbers(std::string_view line, int fields) {
    Numbers n;
    std::size_t i = 0;
    for (int k = 0; k < fields; ++k) {
        while (i < line.size() && Space(line[i])) ++i;
        bool negative = false;
        if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
        if (i >= line.size() || !Digit(line[i])) {
            n.known = fields;  // this one and the rest keep 0
            return n;
        }
        std::int64_t v = 0;
        for (; i < line.size() && Digit(line[i]); ++i) {
            v = v * 10 + (line[i] - '0');
            if (v > (std::int64_t(1) << 31)) return n;
        }
        v = negative ? -v : v;
        if (v < INT32_MIN || v > INT32_MAX) return n;
        n.value[k] = std::int32_t(v);
        n.known = k + 1;
    }
    return n;
}

// The text after the numbers: skip to each of the first `fields` blanks,
// then "[FADE]" marks a cross-fade.
void ScanText(std::string_view rest, int fields, bool& fade, std::string& label) {
    auto trimLeft = [](std::string_view s) {
        while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
        return s;
    };
    for (int k = 0; k < fields; ++k)
        if (const std::size_t blank = rest.find(' '); blank != std::string_view::npos) rest = trimLeft(rest.substr(blank));
    fade = rest.substr(0, 6) == "[FADE]";
    if (fade) {
        rest = trimLeft(rest.substr(6));
        while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ') rest.remove_suffix(1);
    }
    label.assign(rest);
}

// Compares a reading with the format's lines; a NUL is a byte of its line
// like any other.
void CheckAgainstTheLines(std::string_view bytes, const SessionFileContent& read) {
    const std::vector<std::string> lines = Lines(bytes);
    auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    const std::string head = line(0).substr(0, 27);
    const TSessionFileVersion version = head == "# Tromvale 1.0 session file"   ? sfVersion10
                                        : head == "# Tromvale 1.6 session file" ? sfVersion16
                                        : head == "# Tromvale 2.0 session file" ? sfVersion20
                                                                                 : sfUnknown;
    Check(read.Version == version, "version of line 1");
    if (version == sfUnknown) return;
    Check(Blanked(read.WavName) == Blanked(line(1)), "sound of line 2");
    const int fields = version == sfVersion10 ? 3 : 4;
    std::size_t entry = 0, segment = 0;
    auto entryEnds = [&] {
        if (entry > 0) Check(segment == read.Entries[entry - 1].Segments.size(), "segments that the lines do not hold");
    };
    for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
        if (lines[i] == "[NextSequence]") {
            entryEnds();
            Check(entry < read.Entries.size(), "entry missing");
            const SessionFileEntry& e = read.Entries[entry++];
            Check(Blanked(e.DateTime) == Blanked(line(i + 1)) && Blanked(e.Question) == Blanked(line(i + 2)) &&
                      Blanked(e.Answer) == Blanked(line(i + 3)),
                  "the three lines after an entry header");
            segment = 0;
            i += 3;
            continue;
        }
        if (entry == 0) continue;  // before the first entry: no segment
        const SessionFileEntry& e = read.Entries[entry - 1];
        Check(segment < e.Segments.size(), "segment missing");
        const SessionFileSegment& s = e.Segments[segment++];
        const std::string text = Blanked(lines[i]);
        const Numbers n = ScanNumbers(text, fields);
        const std::int32_t got[4] = {s.Position, s.Length, s.Number, s.SegmentIndex};
        for (int k = 0; k < n.known; ++k) Check(got[k] == n.value[k], "number of a segment line");
        if (version == sfVersion10) Check(s.SegmentIndex == -1, "segment index of a version 1.0 line");
        bool fade = false;
        std::string label;
        ScanText(text, fields, fade, label);
        Check(s.CrossFade == fade, "[FADE] of a segment line");
        Check(Blanked(s.Label) == label, "label of a segment line");
    }
    entryEnds();
    Check(entry == read.Entries.size(), "entries that the lines do not hold");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const SessionFileContent first = ReadSessionFile(bytes);
    CheckAgainstTheLines(bytes, first);
    if (first.Version == sfUnknown) return 0;

    const std::string written = Write(first);
    const SessionFileContent second = ReadSessionFile(written);
    Check(second.Version == sfVersion20, "version");
    std::string wavName = first.WavName;
    BlankControlCharacters(wavName);
    Check(second.WavName == wavName, "sound name");
    Check(second.Entries.size() == first.Entries.size(), "entries");
    for (std::size_t e = 0; e < first.Entries.size(); ++e) {
        const SessionFileEntry& a = first.Entries[e];
        const SessionFileEntry& b = second.Entries[e];
        Check(std::tie(a.DateTime, a.Question, a.Answer) == std::tie(b.DateTime, b.Question, b.Answer), "texts");
        Check(a.Segments.size() == b.Segments.size(), "segments");
        for (std::size_t k = 0; k < a.Segments.size(); ++k) {
            const SessionFileSegment& x = a.Segments[k];
            const SessionFileSegment& y = b.Segments[k];
            Check(std::tie(x.Position, x.Length, x.Number, x.SegmentIndex, x.CrossFade, x.Label) ==
                      std::tie(y.Position, y.Length, y.Number, y.SegmentIndex, y.CrossFade, y.Label),
                  "segment");
        }
    }
    Check(Write(second) == written, "second write");
    return 0;
}
