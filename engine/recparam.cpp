// The "Recording parameters" dialog's controls and its two groups of options.

#include "engine/recparam.h"

#include "platform/dialogs.h"
#include "platform/form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

// Builds the dialog that asks for sample rate, channels, resolution and one further group that
// depends on the use. The constructor puts both further groups into one stack, and a caller picks
// one with ShowRecordingOptions or ShowLiveAudioSourceOptions before showing the dialog modally.
// The buttons end it with mrOk or mrCancel. The values stay in the controls, where the caller
// reads them, and nothing here resets them between showings.
TFormRecParam* FormRecParam = nullptr;

TFormRecParam::TFormRecParam(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormRecParam");
    setWindowTitle("Recording parameters");
    // A dialog border without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    GroupBoxSampleRate = new QGroupBox("Sample rate", this);
    GroupBoxSampleRate->setObjectName("GroupBoxSampleRate");
    ComboBoxSampleRate = new QComboBox(GroupBoxSampleRate);
    ComboBoxSampleRate->setObjectName("ComboBoxSampleRate");
    // A rate outside the list can be typed, so whoever reads the text has to check that it is a
    // number.
    platform::MakeEditableCombo(ComboBoxSampleRate);
    ComboBoxSampleRate->addItems({"8000", "11025", "16000", "22050", "32000", "44100", "48000"});
    ComboBoxSampleRate->setCurrentText("22050");
    auto* rateLayout = new QVBoxLayout(GroupBoxSampleRate);
    rateLayout->addWidget(ComboBoxSampleRate);

    RadioGroupChannels = new TRadioGroup("Channels", this);
    RadioGroupChannels->setObjectName("RadioGroupChannels");
    // The order matters: the main window takes the item index plus 1 as the channel count.
    RadioGroupChannels->SetItems({"&Mono", "&Stereo"});
    RadioGroupChannels->SetItemIndex(0);

    RadioGroupResolution = new TRadioGroup("Resolution", this);
    RadioGroupResolution->setObjectName("RadioGroupResolution");
    // The order matters here too: index * 8 + 8 turns 0 into 8 bits and 1 into 16.
    RadioGroupResolution->SetItems({"&8 bit", "&16 bit"});
    RadioGroupResolution->SetItemIndex(1);

    GroupBoxAmplitude = new QGroupBox("Amplitude", this);
    GroupBoxAmplitude->setObjectName("GroupBoxAmplitude");
    // JoinRecording reads this box when the recording ends, not when the dialog closes.
    CheckBoxNormalize = new QCheckBox("Normalize to achieve optimal recording level", GroupBoxAmplitude);
    CheckBoxNormalize->setObjectName("CheckBoxNormalize");
    CheckBoxNormalize->setChecked(true);
    auto* amplitudeLayout = new QVBoxLayout(GroupBoxAmplitude);
    amplitudeLayout->addWidget(CheckBoxNormalize);

    GroupBoxLiveAudioSource = new QGroupBox("Live audio source", this);
    GroupBoxLiveAudioSource->setObjectName("GroupBoxLiveAudioSource");
    CSpinEditLiveAudioSourceTimeSeconds = new TCSpinEdit(GroupBoxLiveAudioSource);
    CSpinEditLiveAudioSourceTimeSeconds->setObjectName("CSpinEditLiveAudioSourceTimeSeconds");
    CSpinEditLiveAudioSourceTimeSeconds->setRange(1, 10000);
    CSpinEditLiveAudioSourceTimeSeconds->setValue(10);
    platform::SetControlColor(CSpinEditLiveAudioSourceTimeSeconds, true);
    LabelBufferTime = new QLabel("Buffer time", GroupBoxLiveAudioSource);
    LabelBufferTime->setObjectName("LabelBufferTime");
    LabelBufferTime->setBuddy(CSpinEditLiveAudioSourceTimeSeconds);
    LabelBufferTimeUnit = new QLabel("sec", GroupBoxLiveAudioSource);
    LabelBufferTimeUnit->setObjectName("LabelBufferTimeUnit");
    auto* liveLayout = new QHBoxLayout(GroupBoxLiveAudioSource);
    liveLayout->addWidget(LabelBufferTime);
    liveLayout->addWidget(CSpinEditLiveAudioSourceTimeSeconds);
    liveLayout->addWidget(LabelBufferTimeUnit);
    liveLayout->addStretch(1);

    const platform::DialogButtons buttons = platform::MakeDialogButtons(this, "&Start");
    ButtonOK = buttons.Ok;
    ButtonCancel = buttons.Cancel;
    // AskInputFormat goes on only with mrOk; another result abandons the request.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });

    // The two option groups share one place: a stack shows one of them.
    auto* options = new QWidget(this);
    options->setObjectName("PanelOptions");
    auto* stack = new QStackedLayout(options);
    stack->setStackingMode(QStackedLayout::StackOne);
    // Adding a group to the stack makes the options panel its parent in place of the dialog. The
    // two Show methods depend on this, as they find the stack through the group's parent.
    stack->addWidget(GroupBoxAmplitude);
    stack->addWidget(GroupBoxLiveAudioSource);

    auto* grid = new QGridLayout();
    grid->addWidget(GroupBoxSampleRate, 0, 0);
    grid->addWidget(RadioGroupChannels, 0, 1);
    grid->addWidget(RadioGroupResolution, 0, 2);
    // Row 1, spanning all three columns, so the shared place is as wide as the three groups above
    // it.
    grid->addWidget(options, 1, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons.Row);
    // Holds the dialog at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Gives the dialog a defined group from the start; it needs both groups to be in the stack
    // already.
    ShowRecordingOptions();
}

// Sets the visibility of both groups as well as the stack's current one, so the result does not
// depend on which was shown before. Calling it again changes nothing.
void TFormRecParam::ShowRecordingOptions() {
    GroupBoxLiveAudioSource->hide();
    GroupBoxAmplitude->show();
    if (auto* stack = qobject_cast<QStackedLayout*>(GroupBoxAmplitude->parentWidget()->layout()))
        stack->setCurrentWidget(GroupBoxAmplitude);
}

// The counterpart for live input: the same steps with the groups exchanged, so the two methods
// have to be changed together.
void TFormRecParam::ShowLiveAudioSourceOptions() {
    GroupBoxAmplitude->hide();
    GroupBoxLiveAudioSource->show();
    if (auto* stack = qobject_cast<QStackedLayout*>(GroupBoxLiveAudioSource->parentWidget()->layout()))
        stack->setCurrentWidget(GroupBoxLiveAudioSource);
}

// Runs at each showing, so the dialog is centred anew even if its owner has moved since.
void TFormRecParam::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormRecParam::FormShow() {
    CentreOnOwner();
}
