// Reading and writing the session file's lines over stdio streams.

#include "session/session_format.h"

#include "session/read_line.h"
#include "session/scan_int.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::size_t kHeaderChars = 27;

// Blanks and control characters, as the trimming of a segment's text sees them.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlankOrControl(s[i])) ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && IsBlankOrControl(s[n - 1])) --n;
    return s.substr(0, n);
}

// 16 characters hold the longest value, the 11 of -2147483648, so the conversion cannot run out of
// room and its error code is not looked at.
void AppendInt(std::string& out, std::int32_t v) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

// The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and passing for
// controls where char is signed.
bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < ' ' || u == 0x7F;
}

class ContentSink : public SessionEntrySink {
public:
    explicit ContentSink(std::vector<SessionFileEntry>& entries) : entries_(entries) {}
    void BeginEntry(std::string dateTime, std::string question, std::string answer) override {
        entries_.push_back({std::move(dateTime), std::move(question), std::move(answer), {}});
    }
    // back() needs an entry, so BeginEntry has to come first; ReadSessionEntries sees to that with
    // inEntry.
    void AddSegment(SessionFileSegment segment) override { entries_.back().Segments.push_back(std::move(segment)); }

private:
    std::vector<SessionFileEntry>& entries_;
};

}  // namespace

TSessionFileVersion SessionFileVersionOf(std::string_view line) {
    if (line.size() < kHeaderChars) return sfUnknown;
    const std::string_view head = line.substr(0, kHeaderChars);
    if (head == "# Tromvale 1.0 session file") return sfVersion10;
    if (head == "# Tromvale 1.6 session file") return sfVersion16;
    // Must match the first 27 characters of kSessionFileHeader, or the files written here would
    // not be recognized when read.
    if (head == "# Tromvale 2.0 session file") return sfVersion20;
    return sfUnknown;
}

SessionFileSegment ParseSegmentLine(std::string_view text, TSessionFileVersion version) {
    SessionFileSegment segment;
    // Control characters count as blanks from the start, so that a label
    // never begins with one and reads back as it is written.
    std::string blanked;
    std::string_view line = text;
    if (std::any_of(text.begin(), text.end(), IsControl)) {
        // line becomes a view of blanked, which is why blanked is declared outside this block. A
        // text without control characters is parsed in place, with no copy.
        blanked.assign(text);
        BlankControlCharacters(blanked);
        line = blanked;
    }
    const int fields = version == sfVersion10 ? 3 : 4;
    int values[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    for (int k = 0; k < fields; ++k)
        if (!ScanInt(line, at, values[k])) break;
    segment.Position = values[0];
    segment.Length = values[1];
    segment.Number = values[2];
    segment.SegmentIndex = version == sfVersion10 ? -1 : values[3];

    // The text follows the numbers' blanks, whatever the numbers were.
    std::string_view rest = line;
    // Finds the label by blanks alone, apart from ScanInt, so a number that did not convert does
    // not shift it. For 2.0, "10 20 3 0 [FADE] ab" is cut four times and leaves "[FADE] ab":
    // CrossFade is set and the label is "ab".
    for (int k = 0; k < fields; ++k) {
        const std::size_t blank = rest.find(' ');
        if (blank != std::string_view::npos) rest = TrimLeft(rest.substr(blank));
    }
    if (rest.substr(0, 6) == "[FADE]") {
        segment.CrossFade = true;
        rest = TrimRight(TrimLeft(rest.substr(6)));
    }
    if (!rest.empty()) segment.Label.assign(rest);
    return segment;
}

void ReadSessionEntries(std::string_view rest, TSessionFileVersion version, SessionEntrySink& sink) {
    std::string_view line;
    bool inEntry = false;
    while (NextLine(rest, line) && !line.empty()) {
        if (line == kNextSequence) {
            std::string texts[3];
            // These three lines are taken whatever they hold: an empty answer does not end the
            // reading, and a question that reads "[NextSequence]" stays a question.
            for (std::string& text : texts) {
                NextLine(rest, line);
                text.assign(line);
                BlankControlCharacters(text);
            }
            sink.BeginEntry(std::move(texts[0]), std::move(texts[1]), std::move(texts[2]));
            inEntry = true;
        } else if (inEntry) {
            sink.AddSegment(ParseSegmentLine(line, version));
        }
    }
}

SessionFileContent ReadSessionFile(std::string_view bytes) {
    SessionFileContent content;
    std::string_view line;
    NextLine(bytes, line);
    content.Version = SessionFileVersionOf(line);
    if (content.Version == sfUnknown) return content;
    NextLine(bytes, line);
    content.WavName.assign(line);
    ContentSink sink(content.Entries);
    ReadSessionEntries(bytes, content.Version, sink);
    return content;
}

void SessionFileWriter::Put(std::string_view bytes) {
    // Counted before the write and whether or not it succeeds. After a first failure ok_ stays
    // false and nothing more is written.
    bytes_ += bytes.size();
    if (stream_ && ok_ && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) ok_ = false;
}

void SessionFileWriter::EndLine(std::string_view text) {
    // A line goes out in one write; a text of megabytes is written in place
    // rather than copied.
    constexpr std::size_t kCopiedTextBytes = 4096;
    // All three branches must come to the same number of bytes, since a save checks the size with
    // a writer that has no stream. "10 20 3 0 " with the label "ab" counts 10 + 2 + 2 = 14.
    if (!stream_) {
        bytes_ += line_.size() + text.size() + 2;  // blanks take the place of what they replace
    } else if (text.size() <= kCopiedTextBytes) {
        const std::size_t from = line_.size();
        line_.append(text);
        for (std::size_t i = from; i < line_.size(); ++i)
            if (IsControl(line_[i])) line_[i] = ' ';
        line_ += "\r\n";
        Put(line_);
    } else {
        Put(line_);
        std::size_t from = 0;
        // Writes the runs between control characters straight from text, with one blank for each
        // control character; from is the start of the run not yet written.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (IsControl(text[i])) {
                Put(text.substr(from, i - from));
                Put(" ");
                from = i + 1;
            }
        Put(text.substr(from));
        Put("\r\n");
    }
    line_.clear();
}

void SessionFileWriter::TextLine(std::string_view text) {
    line_.clear();
    EndLine(text);
}

void SessionFileWriter::Header(std::string_view wavName) {
    TextLine(kSessionFileHeader);
    TextLine(wavName);
}

void SessionFileWriter::Entry(std::string_view dateTime, std::string_view question, std::string_view answer) {
    TextLine(kNextSequence);
    TextLine(dateTime);
    TextLine(question);
    TextLine(answer);
}

void SessionFileWriter::Segment(std::int32_t position, std::int32_t length, std::int32_t number,
                                std::int32_t segmentIndex, bool crossFade, std::string_view label) {
    line_.clear();
    AppendInt(line_, position);
    line_ += ' ';
    AppendInt(line_, length);
    line_ += ' ';
    AppendInt(line_, number);
    line_ += ' ';
    AppendInt(line_, segmentIndex);
    // This blank is written even before an empty label. Without it the reader's fourth cut would
    // find no blank and the index would be taken for the label.
    line_ += ' ';
    if (crossFade) line_ += "[FADE] ";
    EndLine(label);
}

void WriteSessionContent(SessionFileWriter& writer, const SessionFileContent& content) {
    writer.Header(content.WavName);
    for (const SessionFileEntry& entry : content.Entries) {
        writer.Entry(entry.DateTime, entry.Question, entry.Answer);
        for (const SessionFileSegment& s : entry.Segments)
            writer.Segment(s.Position, s.Length, s.Number, s.SegmentIndex, s.CrossFade, s.Label);
    }
}

// True means that fwrite took all the bytes; flushing and closing the stream stay with the caller.
bool WriteSessionFile(std::FILE* stream, const SessionFileContent& content) {
    SessionFileWriter writer(stream);
    WriteSessionContent(writer, content);
    return writer.ok();
}
