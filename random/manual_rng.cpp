#include "random/manual_rng.h"

TFormManualRandom* FormManualRandom = nullptr;

TFormManualRandom::TFormManualRandom(QWidget* owner) : QDialog(owner) {
    setObjectName("FormManualRandom");
    setWindowTitle("Manual random number generation");
}
