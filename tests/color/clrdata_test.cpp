// The shipped data files: installed into the folders at first start, and
// readable by the library's own readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "color/clrdata.h"
#include "color/clrinks.h"
#include "color/palfile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/colourtest.h"

namespace {

class ShippedDataTest : public ColourTest {
 protected:
  void SetUp() override {
    ColourTest::SetUp();
    CfgGetDataDir(data_, sizeof data_);
    CfgGetCustomDir(custom_, sizeof custom_);
    ASSERT_TRUE(ClrInstallDataFiles());
    // The catalogue of the data folder, not the test table.
    while (ClrInkIsOpen()) ClrInkClose();
    ClrInkSetTableFile(nullptr);
  }
  const PaletteEntry* Entries(const Palette& p) { return (const PaletteEntry*)HmLock(p.entries, 2); }
  char data_[MAX_PATH] = "";
  char custom_[MAX_PATH] = "";
};

TEST_F(ShippedDataTest, EverySwatchBookNumberHasAnInk) {
  ASSERT_TRUE(ClrInkOpen());
  EXPECT_EQ(ClrInkCount(), 737);  // the 738 filled positions less ink 0
  for (int p = 0; p < kClrInkBookSize; ++p) {
    ClrInkTint t;
    bool has = ClrInkBookToNumber(p, &t);
    if (t.ink != 0) {
      EXPECT_TRUE(has) << "position " << p << " ink " << t.ink;
    }
  }
  char name[kClrInkNameMax];
  ClrInkGetName(410, name, sizeof name);
  EXPECT_STREQ(name, "INK Process Blue");
  ClrInkGetName(540, name, sizeof name);
  EXPECT_STREQ(name, "INK 540");
  // Text 14340 finds the process blue ink.
  ColourRecord r;
  EXPECT_EQ(ClrInitSpotInkByName(&r), 410);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(ShippedDataTest, PredefinedPalettesLoadWithoutTheirPrefix) {
  for (int type : {1, 2, 7, 8, 9, 10, 11}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(PalReadFile(Context(), type, nullptr));
    const Palette& shared = Context()->shared;
    ASSERT_GT(shared.count, 10);
    std::string prefix = RtLoadString(PalNamePrefixText(type));
    for (int i = 0; i < shared.count; ++i) {
      const PaletteEntry& e = Entries(shared)[i];
      ASSERT_GT(std::strlen(e.name), 0u) << i;
      ASSERT_EQ(std::string(e.name).find(prefix), std::string::npos) << e.name;
      ColourRecord c = e.colour;
      ASSERT_TRUE(ClrIsColourModel(c.model)) << e.name;
      EXPECT_TRUE(ClrNormalise(&c));
      EXPECT_TRUE(SameBytes(c, e.colour)) << e.name << " is not in its normal form";
    }
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(ShippedDataTest, DefaultCustomPaletteIsInstalledAndNeverReplaced) {
  std::string path = std::string(custom_) + RtLoadString(14411);
  Palette& custom = Context()->custom;
  snprintf(custom.fileName, sizeof custom.fileName, "%s", path.c_str());
  ASSERT_TRUE(PalReadFile(Context(), PAL_TYPE_CUSTOM, custom.fileName));
  ASSERT_GT(custom.count, 10);
  EXPECT_STREQ(Entries(custom)[0].name, "Black");
  // A user's own file stays as it is.
  testsupport::WriteFileBytes(path, std::string("\xCC\xDC\x00\x00", 4));
  EXPECT_TRUE(ClrInstallDataFiles());
  EXPECT_EQ(testsupport::ReadFileBytes(path), std::string("\xCC\xDC\x00\x00", 4));
}

// The inks opened before anything installed them (the drawing services
// open them at the program's start): the shipped file is installed and
// read, with no error box.
TEST_F(ShippedDataTest, TheFirstInkOpenInstallsTheShippedInks) {
  const std::string inks = std::string(data_) + RtLoadString(14343);
  ASSERT_EQ(std::remove(inks.c_str()), 0);
  ASSERT_TRUE(ClrInkOpen());
  EXPECT_EQ(ClrInkCount(), 737);
  EXPECT_FALSE(testsupport::ReadFileBytes(inks).empty());
  ClrInkClose();
}

}  // namespace
