// The service address dialog's controls and its list of addresses.

#include "random/input.h"

#include "platform/widgets.h"
#include "random/sorted_combo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Edits the service address in one combo field that the caller fills beforehand and reads back
// after OK. The OK and Delete handlers both act on that field's text and keep the history list in
// step. Cancel only rejects, so deletions made before it stay.
TFormInputString* FormInputString = nullptr;

TFormInputString::TFormInputString(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormInputString");
    setWindowTitle("Internet Random Number Service");
    // CustomizeWindowHint drops the default title bar buttons, leaving just the title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    LabelInputText =
        new QLabel("Please enter or select the URL of an Internet random number service (HTTP):", this);
    LabelInputText->setObjectName("LabelInputText");
    ComboBoxUrl = new QComboBox(this);
    ComboBoxUrl->setObjectName("ComboBoxUrl");
    platform::MakeEditableCombo(ComboBoxUrl);
    // Long addresses scroll in the field instead of widening the dialog.
    ComboBoxUrl->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxUrl->setMinimumContentsLength(60);
    ButtonDelete = new QPushButton("Delete", this);
    ButtonDelete->setObjectName("ButtonDelete");
    // Otherwise Enter could press Delete while it has the focus.
    ButtonDelete->setAutoDefault(false);
    const platform::DialogButtons buttons = platform::MakeDialogButtons(this);
    ButtonOK = buttons.Ok;
    ButtonCancel = buttons.Cancel;

    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });

    auto* row = new QHBoxLayout;
    row->addWidget(ComboBoxUrl, 1);
    row->addWidget(ButtonDelete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelInputText);
    layout->addLayout(row);
    layout->addLayout(buttons.Row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormInputString::FormShow() {
    CentreOnOwner();
}

void TFormInputString::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Empty text is accepted but not listed; SetUpHttpSource then switches to the program source.
void TFormInputString::ButtonOKClick() {
    const QString text = ComboBoxUrl->currentText();
    if (!text.isEmpty() && FindItemNoCase(ComboBoxUrl, text) < 0) AddSortedItem(ComboBoxUrl, text);
    // Inserting into an empty list selects the new item, so the typed text is put back, in the
    // user's own case.
    ComboBoxUrl->setEditText(text);
    accept();
}

void TFormInputString::ButtonDeleteClick() {
    const int i = FindItemNoCase(ComboBoxUrl, ComboBoxUrl->currentText());
    if (i >= 0) ComboBoxUrl->removeItem(i);
    // Cleared last, because removing the current item makes the combo show a neighbour's text.
    ComboBoxUrl->setEditText("");
}
