#include "platform/comctl/ccpriv.h"
void ListViewRegisterClass() {}
void ToolTipRegisterClass() {}
void ToolbarRegisterClass() {}
