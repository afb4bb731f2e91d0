// Test helper of the numbox: the resource library as the resource instance
// and the class library's resource handle, the numbox class registered, the
// manual clock, and the test template 0x5550 made into a modeless dialog
// whose WM_COMMAND notifications are recorded.
//
// The template: numbox kBox (100) with its name label kName (101, "&Width:"),
// unit label kUnitLabel (102) and unit combo kCombo (103); a plain edit
// field kOther (104) that takes the focus away; a second numbox kBare (105)
// without labels; OK (1, the default button) and Cancel (2).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/numbox.h"
#include "tests/suite/controls/unitfix.h"

namespace nbxtest {

// One WM_COMMAND: id and code compare; the lParam (the sender) is kept.
struct Cmd {
  int id;
  int code;
  LPARAM from = 0;
  bool operator==(const Cmd& o) const { return id == o.id && code == o.code; }
};
inline std::ostream& operator<<(std::ostream& os, const Cmd& c) { return os << "{" << c.id << ", " << c.code << "}"; }
using Cmds = std::vector<Cmd>;

constexpr int kTemplate = 0x5550;
constexpr int kBox = 100, kName = 101, kUnitLabel = 102, kCombo = 103, kOther = 104, kBare = 105;
constexpr double kInch = UNIT_INTERNAL_PER_INCH;

// WM_COMMAND the dialog received, but those of the plain edit field and of
// the combo box (their own notices).
inline Cmds& Commands() {
  static Cmds c;
  return c;
}

// The help record of the last WM_HELP the dialog received (cbSize 0: none).
inline HELPINFO& LastHelp() {
  static HELPINFO h;
  return h;
}

inline INT_PTR CALLBACK RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) != kOther && LOWORD(wParam) != kCombo)
    Commands().push_back({LOWORD(wParam), HIWORD(wParam), lParam});
  if (message == WM_HELP && lParam) LastHelp() = *reinterpret_cast<const HELPINFO*>(lParam);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The WM_COMMAND codes one control sent, in order.
inline std::vector<int> CodesOf(const Cmds& cmds, int id) {
  std::vector<int> codes;
  for (const Cmd& c : cmds)
    if (c.id == id) codes.push_back(c.code);
  return codes;
}

inline std::string TextOf(HWND window) {
  char text[256] = "";
  if (window) GetWindowTextA(window, text, sizeof text);
  return text;
}

class NumboxTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    Commands().clear();
    LastHelp() = HELPINFO{};
    HeadlessClearBeeps();
    HeadlessClearMessageBoxes();
    AfxSetResourceHandle(library_);
    ASSERT_NE(NumboxRegister(), 0);
    dialog_ = CreateDialogParamA(library_, MAKEINTRESOURCEA(kTemplate), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
    Pump();
    Commands().clear();
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    dialog_ = nullptr;
    NumboxUnregister();
    AfxSetResourceHandle(nullptr);
    HeadlessClearMessageBoxes();
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (dialog_ && IsDialogMessageA(dialog_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  WNumbox* Box(int id = kBox) { return static_cast<WNumbox*>(CWnd::FromHandlePermanent(Item(id))); }
  HWND Edit(int id = kBox) { return GetDlgItem(Item(id), NBX_EDIT_ID); }
  std::string Shown(int id = kBox) { return TextOf(Edit(id)); }
  // Attaches the full numbox (labels and combo) with the style.
  WNumbox* Full(DWORD style = 0, NbxValidateProc validate = nullptr) {
    WNumbox* box = Box();
    EXPECT_NE(box, nullptr);
    if (box) {
      EXPECT_TRUE(box->Attach(nullptr, style, kName, kUnitLabel, kCombo, validate));
    }
    return box;
  }
  // The full numbox over internal units min..max with the value, shown in
  // inches, the unit list of the standard combo.
  WNumbox* Inches(DWORD style, double max, double value, double min = 0) {
    WNumbox* box = Full(style);
    if (box) box->Setup(min, max, value, UnitGetKindList(2), UNIT_INCH, 0, 0, -1);
    return box;
  }
  void Focus(int id) {
    SetFocus(Item(id));
    Pump();
  }
  void Type(const char* text) {
    HeadlessTypeText(text);
    Pump();
  }
  void Press(UINT vk) {
    HeadlessKeyPress(vk);
    Pump();
  }
  // Empties the field with the keyboard (select all, Delete) and types.
  void Retype(const char* text, int id = kBox) {
    Focus(id);
    SendMessageA(Edit(id), EM_SETSEL, 0, -1);
    Press(VK_DELETE);
    Type(text);
  }
  HWND dialog_ = nullptr;
};

}  // namespace nbxtest
