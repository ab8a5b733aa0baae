// The title screens and the registration of the menu screens' window types.
#include "game/screens/GameWindowFactory.h"

void gcRegisterMenuWindows(gcGameWindowTable& table) { (void)table; }
