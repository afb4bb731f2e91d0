// Printer's marks in PostScript: crop marks of a cell and of an N-up grid's
// outer edge, registration styles, colour meters per plate, the file
// information's place and escapes, tile marks, and a sheet of marks that
// Ghostscript draws.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "printman/psemit.h"
#include "psengine/psmarks.h"
#include "tests/psengine/objects/objfix.h"

namespace {

// Builds one job with one layout cell per call, then compares the written PostScript as text.
// Coordinates are 254000 to the inch with the origin at the sheet's centre and y growing upward,
// so 1 point is about 3528 units.
class MarksTest : public ObjectTest {
 protected:
  // A cell an inch inside the letter page, at the given place of the grid.
  PrintJob* MarksJob(int rows = 1, int columns = 1, int sequence = 0) {
    PrintJob* job = FileJob();
    job->rows = rows;
    job->columns = columns;
    job->layoutKind = 1;
    item_ = LayoutItem{};
    // The order is left, top, right, bottom. 825500 / 254000 = 3.25 and 1143000 / 254000 = 4.5, so
    // the cell is 6.5 by 9 inches, which leaves one inch on each side of 8.5 by 11.
    item_.cell = PsRect{-825500, 1143000, 825500, -1143000};
    item_.sequence = sequence;
    // The job points at a heap copy, so tests may change its sequence, cell or pageIndex in place
    // while item_ keeps the values set here.
    job->layoutItem = static_cast<LayoutItem*>(std::malloc(sizeof(LayoutItem)));
    *job->layoutItem = item_;
    return job;
  }
  // Uses the same PsPointX and PsPointY conversion as the library, so a comparison proves which
  // corner and offset were chosen, not the conversion itself. The five decimals must match the
  // operands of the marks, because the comparison is by text.
  static std::string Point(PrintJob* job, int x, int y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5lf %.5lf", PsPointX(x, 1.0, job), PsPointY(y, 1.0, job));
    return text;
  }
  // Keeps the matching lines in output order, so comparing the result with a list also checks the
  // order of drawing.
  static std::vector<std::string> With(const std::string& out, const std::string& what) {
    std::vector<std::string> found;
    for (const std::string& l : Lines(out))
      if (l.find(what) != std::string::npos) found.push_back(l);
    return found;
  }
  LayoutItem item_{};
};

TEST_F(MarksTest, EightCropMarksAroundASingleCell) {
  PrintJob* job = MarksJob();
  PsDrawCropMarks(job);
  std::string out = Output();
  auto crops = With(out, "@crop");
  const PsRect& c = job->layoutItem->cell;
  // The gap between cell and mark: 38100 / 254000 = 0.15 inch, or 10.8 points.
  const int g = 38100;
  // The first operand is the direction the mark runs away from the cell: 0 down, 90 right, 180 up,
  // 270 left. Corners go bottom left, top left, top right, bottom right, with two marks at each.
  // The first one starts at y = -1143000 - 38100 = -1181100, which is 61.2 points up an 11 inch
  // page.
  std::vector<std::string> expected = {
      "0 " + Point(job, c.left, c.bottom - g) + " 240 @crop",   "270 " + Point(job, c.left - g, c.bottom) + " 240 @crop",
      "180 " + Point(job, c.left, c.top + g) + " 240 @crop",    "270 " + Point(job, c.left - g, c.top) + " 240 @crop",
      "180 " + Point(job, c.right, c.top + g) + " 240 @crop",   "90 " + Point(job, c.right + g, c.top) + " 240 @crop",
      "0 " + Point(job, c.right, c.bottom - g) + " 240 @crop",  "90 " + Point(job, c.right + g, c.bottom) + " 240 @crop"};
  EXPECT_EQ(crops, expected);
  // Twelve characters cover both setup lines and the first character of the next. Together with
  // the last ten characters, checked below, they pin the save and restore around the marks.
  EXPECT_EQ(out.substr(0, 12), "@rs\r\n @gs\r\n@");
  EXPECT_NE(out.find("@unscale\r\n0 SetGry\r\n0.3 setlinewidth\r\n0 J 0 j [] 0 d 0 R 0 @G\r\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 10), "@gr\r\n@sv\r\n");
}

// Place 0 of a 2 x 2 grid has neighbours on its right and below, so only its left and top edges
// get marks, one at either end of the edge: four instead of eight.
TEST_F(MarksTest, OuterEdgeMarksOfTheTopLeftCellOfATwoByTwoSheet) {
  PrintJob* job = MarksJob(2, 2, 0);
  job->outerEdgeMarks = 1;
  PsDrawCropMarks(job);
  auto crops = With(Output(), "@crop");
  const PsRect& c = job->layoutItem->cell;
  // Outer edge marks sit closer, 12700 units or 3.6 points from the cell, and are shorter: 80
  // instead of 240.
  const int g = 12700;
  std::vector<std::string> expected = {"270 " + Point(job, c.left - g, c.bottom) + " 80 @crop",
                                       "270 " + Point(job, c.left - g, c.top) + " 80 @crop",
                                       "180 " + Point(job, c.left, c.top + g) + " 80 @crop",
                                       "180 " + Point(job, c.right, c.top + g) + " 80 @crop"};
  EXPECT_EQ(crops, expected);
  // The cell flags of every place of a 2 x 3 grid.
  struct Case {
    // Places count along the rows from the top left. With three columns, 5 is row 5 / 3 = 1 and
    // column 5 % 3 = 2, hence bottom right; 1 is in the middle of the top row and has one flag
    // only.
    int k;
    uint32_t flags;
  } cases[] = {{0, PS_CELL_TOP | PS_CELL_LEFT}, {1, PS_CELL_TOP}, {2, PS_CELL_TOP | PS_CELL_RIGHT},
               {3, PS_CELL_BOTTOM | PS_CELL_LEFT}, {5, PS_CELL_BOTTOM | PS_CELL_RIGHT}};
  job->rows = 2;
  job->columns = 3;
  for (const Case& k : cases) {
    job->layoutItem->sequence = k.k;
    EXPECT_EQ(PsCellFlags(job), k.flags) << k.k;
  }
}

// An unlisted style such as 7 must fall back to the same procedure as style 0. Style 3 is the odd
// one, with four marks and no negative pass.
TEST_F(MarksTest, RegistrationStyles) {
  struct Case {
    uint32_t style;
    const char* proc;
    int marks;
  } cases[] = {{3, "@reg_lng", 4}, {0, "@reg_std", 8}, {7, "@reg_std", 8}, {1, "@reg_inv", 8}, {4, "@reg_cor", 8}};
  for (const Case& c : cases) {
    PrintJob* job = MarksJob();
    // The style lives in the low five bits of outputOptions; the mask clears the old style and
    // leaves the other options alone.
    job->outputOptions = (job->outputOptions & ~0x1Fu) | c.style;
    PsDrawRegistrationMarks(job);
    std::string out = Output();
    auto marks = With(out, c.proc);
    ASSERT_EQ(static_cast<int>(marks.size()), c.marks) << c.style << "\n" << out;
    if (c.marks == 4) {
      const char* operands[] = {" 0 @reg_lng", " 0 @reg_lng", " 1 @reg_lng", " 1 @reg_lng"};
      // The last operand differs between the first and the second pair of marks, so the order in
      // which they are drawn matters here.
      for (int i = 0; i < 4; ++i) EXPECT_NE(marks[i].find(operands[i]), std::string::npos) << marks[i];
      EXPECT_EQ(out.find("Negative"), std::string::npos);
      EXPECT_EQ(out.find("1 @smc"), std::string::npos);
    } else {
      EXPECT_NE(out.find("%Negative registration marks\r\n1 @smc\r\n"), std::string::npos);
    }
    // The switch must end at 0 for every style listed, even for style 3, which never wrote 1, so
    // that it does not carry over into later drawing.
    EXPECT_EQ(Lines(out).back(), "0 @smc");
    // A fresh job per style keeps one style's text out of the next count. Clearing job_ leaves no
    // pointer to the destroyed job behind.
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(MarksTest, ColourMetersOfACompositeAndOfASeparatedJob) {
  PrintJob* job = MarksJob();
  job->layoutOptions |= PJ_MARK_METER;
  PsDrawMarks(job, 0, 5);
  std::string out = Output();
  EXPECT_EQ(With(out, "@colormeter").size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NE(out.find("/$dcol " + std::to_string(i) + " def"), std::string::npos);
  // A copy, not a reference as in the other tests: c is read again for the separated job, after
  // the first job and its layout item are gone. Both jobs have the same cell.
  const PsRect c = job->layoutItem->cell;
  // A square is 70612 units (20.016 points) wide. 121412 = 50800 + 70612 puts the meter's right
  // edge one square beyond a 0.2 inch gap; 595884 = 101600 + 7 * 70612 puts its foot seven squares
  // below a 0.4 inch inset from the top.
  EXPECT_NE(out.find(Point(job, c.right + 121412, c.top - 595884) + " @colormeter"), std::string::npos);
  PsUnlockDocumentLists(job_);
  PrintJobDestroy(job_);
  job_ = nullptr;
  // A separated job: one meter, of its plate (magenta under colour
  // separations).
  job = MarksJob();
  job->layoutOptions |= PJ_MARK_METER;
  job->jobOptions |= PJ_JOB_SEPARATIONS | PJ_JOB_SEPCOLOUR;
  job->engine->plateColour = ColourRecord{};
  job->engine->plateColour.model = CLR_MODEL_CMYK;
  // Only component 1 is set, and its index becomes the $dcol value expected below.
  job->engine->plateColour.c[1] = 100;
  PsDrawMarks(job, 0, 1);
  out = Output();
  EXPECT_EQ(With(out, "@colormeter").size(), 1u);
  EXPECT_NE(out.find("/$dcol 1 def\r\n" + Point(job, c.left - 50800, c.top - 595884) + " @colormeter"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("@gr \r\n@sv\r\n"), std::string::npos);
}

TEST_F(MarksTest, FileInformationStaysInsideThePrintableArea) {
  PrintJob* job = MarksJob();
  job->layoutOptions |= PJ_MARK_INSIDE;
  // Parentheses and the backslash would end or alter a PostScript string, so they must come out as
  // the octal escapes \050, \051 and \134.
  std::strcpy(job->documentName, "Plan (v2)\\a");
  // A cell reaching past the printable area on the left and at the bottom.
  job->layoutItem->cell = PsRect{-1200000, 1143000, 825500, -1500000};
  job->physicalOffsetX = 25400;
  job->physicalOffsetY = 25400;
  PsDrawFileInfo(job, 0, 5);
  std::string out = Output();
  // The printable area's left limit, measured from the centre. On a sheet 2159000 wide it is 25400
  // - 1079500 = -1054100, to the right of the cell's -1200000, so the limit wins.
  const int left = job->physicalOffsetX - job->physicalWidth / 2;
  // The printable height is taken downward from the top offset, so the bottom is half the sheet
  // less the offset less that height.
  const int bottom = job->physicalHeight / 2 - job->physicalOffsetY - job->printableHeight;
  auto shown = With(out, "moveto");
  ASSERT_GE(shown.size(), 3u) << out;
  char expect[200];
  // The text starts 38100 right of and 76200 above the corner. These operands have six decimals,
  // so Point, with its five, cannot be used.
  std::snprintf(expect, sizeof expect, "%lf %lf moveto (Plan \\050v2\\051\\134a) show", PsPointX(left + 38100, 1, job),
                PsPointY(bottom + 76200, 1, job));
  EXPECT_EQ(shown[0], expect);
  EXPECT_NE(shown[1].find("(Wed Dec 16 12:00:00 2026) show"), std::string::npos);
  EXPECT_NE(out.find("(Composite  Printer's default screen) show"), std::string::npos);
  // A cell inside the printable area keeps its own left and bottom.
  PsUnlockDocumentLists(job_);
  PrintJobDestroy(job_);
  job_ = nullptr;
  job = MarksJob();
  job->layoutOptions |= PJ_MARK_INSIDE;
  PsDrawFileInfo(job, 0, 5);
  shown = With(Output(), "moveto");
  const PsRect& c = job->layoutItem->cell;
  std::snprintf(expect, sizeof expect, "%lf %lf moveto", PsPointX(c.left + 38100, 1, job),
                PsPointY(c.bottom + 76200, 1, job));
  // Compares only up to moveto, since this job's document name is not set here.
  EXPECT_EQ(shown[0].substr(0, std::strlen(expect)), expect);
}

TEST_F(MarksTest, TileEdgesAndPageNumbers) {
  POINT a, b;
  int a1, a2, length;
  // On a vertical edge both marks start 12700 inside the ends and run towards each other, up from
  // 12700 and down from 37300.
  ASSERT_TRUE(PsTileEdgeMarks(100, 0, 100, 50000, &a, &b, &a1, &a2, &length));
  EXPECT_EQ(a.y, 12700);
  EXPECT_EQ(b.y, 50000 - 12700);
  EXPECT_EQ(a1, 180);
  EXPECT_EQ(a2, 0);
  EXPECT_EQ(length, 20320);
  // On a horizontal edge they start 12700 beyond the ends instead and run outward, left from
  // -12700 and right from 102700.
  ASSERT_TRUE(PsTileEdgeMarks(0, 7, 90000, 7, &a, &b, &a1, &a2, &length));
  EXPECT_EQ(a.x, -12700);
  EXPECT_EQ(b.x, 90000 + 12700);
  EXPECT_EQ(a1, 270);
  EXPECT_EQ(a2, 90);
  // A slanting edge is neither case and gets no marks.
  EXPECT_FALSE(PsTileEdgeMarks(0, 0, 5, 5, &a, &b, &a1, &a2, &length));
  PrintJob* job = MarksJob();
  // The operands follow the results of PsTileEdgeMarks: two points, two angles, then the length.
  // 20320 is written as 80, a ratio of 254, and the dash is [1] where cell crop marks have a solid
  // line.
  PsDrawTileCropMarks(job, 0, 12700, 0, 37300, 180, 0, 20320);
  std::string out = Output();
  EXPECT_NE(out.find("0 J 0 j [1] 0 d 0 R 0 @G\r\n180 " + Point(job, 0, 12700) + " 80 @crop\r\n"), std::string::npos)
      << out;
  PsUnlockDocumentLists(job_);
  PrintJobDestroy(job_);
  job_ = nullptr;
  job = MarksJob();
  job->pageListCount = 2;
  job->pageList = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
  job->pageList[0] = 7;
  job->pageList[1] = 12;
  // The index counts from zero into pageList, so 1 must print page 12 and not the index itself.
  job->layoutItem->pageIndex = 1;
  PsDrawPageNumber(job);
  out = Output();
  const PsRect& c = job->layoutItem->cell;
  char expect[120];
  std::snprintf(expect, sizeof expect, "%lf %lf moveto (12) show", PsPointX(0, 1, job), PsPointY(c.bottom - 25400, 1, job));
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  EXPECT_NE(out.find("/Courier 6 z\r\n"), std::string::npos);
}

TEST_F(MarksTest, GhostscriptDrawsASheetOfMarks) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs is not installed";
  PrintJob* job = MarksJob();
  job->layoutOptions |= PJ_MARK_CROP | PJ_MARK_FILEINFO | PJ_MARK_REGISTRATION | PJ_MARK_METER |
                        PJ_MARK_CALIBRATION | PJ_MARK_PAGENUMBER;
  std::strcpy(job->documentName, "Sheet (1).k3d");
  // The test takes the driver's part: the sheet and plate counters are raised by hand before the
  // page and plate begin, and tile, plate and job are closed in reverse order.
  ASSERT_TRUE(PsBeginJob(job));
  job->sheetsStarted++;
  ASSERT_TRUE(PsBeginPage(job));
  job->platesStarted++;
  PsResetPlateState(job);
  PsBeginPlate(job);
  PsBeginTile(job, 0, nullptr);
  PsDrawCropMarks(job);
  PsDrawMarks(job, 0, 5);
  PsDrawPageNumber(job);
  PsEndTile(job, 0);
  PsEndPlate(job);
  ASSERT_TRUE(PsEndJob(job));
  Output();
  // The job with its marks keeps to the document structuring rules.
  std::string check = "python3 dsccheck.py " + file_->path() + " > " + ConfigFile("check.out") + " 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << testsupport::ReadFileBytes(ConfigFile("check.out"));
  std::string errors, page = GsRender(file_->path(), "ppmraw", ConfigFile("marks.ppm"), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_FALSE(page.empty());
  const unsigned char* px = reinterpret_cast<const unsigned char*>(page.data());
  auto at = [&](double x, double y) {
    // Row 0 is the top of the 612 by 792 image, three bytes a pixel. For y = 40 the row is 791 -
    // 40 = 751. Nothing checks the range, so x must stay within 0 to 611 and y within 0 to 791.
    const unsigned char* p = px + ((791 - static_cast<int>(y)) * 612 + static_cast<int>(x)) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto dark = [&](double x, double y) {
    auto p = at(x, y);
    // The sum can reach 765. Full cyan gives about 510 and does not count as dark.
    return p[0] + p[1] + p[2] < 200;
  };
  // The cell runs from 72 to 540 points across and 72 to 720 up.  Its
  // lower-left crop mark runs down from 72 - 10.8 points for 240 points: a
  // thin line, so look for ink within a point of x = 72.
  auto darkNear = [&](double x, double y) { return dark(x - 0.5, y) || dark(x, y) || dark(x + 0.5, y); };
  EXPECT_TRUE(darkNear(72, 40));
  EXPECT_FALSE(dark(100, 40));
  // The calibration bar's first square is cyan: from x = 540 - 154.5 at
  // y = 72 - 34.4, 20 points a side.
  auto cyan = at(540 - 154.5 + 10, 72 - 34.4 + 10);
  EXPECT_LT(cyan[0], 60);
  EXPECT_GT(cyan[1], 150);
  EXPECT_GT(cyan[2], 150);
  // The fourth colour meter (black, at the right) holds its darkest square
  // at the top: 100 % black.
  auto meter = at(540 + 34.4 - 10, 72 + 28.8 + 6 * 20.016 + 10);
  EXPECT_LT(meter[0] + meter[1] + meter[2], 100);
}

}  // namespace
