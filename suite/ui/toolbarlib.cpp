// The plain toolbar library: its state for the process, the bar
// definitions, the per-frame bar lists, lookups and show/hide calls, and the
// tool table through which every item is made.
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "platform/mfc/module.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"
#include "suite/ui/btnimages.h"
#include "suite/ui/toolbar.h"

namespace {

// One LibraryState object, reached through State(), holds what the toolbar functions share for the
// whole process. ToolbarInit takes the tables and loads images, font and cursors; definitions are
// added one by one and looked up by linear search. Live bars sit in lists keyed by frame, where a
// null frame means the main one and a list must be made before its bars can be found.
// ToolbarDestroyBars frees a frame's bars, ToolbarExit the images and definitions. An item comes
// from ToolbarCreateTool and gets its ids, picture and font in ToolbarInitTool.
struct LibraryState {
  BOOL initialised = FALSE;
  // The tool and flyout tables are not copied: they stay the caller's and must outlive their use
  // here.
  const ToolRecord* tools = nullptr;
  int toolCount = 0;
  const FlyoutRecord* flyouts = nullptr;
  int flyoutCount = 0;
  WButtonImageSet* images = nullptr;
  HFONT font = nullptr;  // the dialog font, never deleted here
  HCURSOR cursors[3] = {nullptr, nullptr, nullptr};
  BOOL layoutLocked = FALSE;
  WCategoryRegistry* categories = nullptr;
  CString appName;  // kept; nothing reads it
  std::vector<ToolbarDefinition*> definitions;
  std::map<CFrameWnd*, ToolbarBarList*> lists;
  ToolbarSwitches switches;
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

}  // namespace

ToolbarSwitches& ToolbarGetSwitches() { return State().switches; }

UINT ToolbarDockBarIdOfSide(int side) {
  switch (side) {
    case TB_SIDE_TOP: return TB_DOCK_TOP;
    case TB_SIDE_BOTTOM: return TB_DOCK_BOTTOM;
    case TB_SIDE_LEFT: return TB_DOCK_LEFT;
    case TB_SIDE_RIGHT: return TB_DOCK_RIGHT;
    default: return TB_DOCK_FLOAT;
  }
}

// Reverses ToolbarDockBarIdOfSide; in both directions an unknown value comes out as floating.
int ToolbarSideOfDockBarId(UINT id) {
  switch (id) {
    case TB_DOCK_TOP: return TB_SIDE_TOP;
    case TB_DOCK_BOTTOM: return TB_SIDE_BOTTOM;
    case TB_DOCK_LEFT: return TB_SIDE_LEFT;
    case TB_DOCK_RIGHT: return TB_SIDE_RIGHT;
    default: return TB_SIDE_FLOAT;
  }
}

void ToolbarInit(const ToolRecord* toolTable, int toolCount, UINT largeBitmap, UINT smallBitmap, UINT libLargeBitmap,
                 UINT libSmallBitmap, LPCSTR appName, const FlyoutRecord* flyoutTable, int flyoutCount,
                 WCategoryRegistry* categoryMap, BOOL layoutLocked) {
  LibraryState& s = State();
  s.tools = toolTable;
  s.toolCount = toolTable && toolCount > 0 ? toolCount : 0;
  s.flyouts = flyoutTable;
  s.flyoutCount = flyoutTable && flyoutCount > 0 ? flyoutCount : 0;
  s.categories = categoryMap;
  s.layoutLocked = layoutLocked ? TRUE : FALSE;
  s.appName = appName ? appName : "";
  // A repeated call replaces the image set, so pointers from ToolbarGetImageSet go stale;
  // definitions and bar lists stay.
  delete s.images;
  s.images = new WButtonImageSet;
  s.images->SetCellSizes(24, 24, 16, 16);
  s.images->Load(largeBitmap, smallBitmap, libLargeBitmap, libSmallBitmap);
  s.font = UiGetDialogFont();
  static const UINT cursorIds[3] = {IDC_TB_MOVE, IDC_TB_COPY, IDC_TB_NODROP};
  // ToolbarGetCursor indexes this array by the id minus IDC_TB_MOVE, so the three ids must be
  // consecutive and in this order.
  for (int i = 0; i < 3; ++i) s.cursors[i] = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(cursorIds[i]));
  s.initialised = TRUE;
}

void ToolbarExit() {
  LibraryState& s = State();
  delete s.images;
  s.images = nullptr;
  for (ToolbarDefinition* d : s.definitions) delete d;
  s.definitions.clear();
  s.font = nullptr;
  s.initialised = FALSE;
}

BOOL ToolbarIsInitialised() { return State().initialised; }
BOOL ToolbarIsLayoutLocked() { return State().layoutLocked; }
WButtonImageSet* ToolbarGetImageSet() { return State().images; }
HFONT ToolbarGetFont() { return State().font; }
WCategoryRegistry* ToolbarGetCategoryMap() { return State().categories; }

HCURSOR ToolbarGetCursor(UINT id) {
  if (id < IDC_TB_MOVE || id > IDC_TB_NODROP) return nullptr;
  return State().cursors[id - IDC_TB_MOVE];
}

// ---- definitions ------------------------------------------------------------

void ToolbarAddDefinition(LPCSTR title, UINT barId, const UINT* commandIds, int count, DWORD flags,
                          const POINT* position, int wrapWidth) {
  auto* d = new ToolbarDefinition;
  d->title = title ? title : "";
  d->barId = barId;
  d->predefined = 1;
  d->visible = flags & TB_DEF_VISIBLE;
  d->resetLocked = flags & TB_DEF_RESETLOCKED;
  d->flyoutStyle = flags & TB_DEF_FLYOUT;
  d->menuVisibleOnly = flags & TB_DEF_MENUVISIBLEONLY;
  d->wrapWidth = wrapWidth;
  d->sizeClass = 0;
  // The side bits; a value that names no side docks at the top.
  switch (flags & 0xF00u) {
    case TB_DEF_BOTTOM: d->dockBarId = TB_DOCK_BOTTOM; break;
    case TB_DEF_LEFT: d->dockBarId = TB_DOCK_LEFT; break;
    case TB_DEF_RIGHT: d->dockBarId = TB_DOCK_RIGHT; break;
    case TB_DEF_FLOAT: d->dockBarId = TB_DOCK_FLOAT; break;
    default: d->dockBarId = TB_DOCK_TOP; break;
  }
  // The position applies to the state the bar starts in, and the other state gets a default.
  // TB_DEF_LEFT with 0,40 gives docked 0,40 and floating 100,100. TB_NO_POSITION in docked.y marks
  // a docked place that is not set.
  if (d->dockBarId == TB_DOCK_FLOAT) {
    d->floating = position ? *position : POINT{100, 100};
    d->docked = POINT{0, TB_NO_POSITION};
  } else {
    d->floating = POINT{100, 100};
    d->docked = position ? *position : POINT{0, TB_NO_POSITION};
  }
  // The ids are copied, so the caller's array may be temporary.
  if (commandIds && count > 0) d->ids.assign(commandIds, commandIds + count);
  State().definitions.push_back(d);
}

// Turns separate arguments into the flags of ToolbarAddDefinition. A side it does not know floats
// the bar, whereas unknown side bits there dock it at the top.
void ToolbarDefineBar(LPCSTR title, UINT barId, const UINT* commandIds, int count, BOOL visible, BOOL resetLocked,
                      int side, const POINT* position, int wrapWidth) {
  DWORD flags = (visible ? DWORD(TB_DEF_VISIBLE) : 0u) | (resetLocked ? DWORD(TB_DEF_RESETLOCKED) : 0u);
  switch (side) {
    case TB_SIDE_TOP: flags |= TB_DEF_TOP; break;
    case TB_SIDE_BOTTOM: flags |= TB_DEF_BOTTOM; break;
    case TB_SIDE_LEFT: flags |= TB_DEF_LEFT; break;
    case TB_SIDE_RIGHT: flags |= TB_DEF_RIGHT; break;
    default: flags |= TB_DEF_FLOAT; break;
  }
  ToolbarAddDefinition(title, barId, commandIds, count, flags, position, wrapWidth);
}

int ToolbarDefinitionCount() { return int(State().definitions.size()); }

const ToolbarDefinition* ToolbarDefinitionAt(int index) {
  auto& defs = State().definitions;
  return index >= 0 && index < int(defs.size()) ? defs[size_t(index)] : nullptr;
}

// Ids are not checked for duplicates when definitions are added; the earliest one wins.
const ToolbarDefinition* ToolbarDefinitionById(UINT barId) {
  for (ToolbarDefinition* d : State().definitions)
    if (d->barId == barId) return d;
  return nullptr;
}

BOOL ToolbarFindDefinition(UINT barId, CString* titleOut, UINT** idsOut, int* countOut) {
  const ToolbarDefinition* d = ToolbarDefinitionById(barId);
  if (!d) return FALSE;
  if (titleOut) *titleOut = d->title;
  if (countOut) *countOut = int(d->ids.size());
  // The caller owns this array and frees it with delete[]. A definition without ids still yields
  // an array of one element, with nothing in it to read: the count is 0.
  if (idsOut) {
    *idsOut = new UINT[d->ids.size() ? d->ids.size() : 1];
    if (!d->ids.empty()) std::memcpy(*idsOut, d->ids.data(), d->ids.size() * sizeof(UINT));
  }
  return TRUE;
}

// ---- bar lists ----------------------------------------------------------------

CFrameWnd* ToolbarResolveFrame(CFrameWnd* frame) { return frame ? frame : ToolbarGetMainFrame(); }

ToolbarBarList* ToolbarGetBarList(CFrameWnd* frame) {
  frame = ToolbarResolveFrame(frame);
  if (!frame) return nullptr;
  auto& lists = State().lists;
  auto it = lists.find(frame);
  return it == lists.end() ? nullptr : it->second;
}

ToolbarBarList* ToolbarMakeBarList(CFrameWnd* frame, HWND commandWindow) {
  frame = ToolbarResolveFrame(frame);
  if (!frame) return nullptr;
  auto& lists = State().lists;
  auto it = lists.find(frame);
  if (it != lists.end()) {
    delete it->second;
    lists.erase(it);
  }
  auto* list = new ToolbarBarList;
  list->commandWindow = commandWindow ? commandWindow : frame->m_hWnd;
  lists[frame] = list;
  return list;
}

BOOL ToolbarHasBars(CFrameWnd* frame) { return ToolbarGetBarList(frame) != nullptr; }

void ToolbarDestroyBars(CFrameWnd* frame) {
  frame = ToolbarResolveFrame(frame);
  auto& lists = State().lists;
  auto it = lists.find(frame);
  if (it == lists.end()) return;
  ToolbarBarList* list = it->second;
  // The entry goes first, so a ToolbarForgetBar call made while a bar is destroyed finds nothing
  // and cannot shift the vector being walked.
  lists.erase(it);
  for (WHalvoToolBar* bar : list->bars) {
    bar->m_pOwnerFrame = nullptr;
    if (bar->m_hWnd) bar->DestroyWindow();
    delete bar;
  }
  delete list;
}

// The bar left its frame's list (its object is going).
void ToolbarForgetBar(WHalvoToolBar* bar) {
  // The bar's owner frame is no help here, as ToolbarDestroyBars may have nulled it, so the lists
  // are searched one by one.
  for (auto& entry : State().lists) {
    auto& bars = entry.second->bars;
    for (size_t i = 0; i < bars.size(); ++i) {
      if (bars[i] == bar) {
        bars.erase(bars.begin() + long(i));
        return;
      }
    }
  }
}

// Compares the live window text, so a renamed bar answers to its new title only. Bars without a
// window are skipped here, but ToolbarFindBarById finds them.
WHalvoToolBar* ToolbarFindBar(LPCSTR title, CFrameWnd* frame) {
  ToolbarBarList* list = ToolbarGetBarList(frame);
  if (!list || !title) return nullptr;
  for (WHalvoToolBar* bar : list->bars) {
    if (!bar->m_hWnd) continue;
    CString text = ToolbarWindowText(bar->m_hWnd);
    // Byte for byte, so double-byte characters compare whole.
    if (std::strcmp(text, title) == 0) return bar;
  }
  return nullptr;
}

WHalvoToolBar* ToolbarFindBarById(UINT barId, CFrameWnd* frame) {
  ToolbarBarList* list = ToolbarGetBarList(frame);
  if (!list) return nullptr;
  for (WHalvoToolBar* bar : list->bars)
    if (bar->m_nBarId == barId) return bar;
  return nullptr;
}

BOOL ToolbarShowBarByTitle(LPCSTR title, BOOL show, CFrameWnd* frame) {
  WHalvoToolBar* bar = ToolbarFindBar(title, frame);
  if (!bar) return FALSE;
  bar->ShowBar(show, FALSE);
  return TRUE;
}

BOOL ToolbarShowBarById(UINT barId, BOOL show, CFrameWnd* frame) {
  WHalvoToolBar* bar = ToolbarFindBarById(barId, frame);
  if (!bar) return FALSE;
  bar->ShowBar(show, FALSE);
  return TRUE;
}

// Both arrays end with a 0 id and either may be null. Hiding comes second, so an id in both arrays
// ends up hidden. The layout calls below come once, after the last bar.
void ToolbarShowBars(const UINT* showIds, const UINT* hideIds, CFrameWnd* frame) {
  frame = ToolbarResolveFrame(frame);
  if (!frame) return;
  for (const UINT* p = showIds; p && *p; ++p)
    if (WHalvoToolBar* bar = ToolbarFindBarById(*p, frame)) bar->ShowBar(TRUE, TRUE);
  for (const UINT* p = hideIds; p && *p; ++p)
    if (WHalvoToolBar* bar = ToolbarFindBarById(*p, frame)) bar->ShowBar(FALSE, TRUE);
  frame->RecalcLayout();
  ToolbarRelayoutDocks(frame);
}

BOOL ToolbarIsBarVisibleByTitle(LPCSTR title, CFrameWnd* frame) {
  WHalvoToolBar* bar = ToolbarFindBar(title, frame);
  return bar && bar->IsVisible();
}

BOOL ToolbarIsBarVisibleById(UINT barId, CFrameWnd* frame) {
  WHalvoToolBar* bar = ToolbarFindBarById(barId, frame);
  return bar && bar->IsVisible();
}

// Mode 1 remembers each bar's visibility; any other value puts the remembered state back, so a
// call with 1 must come first.
void ToolbarSaveRestoreVisibility(int mode, CFrameWnd* frame) {
  frame = ToolbarResolveFrame(frame);
  ToolbarBarList* list = ToolbarGetBarList(frame);
  if (!list) return;
  for (WHalvoToolBar* bar : list->bars) {
    if (mode == 1) {
      bar->m_bRememberedVisible = bar->IsVisible();
    } else if (bar->m_hWnd && bar->m_pOwnerFrame) {
      bar->m_pOwnerFrame->ShowControlBar(bar, bar->m_bRememberedVisible, FALSE);
    }
  }
  ToolbarRelayoutDocks(frame);
}

// Gives the lowest id from 1 to 999 that no bar of the frame uses, or 0 when none is left: with 1,
// 2 and 4 taken it is 3. Definitions are not looked at.
UINT ToolbarNextFreeBarId(CFrameWnd* frame) {
  for (UINT id = 1; id <= 999; ++id)
    if (!ToolbarFindBarById(id, frame)) return id;
  return 0;
}

// Tries the loaded prefix with 1, 2 and so on against the window titles of the frame's bars. If
// all 999 are taken it returns FALSE and leaves out unset.
BOOL ToolbarMakeBarTitle(CFrameWnd* frame, CString* out) {
  CString prefix = RtLoadString(IDS_TB_NEW_BAR);
  for (int n = 1; n <= 999; ++n) {
    char title[512];
    std::snprintf(title, sizeof title, "%s%d", (LPCSTR)prefix, n);
    if (!ToolbarFindBar(title, frame)) {
      if (out) *out = title;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ToolbarDeleteBar(WHalvoToolBar* bar) {
  if (!bar || bar->m_bPredefined) return FALSE;
  // Out of the list first, so that no lookup meets a bar half destroyed.
  ToolbarForgetBar(bar);
  if (bar->m_hWnd) {
    HWND floating = bar->IsFloatingBar() ? bar->FloatingFrameWindow() : nullptr;
    if (floating) ::DestroyWindow(floating);
    // Destroying the floating frame also destroys its child windows, the bar's among them, so the
    // handle is tested again.
    if (bar->m_hWnd) bar->DestroyWindow();
  }
  delete bar;
  return TRUE;
}

CWnd* ToolbarDockBarOf(CFrameWnd* frame, int side) {
  frame = ToolbarResolveFrame(frame);
  if (!frame || side < TB_SIDE_TOP || side > TB_SIDE_RIGHT) return nullptr;
  return frame->GetControlBar(ToolbarDockBarIdOfSide(side));
}

// ---- the tool table ---------------------------------------------------------------

const ToolRecord* ToolbarFindTool(UINT commandId) {
  LibraryState& s = State();
  for (int i = 0; i < s.toolCount; ++i)
    if (s.tools[i].commandId == commandId) return &s.tools[i];
  return nullptr;
}

// ToolbarInitTool still has to give the item its ids, picture and font. Null means an unknown
// command or a record without a create function.
WBareToolItem* ToolbarCreateTool(UINT commandId) {
  const ToolRecord* r = ToolbarFindTool(commandId);
  if (!r || !r->create) return nullptr;
  return r->create();
}

BOOL ToolbarInitTool(WHalvoToolBar* bar, WBareToolItem* item, UINT commandId, UINT otherId, BOOL horizontal) {
  const ToolRecord* r = ToolbarFindTool(commandId);
  if (!r || !item) return FALSE;
  // h is the id for a horizontal bar and v the one for a vertical bar. Command 10 with variant 20
  // and no otherId gives h 10 and v 20 when horizontal; when vertical, both become 10, as
  // variantId is not used there.
  UINT h, v;
  if (horizontal) {
    h = commandId;
    v = otherId ? otherId : r->variantId;
  } else {
    v = commandId;
    h = otherId ? otherId : commandId;
  }
  item->Init(bar, horizontal ? 1 : 0, h, v, r->imageRow, r->imageColumn, 0, 0);
  item->SetFont(State().font);
  return TRUE;
}

// Returns FALSE and sets out to 0 when the command has no flyout record; the first matching record
// wins.
BOOL ToolbarFlyoutBarOf(UINT commandId, UINT* out) {
  LibraryState& s = State();
  for (int i = 0; i < s.flyoutCount; ++i) {
    if (s.flyouts[i].buttonId == commandId) {
      if (out) *out = s.flyouts[i].definitionId;
      return TRUE;
    }
  }
  if (out) *out = 0;
  return FALSE;
}

// Same search as ToolbarFlyoutBarOf, but it hands out firstToolId.
BOOL ToolbarFlyoutDefaultTool(UINT commandId, UINT* out) {
  LibraryState& s = State();
  for (int i = 0; i < s.flyoutCount; ++i) {
    if (s.flyouts[i].buttonId == commandId) {
      if (out) *out = s.flyouts[i].firstToolId;
      return TRUE;
    }
  }
  if (out) *out = 0;
  return FALSE;
}
