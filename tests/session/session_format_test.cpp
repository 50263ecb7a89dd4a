// The session file as text: which headers are taken, how a segment line
// reads, where the entries end, and the exact lines written.

#include "session/session_format.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

SessionFileContent Read(const std::string& bytes) { return ReadSessionFile(bytes); }

std::string Write(const SessionFileContent& content) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    EXPECT_TRUE(WriteSessionFile(out, content));
    std::fclose(out);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

// Lines joined with the given line end, each line ended by it.
std::string Lines(std::initializer_list<std::string> lines, const std::string& end = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
}

const std::string kHeader20 = std::string(kSessionFileHeader);

TEST(SessionFileHeader, OnlyTheFirst27CharactersInTheirCaseCount) {
    struct Case {
        const char* line;
        TSessionFileVersion version;
    } cases[] = {
        {"# Tromvale 1.0 session file", sfVersion10},
        {"# Tromvale 1.6 session file - whatever follows", sfVersion16},
        {"# Tromvale 2.0 session file - do not edit unless you know exactly what you do!", sfVersion20},
        {"# Tromvale 2.0 session fileXYZ", sfVersion20},
        {"# Tromvale 2.0 session fil", sfUnknown},
        {"# tromvale 2.0 session file", sfUnknown},
        {"# Tromvale 2.5 session file", sfUnknown},
        {" # Tromvale 2.0 session file", sfUnknown},
        {"", sfUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionFileVersionOf(c.line), c.version) << c.line;
}

TEST(SessionFileSegment, LinesReadAsTheirNumbersLabelAndFade) {
    struct Case {
        const char* line;
        TSessionFileVersion version;
        SessionFileSegment want;
    } cases[] = {
        {"100 200 1 5 ", sfVersion20, {100, 200, 1, "", false, 5}},
        {"100 200 1 5", sfVersion20, {100, 200, 1, "5", false, 5}},
        {"100 200 1 5 [FADE] ", sfVersion20, {100, 200, 1, "", true, 5}},
        {"100 200 1 5    abc", sfVersion20, {100, 200, 1, "abc", false, 5}},
        {"100 200 1 5   ka lo  ", sfVersion20, {100, 200, 1, "ka lo  ", false, 5}},
        {"40100 3600 2 11 [FADE] lo", sfVersion16, {40100, 3600, 2, "lo", true, 11}},
        {"40100 3600 2 11 [FADE]   lo  ", sfVersion20, {40100, 3600, 2, "lo", true, 11}},
        // A label that begins with the fade mark reads as a cross-faded segment.
        {"1 2 3 4 [FADE]x", sfVersion20, {1, 2, 3, "x", true, 4}},
        {"-5 7 +2 -1 neg", sfVersion20, {-5, 7, 2, "neg", false, -1}},
        // Version 1.0: three numbers, no segment index.
        {"12000 3528 1 ka", sfVersion10, {12000, 3528, 1, "ka", false, -1}},
        {"12000 3528 1 [FADE] lo", sfVersion10, {12000, 3528, 1, "lo", true, -1}},
        {"12000 3528 1 ", sfVersion10, {12000, 3528, 1, "", false, -1}},
        // Numbers that do not convert read as 0, and so do those after them;
        // the text still follows the blanks.
        {"100 x 1 5 lab", sfVersion20, {100, 0, 0, "lab", false, 0}},
        {"abc", sfVersion20, {0, 0, 0, "abc", false, 0}},
        // As "%d %d %d %d" reads them: a number too large for 32 bits reads
        // as 0, and the numbers after it keep their values.
        {"99999999999 2 3 4 big", sfVersion20, {0, 2, 3, "big", false, 4}},
        {"-5 99999999999 1 1 big", sfVersion20, {-5, 0, 1, "big", false, 1}},
        {"1 2 3 -2147483649 low", sfVersion20, {1, 2, 3, "low", false, 0}},
        {"1 2 3 2147483648", sfVersion20, {1, 2, 3, "2147483648", false, 0}},
        {"7 99999999999x 3 4 lab", sfVersion20, {7, 0, 0, "lab", false, 0}},
        {"7 - 3 4 lab", sfVersion20, {7, 0, 0, "lab", false, 0}},
        {"1 2 99999999999999999999999999 4", sfVersion10, {1, 2, 0, "4", false, -1}},
        {"2147483647 -2147483648 3 4 edge", sfVersion20, {2147483647, -2147483647 - 1, 3, "edge", false, 4}},
        {"1 2", sfVersion20, {1, 2, 0, "2", false, 0}},
        // Control characters read as blanks, also where they separate fields.
        {"1 2 3 4 a\tb\rc", sfVersion20, {1, 2, 3, "a b c", false, 4}},
        {"\x1d", sfVersion20, {0, 0, 0, "", false, 0}},
        {"1\t2\t3\t4\tlab\t", sfVersion20, {1, 2, 3, "lab ", false, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SessionFileSegment s = ParseSegmentLine(c.line, c.version);
        EXPECT_EQ(s.Position, c.want.Position);
        EXPECT_EQ(s.Length, c.want.Length);
        EXPECT_EQ(s.Number, c.want.Number);
        EXPECT_EQ(s.SegmentIndex, c.want.SegmentIndex);
        EXPECT_EQ(s.Label, c.want.Label);
        EXPECT_EQ(s.CrossFade, c.want.CrossFade);
    }
}

TEST(SessionFileRead, EntriesWithEmptyTextsAndBothLineEnds) {
    for (const std::string end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
        const SessionFileContent c = Read(Lines({"# Tromvale 1.6 session file", "D:\\Sounds\\radio noise.wav",
                                                 "[NextSequence]", "2024 03 05 14 07 09", "Is anybody here?", "yes",
                                                 "12000 3528 1 3 ka", "40100 3600 2 11 [FADE] lo", "[NextSequence]",
                                                 "2024 03 05 14 08 00", "", "", "[NextSequence]",
                                                 "2024 03 05 14 09 00", "", "heard", "5 6 7 8 "},
                                                end));
        EXPECT_EQ(c.Version, sfVersion16);
        EXPECT_EQ(c.WavName, "D:\\Sounds\\radio noise.wav");
        ASSERT_EQ(c.Entries.size(), 3u);
        EXPECT_EQ(c.Entries[0].DateTime, "2024 03 05 14 07 09");
        EXPECT_EQ(c.Entries[0].Question, "Is anybody here?");
        EXPECT_EQ(c.Entries[0].Answer, "yes");
        ASSERT_EQ(c.Entries[0].Segments.size(), 2u);
        EXPECT_EQ(c.Entries[0].Segments[1].Label, "lo");
        EXPECT_TRUE(c.Entries[0].Segments[1].CrossFade);
        // An entry followed at once by the next header has no segments.
        EXPECT_TRUE(c.Entries[1].Segments.empty());
        EXPECT_EQ(c.Entries[1].Question, "");
        EXPECT_EQ(c.Entries[2].Answer, "heard");
        ASSERT_EQ(c.Entries[2].Segments.size(), 1u);
        EXPECT_EQ(c.Entries[2].Segments[0].SegmentIndex, 8);
    }
}

TEST(SessionFileRead, WhereTheEntriesEnd) {
    // An empty line ends the entries; a header with a trailing blank is a
    // segment line; segment lines before the first header are skipped.
    const SessionFileContent c = Read(Lines({kHeader20, "/s.wav", "1 2 3 4 stray", "[NextSequence]", "st", "q", "a",
                                             "[NextSequence] ", "10 20 1 0 x", "", "[NextSequence]", "st2", "q2",
                                             "a2"}));
    ASSERT_EQ(c.Entries.size(), 1u);
    ASSERT_EQ(c.Entries[0].Segments.size(), 2u);
    EXPECT_EQ(c.Entries[0].Segments[0].Label, "");
    EXPECT_EQ(c.Entries[0].Segments[0].Position, 0);
    EXPECT_EQ(c.Entries[0].Segments[0].Length, 0);
    EXPECT_EQ(c.Entries[0].Segments[1].Label, "x");

    // A file that ends inside an entry keeps what was read; the last line
    // needs no line break.
    const SessionFileContent cut = Read(kHeader20 + "\n/s.wav\n[NextSequence]\nst\nq");
    ASSERT_EQ(cut.Entries.size(), 1u);
    EXPECT_EQ(cut.Entries[0].Question, "q");
    EXPECT_EQ(cut.Entries[0].Answer, "");
    const SessionFileContent noBreak = Read(kHeader20 + "\n/s.wav\n[NextSequence]\nst\nq\na\n1 2 3 4 z");
    ASSERT_EQ(noBreak.Entries.at(0).Segments.size(), 1u);
    EXPECT_EQ(noBreak.Entries[0].Segments[0].Label, "z");

    EXPECT_EQ(Read("").Version, sfUnknown);
    const SessionFileContent headerOnly = Read("# Tromvale 1.0 session file");
    EXPECT_EQ(headerOnly.Version, sfVersion10);
    EXPECT_TRUE(headerOnly.Entries.empty());
}

TEST(SessionFileRead, LongLinesAndControlCharactersInTexts) {
    const std::string longQuestion(1000, 'q');
    const std::string longLabel(700, 'l');
    const SessionFileContent c = Read(Lines({kHeader20, "/s.wav", "[NextSequence]", "st", longQuestion,
                                             "tab\there\rcr", "1 2 3 4 " + longLabel}));
    ASSERT_EQ(c.Entries.size(), 1u);
    EXPECT_EQ(c.Entries[0].Question, longQuestion);
    EXPECT_EQ(c.Entries[0].Answer, "tab here cr");
    EXPECT_EQ(c.Entries[0].Segments.at(0).Label, longLabel);
}

TEST(SessionFileWrite, TheLinesOfVersion20) {
    SessionFileContent c;
    c.WavName = "D:\\Sounds\\radio noise.wav";
    c.Entries.push_back({"2024 03 05 14 07 09",
                         "Is anybody here?",
                         "yes",
                         {{12000, 3528, 1, "ka", false, 3}, {40100, 3600, 2, "lo", true, 11}, {5, 6, 3, "", false, -1},
                          {7, 8, 4, "", true, 2}}});
    c.Entries.push_back({"2024 03 05 14 08 00", "", "", {}});
    EXPECT_EQ(Write(c), Lines({kHeader20, "D:\\Sounds\\radio noise.wav", "[NextSequence]", "2024 03 05 14 07 09",
                               "Is anybody here?", "yes", "12000 3528 1 3 ka", "40100 3600 2 11 [FADE] lo",
                               "5 6 3 -1 ", "7 8 4 2 [FADE] ", "[NextSequence]", "2024 03 05 14 08 00", "", ""}));
}

TEST(SessionFileWrite, ControlCharactersAreWrittenAsBlanksSoNoLineMoves) {
    SessionFileContent c;
    c.WavName = "/sounds/a\nb.wav";
    c.Entries.push_back({"2024 03 05 14 07 09", "two\nlines", "cr\rlf\r\n", {{1, 2, 3, "x\ny", false, 4}}});
    const std::string bytes = Write(c);
    EXPECT_EQ(bytes, Lines({kHeader20, "/sounds/a b.wav", "[NextSequence]", "2024 03 05 14 07 09", "two lines",
                            "cr lf  ", "1 2 3 4 x y"}));
    const SessionFileContent back = Read(bytes);
    ASSERT_EQ(back.Entries.size(), 1u);
    EXPECT_EQ(back.Entries[0].Segments.size(), 1u);

    // Texts of many kilobytes are written in place, blanked the same way.
    const std::string half(3000, 'q');
    SessionFileContent big;
    big.WavName = "/s.wav";
    big.Entries.push_back({"st", half + "\n" + half + "\t", "\r" + half + half, {{1, 2, 3, half + "\n" + half, true, 4}}});
    EXPECT_TRUE(Write(big) == Lines({kHeader20, "/s.wav", "[NextSequence]", "st", half + " " + half + " ",
                                     " " + half + half, "1 2 3 4 [FADE] " + half + " " + half}));
}

TEST(SessionFileWrite, WithoutAStreamTheBytesAreOnlyCounted) {
    SessionFileContent c;
    c.WavName = "/s.wav";
    c.Entries.push_back({"2024 03 05 14 07 09", std::string(5000, 'q'), "a\tb", {{-1, 2, 3, "ka", true, 4}}});
    c.Entries.push_back({"st", "", "", {{1, 2, 3, std::string(6000, 'l'), false, -1}}});
    SessionFileWriter counter(nullptr);
    WriteSessionContent(counter, c);
    EXPECT_TRUE(counter.ok());
    EXPECT_EQ(counter.bytes(), Write(c).size());
}

TEST(SessionFileWrite, WhatIsWrittenReadsBackTheSame) {
    SessionFileContent c;
    c.WavName = "/home/u/Klänge/voices.wav";
    for (int e = 0; e < 3; ++e) {
        SessionFileEntry entry{"2024 03 0" + std::to_string(e + 1) + " 10 00 00", "Frage " + std::to_string(e),
                               e == 1 ? "" : "Antwort", {}};
        for (int k = 0; k < 4; ++k)
            entry.Segments.push_back({100 * k, 50 + k, k + 1, k == 2 ? "" : "l" + std::to_string(k), k % 2 == 1,
                                      k - 1});
        c.Entries.push_back(entry);
    }
    const std::string bytes = Write(c);
    const SessionFileContent back = Read(bytes);
    EXPECT_EQ(back.Version, sfVersion20);
    EXPECT_EQ(back.WavName, c.WavName);
    ASSERT_EQ(back.Entries.size(), c.Entries.size());
    for (std::size_t e = 0; e < c.Entries.size(); ++e) {
        EXPECT_EQ(back.Entries[e].Question, c.Entries[e].Question);
        EXPECT_EQ(back.Entries[e].Answer, c.Entries[e].Answer);
        ASSERT_EQ(back.Entries[e].Segments.size(), c.Entries[e].Segments.size());
        for (std::size_t k = 0; k < c.Entries[e].Segments.size(); ++k) {
            const SessionFileSegment& a = c.Entries[e].Segments[k];
            const SessionFileSegment& b = back.Entries[e].Segments[k];
            EXPECT_EQ(std::tie(a.Position, a.Length, a.Number, a.SegmentIndex, a.Label, a.CrossFade),
                      std::tie(b.Position, b.Length, b.Number, b.SegmentIndex, b.Label, b.CrossFade));
        }
    }
    EXPECT_EQ(Write(back), bytes);
}

TEST(SessionFileWrite, AFailedWriteIsReported) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Unbuffered, so that the first line already fails.
    std::setvbuf(full, nullptr, _IONBF, 0);
    SessionFileWriter writer(full);
    writer.Header("/s.wav");
    EXPECT_FALSE(writer.ok());
    std::fclose(full);
}

}  // namespace
