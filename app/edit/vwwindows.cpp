/*
 * Binds each scene view to a pane window and runs its life: making it, opening, sizing, bringing
 * to the front and disposing. A view's rectangle is read back from its window's client area
 * through the port, so each size change ends in TakeRectFromWindow. Opening goes slot, visible
 * window, offscreen picture, then invalidation and fresh object boxes, and a failed offscreen
 * undoes the earlier steps. Hooks in gVwHooks, when set, replace the local pane and slot tables.
 * Disposal lets go of the traced picture, slot and pane entries before the view itself is freed.
 */
#include "app/edit/vwwindows.h"

#include <cstring>

#include "app/edit/viewhooks.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/inert.h"
#include "mac/names.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/resources.h"
#include "mac/text.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "render/viewmap.h"

namespace {

// The module's stand-in for the scene frame's four view panes.
struct PaneRecord {
  HWND window;  // headless, made on first use
  View3D* view;
};
// Indexed by pane number minus one. The view pointers are borrowed: VwForgetViewRecords clears
// them when a view goes, and VwResetPanes destroys windows but no views.
PaneRecord gPanes[kVwPaneCount];

const char kPaneClass[] = "KinraViewPane";

// Used when no hook supplies a table; VwViewSlots runs EngClearViewSlots on it once, tracked by
// gSlotsCleared, before handing it out.
int16_t gSlots[kViewSlotCount] = {0};
// The view that took each slot through VwSetViewOpen: a view disposed of
// gives back only a slot it took here, never one another part set.
View3D* gSlotTakenBy[kViewSlotCount] = {nullptr};
bool gSlotsCleared = false;
// While set, VwSetViewOpen leaves view->shown as it is on a normal open or close, so hidden views
// can still be recognised as open ones.
bool gLayerChange = false;
// Starting values, valid until VwInitPorts has measured the font.
int16_t gLabelFont = 0, gLabelSize = 12, gLabelLineHeight = 16;

bool PaneInRange(int32_t pane) { return pane >= 1 && pane <= kVwPaneCount; }

// The pane windows paint their view from its offscreen picture.
LRESULT CALLBACK PaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The empty BeginPaint/EndPaint pair validates the update region; without it Windows would go on
  // sending WM_PAINT.
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    View3D* view = VwFromHwnd(hwnd);
    if (view) VwRedrawWindowView(view);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The headless panes: the camera pane at the left, the three others as a
// column at its right.
HWND MakePaneWindow(int32_t pane) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PaneProc;
  wc.lpszClassName = kPaneClass;
  RegisterClassA(&wc);  // fails harmlessly when the class exists
  static const RECT kPlace[kVwPaneCount] = {
      {0, 0, 320, 240}, {320, 0, 480, 120}, {320, 120, 480, 240}, {320, 240, 480, 360}};
  const RECT& r = kPlace[pane - 1];
  // WS_POPUP without WS_VISIBLE gives a hidden window with no border or caption, so its client
  // area is the table's full size: 320x240 for pane 1, 160x120 for the others.
  return CreateWindowExA(0, kPaneClass, "", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         nullptr, nullptr, nullptr, nullptr);
}

// Refreshes the window port's rectangle from its window's client area.
void RefreshPortRect(GrafPort* port) {
  // The refresh is a side effect of SetPort; the former port goes back at once so that the
  // caller's drawing target does not change.
  if (!port) return;
  GrafPort* former = TbCurrentPort();
  SetPort(port);
  SetPort(former);
}

// Has to follow every change of the window's size, or the view would go on drawing and mapping
// with its old rectangle.
void TakeRectFromWindow(View3D* view) {
  if (!view || !view->port) return;
  RefreshPortRect(view->port);
  MacRect r;
  EngRECTToMacRect(&view->port->portRect, &r);
  EngSetViewRect(view, &r);
}

HWND WindowOf(const View3D* view) { return view && view->port ? view->port->window : nullptr; }

// The window's outer size for a client area of width x height.
void SizeWindowClient(HWND window, int32_t width, int32_t height) {
  if (!window) return;
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // The frame is outer minus client size and is added to the wanted size. With an outer width of
  // 336, a client width of 320 and 400 wanted, the window becomes 416 wide.
  const int32_t w = (outer.right - outer.left) - (client.right - client.left) + width;
  const int32_t h = (outer.bottom - outer.top) - (client.bottom - client.top) + height;
  SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
}

void ActivateWindow(const View3D* view, bool on) {
  HWND w = WindowOf(view);
  if (w) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}

bool WindowShown(const View3D* view) {
  HWND w = WindowOf(view);
  return w && IsWindowVisible(w);
}

void ErrorNote(int32_t note) {
  if (gVwHooks.errorNote) gVwHooks.errorNote(note);
}

void RebuildMarks() {
  if (gVwHooks.rebuildMarks) gVwHooks.rebuildMarks();
}

// A slot of -1 means none; this test must come before any use of gSlotTakenBy.
bool SlotInRange(int16_t slot) { return slot >= 0 && slot < kViewSlotCount; }

// Gives the slot back whoever took it, as closing does. The slot ends as -1, so a second call
// frees nothing.
void FreeSlot(View3D* view) {
  if (SlotInRange(view->slot)) {
    EngFreeViewSlot(VwViewSlots(), view->slot);
    if (gSlotTakenBy[view->slot] == view) gSlotTakenBy[view->slot] = nullptr;
  }
  view->slot = -1;
}

// For disposal: a slot set elsewhere fails the owner test and stays taken.
void FreeSlotTakenHere(View3D* view) {
  if (SlotInRange(view->slot) && gSlotTakenBy[view->slot] == view) FreeSlot(view);
}

// The title is built from the name field after it was set, not from the argument. That field
// starts with its length byte, and the 32-byte buffer relies on a length of at most 31, leaving
// one byte for the ending zero.
void SetNameAndTitle(View3D* view, ConstStr255Param name) {
  EngSetViewNameField(view->name, name);
  HWND w = WindowOf(view);
  if (w) {
    char text[32];
    std::memcpy(text, view->name + 1, view->name[0]);
    text[view->name[0]] = 0;
    SetWindowTextA(w, text);
  }
}

struct FirstCamera {
  SceneObject* found;
};

// Ends the walk through *control and not through the status, so finding a camera is not reported
// as an error.
EngStatus FindCamera(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  if (o && o->type == kObjCamera) {
    static_cast<FirstCamera*>(user)->found = o;
    *control = kWalkStop;
  }
  return kEngOK;
}

}  // namespace

// --- Panes --------------------------------------------------------------------------

HWND VwPaneWindow(int32_t pane) {
  if (!PaneInRange(pane)) return nullptr;
  if (gVwHooks.paneWindow) return gVwHooks.paneWindow(pane);
  PaneRecord& p = gPanes[pane - 1];
  // The IsWindow test makes a new window when the remembered one was destroyed in the meantime.
  if (!p.window || !IsWindow(p.window)) p.window = MakePaneWindow(pane);
  return p.window;
}

View3D* VwPaneView(int32_t pane) {
  if (!PaneInRange(pane)) return nullptr;
  if (gVwHooks.paneView) return gVwHooks.paneView(pane);
  return gPanes[pane - 1].view;
}

// Only records the pairing: a view that was in the pane before is neither closed nor disposed. A
// null view empties the pane.
void VwSetPaneView(int32_t pane, View3D* view) {
  if (!PaneInRange(pane)) return;
  if (gVwHooks.setPaneView) {
    gVwHooks.setPaneView(pane, view, view ? view->port : nullptr);
    return;
  }
  gPanes[pane - 1].view = view;
}

int32_t VwHasMainFrame() {
  // With the hook set, a window for pane 1 stands for the whole frame.
  if (gVwHooks.paneWindow) return gVwHooks.paneWindow(1) ? 1 : 0;
  return 1;  // the headless panes are always at hand
}

void VwResetPanes() {
  for (PaneRecord& p : gPanes) {
    if (p.window && IsWindow(p.window)) DestroyWindow(p.window);
    p = PaneRecord{};
  }
}

// --- Views and windows ----------------------------------------------------------------

void VwAttachWindow(GrafPort* window, View3D* view) {
  WindowRecord* w = TbWindowPart(window);
  if (!w) return;
  // The kind and the pointer belong together: VwFromWindow casts layerData to a view on the
  // strength of windowKind alone.
  w->windowKind = kVwWindowKind;
  w->layerData = view;
}

View3D* VwFromWindow(GrafPort* window) {
  if (!VwIsViewWindow(window)) return nullptr;
  return static_cast<View3D*>(TbWindowPart(window)->layerData);
}

int32_t VwIsViewWindow(GrafPort* window) {
  WindowRecord* w = window ? TbWindowPart(window) : nullptr;
  return w && w->windowKind == kVwWindowKind ? 1 : 0;
}

View3D* VwFromHwnd(HWND window) {
  if (!window) return nullptr;
  for (View3D* v = EngGetViewList(); v; v = v->next)
    if (WindowOf(v) == window) return v;
  // A view can sit in a pane before it is in the list: VwNewCameraView sets the pane, and
  // VwCreateView appends the view only later.
  for (const PaneRecord& p : gPanes)
    if (p.view && WindowOf(p.view) == window) return p.view;
  return nullptr;
}

GrafPort* VwGetWindow(const View3D* view) { return view ? view->port : nullptr; }
GWorldPtr VwGetOffscreenPort(const View3D* view) { return view ? view->offscreen[0] : nullptr; }
int32_t VwIsNotCameraKind(int16_t kind) { return kind != kViewKindCamera ? 1 : 0; }

int32_t VwGetCurrentView(View3D** out) {
  if (out) *out = EngViewListHead();
  return 0;
}

int32_t VwFindCameraView(View3D* list, View3D** out) {
  for (View3D* v = list; v; v = v->next) {
    if (v->kind == kViewKindCamera) {
      if (out) *out = v;
      return 0;
    }
  }
  if (out) *out = nullptr;
  return kVwNotFound;
}

// The result is null for an empty tree or one without a camera, so callers need no status.
void ObjFindFirstCamera(SceneObject* root, SceneObject** out) {
  FirstCamera user = {nullptr};
  if (root) EngWalkTree(root, FindCamera, &user);
  if (out) *out = user.found;
}

int32_t VwCount(const View3D* list) {
  int32_t n = 0;
  for (const View3D* v = list; v; v = v->next) ++n;
  return n;
}

// --- Geometry -------------------------------------------------------------------------

void VwGetGrowRect(RECT* out, GrafPort* window) {
  if (!out) return;
  *out = RECT{};
  if (!window) return;
  View3D* view = VwFromWindow(window);
  // The view's own rectangle counts only if the view still draws into this very window; otherwise
  // the window is measured like a plain one below.
  if (view && view->port == window) {
    VwGetDrawRect(view, out);
    return;
  }
  *out = window->portRect;
  const uint32_t prefs =
      gRndViewHooks.preferenceBits ? gRndViewHooks.preferenceBits() : kViewDefaultPreferenceBits;
  if (prefs & kVwPrefStrips) out->top = VwStripHeight();
  // The progress takes 13 pixels at the bottom: a port 240 high then ends at 227.
  if (VwProgressShownFor(window)) out->bottom -= 13;
}

void VwGetWindowBounds(RECT* out, const View3D* view) {
  if (!out) return;
  *out = RECT{};
  if (!view || !view->port) return;
  // Refreshed first, so a window resized since the last drawing gives its present size.
  RefreshPortRect(view->port);
  *out = view->port->portRect;
  HWND w = WindowOf(view);
  // Without a window the answer stays in port coordinates; with one whose client corner is at
  // (100, 50), a 320x240 port becomes {100, 50, 420, 290}.
  if (!w) return;
  POINT a = {out->left, out->top}, b = {out->right, out->bottom};
  ClientToScreen(w, &a);
  ClientToScreen(w, &b);
  *out = RECT{a.x, a.y, b.x, b.y};
}

void VwSyncViewRect(View3D* view, const RECT* rect) {
  (void)rect;  // the window keeps its size
  if (!view || !view->port) return;
  TbSetWindowKindFlag(view->port, 7, 0);
  TakeRectFromWindow(view);
}

// --- Life of views -----------------------------------------------------------------------

View3D* VwCreateDefaultViews(View3D** list, Bookmark bookmarks, uint32_t kinds) {
  // Works in two passes: first all views are made and appended, then they are put in panes and
  // opened. A view that cannot be made therefore leaves the panes as they were.
  if (!list || !VwHasMainFrame()) return nullptr;
  struct Place {
    int16_t kind;
    int32_t pane;
  };
  static const Place kPlaces[3] = {{1, 2}, {2, 4}, {3, 3}};
  View3D* made[3] = {nullptr, nullptr, nullptr};
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    // Bit n of kinds asks for kind n: 10 (bits 1 and 3) makes kind 1 in pane 2 and kind 3 in pane
    // 3.
    if (!(kinds & (1u << kPlaces[i].kind))) continue;
    HWND w = VwPaneWindow(kPlaces[i].pane);
    View3D* v = w ? EngNewView(kPlaces[i].kind, nullptr, w) : nullptr;
    if (!v) {
      ok = false;
      break;
    }
    made[i] = v;
    VwSetTitleFromMenu(v, kPlaces[i].kind);
    v->kind = kPlaces[i].kind;
    BkmNameView(v, kPlaces[i].kind, bookmarks);
    TakeRectFromWindow(v);
    EngAppendView(list, v);
  }
  View3D* first = nullptr;
  if (ok) {
    for (int i = 0; i < 3; ++i) {
      if (!made[i]) continue;
      if (!first) first = made[i];
      VwSetPaneView(kPlaces[i].pane, made[i]);
    }
    // In single-view mode the views are made and placed but stay closed.
    if (!TbTestModeFlags(kVwModeSingleView)) {
      for (int i = 0; i < 3 && ok; ++i) ok = !made[i] || VwSetViewOpen(made[i], 1) != 0;
    }
  }
  // This is null as well when kinds names none of the three places.
  if (ok) return first;
  for (View3D*& v : made) {
    if (!v) continue;
    // Each view made was also appended, so it has to leave the list before it is freed, or the
    // list would point at a dead record.
    EngUnlinkView(list, v);
    VwDisposeView(&v);
  }
  return nullptr;
}

// The new view is in its pane but neither in a list nor open; the caller does both.
View3D* VwNewCameraView(ConstStr255Param name, Bookmark bookmarks, int32_t pane, HWND window) {
  View3D* v = window ? EngNewView(kViewKindCamera, nullptr, window) : nullptr;
  if (!v) return nullptr;
  VwSetPaneView(pane, v);
  v->flags |= kViewShadedBit15;
  TakeRectFromWindow(v);
  BkmNameView(v, kViewKindCamera, bookmarks);
  // Set after BkmNameView, so a given name wins over whatever that call put there.
  if (name) SetNameAndTitle(v, name);
  v->kind = kViewKindCamera;
  return v;
}

SceneObject* VwNewCameraWithView(ConstStr255Param name, Bookmark bookmarks, int32_t pane, HWND window,
                                 View3D** outView) {
  if (outView) *outView = nullptr;
  SceneObject* o = EngNewObject(kObjCamera);
  if (!o) return nullptr;
  View3D* v = VwNewCameraView(name, bookmarks, pane, window);
  // Only the low 16 bits of the answer tell success.
  bool ok = v && (EngAttachCameraBlock(o, v) & 0xFFFF) != 0;
  if (ok) {
    o->flagsA |= kObjMarkerBuilt;
    ok = EngPlaceCameraObject(o, v) == kEngOK;
  }
  if (ok) {
    if (name) EngSetViewNameField(o->name, name);
    ok = EngSetKeyNow(o) != 0;
  }
  if (!ok) {
    // The object lets go of the view first: the view is disposed here, once.
    if (EngGetAttachment(o, kAttachCamera)) EngFreeAttachment(o);
    EngDeleteObjectChain(o);
    // Done through VwSetPaneView because a hooked pane table is not reached by VwDisposeView,
    // which clears only the local one.
    if (v && VwPaneView(pane) == v) VwSetPaneView(pane, nullptr);
    VwDisposeView(&v);
    return nullptr;
  }
  v->camera = o;
  if (outView) *outView = v;
  return o;
}

View3D* VwCreateView(View3D** list, Bookmark bookmarks) {
  if (!list || !VwHasMainFrame()) return nullptr;
  HWND w = VwPaneWindow(1);
  if (!w) return nullptr;
  Str255 name;
  TbDefaultObjectName(kObjCamera, name);
  View3D* v = nullptr;
  SceneObject* camera = VwNewCameraWithView(name, bookmarks, 1, w, &v);
  if (!camera) return nullptr;
  EngAppendView(list, v);
  // The answer is not passed on: a view that could not be opened stays in the list, closed, and is
  // still returned.
  VwSetViewOpen(v, 1);
  TakeRectFromWindow(v);
  return v;
}

int32_t VwSetViewOpen(View3D* view, int32_t open) {
  if (!view) return 0;
  int32_t result = 1;
  if (open) {
    // A view that holds a slot keeps it; taking a second would lose one.
    const int16_t slot = view->slot >= 0 ? view->slot : EngAllocViewSlot(VwViewSlots());
    // With no free slot nothing has been changed yet, so there is nothing to undo.
    if (slot < 0) return 0;
    if (!gLayerChange) view->shown = 1;
    view->slot = slot;
    if (SlotInRange(slot)) gSlotTakenBy[slot] = view;
    // The high bit means Shift is down now. The window is resized before VwEnsureOffscreen, so the
    // picture is made for the final size.
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) {
      SizeWindowClient(WindowOf(view), kVwShiftOpenSize, kVwShiftOpenSize);
      TakeRectFromWindow(view);
    }
    ActivateWindow(view, true);
    // On failure the window is hidden again, the slot goes back and shown becomes 0 even during a
    // layer change, so a later VwActivateViews does not retry this view.
    if (VwEnsureOffscreen(view) != noErr) {
      ActivateWindow(view, false);
      ErrorNote(kVwNoteOpenFailed);
      view->shown = 0;
      FreeSlot(view);
      result = 0;
    } else {
      EngInvalidateView(view);
      // The objects' screen boxes must be made for this view, or its drawing would skip them.
      EngRedrawObjectInView(view, EngGetSceneRoot());
      RebuildMarks();
    }
  } else {
    FreeSlot(view);
    if (!gLayerChange) view->shown = 0;
    ActivateWindow(view, false);
  }
  TbSetWindowTitleFlag(nullptr, view->name, view->shown);
  return result;
}

void VwActivateViews(View3D* list, int32_t show) {
  const bool want = show != 0;
  // A view read with its document is marked open and put in a pane whose
  // window is already shown, but holds no slot until it is opened: showing
  // opens it like a view whose window is hidden.
  auto differs = [want](const View3D* v) {
    // Views with shown 0 never differ and are left alone. For want true, a visible window with
    // slot -1 differs; with a valid slot it does not.
    return v->shown == 1 && (WindowShown(v) != want || (want && !SlotInRange(v->slot)));
  };
  View3D* remembered = nullptr;
  int32_t count = 0;
  for (View3D* v = list; v; v = v->next) {
    ++count;
    // The first differing view is noted before the loop below, since once opened it no longer
    // differs.
    if (want && !remembered && differs(v)) remembered = v;
  }
  // From the last view of the list to the first.
  for (int32_t i = count - 1; i >= 0; --i) {
    // The list links only forwards, so each step walks again from its head; VwSetViewOpen does not
    // reorder it.
    View3D* v = list;
    for (int32_t k = 0; k < i; ++k) v = v->next;
    if (differs(v)) {
      VwSetViewOpen(v, show ? 1 : 0);
    } else if (want && v->shown == 1) {
      // Already open over the panes (a new document's views): they show
      // the scene now current, whose objects' screen boxes were never made
      // for them.  Drawn with none, the views skip every object.
      EngRedrawObjectInView(v, EngGetSceneRoot());
      EngInvalidateView(v);
    }
  }
  if (want && remembered) VwBringToFront(remembered);
}

// Set it before hiding views for a while: they keep shown at 1, and VwActivateViews can find and
// open them again.
void VwSetLayerChange(int32_t on) { gLayerChange = on != 0; }
int32_t VwLayerChange() { return gLayerChange ? 1 : 0; }

void VwBringToFront(View3D* view) {
  View3D* head = EngGetViewList();
  if (!view || head == view) return;
  EngBringViewToFront(&head, view);
  EngSetViewList(head);
  // While a view is being drawn, the display settings, slot and mapping belong to that drawing, so
  // only the list order changes then.
  if (!TbTestModeFlags(MODE_VIEW_DRAWING)) {
    EngSetDisplaySettings(&view->display);
    RndHookSetDragOrigin((int16_t)(view->rect.right - view->rect.left),
                         (int16_t)(view->rect.bottom - view->rect.top));
    EngSetCurrentViewSlot(view->slot);
    RndSetupViewMapping(view->rect, view->kind);
  }
  RebuildMarks();
}

void VwActivateWindow(GrafPort* window, int32_t active) {
  View3D* view = VwFromWindow(window);
  if (!view) return;
  // During loading an activation leaves the view order alone; the picture is repainted in either
  // case, also on deactivation.
  if (active && !TbTestModeFlags(MODE_LOADING)) VwBringToFront(view);
  VwRedrawWindowView(view);
}

void VwResize(GrafPort* window, int32_t width, int32_t height) {
  View3D* view = VwFromWindow(window);
  if (!view || !view->port) return;
  // A width or height of zero or less becomes 1, so the offscreen is never asked for an empty
  // size.
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;
  HWND w = WindowOf(view);
  // The client size to return to if the new offscreen cannot be made.
  RECT former = {0, 0, 0, 0};
  if (w) GetClientRect(w, &former);
  SizeWindowClient(w, width, height);
  TakeRectFromWindow(view);
  GrafPort* saved = TbCurrentPort();
  // InvalRect works on the current port, hence the switch and the restore around it.
  SetPort(view->port);
  InvalRect(&view->port->portRect);
  SetPort(saved);
  EngInvalidateView(view);
  if (VwEnsureOffscreen(view) != noErr) {
    SizeWindowClient(w, former.right - former.left, former.bottom - former.top);
    TakeRectFromWindow(view);
    ErrorNote(kVwNoteResizeFailed);
    return;
  }
  // The screen boxes follow from the view's rectangle and are stale after a new size. The failing
  // path above skips this because the old size is back.
  EngRedrawObjectInView(view, EngGetSceneRoot());
  RebuildMarks();
}

void VwSetTitleFromMenu(View3D* view, int16_t item) {
  if (!view) return;
  Str255 text;
  TbGetString(kVwTxtMenuBase + item, text);  // @text 10101-10103
  SetNameAndTitle(view, text);
}

void VwSetCameraBlock(View3D* view, const DisplaySettings* block) {
  if (!view || !block) return;
  view->display = *block;
  EngInvalidateView(view);
  EngRedrawObjectInView(view, EngGetSceneRoot());
  RebuildMarks();
  // The camera object moved with the view, so its drawings in the other
  // views are stale too.
  VwSyncCameraObject(view, 1);
  // The key is set last, once VwSyncCameraObject has moved the object to the new camera position.
  if (view->camera && view->kind == kViewKindCamera) EngSetKeyAtCurrentTime(view->camera, 0x2200);
}

void VwSyncCameraObject(View3D* view, int32_t redraw) {
  if (!view || view->kind != kViewKindCamera || !view->camera) return;
  EngPlaceCameraObject(view->camera, view);
  if (redraw) EngInvalidateObjectInViews(view->camera);
}

// Takes over the picture: it is kept in the view's slot, or killed here when there is no slot or
// port. A null picture just erases the former one.
void VwSetFeedback(View3D* view, Picture picture) {
  Picture* slot = VwFeedbackSlot(view);
  if (!slot || !view->port) {
    if (picture) KillPicture(picture);
    return;
  }
  GrafPort* former = TbCurrentPort();
  SetPort(view->port);
  const RECT all = view->port->portRect;
  if (picture) DrawPicture(picture, &all);
  // Both were recorded in an inverting pen mode: drawing the former one
  // again erases it.
  if (*slot) {
    DrawPicture(*slot, &all);
    KillPicture(*slot);
  }
  *slot = picture;
  if (former) SetPort(former);
}

Picture VwGetFeedback(View3D* view) {
  Picture* slot = VwFeedbackSlot(view);
  return slot ? *slot : nullptr;
}

void VwClearFeedback(View3D* list) {
  for (View3D* v = list; v; v = v->next) {
    Picture* slot = VwFeedbackSlot(v);
    if (!slot || !*slot) continue;
    // Without a port there is nothing on screen to erase, and the picture is only freed. Otherwise
    // the port is left in kPenModeCopy, whatever its mode was.
    if (v->port) {
      GrafPort* former = TbCurrentPort();
      SetPort(v->port);
      PenMode(7);
      const RECT all = v->port->portRect;
      DrawPicture(*slot, &all);
      PenMode(kPenModeCopy);
      if (former) SetPort(former);
    }
    KillPicture(*slot);
    *slot = nullptr;
  }
}

// The view's own present name counts as free, so renaming it to the same name passes. Without a
// view only view names are compared, not object names.
int32_t ObjNameIsFree(ConstStr255Param name, View3D* view) {
  if (view && !EngObjectNameUnique(name, view->camera)) return 0;
  View3D* found = EngFindViewByName(name);
  return !found || found == view ? 1 : 0;
}

// Removes what this module remembers of the view but does not free it; the view must still be
// valid, as its slot is read.
void VwForgetViewRecords(View3D* view) {
  if (!view) return;
  FreeSlotTakenHere(view);
  for (PaneRecord& p : gPanes)
    if (p.view == view) p.view = nullptr;
  VwForgetView(view);
}

void VwDisposeView(View3D** view) {
  if (!view || !*view) return;
  // These two calls need the live view, so they come before EngDisposeView. A listed view is
  // unlinked by the caller first.
  VwForgetPendingTrace(*view);
  VwForgetViewRecords(*view);
  EngDisposeView(view);
}

int16_t* VwViewSlots() {
  if (gVwHooks.viewSlots) {
    int16_t* table = gVwHooks.viewSlots();
    // A hook that answers null falls through to the local table.
    if (table) return table;
  }
  if (!gSlotsCleared) {
    EngClearViewSlots(gSlots);
    gSlotsCleared = true;
  }
  return gSlots;
}

// --- Start-up -----------------------------------------------------------------------------

void VwInitPorts() {
  GrafPort* port = TbCurrentPort();
  const int16_t savedFont = port ? port->txFont : 0, savedSize = port ? port->txSize : 0;
  gLabelFont = 0;   // the system font
  gLabelSize = 12;  // and its size
  TextFont(gLabelFont);
  TextSize(gLabelSize);
  FontInfo info = {0, 0, 0, 0};
  GetFontInfo(&info);
  if (info.ascent + info.descent > 0) {
    // One pixel is added between lines: ascent 12 and descent 3 give 16.
    gLabelLineHeight = (int16_t)(info.ascent + info.descent + 1);
  } else {
    // Without font metrics the line takes the size and a pixel.
    gLabelLineHeight = (int16_t)(gLabelSize + 1);
  }
  // Measuring changed the current port's font and size; they are put back for whoever draws next.
  if (port) {
    TextFont(savedFont);
    TextSize(savedSize);
  }
  // The kind icons 1000, 1002 and 1004 are drawn by number (gVwHooks.drawIcon),
  // which loads them.
}

void VwShutdown() {}

int16_t VwLabelFont() { return gLabelFont; }
int16_t VwLabelSize() { return gLabelSize; }
int16_t VwLabelLineHeight() { return gLabelLineHeight; }
