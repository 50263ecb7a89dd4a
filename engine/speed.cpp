#include "engine/speed.h"

TFormSpeedControlWindow* FormSpeedControlWindow = nullptr;

TFormSpeedControlWindow::TFormSpeedControlWindow(QWidget* owner) : QDialog(owner) {
    setObjectName("FormSpeedControlWindow");
    setWindowTitle("Speed Control");
}
