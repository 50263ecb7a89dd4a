// The file source through GetRandomNumber and Make EVP.

#include "random_fixture.h"

#include "platform/byte_text.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine_test;
using namespace random_test;

namespace {

// Starts sound on top of the common set-up, so that the tests can press the play button as well as
// draw numbers directly.
class FileSourceTest : public RandomTest {
protected:
    void SetUp() override {
        RandomTest::SetUp();
        StartSound();
    }
    // Returns the path so that a test can write and select in one expression. The name has to be
    // valid UTF-8; the case with a Latin-1 name below converts its path itself.
    QString Write(const std::string& name, const std::string& bytes) {
        const QString path = dir.file(name);
        testing_support::WriteBytes(path.toStdString(), bytes);
        return path;
    }
    // Choosing the source also starts the file from its beginning, even when the same file was in
    // use before. The end-of-file test relies on this.
    void Use(const QString& path) { FormMain->SelectRandomSource(RndSrcFile, path, QString(), false); }
};

TEST_F(FileSourceTest, MakeEvpTakesTheStartsFromADroppedRawFile) {
    // For ten positions, -32768 gives 0, 32767 gives 65535 * 10 div 65536 = 9, and 0 gives 5. The
    // fourth sample is not drawn in this test.
    const QString pcm = Write("NOISE.PCM", Samples16({-32768, 32767, 0, 1}));
    FormMain->OpenFileByType(pcm);
    EXPECT_EQ(FormMain->RandomSource, RndSrcFile);
    EXPECT_EQ(FormMain->RandomFileFolder, dir.file(""));
    EXPECT_EQ(FormMain->MenuPrefRndSrcFile->text(), "F&ile [NOISE.PCM] ...");
    EXPECT_TRUE(FormMain->MenuPrefRndSrcFile->isChecked());

    const QString log = dir.file("log.txt");
    LogTo(log);
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    // Two buffers are filled at the start, which takes two draws. The third draw comes when the
    // first buffer has played.
    ASSERT_EQ(FormMain->BufferCount, 2);
    // ((s + 32768) * 10) div 65536, times 800 frames.
    EXPECT_EQ(QueuedStarts(2), (std::vector<std::int64_t>{0, 9 * 800}));
    PlayHead();
    EXPECT_EQ(QueuedStarts(1), (std::vector<std::int64_t>{5 * 800}));
    FormMain->ButtonStop->click();
    Deliver();
    // The log holds the samples as read, not the scaled positions, one for each of the three
    // draws.
    EXPECT_EQ(Log(log), "-32768\r\n32767\r\n0\r\n");
}

TEST_F(FileSourceTest, TextFileBlocksLoopAndBitwiseConversionSkipsTheRest) {
    // 33 values in the first block: one conversion takes 32, the 33rd is
    // dropped by the refill; the next block holds 5 only.
    std::string text;
    // Even places hold -1000 and odd ones 1000, so successive comparisons alternate. The empty
    // line added after the loop ends the first block.
    for (int i = 0; i < 33; ++i) text += std::to_string(i % 2 ? 1000 : -1000) + "\n";
    text += "\n";
    for (int i = 0; i < 5; ++i) text += "7\n";
    Use(Write("numbers.TXT", text));
    // Each draw now compares 32 successive values to make 32 bits. The pattern 0101... is
    // 0x55555555, a third of the full range, so a bound of 1000000000 gives 333333333.
    FormMain->MenuPrefRndSrcConvert->setChecked(true);
    // Starts from 0: -1000 < 0 gives 0 first, then 1, 0, 1 ...
    EXPECT_EQ(FormMain->GetRandomNumber(1000000000), std::int32_t((std::uint64_t(0x55555555u) * 1000000000u) >> 32));
    EXPECT_EQ(FormMain->RandomIndex, 32);
    // Too few left for 32: the next block has 5, the loop starts again.
    FormMain->GetRandomNumber(10);
    EXPECT_EQ(FormMain->RandomIndex, 32);
    // A count of 33 shows that the first block was loaded again. Had the short block been used, it
    // would be 5.
    EXPECT_EQ(FormMain->RandomCount, 33);
    EXPECT_FALSE(FormMain->AbortEvp);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(FileSourceTest, RawFileThatFillsTheBufferExactlyStartsAgainWithLoop) {
    std::string raw;
    // 10240 samples of two bytes make 20480 bytes, just one full block. The values run from -5000
    // to 5239, and with a bound of 65536 each draw is simply the sample plus 32768.
    for (int i = 0; i < 10240; ++i) raw += Samples16({i - 5000});
    Use(Write("full.pcm", raw));
    for (int i = 0; i < 10240; ++i) ASSERT_EQ(FormMain->GetRandomNumber(65536), i - 5000 + 32768);
    EXPECT_EQ(FormMain->RandomFilePosition, 20480);
    // The buffer is used up and the file has no more bytes. The loop reads it from the start, so
    // the first sample returns and the position is again 20480.
    EXPECT_EQ(FormMain->GetRandomNumber(65536), -5000 + 32768);
    EXPECT_EQ(FormMain->RandomFilePosition, 20480);
}

TEST_F(FileSourceTest, EveryFailureShowsItsBoxStopsTheEvpAndLogsNothing) {
    struct Case {
        std::string name;
        std::string bytes;  // not written when empty and missing is set
        bool missing;
        bool loop;
        QString caption;
        QString text;  // %1 is the path
        // Stays empty where the very first draw fails; otherwise it lists the numbers drawn before
        // the failure.
        std::string log = "";
    };
    // A block is converted as a whole before a number is drawn from it. In nul.txt the bad line
    // shares a block with the valid 1, so nothing is logged; in bad.txt the empty line puts it in
    // the second block, so 1 is drawn first. The single byte of odd.pcm is less than one sample,
    // and empty.txt has an empty first block although a number follows. The length 9 in nul.txt
    // keeps the bytes after the NUL.
    const Case cases[] = {
        {"gone.pcm", "", true, true, "Error", "Can't open random source file '%1'."},
        {"odd.pcm", "\x01", false, true, "Error", "Can't read random source file '%1'."},
        {"empty.txt", "\n5\n", false, true, "Error", "Can't read random source file '%1'."},
        // The second draw reads the next block, after the empty line.
        {"bad.txt", "1\n\nabc\n", false, true, "Error",
         "Error in line 3 of random source file:\n\"abc\" is not a valid integer number.", "1\r\n"},
        // A NUL makes its line invalid; the lines around it stay apart.
        {"nul.txt", std::string("1\n12\0x\n5\n", 9), false, true, "Error",
         "Error in line 2 of random source file:\n\"12 x\" is not a valid integer number."},
        // A file named under Latin-1 is found; its line shows as Windows-1252.
        {"z\xE4hlen.txt", "n\xE9\n", false, true, "Error",
         QString::fromUtf8("Error in line 1 of random source file:\n\"n\u00E9\" is not a valid integer number.")},
        {"end.txt", "3\n", false, false, "Info",
         "End of random source file. Playback has been stopped.\n\nTip: To enable automatic restart, check "
         "'Extras > Random source > Loop file'.", "3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(c.name);
        // The path goes back to its bytes here, because one name holds a Latin-1 byte that a UTF-8
        // conversion would change.
        if (!c.missing) testing_support::WriteBytes(platform::BytesFromText(path), c.bytes);
        Use(path);
        FormMain->MenuPrefRndSrcFileLoop->setChecked(c.loop);
        const QString log = dir.file(c.name + ".log");
        LogTo(log);
        // Boxes pile up over the cases, so each case checks for one more than before instead of a
        // fixed count.
        const std::size_t before = ui.boxes.size();
        // The answer has to be ready before the click, since the box appears while the click is
        // being handled.
        ui.AnswerBox(platform::IDOK);
        FormMain->ButtonRndPlay->click();
        Deliver();
        ASSERT_EQ(ui.boxes.size(), before + 1);
        EXPECT_EQ(ui.boxes.back().caption, c.caption);
        EXPECT_EQ(ui.boxes.back().text, c.text.contains("%1") ? c.text.arg(path) : c.text);
        EXPECT_TRUE(FormMain->AbortEvp);
        EXPECT_TRUE(Idle());
        EXPECT_EQ(Log(log), c.log);
        FormMain->LogEnabled = false;
    }
}

TEST_F(FileSourceTest, EndOfFileIsReportedAgainUntilTheSourceIsChosenAgain) {
    const QString path = Write("two.txt", "1\n2\n");
    Use(path);
    FormMain->MenuPrefRndSrcFileLoop->setChecked(false);
    FormMain->GetRandomNumber(10);
    FormMain->GetRandomNumber(10);
    ui.AnswerBox(platform::IDOK);
    // The third draw finds no line left. It shows the box, returns 0 and sets AbortEvp, which the
    // test clears by hand before trying again.
    EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
    const std::int64_t position = FormMain->RandomFilePosition;
    FormMain->AbortEvp = false;
    ui.AnswerBox(platform::IDOK);
    FormMain->GetRandomNumber(10);
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].caption, "Info");
    // The position stays at the end of the file, so a further draw meets the same end instead of
    // starting over unasked.
    EXPECT_EQ(FormMain->RandomFilePosition, position);
    FormMain->AbortEvp = false;
    Use(path);
    // Choosing the file again goes back to its first line: 1 + 32768 = 32769.
    EXPECT_EQ(FormMain->GetRandomNumber(65536), 32769);
}

TEST_F(FileSourceTest, ABadLineStartsTheNextAttemptAtTheBeginning) {
    Use(Write("bad.txt", "100\n\nx\n"));
    // The empty line closes the first block after 100, so this draw succeeds with 100 + 32768
    // before the bad line is reached.
    EXPECT_EQ(FormMain->GetRandomNumber(65536), 32868);
    ui.AnswerBox(platform::IDOK);
    EXPECT_EQ(FormMain->GetRandomNumber(65536), 0);
    EXPECT_EQ(ui.boxes.back().text, "Error in line 3 of random source file:\n\"x\" is not a valid integer number.");
    // Unlike the end of the file, a bad line sets the position back to 0. The next draw therefore
    // gives 100 again instead of failing on the same line.
    EXPECT_EQ(FormMain->RandomFilePosition, 0);
    FormMain->AbortEvp = false;
    EXPECT_EQ(FormMain->GetRandomNumber(65536), 32868);
}

TEST_F(FileSourceTest, AFileOfAnotherKindNeverWaitsAndADeviceThatGivesNumbersIsRead) {
    const testing_support::Deadline deadline(30);
    namespace fs = std::filesystem;
    const fs::path d = dir.path();
    Write("real.pcm", Samples16({1, 2, 3}));
    fs::create_symlink(d / "real.pcm", d / "link.pcm");
    fs::create_symlink(d / "gone.pcm", d / "dangling.pcm");
    ASSERT_EQ(::mkfifo((d / "fifo.pcm").c_str(), 0600), 0);
    // A writer that never writes: a read would wait for it for good.
    const int writer = ::open((d / "fifo.pcm").c_str(), O_RDWR | O_NONBLOCK);
    // This descriptor stays open until all cases are done, so the pipe has a writer throughout and
    // a read would not see an end of file.
    ASSERT_GE(writer, 0);
    fs::create_directory(d / "folder.pcm");
    fs::create_symlink("/dev/urandom", d / "urandom.pcm");
    fs::create_symlink("/dev/zero", d / "zero.pcm");
    // The same device is linked under two extensions, since the extension decides whether its
    // bytes are taken as samples or as lines of text.
    fs::create_symlink("/dev/zero", d / "zero.txt");
    const QString open = "Can't open random source file '%1'.";
    const QString read = "Can't read random source file '%1'.";
    struct Case {
        const char* name;
        // An empty text expects success with the given count. A text with %1 is compared in full,
        // while the plain "Error" of zero.txt checks the caption alone.
        QString box;  // none: a full block is read
        std::int32_t count = 0;
    };
    std::vector<Case> cases = {
        {"link.pcm", "", 3},     {"dangling.pcm", open}, {"fifo.pcm", open},           {"folder.pcm", open},
        {"urandom.pcm", "", 10240}, {"zero.pcm", "", 10240},
        // No line break in sight: what it gives at once holds no number.
        {"zero.txt", "Error"},
    };
    // A device with nothing to give at once: a terminal's master side.
    if (fs::exists("/dev/ptmx")) {
        // The device opens, but nobody has written to the terminal, so the expected message is the
        // one for reading, not for opening.
        fs::create_symlink("/dev/ptmx", d / "terminal.pcm");
        cases.push_back({"terminal.pcm", read});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(c.name);
        Use(path);
        // A failed case leaves the flag set, which would spoil the check of a later case that
        // should succeed.
        FormMain->AbortEvp = false;
        if (!c.box.isEmpty()) ui.AnswerBox(platform::IDOK);
        FormMain->GetRandomNumber(65536);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(ui.boxes.empty());
            // The linked file gives its three samples, while the endless devices stop at one full
            // block of 10240.
            EXPECT_EQ(FormMain->RandomCount, c.count);
            EXPECT_FALSE(FormMain->AbortEvp);
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].caption, "Error");
            if (c.box.contains("%1")) {
                EXPECT_EQ(ui.boxes[0].text, c.box.arg(path));
            }
            EXPECT_TRUE(FormMain->AbortEvp);
        }
        // Cleared after each case, so that the checks above can count from zero.
        ui.boxes.clear();
    }
    ::close(writer);
}

}  // namespace
