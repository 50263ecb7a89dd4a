// The Settings dialog's controls, its "Save now" button and the separate-folders switch.

#include "app/settings.h"

#include "app/main.h"
#include "platform/dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

// Builds the dialog whose widgets are themselves the stored settings, with no separate copy of the
// values. SettingsKeys binds each file key to these controls through this pointer without a null
// test, so the dialog must exist before LoadSettings or SaveSettings runs. The two buttons act at
// once: one has the main window write the file, the other ends the dialog.
TFormSettings* FormSettings = nullptr;

// Reads the live check box, so a change counts at once, before anything is saved.
bool SeparateFolders() { return FormSettings && FormSettings->CheckBoxUseSeparateFolders->isChecked(); }

namespace {

// The list comes back empty. Its items must be in place before the settings are loaded: ComboIndex
// turns a stored index of 2 on an empty list into -1, no selection.
QComboBox* MakeDeviceList(QWidget* parent, const char* name) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    // Wide enough for a driver's product name.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(32);
    return list;
}

}  // namespace

TFormSettings::TFormSettings(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormSettings");
    setWindowTitle("Settings");
    // A fixed dialog border without system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    GroupBox1 = new QGroupBox("Program", this);
    GroupBox1->setObjectName("GroupBox1");
    CheckBoxUseSeparateFolders =
        platform::MakeCheckBox(GroupBox1, "CheckBoxUseSeparateFolders", "Use separate folders for each file type");
    CheckBoxRestWinPos = platform::MakeCheckBox(GroupBox1, "CheckBoxRestWinPos", "Restore window position");
    CheckBoxSaveOnExit = platform::MakeCheckBox(GroupBox1, "CheckBoxSaveOnExit", "Save settings on exit");
    ButtonSaveNow = new QPushButton("Save now", GroupBox1);
    ButtonSaveNow->setObjectName("ButtonSaveNow");
    // Dialog buttons are auto-default unless told otherwise; with this off, Enter still goes to
    // Close while this button has the focus.
    ButtonSaveNow->setAutoDefault(false);
    connect(ButtonSaveNow, &QPushButton::clicked, this, [this] { ButtonSaveNowClick(); });
    CheckBoxAutoOpenLastWavFile =
        platform::MakeCheckBox(GroupBox1, "CheckBoxAutoOpenLastWavFile", "Auto-open last WAV file");

    auto* saveRow = new QHBoxLayout();
    saveRow->addWidget(CheckBoxSaveOnExit);
    saveRow->addStretch(1);
    saveRow->addWidget(ButtonSaveNow);
    auto* program = new QVBoxLayout(GroupBox1);
    program->addWidget(CheckBoxUseSeparateFolders);
    program->addWidget(CheckBoxRestWinPos);
    program->addLayout(saveRow);
    program->addWidget(CheckBoxAutoOpenLastWavFile);

    GroupBox2 = new QGroupBox("Audio devices", this);
    GroupBox2->setObjectName("GroupBox2");
    // The lists are created before their labels because each MakeLabel call takes its control as
    // an argument.
    ComboBoxDevicePlayback = MakeDeviceList(GroupBox2, "ComboBoxDevicePlayback");
    ComboBoxDeviceRecord = MakeDeviceList(GroupBox2, "ComboBoxDeviceRecord");
    ComboBoxDeviceRandomSource = MakeDeviceList(GroupBox2, "ComboBoxDeviceRandomSource");
    ComboBoxDeviceLiveAudioSource = MakeDeviceList(GroupBox2, "ComboBoxDeviceLiveAudioSource");
    LabelDevicePlayback = platform::MakeLabel(GroupBox2, "LabelDevicePlayback", "Playback", ComboBoxDevicePlayback);
    LabelDeviceRecord = platform::MakeLabel(GroupBox2, "LabelDeviceRecord", "Record", ComboBoxDeviceRecord);
    LabelDeviceRandomSource =
        platform::MakeLabel(GroupBox2, "LabelDeviceRandomSource", "Random source", ComboBoxDeviceRandomSource);
    LabelDeviceLiveAudioSource = platform::MakeLabel(GroupBox2, "LabelDeviceLiveAudioSource", "Live audio source",
                                                     ComboBoxDeviceLiveAudioSource);

    EditRecBufferTimeMilliseconds = new TCSpinEdit(GroupBox2);
    EditRecBufferTimeMilliseconds->setObjectName("EditRecBufferTimeMilliseconds");
    EditRecBufferTimeMilliseconds->setRange(100, 1000);
    EditRecBufferTimeMilliseconds->setSingleStep(100);
    // This is also the fallback: SpinEditKept keeps the shown value when RecBufferTimeMilliseconds
    // is missing from the file, so such a file leaves 100.
    EditRecBufferTimeMilliseconds->setValue(100);
    platform::SetControlColor(EditRecBufferTimeMilliseconds, true);
    LabelRecBufferTime =
        platform::MakeLabel(GroupBox2, "LabelRecBufferTime", "Recording buffer", EditRecBufferTimeMilliseconds);
    LabelRecBufferTimeUnit = platform::MakeLabel(GroupBox2, "LabelRecBufferTimeUnit", "ms", nullptr);

    auto* bufferRow = new QHBoxLayout();
    bufferRow->addWidget(EditRecBufferTimeMilliseconds);
    bufferRow->addWidget(LabelRecBufferTimeUnit);
    bufferRow->addStretch(1);
    auto* devices = new QGridLayout(GroupBox2);
    devices->addWidget(LabelDevicePlayback, 0, 0);
    devices->addWidget(ComboBoxDevicePlayback, 0, 1);
    devices->addWidget(LabelDeviceRecord, 1, 0);
    devices->addWidget(ComboBoxDeviceRecord, 1, 1);
    devices->addWidget(LabelDeviceRandomSource, 2, 0);
    devices->addWidget(ComboBoxDeviceRandomSource, 2, 1);
    devices->addWidget(LabelDeviceLiveAudioSource, 3, 0);
    devices->addWidget(ComboBoxDeviceLiveAudioSource, 3, 1);
    devices->addWidget(LabelRecBufferTime, 4, 0);
    devices->addLayout(bufferRow, 4, 1);
    // The control column takes the spare width; the label column stays as wide as its text.
    devices->setColumnStretch(1, 1);

    ButtonClose = new QPushButton("&Close", this);
    ButtonClose->setObjectName("ButtonClose");
    ButtonClose->setDefault(true);
    // There is no cancel path: edits are already in force in the controls, so closing has nothing
    // to apply or undo.
    connect(ButtonClose, &QPushButton::clicked, this, [this] { done(platform::mrOk); });

    auto* closeRow = new QHBoxLayout();
    closeRow->addStretch(1);
    closeRow->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(closeRow);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}


// The base class goes first because QDialog may place the dialog itself here; centring afterwards
// has the last word.
void TFormSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Without a main window there is nothing to centre on, and the position is left alone.
void TFormSettings::FormShow() {
    if (!FormMain) return;
    CentreOnOwner();
}

// Needs FormMain to exist. The open file's name is copied into LastWavFile first, since
// SaveSettings writes that member as LastWavFilePath; in the other order the file would keep the
// previously remembered name.
void TFormSettings::ButtonSaveNowClick() {
    FormMain->RememberLastWavFile();
    QString error;
    // SaveSettings fills the text only when it returns false, so it is read only then.
    if (!FormMain->SaveSettings(&error)) platform::ErrorBox(this, error);
}
