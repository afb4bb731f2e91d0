// The print-option filter in front of a logging back end: which calls
// reach the device for each option bit, with which paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "printman/pmoptfilter.h"
#include "printman/printjob.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxhandle.h"

namespace {

// Logs every call that reaches it, with whether the paint had a fill, an
// outline, and the fill's colour when uniform.
class LogDevice : public UdxDriver {
 public:
  LogDevice() : UdxDriver(nullptr) {}
  std::vector<std::string> log;
  // Turns a style into a short text that the tests compare. The colour is printed as model and
  // first three components in stored order, which for RGB is blue first: ClrMakeRgb(255, 0, 0)
  // reads "fill(5:0,0,255)". Only the presence of an outline is noted, not its contents.
  std::string Paint(const UdxStyle* s) {
    if (!s) return "none";
    std::string out = s->fill ? "fill" : "nofill";
    if (s->fill && FillType(s->fill) == FILL_UNIFORM) {
      ColourRecord c;
      // The colour record starts 4 bytes into the fill, the same offset at which SetUp stores the
      // red.
      ClrRecordLoad(&c, s->fill->bytes + 4);
      out += "(" + std::to_string(c.model) + ":" + std::to_string(c.c[0]) + "," + std::to_string(c.c[1]) + "," +
             std::to_string(c.c[2]) + ")";
    }
    out += s->outline ? "+outline" : "";
    return out;
  }
  // Only this call and SetCharStyle log their paint; the other overrides log the bare name, so for
  // them the tests see just whether a call arrived and in which order.
  int32_t BeginTextGroup(const UdxStyle* s, const XfMatrix*, const RECT*) override {
    log.push_back("BeginTextGroup " + Paint(s));
    return 0;
  }
  int32_t EndTextGroup() override {
    log.push_back("EndTextGroup");
    return 0;
  }
  int32_t SetCharStyle(const UdxStyle* s, int32_t, uint32_t, int32_t, int32_t) override {
    log.push_back("SetCharStyle " + Paint(s));
    return 0;
  }
  int32_t DrawChar(uint32_t, const POINT*) override {
    log.push_back("DrawChar");
    return 0;
  }
  int32_t DrawChars(int32_t, const uint16_t*, const POINT*) override {
    log.push_back("DrawChars");
    return 0;
  }
  int32_t DrawPath(const UdxStyle*, int32_t, const POINT*, const BYTE*, const RECT*, RECT*) override {
    log.push_back("DrawPath");
    return 0;
  }
  int32_t DrawBitmap(const UdxStyle*, ImageObject*, int32_t, const RECT*, const XfMatrix*, const RECT*, int32_t,
                     int32_t) override {
    log.push_back("DrawBitmap");
    return 0;
  }
  int32_t DrawRectangle(const UdxStyle*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const RECT*,
                        RECT*) override {
    log.push_back("DrawRectangle");
    return 0;
  }
  int32_t DrawEllipse(const UdxStyle*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                      const RECT*, RECT*) override {
    log.push_back("DrawEllipse");
    return 0;
  }
  int32_t FillPolygons(const POINT*, int32_t, const ColourRecord*) override {
    log.push_back("FillPolygons");
    return 0;
  }
  int32_t StrokePolyline(const POINT*, int32_t, const ColourRecord*) override {
    log.push_back("StrokePolyline");
    return 0;
  }
  int32_t FillPathColour(const POINT*, const BYTE*, int32_t, const ColourRecord*) override {
    log.push_back("FillPathColour");
    return 0;
  }
  int32_t StrokePathColour(const POINT*, const BYTE*, int32_t, const ColourRecord*) override {
    log.push_back("StrokePathColour");
    return 0;
  }
};

// Puts a UdxOptionFilter in front of a LogDevice that is a plain member. Each test picks the
// options through Make, sends calls with Text or Shapes, and compares the device's log.
class OptionFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HmInit();
    job_ = PrintJobCreate();
    ASSERT_NE(job_, nullptr);
    // The copy from null comes first because it fills the whole record; the type and the colour
    // are written over it.
    FillRecordCopy(&red_, nullptr);
    FillSetI16(&red_, FILL_OFF_TYPE, FILL_UNIFORM);
    const ColourRecord c = ClrMakeRgb(255, 0, 0);
    ClrRecordStore(&c, red_.bytes + 4);
    OutlineRecordSetNone(&outline_);
    outline_.flags = OUTLINE_SOLID;
    XfSetIdentity(&identity_);
  }
  void TearDown() override {
    // The device is the fixture's: unlink it before the filter goes.
    if (filter_) filter_->SetNext(nullptr);
    // Still null in tests that build their own filter, where the delete does nothing. The filter
    // goes before the job it was given and before HmExit, since its black fill lives in handle
    // memory.
    delete filter_;
    PrintJobDestroy(job_);
    HmExit();
  }
  // The options are written to the job before the filter is constructed, because BlackFill is
  // already decided when the constructor returns. Call it once per test: filter_ holds a single
  // filter, and TearDown deletes only that one.
  UdxOptionFilter* Make(uint32_t options) {
    job_->outputOptions = options;
    filter_ = new UdxOptionFilter(nullptr, &device_, job_);
    return filter_;
  }
  // A text group with the given paint and one DrawChars inside.
  void Text(UdxOptionFilter* f, bool fill, bool outline) {
    UdxStyle s{fill ? &red_ : nullptr, outline ? &outline_ : nullptr, nullptr, 0, 0};
    const RECT b{0, 100, 100, 0};
    const uint16_t codes[2] = {'A', 'B'};
    const POINT at[2] = {{0, 0}, {50, 0}};
    // Each of the five calls must return 0 even when the options drop it, so a caller cannot tell
    // dropped text from printed text by the result.
    EXPECT_EQ(f->BeginTextGroup(&s, &identity_, &b), 0);
    EXPECT_EQ(f->SetCharStyle(&s, 1, 0, 1000, 0), 0);
    EXPECT_EQ(f->DrawChars(2, codes, at), 0);
    EXPECT_EQ(f->DrawChar('C', at), 0);
    EXPECT_EQ(f->EndTextGroup(), 0);
  }
  // Sends one call of each non-text kind, in the order in which the expected logs list them. The
  // results are not checked here.
  void Shapes(UdxOptionFilter* f) {
    UdxStyle s{&red_, nullptr, nullptr, 0, 0};
    const POINT pts[3] = {{0, 0}, {10, 0}, {0, 10}};
    const BYTE types[3] = {0x00, 0x40, 0x48};
    const ColourRecord c = ClrMakeRgb(0, 0, 255);
    f->DrawPath(&s, 3, pts, types, nullptr, nullptr);
    f->FillPolygons(pts, 3, &c);
    f->StrokePolyline(pts, 3, &c);
    f->FillPathColour(pts, types, 3, &c);
    f->StrokePathColour(pts, types, 3, &c);
    f->DrawRectangle(&s, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
    f->DrawEllipse(&s, 0, 0, 10, 10, 0, 0, 0, 0, nullptr, nullptr);
    f->DrawBitmap(&s, nullptr, 3, nullptr, nullptr, nullptr, 0, 0);
  }

  LogDevice device_;
  UdxOptionFilter* filter_ = nullptr;
  PrintJob* job_ = nullptr;
  FillRecord red_{};
  OutlineRecord outline_{};
  XfMatrix identity_{};
};

using Log = std::vector<std::string>;

// The log holds 13 entries, five from Text and eight from Shapes, and the red fill still reads
// 0,0,255 in blue-first order.
TEST_F(OptionFilterTest, WithoutOptionsEverythingPassesUnchanged) {
  UdxOptionFilter* f = Make(0);
  Text(f, true, true);
  Shapes(f);
  EXPECT_EQ(device_.log, (Log{"BeginTextGroup fill(5:0,0,255)+outline", "SetCharStyle fill(5:0,0,255)+outline",
                              "DrawChars", "DrawChar", "EndTextGroup", "DrawPath", "FillPolygons", "StrokePolyline",
                              "FillPathColour", "StrokePathColour", "DrawRectangle", "DrawEllipse", "DrawBitmap"}));
}

// Dropping text wins over blackening it. With no text left to paint, the filter makes no black
// fill, and filled and outlined groups are both held back.
TEST_F(OptionFilterTest, NoTextAndBlackTextTogetherDropAllTextAndMakeNoBlackFill) {
  UdxOptionFilter* f = Make(PJ_OUT_NOTEXT | PJ_OUT_TEXTBLACK);
  EXPECT_EQ(f->BlackFill(), nullptr);
  Text(f, true, false);
  Text(f, false, true);
  EXPECT_TRUE(device_.log.empty());
}

TEST_F(OptionFilterTest, BlackTextDropsUnfilledTextAndPrintsFilledTextBlackWithoutOutline) {
  UdxOptionFilter* f = Make(PJ_OUT_TEXTBLACK);
  ASSERT_NE(f->BlackFill(), nullptr);
  Text(f, false, true);
  // The log must still be empty here, so that the comparison below covers the second group alone.
  EXPECT_TRUE(device_.log.empty());
  Text(f, true, true);
  // RGB black: model 5, every component 0; no outline.
  EXPECT_EQ(device_.log, (Log{"BeginTextGroup fill(5:0,0,0)", "SetCharStyle fill(5:0,0,0)", "DrawChars",
                              "DrawChar", "EndTextGroup"}));
  // The caller's fill is not changed.
  ColourRecord c;
  // The red component, stored last, is still 255, so the black came from the filter's own fill and
  // not from rewriting the caller's record.
  ClrRecordLoad(&c, red_.bytes + 4);
  EXPECT_EQ(c.c[2], 255);
}

// The option covers DrawPath and the four point-list calls. Rectangles and ellipses have their own
// entry points and are not treated as paths.
TEST_F(OptionFilterTest, NoPathsDropsPathsButRectanglesAndEllipsesPassWhole) {
  UdxOptionFilter* f = Make(PJ_OUT_NOPATHS);
  Shapes(f);
  EXPECT_EQ(device_.log, (Log{"DrawRectangle", "DrawEllipse", "DrawBitmap"}));
}

TEST_F(OptionFilterTest, NoBitmapsDropsOnlyBitmaps) {
  UdxOptionFilter* f = Make(PJ_OUT_NOBITMAPS);
  Shapes(f);
  EXPECT_EQ(device_.log, (Log{"DrawPath", "FillPolygons", "StrokePolyline", "FillPathColour", "StrokePathColour",
                              "DrawRectangle", "DrawEllipse"}));
}

TEST_F(OptionFilterTest, CharactersAfterADroppedGroupAreDroppedUntilTheNextGroup) {
  UdxOptionFilter* f = Make(PJ_OUT_TEXTBLACK);
  const uint16_t codes[1] = {'x'};
  const POINT at[1] = {{0, 0}};
  Text(f, false, true);  // dropped
  // EndTextGroup does not reset the decision taken at BeginTextGroup, so these characters still
  // belong to the dropped group.
  f->DrawChars(1, codes, at);
  f->DrawChar('y', at);
  EXPECT_TRUE(device_.log.empty());
  UdxStyle s{&red_, nullptr, nullptr, 0, 0};
  // A filled group switches passing on again. No SetCharStyle or EndTextGroup is sent, so exactly
  // two entries are expected.
  f->BeginTextGroup(&s, &identity_, nullptr);
  f->DrawChars(1, codes, at);
  EXPECT_EQ(device_.log, (Log{"BeginTextGroup fill(5:0,0,0)", "DrawChars"}));
}

// Characters drawn before any text group pass exactly when text prints.
TEST_F(OptionFilterTest, CharactersBeforeTheFirstGroupPassExactlyWhenTextIsPrinted) {
  // Lists option words with the expected state of a newly made filter. Blackening alone passes,
  // since no unfilled group has been seen yet.
  struct Case {
    uint32_t options;
    bool passes;
  } cases[] = {{0, true}, {PJ_OUT_TEXTBLACK, true}, {PJ_OUT_NOTEXT, false}, {PJ_OUT_NOTEXT | PJ_OUT_TEXTBLACK, false},
               {PJ_OUT_NOPATHS | PJ_OUT_NOBITMAPS, true}};
  for (const Case& c : cases) {
    // A new device and filter for each case, because the state under test is the one the
    // constructor leaves behind.
    LogDevice device;
    job_->outputOptions = c.options;
    UdxOptionFilter f(nullptr, &device, job_);
    const uint16_t codes[1] = {'x'};
    const POINT at[1] = {{0, 0}};
    f.DrawChars(1, codes, at);
    f.DrawChar('x', at);
    // An EndTextGroup without a group follows the same rule as the characters, which makes three
    // entries when text passes and none otherwise.
    f.EndTextGroup();
    EXPECT_EQ(device.log.size(), c.passes ? 3u : 0u) << std::hex << c.options;
    EXPECT_EQ(f.TextGroupPassing(), c.passes ? 1 : 0);
    // The device is a local of this loop, so it is unlinked before the filter is destroyed, as in
    // TearDown.
    f.SetNext(nullptr);
  }
}

// In a chain made by the factory the filter goes in behind the handle and
// is destroyed with it; the black fill's block goes back to the heap.
TEST_F(OptionFilterTest, InsertedBehindAHandleItIsDestroyedWithTheChain) {
  // The back end comes from new because the chain owns and deletes it, unlike the fixture's
  // device_.
  UdxRegisterBackEnd(UDX_DEVICE_PRINT, [](int32_t, UdxDeviceHandle*, void*) -> UdxDevice* { return new LogDevice; });
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_PRINT, job_);
  ASSERT_NE(h, nullptr);
  // Set before the filter is constructed, for the same reason as in Make.
  job_->outputOptions = PJ_OUT_TEXTBLACK | PJ_OUT_NOPATHS;
  UdxOptionFilter* f = new UdxOptionFilter(nullptr, nullptr, job_);
  h->InsertAfter(f);
  EXPECT_EQ(f->Owner(), h);
  const POINT pts[2] = {{0, 0}, {10, 10}};
  const BYTE types[2] = {0x00, 0x40};
  UdxStyle s{&red_, nullptr, nullptr, 0, 0};
  // The path is dropped by PJ_OUT_NOPATHS, yet the caller still gets 0.
  EXPECT_EQ(h->DrawPath(&s, 2, pts, types, nullptr, nullptr), 0);
  // Destroys the handle, the filter and the back end together, so neither h nor f may be used
  // after it. The filter was never put in filter_, so TearDown does not delete it a second time.
  UdxDestroyDevice(h);
  // The maker table outlives the test, so the entry is cleared to keep later tests from getting a
  // LogDevice.
  UdxRegisterBackEnd(UDX_DEVICE_PRINT, nullptr);
}

}  // namespace
