#pragma once
// The program's dialog and tool windows. As in the class library's forms,
// Escape closes nothing: only a window's own buttons and its close box do.

#include <QDialog>

class QKeyEvent;

namespace platform {

class Form : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Centres this window on another one: outer sizes, halves truncated
    // toward zero, not kept inside the screen.
    void CentreOn(const QWidget* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace platform
