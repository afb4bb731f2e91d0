// The compressor choice dialog draws the sample frame it is given, scaled
// into its area with the frame's proportions, and an empty area without
// one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/vfw/vfw.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/surfacepixel.h"

namespace {

// A packed bottom-up 24-bit DIB of w x h: the left half `left`, the right
// half `right`.
std::vector<uint8_t> TwoHalves(int w, int h, COLORREF left, COLORREF right) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + size_t(stride) * size_t(h));
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *header = BITMAPINFOHEADER{40, w, h, 1, 24, 0, DWORD(stride * h), 0, 0, 0, 0};
  uint8_t* rows = dib.data() + sizeof(BITMAPINFOHEADER);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = x < w / 2 ? left : right;
      uint8_t* p = rows + size_t(y) * size_t(stride) + size_t(x) * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  return dib;
}

// What the open chooser's sample area showed.
struct Seen {
  bool open = false;
  RECT area{};
  std::vector<COLORREF> row;  // the area's middle row
};

class ChooserSampleTest : public UserTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    UserTest::TearDown();
  }
  // Runs the chooser over `sample`; the idle hook reads the sample area's
  // middle row once, then cancels.
  Seen Show(const void* sample) {
    static Seen seen;
    seen = Seen{};
    HeadlessSetIdleHook(
        [](void*) -> BOOL {
          HWND chooser = ICCompressorChooseWindow();
          if (!chooser || seen.open) return FALSE;
          seen.open = true;
          HWND area = GetDlgItem(chooser, kVfwChooseSample);
          if (area) {
            UpdateWindow(chooser);
            UpdateWindow(area);
            GetClientRect(area, &seen.area);
            for (int x = 0; x < seen.area.right; ++x)
              seen.row.push_back(testsupport::ClientPixel(area, x, seen.area.bottom / 2));
          }
          PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
          return TRUE;
        },
        nullptr);
    COMPVARS vars{};
    vars.cbSize = sizeof vars;
    EXPECT_FALSE(ICCompressorChoose(nullptr, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, const_cast<void*>(sample),
                                    nullptr, &vars, nullptr));
    HeadlessSetIdleHook(nullptr, nullptr);
    return seen;
  }
};

TEST_F(ChooserSampleTest, TheSampleFrameIsDrawnScaledWithItsProportions) {
  const COLORREF red = RGB(220, 20, 30), blue = RGB(10, 40, 200);
  // Wider than the area: it fills the width, so the middle row runs red,
  // then blue, between the edges.
  const std::vector<uint8_t> dib = TwoHalves(40, 10, red, blue);
  const Seen seen = Show(dib.data());
  ASSERT_TRUE(seen.open);
  ASSERT_GT(seen.area.right, 20);
  const int w = int(seen.row.size());
  EXPECT_EQ(seen.row[size_t(w / 4)], red);
  EXPECT_EQ(seen.row[size_t(3 * w / 4)], blue);
  int redCount = 0, blueCount = 0;
  for (COLORREF c : seen.row) {
    redCount += c == red;
    blueCount += c == blue;
  }
  EXPECT_NEAR(redCount, blueCount, 2);
  EXPECT_GT(redCount + blueCount, w - 8);  // all but the sunken edge
}

TEST_F(ChooserSampleTest, ATallFrameIsCentredAndWithoutOneTheAreaIsEmpty) {
  const COLORREF green = RGB(0, 180, 0), grey = RGB(90, 90, 90);
  const std::vector<uint8_t> dib = TwoHalves(4, 40, green, grey);
  const Seen tall = Show(dib.data());
  ASSERT_TRUE(tall.open);
  const int w = int(tall.row.size());
  // Narrower than the area: the face colour on both sides, the frame in
  // the middle.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(tall.row[4], face);
  EXPECT_EQ(tall.row[size_t(w - 5)], face);
  EXPECT_EQ(tall.row[size_t(w / 2 - 2)], green);
  EXPECT_EQ(tall.row[size_t(w / 2 + 2)], grey);
  const Seen empty = Show(nullptr);
  ASSERT_TRUE(empty.open);
  for (size_t x = 3; x + 3 < empty.row.size(); ++x) EXPECT_EQ(empty.row[x], face) << x;
}

}  // namespace

namespace {

// The list shows every compressor of the library's list; picking one
// enables the fields it takes (quality for the lossy ones, key frames for
// those with groups, data rate for H.264 and MPEG-4), and OK hands back
// its FourCC and the fields.
class ChooserListTest : public UserTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    UserTest::TearDown();
  }
};

struct Fields {
  bool quality, key, rate;
};
struct Pick {
  DWORD handler;
  Fields enabled;
};
Pick gPick;
Fields gSeen;
int gCount = -1;

TEST_F(ChooserListTest, EachCompressorEnablesTheFieldsItTakes) {
  const Pick picks[] = {
      {kVfwHandlerDIB, {false, false, false}},
      {kVfwHandlerMJPG, {true, false, false}},
      {KINRA_VFW_FOURCC('H', '2', '6', '4'), {true, true, true}},
      {KINRA_VFW_FOURCC('F', 'M', 'P', '4'), {true, true, true}},
      {KINRA_VFW_FOURCC('F', 'F', 'V', '1'), {false, true, false}},
      {KINRA_VFW_FOURCC('H', 'F', 'Y', 'U'), {false, false, false}},
  };
  for (const Pick& p : picks) {
    int index = -1;
    DWORD h = 0;
    char name[64];
    for (int i = 0; VfwCompressorAt(i, &h, name, sizeof name); ++i)
      if (h == p.handler) index = i;
    if (index < 0 && p.handler != kVfwHandlerDIB && p.handler != kVfwHandlerMJPG) continue;  // built without libavcodec
    ASSERT_GE(index, 0);
    gPick = p;
    gCount = -1;
    static int sIndex;
    sIndex = index;
    HeadlessSetIdleHook(
        [](void*) -> BOOL {
          HWND chooser = ICCompressorChooseWindow();
          if (!chooser) return FALSE;
          HWND list = GetDlgItem(chooser, kVfwChooseList);
          gCount = (int)SendMessageA(list, CB_GETCOUNT, 0, 0);
          SendMessageA(list, CB_SETCURSEL, (WPARAM)sIndex, 0);
          SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(kVfwChooseList, CBN_SELCHANGE), (LPARAM)list);
          gSeen = {IsWindowEnabled(GetDlgItem(chooser, kVfwChooseQuality)) != 0,
                   IsWindowEnabled(GetDlgItem(chooser, kVfwChooseKey)) != 0,
                   IsWindowEnabled(GetDlgItem(chooser, kVfwChooseDataRate)) != 0};
          SetDlgItemTextA(chooser, kVfwChooseQuality, "60");
          SetDlgItemTextA(chooser, kVfwChooseKey, "7");
          PostMessageA(chooser, WM_COMMAND, IDOK, 0);
          return TRUE;
        },
        nullptr);
    COMPVARS vars{};
    vars.cbSize = sizeof vars;
    ASSERT_TRUE(ICCompressorChoose(nullptr, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, nullptr, nullptr, &vars,
                                   nullptr));
    HeadlessSetIdleHook(nullptr, nullptr);
    int listed = 0;
    for (DWORD h2 = 0; VfwCompressorAt(listed, &h2, name, sizeof name);) ++listed;
    EXPECT_EQ(gCount, listed);
    EXPECT_EQ(vars.fccHandler, p.handler);
    EXPECT_EQ(vars.lQ, 6000);
    EXPECT_EQ(vars.lKey, 7);
    EXPECT_EQ(gSeen.quality, p.enabled.quality) << name;
    EXPECT_EQ(gSeen.key, p.enabled.key) << p.handler;
    EXPECT_EQ(gSeen.rate, p.enabled.rate) << p.handler;
  }
}

}  // namespace
