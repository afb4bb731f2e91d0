/*
 * Drives the bridge's picture reading against a scripted import filter and checks which frames are
 * asked for, what lengths and pixels come back, and which result code is left behind. The hooks
 * receive no pointer to the test, so the fixture points a global at its own filter record; the
 * hooks log into that record and the tests read the log afterwards. A working filter exists only
 * once a test has called InstallPictureFilter, and the test that skips that call covers the case
 * without a filter manager.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/bridge.h"
#include "tests/scene/bridge/bridgefixture.h"

namespace {

using bridgetest::BridgeTest;

// A scripted picture filter: a source of three frames 40 ms apart, each a
// 2 x 1 grey picture whose pixels hold the frame number.  It logs the
// frames asked for and the paths read.
struct PictureFilter {
  int32_t frames = 3;
  int32_t delay = 40;
  std::vector<int32_t> asked;
  std::vector<std::string> paths;
  std::vector<int32_t> requests;
  int endImports = 0;
  // One picture row: the two grey pixels, then two bytes that stay zero to fill the row to 4
  // bytes. The bitmap record points here, so the storage has to outlive PlayFrame.
  uint8_t pixels[4] = {};
};
PictureFilter* gFilter = nullptr;

int32_t PlayFrame(BrgFilterRequest* r) {
  PictureFilter& f = *gFilter;
  f.asked.push_back(r->frameNumber);
  f.paths.push_back(r->path ? r->path : "");
  // The log entries come first, so a refused frame still shows up in asked. Frame numbers count
  // from 1, and a refusal leaves the frame count and delay of the request unwritten.
  if (r->frameNumber < 1 || r->frameNumber > f.frames) return 0;
  r->frameCount = f.frames;
  r->frameDelay = f.delay;
  std::memset(f.pixels, 0, sizeof f.pixels);
  f.pixels[0] = f.pixels[1] = (uint8_t)r->frameNumber;
  BrgBitmapRecord bitmap = {5, 2, 1, 1, 8, 4, 0, 0, 0, nullptr, f.pixels};
  BrgPictureRecord picture = {&bitmap};
  // Entry 30: draw image.  The picture device answers 1 when it kept it.
  return r->deviceTable->call(r->deviceTable->device, 30, &picture, 0, 0);
}

class ReadTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    gFilter = &filter_;
  }
  void TearDown() override {
    BridgeTest::TearDown();
    // Cleared after the base tear-down, so a hook called during it would still find its record.
    gFilter = nullptr;
  }
  void InstallPictureFilter() {
    InstallStartingFilter();
    gBrgFilterHooks.import = PlayFrame;
    // The comma operator counts the call and then answers 1.
    gBrgFilterHooks.endImport = [](BrgFilterRequest*) { return ++gFilter->endImports, 1; };
    gBrgFilterHooks.request = [](int32_t code) { return gFilter->requests.push_back(code), 1; };
  }
  PictureFilter filter_;
};

TEST_F(ReadTest, LoadPictureReportsTheLengthAndEndsTheRead) {
  InstallPictureFilter();
  int32_t length = -1, frames = -1;
  EXPECT_NE(BrgLoadPicture("/pics/clip.flc", &length, &frames), 0);
  // 3 frames of 40 ms each give 120.
  EXPECT_EQ(length, 120);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(filter_.asked, (std::vector<int32_t>{1}));
  EXPECT_EQ(filter_.paths, (std::vector<std::string>{"/pics/clip.flc"}));
  EXPECT_EQ(filter_.endImports, 1);
  EXPECT_EQ(BrgBridge().reading(), 0);
  // The start request comes before the picture request of the read.
  ASSERT_GE(filter_.requests.size(), 2u);
  // Counted from the end, so requests logged earlier do not matter.
  EXPECT_EQ(filter_.requests[filter_.requests.size() - 2], kFltRequestStart);
  EXPECT_EQ(filter_.requests.back(), kFltRequestPictures);
  // Nothing is left received.
  EXPECT_EQ(BrgTakePicture(nullptr, nullptr, nullptr), 0);
}

TEST_F(ReadTest, BackdropReadsTheFrameShownAtTheTime) {
  InstallPictureFilter();
  // The frame is 1 + t / 40 rounded down: 39 gives 1, 40 gives 2 and 119 gives 3. A negative time
  // and the huge 1e12 both fall back to frame 1.
  struct Case {
    double t;
    int32_t frame;
  } cases[] = {{0, 1}, {39, 1}, {40, 2}, {119, 3}, {-5, 1}, {1e12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    filter_.asked.clear();
    BITMAPINFOHEADER* h = nullptr;
    uint8_t* px = nullptr;
    ASSERT_EQ(BrgLoadBackdropPicture(c.t, "/pics/clip.flc", &h, &px), 1);
    // Frame 1 is read first because it brings the frame count and delay; only then can the time be
    // turned into a frame. Where that is frame 1 again, it is asked for twice.
    EXPECT_EQ(filter_.asked, (std::vector<int32_t>{1, c.frame}));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biWidth, 2);
    EXPECT_EQ(h->biBitCount, 8);
    EXPECT_EQ(px[0], c.frame);
    BrgFreePicture(px, h);
  }
  // One end for each of the six cases, though each case read two frames.
  EXPECT_EQ(filter_.endImports, 6);
}

TEST_F(ReadTest, StillPictureIsTheFirstRead) {
  InstallPictureFilter();
  // Without a delay there is no frame to work out from the time, so 5000 causes no second read.
  filter_.delay = 0;
  filter_.frames = 1;
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* px = nullptr;
  ASSERT_EQ(BrgLoadBackdropPicture(5000, "/pics/still.tga", &h, &px), 1);
  EXPECT_EQ(filter_.asked, (std::vector<int32_t>{1}));
  EXPECT_EQ(px[0], 1);
  BrgFreePicture(px, h);
}

TEST_F(ReadTest, FrameTheFilterCannotReadFailsTheBackdrop) {
  InstallPictureFilter();
  // Non-null markers, not to be dereferenced: finding null afterwards proves that the failing call
  // wrote both outputs.
  BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)1;
  uint8_t* px = (uint8_t*)1;
  EXPECT_EQ(BrgLoadBackdropPicture(400, "/pics/clip.flc", &h, &px), 0);  // frame 11 of 3
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(BrgLastResult(), kBrgFilterFailed);
  EXPECT_EQ(BrgBridge().reading(), 0);
}

TEST_F(ReadTest, WithoutFilterManagerNothingIsRead) {
  int32_t length = -1, frames = -1;
  EXPECT_EQ(BrgLoadPicture("/pics/clip.flc", &length, &frames), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(BrgLastResult(), kBrgNoFilter);
  BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)1;
  uint8_t* px = (uint8_t*)1;
  EXPECT_EQ(BrgLoadBackdropPicture(0, "/pics/clip.flc", &h, &px), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(BrgLastResult(), kBrgNoFilter);
  EXPECT_EQ(BrgBridge().ReadFrame(2), 0);
}

TEST_F(ReadTest, ReadWithoutPathAsksAndCopiesTheChoice) {
  InstallPictureFilter();
  // Static, because a lambda without captures cannot reach a local variable; it is reset on the
  // next line for repeated runs.
  static uint32_t kind;
  kind = 0;
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord* d, char* path, size_t size) {
    kind = d->kind;
    std::snprintf(path, size, "/chosen/anim.flc");
    return 1;
  };
  char name[64] = {};
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModePicture;
  // The last argument is the frame to start with, hence the log of 2 and then 3. The read stays
  // open until EndRead, after which ReadFrame answers 0.
  ASSERT_EQ(b.ReadPicture(nullptr, name, sizeof name, 2), 1);
  EXPECT_EQ(kind, 0xFD000u);
  EXPECT_STREQ(name, "/chosen/anim.flc");
  EXPECT_EQ(b.request.flags, (uint32_t)kFltImportVectorFlags);
  EXPECT_EQ(b.reading(), 1);
  EXPECT_EQ(b.ReadFrame(3), 1);
  EXPECT_EQ(filter_.asked, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(filter_.paths.back(), "/chosen/anim.flc");
  b.EndRead();
  EXPECT_EQ(b.reading(), 0);
  EXPECT_EQ(b.ReadFrame(1), 0);
  EXPECT_EQ(filter_.endImports, 1);
  BrgTakePicture(nullptr, nullptr, nullptr);
}

TEST_F(ReadTest, PictureSpecReadsTheLibrariesCurrentPicture) {
  InstallPictureFilter();
  int32_t length = -1, frames = -1;
  // No library marks a picture: failure, nothing read.
  EXPECT_EQ(BrgLoadPictureSpec(0, nullptr, &length, &frames), 1);
  EXPECT_TRUE(filter_.paths.empty());
  gBrgLibraryHooks.currentSkyPicture = [] { return "/sky/clouds.tga"; };
  EXPECT_EQ(BrgLoadPictureSpec(0, nullptr, &length, &frames), 0);
  EXPECT_EQ(filter_.paths.back(), "/sky/clouds.tga");
  EXPECT_EQ(length, 120);
  // The sky hook is still installed, so this also shows that the backdrop picture wins over the
  // sky picture.
  gBrgLibraryHooks.currentBackdropPicture = [] { return "/back/wall.tga"; };
  EXPECT_EQ(BrgLoadPictureSpec(0, nullptr, &length, &frames), 0);
  EXPECT_EQ(filter_.paths.back(), "/back/wall.tga");
  // A picture the filter cannot read fails.
  filter_.frames = 0;
  // With no frames even frame 1 is out of range, so PlayFrame answers 0. Here 1 means failure, the
  // reverse of BrgLoadBackdropPicture.
  EXPECT_EQ(BrgLoadPictureSpec(0, nullptr, &length, &frames), 1);
  EXPECT_EQ(length, 0);
}

}  // namespace
