#pragma once
// The program's dialog and tool windows. Escape closes none of them: only a
// window's own buttons and its close box do.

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
    void keyPressEvent(QKeyEvent* event) override;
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
