// Opening, saving and closing session files through the main window, as
// the session buttons, the menu and the command line reach them.

#include "session_fixture.h"

#include "app/settings.h"
#include "platform/application.h"
#include "platform/byte_text.h"
#include "session/session_format.h"

#include <sys/stat.h>

#include <QTest>
#include <filesystem>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string Lines(std::initializer_list<std::string> lines, const std::string& end = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
}

const std::string kHeader20 = std::string(kSessionFileHeader);

class SessionFilesTest : public SessionFixture {
protected:
    // A session file beside the sound; line 2 names the loaded sound unless told.
    QString SessionFile(const std::string& name, const std::string& bytes) {
        const QString path = dir.file(name);
        WriteBytes(path.toStdString(), bytes);
        return path;
    }
    std::string Sound() const { return wavPath.toStdString(); }

    std::string TwoEntries(const std::string& header = kHeader20, const std::string& end = "\r\n") const {
        return Lines({header, Sound(), "[NextSequence]", "2024 03 05 14 07 09", "Is anybody here?", "yes",
                      "120 35 1 3 ka", "401 36 2 11 [FADE] lo", "[NextSequence]", "2024 03 05 14 08 10", "", "",
                      "7 8 1 2 "},
                     end);
    }

    static std::vector<SegmentSpec> Segments(const TFormMain::SEQUENCE* e) {
        std::vector<SegmentSpec> out;
        for (const TFormMain::SEGMENT* s = e->Segments; s; s = s->Next)
            out.push_back({s->Position, s->Length, s->Number, s->Label, s->CrossFade, s->SegmentIndex});
        return out;
    }
    static void ExpectSegments(const TFormMain::SEQUENCE* e, const std::vector<SegmentSpec>& want) {
        const std::vector<SegmentSpec> got = Segments(e);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].Position, want[i].Position);
            EXPECT_EQ(got[i].Length, want[i].Length);
            EXPECT_EQ(got[i].Number, want[i].Number);
            EXPECT_EQ(got[i].Label, want[i].Label);
            EXPECT_EQ(got[i].CrossFade, want[i].CrossFade);
            EXPECT_EQ(got[i].SegmentIndex, want[i].SegmentIndex);
        }
    }

    // The session button Open, answered with this file.
    void OpenWithButton(const QString& path) {
        ui.AnswerFile(path);
        f->ButtonOpenSessionFile->click();
    }
};

TEST_F(SessionFilesTest, EveryVersionOpensWithItsEntriesTextsAndSegments) {
    struct Case {
        std::string header;
        std::string end;
        std::int32_t index1, index2;
    } cases[] = {
        {"# Tromvale 2.0 session file - do not edit unless you know exactly what you do!", "\r\n", 3, 11},
        {"# Tromvale 1.6 session file", "\n", 3, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        OpenWithButton(SessionFile("night.evp", TwoEntries(c.header, c.end)));
        ASSERT_EQ(f->SequenceCount, 2);
        EXPECT_EQ(f->SessionFileName, dir.file("night.evp"));
        EXPECT_EQ(f->SessionWavName, wavPath);
        EXPECT_EQ(f->SessionCurrent, f->SessionHead);
        EXPECT_EQ(f->SequenceIndex, 0);
        EXPECT_EQ(f->SessionHead->Question, "Is anybody here?");
        EXPECT_EQ(f->SessionHead->Answer, "yes");
        ExpectSegments(f->SessionHead, {{120, 35, 1, "ka", false, c.index1}, {401, 36, 2, "lo", true, c.index2}});
        EXPECT_EQ(f->SessionTail->Prev, f->SessionHead);
        EXPECT_EQ(f->SessionTail->Question, "");
        ExpectSegments(f->SessionTail, {{7, 8, 1, "", false, 2}});
        // The view shows the first entry; reading changed nothing to save.
        EXPECT_EQ(f->EditSequence->text(), "1/2");
        EXPECT_EQ(f->EditSessionFile->text(), "night.evp");
        EXPECT_EQ(f->EditQuestion->text(), "Is anybody here?");
        EXPECT_EQ(f->EditDateTime->text(), "05.03.2024 14:07:09");
        EXPECT_EQ(f->MemoCueLabels->toPlainText(), "kalo");
        EXPECT_FALSE(f->SessionModified);
        EXPECT_FALSE(f->ButtonSaveSessionFile->isEnabled());
        EXPECT_TRUE(f->ButtonSessionNext->isEnabled());
        EXPECT_TRUE(f->ButtonSessionWav->isEnabled());
        EXPECT_TRUE(ui.boxes.empty());
        f->CloseSession();
    }
}

TEST_F(SessionFilesTest, AVersion10FileHasNoSegmentIndexAndIsSavedAs20) {
    const QString path = SessionFile("old.evp", Lines({"# Tromvale 1.0 session file", Sound(), "[NextSequence]",
                                                       "2003 01 02 03 04 05", "q", "a", "10 20 1 ka",
                                                       "30 40 3 [FADE] lo"},
                                                      "\n"));
    f->OpenSessionFile(path);
    ASSERT_EQ(f->SequenceCount, 1);
    ExpectSegments(f->SessionHead, {{10, 20, 1, "ka", false, -1}, {30, 40, 3, "lo", true, -1}});

    f->SessionModified = true;
    ui.AnswerFile(path);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_EQ(ReadBytes(path.toStdString()), Lines({kHeader20, Sound(), "[NextSequence]", "2003 01 02 03 04 05", "q",
                                                    "a", "10 20 1 -1 ka", "30 40 3 -1 [FADE] lo"}));
}

TEST_F(SessionFilesTest, AnnotatedAndSavedSessionReopensWithTheSameBytes) {
    const QString path = SessionFile("night.evp", TwoEntries());
    f->OpenSessionFile(path);
    f->ButtonSessionNext->click();
    // Typing into the answer marks the session changed and enables Save at once.
    f->EditAnswer->insert("a whisper");
    EXPECT_TRUE(f->SessionModified);
    EXPECT_TRUE(f->ButtonSaveSessionFile->isEnabled());
    EXPECT_TRUE(f->MenuSessionSave->isEnabled());

    ui.AnswerFile(path);
    f->MenuSessionSave->trigger();
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Save session file...");
    // A named session still shows the dialog, preset to its name, and
    // overwrites without a question.
    EXPECT_EQ(ui.fileDialogs[0].fileName, path);
    EXPECT_FALSE(ui.fileDialogs[0].overwritePrompt);
    EXPECT_FALSE(f->SessionModified);
    EXPECT_FALSE(f->ButtonSaveSessionFile->isEnabled());
    EXPECT_TRUE(ui.boxes.empty());

    std::string want = TwoEntries();
    want.replace(want.find("\r\n\r\n7 8"), 6, "\r\na whisper\r\n7 ");
    const std::string saved = ReadBytes(path.toStdString());
    EXPECT_EQ(saved, want);

    f->CloseSession();
    f->OpenSessionFile(path);
    f->SessionModified = true;
    ui.AnswerFile(path);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_EQ(ReadBytes(path.toStdString()), saved);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2) << "the sound and the session file, no temporary file";
}

TEST_F(SessionFilesTest, ANameThatDoesNotExistStartsAnEmptyNamedSession) {
    f->OpenSessionFile(dir.file("new.evp"));
    EXPECT_EQ(f->SessionFileName, dir.file("new.evp"));
    EXPECT_EQ(f->EditSessionFile->text(), "new.evp");
    EXPECT_EQ(f->SequenceCount, 0);
    EXPECT_TRUE(ui.boxes.empty());
    // A folder under that name reads as nothing as well.
    fs::create_directory(dir.path() / "folder.evp");
    f->OpenSessionFile(dir.file("folder.evp"));
    EXPECT_EQ(f->SessionFileName, dir.file("folder.evp"));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SessionFilesTest, AnUnknownHeaderIsRefusedAndLeavesAnEmptyUnnamedSession) {
    for (const std::string& bytes : {std::string(), std::string("# tromvale 2.0 session file\r\n"),
                                    std::string("RIFF\0\0\0\0WAVE", 12)}) {
        ui.AnswerBox(platform::IDOK);
        f->OpenSessionFile(SessionFile("bad.evp", bytes));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Invalid session file.");
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
        EXPECT_EQ(f->SessionFileName, "");
        EXPECT_EQ(f->EditSessionFile->text(), "");
        EXPECT_EQ(f->SequenceCount, 0);
        ui.boxes.clear();
    }
}

TEST_F(SessionFilesTest, TheSameSoundIsNotLoadedAgainButAnotherSpellingIs) {
    f->WavModified = true;  // a reload would ask about the changes
    f->OpenSessionFile(SessionFile("a.evp", TwoEntries()));
    EXPECT_EQ(f->SequenceCount, 2);
    EXPECT_TRUE(f->WavModified);
    EXPECT_TRUE(ui.boxes.empty());
    f->CloseSession();

    // The loaded sound under another letter case: loaded anew (the changed
    // sound is given up first), and the session keeps the name it stores.
    const std::string upper = dir.file("VOICES.wav").toStdString();
    fs::copy_file(Sound(), upper);
    std::string bytes = TwoEntries();
    bytes.replace(bytes.find(Sound()), Sound().size(), upper);
    ui.AnswerBox(platform::IDNO);
    f->OpenSessionFile(SessionFile("b.evp", bytes));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "The current WAV file has been changed. Do you want to save the changes?");
    EXPECT_EQ(f->WavFileName.toStdString(), upper);
    EXPECT_EQ(f->SequenceCount, 2);
}

TEST_F(SessionFilesTest, AWindowsPathIsSearchedForAndKeptUntilTheSoundIsPicked) {
    const std::string windowsPath = "D:\\Sounds\\voices.wav";
    std::string bytes = TwoEntries();
    bytes.replace(bytes.find(Sound()), Sound().size(), windowsPath);
    const QString path = SessionFile("win.evp", bytes);

    // No: the session stays empty, without a file or sound name.
    ui.AnswerBox(platform::IDOK);  // the sound cannot be opened
    ui.AnswerBox(platform::IDNO);
    f->OpenSessionFile(path);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Can't open WAV file 'D:\\Sounds\\voices.wav'.");
    EXPECT_EQ(ui.boxes[1].caption, "Problem");
    EXPECT_EQ(ui.boxes[1].text,
              "The WAV file associated to this session can't be found.\n"
              "Perhaps it has been renamed or moved to another folder.\n"
              "Do you want to search for the missing WAV file now?");
    EXPECT_EQ(ui.boxes[1].flags, platform::MB_ICONQUESTION | platform::MB_YESNO);
    EXPECT_EQ(f->SequenceCount, 0);
    EXPECT_EQ(f->SessionFileName, "");
    EXPECT_EQ(f->SessionWavName, "");
    EXPECT_FALSE(f->WavLoaded) << "the sound was closed for the one that was not found";

    // Yes, and the sound picked: it becomes the session's sound, to be saved.
    ui.boxes.clear();
    ui.AnswerBox(platform::IDOK);
    ui.AnswerBox(platform::IDYES);
    ui.AnswerFile(wavPath);
    f->OpenSessionFile(path);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Open WAV file...");
    EXPECT_EQ(ui.fileDialogs[0].fileName, "voices.wav") << "the file name part of a Windows path";
    EXPECT_EQ(f->SequenceCount, 2);
    EXPECT_EQ(f->SessionWavName, wavPath);
    EXPECT_EQ(f->WavFolder.toStdString(), dir.path().string() + "/");
    EXPECT_TRUE(f->SessionModified);
    EXPECT_TRUE(f->ButtonSaveSessionFile->isEnabled());
    // The old file keeps its path until the session is saved.
    EXPECT_NE(ReadBytes(path.toStdString()).find(windowsPath), std::string::npos);
}

TEST_F(SessionFilesTest, AnEmptySoundLineLoadsNothing) {
    const QString path = SessionFile("nosound.evp", Lines({kHeader20, "", "[NextSequence]", "2024 03 05 14 07 09",
                                                           "q", "a", "1 2 1 0 "}));
    f->OpenSessionFile(path);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(f->SessionWavName, "");
    EXPECT_EQ(f->WavFileName, wavPath) << "the loaded sound stays";

    // Without a sound loaded either, nothing is asked.
    f->CloseSession();
    f->ClearWav();
    f->OpenSessionFile(path);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(f->SequenceCount, 1);
}

TEST_F(SessionFilesTest, ClosingAChangedSessionAsksAndCancelKeepsEverything) {
    Record("q1", {{1, 2}});
    ASSERT_TRUE(f->SessionModified);
    f->ToggleSessionRecordMode();

    ui.AnswerBox(platform::IDCANCEL);
    f->ButtonCloseSessionFile->click();
    EXPECT_EQ(ui.boxes.back().caption, "Warning");
    EXPECT_EQ(ui.boxes.back().text, "The current session has been changed. Do you want to save the changes?");
    EXPECT_EQ(ui.boxes.back().flags, platform::MB_ICONQUESTION | platform::MB_YESNOCANCEL);
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_TRUE(f->SessionModified);

    // Cancel in the save dialog cancels the close too.
    ui.AnswerBox(platform::IDYES);
    ui.AnswerFile("");
    f->MenuSessionNew->trigger();
    EXPECT_EQ(f->SequenceCount, 1);

    // No discards the changes and closes.
    ui.AnswerBox(platform::IDNO);
    f->MenuSessionNew->trigger();
    EXPECT_EQ(f->SequenceCount, 0);
    EXPECT_FALSE(f->SessionModified);
    EXPECT_FALSE(f->SessionRecordMode);
    EXPECT_EQ(f->SessionWavName, "");
    EXPECT_FALSE(f->ButtonCloseSessionFile->isEnabled());
    EXPECT_EQ(f->EditSequence->text(), "0/0");
}

TEST_F(SessionFilesTest, YesSavesAnUnnamedSessionUnderItsFirstStampWithTheExtensionAdded) {
    Record("q1", {{1, 2, 1, "ka"}});
    Record("q2", {{3, 4}});
    f->SessionHead->DateTime = "2024 03 05 14 07 09";
    f->SessionFolder = dir.file("sessions/");
    FormSettings->CheckBoxUseSeparateFolders->setChecked(true);

    ui.AnswerBox(platform::IDYES);
    ui.AnswerFile(dir.file("typed"));
    ASSERT_EQ(f->CloseSession(), 0);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].fileName, "20240305_140709");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, dir.file("sessions/"));
    EXPECT_EQ(f->SessionFolder.toStdString(), dir.path().string() + "/");
    const std::string saved = ReadBytes((dir.path() / "typed.evp").string());
    EXPECT_EQ(saved.substr(0, kHeader20.size() + 2 + Sound().size() + 2), Lines({kHeader20, Sound()}));
    EXPECT_NE(saved.find("\r\nq2\r\n\r\n3 4 1 0 \r\n"), std::string::npos);
    EXPECT_EQ(f->SequenceCount, 0);
    EXPECT_EQ(f->SessionFileName, "");
}

TEST_F(SessionFilesTest, AnUnnamedSessionWithoutEntriesOffersNoName) {
    // As the cut-back leaves a session whose only entry heard nothing.
    Record("q", {{1, 2}});
    f->FreeSessionList();
    f->ShowSessionSequence();
    ASSERT_EQ(f->SequenceCount, 0);
    ASSERT_TRUE(f->SessionModified);

    ui.AnswerFile("");
    EXPECT_EQ(f->SaveSessionFile(false), 1);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].fileName, "");
    // Closing a session without entries changes nothing, not even its name.
    f->SessionFileName = dir.file("kept.evp");
    EXPECT_EQ(f->CloseSession(), 0);
    EXPECT_EQ(f->SessionFileName, dir.file("kept.evp"));
    EXPECT_TRUE(f->SessionModified);
}

TEST_F(SessionFilesTest, ASaveThatCannotOpenItsFileKeepsTheOldFileAndTheChanges) {
    const QString path = SessionFile("night.evp", TwoEntries());
    f->OpenSessionFile(path);
    f->EditQuestion->setText("changed");
    Unwritable locked(dir.path() / "night.evp");
    if (!locked.ok) GTEST_SKIP() << "cannot make a file unwritable here";

    ui.AnswerFile(path);
    ui.AnswerBox(platform::IDRETRY);
    ui.AnswerBox(platform::IDCANCEL);
    EXPECT_EQ(f->SaveSessionFile(false), 1);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Can't open session file '" + path + "' for writing.");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_ICONERROR | platform::MB_RETRYCANCEL);
    EXPECT_EQ(ui.boxes[1].text, ui.boxes[0].text) << "Retry tried again";
    EXPECT_TRUE(f->SessionModified);
    EXPECT_TRUE(f->ButtonSaveSessionFile->isEnabled());
    EXPECT_EQ(ReadBytes(path.toStdString()), TwoEntries());
}

TEST_F(SessionFilesTest, RetrySavesOnceTheFolderCanBeWritten) {
    fs::create_directory(dir.path() / "ro");
    const QString path = dir.file("ro/night.evp");
    Record("q", {{1, 2}});
    auto locked = std::make_unique<Unwritable>(dir.path() / "ro");
    if (!locked->ok) GTEST_SKIP() << "cannot make a folder unwritable here";
    std::vector<QString> texts;
    platform::SetMessageBoxHandler([&](const platform::MessageBoxCall& call) {
        texts.push_back(call.text);
        locked.reset();  // the user makes room, then retries
        return int(platform::IDRETRY);
    });
    ui.AnswerFile(path);
    EXPECT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_EQ(texts, std::vector<QString>{"Can't open session file '" + path + "' for writing."});
    EXPECT_FALSE(f->SessionModified);
    EXPECT_TRUE(fs::exists(dir.path() / "ro" / "night.evp"));
}

TEST_F(SessionFilesTest, ADiskThatFillsWhileSavingKeepsTheOldFileAndSaysSo) {
    const QString path = SessionFile("night.evp", TwoEntries());
    f->OpenSessionFile(path);
    f->SessionHead->Question = std::string(5000, 'x');
    f->SessionModified = true;

    ui.AnswerFile(path);
    ui.AnswerBox(platform::IDCANCEL);
    int result = 0;
    {
        const testing_support::FileSizeLimit full(1000);
        ASSERT_TRUE(full.ok);
        result = f->SaveSessionFile(false);
    }

    EXPECT_EQ(result, 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can't write to session file '" + path + "'.");
    EXPECT_TRUE(f->SessionModified);
    EXPECT_EQ(ReadBytes(path.toStdString()), TwoEntries());
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2) << "the sound and the session file, no temporary file";
}

TEST_F(SessionFilesTest, LineBreaksNeitherEnterTheEditsNorTheFile) {
    Record("q", {{1, 2, 1, "cue\nlabel"}});
    f->EditQuestion->selectAll();
    f->EditQuestion->insert("first\nsecond\r\nthird");
    EXPECT_EQ(f->EditQuestion->text(), "first second  third");
    EXPECT_EQ(f->SessionHead->Question, "first second  third");
    FormSessionEdit->EditString->setText("pasted\nquestion");
    EXPECT_EQ(FormSessionEdit->EditString->text(), "pasted question");

    f->SessionTail->Answer = "set\nby code";
    ui.AnswerFile(dir.file("lines.evp"));
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    f->CloseSession();
    f->OpenSessionFile(dir.file("lines.evp"));
    ASSERT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(f->SessionHead->Segments->Label, "cue label");
    EXPECT_EQ(f->SessionHead->Question, "first second  third");
    EXPECT_EQ(f->SessionHead->Answer, "set by code");
}

TEST_F(SessionFilesTest, LongTextsAreShownWholeWithoutChangingTheSession) {
    // Longer than a line edit holds unless told otherwise.
    const std::string question(40000, 'q'), answer(70000, 'a');
    const QString path = SessionFile("long.evp", Lines({kHeader20, Sound(), "[NextSequence]", "2024 03 05 14 07 09",
                                                        question, answer, "1 2 1 0 "}));
    f->OpenSessionFile(path);
    ASSERT_EQ(f->SequenceCount, 1);
    EXPECT_FALSE(f->SessionModified) << "showing the texts changed them";
    EXPECT_EQ(f->SessionHead->Question.size(), qsizetype(question.size()));
    EXPECT_EQ(f->SessionHead->Answer.size(), qsizetype(answer.size()));
    EXPECT_EQ(f->EditAnswer->text().size(), qsizetype(answer.size()));

    f->EditQuestion->end(false);
    f->EditQuestion->insert("?");
    ui.AnswerFile(path);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    // Compared as a whole, so that a failure does not print the texts.
    EXPECT_TRUE(ReadBytes(path.toStdString()) == Lines({kHeader20, Sound(), "[NextSequence]", "2024 03 05 14 07 09",
                                                        question + "?", answer, "1 2 1 0 "}));

    FormSessionEdit->EditString->setText(QString::fromStdString(question));
    EXPECT_EQ(FormSessionEdit->EditString->text().size(), qsizetype(question.size()));
}

TEST_F(SessionFilesTest, TextsReadAsUtf8WhenValidElseAsWindows1252AndKeepTheirBytes) {
    // The question holds a replacement character written as valid UTF-8;
    // the answer comes from a Windows file.
    const std::string question = "who is \xEF\xBF\xBD there?";
    const std::string bytes = Lines({kHeader20, Sound(), "[NextSequence]", "2024 03 05 14 07 09", question,
                                     "W\xE4re es \x80", "1 2 1 0 k\xE4"});
    const QString path = SessionFile("texts.evp", bytes);
    f->OpenSessionFile(path);
    ASSERT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(f->SessionHead->Answer, "W\xE4re es \x80") << "kept as read";
    EXPECT_EQ(f->EditQuestion->text(), QString::fromUtf8(question));
    EXPECT_EQ(f->EditAnswer->text(), QString::fromUtf8("W\u00E4re es \u20AC"));
    EXPECT_EQ(f->MemoCueLabels->toPlainText(), QString::fromUtf8("k\u00E4"));

    // Saved without an edit, the file comes back byte for byte.
    f->SessionModified = true;
    ui.AnswerFile(path);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_EQ(ReadBytes(path.toStdString()), bytes);

    // An edited text is written as UTF-8; the others keep their bytes.
    f->EditAnswer->setText(QString::fromUtf8("W\u00E4re es \u20AC?"));
    ASSERT_TRUE(f->SessionModified);
    ui.AnswerFile(path);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_EQ(ReadBytes(path.toStdString()), Lines({kHeader20, Sound(), "[NextSequence]", "2024 03 05 14 07 09",
                                                    question, "W\xC3\xA4re es \xE2\x82\xAC?", "1 2 1 0 k\xE4"}));
}

// A folder and files named under Latin-1: the session finds its sound, shows
// the texts, and is saved again with every byte as it was.
TEST_F(SessionFilesTest, NamesAndTextsThatAreNotUtf8ComeBackByteForByte) {
    const fs::path folder = dir.path() / "m\xFCller";
    fs::create_directory(folder);
    const std::string soundBytes = (folder / "r\xE9sum\xE9.wav").string();
    fs::copy_file(platform::BytesFromText(wavPath), soundBytes);
    const std::string sessionBytes = (folder / "s\xE9" "ance.evp").string();
    const std::string content =
        Lines({kHeader20, soundBytes, "[NextSequence]", "2024 03 05 14 07 09", "Qui est l\xE0?", "\xA1Hola!",
               "1 2 1 0 \xE9t\xE9", "[NextSequence]", "2024 03 05 14 08 00", "", "", "3 4 1 0 "});
    WriteBytes(sessionBytes, content);
    ASSERT_EQ(f->CloseWav(), 0);

    // As the command line hands it over.
    f->OpenFileByType(platform::TextFromBytes(sessionBytes));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text.toStdString();
    EXPECT_EQ(platform::BytesFromText(f->WavFileName), soundBytes);
    EXPECT_EQ(platform::BytesFromText(f->SessionWavName), soundBytes);
    ASSERT_EQ(f->SequenceCount, 2);
    EXPECT_EQ(f->EditQuestion->text(), QString::fromUtf8("Qui est l\u00E0?"));
    EXPECT_FALSE(f->SessionModified);
    // Names show as such texts do.
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("r\u00E9sum\u00E9.wav - ") + f->MainCaption);
    EXPECT_EQ(f->EditSessionFile->text(), QString::fromUtf8("s\u00E9ance.evp"));

    f->SessionModified = true;
    ui.AnswerFile(f->SessionFileName);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_EQ(ReadBytes(sessionBytes), content);
    EXPECT_EQ(platform::BytesFromText(f->SessionFolder), folder.string() + "/");
}

TEST_F(SessionFilesTest, ASessionFileArrivingWhileADevicePlaysIsRefused) {
    Record("q", {{1, 2}, {3, 4}});
    const QString path = SessionFile("other.evp", TwoEntries());
    f->ButtonSessionPlay->click();
    ASSERT_EQ(f->PlayState, psPlaySequences);
    TFormMain::SEQUENCE* playing = f->SessionHead;

    auto* drop = new platform::MessageEvent(platform::WM_DROPFILES, 0, 0);
    drop->Files = {path};
    QCoreApplication::postEvent(f, drop);
    platform::ProcessMessages();
    f->OpenFileByType(path);
    EXPECT_EQ(f->SessionHead, playing);
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_TRUE(ui.boxes.empty());

    f->StopSequencePlayback();
    platform::ProcessMessages();
    while (f->WaveOutHandle && sim->CompleteHead(f->WaveOutHandle)) platform::ProcessMessages();
    ASSERT_EQ(f->PlayState, psIdle);
    ui.AnswerBox(platform::IDNO);
    f->OpenFileByType(path);
    EXPECT_EQ(f->SequenceCount, 2);
    EXPECT_EQ(f->SessionFolder.toStdString(), dir.path().string() + "/");
}

TEST_F(SessionFilesTest, OpenAsksForTheFileAndCancelChangesNothing) {
    Record("q", {{1, 2}});
    f->SessionFolder = dir.file("sessions/");
    FormSettings->CheckBoxUseSeparateFolders->setChecked(true);
    ui.AnswerFile("");
    f->MenuSessionOpen->trigger();
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Open new or existing session file...");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, dir.file("sessions/"));
    EXPECT_FALSE(ui.fileDialogs[0].fileMustExist);
    EXPECT_EQ(f->SequenceCount, 1);

    // Cancelling the save question keeps the session, though the folder is taken.
    ui.AnswerFile(dir.file("picked.evp"));
    ui.AnswerBox(platform::IDCANCEL);
    f->ButtonOpenSessionFile->click();
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(f->SessionFileName, "");
    EXPECT_EQ(f->SessionFolder.toStdString(), dir.path().string() + "/");
}

TEST_F(SessionFilesTest, WhatIsNoRegularFileOpensAsANewSessionUnderItsName) {
    const Deadline deadline(30);
    const QString real = SessionFile("real.evp", TwoEntries());
    fs::create_symlink(real.toStdString(), dir.path() / "link.evp");
    fs::create_symlink(dir.path() / "gone.evp", dir.path() / "dangling.evp");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.evp").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder.evp");
    fs::create_symlink("/dev/zero", dir.path() / "zero.evp");
    const struct {
        const char* name;
        int entries;
    } cases[] = {
        {"link.evp", 2}, {"dangling.evp", 0}, {"fifo.evp", 0}, {"folder.evp", 0}, {"zero.evp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f->OpenSessionFile(dir.file(c.name));
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(f->SessionFileName, dir.file(c.name));
        EXPECT_EQ(f->SequenceCount, c.entries);
        EXPECT_FALSE(f->SessionModified);
    }
    // Saved under that name, what is no file is refused, not replaced.
    Record("q", {{1, 2}});
    ui.AnswerFile(dir.file("zero.evp"));
    ui.AnswerBox(platform::IDCANCEL);
    EXPECT_EQ(f->SaveSessionFile(false), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can't open session file '" + dir.file("zero.evp") + "' for writing.");
    EXPECT_EQ(fs::read_symlink(dir.path() / "zero.evp"), "/dev/zero");
}

TEST_F(SessionFilesTest, AFileTooLargeForASessionIsRefusedAndLeavesNoName) {
    // A session header, then more than any session holds.
    std::string bytes = TwoEntries();
    bytes.resize(kMaxSessionFileBytes + 1, '7');
    const QString path = SessionFile("huge.evp", bytes);
    ui.AnswerBox(platform::IDOK);
    f->OpenSessionFile(path);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Invalid session file.");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(f->SessionFileName, "") << "a later save cannot take its name unasked";
    EXPECT_EQ(f->SequenceCount, 0);
}

// The bound of the file read is the bound of the file written, so that
// every saved session opens again; shown here with a bound of a few bytes.
TEST_F(SessionFilesTest, ASessionIsSavedUpToTheSizeThatOpensAgainAndNoLarger) {
    EXPECT_EQ(f->MaxSessionFileBytes, kMaxSessionFileBytes);
    const std::string bytes = TwoEntries();
    f->MaxSessionFileBytes = bytes.size();
    const QString path = SessionFile("night.evp", bytes);

    // One byte more is no session.
    ui.AnswerBox(platform::IDOK);
    f->OpenSessionFile(SessionFile("larger.evp", bytes + "7"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Invalid session file.");
    ui.boxes.clear();

    // At the bound: opened, and saved back whole.
    f->OpenSessionFile(path);
    ASSERT_EQ(f->SequenceCount, 2);
    f->SessionModified = true;
    ui.AnswerFile(path);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_EQ(ReadBytes(path.toStdString()), bytes);
    EXPECT_TRUE(ui.boxes.empty());

    // One EVP more would not open again: nothing is written, the old file stays.
    Record("q3", {{1, 2}});
    const QString tooLarge = "The session is too large to be saved to '" + path + "'. The file is left as it was.";
    ui.AnswerFile(path);
    ui.AnswerBox(platform::IDOK);
    EXPECT_EQ(f->SaveSessionFile(false), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, tooLarge);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_TRUE(f->SessionModified);
    EXPECT_TRUE(f->ButtonSaveSessionFile->isEnabled());
    EXPECT_EQ(ReadBytes(path.toStdString()), bytes);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"larger.evp", "night.evp", "voices.wav"}))
        << "no temporary file";

    // Closing then keeps the session, as a save that failed does.
    ui.boxes.clear();
    ui.AnswerBox(platform::IDYES);
    ui.AnswerFile(path);
    ui.AnswerBox(platform::IDOK);
    EXPECT_EQ(f->CloseSession(), 1);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, tooLarge);
    EXPECT_EQ(f->SequenceCount, 3);
}

// Texts of megabytes (only a hand-made file holds them) are shown by their
// start, read-only, and written back with every byte as it was.
TEST_F(SessionFilesTest, MegabyteTextsShowTheirStartAndKeepTheirBytes) {
    const std::string question = std::string(std::size_t(16) << 20, 'q') + "\xE4?";  // no UTF-8
    std::string answer;
    for (int i = 0; i < 350000; ++i) answer += "\xE2\x82\xAC";  // U+20AC, three bytes each
    const std::string label(std::size_t(1) << 20, 'l');
    const std::string bytes =
        Lines({kHeader20, Sound(), "[NextSequence]", "2024 03 05 14 07 09", question, answer, "1 2 1 0 " + label,
               "3 4 2 0 ka", "[NextSequence]", "2024 03 05 14 08 10", "short", "", "5 6 1 0 "});
    const QString path = SessionFile("long.evp", bytes);
    f->OpenSessionFile(path);
    ASSERT_EQ(f->SequenceCount, 2);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(f->SessionModified);
    EXPECT_TRUE(f->SessionHead->Question == question);
    EXPECT_TRUE(f->SessionHead->Answer == answer);
    EXPECT_TRUE(f->SessionHead->Segments->Label == label);

    const QChar ellipsis(0x2026);
    for (QLineEdit* edit : {f->EditQuestion, f->EditAnswer}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        const QString shown = edit->text();
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_LT(shown.size(), 1 << 19);
        ASSERT_TRUE(shown.endsWith(ellipsis));
        const QChar first = shown[0];
        EXPECT_TRUE(first == 'q' || first == QChar(0x20AC));
        EXPECT_EQ(shown.count(first), shown.size() - 1) << "a character cut in two would show as others";
        // Typing into a text shown in part changes nothing.
        QTest::keyClicks(edit, "x");
        EXPECT_FALSE(f->SessionModified);
    }
    const QString labels = f->MemoCueLabels->toPlainText();
    EXPECT_LT(labels.size(), 1 << 19);
    EXPECT_TRUE(labels.startsWith("lll"));
    EXPECT_TRUE(labels.endsWith(ellipsis));

    // The next entry's texts are short: shown whole, and typed into.
    f->ButtonSessionNext->click();
    EXPECT_FALSE(f->EditQuestion->isReadOnly());
    EXPECT_EQ(f->EditQuestion->text(), "short");
    EXPECT_EQ(f->MemoCueLabels->toPlainText(), "");
    f->EditQuestion->end(false);
    QTest::keyClicks(f->EditQuestion, "?");
    EXPECT_EQ(f->SessionTail->Question, "short?");
    ASSERT_TRUE(f->SessionModified);
    f->ButtonSessionPrev->click();
    EXPECT_TRUE(f->EditQuestion->isReadOnly());

    ui.AnswerFile(path);
    ASSERT_EQ(f->SaveSessionFile(false), 0);
    std::string want = bytes;
    want.replace(want.rfind("\r\nshort\r\n"), 9, "\r\nshort?\r\n");
    // Compared as a whole, so that a failure does not print the texts.
    EXPECT_TRUE(ReadBytes(path.toStdString()) == want);
}

// A sound line of megabytes names no file: it is not looked for, and its
// box quotes only its start and end.
TEST_F(SessionFilesTest, ASoundPathLongerThanAnyPathIsNotFound) {
    const std::string sound = "/sounds/" + std::string(std::size_t(16) << 20, 's') + ".wav";
    std::string bytes = TwoEntries();
    bytes.replace(bytes.find(Sound()), Sound().size(), sound);
    const QString path = SessionFile("lost.evp", bytes);
    ui.AnswerBox(platform::IDOK);
    ui.AnswerBox(platform::IDYES);
    ui.AnswerFile("");
    f->OpenSessionFile(path);
    ASSERT_EQ(ui.boxes.size(), 2u);
    const QString& cannotOpen = ui.boxes[0].text;
    EXPECT_LE(cannotOpen.size(), 1000);
    EXPECT_TRUE(cannotOpen.startsWith("Can't open WAV file '/sounds/sss")) << cannotOpen.left(40).toStdString();
    EXPECT_TRUE(cannotOpen.endsWith("sss.wav'.")) << cannotOpen.right(40).toStdString();
    EXPECT_TRUE(cannotOpen.contains(QChar(0x2026)));
    EXPECT_EQ(ui.boxes[1].caption, "Problem");
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Open WAV file...");
    EXPECT_EQ(ui.fileDialogs[0].fileName, "") << "no name that no file can have is proposed";
    EXPECT_EQ(f->SequenceCount, 0);
    EXPECT_EQ(f->SessionFileName, "");
    EXPECT_EQ(f->SessionWavName, "");
    EXPECT_FALSE(f->WavLoaded) << "the sound was closed first, as for any sound that is not found";
}

TEST_F(SessionFilesTest, AFileThatIsThereButCannotBeReadIsRefusedAndLeavesNoName) {
    // A regular file whose reads fail (EIO), also for root: the process's
    // own memory at address 0.
    const QString path = dir.file("unreadable.evp");
    fs::create_symlink("/proc/self/mem", dir.path() / "unreadable.evp");
    ui.AnswerBox(platform::IDOK);
    f->OpenSessionFile(path);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can't read session file '" + path + "'.");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(f->SessionFileName, "") << "a later save cannot take its name unasked";
    EXPECT_EQ(f->SequenceCount, 0);
}

TEST_F(SessionFilesTest, ASaveWhoseSyncOrRenameFailsKeepsTheOldFileAndTheChanges) {
    const QString path = SessionFile("night.evp", TwoEntries());
    f->OpenSessionFile(path);
    f->EditQuestion->setText("changed");
    ASSERT_TRUE(f->SessionModified);
    WithEachSaveCallFailing([&] {
        ui.AnswerFile(path);
        ui.AnswerBox(platform::IDCANCEL);
        EXPECT_EQ(f->SaveSessionFile(false), 1);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Can't write to session file '" + path + "'.");
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_ICONERROR | platform::MB_RETRYCANCEL);
        EXPECT_TRUE(f->SessionModified);
        EXPECT_TRUE(f->ButtonSaveSessionFile->isEnabled());
        EXPECT_EQ(ReadBytes(path.toStdString()), TwoEntries());
        EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"night.evp", "voices.wav"}))
            << "no temporary file";
        ui.boxes.clear();
    });
    SaveCalls calls;
    ui.AnswerFile(path);
    EXPECT_EQ(f->SaveSessionFile(false), 0);
    EXPECT_FALSE(f->SessionModified);
    EXPECT_NE(ReadBytes(path.toStdString()).find("\r\nchanged\r\n"), std::string::npos);
    ASSERT_EQ(calls.renamed.size(), 1u);
    EXPECT_TRUE(calls.EveryRenameWasSynced()) << "the new file is on the disk before it replaces the old one";
}

}  // namespace
