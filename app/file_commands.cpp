// The File menu's and tool bar's open, save and exit commands.

#include "app/main.h"

#include <QAction>
#include <QToolButton>

// Call once only: a second call would make every click act twice.
void TFormMain::ConnectFileCommands() {
    connect(ButtonOpen, &QToolButton::clicked, this, [this] { OpenWavFile(QString()); });
    connect(MenuFileOpen, &QAction::triggered, this, [this] { OpenWavFile(QString()); });
    connect(ButtonSave, &QToolButton::clicked, this, [this] { SaveWavAs(false); });
    connect(MenuFileSave, &QAction::triggered, this, [this] { SaveWavAs(false); });
    // Passes through closeEvent, where FormCloseQuery can still refuse.
    connect(MenuFileExit, &QAction::triggered, this, [this] { close(); });
}
