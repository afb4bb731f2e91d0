// Running the application's modal dialogs from tests: a dialog class with
// a probe that runs once its modal loop has started (posted at the end of
// OnInitDialog), and the scripted user actions the probes take.  Header
// only; the dialog tests include it.
#pragma once

#include <strings.h>

#include <algorithm>
#include <cstring>

#include <functional>
#include <string>
#include <vector>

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
#include "tests/support/testsupport.h"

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
// Every entry of a list box or combo box, in order.
inline std::vector<std::string> Entries(HWND control) {
  char cls[32] = "";
  ::GetClassNameA(control, cls, sizeof cls);
  const bool combo = strcasecmp(cls, "ComboBox") == 0;
  std::vector<std::string> out;
  const LRESULT n = ::SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    std::string text(size_t(::SendMessageA(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0)), '\0');
    ::SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    out.push_back(text);
  }
  return out;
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

// What a user would find wrong in the layout of the window's shown
// controls: two controls (other than group boxes, which frame others) that
// overlap, and a one-line label, check box, radio button or push button
// whose text is wider than the control (cut off when drawn).  One text
// per fault, naming the controls by id and text; empty when none.
inline std::vector<std::string> LayoutFaults(HWND window) {
  struct Control {
    HWND h;
    RECT r;
    std::string name;
  };
  std::vector<Control> shown;
  for (HWND h = ::GetWindow(window, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (!(::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE)) continue;
    char cls[32] = "";
    ::GetClassNameA(h, cls, sizeof cls);
    const LONG style = ::GetWindowLongA(h, GWL_STYLE);
    if (strcasecmp(cls, "Button") == 0 && (style & 0xF) == BS_GROUPBOX) continue;
    // Tab controls and the pages shown in them hold controls of their own.
    if (strcasecmp(cls, "SysTabControl32") == 0 || strcmp(cls, "#32770") == 0) continue;
    RECT r{};
    ::GetWindowRect(h, &r);
    shown.push_back({h, r, std::string(cls) + " " + std::to_string(::GetDlgCtrlID(h)) + " \"" + Text(h) + "\""});
  }
  std::vector<std::string> faults;
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      RECT both{};
      if (::IntersectRect(&both, &shown[i].r, &shown[j].r))
        faults.push_back("overlap: " + shown[i].name + " and " + shown[j].name);
    }
  for (const Control& c : shown) {
    char cls[32] = "";
    ::GetClassNameA(c.h, cls, sizeof cls);
    const LONG style = ::GetWindowLongA(c.h, GWL_STYLE);
    const bool isStatic = strcasecmp(cls, "Static") == 0, isButton = strcasecmp(cls, "Button") == 0;
    if (!isStatic && !isButton) continue;
    if (isStatic && ((style & SS_TYPEMASK) > SS_RIGHT || (style & SS_ELLIPSISMASK))) continue;
    // The text as drawn: each '&' marking an access key left out.
    const std::string written = Text(c.h);
    std::string text;
    for (size_t k = 0; k < written.size(); ++k) {
      if (written[k] == '&' && ++k == written.size()) break;
      text += written[k];
    }
    if (text.empty()) continue;
    HDC dc = ::GetDC(c.h);
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)::SendMessageA(c.h, WM_GETFONT, 0, 0));
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(c.h, dc);
    RECT client{};
    ::GetClientRect(c.h, &client);
    // A label taller than two lines may wrap; its text is not one line.
    if (isStatic && client.bottom >= 2 * metrics.tmHeight) continue;
    const LONG kind = style & 0xF;
    const bool box = isButton && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON;
    // A check box's or radio button's mark and the gap after it; a push
    // button's frame.
    const int room = client.right - (box ? metrics.tmHeight + 4 : isButton ? 4 : 0);
    if (size.cx > room) faults.push_back("cut off: " + c.name);
  }
  return faults;
}

// The window's shown fields (combo boxes, edit fields, numboxes) that no
// label names: the control just before one in the window's order is a
// shown static with text, as the dialog manager takes a label's access key
// to the control after it.
inline std::vector<std::string> UnlabelledFields(HWND window) {
  std::vector<std::string> out;
  for (HWND h = ::GetWindow(window, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (!(::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE)) continue;
    char cls[32] = "";
    ::GetClassNameA(h, cls, sizeof cls);
    if (strcasecmp(cls, "ComboBox") != 0 && strcasecmp(cls, "Edit") != 0 && strcmp(cls, "SKT60_Numbox") != 0)
      continue;
    HWND before = ::GetWindow(h, GW_HWNDPREV);
    char beforeCls[32] = "";
    if (before) ::GetClassNameA(before, beforeCls, sizeof beforeCls);
    const bool named = before && strcasecmp(beforeCls, "Static") == 0 && !Text(before).empty() &&
                       (::GetWindowLongA(before, GWL_STYLE) & WS_VISIBLE);
    if (!named) out.push_back(std::string(cls) + " " + std::to_string(::GetDlgCtrlID(h)));
  }
  return out;
}

// The access keys that two shown, enabled controls of the window (at any
// depth: the pages of a tab dialog among them) share, as the dialog manager
// reads them at run time: the letter after a single '&' of a button's or a
// label's text, a label's letter belonging to the tab stop after it.  One
// text per letter, "Alt+x: \"text\"; \"text\"", naming the controls that
// give it; empty when none.
inline std::vector<std::string> AccessKeyClashes(HWND window) {
  std::vector<HWND> controls;
  std::function<void(HWND)> collect = [&](HWND parent) {
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(h) || !::IsWindowEnabled(h)) continue;
      controls.push_back(h);
      collect(h);
    }
  };
  collect(window);
  std::vector<std::pair<char, std::pair<HWND, std::string>>> keys;
  for (HWND h : controls) {
    const UINT code = UINT(::SendMessageA(h, WM_GETDLGCODE, 0, 0));
    if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
    const LONG style = ::GetWindowLongA(h, GWL_STYLE);
    char cls[32] = "";
    ::GetClassNameA(h, cls, sizeof cls);
    if (strcasecmp(cls, "Static") == 0) {
      const LONG type = style & SS_TYPEMASK;
      if ((style & SS_NOPREFIX) || (type > SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)) continue;
    }
    const std::string text = Text(h);
    const char letter = testsupport::AccessLetter(text);
    if (!letter) continue;
    HWND owner = h;
    if (code & DLGC_STATIC) {
      HWND dialog = ::GetParent(h);
      owner = ::GetNextDlgTabItem(dialog, h, FALSE);
      if (!owner) owner = h;
    }
    keys.push_back({letter, {owner, text}});
  }
  std::vector<std::string> out;
  for (char letter = ' '; letter < 127; ++letter) {
    std::vector<HWND> owners;
    std::string line;
    for (const auto& [k, control] : keys) {
      if (k != letter) continue;
      if (std::find(owners.begin(), owners.end(), control.first) == owners.end()) owners.push_back(control.first);
      line += (line.empty() ? " \"" : "; \"") + control.second + "\"";
    }
    if (owners.size() > 1) out.push_back(std::string("Alt+") + letter + ":" + line);
  }
  return out;
}

}  // namespace dlgtest
