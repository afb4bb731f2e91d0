// The "Button" and "Static" controls: clicks by mouse and keyboard, check
// states, notifications, owner drawing, and the pixels they draw into the
// backing surface.
#include <algorithm>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/thread.h"
#include "tests/platform/user/dialogs/dlgfixture.h"

namespace {

// Each test builds controls under a visible popup, drives them with simulated input or direct
// messages, pumps the queue, and compares the outcome. Outcomes are read from three places: the
// window messages in the fixture's log, the draw requests collected in this vector, and the pixels
// of the controls. Both records keep growing until they are cleared, so a test that checks a later
// step clears them first or counts on from what is there. Input has to be pumped before its effect
// is checked, while a sent message has taken effect when it returns.
std::vector<DRAWITEMSTRUCT> g_drawn;

// Window procedure for a parent of owner-drawn controls. It answers WM_DRAWITEM itself, so those
// requests reach g_drawn and not RecordingProc; WM_COMMAND still goes on to RecordingProc.
LRESULT OwnerParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    // The structure is copied because the sender's pointer is good only while the message is being
    // handled.
    g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return RecordingProc(hwnd, message, wParam, lParam);
}

// Fixture for behaviour tests: Make adds a child to the current parent, Click presses it, and
// Commands tells what that parent was notified of.
class Buttons : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The vector is global and outlives the fixture, so records of an earlier test would otherwise
    // be counted in this one.
    g_drawn.clear();
    parent = TopLevel(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
    ASSERT_NE(parent, nullptr);
  }
  HWND Make(const char* cls, const char* text, DWORD style, int id = 7, int x = 10, int y = 10, int w = 80, int h = 24) {
    // For a child window the menu argument carries the control id, which comes back in the low
    // word of WM_COMMAND. The parent is read at each call, so a test can replace it before making
    // its controls.
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // WM_COMMAND notifications the parent got: (id, code).
  std::vector<std::pair<int, int>> Commands() {
    // Filters the whole log by the current parent, oldest first, and leaves the log as it is;
    // notifications sent to a parent that has since been replaced are not returned.
    std::vector<std::pair<int, int>> out;
    for (const Seen& s : Log())
      if (s.hwnd == parent && s.message == WM_COMMAND) out.push_back({LOWORD(s.wParam), HIWORD(s.wParam)});
    return out;
  }
  void Click(HWND h) {
    // Aims at the middle of the control and pumps before returning, so callers can check the
    // result on the next line.
    POINT c = Centre(h);
    HeadlessClick(c.x, c.y);
    Pump();
  }
  HWND parent = nullptr;
};

// The length of a case's list sets the number of clicks: {1, 2, 0} clicks three times and expects
// checked, indeterminate, then unchecked again. The kinds that are not automatic notify the parent
// but keep their check at 0.
TEST_F(Buttons, ClicksChangeTheCheckOfEachKindAndNotify) {
  struct Case {
    const char* what;
    DWORD style;
    std::vector<UINT> checks;  // BM_GETCHECK after each click
  };
  const Case cases[] = {
      {"auto check box", BS_AUTOCHECKBOX, {1, 0}},
      {"auto three-state", BS_AUTO3STATE, {1, 2, 0}},
      {"check box (the parent checks it)", BS_CHECKBOX, {0, 0}},
      {"three-state (the parent checks it)", BS_3STATE, {0, 0}},
      {"auto radio button", BS_AUTORADIOBUTTON, {1, 1}},
      {"radio button", BS_RADIOBUTTON, {0}},
      {"push button", BS_PUSHBUTTON, {0, 0}},
      {"default push button", BS_DEFPUSHBUTTON, {0}},
      {"push-like auto check box", BS_AUTOCHECKBOX | BS_PUSHLIKE, {1, 0}},
  };
  for (const Case& c : cases) {
    Log().clear();
    HWND b = Make("Button", "Box", c.style);
    ASSERT_NE(b, nullptr);
    std::vector<UINT> checks;
    for (size_t i = 0; i < c.checks.size(); ++i) {
      // Without the wait a second click may count as a double click, which a plain radio button
      // reports as BN_DOUBLECLICKED. Waiting before the first click also separates it from the
      // last case's click on the same spot.
      Sleep(GetDoubleClickTime() + 1);  // separate clicks, not a double click
      Click(b);
      checks.push_back(UINT(SendMessageA(b, BM_GETCHECK, 0, 0)));
    }
    EXPECT_EQ(checks, c.checks) << c.what;
    // Builds as many copies of {7, BN_CLICKED} as there were clicks, 7 being Make's default id. A
    // click must notify exactly once, whether or not the check changed.
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>(c.checks.size(), {7, BN_CLICKED}))) << c.what;
    EXPECT_EQ(GetFocus(), b) << c.what;
    EXPECT_EQ(GetCapture(), nullptr) << c.what;
    // The next case puts its button in the same place with the same id, so this one has to go
    // first.
    DestroyWindow(b);
  }
}

// A group runs from a control with WS_GROUP up to the next one that has it, in order of creation:
// a, b and c are one group, and the fourth button starts another. Creating them in a different
// order would change the groups.
TEST_F(Buttons, AutoRadioButtonsUncheckTheRestOfTheirGroup) {
  HWND a = Make("Button", "a", BS_AUTORADIOBUTTON | WS_GROUP, 1, 10, 10);
  HWND b = Make("Button", "b", BS_AUTORADIOBUTTON, 2, 10, 40);
  HWND c = Make("Button", "c", BS_AUTORADIOBUTTON, 3, 10, 70);
  HWND other = Make("Button", "d", BS_AUTORADIOBUTTON | WS_GROUP, 4, 10, 100);
  // Setting a check by message does not touch the other buttons of the group; only the click on c
  // does that.
  SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  Click(c);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), 1) << "another group keeps its check";
}

TEST_F(Buttons, APressDraggedOffAndReleasedDoesNotClick) {
  HWND b = Make("Button", "Box", BS_AUTOCHECKBOX);
  POINT c = Centre(b);
  HeadlessMouseDown(c.x, c.y);
  Pump();
  // The capture lets the button go on receiving mouse moves once the pointer has left it, which
  // the steps below rely on.
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The button is 24 pixels high, so 100 below its centre is well outside it though still over the
  // parent.
  HeadlessMouseMove(c.x, c.y + 100);
  Pump();
  EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  HeadlessMouseMove(c.x, c.y);
  Pump();
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED) << "back over the button it shows pushed again";
  HeadlessMouseMove(c.x + 200, c.y);
  HeadlessMouseUp(c.x + 200, c.y);
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), 0);
  EXPECT_TRUE(Commands().empty());
  // The cancelled press leaves the focus on the button and clears only the pushed state; the mask
  // ignores other state bits.
  EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & (BST_PUSHED | BST_FOCUS), BST_FOCUS);
}

TEST_F(Buttons, SpacePressesAndItsReleaseClicks) {
  HWND b = Make("Button", "Box", BS_AUTOCHECKBOX);
  SetFocus(b);
  HeadlessKeyDown(VK_SPACE);
  Pump();
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(Commands().empty());
  HeadlessKeyUp(VK_SPACE);
  Pump();
  EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{7, BN_CLICKED}}));
  // Losing the focus while held cancels the press.
  HeadlessKeyDown(VK_SPACE);
  Pump();
  // The key goes up after the focus has moved to the parent, so the button must drop the press by
  // itself. The log was not cleared, hence the single command still there is the one from the
  // first release.
  SetFocus(parent);
  HeadlessKeyUp(VK_SPACE);
  Pump();
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(Commands().size(), 1u);
}

// The two clicks follow each other with no wait, so the second is a double click. The check box
// treats it as one more click, the radio button reports it without being asked, and the push
// button does so because of BS_NOTIFY. BN_SETFOCUS comes once, as the first click already gives
// the focus.
TEST_F(Buttons, DoubleClicksNotifyOnlyWhereDocumented) {
  struct Case {
    const char* what;
    DWORD style;
    std::vector<std::pair<int, int>> commands;
  };
  const Case cases[] = {
      {"radio button", BS_RADIOBUTTON, {{7, BN_CLICKED}, {7, BN_DOUBLECLICKED}}},
      {"check box", BS_AUTOCHECKBOX, {{7, BN_CLICKED}, {7, BN_CLICKED}}},
      {"push button with BS_NOTIFY", BS_PUSHBUTTON | BS_NOTIFY,
       {{7, BN_SETFOCUS}, {7, BN_CLICKED}, {7, BN_DOUBLECLICKED}}},
  };
  for (const Case& c : cases) {
    Log().clear();
    HWND b = Make("Button", "b", c.style);
    Click(b);
    Click(b);
    EXPECT_EQ(Commands(), c.commands) << c.what;
    DestroyWindow(b);
  }
}

TEST_F(Buttons, MessagesSetCheckStateAndStyle) {
  HWND three = Make("Button", "t", BS_3STATE);
  SendMessageA(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  HWND two = Make("Button", "c", BS_CHECKBOX, 8, 10, 40);
  SendMessageA(two, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED) << "a two-state box has no third state";
  HWND push = Make("Button", "p", BS_PUSHBUTTON, 9, 10, 70);
  SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
  // A push button has no check state, so BM_SETCHECK is ignored.
  EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), 0);
  SendMessageA(push, BM_SETSTATE, TRUE, 0);
  // The state is compared whole, not masked: nothing has focused this button, so pushed is the
  // only bit set.
  EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0), BST_PUSHED);
  // The dialog manager uses this code to tell the default push button from the others, so it must
  // follow a change made by BM_SETSTYLE.
  EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  SendMessageA(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetWindowLongA(push, GWL_STYLE) & WS_VISIBLE) << "BM_SETSTYLE keeps the window styles";
  struct Code {
    DWORD style;
    LRESULT code;
  };
  for (Code c : {Code{BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, Code{BS_GROUPBOX, DLGC_STATIC},
                 Code{BS_AUTOCHECKBOX, DLGC_BUTTON}, Code{BS_OWNERDRAW, DLGC_BUTTON}}) {
    HWND h = Make("Button", "", c.style, 20);
    EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    DestroyWindow(h);
  }
  // A disabled button ignores BM_CLICK.
  HWND box = Make("Button", "b", BS_AUTOCHECKBOX | WS_DISABLED, 21);
  Log().clear();
  // BM_CLICK is sent straight to the window, so the button itself has to check that it is enabled.
  // The same message after EnableWindow shows that only the disabled state stopped it.
  SendMessageA(box, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), 0);
  EXPECT_TRUE(Commands().empty());
  EnableWindow(box, TRUE);
  SendMessageA(box, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{21, BN_CLICKED}}));
}

TEST_F(Buttons, OwnerDrawnButtonsAskTheParentWithTheirState) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerParentProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "OwnerParent";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // Replaces the fixture's parent before Make is called, so the button's draw requests arrive at
  // OwnerParentProc.
  parent = TopLevel(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, "OwnerParent");
  HWND b = Make("Button", "o", BS_OWNERDRAW, 5);
  Pump();
  // Stops the test here when nothing was drawn, since back() on an empty vector is undefined.
  ASSERT_FALSE(g_drawn.empty());
  EXPECT_EQ(g_drawn.back().CtlType, UINT(ODT_BUTTON));
  EXPECT_EQ(g_drawn.back().CtlID, 5u);
  EXPECT_EQ(g_drawn.back().itemAction, UINT(ODA_DRAWENTIRE));
  EXPECT_EQ(g_drawn.back().hwndItem, b);
  // The item rectangle is the button's own client area, and 80 is Make's default width.
  EXPECT_EQ(g_drawn.back().rcItem.right, 80);
  g_drawn.clear();
  POINT c = Centre(b);
  HeadlessMouseDown(c.x, c.y);
  Pump();
  // One press both focuses and selects the button, in separate requests. They are searched for in
  // the list, so their order does not matter.
  bool focus = false, selected = false;
  for (const DRAWITEMSTRUCT& d : g_drawn) {
    if (d.itemAction == ODA_FOCUS && (d.itemState & ODS_FOCUS)) focus = true;
    if (d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED)) selected = true;
  }
  EXPECT_TRUE(focus);
  EXPECT_TRUE(selected);
  g_drawn.clear();
  HeadlessMouseUp(c.x, c.y);
  Pump();
  ASSERT_FALSE(g_drawn.empty());
  // The release must end with a selection change whose selected bit is clear, which tells the
  // owner to draw the button up again.
  EXPECT_EQ(g_drawn.back().itemAction, UINT(ODA_SELECT));
  EXPECT_FALSE(g_drawn.back().itemState & ODS_SELECTED);
  // An owner-drawn static asks the same way.
  g_drawn.clear();
  HWND s = Make("Static", "", SS_OWNERDRAW | WS_DISABLED, 6, 10, 50, 30, 10);
  Pump();
  ASSERT_FALSE(g_drawn.empty());
  EXPECT_EQ(g_drawn.back().CtlType, UINT(ODT_STATIC));
  EXPECT_EQ(g_drawn.back().hwndItem, s);
  EXPECT_TRUE(g_drawn.back().itemState & ODS_DISABLED);
}

TEST_F(Buttons, StaticsNotifyOnlyWithSsNotify) {
  HWND quiet = Make("Static", "quiet", SS_LEFT, 1, 10, 10);
  HWND loud = Make("Static", "loud", SS_LEFT | SS_NOTIFY, 2, 10, 50);
  Log().clear();
  Click(quiet);
  EXPECT_TRUE(Commands().empty());
  bool parentPressed = false;
  // Finding the press at the parent proves that the click did land, so the empty command list
  // above is not due to a missed target.
  for (const Seen& s : Log())
    if (s.hwnd == parent && s.message == WM_LBUTTONDOWN) parentPressed = true;
  EXPECT_TRUE(parentPressed) << "a static without SS_NOTIFY lets the click through to its parent";
  Click(loud);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{2, STN_CLICKED}}));
  EXPECT_EQ(SendMessageA(loud, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Buttons, StaticImagesAndIcons) {
  HWND icon = Make("Static", "", SS_ICON, 1);
  HICON stock = LoadIconA(nullptr, IDI_APPLICATION);
  // Setting an image returns the one held before, which is null for a new control.
  EXPECT_EQ(SendMessageA(icon, STM_SETICON, WPARAM(stock), 0), 0);
  EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0), LRESULT(stock));
  EXPECT_EQ(SendMessageA(icon, STM_GETIMAGE, IMAGE_ICON, 0), LRESULT(stock));
  RECT r;
  GetClientRect(icon, &r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON)) << "an icon static takes the icon's size";
  HWND bitmap = Make("Static", "", SS_BITMAP, 2, 100, 10);
  // The bits are left undefined, as only the handle and the 5 by 3 size are checked.
  HBITMAP bm = CreateBitmap(5, 3, 1, 32, nullptr);
  EXPECT_EQ(SendMessageA(bitmap, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bm)), 0);
  EXPECT_EQ(SendMessageA(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0), LRESULT(bm));
  GetClientRect(bitmap, &r);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 3);
  // The control does not own a bitmap it was given, so the test deletes it, after the window that
  // uses it is gone.
  DestroyWindow(bitmap);
  DeleteObject(bm);
}

// Pixels of drawn controls.
class ControlPixels : public Buttons {
 protected:
  // Brightness from 0 to 255 in whole numbers, green weighing most: RGB(200, 0, 0) gives 600 / 10
  // = 60.
  static int Luma(COLORREF c) { return (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10; }
  // The columns (window x) where the control has pixels other than `ground`.
  std::pair<int, int> InkColumns(HWND h, COLORREF ground) {
    RECT r;
    GetClientRect(h, &r);
    // Start values outside any control, so the first ink pixel replaces both. A control with no
    // ink returns {10000, -1}.
    int lo = 10000, hi = -1;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x)
        if (PixelAt(h, x, y) != ground) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return {lo, hi};
  }
  // Lowest brightness in the area, whose right and bottom edges are excluded as usual for a RECT;
  // an empty area gives 255.
  int Darkest(HWND h, const RECT& area) {
    int d = 255;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) d = std::min(d, Luma(PixelAt(h, x, y)));
    return d;
  }
  // Counts exact colour matches only, so blended or nearly equal pixels do not add to the result.
  int Count(HWND h, const RECT& area, COLORREF color) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += PixelAt(h, x, y) == color;
    return n;
  }
};

TEST_F(ControlPixels, PushButtonsShowRaisedPushedAndDefault) {
  HWND b = Make("Button", "", BS_PUSHBUTTON, 1, 10, 10, 60, 20);
  HWND d = Make("Button", "", BS_DEFPUSHBUTTON, 2, 10, 40, 60, 20);
  Pump();
  EXPECT_EQ(PixelAt(b, 0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(PixelAt(b, 59, 19), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(PixelAt(b, 30, 10), GetSysColor(COLOR_BTNFACE));
  SendMessageA(b, BM_SETSTATE, TRUE, 0);
  // There is no pump between the message and this read: BM_SETSTATE has to draw before it returns.
  EXPECT_EQ(PixelAt(b, 0, 0), GetSysColor(COLOR_BTNSHADOW)) << "pushed: sunken at once";
  SendMessageA(b, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(PixelAt(b, 0, 0), GetSysColor(COLOR_3DLIGHT));
  // The default button has a one-pixel frame around it, which moves its raised edge in to (1, 1).
  EXPECT_EQ(PixelAt(d, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelAt(d, 1, 1), GetSysColor(COLOR_3DLIGHT));
}

TEST_F(ControlPixels, BitmapButtonsShowTheirImageCentred) {
  // Bitmap pixels hold red in the third byte, so 0xC8 here is red 200, while a COLORREF made by
  // RGB holds red in the lowest byte.
  std::vector<uint32_t> red(6 * 4, 0x00C80000u);
  HBITMAP bm = CreateBitmap(6, 4, 1, 32, red.data());
  HWND b = Make("Button", "text", BS_PUSHBUTTON | BS_BITMAP, 1, 10, 10, 40, 20);
  EXPECT_EQ(SendMessageA(b, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(bm)), 0);
  EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0), LRESULT(bm));
  Pump();
  // Centred in 40 by 20, the 6 by 4 image starts at (17, 8) and covers columns 17 to 22 and rows 8
  // to 11. So (20, 10) is inside it and (12, 10) is plain face.
  EXPECT_EQ(PixelAt(b, 20, 10), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(b, 12, 10), GetSysColor(COLOR_BTNFACE)) << "the image, not the text";
  DestroyWindow(b);
  DeleteObject(bm);
}

TEST_F(ControlPixels, DisabledTextIsGrayed) {
  HWND on = Make("Button", "WWWW", BS_PUSHBUTTON, 1, 10, 10, 80, 24);
  HWND off = Make("Button", "WWWW", BS_PUSHBUTTON | WS_DISABLED, 2, 10, 50, 80, 24);
  Pump();
  // Four pixels in from each side, which keeps the dark edges of the button out of the
  // measurement.
  RECT inside{4, 4, 76, 20};
  int gray = Luma(GetSysColor(COLOR_GRAYTEXT));
  EXPECT_LT(Darkest(on, inside), gray - 20);
  // A button with no text at all would pass this check too; the next one, darker than the face,
  // rules that out.
  EXPECT_GE(Darkest(off, inside), gray - 2);
  EXPECT_LT(Darkest(off, inside), Luma(GetSysColor(COLOR_BTNFACE))) << "the grayed text is drawn";
}

TEST_F(ControlPixels, CheckBoxesShowTheirMark) {
  HWND box = Make("Button", "", BS_AUTOCHECKBOX, 1, 10, 10, 60, 20);
  Pump();
  // The box starts at row (20 - 13) / 2 = 3, and three more pixels skip its border. That leaves 7
  // by 7 pixels, the 49 counted below.
  RECT mark{3, 6, 10, 13};  // inside the 13-pixel box centred at the left
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_EQ(Count(box, mark, ink), 0);
  EXPECT_EQ(Count(box, mark, GetSysColor(COLOR_WINDOW)), 49) << "the box's white inside";
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_GT(Count(box, mark, ink), 5);
  HWND radio = Make("Button", "", BS_AUTORADIOBUTTON, 2, 10, 40, 60, 20);
  Pump();
  // The radio button is compared with its own count before the click, so ink already in the empty
  // circle does not matter.
  int before = Count(radio, mark, ink);
  Click(radio);
  EXPECT_GT(Count(radio, mark, ink), before);
}

TEST_F(ControlPixels, ACheckSetBeforeTheDialogsFirstPaintIsNotPaintedOver) {
  // The qualifier is needed because Make in Buttons hides the dialog fixture's function of the
  // same name.
  HWND dlg = DialogTest::Make(
      MakeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, "P", {ButtonItem("", 1, BS_AUTOCHECKBOX, 0, 0, 60, 12)}));
  ASSERT_NE(dlg, nullptr);
  // The check is set while the first paint is still pending; PumpDialog then lets that paint run,
  // and it must show the mark, not the empty box.
  CheckDlgButton(dlg, 1, BST_CHECKED);  // the dialog has not painted yet
  PumpDialog(dlg);
  HWND box = GetDlgItem(dlg, 1);
  RECT r;
  GetClientRect(box, &r);
  // The template gives the height in dialog units, so the box's place is worked out from the real
  // pixel height; for 20 pixels this gives the same area as in CheckBoxesShowTheirMark.
  int top = (r.bottom - 13) / 2;
  RECT mark{3, top + 3, 10, top + 10};
  EXPECT_GT(Count(box, mark, GetSysColor(COLOR_WINDOWTEXT)), 5);
  DestroyWindow(dlg);
}

// Each case judges the first and last ink column of a short text in a control 120 wide; the
// centred one must have its middle between 46 and 74. A blank control fails all three, since
// {10000, -1} fits none of the ranges.
TEST_F(ControlPixels, StaticTextAlignment) {
  struct Case {
    DWORD style;
    bool (*ok)(int lo, int hi);
  };
  const Case cases[] = {
      {SS_LEFT, [](int lo, int hi) { return lo < 10 && hi < 60; }},
      {SS_CENTER, [](int lo, int hi) { return lo > 30 && hi < 90 && (lo + hi) / 2 > 45 && (lo + hi) / 2 < 75; }},
      {SS_RIGHT, [](int lo, int hi) { return lo > 60 && hi >= 110; }},
  };
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (const Case& c : cases) {
    HWND s = Make("Static", "Hi", c.style, 1, 10, 10, 120, 20);
    Pump();
    auto [lo, hi] = InkColumns(s, face);
    EXPECT_TRUE(c.ok(lo, hi)) << "style " << c.style << ": ink from " << lo << " to " << hi;
    DestroyWindow(s);
  }
}

TEST_F(ControlPixels, PrefixesAreDrawnOnlyWithSsNoprefix) {
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // With prefixes on, each pair of ampersands draws one, so eight become four. Both texts start at
  // the left, so the last ink column is a measure of their length.
  HWND mnemonic = Make("Static", "&&&&&&&&", SS_LEFT, 1, 10, 10, 200, 20);
  HWND literal = Make("Static", "&&&&&&&&", SS_LEFT | SS_NOPREFIX, 2, 10, 40, 200, 20);
  Pump();
  int wide = InkColumns(literal, face).second, narrow = InkColumns(mnemonic, face).second;
  EXPECT_GT(wide, narrow + 10) << "eight ampersands against four";
}

TEST_F(ControlPixels, RectanglesFramesAndLines) {
  HWND black = Make("Static", "", SS_BLACKRECT, 1, 10, 10, 20, 10);
  HWND white = Make("Static", "", SS_WHITEFRAME, 2, 40, 10, 20, 10);
  HWND etched = Make("Static", "", SS_ETCHEDHORZ, 3, 70, 10, 20, 4);
  Pump();
  EXPECT_EQ(PixelAt(black, 10, 5), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelAt(white, 0, 0), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(PixelAt(white, 10, 5), RGB(255, 255, 255)) << "a frame leaves its inside (the parent's white)";
  // The etched line is two rows, a shadow above a highlight.
  EXPECT_EQ(PixelAt(etched, 5, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(etched, 5, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(ControlPixels, TheDialogsControlColourPaintsStaticsAndBoxes) {
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  // Set before the dialog is made, so the brush is in place for its first paint.
  Script().staticBrush = red;
  HWND dlg = DialogTest::Make(MakeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, "C",
                                           {StaticItem("", 1, SS_LEFT, 2, 2, 50, 10),
                                            ButtonItem("", 2, BS_AUTOCHECKBOX, 2, 20, 50, 12),
                                            ButtonItem("", 3, BS_PUSHBUTTON, 2, 40, 50, 14)}));
  ASSERT_NE(dlg, nullptr);
  PumpDialog(dlg);
  EXPECT_EQ(PixelAt(GetDlgItem(dlg, 1), 5, 5), RGB(200, 0, 0));
  // Column 40 lies to the right of the 13-pixel box, on the control's background, and the empty
  // text leaves nothing else there.
  EXPECT_EQ(PixelAt(GetDlgItem(dlg, 2), 40, 5), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(GetDlgItem(dlg, 3), 20, 8), GetSysColor(COLOR_BTNFACE)) << "push buttons ask WM_CTLCOLORBTN";
  // The dialog's own background is the WM_CTLCOLORDLG default.
  EXPECT_EQ(PixelAt(dlg, 110, 70), GetSysColor(COLOR_BTNFACE));
  // The dialog goes first, as its controls may paint with the brush for as long as they exist.
  DestroyWindow(dlg);
  DeleteObject(red);
}

}  // namespace
