// CDialog: modal and modeless runs over a template of a resource library,
// the owner's state, handler exceptions and the data exchange.
#include "platform/mfc/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "tests/platform/user/dialogs/dlgwriter.h"
#include "tests/support/builtlib.h"

namespace {

constexpr WORD kTemplate = 0x5040;
constexpr int kEdit = 10;

// Builds the dialog in memory: an edit, the default OK button and Cancel. Their order here is also
// the tab order that the focus checks follow.
std::vector<BYTE> Template() {
  auto item = [](uint16_t cls, const char* title, WORD id, DWORD style, short y) {
    TplItem it;
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.x = 4;
    // Items are 12 units high and placed at 4, 20 and 36, which leaves a gap of 4 between them.
    it.y = y;
    it.cx = 40;
    it.cy = 12;
    it.id = id;
    it.cls = TplName::Ord(cls);
    it.title = TplName::Text(title);
    return it;
  };
  return MakeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 10, 100, 70, "Framework",
                      {item(0x81, "", kEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 4),
                       item(0x80, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 20),
                       item(0x80, "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 36)});
}

// A resource library holding the template, made the resource handle while
// it lives.
class TemplateLibrary {
 public:
  TemplateLibrary() : lib_({{5, kTemplate, 0, testsupport::ResBytes(Template())}}, "dialogs.dll") {
    AfxSetResourceHandle(lib_.module());
  }
  // The destructor body runs before lib_ is destroyed, so the resource handle does not outlive the
  // module it names.
  ~TemplateLibrary() { AfxSetResourceHandle(nullptr); }

 private:
  testsupport::BuiltLibrary lib_;
};

// A dialog that is configured through its fields before it runs and records what happened for
// checking afterwards. OnInitDialog posts a message to the dialog itself; its handler, OnStarted,
// then acts from inside the running loop.
class TestDlg : public CDialog {
 public:
  explicit TestDlg(CWnd* parent) : CDialog(kTemplate, parent) {}
  CWnd edit;
  // Shown as "41" at the first exchange. It also tells whether a failed exchange left the member
  // alone.
  int value = 41;
  HWND editAtInit = nullptr;
  bool throwInInit = false;
  const char* textToType = nullptr;  // put in the edit once the loop runs
  // -1 means the handler never ran, which keeps that case apart from a disabled owner (FALSE).
  int ownerEnabledInLoop = -1;
  int escapeKeyDowns = 0;  // seen by PreTranslateMessage
  int okCalls = 0;

  BOOL OnInitDialog() override {
    // Thrown before the base class is called, so no exchange has taken place and edit is still
    // without a window.
    if (throwInInit) throw new CNotSupportedException;
    // The base class runs the first exchange, which attaches edit; its handle can be recorded only
    // after this call.
    BOOL r = CDialog::OnInitDialog();
    editAtInit = edit.m_hWnd;
    // Posted, not sent, so that it is handled only once messages are being dispatched. At this
    // point the modal loop has not started.
    PostMessage(WM_APP + 1);
    return r;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kEdit, edit);
    DDX_Text(pDX, kEdit, value);
  }
  void OnOK() override {
    // Counted before the base call, so an attempt that fails in the exchange is counted as well.
    ++okCalls;
    CDialog::OnOK();
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) ++escapeKeyDowns;
    // FALSE lets the message go on to normal handling; this override only counts.
    return FALSE;
  }

 protected:
  afx_msg LRESULT OnStarted(WPARAM, LPARAM) {
    // The parent may be null, as for a dialog that names no owner.
    if (m_pParentWnd) ownerEnabledInLoop = m_pParentWnd->IsWindowEnabled();
    if (textToType) edit.SetWindowText(textToType);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDlg, CDialog)
  ON_MESSAGE(WM_APP + 1, OnStarted)
END_MESSAGE_MAP()

class DialogFrameworkTest : public ::testing::Test {
 protected:
  // Starts each test from a fresh window system with a visible owner, whose enabled state shows
  // whether a modal run disabled it and enabled it again.
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    ASSERT_TRUE(owner.Attach(CreateWindowExA(0, "Owner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                             nullptr, nullptr, nullptr)));
  }
  void TearDown() override {
    // The owner goes while the window system still knows it; the reset comes after.
    owner.DestroyWindow();
    AfxDeleteTempWindowMap();
    HeadlessClearInput();
    UserResetState();
    KernelClockSetManual(false);
  }
  // As a fixture member the library is ready before SetUp and lasts past TearDown, so the template
  // can be found during the whole test.
  TemplateLibrary library;
  CWnd owner;
};

TEST_F(DialogFrameworkTest, EnterEndsWithOkAfterTheDataIsRead) {
  TestDlg dlg(&owner);
  dlg.textToType = "  -17 ";
  // The key is queued before the dialog exists. The posted start message is handled ahead of it,
  // so the text is already in the edit when Enter triggers OnOK. Blanks around the number are
  // accepted: "  -17 " reads as -17.
  HeadlessKeyPress(VK_RETURN);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.value, -17);
  EXPECT_EQ(dlg.okCalls, 1);
  EXPECT_NE(dlg.editAtInit, nullptr);  // subclassed at the first exchange
  EXPECT_EQ(dlg.ownerEnabledInLoop, FALSE);
  EXPECT_TRUE(owner.IsWindowEnabled());
  // The dialog's window is gone and both objects let go of their windows.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.edit.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(dlg.editAtInit));
}

TEST_F(DialogFrameworkTest, AFailedExchangeKeepsTheDialogUntilCancel) {
  TestDlg dlg(&owner);
  // Not a whole number, so reading it into the int member fails and value stays 41.
  dlg.textToType = "4x";
  HeadlessKeyPress(VK_RETURN);  // OnOK: the exchange fails, the dialog stays
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.okCalls, 1);
  EXPECT_EQ(dlg.value, 41);
  // The filter hook offered the key once (the modal loop and the dialog
  // keys do not both pass it on).
  EXPECT_EQ(dlg.escapeKeyDowns, 1);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogFrameworkTest, AnExceptionInOnInitDialogEndsWithAbort) {
  TestDlg dlg(&owner);
  dlg.throwInInit = true;
  // The exception does not leave DoModal; it becomes the result, and the owner is usable again.
  EXPECT_EQ(dlg.DoModal(), IDABORT);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogFrameworkTest, AMissingTemplateGivesMinusOne) {
  struct Other : CDialog {
    // The library holds only kTemplate, so the next id is not found and no window is made.
    Other(CWnd* p) : CDialog(kTemplate + 1, p) {}
  } missing(&owner);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(missing.m_hWnd, nullptr);
  EXPECT_TRUE(owner.IsWindowEnabled());

  // The template comes from the module the dialog names, not the library.
  struct Elsewhere : TestDlg {
    using TestDlg::TestDlg;
    // With no module to search, the lookup fails although the library does hold kTemplate.
    HINSTANCE GetTemplateInstance() const override { return nullptr; }
  } elsewhere(&owner);
  EXPECT_EQ(elsewhere.DoModal(), -1);
}

// A dialog that names no owner, run from a modal dialog over the main
// window, is owned by that dialog: the dialog under it is disabled while it
// runs (no second copy can be opened from it, it cannot close first).
TEST_F(DialogFrameworkTest, ADialogWithoutAnOwnerRunsOverTheModalDialogThatOpenedIt) {
  CWinApp app("dialogs");
  // Gives the framework a main window, so the test can tell whether the inner dialog picks the
  // outer one or falls back to this.
  app.m_pMainWnd = &owner;
  struct Inner : TestDlg {
    using TestDlg::TestDlg;
    HWND ownerInLoop = nullptr;
    // Starts as TRUE, so the FALSE expected later must have been read during the run.
    BOOL outerEnabledInLoop = TRUE;
    HWND outer = nullptr;
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
      // Caught ahead of the message map, so OnStarted does not run here. The owner is recorded
      // while the dialog is still up, and then the dialog ends itself.
      if (message == WM_APP + 1) {
        ownerInLoop = ::GetWindow(m_hWnd, GW_OWNER);
        outerEnabledInLoop = ::IsWindowEnabled(outer);
        EndDialog(IDOK);
        return 0;
      }
      return TestDlg::WindowProc(message, w, l);
    }
  };
  struct Outer : TestDlg {
    using TestDlg::TestDlg;
    Inner* inner = nullptr;
    INT_PTR innerResult = 0;
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
      if (message == WM_APP + 1) {
        // The inner dialog needs this handle before it runs, since it checks the state of this
        // window from its own loop.
        inner->outer = m_hWnd;
        // The second modal loop runs nested inside this handler; the outer dialog ends only after
        // it has returned.
        innerResult = inner->DoModal();
        EndDialog(IDOK);
        return 0;
      }
      return TestDlg::WindowProc(message, w, l);
    }
  };
  Inner inner(nullptr);
  Outer outer(&owner);
  outer.inner = &inner;
  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_EQ(outer.innerResult, IDOK);
  EXPECT_NE(inner.outer, nullptr);
  EXPECT_EQ(inner.ownerInLoop, inner.outer) << "owned by the dialog it was opened from";
  EXPECT_FALSE(inner.outerEnabledInLoop) << "the dialog under it is disabled while it runs";
  EXPECT_TRUE(owner.IsWindowEnabled());
  // Cleared so that app does not point at the fixture's window when it is destroyed.
  app.m_pMainWnd = nullptr;
}

TEST_F(DialogFrameworkTest, ModelessDialogAndItsHelpers) {
  TestDlg dlg(&owner);
  ASSERT_TRUE(dlg.Create(kTemplate, &owner));
  ASSERT_NE(dlg.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
  EXPECT_EQ(dlg.m_nIDHelp, UINT(kTemplate));
  // Create has already run the first exchange, so the member is attached by now.
  HWND edit = dlg.edit.m_hWnd;
  ASSERT_EQ(edit, ::GetDlgItem(dlg.m_hWnd, kEdit));
  EXPECT_EQ(dlg.GetDlgItem(kEdit), &dlg.edit);
  EXPECT_EQ(GetWindowTextLengthA(edit), 2);  // "41"

  // A second exchange keeps the control subclassed once.
  EXPECT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(dlg.edit.m_hWnd, edit);

  // The low word holds the default button's id and the high word the DC_HASDEFID mark.
  EXPECT_EQ(dlg.GetDefID(), DWORD(MAKELONG(IDOK, DC_HASDEFID)));
  dlg.SetDefID(IDCANCEL);
  EXPECT_EQ(LOWORD(dlg.GetDefID()), IDCANCEL);

  // From the edit the focus moves in template order, to OK and then Cancel; one step back returns
  // to OK.
  dlg.GotoDlgCtrl(&dlg.edit);
  EXPECT_EQ(GetFocus(), edit);
  dlg.NextDlgCtrl();
  EXPECT_EQ(GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDOK));
  dlg.NextDlgCtrl();
  EXPECT_EQ(GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDCANCEL));
  dlg.PrevDlgCtrl();
  EXPECT_EQ(GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDOK));

  // Kept because DestroyWindow clears m_hWnd, and the old handle is needed to check that the
  // permanent map forgot it.
  HWND hwnd = dlg.m_hWnd;
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.edit.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST_F(DialogFrameworkTest, ExchangeOfAMissingControlFails) {
  struct Missing : CDialog {
    Missing(CWnd* p) : CDialog(kTemplate, p) {}
    CWnd nowhere;
    CString text;
    // The order matters: the text exchange comes first and succeeds, then the absent id 999 stops
    // the rest.
    void DoDataExchange(CDataExchange* pDX) override {
      DDX_Text(pDX, kEdit, text);
      DDX_Control(pDX, 999, nowhere);
    }
  } dlg(&owner);
  ASSERT_TRUE(dlg.Create(kTemplate, &owner));
  ::SetWindowTextA(::GetDlgItem(dlg.m_hWnd, kEdit), "typed");
  // The failure comes back as FALSE, not as an exception. Members already read keep their new
  // values, as nothing is rolled back.
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  EXPECT_STREQ(dlg.text, "typed");  // the exchanges before the failure happened
  EXPECT_EQ(dlg.nowhere.m_hWnd, nullptr);
  dlg.DestroyWindow();
}

}  // namespace
