#pragma once
#include <QDialog>

class TFormSessionEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFormSessionEdit(QWidget* owner = nullptr);
};

extern TFormSessionEdit* FormSessionEdit;
