// The complex-object filter's path road: capability questions, grouped
// emulation, relative tiles, fountains under a clip and the grey fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/user/headless.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxpsimport.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxrecords.h"

namespace {

// The warning names the PostScript interpreter (only the name when no
// resource library gives the text around it).
inline bool NamesThePlayer(const std::string& text) {
  // The blanks on both sides keep the name from matching as part of a longer word.
  const std::string name = kUdxPsImportPlayerName;
  return text == name || text.find(" " + name + " ") != std::string::npos;
}


// Stands in for a device whose abilities are the numbers in caps. It records each capability
// question with its argument, and adds a short mark to log for each group, clip or drawing call,
// so a test can compare the whole order of calls as one string: "G(Cpppc/)" is a group holding a
// path clip, three polygons and the clip's removal.
class CapDevice : public UdxDriver {
 public:
  CapDevice() : UdxDriver(nullptr) {}
  int32_t QueryCapability(int32_t cap, const void* arg) override {
    // The argument is kept as a bare address, for comparison by identity only.
    asked.push_back({cap, arg});
    return caps.count(cap) ? 1 : 0;
  }
  // The comma operator appends the mark first and then returns 0, the success code.
  int32_t BeginGroup() override { return log += "G(", 0; }
  int32_t EndGroup() override { return log += ")", 0; }
  int32_t AddClipRegion(const UdxClipRegion* r, int32_t, int32_t) override {
    // A capital C is a path clip, a small c one of the other kinds.
    log += r->kind == UDX_CLIP_PATH ? "C" : "c";
    return 0;
  }
  int32_t RemoveLastClipRegion() override { return log += "c/", 0; }
  int32_t DrawPath(const UdxStyle* s, int32_t, const POINT*, const BYTE*, const RECT*, RECT*) override {
    log += "P";
    // Copied, because the filter may pass a rewritten fill of its own that need not outlive the
    // call. Without a style or fill the earlier copy stays.
    if (s && s->fill) fill = *s->fill;
    return 0;
  }
  int32_t FillPathColour(const POINT*, const BYTE*, int32_t, const ColourRecord* c) override {
    log += "F";
    colour = *c;
    return 0;
  }
  int32_t FillPolygons(const POINT*, int32_t, const ColourRecord*) override { return log += "p", 0; }
  int32_t StrokePathColour(const POINT*, const BYTE*, int32_t, const ColourRecord*) override { return log += "S", 0; }
  int32_t StrokePolyline(const POINT*, int32_t, const ColourRecord*) override { return log += "s", 0; }
  std::set<int> caps;
  std::vector<std::pair<int, const void*>> asked;
  std::string log;
  FillRecord fill{};
  ColourRecord colour{};
};

POINT kTri[4] = {{0, 0}, {1000, 0}, {0, 1000}, {0, 0}};
BYTE kClosed[4] = {0x08, 0x40, 0x40, 0x48};
// The last point repeats the first here too, but no type has the 0x08 bit. The types, not the
// coordinates, make the path open.
BYTE kOpen[4] = {0x00, 0x40, 0x40, 0x40};
RECT kBounds = {0, 1000, 1000, 0};

// True only if the question came with this very object, so a copy with equal contents does not
// count.
bool Asked(const CapDevice& d, int cap, const void* arg) {
  for (auto& a : d.asked)
    if (a.first == cap && a.second == arg) return true;
  return false;
}

TEST(ComplexFilter, AsksWithTheFillAndOutlineAndPassesWhatTheDeviceDraws) {
  CapDevice dev;
  // Capability 5 is asked about the fill and 18 about the outline. With both granted the path goes
  // on whole.
  dev.caps = {5, 18};
  UdxComplexObjectFilter f(nullptr, &dev);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  UdxStyle style{&fill, &outline, nullptr, 0, 0};
  EXPECT_EQ(f.DrawPath(&style, 4, kTri, kClosed, &kBounds, nullptr), 0);
  EXPECT_TRUE(Asked(dev, 5, &fill));
  EXPECT_TRUE(Asked(dev, 18, &outline));
  // A lone P: no group is opened when nothing needs emulation.
  EXPECT_EQ(dev.log, "P");
  f.SetNext(nullptr);
}

TEST(ComplexFilter, RefusedOutlineWithoutFillIsAGroupOfTheStrokedOutline) {
  CapDevice dev;
  // Without 18 the outline has to be emulated, although there is no fill at all.
  dev.caps = {5, 15};
  UdxComplexObjectFilter f(nullptr, &dev);
  OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  outline.width = 50;
  UdxStyle style{nullptr, &outline, nullptr, 0, 0};
  EXPECT_EQ(f.DrawPath(&style, 4, kTri, kClosed, &kBounds, nullptr), 0);
  // The group marks alone make three characters, so this only guards the reads of front and back.
  // That something was painted between them is checked last.
  ASSERT_GE(dev.log.size(), 3u);
  EXPECT_EQ(dev.log.front(), 'G');
  EXPECT_EQ(dev.log.back(), ')');
  EXPECT_EQ(dev.log.find('P'), std::string::npos);
  EXPECT_NE(dev.log.find_first_of("pFSs"), std::string::npos) << dev.log;
  f.SetNext(nullptr);
}

TEST(ComplexFilter, OpenPathWithAnEmulatedFillDrawsOnlyItsOutline) {
  CapDevice dev;
  // Capability 5 is missing, so the fill is emulated.
  dev.caps = {15, 18};
  UdxComplexObjectFilter f(nullptr, &dev);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  EXPECT_EQ(f.DrawPath(&style, 4, kTri, kOpen, &kBounds, nullptr), 0);
  // The open path is not filled and the style has no outline, so the group stays empty and the
  // call still succeeds.
  EXPECT_EQ(dev.log, "G()");
  f.SetNext(nullptr);
}

// With relative set, width and height are percentages of the object's bounds. Otherwise they are
// absolute sizes.
FillRecord Pattern(int type, int w, int h, bool relative) {
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, type);
  FillSetI32(&f, FILL_OFF_CELL_WIDTH, w);
  FillSetI32(&f, FILL_OFF_CELL_HEIGHT, h);
  if (relative) f.bytes[FILL_OFF_TILE_FLAGS] |= UDX_TILE_RELATIVE;
  return f;
}

TEST(ComplexFilter, PercentTilesArriveAbsoluteWithoutCapability22) {
  for (bool has22 : {false, true}) {
    CapDevice dev;
    dev.caps = {5, 18};
    if (has22) dev.caps.insert(22);
    UdxComplexObjectFilter f(nullptr, &dev);
    FillRecord fill = Pattern(FILL_VECTOR, 25, 50, true);
    FillRecord before = fill;
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    // 800 wide and 400 high: 25 percent of the width and 50 percent of the height both give 200.
    RECT b = {0, 400, 800, 0};
    EXPECT_EQ(f.DrawPath(&style, 4, kTri, kClosed, &b, nullptr), 0);
    EXPECT_TRUE(Asked(dev, 22, &fill));
    EXPECT_EQ(FillGetI32(&dev.fill, FILL_OFF_CELL_WIDTH), has22 ? 25 : 200);
    EXPECT_EQ(FillGetI32(&dev.fill, FILL_OFF_CELL_HEIGHT), has22 ? 50 : 200);
    // The flag has to go together with the conversion, or 200 would be read as a percentage.
    EXPECT_EQ((dev.fill.bytes[FILL_OFF_TILE_FLAGS] & UDX_TILE_RELATIVE) != 0, has22);
    // The conversion is made on a copy, so the caller's fill keeps its percentages.
    EXPECT_EQ(std::memcmp(&fill, &before, sizeof fill), 0);
    f.SetNext(nullptr);
  }
}

TEST(ComplexFilter, FountainsAreBandsUnderAPathClipAndUnknownKindsDrawNothing) {
  CapDevice dev;
  // Capability 3, path clipping, is not granted. A fountain still gets its path clip, unlike the
  // pattern fills in the next test, which turn grey.
  dev.caps = {18};
  UdxComplexObjectFilter f(nullptr, &dev);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&fill, FOUNT_OFF_SUBTYPE, FOUNTAIN_LINEAR);
  FillSetI16(&fill, FOUNT_OFF_STEPS, 3);
  FillSetI16(&fill, FOUNT_OFF_COLOURCOUNT, 2);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  EXPECT_EQ(f.DrawPath(&style, 4, kTri, kClosed, &kBounds, nullptr), 0);
  // Three steps give three polygons between setting and removing the clip.
  EXPECT_EQ(dev.log, "G(Cpppc/)");
  dev.log.clear();
  FillSetI16(&fill, FOUNT_OFF_SUBTYPE, 7);
  EXPECT_EQ(f.DrawPath(&style, 4, kTri, kClosed, &kBounds, nullptr), 0);
  // An unknown subtype is found only after the clip is set, so the clip and the group are still
  // closed properly and the call returns 0.
  EXPECT_EQ(dev.log, "G(Cc/)");
  f.SetNext(nullptr);
}

TEST(ComplexFilter, FillsWithoutPathClippingBecomeGrey) {
  for (int type : {FILL_POSTSCRIPT, FILL_MONOBITMAP1, FILL_MONOBITMAP2, FILL_COLORBITMAP, FILL_VECTOR,
                   FILL_TEXTURE}) {
    SCOPED_TRACE(type);
    CapDevice dev;
    dev.caps = {18};
    UdxComplexObjectFilter f(nullptr, &dev);
    FillRecord fill = Pattern(type, 10, 10, false);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    EXPECT_EQ(f.DrawPath(&style, 4, kTri, kClosed, &kBounds, nullptr), 0);
    // One colour fill of the path itself replaces the pattern, with no clip needed.
    EXPECT_EQ(dev.log, "G(F)");
    EXPECT_EQ(dev.colour.model, CLR_MODEL_RGB);
    EXPECT_EQ(dev.colour.paletteType, 5);
    EXPECT_EQ(dev.colour.c[0], 128);
    EXPECT_EQ(dev.colour.c[1], 128);
    EXPECT_EQ(dev.colour.c[2], 128);
    f.SetNext(nullptr);
  }
}

// With path clipping but no import library, a PostScript fill shows the
// warning and is painted grey.
TEST(ComplexFilter, PostScriptFillWithoutTheImportLibraryWarnsAndPaintsGrey) {
  // Supplies a name and a body for the fill's procedure, whatever number is asked for.
  UdxPsProcHooks hooks{[](int32_t, UdxPsProcedure* p) -> int32_t {
    std::snprintf(p->name, sizeof p->name, "Fill");
    std::snprintf(p->body, sizeof p->body, "/Fill {} def");
    return 1;
  }};
  UdxSetPsProcHooks(&hooks);
  // Starts the count of message boxes from zero, so boxes left by earlier tests are not taken for
  // this one's.
  HeadlessClearMessageBoxes();
  CapDevice dev;
  dev.caps = {3, 18};
  UdxComplexObjectFilter f(nullptr, &dev);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  EXPECT_EQ(f.DrawPath(&style, 4, kTri, kClosed, &kBounds, nullptr), 0);
  // The clip is set for the import and removed again when that fails. The grey fill comes after
  // it, painting the path directly.
  EXPECT_EQ(dev.log, "G(Cc/F)");
  EXPECT_EQ(dev.colour.c[0], 128);
  int warnings = 0;
  for (const auto& m : HeadlessMessageBoxes())
    if (NamesThePlayer(m.text)) ++warnings;
  EXPECT_EQ(warnings, 1);
  // The hooks are a local object registered globally, so they are taken out before the test ends.
  UdxSetPsProcHooks(nullptr);
  f.SetNext(nullptr);
}

}  // namespace

namespace {

// Adds the text calls to the log. In these logs a small s is a character style, and D is followed
// by the number of characters in the call.
class TextDevice : public CapDevice {
 public:
  int32_t BeginTextGroup(const UdxStyle*, const XfMatrix*, const RECT*) override { return log += "T(", 0; }
  int32_t EndTextGroup() override { return log += ")T", 0; }
  int32_t SetCharStyle(const UdxStyle*, int32_t, uint32_t, int32_t, int32_t) override { return log += "s", 0; }
  int32_t DrawChars(int32_t count, const uint16_t*, const POINT*) override {
    log += "D" + std::to_string(count);
    return 0;
  }
};

TEST(ComplexFilter, TextDecisionAsksWithTheTransformAndNull) {
  TextDevice dev;
  dev.caps = {7, 8, 9};
  UdxComplexObjectFilter f(nullptr, &dev);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  XfMatrix m;
  XfSetIdentity(&m);
  EXPECT_EQ(f.BeginTextGroup(&style, &m, nullptr), 0);
  // The transform goes along only with question 7, while 8 and 9 are asked with null.
  EXPECT_TRUE(Asked(dev, 7, &m));
  EXPECT_TRUE(Asked(dev, 8, nullptr));
  EXPECT_TRUE(Asked(dev, 9, nullptr));
  // All capitals.
  EXPECT_EQ(f.SetCharStyle(&style, 1, 2u << 29, 1000, 0), 0);
  // Small letters, so that the capitals mode set above has something to change.
  const uint16_t codes[3] = {'a', 'b', 'c'};
  POINT pos[3] = {{0, 0}, {100, 0}, {200, 0}};
  // Native text without glyph runs: in its case mode, one character at a
  // time.
  EXPECT_EQ(f.DrawChars(3, codes, pos), 0);
  EXPECT_EQ(f.EndTextGroup(), 0);
  EXPECT_EQ(dev.log, "T(sD1D1D1)T");
  // With glyph runs: the run goes on whole.
  dev.caps.insert(21);
  dev.log.clear();
  f.BeginTextGroup(&style, &m, nullptr);
  f.SetCharStyle(&style, 1, 2u << 29, 1000, 0);
  EXPECT_EQ(f.DrawChars(3, codes, pos), 0);
  f.EndTextGroup();
  EXPECT_EQ(dev.log, "T(sD3)T");
  // Neither fill nor outline: nothing.
  dev.log.clear();
  UdxStyle bare{};
  f.BeginTextGroup(&bare, &m, nullptr);
  EXPECT_EQ(f.DrawChars(3, codes, pos), 0);
  f.EndTextGroup();
  // The group may still open and close; what matters is that no characters are drawn.
  EXPECT_EQ(dev.log.find('D'), std::string::npos);
  // A pattern fill in percent without capability 22 is emulated: the
  // group never reaches the device.
  dev.caps = {5, 7, 8, 9, 21};
  dev.log.clear();
  dev.asked.clear();
  FillRecord pattern = Pattern(FILL_VECTOR, 10, 10, true);
  UdxStyle patterned{&pattern, nullptr, nullptr, 0, 0};
  f.BeginTextGroup(&patterned, &m, nullptr);
  // The text road asks 22 with null, whereas the path road asks it with the fill.
  EXPECT_TRUE(Asked(dev, 22, nullptr));
  EXPECT_TRUE(Asked(dev, 5, &pattern));
  f.EndTextGroup();
  // The closing call must be held back as well, or the device would see an end without a
  // beginning.
  EXPECT_EQ(dev.log, "");
  f.SetNext(nullptr);
}

}  // namespace
