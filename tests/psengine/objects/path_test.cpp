// Path objects: points and their operators, the paint operator, clip
// paths for texture fills and the splitting of long paths.
#include <cmath>
#include <sstream>

#include "psengine/psarrow.h"
#include "tests/psengine/objects/objfix.h"

namespace {

using PathTest = ObjectTest;

// Integer-coordinate point writing, the form the tests read most easily.
std::string Points(PrintJob* job, const TestPath& p, BOOL span = FALSE, const FillRecord* fill = nullptr,
                   const OutlineRecord* outline = nullptr, int* closed = nullptr) {
  // The text goes to the job's output, so callers read it with Output() and not from the return
  // value. The emitter's own result, 1 for the closed paths below, is handed out only to callers
  // that pass a place for it.
  int c = PsEmitPathPoints(job, p.count(), p.points.data(), p.types.data(), TRUE, span, fill, outline);
  if (closed) *closed = c;
  return "";
}

// A fill reaches the operator only when it is uniform and the path is closed; an open path or a
// texture leaves N, or S when there is a pen. A null record and an explicit "none" record give the
// same answer. OUTLINE_BEHIND changes B to @B, but has no effect beside a texture, where the
// outline alone is left to paint.
TEST_F(PathTest, PaintOperatorTable) {
  FillRecord uniform = UniformFill(Cmyk(0, 0, 0, 100));
  FillRecord none = TypedFill(FILL_NONE), texture = TypedFill(FILL_TEXTURE);
  OutlineRecord pen = SolidOutline(254, Cmyk(0, 0, 0, 100));
  OutlineRecord behind = pen;
  behind.flags |= OUTLINE_BEHIND;
  OutlineRecord nopen{};
  OutlineRecordSetNone(&nopen);
  struct Case {
    const FillRecord* fill;
    const OutlineRecord* outline;
    BOOL closed;
    const char* path;
    const char* text;
  } cases[] = {
      {nullptr, nullptr, TRUE, "N", "o"},     {&none, &nopen, TRUE, "N", "o"},
      {&uniform, nullptr, FALSE, "N", "o"},   {&texture, nullptr, TRUE, "N", "o"},
      {nullptr, &pen, TRUE, "S", "r"},        {&uniform, &pen, FALSE, "S", "r"},
      {&uniform, nullptr, TRUE, "F", "e"},    {&uniform, &pen, TRUE, "B", "a"},
      {&uniform, &behind, TRUE, "@B", "@a"},  {&texture, &behind, TRUE, "S", "r"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(PsPaintOperator(c.fill, c.outline, c.closed, FALSE), c.path);
    // The last argument selects the text letters in place of the path letters, so each row checks
    // both sets for the same fill and outline.
    EXPECT_STREQ(PsPaintOperator(c.fill, c.outline, c.closed, TRUE), c.text);
  }
}

// A move-to followed by another move-to, or by the end of the path, draws nothing and must leave
// no trace, even when it carries PATH_CLOSED or when spans are on.
TEST_F(PathTest, OnlyMoveTosWriteNoOperators) {
  PrintJob* job = FileJob();
  TestPath p;
  p.Move(0, 0).Move(10, 10, PATH_CLOSED).Move(20, 20);
  int closed = -1;
  Points(job, p, TRUE, nullptr, nullptr, &closed);
  EXPECT_EQ(Output(), "");
}

// The line back to 0 0 is still written as a node of its own, and a single @c follows it.
TEST_F(PathTest, ClosedRectangleClosesOnce) {
  PrintJob* job = FileJob();
  int closed = 0;
  Points(job, Rectangle(0, 0, 100, 50), FALSE, nullptr, nullptr, &closed);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Output(), "0 0 m\r\n0 50 L\r\n100 50 L\r\n100 0 L\r\n0 0 L\r\n@c\r\n");
}

// The 0x10 flag turns the line's L into l, while unflagged lines keep the capital. The first
// subpath is open and gets no @c; the second is closed, and that is enough for a result of 1.
TEST_F(PathTest, CurvesLowerCaseFormsAndSubpaths) {
  PrintJob* job = FileJob();
  TestPath p;
  p.Move(0, 0).Curve(1, 2, 3, 4, 5, 6).Line(7, 8, 0x10);
  p.Move(9, 9, PATH_CLOSED).Line(10, 10).Line(9, 9, PATH_CLOSED);
  // The move-to has index 0 and the curve takes three entries, 1 to 3, so index 3 is where the
  // curve ends.
  p.types[3] |= 0x20;  // the curve's end point
  int closed = 0;
  Points(job, p, FALSE, nullptr, nullptr, &closed);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Output(), "0 0 m\r\n1 2 3 4 5 6 c\r\n7 8 l\r\n9 9 m\r\n10 10 L\r\n9 9 L\r\n@c\r\n");
}

// The F of the first rectangle must stand between its @c and the move-to of the second. Comparing
// with the first @c in the output pins the paint to the first span.
TEST_F(PathTest, SpanMarkerPaintsEachSpanAtItsNextMove) {
  PrintJob* job = FileJob();
  FillRecord fill = UniformFill(Cmyk(0, 0, 0, 100));
  TestPath p = Rectangle(0, 0, 10, 10);
  TestPath q = Rectangle(20, 20, 30, 30);
  p.types[0] |= PATH_SPAN;
  q.types[0] |= PATH_SPAN;
  // Points and types are parallel arrays, so both have to grow by the same rectangle in the same
  // order, or the flags would belong to other points.
  p.points.insert(p.points.end(), q.points.begin(), q.points.end());
  p.types.insert(p.types.end(), q.types.begin(), q.types.end());
  Points(job, p, TRUE, &fill);
  std::string out = Output();
  EXPECT_EQ(out.find("@c\r\nF\r\n20 20 m"), out.find("@c\r\n")) << out;
}

// The move-to and 249 lines make 250 points. Breaks fall after point 100 (99 99) and after point
// 200, which gives two; the last 50 points stay in the third procedure.
TEST_F(PathTest, InsideAPatternEveryHundredPointsStartANewProcedure) {
  PrintJob* job = FileJob();
  job->engine->patternDepth = 1;
  TestPath p;
  p.Move(0, 0);
  for (int i = 1; i < 250; ++i) p.Line(i, i);
  Points(job, p);
  std::string out = Output();
  EXPECT_EQ(Count(out, "}\r\n{"), 2);
  EXPECT_NE(out.find("99 99 L\r\n}\r\n{100 100 L"), std::string::npos);
}

// Reversal keeps the start of a closed subpath, since its first and last points are equal: 0 0, 10
// 0, 10 10, 0 0 becomes 0 0, 10 10, 10 0, 0 0. An open one changes its start: 70 70 to 80 70 is
// written from 80 70.
TEST_F(PathTest, ClipReversesCounterClockwiseClosedSubpathsOnly) {
  struct Case {
    TestPath path;
    const char* out;
  } cases[] = {
      // counter-clockwise (y up): reversed
      {TestPath().Move(0, 0, PATH_CLOSED).Line(10, 0).Line(10, 10).Line(0, 10).Line(0, 0, PATH_CLOSED),
       "0 0 m\r\n0 10 L\r\n10 10 L\r\n10 0 L\r\n0 0 L\r\n@c\r\n"},
      // clockwise: kept
      {TestPath().Move(0, 0, PATH_CLOSED).Line(0, 10).Line(10, 10).Line(10, 0).Line(0, 0, PATH_CLOSED),
       "0 0 m\r\n0 10 L\r\n10 10 L\r\n10 0 L\r\n0 0 L\r\n@c\r\n"},
      // counter-clockwise, then an open subpath before a move-to that stays
      // as it is, and a last open subpath that is reversed
      {TestPath()
           .Move(0, 0, PATH_CLOSED).Line(10, 0).Line(10, 10).Line(0, 0, PATH_CLOSED)
           .Move(50, 50).Line(60, 50)
           .Move(70, 70).Line(80, 70),
       "0 0 m\r\n10 10 L\r\n10 0 L\r\n0 0 L\r\n@c\r\n50 50 m\r\n60 50 L\r\n80 70 m\r\n70 70 L\r\n"},
  };
  for (const auto& c : cases) {
    PrintJob* job = FileJob();
    PsEmitClipPathPoints(job, c.path.count(), c.path.points.data(), c.path.types.data(), nullptr, nullptr, TRUE);
    EXPECT_EQ(Output(), c.out);
    // Each case needs a job of its own. The document lists are unlocked before the job is
    // destroyed, and job_ is cleared so that the fixture keeps no pointer to a destroyed job.
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(PathTest, ClipOfAPathAboveTheOldWorkBlockSize) {
  // A point limit above 4096: the clip copy is sized from the path.
  PrintJob* job = FileJob();
  // One move-to, 5999 lines and the closing line make 6001 points, hence 6000 L operators
  // whichever way round the copy is written.
  TestPath p;
  p.Move(0, 0, PATH_CLOSED);
  for (int i = 1; i < 6000; ++i) p.Line(i, i % 7);
  p.Line(0, 0, PATH_CLOSED);
  EXPECT_EQ(PsEmitClipPathPoints(job, p.count(), p.points.data(), p.types.data(), nullptr, nullptr, TRUE), 1);
  EXPECT_EQ(Count(Output(), " L\r\n"), 6000);
}

struct Drawn {
  std::vector<int32_t> ids;
};
// The drawing hook is a lambda without captures, so it can reach the test's record only through a
// global.
Drawn g_drawn;

class TexturePathTest : public PathTest {
 protected:
  void SetUp() override {
    PathTest::SetUp();
    // The global outlives each test; without this reset, ids drawn by an earlier test would show
    // up in the next one.
    g_drawn = Drawn{};
    PsFillHooks hooks{};
    hooks.drawContents = [](PrintJob* job, int32_t id) {
      g_drawn.ids.push_back(id);
      // The doubled percent sign is printf escaping: the output holds "% contents 5", a PostScript
      // comment that marks where the contents were drawn.
      PsEmit(job, "%% contents %d\r\n", id);
    };
    PsSetFillHooks(&hooks);
  }
};

// An open path has no inside to clip to. The result is 0, and neither the clip, nor the closing
// @gr, nor the contents may appear.
TEST_F(TexturePathTest, OpenTexturePathIsNotClipped) {
  PrintJob* job = FileJob();
  FillRecord texture = TypedFill(FILL_TEXTURE);
  FillSetI32(&texture, PS_FILL_CONTENT, 5);
  TestPath p;
  p.Move(0, 0).Line(100, 100);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), &texture, nullptr};
  EXPECT_EQ(PsEmitFilledPath(job, &r), 0);
  std::string out = Output();
  EXPECT_EQ(out.find("@gs eoclip"), std::string::npos);
  EXPECT_EQ(out.find("@gr"), std::string::npos);
  EXPECT_TRUE(g_drawn.ids.empty());
}

// The contents stand between the clip and @gr, and S comes after @gr, so the outline is not cut by
// the clip. The path is written once and serves both the clip and the stroke.
TEST_F(TexturePathTest, ClosedTexturePathClipsAndDrawsItsContentsThenTheOutline) {
  PrintJob* job = FileJob();
  FillRecord texture = TypedFill(FILL_TEXTURE);
  FillSetI32(&texture, PS_FILL_CONTENT, 5);
  OutlineRecord pen = SolidOutline(254, Cmyk(0, 0, 0, 100));
  TestPath p = Rectangle(0, 0, 1000, 1000);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), &texture, &pen};
  EXPECT_EQ(PsEmitFilledPath(job, &r), 1);
  std::string out = Output();
  EXPECT_EQ(g_drawn.ids, std::vector<int32_t>{5});
  size_t clip = out.find("@c\r\n@gs eoclip\r\n% contents 5\r\n@gr\r\nS\r\n");
  EXPECT_NE(clip, std::string::npos) << out;
}

// The stroke has a @gs and @gr pair of its own, because stroking uses up the current path and the
// clip that follows still needs it. On this plate the clipped area is then filled with four zero
// inks, and the contents hook is not called.
TEST_F(TexturePathTest, BehindOutlineIsStrokedFirstAndSpotPlateClearsTheArea) {
  PrintJob* job = FileJob();
  job->jobOptions |= PJ_JOB_SEPARATIONS;
  job->engine->plateColour = Spot(7, 100);
  FillRecord texture = TypedFill(FILL_TEXTURE);
  OutlineRecord pen = SolidOutline(254, Cmyk(0, 0, 0, 100));
  pen.flags |= OUTLINE_BEHIND;
  TestPath p = Rectangle(0, 0, 1000, 1000);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), &texture, &pen};
  PsEmitFilledPath(job, &r);
  std::string out = Output();
  EXPECT_NE(out.find("@c\r\n@gs S @gr\r\n@gs eoclip\r\n0.0 0.0 0.0 0.0 k F @gr\r\n"), std::string::npos) << out;
  EXPECT_TRUE(g_drawn.ids.empty());
}

// Node counts of each painted piece: the coordinate lines between paint
// operators.
std::vector<std::pair<std::string, int>> Pieces(const std::string& out) {
  // Nodes are counted until a paint operator closes the piece, so nodes after the last operator
  // are not reported. Only lines ending in L or m count, which suits paths of plain straight
  // lines; curves and lower-case forms would be missed.
  std::vector<std::pair<std::string, int>> pieces;
  int nodes = 0;
  for (const auto& line : Lines(out)) {
    if (line == "F" || line == "S" || line == "B" || line == "N") {
      pieces.push_back({line, nodes});
      nodes = 0;
    } else if (line.size() > 2 && (line.back() == 'L' || line.back() == 'm')) {
      ++nodes;
    }
  }
  return pieces;
}

TEST_F(PathTest, LongPathIsFilledBySubpathsAndStrokedInPiecesOfTheLimit) {
  PrintJob* job = FileJob();
  // The figures below rest on this limit: each subpath has 1 + 1498 + 1 = 1500 points and just
  // fits, while the two together are twice too long.
  ASSERT_EQ(PsPathPointLimit(job), 1500);
  FillRecord fill = UniformFill(Cmyk(0, 0, 0, 100));
  OutlineRecord pen = SolidOutline(254, Cmyk(0, 0, 0, 100));
  TestPath p;
  for (int s = 0; s < 2; ++s) {
    p.Move(0, s * 100000, PATH_CLOSED);
    for (int i = 1; i < 1499; ++i) {
      double a = i * 2 * M_PI / 1499;
      p.Line(static_cast<int>(50000 * std::cos(a)), s * 100000 + static_cast<int>(50000 * std::sin(a)));
    }
    p.Line(0, s * 100000, PATH_CLOSED);
  }
  ASSERT_EQ(p.count(), 3000);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), &fill, &pen};
  EXPECT_EQ(PsEmitFilledPath(job, &r), 1);
  auto pieces = Pieces(Output());
  int fills = 0, strokes = 0, stroked = 0;
  for (const auto& [op, nodes] : pieces) {
    if (op == "F") {
      ++fills;
      // A fill cannot be cut inside a subpath without changing its area, so each piece is one
      // whole subpath.
      EXPECT_EQ(nodes, 1500);
    } else {
      ASSERT_EQ(op, "S");
      ++strokes;
      EXPECT_LE(nodes, 1500);
      stroked += nodes;
    }
  }
  EXPECT_EQ(fills, 2);
  EXPECT_GE(strokes, 2);
  // This is a lower bound and not an exact count, which leaves room for a node written in two
  // neighbouring pieces where a stroke is cut.
  EXPECT_GE(stroked, 3000);
  // The fills come first when the outline is in front.
  EXPECT_EQ(pieces.front().first, "F");
  EXPECT_EQ(pieces.back().first, "S");
}

// The path has 1 + 3 + 1 = 5 points. With a limit of 10 it arrives unchanged, control points
// included; with a limit of 3 its curve is replaced by lines. The flattened subpath has more than
// 5 points and is still delivered in one call, so the limit decides on flattening and does not cap
// the count.
TEST_F(PathTest, FlatSubpathsFlattenCurvesOnlyWhenTooLong) {
  TestPath p;
  p.Move(0, 0).Curve(0, 1000, 1000, 1000, 1000, 0).Line(0, 0, PATH_CLOSED);
  std::vector<int> counts;
  std::vector<bool> curves;
  struct Ctx {
    std::vector<int>* counts;
    std::vector<bool>* curves;
  } ctx{&counts, &curves};
  // The callback captures nothing; both vectors travel through the integer user value, which is
  // valid because ctx outlives the two calls.
  auto cb = [](const POINT*, const BYTE* t, int32_t n, uintptr_t u) -> int32_t {
    auto* c = reinterpret_cast<Ctx*>(u);
    c->counts->push_back(n);
    bool any = false;
    for (int i = 0; i < n; ++i) any = any || PathIsControl(t[i]);
    c->curves->push_back(any);
    // Flattening must keep the closing flag on the last point, so this is checked in both calls.
    EXPECT_TRUE(t[n - 1] & PATH_CLOSED);
    return 1;
  };
  EXPECT_EQ(GduEnumFlatSubpaths(p.points.data(), p.types.data(), p.count(), 10, cb, reinterpret_cast<uintptr_t>(&ctx)),
            1);
  EXPECT_EQ(GduEnumFlatSubpaths(p.points.data(), p.types.data(), p.count(), 3, cb, reinterpret_cast<uintptr_t>(&ctx)),
            1);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], 5);
  EXPECT_TRUE(curves[0]);
  EXPECT_GT(counts[1], 5);
  EXPECT_FALSE(curves[1]);
}

TEST_F(PathTest, PathObjectFrame) {
  PrintJob* job = FileJob();
  FillRecord fill = UniformFill(Cmyk(0, 0, 0, 100));
  TestPath p = Rectangle(0, 0, 254000, 254000);
  // The bounds are given as left, top, right, bottom and written as left, bottom, right, top.
  // 254000 units are 72 points, measured from 306 396, which gives 378 and 468.
  PsRect bounds{0, 254000, 254000, 0};
  EXPECT_EQ(PsDrawPath(job, p.count(), p.points.data(), p.types.data(), &fill, nullptr, &bounds), 1);
  auto lines = Lines(Output());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string("@rax ") + RtLoadString(13074));
  EXPECT_EQ(lines[1], "306.00000 396.00000 378.00000 468.00000 @E");
  // The output ends with a line break, so the last element is empty and the paint operator is the
  // one before it.
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "F");
}

TEST_F(PathTest, PathObjectInsideAPatternIsOneGroup) {
  PrintJob* job = FileJob();
  job->engine->patternDepth = 1;
  TestPath p = Rectangle(0, 0, 10, 10);
  PsRect bounds{0, 10, 10, 0};
  PsDrawPath(job, p.count(), p.points.data(), p.types.data(), nullptr, nullptr, &bounds);
  std::string out = Output();
  EXPECT_EQ(out.rfind("@rax @sax [", 0), 0u);
  // The twelve characters are N, the end of the procedure and array, @eax and two line breaks.
  // With neither fill nor outline the operator is N.
  EXPECT_EQ(out.substr(out.size() - 12), "N\r\n}] @eax\r\n");
}

}  // namespace
