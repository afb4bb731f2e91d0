// A dialog of every kind of control, compiled from its source by the
// resource compiler, shown on a virtual X server (KINRA_TEST_DISPLAY;
// skipped without one) and driven through XTest as a user would: a click on
// the check box, "abc" typed into the edit and copied, a menu opened from
// the menu bar and an item chosen.  The server's pixels of every window,
// the open popup menu's too, equal the backing surfaces, and a second
// client reads what the edit copied from the CLIPBOARD selection.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/surface.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "tests/support/x11fixture.h"
#include "tools/rescomp/compiler.h"

namespace {

enum : int {
  kDialog = 200,
  kMenu = 201,
  kCheck = 10,
  kEdit = 11,
  kList = 12,
  kCombo = 13,
  kTabs = 14,
  kTree = 15,
  kCmdNew = 101,
  kCmdOpen = 102,
};

const char kDialogs[] =
    "dialog 200\n"
    "  at 20 20 260 170\n"
    "  style WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE\n"
    "  caption \"Every control\"\n"
    "  font 8 \"MS Sans Serif\"\n"
    "  menu @201\n"
    "  item Button 1 \"OK\" 200 6 50 14 style BS_DEFPUSHBUTTON | WS_TABSTOP\n"
    "  item Button 10 \"&Bevel\" 6 6 60 12 style BS_AUTOCHECKBOX | WS_TABSTOP\n"
    "  item Edit 11 \"\" 6 22 120 12 style WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL\n"
    "  item ListBox 12 \"\" 6 40 80 40 style WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP\n"
    "  item ComboBox 13 \"\" 96 40 80 60 style CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n"
    "  item \"SysTabControl32\" 14 \"\" 6 86 120 70 style WS_TABSTOP\n"
    "  item \"SysTreeView32\" 15 \"\" 134 86 120 70 style WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | WS_TABSTOP\n"
    "end\n";
const char kMenus[] =
    "menu 201\n"
    "  popup \"&File\"\n"
    "    item \"&New\" 101\n"
    "    item \"&Open...\" 102\n"
    "  end\n"
    "end\n";

std::vector<int> g_commands;

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0) g_commands.push_back(LOWORD(wParam));
  return FALSE;
}

class X11Dialog : public X11PresenterTest {
 public:
  // For the timer that runs inside the menu's loop.
  Display* Peer() { return peer; }
  long PopupDifferences(HWND popup) { return Differences(popup); }
  void Click(POINT p) { ClickAt(p); }

 protected:
  void SetUp() override {
    X11PresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_commands.clear();
    InitCommonControls();

    rescomp::Compiler c;
    c.AddBlocks(rescomp::BlockKind::Dialogs, "dialogs.txt", kDialogs);
    c.AddBlocks(rescomp::BlockKind::Menus, "menus.txt", kMenus);
    ASSERT_TRUE(c.Build(&image_)) << (c.Errors().empty() ? "" : c.Errors()[0]);
    ASSERT_TRUE(ResRegisterProgramResources(image_.data(), image_.size()));
  }

  // The CLIPBOARD selection as UTF-8, read by the second client while this
  // process serves it.
  std::string PeerReadsClipboard(HWND dialog) {
    ::Window w = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(peer, "CLIPBOARD", False), utf8 = XInternAtom(peer, "UTF8_STRING", False);
    Atom prop = XInternAtom(peer, "KINRA_TEST_PASTE", False);
    XConvertSelection(peer, clipboard, utf8, prop, w, CurrentTime);
    XFlush(peer);
    std::string text = "<no answer>";
    PumpUntil(dialog, [&] {
      XEvent e;
      if (!XCheckTypedWindowEvent(peer, w, SelectionNotify, &e)) return false;
      text = "<refused>";
      if (e.xselection.property == None) return true;
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(peer, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data) ==
              Success &&
          data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
      }
      return true;
    });
    XDestroyWindow(peer, w);
    return text;
  }

  std::vector<uint8_t> image_;
};

// The menu's own loop runs while the popup is open: a timer of the thread
// checks the popup's pixels on the server, then clicks its second item.
struct MenuStep {
  X11Dialog* test;
  HWND dialog;
  long popupDifferences = -1;
  bool clicked = false;
} g_step;

void CALLBACK WhileMenuOpen(HWND, UINT, UINT_PTR id, DWORD) {
  HWND popup = MenuPopupWindow(0);
  if (!popup || g_step.clicked || !X11WindowOf(popup)) return;
  XSync(static_cast<Display*>(X11Connection()), False);
  XSync(g_step.test->Peer(), False);
  X11ProcessEvents();
  g_step.popupDifferences = g_step.test->PopupDifferences(popup);
  RECT item;
  HMENU file = GetSubMenu(GetMenu(g_step.dialog), 0);
  ASSERT_TRUE(GetMenuItemRect(g_step.dialog, file, 1, &item));
  g_step.test->Click(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  g_step.clicked = true;
}

TEST_F(X11Dialog, EveryControlDrivenThroughTheDisplay) {
  HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kDialog), nullptr, DialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(GetMenu(dialog), nullptr) << "the template's menu bar";
  for (const char* t : {"Scene", "Render"}) {
    TCITEMA tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<char*>(t);
    SendDlgItemMessageA(dialog, kTabs, TCM_INSERTITEMA, 9, LPARAM(&tab));
  }
  TVINSERTSTRUCTA node{};
  node.hParent = TVI_ROOT;
  node.hInsertAfter = TVI_LAST;
  node.item.mask = TVIF_TEXT;
  node.item.pszText = const_cast<char*>("Camera");
  SendDlgItemMessageA(dialog, kTree, TVM_INSERTITEMA, 0, LPARAM(&node));
  for (const char* s : {"Wood", "Glass", "Chrome"}) {
    SendDlgItemMessageA(dialog, kList, LB_ADDSTRING, 0, LPARAM(s));
    SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, LPARAM(s));
  }
  SendDlgItemMessageA(dialog, kCombo, CB_SETCURSEL, 1, 0);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return X11WindowOf(dialog) != 0; }));
  PumpUntil(dialog, nullptr, 100);

  // The check box, clicked.
  ClickAt(Centre(GetDlgItem(dialog, kCheck)));
  ASSERT_TRUE(PumpUntil(dialog, [&] { return IsDlgButtonChecked(dialog, kCheck) == BST_CHECKED; }));

  // "abc" typed into the edit, selected back to the start and copied.
  ClickAt(Centre(GetDlgItem(dialog, kEdit)));
  ASSERT_TRUE(PumpUntil(dialog, [&] { return GetFocus() == GetDlgItem(dialog, kEdit); }));
  for (KeySym k : {XK_a, XK_b, XK_c}) Key(k);
  char text[16] = {};
  ASSERT_TRUE(PumpUntil(dialog, [&] {
    GetDlgItemTextA(dialog, kEdit, text, sizeof text);
    return std::string(text) == "abc";
  }));
  Key(XK_Home, XK_Shift_L);
  Key(XK_c, XK_Control_L);
  PumpUntil(dialog, nullptr, 100);
  EXPECT_EQ(PeerReadsClipboard(dialog), "abc");

  // The File menu opened from the bar, its second item chosen.
  g_step = MenuStep{this, dialog};
  UINT_PTR timer = SetTimer(nullptr, 0, 50, WhileMenuOpen);
  RECT title;
  ASSERT_TRUE(GetMenuItemRect(dialog, GetMenu(dialog), 0, &title));
  ClickAt(POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
  ASSERT_TRUE(PumpUntil(dialog, [&] { return !g_commands.empty(); }));
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_commands, std::vector<int>{kCmdOpen});
  EXPECT_TRUE(g_step.clicked);
  EXPECT_EQ(g_step.popupDifferences, 0) << "the open popup menu on the server equals its surface";

  // Every window on the server equals its backing surface.
  PumpUntil(dialog, nullptr, 150);
  EXPECT_EQ(Differences(dialog), 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), UINT(BST_CHECKED));
  DestroyWindow(dialog);
}

}  // namespace
