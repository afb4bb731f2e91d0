// Texts of the resource library by number, and the indexed string lists
// built on them.
#pragma once

#include "mac/mactypes.h"
#include "platform/base/windef.h"

// The module every text is loaded from (the resource library); null until
// start-up sets it, and then every text loads as empty.
void TbSetResourceModule(HMODULE module);
HMODULE TbGetResourceModule();

// Loads text `number` into a Str255; an empty string when there is none.
void TbGetString(int32_t number, StringPtr out);
// Item `index` of string list `list` as a Str255.
void GetIndString(StringPtr out, int16_t list, int16_t index);
