// Subpath tests, closing of open subpaths and splitting along the path.
#include "gdiutils/gdupath.h"

#include "gdiutils/gdufill.h"
#include "suite/runtime/hmem.h"

// Tests, closes and cuts paths held as parallel arrays of points and type bytes, where a move-to
// starts a subpath and 0x08 on its last node closes it. GduSplitPath measures each subpath with
// GduFirstSubpathLength, sends a short one whole and steps through a long one with PieceEnd, which
// looks for cuts that do not fall on control nodes. Pieces reach the callback in path order, and
// the first 0 it returns ends the work. Nothing is kept between calls.
BOOL GduPathHasOpenSubpath(const BYTE* types, int count) {
  if (!types || count <= 0) return 0;
  bool seenMove = false;
  for (int i = 0; i < count; ++i) {
    if (!PathIsMove(types[i])) continue;
    // The node before a move-to is the last one of the previous subpath, so its flag decides.
    if (seenMove && !(types[i - 1] & PATH_CLOSED)) return 1;
    seenMove = true;
  }
  if (!seenMove) return 0;
  return (types[count - 1] & PATH_CLOSED) ? 0 : 1;
}

BOOL GduPathHasClosedSubpath(const BYTE* types, int count) {
  if (!types) return 0;
  for (int i = 0; i < count; ++i)
    if (types[i] & PATH_CLOSED) return 1;
  return 0;
}

// An open move, line, line grows from 3 nodes to 4: the added node repeats the first point with
// type 0x48, a closed line.
void GduCloseOpenSubpaths(const PathPoint* points, const BYTE* types, int count, PathPoint* outPoints,
                          BYTE* outTypes, int* outCount) {
  int o = 0;
  int start = -1;  // output index of the current subpath's move-to
  if (points && types) {
    for (int i = 0; i < count; ++i) {
      if (PathIsMove(types[i])) {
        while (i + 1 < count && PathIsMove(types[i + 1])) ++i;
        if (i == count - 1) break;  // trailing move-to nodes are dropped
        if (start >= 0 && !(outTypes[o - 1] & PATH_CLOSED)) {
          outPoints[o] = outPoints[start];
          outTypes[o++] = PATH_LINE | PATH_CLOSED;
        }
        start = o;
        outPoints[o] = points[i];
        outTypes[o++] = types[i] | PATH_CLOSED;
        continue;
      }
      outPoints[o] = points[i];
      outTypes[o++] = types[i];
    }
    // The loop closes a subpath only when the next move-to arrives, so the last one is closed
    // here.
    if (start >= 0 && o > start && !(outTypes[o - 1] & PATH_CLOSED)) {
      outPoints[o] = outPoints[start];
      outTypes[o++] = PATH_LINE | PATH_CLOSED;
    }
  }
  if (outCount) *outCount = o;
}

// Nodes ahead of the first move-to are skipped without being counted, so the length can be used as
// a step only when types[0] is a move-to.
int GduFirstSubpathLength(const BYTE* types, int count, int* length) {
  int n = 0;
  if (types) {
    int i = 0;
    while (i < count && !PathIsMove(types[i])) ++i;
    if (i < count) {
      n = 1;
      for (++i; i < count && !PathIsMove(types[i]); ++i) ++n;
    }
  }
  if (length) *length = n;
  return 1;
}

namespace {

// The last node at or before `limit` (and after `after`) that is not a
// control node; -1 when there is none.
int PieceEnd(const BYTE* types, int after, int limit) {
  for (int j = limit; j > after; --j)
    if (!PathIsControl(types[j])) return j;
  return -1;
}

}  // namespace

int GduSplitPath(const PathPoint* points, const BYTE* types, int count, int maxNodes, const OutlineRecord* outline,
                 GduPieceCallback callback, uintptr_t user) {
  if (count <= 0) return 1;
  if (!points || !types || !callback) return 0;
  if (!PathIsMove(types[0])) return 0;
  // Check the subpath lengths first: with fewer than 8 nodes of room a
  // subpath longer than the room cannot be cut with whole curve segments.
  for (int pos = 0; pos < count;) {
    int len = 0;
    GduFirstSubpathLength(types + pos, count - pos, &len);
    if (len == 0 || !PathIsMove(types[pos])) return 0;
    if (len > maxNodes && maxNodes < 8) return 0;
    pos += len;
  }
  if (maxNodes < 1) return 0;
  HmHandle block = 0;
  void* mem = nullptr;
  // One block holds maxNodes points followed by maxNodes type bytes.
  if (!HmAllocLock(&block, &mem, static_cast<DWORD>(maxNodes) * (sizeof(PathPoint) + 1))) return 0;
  PathPoint* workPoints = static_cast<PathPoint*>(mem);
  BYTE* workTypes = reinterpret_cast<BYTE*>(workPoints + maxNodes);
  // With overlap each later piece repeats the last segment of the piece before it; otherwise the
  // two share just one node.
  const bool overlap = !outline || (outline->flags & 7) == 2;
  int result = 1;

  for (int pos = 0; pos < count && result;) {
    int len = 0;
    GduFirstSubpathLength(types + pos, count - pos, &len);
    const int s = pos, e = pos + len - 1;
    pos += len;
    if (len <= maxNodes) {
      for (int i = 0; i < len; ++i) workTypes[i] = types[s + i];
      workTypes[0] |= PATH_PIECE;
      workTypes[len - 1] |= PATH_PIECE;
      if (!callback(points + s, workTypes, len, user)) result = 0;
      continue;
    }
    int prevEnd;
    if (overlap && (types[s] & PATH_CLOSED)) {
      // The closing segment goes first so that the join at the start is drawn.
      int segStart = (PathIsCurveEnd(types[e]) && e - 3 > s) ? e - 3 : e - 1;
      // Counts both ends of the closing segment: 4 nodes for a curve, 2 for a line. With maxNodes
      // 100 and a line, 98 nodes remain for s + 1 onwards; node s is left out because the closing
      // segment's end stands in its place.
      int lead = e - segStart + 1;
      int j = PieceEnd(types, s, s + maxNodes - lead);
      if (j < 0 || j > e) { result = 0; break; }
      int n = 0;
      for (int i = segStart; i <= e; ++i, ++n) {
        workPoints[n] = points[i];
        workTypes[n] = types[i];
      }
      workTypes[n - 1] = static_cast<BYTE>((workTypes[n - 1] & ~PATH_CLOSED) | PATH_PIECE);
      for (int i = s + 1; i <= j; ++i, ++n) {
        workPoints[n] = points[i];
        workTypes[n] = types[i];
      }
      // Masking with 0x3F clears the kind bits, which turns the piece's first node into a move-to:
      // 0x40 becomes 0x04.
      workTypes[0] = static_cast<BYTE>((workTypes[0] & 0x3F) | PATH_PIECE);
      workTypes[n - 1] |= PATH_PIECE;
      if (!callback(workPoints, workTypes, n, user)) { result = 0; break; }
      prevEnd = j;
    } else {
      int j = PieceEnd(types, s, s + maxNodes - 1);
      if (j < 0) { result = 0; break; }
      int n = j - s + 1;
      for (int i = 0; i < n; ++i) workTypes[i] = types[s + i];
      workTypes[0] |= PATH_PIECE;
      workTypes[n - 1] |= PATH_PIECE;
      if (!callback(points + s, workTypes, n, user)) { result = 0; break; }
      prevEnd = j;
    }
    while (prevEnd < e) {
      int start = prevEnd;
      if (overlap) start = (PathIsCurveEnd(types[prevEnd]) && prevEnd - 3 >= s) ? prevEnd - 3 : prevEnd - 1;
      // A piece with maxNodes 100 that starts at node 98 may reach node 197 at most, or ends at e
      // when the rest fits.
      int j = (e - start + 1 <= maxNodes) ? e : PieceEnd(types, prevEnd, start + maxNodes - 1);
      if (j <= prevEnd) { result = 0; break; }  // malformed curve run: no progress possible
      int n = j - start + 1;
      for (int i = 0; i < n; ++i) workTypes[i] = types[start + i];
      workTypes[0] = static_cast<BYTE>((workTypes[0] & 0x3F) | PATH_PIECE);
      workTypes[n - 1] = static_cast<BYTE>((workTypes[n - 1] & ~PATH_CLOSED) | PATH_PIECE);
      if (!callback(points + start, workTypes, n, user)) { result = 0; break; }
      prevEnd = j;
    }
  }
  // Failures in the loop set result and break instead of returning, so the block is freed on those
  // ways out too.
  HmUnlockFree(&block);
  return result;
}
