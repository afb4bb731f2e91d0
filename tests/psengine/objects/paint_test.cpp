// Paint attributes: colours for the plate, matrices, pens, fills and
// fountains.
#include <cmath>

#include "tests/psengine/objects/objfix.h"

namespace {

using PaintTest = ObjectTest;

// Builds a fountain record field by field. Each stop takes one FOUNT_COLOUR_ENTRY: the colour
// record, then at byte 12 its position in percent. The angle is in millionths of a degree, so
// 45000000 is written as 45.00.
FillRecord Fountain(int subtype, int steps, int blend, const std::vector<std::pair<ColourRecord, int>>& stops) {
  FillRecord f{};
  FillSetI16(&f, 0, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, subtype);
  FillSetI16(&f, FOUNT_OFF_STEPS, steps);
  FillSetI16(&f, FOUNT_OFF_BLEND, blend);
  FillSetI32(&f, FOUNT_OFF_ANGLE, 45000000);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, static_cast<int>(stops.size()));
  for (size_t i = 0; i < stops.size(); ++i) {
    ClrRecordStore(&stops[i].first, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i);
    FillSetI16(&f, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * static_cast<int>(i) + 12, stops[i].second);
  }
  return f;
}

// The matrix is stored by rows and written by columns: 0, 0.5, 100 / 0, 2, -3 comes out as 0, 0,
// 0.5, 2, 100, -3. A zero on the diagonal is replaced by 0.00000001, which keeps the matrix
// invertible; negative zero in the third case keeps its own form.
TEST_F(PaintTest, MatrixWritesPostScriptOrderAndNeverAZeroScale) {
  struct Case {
    XfMatrix m;
    const char* text;
  } cases[] = {
      {{{0, 0.5, 100, 0, 2, -3}}, "[0.00000001 0.00000000 0.50000000 2.00000000 100.00000000 -3.00000000] "},
      {{{1, 0, 0, 0.25, 0, 0}}, "[1.00000000 0.25000000 0.00000000 0.00000001 0.00000000 0.00000000] "},
      {{{-0.0, 0, 0, 0, 1, 0}}, "[-0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000] "},
  };
  PrintJob* job = FileJob();
  std::string want;
  for (const auto& c : cases) {
    PsEmitMatrix(job, &c.m, FALSE);
    want += c.text;
  }
  // With TRUE, the linear part and the offsets are both scaled to points. 254000 gives 71.99999737
  // rather than 72, so the rounded factor shows in the expected text.
  XfMatrix points{{254000, 0, 254000, 0, 254000, 0}};
  PsEmitMatrix(job, &points, TRUE);
  want += "[71.99999737 0.00000000 0.00000000 71.99999737 71.99999737 0.00000000] ";
  EXPECT_EQ(Output(), want);
}

// The second width is the pen width and the first is width * stretch / 100 in whole units, both
// then turned into points. 2000000000 * 150 needs more than 32 bits, and so does the quotient
// 3000000000, which is 850393.70079 points.
TEST_F(PaintTest, OutlinePenWidths) {
  struct Case {
    int width, stretch;
    const char* widths;
  } cases[] = {
      {0, 100, "0.00028 0.00028"},   // a hairline is one unit wide
      {3, 50, "0.00028 0.00085"},    // 3 x 50 / 100 = 1
      {254000, 50, "36.00000 72.00000"},
      {2000000000, 150, "850393.70079 566929.13386"},  // no wrap in the product
  };
  for (const auto& c : cases) {
    PrintJob* job = FileJob();
    OutlineRecord o = SolidOutline(c.width, Cmyk(0, 0, 0, 100));
    o.nibStretch = static_cast<int16_t>(c.stretch);
    // Millionths of a degree again, written as 30.00000.
    o.nibAngle = 30000000;
    o.capStyle = 1;
    o.joinStyle = 2;
    PsEmitOutlineAttributes(job, &o);
    EXPECT_EQ(Output(), std::string("1 J 2 j [] 0 d 0 R 0 @G\r\n0.00 0.00 0.00 1.00 K\r\n0 ") + c.widths +
                            " 30.00000 @w\r\n")
        << c.width;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(PaintTest, OutlineDashesOverprintScaledPenAndNone) {
  PrintJob* job = FileJob();
  OutlineRecord o = SolidOutline(254, Cmyk(0, 0, 0, 100));
  o.flags = OUTLINE_DASHED | OUTLINE_SCALED;
  o.dashCount = 2;
  o.dashes[0] = 5;
  o.dashes[1] = 3;
  // Overprint is a 32-bit value inside the reserved bytes; it turns the operand before R from 0 to
  // 1.
  GduPutI32(o.reserved84 + PS_SCREEN_OVERPRINT, 1);
  // The scaled pen writes its matrix and a 1 ahead of the widths, where an unscaled pen writes
  // only 0.
  XfSetLinear(&o.penMatrix, 2, 0, 0, 2);
  PsEmitOutlineAttributes(job, &o);
  // Neither an outline set to none nor a null one may write anything, so the expected text ends
  // with the first outline.
  OutlineRecord none{};
  OutlineRecordSetNone(&none);
  PsEmitOutlineAttributes(job, &none);
  PsEmitOutlineAttributes(job, nullptr);
  EXPECT_EQ(Output(),
            "0 J 0 j [5 3 ] 0 d 1 R 0 @G\r\n0.00 0.00 0.00 1.00 K\r\n"
            "[2.00000000 0.00000000 0.00000000 2.00000000 0.00000000 0.00000000] 1 0.07200 0.07200 0.00000 @w\r\n");
}

TEST_F(PaintTest, SpotUniformFillWritesProcessValuesThenEscapedInkAndTint) {
  PrintJob* job = FileJob();
  FillRecord f = UniformFill(Spot(7, 50));
  PsEmitFillAttributes(job, &f);
  std::string out = Output();
  // rfind with position 0 tests for a prefix without searching further.
  EXPECT_EQ(out.rfind(" 0 O 0 @g\r\n", 0), 0u) << out;
  // Converted at full strength: the operator applies the tint.
  EXPECT_NE(out.find("0.00 1.00 1.00 0.00 (INK Warm \\(Red\\)) 0.50 x\r\n"), std::string::npos) << out;
}

// Ink 7 is pure red, 0 1 1 0 at full strength. Here no tint operand follows, so the 50 percent
// must already be in the values, giving 0.50 in magenta and yellow.
TEST_F(PaintTest, SpotAsProcessOnSeparationsConvertsAtTheTintWithoutName) {
  PrintJob* job = FileJob();
  job->jobOptions |= PJ_JOB_SEPARATIONS;
  job->layoutOptions |= PJ_LAY_SPOTTOPROCESS;
  ColourRecord c = Spot(7, 50);
  PsEmitColour(job, &c, TRUE, 0);
  EXPECT_EQ(Output(), "0.00 0.50 0.50 0.00 K\r\n");
}

TEST_F(PaintTest, RegistrationColour) {
  // Composite: black.  A process plate: that plate's colour.  A spot
  // plate: its ink at full tint.
  {
    PrintJob* job = FileJob();
    ColourRecord reg{};
    reg.model = CLR_MODEL_REGISTRATION;
    // The last argument picks the operator's case: 1 gives the fill form k or x, 0 the outline
    // form K or X.
    PsEmitColour(job, &reg, TRUE, 1);
    EXPECT_EQ(Output(), "0.00 0.00 0.00 1.00 k\r\n");
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
  {
    PrintJob* job = FileJob();
    job->jobOptions |= PJ_JOB_SEPARATIONS;
    job->engine->plateColour = Cmyk(0, 100, 0, 0);
    ColourRecord reg{};
    reg.model = CLR_MODEL_REGISTRATION;
    PsEmitColour(job, &reg, TRUE, 1);
    // The plate changes between two calls on one job, so the colour must be looked up at each
    // call. Ink 8 is pure blue, hence 1 1 0 0 before its name.
    job->engine->plateColour = Spot(8, 100);
    PsEmitColour(job, &reg, TRUE, 0);
    EXPECT_EQ(Output(), "0.00 1.00 0.00 0.00 k\r\n1.00 1.00 0.00 0.00 (INK Sky) 1.00 X\r\n");
  }
}

// The stop at 100 percent is written as step 10 of 10, and an edge pad of 25 becomes 0.25.
TEST_F(PaintTest, LinearFountainOperands) {
  PrintJob* job = FileJob();
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 10, 0, {{Cmyk(0, 0, 0, 0), 0}, {Cmyk(0, 0, 0, 100), 100}});
  FillSetI16(&f, FOUNT_OFF_EDGEPAD, 25);
  PsEmitFillAttributes(job, &f);
  EXPECT_EQ(Output(),
            "0 O 0 @g\r\n[ 0.00 0.00 0.00 0.00  0\r\n0.00 0.00 0.00 1.00  10\r\n] 2 10 0 45.00 0 0.25 0 0 50 @k\r\n");
}

// With blend 0 only the first and last stops are written. With blend 3 the numbers are steps since
// the previous stop: 33 percent of 10 gives 3, and the last stop takes the remaining 7. Two stops
// at position 0 collapse into one, which leaves 0 and 10.
TEST_F(PaintTest, FountainStopsAndSteps) {
  struct Case {
    int blend, steps;
    std::vector<int> positions;
    std::vector<int> written;  // steps of the stops written
    int subtype;
    const char* tail;
  } cases[] = {
      {0, 10, {0, 33, 100}, {0, 10}, FOUNTAIN_RADIAL, "] 2 10 0 0 1 0.00 0.10 -0.20 50 @k\r\n"},
      {3, 10, {0, 33, 100}, {0, 3, 7}, FOUNTAIN_CONICAL, "] 3 10 3 45.00 2 0.00 0.10 -0.20 50 @k\r\n"},
      {3, 10, {0, 0, 100}, {0, 10}, FOUNTAIN_SQUARE, "] 2 10 3 45.00 3 0.00 0.10 -0.20 50 @k\r\n"},
  };
  for (const auto& c : cases) {
    PrintJob* job = FileJob();
    std::vector<std::pair<ColourRecord, int>> stops;
    // Cyan equals the position, so the stops differ in colour as well.
    for (int p : c.positions) stops.push_back({Cmyk(p, 0, 0, 0), p});
    FillRecord f = Fountain(c.subtype, c.steps, c.blend, stops);
    FillSetI32(&f, FOUNT_OFF_CENTREX, 10);
    FillSetI32(&f, FOUNT_OFF_CENTREY, -20);
    PsEmitFountain(job, c.steps, &f);
    std::string out = Output();
    auto lines = Lines(out);
    // One line per written stop and one for the closing operands. It must be fatal, because the
    // loop below indexes the lines.
    ASSERT_EQ(lines.size(), c.written.size() + 1) << out;
    for (size_t i = 0; i < c.written.size(); ++i) {
      std::string line = lines[i];
      // The step is the last number on the line, after the last space.
      EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(c.written[i])) << out;
    }
    EXPECT_EQ(out.substr(out.find("] ")), c.tail) << out;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(PaintTest, SpotFountainTintFormAndTrap) {
  // One spot ink throughout: the tint form ("@x") without "@trp"; two inks
  // in composite: process form with "@trp" after each spot stop.
  {
    PrintJob* job = FileJob();
    FillRecord f = Fountain(FOUNTAIN_LINEAR, 8, 0, {{Spot(7, 0), 0}, {Spot(7, 100), 100}});
    PsEmitFountain(job, 8, &f);
    std::string out = Output();
    EXPECT_EQ(Count(out, "@trp"), 0) << out;
    EXPECT_NE(out.find("@x\r\n"), std::string::npos) << out;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
  {
    PrintJob* job = FileJob();
    FillRecord f = Fountain(FOUNTAIN_LINEAR, 8, 0, {{Spot(7, 100), 0}, {Spot(8, 100), 100}});
    PsEmitFountain(job, 8, &f);
    std::string out = Output();
    EXPECT_EQ(Count(out, " @trp"), 2) << out;
    EXPECT_NE(out.find("@k\r\n"), std::string::npos) << out;
  }
}

TEST_F(PaintTest, FountainOnASpotPlateWritesOtherInksAsThePlateInkAtTintZero) {
  PrintJob* job = FileJob();
  job->jobOptions |= PJ_JOB_SEPARATIONS;
  job->outputOptions &= ~0x40u;
  job->engine->plateColour = Spot(8, 100);
  // On the plate of ink 8, the stop in ink 7 must leave no ink, yet the blend needs a start. It is
  // therefore written as Sky at tint 0, and the tint runs from 0.00 at step 0 to 0.60 at step 8.
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 8, 0, {{Spot(7, 100), 0}, {Spot(8, 60), 100}});
  PsEmitFountain(job, 8, &f);
  std::string out = Output();
  EXPECT_EQ(Count(out, "(INK Sky) 0.00  0\r\n"), 1) << out;
  EXPECT_EQ(Count(out, "(INK Sky) 0.60  8\r\n"), 1) << out;
  EXPECT_NE(out.find("@x\r\n"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "Warm"), 0) << out;
}

// A step count of 0 in the record means none was given, so the job's 64 must appear.
TEST_F(PaintTest, FountainWithoutStepsTakesTheJobsSteps) {
  PrintJob* job = FileJob();
  job->fountainSteps = 64;
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 0, 0, {{Cmyk(0, 0, 0, 0), 0}, {Cmyk(0, 0, 0, 100), 100}});
  PsEmitFillAttributes(job, &f);
  EXPECT_NE(Output().find("] 2 64 0 "), std::string::npos);
}

TEST_F(PaintTest, InsideAPatternEveryGroupIsAProcedure) {
  PrintJob* job = FileJob();
  // Set by hand, this puts the job inside a pattern without drawing one. The fill and the outline
  // must each come out in braces; the fill's closing brace ends its line, the outline's does not.
  job->engine->patternDepth = 1;
  FillRecord f = UniformFill(Cmyk(10, 0, 0, 0));
  PsEmitFillAttributes(job, &f);
  OutlineRecord o = SolidOutline(254, Cmyk(0, 0, 0, 100));
  PsEmitOutlineAttributes(job, &o);
  EXPECT_EQ(Output(),
            "{ 0 O 0 @g\r\n0.10 0.00 0.00 0.00 k\r\n}\r\n"
            "{0 J 0 j [] 0 d 0 R 0 @G\r\n0.00 0.00 0.00 1.00 K\r\n0 0.07200 0.07200 0.00000 @w\r\n}");
}

TEST_F(PaintTest, TextureFillAtDepthZeroWritesNothingVectorFillDrawsItsContents) {
  // Static because the hook has no captures and could not reach a local vector. It outlives one
  // run of the test, so it is cleared first.
  static std::vector<int32_t> drawn;
  drawn.clear();
  PsFillHooks hooks{};
  hooks.drawContents = [](PrintJob* job, int32_t id) {
    drawn.push_back(id);
    // The flag must be up while the contents are drawn and down again afterwards, as checked
    // below.
    EXPECT_TRUE(job->engine->textFlags & 0x4);
  };
  // ObjectTest::TearDown removes the hooks, so they do not reach later tests.
  PsSetFillHooks(&hooks);
  PrintJob* job = FileJob();
  // Switched on so that the test can show both effects: the pattern starts by turning UseLevel2
  // off in the output, and the job's own option is still on at the end.
  job->outputOptions |= PJ_OUT_LEVEL2;
  FillRecord texture = TypedFill(FILL_TEXTURE);
  FillSetI32(&texture, PS_FILL_CONTENT, 41);
  PsEmitFillAttributes(job, &texture);
  FillRecord vector = TypedFill(FILL_VECTOR);
  FillSetI32(&vector, PS_FILL_CONTENT, 42);
  PsEmitFillAttributes(job, &vector);
  EXPECT_EQ(drawn, std::vector<int32_t>{42});
  EXPECT_FALSE(job->engine->textFlags & 0x4);
  EXPECT_TRUE(job->outputOptions & PJ_OUT_LEVEL2);
  // The contents go into the pattern's array, between its begin and end.
  std::string out = Output();
  // The output opens with the vector pattern, which also proves that the texture before it wrote
  // nothing.
  EXPECT_EQ(out.rfind("/UseLevel2 false def\r\n@sax[{(VectPat) ", 0), 0u) << out;
  EXPECT_NE(out.find("/varr [\r\n] {def}\r\n] @eax\r\n 0 O 0 @g\r\npinfo @p\r\n"), std::string::npos) << out;
  // The depth must return to 0, or later fills would be wrapped in braces.
  EXPECT_EQ(job->engine->patternDepth, 0);
}

}  // namespace
