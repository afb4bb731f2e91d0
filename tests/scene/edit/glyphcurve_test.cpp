// The contours of 3D text against FreeType's own outline of the same glyph.
// The font manager hands out every curve as cubic segments (TrueType's
// quadratics converted, Type 1 and CFF curves as they are); the contours the
// text is built from must follow those curves, not read their control
// points as quadratic ones.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bevel.h"
#include "engine/extrude.h"
#include "fontman/fontman.h"
#include "mac/memory.h"
#include "platform/gdi/wingdi.h"
#include "scene/bridge.h"
#include "tests/scene/edit/editfixture.h"

namespace {

struct P {
  double x, y;
};
using Ring = std::vector<P>;  // a closed polygon, without its closing point
using Rings = std::vector<Ring>;

// --- The reference: the font file's outline through FreeType --------------------------

struct Decomposer {
  Rings rings;
  double scale;  // font units to engine units at an em of 1000 units
  P last{0, 0};
  static constexpr int kSteps = 48;  // per curve: far finer than any tolerance here

  P At(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
  void Add(P p) {
    rings.back().push_back(p);
    last = p;
  }
};

int DMove(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decomposer*>(u);
  d->rings.emplace_back();
  d->Add(d->At(to));
  return 0;
}
int DLine(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decomposer*>(u);
  d->Add(d->At(to));
  return 0;
}
int DConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decomposer*>(u);
  const P a = d->last, b = d->At(c), e = d->At(to);
  for (int k = 1; k <= Decomposer::kSteps; ++k) {
    double t = (double)k / Decomposer::kSteps, s = 1 - t;
    d->Add({s * s * a.x + 2 * s * t * b.x + t * t * e.x, s * s * a.y + 2 * s * t * b.y + t * t * e.y});
  }
  return 0;
}
int DCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decomposer*>(u);
  const P a = d->last, b = d->At(c1), c = d->At(c2), e = d->At(to);
  for (int k = 1; k <= Decomposer::kSteps; ++k) {
    double t = (double)k / Decomposer::kSteps, s = 1 - t;
    double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
    d->Add({w0 * a.x + w1 * b.x + w2 * c.x + w3 * e.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * e.y});
  }
  return 0;
}

// The unhinted outline of the character, finely flattened, in engine units.
Rings Reference(const char* file, char ch) {
  FT_Library lib = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face = nullptr;
  Rings out;
  if (FT_New_Face(lib, file, 0, &face) == 0) {
    FT_UInt glyph = FT_Get_Char_Index(face, (FT_ULong)(unsigned char)ch);
    if (glyph && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      Decomposer d;
      d.scale = (double)kBrgGlyphEm / face->units_per_EM * 0.001;
      FT_Outline_Funcs funcs = {DMove, DLine, DConic, DCubic, 0, 0};
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
      for (Ring& r : d.rings) {
        if (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
        if (r.size() >= 3) out.push_back(r);
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return out;
}

// --- Measures ------------------------------------------------------------------------

double SegmentDistance2(P p, P a, P b) {
  double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return ex * ex + ey * ey;
}

double OutlineDistance(P p, const Rings& rings) {
  double best = 1e30;
  for (const Ring& r : rings)
    for (size_t i = 0; i < r.size(); ++i) best = std::min(best, SegmentDistance2(p, r[i], r[(i + 1) % r.size()]));
  return std::sqrt(best);
}

// The spans of a horizontal line inside the rings by the non-zero rule.
std::vector<std::pair<double, double>> Spans(const Rings& rings, double y) {
  std::vector<std::pair<double, int>> cross;
  for (const Ring& r : rings)
    for (size_t i = 0; i < r.size(); ++i) {
      P a = r[i], b = r[(i + 1) % r.size()];
      if ((a.y <= y) == (b.y <= y)) continue;
      double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      cross.push_back({x, b.y > a.y ? 1 : -1});
    }
  std::sort(cross.begin(), cross.end());
  std::vector<std::pair<double, double>> spans;
  int winding = 0;
  for (size_t i = 0; i < cross.size(); ++i) {
    int before = winding;
    winding += cross[i].second;
    if (before == 0 && winding != 0) spans.push_back({cross[i].first, cross[i].first});
    if (before != 0 && winding == 0) spans.back().second = cross[i].first;
  }
  return spans;
}

void YRange(const Rings& rings, double* y0, double* y1) {
  *y0 = 1e30, *y1 = -1e30;
  for (const Ring& r : rings)
    for (const P& p : r) *y0 = std::min(*y0, p.y), *y1 = std::max(*y1, p.y);
}

// The filled area by the non-zero rule, integrated over thin strips.
double FilledArea(const Rings& rings) {
  double y0, y1;
  YRange(rings, &y0, &y1);
  const double h = 0.0005;
  double area = 0;
  for (double y = std::floor(y0 / h) * h + h / 2; y < y1; y += h)
    for (auto [a, b] : Spans(rings, y)) area += (b - a) * h;
  return area;
}

bool Inside(const std::vector<std::pair<double, double>>& spans, double x) {
  for (auto [a, b] : spans)
    if (x >= a && x < b) return true;
  return false;
}

// The share of the reference's area that the fill of `rings` gets wrong
// when both are filled at 400 pixels to the em, pixels within 1.5 pixels of
// the reference outline not counted.
double RasterError(const Rings& rings, const Rings& ref) {
  const double px = 1.0 / 400, band = 1.5 * px;
  double y0, y1, ry0, ry1;
  YRange(rings, &y0, &y1);
  YRange(ref, &ry0, &ry1);
  y0 = std::min(y0, ry0), y1 = std::max(y1, ry1);
  double x0 = 1e30, x1 = -1e30;
  for (const Rings* s : {&rings, &ref})
    for (const Ring& r : *s)
      for (const P& p : r) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
  long wrong = 0, filled = 0;
  for (double y = std::floor(y0 / px) * px + px / 2; y < y1; y += px) {
    auto ours = Spans(rings, y), theirs = Spans(ref, y);
    for (double x = std::floor(x0 / px) * px + px / 2; x < x1; x += px) {
      bool a = Inside(ours, x), b = Inside(theirs, x);
      if (b) ++filled;
      if (a != b && OutlineDistance({x, y}, ref) > band) ++wrong;
    }
  }
  return filled ? (double)wrong / filled : 1.0;
}

Rings FromContours(const Contour* chain) {
  Rings out;
  for (const Contour* c = chain; c; c = c->next) {
    Ring r;
    const ContourPoint* p = c->first;
    for (int i = 0; i < c->pointCount; ++i, p = p->next) r.push_back({p->x, p->y});
    if (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
    if (!r.empty()) out.push_back(r);
  }
  return out;
}

// The loops of the front cap of a bevelled extrusion of the contours.
Rings FrontCap(Contour* chain) {
  BevelParams bevel = {kBevelConvexRound, 1, 0.05f, 0.2f};
  Contour* profile = OlsDefaultProfile(&bevel);
  Mesh* m = profile ? EngExtrudeBevelMesh(chain, profile) : nullptr;
  EngDisposeContours(profile);
  Rings out;
  if (!m) return out;
  int cap = -1;
  for (uint16_t f = 0; f < m->faceCount; ++f)
    if (m->faces[f].normal.z > 0.99f && (cap < 0 || m->faces[f].edgeCount > m->faces[cap].edgeCount)) cap = f;
  if (cap >= 0) {
    const MeshFace* face = &m->faces[cap];
    uint16_t* list = EngFaceVertexList(m, face);
    int16_t loops = 0;
    uint16_t* starts = nullptr;
    if (list && EngFaceLoops(m, face, &loops, &starts) == kEngOK) {
      for (int l = 0; l < loops; ++l) {
        int a = starts ? starts[l] : 0, b = (starts && l + 1 < loops) ? starts[l + 1] : face->edgeCount;
        Ring r;
        for (int i = a; i < b; ++i) r.push_back({m->positions[list[i]].x, m->positions[list[i]].y});
        out.push_back(r);
      }
    }
    if (starts) DisposePtr((Ptr)starts);
    if (list) DisposePtr((Ptr)list);
  }
  EngDisposeMesh(&m);
  return out;
}

// --- The glyph table -----------------------------------------------------------------

struct Face {
  const char* what;
  const char* request;  // face name of the font request
  int weight;
  const char* file;     // the file FreeType reads the reference from
  bool added;           // the file is added for the test, ahead of the configured one
  bool sfnt;            // the selected file has a table directory (not a Type 1 file)
};

const Face kFaces[] = {
    {"DejaVu Sans", "DejaVu Sans", 400, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, true},
    {"DejaVu Sans ExtraLight", "DejaVu Sans Light", 200, "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
     false, true},
    {"P052 Roman (Type 1)", "P052", 400, "/usr/share/fonts/type1/urw-base35/P052-Roman.t1", false, false},
    {"P052 Roman (CFF)", "P052", 400, "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf", true, true},
};
const char kGlyphs[] = "OQ0S@&ag";

// Flattening tolerance of the glyph contours, in engine units.
constexpr double kTolerance = 0.005;

class GlyphCurveTest : public edittest::EditTest {
 protected:
  // The font manager is kept started, so that each glyph the bridge fetches
  // does not start it anew.
  void SetUp() override {
    edittest::EditTest::SetUp();
    ASSERT_TRUE(FmStartup());
  }
  void TearDown() override {
    for (const Face& f : kFaces)
      if (f.added) RemoveFontResourceExA(f.file, FR_PRIVATE, nullptr);
    while (FmIsRunning()) FmShutdown();
    edittest::EditTest::TearDown();
  }
  static LOGFONTA Request(const Face& f) {
    LOGFONTA lf = {};
    lf.lfHeight = -18;
    lf.lfWeight = f.weight;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f.request);
    return lf;
  }
  // Whether the request selects a font with a table directory: tells the
  // Type 1 file from its CFF twin.
  static bool SelectsSfnt(const LOGFONTA& lf) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size != GDI_ERROR && size > 0;
  }
};

// For every glyph of the table: each contour point lies within the
// flattening tolerance of the font's outline, and the front cap of the
// bevelled glyph, filled at 400 pixels to the em, gets at most 0.2 % of the
// glyph's area wrong outside a band of 1.5 pixels along the outline (the
// band holds the flattening's own chords).  With KINRA_GLYPH_TABLE set the
// figures are printed, with the plain difference of the filled areas,
// which also holds the chords' share.
TEST_F(GlyphCurveTest, ContoursFollowTheFontsOwnOutline) {
  const bool table = std::getenv("KINRA_GLYPH_TABLE") != nullptr;
  if (table) std::printf("%-24s %5s %9s %9s %9s %6s\n", "face", "glyph", "max dist", "area", "cap wrong", "points");
  for (const Face& f : kFaces) {
    if (f.added) {
      ASSERT_GT(AddFontResourceExA(f.file, FR_PRIVATE, nullptr), 0) << f.file;
    }
    const LOGFONTA lf = Request(f);
    ASSERT_EQ(SelectsSfnt(lf), f.sfnt) << f.what << ": not the face of " << f.file;
    for (const char* g = kGlyphs; *g; ++g) {
      SCOPED_TRACE(std::string(f.what) + " '" + *g + "'");
      const Rings ref = Reference(f.file, *g);
      ASSERT_FALSE(ref.empty());
      Ptr block = nullptr;
      ASSERT_EQ(BrgGetGlyphOutline(&block, &lf, (uint8_t)*g, TextNewGlyphBlock), 1);
      Contour* chain = TextGlyphPointsToContours(block, 1);
      TextFreeGlyphBlock(block);
      ASSERT_NE(chain, nullptr);
      const Rings ours = FromContours(chain);
      EXPECT_EQ(ours.size(), ref.size());

      double worst = 0;
      size_t points = 0;
      for (const Ring& r : ours)
        for (const P& p : r) worst = std::max(worst, OutlineDistance(p, ref)), ++points;
      const Rings cap = FrontCap(chain);
      EngDisposeContours(chain);
      ASSERT_EQ(cap.size(), ref.size());
      const double capWrong = RasterError(cap, ref);
      if (table) {
        const double want = FilledArea(ref);
        std::printf("%-24s %5c %9.5f %8.3f%% %8.3f%% %6zu\n", f.what, *g, worst,
                    100 * (FilledArea(ours) - want) / want, 100 * capWrong, points);
      }
      EXPECT_LE(worst, kTolerance);
      EXPECT_LE(capWrong, 0.002);
    }
    if (f.added) RemoveFontResourceExA(f.file, FR_PRIVATE, nullptr);
  }
}

}  // namespace
