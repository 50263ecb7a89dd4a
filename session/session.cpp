#include "app/main.h"

// Sessions arrive later; until then there is never a session to close.
int TFormMain::CloseSession() { return 0; }
