#include "random/fractal.h"

TFormFractal* FormFractal = nullptr;

TFormFractal::TFormFractal(QWidget* owner) : QDialog(owner) {
    setObjectName("FormFractal");
    setWindowTitle("Fractal formula");
}
