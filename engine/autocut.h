#pragma once
#include <QDialog>

class TFormAutoCut : public QDialog {
    Q_OBJECT
public:
    explicit TFormAutoCut(QWidget* owner = nullptr);
};

extern TFormAutoCut* FormAutoCut;
