#pragma once
// The Settings dialog.
#include "platform/form.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// The Settings dialog. Its controls are the settings: the program reads them
// where it needs them, and the settings file reads and writes them directly.
class TFormSettings : public platform::Form {
    Q_OBJECT
public:
    explicit TFormSettings(QWidget* owner = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBoxUseSeparateFolders = nullptr;
    QCheckBox* CheckBoxRestWinPos = nullptr;
    QCheckBox* CheckBoxSaveOnExit = nullptr;
    QPushButton* ButtonSaveNow = nullptr;
    QCheckBox* CheckBoxAutoOpenLastWavFile = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    QLabel* LabelDevicePlayback = nullptr;
    QComboBox* ComboBoxDevicePlayback = nullptr;
    QLabel* LabelDeviceRecord = nullptr;
    QComboBox* ComboBoxDeviceRecord = nullptr;
    QLabel* LabelDeviceRandomSource = nullptr;
    QComboBox* ComboBoxDeviceRandomSource = nullptr;
    QLabel* LabelDeviceLiveAudioSource = nullptr;
    QComboBox* ComboBoxDeviceLiveAudioSource = nullptr;
    QLabel* LabelRecBufferTime = nullptr;
    TCSpinEdit* EditRecBufferTimeMilliseconds = nullptr;
    QLabel* LabelRecBufferTimeUnit = nullptr;

    QPushButton* ButtonClose = nullptr;

    // Centres the dialog on the main window; runs each time it is shown.
    void FormShow();
    // Writes the whole settings file now; a failure is shown with the file's path.
    void ButtonSaveNowClick();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormSettings* FormSettings;

// "Use separate folders for each file type": each file dialog opens in the
// folder last used for its kind of file. Off while there is no Settings window.
bool SeparateFolders();
