// The drop-down grid's popup on a virtual X server (KINRA_TEST_DISPLAY;
// skipped without one), driven through XTest as a user would: a click on
// the control opens the popup as its own X window showing the pixels of its
// surface, and a click on a cell chooses the value and closes it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "suite/controls/ddgapi.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"
#include "tests/support/x11fixture.h"

namespace {

int PaintValue(HWND, HDC dc, int value, const RECT* rect, LPARAM) {
  HBRUSH b = CreateSolidBrush(RGB((value * 40) & 0xFF, 90, 200 - value * 5));
  FillRect(dc, rect, b);
  DeleteObject(b);
  return 0;
}

std::vector<int> g_codes;

INT_PTR CALLBACK HostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  // The hover notices are left out.
  if (message == WM_COMMAND && LOWORD(wParam) == 101 && HIWORD(wParam) != DDGN_HOVER)
    g_codes.push_back(HIWORD(wParam));
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

class PopupX11Test : public X11PresenterTest {
 protected:
  void SetUp() override {
    X11PresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_codes.clear();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    AfxSetResourceHandle(library_);
    // The test dialog's placeholders.
    ASSERT_NE(MruCtrlRegister(), 0);
    ASSERT_NE(GridPickerRegister(), 0);
  }
  void TearDown() override {
    X11PresenterTest::TearDown();
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
  }

  HINSTANCE library_ = nullptr;
};

TEST_F(PopupX11Test, AClickOpensThePopupAndAClickOnACellChooses) {
  HWND dialog = CreateDialogParamA(library_, MAKEINTRESOURCEA(0x5630), nullptr, HostProc, 0);
  ASSERT_NE(dialog, nullptr);
  DdgDescriptor d{};
  d.drawProc = PaintValue;
  d.cellSize = 16;
  d.flags = GRIDF_FLAT;
  d.count = 20;
  d.mostRows = 4;
  d.columns = 5;
  ASSERT_TRUE(DdgCreate(&d, dialog, 101));
  HWND control = GetDlgItem(dialog, 101);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return X11WindowOf(dialog) != 0; }));
  PumpUntil(dialog, nullptr, 100);

  POINT press{4, 4};
  ClientToScreen(control, &press);
  ClickAt(press);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return WMruDropDn::Current() && X11WindowOf(WMruDropDn::Current()->m_hWnd); }));
  WMruDropDn* popup = WMruDropDn::Current();
  HWND popupWnd = popup->m_hWnd;
  HWND grid = popup->m_pGrid->m_hWnd;
  PumpUntil(dialog, nullptr, 150);
  EXPECT_EQ(Differences(popupWnd), 0) << "the server shows the popup's surface";
  EXPECT_EQ(g_codes.front(), DDGN_OPENING);

  // The cell of value 7 (second row, third column).
  POINT cell{2 * 16 + 8, 16 + 8};
  ClientToScreen(grid, &cell);
  ClickAt(cell);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return WMruDropDn::Current() == nullptr; }));
  PumpUntil(dialog, nullptr, 50);
  EXPECT_EQ(DdgGetSelection(control), 7);
  EXPECT_FALSE(IsWindow(popupWnd));
  ASSERT_GE(g_codes.size(), 3u);
  EXPECT_EQ(g_codes[g_codes.size() - 2], DDGN_CHOSEN);
  EXPECT_EQ(g_codes.back(), DDGN_CLOSED);
  DestroyWindow(dialog);
}

}  // namespace
