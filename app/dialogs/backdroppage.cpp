// The backdrop and sky pages: folder, list, preview and apply.
#include "app/dialogs/backdroppage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dialogs/envdlg.h"
#include "app/dialogs/folderpick.h"
#include "app/dialogs/skypage.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/vfw/mciwnd.h"
#include "render/env.h"
#include "scene/bridge.h"
#include "scene/mci.h"
#include "scene/picsurf.h"
#include "scene/stream.h"
#include "suite/ui/tabdlg.h"

// Runs a dialog page that lists the movies and pictures of a folder, previews the selected one and
// applies it to the scene as backdrop or sky; a PicturePageKind record tells the two apart.
// PageProcFor attaches the waiting page object to its window, and Init must follow before list,
// preview and folder are usable. Control events then go through HandleMessage to handlers that ask
// SelectedPath for the entry and let ShowPath build the preview. Apply stores the path, then runs
// the library insert. The selected picture and the preview switches live outside the page objects
// and outlast them.
const PicturePageKind kBackdropPageKind = {IDD_BACKDROP_PAGE, "BackDrop", "BACKDROP", kLibInsertBackdrop, true};
const PicturePageKind kSkyPageKind = {IDD_SKY_PAGE, "Sky", "SKIES", kLibInsertEnvironment, false};

BOOL BackdropPreviewOn = FALSE;
BOOL SkyPreviewOn = FALSE;
CPicturePage* CBackdropPage::sLast = nullptr;
CPicturePage* CSkyPage::sLast = nullptr;

namespace {

// The hint of the insert: the file is the remembered path, not this text.
constexpr char kNoFileNameHint[] = "No File Name";
// A movie window over nothing, a movie, and a hidden one under a picture.
constexpr DWORD kEmptyStyle = 0x5000000D;
constexpr DWORD kMovieStyle = 0x50000009;
constexpr DWORD kHiddenStyle = 0x40000009;

const char* RememberedPath(bool backdrop) { return backdrop ? ScnGetBackdropPath() : ScnGetEnvironmentPath(); }
void Remember(bool backdrop, const char* path) {
  if (backdrop) ScnSetBackdropPath(path);
  else ScnSetEnvironmentPath(path);
}
bool IsSet(bool backdrop) {
  EnvSettings env;
  EnvGetSettings(&env);
  return (backdrop ? env.backdrop : env.reflection) != nullptr;
}
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The picture each page last had selected (empty: none).
std::string& SelectedPicture(bool backdrop) {
  static std::string kept[2];
  return kept[backdrop ? 0 : 1];
}
// The last separator of either kind, or null.
const char* LastSeparator(const char* path) {
  const char* at = nullptr;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p)) at = p;
  return at;
}

}  // namespace

int32_t LibPageSelectedPicture(int32_t kind, char* path, int32_t size) {
  if (kind != kLibInsertBackdrop && kind != kLibInsertEnvironment) return 0;
  const std::string& kept = SelectedPicture(kind == kLibInsertBackdrop);
  // The zero needs a place too: a path of 10 characters is copied when size is 11 and refused,
  // with the buffer untouched, when size is 10.
  if (!path || size <= 0 || kept.empty() || kept.size() + 1 > size_t(size)) return 0;
  std::memcpy(path, kept.c_str(), kept.size() + 1);
  return 1;
}

CPicturePage::CPicturePage(const PicturePageKind& kind, CWnd* pParentWnd)
    : CDlgHlp(kind.templateId, pParentWnd), m_kind(kind) {}

// After WM_DESTROY both handles are already detached and the picture is freed. Handles still
// attached are detached here so that the MFC base destructors do not destroy windows through them.
CPicturePage::~CPicturePage() {
  FreePicture();
  if (m_list.m_hWnd) m_list.Detach();
  if (m_hWnd) Detach();
}

BOOL& CPicturePage::PreviewOnAtApply() const { return m_kind.backdrop ? BackdropPreviewOn : SkyPreviewOn; }

HWND CPicturePage::List() const { return m_hWnd ? ::GetDlgItem(m_hWnd, IDC_LIB_LIST) : nullptr; }

INT_PTR CPicturePage::PageProcFor(CPicturePage*& pending, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The pointer is not cleared after use, so the m_hWnd test is what keeps a page that has a
    // window from being attached to a second one.
    if (pending && !pending->m_hWnd) pending->Attach(hWnd);
    return TRUE;
  }
  auto* page = dynamic_cast<CPicturePage*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  return page->HandleMessage(message, wParam, lParam);
}

BOOL CPicturePage::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK || id == IDCANCEL) return TRUE;
      if (id == IDC_LIB_LIST && code == LBN_SELCHANGE) OnSelectionChanged();
      else if (id == IDC_LIB_PREVIEW && code == BN_CLICKED) OnPreviewSwitch();
      else if (id == IDC_PICTURE_FOLDER && code == BN_CLICKED) OnChooseFolder();
      else return FALSE;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != UINT(IDC_LIB_LIST)) return FALSE;
      m_list.DrawItem(item);
      return TRUE;
    }
    case WM_PAINT:
      Paint();
      return TRUE;
    case WM_SHOWWINDOW:
      // wParam is zero when the page is being hidden: the movie is stopped and rewound so that it
      // does not play on out of sight.
      if (!wParam && m_previewOn && m_preview) {
        ::SendMessageA(m_preview, MCI_STOP, 0, 0);
        ::SendMessageA(m_preview, MCI_SEEK, 0, (LPARAM)MCIWND_START);
      }
      return FALSE;
    case WM_DESTROY:
      // The preview closes before the AVI device it may be playing through. Detach comes last;
      // after it the permanent map no longer finds the page, and later messages return FALSE.
      ClosePreview();
      FreePicture();
      if (m_deviceOpen) MciCloseAviDevice();
      m_deviceOpen = false;
      if (m_list.m_hWnd) m_list.Detach();
      Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

void CPicturePage::SetChanged(int32_t changed) {
  m_changed = changed;
  if (!m_hWnd) return;
  if (auto* host = dynamic_cast<CTabHostDlg133*>(CWnd::FromHandlePermanent(TabDlgGetOwnerDialog(m_hWnd))))
    host->EnableApply(changed);
}

void CPicturePage::Init() {
  if (!m_hWnd) return;
  if (HWND list = ::GetDlgItem(m_hWnd, IDC_LIB_LIST)) m_list.Attach(list);
  m_deviceOpen = MciOpenAviDevice() != 0;
  HWND placeholder = ::GetDlgItem(m_hWnd, IDC_LIB_PLACEHOLDER);
  RECT r{};
  if (placeholder) {
    ::ShowWindow(placeholder, SW_HIDE);
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  }
  // Here right and bottom hold the width and height: a placeholder from (12, 20) to (172, 140)
  // gives {12, 20, 160, 120}. Without a placeholder all four are 0.
  m_previewRect = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  MakePreview(nullptr, kEmptyStyle);

  std::snprintf(m_folder, sizeof m_folder, "%s", LibPageFolder(m_kind.section, m_kind.subFolder).c_str());
  // A backdrop (sky) set from another folder makes that folder the page's.
  const char* remembered = RememberedPath(m_kind.backdrop);
  const bool set = IsSet(m_kind.backdrop) && remembered && *remembered;
  const size_t length = std::strlen(m_folder);
  // A prefix test. With m_folder C:\one and a remembered D:\pics\a.bmp it finds a difference; the
  // last separator is at 7, so the first 7 characters, D:\pics, become the folder and go to the
  // profile.
  if (set && std::strncmp(remembered, m_folder, length) != 0) {
    if (const char* cut = LastSeparator(remembered); cut && size_t(cut - remembered) <= size_t(kLibMaxPath)) {
      std::memcpy(m_folder, remembered, size_t(cut - remembered));
      m_folder[cut - remembered] = '\0';
      LibProfileWrite(m_kind.section, "DefDir", m_folder);
    }
  }
  Refill();
  if (set && std::strncmp(remembered, m_folder, std::strlen(m_folder)) == 0) {
    const char* name = LastSeparator(remembered);
    name = name ? name + 1 : remembered;
    // LB_FINDSTRING starts after the given index, so entry 0, the no-file entry, is tried last. It
    // takes the first entry that begins with name, ignoring case.
    const LRESULT at = ::SendMessageA(List(), LB_FINDSTRING, WPARAM(0), (LPARAM)name);
    if (at != LB_ERR) {
      ::SendMessageA(List(), LB_SETCURSEL, WPARAM(at), 0);
      char path[kLibMaxPath + 1];
      int32_t kind;
      int index;
      // LB_SETCURSEL sends no LBN_SELCHANGE, so SelectedPath is called here for its side effect
      // alone; the three outputs are not used.
      SelectedPath(path, &kind, &index);  // the page's selection is kept
    }
  }
  m_previewOn = PreviewOnAtApply();
  ::CheckDlgButton(m_hWnd, IDC_LIB_PREVIEW, m_previewOn ? BST_CHECKED : BST_UNCHECKED);
  if (m_previewOn) OnSelectionChanged();
}

void CPicturePage::Refill() {
  // The whole folder: the label shortens it in the middle to its width,
  // keeping the folder's own name at the end.
  ::SetDlgItemTextA(m_hWnd, IDC_LIB_FOLDER_TEXT, m_folder);
  if (HWND list = List()) ListMovieAndPictureFiles(list, m_folder);
}

// The index is -1 without a selection. The kind stays kFileKindOther until the entry is
// classified, which lets callers tell a failure from the no-file entry; that one returns true with
// an empty path. Once the entry is read, the page's kept path is replaced or emptied.
bool CPicturePage::SelectedPath(char* path, int32_t* kind, int* index) {
  HWND list = List();
  const LRESULT at = list ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  *index = int(at);
  path[0] = '\0';
  *kind = kFileKindOther;
  if (at == LB_ERR) return false;
  char entry[300] = "";
  // LB_GETTEXT takes no buffer size, so the length is checked first: 299 characters and the zero
  // fit, 300 are refused.
  if (::SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof entry)) return false;
  ::SendMessageA(list, LB_GETTEXT, WPARAM(at), (LPARAM)entry);
  char classified[300];
  std::strcpy(classified, entry);
  *kind = ClassifyMovieOrPicture(classified);
  std::string& kept = SelectedPicture(m_kind.backdrop);
  kept.clear();
  if (*kind == kFileKindNone) return true;
  if (!LibJoinPath(path, m_folder, entry, nullptr)) return false;
  if (*kind == kFileKindPicture || *kind == kFileKindMovie) kept = path;
  return true;
}

void CPicturePage::ClosePreview() {
  if (!m_preview) return;
  ::SendMessageA(m_preview, MCI_CLOSE, 0, 0);
  ::SendMessageA(m_preview, WM_CLOSE, 0, 0);
  if (::IsWindow(m_preview)) ::DestroyWindow(m_preview);
  m_preview = nullptr;
}

void CPicturePage::MakePreview(const char* file, DWORD style) {
  ClosePreview();
  m_preview = MCIWndCreateA(m_hWnd, AfxGetInstanceHandle(), style, file);
  if (m_preview)
    ::MoveWindow(m_preview, m_previewRect.left, m_previewRect.top, m_previewRect.right, m_previewRect.bottom, TRUE);
}

void CPicturePage::FreePicture() {
  if (m_pixels || m_header) BrgFreePicture(m_pixels, m_header);
  m_pixels = nullptr;
  m_header = nullptr;
}

void CPicturePage::ShowPath(const char* path, int32_t kind, bool waitCursor) {
  if (kind == kFileKindMovie) {
    FreePicture();
    MakePreview(path, kMovieStyle);
  } else if (kind == kFileKindPicture) {
    // The old picture is freed before the import overwrites its pointers. On success the movie
    // window is remade hidden, so that it does not cover what Paint draws; on failure the earlier
    // preview window stays.
    FreePicture();
    HCURSOR old = waitCursor ? ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)) : nullptr;
    int32_t third = 0;
    if (BrgImportPicture(path, &m_header, &m_pixels, &third) && m_pixels && m_header) {
      MakePreview(nullptr, kHiddenStyle);
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else {
      FreePicture();
    }
    if (waitCursor) ::SetCursor(old);
  }
}

void CPicturePage::OnSelectionChanged() {
  m_previewOn = ::IsDlgButtonChecked(m_hWnd, IDC_LIB_PREVIEW) == BST_CHECKED;
  SetChanged(1);
  char path[kLibMaxPath + 1];
  int32_t kind;
  int index;
  const bool fits = SelectedPath(path, &kind, &index);
  if (kind == kFileKindNone || !m_previewOn) {
    FreePicture();
    MakePreview(nullptr, kMovieStyle);
    return;
  }
  // A path too long to be built is not previewed.
  if (!fits) return;
  ShowPath(path, kind, false);
}

void CPicturePage::OnPreviewSwitch() {
  m_previewOn = ::IsDlgButtonChecked(m_hWnd, IDC_LIB_PREVIEW) == BST_CHECKED;
  if (!List() || ::SendMessageA(List(), LB_GETCOUNT, 0, 0) == 0) return;
  char path[kLibMaxPath + 1];
  int32_t kind;
  int index;
  const bool fits = SelectedPath(path, &kind, &index);
  // With the preview on and nothing selected, index is -1 and fits is false, so the preview stays
  // as it is. The switch by itself does not mark the page changed.
  if (!m_previewOn || index == 0) {
    FreePicture();
    MakePreview(nullptr, kEmptyStyle);
    return;
  }
  if (fits) ShowPath(path, kind, true);
}

void CPicturePage::OnChooseFolder() {
  char folder[260];
  // The picker works on a copy, so a cancelled choice leaves m_folder alone. An accepted folder
  // goes to the profile at once, without waiting for Apply.
  std::snprintf(folder, sizeof folder, "%s", m_folder);
  if (!FolderPick(folder, m_hWnd, MovieAndPictureTypes())) return;
  LibTrimSeparator(folder);
  std::snprintf(m_folder, sizeof m_folder, "%s", folder);
  LibProfileWrite(m_kind.section, "DefDir", m_folder);
  Refill();
  SetChanged(1);
  if (m_previewOn) OnPreviewSwitch();
}

void CPicturePage::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // biHeight is negative for a top-down bitmap, so its sign is dropped for the source height: -240
  // is passed as 240 rows.
  if (m_pixels && m_header) {
    // The picture scaled into the preview area.
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchDIBits(dc, m_previewRect.left, m_previewRect.top, m_previewRect.right, m_previewRect.bottom, 0, 0,
                    m_header->biWidth, m_header->biHeight < 0 ? -m_header->biHeight : m_header->biHeight, m_pixels,
                    reinterpret_cast<const BITMAPINFO*>(m_header), DIB_RGB_COLORS, SRCCOPY);
  }
  ::EndPaint(m_hWnd, &ps);
}

int32_t CPicturePage::Apply() {
  if (!m_changed) return 0;
  char path[kLibMaxPath + 1];
  int32_t kind;
  int index;
  if (!SelectedPath(path, &kind, &index) || index < 0) return 0;
  const bool none = index == 0;
  // Only the sky page skips a file that is already in use, and it then stays marked as changed.
  // The backdrop page applies the same file again.
  if (!m_kind.backdrop && !none && IsSet(false)) {
    const char* now = RememberedPath(false);
    if (now && std::strcmp(now, path) == 0) return 0;
  }
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  // The path is stored before LibInsertItem, which takes the file from there. The hint is set for
  // that one insert and withdrawn after it. Without a main window the insert is skipped, but the
  // path is still remembered.
  if (none) {
    LibSetPictureNameHint(kLibNoPictureName);
    Remember(m_kind.backdrop, nullptr);
  } else {
    Remember(m_kind.backdrop, path);
    LibSetPictureNameHint(kNoFileNameHint);
  }
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd) LibInsertItem(m_kind.insertKind);
  LibSetPictureNameHint(nullptr);
  PreviewOnAtApply() = m_previewOn;
  SetChanged(0);
  ::SetCursor(old);
  return 1;
}
