#pragma once
#include <QDialog>

class TFormInputString : public QDialog {
    Q_OBJECT
public:
    explicit TFormInputString(QWidget* owner = nullptr);
};

extern TFormInputString* FormInputString;
