// Random paths, clip regions, arrowhead blocks, counts and capacities for
// the device layer's path entries: the clip record operations, the shape
// builders, the polygon conversion and the outline stroker.  Nothing may
// crash, hang or write past the stated capacities: every output array is
// exactly its stated size, so the sanitizer sees any overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdiutils/gdufill.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxextent.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxnodes.h"
#include "udxutils/udxstroke.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Puts the low byte first, so 01 02 00 00 gives 513. The bits are gathered unsigned because the
  // top byte may reach the sign bit.
  int32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Mostly small coordinates, sometimes anything.
  int32_t Coord() {
    // About four values in five give -5000 to 5200 in steps of 40, and 125 gives 0. The others
    // give any 32-bit number, so sums and differences near the limits are tried too. When the
    // input has run out the result is -5000, not 0.
    uint8_t k = Byte();
    return k < 200 ? static_cast<int32_t>(Byte()) * 40 - 5000 : Word();
  }
};

// A path of random node bytes.
void MakePath(Input& in, int count, std::vector<POINT>* pts, std::vector<BYTE>* types) {
  pts->resize(static_cast<size_t>(count));
  types->resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    (*pts)[i] = {in.Coord(), in.Coord()};
    (*types)[i] = in.Byte();
  }
}

// Returns a record that the caller must release with UdxClipRegionFree, whatever its kind.
UdxClipRegion MakeRegion(Input& in, const std::vector<POINT>& pts, const std::vector<BYTE>& types) {
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = in.Byte() % 6;
  if (r.kind == UDX_CLIP_PATH) {
    // The view only borrows the vectors' memory, so it is copied and the copy returned; freeing
    // the view itself would free memory that the vectors own. The casts are needed because the
    // record's pointers are not const.
    UdxClipRegion view;
    UdxClipRegionInit(&view);
    view.kind = UDX_CLIP_PATH;
    view.count = static_cast<int32_t>(pts.size());
    view.points = const_cast<POINT*>(pts.data());
    view.types = const_cast<BYTE*>(types.data());
    UdxClipRegionCopy(&view, &r, in.Byte());
    return r;
  }
  r.low = in.Coord();
  r.high = in.Coord();
  r.top = in.Coord();
  r.left = in.Coord();
  r.bottom = in.Coord();
  r.right = in.Coord();
  return r;
}

// A size of 0 gives the handle 0, which stands for no arrowhead in the pen and is skipped when the
// handles are freed. Otherwise 1 to 255 bytes are filled at random, so a block may be too short
// for what its contents claim.
HmHandle MakeArrow(Input& in) {
  DWORD size = in.Byte();
  if (size == 0) return 0;
  HmHandle h = HmAlloc(1, 0, size);
  auto* p = static_cast<uint8_t*>(HmLock(h, 0));
  for (DWORD i = 0; p && i < size; ++i) p[i] = in.Byte();
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  int count = in.Byte() % 48;
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  MakePath(in, count, &pts, &types);

  // Clip records.
  std::vector<POINT> pts2;
  std::vector<BYTE> types2;
  MakePath(in, in.Byte() % 24, &pts2, &types2);
  UdxClipRegion a = MakeRegion(in, pts, types);
  UdxClipRegion b = MakeRegion(in, pts2, types2);
  UdxClipRegion c;
  UdxClipRegionInit(&c);
  // c is a closed copy of a that is then cut in place by b, while the call below writes its result
  // to a separate record. The answers are not looked at: an operation may refuse, and all four
  // records are freed in either case.
  UdxClipRegionCopyClosed(&a, &c);
  UdxClipRegionIntersect(&c, &b);
  UdxClipRegion d;
  UdxClipRegionInit(&d);
  UdxClipRegionClipPath(&a, &b, &d);
  UdxClipRegionFree(&a);
  UdxClipRegionFree(&b);
  UdxClipRegionFree(&c);
  UdxClipRegionFree(&d);

  // Node utilities with exact capacities.
  if (count > 0) {
    // Closing a marked subpath may add one node, so 10 nodes with 2 marked starts get arrays of
    // exactly 12. Both the returned count and the sanitizer hold the call to that size.
    int marked = UdxCountMarkedStarts(count, pts.data(), types.data());
    std::vector<POINT> op(static_cast<size_t>(count + marked));
    std::vector<BYTE> ot(static_cast<size_t>(count + marked));
    if (UdxCloseMarkedSubpaths(count, pts.data(), types.data(), op.data(), ot.data()) > count + marked) std::abort();
    int cap = in.Byte();
    // The extra element gives data() real storage even when cap is 0. The call is still told cap,
    // and its answer is held to that.
    std::vector<POINT> cp(static_cast<size_t>(cap) + 1);
    std::vector<BYTE> ct(static_cast<size_t>(cap) + 1);
    if (UdxLinesToCurves(pts.data(), types.data(), count, cp.data(), ct.data(), cap) > cap) std::abort();
  }

  // Shape builders into arrays of exactly the capacity.
  int cap = in.Byte() % 40;
  std::vector<POINT> sp(static_cast<size_t>(cap));
  std::vector<BYTE> st(static_cast<size_t>(cap));
  int32_t made = UdxEllipsePath(in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Word(),
                                in.Word(), in.Byte() & 1, in.Byte() & 1, in.Word(), cap, sp.data(), st.data());
  if (made > cap) std::abort();
  made = UdxRectanglePath(in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Word(), cap, sp.data(),
                          st.data());
  if (made > cap) std::abort();

  // Polygons of the path.
  std::vector<POINT> polyPoints(kUdxPolygonTotal);
  std::vector<int32_t> counts(kUdxPolygonCounts), groups(kUdxPolygonCounts);
  UdxPolygonOutput out{polyPoints.data(), counts.data(), 0, 0, groups.data(), 0};
  UdxPathToPolygons(nullptr, types.data(), pts.data(), count, 1 + in.Byte() % 4, &out);
  // Only the point total is compared here; an overrun of counts or groups is left to the
  // sanitizer. The path may have no nodes at all.
  if (out.pointCount > kUdxPolygonTotal) std::abort();

  // The stroker on the extent device, with random pens and arrowheads.
  OutlineRecord pen;
  std::memset(&pen, 0, sizeof pen);
  pen.flags = static_cast<uint16_t>(in.Byte() & ~OUTLINE_NONE);
  pen.capStyle = in.Byte() % 4;
  pen.joinStyle = in.Byte() % 4;
  // Seven values in eight of the second byte give a width up to 1020, the eighth up to 255,000, so
  // the stroke can be far wider than the path.
  pen.width = in.Byte() * (in.Byte() % 8 == 0 ? 1000 : 4);
  // Mostly 100, but one value in eight allows any 16-bit stretch, zero and negative ones included.
  // An input that has run out takes this way and gives 0.
  pen.nibStretch = static_cast<int16_t>(in.Byte() % 8 == 0 ? in.Word() : 100);
  pen.nibAngle = in.Word();
  pen.penMatrix.m[0] = pen.penMatrix.m[4] = 1;
  // Without the flag the matrix keeps its unit diagonal. With it a byte of 128 makes m[0] zero,
  // which flattens the nib along one axis, and lower bytes mirror it.
  if (pen.flags & OUTLINE_SCALED) {
    pen.penMatrix.m[0] = (in.Byte() - 128) / 16.0;
    pen.penMatrix.m[1] = (in.Byte() - 128) / 64.0;
  }
  // The count runs from 0 to 11, though ten lengths are filled below. The lengths are 0 to 5, so a
  // pattern of nothing but zeros can occur, which does not advance along the path at all.
  pen.dashCount = in.Byte() % 12;
  for (int i = 0; i < 10; ++i) pen.dashes[i] = static_cast<int16_t>(in.Byte() % 6);
  pen.startArrow = MakeArrow(in);
  pen.endArrow = MakeArrow(in);
  UdxExtentDevice extent(nullptr, 1 + in.Byte() % 3, in.Word());
  UdxStyle style{};
  style.outline = &pen;
  RECT box;
  extent.DrawPath(&style, count, pts.data(), types.data(), nullptr, &box);
  // The pen carries these handles through the draw, so they are released only after it.
  if (pen.startArrow) HmFree(pen.startArrow);
  if (pen.endArrow) HmFree(pen.endArrow);
  return 0;
}
