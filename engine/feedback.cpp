#include "engine/feedback.h"

TFormVisualFeedbackWindow* FormVisualFeedbackWindow = nullptr;

TFormVisualFeedbackWindow::TFormVisualFeedbackWindow(QWidget* owner) : QDialog(owner) {
    setObjectName("FormVisualFeedbackWindow");
    setWindowTitle("Visual Feedback Window");
}
