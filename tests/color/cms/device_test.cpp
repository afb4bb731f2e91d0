// Device colours, the device brush and the services for filters.
#include <gtest/gtest.h>

#include <cstring>

#include "color/clrdevice.h"
#include "color/palctx.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/winuser.h"
#include "tests/color/cms/cmstest.h"

namespace {

using DeviceTest = CmsTest;

TEST_F(DeviceTest, TargetsWithoutColourManagement) {
  ColourRecord rgb = ClrMakeRgb(48, 32, 16), out;
  // A COLORREF has red in the low byte: 48, 32, 16 is 0x30, 0x20, 0x10 and gives 0x00102030. TRUE
  // adds the palette-relative flag in the top byte.
  EXPECT_EQ(ClrToColorRef(nullptr, &rgb, FALSE), 0x00102030u);
  EXPECT_EQ(ClrToColorRef(nullptr, &rgb, TRUE), 0x02102030u);
  ColourRecord c255 = ClrMakeCmyk(CLR_MODEL_CMYK255, 255, 0, 128, 0);
  ASSERT_TRUE(ClrConvertForTarget(nullptr, &out, CLR_TARGET_CMYK, &c255));
  EXPECT_TRUE(SameBytes(out, ClrMakeCmyk(CLR_MODEL_CMYK, 100, 0, 50, 0))) << Show(out);
  ColourRecord percent = ClrMakeCmyk(CLR_MODEL_CMYK, 1, 2, 3, 4);
  ASSERT_TRUE(ClrConvertForTarget(nullptr, &out, CLR_TARGET_CMYK, &percent));
  EXPECT_TRUE(SameBytes(out, percent));
  ASSERT_TRUE(ClrConvertForTarget(nullptr, &out, CLR_TARGET_PRINTER, &rgb));
  // Without a transform set the printer target reports success but gives model 0 with the
  // components unchanged, still blue first, so a caller has to look at the model too.
  EXPECT_EQ(out.model, 0);
  EXPECT_EQ(out.c[0], 16);
  EXPECT_EQ(out.c[2], 48);
  ColourRecord reg = {CLR_MODEL_REGISTRATION, 5, 0, {100, 100, 100, 100}};
  ASSERT_TRUE(ClrConvertForTarget(nullptr, &out, CLR_TARGET_CMYK, &reg));
  EXPECT_EQ(out.model, CLR_MODEL_REGISTRATION);
  ColourRecord index = {CLR_MODEL_PALINDEX, 5, 0, {1, 0, 0, 0}};
  EXPECT_FALSE(ClrConvertForTarget(nullptr, &out, CLR_TARGET_MONITOR, &index));
  // There is no failure result here: a colour that cannot be converted yields the flag alone.
  EXPECT_EQ(ClrToColorRef(nullptr, &index, TRUE), kClrPaletteRelative);
}

// Two RGB pixels take 6 bytes, padded to 8, and two CMYK pixels fill 8. The result is 1 for a
// converted block and 0 when either side has a model not meant for rows, as with HSB.
TEST_F(DeviceTest, RowsForTargets) {
  BYTE rgb[8] = {0, 128, 255, 10, 10, 10, 0, 0}, out[8] = {};
  EXPECT_EQ(ClrConvertRows(nullptr, rgb, CLR_MODEL_RGB, out, CLR_MODEL_CMYK255, 2, 1), 1);
  const BYTE cmyk[8] = {0, 127, 255, 0, 0, 0, 0, 245};
  EXPECT_EQ(0, std::memcmp(out, cmyk, 8));
  BYTE back[8] = {};
  ClrConvertRows(nullptr, cmyk, CLR_MODEL_CMYK255, back, CLR_MODEL_RGB, 2, 1);
  EXPECT_EQ(0, std::memcmp(back, rgb, 6));
  EXPECT_EQ(ClrConvertRows(nullptr, rgb, CLR_MODEL_HSB, out, CLR_MODEL_RGB, 2, 1), 0);
  EXPECT_EQ(ClrConvertRows(nullptr, rgb, CLR_MODEL_RGB, out, CLR_MODEL_HSB, 2, 1), 0);
}

TEST_F(DeviceTest, CalibrationNeedsAScreenCorrection) {
  PaletteContext* c = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PalCalibrationCaps(c), 15);
  // Proofing alone is refused and the set stays unchanged; asked for together with the tables, it
  // is accepted.
  EXPECT_EQ(PalSetCalibration(c, CLR_CAL_PROOF), 0);
  EXPECT_EQ(c->transformSet->proof, 0);
  EXPECT_EQ(PalSetCalibration(c, CLR_CAL_TABLES | CLR_CAL_PROOF | CLR_CAL_GAMUT), 13);
  EXPECT_EQ(c->transformSet->proof, 1);
  EXPECT_EQ(c->transformSet->gamut, 1);
  EXPECT_EQ(c->transformSet->mode[2], 1);  // a kit-only slot
  EXPECT_EQ(c->transformSet->mode[1], 2);
  EXPECT_EQ(PalGetCalibration(c), 13);
  PalCloseContext(c);
  EXPECT_EQ(PalCalibrationCaps(nullptr), 0);
}

// The screen format outlives a test, so TearDown puts back 32 bits for those that follow.
class BrushTest : public DeviceTest {
 protected:
  void TearDown() override {
    GdiSetScreenFormat(1024, 768, 32);
    DeviceTest::TearDown();
  }
};

TEST_F(BrushTest, DitherOnAPaletteScreen) {
  GdiSetScreenFormat(64, 64, 8);
  HDC screen = GetDC(nullptr);
  int n = 0, g = 0;
  ASSERT_TRUE(ClrPaletteLevels(screen, &n, &g));
  EXPECT_EQ(n, 6);
  EXPECT_EQ(g, 20);
  BYTE pattern[236];
  ASSERT_TRUE(ClrDitherPattern(screen, RGB(128, 128, 128), pattern));
  // The pattern starts with a BITMAPINFOHEADER: its size 40 at offset 0, width 8 at offset 4 and
  // 64 used colours at offset 32. Then come 64 palette indexes of two bytes, up to 168, and the 8
  // by 8 pixels.
  EXPECT_EQ(pattern[0], 40);
  EXPECT_EQ(pattern[4], 8);
  EXPECT_EQ(pattern[32], 64);
  // The pixels hold ranks from 0 to 63, and the colour table turns a rank into a palette entry.
  // For grey 128 the ranks below 36 get entry 226 and the other 28 get 225, which mixes the two
  // entries in that ratio.
  for (int i = 0; i < 64; ++i) {
    int entry = pattern[40 + 2 * i] | pattern[41 + 2 * i] << 8;
    EXPECT_EQ(entry, i < 36 ? 226 : 225) << i;
  }
  EXPECT_EQ(pattern[168 + 1], 32);  // the ordered-dither matrix
  EXPECT_EQ(pattern[168 + 63], 21);
  // Solid brushes: pure channels, black, mode 2.
  struct Case {
    ColourRecord colour;
    int mode;
  } solid[] = {{ClrMakeRgb(255, 0, 0), 0}, {ClrMakeRgb(0, 0, 0), 0}, {ClrMakeRgb(100, 50, 25), 2}};
  for (const Case& c : solid) {
    HBRUSH b = ClrCreateDeviceBrush(nullptr, screen, &c.colour, c.mode);
    ASSERT_NE(b, nullptr);
    LOGBRUSH lb{};
    GetObjectA(b, sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, (UINT)BS_SOLID) << Show(c.colour);
    DeleteObject(b);
  }
  ColourRecord grey = ClrMakeRgb(128, 128, 128);
  // Mode 1 gives no brush for a colour that needs a dither, while mode 0 makes a patterned one and
  // mode 2 a solid one.
  EXPECT_EQ(ClrCreateDeviceBrush(nullptr, screen, &grey, 1), nullptr);
  HBRUSH dither = ClrCreateDeviceBrush(nullptr, screen, &grey, 0);
  ASSERT_NE(dither, nullptr);
  LOGBRUSH lb{};
  GetObjectA(dither, sizeof lb, &lb);
  EXPECT_NE(lb.lbStyle, (UINT)BS_SOLID);
  DeleteObject(dither);
  ReleaseDC(nullptr, screen);
}

TEST_F(BrushTest, NoDitherWithoutAPalette) {
  GdiSetScreenFormat(64, 64, 16);
  HDC screen = GetDC(nullptr);
  // Both start at 1, so the sum of 0 shows that the failed call cleared them.
  int n = 1, g = 1;
  EXPECT_FALSE(ClrPaletteLevels(screen, &n, &g));
  EXPECT_EQ(n + g, 0);
  EXPECT_EQ(ClrPaletteDeviceSize(screen), 0);
  ReleaseDC(nullptr, screen);
}

using FilterTest = CmsTest;

TEST_F(FilterTest, KitErrorsMapToFilterResults) {
  // The codes -9 and -11 and the positive 5 share result 4, while the other errors listed have
  // their own.
  const int pairs[][2] = {{0, 0}, {-3, 1}, {-10, 2}, {-8, 3}, {-9, 4}, {-11, 4}, {5, 4}};
  for (const auto& p : pairs) EXPECT_EQ(ClrCmsMapKitError(p[0]), p[1]) << p[0];
}

TEST_F(FilterTest, CorrectRowsThroughTheFilterSlot) {
  ScopedSet kit;  // the kit runs
  std::string link = folder() + "identity.icc";
  testsupport::WriteFileBytes(link, IdentityLink());
  ASSERT_EQ(ClrCmsLoadProfile(link.c_str()), 0);
  // Width 5, stride 0: rows of 16 bytes.
  BYTE source[32], out[32];
  for (int i = 0; i < 32; ++i) source[i] = (BYTE)(i * 7);
  // A byte the call skips would keep 0xEE, or 238, whereas source[15] is 15 * 7 = 105.
  std::memset(out, 0xEE, sizeof out);
  ASSERT_EQ(ClrCmsCorrectRows(out, source, 5, 2, 0), 0);
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 5; ++x) {
      // Five pixels are 15 bytes, and stride 0 rounds the row up to 16. The output has the
      // channels in reverse order, so byte 0 is compared with byte 2.
      const BYTE* s = source + 16 * row + 3 * x;
      const BYTE* d = out + 16 * row + 3 * x;
      EXPECT_NEAR(d[0], s[2], 1);
      EXPECT_NEAR(d[1], s[1], 1);
      EXPECT_NEAR(d[2], s[0], 1);
    }
  EXPECT_EQ(out[15], source[15]);  // the row's padding travels along
  // Width, height and stride: 14 is shorter than the 15 bytes of a row.
  const int bad[][3] = {{5, 2, 14}, {0, 1, 0}, {5, 0, 0}, {-2, 1, 0}};
  for (const auto& b : bad) EXPECT_EQ(ClrCmsCorrectRows(out, source, b[0], b[1], b[2]), -1);
  EXPECT_EQ(ClrCmsReleaseProfile(), 0);
  EXPECT_EQ(ClrCmsMapKitError(ClrCmsCorrectRows(out, source, 5, 1, 0)), 2);  // no profile
}

TEST_F(FilterTest, CalibrationChecksItsArguments) {
  BITMAPINFOHEADER h{};
  h.biWidth = 4, h.biHeight = 4;
  BYTE pixels[64] = {};
  ClrCalibrationRect flat{0, 0, 0, 10}, image{0, 0, 10, 10};
  EXPECT_EQ(ClrCmsCalibrateTarget(&h, pixels, 0, 0, 0, 0, 0, &flat, &image, nullptr, 0, "out.icc"), -1);
  EXPECT_EQ(ClrCmsCalibrateTarget(&h, pixels, 0, 0, 0, 0, 0, &image, &image, nullptr, 0, nullptr), -1);
  // With proper rectangles and a file name the code is a different one, which shows that the -1
  // above came from the arguments.
  EXPECT_EQ(ClrCmsCalibrateTarget(&h, pixels, 0, 0, 0, 0, 0, &image, &image, nullptr, 0, "out.icc"), -11);
}

}  // namespace

namespace {

using ManagerTest = CmsTest;

TEST_F(ManagerTest, StartsTheProgramOfTheSettingWithoutAShell) {
  HeadlessClearMessageBoxes();
  EXPECT_FALSE(ClrCmsStartManager(nullptr, TRUE));  // no setting
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(14659));
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, RtLoadString(14660));
  // A command line with shell words is one program name, never a command.
  SetIni(14622, 14656, "/bin/true; touch " + dir().file("ran"));
  EXPECT_FALSE(ClrCmsStartManager(nullptr, FALSE));
  EXPECT_EQ(GetFileAttributesA(dir().file("ran").c_str()), INVALID_FILE_ATTRIBUTES);
  SetIni(14622, 14656, "/bin/true");
  EXPECT_TRUE(ClrCmsStartManager(nullptr, FALSE));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
  // The message name is a backslash and the last part of the program's path. Equal names get the
  // same number, so two programs that register it can reach each other.
  EXPECT_EQ(ClrCmsRegisterManagerMessage(), RegisterWindowMessageA("\\true"));
}

}  // namespace
