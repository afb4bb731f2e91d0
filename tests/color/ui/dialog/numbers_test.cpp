// The colour dialog's number fields: the scaling of HSB and profile-colour
// components both ways, the profile model's decimals, spot inks' greyed
// process fields with the tint alone written back, a typed field left as
// typed while the other views follow, and an unknown mixer model.
#include <gtest/gtest.h>

#include "color/clrcms.h"
#include "color/ui/paintarea.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/ui/dialog/dlgfix.h"

namespace clruitest {
namespace {

class NumberFieldTest : public DialogTest {
};

// Saturation is kept as 0 to 255 and shown as a percentage, cut to a whole number each way: 255
// shows as 100, and a typed 50 is stored as 50 * 255 / 100 = 127.
TEST_F(NumberFieldTest, HsbSaturationIsScaledBothWays) {
  ColourRecord colour = Rec(CLR_MODEL_HSB, 0, 0, 255, 200);  // hue 0, saturation 255, brightness 200
  int shown = -1;
  std::vector<int> stored;
  int typedShown = -1;
  Edit(&colour, {[&] {
                   shown = Field(22);
                   for (int v : {50, 100}) {
                     Type(22, v);
                     // The state belongs to the open dialog, so each value is copied out here; the
                     // expectations run after Edit has returned.
                     stored.push_back(State()->working->c[2]);
                   }
                   // The loop ended on 100, so 50 is typed again: OK must hand back 127, and the
                   // field is read after the dialog has converted it.
                   Type(22, 50);
                   typedShown = Field(22);
                 },
                 [] { Command(IDOK); }});
  EXPECT_EQ(shown, 100);
  EXPECT_EQ(stored, (std::vector<int>{127, 255}));
  // 127 reads back as 49; the typed field keeps the 50 that was typed.
  EXPECT_EQ(typedShown, 50);
  EXPECT_EQ(colour.c[2], 127);
}

// Lightness 255 shows as 100. The component behind field 22 is signed: typing -60 or 60 is
// expected to store -127 or 127.
TEST_F(NumberFieldTest, ProfileComponentsAreScaledAndShownWithOneDecimal) {
  ColourRecord colour = Rec(CLR_MODEL_PROFILE, 255, 0, 0, 0);
  int model = -1, lightness = -1, decimals = -1;
  std::vector<int> stored;
  Edit(&colour, {[&] {
                   model = Ui()->dialogModel;
                   lightness = Field(20);
                   decimals = NbxGetDecimals(Dialog(), 22);
                   for (int v : {-60, 60}) {
                     Type(22, v);
                     // The component sits in an unsigned byte, where -127 is held as 129; the cast
                     // brings the sign back before the comparison.
                     stored.push_back(int8_t(State()->working->c[1]));
                   }
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(model, 3);
  EXPECT_EQ(lightness, 100);
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(stored, (std::vector<int>{-127, 127}));
}

TEST_F(NumberFieldTest, SpotInksShowTheirProcessColourGreyedAndOnlyTheTintIsWritten) {
  ASSERT_TRUE(PalBuildInkPalette(Ui()));
  ColourRecord ink{};
  ASSERT_TRUE(PalGetEntry(Ui(), PAL_TYPE_SPOT, 0, &ink, nullptr, 0));
  ink.paletteType = PAL_TYPE_SPOT;
  ClrSetShort(&ink, 2, 100);
  ColourRecord process{};
  // The expected cyan is worked out at tint 100, and field 20 is read before the tint is changed
  // to 30, so the two must agree.
  ClrConvert(&process, CLR_MODEL_CMYK, &ink);
  bool enabled = true, tintEnabled = false;
  int cyan = -1, tint = -1;
  ColourRecord after{};
  Edit(&ink, {[&] {
                enabled = IsWindowEnabled(GetDlgItem(Dialog(), 20)) != 0;
                tintEnabled = IsWindowEnabled(GetDlgItem(Dialog(), 28)) != 0;
                cyan = Field(20);
                tint = Field(28);
                Type(28, 30);
                after = *State()->working;
              },
              [] { Command(IDOK); }});
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(tintEnabled);
  EXPECT_EQ(cyan, process.c[0]);
  EXPECT_EQ(tint, 100);
  // The record must stay a spot colour: typing a tint may not replace it with the CMYK values
  // shown in the greyed fields.
  EXPECT_EQ(after.model, CLR_MODEL_SPOT);
  EXPECT_EQ(ClrGetShort(&after, 0), ClrGetShort(&ink, 0));
  EXPECT_EQ(ClrGetShort(&after, 2), 30);
}

TEST_F(NumberFieldTest, TypingInAFieldUpdatesTheOtherViews) {
  ColourRecord colour = RgbRec(10, 20, 30);
  ColourRecord area{}, paint{};
  Edit(&colour, {[&] {
                   Type(22, 120);
                   ClrCtlGetColour(Dialog(), CDG_AREA, &area);
                   PaintAreaGetColour(Dialog(), CDG_PAINT, &paint);
                 },
                 [] { Command(IDOK); }});
  EXPECT_EQ(colour.c[1], 120);
  ColourRecord rgb{};
  // The area may hold its colour in another model, so it is converted to RGB before green, c[1],
  // is compared; the paint area's colour is read as it stands.
  ClrConvert(&rgb, CLR_MODEL_RGB, &area);
  EXPECT_EQ(rgb.c[1], 120);
  EXPECT_EQ(paint.c[1], 120);
}

TEST_F(NumberFieldTest, AnUnknownMixerModelShowsTheDebugBoxAndWritesBlack) {
  ColourRecord colour = RgbRec(10, 20, 30);
  ColourRecord written{};
  Edit(&colour, {[&] {
                   CheckRadioButton(Dialog(), 53, 55, 55);
                   // CheckRadioButton only moves the mark and sends no notification, so the click
                   // is sent separately to make the dialog switch.
                   SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(55, BN_CLICKED), 0);
                   // CMY is a model the fields can show for a colour, but not one CDGSetNumboxes
                   // knows for the mixer, so this leads to its message box.
                   SendDlgItemMessageA(Dialog(), CDG_AREA, CCM_SETMIXMODEL, CLR_MODEL_CMY, 0);
                   HeadlessClearMessageBoxes();
                   CDGSetNumboxes(State());
                   CDGNumboxChanged(State(), CDG_F1);
                   written = *State()->working;
                 },
                 [] { Command(IDCANCEL); }});
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Unknown color type, CLRDLGS, CDGSetNumboxes");
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Debug");
  EXPECT_EQ(written.model, CLR_MODEL_RGB);
  EXPECT_EQ(written.c[0] | written.c[1] | written.c[2], 0);
}

// A hidden field is recorded as -1 and not read. Grey uses only the last field, 26, so 77 appears
// there; CMY leaves that one out.
TEST_F(NumberFieldTest, TheFieldsFollowTheModel) {
  struct Case {
    ColourRecord colour;
    std::vector<int> shown;  // fields 20, 22, 24, 26 visible
    std::vector<int> values;
  } cases[] = {
      {Rec(CLR_MODEL_CMYK, 10, 20, 30, 40), {1, 1, 1, 1}, {10, 20, 30, 40}},
      {Rec(CLR_MODEL_GREY, 77, 0, 0, 0), {0, 0, 0, 1}, {-1, -1, -1, 77}},
      {Rec(CLR_MODEL_CMY, 1, 2, 3, 0), {1, 1, 1, 0}, {1, 2, 3, -1}},
      {Rec(CLR_MODEL_REGISTRATION, 100, 100, 100, 100), {1, 1, 1, 1}, {100, 100, 100, 100}},
  };
  for (Case& k : cases) {
    std::vector<int> shown, values;
    Edit(&k.colour, {[&] {
                       for (int id : {20, 22, 24, 26}) {
                         bool visible = IsWindowVisible(GetDlgItem(Dialog(), id)) != 0;
                         shown.push_back(visible);
                         values.push_back(visible ? Field(id) : -1);
                       }
                     },
                     [] { Command(IDCANCEL); }});
    EXPECT_EQ(shown, k.shown) << k.colour.model;
    EXPECT_EQ(values, k.values) << k.colour.model;
  }
}

}  // namespace
}  // namespace clruitest
