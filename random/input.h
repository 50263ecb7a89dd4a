#pragma once
// The service address dialog. Its list is the history of addresses; OK adds
// the text to it, Delete removes the text from it.

#include "platform/form.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

class TFormInputString : public platform::Form {
    Q_OBJECT
public:
    explicit TFormInputString(QWidget* owner = nullptr);

    QLabel* LabelInputText = nullptr;
    QComboBox* ComboBoxUrl = nullptr;  // sorted; found without regard to case
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonDelete = nullptr;

    void FormShow();
    void ButtonOKClick();
    void ButtonDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormInputString* FormInputString;
