#pragma once
// The dialog that asks how many random numbers a dump writes.

#include "platform/form.h"
#include "platform/widgets.h"

#include <QLabel>
#include <QPushButton>

class TFormWriteRN : public platform::Form {
    Q_OBJECT
public:
    explicit TFormWriteRN(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    TCSpinEdit* CSpinEditSamples = nullptr;  // kept from one showing to the next
    QPushButton* Button01 = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    void FormShow();
    void Button01Click();
    void Button10Click();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormWriteRN* FormWriteRN;
