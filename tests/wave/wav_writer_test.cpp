#include "riff_bytes.h"
#include "test_support.h"
#include "wave/riff.h"
#include "wave/wav_reader.h"
#include "wave/wav_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>

using namespace riff_bytes;
namespace fs = std::filesystem;

namespace {

// Derives block size and byte rate from the other three values: 2 channels of 16 bits at 44100
// give 16 / 8 * 2 = 4 bytes a block and 176400 bytes a second. The division drops remainders, so
// bits should be a multiple of 8.
WAVEFORMATEX Format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = std::uint16_t(bits / 8 * channels);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.wBitsPerSample = bits;
    f.cbSize = 0x5555;  // never written
    return f;
}

// The bytes run 5, 18, 31 and so on, wrapping at 256. As 13 is odd, no value repeats within 256
// bytes, so shifted, dropped or swapped data shows up in a comparison.
std::vector<std::uint8_t> Samples(std::size_t n) {
    std::vector<std::uint8_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = std::uint8_t(i * 13 + 5);
    return s;
}
std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The pieces are spans that own nothing, so the caller's buffers must live until this returns. A
// failed write is noted with EXPECT, because ASSERT cannot be used in a function that returns a
// value; the bytes are still read back and returned.
std::string Written(const WAVEFORMATEX& format, const std::vector<std::span<const std::uint8_t>>& pieces,
                    const std::vector<WavWriteCue>& cues) {
    std::FILE* f = std::tmpfile();
    EXPECT_TRUE(WriteWavStream(f, format, pieces, cues));
    const std::string bytes = Contents(f);
    std::fclose(f);
    return bytes;
}

// Reads a little-endian number by starting at the highest byte, offset + 3, and shifting down to
// the lowest. The cast keeps bytes above 0x7F from being sign-extended, and at() throws on a short
// file instead of reading past its end.
std::uint32_t At32(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | std::uint8_t(bytes.at(offset + i));
    return v;
}

WavWriteCue MakeCue(std::uint32_t id, std::int32_t position, std::int32_t length, const char* purpose,
                    std::string label, std::string note) {
    return WavWriteCue{id, position, length, StringToFourcc(purpose), std::move(label), std::move(note)};
}

}  // namespace

TEST(WriteWav, SixteenBitStereoWithoutCuesIs108Bytes) {
    const auto samples = Samples(40);
    const std::string bytes = Written(Format(2, 44100, 16), {samples}, {});
    // Data starts at 44, after the 12-byte RIFF header, the 24-byte fmt chunk and the 8-byte data
    // header. 44 + 40 data + 12 for a cue chunk holding just a zero count + 12 for an empty list =
    // 108. The RIFF size leaves out its own first 8 bytes, hence 100.
    ASSERT_EQ(bytes.size(), 108u);
    EXPECT_EQ(bytes, Riff(Fmt(2, 44100, 16) + Chunk("data", AsString(samples)) + Chunk("cue ", Le32(0)) +
                          List("adtl", "")));
    EXPECT_EQ(At32(bytes, 4), 100u);
    EXPECT_EQ(At32(bytes, 40), 40u);
    EXPECT_EQ(At32(bytes, 88), 4u);   // cue size
    EXPECT_EQ(At32(bytes, 100), 4u);  // list size
}

TEST(WriteWav, OddEightBitDataGetsPadByte) {
    const auto samples = Samples(11);
    const std::string bytes = Written(Format(1, 8000, 8), {samples}, {});
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(At32(bytes, 4), 72u);
    // The chunk size stays at the true 11 bytes. The pad byte at 44 + 11 = 55 is not counted here,
    // but it does count in the RIFF size: 80 - 8 = 72.
    EXPECT_EQ(At32(bytes, 40), 11u);
    EXPECT_EQ(bytes[55], '\0');
    EXPECT_EQ(bytes.substr(56, 4), "cue ");
    EXPECT_EQ(bytes, Riff(Fmt(1, 8000, 8) + Chunk("data", AsString(samples)) + Chunk("cue ", Le32(0)) +
                          List("adtl", "")));
}

// Pins the order ltxt, labl, note for each cue, with empty texts still written. Purposes shorter
// than four characters are filled with blanks.
TEST(WriteWav, CueLayout) {
    const auto samples = Samples(20);
    const std::vector<WavWriteCue> cues = {
        MakeCue(1, 5, 3, "rgn", "", ""),
        MakeCue(7, 2, 0, "", "Auto Cue 1", "a note"),
    };
    const std::string bytes = Written(Format(1, 8000, 16), {samples}, cues);
    const std::string expected =
        Riff(Fmt(1, 8000, 16) + Chunk("data", AsString(samples)) + Cue({{1, 5}, {7, 2}}) +
             List("adtl", Ltxt(1, 3, "rgn ") + Labl(1, "") + Note(1, "") + Ltxt(7, 0, "    ") +
                              Labl(7, "Auto Cue 1") + Note(7, "a note")));
    EXPECT_EQ(bytes, expected);

    // Start of the list: 44 bytes up to the data, 20 of data, then a cue chunk of 12 bytes plus 24
    // for each of two cues, which makes 124.
    const std::size_t list = 44 + 20 + 12 + 48;
    EXPECT_EQ(bytes.substr(list, 4), "LIST");
    // 4 for "adtl", 56 for two ltxt chunks of 28, 28 for the two empty texts of the first cue,
    // then the second cue's label and note, 132 in all.
    EXPECT_EQ(At32(bytes, list + 4), 4u + 56 + 28 + (8 + 16) + (8 + 12));
    const std::size_t firstLabel = list + 12 + 28;
    EXPECT_EQ(bytes.substr(firstLabel, 4), "labl");
    // An empty text takes a 4-byte id and a terminator, 5 bytes, rounded up to 6. Unlike in the
    // data chunk, the pad byte is part of the stored size here.
    EXPECT_EQ(At32(bytes, firstLabel + 4), 6u);
    EXPECT_EQ(At32(bytes, firstLabel + 14 + 4), 6u);  // the note
    // Skips the first cue's label and note, 14 bytes each, and the second cue's ltxt chunk of 28.
    const std::size_t secondLabel = firstLabel + 28 + 28;
    EXPECT_EQ(bytes.substr(secondLabel, 4), "labl");
    // 4 for the id + 10 characters + terminator = 15, padded to 16.
    EXPECT_EQ(At32(bytes, secondLabel + 4), 16u);
}

TEST(WriteWav, LongTextIsCutTo255Bytes) {
    const std::string bytes = Written(Format(1, 8000, 8), {}, {MakeCue(1, 0, 0, "rgn", std::string(300, 'x'), "")});
    // With no data, the cue chunk of 12 + 24 bytes starts at 44; the list header of 12 and the
    // ltxt chunk of 28 come next.
    const std::size_t label = 44 + 12 + 24 + 12 + 28;
    ASSERT_EQ(bytes.substr(label, 4), "labl");
    // 4 + 255 + 1 = 260 is already even, so the note follows with no pad byte between.
    EXPECT_EQ(At32(bytes, label + 4), 260u);
    EXPECT_EQ(bytes.substr(label + 12, 256), std::string(255, 'x') + '\0');
    EXPECT_EQ(bytes.substr(label + 12 + 256, 4), "note");
}

TEST(WriteWav, EmptySoundHasEmptyDataChunk) {
    const std::string bytes = Written(Format(1, 8000, 16), {}, {});
    EXPECT_EQ(bytes, Riff(Fmt(1, 8000, 16) + Chunk("data", "") + Chunk("cue ", Le32(0)) + List("adtl", "")));
}

TEST(WriteWav, PiecesFollowOneAnother) {
    const auto a = Samples(6);
    const auto b = Samples(3);
    // The empty piece in the middle must add nothing. The pad byte depends on the total, 6 + 3 =
    // 9, and belongs after the last piece; padding b alone would look the same here, but a pad
    // after any earlier piece would split the data.
    const std::string bytes = Written(Format(1, 8000, 8), {a, std::span<const std::uint8_t>(), b}, {});
    EXPECT_EQ(At32(bytes, 40), 9u);
    EXPECT_EQ(bytes.substr(44, 9), AsString(a) + AsString(b));
    EXPECT_EQ(bytes[53], '\0');
    EXPECT_EQ(bytes.substr(54, 4), "cue ");
}

TEST(WriteWav, RoundTrip) {
    struct Case {
        std::uint16_t channels, bits;
        std::size_t bytes;
    };
    // Mixes odd and even byte counts. The last case, 45 bytes with 4-byte blocks, ends in a
    // partial block, which must come back whole and without its pad byte.
    const Case cases[] = {{1, 8, 11}, {1, 8, 12}, {2, 8, 22}, {1, 16, 30}, {2, 16, 44}, {2, 16, 45}};
    for (const Case& c : cases) {
        const WAVEFORMATEX format = Format(c.channels, 22050, c.bits);
        const auto samples = Samples(c.bytes);
        const std::vector<WavWriteCue> cues = {
            MakeCue(1, 0, 4, "rgn", "first", "note one"),
            MakeCue(2, 3, 0, "", "", ""),
            MakeCue(9, -1, 100000, "mark", "caf\xE9", std::string(255, 'n')),
        };
        const WavReadResult r = Read(Written(format, {samples}, cues));
        ASSERT_EQ(r.status, WavReadResult::Ok);
        WAVEFORMATEX expected = format;
        // memcmp covers the whole struct, so cbSize has to match too. The 0x5555 set by Format
        // does not reach the file, and the reader gives 0.
        expected.cbSize = 0;
        EXPECT_EQ(std::memcmp(&r.format, &expected, sizeof expected), 0) << c.channels << "/" << c.bits;
        EXPECT_EQ(DataOf(r), AsString(samples));
        ASSERT_EQ(r.cues.size(), cues.size());
        for (std::size_t i = 0; i < cues.size(); ++i) {
            EXPECT_EQ(r.cues[i].Id, cues[i].Id);
            EXPECT_EQ(r.cues[i].Position, cues[i].Position);
            EXPECT_EQ(r.cues[i].Length, cues[i].Length);
            EXPECT_EQ(r.cues[i].Label, cues[i].Label);
            EXPECT_EQ(r.cues[i].Note, cues[i].Note);
        }
        EXPECT_EQ(r.cues[0].Purpose, "rgn");
        EXPECT_EQ(r.cues[1].Purpose, "rgn");  // written as four blanks
        EXPECT_EQ(r.cues[2].Purpose, "mark");
    }
}

TEST(WriteWav, TextsOfACueSurviveALaterCueWithTheSameId) {
    const WAVEFORMATEX format = Format(1, 8000, 16);
    const auto samples = Samples(40);
    const std::vector<WavWriteCue> cues = {MakeCue(3, 0, 5, "rgn", "ah", "first"), MakeCue(3, 10, 0, "", "", "")};
    const std::string bytes = Written(format, {samples}, cues);
    // Each cue gets its ltxt, labl and note chunks, the second ones too.
    EXPECT_EQ(At32(bytes, 44 + 40 + 12 + 48 + 4), 4u + (28 + 16 + 18) + (28 + 14 + 14));
    const WavReadResult r = Read(bytes);
    ASSERT_EQ(r.cues.size(), 2u);
    EXPECT_EQ(r.cues[0].Label, "ah");
    EXPECT_EQ(r.cues[0].Note, "first");
    EXPECT_EQ(r.cues[0].Length, 5);
    EXPECT_EQ(r.cues[1].Position, 10);
    EXPECT_EQ(r.cues[1].Label, "");
    EXPECT_EQ(r.cues[1].Length, 0);
}

// Writes to /dev/full fail for lack of space. The first output is only 68 bytes and can sit in the
// stdio buffer, so the error may appear only when the buffer is flushed; the 1 MiB case overflows
// the buffer during the writing itself.
TEST(WriteWav, FailedWritesAreReported) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(WriteWavStream(full, Format(2, 8000, 16), {}, {}));
    std::fclose(full);

    const auto big = Samples(1 << 20);
    full = std::fopen("/dev/full", "wb");
    EXPECT_FALSE(WriteWavStream(full, Format(2, 8000, 16), {big}, {MakeCue(1, 0, 0, "", "a", "b")}));
    std::fclose(full);

    std::FILE* readOnly = std::tmpfile();
    // A tmpfile has no name to open, so its descriptor is reopened through /proc to get a stream
    // that can only read.
    std::FILE* reopened = std::fopen(("/proc/self/fd/" + std::to_string(fileno(readOnly))).c_str(), "rb");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(WriteWavStream(reopened, Format(2, 8000, 16), {big}, {}));
    std::fclose(reopened);
    std::fclose(readOnly);
}

TEST(WriteWav, StreamsThatCannotBePatchedAreRefused) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The read end stays open until this stream is closed, since bytes flushed into a pipe without
    // a reader would raise SIGPIPE and end the test run.
    std::FILE* pipe = ::fdopen(fds[1], "wb");
    EXPECT_FALSE(WriteWavStream(pipe, Format(1, 8000, 8), {}, {}));
    std::fclose(pipe);
    ::close(fds[0]);

    // Its end moves back to the last patch, which would cut the file short.
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    EXPECT_FALSE(WriteWavStream(memory, Format(1, 8000, 8), {}, {MakeCue(1, 0, 0, "", "x", "")}));
    // The buffer belongs to the stream until it is closed; after that the caller must free it.
    std::fclose(memory);
    std::free(buffer);
}

namespace {

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

using testing_support::Unwritable;

// Shared input for the save tests. The file comes to 4156 bytes, well above the 1000-byte limit
// that WriteFailureLeavesOldFile sets.
struct SaveFixture {
    WAVEFORMATEX format = Format(2, 8000, 16);
    std::vector<std::uint8_t> samples = Samples(4000);
    std::vector<WavWriteCue> cues = {MakeCue(3, 10, 20, "rgn", "label", "note")};
    WavSaveStatus Save(const fs::path& path) const { return SaveWavFile(path.string(), format, {samples}, cues); }
    std::string Expected() const { return Written(format, {samples}, cues); }
};

// The mask can only be read by setting a new one, so it is 0 for a moment and then put back. No
// other thread should create files in between.
mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

TEST(SaveWav, CreatesNewFile) {
    testing_support::TempDir dir;
    const SaveFixture f;
    const fs::path target = dir.path() / "new.wav";
    ASSERT_EQ(f.Save(target), WavSaveStatus::Ok);
    EXPECT_EQ(testing_support::ReadBytes(target), f.Expected());
    // The folder must hold the target alone, so a working file left behind by the save would fail
    // this.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"new.wav"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // A new file gets the usual mode for created files: with a umask of 022, 0666 becomes 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~Umask());
}

// Sounds of several megabytes go through the save's own stream buffer: runs
// that end inside it, runs longer than it and an odd total give the same
// bytes as a plain stream.
TEST(SaveWav, LargeSoundInPiecesHasTheStreamsBytes) {
    testing_support::TempDir dir;
    const auto a = Samples((std::size_t(1) << 20) + 3);
    const auto b = Samples((std::size_t(2) << 20) - 44);
    const auto c = Samples(6);
    const std::vector<std::span<const std::uint8_t>> pieces = {a, std::span<const std::uint8_t>(), b, c};
    const std::vector<WavWriteCue> cues = {MakeCue(1, 0, 0, "", "first", ""), MakeCue(2, 700000, 9, "rgn", "", "n")};
    const fs::path target = dir.path() / "large.wav";
    ASSERT_EQ(SaveWavFile(target.string(), Format(1, 8000, 8), pieces, cues), WavSaveStatus::Ok);
    const std::string saved = testing_support::ReadBytes(target);
    ASSERT_GT(saved.size(), 44u);
    EXPECT_EQ(At32(saved, 40), a.size() + b.size() + c.size());
    EXPECT_TRUE(saved == Written(Format(1, 8000, 8), pieces, cues));
}

TEST(SaveWav, ReplacesFileAndKeepsItsPermissions) {
    testing_support::TempDir dir;
    const SaveFixture f;
    const fs::path target = dir.path() / "old.wav";
    testing_support::WriteBytes(target, "old contents");
    // chmod ignores the umask, so the mode is exactly 0640. It differs from what a newly created
    // file would get under a umask of 022, which shows that the mode was carried over.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(f.Save(target), WavSaveStatus::Ok);
    EXPECT_EQ(testing_support::ReadBytes(target), f.Expected());
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"old.wav"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SaveWav, ThroughLinkUpdatesTheLinkedFile) {
    testing_support::TempDir dir;
    const SaveFixture f;
    fs::create_directory(dir.path() / "real");
    const fs::path real = dir.path() / "real" / "sound.wav";
    testing_support::WriteBytes(real, "old");
    const fs::path link = dir.path() / "link.wav";
    fs::create_symlink(real, link);
    ASSERT_EQ(f.Save(link), WavSaveStatus::Ok);
    // Replacing the name itself would turn the link into a plain file and leave the real one old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testing_support::ReadBytes(real), f.Expected());
    EXPECT_EQ(Names(dir.path() / "real"), std::set<std::string>{"sound.wav"});
}

TEST(SaveWav, CannotCreateWhereTheFileSystemForbidsIt) {
    const SaveFixture f;
    {
        testing_support::TempDir dir;
        const fs::path target = dir.path() / "locked.wav";
        testing_support::WriteBytes(target, "old contents");
        Unwritable locked(target);
        if (!locked.ok) GTEST_SKIP() << "cannot make a file unwritable here";
        EXPECT_EQ(f.Save(target), WavSaveStatus::CannotCreate) << "read-only target";
        EXPECT_EQ(testing_support::ReadBytes(target), "old contents");
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"locked.wav"});
    }
    {
        testing_support::TempDir dir;
        fs::create_directory(dir.path() / "ro");
        const fs::path target = dir.path() / "ro" / "new.wav";
        Unwritable locked(dir.path() / "ro");
        if (!locked.ok) GTEST_SKIP() << "cannot make a folder unwritable here";
        EXPECT_EQ(f.Save(target), WavSaveStatus::CannotCreate) << "read-only folder";
        EXPECT_FALSE(fs::exists(target));
    }
    if (geteuid() != 0) {
        // A folder that may not be searched hides whether the file exists.
        testing_support::TempDir dir;
        fs::create_directory(dir.path() / "closed");
        testing_support::WriteBytes(dir.path() / "closed" / "old.wav", "old contents");
        ASSERT_EQ(::chmod((dir.path() / "closed").c_str(), 0600), 0);
        EXPECT_EQ(f.Save(dir.path() / "closed" / "old.wav"), WavSaveStatus::CannotCreate) << "folder not searchable";
        ASSERT_EQ(::chmod((dir.path() / "closed").c_str(), 0700), 0);
        EXPECT_EQ(testing_support::ReadBytes(dir.path() / "closed" / "old.wav"), "old contents");
    }
}

TEST(SaveWav, CannotCreateWhatIsNoFileToWrite) {
    const SaveFixture f;
    testing_support::TempDir dir;
    fs::create_directory(dir.path() / "folder.wav");
    testing_support::WriteBytes(dir.path() / "plain.txt", "text");
    // A link loop, and a name that goes on through a plain file, cannot be
    // looked at: nothing is written, and the links stay links.
    fs::create_symlink("loop-b.wav", dir.path() / "loop-a.wav");
    fs::create_symlink("loop-a.wav", dir.path() / "loop-b.wav");
    // Taken after the setup, so each case is held against the same names and must neither add nor
    // remove one.
    const std::set<std::string> before = Names(dir.path());
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"missing folder", (dir.path() / "missing" / "new.wav").string()},
                          Case{"target is a folder", (dir.path() / "folder.wav").string()},
                          Case{"link loop", (dir.path() / "loop-a.wav").string()},
                          Case{"through a plain file", (dir.path() / "plain.txt" / "new.wav").string()},
                          Case{"no name", ""}}) {
        EXPECT_EQ(SaveWavFile(c.path, f.format, {f.samples}, f.cues), WavSaveStatus::CannotCreate) << c.what;
        EXPECT_EQ(Names(dir.path()), before) << c.what;
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "loop-a.wav"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "loop-b.wav"));
    EXPECT_EQ(testing_support::ReadBytes(dir.path() / "plain.txt"), "text");
}

TEST(SaveWav, DanglingLinkIsWrittenThroughToTheFileItNames) {
    const SaveFixture f;
    testing_support::TempDir dir;
    fs::create_directory(dir.path() / "real");
    struct Case {
        const char* what;
        fs::path link;
        std::vector<std::pair<fs::path, fs::path>> links;  // link, what it holds
        fs::path created;
    };
    const fs::path real = dir.path() / "real";
    // A relative link counts from the folder that holds it, not from the working directory:
    // "real/b.wav" in rel.wav names real/b.wav beside the link. In the chain, first.wav leads to
    // second.wav and that to real/c.wav, so one step of following is not enough.
    for (const Case& c : {Case{"absolute", dir.path() / "abs.wav", {{dir.path() / "abs.wav", real / "a.wav"}}, real / "a.wav"},
                          Case{"relative to the link's folder", dir.path() / "rel.wav",
                               {{dir.path() / "rel.wav", "real/b.wav"}}, real / "b.wav"},
                          Case{"a chain of links", dir.path() / "first.wav",
                               {{dir.path() / "first.wav", "second.wav"}, {dir.path() / "second.wav", "real/c.wav"}},
                               real / "c.wav"}}) {
        for (const auto& [link, holds] : c.links) fs::create_symlink(holds, link);
        ASSERT_EQ(f.Save(c.link), WavSaveStatus::Ok) << c.what;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
        EXPECT_EQ(testing_support::ReadBytes(c.created), f.Expected()) << c.what;
    }
    EXPECT_EQ(Names(real), (std::set<std::string>{"a.wav", "b.wav", "c.wav"}));
}

TEST(SaveWav, LongestFileNameSaves) {
    testing_support::TempDir dir;
    const SaveFixture f;
    // 251 + 4 = 255 bytes, the longest name common Linux file systems take. A working file named
    // by adding to the target's name would be too long to create.
    const std::string name = std::string(251, 'n') + ".wav";
    ASSERT_EQ(f.Save(dir.path() / name), WavSaveStatus::Ok);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{name});
}

TEST(SaveWav, WriteFailureLeavesOldFile) {
    // The disk fills within the first buffer, or after megabytes have gone.
    struct Case {
        std::size_t sampleBytes;
        std::uint64_t limit;
    };
    for (const Case c : {Case{4000, 1000}, Case{std::size_t(3) << 20, (std::uint64_t(3) << 19) + 100}}) {
        SCOPED_TRACE(c.sampleBytes);
        testing_support::TempDir dir;
        SaveFixture f;
        f.samples = Samples(c.sampleBytes);
        const fs::path target = dir.path() / "old.wav";
        testing_support::WriteBytes(target, "old contents");

        WavSaveStatus status = WavSaveStatus::Ok;
        {
            const testing_support::FileSizeLimit full(c.limit);
            ASSERT_TRUE(full.ok);
            status = f.Save(target);
        }

        EXPECT_EQ(status, WavSaveStatus::WriteFailed);
        EXPECT_EQ(testing_support::ReadBytes(target), "old contents");
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"old.wav"});
    }
}
