#include "engine/echodlg.h"

TFormEcho* FormEcho = nullptr;

TFormEcho::TFormEcho(QWidget* owner) : QDialog(owner) {
    setObjectName("FormEcho");
    setWindowTitle("Echo parameters");
}
