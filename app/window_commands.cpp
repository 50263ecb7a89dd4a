#include "app/main.h"

void TFormMain::ConnectWindowCommands() {}
