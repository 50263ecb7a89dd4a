/*
 * Defines an empty connection step: calling it connects no commands.
 */
#include "app/main.h"

void TFormMain::ConnectSessionCommands() {}
