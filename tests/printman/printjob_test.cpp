// Print job and request records, and the printer a job describes.
#include <cstdlib>
#include <cstring>

#include "printman/pmprogress.h"
#include "printman/printjob.h"
#include "printman/reslist.h"
#include "tests/printman/pmfix.h"

namespace {

using JobTest = PrintTest;

// Releases jobs through PrintJobDestroy even when a failed ASSERT leaves the test early. Some
// tests hand it a job that is only zeroed memory from calloc, so the destroy function has to cope
// with null members.
struct JobDeleter {
  void operator()(PrintJob* j) const { PrintJobDestroy(j); }
};
using JobPtr = std::unique_ptr<PrintJob, JobDeleter>;

// The keys name neither a driver nor a port, so PSCRIPT and LPT1: are what the job gets when the
// printer entry leaves them out.
TEST_F(JobTest, NewJobOnAPostScriptPrinterTakesThePrinterRoute) {
  AddPrinter("Laser PS", "PostScript=1;DpiX=600");
  JobPtr job(PrintJobCreate());
  ASSERT_TRUE(job);
  // The route is a value held under a mask, not a single flag, so it is masked first and then
  // compared.
  EXPECT_EQ(job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_PSPRINTER);
  EXPECT_EQ(job->fountainSteps, 128);
  // Comparing with the whole mask needs both bits; a plain truth test would pass with one of them.
  EXPECT_EQ(job->outputOptions & 0x600u, 0x600u);
  EXPECT_STREQ(job->printerName, "Laser PS");
  EXPECT_STREQ(job->driverName, "PSCRIPT");
  EXPECT_STREQ(job->portName, "LPT1:");
  EXPECT_EQ(job->resolutionX, 600);
}

TEST_F(JobTest, NewJobOnAGdiPrinterPrintsThroughGdi) {
  AddPrinter("Ink Jet", "Driver=INKJET;Colors=256");
  JobPtr job(PrintJobCreate());
  ASSERT_TRUE(job);
  EXPECT_EQ(job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_GDI);
  EXPECT_EQ(job->fountainSteps, 64);
  EXPECT_TRUE(job->deviceFlags & PJ_DEV_COLOUR);
  EXPECT_FALSE(job->deviceFlags & PJ_DEV_POSTSCRIPT);
}

TEST_F(JobTest, NullRecordsAreIgnored) {
  PmDestroyRequest(nullptr);
  PrintJobDestroy(nullptr);
}

// Shows that the copy stays usable after the source is changed or destroyed. The source is a raw
// pointer because it is destroyed halfway through, while the copy lives on.
TEST_F(JobTest, CopyOwnsItsPageRangeTextPrinterNamesAndEngine) {
  AddPrinter("Laser PS", "PostScript=1");
  PrintJob* src = PrintJobCreate();
  ASSERT_TRUE(src);
  src->pageRangeText = strdup("1-3");
  ASSERT_TRUE(PrintJobCreateEngine(src));
  ResListAddString(src->engine->nameList, "logo.eps");
  JobPtr copy(PrintJobDuplicate(src));
  ASSERT_TRUE(copy);
  // This compares addresses; the next check compares the text. Together they prove a second string
  // with the same content.
  ASSERT_NE(copy->pageRangeText, src->pageRangeText);
  EXPECT_STREQ(copy->pageRangeText, "1-3");
  EXPECT_NE(copy->engine, src->engine);
  // This pointer leads into the engine block, so a member-by-member copy would still aim at the
  // source's engine and dangle once the source is gone.
  EXPECT_EQ(copy->deviceParameters, &copy->engine->params);
  EXPECT_NE(copy->engine->plateList, src->engine->plateList);
  EXPECT_NE(copy->deviceMode, src->deviceMode);
  // Releasing the copy's resource names leaves the source's list alone.
  ResListFreeNames(copy->engine->nameList);
  // The freed handle is cleared so that destroying the copy does not meet it again.
  copy->engine->nameList = 0;
  // The list is held by handle and has to be locked before its slots can be read.
  NameList* names = static_cast<NameList*>(HmLock(src->engine->nameList, 0));
  ASSERT_TRUE(names);
  ASSERT_EQ(names->count, 1);
  EXPECT_STREQ(names->slots[0], "logo.eps");
  PrintJobDestroy(src);
  EXPECT_STREQ(copy->printerName, "Laser PS");
  EXPECT_STREQ(copy->driverName, "PSCRIPT");
  EXPECT_STREQ(copy->portName, "LPT1:");
  // The name points into the job's own profileLine array. The two checks keep it from the first
  // byte up to, but not including, the end; a pointer copied unchanged would fall in the destroyed
  // source.
  EXPECT_GE(copy->printerName, copy->profileLine);
  EXPECT_LT(copy->printerName, copy->profileLine + sizeof copy->profileLine);
}

TEST_F(JobTest, ClientFileRequestPrintsIntoTheClientsFileWhateverThePrinter) {
  AddPrinter("Laser PS", "PostScript=1");
  PrintRequest* request = PmCreateRequest();
  ASSERT_TRUE(request);
  // The file object is destroyed at the end of the scope, after the request, so its handle is not
  // left dangling in a live job.
  PrintFile file(ConfigFile("client.ps"));
  request->psToClientFile = 1;
  request->clientFile = file.handle();
  // This value becomes the job's fountain steps, in place of the 128 a new job gets on a
  // PostScript printer.
  request->outputValue = 200;
  PrintJobFromRequest(request->job, request);
  EXPECT_EQ(request->job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_PSFILE);
  EXPECT_EQ(request->job->output, file.handle());
  EXPECT_EQ(request->job->fountainSteps, 200);
  // A later device read keeps the client's file.
  EXPECT_TRUE(PrintJobReadDevice(request->job, FALSE, FALSE));
  EXPECT_EQ(request->job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_PSFILE);
  PmDestroyRequest(request);
}

// On the second call the job already points to the request being passed. A link step that released
// the old request before taking the new one would destroy the one it is about to store.
TEST_F(JobTest, LinkingTheJobToItsOwnRequestAgainKeepsTheRequest) {
  PrintRequest* request = PmCreateRequest();
  ASSERT_TRUE(request);
  request->clientA = 17;
  PrintJobFromRequest(request->job, request);
  PrintJobFromRequest(request->job, request);
  EXPECT_EQ(request->job->request, request);
  EXPECT_EQ(request->job->clientA, 17);
  PmDestroyRequest(request);
}

TEST_F(JobTest, LongTitlesAndProfileLinesAreCut) {
  PrintRequest* request = PmCreateRequest();
  ASSERT_TRUE(request);
  std::string title(200, 'T');
  request->title = title.data();
  PrintJobFromRequest(request->job, request);
  // One byte of the array is kept for the terminator, so the 200 letters end at the array size
  // less one.
  EXPECT_EQ(std::strlen(request->job->title), sizeof request->job->title - 1);
  std::string name(300, 'P');
  // No printer was added, so the name cannot be found and the call fails, yet the cut name is
  // still stored in the job.
  EXPECT_FALSE(PmSetPrinter(request, name.c_str()));
  EXPECT_EQ(std::strlen(request->job->profileLine), sizeof request->job->profileLine - 1);
  PmDestroyRequest(request);
}

// Printers of the table and what a device read makes of them.
struct DeviceCase {
  const char* name;
  const char* keys;
  const char* overrideKey;  // driver key of section 12520, or null
  // Used only with an override key: 0 turns a PostScript printer to GDI, 1 turns a plain driver to
  // PostScript.
  int overrideValue;
  uint32_t route;
  int copies;
  bool collate;
};

class DeviceTest : public PrintTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceTest, ReadsTheRouteAndCopies) {
  const DeviceCase& c = GetParam();
  AddPrinter(c.name, c.keys);
  if (c.overrideKey)
    WritePrivateProfileStringA("PostScriptDrivers", c.overrideKey, std::to_string(c.overrideValue).c_str(),
                               PrnIni().c_str());
  // A zeroed job is used instead of PrintJobCreate, so what is checked afterwards comes from this
  // one device read.
  JobPtr job(static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob))));
  // Collating starts on with one copy. The Copier case, with Copies=4, must end with four copies
  // and collating off, so both values have to change.
  job->jobOptions = PJ_JOB_COLLATE;
  job->copies = 1;
  EXPECT_TRUE(PrintJobReadDevice(job.get(), FALSE, FALSE));
  EXPECT_EQ(job->jobOptions & PJ_ROUTE_MASK, c.route);
  EXPECT_EQ(job->copies, c.copies);
  EXPECT_EQ((job->jobOptions & PJ_JOB_COLLATE) != 0, c.collate);
}

// The override key is the driver's file name without folder or extension: /drv/pscript5.dll is
// looked up as pscript5. Plain and Plain2 share a driver and differ only in the override, which
// alone moves the route.
INSTANTIATE_TEST_SUITE_P(
    Printers, DeviceTest,
    ::testing::Values(DeviceCase{"Laser PS", "PostScript=1;DriverPath=/drv/pscript5.dll", "pscript5", 0,
                                 PJ_ROUTE_GDI, 1, true},
                      DeviceCase{"Plain", "Driver=PLAIN;DriverPath=/drv/plain.drv", "plain", 1, PJ_ROUTE_PSPRINTER, 1,
                                 true},
                      DeviceCase{"Plain2", "Driver=PLAIN;DriverPath=/drv/plain.drv", nullptr, 0, PJ_ROUTE_GDI, 1, true},
                      DeviceCase{"Copier", "Driver=COPY;Copies=4", nullptr, 0, PJ_ROUTE_GDI, 4, false}));

TEST_F(JobTest, GeometryComesFromTheDeviceInJobUnits) {
  AddPrinter("Laser PS", "PostScript=1;DpiX=600;PhysicalWidth=5100;PhysicalHeight=6600;HorzRes=4800;VertRes=6400;"
                         "OffsetX=150;OffsetY=100");
  JobPtr job(PrintJobCreate());
  ASSERT_TRUE(job);
  // Job units are 254000 to the inch: 5100 dots at 600 dpi are 8.5 inches, or 2159000 units.
  EXPECT_EQ(job->physicalWidth, MulDiv(5100, 254000, 600));
  EXPECT_EQ(job->physicalHeight, MulDiv(6600, 254000, 600));
  // The printable size is held a tenth of an inch short of the device's: 4800 dots give 2032000,
  // less 25400 leaves 2006600.
  EXPECT_EQ(job->printableWidth, MulDiv(4800, 254000, 600) - 25400);
  EXPECT_EQ(job->printableHeight, MulDiv(6400, 254000, 600) - 25400);
  EXPECT_EQ(job->physicalOffsetX, MulDiv(150, 254000, 600));
  EXPECT_FALSE(job->jobOptions & PJ_JOB_LANDSCAPE);
}

TEST_F(JobTest, RequestQueriesGiveTheLayoutThePaperAndThePrinter) {
  AddPrinter("Laser PS", "PostScript=1;DpiX=600;PhysicalWidth=5100;PhysicalHeight=6600;HorzRes=4800;VertRes=6400;"
                         "OffsetX=150;OffsetY=100");
  PmLayoutValues layout{};
  PmPaperInfo paper{};
  // Filled beforehand, so the check for an empty string proves that the call without a request
  // writes to the buffer.
  char name[64] = "x";
  // Neutral answers without a request.
  EXPECT_FALSE(PmGetLayoutValues(nullptr, &layout));
  EXPECT_FALSE(PmGetPaperInfo(nullptr, &paper));
  EXPECT_EQ(PmGetPrinterName(nullptr, name, sizeof name), 0);
  EXPECT_STREQ(name, "");
  PrintRequest* r = PmCreateRequest();
  ASSERT_NE(r, nullptr);
  r->job->rows = 2;
  r->job->columns = 3;
  r->job->layoutKind = 1;
  ASSERT_TRUE(PmGetLayoutValues(r, &layout));
  EXPECT_EQ(layout.rows, 2);
  EXPECT_EQ(layout.columns, 3);
  EXPECT_EQ(layout.gapX, r->job->gapX);
  // A job that has not read its printer reads the default one first.
  std::free(r->job->deviceMode);
  // Cleared after the free, since the read below and the final destroy would otherwise work with a
  // released block.
  r->job->deviceMode = nullptr;
  r->job->physicalWidth = 0;
  ASSERT_TRUE(PmGetPaperInfo(r, &paper));
  EXPECT_EQ(paper.width, MulDiv(5100, 254000, 600));
  EXPECT_EQ(paper.height, MulDiv(6600, 254000, 600));
  EXPECT_EQ(paper.offsetX, MulDiv(150, 254000, 600));
  EXPECT_EQ(paper.landscape, 0);
  EXPECT_EQ(PmGetPrinterName(r, name, sizeof name), 8);
  EXPECT_STREQ(name, "Laser PS");
  char small[5];
  // Five bytes hold four letters and the terminator. The result counts the letters copied, not the
  // full length of eight.
  EXPECT_EQ(PmGetPrinterName(r, small, sizeof small), 4);  // cut to the buffer
  EXPECT_STREQ(small, "Lase");
  PmDestroyRequest(r);
}

TEST_F(JobTest, NoPhysicalSizeTakesTheClientPage) {
  AddPrinter("Odd", "Driver=ODD;PhysicalWidth=0;PhysicalHeight=0");
  JobPtr job(static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob))));
  // The top is above the bottom, so the height is 2000 - (-2000) = 4000 and the width 1000 -
  // (-1000) = 2000.
  job->pageRect = PsRect{-1000, 2000, 1000, -2000};
  EXPECT_TRUE(PrintJobReadDevice(job.get(), FALSE, FALSE));
  EXPECT_EQ(job->physicalWidth, 2000);
  EXPECT_EQ(job->physicalHeight, 4000);
}

TEST_F(JobTest, ADriverWithoutSettingsIsReported) {
  AddPrinter("Broken", "Driver=BROKEN;DevModeSize=0");
  JobPtr job(static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob))));
  std::strcpy(job->title, "My drawing");
  EXPECT_FALSE(PrintJobReadDevice(job.get(), FALSE, FALSE));
  // The count is asserted before the first box is indexed, so a missing message fails the test
  // instead of reading past the list.
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(13013));
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "My drawing");
  EXPECT_TRUE(HeadlessMessageBoxes()[0].type & MB_TASKMODAL);
}

// A job is created even without a printer, so callers cannot take a non-null job as proof that
// printerName is set.
TEST_F(JobTest, NoPrinterAtAllLeavesTheReadFailed) {
  JobPtr job(PrintJobCreate());
  ASSERT_TRUE(job);
  EXPECT_EQ(job->printerName, nullptr);
  EXPECT_FALSE(PrintJobReadDevice(job.get(), FALSE, FALSE));
}

}  // namespace
