// Arbitrary paths for every path geometry entry: subpath tests, closing,
// splitting, band, ring and sector clips, fountains, the weld operations,
// cleaning and combining.  Outputs are sized exactly to their stated room,
// so that any write past it is caught.
//
// Input: a control byte, then nodes of 9 bytes (x and y little-endian
// 32-bit, the node type), at most 200.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdiutils/gduband.h"
#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdufount.h"
#include "gdiutils/gdupath.h"
#include "gdiutils/gduring.h"

namespace {

int32_t Piece(const PathPoint*, const BYTE*, int32_t, uintptr_t) { return 1; }
int32_t Band(const PathPoint*, const BYTE*, int32_t, uint32_t, uintptr_t) { return 1; }
BOOL Colours(const FillRecord*, int steps, HmHandle* out) {
  void* mem = nullptr;
  if (steps < 1 || steps > 64) steps = 64;
  return HmAllocLock(out, &mem, static_cast<DWORD>(steps) * 4);
}

LONG Get32(const uint8_t* p) {
  return static_cast<LONG>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  size_t n = (size - 1) / 9;
  if (n > 200) n = 200;
  std::vector<PathPoint> p(n);
  std::vector<BYTE> t(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* q = data + 1 + 9 * i;
    p[i] = {Get32(q), Get32(q + 4)};
    // Small coordinates most of the time, so that the geometry has work to do.
    if (control & 0x80) p[i] = {p[i].x % 100000, p[i].y % 100000};
    t[i] = q[8];
  }
  const int count = static_cast<int>(n);
  GduPathHasOpenSubpath(t.data(), count);
  GduPathHasClosedSubpath(t.data(), count);
  int moves = 0;
  for (BYTE b : t) moves += PathIsMove(b);
  std::vector<PathPoint> closedP(n + static_cast<size_t>(moves));
  std::vector<BYTE> closedT(closedP.size());
  int closedN = 0;
  GduCloseOpenSubpaths(p.data(), t.data(), count, closedP.data(), closedT.data(), &closedN);
  GduSplitPath(p.data(), t.data(), count, (control & 15) + 1, nullptr, Piece, 0);

  std::vector<PathPoint> out(kGduClipNodes);
  std::vector<BYTE> outT(kGduClipNodes);
  int on = 0;
  GduBand band = {static_cast<int32_t>(control) * 100 - 5000, static_cast<int32_t>(control) * 300, 1 + (control & 1)};
  if (count > 0) GduClipToBand(p.data(), t.data(), count, out.data(), outT.data(), &on, &band);
  GduEnumFillPieces(p.data(), t.data(), count, 8 + (control & 31), Piece, 0);
  GduClipToSector(p.data(), t.data(), count, 0, 0, control * 1000000, control * 1000000 + 90000000, out.data(),
                  outT.data(), &on);
  PathPoint probe = {control * 10, control * 20};
  int inside = 0;
  GduPointInPath(p.data(), t.data(), count, &probe, &inside);
  GduPointInClosedSubpaths(p.data(), t.data(), count, &probe, &inside);

  // Weld operations over two groups.
  std::vector<PathPoint> weldOut(4000);
  std::vector<BYTE> weldT(4000);
  int split = count > 0 ? (control % (count + 1)) : 0;
  int bounds[4] = {0, split, count, 0};
  int wn = 0, ok = 0;
  if (count > 0) {
    GduClipPathFloat(p.data(), t.data(), count, bounds, control % 7, weldOut.data(), weldT.data(), 4000, &wn, &ok);
    GduClipShape shape = {};
    shape.kind = 1 + control % 3;
    shape.path = {p.data(), t.data(), split};
    shape.band = band;
    shape.x0 = -1000;
    shape.y0 = -2000;
    shape.x1 = control * 50;
    shape.y1 = control * 70;
    GduClipPathCallback(p.data() + split, t.data() + split, count - split, &shape, Piece, 0);
    std::vector<PathPoint> big(13000);
    std::vector<BYTE> bigT(13000);
    int changed = 0;
    GduClipPathFloatEx(p.data(), t.data(), count, big.data(), bigT.data(), 13000, &wn, 1, control & 1, &changed);
    std::vector<PathPoint> a(p.begin(), p.begin() + split);
    std::vector<BYTE> at(t.begin(), t.begin() + split);
    a.resize(static_cast<size_t>(count) + 16);
    at.resize(a.size());
    int countA = split;
    GduCombinePaths(a.data(), at.data(), &countA, static_cast<int>(a.size()), p.data() + split, t.data() + split,
                    count - split, big.data(), bigT.data(), 13000, &wn, control & 2, control & 4);
    std::vector<GduPathCrossing> records(kGduMaxCrossings);
    int rn = 0;
    GduFindPathCrossings(p.data(), t.data(), split, p.data() + split, t.data() + split, count - split, records.data(),
                         &rn);
    GduFilterCrossings(p.data(), t.data(), split, p.data() + split, t.data() + split, count - split, records.data(),
                       &rn);
  }

  // Fountains of every kind.
  GduSetFountainColourSource(Colours);
  FillRecord fill;
  std::memset(&fill, 0, sizeof fill);
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&fill, FOUNT_OFF_STEPS, 1 + (control & 7));
  FillSetI32(&fill, FOUNT_OFF_ANGLE, control * 1400000);
  FillSetI16(&fill, FOUNT_OFF_EDGEPAD, control % 60);
  typedef int (*Generator)(const PathPoint*, const BYTE*, int, const RECT*, int, const FillRecord*, GduBandCallback,
                           uintptr_t);
  Generator gens[4] = {GduFountainLinear, GduFountainRadial, GduFountainConical, GduFountainSquare};
  for (int kind = 1; kind <= 4; ++kind) {
    FillSetI16(&fill, FOUNT_OFF_SUBTYPE, kind);
    gens[kind - 1](p.data(), t.data(), count, nullptr, 4, &fill, Band, 0);
  }
  GduSetFountainColourSource(nullptr);
  if (count > 0) GduReversePath(p.data(), t.data(), count);
  return 0;
}
