// The parallel-port dialog's controls.

#include "random/parallel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFormParallelPort* FormParallelPort = nullptr;

TFormParallelPort::TFormParallelPort(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormParallelPort");
    setWindowTitle("Random bit generator @ Parallel printer port");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    GroupBoxPort = new QGroupBox("Port address", this);
    GroupBoxPort->setObjectName("GroupBoxPort");
    ComboBoxPortAddress = new QComboBox(GroupBoxPort);
    ComboBoxPortAddress->setObjectName("ComboBoxPortAddress");
    platform::MakeEditableCombo(ComboBoxPortAddress);
    (new QVBoxLayout(GroupBoxPort))->addWidget(ComboBoxPortAddress);

    GroupBoxPin = new QGroupBox("Input line", this);
    GroupBoxPin->setObjectName("GroupBoxPin");
    ComboBoxInputLine = new QComboBox(GroupBoxPin);
    ComboBoxInputLine->setObjectName("ComboBoxInputLine");
    ComboBoxInputLine->addItems({"10 - Ack", "11 - Busy (Inverted)", "12 - Paper Out", "13 - Select", "15 - Error"});
    ComboBoxInputLine->setCurrentIndex(-1);
    (new QVBoxLayout(GroupBoxPin))->addWidget(ComboBoxInputLine);

    GroupBoxSampleRate = new QGroupBox("Sample rate", this);
    GroupBoxSampleRate->setObjectName("GroupBoxSampleRate");
    EditSampleRate = new QLineEdit("100000", GroupBoxSampleRate);
    EditSampleRate->setObjectName("EditSampleRate");
    Label1 = new QLabel("Hz", GroupBoxSampleRate);
    Label1->setObjectName("Label1");
    auto* rateRow = new QHBoxLayout(GroupBoxSampleRate);
    rateRow->addWidget(EditSampleRate, 1);
    rateRow->addWidget(Label1);

    RadioGroupUnbias = new TRadioGroup("Unbiasing method", this);
    RadioGroupUnbias->setObjectName("RadioGroupUnbias");
    RadioGroupUnbias->SetItems({"None (raw output)", "XOR correction", "Von Neumann"});
    RadioGroupUnbias->SetItemIndex(0);

    ButtonOK = new QPushButton("&OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("&Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    LabelErrortext = new QLabel("No parallel printer ports found.", this);
    LabelErrortext->setObjectName("LabelErrortext");
    LabelErrortext->setAlignment(Qt::AlignCenter);
    QPalette red = LabelErrortext->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelErrortext->setPalette(red);

    auto* grid = new QGridLayout;
    grid->addWidget(GroupBoxPort, 0, 0);
    grid->addWidget(GroupBoxPin, 0, 1);
    grid->addWidget(GroupBoxSampleRate, 1, 0);
    grid->addWidget(RadioGroupUnbias, 1, 1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(LabelErrortext);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormParallelPort::FormShow() {
    CentreOnOwner();
}

void TFormParallelPort::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}
