/*
 * Runs the chunk search over RIFF bytes built in memory and compares the filled-in chunk record
 * and the stream position with offsets worked out by hand. A test names the wanted id in a record
 * and descends to it; later searches go on from where the stream then stands, so the order of
 * descend and ascend matters. A parent record bounds a search once a descend has filled it in.
 */
#include "riff_bytes.h"
#include "test_support.h"
#include "wave/riff.h"
#include "wave/riff_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace riff_bytes;

namespace {

// The stream reads straight out of bytes, so that string must stay unchanged while file is open.
// It is opened in the constructor's body, when bytes has its content, and closed before the
// members are destroyed.
struct Stream {
    explicit Stream(std::string content) : bytes(std::move(content)) {
        file = fmemopen(bytes.data(), bytes.size(), "rb");
    }
    ~Stream() {
        if (file) std::fclose(file);
    }
    long Position() const { return std::ftell(file); }
    std::string bytes;
    std::FILE* file = nullptr;
};

// The other fields start at zero, so what a test finds in them was put there by the descend.
RiffChunkInfo Wanted(const char* id) {
    RiffChunkInfo info{};
    info.ChunkId = StringToFourcc(id);
    return info;
}

}  // namespace

TEST(Fourcc, FromText) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    // The first character lands in the lowest byte: 'L' (0x4C) ends 0x5453494C. Short texts are
    // filled up with blanks. The last text is split into two literals because a, b and c would
    // otherwise count as digits of the \xE9 escape.
    const Case cases[] = {
        {"fmt", StringToFourcc("fmt ")},
        {"LIST", 0x5453494C},
        {"RIFF", 0x46464952},
        {"abcdef", StringToFourcc("abcd")},
        {"", 0x20202020},
        {"\xE9" "abc", 0x636261E9},
    };
    for (const Case& c : cases) EXPECT_EQ(StringToFourcc(c.text), c.code) << c.text;
}

TEST(Fourcc, ToTextDropsTrailingBlanksAndControls) {
    struct Case {
        std::uint32_t code;
        std::string text;
    };
    // From the low byte up, 0x0A0D6261 is a, b, carriage return, line feed, and the last two go.
    // 0x00620061 is a, 0, b, 0 and loses its final zero.
    const Case cases[] = {
        {StringToFourcc("ab  "), "ab"},
        {0, ""},
        {StringToFourcc("rgn "), "rgn"},
        {StringToFourcc("mark"), "mark"},
        {0x00620061, std::string("a\0b", 3)},  // a zero inside stays
        {0x0A0D6261, "ab"},
        {0x636261E9, "\xE9" "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(FourccToString(c.code), c.text) << std::hex << c.code;
}

TEST(RiffDescend, FindsChunkInsideParentPastOthers) {
    Stream s(Riff(Chunk("fact", Le32(7)) + Fmt(1, 8000, 8)));
    RiffChunkInfo riff = Wanted("RIFF");
    ASSERT_EQ(RiffDescend(s.file, riff, nullptr), 0);
    EXPECT_EQ(riff.FormType, StringToFourcc("WAVE"));
    EXPECT_EQ(riff.DataOffset, 8u);
    EXPECT_EQ(riff.ChunkSize, s.bytes.size() - 8);
    EXPECT_EQ(s.Position(), 12);

    // The fact chunk fills bytes 12 to 23, so the fmt header starts at 24 and its data at 32.
    // Ascending leads to 48, the end of the stream.
    RiffChunkInfo fmt = Wanted("fmt ");
    ASSERT_EQ(RiffDescend(s.file, fmt, &riff), 0);
    EXPECT_EQ(fmt.ChunkSize, 16u);
    EXPECT_EQ(fmt.DataOffset, 12u + 12 + 8);
    EXPECT_EQ(s.Position(), long(fmt.DataOffset));

    ASSERT_EQ(RiffAscend(s.file, fmt), 0);
    EXPECT_EQ(s.Position(), long(fmt.DataOffset + 16));
}

TEST(RiffDescend, StepsOverOddChunkWithOrWithoutPadByte) {
    for (bool pad : {true, false}) {
        const std::string odd = Chunk("junk", "abc", pad);
        Stream s(odd + Chunk("data", "xy"));
        RiffChunkInfo data = Wanted("data");
        ASSERT_EQ(RiffDescend(s.file, data, nullptr), 0) << pad;
        EXPECT_EQ(data.DataOffset, odd.size() + 8) << pad;
        EXPECT_EQ(data.ChunkSize, 2u);
    }
}

TEST(RiffDescend, AfterAscendFromOddChunkFindsNext) {
    for (bool pad : {true, false}) {
        Stream s(Chunk("data", "abc", pad) + Chunk("cue ", Le32(0)));
        RiffChunkInfo data = Wanted("data");
        ASSERT_EQ(RiffDescend(s.file, data, nullptr), 0);
        ASSERT_EQ(RiffAscend(s.file, data), 0);
        RiffChunkInfo cue = Wanted("cue ");
        EXPECT_EQ(RiffDescend(s.file, cue, nullptr), 0) << pad;
    }
}

TEST(RiffDescend, NotFound) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* wanted;
        bool insideRiff;
    };
    // A size of 0 ends the search. The two large sizes sit at limits: with the 8 header bytes
    // added, 0xFFFFFFF8 wraps to 0 in 32 bits and 0x7FFFFFF8 becomes 0x80000000.
    const Case cases[] = {
        {"size-0 chunk in the way", Riff(ChunkWithSize("junk", 0, "") + Fmt(1, 8000, 8)), "fmt ", true},
        {"chunk runs past the parent", Riff(ChunkWithSize("junk", 100, "") + Fmt(1, 8000, 8)), "fmt ", true},
        {"huge size, no parent", ChunkWithSize("junk", 0xFFFFFFF8, "") + Chunk("data", "x"), "data", false},
        {"beyond 0x7FFFFFFF without a parent", ChunkWithSize("junk", 0x7FFFFFF8, "") + Chunk("data", "x"), "data",
         false},
        {"short header", std::string("RIF"), "RIFF", false},
        {"empty stream", std::string(), "data", false},
        {"wanted chunk only after the parent", Riff(Fmt(1, 8000, 8)) + Chunk("data", "xy"), "data", true},
        {"seek past the end", ChunkWithSize("junk", 50, "abc"), "data", false},
    };
    for (const Case& c : cases) {
        Stream s(c.bytes);
        RiffChunkInfo parent = Wanted("RIFF");
        ASSERT_NE(s.file, nullptr) << c.name;
        if (c.insideRiff) {
            ASSERT_EQ(RiffDescend(s.file, parent, nullptr), 0) << c.name;
        }
        RiffChunkInfo chunk = Wanted(c.wanted);
        EXPECT_EQ(RiffDescend(s.file, chunk, c.insideRiff ? &parent : nullptr), -1) << c.name;
    }
}

TEST(RiffDescend, TwelveByteSearchStepsBackOverTinyChunk) {
    // Searching for "LIST" reads 12-byte headers; the size-2 chunk's header
    // then takes 2 bytes of the next chunk, which the search gives back.
    const std::string tiny = Chunk("junk", "ab");
    Stream s(tiny + List("adtl", Labl(1, "x")));
    // The tiny chunk is 10 bytes long, so the list's data offset is 18 and the stream ends up at
    // 22, behind the list type.
    RiffChunkInfo list = Wanted("LIST");
    ASSERT_EQ(RiffDescend(s.file, list, nullptr), 0);
    EXPECT_EQ(list.DataOffset, tiny.size() + 8);
    EXPECT_EQ(list.FormType, StringToFourcc("adtl"));
    EXPECT_EQ(s.Position(), long(tiny.size() + 12));
}

TEST(RiffDescend, WithoutParentSearchesPastRiffEnd) {
    const std::string riff = Riff(Fmt(1, 8000, 8));
    Stream s(riff + List("adtl", ""));
    // Starting behind the form type makes the search walk the inner chunks; the RIFF end at 36
    // does not stop it.
    std::fseek(s.file, 12, SEEK_SET);
    RiffChunkInfo list = Wanted("LIST");
    ASSERT_EQ(RiffDescend(s.file, list, nullptr), 0);
    EXPECT_EQ(list.DataOffset, riff.size() + 8);
}

TEST(RiffDescend, ZeroIdAfterChunkIsTakenForPadByteOnce) {
    // Two zero bytes in front of the header: only one is stepped over.
    Stream s(std::string(2, '\0') + Chunk("data", "xy"));
    // With one zero skipped, the other becomes the first id byte, and the size is read from 'a',
    // 2, 0, 0 as 0x261, far past the end.
    RiffChunkInfo data = Wanted("data");
    EXPECT_EQ(RiffDescend(s.file, data, nullptr), -1);
}

TEST(RiffChunkNotFound, ShowsErrorBox) {
    testing_support::ScriptedUi ui;
    ui.AnswerBox(platform::IDOK);
    RiffChunkNotFound("data");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Cannot find 'data' chunk.");
    EXPECT_EQ(ui.boxes[0].caption, "Error in RIFF file");
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
}
