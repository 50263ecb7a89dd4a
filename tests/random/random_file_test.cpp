// The random-source file reader on bytes written by the test.

#include "random/random_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Writes chosen bytes to a temporary file and checks what the reader makes of them, block by
// block. Opened owns the file, and Read wraps one call of ReadRandomFileBlock and returns its
// result as a Block. The file position and the caller's line counter carry over between calls, so
// successive Reads on one file must share both. A count of 0 means an empty block or the end of
// the file, and -1 a bad line.
struct Opened {
    std::FILE* f = nullptr;
    explicit Opened(const std::string& bytes) {
        f = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Going from writing to reading on one stream needs a repositioning in between, and the
        // reader must begin at the first byte.
        std::rewind(f);
    }
    ~Opened() { std::fclose(f); }
};

struct Block {
    std::int32_t count;
    std::vector<std::int16_t> values;
    std::string error;
    std::int32_t line;
};

// The buffer has one element more than the reader is told of, filled with a marker that must
// survive. On an error the count is -1, so values comes back empty.
Block Read(std::FILE* f, bool text, std::int32_t& line, std::int32_t max = 10240) {
    std::vector<std::int16_t> v(std::size_t(max) + 1, 0x5A5A);
    const RandomFileBlock b = ReadRandomFileBlock(f, text, v.data(), max, line);
    EXPECT_EQ(v[std::size_t(max)], 0x5A5A) << "wrote past the block";
    v.resize(b.count > 0 ? std::size_t(b.count) : 0);
    return {b.count, v, b.error, line};
}

// The extension must end the file name itself: a directory called a.txt, a name of just txt or an
// inner .txt does not count.
TEST(RandomFileReader, TextExtensionInAnyCaseOnly) {
    const struct {
        const char* path;
        bool text;
    } cases[] = {{"/a/numbers.txt", true},  {"/a/NUMBERS.TXT", true}, {"C:\\x\\n.Txt", true},
                 {"/a/noise.pcm", false},   {"/a/txt", false},        {"/a.txt/noise", false},
                 {"/a/n.txt.pcm", false},   {"/a/n.text", false},     {"/a/n.tx", false}};
    for (const auto& c : cases) EXPECT_EQ(IsTextRandomFile(c.path), c.text) << c.path;
}

TEST(RandomFileReader, RawNumbersAreSignedLittleEndianAndAnOddByteIsNeverRead) {
    // The length is given because the bytes start with a NUL. 00 80 is -32768, ff 7f is 32767, 01
    // 00 is 1, and the lone 07 is dropped.
    Opened file(std::string("\x00\x80\xff\x7f\x01\x00\x07", 7));
    std::int32_t line = 0;
    const Block b = Read(file.f, false, line);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.values, (std::vector<std::int16_t>{-32768, 32767, 1}));
}

TEST(RandomFileReader, RawBlockStopsAtTheBufferSize) {
    // Ten bytes are five numbers, read in blocks of at most 4 as 4, then 1, then 0 at the end.
    Opened file(std::string(2 * 5, '\x01'));
    std::int32_t line = 0;
    EXPECT_EQ(Read(file.f, false, line, 4).count, 4);
    EXPECT_EQ(Read(file.f, false, line, 4).count, 1);
    EXPECT_EQ(Read(file.f, false, line, 4).count, 0);
}

TEST(RandomFileReader, TextBlocksEndAtEmptyLinesAndSkipComments) {
    Opened file("; made by hand\r\n1\r\n-2\n\n3\n;x\n32767\n\n\n");
    std::int32_t line = 99;
    Block b = Read(file.f, true, line);
    EXPECT_EQ(b.values, (std::vector<std::int16_t>{1, -2}));
    EXPECT_EQ(b.line, 4);
    b = Read(file.f, true, line);
    EXPECT_EQ(b.values, (std::vector<std::int16_t>{3, 32767}));
    EXPECT_EQ(b.line, 8);
    // A block that would begin at an empty line is empty.
    EXPECT_EQ(Read(file.f, true, line).count, 0);
    EXPECT_EQ(Read(file.f, true, line).count, 0);
}

TEST(RandomFileReader, BadLinesAreReportedWithTheLineOfTheFile) {
    struct Case {
        // A std::string rather than a char pointer, because some cases contain NULs.
        std::string bytes;
        int blocksBefore;
        std::int32_t line;
        const char* error;
    };
    // 40000 parses but does not fit 16 bits and gets the range message; 99999999999 is refused as
    // no integer at all.
    const Case cases[] = {
        // The empty line that ended the first block counts.
        {"1\n2\n\nabc\n", 1, 4, "\"abc\" is not a valid integer number."},
        {";a\n;b\n1\n2\nx5\n", 0, 5, "\"x5\" is not a valid integer number."},
        {"40000\n", 0, 1, "The number 40000 is not within the allowed range of -32768...32767."},
        {"-32769\n", 0, 1, "The number -32769 is not within the allowed range of -32768...32767."},
        {"99999999999\n", 0, 1, "\"99999999999\" is not a valid integer number."},
        {"1.5\n", 0, 1, "\"1.5\" is not a valid integer number."},
        {"0x10\n", 0, 1, "\"0x10\" is not a valid integer number."},
        {"7 8\n", 0, 1, "\"7 8\" is not a valid integer number."},
        {"-\n", 0, 1, "\"-\" is not a valid integer number."},
        // A NUL is a character of its line, which it makes invalid; it is
        // quoted as a blank.
        {"1\n12\0x\n5\n"s, 0, 2, "\"12 x\" is not a valid integer number."},
        {"7\n12\0\n"s, 0, 2, "\"12 \" is not a valid integer number."},
        {"\0\n"s, 0, 1, "\" \" is not a valid integer number."},
        // A long line is quoted by its first 40 bytes, cut before a
        // character that would not fit whole; a file without line breaks
        // is refused by its first piece, not read whole.
        {std::string(40, '7') + "\n", 0, 1, "\"7777777777777777777777777777777777777777\" is not a valid integer number."},
        {std::string(41, 'x') + "\n", 0, 1, "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not a valid integer number."},
        {std::string(39, 'a') + "\xc3\xa9" "b\n", 0, 1,
         "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\" is not a valid integer number."},
        {std::string(3u << 20, '1'), 0, 1, "\"1111111111111111111111111111111111111111...\" is not a valid integer number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Opened file(c.bytes);
        std::int32_t line = 0;
        // Reads the good blocks first with the same counter, so the reported line counts from the
        // start of the file.
        for (int i = 0; i < c.blocksBefore; ++i) ASSERT_GT(Read(file.f, true, line).count, 0);
        const Block b = Read(file.f, true, line);
        // Good numbers read earlier in the same block, like 1 and 2 before x5, do not change the
        // result.
        EXPECT_EQ(b.count, -1);
        EXPECT_EQ(b.line, c.line);
        EXPECT_EQ(b.error, c.error);
    }
}

TEST(RandomFileReader, NumbersWithBlanksAroundThemConvert) {
    for (const char* text : {"12", " 12", "12\t", "  12  "}) {
        std::int16_t v = 0;
        std::string error;
        EXPECT_TRUE(ParseRandomFileLine(text, v, error)) << text;
        EXPECT_EQ(v, 12);
    }
}

// Both reads give 2: the starting 40 is ignored, and after the rewind the count does not go on to
// 4.
TEST(RandomFileReader, LineCountStartsAgainWithABlockAtTheStart) {
    Opened file("5\n6\n");
    std::int32_t line = 40;
    EXPECT_EQ(Read(file.f, true, line).line, 2);
    std::rewind(file.f);
    EXPECT_EQ(Read(file.f, true, line).line, 2);
}

}  // namespace
