#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <string>

#include "platform/cmskit/cmskit.h"
#include "platform/mmio/mmio.h"
#include "tests/support/testsupport.h"

namespace {

class CmsKitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CmsKitInitialize(), 0); }
  void TearDown() override { CmsKitTerminate(); }
  // An RGB to RGB link that changes nothing, written with Little CMS itself.
  std::string IdentityLink() {
    std::string path = dir.file("identity.icc");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    EXPECT_TRUE(cmsSaveProfileToFile(link, path.c_str()));
    cmsCloseProfile(link);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    return path;
  }
  testsupport::ScratchDir dir;
};

TEST_F(CmsKitTest, WorkingLinksRoundTripThroughLab) {
  std::string toLab = dir.file("tolab.icc"), fromLab = dir.file("fromlab.icc");
  ASSERT_EQ(CmsKitWriteWorkingLink(toLab.c_str(), 1), 0);
  ASSERT_EQ(CmsKitWriteWorkingLink(fromLab.c_str(), 0), 0);
  CmsKitProfile there = CmsKitOpenProfile(toLab.c_str()), back = CmsKitOpenProfile(fromLab.c_str());
  ASSERT_NE(there, nullptr);
  ASSERT_NE(back, nullptr);
  // Pixels blue, green, red as the colour library stores them: white, black, red.
  BYTE px[9] = {255, 255, 255, 0, 0, 0, 0, 0, 255};
  BYTE* rgb[3] = {px + 2, px + 1, px + 0};
  BYTE lab[9];
  BYTE* labCh[3] = {lab, lab + 1, lab + 2};
  ASSERT_EQ(CmsKitApplyProfile(there, 3, 3, rgb, 3, 3, labCh, 3), 0);
  EXPECT_GE(lab[0], 253);                // white: full lightness
  EXPECT_LE(std::abs((int8_t)lab[1]), 2);  // and no chroma (signed bytes)
  EXPECT_LE(std::abs((int8_t)lab[2]), 2);
  EXPECT_LE(lab[3], 2);                  // black
  EXPECT_GT((int8_t)lab[7], 30);         // red has a large positive a
  ASSERT_EQ(CmsKitApplyProfile(back, 3, 3, labCh, 3, 3, rgb, 3), 0);
  const BYTE want[9] = {255, 255, 255, 0, 0, 0, 0, 0, 255};
  // 8-bit Lab loses a few steps near black.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(px[i], want[i], 10) << i;
  // Channels that do not fit the link.
  EXPECT_EQ(CmsKitApplyProfile(there, 1, 4, rgb, 3, 3, labCh, 3), CMSKIT_BAD_PROFILE);
  EXPECT_EQ(CmsKitApplyProfile(nullptr, 1, 3, rgb, 3, 3, labCh, 3), CMSKIT_NO_PROFILE);
  CmsKitCloseProfile(there);
  CmsKitCloseProfile(back);
}

TEST_F(CmsKitTest, OpensOnlyLinksAndReadsThemFromAnOpenFile) {
  EXPECT_EQ(CmsKitOpenProfile(dir.file("missing.icc").c_str()), nullptr);
  std::string junk = dir.file("junk.icc");
  testsupport::WriteFileBytes(junk, std::string(300, 'x'));
  EXPECT_EQ(CmsKitOpenProfile(junk.c_str()), nullptr);
  // A display profile is not a link.
  std::string srgbPath = dir.file("srgb.icc");
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsSaveProfileToFile(srgb, srgbPath.c_str()));
  cmsCloseProfile(srgb);
  EXPECT_EQ(CmsKitOpenProfile(srgbPath.c_str()), nullptr);

  // The link behind 7 other bytes of a file, reached through a descriptor.
  std::string link = testsupport::ReadFileBytes(IdentityLink());
  std::string bundle = dir.file("bundle.bin");
  testsupport::WriteFileBytes(bundle, "prefix!" + link + "tail");
  HMMIO file = mmioOpenA((LPSTR)bundle.c_str(), nullptr, MMIO_READ);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(mmioSeek(file, 7, SEEK_SET), 7);
  char descriptor[kCmsKitDescriptorBytes];
  CmsKitMakeDescriptor(descriptor, file);
  CmsKitProfile p = CmsKitOpenProfile(descriptor);
  ASSERT_NE(p, nullptr);
  CmsKitCloseProfile(p);
  // A header whose size runs past the file.
  ASSERT_EQ(mmioSeek(file, link.size() - 100, SEEK_SET), (LONG)link.size() - 100);
  EXPECT_EQ(CmsKitOpenProfile(descriptor), nullptr);
  mmioClose(file, 0);
}

TEST_F(CmsKitTest, SlotTransformWritesComponentKToOutputChannelK) {
  EXPECT_EQ(CmsKitTransformRows(1, nullptr, 3, nullptr, 3), CMSKIT_NO_PROFILE);
  ASSERT_EQ(CmsKitSelectSlot(25), 0);
  EXPECT_EQ(CmsKitLoadSlotProfile(dir.file("none.icc").c_str()), CMSKIT_NO_PROFILE);
  ASSERT_EQ(CmsKitLoadSlotProfile(IdentityLink().c_str()), 0);
  BYTE row[6] = {10, 100, 200, 1, 2, 3};
  BYTE* in[3] = {row, row + 1, row + 2};
  BYTE* out[3] = {row + 2, row + 1, row};  // the caller's pointers make the swap
  ASSERT_EQ(CmsKitTransformRows(2, in, 3, out, 3), 0);
  const BYTE want[6] = {200, 100, 10, 3, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(row[i], want[i], 1) << i;
  EXPECT_EQ(CmsKitFreeSlotTransform(), 0);
  EXPECT_EQ(CmsKitTransformRows(2, in, 3, out, 3), CMSKIT_NO_PROFILE);
  EXPECT_EQ(CmsKitReleaseSlot(), 0);
}

TEST(CmsKitWithoutStart, RefusesWork) {
  EXPECT_EQ(CmsKitOpenProfile("/nonexistent"), nullptr);
  EXPECT_EQ(CmsKitSetDataPath("/tmp/"), CMSKIT_NOT_AVAILABLE);
  EXPECT_EQ(CmsKitSelectSlot(25), CMSKIT_NOT_AVAILABLE);
}

}  // namespace
