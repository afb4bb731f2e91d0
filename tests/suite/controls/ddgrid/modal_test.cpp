// The popup inside a modal dialog of the class library, whose loop offers
// every message to the windows' filters first: the grid's and the popup's
// key filters close the popup on a character, choose on Enter and move the
// focus on Tab before any window sees the key.
#include <gtest/gtest.h>

#include <functional>

#include "platform/mfc/dialog.h"
#include "tests/suite/controls/ddgrid/ddgfix.h"

namespace ddgtest {
namespace {

constexpr int kPlain = 101;

class GridsDialog : public CDialog {
 public:
  explicit GridsDialog(const DdgDescriptor& desc) : CDialog(0x5630u), desc_(desc) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    made_ = DdgCreate(&desc_, m_hWnd, kPlain);
    return TRUE;
  }
  DdgDescriptor desc_;
  BOOL made_ = FALSE;
};

// Runs one step each time the modal loop would wait; ends the dialog with
// 99 when the steps run out.
struct Steps {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  HWND dialog = nullptr;
  static BOOL Idle(void* context) {
    Steps* self = static_cast<Steps*>(context);
    if (self->next < self->steps.size()) {
      self->steps[self->next++]();
      return TRUE;
    }
    if (self->dialog && IsWindow(self->dialog)) {
      EndDialog(self->dialog, 99);
      self->dialog = nullptr;
      return TRUE;
    }
    return FALSE;
  }
};

class ModalTest : public DdgTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    DdgTest::TearDown();
  }
  // Presses on the control of the running dialog (found as the active
  // window's child).
  static void PressControl() {
    HWND dialog = GetActiveWindow();
    HWND control = GetDlgItem(dialog, kPlain);
    POINT p{5, 5};
    ClientToScreen(control, &p);
    KernelClockAdvance(2000);
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown(p.x, p.y);
    HeadlessMouseUp(p.x, p.y);
  }
};

DdgDescriptor Desc(UINT flags) {
  DdgDescriptor d{};
  d.drawProc = PaintDdgValue;
  d.cellSize = 16;
  d.flags = flags;
  d.count = 20;
  d.mostRows = 4;
  d.columns = 5;
  return d;
}

TEST_F(ModalTest, KeysInThePopupAreFilteredBeforeTheyArrive) {
  GridsDialog dlg(Desc(GRIDF_FLAT | GRIDF_MOREBUTTON));
  Steps s;
  bool opened = false, focusOnMore = false, closedByLetter = false, reopened = false;
  int chosen = -100;
  HWND control = nullptr;
  s.steps = {
      [&] {
        s.dialog = dlg.m_hWnd;
        control = GetDlgItem(dlg.m_hWnd, kPlain);
        PressControl();
      },
      [&] {
        opened = WMruDropDn::Current() != nullptr;
        HeadlessKeyPress('x');
      },
      [&] {
        closedByLetter = WMruDropDn::Current() == nullptr && DdgGetSelection(control) == 0;
        PressControl();
      },
      [&] {
        reopened = WMruDropDn::Current() != nullptr;
        HeadlessKeyPress(VK_TAB);
      },
      [&] {
        WMruDropDn* p = WMruDropDn::Current();
        focusOnMore = p && GetFocus() == p->m_more.m_hWnd;
        HeadlessKeyPress(VK_TAB);
        HeadlessKeyPress(VK_RIGHT);
        HeadlessKeyPress(VK_RIGHT);
        HeadlessKeyPress(VK_RETURN);
      },
      [&] {
        chosen = DdgGetSelection(control);
        EndDialog(dlg.m_hWnd, IDOK);
        s.dialog = nullptr;
      },
  };
  HeadlessSetIdleHook(&Steps::Idle, &s);
  Notes().clear();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_TRUE(dlg.made_);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(closedByLetter);
  EXPECT_TRUE(reopened);
  EXPECT_TRUE(focusOnMore);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(WMruDropDn::Current(), nullptr);
}

}  // namespace
}  // namespace ddgtest
