#pragma once
// The program's dialog and tool windows. Escape presses a dialog's Cancel
// button, as in the file and message dialogs; a window without one stays open.

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QKeyEvent;
class QPushButton;

namespace platform {

class Form : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Centres this window on another one: outer sizes, halves truncated
    // toward zero, not kept inside the screen.
    void CentreOn(const QWidget* window);
    // Centres this window on its owner's window, the main window for every
    // dialog of the program; a window without an owner stays where it is.
    void CentreOnOwner();

protected:
    // For a dialog whose Cancel must be pressed on purpose.
    void KeepEscapeFromCancel() { escapeCancels_ = false; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool escapeCancels_ = true;
};

// The OK and Cancel buttons of a dialog, right-aligned in one row, named
// ButtonOK and ButtonCancel. Only OK is a default button, so Enter means OK
// wherever the focus is. The caller connects them.
struct DialogButtons {
    QPushButton* Ok;
    QPushButton* Cancel;
    QHBoxLayout* Row;
};
DialogButtons MakeDialogButtons(QWidget* dialog, const QString& okCaption = QStringLiteral("&OK"));

}  // namespace platform
