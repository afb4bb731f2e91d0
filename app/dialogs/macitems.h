// Reading and writing the items of the application core's Macintosh-style
// dialogs by number, showing and disposing such dialogs, and the outline of
// a default button.  A dialog is a port; items are numbered from 1.
//
// Every answer the compatibility layer gives (item kind, handle,
// rectangle, text) lands in a cleared local first, so an item the layer
// does not describe reads as an empty text and as the number 0.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/user/winuser.h"

// Item kinds that carry a text.
enum : int16_t { kMacItemStaticText = 8, kMacItemEditText = 16 };

// The item-drawing procedures the dialogs hand to MacDlgSetItemProc; slot
// 1 draws the default button's outline.  Empty until MacDlgInstallCallbacks.
using MacDlgItemProc = void (*)(void* dialog, int16_t item);
enum : int { kMacDlgProcSlots = 4, kMacDlgProcDefaultOutline = 1 };
MacDlgItemProc MacDlgProc(int slot);

// Fills the procedure table on its first call; later calls do nothing.
void MacDlgInstallCallbacks();
// Hands the procedure to the layer for the item.
void MacDlgSetItemProc(void* dialog, int16_t item, MacDlgItemProc proc);
// The item's rectangle; `rect` is left as it was when the layer reports none.
void MacDlgGetItemRect(void* dialog, int16_t item, RECT* rect);
// The text of a static or edit text item; empty for any other kind.
void MacDlgGetItemText(void* dialog, int16_t item, StringPtr text);
// The item's text as a number; an empty text gives 0.0.
float MacDlgGetItemFloat(void* dialog, int16_t item);
// The text "%.3f" of the value (ASCII digits, point and hyphen-minus).
void MacDlgSetItemFloat(void* dialog, int16_t item, float value);
// The decimal text of the low 16 bits of the value, taken as signed.
void MacDlgSetItemInt(void* dialog, int16_t item, int32_t value);
// The texts the two setters write, as length-prefixed strings.
void MacDlgFloatText(float value, StringPtr out);
void MacDlgIntText(int32_t value, StringPtr out);
// The item's control value: the low 16 bits of the value.
void MacDlgSetItemValue(void* dialog, int16_t item, int32_t value);
// Brings a dialog up: a non-zero mode places it (default place for mode 1
// or without preferences flag 0x100000, else where it is); the active
// window loses its highlight when the front window is a floater or not a
// dialog; then the layer shows the items.
void MacDlgShow(void* dialog, int32_t mode);
// Disposes a dialog and gives the active window its highlight back under
// the same test as MacDlgShow.
void MacDlgDispose(void* dialog);
// The item's rectangle grown by 4 on each side, framed with a 3 x 3 pen
// and 16 x 16 corners in the current port; the pen is normal afterwards.
void MacDlgDrawDefaultOutline(void* dialog, int16_t item);
// The options step of the render menu's movie command: shows nothing and
// accepts (1), so the callers keep their current settings.
int32_t MovRunOptionsStub();
