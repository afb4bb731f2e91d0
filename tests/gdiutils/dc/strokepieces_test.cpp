// What the device is sent for a wide stroke, piece by piece: the calls the
// drawing observer sees (kind and points, culled pieces left out), the bytes
// a Windows metafile records, an enhanced metafile played back, and the
// pixels of strokes through a clip region and through XOR (where every
// overlap of two pieces cancels, so a stroke painted as one union would
// show).  The hashes were taken from the renderer that sent every piece as
// a call of its own, so sending them in batches must keep all of these.
#include "dcfixture.h"

#include <cmath>
#include <cstdint>

using namespace gdutest;

namespace {

class StrokePiecesTest : public DcTest {};

uint64_t Fnv(const BYTE* bytes, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
uint64_t Fnv(const std::vector<BYTE>& bytes) { return Fnv(bytes.data(), bytes.size()); }

uint64_t Hash(const Observed& seen) {
  uint64_t h = 1469598103934665603ull;
  for (const Observed::Call& c : seen.calls) {
    const int32_t head[2] = {c.kind, static_cast<int32_t>(c.points.size())};
    h = Fnv(reinterpret_cast<const BYTE*>(head), sizeof head, h);
    for (const POINT& p : c.points) {
      const int32_t xy[2] = {p.x, p.y};
      h = Fnv(reinterpret_cast<const BYTE*>(xy), sizeof xy, h);
    }
  }
  return h;
}

// A wave of Beziers across a picture of `size` pixels.
Path Wave(int size, int segments, double amplitude) {
  Path p;
  const double mid = size / 2.0, step = (size - 80.0) / segments;
  p.Move(40, int(mid));
  for (int i = 0; i < segments; ++i) {
    const double x = 40 + i * step, y = mid + amplitude * std::sin(i * 0.37);
    p.Curve(int(x + step * 0.36), int(y - 30), int(x + step * 0.72), int(y + 30), int(x + step), int(y));
  }
  return p;
}

struct Style {
  const char* what;
  int width, cap, join;
  bool dashed;
};
const Style kStyles[] = {
    {"round", 12, 1, 1, false},
    {"round dashed", 12, 1, 1, true},
    {"square mitre dashed", 9, 2, 0, true},
};

OutlineRecord StyleOutline(const Style& s) {
  OutlineRecord o = Outline(s.width);
  o.capStyle = uint16_t(s.cap);
  o.joinStyle = uint16_t(s.join);
  if (s.dashed) {
    o.flags = OUTLINE_DASHED;
    o.dashCount = 2;
    o.dashes[0] = 3;
    o.dashes[1] = 2;
  }
  return o;
}

int Stroke(DrawSurface* surface, const Path& path, const OutlineRecord& o) {
  UdxGdiParams p;
  UdxGdiParamsInit(&p, surface, nullptr);
  return GduDrawPath(&p, path.Count(), path.points.data(), path.types.data(), nullptr, &o, 0, nullptr, nullptr);
}

TEST_F(StrokePiecesTest, ObserverSeesEveryVisiblePieceInOrder) {
  // A clip region that culls the pieces outside it.
  const uint64_t expected[] = {0x42d5584a03e44d4dull, 0xd5b5bb528b916692ull, 0x8789b3d18571f003ull};
  for (size_t k = 0; k < std::size(kStyles); ++k) {
    const Style& s = kStyles[k];
    MemoryDC m(300, 300);
    HRGN clip = CreateEllipticRgn(60, 40, 240, 260);
    SelectClipRgn(m.dc, clip);
    DeleteObject(clip);
    Observed seen;
    ASSERT_EQ(1, Stroke(m.surface, Wave(300, 30, 100), StyleOutline(s))) << s.what;
    EXPECT_GT(seen.Count(GDU_DRAW_POLYGONS), 20) << s.what;
    EXPECT_EQ(expected[k], Hash(seen)) << s.what << std::hex << ": 0x" << Hash(seen);
  }
}

TEST_F(StrokePiecesTest, ClippedAndXorStrokesKeepTheirPixels) {
  const uint64_t expected[2][3] = {{0xe4237893997fa64dull, 0x4c2b52cccf7945e4ull, 0xc1c7ca11b0e099eeull},
                                   {0x1e3859e3d11511b7ull, 0x769e0997aa53e0d3ull, 0xa3b251f31c914a57ull}};
  for (int xorMode = 0; xorMode < 2; ++xorMode)
    for (size_t k = 0; k < std::size(kStyles); ++k) {
      const Style& s = kStyles[k];
      MemoryDC m(300, 300);
      if (xorMode) {
        SetROP2(m.dc, R2_XORPEN);
      } else {
        HRGN clip = CreateEllipticRgn(60, 40, 240, 260);
        SelectClipRgn(m.dc, clip);
        DeleteObject(clip);
      }
      OutlineRecord o = StyleOutline(s);
      o.colour = ClrMakeRgb(255, 0, 255);
      ASSERT_EQ(1, Stroke(m.surface, Wave(300, 30, 100), o)) << s.what;
      const uint64_t h = Fnv(m.Pixels());
      EXPECT_EQ(expected[xorMode][k], h) << s.what << " xor " << xorMode << std::hex << ": 0x" << h;
    }
}

TEST_F(StrokePiecesTest, MetafilesRecordEveryPiece) {
  const uint64_t wmf[] = {0x12cc96a949f0d3c9ull, 0x405a06ada79f05aaull, 0xcd6f9a31d68a786eull};
  const uint64_t played[] = {0x4c81f6b24a26f505ull, 0x97386bd2a1e33451ull, 0x93bcdbf4ff484af3ull};
  const unsigned records[] = {120, 95, 101};
  for (size_t k = 0; k < std::size(kStyles); ++k) {
    const Style& s = kStyles[k];
    const Path path = Wave(200, 12, 60);
    {
      HDC meta = CreateMetaFileA(nullptr);
      ASSERT_NE(nullptr, meta);
      DrawSurface* surface = SurfWrapDC(meta);
      ASSERT_EQ(1, Stroke(surface, path, StyleOutline(s))) << s.what;
      SurfUnwrapDC(surface);
      HMETAFILE file = CloseMetaFile(meta);
      ASSERT_NE(nullptr, file);
      std::vector<BYTE> bytes(GetMetaFileBitsEx(file, 0, nullptr));
      ASSERT_GT(bytes.size(), 100u);
      GetMetaFileBitsEx(file, UINT(bytes.size()), bytes.data());
      DeleteMetaFile(file);
      EXPECT_EQ(wmf[k], Fnv(bytes)) << s.what << std::hex << ": 0x" << Fnv(bytes);
    }
    MemoryDC reference(10, 10);
    HDC meta = CreateEnhMetaFileA(reference.dc, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, meta);
    DrawSurface* surface = SurfWrapDC(meta);
    ASSERT_EQ(1, Stroke(surface, path, StyleOutline(s))) << s.what;
    SurfUnwrapDC(surface);
    HENHMETAFILE picture = CloseEnhMetaFile(meta);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(records[k], GdiEnhMetaFileRecordCount(picture)) << s.what;
    MemoryDC out(200, 200);
    RECT frame{0, 0, 200, 200};
    ASSERT_TRUE(PlayEnhMetaFile(out.dc, picture, &frame));
    DeleteEnhMetaFile(picture);
    EXPECT_EQ(played[k], Fnv(out.Pixels())) << s.what << std::hex << ": 0x" << Fnv(out.Pixels());
  }
}

}  // namespace
