// The log command and the dump of random numbers with its dialog.

#include "app/settings.h"
#include "random/http_reply.h"
#include "random/parallel.h"
#include "random/write_rn.h"
#include "random_fixture.h"

#include <QTimer>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace engine_test;
using namespace random_test;

namespace {

// Answers for dialogs and message boxes are queued on ui before the command that opens them is
// triggered. A test that triggers a command without queuing an answer thereby expects no dialog.
class RandomLogTest : public RandomTest {
protected:
    void SetUp() override {
        RandomTest::SetUp();
        StartSound();
    }
    // Answers the count dialog with OK at the given count.
    void Count(int count) {
        // The answer runs later, when the modal dialog opens, so count is captured by value: the
        // parameter is gone by then. Its return value is the dialog's result, so nothing has to
        // click OK.
        ui.AnswerModal([count](QDialog&) {
            FormWriteRN->CSpinEditSamples->SetValue(count);
            return int(platform::mrOk);
        });
    }
    // Counts line feeds, so a last line without one is not counted; "-5\r\n6\r\n7\r\n" gives 3.
    static int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }
};

TEST_F(RandomLogTest, LogItemChoosesAFileAndTurnsOffWithoutAQuestion) {
    // An empty name stands for a cancelled file dialog. The item must end up unchecked, with
    // logging off and no folder remembered.
    ui.AnswerFile("");
    FormMain->MenuExtrasProtRN->trigger();
    EXPECT_FALSE(FormMain->MenuExtrasProtRN->isChecked());
    EXPECT_FALSE(FormMain->LogEnabled);
    EXPECT_EQ(FormMain->RandomNumberFolder, "");

    const QString log = dir.file("log.txt");
    ui.AnswerFile(log);
    FormMain->MenuExtrasProtRN->trigger();
    EXPECT_EQ(ui.fileDialogs.back().title, "Log random numbers to file...");
    EXPECT_TRUE(FormMain->MenuExtrasProtRN->isChecked());
    EXPECT_TRUE(FormMain->LogEnabled);
    // Choosing a file only marks it to be emptied. The truncation itself happens when Make EVP
    // next opens the log, which also clears this flag.
    EXPECT_TRUE(FormMain->LogTruncate);
    EXPECT_EQ(FormMain->LogFileName, log);
    // The remembered folder keeps its trailing separator, as dir.file("") does.
    EXPECT_EQ(FormMain->RandomNumberFolder, dir.file(""));

    // No file answer is queued here: turning the log off must not ask for a name again.
    FormMain->MenuExtrasProtRN->trigger();
    EXPECT_FALSE(FormMain->MenuExtrasProtRN->isChecked());
    EXPECT_FALSE(FormMain->LogEnabled);
}

TEST_F(RandomLogTest, DumpWritesOneRawValuePerLine) {
    // An empty hook takes the fixture's scripted source out of the way, so the numbers come from
    // the program's own generator.
    SetRandomDrawHook({});
    Count(1000);
    const QString path = dir.file("dump.txt");
    ui.AnswerFile(path);
    FormMain->MenuExtrasWriteRN->trigger();
    EXPECT_EQ(ui.fileDialogs.back().title, "Write random numbers to file...");
    const std::string text = Log(path);
    EXPECT_EQ(Lines(text), 1000);
    // The dump must leave no log state behind. An open LogFile or a set LogEnabled would let later
    // draws write into the finished dump, and the commands locked during the dump have to come
    // back.
    EXPECT_EQ(FormMain->LogFile, nullptr);
    EXPECT_FALSE(FormMain->LogEnabled);
    EXPECT_TRUE(FormMain->MenuExtrasWriteRN->isEnabled());
    EXPECT_TRUE(FormMain->ButtonRndPlay->isEnabled());
    EXPECT_TRUE(FormMain->ButtonPlay->isEnabled());
    EXPECT_TRUE(FormMain->MenuFilePlay->isEnabled());
    EXPECT_EQ(FormMain->RandomNumberFolder, dir.file(""));
}

TEST_F(RandomLogTest, DumpFromAFileThatEndsStopsWithAShorterFile) {
    const QString numbers = dir.file("n.txt");
    // Three values for a dump of ten, and with looping off the source runs dry after the third.
    // The negative one shows that raw values are dumped: GetRandomNumber(10) would turn -5 into 0.
    testing_support::WriteBytes(numbers.toStdString(), "-5\n6\n7\n");
    FormMain->SelectRandomSource(RndSrcFile, numbers, QString(), false);
    FormMain->MenuPrefRndSrcFileLoop->setChecked(false);
    Count(10);
    const QString path = dir.file("dump.txt");
    ui.AnswerFile(path);
    ui.AnswerBox(platform::IDOK);
    FormMain->MenuExtrasWriteRN->trigger();
    // The end of the source file is reported as information, not as an error, and the lines
    // written so far are kept.
    EXPECT_EQ(ui.boxes.back().caption, "Info");
    EXPECT_EQ(Log(path), "-5\r\n6\r\n7\r\n");
    EXPECT_EQ(FormMain->LogFile, nullptr);
}

TEST_F(RandomLogTest, DumpFileThatCannotBeOpenedAsksRetryOrCancel) {
    const testing_support::Deadline deadline(30);
    // A folder cannot be written; a fifo that nobody reads would hold the
    // window at its open for good.
    const QString folder = dir.file("folder.txt");
    std::filesystem::create_directories(folder.toStdString());
    const QString fifo = dir.file("fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.toStdString().c_str(), 0600), 0);
    for (const QString& blocked : {folder, fifo}) {
        SCOPED_TRACE(blocked.toStdString());
        // The boxes of the previous path are dropped, so that the count of two below belongs to
        // this path alone.
        ui.boxes.clear();
        Count(3);
        ui.AnswerFile(blocked);
        // Retry makes the program try the same path again, which fails again and brings the second
        // box; Cancel then gives up.
        ui.AnswerBox(platform::IDRETRY);
        ui.AnswerBox(platform::IDCANCEL);
        FormMain->MenuExtrasWriteRN->trigger();
        ASSERT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(ui.boxes[0].text, QString("Can't open log file '%1' for writing.").arg(blocked));
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_RETRYCANCEL | platform::MB_ICONERROR);
        EXPECT_EQ(FormMain->LogFile, nullptr);
        // The file is opened before the first draw, so a cancelled dump has asked the source for
        // nothing.
        EXPECT_TRUE(source.bounds.empty());
    }
}

TEST_F(RandomLogTest, AFailedWriteIsReportedWhenTheFileCloses) {
    // A file on a full disk: every write fails once the buffer is flushed.
    const QString full = dir.file("full.txt");
    // On Linux /dev/full can be opened, but writes to it fail for lack of space. The link gives it
    // a path inside the test folder, so the open succeeds and only the writing goes wrong.
    std::filesystem::create_symlink("/dev/full", full.toStdString());
    source.defaultResult = 1;
    Count(5000);
    ui.AnswerFile(full);
    ui.AnswerBox(platform::IDOK);
    FormMain->MenuExtrasWriteRN->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    // Just the beginning is compared, because the text after the colon is not fixed by this test.
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Couldn't write the random numbers to '" + full + "':"))
        << ui.boxes[0].text.toStdString();
    EXPECT_EQ(FormMain->LogFile, nullptr);

    // The log of an EVP too, when its playback stops.
    FormMain->LogEnabled = true;
    FormMain->LogFileName = full;
    FormMain->ButtonRndPlay->click();
    // 3000 lines of 9 characters plus CR and LF make 33000 bytes for the log.
    for (int i = 0; i < 3000; ++i) FormMain->LogText("123456789");
    ui.AnswerBox(platform::IDOK);
    FormMain->ButtonStop->click();
    Deliver();
    // The boxes were not cleared after the dump, so two means one from the dump and one from the
    // stopped EVP.
    EXPECT_EQ(ui.boxes.size(), 2u);
    FormMain->LogEnabled = false;
}

TEST_F(RandomLogTest, ADumpStopsDrawingAtTheFirstFailedWrite) {
    // Each batch of the service is 1024 lines of 11 bytes.
    LoopbackHttpServer server([](const std::string&) {
        std::string body;
        // The service ends its lines with a single LF, while the dump writes CR LF; that is how 10
        // bytes received become 11 bytes in the file.
        for (int i = 0; i < kServiceBatch; ++i) body += "123456789\n";
        return LoopbackHttpServer::Reply(200, body);
    });
    FormMain->SelectRandomSource(RndSrcHttp, QString(), QString::fromStdString(server.base() + "/"), false);
    struct Case {
        const char* what;
        rlim_t sizeLimit;  // 0: the file is a link to a full disk
        // One request fetches one batch, so the number of requests tells how far the dump went on
        // drawing. Two batches fill 22528 bytes and three 33792, so a limit of 30000 is hit during
        // the third.
        std::size_t requests;
    };
    const Case cases[] = {
        {"a full disk fails the first buffer written", 0, 1},
        {"a file-size limit fails the write within the third batch", 30000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server keeps the paths of earlier cases too, so the requests of this case are
        // counted as a difference.
        const std::size_t before = server.paths().size();
        const QString path = dir.file(c.sizeLimit ? "limited.txt" : "full.txt");
        if (!c.sizeLimit) std::filesystem::create_symlink("/dev/full", path.toStdString());
        // Twenty batches are asked for; a dump that ignored the failed write would make twenty
        // requests.
        Count(20 * kServiceBatch);
        ui.AnswerFile(path);
        ui.AnswerBox(platform::IDOK);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit low = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without privileges.
        if (c.sizeLimit) low.rlim_cur = c.sizeLimit;
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored the write fails with an error instead, which is what the dump has to notice.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
        FormMain->MenuExtrasWriteRN->trigger();
        // The limit holds for the whole process, so it is lifted before anything else is written.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(server.paths().size() - before, c.requests);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].text.startsWith("Couldn't write the random numbers to '" + path + "':"))
            << ui.boxes[0].text.toStdString();
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
        if (c.sizeLimit) {
            // The write that crosses the limit still stores the bytes that fit, so the file ends
            // exactly at the limit.
            EXPECT_EQ(std::filesystem::file_size(path.toStdString()), c.sizeLimit);
        }
        EXPECT_EQ(FormMain->LogFile, nullptr);
        EXPECT_FALSE(FormMain->DumpRunning);
        ui.boxes.clear();
    }
}

TEST_F(RandomLogTest, DumpWithAWaitingSourceCannotBeReenteredAndEndsWhenTheProgramCloses) {
    SteppingCounter counter;
    counter.Install(1000000);
    FormParallelPort->ComboBoxPortAddress->setEditText("378");
    FormParallelPort->EditSampleRate->setText("100");
    FormParallelPort->ComboBoxInputLine->setCurrentIndex(3);
    FormMain->SelectRandomSource(RndSrcLPT, QString(), QString(), false);
    // Without this source the dump would not wait, and the timer below might get no chance to run
    // inside it.
    ASSERT_EQ(FormMain->RandomSource, RndSrcLPT);
    port.Status({0x10, 0});

    Count(1000000);
    const QString path = dir.file("dump.txt");
    ui.AnswerFile(path);
    int ticks = 0;
    bool playEnabled = true;
    bool closed = false;
    QTimer timer;
    // The handler runs inside the dump, while that lets events through as it waits for the port.
    // The locals are captured by reference and outlive the trigger call below.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 1) {
            // Nothing may replace the dump's file inside it, nor may a
            // playback start, whose Stop would end the dump: not even after
            // something inside the dump went idle again (a sound opened).
            FormMain->SetPlayState(psIdle);
            // One enabled command is enough to make this true. The variable also starts as true,
            // so a timer that never fired fails the test.
            playEnabled = FormMain->ButtonRndPlay->isEnabled() || FormMain->MenuExtrasWriteRN->isEnabled() ||
                          FormMain->ButtonPlay->isEnabled() || FormMain->MenuFilePlay->isEnabled();
            // The direct call goes round the disabled menu item. No count is queued for a second
            // dialog, so the handler itself has to refuse.
            FormMain->MenuExtrasWriteRNClick();
        } else if (ticks == 3) {
            closed = FormMain->close();
            timer.stop();
        }
    });
    timer.start(1);
    FormMain->MenuExtrasWriteRN->trigger();
    // Nothing handles events between starting the timer and this check except the dump, so the
    // window was closed while the dump was running.
    EXPECT_TRUE(closed);
    EXPECT_FALSE(playEnabled);
    EXPECT_FALSE(FormMain->DumpRunning);
    EXPECT_EQ(FormMain->LogFile, nullptr);
    const std::string text = Log(path);
    EXPECT_GT(Lines(text), 0);
    EXPECT_LT(Lines(text), 1000000);
    // The dump ends between two numbers, so the last line is complete.
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(RandomLogTest, CountButtonsDivideAndMultiplyWithinTheRange) {
    struct Case {
        int value;
        bool divide;
        int result;
    };
    // The quotient is cut and then held at 1 or above: 19 gives 1, and 5 gives 0, raised to 1. The
    // product is held at 1000000: 200000 would give 2000000.
    const Case cases[] = {{5, true, 1}, {1000, true, 100}, {19, true, 1}, {200000, false, 1000000},
                          {999999, false, 1000000}, {7, false, 70}};
    for (const Case& c : cases) {
        FormWriteRN->CSpinEditSamples->SetValue(c.value);
        (c.divide ? FormWriteRN->Button01 : FormWriteRN->Button10)->click();
        EXPECT_EQ(FormWriteRN->CSpinEditSamples->Value(), c.result) << c.value;
    }
}

TEST_F(RandomLogTest, DumpCancelledChangesNothing) {
    // A value no dialog here would return, so that any change by a cancelled command shows.
    FormMain->RandomNumberFolder = "/keep/";
    ui.AnswerModal([](QDialog&) { return int(platform::mrCancel); });
    FormMain->MenuExtrasWriteRN->trigger();
    // The second round confirms the count but cancels the file dialog, the later of the two places
    // where the user can back out.
    Count(10);
    ui.AnswerFile("");
    FormMain->MenuExtrasWriteRN->trigger();
    EXPECT_EQ(FormMain->RandomNumberFolder, "/keep/");
    EXPECT_TRUE(source.bounds.empty());
}

}  // namespace
