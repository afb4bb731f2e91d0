// The output path, point conversions, text escapes, progress, tiling and
// the current plate.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/mmio/mmio.h"
#include "printman/pmprogress.h"
#include "udxutils/udxdevice.h"
#include "printman/psemit.h"
#include "tests/printman/pmfix.h"

namespace {

using EmitTest = PrintTest;

// The job comes zeroed, so abortFlag and every option a test does not set start at 0. It stands
// alone without a PrintRequest and is released with std::free, which leaves job->output alone: a
// test that opens a device context or file for it closes that separately.
PrintJob* NewJob() { return static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob))); }

TEST_F(EmitTest, FileRouteWritesTheTextAlone) {
  PrintFile file(ConfigFile("out.ps"));
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSFILE;
  job->output = file.handle();
  EXPECT_EQ(PsEmit(job, "%d %s\r\n", 42, "moveto"), 1);
  // The text is a printf format even without arguments, so each percent sign in the output needs
  // two here: four give the "%%" of "%%EOF".
  EXPECT_EQ(PsEmit(job, "%%%%EOF\r\n"), 1);
  EXPECT_EQ(file.Text(), "42 moveto\r\n%%EOF\r\n");
  std::free(job);
}

TEST_F(EmitTest, PrinterRouteSendsCountAndTextThroughPassThrough) {
  AddPrinter("Laser PS", "PostScript=1");
  HDC ic = CreateICA("PSCRIPT", "Laser PS", "LPT1:", nullptr);
  ASSERT_TRUE(ic);
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSPRINTER;
  job->output = ic;
  EXPECT_EQ(PsEmit(job, "@sv\r\n"), 1);
  // 1021 characters is the longest formatted text PsEmit takes; the next test shows 1022 being
  // refused.
  std::string line(1021, 'x');
  EXPECT_EQ(PsEmit(job, "%s", line.c_str()), 1);
  EXPECT_EQ(GdiPrinterReceived("Laser PS"), "@sv\r\n" + line);
  EXPECT_FALSE(job->abortFlag);
  DeleteDC(ic);
  GdiPrinterClearReceived("Laser PS");
  std::free(job);
}

TEST_F(EmitTest, TextThatDoesNotFitStopsTheJobInsteadOfBeingCut) {
  PrintFile file(ConfigFile("out.ps"));
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSFILE;
  job->output = file.handle();
  std::string line(1022, 'y');
  // One character over the limit: nothing is written, not even the part that would fit, and
  // abortFlag is set. The flag then makes PsEmit refuse the short line that follows, so the file
  // stays empty.
  EXPECT_EQ(PsEmit(job, "%s", line.c_str()), 0);
  EXPECT_TRUE(job->abortFlag);
  EXPECT_EQ(PsEmit(job, "next\r\n"), 0);
  EXPECT_EQ(file.Text(), "");
  std::free(job);
}

TEST_F(EmitTest, AShortWriteAbortsAndLaterLinesWriteNothing) {
  // The printer accepts six bytes, exactly the length of "1234\r\n". The first line therefore goes
  // through whole and the second is the one that falls short.
  AddPrinter("Tiny", "PostScript=1;Accept=6");
  HDC ic = CreateICA("PSCRIPT", "Tiny", "LPT1:", nullptr);
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSPRINTER;
  job->output = ic;
  EXPECT_EQ(PsEmit(job, "1234\r\n"), 1);
  EXPECT_EQ(PsEmit(job, "5678\r\n"), 0);
  EXPECT_TRUE(job->abortFlag);
  EXPECT_EQ(PsEmit(job, "9\r\n"), 0);
  // The raw route looks at the same abortFlag as PsEmit, so neither can add text after the line
  // that was lost.
  EXPECT_EQ(PsEmitRaw(job, "9", 1), 0);
  EXPECT_EQ(GdiPrinterReceived("Tiny"), "1234\r\n");
  DeleteDC(ic);
  GdiPrinterClearReceived("Tiny");
  std::free(job);
}

TEST_F(EmitTest, PointsAreInPostScriptPointsFromTheLowerLeftCorner) {
  PrintFile file(ConfigFile("out.ps"));
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSFILE;
  job->output = file.handle();
  // A page one inch square with its centre at 0: 254000 job units are 72 points, so the 127000
  // units from the centre to an edge are 36 points.
  job->pageRect = PsRect{-127000, 127000, 127000, -127000};
  EXPECT_DOUBLE_EQ(PsPointX(0, 1.0, job), 127000 * 0.0002834645669291339);
  EXPECT_DOUBLE_EQ(PsPointY(-127000, 1.0, job), 0.0);
  POINT p{254000, 0};
  // The scale applies to the coordinate before the page offset is added: x is 254000 * 0.5 +
  // 127000 = 254000 units, or 72 points, and y is 0 + 127000, or 36. Scaling after the offset
  // would give 54 for x.
  PsEmitPoint(job, &p, 0.5);
  EXPECT_EQ(file.Text(), "72.00000 36.00000 ");
  std::free(job);
}

TEST_F(EmitTest, NormaliseVectorTurnsAQuarterAndScalesTo256) {
  POINT p{1000, 0};
  // The turn takes (x, y) to (y, -x), and the length 1000 becomes 256 whatever it was before.
  PsNormaliseVector(&p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, -256);
  POINT zero{0, 0};
  // A zero vector has no length to divide by, so it must come back unchanged.
  PsNormaliseVector(&zero);
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
}

TEST_F(EmitTest, RectCornersMakeAClosedBox) {
  // The members run left, top, right, bottom with y up. The corners start at the lower left, (1,
  // 2), so the opposite corner, (3, 4), is the third point.
  PsRect r{1, 4, 3, 2};
  POINT points[5];
  BYTE nodes[5];
  PsSetRectCorners(points, nodes, &r);
  EXPECT_EQ(points[0].x, 1);
  EXPECT_EQ(points[0].y, 2);
  EXPECT_EQ(points[2].x, 3);
  EXPECT_EQ(points[2].y, 4);
  EXPECT_EQ(nodes[0], 0x08);
  EXPECT_EQ(nodes[1], 0x40);
  // The closing node carries the bits of both the first node and the ones between: 0x40 | 0x08.
  EXPECT_EQ(nodes[4], 0x48);
}

TEST_F(EmitTest, StringsAndCommentsAreEscaped) {
  char out[64];
  PsEscapeString("a(b)c\\d\xE9", out, sizeof out);
  // Parentheses and the backslash get a backslash in front, and a byte outside ASCII becomes three
  // octal digits: 0xE9 is 233, octal 351.
  EXPECT_STREQ(out, "a\\(b\\)c\\\\d\\351");
  PsCleanDscValue("one\r\ntwo\xE9", out, sizeof out);
  // CR and LF each become a space, hence two spaces. A line break left in the value would end the
  // DSC comment early.
  EXPECT_STREQ(out, "one  two\\351");
  // Cut only between whole escapes.
  PsEscapeString("ab(", out, 4);
  // Four bytes hold three characters and the terminator. After "ab" one place is left, but the
  // escaped parenthesis needs two, so it is dropped whole; a lone backslash would escape whatever
  // followed the string.
  EXPECT_STREQ(out, "ab");
}

TEST_F(EmitTest, FormatsMustTakeExactlyTheirArguments) {
  // The second argument lists the conversions expected, here one string. Doubled percent signs
  // take no argument, and a flag or width, as in the next case, does not change the type.
  EXPECT_EQ(PsFormatTakes("%%%%For: %s", "s"), 1);
  EXPECT_EQ(PsFormatTakes("%-20s %%", "s"), 1);
  EXPECT_EQ(PsFormatTakes("%s %s", "s"), 0);
  EXPECT_EQ(PsFormatTakes("%d", "s"), 0);
  // "%n" must be refused because printf would write through the argument instead of reading it.
  EXPECT_EQ(PsFormatTakes("%n", "s"), 0);
  EXPECT_EQ(PsFormatTakes("plain", "s"), 0);
}

// Both progress tests record the last report here. The callback returns 7 so that a test can tell
// its result, passed back by the progress calls, from the 0 given when no report is made.
int g_percent = -1;
PrintRequest* g_request = nullptr;
int Callback(int percent, PrintRequest* request) {
  g_percent = percent;
  g_request = request;
  return 7;
}

TEST_F(EmitTest, ProgressCountsUnitsAndCapsThePercent) {
  EXPECT_EQ(PmUpdateProgress(nullptr), 0);
  PrintRequest* request = PmCreateRequest();
  ASSERT_TRUE(request);
  PrintJob* job = request->job;
  request->progress = Callback;
  job->pageListCount = 1;
  job->pageEntries = static_cast<PageEntry*>(std::calloc(1, sizeof(PageEntry)));
  job->pageEntries[0].objectCount = 2;
  // The route bits are cleared before the new route is set, so that bits already in the request's
  // job cannot combine with it into another route.
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
  PmComputeProgressTotal(job);
  EXPECT_EQ(job->progress->totalUnits, 2);
  EXPECT_EQ(PmProgressObjectDone(job), 0);  // no device yet: nothing
  int device = 0;
  job->device = &device;
  job->deviceType = 20;
  EXPECT_EQ(PmProgressObjectDone(job), 0);
  job->deviceType = 15;
  EXPECT_EQ(PmProgressObjectDone(job), 7);
  // One of two units is 50 percent, so the two calls that returned 0, without a device and with
  // device type 20, added nothing to the count.
  EXPECT_EQ(g_percent, 50);
  EXPECT_EQ(g_request, request);
  PmProgressObjectDone(job);
  PmProgressObjectDone(job);
  // Three units are now done out of two; the percent stops at 100.
  EXPECT_EQ(g_percent, 100);
  job->deviceFlags |= PJ_DEV_BANDING;
  PmProgressObjectDone(job);
  // While the banding flag is set the cap is 99, so the report falls back from 100 even though
  // more units are done.
  EXPECT_EQ(g_percent, 99);
  // The device is a local of this test, so the job lets go of it before the request is destroyed.
  job->device = nullptr;
  PmDestroyRequest(request);
}

// A device whose object count the test sets.
class CountingDevice : public UdxDevice {
 public:
  int32_t GetObjectCount() override { return count; }
  int32_t count = 0;
};

TEST_F(EmitTest, UnitsGrowByTheChangeOfTheDevicesObjectCount) {
  PrintRequest* request = PmCreateRequest();
  ASSERT_TRUE(request);
  PrintJob* job = request->job;
  request->progress = Callback;
  job->pageListCount = 1;
  job->pageEntries = static_cast<PageEntry*>(std::calloc(1, sizeof(PageEntry)));
  job->pageEntries[0].objectCount = 10;
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
  PmComputeProgressTotal(job);
  CountingDevice device;
  job->device = &device;
  device.count = 4;
  // The first update counts from zero: 4 of 10 objects, 40 percent.
  EXPECT_EQ(PmUpdateProgress(job), 7);
  EXPECT_EQ(g_percent, 40);
  device.count = 1;  // a count going back still counts as work done
  PmUpdateProgress(job);
  // The count moved from 4 to 1, a change of 3 that is added whatever its sign: 4 + 3 = 7 of 10.
  // Progress thus never runs backwards when a device drops objects.
  EXPECT_EQ(g_percent, 70);
  EXPECT_EQ(PmProgressStep(request), 7);
  // The count has not changed since the last update, so the step reports the same 70 percent
  // again.
  EXPECT_EQ(g_percent, 70);
  job->device = nullptr;
  PmDestroyRequest(request);
}

TEST_F(EmitTest, TilesKeepAtLeastHalfThePrintableSize) {
  PrintJob* job = NewJob();
  job->layoutOptions = PJ_LAY_TILING;
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  job->printableWidth = 2000000;
  job->printableHeight = 2600000;
  job->pageBounds = PsRect{-3000000, 4000000, 3000000, -4000000};
  job->tileOverlap = job->physicalWidth;
  PmComputeTiles(job, 1.0);
  // The overlap asked for is wider than the printable area. It is cut to half the printable width,
  // 2000000 / 2, which is also below half the height, so that each further tile still advances
  // across the page.
  EXPECT_EQ(job->tileOverlap, 1000000);
  EXPECT_GT(job->tileWidth, 0);
  EXPECT_GE(job->tileCount, 1);
  EXPECT_LE(job->tileCount, 100);
  job->tileOverlap = 0;
  job->pageBounds = PsRect{-1000, 1000, 1000, -1000};
  PmComputeTiles(job, 1.0);
  // A drawing of 2000 by 2000 units fits in one printable area and needs no second tile.
  EXPECT_EQ(job->tileCount, 1);
  EXPECT_EQ(job->tilesAcross, 1);
  job->layoutOptions = 0;
  // Without the tiling option the result is false, but the tile width is still filled in with the
  // whole printable width.
  EXPECT_FALSE(PmComputeTiles(job, 1.0));
  EXPECT_EQ(job->tileWidth, job->printableWidth);
  std::free(job);
}

TEST_F(EmitTest, CurrentPlate) {
  PrintJob* job = NewJob();
  PsEngineState engine{};
  // With no separations option set the answer is 5, whatever the plate colour holds.
  EXPECT_EQ(PsGetCurrentPlate(job, &engine), 5);
  job->jobOptions = PJ_JOB_SEPARATIONS;
  engine.plateColour.model = CLR_MODEL_SPOT;
  EXPECT_EQ(PsGetCurrentPlate(job, &engine), 4);
  engine.plateColour.model = CLR_MODEL_CMYK;
  // The first four numbers are the plate's colour and the fifth is the plate expected. A full 100
  // in one of the first three components selects 0, 1 or 2; anything else, such as 50 in the
  // first, falls to 3.
  const uint8_t cases[][5] = {{100, 0, 0, 0, 0}, {0, 100, 0, 0, 1}, {0, 0, 100, 0, 2}, {0, 0, 0, 100, 3}, {50, 0, 0, 0, 3}};
  for (const auto& c : cases) {
    std::memcpy(engine.plateColour.c, c, 4);
    EXPECT_EQ(PsGetCurrentPlate(job, &engine), c[4]);
  }
  std::free(job);
}

// An object writer's batch: the file gets the job's text when the outermost
// batch closes (or its buffer fills), in the order it was given, lines and
// raw blocks alike, larger than the buffer too.
TEST_F(EmitTest, ABatchWritesItsJobsTextInOrderWhenItCloses) {
  PrintFile file(ConfigFile("out.ps"));
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSFILE;
  job->output = file.handle();
  std::string want;
  {
    PsEmitBatch outer(job);
    EXPECT_EQ(PsEmit(job, "%d %s\r\n", 1, "a"), 1);
    want += "1 a\r\n";
    {
      // Closing a batch nested in another on the same job writes nothing; the file must still be
      // empty after this scope.
      PsEmitBatch inner(job);
      EXPECT_EQ(PsEmitRaw(job, "raw", 3), 1);
      want += "raw";
    }
    EXPECT_EQ(testsupport::ReadFileBytes(file.path()), "") << "written before the outer batch closed";
    // 200,000 bytes of lines and a raw block of 100,000: past the buffer.
    for (int i = 0; i < 20000; ++i) {
      // Each line is ten bytes: five digits, four dots and the CR.
      EXPECT_EQ(PsEmit(job, "%05d....\r", i), 1);
      char line[16];
      std::snprintf(line, sizeof line, "%05d....\r", i);
      want += line;
    }
    std::string block(100000, 'b');
    // A different first byte shows where the block begins, so text misplaced around it would not
    // compare equal.
    block[0] = 'B';
    EXPECT_EQ(PsEmitRaw(job, block.data(), static_cast<int>(block.size())), 1);
    want += block;
    EXPECT_EQ(PsEmit(job, "%s", std::string(1021, 'z').c_str()), 1);
    want += std::string(1021, 'z');
    EXPECT_EQ(PsEmit(job, "%s", std::string(1022, 'y').c_str()), 0) << "too long in a batch as well";
    EXPECT_TRUE(job->abortFlag);
    // The refused line set the flag, which would also refuse "end". Clearing it lets the job go on
    // and shows that the refused line left no part of itself in the gathered text, nor disturbed
    // what came before.
    job->abortFlag = 0;
    EXPECT_EQ(PsEmit(job, "end"), 1);
    want += "end";
  }
  EXPECT_FALSE(job->abortFlag);
  EXPECT_EQ(file.Text(), want);
  std::free(job);
}

// A print file that cannot be written aborts the job inside a batch too:
// the batch takes the text, the write when it closes fails and sets the
// abort flag, and nothing is taken after it.
TEST_F(EmitTest, AFailedWriteInABatchAbortsTheJob) {
  const std::string path = ConfigFile("readonly.ps");
  testsupport::WriteFileBytes(path, "");
  // The file has to exist already, as it is opened for reading; every write through this handle
  // then fails.
  HMMIO readOnly = mmioOpenA(path.c_str(), nullptr, MMIO_READ);
  ASSERT_TRUE(readOnly);
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSFILE;
  job->output = readOnly;
  {
    PsEmitBatch batch(job);
    // A return of 1 inside a batch means only that the text was taken. Whether it reached the file
    // is known from abortFlag once the batch has closed.
    EXPECT_EQ(PsEmit(job, "@sv\r\n"), 1);
    EXPECT_FALSE(job->abortFlag);
  }
  EXPECT_TRUE(job->abortFlag);
  {
    PsEmitBatch batch(job);
    EXPECT_EQ(PsEmit(job, "@rs\r\n"), 0);
    EXPECT_EQ(PsEmitRaw(job, "x", 1), 0);
  }
  // Without a batch the raw write fails at once.
  job->abortFlag = 0;
  EXPECT_EQ(PsEmitRaw(job, "x", 1), 0);
  EXPECT_TRUE(job->abortFlag);
  mmioClose(readOnly, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), "");
  std::free(job);
}

// The printer's pass-through gets every line as it is written, batch or
// not; a second job on the same print file (a nested device) writes after
// what the first job's batch holds, so the order stays.
TEST_F(EmitTest, OnlyTheBatchedJobOnTheFileRouteIsGathered) {
  AddPrinter("Laser PS", "PostScript=1");
  HDC ic = CreateICA("PSCRIPT", "Laser PS", "LPT1:", nullptr);
  ASSERT_TRUE(ic);
  PrintJob* printer = NewJob();
  printer->jobOptions = PJ_ROUTE_PSPRINTER;
  printer->output = ic;
  PrintFile file(ConfigFile("shared.ps"));
  PrintJob* a = NewJob();
  a->jobOptions = PJ_ROUTE_PSFILE;
  a->output = file.handle();
  PrintJob* b = NewJob();
  b->jobOptions = PJ_ROUTE_PSFILE;
  b->output = file.handle();
  {
    PsEmitBatch batch(printer);
    EXPECT_EQ(PsEmit(printer, "@sv\r\n"), 1);
    EXPECT_EQ(GdiPrinterReceived("Laser PS"), "@sv\r\n");
  }
  {
    PsEmitBatch batchA(a);
    EXPECT_EQ(PsEmit(a, "1 "), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(file.path()), "");
    {
      PsEmitBatch batchB(b);  // another job's batch is open: b writes at once
      // Before b writes, the "1 " held for a is sent to the file; otherwise "2 " would land ahead
      // of it.
      EXPECT_EQ(PsEmit(b, "2 "), 1);
      EXPECT_EQ(testsupport::ReadFileBytes(file.path()), "1 2 ");
      EXPECT_EQ(PsEmitRaw(b, "3 ", 2), 1);
    }
    EXPECT_EQ(PsEmit(a, "4"), 1);
    // The "4" is held again: b's writes and the end of its batch object have not closed a's batch.
    EXPECT_EQ(testsupport::ReadFileBytes(file.path()), "1 2 3 ");
  }
  EXPECT_EQ(file.Text(), "1 2 3 4");
  DeleteDC(ic);
  GdiPrinterClearReceived("Laser PS");
  std::free(printer);
  std::free(a);
  std::free(b);
}

// Points are written without printf's conversion: the text must be what
// "%.5f" gives for every value, halves (exact binary ties such as 2^-6 x
// 1e5 = 1562.5) to even, negative values that round to zero with their
// sign, tiny and subnormal values, and values up to the limit.
TEST_F(EmitTest, PointTextIsWhatPrintfWrites) {
  auto printf5 = [](double v) {
    char s[400];
    std::snprintf(s, sizeof s, "%.5f", v);
    return std::string(s);
  };
  auto ours = [](double v) {
    // Below the limit of 1e12 the longest text is 19 characters: a sign, twelve digits, the point
    // and five decimals.
    char s[32];
    int n = PsFormatFive(v, s);
    return std::string(s, static_cast<size_t>(n > 0 ? n : 0));
  };
  // 0.015625 and 0.046875 are ties that round in opposite directions: 1562.5 goes down to 1562 and
  // 4687.5 up to 4688. The value -4e-6 must print as "-0.00000".
  const double special[] = {0.0, -0.0, 0.015625, 0.046875, -0.015625, 1.5e-5, 2.5e-6, 5e-6, 4.9999999e-6,
                            -4e-6, 1e-300, -4.9e-324, 0.1, 0.7, 1.000005, 612.0, 792.00000499999, 306.02835,
                            -1079500 * 0.0002834645669291339, 999999999999.99, -999999999999.99, 123456.789012345};
  for (double v : special) EXPECT_EQ(ours(v), printf5(v)) << v;
  // Values of every magnitude from 2^-40 to 2^39, and exact ties k / 2^n.
  uint64_t state = 88172645463325252ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int checked = 0;
  for (int i = 0; i < 100000; ++i) {
    const uint64_t r = next();
    const int exponent = static_cast<int>(r % 80) - 40;
    // The upper 52 bits of r divided by 2^52 give a fraction from 0 up to but not including 1,
    // which fills the whole mantissa of a double.
    double v = std::ldexp(1.0 + static_cast<double>(r >> 12) / 4503599627370496.0, exponent);
    if (r & 1) v = -v;
    // Every fourth value is replaced by a 24-bit integer over a power of two from 2^0 to 2^23.
    // With 2^6 and an odd k, the value times 100000 is k * 1562.5, an exact tie.
    if (i % 4 == 0) v = std::ldexp(static_cast<double>(r >> 40), -static_cast<int>(r % 24));
    // Only the top exponent can get here, as 2^39 times nearly 2 is about 1.1e12. The count
    // checked after the loop makes sure that few values are skipped.
    if (std::fabs(v) >= 1e12) continue;
    ASSERT_EQ(ours(v), printf5(v)) << v;
    ++checked;
  }
  EXPECT_GT(checked, 90000);
  // Outside the range it gives nothing, and the point falls back to printf.
  char s[32];
  EXPECT_EQ(PsFormatFive(1e12, s), 0);
  EXPECT_EQ(PsFormatFive(std::nan(""), s), 0);
  EXPECT_EQ(PsFormatFive(-HUGE_VAL, s), 0);
  PrintFile file(ConfigFile("out.ps"));
  PrintJob* job = NewJob();
  job->jobOptions = PJ_ROUTE_PSFILE;
  job->output = file.handle();
  job->pageRect = PsRect{-127000, 127000, 127000, -127000};
  // At scale 1e7 the x of far is about 5.7e12 points, past the limit, while its y and both
  // coordinates of near stay within it. One point therefore mixes both ways of writing, and the
  // text must still be what printf gives.
  const POINT near{-127000, 5}, far{2000000000, -3};
  std::string want;
  for (const POINT& p : {near, far}) {
    EXPECT_EQ(PsEmitPoint(job, &p, 1e7), 1);
    char line[800];
    std::snprintf(line, sizeof line, "%.5lf %.5lf ", PsPointX(p.x, 1e7, job), PsPointY(p.y, 1e7, job));
    want += line;
  }
  EXPECT_EQ(file.Text(), want);
  std::free(job);
}

}  // namespace
