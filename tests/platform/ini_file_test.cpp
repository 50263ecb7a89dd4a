// The settings file format: reading values as the profile reader does,
// writing in place, and replacing the file in one step.

#include "platform/ini_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::IniFile;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Parses the text in memory under a path in a folder that is not expected to exist. Tests built on
// it compare Text() and never call UpdateFile, so they leave the disk alone.
IniFile Text(const std::string& text) { return IniFile::FromText("/nonexistent/tromvale.ini", text); }

// One spelling of a value, put verbatim between "Key=" and the line break, so blanks inside it
// reach the parser.
struct IntCase {
    const char* value;
    std::int32_t expected;  // with the fallback 77
};

TEST(IniFileRead, IntegersAsTheProfileReaderTakesThem) {
    // A sign may come before either hex prefix, so "-$10" is -16. Hex covers all 32 bits and
    // wraps, which makes "$FFFFFFFF" -1, while decimal 2147483648 is one past the signed range and
    // gives the fallback. "$100000000" needs a 33rd bit and fails too. Blanks around the number
    // are dropped, but one between sign and digits, as in "- 5", spoils it.
    const IntCase cases[] = {
        {"80", 80},          {"-5", -5},          {"+7", 7},           {"0x40", 64},        {"0X4f", 79},
        {"$40", 64},         {"-$10", -16},       {"$FFFFFFFF", -1},   {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},               {"2147483648", 77},  {"$100000000", 77},  {"0x", 77},
        {"$", 77},           {"yes", 77},         {"12abc", 77},       {"1.5", 77},         {"", 77},
        {"- 5", 77},         {"  42  ", 42},      {"0x1G", 77},        {"--1", 77},
    };
    for (const IntCase& c : cases) {
        const IniFile ini = Text(std::string("[S]\r\nKey=") + c.value + "\r\n");
        EXPECT_EQ(ini.ReadInteger("S", "Key", 77), c.expected) << '"' << c.value << '"';
    }
    // A missing key and an unreadable value end the same way, in the caller's fallback.
    EXPECT_EQ(Text("[S]\r\n").ReadInteger("S", "Key", 77), 77);
}

TEST(IniFileRead, BooleansAreIntegersAndAnyNonZeroIsTrue) {
    // The fallback is chosen against the expected result where the value parses, so a reader that
    // merely returned the fallback would fail. "yes" runs with both fallbacks because a word is no
    // integer and must hand back whichever was given.
    const struct {
        const char* value;
        bool fallback;
        bool expected;
    } cases[] = {
        {"1", false, true}, {"0", true, false}, {"2", false, true}, {"-1", false, true}, {"0x10", false, true},
        {"yes", true, true}, {"yes", false, false}, {"true", false, false}, {"", true, true},
    };
    for (const auto& c : cases) {
        const IniFile ini = Text(std::string("[S]\nB=") + c.value + "\n");
        EXPECT_EQ(ini.ReadBool("S", "B", c.fallback), c.expected) << c.value << " fallback " << c.fallback;
    }
}

TEST(IniFileRead, FloatsWithAPointOnlyAndFinite) {
    // The decimal comma in "3,9" is refused rather than read as 3. "1e999" is too large for a
    // double and counts as not finite, and "0x10", which is fine as an integer, is no float.
    const struct {
        const char* value;
        double expected;  // with the fallback 3.8
    } cases[] = {
        {"3.9", 3.9}, {"0.5", 0.5}, {"-2.25", -2.25}, {"+1.5", 1.5}, {"1e3", 1000}, {"1E-2", 0.01},
        {"4", 4},     {"3,9", 3.8}, {"", 3.8},        {"nan", 3.8},  {"inf", 3.8},  {"-inf", 3.8},
        {"1e999", 3.8}, {"3.9x", 3.8}, {"+-1", 3.8},  {"0x10", 3.8},
    };
    for (const auto& c : cases) {
        const IniFile ini = Text(std::string("[S]\r\nF=") + c.value + "\r\n");
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", 3.8), c.expected) << '"' << c.value << '"';
    }
}

TEST(IniFileRead, NamesIgnoreCaseAndLineEndsAndBlanks) {
    // The text mixes both line ends, blanks around names and values, a key before any section, a
    // line without "=", a repeated section and a last line without a break. The lookups below rely
    // on each of these oddities.
    const IniFile ini = Text(
        "Stray=before any section\n"
        "; a comment\r\n"
        "[segments]\n"
        "  segmentDURATION = 0x40 \n"
        "Path= /tmp/a b.wav \r\n"
        "no equals sign here\n"
        "Empty=\n"
        "[ Other ]\r\n"
        "SegmentDuration=9\n"
        "[SEGMENTS]\n"
        "SegmentDuration=1\n"
        "Later=only in the second block\n"
        "[LAST]\r\n"
        "Final=no line break");
    // 0x40 from the first block gives 64; the 1 in the later [SEGMENTS] block must not replace it.
    EXPECT_EQ(ini.ReadInteger("SEGMENTS", "SegmentDuration", 0), 64);
    EXPECT_EQ(ini.ReadString("Segments", "PATH", "-"), "/tmp/a b.wav");
    // A key with nothing after "=" still exists, so ReadString returns the empty string and not
    // the fallback "-".
    EXPECT_TRUE(ini.ValueExists("SEGMENTS", "Empty"));
    EXPECT_EQ(ini.ReadString("SEGMENTS", "Empty", "-"), "");
    // The blanks inside "[ Other ]" do not belong to the section name.
    EXPECT_EQ(ini.ReadInteger("other", "segmentduration", 0), 9);
    // Only the first block of a section name counts.
    EXPECT_FALSE(ini.ValueExists("SEGMENTS", "Later"));
    EXPECT_FALSE(ini.ValueExists("SEGMENTS", "Stray"));
    EXPECT_FALSE(ini.ValueExists("SEGMENTS", "no equals sign here"));
    EXPECT_EQ(ini.ReadString("last", "final", "-"), "no line break");
    EXPECT_TRUE(ini.SectionExists("last"));
    // A name that is only the beginning of a section's name does not match it.
    EXPECT_FALSE(ini.SectionExists("SEGMENT"));
    EXPECT_EQ(ini.ReadString("NONE", "Key", "fallback"), "fallback");
}

TEST(IniFileRead, ASectionReadAtOnceFindsWhatEachSingleReadFinds) {
    // ReadSection gathers a section once and Find then answers from it. The text holds what could
    // make the two ways of reading differ: a repeated key, an empty value, a long one and a second
    // block of the same section.
    const IniFile ini = Text(
        "Stray=before any section\n"
        "[segments]\n"
        "  segmentDURATION = 0x40 \n"
        "Twice=first\r\n"
        "TWICE=second\r\n"
        "no equals sign here\n"
        "Empty=\n"
        "Long=" + std::string(3000, 'y') + "\n"
        "[Other]\n"
        "Key=other\n"
        "[SEGMENTS]\n"
        "Later=only in the second block\n");
    const char* const sections[] = {"SEGMENTS", "other", "NONE"};
    // Present names, other spellings of them, names from other places and names in no section are
    // asked of each section, so absence is compared as well as values.
    const char* const keys[] = {"SegmentDuration", "twice", "Twice", "Empty", "Long", "Key", "Later",
                                "Stray", "no equals sign here", "Missing", "SegmentDuration2"};
    for (const char* section : sections) {
        const platform::IniSectionValues values = ini.ReadSection(section);
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(section) + " " + key);
            const std::string* found = values.Find(key);
            // Find returns null for an absent key, while an empty value is a pointer to an empty
            // string. The check must stop the test on a mismatch, because the single read below
            // would otherwise be compared against nothing.
            ASSERT_EQ(found != nullptr, ini.ValueExists(section, key));
            if (found) {
                EXPECT_EQ(*found, ini.ReadString(section, key, "-"));
            }
        }
    }
    // Of two lines with the same key the first counts, whichever spelling is asked for.
    EXPECT_EQ(*ini.ReadSection("segments").Find("TWICE"), "first");
}

TEST(IniFileRead, AVeryLongValueIsCutWhereTheProfileReaderCutsIt) {
    const std::string longValue(5000, 'x');
    EXPECT_EQ(Text("[S]\nV=" + longValue + "\n").ReadString("S", "V", ""), std::string(IniFile::kMaxValueBytes, 'x'));
    // Not in the middle of a character: "é" is two bytes.
    std::string accents = std::string(IniFile::kMaxValueBytes - 1, 'a') + "\xC3\xA9" + "tail";
    // The accent's first byte would be the last one allowed and its second byte one too many. The
    // whole character is dropped, so the result is one byte shorter than the limit.
    EXPECT_EQ(Text("[S]\nV=" + accents + "\n").ReadString("S", "V", ""),
              std::string(IniFile::kMaxValueBytes - 1, 'a'));
    // Three thousand sevens overflow an integer whether or not they are cut first, so the fallback
    // 5 is returned.
    EXPECT_EQ(Text("[S]\nV=" + std::string(3000, '7') + "\n").ReadInteger("S", "V", 5), 5);
}

TEST(IniFileWrite, FromScratchSectionsAndKeysFollowTheWrites) {
    // New sections and keys are appended in the order of the first write to each. ZeroCrossAdjust
    // therefore joins SEGMENTS although EVPSESSION was begun in between, and a blank line
    // separates the sections.
    IniFile ini = Text("");
    ini.WriteInteger("SEGMENTS", "SegmentDuration", 80);
    ini.WriteBool("SEGMENTS", "SegmentTo", false);
    ini.WriteString("EVPSESSION", "EditorPath", "/usr/bin/audacity");
    ini.WriteBool("SEGMENTS", "ZeroCrossAdjust", true);
    ini.WriteFloat("RANDOMSOURCE", "FractalGrowthConstant", 3.8);
    // Names match without regard to case, so this replaces the 80 written first. The line keeps
    // its place and its first spelling, SegmentDuration.
    ini.WriteInteger("segments", "SEGMENTDURATION", -120);
    EXPECT_EQ(ini.Text(),
              "[SEGMENTS]\r\n"
              "SegmentDuration=-120\r\n"
              "SegmentTo=0\r\n"
              "ZeroCrossAdjust=1\r\n"
              "\r\n"
              "[EVPSESSION]\r\n"
              "EditorPath=/usr/bin/audacity\r\n"
              "\r\n"
              "[RANDOMSOURCE]\r\n"
              "FractalGrowthConstant=3.8\r\n");
}

TEST(IniFileWrite, AHandWrittenFileChangesOnlyWhereItWasWritten) {
    const std::string original =
        "; my settings\n"
        "[segments]\n"
        "segmentduration = 80\n"
        "Unknown=kept\n"
        "\n"
        "[PLAYEVP]\r\n"
        "RandomPlay=1";
    // The sample has bare line feeds in one section, CR LF in the other, and no break after its
    // last line, so any tidying beyond the written lines would show up in the comparison.
    IniFile ini = Text(original);
    // Unchanged values leave their lines exactly as they were.
    ini.WriteInteger("SEGMENTS", "SegmentDuration", 80);
    ini.WriteInteger("PLAYEVP", "RandomPlay", 1);
    EXPECT_EQ(ini.Text(), original);

    // A changed value rewrites its line as key=value: the file's own spelling of the key and its
    // line feed stay, the blanks around "=" go.
    ini.WriteInteger("SEGMENTS", "SegmentDuration", 85);
    // A new key goes behind the section's last filled line and ahead of the blank line, ending in
    // CR LF even among lines that end in a bare line feed.
    ini.WriteBool("SEGMENTS", "Overlap", true);
    // RandomPlay=1 was the unterminated last line, so it must first get a line break or the new
    // key would run into its value.
    ini.WriteInteger("PLAYEVP", "RandomPlayTime", 15);
    ini.WriteString("DEVICES", "DevicePlayback", "0");
    EXPECT_EQ(ini.Text(),
              "; my settings\n"
              "[segments]\n"
              "segmentduration=85\n"
              "Unknown=kept\n"
              "Overlap=1\r\n"
              "\n"
              "[PLAYEVP]\r\n"
              "RandomPlay=1\r\n"
              "RandomPlayTime=15\r\n"
              "\r\n"
              "[DEVICES]\r\n"
              "DevicePlayback=0\r\n");
}

TEST(IniFileWrite, DeletingAKeyRemovesItsLineOnly) {
    IniFile ini = Text("[R]\r\nRandomSourceHttp1=a\r\nRandomSourceHttp2=\r\nRandomSourceHttp4=d\r\n");
    ini.DeleteKey("R", "randomsourcehttp2");
    // Deleting an absent key, or a key in an absent section, changes nothing. The second call
    // names a key that [R] does have, which shows that the section is respected.
    ini.DeleteKey("R", "RandomSourceHttp3");
    ini.DeleteKey("NONE", "RandomSourceHttp1");
    EXPECT_EQ(ini.Text(), "[R]\r\nRandomSourceHttp1=a\r\nRandomSourceHttp4=d\r\n");
    EXPECT_FALSE(ini.ValueExists("R", "RandomSourceHttp2"));
}

// Deletions and writes after them put each line where a file edited line
// by line would have it, however the earlier edits went.
TEST(IniFileWrite, EditsAfterDeletionsLandWhereTheFileSaysTheyGo) {
    const struct {
        const char* what;
        const char* original;
        // Edits the parsed file and may check reads between the steps, so that lookups are tested
        // in the middle of a sequence and not only in the final text.
        std::function<void(IniFile&)> edit;
        const char* expected;
    } cases[] = {
        {"a new key after the last kept one, before the blank line",
         "[A]\r\na=1\r\nb=2\r\nc=3\r\n\r\n[B]\r\nx=1\r\n",
         [](IniFile& f) {
             // With c and then b gone, a=1 is the last kept line, and d has to follow it rather
             // than the place where c stood.
             f.DeleteKey("A", "c");
             f.DeleteKey("A", "b");
             f.WriteString("A", "d", "4");
         },
         "[A]\r\na=1\r\nd=4\r\n\r\n[B]\r\nx=1\r\n"},
        {"blank lines inside a section stay behind the new key",
         "[A]\r\na=1\r\n\r\nb=2\r\n\r\n[B]\r\n",
         [](IniFile& f) {
             // Removing b leaves two blank lines in a row, the one before it and the one after it.
             // The new key goes behind a=1, ahead of both.
             f.DeleteKey("A", "b");
             f.WriteString("A", "c", "3");
         },
         "[A]\r\na=1\r\nc=3\r\n\r\n\r\n[B]\r\n"},
        {"a repeated key: the next one counts once the first is gone",
         "[A]\r\nk=1\r\nK=2\r\nk=3\r\n",
         [](IniFile& f) {
             // Each deletion removes one line, the one that counts at the moment, and uncovers the
             // next duplicate: 1, then 2. The 5 is written over that second line, and deleting it
             // uncovers 3. Once the third is gone the key is absent, and the last write makes a
             // new line.
             EXPECT_EQ(f.ReadString("A", "k", ""), "1");
             f.DeleteKey("A", "k");
             EXPECT_EQ(f.ReadString("A", "k", ""), "2");
             f.WriteString("A", "k", "5");
             f.DeleteKey("A", "K");
             EXPECT_EQ(f.ReadString("A", "k", ""), "3");
             f.DeleteKey("A", "k");
             EXPECT_FALSE(f.ValueExists("A", "k"));
             f.WriteString("A", "k", "6");
         },
         "[A]\r\nk=6\r\n"},
        {"the last line deleted, then a new section",
         "[A]\r\na=1\r\nb=2",
         [](IniFile& f) {
             // The deleted line was the one without a break, so a=1 now ends the text with its own
             // CR LF, and the new section adds just the blank line before its header.
             f.DeleteKey("A", "b");
             f.WriteString("C", "z", "1");
         },
         "[A]\r\na=1\r\n\r\n[C]\r\nz=1\r\n"},
        {"every key of the last section deleted, then a new key there",
         "[A]\na=1\n[B]\nx=1\ny=2\n",
         [](IniFile& f) {
             // An emptied section keeps its header, so the write finds [B] again under "b" and
             // puts the key right below it instead of starting another section.
             f.DeleteKey("B", "x");
             f.DeleteKey("B", "y");
             f.WriteString("b", "w", "3");
         },
         "[A]\na=1\n[B]\nw=3\r\n"},
        {"a second section of the same name is not written to",
         "[A]\nk=1\n[a]\nk=2\nm=3\n",
         [](IniFile& f) {
             // m stands only in the second block, which is not consulted. The write therefore adds
             // a line to the first block, and ReadSection must see that fresh 4 and not the 3
             // further down.
             EXPECT_FALSE(f.ValueExists("A", "m"));
             f.WriteString("A", "m", "4");
             const platform::IniSectionValues values = f.ReadSection("a");
             ASSERT_TRUE(values.Find("M"));
             EXPECT_EQ(*values.Find("M"), "4");
         },
         "[A]\nk=1\nm=4\r\n[a]\nk=2\nm=3\n"},
        {"lines before the first section, then a section",
         "; mine",
         [](IniFile& f) { f.WriteString("S", "K", "1"); },
         "; mine\r\n\r\n[S]\r\nK=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini = Text(c.original);
        c.edit(ini);
        EXPECT_EQ(ini.Text(), c.expected);
    }
}

TEST(IniFileWrite, AValueCannotAddLinesOfItsOwn) {
    // The value is cut at its first line break. Written whole, its remainder would be read back as
    // a [PROGRAM] section with a key of its own.
    IniFile ini = Text("");
    ini.WriteString("S", "Path", "/tmp/a\r\n[PROGRAM]\r\nSaveOnExit=0");
    EXPECT_EQ(ini.Text(), "[S]\r\nPath=/tmp/a\r\n");
    EXPECT_FALSE(ini.SectionExists("PROGRAM"));
}

TEST(IniFileWrite, FloatsInGeneralFormatWithFifteenDigits) {
    // Fifteen significant digits round 3.999999999999999, which has sixteen, to "4". The exponent
    // form appears for very large and very small numbers, as 1e20 and 1e-7 show.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3.8, "3.8"}, {0.5, "0.5"}, {-2.25, "-2.25"}, {1.0 / 3, "0.333333333333333"}, {4, "4"},
        {3.999999999999999, "4"}, {1e20, "1e+20"}, {1e-7, "1e-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FormatProfileFloat(c.value), c.text) << c.value;
        double back = 0;
        ASSERT_TRUE(platform::ParseProfileFloat(c.text, back)) << c.text;
        // The rounding loses digits, so the way back is compared with a relative tolerance: for
        // the value shown as "4" the difference is about 1e-15 and 4e-14 is allowed.
        EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-14) << c.text;
    }
}

TEST(IniFileDisk, UpdateWritesTheWholeFileAndReadsItBack) {
    TempDir dir;
    const std::string path = dir.file("tromvale.ini").toStdString();
    {
        IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("SEGMENTS", "SegmentDuration", 80), 80);  // no file yet
        ini.WriteInteger("SEGMENTS", "SegmentDuration", 90);
        ini.WriteString("INPUTSOURCE", "LastWavFilePath", "/home/me/voices \xC3\xA9.wav");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(ReadBytes(path),
              "[SEGMENTS]\r\nSegmentDuration=90\r\n\r\n[INPUTSOURCE]\r\nLastWavFilePath=/home/me/voices \xC3\xA9.wav\r\n");
    // A second object has to load the file from disk, so this checks the saved bytes and not what
    // the first one held in memory.
    const IniFile again(path);
    EXPECT_EQ(again.ReadInteger("segments", "segmentduration", 0), 90);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

TEST(IniFileDisk, AFailedUpdateSaysWhyAndLeavesNothingBehind) {
    TempDir dir;
    const std::string missing = (dir.path() / "no such folder" / "tromvale.ini").string();
    IniFile ini(missing);
    EXPECT_EQ(ini.ReadError(), "") << "a file not made yet is no error";
    ini.WriteInteger("S", "K", 1);
    std::string reason;
    // The missing folder is not created on the way; the system's own reason is handed back to the
    // caller.
    EXPECT_FALSE(ini.UpdateFile(&reason));
    EXPECT_EQ(reason, std::strerror(ENOENT));

    // A folder where the file should be is refused, not replaced.
    std::filesystem::create_directory(dir.path() / "tromvale.ini");
    IniFile onFolder(dir.file("tromvale.ini").toStdString());
    // The reason is known as soon as the object is constructed, before any value is read, and
    // UpdateFile later refuses with the same one.
    EXPECT_EQ(onFolder.ReadError(), std::strerror(EISDIR));
    onFolder.WriteInteger("S", "K", 1);
    EXPECT_FALSE(onFolder.UpdateFile(&reason));
    EXPECT_EQ(reason, std::strerror(EISDIR));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "tromvale.ini"));
}

// Whatever a save writes, the next start reads: a text one byte beyond the
// bound of the reader is refused and the old file stays.
TEST(IniFileDisk, ASaveTheReaderWouldRefuseIsNotWritten) {
    TempDir dir;
    const std::string path = dir.file("tromvale.ini").toStdString();
    const std::string head = "[S]\r\nK=";
    // The head is 7 bytes and the closing CR LF 2, so a value of the bound less 9 makes a text of
    // exactly kMaxFileBytes.
    const std::size_t fits = IniFile::kMaxFileBytes - head.size() - 2;  // the value's length at the bound
    {
        IniFile ini(path);
        ini.WriteString("S", "K", std::string(fits, 'v'));
        ASSERT_EQ(ini.Text().size(), IniFile::kMaxFileBytes);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string atTheBound = ReadBytes(path);
    IniFile again(path);
    EXPECT_EQ(again.ReadError(), "");
    // Only existence is checked, because reading the value would return it cut to kMaxValueBytes.
    EXPECT_TRUE(again.ValueExists("S", "K"));

    again.WriteString("S", "K", std::string(fits + 1, 'v'));
    std::string reason;
    EXPECT_FALSE(again.UpdateFile(&reason));
    // The message has to name the bound in bytes, so that the user learns why the save was
    // refused.
    EXPECT_NE(reason.find("8388608"), std::string::npos) << reason;
    EXPECT_EQ(ReadBytes(path), atTheBound);
    EXPECT_EQ(testing_support::FolderEntries(dir.path()), std::vector<std::string>{"tromvale.ini"});
}

// Runs a save in a child process whose files may not grow beyond a few
// bytes: the write stops in the middle, as a full disk or a kill would stop it.
int SaveInLimitedChild(const std::string& path, bool killedByTheLimit) {
    const pid_t child = ::fork();
    if (child == 0) {
        // By default SIGXFSZ ends the process at the limit. When it is ignored, the write fails
        // with EFBIG instead and UpdateFile gets to report it.
        if (!killedByTheLimit) std::signal(SIGXFSZ, SIG_IGN);
        IniFile ini(path);
        ini.WriteString("SEGMENTS", "SegmentDuration", std::string(400, '9'));
        // The 400 digits make the text far longer than 40 bytes, so the write cannot complete. The
        // limit is set after the file is loaded and binds the child alone.
        const rlimit limit{40, 40};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        // The exit code carries the outcome to the parent: 0 for a save that succeeded, 3 for a
        // failure reported as EFBIG, 4 for another reason. The child leaves by _exit, so it runs
        // no exit handlers and flushes no buffers inherited from the test program.
        const bool ok = ini.UpdateFile(&reason);
        ::_exit(ok ? 0 : reason == std::strerror(EFBIG) ? 3 : 4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw wait status, to be taken apart with the WIF macros, since the child may have
    // ended by signal or by exit.
    return status;
}

TEST(IniFileDisk, ASaveStoppedInTheMiddleLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.file("tromvale.ini").toStdString();
    const std::string old = "[SEGMENTS]\r\nSegmentDuration=80\r\nCustom=mine\r\n";
    WriteBytes(path, old);

    const int killed = SaveInLimitedChild(path, true);
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    EXPECT_EQ(ReadBytes(path), old);

    const int refused = SaveInLimitedChild(path, false);
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), 3) << "the failure is reported with its reason";
    EXPECT_EQ(ReadBytes(path), old);
    // The killed child may leave its hidden temporary file; the refused one
    // removes its own. Neither is ever read as the settings file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "tromvale.ini" || entry.path().filename().string().starts_with("."));
}

TEST(IniFileDisk, ALinkedFileIsReplacedAndTheLinkStays) {
    TempDir dir;
    const auto real = dir.path() / "real.ini";
    const auto link = dir.path() / "tromvale.ini";
    WriteBytes(real, "[S]\r\nK=1\r\n");
    std::filesystem::create_symlink(real, link);
    IniFile ini(link.string());
    ini.WriteInteger("S", "K", 2);
    // The new content lands in the file the link names. Putting it in place of the link itself
    // would leave real.ini with its old value.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "[S]\r\nK=2\r\n");
}

TEST(IniFileDisk, WhatIsNoRegularFileReadsAsEmptyAndIsNeverReplaced) {
    // Opening a fifo can block and /dev/zero never ends, so a reader that tried either would hang
    // the test without this limit.
    const testing_support::Deadline deadline(30);
    TempDir dir;
    const auto at = [&](const char* name) { return (dir.path() / name).string(); };
    WriteBytes(at("real.ini"), "[S]\r\nK=1\r\n");
    std::filesystem::create_symlink(at("real.ini"), at("link.ini"));
    std::filesystem::create_symlink(at("gone.ini"), at("dangling.ini"));
    ASSERT_EQ(::mkfifo(at("fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_directory(at("folder.ini"));
    std::filesystem::create_symlink("/dev/zero", at("zero.ini"));
    // Larger than a settings file can be, by one byte.
    const std::string huge = "[S]\r\nK=1\r\n" + std::string(IniFile::kMaxFileBytes - 9, ';');
    // The head is 10 bytes, and the bound less 9 semicolons brings the file to one byte over. K=1
    // stands at its start, yet it must read as absent, because the file is refused whole.
    WriteBytes(at("huge.ini"), huge);
    const struct {
        const char* name;
        std::int32_t value;  // K as read, 0 for none
        bool saved;          // UpdateFile replaces it
    } cases[] = {
        {"link.ini", 1, true},     {"dangling.ini", 0, true}, {"fifo.ini", 0, false},
        {"folder.ini", 0, false},  {"zero.ini", 0, false},    {"huge.ini", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(at(c.name));
        EXPECT_EQ(ini.ReadInteger("S", "K", 0), c.value);
        // What could not be read must not be replaced, so the read error decides about the save as
        // well.
        EXPECT_EQ(ini.ReadError().empty(), c.saved) << ini.ReadError();
        ini.WriteInteger("S", "K", 2);
        std::string reason;
        EXPECT_EQ(ini.UpdateFile(&reason), c.saved) << reason;
        if (!c.saved) {
            EXPECT_EQ(reason, ini.ReadError()) << "refused for the reason it could not be read";
        }
    }
    // The save through link.ini changed the linked file, from 1 to 2.
    EXPECT_EQ(ReadBytes(at("real.ini")), "[S]\r\nK=2\r\n");
    EXPECT_EQ(ReadBytes(at("gone.ini")), "[S]\r\nK=2\r\n") << "a dangling link is a file not made yet";
    EXPECT_EQ(std::filesystem::status(at("fifo.ini")).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_directory(at("folder.ini")));
    EXPECT_EQ(std::filesystem::read_symlink(at("zero.ini")), "/dev/zero");
    EXPECT_EQ(ReadBytes(at("huge.ini")), huge);
}

}  // namespace
