// Glyph bitmaps for downloading a font: boxes, rows, the empty space, the
// symbol face, the default character and failures that hand out nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fontman/fmintern.h"
#include "fontman/fmmetrics.h"
#include "fontman/type1.h"
#include "tests/fontman/draw/drawfixture.h"

namespace {

class Download : public DrawTest {
 protected:
  void TearDown() override {
    HmSetAllocHook(nullptr);
    DrawTest::TearDown();
  }
  struct Bitmap {
    BOOL ok = FALSE;
    RECT box{};
    HmHandle block = 0;
    void* bits = nullptr;
    DWORD bytes = 0;
    ~Bitmap() {
      if (block) HmUnlockFree(&block);
    }
    int Ink() const {
      int n = 0;
      for (DWORD i = 0; i < bytes; ++i)
        for (int b = 0; b < 8; ++b) n += (static_cast<const BYTE*>(bits)[i] >> b) & 1;
      return n;
    }
  };
  void Get(FontHandle f, UINT code, Bitmap* out, const XfMatrix* xf = nullptr) {
    out->ok = FmGetGlyphBitmap(f, code, &out->box, &out->block, &out->bits, &out->bytes, xf);
  }
};

// A glyph 17 pixels wide: rows of 4 bytes, the box from the glyph origin
// and the black box, 1 bits are ink.
TEST_F(Download, SeventeenPixelsWideTakeFourBytesARow) {
  Bitmap b;
  // The H's width grows with the height: start near 17 pixels.
  FontHandle probe = SelectOn(surface_, 40);
  Get(probe, 'H', &b);
  ASSERT_TRUE(b.ok);
  const int guess = 17 * 40 / std::max<LONG>(1, b.box.right - b.box.left);
  HmUnlockFree(&b.block);
  FmReleaseFont(probe);
  for (int height = guess - 4; height <= guess + 4; ++height) {
    FontHandle f = SelectOn(surface_, height);
    ASSERT_NE(f, 0);
    Get(f, 'H', &b);
    ASSERT_TRUE(b.ok);
    if (b.box.right - b.box.left == 17) break;
    HmUnlockFree(&b.block);
    FmReleaseFont(f);
  }
  ASSERT_NE(b.block, 0) << "no height gives an H 17 pixels wide";
  const LONG width = b.box.right - b.box.left, rows = b.box.top - b.box.bottom;
  EXPECT_EQ(width, 17);
  EXPECT_GT(rows, 0);
  EXPECT_EQ(b.bytes, DWORD(rows * 4));
  // Every row holds the H's two stems (two runs of ink), and nothing right
  // of column 16: the padding stays clear.
  const BYTE* bits = static_cast<const BYTE*>(b.bits);
  for (LONG r = 0; r < rows; ++r) {
    int runs = 0;
    bool last = false;
    for (int c = 0; c < 17; ++c) {
      const bool ink = bits[r * 4 + c / 8] & (0x80 >> (c % 8));
      runs += ink && !last;
      last = ink;
    }
    EXPECT_TRUE(runs == 2 || runs == 1) << "row " << r;
    EXPECT_EQ(bits[r * 4 + 2] & 0x7F, 0) << "row " << r;
    EXPECT_EQ(bits[r * 4 + 3], 0) << "row " << r;
  }
  EXPECT_GT(b.Ink(), 2 * rows);
}

// A space of a text face is an empty success; the same code of a face that
// is only a symbol face is rendered.
TEST_F(Download, SpaceOfATextFaceIsEmpty) {
  FontHandle f = SelectOn(surface_, 40);
  Bitmap b;
  Get(f, ' ', &b);
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.block, 0);
  EXPECT_EQ(b.bits, nullptr);
  EXPECT_EQ(b.bytes, 0u);
  EXPECT_EQ(b.box.left, 0);
  EXPECT_EQ(b.box.right, 0);

  ASSERT_TRUE(FmFaceAdd("DejaVu Sans", "", 0x40, true, false, true, FM_KIND_GDI, FM_STATE_CONFIRMED));
  const int symbol = FmFindFaceExact("DejaVu Sans");
  int symbolFace = -1;
  for (int i = 0; i < 400 && symbolFace < 0; ++i) {
    FmFaceRecord r;
    if (FmFaceRecordAt(i, &r) && std::strcmp(r.name, "DejaVu Sans") == 0 && (r.flags & FM_FR_PRINTER)) symbolFace = i;
  }
  ASSERT_GE(symbolFace, 0) << symbol;
  FontHandle s = FmSelectFace(surface_, symbolFace, FM_STYLE_REGULAR, 40, nullptr, 0, FALSE);
  ASSERT_NE(s, 0);
  Bitmap sym;
  Get(s, ' ', &sym);
  ASSERT_TRUE(sym.ok);
  EXPECT_NE(sym.block, 0);
  EXPECT_GT(sym.bytes, 0u);
  EXPECT_GT(sym.box.top, 0);
}

// A code outside the font's range renders the default character, not the
// character of its low byte: two such codes give the same bitmap, and it is
// not the low byte's glyph.
TEST_F(Download, OutsideTheRangeIsTheDefaultCharacter) {
  FontHandle f = SelectOn(surface_, 40);
  ASSERT_FALSE(FmIsCharInFont(f, 0x1234));
  Bitmap outside, other, lowByte;
  Get(f, 0x1234, &outside);
  Get(f, 0x2541, &other);
  Get(f, 0x34, &lowByte);
  ASSERT_TRUE(outside.ok && other.ok && lowByte.ok);
  ASSERT_EQ(outside.bytes, other.bytes);
  EXPECT_EQ(std::memcmp(&outside.box, &other.box, sizeof(RECT)), 0);
  if (outside.bytes) EXPECT_EQ(std::memcmp(outside.bits, other.bits, outside.bytes), 0);
  EXPECT_TRUE(outside.bytes != lowByte.bytes || std::memcmp(&outside.box, &lowByte.box, sizeof(RECT)) != 0 ||
              std::memcmp(outside.bits, lowByte.bits, outside.bytes) != 0);
}

// The transform turns the glyph: a quarter turn exchanges the box's sides.
TEST_F(Download, TransformTurnsTheGlyph) {
  FontHandle f = SelectOn(surface_, 40);
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotate(&turn, 90000000);
  Bitmap plain, turned;
  Get(f, 'l', &plain);
  Get(f, 'l', &turned, &turn);
  ASSERT_TRUE(plain.ok && turned.ok);
  EXPECT_NEAR(plain.box.top - plain.box.bottom, turned.box.right - turned.box.left, 1);
  EXPECT_NEAR(plain.box.right - plain.box.left, turned.box.top - turned.box.bottom, 1);
}

// Missing outputs and failing allocations hand out nothing.
TEST_F(Download, FailuresHandOutNothing) {
  FontHandle f = SelectOn(surface_, 40);
  RECT box{};
  HmHandle block = 0;
  void* bits = nullptr;
  DWORD bytes = 0;
  EXPECT_FALSE(FmGetGlyphBitmap(f, 'A', nullptr, &block, &bits, &bytes, nullptr));
  EXPECT_FALSE(FmGetGlyphBitmap(0, 'A', &box, &block, &bits, &bytes, nullptr));
  HmSetAllocHook([](size_t) -> BOOL { return FALSE; });
  block = 0;
  EXPECT_FALSE(FmGetGlyphBitmap(f, 'A', &box, &block, &bits, &bytes, nullptr));
  EXPECT_EQ(block, 0);
  HmSetAllocHook(nullptr);
  Bitmap b;
  Get(f, 'A', &b);
  EXPECT_TRUE(b.ok);
}

// --- Type 1 faces, through a fake rasteriser -------------------------------------------

namespace type1fake {

FmAtmBox gBox{0, 0, 0, 0};
int gDraws = 0;

int BBox(HDC, int, int, int, const RECT*, LPCSTR, int, int, const FmAtmMatrix*, int mode, FmAtmBox* box, int) {
  if (box) *box = gBox;
  gDraws += mode != 0;
  return 1;
}
int Zero() { return 0; }
int gSelects = 0;
int Select(HDC, HFONT, int option, HFONT* previous) {
  ++gSelects;
  if (previous) *previous = nullptr;
  return option == 6 ? 1 : -1;
}
void* Load(LPCSTR name) { return std::strcmp(name, "ATM32T") == 0 ? &gBox : nullptr; }
void* Proc(void*, LPCSTR name) {
  if (std::strcmp(name, "ATMBBoxBaseXYShowText16") == 0) return reinterpret_cast<void*>(BBox);
  if (std::strcmp(name, "ATMSelectObject16") == 0) return reinterpret_cast<void*>(Select);
  if (std::strcmp(name, "ATMForceCreate16") == 0 || std::strcmp(name, "ATMForceExactWidth16") == 0)
    return reinterpret_cast<void*>(Zero);
  return nullptr;
}

}  // namespace type1fake

class DownloadType1 : public Download {
 protected:
  void SetUp() override {
    Download::SetUp();
    FmAtmLoader loader{type1fake::Load, type1fake::Proc};
    FmAtmSetLoader(&loader);
    ASSERT_TRUE(FmAtmLoad());
    ASSERT_TRUE(FmFaceAdd("Fake Type One", "", 0x40, false, false, false, FM_KIND_TYPE1, FM_STATE_CONFIRMED));
    face_ = FmFindFaceExact("Fake Type One");
    ASSERT_GE(face_, 0);
    type1fake::gDraws = 0;
  }
  void TearDown() override {
    FmAtmSetLoader(nullptr);
    Download::TearDown();
  }
  FontHandle Type1(int height) { return FmSelectFace(surface_, face_, FM_STYLE_REGULAR, height, nullptr, 0, FALSE); }
  int face_ = -1;
};

// The rasteriser's box gives the bitmap; too big a box or an effective
// size over 500 takes the text fallback (the font's cell).
TEST_F(DownloadType1, BoxOrTextFallback) {
  struct Case {
    int height;
    FmAtmBox box;
    bool fallback;
  } cases[] = {
      {40, {-2, 30, 18, -6}, false},
      {40, {0, 600, 600, 0}, true},  // 75 x 600 bytes: over 0x8000
      {600, {-2, 30, 18, -6}, true},
  };
  for (const Case& c : cases) {
    FontHandle f = Type1(c.height);
    ASSERT_NE(f, 0) << c.height;
    type1fake::gBox = c.box;
    type1fake::gDraws = 0;
    Bitmap b;
    Get(f, 'A', &b);
    ASSERT_TRUE(b.ok) << c.height;
    if (c.fallback) {
      TEXTMETRICA tm;
      ASSERT_TRUE(GetTextMetricsA(surface_->hdc, &tm));
      EXPECT_EQ(b.box.left, 0);
      EXPECT_EQ(b.box.right - b.box.left, b.box.right);
      EXPECT_GT(b.box.top, 0);
      EXPECT_LT(b.box.bottom, 0);
      EXPECT_EQ(type1fake::gDraws, 0);
      const LONG width = b.box.right, rows = b.box.top - b.box.bottom;
      EXPECT_EQ(b.bytes, DWORD((width + 15) / 16 * 2 * rows));
    } else {
      EXPECT_EQ(b.box.left, c.box.left);
      EXPECT_EQ(b.box.top, c.box.top);
      EXPECT_EQ(b.box.right, c.box.right);
      EXPECT_EQ(b.box.bottom, c.box.bottom);
      EXPECT_EQ(type1fake::gDraws, 1);
      EXPECT_EQ(b.bytes, DWORD((20 + 15) / 16 * 2 * 36));
      EXPECT_EQ(b.Ink(), 0);  // the fake draws nothing
    }
    FmReleaseFont(f);
  }
}

// Drawing a Type 1 face: a pure brush with an upright font goes through
// the platform's text output; a hatched one through the rasteriser, glyph
// by glyph as bitmaps painted with the brush.
TEST_F(DownloadType1, DrawingTakesTheRasteriserUnlessPlain) {
  DrawSurface* s = Memory(200, 100);
  FontHandle f = FmSelectFace(s, face_, FM_STYLE_REGULAR, 30, nullptr, 0, FALSE);
  ASSERT_NE(f, 0);
  std::vector<WORD> codes = Codes("AB");
  std::vector<POINT> at = Along(2, 20, 60, 30);
  Brush(s, RGB(255, 0, 0));
  ASSERT_TRUE(FmDrawCharRun(f, 2, codes.data(), at.data()));
  EXPECT_EQ(GdiTextOutCalls().size(), 1u);
  EXPECT_EQ(type1fake::gDraws, 0);

  GdiClearTextOutCalls();
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
  objects_.push_back(hatch);
  SelectObject(s->hdc, hatch);
  type1fake::gBox = FmAtmBox{0, -20, 16, 0};
  type1fake::gSelects = 0;
  ASSERT_TRUE(FmDrawCharRun(f, 2, codes.data(), at.data()));
  EXPECT_TRUE(GdiTextOutCalls().empty());
  EXPECT_EQ(type1fake::gDraws, 2);
  EXPECT_GE(type1fake::gSelects, 2);
}

}  // namespace
