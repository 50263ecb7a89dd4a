/*
 * Gives two main window methods empty bodies; calling them does nothing.
 */
#include "app/main.h"

void TFormMain::ConnectEngineCommands() {}

void TFormMain::MMWomDone(const platform::MessageEvent&) {}
