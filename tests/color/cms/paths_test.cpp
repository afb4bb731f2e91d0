// The CMYK row conversions run the path their slot mode asks for.  The links
// here compute something other than the plain conversion, so a mode that
// quietly falls back to plain gives visibly different rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/color/cms/cmstest.h"

namespace {

// RGB to CMYK: C = R, M = G, Y = B, K = 0 (plain gives the complements).
int RgbStraight(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0;
  return 1;
}
// CMYK to RGB: R = C, G = M, B = Y, ink K ignored.  Linear in every ink, so
// the interpolated tables reproduce it.
int CmykStraight(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  out[0] = in[0], out[1] = in[1], out[2] = in[2];
  return 1;
}

// CMYK to RGB: R = max(C, M), G = max(M, Y), B = max(C, Y):
// linear on each simplex of a cell, flat along black; interpolation inside
// the right simplex reproduces it, a wrong choice of simplex does not.
int CmykMax(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  out[0] = std::max(in[0], in[1]), out[1] = std::max(in[1], in[2]), out[2] = std::max(in[0], in[2]);
  return 1;
}

std::string StraightLink(bool toCmyk, cmsSAMPLER16 sampler = nullptr) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigLinkClass);
  cmsSetColorSpace(h, toCmyk ? cmsSigRgbData : cmsSigCmykData);
  cmsSetPCS(h, toCmyk ? cmsSigCmykData : cmsSigRgbData);
  const int in = toCmyk ? 3 : 4, out = toCmyk ? 4 : 3;
  cmsPipeline* p = cmsPipelineAlloc(nullptr, in, out);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, in, out, nullptr);
  cmsStageSampleCLut16bit(clut, sampler ? sampler : toCmyk ? RgbStraight : CmykStraight, nullptr, 0);
  cmsPipelineInsertStage(p, cmsAT_BEGIN, clut);
  cmsPipelineInsertStage(p, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, in, nullptr));
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
  cmsWriteTag(h, cmsSigAToB0Tag, p);
  cmsPipelineFree(p);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(h, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(h, bytes.data(), &size);
  cmsCloseProfile(h);
  return bytes;
}

class PathsTest : public CmsTest {
 protected:
  void SetUp() override {
    CmsTest::SetUp();
    UseProfileFile({{14800, Description(0, 0, 0, 0)}, {14814, StraightLink(true)}, {14812, StraightLink(false)}});
  }
};

// CMYK pixels with every ink at a few levels, the top interval included.
std::vector<BYTE> CmykPixels() {
  std::vector<BYTE> v;
  const BYTE levels[] = {0, 17, 128, 200, 241, 255};
  for (BYTE c : levels)
    for (BYTE m : levels)
      for (BYTE y : {(BYTE)0, (BYTE)90, (BYTE)255})
        for (BYTE k : {(BYTE)0, (BYTE)60, (BYTE)255}) v.insert(v.end(), {c, m, y, k});
  return v;
}

TEST_F(PathsTest, CmykToRgbModesRunTheirOwnPath) {
  ScopedSet s;
  ASSERT_NE(s.set, nullptr);
  ASSERT_TRUE(ClrCmsIsActive());
  const std::vector<BYTE> cmyk = CmykPixels();
  const int width = (int)cmyk.size() / 4, stride = ClrRgbStride(width);
  std::vector<BYTE> plain((size_t)stride);
  ClrPlainCmykToRgbRows(plain.data(), cmyk.data(), width, 1);
  struct Case {
    int mode;
    bool managed;  // the link's answer, not the plain one
  } cases[] = {{CLR_SLOT_OFF, false}, {CLR_SLOT_KIT, true}, {CLR_SLOT_TABLES, true}};
  for (const Case& c : cases) {
    ClrTransformSetSlot(s.set, 7, c.mode);
    ASSERT_EQ(s.set->mode[7], c.mode);
    std::vector<BYTE> rgb((size_t)stride, 0xAA);
    ASSERT_EQ(ClrCmsCmykToRgbRows(s.set, rgb.data(), cmyk.data(), width, 1), 1);
    for (int x = 0; x < width; ++x) {
      const BYTE* px = &cmyk[4 * (size_t)x];
      for (int ch = 0; ch < 3; ++ch) {
        // Bytes are blue, green, red: red comes from cyan.
        const int want = c.managed ? px[2 - ch] : plain[3 * (size_t)x + ch];
        ASSERT_NEAR(rgb[3 * (size_t)x + ch], want, 2)
            << "mode " << c.mode << ", pixel " << x << ", byte " << ch;
      }
    }
  }
}

TEST_F(PathsTest, RgbToCmykThroughTheKitForModesOneAndTwo) {
  ScopedSet s;
  ASSERT_NE(s.set, nullptr);
  const int width = 5;
  // Blue, green, red.
  std::vector<BYTE> rgb = {0, 0, 255, 255, 0, 0, 10, 128, 250, 255, 255, 255, 0, 0, 0};
  rgb.resize((size_t)ClrRgbStride(width));
  std::vector<BYTE> plain((size_t)width * 4);
  ClrPlainRgbToCmykRows(plain.data(), rgb.data(), width, 1);
  for (int mode : {CLR_SLOT_OFF, CLR_SLOT_KIT, CLR_SLOT_TABLES}) {
    ClrTransformSetSlot(s.set, 3, mode);
    std::vector<BYTE> cmyk((size_t)width * 4, 0xAA);
    ASSERT_EQ(ClrCmsRgbToCmykRows(s.set, cmyk.data(), rgb.data(), width, 1), 1) << mode;
    for (int x = 0; x < width; ++x)
      for (int ink = 0; ink < 4; ++ink) {
        const int want = mode == CLR_SLOT_OFF ? plain[4 * (size_t)x + ink] : ink == 3 ? 0 : rgb[3 * (size_t)x + 2 - ink];
        ASSERT_NEAR(cmyk[4 * (size_t)x + ink], want, 2) << "mode " << mode << ", pixel " << x << ", ink " << ink;
      }
  }
}

TEST_F(PathsTest, SetLessRowsUseTheKitOfTheSecondGroupAndFallBackToPlain) {
  // Without a set the second group is in force: slots 10 and 14 are empty
  // here, so both directions come out plain, RGB to CMYK reporting it.
  ScopedSet s;
  BYTE rgb[4] = {0, 0, 255, 0}, cmyk[4] = {}, want[4];
  ClrPlainRgbToCmykRows(want, rgb, 1, 1);
  EXPECT_EQ(ClrCmsRgbToCmykRows(nullptr, cmyk, rgb, 1, 1), 0);
  EXPECT_EQ(0, std::memcmp(cmyk, want, 4));
  ClrCmsSetVariantOverride(1);  // the first group: slots 3 and 7
  EXPECT_EQ(ClrCmsRgbToCmykRows(nullptr, cmyk, rgb, 1, 1), 1);
  EXPECT_NEAR(cmyk[0], 255, 2);
  EXPECT_NEAR(cmyk[1], 0, 2);
  BYTE ink[4] = {255, 0, 0, 255}, out[4] = {};
  EXPECT_EQ(ClrCmsCmykToRgbRows(nullptr, out, ink, 1, 1), 1);
  EXPECT_NEAR(out[2], 255, 2);  // red from cyan; plain would give black
}

TEST_F(PathsTest, CmykTablesPickTheSimplexOfEachPixel) {
  UseProfileFile({{14800, Description(0, 0, 0, 0)}, {14812, StraightLink(false, CmykMax)}});
  ScopedSet s;
  ClrTransformSetSlot(s.set, 7, CLR_SLOT_TABLES);
  ASSERT_NE(ClrCmsSlotTables(7), nullptr);
  // Inks within one cell in every order, ties, and the top interval.
  std::vector<BYTE> cmyk;
  const BYTE levels[] = {16, 20, 24, 28, 31, 240, 244, 250, 255};
  for (BYTE c : levels)
    for (BYTE m : levels)
      for (BYTE y : levels) cmyk.insert(cmyk.end(), {c, m, y, (BYTE)((c + m + y) & 0xFF)});
  const int width = (int)cmyk.size() / 4;
  std::vector<BYTE> rgb((size_t)ClrRgbStride(width));
  ASSERT_EQ(ClrCmsCmykToRgbRows(s.set, rgb.data(), cmyk.data(), width, 1), 1);
  for (int x = 0; x < width; ++x) {
    const BYTE* px = &cmyk[4 * (size_t)x];
    const int want[3] = {std::max(px[0], px[2]), std::max(px[1], px[2]), std::max(px[0], px[1])};  // B, G, R
    for (int ch = 0; ch < 3; ++ch)
      ASSERT_NEAR(rgb[3 * (size_t)x + ch], want[ch], 2)
          << "C " << (int)px[0] << " M " << (int)px[1] << " Y " << (int)px[2] << " K " << (int)px[3] << ", byte " << ch;
  }
}

}  // namespace
