#include "platform/form.h"

#include <QKeyEvent>

namespace platform {

void Form::CentreOn(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect own = frameGeometry();
    move(outer.left() + (outer.width() - own.width()) / 2, outer.top() + (outer.height() - own.height()) / 2);
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace platform
