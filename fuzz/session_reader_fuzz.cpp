// Any bytes must read as a session file without a crash or a hang; whatever
// is read must survive a write and a second read unchanged, and the second
// write must give the same bytes.

#include "session/session_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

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

SessionFileContent Read(const std::string& bytes) {
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    Check(in != nullptr, "fmemopen");
    SessionFileContent content = ReadSessionFile(in);
    std::fclose(in);
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input ends here, as fmemopen may refuse a buffer of size zero.
    if (size == 0) return 0;
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!in) return 0;
    const SessionFileContent first = ReadSessionFile(in);
    std::fclose(in);
    if (first.Version == sfUnknown) return 0;

    const std::string written = Write(first);
    const SessionFileContent second = Read(written);
    // The version is not compared with first.Version: whatever format was read, the written file
    // must read back as version 20.
    Check(second.Version == sfVersion20, "version");
    // The sound name is expected back with its control characters blanked, while the other texts
    // must match exactly as first read.
    std::string wavName = first.WavName;
    BlankControlCharacters(wavName);
    Check(second.WavName == wavName, "sound name");
    // This must come before the loop, which indexes second.Entries by the count of first.Entries;
    // the segment counts are compared first for the same reason.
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
    // Comparing whole files also catches a difference in anything the checks above do not name.
    Check(Write(second) == written, "second write");
    return 0;
}
