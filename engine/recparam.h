#pragma once
// The "Recording parameters" dialog.
#include "platform/form.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// The "Recording parameters" dialog, shared by recording and live input. It
// keeps nothing but its controls; the main window reads them after OK.
class TFormRecParam : public platform::Form {
    Q_OBJECT
public:
    explicit TFormRecParam(QWidget* owner = nullptr);

    QGroupBox* GroupBoxSampleRate = nullptr;
    QComboBox* ComboBoxSampleRate = nullptr;
    TRadioGroup* RadioGroupChannels = nullptr;
    TRadioGroup* RadioGroupResolution = nullptr;
    QGroupBox* GroupBoxAmplitude = nullptr;
    QCheckBox* CheckBoxNormalize = nullptr;
    QGroupBox* GroupBoxLiveAudioSource = nullptr;
    QLabel* LabelBufferTime = nullptr;
    TCSpinEdit* CSpinEditLiveAudioSourceTimeSeconds = nullptr;
    QLabel* LabelBufferTimeUnit = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // Exactly one of the two groups at the same place is visible.
    void ShowRecordingOptions();
    void ShowLiveAudioSourceOptions();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormRecParam* FormRecParam;
