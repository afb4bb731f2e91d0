// The metafile generator: options, the generator block, paths, fills,
// outlines and bitmaps on their way to the output operations.
#include "players/bmfgen.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gduband.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "gdiutils/gdufount.h"
#include "gdiutils/gdupath.h"
#include "players/bmfflat.h"
#include "players/bmfgenint.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"

namespace {

// Takes drawing calls for a metafile client, reduces them to what the client's options allow, and
// hands the result to the generator's output operations. A path enters at BmfGenPath, which sends
// it to fountain bands, to a stroked outline, to flattening or straight to BmfGenEmit; BmfGenEmit
// replaces unsupported fills, cuts complex paths into pieces and writes through WritePath. Bands
// and stroked outlines call BmfGenEmit again for their parts, inside a group of their own. Results
// are 1 for success, which includes having nothing to draw, and -1 for failure. The client marker
// is process-wide and is read when a generator is created, so BmfSetClient has to come before
// BmfGenCreate.
const BmfCallbackTable* g_clientTable = nullptr;
const void* g_clientMarker = nullptr;
FillRecord g_replacement;
int g_startCount = 0;

// Clears the whole record first so that no stale bytes remain behind the type and colour. The
// colour goes to byte 4, the same place BmfGenEmit loads it from for a hairline.
void MakeUniform(FillRecord* fill, const ColourRecord& colour) {
  std::memset(fill, 0, sizeof(*fill));
  FillSetI16(fill, FILL_OFF_TYPE, FILL_UNIFORM);
  ClrRecordStore(&colour, fill->bytes + 4);
}

// A null record and one of type FILL_NONE are equal here: neither counts as a fill.
bool HasFill(const FillRecord* fill) { return fill && FillType(fill) != FILL_NONE; }
bool OutlinePresent(const OutlineRecord* o) { return o && !(o->flags & OUTLINE_NONE); }

int ClosedSubpathCount(const BYTE* types, int count) {
  // A closed subpath normally has the closed bit on its first and its last node, so marks are
  // halved. Two such subpaths give 4 marks and (4 + 1) / 2 = 2; rounding up lets a single stray
  // mark still count as one subpath.
  int closing = 0;
  for (int i = 0; i < count; ++i)
    if (types[i] & PATH_CLOSED) ++closing;
  return (closing + 1) / 2;
}

bool Mixed(const BYTE* types, int count) {
  return GduPathHasOpenSubpath(types, count) && GduPathHasClosedSubpath(types, count);
}

// Every path write in the generator ends here, with no further checks, so callers must already
// have dropped empty paths and fills the client cannot take.
int WritePath(BmfGenerator* g, int count, const POINT* p, const BYTE* t, const FillRecord* fill,
              const OutlineRecord* outline) {
  return g->ops->path(g, count, p, t, fill, outline, g->self);
}

// ---------------------------------------------------------------------------
// Pieces

struct PieceContext {
  BmfGenerator* g;
  const FillRecord* fill;
  const OutlineRecord* outline;
  bool split;  // write each subpath of a piece on its own
  // Starts at 1 and becomes -1 when a write fails, so the caller can test for a failed write apart
  // from the enumerator's own return value.
  int result;
};

// Writes one piece of a split outline without a fill. Returning 0 asks the enumerator to stop
// after a failed write.
int32_t OutlinePiece(const PathPoint* p, const BYTE* t, int32_t n, uintptr_t user) {
  PieceContext* c = reinterpret_cast<PieceContext*>(user);
  if (WritePath(c->g, n, p, t, nullptr, c->outline) != 1) {
    c->result = -1;
    return 0;
  }
  return 1;
}

int32_t FillPiece(const PathPoint* p, const BYTE* t, int32_t n, uintptr_t user) {
  PieceContext* c = reinterpret_cast<PieceContext*>(user);
  // Two nodes or fewer enclose no area, so the piece is skipped and the enumeration goes on.
  if (n <= 2) return 1;
  if (!c->split) {
    if (WritePath(c->g, n, p, t, c->fill, nullptr) != 1) {
      c->result = -1;
      return 0;
    }
    return 1;
  }
  int start = 0;
  // The loop runs to n inclusive so that the last subpath is written too, and i == n is tested
  // first so that t[n] is never read. With move-to nodes at 0 and 5 and n = 9, it writes nodes 0
  // to 4 and then 5 to 8.
  for (int i = 1; i <= n; ++i) {
    if (i == n || PathIsMove(t[i])) {
      // A lone move-to has length 1 and is passed over.
      if (i - start >= 2 && WritePath(c->g, i - start, p + start, t + start, c->fill, nullptr) != 1) {
        c->result = -1;
        return 0;
      }
      start = i;
    }
  }
  return 1;
}

int FillPieces(BmfGenerator* g, int count, const POINT* p, const BYTE* t, const FillRecord* fill) {
  // With holes taken by the client a piece keeps its subpaths together;
  // without, the strips made every piece free of holes.
  PieceContext c{g, fill, nullptr, !g->options.holeSubpaths, 1};
  // The limit comes from the options and may be tiny or zero; pieces are still allowed at least 8
  // nodes.
  const int maxNodes = std::max(8, g->options.vectorMaxPolygonSize);
  if (!GduEnumFillPieces(p, t, count, maxNodes, FillPiece, reinterpret_cast<uintptr_t>(&c))) return -1;
  return c.result;
}

int OutlinePieces(BmfGenerator* g, int count, const POINT* p, const BYTE* t, const OutlineRecord* outline) {
  PieceContext c{g, nullptr, outline, false, 1};
  const int maxNodes = std::max(8, g->options.vectorMaxPolygonSize);
  // The outline goes to the splitter as well as to the callback, which writes each piece with that
  // same record.
  if (!GduSplitPath(p, t, count, maxNodes, outline, OutlinePiece, reinterpret_cast<uintptr_t>(&c))) return -1;
  return c.result;
}

// The box of a closed subpath, curves sampled in 8 steps.
RECT SubpathBox(const POINT* p, const BYTE* t, int start, int end) {
  // The y axis points up here: bottom holds the smallest y and top the largest.
  RECT box{p[start].x, p[start].y, p[start].x, p[start].y};
  auto add = [&](double x, double y) {
    box.left = std::min<LONG>(box.left, static_cast<LONG>(x));
    box.right = std::max<LONG>(box.right, static_cast<LONG>(x));
    box.bottom = std::min<LONG>(box.bottom, static_cast<LONG>(y));
    box.top = std::max<LONG>(box.top, static_cast<LONG>(y));
  };
  for (int i = start + 1; i < end; ++i) {
    // The i - start >= 3 test keeps p[i - 3] inside this subpath. A curve end without two control
    // nodes before it falls to the branch below and counts as a plain point.
    if (PathIsCurveEnd(t[i]) && i - start >= 3 && PathIsControl(t[i - 1]) && PathIsControl(t[i - 2])) {
      const POINT& a = p[i - 3];
      const POINT& b = p[i - 2];
      const POINT& c = p[i - 1];
      const POINT& d = p[i];
      for (int k = 1; k <= 8; ++k) {
        const double s = k / 8.0, u = 1 - s;
        // Cubic Bezier weights: at k = 4, s is 0.5 and the four points weigh 1/8, 3/8, 3/8 and
        // 1/8. At k = 8 the sample is the end point itself. Control points are not added on their
        // own because they may lie well outside the curve.
        add(u * u * u * a.x + 3 * u * u * s * b.x + 3 * u * s * s * c.x + s * s * s * d.x,
            u * u * u * a.y + 3 * u * u * s * b.y + 3 * u * s * s * c.y + s * s * s * d.y);
      }
    } else if (!PathIsControl(t[i])) {
      add(p[i].x, p[i].y);
    }
  }
  return box;
}

struct StripContext {
  BmfGenerator* g;
  const FillRecord* fill;
  int result;
};

int32_t StripPiece(const PathPoint* p, const BYTE* t, int32_t n, uintptr_t user) {
  StripContext* c = reinterpret_cast<StripContext*>(user);
  if (n <= 2) return 1;
  // Clipped pieces go through FillPieces again, so the node limit and the writing of single
  // subpaths apply inside every strip too.
  if (FillPieces(c->g, n, p, t, c->fill) != 1) {
    c->result = -1;
    return 0;
  }
  return 1;
}

// Holes for clients that fill subpaths one by one: the path is cut into
// vertical strips through the middle of every overlap of two subpaths'
// boxes, so that no piece of a strip has a hole.
int Strips(BmfGenerator* g, int count, const POINT* p, const BYTE* t, const FillRecord* fill) {
  std::vector<RECT> boxes;
  for (int s = 0; s < count;) {
    int e = s + 1;
    while (e < count && !PathIsMove(t[e])) ++e;
    // The closed bit on either end node is enough to treat the subpath as closed; open subpaths
    // cannot form a hole and give no box.
    const bool closed = (t[s] & PATH_CLOSED) || (t[e - 1] & PATH_CLOSED);
    if (closed && e - s > 1) {
      RECT b = SubpathBox(p, t, s, e);
      if (b.right > b.left && b.top > b.bottom) boxes.push_back(b);
    }
    s = e;
  }
  // With fewer than two boxes nothing can overlap, so no cuts are needed.
  if (boxes.size() < 2) return FillPieces(g, count, p, t, fill);
  std::vector<int64_t> cuts;
  int64_t left = boxes[0].left, right = boxes[0].right, top = boxes[0].top, bottom = boxes[0].bottom;
  for (size_t i = 0; i < boxes.size(); ++i) {
    left = std::min<int64_t>(left, boxes[i].left);
    right = std::max<int64_t>(right, boxes[i].right);
    top = std::max<int64_t>(top, boxes[i].top);
    bottom = std::min<int64_t>(bottom, boxes[i].bottom);
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      // The overlap is held in 64 bits so that the later sum l + r cannot overflow.
      const int64_t l = std::max(boxes[i].left, boxes[j].left), r = std::min(boxes[i].right, boxes[j].right);
      const int64_t b = std::max(boxes[i].bottom, boxes[j].bottom), tp = std::min(boxes[i].top, boxes[j].top);
      // Boxes that only touch share no area and need no cut.
      if (l >= r || b >= tp) continue;
      bool covered = false;
      // A cut already inside this overlap, ends included, serves it as well. An overlap from 100
      // to 300 puts a cut at 200; a later one from 150 to 500 contains 200 and adds nothing.
      for (int64_t c : cuts)
        if (c >= l && c <= r) covered = true;
      if (!covered) cuts.push_back((l + r) / 2);
    }
  }
  // The outer cuts lie 32 units beyond the outermost boxes, so the strips together cover the
  // closed subpaths completely.
  cuts.push_back(left - 32);
  cuts.push_back(right + 32);
  // The order is descending, so strips run from right to left and cuts[k + 1] is a strip's left
  // edge. Boxes spanning 0 to 400 and 100 to 300 in x give the cuts 432, 200 and -32, hence the
  // strips 200 to 432 and -32 to 200.
  std::sort(cuts.begin(), cuts.end(), [](int64_t a, int64_t b) { return a > b; });
  StripContext c{g, fill, 1};
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    if (cuts[k] == cuts[k + 1]) continue;
    GduClipShape shape{};
    shape.kind = GDU_CLIP_RECT;
    // The 32-unit margin can push a cut past the 32-bit range, so edges are clamped before they
    // are narrowed.
    shape.x0 = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, cuts[k + 1]));
    shape.x1 = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, cuts[k]));
    shape.y0 = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, bottom - 32));
    shape.y1 = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, top + 32));
    if (!GduClipPathCallback(p, t, count, &shape, StripPiece, reinterpret_cast<uintptr_t>(&c))) return -1;
    if (c.result != 1) return -1;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Fountain bands and stroked outlines

struct BandContext {
  BmfGenerator* g;
  int result;
};

int32_t Band(const PathPoint* p, const BYTE* t, int32_t n, uint32_t colour, uintptr_t user) {
  BandContext* c = reinterpret_cast<BandContext*>(user);
  if (n <= 0) return 1;
  // The colour has red in its low byte, then green, then blue. Each becomes an ink percentage,
  // rounded down, and the part common to all three moves to black. Red 200, green 100, blue 50
  // gives 21, 60, 80, so k is 21 and the result is 0, 39, 59, 21.
  const int red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  int cc = (255 - red) * 100 / 255, mm = (255 - green) * 100 / 255, yy = (255 - blue) * 100 / 255;
  const int k = std::min({cc, mm, yy});
  cc -= k;
  mm -= k;
  yy -= k;
  FillRecord fill;
  MakeUniform(&fill, ClrMakeCmyk(CLR_MODEL_CMYK, cc, mm, yy, k));
  // A band may have holes or too many nodes, so it takes the full BmfGenEmit route rather than a
  // direct write.
  if (BmfGenEmit(c->g, n, p, t, &fill, nullptr) != 1) {
    c->result = -1;
    return 0;
  }
  return 1;
}

int FountainBands(BmfGenerator* g, int count, const POINT* p, const BYTE* t, const FillRecord* fill,
                  const OutlineRecord* outline) {
  // Draw order inside the group decides what covers what: an outline flagged as behind is emitted
  // before the bands, any other after them.
  const bool present = OutlinePresent(outline);
  const bool behind = present && (outline->flags & OUTLINE_BEHIND);
  if (BmfGenGroup(g, 1) != 1) return -1;
  if (behind && BmfGenEmit(g, count, p, t, nullptr, outline) != 1) return -1;
  // Bounds set by BmfGenSetTextBounds are handed to the band service when they have some width or
  // height; otherwise it gets a null box.
  const RECT& tb = g->textBounds;
  const bool textBox = tb.right > tb.left || tb.top > tb.bottom;
  const RECT* box = textBox ? &tb : nullptr;
  BandContext c{g, 1};
  // The step count comes from a configuration file: more bands than the
  // band service's path limit only cost time.
  const int steps = std::min(g->options.fountainSteps, 8191);
  int ok;
  // A subtype not named here is drawn as a linear fountain.
  switch (FillGetI16(fill, FOUNT_OFF_SUBTYPE)) {
    case FOUNTAIN_RADIAL:
      ok = GduFountainRadial(p, t, count, box, steps, fill, Band, reinterpret_cast<uintptr_t>(&c));
      break;
    case FOUNTAIN_CONICAL:
      ok = GduFountainConical(p, t, count, box, steps, fill, Band, reinterpret_cast<uintptr_t>(&c));
      break;
    case FOUNTAIN_SQUARE:
      ok = GduFountainSquare(p, t, count, box, steps, fill, Band, reinterpret_cast<uintptr_t>(&c));
      break;
    default:
      ok = GduFountainLinear(p, t, count, box, steps, fill, Band, reinterpret_cast<uintptr_t>(&c));
      break;
  }
  if (!ok || c.result != 1) return -1;
  if (present && !behind && BmfGenEmit(g, count, p, t, nullptr, outline) != 1) return -1;
  return BmfGenGroup(g, 0);
}

struct StrokeContext {
  BmfGenerator* g;
  FillRecord fill;
  int result;
};

// Receives one polygon of the stroked outline and writes it as a closed path filled with the
// outline's colour.
int32_t StrokePolygon(const POINT* points, int32_t n, uintptr_t user) {
  StrokeContext* c = reinterpret_cast<StrokeContext*>(user);
  if (n < 2) return 1;
  std::vector<BYTE> types(static_cast<size_t>(n), static_cast<BYTE>(PATH_LINE | PATH_PIECE | 0x01));
  // The closed bit goes on both the first and the last node, the convention that
  // ClosedSubpathCount relies on.
  types[0] = PATH_MOVE | PATH_CLOSED | PATH_PIECE | 0x01;
  types[static_cast<size_t>(n - 1)] = PATH_LINE | PATH_CLOSED | PATH_PIECE | 0x01;
  if (WritePath(c->g, n, points, types.data(), &c->fill, nullptr) != 1) {
    c->result = -1;
    return 0;
  }
  return 1;
}

int StrokeOutline(BmfGenerator* g, int count, const POINT* p, const BYTE* t, const FillRecord* fill,
                  const OutlineRecord* outline) {
  // The outline turns into filled polygons, so the path's own fill must be emitted separately:
  // before them normally, after them when the outline lies behind.
  const bool behind = (outline->flags & OUTLINE_BEHIND) != 0;
  if (BmfGenGroup(g, 1) != 1) return -1;
  // A path without a fill counts as success, so both call sites can test for 1 alone.
  auto own = [&]() -> int { return HasFill(fill) ? BmfGenEmit(g, count, p, t, fill, nullptr) : 1; };
  if (!behind && own() != 1) return -1;
  StrokeContext c{g, {}, 1};
  MakeUniform(&c.fill, outline->colour);
  if (!GduDrawOutline(nullptr, t, p, count, outline, g->options.curveFlatness, g->options.miterLimit, StrokePolygon,
                      reinterpret_cast<uintptr_t>(&c)) ||
      c.result != 1)
    return -1;
  if (behind && own() != 1) return -1;
  return BmfGenGroup(g, 0);
}

// The depth a colour image is written at: 0 when none of the allowed depths
// suits it.
int ChooseDepth(const BmfGenOptions& o, int bits) {
  // Returns the first depth in the given order that the client accepts. A 24-bit image for a
  // client taking only 8 and 1 bits is written at 8.
  auto first = [&](int a, int b, int c) {
    const int order[3] = {a, b, c};
    for (int d : order) {
      if (d == 8 && o.bitmaps8Bit) return 8;
      if (d == 24 && o.bitmaps24Bit) return 24;
      if (d == 1 && o.bitmaps1Bit) return 1;
    }
    return 0;
  };
  switch (bits) {
    case 4: return first(8, 24, 1);
    case 8: return first(8, 24, 1);
    case 24: return first(24, 8, 1);
    case 32: return first(24, 8, 1);
    // Other source depths, 1 bit included, answer 0, on which BmfGenBitmap writes nothing; one-bit
    // images have BmfGenMonoBitmap.
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

void BmfGenOptionsDefaults(BmfGenOptions* o) {
  if (!o) return;
  // Options not set below stay 0, so by default the client gets no fountain, vector or mono bitmap
  // fills and no calligraphic pens.
  std::memset(o, 0, sizeof(*o));
  o->fountainSteps = 20;
  o->bitmaps1Bit = o->bitmaps8Bit = o->bitmaps24Bit = 1;
  o->compressedBitmaps = 1;
  o->bezierCurves = o->holeSubpaths = o->rectsAndEllipses = 1;
  o->rotatedRectangles = o->roundedRectangles = o->rotatedEllipses = o->ellipticalArcs = o->penStyle = 1;
  o->textCharacter = o->text = o->rotatedText = 1;
  o->textInRectangle = o->textInParallelogram = o->textInPerspective = 1;
  o->vectorMaxPolygonSize = 4096;
}

void BmfGenOptionsFromClipboard(BmfGenOptions* o, const ClipboardMetafileOptions* c) {
  if (!o || !c) return;
  // Options outside the 30 copied values, such as combinePaths and hatchMode, end up 0, whatever
  // they held before.
  std::memset(o, 0, sizeof(*o));
  // This array and the one below are matched by position only; a field added or moved in one must
  // be added or moved in the other, and the count 30 adjusted.
  const LONG words[30] = {c->fountainSteps,       c->calligraphicPen,     c->bitmaps1Bit,        c->bitmaps8Bit,
                          c->bitmaps24Bit,        c->compressedBitmaps,   c->monoBitmapFills,    c->fountainFills,
                          c->vectorFills,         c->bezierCurves,        c->holeSubpaths,       c->rectsAndEllipses,
                          c->rotatedRectangles,   c->roundedRectangles,   c->rotatedEllipses,    c->ellipticalArcs,
                          c->penStyle,            c->textCharacter,       c->text,               c->rotatedText,
                          c->textInRectangle,     c->textInParallelogram, c->textInPerspective,  c->exactText,
                          c->outlineSeparate,     c->binaryBitmaps,       c->wireFrameOnly,      c->vectorMaxPolygonSize,
                          c->miterLimit,          c->curveFlatness};
  int32_t* out[30] = {&o->fountainSteps,       &o->calligraphicPen,     &o->bitmaps1Bit,       &o->bitmaps8Bit,
                      &o->bitmaps24Bit,        &o->compressedBitmaps,   &o->monoBitmapFills,   &o->fountainFills,
                      &o->vectorFills,         &o->bezierCurves,        &o->holeSubpaths,      &o->rectsAndEllipses,
                      &o->rotatedRectangles,   &o->roundedRectangles,   &o->rotatedEllipses,   &o->ellipticalArcs,
                      &o->penStyle,            &o->textCharacter,       &o->text,              &o->rotatedText,
                      &o->textInRectangle,     &o->textInParallelogram, &o->textInPerspective, &o->exactText,
                      &o->outlineSeparate,     &o->binaryBitmaps,       &o->wireFrameOnly,     &o->vectorMaxPolygonSize,
                      &o->miterLimit,          &o->curveFlatness};
  for (int i = 0; i < 30; ++i) *out[i] = words[i];
}

void BmfGenReadClipboardOptions(BmfGenOptions* options) {
  if (!options) return;
  ClipboardMetafileOptions c;
  CfgReadClipboardMetafileOptions(&c);
  BmfGenOptionsFromClipboard(options, &c);
}

// ---------------------------------------------------------------------------
// The generator

void BmfSetClient(const BmfCallbackTable* table, const void* clientMarker) {
  g_clientTable = table;
  g_clientMarker = clientMarker;
  // A null marker is remembered, but the table is not passed on.
  if (clientMarker) BmfSetClientTable(table);
}

const FillRecord* BmfReplacementFill() {
  // The record is shared and refilled on each call with 50 percent black. Callers get a pointer to
  // it, not a copy, and do not own it.
  MakeUniform(&g_replacement, ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 0, 50));
  return &g_replacement;
}

BmfGenerator* BmfGenCreate(void* stream, BmfGenOptions* options) {
  if (!options) return nullptr;
  BmfGenerator* g = new (std::nothrow) BmfGenerator;
  if (!g) return nullptr;
  // Zeroing leaves the text bounds empty and fillReplaced at 0 until they are set.
  std::memset(static_cast<void*>(g), 0, sizeof(*g));
  // The caller's own options are changed here, before the copy below, so both sides see the same
  // reduced set. Clearing bezierCurves also sends later paths through BmfFlattenAndEmit, where the
  // wire-frame chain runs.
  if (options->wireFrameOnly) {
    // Wire-frame output takes none of the richer records.
    int32_t* clear1[] = {&options->calligraphicPen, &options->bitmaps1Bit,     &options->bitmaps8Bit,
                         &options->bitmaps24Bit,    &options->compressedBitmaps, &options->monoBitmapFills,
                         &options->fountainFills,   &options->vectorFills,     &options->bezierCurves};
    for (int32_t* f : clear1) *f = 0;
    int32_t* clear2[] = {&options->rectsAndEllipses,   &options->rotatedRectangles,   &options->roundedRectangles,
                         &options->rotatedEllipses,    &options->ellipticalArcs,      &options->penStyle,
                         &options->textCharacter,      &options->text,                &options->rotatedText,
                         &options->textInRectangle,    &options->textInParallelogram, &options->textInPerspective,
                         &options->exactText,          &options->outlineSeparate,     &options->binaryBitmaps};
    for (int32_t* f : clear2) *f = 0;
    // The accumulation of combined paths is process-wide; when it cannot be allocated the new
    // generator is released and the caller gets null.
    if (options->combinePaths && !BmfCombineBegin()) {
      delete g;
      return nullptr;
    }
  }
  g->options = *options;
  g->context = stream;
  g->ops = BmfGetOutputOps(stream, g_clientMarker);
  // Output operations receive this pointer as their last argument.
  g->self = g;
  BmfReplacementFill();
  return g;
}

void BmfGenFree(BmfGenerator* generator) {
  if (!generator) return;
  // The test mirrors the one in BmfGenCreate and uses the generator's own copy of the options, so
  // begin and end stay paired even if the caller changes its options later.
  if (generator->options.wireFrameOnly && generator->options.combinePaths) BmfCombineEnd();
  delete generator;
}

int32_t BmfGenLastResult() { return BmfGetLastResult(); }

// The pointer leads into the generator and is valid only until BmfGenFree.
const BmfGenOptions* BmfGenGetOptions(const BmfGenerator* generator) { return &generator->options; }

const BmfOutputOps* BmfGenGetOps(const BmfGenerator* generator) { return generator->ops; }

void BmfGenSetTextBounds(BmfGenerator* generator, const RECT* bounds) {
  // The rectangle is copied and stays in force for later fountains until it is set again; null
  // empties it.
  if (bounds) generator->textBounds = *bounds;
  else generator->textBounds = RECT{0, 0, 0, 0};
}

void BmfGenStart() {
  // Only the first of nested starts initialises the memory service; the stop that brings the count
  // back to 0 shuts it down.
  if (g_startCount++ == 0) HmInit();
}

void BmfGenStop() {
  // A stop without a matching start is ignored, so the count cannot go negative.
  if (g_startCount > 0 && --g_startCount == 0) HmExit();
}

int BmfGenGroup(BmfGenerator* g, int begin) {
  return begin ? g->ops->groupBegin(g, g->self) : g->ops->groupEnd(g, g->self);
}

int BmfGenPath(BmfGenerator* g, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
               const OutlineRecord* outline) {
  if (!g || count <= 0 || !points || !types) return 1;
  // Trailing move-to nodes draw nothing; a move-to that closes after a node
  // that does not stays.
  while (count > 0 && PathIsMove(types[count - 1])) {
    if ((types[count - 1] & PATH_CLOSED) && count >= 2 && !(types[count - 2] & PATH_CLOSED)) break;
    --count;
  }
  if (count <= 0) return 1;
  const BmfGenOptions& o = g->options;
  const bool hatching = o.hatchMode != 0;
  // Bands are drawn when the client takes no fountains. Wire-frame output without hatching is left
  // out, since each band would otherwise turn into a hairline outline of its own.
  if (fill && FillType(fill) == FILL_FOUNTAIN && !o.fountainFills && !(o.wireFrameOnly && !hatching))
    return FountainBands(g, count, points, types, fill, outline);
  // A stretch of 100 with angle 0 is a plain pen and needs no stroking. A shaped nib is stroked
  // here if the client lacks calligraphic pens, except for solid lines of width 7 or less, which
  // go on as ordinary outlines.
  if (OutlinePresent(outline) && (outline->nibStretch != 100 || outline->nibAngle != 0) && !o.calligraphicPen &&
      !o.wireFrameOnly && (outline->width > 7 || (outline->flags & 7) != OUTLINE_SOLID))
    return StrokeOutline(g, count, points, types, fill, outline);
  if (o.bezierCurves) return BmfGenEmit(g, count, points, types, fill, outline);
  return BmfFlattenAndEmit(g, count, points, types, fill, outline);
}

int BmfGenEmit(BmfGenerator* g, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
               const OutlineRecord* outline) {
  if (count <= 0) return 1;
  const BmfGenOptions& o = g->options;
  // 1. Fills the client does not take become the grey replacement.
  g->fillReplaced = 0;
  if (fill) {
    const int type = FillType(fill);
    // Types 3 to 6 and those above 11 are replaced whatever the options say; the other
    // replacements depend on what the client takes.
    bool replace = (type >= 3 && type <= 6) || type > 11;
    if ((type == FILL_MONOBITMAP1 || type == FILL_MONOBITMAP2) && !o.monoBitmapFills) replace = true;
    if (type >= FILL_COLORBITMAP && type <= FILL_TEXTURE && !o.vectorFills) replace = true;
    if (type == FILL_FOUNTAIN && o.wireFrameOnly && o.combinePaths && o.hatchMode == 0) replace = true;
    if (replace) {
      // Only the local pointer changes; the caller's fill record is left alone.
      fill = BmfReplacementFill();
      g->fillReplaced = 1;
    }
  }
  // 2. Outline present and behind; wire-frame output draws fills as
  // hairlines.
  bool present = OutlinePresent(outline);
  bool behind = present && (outline->flags & OUTLINE_BEHIND);
  // This local record may become the outline below, so it has to live at function scope until the
  // last write.
  OutlineRecord hairline;
  if (o.wireFrameOnly) {
    behind = false;
    // An outline the path already has wins; the hairline stands in only for a path with a fill
    // alone. It takes a uniform fill's colour, and black for other fills.
    if (!present && HasFill(fill)) {
      std::memset(&hairline, 0, sizeof(hairline));
      hairline.flags = OUTLINE_SOLID;
      hairline.width = 5;
      hairline.nibStretch = 100;
      if (FillType(fill) == FILL_UNIFORM) ClrRecordLoad(&hairline.colour, fill->bytes + 4);
      else ClrInitBlack(&hairline.colour);
      outline = &hairline;
      present = true;
    }
    // The fill is dropped only after its colour has been taken for the hairline.
    fill = nullptr;
  }
  const bool filled = HasFill(fill);
  if (!filled && !present) return 1;
  // 3. A filled path mixing open and closed subpaths is filled closed.
  const bool mixed = Mixed(types, count);
  std::vector<POINT> cp;
  std::vector<BYTE> ct;
  const POINT* fp = points;
  const BYTE* ft = types;
  int fn = count;
  if (filled && mixed) {
    int moves = 0;
    for (int i = 0; i < count; ++i)
      if (PathIsMove(types[i])) ++moves;
    // Leaves room for one added node per move-to and one spare: 10 nodes with 2 move-to nodes get
    // 13 places. The vectors must outlive the writes, because fp and ft point into them.
    cp.resize(static_cast<size_t>(count + moves + 1));
    ct.resize(cp.size());
    GduCloseOpenSubpaths(points, types, count, cp.data(), ct.data(), &fn);
    fp = cp.data();
    ft = ct.data();
  }
  // 4. Complex output: groups of pieces.
  const int closed = ClosedSubpathCount(ft, fn);
  // Three cases need pieces: a fill whose closed subpath count is not 1 for a client without
  // holes, too many nodes, and mixed subpaths. A ring has two closed subpaths, so without
  // holeSubpaths it is complex and goes to Strips.
  const bool complex = (filled && !o.holeSubpaths && closed != 1) || count > o.vectorMaxPolygonSize || mixed;
  if (complex) {
    if (BmfGenGroup(g, 1) != 1) return -1;
    if (present && behind) {
      // The outline uses the original nodes, not the closed copy, so open subpaths do not gain a
      // closing line.
      if (BmfGenGroup(g, 1) != 1 || OutlinePieces(g, count, points, types, outline) != 1 || BmfGenGroup(g, 0) != 1)
        return -1;
    }
    if (filled) {
      if (BmfGenGroup(g, 1) != 1) return -1;
      // Strips are needed only when a hole is possible, that is with two or more closed subpaths
      // and a client that does not take them together.
      const int r = (o.holeSubpaths || closed < 2) ? FillPieces(g, fn, fp, ft, fill) : Strips(g, fn, fp, ft, fill);
      if (r != 1 || BmfGenGroup(g, 0) != 1) return -1;
    }
    if (present && !behind) {
      if (BmfGenGroup(g, 1) != 1 || OutlinePieces(g, count, points, types, outline) != 1 || BmfGenGroup(g, 0) != 1)
        return -1;
    }
    return BmfGenGroup(g, 0);
  }
  // 5. One path; with OutlineSeperate an outline behind goes first on its
  // own.
  const bool separate = o.outlineSeparate && present && behind;
  if (separate && WritePath(g, count, points, types, nullptr, outline) != 1) return -1;
  const OutlineRecord* rest = separate ? nullptr : (present ? outline : nullptr);
  if (!filled && !rest) return 1;
  // A filled mixed path has already left through the complex branch, so fp is still the original
  // path here and can carry fill and outline in one write.
  return WritePath(g, fn, fp, ft, filled ? fill : nullptr, rest);
}

int BmfGenBitmap(BmfGenerator* g, const RECT* rect, ImageObject* image, const FillRecord* fill,
                 const OutlineRecord* outline) {
  RasterImage* ri = image ? ImgGetImage(image) : nullptr;
  // Missing input and a depth of 0 below both answer 1: the image is left out and the drawing
  // continues.
  if (!g || !ri || !rect) return 1;
  const int depth = ChooseDepth(g->options, RasterImageBitsPerPixel(ri));
  if (depth == 0) return 1;
  if (depth == 1)
    return g->ops->monoBitmap(g, rect, image, g->options.compressedBitmaps, g->options.binaryBitmaps, fill, outline,
                              g->self);
  // Fill and outline reach only the one-bit operation; at 8 and 24 bits they are not passed on.
  return g->ops->bitmap(g, rect, image, g->options.compressedBitmaps, g->options.binaryBitmaps, depth, g->self);
}

int BmfGenMonoBitmap(BmfGenerator* g, const RECT* rect, ImageObject* image, const FillRecord* fill,
                     const OutlineRecord* outline) {
  if (!g || !image || !rect) return 1;
  const BmfGenOptions& o = g->options;
  // The smallest accepted depth wins, so a one-bit image grows to 8 or 24 bits only when the
  // client refuses 1 bit.
  const int depth = o.bitmaps1Bit ? 1 : o.bitmaps8Bit ? 8 : o.bitmaps24Bit ? 24 : 0;
  if (depth == 0) return 1;
  if (depth == 1)
    return g->ops->monoBitmap(g, rect, image, o.compressedBitmaps, o.binaryBitmaps, fill, outline, g->self);
  return g->ops->bitmap(g, rect, image, o.compressedBitmaps, o.binaryBitmaps, depth, g->self);
}
