#include "engine/autocut.h"

TFormAutoCut* FormAutoCut = nullptr;

TFormAutoCut::TFormAutoCut(QWidget* owner) : QDialog(owner) {
    setObjectName("FormAutoCut");
    setWindowTitle("Auto-cut parameters");
}
