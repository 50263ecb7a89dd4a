// The "Auto-cut parameters" dialog's controls.

#include "engine/autocut.h"

#include "platform/dialogs.h"
#include "platform/form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Builds a modal-style dialog whose controls are its only state: a threshold, fixed or automatic,
// and a frame length in ms. The constructor creates and wires the controls; afterwards, editing or
// clicking the threshold number switches the choice to fixed, and each show event places the
// dialog again. The constructor leaves this global pointer alone, so it stays null until other
// code assigns it.
TFormAutoCut* FormAutoCut = nullptr;

TFormAutoCut::TFormAutoCut(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormAutoCut");
    setWindowTitle("Auto-cut parameters");
    // A dialog border without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    RadioGroupThreshold = new TRadioGroup("Threshold", this);
    RadioGroupThreshold->setObjectName("RadioGroupThreshold");
    RadioGroupThreshold->SetItems({"Set threshold to                   percent", "Determine threshold automatically"});
    CSpinEditThreshold = new TCSpinEdit(RadioGroupThreshold);
    CSpinEditThreshold->setObjectName("CSpinEditThreshold");
    CSpinEditThreshold->setRange(0, 100);
    CSpinEditThreshold->setValue(50);
    platform::SetControlColor(CSpinEditThreshold, true);
    RadioGroupThreshold->SetItemWidget(0, CSpinEditThreshold);
    // Index 0 is the fixed threshold, 1 the automatic one. This and the value 50 are set before
    // the connections below; with the change signal already connected, setting 50 would select
    // index 0.
    RadioGroupThreshold->SetItemIndex(1);
    connect(CSpinEditThreshold, &TCSpinEdit::valueChanged, this, [this] { CSpinEditThresholdChange(); });
    // A click that leaves the number as it is, say at 50, changes no value, so it needs its own
    // signal to select the fixed threshold.
    connect(CSpinEditThreshold, &TCSpinEdit::Clicked, this, [this] { CSpinEditThresholdClick(); });

    GroupBoxEnvelope = new QGroupBox("Amplitude envelope", this);
    GroupBoxEnvelope->setObjectName("GroupBoxEnvelope");
    CSpinEditFrameSize = new TCSpinEdit(GroupBoxEnvelope);
    CSpinEditFrameSize->setObjectName("CSpinEditFrameSize");
    CSpinEditFrameSize->setRange(1, 100);
    CSpinEditFrameSize->setValue(10);
    platform::SetControlColor(CSpinEditFrameSize, true);
    LabelFrameSize = new QLabel("Frame size:", GroupBoxEnvelope);
    LabelFrameSize->setObjectName("LabelFrameSize");
    LabelFrameSize->setBuddy(CSpinEditFrameSize);
    LabelFrameSizeUnit = new QLabel("ms", GroupBoxEnvelope);
    LabelFrameSizeUnit->setObjectName("LabelFrameSizeUnit");
    auto* envelope = new QHBoxLayout(GroupBoxEnvelope);
    envelope->addWidget(LabelFrameSize);
    envelope->addWidget(CSpinEditFrameSize);
    envelope->addWidget(LabelFrameSizeUnit);
    envelope->addStretch(1);

    const platform::DialogButtons buttons = platform::MakeDialogButtons(this);
    ButtonOK = buttons.Ok;
    ButtonCancel = buttons.Cancel;
    // Both buttons just end the dialog with a result code; the entered values stay in the controls
    // either way.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroupThreshold);
    layout->addWidget(GroupBoxEnvelope);
    layout->addLayout(buttons.Row);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormAutoCut::CSpinEditThresholdChange() { RadioGroupThreshold->SetItemIndex(0); }

void TFormAutoCut::CSpinEditThresholdClick() { RadioGroupThreshold->SetItemIndex(0); }

void TFormAutoCut::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormAutoCut::FormShow() {
    CentreOnOwner();
}
