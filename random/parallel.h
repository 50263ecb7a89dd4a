#pragma once
#include <QDialog>

class TFormParallelPort : public QDialog {
    Q_OBJECT
public:
    explicit TFormParallelPort(QWidget* owner = nullptr);
};

extern TFormParallelPort* FormParallelPort;
