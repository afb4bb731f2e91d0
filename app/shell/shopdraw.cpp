// Drawing of the workshop's editing windows.
#include "app/shell/shopdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/shell/shopgrid.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopruler.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopwin.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "mac/regions.h"
#include "mac/shapes.h"

namespace {


// Paints an editing window from back to front: black ground, dimmed trace picture, grid and axes,
// rulers, then shapes and handles. ShopDrawWindow drives the sequence, composing in the shared
// view offscreen when that can be opened and copying the result to the window; otherwise the same
// calls go straight to the window, without the trace. The grid, shape and handle routines draw
// into whichever port is current, with its pen mode and colour, so callers set these first.
// ShopDrawShape also stores screen positions in the nodes, and the node handle routines read them
// from there, so a shape is drawn before its handles.
constexpr int32_t kBlack = 33;
constexpr int32_t kWhite = 30;

// Grid points are drawn at most this many per axis, so that a mapping that
// makes the spacing tiny in one direction cannot make the loop endless.
constexpr int32_t kMaxGridSteps = 4096;

// Halves every colour of the 32-bit offscreen's pixels inside r (clipped
// to the port).
void DimPixels(GWorldPtr offscreen, RECT r) {
  // The loop below treats a pixel as four bytes, so an offscreen of another depth keeps its full
  // brightness.
  if (TbGetPortDepth(offscreen) != 32) return;
  auto* base = reinterpret_cast<uint8_t*>(TbGetPortPixels(offscreen));
  const int32_t rowBytes = TbGetPortRowLongs(offscreen) * 4;
  const RECT bounds = offscreen->portRect;
  r.left = std::max(r.left, bounds.left), r.top = std::max(r.top, bounds.top);
  r.right = std::min(r.right, bounds.right), r.bottom = std::min(r.bottom, bounds.bottom);
  if (!base || r.left >= r.right || r.top >= r.bottom) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // Offsets count from the port rectangle's corner, not from zero: the pixel 3 right of and 2
    // below that corner lies at 2 * rowBytes + 12.
    uint8_t* p = base + size_t(y - bounds.top) * size_t(rowBytes) + size_t(r.left - bounds.left) * 4;
    for (int32_t x = r.left; x < r.right; ++x, p += 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      // One shift halves all four bytes together; the mask removes the bit that slid in from the
      // byte above. For example 0x00FF8001 shifts to 0x007FC000 and is masked to 0x007F4000, so FF
      // becomes 7F, 80 becomes 40 and 01 becomes 00.
      v = (v >> 1) & 0x7F7F7F7Fu;
      std::memcpy(p, &v, 4);
    }
  }
}

// The trace picture centred on the world origin's screen point, scaled by
// 1 / the view scale, into the view's offscreen, at half its brightness:
// the shapes are drawn in white over it, and its light parts would hide
// them.
void DrawTrace(GWorldPtr offscreen, float scale) {
  GWorldPtr trace = ShopGetTracePicture();
  // Written as a negated comparison so that a NaN scale is refused along with zero and negative
  // ones.
  if (!trace || !offscreen || !(scale > 0.0f)) return;
  const RECT src = trace->portRect;
  const float w = (float)(src.right - src.left) / scale;
  const float h = (float)(src.bottom - src.top) / scale;
  // The negated tests also catch NaN, and the upper limit keeps the conversions to whole pixels
  // below in range.
  if (!(w >= 1.0f) || !(h >= 1.0f) || w > 32767.0f || h > 32767.0f) return;
  const POINT o = ShopWorldToScreen(0.0f, 0.0f);
  // The right edge is built from the truncated left edge, so the width is exactly w truncated: for
  // w = 101 the picture runs from o.x - 50 to o.x + 51.
  const RECT dst{o.x - (int32_t)(w / 2), o.y - (int32_t)(h / 2), o.x - (int32_t)(w / 2) + (int32_t)w,
                 o.y - (int32_t)(h / 2) + (int32_t)h};
  if (TbCopyOffscreenToOffscreen(trace, &src, offscreen, &dst) == 0) DimPixels(offscreen, dst);
  // The grid, rulers and shapes drawn next must land in the offscreen, so it is selected again
  // after the copy.
  TbBeginOffscreenDraw(offscreen);
}

}  // namespace

void ShopDrawWindow(WindowPtr port, bool xor_) {
  const int32_t which = ShopWindowIndexOf(port);
  // Unknown windows and the preview are left before any port or pen state has been touched, so
  // there is nothing to restore.
  if (which < 0 || which == kShopWinPreview) return;
  ShopWindowRec* rec = ShopGetWindowRec(which);
  GrafPort* savedPort = nullptr;
  GetPort(&savedPort);
  PenState savedPen;
  SetPort(port);
  GetPenState(&savedPen);
  PenMode(kPenModeCopy);
  const RECT portRect = port->portRect;
  RECT clip = portRect;
  clip.right += 1;
  clip.bottom += 1;
  ClipRect(&clip);

  GWorldPtr offscreen = ShopViewOffscreen();
  bool intoOffscreen = false;
  if (offscreen) {
    // The offscreen keeps the clip of its last drawing (the editing area
    // inside the rulers); it is cleared whole, or a drawing without rulers
    // would keep the rulers drawn before in their strips.
    RGBColor black{0, 0, 0};
    intoOffscreen = TbBeginOffscreenDraw(offscreen) == 0;
    if (intoOffscreen) ClipRect(&offscreen->portRect);
    TbFillOffscreen(offscreen, &black);
    // When the offscreen cannot be opened, drawing falls back to the window's port and the steps
    // below run unchanged.
    if (!intoOffscreen) SetPort(port);
  }
  // Everything below converts between world and screen through this mapping, so it has to be set
  // before the trace, the grid and the shapes.
  ShopSetMapping(&rec->world, &rec->placement[ShopGetWindowsMode()]);

  RECT area;
  ShopEditingArea(port, &area);
  const bool rulers = ShopRulersShown();
  ForeColor(kBlack);
  ClipRect(&area);
  PaintRect(&area);
  // Clearing went through the editing area's clip only; with the rulers hidden their two strips
  // are blackened under the wide clip as well.
  if (!rulers) {
    ClipRect(&clip);
    RECT top{portRect.left, portRect.top, portRect.right + 1, portRect.top + kShopRulerWidth + 1};
    RECT left{portRect.left, portRect.top + kShopRulerWidth, portRect.left + kShopRulerWidth + 1,
              portRect.bottom + 1};
    PaintRect(&top);
    PaintRect(&left);
  }

  ForeColor(kWhite);
  if (intoOffscreen) DrawTrace(offscreen, ShopGetViewScale());

  PenMode(kPenModeXor);
  ForeColor(kWhite);
  ShopDrawGrid(&portRect);
  if (rulers) ShopDrawRulers();
  // ShopDrawGrid leaves the clip at the whole port rectangle; it is narrowed again so that the
  // shapes stay off the rulers.
  ClipRect(&area);

  // Slot 0 is the window's own shape, the one that gets handles; slot 1 is its partner, which is
  // drawn too and widens the frame. Either may stay null.
  ShopShape* shapes[2] = {};
  switch (which) {
    case kShopWinSection:
      shapes[0] = ShopGetSectionShape();
      break;
    case kShopWinSecond:
      shapes[0] = ShopGetSecondShape();
      shapes[1] = ShopGetSecondPartner();
      break;
    default:
      shapes[0] = ShopGetProfileShape();
      if (ShopGetWindowsMode() == 2) shapes[1] = ShopGetProfilePartner();
      break;
  }
  PenMode(xor_ ? kPenModeXor : kPenModeCopy);
  ForeColor(kWhite);
  for (ShopShape* s : shapes) {
    if (!s) continue;
    ShopShapeToScreen(s);
    ShopDrawShape(s, false);
  }
  PenMode(kPenModeXor);
  // Frame handles belong to an active shape outside point mode and are part of the composed
  // picture. Node handles are drawn further down, after the copy.
  if (shapes[0] && !(shapes[0]->flags & kShopShapePointMode) && (shapes[0]->flags & kShopShapeActive))
    ShopDrawFrameHandles(shapes[0], shapes[1]);

  if (intoOffscreen) {
    TbEndOffscreenDraw(offscreen);
    SetPort(port);
    PenMode(kPenModeCopy);
    // The picture to be copied includes the ruler strips, which lie outside the editing area, so
    // the wide clip returns first.
    ClipRect(&clip);
    TbCopyOffscreenToPort(port, &offscreen->portRect, offscreen, &portRect);
  }

  PenMode(xor_ ? kPenModeXor : kPenModeCopy);
  ForeColor(kWhite);
  ClipRect(&area);
  // Node handles go onto the window itself, so this call leaves none in the offscreen. They use
  // the screen positions stored while the shape was drawn above.
  if (shapes[0] && (shapes[0]->flags & kShopShapePointMode)) ShopDrawNodeHandles(shapes[0]);
  ClipRect(&portRect);
  PenMode(kPenModeXor);
  SetPenState(&savedPen);
  ForeColor(kBlack);
  SetPort(savedPort);
}

void ShopDrawGrid(const RECT* portRect) {
  if (!portRect) return;
  RECT r = *portRect;
  if (ShopRulersShown()) {
    r.left += kShopRulerWidth;
    r.top += kShopRulerWidth;
  }
  // World y grows upwards, so the screen's bottom left gives the low corner and its top right the
  // high one. The 20 pixels of margin carry the points and axes past the visible edges.
  Vec2 lo = ShopScreenToWorld(r.left - 20, r.bottom + 20);
  Vec2 hi = ShopScreenToWorld(r.right + 20, r.top - 20);
  ClipRect(&r);
  const bool finite = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y);
  if (ShopGetGridShown() && finite) {
    const float spacing = ShopGetGridSpacing();
    float s = spacing;
    const int32_t zero = ShopWorldToScreen(0.0f, 0.0f).x;
    int32_t distance = s > 0.0f ? std::abs(ShopWorldToScreen(s, 0.0f).x - zero) : 0;
    // Double until the points are 10 pixels apart.  On a degenerate mapping
    // the distance never grows: stop then, and draw nothing.
    bool ok = s > 0.0f;
    // With points 3 pixels apart the distance goes 3, 6, 12 and the loop ends with s at four times
    // the chosen spacing.
    while (ok && distance <= 9) {
      const int32_t before = distance;
      s *= 2.0f;
      if (!std::isfinite(s)) {
        ok = false;
        break;
      }
      distance = std::abs(ShopWorldToScreen(s, 0.0f).x - zero);
      // A distance that fails to grow is tolerated while s is small, because rounding to whole
      // pixels can hide the growth; beyond a million world units it counts as degenerate.
      if (distance <= before && distance <= 9 && s > 1.0e6f) ok = false;
    }
    if (ok && distance > 9) {
      // Snapping works from the shared grid settings, so the widened spacing is installed, and
      // y-only snapping switched off, just while the two corners are moved onto grid points. Both
      // settings are put back before drawing.
      ShopSetGridSpacing(s);
      const bool snapWas = ShopGetSnapToGrid();
      const bool yOnlyWas = ShopGetSnapYOnly();
      ShopSetSnapYOnly(false);
      ShopSnapPointForced(&lo);
      ShopSnapPointForced(&hi);
      ShopSetSnapYOnly(yOnlyWas);
      (void)snapWas;
      ShopSetGridSpacing(spacing);
      const bool big = distance > 99;
      // Both corners lie on grid points, so the quotient is whole but for float error; adding 0.5
      // before the floor turns 7.9999 into 8 instead of 7.
      const int32_t nx = (int32_t)std::floor((hi.x - lo.x) / s + 0.5f);
      const int32_t ny = (int32_t)std::floor((hi.y - lo.y) / s + 0.5f);
      if (nx >= 0 && ny >= 0 && nx <= kMaxGridSteps && ny <= kMaxGridSteps) {
        for (int32_t iy = 0; iy <= ny; ++iy) {
          const float y = lo.y + (float)iy * s;
          for (int32_t ix = 0; ix <= nx; ++ix) {
            // Computed from the index instead of by repeated addition, so rounding errors do not
            // pile up across the window.
            const float x = lo.x + (float)ix * s;
            const POINT p = ShopWorldToScreen(x, y);
            if (big) {
              RECT box{p.x - 2, p.y - 2, p.x + 3, p.y + 3};
              PaintRect(&box);
            } else {
              RECT dot{p.x, p.y, p.x + 1, p.y + 1};
              PaintRect(&dot);
            }
          }
        }
      }
    }
  }
  if (finite) {
    // The axes are drawn even while the grid is hidden; only a mapping without finite corners
    // suppresses them.
    EngDrawLine2D(Vec2{lo.x, 0.0f}, Vec2{hi.x, 0.0f});
    EngDrawLine2D(Vec2{0.0f, lo.y}, Vec2{0.0f, hi.y});
  }
  ClipRect(portRect);
}

void ShopDrawShape(ShopShape* shape, bool withHandles) {
  if (!shape) return;
  for (ShopNode* n = shape->first; n; n = n->next) {
    const POINT p = ShopWorldToScreen(n->x, n->y);
    // Stored for the last node and for contour ends too, which start no segment, because the node
    // handles are placed from h and v without mapping again.
    n->h = p.x;
    n->v = p.y;
    if (n->next) ShopDrawSegment(n, n->next);
  }
  if (withHandles && (shape->flags & kShopShapePointMode)) ShopDrawNodeHandles(shape);
}

void ShopDrawSegment(const ShopNode* a, const ShopNode* b) {
  // The break flag sits on a contour's last node, so the list link from there to the next
  // contour's first node yields no line.
  if (!a || !b || (a->flags & kShopNodeBreak)) return;
  EngDrawLine2D(Vec2{a->x, a->y}, Vec2{b->x, b->y});
}

void ShopDrawHandle(int32_t h, int32_t v, bool curve, bool selected) {
  RECT box{h - 2, v - 2, h + 3, v + 3};
  if (curve) {
    if (selected) {
      PaintOval(&box);
    } else {
      FrameOval(&box);
    }
  } else if (selected) {
    PaintRect(&box);
  } else {
    FrameRect(&box);
  }
}

void ShopDrawNodeHandles(ShopShape* shape) {
  if (!shape) return;
  for (ShopNode* n = shape->first; n; n = n->next)
    ShopDrawHandle(n->h, n->v, (n->flags & kShopNodeCurve) != 0, (n->flags & kShopNodeSelected) != 0);
}

void ShopFrameRect(ShopShape* shape, ShopShape* partner, RECT* out) {
  if (!out) return;
  *out = ShopPairBounds(shape, partner);
  out->left -= 10;
  out->top -= 10;
  out->right += 10;
  out->bottom += 10;
}

void ShopDrawFrameHandles(ShopShape* shape, ShopShape* partner) {
  if (!shape || shape->count <= 0 || (shape->flags & kShopShapePointMode)) return;
  RECT f;
  ShopFrameRect(shape, partner, &f);
  const int32_t cx = (f.left + f.right) / 2;
  const int32_t cy = (f.top + f.bottom) / 2;
  const POINT at[8] = {{f.left, f.top},  {cx, f.top},    {f.right, f.top}, {f.right, cy},
                       {f.right, f.bottom}, {cx, f.bottom}, {f.left, f.bottom}, {f.left, cy}};
  for (const POINT& p : at) {
    // The right and bottom edges are exclusive: for p.x = 70 the box spans 65 to 76, which is 11
    // pixels with 70 in the middle.
    RECT box{p.x - 5, p.y - 5, p.x + 6, p.y + 6};
    PaintRect(&box);
  }
}

void ShopDrawNodeSegments(ShopNode* node) {
  if (!node) return;
  // A segment's mark is kept on its end node, so neighbours dragged together draw their shared
  // segment once; a second inverting draw would erase it. With B and C of A-B-C-D dragged, B draws
  // A-B and B-C and marks B and C, and C then draws only C-D.
  if (node->previous && !(node->flags & kShopNodeDrawn)) {
    ShopDrawSegment(node->previous, node);
    node->flags |= kShopNodeDrawn;
  }
  if (node->next && !(node->next->flags & kShopNodeDrawn)) {
    ShopDrawSegment(node, node->next);
    node->next->flags |= kShopNodeDrawn;
  }
  ShopDrawHandle(node->h, node->v, (node->flags & kShopNodeCurve) != 0, (node->flags & kShopNodeSelected) != 0);
}

void ShopClearSegmentMarks(ShopShape* shape) {
  if (!shape) return;
  // Needed before the erasing pass and again before the redrawing pass of a drag, since marks left
  // from one would suppress segments in the other.
  for (ShopNode* n = shape->first; n; n = n->next) n->flags &= ~kShopNodeDrawn;
}
