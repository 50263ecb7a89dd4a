// The speed control tool window and its slider.

#include "engine/speed.h"

#include "app/main.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

TFormSpeedControlWindow* FormSpeedControlWindow = nullptr;

TFormSpeedControlWindow::TFormSpeedControlWindow(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormSpeedControlWindow");
    setWindowTitle("Speed Control");
    // The small caption of a tool window, with only the close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildLayout();
    connect(TrackBarSpeed, &QSlider::valueChanged, this, [this] { TrackBarSpeedChange(); });
    connect(ButtonResetSpeed, &QPushButton::clicked, this, [this] { ButtonResetSpeedClick(); });
}

void TFormSpeedControlWindow::BuildLayout() {
    LabelPercentage = new QLabel("100%", this);
    LabelPercentage->setObjectName("LabelPercentage");
    QFont bold = LabelPercentage->font();
    bold.setBold(true);
    LabelPercentage->setFont(bold);
    LabelPercentage->setAlignment(Qt::AlignCenter);
    // Room for "200%" so the window does not change width with the text.
    LabelPercentage->setMinimumWidth(LabelPercentage->fontMetrics().horizontalAdvance("200%") + 8);

    TrackBarSpeed = new QSlider(Qt::Vertical, this);
    TrackBarSpeed->setObjectName("TrackBarSpeed");
    TrackBarSpeed->setRange(0, 100);
    // Position 0, the fastest, at the top, as on the system's track bar; Up,
    // Page Up and the wheel away from the user move the thumb up with it.
    TrackBarSpeed->setInvertedAppearance(true);
    TrackBarSpeed->setInvertedControls(true);
    TrackBarSpeed->setValue(50);
    TrackBarSpeed->setPageStep(10);
    TrackBarSpeed->setTickPosition(QSlider::TicksBothSides);
    TrackBarSpeed->setTickInterval(10);
    TrackBarSpeed->setToolTip("Vary the playback speed between 50% and 200%");
    TrackBarSpeed->setMinimumHeight(200);

    ButtonResetSpeed = new QPushButton("100 %", this);
    ButtonResetSpeed->setObjectName("ButtonResetSpeed");
    ButtonResetSpeed->setToolTip("Reset the playback speed to 100 %");
    // A dialog's push buttons would take Enter as their default otherwise.
    ButtonResetSpeed->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(LabelPercentage);
    layout->addWidget(TrackBarSpeed, 1, Qt::AlignHCenter);
    layout->addWidget(ButtonResetSpeed);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TFormSpeedControlWindow::GetSpeedPercent() const {
    // The top of the slider (position 0) is the fastest.
    const int v = 100 - TrackBarSpeed->value();
    if (v < 50) return v + 50;
    if (v == 50) return 100;
    return 2 * v;
}

void TFormSpeedControlWindow::TrackBarSpeedChange() {
    const int percent = GetSpeedPercent();
    LabelPercentage->setText(QString::number(percent) + "%");
    if (FormMain) FormMain->SetPlaybackSpeed(percent);
}

void TFormSpeedControlWindow::ButtonResetSpeedClick() { TrackBarSpeed->setValue(50); }

void TFormSpeedControlWindow::FormClose() {
    // While the main window closes the check stays: it is saved as visible.
    if (FormMain && FormMain->FormAlive) FormMain->MenuExtrasSpeedControlWindow->setChecked(false);
}

void TFormSpeedControlWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

