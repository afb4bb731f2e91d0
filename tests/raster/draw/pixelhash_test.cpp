// The exact pixels of the drawing calls the speed work touches: half-opacity
// rectangle fills, antialiased ellipses and lines, the many-vertex star under
// both fill rules, weighted colour spans and the half-weight blit.  Each case
// draws a seeded picture and compares a hash of every pixel byte (padding
// left out) with the one the straightforward per-pixel code gave, so a faster
// path has to paint the very same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "raster/rbblit.h"
#include "raster/rbkern.h"
#include "raster/rbmerge.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using drawtest::Bitmap;
using drawtest::Context;
using drawtest::Grey;
using drawtest::Rgb;

// Paints seeded pictures and reduces each to a 64-bit number that a test can compare. The drawing
// helpers start from a bitmap with a repeatable byte pattern, set up their own context, draw, and
// return the hash of the pixel bytes, row by row. One test checks a table of such draws against
// fixed numbers and repeats the blending ones while it steps the merge lane width down to 0. The
// callback test compares two draws with each other instead. Lane width and g_drawInside are shared
// state, so both are put back after use.
uint64_t PixelHash(const RasterBitmap* b) {
  uint64_t h = 1469598103934665603ull;
  size_t rowBytes = (static_cast<size_t>(b->width) * b->bitsPerPixel + 7) / 8;
  for (int y = 0; y < b->height; ++y) {
    const uint8_t* row = b->bits + static_cast<ptrdiff_t>(y) * b->stride;
    // Multiplying by an odd constant loses nothing modulo 2^64, so once one byte differs, equal
    // bytes after it cannot bring two hashes together again.
    for (size_t i = 0; i < rowBytes; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

// A bitmap whose bytes follow a seeded pattern, so blends read varied
// destinations.
RasterBitmap* Patterned(int type, int w, int h, uint32_t seed) {
  RasterBitmap* b = RasterCreateBitmap(type, w, h, 0, 0);
  // The product wraps modulo 2^32, and the shift and cast keep its bits 13 to 20.
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = static_cast<uint8_t>((i * 2654435761u + seed) >> 13);
  return b;
}

uint64_t FillHalf(int type, int opacity, int x, int y, int w, int h) {
  Bitmap b(Patterned(type, 203, 131, 1));
  Context c;
  RasterSetOpacity(c, opacity);
  ColourRecord colour = Rgb(10, 120, 230);
  // The rectangle may reach past the bitmap: x -9 with width 250 ends at 241, beyond 203, and the
  // call must still answer 1.
  EXPECT_EQ(RasterFillRect(c, b, x, y, w, h, &colour), 1);
  return PixelHash(b);
}

uint64_t Ellipses(int type, int antialias, int count) {
  Bitmap b(Patterned(type, 256, 240, 2));
  Context c;
  drawtest::SetUniform(c, Rgb(205, 25, 90));
  c->antialias = antialias;
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> pos(-20, 275), size(1, 90);
  for (int i = 0; i < count; ++i) {
    // Braced initialisers run left to right, so x is drawn before y. An added or reordered draw
    // from rng shifts all later numbers and so changes the hash.
    c->position = {pos(rng), pos(rng)};
    int w = size(rng), h = size(rng);
    RasterEllipse(c, b, w, h);
  }
  return PixelHash(b);
}

uint64_t Lines(int type, int antialias, int count) {
  Bitmap b(Patterned(type, 250, 230, 3));
  Context c;
  ColourRecord colour = Rgb(250, 240, 10);
  // RasterLine takes no colour argument, so the colour has to be in the context before the loop.
  RasterSwapSecondColour(nullptr, c, &colour);
  c->antialias = antialias;
  std::mt19937 rng(111);
  std::uniform_int_distribution<int> at(-30, 280), d(-70, 70);
  for (int i = 0; i < count; ++i) {
    RasterPoint a{at(rng), at(rng)};
    RasterPoint e{a.x + d(rng), a.y + d(rng)};
    RasterLine(c, b, &a, &e);
  }
  return PixelHash(b);
}

// turns > 1 makes a self-intersecting star, where the rules differ.
uint64_t Star(int rule, int vertices, int opacity, int turns = 1) {
  const int n = 384;
  Bitmap b(Patterned(RASTER_RGB, n, n, 4));
  Context c;
  drawtest::SetUniform(c, Rgb(200, 30, 90), rule);
  RasterSetOpacity(c, opacity);
  std::vector<RasterPoint> p;
  // The centre is (199, 187) and the outer radius 211.2, so tips reach past the bitmap on every
  // side and the fill has to clip.
  double cx = n / 2.0 + 7, cy = n / 2.0 - 5, outer = n * 0.55, inner = n * 0.05;
  for (int i = 0; i < vertices; ++i) {
    // With 601 vertices and 200 turns each step is 200/601 of a circle, just under a third. The
    // two numbers share no factor, so every angle is still visited once.
    double a = 2 * M_PI * ((i * turns) % vertices) / vertices;
    double r = (i & 1) ? inner : outer;
    p.push_back({static_cast<int32_t>(cx + r * std::cos(a)), static_cast<int32_t>(cy + r * std::sin(a))});
  }
  EXPECT_EQ(RasterPolygon(c, b, p.data(), static_cast<int>(p.size())), 1);
  return PixelHash(b);
}

// The colour kernel along every row through a weight row, optionally with
// an opacity and the destination's transparency plane.
uint64_t ColourSpan(int type, int opacity, bool plane, uint32_t merge) {
  const int w = 301, h = 37;
  Bitmap b(Patterned(type, w, h, 5));
  if (plane) {
    b->transparency = RasterCreatePlane(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b->transparency->data[y * b->transparency->stride + x] = static_cast<uint8_t>(x * 7 + y * 3);
  }
  Context c;
  RasterSetOpacity(c, opacity);
  std::vector<uint8_t> weights(w);
  // The cast wraps, so weights climb and fall back along the row: entry 49 is 251, entry 50 is 256
  // and becomes 0.
  for (int i = 0; i < w; ++i) weights[size_t(i)] = static_cast<uint8_t>(i * 5 + (i >> 3));
  ColourRecord colour{}, given = Rgb(220, 150, 30);
  RasterColourForBitmap(&colour, b, &given);
  // The choice is made from the context, the bitmap and the weights, so opacity and transparency
  // plane have to be in place by now.
  ColourKernelFn kernel = RasterSelectColourKernel(c, b, weights.data());
  for (int y = 0; y < h; ++y) {
    // Start and length vary by row to reach different alignments and tails: row 14 starts at 4 and
    // runs 301 - 4 - 2 = 295 pixels.
    int x0 = y % 5, count = w - x0 - (y % 3);
    const uint8_t* wb = plane ? b->transparency->data + y * b->transparency->stride + x0 : nullptr;
    kernel(RasterPixelAddress(b, x0, y), 0, &colour, weights.data() + x0, wb, static_cast<uint8_t>(opacity),
           static_cast<uint32_t>(count), merge);
  }
  uint64_t hash = PixelHash(b);
  if (plane) {
    RasterFreePlane(b->transparency);
    // Cleared so that the bitmap does not keep a pointer to the freed plane.
    b->transparency = nullptr;
  }
  return hash;
}

uint64_t BlitHalf(int type, int opacity, int mode, int x, int y) {
  Bitmap dst(Patterned(type, 230, 190, 6));
  Bitmap src(Patterned(type, 210, 170, 7));
  Context c;
  c->mergeMode = mode;
  RasterSetOpacity(c, opacity);
  // Source and target sizes are equal, so nothing is scaled. At offset (17, -9) the top nine
  // source rows fall outside the target.
  EXPECT_NE(RasterBlit(c, dst, x, y, 210, 170, src, 0, 0, 210, 170, RASTER_OP_COPY), 0);
  return PixelHash(dst);
}

// The draw member is a plain function pointer, so the table's lambdas cannot capture. The name
// also decides, through BlendsRuns, whether a case is repeated at narrower widths.
struct Case {
  const char* name;
  uint64_t (*draw)();
  uint64_t expected;
};

// Cases that blend runs of bytes, drawn again at every narrower vector width.
bool BlendsRuns(const char* name) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  const std::string n = name;
  return n.rfind("fill", 0) == 0 || n.rfind("span", 0) == 0 || n.rfind("blit", 0) == 0 ||
         n == "ellipses rgb aa";
}

// The two 4000-vertex stars share one hash because a single turn does not cross itself, so both
// fill rules paint the same pixels. The crossed stars have different hashes.
const Case kCases[] = {
    {"fill rgb 128 whole", [] { return FillHalf(RASTER_RGB, 128, 0, 0, 203, 131); }, 0x4547802d8f4a4522ull},
    {"fill rgb 128 inner", [] { return FillHalf(RASTER_RGB, 128, 13, 7, 150, 99); }, 0x3b3390222aecddbbull},
    {"fill rgb 77 past edges", [] { return FillHalf(RASTER_RGB, 77, -9, -4, 250, 200); }, 0xf770e3dd8e5a86a0ull},
    {"fill grey 128", [] { return FillHalf(RASTER_GREY, 128, 5, 3, 190, 120); }, 0xedcfcb95d31843f8ull},
    {"fill cmyk 200", [] { return FillHalf(RASTER_CMYK, 200, 1, 1, 101, 60); }, 0x892419a22a69f469ull},
    {"ellipses rgb aa", [] { return Ellipses(RASTER_RGB, 1, 300); }, 0xa3519677e2937535ull},
    {"ellipses grey aa", [] { return Ellipses(RASTER_GREY, 1, 200); }, 0xe93a29852e2b2676ull},
    {"ellipses rgb aliased", [] { return Ellipses(RASTER_RGB, 0, 300); }, 0x6921a1f2a93d2601ull},
    {"lines rgb aa", [] { return Lines(RASTER_RGB, 1, 3000); }, 0xa87c6368ffb6c870ull},
    {"lines grey aa", [] { return Lines(RASTER_GREY, 1, 2000); }, 0x2f73ae116a52d3cbull},
    {"lines rgb aliased", [] { return Lines(RASTER_RGB, 0, 3000); }, 0x6985820b30ef54c9ull},
    {"star even-odd", [] { return Star(0, 4000, 255); }, 0x3d032e8215b10efaull},
    {"star winding", [] { return Star(1, 4000, 255); }, 0x3d032e8215b10efaull},
    {"star winding 128", [] { return Star(1, 600, 128); }, 0x288203249231e884ull},
    {"crossed star even-odd", [] { return Star(0, 601, 255, 200); }, 0x86022a44a3aa5e82ull},
    {"crossed star winding", [] { return Star(1, 601, 255, 200); }, 0x52915cbd686053f9ull},
    {"span rgb weights", [] { return ColourSpan(RASTER_RGB, 255, false, 0); }, 0x6cbedae0db4f5bf8ull},
    {"span rgb weights 100", [] { return ColourSpan(RASTER_RGB, 100, false, 0); }, 0x468c89f38331a882ull},
    {"span rgb two rows", [] { return ColourSpan(RASTER_RGB, 255, true, 0); }, 0xb028a4fc1b347963ull},
    {"span grey weights", [] { return ColourSpan(RASTER_GREY, 255, false, 0); }, 0x3923529e774d9603ull},
    {"span rgb add", [] { return ColourSpan(RASTER_RGB, 255, false, 1); }, 0xb815b703731a1f11ull},
    {"blit rgb 128", [] { return BlitHalf(RASTER_RGB, 128, 0, 0, 0); }, 0xd6b6ce13275126c3ull},
    {"blit rgb 128 offset", [] { return BlitHalf(RASTER_RGB, 128, 0, 17, -9); }, 0xc51e9ca6a9bc6145ull},
    {"blit grey 60", [] { return BlitHalf(RASTER_GREY, 60, 0, 3, 5); }, 0x9f87bb0ba4bf8742ull},
};

TEST(DrawingPixels, EveryCaseKeepsItsBytes) {
  // Passing -1 selects the widest width and returns it; passing a width selects that one.
  const int widest = RasterMergeLaneWidth(-1);
  for (int width = widest; width >= 0; --width) {
    ASSERT_EQ(RasterMergeLaneWidth(width), width);
    for (const Case& k : kCases) {
      if (width < widest && !BlendsRuns(k.name)) continue;
      SCOPED_TRACE(testing::Message() << k.name << " at lane width " << width);
      uint64_t got = k.draw();
      char text[32];
      // Spelled as in the table, so a failure shows the new value in the form the table holds.
      std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(got));
      EXPECT_EQ(got, k.expected) << k.name << " " << text;
    }
  }
  RasterMergeLaneWidth(-1);
}

// An antialiased ellipse filled with a callback's tile, where the callback
// itself draws antialiased ellipses (of other sizes) before it hands the
// tile over: the outer ellipse keeps its own mask and coverage while the
// inner ones draw, so it paints what it paints with a quiet callback.
bool g_drawInside = false;
RasterBitmap* StripedTile(uint32_t, uint32_t w, uint32_t h) {
  // The nested drawing uses its own bitmap and context, so only state inside the library could
  // disturb the outer ellipse.
  if (g_drawInside) {
    Bitmap other(Patterned(RASTER_RGB, 120, 90, 11));
    Context c;
    drawtest::SetUniform(c, Rgb(1, 2, 3));
    c->antialias = 1;
    for (int k = 0; k < 3; ++k) {
      c->position = {30 + 20 * k, 40};
      RasterEllipse(c, other, 17 + 31 * k, 11 + 23 * k);
    }
  }
  RasterBitmap* tile = RasterCreateBitmap(RASTER_RGB, static_cast<int>(w), static_cast<int>(h), 0, 0);
  // A failed allocation skips the loop and passes null back to the caller.
  for (uint32_t i = 0; tile && i < tile->imageSize; ++i) tile->bits[i] = static_cast<uint8_t>(i * 7 / 5);
  return tile;
}

uint64_t CallbackEllipses(bool drawInside) {
  g_drawInside = drawInside;
  Bitmap b(Patterned(RASTER_RGB, 160, 140, 12));
  Context c;
  FillStyle* s = RasterCreateFill(FILL_CALLBACK, 1, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                                  StripedTile, 0);
  s->callbackUser = 1;
  // Setting a style hands back the previous one, which is freed here.
  RasterFreeFill(RasterSetFillStyle(c, s));
  c->antialias = 1;
  // Each row is x, y, width, height. The last ellipse, 201 by 147, is larger than the bitmap and
  // must be clipped.
  const int sizes[][4] = {{80, 70, 90, 61}, {20, 30, 15, 9}, {150, 120, 201, 147}};
  for (const auto& e : sizes) {
    c->position = {e[0], e[1]};
    EXPECT_EQ(RasterEllipse(c, b, e[2], e[3]), 1);
  }
  g_drawInside = false;
  return PixelHash(b);
}

TEST(DrawingPixels, EllipseThroughCallbackDrawingEllipses) {
  // Each call sets the flag itself, so the order in which the two arguments are evaluated does not
  // matter.
  EXPECT_EQ(CallbackEllipses(true), CallbackEllipses(false));
}

// The hash sees a one-byte change anywhere, padding aside.
TEST(DrawingPixels, HashSeesEveryByte) {
  Bitmap b(Patterned(RASTER_RGB, 7, 3, 9));
  uint64_t before = PixelHash(b);
  // At three bytes a pixel, a row of 7 has bytes 0 to 20, so this is the last byte hashed.
  b->bits[2 * b->stride + 20] ^= 1;
  EXPECT_NE(PixelHash(b), before);
  b->bits[2 * b->stride + 20] ^= 1;
  EXPECT_EQ(PixelHash(b), before);
}

}  // namespace
