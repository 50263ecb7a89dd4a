/*
 * Searches a combo box from the top and inserts in case-insensitive order, a new item going after
 * its equals.
 */
#include "random/sorted_combo.h"

int FindItemNoCase(const QComboBox* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int AddSortedItem(QComboBox* list, const QString& text) {
    int i = 0;
    while (i < list->count() && list->itemText(i).compare(text, Qt::CaseInsensitive) <= 0) ++i;
    // Inserting into an editable combo box must not replace what is typed.
    const QString typed = list->currentText();
    const int current = list->currentIndex();
    list->insertItem(i, text);
    if (list->isEditable()) {
        // Clearing the selection also clears the edit text, so it has to come before the typed
        // text is restored.
        if (current < 0) list->setCurrentIndex(-1);
        list->setEditText(typed);
    }
    return i;
}
