// Context help of the print dialogs.
#include "printman/ui/pmuihelp.h"

#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"

// WM_HELP brings a HELPINFO pointer in lParam. Any other message is treated as WM_CONTEXTMENU,
// with the clicked window in wParam and the screen position in lParam.
void PmDialogHelp(HWND d, UINT message, WPARAM wParam, LPARAM lParam, int table) {
  char file[MAX_PATH] = "";
  RtGetHelpFilePath(file, sizeof file);
  if (message == WM_HELP)
    RtHelpOnWmHelp(RtResourceInstance(), file, d, reinterpret_cast<const HELPINFO*>(lParam), table);
  else
    RtHelpOnContextMenu(RtResourceInstance(), file, reinterpret_cast<HWND>(wParam), lParam, table);
}

void PmDialogHelpTopic(HWND d, DWORD topic) {
  char file[MAX_PATH] = "";
  RtGetHelpFilePath(file, sizeof file);
  RtHelpContext(d, file, topic);
}
