#pragma once
// The keys of a window's menu items come before the fields of the window.

class QMenuBar;
class QWidget;

// A key that is the shortcut of an enabled item of menuBar goes to that item
// even while a field of window has the focus that would take it for itself
// (Ctrl+X, which a text field takes for cut). The key of a disabled item
// stays with the field.
void GiveMenuKeysPriority(QWidget* window, QMenuBar* menuBar);
