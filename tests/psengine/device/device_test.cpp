// The PostScript device's own text, operation by operation (clip, mapping
// mode, halftone screen, raw text), its answers, and its objects compared
// with what the engine's writers give for the same paint.
#include <cstring>

#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "gdiutils/gduclipregion.h"
#include "psengine/pscheck.h"
#include "psengine/pstext.h"
#include "tests/psengine/device/devfix.h"
#include "udxutils/udxfilters.h"

namespace {

// Takes its edges as left, bottom, right, top, while the RECT and PsRect initialisers in this file
// run left, top, right, bottom; swapping the two orders turns a box upside down. The fields a
// rectangle does not use stay zero.
UdxClipRegion RectRegion(int left, int bottom, int right, int top) {
  UdxClipRegion r{};
  r.kind = UDX_CLIP_RECT;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  r.top = top;
  return r;
}

// The restore block for exactly one open clip level. Each further level adds another "@gr" line to
// the same block, so a test with two levels has to spell its text out.
const char kClear[] = "%%ClearClipping\r\n@rs\r\n@gr\r\n@sv\r\n\r\n";

class PsDeviceTest : public DeviceTest {
 protected:
  // Lets the engine's own path writer produce the five corner points on a scratch job. The tests
  // then pin the frame that the device puts around the points and do not depend on how numbers are
  // formatted.
  std::string RectPoints(const UdxClipRegion& r) {
    POINT p[5];
    BYTE t[5];
    const PsRect box{r.left, r.top, r.right, r.bottom};
    PsSetRectCorners(p, t, &box);
    return Written([&](PrintJob* job) { PsEmitPathPoints(job, 5, p, t, FALSE, FALSE, nullptr, nullptr); });
  }
  // Frames the points as the device does outside a text object. The count is passed as text and
  // includes the closing point, so a rectangle gives "5" and a triangle "4". The empty lines at
  // the end are part of the comparison.
  std::string ClipText(const std::string& count, const std::string& points) {
    return "%%SetClippingRegion: " + count + " points\r\n@rs\r\n@gs @np \r\n" + points + "eoclip @np\r\n@sv\r\n\r\n\r\n";
  }
};

// The chain's filters take the miter limit of the job's device parameters.
TEST_F(PsDeviceTest, ChainTakesTheJobsMiterLimit) {
  PrintJob* job = FileJob();
  ASSERT_NE(job->deviceParameters, nullptr);
  // The limit has to be in the job before MakeDevice, because the test expects the filters to hold
  // it as soon as the chain has been built.
  job->deviceParameters->miterLimit = 15000000;
  ASSERT_NE(MakeDevice(job), nullptr);
  int found = 0;
  // Walks from the handle to the end of the chain. The two casts are tried independently, and the
  // total of 2 at the end shows that both filters were met; without it, a chain lacking them would
  // pass with no comparison made.
  for (UdxDevice* d = handle_->Next(); d; d = d->Next()) {
    if (auto* clip = dynamic_cast<UdxClipFilter*>(d)) {
      EXPECT_EQ(clip->MiterLimit(), 15000000);
      ++found;
    }
    if (auto* complex = dynamic_cast<UdxComplexObjectFilter*>(d)) {
      EXPECT_EQ(complex->MiterLimit(), 15000000);
      ++found;
    }
  }
  EXPECT_EQ(found, 2);
}

TEST_F(PsDeviceTest, RectangleClipIsAClosedFivePointPath) {
  const UdxClipRegion r = RectRegion(254000, 254000, 508000, 762000);
  const std::string points = RectPoints(r);
  ASSERT_FALSE(points.empty());
  // Starts at a value the call is not expected to return, so the 0 checked below must come from
  // SetClipPath itself.
  int32_t result = -1;
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) { result = d->SetClipPath(&r); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text, ClipText("5", points));
}

TEST_F(PsDeviceTest, PathClipWritesItsOwnPoints) {
  TestPath tri;
  // The last point repeats the first, so three corners make four points, and the header must say
  // 4.
  tri.Move(0, 0, PATH_CLOSED).Line(254000, 0).Line(0, 254000).Line(0, 0, PATH_CLOSED);
  UdxClipRegion r{};
  r.kind = UDX_CLIP_PATH;
  r.count = tri.count();
  r.points = tri.points.data();
  r.types = tri.types.data();
  const std::string points = Written([&](PrintJob* job) {
    PsEmitPathPoints(job, tri.count(), tri.points.data(), tri.types.data(), FALSE, FALSE, nullptr, nullptr);
  });
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) { EXPECT_EQ(d->SetClipPath(&r), 0); });
  EXPECT_EQ(text, ClipText("4", points));
}

TEST_F(PsDeviceTest, OtherRegionKindsAreRefusedWithoutText) {
  // Two range kinds, the empty kind and a number without a name here all take the same way out:
  // result 600, no clip level opened and no output.
  for (int kind : {int(UDX_CLIP_NONE), int(UDX_CLIP_XRANGE), int(UDX_CLIP_YRANGE), 5}) {
    UdxClipRegion r{};
    r.kind = kind;
    r.low = 0;
    r.high = 100;
    int32_t result = 0;
    const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
      result = d->SetClipPath(&r);
      EXPECT_EQ(d->ClipDepth(), 0);
    });
    EXPECT_EQ(result, 600) << kind;
    EXPECT_EQ(text, "") << kind;
    // DeviceText makes a new job on each pass, so the finished one is unlocked and destroyed here.
    // Clearing the pointer keeps the fixture from touching the destroyed job later.
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(PsDeviceTest, ClearClippingWithoutAClipWritesNothing) {
  // Clearing with no clip open is a success, not an error, so callers need not ask for the depth
  // first.
  int32_t result = -1;
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) { result = d->ClearClipping(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text, "");
}

TEST_F(PsDeviceTest, ClearClippingRestoresEveryOpenLevelOnce) {
  const UdxClipRegion a = RectRegion(0, 0, 254000, 254000), b = RectRegion(100, 100, 2000, 2000);
  const std::string pa = RectPoints(a), pb = RectPoints(b);
  // Two nested clips are cleared by one block with two "@gr" lines, one for each level. The depth
  // is then 0, so the next clear is silent, and a clip set after that starts again at one level
  // and is closed by the single-level text.
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    d->SetClipPath(&a);
    d->SetClipPath(&b);
    EXPECT_EQ(d->ClipDepth(), 2);
    EXPECT_EQ(d->ClearClipping(), 0);
    EXPECT_EQ(d->ClipDepth(), 0);
    EXPECT_EQ(d->ClearClipping(), 0);  // nothing left open: nothing written
    d->SetClipPath(&a);
    d->ClearClipping();
  });
  EXPECT_EQ(text, ClipText("5", pa) + ClipText("5", pb) + "%%ClearClipping\r\n@rs\r\n@gr\r\n@gr\r\n@sv\r\n\r\n" +
                      ClipText("5", pa) + kClear);
}

TEST_F(PsDeviceTest, StateBlocksInsideAnOpenTextObjectAreBracketed) {
  const UdxClipRegion r = RectRegion(0, 0, 254000, 254000);
  const std::string points = RectPoints(r);
  const RECT from{0, 254000, 254000, 0};
  // The corners are left-top and right-bottom. 127000 out of 254000 units gives the 0.500000 scale
  // on both axes in the expected text.
  const POINT to[2] = {{0, 127000}, {127000, 0}};
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    // The flag is set by hand, so the engine reports an open text object that the device did not
    // begin itself. In that state the blocks are wrapped in "@sax [{" and "}] @eax" and the object
    // is not closed.
    job_->engine->textFlags |= PS_TEXT_OPEN;
    d->SetClipPath(&r);
    d->ClearClipping();
    d->PushMappingMode(&from, to);
    d->PopMappingMode();
    job_->engine->textFlags &= ~static_cast<uint32_t>(PS_TEXT_OPEN);
    // With the flag cleared the same block is written plainly. It is also a second pop after a
    // single push: unlike ClearClipping, PopMappingMode writes its block even when no push is left
    // to match it.
    d->PopMappingMode();
  });
  EXPECT_EQ(text,
            "@sax [{%%SetClippingRegion: 5 points\r\n@rs\r\n@gs @np \r\n" + points +
                "eoclip @np\r\n@sv\r\n}] @eax\r\n\r\n"
                "@sax [{%%ClearClipping\r\n@rs\r\n@gr\r\n@sv}] @eax\r\n\r\n"
                "@sax [{%%PushMappingMode\r\n@rs\r\n@gs\r\n306.000000 396.000000 Tl\r\n0.500000 0.500000 scale\r\n"
                "-306.000000 -396.000000 Tl\r\n0.000000 0.000000 Tl\r\n@sm\r\n@sv\r\n}] @eax\r\n"
                "@sax [{%%PopMappingMode\r\n@rs\r\n@gr @sm\r\n@sv\r\n}] @eax\r\n"
                "%%PopMappingMode\r\n@rs\r\n@gr @sm\r\n@sv\r\n\r\n");
}

// A state block while the device's own text object is open: the object is
// closed first (a restore inside it would be invalid), the block written
// plainly, and the object opened again before the next character.
TEST_F(PsDeviceTest, OwnTextObjectIsClosedAroundAStateBlockAndOpenedAgain) {
  // Selecting a face needs a running font manager; without one SetCharStyle answers 100, and this
  // test could not reach the suspended state.
  ASSERT_TRUE(FmStartup());
  FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
  const RECT bounds{0, 254000, 254000, 0};
  const PsRect psBounds{0, 254000, 254000, 0};
  XfMatrix identity;
  XfSetIdentity(&identity);
  OutlineRecord none;
  OutlineRecordSetNone(&none);
  // The text of an object opened and closed with no characters in it, which is what the device
  // must have written by the time the clip block begins.
  const std::string closed = Written([&](PrintJob* job) {
    PsBeginText(job, &identity, &black, &none, &psBounds);
    PsEndText(job);
  });
  const UdxClipRegion r = RectRegion(0, 0, 254000, 254000);
  const std::string points = RectPoints(r);
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    UdxStyle style{&black, nullptr, nullptr, 0, 0};
    d->BeginTextGroup(&style, nullptr, &bounds);
    // This call opens the text object, so the clip that follows meets an object belonging to the
    // device. BeginTextGroup alone is not enough to set up the case.
    ASSERT_EQ(d->SetCharStyle(&style, 0, FM_STYLE_REGULAR, 100000, 0), 0);
    EXPECT_EQ(d->SetClipPath(&r), 0);
    EXPECT_EQ(d->TextSuspended(), 1);
    EXPECT_EQ(job_->engine->textFlags & PS_TEXT_OPEN, 0u);
    const POINT at{1000, 1000};
    // The clip left the object suspended and the engine flag clear. Drawing a character opens the
    // object again, which the next two checks see as TextSuspended back at 0 and the flag set.
    EXPECT_EQ(d->DrawChar('A', &at), 0);
    EXPECT_EQ(d->TextSuspended(), 0);
    EXPECT_NE(job_->engine->textFlags & PS_TEXT_OPEN, 0u);
    EXPECT_EQ(d->EndTextGroup(), 0);
    EXPECT_EQ(d->ClearClipping(), 0);
  });
  // The output is checked in order: the empty first object, then the plain clip block straight
  // after it. The marker counted twice shows the second opening, and the missing wrapper shows
  // that the bracketed form was not used.
  EXPECT_EQ(text.substr(0, closed.size()), closed);
  EXPECT_EQ(text.substr(closed.size(), ClipText("5", points).size()), ClipText("5", points));
  EXPECT_EQ(Count(text, "@tm\r\n"), 2);
  EXPECT_EQ(Count(text, "@sax [{%%"), 0);
  // The group ended before ClearClipping, so the restore is the last thing written, and in its
  // single-level form.
  EXPECT_EQ(text.substr(text.size() - std::strlen(kClear)), kClear);
  while (FmIsRunning()) FmShutdown();
}

// The engine's text writers mark the open text object in the engine state.
TEST_F(PsDeviceTest, TheEngineMarksItsOpenTextObject) {
  // No device is made here; the engine's writers alone must set and clear the flag. The device
  // tests rely on this flag to tell whether a state block falls inside a text object.
  PrintJob* job = FileJob();
  FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
  EXPECT_EQ(job->engine->textFlags & PS_TEXT_OPEN, 0u);
  PsBeginText(job, nullptr, &black, nullptr, nullptr);
  EXPECT_NE(job->engine->textFlags & PS_TEXT_OPEN, 0u);
  PsEndText(job);
  EXPECT_EQ(job->engine->textFlags & PS_TEXT_OPEN, 0u);
}

// One source rectangle, the two corners of its target and the transform lines expected. In "moved
// and doubled" the target is 508000 units wide against 254000, so the scale is 2, and its left
// edge at 254000 units is 72 points. The first shift is therefore 306 + 72 = 378 across and 396 +
// 72 = 468 up, and the last line carries the 72 point move.
struct MappingCase {
  const char* name;
  RECT from;
  POINT to[2];
  const char* expected;  // the lines between "@gs" and "@sm"
};

// Letter page: its left and bottom edges are -1079500 and -1397000 units
// (-306 and -396 points).
const MappingCase kMappings[] = {
    {"half size", {0, 254000, 254000, 0}, {{0, 127000}, {127000, 0}},
     "306.000000 396.000000 Tl\r\n0.500000 0.500000 scale\r\n-306.000000 -396.000000 Tl\r\n0.000000 0.000000 Tl\r\n"},
    {"moved and doubled", {0, 254000, 254000, 0}, {{254000, 762000}, {762000, 254000}},
     "378.000000 468.000000 Tl\r\n2.000000 2.000000 scale\r\n-378.000000 -468.000000 Tl\r\n72.000000 72.000000 Tl\r\n"},
    {"target without width", {0, 254000, 254000, 0}, {{0, 127000}, {0, 0}},
     "306.000000 396.000000 Tl\r\n1.000000 0.500000 scale\r\n-306.000000 -396.000000 Tl\r\n0.000000 0.000000 Tl\r\n"},
    {"target without height", {0, 254000, 254000, 0}, {{0, 0}, {127000, 0}},
     "306.000000 396.000000 Tl\r\n0.500000 1.000000 scale\r\n-306.000000 -396.000000 Tl\r\n0.000000 0.000000 Tl\r\n"},
    {"source without width", {0, 254000, 0, 0}, {{0, 127000}, {127000, 0}},
     "306.000000 396.000000 Tl\r\n1.000000 0.500000 scale\r\n-306.000000 -396.000000 Tl\r\n0.000000 0.000000 Tl\r\n"},
    {"source without height", {0, 0, 254000, 0}, {{0, 127000}, {127000, 0}},
     "306.000000 396.000000 Tl\r\n0.500000 1.000000 scale\r\n-306.000000 -396.000000 Tl\r\n0.000000 0.000000 Tl\r\n"},
};

// An axis on which the source or the target has no extent keeps the scale 1.000000, so there is no
// division by zero and the drawing does not collapse. For "target without width" the width is 0
// and x stays at 1, while y is still 127000 / 254000 = 0.5.
TEST_F(PsDeviceTest, MappingModeBlocks) {
  for (const MappingCase& c : kMappings) {
    SCOPED_TRACE(c.name);
    const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
      EXPECT_EQ(d->PushMappingMode(&c.from, c.to), 0);
      EXPECT_EQ(d->PopMappingMode(), 0);
    });
    EXPECT_EQ(text, std::string("%%PushMappingMode\r\n@rs\r\n@gs\r\n") + c.expected +
                        "@sm\r\n@sv\r\n\r\n%%PopMappingMode\r\n@rs\r\n@gr @sm\r\n@sv\r\n\r\n");
    // Each case ran on a job of its own, which must be gone before DeviceText makes the next one.
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

// Angles are in millionths of a degree and are written with the sign turned round: 45000000
// becomes -45 and -360000000 becomes 360. Zero comes out as "-0", which the comparison expects
// literally.
struct ScreenCase {
  int32_t angle;
  uint16_t frequency;
  const char* line;  // null: ignored
};
// The rows sit on both sides of the limits. Angles of 360000000 either way and a frequency of 1000
// are still written; 360000001, -360000001 and 1001 are ignored. A frequency of 0 is accepted.
const ScreenCase kScreens[] = {
    {45000000, 60, "60 -45 /@dot @D\r\n"},     {360000000, 60, "60 -360 /@dot @D\r\n"},
    {-360000000, 60, "60 360 /@dot @D\r\n"},   {0, 0, "0 -0 /@dot @D\r\n"},
    {30000000, 1000, "1000 -30 /@dot @D\r\n"}, {360000001, 60, nullptr},
    {-360000001, 60, nullptr},                 {0, 1001, nullptr},
};

TEST_F(PsDeviceTest, HalftoneScreensInRangeAreWrittenAndRestored) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.angle);
    SCOPED_TRACE(c.frequency);
    HalftoneScreen screen{};
    screen.kind = 1;
    screen.angle = c.angle;
    screen.frequency = c.frequency;
    const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
      // An ignored screen also returns 0, so the result does not tell whether it was taken;
      // HalftoneSet does.
      EXPECT_EQ(d->SetHalftoneScreen(reinterpret_cast<const UdxHalftoneScreen*>(&screen)), 0);
      EXPECT_EQ(d->HalftoneSet(), c.line ? 1 : 0);
      EXPECT_EQ(d->ClearHalftoneScreen(), 0);
      // The second clear finds no screen set and must add nothing: the expected text holds one
      // restore block. For an ignored screen both clears are silent.
      EXPECT_EQ(d->ClearHalftoneScreen(), 0);
    });
    if (c.line)
      EXPECT_EQ(text, std::string("%%SetHalftoneScreen\r\n@rs\r\n/$s_dsp $dsp def\r\n/$s_dsa $dsa def\r\n"
                                  "/$s_dsf $dsf def\r\n") +
                          c.line + "@sv\r\n%%ClearHalftoneScreen\r\n@rs\r\n$s_dsf $s_dsa $s_dsp @D\r\n@sv\r\n");
    else
      EXPECT_EQ(text, "");
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(PsDeviceTest, WriteRawIsNotAFormat) {
  // The text holds conversion marks on purpose. It must come out unchanged, with only a line end
  // added; if it were used as a format, "%d" and "%s" would read arguments that were not passed.
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) { EXPECT_EQ(d->WriteRaw("1 2 %d %s moveto", 0), 0); });
  EXPECT_EQ(text, "1 2 %d %s moveto\r\n");
}

TEST_F(PsDeviceTest, AnAbortedJobGetsNothingAndTheResultsStay) {
  const UdxClipRegion r = RectRegion(0, 0, 254000, 254000);
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    // The flag is raised once the device exists, so the calls run on a working device. They still
    // return 0: a caller cannot learn of the abort from these results.
    job_->abortFlag = 1;
    EXPECT_EQ(d->SetClipPath(&r), 0);
    EXPECT_EQ(d->ClearClipping(), 0);
    EXPECT_EQ(d->WriteRaw("x", 0), 0);
  });
  EXPECT_EQ(text, "");
}

TEST_F(PsDeviceTest, CapabilitiesAndLimits) {
  UdxPostScriptDevice* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  // Asks for each number from 0 to 25 without an argument, so that a capability answered by
  // mistake is noticed as well as one that is missing.
  for (int cap = 0; cap <= 25; ++cap) {
    const bool yes = cap == 3 || cap == 5 || cap == 7 || cap == 8 || cap == 9 || cap == 10 || cap == 12 || cap == 16 ||
                     cap == 18;
    EXPECT_EQ(d->QueryCapability(cap, nullptr), yes ? 1 : 0) << cap;
  }
  // With an argument the answer for colour bitmaps depends on the value pointed to: 0 is refused
  // and 1 is accepted.
  const int32_t zero = 0, one = 1;
  EXPECT_EQ(d->QueryCapability(UDX_CAP_COLOUR_BITMAP, &zero), 0);
  EXPECT_EQ(d->QueryCapability(UDX_CAP_COLOUR_BITMAP, &one), 1);
  // The largest signed 32-bit value.
  EXPECT_EQ(d->GetThinLineLimit(), 2147483647);
  EXPECT_EQ(handle_->GetDeviceType(), UDX_DEVICE_POSTSCRIPT);
  EXPECT_EQ(d->CloneOnto(handle_), handle_);
  // The factory's filters stand in for clip regions and masked bitmaps.
  UdxDevice* first = handle_->Next();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, d);
  // Two filters stand between the handle and the device. Adding or removing one in the factory
  // changes this distance and the total in ChainTakesTheJobsMiterLimit.
  EXPECT_NE(first->Next(), d);
  EXPECT_EQ(first->Next()->Next(), d);
  // Without a job the factory gives no handle, which is why MakeDevice tests for null before it
  // uses the result.
  EXPECT_EQ(UdxCreateDevice(UDX_DEVICE_POSTSCRIPT, nullptr), nullptr);
}

TEST_F(PsDeviceTest, IsVisibleAgainstTheClipBounds) {
  UdxPostScriptDevice* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  // Rectangles are left, top, right, bottom with y growing upwards. The third one shares just the
  // corner point (1000, 1000) with the clip and must still count as visible, so the comparison
  // includes the edges.
  const RECT far{5000, 6000, 6000, 5000}, inside{10, 900, 900, 10}, touching{1000, 1500, 1500, 1000};
  EXPECT_EQ(d->IsVisible(&far), 1);  // no clip: everything
  const UdxClipRegion r = RectRegion(0, 0, 1000, 1000);
  d->SetClipPath(&r);
  EXPECT_EQ(d->IsVisible(&inside), 1);
  EXPECT_EQ(d->IsVisible(&touching), 1);
  EXPECT_EQ(d->IsVisible(&far), 0);
  d->ClearClipping();
  EXPECT_EQ(d->IsVisible(&far), 1);
}

// The client's procedure player: the job's block points at the device while
// it lives, the device calls the client's callbacks, and a nested drawing
// gets a type-15 handle on a copy of the job that shares the engine.
struct PlayerLog {
  // Counts the calls and keeps the latest arguments. Contents and Nested both overwrite the second
  // argument, so a test has to check it before it makes the next call; FillContents leaves it
  // alone.
  int contents = 0, fill = 0, nested = 0;
  void* first = nullptr;
  uintptr_t second = 0;
  PrintJob* nestedJob = nullptr;
  PsEngineState* nestedEngine = nullptr;
};
// Global because the callbacks are plain functions. A test that uses it must reset it first, or
// counts from an earlier run stay in it.
PlayerLog g_log;
// The callbacks return 7, 8 and 9, so the result that comes back through the device shows which of
// them was called.
int32_t Contents(void* first, uintptr_t second, void*) {
  g_log.contents++;
  g_log.first = first;
  g_log.second = second;
  return 7;
}
int32_t FillContents(void*, uintptr_t, void*) { return ++g_log.fill, 8; }
// Answers 9 only when its first argument is a handle of the PostScript type with the device at the
// end of its chain, and 0 otherwise. The job and engine pointers are kept for comparing; the test
// does not follow them afterwards.
int32_t Nested(void* first, uintptr_t second, void*) {
  g_log.nested++;
  g_log.second = second;
  auto* h = static_cast<UdxDeviceHandle*>(first);
  auto* d = dynamic_cast<UdxPostScriptDevice*>(h->FindLast());
  if (d) {
    g_log.nestedJob = d->Job();
    g_log.nestedEngine = d->Job()->engine;
  }
  return d && h->Type() == UDX_DEVICE_POSTSCRIPT ? 9 : 0;
}

TEST_F(PsDeviceTest, ProcedurePlayerCallbacksAndNestedDrawings) {
  g_log = PlayerLog{};
  PrintJob* job = FileJob();
  int context = 0;
  // The client's block must be in the job before the device is made, since making the device is
  // what takes it over. The address of a local serves as a context that can be recognised later.
  job->deviceParameters->player = UdxProcedurePlayer{Nested, Contents, FillContents, nullptr, &context};
  UdxPostScriptDevice* d = MakeDevice(job);
  ASSERT_NE(d, nullptr);
  // While the device lives, the job's block carries the device as its context and has no contents
  // callback; the client's own callbacks are reached through the device.
  EXPECT_EQ(job->deviceParameters->player.context, d);
  EXPECT_EQ(job->deviceParameters->player.contents, nullptr);
  EXPECT_EQ(d->DrawContents(42), 7);
  EXPECT_EQ(g_log.first, handle_);
  EXPECT_EQ(g_log.second, 42u);
  EXPECT_EQ(d->DrawFillContents(43), 8);
  EXPECT_EQ(d->RenderNested(nullptr, 44), 9);
  EXPECT_EQ(g_log.second, 44u);
  // The nested drawing has a job record of its own but the same engine state, so what it changes
  // there is seen by the outer job too.
  EXPECT_NE(g_log.nestedJob, job);
  EXPECT_EQ(g_log.nestedEngine, job->engine);
  // The block the print manager calls through reaches the device.
  EXPECT_EQ(job->deviceParameters->player.renderNested(nullptr, 45, job->deviceParameters->player.context), 9);
  UdxProcedurePlayer old{};
  const UdxProcedurePlayer none{};
  // Setting a player hands back the previous one, here the client's. With an empty player
  // installed DrawContents answers 0 without a call.
  EXPECT_EQ(d->SetProcedurePlayer(&none, &old), 1);
  EXPECT_EQ(old.contents, &Contents);
  EXPECT_EQ(d->DrawContents(1), 0);
  // Destroying the device puts the client's block back into the job, even though the device's
  // player was replaced by an empty one just before. The job outlives the device, so it can still
  // be read.
  DestroyDevice();
  EXPECT_EQ(job->deviceParameters->player.contents, &Contents);
  EXPECT_EQ(job->deviceParameters->player.context, &context);
}

// A texture's contents as the program draws them: through the job's block
// to this device, whose own player draws a red square into a nested device
// on the same output, inside the clip the texture wrote.
int32_t g_contentsId = 0;
// Reports 1 when the square was drawn and 0 for a missing handle or a failed path. The id is
// stored first, so the test can see that the call arrived even if the drawing fails.
int32_t DrawRedSquare(void* first, uintptr_t second, void*) {
  g_contentsId = static_cast<int32_t>(second);
  auto* h = static_cast<UdxDeviceHandle*>(first);
  TestPath square = Rectangle(100, 100, 900, 900);
  FillRecord red = UniformFill(Cmyk(0, 100, 100, 0));
  UdxStyle style{&red, nullptr, nullptr, 0, 0};
  return h && h->DrawPath(&style, square.count(), square.points.data(), square.types.data(), nullptr, nullptr) == 0
             ? 1
             : 0;
}

TEST_F(PsDeviceTest, TextureContentsArePlayedThroughTheDevicesOwnPlayer) {
  // The hook is set for the engine as a whole and not for this job, so it is taken out again after
  // drawing; otherwise it would still be in force for later tests.
  const PsFillHooks fills{PsPlayFillContents};
  PsSetFillHooks(&fills);
  g_contentsId = 0;
  PrintJob* job = FileJob();
  job->deviceParameters->player = UdxProcedurePlayer{DrawRedSquare, nullptr, nullptr, nullptr, nullptr};
  FillRecord texture = TypedFill(FILL_TEXTURE);
  // The content number travels from the fill record through the player to the callback's second
  // argument, where it is expected as 5.
  FillSetI32(&texture, PS_FILL_CONTENT, 5);
  TestPath box = Rectangle(0, 0, 1000, 1000);
  const RECT bounds{0, 1000, 1000, 0};
  UdxPostScriptDevice* d = MakeDevice(job);
  ASSERT_NE(d, nullptr);
  UdxStyle style{&texture, nullptr, nullptr, 0, 0};
  EXPECT_EQ(d->DrawPath(&style, box.count(), box.points.data(), box.types.data(), &bounds, nullptr), 0);
  // The device is finished before the output is read, and before the hook that its drawing needs
  // is removed.
  DestroyDevice();
  PsSetFillHooks(nullptr);
  EXPECT_EQ(g_contentsId, 5);
  const std::string out = Output();
  // The red square's paint comes after the clip and before its end.
  const size_t clip = out.find("@gs eoclip\r\n");
  ASSERT_NE(clip, std::string::npos) << out;
  // The search starts at the clip, so a restore written earlier cannot be taken for the end of the
  // texture.
  const size_t end = out.find("@gr\r\n", clip);
  ASSERT_NE(end, std::string::npos) << out;
  // The callback's colour of 0, 100, 100, 0 percent as the writer prints it. If it is not found,
  // npos is larger than any position and the comparison below fails, so no separate check is
  // needed.
  const size_t red = out.find("0.00 1.00 1.00 0.00 ", clip);
  EXPECT_LT(red, end) << out;
}

TEST_F(PsDeviceTest, PathsAreTheEngineWritersWithTheCopiedPaint) {
  TestPath box = Rectangle(0, 0, 254000, 254000);
  FillRecord red = UniformFill(Cmyk(0, 100, 100, 0));
  OutlineRecord pen = SolidOutline(2540, Cmyk(0, 0, 0, 100));
  const RECT bounds{0, 254000, 254000, 0};
  const PsRect psBounds{0, 254000, 254000, 0};
  // The same path, fill, pen and bounds go to the engine's writer directly. The texts must be
  // identical, so the device may add nothing of its own around a plain path.
  const std::string expected = Written([&](PrintJob* job) {
    PsDrawPath(job, box.count(), box.points.data(), box.types.data(), &red, &pen, &psBounds);
  });
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    UdxStyle style{&red, &pen, nullptr, 0, 0};
    EXPECT_EQ(d->DrawPath(&style, box.count(), box.points.data(), box.types.data(), &bounds, nullptr), 0);
  });
  EXPECT_EQ(text, expected);
}

TEST_F(PsDeviceTest, PathsInsideAPatternCountAsObjects) {
  UdxPostScriptDevice* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  TestPath box = Rectangle(0, 0, 2540, 2540);
  FillRecord red = UniformFill(Cmyk(0, 100, 100, 0));
  UdxStyle style{&red, nullptr, nullptr, 0, 0};
  // The path goes straight to the device, not through the handle. At pattern depth 0 the count
  // stays at 5; at depth 1 the device adds one itself and it becomes 6.
  handle_->SetObjectCount(5);
  d->DrawPath(&style, box.count(), box.points.data(), box.types.data(), nullptr, nullptr);
  EXPECT_EQ(handle_->GetObjectCount(), 5);
  job_->engine->patternFillDepth = 1;  // a pattern's contents being played
  d->DrawPath(&style, box.count(), box.points.data(), box.types.data(), nullptr, nullptr);
  EXPECT_EQ(handle_->GetObjectCount(), 6);
  // The depth was raised by hand and is put back before the fixture takes the device and the job
  // down.
  job_->engine->patternFillDepth = 0;
}

TEST_F(PsDeviceTest, BitmapKindsWithoutAWriterWriteNothing) {
  // Both kinds are silent but answer differently: 7 is passed over with 0, while 1 reports 100. A
  // caller that looks at the text alone cannot tell them apart.
  int32_t unknown = -1, unlinked = -1;
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    const RECT source{0, 9, 9, 0}, destination{0, 31750, 31750, 0};
    unknown = d->DrawBitmap(nullptr, nullptr, 7, &source, nullptr, &destination, 0, 0);
    unlinked = d->DrawBitmap(nullptr, nullptr, 1, &source, nullptr, &destination, 0, 0);
  });
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(unlinked, 100);
  EXPECT_EQ(text, "");
}

// Without a font manager no face can be selected: the text object that
// SetCharStyle opened stays open, characters are refused and write
// nothing, and EndTextGroup closes the object.
TEST_F(PsDeviceTest, CharactersWithoutASelectedFontAreRefused) {
  while (FmIsRunning()) FmShutdown();
  FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
  const RECT bounds{0, 254000, 254000, 0};
  const PsRect psBounds{0, 254000, 254000, 0};
  XfMatrix identity;
  XfSetIdentity(&identity);
  OutlineRecord none;
  OutlineRecordSetNone(&none);
  const std::string opened =
      Written([&](PrintJob* job) { PsBeginText(job, &identity, &black, &none, &psBounds); });
  const std::string closed = Written([&](PrintJob* job) {
    PsBeginText(job, &identity, &black, &none, &psBounds);
    PsEndText(job);
  });
  std::string afterStyle;
  const std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    UdxStyle style{&black, nullptr, nullptr, 0, 0};
    EXPECT_EQ(d->BeginTextGroup(&style, nullptr, &bounds), 0);
    // The style is refused with 100, yet the text object is open from here on. EndTextGroup must
    // therefore be called even after a failed SetCharStyle.
    EXPECT_EQ(d->SetCharStyle(&style, 0, 0, 100000, 0), 100);
    EXPECT_EQ(d->TextOpen(), 1);
    const POINT at{1000, 1000};
    const uint16_t codes[2] = {'A', 'B'};
    const POINT positions[2] = {{1000, 1000}, {50000, 1000}};
    EXPECT_EQ(d->DrawChar('A', &at), 100);
    EXPECT_EQ(d->DrawChars(2, codes, positions), 100);
    EXPECT_EQ(d->EndTextGroup(), 0);
    EXPECT_EQ(d->TextOpen(), 0);
  });
  // Makes sure that opening a text object writes something, so the comparison below covers real
  // text. Equality with the empty object then shows that the refused characters left no trace.
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(text, closed);
}

// Filled text with an outline is written with the fill only: its text
// object is the one for the fill without an outline.
TEST_F(PsDeviceTest, FilledAndOutlinedTextIsWrittenWithItsFillOnly) {
  ASSERT_TRUE(FmStartup());
  FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
  OutlineRecord pen = SolidOutline(2540, Cmyk(100, 0, 0, 0));
  const RECT bounds{0, 254000, 254000, 0};
  const PsRect psBounds{0, 254000, 254000, 0};
  XfMatrix identity;
  XfSetIdentity(&identity);
  OutlineRecord none;
  OutlineRecordSetNone(&none);
  const std::string fillOnly = Written([&](PrintJob* job) {
    PsBeginText(job, &identity, &black, &none, &psBounds);
    PsEndText(job);
  });
  std::string text = DeviceText([&](UdxPostScriptDevice* d) {
    // The style carries both paints, while the reference text was made with an empty outline. No
    // character is drawn, so the whole output is the frame of the text object, and any trace of
    // the pen would show in the comparison.
    UdxStyle style{&black, &pen, nullptr, 0, 0};
    EXPECT_EQ(d->BeginTextGroup(&style, nullptr, &bounds), 0);
    EXPECT_EQ(d->SetCharStyle(&style, 0, 0, 100000, 0), 0);
    EXPECT_NE(d->SelectedFont(), 0);
    EXPECT_EQ(d->EndTextGroup(), 0);
  });
  EXPECT_EQ(text, fillOnly);
  while (FmIsRunning()) FmShutdown();
}

// A face the font manager stood in for is keyed by the hash of its name,
// so that the font list keeps it apart from the face asked for.
BOOL AlwaysSubstitute(FontHandle) { return TRUE; }
BOOL NeverSubstitute(FontHandle) { return FALSE; }
// Gives the same name for whatever face is asked about, so the expected key depends on this name
// alone and not on the fonts installed.
BOOL FallbackFace(int, FaceInfo* info) {
  *info = FaceInfo{};
  std::strcpy(info->faceName, "Fallback Sans");
  return TRUE;
}

TEST_F(PsDeviceTest, ASubstitutedFaceIsKeyedByTheHashOfItsName) {
  ASSERT_TRUE(FmStartup());
  UdxPostScriptDevice* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
  const RECT bounds{0, 254000, 254000, 0};
  UdxStyle style{&black, nullptr, nullptr, 0, 0};
  // Starts from a copy of the current table, so the functions the test does not replace keep
  // working.
  PsTextFonts fonts = *PsGetTextFonts();
  for (bool substitute : {true, false}) {
    fonts.isSubstitute = substitute ? AlwaysSubstitute : NeverSubstitute;
    fonts.faceInfo = FallbackFace;
    PsSetTextFonts(&fonts);
    d->BeginTextGroup(&style, nullptr, &bounds);
    ASSERT_EQ(d->SetCharStyle(&style, 0, FM_STYLE_REGULAR, 100000, 0), 0);
    // With a substitute the key holds the hash of the name; without one it holds the face number
    // passed to SetCharStyle, which is 0. Height and style are the same either way.
    EXPECT_EQ(d->TextKey().faceIndex, substitute ? PsHashName("Fallback Sans") : 0);
    EXPECT_EQ(d->TextKey().height, 100000);
    EXPECT_EQ(d->TextKey().style, FM_STYLE_REGULAR);
    d->EndTextGroup();
  }
  // Gives up the replaced table, so that its answers do not reach the tests that follow.
  PsSetTextFonts(nullptr);
  DestroyDevice();
  while (FmIsRunning()) FmShutdown();
}

// The characters of DrawChars are counted while they are written (for the
// progress) and the count is put back afterwards.
TEST_F(PsDeviceTest, DrawCharsLeavesTheObjectCountAsItFoundIt) {
  ASSERT_TRUE(FmStartup());
  UdxPostScriptDevice* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
  const RECT bounds{0, 254000, 254000, 0};
  UdxStyle style{&black, nullptr, nullptr, 0, 0};
  d->BeginTextGroup(&style, nullptr, &bounds);
  ASSERT_EQ(d->SetCharStyle(&style, 0, 0, 100000, 0), 0);
  // An arbitrary count other than zero: a device that reset the count instead of restoring it
  // would be noticed.
  handle_->SetObjectCount(11);
  const uint16_t codes[3] = {'A', 'B', 'C'};
  const POINT positions[3] = {{0, 0}, {30000, 0}, {60000, 0}};
  EXPECT_EQ(d->DrawChars(3, codes, positions), 0);
  EXPECT_EQ(handle_->GetObjectCount(), 11);
  // An empty run is accepted and returns 0.
  EXPECT_EQ(d->DrawChars(0, codes, positions), 0);
  d->EndTextGroup();
  DestroyDevice();
  while (FmIsRunning()) FmShutdown();
}

// Through the printer, every character reports progress: the job's progress
// sees one object per character, though the count is put back afterwards.
TEST_F(PsDeviceTest, CharactersReportProgressThroughThePrinterOnly) {
  ASSERT_TRUE(FmStartup());
  for (uint32_t route : {uint32_t(PJ_ROUTE_PSPRINTER), uint32_t(PJ_ROUTE_PSFILE)}) {
    SCOPED_TRACE(route);
    PrintJob* job = route == PJ_ROUTE_PSFILE ? FileJob() : PrinterJob();
    // Replaces only the route bits; the job's other options stay as the fixture set them.
    job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | route;
    UdxPostScriptDevice* d = MakeDevice(job);
    ASSERT_NE(d, nullptr);
    FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
    const RECT bounds{0, 254000, 254000, 0};
    UdxStyle style{&black, nullptr, nullptr, 0, 0};
    d->BeginTextGroup(&style, nullptr, &bounds);
    ASSERT_EQ(d->SetCharStyle(&style, 0, FM_STYLE_REGULAR, 100000, 0), 0);
    handle_->SetObjectCount(11);
    if (!job->progress) job->progress = static_cast<ProgressTexts*>(std::calloc(1, sizeof(ProgressTexts)));
    // The progress record starts level with the handle's count of 11, so just the characters add
    // to it. Three characters give 3 units on the printer route and 0 on the file route.
    job->progress->lastObjectCount = 11;
    job->progress->unitsDone = 0;
    const uint16_t codes[3] = {'A', 'B', 'C'};
    const POINT positions[3] = {{0, 0}, {30000, 0}, {60000, 0}};
    EXPECT_EQ(d->DrawChars(3, codes, positions), 0);
    EXPECT_EQ(handle_->GetObjectCount(), 11);
    EXPECT_EQ(job->progress->unitsDone, route == PJ_ROUTE_PSPRINTER ? 3 : 0);
    d->EndTextGroup();
    DestroyDevice();
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
    // The two passes use different kinds of job, so the output file is dropped along with the job.
    file_.reset();
  }
  while (FmIsRunning()) FmShutdown();
}

// The font check: pending on a printer route when the job asks for it, put
// in front of the device at the first page, taken out at the first poll
// after the user answered it.
TEST_F(PsDeviceTest, FontCheckFilterComesAtTheFirstPageAndGoesWhenAnswered) {
  PrintJob* job = PrinterJob();
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSPRINTER;
  // The no-more-warnings bit is set beforehand so that the test can see it cleared when the filter
  // is put in. Left set, it would look like an answer already given.
  job->outputOptions |= PJ_OUT_LEVEL1CHECKS | kPsNoMoreWarnings;
  UdxPostScriptDevice* d = MakeDevice(job);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FontCheckPending(), 1);
  EXPECT_EQ(d->FontCheckFilter(), nullptr);
  // Until the first page the check is merely pending and the chain has no such filter; this call
  // puts it directly in front of the device.
  EXPECT_EQ(d->BeginPage(), 0);
  UdxPrintCheckFilter* filter = d->FontCheckFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(d->FontCheckPending(), 0);
  EXPECT_EQ(filter->Next(), d);
  EXPECT_EQ(d->FindPrevious(), filter);
  EXPECT_EQ(job->outputOptions & kPsNoMoreWarnings, 0u);  // the filter cleared it
  const RECT r{0, 10, 10, 0};
  // IsVisible serves as the poll. The bit is clear, so the filter stays.
  d->IsVisible(&r);
  EXPECT_EQ(d->FontCheckFilter(), filter);
  // Stands for the user's answer. The next poll sees the bit and removes the filter, so the
  // pointer held above is not used after that.
  job->outputOptions |= kPsNoMoreWarnings;
  d->IsVisible(&r);
  EXPECT_EQ(d->FontCheckFilter(), nullptr);
  // Looked up again, since the chain has changed: the device must still have a predecessor, and it
  // must no longer be a check filter.
  UdxDevice* previous = d->FindPrevious();
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(dynamic_cast<UdxPrintCheckFilter*>(previous), nullptr);
}

TEST_F(PsDeviceTest, NoFontCheckOnTheFileRouteOrWithoutTheOptions) {
  PrintJob* job = FileJob();
  // The options that ask for checks are set on purpose, so it is the file route that keeps the
  // check from becoming pending, and the first page adds no filter.
  job->outputOptions |= PJ_OUT_LEVEL1CHECKS | PJ_OUT_400;
  UdxPostScriptDevice* d = MakeDevice(job);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FontCheckPending(), 0);
  d->BeginPage();
  EXPECT_EQ(d->FontCheckFilter(), nullptr);
}

}  // namespace
