// The 32-bit <-> 16-bit conversions of the drawing structures.
#include "bmx/metaconv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Design units become file units by dividing by 254 and truncating toward zero, so both 253 and
// -253 give 0. The result is held within -32767..32767, a symmetric range, so -40000 * 254 gives
// -32767 rather than -32768.
TEST(MetaConv, CoordinateRule) {
  struct Case {
    int32_t design;
    int16_t file;
  } cases[] = {{254, 1}, {-253, 0}, {-254, -1}, {253, 0}, {0, 0}, {2540000, 10000},
               // Beyond the 16-bit range the value is held, not wrapped.
               {32768 * 254, 32767}, {-40000 * 254, -32767}};
  for (const Case& c : cases) EXPECT_EQ(Dsn32To16(c.design), c.file) << c.design;
  EXPECT_EQ(Dsn16To32(1), 254);
  EXPECT_EQ(Dsn16To32(-32767), -32767 * 254);
  BOOL clamped = 0;
  // The largest input that still fits: 32767 * 254 + 253 truncates to 32767, so the flag stays
  // clear. One unit more, 32768 * 254, sets it.
  Dsn32To16Clamped(32767 * 254 + 253, &clamped);
  EXPECT_FALSE(clamped);
  Dsn32To16Clamped(32768 * 254, &clamped);
  EXPECT_TRUE(clamped);
}

// File angles are design angles divided by 100000, again truncated toward zero, so -99999 becomes
// 0. Each rectangle edge goes through the coordinate rule by itself, and the edges are not
// reordered: right ends at -2, below left at 1.
TEST(MetaConv, AnglesAndRectangles) {
  EXPECT_EQ(MetaAngle32To16(45000000), 450);
  EXPECT_EQ(MetaAngle16To32(450), 45000000);
  EXPECT_EQ(MetaAngle16To32(900), 90000000);
  EXPECT_EQ(MetaAngle32To16(-99999), 0);
  RECT r{254, 2540, -508, -254};
  MetaRect16 r16;
  MetaRect32To16(&r, &r16);
  EXPECT_EQ(r16.left, 1);
  EXPECT_EQ(r16.top, 10);
  EXPECT_EQ(r16.right, -2);
  EXPECT_EQ(r16.bottom, -1);
  RECT back;
  MetaRect16To32(&r16, &back);
  EXPECT_EQ(back.left, 254);
  EXPECT_EQ(back.right, -508);
  // A missing pointer leaves the destination alone.
  MetaRect16 untouched{7, 7, 7, 7};
  MetaRect32To16(nullptr, &untouched);
  EXPECT_EQ(untouched.left, 7);
}

// The linear elements become fixed point scaled by 65536 (0.5 gives 32768, -1.25 gives -81920),
// while elements 2 and 5 are offsets and are divided by 254.
TEST(MetaConv, MatrixFixedPoint) {
  XfMatrix m{{0.5, -1.25, 254000.0, 2.0, 1.0, -2540.0}};
  MetaMatrix16 f;
  MetaMatrix32To16(&m, &f);
  EXPECT_EQ(f.m[0], 32768);
  EXPECT_EQ(f.m[1], -81920);
  EXPECT_EQ(f.m[2], 1000);
  EXPECT_EQ(f.m[5], -10);
  XfMatrix back;
  MetaMatrix16To32(&f, &back);
  // Exact equality holds because the linear values are multiples of 1/65536 and the offsets are
  // multiples of 254, so nothing is lost to rounding.
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(back.m[i], m.m[i]) << i;
  XfMatrix t;
  // This variant rescales the offsets but leaves the linear elements as plain doubles, so 0.5
  // stays 0.5.
  MetaMatrixTranslation32To16(&m, &t);
  EXPECT_DOUBLE_EQ(t.m[2], 1000.0);
  EXPECT_DOUBLE_EQ(t.m[0], 0.5);
}

// Both rectangles shift by (-10, -5), which puts the source's left and bottom at 0, and the matrix
// offset absorbs the shift. Point (10, 5) first maps to (122.5, 3), and afterwards (0, 0) must map
// there too.
TEST(MetaConv, NormaliseSourceRectKeepsWherePointsLand) {
  RECT bitmap{10, 40, 50, 5};
  RECT source{10, 20, 30, 5};
  XfMatrix t{{2.0, 0.5, 100.0, -0.5, 3.0, -7.0}};
  auto map = [](const XfMatrix& m, double x, double y) {
    return std::pair<double, double>(m.m[0] * x + m.m[1] * y + m.m[2], m.m[3] * x + m.m[4] * y + m.m[5]);
  };
  auto before = map(t, 10, 5);
  MetaNormaliseSourceRect(&bitmap, &source, &t);
  EXPECT_EQ(source.left, 0);
  EXPECT_EQ(source.top, 15);
  EXPECT_EQ(source.right, 20);
  EXPECT_EQ(source.bottom, 0);
  EXPECT_EQ(bitmap.left, 0);
  EXPECT_EQ(bitmap.top, 35);
  auto after = map(t, 0, 0);
  EXPECT_DOUBLE_EQ(after.first, before.first);
  EXPECT_DOUBLE_EQ(after.second, before.second);

  RECT b2{10, 40, 50, 5}, s2{12, 30, 20, 8};
  XfMatrix t2{{1, 0, 0, 0, 1, 0}};
  // Here the bitmap's left and top are the origin, not its bottom. Both rectangles shift by (-10,
  // -40), bottom becomes 5 - 40 = -35, and the identity matrix gains the offset (10, 40).
  MetaNormaliseBitmapRect(&b2, &s2, &t2);
  EXPECT_EQ(b2.left, 0);
  EXPECT_EQ(b2.top, 0);
  EXPECT_EQ(b2.bottom, -35);
  EXPECT_EQ(s2.left, 2);
  EXPECT_DOUBLE_EQ(t2.m[2], 10);
  EXPECT_DOUBLE_EQ(t2.m[5], 40);
}

// Zeroing the whole record first gives unset fields a known value, which the byte comparisons of
// the round trips depend on.
FillRecord MakeFill(int type) {
  FillRecord f;
  memset(&f, 0, sizeof(f));
  FillSetI16(&f, FILL_OFF_TYPE, type);
  return f;
}

TEST(MetaConv, FillRoundTrips) {
  ColourRecord red{CLR_MODEL_RGB, 5, 0, {0, 0, 255, 0}};
  // Uniform: the colour survives, the parameters by the coordinate rule.
  FillRecord u = MakeFill(FILL_UNIFORM);
  ClrRecordStore(&red, u.bytes + 4);
  FillSetI32(&u, 16, 2540);
  // This value has to be converted as an angle: it becomes 450 and returns exactly, whereas the
  // coordinate rule would clamp it.
  FillSetI32(&u, 24, 45000000);
  uint8_t f16[kMetaFill16Max];
  ASSERT_TRUE(MetaFill32To16(&u, f16));
  EXPECT_EQ(MetaFillSize16(f16), 24);
  FillRecord back;
  ASSERT_TRUE(MetaFill16To32(f16, &back));
  EXPECT_EQ(memcmp(back.bytes, u.bytes, 32), 0);

  // A type-8 bitmap fill comes back as type 7, its fields kept.
  FillRecord b = MakeFill(FILL_MONOBITMAP2);
  FillSetI32(&b, 4, 77);
  FillSetI32(&b, 8, 254 * 30);
  FillSetI32(&b, 12, 254 * 40);
  FillSetI16(&b, 16, 50);
  ClrRecordStore(&red, b.bytes + 24);
  ASSERT_TRUE(MetaFill32To16(&b, f16));
  EXPECT_EQ(MetaFillSize16(f16), 52);
  ASSERT_TRUE(MetaFill16To32(f16, &back));
  EXPECT_EQ(FillType(&back), FILL_MONOBITMAP1);
  EXPECT_EQ(FillGetI32(&back, 4), 77);
  EXPECT_EQ(FillGetI32(&back, 8), 254 * 30);
  EXPECT_EQ(FillGetI16(&back, 16), 50);
  EXPECT_EQ(memcmp(back.bytes + 24, b.bytes + 24, 12), 0);

  // A fountain: kind, stops; centre offsets are percentages and pass as they are.
  FillRecord g = MakeFill(FILL_FOUNTAIN);
  FillSetI16(&g, FOUNT_OFF_SUBTYPE, FOUNTAIN_RADIAL);
  FillSetI32(&g, FOUNT_OFF_CENTREX, 25);
  FillSetI32(&g, FOUNT_OFF_CENTREY, -30);
  FillSetI32(&g, FOUNT_OFF_ANGLE, 9000000);
  FillSetI16(&g, FOUNT_OFF_COLOURCOUNT, 2);
  ClrRecordStore(&red, g.bytes + FOUNT_OFF_COLOURS);
  FillSetI32(&g, FOUNT_OFF_COLOURS + 12, 0);
  ClrRecordStore(&red, g.bytes + FOUNT_OFF_COLOURS + 16);
  FillSetI32(&g, FOUNT_OFF_COLOURS + 28, 100);
  ASSERT_TRUE(MetaFill32To16(&g, f16));
  // The file form takes 28 bytes plus 14 for each colour stop, 56 for these two. A 32-bit stop
  // takes 16 bytes: a 12-byte colour, then its position at +12.
  EXPECT_EQ(MetaFillSize16(f16), 2 * 14 + 28);
  ASSERT_TRUE(MetaFill16To32(f16, &back));
  EXPECT_EQ(memcmp(back.bytes, g.bytes, MetaFillSize32(&g)), 0);

  // Types without a conversion leave the destination untouched.
  FillRecord t = MakeFill(FILL_TEXTURE);
  memset(f16, 0xAB, sizeof(f16));
  EXPECT_FALSE(MetaFill32To16(&t, f16));
  EXPECT_EQ(f16[0], 0xAB);
}

TEST(MetaConv, FillSizes) {
  struct Case {
    int type;
    int s16, s32;
  } cases[] = {{1, 24, 32}, {6, 16, 18}, {7, 52, 64}, {8, 52, 64}, {9, 52, 48}, {10, 32, 48}, {11, 232, 252}, {3, 2, 4}};
  for (const Case& c : cases) {
    FillRecord f = MakeFill(c.type);
    // Two bytes holding the type are enough for these fills, whose sizes are fixed. A fountain is
    // not in the table because its size also depends on its stop count.
    uint8_t f16[2] = {static_cast<uint8_t>(c.type), 0};
    EXPECT_EQ(MetaFillSize16(f16), c.s16) << c.type;
    EXPECT_EQ(MetaFillSize32(&f), c.s32) << c.type;
  }
  // With no record the answer is a large fixed size. 1442 equals 28 + 101 * 14, the file size of a
  // fountain with 101 stops.
  EXPECT_EQ(MetaFillSize16(nullptr), 1442);
  EXPECT_EQ(MetaFillSize32(nullptr), 1668);
}

// The first value fills the low 18 bits and the second the 11 bits above them, so two full inputs
// give 29 set bits, 0x1FFFFFFF.
TEST(MetaConv, PackBits29) {
  uint32_t w = MetaPackBits29(0x3FFFF, 0x7FF);
  EXPECT_EQ(w, 0x1FFFFFFFu);
  w = MetaPackBits29(5, 0x401);  // g bit 0 -> bit 18, g bit 10 -> bit 28
  EXPECT_EQ(w, 5u | (1u << 18) | (1u << 28));
  uint32_t v = 0, g = 0;
  MetaUnpackBits29(w, &v, &g);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(g, 0x401u);
}

TEST(MetaConv, PointArraysAndPaths) {
  // {count 2, word 9, points, types}
  uint8_t a32[4 + 2 * 8 + 2] = {2, 0, 9, 0};
  int32_t pts[4] = {254, -508, 2540, 0};
  // Coordinates are written byte by byte, low byte first, after the 4-byte header.
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) a32[4 + i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(pts[i]) >> (8 * b));
  a32[20] = 0x00;
  a32[21] = 0x48;
  HmHandle h16 = MetaPointArray32To16(a32, sizeof(a32));
  ASSERT_NE(h16, 0u);
  // A point shrinks from 9 bytes to 5: two 16-bit coordinates and a type byte. The types follow
  // the points, so the second one is at 4 + 2 * 4 + 1 = 13.
  EXPECT_EQ(HmGetSize(h16), 2u * 5 + 4);
  auto* p16 = static_cast<uint8_t*>(HmLock(h16, 0));
  EXPECT_EQ(p16[4], 1);
  EXPECT_EQ(static_cast<int8_t>(p16[6]), -2);
  EXPECT_EQ(p16[13], 0x48);
  HmHandle h32 = MetaPointArray16To32(p16, HmGetSize(h16));
  ASSERT_NE(h32, 0u);
  // The blocks match byte for byte because the coordinates are multiples of 254 and the header's
  // second word is carried through both ways.
  EXPECT_EQ(memcmp(HmLock(h32, 0), a32, sizeof(a32)), 0);
  // The caller owns the returned handles and must free them.
  HmFree(h16);
  HmFree(h32);
  // A block shorter than its count is refused.
  EXPECT_EQ(MetaPointArray32To16(a32, 10), 0u);

  // Path record 32-bit: i32 size, u16 count, u16 offset (count + 8), types, points.
  uint8_t p[12 + 2 + 16] = {};
  p[0] = 254;  // size 254
  p[4] = 2;
  p[6] = 10;
  p[8] = 0x00;
  p[9] = 0x40;
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) p[10 + i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(pts[i]) >> (8 * b));
  HmHandle q16 = MetaPath32To16(p, 28);
  ASSERT_NE(q16, 0u);
  EXPECT_EQ(HmGetSize(q16), 2u * 5 + 9);
  auto* r = static_cast<uint8_t*>(HmLock(q16, 0));
  EXPECT_EQ(r[0], 1);
  // The offset to the points is recomputed for each form, not copied: count + 7 = 9 in the file
  // and count + 8 = 10 in the 32-bit record.
  EXPECT_EQ(r[4], 2 + 7);
  HmHandle q32 = MetaPath16To32(r, HmGetSize(q16));
  ASSERT_NE(q32, 0u);
  EXPECT_EQ(HmGetSize(q32), 2u * 9 + 12);
  // Header, types and points end at byte 26, so this also requires the next two bytes of the
  // result to be zero, as they are in the input.
  EXPECT_EQ(memcmp(HmLock(q32, 0), p, 28), 0);
  HmFree(q16);
  HmFree(q32);
}

// Both destinations start uninitialised, so the converters must write the upper half themselves.
// Stale bytes there would show in the second short or in the long read back.
TEST(MetaConv, BlackAndWhiteColourNarrows) {
  ColourRecord bw{CLR_MODEL_BW, 5, 0, {}};
  ClrSetLong(&bw, 0x1234);
  ColourRecord c16, c32;
  MetaColour32To16(&bw, &c16);
  EXPECT_EQ(ClrGetShort(&c16, 0), 0x1234);
  EXPECT_EQ(ClrGetShort(&c16, 2), 0);
  MetaColour16To32(&c16, &c32);
  EXPECT_EQ(ClrGetLong(&c32), 0x1234);
}

}  // namespace
