// The folder picker over the save-file dialog.
#include "app/dialogs/folderpick.h"

#include <cstring>
#include <string>

#include "app/dialogs/dlghlp.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/module.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

UINT_PTR CALLBACK FolderPickerHook(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    ::SetForegroundWindow(dialog);
    // The field starts empty: it is for a name, the types list chooses
    // the files shown.
    ::SetDlgItemTextA(dialog, edt1, "");
  } else if (message == WM_COMMAND && LOWORD(wParam) == psh15) {
    // Help: the picker's page of the manual (its owner, a page of a tabbed
    // dialog, has no help of its own to give for it).
    DlgHlpWinHelp(dialog, IDD_FOLDER_PICKER, HELP_CONTEXT);
    return 1;
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // Confirming with an empty field chooses the folder the dialog stands
    // in: the dialog answers a name in it, of which only the folder counts.
    char now[8] = "";
    ::GetDlgItemTextA(dialog, edt1, now, sizeof now);
    if (!now[0]) ::SetDlgItemTextA(dialog, edt1, kFolderPickerPlaceholder);
  }
  return 0;
}

int32_t FolderPick(char* folder, HWND owner, const std::vector<FolderPickType>& types) {
  if (!folder) return 0;
  // The types as the dialog takes them: text and patterns, each ended by
  // a zero, and a zero after the last.
  std::string filter;
  for (const FolderPickType& type : types) {
    if (type.text.empty() || type.patterns.empty()) continue;
    filter.append(type.text).push_back('\0');
    filter.append(type.patterns).push_back('\0');
  }
  filter.push_back('\0');
  // An empty name: a wildcard here would take the place of the types.
  char path[260] = "";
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
  ofn.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  ofn.nFilterIndex = 1;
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
