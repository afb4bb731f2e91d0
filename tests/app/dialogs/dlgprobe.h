// Running the application's modal dialogs from tests: a dialog class with
// a probe that runs once its modal loop has started (posted at the end of
// OnInitDialog), and the scripted user actions the probes take.  Header
// only; the dialog tests include it.
#pragma once

#include <functional>
#include <string>

#include "platform/comctl/commctrl.h"
#include "platform/mfc/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"

namespace dlgtest {

constexpr UINT kProbe = WM_APP + 71;

template <class Dlg>
class Probed : public Dlg {
 public:
  using Dlg::Dlg;
  std::function<void(Probed&)> probe;
  BOOL OnInitDialog() override {
    BOOL r = Dlg::OnInitDialog();
    this->PostMessage(kProbe);
    return r;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kProbe) {
      if (probe) probe(*this);
      return 0;
    }
    return Dlg::WindowProc(message, wParam, lParam);
  }
};

// A click on the button (checking an automatic box on the way).
inline void Click(HWND dialog, int id) { ::SendMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// OK, Cancel or another command as its button sends it.
inline void Command(HWND dialog, int id, int code = BN_CLICKED) {
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)::GetDlgItem(dialog, id));
}
// A value typed into a numbox and entered.
inline void Type(HWND dialog, int id, double value) {
  NbxSetValue(dialog, id, value, UNIT_NUMBER);
  Command(dialog, id, NBXN_COMMIT);
}
inline double Shown(HWND dialog, int id) { return NbxGetValue(dialog, id, UNIT_NUMBER); }
inline bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
inline bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }
inline bool Visible(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }
inline std::string Text(HWND window) {
  char text[512] = "";
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}
// The combo box's entries.
inline std::string ComboEntry(HWND combo, int i) {
  char text[256] = "";
  ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
  return text;
}
// The caption of a tab control's tab.
inline std::string TabCaption(HWND tabs, int i) {
  char text[64] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ::SendMessageA(tabs, TCM_GETITEM, (WPARAM)i, (LPARAM)&item);
  return text;
}
// The first window below `root` (at any depth) with the control id.
inline HWND Descendant(HWND root, int id) {
  for (HWND c = ::GetWindow(root, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == id) return c;
    if (HWND d = Descendant(c, id)) return d;
  }
  return nullptr;
}
// Chooses the combo entry as the user does (the selection, then its end).
inline void ChooseComboEntry(HWND dialog, int id, int entry) {
  ::SendMessageA(::GetDlgItem(dialog, id), CB_SETCURSEL, (WPARAM)entry, 0);
  Command(dialog, id, CBN_SELENDOK);
}

// Acts once on the active window when the modal loop first waits: for the
// dialogs that a hook or a command opens, where no dialog object is at
// hand.  Installed for the life of the object.
class IdleAct {
 public:
  explicit IdleAct(std::function<void(HWND)> act) : act_(std::move(act)) { HeadlessSetIdleHook(&Run, this); }
  ~IdleAct() { HeadlessSetIdleHook(nullptr, nullptr); }
  IdleAct(const IdleAct&) = delete;
  IdleAct& operator=(const IdleAct&) = delete;
  bool Ran() const { return ran_; }

 private:
  static BOOL Run(void* context) {
    auto* self = static_cast<IdleAct*>(context);
    if (self->ran_) return FALSE;
    self->ran_ = true;
    self->act_(::GetActiveWindow());
    return TRUE;
  }
  std::function<void(HWND)> act_;
  bool ran_ = false;
};

}  // namespace dlgtest
