// The debug dialog: its Cancel during a DXF import makes the import's next
// progress check answer stop, and the request does not outlive the import.
#include "app/shell/debugdlg.h"
#include "scene/dxfhooks.h"
#include "scene/dxfimport.h"
#include "tests/app/shell/dialogs/dlgfixture.h"

namespace dlgtest {
namespace {

class DebugDialogTest : public ShellDialogTest {
 protected:
  void SetUp() override {
    ShellDialogTest::SetUp();
    gDxfDebugFlags.open = 0;
    gDxfDebugFlags.closeRequest = 0;
  }
  void TearDown() override {
    DebugDialogCommand(2);
    gDxfDebugFlags.open = 0;
    gDxfDebugFlags.closeRequest = 0;
    ShellDialogTest::TearDown();
  }
  // What the import does at its start and at its end.
  static void ImportStarts() {
    gDxfDebugFlags.open = 1;
    gDxfDebugFlags.closeRequest = 0;
    DebugDialogCommand(1);
  }
  static void ImportEnds() {
    gDxfDebugFlags.closeRequest = 1;
    DebugDialogCommand(2);
    gDxfDebugFlags.open = 0;
  }
  static bool Stops() { return DxfHostProgressStep(0, 1) != 0; }
};

TEST_F(DebugDialogTest, CancelMakesTheNextProgressStepStop) {
  ImportStarts();
  CDebugDlg* dialog = DebugDialogOpen();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(IsWindowVisible(dialog->GetSafeHwnd()));
  EXPECT_FALSE(Stops());
  Click(GetDlgItem(dialog->GetSafeHwnd(), IDCANCEL));
  Pump();
  // The dialog has finished; its request stays for the import to see.
  EXPECT_EQ(DebugDialogOpen(), nullptr);
  EXPECT_TRUE(Stops());
  EXPECT_TRUE(Stops());
  ImportEnds();
  EXPECT_FALSE(Stops());
  EXPECT_EQ(gDxfDebugFlags.open.load(), 0);
}

// The import's own end closes the dialog; its destruction clears both flags.
TEST_F(DebugDialogTest, ClosedByTheImportClearsBothFlags) {
  ImportStarts();
  ASSERT_NE(DebugDialogOpen(), nullptr);
  HWND window = DebugDialogOpen()->GetSafeHwnd();
  EXPECT_EQ(DebugDialogCommand(2), 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(DebugDialogOpen(), nullptr);
  EXPECT_EQ(gDxfDebugFlags.open.load(), 0);
  EXPECT_EQ(gDxfDebugFlags.closeRequest.load(), 0);
  EXPECT_FALSE(Stops());
}

// A second open finds the dialog that is open; a new dialog clears a
// request an earlier Cancel left.
TEST_F(DebugDialogTest, OneDialogAtATimeAndANewOneClearsTheRequest) {
  ImportStarts();
  CDebugDlg* first = DebugDialogOpen();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DebugDialogCommand(1), 1);
  EXPECT_EQ(DebugDialogOpen(), first);
  SendMessageA(first->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(gDxfDebugFlags.closeRequest.load(), 1);
  ImportEnds();

  ImportStarts();
  EXPECT_FALSE(Stops());
  {
    gDxfDebugFlags.closeRequest = 1;
    CDebugDlg other(nullptr);
    EXPECT_EQ(gDxfDebugFlags.open.load(), 1);
    EXPECT_EQ(gDxfDebugFlags.closeRequest.load(), 0);
  }
  EXPECT_EQ(DebugDialogCommand(3), 0);
}

}  // namespace
}  // namespace dlgtest
