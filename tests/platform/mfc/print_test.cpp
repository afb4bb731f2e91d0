// A view's print road through the scripted print dialog: the order of the
// view's calls and the printer's document calls, the pages asked for, a
// failing page aborting the document, print to file, and the preview of
// the first page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/print.h"
#include "platform/mfc/view.h"
#include "platform/user/headless.h"
#include "tests/platform/comdlg/cdfixture.h"
#include "tests/support/fakespool.h"
#include "tests/support/testsupport.h"

namespace {

// The page's mark: a black box, its corner a page number of 100 units in.
RECT Mark(UINT page) { return RECT{100 * LONG(page), 100, 100 * LONG(page) + 300, 300}; }

}  // namespace

// A view of `pages` pages (0: not known) that logs the calls of the print
// road (not the paints of its window), draws its mark on each page and, on a PostScript printer, sends a
// line of its own for each page.
class PrintingView : public CView {
 public:
  UINT pages = 0;
  bool refusePrepare = false;
  std::vector<std::string> log;
  CDC* drawnWith = nullptr;

  BOOL OnPreparePrinting(CPrintInfo* info) override {
    log.push_back("prepare");
    if (refusePrepare) return FALSE;
    if (pages) info->SetMaxPage(pages);
    return DoPreparePrinting(info);
  }
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override {
    log.push_back(std::string("begin") + (info->m_bPreview ? " preview" : ""));
    CView::OnBeginPrinting(dc, info);
  }
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
    CView::OnPrepareDC(dc, info);
    log.push_back("preparedc " + std::to_string(info->m_nCurPage) + (info->m_bContinuePrinting ? "" : " stop"));
    page_ = info->m_nCurPage;
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    const RECT& r = info->m_rectDraw;
    EXPECT_EQ(r.right, GetDeviceCaps(dc->m_hAttribDC, HORZRES));
    EXPECT_EQ(r.bottom, GetDeviceCaps(dc->m_hAttribDC, VERTRES));
    CView::OnPrint(dc, info);  // OnDraw
  }
  void OnDraw(HDC hDC) override {
    CDC* dc = GetPrintingDC();
    if (!dc) return;  // the window's own paints
    log.push_back(std::string("draw") + (dc && dc->IsPrinting() && dc->m_hDC == hDC ? " printing" : ""));
    drawnWith = dc;
    RECT mark = Mark(page_);
    FillRect(hDC, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (dc && dc->m_hAttribDC == hDC && GetDeviceCaps(hDC, TECHNOLOGY) == DT_RASPRINTER) {
      std::string line = "page " + std::to_string(page_) + "\n";
      std::string input(2, '\0');
      input[0] = char(line.size());
      input += line;
      ExtEscape(hDC, PASSTHROUGH, int(input.size()), input.data(), 0, nullptr);
    }
  }
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override {
    log.push_back("end");
    CView::OnEndPrinting(dc, info);
  }

 protected:
  void Print() {
    log.push_back("command");
    OnFilePrint();
  }
  DECLARE_MESSAGE_MAP()

 private:
  UINT page_ = 0;
};

BEGIN_MESSAGE_MAP(PrintingView, CView)
  ON_COMMAND(ID_FILE_PRINT, Print)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

namespace {

// The PostScript printer on FILE: (off the server).
GdiPrinter Setter() {
  GdiPrinter p = testsupport::SpooledColourPrinter("Setter");
  p.port = "FILE:";
  p.driverName = "PSDRV";
  p.postScript = true;
  p.spooled = false;
  return p;
}

testsupport::FakeSpool& Jobs() { return testsupport::FakeSpool::Current(); }

class PrintTest : public ComDlgTest {
 protected:
  void SetUp() override {
    ComDlgTest::SetUp();
    GdiSetPrinters({testsupport::SpooledColourPrinter("Office"), Setter()});
    GdiSetSpoolHooks(testsupport::FakeSpool::Hooks());
    GdiClearDocumentLog();
    testsupport::FakeSpool::Reset();
    RECT r{20, 20, 320, 220};
    ASSERT_TRUE(frame.Create(nullptr, "Quarterly", WS_POPUP | WS_VISIBLE, r));
    view = new PrintingView;
    RECT v{0, 0, 200, 150};
    ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, v, &frame, AFX_IDW_PANE_FIRST));
  }
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxDeleteTempWindowMap();
    GdiSetSpoolHooks(nullptr);
    GdiSetPrinters({});
    ComDlgTest::TearDown();
  }
  // The print dialog's step: the printer of that index, the pages (0: all).
  static std::function<void(HWND)> Dialog(int printer, int from = 0, int to = 0, bool toFile = false) {
    return [=](HWND d) {
      SendDlgItemMessageA(d, cmb4, CB_SETCURSEL, WPARAM(printer), 0);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb4)));
      if (from) {
        CheckRadioButton(d, rad1, rad3, rad3);
        SetDlgItemTextA(d, edt1, std::to_string(from).c_str());
        SetDlgItemTextA(d, edt2, std::to_string(to).c_str());
      }
      if (toFile) CheckDlgButton(d, chx1, BST_CHECKED);
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    };
  }
  void Command(UINT id) { SendMessageA(view->m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  static std::vector<std::string> DocumentCalls(int pages, const char* last) {
    std::vector<std::string> calls{"start Quarterly"};
    for (int i = 0; i < pages; ++i) {
      calls.push_back("page");
      calls.push_back("endpage");
    }
    calls.push_back(last);
    return calls;
  }
  static std::vector<std::string> ViewCalls(std::vector<int> pages, int stopAt = 0) {
    std::vector<std::string> calls{"command", "prepare", "begin"};
    for (int p : pages) {
      calls.push_back("preparedc " + std::to_string(p));
      calls.push_back("draw printing");
    }
    if (stopAt) calls.push_back("preparedc " + std::to_string(stopAt) + " stop");
    calls.push_back("end");
    return calls;
  }

  CFrameWnd frame;
  PrintingView* view = nullptr;
};

TEST_F(PrintTest, EveryPageAskedForGoesThroughTheViewAndThePrinterInOrder) {
  struct Case {
    UINT pages;
    int from, to;
    std::vector<int> printed;
    int stopAt;
  };
  const Case cases[] = {
      {3, 0, 0, {1, 2, 3}, 0},
      {5, 2, 4, {2, 3, 4}, 0},
      {0, 0, 0, {1}, 2},  // pages not known: page 1 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    view->pages = c.pages;
    view->log.clear();
    GdiClearDocumentLog();
    testsupport::FakeSpool::Reset();
    Steps({Dialog(0, c.from, c.to)});
    Command(ID_FILE_PRINT);
    EXPECT_EQ(view->log, ViewCalls(c.printed, c.stopAt));
    EXPECT_EQ(GdiDocumentLog(), DocumentCalls(int(c.printed.size()), "end"));
    EXPECT_EQ(Jobs().title, "Quarterly");
    EXPECT_EQ(Jobs().ended, 1);
    ASSERT_EQ(Jobs().pages.size(), c.printed.size());
    // Each page holds its own mark at the printer's resolution (the
    // printable area starts at the printer's offset).
    for (size_t i = 0; i < c.printed.size(); ++i) {
      const GdiPageImage& page = Jobs().pages[i];
      auto at = [&](int x, int y) { return testsupport::PrintablePixel(page, x, y); };
      const RECT m = Mark(UINT(c.printed[i]));
      EXPECT_EQ(at(m.left + 1, m.top + 1), RGB(0, 0, 0)) << i;
      EXPECT_EQ(at(m.right - 2, m.bottom - 2), RGB(0, 0, 0)) << i;
      EXPECT_EQ(at(m.left - 2, m.top + 1), RGB(255, 255, 255)) << i;
      EXPECT_EQ(at(m.right + 1, m.top + 1), RGB(255, 255, 255)) << i;
    }
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(view->GetPrintingDC(), nullptr);
}

TEST_F(PrintTest, AFailingPageAbortsTheDocumentAndSaysSo) {
  view->pages = 4;
  Jobs().failAt = 2;
  Steps({Dialog(0)});
  Command(ID_FILE_PRINT);
  // The run stops at the failing page; the view still hears the end.
  EXPECT_EQ(view->log, ViewCalls({1, 2}));
  EXPECT_EQ(GdiDocumentLog(), DocumentCalls(2, "abort"));
  EXPECT_EQ(Jobs().aborted, 1);
  EXPECT_EQ(Jobs().ended, 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "The document could not be printed.");
}

TEST_F(PrintTest, CancelOrARefusedPreparationPrintsNothing) {
  view->pages = 2;
  Steps({[](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  Command(ID_FILE_PRINT);
  EXPECT_EQ(view->log, (std::vector<std::string>{"command", "prepare"}));
  view->log.clear();
  view->refusePrepare = true;
  Command(ID_FILE_PRINT);
  EXPECT_EQ(view->log, (std::vector<std::string>{"command", "prepare"}));
  EXPECT_TRUE(GdiDocumentLog().empty());
  EXPECT_TRUE(Jobs().pages.empty());
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

// Print to file asks for the file; the printer's bytes of every page land
// there and nothing reaches a queue.  Cancel in the file dialog prints
// nothing.
TEST_F(PrintTest, PrintToFileWritesTheChosenFile) {
  view->pages = 2;
  const std::string file = dir_.file("out.prn");
  Steps({Dialog(1, 0, 0, true), [&](HWND) { Type(file + "\n"); }});
  Command(ID_FILE_PRINT);
  EXPECT_EQ(GdiDocumentLog(), DocumentCalls(2, "end"));
  EXPECT_EQ(testsupport::ReadFileBytes(file), "page 1\npage 2\n");
  EXPECT_TRUE(Jobs().pages.empty());

  view->log.clear();
  GdiClearDocumentLog();
  Steps({Dialog(1, 0, 0, true), [](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  Command(ID_FILE_PRINT);
  EXPECT_EQ(view->log, (std::vector<std::string>{"command", "prepare"}));
  EXPECT_TRUE(GdiDocumentLog().empty());
}

// The preview takes the default printer without a dialog and shows the
// first page in proportion: the view's mark lands where it lies on the
// sheet, scaled down.  Close prints nothing; Print runs the print command.
TEST_F(PrintTest, PreviewShowsTheFirstPageScaledAndPrintRunsThePrint) {
  view->pages = 3;
  // The sheet is 2550 x 3300 device pixels, its printable area 75 in: the
  // mark of page 1 covers 175-475 x 175-375 of the sheet.
  RECT sheet{};
  COLORREF markCentre = 0, besideMark = 0;
  auto look = [&](HWND d) {
    UpdateWindow(d);
    RECT client;
    GetClientRect(d, &client);
    const COLORREF white = RGB(255, 255, 255);
    const int row = client.bottom * 3 / 4, column = client.right / 2;
    sheet = {-1, -1, -1, -1};
    for (int x = 0; x < client.right; ++x)
      if (PixelAt(d, x, row) == white) {
        if (sheet.left < 0) sheet.left = x;
        sheet.right = x + 1;
      }
    for (int y = client.bottom - 1; y >= 0; --y)
      if (PixelAt(d, column, y) == white) {
        if (sheet.bottom < 0) sheet.bottom = y + 1;
        sheet.top = y;
      } else if (sheet.bottom >= 0) {
        break;
      }
    const double scale = double(sheet.right - sheet.left) / 2550;
    markCentre = PixelAt(d, sheet.left + int(325 * scale), sheet.top + int(275 * scale));
    besideMark = PixelAt(d, sheet.left + int(700 * scale), sheet.top + int(275 * scale));
  };
  Steps({look, [](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  Command(ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(view->log, (std::vector<std::string>{"prepare", "begin preview", "preparedc 1", "draw printing", "end"}));
  EXPECT_TRUE(GdiDocumentLog().empty());
  EXPECT_NE(view->drawnWith, nullptr);
  // In the printer's proportions, most of the window's width.
  const int w = sheet.right - sheet.left, h = sheet.bottom - sheet.top;
  ASSERT_GT(w, 100);
  EXPECT_NEAR(double(h) / w, 3300.0 / 2550.0, 0.02);
  EXPECT_EQ(markCentre, RGB(0, 0, 0));
  EXPECT_EQ(besideMark, RGB(255, 255, 255));

  view->log.clear();
  Steps({[](HWND d) { SendMessageA(d, WM_COMMAND, IDOK, 0); }, Dialog(0)});
  Command(ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(GdiDocumentLog(), DocumentCalls(3, "end"));
  EXPECT_EQ(Jobs().pages.size(), 3u);
}

// With no printer at all the user hears so and how to set one up; Yes
// prints to a file on the file printer, whose file holds the pages: a
// PostScript page with the page's picture for each (the view's mark
// black where it lies).  No prints nothing; the preview shows the file
// printer's page once the user agrees.
TEST_F(PrintTest, WithoutPrintersTheMessageOffersAFileThatHoldsThePages) {
  GdiSetSpoolHooks(nullptr);
  GdiSetPrinters({});
  view->pages = 2;
  HeadlessQueueMessageBoxAnswer(IDNO);
  Command(ID_FILE_PRINT);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const std::string text = HeadlessMessageBoxes()[0].text;
  EXPECT_NE(text.find("No printer is set up"), std::string::npos) << text;
  EXPECT_NE(text.find("http://localhost:631"), std::string::npos) << text;
  EXPECT_NE(text.find("file"), std::string::npos) << text;
  EXPECT_TRUE(GdiDocumentLog().empty());

  HeadlessClearMessageBoxes();
  const std::string file = dir_.file("pages.ps");
  HeadlessQueueMessageBoxAnswer(IDYES);
  Steps({[&](HWND) { Type(file + "\n"); }});
  Command(ID_FILE_PRINT);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(GdiDocumentLog(), DocumentCalls(2, "end"));
  const std::string ps = testsupport::ReadFileBytes(file);
  ASSERT_GT(ps.size(), 1000u);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
  EXPECT_NE(ps.find("%%Page: 2 2"), std::string::npos);
  EXPECT_NE(ps.find("%%BoundingBox: 0 0 595 842"), std::string::npos);  // A4
  EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n");

  view->log.clear();
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDOK);
  Steps({[](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  Command(ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(view->log, (std::vector<std::string>{"prepare", "begin preview", "preparedc 1", "draw printing", "end"}));
}

}  // namespace
