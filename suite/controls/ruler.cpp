// The tab ruler: the set record, the class and its shared resources, the
// plain entry points, layout and placement, and the value mapping.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/resload.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/rulerpriv.h"
#include "suite/runtime/uires.h"
#include "suite/ui/settings.h"

namespace {

// Keeps the state of a tab ruler made of up to three child windows of one owner (0 vertical, 1
// horizontal, 2 corner) and turns lengths and values into pixels. A set comes from RulerCreate,
// gets its owner, and RulerCreateWindow then makes the windows on it; RulerLayout sizes them and
// RulerPlace puts them in position. Content setters store clamped copies, then compute the page
// areas, the text area from them, and redraw. Pictures, font, pen and metrics are shared by the
// sets through g_shared, which RulerRegister fills and RulerUnregister frees once no set lives.
RulerShared g_shared{};

constexpr double kDefaultResolution = 11811024.0;

bool Valid(const RulerSet* set) { return set != nullptr; }

int ClampCount(int count, int most) { return std::clamp(count, 0, most); }

// Copies a list with its count clamped to the table.
void CopyColumns(RulerColumnList& to, const RulerColumnList& from) {
  // Only the entries below the count are copied. Slots above it keep what an earlier, longer list
  // left there, so readers must go by count.
  to.count = ClampCount(from.count, RULER_MAX_COLUMNS);
  to.uniform = from.uniform;
  for (int i = 0; i < to.count; ++i) to.columns[i] = from.columns[i];
}

void CopyTabs(RulerTabBlock& to, const RulerTabBlock& from) {
  to.count = int16_t(ClampCount(from.count, RULER_MAX_TABS));
  to.reserved = from.reserved;
  for (int i = 0; i < to.count; ++i) to.stops[i] = from.stops[i];
}

// After a content change: the touched page areas, the text area, and every
// window redrawn with erasing.
void ContentChanged(RulerSet* set, UINT flags) {
  // The order matters: the text area is cut out of the page area, so the page area has to be
  // current first. The flags pick which page area is computed (1 horizontal, 2 vertical), but both
  // rulers and the corner are repainted in any case.
  RulerComputePageArea(set, flags);
  RulerComputeTextArea(set);
  RulerRedraw(set, 3, TRUE);
}

// Deletes the pen and the picture lists and clears the shared state but
// the counts; false when a list could not be destroyed.
bool DropResources() {
  // The pen and the picture lists are destroyed here, while the font handle is only forgotten.
  // Both counts are carried across the reset because they track callers and live sets, not
  // resources.
  RulerShared& g = g_shared;
  if (g.dotPen) DeleteObject(g.dotPen);
  bool ok = true;
  for (HIMAGELIST l : {g.tabs, g.markers, g.corner})
    if (l && !ImageList_Destroy(l)) ok = false;
  const int registrations = g.registrations, live = g.liveSets;
  g = RulerShared{};
  g.registrations = registrations;
  g.liveSets = live;
  g.maxTabs = RULER_MAX_TABS;
  return ok;
}

// Drops what is held first, so a repeated call does not leak lists or the pen. On failure the font
// stays null, and RulerRegister takes that as the sign to try again on its next call. A success
// also puts the tab limit back to RULER_MAX_TABS, undoing an earlier RulerSetMaxTabs.
bool InitResources() {
  DropResources();
  RulerShared& g = g_shared;
  HINSTANCE res = WLibGetResourceHandle();
  const COLORREF red = RGB(255, 0, 0);
  // Red is the mask colour, so red pixels of the pictures come out transparent. The markers are
  // also loaded with LR_LOADMAP3DCOLORS, which replaces their standard greys by the system's
  // current 3D colours.
  g.tabs = ImageList_LoadImageA(res, MAKEINTRESOURCEA(RULER_BITMAP_TABS), 8, 1, red, IMAGE_BITMAP, 0);
  g.markers = ImageList_LoadImageA(res, MAKEINTRESOURCEA(RULER_BITMAP_MARKERS), 12, 1, red, IMAGE_BITMAP,
                                   LR_LOADMAP3DCOLORS);
  g.corner = ImageList_LoadImageA(res, MAKEINTRESOURCEA(RULER_BITMAP_CORNER), 17, 1, red, IMAGE_BITMAP, 0);
  auto dropLists = [] {
    for (HIMAGELIST* l : {&g_shared.tabs, &g_shared.markers, &g_shared.corner}) {
      if (*l) ImageList_Destroy(*l);
      *l = nullptr;
    }
  };
  if (!g.tabs || !g.markers || !g.corner) {
    dropLists();
    return false;
  }
  g.font = UiGetSmallFont();
  if (!g.font) {
    dropLists();
    return false;
  }
  // Width 0 gives a pen one pixel wide; GDI draws dotted pens only at that width.
  g.dotPen = CreatePen(PS_DOT, 0, RGB(255, 255, 255));
  g.metrics = RulerMetricsFor(UiGetDialogCharHeight());
  g.maxTabs = RULER_MAX_TABS;
  g.tabLeftRuler = FALSE;
  return true;
}

// While sets live nothing is freed and their number is returned, since their windows draw with
// these handles. Otherwise the result is 1, or 0 when a picture list could not be destroyed.
int FreeResources() {
  if (g_shared.liveSets > 0) return g_shared.liveSets;
  return DropResources() ? 1 : 0;
}

// The class name alone proves nothing, as other code may have registered the same name, so the
// window procedure is compared too.
bool ClassIsOurs(HINSTANCE instance) {
  WNDCLASSA wc{};
  return GetClassInfoA(instance, RULER_CLASS, &wc) && wc.lpfnWndProc == RulerWndProc;
}

// The extra window bytes hold the set pointer at offset 0 and the window index at
// RULER_INDEX_OFFSET. CS_DBLCLKS is needed for double-click messages to arrive. No background
// brush is given, so default processing erases nothing.
ATOM RegisterFor(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = RulerWndProc;
  wc.cbWndExtra = RULER_WINDOW_EXTRA;
  wc.hInstance = instance;
  wc.lpszClassName = RULER_CLASS;
  return RegisterClassA(&wc);
}

// The owner's client rectangle, empty without an owner.
RECT OwnerClient(const RulerSet* set) {
  RECT r{};
  if (set->owner) GetClientRect(set->owner, &r);
  return r;
}

SIZE ClientSize(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The window's rectangle in its parent's client coordinates.
RECT InParent(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  // A null source window stands for screen coordinates, and the rectangle is passed as its two
  // corner points, hence the count of 2.
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Index 1 is horizontal; any other index, the corner's 2 included, answers the vertical value.
// UnitOf follows the same rule.
double& ResolutionOf(RulerSet* set, int index) { return index == 1 ? set->horzResolution : set->vertResolution; }

UNIT_KIND UnitOf(const RulerSet* set, int index) { return index == 1 ? set->horzUnit : set->vertUnit; }

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

RulerShared& RulerGlobals() { return g_shared; }

// Derives all sizes from the character height f with integer division. For f = 13, g is 1 and h is
// 1, giving plain and corner 23 (13 x 1.6 = 20.8, rounded up to 21, plus 2), compact 18, tall 24
// and majorTick 7.
RulerMetrics RulerMetricsFor(int f) {
  RulerMetrics m{};
  m.f = f;
  const int g = std::min(std::max(f, 0) / 8, 1);
  const int h = (f - g) / 8;
  const int wide = int(std::ceil(f * 1.6)) + 2;
  m.plain = wide;
  m.corner = wide;
  m.compact = f + 3 * g + 2;
  m.tall = f + 7 * g + 2 * h + 2;
  m.majorTick = f * 7 / 13;
  m.labelGap = f;
  return m;
}

// The tall flag wins over the layout. Without it layout 2 is compact, and every other layout gets
// the plain thickness.
int RulerThickness(const RulerSet* set) {
  const RulerMetrics& m = g_shared.metrics;
  if (set->tall) return m.tall;
  return set->layout == 2 ? m.compact : m.plain;
}

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3). Values that are not finite or do not
// fit 32 bits become 0 instead of reaching lround, whose result would then be unspecified.
int32_t RulerRound(double value) {
  if (!std::isfinite(value) || value > 2147483647.0 || value < -2147483648.0) return 0;
  return int32_t(std::lround(value));
}

// Reads the pointer from the window's extra bytes. It is null once RulerDestroy has detached the
// window, so callers have to test the result.
RulerSet* RulerFromWindow(HWND window) {
  if (!window) return nullptr;
  return reinterpret_cast<RulerSet*>(GetWindowLongPtrA(window, 0));
}

// The stored index counts only if the set still lists this very window under it. A window that was
// replaced or never entered in the set answers -1.
int RulerWindowIndex(HWND window) {
  RulerSet* set = RulerFromWindow(window);
  if (!set) return -1;
  const int index = int(GetWindowLongA(window, RULER_INDEX_OFFSET));
  return index >= 0 && index <= 2 && set->windows[index] == window ? index : -1;
}

void RulerNotify(RulerSet* set, int code, int value) {
  // Stored before the test for a notify window, so RulerGetNotifyValue is right even without one.
  // SendMessageA returns only after the receiver has run, so the receiver can fetch the value
  // while it handles the message. The id goes in the low word and the code in the high word, each
  // cut to 16 bits.
  set->notifyValue = value;
  if (!set->notify) return;
  SendMessageA(set->notify, RULER_NOTIFY, MAKEWPARAM(WORD(set->notifyId), WORD(code)),
               reinterpret_cast<LPARAM>(set->notify));
}

// The gap after the last column is not counted: two columns of size 100 with gaps of 20 total 220,
// not 240. A count outside the table gives 0, which RulerComputePageArea takes as having no
// columns.
double RulerColumnTotal(const RulerColumnList& list) {
  if (list.count < 1 || list.count > RULER_MAX_COLUMNS) return 0;
  double total = 0;
  for (int i = 0; i < list.count; ++i) {
    total += list.columns[i].size;
    if (i + 1 < list.count) total += list.columns[i].gap;
  }
  return total;
}

// Scales in internal units and rounds once at the end, so a summed length loses less than pieces
// rounded one by one. Flag 1 means horizontal, anything else vertical.
int RulerColumnPixels(const RulerSet* set, UINT flag, double length) {
  const bool h = flag == 1;
  const double scale = h ? set->horzScale : set->vertScale;
  const double res = h ? set->horzResolution : set->vertResolution;
  return RulerRound(UnitFromInternal(UNIT_PIXEL, res, length * scale));
}

double RulerTextResolution(const RulerSet* set) {
  return set->content.textOrientation == 1 ? set->horzResolution : set->vertResolution;
}
double RulerTextScale(const RulerSet* set) {
  return set->content.textOrientation == 1 ? set->horzScale : set->vertScale;
}

// Converts a length only; RulerPosToPixel adds the edge of the text area to make it a position.
int RulerLengthToPixels(const RulerSet* set, double length) {
  return RulerRound(UnitFromInternal(UNIT_PIXEL, RulerTextResolution(set), length * RulerTextScale(set)));
}

int RulerPosToPixel(const RulerSet* set, double position) {
  const int edge = set->content.textOrientation == 1 ? set->textArea.left : set->textArea.top;
  return RulerLengthToPixels(set, position) + edge;
}

// The inverse of RulerPosToPixel: subtract the text area's edge, convert, then take out the scale.
// With the edge at 50, pixel 130 stands for a length of 80 pixels. Going from position to pixel
// and back gives the pixel's position, not necessarily the exact one put in.
int32_t RulerPixelToPos(const RulerSet* set, int pixel) {
  const int edge = set->content.textOrientation == 1 ? set->textArea.left : set->textArea.top;
  const double scale = RulerTextScale(set);
  return RulerRound(UnitToInternal(UNIT_PIXEL, RulerTextResolution(set), pixel - edge) / scale);
}

int32_t RulerCurrentColumnSize(const RulerSet* set) {
  const RulerColumnList& l = set->content.textOrientation == 1 ? set->content.horzColumns : set->content.vertColumns;
  if (l.count >= 1 && l.count <= RULER_MAX_COLUMNS) {
    // The index may lie beyond the last column, as RulerSetColumnIndex checks only for negative
    // values; the last column then stands in for it.
    const int k = std::min(set->currentColumn, l.count - 1);
    return l.columns[k].size;
  }
  const RECT& t = set->textArea;
  const int length = set->content.textOrientation == 1 ? t.right - t.left : t.bottom - t.top;
  // Without columns the text area's own extent is the size. Passing edge plus length lets
  // RulerPixelToPos subtract the edge again, leaving the plain length in internal units.
  return RulerPixelToPos(set, (set->content.textOrientation == 1 ? t.left : t.top) + length);
}

// Computes the page strip of each flagged ruler in that ruler's client coordinates, and skips a
// ruler whose window does not exist. The strip starts at the page origin and is as long as the
// columns; with a column total of 0 it runs on to the client edge.
void RulerComputePageArea(RulerSet* set, UINT flags) {
  if ((flags & 1) && set->windows[1]) {
    RECT r{};
    GetClientRect(set->windows[1], &r);
    r.top += 2;
    r.bottom -= 3;
    POINT o = set->pageOrigin;
    // The page origin is in the view's coordinates and has to be mapped into the ruler window.
    // Without a view it is used as it stands.
    if (set->view) MapWindowPoints(set->view, set->windows[1], &o, 1);
    r.left = o.x;
    const double total = RulerColumnTotal(set->content.horzColumns);
    if (total != 0) r.right = r.left + RulerColumnPixels(set, 1, total);
    set->horzPage = r;
  }
  if ((flags & 2) && set->windows[0]) {
    RECT r{};
    GetClientRect(set->windows[0], &r);
    r.left += 3;
    r.right -= 3;
    POINT o = set->pageOrigin;
    if (set->view) MapWindowPoints(set->view, set->windows[0], &o, 1);
    r.top = o.y;
    const RulerColumnList& l = set->content.vertColumns;
    if (RulerColumnTotal(l) != 0) {
      // Each size and gap is converted and truncated on its own.
      double length = 0;
      for (int i = 0; i < l.count; ++i) {
        // The horizontal page rounds the total once, whereas each piece is truncated here, so
        // equal columns can differ in length. Two columns of 10.6 pixels without a gap make 10 +
        // 10 = 20 here but 21 on the horizontal ruler.
        length += std::trunc(UnitFromInternal(UNIT_PIXEL, set->vertResolution, l.columns[i].size * set->vertScale));
        if (i + 1 < l.count)
          length += std::trunc(UnitFromInternal(UNIT_PIXEL, set->vertResolution, l.columns[i].gap * set->vertScale));
      }
      r.bottom = r.top + RulerRound(length);
    }
    set->vertPage = r;
  }
}

// Narrows the page area to the current column along the text direction. A negative column leaves
// the old area alone, while kind 16 or an empty list takes the whole page. Kind 30 is not treated
// like 16 and does follow the columns.
void RulerComputeTextArea(RulerSet* set) {
  if (set->currentColumn < 0) return;
  const bool horizontal = set->content.textOrientation == 1;
  const RECT page = horizontal ? set->horzPage : set->vertPage;
  const RulerColumnList& l = horizontal ? set->content.horzColumns : set->content.vertColumns;
  if (set->kind == 16 || l.count < 1) {
    set->textArea = page;
    return;
  }
  const int k = std::min(set->currentColumn, l.count - 1);
  double before = 0;
  // Summed as double, because sizes and gaps added as 32-bit integers could overflow.
  for (int i = 0; i < k; ++i) before += double(l.columns[i].size) + l.columns[i].gap;
  const UINT flag = horizontal ? 1 : 2;
  const double scale = horizontal ? set->horzScale : set->vertScale;
  const double res = horizontal ? set->horzResolution : set->vertResolution;
  const int start = RulerColumnPixels(set, flag, before);
  const double width = UnitFromInternal(UNIT_PIXEL, res, l.columns[k].size * scale);
  // The start is rounded but the length truncated. With columns of 100.6 pixels and gaps of 10.6,
  // the second column starts at 111 (from 111.2) and is 100 long, so it ends at page edge + 211.
  // The clamp keeps the conversion to int defined for huge widths.
  const int length = std::isfinite(width) ? int(std::trunc(std::clamp(width, -1e9, 1e9))) : 0;
  RECT t = page;
  if (horizontal) {
    t.left = page.left + start;
    t.right = t.left + length;
  } else {
    t.top = page.top + start;
    t.bottom = t.top + length;
  }
  set->textArea = t;
}

namespace {

// A ruler's values: the pixel of value 0, and their scale, resolution and
// unit.
struct Axis {
  double origin;
  double scale;
  double res;
  UNIT_KIND unit;
};

// In layout 1 the horizontal axis starts at the text area's left and the vertical one at the page
// origin plus the page height, so it refers to the bottom of the page. Other layouts use the zero
// point set by RulerSetOrigin or RulerSetOriginValues.
Axis AxisOf(const RulerSet* set, UINT flag) {
  const bool h = flag == 1;
  Axis a;
  if (set->layout == 1)
    a.origin = h ? set->textArea.left : set->pageOrigin.y + (set->vertPage.bottom - set->vertPage.top);
  else
    a.origin = h ? set->zeroX : set->zeroY;
  a.scale = h ? set->horzScale : set->vertScale;
  a.res = h ? set->horzResolution : set->vertResolution;
  a.unit = h ? set->horzUnit : set->vertUnit;
  return a;
}

}  // namespace

// Unrounded, so that callers can add up positions without collecting rounding errors. With the
// origin at 40, scale 2 and a unit of 96 pixels, value 1 lands on 1 x 2 x 96 + 40 = 232.
double RulerValuePixel(const RulerSet* set, UINT flag, double value) {
  const Axis a = AxisOf(set, flag);
  return UnitConvert(UNIT_PIXEL, a.unit, a.res, value * a.scale) + a.origin;
}

int RulerValueToPixel(const RulerSet* set, UINT flag, double value) {
  return RulerRound(RulerValuePixel(set, flag, value));
}

// Undoes RulerValuePixel in reverse order: origin off, unit converted, scale divided out. In the
// same example pixel 232 gives (232 - 40) / 96 / 2 = 1.
double RulerPixelToValue(const RulerSet* set, UINT flag, double pixel) {
  const Axis a = AxisOf(set, flag);
  return UnitConvert(a.unit, UNIT_PIXEL, a.res, pixel - a.origin) / a.scale;
}

// ---------------------------------------------------------------------------
// Class and life

ATOM RulerRegister() {
  RulerShared& g = g_shared;
  // Counted before any check, so a call that returns 0 counts as well and takes one
  // RulerUnregister to balance.
  ++g.registrations;
  HINSTANCE instance = WLibGetInstance();
  HINSTANCE resource = WLibGetResourceHandle();
  WNDCLASSA existing{};
  if (GetClassInfoA(instance, RULER_CLASS, &existing)) {
    if (!ClassIsOurs(instance)) return 0;
    // Resources freed by an earlier unregistration while the class stayed
    // are made again.
    if (!g.font) InitResources();
    return 1;
  }
  ATOM atom = RegisterFor(instance);
  if (!atom) return 0;
  // Windows looks up a class like this one per module, so it is registered under the resource
  // module too when that is a different one. A failure there does not change the result.
  if (resource && resource != instance && !GetClassInfoA(resource, RULER_CLASS, &existing)) RegisterFor(resource);
  // Missing pictures or font leave the metrics at 0; the class still works.
  InitResources();
  return atom;
}

// Resources go as soon as no set lives, even while registrations remain; the class goes only when
// the count reaches 0. RulerRegister makes the resources again if it finds the class present but
// the font gone.
BOOL RulerUnregister() {
  RulerShared& g = g_shared;
  if (g.registrations > 0) --g.registrations;
  FreeResources();
  if (g.registrations == 0) {
    HINSTANCE instance = WLibGetInstance();
    HINSTANCE resource = WLibGetResourceHandle();
    UnregisterClassA(RULER_CLASS, instance);
    if (resource && resource != instance) UnregisterClassA(RULER_CLASS, resource);
  }
  return TRUE;
}

// The set lives in a global block that stays locked for its whole life, so the pointer remains
// valid until RulerDestroy. The block is zeroed, and only fields whose start value is not 0 are
// set here; -1 marks an unset tracking point, gap part or subdivision count.
RulerSet* RulerCreate() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RulerSet));
  if (!block) return nullptr;
  auto* set = static_cast<RulerSet*>(GlobalLock(block));
  if (!set) {
    GlobalFree(block);
    return nullptr;
  }
  set->block = block;
  set->horzResolution = set->vertResolution = kDefaultResolution;
  set->horzScale = set->vertScale = 1.0;
  set->vertUnit = set->horzUnit = UNIT_INCH;
  set->cornerContent = 1;
  set->kind = 1;
  set->indentMask = 7;
  set->tracking = set->drawnTracking = POINT{-1, -1};
  set->vertSubdivisions = set->horzSubdivisions = -1;
  set->vertStepFactor = set->horzStepFactor = 1.0;
  set->content.textOrientation = 1;
  set->gapPart = -1;
  for (int i = 0; i < 3; ++i) {
    // The three guides start at 100, 300 and 500 pixels, kept in internal units at the horizontal
    // resolution.
    set->guides[i] = RulerRound(UnitToInternal(UNIT_PIXEL, set->horzResolution, 100.0 + 200.0 * i));
    set->savedGuides[i] = set->guides[i];
  }
  set->guideLimits[0] = 0;
  set->guideLimits[1] = RulerRound(UnitToInternal(UNIT_PIXEL, set->horzResolution, 100.0));
  // In internal units, 254,000 to the inch, so guides snap to a thousandth of an inch.
  set->guideSnap = 254.0;
  ++g_shared.liveSets;
  return set;
}

void RulerDestroy(RulerSet* set) {
  if (!Valid(set)) return;
  // Windows that outlive their set no longer reach it.
  for (HWND w : set->windows)
    if (w && IsWindow(w) && RulerFromWindow(w) == set) SetWindowLongPtrA(w, 0, 0);
  if (g_shared.liveSets > 0) --g_shared.liveSets;
  // The handle is stored inside the block itself, so it has to be read out before the block is
  // unlocked and freed. The windows are detached above but not destroyed; that is left to
  // RulerDestroyWindows or to their owner.
  HGLOBAL block = set->block;
  GlobalUnlock(block);
  GlobalFree(block);
}

// Needs the owner set first. The window starts hidden at 1 x 1 pixel, and RulerLayout and
// RulerShow do the rest. The parameters may sit on the stack because the creation messages that
// read them arrive before CreateWindowExA returns.
HWND RulerCreateWindow(RulerSet* set, int index) {
  if (!Valid(set) || index < 0 || index > 2 || !set->owner) return nullptr;
  RulerCreateParams params{set, index};
  return CreateWindowExA(0, RULER_CLASS, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1, set->owner, nullptr,
                         WLibGetInstance(), &params);
}

// ---------------------------------------------------------------------------
// Windows

void RulerSetNotify(RulerSet* set, HWND window, int id) {
  if (!Valid(set)) return;
  set->notify = window;
  // An id of 0 keeps the earlier id, so the window can be changed alone.
  if (id) set->notifyId = id;
}
void RulerSetOwner(RulerSet* set, HWND window) {
  if (Valid(set)) set->owner = window;
}
void RulerSetView(RulerSet* set, HWND window) {
  if (Valid(set)) set->view = window;
}
HWND RulerGetWindow(RulerSet* set, int index) {
  if (!Valid(set) || index < 0 || index > 2) return nullptr;
  return set->windows[index];
}
BOOL RulerHasAllWindows(RulerSet* set) {
  return Valid(set) && set->windows[0] && set->windows[1] && set->windows[2];
}

int RulerDestroyWindows(RulerSet* set, UINT flags) {
  if (!Valid(set)) return 0;
  if ((flags & 1) && set->windows[1]) DestroyWindow(set->windows[1]);
  if ((flags & 2) && set->windows[0]) DestroyWindow(set->windows[0]);
  // The entries are read again after DestroyWindow and nothing in this function clears them, so
  // the step relies on their being emptied while the windows are destroyed. The corner goes only
  // with the last ruler.
  if (!set->windows[0] && !set->windows[1]) {
    if (set->windows[2]) DestroyWindow(set->windows[2]);
    set->state = RULER_STATE_NONE;
  }
  return 0;
}

BOOL RulerShow(RulerSet* set, UINT flags, BOOL show) {
  if (!Valid(set)) return FALSE;
  if (!set->windows[0] && !set->windows[1] && !set->windows[2]) {
    set->state = RULER_STATE_NONE;
    return FALSE;
  }
  const int cmd = show ? SW_SHOW : SW_HIDE;
  BOOL changed = FALSE;
  auto apply = [&](HWND w) {
    if (!w) return;
    // Tests the window's own style bit rather than IsWindowVisible, which would answer no for
    // every child of a hidden owner and so report a wrong change.
    const bool visible = (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0;
    ShowWindow(w, cmd);
    if (visible != bool(show)) changed = TRUE;
  };
  if (flags & 1) apply(set->windows[1]);
  if (flags & 2) apply(set->windows[0]);
  if (flags) apply(set->windows[2]);
  return changed;
}

void RulerInvalidate(RulerSet* set, UINT flags) {
  if (!Valid(set)) return;
  if (flags && set->windows[2]) InvalidateRect(set->windows[2], nullptr, FALSE);
  if ((flags & 2) && set->windows[0]) InvalidateRect(set->windows[0], nullptr, FALSE);
  if ((flags & 1) && set->windows[1]) InvalidateRect(set->windows[1], nullptr, FALSE);
}

// Unlike RulerInvalidate, this paints at once through UpdateWindow. Any nonzero flag takes in the
// corner as well.
void RulerRedraw(RulerSet* set, UINT flags, BOOL erase) {
  if (!Valid(set)) return;
  HWND order[3] = {flags ? set->windows[2] : nullptr, (flags & 2) ? set->windows[0] : nullptr,
                   (flags & 1) ? set->windows[1] : nullptr};
  for (HWND w : order) {
    if (!w) continue;
    InvalidateRect(w, nullptr, erase);
    UpdateWindow(w);
  }
}

// The horizontal ruler spans the owner's width and the vertical one its height, with the corner
// covering their crossing. The flags steer only the first invalidation; RulerPlace then runs for
// both axes, to bring the old placement within the new client area.
int RulerLayout(RulerSet* set, UINT flags) {
  if (!Valid(set) || !set->owner) return 0;
  const RECT c = OwnerClient(set);
  const int t = RulerThickness(set);
  const int w = g_shared.metrics.corner;
  const UINT keep = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (set->windows[1]) SetWindowPos(set->windows[1], nullptr, 0, 0, c.right - c.left, t, keep);
  if (set->windows[0]) SetWindowPos(set->windows[0], nullptr, 0, 0, w, c.bottom - c.top, keep);
  if (set->windows[2]) SetWindowPos(set->windows[2], nullptr, 0, 0, w, t, keep);
  RulerInvalidate(set, flags);
  RulerPlace(set, set->placement, 3);
  return 0;
}

// Flag 1 moves the horizontal ruler along y and flag 2 the vertical one along x; the corner
// follows on the flagged axes. The clamped point is what gets stored, so after the owner shrinks
// and grows again the rulers do not return to their former place.
int RulerPlace(RulerSet* set, POINT point, UINT flags) {
  if (!Valid(set)) return 0;
  POINT p = set->placement;
  if (flags & 1) p.y = point.y;
  if (flags & 2) p.x = point.x;
  const RECT c = OwnerClient(set);
  const int t = RulerThickness(set);
  const int w = g_shared.metrics.corner;
  // One pixel may stick out: with a client width of 400 and a corner of 23, x goes up to 378 and
  // the ruler ends at 401. The lower bound is applied last, so in an owner smaller than the ruler
  // it wins.
  p.x = std::max<LONG>(std::min<LONG>(p.x, c.right - w + 1), c.left);
  p.y = std::max<LONG>(std::min<LONG>(p.y, c.bottom - (t - 1)), c.top);
  const UINT keep = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if ((flags & 1) && set->windows[1]) SetWindowPos(set->windows[1], nullptr, c.left, p.y, 0, 0, keep);
  if ((flags & 2) && set->windows[0]) SetWindowPos(set->windows[0], nullptr, p.x, c.top, 0, 0, keep);
  if (flags && set->windows[2]) {
    RECT now = InParent(set->windows[2]);
    const int x = (flags & 2) ? p.x : now.left;
    const int y = (flags & 1) ? p.y : now.top;
    SetWindowPos(set->windows[2], nullptr, x, y, 0, 0, keep);
  }
  set->placement = p;
  RulerInvalidate(set, 3);
  return 0;
}

// A coordinate whose ruler does not exist is left untouched, so the caller should initialise the
// point.
void RulerGetPlacement(RulerSet* set, POINT* point, UINT flags) {
  if (!Valid(set) || !point) return;
  if ((flags & 1) && set->windows[1]) point->y = set->placement.y;
  if ((flags & 2) && set->windows[0]) point->x = set->placement.x;
}

void RulerGetWindowRect(RulerSet* set, int index, RECT* rect) {
  if (!Valid(set) || !rect) return;
  // The corner answers its nominal size placed at 0,0, whether or not its window exists. The
  // rulers answer screen coordinates, or an empty rectangle without a window.
  if (index == 2) {
    *rect = RECT{0, 0, g_shared.metrics.corner, RulerThickness(set)};
    return;
  }
  *rect = RECT{};
  HWND w = (index == 0 || index == 1) ? set->windows[index] : nullptr;
  if (w) GetWindowRect(w, rect);
}

// A width or height of 0 keeps the present one. Both flagged rulers get the same position, and
// painting is held back until the final redraw.
void RulerMoveWindows(RulerSet* set, UINT flags, int x, int y, int width, int height) {
  if (!Valid(set)) return;
  for (int index : {1, 0}) {
    if (!(flags & (index == 1 ? 1u : 2u)) || !set->windows[index]) continue;
    SIZE now = ClientSize(set->windows[index]);
    SetWindowPos(set->windows[index], nullptr, x, y, width ? width : now.cx, height ? height : now.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  RulerRedraw(set, 3, TRUE);
}

// ---------------------------------------------------------------------------
// Kind and appearance

void RulerSetKind(RulerSet* set, int kind) {
  if (!Valid(set)) return;
  if (kind == 16 || kind == 30) {
    set->kind = kind;
    set->layout = 1;
  } else if (kind == 1) {
    set->kind = 1;
    set->layout = 0;
  }
  set->indentsShown = (kind & 2) != 0;
  set->fourthEnabled = (kind & 4) != 0;
  set->tabsEnabled = (kind & 8) != 0;
  if (set->layout == 1) {
    HWND text = set->content.textOrientation == 1 ? set->windows[1] : set->windows[0];
    // Layout 1 starts with the whole client areas; the next content change computes them from
    // origin and columns again.
    if (text) GetClientRect(text, &set->textArea);
    if (set->windows[1]) GetClientRect(set->windows[1], &set->horzPage);
    if (set->windows[0]) GetClientRect(set->windows[0], &set->vertPage);
  }
  if (kind & (2 | 4 | 8 | 16)) set->cornerTabKind = 1;
  RulerRedraw(set, 3, TRUE);
}

int RulerGetKind(RulerSet* set) { return Valid(set) ? set->kind : 0; }
void RulerSetLayout(RulerSet* set, int layout) {
  if (Valid(set)) set->layout = layout;
}
int RulerGetLayout(RulerSet* set) { return Valid(set) ? set->layout : 0; }
void RulerSetTall(RulerSet* set, BOOL tall) {
  if (Valid(set)) set->tall = tall ? 1 : 0;
}
void RulerShowIndents(RulerSet* set, BOOL show) {
  if (Valid(set)) set->indentsShown = show ? 1 : 0;
}
void RulerEnableTabs(RulerSet* set, BOOL enable) {
  if (Valid(set)) set->tabsEnabled = enable ? 1 : 0;
}
void RulerShowFourthMarker(RulerSet* set, BOOL show) {
  if (Valid(set)) set->fourthEnabled = show ? 1 : 0;
}
void RulerSetIndentMask(RulerSet* set, int mask) {
  if (Valid(set)) set->indentMask = mask;
}
void RulerShowCornerContent(RulerSet* set, BOOL show) {
  if (Valid(set)) set->cornerContent = show ? 1 : 0;
}
void RulerSetCornerBitmap(RulerSet* set, HBITMAP bitmap) {
  // Accepted only while no bitmap is held, so that a handle is not overwritten and lost. To
  // replace one, get the old handle back with RulerTakeCornerBitmap first.
  if (Valid(set) && !set->cornerBitmap) set->cornerBitmap = bitmap;
}
HBITMAP RulerTakeCornerBitmap(RulerSet* set) {
  if (!Valid(set)) return nullptr;
  HBITMAP b = set->cornerBitmap;
  set->cornerBitmap = nullptr;
  return b;
}
void RulerUseOtherMenu(RulerSet* set, BOOL other) {
  if (Valid(set)) set->otherMenu = other ? 1 : 0;
}
void RulerSetDecimalInches(RulerSet* set, BOOL decimal) {
  if (Valid(set)) set->decimalInches = decimal ? 1 : 0;
}
int RulerGetDecimalInches(RulerSet* set) { return Valid(set) ? set->decimalInches : -1; }
// The limit is shared by all sets and lasts until the resources are next dropped or loaded.
void RulerSetMaxTabs(int count) { g_shared.maxTabs = ClampCount(count, RULER_MAX_TABS); }
int RulerGetMaxTabs() { return g_shared.maxTabs; }
int RulerGetCornerTabKind(RulerSet* set) { return Valid(set) ? set->cornerTabKind : 0; }
int RulerGetState(RulerSet* set) { return Valid(set) ? set->state : 0; }

// ---------------------------------------------------------------------------
// Units and mapping

void RulerSetUnit(RulerSet* set, UNIT_KIND kind, UINT flags) {
  if (!Valid(set)) return;
  // A unit is stored only for a ruler whose window exists, so units have to be set after the
  // windows are created. RulerSetPageOrigin keeps the same rule.
  if ((flags & 2) && set->windows[0]) set->vertUnit = kind;
  if ((flags & 1) && set->windows[1]) set->horzUnit = kind;
  RulerInvalidate(set, flags);
}

UNIT_KIND RulerGetUnit(RulerSet* set, int index) { return Valid(set) ? UnitOf(set, index) : 0; }

void RulerSetResolution(RulerSet* set, double horizontal, double vertical) {
  if (!Valid(set)) return;
  // A resolution below 1 or not finite would spoil every pixel conversion, so the default replaces
  // it.
  auto fix = [](double r) { return std::isfinite(r) && r >= 1.0 ? r : kDefaultResolution; };
  ResolutionOf(set, 1) = fix(horizontal);
  ResolutionOf(set, 0) = fix(vertical);
}
void RulerSetScale(RulerSet* set, double horizontal, double vertical) {
  if (!Valid(set)) return;
  // Stored as given. RulerPixelToValue and RulerPixelToPos divide by the scale, so callers must
  // pass nonzero values.
  set->horzScale = horizontal;
  set->vertScale = vertical;
}
void RulerSetStepFactors(RulerSet* set, double horizontal, double vertical) {
  if (!Valid(set)) return;
  set->horzStepFactor = horizontal;
  set->vertStepFactor = vertical;
}
void RulerSetSubdivisions(RulerSet* set, int horizontal, int vertical) {
  if (!Valid(set)) return;
  set->horzSubdivisions = horizontal < 1 ? -1 : horizontal;
  set->vertSubdivisions = vertical < 1 ? -1 : vertical;
}
void RulerSetOrigin(RulerSet* set, POINT point, UINT flags) {
  if (!Valid(set)) return;
  // Here flag 1 selects y and flag 2 selects x, as in RulerPlace; in RulerSetOriginValues flag 1
  // selects x and flag 2 y.
  if (flags & 1) set->zeroY = point.y;
  if (flags & 2) set->zeroX = point.x;
}
void RulerSetOriginValues(RulerSet* set, double x, double y, UINT flags) {
  if (!Valid(set)) return;
  if (flags & 1) set->zeroX = x;
  if (flags & 2) set->zeroY = y;
}
void RulerGetOrigin(RulerSet* set, POINT* point) {
  if (!Valid(set) || !point) return;
  point->x = RulerRound(set->zeroX);
  point->y = RulerRound(set->zeroY);
}
void RulerGetOriginValues(RulerSet* set, double* x, double* y) {
  if (!Valid(set)) return;
  if (x) *x = set->zeroX;
  if (y) *y = set->zeroY;
}
void RulerSetPageOrigin(RulerSet* set, POINT point, UINT flags) {
  if (!Valid(set)) return;
  if ((flags & 1) && set->windows[1]) set->pageOrigin.x = point.x;
  if ((flags & 2) && set->windows[0]) set->pageOrigin.y = point.y;
}
void RulerGetPageOrigin(RulerSet* set, POINT* point) {
  if (Valid(set) && point) *point = set->pageOrigin;
}
int RulerRefresh(RulerSet* set, POINT point) {
  if (!Valid(set)) return 0;
  // Only the idle state takes the new tracking point, so a drag under way is not disturbed. The
  // result is 1 for any set, drawn or not.
  if (set->state == RULER_STATE_IDLE) {
    set->tracking = point;
    RulerDrawTracking(set);
  }
  return 1;
}
void RulerGetDragPoint(RulerSet* set, POINT* point) {
  if (Valid(set) && point) *point = set->dragPoint;
}
int RulerGetNotifyValue(RulerSet* set) { return Valid(set) ? set->notifyValue : 0; }
double RulerToUnit(RulerSet* set, int index, double value) {
  if (!Valid(set)) return 0;
  return UnitFromInternal(UnitOf(set, index), ResolutionOf(set, index), value);
}
double RulerFromUnit(RulerSet* set, int index, double value) {
  if (!Valid(set)) return 0;
  return UnitToInternal(UnitOf(set, index), ResolutionOf(set, index), value);
}

// ---------------------------------------------------------------------------
// Content

void RulerSetVertColumns(RulerSet* set, const RulerColumnList* list) {
  if (!Valid(set) || !list) return;
  CopyColumns(set->content.vertColumns, *list);
  ContentChanged(set, 2);
}
void RulerSetHorzColumns(RulerSet* set, const RulerColumnList* list) {
  if (!Valid(set) || !list) return;
  CopyColumns(set->content.horzColumns, *list);
  ContentChanged(set, 1);
}
void RulerGetHorzColumns(RulerSet* set, RulerColumnList* list) {
  if (!Valid(set) || !list) return;
  CopyColumns(*list, set->content.horzColumns);
}
void RulerGetVertColumns(RulerSet* set, RulerColumnList* list) {
  if (!Valid(set) || !list) return;
  CopyColumns(*list, set->content.vertColumns);
}

namespace {
void SetPacked(RulerSet* set, RulerColumnList& to, int count, int uniform, const RulerColumn* pairs, UINT flag) {
  to.count = ClampCount(count, RULER_MAX_COLUMNS);
  to.uniform = uniform;
  // Without an array the counted columns are set to zero sizes and gaps.
  for (int i = 0; i < to.count; ++i) to.columns[i] = pairs ? pairs[i] : RulerColumn{};
  ContentChanged(set, flag);
}
void FirstColumns(RulerFirstColumns* record, const RulerColumnList& l) {
  record->count = l.count;
  record->uniform = l.uniform;
  // The record takes 8 columns but the count is copied as it is, so a caller may read only the
  // lower of count and 8. Slots past the count can hold columns of an earlier list.
  for (int i = 0; i < 8; ++i) record->columns[i] = l.columns[i];
}
}  // namespace

void RulerSetVertColumnsPacked(RulerSet* set, int count, int uniform, const RulerColumn* pairs) {
  if (Valid(set)) SetPacked(set, set->content.vertColumns, count, uniform, pairs, 2);
}
void RulerSetHorzColumnsPacked(RulerSet* set, int count, int uniform, const RulerColumn* pairs) {
  if (Valid(set)) SetPacked(set, set->content.horzColumns, count, uniform, pairs, 1);
}
void RulerGetFirstColumns(RulerFirstColumns* record, RulerSet* set) {
  if (Valid(set) && record) FirstColumns(record, set->content.horzColumns);
}
void RulerGetFirstColumns2(RulerFirstColumns* record, RulerSet* set) {
  if (Valid(set) && record) FirstColumns(record, set->content.vertColumns);
}

void RulerSetContent(RulerSet* set, const RulerContent* content) {
  if (!Valid(set) || !content) return;
  RulerContent& c = set->content;
  // The lists are copied one by one rather than with the whole structure, because their counts
  // come from the caller and have to be clamped to the tables.
  CopyColumns(c.vertColumns, content->vertColumns);
  CopyColumns(c.horzColumns, content->horzColumns);
  c.userWord = content->userWord;
  c.indents = content->indents;
  c.fourthShown = content->fourthShown;
  c.fourthRect = content->fourthRect;
  CopyTabs(c.tabs, content->tabs);
  c.textOrientation = content->textOrientation;
  ContentChanged(set, 3);
}
void RulerGetContent(RulerContent* content, RulerSet* set) {
  if (Valid(set) && content) *content = set->content;
}
void RulerContentInitOrientation(RulerContent* content) {
  if (content) content->textOrientation = 1;
}
void RulerSetIndents(RulerSet* set, const RulerIndentBlock* indents) {
  if (!Valid(set) || !indents) return;
  set->content.indents = *indents;
  ContentChanged(set, 3);
}
void RulerGetIndents(RulerIndentBlock* indents, RulerSet* set) {
  if (Valid(set) && indents) *indents = set->content.indents;
}
void RulerSetTabBlock(RulerSet* set, const RulerTabBlock* tabs) {
  if (!Valid(set) || !tabs) return;
  CopyTabs(set->content.tabs, *tabs);
  ContentChanged(set, 1);
}
void RulerGetTabBlock(RulerTabBlock* tabs, RulerSet* set) {
  if (Valid(set) && tabs) *tabs = set->content.tabs;
}
void RulerSetUserWord(RulerSet* set, int32_t value) {
  if (Valid(set)) set->content.userWord = value;
}
int32_t RulerGetUserWord(RulerSet* set) { return Valid(set) ? set->content.userWord : 0; }
void RulerSetColumnIndex(RulerSet* set, int index) {
  // Only stores the index; the text area follows when RulerComputeTextArea next runs. Too high an
  // index is kept and cut to the last column at each use.
  if (Valid(set) && index >= 0) set->currentColumn = index;
}
int RulerGetColumnIndex(RulerSet* set) { return Valid(set) ? set->currentColumn : 0; }
void RulerGetVertPageArea(RECT* rect, RulerSet* set) {
  if (Valid(set) && rect) *rect = set->vertPage;
}
void RulerGetHorzPageArea(RECT* rect, RulerSet* set) {
  if (Valid(set) && rect) *rect = set->horzPage;
}
void RulerGetTextArea(RECT* rect, RulerSet* set) {
  if (Valid(set) && rect) *rect = set->textArea;
}

void RulerSetGuides(RulerSet* set, const double marks[3], UNIT_KIND kind) {
  if (!Valid(set) || !marks) return;
  for (int i = 0; i < 3; ++i) set->guides[i] = RulerRound(UnitToInternal(kind, set->horzResolution, marks[i]));
}
void RulerSetGuideLimits(RulerSet* set, const double limits[2], UNIT_KIND kind) {
  if (!Valid(set) || !limits) return;
  for (int i = 0; i < 2; ++i)
    set->guideLimits[i] = RulerRound(UnitToInternal(kind, set->horzResolution, limits[i]));
}
void RulerSetGuideSnap(RulerSet* set, double snap, UNIT_KIND kind) {
  if (Valid(set)) set->guideSnap = UnitToInternal(kind, set->horzResolution, snap);
}
void RulerGetGuides(RulerSet* set, double marks[3], UNIT_KIND kind) {
  if (!Valid(set) || !marks) return;
  const double snap = set->guideSnap;
  // The limits may have been given in either order, and std::clamp requires the lower one first.
  const int32_t lo = std::min(set->guideLimits[0], set->guideLimits[1]);
  const int32_t hi = std::max(set->guideLimits[0], set->guideLimits[1]);
  for (int i = 0; i < 3; ++i) {
    double m = set->guides[i];
    // A snap step of 0 (or one that is not finite) snaps nothing.
    if (std::isfinite(snap) && snap > 0) m = std::floor(m / snap) * snap;
    const int32_t v = std::clamp(RulerRound(m), lo, hi);
    marks[i] = UnitFromInternal(kind, set->horzResolution, v);
  }
}
void RulerGetSavedGuides(RulerSet* set, double marks[3], UNIT_KIND kind) {
  if (!Valid(set) || !marks) return;
  for (int i = 0; i < 3; ++i) marks[i] = UnitFromInternal(kind, set->horzResolution, set->savedGuides[i]);
}

// Adds the text area's offset from the page, horizontally for a nonzero index. Each call adds it
// again and nothing is redrawn, so call it once per conversion; the two shifts below add up in the
// same way.
void RulerShiftFourthMarker(RulerSet* set, int index) {
  if (!Valid(set)) return;
  const int d = index ? set->textArea.left - set->horzPage.left : set->textArea.top - set->vertPage.top;
  set->content.indents.fourth += d;
}
void RulerShiftFirstLine(RulerSet* set) {
  if (Valid(set)) set->content.indents.firstIndent += set->textArea.left;
}
void RulerShiftLeftIndent(RulerSet* set) {
  if (Valid(set)) set->content.indents.leftIndent += set->textArea.left;
}
void RulerRightIndentToWidth(RulerSet* set) {
  if (Valid(set)) set->content.indents.rightIndent = set->textArea.right - set->textArea.left;
}

// Moves the hit tab stop by the drag distance since the previous point, and does nothing without
// flag 1 or a horizontal ruler.
void RulerNudgeTab(RulerSet* set, int x, UINT flags, BOOL movePicture) {
  if (!Valid(set) || !(flags & 1) || !set->windows[1]) return;
  const SIZE client = ClientSize(set->windows[1]);
  POINT drag = set->dragPoint;
  if (set->view) MapWindowPoints(set->view, set->windows[1], &drag, 1);
  // The test needs ruler coordinates, hence the mapping from the view above. Leaving the ruler
  // upwards or downwards sets the shared flag and leaves the stop where it is; coming back inside
  // does not clear the flag here.
  if (drag.y < 0 || drag.y >= client.cy) {
    g_shared.tabLeftRuler = TRUE;
    return;
  }
  RulerTabBlock& t = set->content.tabs;
  const int i = set->tabHit;
  if (i < 0 || i >= t.count) return;
  if (set->dragPoint.x != set->prevDragPoint.x) {
    // The stop's pixel plus the difference of the two drag points: a stop at 130 dragged from 200
    // to 207 goes to 137 and is converted back to a position.
    const int pixel = RulerPosToPixel(set, t.stops[i].position) + (set->dragPoint.x - set->prevDragPoint.x);
    t.stops[i].position = RulerPixelToPos(set, pixel);
  } else if (RulerPosToPixel(set, t.stops[i].position) - set->textArea.left == x) {
    t.stops[i].kind = RulerCornerToKind(set->cornerTabKind);
  }
  if (movePicture) ImageList_DragMove(x, set->dragTop);
}

BOOL RulerGetTabLeftRuler() { return g_shared.tabLeftRuler; }
int RulerNothing() { return 0; }

// Kinds 2 and 3 swap places in the picture order. RulerCornerToKind is the inverse: kind 2 gives
// picture 4, and corner 4 gives kind 2 again. Kinds out of range get picture 1, and corners out of
// range kind 0.
int RulerTabPicture(int kind) {
  static const int pictures[4] = {1, 2, 4, 3};
  return kind >= 0 && kind < 4 ? pictures[kind] : 1;
}
int RulerCornerToKind(int corner) {
  static const int kinds[5] = {0, 0, 1, 3, 2};
  return corner >= 1 && corner <= 4 ? kinds[corner] : 0;
}
