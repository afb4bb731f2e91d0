/*
 * Tests how glyph outlines become parallel arrays of points and flag bytes, at two levels. The
 * NativeOutline tests assemble the records GetGlyphOutlineA would return and feed them straight to
 * FmConvertNativeOutline, so exact coordinates and flags can be checked without a font. The
 * GlyphOutlines tests select real fonts, call FmGetGlyphOutline or FmCopyGlyphOutline, and check
 * contour counts, extents and shifts, in two cases against FreeType's reading of the font file.
 * The top two bits of a flag byte separate start, line end, curve end and control points, and both
 * ends of a contour carry the closed mark, hence the repeated check for twice as many closed
 * points as contours.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fontman/fmoutbuf.h"
#include "fontman/fmoutline.h"
#include "tests/fontman/fmfixture.h"

namespace {

// Builds GetGlyphOutlineA's native records.
struct NativeBuilder {
  std::vector<BYTE> bytes;
  // Byte offset of the current contour's header. Contour sets it and End patches the size there,
  // so Curve must follow a Contour.
  size_t header = 0;
  // Low byte first, the order in which Windows lays out these structures: 0x12345678 is stored as
  // 78 56 34 12.
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  void Put16(uint16_t v) {
    bytes.push_back(static_cast<BYTE>(v));
    bytes.push_back(static_cast<BYTE>(v >> 8));
  }
  // A 16.16 FIXED written as one 32-bit number, which puts the fraction word before the integer
  // word. The integer word holds the floor: -2.75 becomes 0xFFFD4000, that is -3 plus a fraction
  // of 0.25. The step through int32_t is needed because converting a negative double straight to
  // an unsigned type is undefined.
  void Fixed(double v) { Put32(static_cast<uint32_t>(static_cast<int32_t>(v * 65536))); }
  void Contour(double x, double y) {
    header = bytes.size();
    // Placeholder for the contour's size, which End fills in. With the type and the start point
    // the header takes 16 bytes.
    Put32(0);
    Put32(24);
    Fixed(x);
    Fixed(y);
    End();
  }
  // Appends one curve record of 4 bytes plus 8 for each point, then lets the contour's size grow
  // to include it. A contour with a single one-point line is therefore 16 + 12 = 28 bytes.
  void Curve(uint16_t type, std::vector<std::pair<double, double>> pts) {
    Put16(type);
    Put16(static_cast<uint16_t>(pts.size()));
    for (auto& p : pts) {
      Fixed(p.first);
      Fixed(p.second);
    }
    End();
  }
  // Recomputes the size from the header to the end of the buffer, header included, so it can run
  // again after each added curve.
  void End() {
    uint32_t cb = static_cast<uint32_t>(bytes.size() - header);
    for (int i = 0; i < 4; ++i) bytes[header + i] = static_cast<BYTE>(cb >> (8 * i));
  }
};

// Owns the two arrays an outline call hands back and releases them with free, which accepts the
// null pointers of an empty glyph. Use a fresh object for each call, since a second call into the
// same one would lose the first arrays, and do not copy it, since both copies would free the same
// memory.
struct Outline {
  POINT* points = nullptr;
  BYTE* flags = nullptr;
  int count = 0;
  ~Outline() {
    std::free(points);
    std::free(flags);
  }
  // Counts start nodes, one for each contour.
  int Contours() const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += (flags[i] & FM_NODE_MASK) == FM_NODE_START;
    return n;
  }
  int Closed() const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += (flags[i] & FM_PT_CLOSED) != 0;
    return n;
  }
};

TEST(NativeOutline, QuadraticSplineOfThreePointsBecomesTwoCubics) {
  NativeBuilder b;
  b.Contour(0, 0);
  b.Curve(TT_PRIM_QSPLINE, {{30, 60}, {90, 60}, {120, 0}});
  FmOutlineBuf buf;
  ASSERT_TRUE(FmConvertNativeOutline(b.bytes.data(), b.bytes.size(), &buf));
  // start, two cubic segments, closing line back to the start.
  ASSERT_EQ(buf.count, 8);
  // The implied point between the controls is (60,60). Each quadratic is raised to a cubic whose
  // controls lie two thirds of the way from its ends to the quadratic control: from (0,0) towards
  // (30,60) gives (20,40), from (60,60) towards it gives (40,60). The second half gives (80,60)
  // and (100,40) in the same way.
  const POINT expected[] = {{0, 0}, {20, 40}, {40, 60}, {60, 60}, {80, 60}, {100, 40}, {120, 0}, {0, 0}};
  const BYTE kinds[] = {0x00, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0x40};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(buf.points[i].x, expected[i].x) << i;
    EXPECT_EQ(buf.points[i].y, expected[i].y) << i;
    EXPECT_EQ(buf.flags[i] & 0xC0, kinds[i]) << i;
  }
  // The shared end is the midpoint of the two control points, and a smooth
  // joint; both ends of the contour carry 0x08.
  EXPECT_EQ(buf.flags[3], 0x94);
  EXPECT_EQ(buf.flags[0] & 0x08, 0x08);
  EXPECT_EQ(buf.flags[7], 0x48);
  FmOutlineFree(&buf);
}

TEST(NativeOutline, StartsRoundAndEmptyContoursVanish) {
  NativeBuilder b;
  b.Contour(5, 5);  // no curves: replaced by the next start
  b.Contour(-2.75, 2.75);
  b.Curve(TT_PRIM_LINE, {{10, -3.5}, {10, 10}});
  b.Contour(1, 1);  // a last contour without curves is dropped
  FmOutlineBuf buf;
  ASSERT_TRUE(FmConvertNativeOutline(b.bytes.data(), b.bytes.size(), &buf));
  // Only the middle contour survives: its start, two line points and the closing point.
  ASSERT_EQ(buf.count, 4);
  EXPECT_EQ(buf.points[0].x, -3);  // rounded to the nearest
  EXPECT_EQ(buf.points[0].y, 3);
  // The integer word of -3.5 is -4, because the fraction always counts upwards. Taking that word
  // alone rounds down, unlike the start point, which is rounded to the nearest.
  EXPECT_EQ(buf.points[1].y, -4);  // curve points keep their integer part
  EXPECT_EQ(buf.points[3].x, -3);  // closing point at the start
  // An inner line end: the closed bit 0x08 is absent.
  EXPECT_EQ(buf.flags[1], 0x44);
  FmOutlineFree(&buf);
}

TEST(NativeOutline, MalformedRecordsFail) {
  NativeBuilder ok;
  ok.Contour(0, 0);
  ok.Curve(TT_PRIM_LINE, {{1, 1}});
  std::vector<std::vector<BYTE>> bad;
  {
    auto v = ok.bytes;  // header size beyond the buffer
    // The low byte of the contour size, which was 28, the full length of the buffer.
    v[0] = 200;
    bad.push_back(v);
  }
  {
    auto v = ok.bytes;  // a curve claiming more points than it holds
    // The point count sits after the 16-byte header and the 2-byte curve type. Nine points would
    // need 72 bytes where only 8 follow.
    v[18] = 9;
    bad.push_back(v);
  }
  {
    NativeBuilder b;  // a spline of a single point
    b.Contour(0, 0);
    // A quadratic spline needs at least one control point and an end point.
    b.Curve(TT_PRIM_QSPLINE, {{1, 1}});
    bad.push_back(b.bytes);
  }
  bad.push_back(std::vector<BYTE>(ok.bytes.begin(), ok.bytes.begin() + 10));  // cut header
  for (size_t i = 0; i < bad.size(); ++i) {
    FmOutlineBuf buf;
    EXPECT_FALSE(FmConvertNativeOutline(bad[i].data(), bad[i].size(), &buf)) << i;
    // A failed conversion leaves the buffer empty, so there is nothing to free here.
    EXPECT_EQ(buf.points, nullptr);
    EXPECT_EQ(buf.count, 0);
  }
}

class GlyphOutlines : public FontManagerTest {};

TEST_F(GlyphOutlines, ContoursOfLetters) {
  FontHandle h = Select(1000);
  ASSERT_NE(h, 0);
  struct Case {
    char ch;
    int contours;
  } cases[] = {{'O', 2}, {'B', 3}, {'i', 2}, {'l', 1}, {'8', 3}, {'%', 5}};
  // The expected counts include holes: 'O' is an outer and an inner loop, '%' is two rings of two
  // loops and a bar.
  for (const Case& c : cases) {
    Outline o;
    ASSERT_TRUE(FmGetGlyphOutline(h, static_cast<BYTE>(c.ch), &o.points, &o.flags, &o.count)) << c.ch;
    EXPECT_EQ(o.Contours(), c.contours) << c.ch;
    EXPECT_EQ(o.Closed(), 2 * c.contours) << c.ch;
    ASSERT_GT(o.count, 0);
    EXPECT_EQ(o.flags[0] & 0x0A, 0x0A) << c.ch;  // first point, contour start
  }
  FmReleaseFont(h);
}

TEST_F(GlyphOutlines, SpaceHasNoContours) {
  FontHandle h = Select(1000);
  Outline o;
  // Preset to -1 to show that the call itself writes the 0. An empty glyph is a success with null
  // arrays, not a failure.
  o.count = -1;
  ASSERT_TRUE(FmGetGlyphOutline(h, ' ', &o.points, &o.flags, &o.count));
  EXPECT_EQ(o.count, 0);
  EXPECT_EQ(o.points, nullptr);
  EXPECT_EQ(o.flags, nullptr);
  FmReleaseFont(h);
}

TEST_F(GlyphOutlines, RefusesBadArguments) {
  FontHandle h = Select(1000);
  Outline o;
  EXPECT_FALSE(FmGetGlyphOutline(0, 'A', &o.points, &o.flags, &o.count));
  // One past the last slot, as handles run from 1 to 20.
  EXPECT_FALSE(FmGetGlyphOutline(21, 'A', &o.points, &o.flags, &o.count));
  EXPECT_FALSE(FmGetGlyphOutline(h, 'A', nullptr, &o.flags, &o.count));
  EXPECT_FALSE(FmGetGlyphOutline(h, 0x1234, &o.points, &o.flags, &o.count));  // outside the range
  FmReleaseFont(h);
  EXPECT_FALSE(FmGetGlyphOutline(h, 'A', &o.points, &o.flags, &o.count));  // released
}

// Every glyph of the font: each contour starts with a start node, ends on
// its start point, holds Bezier segments of two controls and an end, and
// agrees with the font file in its number of contours and its extent.
TEST_F(GlyphOutlines, EveryGlyphAgreesWithTheFontFile) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  FontHandle h = Select(1000);
  ASSERT_NE(h, 0);
  // The same em height as the selection, so both outlines are in the same units once FreeType's
  // 26.6 coordinates are divided by 64.
  FT_Set_Pixel_Sizes(face, 0, 1000);
  for (int code = 33; code < 127; ++code) {
    Outline o;
    ASSERT_TRUE(FmGetGlyphOutline(h, static_cast<UINT>(code), &o.points, &o.flags, &o.count)) << code;
    ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_NO_BITMAP), 0);
    // Contours of a single point (anchors some glyphs carry) are no shapes.
    const FT_Outline& ft = face->glyph->outline;
    int shapes = 0;
    double fxMin = 1e9, fxMax = -1e9, fyMin = 1e9, fyMax = -1e9;
    // FreeType stores the index of each contour's last point, so the next contour begins one after
    // it. The increment reads the old c before stepping on.
    for (int c = 0, first = 0; c < ft.n_contours; first = ft.contours[c++] + 1) {
      if (ft.contours[c] == first) continue;
      ++shapes;
      for (int i = first; i <= ft.contours[c]; ++i) {
        fxMin = std::min(fxMin, ft.points[i].x / 64.0), fxMax = std::max(fxMax, ft.points[i].x / 64.0);
        fyMin = std::min(fyMin, ft.points[i].y / 64.0), fyMax = std::max(fyMax, ft.points[i].y / 64.0);
      }
    }
    EXPECT_EQ(o.Contours(), shapes) << code;
    EXPECT_EQ(o.Closed(), 2 * shapes) << code;
    // start is the index of the current contour's start node, -1 before the first; controls counts
    // the control points still waiting for their curve end.
    int start = -1, controls = 0;
    LONG minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (int i = 0; i < o.count; ++i) {
      BYTE kind = o.flags[i] & FM_NODE_MASK;
      EXPECT_EQ(o.flags[i] & FM_PT_CORNER, 0);
      if (kind == FM_NODE_START) {
        if (start >= 0) {
          // A new start node means the point before it closed the previous contour, so it must lie
          // on that contour's start.
          EXPECT_EQ(o.points[i - 1].x, o.points[start].x) << code;
        }
        start = i;
        // A contour must not break off in the middle of a curve.
        EXPECT_EQ(controls, 0);
      } else if (kind == FM_NODE_CONTROL) {
        ++controls;
      } else {
        // A curve end follows exactly two controls, a line end none.
        EXPECT_EQ(controls, kind == FM_NODE_CURVE ? 2 : 0) << code << " at " << i;
        controls = 0;
        // Every end point is on the curve but the closing line point (0x48).
        if (!(kind == FM_NODE_LINE && (o.flags[i] & FM_PT_CLOSED))) {
          EXPECT_NE(o.flags[i] & FM_PT_ONCURVE, 0);
        }
      }
      minX = std::min(minX, o.points[i].x), maxX = std::max(maxX, o.points[i].x);
      minY = std::min(minY, o.points[i].y), maxY = std::max(maxY, o.points[i].y);
    }
    // With no points, start is still -1 and the array must not be read. The last contour has no
    // following start node to trigger the check above, so its closing point is compared here.
    if (o.count) {
      EXPECT_EQ(o.points[o.count - 1].x, o.points[start].x) << code;
      EXPECT_EQ(o.points[o.count - 1].y, o.points[start].y) << code;
      // Both extents take in control points as well as points on the curve; the tolerance of one
      // unit absorbs rounding.
      EXPECT_NEAR(minX, fxMin, 1) << code;
      EXPECT_NEAR(maxX, fxMax, 1) << code;
      EXPECT_NEAR(minY, fyMin, 1) << code;  // y up: descenders below 0
      EXPECT_NEAR(maxY, fyMax, 1) << code;
    }
  }
  FmReleaseFont(h);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST_F(GlyphOutlines, TransformedSelectionGivesTheSameOutline) {
  XfMatrix twice;
  XfSetIdentity(&twice);
  XfScaleAbout(&twice, 2, 2, 0, 0);
  FontHandle plain = Select(1000);
  FontHandle scaled = Select(1000, FM_STYLE_REGULAR, &twice);
  ASSERT_NE(plain, 0);
  ASSERT_NE(scaled, 0);
  ASSERT_NE(plain, scaled);
  Outline a, b;
  ASSERT_TRUE(FmGetGlyphOutline(plain, 'G', &a.points, &a.flags, &a.count));
  ASSERT_TRUE(FmGetGlyphOutline(scaled, 'G', &b.points, &b.flags, &b.count));
  ASSERT_EQ(a.Contours(), b.Contours());
  LONG topA = 0, topB = 0;
  for (int i = 0; i < a.count; ++i) topA = std::max(topA, a.points[i].y);
  for (int i = 0; i < b.count; ++i) topB = std::max(topB, b.points[i].y);
  // Outlines come back in the units of the requested height, so the doubling transform must not
  // show. The tolerance of 3 leaves room for the rounding of two differently sized realisations.
  EXPECT_NEAR(topA, topB, 3);
  FmReleaseFont(plain);
  FmReleaseFont(scaled);
}

TEST_F(GlyphOutlines, PositionShiftsTheOutline) {
  FontHandle plain = Select(1000);
  FontHandle sub = Select(1000, FM_STYLE_REGULAR | FM_POS_SUBSCRIPT);
  FontHandle sup = Select(1000, FM_STYLE_REGULAR | FM_POS_SUPERSCRIPT);
  LONG shift[2];
  ASSERT_TRUE(FmGetFontVector(sub, shift));
  EXPECT_EQ(shift[0], 0);
  EXPECT_EQ(shift[1], -200);
  ASSERT_TRUE(FmGetFontVector(sup, shift));
  EXPECT_EQ(shift[1], 500);
  // Returns the lowest y of 'H'. That letter stands on the baseline, so the result is the vertical
  // shift itself.
  auto bottom = [](FontHandle h) {
    Outline o;
    EXPECT_TRUE(FmGetGlyphOutline(h, 'H', &o.points, &o.flags, &o.count));
    LONG y = 1 << 30;
    for (int i = 0; i < o.count; ++i) y = std::min(y, o.points[i].y);
    return y;
  };
  EXPECT_NEAR(bottom(plain), 0, 1);
  EXPECT_NEAR(bottom(sub), -200, 1);  // half size, moved down
  EXPECT_NEAR(bottom(sup), 500, 1);
  FmReleaseFont(plain);
  FmReleaseFont(sub);
  FmReleaseFont(sup);
}

TEST_F(GlyphOutlines, LargeHeightsKeepTheirSize) {
  FontHandle h = Select(20000);
  ASSERT_NE(h, 0);
  Outline o;
  ASSERT_TRUE(FmGetGlyphOutline(h, 'H', &o.points, &o.flags, &o.count));
  // The expected top is 14580, and the allowed error of 40 is 0.2 percent of the height.
  LONG top = 0;
  for (int i = 0; i < o.count; ++i) top = std::max(top, o.points[i].y);
  // The cap height of the face is 0.729 em.
  EXPECT_NEAR(top, 20000 * 0.729, 40);
  FmReleaseFont(h);
}

TEST_F(GlyphOutlines, CopiesAreIndependentBlocksWithTheSameBytes) {
  FontHandle h = Select(500);
  HmHandle a = 0, b = 0;
  void* pa = nullptr;
  void* pb = nullptr;
  ASSERT_TRUE(FmCopyGlyphOutline(h, 'R', &a, &pa));
  ASSERT_TRUE(FmCopyGlyphOutline(h, 'R', &b, &pb));
  ASSERT_NE(a, b);
  ASSERT_NE(pa, pb);
  const BYTE* ba = static_cast<const BYTE*>(pa);
  // The copied block starts with the point count, low byte first. Points follow at offset 4 with 8
  // bytes each, then one flag byte for each point. For 10 points the coordinates fill bytes 4 to
  // 83, the flags 84 to 93, and the block measures 102 bytes.
  int count = ba[0] | ba[1] << 8;
  ASSERT_GT(count, 0);
  EXPECT_EQ(HmGetSize(a), static_cast<DWORD>(9 * count + 12));
  // Compares points and flags only, leaving out the first four bytes and the tail after the flags.
  EXPECT_EQ(std::memcmp(ba + 4, static_cast<const BYTE*>(pb) + 4, 9 * count), 0);
  Outline o;
  ASSERT_TRUE(FmGetGlyphOutline(h, 'R', &o.points, &o.flags, &o.count));
  ASSERT_EQ(o.count, count);
  for (int i = 0; i < count; ++i) {
    const BYTE* p = ba + 4 + 8 * i;
    // Rebuilds x from its low byte up. The top byte is widened to DWORD first so that the shift
    // cannot run into the sign bit of an int.
    EXPECT_EQ(static_cast<LONG>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24), o.points[i].x);
    EXPECT_EQ(ba[4 + 8 * count + i], o.flags[i]);
  }
  HmFree(a);
  HmFree(b);
  FmReleaseFont(h);
}

TEST_F(GlyphOutlines, SmallCapitalsTakeLowerCaseFromTheReducedFont) {
  FontHandle h = Select(1000, FM_STYLE_REGULAR | FM_CASE_REDUCED);
  ASSERT_NE(h, 0);
  FontHandle caps = Select(1000);
  auto top = [](FontHandle f, BYTE ch) {
    Outline o;
    EXPECT_TRUE(FmGetGlyphOutline(f, ch, &o.points, &o.flags, &o.count));
    LONG y = 0;
    for (int i = 0; i < o.count; ++i) y = std::max(y, o.points[i].y);
    return y;
  };
  LONG full = top(caps, 'A');
  EXPECT_NEAR(top(h, 'A'), full, 2);
  // A full height of 729 would give 583 in this integer arithmetic.
  EXPECT_NEAR(top(h, 'a'), full * 8 / 10, 3);  // a capital at 80%
  FmReleaseFont(h);
  FmReleaseFont(caps);
}

}  // namespace

// Type 1 symbol faces (the dingbats and the Greek symbol face) are read by
// character code through their built-in encoding: every code the file
// encodes gives that glyph's loops, as FreeType reads them from the file
// with the same encoding.  By name ('a' is no glyph name of either face)
// the letters would give nothing.  Skipped when the faces are not
// installed.
TEST_F(GlyphOutlines, Type1SymbolFacesAreReadByCode) {
  struct Case {
    const char* face;
    std::vector<const char*> files;  // the Type 1 files of the face, the first one found is read
  } cases[] = {
      {"D050000L", {"/usr/share/fonts/X11/Type1/D050000L.pfb", "/usr/share/fonts/type1/urw-base35/D050000L.t1"}},
      {"Standard Symbols PS",
       {"/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb", "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1"}},
  };
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  int checked = 0;
  for (const Case& c : cases) {
    const int index = FmFindFaceExact(c.face);
    FT_Face face = nullptr;
    // Keeps the first file that opens; a failed attempt resets the pointer so that the next path
    // is tried.
    for (const char* file : c.files)
      if (!face && FT_New_Face(lib, file, 0, &face)) face = nullptr;
    // The check needs the face both in the font manager's list and as a readable file. If only the
    // file was found, its FreeType face is still released.
    if (index < 0 || !face) {
      if (face) FT_Done_Face(face);
      continue;
    }
    ASSERT_FALSE(FT_IS_SFNT(face)) << c.face;
    FT_CharMap builtIn = nullptr;
    // Picks the font's own encoding explicitly, since FreeType prefers a Unicode map when it can
    // offer one, and that would look up other glyphs for these codes.
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM) builtIn = face->charmaps[i];
    ASSERT_NE(builtIn, nullptr) << c.face;
    FT_Set_Charmap(face, builtIn);
    FontHandle h = Select(1000, FM_STYLE_REGULAR, nullptr, index);
    ASSERT_NE(h, 0) << c.face;
    int letters = 0;
    for (UINT code = 0x21; code < 0x100; ++code) {
      const FT_UInt glyph = FT_Get_Char_Index(face, code);
      // Glyph 0 means the code is not encoded. Unscaled loading is enough because only the number
      // of contours is compared.
      if (!glyph || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP)) continue;
      const FT_Outline& ft = face->glyph->outline;
      int shapes = 0;
      // A contour counts only if its last index lies beyond its first, which leaves out
      // single-point contours.
      for (int k = 0, first = 0; k < ft.n_contours; first = ft.contours[k++] + 1) shapes += ft.contours[k] > first;
      Outline o;
      ASSERT_TRUE(FmGetGlyphOutline(h, code, &o.points, &o.flags, &o.count)) << c.face << " code " << code;
      EXPECT_EQ(o.Contours(), shapes) << c.face << " code " << code;
      EXPECT_EQ(o.Closed(), 2 * shapes) << c.face << " code " << code;
      letters += (code >= 'a' && code <= 'z' && shapes > 0);
    }
    EXPECT_EQ(letters, 26) << c.face;  // every letter's code holds a glyph
    ++checked;
    FmReleaseFont(h);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  // The test is skipped only if no face could be checked; one installed face is enough for a real
  // result.
  if (!checked) GTEST_SKIP() << "no Type 1 symbol face is installed";
}
