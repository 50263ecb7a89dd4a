#pragma once
// Creates the program's fifteen windows in their fixed order.
void CreateForms();
// The program: the application object, the windows and the message loop.
int RunProgram(int argc, char** argv);
