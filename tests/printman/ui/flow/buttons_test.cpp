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

}  // namespace
