#pragma once
#include <QDialog>

class TFormEcho : public QDialog {
    Q_OBJECT
public:
    explicit TFormEcho(QWidget* owner = nullptr);
};

extern TFormEcho* FormEcho;
