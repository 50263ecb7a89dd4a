#include "session/sessedit.h"

#include <QKeyEvent>
#include <QShowEvent>

TFormSessionEdit* FormSessionEdit = nullptr;

TFormSessionEdit::TFormSessionEdit(QWidget* owner) : QDialog(owner) {
    setObjectName("FormSessionEdit");
    setWindowTitle("EVP Session");
    // A dialog border without system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    BuildLayout();
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSessionEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWidget* owner = parentWidget()) {
        // Outer sizes; halves truncated toward zero, not kept on the screen.
        const QRect main = owner->window()->frameGeometry();
        const QRect own = frameGeometry();
        move(main.left() + (main.width() - own.width()) / 2, main.top() + (main.height() - own.height()) / 2);
    }
    EditString->setFocus(Qt::ActiveWindowFocusReason);
}

void TFormSessionEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
