// The preview's frames: one per page cell drawn, selected by click,
// Shift-click or rubber band, with up to twelve grab handles; dragging a
// handle moves or resizes the picture through the layout page's numboxes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "printman/pmprogress.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvctrl.h"
#include "printman/ui/pvctrlpriv.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/ruler.h"
#include "suite/runtime/surface.h"

namespace {

// Keeps one frame for each page picture drawn and turns mouse input into selection changes and new
// picture rectangles. Painting empties the list with PvcClearFrames and refills it with
// PvcAddFrame, while selection flags and outlines stay in the slots from one paint to the next. A
// press is hit-tested and starts either a handle drag or a selection band, which gPvc remembers
// until release. Drag moves work from the rectangle saved at the press and go through the layout
// page's boxes. Picture rectangles count down from the sheet's top-left corner, frame rectangles
// count up from its centre.
constexpr int32_t kCodes[kPreviewHandles] = {15, 12, 6, 3, 9, 8, 2, 4, 1, 28, 22, 19, 25};
constexpr int kGrow = 8;
constexpr uint32_t kFit = 0x2, kCentre = 0x1, kKeep = 0x4;
enum : int { ID_TOP = 5211, ID_LEFT = 5215, ID_WIDTH = 5219, ID_HEIGHT = 5223 };

// A handle code is the sum of the sides it moves: 1 bottom, 2 right, 4 top, 8 left. So 12 is the
// top-left corner and 15 moves the whole picture.
bool IsEdge(int32_t c) { return c == 1 || c == 2 || c == 4 || c == 8; }
bool IsCorner(int32_t c) { return c == 3 || c == 6 || c == 9 || c == 12; }
// A marker is a corner code plus 16, as 28 = 16 + 12. PvcDragCompute has no case for it, so
// dragging one changes no value.
bool IsMarker(int32_t c) { return c > 16; }

// Seven pixels square, with right and bottom exclusive as FillRect and Inside expect.
RECT Box(int x, int y) { return RECT{x, y, x + 7, y + 7}; }

// Half-open test: a point on the right or bottom edge is outside, and a rectangle whose edges are
// swapped contains no point.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The index can be -1, or point past the end when a repaint has drawn fewer frames, so callers
// check here before they index the list.
bool Current(const PreviewState* s) { return s && s->frames && s->selectedFrame >= 0 && s->selectedFrame < s->frameCount; }

// Goes from the frame's index in the page list to the page number and then to its entry. Null when
// a table is missing or the index is out of range; callers treat that as no placement flags.
PageEntry* EntryOfFrame(PrintJob* job, const PreviewFrame& f) {
  if (!job->pageEntries || !job->pageList || f.pageIndex < 0 || f.pageIndex >= job->pageListCount) return nullptr;
  return &job->pageEntries[PmFindPageEntry(job, job->pageList[f.pageIndex])];
}

void InitFrame(PreviewFrame& f, bool selected) {
  std::memset(&f, 0, sizeof f);
  // The device rectangle starts inside out, so no point hits the slot until PvcAddFrame has placed
  // it.
  f.device = RECT{1, -1, -1, 1};
  f.logical = kPvcNoOutline;
  f.outline = kPvcNoOutline;
  f.selected = selected ? 1 : 0;
  for (int i = 0; i < kPreviewHandles; ++i) f.handles[i].code = kCodes[i];
}

// Makes room for the needed number of frames. Slots already in use keep their contents, and with
// them their selection.
bool Grow(PreviewState* s, int needed) {
  if (needed <= s->frameCapacity && s->frames) return true;
  // Grows by at least eight slots: the first frame takes the capacity from 0 to 8, the ninth from
  // 8 to 16.
  int capacity = std::max(s->frameCapacity + kGrow, needed);
  // The result goes to a separate pointer because a failed realloc leaves the old block valid; the
  // state then still owns its frames.
  auto* grown = static_cast<PreviewFrame*>(std::realloc(s->frames, sizeof(PreviewFrame) * static_cast<size_t>(capacity)));
  if (!grown) return false;
  // Initialises just the added slots. Slot 0 starts selected, so a fresh preview has a selected
  // frame without a click.
  for (int i = s->frameCapacity; i < capacity; ++i) InitFrame(grown[i], i == 0);
  s->frames = grown;
  s->frameCapacity = capacity;
  return true;
}

// One selected page with the keep flag is enough to make the whole drag proportional, since the
// same change is applied to all selected cells.
bool KeepsProportions(PrintJob* job, const PreviewState* s) {
  if (job->layoutKind == 9) return true;
  for (int i = 0; i < s->frameCount; ++i)
    if (s->frames[i].selected)
      if (PageEntry* e = EntryOfFrame(job, s->frames[i]); e && (e->placementFlags & kKeep)) return true;
  return false;
}

HWND LayoutPage(HWND preview) { return PageKindGetWindow(PvcSheetOf(preview), PAGE_KIND_LAYOUT); }

// Drawing the same band a second time removes it, so calls must come in pairs with an unchanged
// rectangle and no repaint of that area in between.
void XorBand(HWND window, const RECT& band) {
  // Both the all-zero rectangle and the inside-out start value mean that no band is on screen yet.
  bool none = (band.left == 0 && band.top == 0 && band.right == 0 && band.bottom == 0) ||
              (band.left == 1 && band.top == -1 && band.right == -1 && band.bottom == 1);
  if (none) return;
  HDC dc = GetDC(window);
  // The band may be dragged in any direction, so its corners are put in order first.
  RECT r{std::min(band.left, band.right), std::min(band.top, band.bottom), std::max(band.left, band.right),
         std::max(band.top, band.bottom)};
  PvcDrawXorOutline(dc, &r);
  ReleaseDC(window, dc);
}

}  // namespace

// ---------------------------------------------------------------------------
// The state's copy

void* PreviewStateCopy(const void* state) {
  if (!state) return nullptr;
  auto* copy = static_cast<PreviewState*>(std::malloc(sizeof(PreviewState)));
  if (!copy) return nullptr;
  std::memcpy(copy, state, sizeof *copy);
  const auto* source = static_cast<const PreviewState*>(state);
  // These pointers are not duplicated, so the copy starts without them instead of sharing them
  // with the source.
  copy->rulerSet = nullptr;
  copy->flyout = nullptr;
  // Cleared before the allocation below so that the copy never holds the source's frame block,
  // which both would otherwise free.
  copy->frames = nullptr;
  copy->frameCapacity = 0;
  if (source->frames && source->frameCapacity > 0) {
    // Copies the full capacity, not just the frames in use, because unused slots also hold
    // selection flags and outlines.
    size_t bytes = sizeof(PreviewFrame) * static_cast<size_t>(source->frameCapacity);
    copy->frames = static_cast<PreviewFrame*>(std::malloc(bytes));
    if (!copy->frames) {
      std::free(copy);
      return nullptr;
    }
    std::memcpy(copy->frames, source->frames, bytes);
    copy->frameCapacity = source->frameCapacity;
  } else {
    // Without a frame block the count must be 0, or loops over the frames would read through null.
    copy->frameCount = 0;
  }
  return copy;
}

// Frees the frame block and the state itself; rulerSet and flyout are left alone.
void PreviewStateRelease(void* state) {
  if (!state) return;
  std::free(static_cast<PreviewState*>(state)->frames);
  std::free(state);
}

// ---------------------------------------------------------------------------
// Frames

void PvcPlaceHandles(PreviewFrame* f) {
  const RECT& d = f->device;
  int L = d.left, T = d.top, R = d.right, B = d.bottom;
  for (PreviewHandle& h : f->handles) {
    switch (h.code) {
      case 15: h.box = d; break;
      // Three pixels back from the edge centres the seven-pixel box on it: an edge at 10 gives a
      // box covering 7 to 13.
      case 12: case 28: h.box = Box(L - 3, T - 3); break;
      case 6: case 22: h.box = Box(R - 3, T - 3); break;
      case 3: case 19: h.box = Box(R - 3, B - 3); break;
      case 9: case 25: h.box = Box(L - 3, B - 3); break;
      case 8: h.box = Box(L - 3, (T + B - 7) / 2); break;
      case 2: h.box = Box(R - 3, (T + B - 7) / 2); break;
      case 4: h.box = Box((L + R - 7) / 2, T - 3); break;
      case 1: h.box = Box((L + R - 7) / 2, B - 3); break;
      default: break;
    }
  }
}

void PvcAddFrame(PrintJob* job, const PsRect* logical, DrawSurface* surface, int32_t sequence, int32_t pageIndex) {
  PreviewState* s = PvcState(job);
  if (!s || !Grow(s, s->frameCount + 1)) return;
  // Takes the next slot without touching its selected flag or outline. Selection therefore follows
  // the drawing order: the third picture drawn stays selected as long as it is drawn third again.
  PreviewFrame& f = s->frames[s->frameCount++];
  f.logical = *logical;
  f.device = PvcToDevice(surface, logical);
  f.sequence = sequence;
  f.pageIndex = pageIndex;
  PvcPlaceHandles(&f);
}

void PvcClearFrames(PreviewState* s) {
  // Just the count is reset. The block and the flags in it survive, which is what carries the
  // selection over a repaint.
  if (s) s->frameCount = 0;
}

void PvcResetOutlines(PreviewState* s) {
  if (!s || !s->frames) return;
  // Runs over the capacity, so a slot that comes back into use later does not make the sheet erase
  // an outline that is no longer on screen.
  for (int i = 0; i < s->frameCapacity; ++i) s->frames[i].outline = kPvcNoOutline;
}

// Later rules override earlier ones, so their order matters. A missing entry counts as no flags
// set.
void PvcSetHandleStates(PrintJob* job, PreviewHandle* handles, const PageEntry* entry) {
  uint32_t flags = entry ? entry->placementFlags : 0;
  bool fit = (flags & kFit) != 0, centre = (flags & kCentre) != 0, keep = (flags & kKeep) != 0;
  bool kind9 = job->layoutKind == 9, plain = PrintJobIsPlainLayout(job);
  bool move = true, edges = true, corners = true, markers = false;
  if (fit && !kind9) edges = corners = false;
  // An edge changes one dimension alone, which would break kept proportions; corners stay
  // available.
  if (keep) edges = false;
  // A fitted or centred picture alone on an untiled plain sheet has its position set by the flag,
  // so it cannot be moved by hand.
  if ((fit || centre) && !PvcTiled(job) && job->rows == 1 && job->columns == 1 && plain && !kind9) move = false;
  // In these layouts the frame shows its selection with the white markers and offers no dragging.
  if (!plain && !kind9) {
    move = edges = corners = false;
    markers = true;
  }
  const PreviewState* s = PvcStateIfAny(job);
  // A picture with negative width or height is flipped. It loses its resize handles and shows
  // markers instead, but can still be movable.
  if (s && (s->picture.right - s->picture.left < 0 || s->picture.bottom - s->picture.top < 0)) {
    edges = corners = false;
    markers = true;
  }
  // Comes last so that layout kind 9 never offers edges, whatever the flags say.
  if (kind9) edges = false;
  for (int i = 0; i < kPreviewHandles; ++i) {
    int32_t c = handles[i].code;
    handles[i].enabled = c == 15 ? move : IsEdge(c) ? edges : IsCorner(c) ? corners : IsMarker(c) ? markers : 0;
  }
}

void PvcDrawXorOutline(HDC dc, const RECT* r) {
  // R2_NOT inverts the pixels under the pen, so a second call with the same rectangle restores
  // them. The null brush leaves the interior alone.
  int rop = SetROP2(dc, R2_NOT);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, r->left, r->top, r->right, r->bottom);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SetROP2(dc, rop);
}

void PvcDrawFrames(DrawSurface* surface, PrintJob* job) {
  PreviewState* s = PvcStateIfAny(job);
  if (!s || !s->frames) return;
  HDC dc = surface->hdc;
  int saved = SaveDC(dc);
  // The handles reach three pixels beyond the frame, so a clip left on the context would cut them;
  // RestoreDC brings it back.
  SelectClipRgn(dc, nullptr);
  bool outlineFrames = !PrintJobIsPlainLayout(job) && job->clientKind != 5;
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 255));
  for (int i = 0; i < s->frameCount; ++i) {
    PreviewFrame& f = s->frames[i];
    // States are refreshed for unselected frames too, before the skip below.
    PvcSetHandleStates(job, f.handles, EntryOfFrame(job, f));
    if (!f.selected) continue;
    if (outlineFrames) {
      HGDIOBJ oldPen = SelectObject(dc, dotted);
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      SetBkMode(dc, TRANSPARENT);
      SetROP2(dc, R2_COPYPEN);
      Rectangle(dc, f.device.left, f.device.top, f.device.right, f.device.bottom);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
    }
    for (const PreviewHandle& h : f.handles) {
      // Code 15 has the whole frame as its box; filling it would cover the picture.
      if (!h.enabled || h.code == 15) continue;
      if (IsMarker(h.code)) {
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, h.box.left, h.box.top, h.box.right, h.box.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
      } else {
        FillRect(dc, &h.box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
    }
  }
  // By now the pen is selected nowhere, as DeleteObject requires; the stock objects need no
  // deleting.
  DeleteObject(dotted);
  RestoreDC(dc, saved);
}

// Returns the code of a handle under the point, or 0. Just selected frames count, and the enabled
// states are worked out anew because the placement flags may have changed since the last paint.
int32_t PvcHitTestFrames(PrintJob* job, int x, int y) {
  PreviewState* s = PvcStateIfAny(job);
  if (!s || !s->frames) return 0;
  for (int i = 0; i < s->frameCount; ++i) {
    PreviewFrame& f = s->frames[i];
    if (!f.selected) continue;
    PvcSetHandleStates(job, f.handles, EntryOfFrame(job, f));
    for (const PreviewHandle& h : f.handles)
      if (h.enabled && Inside(h.box, x, y)) return h.code;
  }
  return 0;
}

// Picks a new current frame after the old one was deselected; -1 when no frame is selected.
void PvcSelectFirstFrame(PreviewState* s) {
  if (!s) return;
  s->selectedFrame = -1;
  for (int i = 0; i < s->frameCount && s->frames; ++i)
    if (s->frames[i].selected) {
      s->selectedFrame = i;
      return;
    }
}

// Returns whether the selection changed. A plain click leaves just the hit frame selected and on
// empty space clears everything; Shift toggles the hit frame and ignores empty space.
bool PvcSelectFrameAt(int x, int y, HWND, PrintJob* job, bool shift) {
  PreviewState* s = PvcStateIfAny(job);
  if (!s || !s->frames) return false;
  int hit = -1;
  // Searched from the end, because a frame drawn later lies on top of earlier ones.
  for (int i = s->frameCount - 1; i >= 0; --i)
    if (Inside(s->frames[i].device, x, y)) {
      hit = i;
      break;
    }
  bool changed = false;
  if (shift) {
    if (hit < 0) return false;
    PreviewFrame& f = s->frames[hit];
    f.selected = !f.selected;
    if (f.selected)
      s->selectedFrame = hit;
    else if (s->selectedFrame == hit)
      PvcSelectFirstFrame(s);
    return true;
  }
  for (int i = 0; i < s->frameCount; ++i) {
    PreviewFrame& f = s->frames[i];
    if (i == hit) {
      if (!f.selected) changed = true;
      f.selected = 1;
      s->selectedFrame = i;
    } else if (f.selected) {
      f.selected = 0;
      changed = true;
      if (s->selectedFrame == i) s->selectedFrame = -1;
    }
  }
  return changed;
}

// Adds the frames that lie entirely within the band and deselects nothing. The last one added
// becomes the current frame; frames already selected do not count as a change.
bool PvcSelectFramesInRect(PrintJob* job, const RECT* band) {
  PreviewState* s = PvcStateIfAny(job);
  if (!s || !s->frames || !band) return false;
  RECT b{std::min(band->left, band->right), std::min(band->top, band->bottom), std::max(band->left, band->right),
         std::max(band->top, band->bottom)};
  auto in = [&](int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
  bool changed = false;
  for (int i = 0; i < s->frameCount; ++i) {
    PreviewFrame& f = s->frames[i];
    if (f.selected) continue;
    if (in(f.device.left, f.device.top) && in(f.device.right, f.device.bottom)) {
      f.selected = 1;
      s->selectedFrame = i;
      changed = true;
    }
  }
  return changed;
}

// Repaints at once instead of waiting for the queue, so that a hit test right after it works with
// freshly placed frames.
void PvcNotifyLayoutPage(HWND window, PrintJob* job) {
  if (HWND page = LayoutPage(window)) PageLayoutRefresh(page, job, 0);
  if (PreviewState* s = PvcState(job)) s->layoutPageRefresh = 1;
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

// Loads the current frame into the picture rectangle, the reverse of what PvcMoveSelectedCells
// does. Plain layouts are left out because there the picture itself is the source of the frame.
void PvcApplySelectedFrame(PrintJob* job) {
  PreviewState* s = PvcStateIfAny(job);
  if (!s || PrintJobIsPlainLayout(job) || !Current(s)) return;
  int32_t sw, sh;
  PvcSheetSize(job, &sw, &sh);
  const PreviewFrame& f = s->frames[s->selectedFrame];
  auto corner = [&](const PsRect& r) {
    // From centre origin with y up to top-left origin with y down. On a 1000 by 2000 sheet a frame
    // with left -200 and top 300 gets left 300 and top 700.
    int left = sw / 2 + r.left, top = sh / 2 - r.top;
    return PsRect{left, top, left + (r.right - r.left), top + (r.top - r.bottom)};
  };
  s->picture = corner(f.logical);
  PsRect bounds = job->pageRect;
  // Client kind 5 takes the natural size from the page's own bounds; other clients use the common
  // page rectangle.
  if (job->clientKind == 5 && job->pageList && f.pageIndex >= 0 && f.pageIndex < job->pageListCount)
    PmGetPageBounds(job, job->pageList[f.pageIndex], &bounds);
  s->natural = corner(bounds);
}

// Applies the change between the current frame and the edited picture to the layout rectangles of
// all selected frames, as a common shift and scale.
void PvcMoveSelectedCells(PrintJob* job) {
  PreviewState* s = PvcStateIfAny(job);
  auto* layout = static_cast<PrintLayout*>(job->layout);
  if (!s || PrintJobIsPlainLayout(job) || s->frameCount <= 0 || !Current(s) || !layout) return;
  int32_t sw, sh;
  PvcSheetSize(job, &sw, &sh);
  const PsRect& p = s->picture;
  PsRect picture{p.left - sw / 2, sh / 2 - p.top, p.right - sw / 2, sh / 2 - p.bottom};
  PreviewFrame& current = s->frames[s->selectedFrame];
  const PsRect& f = current.logical;
  // The shift and the scale are taken before current.logical is overwritten below, since f refers
  // to that same rectangle.
  int dx = picture.left - f.left, dy = picture.top - f.top;
  double fw = f.right - f.left, fh = f.top - f.bottom;
  // A frame 400 wide whose picture is now 600 wide gives 1.5, so a selected cell 200 wide becomes
  // 300. Zero size leaves the scale at 1.
  double sx = fw != 0 ? (picture.right - picture.left) / fw : 1.0;
  double sy = fh != 0 ? (picture.top - picture.bottom) / fh : 1.0;
  current.logical = picture;
  PsRect* rects = layout->side ? layout->backRects : layout->frontRects;
  int count = layout->side ? layout->backRectCount : layout->frontRectCount;
  if (!rects) return;
  for (int i = 0; i < s->frameCount; ++i) {
    const PreviewFrame& frame = s->frames[i];
    // The sequence number is the index into the side's rectangles, so it is checked against that
    // side's count.
    if (!frame.selected || frame.sequence < 0 || frame.sequence >= count) continue;
    PsRect& cell = rects[frame.sequence];
    // Size is measured before the top-left corner moves; the other two edges are then rebuilt from
    // it.
    int w = static_cast<int>((cell.right - cell.left) * sx), h = static_cast<int>((cell.top - cell.bottom) * sy);
    cell.left += dx;
    cell.top += dy;
    cell.right = cell.left + w;
    cell.bottom = cell.top - h;
  }
}

// ---------------------------------------------------------------------------
// Dragging

LPCSTR PvcHandleCursorName(int32_t code) {
  switch (code) {
    case 15: return IDC_SIZEALL;
    case 12: case 3: return IDC_SIZENWSE;
    case 6: case 9: return IDC_SIZENESW;
    case 8: case 2: return IDC_SIZEWE;
    case 4: case 1: return IDC_SIZENS;
    default: return IDC_ARROW;
  }
}

// System cursors loaded without an instance are shared, so repeated loading leaks nothing.
void PvcSetHandleCursor(HWND, int32_t code) { SetCursor(LoadCursorA(nullptr, PvcHandleCursorName(code))); }

// Works out the new rectangle and which of its values changed. On false, out is untouched and the
// caller keeps the last accepted position.
bool PvcDragCompute(PrintJob* job, HWND window, int32_t code, int x, int y, PvcDragResult* out) {
  PreviewState* s = PvcStateIfAny(job);
  if (!s || !out) return false;
  bool proportional = KeepsProportions(job, s);
  int pw = s->picture.right - s->picture.left, ph = s->picture.bottom - s->picture.top;
  double aspect = ph != 0 ? std::fabs(static_cast<double>(pw) / ph) : 0;
  // The distance in sheet units.
  HDC dc = GetDC(window);
  DrawSurface* surface = dc ? SurfWrapDC(dc) : nullptr;
  if (!surface) {
    if (dc) ReleaseDC(window, dc);
    return false;
  }
  PvcSetDragMapping(surface, window, job);
  // Measured from the press and not from the previous move, so rounding does not add up during a
  // long drag.
  POINT p[2] = {s->dragStart, {x, y}};
  SurfDPtoLP(surface, p, p, 2);
  SurfUnwrapDC(surface);
  ReleaseDC(window, dc);
  int dx = p[1].x - p[0].x, dy = p[1].y - p[0].y;
  const PsRect& start = s->dragStartRect;  // left, top, width, height
  int l = start.left, t = start.top, w = start.right, h = start.bottom;
  bool cl = false, ct = false, cw = false, ch = false;
  // Sheet y runs up here, so moving the pointer down makes dy negative and lowers the top value's
  // subtraction into an increase. A left drag of 100 from left 500, width 2000 gives 600 and 1900;
  // the right edge stays at 2500.
  switch (code) {
    case 1: h = h - dy; ch = true; break;
    case 2: w = w + dx; cw = true; break;
    case 3: w = w + dx; h = h - dy; cw = ch = true; break;
    case 4: t = t - dy; h = h + dy; ct = ch = true; break;
    case 6: w = w + dx; t = t - dy; h = h + dy; cw = ct = ch = true; break;
    case 8: l = l + dx; w = w - dx; cl = cw = true; break;
    case 9: l = l + dx; w = w - dx; h = h - dy; cl = cw = ch = true; break;
    case 12: l = l + dx; w = w - dx; t = t - dy; h = h + dy; cl = cw = ct = ch = true; break;
    case 15: l = l + dx; t = t - dy; cl = ct = true; break;
    default: break;
  }
  // Negative sizes are turned positive for the arithmetic and turned back at the end. Left 1000
  // with width -400 becomes left 600 with width 400.
  bool negW = w < 0, negH = h < 0;
  if (negW) {
    w = -w;
    l -= w;
  }
  if (negH) {
    h = -h;
    t -= h;
  }
  bool corner = IsCorner(code);
  if (proportional || corner) {
    int nw = s->natural.right - s->natural.left, nh = s->natural.bottom - s->natural.top;
    int K, L;
    if (proportional) {
      auto muldiv = [](int a, int b, int c) { return c ? static_cast<int>(static_cast<int64_t>(a) * b / c) : 0; };
      // K is the height that suits the width, L the width that suits the height, both through
      // whole percents of the natural size. With 2000 by 1000, a width of 1510 counts as 75
      // percent and gives 750.
      K = muldiv(nh, muldiv(w, 100, nw), 100);
      L = muldiv(nw, muldiv(h, 100, nh), 100);
    } else {
      // A free corner drag keeps the picture's present aspect instead of the natural one.
      L = static_cast<int>(h * aspect);
      K = aspect != 0 ? static_cast<int>(w / aspect) : h;
    }
    bool followWidth = false, followHeight = false;
    // Shrinks whichever side is too long. At aspect 2, 1200 by 500 gives L 1000 and K 600; -200 is
    // less than 100, so the width becomes 1000.
    if (cw && ch)
      (L - w < K - h ? followWidth : followHeight) = true;
    else if (ch)
      followWidth = true;
    else if (cw)
      followHeight = true;
    if (followWidth) {
      // Moves the left edge by the width difference so that the right edge stays put.
      if (cl) l = l - L + w;
      w = L;
      cw = true;
    }
    if (followHeight) {
      if (ct) t = t - K + h;
      h = K;
      ch = true;
    }
  }
  if (cw && w < kPvcMinSize) {
    // With a left handle the right edge is the fixed one: left 5000 and width 2000 become 4460 and
    // 2540, still ending at 7000.
    if (code == 12 || code == 9 || code == 8) l += w - kPvcMinSize;
    w = kPvcMinSize;
  }
  if (ch && h < kPvcMinSize) {
    if (code == 12 || code == 6 || code == 4) t += h - kPvcMinSize;
    h = kPvcMinSize;
  }
  // The picture keeps a part inside the printable area.
  int mx = (job->physicalWidth - job->printableWidth) / 2, my = (job->physicalHeight - job->printableHeight) / 2;
  // Limits one axis so that the picture still reaches the printable area. With margin 100, size
  // 300 and a pure move, an edge at -250 is brought back to -200. A proportional drag is refused
  // instead, because correcting one axis alone would distort it.
  auto limit = [&](int& edge, int& size, bool moves, bool sizes, int margin, int paper) {
    if (moves) {
      int before = edge;
      if (edge < margin - size) edge = margin - size;
      if (edge > paper - margin) edge = paper - margin;
      if (edge != before) {
        if (proportional) return false;
        // A dragged edge keeps the opposite edge where it was.
        if (sizes) size -= edge - before;
      }
    }
    if (sizes && size < margin - edge) {
      if (proportional) return false;
      size = margin - edge;
    }
    return true;
  };
  if (!limit(l, w, cl, cw, mx, job->physicalWidth) || !limit(t, h, ct, ch, my, job->physicalHeight)) return false;
  if (negW) {
    l += w;
    w = -w;
  }
  if (negH) {
    t += h;
    h = -h;
  }
  *out = PvcDragResult{l, t, w, h, cl, ct, cw, ch};
  return true;
}

void PvcDragUpdate(PrintJob* job, HWND window, int32_t code, int x, int y) {
  PvcDragResult r{};
  if (!PvcDragCompute(job, window, code, x, y, &r)) return;
  HWND page = LayoutPage(window);
  // The value is put in the box and EN_CHANGE is sent for it, so the layout page handles the drag
  // like typed input. Missing or disabled boxes are skipped.
  auto write = [&](bool changed, int id, int value) {
    if (!changed || !page) return;
    HWND box = GetDlgItem(page, id);
    if (!box || !IsWindowEnabled(box)) return;
    NbxSetValue(page, id, value, -1);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(box));
  };
  write(r.leftChanged, ID_LEFT, r.left);
  write(r.topChanged, ID_TOP, r.top);
  write(r.widthChanged, ID_WIDTH, r.width);
  write(r.heightChanged, ID_HEIGHT, r.height);
  SendMessageA(window, WM_PAINT, 0, 0);
}

// ---------------------------------------------------------------------------
// The mouse

int32_t PvcDragCode() { return gPvc.dragCode; }
bool PvcBandActive() { return gPvc.band; }
// The corner bitmap handle is carried over, as clearing it would lose the bitmap; everything else
// returns to its defaults.
void PvcResetModuleState() {
  HBITMAP corner = gPvc.corner;
  gPvc = PvcModuleState{};
  gPvc.corner = corner;
}

void PvcMouseDown(HWND window, PrintJob* job, int x, int y, bool shift) {
  PreviewState* s = PvcState(job);
  if (!s) return;
  SetFocus(window);
  int32_t code = PvcHitTestFrames(job, x, y);
  bool justSelected = false;
  // Shift changes the selection even when a handle was hit. After a change the test is repeated,
  // so one press can both select a picture and start dragging it.
  if ((!code || shift) && PvcSelectFrameAt(x, y, window, job, shift)) {
    gPvc.selectionChanged = true;
    justSelected = true;
    PvcNotifyLayoutPage(window, job);
    code = PvcHitTestFrames(job, x, y);
  }
  if (code) {
    // On a mirrored sheet left and right change places, so bits 8 and 2 are swapped: 12 becomes 6
    // and 9 becomes 3, while 15 stays 15.
    if (PvcMirrored(job)) code = (code & ~0xA) | ((code & 8) ? 2 : 0) | ((code & 2) ? 8 : 0);
    gPvc.dragCode = code;
    s->dragStart = POINT{x, y};
    const PsRect& p = s->picture;
    // The right and bottom fields hold width and height here, as PvcDragCompute expects.
    s->dragStartRect = PsRect{p.left, p.top, p.right - p.left, p.bottom - p.top};
    SetCapture(window);
    if (!s->showContentsWhileDragging || s->fullScreen) {
      PvcResetOutlines(s);
      // Outline mode waits for the first move, so a click without movement leaves the normal
      // display alone.
      s->firstMovePending = 1;
    }
    return;
  }
  // The press selected a frame that offers no handle here. A press that cleared the selection also
  // sets justSelected, but then no frame is current and a band starts.
  if (justSelected && Current(s)) return;
  gPvc.band = true;
  gPvc.bandRect = RECT{1, -1, -1, 1};
  gPvc.bandStart = POINT{x, y};
  SetCapture(window);
}

void PvcMouseMove(HWND window, PrintJob* job, int x, int y) {
  PreviewState* s = PvcStateIfAny(job);
  gPvc.lastMouse = POINT{x, y};
  if (gPvc.dragCode && s) {
    if (s->firstMovePending) {
      // Paints the full sheet once more before outlineDrag is set, so the inverted outlines are
      // drawn over a complete picture.
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      s->outlineDrag = 1;
      s->firstMovePending = 0;
    }
    PvcDragUpdate(job, window, gPvc.dragCode, x, y);
  } else if (gPvc.band) {
    // The old band is inverted away before the new one is drawn.
    XorBand(window, gPvc.bandRect);
    gPvc.bandRect = RECT{gPvc.bandStart.x, gPvc.bandStart.y, x, y};
    XorBand(window, gPvc.bandRect);
  } else {
    PvcSetHandleCursor(window, PvcHitTestFrames(job, x, y));
  }
  if (s && s->rulerSet) RulerRefresh(s->rulerSet, POINT{x, y});
}

void PvcMouseUp(HWND window, PrintJob* job, int x, int y) {
  PreviewState* s = PvcStateIfAny(job);
  if (gPvc.dragCode) {
    ReleaseCapture();
    gPvc.dragCode = 0;
    if (s) {
      s->outlineDrag = 0;
      s->firstMovePending = 0;
      if (PvcTiled(job)) {
        // A resized picture may need another number of tiles. When the count changes, the picture
        // goes to the physical offset at its present size.
        job->pageBounds = s->picture;
        int before = job->tileCount;
        PmComputeTiles(job, 1.0);
        if (job->tileCount != before) {
          int w = s->picture.right - s->picture.left, h = s->picture.bottom - s->picture.top;
          s->picture = PsRect{job->physicalOffsetX, job->physicalOffsetY, job->physicalOffsetX + w,
                              job->physicalOffsetY + h};
        }
      }
    }
    // outlineDrag is already cleared, so this paint brings the page contents back.
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  if (gPvc.band) {
    // Removed before any repaint below; inverting after a repaint would leave the band on screen
    // instead.
    XorBand(window, gPvc.bandRect);
    gPvc.bandRect = RECT{gPvc.bandStart.x, gPvc.bandStart.y, x, y};
    if (PvcSelectFramesInRect(job, &gPvc.bandRect)) {
      gPvc.selectionChanged = true;
      PvcNotifyLayoutPage(window, job);
    }
    ReleaseCapture();
    gPvc.band = false;
  }
}
