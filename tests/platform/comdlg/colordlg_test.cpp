// The colour dialog driven by scripted input.
#include <string>
#include <vector>

#include "platform/user/vkeys.h"
#include "tests/platform/comdlg/cdfixture.h"

namespace {

class ColorDialogTest : public ComDlgTest {
 protected:
  CHOOSECOLORA Cc(DWORD flags, COLORREF preset = 0) {
    for (COLORREF& c : custom_) c = RGB(255, 255, 255);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = preset;
    cc.lpCustColors = custom_;
    cc.Flags = flags;
    return cc;
  }
  // Clicks a control of the dialog.
  static void ClickOn(HWND dialog, int id) {
    POINT p = Centre(GetDlgItem(dialog, id));
    HeadlessClick(p.x, p.y);
  }
  // Replaces the text of a field by typing.
  static void Retype(HWND dialog, int id, const char* text) {
    ClickOn(dialog, id);
    HeadlessKeyPress(VK_END);
    HeadlessKeyDown(VK_SHIFT);
    HeadlessKeyPress(VK_HOME);
    HeadlessKeyUp(VK_SHIFT);
    HeadlessTypeText(text);
  }
  static int Number(HWND dialog, int id) { return int(GetDlgItemInt(dialog, id, nullptr, FALSE)); }

  COLORREF custom_[16];
};

TEST_F(ColorDialogTest, PresetIsShownAndReturned) {
  const COLORREF preset = RGB(10, 200, 30);
  int red = -1, green = -1, blue = -1;
  COLORREF shown = CLR_INVALID;
  Steps({[&](HWND dialog) {
    red = Number(dialog, COLOR_RED);
    green = Number(dialog, COLOR_GREEN);
    blue = Number(dialog, COLOR_BLUE);
    HWND sample = GetDlgItem(dialog, COLOR_CURRENT);
    RECT r;
    GetClientRect(sample, &r);
    shown = PixelAt(sample, r.right / 2, r.bottom / 2);
    HeadlessKeyPress(VK_RETURN);
  }});
  CHOOSECOLORA cc = Cc(CC_RGBINIT | CC_FULLOPEN, preset);
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(red, 10);
  EXPECT_EQ(green, 200);
  EXPECT_EQ(blue, 30);
  EXPECT_EQ(shown, preset);
  EXPECT_EQ(cc.rgbResult, preset);
}

// A colour made in the fields and added comes back among the custom
// colours, in the first box, and as the result.
TEST_F(ColorDialogTest, AddedCustomColourComesBack) {
  Steps({
      [&](HWND dialog) {
        // Not opened in full: the fields are out of reach until asked for.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, COLOR_RED)));
        ClickOn(dialog, COLOR_MIX);
      },
      [&](HWND dialog) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, COLOR_RED)));
        Retype(dialog, COLOR_RED, "12");
        Retype(dialog, COLOR_GREEN, "34");
        Retype(dialog, COLOR_BLUE, "56");
      },
      [&](HWND dialog) { ClickOn(dialog, COLOR_ADD); },
      [&](HWND dialog) { ClickOn(dialog, IDOK); },
  });
  CHOOSECOLORA cc = Cc(0);
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(custom_[0], RGB(12, 34, 56));
  EXPECT_EQ(custom_[1], RGB(255, 255, 255));
  EXPECT_EQ(cc.rgbResult, RGB(12, 34, 56));
}

// Hue, saturation and luminance fields (0-240) give the red, green and blue
// fields, and the other way round.
TEST_F(ColorDialogTest, HueSaturationLuminanceMatchRedGreenBlue) {
  struct Case {
    int h, s, l;
    int r, g, b;
  };
  const std::vector<Case> cases = {
      {0, 240, 120, 255, 0, 0},   {80, 240, 120, 0, 255, 0}, {160, 240, 120, 0, 0, 255},
      {40, 240, 120, 255, 255, 0}, {160, 0, 240, 255, 255, 255}, {160, 0, 0, 0, 0, 0},
  };
  std::vector<std::vector<int>> fromHls, fromRgb;
  std::vector<std::function<void(HWND)>> steps;
  for (const Case& c : cases) {
    steps.push_back([c](HWND dialog) {
      Retype(dialog, COLOR_HUE, std::to_string(c.h).c_str());
      Retype(dialog, COLOR_SAT, std::to_string(c.s).c_str());
      Retype(dialog, COLOR_LUM, std::to_string(c.l).c_str());
    });
    steps.push_back([&, c](HWND dialog) {
      fromHls.push_back({Number(dialog, COLOR_RED), Number(dialog, COLOR_GREEN), Number(dialog, COLOR_BLUE)});
      SendMessageA(dialog, RegisterWindowMessageA(SETRGBSTRINGA), 0, LPARAM(RGB(c.r, c.g, c.b)));
      fromRgb.push_back({Number(dialog, COLOR_HUE), Number(dialog, COLOR_SAT), Number(dialog, COLOR_LUM)});
    });
  }
  steps.push_back([](HWND) { HeadlessKeyPress(VK_ESCAPE); });
  Steps(steps);
  CHOOSECOLORA cc = Cc(CC_FULLOPEN);
  EXPECT_FALSE(ChooseColorA(&cc));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ASSERT_EQ(fromHls.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(fromHls[i], (std::vector<int>{c.r, c.g, c.b}));
    EXPECT_EQ(fromRgb[i], (std::vector<int>{c.h, c.s, c.l}));
  }
  // Cancelled: the custom colours stay as they were.
  for (COLORREF c : custom_) EXPECT_EQ(c, RGB(255, 255, 255));
}

// Without full open the fields stay out of reach; a basic box clicked
// becomes the colour (the boxes fill the space over the custom ones, eight
// to a row, the second row starting with pure red).
TEST_F(ColorDialogTest, PreventFullOpenAndBasicBoxClicked) {
  bool mixEnabled = true;
  Steps({
      [&](HWND dialog) {
        mixEnabled = IsWindowEnabled(GetDlgItem(dialog, COLOR_MIX));
        RECT area = {6, 14, 146, 98};
        MapDialogRect(dialog, &area);
        const int w = (area.right - area.left) / 8, h = (area.bottom - area.top) / 6;
        POINT p = {area.left + w / 2, area.top + h + h / 2};
        ClientToScreen(dialog, &p);
        HeadlessClick(p.x, p.y);
      },
      [&](HWND dialog) { ClickOn(dialog, IDOK); },
  });
  CHOOSECOLORA cc = Cc(CC_PREVENTFULLOPEN | CC_RGBINIT, RGB(1, 2, 3));
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_FALSE(mixEnabled);
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
}

}  // namespace
