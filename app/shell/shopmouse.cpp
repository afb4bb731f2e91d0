// Mouse presses and keys in the workshop's editing windows, and the node
// commands.
#include "app/shell/shopmouse.h"

#include <cmath>
#include <cstdlib>

#include "app/shell/shopdraw.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shopgrid.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopruler.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/shapes.h"
#include "mac/winlayer.h"

namespace {

// Turns mouse presses and keys in the editing windows into edits of the current shape and its
// partner. ShopMouseDown and ShopKeyDown mark the undo state pending, hand the event to a tool or
// node command, then run AfterEdit and refresh the window. Commands bracket their node changes
// between ShopUndoBegin and ShopUndoCommit, and a drag that changes nothing returns without the
// commit. While the button is down, drags give feedback in XOR, so each drawn outline has to be
// drawn again unchanged to erase it. Linked shapes correspond node by node through their list
// index, so insertions and deletions are repeated at the same index in each of them.
int32_t gTool = kShopToolArrow;
bool gPointAdding = false;

enum : int32_t { kModShift = 1, kModAlt = 4, kModCtrl = 8 };
enum : int32_t { kCursorSizeAll = 3, kStatusReady = 57345 };
enum : int32_t { kVkBack = 8, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkDelete = 46 };

bool Down(int32_t mask) { return TbModifierDown(mask) != 0; }

// True while the button is down and once more after its release, so that
// a tracking loop's last reading takes the point the button went up at.
struct Track {
  bool done = false;
  bool operator()() {
    if (done) return false;
    // The release is only recorded here and the call still returns true, which gives the loop body
    // its one extra pass; the next call returns false.
    if (!StillDown()) done = true;
    return true;
  }
};

RECT PortRect() {
  RECT r{0, 0, 0, 0};
  if (GrafPort* p = TbCurrentPort()) r = p->portRect;
  return r;
}

// The screen reading of the mouse: clamped into the port rectangle; the
// ruler marks follow it.
POINT ScreenMouse() {
  POINT pt{0, 0};
  GetMouse(&pt);
  RECT r = PortRect();
  // Pinning keeps a drag that leaves the window at the port's edge, so later mappings and hit
  // tests work on a point inside the port.
  pt = *TbPinPoint(&r, pt.x, pt.y);
  Vec2 w = ShopScreenToWorld(pt.x, pt.y);
  ShopTrackRulerMarks(w.x, w.y);
  return pt;
}

// The world reading: mapped and snapped to the grid.
Vec2 WorldMouse(bool snap) {
  POINT pt = ScreenMouse();
  Vec2 w = ShopScreenToWorld(pt.x, pt.y);
  if (snap) ShopSnapPoint(&w);
  return w;
}

// The world offset of a pixel movement under the current mapping.
Vec2 PixelOffset(int32_t dh, int32_t dv) {
  // Subtracting two mapped points cancels the origin of the mapping and leaves only its scale and
  // axis directions. The 100 is an arbitrary reference and drops out of the result.
  Vec2 a = ShopScreenToWorld(100, 100);
  Vec2 b = ShopScreenToWorld(100 + dh, 100 + dv);
  return Vec2{b.x - a.x, b.y - a.y};
}

void InvalidateCurrent() { ShopInvalidateWindow(ShopGetCurrentPort()); }

void XorFrame(const RECT& r) {
  // The pen stays in XOR mode afterwards, so the drag loops save the pen state before their first
  // call and restore it after the last.
  PenMode(kPenModeXor);
  FrameRect(&r);
}

void ClearPairMarks(ShopShape* a, ShopShape* b) {
  ShopShapeClearMarks(a);
  ShopShapeClearMarks(b);
}

void OffsetShape(ShopShape* s, float dx, float dy) {
  for (ShopNode* n = s ? s->first : nullptr; n; n = n->next) {
    n->x += dx;
    n->y += dy;
  }
  ShopShapeToScreen(s);
}

// After a committed edit: the item is brought up to date, or the shape
// leaves point mode and the arrow tool is selected again.
void AfterEdit() {
  // The handlers set the pending state before they run a command, so while it still stands there
  // is no finished edit to report and tool and point mode stay as they are.
  if (ShopUndoPending()) return;
  ShopHookUpdateShapeState();
  if (void* item = ShopHookSelectedItem()) {
    ShopHookMarkForUpdate(item);
  } else {
    if (ShopShape* s = ShopGetCurrentShape()) s->flags &= ~kShopShapePointMode;
    ShopSelectTool(kShopToolArrow, false);
  }
}

// --- The frame press ----------------------------------------------------------------

// The side offsets that bring a handle's centre onto the frame's edge.
POINT HandleInset(int32_t handle) {
  // Handles are numbered clockwise from the top left, and ShopFrameHandleAt centres them 10 pixels
  // outside the frame. With a frame corner at (100, 100), handle 1 is centred at (90, 90); adding
  // (10, 10) gives (100, 100) again, so the side does not jump by 10 pixels when grabbed.
  static const POINT kInset[9] = {{0, 0},   {10, 10},  {0, 10},  {-10, 10}, {-10, 0},
                                  {-10, -10}, {0, -10}, {10, -10}, {10, 0}};
  return handle >= 1 && handle <= 8 ? kInset[handle] : POINT{0, 0};
}

void MoveSides(RECT* r, int32_t handle, POINT p) {
  switch (handle) {
    case 1: r->left = p.x; r->top = p.y; break;
    case 2: r->top = p.y; break;
    case 3: r->right = p.x; r->top = p.y; break;
    case 4: r->right = p.x; break;
    case 5: r->right = p.x; r->bottom = p.y; break;
    case 6: r->bottom = p.y; break;
    case 7: r->left = p.x; r->bottom = p.y; break;
    case 8: r->left = p.x; break;
    default: break;
  }
  // A side dragged past its opposite is swapped with it, so left <= right and top <= bottom hold
  // on return. Dragging left to 250 with right at 200 gives 200..250, and the shape is therefore
  // scaled but not flipped.
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

void ScaleFrame(ShopShape* shape, ShopShape* partner, const RECT& from, const RECT& to) {
  const Vec2 x0 = ShopScreenToWorld(from.left, from.top), x1 = ShopScreenToWorld(from.right, from.bottom);
  const Vec2 n0 = ShopScreenToWorld(to.left, to.top), n1 = ShopScreenToWorld(to.right, to.bottom);
  const float wx = x1.x - x0.x, wy = x0.y - x1.y;
  // A frame without width or height has no scale to derive and would divide by zero, so the nodes
  // stay as they are on both axes.
  if (wx == 0.0f || wy == 0.0f) return;
  // Solves new = o + old * s on each axis so that the old frame edges land on the new ones. For
  // old x edges 10 and 20 and new edges 10 and 40, s is 30 / 10 = 3 and o is (10 * 20 - 40 * 10) /
  // 10 = -20, so 10 stays at 10 and 20 goes to 40.
  const float sx = (n1.x - n0.x) / wx, ox = (n0.x * x1.x - n1.x * x0.x) / wx;
  const float sy = (n0.y - n1.y) / wy, oy = (n1.y * x0.y - n0.y * x1.y) / wy;
  ShopShape* both[] = {shape, partner};
  for (ShopShape* s : both) {
    for (ShopNode* n = s ? s->first : nullptr; n; n = n->next) {
      n->x = ox + n->x * sx;
      n->y = oy + n->y * sy;
    }
    ShopShapeToScreen(s);
  }
}

void HandleDrag(ShopShape* shape, ShopShape* partner, const RECT& frame, int32_t handle, POINT press) {
  ShopHookBeginBusy(handle + 4);
  PenState saved;
  GetPenState(&saved);
  const POINT inset = HandleInset(handle);
  RECT r = frame;
  XorFrame(r);
  // A start value no pinned reading can equal makes the first pass always compute a frame, so
  // snapping applies even before the pointer moves.
  POINT last{press.x - 100000, press.y};
  // The reading after the release takes the point the button went up at.
  bool down = true;
  while (true) {
    POINT m = ScreenMouse();
    if (m.x != last.x || m.y != last.y) {
      last = m;
      POINT p{m.x + inset.x, m.y + inset.y};
      ShopSnapScreenPoint(&p);
      // Each pass starts again from the original frame, not from the last one drawn. Otherwise a
      // swap in MoveSides would stick, and the handle would go on pulling the wrong side.
      RECT next = frame;
      MoveSides(&next, handle, p);
      if (next.left != r.left || next.top != r.top || next.right != r.right || next.bottom != r.bottom) {
        XorFrame(r);
        r = next;
        XorFrame(r);
      }
    }
    // The flag is tested after the reading and refreshed after the test, so the pass that follows
    // the release still updates the frame before the loop ends.
    if (!down) break;
    down = StillDown() != 0;
  }
  XorFrame(r);
  SetPenState(&saved);
  ShopEraseRulerMarks();
  ShopHookEndBusy(kStatusReady);
  if (r.left == frame.left && r.top == frame.top && r.right == frame.right && r.bottom == frame.bottom) return;
  // The drag itself only moved an outline; the nodes are rescaled once, from the original frame to
  // the final one, so no rounding builds up along the way.
  ScaleFrame(shape, partner, frame, r);
  InvalidateCurrent();
  ShopUndoCommit(kShopUndoSize);
}

void MoveDrag(ShopShape* shape, ShopShape* partner, const RECT& frame, POINT press) {
  ShopHookBeginBusy(kCursorSizeAll);
  PenState saved;
  GetPenState(&saved);
  POINT start = press;
  // The press is snapped like the later readings, so their difference is a step between two
  // snapped points and not the distance from the press to the nearest grid point.
  ShopSnapScreenPoint(&start);
  RECT r = frame;
  XorFrame(r);
  int32_t axis = 0;  // 0 free, 1 horizontal only, 2 vertical only
  int32_t dh = 0, dv = 0;
  Track track;
  do {
    POINT m = ScreenMouse();
    ShopSnapScreenPoint(&m);
    int32_t ndh = m.x - start.x, ndv = m.y - start.y;
    if (Down(kModShift)) {
      // Shift locks the drag to the larger movement: (3, 8) picks vertical and zeroes the
      // horizontal part. Equal movements, including (0, 0), leave the choice open. Once made, the
      // choice lasts until the button goes up, even if Shift is released.
      if (axis == 0 && std::abs(ndh) != std::abs(ndv)) axis = std::abs(ndv) > std::abs(ndh) ? 2 : 1;
    }
    if (axis == 1) ndv = 0;
    if (axis == 2) ndh = 0;
    // In a do-while loop, continue jumps to the track() test, so the button is still polled when
    // the pointer rests.
    if (ndh == dh && ndv == dv) continue;
    XorFrame(r);
    dh = ndh;
    dv = ndv;
    r = RECT{frame.left + dh, frame.top + dv, frame.right + dh, frame.bottom + dv};
    XorFrame(r);
  } while (track());
  XorFrame(r);
  SetPenState(&saved);
  ShopEraseRulerMarks();
  ShopHookEndBusy(kStatusReady);
  // A drag that ends where it began leaves the nodes untouched and commits no undo step.
  if (dh == 0 && dv == 0) return;
  const Vec2 d = PixelOffset(dh, dv);
  OffsetShape(shape, d.x, d.y);
  OffsetShape(partner, d.x, d.y);
  InvalidateCurrent();
  ShopUndoCommit(kShopUndoMove);
}

void FramePress(ShopShape* shape, ShopShape* partner, POINT press) {
  RECT frame = ShopPairBounds(shape, partner);
  // Handles lie outside the frame, so they are tested first; a press that hits neither a handle
  // nor the inside of the frame does nothing.
  const int32_t handle = ShopFrameHandleAt(&frame, press);
  if (handle) {
    HandleDrag(shape, partner, frame, handle, press);
    return;
  }
  if (press.x >= frame.left && press.x < frame.right && press.y >= frame.top && press.y < frame.bottom)
    MoveDrag(shape, partner, frame, press);
}

// --- The node press -------------------------------------------------------------------

void RedrawHandle(const ShopNode* n, uint32_t oldFlags) {
  PenMode(kPenModeXor);
  // Drawing the handle with its old flags erases it in XOR, and the second call draws its new
  // look. This works only while the node's h and v are still those it was last drawn at.
  ShopDrawHandle(n->h, n->v, (oldFlags & kShopNodeCurve) != 0, (oldFlags & kShopNodeSelected) != 0);
  ShopDrawHandle(n->h, n->v, (n->flags & kShopNodeCurve) != 0, (n->flags & kShopNodeSelected) != 0);
}

void ToggleNode(ShopNode* n) {
  const uint32_t old = n->flags;
  n->flags ^= kShopNodeSelected;
  RedrawHandle(n, old);
}

// Moves the selected nodes of a shape by (dx, dy), erasing and redrawing
// their segments in XOR.
void MoveSelected(ShopShape* s, float dx, float dy) {
  if (!s || (dx == 0.0f && dy == 0.0f)) return;
  PenMode(kPenModeXor);
  // The first drawing pass erases the segments at the old positions and so must come before the
  // coordinates change; the second draws them at the new ones. A segment drawn twice within one
  // pass would cancel itself in XOR, so both passes start from cleared segment marks.
  ShopClearSegmentMarks(s);
  for (ShopNode* n = s->first; n; n = n->next)
    if (n->flags & kShopNodeSelected) ShopDrawNodeSegments(n);
  for (ShopNode* n = s->first; n; n = n->next) {
    if (!(n->flags & kShopNodeSelected)) continue;
    n->x += dx;
    n->y += dy;
    // The screen position is renewed together with the world position, because hit tests and
    // handle drawing read h and v.
    POINT p = ShopWorldToScreen(n->x, n->y);
    n->h = p.x;
    n->v = p.y;
  }
  ShopClearSegmentMarks(s);
  for (ShopNode* n = s->first; n; n = n->next)
    if (n->flags & kShopNodeSelected) ShopDrawNodeSegments(n);
}

void SelectionBand(ShopShape* shape, ShopShape* partner, POINT press) {
  const bool shift = Down(kModShift);
  // Without Shift the old marks go first, so the toggle below acts as a plain selection. With
  // Shift, nodes inside the band flip and the others keep their state.
  if (!shift) ClearPairMarks(shape, partner);
  RECT band{0, 0, 0, 0};
  RECT limit = PortRect();
  if (TbDragConstrainedRect(&band, &limit, press.x, press.y, 1, 0, shift ? 1 : 0)) {
    ShopShape* both[] = {shape, partner};
    for (ShopShape* s : both)
      for (ShopNode* n = s ? s->first : nullptr; n; n = n->next)
        if (n->h >= band.left && n->h < band.right && n->v >= band.top && n->v < band.bottom)
          n->flags ^= kShopNodeSelected;
  }
  InvalidateCurrent();
}

void NodePress(ShopShape* shape, ShopShape* partner, POINT press) {
  // Read once for the whole press, so pressing or releasing Alt in mid-drag does not switch
  // between mirrored and plain movement.
  const bool mirror = partner && ShopMirrorActive();
  if (Down(kModCtrl)) {
    ShopShape* in = shape;
    ShopNode* hit = ShopShapeHitNode(press.x, press.y, shape);
    if (!hit && partner) {
      hit = ShopShapeHitNode(press.x, press.y, partner);
      in = partner;
    }
    if (hit) {
      ToggleNode(hit);
      // The twin is found by index in the other shape and is toggled too, which keeps the two
      // selections matched if they matched before.
      if (mirror) {
        ShopShape* other = in == shape ? partner : shape;
        if (ShopNode* twin = ShopShapeNodeAt(other, ShopShapeIndexOf(in, hit))) ToggleNode(twin);
      }
      if (!(hit->flags & kShopNodeSelected)) return;  // deselected: no drag
    }
  }
  ShopShape* s = shape;
  ShopShape* p = partner;
  ShopNode* node = ShopShapeHitNode(press.x, press.y, s);
  if (!node && p) {
    node = ShopShapeHitNode(press.x, press.y, p);
    // From here s is the shape holding the pressed node and p the other one. If neither was hit
    // the names are still swapped, which is why the band below takes shape and partner instead.
    std::swap(s, p);
  }
  if (!node) {
    SelectionBand(shape, partner, press);
    return;
  }
  // Pressing an unselected node replaces the selection with that node; pressing a selected one
  // keeps the selection, so the whole group can be dragged.
  if (!(node->flags & kShopNodeSelected)) {
    ClearPairMarks(s, p);
    InvalidateCurrent();
    node->flags |= kShopNodeSelected;
  }
  // The partner moves only if this is set. When mirroring it is the twin of the pressed node and
  // serves as the reference for the partner's offset; otherwise it merely shows that the partner
  // has a selected node.
  ShopNode* remembered = nullptr;
  if (p) {
    if (mirror) {
      int32_t i = 0;
      for (ShopNode* n = s->first; n; n = n->next, ++i)
        if (n->flags & kShopNodeSelected)
          if (ShopNode* t = ShopShapeNodeAt(p, i)) t->flags |= kShopNodeSelected;
      remembered = ShopShapeNodeAt(p, ShopShapeIndexOf(s, node));
    } else {
      for (ShopNode* n = p->first; n && !remembered; n = n->next)
        if (n->flags & kShopNodeSelected) remembered = n;
    }
  }
  // Wait for a movement or the release.
  POINT m = press;
  bool moved = false;
  Track track;
  do {
    m = ScreenMouse();
    if (m.x != press.x || m.y != press.y) {
      moved = true;
      break;
    }
  } while (track());
  // A press without movement changes only the selection, so it ends here without an undo commit.
  if (!moved) {
    ShopEraseRulerMarks();
    InvalidateCurrent();
    return;
  }
  WindowPtr port = ShopGetCurrentPort();
  ShopDrawWindow(port, true);
  // Port and pen mode are set again after the redraw, because the XOR drawing in the drag loop
  // depends on both.
  SetPort(port);
  PenMode(kPenModeXor);
  const float startX = node->x;
  Vec2 previous{node->x, node->y};
  bool changed = false;
  Track drag;
  for (;;) {
    Vec2 w = WorldMouse(true);
    // While mirroring, the node is kept on the side of x = 0 where it started: from x = 40, a
    // reading of -5 becomes 5. Exactly 0 is let through, so a node can be placed on the axis.
    if (mirror && ((w.x < 0.0f) != (startX < 0.0f)) && w.x != 0.0f) w.x = -w.x;
    if (w.x != previous.x || w.y != previous.y) {
      const float dx = w.x - previous.x, dy = w.y - previous.y;
      MoveSelected(s, dx, dy);
      if (remembered) {
        if (mirror) {
          const Vec2 t = ShopMirrorValue(w.x, w.y);
          // The offset is measured from where the twin stands now, so the twin lands exactly on
          // the mirrored point even if the pair did not match before. MoveSelected has already
          // updated remembered, as that node is selected too.
          MoveSelected(p, t.x - remembered->x, t.y - remembered->y);
        } else {
          MoveSelected(p, dx, dy);
        }
      }
      previous = w;
      changed = true;
    }
    if (!drag()) break;
  }
  ShopEraseRulerMarks();
  InvalidateCurrent();
  if (changed) ShopUndoCommit(kShopUndoMovePoints);
}

// --- Adding and deleting points --------------------------------------------------------

void AddPoint(ShopShape* shape, ShopShape* partner, POINT press) {
  const Vec2 w = ShopScreenToWorld(press.x, press.y);
  ShopShape* s = shape;
  ShopShape* p = partner;
  int32_t k = ShopShapeNearestSegment(s, w.x, w.y);
  // The partner is searched only when the shape offers no segment, and the swap then makes s the
  // shape that receives the point itself.
  if (k < 0 && p) {
    k = ShopShapeNearestSegment(p, w.x, w.y);
    std::swap(s, p);
  }
  if (k < 0) {
    SysBeep(1);
    ShopEraseRulerMarks();
    return;
  }
  ShopShapeInsertAfter(s, k, w.x, w.y);
  if (p) {
    if (ShopMirrorActive()) {
      const Vec2 m = ShopMirrorValue(w.x, w.y);
      ShopShapeInsertAfter(p, k, m.x, m.y);
    } else {
      // Without mirroring, the clicked position means nothing for the partner, so it gets a node
      // in the middle of the same segment, which keeps the indices matched.
      ShopShapeInsertMidpoint(p, k);
    }
    ShopShape *o1 = nullptr, *o2 = nullptr;
    // The other pair gets a node at the same segment as well, so all four outlines keep
    // corresponding by index.
    ShopOtherPair(shape, &o1, &o2);
    ShopShapeInsertMidpoint(o1, k);
    ShopShapeInsertMidpoint(o2, k);
    ShopInvalidateWindow(ShopGetWindowPort(kShopWinFirst));
    ShopInvalidateWindow(ShopGetWindowPort(kShopWinSecond));
  }
  InvalidateCurrent();
  ShopUndoCommit(kShopUndoAddPoint);
  ShopEraseRulerMarks();
  ShopClearMemoryAlert();
}

bool InBox(const ShopNode* n, POINT c) {
  // The box reaches 4 pixels to each side, both edges included, so it covers 9 by 9 pixels around
  // the point.
  return n->h >= c.x - 4 && n->h <= c.x + 4 && n->v >= c.y - 4 && n->v <= c.y + 4;
}

// Deletes node i of the shapes in step: the shape's, the partner's and both
// of the other pair's.
void DeleteInStep(ShopShape* shape, ShopShape* partner, int32_t i) {
  ShopShape* all[4] = {shape, partner, nullptr, nullptr};
  if (partner) ShopOtherPair(shape, &all[2], &all[3]);
  // A shape with no node at this index is passed over, so outlines of unequal length do not stop
  // the others from losing theirs.
  for (ShopShape* s : all)
    if (ShopNode* n = ShopShapeNodeAt(s, i)) ShopShapeDeleteNode(s, n);
}

void DeletePointsPress(ShopShape* shape, ShopShape* partner) {
  bool deleted = false;
  POINT last{-100000, -100000};
  Track track;
  do {
    // The reading is not snapped, since a node lying off the grid could otherwise never come under
    // the pointer.
    const Vec2 w = WorldMouse(false);
    const POINT c = ShopWorldToScreen(w.x, w.y);
    if (c.x == last.x && c.y == last.y) continue;
    last = c;
    ShopShape* both[] = {shape, partner};
    for (ShopShape* s : both) {
      if (!s) continue;
      int32_t i = 0;
      ShopNode* n = s->first;
      while (n && shape->count > 0) {
        if (InBox(n, c)) {
          // The next node is fetched before the deletion takes n out of the list. The index stays
          // put because the following node slides into it: once node 2 is deleted, the former node
          // 3 is node 2.
          n = n->next;
          DeleteInStep(shape, partner, i);
          deleted = true;
          continue;
        }
        n = n->next;
        ++i;
      }
    }
  } while (track());
  if (partner) {
    ShopInvalidateWindow(ShopGetWindowPort(kShopWinFirst));
    ShopInvalidateWindow(ShopGetWindowPort(kShopWinSecond));
  }
  ShopEraseRulerMarks();
  if (deleted) {
    InvalidateCurrent();
    ShopUndoCommit(kShopUndoDeletePoints);
  } else {
    SysBeep(1);
  }
}

// --- Contour helpers ---------------------------------------------------------------------------

bool StartsContour(const ShopNode* n) { return !n->previous || (n->previous->flags & kShopNodeBreak); }
// A shape keeps all its contours in one list. The break flag sits on the last node of a contour,
// and the end of the list closes the last contour even without the flag.
bool EndsContour(const ShopNode* n) { return (n->flags & kShopNodeBreak) || !n->next; }

ShopNode* ContourStart(ShopNode* n) {
  while (!StartsContour(n)) n = n->previous;
  return n;
}
ShopNode* ContourEnd(ShopNode* n) {
  while (!EndsContour(n)) n = n->next;
  return n;
}

// The two selected nodes of a shape in list order, when exactly two are.
bool TwoSelected(const ShopShape* s, ShopNode** a, ShopNode** b) {
  *a = *b = nullptr;
  // The count runs to the end of the list so that a third selected node is noticed. On a false
  // return a and b may already be filled and mean nothing.
  int32_t c = 0;
  for (ShopNode* n = s ? s->first : nullptr; n; n = n->next) {
    if (!(n->flags & kShopNodeSelected)) continue;
    if (++c == 1) *a = n;
    if (c == 2) *b = n;
  }
  return c == 2;
}

// Reverses the detached chain from..to; *from and *to exchange roles.
void ReverseDetached(ShopNode** from, ShopNode** to) {
  ShopNode* end = *to;
  ShopNode* stop = end->next;
  end->next = nullptr;
  ShopReverseChain(*from);
  // The old start's previous link now holds what followed the old end.
  (*from)->next = stop;
  end->previous = nullptr;
  // After the swap, from is again the first node and to the last: A-B-C becomes C-B-A with from at
  // C. Break flags stay on their nodes, so callers clear the one on the old end first.
  std::swap(*from, *to);
}

}  // namespace

// --- Tool state --------------------------------------------------------------------------------

void ShopSetToolId(int32_t tool) { gTool = tool; }
int32_t ShopGetToolId() { return gTool; }
void ShopSetPointAdding(bool on) { gPointAdding = on; }
bool ShopGetPointAdding() { return gPointAdding; }

void ShopSelectTool(int32_t tool, bool pointAdding) {
  // The state is stored before the hook runs, so code called from the hook already reads the new
  // tool.
  gTool = tool;
  gPointAdding = pointAdding;
  ShopHookSelectTool(tool, pointAdding ? 1 : 0);
}

bool ShopMirrorActive() {
  if (ShopGetMode() != kShopModeSkin) return false;
  return Down(kModAlt) || (ShopCurrentOptions()->flags & kShopOptMirrorSkin) != 0;
}

int32_t ShopFrameHandleAt(const RECT* frame, POINT point) {
  if (!frame) return 0;
  const RECT g{frame->left - 10, frame->top - 10, frame->right + 10, frame->bottom + 10};
  const int32_t cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2;
  const POINT centres[8] = {{g.left, g.top},  {g.right, g.top}, {g.right, g.bottom}, {g.left, g.bottom},
                            {cx, g.top},      {g.right, cy},    {cx, g.bottom},      {g.left, cy}};
  const int32_t numbers[8] = {1, 3, 5, 7, 2, 4, 6, 8};
  // Each hit box covers 11 by 11 pixels, and corners come before edge middles, so a corner wins
  // where boxes overlap on a small frame. For a frame of 100..200 on both axes, the top right
  // handle is centred at (210, 90), and a press at (212, 88) returns 3.
  for (int i = 0; i < 8; ++i) {
    const POINT c = centres[i];
    if (point.x >= c.x - 5 && point.x < c.x + 6 && point.y >= c.y - 5 && point.y < c.y + 6) return numbers[i];
  }
  return 0;
}

// --- Dispatch ----------------------------------------------------------------------------------

void ShopMouseDown(int32_t h, int32_t v, bool doubleClick) {
  WindowPtr port = ShopGetCurrentPort();
  if (!port || !ShopIsEditing()) return;
  GrafPort* previous = nullptr;
  // The caller's port is put back at the end. Every tool case leaves through break, so AfterEdit,
  // the window update and this restore run whatever the tool did.
  GetPort(&previous);
  SetPort(port);
  RECT area;
  ShopEditingArea(port, &area);
  ClipRect(&area);
  PenMode(kPenModeXor);
  ShopUndoSetPending();
  ShopShape* shape = ShopGetCurrentShape();
  ShopShape* partner = ShopGetCurrentPartner();
  const POINT press{h, v};
  switch (gTool) {
    case kShopToolArrow:
      if (doubleClick) {
        ShopTogglePointMode();
        break;
      }
      if (!shape) break;
      // The first arrow press on a shape that is neither active nor in point mode activates it and
      // its partner; the same press then goes on to the frame.
      if (!(shape->flags & (kShopShapeActive | kShopShapePointMode))) {
        shape->flags |= kShopShapeActive;
        if (partner) partner->flags |= kShopShapeActive;
      }
      if (shape->count > 0) {
        ShopUndoBegin();
        if (!(shape->flags & kShopShapePointMode)) {
          FramePress(shape, partner, press);
        } else if (gPointAdding) {
          ClearPairMarks(shape, partner);
          AddPoint(shape, partner, press);
        } else {
          NodePress(shape, partner, press);
        }
      }
      break;
    case kShopToolDeletePoints:
      if (doubleClick) {
        ShopTogglePointMode();
        break;
      }
      if (!shape || shape->count == 0) {
        SysBeep(1);
      } else if (shape->flags & kShopShapePointMode) {
        ShopUndoBegin();
        DeletePointsPress(shape, partner);
      }
      break;
    case kShopToolLine:
    case kShopToolFreehand:
    case kShopToolPolyline:
    case kShopToolClosedPolyline:
    case kShopToolRectangle:
    case kShopToolEllipse:
      ShopDrawFigure(gTool, h, v);
      // The current shape is fetched again after the drawing instead of using the pointers read
      // before it, and both outlines leave point mode.
      if (ShopShape* s = ShopGetCurrentShape()) s->flags &= ~kShopShapePointMode;
      if (ShopShape* s = ShopGetCurrentPartner()) s->flags &= ~kShopShapePointMode;
      break;
    case kShopToolZoomIn:
    case kShopToolZoomOut:
      ShopZoomTool(gTool);
      break;
    case kShopToolHand:
      ShopHandTool();
      break;
    default:
      break;
  }
  AfterEdit();
  ShopUpdateWindow();
  SetPort(previous);
}

void ShopKeyDown(int32_t key) {
  if (!ShopIsEditing()) return;
  ShopUndoSetPending();
  ShopShape* shape = ShopGetCurrentShape();
  if (shape) {
    const bool pointMode = (shape->flags & kShopShapePointMode) != 0;
    switch (key) {
      case kVkBack:
      case kVkDelete:
        // The delete keys act only with the arrow tool: on the selected points in point mode,
        // otherwise on the whole shape.
        if (gTool == kShopToolArrow) {
          if (pointMode) {
            ShopDeleteSelectedPoints();
          } else {
            ShopClearShape();
          }
        }
        break;
      case kVkLeft:
      case kVkUp:
      case kVkRight:
      case kVkDown: {
        // Steps are one screen pixel, with up as negative v. The nudge commands convert them, so
        // the world distance depends on the current zoom.
        const int32_t dh = key == kVkLeft ? -1 : key == kVkRight ? 1 : 0;
        const int32_t dv = key == kVkUp ? -1 : key == kVkDown ? 1 : 0;
        if (pointMode) {
          ShopNudgeSelected(dh, dv);
        } else {
          ShopNudgeShape(dh, dv);
        }
        break;
      }
      default:
        break;
    }
  }
  AfterEdit();
  ShopUpdateWindow();
}

// --- Node commands -----------------------------------------------------------------------------

void ShopTogglePointMode() {
  ShopShape* s = ShopGetCurrentShape();
  ShopShape* p = ShopGetCurrentPartner();
  // Each flag is flipped on its own, so shape and partner stay in the same mode only if they were
  // in the same mode before.
  if (s) s->flags ^= kShopShapePointMode;
  if (p) p->flags ^= kShopShapePointMode;
  InvalidateCurrent();
  ShopSelectTool(kShopToolArrow, false);
}

void ShopNudgeSelected(int32_t dh, int32_t dv) {
  ShopShape* s = ShopGetCurrentShape();
  ShopShape* p = ShopGetCurrentPartner();
  if (ShopShapeSelectedCount(s) + ShopShapeSelectedCount(p) == 0) return;
  ShopUndoBegin();
  const Vec2 d = PixelOffset(dh, dv);
  const bool lathe = ShopGetMode() == kShopModeLathe;
  // In lathe mode the partner is the profile mirrored about x = 0: its node
  // moves by the mirrored offset (x negated, y the same), keeping the mirror.
  ShopShape* mirror = lathe ? ShopGetProfilePartner() : nullptr;
  int32_t i = 0;
  for (ShopNode* n = s ? s->first : nullptr; n; n = n->next, ++i) {
    if (!(n->flags & kShopNodeSelected)) continue;
    n->x += d.x;
    n->y += d.y;
    if (ShopNode* m = ShopShapeNodeAt(mirror, i)) {
      m->x -= d.x;
      m->y += d.y;
    }
  }
  ShopShapeToScreen(s);
  ShopShapeToScreen(mirror);
  InvalidateCurrent();
  ShopUndoCommit(kShopUndoMovePoints);
}

void ShopNudgeShape(int32_t dh, int32_t dv) {
  ShopShape* s = ShopGetCurrentShape();
  if (!s) return;
  ShopUndoBegin();
  const Vec2 d = PixelOffset(dh, dv);
  OffsetShape(s, d.x, d.y);
  // A profile mirrored about x = 0 has to move the opposite way in x: when a node goes from 12 to
  // 13, its partner goes from -12 to -13.
  if (ShopGetMode() == kShopModeLathe) OffsetShape(ShopGetProfilePartner(), -d.x, d.y);
  InvalidateCurrent();
  ShopUndoCommit(kShopUndoMove);
}

void ShopClearShape(int32_t label) {
  WindowPtr port = ShopGetCurrentPort();
  if (!port) return;
  ShopShape* s = ShopGetCurrentShape();
  ShopShape* p = ShopGetCurrentPartner();
  ShopUndoBegin();
  if (s && s->count > 0) {
    ShopShapeFreeNodes(s);
    ShopShapeFreeNodes(p);
    // In skin mode the second and profile outlines correspond node by node, so clearing one pair
    // clears the other as well and repaints its window. Any other current shape is cleared alone
    // with its partner.
    if (ShopGetMode() == kShopModeSkin) {
      if (s == ShopGetSecondShape()) {
        ShopShapeFreeNodes(ShopGetProfileShape());
        ShopShapeFreeNodes(ShopGetProfilePartner());
        ShopInvalidateWindow(ShopGetWindowPort(kShopWinFirst));
      } else if (s == ShopGetProfileShape()) {
        ShopShapeFreeNodes(ShopGetSecondShape());
        ShopShapeFreeNodes(ShopGetSecondPartner());
        ShopInvalidateWindow(ShopGetWindowPort(kShopWinSecond));
      }
    }
  }
  ShopInvalidateWindow(port);
  ShopRebuildPreview();
  ShopUndoCommit(label);
}

void ShopCutShape() {
  if (!ShopIsEditing()) return;
  // This command runs outside the mouse and key handlers, so it supplies their steps itself:
  // pending before the edit, AfterEdit and the window update after it.
  ShopUndoSetPending();
  ShopClearShape(kShopUndoCut);
  AfterEdit();
  ShopUpdateWindow();
}

void ShopDeleteSelectedPoints() {
  ShopShape* s = ShopGetCurrentShape();
  ShopShape* p = ShopGetCurrentPartner();
  if (ShopShapeSelectedCount(s) + ShopShapeSelectedCount(p) == 0) return;
  ShopUndoBegin();
  const int16_t mode = ShopGetMode();
  if (mode != kShopModeSkin || s == ShopGetSectionShape()) {
    ShopShapeDeleteSelected(s);
    if (mode == kShopModeLathe && s == ShopGetProfileShape()) {
      ShopShape* partner = ShopGetProfilePartner();
      ShopShape* m = ShopShapeNew();
      if (m && partner) {
        const float axis = ShopGetMirrorAxis();
        // The partner has to be the mirror image about x = 0, so the shared mirror axis is set to
        // 0 for the copy and put back afterwards. The copy goes through the temporary shape, and
        // the partner is overwritten only if mirroring succeeds.
        ShopSetMirrorAxis(0.0f);
        if (ShopShapeMirrorCopy(s, m)) ShopShapeCopy(partner, m);
        ShopSetMirrorAxis(axis);
        ShopSetSecondPair(s, partner);
      }
      ShopShapeFree(m);
    }
  } else {
    ShopShape* four[4] = {ShopGetSecondShape(), ShopGetSecondPartner(), ShopGetProfileShape(),
                          ShopGetProfilePartner()};
    ShopNode* n[4];
    for (int i = 0; i < 4; ++i) n[i] = four[i] ? four[i]->first : nullptr;
    // The four outlines are walked in step, and an index selected in any of them is deleted from
    // all: node 2 marked only in the second shape goes from all four. The walk ends with the
    // shortest list, and the next pointers are saved before the nodes are deleted.
    while (n[0] && n[1] && n[2] && n[3]) {
      ShopNode* next[4];
      bool any = false;
      for (int i = 0; i < 4; ++i) {
        next[i] = n[i]->next;
        if (n[i]->flags & kShopNodeSelected) any = true;
      }
      if (any)
        for (int i = 0; i < 4; ++i) ShopShapeDeleteNode(four[i], n[i]);
      for (int i = 0; i < 4; ++i) n[i] = next[i];
    }
    ShopInvalidateWindow(ShopGetWindowPort(kShopWinFirst));
    ShopInvalidateWindow(ShopGetWindowPort(kShopWinSecond));
  }
  InvalidateCurrent();
  ShopRebuildPreview();
  ShopUndoCommit(kShopUndoDeletePoints);
}

void ShopBreakContour() {
  ShopShape* s = ShopGetCurrentShape();
  if (!s || ShopShapeSelectedCount(s) != 1) return;
  ShopNode* q = s->first;
  while (q && !(q->flags & kShopNodeSelected)) q = q->next;
  if (!q) return;
  ShopUndoBegin();
  // The new end is placed 8 pixels to the right of and below the old one, so the two ends of the
  // cut do not lie on top of each other.
  const Vec2 w = ShopScreenToWorld(q->h + 8, q->v + 8);
  if (ShopShapeInsertAfter(s, ShopShapeIndexOf(s, q), w.x, w.y)) {
    ShopNode* r = q->next;
    // The new node takes q's flags before q receives the break. It thus inherits a break only if q
    // already ended its contour, and A-B-C cut at B becomes A-B and B'-C.
    r->flags = q->flags & ~(kShopNodeSelected | kShopNodeDrawn);
    q->flags |= kShopNodeBreak;
  }
  ClearPairMarks(s, ShopGetCurrentPartner());
  InvalidateCurrent();
  ShopRebuildPreview();
  ShopInvalidate3DView();
  ShopUndoCommit(kShopUndoBreak);
}

bool ShopCanJoin() {
  ShopNode *a = nullptr, *b = nullptr;
  if (!TwoSelected(ShopGetCurrentShape(), &a, &b)) return false;
  if (!(StartsContour(a) || EndsContour(a)) || !(StartsContour(b) || EndsContour(b))) return false;
  // A break met from a up to, but not including, b proves that the two ends belong to different
  // contours. The flag on b itself lies behind it and says nothing about that.
  for (const ShopNode* n = a; n && n != b; n = n->next)
    if (n->flags & kShopNodeBreak) return true;
  return false;
}

void ShopJoinContours() {
  ShopShape* s = ShopGetCurrentShape();
  if (!ShopCanJoin()) return;
  ShopNode *q = nullptr, *p = nullptr;
  // q is the selected node that comes first in the list and p the later one; q's contour is the
  // one that gets moved.
  TwoSelected(s, &q, &p);
  ShopUndoBegin();
  const bool qStarts = StartsContour(q);
  ShopNode* qs = ContourStart(q);
  ShopNode* qe = ContourEnd(q);
  // Cut q's contour out of the list.
  ShopNode* before = qs->previous;
  ShopNode* after = qe->next;
  // The gap is closed without touching flags: the node before the contour keeps its break, so
  // whatever follows it still starts a contour.
  if (before) {
    before->next = after;
  } else {
    s->first = after;
  }
  if (after) after->previous = before;
  qs->previous = nullptr;
  qe->next = nullptr;
  if (StartsContour(p)) {
    // q's contour runs towards q, then p follows.
    if (qStarts && qs != qe) {
      // The old last node becomes the first after the reversal, and a break left on it would split
      // it off. With q at A of A-B-C and p at D, the result is C-B-A-D.
      qe->flags &= ~kShopNodeBreak;
      ReverseDetached(&qs, &qe);
    }
    // q now leads straight into p, so it may no longer end a contour.
    q->flags &= ~kShopNodeBreak;
    ShopNode* pb = p->previous;
    qs->previous = pb;
    if (pb) {
      pb->next = qs;
    } else {
      s->first = qs;
    }
    qe->next = p;
    p->previous = qe;
  } else {
    // p ends its contour: q's contour follows p, starting at q.
    if (!qStarts && qs != qe) {
      q->flags &= ~kShopNodeBreak;
      // q ended its contour, so the chain is turned round to begin at q: with p at E of D-E and q
      // at C of A-B-C, the result is D-E-C-B-A.
      ReverseDetached(&qs, &qe);
    }
    ShopNode* pn = p->next;
    const bool more = pn != nullptr;
    p->flags &= ~kShopNodeBreak;
    qe->flags &= ~kShopNodeBreak;
    // The moved contour's last node now ends the joined one. It needs the break only if other
    // contours follow, as the end of the list closes a contour by itself.
    if (more) qe->flags |= kShopNodeBreak;
    p->next = qs;
    qs->previous = p;
    qe->next = pn;
    if (pn) pn->previous = qe;
  }
  ShopShapeToScreen(s);
  InvalidateCurrent();
  ShopRebuildPreview();
  ShopInvalidate3DView();
  ShopUndoCommit(kShopUndoJoin);
}

void ShopJoinSelectedPoints() {
  ShopShape* s = ShopGetCurrentShape();
  const ShopNode* anchor = nullptr;
  for (ShopNode* n = s ? s->first : nullptr; n; n = n->next) {
    if (!(n->flags & kShopNodeSelected)) continue;
    if (!anchor) {
      // The first selected node in list order is the anchor and does not move. The screen position
      // is copied along with the world position, so the two stay consistent without a new mapping.
      anchor = n;
      continue;
    }
    n->x = anchor->x;
    n->y = anchor->y;
    n->h = anchor->h;
    n->v = anchor->v;
  }
}
