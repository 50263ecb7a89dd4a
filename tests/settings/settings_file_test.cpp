// The settings file as the program reads and writes it: every key in its
// order, hand-written files, bad values, the Settings dialog's "Save now",
// saving at the end of the program and where the file lies.

#include "app/main.h"
#include "app/settings.h"
#include "app/settings_file.h"
#include "engine/autocut.h"
#include "engine/feedback.h"
#include "engine/reclevel.h"
#include "engine/recparam.h"
#include "engine/speed.h"
#include "platform/byte_text.h"
#include "platform/ini_file.h"
#include "platform/wave_sim.h"
#include "platform/window_frame.h"
#include "random/input.h"
#include "random/manual_rng.h"
#include "random/parallel.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// One section of a settings file. The keys are a vector and not a map because their order is part
// of what the tests compare.
struct Section {
    const char* name;
    std::vector<std::pair<const char*, std::string>> keys;
};

// A file as the program writes it: CR LF, a blank line between sections.
std::string FileText(const std::vector<Section>& sections) {
    std::string text;
    for (const Section& s : sections) {
        // The blank line goes in front of each section but the first, so the text ends right after
        // the last key's line.
        if (!text.empty()) text += "\r\n";
        text += std::string("[") + s.name + "]\r\n";
        for (const auto& [key, value] : s.keys) text += std::string(key) + "=" + value + "\r\n";
    }
    return text;
}

// The same content as a user might write it: LF only, names in other letter
// cases, the sections in reverse order.
std::string HandWritten(const std::vector<Section>& sections) {
    std::string text;
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
        text += "[" + QString(s->name).toLower().toStdString() + "]\n";
        // Besides the changed case there are blanks around the equals sign, so the reader has to
        // trim both the name and the value.
        for (const auto& [key, value] : s->keys) text += QString(key).toUpper().toStdString() + " = " + value + "\n";
        text += "\n";
    }
    return text;
}

// Every key with the value a first start gives it (two playback and three
// recording devices listed); the level window stands beside the main window.
std::vector<Section> Defaults() {
    // Two of the defaults depend on where the main window is, so this has to be called after the
    // window was shown. At position 200,100 the level window's top is 100 and its left is 200 plus
    // the frame's width plus a gap of 8.
    const QRect main = platform::FrameGeometry(FormMain);
    const std::string levelLeft = std::to_string(main.left() + main.width() + 8);
    const std::string levelTop = std::to_string(main.top());
    // Sections and keys stand in the order the program writes them, since the result is compared
    // with the saved file byte for byte. A new setting has to be entered at its own place.
    return {
        {"SEGMENTS",
         {{"SegmentDuration", "80"}, {"SegmentDuration2", "120"}, {"SegmentTo", "0"}, {"UseCueList", "0"},
          {"Overlap", "0"}, {"ZeroCrossAdjust", "1"}, {"CrossFade", "0"}, {"FadingMode", "0"}}},
        {"PLAYEVP", {{"RandomPlayTime", "15"}, {"RandomPlay", "0"}}},
        {"EVPSESSION",
         {{"CueLabelFontName", "Courier New"}, {"CueLabelFontStyleBold", "0"}, {"CueLabelFontStyleItalic", "0"},
          {"CueLabelFontStyleUnderline", "0"}, {"CueLabelFontStyleStrikeOut", "0"}, {"CueLabelFontSize", "10"},
          {"CueLabelFontColor", "0"}, {"CueLabelFontCharset", "1"}, {"EditorPath", ""}}},
        {"PROGRAM", {{"SaveOnExit", "1"}, {"RestWinPos", "1"}, {"WindowPosLeft", "200"}, {"WindowPosTop", "100"}}},
        {"INITIALDIRS",
         {{"UseSeparateFolders", "1"}, {"SourceWavFiles", ""}, {"OutputWavFiles", ""}, {"SessionFiles", ""},
          {"RandomSourceFiles", ""}, {"OutputRandomNumberFiles", ""}}},
        {"RANDOMSOURCE",
         {{"RandomSource", "0"}, {"RandomSourceFile", ""}, {"RandomSourceHttp", TFormMain::DefaultRandomSourceHttp},
          {"RandomSourceFileLoop", "1"}, {"RandomSourceRecNew", "1"}, {"RandomSourceConvert", "0"},
          {"RandomSourceRecBest", "1"}, {"FractalGrowthConstant", "3.8"}, {"FractalInitPopulation", "0.5"},
          {"ManualRandomWindowLeftPosition", "0"}, {"ManualRandomWindowTopPosition", "0"},
          // The manual window holds its height, above the stored default.
          {"ManualRandomWindowWidth", "800"}, {"ManualRandomWindowHeight", "120"}, {"ManualRandomMute", "1"},
          {"RandomSourceParallelPortAddress", ""}, {"RandomSourceParallelInputLine", "3"},
          {"RandomSourceParallelSampleRate", "100000"}, {"RandomSourceParallelUnbiasMethod", "0"}}},
        {"EFFECTS", {{"EchoDelay", "100"}, {"EchoDecay", "50"}}},
        {"AUTOCUT", {{"ThresholdPercent", "30"}, {"ThresholdAutomatically", "1"}, {"EnvelopeFrameSize", "15"}}},
        {"SPEEDCONTROLWINDOW",
         {{"SpeedControlWindowVisible", "0"}, {"SpeedControlWindowLeftPosition", "0"},
          {"SpeedControlWindowTopPosition", "0"}, {"SpeedControlWindowSliderPosition", "50"}}},
        {"VISUALFEEDBACKWINDOW",
         {{"VisualFeedbackWindowVisible", "0"}, {"VisualFeedbackWindowLeftPosition", "0"},
          {"VisualFeedbackWindowTopPosition", "0"}, {"VisualFeedbackWindowWidth", "550"},
          {"VisualFeedbackWindowHeight", "500"}, {"VisualFeedbackWindowFontName", "Wingdings"},
          {"VisualFeedbackWindowFontStyleBold", "0"}, {"VisualFeedbackWindowFontStyleItalic", "0"},
          {"VisualFeedbackWindowFontStyleUnderline", "0"}, {"VisualFeedbackWindowFontStyleStrikeOut", "0"},
          {"VisualFeedbackWindowFontSize", "300"}, {"VisualFeedbackWindowFontCharset", "1"}}},
        {"RECORDING",
         {{"RecSampleRate", "22050"}, {"RecChannels", "0"}, {"RecResolution", "1"},
          {"RecBufferTimeMilliseconds", "100"}, {"RecNormalize", "1"}, {"LevelWindowLeftPosition", levelLeft},
          {"LevelWindowTopPosition", levelTop}, {"BoostInput", "0"}, {"BoostSliderPos", "70"}}},
        {"DEVICES",
         {{"DevicePlayback", "0"}, {"DevicePlaybackName", "Speakers"}, {"DeviceRecord", "0"},
          {"DeviceRecordName", "Microphone"}, {"DeviceRandomSource", "0"}, {"DeviceRandomSourceName", "Microphone"},
          {"DeviceLiveAudioSource", "0"}, {"DeviceLiveAudioSourceName", "Microphone"}}},
        {"INPUTSOURCE", {{"LiveAudioSourceTimeSeconds", "10"}, {"AutoOpenLastWavFile", "1"}, {"LastWavFilePath", ""}}},
    };
}

// Every key with a value other than its default.
std::vector<Section> Changed() {
    // RestWinPos stays 1 here, because with 0 the stored window position would not be applied and
    // 321,123 could not be checked. The device numbers and names agree with the lists of SetUp,
    // such as 2 with "Stereo mix"; a name that is not in the list would make the save write
    // another device.
    return {
        {"SEGMENTS",
         {{"SegmentDuration", "250"}, {"SegmentDuration2", "3000"}, {"SegmentTo", "1"}, {"UseCueList", "1"},
          {"Overlap", "1"}, {"ZeroCrossAdjust", "0"}, {"CrossFade", "1"}, {"FadingMode", "7"}}},
        // The play time's change selects the timed item; the stored choice wins.
        {"PLAYEVP", {{"RandomPlayTime", "30"}, {"RandomPlay", "0"}}},
        {"EVPSESSION",
         {{"CueLabelFontName", "DejaVu Sans Mono"}, {"CueLabelFontStyleBold", "1"}, {"CueLabelFontStyleItalic", "0"},
          {"CueLabelFontStyleUnderline", "1"}, {"CueLabelFontStyleStrikeOut", "0"}, {"CueLabelFontSize", "14"},
          {"CueLabelFontColor", "255"}, {"CueLabelFontCharset", "238"},
          {"EditorPath", "/opt/wave editor/bin/edit"}}},
        {"PROGRAM", {{"SaveOnExit", "0"}, {"RestWinPos", "1"}, {"WindowPosLeft", "321"}, {"WindowPosTop", "123"}}},
        {"INITIALDIRS",
         {{"UseSeparateFolders", "0"}, {"SourceWavFiles", "/data/sounds/"}, {"OutputWavFiles", "/data/out/"},
          {"SessionFiles", "/data/sessions/"}, {"RandomSourceFiles", "/data/rn/"},
          {"OutputRandomNumberFiles", "/data/rn out/"}}},
        // The manual sweep: made current without a question.
        {"RANDOMSOURCE",
         {{"RandomSource", "5"}, {"RandomSourceFile", "/data/rn/noise.pcm"},
          {"RandomSourceHttp", "http://rng.example:8080/get?n=%num%&lo=%min%&hi=%max%"},
          {"RandomSourceHttp1", "http://a.example/"}, {"RandomSourceHttp2", "http://b.example/?q=1"},
          {"RandomSourceFileLoop", "0"}, {"RandomSourceRecNew", "0"}, {"RandomSourceConvert", "1"},
          {"RandomSourceRecBest", "0"}, {"FractalGrowthConstant", "3.95"},
          {"FractalInitPopulation", "0.123456789012345"}, {"ManualRandomWindowLeftPosition", "10"},
          {"ManualRandomWindowTopPosition", "20"}, {"ManualRandomWindowWidth", "640"},
          {"ManualRandomWindowHeight", "120"}, {"ManualRandomMute", "0"},
          {"RandomSourceParallelPortAddress", "3BC"}, {"RandomSourceParallelInputLine", "1"},
          {"RandomSourceParallelSampleRate", "50000"}, {"RandomSourceParallelUnbiasMethod", "2"}}},
        {"EFFECTS", {{"EchoDelay", "250"}, {"EchoDecay", "75"}}},
        // The threshold's change selects the fixed percentage; the stored choice wins.
        {"AUTOCUT", {{"ThresholdPercent", "45"}, {"ThresholdAutomatically", "1"}, {"EnvelopeFrameSize", "40"}}},
        {"SPEEDCONTROLWINDOW",
         {{"SpeedControlWindowVisible", "1"}, {"SpeedControlWindowLeftPosition", "40"},
          {"SpeedControlWindowTopPosition", "50"}, {"SpeedControlWindowSliderPosition", "20"}}},
        {"VISUALFEEDBACKWINDOW",
         {{"VisualFeedbackWindowVisible", "1"}, {"VisualFeedbackWindowLeftPosition", "60"},
          {"VisualFeedbackWindowTopPosition", "70"}, {"VisualFeedbackWindowWidth", "400"},
          {"VisualFeedbackWindowHeight", "300"}, {"VisualFeedbackWindowFontName", "DejaVu Sans"},
          {"VisualFeedbackWindowFontStyleBold", "0"}, {"VisualFeedbackWindowFontStyleItalic", "1"},
          {"VisualFeedbackWindowFontStyleUnderline", "0"}, {"VisualFeedbackWindowFontStyleStrikeOut", "1"},
          {"VisualFeedbackWindowFontSize", "120"}, {"VisualFeedbackWindowFontCharset", "2"}}},
        {"RECORDING",
         {{"RecSampleRate", "12345"}, {"RecChannels", "1"}, {"RecResolution", "0"},
          {"RecBufferTimeMilliseconds", "500"}, {"RecNormalize", "0"}, {"LevelWindowLeftPosition", "500"},
          {"LevelWindowTopPosition", "30"}, {"BoostInput", "1"}, {"BoostSliderPos", "25"}}},
        {"DEVICES",
         {{"DevicePlayback", "1"}, {"DevicePlaybackName", "Headphones"}, {"DeviceRecord", "2"},
          {"DeviceRecordName", "Stereo mix"}, {"DeviceRandomSource", "0"}, {"DeviceRandomSourceName", "Microphone"},
          {"DeviceLiveAudioSource", "1"}, {"DeviceLiveAudioSourceName", "Line in"}}},
        {"INPUTSOURCE",
         {{"LiveAudioSourceTimeSeconds", "120"}, {"AutoOpenLastWavFile", "0"},
          {"LastWavFilePath", "/data/sounds/last.wav"}}},
    };
}

// Holds the program's forms, a scripted user for message boxes and a simulated sound system for
// each test. Start chooses the settings file and remembers it in path; Restart and Saved work on
// that same path, so Start has to come before them. A test that uses another file sets
// FormMain->SettingsFile itself.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = &platform::InstallSimulatedWave();
        // The tests count on these names and their order: index 0 gives the default names in
        // Defaults(), and the higher indexes are used by Changed().
        sim->SetDevices(platform::WaveDirection::Output, {"Speakers", "Headphones"});
        sim->SetDevices(platform::WaveDirection::Input, {"Microphone", "Line in", "Stereo mix"});
        CreateProgramForms();
    }
    void TearDown() override {
        // The forms go first, while the simulated devices they were started with are still
        // installed.
        DestroyForms();
        platform::InstallSimulatedWave();
    }

    // Starts the program on a settings file with this content (none when empty).
    void Start(const std::string& content = {}) {
        // The file has to be chosen before show(), since the settings are loaded while the main
        // window is being shown.
        path = UseSettingsFile(dir, content);
        FormMain->show();
    }
    void Restart() {
        // A new start within one process: all forms are built again, so whatever a check finds
        // afterwards must have come through the file.
        DestroyForms();
        CreateProgramForms();
        // The new main form does not know the old one's file and has to be given it before show().
        // The false says that no folder needs to be made for it.
        FormMain->SettingsFile = {path, false};
        FormMain->show();
    }
    // The raw bytes and not parsed values, so line ends, order and letter case can be compared
    // too.
    std::string Saved() const { return ReadBytes(path.toStdString()); }

    ScriptedUi ui;
    TempDir dir;
    QString path;
    // Points to the simulation installed in SetUp and is not owned here; a test uses it to change
    // the device lists between two starts.
    platform::SimWave* sim = nullptr;
};

TEST_F(SettingsFileTest, FirstSaveWritesEveryKeyInOrderWithItsDefault) {
    Start();
    // The place a first start gives the window. It is checked before Defaults() is called, which
    // derives the level window's place from it.
    EXPECT_EQ(platform::FramePosition(FormMain), QPoint(200, 100));
    ASSERT_TRUE(FormMain->SaveSettings());
    // Comparing the whole text finds a missing key, an additional key, a changed order and a wrong
    // line end alike.
    EXPECT_EQ(Saved(), FileText(Defaults()));
}

// Goes the whole way round: a hand-written file is loaded, each value is looked up in the control
// or field that holds it, and a save has to give back the same texts. The last loop then checks
// that the list of keys in Changed() is complete.
TEST_F(SettingsFileTest, EveryKeyIsRestoredIntoItsHolderAndSavedBackUnchanged) {
    const std::vector<Section> changed = Changed();
    Start(HandWritten(changed));

    TFormMain& m = *FormMain;
    EXPECT_EQ(m.CSpinEditSegDuration->value(), 250);
    EXPECT_EQ(m.CSpinEditSegDuration2->value(), 3000);
    EXPECT_TRUE(m.CheckBoxSegTo->isChecked());
    EXPECT_TRUE(m.CheckBoxUseCueList->isChecked());
    EXPECT_TRUE(m.CheckBoxOverlap->isChecked());
    EXPECT_FALSE(m.CheckBoxZeroCrossAdjust->isChecked());
    EXPECT_TRUE(m.CheckBoxCrossFade->isChecked());
    EXPECT_EQ(m.FadeShape, 7);
    EXPECT_EQ(m.CSpinEditRandomPlayTime->value(), 30);
    EXPECT_EQ(m.RadioGroupRandomPlay->ItemIndex(), 0);
    const QFont memo = m.MemoCueLabels->font();
    EXPECT_EQ(memo.family(), "DejaVu Sans Mono");
    EXPECT_TRUE(memo.bold());
    EXPECT_FALSE(memo.italic());
    EXPECT_TRUE(memo.underline());
    EXPECT_EQ(memo.pointSize(), 14);
    // The red part is in the lowest byte of the stored colour, so 255 is pure red and not blue.
    EXPECT_EQ(m.MemoCueLabels->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(m.EditorPath, "/opt/wave editor/bin/edit");
    EXPECT_FALSE(FormSettings->CheckBoxSaveOnExit->isChecked());
    EXPECT_TRUE(FormSettings->CheckBoxRestWinPos->isChecked());
    EXPECT_EQ(platform::FramePosition(&m), QPoint(321, 123));
    EXPECT_FALSE(FormSettings->CheckBoxUseSeparateFolders->isChecked());
    EXPECT_EQ(m.WavFolder, "/data/sounds/");
    EXPECT_EQ(m.ExportFolder, "/data/out/");
    EXPECT_EQ(m.SessionFolder, "/data/sessions/");
    EXPECT_EQ(m.RandomFileFolder, "/data/rn/");
    EXPECT_EQ(m.RandomNumberFolder, "/data/rn out/");
    EXPECT_FALSE(m.MenuPrefRndSrcFileLoop->isChecked());
    EXPECT_FALSE(m.MenuPrefRndSrcRecNew->isChecked());
    EXPECT_TRUE(m.MenuPrefRndSrcConvert->isChecked());
    EXPECT_FALSE(m.MenuPrefRndSrcRecBest->isChecked());
    EXPECT_EQ(m.RandomSource, RndSrcManual);
    EXPECT_TRUE(m.MenuPrefRndSrcManual->isChecked());
    EXPECT_EQ(m.RandomSourceFile, "/data/rn/noise.pcm");
    // The menu shows the file name without its folder, while RandomSourceFile keeps the full path.
    EXPECT_EQ(m.MenuPrefRndSrcFile->text(), "F&ile [noise.pcm] ...");
    EXPECT_EQ(m.RandomSourceHttp, "http://rng.example:8080/get?n=%num%&lo=%min%&hi=%max%");
    // Of the address the menu shows the host and port, without the scheme and the query.
    EXPECT_EQ(m.MenuPrefRndSrcHttp->text(), "I&nternet [rng.example:8080] ...");
    ASSERT_EQ(FormInputString->ComboBoxUrl->count(), 2);
    EXPECT_EQ(FormInputString->ComboBoxUrl->itemText(1), "http://b.example/?q=1");
    // The expected value is the double nearest to 3.95, widened afterwards. A literal 3.95L could
    // differ in the last digits where long double is the wider type, and the comparison is exact.
    EXPECT_EQ(m.FractalGrowthConstant, static_cast<long double>(3.95));
    EXPECT_EQ(m.FractalPopulation, static_cast<long double>(0.123456789012345));
    EXPECT_TRUE(FormManualRandom->isVisible());
    EXPECT_EQ(platform::FramePosition(FormManualRandom), QPoint(10, 20));
    EXPECT_EQ(FormManualRandom->width(), 640);
    EXPECT_FALSE(FormManualRandom->CheckBoxMute->isChecked());
    EXPECT_EQ(FormParallelPort->ComboBoxPortAddress->currentText(), "3BC");
    EXPECT_EQ(FormParallelPort->ComboBoxInputLine->currentIndex(), 1);
    EXPECT_EQ(FormParallelPort->EditSampleRate->text(), "50000");
    EXPECT_EQ(FormParallelPort->RadioGroupUnbias->ItemIndex(), 2);
    EXPECT_TRUE(FormSpeedControlWindow->isVisible());
    EXPECT_EQ(platform::FramePosition(FormSpeedControlWindow), QPoint(40, 50));
    EXPECT_EQ(FormSpeedControlWindow->TrackBarSpeed->value(), 20);
    EXPECT_TRUE(FormVisualFeedbackWindow->isVisible());
    EXPECT_EQ(platform::FramePosition(FormVisualFeedbackWindow), QPoint(60, 70));
    // The stored width and height are those of the panel inside the window, not of the window with
    // its frame.
    EXPECT_EQ(FormVisualFeedbackWindow->Panel->size(), QSize(400, 300));
    const QFont symbol = FormVisualFeedbackWindow->LabelFeedbackString->font();
    EXPECT_EQ(symbol.family(), "DejaVu Sans");
    EXPECT_FALSE(symbol.bold()) << "each font's style comes from its own keys";
    EXPECT_TRUE(symbol.italic());
    EXPECT_TRUE(symbol.strikeOut());
    EXPECT_EQ(m.EchoDelay, 250);
    EXPECT_EQ(m.EchoDecay, 75);
    EXPECT_EQ(FormAutoCut->CSpinEditThreshold->value(), 45);
    EXPECT_EQ(FormAutoCut->RadioGroupThreshold->ItemIndex(), 1);
    EXPECT_EQ(FormAutoCut->CSpinEditFrameSize->value(), 40);
    EXPECT_EQ(FormRecParam->ComboBoxSampleRate->currentText(), "12345");
    EXPECT_EQ(FormRecParam->RadioGroupChannels->ItemIndex(), 1);
    EXPECT_EQ(FormRecParam->RadioGroupResolution->ItemIndex(), 0);
    EXPECT_FALSE(FormRecParam->CheckBoxNormalize->isChecked());
    EXPECT_EQ(platform::FramePosition(FormRecLevel), QPoint(500, 30));
    EXPECT_TRUE(FormRecLevel->CheckBoxBoost->isChecked());
    EXPECT_EQ(FormRecLevel->TrackBarBoostDecibels->value(), 25);
    EXPECT_EQ(FormRecParam->CSpinEditLiveAudioSourceTimeSeconds->value(), 120);
    EXPECT_EQ(FormSettings->EditRecBufferTimeMilliseconds->value(), 500);
    EXPECT_EQ(FormSettings->ComboBoxDevicePlayback->currentIndex(), 1);
    EXPECT_EQ(FormSettings->ComboBoxDeviceRecord->currentIndex(), 2);
    EXPECT_EQ(FormSettings->ComboBoxDeviceRandomSource->currentIndex(), 0);
    EXPECT_EQ(FormSettings->ComboBoxDeviceLiveAudioSource->currentIndex(), 1);
    EXPECT_FALSE(FormSettings->CheckBoxAutoOpenLastWavFile->isChecked());
    EXPECT_EQ(m.LastWavFile, "/data/sounds/last.wav");

    ASSERT_TRUE(m.SaveSettings());
    const platform::IniFile saved(path.toStdString());
    std::set<std::string> covered;
    for (const Section& s : changed)
        for (const auto& [key, value] : s.keys) {
            // Compared as text, so a number that comes back in another notation counts as a change
            // too: "0.123456789012345" has to keep each of its digits.
            EXPECT_EQ(saved.ReadString(s.name, key, "(missing)"), value) << s.name << "/" << key;
            covered.insert(std::string(s.name) + "/" + key);
        }
    // SettingsKeys is the program's own table of keys. A key that is added there but not to
    // Changed() fails here, so a new setting cannot go without a round-trip check. The history
    // keys RandomSourceHttp1 and 2 may be in Changed() without being in the table, as the
    // comparison runs in this direction only.
    for (const SettingsKey& key : SettingsKeys(m))
        EXPECT_TRUE(covered.count(std::string(key.Section) + "/" + key.Key)) << key.Section << "/" << key.Key;
    // Saved in place: the hand-written order and letter cases stay.
    EXPECT_EQ(Saved().substr(0, 14), "[inputsource]\n");
}

// One line of a settings file with a value that is bad or unusual, and the check to run after a
// start on it; what is a short label for the failure message.
struct BadValue {
    const char* section;
    const char* line;
    std::function<void()> check;
    const char* what;
};

TEST_F(SettingsFileTest, ValuesOutOfRangeOrNotNumbersStayInsideTheirControls) {
    // Spin boxes and sliders take the nearest bound, so a play time of 5000 becomes 999. Text that
    // is not a number leaves the default: "yes" keeps ZeroCrossAdjust checked. Hexadecimal is read
    // with 0x or $, so 0x40 gives 64. A radio group takes its last item for a number too large and
    // none for a negative one, while a device list selects nothing in both cases. FadingMode has
    // no control to limit it and stays 99.
    const BadValue cases[] = {
        {"SEGMENTS", "SegmentDuration=0", [] { EXPECT_EQ(FormMain->CSpinEditSegDuration->value(), 1); }, "zero"},
        {"SEGMENTS", "SegmentDuration=0x40", [] { EXPECT_EQ(FormMain->CSpinEditSegDuration->value(), 64); }, "hex"},
        {"SEGMENTS", "SegmentDuration2=$7FFFFFFF",
         [] { EXPECT_EQ(FormMain->CSpinEditSegDuration2->value(), 10000); }, "huge"},
        {"SEGMENTS", "ZeroCrossAdjust=yes", [] { EXPECT_TRUE(FormMain->CheckBoxZeroCrossAdjust->isChecked()); },
         "word"},
        {"SEGMENTS", "CrossFade=2", [] { EXPECT_TRUE(FormMain->CheckBoxCrossFade->isChecked()); }, "two"},
        {"SEGMENTS", "FadingMode=99", [] { EXPECT_EQ(FormMain->FadeShape, 99); }, "kept as read"},
        {"PLAYEVP", "RandomPlayTime=5000", [] { EXPECT_EQ(FormMain->CSpinEditRandomPlayTime->value(), 999); },
         "above"},
        {"PLAYEVP", "RandomPlay=7", [] { EXPECT_EQ(FormMain->RadioGroupRandomPlay->ItemIndex(), 1); }, "last"},
        {"PLAYEVP", "RandomPlay=-4", [] { EXPECT_EQ(FormMain->RadioGroupRandomPlay->ItemIndex(), -1); }, "none"},
        {"EVPSESSION", "CueLabelFontSize=-3", [] { EXPECT_EQ(FormMain->MemoCueLabels->font().pointSize(), 1); },
         "no size"},
        {"EVPSESSION", "CueLabelFontColor=-16777208",
         [] {
             // The expected colour is asked from the application's palette at run time, so the
             // check holds under any desktop theme.
             EXPECT_EQ(FormMain->MemoCueLabels->palette().color(QPalette::Text),
                       QApplication::palette().color(QPalette::Text));
         },
         "scheme colour"},
        {"PROGRAM", "WindowPosLeft=2147483647",
         [] {
             // The position is pulled back until the whole frame fits on the screen, so its right
             // edge meets the screen's right edge.
             EXPECT_EQ(platform::FrameGeometry(FormMain).right(),
                       QGuiApplication::primaryScreen()->geometry().right());
         },
         "far away: at the screen's edge"},
        {"RANDOMSOURCE", "FractalGrowthConstant=3,9",
         [] { EXPECT_EQ(FormMain->FractalGrowthConstant, static_cast<long double>(3.8)); }, "comma"},
        {"RANDOMSOURCE", "FractalInitPopulation=nan",
         [] { EXPECT_EQ(FormMain->FractalPopulation, static_cast<long double>(0.5)); }, "not finite"},
        {"RANDOMSOURCE", "FractalGrowthConstant=-2.5e-3",
         [] { EXPECT_EQ(FormMain->FractalGrowthConstant, static_cast<long double>(-0.0025)); }, "no range test"},
        {"SPEEDCONTROLWINDOW", "SpeedControlWindowSliderPosition=500",
         [] { EXPECT_EQ(FormSpeedControlWindow->TrackBarSpeed->value(), 100); }, "slider"},
        {"VISUALFEEDBACKWINDOW", "VisualFeedbackWindowWidth=99999999",
         [] { EXPECT_LE(FormVisualFeedbackWindow->width(), 10000); }, "wide"},
        {"VISUALFEEDBACKWINDOW", "VisualFeedbackWindowFontSize=2000000000",
         [] { EXPECT_EQ(FormVisualFeedbackWindow->LabelFeedbackString->font().pointSize(), 1000); }, "font"},
        {"RECORDING", "RecBufferTimeMilliseconds=abc",
         [] { EXPECT_EQ(FormSettings->EditRecBufferTimeMilliseconds->value(), 100); }, "kept"},
        {"RECORDING", "RecBufferTimeMilliseconds=20",
         [] { EXPECT_EQ(FormSettings->EditRecBufferTimeMilliseconds->value(), 100); }, "below"},
        {"RECORDING", "RecNormalize=2", [] { EXPECT_TRUE(FormRecParam->CheckBoxNormalize->isChecked()); },
         "not 0"},
        {"RECORDING", "RecChannels=7", [] { EXPECT_EQ(FormRecParam->RadioGroupChannels->ItemIndex(), 1); }, "last"},
        {"AUTOCUT", "EnvelopeFrameSize=500", [] { EXPECT_EQ(FormAutoCut->CSpinEditFrameSize->value(), 100); },
         "above"},
        {"AUTOCUT", "ThresholdPercent=abc", [] { EXPECT_EQ(FormAutoCut->CSpinEditThreshold->value(), 30); },
         "default"},
        {"INPUTSOURCE", "LiveAudioSourceTimeSeconds=0",
         [] { EXPECT_EQ(FormRecParam->CSpinEditLiveAudioSourceTimeSeconds->value(), 1); }, "zero"},
        {"DEVICES", "DevicePlayback=5", [] { EXPECT_EQ(FormSettings->ComboBoxDevicePlayback->currentIndex(), -1); },
         "beyond the list"},
        {"DEVICES", "DeviceRecord=-3", [] { EXPECT_EQ(FormSettings->ComboBoxDeviceRecord->currentIndex(), -1); },
         "negative"},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " (" + c.what + ")");
        // The first row uses the forms made in SetUp; each later row needs new ones. Otherwise a
        // row that expects the default could pass or fail on a value the row before it had set.
        if (FormMain->isVisible()) {
            DestroyForms();
            CreateProgramForms();
        }
        Start(std::string("[") + c.section + "]\r\n" + c.line + "\r\n");
        c.check();
    }
}

// The device lists of this start differ from those the file was saved with
// (a sound server started or stopped since): the stored name finds the
// device again, a device that is gone gives the first one, and without a
// name the number counts as it always did.
TEST_F(SettingsFileTest, AStoredDeviceIsFoundAgainByItsName) {
    // Each row gives the devices present at this start, the stored lines, the index that has to be
    // selected, and the number and name a save writes then. The save follows the device that was
    // found: Headphones stored as 1 but now at index 2 is written back as 2. With nothing
    // selected, -1 and an empty name are written. Names are compared with their case, so
    // "headphones" does not find "Headphones" and the first device is taken.
    const struct {
        std::vector<std::string> devices;
        const char* stored;
        int selected;
        const char* savedNumber;
        const char* savedName;
    } cases[] = {
        // Moved by a device that came or went.
        {{"PulseAudio", "Speakers", "Headphones"}, "DevicePlayback=1\r\nDevicePlaybackName=Headphones\r\n", 2, "2",
         "Headphones"},
        {{"Headphones", "Speakers"}, "DevicePlayback=1\r\nDevicePlaybackName=Headphones\r\n", 0, "0", "Headphones"},
        // Gone: the first device, not the one that has its number now.
        {{"Speakers", "HDMI"}, "DevicePlayback=1\r\nDevicePlaybackName=USB Headset\r\n", 0, "0", "Speakers"},
        {{"Speakers", "Headphones"}, "DevicePlaybackName=headphones\r\n", 0, "0", "Speakers"},
        {{}, "DevicePlayback=0\r\nDevicePlaybackName=Speakers\r\n", -1, "-1", ""},
        // Two devices of one name: the number tells them apart.
        {{"HDMI", "Speakers", "HDMI"}, "DevicePlayback=2\r\nDevicePlaybackName=HDMI\r\n", 2, "2", "HDMI"},
        // No name: the number alone, an unknown one leaving no selection.
        {{"Speakers", "Headphones"}, "DevicePlayback=1\r\n", 1, "1", "Headphones"},
        {{"Speakers", "Headphones"}, "DevicePlayback=1\r\nDevicePlaybackName=\r\n", 1, "1", "Headphones"},
        {{"Speakers", "Headphones"}, "DevicePlayback=5\r\n", -1, "-1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        if (FormMain->isVisible()) {
            DestroyForms();
            CreateProgramForms();
        }
        // The list has to be changed before Start, because the stored name is looked up in it
        // during the start.
        sim->SetDevices(platform::WaveDirection::Output, c.devices);
        Start(std::string("[DEVICES]\r\n") + c.stored);
        EXPECT_EQ(FormSettings->ComboBoxDevicePlayback->currentIndex(), c.selected);
        ASSERT_TRUE(FormMain->SaveSettings());
        const platform::IniFile saved(path.toStdString());
        // Read as text with a default that no row expects, so a key that was not written cannot
        // pass for -1 or an empty name.
        EXPECT_EQ(saved.ReadString("DEVICES", "DevicePlayback", "(missing)"), c.savedNumber);
        EXPECT_EQ(saved.ReadString("DEVICES", "DevicePlaybackName", "(missing)"), c.savedName);
    }
}

TEST_F(SettingsFileTest, PositionIsWrittenAlwaysButReadOnlyWhenItIsToBeRestored) {
    // Start() is not used because the window has to be moved after the file is chosen and before
    // it is shown.
    UseSettingsFile(dir, "[PROGRAM]\r\nRestWinPos=0\r\nWindowPosLeft=700\r\nWindowPosTop=600\r\n");
    platform::MoveFrame(FormMain, {31, 32});  // where the desktop put it
    FormMain->show();
    // The position is read after the window is really on the screen, when a move made while
    // showing it would have taken place.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    EXPECT_FALSE(FormSettings->CheckBoxRestWinPos->isChecked());
    EXPECT_EQ(platform::FramePosition(FormMain), QPoint(31, 32));
    ASSERT_TRUE(FormMain->SaveSettings());
    // The call without content serves to get the path again; the file just saved is still there
    // and is read. The stored 700 and 600 have been overwritten by the actual place, although they
    // were not used at the start.
    const platform::IniFile saved(UseSettingsFile(dir).toStdString());
    EXPECT_EQ(saved.ReadInteger("PROGRAM", "WindowPosLeft", 0), 31);
    EXPECT_EQ(saved.ReadInteger("PROGRAM", "WindowPosTop", 0), 32);
}

// As under a window manager: each window gets a frame of a 20-pixel title
// bar and a 1-pixel border when it is mapped, not before. Each start is a new
// process that has seen no frame yet.
TEST_F(SettingsFileTest, WindowsComeBackWithTheirFramesWhereTheyWere) {
    // In the order left, top, right, bottom: a window's content begins 4 pixels to the right of
    // its frame's corner and 24 below it.
    const QMargins frame(4, 24, 4, 4);
    // Turns the simulated frames off when the test ends, also when an ASSERT leaves it early;
    // otherwise the tests after it would run with frames.
    struct Unframed {
        ~Unframed() { platform::SimulateWindowFrames(std::nullopt); }
    } unframed;
    // Has to come before Start, so that the windows are mapped with frames from their first
    // showing.
    platform::SimulateWindowFrames(frame);
    Start("[RANDOMSOURCE]\r\nRandomSource=5\r\nManualRandomWindowLeftPosition=10\r\n"
          "ManualRandomWindowTopPosition=600\r\nManualRandomWindowWidth=600\r\n"
          "[SPEEDCONTROLWINDOW]\r\nSpeedControlWindowVisible=1\r\n"
          "[VISUALFEEDBACKWINDOW]\r\nVisualFeedbackWindowVisible=1\r\nVisualFeedbackWindowLeftPosition=200\r\n"
          "VisualFeedbackWindowTopPosition=40\r\n");
    // One window with the "SECTION/Key" names of its stored position and the place where its frame
    // has to be at each start.
    struct Place {
        // A function and not a pointer, because Restart destroys the forms and builds new ones; a
        // stored pointer would be left dangling after the first round.
        QWidget* (*window)();
        const char* left;
        const char* top;
        QPoint frame;
    };
    const Place places[] = {
        {[]() -> QWidget* { return FormMain; }, "PROGRAM/WindowPosLeft", "PROGRAM/WindowPosTop", {200, 100}},
        {[]() -> QWidget* { return FormManualRandom; }, "RANDOMSOURCE/ManualRandomWindowLeftPosition",
         "RANDOMSOURCE/ManualRandomWindowTopPosition", {10, 600}},
        // At its default place the title bar is on the screen.
        {[]() -> QWidget* { return FormSpeedControlWindow; }, "SPEEDCONTROLWINDOW/SpeedControlWindowLeftPosition",
         "SPEEDCONTROLWINDOW/SpeedControlWindowTopPosition", {0, 0}},
        {[]() -> QWidget* { return FormVisualFeedbackWindow; },
         "VISUALFEEDBACKWINDOW/VisualFeedbackWindowLeftPosition", "VISUALFEEDBACKWINDOW/VisualFeedbackWindowTopPosition",
         {200, 40}},
    };
    // Splits "PROGRAM/WindowPosLeft" at the slash and opens the file anew on each call, so it sees
    // the latest save. The default of -999 is no expected place, so a missing key fails.
    auto stored = [this](const char* name) {
        const std::string key(name);
        const std::size_t slash = key.find('/');
        return platform::IniFile(path.toStdString()).ReadInteger(key.substr(0, slash), key.substr(slash + 1), -999);
    };
    // Several rounds, because a mistake between frame and content position adds up: storing the
    // content's corner would move a window by 4 and 24 pixels at each start, and restoring it
    // would carry that on.
    for (int start = 1; start <= 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        for (const Place& p : places) {
            QWidget* window = p.window();
            SCOPED_TRACE(window->objectName().toStdString());
            // The frame comes with the mapping of the window, so the window has to be on the
            // screen and the pending events handled before a position means anything.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            QCoreApplication::processEvents();
            // Both corners are checked: for the main window the frame has to be at 200,100 and the
            // content at 204,124. A position applied to the content instead of the frame fails
            // here.
            EXPECT_EQ(platform::FramePosition(window), p.frame);
            EXPECT_EQ(window->geometry().topLeft(), p.frame + QPoint(frame.left(), frame.top()));
        }
        // Closing the main window saves the settings, as SaveOnExit is on by default; the
        // positions of all four windows are then in the file.
        FormMain->close();
        for (const Place& p : places) {
            EXPECT_EQ(stored(p.left), p.frame.x()) << p.left;
            EXPECT_EQ(stored(p.top), p.frame.y()) << p.top;
        }
        platform::SimulateWindowFrames(frame);
        Restart();
    }

    // Dragged by its title bar, the main window comes back where it was left.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    const QPoint inside(frame.left(), frame.top());
    // setGeometry takes the rectangle of the content, so the frame's left and top are added: the
    // content goes to 304,324 and the frame to 300,300, which is what has to be stored.
    FormMain->setGeometry(QRect(QPoint(300, 300) + inside, FormMain->size()));
    FormMain->close();
    EXPECT_EQ(stored("PROGRAM/WindowPosLeft"), 300);
    EXPECT_EQ(stored("PROGRAM/WindowPosTop"), 300);
    platform::SimulateWindowFrames(frame);
    Restart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::FramePosition(FormMain), QPoint(300, 300));
    EXPECT_EQ(FormMain->geometry().topLeft(), QPoint(300, 300) + inside);
}

// Guards the user's own lines. The first save may add the keys that are missing, but must leave
// comments, unknown keys and their order alone; the second may change a single character.
TEST_F(SettingsFileTest, ChangingOneSettingChangesOnlyItsLine) {
    const std::string handWritten = "; kept\r\n[SEGMENTS]\r\nSegmentDuration=80\r\nMyOwnKey=stays\r\n";
    Start(handWritten);
    ASSERT_TRUE(FormMain->SaveSettings());
    const std::string first = Saved();
    EXPECT_TRUE(first.starts_with(handWritten)) << "new keys of a section follow the ones the file had";
    EXPECT_NE(first.find("MyOwnKey=stays\r\n"), std::string::npos);

    FormMain->CheckBoxOverlap->setChecked(true);
    ASSERT_TRUE(FormMain->SaveSettings());
    // The first save is the base for the comparison and not the hand-written text, because Overlap
    // is not in the file until that save has added it with its default 0.
    std::string expected = first;
    const std::size_t at = expected.find("Overlap=0");
    ASSERT_NE(at, std::string::npos);
    // "Overlap=0" has 9 characters, and its replacement is just as long, so everything behind it
    // keeps its place.
    expected.replace(at, 9, "Overlap=1");
    EXPECT_EQ(Saved(), expected);
}

// Folder and file names made under Latin-1 or copied from Windows: the
// holders keep the bytes, and a save writes them as they were read.
TEST_F(SettingsFileTest, ValuesThatAreNotUtf8AreKeptByteForByte) {
    struct Case {
        std::string line;
        std::string value;
        // Points into the main form, so it is valid only until the forms are rebuilt. That is why
        // one start loads all four lines together.
        const QString* holder;
    };
    const TFormMain& m = *FormMain;
    // The literal is split after \xE9 because a hexadecimal escape takes in every hex digit that
    // follows, and the d of "dit" is one. Letters such as l, s and h end the escape by themselves.
    const Case cases[] = {
        {"SourceWavFiles=/data/m\xFCller/", "/data/m\xFCller/", &m.WavFolder},
        {"EditorPath=/opt/\xE9" "dit/edit", "/opt/\xE9" "dit/edit", &m.EditorPath},
        {"LastWavFilePath=/data/r\xE9sum\xE9.wav", "/data/r\xE9sum\xE9.wav", &m.LastWavFile},
        {"RandomSourceFile=/data/z\xE4hlen.pcm", "/data/z\xE4hlen.pcm", &m.RandomSourceFile},
    };
    const std::string handWritten = "[INITIALDIRS]\r\n" + cases[0].line + "\r\n[EVPSESSION]\r\n" + cases[1].line +
                                    "\r\n[INPUTSOURCE]\r\nAutoOpenLastWavFile=0\r\n" + cases[2].line +
                                    "\r\n[RANDOMSOURCE]\r\n" + cases[3].line + "\r\n";
    Start(handWritten);
    ASSERT_TRUE(FormMain->SaveSettings());
    const std::string saved = Saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The path is turned back into bytes for the comparison. Had the reading replaced the
        // single byte 0xFC with a substitute character, it could not be recovered here.
        EXPECT_EQ(platform::BytesFromText(*c.holder), c.value);
        EXPECT_NE(saved.find(c.line + "\r\n"), std::string::npos);
    }
}

TEST_F(SettingsFileTest, EndOfTheProgramSavesWhenAskedAndTheNextStartRestores) {
    Start();
    // Values other than the defaults 80 and 50, so that the next start can get them from nowhere
    // but the file.
    FormMain->CSpinEditSegDuration->setValue(500);
    FormSpeedControlWindow->TrackBarSpeed->setValue(10);
    FormMain->MenuExtrasSpeedControlWindow->trigger();  // shown, and open at the end
    FormMain->close();
    Restart();
    EXPECT_EQ(FormMain->CSpinEditSegDuration->value(), 500);
    EXPECT_EQ(FormSpeedControlWindow->TrackBarSpeed->value(), 10);
    EXPECT_TRUE(FormSpeedControlWindow->isVisible());

    // Unchecked, nothing is saved: the box is checked again at the next start.
    FormSettings->CheckBoxSaveOnExit->setChecked(false);
    // This value is lost with the forms: the file still holds the 500 from the first close, and
    // that is what the next start has to show.
    FormMain->CSpinEditSegDuration->setValue(700);
    FormMain->close();
    Restart();
    EXPECT_TRUE(FormSettings->CheckBoxSaveOnExit->isChecked());
    EXPECT_EQ(FormMain->CSpinEditSegDuration->value(), 500);
}

TEST_F(SettingsFileTest, AFailedSaveAtTheEndIsSilentAndLeavesTheFileWhole) {
    // Starts without a file, which leaves its path free for the folder made below.
    Start();
    // A folder in the file's place cannot be replaced.
    std::filesystem::create_directory(path.toStdString());
    FormMain->close();
    EXPECT_FALSE(FormMain->isVisible());
    // No answer was queued and no box is expected: at the end of the program a failed save is not
    // reported, unlike one from the "Save now" button.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(std::filesystem::is_directory(path.toStdString()));
}

TEST_F(SettingsFileTest, SaveNowStoresTheCurrentSoundFirst) {
    const QString wav = dir.file("voices.wav");
    WriteBytes(wav.toStdString(), MinimalWav(1, 16, 8000, std::string(16, '\0')));
    // Has to be set before Start, because the sound named on the command line is opened while the
    // main window is being shown.
    FormMain->CommandLine = {wav};
    Start();
    ASSERT_EQ(FormMain->WavFileName, wav);
    // The button saves whatever this box says, and the box's own state is saved with the rest.
    // This differs from closing the program, where an unchecked box means that nothing is written.
    FormSettings->CheckBoxSaveOnExit->setChecked(false);
    FormSettings->ButtonSaveNow->click();
    const platform::IniFile saved(path.toStdString());
    // No settings file named this sound; its path is in the file because the button takes over the
    // sound open at that moment before it saves.
    EXPECT_EQ(saved.ReadString("INPUTSOURCE", "LastWavFilePath", ""), wav.toStdString());
    EXPECT_FALSE(saved.ReadBool("PROGRAM", "SaveOnExit", true)) << "unchecked and saved, it stays unchecked";

    FormMain->ClearWav();
    FormSettings->ButtonSaveNow->click();
    // With no sound open the path is written as empty. The default "-" tells that from a key that
    // is missing.
    EXPECT_EQ(platform::IniFile(path.toStdString()).ReadString("INPUTSOURCE", "LastWavFilePath", "-"), "");
}

TEST_F(SettingsFileTest, AFailedSaveNowIsReportedWithTheFilesPath) {
    Start();
    std::filesystem::create_directory(path.toStdString());
    // The answer has to be queued before the click, as the box opens and is answered within it.
    ui.AnswerBox(platform::IDOK);
    FormSettings->ButtonSaveNow->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_TRUE(ui.boxes[0].text.contains(path)) << ui.boxes[0].text.toStdString();
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
}

TEST(SettingsLocation, BesideTheProgramOrInTheUsersConfigurationFolder) {
    // A program folder that can be written to wins over the configuration folder. Otherwise the
    // XDG folder counts if it is an absolute path; an empty or relative one gives .config in the
    // home folder. A folder has to be made just in the cases where the configuration folder is
    // used, since the program's own folder exists already.
    const struct {
        bool writable;
        const char* xdg;
        const char* path;
        bool makeFolder;
    } cases[] = {
        {true, "/home/me/cfg", "/opt/tv/bin/tromvale.ini", false},
        {false, "/home/me/cfg", "/home/me/cfg/tromvale/tromvale.ini", true},
        {false, "", "/home/me/.config/tromvale/tromvale.ini", true},
        {false, "relative/cfg", "/home/me/.config/tromvale/tromvale.ini", true},
    };
    for (const auto& c : cases) {
        const SettingsLocation where = SettingsFileLocation("/opt/tv/bin", c.writable, c.xdg, "/home/me");
        EXPECT_EQ(where.Path, c.path) << c.xdg;
        EXPECT_EQ(where.MakeFolder, c.makeFolder) << c.xdg;
    }
}

TEST_F(SettingsFileTest, TheConfigurationFolderIsMadeOnTheFirstSaveAndReadAtTheNextStart) {
    const QString config = dir.file("config/tromvale/tromvale.ini");
    // The true asks for the folder to be made. Neither config nor tromvale exists yet, so the save
    // has to create both levels, and this start has to do without a file.
    FormMain->SettingsFile = {config, true};
    FormMain->show();
    // Overlap is off by default, so finding it checked after the second start proves that the file
    // was read.
    FormMain->CheckBoxOverlap->setChecked(true);
    FormMain->close();
    ASSERT_TRUE(std::filesystem::exists(config.toStdString()));
    // Restart() would set path, which this test does not use, so the steps are written out with
    // the file in the configuration folder.
    DestroyForms();
    CreateProgramForms();
    FormMain->SettingsFile = {config, true};
    FormMain->show();
    EXPECT_TRUE(FormMain->CheckBoxOverlap->isChecked());
}

// A file that is there but cannot be read is named at the start, once, with
// the reason; the program runs on the defaults and never saves over it.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsToldAtTheStartAndNeverReplaced) {
    // Opening a fifo without a writer blocks, and /dev/zero has no end. If the program tried to
    // read either of them, the test would hang instead of failing, hence the time limit.
    const Deadline deadline(30);
    namespace fs = std::filesystem;
    // 500 is not the default of 80, so a start that used any of this content would show it in the
    // duration.
    const std::string kept = "[SEGMENTS]\r\nSegmentDuration=500\r\n";
    struct Case {
        const char* kind;  // also the name of the file's folder
        std::function<void(const fs::path&)> make;
        std::string reason;  // empty when "Save now" replaces it
        // The folder's name as the box has to show it. It differs from kind only for the name that
        // is not UTF-8, where the byte E9 appears as the letter é.
        QString shownFolder;
    };
    std::vector<Case> cases = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file", "fifo"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "is a directory", "folder"},
        {"endless", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file", "endless"},
        {"too large",
         [&](const fs::path& p) { WriteBytes(p, kept + std::string(platform::IniFile::kMaxFileBytes, ';')); },
         "larger than 8388608 bytes", "too large"},
        // The box shows a folder name that is not UTF-8 as the caption does.
        {"caf\xE9", [](const fs::path& p) { fs::create_directory(p); }, "is a directory",
         QString::fromUtf8("caf\u00E9")},
        {"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "made.ini", p); }, "",
         "dangling link"},
    };
    // Root reads a file without read permission.
    if (::geteuid() != 0)
        cases.push_back({"no permission",
                         [&](const fs::path& p) {
                             // Written first and closed to everyone afterwards; in the other order
                             // the write itself would be refused.
                             WriteBytes(p, kept);
                             fs::permissions(p, fs::perms::none);
                         },
                         "permission denied", "no permission"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path folder = dir.path() / c.kind;
        fs::create_directory(folder);
        const fs::path file = folder / "tromvale.ini";
        c.make(file);
        // symlink_status looks at the link itself and not at its target, so a save that put a
        // regular file in the place of a link is noticed below.
        const auto before = fs::symlink_status(file).type();
        // The content is remembered only where it can be read: a fifo would block, the link to
        // /dev/zero would not end, and the file without permission cannot be opened. For these the
        // text stays empty and the later comparison of the content is left out.
        const std::string bytes =
            fs::is_regular_file(file) && !fs::is_symlink(file) && c.reason != "permission denied"
                ? ReadBytes(file)
                : "";

        DestroyForms();
        CreateProgramForms();
        // Converted from bytes so that the folder name that is not UTF-8 still leads to the right
        // folder on disk.
        FormMain->SettingsFile = {platform::TextFromBytes(file.string()), false};
        const QString shownPath = platform::TextFromBytes(dir.path().string()) + "/" + c.shownFolder + "/tromvale.ini";
        const QString reason = QString::fromStdString(c.reason);
        // Queued before show(), because the warning opens during the start. The dangling link gets
        // no answer, as no box may appear for it.
        if (!c.reason.empty()) ui.AnswerBox(platform::IDOK);
        FormMain->show();
        // The start has to go on after the warning: the window stands at its default place and the
        // duration has its default.
        EXPECT_EQ(platform::FramePosition(FormMain), QPoint(200, 100));
        EXPECT_EQ(FormMain->CSpinEditSegDuration->value(), 80);
        if (!c.reason.empty()) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].caption, "Warning");
            EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONWARNING);
            EXPECT_EQ(ui.boxes[0].text, "The settings file \"" + shownPath + "\" cannot be read: " + reason +
                                            ".\nTromvale starts with its default settings and will not save "
                                            "settings over this file.");
        } else {
            EXPECT_TRUE(ui.boxes.empty()) << "a file not made yet is no error";
        }
        // Emptied so that the count after "Save now" starts from 0 again.
        ui.boxes.clear();

        if (!c.reason.empty()) ui.AnswerBox(platform::IDOK);
        FormSettings->ButtonSaveNow->click();
        if (c.reason.empty()) {
            EXPECT_TRUE(ui.boxes.empty());
            // The save goes through the dangling link and makes its target, while the check of the
            // type further down shows that the link is still a link.
            EXPECT_TRUE(fs::is_regular_file(folder / "made.ini"));
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].caption, "Error");
            // The same reason as at the start, now as an error: asking for the save does not lift
            // the protection of a file that could not be read.
            EXPECT_EQ(ui.boxes[0].text, "Unable to write to \"" + shownPath + "\": " + reason);
            EXPECT_EQ(fs::symlink_status(file).type(), before);
            if (!bytes.empty()) {
                EXPECT_EQ(ReadBytes(file), bytes);
            }
        }
        FormMain->close();  // the save at the end fails without a word
        // The count is still the one from "Save now", so closing has added no box.
        EXPECT_EQ(ui.boxes.size(), c.reason.empty() ? 0u : 1u);
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        ui.boxes.clear();
    }
}

// A save that the next start could not read is refused: what is on disk
// always reads back. A file just inside the bound is read, and saving adds
// the keys it lacks.
TEST_F(SettingsFileTest, ASaveBeyondWhatIsReadBackIsRefusedAndTheOldFileStays) {
    const std::string head = "[SEGMENTS]\r\nSegmentDuration=500\r\n[MINE]\r\nBlob=";
    // The filling leaves room for the head, the final CR LF and 100 bytes, so the file is 8388608
    // - 100 = 8388508 bytes long. It can still be read, but the keys a save has to add take more
    // than the 100 bytes left.
    const std::string old = head + std::string(platform::IniFile::kMaxFileBytes - head.size() - 2 - 100, 'b') + "\r\n";
    Start(old);
    EXPECT_TRUE(ui.boxes.empty()) << "it is read";
    EXPECT_EQ(FormMain->CSpinEditSegDuration->value(), 500);

    ui.AnswerBox(platform::IDOK);
    FormSettings->ButtonSaveNow->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(ui.boxes[0].text, "Unable to write to \"" + path +
                                    "\": the settings would be larger than 8388608 bytes, which could not be read "
                                    "back");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts of about 8 MB on a
    // failure.
    EXPECT_TRUE(Saved() == old);
    // The folder has to hold the settings file and nothing else, so a refused save leaves nothing
    // behind beside it.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"tromvale.ini"}) << "no temporary file";

    FormMain->close();  // silent, and the file stays
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(Saved() == old);
    ui.boxes.clear();
    // The start after the refused saves has to read the old file without a warning, which is what
    // the refusal is for.
    Restart();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(FormMain->CSpinEditSegDuration->value(), 500);
}

TEST_F(SettingsFileTest, ASaveWhoseSyncOrRenameFailsIsReportedAndKeepsTheOldFile) {
    const std::string old = "[SEGMENTS]\r\nSegmentDuration=500\r\nCustom=mine\r\n";
    Start(old);
    // A value different from the stored 500, so a save that got through in spite of the failure
    // would change the file.
    FormMain->CSpinEditSegDuration->setValue(700);
    // The block runs once for each call that is made to fail. It therefore queues its own answer,
    // expects exactly one box and empties the list at the end, so that the next round starts from
    // the same state; the file has to be the old one each time.
    WithEachSaveCallFailing([&] {
        ui.AnswerBox(platform::IDOK);
        FormSettings->ButtonSaveNow->click();
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
        EXPECT_TRUE(ui.boxes[0].text.contains(path)) << ui.boxes[0].text.toStdString();
        EXPECT_EQ(Saved(), old);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"tromvale.ini"}) << "no temporary file";
        ui.boxes.clear();
    });
    // The save that goes through syncs the new file before it takes the old one's place.
    SaveCalls calls;
    // The spin box still holds 700 after the failed saves. With nothing failing any more, the same
    // click now writes it and shows no box.
    FormSettings->ButtonSaveNow->click();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(platform::IniFile(path.toStdString()).ReadInteger("SEGMENTS", "SegmentDuration", 0), 700);
    // Exactly one rename is expected: the new content is written under another name and then takes
    // the place of the old file in one step. Without the sync before it, a crash could leave the
    // new name with incomplete content.
    ASSERT_EQ(calls.renamed.size(), 1u);
    EXPECT_TRUE(calls.EveryRenameWasSynced());
}

}  // namespace
