// The Macintosh-style dialog item routines: the texts the setters write,
// the cleared answers for items the layer does not describe, the
// procedure table and the default button's outline.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/macitems.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/shapes.h"

namespace {

std::string S(const unsigned char* p) { return std::string((const char*)p + 1, p[0]); }

TEST(MacItemsTest, SettersWriteFixedDecimalsAndTheLowSixteenBits) {
  struct FloatCase {
    float value;
    const char* text;
  };
  for (FloatCase c : {FloatCase{1.0f, "1.000"}, FloatCase{-0.25f, "-0.250"}, FloatCase{1234.5f, "1234.500"},
                      FloatCase{0.0f, "0.000"}}) {
    Str255 out = {};
    MacDlgFloatText(c.value, out);
    EXPECT_EQ(S(out), c.text) << c.value;
  }
  struct IntCase {
    int32_t value;
    const char* text;
  };
  for (IntCase c : {IntCase{70000, "4464"}, IntCase{-1, "-1"}, IntCase{0, "0"}, IntCase{65535, "-1"},
                    IntCase{32768, "-32768"}}) {
    Str255 out = {};
    MacDlgIntText(c.value, out);
    EXPECT_EQ(S(out), c.text) << c.value;
  }
}

TEST(MacItemsTest, AnItemTheLayerDoesNotDescribeReadsEmptyAndZero) {
  int dialog = 0;
  Str255 text = {5, 'h', 'e', 'l', 'l', 'o'};
  MacDlgGetItemText(&dialog, 4, text);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(MacDlgGetItemFloat(&dialog, 3), 0.0f);
  RECT r = {1, 2, 3, 4};
  MacDlgGetItemRect(&dialog, 2, &r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 4);
  // The setters and the show and dispose steps touch nothing that is not
  // there.
  MacDlgSetItemFloat(&dialog, 1, 2.0f);
  MacDlgSetItemInt(&dialog, 1, 3);
  MacDlgSetItemValue(&dialog, 1, 70000);
  MacDlgShow(&dialog, 0);
  MacDlgShow(&dialog, 1);
  MacDlgDispose(&dialog);
  EXPECT_EQ(MovRunOptionsStub(), 1);
}

TEST(MacItemsTest, TheProcedureTableIsFilledOnce) {
  MacDlgInstallCallbacks();
  MacDlgItemProc first = MacDlgProc(kMacDlgProcDefaultOutline);
  EXPECT_EQ(first, &MacDlgDrawDefaultOutline);
  MacDlgInstallCallbacks();
  EXPECT_EQ(MacDlgProc(kMacDlgProcDefaultOutline), first);
  for (int slot : {0, 2, 3}) EXPECT_EQ(MacDlgProc(slot), nullptr) << slot;
  EXPECT_EQ(MacDlgProc(-1), nullptr);
  EXPECT_EQ(MacDlgProc(kMacDlgProcSlots), nullptr);
}

// The item's rectangle (none from the layer: the empty one at the origin)
// grown by 4 and framed with a 3-pixel pen: the frame reaches the port's
// corner and no further than the grown rectangle; the pen is normal again.
TEST(MacItemsTest, TheDefaultOutlineFramesTheGrownItemWithAThickPen) {
  RECT bounds = {0, 0, 16, 16};
  GWorldPtr port = nullptr;
  ASSERT_EQ(NewGWorld(&port, 32, &bounds, nullptr, nullptr, 0), 0);
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  EraseRect(&bounds);
  PenSize(2, 2);
  MacDlgDrawDefaultOutline(nullptr, 1);
  EXPECT_EQ(port->pnWidth, 1);
  EXPECT_EQ(port->pnHeight, 1);
  EXPECT_EQ(port->pnMode, kPenModeCopy);
  SetPort(saved);
  PixMapHandle pm = GetGWorldPixMap(port);
  ASSERT_TRUE(LockPixels(pm));
  const uint8_t* base = (const uint8_t*)GetPixBaseAddr(pm);
  int rowBytes = TbPixMapRowBytes(pm);
  auto dark = [&](int x, int y) { return (((const uint32_t*)(base + y * rowBytes))[x] & 0xFFFFFF) != 0xFFFFFF; };
  int inside = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) inside += dark(x, y);
  EXPECT_GT(inside, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (x >= 4 || y >= 4) {
        EXPECT_FALSE(dark(x, y)) << x << "," << y;
      }
    }
  }
  UnlockPixels(pm);
  DisposeGWorld(port);
}

}  // namespace
