// The colour UI's small services: the two remembered colours, a colour
// spread into fields by model, combo boxes of resource texts and the grey
// brush.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/controls.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Checks four groups of small colour UI functions by calling each one directly and comparing what
// comes back. SmallTest adds nothing to UiTest, so a test starts with a reset window system and
// the owner window owner_, which serves as dialog, parent and coordinate origin. The tests share
// no results and can run in any order. Several preset an output to an odd value first, so that an
// untouched output can be told from a written one.
class SmallTest : public UiTest {};

TEST_F(SmallTest, OnlySlotsZeroAndOneAreStored) {
  ColourRecord a = RgbRec(1, 2, 3), b = RgbRec(4, 5, 6);
  ClrUiSetStoredColour(0, &a);
  ClrUiSetStoredColour(1, &b);
  ClrUiSetStoredColour(2, &a);
  // The 9, 9, 9 record has to survive both reads with a refused index, so an index other than 0
  // and 1 must leave the output alone.
  ColourRecord out = RgbRec(9, 9, 9);
  ClrUiGetStoredColour(2, &out);
  EXPECT_TRUE(SameBytes(out, RgbRec(9, 9, 9)));
  ClrUiGetStoredColour(-1, &out);
  EXPECT_TRUE(SameBytes(out, RgbRec(9, 9, 9)));
  ClrUiGetStoredColour(0, &out);
  EXPECT_TRUE(SameBytes(out, a));
  ClrUiGetStoredColour(1, &out);
  EXPECT_TRUE(SameBytes(out, b));
}

// RgbRec stores blue first, so the RGB row reads c[2], c[1], c[0], while the CMY and CMYK rows
// keep byte order. In the profile row byte 0xF6 is signed: 246 - 256 = -10.
TEST_F(SmallTest, ColoursSpreadIntoFieldsByTheRecordsModel) {
  struct Case {
    int model;
    ColourRecord colour;
    int fields[4];
  } cases[] = {
      {CLR_MODEL_RGB, RgbRec(10, 20, 30), {10, 20, 30, 0}},
      {CLR_MODEL_GREY, Rec(CLR_MODEL_GREY, 77, 0, 0, 0), {0, 0, 0, 77}},
      {CLR_MODEL_CMYK255, Rec(CLR_MODEL_CMYK255, 1, 2, 3, 4), {1, 2, 3, 4}},
      {CLR_MODEL_CMY, Rec(CLR_MODEL_CMY, 5, 6, 7, 0), {5, 6, 7, 0}},
      {CLR_MODEL_HLS, Hue(CLR_MODEL_HLS, 200, 40, 90), {200, 40, 90, 0}},
      {CLR_MODEL_PROFILE, Rec(CLR_MODEL_PROFILE, 50, 0xF6, 20, 0), {50, -10, 20, 0}},
      {CLR_MODEL_REGISTRATION, RgbRec(0, 0, 0), {100, 100, 100, 100}},
  };
  for (const Case& k : cases) {
    ClrUiFieldRecord record{};
    record.model = k.model;
    // -99 is no expected value, so a field the function skips shows up even where 0 is expected.
    record.fields[0] = record.fields[1] = record.fields[2] = record.fields[3] = -99;
    ClrUiColourToFields(&record, &k.colour);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record.fields[i], k.fields[i]) << "model " << k.model << " field " << i;
  }
  ClrUiFieldRecord other{};
  other.model = 13;
  other.fields[0] = 5;
  ColourRecord c = RgbRec(1, 1, 1);
  ClrUiColourToFields(&other, &c);
  EXPECT_EQ(other.fields[0], 5) << "other models leave the fields";
  ClrUiFieldRecord conv{};
  conv.conversionModel = CLR_MODEL_GREY;
  ColourRecord out{};
  ColourRecord white = RgbRec(255, 255, 255);
  ClrUiConvertForRecord(&conv, &out, &white);
  EXPECT_EQ(out.model, CLR_MODEL_GREY);
  EXPECT_EQ(out.c[0], 255);
}

TEST_F(SmallTest, CombosFillFromTextsAndFindTheSelectedOne) {
  HWND dialog = owner_;
  CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 100, 80, owner_,
                  reinterpret_cast<HMENU>(INT_PTR(105)), nullptr, nullptr);
  HWND combo = GetDlgItem(dialog, 105);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(CtlFindComboText(dialog, 105, 14483, 14488), 0) << "no selection";
  // The answer is the selected text's index, 14485 - 14483 = 2; both ends are included, which
  // makes six items.
  EXPECT_EQ(CtlFillComboRange(dialog, 105, 14483, 14488, 14485), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(CtlFindComboText(dialog, 105, 14483, 14488), 14485);
  EXPECT_EQ(CtlFindComboText(dialog, 105, 14486, 14488), 0) << "outside the range";
  // Without a selected text the last index added is the answer.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(CtlFillComboRange(dialog, 105, 14483, 14486, 0), 3);
  // An item of 40 characters or more never matches.
  std::string longText(40, 'x');
  int at = int(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str())));
  SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
  EXPECT_EQ(CtlFindComboText(dialog, 105, 14483, 14488), 0);
  EXPECT_EQ(CtlFillComboRange(dialog, 999, 14483, 14488, 0), 0) << "no control";
}

TEST_F(SmallTest, TheGreyBrushIsLightGrey) {
  HBRUSH brush = ClrUiGreyBrush();
  LOGBRUSH lb{};
  ASSERT_NE(GetObjectA(brush, sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
  DeleteObject(brush);
  RECT r = {100, 200, 150, 260};
  // The copy is moved to screen coordinates, so the helper has to bring back the client rectangle
  // r.
  RECT copy = r;
  POINT origin = {0, 0};
  ClientToScreen(owner_, &origin);
  OffsetRect(&copy, origin.x, origin.y);
  ClrUiRectToClient(&copy, owner_);
  EXPECT_TRUE(EqualRect(&copy, &r));
}

}  // namespace
}  // namespace clruitest
