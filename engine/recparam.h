#pragma once
#include <QDialog>

class TFormRecParam : public QDialog {
    Q_OBJECT
public:
    explicit TFormRecParam(QWidget* owner = nullptr);
};

extern TFormRecParam* FormRecParam;
