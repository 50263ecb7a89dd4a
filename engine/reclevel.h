#pragma once
#include <QDialog>

class TFormRecLevel : public QDialog {
    Q_OBJECT
public:
    explicit TFormRecLevel(QWidget* owner = nullptr);
};

extern TFormRecLevel* FormRecLevel;
