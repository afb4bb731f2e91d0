// The weld entry points: precision, clipping over groups, clipping to a
// shape.
#include "gdiutils/gducombine.h"

#include <cstdlib>
#include <vector>

#include "gdiutils/gduweld.h"

// Runs boolean operations on paths by copying them into weld space, calling the weld routines and
// converting the result back. GduClipPathFloat combines groups of one path into the caller's
// arrays, switching to coarse precision for the call and restoring the earlier mode after it.
// GduClipPathCallback turns a clip shape into a closed path, intersects the subject with it at the
// precision in force and passes the result to a callback. Both borrow their large buffers from a
// per-thread store through WeldBuffers.
int GduSetPrecision(int mode) {
  int before = WeldTolerance() == kWeldToleranceCoarse ? 0 : 1;
  if (mode == 0) WeldSetTolerance(kWeldToleranceCoarse);
  else if (mode == 1) WeldSetTolerance(kWeldToleranceFine);
  return before;
}

namespace {

// The weld-space copies of the input and the output.  Each thread keeps
// one set for its next operation, so that an operation neither asks the
// heap for them nor hands them back (an input copy grown past a megabyte is
// handed back); a call made while it is in use takes its own.
struct BufferStore {
  WeldPoint* in = nullptr;
  // Counted in nodes, and 0 whenever in is null, so a failed growth is retried by the next
  // operation.
  int inRoom = 0;
  WeldPoint* out = nullptr;
  BYTE* outTypes = nullptr;
  bool busy = false;
  ~BufferStore() {
    std::free(in);
    std::free(out);
    std::free(outTypes);
  }
};
thread_local BufferStore tBuffers;

// Borrows a buffer set for one operation and gives it back on destruction. The raw pointers are
// views into the store and must not be freed or kept past this object's life.
struct WeldBuffers {
  WeldPoint* in = nullptr;
  WeldPoint* out = nullptr;
  BYTE* outTypes = nullptr;
  BufferStore own;
  BufferStore* store = nullptr;
  // Call it once per object: a second call would find the thread's set busy, switch to own and
  // leave the shared set marked busy for good. False means one of the three blocks could not be
  // allocated.
  bool Alloc(int count) {
    store = tBuffers.busy ? &own : &tBuffers;
    store->busy = true;
    const int need = count > 0 ? count : 1;
    if (store->inRoom < need) {
      // Freed and allocated anew rather than resized, since the old contents are not needed.
      std::free(store->in);
      store->in = static_cast<WeldPoint*>(std::malloc(sizeof(WeldPoint) * static_cast<size_t>(need)));
      store->inRoom = store->in ? need : 0;
    }
    if (!store->out) store->out = static_cast<WeldPoint*>(std::malloc(sizeof(WeldPoint) * kWeldOutputNodes));
    if (!store->outTypes) store->outTypes = static_cast<BYTE*>(std::malloc(kWeldOutputNodes));
    in = store->in;
    out = store->out;
    outTypes = store->outTypes;
    return in && out && outTypes;
  }
  ~WeldBuffers() {
    // Still null when the caller returned or skipped the work before Alloc, so there is nothing to
    // give back.
    if (!store) return;
    if (store->inRoom > 65536) {
      std::free(store->in);
      store->in = nullptr;
      store->inRoom = 0;
    }
    store->busy = false;
  }
};

}  // namespace

int GduClipPathFloat(const PathPoint* points, const BYTE* types, int count, int* bounds, int op, PathPoint* outPoints,
                     BYTE* outTypes, int outCapacity, int* outCount, int* ok) {
  int previous = GduSetPrecision(0);
  *outCount = 0;
  *ok = 0;
  WeldBuffers buf;
  if (count > 0 && points && types && bounds && buf.Alloc(count)) {
    WeldToWeldSpace(points, buf.in, count);
    // The weld reads a private copy of the types as well, so that the
    // caller's arrays may serve as input and output at once.
    std::vector<BYTE> typesCopy(types, types + count);
    int n = 0, weldOk = 0;
    WeldRun(buf.in, typesCopy.data(), count, bounds, op, buf.out, buf.outTypes, &n, &weldOk);
    // A result that is too large leaves the count and ok at 0 and the output arrays untouched.
    if (n <= outCapacity) {
      WeldFromWeldSpace(buf.out, outPoints, n);
      for (int i = 0; i < n; ++i) outTypes[i] = buf.outTypes[i];
      *outCount = n;
      *ok = weldOk;
    }
    // Only the end nodes of closed subpaths lose PATH_PIECE; move nodes and open ends keep theirs.
    if (*ok)
      for (int i = 0; i < n; ++i)
        if ((outTypes[i] & PATH_CLOSED) && !PathIsMove(outTypes[i])) outTypes[i] &= static_cast<BYTE>(~PATH_PIECE);
  }
  GduSetPrecision(previous);
  return *ok;
}

int GduClipPathCallback(const PathPoint* points, const BYTE* types, int count, const GduClipShape* clip,
                        GduPieceCallback callback, uintptr_t user) {
  if (count <= 0) return 1;
  if (!clip || !points || !types || !callback) return 0;
  if (clip->kind < GDU_CLIP_PATH || clip->kind > GDU_CLIP_RECT) return 0;
  WeldBuffers buf;
  if (!buf.Alloc(count)) return 0;
  std::vector<WeldPoint> clipPts;
  std::vector<BYTE> clipTypes;
  if (clip->kind == GDU_CLIP_PATH) {
    // An empty clip path clips everything away: the callback then gets 0 nodes, not the unclipped
    // path.
    if (clip->path.count <= 0 || !clip->path.points || !clip->path.types) {
      clipPts.clear();
    } else {
      clipPts.resize(static_cast<size_t>(clip->path.count));
      WeldToWeldSpace(clip->path.points, clipPts.data(), clip->path.count);
      clipTypes.assign(clip->path.types, clip->path.types + clip->path.count);
    }
  } else {
    // A band becomes a rectangle reaching almost the whole LONG range along its free axis. Axis 2
    // with low 100 and high 300 gives x from 100 to 300 and y from -B to B.
    const LONG B = 2147483620;
    PathPoint c[5];
    if (clip->kind == GDU_CLIP_BAND) {
      LONG hi = clip->band.high, lo = clip->band.low;
      if (clip->band.axis == 2) {
        c[0] = {hi, B};
        c[1] = {hi, -B};
        c[2] = {lo, -B};
        c[3] = {lo, B};
      } else {
        c[0] = {-B, hi};
        c[1] = {B, hi};
        c[2] = {B, lo};
        c[3] = {-B, lo};
      }
    } else {
      c[0] = {clip->x0, clip->y0};
      c[1] = {clip->x1, clip->y0};
      c[2] = {clip->x1, clip->y1};
      c[3] = {clip->x0, clip->y1};
    }
    // The start is repeated so that the five nodes form a closed subpath, as the check for open
    // contours below requires.
    c[4] = c[0];
    clipPts.resize(5);
    WeldToWeldSpace(c, clipPts.data(), 5);
    clipTypes = {PATH_MOVE | PATH_CLOSED, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED};
  }
  WeldToWeldSpace(points, buf.in, count);
  std::vector<BYTE> subjectTypes(types, types + count);
  int n = 0;
  WeldSet a, b;
  int boundsA[2] = {0, count};
  int boundsB[2] = {0, static_cast<int>(clipPts.size())};
  bool built = WeldBuildSet(buf.in, subjectTypes.data(), boundsA, 1, &a, 1) != 0;
  // An empty clip gets an empty set by hand, so the loop and the count test below can read b.
  bool builtB = built && (clipPts.empty() ? (b.count = 0, b.contours = nullptr, true)
                                          : WeldBuildSet(clipPts.data(), clipTypes.data(), boundsB, 1, &b, 0) != 0);
  if (!built || !builtB) {
    WeldFreeSet(&a);
    // When the first build fails, b was never filled in and must not be freed.
    if (built) WeldFreeSet(&b);
    return 0;
  }
  bool open = false;
  for (int i = 0; i < b.count; ++i)
    if (!(b.contours[i].flags & WCON_CLOSED)) open = true;
  // An open contour anywhere in the clip, or an empty set on either side, skips the operation and
  // leaves n at 0.
  if (open || b.count == 0 || a.count == 0) {
    WeldFreeSet(&a);
    WeldFreeSet(&b);
  } else {
    WeldOperate(&a, &b, 1, buf.out, buf.outTypes, &n, nullptr);
  }
  // Holds at least one element so that the callback gets a real pointer even for 0 nodes. The
  // arrays last only for the call, so the callback must copy what it keeps.
  std::vector<PathPoint> result(static_cast<size_t>(n > 0 ? n : 1));
  WeldFromWeldSpace(buf.out, result.data(), n);
  return callback(result.data(), buf.outTypes, n, user) ? 1 : 0;
}
