// The play, pause, stop and Make EVP commands, and the handlers of the segment controls.

#include "app/main.h"
#include "app/spin_snap.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>
#include <QToolButton>

// Ties the window's controls to the engine, with a button and its menu action running the same
// member function. It must run only once, after the controls exist: Qt keeps every lambda
// connection, so a second call would run each handler twice per signal. Handlers can also run
// inside MakeEvp, when a random source pumps messages during a draw.
void TFormMain::ConnectEngineCommands() {
    connect(ButtonPlay, &QToolButton::clicked, this, [this] { PlayWavFile(); });
    connect(MenuFilePlay, &QAction::triggered, this, [this] { PlayWavFile(); });
    connect(ButtonRndPlay, &QToolButton::clicked, this, [this] { MakeEvp(); });
    connect(MenuFileEVP, &QAction::triggered, this, [this] { MakeEvp(); });
    connect(ButtonPause, &QToolButton::clicked, this, [this] { TogglePause(); });
    connect(MenuFilePause, &QAction::triggered, this, [this] { TogglePause(); });
    connect(ButtonStop, &QToolButton::clicked, this, [this] { StopAudio(); });
    connect(MenuFileStop, &QAction::triggered, this, [this] { StopAudio(); });
    // MakeEvp starts this timer only for a run with a time limit, from a value in seconds: 30
    // gives 30000 ms. A timeout during the pre-fill ends the run early, which MakeEvp checks for
    // afterwards.
    connect(TimerRandomPlay, &QTimer::timeout, this, [this] { StopAudio(); });

    // toggled, not clicked: a check set by code updates the controls as a click does.
    for (QCheckBox* box : {CheckBoxUseCueList, CheckBoxSegTo, CheckBoxZeroCrossAdjust, CheckBoxCrossFade})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateSegmentControls(cmEditable); });

    // MakeEvp reads both durations again at the start of a run and turns them into frames: 500 ms
    // at 44100 Hz is 22050, capped at the sound's length.
    connect(CSpinEditSegDuration, &TCSpinEdit::valueChanged, this, [this] { CSpinEditSegDurationChange(*this); });
    connect(CSpinEditSegDuration2, &TCSpinEdit::valueChanged, this, [this] { CSpinEditSegDuration2Change(*this); });
    connect(CSpinEditRandomPlayTime, &TCSpinEdit::valueChanged, this,
            [this] { CSpinEditRandomPlayTimeChange(*this); });
    connect(CSpinEditRandomPlayTime, &TCSpinEdit::Clicked, this, [this] { CSpinEditRandomPlayTimeClick(*this); });

    ConnectFadeMenu();
}
