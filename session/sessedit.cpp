// The session question dialog: its set-up, and where it stands and what it focuses when shown.

#include "session/sessedit.h"

#include "platform/single_line.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <limits>

TFormSessionEdit* FormSessionEdit = nullptr;

TFormSessionEdit::TFormSessionEdit(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormSessionEdit");
    setWindowTitle("EVP Session");
    // A dialog border without system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Only the buttons close it, Escape is not Cancel here.
    KeepEscapeFromCancel();
    BuildLayout();
    // The question is one line of the session file.
    platform::MakeSingleLine(EditString);
    EditString->setMaxLength(std::numeric_limits<int>::max());  // no limit to the question's length
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSessionEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnOwner();
    EditString->setFocus(Qt::ActiveWindowFocusReason);
}

