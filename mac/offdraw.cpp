// Offscreen drawing wrappers.
#include "mac/offdraw.h"

#include "mac/pens.h"
#include "mac/shapes.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

namespace {

// Set between TbBeginOffscreenDraw and TbEndOffscreenDraw on a 32-bit port.
int32_t gDrawing32 = 0;

// 0 when the port's pixels are locked for use, else the status that says
// why they cannot be.
OSErr LockFor(GWorldPtr port) {
  if (!port) return kOffNullPort;
  if (!port->pixMap || !*port->pixMap) return kOffNotLockable;
  int32_t state = GetPixelsState(port->pixMap);
  if (state < 0) return state;
  if (!LockPixels(port->pixMap)) return kOffNotLockable;
  return noErr;
}

// Moves the current port's origin so that its rectangle starts at (0, 0).
// Offscreen ports keep top-down rows, on which SetOrigin moves the other
// way round.
void MoveRectToZero(GrafPort* port) {
  int16_t h = (int16_t)port->portRect.left, v = (int16_t)port->portRect.top;
  if (h == 0 && v == 0) return;
  BITMAPINFO* header = port->pixMap && *port->pixMap ? (*port->pixMap)->header : nullptr;
  if (header && header->bmiHeader.biHeight < 0)
    SetOrigin((int16_t)-h, (int16_t)-v);
  else
    SetOrigin(h, v);
}

enum class Colors { Keep, Black, BlackOnWhite };

// One copy with the destination current; the drawing context is restored.
OSErr Copy(GrafPort* source, const RECT* sourceRect, GrafPort* destination, const RECT* destinationRect,
           int16_t mode, Region mask, Colors colors) {
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  SetGWorld(destination, nullptr);
  if (colors != Colors::Keep) ForeColor(blackColor);
  if (colors == Colors::BlackOnWhite) BackColor(whiteColor);
  // A window port holds a device context only while it is current (or lent
  // one); as the source of a copy it borrows one of its window meanwhile.
  HDC borrowed = nullptr;
  if (!source->dc && source->window && IsWindow(source->window)) {
    borrowed = GetDC(source->window);
    source->dc = borrowed;
  }
  CopyBits(source, destination, sourceRect, destinationRect, mode, mask);
  if (borrowed) {
    ReleaseDC(source->window, borrowed);
    source->dc = nullptr;
  }
  TbRestoreGWorld(&saved);
  return noErr;
}

}  // namespace

void TbClearCurrentPort() { SetPort(nullptr); }

void TbGetPortRect(GrafPort* port, RECT* out) {
  if (port && out) *out = port->portRect;
}

OSErr TbNewOffscreenForPort(GrafPort* port, int16_t depth, int32_t flags, GWorldPtr* out) {
  if (out) *out = nullptr;
  if (!port) return kOffNullPort;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  SetPort(port);
  if (depth == 0) MoveRectToZero(port);
  const RECT& r = port->portRect;
  OSErr err = TbNewOffscreen(r.left, r.top, r.right, r.bottom, depth, flags, out);
  if (depth == 0) {
    SetPort(port);
    SetOrigin(0, 0);
  }
  TbRestoreGWorld(&saved);
  return err;
}

OSErr TbUpdateOffscreenForPort(GrafPort* port, GWorldPtr* offscreen, int16_t depth, int32_t flags) {
  if (!port || !offscreen) return kOffNullPort;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  SetPort(port);
  if (depth == 0) MoveRectToZero(port);
  RECT r = port->portRect;
  if (depth == 0) SetOrigin(0, 0);
  GWorldPtr old = *offscreen;
  OSErr err = UpdateGWorld(offscreen, depth, &r, nullptr, nullptr, flags);
  // A replaced offscreen port that was current gives way to its successor.
  if (saved.port && saved.port == old && *offscreen != old) saved.port = *offscreen;
  TbRestoreGWorld(&saved);
  return err < 0 ? err : noErr;
}

OSErr TbNewOffscreen(int32_t left, int32_t top, int32_t right, int32_t bottom, int16_t depth, int32_t flags,
                     GWorldPtr* out) {
  TbOffscreenRequest request = {{left, top, right, bottom}, depth, nullptr, flags};
  return TbNewOffscreenRecord(&request, out);
}

OSErr TbNewOffscreenRecord(const TbOffscreenRequest* request, GWorldPtr* out) {
  if (!out) return kOffNullPort;
  *out = nullptr;
  if (!request) return kOffNullPort;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  OSErr err = NewGWorld(out, request->depth, &request->rect, nullptr, request->device, (request->flags & 1) + 8);
  if (err == noErr && *out && LockFor(*out) == noErr) {
    SetGWorld(*out, nullptr);
    ClipRect(&(*out)->portRect);
    FillRect(&(*out)->portRect, &qd.black);
    UnlockPixels((*out)->pixMap);
  }
  TbRestoreGWorld(&saved);
  return err;
}

void TbDisposeOffscreen(GWorldPtr offscreen) {
  if (offscreen) DisposeGWorld(offscreen);
}

OSErr TbFillOffscreen(GWorldPtr offscreen, const RGBColor* color) {
  OSErr err = LockFor(offscreen);
  if (err != noErr) return err;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  SetGWorld(offscreen, nullptr);
  if (color) RGBBackColor(color);
  // The stock brushes of the erase patterns know no colour, so the
  // background colour is painted with a brush of its own.
  const RGBColor& c = offscreen->backColor;
  HBRUSH brush = CreateSolidBrush(RGB(c.red >> 8, c.green >> 8, c.blue >> 8));
  if (!brush || !::FillRect(offscreen->dc, &offscreen->portRect, brush)) TbQDFail();
  if (brush) DeleteObject(brush);
  TbRestoreGWorld(&saved);
  return noErr;
}

OSErr TbCopyPortToOffscreen(GrafPort* port, const RECT* sourceRect, GWorldPtr offscreen,
                            const RECT* destinationRect) {
  if (!port) return kOffNullPort;
  OSErr err = LockFor(offscreen);
  if (err != noErr) return err;
  return Copy(port, sourceRect, offscreen, destinationRect, kCopyModeCopy, nullptr, Colors::Black);
}

OSErr TbCopyOffscreenToPort(GrafPort* port, const RECT* sourceRect, GWorldPtr offscreen,
                            const RECT* destinationRect) {
  if (!port) return kOffNullPort;
  OSErr err = LockFor(offscreen);
  if (err != noErr) return err;
  return Copy(offscreen, sourceRect, port, destinationRect, port->pnMode, nullptr, Colors::BlackOnWhite);
}

OSErr TbCopyOffscreenToPortKeepColors(GrafPort* port, const RECT* sourceRect, GWorldPtr offscreen,
                                      const RECT* destinationRect) {
  if (!port) return kOffNullPort;
  OSErr err = LockFor(offscreen);
  if (err != noErr) return err;
  return Copy(offscreen, sourceRect, port, destinationRect, port->pnMode, nullptr, Colors::Keep);
}

OSErr TbCopyOffscreenToPortMasked(GrafPort* port, Region mask, GWorldPtr offscreen) {
  if (!port) return kOffNullPort;
  OSErr err = LockFor(offscreen);
  if (err != noErr) return err;
  // A window port learns its rectangle from its window when it is made
  // current, so the rectangle is read with the port current.
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  SetPort(port);
  RECT whole = port->portRect;
  TbRestoreGWorld(&saved);
  return Copy(offscreen, &whole, port, &whole, port->pnMode, mask, Colors::Black);
}

OSErr TbCopyOffscreenToOffscreen(GWorldPtr source, const RECT* sourceRect, GWorldPtr destination,
                                 const RECT* destinationRect) {
  return TbCopyOffscreenMasked(source, sourceRect, destination, destinationRect, nullptr);
}

OSErr TbCopyOffscreenMasked(GWorldPtr source, const RECT* sourceRect, GWorldPtr destination,
                            const RECT* destinationRect, Region mask) {
  if (!source || !destination) return kOffNullPort;
  OSErr err = LockFor(source);
  if (err == noErr) err = LockFor(destination);
  if (err != noErr) return err;
  return Copy(source, sourceRect, destination, destinationRect, source->pnMode, mask, Colors::Black);
}

int16_t TbGetPortDepth(GWorldPtr offscreen) {
  return offscreen && offscreen->pixMap && *offscreen->pixMap ? (*offscreen->pixMap)->pixelSize : 0;
}

Ptr TbGetPortPixels(GWorldPtr offscreen) { return offscreen ? GetPixBaseAddr(offscreen->pixMap) : nullptr; }

int32_t TbGetPortRowLongs(GWorldPtr offscreen) {
  // All 15 bits of the row bytes count: ports wider than 2,047 pixels at
  // 32 bits need more than 13.
  return offscreen ? TbPixMapRowBytes(offscreen->pixMap) / 4 : 0;
}

void TbSetPixMapComponentCount(GWorldPtr offscreen, int16_t value) {
  if (offscreen && offscreen->pixMap && *offscreen->pixMap) (*offscreen->pixMap)->cmpCount = value;
}

void TbSaveGWorld(TbSavedGWorld* out) {
  if (out) GetGWorld(&out->port, &out->device);
}

void TbRestoreGWorld(const TbSavedGWorld* saved) {
  if (saved) SetGWorld(saved->port, saved->device);
}

OSErr TbBeginOffscreenDraw(GWorldPtr offscreen) {
  OSErr err = LockFor(offscreen);
  if (err != noErr) return err;
  SetGWorld(offscreen, nullptr);
  gDrawing32 = TbGetPortDepth(offscreen) == 32 ? 1 : 0;
  return noErr;
}

void TbEndOffscreenDraw(GWorldPtr offscreen) {
  if (TbCurrentPort()) {
    ForeColor(blackColor);
    BackColor(whiteColor);
  }
  if (offscreen) UnlockPixels(offscreen->pixMap);
  gDrawing32 = 0;
}

int32_t TbDrawingInto32BitOffscreen() { return gDrawing32; }

int32_t TbOffscreenLockable(GWorldPtr offscreen) { return LockFor(offscreen) == noErr ? 1 : 0; }

int32_t TbNotSupported() {
  MessageBoxA(nullptr, "shouldnt use this !", "error", MB_OK);
  return 0;
}
