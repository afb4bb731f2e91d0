// Paths of the PostScript job.
#include "psengine/pspath.h"

#include <cstring>
#include <vector>

#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "psengine/psarrow.h"
#include "psengine/pspaint.h"
#include "suite/runtime/rtstring.h"

namespace {

// Paths become PostScript text here: PsDrawPath writes the bounds and the paint attributes, then
// passes a private copy of the points through PsEmitPathWithArrows to PsEmitFilledPath. That
// writer puts out a short path whole and sends a long one in pieces to PsEmitPathPiece. Points
// always come before the paint operator, because whether a subpath closed decides which operator
// PsPaintOperator picks. Texture fills take another route: the path is written as a clip and the
// contents are drawn inside it. While a pattern is being written, the same text is grouped into
// procedures of an array.
constexpr int kDefaultPointLimit = 1500;

bool HasOutline(const OutlineRecord* o) { return o && (o->flags & 0x7) != OUTLINE_NONE; }
// False for a missing outline too, so callers can test the order of painting without checking for
// null first.
bool Behind(const OutlineRecord* o) { return HasOutline(o) && (o->flags & OUTLINE_BEHIND); }
bool IsTexture(const FillRecord* f) { return f && FillType(f) == FILL_TEXTURE; }

void EmitNodePoint(PrintJob* job, const POINT& p, BOOL integer) {
  if (integer)
    PsEmit(job, "%d %d ", static_cast<int>(p.x), static_cast<int>(p.y));
  else
    PsEmitPoint(job, &p, 1.0);
}

// The texture's area: cleared on a spot-ink plate, else the contents are
// drawn into the clip.
void PaintTextureClip(PrintJob* job, const FillRecord* fill, bool clearOnSpotPlate) {
  // eoclip works on the current path, so the points must already be written, with no paint
  // operator in between that would use them up.
  PsEmit(job, "@gs eoclip\r\n");
  if (clearOnSpotPlate && PsGetCurrentPlate(job, job->engine) == 4)
    PsEmit(job, "0.0 0.0 0.0 0.0 k F ");
  else
    PsDrawFillContents(job, FillGetI32(fill, PS_FILL_CONTENT));
  PsEmit(job, "@gr\r\n");
}

}  // namespace

int PsPathPointLimit(const PrintJob* job) {
  return job && job->pathPointLimit > 0 ? job->pathPointLimit : kDefaultPointLimit;
}

const char* PsPaintOperator(const FillRecord* fill, const OutlineRecord* outline, BOOL closed, BOOL text) {
  // Room for two characters and the terminator; a longer operator needs a larger buffer.
  static char op[3];
  // An open path is never filled. A texture counts as unfilled because its contents are painted
  // through the clip, so a textured path with an outline gets "S" and one without gets "N".
  bool filled = fill && FillType(fill) != FILL_NONE && FillType(fill) != FILL_TEXTURE && closed;
  bool stroked = HasOutline(outline);
  const char* s;
  if (!filled)
    s = stroked ? (text ? "r" : "S") : (text ? "o" : "N");
  else if (!stroked)
    s = text ? "e" : "F";
  else if (!Behind(outline))
    s = text ? "a" : "B";
  else
    s = text ? "@a" : "@B";
  std::strcpy(op, s);
  return op;
}

int PsEmitPathPoints(PrintJob* job, int count, const POINT* points, const BYTE* types, BOOL integer, BOOL spanPainting,
                     const FillRecord* fill, const OutlineRecord* outline) {
  if (!job || !points || !types || count <= 0) return 0;
  bool closed = false, justClosed = false, spanNext = false, anySpan = false, result = false;
  int drawn = 0;
  bool pattern = PsInPattern(job);
  for (int i = 0; i < count; ++i) {
    BYTE t = types[i];
    // Long paths are cut into several procedures: 250 nodes give breaks before nodes 100 and 200.
    // The break needs a brace already open, which the callers write with PsOpenGroup.
    if (pattern && i > 0 && i % 100 == 0) PsEmit(job, "}\r\n{");
    if (!PathIsMove(t)) EmitNodePoint(job, points[i], integer);
    switch (PathKind(t)) {
      case PATH_MOVE:
        // A subpath's end is only known when the next move arrives, so the close for the previous
        // one is written here, before the new start point.
        if (drawn > 0 && closed) {
          PsEmit(job, "@c\r\n");
          drawn = 0;
          justClosed = true;
          // A later node carrying PATH_SPAN asks for the subpaths so far to be painted before the
          // next one starts. Only the unsplit, untextured writer turns this on; elsewhere a single
          // operator follows the whole path.
          if (spanNext && spanPainting) {
            PsEmit(job, "%s\r\n", PsPaintOperator(fill, outline, result, FALSE));
            spanNext = false;
          }
        }
        // A move is written only when something is drawn from it, so the first of two moves in a
        // row and a trailing move leave no output.
        if (i + 1 < count && !PathIsMove(types[i + 1])) {
          EmitNodePoint(job, points[i], integer);
          PsEmit(job, "m\r\n");
        }
        // Forgetting the closed state keeps an open subpath from getting the close of the one
        // before it. Once a node with PATH_SPAN has been seen, the state carries over instead.
        if (!anySpan) closed = false;
        break;
      case PATH_LINE:
        PsEmit(job, "%c\r\n", (t & PATH_ATTR) ? 'l' : 'L');
        ++drawn;
        justClosed = false;
        break;
      case PATH_CURVE_END:
        PsEmit(job, "%c\r\n", (t & PATH_ATTR) ? 'c' : 'C');
        ++drawn;
        justClosed = false;
        break;
      // Control points write only their coordinates, so the curve end finds three points, six
      // numbers, ahead of its operator.
      default:
        break;
    }
    if (i + 1 < count && (types[i + 1] & PATH_SPAN)) spanNext = true;
    if (t & PATH_CLOSED) closed = true;
    if (t & PATH_SPAN) anySpan = true;
    if (closed) result = true;
  }
  // The last subpath has no move after it, so it is closed here.
  if (closed && !justClosed && drawn > 0) PsEmit(job, "@c\r\n");
  // One closed subpath is enough for 1, even when others stay open.
  return result ? 1 : 0;
}

int PsEmitClipPathPoints(PrintJob* job, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
                         const OutlineRecord* outline, BOOL integer) {
  if (!job || !points || !types || count <= 0) return 0;
  // The work copy is sized from the path, so no point limit overruns it.
  std::vector<POINT> p(points, points + count);
  std::vector<BYTE> t(types, types + count);
  double total = 0, sub = 0;
  for (int i = 0; i < count; ++i) {
    if (PathIsMove(t[i])) {
      sub = 0;
    } else if (i > 0 && !PathIsControl(t[i])) {
      // Trapezoid sum, twice the signed area. The square (0,0) (0,10) (10,10) (10,0) gives +200
      // and keeps its direction; listed the other way round it gives -200 and is reversed. Doubles
      // keep the products from overflowing.
      sub += (static_cast<double>(p[i - 1].y) + p[i].y) * (static_cast<double>(p[i].x) - p[i - 1].x);
    }
    // Open subpaths never reach the total, so they have no say in the direction.
    if (t[i] & PATH_CLOSED) total += sub;
  }
  // The sign of the whole sum decides, not that of each subpath, so holes and outer contours turn
  // together and stay opposed.
  if (total < 0) {
    int start = 0;
    for (int i = 0; i < count; ++i) {
      if (PathIsMove(t[i])) {
        start = i;
      } else if ((t[i] & PATH_CLOSED) || i == count - 1) {
        GduReversePath(p.data() + start, t.data() + start, i - start + 1);
        start = i + 1;
      }
    }
  }
  return PsEmitPathPoints(job, count, p.data(), t.data(), integer, FALSE, fill, outline);
}

// Writes one piece as a complete object with its own group and operator. The context lives on the
// stack of PsEmitFilledPath, so it is valid only during the split. The result is always 1, since 0
// would stop GduEnumFlatSubpaths.
int32_t PsEmitPathPiece(const POINT* points, const BYTE* types, int32_t count, uintptr_t context) {
  auto* c = reinterpret_cast<const PsPieceContext*>(context);
  PrintJob* job = c->job;
  PsOpenGroup(job);
  if (IsTexture(c->fill)) {
    if (PsEmitClipPathPoints(job, count, points, types, c->fill, c->outline, FALSE))
      PaintTextureClip(job, c->fill, false);
  } else {
    int closed = PsEmitPathPoints(job, count, points, types, FALSE, FALSE, c->fill, c->outline);
    PsEmit(job, "%s\r\n", PsPaintOperator(c->fill, c->outline, closed, FALSE));
  }
  PsCloseGroup(job);
  return 1;
}

int PsEmitFilledPath(PrintJob* job, const PsPathRecord* path) {
  if (!job || !path || path->count <= 0) return 0;
  const FillRecord* fill = path->fill;
  const OutlineRecord* outline = path->outline;
  int limit = PsPathPointLimit(job);
  // With the default limit 1500 nodes go out whole and 1501 are split. A path starting with
  // PATH_SPAN stays whole at any length, because its spans are painted inside PsEmitPathPoints.
  if (path->count <= limit || (path->types[0] & PATH_SPAN)) {
    int closed;
    PsOpenGroup(job);
    if (IsTexture(fill)) {
      closed = PsEmitClipPathPoints(job, path->count, path->points, path->types, fill, outline, FALSE);
      // An outline behind is stroked first, between @gs and @gr so that the path is still there
      // for the clip. Otherwise the contents come first and the stroke, or "N", ends the path.
      if (Behind(outline)) {
        PsEmit(job, "@gs %s @gr\r\n", PsPaintOperator(fill, outline, closed, FALSE));
        if (closed) PaintTextureClip(job, fill, true);
      } else {
        if (closed) PaintTextureClip(job, fill, true);
        PsEmit(job, "%s\r\n", PsPaintOperator(fill, outline, closed, FALSE));
      }
    } else {
      closed = PsEmitPathPoints(job, path->count, path->points, path->types, FALSE, TRUE, fill, outline);
      PsEmit(job, "%s\r\n", PsPaintOperator(fill, outline, closed, FALSE));
    }
    PsCloseGroup(job);
    return closed;
  }
  int closed = GduPathHasClosedSubpath(path->types, path->count) ? 1 : 0;
  // Each context leaves out one attribute, so a piece is either stroked or filled, never both.
  PsPieceContext strokes{job, nullptr, outline};
  PsPieceContext fills{job, fill, nullptr};
  // Later paint covers earlier paint, so an outline behind goes out before the fill and one in
  // front after it.
  if (Behind(outline))
    GduSplitPath(path->points, path->types, path->count, limit, outline, PsEmitPathPiece,
                 reinterpret_cast<uintptr_t>(&strokes));
  if (fill && FillType(fill) != FILL_NONE)
    GduEnumFlatSubpaths(path->points, path->types, path->count, limit, PsEmitPathPiece,
                        reinterpret_cast<uintptr_t>(&fills));
  if (HasOutline(outline) && !Behind(outline))
    GduSplitPath(path->points, path->types, path->count, limit, outline, PsEmitPathPiece,
                 reinterpret_cast<uintptr_t>(&strokes));
  return closed;
}

void PsEmitPathWithArrows(PrintJob* job, PsPathRecord* path) {
  const OutlineRecord* o = path->outline;
  if (!HasOutline(o) || (!o->startArrow && !o->endArrow)) {
    PsEmitFilledPath(job, path);
    return;
  }
  // The arrowhead calls may move the path's ends, so they work on a copy and the caller's points
  // stay as they were.
  POINT* own = path->points;
  std::vector<POINT> work(own, own + path->count);
  path->points = work.data();
  if (Behind(o)) {
    PsDrawArrowheads(job, path, TRUE);
    PsEmitFilledPath(job, path);
  } else {
    PsDrawArrowheads(job, path, FALSE);
    PsEmitFilledPath(job, path);
    // The second arrowhead call has to start from the original ends, not from those the first call
    // may have moved.
    std::memcpy(work.data(), own, sizeof(POINT) * path->count);
    PsDrawArrowheads(job, path, TRUE);
  }
  // The copy dies on return, so the record must point at the caller's points again.
  path->points = own;
}

int PsDrawPath(PrintJob* job, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
               const OutlineRecord* outline, const PsRect* bounds) {
  if (!job || count <= 0 || !points || !types) return 1;
  PsEmitBatch batch(job);
  bool pattern = PsInPattern(job);
  PsEmit(job, "@rax ");
  // The array opened here is closed by "] @eax" after the path; the groups in between become its
  // procedures.
  if (pattern) PsEmit(job, "@sax [");
  PsEmit(job, "%s\r\n", RtLoadString(13074));
  PsOpenGroup(job);
  if (bounds) {
    POINT ll{bounds->left, bounds->bottom}, ur{bounds->right, bounds->top};
    PsEmitPoint(job, &ll, 1.0);
    PsEmitPoint(job, &ur, 1.0);
  } else {
    PsEmit(job, "0 0 0 0 ");
  }
  PsEmit(job, "@E\r\n");
  PsCloseGroup(job);
  PsEmitFillAttributes(job, fill);
  PsEmitOutlineAttributes(job, outline);
  // The writers may pull the ends back under arrowheads: a copy.
  std::vector<POINT> p(points, points + count);
  // The record holds pointers to non-const data, so the types are copied along with the points.
  std::vector<BYTE> t(types, types + count);
  PsPathRecord path{count, p.data(), t.data(), fill, outline};
  PsEmitPathWithArrows(job, &path);
  if (pattern) PsEmit(job, "] @eax");
  PsEmit(job, "\r\n");
  return 1;
}

int GduEnumFlatSubpaths(const POINT* points, const BYTE* types, int count, int largestPiece, GduPieceCallback callback,
                        uintptr_t context) {
  if (!points || !types || !callback) return 0;
  int i = 0;
  while (i < count) {
    int start = i++;
    while (i < count && !PathIsMove(types[i])) ++i;
    int n = i - start;
    bool curves = false;
    for (int j = start; j < i; ++j) curves = curves || PathIsControl(types[j]);
    // A subpath made of lines is handed over whole even above the limit; only curves are reworked.
    // These pointers lead into the caller's arrays, while flattened ones last only for the
    // callback.
    if (n <= largestPiece || !curves) {
      if (!callback(points + start, types + start, n, context)) return 0;
      continue;
    }
    std::vector<POINT> fp;
    std::vector<BYTE> ft;
    fp.reserve(n * 4);
    ft.reserve(n * 4);
    for (int j = start; j < i; ++j) {
      BYTE t = types[j];
      // A curve needs a node before it and its other two nodes within the subpath. A control point
      // without them becomes a line below and keeps its flag bits.
      if (PathIsControl(t) && j + 2 < i && j > start && PathIsCurveEnd(types[j + 2])) {
        PathPoint curve[4] = {points[j - 1], points[j], points[j + 1], points[j + 2]};
        PathPoint flat[33];
        int steps = GduBezierSteps(nullptr, curve);
        int m = GduFlattenBezier(curve, flat, steps);
        BYTE end = types[j + 2];
        // The first flattened point is the node already stored, so five points add four lines.
        for (int k = 1; k < m; ++k) {
          fp.push_back(flat[k]);
          BYTE bits = PATH_LINE;
          // Only the last line takes the curve end's closing and span bits; on an earlier line
          // they would close the subpath too soon.
          if (k == m - 1) bits |= end & (PATH_CLOSED | PATH_SPAN | PATH_FLAG1);
          ft.push_back(bits);
        }
        j += 2;
        continue;
      }
      fp.push_back(points[j]);
      ft.push_back(PathIsControl(t) ? static_cast<BYTE>(PATH_LINE | (t & ~PATH_KIND_MASK)) : t);
    }
    if (!callback(fp.data(), ft.data(), static_cast<int32_t>(fp.size()), context)) return 0;
  }
  return 1;
}
