// The surfaces section, surface library files and the render output block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "engine/surface.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "render/surfeval.h"
#include "render/surfevalchan.h"
#include "render/view.h"
#include "scene/rendersetup.h"
#include "scene/stream.h"
#include "scene/surfsection.h"
#include "tests/scene/stream/fixture.h"

using namespace streamtest;

namespace {

// Each surface differs only in its red value; green and blue stay fixed. The caller owns the
// result and disposes of it with SrfDisposeList.
Surface Constant(float r) {
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceSingle);
  EngSetSurfaceColor(s, r, 0.5f, 0.25f);
  return s;
}

// The helpers pass a section through scratch files as a plain byte string, so a test can measure
// it or overwrite single words between writing and reading.
class SurfSectionTest : public ::testing::Test {
 protected:
  // Leaves the list with the caller. The file is closed before its bytes are read back.
  std::string WriteSection(Surface list) {
    FileRec* f = OpenBytes("", dir_.file("s"));
    EXPECT_EQ(SrfWriteSection(f, list), 0);
    FSClose(f);
    return testsupport::ReadFileBytes(dir_.file("s"));
  }
  // Hands back the error code unchecked, since several tests expect the read to be refused.
  int32_t ReadSection(const std::string& bytes, Surface* out) {
    FileRec* f = OpenBytes(bytes, dir_.file("r"));
    int32_t e = SrfReadSection(f, out);
    FSClose(f);
    return e;
  }
  testsupport::ScratchDir dir_;
};

TEST_F(SurfSectionTest, OneSurfaceIs644Bytes) {
  Surface s = Constant(1);
  std::string bytes = WriteSection(s);
  // A length word, 20 header bytes, then a 616-byte record and 4 more bytes for the surface: 644
  // in all.
  EXPECT_EQ(bytes.size(), 4u + 20 + 616 + 4);
  // The length word doesn't count itself, so it holds 20 while the first record starts at 24.
  EXPECT_EQ(LoadLE32(bytes.data()), 20u);
  EXPECT_EQ(LoadLE32(bytes.data() + 4), 260u);
  EXPECT_EQ(LoadLE32(bytes.data() + 12), 1u);
  SrfDisposeList(s);
}

TEST_F(SurfSectionTest, EmptyListWritesAHeaderAndReadsTheDefaults) {
  std::string bytes = WriteSection(nullptr);
  EXPECT_EQ(bytes.size(), 24u);
  Surface list = nullptr;
  EXPECT_EQ(ReadSection(bytes, &list), 0);
  // A section with no surfaces still yields a list, which the caller must dispose of.
  EXPECT_NE(list, nullptr);
  SrfDisposeList(list);
}

TEST_F(SurfSectionTest, RefusedHeaders) {
  Surface s = Constant(1);
  const std::string good = WriteSection(s);
  SrfDisposeList(s);
  struct Case {
    size_t offset;
    uint32_t value;
  } cases[] = {{0, 24}, {4, 259}, {8, 612}, {16, 57}};
  for (const Case& c : cases) {
    // A fresh copy for each case keeps exactly one header word wrong at a time.
    std::string bad = good;
    StoreLE32(&bad[c.offset], c.value);
    // A non-null start value proves that a refused read clears the output itself.
    Surface list = (Surface)1;
    EXPECT_EQ(ReadSection(bad, &list), 0x50000) << c.offset;
    EXPECT_EQ(list, nullptr);
  }
}

TEST_F(SurfSectionTest, CallbacksComeFromTheKindNeverFromTheFile) {
  Surface a = Constant(1);
  Surface b = Constant(0.5f);
  (*a)->next = b;
  std::string bytes = WriteSection(a);
  // b is linked behind a, so disposing of the list from a covers both.
  SrfDisposeList(a);
  // Addresses planted in the callback, component and contour words.
  const size_t rec0 = 24, rec1 = 24 + 620;
  StoreLE32(&bytes[rec0 + 124], 0xDEADBEEF);
  StoreLE32(&bytes[rec0 + 372], 0xDEADBEEF);
  StoreLE16(&bytes[rec1 + 120], 3);  // a contour map ...
  StoreLE32(&bytes[rec1 + 132], 0x12345678);
  StoreLE32(&bytes[rec1 + 304], 0x12345678);
  StoreLE16(&bytes[rec1 + 368], 2);  // ... and a second map of kind 2
  Surface list = nullptr;
  ASSERT_EQ(ReadSection(bytes, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ((*list)->channel[0].shade, (void*)&RndShadeConstant);
  EXPECT_EQ((*list)->channel[1].shade, (void*)&EngShadeBlack);
  Surface second = (*list)->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ((*second)->channel[0].shade, (void*)&RndShadeConstant);
  EXPECT_EQ((*second)->channel[0].mapContours, nullptr);
  EXPECT_EQ((*second)->channel[0].mapSurfaces[0], nullptr);
  EXPECT_EQ((*second)->channel[1].shade, (void*)&EngShadeBlack);
  SrfDisposeList(list);
  // A second map of kind 4 has no sample procedure.
  StoreLE16(&bytes[rec1 + 368], 4);
  // Only the kind word has changed since the successful read, so the error comes from it. The list
  // still holds the disposed handle here, and the failed read must replace it with null.
  EXPECT_EQ(ReadSection(bytes, &list), 0x40000);
  EXPECT_EQ(list, nullptr);
}

TEST_F(SurfSectionTest, LayeredSurfaceWithoutChannelsGetsACompanion) {
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceLayered);
  std::string bytes = WriteSection(s);
  SrfDisposeList(s);
  EXPECT_EQ(bytes.size(), 4u + 20 + 616 + 4 + 4);  // the channel count 0
  Surface list = nullptr;
  ASSERT_EQ(ReadSection(bytes, &list), 0);
  // The reader appends a second surface to the one stored, and its red component is 1.
  EXPECT_EQ(SrfCount(list), 2);
  FloatColor c;
  EngGetSurfaceColor((*list)->next, &c);
  EXPECT_FLOAT_EQ(c.red, 1.0f);
  SrfDisposeList(list);
}

TEST_F(SurfSectionTest, IndexTableLookups) {
  Surface a = Constant(1), b = Constant(2), c = Constant(3);
  (*a)->next = b;
  (*b)->next = c;
  std::string bytes = WriteSection(a);
  SrfDisposeList(a);
  Surface list = nullptr;
  // The table is built only while this switch is on, so it must be set before the read. Switching
  // it off afterwards leaves the finished table usable until SrfFreeIndexTable.
  SrfKeepIndexTable(1);
  ASSERT_EQ(ReadSection(bytes, &list), 0);
  SrfKeepIndexTable(0);
  // Indices count from zero, so 2 is the third surface.
  EXPECT_EQ(SrfAt(2), (*(*list)->next)->next);
  // Indices outside the table fall back to the first surface, except -1, which stands for the
  // inherit marker.
  EXPECT_EQ(SrfAt(99), list);
  EXPECT_EQ(SrfAt(-5), list);
  EXPECT_EQ(SrfAt(-1), kEngInheritSurface);
  EXPECT_EQ(SrfIndexOf((*list)->next), 1);
  SrfFreeIndexTable();
  // Without a table even index 0 gives null, not the first surface.
  EXPECT_EQ(SrfAt(0), nullptr);
  SrfDisposeList(list);
}

TEST_F(SurfSectionTest, LibraryFileRoundTrip) {
  SceneDocRecord doc;
  BuildScene(&doc);
  FileSpec where;
  const std::string path = dir_.file("Library.srf");
  TbFileSpecSetPath(&where, path.c_str());
  // The library writer returns 1 for success and 0 for failure, unlike SrfWriteSection, where 0 is
  // success.
  ASSERT_EQ(SrfLibWriteFile(doc.surfaces, &where), 1);
  const std::string first = testsupport::ReadFileBytes(path);
  int32_t kind = 0;
  Surface list = SrfLibReadFile(&where, &kind);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(SrfCount(list), 3);
  EXPECT_EQ((*(*list)->next)->channel[0].shade, (void*)&RndShadePictureMap);
  // Writing the list just read must reproduce the file byte for byte, so nothing is lost or
  // reordered on the way.
  ASSERT_EQ(SrfLibWriteFile(list, &where), 1);
  EXPECT_TRUE(first == testsupport::ReadFileBytes(path));
  // A library written again keeps its file's modes; a read-only one is
  // refused and left as it was.
  for (mode_t mode : {0600, 0640, 0644, 0444}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(SrfLibWriteFile(list, &where), mode == 0444 ? 0 : 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_TRUE(first == testsupport::ReadFileBytes(path));
  }
  ::chmod(path.c_str(), 0644);
  SrfDisposeList(list);
  FileSpec missing;
  TbFileSpecSetPath(&missing, dir_.file("none.srf").c_str());
  EXPECT_EQ(SrfLibReadFile(&missing, &kind), nullptr);
  // kind was 2 from the earlier read, so this shows that a failed read resets it.
  EXPECT_EQ(kind, 0);
  FreeDoc(&doc);
}

TEST(RenderSetup, NoViewAndDepthFromFlags) {
  ViewRenderBlock b = {};
  gRenderSetupHooks.currentView = nullptr;
  // The call reports -1 without a view but still fills the block with defaults.
  EXPECT_EQ(RenderSettingsFromView(nullptr, &b), -1);
  EXPECT_EQ(b.rect[2], 200);
  EXPECT_EQ(b.rect[3], 200);
  EXPECT_EQ(b.aviHandler, 0x20424944u);
  EXPECT_EQ(b.depth, 16);
  // Static storage lets the captureless lambda below return its address, as the hook takes no
  // context.
  static View3D view;
  EngInitView(&view, 1);
  // The old depth bits are cleared first; otherwise they would merge with 24.
  view.flags = (view.flags & ~kViewDepthMask) | (24u << kViewDepthShift);
  view.rect = {10, 20, 110, 220};
  gRenderSetupHooks.currentView = [] { return &view; };
  RenderSettingsFromView(nullptr, &b);
  // The hook is global, so it's reset before the view's settings are checked and can't reach later
  // tests.
  gRenderSetupHooks.currentView = nullptr;
  EXPECT_EQ(b.depth, 24);
  EXPECT_EQ(b.rect[0], 10);
  // The last two rect values are edges, not sizes: a height would give 200 here.
  EXPECT_EQ(b.rect[3], 220);
  // The stored block reads back the same.
  uint8_t out[kRenderBlockStoredSize], again[kRenderBlockStoredSize];
  RsWriteRenderBlock(&b, out);
  ViewRenderBlock c = {};
  RsReadRenderBlock(out, &c);
  // Storing the reloaded block again compares the stored fields alone, without depending on
  // padding in the struct.
  RsWriteRenderBlock(&c, again);
  EXPECT_EQ(std::memcmp(out, again, sizeof out), 0);
  EXPECT_EQ(LoadLE32(out + 120), 0x20424944u);
}

TEST(RenderSetup, NewRecordViewTable) {
  RenderSetupRecord* r = RenderSettingsNew();
  ASSERT_NE(r, nullptr);
  int32_t size = 0;
  GetHandleSize(r->views, &size);
  // Seven entries of 104 bytes plus 4 bytes make 732.
  EXPECT_EQ(size, 732);
  const uint8_t* t = (const uint8_t*)*r->views;
  EXPECT_EQ(LoadLE16(t), 7);
  // Offsets run from the start of the table, count word included: 6 * 104 + 56 is byte 680.
  EXPECT_EQ(LoadLE32(t + 6 * 104 + 56), 0x2207E06u);
  EXPECT_EQ(LoadLE32(t + 3 * 104 + 16), 640u);
  EXPECT_EQ(r->rangeFlag, 1);
  EXPECT_FLOAT_EQ(r->end1, 1.0f);
  RenderSettingsFree(r);
}

}  // namespace
