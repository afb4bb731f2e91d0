// The fixed patterns in which the engine and the application core use
// offscreen ports: make one the size of a window, clear it, draw into it,
// copy parts of it to a window or another offscreen port, read its pixels.
//
// Status codes: 0 success; 0x30000 a null port; 0x5150000 the port's pixels
// cannot be locked; a negative pixel-state answer or a negative result of
// the port calls is passed up.
#pragma once

#include <cstdint>

#include "mac/offscreen.h"
#include "mac/ports.h"

enum : OSErr {
  kOffNullPort = 0x30000,
  kOffNotLockable = 0x5150000,
};

// The current port and device, kept across a piece of drawing.
struct TbSavedGWorld {
  GWorldPtr port;
  GDHandle device;
};

// What TbNewOffscreenRecord makes.
struct TbOffscreenRequest {
  RECT rect;
  int16_t depth;
  GDHandle device;
  int32_t flags;
};

// Makes no port current.
void TbClearCurrentPort();
// Copies the port rectangle (nothing for a null port or out).
void TbGetPortRect(GrafPort* port, RECT* out);

// An offscreen port of the port's rectangle and the depth.  With depth 0 the
// port's origin is moved so that its rectangle starts at (0, 0) while the
// offscreen port is made, and set back to (0, 0) afterwards.  The current
// port is kept.  The status of TbNewOffscreenRecord; 0x30000 for a null port.
OSErr TbNewOffscreenForPort(GrafPort* port, int16_t depth, int32_t flags, GWorldPtr* out);
// Brings *offscreen to the port's rectangle and the depth (UpdateGWorld),
// with the same origin rule.  Only a negative result is reported; anything
// else gives 0.
OSErr TbUpdateOffscreenForPort(GrafPort* port, GWorldPtr* offscreen, int16_t depth, int32_t flags);
// TbNewOffscreenRecord with these values and no device.
OSErr TbNewOffscreen(int32_t left, int32_t top, int32_t right, int32_t bottom, int16_t depth, int32_t flags,
                     GWorldPtr* out);
// Makes the offscreen port (*out cleared first; of the flags only the lowest
// bit is passed on, with 8 added), then, when its pixels can be locked, clips
// it to its rectangle and paints it black.  The drawing context is restored.
// The status of NewGWorld.
OSErr TbNewOffscreenRecord(const TbOffscreenRequest* request, GWorldPtr* out);
// Disposes the offscreen port; nothing for null.
void TbDisposeOffscreen(GWorldPtr offscreen);
// Fills the whole port with the colour (16 bits a channel; the high bytes
// reach the pixels), which also becomes its background colour.
OSErr TbFillOffscreen(GWorldPtr offscreen, const RGBColor* color);

// Copies through CopyBits with the destination current, and restores the
// drawing context.  0x30000 for a null port, 0x5150000 when the offscreen
// pixels cannot be locked.
// From the port into the offscreen port: copy mode, black foreground.
OSErr TbCopyPortToOffscreen(GrafPort* port, const RECT* sourceRect, GWorldPtr offscreen,
                            const RECT* destinationRect);
// From the offscreen port into the port, in the port's pen mode, black on
// white.
OSErr TbCopyOffscreenToPort(GrafPort* port, const RECT* sourceRect, GWorldPtr offscreen,
                            const RECT* destinationRect);
// The same without setting the colours.
OSErr TbCopyOffscreenToPortKeepColors(GrafPort* port, const RECT* sourceRect, GWorldPtr offscreen,
                                      const RECT* destinationRect);
// The port's whole rectangle from the offscreen port into the port through
// the mask, black foreground, the port's pen mode.
OSErr TbCopyOffscreenToPortMasked(GrafPort* port, Region mask, GWorldPtr offscreen);
// TbCopyOffscreenMasked without a mask.
OSErr TbCopyOffscreenToOffscreen(GWorldPtr source, const RECT* sourceRect, GWorldPtr destination,
                                 const RECT* destinationRect);
// Both ports' pixels must be lockable; black foreground, the source's pen
// mode.
OSErr TbCopyOffscreenMasked(GWorldPtr source, const RECT* sourceRect, GWorldPtr destination,
                            const RECT* destinationRect, Region mask);

// Pixel map fields (0 or null for a port without one).
int16_t TbGetPortDepth(GWorldPtr offscreen);
Ptr TbGetPortPixels(GWorldPtr offscreen);
// Row length in 4-byte units: the row bytes without the flag bit, / 4.
int32_t TbGetPortRowLongs(GWorldPtr offscreen);
// The pixel map's component count (the movie output sets 3 or 4).
void TbSetPixMapComponentCount(GWorldPtr offscreen, int16_t value);

void TbSaveGWorld(TbSavedGWorld* out);
void TbRestoreGWorld(const TbSavedGWorld* saved);

// Makes the offscreen port current for drawing and notes whether it is a
// 32-bit port (then the line hook writes its pixels directly).  0x30000 for
// null, 0x5150000 when its pixels cannot be locked.
OSErr TbBeginOffscreenDraw(GWorldPtr offscreen);
// Black foreground and white background on the current port, pixels
// unlocked, the note cleared.
void TbEndOffscreenDraw(GWorldPtr offscreen);
// 1 while a 32-bit offscreen port is being drawn into.
int32_t TbDrawingInto32BitOffscreen();
// 1 when the port's pixels can be locked; 0 for null, for a port without a
// pixel map or when the pixel state query fails.
int32_t TbOffscreenLockable(GWorldPtr offscreen);

// Shows "shouldnt use this !" titled "error" with OK; 0.  The movie output
// calls it for an output path that must not be used.
int32_t TbNotSupported();
