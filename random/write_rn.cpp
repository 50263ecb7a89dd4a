// The dialog that asks how many random numbers a dump writes.

#include "random/write_rn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Asks for a count from 1 to 1000000, typed or scaled by ten with two buttons. The constructor
// builds the widgets once; each showing recentres the dialog and focuses the number without
// resetting it. OK and Cancel only end the dialog with accept or reject, so the caller reads the
// count from CSpinEditSamples.
TFormWriteRN* FormWriteRN = nullptr;

TFormWriteRN::TFormWriteRN(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormWriteRN");
    setWindowTitle("Write random numbers to file...");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label1 = new QLabel("Please enter the number of samples to be written:", this);
    Label1->setObjectName("Label1");
    CSpinEditSamples = new TCSpinEdit(this);
    CSpinEditSamples->setObjectName("CSpinEditSamples");
    // The range comes before the value because a Qt spin box clamps a value to the range in force.
    CSpinEditSamples->setRange(1, 1000000);
    CSpinEditSamples->setSingleStep(1000);
    CSpinEditSamples->SetValue(1000);
    Button01 = new QPushButton(": 10", this);
    Button01->setObjectName("Button01");
    // Push buttons in a QDialog are auto-default, so Enter could otherwise trigger the scaling
    // instead of the default button.
    Button01->setAutoDefault(false);
    Button10 = new QPushButton("x 10", this);
    Button10->setObjectName("Button10");
    Button10->setAutoDefault(false);
    const platform::DialogButtons buttons = platform::MakeDialogButtons(this);
    ButtonOK = buttons.Ok;
    ButtonCancel = buttons.Cancel;

    connect(Button01, &QPushButton::clicked, this, [this] { Button01Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(CSpinEditSamples, 1);
    row->addWidget(Button01);
    row->addWidget(Button10);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);
    layout->addLayout(buttons.Row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setFocusProxy(CSpinEditSamples);
}

void TFormWriteRN::FormShow() {
    CentreOnOwner();
    CSpinEditSamples->setFocus();
}

void TFormWriteRN::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormWriteRN::Button01Click() {
    // Integer division drops the remainder: 1005 gives 100, and x 10 then gives 1000. From 5 the
    // quotient 0 is raised to 1.
    CSpinEditSamples->SetValue(std::max(CSpinEditSamples->Value() / 10, CSpinEditSamples->minimum()));
}

void TFormWriteRN::Button10Click() {
    const long long v = static_cast<long long>(CSpinEditSamples->Value()) * 10;
    // Capped while still 64 bits wide, then narrowed: 200000 gives 2000000, which becomes 1000000.
    CSpinEditSamples->SetValue(int(std::min<long long>(v, CSpinEditSamples->maximum())));
}
