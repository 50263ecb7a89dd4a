#pragma once
#include <QDialog>

class TFormFractal : public QDialog {
    Q_OBJECT
public:
    explicit TFormFractal(QWidget* owner = nullptr);
};

extern TFormFractal* FormFractal;
