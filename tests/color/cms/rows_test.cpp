// Transform sets, profiles and row conversions.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <set>

#include <cstring>
#include <dirent.h>

#include <algorithm>

#include "platform/kernel/tempfile.h"
#include "tests/color/cms/cmstest.h"

namespace {

using RowsTest = CmsTest;

// A slot keeps a requested mode only where it supports it. The listed slots turn a request for 2
// into 1, slot 23 stays at 1 even when asked for 0, and a number that is no mode leaves the slot
// as it was.
TEST_F(RowsTest, SlotModesBecomeWhatTheSlotCanDo) {
  ScopedSet s;
  ASSERT_NE(s.set, nullptr);
  EXPECT_EQ(s.set->mode[23], 1);  // the reference space is always through the kit
  ClrTransformSetSlot(s.set, 23, 0);
  EXPECT_EQ(s.set->mode[23], 1);
  const int kitOnly[] = {0, 2, 3, 9, 10, 17, 18, 19, 20, 24};
  for (int slot : kitOnly) {
    ClrTransformSetSlot(s.set, slot, 2);
    EXPECT_EQ(s.set->mode[slot], 1) << slot;
  }
  // Slot 1 does take mode 2. It is set before the bad value 7 so that a reset to 0 or 1 would
  // show.
  ClrTransformSetSlot(s.set, 1, 2);
  EXPECT_EQ(s.set->mode[1], 2);
  ClrTransformSetSlot(s.set, 1, 7);  // not a mode
  EXPECT_EQ(s.set->mode[1], 2);
}

// The ini value is the variant plus one, and 0 means no override: "2" forces variant 1, while "0"
// lets the set choose. A null set answers 1, the second group.
TEST_F(RowsTest, OverrideDecidesTheSlotGroup) {
  SetIni(14435, 14630, "2");
  {
    ScopedSet s;
    EXPECT_EQ(ClrTransformSetGetVariant(s.set), 1);
    ClrTransformSetVariant(s.set, 0);
    EXPECT_EQ(s.set->variant, 1);  // the override wins
  }
  SetIni(14435, 14630, "0");
  ScopedSet s;
  EXPECT_EQ(ClrTransformSetGetVariant(s.set), 0);
  EXPECT_EQ(ClrTransformSetGetVariant(nullptr), 1);
  EXPECT_EQ(ClrTransformSetVariant(s.set, 1), 0);
  EXPECT_EQ(ClrTransformSetGetVariant(s.set), 1);
}

// The plain conversion answers both with a set and with null. Cyan 255 takes away red only, so the
// bytes in blue, green, red order are 255, 255, 0.
TEST_F(RowsTest, WithoutAProfileFileRowsArePlain) {
  ScopedSet s;
  struct Case {
    BYTE cmyk[4];
    BYTE bgr[3];
  } cases[] = {{{0, 0, 0, 255}, {0, 0, 0}}, {{255, 0, 0, 0}, {255, 255, 0}}, {{0, 0, 0, 0}, {255, 255, 255}}};
  for (const Case& c : cases) {
    // Filled with 9s so that a call that writes nothing cannot pass, even for the black case.
    BYTE rgb[4] = {9, 9, 9, 9};
    EXPECT_EQ(ClrCmsCmykToRgbRows(s.set, rgb, c.cmyk, 1, 1), 1);
    EXPECT_EQ(0, std::memcmp(rgb, c.bgr, 3));
    EXPECT_EQ(ClrCmsCmykToRgbRows(nullptr, rgb, c.cmyk, 1, 1), 1);
    EXPECT_EQ(0, std::memcmp(rgb, c.bgr, 3));
  }
  // First pixel: red 255, green 128, blue 0 complement to C 0, M 127, Y 255, with no common part
  // for K. Second pixel: three 10s give 245 for each ink, and that common 245 moves into K,
  // leaving the others 0. The last two bytes pad the row.
  BYTE rgb[8] = {0, 128, 255, 10, 10, 10, 0, 0}, cmyk[8];
  EXPECT_EQ(ClrCmsRgbToCmykRows(s.set, cmyk, rgb, 2, 1), 1);
  const BYTE want[8] = {0, 127, 255, 0, 0, 0, 0, 245};
  EXPECT_EQ(0, std::memcmp(cmyk, want, 8));
  // RGB to RGB rows come back unchanged.
  BYTE row[8] = {1, 2, 3, 4, 5, 6, 0, 0}, out[8] = {};
  // The result 0 says that no link was applied, yet the row is still filled. Callers can use the
  // output either way.
  EXPECT_EQ(ClrCmsRgbToMonitorRows(nullptr, out, row, 2, 1), 0);
  EXPECT_EQ(0, std::memcmp(out, row, 6));
  EXPECT_FALSE(ClrCmsIsActive());
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(RowsTest, ConversionsWithoutTheKitTreatEverySlotAsEmpty) {
  // No set alive: the kit does not run and there is no slot table.
  ASSERT_EQ(ClrTransformSetCount(), 0);
  BYTE row[4] = {10, 20, 30, 0}, out[4] = {};
  EXPECT_EQ(ClrCmsRgbToPrinterRows(nullptr, out, row, 1, 1), 0);
  EXPECT_EQ(0, std::memcmp(out, row, 3));
  BYTE cmyk[4] = {0, 0, 0, 255};
  EXPECT_EQ(ClrCmsCmykToRgbRows(nullptr, out, cmyk, 1, 1), 1);
  // The OR is zero only when all three bytes are, which is black.
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
  float in[3] = {1, 1, 1}, lab[3];
  EXPECT_EQ(ProfLibRcsColor(0, in, lab), -1);
}

// Selector 0 takes RGB to Lab and 100 takes Lab back to RGB, so white must survive the round trip
// within 0.02.
TEST_F(RowsTest, ReferenceSpaceThroughTheFirstStartProfiles) {
  ScopedSet s;
  float white[3] = {1, 1, 1}, lab[3];
  ASSERT_EQ(ProfLibRcsColor(0, white, lab), 0);
  EXPECT_NEAR(lab[0], 100, 1.5);
  EXPECT_NEAR(lab[1], 0, 2);
  float back[3];
  ASSERT_EQ(ProfLibRcsColor(100, lab, back), 0);
  for (float v : back) EXPECT_NEAR(v, 1.0f, 0.02f);
  ColourRecord rgb = ClrMakeRgb(255, 0, 0), p;
  ClrConvert(&p, CLR_MODEL_PROFILE, &rgb);
  EXPECT_EQ(p.model, CLR_MODEL_PROFILE);
  // The a component is a signed byte. Read as unsigned, a negative a such as -50 would be 206 and
  // pass the check.
  EXPECT_GT((int8_t)p.c[1], 30);  // red has a large positive a
}

// The description's mode 1 makes ClrCmsIsActive false, but rows converted with a set still go
// through the slot's link.
TEST_F(RowsTest, MonitorTablesFollowAnIdentityLinkToTheTop) {
  UseProfileFile({{14800, Description(1, 0, 0, 0)}, {14811, IdentityLink()}});
  ScopedSet s;
  ClrTransformSetSlot(s.set, 1, 2);
  ASSERT_NE(ClrCmsSlotTables(1), nullptr);
  // Every grey and a few colours, the values 248-255 included.
  const int width = 256 + 3;
  // The 259 pixels take 777 bytes. The stride may be longer, so the final loop compares only the
  // pixel bytes.
  std::vector<BYTE> row((size_t)ClrRgbStride(width)), out(row.size());
  for (int v = 0; v < 256; ++v) row[3 * v] = row[3 * v + 1] = row[3 * v + 2] = (BYTE)v;
  const BYTE extra[3][3] = {{255, 0, 0}, {3, 250, 128}, {249, 7, 251}};
  for (int i = 0; i < 3; ++i) std::memcpy(&row[3 * (256 + i)], extra[i], 3);
  ASSERT_EQ(ClrCmsRgbToMonitorRows(s.set, out.data(), row.data(), width, 1), 1);
  for (int i = 0; i < width * 3; ++i) ASSERT_NEAR(out[i], row[i], 1) << "byte " << i;
}

TEST_F(RowsTest, PreviewShowsTheGamutAlarm) {
  UseProfileFile({{14800, Description(1, 0, 0, 0)}, {14817, IdentityLink()}, {14833, GreyLink()}});
  ScopedSet s;
  ClrTransformSetSlot(s.set, 4, 1);
  // The flag is stored in the set first and then put in force for the conversions; clearing it
  // later needs no set.
  ClrTransformSetGamutFlag(s.set, 1);
  ClrCmsUseGamutFlag(s.set);
  // White and light grey lie above 104 on the grey link; black and dark grey do not.
  BYTE row[12] = {255, 255, 255, 0, 0, 0, 200, 200, 200, 40, 40, 40}, out[12] = {};
  ASSERT_EQ(ClrCmsRgbToPrinterPreviewRows(s.set, out, row, 4, 1), 1);
  const BYTE alarm[3] = {0, 255, 0};  // blue, green, red of RGB 0, 255, 0
  EXPECT_EQ(0, std::memcmp(out, alarm, 3));
  EXPECT_EQ(0, std::memcmp(out + 6, alarm, 3));
  for (int i : {3, 4, 5, 9, 10, 11}) EXPECT_NEAR(out[i], row[i], 1) << i;
  ClrCmsClearGamutFlag();
  ASSERT_EQ(ClrCmsRgbToPrinterPreviewRows(s.set, out, row, 4, 1), 1);
  // Blue tells the two results apart: the alarm left 0 here, while the identity link gives 255.
  EXPECT_NEAR(out[0], 255, 1);
}

// Mode 0 makes the description active, and a status of 3 makes its device ready while 0 does not.
// When there is no description or it is inactive, all three devices count as ready.
TEST_F(RowsTest, StatusesAndActivityComeFromTheDescription) {
  struct Case {
    const char* what;
    bool description;
    int mode, in, mon, prn;
    bool active, inputReady, monitorReady, printerReady;
  } cases[] = {
      {"no description", false, 0, 0, 0, 0, false, true, true, true},
      {"only the monitor", true, 0, 3, 0, 3, true, false, true, false},
      {"inactive", true, 1, 0, 0, 0, false, true, true, true},
  };
  for (const Case& c : cases) {
    if (c.description)
      UseProfileFile({{14800, Description(c.mode, c.in, c.mon, c.prn)}});
    else
      UseProfileFile({{14811, IdentityLink()}});
    // The double negation turns any nonzero BOOL into true before the comparison.
    EXPECT_EQ(!!ClrCmsIsActive(), c.active) << c.what;
    EXPECT_EQ(!!ClrCmsInputReady(), c.inputReady) << c.what;
    EXPECT_EQ(!!ClrCmsMonitorReady(), c.monitorReady) << c.what;
    EXPECT_EQ(!!ClrCmsPrinterReady(), c.printerReady) << c.what;
  }
}

TEST_F(RowsTest, DescriptionNamesAreReadTo39Characters) {
  UseProfileFile({{14800, Description(0, 0, 0, 0, std::string(40, 'a'), "B")}});
  char name[128];
  // The result needs 41 characters, far below the buffer's 128, so the cut comes from reading the
  // name and not from the buffer.
  ASSERT_TRUE(ClrCmsGetProfileName(name, sizeof name));
  EXPECT_EQ(std::string(name), std::string(39, 'a') + " B");
}

TEST_F(RowsTest, ExtractedProfilesArePrivateAndRemovedAtTheStop) {
  UseProfileFile({{14800, Description(0, 0, 0, 0)}, {14811, IdentityLink()}});
  // Other tests running at the same time may use the temporary folder too,
  // so the check follows the names that appeared during the load.
  auto names = [](const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') out.insert(e->d_name);
      }
      closedir(d);
    }
    return out;
  };
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  // Both listings must be taken before the set exists, or files extracted by it would count as
  // old.
  std::set<std::string> tempBefore = names(temp), folderBefore = names(folder());
  std::vector<std::string> extracted;
  {
    ScopedSet s;
    ASSERT_TRUE(ClrCmsLoadSlotProfile(1));
    for (const std::string& n : names(temp)) {
      if (!tempBefore.count(n)) extracted.push_back(n);
    }
    EXPECT_GE(extracted.size(), 1u);
    EXPECT_EQ(names(folder()), folderBefore);  // nothing written beside the profiles
    ASSERT_TRUE(ClrCmsLoadSlotProfile(23));    // a plain file of the folder
  }
  // Listed after the block, because closing the set is what removes the extracted files.
  std::set<std::string> tempAfter = names(temp);
  int left = 0;
  for (const std::string& n : extracted) left += tempAfter.count(n) ? 1 : 0;
  EXPECT_LT(left, (int)extracted.size());  // ours is gone (others' may stay)
  EXPECT_EQ(names(folder()), folderBefore);  // the reference-space profiles stay
}

TEST_F(RowsTest, DefaultDescriptionRecords) {
  BYTE h[kClrProfileHeaderBytes], d[kClrProfileDescriptionBytes];
  ASSERT_TRUE(ClrInitProfileHeader(h));
  ASSERT_TRUE(ClrInitProfileDescription(d));
  // Reads four bytes as little-endian. The top byte is cast first so that its shift cannot reach a
  // sign bit.
  auto at = [](const BYTE* p, int o) { return (uint32_t)p[o] | p[o + 1] << 8 | p[o + 2] << 16 | (uint32_t)p[o + 3] << 24; };
  EXPECT_EQ(at(h, 0), 0x5050u);
  EXPECT_EQ(at(h, 8), 328u);
  // 0.824 times 2^30 is about 884763263; the stored 884763264 is that product at single precision.
  EXPECT_EQ(at(h, 20), 0x34BC6A80u);  // 0.824 in 2.30
  EXPECT_EQ(at(h, 56), 0x23333u);     // gamma 2.2 in 16.16
  EXPECT_EQ(at(h, 64), 0x23333u);
  EXPECT_EQ(at(h, 328), 1u);
  EXPECT_EQ(at(d, 16), 0x34BC6A80u);
  EXPECT_EQ(at(d, 60), 0x23333u);
  EXPECT_EQ(at(d, 64), 0x5050u);
}

}  // namespace

namespace {

// A CMYK to RGB device link computing the plain conversion, built as a
// colour lookup table with Little CMS.
int PlainSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  for (int c = 0; c < 3; ++c) {
    // Ink and black add up and are capped at full: 40000 with black 40000 would exceed 65535, so
    // the result is 0. Without the cap the value would go negative and not fit the unsigned
    // output.
    double v = 1.0 - std::min(1.0, in[c] / 65535.0 + in[3] / 65535.0);
    out[c] = (cmsUInt16Number)(v * 65535.0 + 0.5);
  }
  // Little CMS stops sampling when the sampler returns 0.
  return 1;
}

std::string PlainCmykLink() {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigLinkClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigRgbData);
  cmsPipeline* p = cmsPipelineAlloc(nullptr, 4, 3);
  // With 17 points per ink, the nodes lie 255/16, about 15.94, apart in byte values.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, PlainSampler, nullptr, 0);
  cmsPipelineInsertStage(p, cmsAT_BEGIN, clut);
  // The stored form wants curves on both sides of the table.
  cmsPipelineInsertStage(p, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  // The table went in first, so inserting at the beginning and at the end leaves curves, table,
  // curves. Null curves are identities, and the pipeline owns its stages.
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(h, cmsSigAToB0Tag, p);
  cmsPipelineFree(p);
  // The first save only asks for the size; the second fills the buffer.
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(h, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(h, bytes.data(), &size);
  cmsCloseProfile(h);
  return bytes;
}

TEST_F(RowsTest, CmykTablesInterpolateToTheTop) {
  UseProfileFile({{14800, Description(0, 0, 0, 0)}, {14812, PlainCmykLink()}});
  ScopedSet s;
  ASSERT_TRUE(ClrCmsIsActive());
  // Inputs along one ink at a time, where the plain conversion is linear.
  std::vector<BYTE> cmyk;
  // The link's last interval starts at about 239.06, so 239 falls just below it and 240 to 255
  // inside.
  for (int v : {0, 8, 100, 239, 240, 247, 250, 255})
    for (int ink = 0; ink < 4; ++ink) {
      BYTE px[4] = {0, 0, 0, 0};
      px[ink] = (BYTE)v;
      cmyk.insert(cmyk.end(), px, px + 4);
    }
  const int width = (int)cmyk.size() / 4;
  std::vector<BYTE> plain((size_t)ClrRgbStride(width)), kit(plain.size()), tables(plain.size());
  ClrPlainCmykToRgbRows(plain.data(), cmyk.data(), width, 1);
  ClrTransformSetSlot(s.set, 7, 1);
  // This link computes the same as plain, so a silent fallback would not show in the rows. The
  // checks here and on the slot tables prove that each path has its data.
  ASSERT_TRUE(ClrCmsLoadSlotProfile(7));
  ASSERT_EQ(ClrCmsCmykToRgbRows(s.set, kit.data(), cmyk.data(), width, 1), 1);
  ClrTransformSetSlot(s.set, 7, 2);
  ASSERT_NE(ClrCmsSlotTables(7), nullptr);
  ASSERT_EQ(ClrCmsCmykToRgbRows(s.set, tables.data(), cmyk.data(), width, 1), 1);
  for (int i = 0; i < width * 3; ++i) {
    ASSERT_NEAR(kit[i], plain[i], 2) << "kit, byte " << i;
    ASSERT_NEAR(tables[i], plain[i], 2) << "tables, byte " << i;
  }
}

}  // namespace
