// Shared pieces of the dialog tests: a fresh window system, a dialog
// procedure that records what it is sent, and a loop that runs scripted
// input through IsDialogMessageA.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/user/dlgtemplate.h"
#include "tests/platform/user/dialogs/dlgwriter.h"
#include "tests/platform/user/fixture.h"

struct DlgSeen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the recording dialog procedure saw, and how it answers.
struct DlgScript {
  std::vector<DlgSeen> seen;
  INT_PTR initAnswer = TRUE;
  HBRUSH staticBrush = nullptr;  // answer to WM_CTLCOLORSTATIC
  int focusOnInit = 0;           // a control id to focus in WM_INITDIALOG
  // WM_COMMAND (id, code) in order.
  std::vector<std::pair<int, int>> commands;
};
DlgScript& Script();
INT_PTR RecordingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

class DialogTest : public UserTest {
 protected:
  void SetUp() override;
  // A modeless dialog made from the template (shown when it has WS_VISIBLE).
  HWND Make(const std::vector<BYTE>& bytes, HWND parent = nullptr);
  // Runs waiting messages through IsDialogMessageA of the dialog.
  void PumpDialog(HWND dialog);
  // Presses the keys (with Shift or Alt held when asked) and pumps.
  void Keys(HWND dialog, std::initializer_list<UINT> keys, UINT modifier = 0);
  int FocusId();
  // The centre of a control in screen coordinates.
  POINT Centre(HWND control);
};

TplItem Item(const char* cls, const char* title, WORD id, DWORD style, short x = 0, short y = 0, short cx = 40,
             short cy = 12);
TplItem ButtonItem(const char* title, WORD id, DWORD style, short x = 0, short y = 0, short cx = 40, short cy = 12);
TplItem StaticItem(const char* title, WORD id, DWORD style, short x = 0, short y = 0, short cx = 40, short cy = 12);

// Every dialog template of the resource library by number; the ones that
// cannot be read are left out, each with a failure.
std::map<uint16_t, DlgTemplate> LibraryTemplates();
