// The on-screen palette's process-wide sizes, set when its class is
// registered: the strip as high as a horizontal scroll bar and cells as
// wide as its arrow, both doubled after one border with [Config]
// BigPalette.
#include <gtest/gtest.h>

#include "color/ui/onscreen.h"
#include "platform/kernel/profile.h"
#include "suite/runtime/config.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

class SizesTest : public UiTest {};

TEST_F(SizesTest, BigPaletteDoublesTheStripHeightAndTheCellAfterOneBorder) {
  struct Case {
    const char* value;
    int height, cell;
  } cases[] = {
      {"0", GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CXHSCROLL)},
      {"1", (GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER)) * 2,
       (GetSystemMetrics(SM_CXHSCROLL) - GetSystemMetrics(SM_CXBORDER)) * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char ini[MAX_PATH] = {};
    ASSERT_GT(CfgGetAppIniPath(ini, sizeof ini), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "BigPalette", c.value, ini));
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    // The first open registers the classes and takes the sizes.
    ASSERT_NE(Ui(), nullptr);
    int height = 0, cell = 0;
    OspSizes(&height, &cell);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(cell, c.cell);
    ClrUiCloseContext(context_);
    context_ = nullptr;
  }
  EXPECT_NE(cases[0].height, cases[1].height) << "the metrics tell the two apart";
}

}  // namespace
}  // namespace clruitest
