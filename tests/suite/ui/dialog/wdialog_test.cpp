// WDialog: where templates and titles come from, modal and modeless
// creation through the library's dialog procedure, handler exceptions and
// the tool tips.
#include "suite/ui/wdialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/exceptions.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "tests/suite/ui/dialog/dlgfixture.h"

namespace {

// Runs WDialog against two small resource libraries that hold the same ids with different texts,
// so the text found tells which module was read. One is the current resource handle; the other is
// what a Probe returns from GetResourceInstance when a test sets own. Probe records the messages
// its handlers see and can throw or end itself from them, which lets a modal run return without
// input. Dialogs are made by DoModal, by Create or straight through WDialogProc, and the tool tip
// tests need a created one, since the tip control comes and goes with the window.
constexpr WORD kTpl = 0x5100;        // in both libraries, with different captions
constexpr WORD kBlankTpl = 0x5101;   // an empty caption
constexpr WORD kFontTpl = 0x5102;    // DS_SETFONT
constexpr WORD kButtonsTpl = 0x5103; // buttons and an edit
constexpr WORD kChildTpl = 0x5104;   // a child-style dialog
constexpr WORD kMissingTpl = 0x51FF;
constexpr UINT kUntitled = 0x5431;
constexpr UINT kCaption = 0x6000;
// A button's id is also the id of its tip text: AddButtonToolTips looks for text 20 for button 20.
constexpr WORD kOk = 1, kEdit = 10, kTipButton = 20, kPlainButton = 21, kNoTextButton = 22, kCheck = 23;

std::vector<BYTE> Captioned(const char* caption, DWORD extra = 0) {
  return MakeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME | extra, 10, 10, 120, 80, caption,
                      {TplControl(0x80, "OK", kOk, WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 50)});
}

// Classes 0x80 and 0x81 are the button and the edit control. AddButtonToolTips must take the check
// box, a button of another style, and pass over the edit.
std::vector<BYTE> Buttons() {
  return MakeTemplate(WS_POPUP | WS_CAPTION, 0, 0, 160, 100, "Buttons",
                      {TplControl(0x81, "", kEdit, WS_TABSTOP | WS_BORDER, 4, 4),
                       TplControl(0x80, "Tip", kTipButton, WS_TABSTOP, 4, 20),
                       TplControl(0x80, "Plain", kPlainButton, WS_TABSTOP, 4, 36),
                       TplControl(0x80, "None", kNoTextButton, WS_TABSTOP, 4, 52),
                       TplControl(0x80, "Check", kCheck, WS_TABSTOP | BS_AUTOCHECKBOX, 60, 20)});
}

// The current resource handle's library.
std::vector<ResLibrary::Res> CurrentItems() {
  // kMissingTpl and kNoTextButton have no entry, and the tests for a missing template and for a
  // button without a tip rely on that. kEdit does have a text with a tip part, so a missing text
  // is not what keeps it from getting a button tip.
  return {ResLibrary::Dialog(kTpl, Captioned("From current")),
          ResLibrary::Dialog(kBlankTpl, Captioned("")),
          ResLibrary::Dialog(kFontTpl, Captioned("With font", DS_SETFONT)),
          ResLibrary::Dialog(kButtonsTpl, Buttons()),
          ResLibrary::Dialog(kChildTpl, MakeTemplate(WS_CHILD, 0, 0, 50, 30, "Inner", {})),
          ResLibrary::Text(kUntitled, "No title"),
          ResLibrary::Text(kCaption, "Current caption"),
          ResLibrary::Text(kEdit, "Edit prompt\nEdit tip"),
          ResLibrary::Text(kTipButton, "Apply the change\nApply\nmore after"),
          ResLibrary::Text(kPlainButton, "Just a prompt"),
          ResLibrary::Text(kCheck, "Check it\nToggle"),
          ResLibrary::Text(0x6001, "First tip"),
          ResLibrary::Text(0x6002, "Second tip")};
}

// A dialog that records what it saw and ends itself as a test asks.
class Probe : public WDialog {
 public:
  using WDialog::WDialog;
  HINSTANCE own = nullptr;
  bool throwInInit = false;
  bool throwInFont = false;
  bool endInInit = false;  // EndDialog(IDOK) at once
  int inits = 0;
  int fonts = 0;
  int postNcDestroys = 0;
  std::string caption;   // the window's text at WM_INITDIALOG
  MSG atInit{};          // the current-message record during OnInitDialog
  MSG atFont{};
  HFONT font = nullptr;

  HINSTANCE GetResourceInstance() const override { return own; }
  BOOL OnInitDialog() override {
    ++inits;
    atInit = *GetCurrentMessage();
    if (throwInInit) throw new CNotSupportedException;
    // Read before the base handler runs, so this is the caption the window was created with.
    char buf[64] = "";
    ::GetWindowTextA(m_hWnd, buf, int(sizeof buf));
    caption = buf;
    BOOL r = WDialog::OnInitDialog();
    // Ends a modal run before its loop waits for input, so DoModal returns IDOK at once.
    if (endInInit) EndDialog(IDOK);
    return r;
  }
  void OnSetFont(HFONT hFont) override {
    ++fonts;
    atFont = *GetCurrentMessage();
    font = hFont;
    if (throwInFont) throw new CNotSupportedException;
  }
  // Does not call the base, and must not delete the object: Probes are locals of the tests.
  void PostNcDestroy() override { ++postNcDestroys; }
};

class WDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    current.MakeCurrent();
  }
  // Loaded when the fixture is constructed, before SetUp, and released after TearDown has cleared
  // the resource handle.
  ResLibrary current{CurrentItems()};
  ResLibrary other{{ResLibrary::Dialog(kTpl, Captioned("From own")), ResLibrary::Text(kUntitled, "Other untitled"),
                    ResLibrary::Text(kCaption, "Own caption")}};
};

// Which module the template comes from, for the three ways of reading it.
TEST_F(WDialogTest, TemplateComesFromTheOwnModuleElseTheCurrentHandle) {
  struct Case {
    bool own;
    const char* expected;
  };
  for (Case c : {Case{false, "From current"}, Case{true, "From own"}}) {
    SCOPED_TRACE(c.expected);
    HINSTANCE own = c.own ? other.module() : nullptr;

    Probe modal(kTpl, &owner);
    modal.own = own;
    modal.endInInit = true;
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.caption, c.expected);

    Probe modeless;
    modeless.own = own;
    ASSERT_TRUE(modeless.Create(kTpl, &owner));
    EXPECT_EQ(modeless.caption, c.expected);
    modeless.DestroyWindow();

    // No window is made here: the title is read from the template resource itself.
    Probe titled(kTpl, &owner);
    titled.own = own;
    titled.LoadTitleFromTemplate();
    EXPECT_STREQ(titled.m_strTitle, c.expected);
  }
}

TEST_F(WDialogTest, MissingTemplateFailsAndGivesTheUntitledText) {
  Probe modal(kMissingTpl, &owner);
  // A dialog that could not be made gives -1, unlike the IDABORT of a handler that threw.
  EXPECT_EQ(modal.DoModal(), -1);
  EXPECT_EQ(modal.inits, 0);

  // Never attached: PostNcDestroy is the object's last call all the same.
  Probe modeless;
  EXPECT_FALSE(modeless.Create(kMissingTpl, &owner));
  EXPECT_EQ(modeless.m_hWnd, nullptr);
  EXPECT_EQ(modeless.postNcDestroys, 1);

  // The untitled text comes from the library's resource handle, not from
  // the class's own module.
  Probe titled(kMissingTpl, &owner);
  // This library holds "Other untitled" under the same id, so a lookup in the wrong module would
  // show.
  titled.own = other.module();
  titled.LoadTitleFromTemplate();
  EXPECT_STREQ(titled.m_strTitle, "No title");
}

TEST_F(WDialogTest, FailedCreationAfterAttachingCallsPostNcDestroyOnce) {
  // A control of an unknown class: the window system destroys the dialog it
  // was making, and WM_NCDESTROY already ended the object's window.
  TplItem bad = TplControl(0x80, "x", 5, 0, 0, 0);
  bad.cls = TplName::Text("NoSuchClass");
  ResLibrary lib{{ResLibrary::Dialog(kTpl, MakeTemplate(WS_POPUP, 0, 0, 50, 50, "Bad", {bad}))}};
  Probe modeless;
  modeless.own = lib.module();
  EXPECT_FALSE(modeless.Create(kTpl, &owner));
  // Two places could make the call here, the handling of WM_NCDESTROY and the failure path of
  // Create that serves a missing template; it must still come just once.
  EXPECT_EQ(modeless.postNcDestroys, 1);
  EXPECT_EQ(modeless.m_hWnd, nullptr);
}

TEST_F(WDialogTest, EmptyCaptionGivesTheUntitledText) {
  Probe titled(kBlankTpl, &owner);
  // Shows that an earlier title is replaced. The template itself exists, so the fallback here
  // comes from its empty caption.
  titled.m_strTitle = "stale";
  titled.LoadTitleFromTemplate();
  EXPECT_STREQ(titled.m_strTitle, "No title");
}

TEST_F(WDialogTest, CaptionFollowsMenuAndClassNamesOfEitherKind) {
  struct Case {
    TplName menu;
    TplName cls;
  };
  // Menu and class take a varying number of words before the caption: a single 0 for none, 0xFFFF
  // and a number for an ordinal, or a string with its terminator. Ordinal 7 and SomeClass take 2 +
  // 10 = 12 words, two ordinals 4 and two absent names 2, so the caption is found only by stepping
  // over each by its kind. No window is made, so the classes need not exist.
  const Case cases[] = {
      {TplName::Ord(7), TplName::Text("SomeClass")},
      {TplName::Text("MENU"), TplName::Ord(0x8002)},
      {TplName::Ord(0xFFFE), TplName::Ord(0x10)},
      {TplName::Text("M"), TplName::Text("A longer class name")},
      {TplName::None(), TplName::None()},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> tpl = MakeTemplate(WS_POPUP, 0, 0, 10, 10, "Right caption", {}, 8, "", c.menu, c.cls);
    ResLibrary lib{{ResLibrary::Dialog(kTpl, tpl)}};
    Probe titled(kTpl, &owner);
    titled.own = lib.module();
    titled.LoadTitleFromTemplate();
    EXPECT_STREQ(titled.m_strTitle, "Right caption") << c.menu.text << "/" << c.cls.text;
  }
}

TEST_F(WDialogTest, CaptionConstructorReadsTheCurrentHandleWhateverTheOwnModule) {
  class Owned : public WDialog {
   public:
    // While the WDialog constructor runs, a virtual call does not reach Owned and module_ is not
    // set yet, so the caption cannot come from the class's own module.
    Owned(HINSTANCE module, UINT caption) : WDialog(kTpl, caption), module_(module) {}
    HINSTANCE GetResourceInstance() const override { return module_; }

   private:
    HINSTANCE module_;
  };
  Owned titled(other.module(), kCaption);
  EXPECT_STREQ(titled.m_strTitle, "Current caption");
  EXPECT_EQ(titled.m_nDialogId, kTpl);
  EXPECT_EQ(titled.m_pParentWnd, nullptr);
  Owned untitled(other.module(), 0);
  EXPECT_STREQ(untitled.m_strTitle, "");
  WDialog named("NAMED", kCaption);
  EXPECT_STREQ(named.m_strTitle, "Current caption");
}

TEST_F(WDialogTest, CreateSetsTheHelpIdOnlyWhenItWasZero) {
  struct Case {
    UINT before;
    UINT after;
  };
  // 0 counts as not set and becomes the template id; 77 stays.
  for (Case c : {Case{0, kTpl}, Case{77, 77}}) {
    Probe dlg;
    dlg.m_nIDHelp = c.before;
    ASSERT_TRUE(dlg.Create(kTpl, &owner));
    EXPECT_EQ(dlg.m_nIDHelp, c.after);
    dlg.DestroyWindow();
  }
}

TEST_F(WDialogTest, CreateWithoutParentOwnsTheDialogByTheMainWindow) {
  // Has to exist with its main window set before Create, which falls back on it when the parent is
  // null.
  CWinApp app("dlgtest");
  app.m_pMainWnd = &owner;
  Probe dlg;
  ASSERT_TRUE(dlg.Create(kTpl, nullptr));
  EXPECT_EQ(::GetWindow(dlg.m_hWnd, GW_OWNER), owner.m_hWnd);
  EXPECT_EQ(dlg.m_pParentWnd, &owner);
  dlg.DestroyWindow();
}

TEST_F(WDialogTest, InitValueAndCurrentMessageReachTheHandlers) {
  // A copy, because GetCurrentMessage points to a record that changes while handlers run.
  MSG before = *CWnd::GetCurrentMessage();
  Probe dlg;
  ASSERT_TRUE(dlg.Create(kFontTpl, &owner, 0x1234));
  EXPECT_EQ(dlg.atInit.message, UINT(WM_INITDIALOG));
  EXPECT_EQ(dlg.atInit.hwnd, dlg.m_hWnd);
  EXPECT_EQ(dlg.atInit.lParam, 0x1234);
  EXPECT_EQ(dlg.fonts, 1);
  EXPECT_EQ(dlg.atFont.message, UINT(WM_SETFONT));
  EXPECT_EQ(dlg.atFont.wParam, reinterpret_cast<WPARAM>(dlg.font));
  EXPECT_NE(dlg.font, nullptr);
  // The window system kept the font the handler saw.
  EXPECT_EQ(reinterpret_cast<HFONT>(dlg.SendMessage(WM_GETFONT)), dlg.font);
  // The record is put back after each call.
  EXPECT_EQ(CWnd::GetCurrentMessage()->message, before.message);
  EXPECT_EQ(CWnd::GetCurrentMessage()->hwnd, before.hwnd);
  dlg.DestroyWindow();

  // A modal run always passes 0.
  Probe modal(kTpl, &owner);
  modal.endInInit = true;
  modal.DoModal();
  EXPECT_EQ(modal.atInit.lParam, 0);
}

TEST_F(WDialogTest, HandlerThrowingWhileTheDialogStartsEndsItWithAbort) {
  Probe init(kTpl, &owner);
  init.throwInInit = true;
  // The exception does not leave DoModal; it becomes the result IDABORT.
  EXPECT_EQ(init.DoModal(), IDABORT);
  // A modal run disables its owner, and that must be undone on this path too.
  EXPECT_TRUE(owner.IsWindowEnabled());

  // WM_SETFONT comes before WM_INITDIALOG, so this one throws at an earlier point of the start. It
  // takes a template with DS_SETFONT to get there.
  Probe font(kFontTpl, &owner);
  font.throwInFont = true;
  EXPECT_EQ(font.DoModal(), IDABORT);
  EXPECT_EQ(font.m_hWnd, nullptr);
}

TEST_F(WDialogTest, ChildDialogWithoutObjectUsesItsParentsObject) {
  Probe outer;
  ASSERT_TRUE(outer.Create(kTpl, &owner));
  ASSERT_EQ(outer.inits, 1);
  // Made straight through the window system, so no WDialog is attached to the inner window and its
  // WM_INITDIALOG goes to the parent's object: a second init, with the inner handle and the value
  // 5.
  HWND inner = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kChildTpl), outer.m_hWnd, WDialogProc, 5);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer.inits, 2);
  EXPECT_EQ(outer.atInit.hwnd, inner);
  EXPECT_EQ(outer.atInit.lParam, 5);
  // A top-level dialog without an object is left alone.
  HWND alone = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kTpl), owner.m_hWnd, WDialogProc, 0);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(outer.inits, 2);
  DestroyWindow(alone);
  outer.DestroyWindow();
}

// The tool-tip control's messages, counted by a procedure put in front of
// its own.
WNDPROC gTipBase = nullptr;
std::vector<UINT> gRelayed;
// Notes the message inside each relayed MSG, then hands the call on, so the tip control keeps
// working.
LRESULT TipSpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TTM_RELAYEVENT) gRelayed.push_back(reinterpret_cast<const MSG*>(lParam)->message);
  return CallWindowProcA(gTipBase, hwnd, message, wParam, lParam);
}

TEST_F(WDialogTest, MouseMessagesOfChildrenAreRelayedExceptDoubleClicks) {
  Probe dlg;
  ASSERT_TRUE(dlg.Create(kButtonsTpl, &owner));
  ASSERT_NE(dlg.m_pToolTip, nullptr);
  ASSERT_NE(dlg.m_pToolTip->m_hWnd, nullptr);
  gRelayed.clear();
  gTipBase = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(dlg.m_pToolTip->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TipSpy)));
  HWND button = ::GetDlgItem(dlg.m_hWnd, kTipButton);
  struct Case {
    UINT message;
    bool relayed;
  };
  const Case cases[] = {{WM_MOUSEMOVE, true},    {WM_LBUTTONDOWN, true},   {WM_LBUTTONUP, true},
                        {WM_LBUTTONDBLCLK, false}, {WM_RBUTTONDOWN, true}, {WM_RBUTTONUP, true},
                        {WM_RBUTTONDBLCLK, false}, {WM_MBUTTONDOWN, false}, {WM_KEYDOWN, false}};
  for (Case c : cases) {
    gRelayed.clear();
    MSG msg{button, c.message, 0, MAKELPARAM(3, 3), 0, {0, 0}};
    // False even for a relayed message: the tip control only gets to see it, and it still goes on
    // to its window.
    EXPECT_FALSE(dlg.PreTranslateMessage(&msg));
    EXPECT_EQ(gRelayed.size(), c.relayed ? 1u : 0u) << std::hex << c.message;
    if (c.relayed && !gRelayed.empty()) EXPECT_EQ(gRelayed[0], c.message);
  }
  // The dialog's own window is no child of itself, nor is an outside window.
  gRelayed.clear();
  MSG self{dlg.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  dlg.PreTranslateMessage(&self);
  MSG outside{owner.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  dlg.PreTranslateMessage(&outside);
  EXPECT_TRUE(gRelayed.empty());
  // The control gets its own procedure back before it is destroyed with the dialog.
  SetWindowLongPtrA(dlg.m_pToolTip->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gTipBase));
  dlg.DestroyWindow();
}

TEST_F(WDialogTest, ToolTipCallsWithoutControlDoNothing) {
  // The template id alone makes no window, and the tip control exists only once there is one, so
  // each call below returns 0.
  Probe dlg(kButtonsTpl, &owner);
  const UINT ctls[] = {kEdit, 0};
  const UINT texts[] = {0x6001, 0};
  EXPECT_EQ(dlg.AddToolTip(UINT(kEdit), 0x6001), 0);
  EXPECT_EQ(dlg.AddToolTip(&owner, 0x6001), 0);
  EXPECT_EQ(dlg.AddToolTips(ctls, texts), 0);
  EXPECT_EQ(dlg.AddButtonToolTips(), 0);
  EXPECT_TRUE(dlg.m_toolTipTexts.empty());
}

TEST_F(WDialogTest, ToolTipsOfControlIds) {
  Probe dlg;
  ASSERT_TRUE(dlg.Create(kButtonsTpl, &owner));
  CToolTipCtrl* tip = dlg.m_pToolTip;
  ASSERT_NE(tip, nullptr);

  // The list ends at its first 0, so kEdit behind it is not reached. The result is still 1: an
  // empty list is no failure.
  const UINT none[] = {0, kEdit};
  const UINT noneTexts[] = {0x6001, 0x6002};
  EXPECT_EQ(dlg.AddToolTips(none, noneTexts), 1);
  EXPECT_EQ(tip->GetToolCount(), 0);

  EXPECT_EQ(dlg.AddToolTip(UINT(999), 0x6001), 0);  // no such control
  EXPECT_EQ(dlg.AddToolTip(static_cast<CWnd*>(nullptr), 0x6001), 0);

  // The 0 in third place ends the list: two tools are added and kCheck is left out.
  const UINT ctls[] = {kEdit, kTipButton, 0, kCheck};
  const UINT texts[] = {0x6001, 0x6002, 0, 0x6001};
  EXPECT_EQ(dlg.AddToolTips(ctls, texts), 1);
  EXPECT_EQ(tip->GetToolCount(), 2);
  CString text;
  tip->GetText(text, CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, kEdit)));
  EXPECT_STREQ(text, "First tip");
  tip->GetText(text, CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, kTipButton)));
  EXPECT_STREQ(text, "Second tip");

  // Many more texts: the first ones stay readable where the control has them.
  for (int i = 0; i < 60; ++i) dlg.AddToolTip(CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, kCheck)), 0x6002);
  tip->GetText(text, CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, kEdit)));
  EXPECT_STREQ(text, "First tip");
  // Each successful call keeps a text of its own, even for the same control and text id: 2 + 60 =
  // 62.
  EXPECT_EQ(dlg.m_toolTipTexts.size(), 62u);

  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_pToolTip, nullptr);
  EXPECT_TRUE(dlg.m_toolTipTexts.empty());
  EXPECT_EQ(dlg.AddToolTip(UINT(kEdit), 0x6001), 0);
}

TEST_F(WDialogTest, ButtonToolTipsTakeTheTextAfterTheFirstLineFeed) {
  Probe dlg;
  ASSERT_TRUE(dlg.Create(kButtonsTpl, &owner));
  CToolTipCtrl* tip = dlg.m_pToolTip;
  EXPECT_EQ(dlg.AddButtonToolTips(), 1);
  struct Case {
    WORD id;
    bool tool;
    const char* text;
  };
  const Case cases[] = {
      {kTipButton, true, "Apply"},  // up to the second line feed
      {kPlainButton, true, ""},     // no line feed: an empty tool
      {kNoTextButton, false, ""},   // no text: no tool
      {kCheck, true, "Toggle"},     // any button style
      {kEdit, false, ""},           // not a button
  };
  for (const Case& c : cases) {
    CWnd* ctl = CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, c.id));
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // An empty text does not tell a tool without text from no tool at all; kPlainButton and
    // kNoTextButton differ only in this check.
    EXPECT_EQ(bool(tip->GetToolInfo(ti, ctl)), c.tool) << c.id;
    CString text;
    tip->GetText(text, ctl);
    EXPECT_STREQ(text, c.text) << c.id;
  }
  EXPECT_EQ(tip->GetToolCount(), 3);
  dlg.DestroyWindow();
}

TEST(WDialogResources, UntitledTextIsInTheCompiledLibrary) {
  HMODULE lib = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(lib, nullptr);
  char buf[256] = "";
  // The same id as kUntitled, looked up here in the library that ResourceFile names and not in one
  // put together by a test.
  EXPECT_GT(LoadStringA(lib, 0x5431, buf, int(sizeof buf)), 0);
  EXPECT_STRNE(buf, "");
  // Found under its own id, just as ResLibrary::Text stores one text per resource, and not under
  // the number of a block of sixteen strings.
  EXPECT_NE(FindResourceA(lib, MAKEINTRESOURCEA(0x5431), RT_STRING), nullptr);
  FreeLibrary(lib);
}

}  // namespace
