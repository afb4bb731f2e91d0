// The start-up's colour UI context: the shell's hooks open it on the
// display record with the profile and palette type 7, and close it at exit
// leaving the record to the start-up, which frees it itself.
#include <gtest/gtest.h>

#include "app/shell/connect.h"
#include "app/shell/vexaapp.h"
#include "color/ui/clrui.h"
#include "raster/rbdisplay.h"
#include "tests/color/colourtest.h"

namespace {

class ShellColourUiTest : public ColourTest {
 protected:
  void TearDown() override {
    AppSetStartHooks(nullptr);
    ColourTest::TearDown();
  }
};

TEST_F(ShellColourUiTest, TheHooksOpenTheContextOnTheDisplayAndLeaveTheRecordAtExit) {
  AppSetStartHooks(nullptr);
  AppConnectColourUiHooks();
  const AppStartHooks& hooks = AppGetStartHooks();
  ASSERT_NE(hooks.clrUiOpenContext, nullptr);
  ASSERT_NE(hooks.palCloseContext, nullptr);
  RasterDisplay* display = RasterCreateDisplay();
  ASSERT_NE(display, nullptr);
  const std::string profile = dir().file("kinra3d.ini");
  auto* context = static_cast<PaletteContext*>(hooks.clrUiOpenContext(display, profile.c_str(), 0, 7));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->displayRecord, display);
  EXPECT_EQ(context->currentType, 7);
  EXPECT_STREQ(context->configFile, profile.c_str());
  EXPECT_EQ(ClrUiRegistrationCount(), 1);
  hooks.palCloseContext(context);
  EXPECT_EQ(ClrUiRegistrationCount(), 0);
  // The record is still the start-up's to free.
  EXPECT_EQ(RasterFreeDisplay(display), 1);
}

}  // namespace
