#pragma once
#include <QDialog>

class TFormVisualFeedbackWindow : public QDialog {
    Q_OBJECT
public:
    explicit TFormVisualFeedbackWindow(QWidget* owner = nullptr);
};

extern TFormVisualFeedbackWindow* FormVisualFeedbackWindow;
