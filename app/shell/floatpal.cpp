// The floating layer window and its surface list.
#include "app/shell/floatpal.h"

#include <cstring>

#include "app/edit/notify.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/utilities.h"
#include "platform/base/byteorder.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/prefs.h"

namespace {

TbFloaterHooks gHooks = {};
WindowPtr gPort = nullptr;
HWND gGroup = nullptr;
int32_t gPlaced = 0;
int32_t gListening = 0;

// Every notification that can change what the window shows.
constexpr int32_t kRefreshEvents[] = {4, 7, 11, 12, 14, 15, 16, 17, 20};

int32_t RefreshListener(int16_t, void*) {
  TbRefreshFloatingPalette();
  return 0;
}

// The placement block's rectangle: left, top, right, bottom after the open word.
RECT PlacementRect(const uint8_t* p) {
  return RECT{(LONG)(int32_t)LoadLE32(p + 4), (LONG)(int32_t)LoadLE32(p + 8), (LONG)(int32_t)LoadLE32(p + 12),
              (LONG)(int32_t)LoadLE32(p + 16)};
}

bool ListAlive(HWND list) { return list && IsWindow(list); }

void AddText(HWND list, int32_t text) {
  Str255 s;
  TbGetString(text, s);
  if (s[0] == 0) return;
  char c[256];
  std::memcpy(c, s + 1, s[0]);
  c[s[0]] = 0;
  SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)c);
}

// Surfaces of kinds 0 and 3; a temporary blend's length byte 255 is a mark,
// not a name, so it is left out.
bool Listed(Surface s) { return s && ((*s)->type == 0 || (*s)->type == 3) && (*s)->name[0] != 255; }

// Whether the list holds the two header items and then, in order, the
// scene's listed surfaces.
bool ListShowsSceneSurfaces(HWND list) {
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  if (count < 2) return false;
  LRESULT at = 2;
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) {
    if (!Listed(s)) continue;
    if (at >= count) return false;
    const int n = (*s)->name[0] > 31 ? 31 : (*s)->name[0];
    char text[256] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, (WPARAM)at, 0) != n) return false;
    SendMessageA(list, LB_GETTEXT, (WPARAM)at, (LPARAM)text);
    if (std::memcmp(text, (*s)->name + 1, (size_t)n) != 0) return false;
    ++at;
  }
  return at == count;
}

void Controls(HWND* combo, HWND* list, HWND* third) {
  *combo = *list = *third = nullptr;
  if (gHooks.controls && gGroup) gHooks.controls(gGroup, combo, list, third);
}

}  // namespace

void TbSetFloaterHooks(const TbFloaterHooks* hooks) { gHooks = hooks ? *hooks : TbFloaterHooks{}; }
const TbFloaterHooks& TbGetFloaterHooks() { return gHooks; }

int32_t TbCreateFloatingPalette() {
  if (gGroup && IsWindow(gGroup)) return 0;
  if (gGroup) {
    // The group window went without us (its owner closed it): the window
    // is missing and is made again.
    if (gPort) DisposeWindow(gPort);
    gPort = nullptr;
    gGroup = nullptr;
    gPlaced = 0;
  }
  HWND frame = TbSceneFrameWindow();
  if (!frame || !gHooks.createGroupRollup) return 0;
  WindowPtr port = NewWindow(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0);
  if (!port) return 0;
  HWND group = gHooks.createGroupRollup(frame);
  if (!group) {
    // The idle handler tries again.
    DisposeWindow(port);
    return 0;
  }
  gPort = port;
  gGroup = group;
  gPlaced = 0;
  if (PrefsRestoreToolWindows()) {
    uint8_t place[kPrefsPlaceSize];
    PrefsGetFloaterPlace(place);
    RECT stored = PlacementRect(place);
    RECT screen;
    TbGetScreenBounds(&screen);
    RECT cut;
    // A record that never stored the window (or a place off the screen)
    // leaves nothing to restore: the window keeps the place its group gave
    // it rather than shrinking to nothing in the screen's corner.
    if (SectRect(&stored, &screen, &cut)) {
      MoveWindow(group, cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top, TRUE);
      gPlaced = 1;
    }
  }
  TbAttachPortWindow(port, nullptr, group);
  if (!gListening) {
    for (int32_t event : kRefreshEvents) NtfAddListener(event, RefreshListener);
    gListening = 1;
  }
  PrefsReopenToolWindows();
  return 1;
}

void TbDisposeFloatingPalette() {
  if (gPort) DisposeWindow(gPort);
  gPort = nullptr;
  if (gGroup && gHooks.destroyGroupRollup) gHooks.destroyGroupRollup(gGroup);
  gGroup = nullptr;
  gPlaced = 0;
  gListening = 0;
}

int32_t TbFloatingPaletteExists() { return gGroup && IsWindow(gGroup) ? 1 : 0; }

int32_t TbFloatingPaletteVisible() { return gGroup && IsWindow(gGroup) && IsWindowVisible(gGroup) ? 1 : 0; }

void TbGetFloatingPaletteRect(RECT* out) {
  if (!out) return;
  *out = RECT{0, 0, 0, 0};
  if (gGroup) GetWindowRect(gGroup, out);
}

int32_t TbFloatingPalettePlaced() { return gPlaced; }

HWND TbFloatingPaletteWindow() { return gGroup; }

void TbShowFloatingPalette(const uint8_t* placement) {
  if (!gGroup || !gHooks.rollupManagerExists || !gHooks.rollupManagerExists()) return;
  const RECT r = placement ? PlacementRect(placement) : RECT{0, 0, 0, 0};
  if (gPlaced || EmptyRect(&r)) {
    if (gHooks.showThroughManager) gHooks.showThroughManager(kFloaterRollupId);
  } else {
    SetWindowPos(gGroup, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    MoveWindow(gGroup, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    if (gHooks.detachFromGroup) gHooks.detachFromGroup(gGroup);
  }
  gPlaced = 1;
}

void TbRefreshFloatingPalette() {
  if (!gGroup) return;
  SceneObject* taken = EngSelectionCount() == 1 ? EngGetSelected(1) : nullptr;
  HWND combo, list, third;
  Controls(&combo, &list, &third);
  if (combo) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    Str255 s;
    TbGetString(kTxtSurfaceLibraries, s);
    char c[256];
    std::memcpy(c, s + 1, s[0]);
    c[s[0]] = 0;
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)c);
    if (gHooks.addLibraryFiles) gHooks.addLibraryFiles(combo);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
  // The list's place is kept: a refresh (after every change of the scene
  // or the selection) neither scrolls the list nor refills one that shows
  // the same surfaces, so that the item under the pointer stays the one
  // the user aims at.
  const LRESULT top = list ? SendMessageA(list, LB_GETTOPINDEX, 0, 0) : LB_ERR;
  if (list && !ListShowsSceneSurfaces(list)) {
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    TbFillSurfaceListHeader(list);
    for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) {
      if (!Listed(s)) continue;
      char c[33];
      const int n = (*s)->name[0] > 31 ? 31 : (*s)->name[0];
      std::memcpy(c, (*s)->name + 1, (size_t)n);
      c[n] = 0;
      SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)c);
    }
    SendMessageA(list, LB_SETCURSEL, (WPARAM)-1, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  }
  if (taken && taken->type != kObjLight && taken->type != kObjCamera) {
    if (list) SendMessageA(list, LB_SETCURSEL, (WPARAM)TbFindSurfaceListItem(list, taken->surface), 0);
    if (list) EnableWindow(list, TRUE);
    if (combo) EnableWindow(combo, TRUE);
    if (third) EnableWindow(third, TRUE);
  } else {
    if (list) SendMessageA(list, LB_SETCURSEL, (WPARAM)-1, 0);
    if (third) EnableWindow(third, FALSE);
  }
  if (list && top != LB_ERR && top < SendMessageA(list, LB_GETCOUNT, 0, 0)) SendMessageA(list, LB_SETTOPINDEX, (WPARAM)top, 0);
}

void TbFillSurfaceListHeader(HWND list) {
  if (!ListAlive(list)) return;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  AddText(list, kTxtSurfaceNone);
  AddText(list, kTxtSurfaceInherit);
}

int32_t TbFindSurfaceListItem(HWND list, Surface surface) {
  if (!surface) return 0;
  if (surface == kEngInheritSurface) return 1;
  if ((*surface)->type == 3 || (*surface)->name[0] == 255) return 0;
  if (!ListAlive(list)) return 0;
  const int32_t count = (int32_t)SendMessageA(list, LB_GETCOUNT, 0, 0);
  char want[33];
  const int n = (*surface)->name[0] > 31 ? 31 : (*surface)->name[0];
  std::memcpy(want, (*surface)->name + 1, (size_t)n);
  want[n] = 0;
  for (int32_t i = 2; i < count; ++i) {
    const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0);
    if (len != n) continue;
    char text[256];
    SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    if (std::memcmp(text, want, (size_t)n) == 0) return i;
  }
  return 0;
}

Surface TbSurfaceListItem(HWND list, int32_t entry) {
  if (entry == 0) return nullptr;
  if (entry == 1) return kEngInheritSurface;
  if (!ListAlive(list)) return nullptr;
  const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, (WPARAM)entry, 0);
  if (len < 0 || len > 255) return nullptr;
  char text[256];
  SendMessageA(list, LB_GETTEXT, (WPARAM)entry, (LPARAM)text);
  Str255 name;
  name[0] = (unsigned char)len;
  std::memcpy(name + 1, text, (size_t)len);
  return EngFindSurface(name);
}
