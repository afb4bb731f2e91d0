/*
 * Checks colour effects on single pixels, whole rows and loose RGB values, then lists that chain
 * them. An effect is created from a colour, a strength and a kind, and its own row function
 * changes the pixels in place. Lists take over the effects pushed on them and run them one after
 * another. An effect that is in no list has to be freed by its holder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "color/clreffect.h"
#include "tests/color/colourtest.h"

namespace {

class EffectTest : public ColourTest {};

struct Pixel {
  int r, g, b;
};

// Runs one effect over a one-pixel row. Row bytes are ordered blue, green, red, so the pixel is
// swapped on the way in and again on the way out. The effect belongs to this call and is freed
// before it returns.
Pixel Apply(int kind, int strength, const ColourRecord* colour, Pixel p, const ColourRecord* colour2 = nullptr) {
  ColourEffect* e = ClrFxCreateEx(colour, strength, kind, colour2);
  BYTE row[3] = {(BYTE)p.b, (BYTE)p.g, (BYTE)p.r};
  EXPECT_TRUE(e->row(e, row, 1));
  ClrFxFree(e);
  return Pixel{row[2], row[1], row[0]};
}

TEST_F(EffectTest, FactorFromStrength) {
  // The factor is a quarter of the strength, cut toward zero: 400 gives 100, 3 gives 0 and -999
  // gives -249. The ends are special: 1000 and above give 256, and -1000 gives -256 rather than
  // -250.
  const int cases[][2] = {{1000, 256}, {5000, 256}, {400, 100}, {-3, 0}, {3, 0}, {-1000, -256}, {-999, -249}, {0, 0}};
  for (const auto& c : cases) {
    ColourEffect* e = ClrFxCreate(nullptr, c[0], 0);
    EXPECT_EQ(e->factor, c[1]) << c[0];
    // The two weights add up to 256, so a negative factor makes this one larger than 256: for -256
    // it is 512.
    EXPECT_EQ(e->complement, 256 - c[1]);
    // Without a colour the first channel falls back to 128.
    EXPECT_EQ(e->colour1[0], 128);
    ClrFxFree(e);
  }
}

TEST_F(EffectTest, PixelsByKind) {
  ColourRecord red = ClrMakeRgb(255, 0, 0), black = ClrMakeRgb(0, 0, 0), mid = ClrMakeRgb(100, 50, 200);
  // Strengths go through the factor first. Half mix: 512 gives 128, and red becomes 255 * 128 /
  // 256 = 127. Darken: -80 gives -20, so 200 becomes 180 and 10 stops at 0. Add: 400 gives 100,
  // and green becomes 10 + 50 * 100 / 256 = 29.
  const struct {
    const char* what;
    int kind, strength;
    const ColourRecord* colour;
    Pixel in, want;
  } cases[] = {
      {"full mix is colour 1", 0, 1000, &mid, {1, 2, 3}, {100, 50, 200}},
      {"no mix", 0, 0, &mid, {1, 2, 3}, {1, 2, 3}},
      {"half mix", 0, 512, &red, {0, 100, 255}, {127, 50, 127}},
      {"limit", 1, 1000, &red, {200, 200, 200}, {200, 0, 0}},
      {"limit below zero", 1, 400, &black, {50, 90, 100}, {0, 0, 1}},
      {"invert", 3, 0, nullptr, {0, 100, 255}, {255, 155, 0}},
      {"darken", 4, -80, nullptr, {10, 200, 0}, {0, 180, 0}},
      {"brighten", 4, 400, nullptr, {10, 200, 0}, {110, 255, 100}},
      {"tint grey 128 toward black", 5, 0, &black, {128, 128, 128}, {127, 127, 127}},
      {"tint grey 0 toward black", 5, 0, &black, {0, 0, 0}, {1, 1, 1}},
      {"tint toward red", 5, 0, &red, {0, 0, 0}, {255, 1, 1}},
      {"heat map of black", 7, 0, nullptr, {0, 0, 0}, {255, 255, 255}},
      {"heat map of grey 31", 7, 0, nullptr, {31, 31, 31}, {0, 204, 255}},
      {"heat map shifted", 7, 4 * 69, nullptr, {0, 0, 0}, {102, 102, 204}},
      {"heat map between stops", 7, 0, nullptr, {50, 50, 50}, {51, 153, 229}},
      {"add", 2, 400, &mid, {250, 10, 10}, {255, 29, 88}},
      {"add with a negative factor saturates", 2, -400, &mid, {0, 0, 0}, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    Pixel got = Apply(c.kind, c.strength, c.colour, c.in);
    EXPECT_EQ(got.r, c.want.r) << c.what;
    EXPECT_EQ(got.g, c.want.g) << c.what;
    EXPECT_EQ(got.b, c.want.b) << c.what;
  }
}

TEST_F(EffectTest, InvertTwiceRestoresEveryByte) {
  std::vector<BYTE> row(256 * 3);
  // 7 is odd, so i * 7 takes each byte value once in every 256 bytes. The 768 bytes hold three
  // such runs, and as 256 is no multiple of 3, each value meets all three channels.
  for (size_t i = 0; i < row.size(); ++i) row[i] = (BYTE)(i * 7);
  std::vector<BYTE> before = row;
  ColourEffect* e = ClrFxCreate(nullptr, 0, CLR_FX_INVERT);
  e->row(e, row.data(), 256);
  EXPECT_NE(row, before);
  e->row(e, row.data(), 256);
  EXPECT_EQ(row, before);
  ClrFxFree(e);
}

TEST_F(EffectTest, BlendMapsRunFromColourOneToColourTwo) {
  ColourRecord black = ClrMakeRgb(0, 0, 0), white = ClrMakeRgb(255, 255, 255), red = ClrMakeRgb(255, 0, 0),
               blue = ClrMakeRgb(0, 0, 255);
  // Black to white maps a grey onto itself, so 0, 90 and 255 must come back unchanged.
  Pixel p = Apply(CLR_FX_BLEND_MAP, 0, &black, {0, 0, 0}, &white);
  EXPECT_EQ(p.r, 0);
  p = Apply(CLR_FX_BLEND_MAP, 0, &black, {255, 255, 255}, &white);
  EXPECT_EQ(p.g, 255);
  p = Apply(CLR_FX_BLEND_MAP, 0, &black, {90, 90, 90}, &white);
  EXPECT_EQ(p.b, 90);
  // Hue maps turn through the hue circle: half-way from red to blue is green
  // one way and magenta the other.
  p = Apply(CLR_FX_HUE_MAP_DOWN, 0, &red, {128, 128, 128}, &blue);
  // Grey 128 is slightly past the middle of the map, so the hue is only near magenta or green and
  // the checks use bounds instead of exact bytes.
  EXPECT_GT(p.r + p.b, 400) << p.r << " " << p.g << " " << p.b;
  p = Apply(CLR_FX_HUE_MAP_UP, 0, &red, {128, 128, 128}, &blue);
  EXPECT_GT(p.g, 200) << p.r << " " << p.g << " " << p.b;
}

TEST_F(EffectTest, ApplyToThreeValues) {
  ColourRecord mid = ClrMakeRgb(100, 50, 200);
  ColourEffect* e = ClrFxCreate(&mid, 1000, CLR_FX_MIX);
  // 500 and -5 lie outside the byte range. A full mix replaces them, so the results are exactly
  // the colour's own channels.
  int32_t r = 5, g = 500, b = -5;
  EXPECT_TRUE(ClrFxApplyToRgb(e, &r, &g, &b));
  EXPECT_EQ(r, 100);
  EXPECT_EQ(g, 50);
  EXPECT_EQ(b, 200);
  ClrFxFree(e);
}

TEST_F(EffectTest, ListsHoldTenEffectsAndOwnThem) {
  ColourEffectList* list = ClrFxListNew();
  for (int i = 0; i < kClrFxListMax; ++i) {
    // The strength doubles as an identity: after effects have been dropped it tells which ones are
    // left.
    ColourEffect* e = ClrFxCreate(nullptr, i, i % 2 ? CLR_FX_INVERT : CLR_FX_BRIGHTEN);
    e->tag = i % 3;
    ASSERT_TRUE(ClrFxListPush(list, e));
  }
  ColourEffect* extra = ClrFxCreate(nullptr, 0, 0);
  // A refused push does not take the effect over, so extra is still freed by hand below.
  EXPECT_FALSE(ClrFxListPush(list, extra));
  EXPECT_EQ(ClrFxListCount(list), 10);
  ClrFxFree(extra);
  ColourEffectList* copy = ClrFxListCopy(list);
  EXPECT_EQ(ClrFxListCount(copy), 10);
  // Copying a list clones its effects. If the pointers were shared, freeing both lists would free
  // each effect twice.
  EXPECT_NE(ClrFxListGet(copy, 3), ClrFxListGet(list, 3));
  ClrFxListDropTag(list, 1);  // effects 1, 4, 7
  ASSERT_EQ(ClrFxListCount(list), 7);
  const int kept[] = {0, 2, 3, 5, 6, 8, 9};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ClrFxListGet(list, i)->strength, kept[i]);
  EXPECT_EQ(ClrFxListGet(list, 7), nullptr);
  // Pop hands the effect back to the caller, who must free it.
  ColourEffect* popped = ClrFxListPop(list);
  EXPECT_EQ(popped->strength, 9);
  ClrFxFree(popped);
  // The pop left 6, so the list fills up at 10 and the rest is not added. The source list stays
  // the caller's to clear and free.
  ClrFxListAppend(list, copy);  // room for 4 of the 10
  EXPECT_EQ(ClrFxListCount(list), 10);
  ClrFxListClear(copy);
  EXPECT_EQ(ClrFxListCount(copy), 0);
  ClrFxListFree(copy);
  ClrFxListFree(list);
  // A null list counts as empty, refuses a push and can be freed.
  EXPECT_EQ(ClrFxListCount(nullptr), 0);
  EXPECT_FALSE(ClrFxListPush(nullptr, nullptr));
  ClrFxListFree(nullptr);
}

TEST_F(EffectTest, ChannelWiseLists) {
  ColourEffectList* list = ClrFxListNew();
  for (int kind : {0, 1, 3, 4, 2}) ClrFxListPush(list, ClrFxCreate(nullptr, 0, kind));
  EXPECT_TRUE(ClrFxListIsChannelWise(list));
  // These kinds work out a channel from more than its own input value, and one of them is enough
  // to fail the whole list. Each is popped and freed before the next, so only the kind under test
  // can cause the answer.
  for (int kind : {5, 7, 8, 9, 10}) {
    ClrFxListPush(list, ClrFxCreate(nullptr, 0, kind));
    EXPECT_FALSE(ClrFxListIsChannelWiseB(list)) << kind;
    ClrFxFree(ClrFxListPop(list));
  }
  ClrFxListFree(list);
}

TEST_F(EffectTest, ListsApplyInOrder) {
  ColourEffectList* list = ClrFxListNew();
  ClrFxListPush(list, ClrFxCreate(nullptr, 400, CLR_FX_BRIGHTEN));
  ClrFxListPush(list, ClrFxCreate(nullptr, 0, CLR_FX_INVERT));
  BYTE row[6] = {0, 100, 200, 10, 20, 30};
  EXPECT_TRUE(ClrFxListApplyToRow(list, row, 2));
  // Brighten adds 100 and stops at 255, then invert subtracts from 255: 0 goes to 100 and 155,
  // while 200 goes to 255 and 0. In the reverse order 0 would end at 255.
  const BYTE want[6] = {155, 55, 0, 145, 135, 125};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row[i], want[i]) << i;
  // Device colours come back in their model for CMYK, CMY and YIQ, as RGB
  // otherwise.
  ColourRecord cmyk = Rec(2, 0, 0, 0, 0), out;
  // No ink is white, which cannot get brighter, and inverting it gives black: 100 in the last
  // channel.
  EXPECT_TRUE(ClrFxListApplyToDeviceColour(list, &cmyk, &out));
  EXPECT_TRUE(SameBytes(out, Rec(2, 0, 0, 0, 100))) << Show(out);
  ColourRecord hsb = Hue(6, 0, 0, 0);
  EXPECT_TRUE(ClrFxListApplyToDeviceColour(list, &hsb, &out));
  EXPECT_TRUE(SameBytes(out, ClrMakeRgb(155, 155, 155))) << Show(out);
  ClrFxListFree(list);
}

}  // namespace
