// Palettes in memory: blocks of entries, appending, the ink palette.
#include "color/palmain.h"

#include <cstring>

#include "color/clrinks.h"
#include "platform/user/winuser.h"
#include "suite/runtime/errbox.h"

namespace {
constexpr char kModule[] = "palmain";

void SetName(PaletteEntry* entry, LPCSTR name) {
  std::memset(entry->name, 0, sizeof entry->name);
  if (name) std::strncpy(entry->name, name, kPalNameBytes - 1);
}
}  // namespace

void PalNotifyOwner(PaletteContext* context) {
  // Posted, so that an owner busy in its own handler never re-enters it.
  if (context && context->owner) PostMessageA(context->owner, kPalOwnerMessage, kPalOwnerNotifyCode, 0);
}

void PalFreeEntries(Palette* palette) {
  if (palette->entries) HmFree(palette->entries);
  palette->entries = 0;
  palette->count = 0;
}

BOOL PalNewBlock(Palette* palette, int entries) {
  PalFreeEntries(palette);
  if (entries < 1) entries = 1;
  palette->entries = HmAlloc(1, 0, (DWORD)entries * kPalEntryBytes);
  return palette->entries != 0;
}

BOOL PalEnsureCapacity(Palette* palette, int entries) {
  DWORD need = (DWORD)entries * kPalEntryBytes;
  if (!palette->entries) {
    palette->entries = HmAlloc(1, 0, need);
    return palette->entries != 0;
  }
  DWORD have = HmGetSize(palette->entries);
  if (have >= need) return TRUE;
  // Growing one entry at a time would copy the block on every append; a
  // few entries of room more keep appends cheap.
  DWORD roomy = need + 31 * kPalEntryBytes;
  return HmReAlloc(palette->entries, roomy, 0) != 0 || HmReAlloc(palette->entries, need, 0) != 0;
}

int PalAppendEntry(PaletteContext* context, const ColourRecord* colour, LPCSTR name) {
  Palette* palette = &context->custom;
  if (!palette->entries || !HmLock(palette->entries, 2)) {
    RtErrorBox(RT_ERR_LOCK, kModule, __LINE__, nullptr, FALSE);
    return -1;
  }
  // A full palette has its last entry replaced.  A binary file may have
  // brought more than the edit limit; those entries are all kept.
  int index = palette->count;
  if (index >= kPalEditMax) index = palette->count - 1;
  // Grow first, so that a spare entry always follows the last one and a
  // failed growth leaves the palette as it was.
  if (!PalEnsureCapacity(palette, index + 2)) return -1;
  PaletteEntry* entries = (PaletteEntry*)HmLock(palette->entries, 2);
  ColourRecord copy = *colour;
  entries[index].colour = copy;
  SetName(&entries[index], name);
  if (index == palette->count) ++palette->count;
  palette->changed = 1;
  palette->modified = 1;
  PalNotifyOwner(context);
  return index;
}

BOOL PalBuildInkPalette(PaletteContext* context) {
  if (!ClrInkIsOpen() && !ClrInkOpen()) return FALSE;
  Palette* shared = &context->shared;
  if (shared->type == PAL_TYPE_SPOT && shared->entries) return TRUE;
  int count = ClrInkCount();
  if (!PalNewBlock(shared, count + 1)) return FALSE;
  PaletteEntry* entries = (PaletteEntry*)HmLock(shared->entries, 2);
  static char name[48];  // the catalogue names every entry through one buffer
  for (int k = 0; k < count; ++k) {
    ClrInkGetSpotAt(k, &entries[k].colour);
    ClrInkGetName(ClrGetShort(&entries[k].colour, 0), name, sizeof name);
    SetName(&entries[k], name);
  }
  shared->type = PAL_TYPE_SPOT;
  shared->count = count;
  return TRUE;
}
