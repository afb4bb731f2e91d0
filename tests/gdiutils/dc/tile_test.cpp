// Pattern and client fills: bitmap checks, tile sizes and layout,
// mirroring, the texture's single tile, inverse drawing, and client
// contents that draw paths themselves.
#include "dcfixture.h"

#include "suite/runtime/hmem.h"
#include "suite/runtime/surfdraw.h"

using namespace gdutest;

namespace {

class TileTest : public DcTest {
 protected:
  // The clipping mask is set for the whole module, not per context. Without this, the 0 that one
  // test sets would reach the tests after it.
  void TearDown() override {
    GduSetClippingMask(3);
    DcTest::TearDown();
  }
};

// A two-colour bitmap block: bits set (background) in the left quarter, or
// a 4 x 4 checker; `short` leaves the rows past the block's end.
HmHandle MonoBitmap(int width, int height, bool checker, int missingBytes = 0) {
  // Rows are padded to whole 32-bit words: a width of 16 takes 4 bytes, 257 takes 36.
  int stride = ((width + 31) / 32) * 4;
  // The 48 bytes are a 40-byte header and two 4-byte colour entries. `missingBytes` shortens only
  // the block; the header still declares the full height.
  DWORD size = 48 + DWORD(stride) * height - missingBytes;
  HmHandle h = 0;
  void* mem = nullptr;
  if (!HmAllocLock(&h, &mem, size)) return 0;
  BYTE* b = static_cast<BYTE*>(mem);
  auto put32 = [&](int at, uint32_t v) { std::memcpy(b + at, &v, 4); };
  auto put16 = [&](int at, uint16_t v) { std::memcpy(b + at, &v, 2); };
  // The offsets are those of BITMAPINFOHEADER: its size, width, height, planes and bits per pixel.
  put32(0, 40);
  put32(4, width);
  put32(8, height);
  put16(12, 1);
  put16(14, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 falls in byte 1 with mask 0x20. The test
      // against `size` keeps the loop from writing past a shortened block.
      size_t at = 48 + size_t(y) * stride + x / 8;
      if (at < size && (checker ? ((x / 4 + y / 4) % 2) : (x < width / 4))) b[at] |= BYTE(0x80 >> (x % 8));
    }
  // The block is returned unlocked and belongs to the caller, who frees it with HmFree.
  HmUnlock(h);
  return h;
}

// The record stores the bitmap's handle, not its bits, so the bitmap has to live until the
// painting is done. Set bits take `bg` and clear bits `fg`.
FillRecord Pattern(HmHandle bitmap, int tileWidth, int tileHeight, COLORREF fg = RGB(200, 0, 0),
                   COLORREF bg = RGB(0, 0, 160)) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_MONOBITMAP1);
  FillSetI32(&f, 4, static_cast<int32_t>(bitmap));
  FillSetI32(&f, 8, tileWidth);
  FillSetI32(&f, 12, tileHeight);
  ColourRecord a = ClrMakeRgb(GetRValue(fg), GetGValue(fg), GetBValue(fg));
  ColourRecord b = ClrMakeRgb(GetRValue(bg), GetGValue(bg), GetBValue(bg));
  ClrRecordStore(&a, f.bytes + 24);
  ClrRecordStore(&b, f.bytes + 36);
  return f;
}

// Paints a rectangle in clip mode. The polygon repeats its first corner, hence 5 points, and the
// counts end with a 0.
int PaintClip(UdxGdiParams* p, FillRecord* f, const RECT& r) {
  PathPoint corners[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  int32_t counts[2] = {5, 0};
  return GduFillComplex(p, corners, 5, &r, &r, f, 1, counts, 1, 1);
}

TEST_F(TileTest, BitmapsBeyondTheLimitsOrTheirBlockAreRefused) {
  struct Case {
    int width, height, missing;
    // Each direction is tried at 256, which passes, and at 257, which is refused. A 16 x 16 bitmap
    // needs 48 + 64 = 112 bytes, so a block of 111 is already too short.
    int result;
  } cases[] = {{256, 16, 0, 1}, {257, 16, 0, 0}, {16, 256, 0, 1}, {16, 257, 0, 0}, {16, 16, 1, 0}, {16, 16, 40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 1000 + c.height);
    MemoryDC m(40, 40);
    UdxGdiParams p = Context(m.surface);
    HmHandle bitmap = MonoBitmap(c.width, c.height, true, c.missing);
    FillRecord f = Pattern(bitmap, 8, 8);
    RECT r{0, 0, 40, 40};
    EXPECT_EQ(c.result, PaintClip(&p, &f, r));
    // A refusal has to come before any painting, so the canvas is still white.
    if (!c.result) {
      EXPECT_EQ(RGB(255, 255, 255), m.At(20, 20));
    }
    HmFree(bitmap);
  }
}

TEST_F(TileTest, DeviceTileSizeSnapsToEight) {
  MemoryDC m(10, 10);
  int w, h;
  // With snapping on, 13 becomes 16 and 3 becomes 8. With it off, the sizes stay as they are,
  // except that a negative one loses its sign and 0 becomes 1.
  GduDeviceTileSize(m.surface, 13, 3, 1, &w, &h);
  EXPECT_EQ(16, w);
  EXPECT_EQ(8, h);
  GduDeviceTileSize(m.surface, 13, 3, 0, &w, &h);
  EXPECT_EQ(13, w);
  EXPECT_EQ(3, h);
  GduDeviceTileSize(m.surface, -20, 0, 0, &w, &h);
  EXPECT_EQ(20, w);
  EXPECT_EQ(1, h);
}

TEST_F(TileTest, OffsetsOfZeroAndHundredAreNone) {
  HmHandle bitmap = MonoBitmap(16, 16, true);
  std::vector<BYTE> pictures[3];
  int offsets[3] = {0, 100, 25};  // a quarter tile moves the checker by one square
  for (int k = 0; k < 3; ++k) {
    MemoryDC m(64, 64);
    UdxGdiParams p = Context(m.surface);
    FillRecord f = Pattern(bitmap, 16, 16);
    // The offset is a percentage of the tile. At 100 the pattern moves by one whole tile and falls
    // onto itself, so the picture must equal that of offset 0.
    FillSetI16(&f, 16, offsets[k]);
    RECT r{0, 0, 64, 64};
    ASSERT_EQ(1, PaintClip(&p, &f, r));
    pictures[k] = m.Pixels();
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
  EXPECT_FALSE(pictures[0] == pictures[2]);
  HmFree(bitmap);
}

TEST_F(TileTest, NegativeWidthMirrorsEveryTile) {
  HmHandle bitmap = MonoBitmap(16, 16, false);  // background in the left quarter
  for (int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    MemoryDC m(64, 32);
    UdxGdiParams p = Context(m.surface);
    FillRecord f = Pattern(bitmap, 16 * sign, 16);
    RECT r{0, 0, 64, 32};
    ASSERT_EQ(1, PaintClip(&p, &f, r));
    for (int tile = 0; tile < 4; ++tile) {
      // The background covers columns 0 to 3 of a tile, or 12 to 15 when mirrored. Columns 1 and
      // 14 lie inside these bands, so their colours swap with the sign.
      int left = tile * 16;
      EXPECT_EQ(sign > 0 ? RGB(0, 0, 160) : RGB(200, 0, 0), m.At(left + 1, 8));
      EXPECT_EQ(sign > 0 ? RGB(200, 0, 0) : RGB(0, 0, 160), m.At(left + 14, 8));
    }
  }
  HmFree(bitmap);
}

TEST_F(TileTest, NotCopyPenInvertsClipModeTiles) {
  HmHandle bitmap = MonoBitmap(16, 16, false);
  MemoryDC m(32, 32);
  UdxGdiParams p = Context(m.surface);
  SetROP2(m.dc, R2_NOTCOPYPEN);
  FillRecord f = Pattern(bitmap, 16, 16, RGB(200, 0, 0), RGB(0, 0, 160));
  RECT r{0, 0, 32, 32};
  // Black differs from the expected colour, so a tile that was not painted can't pass.
  m.Clear(RGB(0, 0, 0));
  ASSERT_EQ(1, GduPaintMonoPattern(&p, nullptr, 0, &r, &r, FILL_MONOBITMAP1, &f, 1, nullptr, 0));
  // Column 14 is outside the background quarter. Inverting (200,0,0) gives 255 - 200 = 55 and
  // twice 255.
  EXPECT_EQ(RGB(55, 255, 255), m.At(14, 8));  // where the foreground shows, inverted
  SetROP2(m.dc, R2_COPYPEN);
  HmFree(bitmap);
}

// ---------------------------------------------------------------------------
// Client contents.

struct Client {
  int calls = 0;
  bool drawPath = false;
  UdxGdiParams* context = nullptr;
  // Number of calls that are answered with drawing; -1 sets no limit.
  int stopAfter = -1;
};

// Paints the contents box (0,0)-(100,100) in two halves: red left, green
// right; with drawPath through the path renderer itself.
int32_t Contents(void* fill, uintptr_t surface, void* user) {
  Client* c = static_cast<Client*>(user);
  ++c->calls;
  // The call is counted before this check, so with stopAfter = 0 the first call already returns 0
  // and `calls` still ends at 1.
  if (c->stopAfter >= 0 && c->calls > c->stopAfter) return 0;
  DrawSurface* s = reinterpret_cast<DrawSurface*>(surface);
  // The contents get parameters of their own on the surface passed in. With drawPath the path
  // renderer is entered again while the outer fill is still running, so the outer context must not
  // be reused here.
  UdxGdiParams nested;
  UdxGdiParamsInit(&nested, s, nullptr);
  Path left, right;
  left.Rect(0, 100, 50, 0);
  right.Rect(50, 100, 100, 0);
  FillRecord red = Uniform(RGB(255, 0, 0)), green = Uniform(RGB(0, 255, 0));
  if (c->drawPath) {
    GduDrawPath(&nested, left.Count(), left.points.data(), left.types.data(), &red, nullptr, 0, nullptr, nullptr);
    GduDrawPath(&nested, right.Count(), right.points.data(), right.types.data(), &green, nullptr, 0, nullptr, nullptr);
  } else {
    HBRUSH r = CreateSolidBrush(RGB(255, 0, 0)), g = CreateSolidBrush(RGB(0, 255, 0));
    // Without a pen the halves have no outline that would cover the edge between them.
    HGDIOBJ old = SelectObject(s->hdc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(s->hdc, r);
    PathPoint a[4] = {{0, 100}, {50, 100}, {50, 0}, {0, 0}}, b[4] = {{50, 100}, {100, 100}, {100, 0}, {50, 0}};
    SurfPolygon(s, a, 4);
    SelectObject(s->hdc, g);
    SurfPolygon(s, b, 4);
    // The old objects go back first, since a brush must not be deleted while it is selected into a
    // DC.
    SelectObject(s->hdc, oldBrush);
    SelectObject(s->hdc, old);
    DeleteObject(r);
    DeleteObject(g);
  }
  return 1;
}

// Bytes 24 to 39 hold the contents box here, where a pattern fill keeps its colours, and offset 4
// holds an id instead of a bitmap handle. The box must match the (0,0)-(100,100) that Contents
// paints.
FillRecord ClientFill(int type, int tileWidth, int tileHeight, uint32_t id = 7) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, type);
  FillSetI32(&f, 4, static_cast<int32_t>(id));
  FillSetI32(&f, 8, tileWidth);
  FillSetI32(&f, 12, tileHeight);
  FillSetI32(&f, 24, 0);    // left
  FillSetI32(&f, 28, 100);  // top
  FillSetI32(&f, 32, 100);  // right
  FillSetI32(&f, 36, 0);    // bottom
  return f;
}

TEST_F(TileTest, TextureShowsOneTileOverTheReferenceBox) {
  for (int clip : {1, 0}) {
    SCOPED_TRACE(clip);
    MemoryDC m(80, 60);
    m.YUp();
    m.Clear(RGB(0, 0, 0));
    UdxGdiParams p = Context(m.surface);
    Client client;
    p.player.fillContents = Contents;
    p.player.context = &client;
    // The fill is built anew in each round because the call writes to it: the tile size of 3 x 3
    // is replaced by that of the reference box, 70 - 10 = 60 by 50 - 10 = 40.
    FillRecord f = ClientFill(FILL_TEXTURE, 3, 3);
    RECT reference{10, 50, 70, 10};
    // The observer has to exist before the fill in order to count its blits.
    Observed seen;
    ASSERT_EQ(1, GduFillComplex(&p, nullptr, 0, &reference, &reference, &f, clip, nullptr, 0, 1));
    EXPECT_EQ(1, seen.Count(GDU_DRAW_BLIT));
    EXPECT_EQ(60, FillGetI32(&f, 8));
    EXPECT_EQ(40, FillGetI32(&f, 12));
    // The single tile spans x = 10 to 70, so its halves meet at 40: 20 is red, 60 is green, and 75
    // lies outside and stays black.
    EXPECT_EQ(RGB(255, 0, 0), m.At(20, 30));
    EXPECT_EQ(RGB(0, 255, 0), m.At(60, 30));
    EXPECT_EQ(RGB(0, 0, 0), m.At(75, 30));
  }
}

TEST_F(TileTest, ContentsThatDrawPathsLeaveTheFillIntactAndAreCached) {
  GduSetClippingMask(0);  // the XOR method: two passes
  MemoryDC m(120, 80);
  // Each pixel gets a colour made from its position, so an XOR pass that does not cancel, or a
  // shifted copy, shows up in the comparison below.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) m.Set(x, y, RGB(x, y, 60));
  std::vector<BYTE> before = m.Pixels();
  UdxGdiParams p = Context(m.surface);
  Client client;
  client.drawPath = true;
  p.player.fillContents = Contents;
  p.player.context = &client;
  FillRecord f = ClientFill(FILL_COLORBITMAP, 20, 20);
  Path path;
  path.Rect(10, 10, 50, 50);
  path.Rect(60, 10, 100, 50);
  RECT reference{10, 10, 100, 50};
  ASSERT_EQ(1, GduDrawPath(&p, path.Count(), path.points.data(), path.types.data(), &f, nullptr, 0, &reference,
                           nullptr));
  // One tile, one strip: drawn once for both passes.
  EXPECT_EQ(1, client.calls);
  // Inside both squares the tiles; between and outside them the picture as it was.
  EXPECT_EQ(RGB(255, 0, 0), m.At(15, 20));
  // Tiles start at x = 10 and are 20 wide. 25 is 15 into the first tile, its green half; 75 is 65
  // from the start, 5 into the fourth tile, so it is red.
  EXPECT_EQ(RGB(0, 255, 0), m.At(25, 20));
  EXPECT_EQ(RGB(255, 0, 0), m.At(75, 45));
  std::vector<BYTE> after = m.Pixels();
  // 55 lies in the gap between the squares, and 5 and 105 lie beside them.
  for (int x : {5, 55, 105})
    for (int y : {5, 30, 60}) EXPECT_EQ(RGB(x, y, 60), m.At(x, y)) << x << "," << y;
  (void)before;
  (void)after;
}

TEST_F(TileTest, ContentsThatStopEndTheFillWithoutFailure) {
  MemoryDC m(120, 80);
  UdxGdiParams p = Context(m.surface);
  Client client;
  client.stopAfter = 0;
  p.player.fillContents = Contents;
  p.player.context = &client;
  FillRecord f = ClientFill(FILL_VECTOR, 20, 20);
  Path path;
  path.Rect(10, 10, 50, 50);
  RECT reference{10, 10, 50, 50};
  // The box has room for four tiles, yet after the first 0 the contents are not asked again. The
  // draw still returns 1, as stopping is the client's choice and not an error.
  EXPECT_EQ(1, GduDrawPath(&p, path.Count(), path.points.data(), path.types.data(), &f, nullptr, 0, &reference,
                           nullptr));
  EXPECT_EQ(1, client.calls);
}

}  // namespace

namespace {

TEST_F(TileTest, EveryStripOfATallTileIsMirroredTheSameWay) {
  for (int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    MemoryDC m(40, 700);
    m.YUp();
    UdxGdiParams p = Context(m.surface);
    Client client;
    p.player.fillContents = Contents;
    p.player.context = &client;
    // The tile is as high as the reference box, 690 - 10 = 680, and two of them fit side by side
    // in its width of 40.
    FillRecord f = ClientFill(FILL_COLORBITMAP, 20 * sign, 680);
    RECT reference{0, 690, 40, 10};
    ASSERT_EQ(1, GduFillComplex(&p, nullptr, 0, &reference, &reference, &f, 1, nullptr, 0, 1));
    EXPECT_GE(client.calls, 2);  // drawn in strips
    // The three heights lie far apart so that they meet different strips. A strip mirrored
    // differently from the others would swap red and green at one of them.
    for (int y : {30, 300, 650}) {
      EXPECT_EQ(sign > 0 ? RGB(255, 0, 0) : RGB(0, 255, 0), m.At(4, y)) << y;
      EXPECT_EQ(sign > 0 ? RGB(0, 255, 0) : RGB(255, 0, 0), m.At(16, y)) << y;
    }
  }
}

}  // namespace
