// The documents checklist of the print dialog (request flag 0x80) and the
// client's own pages of the print dialog (0x02) and the options sheet
// (0x04).
#include "platform/mfc/module.h"
#include "suite/controls/glb.h"
#include "tests/printman/ui/uifix.h"

namespace {

// Runs the print dialog and the options sheet for real and looks at them from inside. Both are
// modal, so a test first hands Steps the functions to run while the dialog is open, and the last
// of them must close it for the call to return. ChecklistTest gives the request three documents
// and reads or sets their check marks through the list's messages. ClientPageTest enters
// ClientPageProc in the request's table of client pages; it keeps its window in gClientPage and
// its messages in gClientMessages for checks after the dialog has closed.
constexpr int kClientPage = 13400;  // the tests' client page: check box 100

class ChecklistTest : public PrnDialogTest {
 protected:
  void SetUp() override {
    PrnDialogTest::SetUp();
    // The list's pictures come from the class library's resources (start-up
    // makes them the resource library).
    AfxSetResourceHandle(library_);
    request_->requestFlags = 0x80 | 0x20;
    names_ = {"/work/scenes/intro.k3d", "relative/outro.k3d", "bare.k3d"};
    // The pointers lead into the strings of names_, so they are taken only when the vector is
    // complete; adding a name later could move the strings and leave the request with dead
    // pointers.
    for (std::string& n : names_) pointers_.push_back(n.data());
    request_->documentNames = pointers_.data();
    request_->documentCount = static_cast<int>(pointers_.size());
    SetPages(3);
  }
  // The resource handle is global to the process and would otherwise stay set for the tests that
  // follow.
  void TearDown() override {
    AfxSetResourceHandle(nullptr);
    PrnDialogTest::TearDown();
  }
  // Gives 1 for a checked row and 0 for an unchecked one; rows count from 0.
  static int Value(HWND d, int row) {
    return static_cast<int>(SendDlgItemMessageA(d, 5007, GLBM_GETCELLVALUE, 999, row));
  }
  // Sets the mark and then sends the dialog the notification itself, since the dialog's reaction
  // to a change is what the tests look at. SendMessageA returns only after the dialog has handled
  // it, so n can live on the stack.
  static void SetValue(HWND d, int row, int value) {
    HWND list = GetDlgItem(d, 5007);
    SendMessageA(list, GLBM_SETCELLVALUE, MAKEWPARAM(999, row), value);
    GlbNotify n{list, 5007, GLBN_CELLCHANGED, row, 999, value, 0, 1, nullptr, nullptr};
    SendMessageA(d, WM_NOTIFY, 5007, reinterpret_cast<LPARAM>(&n));
  }
  // The list copies the label into a buffer of 64 bytes without being told its size, so the
  // documents' names must stay shorter than that.
  static std::string Label(HWND d, int row) {
    char text[64] = "";
    SendDlgItemMessageA(d, 5007, GLBM_GETLABEL, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // names_ owns the text; pointers_ is the array the request refers to. Both must live until the
  // dialog has closed.
  std::vector<std::string> names_;
  std::vector<char*> pointers_;
};

TEST_F(ChecklistTest, ListsTheDocumentsInPlaceOfTheRange) {
  request_->singlePage = 1;
  Steps({[&](HWND d) {
    EXPECT_TRUE(Visible(d, 5007));
    // The controls of the page range are disabled as well as hidden, so they cannot be reached by
    // the keyboard either.
    for (int id : {5010, 5011, 5012, 5013, 5014, 5038}) {
      EXPECT_FALSE(Visible(d, id)) << id;
      EXPECT_FALSE(Enabled(d, id)) << id;
    }
    EXPECT_EQ(ItemText(d, 5008), Str(12963));
    ASSERT_EQ(SendDlgItemMessageA(d, 5007, GLBM_GETCOUNT, 0, 0), 3);
    // The label is the last part of the path; a name without a folder is shown unchanged.
    EXPECT_EQ(Label(d, 0), "intro.k3d");
    EXPECT_EQ(Label(d, 1), "outro.k3d");
    EXPECT_EQ(Label(d, 2), "bare.k3d");
    EXPECT_EQ(Value(d, 0), 0);
    EXPECT_EQ(Value(d, 1), 1) << "the request's single page is checked";
    EXPECT_EQ(Value(d, 2), 0);
    Command(d, IDCANCEL);
  }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
}

TEST_F(ChecklistTest, ASinglePageOutsideTheListChecksTheFirst) {
  // The valid rows are 0 to 2, so 3 is the first value past the end and -1 the first before it.
  for (int single : {-1, 3, 100}) {
    request_->singlePage = single;
    // Neither -1 is a possible mark, so a step that did not run would fail the checks below.
    int first = -1, second = -1;
    Steps({[&](HWND d) {
      first = Value(d, 0);
      second = Value(d, 1);
      Command(d, IDCANCEL);
    }});
    EXPECT_EQ(RunPrint(), IDCANCEL);
    EXPECT_EQ(first, 1) << single;
    EXPECT_EQ(second, 0) << single;
  }
}

TEST_F(ChecklistTest, OkAndOptionsOnlyWhileADocumentIsCheckedAndThePagesAreTheChecked) {
  // Row 0 starts as the only checked one, so clearing it leaves none and must disable OK and
  // Options.
  request_->singlePage = 0;
  // The bit is set beforehand so that its clearing by the first change can be seen.
  job_->layoutOptions |= PJ_LAY_RESOURCESDONE;
  Steps({[&](HWND d) {
           EXPECT_TRUE(Enabled(d, IDOK));
           SetValue(d, 0, 0);
           EXPECT_FALSE(Enabled(d, IDOK));
           EXPECT_FALSE(Enabled(d, 5021));
           EXPECT_FALSE(job_->layoutOptions & PJ_LAY_RESOURCESDONE) << "a change clears the collected resources";
           // Row 2 is checked before row 0, yet the page list below reads 0, 2: it follows the
           // order of the rows, not of the clicks.
           SetValue(d, 2, 1);
           SetValue(d, 0, 1);
           EXPECT_TRUE(Enabled(d, IDOK));
           EXPECT_TRUE(Enabled(d, 5021));
         },
         [&](HWND d) { Command(d, IDOK); }});
  ASSERT_EQ(RunPrint(), IDOK);
  ASSERT_EQ(job_->pageListCount, 2);
  ASSERT_NE(job_->pageList, nullptr);
  EXPECT_EQ(job_->pageList[0], 0) << "pages count from 0 in a checklist";
  EXPECT_EQ(job_->pageList[1], 2);
}

// Without the flag the range stays and the list is hidden, also for a
// request that names documents.
TEST_F(ChecklistTest, WithoutTheFlagTheRangeStays) {
  // The documents from SetUp stay in the request; only the flag 0x80 is gone.
  request_->requestFlags = 0x20;
  Steps({[&](HWND d) {
    EXPECT_FALSE(Visible(d, 5007));
    EXPECT_FALSE(Enabled(d, 5007));
    EXPECT_TRUE(Visible(d, 5014));
    Command(d, IDCANCEL);
  }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
}

// A dialog procedure is a plain function that cannot reach the fixture, so what it sees is kept in
// globals.
std::vector<UINT> gClientMessages;
HWND gClientPage = nullptr;

// WM_INITDIALOG is recorded as 0 and WM_COMMAND as its control id, so a list starting with 0 means
// the page was made before any command. Other messages return 0 and are left to the dialog's
// default handling.
INT_PTR ClientPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) gClientPage = page;
  if (message == WM_INITDIALOG || message == WM_COMMAND) gClientMessages.push_back(message == WM_COMMAND ? LOWORD(wParam) : 0);
  return message == WM_INITDIALOG;
}

class ClientPageTest : public PrnDialogTest {
 protected:
  void SetUp() override {
    PrnDialogTest::SetUp();
    gClientMessages.clear();
    gClientPage = nullptr;
    // Both places use the same template and procedure; the request's flag decides which of them
    // shows the page.
    PrintClientPages& c = request_->clientPageTable;
    c.module = library_;
    c.dialogTemplate = kClientPage;
    c.dialogProc = ClientPageProc;
    c.sheetTitle = "Client";
    c.sheetTemplate = kClientPage;
    c.sheetProc = ClientPageProc;
  }
};

TEST_F(ClientPageTest, ThePrintDialogShowsTheClientsPageBelowItsOwnControls) {
  request_->requestFlags = 0x02;
  bool shown = false, below = false, parentIsDialog = false, tabsHidden = false;
  int height = 0, plainHeight = 0;
  Steps({[&](HWND d) {
    ASSERT_NE(gClientPage, nullptr);
    shown = IsWindowVisible(gClientPage) != FALSE;
    parentIsDialog = GetParent(gClientPage) == d;
    RECT page, group, ok;
    GetWindowRect(gClientPage, &page);
    GetWindowRect(GetDlgItem(d, 5008), &group);
    GetWindowRect(GetDlgItem(d, IDOK), &ok);
    below = page.top >= group.bottom && page.left >= group.left && page.right <= ok.right;

    HWND tabs = nullptr;
    // The tab control is looked for by its class among the dialog's direct children. If there is
    // none, tabs stays null and tabsHidden stays false, so the test fails instead of passing by
    // accident.
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32] = "";
      GetClassNameA(c, cls, sizeof cls);
      if (std::string(cls) == WC_TABCONTROLA) tabs = c;
    }
    tabsHidden = tabs && !IsWindowVisible(tabs);
    RECT r;
    GetWindowRect(d, &r);
    height = r.bottom - r.top;
    Command(d, IDCANCEL);
  }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(parentIsDialog);
  EXPECT_TRUE(below);
  EXPECT_TRUE(tabsHidden);
  EXPECT_EQ(gClientMessages.front(), 0u) << "the page was made";
  // Without the page the dialog closes the gap of the missing controls.
  request_->requestFlags = 0;
  Steps({[&](HWND d) {
    RECT r;
    GetWindowRect(d, &r);
    plainHeight = r.bottom - r.top;
    Command(d, IDCANCEL);
  }});
  // Cleared so that the window handle of the first run cannot be taken for a page made in the
  // second.
  gClientPage = nullptr;
  EXPECT_EQ(RunPrint(), IDCANCEL);
  EXPECT_EQ(gClientPage, nullptr);
  EXPECT_LT(plainHeight, height);
}

TEST_F(ClientPageTest, TheSheetAddsTheClientsPageLastAndPassesItOk) {
  request_->requestFlags = 0x04;
  job_->request = request_;
  int tabs = 0, kind = 0;
  std::string title;
  bool accepted = false;
  Steps({[&](HWND sheet) {
    HWND tab = GetDlgItem(sheet, 5069);
    tabs = TabCtrl_GetItemCount(tab);
    // The client's page comes last, so its index is the number of tabs less one: 3 - 1 = 2.
    kind = PageKindTableGet(sheet, tabs - 1);
    char text[32] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    TabCtrl_GetItem(tab, tabs - 1, &item);
    title = text;
    // Leaving the client's page needs nothing of it.
    TabCtrl_SetCurSel(tab, tabs - 1);
    // TabCtrl_SetCurSel sends no notification, so the sheet is told of the change by hand, as a
    // click would do.
    NMHDR n{tab, 5069, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(sheet, WM_NOTIFY, 5069, reinterpret_cast<LPARAM>(&n));
    accepted = PrintOptionsValidatePage(sheet, tabs - 1, PrnJobOf(sheet));
    Command(sheet, IDOK);
  }});
  PrnFields(job_);
  EXPECT_EQ(DialogBoxParamA(library_, MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                            reinterpret_cast<LPARAM>(job_)),
            IDOK);
  EXPECT_EQ(tabs, 3);
  EXPECT_EQ(kind, PAGE_KIND_CLIENT);
  EXPECT_EQ(title, "Client");
  EXPECT_TRUE(accepted);
  ASSERT_GE(gClientMessages.size(), 2u);
  // The last message the page recorded is the command IDOK, which the sheet passed on when it was
  // pressed there.
  EXPECT_EQ(gClientMessages.back(), static_cast<UINT>(IDOK)) << "OK reaches the client's page";
}

TEST_F(ClientPageTest, WithoutItsFlagOrTemplateNoClientPage) {
  struct {
    uint32_t flags;
    UINT sheetTemplate;
  } cases[] = {{0x00, kClientPage}, {0x04, 0}};
  // Each case lacks one of the two conditions, the flag 0x04 or a template, and the sheet keeps
  // its own 2 tabs instead of the 3 with a client page.
  for (const auto& c : cases) {
    request_->requestFlags = c.flags;
    request_->clientPageTable.sheetTemplate = c.sheetTemplate;
    int tabs = 0;
    Steps({[&](HWND sheet) {
      tabs = TabCtrl_GetItemCount(GetDlgItem(sheet, 5069));
      Command(sheet, IDCANCEL);
    }});
    DialogBoxParamA(library_, MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc, reinterpret_cast<LPARAM>(job_));
    EXPECT_EQ(tabs, 2) << c.flags;
  }
}

}  // namespace
