#include "random/input.h"

TFormInputString* FormInputString = nullptr;

TFormInputString::TFormInputString(QWidget* owner) : QDialog(owner) {
    setObjectName("FormInputString");
    setWindowTitle("Internet Random Number Service");
}
