// The printability check: which objects warn, what the answers do, and
// the banding estimate of linear fountains.
#include <string>
#include <vector>

#include "gdiutils/gduclipregion.h"
#include "psengine/pscheck.h"
#include "tests/psengine/objects/objfix.h"

namespace {

// The device behind the filter: records what reaches it.
class Recorder : public UdxDevice {
 public:
  std::vector<std::string> calls;
  // What SetClipPath returns; a test sets an error here to play a device that refuses the clip.
  int32_t clipAnswer = 0;
  int32_t BeginTextGroup(const UdxStyle*, const XfMatrix*, const RECT*) override { return Note("group"); }
  int32_t EndTextGroup() override { return Note("end"); }
  int32_t SetCharStyle(const UdxStyle*, int32_t, uint32_t, int32_t, int32_t) override { return Note("style"); }
  int32_t DrawChar(uint32_t, const POINT*) override { return Note("char"); }
  int32_t DrawChars(int32_t, const uint16_t*, const POINT*) override { return Note("chars"); }
  int32_t DrawPath(const UdxStyle*, int32_t, const POINT*, const BYTE*, const RECT*, RECT*) override {
    return Note("path");
  }
  int32_t DrawBitmap(const UdxStyle*, ImageObject*, int32_t, const RECT*, const XfMatrix*, const RECT*, int32_t,
                     int32_t) override {
    return Note("bitmap");
  }
  int32_t SetClipPath(const UdxClipRegion*) override {
    // Noted before the answer is returned, so a refused clip still shows up in calls.
    Note("clip");
    return clipAnswer;
  }
  int32_t ClearClipping() override { return Note("clear"); }

 private:
  int32_t Note(const char* what) {
    calls.push_back(what);
    return 0;
  }
};

struct Asked {
  int kind;
  BOOL skip;
};
// File-wide because the hook is a plain function without a context pointer; SetUp resets all three
// so no answer leaks into the next test.
std::vector<Asked> g_asked;
int g_answer = PS_PROBLEM_PRINT;
BOOL g_noMore = FALSE;

// Takes the place of the problem dialog: logs the question with its skip flag and gives the answer
// the test has set.
int Show(int kind, BOOL skip, PrintJob*, BOOL* noMore) {
  g_asked.push_back({kind, skip});
  *noMore = g_noMore;
  return g_answer;
}

class CheckTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    g_asked.clear();
    g_answer = PS_PROBLEM_PRINT;
    g_noMore = FALSE;
    PsProblemHooks hooks{Show};
    PsSetProblemHooks(&hooks);
  }
  void TearDown() override {
    // The filter was built on the job, so it goes before the base fixture cleans up; null is fine
    // when a test has already deleted it.
    delete filter_;
    PsSetProblemHooks(nullptr);
    ObjectTest::TearDown();
  }
  UdxPrintCheckFilter* Filter(uint32_t options = PJ_OUT_LEVEL1CHECKS | PJ_OUT_400, int limit = 1500) {
    PrintJob* job = FileJob();
    // The no-more-warnings bit is set on purpose: the check below shows that building the filter
    // clears it, so a new job starts with warnings on.
    job->outputOptions = options | kPsNoMoreWarnings;
    job->pathPointLimit = limit;
    // 600 dots over 100 lines gives a cell of 6 by 6 dots, which is where the 36 levels in the
    // banding test come from.
    job->resolutionX = 600;
    job->screenFrequencyOverride = 100;
    job->fountainSteps = 128;
    recorder_ = new Recorder;
    filter_ = new UdxPrintCheckFilter(nullptr, recorder_, job);
    EXPECT_FALSE(job->outputOptions & kPsNoMoreWarnings);
    return filter_;
  }
  // Draws an open zigzag of count points, one move and count - 1 lines. The result is 1 if the
  // device received anything and 0 if the filter held it back; it is not a number of calls.
  int DrawPathOf(int count, const FillRecord* fill) {
    TestPath p;
    p.Move(0, 0);
    for (int i = 1; i < count; ++i) p.Line(i, i % 3);
    UdxStyle style{const_cast<FillRecord*>(fill), nullptr, nullptr, 0, 0};
    RECT bounds{0, 10, count, 0};
    size_t before = recorder_->calls.size();
    filter_->DrawPath(&style, p.count(), p.points.data(), p.types.data(), &bounds, nullptr);
    return recorder_->calls.size() > before ? 1 : 0;
  }
  std::vector<int> Kinds() const {
    std::vector<int> k;
    for (const auto& a : g_asked) k.push_back(a.kind);
    return k;
  }
  Recorder* recorder_ = nullptr;
  UdxPrintCheckFilter* filter_ = nullptr;
};

// The angle is in millionths of a degree, so 90000000 means 90.
FillRecord LinearFountain(int steps, int angle, const ColourRecord& a, const ColourRecord& b) {
  FillRecord f{};
  FillSetI16(&f, 0, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, FOUNTAIN_LINEAR);
  FillSetI16(&f, FOUNT_OFF_STEPS, steps);
  FillSetI32(&f, FOUNT_OFF_ANGLE, angle);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
  ClrRecordStore(&a, f.bytes + FOUNT_OFF_COLOURS);
  ClrRecordStore(&b, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  FillSetI16(&f, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + 12, 100);
  return f;
}

TEST_F(CheckTest, PointCountsAgainstTheJobsLimit) {
  FillRecord uniform = UniformFill(Cmyk(0, 0, 0, 100));
  FillRecord fountain = LinearFountain(10, 0, Cmyk(0, 0, 0, 0), Cmyk(0, 0, 0, 1));
  // A uniform fill warns at 1500 points and a fountain above 900, but a count over the job's limit
  // stays silent: 901 fountain points warn at a limit of 1000 and not at 800.
  struct Case {
    int count, limit;
    const FillRecord* fill;
    std::vector<int> kinds;
  } cases[] = {
      {1500, 1500, &uniform, {PS_WARN_POINTS}},
      {1500, 1499, &uniform, {}},  // the engine splits it
      {1499, 1500, nullptr, {}},
      {901, 1000, &fountain, {PS_WARN_COMPLEX_FILL}},
      {900, 1000, &fountain, {}},
      {901, 800, &fountain, {}},
      {901, 2000, &fountain, {PS_WARN_COMPLEX_FILL}},
  };
  for (const auto& c : cases) {
    g_asked.clear();
    Filter(PJ_OUT_LEVEL1CHECKS | PJ_OUT_400, c.limit);
    EXPECT_EQ(DrawPathOf(c.count, c.fill), 1);
    EXPECT_EQ(Kinds(), c.kinds) << c.count << " " << c.limit;
    // Filter makes a new job for the next case, so the old filter goes first and then its job.
    // Clearing filter_ keeps TearDown from deleting it twice.
    delete filter_;
    filter_ = nullptr;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(CheckTest, AnswersSkipCancelPrintAndNoMoreWarnings) {
  FillRecord uniform = UniformFill(Cmyk(0, 0, 0, 100));
  // 1600 points lie between the 1500 that warn and the limit of 2000, so each draw below asks.
  Filter(PJ_OUT_LEVEL1CHECKS | PJ_OUT_400, 2000);
  g_answer = PS_PROBLEM_SKIP;
  EXPECT_EQ(DrawPathOf(1600, &uniform), 0);
  EXPECT_FALSE(job_->abortFlag);
  g_answer = PS_PROBLEM_CANCEL;
  EXPECT_EQ(DrawPathOf(1600, &uniform), 0);
  EXPECT_TRUE(job_->abortFlag);
  // Cleared by hand, or the abort left by the cancel would still stand during the next draw.
  job_->abortFlag = 0;
  g_answer = PS_PROBLEM_PRINT;
  g_noMore = TRUE;
  EXPECT_EQ(DrawPathOf(1600, &uniform), 1);
  EXPECT_TRUE(job_->outputOptions & kPsNoMoreWarnings);
}

TEST_F(CheckTest, UnsetDialogPrints) {
  PsSetProblemHooks(nullptr);
  // Starts TRUE so the check shows that the call itself writes FALSE when no hook is set.
  BOOL noMore = TRUE;
  EXPECT_EQ(PsPrintProblemDialog(PS_WARN_POINTS, TRUE, nullptr, &noMore), PS_PROBLEM_PRINT);
  EXPECT_FALSE(noMore);
  EXPECT_EQ(PsProblemTextId(7), 12304 + 112);
}

TEST_F(CheckTest, TenInchBlackFountainBandsAt600Dpi100Lines) {
  Filter();
  FillRecord f = LinearFountain(128, 0, Cmyk(0, 0, 0, 0), Cmyk(0, 0, 0, 100));
  // 254000 units are an inch, so this is ten wide and one high. If one inch takes 33 bands, ten
  // take far more than 36 levels can supply.
  RECT tenInches{0, 254000, 2540000, 0};
  EXPECT_EQ(filter_->resolution(), 600);
  EXPECT_EQ(filter_->frequency(), 100);
  EXPECT_TRUE(PsFountainWillBand(job_, &f, &tenInches, 600, 100, nullptr));
  // One inch needs 33 bands: 36 levels are enough.
  RECT oneInch{0, 254000, 254000, 0};
  EXPECT_FALSE(PsFountainWillBand(job_, &f, &oneInch, 600, 100, nullptr));
  // At 90 degrees the height counts.
  FillRecord up = LinearFountain(128, 90000000, Cmyk(0, 0, 0, 0), Cmyk(0, 0, 0, 100));
  // Same rectangle, but the fountain now runs over its one inch of height.
  EXPECT_FALSE(PsFountainWillBand(job_, &up, &tenInches, 600, 100, nullptr));
  // Radial fountains and three stops are not estimated.
  FillRecord radial = f;
  // Only the subtype differs from the fountain that banded above, so the type alone decides.
  FillSetI16(&radial, FOUNT_OFF_SUBTYPE, FOUNTAIN_RADIAL);
  EXPECT_FALSE(PsFountainWillBand(job_, &radial, &tenInches, 600, 100, nullptr));
  // Through the filter: kind 7.
  UdxStyle style{&f, nullptr, nullptr, 0, 0};
  TestPath p = Rectangle(0, 0, 2540000, 254000);
  filter_->DrawPath(&style, p.count(), p.points.data(), p.types.data(), &tenInches, nullptr);
  EXPECT_EQ(Kinds(), std::vector<int>{PS_WARN_BANDING});
}

TEST_F(CheckTest, ClipPathWarningsAndImagesUnderComplexClips) {
  Filter();
  TestPath two = Rectangle(0, 0, 10, 10);
  TestPath second = Rectangle(20, 20, 30, 30);
  two.points.insert(two.points.end(), second.points.begin(), second.points.end());
  two.types.insert(two.types.end(), second.types.begin(), second.types.end());
  UdxClipRegion clip{};
  clip.kind = 4;
  clip.count = two.count();
  // The region points into the vectors, so they must stay alive and unresized while it is in use.
  clip.points = two.points.data();
  clip.types = two.types.data();
  ASSERT_EQ(filter_->SetClipPath(&clip), 0);
  filter_->DrawBitmap(nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Kinds(), std::vector<int>{PS_WARN_IMAGE_CLIP});
  filter_->ClearClipping();
  filter_->DrawBitmap(nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(g_asked.size(), 1u);
  // A long clip warns without a skip and is set whatever the answer.
  TestPath big;
  big.Move(0, 0);
  for (int i = 1; i < 901; ++i) big.Line(i, i % 5);
  clip.count = big.count();
  clip.points = big.points.data();
  clip.types = big.types.data();
  g_answer = PS_PROBLEM_SKIP;
  filter_->SetClipPath(&clip);
  ASSERT_EQ(g_asked.size(), 2u);
  EXPECT_EQ(g_asked[1].kind, PS_WARN_CLIP_POINTS);
  EXPECT_FALSE(g_asked[1].skip);
  // One for the two rectangles and one for the long clip, which arrived although the answer was to
  // skip.
  EXPECT_EQ(std::count(recorder_->calls.begin(), recorder_->calls.end(), "clip"), 2);
  // A clip the device refuses is not active.
  recorder_->clipAnswer = UDX_E_CLIP;
  clip.count = two.count();
  clip.points = two.points.data();
  clip.types = two.types.data();
  filter_->SetClipPath(&clip);
  g_answer = PS_PROBLEM_PRINT;
  filter_->DrawBitmap(nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0);
  // Still two: the refused clip is not held against the image.
  EXPECT_EQ(g_asked.size(), 2u);
}

TEST_F(CheckTest, SkippedTextGroupDropsItsCallsUpToItsEnd) {
  Filter();
  FillRecord texture = TypedFill(FILL_TEXTURE);
  UdxStyle style{&texture, nullptr, nullptr, 0, 0};
  RECT bounds{0, 10, 10, 0};
  g_answer = PS_PROBLEM_SKIP;
  // Zero even though the group is skipped, so the caller goes on sending characters that must be
  // swallowed too.
  EXPECT_EQ(filter_->BeginTextGroup(&style, nullptr, &bounds), 0);
  POINT at{0, 0};
  uint16_t codes[1] = {'A'};
  filter_->SetCharStyle(&style, 0, 0, 10, 0);
  filter_->DrawChar('A', &at);
  filter_->DrawChars(1, codes, &at);
  filter_->EndTextGroup();
  EXPECT_TRUE(recorder_->calls.empty());
  // One question for the group, not one for each character call inside it.
  EXPECT_EQ(Kinds(), std::vector<int>{PS_WARN_TEXT_PATTERN});
  // The next group passes.
  FillRecord uniform = UniformFill(Cmyk(0, 0, 0, 100));
  style.fill = &uniform;
  filter_->BeginTextGroup(&style, nullptr, &bounds);
  filter_->DrawChar('A', &at);
  filter_->EndTextGroup();
  EXPECT_EQ(recorder_->calls, (std::vector<std::string>{"group", "char", "end"}));
}

TEST_F(CheckTest, PatternFillOnSeveralSubpathsAndChecksOff) {
  FillRecord texture = TypedFill(FILL_COLORBITMAP);
  TestPath two = Rectangle(0, 0, 10, 10);
  TestPath second = Rectangle(20, 20, 30, 30);
  two.points.insert(two.points.end(), second.points.begin(), second.points.end());
  two.types.insert(two.types.end(), second.types.begin(), second.types.end());
  EXPECT_TRUE(PsHasSeveralClosedSubpaths(two.types.data(), two.count()));
  EXPECT_FALSE(PsHasSeveralClosedSubpaths(second.types.data(), second.count()));
  UdxStyle style{&texture, nullptr, nullptr, 0, 0};
  RECT bounds{0, 30, 30, 0};
  Filter();
  filter_->DrawPath(&style, two.count(), two.points.data(), two.types.data(), &bounds, nullptr);
  EXPECT_EQ(Kinds(), std::vector<int>{PS_WARN_PATTERN_SUBPATHS});
  delete filter_;
  filter_ = nullptr;
  PsUnlockDocumentLists(job_);
  PrintJobDestroy(job_);
  job_ = nullptr;
  g_asked.clear();
  // Level 2 jobs skip the Level 1 checks.
  Filter(PJ_OUT_LEVEL1CHECKS | PJ_OUT_LEVEL2);
  // The Level 1 flag is set here as well, but Level 2 overrides it; the drawing that asked before
  // now asks nothing.
  EXPECT_FALSE(filter_->level1Checks());
  filter_->DrawPath(&style, two.count(), two.points.data(), two.types.data(), &bounds, nullptr);
  EXPECT_TRUE(g_asked.empty());
}

}  // namespace
