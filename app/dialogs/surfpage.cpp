// The surface page: the library combo, the surface list, the progressive
// preview on its timer, the environment switch and Apply.
#include "app/dialogs/surfpage.h"

#include <sys/stat.h>

#include <cstring>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objprops.h"
#include "app/dialogs/srflibhooks.h"
#include "engine/keys.h"
#include "engine/surface.h"
#include "mac/alerts.h"
#include "mac/ports.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/env.h"
#include "scene/document.h"
#include "scene/objsurf.h"
#include "scene/thumbs.h"
#include "suite/ui/tabdlg.h"

// Runs the surface page of the object properties dialog, where a surface from the scene or a
// library file is picked, previewed and applied to the target object. PageProc binds a window to
// the page held in sPending and passes its messages on. Init must follow, since it builds the
// port, preview and lists. A library choice refills the list and then runs the selection handler,
// which sets m_current, and timer ticks refine the preview of that surface. Changes reach the
// object only in Apply. Release undoes what Init and the library choice acquired.
CSurfacePage* CSurfacePage::sPending = nullptr;

namespace {

constexpr int16_t kUndoSurface = 36;
constexpr int32_t kFlagLibrary = 0x3, kFlagPreview = 0x10;

// The buffer starts empty, so a string that cannot be loaded gives an empty text.
std::string Text(UINT id) {
  char text[512] = "";
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// The name is a Pascal string: the first byte is the length and the characters follow. The length
// is capped at 31, so the marker value 255 reads 31 characters and not 255.
std::string NameOf(Surface s) {
  const int n = (*s)->name[0] > 31 ? 31 : (*s)->name[0];
  return std::string((const char*)(*s)->name + 1, (size_t)n);
}

// The inherit marker is not a surface to look into; this test comes before a name is read or the
// preview drawn.
bool IsReal(Surface s) { return s && s != kEngInheritSurface; }

// Item 0 (no surface) may be chosen only for a surface of kind 3 or a
// temporary blend (name length 255).
bool MayChooseNone(Surface s) { return IsReal(s) && ((*s)->type == 3 || (*s)->name[0] == 255); }

// user is the page given to PvwStartProgressive. The surface is asked for at each point, so
// m_current has to be set before a new pass starts.
void PreviewPoint(const float point[2], float colour[3], void* user) {
  PvwRenderPreview(point, colour, ((CSurfacePage*)user)->Current());
}

// A read-only library file becomes writable, as the surfaces dialog does,
// so that a changed library can be saved back.
void MakeWritable(const char* path) {
  struct stat st;
  const std::string host = kernel::HostPath(path);
  // Only the owner's write bit is added, so mode 0444 becomes 0644. A file that stat cannot find
  // is left alone.
  if (::stat(host.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) ::chmod(host.c_str(), st.st_mode | S_IWUSR);
}

}  // namespace

CSurfacePage::CSurfacePage(CWnd* pParentWnd) : CDlgHlp(IDD_PAGE_SURFACE, pParentWnd) {}

// A pending pointer to this page is dropped so that a later WM_INITDIALOG cannot attach to a dead
// object. Release comes before Detach because StopTimer needs m_hWnd to kill the timer.
CSurfacePage::~CSurfacePage() {
  if (sPending == this) sPending = nullptr;
  Release();
  if (m_hWnd) Detach();
}

// There is a single slot, so this must be called right before the page's window is created; a
// second call replaces the first page.
void CSurfacePage::SetPending(CSurfacePage* page) { sPending = page; }

INT_PTR CALLBACK CSurfacePage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CSurfacePage* page = sPending;
    // The slot is emptied at once, so the next dialog using this procedure does not take the same
    // page.
    sPending = nullptr;
    if (page && !page->m_hWnd) page->Attach(hWnd);
    return TRUE;
  }
  auto* page = dynamic_cast<CSurfacePage*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // OK and Cancel concern the whole dialog, so they go to the owner and not to HandleCommand.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (HWND owner = TabDlgGetOwnerDialog(hWnd)) ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
        return TRUE;
      }
      page->HandleCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kSurfPageTimer) page->OnTimerTick();
      return TRUE;
    case WM_SHOWWINDOW:
      // A hidden page keeps no timer; showing it again starts the preview afresh.
      if (wParam)
        page->RestartTimer();
      else
        page->StopTimer();
      return FALSE;
    case WM_PAINT: {
      // The empty paint pair only validates the window, as WM_PAINT would otherwise keep coming.
      // The preview is drawn after it, so the background erase in BeginPaint cannot wipe it.
      PAINTSTRUCT ps;
      ::BeginPaint(hWnd, &ps);
      ::EndPaint(hWnd, &ps);
      page->RedrawPreview();
      return TRUE;
    }
    case WM_DESTROY:
      page->Release();
      page->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

// Null without a window or when the owner is not an object properties dialog, so callers test the
// result.
CObjectPropsDlg* CSurfacePage::Host() const {
  if (!m_hWnd) return nullptr;
  HWND owner = TabDlgGetOwnerDialog(m_hWnd);
  return owner ? dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(owner)) : nullptr;
}

void CSurfacePage::SetChanged(int32_t flag) {
  m_changed = flag;
  if (!m_hWnd) return;
  if (CObjectPropsDlg* host = Host()) host->EnableApply(flag != 0);
}

void CSurfacePage::HandleCommand(int id, int code) {
  if (id == IDC_SURFPAGE_FILES && code == CBN_SELCHANGE) {
    OnLibraryChange();
  } else if (id == IDC_SURFPAGE_ENV && code == BN_CLICKED) {
    OnEnvironmentChange();
  } else if (id == IDC_SURFPAGE_LIST && code == LBN_SELCHANGE) {
    OnSelectionChange();
  } else if (id == IDC_SURFPAGE_LIST && code == LBN_DBLCLK) {
    // A double click applies every page, through the host.
    if (CObjectPropsDlg* host = Host()) host->OnApply();
  } else if (id == IDC_SURFPAGE_LIBWINDOW && code == BN_CLICKED) {
    StopTimer();
    m_flags &= ~kFlagPreview;
    // Combo item 0 is the scene, which is passed as an empty library name; no surface or the
    // inherit marker gives an empty surface name.
    std::string library = m_comboItem > 0 ? m_library : std::string();
    std::string surface = IsReal(m_current) ? NameOf(m_current) : std::string();
    if (gSrfLibHooks.openPreview) gSrfLibHooks.openPreview(library.c_str(), surface.c_str());
    m_flags |= kFlagPreview;
    RestartTimer();
  }
}

void CSurfacePage::SetEnvironment() {
  // The preview gets null settings when the switch is off, no document is open or its settings
  // cannot be read.
  EnvSettings env{};
  bool scene = m_sceneEnv && DocGetCurrent() && DocGetEnvSettings(DocGetCurrent(), &env) == 0;
  PvwSetEnvironment(scene ? &env : nullptr, &m_previewRect);
  ++m_envRuns;
}

void CSurfacePage::Init(SceneObject* target) {
  if (!m_hWnd) return;
  UpdateData(FALSE);
  m_target = target;
  ::CheckDlgButton(m_hWnd, IDC_SURFPAGE_ENV, BST_CHECKED);
  m_sceneEnv = true;
  // With -1 here, item 0 counts as a new choice in OnLibraryChange, which would otherwise return
  // without filling the list.
  m_comboItem = m_prevItem = m_selItem = -1;
  m_library.clear();
  m_chain = nullptr;
  m_current = target ? target->surface : nullptr;
  m_flags = kFlagPreview;

  if (m_port) TbDisposePort(m_port);
  m_port = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 1, 0, nullptr, 0, 0);
  if (m_port) TbAttachPortWindow(m_port, this, m_hWnd);
  RECT r = {};
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SURFPAGE_PREVIEW), &r);
  ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&r, 2);
  // The rectangle is now in the page's client coordinates. Only left and top move in:
  // 10,20,110,120 becomes 11,21,110,120.
  r.left += 1;
  r.top += 1;
  m_previewRect = r;
  if (m_preview) PvwDispose(m_preview);
  m_preview = nullptr;
  PvwCreate(m_port, &m_previewRect, &m_preview);
  SetEnvironment();

  HWND combo = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_FILES);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Scene");
  if (gSrfLibHooks.fillFileCombo) gSrfLibHooks.fillFileCombo(combo);
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called directly.
  OnLibraryChange();

  if (target && target->surface) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIST);
    // The search starts after item 1, so the two fixed entries are reached only if it wraps round.
    int item = target->surface == kEngInheritSurface
                   ? 1
                   : (int)::SendMessageA(list, LB_FINDSTRINGEXACT, 1, (LPARAM)NameOf(target->surface).c_str());
    if (item >= 0) {
      ::SendMessageA(list, LB_SETCURSEL, item, 0);
      m_current = nullptr;  // the selection change then takes it anew
      OnSelectionChange();
    }
  }
  // Has to be last, because the library and selection handlers above both mark the page as
  // changed.
  SetChanged(0);
}

// Items 0 and 1 are fixed: no surface and inherit. The others are matched by name along m_chain,
// not by position, as a hook may have filled the list; of two equal names the first in the chain
// wins.
Surface CSurfacePage::SurfaceOfItem(int item) const {
  if (item <= 0) return nullptr;
  if (item == 1) return kEngInheritSurface;
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIST);
  char text[64] = "";
  if (::SendMessageA(list, LB_GETTEXTLEN, item, 0) >= (LRESULT)sizeof text) return nullptr;
  ::SendMessageA(list, LB_GETTEXT, item, (LPARAM)text);
  for (Surface s = m_chain; s; s = (*s)->next)
    if (NameOf(s) == text) return s;
  return nullptr;
}

void CSurfacePage::OnSelectionChange() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIST);
  int item = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
  // A refused "none" goes back to the previous item: with item 4 current, a click on 0 selects 4
  // again, and the test below then finds nothing new. Without a previous item there is nothing to
  // return to.
  if (item == 0 && !MayChooseNone(m_current) && m_prevItem >= 0) {
    ::SendMessageA(list, LB_SETCURSEL, m_prevItem, 0);
    item = m_prevItem;
  }
  if (item < 0) item = m_prevItem;
  Surface chosen = SurfaceOfItem(item);
  if (item >= 0 && chosen != m_current) {
    ::SendMessageA(list, LB_SETCURSEL, item, 0);
    // Set before the preview starts, since PreviewPoint reads the page's current surface.
    m_current = chosen;
    if (m_preview) PvwStartProgressive(PreviewPoint, this, m_preview);
    RedrawPreview();
    m_prevItem = item;
    m_selItem = item;
    SetChanged(1);
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIBWINDOW), item >= 2);
}

// Applies only to a library; the scene's chain is left alone. When the hook refuses the release,
// the surfaces are locked again, everything stays as it was and kept tells the caller to stay on
// this library.
void CSurfacePage::ReleaseLibrary(bool* kept) {
  *kept = false;
  if (!(m_flags & kFlagLibrary) || !m_chain) return;
  for (Surface s = m_chain; s; s = (*s)->next) EngUnlockSurface(s);
  if (gSrfLibHooks.releaseFile && !gSrfLibHooks.releaseFile(m_library.c_str(), m_chain)) {
    for (Surface s = m_chain; s; s = (*s)->next) EngLockSurface(s);
    *kept = true;
    return;
  }
  m_chain = nullptr;
  m_flags &= ~kFlagLibrary;
  m_library.clear();
}

// The two fixed entries must come first, since other methods take items from 2 up as real
// surfaces. Without a hook, temporary blends (name length 255) are left out.
void CSurfacePage::FillList() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIST);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)Text(IDS_SURFPAGE_NONE).c_str());
  ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)Text(IDS_SURFPAGE_PARENT).c_str());
  if (gSrfLibHooks.fillSurfaceList) {
    gSrfLibHooks.fillSurfaceList(list, m_chain);
  } else {
    for (Surface s = m_chain; s; s = (*s)->next)
      if ((*s)->name[0] != 255) ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)NameOf(s).c_str());
  }
}

void CSurfacePage::OnLibraryChange() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_FILES);
  int item = (int)::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (item == m_comboItem) return;
  bool kept = false;
  ReleaseLibrary(&kept);
  if (kept) {
    ::SendMessageA(combo, CB_SETCURSEL, m_comboItem, 0);
    return;
  }
  if (item < 0) return;
  if (item == 0) {
    m_chain = EngGetSurfaceList();
    // With the flag clear, ReleaseLibrary will not unlock the scene's surfaces or hand them to
    // releaseFile.
    m_flags &= ~kFlagLibrary;
  } else {
    char path[260] = "";
    if (::SendMessageA(combo, CB_GETLBTEXTLEN, item, 0) < (LRESULT)sizeof path)
      ::SendMessageA(combo, CB_GETLBTEXT, item, (LPARAM)path);
    MakeWritable(path);
    ::EnableWindow(m_hWnd, FALSE);
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    StopTimer();
    Surface read = gSrfLibHooks.readFile ? gSrfLibHooks.readFile(path) : nullptr;
    RestartTimer();
    ::SetCursor(old);
    ::EnableWindow(m_hWnd, TRUE);
    if (!read) {
      ::MessageBoxA(m_hWnd, Text(IDS_SURFPAGE_UNREADABLE).c_str(), Text(kTxtAppTitle).c_str(), MB_OK | MB_ICONERROR);
      ::SendMessageA(::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIST), LB_RESETCONTENT, 0, 0);
      m_current = nullptr;
      m_chain = nullptr;
      m_flags &= ~(0x80 | 0x100 | 0x400);
      RedrawPreview();
      OnSelectionChange();
      // The unreadable file still counts as the shown item, so picking it again returns at the
      // top.
      m_comboItem = item;
      ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIBWINDOW), FALSE);
      return;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIBWINDOW), TRUE);
    // The surfaces stay locked while the library is shown; ReleaseLibrary unlocks them.
    for (Surface s = read; s; s = (*s)->next) EngLockSurface(s);
    m_chain = read;
    m_flags = (m_flags | kFlagLibrary) & ~0xC;
    m_library = path;
  }
  m_comboItem = item;
  FillList();
  // An item number from the old list must not serve as the fallback, and with no current surface
  // the first one of the new list counts as a new choice.
  m_prevItem = -1;
  m_current = nullptr;
  ::SendMessageA(::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIST), LB_SETCURSEL, 2, 0);
  OnSelectionChange();
  m_flags |= kFlagPreview;
  SetChanged(1);
}

void CSurfacePage::OnEnvironmentChange() {
  m_sceneEnv = ::IsDlgButtonChecked(m_hWnd, IDC_SURFPAGE_ENV) == BST_CHECKED;
  SetEnvironment();
  // Points already computed used the old environment, so the pass starts over.
  if (m_preview) PvwStartProgressive(PreviewPoint, this, m_preview);
}

void CSurfacePage::StopTimer() {
  if (m_timer && m_hWnd) ::KillTimer(m_hWnd, kSurfPageTimer);
  m_timer = 0;
}

void CSurfacePage::RestartTimer() {
  StopTimer();
  if (!m_hWnd) return;
  if (m_preview) PvwStartProgressive(PreviewPoint, this, m_preview);
  m_timer = ::SetTimer(m_hWnd, kSurfPageTimer, kSurfPageTimerPeriod, nullptr);
}

void CSurfacePage::OnTimerTick() {
  // For no surface or the inherit marker the timer goes on ticking but nothing is rendered.
  if (!(m_flags & kFlagPreview) || !IsReal(m_current) || !m_preview) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  if (m_port) SetPort(m_port);
  PvwStep(m_preview);
  // Drawing goes to the current port, so the caller's port is put back.
  SetPort(saved);
}

// Shows the preview as far as it has got; without a real surface the area is filled white.
void CSurfacePage::RedrawPreview() {
  if (!m_port || !m_preview) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(m_port);
  if ((m_flags & kFlagPreview) && IsReal(m_current)) {
    PvwDrawThumbnail(m_preview);
  } else if (HDC dc = ::GetDC(m_hWnd)) {
    ::FillRect(dc, &m_previewRect, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::ReleaseDC(m_hWnd, dc);
  }
  SetPort(saved);
}

void CSurfacePage::Apply() {
  if (!m_changed) return;
  SetChanged(0);
  if (!m_target || !m_hWnd) return;
  HWND list = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_LIST);
  HWND combo = ::GetDlgItem(m_hWnd, IDC_SURFPAGE_FILES);
  int item = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (m_comboItem > 0 && item >= 2) {
    // A library's surface comes into the scene first.
    Surface from = SurfaceOfItem(item);
    // The copy is made before the combo moves to the scene, because OnLibraryChange then releases
    // the library that owns the source surface.
    Surface copy = from && gSrfLibHooks.copyToScene ? gSrfLibHooks.copyToScene(m_library.c_str(), from) : nullptr;
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    OnLibraryChange();
    // Positions differ between the two lists, so the copy is found by name. Library item 5 may be
    // scene item 3. A failed copy gives -1 and nothing is applied.
    item = copy ? (int)::SendMessageA(list, LB_FINDSTRINGEXACT, 1, (LPARAM)NameOf(copy).c_str()) : -1;
    if (item >= 0) ::SendMessageA(list, LB_SETCURSEL, item, 0);
  }
  if (item < 0) return;
  Surface surface = SurfaceOfItem(item);
  if (!surface) return;
  SrfApplyRecord record{};
  record.object = m_target;
  record.newSurface = surface;
  // Taken before SrfApplyToObject changes the object.
  record.oldSurface = m_target->surface;
  record.add = 0;
  record.remove = 0;
  record.allKeys = 1;
  record.keyState = kSrfForgetKeyMode;
  record.time = EngGetCurrentTime();
  SrfApplyToObject(&record, kUndoSurface);
  ::SendMessageA(list, LB_SETCURSEL, item, 0);
  OnSelectionChange();
  // After a library copy, OnSelectionChange moves from the first scene surface to the copy and
  // marks the page changed, so the mark is cleared again.
  SetChanged(0);
  DocMarkModified();
}

// Runs on WM_DESTROY and again in the destructor; the port and preview pointers are nulled so that
// neither is disposed twice.
void CSurfacePage::Release() {
  StopTimer();
  if (m_port) TbDisposePort(m_port);
  m_port = nullptr;
  if (m_preview) PvwDispose(m_preview);
  m_preview = nullptr;
  bool kept = false;
  ReleaseLibrary(&kept);
}
