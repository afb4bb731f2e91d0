// Test helpers of the colour dialog: an owner that records the messages the
// dialog and the palette context send it, and a scripted run of the dialog
// whose steps see the open dialog.
#pragma once

#include <functional>
#include <vector>

#include "color/ui/clrdlg.h"
#include "color/ui/clrdlgint.h"
#include "platform/kernel/lstr.h"
#include "platform/comdlg/commdlg.h"
#include "suite/controls/ctlhooks.h"
#include "suite/runtime/reslib.h"
#include "suite/controls/ddgrid.h"
#include "suite/controls/nbxapi.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/wlib.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {

inline std::vector<Note>& DialogNotes() {
  static std::vector<Note> notes;
  return notes;
}

inline LRESULT CALLBACK RecordingOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kClrDlgContextMessage || message == 0x4803 || message == 0x4805 || message == kClrDlgPaletteEmptied)
    DialogNotes().push_back({message, wParam, lParam});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The program connects the controls' classes and registers the
    // drop-down grid at start, before the colour context opens.
    CtlConnectLibraryHooks();
    ASSERT_NE(MruCtrlRegister(), 0);
    ASSERT_NE(Ui(), nullptr);
    CommDlgSetTemplateModule(RtResourceInstance());
    DialogNotes().clear();
    SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingOwnerProc));
    Ui()->owner = owner_;
    ClrUiSetDialogHooks(nullptr);
    ClrDlgGlobals() = ClrDlgShared{};
    HeadlessClearMessageBoxes();
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    CommDlgSetTemplateModule(nullptr);
    UiTest::TearDown();
    WLibSetClassHooks(nullptr);
  }

  // The open colour dialog (the active window while it runs).
  static HWND Dialog() { return GetActiveWindow(); }
  static ColourDialogState* State() { return static_cast<ColourDialogState*>(DlgDataGet(Dialog())); }
  static void Command(int id, int code = 0) {
    SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(Dialog(), id)));
  }
  static int Field(int id) { return int(NbxGetValue(Dialog(), id, UNIT_INTEGER)); }
  // Types a value into a number field and lets the dialog take it.
  static void Type(int id, int value) {
    NbxSetValue(Dialog(), id, value, UNIT_INTEGER);
    Command(id, NBXN_COMMIT);
  }

  // Runs ClrUiEditColour (or, with run, another opener) with the steps; a
  // script that leaves the dialog open is cancelled and fails the test.
  int Edit(ColourRecord* colour, std::vector<std::function<void()>> steps, ScreenSpec* screen = nullptr,
           std::function<int()> run = nullptr) {
    steps_.steps = std::move(steps);
    steps_.steps.push_back([this] {
      if (IsWindow(Dialog()) && Dialog() != owner_) {
        ADD_FAILURE() << "the script left the dialog open";
        Command(IDCANCEL);
      }
    });
    steps_.next = 0;
    HeadlessSetIdleHook(Steps::Idle, &steps_);
    int result = run ? run() : ClrUiEditColour(Ui(), owner_, nullptr, colour, screen, 0);
    HeadlessSetIdleHook(nullptr, nullptr);
    return result;
  }
  std::vector<Note> Notes(UINT message) {
    std::vector<Note> out;
    for (const Note& n : DialogNotes())
      if (n.message == message) out.push_back(n);
    return out;
  }
  void FillCustom(int n) {
    ASSERT_TRUE(PalNewBlock(&Ui()->custom, n + 10));
    for (int i = 0; i < n; ++i) {
      ColourRecord c = RgbRec(i % 256, (i / 256) % 256, 7);
      ASSERT_GE(PalAppendEntry(Ui(), &c, ""), 0);
    }
    Ui()->custom.modified = Ui()->custom.changed = 0;
    DialogNotes().clear();
  }
  std::string Combo(int i) {
    char text[80] = "";
    SendDlgItemMessageA(Dialog(), CDG_COMBO, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    return text;
  }
  int ComboCount() { return int(SendDlgItemMessageA(Dialog(), CDG_COMBO, CB_GETCOUNT, 0, 0)); }
  Steps steps_;
};

}  // namespace clruitest
