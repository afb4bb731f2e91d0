// The movie file dialog: the common file dialog with a movie preview, its
// start folders in the profile, and template 233's render option box.
#include "app/shell/moviedlg.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "app/shell/shellprofile.h"
#include "app/shell/vexaapp.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "platform/vfw/filepreview.h"
#include "render/view.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"

namespace {

// Texts of template 233's placement: the box's and the label's left edge,
// and their distance from the bottom of the dialog's client area (pixels).
constexpr UINT kTxtComboLeft = 250;
constexpr UINT kTxtLabelLeft = 251;
constexpr UINT kTxtFromBottom = 252;
// The render option texts, for the options 0, 1 and 2.
constexpr UINT kTxtOptions[] = {61494, 61498, 61496};
// How much further the box's list drops down than the template says.
constexpr int kComboDropExtra = 60;
constexpr size_t kFileBufferSize = 4096;

// The record the hook shares with the dialog that runs: the messages, the
// flag that the controls are placed, and the dialog.
struct HookRecord {
  UINT shareViolation = 0;
  UINT fileNameOk = 0;
  UINT help = 0;
  bool placed = false;
  int32_t selection = -1;  // the box's selection as last seen
  CMovieFileDialog* dialog = nullptr;
};
HookRecord gHook;

std::string Text(UINT id) {
  char buffer[512] = "";
  HINSTANCE module = AppResourceInstance ? AppResourceInstance : AfxGetResourceHandle();
  ::LoadStringA(module, id, buffer, sizeof buffer);
  return buffer;
}

int Number(UINT id) { return std::atoi(Text(id).c_str()); }

// "Text|*.txt|All|*.*||" as the dialog takes it.
std::string DialogFilter(const char* filter) {
  std::string out;
  for (const char* p = filter ? filter : ""; *p; ++p) out.push_back(*p == '|' ? '\0' : *p);
  if (!out.empty() && out.back() != '\0') out.push_back('\0');
  out.push_back('\0');
  return out;
}

HWND MainFrameWindow() {
  if (AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd())) return AppMainFrame->GetSafeHwnd();
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

// The owner the class library's modal set-up gives: the top-level window of
// the parent, else of the main window.
HWND ModalOwner(CWnd* parent) {
  HWND start = parent ? parent->GetSafeHwnd() : MainFrameWindow();
  if (!start || !::IsWindow(start)) return nullptr;
  HWND root = ::GetAncestor(start, GA_ROOT);
  return root ? root : start;
}

// Where the file dialogs start before a folder was remembered: the user's
// documents folder (the product's own folder holds its configuration).
std::string DefaultFolder() { return CommDlgDocumentsFolder(); }

// The common dialog's window: the hook's own window in the classic style,
// the dialog that holds the page otherwise.
HWND CommonDialogOf(HWND hook) {
  if (::GetWindowLongA(hook, GWL_STYLE) & WS_CHILD) {
    HWND parent = ::GetParent(hook);
    if (parent) return parent;
  }
  return hook;
}

// Places a control of the page at a place given in the common dialog's
// client coordinates.  The control stays the page's own, so that its
// notifications reach the hook.
void PlaceAt(HWND control, HWND hook, HWND dialog, int x, int y, int cx, int cy) {
  POINT at{x, y};
  if (hook != dialog) ::MapWindowPoints(dialog, hook, &at, 1);
  ::SetWindowPos(control, nullptr, at.x, at.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceControls(HWND hook) {
  HWND dialog = CommonDialogOf(hook);
  RECT client{};
  ::GetClientRect(dialog, &client);
  const int fromBottom = Number(kTxtFromBottom);
  if (HWND combo = ::GetDlgItem(hook, kIdcRenderOption)) {
    RECT r{};
    ::GetWindowRect(combo, &r);
    PlaceAt(combo, hook, dialog, Number(kTxtComboLeft), client.bottom - fromBottom, r.right - r.left,
            r.bottom - r.top + kComboDropExtra);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (UINT id : kTxtOptions) {
      const std::string t = Text(id);
      ::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(t.c_str()));
    }
    View3D* view = MovieDialogMainView();
    ::SendMessageA(combo, CB_SETCURSEL, WPARAM(view ? view->outputWord : 0), 0);
    gHook.selection = int32_t(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
  }
  if (HWND label = ::GetDlgItem(hook, kIdcRenderOptionLabel)) {
    RECT r{};
    ::GetWindowRect(label, &r);
    PlaceAt(label, hook, dialog, Number(kTxtLabelLeft), client.bottom - fromBottom + 3, r.right - r.left,
            r.bottom - r.top);
  }
}

// The box's list may be gone before the page hears WM_DESTROY (it is a
// window of its own): the selection last seen then stands.
void TakeChoice(HWND hook) {
  if (!gHook.placed) return;
  HWND combo = ::GetDlgItem(hook, kIdcRenderOption);
  int32_t chosen = gHook.selection;
  if (combo && ::SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) chosen = int32_t(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (chosen < 0) return;
  if (gHook.dialog) gHook.dialog->NoteComboChoice(chosen);
  if (View3D* view = MovieDialogMainView()) view->outputWord = int16_t(chosen);
}

}  // namespace

UINT_PTR MovieDialogHook(HWND hdlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      if (!gHook.placed) {
        gHook.placed = true;
        PlaceControls(hdlg);
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdcRenderOption && HIWORD(wParam) == CBN_SELCHANGE)
        gHook.selection = int32_t(::SendMessageA(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0));
      break;
    case WM_DESTROY:
      TakeChoice(hdlg);
      break;
  }
  return 0;
}

MovieFileOptionsHooks gMovieFileOptionsHooks;

// The movie output's hook: the Options button, and the chosen type's
// extension on the file's name (a movie type gives a movie, a picture type
// a picture per frame).
UINT_PTR MovieOutputHook(HWND hdlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetDlgItemTextA(hdlg, kIdcMovieOptions, Text(kTxtMovieOptions).c_str());
      break;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
      if (n && n->hdr.code == CDN_TYPECHANGE && n->lpOFN)
        CommDlgTakeTypeExtension(CommonDialogOf(hdlg), CommDlgTypeExtension(n->lpOFN).c_str());
      break;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdcMovieOptions && HIWORD(wParam) == BN_CLICKED && gMovieFileOptionsHooks.runOptions)
        gMovieFileOptionsHooks.runOptions(CommonDialogOf(hdlg));
      break;
  }
  return 0;
}

View3D* MovieDialogMainView() { return MovMainView(); }

CMovieFileDialog::CMovieFileDialog(BOOL bOpenFileDialog, int32_t mode, int32_t value, LPCSTR lpszDefExt,
                                   LPCSTR lpszFileName, DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_ofn{},
      m_bOpenFileDialog(bOpenFileDialog),
      m_mode(mode),
      m_value(value),
      m_pParentWnd(pParentWnd),
      m_defExt(lpszDefExt ? lpszDefExt : ""),
      m_filter(DialogFilter(lpszFilter)),
      m_file(kFileBufferSize, '\0') {
  if (!m_defExt.empty() && m_defExt[0] == '.') m_defExt.erase(0, 1);
  if (lpszFileName) std::strncpy(m_file.data(), lpszFileName, m_file.size() - 1);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = m_file.data();
  m_ofn.nMaxFile = DWORD(m_file.size());
  m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
  m_ofn.lpstrFilter = m_filter.size() > 1 ? m_filter.c_str() : nullptr;
  m_ofn.nFilterIndex = 1;
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  gHook.shareViolation = ::RegisterWindowMessageA("commdlg_ShareViolation");
  gHook.fileNameOk = ::RegisterWindowMessageA(FILEOKSTRINGA);
  gHook.help = ::RegisterWindowMessageA(HELPMSGSTRINGA);
  gHook.placed = false;
  gHook.selection = -1;
  m_comboChoice = -1;
}

void CMovieFileDialog::SetFilterList(const char* list) {
  m_filter.clear();
  if (list) {
    const char* p = list;
    while (*p) {
      const size_t n = std::strlen(p);
      m_filter.append(p, n + 1);
      p += n + 1;
    }
  }
  m_filter.push_back('\0');
  m_ofn.lpstrFilter = m_filter.size() > 1 ? m_filter.c_str() : nullptr;
}

INT_PTR CMovieFileDialog::DoModal() {
  m_startFolder = AppProfileRead("SaveAs", "DefDir", DefaultFolder().c_str());
  // Saving a saved scene starts beside it.
  if (const std::string scene = SceneDocSavedFolder(); m_mode == kMovieDlgSaveOptions && !scene.empty())
    m_startFolder = scene;
  m_ofn.lpstrInitialDir = m_startFolder.empty() ? nullptr : m_startFolder.c_str();
  m_ofn.hwndOwner = ModalOwner(m_pParentWnd);
  m_ofn.lpstrFile = m_file.data();
  m_ofn.nMaxFile = DWORD(m_file.size());
  // The older structure (without the fields after lpTemplateName) and the
  // main frame as owner in modes 1 and 2.
  const DWORD olderSize = DWORD(offsetof(OPENFILENAMEA, pvReserved));
  if (m_mode == kMovieDlgSaveOptions) {
    m_ofn.lStructSize = olderSize;
    m_ofn.hwndOwner = MainFrameWindow();
    m_ofn.lpfnHook = MovieDialogHook;
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(kMovieDlgTemplate);
    m_ofn.Flags |= kMovieDlgSaveFlags;
    m_ofn.hInstance = AppResourceInstance ? AppResourceInstance : AfxGetResourceHandle();
  } else if (m_mode == kMovieDlgMovieOutput) {
    m_startFolder = !m_movieFolder.empty() ? m_movieFolder
                                           : AppProfileRead("MakeMovie", "DefDir", DefaultFolder().c_str());
    m_ofn.lpstrInitialDir = m_startFolder.empty() ? nullptr : m_startFolder.c_str();
    m_ofn.lStructSize = olderSize;
    m_ofn.hwndOwner = MainFrameWindow();
    m_ofn.lpfnHook = MovieOutputHook;
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(kMovieOutputTemplate);
    m_ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    m_ofn.hInstance = AppResourceInstance ? AppResourceInstance : AfxGetResourceHandle();
  }
  CMovieFileDialog* outer = gHook.dialog;
  gHook.dialog = this;
  const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNamePreviewA(&m_ofn) : GetSaveFileNamePreviewA(&m_ofn);
  gHook.dialog = outer;
  return chosen ? IDOK : IDCANCEL;
}

UINT CMovieFileDialog::ShareViolationMessage() { return gHook.shareViolation; }
UINT CMovieFileDialog::FileNameOkMessage() { return gHook.fileNameOk; }
UINT CMovieFileDialog::HelpMessage() { return gHook.help; }

int32_t AppRunMovieFileDialog(const char* filter, const char* title, const char* defaultExt, const char* folder,
                              char* outPath, size_t outSize, int32_t* outEntry) {
  if (!outPath || outSize == 0) return 0;
  // The proposed name, when there is one, fills the file name field.
  const std::string proposed = outPath[0] ? std::string(outPath, strnlen(outPath, outSize)) : std::string();
  CMovieFileDialog dialog(FALSE, kMovieDlgMovieOutput, 0, defaultExt, proposed.empty() ? nullptr : proposed.c_str(),
                          OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
  dialog.SetFilterList(filter);
  dialog.m_ofn.lpstrTitle = title && *title ? title : nullptr;
  // The movie of a saved scene goes beside the scene; otherwise the movie
  // output keeps its folder itself: when it gives one, the dialog starts
  // there.
  const std::string sceneFolder = SceneDocSavedFolder();
  if (!sceneFolder.empty()) dialog.SetMovieFolder(sceneFolder.c_str());
  else if (folder && *folder) dialog.SetMovieFolder(folder);
  if (dialog.DoModal() != IDOK) return 0;
  const std::string path = dialog.GetPathName();
  if (path.empty() || path.size() + 1 > outSize) return 0;
  std::memcpy(outPath, path.c_str(), path.size() + 1);
  if (outEntry) *outEntry = int32_t(dialog.GetFilterIndex());
  return 1;
}
