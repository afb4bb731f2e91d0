// The start-up's colour UI context: the shell's hooks open it on the
// display record with the profile and palette type 7, and close it at exit
// leaving the record to the start-up, which frees it itself.
#include <gtest/gtest.h>

#include "app/shell/connect.h"
#include "app/shell/vexaapp.h"
#include "color/ui/clrdlgint.h"
#include "color/ui/clrui.h"
#include "raster/rbdisplay.h"
#include "app/dialogs/lightpage.h"
#include "app/dialogs/srflib.h"
#include "color/clrhooks.h"
#include "color/palmain.h"
#include "platform/mfc/module.h"
#include "suite/controls/ddgapi.h"
#include "suite/controls/ddgrid.h"
#include "suite/controls/morebtn.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/slider.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/reslib.h"
#include "tests/color/colourtest.h"
#include "tests/color/ui/uifix.h"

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

// The dialogs' colour controls become pickers of the start-up's context:
// the surfaces dialog's and the light page's hooks make the picker with the
// colour and take a chosen palette cell back as red, green, blue.
class ShellPickerTest : public clruitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AfxSetResourceHandle(RtResourceInstance());
    ASSERT_NE(Ui(), nullptr);
    ASSERT_NE(MruCtrlRegister(), 0);
    AppPaletteContext = Ui();
    AppConnectColourUiHooks();
    dialog_ = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(20484), owner_, Proc, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    Pump();
    AppPaletteContext = nullptr;
    gSrfDlgHooks = SrfDlgHooks{};
    gLightPageHooks = LightPageHooks{};
    AppSetStartHooks(nullptr);
    MruCtrlUnregister();
    AfxSetResourceHandle(nullptr);
    UiTest::TearDown();
  }
  static INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
  HWND dialog_ = nullptr;
};

TEST_F(ShellPickerTest, DialogColourControlsBecomePickersOfTheContext) {
  ASSERT_NE(gSrfDlgHooks.createPicker, nullptr);
  const uint8_t start[3] = {10, 200, 30};
  ASSERT_EQ(gSrfDlgHooks.createPicker(dialog_, 101, start), 1);
  ColourRecord own{};
  ASSERT_TRUE(ClrUiGetPickerColour(dialog_, 101, &own));
  EXPECT_EQ(ClrToColorRef(Ui(), &own, FALSE), RGB(10, 200, 30));

  // Choosing palette cell 2 gives that entry's colour.
  ColourRecord entry{};
  PalGetEntry(Ui(), PalGetCurrentType(Ui()), 2, &entry, nullptr, 0);
  const COLORREF want = ClrToColorRef(Ui(), &entry, FALSE);
  DdgSetSelection(GetDlgItem(dialog_, 101), 2);
  uint8_t rgb[3] = {};
  ASSERT_EQ(gSrfDlgHooks.pickerNotify(dialog_, MAKEWPARAM(101, DDGN_CHOSEN), 0, rgb), 1);
  EXPECT_EQ(RGB(rgb[0], rgb[1], rgb[2]), want);
  // Other codes choose nothing.
  EXPECT_EQ(gSrfDlgHooks.pickerNotify(dialog_, MAKEWPARAM(101, 12), 0, rgb), 0);
  // The light page's hook takes the same road.
  uint8_t light[3] = {};
  ASSERT_NE(gLightPageHooks.pick, nullptr);
  EXPECT_TRUE(gLightPageHooks.pick(dialog_, 101, MAKEWPARAM(101, DDGN_CHOSEN), 0, light));
  EXPECT_EQ(RGB(light[0], light[1], light[2]), want);
  gSrfDlgHooks.freePicker(dialog_, 101);
  EXPECT_FALSE(ClrUiGetPickerColour(dialog_, 101, &own));
}

// The picker's More button runs the colour dialog; its OK gives the
// picker and the surfaces dialog the colour chosen there.
TEST_F(ShellPickerTest, TheMoreButtonOfAPickerRunsTheColourDialog) {
  ASSERT_NE(MoreBtnRegister(), 0);
  ASSERT_NE(SliderRegister(), 0);
  const uint8_t start[3] = {10, 200, 30};
  ASSERT_EQ(gSrfDlgHooks.createPicker(dialog_, 101, start), 1);
  DdgSetSelection(GetDlgItem(dialog_, 101), DDG_VALUE_MORE);
  clruitest::Steps steps;
  bool opened = false;
  int shownRed = -1;
  int model = -1;
  steps.steps = {[&] {
    HWND colour = GetActiveWindow();
    opened = colour != dialog_ && DlgDataGet(colour) != nullptr;
    if (opened) model = CDGModel(static_cast<ColourDialogState*>(DlgDataGet(colour)));
    NbxSetValue(colour, 20, 250, UNIT_INTEGER);
    SendMessageA(colour, WM_COMMAND, MAKEWPARAM(20, NBXN_COMMIT), 0);
    shownRed = int(NbxGetValue(colour, 22, UNIT_INTEGER));
    SendMessageA(colour, WM_COMMAND, IDOK, 0);
  }};
  HeadlessSetIdleHook(clruitest::Steps::Idle, &steps);
  uint8_t rgb[3] = {};
  int result = gSrfDlgHooks.pickerNotify(dialog_, MAKEWPARAM(101, DDGN_MORE), 0, rgb);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_TRUE(opened);
  EXPECT_EQ(shownRed, 200);  // the dialog starts from the picker's colour (green 200)
  // A picker's own colour is no palette entry: the RGB model (1), whose
  // colour control shows the cube, not the RGB palette's (10).
  EXPECT_EQ(model, 1);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(rgb[0], 250);
  ColourRecord own{};
  ASSERT_TRUE(ClrUiGetPickerColour(dialog_, 101, &own));
  EXPECT_EQ(GetRValue(ClrToColorRef(Ui(), &own, FALSE)), 250);
  gSrfDlgHooks.freePicker(dialog_, 101);
  SliderUnregister();
  MoreBtnUnregister(RtResourceInstance());
}

}  // namespace
