// The displayed EVP as a WAV file: its default name, the file's layout with
// rendered cross-fades and cut segments, and the hand-over to the editor.

#include "session_fixture.h"

#include "app/settings.h"
#include "engine/crossfade.h"
#include "platform/shell.h"
#include "wave/wav_reader.h"

#include <unistd.h>

#include <QDir>
#include <climits>
#include <cstdlib>
#include <filesystem>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Drives the main form's WAV export and editor commands, then reads the results back from disk. A
// test links entries into the session list, queues the answers that the dialogs will take,
// triggers a button, menu or method, and compares the file's bytes, samples and cues with values
// worked out from the loaded sound. Launches go to a recording handler, so no editor starts. The
// TEMP variable and the shell handler are process-wide, so both are put back after each test.
class SessionExportTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // Must follow the base SetUp, which creates the form and sets wavPath. The cue notes are
        // expected to name this file, as in "File: voices.wav".
        f->SessionWavName = wavPath;
    }

    // Copies bytes straight from the loaded sound with no range check, so position and length must
    // lie within its 1000 frames. With 2 bytes a frame, Frames(200, 250) takes 500 bytes from
    // offset 400.
    std::string Frames(std::int32_t position, std::int32_t length) const {
        return std::string(reinterpret_cast<const char*>(f->SampleData.get()) + position * f->FrameSize,
                           static_cast<std::size_t>(length * f->FrameSize));
    }
    // A cross-faded piece as the renderer makes it; returns the new previous end.
    std::string Faded(frame_t position, frame_t length, frame_t& prevEnd) const {
        // The 16 bits and 1 channel repeat what the fixture's WAV is made with; change them
        // together, or the expected pieces no longer match the loaded sound.
        const SoundView sound{f->SampleData.get(), f->SampleCount, f->FrameSize, 16, 1};
        std::vector<std::uint8_t> block;
        // prevEnd is both read and replaced, so the calls must be made in segment order, starting
        // from NoPrevSegment.
        prevEnd = RenderCrossFadeBlock(sound, position, length, prevEnd, f->FadeShape, block);
        return std::string(block.begin(), block.end());
    }

    // Exports the displayed entry through the Exp button to this name.
    std::string Export(const QString& name) {
        // Linked entries did not pass the operations that enable the commands.
        f->UpdateSessionControls(cmEditable);
        // The answer has to be queued before the click, because the dialog opens and takes it
        // while the click is being handled.
        ui.AnswerFile(name);
        f->ButtonSessionWav->click();
        // The name comes from the dialog, not from the argument, since the dialog can complete it:
        // "evp" is written as "evp.wav".
        return ReadBytes(f->SaveDialogWAV.fileName.toStdString());
    }

    static WavReadResult ReadWav(const std::string& bytes) {
        // The stream is opened for reading only, so the const_cast never leads to a write into the
        // string. The bytes must outlive the stream, which is closed before returning.
        std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        WavReadResult r = ReadWavStream(in);
        std::fclose(in);
        return r;
    }
    static std::string Data(const WavReadResult& r) {
        return std::string(reinterpret_cast<const char*>(r.data.get()), static_cast<std::size_t>(r.dataSize));
    }

    // Every launch the shell would make.
    std::vector<platform::ShellLaunch> launches;
    // The handler reads this at each launch, so a test can change it after RecordLaunches to make
    // later starts fail.
    bool launchResult = true;
    void RecordLaunches() {
        platform::SetShellHandler([this](const platform::ShellLaunch& launch) {
            launches.push_back(launch);
            return launchResult;
        });
    }
    void TearDown() override {
        // The handler holds this test object's pointer, so it must be gone before the object is
        // destroyed.
        platform::SetShellHandler({});
        if (hadTemp)
            setenv("TEMP", oldTemp.c_str(), 1);
        else
            unsetenv("TEMP");
        SessionFixture::TearDown();
    }
    // Null removes the variable while "" leaves it set but empty; the working folder test needs
    // both states.
    void SetTemp(const char* value) {
        if (value)
            setenv("TEMP", value, 1);
        else
            unsetenv("TEMP");
    }
    // Read while the test object is built, before a test can change TEMP. It must stay declared
    // above oldTemp, whose initializer uses it to avoid making a string from a null pointer.
    const bool hadTemp = std::getenv("TEMP") != nullptr;
    const std::string oldTemp = hadTemp ? std::getenv("TEMP") : "";
};

// The number is the zero-based SequenceIndex plus one, padded to at least three digits: 2 gives
// 003 and 1233 gives 1234. Only the last extension goes, so "night.2024.03.evp" keeps
// "night.2024.03", and the dot in the folder "evp.d" does not count. Both kinds of slash end the
// folder part. Without a session file the stamp "2024 03 05 14 07 09" becomes "20240305_140709".
TEST_F(SessionExportTest, DefaultNameFromTheSessionFileOrTheFirstStamp) {
    Link({});
    Link({});
    Link({});
    f->SessionHead->DateTime = "2024 03 05 14 07 09";
    struct Case {
        const char* sessionFile;
        int index;
        const char* name;
    } cases[] = {
        {"D:\\EVP\\monday.evp", 2, "monday-003.wav"},
        {"/home/me/evp/monday.evp", 1233, "monday-1234.wav"},
        {"/home/me/evp/monday", 0, "monday-001.wav"},
        {"/home/me/evp/night.2024.03.evp", 9, "night.2024.03-010.wav"},
        {"/home/me/evp.d/plain", 4, "plain-005.wav"},
        {"", 1, "20240305_140709-002.wav"},
    };
    for (const Case& c : cases) {
        f->SessionFileName = c.sessionFile;
        f->SequenceIndex = c.index;
        EXPECT_EQ(f->MakeExportFileName(), c.name) << c.sessionFile;
    }
}

TEST_F(SessionExportTest, OneCuePerSegmentWithItsLabelAndNote) {
    // The fields are position, length, number, label, cross-fade and segment index. The second and
    // third segments overlap in the sound (200 to 450 and 400 to 480), yet both are written in
    // full, one after the other.
    Link({{0, 100, 1, "", false, 0}, {200, 250, 2, "ah", false, 7}, {400, 80, 3, "", false, 2}});
    f->SessionFileName = dir.file("monday.evp");
    f->ExportFolder = dir.file("exports/");
    FormSettings->CheckBoxUseSeparateFolders->setChecked(true);
    f->UpdateSessionControls(cmEditable);

    const std::string bytes = Export(dir.file("evp"));
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    const platform::FileDialog& dialog = ui.fileDialogs[0];
    EXPECT_EQ(dialog.title, "Export current sequence as WAV file...");
    EXPECT_EQ(dialog.fileName, "monday-001.wav");
    EXPECT_EQ(f->SaveDialogWAV.fileName, dir.file("evp.wav")) << "the extension is added to a typed name";
    EXPECT_EQ(dialog.initialDir, dir.file("exports/"));
    EXPECT_TRUE(dialog.overwritePrompt);
    // Accepting the dialog moves ExportFolder from exports/ to the folder of the chosen file, with
    // a slash at the end.
    EXPECT_EQ(f->ExportFolder.toStdString(), dir.path().string() + "/");
    EXPECT_TRUE(ui.boxes.empty());

    // 100 + 250 + 80 frames of 2 bytes each make 860 data bytes.
    const std::uint32_t d = 430 * 2;
    // Stops the test before the substr calls below, which throw when their start lies past the end
    // of the string.
    ASSERT_GT(bytes.size(), 44 + d + 12);
    ASSERT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(36, 8), "data" + U32(d));
    // The cue chunk follows the samples directly. Its size is 24 bytes for each of the 3 points
    // plus 4 for the count, 76 in all.
    EXPECT_EQ(bytes.substr(44 + d, 12), "cue " + U32(24 * 3 + 4) + U32(3));
    // The RIFF size leaves out its own 8-byte header.
    EXPECT_EQ(bytes.substr(4, 4), U32(static_cast<std::uint32_t>(bytes.size() - 8)));

    const WavReadResult r = ReadWav(bytes);
    ASSERT_EQ(r.status, WavReadResult::Ok);
    EXPECT_EQ(r.format.nChannels, 1);
    EXPECT_EQ(r.format.nSamplesPerSec, 8000u);
    EXPECT_EQ(Data(r), Frames(0, 100) + Frames(200, 250) + Frames(400, 80));
    ASSERT_EQ(r.cues.size(), 3u);
    // Cue positions count frames in the exported file, so each is the sum of the lengths before
    // it: 0, 100, then 100 + 250.
    const std::int32_t positions[] = {0, 100, 350};
    const std::int32_t lengths[] = {100, 250, 80};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.cues[i].Id, std::uint32_t(i + 1));
        EXPECT_EQ(r.cues[i].Position, positions[i]);
        EXPECT_EQ(r.cues[i].Length, lengths[i]);
        EXPECT_EQ(r.cues[i].Purpose, "rgn");
    }
    EXPECT_EQ(r.cues[0].Label, "Segment 1");
    EXPECT_EQ(r.cues[1].Label, "Segment 2 (\"ah\")");
    // The times refer to the source sound, not to the export: at 8000 frames a second, frame 400
    // is 0.050 s and frame 480 is 0.060 s. The last number is the segment index, not the segment's
    // number.
    EXPECT_EQ(r.cues[2].Note, "File: voices.wav, Time: 0:00:00.010 (0:00:00.050 - 0:00:00.060), Segment/Cue: 2");
    EXPECT_EQ(r.cues[0].Note, "File: voices.wav, Time: 0:00:00.013 (0:00:00.000 - 0:00:00.013), Segment/Cue: 0");
}

TEST_F(SessionExportTest, CrossFadedSegmentsAreRenderedFromSilenceTheSameEachTime) {
    f->FadeShape = fsSine;
    Link({{10, 50, 1, "", true, 0}, {300, 40, 2, "", false, 1}, {600, 30, 4, "x", true, 2}});
    // Whatever the ring held before does not enter the export.
    f->PrevSegmentEnd = 900;
    const std::string first = Export(dir.file("a.wav"));
    const std::string second = Export(dir.file("b.wav"));
    // Equal files show that one export leaves nothing behind that changes the next.
    EXPECT_EQ(first, second);

    frame_t prev = NoPrevSegment;
    std::string want = Faded(10, 50, prev);
    want += Frames(300, 40);
    // prev still comes from the first faded piece, as the plain segment between them does not take
    // part in the fade chain.
    want += Faded(600, 30, prev);
    const WavReadResult r = ReadWav(first);
    EXPECT_EQ(Data(r), want);
    ASSERT_EQ(r.cues.size(), 3u);
    // The cue's Id is the segment's stored number, 4, not its place in the list. Its position is
    // 50 + 40, so a faded piece keeps its own length.
    EXPECT_EQ(r.cues[2].Id, 4u);
    EXPECT_EQ(r.cues[2].Position, 90);
}

TEST_F(SessionExportTest, ASegmentOfLengthZeroGetsItsCue) {
    Link({{10, 50, 1, "", true, 0}, {300, 0, 2, "ah", true, 4}, {600, 30, 3, "", true, 2}, {700, 0, 5, "", false, 9}});
    const WavReadResult r = ReadWav(Export(dir.file("zero.wav")));
    ASSERT_EQ(r.status, WavReadResult::Ok);
    // The empty cross-faded segment still ends the piece before the next one.
    frame_t prev = NoPrevSegment;
    std::string want = Faded(10, 50, prev);
    want += Faded(300, 0, prev);
    want += Faded(600, 30, prev);
    EXPECT_EQ(Data(r), want);
    ASSERT_EQ(r.cues.size(), 4u);
    const std::uint32_t ids[] = {1, 2, 3, 5};
    // An empty segment does not advance the position: 0, 50, again 50, then 50 + 30.
    const std::int32_t positions[] = {0, 50, 50, 80};
    const std::int32_t lengths[] = {50, 0, 30, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.cues[i].Id, ids[i]) << i;
        EXPECT_EQ(r.cues[i].Position, positions[i]) << i;
        EXPECT_EQ(r.cues[i].Length, lengths[i]) << i;
        EXPECT_EQ(r.cues[i].Purpose, "rgn") << i;
    }
    EXPECT_EQ(r.cues[1].Label, "Segment 2 (\"ah\")");
    // Frame 300 lies at 37.5 ms and is expected as .037, while frame 100 at 12.5 ms is expected as
    // .013 in the test above. Exact halves do not all round the same way, so a change in the time
    // arithmetic can show up in the last digit.
    EXPECT_EQ(r.cues[1].Note, "File: voices.wav, Time: 0:00:00.000 (0:00:00.037 - 0:00:00.037), Segment/Cue: 4");
    EXPECT_EQ(r.cues[3].Label, "Segment 5");
    EXPECT_EQ(r.cues[3].Note, "File: voices.wav, Time: 0:00:00.000 (0:00:00.087 - 0:00:00.087), Segment/Cue: 9");
}

// A hand-edited length below 0 on a cross-faded segment renders as an empty
// one: nothing written, a cue of length 0, the fade chain ended there.
TEST_F(SessionExportTest, ACrossFadedSegmentOfNegativeLengthExportsAsEmpty) {
    // INT_MIN is included because its negation does not fit in 32 bits.
    for (const std::int32_t length : {-1, -40, INT_MIN}) {
        SCOPED_TRACE(length);
        // Link appends and leaves SessionCurrent alone if it is set, so without this the first
        // pass's entry would stay current in the later passes.
        f->FreeSessionList();
        Link({{10, 50, 1, "", true, 0}, {300, length, 2, "ah", true, 4}, {600, 30, 3, "", true, 2}});
        const WavReadResult r = ReadWav(Export(dir.file("negative.wav")));
        ASSERT_EQ(r.status, WavReadResult::Ok);
        EXPECT_TRUE(ui.boxes.empty());
        frame_t prev = NoPrevSegment;
        std::string want = Faded(10, 50, prev);
        want += Faded(300, 0, prev);
        want += Faded(600, 30, prev);
        EXPECT_EQ(Data(r), want);
        ASSERT_EQ(r.cues.size(), 3u);
        EXPECT_EQ(r.cues[1].Id, 2u);
        EXPECT_EQ(r.cues[1].Position, 50);
        EXPECT_EQ(r.cues[1].Length, 0);
        EXPECT_EQ(r.cues[1].Note, "File: voices.wav, Time: 0:00:00.000 (0:00:00.037 - 0:00:00.037), Segment/Cue: 4");
        EXPECT_EQ(r.cues[2].Position, 50);
        EXPECT_EQ(r.cues[2].Length, 30);
        EXPECT_EQ(f->SessionHead->Segments->Next->Length, length) << "the session keeps what it read";
    }
}

TEST_F(SessionExportTest, SegmentsOutsideTheSoundAreCutToIt) {
    // In order: past the end, before the start, wholly beyond the sound, a sum that overflows 32
    // bits, an end still below 0, an empty length, a negative length, and a cross-faded piece
    // running over the end.
    Link({{990, 20, 1},
          {-5, 10, 2},
          {2000, 10, 3},
          {INT_MAX - 5, INT_MAX, 4},
          {INT_MIN, INT_MAX, 5},
          {5, 0, 6},
          {7, -3, 7},
          {995, 10, 8, "", true, 0}});
    const std::string bytes = Export(dir.file("cut.wav"));
    const WavReadResult r = ReadWav(bytes);
    ASSERT_EQ(r.status, WavReadResult::Ok);
    frame_t prev = NoPrevSegment;
    // The plain segments lose what lies outside frames 0 to 999: 990 + 20 leaves 10 frames and -5
    // + 10 leaves 5. The cross-faded one is not shortened, and the renderer supplies all 10
    // frames.
    EXPECT_EQ(Data(r), Frames(990, 10) + Frames(0, 5) + Faded(995, 10, prev));
    // Every segment has its cue; one of which nothing is written has length 0.
    struct Expected {
        std::int32_t position, length;
        const char* note;
    };
    // Notes of cut segments give the cut range, so the first ends at frame 1000, 0.125 s. A
    // segment with nothing written shows its start twice, with a start below 0 shown as 0: frame
    // 2000 gives 0.250 and INT_MAX - 5 gives 74:33:55.455. The last one ends at frame 1005, 0.126
    // s.
    const Expected cues[] = {
        {0, 10, "Time: 0:00:00.001 (0:00:00.124 - 0:00:00.125)"},
        {10, 5, "Time: 0:00:00.001 (0:00:00.000 - 0:00:00.001)"},
        {15, 0, "Time: 0:00:00.000 (0:00:00.250 - 0:00:00.250)"},
        {15, 0, "Time: 0:00:00.000 (74:33:55.455 - 74:33:55.455)"},
        {15, 0, "Time: 0:00:00.000 (0:00:00.000 - 0:00:00.000)"},
        {15, 0, "Time: 0:00:00.000 (0:00:00.001 - 0:00:00.001)"},
        {15, 0, "Time: 0:00:00.000 (0:00:00.001 - 0:00:00.001)"},
        {15, 10, "Time: 0:00:00.001 (0:00:00.124 - 0:00:00.126)"},
    };
    ASSERT_EQ(r.cues.size(), std::size(cues));
    for (std::size_t i = 0; i < std::size(cues); ++i) {
        EXPECT_EQ(r.cues[i].Id, i + 1) << i;
        EXPECT_EQ(r.cues[i].Position, cues[i].position) << i;
        EXPECT_EQ(r.cues[i].Length, cues[i].length) << i;
        EXPECT_EQ(r.cues[i].Label, "Segment " + std::to_string(i + 1));
        EXPECT_EQ(r.cues[i].Note, "File: voices.wav, " + std::string(cues[i].note) + ", Segment/Cue: 0") << i;
    }
    // The session keeps the segments as they were stored.
    EXPECT_EQ(f->SessionHead->Segments->Length, 20);
}

TEST_F(SessionExportTest, AnEvpWithoutSegmentsAndACancelledDialog) {
    Link({});
    f->UpdateSessionControls(cmEditable);
    const std::string bytes = Export(dir.file("empty.wav"));
    // 44 bytes up to the samples, 12 for a cue chunk that holds only its count, and 12 for a LIST
    // chunk that holds only "adtl".
    EXPECT_EQ(bytes.size(), 68u);
    EXPECT_EQ(bytes.substr(36, 8), "data" + U32(0));
    EXPECT_EQ(bytes.substr(44), "cue " + U32(4) + U32(0) + "LIST" + U32(4) + "adtl");

    f->ExportFolder = "/kept/";
    // An empty name stands for a cancelled dialog, which must leave ExportFolder as it was.
    ui.AnswerFile("");
    f->MenuSessionWAV->trigger();
    EXPECT_EQ(f->ExportFolder, "/kept/");
}

TEST_F(SessionExportTest, ExportIsRefusedWhereTheFileCannotBeWritten) {
    Link({{0, 10}});
    // A folder of the same name makes the open fail for root too, which a read-only file would
    // not.
    fs::create_directory(dir.path() / "folder.wav");
    ui.AnswerBox(platform::IDOK);
    Export(dir.file("folder.wav"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can't open WAV file '" + dir.file("folder.wav") + "' for writing.");
}

TEST_F(SessionExportTest, TheWorkingFileFolder) {
    TempDir program, temp;
    f->ProgramFolder = QString::fromStdString(program.path().string());
    struct Case {
        bool user;
        const char* temp;  // "T": the temp folder
        std::string want;
    } cases[] = {
        {true, "T", program.path().string() + "/user/tromvale.wav"},
        {false, "T", temp.path().string() + "/tromvale.wav"},
        {false, nullptr, QDir::tempPath().toStdString() + "/tromvale.wav"},
        {false, "", QDir::tempPath().toStdString() + "/tromvale.wav"},
        {false, "/no/such/folder", QDir::tempPath().toStdString() + "/tromvale.wav"},
    };
    // A "user" folder under the program folder comes before TEMP. TEMP counts only if it names an
    // existing folder; unset, empty or missing, it gives way to QDir::tempPath().
    for (const Case& c : cases) {
        if (c.user)
            fs::create_directory(program.path() / "user");
        else
            fs::remove(program.path() / "user");
        // Held in a named string so that the pointer from c_str() is still valid when SetTemp
        // copies it.
        const std::string tempValue = c.temp && std::string(c.temp) == "T" ? temp.path().string() : "";
        SetTemp(c.temp && std::string(c.temp) == "T" ? tempValue.c_str() : c.temp);
        EXPECT_EQ(f->EditorWorkingFile().toStdString(), c.want) << c.want;
    }
}

TEST_F(SessionExportTest, TheEditorGetsThePathAsOneArgument) {
    TempDir temp;
    SetTemp((temp.path() / "with blank's \"quotes\"").c_str());
    fs::create_directory(temp.path() / "with blank's \"quotes\"");
    // This folder has no "user" subfolder, so TEMP decides where the working file goes.
    f->ProgramFolder = QString::fromStdString(temp.path().string());
    Link({{100, 20, 1, "ka"}});
    f->UpdateSessionControls(cmEditable);
    RecordLaunches();

    const QString working = QString::fromStdString((temp.path() / "with blank's \"quotes\"" / "tromvale.wav").string());
    f->EditorPath = "/opt/wave tools/ed it";
    f->ButtonSessionEdit->click();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "/opt/wave tools/ed it");
    // Blanks and quotes arrive unescaped in a single list element; splitting or quoting the path
    // would fail here.
    EXPECT_EQ(launches[0].arguments, QStringList{working});
    const WavReadResult r = ReadWav(ReadBytes(working.toStdString()));
    EXPECT_EQ(Data(r), Frames(100, 20));
    EXPECT_EQ(r.cues.at(0).Label, "Segment 1 (\"ka\")");

    // No editor chosen: the desktop's default for the file; a start that
    // fails says nothing.
    f->PopupMenuEditDefault->trigger();
    EXPECT_EQ(f->EditorPath, "");
    launchResult = false;
    f->MenuSessionEdit->trigger();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].program, "xdg-open");
    EXPECT_EQ(launches[1].arguments, QStringList{working});
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SessionExportTest, TheWorkingFileReplacesALinkAndNeverWritesThroughIt) {
    TempDir temp;
    SetTemp(temp.path().c_str());
    f->ProgramFolder = QString::fromStdString(temp.path().string());
    Link({{0, 10}});
    RecordLaunches();
    const fs::path working = temp.path() / "tromvale.wav";
    WriteBytes(temp.path() / "victim", "precious");
    fs::create_symlink(temp.path() / "victim", working);

    f->OpenSequenceInEditor();
    EXPECT_EQ(ReadBytes(temp.path() / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(working));
    EXPECT_TRUE(fs::is_regular_file(working));
    EXPECT_EQ(Data(ReadWav(ReadBytes(working))), Frames(0, 10));
    EXPECT_EQ(launches.size(), 1u);

    // A link that points nowhere is replaced as well.
    fs::remove(working);
    fs::create_symlink(temp.path() / "nothing" / "here", working);
    f->OpenSequenceInEditor();
    // symlink_status looks at the name itself. Asked by path alone, is_regular_file follows links
    // and would also accept a link to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(working)));
    // Writing through the link would have needed this folder, so it must not have been created.
    EXPECT_FALSE(fs::exists(temp.path() / "nothing"));
}

TEST_F(SessionExportTest, TheWorkingFileIsNotWrittenOverWhatIsNotTheUsers) {
    TempDir temp;
    SetTemp(temp.path().c_str());
    f->ProgramFolder = QString::fromStdString(temp.path().string());
    Link({{0, 10}});
    RecordLaunches();
    const fs::path working = temp.path() / "tromvale.wav";
    const QString text = "Can't open WAV file '" + QString::fromStdString(working.string()) + "' for writing.";

    // A folder in the file's place cannot be replaced as a link can, so the user gets the message
    // and no launch follows.
    fs::create_directory(working);
    ui.AnswerBox(platform::IDOK);
    f->OpenSequenceInEditor();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, text);
    EXPECT_TRUE(launches.empty()) << "the editor is not started";
    fs::remove(working);

    // Skipping here ends the test, but the checks on the folder above have already run.
    if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    WriteBytes(working, "someone else's");
    // Root could write to this file whoever owns it, so the refusal has to come from looking at
    // the owner, not from a failed open.
    ASSERT_EQ(::chown(working.c_str(), 4321, 4321), 0);
    ui.AnswerBox(platform::IDOK);
    f->OpenSequenceInEditor();
    // The boxes add up over the test, so the second message is at index 1.
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, text);
    EXPECT_EQ(ReadBytes(working), "someone else's");
    EXPECT_TRUE(launches.empty());
}

TEST_F(SessionExportTest, TheEditorIsChosenWithTheRightClickMenu) {
    f->EditorPath = "/opt/wave tools/ed";
    ui.AnswerFile("");
    f->PopupMenuEditSelect->trigger();
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Select WAV editor...");
    // The current editor's path is split for the dialog: the folder with its closing slash here,
    // and the bare name "ed" as the proposed file.
    EXPECT_EQ(ui.fileDialogs[0].initialDir, "/opt/wave tools/");
    EXPECT_EQ(ui.fileDialogs[0].fileName, "ed");
    EXPECT_TRUE(ui.fileDialogs[0].fileMustExist);
    EXPECT_EQ(f->EditorPath, "/opt/wave tools/ed") << "cancel changes nothing";

    ui.AnswerFile("/usr/bin/audacious");
    f->PopupMenuEditSelect->trigger();
    EXPECT_EQ(f->EditorPath, "/usr/bin/audacious");
}

}  // namespace
