// The record players, one small metafile per row: the records, the device
// calls they must make (recorded through a callback device) and the
// playback's result.  Every EMF row plays through the handle form and the
// memory form, which must make the same calls.  The target (0, 1000, 1000,
// 0) and the header bounds (0, 0, 1000, 1000) map logical (x, y) to
// (x, 1000 - y).
#include <gtest/gtest.h>

#include "metarecorder.h"
#include "players/metaplay.h"

using namespace metatest;

namespace {

// The device layer stays started for the whole binary, so that each test's
// device does not start and stop the path and picture services again.
class DeviceLayer : public ::testing::Environment {
 public:
  void SetUp() override { UdxStartup(); }
  void TearDown() override { UdxShutdown(); }
};
::testing::Environment* const kDeviceLayer = ::testing::AddGlobalTestEnvironment(new DeviceLayer);

const RECT kTarget{0, 1000, 1000, 0};

// Default pens: EMF width 0 (solid), WMF width 1 (solid, scaled with the
// mapping); the default brush is solid white.
const char kEmfPen[] = "O2 w1 000000";
// The two default pens differ by 32 in the flags. In the rows below a visible pen given a width
// prints O34 or O36, while the EMF default of width 0 prints O2 and still shows w1.
const char kWmfPen[] = "O34 w1 000000";

std::string Join(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Plays one image twice, through a handle and through a memory block, and demands the same calls
// from both. The value returned is the handle form's. The memory form is expected to answer 0 even
// in rows where the handle form gives 1, so a playback that stops at a record shows only in the
// handle result.
int32_t PlayEmf(const Bytes& image, Lines* lines, const RECT& target = kTarget) {
  int32_t handleResult = -1;
  Lines viaHandle, viaMemory;
  {
    // The inner scope destroys this device before the second one is built, since both record
    // through the single Current() pointer.
    CallbackTarget t;
    HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(image.size()), image.data());
    EXPECT_NE(h, nullptr);
    handleResult = EmfPlayHandle(t.h, h, &target, 0);
    DeleteEnhMetaFile(h);
    viaHandle = t.rec.lines;
  }
  {
    CallbackTarget t;
    HGLOBAL block = Block(image);
    EXPECT_EQ(EmfPlayMemory(t.h, block, &target, 0), 0);
    GlobalFree(block);
    viaMemory = t.rec.lines;
  }
  EXPECT_EQ(Join(viaHandle), Join(viaMemory));
  *lines = viaHandle;
  return handleResult;
}

// Works as PlayEmf does, but with the target fixed at kTarget. Here too the result comes from the
// handle form, and the memory form has to answer 0 for each image passed in.
int32_t PlayWmf(const Bytes& image, Lines* lines) {
  int32_t handleResult = -1;
  Lines viaHandle, viaMemory;
  {
    CallbackTarget t;
    HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(image.size()), image.data());
    EXPECT_NE(h, nullptr);
    handleResult = WmfPlayHandle(t.h, h, &kTarget, 0);
    DeleteMetaFile(h);
    viaHandle = t.rec.lines;
  }
  {
    CallbackTarget t;
    HGLOBAL block = Block(image);
    EXPECT_EQ(WmfPlayMemory(t.h, block, &kTarget, 0), 0);
    GlobalFree(block);
    viaMemory = t.rec.lines;
  }
  EXPECT_EQ(Join(viaHandle), Join(viaMemory));
  *lines = viaHandle;
  return handleResult;
}

// EMF record types and stock objects used below.
enum : uint32_t {
  POLYGON = 3, POLYLINE = 4, POLYPOLYGON = 8, SETWINDOWEXTEX = 9, SETVIEWPORTEXTEX = 11, SETMAPMODE = 17,
  SETBKMODE = 18, MOVETOEX = 27, SCALEWINDOWEXTEX = 32, SAVEDC = 33, RESTOREDC = 34, SELECTOBJECT = 37,
  CREATEPEN = 38, CREATEBRUSH = 39, DELETEOBJECT = 40, ELLIPSE = 42, RECTANGLE = 43, ROUNDRECT = 44, ARC = 45,
  CHORD = 46, PIE = 47, LINETO = 54, BITBLT = 76, STRETCHDIBITS = 81, EXTCREATEFONT = 82, POLYLINE16 = 87,
};
// Bit 31 of an object number marks a stock object and the rest is its stock index: kStock + 5 is
// the null brush, + 7 the black pen and + 8 the null pen. It is a negative int32_t because Emr
// words are signed; EmfImage writes the same bits back.
constexpr int32_t kStock = static_cast<int32_t>(0x80000000u);

// The words are in the record's own order, left, top, right, bottom; WRect further down needs the
// reverse.
Emr Rect(int l, int t, int r, int b) { return Emr{RECTANGLE, {l, t, r, b}}; }
// The path starts at the lower left corner, goes up, round to the right, and repeats the first
// point to close. Logical (10, 40) lands on y = 1000 - 40 = 960, logical (30, 20) on y = 980.
const char kRect[] = "10,960/0c 10,980/44 30,980/44 30,960/44 10,960/4c";  // Rect(10, 20, 30, 40)

// Packs 16-bit values for Emr::extra, since each entry in words would take 32 bits. A negative
// value keeps its two's complement bits: -5 is stored as FFFB, and the player has to sign-extend
// it.
Bytes Points16(std::vector<int16_t> v) {
  Bytes b;
  for (int16_t x : v) Add16(b, static_cast<uint16_t>(x));
  return b;
}

// A STRETCHDIBITS of a 2 x 2 red DIB into (0, 0)-(100, 100) from the source
// (0, 0, cx, cy).
Emr StretchDib(int cx, int cy) {
  // The offsets in the record count from its start: 8 bytes of type and size plus 18 words of 4
  // bytes put the DIB header at 80, and its 40 bytes put the pixels at 120. The 2 x 2 DIB has 56
  // bytes, so cbBits is 16. Adding or removing a word means changing both offsets.
  const Bytes dib = Dib24(2, 2);
  // Fields after the type and size: bounds, xDest, yDest, xSrc, ySrc, cxSrc,
  // cySrc, offBmi, cbBmi, offBits, cbBits, usage, rop, cxDest, cyDest.
  return Emr{STRETCHDIBITS, {0, 0, 100, 100, 0, 0, 0, 0, cx, cy, 80, 40, 120, static_cast<int32_t>(dib.size() - 40), 0,
                             0x00CC0020, 100, 100},
             dib};
}

// One image and all that it must produce. The calls are complete recorded lines in order, so an
// extra, missing or reordered call fails the row. The result is the handle form's: 0 when playback
// ran to its end, 1 when it stopped at a record.
struct EmfRow {
  const char* what;
  std::vector<Emr> records;
  std::vector<std::string> calls;
  int32_t result;
};

// Builds a line in the form OnPath writes, so the spacing here has to follow OnPath.
const std::string P(const std::string& fill, const std::string& outline, const std::string& points) {
  return "path " + fill + " " + outline + " " + points;
}

// Each row is an image of its own and so starts from the default pen, brush and mapping. Many rows
// end in Rect(10, 20, 30, 40) as a probe: its line shows which pen and brush are selected by then,
// or that a skipped record did not end the playback. Where the result is 1, a missing probe line
// shows that nothing after the stop was played. Colours in the records have red in the low byte,
// so 0x0000FF is expected as Fff0000.
TEST(EmfRecords, EachRecordMakesItsCalls) {
  const std::string E = kEmfPen;
  // The fill of the default white brush; F- in a row means that the shape is drawn without a fill.
  const std::string W = "Fffffff";
  // Some expected numbers, worked out. The ellipse has radius 256 around (256, 744), and its
  // control points lie 0.5523 x 256 = 141 from the axes, as in 256 + 141 = 397. The MM_TEXT row
  // maps one unit to 100 across and 50 down, so y = 1 lands on 950. The red cross over white is
  // one fifth red: 255 x 0.8 = 204, hex cc. The stretched DIB spreads 2 pixels over 100 units,
  // hence 50 in the matrix, and its lower edge is at 1000 - 100 = 900.
  const EmfRow rows[] = {
      {"polygon: closed and filled", {{POLYGON, {0, 0, 0, 0, 3, 10, 20, 30, 20, 30, 40}}},
       {P(W, E, "10,980/0c 30,980/44 30,960/4c")}, 0},
      {"polyline: never filled", {{POLYLINE, {0, 0, 0, 0, 3, 10, 20, 30, 20, 30, 40}}},
       {P("F-", E, "10,980/04 30,980/44 30,960/44")}, 0},
      {"polyline16: sign-extended points", {{POLYLINE16, {0, 0, 0, 0, 2}, Points16({-5, 10, 7, -20})}},
       {P("F-", E, "-5,990/04 7,1020/44")}, 0},
      {"polypolygon: one path of closed figures",
       {{POLYPOLYGON, {0, 0, 0, 0, 2, 5, 3, 2, 0, 0, 10, 0, 10, 10, 20, 20, 30, 30}}},
       {P(W, E, "0,1000/0c 10,1000/44 10,990/4c 20,980/0c 30,970/4c")}, 0},
      {"polypolygon whose counts miss the points is skipped",
       {{POLYPOLYGON, {0, 0, 0, 0, 2, 5, 3, 3, 0, 0, 10, 0, 10, 10, 20, 20, 30, 30}}, Rect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
      {"polygon counting more points than it holds is skipped",
       {{POLYGON, {0, 0, 0, 0, 1000, 10, 20, 30, 20, 30, 40}}, Rect(10, 20, 30, 40)}, {P(W, E, kRect)}, 0},
      {"polygon of no points draws nothing", {{POLYGON, {0, 0, 0, 0, 0}}}, {}, 0},
      {"lineto from the current position", {{MOVETOEX, {5, 5}}, {LINETO, {15, 5}}},
       {P("F-", E, "5,995/04 15,995/44")}, 0},
      {"rectangle", {Rect(10, 20, 30, 40)}, {P(W, E, kRect)}, 0},
      {"roundrect corners are 40 wide and 20 high", {{ROUNDRECT, {0, 0, 100, 50, 40, 20}}},
       {P(W, E,
          "40,1000/0c 60,1000/44 82,1000/c0 100,991/c0 100,980/84 100,970/44 100,959/c0 82,950/c0 60,950/84 "
          "40,950/44 18,950/c0 0,959/c0 0,970/84 0,980/44 0,991/c0 18,1000/c0 40,1000/8c")},
       0},
      {"ellipse: 15 points, lone centres around four quarters", {{ELLIPSE, {0, 0, 512, 512}}},
       {P(W, E,
          "256,744/04 512,744/0c 512,603/c0 397,488/c0 256,488/84 115,488/c0 0,603/c0 0,744/84 0,885/c0 "
          "115,1000/c0 256,1000/84 397,1000/c0 512,885/c0 512,744/8c 256,744/04")},
       0},
      {"arc from the right to the top covers the upper-right quarter",
       {{ARC, {0, 0, 512, 512, 512, 256, 256, 0}}},
       {P("F-", E, "256,744/04 256,1000/04 397,1000/c0 512,885/c0 512,744/84 256,744/04")}, 0},
      {"chord closes along its chord", {{CHORD, {0, 0, 512, 512, 512, 256, 256, 0}}},
       {P(W, E, "256,744/0c 256,1000/04 397,1000/c0 512,885/c0 512,744/84 256,1000/4c")}, 0},
      {"pie closes through the centre", {{PIE, {0, 0, 512, 512, 512, 256, 256, 0}}},
       {P(W, E, "256,744/0c 256,1000/04 397,1000/c0 512,885/c0 512,744/84 256,744/4c")}, 0},
      {"arc of an empty box draws nothing", {{ARC, {0, 0, 0, 512, 512, 256, 256, 0}}}, {}, 0},
      {"hatched cross in red over opaque white",
       {{SETBKMODE, {2}}, {CREATEBRUSH, {1, 2, 0x0000FF, 4}}, {SELECTOBJECT, {1}}, Rect(10, 20, 30, 40)},
       {P("Fffcccc", E, kRect)}, 0},
      {"hatched brush over a transparent background fills nothing",
       {{SETBKMODE, {1}}, {CREATEBRUSH, {1, 2, 0x0000FF, 4}}, {SELECTOBJECT, {1}}, Rect(10, 20, 30, 40)},
       {P("F-", E, kRect)}, 0},
      {"dashed pen 3 wide", {{CREATEPEN, {1, 1, 3, 0, 0x00FF00}}, {SELECTOBJECT, {1}}, Rect(10, 20, 30, 40)},
       {P(W, "O36 w3 00ff00 d5,5", kRect)}, 0},
      {"stock null pen", {{SELECTOBJECT, {kStock + 8}}, Rect(10, 20, 30, 40)}, {P(W, "O1", kRect)}, 0},
      {"polygon with the stock null brush is outlined only",
       {{SELECTOBJECT, {kStock + 5}}, {POLYGON, {0, 0, 0, 0, 3, 10, 20, 30, 20, 30, 40}}},
       {P("F-", E, "10,980/0c 30,980/44 30,960/4c")}, 0},
      // The creation record names the slot: a lower free slot is not taken,
      // and selecting the freed number changes nothing.
      {"a creation index is followed though a lower slot is free",
       {{CREATEPEN, {1, 0, 1, 0, 0}},
        {CREATEBRUSH, {2, 0, 0xFF0000, 0}},
        {EXTCREATEFONT, {3, 20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {DELETEOBJECT, {2}},
        {CREATEBRUSH, {4, 0, 0x0000FF, 0}},
        {SELECTOBJECT, {4}},
        Rect(10, 20, 30, 40),
        {SELECTOBJECT, {2}},
        Rect(10, 20, 30, 40)},
       {P("Fff0000", E, kRect), P("Fff0000", E, kRect)}, 0},
      // A writer that never reuses a number: every object keeps its own.
      {"numbers that are never reused select their own objects",
       {{CREATEPEN, {1, 0, 2, 0, 0x0000FF}},
        {SELECTOBJECT, {1}},
        {CREATEBRUSH, {2, 0, 0x00FF00, 0}},
        {SELECTOBJECT, {2}},
        Rect(10, 20, 30, 40),
        {DELETEOBJECT, {1}},
        {DELETEOBJECT, {2}},
        {CREATEBRUSH, {3, 0, 0xFF0000, 0}},
        {SELECTOBJECT, {3}},
        {CREATEPEN, {4, 0, 3, 0, 0x00FF00}},
        {SELECTOBJECT, {4}},
        Rect(10, 20, 30, 40)},
       {P("F00ff00", "O34 w2 ff0000", kRect), P("F0000ff", "O34 w3 00ff00", kRect)}, 0},
      {"a stock pen takes a slot and shifts the indices",
       {{SELECTOBJECT, {kStock + 7}}, {CREATEBRUSH, {1, 0, 0x00FF00, 0}}, {SELECTOBJECT, {1}}, Rect(10, 20, 30, 40)},
       {P("F00ff00", "O34 w1 000000", kRect)}, 0},
      // Producers that reuse freed indices last-in first-out write the
      // index they will select: a free slot of that number is taken.
      {"a creation index naming a free slot is followed",
       {{CREATEPEN, {1, 0, 1, 0, 0}},
        {CREATEBRUSH, {2, 0, 0x0000FF, 0}},
        {DELETEOBJECT, {1}},
        {DELETEOBJECT, {2}},
        {CREATEBRUSH, {2, 0, 0x00FF00, 0}},
        {CREATEBRUSH, {1, 0, 0xFF0000, 0}},
        {SELECTOBJECT, {2}},
        Rect(10, 20, 30, 40),
        {SELECTOBJECT, {1}},
        Rect(10, 20, 30, 40)},
       {P("F00ff00", E, kRect), P("F0000ff", E, kRect)}, 0},
      {"a creation index past the end grows the table when no slot is free",
       {{CREATEBRUSH, {3, 0, 0x00FF00, 0}}, {SELECTOBJECT, {3}}, Rect(10, 20, 30, 40), {SELECTOBJECT, {1}},
        Rect(10, 20, 30, 40)},
       {P("F00ff00", E, kRect), P("F00ff00", E, kRect)}, 0},
      {"a creation index after a stock selection counts the stock slot",
       {{SELECTOBJECT, {kStock + 7}}, {CREATEBRUSH, {2, 0, 0x00FF00, 0}}, {SELECTOBJECT, {2}}, Rect(10, 20, 30, 40)},
       {P("F00ff00", "O34 w1 000000", kRect)}, 0},
      {"creation indices at or above the header's handle count are not followed",
       {{CREATEBRUSH, {10, 0, 0x00FF00, 0}}, {CREATEBRUSH, {kStock + 2, 0, 0x0000FF, 0}}, {SELECTOBJECT, {1}},
        Rect(10, 20, 30, 40), {SELECTOBJECT, {2}}, Rect(10, 20, 30, 40), {SELECTOBJECT, {10}}, Rect(10, 20, 30, 40)},
       {P("F00ff00", E, kRect), P("Fff0000", E, kRect)}, 1},
      {"selecting past the table stops", {{SELECTOBJECT, {5}}, Rect(10, 20, 30, 40)}, {}, 1},
      {"MM_TEXT on a 100 x 50 viewport gives a 1 x 1 window",
       {{SETVIEWPORTEXTEX, {100, 50}}, {SETMAPMODE, {1}}, Rect(0, 0, 1, 1)},
       {P(W, E, "0,950/0c 0,1000/44 100,1000/44 100,950/44 0,950/4c")}, 0},
      {"a window extent of 0 draws nothing until it is usable",
       {{SETWINDOWEXTEX, {0, 1000}}, Rect(10, 20, 30, 40), {SETWINDOWEXTEX, {1000, 1000}}, Rect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
      {"a scale with a denominator of 0 is ignored", {{SCALEWINDOWEXTEX, {2, 0, 1, 1}}, Rect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
      {"RESTOREDC -2 stops", {{SAVEDC, {}}, {RESTOREDC, {-2}}, Rect(10, 20, 30, 40)}, {}, 1},
      {"RESTOREDC 1 after three saves restores the first and empties the stack",
       {{SAVEDC, {}},
        {CREATEBRUSH, {1, 0, 0x0000FF, 0}},
        {SELECTOBJECT, {1}},
        {SAVEDC, {}},
        {SAVEDC, {}},
        {RESTOREDC, {1}},
        Rect(10, 20, 30, 40),
        {RESTOREDC, {4}},
        Rect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 1},
      {"BITBLT stops", {{BITBLT, {0, 0, 0, 0}}, Rect(10, 20, 30, 40)}, {}, 1},
      {"a second header stops", {{EMR_HEADER, {0, 0, 0, 0}}, Rect(10, 20, 30, 40)}, {}, 1},
      {"stretched DIB", {StretchDib(2, 2)}, {"bitmap k5 F- (0,2,2,0) (0,2,2,0) m[50 0 0 0 50 900] 2x2"}, 0},
      {"a source of width 0 draws nothing", {StretchDib(0, 2), Rect(10, 20, 30, 40)}, {P(W, E, kRect)}, 0},
  };
  for (const EmfRow& row : rows) {
    Lines lines;
    const int32_t r = PlayEmf(EmfImage(row.records), &lines);
    EXPECT_EQ(r, row.result) << row.what;
    // An empty list of calls joins to an empty string, so such a row demands that nothing at all
    // was drawn.
    EXPECT_EQ(Join(lines), Join(row.calls)) << row.what;
  }
}

// The header's bounds box, from its own corner, fills the target wherever
// the target lies: a target away from (0, 0) gives the same picture moved,
// and bounds that start elsewhere than (0, 0) start at the target's corner.
TEST(EmfRecords, HeaderBoundsFillTheTargetFromTheirCorner) {
  struct Row {
    const char* what;
    RECT bounds;  // the header's (left, top, right, bottom)
    RECT target;
    Emr shape;
    const char* points;
  };
  // A point lands at target.left + (x - bounds.left) * scale and target.top - (y - bounds.top) *
  // scale. In the last row 500 units of bounds fill a target of 1000, so the scale is 2: logical
  // (110, 120) goes to 100 + 10 * 2 = 120 and 1050 - 20 * 2 = 1010.
  const Row rows[] = {
      {"target at (0, 0)", {0, 0, 1000, 1000}, kTarget, Rect(10, 20, 30, 40), kRect},
      {"target at (100, 50): the same picture moved", {0, 0, 1000, 1000}, {100, 1050, 1100, 50}, Rect(10, 20, 30, 40),
       "110,1010/0c 110,1030/44 130,1030/44 130,1010/44 110,1010/4c"},
      {"target at negative corner", {0, 0, 1000, 1000}, {-300, 700, 700, -300}, Rect(10, 20, 30, 40),
       "-290,660/0c -290,680/44 -270,680/44 -270,660/44 -290,660/4c"},
      {"bounds from (-10, -10): their corner at the target's", {-10, -10, 990, 990}, kTarget, Rect(-10, -10, 30, 40),
       "0,950/0c 0,1000/44 40,1000/44 40,950/44 0,950/4c"},
      {"bounds from (100, 100), half the size, onto a moved target", {100, 100, 600, 600}, {100, 1050, 1100, 50},
       Rect(110, 120, 130, 140), "120,970/0c 120,1010/44 160,1010/44 160,970/44 120,970/4c"},
  };
  for (const Row& row : rows) {
    // The window follows the target's size, as the defaults make it.
    const int32_t w = row.target.right - row.target.left, h = row.target.top - row.target.bottom;
    // Equal window and viewport extents map one to one, which leaves the bounds and the target as
    // the only things that scale or move the shape.
    Bytes image = EmfImage({{SETWINDOWEXTEX, {w, h}}, {SETVIEWPORTEXTEX, {w, h}}, row.shape});
    // Replaces the bounds that EmfImage wrote at bytes 8 to 23 of the header; a negative corner
    // keeps its bits through the cast.
    Put32(image, 8, static_cast<uint32_t>(row.bounds.left));
    Put32(image, 12, static_cast<uint32_t>(row.bounds.top));
    Put32(image, 16, static_cast<uint32_t>(row.bounds.right));
    Put32(image, 20, static_cast<uint32_t>(row.bounds.bottom));
    Lines lines;
    EXPECT_EQ(PlayEmf(image, &lines, row.target), 0) << row.what;
    EXPECT_EQ(Join(lines), Join({P("Fffffff", kEmfPen, row.points)})) << row.what;
  }
}

// A DIB behind its rows reaching past the record is skipped.
TEST(EmfRecords, BitmapRowsPastTheRecordAreSkipped) {
  Emr cut = StretchDib(2, 2);
  // Drops 8 bytes, one of the two pixel rows. EmfImage computes the record size from what is left,
  // so the record itself is well formed and only the DIB's rows reach past its end.
  cut.extra.resize(cut.extra.size() - 8);
  cut.words[13] = 16;  // cbBits still says 16
  Lines lines;
  // Skipping is not stopping: the result stays 0 and the rectangle after the bitmap is drawn.
  EXPECT_EQ(PlayEmf(EmfImage({cut, Rect(10, 20, 30, 40)}), &lines), 0);
  EXPECT_EQ(Join(lines), Join({P("Fffffff", kEmfPen, kRect)}));
}

// WMF functions used below.
enum : uint16_t {
  W_SAVEDC = 0x001E, W_RESTOREDC = 0x0127, W_SETRELABS = 0x0105, W_SETWINDOWEXT = 0x020C, W_SCALEWINDOWEXT = 0x0410,
  W_LINETO = 0x0213, W_MOVETO = 0x0214, W_ELLIPSE = 0x0418, W_RECTANGLE = 0x041B, W_ROUNDRECT = 0x061C,
  W_PATBLT = 0x061D, W_BITBLT = 0x0922, W_POLYGON = 0x0324, W_POLYLINE = 0x0325, W_SELECTOBJECT = 0x012D,
  W_POLYPOLYGON = 0x0538, W_DIBSTRETCHBLT = 0x0B41, W_DIBPATTERN = 0x0142, W_DELETEOBJECT = 0x01F0,
  W_CREATEPEN = 0x02FA, W_CREATEBRUSH = 0x02FC, W_ARC = 0x0817,
};

// WMF stores parameters last to first, so the arguments are turned round here.
Wmr WRect(int l, int t, int r, int b) { return Wmr{W_RECTANGLE, {b, r, t, l}}; }
// The raster operation comes first, low word before high word: 0x00F00021 is stored as 0x0021,
// 0x00F0. The box follows in reverse as height, width, y, x.
Wmr PatBlt(uint32_t rop, int x, int y, int w, int h) {
  return Wmr{W_PATBLT, {static_cast<int32_t>(rop & 0xFFFF), static_cast<int32_t>(rop >> 16), h, w, y, x}};
}
// Style 0 for a solid brush, the colour as low and high word, then hatch 0. Red, 0x0000FF, becomes
// the words 0x00FF and 0.
Wmr Brush(uint32_t colour) {
  return Wmr{W_CREATEBRUSH, {0, static_cast<int32_t>(colour & 0xFFFF), static_cast<int32_t>(colour >> 16), 0}};
}
// A pattern brush: the usage word, then a 24-bit 8 x 8 DIB of one colour.
Wmr Pattern(int usage, uint8_t blue, uint8_t green, uint8_t red) {
  // A usage of 0 means that the DIB's colours are RGB values, 1 that they are palette indices. The
  // rows below expect the average colour for 0 and plain white for 1, although the pixels are the
  // same.
  return Wmr{W_DIBPATTERN, {3, usage}, Dib24(8, 8, blue, green, red)};
}

// A 2 x 2 DIB without its last 8-byte row: 48 of 56 bytes, while its header still announces two
// rows.
Bytes CutDib() {
  Bytes b = Dib24(2, 2);
  b.resize(b.size() - 8);
  return b;
}

// The fields mean what they do in EmfRow, with the result taken from WmfPlayHandle.
struct WmfRow {
  const char* what;
  std::vector<Wmr> records;
  std::vector<std::string> calls;
  int32_t result;
};

// The last rectangle of a row is a probe, as in the EMF rows. Object numbers work differently: a
// WMF creation record carries no number, and the new object takes a free slot counted from 0, so
// the first brush or pen of a row is selected as 0. MOVETO and LINETO store y before x, but the
// points of polygons and polylines are stored x before y.
TEST(WmfRecords, EachRecordMakesItsCalls) {
  const std::string E = kWmfPen;
  const std::string W = "Fffffff";
  // Some expected numbers, worked out. The PATBLT box at (10, 10), 20 x 20, spans x 10 to 30 and y
  // 990 down to 970. Two relative lines of 10 end at 20, because each starts where the last one
  // ended. A polygon's y of -40 lands above the target at 1000 + 40 = 1040. The stretched DIB has
  // the same matrix as in the EMF row, but the white background as its fill instead of F-. A
  // window extent of 0 suppresses the drawing, yet the playback runs to its end with result 0.
  const WmfRow rows[] = {
      {"rectangle", {WRect(10, 20, 30, 40)}, {P(W, E, kRect)}, 0},
      {"polygon coordinates are signed 16-bit", {{W_POLYGON, {3, 10, 20, 30, 20, -30, -40}}},
       {P(W, E, "10,980/0c 30,980/44 -30,1040/4c")}, 0},
      {"polyline", {{W_POLYLINE, {2, 0, 0, 10, 10}}}, {P("F-", E, "0,1000/04 10,990/44")}, 0},
      {"polypolygon", {{W_POLYPOLYGON, {2, 3, 2, 0, 0, 10, 0, 10, 10, 20, 20, 30, 30}}},
       {P(W, E, "0,1000/0c 10,1000/44 10,990/4c 20,980/0c 30,970/4c")}, 0},
      {"polygon counting more points than it holds is skipped", {{W_POLYGON, {9, 10, 20}}, WRect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
      {"relative lineto twice ends 20 right of the start",
       {{W_MOVETO, {0, 0}}, {W_SETRELABS, {2}}, {W_LINETO, {0, 10}}, {W_LINETO, {0, 10}}},
       {P("F-", E, "0,1000/04 10,1000/44"), P("F-", E, "10,1000/04 20,1000/44")}, 0},
      {"roundrect corners are 40 wide and 20 high", {{W_ROUNDRECT, {20, 40, 50, 100, 0, 0}}},
       {P(W, E,
          "40,1000/0c 60,1000/44 82,1000/c0 100,991/c0 100,980/84 100,970/44 100,959/c0 82,950/c0 60,950/84 "
          "40,950/44 18,950/c0 0,959/c0 0,970/84 0,980/44 0,991/c0 18,1000/c0 40,1000/8c")},
       0},
      {"arc from the right to the top", {{W_ARC, {0, 256, 256, 512, 512, 512, 0, 0}}},
       {P("F-", E, "256,744/04 256,1000/04 397,1000/c0 512,885/c0 512,744/84 256,744/04")}, 0},
      {"PATBLT with DSTINVERT draws nothing and goes on", {PatBlt(0x00550009, 10, 10, 20, 20), WRect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
      {"PATBLT PATCOPY fills with the brush, no outline", {PatBlt(0x00F00021, 10, 10, 20, 20)},
       {P(W, "O1", "10,970/0c 10,990/44 30,990/44 30,970/44 10,970/4c")}, 0},
      {"PATBLT BLACKNESS keeps the fill type, black", {PatBlt(0x00000042, 10, 10, 20, 20)},
       {P("F000000", "O1", "10,970/0c 10,990/44 30,990/44 30,970/44 10,970/4c")}, 0},
      {"PATBLT WHITENESS with a red brush is white",
       {Brush(0x0000FF), {W_SELECTOBJECT, {0}}, PatBlt(0x00FF0062, 10, 10, 20, 20)},
       {P(W, "O1", "10,970/0c 10,990/44 30,990/44 30,970/44 10,970/4c")}, 0},
      {"a pattern brush of palette indices is solid white",
       {Pattern(1, 0, 0, 255), {W_SELECTOBJECT, {0}}, WRect(10, 20, 30, 40)}, {P(W, E, kRect)}, 0},
      {"a pattern brush of RGB pixels is their average",
       {Pattern(0, 0, 0, 255), {W_SELECTOBJECT, {0}}, WRect(10, 20, 30, 40)}, {P("Fff0000", E, kRect)}, 0},
      {"null pen", {{W_CREATEPEN, {5, 1, 0, 0, 0}}, {W_SELECTOBJECT, {0}}, WRect(10, 20, 30, 40)},
       {P(W, "O1", kRect)}, 0},
      {"delete then create reuses the slot",
       {Brush(0xFF0000), {W_DELETEOBJECT, {0}}, Brush(0x00FF00), {W_SELECTOBJECT, {0}}, WRect(10, 20, 30, 40)},
       {P("F00ff00", E, kRect)}, 0},
      {"selecting past the table stops", {{W_SELECTOBJECT, {3}}, WRect(10, 20, 30, 40)}, {}, 1},
      {"RESTOREDC with nothing saved stops", {{W_RESTOREDC, {-1}}, WRect(10, 20, 30, 40)}, {}, 1},
      {"SAVEDC then RESTOREDC -1 brings the brush back",
       {{W_SAVEDC, {}}, Brush(0x0000FF), {W_SELECTOBJECT, {0}}, {W_RESTOREDC, {-1}}, WRect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
      {"BITBLT stops", {{W_BITBLT, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, WRect(10, 20, 30, 40)}, {}, 1},
      {"a window extent of 0 draws nothing", {{W_SETWINDOWEXT, {1000, 0}}, WRect(10, 20, 30, 40)}, {}, 0},
      {"a scale with a denominator of 0 is ignored", {{W_SCALEWINDOWEXT, {0, 1, 0, 2}}, WRect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
      {"stretched DIB: a white background fill",
       {{W_DIBSTRETCHBLT, {0x0020, 0x00CC, 2, 2, 0, 0, 100, 100, 0, 0}, Dib24(2, 2)}},
       {"bitmap k5 Fffffff (0,2,2,0) (0,2,2,0) m[50 0 0 0 50 900] 2x2"}, 0},
      {"a bitmap record whose rows reach past it is skipped",
       {{W_DIBSTRETCHBLT, {0x0020, 0x00CC, 2, 2, 0, 0, 100, 100, 0, 0}, CutDib()},
        WRect(10, 20, 30, 40)},
       {P(W, E, kRect)}, 0},
  };
  for (const WmfRow& row : rows) {
    Lines lines;
    const int32_t r = PlayWmf(WmfImage(row.records), &lines);
    // Both checks are EXPECTs, so a failing row does not hide the rows after it, and the row's
    // name tells which one failed.
    EXPECT_EQ(r, row.result) << row.what;
    EXPECT_EQ(Join(lines), Join(row.calls)) << row.what;
  }
}

}  // namespace
