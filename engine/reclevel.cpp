// The "Input Level" tool window: its scales, the held level and clip lamp, and the boost.

#include "engine/reclevel.h"

#include "engine/effects/boost.h"

#include <algorithm>
#include <cmath>

// Shows the input peak as a bar that jumps up at once and falls slowly, with a lamp above it for
// levels near or at full scale. ShowInputLevel raises the bar, sets the lamp and starts the timer;
// OnTimer lowers the bar step by step and stops the timer once it is empty. The bar's own progress
// is the held level, so no separate peak is stored. The slider beside the bar is independent of
// this and is turned into a factor when GetBoostFactor is called.
TFormRecLevel* FormRecLevel = nullptr;

namespace {

// Geometry of the bar, in pixels.
constexpr int kBarHeight = 240;
constexpr int kBarWidth = 18;
constexpr int kLampHeight = 10;
constexpr int kMargin = 8;

QLabel* MakeScaleLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment align) {
    QLabel* label = platform::MakeLabel(parent, name, text);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// What a label of this text asks for in the window's font.
QSize TextSize(QWidget* parent, const QString& text) { return QLabel(text, parent).sizeHint(); }

}  // namespace

TFormRecLevel::TFormRecLevel(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormRecLevel");
    setWindowTitle("Input Level");
    // The small caption of a tool window, with only the close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildLayout();
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    // In milliseconds. A tick takes off a hundredth of the range, 3 of 300, so a full bar empties
    // in about a second.
    Timer->setInterval(10);
    connect(Timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// Placed by hand: the scale labels sit at the heights of the levels they name.
void TFormRecLevel::BuildLayout() {
    const int textHeight = TextSize(this, "100 %").height();
    CheckBoxBoost = new QCheckBox("Boost by:", this);
    CheckBoxBoost->setObjectName("CheckBoxBoost");
    CheckBoxBoost->adjustSize();
    // The check box has a row of its own above the lamp and the slider.
    const int top = kMargin + std::max(CheckBoxBoost->height(), textHeight) + 6 + kLampHeight + 4;
    // Maps a fraction of full scale to a height in the window: 1.0 gives top, 0.5 gives top + 120,
    // 0.0 gives top + 240. All three scales use it, so they stay aligned with the bar.
    auto yOf = [&](double fraction) { return top + int(std::lround(kBarHeight * (1.0 - fraction))); };

    int leftWidth = 0;
    for (int i = 0; i <= 10; ++i) leftWidth = std::max(leftWidth, TextSize(this, QString("%1 %").arg(i * 10)).width());
    leftWidth += 4;
    const int barLeft = kMargin + leftWidth + 4;

    CGaugeClipping = new TCGauge(this);
    CGaugeClipping->setObjectName("CGaugeClipping");
    CGaugeClipping->SetKind(TCGauge::gkVerticalBar);
    // A range of one makes the gauge a lamp: progress 1 fills it, 0 leaves it black.
    CGaugeClipping->SetMaxValue(1);
    CGaugeClipping->SetForeColor(Qt::red);
    CGaugeClipping->SetBackColor(Qt::black);
    CGaugeClipping->SetShowText(false);
    CGaugeClipping->SetBorder(false);
    CGaugeClipping->setGeometry(barLeft, top - kLampHeight - 4, kBarWidth, kLampHeight);

    CGaugeLevel = new TCGauge(this);
    CGaugeLevel->setObjectName("CGaugeLevel");
    CGaugeLevel->SetKind(TCGauge::gkVerticalBar);
    CGaugeLevel->SetMinValue(0);
    CGaugeLevel->SetMaxValue(300);
    CGaugeLevel->SetForeColor(Qt::green);  // clLime
    CGaugeLevel->SetBackColor(Qt::black);
    CGaugeLevel->SetShowText(false);
    CGaugeLevel->SetBorder(false);
    CGaugeLevel->setGeometry(barLeft, top, kBarWidth, kBarHeight);

    for (int i = 0; i <= 10; ++i) {
        QLabel* label = MakeScaleLabel(this, QString("Label%1").arg(i + 1), QString("%1 %").arg(i * 10),
                                       Qt::AlignRight);
        label->setGeometry(kMargin, yOf(i / 10.0) - textHeight / 2, leftWidth, textHeight);
        LevelLabels[i] = label;
    }
    const int decibels[6] = {0, -1, -3, -6, -12, -24};
    int dbWidth = 0;
    for (int db : decibels) dbWidth = std::max(dbWidth, TextSize(this, QString("%1 dB").arg(db)).width());
    const int dbLeft = barLeft + kBarWidth + 4;
    for (int i = 0; i < 6; ++i) {
        QLabel* label = MakeScaleLabel(this, QString("Label%1").arg(12 + i), QString("%1 dB").arg(decibels[i]),
                                       Qt::AlignLeft);
        // Decibels become an amplitude fraction first, because the bar is linear: -6 dB is about
        // 0.501 and lands 120 pixels below the top, level with the 50 % label.
        label->setGeometry(dbLeft, yOf(std::pow(10.0, decibels[i] / 20.0)) - textHeight / 2, dbWidth + 4,
                           textHeight);
        // The decibel labels follow the eleven percent labels in the same array, at indices 11 to
        // 16.
        LevelLabels[11 + i] = label;
    }

    const int sliderLeft = dbLeft + dbWidth + 16;
    // Only now is the slider's column known, since it depends on the measured widths of both level
    // scales.
    CheckBoxBoost->move(sliderLeft - 4, kMargin);

    TrackBarBoostDecibels = new QSlider(Qt::Vertical, this);
    TrackBarBoostDecibels->setObjectName("TrackBarBoostDecibels");
    TrackBarBoostDecibels->setRange(0, 90);
    // Position 0, the largest boost, is at the top.
    TrackBarBoostDecibels->setInvertedAppearance(true);
    // Keeps keys and wheel in step with the inverted appearance, so that Up still moves the handle
    // upwards.
    TrackBarBoostDecibels->setInvertedControls(true);
    TrackBarBoostDecibels->setPageStep(10);
    TrackBarBoostDecibels->setTickInterval(10);
    TrackBarBoostDecibels->setTickPosition(QSlider::NoTicks);
    // The bottom position, beside the "+0 dB" label.
    TrackBarBoostDecibels->setValue(90);
    const int sliderWidth = TrackBarBoostDecibels->sizeHint().width();
    // Reaches 8 pixels past each end of the bar, which leaves room for the handle at its end
    // positions.
    TrackBarBoostDecibels->setGeometry(sliderLeft, top - 8, sliderWidth, kBarHeight + 16);

    int boostWidth = 0;
    for (int i = 0; i < 10; ++i) boostWidth = std::max(boostWidth, TextSize(this, QString("+%1 dB").arg(i * 10)).width());
    const int boostLeft = sliderLeft + sliderWidth + 4;
    for (int i = 0; i < 10; ++i) {
        // Label19 is not part of the scale.
        const QString name = i == 0 ? QString("Label18") : QString("Label%1").arg(19 + i);
        QLabel* label = MakeScaleLabel(this, name, QString("+%1 dB").arg(i * 10), Qt::AlignLeft);
        // Ten labels span nine steps, hence the division by 9: "+0 dB" sits at the bottom and "+90
        // dB" at the top.
        label->setGeometry(boostLeft, yOf(i / 9.0) - textHeight / 2, boostWidth + 4, textHeight);
        BoostLabels[i] = label;
    }

    const int width =
        std::max(boostLeft + boostWidth + 4 + kMargin, sliderLeft - 4 + CheckBoxBoost->sizeHint().width() + kMargin);
    // The lowest labels are centred on the bottom edge of the bar, so half a text height hangs
    // below it.
    setFixedSize(width, top + kBarHeight + textHeight / 2 + kMargin);
}

void TFormRecLevel::ShowInputLevel(int peak, int bits) {
    const int level = InputLevel(peak, bits);
    // A lower peak is ignored here; only the timer brings the bar down.
    if (level > CGaugeLevel->Progress()) CGaugeLevel->SetProgress(level);
    const int max = CGaugeLevel->MaxValue();
    // Judged by the held level, not the new one. With a maximum of 300 the lamp lights from 270,
    // yellow up to 299 and red at 300.
    CGaugeClipping->SetProgress(CGaugeLevel->Progress() >= max * 9 / 10 ? 1 : 0);
    CGaugeClipping->SetForeColor(CGaugeLevel->Progress() == max ? QColor(Qt::red) : QColor(Qt::yellow));
    // Starting a running timer would restart its interval, and peaks arriving faster than every 10
    // ms would then keep the bar from falling.
    if (!Timer->isActive()) Timer->start();
}

// Does not consult CheckBoxBoost; the factor is that of the slider position whether or not the box
// is checked.
int TFormRecLevel::GetBoostFactor() const { return BoostFactor(TrackBarBoostDecibels->value()); }

void TFormRecLevel::OnTimer() {
    const int progress = CGaugeLevel->Progress();
    if (progress <= 0) {
        // The ticks leave the lamp alone until the bar is empty, so without new input it stays lit
        // for the whole fall.
        CGaugeClipping->SetProgress(0);
        Timer->stop();
        return;
    }
    // The last step is cut to what is left: from 2 the bar goes to 0, not to -1.
    CGaugeLevel->SetProgress(progress - std::min(progress, CGaugeLevel->MaxValue() / 100));
}
