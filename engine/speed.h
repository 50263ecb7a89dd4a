#pragma once
// The speed control tool window.
#include "platform/form.h"
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

// The speed control tool window: one vertical slider from 200 % (top) to
// 50 % (bottom) of the sound's own speed. The slider position is the only
// state; TFormMain reads it whenever it opens a playback device.
class TFormSpeedControlWindow : public platform::Form {
    Q_OBJECT
public:
    explicit TFormSpeedControlWindow(QWidget* owner = nullptr);

    QLabel* LabelPercentage = nullptr;
    QSlider* TrackBarSpeed = nullptr;
    QPushButton* ButtonResetSpeed = nullptr;

    // Positions 100..50 give 50..100 % in steps of 1, 50..0 give 100..200 %
    // in steps of 2.
    int GetSpeedPercent() const;
    void TrackBarSpeedChange();
    void ButtonResetSpeedClick();
    // The window is being closed (by the user, the menu or the program's end).
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
};

extern TFormSpeedControlWindow* FormSpeedControlWindow;
