#include "session/sessedit.h"

TFormSessionEdit* FormSessionEdit = nullptr;

TFormSessionEdit::TFormSessionEdit(QWidget* owner) : QDialog(owner) {
    setObjectName("FormSessionEdit");
    setWindowTitle("EVP Session");
}
