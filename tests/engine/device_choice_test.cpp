// The playback device chosen in the Settings dialog, reached from its menu
// item, serves every kind of playback.

#include "engine_fixture.h"

#include "app/settings.h"

#include <QDialog>

using namespace engine_test;

namespace {

// A plain TEST, because the two devices must be set between installing the simulated device and
// creating the forms, and the fixture's SetUp does both in one go.
TEST(DeviceChoice, DeviceChosenInTheSettingsDialogPlaysTheSoundAndTheEvp) {
    platform::SimWave& sim = platform::InstallSimulatedWave();
    sim.SetDevices(platform::WaveDirection::Output, {"Broken default", "Working"});
    testing_support::CreateProgramForms();
    testing_support::ScriptedUi ui;
    testing_support::TempDir dir;
    ScriptedSource source;
    source.defaultResult = 0;
    const QString path = dir.file("sound.wav");
    const std::string sound = Samples16(Ramp(1600));
    testing_support::WriteBytes(path.toStdString(), Wav(1, 8000, sound));
    FormMain->CommandLine = {path};
    FormMain->show();

    // The answer must be in place before the menu item is triggered, since the dialog is modal.
    ui.AnswerModal([](QDialog& dialog) {
        auto& settings = dynamic_cast<TFormSettings&>(dialog);
        EXPECT_EQ(settings.ComboBoxDevicePlayback->count(), 2);
        settings.ComboBoxDevicePlayback->setCurrentIndex(1);
        return int(platform::mrOk);
    });
    FormMain->MenuExtrasSettings->trigger();

    const auto opensOnly = [&sim](const char* what) {
        for (const std::string& line : sim.log)
            if (line.rfind("waveOutOpen ", 0) == 0) {
                // The 18 characters include the space after the number, so dev=10 would not pass
                // as dev=1.
                EXPECT_EQ(line.substr(0, 18), "waveOutOpen dev=1 ") << what;
            }
        // Cleared so that the next check sees the opens of its own kind of playback.
        sim.log.clear();
    };
    FormMain->ButtonPlay->click();
    ASSERT_TRUE(sim.CompleteHead(FormMain->WaveOutHandle));
    Deliver();
    EXPECT_EQ(sim.Played(1), sound);
    opensOnly("Play");

    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(FormMain->WaveOutHandle, nullptr);
    opensOnly("Make EVP");
    EXPECT_TRUE(sim.Played(0).empty());

    // A plain TEST has no TearDown of the fixture, so the forms and the simulated device are put
    // back here.
    testing_support::DestroyForms();
    platform::InstallSimulatedWave();
}

}  // namespace
