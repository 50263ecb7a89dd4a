#pragma once
#include <QDialog>

class TFormSpeedControlWindow : public QDialog {
    Q_OBJECT
public:
    explicit TFormSpeedControlWindow(QWidget* owner = nullptr);
};

extern TFormSpeedControlWindow* FormSpeedControlWindow;
