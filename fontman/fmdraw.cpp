// Drawing characters on a surface: per run, the platform's text output
// where it is exact (screens, black text on printers, similarity
// transforms), else each glyph by the font manager: a rasterised bitmap
// from the glyph cache, or the outline filled as polygons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmcodes.h"
#include "fontman/fmglyphs.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmoutbuf.h"
#include "fontman/fmoutline.h"
#include "fontman/fmslot.h"
#include "fontman/type1.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/surface.h"

namespace {

// One run must keep both limits: 99 single-byte characters stop at the character limit, while 50
// double-byte characters already fill the 100 bytes.
constexpr int kRunChars = 99;
constexpr int kRunBytes = 100;
constexpr LONG kMaxRealised = 8000;
constexpr int kMaxPolygons = 100;
constexpr DWORD kMaxFillBytes = 65536;
constexpr int kTechnologyRasterCamera = 11;  // counts as a raster printer

// The surface's current brush: its colour, and whether it is pure (solid,
// and a colour the device shows as it is).
bool QueryBrush(HDC dc, COLORREF* colour, bool* pure) {
  // Selecting a stock brush is only a way to learn the current one, since SelectObject returns
  // what it replaces. The current brush goes back before the read is judged, so a failed read
  // leaves the context as it was.
  HGDIOBJ current = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  if (!current) return false;
  LOGBRUSH brush{};
  const bool read = GetObjectA(current, sizeof(LOGBRUSH), &brush) == int(sizeof(LOGBRUSH));
  SelectObject(dc, current);
  if (!read) return false;
  *colour = brush.lbColor;
  *pure = brush.lbStyle == BS_SOLID && GetNearestColor(dc, brush.lbColor) == brush.lbColor;
  return true;
}

int Technology(HDC dc) {
  const int t = GetDeviceCaps(dc, TECHNOLOGY);
  return t == kTechnologyRasterCamera ? DT_RASPRINTER : t;
}

// The baseline shift of super- and subscripts in logical units, turned with
// the font.
POINT BaselineShift(const FontSlot* s) {
  double x = s->shiftX * s->scale, y = s->shiftY * s->scale;
  const DrawSurface* f = s->surface;
  // With equal signs logical y runs down the device, so the shift is negated; with window 1000 and
  // viewport -1000 it keeps its sign. This comes first so that the font transform turns the
  // corrected shift.
  if ((f->windowExt.cy < 0) == (f->viewportExt.cy < 0)) y = -y;
  const double mx = s->fontXf.m[0] * x + s->fontXf.m[1] * y;
  const double my = s->fontXf.m[3] * x + s->fontXf.m[4] * y;
  return POINT{LONG(std::lround(mx)), LONG(std::lround(my))};
}

// --- Plain text output ------------------------------------------------------------

class TextRuns {
 public:
  // The saved level guards the whole object: the destructor restores it on each way out of
  // PlainText, undoing the mode, colour and alignment set here. Level 0 means the save failed, and
  // PlainText then draws nothing.
  TextRuns(FontSlot* s, COLORREF colour) : s_(s), surface_(s->surface), shift_(BaselineShift(s)) {
    level_ = SurfSaveDC(surface_);
    HDC dc = surface_->hdc;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    SetTextAlign(dc, TA_BASELINE);
  }
  ~TextRuns() {
    if (level_) SurfRestoreDC(surface_, level_);
  }
  bool Ready() const { return level_ != 0; }

  // Adds a character; the pending run is drawn first when the character
  // lies on another line, the run is full (99 characters, or a character
  // that would take it past 100 bytes), or the font is turned.
  bool Add(WORD code, POINT position) {
    const int bytes = code > 0xFF ? 2 : 1;
    // Lines are told apart by the y the caller gave, before its transform. A turned font gets one
    // run per character, because the advances in Flush come from differences in x alone and can't
    // describe a slanted line.
    if (!chars_.empty() && (position.y != chars_.front().y || int(chars_.size()) >= kRunChars ||
                            int(text_.size()) + bytes > kRunBytes || s_->escapement != 0)) {
      if (!Flush()) return false;
    }
    if (bytes == 2) text_.push_back(char(code >> 8));
    text_.push_back(char(code & 0xFF));
    chars_.push_back(position);
    lengths_.push_back(bytes);
    return true;
  }

  // Draws the pending run: positions through the caller's transform, the
  // origin shifted to the baseline, one advance per byte (a character's on
  // its lead byte, 0 on its trail byte).
  bool Flush() {
    if (chars_.empty()) return true;
    std::vector<POINT> mapped = chars_;
    XfTransformPoints(mapped.data(), &s_->callerXf, int(mapped.size()));
    std::vector<POINT> device(mapped.size());
    bool ok = SurfLPtoDP(surface_, mapped.data(), device.data(), int(mapped.size())) != 0;
    std::vector<INT> advances;
    advances.reserve(text_.size());
    // Advances are taken between rounded device positions, so rounding errors don't add up along
    // the run. Device x of 10, 18 and 30 with a double-byte second character gives 8, 12, 0, 0;
    // the last character has no successor and gets 0.
    for (size_t k = 0; k < device.size(); ++k) {
      const INT advance = k + 1 < device.size() ? INT(device[k + 1].x - device[k].x) : 0;
      advances.push_back(advance);
      if (lengths_[k] == 2) advances.push_back(0);
    }
    const POINT origin{mapped[0].x + shift_.x, mapped[0].y + shift_.y};
    ok = ok && SurfExtTextOutSimple(surface_, origin.x, origin.y, 0, nullptr, text_.data(), int(text_.size()),
                                    advances.data());
    chars_.clear();
    text_.clear();
    lengths_.clear();
    return ok;
  }

 private:
  FontSlot* s_;
  DrawSurface* surface_;
  POINT shift_;
  int level_ = 0;
  std::vector<POINT> chars_;
  std::string text_;
  std::vector<int> lengths_;
};

bool PlainText(FontSlot* s, COLORREF colour, int count, const WORD* codes, const POINT* positions, WORD first,
               WORD last) {
  TextRuns runs(s, colour);
  if (!runs.Ready()) return false;
  for (int i = 0; i < count; ++i) {
    if (codes[i] < first || codes[i] > last) continue;
    if (!runs.Add(codes[i], positions[i])) return false;
  }
  return runs.Flush();
}

// The glyph's device place: the position through the caller's transform,
// then the surface's mapping.
bool DevicePosition(const FontSlot* s, POINT position, POINT* logical, POINT* device) {
  *logical = position;
  XfTransformPoints(logical, &s->callerXf, 1);
  return SurfLPtoDP(s->surface, logical, device, 1) != 0;
}

// The outline of a glyph in device pixels, y down, relative to the glyph
// origin: the same mapping the rasteriser uses (font transform, the
// surface's extents), so a filled glyph and a rasterised one agree.
bool DeviceOutline(FontHandle handle, const FontSlot* s, WORD code, std::vector<POINT>* points, std::vector<BYTE>* flags) {
  POINT* p = nullptr;
  BYTE* f = nullptr;
  int n = 0;
  // The two arrays come from the C heap and belong to this function once the call succeeds; they
  // are copied into the vectors and freed below.
  if (!FmBuildGlyphOutline(handle, code, &p, &f, &n)) return false;
  const DrawSurface* surface = s->surface;
  // The signs of the extents are dropped because the minus below already turns y down. Window 1000
  // and viewport -500 give 0.5, so an untransformed y of 100 becomes -50. A zero window extent
  // gives a factor of 1 in place of a division by zero.
  const double wx = std::abs(double(surface->windowExt.cx)), wy = std::abs(double(surface->windowExt.cy));
  const double kx = wx > 0 ? std::abs(double(surface->viewportExt.cx)) / wx : 1.0;
  const double ky = wy > 0 ? std::abs(double(surface->viewportExt.cy)) / wy : 1.0;
  const XfMatrix& t = s->fontXf;
  points->resize(size_t(n));
  flags->assign(f, f + n);
  for (int i = 0; i < n; ++i) {
    const double x = p[i].x, y = p[i].y;
    (*points)[size_t(i)] = POINT{LONG(std::lround((t.m[0] * x + t.m[1] * y) * kx)),
                                 -LONG(std::lround((t.m[3] * x + t.m[4] * y) * ky))};
  }
  std::free(p);
  std::free(f);
  return true;
}

bool GlyphByGlyph(FontHandle handle, FontSlot* s, int count, const WORD* codes, const POINT* positions, WORD first,
                  WORD last) {
  const WORD lowest = std::max<WORD>(first, 33);
  XfMatrix identity;
  XfSetIdentity(&identity);
  std::vector<POINT> points;
  std::vector<BYTE> flags;
  // Consecutive blits share one setting of the context's state, except on a
  // metafile, which records each glyph's own setting as before.
  const bool shared = Technology(s->surface->hdc) != DT_METAFILE;
  FmGlyphBlitRun run;
  // Ends the open blit run on each return below, failures included. It also runs when no run was
  // begun, so FmGlyphBlitEnd has to accept that.
  struct EndRun {
    FmGlyphBlitRun& r;
    ~EndRun() { FmGlyphBlitEnd(&r); }
  } endRun{run};
  for (int i = 0; i < count; ++i) {
    const WORD code = codes[i];
    if (code < lowest || code > last) continue;
    // The blits map the position themselves; the filled outline needs
    // its device place.
    POINT logical = positions[i];
    XfTransformPoints(&logical, &s->callerXf, 1);
    // The blit calls get only a place, so they draw the glyph rasterised by this call; nothing
    // that rasterises another glyph may come between. A false result sends the glyph to the
    // outline path.
    if (FmRasterizeGlyph(s->surface, handle, code, nullptr, nullptr, nullptr, nullptr)) {
      if (!shared) {
        if (!FmBlitGlyph(s->surface, logical.x, logical.y)) return false;
      } else if ((!run.level && !FmGlyphBlitBegin(s->surface, &run)) || !FmGlyphBlitNext(&run, logical.x, logical.y)) {
        return false;
      }
      continue;
    }
    // The outline is filled with the caller's state.
    FmGlyphBlitEnd(&run);
    POINT device;
    if (!SurfLPtoDP(s->surface, &logical, &device, 1)) return false;
    if (!DeviceOutline(handle, s, code, &points, &flags)) return false;
    if (!points.empty() &&
        !FmFillOutline(s->surface->hdc, device, points.data(), flags.data(), int(points.size()), &identity))
      return false;
  }
  return true;
}

// --- Type 1 faces ---------------------------------------------------------------------

FmAtmMatrix AtmMatrixOf(const XfMatrix& m) {
  // The four scale and turn terms become 16.16 fixed point, cut toward zero: 0.5 gives 32768. The
  // two offsets aren't fixed point; they are whole numbers after the division.
  return FmAtmMatrix{LONG(m.m[0] * 65536), LONG(m.m[1] * 65536), LONG(m.m[3] * 65536), LONG(m.m[4] * 65536),
                     LONG(m.m[2] / 254), LONG(m.m[5] / 254)};
}

// A Type 1 glyph drawn by the rasteriser into a monochrome bitmap and
// painted through it with the brush.
bool Type1Bitmap(FontSlot* s, WORD code, POINT device, const FmAtmMatrix* matrix) {
  DrawSurface* surface = s->surface;
  HDC dc = surface->hdc;
  const char ch = char(code & 0xFF);
  // The font and both colours set below are undone by the RestoreDC at the end, so the previous
  // font needn't be selected back.
  const int level = SaveDC(dc);
  if (!level) return false;
  bool ok = false;
  FmAtmBox box{};
  HFONT previous = nullptr;
  FmAtmSelectObject(dc, s->type1Font, 6, &previous);
  if (FmAtmBBoxBaseXYShowText(dc, 0, 0, 0, nullptr, &ch, 1, matrix, 0, &box) > 0) {
    const int width = std::abs(box.right - box.left), height = std::abs(box.bottom - box.top);
    HDC memory = width > 0 && height > 0 ? CreateCompatibleDC(dc) : nullptr;
    HBITMAP bitmap = memory ? CreateBitmap(width, height, 1, 1, nullptr) : nullptr;
    if (bitmap) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      PatBlt(memory, 0, 0, width, height, WHITENESS);
      FmAtmBox drawn{};
      // Starting at minus the box corner puts the ink at the bitmap's corner: a box with left -3
      // is drawn from x 3. The BitBlt adds the box corner back to the device position.
      FmAtmBBoxBaseXYShowText(memory, -box.left, -box.top, 0, nullptr, &ch, 1, matrix, 1, &drawn);
      // A monochrome source takes the text colour for its 0 bits and the background colour for its
      // 1 bits, so the glyph arrives black on white and serves as a mask for the raster operation.
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, RGB(255, 255, 255));
      const DWORD rop = GetROP2(dc) == R2_NOTCOPYPEN ? 0x8B0666 : 0xB8074A;
      ok = BitBlt(dc, device.x + box.left, device.y + box.top, width, height, memory, 0, 0, rop) != 0;
      SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
  }
  RestoreDC(dc, level);
  return ok;
}

bool Type1Path(FontHandle handle, FontSlot* s, int count, const WORD* codes, const POINT* positions, WORD first,
               WORD last) {
  HDC dc = s->surface->hdc;
  COLORREF colour = 0;
  bool pure = false;
  if (!QueryBrush(dc, &colour, &pure)) return false;
  const int technology = Technology(dc);
  const XfMatrix& t = s->fontXf;
  // Plain output needs equal, non-negative scales and no slant or turn: a transform of 2, 0, 0, 2
  // passes and 2, 0, 0, 3 doesn't. Unlike in FmDrawChars, a raster printer may take a colour other
  // than black here.
  const bool plain = pure && t.m[0] == t.m[4] && t.m[0] >= 0 && t.m[4] >= 0 && t.m[1] == 0 && t.m[3] == 0 &&
                     (technology == DT_RASDISPLAY || technology == DT_RASPRINTER) && s->deviceHeight < kMaxRealised;
  if (plain) return PlainText(s, colour, count, codes, positions, first, last);

  HFONT previous = nullptr;
  // From here on failures leave the loop through `ok` and not by a return, so the previous font is
  // selected back at the end.
  if (FmAtmSelectObject(dc, s->type1Font, 6, &previous) < 0) return false;
  // An outline is asked for at 1/v of its height when that is over 8000 pixels: 20000 gives v = 3
  // and a request of about 6667. At 8000 or less v is 1 and nothing is reduced.
  const LONG h = std::max<LONG>(std::labs(s->deviceHeight), 1);
  const LONG v = h > kMaxRealised ? h / kMaxRealised + 1 : 1;
  XfMatrix m;
  XfSetIdentity(&m);
  XfScaleAbout(&m, h, h, 0, 0);
  XfConcat(&m, &t);
  const FmAtmMatrix matrix = AtmMatrixOf(m);
  const POINT shift = BaselineShift(s);
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    if (codes[i] < first || codes[i] > last) continue;
    POINT at{positions[i].x + shift.x, positions[i].y + shift.y}, logical, device;
    if (!DevicePosition(s, at, &logical, &device)) {
      ok = false;
      break;
    }
    const char ch = char(codes[i] & 0xFF);
    FmAtmBox box{};
    if (FmAtmBBoxBaseXYShowText(dc, device.x, device.y, 0, nullptr, &ch, 1, &matrix, 0, &box) <= 0) {
      ok = false;
      break;
    }
    // Rows are padded to whole bytes: a box 17 wide and 10 high needs 3 * 10 = 30 bytes. Boxes
    // whose converted size stays below 32769 are painted as a bitmap, bigger ones are filled as an
    // outline.
    const LONG bytes = (std::abs(box.right - box.left) + 7) / 8 * std::abs(box.bottom - box.top);
    if (SurfUnscaleX(s->surface, int(bytes)) < 32769) {
      ok = Type1Bitmap(s, codes[i], device, &matrix);
      continue;
    }
    if (!FmType1HasOutline(dc, BYTE(ch), &matrix)) continue;
    XfMatrix scaled = m;
    XfScaleAbout(&scaled, 1.0 / double(v), 1.0 / double(v), 0, 0);
    const FmAtmMatrix outlineMatrix = AtmMatrixOf(scaled);
    FmOutlineBuf buf;
    ok = FmReadType1Outline(dc, BYTE(ch), &outlineMatrix, &buf);
    if (ok && buf.count > 0) {
      // Undoes the reduction by v and turns y down as the device needs it: with v = 3 the point
      // 100, 200 becomes 300, -600.
      for (int k = 0; k < buf.count; ++k) {
        buf.points[k].x *= v;
        buf.points[k].y = -buf.points[k].y * v;
      }
      XfMatrix identity;
      XfSetIdentity(&identity);
      ok = FmFillOutline(dc, device, buf.points, buf.flags, buf.count, &identity) != 0;
    }
    FmOutlineFree(&buf);
  }
  FmAtmSelectObject(dc, previous, 6, nullptr);
  return ok;
}

}  // namespace

// Flattens the contours to closed polygons and fills them with the brush selected in the context.
// An outline that leaves no polygon gives TRUE; one too large for the point memory gives FALSE.
BOOL FmFillOutline(HDC dc, POINT position, const POINT* points, const BYTE* flags, int count, const XfMatrix* transform) {
  if (!dc || !points || !flags || count <= 0) return FALSE;
  // The steps of each Bezier: as many as the polygons' memory allows.
  long starts = 0, lines = 0, curves = 0;
  for (int i = 0; i < count; ++i) {
    switch (flags[i] & FM_NODE_MASK) {
      case FM_NODE_START: ++starts; break;
      case FM_NODE_LINE: ++lines; break;
      case FM_NODE_CURVE: ++curves; break;
      default: break;
    }
  }
  long steps = 32;
  // A contour needs two points, its start and its closing point, a line one and a curve one per
  // step. With 1 contour and 300 curves, 32 steps need 9602 points or 76816 bytes, which is too
  // much; 16 steps need 4802 points and fit.
  auto total = [&](long k) { return 2 * starts + lines + k * curves; };
  while (steps >= 2 && DWORD(total(steps) * 8) >= kMaxFillBytes + 8) steps /= 2;
  if (steps < 2 || DWORD(total(steps) * 8) > kMaxFillBytes) return FALSE;

  // The contours as polygons.
  std::vector<std::vector<POINT>> polygons;
  std::vector<POINT> current;
  auto add = [&](POINT p) {
    if (current.empty() || current.back().x != p.x || current.back().y != p.y) current.push_back(p);
  };
  auto finish = [&]() {
    if (current.empty()) return;
    if (current.back().x != current.front().x || current.back().y != current.front().y) current.push_back(current.front());
    // Four points with the closing one are a triangle, the least that has an area; smaller
    // contours and those after the hundredth polygon are dropped.
    if (current.size() >= 4 && int(polygons.size()) < kMaxPolygons) polygons.push_back(current);
    current.clear();
  };
  FmWalkOutline(
      points, flags, count,
      [&](POINT p) {
        finish();
        add(p);
      },
      [&](POINT, POINT to) { add(to); },
      [&](POINT from, POINT c1, POINT c2, POINT to) {
        // Starts at 1 because the curve's first point is already there, and ends with u = 1, which
        // gives `to` exactly. With 2 steps and x values 0, 0, 8, 8 the middle point is 3 + 1 = 4.
        for (long k = 1; k <= steps; ++k) {
          const double u = double(k) / double(steps), w = 1 - u;
          const double x = w * w * w * from.x + 3 * w * w * u * c1.x + 3 * w * u * u * c2.x + u * u * u * to.x;
          const double y = w * w * w * from.y + 3 * w * w * u * c1.y + 3 * w * u * u * c2.y + u * u * u * to.y;
          add(POINT{LONG(std::lround(x)), LONG(std::lround(y))});
        }
      });
  finish();
  if (polygons.empty()) return TRUE;

  // A polygon that starts where an earlier one starts is turned until its
  // start differs; one that cannot be turned away is nudged a pixel right.
  for (size_t k = 1; k < polygons.size(); ++k) {
    std::vector<POINT>& poly = polygons[k];
    auto clashes = [&]() {
      for (size_t j = 0; j < k; ++j)
        if (polygons[j].front().x == poly.front().x && polygons[j].front().y == poly.front().y) return true;
      return false;
    };
    // The closing point is the start again: turn the open part.
    for (size_t turn = 0; turn + 1 < poly.size() && clashes(); ++turn) {
      // A B C A becomes B C A B: the same shape with another start.
      poly.pop_back();
      std::rotate(poly.begin(), poly.begin() + 1, poly.end());
      poly.push_back(poly.front());
    }
    if (clashes()) {
      // Both ends move together, or the polygon would no longer be closed.
      poly.front().x += 1;
      poly.back().x += 1;
    }
  }

  XfMatrix xf = transform ? *transform : g_fmIdentity;
  XfTranslate(&xf, position.x, position.y);
  std::vector<POINT> all;
  std::vector<INT> sizes;
  for (std::vector<POINT>& poly : polygons) {
    XfTransformPoints(poly.data(), &xf, int(poly.size()));
    all.insert(all.end(), poly.begin(), poly.end());
    sizes.push_back(INT(poly.size()));
  }
  // Alternate filling leaves holes where contours lie in one another, whichever way they run, and
  // the null pen keeps an edge line from thickening the glyph.
  const int mode = SetPolyFillMode(dc, ALTERNATE);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  const BOOL ok = PolyPolygon(dc, all.data(), sizes.data(), int(sizes.size()));
  SelectObject(dc, pen);
  SetPolyFillMode(dc, mode);
  return ok;
}

BOOL FmDrawChars(FontHandle handle, int count, WORD* codes, const POINT* positions) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || !codes || !positions || count < 0 || !s->surface) return FALSE;
  if (!FmSlotMetrics(s)) return FALSE;
  WORD first = 0, last = 0;
  if (!FmGetCharRange(handle, &first, &last, nullptr)) return FALSE;
  int within = 0;
  for (int i = 0; i < count; ++i) {
    // The case changes before the range is tested, since it is the converted code that is drawn.
    // The caller's array keeps the converted codes.
    if (FM_CASE(s->style) != 0) codes[i] = FmCharUpper(codes[i]);
    if (codes[i] >= first && codes[i] <= last) ++within;
  }
  if (within == 0) return TRUE;
  FmFaceRecord face;
  if (!FmFaceRecordAt(s->faceIndex, &face)) return FALSE;
  if (face.kind == FM_KIND_TYPE1) return Type1Path(handle, s, count, codes, positions, first, last) ? TRUE : FALSE;

  HDC dc = s->surface->hdc;
  COLORREF colour = 0;
  bool pure = false;
  if (!QueryBrush(dc, &colour, &pure)) return FALSE;
  const int technology = Technology(dc);
  const bool plain = pure && (s->flags & FM_SF_SIMILARITY) &&
                     (technology == DT_RASDISPLAY || (technology == DT_RASPRINTER && colour == 0)) &&
                     s->deviceHeight <= kMaxRealised;
  if (plain && PlainText(s, colour, count, codes, positions, first, last)) return TRUE;
  return GlyphByGlyph(handle, s, count, codes, positions, first, last) ? TRUE : FALSE;
}

// With case setting 3 the lower-case ASCII letters are drawn as capitals with the linked slot's
// font and the rest with this one. Other settings go straight to FmDrawChars.
BOOL FmDrawCharRun(FontHandle handle, int count, WORD* codes, const POINT* positions) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || !codes || !positions || count < 0) return FALSE;
  if (s->flags & FM_SF_OWNDC) return FALSE;
  if (FM_CASE(s->style) != 3) return FmDrawChars(handle, count, codes, positions);

  std::vector<int> lower, other;
  // The split needs the codes as given, so it comes before gather() turns them to upper case. For
  // "Ab1" index 1 goes to the linked font, 0 and 2 to the main one.
  for (int i = 0; i < count; ++i) (FmIsLowerAscii(codes[i]) ? lower : other).push_back(i);
  if (lower.empty()) return FmDrawChars(handle, count, codes, positions);
  FontSlot* linked = FmSlotOf(s->linked);
  if (!linked || !linked->surface) return FALSE;
  std::vector<WORD> c;
  std::vector<POINT> p;
  auto gather = [&](const std::vector<int>& which) {
    c.clear();
    p.clear();
    for (int i : which) {
      codes[i] = FmCharUpper(codes[i]);
      c.push_back(codes[i]);
      p.push_back(positions[i]);
    }
  };
  gather(lower);
  if (linked->slotFont) SelectObject(linked->surface->hdc, linked->slotFont);
  bool ok = FmDrawChars(s->linked, int(c.size()), c.data(), p.data()) != 0;
  // The slot's own font is selected again even when the letters failed, so the rest isn't drawn
  // with the linked font where both slots use one context.
  if (s->slotFont) SelectObject(s->surface->hdc, s->slotFont);
  if (ok && !other.empty()) {
    gather(other);
    ok = FmDrawChars(handle, int(c.size()), c.data(), p.data()) != 0;
  }
  return ok ? TRUE : FALSE;
}
