#pragma once
// The session question dialog: the question asked before each EVP recorded
// into a session.
#include "platform/form.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TFormSessionEdit : public platform::Form {
    Q_OBJECT
public:
    explicit TFormSessionEdit(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;  // the prompt, set by the caller before each use
    QLineEdit* EditString = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    // Centred on the main window each time, focus in the text.
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();  // sessedit_layout.cpp
};

extern TFormSessionEdit* FormSessionEdit;
