#pragma once
// The "Auto-cut parameters" dialog.
#include "platform/form.h"
#include "platform/widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// The "Auto-cut parameters" dialog: a fixed or automatic threshold and the
// length of the envelope frames. It keeps nothing but its controls.
class TFormAutoCut : public platform::Form {
    Q_OBJECT
public:
    explicit TFormAutoCut(QWidget* owner = nullptr);

    TRadioGroup* RadioGroupThreshold = nullptr;
    TCSpinEdit* CSpinEditThreshold = nullptr;
    QGroupBox* GroupBoxEnvelope = nullptr;
    QLabel* LabelFrameSize = nullptr;
    TCSpinEdit* CSpinEditFrameSize = nullptr;
    QLabel* LabelFrameSizeUnit = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // Typing or clicking a threshold chooses the fixed threshold.
    void CSpinEditThresholdChange();
    void CSpinEditThresholdClick();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormAutoCut* FormAutoCut;
