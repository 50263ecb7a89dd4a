#pragma once
// The session file (*.evp): a text file of lines. Line 1 names the version,
// line 2 the session's sound; then per entry "[NextSequence]", its stamp,
// question and answer, and one line per segment. Versions 1.0, 1.6 and 2.0
// are read, 2.0 is written. Plain functions over bytes in memory (reading)
// and stdio streams (writing), so that tests, the fuzzer and the benchmark
// need no window.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum TSessionFileVersion : std::int32_t {
    sfUnknown = 0,
    sfVersion10 = 1000,
    sfVersion16 = 1600,
    sfVersion20 = 2000,
};

inline constexpr std::string_view kSessionFileHeader =
    "# Tromvale 2.0 session file - do not edit unless you know exactly what you do!";
inline constexpr std::string_view kNextSequence = "[NextSequence]";

// The format has no bound, and a session is held in memory whole. One of
// 100,000 segments is under 3 MB; this leaves room for twenty times that and
// bounds what a file that is no session can take. A session that would be
// larger is not written, so that every file written can be read.
inline constexpr std::size_t kMaxSessionFileBytes = std::size_t(64) << 20;

struct SessionFileSegment {
    std::int32_t Position = 0;
    std::int32_t Length = 0;
    std::int32_t Number = 0;
    std::string Label;
    bool CrossFade = false;
    std::int32_t SegmentIndex = 0;
};

// The version that line 1 names: only its first 27 characters count, in
// their exact letter case; sfUnknown for anything else.
TSessionFileVersion SessionFileVersionOf(std::string_view line);

// One segment line. A number that does not convert reads as 0, and so do
// the numbers after it; a number too large for 32 bits reads as 0 alone.
// The line is still a segment. Version 1.0 lines have
// no segment index and get -1. Control characters read as blanks.
SessionFileSegment ParseSegmentLine(std::string_view line, TSessionFileVersion version);

// Receives the entries as they are read.
class SessionEntrySink {
public:
    virtual ~SessionEntrySink() = default;
    virtual void BeginEntry(std::string dateTime, std::string question, std::string answer) = 0;
    // A segment of the entry begun last.
    virtual void AddSegment(SessionFileSegment segment) = 0;
};

// Reads the entries from rest, the file's bytes after line 2, up to their
// end or the first empty line where an entry header or a segment line is
// expected. Segment lines before the first entry header belong to no entry
// and are skipped. Each text is copied once, at its own size.
void ReadSessionEntries(std::string_view rest, TSessionFileVersion version, SessionEntrySink& sink);

struct SessionFileEntry {
    std::string DateTime;
    std::string Question;
    std::string Answer;
    std::vector<SessionFileSegment> Segments;
};
struct SessionFileContent {
    TSessionFileVersion Version = sfUnknown;  // sfUnknown: not a session file, nothing else read
    std::string WavName;
    std::vector<SessionFileEntry> Entries;
};
// The whole file at once.
SessionFileContent ReadSessionFile(std::string_view bytes);

// Writes version 2.0 lines, each ended by CR LF. Every write is checked;
// ok() tells whether all of them went through. Without a stream it only
// counts the bytes, so that a save can tell beforehand whether the file
// would be too large to be read again.
class SessionFileWriter {
public:
    explicit SessionFileWriter(std::FILE* stream) : stream_(stream) {}
    void Header(std::string_view wavName);
    void Entry(std::string_view dateTime, std::string_view question, std::string_view answer);
    void Segment(std::int32_t position, std::int32_t length, std::int32_t number, std::int32_t segmentIndex,
                 bool crossFade, std::string_view label);
    bool ok() const { return ok_; }
    // The bytes of the lines so far.
    std::uint64_t bytes() const { return bytes_; }

private:
    void Put(std::string_view bytes);
    // Writes line_ followed by text, with its control characters as blanks,
    // and CR LF.
    void EndLine(std::string_view text);
    void TextLine(std::string_view text);
    std::FILE* stream_;
    std::string line_;
    std::uint64_t bytes_ = 0;
    bool ok_ = true;
};

// Hands a whole content to writer (its version is ignored: the file is 2.0).
void WriteSessionContent(SessionFileWriter& writer, const SessionFileContent& content);
// Writes a whole content to stream.
bool WriteSessionFile(std::FILE* stream, const SessionFileContent& content);
