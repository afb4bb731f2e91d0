// The workshop's drawing tools, zoom tools and hand tool.
#include "app/shell/shopdrawtools.h"

#include <cmath>
#include <cstdlib>

#include "app/shell/shopdraw.h"
#include "app/shell/shopgrid.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopruler.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "mac/pens.h"
#include "mac/regions.h"
#include "mac/shapes.h"
#include "mac/winlayer.h"
#include "platform/kernel/clock.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// Runs the workshop's mouse tools, each as a loop that polls the button and returns only when the
// gesture is over. ShopDrawFigure prepares the pen, the mapping and a scratch shape, lets a
// tracking function show the figure and fill the scratch shape, then merges it into the window's
// shapes and commits the undo step. Rubber drawing inverts pixels, so an outline is erased by
// drawing it again with the very same values. The zoom and hand tools change the window's world
// rectangle in place, and must renew the mapping afterwards because it is shared by all
// conversions.
constexpr int32_t kWhite = 30;
constexpr int32_t kModShift = 1;
constexpr int32_t kModCtrl = 8;
constexpr float kTwoPi = 6.283185307179586f;

// Labels handed to ShopUndoCommit; the open and the closed polyline share one.
enum : int32_t {
  kUndoLine = 10079,
  kUndoFreehand = 10080,
  kUndoPolyline = 10081,
  kUndoRectangle = 10082,
  kUndoEllipse = 10083,
};

// A polyline click this close in time (ms) and place (|dh| + |dv|) to the
// previous one closes the figure.
constexpr DWORD kDoubleClickTime = 150;
constexpr int32_t kDoubleClickSlop = 4;

// Read by ShopBuildEllipse at the time a figure is built, so a change affects only ellipses drawn
// later.
int16_t gEllipsePoints = 12;

uint32_t Options() {
  const ShopOptions* o = ShopCurrentOptions();
  return o ? o->flags : 0;
}

bool NewCurve() { return (Options() & kShopOptCurvePoints) != 0; }

// The mouse in the current port, clamped into its rectangle.
POINT ScreenReading() {
  POINT p;
  GetMouse(&p);
  // Right and bottom are exclusive, hence the - 1. A drag that leaves the window goes on along its
  // edge.
  if (GrafPort* port = TbCurrentPort()) {
    const RECT& r = port->portRect;
    if (p.x < r.left) p.x = r.left;
    if (p.x > r.right - 1) p.x = r.right - 1;
    if (p.y < r.top) p.y = r.top;
    if (p.y > r.bottom - 1) p.y = r.bottom - 1;
  }
  return p;
}

// The world reading of a clamped mouse position: mapped and snapped; the
// ruler marks follow it.
Vec2 WorldAt(POINT p) {
  Vec2 w = ShopScreenToWorld(p.x, p.y);
  ShopSnapPoint(&w);
  // Runs after snapping, so the marks show the point that would be stored and not the raw mouse
  // position.
  ShopTrackRulerMarks(w.x, w.y);
  return w;
}

// Reads the mouse once (each read may take one scripted event).
Vec2 WorldReading(POINT* screen = nullptr) {
  // Pixel and world point come from the same reading; a second one could already differ if the
  // mouse moved.
  const POINT p = ScreenReading();
  if (screen) *screen = p;
  return WorldAt(p);
}

Vec2 WorldOf(int32_t h, int32_t v) {
  // Converts a given position, such as the initial press, without clamping it and without moving
  // the ruler marks.
  Vec2 w = ShopScreenToWorld(h, v);
  ShopSnapPoint(&w);
  return w;
}

void Line2D(Vec2 a, Vec2 b) {
  // Equal world points under an unchanged mapping give equal pixels, which is what lets a second
  // inverting call remove the line.
  const POINT pa = ShopWorldToScreen(a.x, a.y);
  const POINT pb = ShopWorldToScreen(b.x, b.y);
  MoveTo(pa.x, pa.y);
  LineTo(pb.x, pb.y);
}

Vec2 Mirror(Vec2 p) { return ShopMirrorValue(p.x, p.y); }

// The window that also shows a rubber segment: the other profile window.
WindowPtr OtherWindow() {
  const int32_t current = ShopGetCurrentWindowIndex();
  if (current == kShopWinSecond) return ShopGetWindowPort(kShopWinFirst);
  if (current == kShopWinFirst) return ShopGetWindowPort(kShopWinSecond);
  return nullptr;
}

// One rubber segment in XOR: in the current window (with its mirror image
// when mirrored) and, when a partner exists, in the other profile window
// with that window's port and mapping.
struct Rubber {
  // Set when the current shape has a partner; the segment is then echoed in the other profile
  // window.
  bool partner = false;
  bool mirrored = false;
  void Draw(Vec2 a, Vec2 b, bool mirrorHere) const {
    // Drawing and erasing are the same call, so callers must repeat the exact arguments.
    // mirrorHere concerns only the current window: the line tool passes true, while freehand and
    // polyline keep to one side and pass false.
    Line2D(a, b);
    if (mirrorHere && mirrored) Line2D(Mirror(a), Mirror(b));
    if (!partner) return;
    WindowPtr other = OtherWindow();
    WindowPtr current = ShopGetCurrentPort();
    if (!other || !current) return;
    GrafPort* saved = nullptr;
    GetPort(&saved);
    SetPort(other);
    PenMode(kPenModeXor);
    ForeColor(kWhite);
    // The other window may show a different part of the world, so its own mapping has to be in
    // force before its pixels are worked out.
    ShopRestoreWindowMapping(other, 1);
    if (mirrored) {
      Line2D(Mirror(a), Mirror(b));
    } else {
      Line2D(a, b);
    }
    SetPort(saved);
    // Without this the next mouse reading would be converted with the other window's mapping.
    ShopRestoreWindowMapping(current, 1);
  }
};

// Waits until the button goes up; the last clamped position.
POINT WaitRelease() {
  POINT p = ScreenReading();
  while (Button()) p = ScreenReading();
  return p;
}

bool TrackLine(ShopShape* scratch, const Rubber& rubber, Vec2 start) {
  if (!ShopShapeAddPointA(scratch, start.x, start.y, NewCurve())) return false;
  Vec2 last = start;
  // A segment of zero length goes down first, so that the loop can always erase before it draws.
  rubber.Draw(start, last, true);
  while (Button()) {
    const Vec2 at = WorldReading();
    if (at.x == last.x && at.y == last.y) continue;
    rubber.Draw(start, last, true);
    last = at;
    rubber.Draw(start, last, true);
  }
  rubber.Draw(start, last, true);
  // Read again after the loop: on a quick click the button may be up before the loop runs once,
  // and the end point would otherwise be missed.
  const Vec2 end = WorldReading();
  ShopShapeAddPointA(scratch, end.x, end.y, NewCurve());
  return true;
}

// In mirrored drawing a point right of x = 0 is replaced by its mirror image, so a stroke that
// crosses the axis stays on one half.
Vec2 SideOf(Vec2 p, bool mirrored) { return mirrored && p.x > 0.0f ? ShopMirrorValue(p.x, p.y) : p; }

void TrackFreehand(ShopShape* scratch, const Rubber& rubber, Vec2 start, POINT press, bool mirrored) {
  start = SideOf(start, mirrored);
  if (!ShopShapeAddPointA(scratch, start.x, start.y, NewCurve())) return;
  POINT sample = press;
  Vec2 previous = start;
  bool failed = false;
  while (Button()) {
    const POINT screen = ScreenReading();
    // A sample needs more than 4 pixels of travel along one axis: a move of (4, 4) is ignored, one
    // of (5, 0) is taken. Measuring in pixels keeps this independent of the zoom.
    if (std::abs(screen.x - sample.x) <= 4 && std::abs(screen.y - sample.y) <= 4) continue;
    const Vec2 at = SideOf(WorldAt(screen), mirrored);
    // This segment is not erased: the trail stays visible until the window is repainted after the
    // merge.
    rubber.Draw(previous, at, false);
    previous = at;
    sample = screen;
    // The trail follows every sample taken, but a node is added only where ShopPointTurns reports
    // true, so the shape gets fewer points than the trail has pieces.
    if (ShopPointTurns(scratch, at.x, at.y) && !ShopShapeAddPointA(scratch, at.x, at.y, NewCurve())) {
      failed = true;
      break;
    }
  }
  // When no more points can be added the stroke ends early, keeping the nodes so far, and the rest
  // of the press is used up here.
  if (failed) {
    WaitRelease();
    return;
  }
  const Vec2 end = SideOf(WorldReading(), mirrored);
  ShopShapeAddPointA(scratch, end.x, end.y, NewCurve());
}

void DropMouseMessages() {
  WindowPtr port = ShopGetCurrentPort();
  HWND window = port ? port->window : nullptr;
  MSG msg;
  // The button was polled, so the messages of these clicks may still be queued and would be
  // handled as new presses. With a null window PeekMessage takes those of all the thread's
  // windows.
  while (PeekMessageA(&msg, window, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_REMOVE)) {
  }
}

void TrackPolyline(ShopShape* scratch, const Rubber& rubber, int32_t tool, Vec2 start, bool mirrored) {
  start = SideOf(start, mirrored);
  if (!ShopShapeAddPointA(scratch, start.x, start.y, NewCurve())) {
    WaitRelease();
    return;
  }
  DWORD lastTime = GetTickCount();
  Vec2 last = start;
  Vec2 mouse = start;
  rubber.Draw(last, mouse, false);
  POINT click = WaitRelease();
  for (;;) {
    // The button is up: the rubber segment follows the mouse.
    while (!Button()) {
      const Vec2 at = SideOf(WorldReading(), mirrored);
      if (at.x == mouse.x && at.y == mouse.y) continue;
      rubber.Draw(last, mouse, false);
      mouse = at;
      rubber.Draw(last, mouse, false);
    }
    POINT press;
    const Vec2 at = SideOf(WorldReading(&press), mirrored);
    rubber.Draw(last, mouse, false);
    mouse = at;
    const DWORD now = GetTickCount();
    // Shifts of (3, 1) add up to 4 and still count as the same place; (3, 2) gives 5 and makes a
    // new point.
    const bool far = std::abs(press.x - click.x) + std::abs(press.y - click.y) > kDoubleClickSlop;
    bool end = false;
    // The time runs from the previous release, except for the first click, where it runs from the
    // press. The unsigned difference stays right when the tick count wraps to zero.
    if (now - lastTime > kDoubleClickTime || far) {
      // The segment to the new point stays drawn.
      Line2D(last, at);
      // A point that cannot be added ends the figure, with the earlier points kept.
      if (!ShopShapeAddPointA(scratch, at.x, at.y, NewCurve())) end = true;
      last = at;
    } else {
      end = true;
      // The closing click adds no point of its own; the closed tool appends a copy of the first
      // node, flags included, so that the contour ends where it began.
      if (tool == kShopToolClosedPolyline) {
        if (ShopNode* first = scratch->first) ShopShapeAddPointB(scratch, first->x, first->y, first->flags);
      }
    }
    WaitRelease();
    lastTime = GetTickCount();
    click = press;
    if (end) break;
    // Last and mouse are equal here, so the new rubber segment starts with zero length and the
    // next move erases it like any other.
    rubber.Draw(last, mouse, false);
  }
  DropMouseMessages();
}

// The frame of a rectangle or ellipse drag, in screen pixels.
RECT CentredFrame(POINT centre, POINT mouse, bool square) {
  // The mouse gives half the width and half the height. With centre (50, 40) and mouse (60, 45)
  // the frame is 40, 35, 60, 45; as a square the larger distance, 10, serves both ways and gives
  // 40, 30, 60, 50.
  int32_t dh = std::abs(mouse.x - centre.x);
  int32_t dv = std::abs(mouse.y - centre.y);
  if (square) dh = dv = dh > dv ? dh : dv;
  return RECT{centre.x - dh, centre.y - dv, centre.x + dh, centre.y + dv};
}

RECT CornerFrame(POINT press, POINT mouse, bool square) {
  RECT r{press.x < mouse.x ? press.x : mouse.x, press.y < mouse.y ? press.y : mouse.y,
         press.x < mouse.x ? mouse.x : press.x, press.y < mouse.y ? mouse.y : press.y};
  if (square) {
    // The width decides the square, and the height extends from the press towards the mouse: from
    // (10, 10) to (30, 15) the frame runs down from 10 to 30, from (10, 10) to (30, 5) it runs up
    // from 10 to -10.
    const int32_t width = r.right - r.left;
    if (mouse.y >= press.y) {
      r.top = press.y;
      r.bottom = press.y + width;
    } else {
      r.bottom = press.y;
      r.top = press.y - width;
    }
  }
  return r;
}

void ShowFrame(const RECT& frame, bool oval, bool mirrored) {
  if (oval) {
    FrameOval(&frame);
  } else {
    FrameRect(&frame);
  }
  if (!mirrored) return;
  const int32_t axis = ShopWorldToScreen(0.0f, 0.0f).x;
  // Reflecting about the axis swaps the sides, so the new left comes from the old right: with the
  // axis at 100, a frame from 120 to 150 becomes 50 to 80.
  const RECT m{2 * axis - frame.right, frame.top, 2 * axis - frame.left, frame.bottom};
  if (oval) {
    FrameOval(&m);
  } else {
    FrameRect(&m);
  }
}

void BuildRectangle(ShopShape* scratch, const RECT& f, bool half) {
  const bool curve = NewCurve();
  if (!half) {
    ShopShapeAppendScreenPoint(scratch, f.left, f.top, curve);
    ShopShapeAppendScreenPoint(scratch, f.right, f.top, curve);
    ShopShapeAppendScreenPoint(scratch, f.right, f.bottom, curve);
    ShopShapeAppendScreenPoint(scratch, f.left, f.bottom, curve);
    ShopShapeAppendScreenPoint(scratch, f.left, f.top, curve);
    return;
  }
  // The half is an open line from the top middle round the left side to the bottom middle. Its two
  // middle points snap in y only, since snapping cx could move them off the centre line where the
  // mirrored half joins.
  const int32_t cx = f.left + (f.right - f.left) / 2;
  const bool yOnly = ShopGetSnapYOnly();
  ShopSetSnapYOnly(true);
  ShopShapeAppendScreenPoint(scratch, cx, f.top, curve);
  ShopSetSnapYOnly(yOnly);
  ShopShapeAppendScreenPoint(scratch, f.left, f.top, curve);
  ShopShapeAppendScreenPoint(scratch, f.left, f.bottom, curve);
  ShopSetSnapYOnly(true);
  ShopShapeAppendScreenPoint(scratch, cx, f.bottom, curve);
  ShopSetSnapYOnly(yOnly);
}

// False when the centred ellipse's guide clip cannot be had (nothing drawn).
bool TrackFrame(ShopShape* scratch, int32_t tool, POINT press, bool mirrored, bool partner) {
  const bool oval = tool == kShopToolEllipse;
  const bool fromCentre = (Options() & kShopOptFromCentre) != 0;
  // The centred ellipse's guide line is clipped to the oval.
  Region ovalClip = nullptr;
  Region savedClip = nullptr;
  if (oval && fromCentre) {
    ovalClip = NewRgn();
    savedClip = NewRgn();
    // Either region may be missing, so the one that was obtained is released, and the press is
    // used up before giving up.
    if (!ovalClip || !savedClip) {
      if (ovalClip) DisposeRgn(ovalClip);
      if (savedClip) DisposeRgn(savedClip);
      WaitRelease();
      return false;
    }
    GetClip(savedClip);
  }
  POINT centre = press;
  POINT anchor = press;
  if (fromCentre) {
    // Shift is read once, at the press, and puts the centre on the world origin. In the corner
    // mode below it is read for every frame instead and makes a square.
    if (TbModifierDown(kModShift)) centre = ShopWorldToScreen(0.0f, 0.0f);
  } else {
    ShopSnapScreenPoint(&anchor);
  }
  POINT mouse = press;
  // Modifier keys are read here, so the result can change while the mouse rests. For this reason
  // the erasing calls use the stored frame and do not compute it again.
  auto frameOf = [&](POINT m) {
    if (fromCentre) return CentredFrame(centre, m, TbModifierDown(kModCtrl) != 0);
    POINT snapped = m;
    ShopSnapScreenPoint(&snapped);
    return CornerFrame(anchor, snapped, TbModifierDown(kModShift) != 0);
  };
  auto show = [&](const RECT& f, POINT m) {
    ShowFrame(f, oval, mirrored);
    if (!fromCentre) return;
    if (ovalClip) {
      // Between OpenRgn and CloseRgn the oval is recorded as a region and not drawn, so this
      // second FrameOval does not cancel the visible one.
      OpenRgn();
      FrameOval(&f);
      CloseRgn(ovalClip);
      SetClip(ovalClip);
    }
    MoveTo(centre.x, centre.y);
    LineTo(m.x, m.y);
    if (ovalClip) SetClip(savedClip);
  };
  RECT frame = frameOf(mouse);
  show(frame, mouse);
  while (Button()) {
    POINT screen;
    // Called for the clamped pixel and for moving the ruler marks; the world point itself is not
    // used.
    WorldReading(&screen);
    if (screen.x == mouse.x && screen.y == mouse.y) continue;
    show(frame, mouse);
    mouse = screen;
    frame = frameOf(mouse);
    show(frame, mouse);
  }
  show(frame, mouse);
  // The frame ends where the button went up: a quick drag may have moved
  // and released before the loop's first reading.
  WorldReading(&mouse);
  frame = frameOf(mouse);
  // The last call of show is behind us, so the regions it clips with can go.
  if (ovalClip) {
    DisposeRgn(ovalClip);
    DisposeRgn(savedClip);
  }
  if (fromCentre) {
    // Both corners of the final frame on the grid.
    POINT a{frame.left, frame.top};
    POINT b{frame.right, frame.bottom};
    ShopSnapScreenPoint(&a);
    ShopSnapScreenPoint(&b);
    frame = RECT{a.x, a.y, b.x, b.y};
  }
  // With a partner but without active mirroring just the left half is built, and the merge
  // supplies the other half about the figure's own centre. With mirroring active the whole figure
  // is built and then mirrored.
  const bool half = partner && !mirrored;
  if (half) {
    const POINT c = ShopRectCentre(&frame);
    ShopSetMirrorAxis(ShopScreenToWorld(c.x, c.y).x);
  }
  if (oval) {
    ShopBuildEllipse(scratch, &frame, half);
  } else {
    BuildRectangle(scratch, frame, half);
  }
  return true;
}

}  // namespace

int16_t ShopGetEllipsePoints() { return gEllipsePoints; }
void ShopSetEllipsePoints(int16_t count) { gEllipsePoints = count; }

bool ShopBuildEllipse(ShopShape* shape, const RECT* frame, bool half) {
  if (!shape || !frame) return false;
  const int32_t n = gEllipsePoints;
  if (n < 1) return false;
  const POINT c = ShopRectCentre(frame);
  const Vec2 centre = ShopScreenToWorld(c.x, c.y);
  const Vec2 tl = ShopScreenToWorld(frame->left, frame->top);
  const Vec2 br = ShopScreenToWorld(frame->right, frame->bottom);
  const float w = br.x - tl.x;
  // World y grows upwards, so top minus bottom gives a positive height.
  const float h = tl.y - br.y;
  const bool curve = NewCurve();
  if (!half) {
    for (int32_t i = 0; i < n; ++i) {
      // Angle 0 is the bottom point and the figure proceeds by way of the left: with 12 points,
      // number 3 is leftmost, 6 the top and 9 rightmost.
      const float a = (float)i * kTwoPi / (float)n;
      if (!ShopShapeAddPointA(shape, centre.x - std::sin(a) * w / 2.0f, centre.y - std::cos(a) * h / 2.0f, curve))
        return false;
    }
    const ShopNode* first = shape->first;
    // The last point repeats the first.
    return first && ShopShapeAddPointA(shape, first->x, first->y, curve);
  }
  // With 12 points m is 6 and the half has seven points from bottom to top. With 5 points m is 3.
  const int32_t m = n % 2 == 0 ? n / 2 : (n + 1) / 2;
  float y = centre.y;
  for (int32_t i = 0; i <= m; ++i) {
    const float a = (float)i * kTwoPi / (float)n;
    float px = centre.x - std::sin(a) * w / 2.0f;
    float py = centre.y - std::cos(a) * h / 2.0f;
    // The last point is forced onto the centre line. For an odd count its own angle would lie past
    // the top, on the right (216 degrees for 5 points), so it takes the height of the point before
    // it and the half ends in a level edge.
    if (i == m) {
      px = centre.x;
      if (n % 2 != 0) py = y;
    }
    if (!ShopShapeAddPointA(shape, px, py, curve)) return false;
    y = py;
  }
  return true;
}

void ShopDrawFigure(int32_t tool, int32_t h, int32_t v) {
  WindowPtr port = ShopGetCurrentPort();
  ShopShape* target = ShopGetCurrentShape();
  ShopShape* scratch = ShopScratchShape();
  if (!port || !target || !scratch) return;
  ShopShape* partner = ShopGetCurrentPartner();
  // Opened before the target's flags are changed below.
  ShopUndoBegin();
  ShopRestoreWindowMapping(port, 1);
  PenMode(kPenModeXor);
  ForeColor(kWhite);

  // Mirroring takes effect only when there is a partner to receive the other half.
  const bool mirrored = ShopMirrorActive() && partner;
  ShopShapeFreeNodes(scratch);
  // Nodes of the previous figure are dropped first, and the scratch shape takes over the target's
  // point mode.
  scratch->flags = (scratch->flags & ~kShopShapePointMode) | (target->flags & kShopShapePointMode);
  const bool tracedLine = tool == kShopToolLine || tool == kShopToolFreehand || tool == kShopToolPolyline ||
                          tool == kShopToolClosedPolyline;
  if (tracedLine) {
    if (mirrored) {
      target->flags |= kShopShapeMirrored;
      partner->flags |= kShopShapeMirrored;
      scratch->flags |= kShopShapeMirrored;
    } else {
      target->flags &= ~kShopShapeMirrored;
      scratch->flags &= ~kShopShapeMirrored;
    }
  }
  Rubber rubber;
  rubber.partner = partner != nullptr;
  rubber.mirrored = mirrored;

  const POINT press{h, v};
  const Vec2 start = WorldOf(h, v);
  int32_t label = 0;
  bool mergeMirrored = mirrored;
  bool centredEllipse = false;
  switch (tool) {
    case kShopToolLine:
      label = kUndoLine;
      TrackLine(scratch, rubber, start);
      break;
    case kShopToolFreehand:
      label = kUndoFreehand;
      TrackFreehand(scratch, rubber, start, press, mirrored);
      break;
    case kShopToolPolyline:
    case kShopToolClosedPolyline:
      label = kUndoPolyline;
      TrackPolyline(scratch, rubber, tool, start, mirrored);
      break;
    case kShopToolRectangle:
    case kShopToolEllipse:
      label = tool == kShopToolRectangle ? kUndoRectangle : kUndoEllipse;
      if (!TrackFrame(scratch, tool, press, mirrored, partner != nullptr)) {
        ShopEraseRulerMarks();
        return;
      }
      // A half figure is mirrored into the partner by the merge.
      mergeMirrored = partner != nullptr;
      centredEllipse = tool == kShopToolEllipse && (Options() & kShopOptFromCentre) != 0;
      break;
    default:
      return;
  }
  ShopEraseRulerMarks();
  const bool snap = ShopGetSnapToGrid();
  if (centredEllipse) ShopSetSnapToGrid(false);
  ShopMergeFigure(target, partner, mergeMirrored);
  if (centredEllipse) ShopSetSnapToGrid(snap);
  // TrackFrame may have moved the axis to the centre of a half figure. The merge still needs it
  // there, so it returns to 0 only now, where SideOf expects it.
  ShopSetMirrorAxis(0.0f);
  ShopShapeFreeNodes(scratch);
  ShopUndoCommit(label);
  // The repaint also removes trails and polyline segments that were left on the screen.
  ShopInvalidateWindow(port);
}

void ShopZoomTool(int32_t tool) {
  WindowPtr port = ShopGetCurrentPort();
  FRect* world = ShopGetCurrentWorldWindow();
  if (!port || !world) return;
  const float scale = ShopGetViewScale();
  // Zero means that no zoom is possible. Zooming in halves the world rectangle and with it the
  // scale, so from 1 there are three steps down to 0.125 and three up to 8.
  float factor = 0.0f;
  if (tool == kShopToolZoomIn && scale > 0.125f) factor = 0.5f;
  if (tool == kShopToolZoomOut && scale < 8.0f) factor = 2.0f;
  if (factor == 0.0f) {
    SysBeep(0);
    return;
  }
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  ShopRestoreWindowMapping(port, 1);
  POINT m;
  GetMouse(&m);
  const Vec2 c = ShopScreenToWorld(m.x, m.y);
  // Moving the mouse point to the origin, scaling and moving back keeps that point in place on the
  // screen. For a window from 0 to 100 and the mouse at 40, zooming in gives -40 to 60, then -20
  // to 30, then 20 to 70, and 40 is still two fifths across.
  FRectOffset(world, -c.x, -c.y);
  world->left *= factor;
  world->top *= factor;
  world->right *= factor;
  world->bottom *= factor;
  FRectOffset(world, c.x, c.y);
  ShopRestoreWindowMapping(port, 1);
  InvalRect(&port->portRect);
  SetPort(saved);
  ShopSetViewScale(scale * factor);
}

void ShopHandTool() {
  WindowPtr port = ShopGetCurrentPort();
  FRect* world = ShopGetCurrentWorldWindow();
  if (!port || !world) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  const bool grid = ShopGetGridShown();
  // The grid stays off during the drag; the saved setting returns before the final repaint is
  // handled.
  ShopSetGridShown(false);
  ShopRestoreWindowMapping(port, 1);
  POINT last = ScreenReading();
  while (Button()) {
    const POINT at = ScreenReading();
    if (at.x == last.x && at.y == last.y) continue;
    const Vec2 a = ShopScreenToWorld(last.x, last.y);
    const Vec2 b = ShopScreenToWorld(at.x, at.y);
    // Shifting by old minus new keeps the grabbed point under the mouse: dragged from world x 10
    // to 15, the window moves by -5 and the mouse reads 10 again. Both points must be converted
    // before the mapping is renewed.
    FRectOffset(world, a.x - b.x, a.y - b.y);
    ShopRestoreWindowMapping(port, 1);
    // The window follows the drag at once, without the grid.
    ShopDrawWindow(port, false);
    SetPort(port);
    last = at;
  }
  SetPort(port);
  InvalRect(&port->portRect);
  ShopSetGridShown(grid);
  SetPort(saved);
}

bool ShopIsShapeTool(UINT id) {
  switch (id) {
    case kShopToolLine: case kShopToolFreehand: case kShopToolPolyline: case kShopToolClosedPolyline:
    case kShopToolRectangle: case kShopToolEllipse:
      return true;
    default:
      return false;
  }
}
