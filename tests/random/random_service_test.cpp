// GetRandomNumber over the program's source, the log, and the log's opening
// by Make EVP.

#include "engine/engine_fixture.h"

#include <climits>
#include <filesystem>

using namespace engine_test;

namespace {

class RandomServiceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartMono(Ramp(8000));
    }
    // Opens the log directly, without an EVP, so a test can call GetRandomNumber or LogText by
    // itself. Binary mode keeps the line ends as the program writes them.
    void OpenLog(const QString& path) {
        FormMain->LogEnabled = true;
        FormMain->LogFile = std::fopen(path.toLocal8Bit().constData(), "wb");
        ASSERT_NE(FormMain->LogFile, nullptr);
    }
    // Closing flushes the buffered lines, so it has to come before the file is read back. The
    // pointer is cleared so that nothing uses the closed file.
    void CloseLog() {
        std::fclose(FormMain->LogFile);
        FormMain->LogFile = nullptr;
        FormMain->LogEnabled = false;
    }
};

TEST_F(RandomServiceTest, NoSourceValueLeavesTheRangeAndEachRawValueIsLogged) {
    const QString log = dir.file("log.txt");
    OpenLog(log);
    struct Case {
        std::int64_t raw;
        std::int32_t n;
        std::int32_t result;
    };
    // The results are those of clamping raw to 0..2^31-1 and then taking raw * n / 2^31, cut down.
    // So 0x7FFFFFFF with n = 10 gives 9.99..., hence 9, while -5 counts as 0 and 2^40 as the
    // largest value. With n = 1 only 0 is possible.
    const Case cases[] = {
        {0, 1000000000, 0},          {0x7FFFFFFF, 1000000000, 999999999}, {0x7FFFFFFF, 10, 9},
        {-5, 10, 0},                 {std::int64_t(1) << 31, 10, 9},      {std::int64_t(1) << 40, 7, 6},
        {INT64_MIN, 3, 0},           {INT64_MAX, 3, 2},                   {1234567, 1, 0},
    };
    std::string expectedLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        source.Add({Draw::Raw, c.raw, {}});
        EXPECT_EQ(FormMain->GetRandomNumber(c.n), c.result);
        // The log receives the value before clamping: 2^40 is written in full although the draw
        // counts it as 2^31-1.
        expectedLog += std::to_string(c.raw) + "\r\n";
    }
    CloseLog();
    EXPECT_EQ(testing_support::ReadBytes(log.toStdString()), expectedLog);
    // A value outside the range is no failure and must not end an EVP.
    EXPECT_FALSE(FormMain->AbortEvp);
}

TEST_F(RandomServiceTest, FailedDrawRaisesAbortAndLaterCallsAskNothing) {
    const QString log = dir.file("log.txt");
    OpenLog(log);
    source.Add({Draw::Fail, 0, {}});
    EXPECT_EQ(FormMain->GetRandomNumber(100), 0);
    EXPECT_TRUE(FormMain->AbortEvp);
    EXPECT_EQ(FormMain->GetRandomNumber(100), 0);
    // The single recorded bound shows that the second call returned 0 from the abort flag without
    // reaching the source.
    EXPECT_EQ(source.bounds, (std::vector<std::int32_t>{100}));
    CloseLog();
    // A failed draw has no raw value, so it leaves no line in the log.
    EXPECT_EQ(testing_support::ReadBytes(log.toStdString()), "");
}

TEST_F(RandomServiceTest, ProgramGeneratorStaysInRangeWithoutTheHook) {
    SetRandomDrawHook({});
    // The bound 1 is the tightest case, where every draw has to be 0.
    for (std::int32_t n : {1, 2, 3, 1000, 1000000000}) {
        for (int i = 0; i < 200; ++i) {
            const std::int32_t r = FormMain->GetRandomNumber(n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
    EXPECT_FALSE(FormMain->AbortEvp);
}

TEST_F(RandomServiceTest, LogTextWritesNothingWhileLoggingIsOff) {
    const QString log = dir.file("log.txt");
    OpenLog(log);
    // The file stays open here, so it is the flag alone that holds back the line.
    FormMain->LogEnabled = false;
    FormMain->LogText("17");
    FormMain->LogEnabled = true;
    FormMain->LogText("-3");
    CloseLog();
    EXPECT_EQ(testing_support::ReadBytes(log.toStdString()), "-3\r\n");
}

TEST_F(RandomServiceTest, MakeEvpAppendsToTheLogOrTruncatesItOnce) {
    const QString log = dir.file("log.txt");
    // Content from before, which must be gone at the end because LogTruncate is set for the first
    // opening.
    testing_support::WriteBytes(log.toStdString(), "old\r\n");
    FormMain->LogEnabled = true;
    FormMain->LogFileName = log;
    FormMain->LogTruncate = true;
    source.Add({Draw::Raw, 5, {}});
    source.Add({Draw::Raw, 6, {}});
    FormMain->ButtonRndPlay->click();
    // The flag is used up by the first opening; left set, it would make the second EVP wipe the
    // values 5 and 6.
    EXPECT_FALSE(FormMain->LogTruncate);
    FormMain->ButtonStop->click();
    // Stop has closed the log already, before Deliver hands over the returned buffers.
    EXPECT_EQ(FormMain->LogFile, nullptr);
    Deliver();
    source.Add({Draw::Raw, 7, {}});
    source.Add({Draw::Raw, 8, {}});
    FormMain->ButtonRndPlay->click();
    FormMain->ButtonStop->click();
    Deliver();
    // Both starts drew two numbers, and the second pair follows the first in the same file.
    EXPECT_EQ(testing_support::ReadBytes(log.toStdString()), "5\r\n6\r\n7\r\n8\r\n");
}

TEST_F(RandomServiceTest, LogThatCannotBeOpenedAsksRetryOrCancel) {
    // A folder where the log should be: no one can open it as a file.
    const auto blocked = dir.path() / "log.txt";
    std::filesystem::create_directories(blocked);
    const QString log = QString::fromStdString(blocked.string());
    FormMain->LogEnabled = true;
    FormMain->LogFileName = log;

    ui.AnswerBox(platform::IDCANCEL);
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].text, QString("Can't open output log file '%1' for writing.").arg(log));
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_RETRYCANCEL | platform::MB_ICONERROR);
    EXPECT_TRUE(Idle());
    // The log is opened before the sound device, so Cancel leaves no device to close.
    EXPECT_EQ(Calls("waveOutOpen"), 0);

    // Retry after the user has cleared the way starts the EVP.
    int boxes = 0;
    // This handler replaces the queued answers. It removes the empty folder while the box is up,
    // so the retry finds the path free and a second box would be counted.
    platform::SetMessageBoxHandler([&](const platform::MessageBoxCall&) {
        ++boxes;
        std::filesystem::remove(blocked);
        return int(platform::IDRETRY);
    });
    source.defaultResult = 0;
    FormMain->ButtonRndPlay->click();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(FormMain->PlayState, psMakeEvp);
    EXPECT_NE(FormMain->LogFile, nullptr);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_TRUE(Idle());
    // The retry has created the log as an ordinary file where the folder was.
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
}

}  // namespace
