// Dialog and tool windows: centring on a window, Escape as Cancel, the OK/Cancel row.

#include "platform/form.h"

#include "platform/window_frame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace platform {

void Form::CentreOn(const QWidget* window) {
    const QRect outer = FrameGeometry(window);
    const QRect own = FrameGeometry(this);
    MoveFrame(this, {outer.left() + (outer.width() - own.width()) / 2, outer.top() + (outer.height() - own.height()) / 2});
}

void Form::CentreOnOwner() {
    if (const QWidget* owner = parentWidget()) CentreOn(owner->window());
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Not QDialog's reject(): that would pass by what the Cancel button's
    // own handler does, and close windows that have no Cancel.
    if (event->matches(QKeySequence::Cancel)) {
        QPushButton* cancel = escapeCancels_ ? findChild<QPushButton*>("ButtonCancel") : nullptr;
        if (cancel && cancel->isVisibleTo(this) && cancel->isEnabled())
            cancel->click();
        else
            event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

DialogButtons MakeDialogButtons(QWidget* dialog, const QString& okCaption) {
    auto* ok = new QPushButton(okCaption, dialog);
    ok->setObjectName("ButtonOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", dialog);
    cancel->setObjectName("ButtonCancel");
    // Buttons inside a QDialog are auto-default, and a focused Cancel would otherwise take Enter.
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return {ok, cancel, row};
}

}  // namespace platform
