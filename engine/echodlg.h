#pragma once
// The "Echo parameters" dialog.
#include "platform/form.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

// The "Echo parameters" dialog: delay and decay of the echo. The main window
// sets the positions before it shows the dialog and reads them after OK.
class TFormEcho : public platform::Form {
    Q_OBJECT
public:
    explicit TFormEcho(QWidget* owner = nullptr);

    QLabel* LabelDelay = nullptr;
    QScrollBar* ScrollBarDelay = nullptr;
    QLabel* LabelDecay = nullptr;
    QScrollBar* ScrollBarDecay = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    void ScrollBarDelayChange();
    void ScrollBarDecayChange();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormEcho* FormEcho;
