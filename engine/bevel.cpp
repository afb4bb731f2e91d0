#include "engine/bevel.h"

#include <cmath>

#include "engine/bezier.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"

namespace {

struct ShapePoint {
  float x, y;
  int32_t kind;
};

constexpr int32_t C = kPointCorner, S = kPointSmooth;

// The seven base shapes, from the front face (0, 1) towards the side (x 1).
const ShapePoint kNone[] = {{0, 1, C}};
const ShapePoint kChamfer[] = {{0, 1, C}, {1, 0, C}};
const ShapePoint kFaceted[] = {{0, 1, C}, {0.71f, 0.71f, C}, {1, 0, C}};
const ShapePoint kConvex[] = {{0, 1, C}, {0.38f, 0.92f, S}, {0.71f, 0.71f, S}, {0.92f, 0.38f, S}, {1, 0, S}};
const ShapePoint kConcave[] = {{0, 1, C}, {0.08f, 0.62f, S}, {0.29f, 0.29f, S}, {0.62f, 0.08f, S}, {1, 0, C}};
const ShapePoint kSquareStep[] = {{0, 1, C}, {0, 0, C}, {1, 0, C}};
const ShapePoint kDoubleStep[] = {{0, 1, C}, {0, 0.5f, C}, {0.5f, 0.5f, C}, {0.5f, 0, C}, {1, 0, C}};

struct Shape {
  const ShapePoint* points;
  int count;
};

const Shape kShapes[7] = {{kNone, 1},    {kChamfer, 2},    {kFaceted, 3},   {kConvex, 5},
                          {kConcave, 5}, {kSquareStep, 3}, {kDoubleStep, 5}};

// Little-endian fields of the glyph block.
int16_t Get16(const uint8_t* p) { return (int16_t)LoadLE16(p); }
void Put16(uint8_t* p, int16_t v) { StoreLE16(p, (uint16_t)v); }

struct GlyphPoint {
  uint8_t onCurve;
  int16_t contour;
  float x, y;  // engine units
  int32_t kind;
};

// Kind of an on-curve point b between a and c: smooth when the turn is
// nearly straight.
int32_t TurnKind(const GlyphPoint& a, const GlyphPoint& b, const GlyphPoint& c) {
  const float c1 = (c.y - b.y) * (b.x - a.x);
  const float d = (b.y - a.y) * (c.x - b.x);
  const float diff = std::fabs(c1 - d);
  const float smaller = std::fmin(std::fabs(c1), std::fabs(d));
  return (diff == 0.0f || diff * 100.0f < smaller) ? kPointSmooth : kPointCorner;
}

struct FlattenTarget {
  Contour* contour;
  bool skipFirst;  // the piece start is an on-curve point added in its own right
};

int AddPiece(const Vec2* piece, int points, void* data) {
  FlattenTarget* t = (FlattenTarget*)data;
  if (t->skipFirst) {
    t->skipFirst = false;
    return 1;
  }
  return EngAddSmoothPoint(t->contour, piece[0].x, piece[0].y) != nullptr;
}

// Whether p is the first of exactly two control points between two on-curve
// points: the font manager's cubic segments come as such pairs.
bool StartsCubic(const ContourPoint* p) {
  return !p->work[0] && p->prev->work[0] && !p->next->work[0] && p->next->next->work[0];
}

// Rebuilds one contour with its control points replaced by flattened
// pieces.  Two control points between on-curve points are one cubic
// segment; any other control point is the control point of a quadratic
// segment, with implied on-curve midpoints between successive ones.  The
// on-curve byte of each point is in work[0].
bool FlattenContour(const Contour* src, Contour* dst) {
  const int n = src->pointCount;
  const ContourPoint* p = src->first;
  for (int i = 0; i < n; ++i, p = p->next) {
    if (p->work[0]) {
      if (!EngAddContourPoint(dst, p->x, p->y, p->kind)) return false;
      continue;
    }
    // The second control point of a cubic was flattened with the first.
    if (StartsCubic(p->prev)) continue;
    const ContourPoint* a = p->prev;
    // The segment's start is an on-curve point added in its own right
    // (before the piece, or at the end of the walk when the contour starts
    // with a control point), so it is left out here.
    FlattenTarget target = {dst, a->work[0] != 0};
    if (StartsCubic(p)) {
      const ContourPoint* c = p->next;
      const Vec2 seg[4] = {{a->x, a->y}, {p->x, p->y}, {c->x, c->y}, {c->next->x, c->next->y}};
      if (!EngFlattenCubic(seg, 0.005f, AddPiece, &target, 10)) return false;
      continue;
    }
    const ContourPoint* b = p->next;
    Vec2 seg[3];
    seg[0] = a->work[0] ? Vec2{a->x, a->y} : Vec2{(a->x + p->x) / 2.0f, (a->y + p->y) / 2.0f};
    seg[1] = {p->x, p->y};
    seg[2] = b->work[0] ? Vec2{b->x, b->y} : Vec2{(p->x + b->x) / 2.0f, (p->y + b->y) / 2.0f};
    if (!EngFlattenQuadratic(seg, 0.005f, AddPiece, &target, 10)) return false;
  }
  return true;
}

}  // namespace

void OlsBevelDefaults(BevelParams* p) {
  if (!p) return;
  p->kind = kBevelNone;
  p->bothSides = 1;
  p->width = 0.1f;
  p->depth = 0.2f;
}

void OlsBlendProfiles(BevelParams* out, const BevelParams* a, const BevelParams* b, float t) {
  if (!out || !a || !b) return;
  BevelParams r;
  r.kind = a->kind == b->kind ? a->kind : (int16_t)kBevelBlended;
  r.bothSides = a->bothSides == b->bothSides ? a->bothSides : 1;
  r.width = a->width * (1.0f - t) + t * b->width;
  r.depth = a->depth * (1.0f - t) + t * b->depth;
  *out = r;
}

Contour* OlsDefaultProfile(const BevelParams* params) {
  BevelParams defaults;
  if (!params) {
    OlsBevelDefaults(&defaults);
    params = &defaults;
  }
  const int kind = params->kind >= 0 && params->kind <= 6 ? (int)params->kind : 0;
  const Shape& shape = kShapes[kind];
  Contour* c = EngNewContour();
  if (!c) return nullptr;
  const float w = params->width, d = params->depth;
  bool ok = true;
  float lastX = 0.0f;
  for (int i = 0; i < shape.count && ok; ++i) {
    const ShapePoint& s = shape.points[i];
    lastX = w * s.x;
    ok = EngAddContourPoint(c, lastX, 1.0f - (1.0f - s.y) * d, s.kind) != nullptr;
  }
  if (ok && !params->bothSides) {
    ok = EngAddCornerPoint(c, lastX, -1.0f);
  } else if (ok) {
    for (int i = shape.count - 1; i >= 0 && ok; --i) {
      if (i == shape.count - 1 && d == 1.0f) continue;  // it would repeat the last front point
      const ShapePoint& s = shape.points[i];
      ok = EngAddContourPoint(c, w * s.x, (1.0f - s.y) * d - 1.0f, s.kind) != nullptr;
    }
  }
  if (!ok) {
    EngDisposeContours(c);
    return nullptr;
  }
  return c;
}

Ptr TextNewGlyphBlock(int16_t pointCount) {
  if (pointCount < 0) return nullptr;
  Ptr p = nullptr;
  if (NewPtrClear(kGlyphBlockHeader + kGlyphPointSize * (int32_t)pointCount, &p) != noErr) return nullptr;
  Put16((uint8_t*)p, pointCount);
  Put16((uint8_t*)p + 2, 0);
  return p;
}

void TextFreeGlyphBlock(Ptr block) {
  if (block) DisposePtr(block);
}

void TextSetGlyphContourCount(Ptr block, int16_t contours) {
  if (block) Put16((uint8_t*)block + 2, contours);
}

void TextSetGlyphPoint(Ptr block, int index, uint8_t onCurve, int16_t contour, int16_t x, int16_t y) {
  if (!block || index < 0 || index >= Get16((const uint8_t*)block)) return;
  uint8_t* r = (uint8_t*)block + kGlyphBlockHeader + kGlyphPointSize * index;
  r[0] = onCurve;
  r[1] = 0;
  Put16(r + 2, contour);
  Put16(r + 4, x);
  Put16(r + 6, y);
}

Contour* TextGlyphPointsToContours(Ptr block, int flatten) {
  if (!block) return nullptr;
  int32_t size = 0;
  if (GetPtrSize(block, &size) != noErr || size < kGlyphBlockHeader) return nullptr;
  const uint8_t* b = (const uint8_t*)block;
  const int n = Get16(b);
  if (n <= 0 || (int64_t)kGlyphBlockHeader + (int64_t)kGlyphPointSize * n > size) return nullptr;

  GlyphPoint local[256];
  Ptr owned = nullptr;
  GlyphPoint* pts = local;
  if (n > 256) {
    if (NewPtr((int32_t)sizeof(GlyphPoint) * n, &owned) != noErr) return nullptr;
    pts = (GlyphPoint*)owned;
  }
  for (int i = 0; i < n; ++i) {
    const uint8_t* r = b + kGlyphBlockHeader + kGlyphPointSize * i;
    pts[i] = {(uint8_t)(r[0] ? 1 : 0), Get16(r + 2), Get16(r + 4) * 0.001f, Get16(r + 6) * 0.001f, 0};
  }
  // Contours are the runs of points with the same contour index; kinds come
  // from the turn at each on-curve point within its run.
  for (int start = 0; start < n;) {
    int end = start;
    while (end + 1 < n && pts[end + 1].contour == pts[start].contour) ++end;
    for (int i = start; i <= end; ++i) {
      if (!pts[i].onCurve) {
        pts[i].kind = kPointSmooth;
        continue;
      }
      const GlyphPoint& a = pts[i == start ? end : i - 1];
      const GlyphPoint& c = pts[i == end ? start : i + 1];
      pts[i].kind = TurnKind(a, pts[i], c);
    }
    start = end + 1;
  }

  Contour* first = nullptr;
  Contour* tail = nullptr;
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) {
    if (i == 0 || pts[i].contour != pts[i - 1].contour) {
      Contour* c = EngNewContour();
      if (!c) {
        ok = false;
        break;
      }
      if (tail) tail->next = c;
      else first = c;
      tail = c;
    }
    ContourPoint* p = EngAddContourPoint(tail, pts[i].x, pts[i].y, pts[i].kind);
    if (!p) ok = false;
    else p->work[0] = pts[i].onCurve;
  }
  if (owned) DisposePtr(owned);

  if (ok && flatten) {
    Contour* flatFirst = nullptr;
    Contour* flatTail = nullptr;
    for (const Contour* c = first; c && ok; c = c->next) {
      Contour* f = EngNewContour();
      if (!f) {
        ok = false;
        break;
      }
      if (flatTail) flatTail->next = f;
      else flatFirst = f;
      flatTail = f;
      ok = FlattenContour(c, f);
    }
    EngDisposeContours(first);
    first = flatFirst;
    if (ok) {
      EngSortContoursByArea(&first);
      EngRotateContourStart(first);
    }
  }
  for (Contour* c = first; c && ok; c = c->next) {
    if (!c->first) continue;
    ContourPoint* p = EngAddContourPoint(c, c->first->x, c->first->y, c->first->kind);
    if (!p) ok = false;
    else p->work[0] = c->first->work[0];
    EngReverseContour(c);
  }
  if (!ok) {
    EngDisposeContours(first);
    return nullptr;
  }
  return first;
}

EngStatus TextCurveToContour(const void* font, int character, Contour** out) {
  if (out) *out = nullptr;
  return kType1NoOutline;
}

EngStatus TextType1CharAdvance(const void* font, int character, float* advance) {
  if (advance) *advance = 0.0f;
  return kEngOK;
}

int TextType1Available(const void* font) { return 0; }

EngStatus TextType1Status(int error) {
  switch (error) {
    case 0: return kEngOK;
    case -1: return 0x2BE0000;
    case -2: return 0x2BF0000;
    case -3: return 0x2C00000;
    case -4: return -108;
    case -5: return 0x2C10000;
    case -6: return 0x2C20000;
    case -7: return 0x2C30000;
    case -8: return 0x2C40000;
    case -9: return 0x2C50000;
    case -10: return 0x2C60000;
    default: return kEngOutOfMemory;
  }
}
