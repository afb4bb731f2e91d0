// Pages, plates, tiles, the page transform and the colour rules.
#include "printman/psemit.h"
#include "tests/psengine/psfix.h"

namespace {

using PageTest = PsTest;

// The record starts zeroed, so the overprint field reads 0 until PsApplyOverprint sets it; the
// overprint tests rely on that.
FillRecord Uniform(const ColourRecord& c) {
  FillRecord f{};
  FillSetI16(&f, 0, FILL_UNIFORM);
  ClrRecordStore(&c, f.bytes + PS_FILL_COLOUR);
  return f;
}

OutlineRecord NoOutline() {
  OutlineRecord o{};
  OutlineRecordSetNone(&o);
  return o;
}

TEST_F(PageTest, CompositePlateHasNoPlateColourNoSepModeAndNoScreen) {
  PrintJob* job = FileJob();
  // PsBeginPlate is called on its own here, so the test sets the counters itself. Both are 1, as
  // are the page and sheet numbers expected below.
  job->platesStarted = 1;
  job->sheetsStarted = 1;
  PsBeginPlate(job);
  auto lines = Lines(Output());
  ASSERT_GE(lines.size(), 6u);
  // The output opens with a line break, which puts an empty line before the page comment.
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "%%Page: 1 1");
  EXPECT_EQ(lines[2], "%%PageSheet: 1");
  EXPECT_EQ(lines[3], "%%BeginPageSetup");
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("%%PlateColor"), std::string::npos);
    EXPECT_EQ(line.find("/SepMode_5 2 def"), std::string::npos);
    EXPECT_EQ(line.find("@D"), std::string::npos);
  }
  EXPECT_EQ(lines.back(), "%%EndPageSetup");
}

TEST_F(PageTest, SeparatedPageWritesOnePlateGroupPerPrintingPlate) {
  PrintJob* job = FileJob();
  Separate(job);
  ResListResetScreens(job);
  WriteJob(job, "");
  auto lines = Lines(Output());
  const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
  // Moves on with each plate found, so every search starts after the previous ink name and the
  // plates have to come in the order of names.
  int at = 0;
  for (int i = 0; i < 4; ++i) {
    int plate = Find(lines, std::string("%%PlateColor: ") + names[i], at);
    ASSERT_GT(plate, at) << names[i];
    // Each plate is a page of its own, numbered from 1: Cyan is page 1 and Black page 4.
    EXPECT_EQ(lines[plate - 2], "%%Page: " + std::to_string(i + 1) + " " + std::to_string(i + 1));
    int ink = Find(lines, std::string("/CurrentInkName_5 (") + names[i] + ") def", plate);
    ASSERT_GT(ink, plate);
    // Within a plate the order is fixed: separation mode, ink name, @sep, then the screen.
    EXPECT_EQ(lines[ink - 1], "/SepMode_5 2 def");
    EXPECT_EQ(lines[ink + 1], "@sep");
    EXPECT_NE(lines[ink + 2].find("/@dot @D"), std::string::npos) << lines[ink + 2];
    at = ink;
  }
}

TEST_F(PageTest, TileFiveOfThreeAcrossMovesByTwoWidthsAndOneHeight) {
  PrintJob* job = FileJob();
  job->layoutOptions |= PJ_LAY_TILING;
  job->tilesAcross = 3;
  job->tileWidth = 254000;   // 72 points
  job->tileHeight = 508000;  // 144 points
  PsBeginTile(job, 5, nullptr);
  PsEndTile(job, 5);
  auto lines = Lines(Output());
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "%%StartTile");
  EXPECT_EQ(lines[1], "@rs");
  // Tiles count from 0 along the rows: 5 % 3 = 2 across and 5 / 3 = 1 up. That gives 2 * 72 = 144
  // and 1 * 144 = 144 points, both negative, to bring the tile to the origin.
  EXPECT_EQ(lines[2], "-144.00000 -144.00000 Tl");
  // The same distances with the opposite sign, cancelling the move above.
  EXPECT_EQ(lines[6], "144.000 144.000 translate");
  EXPECT_EQ(lines.back(), "%%EndTile");
}

TEST_F(PageTest, TileRectangleOnThePrinterFollowsTheTile) {
  PrintJob* job = PrinterJob();
  job->layoutOptions |= PJ_LAY_TILING;
  job->tilesAcross = 2;
  job->tileWidth = 1000;
  job->tileHeight = 2000;
  job->pageBounds = PsRect{-5000, 5000, 5000, -5000};
  PsRect r{};
  PsBeginTile(job, 3, &r);
  // Tile 3 with two across is column 1, row 1, and rows count up from the bottom: left is -5000 +
  // 1000 = -4000 and bottom -5000 + 2000 = -3000. Right and top add one tile width and height.
  EXPECT_EQ(r.left, -4000);
  EXPECT_EQ(r.bottom, -3000);
  EXPECT_EQ(r.right, -3000);
  EXPECT_EQ(r.top, -1000);
}

TEST_F(PageTest, TooManyTilesStopTheJob) {
  PrintJob* job = FileJob();
  job->layoutOptions |= PJ_LAY_TILING;
  // The page below is 5080000 units each way, so a printable area of 25400 would need 200 tiles
  // across and 200 up.
  job->printableWidth = job->printableHeight = 25400;
  job->physicalWidth = job->physicalHeight = 50800;
  job->pageBounds = PsRect{-2540000, 2540000, 2540000, -2540000};
  EXPECT_FALSE(PsBeginPage(job));
  EXPECT_TRUE(job->abortFlag);
  // Fatal, because the next line reads the first message box.
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(12294));
}

TEST_F(PageTest, PageTransformWithAMirroredYAxis) {
  PrintJob* job = PrinterJob();
  PsWritePageTransform(job, 0, 0, 100, -100);
  // A scale of -1 turns y downwards, so the origin first moves up by the page height of 792 points
  // to keep the page in view.
  EXPECT_EQ(Output(), "@rs 0 792.000000 Tl 1.000000 -1.000000 scale \r\n0.000000 0.000000 Tl @sm @sv\r\n");
}

TEST_F(PageTest, PageTransformIsNotWrittenIntoAFile) {
  PrintJob* job = FileJob();
  PsWritePageTransform(job, 0, 0, 100, -100);
  EXPECT_EQ(Output(), "");
}

TEST_F(PageTest, OrientationChangeTurnsTheGeometry) {
  PrintJob* job = PrinterJob();
  PsWriteOrientation(job);
  auto lines = Lines(Output());
  EXPECT_EQ(lines[0], "%%ChangeOrientation");
  // Turning by 90 degrees alone would swing the page to the left of the origin; moving right by
  // the old width, 612 points, first brings it back.
  EXPECT_EQ(lines[2], "612.00000 0.00 Tl");
  EXPECT_EQ(lines[3], "90 rotate");
  // The old height has become the width: 792 points are 2794000 units.
  EXPECT_EQ(job->physicalWidth, 2794000);
  EXPECT_TRUE(job->jobOptions & PJ_JOB_LANDSCAPE);
}

struct OverprintCase {
  int black;
  bool overprinted;
};

// The limit itself counts: with 95, blacks of 96 and 95 overprint and 94 does not. Registration
// colour is left alone although its black is 100.
TEST_F(PageTest, AlwaysOverprintBlackAtTheLimit) {
  PrintJob* job = FileJob();
  Separate(job);
  job->layoutOptions |= PJ_LAY_OVERPRINTBLACK;
  job->engine->blackOverprintLimit = 95;
  for (OverprintCase c : {OverprintCase{96, true}, OverprintCase{95, true}, OverprintCase{94, false}}) {
    FillRecord fill = Uniform(Cmyk(0, 0, 0, c.black));
    PsApplyOverprint(job, &fill, nullptr, FALSE);
    EXPECT_EQ(FillGetI32(&fill, PS_FILL_OVERPRINT), c.overprinted ? 1 : 0) << c.black;
  }
  ColourRecord reg{};
  reg.model = CLR_MODEL_REGISTRATION;
  reg.c[0] = reg.c[1] = reg.c[2] = reg.c[3] = 100;
  FillRecord fill = Uniform(reg);
  PsApplyOverprint(job, &fill, nullptr, FALSE);
  EXPECT_EQ(FillGetI32(&fill, PS_FILL_OVERPRINT), 0);
}

TEST_F(PageTest, PlateRulesOverprintTheirComponents) {
  PrintJob* job = FileJob();
  Separate(job);
  // Plate 1 is magenta, and its rule applies to text only. The last argument of PsApplyOverprint
  // says whether the object is text, so the same magenta passed with FALSE keeps overprint 0.
  job->engine->plates->plates[1].flags |= PLATE_OVERTEXT;
  PsResetPlateState(job);
  FillRecord magenta = Uniform(Cmyk(0, 50, 0, 0)), cyan = Uniform(Cmyk(50, 0, 0, 0));
  PsApplyOverprint(job, &magenta, nullptr, TRUE);
  PsApplyOverprint(job, &cyan, nullptr, TRUE);
  EXPECT_EQ(FillGetI32(&magenta, PS_FILL_OVERPRINT), 1);
  EXPECT_EQ(FillGetI32(&cyan, PS_FILL_OVERPRINT), 0);
  FillRecord graphics = Uniform(Cmyk(0, 50, 0, 0));
  PsApplyOverprint(job, &graphics, nullptr, FALSE);
  EXPECT_EQ(FillGetI32(&graphics, PS_FILL_OVERPRINT), 0);
}

TEST_F(PageTest, AutomaticSpreadingWidensLightColours) {
  PrintJob* job = FileJob();
  Separate(job);
  job->layoutOptions |= PJ_LAY_AUTOSPREAD;
  struct {
    ColourRecord colour;
    // The expected width in drawing units: solid black gets 0, and white gets 1763, about half a
    // point.
    int width;
  } cases[] = {{Cmyk(0, 0, 0, 100), 0}, {Cmyk(0, 0, 0, 0), 1763}};
  for (auto& c : cases) {
    FillRecord fill = Uniform(c.colour);
    OutlineRecord outline = NoOutline();
    PsApplyAutoSpread(job, &fill, &outline, FALSE, 0);
    // The outline came in as none, so spreading has to turn it on, even for black, where the width
    // stays 0.
    EXPECT_EQ(outline.flags, OUTLINE_SOLID);
    EXPECT_EQ(outline.width, c.width);
    EXPECT_EQ(outline.nibStretch, 100);
    EXPECT_EQ(GduGetI32(outline.reserved84 + PS_OUTLINE_OVERPRINT), 1);
  }
  // Small text is not spread.
  FillRecord fill = Uniform(Cmyk(0, 0, 0, 0));
  OutlineRecord outline = NoOutline();
  // TRUE marks the object as text and 1000 is its size; the outline must come back untouched.
  PsApplyAutoSpread(job, &fill, &outline, TRUE, 1000);
  EXPECT_EQ(outline.flags, OUTLINE_NONE);
}

TEST_F(PageTest, ScreensAreWrittenByKind) {
  PrintJob* job = FileJob();
  // The second value is the angle, written with its sign reversed, and the third the frequency, so
  // the first screen starts "60 -45".
  PsScreen dot{1, 45, 60, 0}, none{0, 15, 85, 0};
  PsEmitScreen(job, &dot, 'G');
  PsEmitScreen(job, &none, 'D');
  // The letter chooses the operator and the form: with the same screen, D still writes frequency
  // and angle, while g writes a single 0.
  PsEmitScreen(job, &none, 'g');
  EXPECT_EQ(Output(), "60 -45 /@dot 1 @G\r\n85 -15 /@dot @D\r\n0 @g\r\n");
}

}  // namespace
