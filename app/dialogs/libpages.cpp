// The library pages: folders and paths, the item list, the movie preview,
// apply and the folder choice.
#include "app/dialogs/libpages.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs/folderpick.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/sysinfo.h"
#include "platform/mfc/app.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/vfw/mciwnd.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "scene/libitem.h"
#include "scene/mci.h"
#include "suite/runtime/config.h"
#include "suite/runtime/sysutil.h"
#include "suite/ui/tabdlg.h"

// Implements the camera, light and prop pages with one class, CLibPage, steered by a LibPageKind
// record that holds the control ids, profile section, folder, extension and chunk tag. Initialise
// reads the folder and extension from the profile and fills the list; selecting an entry joins
// folder, entry and extension back into a path for the preview or for LibApplyItem. Applying
// copies the kind's chunk out of the movie file into memory and reads it into the current
// document. The helpers for paths, profile and messages also serve the add operation.
const LibPageKind kLibCameraKind = {151,       1011, 1012, 1010, "CAMERAS", "Cameras", ".CAM",
                                    mmioFOURCC('C', 'A', 'M', 'R'), kLibCamera};
const LibPageKind kLibLightKind = {105,      1012, 1011, 1089, "LIGHTS", "Lights", ".LIT",
                                   mmioFOURCC('L', 'G', 'H', 'T'), kLibLight};
const LibPageKind kLibPropKind = {107,     1012, 1011, 1010, "PROPS", "Props", ".PRP",
                                  mmioFOURCC('P', 'R', 'O', 'P'), kLibProp};

// Each points at the page object waiting for its window. The library dialog sets them before the
// page windows are made, and PageProcFor attaches the object.
CLibPage* CCameraLibPage::sLast = nullptr;
CLibPage* CLightLibPage::sLast = nullptr;
CLibPage* CPropLibPage::sLast = nullptr;

namespace {

// The application is busy (a render or playback runs): the pages' commands
// do nothing.
constexpr uint32_t kModeBusy = 4;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A length-prefixed copy of a text (cut at 255).
void ToPascal(const char* text, Str255 out) {
  // The length byte holds at most 255, and no terminator is written.
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  out[0] = (unsigned char)n;
  std::memcpy(out + 1, text, n);
}

}  // namespace

// Builds folder, separator, name and extension in out, which must hold kLibMaxPath + 1 bytes.
// "/lib/Lights", "lamp" and ".LIT" need 11 + 1 + 4 + 4 = 20 characters. A path that is too long is
// refused, not cut, and leaves out empty.
bool LibJoinPath(char* out, const char* folder, const char* name, const char* ext) {
  out[0] = '\0';
  const size_t f = std::strlen(folder), n = std::strlen(name), e = ext ? std::strlen(ext) : 0;
  // An empty folder gets no separator; otherwise the name would turn into a path from the root.
  const bool separator = f > 0 && !IsSeparator(folder[f - 1]);
  const size_t total = f + (separator ? 1 : 0) + n + e;
  if (total > size_t(kLibMaxPath)) return false;
  std::memcpy(out, folder, f);
  size_t at = f;
  if (separator) out[at++] = '/';
  std::memcpy(out + at, name, n);
  at += n;
  if (e) std::memcpy(out + at, ext, e);
  out[total] = '\0';
  return true;
}

void LibTrimSeparator(char* path) {
  const size_t n = std::strlen(path);
  // A lone "/" is kept, since without it the root would become an empty path. One separator is
  // removed, not a run of them.
  if (n > 1 && IsSeparator(path[n - 1])) path[n - 1] = '\0';
}

std::string LibProfileRead(const char* section, const char* key, const char* fallback) {
  if (CWinApp* app = AfxGetApp()) return std::string((LPCSTR)app->GetProfileString(section, key, fallback));
  // Without an application object the kernel call is used, and a value is cut to this buffer.
  char buffer[1024] = "";
  GetProfileStringA(section, key, fallback ? fallback : "", buffer, sizeof buffer);
  return buffer;
}

void LibProfileWrite(const char* section, const char* key, const char* value) {
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileString(section, key, value);
    return;
  }
  WriteProfileStringA(section, key, value);
}

// When the product folder is not known, the result is the bare sub-folder name. LibPageFolder
// tests for a leading separator and so does not create that one.
std::string LibDefaultFolder(const char* subFolder) {
  char product[260] = "";
  if (CfgGetDir(product, sizeof product, "KINRA3D") <= 0) product[0] = '\0';
  std::string folder = product;
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
  return folder + subFolder;
}

std::string LibStarterFolder(const char* subFolder) {
  // Beside the program in a build tree; the installed layout keeps them
  // with the program's other shared files, two folders up from it.
  char self[kLibMaxPath + 1] = "";
  const DWORD n = ::GetModuleFileNameA(nullptr, self, sizeof self);
  // A return value as large as the buffer means the path was cut, so it is treated like a failure.
  if (n == 0 || n >= sizeof self) return std::string();
  std::string folder(self, n);
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return std::string();
  // The slash is kept, so "/opt/bin/app" gives "/opt/bin/" and the relative parts can be appended
  // directly.
  folder.resize(slash + 1);
  for (const char* below : {"library/", "../../share/kinra3d/library/"}) {
    const std::string candidate = folder + below + subFolder;
    const DWORD attributes = ::GetFileAttributesA(candidate.c_str());
    // The first candidate that is a real folder wins, which puts the build tree ahead of the
    // installed layout.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
  }
  return std::string();
}

namespace {

// A library folder made at its first use starts with copies of the
// program's starter items for it (the user's own edits and deletions stay:
// nothing is copied into a folder that was there already).
void CopyStarterItems(const char* subFolder, const std::string& to) {
  const std::string from = LibStarterFolder(subFolder);
  if (from.empty()) return;
  WIN32_FIND_DATAA found{};
  HANDLE find = ::FindFirstFileA((from + "/*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // This also passes over the "." and ".." entries. The TRUE given to CopyFileA makes it fail on
    // an existing target instead of overwriting it.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ::CopyFileA((from + "/" + found.cFileName).c_str(), (to + "/" + found.cFileName).c_str(), TRUE);
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
}

}  // namespace

std::string LibPageFolder(const char* section, const char* subFolder) {
  const std::string fallback = LibDefaultFolder(subFolder);
  std::string dir = LibProfileRead(section, "DefDir", fallback.c_str());
  // A value that does not fit its field is not cut (a cut path names some
  // other folder): the default is taken instead.
  if (dir.size() > size_t(kLibMaxPath)) dir = fallback;
  // The default can be too long as well; the page then works with an empty folder.
  if (dir.size() > size_t(kLibMaxPath)) dir.clear();
  // The default folder is the program's own: made on first use, inside the
  // product folder only (a bare sub-folder name would land in the current
  // folder).
  if (!dir.empty() && dir == fallback && IsSeparator(dir[0]) && ::CreateDirectoryA(dir.c_str(), nullptr))
    CopyStarterItems(subFolder, dir);  // an existing folder is fine, and is left as it is
  char folder[kLibMaxPath + 1];
  std::snprintf(folder, sizeof folder, "%s", dir.c_str());
  LibTrimSeparator(folder);
  return folder;
}

// folder must hold kLibMaxPath + 1 bytes and ext kLibMaxExt + 1.
void LibReadFolderAndExt(const LibPageKind& kind, char* folder, char* ext) {
  std::snprintf(folder, kLibMaxPath + 1, "%s", LibPageFolder(kind.section, kind.subFolder).c_str());
  std::string e = LibProfileRead(kind.section, "DefExt", kind.defaultExt);
  // As with the folder, a stored extension that is too long gives way to the default and is not
  // cut.
  if (e.size() > size_t(kLibMaxExt)) e = kind.defaultExt;
  std::snprintf(ext, kLibMaxExt + 1, "%s", e.c_str());
}

int32_t LibListItemFiles(HWND list, const char* folder, const char* ext, FOURCC tag) {
  // Every match is opened to look for its chunk, which can take a while in a large folder.
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int32_t listed = 0;
  char pattern[kLibMaxPath + 1];
  // The extension brings its own dot, so ".LIT" gives the pattern "*.LIT".
  std::string star = std::string("*") + ext;
  if (LibJoinPath(pattern, folder, star.c_str(), nullptr)) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char path[kLibMaxPath + 1];
        // An entry whose full path would not fit is left out, as it could not be opened from the
        // list later.
        if (!LibJoinPath(path, folder, found.cFileName, nullptr)) continue;
        // The extension alone is not enough: a file without the page's chunk is no item and is not
        // listed.
        if (!AviHasChunk(path, tag)) continue;
        char name[MAX_PATH + 1];
        std::snprintf(name, sizeof name, "%s", found.cFileName);
        // Only the last dot counts: "lamp.v2.LIT" is listed as "lamp.v2", and adding the extension
        // again gives back the file name.
        if (char* dot = std::strrchr(name, '.')) *dot = '\0';
        ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
        listed = 1;
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  ::SetCursor(old);
  return listed;
}

int LibMessage(HWND owner, int textId, UINT type) {
  char text[512] = "", caption[128] = "";
  LoadStringA(AfxGetResourceHandle(), textId, text, sizeof text);
  LoadStringA(AfxGetResourceHandle(), kTxtAppTitle, caption, sizeof caption);
  return ::MessageBoxA(owner, text, caption, type);
}

// Answers 0 when the item was read into the document. While the application is busy it answers -1
// without a message.
int32_t LibApplyItem(HWND owner, const char* folder, const char* entry, const char* ext, FOURCC tag, OSType kind) {
  if (TbTestModeFlags(kModeBusy)) return -1;
  char path[kLibMaxPath + 1];
  // Starting at failure lets an overlong path and a missing chunk end in the same message as a
  // failed read.
  int32_t status = -1;
  if (LibJoinPath(path, folder, entry, ext)) {
    Str255 caption;
    ToPascal(path, caption);
    CMemFile memory(1024);
    FileRec* record = nullptr;
    if (TbFileRecWrap(&memory, &record) != 0 || !record) return -1;
    if (AviReadChunk(&memory, path, tag)) status = LibReadItem(record, DocGetCurrent(), caption, kind);
    // The wrapper is disposed whether or not the read worked, and before the memory file under it
    // goes out of scope.
    TbFileRecDispose(record);
  }
  if (status != 0) LibMessage(owner, IDS_LIB_READ_FAILED, MB_OK);
  return status;
}

// --- The page ----------------------------------------------------------------

CLibPage::CLibPage(const LibPageKind& kind, CWnd* pParentWnd) : CDlgHlp(kind.templateId, pParentWnd), m_kind(kind) {}

CLibPage::~CLibPage() {
  // If the object goes before its window, the handle must no longer lead to it, or PageProcFor
  // would call into a deleted page.
  if (m_hWnd) Detach();
}

INT_PTR CLibPage::PageProcFor(CLibPage*& pending, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CLibPage* page = pending;
    // A page that already has a window is not attached a second time.
    if (page && !page->m_hWnd) page->Attach(hWnd);
    return TRUE;
  }
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object yet and are left
  // to the default handling.
  auto* page = dynamic_cast<CLibPage*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  return page->HandleMessage(message, wParam, lParam);
}

BOOL CLibPage::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Enter and Esc in a page do nothing.
      if (id == IDOK || id == IDCANCEL) return TRUE;
      // The button ids differ from kind to kind and are known only at run time, hence comparisons
      // instead of case labels.
      if (id == m_kind.applyId && code == BN_CLICKED) OnApplyItem();
      else if (id == m_kind.folderId && code == BN_CLICKED) OnChooseFolder();
      else if (id == m_kind.addId && code == BN_CLICKED) OnAddToLibrary();
      else if (id == IDC_LIB_PREVIEW && code == BN_CLICKED) OnPreviewSwitch();
      else if (id == IDC_LIB_LIST && code == LBN_SELCHANGE) OnSelectionChanged();
      else return FALSE;
      return TRUE;
    }
    case WM_SHOWWINDOW:
      OnShown(BOOL(wParam));
      // FALSE lets the dialog's default handling of the message go on.
      return FALSE;
    case WM_DESTROY:
      // The preview is closed while the object still has its window; Detach comes last.
      OnPageDestroy();
      Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

// Runs once the page window exists. The preview rectangle must be known before MakePreview, and
// the folder and extension before Refill.
void CLibPage::Initialise() {
  if (!m_hWnd) return;
  m_deviceOpen = MciOpenAviDevice() != 0;
  HWND placeholder = ::GetDlgItem(m_hWnd, IDC_LIB_PLACEHOLDER);
  RECT r{};
  if (placeholder) {
    ::ShowWindow(placeholder, SW_HIDE);
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  }
  // Corners become position and size, in the form MoveWindow takes: 10, 20, 170, 140 turns into
  // 10, 20, 160, 120. Without a placeholder the values are all 0.
  m_previewRect = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  MakePreview(nullptr, kLibPreviewEmptyStyle);
  LibReadFolderAndExt(m_kind, m_folder, m_ext);
  Refill();
  // The preview switch as the user left it on the last opening.
  m_previewOn = LibProfileRead(m_kind.section, kLibPreviewKey, "0") == "1";
  ::CheckDlgButton(m_hWnd, IDC_LIB_PREVIEW, m_previewOn ? BST_CHECKED : BST_UNCHECKED);
  // Refill has selected the first entry, so this shows it. The check mark has to be set first,
  // because OnSelectionChanged reads the state from the button.
  if (m_previewOn) OnSelectionChanged();
}

void CLibPage::Refill() {
  // The whole folder: the label shortens it in the middle to its width,
  // keeping the folder's own name at the end.
  ::SetDlgItemTextA(m_hWnd, IDC_LIB_FOLDER_TEXT, m_folder);
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIB_LIST);
  // With no item in the folder the apply button is disabled below.
  const int32_t any = list ? LibListItemFiles(list, m_folder, m_ext, m_kind.tag) : 0;
  ::EnableWindow(::GetDlgItem(m_hWnd, m_kind.applyId), any ? TRUE : FALSE);
}

void CLibPage::ClosePreview() {
  if (!m_preview) return;
  ::SendMessageA(m_preview, MCI_CLOSE, 0, 0);
  ::SendMessageA(m_preview, WM_CLOSE, 0, 0);
  // WM_CLOSE normally destroys the window already, so this is for one that is still there.
  if (::IsWindow(m_preview)) ::DestroyWindow(m_preview);
  m_preview = nullptr;
}

void CLibPage::MakePreview(const char* file, DWORD style) {
  // The old preview is closed first, so a page has at most one and its movie file is released.
  ClosePreview();
  m_preview = MCIWndCreateA(m_hWnd, AfxGetInstanceHandle(), style, file);
  if (m_preview)
    ::MoveWindow(m_preview, m_previewRect.left, m_previewRect.top, m_previewRect.right, m_previewRect.bottom, TRUE);
}

void CLibPage::OnSelectionChanged() {
  // The state is taken from the button each time, which makes the check mark the authority and
  // m_previewOn its copy.
  m_previewOn = ::IsDlgButtonChecked(m_hWnd, IDC_LIB_PREVIEW) == BST_CHECKED;
  if (!m_previewOn) return;
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIB_LIST);
  const LRESULT at = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  char entry[260] = "", path[kLibMaxPath + 1];
  // Both cases keep the preview that is showing. The length test leaves room for the terminator,
  // as LB_GETTEXT has no limit of its own.
  if (at < 0 || ::SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof entry)) return;
  ::SendMessageA(list, LB_GETTEXT, WPARAM(at), (LPARAM)entry);
  if (!LibJoinPath(path, m_folder, entry, m_ext)) return;
  MakePreview(path, kLibPreviewMovieStyle);
}

void CLibPage::OnPreviewSwitch() {
  m_previewOn = ::IsDlgButtonChecked(m_hWnd, IDC_LIB_PREVIEW) == BST_CHECKED;
  // Stored at each switch, so the next opening of the page finds it in Initialise.
  LibProfileWrite(m_kind.section, kLibPreviewKey, m_previewOn ? "1" : "0");
  if (m_previewOn) {
    // With an empty list there is nothing to play, but the switch stays on for a later selection.
    if (::SendDlgItemMessageA(m_hWnd, IDC_LIB_LIST, LB_GETCOUNT, 0, 0) == 0) return;
    OnSelectionChanged();
  } else {
    MakePreview(nullptr, kLibPreviewEmptyStyle);
  }
}

void CLibPage::OnShown(BOOL shown) {
  // Acts only when the page is being hidden, such as on a tab change: the movie stops and goes
  // back to its start.
  if (shown || !m_previewOn || !m_preview) return;
  ::SendMessageA(m_preview, MCI_STOP, 0, 0);
  ::SendMessageA(m_preview, MCI_SEEK, 0, (LPARAM)MCIWND_START);
}

void CLibPage::OnApplyItem() {
  if (TbTestModeFlags(kModeBusy)) return;
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIB_LIST);
  const LRESULT at = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  char entry[260] = "";
  // A name too long for the buffer is reported as a failed read, since a cut name would stand for
  // another file.
  if (::SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof entry)) {
    LibMessage(m_hWnd, IDS_LIB_READ_FAILED, MB_OK);
    return;
  }
  ::SendMessageA(list, LB_GETTEXT, WPARAM(at), (LPARAM)entry);
  // The flag spans the whole read, messages included, so the library dialog cannot be closed under
  // it.
  m_idle = 0;
  LibApplyItem(m_hWnd, m_folder, entry, m_ext, m_kind.tag, m_kind.kind);
  m_idle = 1;
}

void CLibPage::OnChooseFolder() {
  if (TbTestModeFlags(kModeBusy)) return;
  char folder[260];
  // The picker works on a copy, so a cancelled choice leaves m_folder and the list untouched.
  std::snprintf(folder, sizeof folder, "%s", m_folder);
  // The picker lists the page's item files beside the folders.
  char text[128] = "";
  LoadStringA(AfxGetResourceHandle(), IDS_LIB_ITEM_FILES, text, sizeof text);
  const std::string star = std::string("*") + m_ext;
  if (!FolderPick(folder, m_hWnd, {{std::string(text) + " (" + star + ")", star}})) return;
  LibTrimSeparator(folder);
  std::snprintf(m_folder, sizeof m_folder, "%s", folder);
  // LibPageFolder reads this value back the next time the page is opened.
  LibProfileWrite(m_kind.section, "DefDir", m_folder);
  Refill();
  // A new folder turns the preview off. OnPreviewSwitch reads the button, so clearing the check
  // mark first makes it store "0" and put the empty preview in place.
  if (m_previewOn) {
    m_previewOn = FALSE;
    ::CheckDlgButton(m_hWnd, IDC_LIB_PREVIEW, BST_UNCHECKED);
    OnPreviewSwitch();
  }
}

void CLibPage::OnPageDestroy() {
  ClosePreview();
  // Balances the open in Initialise. The flag is cleared afterwards, so a second call does not
  // close the device again.
  if (m_deviceOpen) MciCloseAviDevice();
  m_deviceOpen = false;
}
