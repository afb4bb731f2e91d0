// The type-10 generator device, the generator and the output operations:
// the records a drawing becomes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bmfwriter.h"
#include "players/bmfgenint.h"
#include "players/bmfout.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/hmem.h"

using bmfw::Count;
using bmfw::Keywords;
using bmfw::Lines;
using bmfw::Writer;

namespace {

using Words = std::vector<std::string>;

// The first and last points coincide, so the triangle is already closed. Design units are 254 to a
// file unit, which makes 2540 come out as 10 in the records.
const POINT kTriangle[4] = {{0, 0}, {2540, 0}, {2540, 2540}, {0, 0}};
// One flag byte for each point: 0x08 on the first node starts a closed subpath, 0x40 is a straight
// line to the node, and 0x48 is a line whose node also ends the closed subpath.
const BYTE kTriangleTypes[4] = {0x08, 0x40, 0x40, 0x48};

// The records after the style ones (from the first path, shape, text or
// group record on).
Words Drawing(const std::string& body) {
  Words all = Keywords(body);
  // Keywords are compared whole, so "@f" does not cover "@fF" and each needs its own entry. A
  // style keyword left off this list would stay in the result and shift the words that tests read
  // by position.
  static const char* const kStyle[] = {"@FO", "@xO", "@uO", "@lj", "@lc", "@wd", "@dt", "@ps",
                                       "@xF", "@uF", "@fF", "@mbF", "@f"};
  Words out;
  for (const auto& w : all) {
    bool style = false;
    for (const char* s : kStyle)
      if (w == s) style = true;
    if (!style) out.push_back(w);
  }
  return out;
}

// The line of the first record with the keyword, or "".
std::string LineOf(const std::string& body, const std::string& keyword) {
  // The blank after the keyword keeps "@u" from matching "@uF". The equality test catches records
  // that have no arguments.
  for (const auto& l : Lines(body))
    if (l == keyword || l.rfind(keyword + " ", 0) == 0) return l;
  return "";
}

// A client table whose whole-path entry records node counts.
std::vector<int> g_pathCounts;
// Keeps only the node count and answers 0 so that the drawing goes on as a success. Counts pile up
// in the global, so a test must clear it before each drawing it measures.
uint16_t RecordPath(const POINT*, const uint8_t*, int32_t count, BmfUser) {
  g_pathCounts.push_back(count);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The device

TEST(BmfDevice, EmptyDocumentHasHeaderAndBraces) {
  {
    Writer w;
    ASSERT_NE(w.Open(), nullptr);
    EXPECT_EQ(w.Close(), "@HalvoMF 401 0 0 0 0\r\n{\r\n}\r\n");
  }
  Writer w;
  // The rectangle is given left, top, right, bottom, but the header writes left, bottom, right,
  // top. Divided by 254, -2540 becomes -10, 508000 becomes 2000 and 254000 becomes 1000.
  const RECT extent{-2540, 254000, 508000, 0};
  ASSERT_NE(w.Open(&extent), nullptr);
  EXPECT_EQ(w.Close(), "@HalvoMF 401 -10 0 2000 1000\r\n{\r\n}\r\n");
}

TEST(BmfDevice, PathOfNoNodesWritesNothing) {
  Writer w;
  w.OpenBare();
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 0, 0, 100));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  // The point arrays are valid and only the count is zero. The call still succeeds, and not even
  // the style records may appear in the body.
  EXPECT_EQ(w.bare->DrawPath(&style, 0, kTriangle, kTriangleTypes, nullptr, nullptr), 0);
  EXPECT_EQ(w.Body(), "");
}

TEST(BmfDevice, RectanglesWithoutShapeRecordsArePaths) {
  // Only the path entry is filled and the rest stay null, so the rectangle has to arrive as one
  // whole path for the test to see it.
  static const BmfCallbackTable kTable = [] {
    BmfCallbackTable t{};
    t.path = RecordPath;
    return t;
  }();
  static const int kMarker = 1;
  struct Case {
    int32_t radius;
    int nodes;
  } cases[] = {{0, 5}, {5080, 17}};
  // A plain rectangle has four corners and a closing node, which makes 5. The rounded one has 17,
  // which fits a start node, four sides and four corner curves of three nodes each.
  for (const Case& c : cases) {
    Writer w;
    w.options.rectsAndEllipses = 0;
    w.Prepare(nullptr);
    // The client and table go into the parameters after Prepare and before the device is
    // constructed, because the device is built from them.
    w.params.client = &kMarker;
    w.params.table = &kTable;
    w.bare = new UdxBmfDevice(nullptr, &w.params);
    ASSERT_TRUE(w.bare->IsReady());
    g_pathCounts.clear();
    const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 0, 0, 100));
    UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
    EXPECT_EQ(w.bare->DrawRectangle(&style, 0, 0, 25400, 12700, c.radius, 0, nullptr, nullptr), 0);
    ASSERT_EQ(g_pathCounts.size(), 1u) << c.radius;
    EXPECT_EQ(g_pathCounts[0], c.nodes) << c.radius;
    w.Close();
  }
  // With shape records: one @r in file units.
  Writer w;
  w.OpenBare();
  UdxStyle style{nullptr, nullptr, nullptr, 0, 0};
  // Lengths are divided by 254 and angles by 100000: the radius 2540 becomes 10, and 90000000, a
  // quarter turn, becomes 900, that is tenths of a degree.
  EXPECT_EQ(w.bare->DrawRectangle(&style, 2540, 5080, 25400, 12700, 2540, 90000000, nullptr, nullptr), 0);
  EXPECT_EQ(LineOf(w.Body(), "@r"), "@r 10 20 100 50 10 900");
}

TEST(BmfDevice, FountainStepsAndDriverClass) {
  for (int steps : {0, 12}) {
    Writer w;
    w.Prepare(nullptr);
    w.params.fountainSteps = steps;
    w.bare = new UdxBmfDevice(nullptr, &w.params);
    // A step count of 0 in the parameters means "not set" and gives 30; another value, here 12, is
    // answered unchanged.
    EXPECT_EQ(w.bare->GetFountainSteps(), steps ? steps : 30);
    EXPECT_EQ(w.bare->GetDriverClass(), 8);
  }
}

TEST(BmfDevice, FailedHeaderMakesEveryDrawing701) {
  // The header line with an empty extent needs 22 bytes, so a buffer of 12 makes the write fail
  // while the device is being constructed.
  char buffer[12];
  HMMIO small = MmioOpenMemory(MMIO_READWRITE, buffer, sizeof buffer, 0);
  ASSERT_NE(small, nullptr);
  BmfGenOptions options;
  BmfGenOptionsDefaults(&options);
  BmfDeviceParams params{};
  params.options = &options;
  params.stream = small;
  {
    // The device lives in an inner scope so that it is destroyed before the stream it writes to is
    // closed. The constructor cannot return an error, so it reports through IsReady and
    // params.result.
    UdxBmfDevice device(nullptr, &params);
    EXPECT_FALSE(device.IsReady());
    EXPECT_EQ(params.result, BMF_E_WRITE);
    UdxStyle style{nullptr, nullptr, nullptr, 0, 0};
    EXPECT_EQ(device.DrawPath(&style, 4, kTriangle, kTriangleTypes, nullptr, nullptr), UDX_E_NOT_READY);
    EXPECT_EQ(device.DrawRectangle(&style, 0, 0, 10, 10, 0, 0, nullptr, nullptr), UDX_E_NOT_READY);
    EXPECT_EQ(device.BeginGroup(), UDX_E_NOT_READY);
    // A capability query has no error code of its own here; a device that is not ready answers 0,
    // as for a capability it lacks.
    EXPECT_EQ(device.QueryCapability(UDX_CAP_FILL, nullptr), 0);
  }
  mmioClose(small, 0);
}

TEST(BmfDevice, FailedRecordIs700WithTheWriteError) {
  // The header and the opening brace take 25 bytes and fit, so the device becomes ready. The 15
  // bytes left are too few for the outline's style records, so the failure comes in the first
  // drawing.
  char buffer[40];
  HMMIO small = MmioOpenMemory(MMIO_READWRITE, buffer, sizeof buffer, 0);
  ASSERT_NE(small, nullptr);
  BmfGenOptions options;
  BmfGenOptionsDefaults(&options);
  BmfDeviceParams params{};
  params.options = &options;
  params.stream = small;
  {
    UdxBmfDevice device(nullptr, &params);
    ASSERT_TRUE(device.IsReady());
    const OutlineRecord outline = bmfw::Solid(2540, bmfw::Cmyk(0, 0, 0, 100));
    UdxStyle style{nullptr, const_cast<OutlineRecord*>(&outline), nullptr, 0, 0};
    // The drawing call gives only the general code; the cause, a failed write, has to be read from
    // params.result.
    EXPECT_EQ(device.DrawPath(&style, 4, kTriangle, kTriangleTypes, nullptr, nullptr), UDX_E_BMF);
    EXPECT_EQ(params.result, BMF_E_WRITE);
  }
  mmioClose(small, 0);
}

// ---------------------------------------------------------------------------
// The generator

TEST(BmfGenerator, FountainsAsBandsOrAsFountainRecord) {
  const FillRecord fountain = bmfw::Fountain(bmfw::Cmyk(0, 0, 0, 100), bmfw::Cmyk(0, 0, 0, 0));
  bmfw::Square sq(0, 0, 254000);
  UdxStyle style{const_cast<FillRecord*>(&fountain), nullptr, nullptr, 0, 0};
  {
    Writer w;
    // The options must be set before OpenBare creates the device. With 7 steps and no fountain
    // records, the fill becomes 7 paths, each with its own uniform fill, inside a single group.
    w.options.fountainSteps = 7;
    w.OpenBare();
    EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
    const std::string body = w.Body();
    const Words words = Keywords(body);
    EXPECT_EQ(Count(words, "@p"), 7) << body;
    EXPECT_EQ(Count(words, "@uF"), 7);
    EXPECT_EQ(Count(words, "@fF"), 0);
    // These are the unfiltered keywords, so the check also proves that the group opens before the
    // first style record.
    EXPECT_EQ(words.front(), "@u");
    EXPECT_EQ(words.back(), "@U");
    // The bands run from black to white.
    std::vector<std::string> fills;
    for (const auto& l : Lines(body))
      if (l.rfind("@uF", 0) == 0) fills.push_back(l);
    EXPECT_EQ(fills.front(), "@uF 0 0 0 255");
    EXPECT_EQ(fills.back(), "@uF 0 0 0 0");
  }
  Writer w;
  w.options.fountainFills = 1;
  w.OpenBare();
  EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
  const std::string body = w.Body();
  // Seven numbers come first, then the stop count 2, then five numbers a stop: four colour values
  // from 0 to 255 and a position from 0 to 100. Black sits at 0 and white at 100.
  EXPECT_EQ(LineOf(body, "@fF"), "@fF 0 0 0 0 0 0 0 2 0 0 0 255 0 0 0 0 0 100");
  EXPECT_EQ(Count(Keywords(body), "@p"), 1);
}

TEST(BmfGenerator, TrailingMoveTosAreDropped) {
  // The last two nodes are moves with nothing drawn from them. Only the first three may reach the
  // file, as one move and two lines, with no "@cl" because the subpath is open.
  const POINT p[5] = {{0, 0}, {2540, 0}, {2540, 2540}, {5080, 5080}, {7620, 7620}};
  const BYTE t[5] = {0x00, 0x40, 0x40, 0x00, 0x00};
  const OutlineRecord outline = bmfw::Solid(762, bmfw::Cmyk(0, 0, 0, 100));
  UdxStyle style{nullptr, const_cast<OutlineRecord*>(&outline), nullptr, 0, 0};
  Writer w;
  w.OpenBare();
  EXPECT_EQ(w.bare->DrawPath(&style, 5, p, t, nullptr, nullptr), 0);
  EXPECT_EQ(Drawing(w.Body()), (Words{"@m", "@L", "@L", "@p"}));
}

TEST(BmfGenerator, LongFilledPathIsAGroupOfPieces) {
  std::vector<POINT> p(5000);
  std::vector<BYTE> t(5000, 0x40);
  for (int i = 0; i < 4999; ++i) {
    // Dividing by 4999 places the unused step 4999 back on the start. The last point is then
    // copied from the first, so the circle closes exactly and does not depend on rounding.
    const double a = 2 * 3.14159265358979 * i / 4999;
    p[i] = {static_cast<LONG>(std::lround(254000 * std::cos(a))), static_cast<LONG>(std::lround(254000 * std::sin(a)))};
  }
  p[4999] = p[0];
  t[0] = 0x08;
  t[4999] = 0x48;
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(100, 0, 0, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  Writer w;
  w.OpenBare();
  // Guards the premise of the test: 5000 nodes are split only while the limit is below that, and
  // two pieces are enough only while it is at least about half.
  ASSERT_EQ(w.options.vectorMaxPolygonSize, 4096);
  EXPECT_EQ(w.bare->DrawPath(&style, 5000, p.data(), t.data(), nullptr, nullptr), 0);
  const Words words = Drawing(w.Body());
  EXPECT_EQ(Count(words, "@p"), 2);
  // Stops the test here if the list is too short, since the checks below index it from both ends.
  // Two groups are nested around the pieces, so two records open and two close.
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(words[0], "@u");
  EXPECT_EQ(words[1], "@u");
  EXPECT_EQ(words[words.size() - 2], "@U");
  EXPECT_EQ(words.back(), "@U");
}

TEST(BmfGenerator, FillsWithoutRecordsTakeTheGreyReplacement) {
  for (int type : {int(FILL_POSTSCRIPT), int(FILL_MONOBITMAP2), 4}) {
    Writer w;
    // Monochrome bitmap fills are switched on for this type, so the grey does not come from a
    // disabled option. The value 128 is what 50 percent black becomes on the 0 to 255 scale.
    if (type == FILL_MONOBITMAP2) w.options.monoBitmapFills = 1;
    w.OpenBare();
    const FillRecord fill = bmfw::OfType(type);
    UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
    EXPECT_EQ(w.bare->DrawPath(&style, 4, kTriangle, kTriangleTypes, nullptr, nullptr), 0);
    EXPECT_EQ(LineOf(w.Body(), "@uF"), "@uF 0 0 0 128") << type;
  }
}

TEST(BmfGenerator, BitmapDepthFollowsTheOptions) {
  ImageObject* image = ImgCreate(RASTER_GREY, nullptr, 5, 3, 0, 0);
  ASSERT_NE(image, nullptr);
  // Here the record keeps the rectangle's own order of left, top, right, bottom: 0 30 50 0 in file
  // units, followed by the image size 5 by 3.
  const RECT place{0, 7620, 12700, 0};
  // The foreground of a two-colour result is the outline's colour.
  const OutlineRecord ink = bmfw::Solid(0, bmfw::Cmyk(0, 0, 0, 100));
  UdxStyle style{nullptr, const_cast<OutlineRecord*>(&ink), nullptr, 0, 0};
  struct Case {
    int b1, b8, b24;
    const char* keyword;  // null: nothing written
  } cases[] = {{0, 0, 1, "@b24"}, {1, 1, 1, "@b8"}, {1, 0, 0, "@b1"}, {0, 0, 0, nullptr}};
  // The grey image takes 8 bits when that is allowed, even if 1 and 24 are allowed too. With only
  // 24 or only 1 enabled it is converted to that depth.
  for (const Case& c : cases) {
    Writer w;
    w.options.bitmaps1Bit = c.b1;
    w.options.bitmaps8Bit = c.b8;
    w.options.bitmaps24Bit = c.b24;
    w.OpenBare();
    EXPECT_EQ(w.bare->DrawBitmap(&style, image, 3, &place, nullptr, nullptr, 0, 0), 0);
    const std::string body = w.Body();
    if (!c.keyword) {
      // With every depth switched off the bitmap is skipped in silence: the call answers 0 and the
      // body stays empty.
      EXPECT_EQ(body, "");
      continue;
    }
    EXPECT_EQ(LineOf(body, c.keyword), std::string(c.keyword) + " 0 30 50 0 5 3 1") << body;
  }
  ImgRelease(image);
}

TEST(BmfGenerator, CalligraphicPensThinAreOutlinesThickArePolygons) {
  bmfw::Square sq(0, 0, 254000);
  // The switch to polygons lies above 5 and no higher than 8 design units, so the first two widths
  // hold it from both sides.
  for (int width : {5, 8, 2540}) {
    OutlineRecord outline = bmfw::Solid(width, bmfw::Cmyk(0, 100, 0, 0));
    outline.nibStretch = 50;
    outline.nibAngle = 30000000;
    UdxStyle style{nullptr, &outline, nullptr, 0, 0};
    Writer w;
    w.OpenBare();
    EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
    const std::string body = w.Body();
    const Words words = Keywords(body);
    if (width == 5) {
      EXPECT_EQ(LineOf(body, "@ps"), "@ps 50 300");
      EXPECT_EQ(Count(words, "@u"), 0);
    } else {
      EXPECT_EQ(words.front(), "@u") << width;
      EXPECT_EQ(words.back(), "@U") << width;
      EXPECT_GE(Count(words, "@p"), 1) << width;
      // The stroke is now a filled shape, so the outline's colour has to turn up as the fill: 100
      // percent magenta is 255. No pen record may remain.
      EXPECT_EQ(LineOf(body, "@uF"), "@uF 0 255 0 0") << width;
      EXPECT_EQ(LineOf(body, "@ps"), "") << width;
    }
  }
}

TEST(BmfGenerator, HolesWithoutHoleSupportAreStrips) {
  // A square with a square hole: without hole support the pieces are
  // hole-free strips, each subpath written with the fill alone.
  POINT p[10];
  BYTE t[10];
  bmfw::Square outer(0, 0, 254000), inner(63500, 63500, 127000);
  for (int i = 0; i < 5; ++i) {
    p[i] = outer.p[i];
    t[i] = outer.t[i];
    // The inner points are taken backwards so that the hole runs against the outer square. The
    // type bytes keep their order, because the first one must still start a subpath and the last
    // one end it.
    p[5 + i] = inner.p[4 - i];
    t[5 + i] = inner.t[i];
  }
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 0, 100, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  {
    Writer w;
    w.OpenBare();
    EXPECT_EQ(w.bare->DrawPath(&style, 10, p, t, nullptr, nullptr), 0);
    const Words words = Drawing(w.Body());
    // With hole support both squares stay in one path: two moves, one for each subpath, but a
    // single "@p".
    EXPECT_EQ(Count(words, "@m"), 2);
    EXPECT_EQ(Count(words, "@p"), 1);
  }
  Writer w;
  w.options.holeSubpaths = 0;
  w.OpenBare();
  EXPECT_EQ(w.bare->DrawPath(&style, 10, p, t, nullptr, nullptr), 0);
  const Words words = Drawing(w.Body());
  EXPECT_EQ(words.front(), "@u");
  EXPECT_GE(Count(words, "@p"), 2);
  // One move for each path proves that no piece carries a second subpath, so none of them can
  // contain a hole.
  EXPECT_EQ(Count(words, "@m"), Count(words, "@p"));
}

// ---------------------------------------------------------------------------
// The output operations

TEST(BmfOutput, PathOfOneNodeWritesNothing) {
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 0, 0, 100));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  Writer w;
  w.OpenBare();
  EXPECT_EQ(w.bare->DrawPath(&style, 1, kTriangle, kTriangleTypes, nullptr, nullptr), 0);
  EXPECT_EQ(w.Body(), "");
}

TEST(BmfOutput, ClosedTriangleHasNoExtraLine) {
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 0, 0, 100));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  Writer w;
  w.OpenBare();
  EXPECT_EQ(w.bare->DrawPath(&style, 4, kTriangle, kTriangleTypes, nullptr, nullptr), 0);
  // The last node already lies on the start, so no line is added before "@cl". The missing outline
  // is still written, as "@xO".
  EXPECT_EQ(w.Body(), "@xO\r\n@uF 0 0 0 255\r\n@m 0 0\r\n@L 10 0\r\n@L 10 10\r\n@cl\r\n@p\r\n");
  // A triangle that ends away from its start gets the closing line, smooth
  // nodes "@l", curves "@C" or "@c" by their end node.
  const POINT q[6] = {{0, 0}, {2540, 0}, {2540, 2540}, {2540, 5080}, {0, 5080}, {0, 2540}};
  // Bit 0x10 marks a smooth node: 0x50 gives "@l". The two 0xC0 nodes are curve controls, and with
  // the smooth end node 0x90 they form one "@c". The start lacks 0x08, yet the flag on the last
  // node is enough to close the subpath, which adds "@L 0 0".
  const BYTE qt[6] = {0x00, 0x50, 0xC0, 0xC0, 0x90, 0x48};
  Writer v;
  v.OpenBare();
  EXPECT_EQ(v.bare->DrawPath(&style, 6, q, qt, nullptr, nullptr), 0);
  EXPECT_EQ(v.Body(), "@xO\r\n@uF 0 0 0 255\r\n@m 0 0\r\n@l 10 0\r\n@c 10 10 10 20 0 20\r\n@L 0 10\r\n@L 0 0\r\n"
                      "@cl\r\n@p\r\n");
}

TEST(BmfOutput, OutlineRecords) {
  bmfw::Square sq(0, 0, 25400);
  OutlineRecord dashed = bmfw::Solid(2540, bmfw::Cmyk(0, 0, 0, 100));
  dashed.flags = OUTLINE_DASHED | OUTLINE_BEHIND;
  dashed.dashCount = 2;
  dashed.dashes[0] = 4;
  dashed.dashes[1] = 2;
  dashed.joinStyle = 1;
  dashed.capStyle = 2;
  UdxStyle style{nullptr, &dashed, nullptr, 0, 0};
  {
    Writer w;
    w.OpenBare();
    EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
    const std::string body = w.Body();
    // The text is cut at "@xF" to leave just the outline records. The dash record gives the count
    // first and then the lengths, and the width 2540 is written as 10.
    EXPECT_EQ(body.substr(0, body.find("@xF")),
              "@FO 0\r\n@uO 0 0 0 255\r\n@lj 1\r\n@lc 2\r\n@wd 10\r\n@dt 2 4 2\r\n@ps 100 0\r\n");
  }
  OutlineRecord pen = bmfw::Solid(2540, bmfw::Cmyk(0, 0, 0, 100));
  pen.nibAngle = 45000000;
  pen.nibStretch = 60;
  style.outline = &pen;
  Writer w;
  // This option keeps the wide pen as an outline with its shape in "@ps". Without it, the
  // calligraphic test above gets filled polygons for the same width of 2540.
  w.options.calligraphicPen = 1;
  w.OpenBare();
  EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
  const std::string body = w.Body();
  EXPECT_EQ(LineOf(body, "@dt"), "@dt 0");
  EXPECT_EQ(LineOf(body, "@ps"), "@ps 60 450");
  // The flag is 1 for an outline in front of the fill; the dashed outline above, which has
  // OUTLINE_BEHIND set, gives 0.
  EXPECT_EQ(LineOf(body, "@FO"), "@FO 1");
}

TEST(BmfOutput, ColoursMoveTheCommonGreyToBlack) {
  struct Case {
    ColourRecord colour;
    int c, m, y, k;
  } cases[] = {
      {bmfw::Cmyk(0, 0, 0, 255 * 0), 0, 0, 0, 0},
      {bmfw::Cmyk(50, 40, 30, 10), 51, 26, 0, 102},
      {bmfw::Cmyk(100, 100, 100, 50), 0, 0, 0, 255},
      {bmfw::Cmyk(0, 0, 0, 50), 0, 0, 0, 128},
  };
  for (const Case& c : cases) {
    int32_t v[4];
    char ink[33];
    // The tint starts at -1 so that the 0 expected below proves the function wrote it, even for a
    // colour without an ink name.
    int32_t tint = -1;
    // For 50, 40, 30, 10 the common part 30 moves to black and leaves 20, 10, 0, 40, which scale
    // to 51, 26, 0, 102. For 100, 100, 100, 50 black would reach 150 and is held at 100, that is
    // 255.
    BmfColourToRecord(&c.colour, v, ink, &tint);
    EXPECT_EQ(v[0], c.c);
    EXPECT_EQ(v[1], c.m);
    EXPECT_EQ(v[2], c.y);
    EXPECT_EQ(v[3], c.k);
    EXPECT_STREQ(ink, "");
    EXPECT_EQ(tint, 0);
  }
}

TEST(BmfOutput, GroupsAndEllipses) {
  Writer w;
  w.OpenBare();
  UdxStyle style{nullptr, nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->BeginGroup(), 0);
  // Signs survive the conversion: -2540 becomes -10 and the angle -30000000 becomes -300. The 2 is
  // a plain number and passes through unscaled.
  EXPECT_EQ(w.bare->DrawEllipse(&style, 2540, -2540, 25400, 12700, 10000000, 20000000, 2, -30000000, nullptr, nullptr),
            0);
  EXPECT_EQ(w.bare->EndGroup(), 0);
  EXPECT_EQ(w.Body(), "@u\r\n@xO\r\n@xF\r\n@e 10 -10 100 50 100 200 2 -300\r\n@U\r\n");
}
