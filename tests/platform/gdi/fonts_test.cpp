// Faces of the font configuration (family names, Type 1 and CFF faces),
// escapement, font tables, driver escapes and device technologies.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "canvas.h"

using gditest::Canvas;

namespace {

// The tests that use this file need it installed; they load it privately and remove it with the
// same flags.
const char* kType1File = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
// FIXED holds the fraction before the whole part, so {0, 1} is 1.0 and this is the identity.
const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// A negative height asks for an em size, a positive one for a cell height. The escapement is in
// tenths of a degree and is passed as the orientation too, so letters turn with their baseline.
// Antialiasing is off to keep grey edge pixels out of the ink measurements.
HFONT Make(const char* face, int height, int escapement = 0, int weight = FW_NORMAL) {
  return CreateFontA(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

// A context with one font selected, freed with it.
struct FontDC {
  // Takes over the font in either case, but the context only when none was passed in. In the
  // initialisers dc means the parameter, so owned reflects what the caller gave; the body needs
  // this->dc to reach the member.
  FontDC(HFONT f, HDC dc = nullptr) : dc(dc ? dc : CreateCompatibleDC(nullptr)), owned(!dc), font(f) {
    old = SelectObject(this->dc, font);
  }
  ~FontDC() {
    // The font has to leave the context before it can be deleted, and a borrowed context gets its
    // earlier font back for the next user.
    SelectObject(dc, old);
    DeleteObject(font);
    if (owned) DeleteDC(dc);
  }
  HDC dc;
  bool owned;
  HFONT font;
  HGDIOBJ old;
};

// The whole part is signed and the fraction adds upwards: value -2 with fract 0x8000 is -1.5.
double Fx(const FIXED& f) { return f.value + f.fract / 65536.0; }

// One run of lines or curves. Its first segment begins where the previous record ended, or at the
// contour's start, and that point is not repeated in pts.
struct Record {
  WORD type;
  std::vector<std::pair<double, double>> pts;
};
struct Contour {
  std::pair<double, double> start;
  std::vector<Record> records;
};

// Splits a glyph outline buffer into contours. Each is a header whose cb covers itself and its
// records, and each record is a type, a count and that many points. Fields are copied out with
// memcpy, so the byte buffer needs no particular alignment.
std::vector<Contour> Parse(const std::vector<uint8_t>& buf) {
  std::vector<Contour> out;
  size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
    TTPOLYGONHEADER h;
    std::memcpy(&h, buf.data() + at, sizeof h);
    Contour c;
    c.start = {Fx(h.pfxStart.x), Fx(h.pfxStart.y)};
    size_t p = at + sizeof h, end = at + h.cb;
    while (p + 4 <= end) {
      WORD type, n;
      std::memcpy(&type, buf.data() + p, 2);
      std::memcpy(&n, buf.data() + p + 2, 2);
      Record r{type, {}};
      for (WORD k = 0; k < n; ++k) {
        POINTFX f;
        std::memcpy(&f, buf.data() + p + 4 + k * sizeof(POINTFX), sizeof f);
        r.pts.push_back({Fx(f.x), Fx(f.y)});
      }
      c.records.push_back(r);
      // A record of 3 points takes 4 + 3 * 8 = 28 bytes.
      p += 4 + n * sizeof(POINTFX);
    }
    // The records must fill the contour exactly; the check after the loop asks the same of the
    // contours and the buffer.
    EXPECT_EQ(end, p);
    out.push_back(c);
    at = end;
  }
  EXPECT_EQ(buf.size(), at);
  return out;
}

// Asks for the size first, then fetches the data. A failed query is reported and gives an empty
// buffer, which Parse turns into no contours; a glyph without an outline has size 0 and skips the
// second call.
std::vector<uint8_t> Outline(HDC dc, UINT ch, UINT format, GLYPHMETRICS* gm) {
  DWORD size = GetGlyphOutlineA(dc, ch, format, gm, 0, nullptr, &kIdentity);
  EXPECT_NE(GDI_ERROR, size);
  std::vector<uint8_t> buf(size == GDI_ERROR ? 0 : size);
  if (!buf.empty()) {
    EXPECT_EQ(size, GetGlyphOutlineA(dc, ch, format, gm, size, buf.data(), &kIdentity));
  }
  return buf;
}

// Dense samples along every contour: lines, quadratic records (implied
// midpoints between control points) and cubic records.
typedef std::vector<std::pair<double, double>> Polyline;
// Returns one polyline per contour in the same order, so callers can pair two outlines by index.
// cur carries the end of one segment into the next, across records as well.
std::vector<Polyline> Samples(const std::vector<Contour>& contours) {
  std::vector<Polyline> lines;
  for (const Contour& c : contours) {
    lines.emplace_back(1, c.start);
    Polyline& out = lines.back();
    auto cur = c.start;
    for (const Record& r : c.records) {
      if (r.type == TT_PRIM_LINE) {
        for (const auto& p : r.pts) {
          for (int k = 1; k <= 20; ++k)
            out.push_back({cur.first + (p.first - cur.first) * k / 20, cur.second + (p.second - cur.second) * k / 20});
          cur = p;
        }
      } else if (r.type == TT_PRIM_QSPLINE) {
        // The last point ends the record and the ones before it are control points, so n points
        // make n - 1 curves.
        for (size_t i = 0; i + 1 < r.pts.size(); ++i) {
          auto b = r.pts[i];
          // Points A, B, C give one curve with control A ending at (A + B) / 2, then one with
          // control B ending at C.
          auto e = i + 2 == r.pts.size() ? r.pts[i + 1]
                                         : std::make_pair((b.first + r.pts[i + 1].first) / 2,
                                                          (b.second + r.pts[i + 1].second) / 2);
          for (int k = 1; k <= 40; ++k) {
            double t = k / 40.0, u = 1 - t;
            out.push_back({u * u * cur.first + 2 * u * t * b.first + t * t * e.first,
                           u * u * cur.second + 2 * u * t * b.second + t * t * e.second});
          }
          cur = e;
        }
      } else if (r.type == TT_PRIM_CSPLINE) {
        // Cubic points come in threes: two controls and an end point.
        for (size_t i = 0; i + 2 < r.pts.size(); i += 3) {
          auto c1 = r.pts[i], c2 = r.pts[i + 1], e = r.pts[i + 2];
          for (int k = 1; k <= 200; ++k) {
            double t = k / 200.0, u = 1 - t;
            out.push_back({u * u * u * cur.first + 3 * u * u * t * c1.first + 3 * u * t * t * c2.first + t * t * t * e.first,
                           u * u * u * cur.second + 3 * u * u * t * c1.second + 3 * u * t * t * c2.second +
                               t * t * t * e.second});
          }
          cur = e;
        }
      }
    }
  }
  return lines;
}

// Projects p onto the line through a and b and clamps to the segment. len is the squared length;
// when it is 0, t stays 0 and the result is the distance to a. For p = (5, 4), a = (0, 0), b = (2,
// 0), t = 10 / 4 is clamped to 1, leaving hypot(3, 4) = 5.
double DistanceToSegment(std::pair<double, double> p, std::pair<double, double> a, std::pair<double, double> b) {
  double dx = b.first - a.first, dy = b.second - a.second, len = dx * dx + dy * dy;
  double t = len > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / len : 0;
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
}

// Parallel lists: the same index in all three belongs to one callback.
struct Enumerated {
  std::vector<std::string> faces;
  std::vector<DWORD> types;
  std::vector<LONG> weights;
};

// Enumeration callback; data carries the address of the caller's Enumerated, and a nonzero return
// keeps the enumeration going.
int Collect(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
  auto* e = reinterpret_cast<Enumerated*>(data);
  e->faces.emplace_back(lf->lfFaceName);
  e->types.push_back(type);
  e->weights.push_back(lf->lfWeight);
  return 1;
}

TEST(Fonts, FamiliesAreTheFontsOwnFamilyNamesWithDejaVuSansFirst) {
  HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  Enumerated all;
  // A null name lists the families, while the calls below that name a family list its styles.
  EnumFontsA(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&all));
  ASSERT_FALSE(all.faces.empty());
  EXPECT_EQ(all.faces[0], "DejaVu Sans");
  auto has = [&](const char* name) {
    for (const std::string& f : all.faces)
      if (f == name) return true;
    return false;
  };
  for (const char* name : {"DejaVu Sans Condensed", "DejaVu Serif Condensed", "DejaVu Sans Light", "DejaVu Sans Mono",
                           "Nimbus Roman", "Nimbus Sans", "Z003"})
    EXPECT_TRUE(has(name)) << name;
  // Every face, Type 1 and CFF ones included, is reported as TrueType.
  for (DWORD type : all.types) EXPECT_EQ(type & (TRUETYPE_FONTTYPE | RASTER_FONTTYPE), static_cast<DWORD>(TRUETYPE_FONTTYPE));
  // The styles of one family: DejaVu Sans holds no light cut.
  Enumerated sans;
  EnumFontsA(dc, "DejaVu Sans", Collect, reinterpret_cast<LPARAM>(&sans));
  EXPECT_EQ(sans.faces.size(), 4u);
  for (LONG w : sans.weights) EXPECT_TRUE(w == 400 || w == 700) << w;
  Enumerated light;
  EnumFontsA(dc, "DejaVu Sans Light", Collect, reinterpret_cast<LPARAM>(&light));
  ASSERT_EQ(light.weights.size(), 1u);
  EXPECT_EQ(light.weights[0], 200);
  // A condensed font is realised from its own family and is narrower.
  TEXTMETRICA normal, narrow;
  char face[LF_FACESIZE] = {};
  {
    // Borrows dc, so the block ends the selection before the next font goes in. The metrics have
    // to be read inside it.
    FontDC f(Make("DejaVu Sans", -40), dc);
    GetTextMetricsA(dc, &normal);
  }
  {
    FontDC f(Make("DejaVu Sans Condensed", -40), dc);
    GetTextMetricsA(dc, &narrow);
    GetTextFaceA(dc, sizeof face, face);
  }
  EXPECT_STREQ(face, "DejaVu Sans Condensed");
  EXPECT_LT(narrow.tmAveCharWidth, normal.tmAveCharWidth);
  // Asking DejaVu Sans for a light weight gives the nearest cut of that
  // family, not the light family.
  {
    FontDC f(Make("DejaVu Sans", -40, 0, 200), dc);
    GetTextFaceA(dc, sizeof face, face);
  }
  EXPECT_STREQ(face, "DejaVu Sans");
  DeleteDC(dc);
}

TEST(Fonts, CubicFacesGiveQuadraticNativeOutlinesCloseToTheirCurves) {
  // Must come before the fonts are created, so that the private face is there to be chosen.
  ASSERT_GT(AddFontResourceExA(kType1File, FR_PRIVATE, nullptr), 0);
  for (const char* name : {"Nimbus Roman", "Nimbus Sans"}) {
    SCOPED_TRACE(name);
    // An em of 1000 pixels makes one pixel equal one unit of a 1000-unit face, which gives the
    // 0.25 limit below its meaning.
    FontDC f(Make(name, -1000));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(f.dc, sizeof face, face);
    EXPECT_STREQ(face, name);
    for (char ch : std::string("OSg&")) {
      SCOPED_TRACE(ch);
      GLYPHMETRICS gm, gb;
      // Both formats are read unhinted, so grid fitting cannot add to the difference between the
      // quadratic and cubic curves.
      std::vector<Contour> native = Parse(Outline(f.dc, static_cast<unsigned char>(ch), GGO_NATIVE | GGO_UNHINTED, &gm));
      std::vector<Contour> cubic = Parse(Outline(f.dc, static_cast<unsigned char>(ch), GGO_BEZIER | GGO_UNHINTED, &gb));
      ASSERT_FALSE(native.empty());
      // The distance check pairs contours by index, so the counts have to agree first.
      ASSERT_EQ(native.size(), cubic.size());
      size_t curves = 0;
      for (const Contour& c : native)
        for (const Record& r : c.records) {
          ASSERT_TRUE(r.type == TT_PRIM_LINE || r.type == TT_PRIM_QSPLINE) << r.type;
          curves += r.type == TT_PRIM_QSPLINE;
        }
      EXPECT_GT(curves, 0u);
      // Every point of the quadratic outline lies within a quarter unit of
      // the cubic outline (at 1000 units to the em).
      std::vector<Polyline> a = Samples(native), b = Samples(cubic);
      // Holds the largest of the nearest distances: each quadratic sample looks for its closest
      // segment on the matching cubic contour, and the worst of them is judged.
      double worst = 0;
      for (size_t c = 0; c < a.size(); ++c)
        for (const auto& p : a[c]) {
          double best = 1e9;
          for (size_t k = 0; k + 1 < b[c].size(); ++k) best = std::min(best, DistanceToSegment(p, b[c][k], b[c][k + 1]));
          worst = std::max(worst, best);
        }
      EXPECT_LT(worst, 0.25);
    }
  }
  // By now each FontDC has gone out of scope, so no font made here is still in use.
  RemoveFontResourceExA(kType1File, FR_PRIVATE, nullptr);
}

// Compares the same glyph from an upright font and from one turned by 900 tenths of a degree,
// point by point.
TEST(Fonts, EscapementTurnsGlyphOutlinesAndAdvances) {
  FontDC plain(Make("DejaVu Sans", -2048));
  FontDC turned(Make("DejaVu Sans", -2048, 900));
  GLYPHMETRICS gp, gt;
  std::vector<Contour> a = Parse(Outline(plain.dc, 'L', GGO_NATIVE | GGO_UNHINTED, &gp));
  std::vector<Contour> b = Parse(Outline(turned.dc, 'L', GGO_NATIVE | GGO_UNHINTED, &gt));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  // A quarter turn counter-clockwise: (x, y) becomes (-y, x).
  for (size_t i = 0; i < a.size(); ++i) {
    // A start at (200, 0) should move to (0, 200); the tolerance covers rounding in the
    // fixed-point values.
    EXPECT_NEAR(b[i].start.first, -a[i].start.second, 0.05);
    EXPECT_NEAR(b[i].start.second, a[i].start.first, 0.05);
    ASSERT_EQ(a[i].records.size(), b[i].records.size());
    for (size_t r = 0; r < a[i].records.size(); ++r)
      for (size_t k = 0; k < a[i].records[r].pts.size(); ++k) {
        EXPECT_NEAR(b[i].records[r].pts[k].first, -a[i].records[r].pts[k].second, 0.05);
        EXPECT_NEAR(b[i].records[r].pts[k].second, a[i].records[r].pts[k].first, 0.05);
      }
  }
  // The advance turns by the same rule: (w, 0) becomes (0, w).
  EXPECT_EQ(gt.gmCellIncX, 0);
  EXPECT_EQ(gt.gmCellIncY, gp.gmCellIncX);
}

TEST(Fonts, TextWithAnEscapementRunsAlongIt) {
  Canvas flat(300, 300), up(300, 300);
  for (Canvas* cv : {&flat, &up}) {
    // With baseline and left alignment, (100, 200) lies on the baseline where the text begins, so
    // it is also the point the turned text pivots on.
    SetTextAlign(cv->dc(), TA_BASELINE | TA_LEFT);
    SetBkMode(cv->dc(), TRANSPARENT);
  }
  HFONT f0 = Make("DejaVu Sans", -40), f90 = Make("DejaVu Sans", -40, 900);
  HGDIOBJ o0 = SelectObject(flat.dc(), f0), o90 = SelectObject(up.dc(), f90);
  TextOutA(flat.dc(), 100, 200, "HHHH", 4);
  TextOutA(up.dc(), 100, 200, "HHHH", 4);
  RECT a = flat.InkBox(RGB(255, 255, 255)), b = up.InkBox(RGB(255, 255, 255));
  // Turned a quarter counter-clockwise about the reference point: the text
  // rises from it, its letters standing to the left of the point's column.
  EXPECT_NEAR(b.bottom - b.top, a.right - a.left, 3);
  // Width and height trade places after a quarter turn; the few pixels allowed cover rasterising
  // the letters in another direction.
  EXPECT_NEAR(b.right - b.left, a.bottom - a.top, 3);
  // The gap left of the first letter becomes a gap below it. If the flat ink starts at x = 104,
  // the turned ink should end near y = 196, and 198 is the limit.
  EXPECT_LE(b.bottom, 200 - (a.left - 100) + 2);
  EXPECT_LE(b.right, 101);
  EXPECT_GE(b.left, 100 - 40);
  // Opaque text fills the turned cell, not the flat one.
  up.Clear(RGB(255, 255, 255));
  SetBkMode(up.dc(), OPAQUE);
  SetBkColor(up.dc(), RGB(255, 0, 0));
  TextOutA(up.dc(), 100, 200, "HHHH", 4);
  RECT cell = up.InkBox(RGB(255, 255, 255));
  SIZE extent;
  GetTextExtentPoint32A(up.dc(), "HHHH", 4, &extent);
  // The extent is measured along the text even when it is turned, so cx matches the height of the
  // filled cell and cy its width.
  EXPECT_NEAR(cell.bottom - cell.top, extent.cx, 1);
  EXPECT_NEAR(cell.right - cell.left, extent.cy, 1);
  SelectObject(flat.dc(), o0);
  SelectObject(up.dc(), o90);
  DeleteObject(f0);
  DeleteObject(f90);
}

// Packs the first letter into the lowest byte, as GetFontData expects: "head" becomes 0x64616568.
// The uint8_t casts stop a negative char from spreading into the higher bytes.
DWORD Tag(const char* t) {
  return static_cast<DWORD>(static_cast<uint8_t>(t[0]) | static_cast<uint8_t>(t[1]) << 8 |
                            static_cast<uint8_t>(t[2]) << 16 | static_cast<DWORD>(static_cast<uint8_t>(t[3])) << 24);
}

TEST(Fonts, FontDataReadsTablesOfTheFile) {
  FontDC f(Make("DejaVu Sans", -20));
  // A null buffer asks for the length of the table.
  DWORD head = GetFontData(f.dc, Tag("head"), 0, nullptr, 0);
  ASSERT_EQ(head, 54u);
  std::vector<uint8_t> bytes(head);
  ASSERT_EQ(GetFontData(f.dc, Tag("head"), 0, bytes.data(), head), head);
  // The table's magic number, big-endian at byte 12.
  EXPECT_EQ((bytes[12] << 24 | bytes[13] << 16 | bytes[14] << 8 | bytes[15]), 0x5F0F3CF5);
  uint8_t tail[4];
  // Byte 50 of 54 leaves 4, so a request for 100 is cut short; an offset of 55 lies past the end
  // and fails.
  EXPECT_EQ(GetFontData(f.dc, Tag("head"), 50, tail, 100), 4u);
  EXPECT_EQ(GetFontData(f.dc, Tag("head"), 55, tail, 4), GDI_ERROR);
  EXPECT_EQ(GetFontData(f.dc, Tag("zzzz"), 0, nullptr, 0), GDI_ERROR);
  // The whole file begins with the sfnt version 1.0.
  uint8_t start[4];
  // A tag of 0 addresses the font file as a whole instead of one table.
  EXPECT_EQ(GetFontData(f.dc, 0, 0, start, 4), 4u);
  EXPECT_EQ(start[0] << 24 | start[1] << 16 | start[2] << 8 | start[3], 0x00010000);
  EXPECT_GT(GetFontData(f.dc, 0, 0, nullptr, 0), 100000u);
  // A Type 1 face has no tables.
  ASSERT_GT(AddFontResourceExA(kType1File, FR_PRIVATE, nullptr), 0);
  {
    FontDC t(Make("Nimbus Roman", -20));
    EXPECT_EQ(GetFontData(t.dc, Tag("head"), 0, nullptr, 0), GDI_ERROR);
  }
  RemoveFontResourceExA(kType1File, FR_PRIVATE, nullptr);
  EXPECT_EQ(GetFontData(nullptr, 0, 0, nullptr, 0), GDI_ERROR);
}

TEST(Fonts, PrinterEscapesReportTheKerningPairs) {
  HDC printer = CreateDCA("PRINTER", "Test", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  FontDC f(Make("DejaVu Sans", -100), printer);
  // Asks whether a context supports an escape; the code itself is the input, passed as four bytes.
  auto query = [](HDC dc, DWORD e) {
    char in[4];
    std::memcpy(in, &e, 4);
    return ExtEscape(dc, QUERYESCSUPPORT, 4, in, 0, nullptr);
  };
  for (DWORD e : {GETSCALINGFACTOR, GETEXTENDEDTEXTMETRICS, GETPAIRKERNTABLE}) EXPECT_EQ(query(printer, e), 1) << e;
  EXPECT_EQ(query(printer, 4242), 0);
  // Starts at 7 so that the zeros checked below must have been written by the call.
  POINT scale{7, 7};
  EXPECT_GT(ExtEscape(printer, GETSCALINGFACTOR, 0, nullptr, sizeof scale, reinterpret_cast<LPSTR>(&scale)), 0);
  EXPECT_EQ(scale.x, 0);
  EXPECT_EQ(scale.y, 0);

  DWORD count = GetKerningPairsA(printer, 0, nullptr);
  ASSERT_GT(count, 10u);
  std::vector<KERNINGPAIR> pairs(count);
  GetKerningPairsA(printer, count, pairs.data());
  // The input is a little-endian 56, the size of the etm buffer.
  char in[4] = {0x38, 0, 0, 0};
  char etm[56] = {};
  ASSERT_GT(ExtEscape(printer, GETEXTENDEDTEXTMETRICS, 4, in, sizeof etm, etm), 0);
  // Bytes 48 and 49 hold the number of kerning pairs, low byte first, and must agree with
  // GetKerningPairsA.
  EXPECT_EQ(static_cast<DWORD>(static_cast<uint8_t>(etm[48]) | static_cast<uint8_t>(etm[49]) << 8), count);
  // An entry takes 4 bytes: the two characters, then a signed 16-bit amount, low byte first.
  std::vector<char> table(count * 4);
  ASSERT_EQ(ExtEscape(printer, GETPAIRKERNTABLE, 0, nullptr, static_cast<int>(table.size()), table.data()),
            static_cast<int>(count));
  // Samples the table at about seven even steps. The count was asserted to be above 10, so the
  // step is at least 1 and the loop ends.
  for (DWORD i = 0; i < count; i += count / 7) {
    EXPECT_EQ(static_cast<uint8_t>(table[4 * i]), pairs[i].wFirst);
    EXPECT_EQ(static_cast<uint8_t>(table[4 * i + 1]), pairs[i].wSecond);
    // The cast to int16_t restores the sign; without it a tightening of -1 would read as 65535.
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(table[4 * i + 2]) | static_cast<uint8_t>(table[4 * i + 3]) << 8),
              pairs[i].iKernAmount);
  }
  // A short output buffer takes whole entries only.
  char two[9];
  // Nine bytes hold two entries of 4, and the spare byte is not used for part of a third.
  EXPECT_EQ(ExtEscape(printer, GETPAIRKERNTABLE, 0, nullptr, sizeof two, two), 2);
  // The display supports none of these escapes.
  HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(query(screen, GETPAIRKERNTABLE), 0);
  EXPECT_EQ(ExtEscape(screen, GETEXTENDEDTEXTMETRICS, 4, in, sizeof etm, etm), 0);
  EXPECT_EQ(query(screen, QUERYESCSUPPORT), 1);
  DeleteDC(screen);
  DeleteDC(printer);
}

TEST(Fonts, TechnologyOfEachKindOfContext) {
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC info = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  HDC printer = CreateDCA("PRINTER", "Test", nullptr, nullptr);
  // A memory context takes its technology from the context it is made for; the null one above
  // follows the display.
  HDC printerMemory = CreateCompatibleDC(printer);
  HDC enhanced = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HDC old = CreateMetaFileA(nullptr);
  struct Case {
    HDC dc;
    int technology;
  } cases[] = {{display, DT_RASDISPLAY}, {info, DT_RASDISPLAY},  {memory, DT_RASDISPLAY}, {printer, DT_RASPRINTER},
               {printerMemory, DT_RASPRINTER}, {enhanced, DT_METAFILE}, {old, DT_METAFILE}};
  for (const Case& c : cases) {
    ASSERT_NE(c.dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), c.technology);
  }
  EXPECT_EQ(GetObjectType(old), static_cast<DWORD>(OBJ_METADC));
  EXPECT_EQ(GetObjectType(enhanced), static_cast<DWORD>(OBJ_ENHMETADC));
  // Metafile contexts end by being closed, which yields the metafile handle to delete, so they are
  // left out of the DeleteDC loop.
  DeleteEnhMetaFile(CloseEnhMetaFile(enhanced));
  DeleteMetaFile(CloseMetaFile(old));
  for (HDC dc : {display, info, memory, printerMemory, printer}) DeleteDC(dc);
}

}  // namespace

// Heights past any page are realised at the largest em the faces take, so
// that the metrics stay whole numbers of pixels (without overflowing); below
// that size the metrics still grow with the height.
TEST(Fonts, HugeHeightsRealiseAtTheLargestSize) {
  // Realises a font at the given height in a context of its own and returns its cell height, so
  // one size cannot affect the next.
  auto Height = [](int height) {
    FontDC f(Make("DejaVu Sans", height));
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(f.dc, &tm)) << height;
    return tm.tmHeight;
  };
  const LONG largest = Height(-(1 << 20));
  // The cell holds ascent and descent and comes out taller than the em, hence more than 1 << 20;
  // the upper bound shows that the value has not run away.
  EXPECT_GT(largest, 1 << 20);
  EXPECT_LT(largest, 1 << 22);
  // 1000000 is just under 1 << 20 = 1048576, so the limit must not yet apply to it.
  EXPECT_LT(Height(-1000000), largest);
  EXPECT_LT(Height(-16), Height(-17));
  // INT_MIN has no positive counterpart in an int, so it checks that taking the size of a negative
  // height does not overflow. The positive values, which ask for a cell height, must reach the
  // same limit.
  for (int height : {INT_MIN, INT_MIN + 1, -(1 << 30), 1 << 30, INT_MAX}) EXPECT_EQ(Height(height), largest) << height;
}
