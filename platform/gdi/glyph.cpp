// Glyph outlines, bitmaps and metrics, kerning pairs, outline metrics and
// the enumeration of font families.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "platform/gdi/fontface.h"
#include "platform/gdi/winspool.h"

#include <strings.h>

#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

using namespace gdi;

namespace {

// Rounds to the nearest integer with halves going up, also below zero: 2.5 gives 3 and -2.5 gives
// -2. A bare cast would cut toward zero instead.
int RoundI(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The fraction adds upward from the signed whole part, so -0.5 is held as value -1 and fract
// 0x8000: -65536 + 32768 = -32768, which is -0.5 in 16.16.
FT_Fixed Fixed(const FIXED& f) { return static_cast<FT_Fixed>(static_cast<int32_t>(f.value) * 65536 + f.fract); }

// Multiplying by 1024 adds the ten fraction bits that 26.6 lacks. 96 (1.5) becomes 0x18000, split
// into value 1 and fract 0x8000; -32 (-0.5) becomes value -1 and fract 0x8000, the form that Fixed
// reads back.
FIXED ToFixed(FT_Pos v26) {
  int32_t v = static_cast<int32_t>(v26 * 1024);  // 26.6 to 16.16
  FIXED f;
  f.fract = static_cast<WORD>(v & 0xFFFF);
  f.value = static_cast<SHORT>(v >> 16);
  return f;
}

POINTFX ToPointFx(const FT_Vector& p) { return POINTFX{ToFixed(p.x), ToFixed(p.y)}; }

// Builds the TTPOLYGONHEADER records of an outline.
struct OutlineWriter {
  bool cubic = false;
  std::vector<uint8_t> out;
  // Offsets are kept instead of pointers because out may reallocate whenever bytes are added.
  size_t header = 0;  // offset of the current contour's header
  // Zero can stand for none because a contour header comes before the first record, so no record
  // starts at offset 0.
  size_t curve = 0;   // offset of the current record, 0 when none
  WORD curveType = 0;
  FT_Vector start{0, 0}, last{0, 0}, lastControl{0, 0};
  bool open = false;
  // A closing line back to the start is implied by the format.
  bool pendingLine = false;
  // A line is held here until the next segment or Close shows whether it is needed.
  FT_Vector pendingPoint{0, 0};

  template <class T>
  void Put(const T& v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  }
  // Goes on with the current record when the type matches, so a run of lines shares one record.
  // Otherwise it starts a new one with a point count of zero, which Point raises. Setting curve to
  // 0 beforehand forces a new record even for the same type.
  void Record(WORD type) {
    if (curve && curveType == type) return;
    curve = out.size();
    curveType = type;
    Put(type);
    Put(WORD{0});
  }
  // Needs a record begun by Record, as the count it raises sits two bytes past curve, right after
  // the type word. The count is copied out and back because the byte buffer gives no typed WORD to
  // change in place.
  void Point(const FT_Vector& p) {
    Put(ToPointFx(p));
    WORD n;
    std::memcpy(&n, out.data() + curve + 2, 2);
    ++n;
    std::memcpy(out.data() + curve + 2, &n, 2);
  }
  // Every segment calls this before it writes, so that a held line lands ahead of it in the
  // output. The flag is cleared first, and Record merges the line with a directly preceding line
  // record.
  void FlushLine() {
    if (!pendingLine) return;
    pendingLine = false;
    Record(TT_PRIM_LINE);
    Point(pendingPoint);
  }
  // Ends the contour and writes its byte size, header included, into the header's first field,
  // which Move left at zero because the size was not yet known. Calling it with no contour open
  // does nothing, so Move can call it for the first contour too.
  void Close() {
    if (!open) return;
    // A line that only returns to the start is left out.
    if (pendingLine && !(pendingPoint.x == start.x && pendingPoint.y == start.y)) FlushLine();
    pendingLine = false;
    DWORD cb = static_cast<DWORD>(out.size() - header);
    std::memcpy(out.data() + header, &cb, 4);
    open = false;
    curve = 0;
  }
  void Move(const FT_Vector& p) {
    Close();
    header = out.size();
    TTPOLYGONHEADER h{};
    h.dwType = TT_POLYGON_TYPE;
    h.pfxStart = ToPointFx(p);
    Put(h);
    start = last = p;
    open = true;
    curve = 0;
  }
  // Only the previously held line is written here; the new one waits in pendingPoint. last moves
  // at once, since the next curve starts from the end of this line whether or not it has been
  // written yet.
  void Line(const FT_Vector& p) {
    FlushLine();
    pendingLine = true;
    pendingPoint = p;
    last = p;
  }
  void Conic(const FT_Vector& c, const FT_Vector& p) {
    FlushLine();
    if (cubic) {
      // Raises the quadratic to an identical cubic by placing both controls two thirds of the way
      // from an end point to c. From (0,0) with control (30,60) to (60,0) this gives (20,40) and
      // (40,40).
      FT_Vector c1{last.x + (2 * (c.x - last.x)) / 3, last.y + (2 * (c.y - last.y)) / 3};
      FT_Vector c2{p.x + (2 * (c.x - p.x)) / 3, p.y + (2 * (c.y - p.y)) / 3};
      Cubic(c1, c2, p);
      return;
    }
    // Runs of quadratic pieces whose joins are the midpoints of their
    // control points form one record, as the font stores them.
    bool joined = curve && curveType == TT_PRIM_QSPLINE && last.x == (lastControl.x + c.x) / 2 &&
                  last.y == (lastControl.y + c.y) / 2;
    if (joined) {
      // Replace the implied on-curve point by the new control point.
      out.resize(out.size() - sizeof(POINTFX));
      WORD n;
      std::memcpy(&n, out.data() + curve + 2, 2);
      --n;
      std::memcpy(out.data() + curve + 2, &n, 2);
    } else {
      curve = 0;
      Record(TT_PRIM_QSPLINE);
    }
    Point(c);
    Point(p);
    lastControl = c;
    last = p;
  }
  // Adds three points per curve, the start being implied by the point before it. Consecutive
  // cubics share one record, whose count is then a multiple of three.
  void Cubic(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& p) {
    FlushLine();
    Record(TT_PRIM_CSPLINE);
    Point(c1);
    Point(c2);
    Point(p);
    last = p;
  }
};

// The four callbacks pass the segments found by FT_Outline_Decompose to the writer given as user
// data. Returning 0 lets the walk go on; any other value would end it with an error.
int MoveCb(const FT_Vector* to, void* u) {
  static_cast<OutlineWriter*>(u)->Move(*to);
  return 0;
}
int LineCb(const FT_Vector* to, void* u) {
  static_cast<OutlineWriter*>(u)->Line(*to);
  return 0;
}
int ConicCb(const FT_Vector* c, const FT_Vector* to, void* u) {
  static_cast<OutlineWriter*>(u)->Conic(*c, *to);
  return 0;
}
int CubicCb(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  static_cast<OutlineWriter*>(u)->Cubic(*c1, *c2, *to);
  return 0;
}

// A quadratic piece of a split cubic: its control point and end.
struct QuadPiece {
  FT_Vector control, end;
};

// How far (in 26.6 units, 1/16 of a unit of the outline) a quadratic piece
// may stray from the cubic it stands for.
const double kQuadTolerance = 4.0;

// Rounds to whole 26.6 units, so that two pieces which meet share exactly the same stored point.
FT_Vector Round26(double x, double y) {
  return FT_Vector{static_cast<FT_Pos>(std::lround(x)), static_cast<FT_Pos>(std::lround(y))};
}

// Splits a cubic into quadratic pieces.  One quadratic with the control
// point (3 (c1 + c2) - p0 - p3) / 4 strays from the cubic by at most
// sqrt(3) / 36 |p3 - 3 c2 + 3 c1 - p0|; halving the cubic divides that by 8.
void CubicToQuads(const FT_Vector& p0, const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& p3, double tol,
                  int depth, std::vector<QuadPiece>* out) {
  // The vector p3 - 3 c2 + 3 c1 - p0 is zero when the cubic is really a quadratic. For (0,0),
  // (0,64), (64,64), (64,0) it is (-128,0), an error of about 6.2, which exceeds a tolerance of 4
  // and causes one split; each half then has an error of about 0.8.
  double ex = static_cast<double>(p3.x) - 3.0 * c2.x + 3.0 * c1.x - p0.x;
  double ey = static_cast<double>(p3.y) - 3.0 * c2.y + 3.0 * c1.y - p0.y;
  double error = std::sqrt(3.0) / 36.0 * std::hypot(ex, ey);
  // The depth limit bounds the recursion to 1024 pieces whatever the coordinates are.
  if (error <= tol || depth >= 10) {
    double qx = (3.0 * (static_cast<double>(c1.x) + c2.x) - p0.x - p3.x) / 4.0;
    double qy = (3.0 * (static_cast<double>(c1.y) + c2.y) - p0.y - p3.y) / 4.0;
    out->push_back(QuadPiece{Round26(qx, qy), p3});
    return;
  }
  // Halves the cubic by repeated midpoints: a, b and c lie on the control polygon's sides, d and f
  // between those, and m on the curve. In the example above m is (32,48).
  auto mid = [](double a, double b) { return (a + b) / 2; };
  double ax = mid(p0.x, c1.x), ay = mid(p0.y, c1.y), bx = mid(c1.x, c2.x), by = mid(c1.y, c2.y);
  double cx = mid(c2.x, p3.x), cy = mid(c2.y, p3.y);
  double dx = mid(ax, bx), dy = mid(ay, by), fx = mid(bx, cx), fy = mid(by, cy);
  FT_Vector m = Round26(mid(dx, fx), mid(dy, fy));
  // The first half goes first, since pieces must be appended in drawing order: each one starts
  // where the one before it ended.
  CubicToQuads(p0, Round26(ax, ay), Round26(dx, dy), m, tol, depth + 1, out);
  CubicToQuads(m, Round26(fx, fy), Round26(cx, cy), p3, tol, depth + 1, out);
}

// The native form walks the stored points themselves, so that every
// on-curve point of the font stays in the outline (even one lying exactly
// between two control points) and no implied point is handed out.
std::vector<uint8_t> NativeOutline(const FT_Outline& o) {
  OutlineWriter w;
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    // FreeType stores the index of a contour's last point, so the first one is carried over from
    // the contour before. Every way out of the loop body must therefore set first to last + 1.
    int last = o.contours[c];
    int n = last - first + 1;
    // Indices wrap around within the contour, negative ones included, so the walk may begin at any
    // point and run past the end of the stored array.
    auto tag = [&](int i) { return FT_CURVE_TAG(o.tags[first + (i % n + n) % n]); };
    auto pt = [&](int i) { return o.points[first + (i % n + n) % n]; };
    if (n < 2) {
      first = last + 1;
      continue;
    }
    // The first on-curve point starts the contour; a contour of control
    // points only starts between its first and last ones.
    int startIndex = -1;
    for (int i = 0; i < n && startIndex < 0; ++i)
      if (tag(i) == FT_CURVE_TAG_ON) startIndex = i;
    FT_Vector start;
    int steps = n;  // points after the start, the closing one included
    if (startIndex >= 0) {
      start = pt(startIndex);
    } else {
      // With control points alone, the start is the implied point between the last and the first.
      // As it is not a stored point, all n points follow it and the closing step makes n + 1.
      // startIndex of -1 makes step 1 read point 0.
      start = FT_Vector{(pt(0).x + pt(n - 1).x) / 2, (pt(0).y + pt(n - 1).y) / 2};
      startIndex = -1;
      steps = n + 1;
    }
    w.Move(start);
    std::vector<FT_Vector> controls;
    int cubicControls = 0;
    // Control points gather until an on-curve point ends the segment. The last step is the start
    // itself, treated as on-curve, so controls left at the end of the contour are still written as
    // a curve back to the start.
    for (int k = 1; k <= steps; ++k) {
      int i = startIndex + k;
      bool closing = k == steps;
      FT_Vector p = closing ? start : pt(i);
      int t = closing ? FT_CURVE_TAG_ON : tag(i);
      if (t == FT_CURVE_TAG_CONIC) {
        controls.push_back(p);
        continue;
      }
      if (t == FT_CURVE_TAG_CUBIC) {
        controls.push_back(p);
        ++cubicControls;
        continue;
      }
      if (controls.empty()) {
        // A straight closing edge is not written, as the format closes the contour by itself.
        if (!closing) w.Line(p);
      } else if (cubicControls) {
        // Cubic faces (Type 1, CFF) are handed out in quadratic pieces, as
        // the native form of an outline has no cubic records.
        w.FlushLine();
        // Read after the loop has stored the previous segment's end in last, which is the start of
        // this curve.
        FT_Vector from = w.last;
        std::vector<QuadPiece> pieces;
        size_t k = 0;
        for (; k + 1 < controls.size(); k += 2) {
          // Pairs of control points; a malformed run of more than two ends
          // its inner pieces between the pairs.
          FT_Vector to = k + 2 < controls.size() ? FT_Vector{(controls[k + 1].x + controls[k + 2].x) / 2,
                                                             (controls[k + 1].y + controls[k + 2].y) / 2}
                                                 : p;
          CubicToQuads(from, controls[k], controls[k + 1], to, kQuadTolerance, 0, &pieces);
          from = to;
        }
        // An odd control point left over has no partner for a cubic, so it becomes a single
        // quadratic ending at p.
        if (k < controls.size()) pieces.push_back(QuadPiece{controls[k], p});
        for (const QuadPiece& q : pieces) {
          // Gives each piece a record of its own with two points, so the on-curve joins are
          // written out and not left to be inferred from the controls.
          w.curve = 0;
          w.Record(TT_PRIM_QSPLINE);
          w.Point(q.control);
          w.Point(q.end);
        }
        controls.clear();
        cubicControls = 0;
      } else {
        w.FlushLine();
        w.curve = 0;
        w.Record(TT_PRIM_QSPLINE);
        // The whole run goes into one record: two controls and an end point give a count of 3, and
        // the reader infers the on-curve point midway between the controls.
        for (const FT_Vector& q : controls) w.Point(q);
        w.Point(p);
        controls.clear();
      }
      // Curves written here by way of Record and Point do not move last themselves, yet the next
      // cubic takes its start from it. After the closing step the next Move sets it anew.
      if (!closing) w.last = p;
    }
    w.Close();
    first = last + 1;
  }
  // The explicit move is needed because out is a member of a local, which the language would
  // otherwise copy on return.
  return std::move(w.out);
}

}  // namespace

DWORD GetGlyphOutlineA(HDC h, UINT ch, UINT format, LPGLYPHMETRICS gm, DWORD size, LPVOID buffer, const MAT2* mat) {
  DC* dc = DCOf(h);
  if (!dc || !mat || !gm) return GDI_ERROR;
  FontCache* font = RealizeFont(dc);
  if (!font) return GDI_ERROR;
  // The two flags may be combined with any format, so they are removed before the format is
  // compared.
  UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  bool hinted = !(format & GGO_UNHINTED);
  FT_UInt index = (format & GGO_GLYPH_INDEX) ? ch : CodeGlyphIndex(font, ch);
  if (!LoadOutline(font, index, hinted)) return GDI_ERROR;
  FT_GlyphSlot slot = font->face->glyph;
  // Hinted text advances by whole pixels: 672 in 26.6 (10.5) gives 11. Unhinted text keeps the
  // fraction of the 16.16 linear advance. It is read before the matrix is applied, which changes
  // the outline but not the advance.
  double advance = hinted ? static_cast<double>((slot->advance.x + 32) >> 6) : slot->linearHoriAdvance / 65536.0;
  FT_Outline& outline = slot->outline;
  // FT_Matrix lists xx, xy, yx, yy and computes x' = xx x + xy y, so eM21 comes before eM12. The
  // cell increments below use the same pairing.
  FT_Matrix m{Fixed(mat->eM11), Fixed(mat->eM21), Fixed(mat->eM12), Fixed(mat->eM22)};
  // This changes the outline inside the face's glyph slot, so the glyph must be loaded again
  // before any further use of its plain shape.
  FT_Outline_Transform(&outline, &m);
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  bool empty = outline.n_points == 0;
  // The box grows outward to whole pixels: xMin -10 and xMax 650 give -1 and 11, a width of 12. An
  // outline without points, such as a space, gets a box of 1 by 1.
  int x0 = empty ? 0 : static_cast<int>(std::floor(box.xMin / 64.0)), x1 = empty ? 1 : static_cast<int>(std::ceil(box.xMax / 64.0));
  int y0 = empty ? 0 : static_cast<int>(std::floor(box.yMin / 64.0)), y1 = empty ? 1 : static_cast<int>(std::ceil(box.yMax / 64.0));
  // A flat outline lying on a pixel edge would give an empty box; the bitmap needs at least one
  // column and one row.
  if (x1 <= x0) x1 = x0 + 1;
  if (y1 <= y0) y1 = y0 + 1;
  gm->gmBlackBoxX = static_cast<UINT>(x1 - x0);
  gm->gmBlackBoxY = static_cast<UINT>(y1 - y0);
  // The origin names the upper left corner with y growing upward from the baseline, hence y1 and
  // not y0.
  gm->gmptGlyphOrigin = POINT{x0, empty ? 0 : y1};
  // The advance runs along the escapement, then through the matrix.
  double ax = advance * font->cosA, ay = advance * font->sinA;
  gm->gmCellIncX = static_cast<SHORT>(RoundI((ax * Fixed(mat->eM11) + ay * Fixed(mat->eM21)) / 65536.0));
  gm->gmCellIncY = static_cast<SHORT>(RoundI((ax * Fixed(mat->eM12) + ay * Fixed(mat->eM22)) / 65536.0));

  std::vector<uint8_t> data;
  // The metrics are already filled in at this point, so a caller gets them with any format, also
  // when asking just for the size or when the glyph is blank.
  switch (kind) {
    case GGO_METRICS: return 1;
    case GGO_BITMAP:
    case GGO_GRAY2_BITMAP:
    case GGO_GRAY4_BITMAP:
    case GGO_GRAY8_BITMAP: {
      if (empty) return 0;
      bool mono = kind == GGO_BITMAP;
      int w = x1 - x0, hgt = y1 - y0;
      // Rows are padded to a multiple of four bytes: a width of 33 takes 8 bytes as one-bit
      // pixels, and a width of 5 takes 8 bytes as gray pixels.
      int pitch = mono ? ((w + 31) / 32) * 4 : ((w + 3) / 4) * 4;
      data.assign(static_cast<size_t>(pitch) * hgt, 0);
      FT_Bitmap bm;
      FT_Bitmap_Init(&bm);
      bm.width = static_cast<unsigned>(w);
      bm.rows = static_cast<unsigned>(hgt);
      // A positive pitch tells FreeType that the buffer's first row is the top one.
      bm.pitch = pitch;
      bm.buffer = data.data();
      bm.pixel_mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
      bm.num_grays = 256;
      // FreeType draws relative to the bitmap's lower left corner, so the box's corner is moved to
      // the origin. Without this, parts left of the origin or below the baseline would be cut off.
      FT_Outline_Translate(&outline, -static_cast<FT_Pos>(x0) * 64, -static_cast<FT_Pos>(y0) * 64);
      FT_Outline_Get_Bitmap(FreeTypeLibrary(), &outline, &bm);
      if (!mono) {
        // The value is the darkest level, so GGO_GRAY2_BITMAP yields 0 to 4. Coverage is rounded
        // to the nearest level: 255 gives 4, 32 gives 1 and 31 gives 0. The zero bytes that pad a
        // row stay zero.
        int levels = kind == GGO_GRAY2_BITMAP ? 4 : kind == GGO_GRAY4_BITMAP ? 16 : 64;
        for (uint8_t& v : data) v = static_cast<uint8_t>((v * levels + 127) / 255);
      }
      break;
    }
    case GGO_NATIVE: data = NativeOutline(outline); break;
    case GGO_BEZIER: {
      OutlineWriter writer;
      writer.cubic = true;
      FT_Outline_Funcs funcs{MoveCb, LineCb, ConicCb, CubicCb, 0, 0};
      if (FT_Outline_Decompose(&outline, &funcs, &writer)) return GDI_ERROR;
      // Move closes just the contour before it, so the last one needs this call to write a held
      // line and its size.
      writer.Close();
      data = std::move(writer.out);
      break;
    }
    default: return GDI_ERROR;
  }
  DWORD needed = static_cast<DWORD>(data.size());
  // A null buffer or a size of 0 asks for the byte count, so callers can call twice. A buffer that
  // is too small gets nothing at all and the call fails.
  if (!buffer || size == 0) return needed;
  if (size < needed) return GDI_ERROR;
  std::memcpy(buffer, data.data(), needed);
  return needed;
}

DWORD GetKerningPairsA(HDC h, DWORD count, LPKERNINGPAIR pairs) {
  DC* dc = DCOf(h);
  if (!dc) return 0;
  FontCache* font = RealizeFont(dc);
  if (!font) return 0;
  // The pairs in font units, read once per face file and kept for the
  // process (a scan of every pair of the code page is costly).
  static auto* known = new std::map<std::string, std::vector<std::pair<uint16_t, int>>>;
  std::string key = FaceKey(font->path, font->faceIndex);
  auto found = known->find(key);
  if (found == known->end()) {
    std::vector<std::pair<uint16_t, int>> list;
    if (FT_HAS_KERNING(font->face)) {
      FT_UInt glyphs[256];
      // Zero is the missing glyph and marks codes to pass over, so control codes and characters
      // that the face lacks form no pairs.
      for (int c = 0; c < 256; ++c) glyphs[c] = c >= 0x20 ? GlyphIndex(font, static_cast<unsigned char>(c)) : 0;
      for (int a = 0x20; a < 256; ++a) {
        if (!glyphs[a]) continue;
        for (int b = 0x20; b < 256; ++b) {
          if (!glyphs[b]) continue;
          FT_Vector k;
          // Unscaled values do not depend on the size in use, which lets one cached list serve
          // every font size and device context using that face.
          if (FT_Get_Kerning(font->face, glyphs[a], glyphs[b], FT_KERNING_UNSCALED, &k) || k.x == 0) continue;
          // Both codes are packed into one number, first character on top: 0x41 and 0x56 become
          // 0x4156.
          list.emplace_back(static_cast<uint16_t>(a << 8 | b), static_cast<int>(k.x));
        }
      }
    }
    // An empty list is stored as well, so a face without kerning is not scanned again.
    found = known->emplace(key, std::move(list)).first;
  }
  std::vector<KERNINGPAIR> all;
  int upem = font->face->units_per_EM ? font->face->units_per_EM : 2048;
  // Font units become logical units through the em size and the context's horizontal scale. With
  // emX 32, 2048 units per em and a scale of 1, -150 gives -2.34, rounded to -2, while 20 gives
  // 0.31 and the pair is dropped. The number of pairs thus depends on the font size, so counting
  // and fetching must use the same font and mapping.
  double scale = font->emX / static_cast<double>(upem) / std::fabs(ScaleX(dc));
  for (const auto& kp : found->second) {
    int amount = RoundI(kp.second * scale);
    if (amount) all.push_back(KERNINGPAIR{static_cast<WORD>(kp.first >> 8), static_cast<WORD>(kp.first & 0xFF), amount});
  }
  if (!pairs) return static_cast<DWORD>(all.size());
  DWORD n = std::min<DWORD>(count, static_cast<DWORD>(all.size()));
  std::copy(all.begin(), all.begin() + n, pairs);
  return n;
}

DWORD GetFontData(HDC h, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
  DC* dc = DCOf(h);
  if (!dc) return GDI_ERROR;
  FontCache* font = RealizeFont(dc);
  if (!font || !FT_IS_SFNT(font->face)) return GDI_ERROR;
  // The caller's DWORD holds the tag's letters in file order.
  FT_ULong tag = table == 0 ? 0
                            : FT_MAKE_TAG(table & 0xFF, (table >> 8) & 0xFF, (table >> 16) & 0xFF, table >> 24);
  FT_ULong length = 0;
  // A length of 0 with no buffer makes FreeType report the table's size without reading it. An
  // offset equal to the length is accepted and leaves 0 bytes.
  if (FT_Load_Sfnt_Table(font->face, tag, 0, nullptr, &length) || offset > length) return GDI_ERROR;
  FT_ULong available = length - offset;
  if (!buffer) return static_cast<DWORD>(available);
  FT_ULong n = std::min<FT_ULong>(available, size);
  if (n == 0) return 0;
  // The table is read whole and the wanted part copied out, so a caller reading in small steps
  // reloads it every time.
  std::vector<FT_Byte> bytes(length);
  if (FT_Load_Sfnt_Table(font->face, tag, 0, bytes.data(), &length)) return GDI_ERROR;
  std::memcpy(buffer, bytes.data() + offset, n);
  return static_cast<DWORD>(n);
}

namespace {
// Writing byte by byte fixes the order and needs no alignment in the caller's buffer. Negative
// values keep their two's complement form: -2 becomes FE FF.
void PutLE16(LPSTR p, int v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}
}  // namespace

int ExtEscape(HDC h, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  DC* dc = DCOf(h);
  if (!dc) return -1;
  bool printer = dc->technology == DT_RASPRINTER && dc->kind != DCKind::Metafile;
  // Both the gate below and the answer to QUERYESCSUPPORT use this test, so an escape reported as
  // supported is also one that is carried out. A new escape must be added here and to the switch.
  auto supported = [&](int e) {
    return e == QUERYESCSUPPORT ||
           (printer && (e == GETSCALINGFACTOR || e == GETEXTENDEDTEXTMETRICS || e == GETPAIRKERNTABLE)) ||
           (dc->postScript && (e == PASSTHROUGH || e == POSTSCRIPT_PASSTHROUGH));
  };
  if (!supported(escape)) return 0;
  switch (escape) {
    case PASSTHROUGH:
    case POSTSCRIPT_PASSTHROUGH: {
      // A 16-bit count, then the bytes (PASSTHROUGH); the bytes alone for
      // the PostScript form.  The printer table records what arrives.
      if (!input || inputSize < 0) return -1;
      int count = inputSize, at = 0;
      if (escape == PASSTHROUGH) {
        if (inputSize < 2) return -1;
        // The casts to unsigned bytes keep values from 0x80 up from being sign-extended into the
        // count.
        count = static_cast<uint8_t>(input[0]) | static_cast<uint8_t>(input[1]) << 8;
        at = 2;
        // The stated count is limited to the bytes really passed: a count of 20 in an input of 10
        // bytes sends 8.
        if (count > inputSize - 2) count = inputSize - 2;
      }
      return GdiPrinterPassThrough(h, input + at, count);
    }
    case QUERYESCSUPPORT: {
      if (!input || inputSize < 4) return -1;
      // The top byte goes through an unsigned type, since shifting 0x80 or more by 24 would
      // overflow an int.
      int asked = static_cast<int>(static_cast<uint8_t>(input[0]) | static_cast<uint8_t>(input[1]) << 8 |
                                   static_cast<uint8_t>(input[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(input[3])) << 24);
      return supported(asked) ? 1 : 0;
    }
    case GETSCALINGFACTOR:
      if (!output || outputSize < static_cast<int>(sizeof(POINT))) return -1;
      std::memcpy(output, &dc->scalingExponents, sizeof(POINT));
      return 1;
    case GETEXTENDEDTEXTMETRICS: {
      if (!output || outputSize < 56) return -1;
      DWORD pairs = GetKerningPairsA(h, 0, nullptr);
      std::memset(output, 0, 56);
      PutLE16(output, 52);  // etmSize
      PutLE16(output + 48, static_cast<int>(std::min<DWORD>(pairs, 0xFFFF)));
      return 1;
    }
    case GETPAIRKERNTABLE: {
      if (!output || outputSize < 4) return -1;
      DWORD count = GetKerningPairsA(h, 0, nullptr);
      std::vector<KERNINGPAIR> pairs(count);
      // Skipped for a count of 0, where the empty vector's pointer may be null and would turn the
      // fetch into another counting call.
      if (count) count = GetKerningPairsA(h, count, pairs.data());
      // A record takes four bytes, two character codes and a 16-bit amount, and only whole records
      // are written: 10 bytes hold two.
      DWORD room = static_cast<DWORD>(outputSize) / 4, n = 0;
      for (DWORD i = 0; i < count && n < room; ++i) {
        const KERNINGPAIR& k = pairs[i];
        if (k.wFirst > 0xFF || k.wSecond > 0xFF) continue;
        int amount = std::max(-32768, std::min(32767, k.iKernAmount));
        output[4 * n] = static_cast<char>(k.wFirst);
        output[4 * n + 1] = static_cast<char>(k.wSecond);
        PutLE16(output + 4 * n + 2, amount);
        ++n;
      }
      // No pairs still gives 1, because 0 is the answer for an unsupported escape.
      return static_cast<int>(n > 0 ? n : 1);
    }
  }
  return 0;
}

BOOL GetCharABCWidthsA(HDC h, UINT first, UINT last, LPABC abc) {
  DC* dc = DCOf(h);
  if (!dc || !abc || first > last || last > 0xFF) return FALSE;
  FontCache* font = RealizeFont(dc);
  if (!font) return FALSE;
  double s = std::fabs(ScaleX(dc));
  for (UINT c = first; c <= last; ++c) {
    const Glyph& g = GlyphOf(font, static_cast<unsigned char>(c));
    // The three widths add up to the advance: left 1, width 8 and advance 10 give 1, 8 and 1. A
    // blank glyph has no ink to measure from, so its whole advance goes into the third.
    int a = g.width ? g.left : 0, b = g.width;
    abc[c - first] = ABC{RoundI(a / s), static_cast<UINT>(RoundI(b / s)), RoundI((g.advance - a - b) / s)};
  }
  return TRUE;
}

UINT GetOutlineTextMetricsA(HDC h, UINT size, LPOUTLINETEXTMETRICA otm) {
  DC* dc = DCOf(h);
  if (!dc) return 0;
  FontCache* font = RealizeFont(dc);
  if (!font) return 0;
  std::string family = font->family, style = font->style;
  std::string full = style == "Regular" || style == "Book" ? family : family + " " + style;
  // Counts the four strings with their terminators exactly as put writes them below. For "Sans"
  // and "Bold" that is 5 + 10 + 5 + 10 = 30 bytes. A change to either place must be made in both.
  UINT needed = static_cast<UINT>(sizeof(OUTLINETEXTMETRICA) + family.size() + 1 + full.size() + 1 + style.size() + 1 +
                                  full.size() + 1);
  if (!otm) return needed;
  if (size < sizeof(OUTLINETEXTMETRICA)) return 0;
  // The record is built in a zeroed buffer of full size, so fields whose font table is absent read
  // as 0 and the caller's buffer is touched only by the final copy.
  std::vector<uint8_t> buf(needed, 0);
  OUTLINETEXTMETRICA* o = reinterpret_cast<OUTLINETEXTMETRICA*>(buf.data());
  o->otmSize = needed;
  GetTextMetricsA(h, &o->otmTextMetrics);
  FT_Face face = font->face;
  int upem = face->units_per_EM ? face->units_per_EM : 2048;
  // The absolute value keeps a flipped axis from turning the signs around: heights above the
  // baseline stay positive and depths below it negative.
  double sy = font->emY / static_cast<double>(upem) / std::fabs(ScaleY(dc));
  double sx = font->emX / static_cast<double>(upem) / std::fabs(ScaleX(dc));
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  TT_Postscript* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  TT_Header* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (os2) {
    std::memcpy(&o->otmPanoseNumber, os2->panose, sizeof o->otmPanoseNumber);
    o->otmfsSelection = os2->fsSelection;
    o->otmfsType = os2->fsType;
    o->otmAscent = RoundI(os2->sTypoAscender * sy);
    o->otmDescent = RoundI(os2->sTypoDescender * sy);
    o->otmLineGap = static_cast<UINT>(RoundI(os2->sTypoLineGap * sy));
    o->otmsCapEmHeight = static_cast<UINT>(RoundI(os2->sCapHeight * sy));
    o->otmsXHeight = static_cast<UINT>(RoundI(os2->sxHeight * sy));
    o->otmptSubscriptSize = POINT{RoundI(os2->ySubscriptXSize * sx), RoundI(os2->ySubscriptYSize * sy)};
    o->otmptSubscriptOffset = POINT{RoundI(os2->ySubscriptXOffset * sx), RoundI(os2->ySubscriptYOffset * sy)};
    o->otmptSuperscriptSize = POINT{RoundI(os2->ySuperscriptXSize * sx), RoundI(os2->ySuperscriptYSize * sy)};
    o->otmptSuperscriptOffset = POINT{RoundI(os2->ySuperscriptXOffset * sx), RoundI(os2->ySuperscriptYOffset * sy)};
    o->otmsStrikeoutSize = static_cast<UINT>(RoundI(os2->yStrikeoutSize * sy));
    o->otmsStrikeoutPosition = RoundI(os2->yStrikeoutPosition * sy);
  }
  o->otmsCharSlopeRise = 1;
  o->otmsCharSlopeRun = 0;
  if (post) {
    // The angle is in 16.16 degrees and is returned in tenths: -12 degrees becomes -120.
    o->otmItalicAngle = static_cast<INT>(std::lround(post->italicAngle / 65536.0 * 10));
    o->otmsUnderscoreSize = RoundI(post->underlineThickness * sy);
    o->otmsUnderscorePosition = RoundI(post->underlinePosition * sy);
  }
  o->otmEMSquare = static_cast<UINT>(upem);
  o->otmrcFontBox = RECT{RoundI(face->bbox.xMin * sx), RoundI(face->bbox.yMax * sy), RoundI(face->bbox.xMax * sx),
                         RoundI(face->bbox.yMin * sy)};
  if (hhea) {
    o->otmMacAscent = RoundI(hhea->Ascender * sy);
    o->otmMacDescent = RoundI(hhea->Descender * sy);
    o->otmMacLineGap = static_cast<UINT>(RoundI(hhea->Line_Gap * sy));
  }
  if (head) o->otmusMinimumPPEM = head->Lowest_Rec_PPEM;
  // The names follow the record; the name fields hold their offsets.
  size_t at = sizeof(OUTLINETEXTMETRICA);
  auto put = [&](const std::string& s) {
    size_t offset = at;
    std::memcpy(buf.data() + at, s.c_str(), s.size() + 1);
    at += s.size() + 1;
    // The field has pointer type but carries a distance from the start of the record, so it stays
    // valid after the copy; the reader adds it to its own buffer's address.
    return reinterpret_cast<char*>(offset);
  };
  o->otmpFamilyName = put(family);
  o->otmpFaceName = put(full);
  o->otmpStyleName = put(style);
  o->otmpFullName = put(full);
  // A size between the bare record and the full length gets the record and as much of the names as
  // fits, while otmSize still tells the full length.
  UINT n = std::min(size, needed);
  std::memcpy(otm, buf.data(), n);
  return n;
}

// ---------------------------------------------------------------------------
// Enumeration

namespace {

// Calls proc once per family or per family and style, and returns its last result. A result of 0
// stops the walk; with no matching face the result is 1.
int EnumFaces(HDC h, const char* family, bool oneStylePerFamily, FONTENUMPROCA proc, LPARAM data) {
  if (!proc) return 0;
  std::vector<FaceInfo> faces = ListFaces();
  std::set<std::string> seen;
  int result = 1;
  // Fonts are measured in a context of their own, so the caller's selected font is left alone.
  HDC dc = CreateCompatibleDC(h);
  for (const FaceInfo& f : faces) {
    // A name that does not fit with its terminator would be cut short and could not be found again
    // by the name handed out.
    if (f.family.size() >= LF_FACESIZE) continue;
    if (family && *family && strcasecmp(family, f.family.c_str()) != 0) continue;
    std::string key = oneStylePerFamily ? f.family : f.family + "|" + f.style;
    if (!seen.insert(key).second) continue;
    ENUMLOGFONTEXA elf{};
    LOGFONTA& lf = elf.elfLogFont;
    // The structure starts zeroed and one byte less than the field is copied, so the terminator
    // remains even when a name is cut.
    std::strncpy(lf.lfFaceName, f.family.c_str(), LF_FACESIZE - 1);
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfCharSet = static_cast<BYTE>(FaceCharset(f));
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = static_cast<BYTE>((f.fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS));
    std::string full = f.style == "Regular" || f.style == "Book" ? f.family : f.family + " " + f.style;
    std::strncpy(reinterpret_cast<char*>(elf.elfFullName), full.c_str(), LF_FULLFACESIZE - 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfStyle), f.style.c_str(), LF_FACESIZE - 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfScript), CharsetScript(lf.lfCharSet), LF_FACESIZE - 1);
    // The metrics of a 16-pixel font of the face, measured once per face.
    static auto* measured = new std::map<std::string, std::pair<TEXTMETRICA, UINT>>;
    std::string mkey = FaceKey(f.path, f.index) + "|" + key;
    auto m = measured->find(mkey);
    if (m == measured->end()) {
      TEXTMETRICA tm{};
      OUTLINETEXTMETRICA otm{};
      // A negative height asks for an em of 16 units, not a cell of 16. It serves for the
      // measuring alone and is replaced below by the measured cell height.
      lf.lfHeight = -16;
      HFONT font = CreateFontIndirectA(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      GetTextMetricsA(dc, &tm);
      GetOutlineTextMetricsA(dc, sizeof otm, &otm);
      // The old font goes back first, because a font still selected into a context must not be
      // deleted.
      SelectObject(dc, old);
      DeleteObject(font);
      m = measured->emplace(mkey, std::make_pair(tm, otm.otmEMSquare)).first;
    }
    NEWTEXTMETRICEXA ntm{};
    ntm.ntmTm.tm = m->second.first;
    OUTLINETEXTMETRICA otm{};
    otm.otmEMSquare = m->second.second;
    lf.lfHeight = ntm.ntmTm.tm.tmHeight;
    lf.lfWidth = ntm.ntmTm.tm.tmAveCharWidth;
    // Bold and italic may be set together; regular is set only when neither applies.
    ntm.ntmTm.ntmFlags = (f.italic ? NTM_ITALIC : 0) | (f.weight >= FW_BOLD ? NTM_BOLD : 0) |
                         (!f.italic && f.weight < FW_BOLD ? NTM_REGULAR : 0);
    ntm.ntmTm.ntmSizeEM = otm.otmEMSquare;
    ntm.ntmTm.ntmCellHeight = static_cast<UINT>(ntm.ntmTm.tm.tmHeight);
    ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(ntm.ntmTm.tm.tmAveCharWidth);
    ntm.ntmFontSig.fsCsb[0] = 1;  // Latin 1
    // The casts hold because LOGFONTA and TEXTMETRICA lie at the very start of the larger
    // structures, which the callback can reach by casting back.
    result = proc(reinterpret_cast<LOGFONTA*>(&elf), reinterpret_cast<TEXTMETRICA*>(&ntm), TRUETYPE_FONTTYPE, data);
    if (!result) break;
  }
  DeleteDC(dc);
  return result;
}

}  // namespace

int EnumFontFamiliesExA(HDC h, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM data, DWORD) {
  if (!font) return 0;
  char name[LF_FACESIZE + 1] = {};
  // The name field may be filled to its last byte without a terminator; the extra zero byte in
  // name supplies one.
  std::memcpy(name, font->lfFaceName, LF_FACESIZE);
  // An empty name lists one face per family, while a given name lists the styles of that family.
  return EnumFaces(h, name, name[0] == 0, proc, data);
}

int EnumFontFamiliesA(HDC h, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
  return EnumFaces(h, family, !family || !*family, proc, data);
}

int EnumFontsA(HDC h, LPCSTR face, FONTENUMPROCA proc, LPARAM data) {
  return EnumFaces(h, face, !face || !*face, proc, data);
}
