// The state of a selection image control and the geometry and drawing
// helpers that the crop mode (selimage.cpp) and the tile mode
// (selimagetile.cpp) share.  Rectangles are inclusive window pixels.
#pragma once

#include "platform/base/windef.h"
#include "raster/rbtypes.h"
#include "suite/controls/selimage.h"

struct SelImageState {
  RECT sel;         // the selection (tile mode: the shown cell)
  RECT area;        // what the displayed picture covers
  RECT client;      // the client rectangle at creation
  RECT prev;        // previous selection (crop) or the tile rectangle (tile)
  int ox, oy;       // window pixel of the picture's top left corner
  double aspect;    // width / height of the selection
  double xScale, yScale;  // picture pixels per window pixel
  RasterBitmap* display;  // the scaled copy shown (owned)
  int pictureWidth, pictureHeight;
  int selWidth, selHeight, selLeft, selTop;  // picture pixels
  int tileMode, tileEdit;
  RasterContext* context;  // owned
  int blink;        // 1 while the cell fill is on the screen
  int limit;        // largest selection in bytes of the display bitmap
  int limitOn;
  RasterDisplay* displayRecord;  // not owned
};

namespace selimage {

// Hit codes: 0 inside (move), 1-8 the handles, 9 outside.
enum { kMove = 0, kOutside = 9 };

inline int Width(const RECT& r) { return r.right - r.left + 1; }
inline int Height(const RECT& r) { return r.bottom - r.top + 1; }
inline int Round(double v) { return int(v + 0.5); }
inline bool InArea(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

SelImageState* StateOf(HWND control);
HWND ControlOf(HWND dialog, int id);
void Notify(HWND control, HWND target);
int HitTest(POINT p, const RECT& sel);
void MinSize(SelImageState* s, int code);
void ByteLimit(SelImageState* s, const RECT& previous, int code);
void Constrain(SelImageState* s, const RECT& previous, int code);
void UpdateImageUnits(SelImageState* s, int code);

// XOR drawing on a window DC: Begin selects the white pen in R2_XORPEN and
// hides the cursor, End restores both.
HDC BeginXor(HWND hwnd);
void EndXor(HWND hwnd, HDC dc);
void FrameLines(HDC dc, const RECT& r, bool lines);
void DrawFrame(HWND hwnd, const RECT& r);
void MoveFrame(HWND hwnd, const RECT& from, const RECT& to);

// Tile mode (selimagetile.cpp).
RECT TileToWindow(const SelImageState* s);
void TileConstrain(SelImageState* s);
void TileJumpTo(HWND hwnd, SelImageState* s, POINT p);
void DrawGrid(HDC dc, const RECT& tile, const RECT& area);
void InvertCell(HWND hwnd, const RECT& sel);
void DrawTileOverlay(HWND hwnd, SelImageState* s, int flag);
void MoveTileOverlay(HWND hwnd, SelImageState* s, const RECT& oldSel, const RECT& oldTile);

}  // namespace selimage
