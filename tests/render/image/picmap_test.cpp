// Picture maps: tile geometry, the tile cache, pixel reading and bilinear
// sampling, loading through the picture services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/surface.h"
#include "mac/memory.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "render/env.h"
#include "render/picmap.h"
#include "render/surfeval.h"
#include "render/surfhooks.h"
#include "tests/mac/portfixture.h"

namespace {

// A picture map over an image built directly from pixels: every tile is
// loaded from one full-size source held row by row.
class PictureMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&map_, 0, sizeof(map_));
    map_.kind = kMapPicture;
    RndInitPictureMap(&map_);
  }
  void TearDown() override {
    RndUnloadPictureMap(&map_);
    EXPECT_EQ(RndGetTileCache(), nullptr);  // every block left the cache with its image
    gRndPictureHooks = {};
  }

  // Source rows of `rowBytes` at the depth; `pixel` gives the bytes of one
  // pixel position (for depths of 8 and more) as a 32-bit value.
  void Build(int16_t depth, int32_t width, int32_t height, const std::vector<uint8_t>& source, int32_t rowBytes) {
    MacPoint tl = {0, 0}, br = {(int16_t)height, (int16_t)width};
    PictureImage* image = RndNewPictureImage(&tl, &br, depth);
    ASSERT_NE(image, nullptr);
    for (int32_t i = 0; i < image->tileCount; ++i) {
      int32_t rows, cols, rb;
      RndTileExtent(image, i, &rows, &cols, &rb);
      int32_t tr = i / image->tilesAcross, tc = i % image->tilesAcross;
      const uint8_t* s = source.data() + (size_t)tr * image->tileHeight * rowBytes + (size_t)tc * image->tileRowBytes;
      ASSERT_EQ(RndTileLoad(rows, &image->tiles[i], s, rowBytes, rb), 1);
    }
    image->state |= kPicturePixelsPresent;
    RndSetPicMapImage(&map_, image);
  }
  // A 32-bit picture whose pixel (row, column) is f(row, column).
  void Build32(int32_t width, int32_t height, std::function<uint32_t(int, int)> f) {
    std::vector<uint8_t> src((size_t)width * height * 4);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) {
        uint32_t v = f(r, c);
        std::memcpy(&src[((size_t)r * width + c) * 4], &v, 4);
      }
    Build(32, width, height, src, width * 4);
  }
  uint32_t Read(int row, int col) {
    MacPoint p = {(int16_t)row, (int16_t)col};
    uint32_t v = 0;
    EXPECT_EQ(RndSampleImagePixel(&map_, &p, &v), noErr);
    return v;
  }
  void Sample(float u, float v, int16_t mode, float out[4]) {
    ASSERT_EQ(RndSamplePicture(&map_, u, v, mode, out), noErr);
  }

  SurfaceChannel map_;
};

TEST(PictureImage, TileGridByDepth) {
  const struct {
    int16_t depth;
    int16_t width, height;
    int32_t across, down, lastColumns, lastRows, tileRowBytes, lastRowBytes;
  } cases[] = {
      {16, 130, 70, 2, 1, 2, 70, 256, 4},   // the second tile is 2 pixels wide
      {1, 300, 10, 2, 1, 44, 10, 32, 6},
      {4, 256, 257, 1, 2, 0, 1, 128, 128},
      {8, 129, 128, 2, 1, 1, 0, 128, 1},
      {32, 65, 64, 2, 1, 1, 0, 256, 4},
      {2, 3, 3, 1, 1, 3, 3, 64, 1},
  };
  for (const auto& k : cases) {
    MacPoint tl = {0, 0}, br = {k.height, k.width};
    PictureImage* image = RndNewPictureImage(&tl, &br, k.depth);
    ASSERT_NE(image, nullptr) << k.depth;
    EXPECT_EQ(image->tilesAcross, k.across) << k.depth;
    EXPECT_EQ(image->tilesDown, k.down) << k.depth;
    EXPECT_EQ(image->lastColumns, k.lastColumns) << k.depth;
    EXPECT_EQ(image->lastRows, k.lastRows) << k.depth;
    EXPECT_EQ(image->tileRowBytes, k.tileRowBytes) << k.depth;
    EXPECT_EQ(image->lastRowBytes, k.lastRowBytes) << k.depth;
    EXPECT_EQ(image->tileCount, k.across * k.down);
    RndDisposePictureImage(image);
  }
  // The 130 x 70 picture: both tiles 70 rows high, the second 2 pixels wide.
  MacPoint tl = {0, 0}, br = {70, 130};
  PictureImage* image = RndNewPictureImage(&tl, &br, 16);
  int32_t rows, cols, rb;
  RndTileExtent(image, 0, &rows, &cols, &rb);
  EXPECT_EQ(rows, 70);
  EXPECT_EQ(cols, 128);
  RndTileExtent(image, 1, &rows, &cols, &rb);
  EXPECT_EQ(rows, 70);
  EXPECT_EQ(cols, 2);
  RndDisposePictureImage(image);

  MacPoint bad = {10, 10};
  EXPECT_EQ(RndNewPictureImage(&tl, &bad, 3), nullptr);   // no such depth
  EXPECT_EQ(RndNewPictureImage(&bad, &tl, 32), nullptr);  // negative size
}

TEST_F(PictureMapTest, PixelsAcrossTileBordersAndClampedAtTheEdges) {
  // 130 x 3 at depth 32: three tiles across (64, 64, 2).
  Build32(130, 3, [](int r, int c) { return 0xFF000000u | (uint32_t)(r << 16) | (uint32_t)c; });
  EXPECT_EQ(Read(0, 0), 0xFF000000u);
  EXPECT_EQ(Read(2, 63), 0xFF02003Fu);
  EXPECT_EQ(Read(1, 64), 0xFF010040u);
  EXPECT_EQ(Read(2, 129), 0xFF020081u);
  EXPECT_EQ(Read(-5, 500), 0xFF000081u);  // clamped into the picture
  EXPECT_EQ(Read(9, -9), 0xFF020000u);
}

TEST_F(PictureMapTest, SixteenBitPixelsWidenFrom555) {
  // 130 x 70 at depth 16, with pixel 0x7FFF (white) in the second tile.
  std::vector<uint8_t> src(130 * 2 * 70, 0);
  src[(5 * 130 + 129) * 2] = 0xFF;
  src[(5 * 130 + 129) * 2 + 1] = 0x7F;
  src[(6 * 130 + 128) * 2] = 0x1F;  // blue 31
  Build(16, 130, 70, src, 130 * 2);
  EXPECT_EQ(Read(5, 129), 0xFFFFFFFFu);
  EXPECT_EQ(Read(6, 128), 0xFF0000FFu);
  EXPECT_EQ(Read(6, 127), 0xFF000000u);
}

TEST_F(PictureMapTest, CornersOfTheMapCoordinates) {
  // Distinct colours so that the sampled corner is unmistakable.
  Build32(4, 3, [](int r, int c) { return 0xFF000000u | (uint32_t)((r * 4 + c) * 20) << 8; });
  float out[4];
  Sample(-1.0f, -1.0f, kPixelModeDefault, out);  // bottom-left: row 2, column 0
  EXPECT_FLOAT_EQ(out[1], (8 * 20) / 255.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  Sample(1.0f, 1.0f, kPixelModeDefault, out);  // top-right: row 0, column 3
  EXPECT_FLOAT_EQ(out[1], (3 * 20) / 255.0f);
  Sample(-1.0f, 1.0f, kPixelModeDefault, out);  // top-left
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  Sample(1.0f, -1.0f, kPixelModeDefault, out);  // bottom-right
  EXPECT_FLOAT_EQ(out[1], (11 * 20) / 255.0f);
}

TEST_F(PictureMapTest, WrappedCoordinatesSampleTheSamePlace) {
  Build32(16, 8, [](int r, int c) { return 0xFF000000u | (uint32_t)(c * 15) << 16 | (uint32_t)(r * 30); });
  float a[4], b[4];
  float u = 1.5f, v = -1.75f;
  RndWrapUV(&u, &v, 0, 0);
  EXPECT_FLOAT_EQ(u, -0.5f);
  EXPECT_FLOAT_EQ(v, 0.25f);
  Sample(u, v, kPixelModeDefault, a);
  Sample(-0.5f, 0.25f, kPixelModeDefault, b);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a[i], b[i]);
}

TEST(PictureWrap, FoldsWithPeriodTwo) {
  const struct {
    float x;
    int16_t n;
    float want;
  } cases[] = {
      {0.25f, 0, 0.25f}, {1.5f, 0, -0.5f}, {-1.5f, 0, 0.5f}, {3.0f, 0, -1.0f}, {-3.25f, 0, 0.75f},
      {5.0f, 1, 5.0f},     // beyond 2n - 1 with one repeat: unchanged
      {-1.5f, 2, -1.5f},   // below -1: unchanged
      {2.5f, 2, 0.5f},     // inside the two repeats: folded
      {0.5f, -1, 0.5f},    // n < 0: x >= 1 unchanged, inside folded
      {1.0f, -1, 1.0f},
      {-2.5f, -2, -0.5f},
  };
  for (const auto& k : cases) EXPECT_FLOAT_EQ(RndWrapCoordinate(k.x, k.n), k.want) << k.x << " " << k.n;
}

TEST(PictureBlend, PerByteTruncatedLerp) {
  const struct {
    uint32_t a, b;
    float t;
    uint32_t want;
  } cases[] = {
      {0x00000000u, 0xFFFFFFFFu, 0.5f, 0x7F7F7F7Fu},
      {0x64646464u, 0xC8C8C8C8u, 0.3f, 0x81818181u},  // trunc(0.3 x 200 + 0.7 x 100) = 129 (float rounding)
      {0x10203040u, 0x90A0B0C0u, 0.0f, 0x10203040u},
      {0x10203040u, 0x90A0B0C0u, 1.0f, 0x90A0B0C0u},
      {0xFF000000u, 0x000000FFu, 0.25f, 0xBF00003Fu},
  };
  for (const auto& k : cases) {
    uint32_t want = 0;
    for (int i = 0; i < 4; ++i) {
      float x = (float)((k.a >> (8 * i)) & 0xFF), y = (float)((k.b >> (8 * i)) & 0xFF);
      want |= (uint32_t)(int32_t)(k.t * y + (1.0f - k.t) * x) << (8 * i);
    }
    EXPECT_EQ(RndLerpPixel(k.a, k.b, k.t), want) << std::hex << k.a << " " << k.b;
    // The repeat of the same inputs gives the same answer from the memo.
    EXPECT_EQ(RndLerpPixel(k.a, k.b, k.t), want);
  }
  EXPECT_EQ(RndLerpPixel(0x00000000u, 0xFFFFFFFFu, 0.5f), 0x7F7F7F7Fu);
  EXPECT_EQ(RndBilerpPixels(0, 0xFF, 0, 0xFF, 1.0f, 0.5f), 0xFFu);
}

TEST_F(PictureMapTest, PixelModes) {
  Build32(2, 1, [](int, int c) { return c == 0 ? 0x80FFFFFFu : 0x80804020u; });
  MacPoint p = {0, 0};
  uint32_t v;
  const struct {
    int16_t mode;
    uint8_t premultiply;
    int col;
    uint32_t want;
  } cases[] = {
      {kPixelModeOpaque, 0, 1, 0xFF804020u},
      {kPixelModeWhiteKey, 0, 0, 0u},  // pure white is transparent
      {kPixelModeWhiteKey, 0, 1, 0xFF804020u},
      {kPixelModeAlpha, 0, 1, 0x80804020u},
      {kPixelModeAlpha, 1, 1, 0x80402010u},
      {kPixelModeDefault, 1, 1, 0xFF402010u},
      {kPixelModeDefault, 0, 1, 0xFF804020u},
      {7, 0, 1, 0x80804020u},  // another mode: as read
  };
  for (const auto& k : cases) {
    map_.params[kPictureMapPremultiply] = k.premultiply;
    p.h = (int16_t)k.col;
    ASSERT_EQ(RndGetImagePixel(&map_, &p, 0, 0, k.mode, &v), noErr);
    EXPECT_EQ(v >> 24, k.want >> 24) << k.mode;
    for (int b = 0; b < 3; ++b) EXPECT_NEAR((int)((v >> (8 * b)) & 0xFF), (int)((k.want >> (8 * b)) & 0xFF), 1) << k.mode;
  }
  // Outside the picture: absent, transparent black, in every mode but 1.
  ASSERT_EQ(RndGetImagePixel(&map_, &p, 5, 0, kPixelModeOpaque, &v), noErr);
  EXPECT_EQ(v, 0u);
  ASSERT_EQ(RndGetImagePixel(&map_, &p, 5, 0, kPixelModeMasked, &v), noErr);
  EXPECT_EQ(v, 0xFF804020u);  // no mask: present, read at the edge
}

TEST_F(PictureMapTest, OneBitPictureIsTinted) {
  // Row 0: black, white (palette of 1-bit images: 0 black, 1 white).
  std::vector<uint8_t> src = {0x40};
  Build(1, 2, 1, src, 1);
  float red = 1.0f, zero = 0.0f;
  std::memcpy(map_.params + kPictureMapTint, &red, 4);
  std::memcpy(map_.params + kPictureMapTint + 4, &zero, 4);
  std::memcpy(map_.params + kPictureMapTint + 8, &zero, 4);
  float out[4];
  Sample(-1.0f, 1.0f, kPixelModeDefault, out);  // the black pixel
  EXPECT_NEAR(out[0], 1.0f, 0.01f);
  EXPECT_NEAR(out[1], 0.0f, 0.01f);
  EXPECT_NEAR(out[2], 0.0f, 0.01f);
  Sample(1.0f, 1.0f, kPixelModeDefault, out);  // the white pixel
  EXPECT_NEAR(out[0], 1.0f, 0.01f);
  EXPECT_NEAR(out[1], 1.0f, 0.01f);
  EXPECT_NEAR(out[2], 1.0f, 0.01f);
}

TEST_F(PictureMapTest, CacheTrimEvictsTheLeastRecentlyUsedTile) {
  Build32(192, 1, [](int, int c) { return 0xFF000000u | (uint32_t)c; });  // tiles 0, 1, 2
  PictureImage* image = RndPicMapImage(&map_);
  uint8_t* pixels;
  ASSERT_EQ(RndGetImageTile(&map_, 0, &pixels), noErr);  // 0 becomes the most recent
  EXPECT_EQ(RndGetTileCache(), image->tiles[0].block);
  int32_t bytes = 1;
  RndTileCacheTrim(&bytes);
  EXPECT_EQ(bytes, 1 - 256);
  EXPECT_EQ(image->tiles[1].block, nullptr);  // loaded before 2, untouched since
  EXPECT_NE(image->tiles[0].block, nullptr);
  EXPECT_NE(image->tiles[2].block, nullptr);
  // Without a picture to draw it from, the evicted tile cannot come back.
  MacPoint p = {0, 70};
  uint32_t v;
  EXPECT_EQ(RndSampleImagePixel(&map_, &p, &v), kPicMapLoadFailed);
  EXPECT_EQ(RndGetImageTile(&map_, 99, &pixels), kPicMapNoImage);
}

TEST_F(PictureMapTest, NothingToLoadFailsWithMinus108) {
  float out[4];
  // Picture kind 0 and no fallback picture on this platform.
  EXPECT_EQ(RndSamplePicture(&map_, 0, 0, kPixelModeDefault, out), kPicMapLoadFailed);
  // A picture file with no picture services installed.
  RndSetPicMapWord(&map_, kPictureMapKind, kPictureKindFile);
  EXPECT_EQ(RndSamplePicture(&map_, 0, 0, kPixelModeDefault, out), kPicMapLoadFailed);
  // Demand loading off and no image: no read of a missing image.
  RndSetMapDemandLoad(&map_, 0);
  EXPECT_EQ(RndSamplePicture(&map_, 0, 0, kPixelModeDefault, out), kPicMapLoadFailed);
  EXPECT_EQ(RndSamplePicture(nullptr, 0, 0, kPixelModeDefault, out), kPicMapLoadFailed);
}

// A recorded picture of 70 x 10 with a red line along row 2, handed out by
// the picture services stand-in.
int gOpened = 0;
Picture OpenRecordedPicture(SurfaceChannel*, int32_t) {
  ++gOpened;
  RECT frame = {0, 0, 70, 10};
  Picture pic = OpenPicture(&frame);
  RGBColor red = {0xFFFF, 0, 0};
  RGBForeColor(&red);
  MoveTo(0, 2);
  LineTo(69, 2);
  ClosePicture();
  return pic;
}

class PictureLoadTest : public OffscreenPortTest {
 protected:
  PictureLoadTest() : OffscreenPortTest(8, 8) {}
};

TEST_F(PictureLoadTest, LoadsThroughThePictureServicesAndRebuildsEvictedTiles) {
  SurfaceChannel map;
  std::memset(&map, 0, sizeof(map));
  RndInitPictureMap(&map);
  RndSetPicMapWord(&map, kPictureMapKind, kPictureKindFile);
  RndSetPicMapWord(&map, kPictureMapDepth, 32);
  gRndPictureHooks.openPictureRelocating = OpenRecordedPicture;
  gOpened = 0;
  ASSERT_EQ(RndLoadPictureMap(&map), 1);
  EXPECT_EQ(gOpened, 1);
  PictureImage* image = RndPicMapImage(&map);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->tilesAcross, 2);
  MacPoint on = {2, 66}, off = {5, 66};
  uint32_t v;
  ASSERT_EQ(RndSampleImagePixel(&map, &on, &v), noErr);
  EXPECT_EQ(v & 0xFFFFFF, 0xFF0000u);
  ASSERT_EQ(RndSampleImagePixel(&map, &off, &v), noErr);
  EXPECT_EQ(v & 0xFFFFFF, 0xFFFFFFu);  // undrawn parts are white
  // A second load finds the pixels present and opens nothing.
  EXPECT_EQ(RndLoadPictureMap(&map), 1);
  EXPECT_EQ(gOpened, 1);
  // Evict everything; the next read draws the tile again from the picture.
  int32_t bytes = 1 << 30;
  RndTileCacheTrim(&bytes);
  EXPECT_EQ(RndGetTileCache(), nullptr);
  ASSERT_EQ(RndSampleImagePixel(&map, &on, &v), noErr);
  EXPECT_EQ(v & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(gOpened, 2);
  EXPECT_EQ(image->tiles[0].block, nullptr);  // only the tile asked for came back
  RndUnloadPictureMap(&map);
  EXPECT_EQ(RndPicMapImage(&map), nullptr);
  EXPECT_EQ(RndGetTileCache(), nullptr);
  gRndPictureHooks = {};
}

}  // namespace

namespace {

TEST(PictureHooks, InstallConnectsTheSurfaceEvaluationAndTheSceneModel) {
  RndInstallPictureHooks();
  EXPECT_EQ(gRndSurfaceHooks.samplePicture, &RndSamplePicture);
  EXPECT_EQ(gRndSurfaceHooks.wrapUV, &RndWrapUV);
  SurfaceRecord rec;
  std::memset(&rec, 0, sizeof(rec));
  rec.type = kSurfacePicture;
  rec.channel[0].kind = kMapPicture;
  SurfaceRecord* p = &rec;
  Surface s = &p;
  ASSERT_NE(gEngSceneHooks.initPictureMap, nullptr);
  gEngSceneHooks.initPictureMap(s);
  EXPECT_EQ(RndPicMapWord(&rec.channel[0], kPictureMapDepth), 8);
  EXPECT_EQ(RndPicMapLong(&rec.channel[0], kPictureMapFlags), kPictureMapDemandLoad);
  EXPECT_EQ(rec.channel[0].shade, (void*)&RndShadePictureMap);  // it samples its picture

  // A movie picture lets its frame go when the time moves; other kinds never change.
  MacPoint tl = {0, 0}, br = {4, 4};
  RndSetPicMapImage(&rec.channel[0], RndNewPictureImage(&tl, &br, 32));
  EXPECT_EQ(gEngSceneHooks.advancePictureMap(s, 1.0f), 0);
  RndSetPicMapWord(&rec.channel[0], kPictureMapKind, kPictureKindMovie);
  EXPECT_EQ(gEngSceneHooks.advancePictureMap(s, 1.0f), 1);
  EXPECT_EQ(RndPicMapImage(&rec.channel[0]), nullptr);
  EXPECT_EQ(RndPicMapLong(&rec.channel[0], kPictureMapMovieTime), 1000);
  EXPECT_EQ(gEngSceneHooks.advancePictureMap(s, 1.0f), 0);  // same time
  // The backdrop's picture is held by the environment, not the map: a movie
  // backdrop is changed at a new time so that its frame is opened again.
  EXPECT_EQ(gEngSceneHooks.advancePictureMap(s, 2.0f), 0);
  EnvSetBackdrop(s);
  EXPECT_EQ(gEngSceneHooks.advancePictureMap(s, 3.0f), 1);
  EXPECT_EQ(gEngSceneHooks.advancePictureMap(s, 3.0f), 0);
  EnvSetBackdrop(nullptr);

  RndSetPicMapImage(&rec.channel[0], RndNewPictureImage(&tl, &br, 32));
  gEngSceneHooks.unloadPictureMap(s);
  EXPECT_EQ(RndPicMapImage(&rec.channel[0]), nullptr);
  gRndSurfaceHooks = {};
  gEngSceneHooks.initPictureMap = nullptr;
  gEngSceneHooks.unloadPictureMap = nullptr;
  gEngSceneHooks.advancePictureMap = nullptr;
  gEngSceneHooks.pictureSurfaceChanged = nullptr;
}

}  // namespace
