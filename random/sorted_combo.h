#pragma once
// A combo box list kept sorted as text, found without regard to letter case.

#include <QComboBox>
#include <QString>
#include <QStringList>

// Index of the item equal to text ignoring case, or -1.
int FindItemNoCase(const QComboBox* list, const QString& text);
// Inserts text at its place in the sorted list; returns its index.
int AddSortedItem(QComboBox* list, const QString& text);
// The same for many texts at once, in one sort: the list ends as if each had
// been added in turn with AddSortedItem.
void AddSortedItems(QComboBox* list, const QStringList& texts);
