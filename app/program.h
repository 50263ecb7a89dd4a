#pragma once
// Creates the program's fifteen windows in their fixed order.
void CreateForms();
// Deletes the main window, and the windows it owns with it, and clears every
// window pointer.
void DestroyForms();
// The program: the application object, the windows and the message loop.
int RunProgram(int argc, char** argv);
