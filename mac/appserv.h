// Services of the application core between the engine and the platform:
// numbers the resource library supplies per language, recorded pictures
// turned into offscreen ports, the pictures of picture maps, the default
// surface list, the colour chooser and the table of preview scales.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/ports.h"
#include "mac/offscreen.h"
#include "platform/base/windef.h"

// Texts holding the locale numbers.
enum : int32_t {
  kTxtLocaleValue2 = 61446,  // a movie settings default
  kTxtStartupBusy = 61447,   // start-up busy cursor option
  kTxtAltOption = 61448,     // a view option, inverted while Alt is held
  kTxtLocaleValue1 = 61450,  // a movie settings default
  kTxtWordOrder = 61451,     // non-zero: the object word comes first
};

// The decimal number in a text (at most 19 characters read, converted as a
// C integer: optional sign, digits, anything after ignored); 0 when missing.
int32_t TbGetLocaleNumber(int32_t text);
int32_t TbGetWordOrder();
int32_t TbGetLocaleValue1();
int32_t TbGetLocaleValue2();
// Text 61448, inverted while Alt is held (1 for 0, 0 for anything else).
int32_t TbOptionWithAlt();
// The start-up busy cursor option, inverted likewise.
int32_t TbStartupBusyOption();
// Leaves both at 0.
void TbGetDefaultFont(int16_t* font, int16_t* size);

// Offscreen port of the rectangle and depth, cleared to black, the picture's
// frame painted white, the picture drawn into its frame in black.  Null when
// the port cannot be made.  The device is not used.
GWorldPtr TbPictureToOffscreenRect(Picture picture, int16_t depth, GDHandle device, const RECT* rect);
// The same over the picture's frame; null for a null picture.
GWorldPtr TbPictureToOffscreen(Picture picture, int16_t depth);

// Picture source of picture maps: 0 the map's own file, 1 the current
// backdrop picture, 2 the current environment picture.
enum : int32_t { kPicSourceMap = 0, kPicSourceBackdrop = 1, kPicSourceEnvironment = 2 };
void TbSetPictureSourceMode(int32_t mode);
int32_t TbGetPictureSourceMode();

// What these services need of the layers above them: the import bridge, the
// surface library and the remembered backdrop and environment pictures.
struct TbAppServHooks {
  // Opens the picture of a picture map (kind 1 picture file, 3 backdrop)
  // from the path through the import bridge, recording it and setting the
  // map's depth and state words.  Unset: null, no picture (the map stays
  // unloaded, as for a missing file).
  Picture (*openMapPicture)(void* map, const char* path);
  // The path of a picture map's file, zero-terminated.  Unset: empty.
  void (*mapPath)(void* map, char* out, int32_t size);
  // The remembered backdrop (mode 1) and environment (mode 2) picture
  // paths.  Unset: empty.
  void (*sourcePath)(int32_t mode, char* out, int32_t size);
  // Builds the default surface list and makes it current.  Unset: nothing.
  void (*makeDefaultSurfaces)();
};
// Copies the table; null clears every hook.
void TbSetAppServHooks(const TbAppServHooks* hooks);
const TbAppServHooks& TbGetAppServHooks();

// The picture of a picture map, from the path the picture source mode
// selects; null when none opens.  `ask` does not change the outcome.
Picture TbOpenPictureRelocating(void* map, int32_t ask);
// A raw picture file: only a file of finder type 'PICT' is read, and this
// platform reports type 0, so the answer is null (status in
// TbGetPictureStatus).
Handle TbReadPictFile(const FileSpec* location);
OSErr TbGetPictureStatus();
void TbMakeDefaultSurfaces();

// Runs the colour chooser over three float channels (0..1).  The chooser is
// preset with each 16-bit channel / 257 and its choice comes back as 8-bit
// channel x 257, so white stays 65535.  The chooser's result (IDOK = 1).
int32_t TbGetColor(float* rgb);

// Index of a preview scale (100, 20, 10) by exact comparison, else -1.
int32_t TbPreviewScaleIndex(float value);
// 100 for 0, 20 for 1, 10 for any other index.
float TbPreviewScaleValue(int32_t index);
void TbPreviewNoOp();
