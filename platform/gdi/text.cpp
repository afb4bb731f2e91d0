// Text output and measurement with the realized font of a context.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/gdi/fontface.h"
#include "platform/gdi/path.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/scan.h"
#include "platform/gdi/wmfwrite.h"

#include FT_OUTLINE_H

using namespace gdi;

namespace {

// Draws, measures and describes text with the font realized for a context, and lays out paragraphs
// on top of that. Strings become one device-pixel advance per byte; without caller-given spacing
// the same advances serve extents and glyph positions, so measured and drawn widths agree.
// ExtTextOutA either stores the call for replay, adds glyph outlines to a path being recorded, or
// paints background, glyphs and bars in that order. GdiDrawText splits, wraps and aligns lines,
// then draws them through TextOutA. RoundI takes halves upward, so -2.5 becomes -2.
int RoundI(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The code of the character at text[i]: the byte, or for a lead byte of
// the code page followed by its trail byte lead * 256 + trail.
unsigned CodeAt(const char* text, int count, int i) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  // Bytes 0x81 0x40 give 0x8140. A lead byte that ends the string has no trail and falls through
  // as a single byte, so callers can take a code above 0xFF as proof that text[i + 1] exists.
  if (i + 1 < count && CodePageIsLeadByte(b)) return b << 8 | static_cast<unsigned char>(text[i + 1]);
  return b;
}

// Device advances of each character.
std::vector<int> Advances(DC* dc, FontCache* font, const char* text, int count, const INT* dx) {
  std::vector<int> adv(count > 0 ? count : 0);
  // The absolute scale keeps advances positive when the mapping mirrors the x axis.
  double sx = std::fabs(ScaleX(dc));
  int extra = RoundI(dc->st.charExtra * sx);
  // Justification: each break character takes an equal share of the extra
  // space, the first ones a pixel more until the remainder is used.
  const int breaks = dc->st.breakCount;
  const int justify = breaks > 0 ? RoundI(dc->st.breakExtra * sx) : 0;
  // Division truncates toward zero, so share and remainder carry the sign of the extra space. 7
  // pixels over 3 breaks gives 3, 2, 2; -7 gives -3, -2, -2.
  const int share = breaks > 0 ? justify / breaks : 0;
  int remainder = breaks > 0 ? justify % breaks : 0;
  for (int i = 0; i < count; ++i) {
    // Caller-given spacing replaces the font's advances entirely: character extra and
    // justification are not added. It is read per byte, so a trail byte has its own entry too.
    if (dx) {
      adv[i] = RoundI(dx[i] * sx);
      continue;
    }
    // A two-byte character's advance is its lead byte's; the trail byte
    // takes none.
    const unsigned code = CodeAt(text, count, i);
    if (code > 0xFF) {
      adv[i] = AdvanceOf(font, code) + extra;
      // The explicit zero keeps one entry per byte, which lets callers index advances by text
      // position; the increment skips the trail byte so it is not read as a character.
      adv[++i] = 0;
      continue;
    }
    adv[i] = AdvanceOf(font, static_cast<unsigned char>(text[i])) + extra;
    if (justify && text[i] == ' ') {
      adv[i] += share;
      if (remainder > 0) {
        ++adv[i];
        --remainder;
      } else if (remainder < 0) {
        --adv[i];
        ++remainder;
      }
    }
  }
  return adv;
}

int Sum(const std::vector<int>& v) {
  int s = 0;
  for (int a : v) s += a;
  return s;
}

int ToLogicalX(DC* dc, int device) {
  // The inverse of the scaling in Advances, also without sign. A zero scale cannot be divided by,
  // so the device value is returned unchanged.
  double s = std::fabs(ScaleX(dc));
  return s ? RoundI(device / s) : device;
}

int ToLogicalY(DC* dc, int device) {
  double s = std::fabs(ScaleY(dc));
  return s ? RoundI(device / s) : device;
}

// Paints the coverage of one glyph with the text colour: blended where the
// target holds colours, half coverage or more on paletted targets.
void PaintGlyph(DC* dc, const Glyph& g, int penX, int baseline, COLORREF color, const Region& clip) {
  PixelBuffer* t = dc->target;
  // Two forms of the same colour are needed: the target's own pixel value for direct writes, and
  // the resolved RGB for mixing with what is already there.
  uint32_t value = DeviceValue(dc, color);
  COLORREF rgb = ResolveColor(dc, color);
  bool blend = t->bpp >= 16;
  for (int row = 0; row < g.rows; ++row) {
    // The glyph's top counts upward from the baseline while rows run down: baseline 50 and top 12
    // put row 0 at y 38.
    int y = baseline - g.top + row;
    const Band* band = clip.BandAt(y);
    if (!band) continue;
    for (int col = 0; col < g.width; ++col) {
      uint8_t a = g.coverage[static_cast<size_t>(row) * g.width + col];
      if (!a) continue;
      int x = penX + g.left + col;
      // The band's xs are sorted edges taken in pairs, left inclusive and right exclusive. An odd
      // number of edges at or below x means inside: with edges 10 and 20, x = 10 counts one and is
      // drawn, x = 20 counts two and is skipped.
      auto it = std::upper_bound(band->xs.begin(), band->xs.end(), x);
      if (((it - band->xs.begin()) & 1) == 0) continue;
      // Clipping is tested in the context's coordinates; the origin is added only to address the
      // pixel buffer.
      int tx = x + dc->originX, ty = y + dc->originY;
      if (a == 255 || !blend) {
        // Without blending, coverage 127 draws nothing and 128 draws the full colour.
        if (a >= 128) t->Put(tx, ty, value);
        continue;
      }
      COLORREF d = t->ToColor(t->Get(tx, ty));
      // Adding 127 before the division rounds to nearest. Foreground 200 over background 100 at
      // coverage 128 gives 38427 / 255 = 150.
      auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
      t->Put(tx, ty, t->FromColor(RGB(mix(GetRValue(rgb), GetRValue(d)), mix(GetGValue(rgb), GetGValue(d)),
                                      mix(GetBValue(rgb), GetBValue(d)))));
    }
  }
}

// Adds the outlines of the glyphs to the path being recorded, each contour
// a closed figure.
struct PathSink {
  DC* dc;
  double x, y;  // the glyph origin in device pixels
  std::vector<PointF> pts;
  // FreeType outline coordinates are in 1/64 pixel with y upward, so they are divided by 64 and y
  // is subtracted: a point at y = -128 lands 2 pixels below the baseline.
  PointF At(const FT_Vector* v) const { return PointF{x + v->x / 64.0, y - v->y / 64.0}; }
  void Flush() {
    // Fewer than three points enclose no area and are dropped. The list is cleared either way,
    // ready for the next contour.
    if (pts.size() > 2) PathAddPolygon(dc, pts);
    pts.clear();
  }
};

int SinkMove(const FT_Vector* to, void* u) {
  PathSink* s = static_cast<PathSink*>(u);
  // FreeType announces a new contour but not the end of one, so each move first hands over the
  // contour collected before it.
  s->Flush();
  s->pts.push_back(s->At(to));
  return 0;
}
int SinkLine(const FT_Vector* to, void* u) {
  PathSink* s = static_cast<PathSink*>(u);
  s->pts.push_back(s->At(to));
  return 0;
}
int SinkConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  PathSink* s = static_cast<PathSink*>(u);
  // The curve starts at the last stored point, so a move must have come first; FreeType begins
  // every contour with one.
  PointF p0 = s->pts.back(), q = s->At(c), p = s->At(to);
  // Raises the quadratic curve to the equivalent cubic, whose control points lie two thirds of the
  // way from each end to the single control point. For x values 0, 30, 60 they are 20 and 40.
  PointF c1{p0.x + 2.0 / 3 * (q.x - p0.x), p0.y + 2.0 / 3 * (q.y - p0.y)};
  PointF c2{p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)};
  FlattenBezier(p0, c1, c2, p, &s->pts);
  return 0;
}
int SinkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  PathSink* s = static_cast<PathSink*>(u);
  FlattenBezier(s->pts.back(), s->At(c1), s->At(c2), s->At(to), &s->pts);
  return 0;
}

void PathGlyphs(DC* dc, FontCache* font, const char* text, const std::vector<int>& adv, PointF origin) {
  double pen = 0;
  FT_Outline_Funcs funcs{SinkMove, SinkLine, SinkConic, SinkCubic, 0, 0};
  for (size_t i = 0; i < adv.size(); ++i) {
    const unsigned code = CodeAt(text, int(adv.size()), int(i));
    if (LoadOutline(font, CodeGlyphIndex(font, code), true)) {
      // The pen distance is turned by the font's angle, with y subtracted because device y runs
      // down.
      PathSink sink{dc, origin.x + pen * font->cosA, origin.y - pen * font->sinA, {}};
      FT_Outline_Decompose(&font->face->glyph->outline, &funcs, &sink);
      // Hands over the last contour, which no further move would flush.
      sink.Flush();
    }
    // The pen moves on even when no outline could be loaded, so later glyphs keep their places.
    pen += adv[i];
    // Adds the trail byte's entry as well: zero for font advances, but possibly not for
    // caller-given spacing. It also steps over that byte.
    if (code > 0xFF) pen += adv[++i];
  }
}

}  // namespace

namespace {
std::vector<UINT>& TextOutCalls() {
  // Holds the byte count of every ExtTextOutA call that passed the argument checks, including
  // calls through TextOutA and replays of recordings. It grows until GdiClearTextOutCalls empties
  // it.
  static std::vector<UINT> calls;
  return calls;
}
}  // namespace

const std::vector<UINT>& GdiTextOutCalls() { return TextOutCalls(); }
void GdiClearTextOutCalls() { TextOutCalls().clear(); }

BOOL ExtTextOutA(HDC h, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  DC* dc = DCOf(h);
  // Null text is accepted only with a zero count, and the upper limit keeps the later conversion
  // to int from going negative.
  if (!dc || (count && !text) || count > 0x7FFFFFFF) return FALSE;
  TextOutCalls().push_back(count);
  if (dc->meta) {
    WmfTextOut(dc, x, y, options, rect, text, count, dx);
    // The recorded call may be replayed after the caller's buffers are gone, so text, spacing and
    // rectangle are copied and captured by value. The two flags remember which pointers were null,
    // since the copies alone cannot tell.
    std::string s(text ? text : "", count);
    std::vector<INT> d(dx ? dx : nullptr, dx ? dx + count : nullptr);
    bool hasRect = rect != nullptr;
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    bool hasDx = dx != nullptr;
    Record(dc, [=](HDC t) {
      return ExtTextOutA(t, x, y, options, hasRect ? &r : nullptr, s.data(), static_cast<UINT>(s.size()),
                         hasDx ? d.data() : nullptr);
    });
    if (dc->st.textAlign & TA_UPDATECP) {
      SIZE size;
      GetTextExtentPoint32A(h, text, static_cast<int>(count), &size);
      dc->st.pos.x += size.cx;
    }
    return TRUE;
  }
  FontCache* font = RealizeFont(dc);
  if (!font) return FALSE;
  int n = static_cast<int>(count);
  std::vector<int> adv = Advances(dc, font, text, n, dx);
  int width = Sum(adv);
  UINT align = dc->st.textAlign;
  // With TA_UPDATECP the x and y arguments are ignored in favour of the current position, which is
  // read here before it is moved below.
  POINT ref = (align & TA_UPDATECP) ? dc->st.pos : POINT{x, y};
  POINT d = ToDevice(dc, ref.x, ref.y);
  // Offsets along the text (to its left end) and down across it (to the
  // baseline); with an escapement both turn with the text.
  int along = 0;
  // TA_CENTER includes the TA_RIGHT bit, so the masked value must be compared as a whole rather
  // than bit by bit.
  switch (align & (TA_CENTER | TA_RIGHT)) {
    case TA_CENTER: along = -(width / 2); break;
    case TA_RIGHT: along = -width; break;
  }
  int down = 0;
  // TA_BASELINE likewise includes the TA_BOTTOM bit. The default is top alignment, which places
  // the baseline one ascent below the reference point.
  switch (align & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: down = -font->descent; break;
    default: down = font->ascent; break;
  }
  if (align & TA_UPDATECP) {
    int logicalWidth = ToLogicalX(dc, width);
    // Left-aligned text moves the position right by its width, right-aligned text moves it left,
    // and centred text leaves it alone. This comes before the path branch, so text recorded into a
    // path advances the position too.
    if ((align & (TA_CENTER | TA_RIGHT)) != TA_CENTER)
      dc->st.pos.x += (align & TA_RIGHT) == TA_RIGHT ? -logicalWidth : logicalWidth;
  }
  // Device y runs down: the text's direction is (cos, -sin), its down (sin, cos).
  const double ux = font->cosA, uy = -font->sinA, vx = font->sinA, vy = font->cosA;
  const bool turned = font->angle != 0;
  // Maps a distance a along the text and b below the baseline to device coordinates. Unturned,
  // with d = (100, 50), along = -20 and down = 12, at(5, 0) is (85, 62); turned by 90 degrees it
  // is (112, 65).
  auto at = [&](double a, double b) {
    return PointF{d.x + ux * (along + a) + vx * (down + b), d.y + uy * (along + a) + vy * (down + b)};
  };
  // A box of the text's own frame: from a to b along it, from t to u down.
  auto box = [&](double a0, double a1, double t, double u) {
    // Upright text needs only a rounded rectangle; turned text goes through the polygon filler.
    // Vertical limits are relative to the baseline, so negative values lie above it.
    if (!turned) {
      PointF p = at(a0, t);
      return Region::FromRect(RoundI(p.x), RoundI(p.y), RoundI(p.x + (a1 - a0)), RoundI(p.y + (u - t)));
    }
    Contour c{at(a0, t), at(a1, t), at(a1, u), at(a0, u)};
    return Region::FromSpans(PolygonSpans({c}, ALTERNATE));
  };
  // Tested before the target, so a path can be recorded without a pixel buffer, and before any
  // painting, so rectangle options and background have no effect on a path.
  if (Recording(dc)) {
    PathGlyphs(dc, font, text, adv, at(0, 0));
    return TRUE;
  }
  if (!dc->target) return FALSE;
  RECT dr{0, 0, 0, 0};
  if (rect) dr = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  // The rectangle is filled even when the string is empty, and before the clip is narrowed for the
  // text.
  if (rect && (options & ETO_OPAQUE)) FillDeviceRect(dc, dr, SolidPaint(dc, dc->st.bkColor, R2_COPYPEN));
  Region clip = dc->Clip();
  // Narrows only this call's local copy; the context's own clip region stays as it was.
  if (rect && (options & ETO_CLIPPED)) clip = Region::Combine(clip, Region::FromRect(dr), RGN_AND);
  auto paintRegion = [&](const Region& r, const Paint& paint) {
    Region cut = Region::Combine(r, clip, RGN_AND);
    // Each band holds for all rows from top up to but excluding bottom, with its runs stored as
    // pairs of left and right edges.
    for (const Band& b : cut.Bands())
      for (int yy = b.top; yy < b.bottom; ++yy)
        for (size_t k = 0; k < b.xs.size(); k += 2) PaintRun(dc, yy, b.xs[k], b.xs[k + 1], paint);
  };
  // The text's own cell is filled in addition to any opaque rectangle. It has to come before the
  // glyphs, which blend with the pixels beneath them.
  if (dc->st.bkMode == OPAQUE && n > 0)
    paintRegion(box(0, width, -font->ascent, font->descent), SolidPaint(dc, dc->st.bkColor, R2_COPYPEN));
  double pen = 0;
  for (int i = 0; i < n; ++i) {
    PointF p = at(pen, 0);
    const unsigned code = CodeAt(text, n, i);
    PaintGlyph(dc, GlyphOf(font, code), RoundI(p.x), RoundI(p.y), dc->st.textColor, clip);
    pen += adv[i];
    if (code > 0xFF) pen += adv[++i];
  }
  Font* f = As<Font>(dc->st.font, OBJ_FONT);
  if (f && (f->log.lfUnderline || f->log.lfStrikeOut) && n > 0) {
    // A face that reports zero units per em would otherwise cause a division by zero below.
    int upem = font->face->units_per_EM ? font->face->units_per_EM : 2048;
    // Scales from font units to pixels, with at least one pixel so that small sizes keep a visible
    // bar.
    int thick = std::max(1, RoundI(font->face->underline_thickness * font->emY / static_cast<double>(upem)));
    Paint ink = SolidPaint(dc, dc->st.textColor, R2_COPYPEN);
    auto bar = [&](int top) { paintRegion(box(0, width, top, top + thick), ink); };
    // FreeType gives the centre of the underline with y upward, so the sign is flipped and half
    // the thickness taken off to reach the top edge. Position -200 at 20 pixels per em of 2000
    // units puts a one-pixel bar 2 pixels below the baseline.
    if (f->log.lfUnderline)
      bar(-RoundI(font->face->underline_position * font->emY / static_cast<double>(upem)) - thick / 2);
    if (f->log.lfStrikeOut) bar(-RoundI(font->ascent * 0.3));
  }
  return TRUE;
}

BOOL TextOutA(HDC h, int x, int y, LPCSTR text, int count) {
  // A negative count must be stopped here, before the cast turns it into a huge unsigned number.
  if (count < 0) return FALSE;
  return ExtTextOutA(h, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32A(HDC h, LPCSTR text, int count, LPSIZE size) {
  DC* dc = DCOf(h);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  FontCache* font = RealizeFont(dc);
  if (!font) return FALSE;
  // The device advances are summed before converting, so rounding happens once: two advances of 3
  // at scale 2 give 3, where converting each first would give 4.
  size->cx = ToLogicalX(dc, Sum(Advances(dc, font, text, count, nullptr)));
  size->cy = ToLogicalY(dc, font->ascent + font->descent);
  return TRUE;
}

BOOL GetTextExtentPointA(HDC h, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(h, text, count, size);
}

BOOL GetTextExtentExPointA(HDC h, LPCSTR text, int count, int maxExtent, INT* fit, INT* dx, LPSIZE size) {
  DC* dc = DCOf(h);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  FontCache* font = RealizeFont(dc);
  if (!font) return FALSE;
  std::vector<int> adv = Advances(dc, font, text, count, nullptr);
  int total = 0, fitted = 0;
  // The whole string is measured even after the limit is passed, because size reports the full
  // extent. The running total is converted each time, so rounding errors do not add up in dx.
  for (int i = 0; i < count; ++i) {
    total += adv[i];
    int logical = ToLogicalX(dc, total);
    if (dx) dx[i] = logical;
    // A negative limit means no limit. The trail byte of a two-byte character adds nothing, so it
    // fits whenever its lead byte does and the pair is not split.
    if (maxExtent < 0 || logical <= maxExtent) fitted = i + 1;
  }
  if (fit) *fit = fitted;
  size->cx = ToLogicalX(dc, total);
  size->cy = ToLogicalY(dc, font->ascent + font->descent);
  return TRUE;
}

BOOL GetTextMetricsA(HDC h, LPTEXTMETRICA tm) {
  DC* dc = DCOf(h);
  if (!dc || !tm) return FALSE;
  FontCache* font = RealizeFont(dc);
  if (!font) return FALSE;
  Font* f = As<Font>(dc->st.font, OBJ_FONT);
  const LOGFONTA* lf = f ? &f->log : nullptr;
  std::memset(tm, 0, sizeof *tm);
  tm->tmAscent = ToLogicalY(dc, font->ascent);
  tm->tmDescent = ToLogicalY(dc, font->descent);
  // Built from the two converted parts, so ascent plus descent equals the height exactly even when
  // each was rounded.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmInternalLeading = ToLogicalY(dc, font->internalLeading);
  tm->tmExternalLeading = ToLogicalY(dc, font->externalLeading);
  tm->tmAveCharWidth = ToLogicalX(dc, font->avgWidth);
  tm->tmMaxCharWidth = ToLogicalX(dc, font->maxWidth);
  tm->tmWeight = font->weight;
  tm->tmDigitizedAspectX = dc->logPixels;
  tm->tmDigitizedAspectY = dc->logPixels;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = lf && lf->lfItalic;
  tm->tmUnderlined = lf && lf->lfUnderline;
  tm->tmStruckOut = lf && lf->lfStrikeOut;
  // A family requested in the logical font wins; without one it is chosen by whether the face is
  // fixed pitch.
  int family = lf && (lf->lfPitchAndFamily & 0xF0) ? lf->lfPitchAndFamily & 0xF0
                                                    : (font->fixedPitch ? FF_MODERN : FF_SWISS);
  // The pitch bit is set for variable-pitch faces, as the platform has it.
  tm->tmPitchAndFamily =
      static_cast<BYTE>(family | (font->fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  tm->tmCharSet = static_cast<BYTE>(font->charset);
  return TRUE;
}

int GetTextFaceA(HDC h, int count, LPSTR name) {
  DC* dc = DCOf(h);
  if (!dc) return 0;
  FontCache* font = RealizeFont(dc);
  if (!font) return 0;
  std::string face = font->family.substr(0, LF_FACESIZE - 1);
  // A null buffer asks for the size including the terminator, while a copy returns the length
  // without it. For "Arial" that is 6 with null, and 3 with a count of 4, which stores "Ari".
  if (!name) return static_cast<int>(face.size()) + 1;
  if (count <= 0) return 0;
  size_t n = std::min(face.size(), static_cast<size_t>(count - 1));
  std::memcpy(name, face.data(), n);
  name[n] = 0;
  return static_cast<int>(n);
}

BOOL GetCharWidth32A(HDC h, UINT first, UINT last, INT* widths) {
  DC* dc = DCOf(h);
  // Codes above 0xFF are the two-byte characters of a double-byte page.
  if (!dc || !widths || first > last || last > 0xFFFF || (last > 0xFF && last - first > 0xFF)) return FALSE;
  FontCache* font = RealizeFont(dc);
  if (!font) return FALSE;
  // These are the font's own advances: character extra and justification are left out, unlike in
  // the extent functions. Entry 0 belongs to the first code.
  for (UINT c = first; c <= last; ++c) widths[c - first] = ToLogicalX(dc, AdvanceOfCode(font, c));
  return TRUE;
}

BOOL GetCharWidthA(HDC h, UINT first, UINT last, INT* widths) { return GetCharWidth32A(h, first, last, widths); }

// ---------------------------------------------------------------------------
// The drawing core of DrawText.

namespace {

// The bits match the Win32 DT_ flags, so the caller's format word is tested directly.
enum : UINT {
  kCenter = 0x1,
  kRight = 0x2,
  kVCenter = 0x4,
  kBottom = 0x8,
  kWordBreak = 0x10,
  kSingleLine = 0x20,
  kExpandTabs = 0x40,
  kNoClip = 0x100,
  kExternalLeading = 0x200,
  kCalcRect = 0x400,
  kNoPrefix = 0x800,
  kEndEllipsis = 0x8000,
  kHidePrefix = 0x100000,
  kPrefixOnly = 0x200000,
};

struct Line {
  std::string text;
  // An index into the stripped text, or -1 for none. When several prefixes occur, the last one
  // wins.
  int underline = -1;  // the character marked by a prefix
};

// Strips prefix marks: "&&" is one '&', "&x" underlines x.
Line StripPrefix(const std::string& s, UINT format) {
  Line line;
  if (format & kNoPrefix) {
    line.text = s;
    return line;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    // An ampersand at the very end marks nothing and is dropped by the branch below. "A&&B &C"
    // becomes "A&B C" with index 4.
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&') line.underline = static_cast<int>(line.text.size());
    } else if (s[i] == '&') {
      continue;
    }
    line.text += s[i];
  }
  return line;
}

int Measure(HDC h, const std::string& s, UINT format, int tabWidth) {
  // Without tabs to expand, one extent call is enough. The size starts at zero, so a failed call
  // measures as 0.
  if (!(format & kExpandTabs) || s.find('\t') == std::string::npos) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(h, s.data(), static_cast<int>(s.size()), &size);
    return size.cx;
  }
  int x = 0;
  size_t start = 0;
  while (true) {
    size_t tab = s.find('\t', start);
    std::string part = s.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    SIZE size{0, 0};
    GetTextExtentPoint32A(h, part.data(), static_cast<int>(part.size()), &size);
    x += size.cx;
    if (tab == std::string::npos) break;
    // Moves to the next tab stop strictly to the right: with stops every 40, both 0 and 25 go to
    // 40, and 40 goes to 80. tabWidth must not be zero; GdiDrawText keeps it at 1 or more.
    x = (x / tabWidth + 1) * tabWidth;
    start = tab + 1;
  }
  return x;
}

}  // namespace

int GdiDrawText(HDC h, LPCSTR text, int count, LPRECT rect, UINT format) {
  DC* dc = DCOf(h);
  if (!dc || !rect || !text) return 0;
  std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
  TEXTMETRICA tm;
  if (!GetTextMetricsA(h, &tm)) return 0;
  int lineHeight = tm.tmHeight + ((format & kExternalLeading) ? tm.tmExternalLeading : 0);
  int tabWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth) * 8);
  int width = rect->right - rect->left;
  // Break into lines.
  std::vector<std::string> raw;
  if (format & kSingleLine) {
    std::string one;
    for (char c : all)
      if (c != '\r' && c != '\n') one += c;
    raw.push_back(one);
  } else {
    size_t start = 0;
    // Equality is allowed so that text ending in a newline yields a final empty line, and empty
    // text yields one line.
    while (start <= all.size()) {
      size_t nl = all.find('\n', start);
      std::string part = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!part.empty() && part.back() == '\r') part.pop_back();
      raw.push_back(part);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  std::vector<Line> lines;
  for (const std::string& r : raw) {
    if (!(format & kWordBreak) || (format & kSingleLine)) {
      lines.push_back(StripPrefix(r, format));
      continue;
    }
    // Word wrap: take words while they fit; a word longer than the line is broken.
    std::string cur;
    size_t i = 0;
    while (i < r.size()) {
      size_t j = i;
      while (j < r.size() && r[j] != ' ') ++j;
      std::string word = r.substr(i, j - i);
      // Words are rejoined with a single space, so runs of spaces shrink to one and leading spaces
      // vanish.
      std::string candidate = cur.empty() ? word : cur + " " + word;
      // Nothing is measured while the line is empty, so the first word is taken whatever its
      // width. The candidate is stripped first because prefix marks take no room when drawn.
      if (!cur.empty() && Measure(h, StripPrefix(candidate, format).text, format, tabWidth) > width) {
        lines.push_back(StripPrefix(cur, format));
        cur = word;
      } else {
        cur = candidate;
      }
      i = j;
      while (i < r.size() && r[i] == ' ') ++i;
    }
    lines.push_back(StripPrefix(cur, format));
  }
  if ((format & kEndEllipsis) && lines.size() == 1 && Measure(h, lines[0].text, format, tabWidth) > width) {
    // Characters are removed until the text fits together with the dots; if nothing is left, the
    // dots alone remain.
    std::string& s = lines[0].text;
    while (!s.empty() && Measure(h, s + "...", format, tabWidth) > width) s.pop_back();
    s += "...";
  }
  int total = lineHeight * static_cast<int>(lines.size());
  int maxWidth = 0;
  for (const Line& l : lines) maxWidth = std::max(maxWidth, Measure(h, l.text, format, tabWidth));
  // Measuring only: left and top stay, right and bottom are moved to enclose the text, and nothing
  // is drawn.
  if (format & kCalcRect) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & kSingleLine) {
    if (format & kVCenter) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & kBottom) y = rect->bottom - lineHeight;
  }
  int first = y;
  int saved = SaveDC(h);
  // Also clears TA_UPDATECP, without which the coordinates passed to TextOutA would be ignored.
  // SaveDC comes first so that the alignment and the clip below can be undone.
  SetTextAlign(h, TA_LEFT | TA_TOP);
  if (!(format & kNoClip)) IntersectClipRect(h, rect->left, rect->top, rect->right, rect->bottom);
  for (const Line& l : lines) {
    int w = Measure(h, l.text, format, tabWidth);
    int x = rect->left;
    if (format & kCenter) x = rect->left + (width - w) / 2;
    else if (format & kRight) x = rect->right - w;
    if (!(format & kPrefixOnly)) {
      if ((format & kExpandTabs) && l.text.find('\t') != std::string::npos) {
        int px = 0;
        size_t start = 0;
        while (true) {
          size_t tab = l.text.find('\t', start);
          std::string part = l.text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
          TextOutA(h, x + px, y, part.data(), static_cast<int>(part.size()));
          px += Measure(h, part, 0, tabWidth);
          if (tab == std::string::npos) break;
          // Uses the same tab rule as Measure, so the drawn pieces fill exactly the width used for
          // aligning the line.
          px = (px / tabWidth + 1) * tabWidth;
          start = tab + 1;
        }
      } else {
        TextOutA(h, x, y, l.text.data(), static_cast<int>(l.text.size()));
      }
    }
    if (l.underline >= 0 && !(format & kHidePrefix)) {
      // The ends of the mark are the widths of the text before the character and up to its end.
      int before = Measure(h, l.text.substr(0, l.underline), 0, tabWidth);
      int after = Measure(h, l.text.substr(0, l.underline + 1), 0, tabWidth);
      HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(h));
      HGDIOBJ old = SelectObject(h, pen);
      int uy = y + tm.tmAscent + 1;
      MoveToEx(h, x + before, uy, nullptr);
      LineTo(h, x + after, uy);
      // The old pen goes back into the context before the temporary one is deleted, so no deleted
      // object stays selected.
      SelectObject(h, old);
      DeleteObject(pen);
    }
    y += lineHeight;
  }
  RestoreDC(h, saved);
  // For bottom or vertically centred single lines the result runs from the rectangle's top to the
  // text's lower edge: a 20-unit line centred in 100 units starts at 40 and returns 60.
  return (format & (kVCenter | kBottom)) && (format & kSingleLine) ? first - rect->top + total : total;
}
