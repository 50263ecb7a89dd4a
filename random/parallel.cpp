#include "random/parallel.h"

TFormParallelPort* FormParallelPort = nullptr;

TFormParallelPort::TFormParallelPort(QWidget* owner) : QDialog(owner) {
    setObjectName("FormParallelPort");
    setWindowTitle("Random bit generator @ Parallel printer port");
}
