// The surfaces dialog.
#include "app/dialogs/surfdlg.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "app/dialogs/copysurf.h"
#include "app/dialogs/srfeditor.h"
#include "app/dialogs/srflib.h"
#include "engine/naming.h"
#include "mac/strings.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/env.h"
#include "scene/surfsection.h"
#include "scene/thumbs.h"

// Runs the dialog that lists the surfaces of the scene or of one library file and edits them.
// Choosing a source sets m_chain, choosing a list entry sets m_selected, and edits go into m_work,
// a separate copy that the preview renders. CommitEdits moves that copy into the selected surface;
// handlers that change the selection or the source call it first and put the old selection back
// when it refuses. m_lastList and m_lastCombo hold the entries already handled, so setting them to
// -1 and m_selected to null forces a reload. A library chain belongs to the dialog and is released
// on a change of source or on destruction, while the scene's chain is merely borrowed.
const SrfSliderItem kSrfSliders[7] = {
    {IDC_SRF_DIFFUSE, 1131}, {IDC_SRF_HIGHLIGHT, 1132}, {IDC_SRF_REFLECTION, 1124}, {IDC_SRF_TRANSPARENCY, 1147},
    {IDC_SRF_GLOW, 1127},    {IDC_SRF_EXPONENT, 1125},  {IDC_SRF_METAL, 1133},
};

namespace {

// Set when the dialog initialises and cleared on destruction, each time only if it still points at
// the same dialog, so a late destructor cannot clear the entry of a newer one.
CSurfaceLibraryDlg* sRunning = nullptr;
// With the length byte in front, 31 characters fill the 32-byte name buffers exactly.
constexpr int kNameLimit = 31;

// Writes a length byte followed by the characters, without a terminator. Longer text is cut at
// `capacity`, and `out` needs capacity + 1 bytes; the default of 255 is the largest count the
// length byte can hold.
void ToP(const std::string& s, StringPtr out, size_t capacity = 255) {
  const size_t n = s.size() < capacity ? s.size() : capacity;
  out[0] = (unsigned char)n;
  std::memcpy(out + 1, s.data(), n);
}

std::string NameOf(Surface s) {
  const int n = (*s)->name[0] > 31 ? 31 : (*s)->name[0];
  return std::string((const char*)(*s)->name + 1, (size_t)n);
}

uint8_t ColourByte(float v) {
  const float c = v < 0 ? 0 : v > 1 ? 1 : v;
  return (uint8_t)std::lround(c * 255.0f);
}

}  // namespace

CSurfaceLibraryDlg* CSurfaceLibraryDlg::Running() { return sRunning; }

int32_t CSurfaceLibraryDlg::SliderPosition(HWND slider) { return slider ? ::GetScrollPos(slider, SB_CTL) : 0; }

CSurfaceLibraryDlg::CSurfaceLibraryDlg(const char* library, const char* surface, CWnd* pParentWnd)
    : CDlgHlp(IDD_SURFACES, pParentWnd) {
  // Both names are later turned into length-prefixed strings, so they are cut to 255 characters
  // here. A null argument leaves the member empty, and OnInitDialog then keeps the first entry.
  if (library) m_libraryArg = std::string(library).substr(0, 255);
  if (surface) m_surfaceArg = std::string(surface).substr(0, 255);
}

CSurfaceLibraryDlg::~CSurfaceLibraryDlg() {
  if (sRunning == this) sRunning = nullptr;
}

// The scene's list is fetched from the engine on each call, so its current head is used even after
// surfaces were added or removed; m_chain counts only while the library flag is set.
Surface CSurfaceLibraryDlg::ShownChain() const { return (m_flags & kSrfFlagLibrary) ? m_chain : EngGetSurfaceList(); }

// --- Initialisation ----------------------------------------------------------------------------

BOOL CSurfaceLibraryDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  sRunning = this;
  m_chain = m_selected = m_work = nullptr;
  // No valid index equals -1, so the first OnSourceSelect does not mistake entry 0 for one already
  // handled.
  m_lastList = m_lastCombo = -1;
  m_libraryName.clear();
  m_flags = (m_flags | kSrfFlagPreview) & ~(0xFu | 0x1E0u | kSrfFlagSourceChosen);
  // The port has to exist before LayoutPreview, which creates the preview in it. An editor's port
  // is borrowed; m_ownPort is filled only without one, and OnDestroyDialog disposes just that.
  if (GrafPort* port = SrfEditorGetPort()) {
    TbAttachPortWindow(port, this, m_hWnd);
  } else {
    // Run on its own (not through the editor): a port of the dialog's own.
    m_ownPort = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 1, 0, nullptr, 0, 0);
    if (m_ownPort) TbAttachPortWindow(m_ownPort, this, m_hWnd);
  }
  LayoutPreview();
  for (const SrfSliderItem& s : kSrfSliders) {
    ::SetScrollRange(Item(s.slider), SB_CTL, 0, 100, FALSE);
    ::SetScrollPos(Item(s.slider), SB_CTL, 0, TRUE);
  }
  ::SendMessageA(Item(IDC_SRF_NAME), EM_LIMITTEXT, kNameLimit, 0);

  HWND combo = Item(IDC_SRF_SOURCE);
  DlgFillSurfaceFileCombo(combo);
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  if (!m_libraryArg.empty()) {
    Str255 name;
    ToP(m_libraryArg, name);
    DlgSelectComboString(combo, name);
  }
  // Called directly because setting the combo's selection by message sends no CBN_SELCHANGE. It
  // also fills the list, which must be done before the surface argument can be looked up in it.
  OnSourceSelect();
  if (!m_surfaceArg.empty()) {
    Str255 name;
    ToP(m_surfaceArg, name, kNameLimit);
    DlgSelectListString(Item(IDC_SRF_LIST), name);
    const LRESULT at = ::SendMessageA(Item(IDC_SRF_LIST), LB_GETCURSEL, 0, 0);
    // OnSourceSelect has already loaded entry 0, so a match there needs no second load.
    if (at > 0) OnSurfaceSelect();
  }
  StartPreview();
  UpdateSliderTexts();
  UpdateControls();
  // Loading and preparing the controls is not an edit: this leaves Revert and Apply disabled and
  // OK as the default button.
  SetModified(0);
  ::CheckDlgButton(m_hWnd, IDC_SRF_SCENE_ENV, BST_CHECKED);

  // White is the starting colour when no surface could be loaded into the working copy.
  uint8_t rgb[3] = {255, 255, 255};
  if (m_work) {
    FloatColor c{};
    EngGetSurfaceColor(m_work, &c);
    rgb[0] = ColourByte(c.red);
    rgb[1] = ColourByte(c.green);
    rgb[2] = ColourByte(c.blue);
  }
  // Without the hook, or when it answers 0, m_picker stays false and OnPaintPreview fills the
  // control with the colour instead.
  m_picker = gSrfDlgHooks.createPicker && gSrfDlgHooks.createPicker(m_hWnd, IDC_SRF_COLOUR, rgb);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

// Converts the control's rectangle from screen to client coordinates, then moves its left and top
// edges in by one pixel. An existing preview is disposed first, so the method can be called again.
// The current port is saved and restored around the work on the preview.
void CSurfaceLibraryDlg::LayoutPreview() {
  if (!m_hWnd) return;
  RECT r{};
  ::GetWindowRect(Item(IDC_SRF_PREVIEW), &r);
  ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&r, 2);
  r.left += 1;
  r.top += 1;
  m_previewRect = r;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  if (m_preview) PvwDispose(m_preview);
  m_preview = nullptr;
  GrafPort* port = m_ownPort ? m_ownPort : SrfEditorGetPort();
  PvwCreate(port, &m_previewRect, &m_preview);
  EnvSettings env{};
  EnvGetSettings(&env);
  PvwSetEnvironment(&env, &m_previewRect);
  SetPort(saved);
}

// --- The preview ----------------------------------------------------------------------------------

void CSurfaceLibraryDlg::PreviewPoint(const float point[2], float colour[3], void* user) {
  auto* self = static_cast<CSurfaceLibraryDlg*>(user);
  // The working copy comes first so that edits not yet applied show in the preview; the stored
  // surface is the fallback, and plain white stands for no surface.
  Surface s = self->m_work ? self->m_work : self->m_selected;
  if (!s) {
    colour[0] = colour[1] = colour[2] = 1.0f;
    return;
  }
  PvwRenderPreview(point, colour, s);
}

void CSurfaceLibraryDlg::RestartPreview() {
  // Counted even when there is no preview to start, so the number tells of requests rather than of
  // renderings.
  ++m_previewStarts;
  if (m_preview) PvwStartProgressive(PreviewPoint, this, m_preview);
}

// Stops the old timer before setting a new one, then restarts the rendering from its beginning.
// OnTimerTick carries it on step by step, so the dialog stays responsive meanwhile.
void CSurfaceLibraryDlg::StartPreview() {
  StopTimer();
  RestartPreview();
  if (m_hWnd) m_timer = ::SetTimer(m_hWnd, kSrfPreviewTimer, kSrfPreviewPeriod, nullptr);
}

// The argument is ignored: calling this with 0 also restarts the preview and its timer.
void CSurfaceLibraryDlg::EnablePreview(int32_t) { StartPreview(); }

void CSurfaceLibraryDlg::StopTimer() {
  if (m_timer && m_hWnd) ::KillTimer(m_hWnd, kSrfPreviewTimer);
  m_timer = 0;
}

void CSurfaceLibraryDlg::OnTimerTick() {
  // OnDuplicateSurface clears the preview flag while it changes the chain; ticks arriving then do
  // no rendering.
  if (!(m_flags & kSrfFlagPreview) || !m_preview) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  PvwStep(m_preview);
  SetPort(saved);
}

void CSurfaceLibraryDlg::OnPaintPreview() {
  GrafPort* port = m_ownPort ? m_ownPort : SrfEditorGetPort();
  if (port) SrfDlgDrawPreview(port, IDC_SRF_PREVIEW, m_preview, m_flags);
  if (!m_picker) {
    // Without a picker the colour is shown, not edited.
    HWND area = Item(IDC_SRF_COLOUR);
    if (!area) return;
    RECT r{};
    ::GetClientRect(area, &r);
    COLORREF colour = RGB(255, 255, 255);
    if (m_work) {
      FloatColor c{};
      EngGetSurfaceColor(m_work, &c);
      colour = RGB(ColourByte(c.red), ColourByte(c.green), ColourByte(c.blue));
    }
    if (HDC dc = ::GetDC(area)) {
      HBRUSH brush = ::CreateSolidBrush(colour);
      ::FillRect(dc, &r, brush);
      ::DeleteObject(brush);
      ::ReleaseDC(area, dc);
    }
  }
}

void CSurfaceLibraryDlg::OnPreviewEnvironment() {
  EnvSettings env{};
  if (::IsDlgButtonChecked(m_hWnd, IDC_SRF_SCENE_ENV) == BST_CHECKED)
    EnvGetSettings(&env);
  else
    EnvInitDefaults(&env);
  PvwSetEnvironment(&env, &m_previewRect);
  RestartPreview();
}

// Turning it on restarts the preview and sets kSrfFlagChanged; turning it off leaves that flag
// set, since a library may still have to be saved after its edits were committed. Calling it with
// 1 and then 0 therefore redraws the preview and leaves Apply and Revert disabled.
void CSurfaceLibraryDlg::SetModified(int32_t on) {
  if (on) {
    RestartPreview();
    m_flags |= kSrfFlagChanged;
  }
  if (!m_hWnd) return;
  ::EnableWindow(Item(IDC_SRF_REVERT), on ? TRUE : FALSE);
  ::EnableWindow(Item(IDC_SRF_APPLY), on ? TRUE : FALSE);
  ::SendMessageA(m_hWnd, DM_SETDEFID, on ? IDC_SRF_APPLY : IDOK, 0);
  m_modified = on ? 1 : 0;
}

// --- The surface shown ------------------------------------------------------------------------------

void CSurfaceLibraryDlg::SetName(const std::string& name) {
  // Setting the text of an edit control sends EN_CHANGE; m_loading makes OnNameChange ignore it,
  // so showing a name does not count as an edit.
  m_loading = true;
  ::SetDlgItemTextA(m_hWnd, IDC_SRF_NAME, name.c_str());
  m_loading = false;
}

void CSurfaceLibraryDlg::UpdateSliderTexts() {
  for (const SrfSliderItem& s : kSrfSliders) ::SetDlgItemInt(m_hWnd, s.text, (UINT)SliderPosition(Item(s.slider)), FALSE);
}

// Replaces the working copy with a fresh one of the selected surface and shows its values,
// dropping edits that were not committed. With nothing selected both pointers become null and the
// sliders keep their positions.
void CSurfaceLibraryDlg::LoadSurface() {
  const Surface scene = EngGetSurfaceList();
  // The selection is looked up with the library's chain as the engine's global list. `scene` was
  // saved before this and must be put back on every way out, or the rest of the program would work
  // on the library.
  if (m_flags & kSrfFlagLibrary) EngSetSurfaceList(m_chain);
  m_selected = DlgGetSelectedSurface(Item(IDC_SRF_SOURCE), Item(IDC_SRF_LIST), m_chain, &m_flags, 0);
  if (m_work) EngDisposeSurface(m_work);
  m_work = m_selected ? EngCopySurface(m_selected) : nullptr;
  if (m_selected && !m_work) ::MessageBeep(0);
  if (m_work) {
    const SurfaceParams& p = (*m_work)->params;
    for (const SrfSliderItem& s : kSrfSliders) {
      const float* field = SrfSliderField(m_work, s.slider);
      // The exponent has a conversion of its own; the other six sliders share the percent
      // conversion.
      const int32_t pos = s.slider == IDC_SRF_EXPONENT ? SliderFromExponent(*field) : SliderFromPercent(*field);
      ::SetScrollPos(Item(s.slider), SB_CTL, pos, TRUE);
    }
    (void)p;
    SetName(NameOf(m_work));
    // The picker follows the surface shown, and the colour joins the
    // custom palette under the surface's name when the palette lacks it.
    FloatColor c{};
    EngGetSurfaceColor(m_work, &c);
    const uint8_t rgb[3] = {ColourByte(c.red), ColourByte(c.green), ColourByte(c.blue)};
    if (m_picker && gSrfDlgHooks.setPickerColour) gSrfDlgHooks.setPickerColour(m_hWnd, IDC_SRF_COLOUR, rgb);
    if (gSrfDlgHooks.rememberColour) gSrfDlgHooks.rememberColour(rgb, NameOf(m_work).c_str());
    ::InvalidateRect(Item(IDC_SRF_COLOUR), nullptr, TRUE);
  }
  UpdateSliderTexts();
  SetModified(0);
  EngSetSurfaceList(scene);
  SrfEditorSetLastEdited(m_selected, m_selected && m_selected == EnvGetBackdrop());
}

// Answers 1 when the edits were stored or there was nothing to store, and 0 when the name was
// refused, in which case the working copy and the edits stay as they were. After storing, m_work
// is null, so a caller that goes on showing the surface has to load it again.
int32_t CSurfaceLibraryDlg::CommitEdits() {
  if (!m_selected || !m_hWnd || !m_modified || !m_work) return 1;
  char text[64] = "";
  ::GetDlgItemTextA(m_hWnd, IDC_SRF_NAME, text, kNameLimit + 1);
  std::string name = text;
  // Strips leading spaces only: "  Red" becomes "Red", and a name of nothing but spaces becomes
  // empty and is refused.
  const size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first);
  SetName(name);
  if (name.empty()) {
    DlgMessageBoxById(m_hWnd, IDS_SRF_NAME_EMPTY, MB_OK | MB_ICONERROR);
    return 0;
  }
  Str255 pname, old;
  ToP(name, pname, kNameLimit);
  TbPStrCopy((*m_selected)->name, old);
  if (!EqualString(pname, old)) {
    const Surface scene = EngGetSurfaceList();
    // A name must be unique within the source shown, so the search runs over that chain; the same
    // name in another source is no conflict.
    EngSetSurfaceList(ShownChain());
    Surface other = EngFindSurface(pname);
    EngSetSurfaceList(scene);
    // Finding the selected surface itself is no clash, as can happen when the names differ but the
    // search treats them as equal.
    if (other && other != m_selected) {
      DlgMessageBoxById(m_hWnd, IDS_SRF_NAME_TAKEN, MB_OK | MB_ICONERROR);
      ::SetFocus(Item(IDC_SRF_NAME));
      ::SendMessageA(Item(IDC_SRF_NAME), EM_SETSEL, 0, -1);
      return 0;
    }
  }
  DlgRenameListString(Item(IDC_SRF_LIST), old, pname);
  EngSetSurfaceName(m_work, pname);
  // The edited contents go into the surface, which keeps its place in the
  // list; the copy takes the old contents away with it.
  SurfaceRecord held = **m_selected;
  const Surface link = held.next;
  **m_selected = **m_work;
  (*m_selected)->next = link;
  **m_work = held;
  (*m_work)->next = nullptr;
  EngDisposeSurface(m_work);
  m_work = nullptr;
  if (m_flags & kSrfFlagLibrary) m_flags |= kSrfFlagChanged;
  return 1;
}

void CSurfaceLibraryDlg::OnSurfaceSelect() {
  HWND list = Item(IDC_SRF_LIST);
  LRESULT chosen = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  // A list without a selection falls back to the last entry handled.
  if (chosen < 0) chosen = m_lastList;
  // The same entry is skipped only while its surface is loaded. Callers that replaced the list's
  // contents set m_lastList to -1 and m_selected to null to get past this test; with an empty list
  // it still returns here, as `chosen` is -1 too.
  if (chosen == m_lastList && (chosen < 0 || m_selected)) return;
  if (!CommitEdits()) {
    ::SendMessageA(list, LB_SETCURSEL, (WPARAM)m_lastList, 0);
    return;
  }
  if (chosen >= 0) ::SendMessageA(list, LB_SETCURSEL, (WPARAM)chosen, 0);
  RestartPreview();
  UpdateControls();
  ::InvalidateRect(m_hWnd, &m_previewRect, FALSE);
  LoadSurface();
  m_lastList = (int32_t)chosen;
}

// Saves the library if its state asks for it and disposes its chain. *kept is set when the save
// failed: the chain, the flags and the name then stay as they were, and the caller must not go on
// to another source. For the scene it does nothing.
void CSurfaceLibraryDlg::ReleaseLibrary(bool* kept) {
  *kept = false;
  if (!(m_flags & kSrfFlagLibrary) || !m_chain) return;
  // Undoes the locks taken when the library was read or a surface was created; they are taken
  // again below if the chain has to stay.
  for (Surface s = m_chain; s; s = (*s)->next) EngUnlockSurface(s);
  Str255 name;
  ToP(m_libraryName, name);
  // A library that stays read-only is never written.
  uint32_t state = m_flags & (kSrfLibLoaded | (m_readOnly ? 0u : (uint32_t)kSrfLibSave));
  // SrfLibClose disposes the chain only when this bit is set, and m_chain is dropped right after a
  // success.
  state |= kSrfLibLoaded;
  if (!SrfLibClose(name, m_chain, &state)) {
    for (Surface s = m_chain; s; s = (*s)->next) EngLockSurface(s);
    *kept = true;
    return;
  }
  m_chain = nullptr;
  m_selected = nullptr;
  m_flags &= ~(kSrfFlagLibrary | kSrfFlagChanged);
  m_libraryName.clear();
  m_readOnly = false;
}

void CSurfaceLibraryDlg::OnSourceSelect() {
  HWND combo = Item(IDC_SRF_SOURCE);
  HWND list = Item(IDC_SRF_LIST);
  const LRESULT chosen = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  m_flags |= kSrfFlagSourceChosen;
  // Tested after the flag is set, so choosing the current entry again still marks the source as
  // chosen.
  if (chosen == m_lastCombo) return;
  if (!CommitEdits()) {
    ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)m_lastCombo, 0);
    return;
  }
  // No preview step may run while the surfaces it could be rendering are released. Each later way
  // out starts the preview again.
  StopTimer();
  LibSetFolder();
  bool kept = false;
  ReleaseLibrary(&kept);
  if (kept) {
    ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)m_lastCombo, 0);
    StartPreview();
    return;
  }
  if (m_work) EngDisposeSurface(m_work);
  m_work = nullptr;
  m_selected = nullptr;
  if (chosen <= 0) {
    // For the scene, m_chain is only another name for the engine's list; clearing the library flag
    // is what keeps ReleaseLibrary from disposing it.
    m_chain = EngGetSurfaceList();
    m_flags &= ~kSrfFlagLibrary;
  } else {
    char text[260] = "";
    // The buffer takes up to 259 characters and the terminator; a longer entry is not fetched and
    // counts as empty.
    if (::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)chosen, 0) < (LRESULT)sizeof text)
      ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)chosen, (LPARAM)text);
    if (!text[0]) {
      StartPreview();
      return;
    }
    Str255 name;
    ToP(text, name);
    m_readOnly = false;
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // look read-only.
    if (LibGetSurfaceFileAttributes(name) != INVALID_FILE_ATTRIBUTES &&
        (LibGetSurfaceFileAttributes(name) & FILE_ATTRIBUTE_READONLY)) {
      LibSetSurfaceFileAttributes(name, 0);
      // Asks again rather than relying on the call above: only if the attribute is still there is
      // the user told, and m_readOnly then keeps the save bit out of ReleaseLibrary.
      if (LibGetSurfaceFileAttributes(name) & FILE_ATTRIBUTE_READONLY) {
        DlgMessageBoxById(m_hWnd, IDS_SRF_READ_ONLY, MB_OK | MB_ICONERROR);
        m_readOnly = true;
      }
    }
    ::EnableWindow(m_hWnd, FALSE);
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    int32_t status = 0;
    Surface read = LibReadSurfaceFile(name, &status);
    ::SetCursor(old);
    ::EnableWindow(m_hWnd, TRUE);
    if (!read) {
      DlgMessageBoxById(m_hWnd, IDS_SRFLIB_UNREADABLE, MB_OK | MB_ICONERROR);
      ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
      m_chain = nullptr;
      m_flags &= ~(kSrfFlagLibrary | kSrfFlagSelection | kSrfFlagSourceChosen);
      UpdateControls();
      SetModified(1);
      SetModified(0);
      m_lastList = -1;
      OnSurfaceSelect();
      ::InvalidateRect(m_hWnd, &m_previewRect, FALSE);
      // The unreadable entry counts as handled, so it remains the combo's current entry.
      m_lastCombo = (int32_t)chosen;
      StartPreview();
      return;
    }
    // Matched by the unlocking in ReleaseLibrary.
    for (Surface s = read; s; s = (*s)->next) EngLockSurface(s);
    m_chain = read;
    m_flags = (m_flags | kSrfFlagLibrary) & ~(0x4u | kSrfFlagChanged);
    m_libraryName = text;
  }
  m_lastCombo = (int32_t)chosen;
  DlgFillSurfaceList(list, ShownChain(), 1);
  // The indexes belong to the previous source's list, so they are reset to make OnSurfaceSelect
  // load entry 0 even if entry 0 was shown before.
  m_lastList = -1;
  m_selected = nullptr;
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  OnSurfaceSelect();
  StartPreview();
}

// Works out three rights from the selection: editing, duplicating, and removing, which also
// governs copying. Called whenever the selection or the source may have changed.
void CSurfaceLibraryDlg::UpdateControls() {
  HWND combo = Item(IDC_SRF_SOURCE);
  const LRESULT source = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  ::EnableWindow(Item(IDC_SRF_DELETE_LIBRARY), source > 0 && (m_flags & kSrfFlagSourceChosen));
  HWND list = Item(IDC_SRF_LIST);
  const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (selected < 0)
    m_flags &= ~kSrfFlagSelection;
  else
    m_flags = (m_flags | 0x80 | kSrfFlagEditable) & ~0x100u;
  bool edit = false, duplicate = false, remove = false;
  if ((m_flags & 0x80) && !(m_flags & 0x100)) {
    edit = (m_flags & kSrfFlagEditable) != 0;
    duplicate = remove = true;
  }
  if (selected >= 0 && (m_flags & kSrfFlagEditable)) {
    char text[64] = "";
    if (::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)selected, 0) < (LRESULT)sizeof text)
      ::SendMessageA(list, LB_GETTEXT, (WPARAM)selected, (LPARAM)text);
    Str255 name;
    ToP(text, name, kNameLimit);
    const Surface scene = EngGetSurfaceList();
    // The list box holds only names, so the surface is looked up by name in the chain shown, with
    // the scene's list put back at once.
    EngSetSurfaceList(ShownChain());
    Surface s = EngFindSurface(name);
    EngSetSurfaceList(scene);
    const bool current = !(m_flags & kSrfFlagLibrary) && s == EngGetCurrentSurface();
    // The scene's current surface, layered surfaces and those whose first channel is not constant
    // can be neither edited nor removed here, but still be duplicated. A name that is not found is
    // treated the same way.
    if (!s || current || (*s)->type == kSurfaceLayered || (*s)->channel[0].kind != kMapConstant) edit = remove = false;
  }
  ::EnableWindow(Item(IDC_SRF_NEW), (m_flags & kSrfFlagSourceChosen) ? TRUE : FALSE);
  ::EnableWindow(Item(IDC_SRF_NAME), edit);
  ::EnableWindow(Item(IDC_SRF_COLOUR), edit);
  for (const SrfSliderItem& s : kSrfSliders) {
    ::EnableWindow(Item(s.slider), edit);
    ::EnableWindow(Item(s.text), edit);
  }
  for (int id = 1024; id <= 1026; ++id)
    if (HWND label = Item(id)) ::EnableWindow(label, edit);
  // The labels are addressed by ranges of control numbers, and numbers without a control are
  // skipped.
  for (int id = 1134; id <= 1146; ++id)
    if (HWND label = Item(id)) ::EnableWindow(label, edit);
  ::EnableWindow(Item(IDC_SRF_DUPLICATE), duplicate);
  ::EnableWindow(Item(IDC_SRF_DELETE), remove);
  ::EnableWindow(Item(IDC_SRF_COPY), remove);
}

// --- Commands ---------------------------------------------------------------------------------

void CSurfaceLibraryDlg::OnHScroll(HWND bar, int code, int position) {
  int now = SliderPosition(bar);
  switch (code) {
    case SB_LINELEFT: now -= 1; break;
    case SB_LINERIGHT: now += 1; break;
    case SB_PAGELEFT: now -= 10; break;
    case SB_PAGERIGHT: now += 10; break;
    case SB_LEFT: now = 0; break;
    case SB_RIGHT: now = 100; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: now = position; break;
    default: return;
  }
  now = now < 0 ? 0 : now > 100 ? 100 : now;
  ::SetScrollPos(bar, SB_CTL, now, TRUE);
  const int id = ::GetDlgCtrlID(bar);
  // The position must be set before this call, as the call gets only the control's number and the
  // working copy.
  if (SrfDlgUpdateControls(id, m_work)) SetModified(1);
  UpdateSliderTexts();
}

void CSurfaceLibraryDlg::OnNameChange() {
  // Just the first change marks the surface as modified, so typing on does not restart the preview
  // with each character.
  if (!m_loading && !m_modified) SetModified(1);
}

void CSurfaceLibraryDlg::OnApply() {
  if (CommitEdits()) {
    LoadSurface();
    SetModified(0);
  } else {
    ::SendMessageA(Item(IDC_SRF_LIST), LB_SETCURSEL, (WPARAM)m_lastList, 0);
  }
}

void CSurfaceLibraryDlg::OnRevert() {
  // Dropping the copy loses the edits; LoadSurface then makes a new one from the stored surface,
  // which the edits had not touched.
  if (m_work) EngDisposeSurface(m_work);
  m_work = nullptr;
  LoadSurface();
  ::InvalidateRect(m_hWnd, &m_previewRect, FALSE);
  SetModified(1);
  SetModified(0);
}

void CSurfaceLibraryDlg::OnNewSurface() {
  if (!CommitEdits()) {
    ::SendMessageA(Item(IDC_SRF_LIST), LB_SETCURSEL, (WPARAM)m_lastList, 0);
    return;
  }
  SetModified(0);
  Surface s = EngNewSurface();
  if (!s) return;
  EngInitSurface(s, kSurfaceSingle);
  const Surface scene = EngGetSurfaceList();
  const bool library = (m_flags & kSrfFlagLibrary) != 0;
  if (library) EngSetSurfaceList(m_chain);
  unsigned char name[32] = {0};
  // The library's chain has to be installed by now: the name is made unique against the global
  // list, and the surface is added to that same list.
  TbUniqueSurfaceName(name, nullptr);
  EngSetSurfaceName(s, name);
  EngLockSurface(s);
  EngAddSurface(s);
  if (library) {
    // Adding may change the head of the list, so it is read back before the scene's list returns;
    // otherwise m_chain could miss the new surface.
    m_chain = EngGetSurfaceList();
    EngSetSurfaceList(scene);
    m_flags |= kSrfFlagChanged;
  } else {
    m_chain = EngGetSurfaceList();
  }
  HWND list = Item(IDC_SRF_LIST);
  DlgFillSurfaceList(list, ShownChain(), 1);
  DlgSelectListString(list, name);
  m_lastList = -1;
  m_selected = nullptr;
  OnSurfaceSelect();
  ::SetFocus(Item(IDC_SRF_NAME));
  ::SendMessageA(Item(IDC_SRF_NAME), EM_SETSEL, 0, -1);
}

void CSurfaceLibraryDlg::OnDuplicateSurface() {
  if (!CommitEdits()) {
    ::SendMessageA(Item(IDC_SRF_LIST), LB_SETCURSEL, (WPARAM)m_lastList, 0);
    return;
  }
  m_flags &= ~kSrfFlagPreview;
  SetModified(0);
  // Works on the list remembered from the last successful selection and selects the new entry, so
  // OnSurfaceSelect below sees a different index and loads the duplicate.
  SrfDlgDuplicateSurface(LibraryChain());
  if ((m_flags & 0x180) == 0x180) m_flags |= kSrfFlagChanged;
  if (m_flags & kSrfFlagLibrary) m_flags |= kSrfFlagChanged;  // the library has a surface more
  else m_chain = EngGetSurfaceList();
  OnSurfaceSelect();
  m_flags |= kSrfFlagPreview;
  ::SetFocus(Item(IDC_SRF_NAME));
}

// Edits that are still open are dropped with the surface rather than committed. The removal may
// ask the user first, and nothing here changes when it is declined.
void CSurfaceLibraryDlg::OnDeleteSurface() {
  HWND list = Item(IDC_SRF_LIST);
  const LRESULT before = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  const LRESULT at = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  // The working copy goes first: it would otherwise outlive its surface.
  Surface keptWork = m_work;
  if (!SrfDlgRemoveSurface(LibraryChain(), &m_flags)) return;
  const LRESULT after = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  // A result of 1 does not prove a removal, so the list's length decides.
  if (after >= before) return;  // the surface stayed (the scene's current one)
  m_modified = 0;
  if (keptWork) EngDisposeSurface(keptWork);
  m_work = nullptr;
  // The handle went with the removed surface, so it must be null before OnSurfaceSelect runs
  // CommitEdits, which would write through it.
  m_selected = nullptr;
  if (!(m_flags & kSrfFlagLibrary)) m_chain = EngGetSurfaceList();
  // Moves to the entry before the removed one: removing entry 2 selects 1, and removing entry 0
  // selects the new entry 0.
  const LRESULT next = at > 0 ? at - 1 : 0;
  ::SendMessageA(list, LB_SETCURSEL, (WPARAM)(after > 0 ? next : -1), 0);
  if (m_flags & kSrfFlagLibrary) m_flags |= kSrfFlagChanged;
  m_lastList = -1;
  OnSurfaceSelect();
  // OnSurfaceSelect returns early for an empty list, so the controls and the empty selection are
  // brought up to date here.
  if (after == 0) {
    UpdateControls();
    LoadSurface();
  }
  m_flags |= kSrfFlagPreview;
  StartPreview();
}

// Creates a new library file. A result of 1 without a chain means the user cancelled, which shows
// no message; 0 means failure.
void CSurfaceLibraryDlg::OnOpenLibrary() {
  StopTimer();
  Str255 name = {0};
  Surface chain = nullptr;
  uint32_t state = 0;
  const int32_t made = SrfLibCreateFile(m_hWnd, name, &chain, &state);
  if (made && chain) {
    // The file is written; choosing it reads it like any other library.
    SrfDisposeList(chain);
    // Forces OnSourceSelect to read the file even if the new name sits at the index shown before.
    m_lastCombo = -1;
    OnSourceSelect();
  } else if (!made) {
    DlgMessageBoxById(m_hWnd, IDS_SRF_NOT_OPENED, MB_OK | MB_ICONERROR);
  }
  StartPreview();
}

void CSurfaceLibraryDlg::OnDeleteLibrary() {
  HWND combo = Item(IDC_SRF_SOURCE);
  const LRESULT chosen = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[260] = "";
  if (chosen <= 0 || ::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)chosen, 0) >= (LRESULT)sizeof text) return;
  ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)chosen, (LPARAM)text);
  if (!text[0]) return;
  StopTimer();
  LibSetFolder();
  if (DlgMessageBoxById(m_hWnd, IDS_SRF_DELETE_LIBRARY, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    const std::string path = LibFilePath(text);
    // A name refused by LibFilePath gives an empty path, counted as EINVAL so that nothing is
    // unlinked and the general failure message appears.
    const int failed = path.empty() ? EINVAL : (::unlink(kernel::HostPath(path.c_str()).c_str()) == 0 ? 0 : errno);
    if (failed == EACCES || failed == EPERM) {
      DlgMessageBoxById(m_hWnd, IDS_SRF_DELETE_DENIED, MB_OK | MB_ICONERROR);
    } else if (failed == ENOENT) {
      DlgMessageBoxById(m_hWnd, IDS_SRF_DELETE_MISSING, MB_OK | MB_ICONERROR);
    } else if (failed) {
      DlgMessageBoxById(m_hWnd, IDS_SRF_DELETE_FAILED, MB_OK | MB_ICONERROR);
    } else {
      DlgFillSurfaceFileCombo(combo);
      ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
      m_flags &= ~kSrfFlagChanged;
      OnSourceSelect();
    }
  }
  StartPreview();
}

void CSurfaceLibraryDlg::OnCopyToLibrary() {
  StopTimer();
  if (CommitEdits()) {
    OnSurfaceSelect();
    CCopySurfaceDlg copy(Item(IDC_SRF_SOURCE), Item(IDC_SRF_LIST), ShownChain(), this);
    copy.DoModal();
    // The copy dialog may have changed the surfaces, so the working copy is thrown away and the
    // selection loaded afresh. Its edits were committed before the dialog opened.
    if (m_work) EngDisposeSurface(m_work);
    m_work = nullptr;
    m_selected = nullptr;
    m_lastList = -1;
    OnSurfaceSelect();
    SetModified(1);
  }
  StartPreview();
}

void CSurfaceLibraryDlg::OnOK() {
  // A refused name keeps the dialog open, with the surface concerned selected again.
  if (!CommitEdits()) {
    ::SendMessageA(Item(IDC_SRF_LIST), LB_SETCURSEL, (WPARAM)m_lastList, 0);
    return;
  }
  SetModified(0);
  CDlgHlp::OnOK();
}

// Runs for OK and Cancel alike: open edits are lost, but a library with committed changes is still
// saved here. The timer stops before the preview goes, and the preview goes before the port it was
// created in. Pointers are cleared as they are released.
void CSurfaceLibraryDlg::OnDestroyDialog() {
  if (m_picker && gSrfDlgHooks.freePicker) gSrfDlgHooks.freePicker(m_hWnd, IDC_SRF_COLOUR);
  m_picker = false;
  StopTimer();
  if (m_preview) PvwDispose(m_preview);
  m_preview = nullptr;
  if (m_work) EngDisposeSurface(m_work);
  m_work = nullptr;
  bool kept = false;
  ReleaseLibrary(&kept);
  if (kept && m_chain) {
    // The library could not be written: its surfaces go with the dialog.
    SrfDisposeList(m_chain);
    m_chain = nullptr;
  }
  if (m_ownPort) TbDisposePort(m_ownPort);
  m_ownPort = nullptr;
  if (sRunning == this) sRunning = nullptr;
}

BOOL CSurfaceLibraryDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  uint8_t rgb[3];
  // Tested before the switch because the picker reports under the colour control's own number.
  // Bytes become fractions, so 51 gives 0.2.
  if (id == IDC_SRF_COLOUR && m_picker && gSrfDlgHooks.pickerNotify &&
      gSrfDlgHooks.pickerNotify(m_hWnd, wParam, lParam, rgb)) {
    if (m_work) EngSetSurfaceColor(m_work, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
    SetModified(1);
    return TRUE;
  }
  switch (id) {
    case IDC_SRF_LIST:
      if (code == LBN_SELCHANGE) {
        OnSurfaceSelect();
        return TRUE;
      }
      break;
    case IDC_SRF_SOURCE:
      if (code == CBN_SELCHANGE) {
        OnSourceSelect();
        // OnSourceSelect can return early having changed nothing but the chosen flag, on which the
        // New and Delete library buttons depend.
        UpdateControls();
        return TRUE;
      }
      break;
    case IDC_SRF_NAME:
      if (code == EN_CHANGE) {
        OnNameChange();
        return TRUE;
      }
      break;
    case IDC_SRF_SCENE_ENV: OnPreviewEnvironment(); return TRUE;
    case IDC_SRF_NEW: OnNewSurface(); return TRUE;
    case IDC_SRF_NEW_LIBRARY: OnOpenLibrary(); return TRUE;
    case IDC_SRF_REVERT: OnRevert(); return TRUE;
    case IDC_SRF_DELETE_LIBRARY: OnDeleteLibrary(); return TRUE;
    case IDC_SRF_DELETE: OnDeleteSurface(); return TRUE;
    case IDC_SRF_DUPLICATE: OnDuplicateSurface(); return TRUE;
    case IDC_SRF_COPY: OnCopyToLibrary(); return TRUE;
    case IDC_SRF_APPLY: OnApply(); return TRUE;
    default: break;
  }
  return CDlgHlp::OnCommand(wParam, lParam);
}

LRESULT CSurfaceLibraryDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kSrfPreviewTimer) {
        OnTimerTick();
        return 0;
      }
      break;
    case WM_HSCROLL:
      // A null lParam means a scroll bar of the window itself rather than a slider control; that
      // goes to the base class.
      if (lParam) {
        OnHScroll((HWND)lParam, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
      }
      break;
    case WM_PAINT: {
      // The base class paints first, so that the preview and the colour are drawn over its result.
      LRESULT r = CDlgHlp::WindowProc(message, wParam, lParam);
      OnPaintPreview();
      return r;
    }
    // Cleans up before the base class handles the message, while m_hWnd can still be used to stop
    // the timer and free the picker.
    case WM_DESTROY: OnDestroyDialog(); break;
    default: break;
  }
  return CDlgHlp::WindowProc(message, wParam, lParam);
}
