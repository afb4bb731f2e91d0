// Test helper of the numbox inside a dialog: the build's resource library as
// the current resource handle, the numbox class registered, and the host
// template 0x5570 (name label 200, numbox 100, unit label 201, unit combo
// 202, a plain edit 203, OK and Cancel) made into a dialog whose WM_COMMAND
// notices from the numbox and the buttons are recorded.  Modal runs are
// driven by a script: each time the dialog's loop would wait, the next step
// runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/numbox.h"
#include "tests/suite/controls/unitfix.h"

namespace nbxhost {

constexpr int kHostTemplate = 0x5570;
constexpr int kNameLabel = 200, kNumbox = 100, kUnitLabel = 201, kCombo = 202, kOther = 203;
// What a modal run answers when its script ran out before the dialog ended.
constexpr INT_PTR kScriptOverrun = 99;

struct Note {
  int id;
  int code;
  bool operator==(const Note& o) const { return id == o.id && code == o.code; }
};
inline std::ostream& operator<<(std::ostream& os, const Note& n) { return os << "{" << n.id << ", " << n.code << "}"; }
using Notes = std::vector<Note>;

inline Notes& Recorded() {
  static Notes notes;
  return notes;
}

// Records the numbox's notices and the buttons' commands (the plain edit's
// and the combo's own notices are left out).
inline INT_PTR CALLBACK HostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) != kOther && LOWORD(wParam) != kCombo)
    Recorded().push_back({LOWORD(wParam), HIWORD(wParam)});
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The window's text.
inline std::string TextOf(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, int(sizeof text));
  return text;
}

// A scripted modal run: steps run one per idle turn of the dialog's loop;
// when they run out and the dialog is still up, it ends with kScriptOverrun.
class Script {
 public:
  using Step = std::function<void()>;
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) { HeadlessSetIdleHook(&Script::Idle, this); }
  ~Script() { HeadlessSetIdleHook(nullptr, nullptr); }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // The dialog the script ends on overrun (the active window otherwise).
  void SetDialog(HWND dialog) { dialog_ = dialog; }

 private:
  static BOOL Idle(void* context) {
    Script* self = static_cast<Script*>(context);
    if (self->next_ < self->steps_.size()) {
      self->steps_[self->next_++]();
      return TRUE;
    }
    HWND dialog = self->dialog_ ? self->dialog_ : GetActiveWindow();
    if (dialog && IsWindow(dialog) && !self->ended_) {
      self->ended_ = true;
      EndDialog(dialog, kScriptOverrun);
      return TRUE;
    }
    return FALSE;
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  HWND dialog_ = nullptr;
  bool ended_ = false;
};

class NumboxHostTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    HeadlessClearBeeps();
    HeadlessClearMessageBoxes();
    Recorded().clear();
    AfxSetResourceHandle(library_);
    ASSERT_NE(NumboxRegister(), 0);
    host_ = CreateDialogParamA(library_, MAKEINTRESOURCEA(kHostTemplate), nullptr, HostProc, 0);
    ASSERT_NE(host_, nullptr);
    numbox_ = static_cast<WNumbox*>(CWnd::FromHandlePermanent(Item(kNumbox)));
    ASSERT_NE(numbox_, nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    if (host_) DestroyWindow(host_);
    NumboxUnregister();
    AfxSetResourceHandle(nullptr);
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }

  // Attaches the labels and the combo (ids 0 leave them out) and sets the
  // numbox up in millimetres (or the unit given) from the list.
  // Numbers in internal units (the step 1 mm unless given).
  void Make(DWORD style, double minimum, double maximum, double value, UNIT_KIND unit = UNIT_MILLIMETRE,
            bool nameLabel = true, double step = 10000.0) {
    ASSERT_TRUE(numbox_->Attach(nullptr, style, nameLabel ? kNameLabel : 0, kUnitLabel, kCombo, nullptr));
    numbox_->Setup(minimum, maximum, value, kUnits, unit, 0.0, step, -1);
    Pump();
    Recorded().clear();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (IsDialogMessageA(host_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  HWND Item(int id) const { return GetDlgItem(host_, id); }
  HWND Edit() const { return numbox_->m_edit.m_hWnd; }
  std::string EditText() const { return TextOf(Edit()); }
  // The numbox's notices of one code.
  static int Count(int code) {
    int n = 0;
    for (const Note& note : Recorded())
      if (note.id == kNumbox && note.code == code) ++n;
    return n;
  }

  static constexpr UNIT_KIND kUnits[] = {UNIT_INCH, UNIT_MILLIMETRE, UNIT_PICA, UNIT_POINT, UNIT_CENTIMETRE, -1};
  HWND host_ = nullptr;
  WNumbox* numbox_ = nullptr;
};

// Internal units of a number of millimetres.
inline double Mm(double mm) { return mm * 254000.0 / 25.4; }

}  // namespace nbxhost
