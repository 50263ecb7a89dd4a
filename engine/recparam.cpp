#include "engine/recparam.h"

TFormRecParam* FormRecParam = nullptr;

TFormRecParam::TFormRecParam(QWidget* owner) : QDialog(owner) {
    setObjectName("FormRecParam");
    setWindowTitle("Recording parameters");
}
