// A class-library view printing through the print dialog to the private
// print server's raster queue: every page arrives as a PNG page of the job,
// with the view's drawing on it, and the job completes.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/print.h"
#include "platform/mfc/view.h"
#include "platform/winspool/wspcups.h"
#include "tests/platform/comdlg/cdfixture.h"
#include "tests/platform/winspool/pngpages.h"
#include "tests/support/cupsd.h"
#include "tests/support/testsupport.h"

namespace {

// The mark of a page: a black box whose left edge moves with the page.
RECT Mark(UINT page) { return RECT{200 * LONG(page), 300, 200 * LONG(page) + 150, 450}; }

// A view of three pages, each with its mark.
class MarkView : public CView {
 public:
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    info->SetMaxPage(3);
    return DoPreparePrinting(info);
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    RECT r = Mark(info->m_nCurPage);
    FillRect(dc->m_hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
};

class ViewPrintServer : public ComDlgTest {
 protected:
  void SetUp() override {
    ComDlgTest::SetUp();
    server_ = testsupport::Cupsd();
    if (!server_) GTEST_SKIP() << "no private print server";
    cupsSetServer(server_->socket().c_str());
    ASSERT_TRUE(WspConnectCups());
    server_->ClearOutput(testsupport::CupsdServer::kRasterQueue);
    RECT r{0, 0, 200, 150};
    ASSERT_TRUE(frame_.Create(nullptr, "Marks", WS_POPUP | WS_VISIBLE, r));
    view_ = new MarkView;
    ASSERT_TRUE(view_->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, &frame_, AFX_IDW_PANE_FIRST));
  }
  void TearDown() override {
    if (frame_.m_hWnd) frame_.DestroyWindow();
    AfxDeleteTempWindowMap();
    if (server_) WspDisconnectCups();
    GdiSetPrinters({});
    ComDlgTest::TearDown();
  }
  testsupport::CupsdServer* server_ = nullptr;
  CFrameWnd frame_;
  MarkView* view_ = nullptr;
};

TEST_F(ViewPrintServer, EveryPageOfTheViewArrivesAtTheRasterQueue) {
  bool found = false;
  Steps({[&](HWND d) {
    const LRESULT at = SendDlgItemMessageA(d, cmb4, CB_FINDSTRINGEXACT, WPARAM(-1),
                                           LPARAM(testsupport::CupsdServer::kRasterQueue));
    found = at >= 0;
    SendDlgItemMessageA(d, cmb4, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb4)));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  view_->OnFilePrint();
  ASSERT_TRUE(found);
  const int job = server_->LastJob(testsupport::CupsdServer::kRasterQueue);
  ASSERT_GT(job, 0);
  ASSERT_EQ(server_->WaitForJob(job), IPP_JSTATE_COMPLETED);
  auto pngs = testsupport::SplitPngs(
      testsupport::ReadFileBytes(server_->OutputOf(testsupport::CupsdServer::kRasterQueue)));
  ASSERT_EQ(pngs.size(), 3u);
  HDC info = CreateICA(nullptr, testsupport::CupsdServer::kRasterQueue, nullptr, nullptr);
  ASSERT_NE(info, nullptr);
  const int ox = GetDeviceCaps(info, PHYSICALOFFSETX), oy = GetDeviceCaps(info, PHYSICALOFFSETY);
  DeleteDC(info);
  for (UINT i = 0; i < 3; ++i) {
    testsupport::Decoded page;
    ASSERT_TRUE(testsupport::Decode(pngs[i], &page));
    const RECT m = Mark(i + 1);
    EXPECT_TRUE(page.Black(m.left + ox + 2, m.top + oy + 2)) << i;
    EXPECT_TRUE(page.Black(m.right + ox - 3, m.bottom + oy - 3)) << i;
    EXPECT_TRUE(page.White(m.left + ox - 3, m.top + oy + 2)) << i;
    EXPECT_TRUE(page.White(m.right + ox + 3, m.top + oy + 2)) << i;
  }
}

}  // namespace
