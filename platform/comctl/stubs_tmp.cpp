/*
 * Defines the tooltip and toolbar registration functions with empty bodies, so calling them
 * registers nothing.
 */
#include "platform/comctl/ccpriv.h"
void ToolTipRegisterClass() {}
void ToolbarRegisterClass() {}
