// The surfaces rollup of the floating palette.
#include "app/dialogs/surfrollup.h"

#include <cstring>

#include "app/dialogs/srflibhooks.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/memory.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/uidraw.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/objsurf.h"

// Shows the surfaces of the scene or of one library file as swatches and gives the chosen one to
// the first selected object. A library change releases the old chain, takes or reads the new one
// into m_chain and refills the list from it. Apply, OpenPreview and DrawItem then go back from a
// list item's text to a surface by its name, so the list and m_chain have to change together.
// m_library is empty while m_chain is the scene's own list, which the rollup borrows and must not
// release. Commands that would change something ask Busy first.
SurfacesRollupHooks gSurfacesRollupHooks = {};

namespace {

// Flag word: bits 0 and 1 while a library is loaded, bit 4 once started.
constexpr int32_t kFlagLibrary = 0x3;
constexpr int32_t kFlagStarted = 0x10;
constexpr int32_t kFlagsClearedAtStart = 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x400;
constexpr int32_t kFlagsClearedOnFailure = 0x80 | 0x100 | 0x400;
// The undo kind of a surface given to an object.
constexpr int16_t kUndoSurface = 36;
// The application's busy bit.
constexpr uint32_t kModeBusy = 1;
// The two widths differ on purpose of use: a name up to 62 pixels wide is left whole, while a cut
// name and its dots together may fill 63.
constexpr int kNameWidth = 62;
constexpr int kNameRoom = 63;
constexpr UINT kRefreshLater = WM_APP + 0x232;

// The buffer starts empty, so an identifier without a string gives an empty text; a longer string
// is cut at 511 characters.
std::string Text(UINT id) {
  char text[512] = "";
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// The name is a length byte followed by the characters, without a terminating zero. The length is
// capped at 31, so a marker length such as 255 cannot make the copy run past the name.
std::string NameOf(Surface s) {
  const int n = (*s)->name[0] > 31 ? 31 : (*s)->name[0];
  return std::string((const char*)(*s)->name + 1, (size_t)n);
}

// A surface that item 0 stands for: none, a surface of kind 3 or a
// temporary blend.
bool Ordinary(Surface s) { return s && s != kEngInheritSurface && (*s)->type != 3 && (*s)->name[0] != 255; }

// Whether the chain holds the surface.
bool Holds(Surface chain, Surface s) {
  // Compares handles and never looks into s, so it can be asked about a surface that may already
  // have been freed.
  for (Surface c = chain; c; c = (*c)->next)
    if (c == s) return true;
  return false;
}

// Null when nothing is selected or the first selected object is a light or a camera; Apply then
// does nothing and DrawItem draws no frame.
SceneObject* TakesSurfaces() {
  SceneObject* o = EngGetSelected(1);
  return o && o->type != kObjLight && o->type != kObjCamera ? o : nullptr;
}

// Clamps to 0..1 and cuts the fraction off: 0.5 gives 127, 1.2 gives 255 and a negative value 0.
uint8_t Byte(float v) {
  const float c = v < 0 ? 0 : v > 1 ? 1 : v;
  return (uint8_t)(c * 255);
}

// The bytes go out as blue, green, red, the reverse of the order in FloatColor.
void Store(uint8_t out[3], const FloatColor& c) {
  out[0] = Byte(c.blue);
  out[1] = Byte(c.green);
  out[2] = Byte(c.red);
}

FloatColor Scale(const FloatColor& c, float k) { return FloatColor{c.red * k, c.green * k, c.blue * k}; }

int32_t DefaultApply(SrfApplyRecord* record) { return SrfApplyToObject(record, kUndoSurface); }

void RefreshPalette() {
  if (gSurfacesRollupHooks.refreshPalette) gSurfacesRollupHooks.refreshPalette();
}

void AddText(HWND list, UINT id) {
  const std::string text = Text(id);
  ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text.c_str());
}

}  // namespace

// Without a record to read, for null or the inherit value, the result is all black. Otherwise the
// base colour is multiplied by diffuse and three darker shades are derived from it.
void SrfSwatchColours(Surface surface, uint8_t out[6][3]) {
  std::memset(out, 0, 6 * 3);
  if (!surface || surface == kEngInheritSurface) return;
  const SurfaceRecord& r = **surface;
  // The three components are floats that follow one another in the channel, hence the steps of 4
  // bytes.
  FloatColor colour{EngChannelFloat(&r.channel[0], kParamColour), EngChannelFloat(&r.channel[0], kParamColour + 4),
                    EngChannelFloat(&r.channel[0], kParamColour + 8)};
  const FloatColor c = Scale(colour, r.params.diffuse);
  // Glow flattens the shading. With glow 0, k is 0.9 and the shades are 0.81, 0.729 and 0.6561 of
  // the base colour; with glow 1, k is 1 and all of them equal it.
  const float k = 0.1f * r.params.glow + 0.9f;
  const FloatColor s1 = Scale(c, k * k), s2 = Scale(s1, k), s3 = Scale(s2, k);
  FloatColor h = c;
  // Highlight less metal picks the last colour: below 0 or above 0.8 it is white, above 0.6 up to
  // 0.8 a light grey, and from 0 to 0.6 the base colour. Highlight 0.9 with metal 0.2 gives 0.7,
  // so the grey.
  const float d = r.params.highlight - r.params.metal;
  if (d < 0 || d > 0.8f) {
    h = FloatColor{1, 1, 1};
  } else if (d > 0.6f) {
    h = FloatColor{0.95f, 0.95f, 0.95f};
  }
  Store(out[0], s3);
  Store(out[1], s2);
  Store(out[2], s1);
  Store(out[3], c);
  Store(out[4], c);
  Store(out[5], h);
}

// Measures with the font now selected in dc, so the caller must have selected the font it draws
// with.
std::string SrfFitName(HDC dc, const std::string& name) {
  auto width = [&](const std::string& s) {
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(dc, s.c_str(), (int)s.size(), &size);
    return (int)size.cx;
  };
  if (width(name) <= kNameWidth) return name;
  // With dots 9 pixels wide, 54 remain for the name, and characters are dropped from the end until
  // it fits. If the dots alone are wider than the limit, the name runs empty and only the dots are
  // returned.
  const int room = kNameRoom - width("...");
  std::string cut = name;
  while (!cut.empty() && width(cut) > room) cut.pop_back();
  return cut + "...";
}

CSurfacesRollup::CSurfacesRollup(WGroup* pGroup)
    : CRollupHlp(pGroup, kSurfacesRollupId, IDD_SURFACES_ROLLUP, kSurfacesRollupCommand, 0, 1, TRUE, FALSE) {}

// WM_DESTROY has normally released the library already; the name is empty then and this second
// call releases nothing.
CSurfacesRollup::~CSurfacesRollup() {
  bool kept = false;
  ReleaseLibrary(&kept);
}

bool CSurfacesRollup::Busy() {
  if (!TbTestModeFlags(kModeBusy)) return false;
  ::MessageBeep(MB_ICONERROR);
  return true;
}

BOOL CSurfacesRollup::OnInitDialog() {
  CRollupHlp::OnInitDialog();
  ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) & ~WS_VISIBLE);
  // No entry of the combo counts as shown yet, so the first call of OnLibraryChange with a real
  // selection gets past its test for an unchanged choice.
  m_listSelection = -1;
  m_comboSelection = -1;
  m_library.clear();
  m_chain = nullptr;
  m_current = nullptr;
  m_flags = kFlagStarted;
  (void)kFlagsClearedAtStart;
  // The palette code refills the list once it has taken the window that is
  // being made now: the request waits for the next message pass.
  PostMessage(kRefreshLater);
  return TRUE;
}

// Looks the item's text up among the scene's surfaces, not in m_chain, which is why Apply copies a
// library surface into the scene first. Null for item 0, for a list error and for a name that is
// not found.
Surface CSurfacesRollup::SurfaceOfItem(int32_t item) {
  if (item <= 0) return nullptr;
  if (item == 1) return kEngInheritSurface;
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURF_LIST);
  const LRESULT len = ::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)item, 0);
  if (len < 0 || len > 255) return nullptr;
  char text[256] = "";
  ::SendMessageA(list, LB_GETTEXT, (WPARAM)item, (LPARAM)text);
  // The engine's names carry their length in the first byte; the check above keeps the text at 255
  // characters at most, which is what that byte can hold.
  Str255 name;
  name[0] = (unsigned char)std::strlen(text);
  std::memcpy(name + 1, text, name[0]);
  return EngFindSurface(name);
}

// Gives the first selected object the chosen surface. A library surface takes a detour: it is
// copied into the scene, the combo is set back to the scene, and the copy is selected in the
// refilled list before the common part runs.
void CSurfacesRollup::Apply() {
  if (Busy()) return;
  SceneObject* object = TakesSurfaces();
  if (!object) return;
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURF_LIST);
  HWND combo = ::GetDlgItem(m_hWnd, IDC_SURF_LIBRARY);
  LRESULT item = list ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  const LRESULT library = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (library > 0 && item >= 2 && m_chain) {
    // The library's surface comes into the scene first.
    char text[256] = "";
    if (::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)item, 0) <= 255)
      ::SendMessageA(list, LB_GETTEXT, (WPARAM)item, (LPARAM)text);
    Surface found = nullptr;
    // The search goes on after a match, so of several surfaces with the same name the last one in
    // the chain is taken.
    for (Surface s = m_chain; s; s = (*s)->next)
      if (NameOf(s) == text) found = s;
    // The copy has to be made before OnLibraryChange, which releases the chain that found belongs
    // to.
    Surface copy = found && gSrfLibHooks.copyToScene ? gSrfLibHooks.copyToScene(m_library.c_str(), found) : nullptr;
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // Setting the combo's selection from code sends no CBN_SELCHANGE, so the change is carried out
    // by hand.
    OnLibraryChange();
    if (copy) {
      // The copy's own name is looked up, not the one picked in the library list. The search
      // starts behind item 1, past the two fixed entries.
      const std::string name = NameOf(copy);
      ::SendMessageA(list, LB_SETCURSEL, (WPARAM)::SendMessageA(list, LB_FINDSTRINGEXACT, 1, (LPARAM)name.c_str()), 0);
    }
    // The list was refilled in between, so the index read at the start no longer names the same
    // item.
    item = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  }
  if (item < 0) {
    RefreshPalette();
    return;
  }
  Surface surface = SurfaceOfItem((int32_t)item);
  // Item 0 ends here as well: no request is made, and the palette is refreshed through its hook.
  if (!surface) {
    RefreshPalette();
    return;
  }
  SrfApplyRecord record{};
  record.object = object;
  record.newSurface = surface;
  record.oldSurface = object->surface;
  // The surface is not added to the scene's list (it is in it), the views
  // follow at once, the key at the time gets key mode 4096; the old surface
  // stays in the scene (other objects may use it).
  record.add = 0;
  record.remove = 0;
  record.allKeys = 1;
  record.keyState = kSrfForgetKeyMode;
  record.time = EngGetCurrentTime();
  (gSurfacesRollupHooks.apply ? gSurfacesRollupHooks.apply : DefaultApply)(&record);
  // Remembered for OnSelectionChange, which falls back on it when no object is selected.
  m_current = surface;
}

// Passes the chosen names to the preview. An empty library name means that the combo stands on the
// scene entry or on none, an empty surface name that nothing is selected.
void CSurfacesRollup::OpenPreview() {
  if (Busy()) return;
  std::string library, surface;
  HWND combo = ::GetDlgItem(m_hWnd, IDC_SURF_LIBRARY);
  const LRESULT c = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  char text[260] = "";
  if (c > 0 && ::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)c, 0) < (LRESULT)sizeof text) {
    ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)c, (LPARAM)text);
    library = text;
  }
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURF_LIST);
  const LRESULT i = list ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (i >= 0 && ::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof text) {
    ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    surface = text;
  }
  if (gSrfLibHooks.openPreview) gSrfLibHooks.openPreview(library.c_str(), surface.c_str());
}

// Accepts or takes back a new list selection. Item 0 is refused while the current surface is an
// ordinary or an inherited one, and the selection returns to the last accepted item; nothing is
// applied here.
void CSurfacesRollup::OnSelectionChange() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURF_LIST);
  if (Busy()) {
    ::SendMessageA(list, LB_SETCURSEL, (WPARAM)m_listSelection, 0);
    return;
  }
  const LRESULT item = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  SceneObject* object = EngGetSelected(1);
  // The surface last applied is looked at only while the scene or the
  // shown library still holds it: a new or opened scene, or a library let
  // go, freed it (it was read after that, a crash found by the
  // random-input road).
  if (m_current && !Holds(EngGetSurfaceList(), m_current) &&
      !((m_flags & kFlagLibrary) && Holds(m_chain, m_current)))
    m_current = nullptr;
  // A selected object's own surface counts, even a null one; the last applied surface matters only
  // without a selection.
  Surface current = object ? object->surface : m_current;
  if (item == 0 && (current == kEngInheritSurface || Ordinary(current))) {
    ::SendMessageA(list, LB_SETCURSEL, (WPARAM)m_listSelection, 0);
    return;
  }
  m_listSelection = (int16_t)item;
  m_selectedItem = (int16_t)item;
}

// Lets the shown library go. When the hook refuses, kept is set and the chain, name and flags stay
// as they were, so the caller must go on showing that library. Without a hook the release counts
// as done.
void CSurfacesRollup::ReleaseLibrary(bool* kept) {
  *kept = false;
  // An empty name means there is no file to release. The scene's list stays in m_chain then, and
  // only a chain flagged as a library's is dropped.
  if (!m_chain || m_library.empty()) {
    m_chain = (m_flags & kFlagLibrary) ? nullptr : m_chain;
    return;
  }
  if (gSrfLibHooks.releaseFile && !gSrfLibHooks.releaseFile(m_library.c_str(), m_chain)) {
    *kept = true;
    return;
  }
  m_chain = nullptr;
  m_library.clear();
  m_flags &= ~kFlagLibrary;
}

void CSurfacesRollup::RefillList() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURF_LIST);
  if (!list) return;
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // These two must come first: SurfaceOfItem, Apply and DrawItem recognise them by the indices 0
  // and 1, not by their text.
  AddText(list, IDS_SURF_NONE);
  AddText(list, IDS_SURF_INHERIT);
  if (gSrfLibHooks.fillSurfaceList) {
    gSrfLibHooks.fillSurfaceList(list, m_chain);
  } else {
    // Without the hook only surfaces of type 0 and 3 are listed, and those whose name length is
    // the marker 255 are left out.
    for (Surface s = m_chain; s; s = (*s)->next)
      if (((*s)->type == 0 || (*s)->type == 3) && (*s)->name[0] != 255)
        ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)NameOf(s).c_str());
  }
}

// Switches the list between the scene, entry 0, and a library file. The old library is released
// before the new one is read; while busy, or when the release is refused, the combo goes back to
// the entry still shown.
void CSurfacesRollup::OnLibraryChange() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_SURF_LIBRARY);
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURF_LIST);
  const LRESULT chosen = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (chosen == m_comboSelection) return;
  if (Busy()) {
    ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)m_comboSelection, 0);
    return;
  }
  bool kept = false;
  ReleaseLibrary(&kept);
  if (kept) {
    ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)m_comboSelection, 0);
    return;
  }
  if (chosen < 0) return;
  if (chosen == 0) {
    m_chain = EngGetSurfaceList();
    m_flags &= ~kFlagLibrary;
  } else {
    char path[260] = "";
    if (::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)chosen, 0) < (LRESULT)sizeof path)
      ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)chosen, (LPARAM)path);
    ::EnableWindow(m_hWnd, FALSE);
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    Surface read = gSrfLibHooks.readFile ? gSrfLibHooks.readFile(path) : nullptr;
    ::SetCursor(old);
    ::EnableWindow(m_hWnd, TRUE);
    if (!read) {
      const std::string text = Text(IDS_SURF_UNREADABLE), caption = Text(kTxtAppTitle);
      ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
      if (list) ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
      m_current = nullptr;
      m_chain = nullptr;
      m_flags &= ~kFlagsClearedOnFailure;
      // The failed entry counts as shown, so choosing it again does not repeat the read and the
      // message; another entry has to be chosen first.
      m_comboSelection = (int32_t)chosen;
      ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SURF_PREVIEW), FALSE);
      ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SURF_APPLY), FALSE);
      return;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SURF_PREVIEW), TRUE);
    for (Surface s = read; s; s = (*s)->next) EngLockSurface(s);
    m_chain = read;
    m_flags = (m_flags | kFlagLibrary) & ~0xC;
    m_library = path;
  }
  m_comboSelection = (int32_t)chosen;
  RefillList();
  m_listSelection = -1;
  // Selects the first surface behind the two fixed entries; with fewer than three items the list
  // is left without a selection.
  if (list) ::SendMessageA(list, LB_SETCURSEL, 2, 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SURF_APPLY), TRUE);
}

// The combo takes the full width at the top, the buttons keep their left edge and size at the
// bottom, and the list fills the space between.
void CSurfacesRollup::Layout(int width, int height) {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_SURF_LIBRARY);
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURF_LIST);
  HWND apply = ::GetDlgItem(m_hWnd, IDC_SURF_APPLY);
  HWND preview = ::GetDlgItem(m_hWnd, IDC_SURF_PREVIEW);
  // Window rectangles come in screen coordinates, while MoveWindow wants those of the parent's
  // client area.
  auto rectOf = [&](HWND w) {
    RECT r{0, 0, 0, 0};
    if (w) {
      ::GetWindowRect(w, &r);
      ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&r, 2);
    }
    return r;
  };
  if (combo) {
    const RECT r = rectOf(combo);
    ::MoveWindow(combo, 0, 0, width, r.bottom - r.top, TRUE);
  }
  int buttonTop = height;
  for (HWND b : {apply, preview}) {
    if (!b) continue;
    const RECT r = rectOf(b);
    ::MoveWindow(b, r.left, height - (r.bottom - r.top), r.right - r.left, r.bottom - r.top, TRUE);
  }
  if (apply) {
    const RECT r = rectOf(apply);
    buttonTop = height - (r.bottom - r.top);
  }
  // Leaves 2 pixels above the Apply button: with height 300, a button 20 high and the list's top
  // at 24, the list becomes 254 high.
  if (list) {
    const RECT r = rectOf(list);
    ::MoveWindow(list, 0, r.top, width, buttonTop - 2 - r.top, TRUE);
  }
}

void CSurfacesRollup::DrawItem(const DRAWITEMSTRUCT* d) {
  // An item number of -1 stands for an empty list that gets the focus, with nothing to draw.
  if (!d || (int)d->itemID < 0) return;
  HWND list = d->hwndItem;
  char text[256] = "";
  if (::SendMessageA(list, LB_GETTEXTLEN, d->itemID, 0) < (LRESULT)sizeof text)
    ::SendMessageA(list, LB_GETTEXT, d->itemID, (LPARAM)text);
  RECT r = d->rcItem;
  // The frame shows the selection: a focus rectangle on the selected item, a white one over it on
  // the others. A mere change of selection then ends here, because the contents stay the same.
  if (TakesSurfaces() && (d->itemAction == ODA_DRAWENTIRE || d->itemAction == ODA_SELECT)) {
    if (d->itemState & ODS_SELECTED) {
      ::DrawFocusRect(d->hDC, &r);
    } else {
      HBRUSH white = (HBRUSH)::GetStockObject(WHITE_BRUSH);
      ::FrameRect(d->hDC, &r, white);
    }
    if (d->itemAction == ODA_SELECT) return;
  }
  ::SetBkMode(d->hDC, TRANSPARENT);
  if (d->itemID < 2) {
    const std::string label = Text(d->itemID == 0 ? IDS_SURF_NONE : IDS_SURF_INHERIT);
    RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    ::DrawTextA(d->hDC, label.c_str(), (int)label.size(), &inner, DT_CENTER | DT_WORDBREAK);
    return;
  }
  Surface found = nullptr;
  // Falls back to the scene's list while no chain is set, which is the case until a library entry
  // is handled.
  for (Surface s = m_chain ? m_chain : EngGetSurfaceList(); s; s = (*s)->next)
    if (NameOf(s) == text) found = s;
  if (!found) return;
  uint8_t colours[6][3];
  SrfSwatchColours(found, colours);
  if (gSrfLibHooks.paintSwatch) gSrfLibHooks.paintSwatch(d->hDC, r.left + 19, r.top + 2, colours);
  const std::string name = SrfFitName(d->hDC, text);
  // In an item of 70 by 50 this leaves 66 by 14 pixels below the swatch, wide enough for the 63
  // that SrfFitName allows.
  RECT area{r.left + 2, r.top + 34, r.right - 2, r.bottom - 2};
  ::DrawTextA(d->hDC, name.c_str(), (int)name.size(), &area, DT_CENTER | DT_SINGLELINE);
}

BOOL CSurfacesRollup::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == IDC_SURF_APPLY && code == BN_CLICKED) || (id == IDC_SURF_LIST && code == LBN_DBLCLK)) {
    Apply();
    return TRUE;
  }
  if (id == IDC_SURF_PREVIEW && code == BN_CLICKED) {
    OpenPreview();
    return TRUE;
  }
  if (id == IDC_SURF_LIST && code == LBN_SELCHANGE) {
    OnSelectionChange();
    return TRUE;
  }
  if (id == IDC_SURF_LIBRARY && code == CBN_SELCHANGE) {
    OnLibraryChange();
    return TRUE;
  }
  return CRollupHlp::OnCommand(wParam, lParam);
}

LRESULT CSurfacesRollup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // The base class handles the new size first; the controls are then placed by the client size
      // in lParam.
      const LRESULT r = CRollupHlp::WindowProc(message, wParam, lParam);
      Layout(LOWORD(lParam), HIWORD(lParam));
      return r;
    }
    case WM_DRAWITEM:
      if (wParam == IDC_SURF_LIST) {
        DrawItem((const DRAWITEMSTRUCT*)lParam);
        return TRUE;
      }
      break;
    case WM_MEASUREITEM:
      if (wParam == IDC_SURF_LIST) {
        auto* m = (MEASUREITEMSTRUCT*)lParam;
        m->itemWidth = kSurfItemWidth;
        m->itemHeight = kSurfItemHeight;
        return TRUE;
      }
      break;
    // Zero ranks any two items as equal, so no order of items comes from here.
    case WM_COMPAREITEM: return 0;
    case kRefreshLater:
      RefreshPalette();
      return 0;
    case WM_DESTROY: {
      const LRESULT r = CRollupHlp::WindowProc(message, wParam, lParam);
      bool kept = false;
      // A refusal is not acted on here, as the window is going away; the name then stays set and
      // the destructor tries once more.
      ReleaseLibrary(&kept);
      return r;
    }
    default: break;
  }
  return CRollupHlp::WindowProc(message, wParam, lParam);
}
