// Text output, metrics and glyph outlines with a font file named here.
#include <gtest/gtest.h>

#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"

using gditest::Canvas;

namespace {

// Checks text drawing, measuring, glyph outlines and font enumeration, mostly with one font file
// loaded from a fixed path. The suite registers that file once, tests get their fonts from the
// fixture, and TearDown deletes them. Drawing tests compare the box or count of inked pixels on a
// Canvas with the measured extent. Outline tests fetch glyph buffers through Outline and take them
// apart with Parse, and one of them compares the points with what FreeType reads from the same
// file.
const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// Keeps each font made by Font alive until the test body has ended, so a test can select Font(-20)
// directly without holding the handle. Tests drawing on a Canvas select the stock font again at
// their end, so none of these fonts is still in use when it is deleted.
class Text : public testing::Test {
 protected:
  // FR_PRIVATE makes the font available to this process only. The call returns the number of fonts
  // added, so 0 means the file could not be loaded.
  static void SetUpTestSuite() { ASSERT_GT(AddFontResourceExA(kFontFile, FR_PRIVATE, nullptr), 0); }
  // A negative height asks for that em size, a positive one for the height of the whole cell.
  // Smoothing is off by default so that glyph pixels have exactly the text colour and can be
  // counted by it.
  HFONT Font(int height, int quality = NONANTIALIASED_QUALITY, int weight = FW_NORMAL) {
    HFONT f = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, quality,
                          DEFAULT_PITCH, "DejaVu Sans");
    fonts_.push_back(f);
    return f;
  }
  void TearDown() override {
    for (HFONT f : fonts_) DeleteObject(f);
  }
  std::vector<HFONT> fonts_;
};

TEST_F(Text, OpaqueTextFillsExactlyItsExtent) {
  Canvas cv(200, 60);
  SelectObject(cv.dc(), Font(-20));
  // Red differs from the white canvas, so the background cell counts as ink and the ink box can be
  // compared with the extent exactly.
  SetBkColor(cv.dc(), kRed);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(cv.dc(), "Hello, World", 12, &size));
  ASSERT_TRUE(TextOutA(cv.dc(), 10, 15, "Hello, World", 12));
  RECT ink = cv.InkBox(kWhite);
  EXPECT_EQ(10, ink.left);
  EXPECT_EQ(15, ink.top);
  EXPECT_EQ(10 + size.cx, ink.right);
  EXPECT_EQ(15 + size.cy, ink.bottom);
  EXPECT_GT(cv.Count(kBlack), 50);
  SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
}

TEST_F(Text, TransparentGlyphsLandInsideTheirCellAndFollowAlignment) {
  Canvas cv(200, 80);
  SelectObject(cv.dc(), Font(-24));
  SetBkMode(cv.dc(), TRANSPARENT);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(cv.dc(), &tm));
  SIZE size;
  GetTextExtentPoint32A(cv.dc(), "HIH", 3, &size);
  TextOutA(cv.dc(), 20, 10, "HIH", 3);
  RECT ink = cv.InkBox(kWhite);
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.left, 24);  // the left bearing of H
  EXPECT_LE(ink.right, 20 + size.cx);
  EXPECT_GE(ink.right, 20 + size.cx - 4);
  // Capitals sit on the baseline: their last row is just above it.
  EXPECT_EQ(10 + tm.tmAscent, ink.bottom);
  cv.Clear(kWhite);
  // The point given is now the right end of the baseline. Ink therefore ends just above row 50 and
  // no further right than column 150.
  SetTextAlign(cv.dc(), TA_BASELINE | TA_RIGHT);
  TextOutA(cv.dc(), 150, 50, "HIH", 3);
  ink = cv.InkBox(kWhite);
  EXPECT_EQ(50, ink.bottom);
  EXPECT_LE(ink.right, 150);
  EXPECT_GE(ink.left, 150 - size.cx);
  // Updating the current position moves it by the extent.
  SetTextAlign(cv.dc(), TA_UPDATECP);
  MoveToEx(cv.dc(), 5, 5, nullptr);
  // With TA_UPDATECP the coordinates passed here are ignored. The text starts at the current
  // position (5, 5), which then moves right by the text's width.
  TextOutA(cv.dc(), 0, 0, "HIH", 3);
  POINT p;
  GetCurrentPositionEx(cv.dc(), &p);
  EXPECT_EQ(5 + size.cx, p.x);
  SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
}

TEST_F(Text, MetricsOfCellAndEmHeights) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA em, cell;
  SelectObject(dc, Font(-20));
  GetTextMetricsA(dc, &em);
  SelectObject(dc, Font(20));
  GetTextMetricsA(dc, &cell);
  EXPECT_EQ(em.tmAscent + em.tmDescent, em.tmHeight);
  // Height -20 sets the em, which is the cell height less the internal leading. Height 20 sets the
  // cell itself, checked below to within one pixel.
  EXPECT_EQ(20, em.tmHeight - em.tmInternalLeading);
  EXPECT_NEAR(20, cell.tmHeight, 1);
  EXPECT_NE(0, em.tmPitchAndFamily & TMPF_TRUETYPE);
  EXPECT_NE(0, em.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set for a proportional face
  char face[LF_FACESIZE];
  EXPECT_GT(GetTextFaceA(dc, sizeof face, face), 0);
  EXPECT_STREQ("DejaVu Sans", face);
  // Widths add up to the extent; A + B + C is the advance.
  INT widths[3];
  ASSERT_TRUE(GetCharWidth32A(dc, 'a', 'c', widths));
  SIZE size;
  GetTextExtentPoint32A(dc, "abc", 3, &size);
  EXPECT_EQ(widths[0] + widths[1] + widths[2], size.cx);
  ABC abc[3];
  ASSERT_TRUE(GetCharABCWidthsA(dc, 'a', 'c', abc));
  // abcA and abcC are signed and may be negative where a glyph overhangs its cell. abcB is
  // unsigned, and without the cast the whole sum would turn unsigned.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(widths[i], abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC);
  // Extra spacing and the fit of a partial extent.
  SetTextCharacterExtra(dc, 2);
  SIZE wider;
  GetTextExtentPoint32A(dc, "abc", 3, &wider);
  // The extra space follows each character, the last one too: 3 * 2 = 6.
  EXPECT_EQ(size.cx + 6, wider.cx);
  INT fit = 0, dx[3];
  // The limit is exactly the first two advances with their spacing, so two characters fit and the
  // third does not. dx holds running totals, and its last entry is expected to be the full width
  // although that character is past the limit.
  GetTextExtentExPointA(dc, "abc", 3, widths[0] + 2 + widths[1] + 2, &fit, dx, &wider);
  EXPECT_EQ(2, fit);
  EXPECT_EQ(wider.cx, dx[2]);
  // The system font is a real face too.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICA sys;
  EXPECT_TRUE(GetTextMetricsA(dc, &sys));
  EXPECT_GT(sys.tmAveCharWidth, 0);
  DeleteDC(dc);
}

TEST_F(Text, MappingModesScaleFontsAndExtents) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, Font(-40));
  SIZE normal;
  GetTextExtentPoint32A(dc, "Scale", 5, &normal);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 2, 2, nullptr);
  SetViewportExtEx(dc, 1, 1, nullptr);  // one device pixel per two logical units
  // At this scale 80 logical units are 40 pixels, the size measured first. The extent is reported
  // in logical units, so it doubles, and one pixel of rounding accounts for the tolerance of 2.
  SelectObject(dc, Font(-80));
  SIZE scaled;
  GetTextExtentPoint32A(dc, "Scale", 5, &scaled);
  EXPECT_NEAR(normal.cx * 2, scaled.cx, 2);
  DeleteDC(dc);
}

TEST_F(Text, ExtTextOutOpaqueRectClippingAndSpacing) {
  Canvas cv(100, 40);
  SelectObject(cv.dc(), Font(-30));
  SetBkMode(cv.dc(), TRANSPARENT);
  SetBkColor(cv.dc(), kRed);
  RECT r{10, 5, 40, 35};
  // ETO_OPAQUE fills the rectangle with the background colour even though the background mode is
  // transparent. Four Ws at 30 pixels to the em cannot fit in a box 30 wide, so without
  // ETO_CLIPPED black would pass its right edge.
  ExtTextOutA(cv.dc(), 12, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWW", 4, nullptr);
  RECT ink = cv.InkBox(kWhite);
  EXPECT_EQ(10, ink.left);
  EXPECT_EQ(40, ink.right);
  EXPECT_EQ(5, ink.top);
  EXPECT_EQ(35, ink.bottom);
  EXPECT_GT(cv.Count(kBlack), 0);
  // Explicit advances place each character.
  cv.Clear(kWhite);
  // These advances replace the font's own and start the letters at x = 0, 30 and 60. Dividing an
  // ink column by 30 then gives the index of the letter. At its natural narrow width the text
  // would stay bunched at the left.
  const INT dx[3] = {30, 30, 30};
  ExtTextOutA(cv.dc(), 0, 0, 0, nullptr, "lll", 3, dx);
  std::set<int> columns;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 40; ++y)
      if (cv.At(x, y) == kBlack) columns.insert(x / 30);
  EXPECT_EQ((std::set<int>{0, 1, 2}), columns);
  SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
}

TEST_F(Text, AntialiasedGlyphsBlendAndPlainOnesDoNot) {
  for (int quality : {NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY}) {
    Canvas cv(80, 40);
    SelectObject(cv.dc(), Font(-28, quality));
    SetBkMode(cv.dc(), TRANSPARENT);
    TextOutA(cv.dc(), 2, 2, "Oa", 2);
    // Pixels that are neither background nor text colour are blends of the two, which only
    // smoothing produces.
    int other = 80 * 40 - cv.Count(kWhite) - cv.Count(kBlack);
    if (quality == NONANTIALIASED_QUALITY)
      EXPECT_EQ(0, other);
    else
      EXPECT_GT(other, 10);
    SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
  }
}

// The contours of a native outline, as point lists (curve control points included).
struct Contour {
  // The records continue from this point and do not begin by repeating it.
  POINT start;
  // One entry per curve record: its primitive type, then its points in order. Each record starts
  // where the one before it ended.
  std::vector<std::pair<WORD, std::vector<POINT>>> records;
};

// The buffer is a run of contours, each a header followed by curve records, and h.cb is the
// contour's byte length with the header included. The walk checks that the records end exactly
// where cb says and that the contours fill the buffer exactly. Only the whole part of a coordinate
// is kept, and wholeUnits also demands a zero fraction. An empty buffer gives no contours.
std::vector<Contour> Parse(const std::vector<uint8_t>& buf, bool wholeUnits = false) {
  std::vector<Contour> out;
  size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
    TTPOLYGONHEADER h;
    // Copied out rather than read through a cast pointer, so the byte buffer needs no particular
    // alignment.
    memcpy(&h, buf.data() + at, sizeof h);
    EXPECT_EQ(static_cast<DWORD>(TT_POLYGON_TYPE), h.dwType);
    Contour c;
    c.start = POINT{h.pfxStart.x.value, h.pfxStart.y.value};
    size_t p = at + sizeof h, end = at + h.cb;
    EXPECT_LE(end, buf.size());
    while (p < end) {
      WORD type, n;
      memcpy(&type, buf.data() + p, 2);
      memcpy(&n, buf.data() + p + 2, 2);
      std::vector<POINT> pts;
      for (WORD k = 0; k < n; ++k) {
        POINTFX f;
        memcpy(&f, buf.data() + p + 4 + k * sizeof(POINTFX), sizeof f);
        if (wholeUnits) {
          EXPECT_EQ(0, f.x.fract | f.y.fract);
        }
        pts.push_back(POINT{f.x.value, f.y.value});
      }
      c.records.emplace_back(type, pts);
      // A record is a 2-byte type, a 2-byte count and n points of 8 bytes, so one with three
      // points takes 4 + 24 = 28 bytes.
      p += 4 + n * sizeof(POINTFX);
    }
    EXPECT_EQ(end, p);
    out.push_back(c);
    at = end;
  }
  // The loop stops when less than a header is left, so stray bytes at the end show up here.
  EXPECT_EQ(buf.size(), at);
  return out;
}

// Asks for the size with a null buffer, then fetches the data, and fills gm on the way. A glyph
// without an outline has size 0 and gives an empty vector.
std::vector<uint8_t> Outline(HDC dc, UINT ch, UINT format, GLYPHMETRICS* gm, const MAT2& m) {
  DWORD size = GetGlyphOutlineA(dc, ch, format, gm, 0, nullptr, &m);
  EXPECT_NE(GDI_ERROR, size);
  std::vector<uint8_t> buf(size);
  if (size) {
    // A buffer one byte short must be refused, not filled in part.
    EXPECT_EQ(GDI_ERROR, GetGlyphOutlineA(dc, ch, format, gm, size - 1, buf.data(), &m));
    EXPECT_EQ(size, GetGlyphOutlineA(dc, ch, format, gm, size, buf.data(), &m));
  }
  return buf;
}

// Each entry is a fixed-point number with the fraction first and the whole part second, so {0, 1}
// is 1.0.
const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

TEST_F(Text, NativeOutlinesAtTheEmSizeAreTheFontsOwnPoints) {
  // At one pixel per font unit, unhinted, the native outline holds exactly
  // the points stored in the font, y upwards from the baseline.
  FT_Library lib;
  ASSERT_EQ(0, FT_Init_FreeType(&lib));
  FT_Face face;
  ASSERT_EQ(0, FT_New_Face(lib, kFontFile, 0, &face));
  HDC dc = CreateCompatibleDC(nullptr);
  // An em of units_per_EM pixels makes one font unit one pixel. No coordinate is scaled, so none
  // is rounded and the points can be compared exactly.
  SelectObject(dc, Font(-static_cast<int>(face->units_per_EM)));
  for (char ch : std::string("IOgA&")) {
    SCOPED_TRACE(ch);
    // FT_LOAD_NO_SCALE leaves points and metrics in font units, unhinted, which are the same
    // numbers the context works in at this size.
    ASSERT_EQ(0, FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_NO_SCALE));
    const FT_Outline& o = face->glyph->outline;
    // Sets are compared because a contour may hand out its starting point again when it closes,
    // and the order of points does not matter here.
    std::set<std::pair<long, long>> fontPoints;
    for (int i = 0; i < o.n_points; ++i) fontPoints.insert({o.points[i].x, o.points[i].y});
    GLYPHMETRICS gm;
    std::vector<Contour> contours = Parse(Outline(dc, static_cast<unsigned char>(ch), GGO_NATIVE | GGO_UNHINTED, &gm, kIdentity), true);
    EXPECT_EQ(o.n_contours, static_cast<int>(contours.size()));
    std::set<std::pair<long, long>> got;
    long minX = 1 << 30, maxY = -(1 << 30);
    for (const Contour& c : contours) {
      got.insert({c.start.x, c.start.y});
      for (const auto& [type, pts] : c.records) {
        EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE);
        for (const POINT& p : pts) {
          got.insert({p.x, p.y});
          minX = std::min<long>(minX, p.x);
          maxY = std::max<long>(maxY, p.y);
        }
      }
    }
    // Every point handed out is a point of the font (implied midpoints are not handed out).
    for (const auto& p : got) EXPECT_TRUE(fontPoints.count(p)) << p.first << "," << p.second;
    // Together with the loop above, equal sizes mean the two sets are the same, so no font point
    // was lost either.
    EXPECT_EQ(fontPoints.size(), got.size());
    // The glyph origin is the upper left corner of the black box: the smallest x and, with y
    // upwards, the largest y.
    EXPECT_EQ(minX, gm.gmptGlyphOrigin.x);
    EXPECT_EQ(maxY, gm.gmptGlyphOrigin.y);
    EXPECT_EQ(static_cast<SHORT>(face->glyph->metrics.horiAdvance), gm.gmCellIncX);
    EXPECT_EQ(0, gm.gmCellIncY);
  }
  DeleteDC(dc);
  // The face belongs to the library and must be released before it.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST_F(Text, TransformAndBezierForms) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, Font(-100));
  GLYPHMETRICS plain, doubled, bez;
  Outline(dc, 'O', GGO_NATIVE, &plain, kIdentity);
  const MAT2 twice = {{0, 2}, {0, 0}, {0, 0}, {0, 2}};
  Outline(dc, 'O', GGO_NATIVE, &doubled, twice);
  // Each box is rounded to whole pixels on its own, so doubling may be off by up to 2. The advance
  // is expected to double exactly.
  EXPECT_NEAR(2.0 * plain.gmBlackBoxX, doubled.gmBlackBoxX, 2);
  EXPECT_NEAR(2.0 * plain.gmBlackBoxY, doubled.gmBlackBoxY, 2);
  EXPECT_EQ(2 * plain.gmCellIncX, doubled.gmCellIncX);
  // A rotation by 90 degrees turns the advance upwards.
  const MAT2 turn = {{0, 0}, {0, 1}, {0, static_cast<SHORT>(-1)}, {0, 0}};
  GLYPHMETRICS turned;
  Outline(dc, 'O', GGO_NATIVE, &turned, turn);
  EXPECT_EQ(0, turned.gmCellIncX);
  // The advance (a, 0) becomes (0, a), and the width of the box becomes its height.
  EXPECT_EQ(plain.gmCellIncX, turned.gmCellIncY);
  EXPECT_EQ(plain.gmBlackBoxX, turned.gmBlackBoxY);
  std::vector<Contour> cubic = Parse(Outline(dc, 'O', GGO_BEZIER, &bez, kIdentity));
  // The letter O has an outer and an inner contour.
  ASSERT_EQ(2u, cubic.size());
  bool anyCurve = false;
  for (const Contour& c : cubic)
    for (const auto& [type, pts] : c.records) {
      EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_CSPLINE);
      if (type == TT_PRIM_CSPLINE) {
        anyCurve = true;
        // A cubic segment adds two control points and an end point. Its start is the point before
        // it, so the count is a multiple of three.
        EXPECT_EQ(0u, pts.size() % 3);
      }
    }
  EXPECT_TRUE(anyCurve);
  // The 1-bit bitmap has the size its black box asks for.
  GLYPHMETRICS bm;
  DWORD size = GetGlyphOutlineA(dc, 'O', GGO_BITMAP, &bm, 0, nullptr, &kIdentity);
  // Bitmap rows are padded to 32 bits. A box 70 wide needs (70 + 31) / 32 = 3 units, 12 bytes a
  // row.
  EXPECT_EQ((bm.gmBlackBoxX + 31) / 32 * 4 * bm.gmBlackBoxY, size);
  std::vector<uint8_t> bits(size);
  GetGlyphOutlineA(dc, 'O', GGO_BITMAP, &bm, size, bits.data(), &kIdentity);
  int set = 0;
  for (uint8_t b : bits) set += __builtin_popcount(b);
  EXPECT_GT(set, 100);
  // A space has no outline but has metrics.
  GLYPHMETRICS space;
  EXPECT_EQ(0u, GetGlyphOutlineA(dc, ' ', GGO_NATIVE, &space, 0, nullptr, &kIdentity));
  EXPECT_GT(space.gmCellIncX, 0);
  // A missing matrix is an error, reported as GDI_ERROR, unlike the 0 for a space, which is a
  // success with no data.
  EXPECT_EQ(GDI_ERROR, GetGlyphOutlineA(dc, 'O', GGO_NATIVE, &space, 0, nullptr, nullptr));
  DeleteDC(dc);
}

TEST_F(Text, KerningPairsAndOutlineMetrics) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, Font(-100));
  // With a null buffer the call only returns the number of pairs.
  DWORD count = GetKerningPairsA(dc, 0, nullptr);
  ASSERT_GT(count, 10u);
  std::vector<KERNINGPAIR> pairs(count);
  EXPECT_EQ(count, GetKerningPairsA(dc, count, pairs.data()));
  bool av = false;
  for (const KERNINGPAIR& k : pairs)
    if (k.wFirst == 'A' && k.wSecond == 'V') av = k.iKernAmount < 0;
  EXPECT_TRUE(av);
  // A buffer for fewer pairs than exist is filled as far as it goes and the number written is
  // returned.
  EXPECT_EQ(3u, GetKerningPairsA(dc, 3, pairs.data()));
  // The size exceeds the structure because the name strings are stored behind it in the same
  // buffer.
  UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
  std::vector<char> buf(size);
  OUTLINETEXTMETRICA* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buf.data());
  ASSERT_EQ(size, GetOutlineTextMetricsA(dc, size, otm));
  EXPECT_EQ(2048u, otm->otmEMSquare);
  // Despite its pointer type this field holds an offset in bytes from the start of the structure,
  // so it is added to the buffer's address.
  EXPECT_STREQ("DejaVu Sans", buf.data() + reinterpret_cast<uintptr_t>(otm->otmpFamilyName));
  EXPECT_GT(otm->otmAscent, 0);
  // Here the descent is a signed height below the baseline, while tmDescent above is a positive
  // distance.
  EXPECT_LT(otm->otmDescent, 0);
  EXPECT_GT(otm->otmrcFontBox.top, otm->otmrcFontBox.bottom);
  DeleteDC(dc);
}

// Adds "face/style" to the vector passed through data. The LOGFONTA is the first part of a larger
// ENUMLOGFONTEXA, which the cast uses to reach the style name. Returning 1 continues the
// enumeration, and 0 would stop it.
int CollectFamily(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(data);
  const ENUMLOGFONTEXA* e = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
  names->push_back(std::string(lf->lfFaceName) + "/" + reinterpret_cast<const char*>(e->elfStyle));
  EXPECT_EQ(static_cast<DWORD>(TRUETYPE_FONTTYPE), type);
  EXPECT_GT(tm->tmHeight, 0);
  return 1;
}

TEST_F(Text, EnumeratesFamiliesAndTheirStyles) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::string> families;
  // With an empty face name each family is listed once. Naming a face, as below, lists that
  // family's styles instead.
  EnumFontFamiliesExA(dc, &lf, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
  int dejavu = 0;
  // Counts names that begin with this text. The slash keeps out longer family names such as
  // "DejaVu Sans Mono".
  for (const std::string& f : families) dejavu += f.rfind("DejaVu Sans/", 0) == 0;
  EXPECT_EQ(1, dejavu);
  std::vector<std::string> styles;
  strcpy(lf.lfFaceName, "DejaVu Sans");
  EnumFontFamiliesExA(dc, &lf, CollectFamily, reinterpret_cast<LPARAM>(&styles), 0);
  EXPECT_GT(styles.size(), 1u);
  bool bold = false;
  for (const std::string& s : styles) bold = bold || s == "DejaVu Sans/Bold";
  EXPECT_TRUE(bold);
  DeleteDC(dc);
}

// The symbol faces (a character map of the symbol encoding, or a built-in
// encoding of their own) are enumerated with the symbol character set, and
// a symbol-only listing holds them and no text face.
TEST_F(Text, SymbolFacesAreEnumeratedWithTheSymbolCharacterSet) {
  struct Seen {
    std::map<std::string, int> charSet;
  };
  // The lambda captures nothing, so it converts to the plain function pointer the call takes, and
  // its state travels through data. If a face is reported more than once, the last character set
  // stays.
  auto collect = [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) -> int {
    reinterpret_cast<Seen*>(data)->charSet[lf->lfFaceName] = lf->lfCharSet;
    return 1;
  };
  HDC dc = CreateCompatibleDC(nullptr);
  struct Case {
    // The character set to ask for, then whether the symbol faces and the text face should be
    // listed.
    BYTE asked;
    bool symbols, text;
  } cases[] = {{DEFAULT_CHARSET, true, true}, {SYMBOL_CHARSET, true, false}, {ANSI_CHARSET, false, true}};
  for (const Case& c : cases) {
    // The cast makes the trace show a number instead of a character.
    SCOPED_TRACE(int(c.asked));
    LOGFONTA lf{};
    lf.lfCharSet = c.asked;
    Seen seen;
    EnumFontFamiliesExA(dc, &lf, collect, reinterpret_cast<LPARAM>(&seen), 0);
    for (const char* face : {"Standard Symbols PS", "D050000L"}) {
      auto f = seen.charSet.find(face);
      EXPECT_EQ(f != seen.charSet.end(), c.symbols) << face;
      if (f != seen.charSet.end()) EXPECT_EQ(f->second, SYMBOL_CHARSET) << face;
    }
    auto sans = seen.charSet.find("DejaVu Sans");
    EXPECT_EQ(sans != seen.charSet.end(), c.text);
    if (sans != seen.charSet.end()) EXPECT_EQ(sans->second, ANSI_CHARSET);
  }
  // A font of the face answers the symbol set, and its letters are the
  // face's own glyphs at those codes (an alpha at "a").
  HFONT symbol = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Standard Symbols PS");
  HGDIOBJ old = SelectObject(dc, symbol);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
  GLYPHMETRICS gm{};
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  // GGO_METRICS fills only gm, so no buffer is passed.
  EXPECT_NE(GetGlyphOutlineA(dc, 'a', GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
  EXPECT_GT(gm.gmBlackBoxX, 1u) << "no glyph at the code";
  SelectObject(dc, old);
  DeleteObject(symbol);
  DeleteDC(dc);
}

TEST_F(Text, DrawTextCoreBreaksMeasuresAndAligns) {
  Canvas cv(200, 100);
  SelectObject(cv.dc(), Font(-16));
  TEXTMETRICA tm;
  GetTextMetricsA(cv.dc(), &tm);
  const UINT kCalcRect = 0x400, kWordBreak = 0x10, kCenter = 0x1, kSingleLine = 0x20, kVCenter = 0x4;
  RECT r{0, 0, 60, 0};
  // Measures without drawing, and writes the size found back into r. The 60 in r is the width to
  // wrap at, and -1 means the string ends at its terminator.
  int h = GdiDrawText(cv.dc(), "one two three four", -1, &r, kCalcRect | kWordBreak);
  EXPECT_GT(h, tm.tmHeight);  // wrapped onto more than one line
  // The height is a whole number of lines.
  EXPECT_EQ(0, h % tm.tmHeight);
  EXPECT_LE(r.right, 60);
  r = RECT{0, 0, 200, 0};
  // The carriage return and line feed count as one break, giving two lines and not three.
  EXPECT_EQ(2 * tm.tmHeight, GdiDrawText(cv.dc(), "a\r\nb", -1, &r, kCalcRect));
  // Centred on one line in the rectangle; nothing drawn outside it.
  SetBkMode(cv.dc(), TRANSPARENT);
  RECT box{50, 20, 150, 80};
  GdiDrawText(cv.dc(), "Mid", -1, &box, kSingleLine | kCenter | kVCenter);
  RECT ink = cv.InkBox(kWhite);
  SIZE size;
  GetTextExtentPoint32A(cv.dc(), "Mid", 3, &size);
  // The box is centred on (100, 50). Sideways the ink may be off by the letters' bearings.
  // Vertically the cell is centred, not the ink, so half a line is allowed.
  EXPECT_NEAR(100, (ink.left + ink.right) / 2.0, 3);
  EXPECT_NEAR(50, (ink.top + ink.bottom) / 2.0, tm.tmHeight / 2.0);
  // A prefix is not drawn itself; it underlines its letter.
  cv.Clear(kWhite);
  RECT line{0, 0, 200, 40};
  GdiDrawText(cv.dc(), "&File", -1, &line, kSingleLine);
  // The same word at the same x but 50 rows lower, so both drawings can be compared on one canvas.
  RECT plain{0, 50, 200, 90};
  GdiDrawText(cv.dc(), "File", -1, &plain, kSingleLine | 0x800);
  // Counts the ink between two rows and gives its box, with y measured from the top of the band so
  // that two bands compare directly. The box starts inside out, so the first inked pixel sets all
  // four sides, and a band without ink leaves it that way.
  auto inkIn = [&](int top, int bottom, RECT* box) {
    int n = 0;
    *box = RECT{1000, 1000, -1, -1};
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 200; ++x)
        if (cv.At(x, y) != kWhite) {
          ++n;
          *box = RECT{std::min<LONG>(box->left, x), std::min<LONG>(box->top, y - top), std::max<LONG>(box->right, x + 1),
                      std::max<LONG>(box->bottom, y - top + 1)};
        }
    return n;
  };
  RECT withPrefix, without;
  int a = inkIn(0, 40, &withPrefix), b = inkIn(50, 90, &without);
  EXPECT_LE(withPrefix.left, without.left);  // the underline spans the letter's cell
  EXPECT_EQ(without.right, withPrefix.right);
  EXPECT_GT(withPrefix.bottom, without.bottom);  // the underline below the baseline
  EXPECT_GT(a, b);
  SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
}

TEST_F(Text, TextInAPathFillsLikeText) {
  Canvas cv(100, 50);
  SelectObject(cv.dc(), Font(-40));
  // In opaque mode the path would also take in the background box of the text, so the mode is set
  // before the path begins.
  SetBkMode(cv.dc(), TRANSPARENT);
  BeginPath(cv.dc());
  // While the path is open the glyph's outline is added to it and nothing appears on the canvas
  // until FillPath.
  TextOutA(cv.dc(), 5, 5, "H", 1);
  EndPath(cv.dc());
  SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
  FillPath(cv.dc());
  RECT path = cv.InkBox(kWhite);
  cv.Clear(kWhite);
  TextOutA(cv.dc(), 5, 5, "H", 1);
  RECT text = cv.InkBox(kWhite);
  // Filling an outline and drawing a glyph may round an edge differently, so each side may differ
  // by one pixel.
  EXPECT_NEAR(text.left, path.left, 1);
  EXPECT_NEAR(text.right, path.right, 1);
  EXPECT_NEAR(text.top, path.top, 1);
  EXPECT_NEAR(text.bottom, path.bottom, 1);
  SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
}

}  // namespace
