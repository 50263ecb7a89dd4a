#include "engine/reclevel.h"

TFormRecLevel* FormRecLevel = nullptr;

TFormRecLevel::TFormRecLevel(QWidget* owner) : QDialog(owner) {
    setObjectName("FormRecLevel");
    setWindowTitle("Input Level");
}
