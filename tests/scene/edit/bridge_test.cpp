/*
 * Checks a drawing bridge in both directions: path and bitmap records played into a device come
 * out as callbacks in whole points, and an outline drawn by the bridge reaches a device as page,
 * layer and path calls in design units. Callback arguments are kept as text lines in the global
 * gCalls, which must be empty before a playback whose lines are compared. The filter tests replace
 * single entries of gBrgFilterHooks with lambdas that capture nothing, so what a hook sees is
 * passed out through static variables. The rest covers the standard palettes, the conversion of
 * received bitmaps and the byte layout of glyph blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bevel.h"
#include "fontman/fontman.h"
#include "mac/alerts.h"
#include "scene/bridge.h"
#include "tests/scene/edit/editfixture.h"

namespace {

using edittest::EditTest;
using edittest::Node;

// What the callbacks received, one line a call.
std::vector<std::string> gCalls;

std::string Fmt(const char* kind, std::initializer_list<float> v) {
  std::string s = kind;
  // The cast cuts the fraction off and a "+" marks that there was one: 72.5 becomes "72+". An
  // expected line without "+" therefore also proves that the value was whole.
  for (float f : v) s += " " + std::to_string((int)f) + (f != (int)f ? "+" : "");
  return s;
}

// The entries are set by position: move, line, curve, bitmap. Each returns 0, which lets the
// playback go on; another result ends it.
const BrgCallbacks kRecord = {
    [](int32_t, float x, float y) { gCalls.push_back(Fmt("M", {x, y})); return 0; },
    [](int32_t, float x, float y) { gCalls.push_back(Fmt("L", {x, y})); return 0; },
    [](int32_t, float a, float b, float c, float d, float e, float f) {
      // The order is first control, second control, end point, each as x and y.
      gCalls.push_back(Fmt("C", {a, b, c, d, e, f}));
      return 0;
    },
    [](const BrgBitmapRecord*, int32_t flag) { gCalls.push_back(Fmt("P", {(float)flag})); return 0; },
};

class DeviceTest : public ::testing::Test {
 protected:
  // gCalls is global and outlives each test, so lines left by an earlier one would spoil the
  // comparison.
  void SetUp() override { gCalls.clear(); }
  // The record only points into the two vectors, so it is valid just for this call. Its count
  // comes from pts, so types must hold at least as many entries.
  int32_t Play(BridgeDevice& d, const std::vector<POINT>& pts, const std::vector<uint8_t>& types) {
    BrgPathRecord r = {(int32_t)pts.size(), pts.data(), types.data(), {0, 0, 0, 0}};
    return d.Slot(26, &r);
  }
};

// 253900 units make 72 points, so a point is about 3526.4 units: 3526 gives 0 and 3527 gives 1.
// Rounding down would turn -3526 into -1 instead of 0. The values of two thousand million check
// that the multiplication by 72 does not overflow 32 bits.
TEST(BridgeUnits, DesignUnitsCutTowardZero) {
  struct Case {
    int32_t design, points;
  } cases[] = {
      {0, 0},          {253900, 72},   {3526, 0},  {3527, 1},        {-3526, 0},
      {-3527, -1},     {-253900, -72}, {2000000000, 567152}, {-2000000000, -567152},
  };
  for (const Case& c : cases) EXPECT_EQ(BrgDesignToPoints(c.design), c.points) << c.design;
}

TEST_F(DeviceTest, MoveAndFourLinesArriveInWholePoints) {
  ArtworkDevice d(kBrgModeVector, &kRecord);
  // 0, 72, 144 points, with fractions of a point that are cut off.
  std::vector<POINT> pts = {{0, 0}, {254000, 0}, {254000, 510000}, {0, 510000}, {-3600, -100}};
  // The endpoint flags add no callback of their own: five nodes give five lines. In the last point
  // -3600 units are -1.02 points and arrive as -1, while -100 units arrive as 0.
  std::vector<uint8_t> t = {Node(kBrgNodeMove, kBrgNodeEndpoint), Node(kBrgNodeLine), Node(kBrgNodeLine),
                            Node(kBrgNodeLine), Node(kBrgNodeLine, kBrgNodeEndpoint)};
  EXPECT_EQ(Play(d, pts, t), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"M 0 0", "L 72 0", "L 72 144", "L 0 144", "L -1 0"}));
}

TEST_F(DeviceTest, CubicArrivesAsOneCurveWithBothControls) {
  ArtworkDevice d(kBrgModeVector, &kRecord);
  // The added unit makes up for the integer division. 10 points give 35263 units, which would
  // convert back to 9; 35264 converts back to 10.
  auto du = [](int pt) { return (LONG)(pt * 253900 / 72 + 1); };
  std::vector<POINT> pts = {{du(0), du(0)}, {du(10), du(20)}, {du(30), du(40)}, {du(50), du(0)}, {du(60), du(0)}};
  // Control nodes are held until the curve node that ends them, so the middle three nodes make a
  // single "C" line.
  std::vector<uint8_t> t = {Node(kBrgNodeMove), Node(kBrgNodeControl), Node(kBrgNodeControl), Node(kBrgNodeCurve),
                            Node(kBrgNodeLine)};
  EXPECT_EQ(Play(d, pts, t), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"M 0 0", "C 10 20 30 40 50 0", "L 60 0"}));
}

TEST_F(DeviceTest, CurveWithoutControlsTakesItsEnds) {
  ArtworkDevice d(kBrgModeVector, &kRecord);
  std::vector<POINT> pts = {{253900, 0}, {507800, 253900}};
  std::vector<uint8_t> t = {Node(kBrgNodeMove), Node(kBrgNodeCurve)};
  Play(d, pts, t);
  // With no control nodes before the curve, the current point (72, 0) serves as first control and
  // the end (144, 72) as second, which draws a straight line.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"M 72 0", "C 72 0 144 72 144 72"}));
}

TEST_F(DeviceTest, ModesIgnoreTheOtherKindOfContent) {
  std::vector<POINT> pts = {{0, 0}, {253900, 0}};
  std::vector<uint8_t> t = {Node(kBrgNodeMove), Node(kBrgNodeLine)};
  uint8_t pixel[4] = {};
  BrgBitmapRecord bitmap = {6, 1, 1, 1, 1, 4, 0, 0, 0, nullptr, pixel};
  BrgPictureRecord pic = {&bitmap};

  ArtworkDevice picture(kBrgModePicture, &kRecord);
  Play(picture, pts, t);
  picture.Slot(28, &pic);
  // The path left no line, and the bitmap one with its flag.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"P 0"}));

  // Emptied so that the next comparison sees the vector device's calls alone.
  gCalls.clear();
  ArtworkDevice vector(kBrgModeVector, &kRecord);
  Play(vector, pts, t);
  vector.Slot(28, &pic);
  // The same picture goes in through a second slot, which must stay silent in vector mode too.
  vector.Slot(23, &pic);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"M 0 0", "L 72 0"}));
}

TEST_F(DeviceTest, MalformedPathRecordsPlayNothing) {
  ArtworkDevice d(kBrgModeVector, &kRecord);
  BrgPathRecord negative = {-5, nullptr, nullptr, {}};
  POINT p = {0, 0};
  BrgPathRecord noTypes = {1, &p, nullptr, {}};
  // The result is 0 for a negative count, a missing type array and a null record alike: a
  // malformed path is skipped, not reported as an error.
  EXPECT_EQ(d.Slot(26, &negative), 0);
  EXPECT_EQ(d.Slot(26, &noTypes), 0);
  EXPECT_EQ(d.Slot(26, nullptr), 0);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(DeviceTest, CallbackFailureStopsThePlayback) {
  BrgCallbacks failing = kRecord;
  // Only the line callback is replaced in the copy. Its nonzero result must come back unchanged
  // from the slot, and the third node must not be played.
  failing.lineTo = [](int32_t, float, float) { gCalls.push_back("L!"); return 0x50000; };
  ArtworkDevice d(kBrgModeVector, &failing);
  std::vector<POINT> pts = {{0, 0}, {1, 1}, {2, 2}};
  std::vector<uint8_t> t = {Node(kBrgNodeMove), Node(kBrgNodeLine), Node(kBrgNodeLine)};
  EXPECT_EQ(Play(d, pts, t), 0x50000);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"M 0 0", "L!"}));
}

TEST(BridgeDevice, CapabilityAnswers) {
  // No content is played in this test, so the device can do without callbacks.
  ArtworkDevice art(kBrgModeVector, nullptr);
  PictureDevice pic(kBrgModePicture);
  for (BridgeDevice* d : {(BridgeDevice*)&art, (BridgeDevice*)&pic}) {
    for (int v = 0; v < 20; ++v) {
      // For kind 0 these six values are answered with yes. Kind 6 accepts every value tried here
      // and kind 3 none.
      bool yes = v == 5 || v == 7 || v == 8 || v == 10 || v == 15 || v == 18;
      EXPECT_EQ(d->Capability(0, v), yes ? 1 : 0) << v;
      EXPECT_EQ(d->Capability(6, v), 1);
      EXPECT_EQ(d->Capability(3, v), 0);
    }
    // Through the adapter: 51 asks (kind, value), 52 a pair with kind 0, 53
    // kind 6.
    const BrgDeviceTable* t = d->EntryTable();
    // The table carries its device, which the caller hands back as the first argument of each
    // call.
    EXPECT_EQ(t->device, d);
    EXPECT_EQ(t->call(t->device, 51, nullptr, 0, 6), 0);
    // 7 is among the values accepted for kind 0, so the answer is 1 although 99 stands beside it.
    EXPECT_EQ(t->call(t->device, 52, nullptr, 7, 99), 1);
    EXPECT_EQ(t->call(t->device, 53, nullptr, 1234, 0), 1);
    EXPECT_EQ(t->call(t->device, 55, nullptr, 0, 0), 1);
    EXPECT_EQ(t->call(t->device, 20, nullptr, 0, 0), 0);
  }
}

// Records the page, layer and path calls of a drawing.
class RecordingDevice : public BridgeDevice {
 public:
  RecordingDevice() : BridgeDevice(kBrgModeVector) {}
  // Each entry but the closing "/page" ends in a space, so the log of one page reads as words with
  // single spaces between them.
  int32_t BeginPage(const void*) override { log += "page "; return 0; }
  int32_t EndPage() override { log += "/page"; return 0; }
  int32_t BeginLayer(const BrgLayerRecord* r) override { log += "layer" + std::to_string(r->kind) + " "; return 0; }
  int32_t EndLayer() override { log += "/layer "; return 0; }
  int32_t DrawPath(const BrgPathRecord* r) override {
    log += "path ";
    bounds = r->bounds;
    // The arrays are copied because the test reads them after the drawing call has returned, when
    // the record's pointers may no longer be valid.
    points.assign(r->points, r->points + r->count);
    types.assign(r->types, r->types + r->count);
    return 0;
  }
  std::string log;
  RECT bounds = {};
  std::vector<POINT> points;
  std::vector<uint8_t> types;
};

TEST(BridgeDraw, OutlinePathBoundsFollowThePoints) {
  // Drawings beyond 100,000 design units, and ones away from the origin,
  // were bounded wrongly by fixed starting bounds.
  struct Case {
    std::vector<std::pair<float, float>> pts;
  } cases[] = {
      {{{0, 0}, {72, 0}, {72, 72}}},
      {{{1000, 2000}, {1500, 2600}, {1200, 3000}}},  // far from the origin, large
      {{{-50, -20}, {-10, -80}, {-30, -5}}},          // all negative
  };
  for (const Case& c : cases) {
    Contour* contour = EngNewContour();
    for (auto [x, y] : c.pts) EngAddContourPoint(contour, x, y, kPointCorner);
    RecordingDevice d;
    EXPECT_EQ(BrgDrawOutlinePath(&d, contour), 1);
    EXPECT_EQ(d.log, "page layer1 path /layer /page");
    // This must hold before the indexing below. It also shows that closing the outline adds no
    // extra point.
    ASSERT_EQ(d.points.size(), c.pts.size());
    // The expected bounds start at the first point rather than at zero, which would wrongly
    // stretch the box of the all-negative case up to the origin.
    LONG x0 = d.points[0].x, x1 = x0, y0 = d.points[0].y, y1 = y0;
    for (size_t i = 0; i < c.pts.size(); ++i) {
      // Whole points are taken first and then scaled, with the division cutting toward zero: -50
      // points give -176319 units.
      LONG ex = (LONG)((long long)std::floor(c.pts[i].first) * 253900 / 72);
      EXPECT_EQ(d.points[i].x, ex);
      x0 = std::min(x0, d.points[i].x), x1 = std::max(x1, d.points[i].x);
      y0 = std::min(y0, d.points[i].y), y1 = std::max(y1, d.points[i].y);
    }
    EXPECT_EQ(d.bounds.left, x0);
    EXPECT_EQ(d.bounds.right, x1);
    EXPECT_EQ(d.bounds.top, y0);
    EXPECT_EQ(d.bounds.bottom, y1);
    // The endpoint flag is on the first and last node only; the node between them is a plain line.
    EXPECT_EQ(d.types.front(), Node(kBrgNodeMove, kBrgNodeEndpoint));
    EXPECT_EQ(d.types[1], Node(kBrgNodeLine));
    EXPECT_EQ(d.types.back(), Node(kBrgNodeLine, kBrgNodeEndpoint));
    // Drawing does not take over the contour, so the test still has to free it.
    EngDisposeContours(contour);
  }
}

TEST(BridgePalette, StandardFourBitTable) {
  RGBQUAD t[16];
  // The filling makes untouched bytes visible: the reserved byte must still be 0x5A afterwards.
  std::memset(t, 0x5A, sizeof t);
  ASSERT_EQ(BrgStandardPalette(t, 4), 1);
  // RGBQUAD stores blue first; this puts the parts in red, green, blue order for comparison.
  auto rgb = [&](int i) { return std::vector<int>{t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue}; };
  EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(1), (std::vector<int>{128, 0, 0}));
  // In the index, bit 0 is red, bit 1 green and bit 2 blue, at half strength: 6 is green and blue
  // at 128. Bit 3 gives full strength, so 12 is blue at 255, but 8 is a light grey instead of a
  // second black.
  EXPECT_EQ(rgb(6), (std::vector<int>{0, 128, 128}));
  EXPECT_EQ(rgb(7), (std::vector<int>{128, 128, 128}));
  EXPECT_EQ(rgb(8), (std::vector<int>{192, 192, 192}));
  EXPECT_EQ(rgb(12), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(rgb(15), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(t[15].rgbReserved, 0x5A);  // the caller's
  RGBQUAD two[2];
  ASSERT_EQ(BrgStandardPalette(two, 1), 1);
  EXPECT_EQ(two[0].rgbRed + two[0].rgbGreen + two[0].rgbBlue, 0);
  // The AND is 255 only when all three parts are.
  EXPECT_EQ(two[1].rgbRed & two[1].rgbGreen & two[1].rgbBlue, 255);
}

// --- The filter manager side -----------------------------------------------------

TEST_F(EditTest, WithoutFilterManagerImportsAndFrameExportsFail) {
  // The key is made so that the failures below come from the filter manager and not from the
  // registry.
  MakeSuiteKey();
  EXPECT_EQ(BrgImportArtwork(&kRecord, "/tmp/none.ai"), 0);
  EXPECT_EQ(BrgLastResult(), kBrgNoFilter);
  // Two pixels of 24 bits take 6 bytes, padded to 8 a row, so two rows make the 16 bytes of the
  // image size.
  BITMAPINFOHEADER h = {sizeof h, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0};
  uint8_t pixels[16] = {};
  // Nothing was written: the export must not report success.
  EXPECT_EQ(BrgExportFrame("/tmp/out.gif", &h, pixels, 3, 40.0), 0);
  EXPECT_EQ(BrgLastResult(), kBrgNoFilter);
  EXPECT_EQ(BrgExportNextFrame(pixels, 2), 0);
  BrgEndExport();
}

TEST_F(EditTest, MissingRegistryKeyImportsNothingAndShowsNoDialog) {
  static int dialogs;
  // A static keeps its value when the test is repeated in one process, so it is reset here.
  dialogs = 0;
  // The configuration's defaults may have made the key: take it away.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey);
  HKEY probe = nullptr;
  ASSERT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, 0, KEY_READ, &probe), ERROR_SUCCESS);
  edittest::InstallScriptedFilter();
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord*, char*, size_t) { ++dialogs; return 0; };
  // No file is named, so a dialog would be the way to get one. The import must fail on the missing
  // key before it reaches the hook.
  EXPECT_EQ(BrgImportArtwork(&kRecord, nullptr), 0);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(BrgLastResult(), kBrgNoFilter);
}

TEST_F(EditTest, SuiteKeyIsGivenReadOnly) {
  MakeSuiteKey();
  static HKEY given;
  given = nullptr;
  edittest::InstallScriptedFilter();
  gBrgFilterHooks.startup = [](const BrgServiceRecord* s) {
    EXPECT_EQ(s->size, kFltServiceSize);
    EXPECT_EQ(s->code, kFltServiceStartup);
    given = s->key;
    return 1;
  };
  ASSERT_EQ(BrgBridge().Init(), 1);
  ASSERT_NE(given, nullptr);
  DWORD v = 1;
  EXPECT_NE(RegSetValueExA(given, "probe", 0, REG_DWORD, (const BYTE*)&v, sizeof v), ERROR_SUCCESS);
  HKEY sub = nullptr;
  EXPECT_NE(RegCreateKeyExA(given, "child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
  DWORD size = sizeof v;
  // "Not found" instead of a refusal shows that the key can be read, and that the refused write
  // left nothing behind.
  EXPECT_EQ(RegQueryValueExA(given, "probe", nullptr, nullptr, (BYTE*)&v, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(EditTest, ImportPlaysTheFileThroughTheDevice) {
  MakeSuiteKey();
  edittest::InstallScriptedFilter();
  static std::string path;
  static uint32_t flags;
  gBrgFilterHooks.import = [](BrgFilterRequest* r) {
    // A std::string must not be built from a null pointer. The text is copied because the
    // request's path is cleared when the import ends.
    path = r->path ? r->path : "";
    flags = r->flags;
    EXPECT_EQ(r->size, kFltRequestSize);
    EXPECT_NE(r->key, nullptr);
    std::vector<POINT> pts = {{0, 0}, {253900, 0}};
    std::vector<uint8_t> t = {Node(kBrgNodeMove), Node(kBrgNodeLine)};
    BrgPathRecord rec = {2, pts.data(), t.data(), {}};
    // The filter draws by calling the device table while the import is still running, so the
    // record and its arrays may be locals of the hook.
    r->deviceTable->call(r->deviceTable->device, 33, &rec, 0, 0);
    return 1;
  };
  // This fixture is not DeviceTest, whose SetUp empties the list, so it is done by hand.
  gCalls.clear();
  EXPECT_EQ(BrgImportArtwork(&kRecord, "/tmp/art.ai"), 1);
  EXPECT_EQ(path, "/tmp/art.ai");
  EXPECT_EQ(flags, kFltImportVectorFlags);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"M 0 0", "L 72 0"}));
  EXPECT_EQ(BrgLastResult(), kBrgDone);
  // The request keeps no pointer to the device or path that ended with it.
  EXPECT_EQ(BrgBridge().request.device, nullptr);
  EXPECT_EQ(BrgBridge().request.path, nullptr);
}

TEST_F(EditTest, PatternListHoldsEveryPatternOnce) {
  MakeSuiteKey();
  edittest::InstallScriptedFilter();
  gBrgFilterHooks.dialogList = [](uint32_t, char* list, size_t size) {
    // Descriptions and patterns alternate, each ended by a null. The literal's own final null adds
    // the empty string that ends the list, so sizeof must be copied, not strlen.
    static const char kList[] = "All\0*.*\0Drawings\0*.ai;*.eps\0Pictures\0*.eps;*.tif\0";
    EXPECT_GE(size, sizeof kList);
    std::memcpy(list, kList, sizeof kList);
    return 1;
  };
  ASSERT_EQ(BrgBridge().Init(), 1);
  // Of the five patterns given, "*.*" is left out and the second "*.eps" is dropped, which leaves
  // three in order of first appearance.
  ASSERT_EQ(BrgBridge().PatternCount(), 3);
  EXPECT_STREQ(BrgBridge().Pattern(0), "*.ai");
  EXPECT_STREQ(BrgBridge().Pattern(1), "*.eps");
  EXPECT_STREQ(BrgBridge().Pattern(2), "*.tif");
  EXPECT_EQ(BrgBridge().Pattern(3), nullptr);
}

TEST_F(EditTest, FrameExportFailureShowsTheFilterText) {
  MakeSuiteKey();
  // Error boxes are shown over the scene frame (none without one).
  ASSERT_TRUE(scenetest::OpenSceneFrame("EditTestFrame"));
  edittest::InstallScriptedFilter();
  // The extension arrives without its dot and in capitals: "/tmp/out.gif" asks for "GIF".
  gBrgFilterHooks.formatOfExtension = [](const char* ext) { return std::string(ext) == "GIF" ? 7 : 0; };
  static int32_t format, frames;
  gBrgFilterHooks.doExport = [](BrgFilterRequest* r) {
    format = r->formatId;
    frames = r->frameCount;
    std::strcpy(r->errorText, "disk full");
    return 0;
  };
  BITMAPINFOHEADER h = {sizeof h, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0};
  uint8_t pixels[16] = {};
  EXPECT_EQ(BrgExportFrame("/tmp/out.gif", &h, pixels, 0, 40.0), 0);
  EXPECT_EQ(format, 7);
  // The export was started with a count of 0, yet the filter is told of one frame.
  EXPECT_EQ(frames, 1);
  // Calling back() on an empty list is undefined, so the test stops here if no box was shown.
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "disk full");
  EXPECT_EQ(HeadlessMessageBoxes().back().caption, Text(kTxtAppTitle));
  BrgEndExport();
  scenetest::CloseSceneFrame();
}

TEST_F(EditTest, FormatDepthBits) {
  gBrgFilterHooks.formatDescription = [](int32_t format, uint8_t out[kFltFormatSize]) {
    // Returning 0 means the format is unknown, which is why format 4 takes no depth at the end.
    if (format != 3) return 0;
    out[48] = 0x02 | 0x10;  // 4 bits, 24 and 32 bits
    out[51] = 0x80;         // 16 bits
    return 1;
  };
  gBrgFilterHooks.formatOfExtension = [](const char* ext) { return std::string(ext) == "TGA" ? 3 : 0; };
  struct Case {
    int32_t depth, takes;
  } cases[] = {{1, 0}, {4, 1}, {8, 0}, {15, 0}, {16, 1}, {24, 1}, {32, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(BrgFormatTakesDepth(3, c.depth), c.takes) << c.depth;
    // The file name leads to the same answers through its extension: "tga" is looked up as "TGA",
    // which gives format 3.
    EXPECT_EQ(BrgFileTakesDepth("/x/pic.tga", c.depth), c.takes) << c.depth;
  }
  EXPECT_EQ(BrgFormatTakesDepth(4, 24), 0);
}

TEST_F(EditTest, ReceivedGreyPictureGetsItsTable) {
  uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BrgBitmapRecord grey = {5, 4, 2, 1, 8, 8, 72000, 36000, 0, nullptr, pixels};
  ASSERT_EQ(BrgConvertBitmap(&grey), 1);
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* px = nullptr;
  int32_t third = -1;
  ASSERT_EQ(BrgTakePicture(&h, &px, &third), 1);
  EXPECT_EQ(h->biWidth, 4);
  // The record's 72000 and 36000 are divided by 1000 on their way into the header.
  EXPECT_EQ(h->biXPelsPerMeter, 72);
  EXPECT_EQ(h->biYPelsPerMeter, 36);
  EXPECT_EQ(third, 0);
  // The colour table lies directly behind the header in the same block. Entry i is the grey of
  // level i, so 200 holds 200.
  const RGBQUAD* t = (const RGBQUAD*)(h + 1);
  EXPECT_EQ(t[200].rgbRed, 200);
  EXPECT_EQ(std::memcmp(px, pixels, 8), 0);
  // The pixels come first here, the reverse of the order in BrgTakePicture.
  BrgFreePicture(px, h);
  // A record whose pixels cannot fill its rows is refused.
  BrgBitmapRecord shortRows = {5, 100, 100, 1, 8, 8, 0, 0, 0, nullptr, pixels};
  // A row of 100 pixels at 8 bits needs 100 bytes, but the record states 8. After the refusal
  // there is no picture left to take.
  EXPECT_EQ(BrgConvertBitmap(&shortRows), 0);
  EXPECT_EQ(BrgTakePicture(nullptr, nullptr, nullptr), 0);
}

// --- Glyphs -----------------------------------------------------------------------------

LOGFONTA Sans() {
  LOGFONTA f = {};
  // A negative height asks for the character height rather than the cell height. The tests below
  // still expect measures for an em of 1000 units.
  f.lfHeight = -18;
  f.lfWeight = 400;
  std::strcpy(f.lfFaceName, "DejaVu Sans");
  return f;
}

TEST_F(EditTest, GlyphOfTwoContoursNumbersThem) {
  LOGFONTA f = Sans();
  Ptr block = nullptr;
  ASSERT_EQ(BrgGetGlyphOutline(&block, &f, 'O', TextNewGlyphBlock), 1);
  ASSERT_NE(block, nullptr);
  const uint8_t* b = (const uint8_t*)block;
  // The block opens with two 16-bit counts, low byte first: points, then contours.
  int points = b[0] | b[1] << 8, contours = b[2] | b[3] << 8;
  EXPECT_EQ(contours, 2);
  ASSERT_GT(points, 8);
  // Points follow the 4-byte head at 8 bytes each, with the contour number at offset 2 and y at
  // offset 6. Numbers start at 0, so the last point of an "O" carries 1.
  int first = b[4 + 2] | b[4 + 3] << 8;
  int last = b[4 + 8 * (points - 1) + 2] | b[4 + 8 * (points - 1) + 3] << 8;
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  // At an em of 1000 units the letter is several hundred units tall.
  int maxY = -100000;
  // The cast to int16_t restores the sign; without it, a y just below the baseline would read as
  // about 65000 and win the maximum.
  for (int i = 0; i < points; ++i) maxY = std::max(maxY, (int)(int16_t)(b[4 + 8 * i + 6] | b[4 + 8 * i + 7] << 8));
  EXPECT_GT(maxY, 600);
  EXPECT_LT(maxY, 900);
  // The block's contours become two closed contours.
  Contour* chain = TextGlyphPointsToContours(block, 1);
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->next, nullptr);
  // The contours and the block are separate memory, and each is released by its own call.
  EngDisposeContours(chain);
  TextFreeGlyphBlock(block);
}

TEST_F(EditTest, SpaceGlyphIsAnEmptyBlockAndAdvancesArePositive) {
  LOGFONTA f = Sans();
  Ptr block = nullptr;
  ASSERT_EQ(BrgGetGlyphOutline(&block, &f, ' ', TextNewGlyphBlock), 1);
  const uint8_t* b = (const uint8_t*)block;
  // A space succeeds with a block of zero points, not with a null block, so it still has to be
  // freed.
  EXPECT_EQ(b[0] | b[1] << 8, 0);
  TextFreeGlyphBlock(block);
  int32_t a = 0, space = 0;
  EXPECT_EQ(BrgGetCharAdvance(&f, 'A', &a), 1);
  EXPECT_EQ(BrgGetCharAdvance(&f, ' ', &space), 1);
  EXPECT_GT(a, 500);
  EXPECT_LT(a, 1000);
  EXPECT_GT(space, 200);
  // The advances are in thousandths of the em like the outlines, and a space must be narrower than
  // an "A".
  EXPECT_LT(space, a);
  EXPECT_FALSE(FmIsRunning());
}

}  // namespace
