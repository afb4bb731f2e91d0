// Tinted and transformed copies of fill and outline records.
#include <gtest/gtest.h>

#include <cstring>

#include "color/clreffect.h"
#include "color/clrfount.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxrecords.h"

namespace {

// A list that inverts every colour.
struct InvertList {
  ColourEffectList* list = ClrFxListNew();
  // The member initialiser has already made the list when this body runs, so the push has
  // somewhere to go. The effect is not freed here by itself; the destructor frees the list alone.
  InvertList() {
    ColourRecord black = ClrMakeRgb(0, 0, 0);
    ClrFxListPush(list, ClrFxCreateEx(&black, 1000, CLR_FX_INVERT, &black));
  }
  ~InvertList() { ClrFxListFree(list); }
};

// The offset counts bytes from the start of the record, so the same helper reaches a uniform
// colour, a bitmap colour or a fountain stop.
void PutColour(FillRecord* f, int off, const ColourRecord& c) { ClrRecordStore(&c, f->bytes + off); }
ColourRecord GetColour(const FillRecord* f, int off) {
  ColourRecord c;
  ClrRecordLoad(&c, f->bytes + off);
  return c;
}

// Builds a linear fountain with evenly spread stops. It needs at least 2 stops, because the
// spacing divides by stops - 1. Integer division drops fractions: 3 stops get red 0, 127 and 255
// at positions 0, 50 and 100, with blue fixed at 40.
FillRecord Fountain(int mode, int stops) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, FOUNTAIN_LINEAR);
  FillSetI16(&f, FOUNT_OFF_BLEND, mode);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, stops);
  for (int i = 0; i < stops; ++i) {
    int off = FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
    PutColour(&f, off, ClrMakeRgb(255 * i / (stops - 1), 0, 40));
    FillSetI32(&f, off + FOUNT_OFF_STOP_POSITION, 100 * i / (stops - 1));
  }
  return f;
}

TEST(FillRecords, SizesAreTheGdiutilsOnes) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  for (int type : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 99}) {
    FillSetI16(&f, FILL_OFF_TYPE, type);
    FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 3);
    EXPECT_EQ(UdxFillDataSize(&f), FillRecordSize(&f));
  }
  FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
  // Three stops must give 4 + 6 * 16 = 100 bytes. This pins the number itself, where the loop
  // above only compares two functions that could be wrong together.
  EXPECT_EQ(UdxFillDataSize(&f), 4 + (3 + 3) * 16);
  EXPECT_EQ(UdxFillDataSize(nullptr), 1668);
}

TEST(FillRecords, RainbowFountainsBecomeTwentyCustomStops) {
  InvertList fx;
  for (int mode : {1, 2}) {
    FillRecord src = Fountain(mode, 2);
    // The copy is taken before the call so that the comparison below can show the source record
    // was not written to.
    FillRecord before = src;
    FillRecord dst;
    // Filling the target with a non-zero pattern keeps stale zero bytes from passing for values
    // the call wrote.
    std::memset(&dst, 0xAB, sizeof dst);
    ASSERT_EQ(UdxTintFill(&src, &dst, fx.list), 1);
    EXPECT_EQ(std::memcmp(&src, &before, sizeof src), 0);
    EXPECT_EQ(FillType(&dst), FILL_FOUNTAIN);
    EXPECT_EQ(FillGetI16(&dst, FOUNT_OFF_BLEND), CLR_BLEND_CUSTOM);
    ASSERT_EQ(FountainColourCount(&dst), 20);
    for (int i = 0; i < 20; ++i) {
      int pos = FillGetI32(&dst, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i + FOUNT_OFF_STOP_POSITION);
      // Steps of 5 would put the last stop at 5 * 19 = 95, but the fountain has to end at 100, so
      // the final gap is 10 wide.
      EXPECT_EQ(pos, i == 19 ? 100 : 5 * i) << i;
    }
    // The header (subtype) is kept.
    EXPECT_EQ(FillGetI16(&dst, FOUNT_OFF_SUBTYPE), FOUNTAIN_LINEAR);
  }
}

TEST(FillRecords, DirectFountainTintsEveryStopInPlace) {
  InvertList fx;
  FillRecord src = Fountain(0, 3);
  FillRecord dst;
  ASSERT_EQ(UdxTintFill(&src, &dst, fx.list), 1);
  ASSERT_EQ(FountainColourCount(&dst), 3);
  // The third stop went in as red 255, blue 40. Inverting takes each part from 255, which gives 0
  // and 215. Index 2 holds red and index 0 holds blue.
  ColourRecord last = GetColour(&dst, FOUNT_OFF_COLOURS + 2 * FOUNT_COLOUR_ENTRY);
  EXPECT_EQ(last.model, CLR_MODEL_RGB);
  EXPECT_EQ(last.c[2], 0);    // red 255 inverted
  EXPECT_EQ(last.c[0], 215);  // blue 40 inverted
  EXPECT_EQ(FillGetI32(&dst, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + FOUNT_OFF_STOP_POSITION), 50);
}

TEST(FillRecords, TintByType) {
  InvertList fx;
  FillRecord src, dst;
  std::memset(&src, 0, sizeof src);
  FillSetI16(&src, FILL_OFF_TYPE, FILL_UNIFORM);
  PutColour(&src, FILL_OFF_UNIFORM_COLOUR, ClrMakeRgb(10, 20, 30));
  ASSERT_EQ(UdxTintFill(&src, &dst, fx.list), 1);
  ColourRecord c = GetColour(&dst, FILL_OFF_UNIFORM_COLOUR);
  EXPECT_EQ(c.c[2], 245);
  EXPECT_EQ(c.c[1], 235);

  // The source is reused from the uniform case, so the type has to be set again before the colours
  // of the new type mean anything.
  FillSetI16(&src, FILL_OFF_TYPE, FILL_MONOBITMAP2);
  PutColour(&src, FILL_OFF_MONO_FOREGROUND, ClrMakeRgb(0, 0, 0));
  PutColour(&src, FILL_OFF_MONO_BACKGROUND, ClrMakeRgb(255, 255, 255));
  ASSERT_EQ(UdxTintFill(&src, &dst, fx.list), 1);
  EXPECT_EQ(GetColour(&dst, FILL_OFF_MONO_FOREGROUND).c[2], 255);
  EXPECT_EQ(GetColour(&dst, FILL_OFF_MONO_BACKGROUND).c[2], 0);

  // PostScript, patterns and textures are copied as they are.
  for (int type : {FILL_POSTSCRIPT, FILL_COLORBITMAP, FILL_VECTOR, FILL_TEXTURE}) {
    // The pattern stays below 252, so each value fits a byte. The type is written after it and
    // therefore survives.
    for (int i = 2; i < 252; ++i) src.bytes[i] = static_cast<uint8_t>(i);
    FillSetI16(&src, FILL_OFF_TYPE, type);
    std::memset(&dst, 0, sizeof dst);
    ASSERT_EQ(UdxTintFill(&src, &dst, fx.list), 1);
    EXPECT_EQ(std::memcmp(dst.bytes, src.bytes, FillRecordSize(&src)), 0) << type;
  }
  // Types not listed tint to no fill.
  for (int type : {0, 3, 4, 5, 12, 300}) {
    FillSetI16(&src, FILL_OFF_TYPE, type);
    // The 77 shows that the 0 read back was stored by the call. An unlisted type still counts as
    // success.
    FillSetI16(&dst, FILL_OFF_TYPE, 77);
    ASSERT_EQ(UdxTintFill(&src, &dst, fx.list), 1);
    EXPECT_EQ(FillType(&dst), 0) << type;
  }
}

TEST(FillRecords, TransformScalesTheCellOfTiledFills) {
  XfMatrix m;
  XfSetIdentity(&m);
  XfSetLinear(&m, 2, 0, 0, 3);
  XfSetTranslation(&m, 1000, 1000);  // the translation does not move a size
  FillRecord src, dst;
  std::memset(&src, 0, sizeof src);
  FillSetI32(&src, FILL_OFF_CELL_WIDTH, 100);
  FillSetI32(&src, FILL_OFF_CELL_HEIGHT, 50);
  for (int type : {7, 8, 9, 10, 11}) {
    FillSetI16(&src, FILL_OFF_TYPE, type);
    ASSERT_EQ(UdxTransformFill(&src, &dst, &m), 1);
    // Type 8 is the one in this list whose cell keeps its size; the others go from 100 x 50 to 200
    // x 150.
    bool scaled = type != 8;
    EXPECT_EQ(FillGetI32(&dst, FILL_OFF_CELL_WIDTH), scaled ? 200 : 100) << type;
    EXPECT_EQ(FillGetI32(&dst, FILL_OFF_CELL_HEIGHT), scaled ? 150 : 50) << type;
  }
}

TEST(OutlineRecords, TransformFollowsTheMatrixUnlessNone) {
  XfMatrix m;
  XfSetIdentity(&m);
  XfSetLinear(&m, 2, 0, 0, 2);
  OutlineRecord none;
  OutlineRecordSetNone(&none);
  // A width of 77 would turn into 154 if the matrix were applied, so the byte comparison shows
  // that a "none" outline is copied unchanged.
  none.width = 77;
  OutlineRecord out;
  ASSERT_EQ(UdxTransformOutline(&none, &out, &m), 1);
  EXPECT_EQ(std::memcmp(&out, &none, sizeof out), 0);

  OutlineRecord pen;
  std::memset(&pen, 0, sizeof pen);
  pen.flags = OUTLINE_SOLID;
  pen.width = 100;
  XfSetIdentity(&pen.penMatrix);
  XfSetLinear(&pen.penMatrix, 1, 0, 0, 5);
  ASSERT_EQ(UdxTransformOutline(&pen, &out, &m), 1);
  EXPECT_EQ(out.flags, OUTLINE_SOLID | OUTLINE_SCALED);
  double m0, m3, m1, m4;
  XfGetLinear(&out.penMatrix, &m0, &m3, &m1, &m4);
  // The pen's own scale of 1 by 5 is multiplied by the matrix's 2 by 2, giving 2 and 10.
  EXPECT_DOUBLE_EQ(m0, 2);
  EXPECT_DOUBLE_EQ(m4, 10);
  EXPECT_EQ(pen.flags, OUTLINE_SOLID);  // the source is untouched
}

TEST(OutlineRecords, TintChangesOnlyTheColour) {
  InvertList fx;
  OutlineRecord pen;
  std::memset(&pen, 0, sizeof pen);
  pen.flags = OUTLINE_SOLID;
  pen.width = 12;
  pen.colour = ClrMakeRgb(255, 0, 0);
  OutlineRecord out;
  ASSERT_EQ(UdxTintOutline(&pen, &out, fx.list), 1);
  EXPECT_EQ(out.width, 12);
  EXPECT_EQ(out.colour.c[2], 0);
  EXPECT_EQ(out.colour.c[1], 255);
}

}  // namespace
