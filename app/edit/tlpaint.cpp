// Drawing helpers of the time line's panes.
#include "app/edit/tlpaint.h"

#include "mac/pens.h"

// Gives the time line's panes their layout, clipping and basic shapes. A redraw enters through
// TlDrawThrough, which opens the port if needed and hands the drawer a region; the drawer then
// narrows the clip to its own pane with TlClipScope. The helpers change the port's colour and do
// not restore it.
const RGBColor kTlWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kTlBlackColour = {0, 0, 0};

bool TlCurrentLayout(TlLayout* out, RECT* client) {
  RECT c{};
  if (TlGetClientRect(&c) != 0) return false;
  if (client) *client = c;
  if (out) TlComputeLayout(&c, TlGetNamesWidth(), out);
  return true;
}

TlClipScope::TlClipScope(const RECT& rect, Region region) {
  saved_ = NewRgn();
  if (!saved_) return;
  GetClip(saved_);
  Region clip = NewRgn();
  if (!clip) {
    // Without memory for a second region the clip is the plain rectangle, and ok() still reports
    // success because the old clip was saved.
    ClipRect(&rect);
    return;
  }
  RectRgn(clip, &rect);
  if (region) SectRgn(clip, region, clip);
  SetClip(clip);
  DisposeRgn(clip);
}

TlClipScope::~TlClipScope() {
  if (!saved_) return;
  SetClip(saved_);
  DisposeRgn(saved_);
}

bool TlRegionMeets(Region region, const RECT& rect) {
  if (!region) return true;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  return RectInRgn(&rect, region) != 0;
}

int32_t TlDrawThrough(TlDrawProc drawer, const RECT* rect) {
  if (!TlIsVisible()) return 0;
  GrafPort* window = TlGetMacWindow();
  if (!window) return kTlNoWindow;
  // Only the call that opened the drawing bracket closes it, so a redraw made while the port is
  // already current leaves the outer bracket open.
  const bool opened = TbCurrentPort() != window;
  if (opened && TlBeginDraw() != 0) return 0;
  int32_t status = 0;
  RECT client{};
  if (TlGetClientRect(&client) == 0) {
    Region region = NewRgn();
    if (!region) {
      status = kTlNoMemory;
    } else {
      RectRgn(region, rect ? rect : &client);
      TlClipScope clip(client, nullptr);
      status = TlCallPaneDrawer(drawer, region);
      DisposeRgn(region);
    }
  }
  if (opened) TlEndDraw();
  return status;
}

// Needs at least one point, since the first is read unchecked. The caller owns the polygon.
PolyHandle TlMakePoly(const int16_t (*points)[2], int32_t n, int32_t dx, int32_t dy) {
  PolyHandle poly = OpenPoly();
  if (!poly) return nullptr;
  MoveTo(points[0][0] + dx, points[0][1] + dy);
  for (int32_t i = 1; i < n; ++i) LineTo(points[i][0] + dx, points[i][1] + dy);
  LineTo(points[0][0] + dx, points[0][1] + dy);
  ClosePoly();
  return poly;
}

void TlPaintFramed(PolyHandle poly, const RGBColor& fill) {
  if (!poly) return;
  RGBForeColor(&fill);
  PaintPoly(poly);
  TlBlack();
  FramePoly(poly);
}

void TlLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const RGBColor& colour) {
  RGBForeColor(&colour);
  MoveTo(x0, y0);
  LineTo(x1, y1);
}

void TlBlack() { RGBForeColor(&kTlBlackColour); }
