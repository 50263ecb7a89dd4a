#pragma once
// The "Input Level" tool window.
#include "platform/form.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>

// The "Input Level" tool window: the peak of the latest captured block as a
// bar with peak hold and a clip lamp, and the input boost. It holds no sound
// data, only its controls and the timer that lets the bar fall back.
class TFormRecLevel : public platform::Form {
    Q_OBJECT
public:
    explicit TFormRecLevel(QWidget* owner = nullptr);

    TCGauge* CGaugeLevel = nullptr;     // 0..300, the held level
    TCGauge* CGaugeClipping = nullptr;  // 0 dark, 1 lit
    QLabel* LevelLabels[17] = {};       // Label1 .. Label17: the scales of the bar
    QCheckBox* CheckBoxBoost = nullptr;
    QSlider* TrackBarBoostDecibels = nullptr;  // 90 - Position decibels
    QLabel* BoostLabels[10] = {};       // Label18, Label20 .. Label28: the scale of the slider
    QTimer* Timer = nullptr;

    // peak: the largest magnitude of the latest block (its sign is ignored).
    void ShowInputLevel(int peak, int bits);
    int GetBoostFactor() const;
    void OnTimer();

private:
    void BuildLayout();
};

extern TFormRecLevel* FormRecLevel;
