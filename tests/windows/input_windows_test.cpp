// The level window's meter, lamp, fall and boost, and the controls of the
// recording-parameter, echo and auto-cut dialogs. Each run leaves pictures
// of the four windows beside the test program.

#include "app/main.h"
#include "engine/autocut.h"
#include "engine/echodlg.h"
#include "engine/reclevel.h"
#include "engine/recparam.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>

using namespace testing_support;

namespace {

class InputWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateProgramForms();
        level = FormRecLevel;
    }
    void TearDown() override { DestroyForms(); }

    // Calls the timer's handler directly, so the number of ticks is exact. The real timer cannot
    // fire in between, as the tests that use this run no event loop.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) level->OnTimer();
    }
    bool LampLit() const { return level->CGaugeClipping->Progress() == 1; }
    QColor Lamp() const { return level->CGaugeClipping->ForeColor(); }

    TFormRecLevel* level = nullptr;
};

TEST_F(InputWindowsTest, TheMeterShowsTheLevelOfThePeakAndTheLamp) {
    // The level is the size of the peak * 300 / full scale, cut to a whole number, with full scale
    // 32768 for 16 bits and 128 for 8: 127 * 300 / 128 = 297.6 gives 297. The lamp goes on between
    // 269 and 270, which is 90 % of the bar, and is red only in the rows that reach 300.
    const struct {
        int peak, bits, level;
        bool lit;
        QColor colour;
    } cases[] = {{32767, 16, 299, true, Qt::yellow}, {-32768, 16, 300, true, Qt::red},
                 {127, 8, 297, true, Qt::yellow},    {-128, 8, 300, true, Qt::red},
                 {29491, 16, 269, false, Qt::yellow}, {29492, 16, 270, true, Qt::yellow}};
    for (const auto& c : cases) {
        // The bar holds its highest value, so without this the third row would still read the 300
        // of the second instead of its own 297.
        level->CGaugeLevel->SetProgress(0);
        level->ShowInputLevel(c.peak, c.bits);
        EXPECT_EQ(level->CGaugeLevel->Progress(), c.level) << c.peak;
        EXPECT_EQ(LampLit(), c.lit) << c.peak;
        EXPECT_EQ(Lamp(), c.colour) << c.peak;
        EXPECT_TRUE(level->Timer->isActive());
    }
}

TEST_F(InputWindowsTest, TheBarHoldsItsPeakAndFallsThreeUnitsATick) {
    level->ShowInputLevel(10923, 16);  // level 100
    level->ShowInputLevel(5462, 16);   // 50 does not lower it
    EXPECT_EQ(level->CGaugeLevel->Progress(), 100);

    level->ShowInputLevel(-32768, 16);
    // Ten ticks of three units: 300 - 30 = 270. The 90 ticks after that take the bar to exactly 0.
    Ticks(10);
    EXPECT_EQ(level->CGaugeLevel->Progress(), 270);
    // The lamp is not touched while the bar falls.
    EXPECT_TRUE(LampLit());
    Ticks(90);
    EXPECT_EQ(level->CGaugeLevel->Progress(), 0);
    EXPECT_TRUE(LampLit());
    EXPECT_TRUE(level->Timer->isActive());
    // The tick that reaches 0 does not end the fall. One more, which finds the bar at 0 already,
    // puts out the lamp and stops the timer, so after a full-scale peak the lamp stays lit until
    // tick 101.
    Ticks(1);
    EXPECT_FALSE(LampLit());
    EXPECT_FALSE(level->Timer->isActive());
}

TEST_F(InputWindowsTest, TheBarNeverFallsBelowZero) {
    level->ShowInputLevel(100, 16);  // level 0: 100 * 300 / 32768
    EXPECT_EQ(level->CGaugeLevel->Progress(), 0);
    // 2 is less than one step of three, so without a lower limit the next tick would lead to -1.
    level->CGaugeLevel->SetProgress(2);
    Ticks(1);
    EXPECT_EQ(level->CGaugeLevel->Progress(), 0);
}

TEST_F(InputWindowsTest, TheSliderGivesTheBoostOfItsPosition) {
    EXPECT_EQ(level->TrackBarBoostDecibels->value(), 90);
    EXPECT_EQ(level->GetBoostFactor(), 1);
    EXPECT_FALSE(level->CheckBoxBoost->isChecked());
    EXPECT_EQ(level->CheckBoxBoost->text(), "Boost by:");
    // The boost in decibels is 90 minus the position, and the factor is 10 to the power of dB /
    // 20, cut to a whole number: position 83 is 7 dB, or 2.24, and gives 2; position 0 is 90 dB
    // and gives 31622. The box is unchecked all the while, so the factor does not depend on it.
    for (const auto& [position, factor] : {std::pair{70, 10}, {83, 2}, {0, 31622}, {30, 1000}}) {
        level->TrackBarBoostDecibels->setValue(position);
        EXPECT_EQ(level->GetBoostFactor(), factor) << position;
    }
    // The top end of the slider is the largest boost, and its label says so.
    level->show();
    // The labels have their final places only after the layout has run; the comparison of y below
    // relies on that.
    QCoreApplication::processEvents();
    const QLabel* top = level->findChild<QLabel*>("Label28");
    const QLabel* bottom = level->findChild<QLabel*>("Label18");
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->text(), "+90 dB");
    EXPECT_EQ(bottom->text(), "+0 dB");
    EXPECT_LT(top->y(), bottom->y());
    // A vertical QSlider has its minimum at the bottom by default. Inverted, position 0, and with
    // it +90 dB, lies at the top.
    EXPECT_TRUE(level->TrackBarBoostDecibels->invertedAppearance());
}

TEST_F(InputWindowsTest, TheLevelWindowHasItsScales) {
    EXPECT_EQ(level->windowTitle(), "Input Level");
    EXPECT_EQ(level->CGaugeLevel->MaxValue(), 300);
    EXPECT_EQ(level->CGaugeClipping->MaxValue(), 1);
    // At three units a tick, a full bar of 300 needs 100 ticks, about one second, to fall.
    EXPECT_EQ(level->Timer->interval(), 10);
    EXPECT_FALSE(level->Timer->isActive());
    const char* left[] = {"0 %", "10 %", "20 %", "30 %", "40 %", "50 %", "60 %", "70 %", "80 %", "90 %", "100 %"};
    // The labels are found by object name: Label1 to Label11 are the left scale, Label12 to
    // Label17 the right one. A renamed label would give a null pointer and a crash, not a failed
    // check.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(level->findChild<QLabel*>(QString("Label%1").arg(i + 1))->text(), left[i]);
    const char* right[] = {"0 dB", "-1 dB", "-3 dB", "-6 dB", "-12 dB", "-24 dB"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(level->findChild<QLabel*>(QString("Label%1").arg(i + 12))->text(), right[i]);
}

TEST_F(InputWindowsTest, TheRecordingParametersHaveTheirItemsAndStartValues) {
    TFormRecParam* p = FormRecParam;
    EXPECT_EQ(p->windowTitle(), "Recording parameters");
    QStringList rates;
    for (int i = 0; i < p->ComboBoxSampleRate->count(); ++i) rates << p->ComboBoxSampleRate->itemText(i);
    EXPECT_EQ(rates, (QStringList{"8000", "11025", "16000", "22050", "32000", "44100", "48000"}));
    EXPECT_EQ(p->ComboBoxSampleRate->currentText(), "22050");
    EXPECT_TRUE(p->ComboBoxSampleRate->isEditable());
    EXPECT_EQ(p->RadioGroupChannels->Items(), (QStringList{"&Mono", "&Stereo"}));
    EXPECT_EQ(p->RadioGroupChannels->ItemIndex(), 0);
    EXPECT_EQ(p->RadioGroupResolution->Items(), (QStringList{"&8 bit", "&16 bit"}));
    EXPECT_EQ(p->RadioGroupResolution->ItemIndex(), 1);
    EXPECT_TRUE(p->CheckBoxNormalize->isChecked());
    EXPECT_EQ(p->CheckBoxNormalize->text(), "Normalize to achieve optimal recording level");
    EXPECT_EQ(p->CSpinEditLiveAudioSourceTimeSeconds->Value(), 10);
    EXPECT_EQ(p->CSpinEditLiveAudioSourceTimeSeconds->minimum(), 1);
    EXPECT_EQ(p->CSpinEditLiveAudioSourceTimeSeconds->maximum(), 10000);
    EXPECT_EQ(p->ButtonOK->text(), "&Start");
    EXPECT_TRUE(p->ButtonOK->isDefault());
    EXPECT_EQ(p->ButtonCancel->text(), "&Cancel");

    // Exactly one of the two option groups shows, at the same place.
    p->ShowLiveAudioSourceOptions();
    p->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->GroupBoxLiveAudioSource->isVisible());
    EXPECT_FALSE(p->GroupBoxAmplitude->isVisible());
    // Copied before the switch, which may lay the dialog out again. Only the top left corner is
    // compared later, so the two groups may differ in size.
    const QRect liveAt = p->GroupBoxLiveAudioSource->geometry();
    p->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("recording_parameters_live.png"));
    p->ShowRecordingOptions();
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->GroupBoxAmplitude->isVisible());
    EXPECT_FALSE(p->GroupBoxLiveAudioSource->isVisible());
    EXPECT_EQ(p->GroupBoxAmplitude->geometry().topLeft(), liveAt.topLeft());
}

TEST_F(InputWindowsTest, TheEchoAndAutoCutDialogsHaveTheirRangesAndStartValues) {
    EXPECT_EQ(FormEcho->windowTitle(), "Echo parameters");
    EXPECT_EQ(FormEcho->ScrollBarDelay->maximum(), 1000);
    EXPECT_EQ(FormEcho->ScrollBarDelay->pageStep(), 100);
    EXPECT_EQ(FormEcho->ScrollBarDecay->maximum(), 100);
    EXPECT_EQ(FormEcho->ScrollBarDecay->pageStep(), 10);
    // The number and unit appear only once the bar has moved; the picture test below then reads
    // "Delay: 100 ms".
    EXPECT_EQ(FormEcho->LabelDelay->text(), "Delay:");
    EXPECT_EQ(FormEcho->LabelDecay->text(), "Decay:");

    EXPECT_EQ(FormAutoCut->windowTitle(), "Auto-cut parameters");
    EXPECT_EQ(FormAutoCut->RadioGroupThreshold->ItemIndex(), 1);
    EXPECT_EQ(FormAutoCut->RadioGroupThreshold->Items().value(1), "Determine threshold automatically");
    EXPECT_EQ(FormAutoCut->CSpinEditThreshold->Value(), 50);
    EXPECT_EQ(FormAutoCut->CSpinEditThreshold->maximum(), 100);
    EXPECT_EQ(FormAutoCut->CSpinEditFrameSize->Value(), 10);
    EXPECT_EQ(FormAutoCut->CSpinEditFrameSize->minimum(), 1);
    EXPECT_EQ(FormAutoCut->CSpinEditFrameSize->maximum(), 100);
    EXPECT_EQ(FormAutoCut->GroupBoxEnvelope->title(), "Amplitude envelope");
}

TEST_F(InputWindowsTest, PicturesOfTheWindows) {
    // The dialogs centre themselves over the main window, so it has to be on screen first.
    FormMain->show();
    // The gauges are set directly and not through ShowInputLevel, which would start the timer; the
    // event processing below could then let the bar fall before its picture is taken.
    level->CGaugeLevel->SetProgress(240);
    level->CGaugeClipping->SetProgress(1);
    level->CGaugeClipping->SetForeColor(Qt::yellow);
    level->CheckBoxBoost->setChecked(true);
    level->TrackBarBoostDecibels->setValue(70);
    FormEcho->ScrollBarDelay->setValue(100);
    FormEcho->ScrollBarDecay->setValue(50);
    FormRecParam->ShowRecordingOptions();
    for (QWidget* w : {static_cast<QWidget*>(level), static_cast<QWidget*>(FormRecParam),
                       static_cast<QWidget*>(FormEcho), static_cast<QWidget*>(FormAutoCut)}) {
        w->show();
        QCoreApplication::processEvents();
        const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(w->objectName() + ".png");
        const QImage picture = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
        if (w == level) {
            // The bar is lit green from the bottom up to 240 of its 300, black
            // above; the lamp is yellow.
            auto at = [&](QWidget* part, int x, int y) {
                return QColor(picture.pixel(part->mapTo(level, QPoint(x, y))));
            };
            TCGauge* bar = level->CGaugeLevel;
            // For a bar 300 pixels high this is 300 - 240 = 60: rows 60 to 299 are green, rows 0
            // to 59 black. The multiplication has to come first, because 240 / 300 alone is 0 in
            // whole numbers.
            const int litFrom = bar->height() - 240 * bar->height() / 300;
            const int mid = bar->width() / 2;
            EXPECT_EQ(at(bar, mid, bar->height() - 1), QColor(Qt::green));
            EXPECT_EQ(at(bar, mid, litFrom), QColor(Qt::green));
            EXPECT_EQ(at(bar, mid, litFrom - 1), QColor(Qt::black));
            EXPECT_EQ(at(bar, mid, 0), QColor(Qt::black));
            TCGauge* lamp = level->CGaugeClipping;
            EXPECT_EQ(at(lamp, lamp->width() / 2, lamp->height() / 2), QColor(Qt::yellow));
            EXPECT_EQ(level->GetBoostFactor(), 10) << "70 on the slider is +20 dB";
        }
        if (w == FormEcho) {
            EXPECT_EQ(FormEcho->LabelDelay->text(), "Delay: 100 ms");
            EXPECT_EQ(FormEcho->LabelDecay->text(), "Decay: 50 %");
        }
        if (w == FormRecParam) {
            EXPECT_TRUE(FormRecParam->GroupBoxAmplitude->isVisible());
        }
        // Centred over the main window each time it is shown.
        if (w != level) {
            // frameGeometry() includes the title bar and borders. Only the horizontal place is
            // compared, and the level window is left out of this check.
            const QRect main = FormMain->frameGeometry(), own = w->frameGeometry();
            EXPECT_EQ(own.left(), main.left() + (main.width() - own.width()) / 2) << w->objectName().toStdString();
        }
        w->hide();
    }
}

}  // namespace
