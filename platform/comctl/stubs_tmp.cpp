#include "platform/comctl/ccpriv.h"
void TreeRegisterClass() {}
void ListViewRegisterClass() {}
void ToolTipRegisterClass() {}
void ToolbarRegisterClass() {}
