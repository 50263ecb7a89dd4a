// Finding and adding items of a combo box list kept sorted as text.

#include "random/sorted_combo.h"

#include <algorithm>
#include <numeric>
#include <vector>

int FindItemNoCase(const QComboBox* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

// Inserting into an editable combo box must not replace what is typed.
class KeepTyped {
public:
    explicit KeepTyped(QComboBox* list) : list_(list), typed_(list->currentText()) {}
    ~KeepTyped() {
        if (list_->isEditable()) list_->setEditText(typed_);
    }

private:
    QComboBox* list_;
    QString typed_;
};

}  // namespace

int AddSortedItem(QComboBox* list, const QString& text) {
    int i = 0;
    while (i < list->count() && list->itemText(i).compare(text, Qt::CaseInsensitive) <= 0) ++i;
    const KeepTyped keep(list);
    const int current = list->currentIndex();
    list->insertItem(i, text);
    if (list->isEditable() && current < 0) list->setCurrentIndex(-1);
    return i;
}

void AddSortedItems(QComboBox* list, const QStringList& texts) {
    if (texts.isEmpty()) return;
    QStringList all;
    all.reserve(list->count() + texts.size());
    for (int i = 0; i < list->count(); ++i) all << list->itemText(i);
    all << texts;
    // A stable sort of the list followed by the new texts puts each text after
    // every equal one before it, as one insertion after another does.
    std::vector<int> order(static_cast<std::size_t>(all.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return all[a].compare(all[b], Qt::CaseInsensitive) < 0; });
    QStringList sorted;
    sorted.reserve(all.size());
    int current = -1;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k] == list->currentIndex()) current = static_cast<int>(k);
        sorted << all[order[k]];
    }
    const KeepTyped keep(list);
    list->clear();
    list->addItems(sorted);
    if (current >= 0 || list->isEditable()) list->setCurrentIndex(current);
}
