// The manual sweep window and its slider.

#include "random/manual_rng.h"

#include "app/main.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TFormManualRandom* FormManualRandom = nullptr;

TFormManualRandom::TFormManualRandom(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormManualRandom");
    setWindowTitle("Manual random number generation");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // The Play button that the label names is not in this window, so the other windows must stay
    // usable.
    setModal(false);

    Label1 = new QLabel("Press the yellow Play button and drag the slider to \"sweep\" over the audio file:", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    TrackBarRandom = new QSlider(Qt::Horizontal, this);
    TrackBarRandom->setObjectName("TrackBarRandom");
    // The upper end is the largest 32-bit int, so a position is never negative.
    TrackBarRandom->setRange(0, 2147483647);
    TrackBarRandom->setPageStep(1);
    TrackBarRandom->setSingleStep(1);
    TrackBarRandom->setValue(0);
    TrackBarRandom->setTickPosition(QSlider::NoTicks);
    TrackBarRandom->setCursor(Qt::PointingHandCursor);
    TrackBarRandom->setFocusPolicy(Qt::ClickFocus);  // skipped by Tab
    CheckBoxMute = new QCheckBox("Mute when slider not moved", this);
    CheckBoxMute->setObjectName("CheckBoxMute");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(TrackBarRandom);
    layout->addWidget(CheckBoxMute);
    resize(800, 120);
    // The outer height is held; the width is free.
    setMinimumHeight(120);
    setMaximumHeight(120);
}

// Stops the audio only if the main form reports a running sweep; other playback goes on.
void TFormManualRandom::FormClose() {
    if (FormMain && FormMain->IsManualSweepRunning()) FormMain->StopAudio();
}

void TFormManualRandom::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}
