#pragma once
#include <QDialog>

class TFormWriteRN : public QDialog {
    Q_OBJECT
public:
    explicit TFormWriteRN(QWidget* owner = nullptr);
};

extern TFormWriteRN* FormWriteRN;
