// The widgets and layout of the session question dialog.

#include "session/sessedit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

void TFormSessionEdit::BuildLayout() {
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    EditString = new QLineEdit(this);
    EditString->setObjectName("EditString");
    EditString->setMinimumWidth(320);
    Label1->setBuddy(EditString);

    ButtonOK = new QPushButton("&OK", this);
    ButtonOK->setObjectName("ButtonOK");
    // Enter in the text line then acts as OK.
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("&Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(EditString);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // A dialog border: the window keeps the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(EditString, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
}
