#pragma once
// The parallel-port dialog. Its controls are the store of the bit
// generator's settings: the detection fills the address list at start, the
// source selection reads them whenever the parallel-port kind is chosen.

#include "platform/form.h"
#include "platform/widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TFormParallelPort : public platform::Form {
    Q_OBJECT
public:
    explicit TFormParallelPort(QWidget* owner = nullptr);

    QGroupBox* GroupBoxPort = nullptr;
    QComboBox* ComboBoxPortAddress = nullptr;  // hexadecimal digits without a prefix
    QGroupBox* GroupBoxPin = nullptr;
    QComboBox* ComboBoxInputLine = nullptr;
    QGroupBox* GroupBoxSampleRate = nullptr;
    QLineEdit* EditSampleRate = nullptr;
    QLabel* Label1 = nullptr;
    TRadioGroup* RadioGroupUnbias = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QLabel* LabelErrortext = nullptr;

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormParallelPort* FormParallelPort;
