// The time line's key area: track bands, key marks, change bars and the
// grid; key clicks, rubber bands and key drags; the row scroll bar.
#include "app/edit/tlkeyarea.h"

#include <cmath>
#include <vector>

#include "app/edit/tlkeys.h"
#include "app/edit/tlnames.h"
#include "app/edit/tlpaint.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "mac/appstate.h"
#include "mac/pens.h"
#include "mac/winlayer.h"
#include "platform/user/winuser.h"
#include "scene/document.h"
#include "scene/playback.h"

namespace {

// Turns the keys of the visible rows into marks, bars and grid lines, and turns mouse input on
// them into selection changes and new key times. Painting goes through DrawKeysIn, which erases,
// walks the rows, strokes the grid through a region gathered during that walk, and puts the
// selected marks on top. Clicks enter at TlKeyClick, which hands over to RubberBand or TlDragKeys
// while the button is held and redraws after changing the selection. First and last row, left time
// and zoom live outside this code and are read again for each use, so scrolling must update them
// before anything is redrawn.
std::vector<TlDrawnMark> gMarks;
std::vector<TlDrawnBar> gBars;

bool Layout(TlLayout* l, RECT* c = nullptr) { return TlCurrentLayout(l, c); }

// The x of a key on the key area's axis.
int32_t KeyX(const TlLayout& l, float time) { return TlTimeToX(time - TlGetLeftTime(), l.keyLeft); }

// Nothing is clamped: a row above the first one gets a y above the header, which RubberBand relies
// on when its anchor row has scrolled out of view.
int32_t RowTop(int32_t row) { return (row - TlGetFirstRow()) * kTlRowHeight + kTlHeaderHeight; }

// Offsets from the mark's left and top. They span 0 to 6 across and 0 to 11 down; the frame's pen
// hangs one pixel right and below, which gives the 7 x 12 size.
const int16_t kCapsule[8][2] = {{2, 0}, {4, 0}, {6, 2}, {6, 9}, {4, 11}, {2, 11}, {0, 9}, {0, 2}};

// Fills first, then shades, and frames last, so that the black outline covers the ragged edges of
// the fills. The polygon is made for this one mark and released at the end.
void DrawMark(int32_t left, int32_t top, bool selected) {
  RGBColor face, shadow, dark;
  TlGetFaceColours(&face, &shadow);
  TlGetDarkColour(&dark);
  PolyHandle p = TlMakePoly(kCapsule, 8, left, top);
  if (!p) return;
  if (!selected) {
    RGBForeColor(&kTlWhite);
    PaintPoly(p);
    RECT body{left + 2, top + 2, left + 5, top + 10};
    RGBForeColor(&face);
    PaintRect(&body);
    TlLine(left + 5, top + 2, left + 5, top + 10, shadow);
    TlLine(left + 2, top + 10, left + 5, top + 10, shadow);
  } else {
    RGBForeColor(&shadow);
    PaintPoly(p);
    TlLine(left + 1, top + 2, left + 1, top + 9, face);
    TlLine(left + 2, top + 1, left + 4, top + 1, face);
    TlLine(left + 3, top + 3, left + 3, top + 9, dark);
  }
  TlBlack();
  FramePoly(p);
  KillPoly(p);
}

// The left key of the pair decides the look: a key with kKeySmooth set gets the patterned bar,
// others the shaded one.
void DrawBar(int32_t x0, int32_t x1, int32_t top, bool patterned) {
  if (!patterned) {
    RGBColor light, mid, dark;
    TlGetBarColours(&light, &mid, &dark);
    RECT body{x0, top + 8, x1, top + 12};
    RGBForeColor(&mid);
    PaintRect(&body);
    TlLine(x0, top + 8, x1, top + 8, light);
    TlLine(x0, top + 11, x1, top + 11, dark);
    return;
  }
  const RGBColor topLine{0xFFFF, 0x6666, 0xCCCC};
  const RGBColor fill{0x9999, 0x6666, 0x9999};
  const RGBColor zig{0x9999, 0, 0x6666};
  RECT body{x0, top + 9, x1, top + 12};
  RGBForeColor(&fill);
  PaintRect(&body);
  TlLine(x0, top + 8, x1, top + 8, topLine);
  // A zig-zag of period 14 across the body.
  RGBForeColor(&zig);
  // Each period is a rising and a falling stroke of 7 pixels, both cut at x1. For x0 = 0 and x1 =
  // 20 the first period runs 0, 7, 14; the second starts at 14, ends its rising stroke at 20 and
  // leaves out the falling one.
  for (int32_t x = x0; x < x1; x += 14) {
    MoveTo(x, top + 11);
    LineTo(x + 7 < x1 ? x + 7 : x1, top + 9);
    if (x + 7 < x1) LineTo(x + 14 < x1 ? x + 14 : x1, top + 11);
  }
}

// DrawKeysIn creates and disposes both regions. The scratch region is overwritten at each use and
// carries nothing from one step to the next.
struct RowDraw {
  TlLayout layout;
  Region grid;   // the band bodies less the marks, for the grid
  Region scratch;
};

// Draws one row's band and keys; adds its band body less its marks to the
// grid region.
void DrawRowKeys(RowDraw& d, SceneObject* object, int32_t top) {
  const TlLayout& l = d.layout;
  RGBColor face, shadow;
  TlGetFaceColours(&face, &shadow);
  TlLine(l.keys.left - 1, top + 7, l.keys.right, top + 7, kTlBlackColour);
  TlLine(l.keys.left - 1, top + 12, l.keys.right, top + 12, kTlBlackColour);
  RECT body{l.keys.left, top + 9, l.keys.right, top + 12};
  RGBForeColor(&face);
  PaintRect(&body);
  TlLine(l.keys.left, top + 11, l.keys.right, top + 11, shadow);
  // This stands before the test for an object, so rows without one still show grid lines in their
  // band.
  if (d.grid && d.scratch) {
    RECT band{l.keyLeft + 1, top + 8, l.keys.right + 1, top + 12};
    RectRgn(d.scratch, &band);
    UnionRgn(d.grid, d.scratch, d.grid);
  }
  if (!object) return;
  // The mark rectangles are gathered here and taken out of the grid region after the loop, so that
  // the grid lines do not run through the capsules.
  std::vector<RECT> marks;
  // The walk needs the keys in time order: it stops at the first key past the right edge.
  for (AnimKey k = object->keys; k;) {
    const int32_t x = KeyX(l, (*k)->time);
    if (x + 3 > l.keyRight) break;
    AnimKey next = (*k)->next;
    bool doubled = false;
    // The gap is measured from the first key of the cluster, not from the previous key. With keys
    // at x = 100, 103 and 106, the one at 103 joins the first (3 < 4) and the one at 106 starts a
    // new cluster (6). However many keys join, the cluster is drawn as one double mark.
    while (next && KeyX(l, (*next)->time) - x < kTlClusterGap) {
      doubled = true;
      next = (*next)->next;
    }
    // The bar is drawn before this key's mark, and the next key's mark follows in a later round,
    // so both marks lie over the bar's ends. It is also drawn when this key lies left of the area,
    // so a change that began out of view still shows.
    if (next && !(*next)->sameAsPrevious) {
      const int32_t nx = KeyX(l, (*next)->time);
      if (nx - x > kTlBarMinGap) {
        const bool patterned = ((*k)->flags & kKeySmooth) != 0;
        DrawBar(x, nx, top, patterned);
        gBars.push_back(TlDrawnBar{x, nx, top, patterned ? 1 : 0});
      }
    }
    if (x + 3 >= l.keyLeft) {
      DrawMark(x - 2, top + 3, false);
      if (doubled) DrawMark(x + 1, top + 3, false);
      gMarks.push_back(TlDrawnMark{x - 2, top, doubled ? 1 : 0, 0});
      marks.push_back(RECT{x - 2, top + 3, x + (doubled ? 8 : 5), top + 15});
    }
    k = next;
  }
  if (d.grid && d.scratch) {
    for (const RECT& r : marks) {
      RectRgn(d.scratch, &r);
      DiffRgn(d.grid, d.scratch, d.grid);
    }
  }
}

struct WalkContext {
  RowDraw* draw;
  int32_t single;  // -1: every visible row
};

int32_t DrawRowProc(int32_t index, int32_t kind, int32_t row, void* context) {
  WalkContext* c = (WalkContext*)context;
  // Rows other than the wanted one answer 0 as well, so skipping them does not count as a failure.
  if (c->single >= 0 && row != c->single) return 0;
  DrawRowKeys(*c->draw, TlObjectAtIndex(index), RowTop(row));
  return 0;
}

// The grid: lines in the grid colour at the label times, clipped to the
// band bodies drawn less the marks.
void DrawGrid(const RowDraw& d, Region region) {
  const TlLayout& l = d.layout;
  Region clip = NewRgn();
  if (!clip) return;
  // Works on a copy, cut down to the key rectangle and, when one is given, to the region being
  // redrawn.
  CopyRgn(d.grid, clip);
  RectRgn(d.scratch, &l.keys);
  SectRgn(clip, d.scratch, clip);
  if (region) SectRgn(clip, region, clip);
  Region saved = NewRgn();
  if (saved) {
    // The port's clip must be put back afterwards: this one has holes where the marks are, and the
    // selected marks are drawn next.
    GetClip(saved);
    SetClip(clip);
    RGBColor grid;
    TlGetGridColour(&grid);
    RGBForeColor(&grid);
    const double z = TlGetZoom();
    const double step = 1.0 / z;
    const double left = TlGetLeftTime();
    // Rounds the left time down to a multiple of 1 / zoom; the loop below then moves on to a
    // multiple of 4 / zoom. At zoom 1 and left time 5.5, t starts at 5 and passes 6 and 7 to reach
    // 8. The guard ends the search if rounding keeps the remainder above 0.0001.
    double t = left - std::fmod(left, step);
    if (t < 0.0) t += step;
    const double width = TlXToTime(l.keys.right, l.keys.left);
    for (int32_t guard = 0; guard < 8 && std::fmod(t, 4.0 / z) > 0.0001; ++guard) t += step;
    // Lines are counted (the pixel width bounds them), so a time far out
    // on the axis cannot stall the loop.
    const int32_t count = (l.keys.right - l.keys.left) / 48 + 2;
    for (int32_t i = 0; i <= count; ++i) {
      const double at = t + i * (4.0 / z);
      if (at - left > width) break;
      const int32_t x = TlTimeToX((float)(at - left), l.keys.left);
      MoveTo(x, l.keys.top);
      LineTo(x, l.keys.bottom);
    }
    SetClip(saved);
    DisposeRgn(saved);
  }
  DisposeRgn(clip);
}

// Draws over the plain marks, which DrawRowKeys has already drawn for selected keys too. A
// selected key can therefore have two records in gMarks, the plain one first. Selected keys are
// drawn one by one, so those inside a cluster show at their own x.
void DrawSelectedMarks(const TlLayout& l, int32_t single) {
  const int32_t first = TlGetFirstRow(), last = TlGetLastRow();
  for (TlKeyEntry* e = TlGetSelection(); e; e = e->next) {
    if (e->row < first || e->row > last || !e->key) continue;
    if (single >= 0 && e->row != single) continue;
    const int32_t x = KeyX(l, (*e->key)->time);
    if (x + 3 < l.keyLeft || x + 3 > l.keyRight) continue;
    DrawMark(x - 2, RowTop(e->row) + 3, true);
    gMarks.push_back(TlDrawnMark{x - 2, RowTop(e->row), 0, 1});
  }
}

// Draws all visible rows, or just one when single is 0 or more. The early returns come before the
// record lists are cleared, so a call that draws nothing leaves the previous records. A single-row
// draw clears them too, and afterwards they describe that row alone.
int32_t DrawKeysIn(Region region, int32_t single) {
  TlLayout l;
  if (!TlIsVisible() || !Layout(&l)) return 0;
  if (!TlRegionMeets(region, l.keys)) return 0;
  TlUpdateTimeBar();
  TlClipScope clip(l.keys, region);
  if (!clip.ok()) return kTlNoMemory;
  RowDraw d{l, NewRgn(), NewRgn()};
  // Either region may be the one that failed, so the other has to be released here.
  if (!d.grid || !d.scratch) {
    if (d.grid) DisposeRgn(d.grid);
    if (d.scratch) DisposeRgn(d.scratch);
    return kTlNoMemory;
  }
  gMarks.clear();
  gBars.clear();
  RGBForeColor(&kTlWhite);
  if (single < 0) {
    PaintRect(&l.keys);
  } else {
    RECT r{l.keys.left, RowTop(single), l.keys.right, RowTop(single) + kTlRowHeight};
    PaintRect(&r);
  }
  WalkContext c{&d, single};
  // The status is held back until the regions are disposed. The grid has to wait for this walk,
  // which builds the region it is clipped to.
  const int32_t status = TlWalkVisibleRows(DrawRowProc, &c);
  DrawGrid(d, region);
  DrawSelectedMarks(l, single);
  DisposeRgn(d.grid);
  DisposeRgn(d.scratch);
  return status;
}

int32_t DrawKeys(Region region) { return DrawKeysIn(region, -1); }

// Carries the row to DrawSingleRow, because a draw callback receives nothing but a region.
// TlRedrawKeyRow sets it around one drawing call; -1 stands for all visible rows.
int32_t gSingleRow = -1;
int32_t DrawSingleRow(Region region) { return DrawKeysIn(region, gSingleRow); }

// Both scroll bars must already exist as items of the dialog, otherwise creation fails. The row
// bar's range of 100 is provisional; TlUpdateRowBar works out the real one from the row count.
int32_t KeysCreate() {
  HWND dlg = TlGetDialogWindow();
  if (!dlg || !GetDlgItem(dlg, kTlTimeBar) || !GetDlgItem(dlg, kTlRowBar)) return kTlNoMemory;
  TlSetScrollMax(kTlTimeBar, 0);
  TlUpdateTimeBar();
  TlSetScrollPos(kTlTimeBar, 0);
  TlSetScrollMax(kTlRowBar, 100);
  TlSetScrollPos(kTlRowBar, 0);
  return 0;
}

int32_t RowsPerPage(const TlLayout& l) { return TlRowsInHeight(l.keys.bottom - l.keys.top); }

// A failed or negative count becomes 0, so callers that use the count less 1 get -1 and must cope
// with it, as TlRowBarScroll does by raising the result to 0 afterwards.
int32_t RowCount() {
  int32_t n = 0;
  if (TlRowCount(&n) != 0 || n < 0) return 0;
  return n;
}

// Uses the first row, so that must be set beforehand. The result is one row more than a page:
// first row 2 with a page of 10 gives 12, which is eleven rows.
void ClampLastRow(const TlLayout& l) {
  int32_t last = TlGetFirstRow() + RowsPerPage(l);
  TlSetLastRow(last);  // stored at most the row count - 1
}

// The last row is brought up to date before drawing, since the selected marks are filtered by it.
// If drawing fails, the bars keep their old places.
int32_t KeysRelayout() {
  TlLayout l;
  if (!Layout(&l)) return 0;
  ClampLastRow(l);
  int32_t status = TlCallPaneDrawer(DrawKeys, nullptr);
  if (status) return status;
  TlUpdateRowBar();
  TlMoveBar(kTlTimeBar, l.timeBar.left, l.timeBar.top);
  TlSizeBar(kTlTimeBar, (l.keys.right) - (l.keys.left), 19);
  TlMoveBar(kTlRowBar, l.rowBar.left, 81);
  TlSizeBar(kTlRowBar, 17, l.rowBar.bottom - 81);
  TlShowBar(kTlTimeBar);
  TlShowBar(kTlRowBar);
  InvalRect(&l.timeBar);
  InvalRect(&l.rowBar);
  return 0;
}

// Enabling does not force the row bar on: with a range of 0 there is nothing to scroll and it
// stays disabled.
int32_t KeysEnable(int32_t flag) {
  if (flag) {
    TlDisableBar(kTlRowBar, TlScrollMax(kTlRowBar) > 0 ? 0 : 1);
    TlDisableBar(kTlTimeBar, 0);
  } else {
    TlDisableBar(kTlRowBar, 1);
    TlDisableBar(kTlTimeBar, 1);
  }
  return 0;
}

// The bars count as part of the pane for hit testing, but TlKeyClick ignores clicks on them.
bool InFrame(const TlLayout& l, int32_t x, int32_t y) {
  const POINT p{x, y};
  return PtInRect(p, &l.rowBar) || PtInRect(p, &l.timeBar);
}

int32_t KeysHit(int32_t x, int32_t y, int32_t* hit) {
  *hit = TlInKeyArea(x, y);
  return 0;
}

bool Playing() { return TbTestModeFlags(MODE_RENDER_JOB) != 0; }

// The high bit tells whether the button is down at this moment; the low bit is masked off.
bool SecondaryDown() { return (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0; }

// The keys go first because their drawing erases the background the cursor stands on. A failure
// there skips the cursor and is passed on.
int32_t RedrawKeysAndCursor() {
  int32_t status = TlRedrawKeys();
  if (!status) status = TlRedrawCursor();
  return status;
}

// The auto-scroll step of the rubber band: the mouse at or beyond an edge
// of the limit scrolls the axis or the rows, and the band's anchor follows
// the content (its time and row stay).
struct BandScroll {
  RECT limit;
  int32_t keyLeft;
  float anchorTime;   // relative to time 0
  int32_t anchorRow;  // row of the anchor (may leave the shown rows)
  int32_t anchorDy;   // the anchor's offset inside its row
  bool scrolled;
};

// Called during the band's tracking. The two axes are tested separately, so a mouse in a corner
// scrolls both time and rows in one step.
int32_t BandStep(const RECT*, void* user) {
  BandScroll* b = (BandScroll*)user;
  POINT m{};
  GetMouse(&m);
  bool scrolled = false;
  // The step grows with the distance from the edge: 1 at the edge itself, and at 30 pixels beyond
  // it 30 / 12 + 1 = 3. The rows below move one at a time at any distance.
  if (m.x >= b->limit.right) {
    const float s = (float)((m.x - b->limit.right) / 12 + 1);
    TlScrollTime(-s, 0);
    scrolled = true;
  } else if (m.x <= b->limit.left && TlGetLeftTime() > 0.0f) {
    const float s = (float)((b->limit.left - m.x) / 12 + 1);
    TlScrollTime(s, 0);
    scrolled = true;
  }
  if (m.y <= b->limit.top && TlGetFirstRow() >= 1) {
    TlScrollRows(1);
    scrolled = true;
  } else if (m.y >= b->limit.bottom && TlGetLastRow() < RowCount() - 1) {
    TlScrollRows(-1);
    scrolled = true;
  }
  if (!scrolled) return 0;
  RedrawKeysAndCursor();
  TlRefresh();
  b->scrolled = true;
  return 1;  // ends this pass: the band is drawn afresh from the moved anchor
}

// The rubber-band selection from the click point.
int32_t RubberBand(const TlLayout& l, int32_t x, int32_t y, bool modifier) {
  RECT limit{l.keyLeft + 1, l.keys.top, l.keyRight, l.keys.bottom};
  // The anchor is kept as time, row and offset within the row, because its pixel position is out
  // of date after a scroll. A click 37 pixels below the header, with rows of 15, has the offset 7.
  BandScroll scroll{limit, l.keyLeft, TlXToTime(x, l.keyLeft) + TlGetLeftTime(), TlRowAtY(y),
                    (y - kTlHeaderHeight) % kTlRowHeight, false};
  RECT r{};
  int32_t ax = x, ay = y;
  for (int32_t pass = 0; pass < 100000; ++pass) {
    scroll.scrolled = false;
    const int32_t status = TbDragRubberRect(&limit, ax, ay, 1, BandStep, &scroll, &r);
    // BandStep answers 1 to stop a pass after scrolling, so a nonzero status counts as an error
    // only when nothing scrolled.
    if (status && !scroll.scrolled) return status;
    if (!scroll.scrolled) break;
    // The anchor where its time and row now stand.
    ax = TlTimeToX(scroll.anchorTime - TlGetLeftTime(), l.keyLeft);
    ay = RowTop(scroll.anchorRow) + scroll.anchorDy;
    // The button may have come up during the scroll. No further pass would then follow the mouse,
    // so the final rectangle is built here from the anchor and the mouse pinned to the limit.
    if (!Button()) {
      POINT m{};
      GetMouse(&m);
      m = *TbPinPoint(&limit, m.x, m.y);
      r = RECT{ax < m.x ? ax : m.x, ay < m.y ? ay : m.y, ax < m.x ? m.x : ax, ay < m.y ? m.y : ay};
      break;
    }
  }
  // A band without width or height selects nothing.
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  const float left = TlGetLeftTime();
  // The left time is read after the last scroll, which makes both ends absolute times that match
  // what is shown.
  const float t0 = TlXToTime(r.left, l.keyLeft) + left;
  const float t1 = TlXToTime(r.right, l.keyLeft) + left;
  int32_t top = TlRowAtY(r.top);
  if (top < 0) top = 0;
  if (top > TlGetLastRow()) return RedrawKeysAndCursor();
  int32_t bottom = TlRowAtY(r.bottom);
  if (bottom > RowCount() - 1) bottom = RowCount() - 1;
  for (int32_t row = top; row <= bottom; ++row) {
    SceneObject* o = TlRowObject(row);
    if (!o) continue;
    for (AnimKey k = o->keys; k;) {
      AnimKey next = (*k)->next;
      const float t = (*k)->time;
      // Keys are in time order, so the first one past the band ends the row. Both ends of the band
      // are inclusive.
      if (t > t1) break;
      if (t >= t0) {
        // With a modifier the band toggles keys. Without one TlKeyClick has already cleared the
        // selection, so the keys are simply added.
        if (modifier && TlKeySelected(k)) TlDeselectKey(k);
        else TlSelectKey(o, k, row);
      }
      k = next;
    }
  }
  return RedrawKeysAndCursor();
}

// The times of a scale: the key's copy time m mapped so that the earliest
// (keys before the grabbed one) or the latest (keys after it) stays.
float ScaledTime(float m, float t0, float t, float earliest, float latest, bool grabbed) {
  if (grabbed) return t;
  // Stretches the span from the earliest key to the grabbed one. With earliest 10, t0 20 and t 30,
  // a key at 15 goes to 10 + 5 * 20 / 10 = 20. The second test keeps the divisor from being 0.
  if (m < t0 && t0 != earliest) return earliest + (m - earliest) * (t - earliest) / (t0 - earliest);
  // The same from the other side: with latest 40, t0 20 and t 30, a key at 30 goes to 40 - 10 * 10
  // / 20 = 35.
  if (m > t0 && latest != t0) return latest - (latest - m) * (latest - t) / (latest - t0);
  return m;
}

}  // namespace

int32_t TlRedrawKeys() { return TlDrawThrough(DrawKeys, nullptr); }

int32_t TlRedrawKeyRow(int32_t row) {
  if (row < 0 || !TlIsVisible()) return 0;
  TlLayout l;
  if (!Layout(&l)) return 0;
  if (row < TlGetFirstRow() || row > TlGetLastRow()) return 0;
  RECT r{l.keys.left, RowTop(row), l.keys.right, RowTop(row) + kTlRowHeight};
  RECT inside{};
  // A row partly below the key area is cut to the visible strip; one entirely outside it needs no
  // drawing.
  if (!SectRect(&r, &l.keys, &inside)) return 0;
  gSingleRow = row;
  int32_t status = TlDrawThrough(DrawSingleRow, &inside);
  gSingleRow = -1;
  if (status) return status;
  // Erasing the row also wiped the cursor's piece in it, so that is drawn again within the same
  // strip.
  return TlDrawThrough([](Region region) { return TlRedrawCursorIn(region); }, &inside);
}

// Works out how far the rows can really move, then applies that reduced n to the keys and the
// names alike so that they stay in step.
int32_t TlScrollRows(int32_t n) {
  if (n == 0) return 0;
  TlLayout l;
  if (!Layout(&l)) return 0;
  const int32_t count = RowCount();
  const int32_t page = RowsPerPage(l);
  const int32_t first = TlGetFirstRow();
  if (n < 0) {
    // The request would go past the end. With 20 rows, a page of 8, first row 10, last row 18 and
    // n = -5, row 15 exceeds the limit of 12, so n becomes -2. If n comes out as 0 or more, the
    // view already stands at the end.
    if (TlGetLastRow() - n >= count) {
      if (page >= count) return 0;
      if (first - n > count - page) n = first - (count - page);
      if (n >= 0) return 0;
    }
  } else if (n > first) {
    n = first;
    if (n == 0) return 0;
  }
  TlSetFirstRow(first - n);
  ClampLastRow(l);
  // The rows are drawn again rather than moved: the picture is the same.
  int32_t status = TlRedrawKeys();
  if (!status) status = TlScrollNameRows(n);
  if (!status) status = TlRedrawCursor();
  // Done even after a failed redraw, because the first row has already changed.
  TlSetScrollPos(kTlRowBar, TlGetFirstRow());
  return status;
}

int32_t TlUpdateRowBar() {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const int32_t n = RowCount();
  const int32_t p = RowsPerPage(l);
  const int32_t first = TlGetFirstRow();
  // When the rows fit a page but the view is still scrolled down, the old range is kept and the
  // bar stays enabled, so the user can scroll back up.
  if (first == 0 || p < n) TlSetScrollMax(kTlRowBar, n - p > 0 ? n - p : 0);
  TlDisableBar(kTlRowBar, (p < n || first != 0) ? 0 : 1);
  TlSetScrollPos(kTlRowBar, first);
  return 0;
}

int32_t TlRowBarScroll(int32_t code) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const int32_t page = RowsPerPage(l);
  int32_t delta = 0;
  switch (code) {
    case kTlLineUp: delta = -1; break;
    case kTlLineDown: delta = 1; break;
    case kTlPageUp: delta = -page; break;
    case kTlPageDown: delta = page; break;
    default: return 0;
  }
  const int32_t old = TlGetFirstRow();
  int32_t wanted = old + delta;
  if (wanted > RowCount() - 1) wanted = RowCount() - 1;
  if (wanted < 0) wanted = 0;
  // The position is written and read back, so the rows follow what the bar accepted. The sign
  // turns round for TlScrollRows: going from row 4 to 5 passes -1.
  TlSetScrollPos(kTlRowBar, wanted);
  const int32_t now = TlGetScrollPos(kTlRowBar);
  int32_t status = 0;
  if (now != old) status = TlScrollRows(old - now);
  if (!status) status = TlRefresh();
  return status;
}

int32_t TlRowBarThumb(int32_t position) {
  const int32_t old = TlGetFirstRow();
  int32_t status = 0;
  if (position != old) status = TlScrollRows(old - position);
  // TlScrollRows may stop short of the requested position; this puts the thumb at the row reached.
  TlUpdateRowBar();
  if (!status) status = TlRefresh();
  return status;
}

int32_t TlKeyAreaRect(RECT* out) {
  TlLayout l;
  if (!Layout(&l)) return kTlNoWindow;
  if (out) *out = RECT{l.keyLeft, kTlHeaderHeight, l.keyRight, l.keys.bottom};
  return 0;
}

int32_t TlInKeyArea(int32_t x, int32_t y) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const POINT p{x, y};
  return (PtInRect(p, &l.keys) || InFrame(l, x, y)) ? 1 : 0;
}

AnimKey TlKeyAtPoint(int32_t x, int32_t y, int32_t* outRow) {
  TlLayout l;
  const int32_t row = TlRowAtY(y);
  // The row is handed out even when no key is found or there is no layout.
  if (outRow) *outRow = row;
  if (!Layout(&l) || row < TlGetFirstRow() || row > TlGetLastRow()) return nullptr;
  SceneObject* o = TlRowObject(row);
  if (!o) return nullptr;
  const int32_t top = RowTop(row);
  for (AnimKey k = o->keys; k; k = (*k)->next) {
    const int32_t kx = KeyX(l, (*k)->time);
    if (kx + 3 > l.keyRight) break;
    if (kx + 3 < l.keyLeft) continue;
    // The first match wins, so overlapping boxes go to the earlier key. For keys at x = 100 and
    // 102, a click at 101 gives the first; at 105 the first box has ended and the second key is
    // returned.
    if (x >= kx - 2 && x < kx + 5 && y >= top && y < top + kTlRowHeight) return k;
  }
  return nullptr;
}

int32_t TlKeyClick(int32_t x, int32_t y, int32_t doubleClick) {
  if (Playing()) {
    SysBeep(1);
    return 0;
  }
  TlLayout l;
  if (!Layout(&l)) return 0;
  if (InFrame(l, x, y)) return 0;
  int32_t row = -1;
  AnimKey key = TlKeyAtPoint(x, y, &row);
  SceneObject* object = key ? TlRowObject(row) : nullptr;
  // A double click on a key ends here, whether or not the key is selected. On empty space it goes
  // on like a single click.
  if (doubleClick && key) {
    if (TlKeySelected(key)) TlOpenKeyProperties(TlGetSelection());
    return 0;
  }
  const bool modifier = TbTestModifier(8) || TbTestModifier(1);
  const bool secondary = SecondaryDown();
  // A plain click on a selected key leaves the selection alone for now, so that the whole group
  // can be dragged. The redraw is left out when a key was hit, since one follows below.
  if (!modifier && (!key || !TlKeySelected(key))) {
    TlClearSelection();
    if (!key) RedrawKeysAndCursor();
  }
  if (!key) {
    if (Button()) return RubberBand(l, x, y, modifier);
    return 0;
  }
  if (modifier && TlKeySelected(key)) TlDeselectKey(key);
  else TlSelectKey(object, key, row);
  RedrawKeysAndCursor();
  TlRefresh();
  bool dragged = false;
  // A key just deselected by a modifier click cannot start a drag.
  if (Button() && TlKeySelected(key)) {
    const float before = (*key)->time;
    TlClipScope clip(RECT{l.keyLeft, l.keys.top, l.keyRight, l.keys.bottom}, nullptr);
    const int32_t status = TlDragKeys(x, y, key, row);
    if (status) return status;
    dragged = (*key)->time != before;
  }
  // After a plain click that moved nothing, a group kept for dragging is reduced to the clicked
  // key. A drag, a modifier or the secondary button keeps the selection as it is.
  if (dragged || modifier || secondary) return 0;
  TlClearSelection();
  TlSelectKey(object, key, row);
  return RedrawKeysAndCursor();
}

int32_t TlDragKeys(int32_t x, int32_t y, AnimKey key, int32_t row) {
  TlKeyEntry* selection = TlGetSelection();
  if (!selection || !key) return 0;
  TlLayout l;
  if (!Layout(&l)) return 0;
  // The drag starts once the mouse leaves the click's x.
  POINT m{x, y};
  bool left = false;
  // Vertical movement does not start a drag. Releasing the button at the click's x returns with
  // the keys untouched.
  while (Button()) {
    GetMouse(&m);
    if (m.x != x) {
      left = true;
      break;
    }
  }
  if (!left) return 0;
  // Read once, so pressing or releasing the modifier during the drag does not change its kind.
  const bool scale = TbTestModifier(4) != 0;
  TlKeyEntry* copies = nullptr;
  if (scale) {
    const int32_t status = TlCopySelection(selection, &copies);
    if (status) return status;
  }
  const float t0 = (*key)->time;
  // Keeps the grabbed key at its distance from the mouse. With the key at x = 100 and the click at
  // 103 the offset is -3, so a mouse at 110 asks for the time at 107.
  const int32_t offset = TlTimeToX(t0 - TlGetLeftTime(), l.keyLeft + 1) - x - 1;
  float earliest = 0.0f, latest = 0.0f;
  if (scale) TlKeyTimeRange(copies, &earliest, &latest);
  const bool grabbedEarliest = scale && t0 == earliest;
  const bool grabbedLatest = scale && t0 == latest;
  float previous = t0;
  int32_t status = 0;
  // The first pass uses the position that ended the waiting loop, so a short drag counts even if
  // the button is already up.
  bool firstPass = true;
  do {
    if (!firstPass) GetMouse(&m);
    firstPass = false;
    const float leftTime = TlGetLeftTime();
    float t = TlXToTime(m.x + offset, l.keyLeft) + leftTime;
    TlSnapTime(t, m.x + offset, l.keyLeft, l.keyRight - 12, TlGetTickStep(), &t);
    const float end = leftTime + TlVisibleSpan() - TlGetTickStep();
    // A time at or beyond either edge is brought into view. This can shift the axis, which is why
    // the left time is read again in each pass.
    if (t <= leftTime || t >= end) TlMakeTimeVisible(t);
    bool moved = false;
    if (!scale) {
      float first = 0.0f, last = 0.0f;
      // Taken afresh, since the keys moved in earlier passes. With the first key at 2, previous 10
      // and t 7, the first would land at -1, so t is raised to 8 and the group moves by -2.
      TlKeyTimeRange(selection, &first, &last);
      // No selected key goes below 0.
      if (first + (t - previous) < 0.0f) t -= first + (t - previous);
      if (t != previous) {
        // Keys leave their lists before their times change and go back in afterwards, because
        // drawing and hit testing rely on time order.
        TlUnlinkKeys(selection);
        TlShiftKeys(selection, t - previous);
        TlLinkKeys(selection);
        moved = true;
      }
    } else {
      // An end key may be dragged outward, the earliest down to 0, but not past the opposite end.
      // A key in between stays within the range.
      if (grabbedEarliest) {
        if (t > latest) t = latest;
        if (t < 0.0f) t = 0.0f;
      } else if (grabbedLatest) {
        if (t < earliest) t = earliest;
      } else {
        if (t < earliest) t = earliest;
        if (t > latest) t = latest;
      }
      if (t != previous) {
        TlUnlinkKeys(selection);
        // Times are computed from the untouched copies in each pass, so rounding does not pile up.
        // The two lists are walked in step and must have the same order.
        for (TlKeyEntry *s = selection, *c = copies; s && c; s = s->next, c = c->next) {
          const float mt = (*c->key)->time;
          float nt = ScaledTime(mt, t0, t, earliest, latest, s->key == key);
          if (nt < 0.0f) nt = 0.0f;
          (*s->key)->time = nt;
        }
        TlLinkKeys(selection);
        moved = true;
      }
    }
    // While the snapped time stays the same, nothing is redrawn.
    if (moved) {
      previous = t;
      TlShowTimeClamped(t);
      status = TlRedrawSelectionRows(selection);
      if (!status) status = TlRefresh();
      if (status) break;
    }
  } while (Button());
  if (scale) {
    // The record takes the copies of the keys before the drag; without a
    // change they go here.
    if (previous != t0 && !status) status = TlPushScaleRecord(copies, selection);
    else TlFreeEntries(copies, 1);
  } else if (previous != t0 && !status) {
    // One record covers the whole drag, with the total distance rather than the single steps.
    status = TlPushMoveRecord(selection, previous - t0);
  }
  PlayDoCommand(kTlPlayReevaluate, 0);
  DocMarkModified();
  return status;
}

int32_t TlDrawnMarkCount() { return (int32_t)gMarks.size(); }
// The pointer holds until the next drawing or reset, which refills or clears the list. Read it
// together with the count, as it may be null for an empty list.
const TlDrawnMark* TlDrawnMarks() { return gMarks.data(); }
int32_t TlDrawnBarCount() { return (int32_t)gBars.size(); }
const TlDrawnBar* TlDrawnBars() { return gBars.data(); }

void TlInstallKeyAreaPane() {
  // Zeroed first, so hooks not set here stay empty.
  TlPane keys{};
  keys.create = KeysCreate;
  keys.draw = DrawKeys;
  keys.relayout = KeysRelayout;
  keys.enable = KeysEnable;
  keys.hitTest = KeysHit;
  keys.click = TlKeyClick;
  TlSetPane(kTlPaneKeys, &keys);
}

void TlResetKeyArea() {
  gMarks.clear();
  gBars.clear();
  gSingleRow = -1;
}
