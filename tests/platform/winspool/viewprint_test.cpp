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
    server_->ClearOutput(testsupport::CupsdServer::kPostScriptQueue);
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

// The view's pages through the print dialog to the stock PostScript queue:
// the server logs every page and its device file, drawn by Ghostscript,
// shows each page's mark where the view drew it.
TEST_F(ViewPrintServer, EveryPageOfTheViewPrintsOnTheStockQueue) {
  const char* queue = testsupport::CupsdServer::kPostScriptQueue;
  bool found = false;
  Steps({[&](HWND d) {
    const LRESULT at = SendDlgItemMessageA(d, cmb4, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(queue));
    found = at >= 0;
    SendDlgItemMessageA(d, cmb4, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb4)));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  view_->OnFilePrint();
  ASSERT_TRUE(found);
  const int job = server_->LastJob(queue);
  ASSERT_GT(job, 0);
  ASSERT_EQ(server_->WaitForJob(job), IPP_JSTATE_COMPLETED);
  EXPECT_EQ(server_->PagesLogged(job), 3);
  HDC info = CreateICA(nullptr, queue, nullptr, nullptr);
  ASSERT_NE(info, nullptr);
  const int ox = GetDeviceCaps(info, PHYSICALOFFSETX), oy = GetDeviceCaps(info, PHYSICALOFFSETY);
  const int dpi = GetDeviceCaps(info, LOGPIXELSX);
  DeleteDC(info);
  const std::string device = server_->folder() + "/view.ps";
  testsupport::WriteFileBytes(device, testsupport::ReadFileBytes(server_->OutputOf(queue)));
  std::vector<testsupport::Decoded> pages;
  ASSERT_TRUE(testsupport::RenderPages(device, dpi, &pages));
  ASSERT_EQ(pages.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    const testsupport::Decoded& page = pages[i];
    const RECT m = Mark(i + 1);
    EXPECT_TRUE(page.Black(m.left + ox + 2, m.top + oy + 2)) << i;
    EXPECT_TRUE(page.Black(m.right + ox - 3, m.bottom + oy - 3)) << i;
    EXPECT_TRUE(page.White(m.left + ox - 3, m.top + oy + 2)) << i;
    EXPECT_TRUE(page.White(m.right + ox + 3, m.top + oy + 2)) << i;
  }
}

}  // namespace
