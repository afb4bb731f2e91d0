// Node-type utilities of the device layer's paths.
#include "udxutils/udxnodes.h"

namespace {

// The mask value 0xC0 is also the control point's kind, so kinds are compared after masking, not
// tested bit by bit: 0x48 masks to 0x40, a line, with the closed flag dropped.
constexpr BYTE kKind = 0xC0;
constexpr BYTE kMove = 0x00;
constexpr BYTE kLine = 0x40;
constexpr BYTE kCurveEnd = 0x80;
constexpr BYTE kClosed = 0x08;
constexpr BYTE kMarked = 0x04;
constexpr BYTE kSpan = 0x02;

bool IsMove(BYTE t) { return (t & kKind) == kMove; }
bool IsMarkedStart(BYTE t) { return IsMove(t) && (t & kMarked) && !(t & kClosed); }

}  // namespace

int32_t UdxPathHasClosedFlag(int32_t count, const BYTE* types) {
  if (!types) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (types[i] & kClosed) return 1;
  return 0;
}

int32_t UdxHasOpenSubpath(const BYTE* types, int32_t count) {
  if (!types) return 0;
  // Stopping one short of the end means a lone last move-to does not count as open.
  for (int32_t i = 0; i + 1 < count; ++i)
    if (IsMove(types[i]) && !(types[i] & kClosed) && !IsMove(types[i + 1])) {
      // Open unless the subpath ends on a node carrying the closed flag.
      int32_t j = i + 1;
      while (j + 1 < count && !IsMove(types[j + 1])) ++j;
      if (!(types[j] & kClosed)) return 1;
      // Resuming from the subpath's last node lets the loop's increment land on the next move-to.
      i = j;
    }
  return 0;
}

int32_t UdxCountMarkedStarts(int32_t count, const POINT* points, const BYTE* types) {
  if (!types) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (IsMarkedStart(types[i])) ++n;
  return n;
}

int32_t UdxCloseMarkedSubpaths(int32_t count, const POINT* points, const BYTE* types, POINT* outPoints,
                               BYTE* outTypes) {
  if (!points || !types || !outPoints || !outTypes || count <= 0) return 0;
  int32_t n = 0;
  int32_t open = -1;  // the input index of the marked subpath's first node
  auto close = [&]() {
    if (open < 0) return;
    outPoints[n] = points[open];
    // A start of type 0x04 gives 0x04 | 0x40 | 0x08 = 0x4C.
    outTypes[n] = static_cast<BYTE>((types[open] & ~kKind) | kLine | kClosed);
    ++n;
    open = -1;
  };
  for (int32_t i = 0; i < count; ++i) {
    BYTE t = types[i];
    // The pending subpath is closed before the next line overwrites its start index; node 0 has
    // nothing before it.
    if (i > 0 && (IsMove(t) || (t & kSpan))) close();
    if (IsMove(t)) open = IsMarkedStart(t) ? i : -1;
    outPoints[n] = points[i];
    outTypes[n] = t;
    ++n;
  }
  close();
  return n;
}

int32_t UdxSubpathLength(const BYTE* types, int32_t count) {
  // Without types the points count as one subpath.
  if (!types) return count;
  for (int32_t i = 1; i < count; ++i)
    if (IsMove(types[i])) return i;
  return count;
}

int32_t UdxCurvePointCount(const POINT* points, const BYTE* types, int32_t count) {
  if (!types) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += (types[i] & kKind) == kLine ? 3 : 1;
  return n;
}

int32_t UdxLinesToCurves(const POINT* points, const BYTE* types, int32_t count, POINT* outPoints, BYTE* outTypes,
                         int32_t capacity) {
  if (!points || !types || !outPoints || !outTypes || capacity <= 0) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    BYTE t = types[i];
    if ((t & kKind) == kLine) {
      // A line needs all three slots, so a curve is not split at the end of the output.
      if (capacity - n < 3) return capacity;
      // A line at index 0 has no predecessor and collapses onto its own point.
      POINT prev = i > 0 ? points[i - 1] : points[i];
      // The sum is taken in 64 bits because two large LONG coordinates could overflow; the halving
      // truncates toward zero.
      POINT mid = {static_cast<LONG>((static_cast<int64_t>(prev.x) + points[i].x) / 2),
                   static_cast<LONG>((static_cast<int64_t>(prev.y) + points[i].y) / 2)};
      outPoints[n] = mid;
      outTypes[n++] = 0xC0;
      outPoints[n] = mid;
      outTypes[n++] = 0xC0;
      outPoints[n] = points[i];
      // The line's other flags move to the curve end: 0x48 becomes 0x88.
      outTypes[n++] = static_cast<BYTE>((t & ~kKind) | kCurveEnd);
    } else {
      if (n >= capacity) return capacity;
      outPoints[n] = points[i];
      outTypes[n++] = t;
    }
  }
  return n;
}
