// The options sheet's bitmap buttons: the mark toggles drawn raised or
// sunken by their state with their images from strip 12288 (toggle 8 with
// its own image while on), and the sheet and style buttons from theirs.
#include "tests/printman/ui/uifix.h"


namespace {

class SheetButtons : public PrnDialogTest {
 protected:
  INT_PTR RunSheet() {
    return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                           reinterpret_cast<LPARAM>(job_));
  }
  COLORREF Corner(HWND sheet, int id) {
    HWND b = GetDlgItem(sheet, id);
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return PixelAt(b, 0, 0);
  }
  int Pixels(HWND sheet, int id, COLORREF colour) {
    HWND b = GetDlgItem(sheet, id);
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r;
    GetClientRect(b, &r);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) n += PixelAt(b, x, y) == colour;
    return n;
  }
};

TEST_F(SheetButtons, TogglesAreSunkenWhileOnAndShowTheirImages) {
  job_->layoutOptions &= ~0x8000u;
  const COLORREF raised = GetSysColor(COLOR_BTNHIGHLIGHT), sunken = GetSysColor(COLOR_WINDOWFRAME);
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  Steps({[&](HWND s) {
    UpdateWindow(s);
    EXPECT_EQ(Corner(s, 5062), raised);
    Command(s, 5062);  // crop marks on
    EXPECT_TRUE(job_->layoutOptions & 0x8000);
    EXPECT_EQ(Corner(s, 5062), sunken);
    EXPECT_GT(Pixels(s, 5062, ink), 20) << "the corner marks of the image";
    Command(s, 5062);
    EXPECT_EQ(Corner(s, 5062), raised);
    // Toggle 8 (mirror) shows its own image while on: a red axis.
    EXPECT_EQ(Pixels(s, 5067, RGB(255, 0, 0)), 0);
    Command(s, 5067);
    EXPECT_GT(Pixels(s, 5067, RGB(255, 0, 0)), 5);
    // The other bitmap buttons draw their images too.
    for (int id : {5051, 5052, 5056, 5057}) EXPECT_GT(Pixels(s, id, ink) + Pixels(s, id, RGB(255, 0, 0)) + Pixels(s, id, RGB(0, 0, 255)), 4) << id;
    Command(s, IDCANCEL);
  }});
  EXPECT_EQ(RunSheet(), IDCANCEL);
}

// The flyout shows the chosen style's image of bitmap 12298 centred on the
// tooltip colour (the bitmap's white is its mask): at the centre the cross
// of every style but the plain circle, on the circle's right the circle.
TEST_F(SheetButtons, FlyoutShowsTheImageOfTheChosenStyle) {
  const COLORREF back = GetSysColor(COLOR_INFOBK), ink = RGB(0, 0, 0);
  struct Case {
    int style;
    COLORREF centre, circleRight, corner;
  } cases[] = {{0, ink, back, back}, {1, back, ink, back}, {2, ink, back, back}, {3, ink, back, back}, {4, ink, back, back}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    COLORREF centre = 0, right = 0, corner = 0, white = 0;
    Steps({[&](HWND s) {
      HWND marks = PageKindGetWindow(s, PAGE_KIND_MARKS);
      SendDlgItemMessageA(marks, 7009, CB_SETCURSEL, 8, 0);
      Command(marks, 7009, CBN_SELCHANGE);
      SendDlgItemMessageA(marks, 7010, CB_SETCURSEL, static_cast<WPARAM>(c.style), 0);
      Command(marks, 7010, CBN_SELCHANGE);
      Command(marks, 7010, CBN_DROPDOWN);
      HWND flyout = RegFlyoutWindow(job_);
      ASSERT_NE(flyout, nullptr);
      // What the flyout paints, asked into a picture of its client size.
      RECT r;
      GetClientRect(flyout, &r);
      HDC screen = GetDC(nullptr);
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP picture = CreateCompatibleBitmap(screen, r.right, r.bottom);
      HGDIOBJ old = SelectObject(mem, picture);
      SendMessageA(flyout, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), 0x4);  // the client area
      int cx = r.right / 2, cy = r.bottom / 2;
      centre = GetPixel(mem, cx, cy);
      right = GetPixel(mem, cx + 24, cy + 5);  // off the cross, on a circle of radius ~24
      corner = GetPixel(mem, 1, 1);
      white = GetPixel(mem, cx + 10, cy + 10);
      SelectObject(mem, old);
      DeleteObject(picture);
      DeleteDC(mem);
      ReleaseDC(nullptr, screen);
      Command(marks, 7010, CBN_CLOSEUP);
      Command(s, IDCANCEL);
    }});
    RunSheet();
    EXPECT_EQ(centre, c.centre);
    EXPECT_EQ(corner, c.corner);
    EXPECT_NE(white, RGB(255, 255, 255)) << "white is the mask";
    if (c.style == 1) EXPECT_NE(right, back) << "the circle passes there";
  }
}

}  // namespace
