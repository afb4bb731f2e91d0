// The folder picker over the save-file dialog.
#include "app/dialogs/folderpick.h"

#include <cstring>

#include "platform/comdlg/commdlg.h"
#include "platform/mfc/module.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

UINT_PTR CALLBACK FolderPickerHook(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    ::SetForegroundWindow(dialog);
    // The field starts empty: the "*.*" the dialog is opened with only
    // lists every file.
    ::SetDlgItemTextA(dialog, edt1, "");
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // Confirming with an empty field chooses the folder the dialog stands
    // in: the dialog answers a name in it, of which only the folder counts.
    char now[8] = "";
    ::GetDlgItemTextA(dialog, edt1, now, sizeof now);
    if (!now[0]) ::SetDlgItemTextA(dialog, edt1, kFolderPickerPlaceholder);
  }
  return 0;
}

int32_t FolderPick(char* folder, HWND owner) {
  if (!folder) return 0;
  char path[260] = "*.*";
  char title[260] = "";
  char start[260] = "";
  std::strncpy(start, folder, sizeof start - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = AfxGetResourceHandle();
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrInitialDir = start;
  ofn.lpstrTitle = "Select Folder for Files";
  ofn.Flags = OFN_NONETWORKBUTTON | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_SHOWHELP | OFN_NOCHANGEDIR;
  ofn.lpfnHook = &FolderPickerHook;
  ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_FOLDER_PICKER);
  if (!GetSaveFileNameA(&ofn)) return 0;
  // The folder part: everything before the last separator of either kind.
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  const char* cut = slash && (!back || slash > back) ? slash : back;
  size_t length = cut ? size_t(cut - path) : 0;
  // The root keeps its separator: an empty folder would mean "none".
  if (length == 0 && cut) length = 1;
  if (length >= 260) return 0;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return 1;
}
