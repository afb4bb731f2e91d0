// The sheet editors reached from the layout page of the options sheet: its
// buttons 5258 and 5266 open them through the connected hooks, and the page
// lists and loads what they saved.
#include <cstring>

#include "platform/comctl/commctrl.h"
#include "printman/pmimpose.h"
#include "printman/ui/layoutedit.h"
#include "printman/ui/prncommon.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/ui/tabdlg.h"
#include "tests/printman/ui/uifix.h"

namespace {

// Each test scripts one run of the options sheet as a list of steps, one for each window that
// comes to the front: the sheet, the editor its button opens, the editor's name dialog, then back
// down to the sheet. RunSheet passes the fixture's job as the dialog parameter, so the steps can
// check job_ while the windows are still open. The editors have to be connected before the sheet
// runs, and the last step has to close the sheet.
class FromSheetTest : public PrnDialogTest {
 protected:
  void SetUp() override {
    PrnDialogTest::SetUp();
    PrintJobReadDevice(job_, FALSE, FALSE);
    MakeEntries(4);
    LayoutEditorsConnect();
  }
  INT_PTR RunSheet() {
    return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                           reinterpret_cast<LPARAM>(job_));
  }
  static HWND LayoutPage(HWND sheet) { return PageKindGetWindow(sheet, PAGE_KIND_LAYOUT); }
  static void Commit(HWND d, int id, double value) {
    // The box must hold the value before NBXN_COMMIT goes out, because the notification carries
    // only the control and the code.
    NbxSetValue(d, id, value, UNIT_INTEGER);
    Command(d, id, NBXN_COMMIT);
  }
  static int Count(HWND d, int id) { return static_cast<int>(SendDlgItemMessageA(d, id, CB_GETCOUNT, 0, 0)); }
};

TEST_F(FromSheetTest, ACustomImpositionSavedInTheDialogIsListedAndLoadedByThePage) {
  int builtIn = 0;
  Steps({[&](HWND s) {
           HWND page = LayoutPage(s);
           // Counted before anything is saved. As list indexes start at 0, this count is also the
           // index of the entry the save appends.
           builtIn = Count(page, 5245);
           Command(page, 5258);
         },
         [&](HWND d) {
           Commit(d, 1065, 2);
           Command(d, 1081);
         },
         [&](HWND n) {
           SetDlgItemTextA(n, 1048, "Pair");
           Command(n, IDOK);
         },
         [&](HWND d) { Command(d, IDOK); },
         [&](HWND s) {
           HWND page = LayoutPage(s);
           EXPECT_EQ(job_->layoutKind, 4096);
           EXPECT_STREQ(job_->textArea[0], "Pair");
           ASSERT_EQ(Count(page, 5245), builtIn + 1);
           EXPECT_EQ(ItemText(page, 5245), "Pair");
           // Another layout, then the saved one again: the page loads it.
           ChooseItem(page, 5245, 0);
           // Leaving kind 4096 first makes the next choice meaningful: only loading the saved
           // entry can bring 4096 and the two columns back.
           EXPECT_NE(job_->layoutKind, 4096);
           ChooseItem(page, 5245, builtIn);
           EXPECT_EQ(job_->layoutKind, 4096);
           ASSERT_NE(job_->customLayout, nullptr);
           EXPECT_EQ(job_->customLayout->columns, 2);
           Command(s, IDCANCEL);
         }});
  RunSheet();
}

TEST_F(FromSheetTest, TheLayoutEditorOpensFromThePageAndItsCancelKeepsThePagesBlocks) {
  int32_t* pageList = nullptr;
  Steps({[&](HWND s) {
           // The pointer is kept, not the contents, so the later check shows that the job still
           // has the same block after Cancel.
           pageList = job_->pageList;
           Command(LayoutPage(s), 5266);
         },
         [&](HWND d) {
           Commit(d, 1013, 2);
           Commit(d, 1014, 2);
           // The edit reaches the job while the editor is open, so Cancel has something to undo.
           EXPECT_EQ(job_->rows, 2);
           Command(d, IDCANCEL);
         },
         [&](HWND s) {
           EXPECT_EQ(job_->rows, 1);
           EXPECT_EQ(job_->columns, 1);
           EXPECT_EQ(job_->pageList, pageList);
           Command(LayoutPage(s), 5266);
         },
         [&](HWND d) {
           Commit(d, 1013, 2);
           Command(d, 1112);
         },
         [&](HWND n) {
           SetDlgItemTextA(n, 1048, "Two rows");
           Command(n, IDOK);
         },
         [&](HWND d) { Command(d, IDOK); },
         [&](HWND s) {
           HWND page = LayoutPage(s);
           EXPECT_EQ(job_->rows, 2);
           // The page's grid list holds the default entry and the new one.
           ASSERT_EQ(Count(page, 5265), 2);
           // CB_SETCURSEL sends no CBN_SELCHANGE, so this only selects the entry for reading its
           // text and does not apply the layout.
           SendDlgItemMessageA(page, 5265, CB_SETCURSEL, 1, 0);
           EXPECT_EQ(ItemText(page, 5265), "Two rows");
           Command(s, IDCANCEL);
         }});
  RunSheet();
}

}  // namespace
