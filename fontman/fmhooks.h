// Services of the font manager's later layers (glyph bitmap cache, font
// matching, button faces) reached through a hook table that those layers
// fill at start-up.  An unset entry does nothing and answers success, so the
// font manager runs without them.
#pragma once

#include "platform/base/windef.h"

struct FmHooks {
  // The glyph bitmap cache, made at start-up and freed at shut-down.
  BOOL (*glyphCacheAlloc)();
  BOOL (*glyphCacheFree)();
  // The font-matching glue: announce the default face, drop the cached list
  // of available faces (after the face list changed), close the database.
  void (*matchSetDefault)();
  void (*matchDropAvailable)();
  void (*matchClose)();
  // The button-face image cache of the module's resource instance.
  void* (*buttonCacheOpen)(HINSTANCE instance);
  void (*buttonCacheClose)(void* cache);
};

void FmSetHooks(const FmHooks* hooks);  // copied; null clears
const FmHooks& FmGetHooks();
