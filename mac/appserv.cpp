// Application services: locale numbers, picture conversions, picture maps,
// the colour chooser and the preview scales.
#include "mac/appserv.h"

#include <cstdlib>
#include <cstring>

#include "mac/files.h"
#include "mac/memory.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/resources.h"
#include "mac/shapes.h"
#include "platform/mfc/colordlg.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"

namespace {

TbAppServHooks gHooks = {};
int32_t gPictureSource = kPicSourceMap;
OSErr gPictureStatus = 0;

// The top bit tells whether the key is down now. The mask drops the other bits, which do not
// describe the present state.
int32_t AltDown() { return (GetAsyncKeyState(VK_MENU) & 0x8000) ? 1 : 0; }

// The key is read at the time of the call, so the same text can give different answers from one
// call to the next. With Alt down, 5 gives 0 and 0 gives 1.
int32_t InvertedWhileAlt(int32_t value) {
  if (!AltDown()) return value;
  return value == 0 ? 1 : 0;
}

// A float channel as 16 bits: truncated, held inside 0..65535.
uint16_t Channel16(float c) {
  const float v = c * 65535.0f;
  // Written as a negated test so that a NaN also ends here; converting one to an integer would be
  // undefined. 0.5 passes both tests as 32767.5 and gives 32767.
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  return (uint16_t)v;
}

}  // namespace

int32_t TbGetLocaleNumber(int32_t text) {
  Str255 s;
  TbGetString(text, s);
  char buffer[20];
  // 19 characters leave the last byte of the buffer for the zero that strtol needs.
  const int n = s[0] < 19 ? s[0] : 19;
  std::memcpy(buffer, s + 1, (size_t)n);
  buffer[n] = 0;
  // strtol saturates on overflow; the value is then narrowed as the C
  // conversion to int would be, kept within range instead of wrapping.
  long v = std::strtol(buffer, nullptr, 10);
  // These limits matter where long is 64 bits wide. "3000000000" gives 2147483647 there, the same
  // value strtol itself saturates to where long has 32 bits.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return (int32_t)v;
}

int32_t TbGetWordOrder() { return TbGetLocaleNumber(kTxtWordOrder); }
int32_t TbGetLocaleValue1() { return TbGetLocaleNumber(kTxtLocaleValue1); }
int32_t TbGetLocaleValue2() { return TbGetLocaleNumber(kTxtLocaleValue2); }
int32_t TbOptionWithAlt() { return InvertedWhileAlt(TbGetLocaleNumber(kTxtAltOption)); }
int32_t TbStartupBusyOption() { return InvertedWhileAlt(TbGetLocaleNumber(kTxtStartupBusy)); }

void TbGetDefaultFont(int16_t* font, int16_t* size) {
  if (font) *font = 0;
  if (size) *size = 0;
}

// A null picture still yields a port, without anything drawn in it. The caller owns the returned
// port. The current port and device are saved before the switch and put back at the end, so the
// caller's drawing state survives.
GWorldPtr TbPictureToOffscreenRect(Picture picture, int16_t depth, GDHandle, const RECT* rect) {
  if (!rect) return nullptr;
  GWorldPtr port = nullptr;
  if (NewGWorld(&port, depth, rect, nullptr, nullptr, 0) != 0 || !port) return nullptr;
  GWorldPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(port, nullptr);
  RGBColor savedFore;
  GetForeColor(&savedFore);
  if (picture && *picture) {
    // Painting and drawing use the picture's own frame, not rect, so the picture is neither scaled
    // nor moved to fit the port.
    const RECT frame = (*picture)->frame;
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    const RGBColor black = {0, 0, 0};
    RGBForeColor(&white);
    PaintRect(&frame);
    RGBForeColor(&black);
    DrawPicture(picture, &frame);
  }
  // The colour was read after the switch to the new port, so it has to be restored before
  // switching back. In the other order it would be set on the caller's port.
  RGBForeColor(&savedFore);
  SetGWorld(savedPort, savedDevice);
  return port;
}

GWorldPtr TbPictureToOffscreen(Picture picture, int16_t depth) {
  if (!picture || !*picture) return nullptr;
  // A copy of the frame is passed on, so the callee's pointer does not point into the picture's
  // own memory block.
  const RECT frame = (*picture)->frame;
  return TbPictureToOffscreenRect(picture, depth, nullptr, &frame);
}

void TbSetPictureSourceMode(int32_t mode) { gPictureSource = mode; }
int32_t TbGetPictureSourceMode() { return gPictureSource; }

// The table is held by value, so the caller's copy may go away after the call.
void TbSetAppServHooks(const TbAppServHooks* hooks) { gHooks = hooks ? *hooks : TbAppServHooks{}; }
const TbAppServHooks& TbGetAppServHooks() { return gHooks; }

Picture TbOpenPictureRelocating(void* map, int32_t) {
  if (!map) return nullptr;
  char path[1024];
  // The path starts empty, and with the path hook unset openMapPicture is still called, with an
  // empty path.
  path[0] = 0;
  // A mode other than these two, including an unknown number, falls through to the map's own path.
  if (gPictureSource == kPicSourceBackdrop || gPictureSource == kPicSourceEnvironment) {
    if (gHooks.sourcePath) gHooks.sourcePath(gPictureSource, path, (int32_t)sizeof path);
  } else if (gHooks.mapPath) {
    gHooks.mapPath(map, path, (int32_t)sizeof path);
  }
  // Ends the text even when a hook filled the whole buffer without a zero.
  path[sizeof path - 1] = 0;
  if (!gHooks.openMapPicture) return nullptr;
  return gHooks.openMapPicture(map, path);
}

// A null location returns without touching the status, so TbGetPictureStatus then still gives the
// result of an earlier call. The other ways out set it.
Handle TbReadPictFile(const FileSpec* location) {
  if (!location) return nullptr;
  FInfo info = {};
  const OSErr err = GetFInfo(location->name, location->folderId, &info);
  if (err != 0) {
    gPictureStatus = err;
    return nullptr;
  }
  // Only picture files are read; the platform's file information carries no
  // finder type, so nothing is.
  if (info.fdType != FourCC("PICT")) {
    gPictureStatus = -1;
    return nullptr;
  }
  FileRec* file = nullptr;
  OSErr status = FSpOpenDF(location, 3, &file);
  // From here each step runs only while status is 0, so the first failure is the one reported.
  Handle result = nullptr;
  if (status == 0) {
    int32_t length = 0;
    status = GetEOF(file, &length);
    // A picture file starts with a 512-byte header that is not part of the picture. A shorter file
    // counts as ended early (-39); one of 1512 bytes leaves 1000 to read.
    if (status == 0 && length < 512) status = -39;
    if (status == 0) status = SetFPos(file, kPBFromStart, 512);
    if (status == 0) {
      int32_t count = length - 512;
      result = TbNewHandleOrNull(count);
      if (!result) {
        status = -108;
      } else {
        status = FSRead(file, &count, *result);
        if (status != 0) {
          // A failed read frees the block, so the caller gets either the full data or null, not a
          // partly filled handle.
          DisposeHandle(result);
          result = nullptr;
        }
      }
    }
    // Reached after every successful open, whether or not the later steps worked.
    FSClose(file);
  }
  gPictureStatus = status;
  return result;
}

OSErr TbGetPictureStatus() { return gPictureStatus; }

void TbMakeDefaultSurfaces() {
  if (gHooks.makeDefaultSurfaces) gHooks.makeDefaultSurfaces();
}

// The chooser works in 8-bit channels.  The conversion uses 257 both ways
// (0xFF * 257 = 0xFFFF), so a colour chosen as it was preset comes back
// unchanged, white included.
int32_t TbGetColor(float* rgb) {
  if (!rgb) return 0;
  const uint16_t r = Channel16(rgb[0]);
  const uint16_t g = Channel16(rgb[1]);
  const uint16_t b = Channel16(rgb[2]);
  // Dividing by 257 truncates to the 8-bit channel: 65535 gives 255, while 0.5 becomes 32767 and
  // then 127.
  CColorDialog dialog(RGB(r / 257, g / 257, b / 257));
  const INT_PTR result = dialog.DoModal();
  // With another result rgb keeps its exact floats. After OK they are rounded to 8-bit steps:
  // channel 127 comes back as 32639 / 65535, about 0.498.
  if (result == 1) {
    const COLORREF c = dialog.GetColor();
    rgb[0] = (float)(GetRValue(c) * 257) / 65535.0f;
    rgb[1] = (float)(GetGValue(c) * 257) / 65535.0f;
    rgb[2] = (float)(GetBValue(c) * 257) / 65535.0f;
  }
  return (int32_t)result;
}

// The three scales are whole numbers that a float holds exactly, so == is reliable for them. A
// value such as 20.5 gives -1.
int32_t TbPreviewScaleIndex(float value) {
  if (value == 100.0f) return 0;
  if (value == 20.0f) return 1;
  if (value == 10.0f) return 2;
  return -1;
}

// The -1 that TbPreviewScaleIndex gives for an unknown scale turns into 10 here.
float TbPreviewScaleValue(int32_t index) {
  if (index == 0) return 100.0f;
  if (index == 1) return 20.0f;
  return 10.0f;
}

void TbPreviewNoOp() {}
