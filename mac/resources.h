// Texts of the resource library by number, and the indexed string lists
// built on them.
#pragma once

#include "mac/mactypes.h"
#include "platform/base/windef.h"

// The module every text is loaded from (the resource library); null until
// start-up sets it, and then every text loads as empty.
void TbSetResourceModule(HMODULE module);
HMODULE TbGetResourceModule();

// Loads text `number` into a Str255 (at most 255 characters); an empty
// string when there is none, when no module is set or when the number lies
// outside 0..65535.
void TbGetString(int32_t number, StringPtr out);
// The same, returning out.
StringPtr TbGetStringRet(int32_t number, StringPtr out);
// The number as a signed 16-bit value: its 16 bits are the text number, as
// the platform reads resource numbers (-3912 is text 61624).
void TbGetString16(int16_t number, StringPtr out);
// TbGetString again, under the names other callers use.
void TbLoadPString(int32_t number, StringPtr out);
StringPtr TbLoadPStringRet(int32_t number, StringPtr out);

// Item `index` of string list `list` as a Str255:
//   920  items 1-8: text 61624 + index      999: text 61451 + index (62 chars)
//   1000 item 1: text 61500, item 3: 61501  6000: the file names (below)
//   7020, 7025, 7060, 8000, 8100, 8200: the error texts (base + index,
//   see resources/strings/errors.txt)
// Every other list and item gives "Bogus".
void GetIndString(StringPtr out, int16_t list, int16_t index);
// The text number behind a list item, or -1 when the item is not a text of
// the resource library (a built-in name or "Bogus").
int32_t TbIndStringTextNumber(int16_t list, int16_t index);

// File names of list 6000: item 3 the product folder followed by text 288
// (text 288 alone when no folder is configured); 4 "Temp.tmp";
// 5 "DefaultSurfaces.srf"; 7 "VM.tmp"; 8 "vexa.hlp"; 16 text 10061;
// 17 text 131; 1, 2, 6, 9-15 and 18 ".\"; any other item "default.nam".
void TbGetDefaultFileName(int16_t item, StringPtr out);
StringPtr TbGetDefaultFileNameRet(int16_t item, StringPtr out);

// Calls into the suite configuration, which is started above this layer.
struct TbResourceHooks {
  // Writes the configured folder `name` + "Dir" of the suite configuration
  // (an absolute path ending in a separator) into buffer; non-zero when it
  // is configured.  Unset: 0, no folder configured.
  int (*cfgGetDir)(char* buffer, int size, const char* name);
};
void TbSetResourceHooks(const TbResourceHooks& hooks);
const TbResourceHooks& TbGetResourceHooks();

// --- Built-in resources ------------------------------------------------------
// The standard view bookmarks are resources of type 'BkMk' built in code.
enum : int32_t {
  kBookmarkStoredSize = 100,
  kBookmarkSettingsOffset = 44,
  kBookmarkSettingsSize = 56,
  kBookmarkStandardCount = 7,
};
// 7 for 'BkMk', 0 for every other type.
int16_t Count1Resources(ResType type);
// For 'BkMk' a new 100-byte handle holding standard bookmark n in its stored
// layout (little-endian): link 0, name text 10100 + n (at most 31
// characters), kind n, flags 0xC0, the current display settings with the
// standard view's projection, eye, angles, scale and zoom; a number outside
// 1..7 keeps the display settings as they are.  Bytes 38-39 and the flag
// word's upper half are 0.  Null for other types or when memory is short;
// the caller owns the handle.
Handle Get1IndResource(ResType type, int16_t n);
// The source of the current display settings in their 56-byte stored form
// (the views, above this layer).  Unset: the reset settings (perspective,
// origin (0, 0, 3), angles 0, lens 50, eye distance 1, window 6).
typedef void (*TbDisplaySettingsProc)(uint8_t out[kBookmarkSettingsSize]);
void TbSetDisplaySettingsSource(TbDisplaySettingsProc proc);
