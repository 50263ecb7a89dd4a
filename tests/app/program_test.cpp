/*
 * Runs the real main window through starting, opening, saving and closing, then compares its
 * fields, captions, message boxes and the bytes on disk with what a user should get. The fixture
 * builds the forms before a test body runs, but nothing is opened until Start hands over the
 * command line and shows the window. Settings, files and scripted answers therefore have to be in
 * place before the call that needs them. Tests that imitate a further start of the program destroy
 * the forms and create them again, so that only what was written to disk carries over.
 */
#include "app/about.h"
#include "app/main.h"
#include "app/settings.h"
#include "app/wait_cursor.h"
#include "platform/application.h"
#include "platform/byte_text.h"
#include "platform/ini_file.h"
#include "session/sessedit.h"
#include "test_support.h"
#include "wave/riff_bytes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <sys/stat.h>
#include <stdexcept>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Compared whole with the text of the box, so a change of the wording in the program has to be
// made here too.
const QString kPcmRefusal =
    "This WAV file is not a standard PCM file. Tromvale can only process mono or stereo Windows PCM files with 8 or "
    "16 bits per sample. Please choose another WAV file, or try to open this file in a sound editor and then save it "
    "as a Windows PCM file.";

// Keeps the creation of the forms apart from showing them: in between, a test can write files,
// choose a settings file or queue answers.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { CreateProgramForms(); }
    // Runs before the members are destroyed, so the forms are gone while the scripted answers and
    // the temporary folder still exist.
    void TearDown() override { DestroyForms(); }

    // The command line must be stored before show(), because showing the window is what acts on
    // it; names stored afterwards would come too late for the start.
    void Start(const QStringList& arguments = {}) {
        FormMain->CommandLine = arguments;
        FormMain->show();
    }

    // One second of 16-bit stereo at 8000 Hz.
    QString StereoSecond(const std::string& name) {
        const QString path = dir.file(name);
        // 8000 frames of 2 channels with 2 bytes each make the 32000 bytes, which is why tests
        // expect a FrameSize of 4, a SampleCount of 8000 and a time of one second.
        WriteBytes(path.toStdString(), MinimalWav(2, 16, 8000, std::string(32000, '\x01')));
        return path;
    }

    QString Panel(int i) const { return FormMain->StatusBarPanels[i]->text(); }

    // Answers are queued before the action that asks for them. A box without a queued answer fails
    // the test, so a test that queues none also checks that the program stays silent.
    ScriptedUi ui;
    TempDir dir;
};

TEST_F(ProgramTest, StartsWithoutSoundShowingTheStartTexts) {
    Start();
    EXPECT_EQ(FormMain->windowTitle(), "Tromvale 2.5");
    EXPECT_EQ(FormMain->MainCaption, "Tromvale 2.5");
    EXPECT_EQ(FormAbout->LabelVersion->text(), "Version 2.5");
    EXPECT_EQ(platform::ApplicationTitle(), "Tromvale");
    EXPECT_EQ(FormMain->PlayState, psIdle);
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(Panel(0), "Sample:");
    EXPECT_EQ(Panel(1), "Cues:");
    EXPECT_EQ(Panel(2), "Time:");
}

// The sound's own name goes into the window title and the application title, while WavFileName
// keeps the whole path.
TEST_F(ProgramTest, OpensTheSoundNamedOnTheCommandLine) {
    const QString path = StereoSecond("voices.wav");
    Start({path});
    EXPECT_TRUE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->WavFileName, path);
    EXPECT_EQ(FormMain->windowTitle(), "voices.wav - Tromvale 2.5");
    EXPECT_EQ(platform::ApplicationTitle(), "voices.wav - Tromvale 2.5");
    EXPECT_EQ(Panel(0), QString::fromUtf8("Sample: 8000 Hz \u00B7 16 Bit \u00B7 Stereo"));
    EXPECT_EQ(Panel(1), "Cues: 0");
    EXPECT_EQ(Panel(2), "Time: 0:00:01.000");
    EXPECT_EQ(FormMain->FrameSize, 4);
    EXPECT_EQ(FormMain->SampleCount, 8000);
    // The folder is kept with its closing slash, so a bare file name can be appended to it
    // directly.
    EXPECT_EQ(FormMain->WavFolder.toStdString(), dir.path().string() + "/");
}

TEST_F(ProgramTest, UnknownTypeIsRefusedAndTheNextArgumentStillOpens) {
    // The capital extension is deliberate: file types are recognised whatever the case of their
    // letters.
    const QString wav = StereoSecond("b.WAV");
    ui.AnswerBox(platform::IDOK);
    // notes.txt is never created. The refusal still speaks of the type and not of a missing file,
    // so the name alone decides, and the loop over the arguments goes on to the next one.
    Start({dir.file("notes.txt"), wav});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Unknown filetype. Tromvale does accept only the\n"));
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(FormMain->WavFileName, wav);
}

TEST_F(ProgramTest, BoxesOfTheCommandLineAreCentredOnTheScreenUntilTheWindowIsThere) {
    std::vector<QWidget*> parents;
    // Stands in for the scripted answers here. The parent has to be asked for at the moment a box
    // comes up, since the answer changes once the window is on the screen.
    platform::SetMessageBoxHandler([&parents](const platform::MessageBoxCall&) {
        parents.push_back(platform::MessageBoxParent(FormMain));
        return int(platform::IDOK);
    });
    Start({dir.file("notes.txt")});
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0], nullptr) << "the main window has no place on the screen yet";

    // show() returns before the window system has put the window up; without this wait the second
    // box could still find no parent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    FormMain->OpenFileByType(dir.file("notes.txt"));
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[1], FormMain) << "once it shows, boxes are centred over it";
    EXPECT_EQ(platform::MessageBoxParent(nullptr), nullptr);
}

// "Auto-open last WAV file" reopens the last sound only when the command line
// names nothing: a file named there is what the user asked for.
TEST_F(ProgramTest, TheLastSoundIsReopenedOnlyWithoutFilesOnTheCommandLine) {
    const QString first = StereoSecond("first.wav");
    const QString last = StereoSecond("last.wav");
    const QString voices = StereoSecond("voices.wav");
    const QString session = dir.file("night.evp");
    // The second line of a session file names its sound. That is how voices.wav gets opened in the
    // session cases, although no argument mentions it.
    WriteBytes(session.toStdString(), "# Tromvale 2.0 session file\n" + voices.toStdString() +
                                          "\n[NextSequence]\n2024 03 05 14 07 09\nanyone?\n\n10 20 1 0 ka\n");
    const QString numbers = dir.file("numbers.pcm");
    // The length is given because the text holds zero bytes; built from the bare literal, the
    // string would end after the first byte.
    WriteBytes(numbers.toStdString(), std::string("\x01\x00\x02\x00", 4));
    // Arguments are opened in order and the last one decides: {last, first} ends with first.wav,
    // and a session after a sound replaces that sound by its own. The random-source case expects
    // no sound, since naming any file is enough to keep last.wav closed.
    const struct {
        const char* what;
        QStringList arguments;
        QString sound;
        QString session;
        int source;
    } cases[] = {
        {"nothing named", {}, last, {}, RndSrcProgram},
        {"a sound", {first}, first, {}, RndSrcProgram},
        {"two sounds", {last, first}, first, {}, RndSrcProgram},
        {"a session", {session}, voices, session, RndSrcProgram},
        {"a sound, then a session", {first, session}, voices, session, RndSrcProgram},
        {"a random-source file", {numbers}, {}, {}, RndSrcFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is a program start of its own. Without new forms the sound, session and random
        // source of the case before would still be loaded.
        DestroyForms();
        CreateProgramForms();
        UseSettingsFile(dir, "[INPUTSOURCE]\r\nAutoOpenLastWavFile=1\r\nLastWavFilePath=" + last.toStdString() + "\r\n");
        Start(c.arguments);
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(FormMain->WavFileName, c.sound);
        EXPECT_EQ(FormMain->SessionFileName, c.session);
        // The session file above holds one [NextSequence] block, hence one entry.
        EXPECT_EQ(FormMain->SequenceCount, c.session.isEmpty() ? 0 : 1);
        EXPECT_EQ(FormMain->RandomSource, c.source);
    }
}

TEST_F(ProgramTest, LastSoundThatNoLongerExistsIsSkippedSilently) {
    UseSettingsFile(dir, "[INPUTSOURCE]\r\nAutoOpenLastWavFile=1\r\nLastWavFilePath=" +
                             dir.file("gone.wav").toStdString() + "\r\n");
    Start();
    // The name is still remembered although nothing was opened. No answer is queued, so a box
    // about the missing file would fail the test.
    EXPECT_EQ(FormMain->LastWavFile, dir.file("gone.wav"));
    EXPECT_FALSE(FormMain->WavLoaded);
}

TEST_F(ProgramTest, DroppedFilesArriveAsOneMessageInOrder) {
    Start();
    const QString a = StereoSecond("a.wav");
    const QString b = StereoSecond("b.wav");
    // Allocated with new because postEvent takes ownership and the event loop deletes it after
    // delivery; an event on the stack would be freed wrongly.
    auto* drop = new platform::MessageEvent(platform::WM_DROPFILES, 0, 0);
    drop->Files = {a, b};
    QCoreApplication::postEvent(FormMain, drop);
    EXPECT_FALSE(FormMain->WavLoaded) << "handled only when the loop runs";
    platform::ProcessMessages();
    // Both files are opened one after the other from the one message, so the later one remains.
    EXPECT_EQ(FormMain->WavFileName, b);
}

TEST_F(ProgramTest, SoundArrivingWhileADeviceIsBusyIsNotOpened) {
    const QString first = StereoSecond("first.wav");
    Start({first});
    // Compared by address below: a reload into a new buffer would pull the samples away from a
    // device that is still reading them, even if the name stayed the same.
    const std::uint8_t* inUse = FormMain->SampleData.get();
    FormMain->PlayState = psPlayWav;
    FormMain->OpenFileByType(StereoSecond("second.wav"));
    EXPECT_EQ(FormMain->WavFileName, first);
    EXPECT_EQ(FormMain->SampleData.get(), inUse);
    // No device is really playing. The state is put back so that the forms are not destroyed in
    // the middle of a pretended playback.
    FormMain->PlayState = psIdle;
}

TEST_F(ProgramTest, MissingFileIsReportedAndLeavesNoSound) {
    const QString first = StereoSecond("first.wav");
    Start({first});
    ui.AnswerBox(platform::IDOK);
    // Unlike a refusal while a device is busy, a failed open does not bring the previous sound
    // back: first.wav is closed and the caption returns to the bare program name.
    FormMain->OpenWavFile(dir.file("missing.wav"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can't open WAV file '" + dir.file("missing.wav") + "'.");
    EXPECT_FALSE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->windowTitle(), "Tromvale 2.5");
    EXPECT_EQ(Panel(0), "Sample:");
}

TEST_F(ProgramTest, FormatsItCannotProcessAreRefused) {
    Start();
    // Each case breaks one rule: 24 bits, three channels, a rate of zero, 12 bits.
    struct Case { int channels, bits, rate; } cases[] = {{1, 24, 8000}, {3, 16, 8000}, {1, 16, 0}, {2, 12, 8000}};
    for (const Case& c : cases) {
        const QString path = dir.file("odd.wav");
        // 48 bytes divide into whole frames for these formats, for instance 16 frames of 3 bytes
        // or 8 frames of 6, so a broken last frame cannot be the reason for the refusal.
        WriteBytes(path.toStdString(), MinimalWav(c.channels, c.bits, c.rate, std::string(48, '\0')));
        ui.AnswerBox(platform::IDOK);
        EXPECT_EQ(FormMain->LoadWavFile(path), 1);
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().text, kPcmRefusal) << c.channels << "/" << c.bits << "/" << c.rate;
        EXPECT_FALSE(FormMain->WavLoaded);
        // A refused header must not leave its size behind, or later code would count on samples
        // that were never loaded.
        EXPECT_EQ(FormMain->DataSize, 0);
    }
}

TEST_F(ProgramTest, ChangedSoundQuestionOnOpen) {
    const QString first = StereoSecond("first.wav");
    const QString second = StereoSecond("second.wav");
    Start({first});

    // Set by hand in place of a real edit; this flag is what makes opening another sound ask
    // first.
    FormMain->WavModified = true;
    ui.AnswerBox(platform::IDCANCEL);
    FormMain->OpenWavFile(second);
    EXPECT_EQ(ui.boxes.back().caption, "Warning");
    EXPECT_EQ(ui.boxes.back().text, "The current WAV file has been changed. Do you want to save the changes?");
    EXPECT_EQ(ui.boxes.back().flags, platform::MB_ICONQUESTION | platform::MB_YESNOCANCEL);
    EXPECT_EQ(FormMain->WavFileName, first);
    EXPECT_TRUE(FormMain->WavModified);

    // No gives up the changes and goes on, where Cancel above stopped the whole opening. The flag
    // has to be cleared as well, or the new sound would count as changed.
    ui.AnswerBox(platform::IDNO);
    FormMain->OpenWavFile(second);
    EXPECT_EQ(FormMain->WavFileName, second);
    EXPECT_FALSE(FormMain->WavModified);
}

TEST_F(ProgramTest, SaveWritesTheSoundAndRenamesTheWindow) {
    Start({StereoSecond("first.wav")});
    FormMain->WavModified = true;
    // Given without an extension to show that ".wav" is added to the name before it is used for
    // the file, the caption and WavFileName.
    const QString target = dir.file("saved");
    ui.AnswerFile(target);
    EXPECT_EQ(FormMain->SaveWavAs(false), 0);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Save WAV file...");
    EXPECT_EQ(ui.fileDialogs[0].fileName, FormMain->WavFolder + "first.wav");
    EXPECT_EQ(FormMain->WavFileName, target + ".wav") << "the default extension is appended";
    EXPECT_FALSE(FormMain->WavModified);
    EXPECT_EQ(FormMain->windowTitle(), "saved.wav - Tromvale 2.5");
    EXPECT_TRUE(fs::exists(dir.path() / "saved.wav"));
}

TEST_F(ProgramTest, ASoundWhoseCuesShareAnIdIsSavedAsItWasLoaded) {
    using namespace riff_bytes;
    // Three of the four cues have the id 4, so the id alone cannot tell which label belongs where.
    // The texts are matched by order: the second group for id 4 (length 2, "mark", "second",
    // "two") goes to the second cue with that id, CueArray[1], and the third group goes to
    // CueArray[3], behind the cue with id 9. The empty labels and notes are spelled out because
    // the written file contains them too.
    const std::string file =
        Riff(Fmt(1, 8000, 16) + Chunk("data", std::string(20, '\x02')) + Cue({{4, 0}, {4, 3}, {9, 5}, {4, 7}}) +
             List("adtl", Ltxt(4, 3, "rgn ") + Labl(4, "first") + Note(4, "") + Ltxt(4, 2, "mark") +
                              Labl(4, "second") + Note(4, "two") + Ltxt(9, 0, "rgn ") + Labl(9, "") + Note(9, "") +
                              Ltxt(4, 1, "rgn ") + Labl(4, "") + Note(4, "last")));
    const QString path = dir.file("shared.wav");
    WriteBytes(path.toStdString(), file);
    Start({path});
    ASSERT_EQ(FormMain->CueCount, 4);
    EXPECT_EQ(FormMain->CueArray[0].Label, "first");
    EXPECT_EQ(FormMain->CueArray[1].Label, "second");
    EXPECT_EQ(FormMain->CueArray[1].Purpose, "mark");
    EXPECT_EQ(FormMain->CueArray[3].Note, "last");
    const QString saved = dir.file("saved.wav");
    ASSERT_EQ(FormMain->WriteWavFile(saved, wwWholeSound), 0);
    // Compares the whole file, so the order of the chunks, their padding and the shared ids must
    // survive loading and saving unchanged.
    EXPECT_EQ(ReadBytes(saved.toStdString()), file);
}

TEST_F(ProgramTest, SaveIntoAMissingFolderIsRefusedAndKeepsTheState) {
    const QString first = StereoSecond("first.wav");
    Start({first});
    FormMain->WavModified = true;
    // The folder part does not exist, so the file cannot even be created. Name and changed flag
    // must stay, or the user would lose the chance to save elsewhere.
    const QString target = dir.file("no-such-folder/x.wav");
    ui.AnswerFile(target);
    ui.AnswerBox(platform::IDOK);
    EXPECT_EQ(FormMain->SaveWavAs(false), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can't open WAV file '" + target + "' for writing.");
    EXPECT_EQ(FormMain->WavFileName, first);
    EXPECT_TRUE(FormMain->WavModified);
}

TEST_F(ProgramTest, SaveOverSomethingThatIsNoFileLeavesItAndNoPartialFile) {
    Start({StereoSecond("first.wav")});
    // A folder of that name cannot be replaced by the finished file.
    fs::create_directory(dir.path() / "taken.wav");
    // Makes the folder non-empty, and its content shows afterwards that nothing in it was touched.
    WriteBytes(dir.path() / "taken.wav" / "inside", "keep");
    FormMain->WavModified = true;
    const QString target = dir.file("taken.wav");
    ui.AnswerFile(target);
    ui.AnswerBox(platform::IDOK);
    EXPECT_EQ(FormMain->SaveWavAs(false), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can't open WAV file '" + target + "' for writing.");
    EXPECT_TRUE(FormMain->WavModified);
    EXPECT_EQ(ReadBytes(dir.path() / "taken.wav" / "inside"), "keep");
    int files = 0;
    // The iterator does not descend into folders, so "inside" is not counted and a leftover
    // temporary file would raise the count to 2.
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << "only first.wav; the temporary file was removed";
}

TEST_F(ProgramTest, OnlyARegularFileOpensAsASound) {
    // Opening a FIFO that has no writer blocks, and /dev/zero never ends. A loader that did not
    // check the kind of file first would hang here, so the test has a time limit.
    const Deadline deadline(30);
    const QString real = StereoSecond("real.wav");
    // Links are followed: one that leads to a regular file loads, while those that lead nowhere or
    // to a device are refused like the thing they name.
    fs::create_symlink(real.toStdString(), dir.path() / "link.wav");
    fs::create_symlink(dir.path() / "gone.wav", dir.path() / "dangling.wav");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.wav").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder.wav");
    fs::create_symlink("/dev/zero", dir.path() / "zero.wav");
    Start();
    const struct {
        const char* name;
        bool loads;
    } cases[] = {
        {"link.wav", true}, {"dangling.wav", false}, {"fifo.wav", false}, {"folder.wav", false}, {"zero.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(c.name);
        if (!c.loads) ui.AnswerBox(platform::IDOK);
        EXPECT_EQ(FormMain->LoadWavFile(path), c.loads ? 0 : 1);
        EXPECT_EQ(FormMain->WavLoaded, c.loads);
        if (c.loads) {
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(FormMain->SampleCount, 8000);
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, "Can't open WAV file '" + path + "'.");
            EXPECT_EQ(ui.boxes[0].caption, "Error");
        }
        // Emptied for each case, because the checks above count the boxes of one load only.
        ui.boxes.clear();
    }
}

TEST_F(ProgramTest, CaptionAfterSaveAsShowsANonUtf8NameAsOpenDoes) {
    Start({StereoSecond("first.wav")});
    FormMain->WavModified = true;
    // The single byte E9 is é in Latin-1 but not valid UTF-8. Such a name must still reach the
    // disk byte for byte, while the caption shows a readable letter.
    const QString target = platform::TextFromBytes(dir.path().string() + "/caf\xE9.wav");
    ui.AnswerFile(target);
    ASSERT_EQ(FormMain->SaveWavAs(false), 0);
    const QString afterSave = FormMain->windowTitle();
    EXPECT_TRUE(afterSave.startsWith(QString::fromUtf8("caf\u00E9.wav - "))) << afterSave.toStdString();
    FormMain->OpenWavFile(target);
    // Saving and opening set the caption on different paths, and both must show the same name in
    // the same way.
    EXPECT_EQ(afterSave, FormMain->windowTitle());
}

TEST_F(ProgramTest, ASaveWhoseSyncOrRenameFailsKeepsTheOldFile) {
    const QString path = StereoSecond("voices.wav");
    const std::string old = ReadBytes(path.toStdString());
    Start({path});
    // Makes the sound in memory differ from the file, so that old and new content can be told
    // apart after each attempt.
    FormMain->SampleData[0] = 0x7F;
    FormMain->WavModified = true;
    // The body leaves everything as it found it, with the file old, the sound still changed and
    // the boxes cleared, so it can run again for the next failing call.
    WithEachSaveCallFailing([&] {
        ui.AnswerFile(path);
        ui.AnswerBox(platform::IDOK);
        EXPECT_EQ(FormMain->SaveWavAs(false), 1);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Can't write to WAV file '" + path + "'.");
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
        EXPECT_TRUE(FormMain->WavModified);
        EXPECT_EQ(ReadBytes(path.toStdString()), old);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"voices.wav"}) << "no temporary file";
        ui.boxes.clear();
    });
    // Begins recording only after the failing attempts, so just the one successful save is
    // counted.
    SaveCalls calls;
    ui.AnswerFile(path);
    EXPECT_EQ(FormMain->SaveWavAs(false), 0);
    EXPECT_FALSE(FormMain->WavModified);
    // The same format and samples, the first sample byte changed.
    std::string want = old.substr(12, old.find("data") + 8 + std::size_t(FormMain->DataSize) - 12);
    // The offset is searched again because cutting off 12 bytes moved it; the 8 skips the chunk's
    // id and size, which leads to the first sample byte.
    want[want.find("data") + 8] = '\x7F';
    EXPECT_EQ(ReadBytes(path.toStdString()).substr(12, want.size()), want);
    ASSERT_EQ(calls.renamed.size(), 1u);
    EXPECT_TRUE(calls.EveryRenameWasSynced()) << "the new file is on the disk before it replaces the old one";
}

TEST_F(ProgramTest, CancelledCloseKeepsTheProgramRunning) {
    Start({StereoSecond("first.wav")});
    FormMain->WavModified = true;
    ui.AnswerBox(platform::IDCANCEL);
    // close() returns false when the question is cancelled, and the window with its sound stays
    // usable.
    EXPECT_FALSE(FormMain->close());
    EXPECT_TRUE(FormMain->FormAlive);
    EXPECT_TRUE(FormMain->WavLoaded);

    ui.AnswerBox(platform::IDNO);
    EXPECT_TRUE(FormMain->close());
    EXPECT_FALSE(FormMain->FormAlive);
    // The form object outlives close() until TearDown, so its fields can still be read: the
    // samples are released, but the name for the next start is kept.
    EXPECT_FALSE(FormMain->SampleData);
    EXPECT_EQ(FormMain->LastWavFile, dir.file("first.wav"));
}

TEST_F(ProgramTest, OpensTheShippedExampleWithItsCuesAndLabels) {
    const QString example = QStringLiteral(TROMVALE_SOURCE_DIR "/examples/phrase.wav");
    Start({example});
    ASSERT_TRUE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->windowTitle(), "phrase.wav - Tromvale 2.5");
    EXPECT_EQ(Panel(0), QString::fromUtf8("Sample: 22050 Hz \u00B7 16 Bit \u00B7 Mono"));
    EXPECT_EQ(Panel(1), "Cues: 5");
    ASSERT_EQ(FormMain->CueCount, 5);
    const char* words[] = {"can", "you", "hear", "me", "now"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(FormMain->CueArray[i].Label, words[i]);
        // The chunk stores four characters with a blank as padding, "rgn "; the field holds the
        // text without it.
        EXPECT_EQ(FormMain->CueArray[i].Purpose, "rgn");
        EXPECT_GT(FormMain->CueArray[i].Length, 0);
    }
    // The relative name puts the picture into the folder the test runs in, not into the temporary
    // one.
    EXPECT_TRUE(FormMain->grab().save("main_window_example.png"));
}

TEST_F(ProgramTest, SessionAndRandomSourceFilesAreNotRefusedAsUnknown) {
    Start();
    // A session name that does not exist yet starts a new session under it.
    FormMain->OpenFileByType(dir.file("answers.EVP"));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(FormMain->SessionFileName, dir.file("answers.EVP"));
    EXPECT_EQ(FormMain->EditSessionFile->text(), "answers.EVP");
    EXPECT_EQ(FormMain->SessionFolder.toStdString(), dir.path().string() + "/");
}

TEST_F(ProgramTest, ASessionFileOnTheCommandLineOpensWithItsSound) {
    const QString sound = StereoSecond("voices.wav");
    const QString session = dir.file("night.EVP");
    // After the header and the sound's path comes one entry: the stamp for 5 March 2024 14:07:09,
    // the question, a blank line and a segment line that ends in its label "ka".
    WriteBytes(session.toStdString(), "# Tromvale 2.0 session file\n" + sound.toStdString() +
                                          "\n[NextSequence]\n2024 03 05 14 07 09\nanyone?\n\n10 20 1 0 ka\n");
    Start({session});
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(FormMain->WavFileName, sound);
    EXPECT_EQ(FormMain->SessionFileName, session);
    EXPECT_EQ(FormMain->SequenceCount, 1);
    EXPECT_EQ(FormMain->EditQuestion->text(), "anyone?");
    EXPECT_EQ(FormMain->MemoCueLabels->toPlainText(), "ka");
    EXPECT_EQ(FormMain->SessionFolder.toStdString(), dir.path().string() + "/");
}

TEST_F(ProgramTest, ASessionWithEntriesIsClosedWithItsSound) {
    const QString first = StereoSecond("first.wav");
    Start({first});
    FormMain->SessionWavName = first;
    FormMain->SessionRecordMode = true;
    // An entry built by hand in place of a recording. Head, tail and current must all point to it
    // and the count must be 1, because the session code relies on them agreeing. The form takes
    // over both objects, so the test does not delete them.
    auto* entry = new TFormMain::SEQUENCE;
    entry->Segments = new TFormMain::SEGMENT;
    FormMain->SessionHead = FormMain->SessionTail = FormMain->SessionCurrent = entry;
    FormMain->SequenceCount = 1;
    FormMain->SessionModified = true;

    // One answer is enough: the sound itself is unchanged, so only the session asks.
    ui.AnswerBox(platform::IDNO);
    FormMain->OpenWavFile(StereoSecond("second.wav"));
    EXPECT_EQ(ui.boxes.back().text, "The current session has been changed. Do you want to save the changes?");
    EXPECT_EQ(FormMain->SequenceCount, 0);
    EXPECT_EQ(FormMain->SessionHead, nullptr);
    EXPECT_TRUE(FormMain->SessionWavName.isEmpty());
    EXPECT_FALSE(FormMain->SessionRecordMode);
    EXPECT_EQ(FormMain->EditSequence->text(), "0/0");
}

TEST_F(ProgramTest, ASessionWithoutEntriesStaysWhenTheSoundChanges) {
    Start({StereoSecond("first.wav")});
    // Record mode and a file name alone do not tie a session to its sound; with no entries there
    // are no segments that refer to it, so nothing is asked and nothing is closed.
    FormMain->SessionRecordMode = true;
    FormMain->SessionFileName = dir.file("answers.evp");
    FormMain->OpenWavFile(StereoSecond("second.wav"));
    EXPECT_TRUE(FormMain->SessionRecordMode);
    EXPECT_EQ(FormMain->SessionFileName, dir.file("answers.evp"));
}

// The process works in another folder while it lives.
class WorkingFolder {
public:
    // The old folder is noted in the initialiser, before the body changes it. The working folder
    // belongs to the whole process, so leaving it changed would affect every later test.
    explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before_); }
    // A copy would switch the folder back a second time, possibly while another object still needs
    // its own.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path before_;
};

// A name given relative to the folder the program started in names the file
// there, also once the working folder has changed, and is kept absolute, so
// that a start from another folder finds the same files.
TEST_F(ProgramTest, RelativeNamesAreKeptAsTheFilesOfTheStartFolder) {
    // Declared ahead of the WorkingFolder below and so destroyed after it: the process has left
    // the folder before its TempDir goes away.
    TempDir elsewhere, home;
    fs::create_directory(dir.path() / "sub");
    const QString phrase = StereoSecond("phrase.wav");
    const QString voices = StereoSecond("sub/voices.wav");
    const QString numbers = dir.file("numbers.pcm");
    WriteBytes(numbers.toStdString(), std::string("\x01\x00\x02\x00", 4));
    const QString settings = UseSettingsFile(home);
    const QString folder = dir.file("");
    {
        WorkingFolder started(dir.path());
        // SetUp created its forms in the folder the tests run in. They are made anew here so that
        // dir counts as the folder the program started in.
        DestroyForms();
        CreateProgramForms();
        // The setting belongs to the form, so newly created forms need it again, or the names
        // would be saved elsewhere.
        FormMain->SettingsFile = {settings, false};
        Start({"./phrase.wav"});
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(FormMain->WavFileName, phrase);
        EXPECT_EQ(FormMain->windowTitle(), "phrase.wav - Tromvale 2.5");
        EXPECT_EQ(FormMain->WavFolder, folder);
    }
    WorkingFolder moved(elsewhere.path());
    // Can live on the stack, since the handler is called directly and no event queue takes
    // ownership.
    platform::MessageEvent drop(platform::WM_DROPFILES, 0, 0);
    // Neither name exists under the present working folder; they are found only if they are joined
    // to the start folder.
    drop.Files = {"numbers.pcm", "sub/../sub/voices.wav"};
    FormMain->WMDropFiles(drop);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(FormMain->RandomSource, RndSrcFile);
    EXPECT_EQ(FormMain->RandomSourceFile, numbers);
    EXPECT_EQ(FormMain->RandomFileFolder, folder);
    // The leading "./" above was dropped, but ".." stays: if sub were a link, "sub/.." would be
    // the parent of its target, and a shortened path could name another file.
    EXPECT_EQ(FormMain->WavFileName, folder + "sub/../sub/voices.wav") << "links are not resolved";
    EXPECT_EQ(FormMain->WavFolder, folder + "sub/../sub/");
    // Closing is what writes the settings, so the file is read only after it.
    FormMain->close();
    const platform::IniFile saved(settings.toStdString());
    EXPECT_EQ(saved.ReadString("INPUTSOURCE", "LastWavFilePath", ""), (folder + "sub/../sub/voices.wav").toStdString());
    EXPECT_EQ(saved.ReadString("RANDOMSOURCE", "RandomSourceFile", ""), numbers.toStdString());

    // Started from elsewhere, everything named then is found again.
    DestroyForms();
    CreateProgramForms();
    FormMain->SettingsFile = {settings, false};
    // No arguments and a different working folder: sound and random source can come only from the
    // absolute names in the settings file.
    Start();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(FormMain->WavLoaded);
    EXPECT_EQ(FormMain->WavFileName, folder + "sub/../sub/voices.wav");
    EXPECT_EQ(FormMain->RandomSource, RndSrcFile);
    EXPECT_EQ(FormMain->RandomSourceFile, numbers);
}

// A session begun on a sound named relatively holds the sound's whole name,
// and opens with it from any folder.
TEST_F(ProgramTest, ASessionOfARelativelyNamedSoundOpensFromAnotherFolder) {
    TempDir elsewhere;
    const QString phrase = StereoSecond("phrase.wav");
    const QString session = dir.file("night.evp");
    {
        WorkingFolder started(dir.path());
        DestroyForms();
        CreateProgramForms();
        // night.evp does not exist yet, so it begins a new session under that name, on the sound
        // opened just before it.
        Start({"phrase.wav", "night.evp"});
        EXPECT_EQ(FormMain->SessionFileName, session);
        EXPECT_EQ(FormMain->SessionFolder, dir.file(""));
        // The entry dialog is modal and would block BeginSessionSequence, so its answer is
        // prepared first and types the question while the dialog is up.
        ui.AnswerModal([](QDialog&) {
            FormSessionEdit->EditString->setText("anyone?");
            return int(platform::mrOk);
        });
        ASSERT_TRUE(FormMain->BeginSessionSequence());
        ui.AnswerFile(session);
        ASSERT_EQ(FormMain->SaveSessionFile(false), 0);
        ASSERT_EQ(ui.fileDialogs.size(), 1u);
        EXPECT_EQ(ui.fileDialogs[0].fileName, session) << "the dialog proposes the whole name";
    }
    // The line break in front makes sure the line begins with the absolute path, so a longer line
    // that merely ends in it would not pass. Saved lines end in "\r\n", while the sessions written
    // by hand above use "\n" and load as well.
    EXPECT_NE(ReadBytes(session.toStdString()).find("\n" + phrase.toStdString() + "\r\n"), std::string::npos);

    WorkingFolder moved(elsewhere.path());
    DestroyForms();
    CreateProgramForms();
    Start({session});
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(FormMain->WavFileName, phrase);
    EXPECT_EQ(FormMain->SequenceCount, 1);
    EXPECT_EQ(FormMain->EditQuestion->text(), "anyone?");
}

TEST(WaitCursor, RestoresTheDefaultCursorAlsoOnAnException) {
    try {
        CWaitCursor wait;
        EXPECT_EQ(platform::ScreenCursor(), platform::crHourGlass);
        // Leaves the scope without reaching its end, so only the destructor of wait can restore
        // the cursor.
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(platform::ScreenCursor(), platform::crDefault);
    // Qt keeps override cursors on a stack; null shows that each one set was also taken off, not
    // just covered by a default cursor.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
