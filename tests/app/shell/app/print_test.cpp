// File > Print in the running program: the frame's command reaches the
// scene view, the print dialog offers one page, and the page holds the
// current view's picture at its top-left corner, scaled from the screen's
// pixels per inch to the printer's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/edit/vwwindows.h"
#include "app/shell/sceneview.h"
#include "filters/fltmanager.h"
#include "appfixture.h"
#include "mac/ports.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/profile.h"
#include "printman/loop/pmroute.h"
#include "printman/printjob.h"
#include "render/view.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/fakespool.h"

namespace apptest {
namespace {

class AppPrintTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    GdiSetPrinters({testsupport::SpooledColourPrinter("Colour")});
    testsupport::FakeSpool::Reset();
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    GdiSetSpoolHooks(nullptr);
    GdiSetPrinters({});
    AppTest::TearDown();
  }
  DialogScript script_;
};

TEST_F(AppPrintTest, FilePrintPutsTheCurrentViewsPictureOnThePageAtThePrintersScale) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  // The program's start connects the print server; the fake one replaces it.
  GdiSetSpoolHooks(testsupport::FakeSpool::Hooks());
  app.OnFileNew();
  Pump();
  // The new scene's views drawn, as the idle time draws them: the marks
  // below stay in a picture that is up to date (an out-of-date view is
  // drawn again while the dialog waits).
  for (int i = 0; i < 8 && app.RunViewIdleTasks(); ++i) {
  }
  View3D* current = EngGetViewList();
  ASSERT_NE(current, nullptr);
  GWorldPtr picture = VwGetOffscreenPort(current);
  ASSERT_NE(picture, nullptr);
  const RECT r = picture->portRect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  ASSERT_GT(w, 8);
  ASSERT_GT(h, 8);
  // A few marks of our own, so that the place of every part is checked.
  const COLORREF marks[] = {RGB(250, 10, 10), RGB(10, 250, 10), RGB(10, 10, 250)};
  const POINT at[] = {{1, 1}, {w - 2, h / 2}, {w / 2, h - 2}};
  for (int i = 0; i < 3; ++i) {
    RECT dot{r.left + at[i].x - 1, r.top + at[i].y - 1, r.left + at[i].x + 2, r.top + at[i].y + 2};
    HBRUSH brush = CreateSolidBrush(marks[i]);
    FillRect(picture->dc, &dot, brush);
    DeleteObject(brush);
  }

  bool rangeOffered = true, printing = false;
  script_.Start({[&](HWND d) {
    rangeOffered = IsWindowEnabled(GetDlgItem(d, rad3)) != FALSE;
    printing = SceneViewPrinting();
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(57607, 0), 0);
  EXPECT_FALSE(rangeOffered);
  EXPECT_TRUE(printing);
  EXPECT_FALSE(SceneViewPrinting());
  const std::vector<GdiPageImage>& pages = testsupport::FakeSpool::Current().pages;
  ASSERT_EQ(pages.size(), 1u);
  const GdiPageImage& page = pages[0];
  HDC screen = GetDC(nullptr);
  const int sx = GetDeviceCaps(screen, LOGPIXELSX), sy = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int pw = w * 300 / sx, ph = h * 300 / sy;
  auto pagePixel = [&](int x, int y) { return testsupport::PrintablePixel(page, x, y); };
  // The centre of picture pixel (x, y) on the page.
  auto scaled = [&](int x, int y) { return pagePixel((2 * x + 1) * pw / (2 * w), (2 * y + 1) * ph / (2 * h)); };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scaled(at[i].x, at[i].y), marks[i]) << i;
  for (int y = 0; y < h; y += h / 5)
    for (int x = 0; x < w; x += w / 5) EXPECT_EQ(scaled(x, y), GetPixel(picture->dc, r.left + x, r.top + y)) << x << "," << y;
  // Nothing beyond the picture's scaled size.
  EXPECT_EQ(pagePixel(pw + 2, ph / 2), RGB(255, 255, 255));
  EXPECT_EQ(pagePixel(pw / 2, ph + 2), RGB(255, 255, 255));
  Stop(app);
}

// A filter's print request after the program's start: the print manager's
// loop prints every page on the server's raster printer, and a page that
// wants the other orientation reaches the queue turned.
TEST_F(AppPrintTest, AFiltersPrintRequestTurnsTheSheetOfALandscapePage) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  GdiSetSpoolHooks(testsupport::FakeSpool::Hooks());
  // The print manager's printer table names the server's printer.
  const std::string table = std::string(std::getenv("KINRA3D_CONFIG")) + "/printers.ini";
  WritePrivateProfileStringA("Printers", "1", "Colour", table.c_str());
  WritePrivateProfileStringA("Colour", "Driver", "RASTER", table.c_str());
  WritePrivateProfileStringA("Colour", "Port", "LPT1:", table.c_str());
  WritePrivateProfileStringA("Colour", "PostScript", "0", table.c_str());
  WriteProfileStringA("Devices", "Colour", "RASTER,LPT1:");
  WriteProfileStringA("Windows", "device", "Colour,RASTER,LPT1:");
  ASSERT_NE(gFltServiceHooks.pmPrint, nullptr);
  PrintRequest* r = PmCreateRequest();
  ASSERT_NE(r, nullptr);
  static int drawn;
  drawn = 0;
  char title[] = "Poster", document[] = "C:\\DOCS\\POSTER.DRW";
  r->alreadyPrepared = 0;
  r->pageCallback = [](void*, void*, int, int, PrintRequest* q) {
    if (q && q->job && PmJobIsStarted(q->job)) ++drawn;
    return 0;
  };
  r->orientationCallback = [](int page, void*, int, PrintRequest*) { return page == 2 ? 1 : 0; };
  r->pageCount = 3;
  r->firstPage = 1;
  r->lastPage = 3;
  r->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
  r->layoutKind = 1;
  r->rows = r->columns = 1;
  r->title = title;
  r->documentName = document;
  EXPECT_EQ(gFltServiceHooks.pmPrint(r), 1);
  EXPECT_EQ(drawn, 3);
  const std::vector<GdiPageImage>& pages = testsupport::FakeSpool::Current().pages;
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_LT(pages[0].width, pages[0].height);
  EXPECT_GT(pages[1].width, pages[1].height);
  EXPECT_LT(pages[2].width, pages[2].height);
  PmDestroyRequest(r);
  Stop(app);
}

}  // namespace
}  // namespace apptest
