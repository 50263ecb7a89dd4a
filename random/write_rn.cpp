#include "random/write_rn.h"

TFormWriteRN* FormWriteRN = nullptr;

TFormWriteRN::TFormWriteRN(QWidget* owner) : QDialog(owner) {
    setObjectName("FormWriteRN");
    setWindowTitle("Write random numbers to file...");
}
