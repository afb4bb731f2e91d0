// File > Print in the running program: the frame's command reaches the
// scene view, the print dialog offers one page, and the page holds the
// current view's picture at its top-left corner, scaled from the screen's
// pixels per inch to the printer's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/edit/vwwindows.h"
#include "app/shell/sceneview.h"
#include "appfixture.h"
#include "mac/ports.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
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

}  // namespace
}  // namespace apptest
