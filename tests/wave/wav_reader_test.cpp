/*
 * Feeds hand-built WAV bytes to the reader and checks the status, format, samples and cues it
 * returns. Most cases go through Read, which puts the bytes in a temporary file; the others use a
 * memory stream, a sparse file or a stream that counts what it serves. The reader needs RIFF, then
 * fmt, then data after it, while cues and labels may stand elsewhere and are joined by cue id.
 * Damaged cues or a short data chunk still give Ok with what could be used, and whether the format
 * is playable is a separate question put to IsAcceptedPcmFormat.
 */
#include "riff_bytes.h"
#include "wave/wav_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

using namespace riff_bytes;

namespace {

// Frames of this format are 2 bytes long, which matters where a test cuts the samples short.
const std::string kMono16 = Fmt(1, 8000, 16);

// Steps of 7 give 256 different bytes before the pattern repeats, so samples that are shifted or
// taken from the wrong place show up in a comparison.
std::string Samples(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char(i * 7 + 1);
    return s;
}

}  // namespace

TEST(ReadWav, MinimalFile) {
    const std::string samples = Samples(8);
    const WavReadResult r = Read(Riff(Fmt(2, 44100, 16) + Chunk("data", samples)));
    ASSERT_EQ(r.status, WavReadResult::Ok);
    EXPECT_EQ(r.format.wFormatTag, 1);
    EXPECT_EQ(r.format.nChannels, 2);
    EXPECT_EQ(r.format.nSamplesPerSec, 44100u);
    // The block is 16 / 8 * 2 = 4 bytes, and 44100 * 4 = 176400 bytes a second.
    EXPECT_EQ(r.format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(r.format.nBlockAlign, 4);
    EXPECT_EQ(r.format.wBitsPerSample, 16);
    // A 16-byte format chunk ends before this field, so it must read as 0.
    EXPECT_EQ(r.format.cbSize, 0);
    EXPECT_EQ(r.dataSize, 8);
    EXPECT_EQ(DataOf(r), samples);
    EXPECT_TRUE(r.cues.empty());
    EXPECT_FALSE(r.cueCountMismatch);
    EXPECT_TRUE(IsAcceptedPcmFormat(r.format));
}

TEST(ReadWav, MemoryStreamReadsLikeFile) {
    const std::string bytes =
        Riff(kMono16 + Chunk("data", Samples(6)) + Cue({{3, 1}}) + List("adtl", Ltxt(3, 2, "rgn ") + Labl(3, "x")));
    // fmemopen wants a writable pointer, hence the copy. The result is examined after the stream
    // is closed, so it must not depend on it.
    std::string copy = bytes;
    std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    const WavReadResult r = ReadWavStream(f);
    std::fclose(f);
    ASSERT_EQ(r.status, WavReadResult::Ok);
    EXPECT_EQ(DataOf(r), Samples(6));
    ASSERT_EQ(r.cues.size(), 1u);
    EXPECT_EQ(r.cues[0].Label, "x");
    EXPECT_EQ(r.cues[0].Length, 2);
}

TEST(ReadWav, FormatChunkOfOtherSizes) {
    // 18 bytes: cbSize is taken. 40 bytes (extensible): its first 18 only.
    // 14 bytes: the bits stay 0.
    const WavReadResult r18 = Read(Riff(Chunk("fmt ", FmtData(1, 1, 8000, 8) + Le16(22)) + Chunk("data", "ab")));
    ASSERT_EQ(r18.status, WavReadResult::Ok);
    EXPECT_EQ(r18.format.cbSize, 22);

    // The 22 bytes after cbSize are filled with 0x7F. Finding the samples behind them shows that
    // the reader moves on by the chunk's size of 40 and not by the 18 bytes it takes.
    const WavReadResult r40 =
        Read(Riff(Chunk("fmt ", FmtData(0xFFFE, 2, 48000, 16) + Le16(22) + std::string(22, '\x7F')) +
                  Chunk("data", "abcd")));
    ASSERT_EQ(r40.status, WavReadResult::Ok);
    EXPECT_EQ(r40.format.wFormatTag, 0xFFFE);
    EXPECT_EQ(r40.format.cbSize, 22);
    EXPECT_EQ(DataOf(r40), "abcd");
    EXPECT_FALSE(IsAcceptedPcmFormat(r40.format));

    // Cutting at 14 bytes removes exactly the bits field; the block align before it is still read.
    // The file loads with Ok, and it is the format check that turns it down.
    const WavReadResult r14 = Read(Riff(Chunk("fmt ", FmtData(1, 1, 8000, 8).substr(0, 14)) + Chunk("data", "ab")));
    ASSERT_EQ(r14.status, WavReadResult::Ok);
    EXPECT_EQ(r14.format.wBitsPerSample, 0);
    EXPECT_EQ(r14.format.nBlockAlign, 1);
    EXPECT_FALSE(IsAcceptedPcmFormat(r14.format));
}

TEST(ReadWav, OtherChunksArePassedOver) {
    const std::string info = List("INFO", Chunk("INAM", "name"));
    const std::string fact = Chunk("fact", Le32(3));
    for (const std::string& bytes : {Riff(fact + info + kMono16 + Chunk("data", "abcdef")),
                                     Riff(kMono16 + info + fact + Chunk("data", "abcdef"))}) {
        const WavReadResult r = Read(bytes);
        ASSERT_EQ(r.status, WavReadResult::Ok);
        EXPECT_EQ(DataOf(r), "abcdef");
        EXPECT_EQ(r.format.wBitsPerSample, 16);
    }
}

TEST(ReadWav, MissingChunks) {
    struct Case {
        const char* name;
        std::string bytes;
        WavReadResult::Status status;
    };
    // The status names the first chunk that could not be found. The search for data begins behind
    // fmt, so samples standing before it count as missing. A size-0 chunk ends the search for fmt,
    // although fmt follows it.
    const Case cases[] = {
        {"empty file", "", WavReadResult::NoRiffChunk},
        {"no RIFF", Chunk("RIFX", "WAVE" + kMono16), WavReadResult::NoRiffChunk},
        {"no fmt", Riff(Chunk("data", "ab")), WavReadResult::NoFmtChunk},
        {"no data", Riff(kMono16), WavReadResult::NoDataChunk},
        {"data before fmt", Riff(Chunk("data", "ab") + kMono16), WavReadResult::NoDataChunk},
        {"size-0 chunk before fmt", Riff(ChunkWithSize("junk", 0, "") + kMono16 + Chunk("data", "ab")),
         WavReadResult::NoFmtChunk},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.bytes).status, c.status) << c.name;
}

TEST(ReadWav, DataBeforeFormatKeepsTheFormat) {
    const WavReadResult r = Read(Riff(Chunk("data", "ab") + Fmt(2, 22050, 8)));
    EXPECT_EQ(r.status, WavReadResult::NoDataChunk);
    // The format is filled in before the search for data fails, so a caller can still read it from
    // a failed result.
    EXPECT_EQ(r.format.nSamplesPerSec, 22050u);
}

TEST(IsAcceptedPcmFormat, Formats) {
    struct Case {
        std::uint16_t tag, channels, bits;
        std::uint32_t rate;
        bool accepted;
    };
    // Accepted are tag 1, one or two channels, 8 or 16 bits and a rate other than 0. The refused
    // rows break one of these conditions at a time, so a condition that gets lost makes its own
    // row fail.
    const Case cases[] = {
        {1, 1, 8, 8000, true},   {1, 2, 16, 44100, true}, {1, 1, 24, 8000, false}, {1, 1, 32, 8000, false},
        {1, 1, 4, 8000, false},  {1, 1, 12, 8000, false}, {1, 3, 16, 8000, false}, {1, 0, 16, 8000, false},
        {3, 1, 16, 8000, false}, {0xFFFE, 2, 16, 8000, false}, {1, 2, 16, 0, false}, {1, 1, 0, 8000, false},
    };
    for (const Case& c : cases) {
        // The block align and byte rate stay 0, and the good rows are accepted all the same: the
        // check does not need these derived fields to be filled in.
        WAVEFORMATEX f{};
        f.wFormatTag = c.tag;
        f.nChannels = c.channels;
        f.wBitsPerSample = c.bits;
        f.nSamplesPerSec = c.rate;
        EXPECT_EQ(IsAcceptedPcmFormat(f), c.accepted) << c.tag << "/" << c.channels << "/" << c.bits << "/" << c.rate;
    }
}

TEST(ReadWav, OddDataIsFollowedByCuesWithOrWithoutPadByte) {
    for (bool pad : {true, false}) {
        // The cue chunk starts 12 bytes after the data header with the pad byte and 11 bytes after
        // it without. The cue and its label must be found from both places.
        const WavReadResult r = Read(Riff(Fmt(1, 8000, 8) + Chunk("data", "abc", pad) + Cue({{1, 2}}) +
                                          List("adtl", Labl(1, "one"))));
        ASSERT_EQ(r.status, WavReadResult::Ok) << pad;
        EXPECT_EQ(DataOf(r), "abc");
        ASSERT_EQ(r.cues.size(), 1u) << pad;
        EXPECT_EQ(r.cues[0].Position, 2);
        EXPECT_EQ(r.cues[0].Label, "one");
    }
}

TEST(ReadWav, CueCountAgainstChunkSize) {
    struct Case {
        const char* name;
        std::string cue;
        std::size_t cues;
        bool mismatch;
    };
    const std::string twoPoints = CuePointBytes({1, 10}) + CuePointBytes({2, 20});
    // The size must be 4 + 24 for each point: 52 for two, 76 for three. When count and size
    // disagree, or the file ends early, no cue is kept, not even the complete points, and the
    // mismatch flag is set while the sound still loads.
    const Case cases[] = {
        {"count 2, size 52", Chunk("cue ", Le32(2) + twoPoints), 2, false},
        {"count 2, size 50", Chunk("cue ", Le32(2) + twoPoints.substr(0, 46)), 0, true},
        {"count 0", Chunk("cue ", Le32(0)), 0, false},
        {"count 3, size 52", Chunk("cue ", Le32(3) + twoPoints), 0, true},
        // The count fits its size field, but not the file: nothing is made for it.
        {"count beyond the file", ChunkWithSize("cue ", 24u * 0x0AAAAAAAu + 4, Le32(0x0AAAAAAA) + twoPoints), 0, true},
        {"chunk cut short", ChunkWithSize("cue ", 52, Le32(2) + twoPoints.substr(0, 30)), 0, true},
    };
    for (const Case& c : cases) {
        const WavReadResult r = Read(Riff(kMono16 + Chunk("data", "abcd") + c.cue));
        ASSERT_EQ(r.status, WavReadResult::Ok) << c.name;
        EXPECT_EQ(r.cues.size(), c.cues) << c.name;
        EXPECT_EQ(r.cueCountMismatch, c.mismatch) << c.name;
    }
}

TEST(ReadWav, CuePointTakesIdAndSampleOffset) {
    // The six fields of a point hold different values, so a mix-up shows. The position comes from
    // the last one, not from the 111 in the second; 0xFFFFFFFE read as a signed 32-bit number is
    // -2.
    std::string point = Le32(7) + Le32(111) + "data" + Le32(5) + Le32(6) + Le32(0xFFFFFFFE);
    const WavReadResult r = Read(Riff(kMono16 + Chunk("data", "ab") + Chunk("cue ", Le32(1) + point)));
    ASSERT_EQ(r.cues.size(), 1u);
    EXPECT_EQ(r.cues[0].Id, 7u);
    EXPECT_EQ(r.cues[0].Position, -2);  // as the file says, also outside the sound
    EXPECT_EQ(r.cues[0].Length, 0);
    // Without a length record the purpose stays empty; the default "rgn" belongs to records that
    // leave it blank.
    EXPECT_EQ(r.cues[0].Purpose, "");
}

TEST(ReadWav, CuesAndLabelsWhereverTheyStand) {
    const std::string data = Chunk("data", Samples(8));
    const std::string cue = Cue({{1, 0}, {2, 4}});
    const std::string adtl = List("adtl", Ltxt(2, 3, "rgn ") + Labl(1, "first") + Note(2, "second note"));
    const std::string info = List("INFO", Chunk("ISFT", "writer"));
    struct Case {
        const char* name;
        std::string bytes;
        bool labelled;
    };
    // Labels that stand before the cue chunk have no cue to go to yet, so they must be kept until
    // the cues are known. Lists of another type do not end the search for the adtl list.
    const Case cases[] = {
        {"cue, LIST after data", Riff(kMono16 + data + cue + adtl), true},
        {"cue before data", Riff(kMono16 + cue + data + adtl), true},
        {"cue before fmt", Riff(cue + kMono16 + data + adtl), true},
        {"LIST before cue", Riff(kMono16 + data + adtl + cue), true},
        {"INFO list first", Riff(kMono16 + data + cue + info + adtl), true},
        {"adtl list before data", Riff(kMono16 + adtl + data + cue), true},
        {"no LIST", Riff(kMono16 + data + cue), false},
        {"only an INFO list", Riff(kMono16 + data + cue + info), false},
    };
    for (const Case& c : cases) {
        const WavReadResult r = Read(c.bytes);
        ASSERT_EQ(r.status, WavReadResult::Ok) << c.name;
        EXPECT_EQ(DataOf(r), Samples(8)) << c.name;
        ASSERT_EQ(r.cues.size(), 2u) << c.name;
        EXPECT_EQ(r.cues[0].Id, 1u);
        EXPECT_EQ(r.cues[1].Position, 4);
        EXPECT_EQ(r.cues[0].Label, c.labelled ? "first" : "") << c.name;
        EXPECT_EQ(r.cues[1].Note, c.labelled ? "second note" : "") << c.name;
        EXPECT_EQ(r.cues[1].Length, c.labelled ? 3 : 0) << c.name;
        EXPECT_EQ(r.cues[1].Purpose, c.labelled ? "rgn" : "") << c.name;
        EXPECT_EQ(r.cues[0].Purpose, "") << c.name;
    }
}

TEST(ReadWav, LabelsFromSeveralListsInFileOrder) {
    // Cue 1 gets a label from a list before the cue chunk and one from a list after it. The later
    // one in the file wins, while the note from the second list is added beside it.
    const WavReadResult r = Read(Riff(kMono16 + Chunk("data", "ab") + List("adtl", Labl(1, "old")) + Cue({{1, 0}}) +
                                      List("adtl", Labl(1, "new") + Note(1, "n"))));
    ASSERT_EQ(r.cues.size(), 1u);
    EXPECT_EQ(r.cues[0].Label, "new");
    EXPECT_EQ(r.cues[0].Note, "n");
}

TEST(ReadWav, ChunksAfterARiffSizeNeverPatchedOrBeyondTheFile) {
    // A size never patched (0, or too small for the type), or one larger
    // than the file: the chunk runs to the end of the file.
    const std::string body = "WAVE" + kMono16 + Chunk("data", "abcd");
    const std::string tail = Cue({{5, 1}}) + List("adtl", Labl(5, "five"));
    // body begins with "WAVE" itself, because ChunkWithSize adds nothing to what it is given. A
    // size of 3 cannot even hold those four bytes.
    const std::string cases[] = {
        ChunkWithSize("RIFF", 0, body + tail),
        ChunkWithSize("RIFF", 0xFFFFFFFF, body + tail),
        ChunkWithSize("RIFF", 3, body + tail),
    };
    for (const std::string& bytes : cases) {
        const WavReadResult r = Read(bytes);
        ASSERT_EQ(r.status, WavReadResult::Ok);
        EXPECT_EQ(DataOf(r), "abcd");
        ASSERT_EQ(r.cues.size(), 1u);
        EXPECT_EQ(r.cues[0].Label, "five");
    }
}

TEST(ReadWav, ChunkSearchAfterTheSamples) {
    const std::string data = Chunk("data", "abcd");
    const std::string body = "WAVE" + kMono16 + data;
    const std::string cue = Cue({{5, 1}});
    const std::string labels = List("adtl", Labl(5, "five"));
    // Long enough to span several read blocks.
    const std::string zeros(1000003, '\0');
    // These tails are 800,000 and 1,000,000 bytes long. Unlike the search for fmt, the one behind
    // the samples must get past headers of size 0.
    std::string zeroSized, oddSized;
    for (int i = 0; i < 100000; ++i) {
        zeroSized += ChunkWithSize("JUNK", 0, "");
        oddSized += Chunk("junk", "j");  // with its pad byte: 10 bytes, so headers straddle blocks
    }
    // Gives a RIFF size that ends the given number of bytes after the samples; body already counts
    // the form type.
    const auto riffSize = [&](std::size_t bytes) { return std::uint32_t(body.size() + bytes); };
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t cues;
        const char* label;
    };
    // The zero run has 1,000,003 bytes, which is 3 more than a multiple of 8. A search that took
    // the zeros for 8-byte headers would miss the start of the next chunk, so the reader has to
    // find it at an odd offset.
    const Case cases[] = {
        {"cue after a long zero run", Riff(kMono16 + data + zeros + cue + labels), 1, "five"},
        {"labels after a long zero run", Riff(kMono16 + data + cue + zeros + labels), 1, "five"},
        {"tail of zero-size headers before the cue", Riff(kMono16 + data + zeroSized + cue + labels), 1, "five"},
        {"tail of zero-size headers after the labels", Riff(kMono16 + data + cue + labels + zeroSized), 1, "five"},
        {"odd-sized chunk with its pad byte", Riff(kMono16 + data + Chunk("junk", "abc") + cue + labels), 1, "five"},
        {"odd-sized chunk without its pad byte", Riff(kMono16 + data + Chunk("junk", "abc", false) + cue + labels), 1,
         "five"},
        {"many small odd-sized chunks", Riff(kMono16 + data + oddSized + cue + labels), 1, "five"},
        // Chunks appended after the RIFF chunk (or bytes that look like them)
        // are not taken.
        {"cue after the RIFF end", Chunk("RIFF", body) + cue + labels, 0, ""},
        {"labels after the RIFF end", Chunk("RIFF", body + cue) + labels, 1, ""},
        {"labels after the RIFF end and a zero run", Chunk("RIFF", body + cue + std::string(9, '\0')) + labels, 1, ""},
        {"header across the RIFF end", ChunkWithSize("RIFF", riffSize(cue.size() + 4), body + cue + labels), 1, ""},
        // A chunk whose header is inside is read as the file holds it.
        {"cue points past the RIFF end", ChunkWithSize("RIFF", riffSize(8), body + cue + labels), 1, ""},
        {"truncated header at the end", ChunkWithSize("RIFF", riffSize(cue.size() + labels.size() + 5),
                                                      body + cue + labels + "LIST\x10"),
         1, "five"},
        {"truncated header after a pad byte", Riff(kMono16 + data + cue + labels + std::string("\0JUN", 4)), 1,
         "five"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavReadResult r = Read(c.bytes);
        EXPECT_EQ(r.status, WavReadResult::Ok);
        EXPECT_EQ(DataOf(r), "abcd");
        EXPECT_EQ(r.cues.size(), c.cues);
        // A wrong number of cues has been reported by now, so the case is left before indexing. An
        // ASSERT would end the test and hide the cases after it.
        if (r.cues.size() != 1 || c.cues != 1) continue;
        EXPECT_EQ(r.cues[0].Position, 1);
        EXPECT_EQ(r.cues[0].Label, c.label);
    }
}

TEST(ReadWav, DataBeyondARiffSizeThatStopsShortOfIt) {
    // The size covers the type and the format (or less, or part of "data"),
    // as a writer leaves it that patched the size before the samples.
    const std::string body = "WAVE" + kMono16;
    const std::string data = Chunk("data", "wxyz") + Cue({{2, 1}}) + List("adtl", Labl(2, "two"));
    // body is 28 bytes long, so the sizes are 28, 32 and 37: ending before the data header, after
    // its id, and one byte into the samples. In these cases the cues behind the samples are taken
    // too, whereas a RIFF size that covers the whole data chunk does bound the search for cues.
    for (const std::uint32_t riffSize : {std::uint32_t(body.size()), std::uint32_t(body.size() + 4),
                                         std::uint32_t(body.size() + 9)}) {
        SCOPED_TRACE(riffSize);
        const WavReadResult r = Read(ChunkWithSize("RIFF", riffSize, body + data));
        ASSERT_EQ(r.status, WavReadResult::Ok);
        EXPECT_EQ(DataOf(r), "wxyz");
        ASSERT_EQ(r.cues.size(), 1u);
        EXPECT_EQ(r.cues[0].Label, "two");
    }
    // Still no "data" anywhere: the file is refused as before.
    EXPECT_EQ(Read(ChunkWithSize("RIFF", std::uint32_t(body.size()), body + Chunk("junk", "12"))).status,
              WavReadResult::NoDataChunk);
}

TEST(ReadWav, LengthRecords) {
    struct Case {
        std::string purpose;
        std::string read;
    };
    // Trailing blanks and zeros are dropped from the purpose, and an empty rest becomes "rgn". The
    // literal "ab\0\0" reaches the string as "ab", and Ltxt fills it up to four bytes with zeros
    // again.
    for (const Case& c : {Case{"rgn ", "rgn"}, Case{std::string(4, '\0'), "rgn"}, Case{"mark", "mark"},
                          Case{"    ", "rgn"}, Case{"ab\0\0", "ab"}}) {
        const WavReadResult r =
            Read(Riff(kMono16 + Chunk("data", "ab") + Cue({{9, 0}}) + List("adtl", Ltxt(9, 1234, c.purpose))));
        ASSERT_EQ(r.cues.size(), 1u);
        EXPECT_EQ(r.cues[0].Length, 1234);
        EXPECT_EQ(r.cues[0].Purpose, c.read) << c.purpose;
    }
}

TEST(ReadWav, LongLengthRecordIsReadForItsRecordAndPassedOver) {
    // The record proper is 20 bytes long; the text and one zero add 12, making 32. The zero
    // written inside the literal ends it and is not appended, so the extra string supplies the one
    // that counts.
    const std::string ltxt =
        Chunk("ltxt", Le32(1) + Le32(50) + "mark" + std::string(8, '\0') + "region text\0" + std::string(1, '\0'));
    const WavReadResult r =
        Read(Riff(kMono16 + Chunk("data", "ab") + Cue({{1, 0}}) + List("adtl", ltxt + Labl(1, "after"))));
    ASSERT_EQ(r.cues.size(), 1u);
    // The length and purpose come from the first 12 bytes. The label is found only if the reader
    // goes on by the chunk's full size, past the text it does not use.
    EXPECT_EQ(r.cues[0].Length, 50);
    EXPECT_EQ(r.cues[0].Purpose, "mark");
    EXPECT_EQ(r.cues[0].Label, "after");
}

TEST(ReadWav, TextChunks) {
    struct Case {
        const char* name;
        std::string list;
        std::string label;
    };
    const std::string long300(300, 'L');
    // Labels are cut at 256 characters and end at the first zero or at the end of the chunk,
    // whichever comes first. Bytes above 0x7F are not converted. Inside the list a chunk of size 0
    // is stepped over and does not end the walk.
    const Case cases[] = {
        {"unmatched id", Labl(4, "four"), ""},
        {"id 0", Labl(0, "zero"), ""},
        {"later one wins", Labl(1, "a") + Labl(1, "b"), "b"},
        {"300 characters", Labl(1, long300), std::string(256, 'L')},
        {"no zero byte", Chunk("labl", Le32(1) + "abc"), "abc"},
        {"stops at the zero", Chunk("labl", Le32(1) + std::string("ab\0cd", 5)), "ab"},
        {"bytes as they are", Labl(1, "caf\xE9 \x01\xFF"), "caf\xE9 \x01\xFF"},
        {"id only", Chunk("labl", Le32(1)), ""},
        {"size 0 chunk passed over", ChunkWithSize("labl", 0, "") + Labl(1, "x"), "x"},
    };
    for (const Case& c : cases) {
        const WavReadResult r =
            Read(Riff(kMono16 + Chunk("data", "ab") + Cue({{1, 0}, {2, 1}}) + List("adtl", c.list)));
        ASSERT_EQ(r.cues.size(), 2u) << c.name;
        EXPECT_EQ(r.cues[0].Label, c.label) << c.name;
        // The second cue has id 2, which no case labels, so text that reaches it was matched by
        // order and not by id.
        EXPECT_EQ(r.cues[1].Label, "") << c.name;
    }
}

TEST(ReadWav, DuplicateCueIdsLabelTheFirst) {
    // The length record names id 0 and a cue with id 0 exists, yet its length stays 0: that id is
    // not matched. Of the two cues with id 3, one label goes to the first.
    const WavReadResult r = Read(Riff(kMono16 + Chunk("data", "ab") + Cue({{0, 0}, {3, 1}, {3, 2}}) +
                                      List("adtl", Labl(3, "three") + Ltxt(0, 5, "rgn "))));
    ASSERT_EQ(r.cues.size(), 3u);
    EXPECT_EQ(r.cues[1].Label, "three");
    EXPECT_EQ(r.cues[2].Label, "");
    EXPECT_EQ(r.cues[0].Length, 0);
}

TEST(ReadWav, CuesSharingAnIdTakeTheirChunksInTurn) {
    struct Case {
        const char* name;
        std::string adtl;
        std::vector<std::string> labels;  // of the cues 3, 5, 3, 3
        std::vector<std::int32_t> lengths;
    };
    // For each id and kind of chunk the reader moves on to the next cue with that id. In the last
    // case a, b and c go to cues 0, 2 and 3; d and e find no further cue and replace c in turn,
    // which leaves e. In the second case the length goes to cue 0 although two labels came before
    // it.
    const Case cases[] = {
        {"one chunk of each kind per cue",
         Ltxt(3, 10, "rgn ") + Labl(3, "a") + Ltxt(5, 50, "rgn ") + Labl(5, "five") + Ltxt(3, 20, "rgn ") +
             Labl(3, "b") + Ltxt(3, 30, "rgn ") + Labl(3, "c"),
         {"a", "five", "b", "c"}, {10, 50, 20, 30}},
        {"kinds are counted apart", Labl(3, "a") + Labl(3, "b") + Ltxt(3, 10, "rgn "),
         {"a", "", "b", ""}, {10, 0, 0, 0}},
        {"more chunks than cues: the last cue takes the rest", Labl(3, "a") + Labl(3, "b") + Labl(3, "c") + Labl(3, "d") +
             Labl(3, "e") + Labl(5, "x") + Labl(5, "y"),
         {"a", "y", "b", "e"}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const WavReadResult r =
            Read(Riff(kMono16 + Chunk("data", "ab") + Cue({{3, 0}, {5, 1}, {3, 2}, {3, 3}}) + List("adtl", c.adtl)));
        ASSERT_EQ(r.cues.size(), 4u) << c.name;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(r.cues[i].Label, c.labels[i]) << c.name << ", cue " << i;
            EXPECT_EQ(r.cues[i].Length, c.lengths[i]) << c.name << ", cue " << i;
        }
    }
}

TEST(ReadWav, DataClaimingMoreThanTheFileLoadsWholeFrames) {
    struct Case {
        const char* name;
        std::string fmt;
        std::uint32_t claimed;
        std::size_t present;
        std::int32_t loaded;
    };
    // The bytes present are rounded down to whole frames: 7 bytes of 4-byte frames give 4, and 3
    // bytes give 0. The three-channel 24-bit format is not an accepted one, so its 7 bytes stay as
    // they are instead of being cut to its 9-byte frames. The claimed size does not matter once
    // the file turns out shorter, even at 2 GiB or more.
    const Case cases[] = {
        {"16-bit stereo", Fmt(2, 8000, 16), 1000, 7, 4},
        {"8-bit mono", Fmt(1, 8000, 8), 1000, 7, 7},
        {"16-bit mono", Fmt(1, 8000, 16), 1000, 9, 8},
        {"streamed size", Fmt(2, 8000, 16), 0xFFFFFFFF, 10, 8},
        {"size beyond 2 GiB", Fmt(2, 8000, 16), 0x80000000, 12, 12},
        {"invalid format keeps every byte", Fmt(3, 8000, 24), 1000, 7, 7},
        {"nothing there", Fmt(2, 8000, 16), 1000, 0, 0},
        {"fewer bytes than a frame", Fmt(2, 8000, 16), 1000, 3, 0},
    };
    for (const Case& c : cases) {
        const std::string samples = Samples(c.present);
        const WavReadResult r = Read(ChunkWithSize("RIFF", 0xFFFFFFFF, "WAVE" + c.fmt) +
                                     ChunkWithSize("data", c.claimed, samples));
        ASSERT_EQ(r.status, WavReadResult::Ok) << c.name;
        EXPECT_EQ(r.dataSize, c.loaded) << c.name;
        EXPECT_EQ(DataOf(r), samples.substr(0, std::size_t(c.loaded))) << c.name;
        // The buffer exists even when no byte was loaded, so a null pointer is not the sign of an
        // empty sound.
        EXPECT_NE(r.data, nullptr);
    }
}

TEST(ReadWav, WholeDataChunkKeepsSpareBytes) {
    // The chunk is complete here, so its 7 bytes are kept although they are no multiple of the
    // 4-byte frame. Code that counts frames has to allow for the 3 left over.
    const WavReadResult r = Read(Riff(Fmt(2, 8000, 16) + Chunk("data", Samples(7))));
    EXPECT_EQ(r.dataSize, 7);
}

namespace {

// A sparse file: large on disk without writing its bytes.
struct SparseWav {
    explicit SparseWav(std::uint32_t dataSize) {
        char name[] = "/tmp/tromvale-sparse-XXXXXX";
        // mkstemp writes the real name over the X characters, so path is taken after the call.
        const int fd = mkstemp(name);
        path = name;
        const std::string header = ChunkWithSize("RIFF", 0xFFFFFFFF, "WAVE" + Fmt(2, 8000, 16)) + "data" + Le32(dataSize);
        file = fdopen(fd, "w+b");
        std::fwrite(header.data(), 1, header.size(), file);
        // The 44 header bytes must leave the stream's buffer before the file is extended through
        // its descriptor.
        std::fflush(file);
        // Extending the file leaves a hole that reads as zeros, so the data chunk is really as
        // long as it claims without taking that space on disk.
        ok = ftruncate(fd, off_t(header.size()) + off_t(dataSize)) == 0;
        // Goes back to the start for the reader; a stream opened for both also needs a reposition
        // between writing and reading.
        std::rewind(file);
    }
    ~SparseWav() {
        // Closing the stream closes the descriptor it was made from as well.
        std::fclose(file);
        unlink(path.c_str());
    }
    std::string path;
    std::FILE* file = nullptr;
    bool ok = false;
};

}  // namespace

TEST(ReadWav, DataOfTwoGibibytesIsOutOfMemory) {
    // 0x80000000 is one more than a signed 32-bit number can hold. The file does contain that many
    // bytes, so the size cannot be brought down to what is present, and the reader must refuse
    // without leaving a buffer in the result.
    SparseWav wav(0x80000000u);
    ASSERT_TRUE(wav.ok);
    const WavReadResult r = ReadWavStream(wav.file);
    EXPECT_EQ(r.status, WavReadResult::OutOfMemory);
    EXPECT_EQ(r.data, nullptr);
}

// A stream over a file descriptor that counts the bytes it serves, and
// serves no more than a budget: a reader that walks what it should not runs
// out of bytes instead of reading for hours.
struct CountingStream {
    // The object's own address is handed to the stream as its cookie, so it has to stay in place
    // while file is open. The descriptor is borrowed and its owner closes it.
    CountingStream(int fd, std::int64_t budget) : fd(fd), budget(budget) {
        cookie_io_functions_t io{};
        io.read = [](void* cookie, char* buffer, std::size_t n) -> ssize_t {
            auto* self = static_cast<CountingStream*>(cookie);
            // A spent budget makes n zero, and the read then returns 0, which stdio takes for the
            // end of the file. Bytes are counted as stdio fetches them, so its read-ahead is
            // included.
            n = std::size_t(std::min<std::int64_t>(std::int64_t(n), self->budget - self->served));
            // pread takes the position from pos and leaves the descriptor's own offset alone.
            const ssize_t got = n ? pread(self->fd, buffer, n, self->pos) : 0;
            if (got > 0) {
                self->pos += got;
                self->served += got;
            }
            return got;
        };
        // Seeking costs no budget. As fopencookie requires, the new absolute position is written
        // back through offset and 0 is returned; a position before the start is refused with -1.
        io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
            auto* self = static_cast<CountingStream*>(cookie);
            struct stat st {};
            if (whence == SEEK_END && fstat(self->fd, &st) != 0) return -1;
            // st_size is needed for SEEK_END alone, which is why the file is not asked for its
            // size in the other two cases.
            const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->pos : st.st_size;
            if (base + *offset < 0) return -1;
            *offset = self->pos = base + *offset;
            return 0;
        };
        file = fopencookie(this, "rb", io);
    }
    ~CountingStream() {
        if (file) std::fclose(file);
    }
    int fd;
    std::int64_t budget;
    std::int64_t pos = 0;
    std::int64_t served = 0;
    std::FILE* file = nullptr;
};

TEST(ReadWav, TerabyteTailPastTheRiffEndIsNotRead) {
    struct SparseFile {
        SparseFile() {
            // path() is built from folder, so mkdtemp must have put the real name there first.
            if (mkdtemp(folder)) fd = open(path().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        }
        ~SparseFile() {
            if (fd >= 0) close(fd);
            // The file goes before its folder, as rmdir removes empty folders only.
            unlink(path().c_str());
            rmdir(folder);
        }
        std::string path() const { return std::string(folder) + "/tail.wav"; }
        char folder[32] = "/tmp/tromvale-tail-XXXXXX";
        int fd = -1;
    } sparse;
    ASSERT_GE(sparse.fd, 0);
    // Label chunks right after the RIFF end, then a terabyte of holes.
    const std::string riff = Riff(kMono16 + Chunk("data", "abcd") + Cue({{5, 1}}) + List("adtl", Labl(5, "inside")));
    // A later label would replace an earlier one for the same cue, so "inside" can survive only if
    // the list behind the RIFF end is not taken.
    const std::string bytes = riff + List("adtl", Labl(5, "outside"));
    ASSERT_EQ(write(sparse.fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // The cast comes before the shift because 1 << 40 does not fit an int.
    ASSERT_EQ(ftruncate(sparse.fd, off_t(1) << 40), 0);

    // stream is declared after sparse and so is closed before the descriptor it reads from. The
    // budget of 256 MiB ends a runaway read; the limit checked below, 1 MiB, is much tighter.
    CountingStream stream(sparse.fd, std::int64_t(256) << 20);
    ASSERT_NE(stream.file, nullptr);
    const WavReadResult r = ReadWavStream(stream.file);
    EXPECT_EQ(r.status, WavReadResult::Ok);
    EXPECT_EQ(DataOf(r), "abcd");
    ASSERT_EQ(r.cues.size(), 1u);
    EXPECT_EQ(r.cues[0].Label, "inside");
    EXPECT_LT(stream.served, 1 << 20);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two conditions are nested because a preprocessor without __has_feature could not parse a
// line that also calls it.
#define TROMVALE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro.
#define TROMVALE_ASAN 1
#endif

TEST(ReadWav, DataThatCannotBeAllocatedIsOutOfMemory) {
#ifdef TROMVALE_ASAN
    GTEST_SKIP() << "the address sanitizer aborts instead of failing an allocation";
#else
    // This is below 2 GiB, so it passes the limit on the size and the allocation itself has to
    // fail.
    SparseWav wav(0x60000000u);  // 1.5 GiB
    ASSERT_TRUE(wav.ok);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    long pages = 0;
    // The first number in statm is the size of the process's address space in pages.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit low = old;
    // The limit leaves 256 MiB above what is in use now: enough for the test to go on, too little
    // for the samples. Only the soft limit is lowered, since an ordinary process could not raise
    // the hard one again.
    low.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (256u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
    const WavReadResult r = ReadWavStream(wav.file);
    // The old limit returns before the result is checked, so that reporting a failure does not run
    // short of memory too.
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(r.status, WavReadResult::OutOfMemory);
#endif
}
