// What the surfaces rollup and the copy surfaces dialog need of the surface
// library files, which the surfaces dialog's family provides: reading and
// releasing a library file, the library and surface lists, copying
// surfaces between the scene and library files, the library preview window
// and the swatch painter.  Every hook left unset gives the answer written
// beside it: no library file can be read, nothing is copied, no swatch is
// drawn.
#pragma once

#include <cstdint>

#include "engine/surface.h"
#include "platform/base/windef.h"

struct SrfLibHooks {
  // The surfaces of the library file (a chain the caller releases), or
  // null when it cannot be read.  Unset: null.
  Surface (*readFile)(const char* path);
  // Releases a chain read with readFile, saving it first when it was
  // changed; 1 when released (and saved), 0 when saving failed (the chain
  // is then kept).  Unset: 1, the chain left alone.
  int32_t (*releaseFile)(const char* path, Surface chain);
  // Adds the library files to the combo box (after its entry 0, the
  // scene).  Unset: nothing added.
  void (*fillFileCombo)(HWND combo);
  // Adds the names of the chain's surfaces to the list.  Unset: the names
  // of the chain's surfaces of kinds 0 and 3 (temporary blends left out).
  void (*fillSurfaceList)(HWND list, Surface chain);
  // Copies the surfaces selected in the list (names of `chain`) from the
  // source to the target (an empty name is the scene); 1 when copied.
  // Unset: 0, nothing copied.
  int32_t (*copySurfaces)(HWND owner, HWND list, Surface chain, const char* source, const char* target);
  // Copies one surface of a library file into the scene; the copy, or null
  // (reported by the hook).  Unset: null.
  Surface (*copyToScene)(const char* library, Surface surface);
  // Opens the library preview window on the library and surface names.
  // Unset: nothing.
  void (*openPreview)(const char* library, const char* surface);
  // Paints a swatch at (x, y): the six colours S3, S2, S1, C, C and the
  // highlight, each blue, green, red.  Unset: nothing drawn.
  void (*paintSwatch)(HDC dc, int x, int y, const uint8_t colours[6][3]);
};
extern SrfLibHooks gSrfLibHooks;
