#pragma once
// The manual sweep window: a slider whose position is the random value of
// the manual source, so the segments follow the user's hand.

#include "platform/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

class TFormManualRandom : public platform::Form {
    Q_OBJECT
public:
    explicit TFormManualRandom(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    QSlider* TrackBarRandom = nullptr;  // 0 .. 2^31 - 1
    QCheckBox* CheckBoxMute = nullptr;

    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TFormManualRandom* FormManualRandom;
