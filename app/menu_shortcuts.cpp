// The keys of enabled menu items win over the accelerators of a window's fields.

#include "app/menu_shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace {

bool EnabledItemHasKey(const QList<QAction*>& actions, const QKeySequence& key) {
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isEnabled()) continue;
        if (QMenu* menu = action->menu()) {
            if (EnabledItemHasKey(menu->actions(), key)) return true;
        } else if (action->shortcuts().contains(key)) {
            return true;
        }
    }
    return false;
}

// A field claims a key by accepting its shortcut-override event; the key
// then never reaches the window's shortcuts. Keeping that event from the
// field lets the menu item have the key.
class MenuKeysFirst : public QObject {
public:
    MenuKeysFirst(QWidget* window, QMenuBar* menuBar) : QObject(window), window_(window), menuBar_(menuBar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !window_ || !menuBar_) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence sequence(key->keyCombination());
        return EnabledItemHasKey(menuBar_->actions(), sequence);
    }

private:
    QPointer<QWidget> window_;
    QPointer<QMenuBar> menuBar_;
};

}  // namespace

void GiveMenuKeysPriority(QWidget* window, QMenuBar* menuBar) {
    // The override event goes to the focus widget, which may be a child of
    // any depth (the line edit inside a spin edit): only an application-wide
    // filter sees it before the widget.
    QCoreApplication::instance()->installEventFilter(new MenuKeysFirst(window, menuBar));
}
