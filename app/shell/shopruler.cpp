// The workshop's rulers and the marks that follow the mouse in them.
#include "app/shell/shopruler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/shell/shopgrid.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopwin.h"
#include "mac/pens.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "mac/shapes.h"
#include "mac/text.h"
#include "mac/utilities.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

namespace {

// Paints the two ruler bands of the current port and moves a pair of marks along them as a world
// point moves. ShopDrawRulers fills the bands, turns the inner corner and the far corner of the
// port into a world range and hands it to ShopDrawRulerTicks once per axis. The marks are
// separate: they are drawn by inversion, so drawing them twice at one place removes them. That
// works only while gMarks and gMarksShown agree with what is on screen, so both change together.
constexpr int32_t kBlack = 33;
constexpr int32_t kWhite = 30;
// A label is drawn only this many pixels past the previous one.
constexpr int32_t kLabelGap = 21;
// At most this many ticks per ruler, whatever the mapping.
constexpr int32_t kMaxTicks = 20000;

POINT gMarks{-1, -1};
bool gMarksShown = false;

void SystemFaceColours(COLORREF* face, COLORREF* shadow) {
  if (face) *face = GetSysColor(COLOR_BTNFACE);
  if (shadow) *shadow = GetSysColor(COLOR_BTNSHADOW);
}

// Never null, because the setter puts the system colours back when given null; callers use it
// unchecked.
ShopFaceColoursProc gFaceColours = SystemFaceColours;

void Fore(COLORREF c) {
  RGBColor rgb;
  TbColorRefToRGB(c, &rgb);
  RGBForeColor(&rgb);
}

void Segment(int32_t h0, int32_t v0, int32_t h1, int32_t v1) {
  MoveTo(h0, v0);
  LineTo(h1, v1);
}

// Draws a ruler's number with its top left at (h, v) on a patch of the
// ruler's face as wide as the text and as high as the band below its edge
// (rows from `top`): a tick that falls under the number is covered, so that
// no mark reads as part of it (a minus sign touching a tick reads as "|1").
void DrawNumber(int32_t value, int32_t h, int32_t v, int32_t top, int32_t right) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", (int)value);
  unsigned char p[16];
  // DrawString takes a length byte followed by the characters. A 32-bit number needs at most 11
  // characters, so both 16-byte buffers are large enough.
  p[0] = (unsigned char)n;
  std::memcpy(p + 1, text, (size_t)n);
  COLORREF face = 0, shadow = 0;
  gFaceColours(&face, &shadow);
  Fore(face);
  const RECT patch{h, top, std::min(h + StringWidth(p, nullptr), right), top + 13};
  PaintRect(&patch);
  ForeColor(kBlack);
  MoveTo(h, v);
  DrawString(p);
}

// Draws the marks at (h, v) in the inverting grey pen.
void DrawMarks(POINT at) {
  GrafPort* port = TbCurrentPort();
  if (!port) return;
  const RECT pr = port->portRect;
  PenState saved;
  GetPenState(&saved);
  // Exclusive-or drawing is its own inverse: a second call with the same point restores the
  // pixels. The pen state is put back at the end, but the clip stays at the port rectangle.
  PenMode(kPenModeXor);
  PenPat(&qd.gray);
  PenSize(1, 1);
  ClipRect(&pr);
  Segment(at.x, pr.top + 2, at.x, pr.top + 13);
  Segment(pr.left + 2, at.y, pr.left + 13, at.y);
  SetPenState(&saved);
}

}  // namespace

void ShopSetFaceColoursProc(ShopFaceColoursProc proc) { gFaceColours = proc ? proc : SystemFaceColours; }

void ShopDrawRulerTicks(const RECT* portRect, bool vertical, float start, float end) {
  // A start that is infinite or not a number would give a fraction with no valid integer tick
  // index.
  if (!portRect || !std::isfinite(start) || !std::isfinite(end)) return;
  const int16_t unit = ShopGetUnits();
  const ShopUnitInfo info = ShopGetUnitInfo(unit);
  const int32_t l = portRect->left;
  const int32_t t = portRect->top;
  float frac = start - std::floor(start);
  if (frac < 0.0f) frac += 1.0f;
  const float scaled = frac * (float)info.ticks;
  const bool floorUnits = unit == kShopUnitTwelfths || unit == kShopUnitEighths;
  // Rounding absorbs float error: with 10 ticks and a start of 2.3 the product falls just below 3,
  // and still gives tick 3.
  int32_t first = (int32_t)(floorUnits ? std::floor(scaled) : std::floor(scaled + 0.5f));
  // Rounding can reach the tick count itself: with 10 ticks, 9.7 becomes 10, which is tick 0 of
  // the next unit.
  first %= info.ticks;
  if (first < 0) first += info.ticks;
  if (vertical && unit == kShopUnitTwelfths) first = (first + 1) % info.ticks;
  const bool fine = ShopGetViewScale() < 8.0f;

  // Ticks go first and numbers second, since each number paints a patch over the ticks beneath it.
  // Both passes start from the same index and value, so the numbers meet their ticks.
  for (int32_t pass = 0; pass < 2; ++pass) {
    int32_t index = first;
    float value = start;
    int32_t lastLabel = 0;
    bool labelled = false;
    // The bound also ends the loop when the step is too small to change the float value.
    for (int32_t n = 0; n < kMaxTicks; ++n) {
      if (vertical ? !(value > end) : !(value < end)) break;
      const POINT p = ShopWorldToScreen(vertical ? 0.0f : value, vertical ? value : 0.0f);
      const int32_t at = vertical ? p.y : p.x;
      if (pass == 0) {
        int32_t to = -1;
        // A smaller end offset means a longer tick: 3 gives the whole unit's, 10 the shortest.
        // Index 0 must be tested first because it also divides by info.minor; -1 draws nothing.
        if (index == 0) {
          to = 3;
        } else if (index == info.middle) {
          to = 5;
        } else if (index % info.minor == 0) {
          to = 8;
        } else if (fine) {
          to = 10;
        }
        if (to >= 0) {
          if (vertical) {
            Segment(l + 13, at, l + to, at);
          } else {
            Segment(at, t + 13, at, t + to);
          }
        }
      } else if (index == 0 && (!labelled || std::abs(at - lastLabel) >= kLabelGap)) {
        // The value is a sum of float steps, so 2.9999998 has to be rounded to 3 rather than cut
        // to 2.
        const int32_t number = (int32_t)std::floor(value + 0.5f);
        // The top ruler's number stands one column clear of its tick.
        if (vertical) {
          DrawNumber(number, l + 1, at + 1, at + 1, l + 14);
        } else {
          DrawNumber(number, at + 2, t - 1, t + 1, portRect->right + 1);
        }
        lastLabel = at;
        labelled = true;
      }
      // World y falls as the left ruler runs down the screen, so value and index count backwards
      // there.
      if (vertical) {
        value -= info.step;
        index = index == 0 ? info.ticks - 1 : index - 1;
      } else {
        value += info.step;
        index = index + 1 == info.ticks ? 0 : index + 1;
      }
    }
  }
}

void ShopDrawRulers() {
  GrafPort* port = TbCurrentPort();
  if (!port) return;
  const RECT pr = port->portRect;
  const int32_t l = pr.left, t = pr.top, r = pr.right, b = pr.bottom;
  COLORREF face = 0, shadow = 0;
  gFaceColours(&face, &shadow);
  PenState saved;
  GetPenState(&saved);
  PenMode(kPenModeCopy);
  Fore(face);
  const RECT corner{l, t, l + 15, t + 15};
  const RECT left{l, t + 14, l + 15, b + 1};
  const RECT top{l + 15, t, r + 1, t + 15};
  PaintRect(&corner);
  PaintRect(&left);
  PaintRect(&top);
  Region bands = NewRgn();
  Region other = NewRgn();
  if (bands && other) {
    RectRgn(bands, &left);
    RectRgn(other, &top);
    UnionRgn(bands, other, bands);
    RectRgn(other, &corner);
    UnionRgn(bands, other, bands);
    // Keeps the edges and ticks inside the bands. If a region could not be made, drawing goes on
    // with the clip already in force.
    SetClip(bands);
  }
  ForeColor(kWhite);
  Segment(l, t, l, b);
  Segment(l, t, r, t);
  Fore(shadow);
  Segment(l + 14, t, l + 14, b);
  Segment(l, t + 14, r, t + 14);

  // The first tick is drawn at the start value itself, so the range is snapped before use.
  Vec2 lo = ShopScreenToWorld(l + 15, t + 15);
  Vec2 hi = ShopScreenToWorld(r, b);
  ShopSnapPointForced(&lo);
  ShopSnapPointForced(&hi);

  HDC dc = TbCurrentDC();
  HGDIOBJ oldFont = dc ? SelectObject(dc, GetStockObject(ANSI_VAR_FONT)) : nullptr;
  const int oldMode = dc ? SetBkMode(dc, TRANSPARENT) : 0;
  const COLORREF oldText = dc ? SetTextColor(dc, RGB(0, 0, 0)) : 0;
  ForeColor(kBlack);
  ShopDrawRulerTicks(&pr, true, lo.y, hi.y);
  ShopDrawRulerTicks(&pr, false, lo.x, hi.x);

  // The unit's name at the right end of the top ruler, on white.
  unsigned char name[256];
  // An empty name first, so that nothing is drawn if no string is delivered.
  name[0] = 0;
  TbGetString(ShopGetUnits(), name);
  if (name[0]) {
    const int16_t width = StringWidth(name, nullptr);
    const RECT box{r - width - 1, t, r + 1, t + 15};
    ForeColor(kWhite);
    PaintRect(&box);
    ForeColor(kBlack);
    MoveTo(r - width, t + 1);
    DrawString(name);
  }
  if (dc) {
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
  }
  if (bands) DisposeRgn(bands);
  if (other) DisposeRgn(other);
  // Lifts the clip to the bands, which would otherwise limit later drawing in this port.
  ClipRect(&pr);
  SetPenState(&saved);
}

void ShopTrackRulerMarks(float x, float y) {
  WindowPtr port = ShopGetCurrentPort();
  if (!port || !ShopRulersShown()) return;
  const RECT pr = port->portRect;
  POINT at = ShopWorldToScreen(x, y);
  if (at.x < pr.left + 15) at.x = pr.left + 15;
  if (at.x > pr.right - 1) at.x = pr.right - 1;
  if (at.y < pr.top + 15) at.y = pr.top + 15;
  // The same pixel needs no work; returning here avoids a needless erase and redraw.
  if (gMarksShown && at.x == gMarks.x && at.y == gMarks.y) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  // DrawMarks uses the current port, hence the switch around it. The old marks go before gMarks is
  // overwritten, as their position is needed to invert them back.
  if (gMarksShown) DrawMarks(gMarks);
  DrawMarks(at);
  SetPort(saved);
  gMarks = at;
  gMarksShown = true;
}

void ShopEraseRulerMarks() {
  if (gMarksShown) {
    if (WindowPtr port = ShopGetCurrentPort()) {
      GrafPort* saved = nullptr;
      GetPort(&saved);
      SetPort(port);
      DrawMarks(gMarks);
      SetPort(saved);
    }
  }
  // The record is reset even without a current port, when nothing could be drawn.
  gMarksShown = false;
  gMarks = POINT{-1, -1};
}

POINT ShopGetRulerMarks() { return gMarks; }
bool ShopRulerMarksShown() { return gMarksShown; }
