// Dialogs made from templates: controls, fonts, the initial focus, dialog
// units, the modal loop, the dialog's extra bytes and the item helpers.
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "platform/user/controls.h"
#include "platform/user/wincalls.h"
#include "platform/user/winhook.h"
#include "tests/platform/user/dialogs/dlgfixture.h"

namespace {

// What the dialog procedure checks when WM_INITDIALOG arrives: every
// control is there with the dialog's font.
struct InitCheck {
  int controls = 0;
  int withFont = 0;
  HFONT font = nullptr;
  // Taken from wParam: the control that gets the focus if the procedure answers TRUE.
  HWND focusParam = nullptr;
} g_init;

// Starts a fresh record on each WM_INITDIALOG and walks the children then, so the counts show the
// state at that moment and not after the create call has returned. Answering TRUE leaves the focus
// to the dialog manager.
INT_PTR FontCheckingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_init = InitCheck{};
    g_init.font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    g_init.focusParam = reinterpret_cast<HWND>(wParam);
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      ++g_init.controls;
      // Without the null test a dialog that has no font would count its fontless controls as
      // matches, since both answers would be null.
      if (g_init.font && reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)) == g_init.font) ++g_init.withFont;
    }
    return TRUE;
  }
  return FALSE;
}

class DialogTemplates : public DialogTest {};

// The template holds one control of each predefined class and a second button. FontCheckingProc
// fills g_init while the dialog is being created; the test then checks that record and walks the
// finished controls against the same table.
TEST_F(DialogTemplates, EveryPredefinedClassInTemplateOrderWithFontBeforeInit) {
  struct Want {
    WORD ordinal;
    const char* cls;
    const char* title;
    WORD id;
    DWORD style;
  };
  // The ordinals 0x80 to 0x85 name the predefined classes in a template. They are listed out of
  // numeric order, so controls sorted by class would not pass for controls in template order.
  const Want want[] = {
      {0x82, "Static", "&Name:", 10, SS_LEFT},
      {0x81, "Edit", "typed", 11, WS_TABSTOP | WS_BORDER},
      {0x80, "Button", "Chec&k", 12, BS_AUTOCHECKBOX | WS_TABSTOP},
      {0x83, "ListBox", "", 13, WS_TABSTOP | WS_VSCROLL | LBS_DISABLENOSCROLL},
      {0x84, "ScrollBar", "", 14, 0},
      {0x85, "ComboBox", "", 15, WS_TABSTOP | 3},
      {0x80, "Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP},
  };
  std::vector<TplItem> items;
  // Rows are 14 units apart for controls 12 high. The seven start at 2, 16 and so on up to 86, so
  // the last ends at 98, inside the dialog's 110.
  short y = 2;
  for (const Want& w : want) {
    TplItem it = Item("", w.title, w.id, w.style, 4, y, 60, 12);
    it.cls = TplName::Ord(w.ordinal);
    items.push_back(it);
    y = short(y + 14);
  }
  std::vector<BYTE> bytes = MakeTemplate(DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 100, 110, "All", items, 8,
                                         "MS Shell Dlg");
  HWND dlg = CreateDialogIndirectParamA(nullptr, bytes.data(), nullptr, FontCheckingProc, 0);
  ASSERT_NE(dlg, nullptr);
  char cls[32];
  GetClassNameA(dlg, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32770");
  EXPECT_EQ(g_init.controls, 7);
  EXPECT_EQ(g_init.withFont, 7) << "every control has the font before WM_INITDIALOG";
  ASSERT_NE(g_init.font, nullptr);
  LOGFONTA lf{};
  ASSERT_TRUE(GetObjectA(g_init.font, sizeof lf, &lf));
  EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
  // 8 points at 96 dots per inch are 768 / 72 = 10.67, which MulDiv rounds to 11, so the height is
  // -11. A negative height asks for the character height and not the cell height.
  EXPECT_EQ(lf.lfHeight, -MulDiv(8, 96, 72));
  // From here the table and the sibling chain advance together, so a missing or misplaced control
  // fails at its own row.
  HWND h = GetWindow(dlg, GW_CHILD);
  for (const Want& w : want) {
    ASSERT_NE(h, nullptr);
    GetClassNameA(h, cls, sizeof cls);
    EXPECT_STRCASEEQ(cls, w.cls);
    EXPECT_EQ(GetDlgCtrlID(h), w.id);
    DWORD style = DWORD(GetWindowLongA(h, GWL_STYLE));
    // Masked with the wanted bits, because a control may carry further styles; only a missing bit
    // counts as a failure.
    EXPECT_EQ(style & (w.style | WS_CHILD), w.style | WS_CHILD) << w.cls;
    if (*w.title && w.ordinal != 0x81) {
      char text[32];
      GetWindowTextA(h, text, sizeof text);
      EXPECT_STREQ(text, w.title);
    }
    h = GetWindow(h, GW_HWNDNEXT);
  }
  // The first WS_TABSTOP control is the one WM_INITDIALOG names and the
  // one that has the focus after a non-zero answer.
  EXPECT_EQ(g_init.focusParam, GetDlgItem(dlg, 11));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 11));
  DestroyWindow(dlg);
}

// The label lacks WS_TABSTOP and button 2 is disabled, so 3 is the first control that can take the
// focus. With TRUE it gets it even after the procedure has focused 4; with FALSE the procedure's
// own choice of 4 stays.
TEST_F(DialogTemplates, InitialFocusFollowsTheInitAnswer) {
  struct Case {
    INT_PTR answer;
    int setByProc;
    int focus;
  };
  const Case cases[] = {{TRUE, 0, 3}, {TRUE, 4, 3}, {FALSE, 4, 4}};
  for (const Case& c : cases) {
    // SetUp clears the script once for the whole test, so each case has to clear it again before
    // setting its own answers.
    Script() = DlgScript{};
    Script().initAnswer = c.answer;
    Script().focusOnInit = c.setByProc;
    std::vector<BYTE> bytes =
        MakeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, "F",
                     {StaticItem("label", 1, 0), ButtonItem("off", 2, WS_TABSTOP | WS_DISABLED, 0, 14),
                      ButtonItem("first", 3, WS_TABSTOP, 0, 28), ButtonItem("second", 4, WS_TABSTOP, 0, 42)});
    HWND dlg = Make(bytes);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(FocusId(), c.focus) << "answer " << c.answer << ", set by proc " << c.setByProc;
    DestroyWindow(dlg);
  }
}

// Measures the font independently of the dialog code, then compares the result with MapDialogRect
// and with the real places of the client area and of a button.
TEST_F(DialogTemplates, DialogUnitsComeFromTheFont) {
  std::vector<BYTE> bytes =
      MakeTemplate(DS_SETFONT | WS_POPUP, 0, 0, 100, 50, "U", {ButtonItem("b", 1, 0, 10, 20, 40, 14)}, 10, "MS Sans Serif");
  HWND dlg = Make(bytes);
  ASSERT_NE(dlg, nullptr);
  // The documented base units, measured here from the same font.
  HFONT font = CreateFontA(-MulDiv(10, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size;
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  // Width is the average over the 52 letters, rounded to the nearest pixel: an extent of 338 gives
  // 338 / 26 = 13, and (13 + 1) / 2 = 7 for a true average of 6.5.
  int bx = (size.cx / 26 + 1) / 2, by = tm.tmHeight;
  // Four units across and eight down make exactly one base unit each way, so the mapped corner is
  // the base unit itself.
  RECT r{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dlg, &r));
  EXPECT_EQ(r.right, bx);
  EXPECT_EQ(r.bottom, by);
  // Controls and the client area are placed in those units.
  RECT client;
  GetClientRect(dlg, &client);
  // MulDiv rounds to nearest, so the expected pixels must be worked out with it: 100 units at a
  // base width of 7 are 175 pixels.
  EXPECT_EQ(client.right, MulDiv(100, bx, 4));
  EXPECT_EQ(client.bottom, MulDiv(50, by, 8));
  RECT b;
  GetWindowRect(GetDlgItem(dlg, 1), &b);
  // Window rectangles are in screen coordinates while the template counts from the dialog's client
  // area, so the client origin is subtracted.
  POINT o{0, 0};
  ClientToScreen(dlg, &o);
  EXPECT_EQ(b.left - o.x, MulDiv(10, bx, 4));
  EXPECT_EQ(b.top - o.y, MulDiv(20, by, 8));
  EXPECT_EQ(b.right - b.left, MulDiv(40, bx, 4));
  EXPECT_EQ(b.bottom - b.top, MulDiv(14, by, 8));
  DestroyWindow(dlg);

  // Without DS_SETFONT the units are the system font's.
  HWND plain = Make(MakeTemplate(WS_POPUP, 0, 0, 10, 10, "P", {}));
  RECT p{0, 0, 4, 8};
  MapDialogRect(plain, &p);
  // The low word holds the base width and the high word the base height.
  LONG units = GetDialogBaseUnits();
  EXPECT_EQ(p.right, LOWORD(units));
  EXPECT_EQ(p.bottom, HIWORD(units));
  // Two zeros would also compare equal above; this rules that out.
  EXPECT_GT(p.right, 0);
  DestroyWindow(plain);
}

TEST_F(DialogTemplates, BadTemplatesAndControlsThatCannotBeMade) {
  std::vector<BYTE> cut = MakeTemplate(WS_POPUP, 0, 0, 10, 10, "T", {ButtonItem("b", 1, 0)});
  cut.resize(cut.size() - 6);
  // A template in memory is read up to its last item: give it a short
  // block followed by nothing the reader may use.
  EXPECT_EQ(CreateDialogIndirectParamA(nullptr, MakeTemplate(WS_POPUP, 0, 0, 1, 1, "x", {Item("NoSuchClass", "", 1, 0)}).data(),
                                       nullptr, RecordingDlgProc, 0),
            nullptr);
  // With DS_NOFAILCREATE the same bad control is only left out. The button after it must still
  // appear, which shows that creation goes on past the failure.
  std::vector<BYTE> tolerant =
      MakeTemplate(WS_POPUP | DS_NOFAILCREATE, 0, 0, 1, 1, "x", {Item("NoSuchClass", "", 1, 0), ButtonItem("b", 2, 0)});
  HWND dlg = Make(tolerant);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetDlgItem(dlg, 1), nullptr);
  EXPECT_NE(GetDlgItem(dlg, 2), nullptr);
  DestroyWindow(dlg);
}

// The modal loop over a template of the program's resources.
struct ModalRecord {
  // One entry for each WM_ENTERIDLE: whether the owner was enabled at that moment.
  std::vector<bool> ownerEnabledWhileIdle;
  int idles = 0;
  HWND idleDialog = nullptr;
  // Starts at a value that the test does not expect, so a message that never came cannot look like
  // the right code.
  WPARAM idleCode = 99;
  POINT dialogCentre{-1, -1};
  bool dialogVisible = false;
  // What the owner passes to EndDialog. A test can change it to tell a loop ended by the owner
  // from one ended by the dialog procedure.
  INT_PTR endWith = 42;
} g_modal;

// The modal loop sends WM_ENTERIDLE to the owner when its queue is empty. The handler records the
// dialog as it stands inside the loop and then ends it; without that EndDialog the loop would go
// on waiting for input that no test sends.
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE) {
    ++g_modal.idles;
    g_modal.idleCode = wParam;
    g_modal.idleDialog = reinterpret_cast<HWND>(lParam);
    g_modal.ownerEnabledWhileIdle.push_back(IsWindowEnabled(hwnd) != FALSE);
    RECT r{};
    GetWindowRect(g_modal.idleDialog, &r);
    g_modal.dialogCentre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    g_modal.dialogVisible = IsWindowVisible(g_modal.idleDialog) != FALSE;
    // Comes after the measurements, so they describe a dialog that is still running.
    EndDialog(reinterpret_cast<HWND>(lParam), g_modal.endWith);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ModalDialogs : public DialogTest {
 protected:
  // The base SetUp has to run first, since the class and the owner window are made in the window
  // system it prepares. A failed assertion here stops the test body from running.
  void SetUp() override {
    DialogTest::SetUp();
    g_modal = ModalRecord{};
    // Static, so the image is built by the first test that needs it and its bytes stay in place
    // for the later ones.
    static std::vector<uint8_t> image;
    if (image.empty()) {
      // Type 5 is the dialog resource type and 300 the number the tests ask for through
      // MAKEINTRESOURCEA.
      resfile::Item item{5, 300, 0, MakeTemplate(WS_POPUP | WS_CAPTION, 0, 0, 80, 40, "Modal",
                                                 {ButtonItem("OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP)})};
      std::string why;
      ASSERT_TRUE(resfile::Build({item}, &image, &why)) << why;
    }
    ASSERT_TRUE(ResRegisterProgramResources(image.data(), image.size()));
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "Owner";
    // Registering a class name twice fails, so this also demands that no "Owner" class is left
    // from the test before.
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner = CreateWindowExA(0, "Owner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  HWND owner = nullptr;
};

// DialogBoxParamA returns only once the loop is over. The 42 comes from g_modal.endWith, which
// OwnerProc hands to EndDialog at the first idle; that is also why exactly one idle is expected.
TEST_F(ModalDialogs, OwnerIsDisabledUntilEndDialogAndTheValueComesBack) {
  INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), owner, RecordingDlgProc, 0);
  EXPECT_EQ(r, 42);
  // Fatal on purpose: the first element of ownerEnabledWhileIdle is read below and exists only if
  // an idle came.
  ASSERT_EQ(g_modal.idles, 1);
  EXPECT_EQ(g_modal.idleCode, WPARAM(MSGF_DIALOGBOX));
  EXPECT_FALSE(g_modal.ownerEnabledWhileIdle[0]);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(g_modal.idleDialog)) << "the dialog is destroyed when its loop ends";
  EXPECT_EQ(GetActiveWindow(), owner);
  // A template that gives no place (0, 0) is centred on its owner; the loop
  // shows the dialog although its template lacks WS_VISIBLE.
  RECT o{};
  GetWindowRect(owner, &o);
  // One pixel of slack, since both centres are halved in whole numbers and may round differently.
  EXPECT_NEAR(g_modal.dialogCentre.x, (o.left + o.right) / 2, 1);
  EXPECT_NEAR(g_modal.dialogCentre.y, (o.top + o.bottom) / 2, 1);
  EXPECT_TRUE(g_modal.dialogVisible);
}

// Where a top-level modeless dialog opens: centred on its shown owner when
// asked, at the template's place from the owner's client origin otherwise
// (0, 0 included: a tool window's code places it), at the screen's own
// coordinates with DS_ABSALIGN.  (A modal one with no place is centred: see
// above.)
TEST_F(ModalDialogs, DialogsOpenCentredOnTheirOwnerUnlessTheTemplatePlacesThem) {
  // Each row pairs a style, a place and an owner with the point to measure from. DS_CENTER wins
  // over a place: the row with 10, 10 still expects the owner's centre. Without an owner the
  // screen takes its place.
  enum Where { kOwnerCentre, kScreenCentre, kFromClientOrigin, kScreenOrigin };
  struct Case {
    DWORD style;
    short x, y;
    bool owned;
    Where where;
  } cases[] = {
      {0, 0, 0, true, kFromClientOrigin},
      {DS_CENTER, 10, 10, true, kOwnerCentre},
      {DS_CENTER, 0, 0, false, kScreenCentre},
      {0, 10, 10, true, kFromClientOrigin},
      {DS_ABSALIGN, 0, 0, true, kScreenOrigin},
  };
  RECT o{};
  GetWindowRect(owner, &o);
  POINT client{0, 0};
  ClientToScreen(owner, &client);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    // Made modeless through the fixture, so the create call returns with the dialog in its final
    // place and no loop has to be ended.
    HWND d = Make(MakeTemplate(WS_POPUP | WS_CAPTION | c.style, c.x, c.y, 80, 40, "Placed", {}), c.owned ? owner : nullptr);
    ASSERT_NE(d, nullptr);
    RECT r{};
    GetWindowRect(d, &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    switch (c.where) {
      case kOwnerCentre:
        EXPECT_NEAR(centre.x, (o.left + o.right) / 2, 1) << c.style;
        EXPECT_NEAR(centre.y, (o.top + o.bottom) / 2, 1) << c.style;
        break;
      case kScreenCentre:
        EXPECT_NEAR(centre.x, sw / 2, 1);
        EXPECT_NEAR(centre.y, sh / 2, 1);
        break;
      case kFromClientOrigin: {
        // The template places the window's corner that many dialog units
        // from the owner's client origin.
        POINT inside{0, 0};
        // This is the dialog's client origin, which lies a frame and a caption further in than its
        // corner. The ranges of 40 and 60 pixels leave room for these and for an offset of 10
        // units, without fixing their sizes.
        ClientToScreen(d, &inside);
        EXPECT_GE(inside.x, client.x);
        EXPECT_LT(inside.x, client.x + 40);
        EXPECT_GE(inside.y, client.y);
        EXPECT_LT(inside.y, client.y + 60);
        break;
      }
      case kScreenOrigin:
        // With DS_ABSALIGN the corner itself is compared: 0, 0 means the screen's corner although
        // the dialog has an owner at 50, 50.
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        break;
    }
    DestroyWindow(d);
  }
}

// A dialog that grows in WM_INITDIALOG (a file dialog making room for its
// preview) is centred with the size it took, on its owner and on the
// screen without one.
INT_PTR GrowAtInit(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    RECT r{};
    GetWindowRect(dialog, &r);
    // SWP_NOMOVE keeps the corner, so growing by 144 and 60 moves the centre by 72 and 30 pixels.
    // The test allows 1, so it passes only if the dialog is centred for its new size.
    SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left + 144, r.bottom - r.top + 60, SWP_NOMOVE | SWP_NOZORDER);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ModalDialogs, ADialogThatGrowsAtItsStartStaysCentred) {
  const std::vector<BYTE> bytes = MakeTemplate(WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 80, 40, "Grows", {});
  RECT o{};
  GetWindowRect(owner, &o);
  // The null is written as an HWND because both elements of the braced list must have the same
  // type.
  for (HWND parent : {owner, HWND(nullptr)}) {
    HWND d = CreateDialogIndirectParamA(nullptr, bytes.data(), parent,
                                        GrowAtInit, 0);
    ASSERT_NE(d, nullptr);
    RECT r{};
    GetWindowRect(d, &r);
    // An owned dialog is measured against the owner's window rectangle, the other against the
    // whole screen.
    const RECT around = parent ? o : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_NEAR((r.left + r.right) / 2, (around.left + around.right) / 2, 1) << (parent ? "owner" : "screen");
    EXPECT_NEAR((r.top + r.bottom) / 2, (around.top + around.bottom) / 2, 1) << (parent ? "owner" : "screen");
    DestroyWindow(d);
  }
}

// Dialogs stay in the work area: a panel along the top (the area starts
// below it) and an owner near the screen's corner.
TEST_F(ModalDialogs, DialogsAreKeptInTheWorkArea) {
  // Keeps 40 pixels free at the top and 30 at the bottom. The unequal strips matter for the check
  // without an owner below.
  RECT work{0, 40, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 30};
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &work, 0));
  // At -100, -60 with a size of 200 by 120 the owner's centre is the screen's corner, so a dialog
  // merely centred on it would be cut off at the left and at the top.
  SetWindowPos(owner, nullptr, -100, -60, 200, 120, SWP_NOZORDER);
  const std::vector<BYTE> bytes = MakeTemplate(WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 200, 100, "Kept", {});
  HWND d = CreateDialogIndirectParamA(nullptr, bytes.data(), owner, nullptr, 0);
  ASSERT_NE(d, nullptr);
  RECT r{};
  GetWindowRect(d, &r);
  EXPECT_GE(r.left, work.left);
  EXPECT_GE(r.top, work.top);
  EXPECT_LE(r.bottom, work.bottom);
  DestroyWindow(d);
  // Centred without an owner: on the work area.
  HWND alone = CreateDialogIndirectParamA(nullptr, bytes.data(), nullptr,
                                          nullptr, 0);
  ASSERT_NE(alone, nullptr);
  GetWindowRect(alone, &r);
  // The strips put the middle of the work area 5 pixels below the middle of the screen, (40 - 30)
  // / 2. That is more than the slack of 1, so centring on the screen would fail here.
  EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 1);
  DestroyWindow(alone);
  // The work area belongs to the system and not to a window, so the change is undone before the
  // test ends.
  SystemParametersInfoA(SPI_SETWORKAREA, 0, nullptr, 0);
}

TEST_F(ModalDialogs, AMissingTemplateGivesMinusOne) {
  // The registered image holds only number 300. The failure must come back as -1, without a turn
  // of the loop and with the owner still usable.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(301), owner, RecordingDlgProc, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(g_modal.idles, 0);
}

// Ends the dialog with its own creation parameter, so the caller can recognise the value it passed
// in.
INT_PTR EndAtInit(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, lParam);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ModalDialogs, EndDialogDuringInitEndsBeforeTheLoopWaits) {
  // The 7 goes in as the last argument, arrives as lParam of WM_INITDIALOG, passes through
  // EndDialog and comes back as the result. OwnerProc would have given 42 and counted an idle.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), owner, EndAtInit, 7), 7);
  EXPECT_EQ(g_modal.idles, 0);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ModalDialogs, EnterInTheModalLoopEndsThroughTheDefaultButton) {
  // The owner ends nothing; the dialog procedure ends on IDOK.
  g_modal.endWith = -5;
  struct Local {
    static INT_PTR Proc(HWND d, UINT m, WPARAM w, LPARAM) {
      if (m == WM_COMMAND && LOWORD(w) == IDOK) EndDialog(d, 123);
      return m == WM_INITDIALOG;
    }
  };
  // The key is queued before the dialog exists. The modal loop finds it waiting and turns Enter
  // into a WM_COMMAND with IDOK from the default button.
  HeadlessKeyPress(VK_RETURN);
  // The template is a temporary that lives until the end of this full expression, so its bytes
  // stay valid for as long as the modal call runs.
  INT_PTR r = DialogBoxIndirectParamA(
      nullptr, MakeTemplate(WS_POPUP, 0, 0, 50, 30, "K", {ButtonItem("OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP)}).data(),
      nullptr, Local::Proc, 0);
  EXPECT_EQ(r, 123);
}

TEST_F(ModalDialogs, ADialogDestroyedInItsOwnLoopGivesTheOwnerBack) {
  struct Local {
    static INT_PTR Proc(HWND d, UINT m, WPARAM, LPARAM) {
      // Posted and not sent, so that the window is destroyed from inside the running loop, after
      // creation has finished.
      if (m == WM_INITDIALOG) PostMessageA(d, WM_USER + 1, 0, 0);
      if (m == WM_USER + 1) DestroyWindow(d);
      return m == WM_INITDIALOG;
    }
  };
  g_modal.endWith = -5;  // the owner's idle handler must not be what ends it
  INT_PTR r = DialogBoxIndirectParamA(nullptr, MakeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 50, 30, "D", {}).data(),
                                      owner, Local::Proc, 0);
  // EndDialog was never called, so there is no value to return and the result is 0. The owner must
  // be enabled again all the same.
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTemplates, ATemplateMayNameADialogClassOfTheCaller) {
  WNDCLASSA wc{};
  // A class used for dialogs needs the dialog window procedure and DLGWINDOWEXTRA bytes, in which
  // the dialog keeps its result, procedure and user value.
  wc.lpfnWndProc = DefDlgProcA;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = "CallerDialog";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND dlg = CreateDialogIndirectParamA(
      nullptr, MakeTemplate(WS_POPUP, 0, 0, 40, 20, "C", {ButtonItem("b", 1, WS_TABSTOP)}, 8, "", {}, TplName::Text("CallerDialog")).data(),
      nullptr, RecordingDlgProc, 33);
  ASSERT_NE(dlg, nullptr);
  char cls[32];
  GetClassNameA(dlg, cls, sizeof cls);
  EXPECT_STREQ(cls, "CallerDialog");
  bool init = false;
  // Searches the whole record, since other messages may reach the procedure before WM_INITDIALOG.
  // The 33 shows that the creation parameter arrives with a caller's class too.
  for (const DlgSeen& seen : Script().seen)
    if (seen.message == WM_INITDIALOG && seen.lParam == 33) init = true;
  EXPECT_TRUE(init);
  DestroyWindow(dlg);
  // The dialog class is also named by its atom.
  HWND plain = CreateWindowExA(0, WC_DIALOG, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  GetClassNameA(plain, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32770");
  DestroyWindow(plain);
}

// The creation data block as the control saw it, copied during WM_CREATE so that the test can
// compare it afterwards.
std::vector<BYTE> g_created;
bool g_createdNull = false;

LRESULT DataKeeperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    const BYTE* p = static_cast<const BYTE*>(cs->lpCreateParams);
    g_createdNull = p == nullptr;
    g_created.clear();
    // The first two bytes are the size, low byte first, and the size counts itself: 5, 0 means
    // five bytes in all, of which three are data.
    if (p) g_created.assign(p, p + (p[0] | (p[1] << 8)));
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(DialogTemplates, CreationDataReachesTheControlWithItsSizeWord) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DataKeeperProc;
  wc.lpszClassName = "DataKeeper";
  ASSERT_NE(RegisterClassA(&wc), 0);
  TplItem it = Item("DataKeeper", "", 1, 0);
  // Three bytes of data plus the two of the size word make the 5 expected at the front of the
  // block.
  it.data = {7, 8, 9};
  HWND dlg = Make(MakeTemplate(WS_POPUP, 0, 0, 40, 40, "D", {it}));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(g_created, (std::vector<BYTE>{5, 0, 7, 8, 9}));
  DestroyWindow(dlg);
  HWND none = Make(MakeTemplate(WS_POPUP, 0, 0, 40, 40, "D", {Item("DataKeeper", "", 1, 0)}));
  // A control without data gets a null pointer and not an empty block. The first dialog left this
  // flag false, so only the second creation can have set it.
  EXPECT_TRUE(g_createdNull);
  DestroyWindow(none);
}

TEST_F(DialogTemplates, AnIconStaticLoadsTheIconItsTemplateNames) {
  TplItem icon = StaticItem("", 1, SS_ICON);
  // An ordinal in place of the title names an icon resource, so it must not turn up as the
  // control's text; the length check below covers that.
  icon.title = TplName::Ord(32516);  // IDI_ASTERISK
  HWND dlg = Make(MakeTemplate(WS_POPUP, 0, 0, 40, 40, "I", {icon}));
  ASSERT_NE(dlg, nullptr);
  // Compares handles, which relies on a predefined icon giving the same handle each time it is
  // loaded.
  EXPECT_EQ(SendDlgItemMessageA(dlg, 1, STM_GETICON, 0, 0), LRESULT(LoadIconA(nullptr, IDI_ASTERISK)));
  EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(dlg, 1)), 0);
  DestroyWindow(dlg);
}

// The local procedure answers in three ways: TRUE with a stored result, TRUE without one, and a
// brush as the return value itself. What SendMessageA gives back shows how the dialog class turns
// each into a message result.
TEST_F(DialogTemplates, ExtraBytesHoldResultUserValueAndProcedure) {
  struct Local {
    static INT_PTR Proc(HWND d, UINT m, WPARAM, LPARAM) {
      if (m == WM_USER + 5) {
        SetWindowLongPtrA(d, DWLP_MSGRESULT, 77);
        return TRUE;
      }
      if (m == WM_USER + 6) return TRUE;  // handled, the result left at 0
      // For the control colour messages the procedure's return value is itself the result;
      // DWLP_MSGRESULT plays no part.
      if (m == WM_CTLCOLORSTATIC) return INT_PTR(GetStockObject(BLACK_BRUSH));
      return FALSE;
    }
  };
  HWND dlg = CreateDialogIndirectParamA(nullptr, MakeTemplate(WS_POPUP, 0, 0, 10, 10, "X", {}).data(), nullptr,
                                        Local::Proc, 0);
  ASSERT_NE(dlg, nullptr);
  // Room for three values of 8 bytes each: message result, dialog procedure and user value.
  EXPECT_GE(GetClassLongA(dlg, GCL_CBWNDEXTRA), 24u);
  EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&Local::Proc));
  EXPECT_EQ(SendMessageA(dlg, WM_USER + 5, 0, 0), 77);
  // The 77 of the message before must not linger, so the stored result has to be cleared before
  // the procedure is called again.
  EXPECT_EQ(SendMessageA(dlg, WM_USER + 6, 0, 0), 0);
  EXPECT_EQ(SendMessageA(dlg, WM_CTLCOLORSTATIC, 0, 0), LRESULT(GetStockObject(BLACK_BRUSH)));
  // Wider than 32 bits, so a slot that cut the value to a LONG would show. The result slot is read
  // afterwards to see that the write did not spill into it.
  SetWindowLongPtrA(dlg, DWLP_USER, 0x1234567890LL);
  EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_USER), 0x1234567890LL);
  EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_MSGRESULT), 0);
  DestroyWindow(dlg);
}

TEST_F(DialogTemplates, ItemHelpers) {
  HWND dlg = Make(MakeTemplate(WS_POPUP, 0, 0, 100, 100, "H",
                               {StaticItem("", 1, 0), ButtonItem("a", 2, BS_AUTORADIOBUTTON | WS_GROUP),
                                ButtonItem("b", 3, BS_AUTORADIOBUTTON), ButtonItem("c", 4, BS_AUTORADIOBUTTON),
                                ButtonItem("box", 5, BS_AUTOCHECKBOX)}));
  ASSERT_NE(dlg, nullptr);
  struct IntCase {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  };
  // Blanks around a number are accepted, other trailing characters and empty text are not, and a
  // failure gives 0. The limits depend on the sign flag: 2147483648 is too large when signed,
  // while 4294967295 still fits when unsigned. A minus sign is refused for unsigned reads.
  const IntCase ints[] = {
      {"42", FALSE, TRUE, 42},          {"  -7", TRUE, TRUE, UINT(-7)}, {"-7", FALSE, FALSE, 0},
      {"12x", TRUE, FALSE, 0},          {"", TRUE, FALSE, 0},           {"4294967295", FALSE, TRUE, 4294967295u},
      {"4294967296", FALSE, FALSE, 0}, {"2147483648", TRUE, FALSE, 0}, {"-2147483648", TRUE, TRUE, 0x80000000u},
      {"9 ", FALSE, TRUE, 9},
  };
  for (const IntCase& c : ints) {
    SetDlgItemTextA(dlg, 1, c.text);
    // Neither TRUE nor FALSE, so a call that leaves the flag unwritten is noticed.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dlg, 1, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  // With the signed flag the bits are read as -15 and not as 4294967281, which gives the three
  // characters checked next.
  SetDlgItemInt(dlg, 1, UINT(-15), TRUE);
  char text[16];
  EXPECT_EQ(GetDlgItemTextA(dlg, 1, text, sizeof text), 3u);
  EXPECT_STREQ(text, "-15");
  // The buffer still holds "-15", so this shows that a missing control also clears the caller's
  // text.
  EXPECT_EQ(GetDlgItemTextA(dlg, 99, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");

  // Checks button 3 and clears the others from 2 to 4. The later call with 4 has to take the mark
  // away from 3 again.
  CheckRadioButton(dlg, 2, 4, 3);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 2), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 3), 1u);
  CheckDlgButton(dlg, 5, BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageA(dlg, 5, BM_GETCHECK, 0, 0), BST_CHECKED);
  CheckRadioButton(dlg, 2, 4, 4);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 3), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 4), 1u);
  DestroyWindow(dlg);
}

}  // namespace
