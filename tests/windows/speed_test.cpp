/*
 * Tests the speed window: a slider position becomes a percentage, the label shows it, and the main
 * form applies it when a device is opened or while one is playing. A simulated wave device takes
 * the place of the sound hardware and logs its calls, and the tests read that log. It is installed
 * before the forms are created, and a device left open is closed before they are destroyed.
 * Several tests need no real playback: OpenDevice just sets the handle and the play state.
 * Positions are chosen to differ from the one before, as setting the same value again signals no
 * change.
 */
#include "app/main.h"
#include "engine/speed.h"
#include "platform/wave_sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

class SpeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = &platform::InstallSimulatedWave();
        CreateProgramForms();
        speed = FormSpeedControlWindow;
    }
    void TearDown() override {
        if (FormMain->WaveOutHandle) {
            // waveOutClose refuses to close a device that still has buffers queued; the reset
            // hands them back first.
            waveOutReset(FormMain->WaveOutHandle);
            waveOutClose(FormMain->WaveOutHandle);
            FormMain->WaveOutHandle = nullptr;
        }
        FormMain->PlayState = psIdle;
        DestroyForms();
        QCoreApplication::sendPostedEvents();
    }

    // Stands in for a running playback: an open device and a playing state.
    void OpenDevice(TPlayState state, std::uint32_t rate = 44100) {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 1;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 2;
        f.nSamplesPerSec = rate;
        f.nAvgBytesPerSec = rate * 2;
        HWAVEOUT handle = nullptr;
        // A failed ASSERT leaves only this function, not the calling test; the form's handle and
        // state then stay as they were.
        ASSERT_EQ(waveOutOpen(&handle, 0, &f, nullptr, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        FormMain->WaveOutHandle = handle;
        FormMain->PlayState = state;
        // Drops the line of the open itself, so that later checks see only the calls made after
        // it.
        sim->log.clear();
    }

    std::vector<std::string> RateCalls() const {
        std::vector<std::string> calls;
        for (const std::string& line : sim->log)
            if (line.rfind("waveOutSetPlaybackRate", 0) == 0) calls.push_back(line);
        return calls;
    }

    platform::SimWave* sim = nullptr;
    TFormSpeedControlWindow* speed = nullptr;
};

TEST_F(SpeedTest, StartsAtNormalSpeedAsAToolWindow) {
    EXPECT_EQ(speed->windowTitle(), "Speed Control");
    // Qt::Tool shares bits with other window types, such as Qt::Dialog, so the type has to be
    // masked out and compared as a whole.
    EXPECT_TRUE((speed->windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    EXPECT_EQ(speed->LabelPercentage->text(), "100%");
    EXPECT_TRUE(speed->LabelPercentage->font().bold());
    EXPECT_EQ(speed->ButtonResetSpeed->text(), "100 %");
    EXPECT_EQ(speed->ButtonResetSpeed->toolTip(), "Reset the playback speed to 100 %");
    QSlider* bar = speed->findChild<QSlider*>("TrackBarSpeed");
    ASSERT_EQ(bar, speed->TrackBarSpeed);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_EQ(bar->tickPosition(), QSlider::TicksBothSides);
    EXPECT_EQ(bar->tickInterval(), 10);
    EXPECT_EQ(bar->toolTip(), "Vary the playback speed between 50% and 200%");
    EXPECT_EQ(speed->GetSpeedPercent(), 100);
}

TEST_F(SpeedTest, SliderPositionGivesPercentAndLabel) {
    struct Case { int position; int percent; };
    // 50 last, so that every position is a real change of the slider.
    for (const Case c : {Case{0, 200}, Case{10, 180}, Case{25, 150}, Case{40, 120}, Case{49, 102}, Case{51, 99},
                         Case{75, 75}, Case{100, 50}, Case{50, 100}}) {
        // Two straight lines meet at 50: up to there the percentage is 200 - 2 * position, beyond
        // it 150 - position. Position 49 gives 102, position 51 gives 99.
        speed->TrackBarSpeed->setValue(c.position);
        EXPECT_EQ(speed->GetSpeedPercent(), c.percent) << "position " << c.position;
        EXPECT_EQ(speed->LabelPercentage->text(), QString::number(c.percent) + "%") << "position " << c.position;
    }
}

TEST_F(SpeedTest, TopOfTheSliderIsTheFastestAndUpMakesItFaster) {
    speed->show();
    QSlider* bar = speed->TrackBarSpeed;
    // A click on the groove above the thumb pages toward the top: faster.
    const auto clickAt = [bar](int y) {
        bar->setValue(50);
        const QPointF at(bar->width() / 2.0, y);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The release ends the press; without it QSlider would stay pressed and go on paging by
        // its repeat timer.
        QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        QCoreApplication::sendEvent(bar, &release);
        return bar->value();
    };
    EXPECT_LT(clickAt(3), 50) << "the top is position 0";
    EXPECT_GT(clickAt(bar->height() - 3), 50) << "the bottom is position 100";
    bar->setValue(50);

    struct Case {
        int key;
        int position;  // after the key, from 50
        int percent;
    };
    // The arrow keys move by one and the page keys by ten. Page Down leads to 60, and 150 - 60 is
    // 90 %.
    for (const Case c : {Case{Qt::Key_Up, 49, 102}, Case{Qt::Key_Down, 51, 99}, Case{Qt::Key_PageUp, 40, 120},
                         Case{Qt::Key_PageDown, 60, 90}, Case{Qt::Key_Home, 0, 200}, Case{Qt::Key_End, 100, 50}}) {
        bar->setValue(50);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        EXPECT_EQ(bar->value(), c.position) << "key " << c.key;
        EXPECT_EQ(speed->LabelPercentage->text(), QString::number(c.percent) + "%") << "key " << c.key;
    }

    // The wheel turned away from the user moves the thumb up as well.
    bar->setValue(50);
    // 120 is one notch of an ordinary wheel. How far a notch moves the slider depends on the
    // desktop's settings, so only the direction is checked.
    QWheelEvent wheel(QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &wheel);
    EXPECT_LT(bar->value(), 50);
    EXPECT_GT(speed->GetSpeedPercent(), 100);
    speed->hide();
}

TEST_F(SpeedTest, OpenedRateIsThePercentOfTheSoundsOwnRate) {
    struct Case { std::int32_t fileRate; int position; std::uint32_t opened; };
    for (const Case c : {Case{44100, 50, 44100}, Case{44100, 0, 88200}, Case{22050, 100, 11025},
                         Case{11025, 51, 10914}}) {
        FormMain->FileSampleRate = c.fileRate;
        // Values that no row expects as its rate: one that ApplySpeed failed to set would still
        // read 1, and a recalculated byte rate would no longer be 12345.
        FormMain->WaveFormat.nSamplesPerSec = 1;
        FormMain->WaveFormat.nAvgBytesPerSec = 12345;
        speed->TrackBarSpeed->setValue(c.position);
        // 11025 * 99 / 100 is 10914.75, cut to 10914. The rate is worked out from FileSampleRate,
        // which stays as it is, so repeated calls do not add up.
        FormMain->ApplySpeed();
        EXPECT_EQ(FormMain->WaveFormat.nSamplesPerSec, c.opened) << c.fileRate << " Hz at " << c.position;
        EXPECT_EQ(FormMain->WaveFormat.nAvgBytesPerSec, 12345u) << "only the rate changes";
        EXPECT_EQ(FormMain->FileSampleRate, c.fileRate);
    }
}

TEST_F(SpeedTest, HiddenWindowKeepsTheSpeedInForce) {
    FormMain->FileSampleRate = 44100;
    speed->TrackBarSpeed->setValue(0);
    ASSERT_FALSE(speed->isVisible());
    FormMain->ApplySpeed();
    EXPECT_EQ(FormMain->WaveFormat.nSamplesPerSec, 88200u);
}

TEST_F(SpeedTest, HighRatesDoNotOverflow) {
    // 2,000,000,000 * 200 needs more than 32 bits before the division by 100. The result,
    // 4,000,000,000, is above the signed 32-bit range but still fits the unsigned rate field.
    FormMain->FileSampleRate = 2'000'000'000;
    speed->TrackBarSpeed->setValue(0);
    FormMain->ApplySpeed();
    EXPECT_EQ(FormMain->WaveFormat.nSamplesPerSec, 4'000'000'000u);
}

TEST_F(SpeedTest, MovingTheSliderWhilePlayingSetsTheDeviceRate) {
    struct Case { int position; const char* rate; };
    for (TPlayState state : {psPlayWav, psMakeEvp, psPlaySequences}) {
        OpenDevice(state);
        // The device takes the rate as a 16.16 fixed-point factor: 65536 is 1.0, so 50 % is 32768
        // and 150 % is 98304. Position 50 comes last, so that the first position of the next state
        // is again a real change.
        for (const Case c : {Case{100, "32768"}, Case{25, "98304"}, Case{0, "131072"}, Case{50, "65536"}}) {
            sim->log.clear();
            speed->TrackBarSpeed->setValue(c.position);
            const std::vector<std::string> calls = RateCalls();
            ASSERT_EQ(calls.size(), 1u) << "state " << state << " position " << c.position;
            EXPECT_EQ(calls[0], std::string("waveOutSetPlaybackRate dev=0 ") + c.rate);
        }
        waveOutClose(FormMain->WaveOutHandle);
        // Cleared so that TearDown does not close the same handle a second time.
        FormMain->WaveOutHandle = nullptr;
    }
}

TEST_F(SpeedTest, MovingTheSliderWhileNotPlayingOnlyChangesTheLabel) {
    for (TPlayState state : {psIdle, psRecord}) {
        OpenDevice(state);
        // The device is open in both states, so it is the play state and not the handle that holds
        // back the call. Position 90 gives 150 - 90 = 60 %.
        speed->TrackBarSpeed->setValue(state == psIdle ? 10 : 90);
        EXPECT_TRUE(RateCalls().empty()) << "state " << state;
        EXPECT_EQ(speed->LabelPercentage->text(), state == psIdle ? "180%" : "60%");
        waveOutClose(FormMain->WaveOutHandle);
        FormMain->WaveOutHandle = nullptr;
    }
}

TEST_F(SpeedTest, RefusedRateChangeIsNotReported) {
    ScriptedUi ui;  // any box would fail the test
    OpenDevice(psPlayWav);
    sim->Fail("waveOutSetPlaybackRate", MMSYSERR_NOTSUPPORTED);
    speed->TrackBarSpeed->setValue(0);
    // The call is made once and not repeated after the refusal, and the label still shows the
    // chosen speed.
    EXPECT_EQ(RateCalls().size(), 1u);
    EXPECT_EQ(speed->LabelPercentage->text(), "200%");
}

TEST_F(SpeedTest, ResetButtonGoesBackToNormalSpeed) {
    // Moved before the device is open, so this step makes no call and the list below holds only
    // that of the reset.
    speed->TrackBarSpeed->setValue(0);
    OpenDevice(psMakeEvp);
    speed->ButtonResetSpeed->click();
    EXPECT_EQ(speed->TrackBarSpeed->value(), 50);
    EXPECT_EQ(speed->LabelPercentage->text(), "100%");
    EXPECT_EQ(RateCalls(), std::vector<std::string>{"waveOutSetPlaybackRate dev=0 65536"});
}

TEST_F(SpeedTest, PlayOpensAtTheChosenSpeedAndFollowsTheSlider) {
    ScriptedUi ui;
    TempDir dir;
    const QString path = dir.file("tone.wav");
    WriteBytes(path.toStdString(), MinimalWav(1, 16, 44100, std::string(44100 * 2, '\x10')));
    FormMain->OpenWavFile(path);
    ASSERT_TRUE(FormMain->WavLoaded);
    // Set before playing, so the speed goes into the opening rate, 44100 * 200 / 100 = 88200, and
    // no separate rate call is needed.
    speed->TrackBarSpeed->setValue(0);
    sim->log.clear();
    FormMain->PlayWavFile();
    ASSERT_EQ(FormMain->PlayState, psPlayWav);
    // No device chosen in the settings: the default device.
    EXPECT_NE(std::find(sim->log.begin(), sim->log.end(), "waveOutOpen dev=-1 88200/16/1 window"), sim->log.end());
    EXPECT_TRUE(RateCalls().empty());
    speed->TrackBarSpeed->setValue(50);
    EXPECT_EQ(RateCalls(), std::vector<std::string>{"waveOutSetPlaybackRate dev=-1 65536"})
        << "normal speed relative to the opened 88200";
    FormMain->StopAudio();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(FormMain->WaveFormat.nSamplesPerSec, 88200u) << "the opened rate stays until the next open";
    EXPECT_EQ(FormMain->FileSampleRate, 44100);
}

TEST_F(SpeedTest, ScreenshotOfTheWindow) {
    speed->show();
    // Position 25 is 150 %, so the picture shows a speed other than the start value.
    speed->TrackBarSpeed->setValue(25);
    const QImage image = speed->grab().toImage();
    EXPECT_GT(image.height(), image.width()) << "a tall, narrow tool window";
    EXPECT_TRUE(image.save(QCoreApplication::applicationDirPath() + "/speed_control_window.png"));
    speed->close();
}

}  // namespace
