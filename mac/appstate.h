// Application-wide state of the core: the mode word, the environment word,
// the registry of open scene documents and the default folder.  Module state
// of the user-interface thread.
#pragma once

#include "mac/mactypes.h"

// Bits of the application mode word.
enum : uint32_t {
  MODE_VIEW_DRAWING = 0x1,         // a view is being drawn
  MODE_RENDERING = 0x2,            // frames are being rendered or played
  MODE_RENDER_JOB = 0x4,           // a render job is running
  MODE_MARK_BLINK = 0x8,           // the selection marks may blink
  MODE_STOP_REQUEST = 0x10,        // the running redraw or render must stop
  MODE_ESCAPE = 0x20,              // Esc was pressed
  MODE_CANCELLED = 0x40,           // the stop is latched
  MODE_REDRAW_PROGRESS = 0x200,    // the redraw progress bar is shown
  MODE_APP_ACTIVE = 0x400,         // the application is in the foreground
  MODE_SHOP_OPEN = 0x800,          // the Shop is open
  MODE_NO_DOCUMENT = 0x20000,      // no scene document is open
  MODE_LOADING = 0x40000,          // a scene is being read or serialised
  MODE_NO_SCENE_VIEW = 0x100000,   // no scene view exists
  MODE_START = MODE_MARK_BLINK | MODE_APP_ACTIVE,
};

// The one bit of the environment word that is ever set: movie support.
enum : uint32_t { ENV_MOVIES = 0x200 };

// Registry indices: 0 none, 1 the Shop document side, 2 reserved, slot s has
// index s + 3.
enum : int16_t { kRegistryNone = 0, kRegistryShop = 1, kRegistryFirstSlot = 3 };

// Clears the mode word and sets MODE_START.
void TbInitModeFlags();
// on != 0 ORs the bits in, on == 0 clears them; returns the new word.
uint32_t TbSetModeFlags(uint32_t bits, int32_t on);
// 1 when every given bit is set, else 0.
int32_t TbTestModeFlags(uint32_t bits);

uint32_t TbSetEnvFlags(uint32_t bits, int32_t on);
int32_t TbTestEnvFlags(uint32_t bits);

// Creates the registry with two free slots (dropping any earlier one) and
// clears the current index; returns the memory status.
OSErr TbInitObjectRegistry();
// Frees the registry; lookups answer null until it is made again.
void TbFreeObjectRegistry();
// The index of the object, registering it in the lowest free slot (growing
// the registry twofold when full) when it is not registered yet.  0 for a
// null object or when the registry cannot grow.
int16_t TbRegisterObject(void* object);
// Frees the index's slot; the current index becomes 0 when it was this one.
void TbUnregisterObject(int16_t index);
// The registered object, or null for 0, 1, 2, an index beyond the slots and a
// free slot.
void* TbLookupObject(int16_t index);
int16_t TbGetCurrentRegistryIndex();
void TbSetCurrentRegistryIndex(int16_t index);
// Always 1.
int16_t TbShopRegistryIndex();

// 0, 1 and 2 stay as they are, anything else becomes 3.
int32_t TbClampKind3(int32_t kind);

// The default folder, copied whole; the empty location (volume 0, folder 0,
// empty name) until set.
void TbSetDefaultFolder(const FileSpec* location);
void TbGetDefaultFolder(FileSpec* out);
