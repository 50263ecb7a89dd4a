#pragma once
#include <QDialog>

class TFormManualRandom : public QDialog {
    Q_OBJECT
public:
    explicit TFormManualRandom(QWidget* owner = nullptr);
};

extern TFormManualRandom* FormManualRandom;
