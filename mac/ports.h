// Drawing ports.  Exactly one port is current at a time, and every drawing
// call of the layer draws into the device context of the current port.
//
// A window port obtains a device context from its window only while it is
// current and releases it when another port (or none) becomes current; a
// device context lent with TbSetPortDC stays with the port until
// TbClearPortDC.  Offscreen ports (mac/offscreen.h) keep their memory device
// context for their whole life.
//
// A failing GDI call is not reported: it adds one to the failure counter,
// which callers read with QDError before and after a sequence of drawing
// calls to learn whether it worked.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/rects.h"
#include "mac/regions.h"
#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"

// Three 16-bit channels; only the high byte of each reaches the device.
struct RGBColor {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};

// A pattern is the index of one of the platform's stock brushes, passed by
// address; it selects a colour mixed from the port's foreground and
// background colours (mac/pens.h), not a bit pattern.
typedef int32_t Pattern;
struct QDPatterns {
  Pattern white;   // 0
  Pattern ltGray;  // 1
  Pattern gray;    // 2
  Pattern dkGray;  // 3
  Pattern black;   // 4
};
extern QDPatterns qd;

struct PixMap;
typedef PixMap** PixMapHandle;
struct PictureRec;
typedef PictureRec** Picture;
struct PolygonRec;
typedef PolygonRec** PolyHandle;

// Pen modes are the platform's raster-operation codes.
enum : int16_t {
  kPenModeXor = 7,
  kPenModeCopy = 13,
};

struct GrafPort {
  void* owner;            // the class-library window object; null offscreen
  HWND window;            // null for offscreen ports
  HDC dc;                 // while current, or lent, or the memory context
  PixMapHandle pixMap;    // offscreen ports only
  RECT portRect;          // the drawing area in port coordinates
  Region visRgn;          // kept equal to the port rectangle
  Region clipRgn;         // selected into the device context on SetPort
  RGBColor foreColor;
  RGBColor backColor;
  POINT pnLoc;
  int32_t pnWidth;
  int32_t pnHeight;
  int16_t pnMode;
  int16_t pnVis;          // drawing calls draw only while it is positive
  int16_t txFont;         // the text fields are kept but never applied
  uint8_t txFace;
  int16_t txMode;
  int16_t txSize;
  int32_t spExtra;
  Picture picSave;        // the picture being recorded, or null
  Region rgnSave;         // the region being recorded, or null
  PolyHandle polySave;    // the polygon being recorded, or null
  Pattern bkPat;
  Pattern fillPat;
  Pattern pnPat;
  POINT windowOrigin;     // the device context's window origin
  int32_t penDirty;       // 1: the object must be made again before use
  int32_t fontDirty;
  int32_t brushDirty;
  int32_t backDirty;
  int32_t dcLent;         // 1 while the device context is lent
  int32_t penStock;       // 1 while the context holds a stock object
  int32_t brushStock;
  int32_t fontStock;
  int32_t bitmapStock;    // 0 while an offscreen port's own bitmap is in
  HPEN ownPen;
  HBRUSH ownBrush;
  HFONT ownFont;
  HBITMAP savedBitmap;    // an offscreen context's bitmap before its own
  int32_t hasWindowPart;  // 1 when the record is a WindowRecord
};
typedef GrafPort* GrafPtr;
typedef GrafPort* CGrafPtr;

// A window port: the port followed by the fields of the window layer.
struct WindowRecord {
  GrafPort port;
  int16_t windowKind;
  Boolean visible;
  Boolean hilited;
  int32_t refCon;
  void* layerData;  // kept for the window layer; 0 at start
};
typedef GrafPort* WindowPtr;

// The window fields of a window port; null for an offscreen port.
WindowRecord* TbWindowPart(GrafPort* port);

// --- Ports --------------------------------------------------------------------
// Initialises a cleared port record: the rectangle (0, 0, 640, 480 when
// null), visible and clip regions of it, white background pattern, black
// fill and pen patterns, pen 1 x 1 in mode 13 and visible, black on white,
// no recording; every object dirty and stock.
void TbInitPort(GrafPort* port, const RECT* rect);
// Disposes the regions and deletes the port's own pen, brush and font.
void TbClosePort(GrafPort* port);
// A new window port measuring 640 x 480 with the reference value stored;
// the other arguments are ignored and no window is made.  Null when memory
// is short.
GrafPort* NewWindow(void* storage, const RECT* bounds, ConstStr255Param title, Boolean visible, int32_t procId,
                    GrafPort* behind, Boolean goAway, int32_t refCon);
GrafPort* NewCWindow(void* storage, const RECT* bounds, ConstStr255Param title, Boolean visible, int32_t procId,
                     GrafPort* behind, Boolean goAway, int32_t refCon);
// New window ports with defaults; the arguments are ignored.
GrafPort* GetNewWindow(int16_t templateId, void* storage, GrafPort* behind);
GrafPort* GetNewCWindow(int16_t templateId, void* storage, GrafPort* behind);
GrafPort* GetNewDialog(int16_t templateId, void* storage, GrafPort* behind);
// Makes no port current when it is the current one, closes and frees it.
void TbDisposePort(GrafPort* port);
void DisposeWindow(GrafPort* port);
// Binds the port to its class-library window object and window handle.
void TbAttachPortWindow(GrafPort* port, void* owner, HWND window);
// Lends a device context to the port (a paint handler's), and takes it back.
void TbSetPortDC(GrafPort* port, HDC dc);
void TbClearPortDC(GrafPort* port);
// Makes the port (or none) current.  A window port takes a device context of
// its window and its rectangle from the window's client area (an empty one
// counts as 1 x 1); the clip region is selected into the context.
void SetPort(GrafPort* port);
void GetPort(GrafPort** out);
void TbSetPortAlias(GrafPort* port);
void TbClearPort();
// The current port and its device context (null when none).
GrafPort* TbCurrentPort();
HDC TbCurrentDC();

// Moves the current port's coordinate origin: the window origin becomes
// (h, v) and the port rectangle (and an offscreen port's bounds) move by
// (-h, -v).  On a top-down offscreen port the move is mirrored: the window
// origin becomes (-h, -v) and the rectangle and bounds move by (h, v).
void SetOrigin(int16_t h, int16_t v);
// Copies the region into the current port's clip region and selects it.
void SetClip(Region rgn);
void GetClip(Region rgn);
// Clips to the rectangle; the port rectangle itself removes clipping from
// the device context.
void ClipRect(const RECT* rect);
// Selects the port's clip region into its device context, moved from port
// to device coordinates by the window origin.
void TbApplyClipOrigin(GrafPort* port);

// Repainting of the current port's window (with erasing); nothing without a
// current port or window.
void InvalRect(const RECT* rect);
void InvalRgn(Region rgn);
void ValidRect(const RECT* rect);
void ValidRgn(Region rgn);
void SetWRefCon(GrafPort* port, int32_t value);
int32_t GetWRefCon(GrafPort* port);

// Between the current port's window and the screen; unchanged without one.
void LocalToGlobal(POINT* point);
void GlobalToLocal(POINT* point);

// --- Failure counter and start-up ---------------------------------------------
// The number of failed GDI calls since start-up (16 bits, wrapping).
int16_t QDError();
// Adds one to the failure counter.
void TbQDFail();
// Sets the pattern values, clears the failure counter and makes no port
// current.  Run at start-up by the drawing module itself.
void InitGraf();

// --- Mouse, cursor and beep ---------------------------------------------------
typedef struct MacCursor MacCursor;
// The cursor position in the current port's window coordinates, in screen
// coordinates when no port with a window is current.
void GetMouse(POINT* out);
// 1 while the left or the right mouse button is down.
int16_t Button();
int16_t StillDown();
void SysBeep(int16_t duration);
void SetCursor(const MacCursor* cursor);
void HideCursor();
void ShowCursor();
void TbEventNoOp(int32_t value);
// The display's bits per pixel, asked without a device context.
int16_t TbScreenDepthStub();
