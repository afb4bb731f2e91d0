// DXF groups, sections, the layer table and entities.
#include "scene/dxfread.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The longest code or value line taken; a longer line comes in pieces.
const int32_t kLineLimit = 255;
// Layer names are kept to this many characters, in the table and in
// entities alike, so that an entity finds its layer's record.
const size_t kLayerNameLimit = 79;
// A polyline keeps at most this many vertices (far more than one object can
// hold); more is reported as out of memory.
const int32_t kMaxVertices = 1 << 22;

// Converting a double outside the float range is undefined in C++, so the value is clamped first:
// 1e300 becomes FLT_MAX and an infinity the limit of its sign. NaN becomes 0, which also keeps NaN
// out of later coordinate comparisons.
float ToFloat(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return (float)v;
}

// The value of a line that holds a plain decimal number and nothing else:
// spaces, a sign, at most 15 digits with (when `fraction`) one point among
// or around them, then only spaces or control characters.  Such a number is
// an integer below 2^53 divided by a power of ten that is exact in a double
// (at most 10^15), so the one rounding of the division gives the correctly
// rounded value, which is what strtod gives (and strtol, without a point).
// False for any other line, which is left to strtod or strtol.
bool PlainDecimal(const char* p, bool fraction, double* out) {
  static const double kTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  while (std::isspace((unsigned char)*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // For "-12.50" the loop gathers digits 1250 with scale 2, and 1250 / 100 negated gives -12.5.
  uint64_t digits = 0;
  int count = 0, scale = 0;
  bool point = false;
  for (;; ++p) {
    const unsigned d = (unsigned)(unsigned char)*p - '0';
    if (d < 10) {
      // Leading and trailing zeros count towards the 15 too. The limit also keeps scale at 15 or
      // less, so it stays inside kTens.
      if (++count > 15) return false;
      digits = digits * 10 + d;
      scale += point ? 1 : 0;
    } else if (*p == '.' && fraction && !point) {
      point = true;
    } else {
      // The first other character ends the number. In "1e5" the e then fails the check of the
      // rest, so the line goes to strtod; without fraction, "12.5" stops at the point and goes to
      // strtol, which gives 12.
      break;
    }
  }
  // A lone sign, a lone point or an empty line has no digits and is refused.
  if (count == 0) return false;
  for (; *p; ++p)
    if (!std::isspace((unsigned char)*p) && !std::iscntrl((unsigned char)*p)) return false;
  const double v = (double)digits / kTens[scale];
  *out = negative ? -v : v;
  return true;
}

long ParseLong(const char* line) {
  double v = 0;
  if (PlainDecimal(line, false, &v)) return (long)v;
  return std::strtol(line, nullptr, 10);
}

// The clamp keeps an oversized code from wrapping into a valid one: with a 64-bit long, 4294967296
// gives INT32_MAX, where a plain cast would give 0, the code that starts an entity. A line with no
// number gives 0.
int32_t ParseCode(const char* line) {
  errno = 0;
  long v = ParseLong(line);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (int32_t)v;
}

// Cuts the text to the smaller of limit and room - 1 and always terminates it. A null source gives
// an empty string; room must be at least 1, since room - 1 is unsigned.
void CopyText(char* to, size_t room, const char* from, size_t limit) {
  size_t n = from ? std::strlen(from) : 0;
  if (n > limit) n = limit;
  if (n > room - 1) n = room - 1;
  if (n) std::memcpy(to, from, n);
  to[n] = 0;
}

// Accepts a null group, so callers can test the result of a failed read directly. The match is on
// the whole text and is case-sensitive.
bool IsText(const DxfGroup* g, const char* text) {
  return g != nullptr && g->kind == kDxfValueText && g->text != nullptr && std::strcmp(g->text, text) == 0;
}

bool IsCodeZero(const DxfGroup* g, const char* text) { return g != nullptr && g->code == 0 && IsText(g, text); }

float RealOf(const DxfGroup* g) { return g->kind == kDxfValueReal ? ToFloat(g->real) : 0.0f; }

// Reads groups up to the next code 0 group (which is left current).
int32_t SkipToCodeZero(DxfReader* r) {
  for (;;) {
    int32_t status;
    // At least one group is read before the test, so a code 0 group that is already current is
    // passed over. That is what lets callers step off the entity they stand on.
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    if (g->code == 0) return kDxfOk;
  }
}

// Reads groups up to a code 0 group of that text.
int32_t SkipToCodeZeroText(DxfReader* r, const char* text) {
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    if (IsCodeZero(g, text)) return kDxfOk;
  }
}

// The clearing drops the vertices pointer without freeing it, so an entity that is used again must
// go through DxfFreeEntity first. Scales start at 1 because an INSERT may omit groups 41 to 43,
// and a zero scale would collapse it.
void ClearEntity(DxfEntity* e) {
  std::memset(e, 0, sizeof *e);
  e->colour = -1;
  e->scale[0] = e->scale[1] = e->scale[2] = 1.0f;
}

// The number is kept as read, including negatives, 0 and 256; only layer records are filtered
// through DxfLayerColour. Callers must test hasColour, since -1 is also a value a file can hold.
void TakeColour(DxfEntity* e, const DxfGroup* g) {
  if (g->kind != kDxfValueInteger) return;
  e->colour = g->integer;
  e->hasColour = 1;
}

int32_t ReadFace(DxfReader* r, DxfEntity* e) {
  e->kind = kDxf3DFace;
  int16_t flags = 0;
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    int32_t c = g->code;
    // The code 0 group belongs to the next entity and stays current for the next ReadEntity call.
    if (c == 0) break;
    if (c == 8) {
      CopyText(e->layer, sizeof e->layer, g->text, kLayerNameLimit);
    } else if (c >= 10 && c <= 13) {
      e->point[c - 10][0] = RealOf(g);
    } else if (c >= 20 && c <= 23) {
      e->point[c - 20][1] = RealOf(g);
    } else if (c >= 30 && c <= 33) {
      e->point[c - 30][2] = RealOf(g);
    } else if (c == 62) {
      TakeColour(e, g);
    } else if (c == 70 && g->kind == kDxfValueInteger) {
      flags = g->integer;
    }
  }
  // A set bit hides an edge, so the flags are inverted here: group 70 with the value 5 (bits 0 and
  // 2) gives 0, 1, 0, 1. Without a group 70 all four are visible.
  for (int k = 0; k < 4; ++k) e->edgeVisible[k] = (flags & (1 << k)) ? 0 : 1;
  // A triangle is a face whose fourth corner repeats the third. The comparison is exact, and it
  // must come before the reversal, which moves the third corner to slot 0.
  bool triangle = e->point[3][0] == e->point[2][0] && e->point[3][1] == e->point[2][1] &&
                  e->point[3][2] == e->point[2][2];
  e->cornerCount = triangle ? 3 : 4;
  // The importer wants the corners (and the flags with them) in the other
  // turning sense.
  int n = e->cornerCount;
  // Swaps from both ends towards the middle: a triangle exchanges corners 0 and 2 and keeps 1, a
  // quad exchanges 0 with 3 and 1 with 2.
  for (int i = 0; i < n / 2; ++i) {
    for (int k = 0; k < 3; ++k) {
      float t = e->point[i][k];
      e->point[i][k] = e->point[n - 1 - i][k];
      e->point[n - 1 - i][k] = t;
    }
    uint8_t f = e->edgeVisible[i];
    e->edgeVisible[i] = e->edgeVisible[n - 1 - i];
    e->edgeVisible[n - 1 - i] = f;
  }
  // The swap did not reach slot 3 of a triangle, so it still holds the copy of the old third
  // corner; it is cleared because it is no longer a corner.
  if (triangle) e->point[3][0] = e->point[3][1] = e->point[3][2] = 0.0f;
  return kDxfOk;
}

// The groups of one VERTEX entity (its code 0 group is current).
int32_t ReadVertexGroups(DxfReader* r, DxfVertex* v) {
  // Groups a VERTEX leaves out must read as zero, and the caller's variable is not initialised.
  std::memset(v, 0, sizeof *v);
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    int32_t c = g->code;
    if (c == 0) return kDxfOk;
    switch (c) {
      case 10: v->point[0] = RealOf(g); break;
      case 20: v->point[1] = RealOf(g); break;
      case 30: v->point[2] = RealOf(g); break;
      case 40: v->startWidth = RealOf(g); break;
      case 41: v->endWidth = RealOf(g); break;
      case 42: v->bulge = RealOf(g); break;
      case 50: v->tangent = RealOf(g); break;
      case 70:
        if (g->kind == kDxfValueInteger) {
          int16_t f = g->integer;
          v->extraVertex = (f & 1) != 0;
          v->curveFitTangent = (f & 2) != 0;
          v->splineVertex = (f & 8) != 0;
          v->splineFrame = (f & 16) != 0;
          v->polylineVertex = (f & 32) != 0;
          v->meshVertex = (f & 64) != 0;
          v->polyfaceVertex = (f & 128) != 0;
        }
        break;
      default: break;
    }
  }
}

// Capacity goes from 0 to 10 and then doubles up to kMaxVertices, so the doubling cannot overflow.
// The caller keeps the capacity, because the entity stores only the count.
int32_t AppendVertex(DxfEntity* e, int32_t* capacity, const DxfVertex& v) {
  if (e->vertexCount >= *capacity) {
    if (*capacity >= kMaxVertices) return kDxfNoMemory;
    int32_t grown = *capacity < 10 ? 10 : *capacity * 2;
    if (grown > kMaxVertices) grown = kMaxVertices;
    // The result goes to a separate pointer: when realloc fails, the old block is still owned by
    // the entity and is released by DxfFreeEntity.
    void* bigger = std::realloc(e->vertices, sizeof(DxfVertex) * (size_t)grown);
    if (bigger == nullptr) return kDxfNoMemory;
    e->vertices = static_cast<DxfVertex*>(bigger);
    *capacity = grown;
  }
  e->vertices[e->vertexCount++] = v;
  return kDxfOk;
}

// Works in three steps: the POLYLINE's own groups up to the next code 0, then the run of VERTEX
// entities, then an optional SEQEND. On failure the vertices read so far stay in the entity for
// the caller to free.
int32_t ReadPolyline(DxfReader* r, DxfEntity* e) {
  e->kind = kDxfPolyline;
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    int32_t c = g->code;
    if (c == 0) break;
    switch (c) {
      case 8: CopyText(e->layer, sizeof e->layer, g->text, kLayerNameLimit); break;
      case 40: e->startWidth = RealOf(g); break;
      case 41: e->endWidth = RealOf(g); break;
      case 62: TakeColour(e, g); break;
      // Only the presence of the group is recorded; its value is not looked at.
      case 66: e->hasVerticesFollow = 1; break;
      case 70:
        if (g->kind == kDxfValueInteger) {
          int16_t f = g->integer;
          e->closed = (f & 1) != 0;
          e->curveFit = (f & 2) != 0;
          e->splineFit = (f & 4) != 0;
          e->is3DPolyline = (f & 8) != 0;
          e->isMesh = (f & 16) != 0;
          e->closedN = (f & 32) != 0;
          e->isPolyface = (f & 64) != 0;
        }
        break;
      case 71: if (g->kind == kDxfValueInteger) e->meshM = g->integer; break;
      case 72: if (g->kind == kDxfValueInteger) e->meshN = g->integer; break;
      case 73: if (g->kind == kDxfValueInteger) e->smoothM = g->integer; break;
      case 74: if (g->kind == kDxfValueInteger) e->smoothN = g->integer; break;
      case 75: if (g->kind == kDxfValueInteger) e->curveType = g->integer; break;
      default: break;
    }
  }
  // Group 66 is optional in later releases: the vertices that follow are read
  // whether it was given or not.
  int32_t capacity = 0;
  int32_t status;
  DxfGroup* g = DxfCurrentGroup(r, &status);
  // Each ReadVertexGroups call stops on the next code 0 group, so the loop ends at the first
  // entity that is not a VERTEX. Text from g must not be used after that call, which has replaced
  // it.
  while (IsCodeZero(g, "VERTEX")) {
    DxfVertex v;
    status = ReadVertexGroups(r, &v);
    if (status != kDxfOk) return status;
    status = AppendVertex(e, &capacity, v);
    if (status != kDxfOk) return status;
    g = DxfCurrentGroup(r, &status);
  }
  // When SEQEND is absent, the current group already starts the next entity and must not be
  // skipped.
  if (IsCodeZero(g, "SEQEND")) {
    status = SkipToCodeZero(r);
    if (status != kDxfOk) return status;
  }
  // Reverses the vertices in place: with five, 0 and 4 change places, 1 and 3 too, and 2 stays.
  // With none, j starts at -1 and nothing happens. For a mesh this also reverses the order of rows
  // and columns, so meshM and meshN keep their meaning.
  for (int32_t i = 0, j = e->vertexCount - 1; i < j; ++i, --j) {
    DxfVertex t = e->vertices[i];
    e->vertices[i] = e->vertices[j];
    e->vertices[j] = t;
  }
  return kDxfOk;
}

int32_t ReadInsert(DxfReader* r, DxfEntity* e) {
  e->kind = kDxfInsert;
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    int32_t c = g->code;
    if (c == 0) return kDxfOk;
    switch (c) {
      case 2: CopyText(e->name, sizeof e->name, g->text, sizeof e->name - 1); break;
      case 8: CopyText(e->layer, sizeof e->layer, g->text, kLayerNameLimit); break;
      case 10: e->point[0][0] = RealOf(g); break;
      case 20: e->point[0][1] = RealOf(g); break;
      case 30: e->point[0][2] = RealOf(g); break;
      case 41: e->scale[0] = RealOf(g); break;
      case 42: e->scale[1] = RealOf(g); break;
      case 43: e->scale[2] = RealOf(g); break;
      case 50: e->rotation = RealOf(g); break;
      case 62: TakeColour(e, g); break;
      default: break;
    }
  }
}

int32_t ReadBlock(DxfReader* r, DxfEntity* e) {
  e->kind = kDxfBlock;
  static const int kBits[6] = {0, 1, 2, 4, 5, 6};
  // The flags are kept inverted, so a BLOCK without group 70 must start with all of them at 1, the
  // same as a group 70 of 0.
  for (int k = 0; k < 6; ++k) e->blockFlags[k] = 1;
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    int32_t c = g->code;
    if (c == 0) return kDxfOk;
    switch (c) {
      case 2: CopyText(e->name, sizeof e->name, g->text, sizeof e->name - 1); break;
      case 10: e->point[0][0] = RealOf(g); break;
      case 20: e->point[0][1] = RealOf(g); break;
      case 30: e->point[0][2] = RealOf(g); break;
      case 62: TakeColour(e, g); break;
      case 70:
        if (g->kind == kDxfValueInteger) {
          // Bit 3 has no slot, so index 3 stands for bit 4. A value of 5 (bits 0 and 2) gives 0,
          // 1, 0, 1, 1, 1.
          for (int k = 0; k < 6; ++k) e->blockFlags[k] = (g->integer & (1 << kBits[k])) ? 0 : 1;
        }
        break;
      default: break;
    }
  }
}

// Dispatches on the text of the current code 0 group. On success the reader stands on the next
// code 0 group, except for ENDSEC, which is left current. That shared rule is what allows calls to
// be chained.
int32_t ReadEntity(DxfReader* r, DxfEntity* e, bool inBlocks) {
  ClearEntity(e);
  int32_t status;
  DxfGroup* g = DxfCurrentGroup(r, &status);
  if (g == nullptr) return status;
  if (g->code != 0 || g->kind != kDxfValueText || g->text == nullptr) return kDxfFormatError;
  // Returns without reading on, so that DxfSkipSection can see from the current ENDSEC that the
  // section was closed.
  if (IsText(g, "ENDSEC")) {
    e->kind = kDxfEndSection;
    return kDxfOk;
  }
  if (IsText(g, "3DFACE")) return ReadFace(r, e);
  if (IsText(g, "POLYLINE")) return ReadPolyline(r, e);
  // A VERTEX outside a POLYLINE is still read to its end, but only its point is passed on.
  if (IsText(g, "VERTEX")) {
    DxfVertex v;
    e->kind = kDxfVertex;
    status = ReadVertexGroups(r, &v);
    std::memcpy(e->point[0], v.point, sizeof v.point);
    return status;
  }
  if (IsText(g, "SEQEND")) {
    e->kind = kDxfSeqEnd;
    return SkipToCodeZero(r);
  }
  // Inside BLOCKS an INSERT falls through to kDxfOther, so a nested insertion reaches the visitor
  // without its name, point or scale.
  if (!inBlocks && IsText(g, "INSERT")) return ReadInsert(r, e);
  if (inBlocks && IsText(g, "BLOCK")) return ReadBlock(r, e);
  if (inBlocks && IsText(g, "ENDBLK")) {
    e->kind = kDxfEndBlock;
    return SkipToCodeZero(r);
  }
  e->kind = kDxfOther;
  return SkipToCodeZero(r);
}

}  // namespace

// The kind decides how DxfReadGroup parses the value line. A code that is not listed gives class
// -1 and counts as text, so its value line can still be consumed and the pairs stay in step.
int32_t DxfGroupClass(int32_t code, int32_t* kind) {
  int32_t k = kDxfValueText;
  int32_t cls = -1;
  if (code >= 0 && code <= 2) {
    cls = code;
  } else if (code == 3 || code == 4) {
    cls = 3;
  } else if (code >= 5 && code <= 9) {
    cls = code;
  } else if (code == 10 || code == 20 || code == 30 || code == 38 || code == 39 || code == 49 || code == 210 ||
             code == 220 || code == 230) {
    k = kDxfValueReal;
    cls = code;
  } else if ((code >= 11 && code <= 18) || (code >= 21 && code <= 28) || (code >= 31 && code <= 37)) {
    k = kDxfValueReal;
    // Integer division folds the further points of one axis into one class: 13 gives 11, and 28
    // gives 21.
    cls = code / 10 * 10 + 1;
  } else if (code >= 40 && code <= 48) {
    k = kDxfValueReal;
    cls = 40;
  } else if (code >= 50 && code <= 58) {
    k = kDxfValueReal;
    cls = 50;
  } else if (code == 62 || code == 66) {
    k = kDxfValueInteger;
    cls = code;
  } else if (code >= 70 && code <= 78) {
    k = kDxfValueInteger;
    cls = 70;
  } else if (code == 999) {
    cls = 999;
  }
  if (kind) *kind = k;
  return cls;
}

// The zeroed memory gives the reader its starting state: no current group, no text to free and a
// count of 0. The stream is borrowed and must outlive the reader.
DxfReader* DxfOpenReader(FileStream* stream, const char* mode, DxfProgressProc progress) {
  DxfReader* r = static_cast<DxfReader*>(std::calloc(1, sizeof(DxfReader)));
  if (r == nullptr) return nullptr;
  r->stream = stream;
  r->reading = mode != nullptr && std::strcmp(mode, "r") == 0;
  r->progress = progress;
  return r;
}

void DxfCloseReader(DxfReader* r) {
  if (r == nullptr) return;
  std::free(r->group.text);
  std::free(r);
}

// Every call returns the same DxfGroup inside the reader, so the previous group and its text are
// gone once the next is read. Callers copy what they need to keep.
DxfGroup* DxfReadGroup(DxfReader* r, int32_t skipComments, int32_t* status) {
  int32_t dummy;
  if (status == nullptr) status = &dummy;
  if (r == nullptr) {
    *status = kDxfFormatError;
    return nullptr;
  }
  DxfGroup* g = &r->group;
  std::free(g->text);
  // Several failures return before new text is allocated; without the null, the next read or
  // DxfCloseReader would free the old text a second time.
  g->text = nullptr;
  r->groupsRead++;
  // Group 100 reports step 1, group 200 step 2. The count rises before the group is read, and
  // comments dropped in the same call are not counted.
  if (r->groupsRead % 100 == 0 && r->progress != nullptr && r->progress(r->groupsRead / 100, 1) == 1) {
    // After any failure no group is current, so DxfCurrentGroup fails as well instead of returning
    // a stale one.
    r->haveGroup = 0;
    *status = kDxfCancelled;
    return nullptr;
  }
  char line[kLineLimit + 1];
  int32_t kind = kDxfValueText;
  int32_t cls = -1;
  int32_t code = 0;
  for (;;) {
    if (r->stream == nullptr || TbStreamReadLine(line, kLineLimit, r->stream) != noErr) {
      r->haveGroup = 0;
      *status = kDxfFormatError;
      return nullptr;
    }
    code = ParseCode(line);
    cls = DxfGroupClass(code, &kind);
    if (!(skipComments && cls == 999)) break;
    // The comment's value line has to be consumed too, or it would be taken for the next code.
    if (TbStreamReadLine(line, kLineLimit, r->stream) != noErr) {
      r->haveGroup = 0;
      *status = kDxfFormatError;
      return nullptr;
    }
  }
  if (TbStreamReadLine(line, kLineLimit, r->stream) != noErr) {
    r->haveGroup = 0;
    *status = kDxfFormatError;
    return nullptr;
  }
  g->kind = kind;
  g->groupClass = cls;
  g->code = code;
  g->real = 0.0;
  g->integer = 0;
  if (kind == kDxfValueText) {
    // Only the end is trimmed, which also drops a carriage return left by other line endings.
    // Leading spaces stay and count when texts are compared.
    size_t n = std::strlen(line);
    while (n > 0 && (std::isspace((unsigned char)line[n - 1]) || std::iscntrl((unsigned char)line[n - 1]))) --n;
    g->text = static_cast<char*>(std::malloc(n + 1));
    if (g->text == nullptr) {
      r->haveGroup = 0;
      *status = kDxfNoMemory;
      return nullptr;
    }
    std::memcpy(g->text, line, n);
    g->text[n] = 0;
  } else if (kind == kDxfValueReal) {
    if (!PlainDecimal(line, true, &g->real)) g->real = std::strtod(line, nullptr);
  } else {
    long v = ParseLong(line);
    // Keeps the low 16 bits: 65535 becomes -1, and 70000 becomes 4464.
    g->integer = (int16_t)(uint16_t)(unsigned long)v;
  }
  r->haveGroup = 1;
  *status = kDxfOk;
  return g;
}

DxfGroup* DxfCurrentGroup(DxfReader* r, int32_t* status) {
  int32_t dummy;
  if (status == nullptr) status = &dummy;
  if (r == nullptr || !r->haveGroup) {
    *status = kDxfFormatError;
    return nullptr;
  }
  *status = kDxfOk;
  return &r->group;
}

// Expects the reader to stand on the SECTION group and leaves it on the name group. The name is
// emptied first, so it is a valid string after a failure as well.
int32_t DxfFindSection(DxfReader* r, char name[256]) {
  if (name) name[0] = 0;
  int32_t status;
  DxfGroup* g = DxfCurrentGroup(r, &status);
  if (!IsCodeZero(g, "SECTION")) return kDxfFormatError;
  g = DxfReadGroup(r, 1, &status);
  if (g == nullptr) return status;
  if (g->code != 2 || g->kind != kDxfValueText) return kDxfFormatError;
  if (name) CopyText(name, 256, g->text, 255);
  return kDxfOk;
}

int32_t DxfSkipSection(DxfReader* r, bool* closed) {
  // A section read by its own reader leaves its ENDSEC current.
  int32_t current;
  // This must be looked at before the loop, whose first read replaces the current group.
  DxfGroup* at = DxfCurrentGroup(r, &current);
  if (closed) *closed = at != nullptr && IsCodeZero(at, "ENDSEC");
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    if (IsCodeZero(g, "SECTION")) return kDxfOk;
    if (IsCodeZero(g, "ENDSEC")) {
      if (closed) *closed = true;
      // Steps past ENDSEC, normally onto the next SECTION. When the stream ends here, the failing
      // status is returned while closed is already true.
      DxfReadGroup(r, 1, &status);
      return status;
    }
  }
}

// Examples: 7 and -7 both give 7, while 0, 256 and -256 give false and leave colour untouched.
bool DxfLayerColour(int32_t index, int16_t* colour) {
  if (index < 0) index = -index;
  if (index == 0 || index >= 256) return false;
  if (colour) *colour = (int16_t)index;
  return true;
}

int32_t DxfReadTables(DxfReader* r, DxfImportState* state) {
  for (;;) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    if (g->code != 0) return kDxfFormatError;
    if (IsText(g, "ENDSEC")) return kDxfOk;
    // Other code 0 groups here, such as the ENDTAB left by a finished table, are simply passed.
    if (!IsText(g, "TABLE")) continue;
    g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    if (g->code != 2) return kDxfFormatError;
    if (!IsText(g, "LAYER")) {
      status = SkipToCodeZeroText(r, "ENDTAB");
      if (status != kDxfOk) return status;
      continue;
    }
    // Up to the first entry; an ENDTAB first ends an empty table.
    bool empty = false;
    // Passes over the groups that stand between the table's name and its first LAYER record.
    for (;;) {
      g = DxfReadGroup(r, 1, &status);
      if (g == nullptr) return status;
      if (IsCodeZero(g, "LAYER")) break;
      if (IsCodeZero(g, "ENDTAB")) {
        empty = true;
        break;
      }
    }
    // Each pass starts just after a record's code 0 LAYER group and ends on the code 0 group that
    // follows the record; g still points to it when the tests below choose between another record
    // and the end.
    while (!empty) {
      char name[256] = {0};
      int32_t index = 0;
      bool haveIndex = false;
      for (;;) {
        g = DxfReadGroup(r, 1, &status);
        if (g == nullptr) return status;
        if (g->code == 0) break;
        if (g->code == 2) {
          CopyText(name, sizeof name, g->text, kLayerNameLimit);
        } else if (g->code == 62 && g->kind == kDxfValueInteger) {
          index = g->integer;
          haveIndex = true;
        }
      }
      int32_t at;
      status = DxfFindOrAddLayer(state, name, &at);
      if (status != kDxfOk) return status;
      DxfLayer* layer = &state->layers[at];
      int16_t colour = -1;
      // A record without group 62, or with an index such as 0 or 256, gets hasColour 0 and colour
      // -1; an index of -3 gives colour 3.
      layer->hasColour = haveIndex && DxfLayerColour(index, &colour);
      layer->colour = layer->hasColour ? colour : -1;
      if (IsCodeZero(g, "ENDTAB")) break;
      if (IsCodeZero(g, "LAYER")) continue;
      // Some other code 0 entry ended the record, so the rest of this table is dropped.
      status = SkipToCodeZeroText(r, "ENDTAB");
      if (status != kDxfOk) return status;
      break;
    }
  }
}

int32_t DxfReadEntities(DxfReader* r, DxfEntity* e) { return ReadEntity(r, e, false); }

int32_t DxfReadBlocks(DxfReader* r, DxfEntity* e) { return ReadEntity(r, e, true); }

// Frees only the vertex array, not the entity itself. Resetting the pointer and count makes a
// second call harmless.
void DxfFreeEntity(DxfEntity* e) {
  if (e == nullptr) return;
  std::free(e->vertices);
  e->vertices = nullptr;
  e->vertexCount = 0;
}

// Classes rather than codes are compared, so 10 to 18 all count as x. A repeated axis overwrites
// the earlier value until all three are found, and the search does not stop at a code 0 group.
int32_t DxfReadPoint(DxfReader* r, float point[3]) {
  bool have[3] = {false, false, false};
  while (!(have[0] && have[1] && have[2])) {
    int32_t status;
    DxfGroup* g = DxfReadGroup(r, 1, &status);
    if (g == nullptr) return status;
    int32_t axis = -1;
    if (g->groupClass == 10 || g->groupClass == 11) axis = 0;
    if (g->groupClass == 20 || g->groupClass == 21) axis = 1;
    if (g->groupClass == 30 || g->groupClass == 31) axis = 2;
    if (axis < 0) continue;
    point[axis] = RealOf(g);
    have[axis] = true;
  }
  return kDxfOk;
}

namespace {

int32_t ReadSectionEntities(DxfReader* r, int32_t section, DxfEntityProc visit, void* context) {
  int32_t status;
  // The current group is still the section's name; this read moves to the first entity's code 0
  // group, where ReadEntity has to start.
  if (DxfReadGroup(r, 1, &status) == nullptr) return status;
  for (;;) {
    DxfEntity e;
    status = section == kDxfInBlocks ? DxfReadBlocks(r, &e) : DxfReadEntities(r, &e);
    if (status == kDxfOk && visit != nullptr && e.kind != kDxfEndSection) status = visit(context, section, &e);
    int32_t kind = e.kind;
    // Runs before the status is tested, so vertices are released after a failed read or a
    // visitor's refusal too. The visitor must therefore copy any vertices it wants to keep.
    DxfFreeEntity(&e);
    if (status != kDxfOk) return status;
    if (kind == kDxfEndSection) return kDxfOk;
  }
}

}  // namespace

int32_t DxfReadDrawing(DxfReader* r, DxfImportState* state, DxfEntityProc visit, void* context) {
  int32_t status;
  if (DxfReadGroup(r, 1, &status) == nullptr) return status;
  // Each turn needs 0 SECTION as the current group; the first read above and DxfSkipSection below
  // both lead to it.
  for (;;) {
    char name[256];
    status = DxfFindSection(r, name);
    if (status != kDxfOk) return status;
    if (std::strcmp(name, "TABLES") == 0) {
      status = DxfReadTables(r, state);
    } else if (std::strcmp(name, "BLOCKS") == 0) {
      status = ReadSectionEntities(r, kDxfInBlocks, visit, context);
    } else if (std::strcmp(name, "ENTITIES") == 0) {
      return ReadSectionEntities(r, kDxfInEntities, visit, context);
    }
    if (status != kDxfOk) return status;
    bool closed = false;
    status = DxfSkipSection(r, &closed);
    // After TABLES or BLOCKS the current ENDSEC sets closed, so running out of groups there is a
    // normal end. A file cut off inside a skipped section leaves closed false, and the format
    // error is returned.
    if (status == kDxfFormatError && closed) return kDxfOk;  // the stream ended between sections
    if (status != kDxfOk) return status;
  }
}
