// The job information: which sections each output holds, the dialog's
// check boxes, the text file, the page and the printer choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/comdlg/commdlg.h"
#include "platform/gdi/prndoc.h"
#include "platform/winspool/wspcups.h"
#include "fontman/fontman.h"
#include "printman/jobinfoopts.h"
#include "printman/pmstyle.h"
#include "printman/reslist.h"
#include "printman/ui/jobinfo.h"
#include "suite/runtime/paper.h"
#include "platform/user/vkeys.h"
#include "suite/runtime/rthooks.h"
#include "suite/runtime/surface.h"
#include "tests/printman/ui/uifix.h"
#include "tests/support/cupsd.h"

namespace {

const auto* kServer = ::testing::AddGlobalTestEnvironment(new testsupport::CupsdEnvironment);

struct DrawnLine {
  std::string text;
  int y;
};
std::vector<DrawnLine>* gDrawn = nullptr;

LONG RecordText(HDC, int, int y, LPCSTR text, int count, int, const INT*, int) {
  if (gDrawn) gDrawn->push_back({std::string(text, size_t(count)), y});
  return 1;
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> NonEmpty(std::vector<std::string> lines) {
  lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class JobInfoTest : public PrnDialogTest {
 protected:
  void SetUp() override {
    PrnDialogTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PrintJobCreateEngine(job_));
    JobInfoConnect();
    CommDlgSetTemplateModule(library_);
    std::snprintf(job_->documentName, sizeof job_->documentName, "/scenes/Logo.k3d");
    std::snprintf(job_->outputFolder, sizeof job_->outputFolder, "%s/", out_.path().c_str());
    options_ = JobInfoOptionsOf(job_);
    ASSERT_NE(options_, nullptr);
    options_->flags = 0xFF;
    UsePrinter(false);
  }
  void TearDown() override {
    SurfSetPlatformHooks(nullptr);
    gDrawn = nullptr;
    JobInfoSetRunner(nullptr);
    PrintStyleSetHooks(nullptr);
    CommDlgSetTemplateModule(nullptr);
    PrnDialogTest::TearDown();
  }
  void UsePrinter(bool postScript) {
    job_->printerName = const_cast<char*>(postScript ? "Setter" : "Laser");
    job_->driverName = const_cast<char*>(postScript ? "PSDRV" : "RASTER");
    job_->deviceFlags = postScript ? PJ_DEV_POSTSCRIPT : 0;
  }
  // Two plates, the first printed; fonts: two of class 1 named alike, one
  // of class 2; one linked file.
  void FillLists() {
    auto* plates = ResListGrowPlates(job_->engine->plateList, 2);
    ASSERT_NE(plates, nullptr);
    plates->count = 2;
    plates->plates[0] = PlateEntry{PLATE_PRINT, 0, 15.0, 85.0, ClrMakeCmyk(CLR_MODEL_CMYK, 100, 0, 0, 0), 0};
    plates->plates[1] = PlateEntry{0, 0, 75.0, 85.0, ClrMakeCmyk(CLR_MODEL_CMYK, 0, 100, 0, 0), 0};
    HmUnlock(job_->engine->plateList);
    for (int face = 1; face <= 3; ++face) {
      FontKey key{face, 1000, 0};
      ASSERT_NE(ResListAddFontChar(job_->engine->fontList, &key, 'A', 0, 1, face == 3 ? "Gadget" : "Helvetica"), 0);
    }
    auto* fonts = static_cast<FontList*>(HmLock(job_->engine->fontList, 0));
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->count, 3);
    fonts->entries[0].resourceClass = fonts->entries[1].resourceClass = 1;
    fonts->entries[2].resourceClass = 2;
    HmUnlock(job_->engine->fontList);
    ASSERT_NE(ResListAddString(job_->engine->nameList, "/pictures/map.eps"), 0);
  }
  std::vector<std::string> WriteFile() {
    JobInfoText text;
    JobInfoBuild(&text, job_);
    EXPECT_EQ(JobInfoWriteTextFile(job_, &text, "report.txt", out_.path().c_str()), 1);
    return FileLines(out_.file("report.txt"));
  }
  // Runs the dialog; the list's lines and the check boxes' state.
  struct Shown {
    std::vector<std::string> list;
    bool enabled1011 = true, enabled1013 = true, checked1011 = false, checked1013 = false;
  };
  Shown RunDialog(int result = IDOK) {
    Shown shown;
    Steps({[&](HWND d) {
      HWND list = GetDlgItem(d, 6024);
      for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char line[300] = "";
        SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(line));
        shown.list.push_back(line);
      }
      shown.enabled1011 = Enabled(d, 1011);
      shown.enabled1013 = Enabled(d, 1013);
      shown.checked1011 = Checked(d, 1011);
      shown.checked1013 = Checked(d, 1013);
      Command(d, result);
    }});
    EXPECT_EQ(JobInfoDialogRun(nullptr, job_), result);
    return shown;
  }

  testsupport::ScratchDir out_;
  JobInfoOptions* options_ = nullptr;
};

// With and without separations: section 3 (its title and header line) is
// in every output only with them, and 1011 follows.
TEST_F(JobInfoTest, SeparationsSectionOnlyWithSeparations) {
  FillLists();
  for (bool separations : {false, true}) {
    SCOPED_TRACE(separations);
    job_->jobOptions = separations ? (job_->jobOptions | PJ_JOB_SEPARATIONS) : (job_->jobOptions & ~PJ_JOB_SEPARATIONS);
    options_->flags = 0xFF;
    Shown shown = RunDialog();
    EXPECT_EQ(shown.enabled1011, separations);
    EXPECT_EQ(shown.checked1011, separations);
    EXPECT_EQ((options_->flags & JI_SEPARATIONS) != 0, separations);
    std::vector<std::string> file = WriteFile();
    const std::string header = JobInfoPlateHeader();
    for (const auto* lines : {&shown.list, &file}) {
      EXPECT_EQ(Has(*lines, Str(12589)), separations);
      EXPECT_EQ(Has(*lines, header), separations);
    }
    if (separations) {
      // Only the printed plate, with its screen.
      auto plate = std::find(file.begin(), file.end(), header);
      ASSERT_NE(plate + 1, file.end());
      EXPECT_NE(plate[1].find("15.0000"), std::string::npos) << plate[1];
      EXPECT_NE(plate[1].find("85.0000"), std::string::npos) << plate[1];
      EXPECT_NE(plate[1].find("Cyan"), std::string::npos) << plate[1];
      EXPECT_TRUE(plate[2].empty());
    }
  }
}

// A printer that is not a PostScript printer: bit 5 cleared on opening,
// 1013 disabled, and the text file lists the fonts as section 6 (never 4,
// 5 or 7); on a PostScript printer sections 4, 5 and 7 instead.
TEST_F(JobInfoTest, PrinterKindChoosesTheFontSections) {
  FillLists();
  for (bool postScript : {false, true}) {
    SCOPED_TRACE(postScript);
    UsePrinter(postScript);
    options_->flags = 0xFF;
    Shown shown = RunDialog();
    EXPECT_EQ(shown.enabled1013, postScript);
    EXPECT_EQ(shown.checked1013, postScript);
    EXPECT_EQ((options_->flags & JI_RESOURCES) != 0, postScript);
    std::vector<std::string> file = WriteFile();
    auto titled = [&](UINT id) {
      return std::any_of(file.begin(), file.end(), [&](const std::string& l) { return l.rfind(Str(id), 0) == 0; });
    };
    EXPECT_EQ(titled(12596), !postScript);  // section 6
    EXPECT_EQ(titled(12597), postScript);   // section 4
    EXPECT_EQ(titled(12598), postScript);   // section 5
    EXPECT_EQ(titled(12599), postScript);   // section 7
  }
}

// Two class-1 fonts of one name appear once in section 4; the class-2 font
// is section 5's; the linked file is section 7's.
TEST_F(JobInfoTest, FontNamesAppearOncePerSection) {
  FillLists();
  UsePrinter(true);
  std::vector<std::string> file = WriteFile();
  auto at = std::find(file.begin(), file.end(), Str(12597));
  ASSERT_NE(at, file.end());
  EXPECT_EQ(at[1], "     Helvetica");
  EXPECT_TRUE(at[2].empty());
  EXPECT_EQ(std::count(file.begin(), file.end(), "     Helvetica"), 1);
  at = std::find(file.begin(), file.end(), Str(12598));
  ASSERT_NE(at, file.end());
  EXPECT_EQ(at[1], "     Gadget");
  EXPECT_TRUE(Has(file, "     /pictures/map.eps"));
}

// Sections without names: the title, a tab and the "none" text, in the
// file and in the list.
TEST_F(JobInfoTest, EmptySectionsShowTitleTabAndNone) {
  UsePrinter(true);
  std::vector<std::string> file = WriteFile();
  for (UINT title : {12597u, 12598u, 12599u}) EXPECT_TRUE(Has(file, Str(title) + "\t" + Str(12600))) << title;
  UsePrinter(false);
  file = WriteFile();
  EXPECT_TRUE(Has(file, Str(12596) + "\t" + Str(12600)));
  Shown shown = RunDialog(IDCANCEL);
  EXPECT_TRUE(Has(shown.list, Str(12596) + "\t" + Str(12600)));
}

// The sections a flag leaves out are not in the file; the dialog's list
// still shows them; the caption is the report's title.
TEST_F(JobInfoTest, FlagsChooseTheFileSectionsNotTheList) {
  options_->flags = JI_PRINTER | JI_TEXTFILE;
  std::vector<std::string> file = WriteFile();
  EXPECT_EQ(file[0], Str(12561) + ": /scenes/Logo.k3d");
  EXPECT_FALSE(Has(file, Str(12562)));
  EXPECT_TRUE(Has(file, Str(12568)));
  EXPECT_FALSE(Has(file, Str(12572)));
  EXPECT_TRUE(Has(file, "     " + Str(12569) + "Laser"));
  Shown shown = RunDialog(IDCANCEL);
  EXPECT_TRUE(Has(shown.list, Str(12562)));
  EXPECT_TRUE(Has(shown.list, Str(12572)));
  EXPECT_EQ(options_->flags, JI_PRINTER | JI_TEXTFILE);  // Cancel keeps the flags
}

// Writing replaces an existing file only when the report is whole; no
// temporary file stays behind; a folder that does not exist writes nothing.
TEST_F(JobInfoTest, TextFileReplacesTheOldOneWhenWritten) {
  testsupport::WriteFileBytes(out_.file("report.txt"), "old report\n");
  std::filesystem::permissions(out_.file("report.txt"), std::filesystem::perms(0640));
  std::vector<std::string> file = WriteFile();
  ASSERT_FALSE(file.empty());
  EXPECT_NE(file[0], "old report");
  // The new file keeps the old one's mode.
  EXPECT_EQ(std::filesystem::status(out_.file("report.txt")).permissions(), std::filesystem::perms(0640));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(out_.path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
  JobInfoText text;
  JobInfoBuild(&text, job_);
  EXPECT_EQ(JobInfoWriteTextFile(job_, &text, "report.txt", out_.file("missing").c_str()), 0);
}

// After printing, the report goes to the default name in the job's output
// folder: the document's name with the text file's extension.
TEST_F(JobInfoTest, RunAfterPrintWritesTheDefaultFile) {
  char name[260], folder[260];
  ASSERT_TRUE(JobInfoDefaultFileNames(job_, true, name, sizeof name, folder, sizeof folder));
  EXPECT_STREQ(name, "Logo.txt");
  EXPECT_EQ(std::string(folder), out_.path());
  options_->flags = JI_SECTIONS | JI_TEXTFILE;
  EXPECT_EQ(JobInfoRunAfterPrint(job_), 1);
  std::vector<std::string> file = FileLines(out_.file("Logo.txt"));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file[0], Str(12561) + ": /scenes/Logo.k3d");
  std::snprintf(job_->documentName, sizeof job_->documentName, "untitled");
  EXPECT_TRUE(JobInfoDefaultFileNames(job_, true, name, sizeof name, folder, sizeof folder));
  EXPECT_STREQ(name, "");
}

// The page, on a printer whose page holds few lines: every page starts with
// the title, and without the repeated titles the lines are the file's.
TEST_F(JobInfoTest, PageHoldsTheFileLinesAndRepeatsTheTitle) {
  GdiPrinter small = Printer("Small", "LPT2:");
  small.physicalHeight = 900;  // three inches at 300 dpi
  UsePrinters({Printer("Laser", "LPT1:"), small});
  FillLists();
  JobInfoOptionsSetText(&options_->printerName, "Small");
  JobInfoOptionsSetText(&options_->driverName, "RASTER");
  std::vector<DrawnLine> drawn;
  gDrawn = &drawn;
  SurfPlatformHooks hooks{};
  hooks.tabbedTextOut = RecordText;
  SurfSetPlatformHooks(&hooks);
  GdiClearDocumentLog();
  JobInfoText text;
  JobInfoBuild(&text, job_);
  ASSERT_EQ(JobInfoPrintPage(job_, &text), 1);
  std::vector<std::string> log = GdiDocumentLog();
  int pages = int(std::count(log.begin(), log.end(), "page"));
  EXPECT_GE(pages, 2);
  EXPECT_EQ(int(std::count(log.begin(), log.end(), "endpage")), pages);
  ASSERT_FALSE(drawn.empty());
  int titles = 0;
  std::vector<std::string> body;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i].y == drawn[0].y) {
      EXPECT_EQ(drawn[i].text, text.title);
      if (++titles > 1) continue;
    }
    body.push_back(drawn[i].text);
  }
  EXPECT_EQ(titles, pages);
  EXPECT_EQ(NonEmpty(body), NonEmpty(WriteFile()));
  EXPECT_EQ(NonEmpty(body), NonEmpty(JobInfoReportLines(job_, &text, options_->flags)));
}

// Without a report record there is no page: reported, and nothing printed.
TEST_F(JobInfoTest, NoOptionsNoPage) {
  JobInfoOptionsFree(static_cast<JobInfoOptions*>(job_->jobInfo));
  job_->jobInfo = nullptr;
  options_ = nullptr;
  int reports = 0;
  static int* count;
  count = &reports;
  RtHooks hooks{};
  hooks.errorBox = [](int error, LPCSTR, int line, LPCSTR, BOOL) {
    if (error == 1001 && line == 882) ++*count;
    return 0;
  };
  RtSetHooks(&hooks);
  JobInfoText text;
  GdiClearDocumentLog();
  EXPECT_EQ(JobInfoPrintPage(job_, &text), 0);
  RtSetHooks(nullptr);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(GdiDocumentLog().empty());
  EXPECT_EQ(JobInfoRunAfterPrint(job_), 0);
  EXPECT_EQ(JobInfoOutputBits(job_), 0u);
}

// The option lines follow the job's bits; PostScript-only lines say "not
// applicable" on other printers.
TEST_F(JobInfoTest, OptionLinesFollowTheJob) {
  struct Case {
    uint32_t layout, output;
    bool separations, postScript;
    UINT label, value;
  };
  const Case cases[] = {
      {0, 0, false, false, 12574, 12606},
      {PJ_LAY_NEGATIVE, 0, false, false, 12574, 12607},
      {PJ_LAY_MIRROR, 0, false, false, 12575, 12609},
      {0, 0, false, false, 12573, 12297},
      {0, 0, true, false, 12573, 12605},
      {0, 0, true, false, 12581, 12610},
      {PJ_LAY_AUTOSPREAD, 0, false, false, 12577, 12604},
      {PJ_LAY_AUTOSPREAD, 0, false, false, 12594, 12616},
      {PJ_LAY_AUTOSPREAD, 0, true, false, 12577, 12603},
      {0x20000, 0, false, false, 12962, 12603},
      {0, PJ_OUT_AUTOSTEPS1, false, false, 12621, 12616},
      {0, PJ_OUT_AUTOSTEPS1, false, true, 12621, 12603},
      {0, PJ_OUT_NOCMS, false, true, 12620, 12960},
      {0, 0, false, true, 12620, 12961},
      {0, PJ_OUT_LEVEL2, false, true, 12619, 12601},
      {0, PJ_OUT_LEVEL2, false, false, 12619, 12616},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << " " << c.value);
    job_->layoutOptions = c.layout;
    job_->outputOptions = c.output;
    job_->jobOptions = c.separations ? PJ_JOB_SEPARATIONS : 0;
    UsePrinter(c.postScript);
    JobInfoText text;
    JobInfoBuild(&text, job_);
    EXPECT_TRUE(Has(text.sections[2].lines, Str(c.label) + Str(c.value)));
  }
  // With spreading and separations the widths are given in points.
  job_->layoutOptions = PJ_LAY_AUTOSPREAD;
  job_->jobOptions = PJ_JOB_SEPARATIONS;
  job_->maxSpreadWidth = 254000 / 72 * 2;  // about 2 points
  JobInfoText text;
  JobInfoBuild(&text, job_);
  auto line = std::find_if(text.sections[2].lines.begin(), text.sections[2].lines.end(),
                           [&](const std::string& l) { return l.rfind(Str(12594), 0) == 0; });
  ASSERT_NE(line, text.sections[2].lines.end());
  EXPECT_NE(line->find("2.00"), std::string::npos) << *line;
  EXPECT_EQ(text.sections[2].lines.size(), 24u);
}

// The printer lines: the driver's file name, the paper of the DEVMODE,
// its orientation and quality.
TEST_F(JobInfoTest, PrinterLinesComeFromTheDriverAndTheDevMode) {
  GdiPrinter laser = Printer("Laser", "LPT1:");
  laser.driverPath = "/opt/drivers/laserjet.drv";
  UsePrinters({laser});
  auto* mode = static_cast<DEVMODEA*>(std::calloc(1, sizeof(DEVMODEA)));
  mode->dmSize = sizeof(DEVMODEA);
  mode->dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
  mode->dmPaperSize = 1;
  mode->dmOrientation = 2;
  mode->dmPrintQuality = 600;
  std::free(job_->deviceMode);
  job_->deviceMode = mode;
  PaperFormat paper{};
  PaperGetFormatByCode(1, &paper);
  JobInfoText text;
  JobInfoBuild(&text, job_);
  const auto& lines = text.sections[1].lines;
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], Str(12569) + "Laser");
  EXPECT_EQ(lines[1], Str(12570) + "laserjet.drv");
  if (paper.code && paper.name[0]) EXPECT_EQ(lines[2], Str(13272) + paper.name);
  EXPECT_EQ(lines[3], Str(13280) + Str(12614));
  EXPECT_EQ(lines[4], Str(12571) + "600 dpi");
  mode->dmPrintQuality = -4;
  mode->dmFields &= ~DM_ORIENTATION;
  JobInfoBuild(&text, job_);
  EXPECT_EQ(text.sections[1].lines[3], Str(13280) + Str(12613));
  EXPECT_EQ(text.sections[1].lines[4], Str(12571) + Str(12473));
  // A printer that does not open gives the job's driver name.
  job_->printerName = const_cast<char*>("Gone");
  JobInfoBuild(&text, job_);
  EXPECT_EQ(text.sections[1].lines[1], Str(12570) + "RASTER");
}

// OK stores the eight check boxes as the flag bits; the file and printer
// buttons follow their boxes.
TEST_F(JobInfoTest, ChecksBecomeTheFlagsOnOk) {
  job_->jobOptions |= PJ_JOB_SEPARATIONS;
  UsePrinter(true);
  options_->flags = JI_SECTIONS;
  bool fileBefore = true, fileAfter = false, printerBefore = true, printerAfter = false;
  Steps({[&](HWND d) {
    fileBefore = Enabled(d, 1016);
    printerBefore = Enabled(d, 1015);
    Click(d, 1014);
    Click(d, 6025);
    fileAfter = Enabled(d, 1016);
    printerAfter = Enabled(d, 1015);
    Click(d, 1008);
    Click(d, 1011);
    Command(d, IDOK);
  }});
  EXPECT_EQ(JobInfoDialogRun(nullptr, job_), IDOK);
  EXPECT_FALSE(fileBefore);
  EXPECT_FALSE(printerBefore);
  EXPECT_TRUE(fileAfter);
  EXPECT_TRUE(printerAfter);
  EXPECT_EQ(options_->flags, JI_PRINTER | JI_OPTIONS | JI_FONTS | JI_RESOURCES | JI_TEXTFILE | JI_PAGE);
  EXPECT_EQ(JobInfoOutputBits(job_), JI_TEXTFILE | JI_PAGE);
}

// Choosing an existing file for the report leaves it alone, also when the
// dialog is then cancelled; the report replaces it when it is written.
TEST_F(JobInfoTest, ChosenTextFileIsReplacedOnlyByTheReport) {
  const std::string kept = out_.file("kept.txt");
  testsupport::WriteFileBytes(kept, "earlier report\n");
  Steps({[&](HWND d) { Command(d, 1016); },
         [&](HWND save) {
           SetDlgItemTextA(save, edt1, kept.c_str());
           HeadlessKeyPress(VK_RETURN);
         },
         [&](HWND d) { Command(d, IDCANCEL); }});
  EXPECT_EQ(JobInfoDialogRun(nullptr, job_), IDCANCEL);
  EXPECT_EQ(testsupport::ReadFileBytes(kept), "earlier report\n");
  ASSERT_NE(options_->textFileName, nullptr);
  EXPECT_EQ(std::string(options_->textFileName), kept);
  ASSERT_NE(options_->folder, nullptr);
  EXPECT_EQ(std::string(options_->folder), out_.path());
  options_->flags = JI_SECTIONS | JI_TEXTFILE;
  EXPECT_EQ(JobInfoRun(job_), 1);
  std::vector<std::string> file = FileLines(kept);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file[0], Str(12561) + ": /scenes/Logo.k3d");
}

// Printing the page to a file: the printer choice asks for the file, which
// stays as it was until the page's document is written.
TEST_F(JobInfoTest, PageFileIsReplacedWhenTheDocumentIsWritten) {
  const std::string page = out_.file("page.prn");
  testsupport::WriteFileBytes(page, "earlier page");
  Steps({[&](HWND d) { Command(d, 1015); },
         [&](HWND printDialog) {
           CheckDlgButton(printDialog, chx1, BST_CHECKED);
           Command(printDialog, IDOK);
         },
         [&](HWND save) {
           SetDlgItemTextA(save, edt1, page.c_str());
           HeadlessKeyPress(VK_RETURN);
         },
         [&](HWND d) { Command(d, IDOK); }});
  EXPECT_EQ(JobInfoDialogRun(nullptr, job_), IDOK);
  ASSERT_NE(options_->printFile, nullptr);
  EXPECT_EQ(std::string(options_->printFile), page);
  EXPECT_STREQ(options_->printerName, "Laser");
  EXPECT_EQ(testsupport::ReadFileBytes(page), "earlier page");
  JobInfoText text;
  JobInfoBuild(&text, job_);
  ASSERT_EQ(JobInfoPrintPage(job_, &text), 1);
  EXPECT_NE(testsupport::ReadFileBytes(page), "earlier page");
}

// A print style holding the report's items keeps its flags: saved with
// them, loaded back over other flags.
TEST_F(JobInfoTest, PrintStylesKeepTheFlags) {
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  BitSetSet(job_->style.mask, 1, true);
  BitSetSet(job_->style.mask, 2, true);
  options_->flags = JI_DOCUMENT | JI_FONTS | JI_TEXTFILE;
  ASSERT_TRUE(PrintStyleSave(job_, "Report"));
  options_->flags = 0xFF;
  ASSERT_TRUE(PrintStyleLoad(job_, "Report"));
  EXPECT_EQ(options_->flags, JI_DOCUMENT | JI_FONTS | JI_TEXTFILE);
}

// On a printer that is not a PostScript printer every font of the list is
// named by its face, each face once.
TEST_F(JobInfoTest, FontsSectionNamesEachFaceOnce) {
  ASSERT_TRUE(FmStartup());
  int face = 0;
  FM_STYLE style = 0;
  ASSERT_TRUE(FmGetDefaults(&face, &style));
  char name[LF_FACESIZE + 64] = "";
  FmFaceDisplayRequest request{face, style, name, int(sizeof name), nullptr, 0, nullptr};
  bool named = FmGetFaceDisplayName(&request) && name[0];
  FmShutdown();
  if (!named) GTEST_SKIP() << "no face to name";
  for (int height : {1000, 2400}) {
    FontKey key{face, height, style};
    ASSERT_NE(ResListAddFontChar(job_->engine->fontList, &key, 'A', 0, 0, nullptr), 0);
  }
  std::vector<std::string> file = WriteFile();
  auto at = std::find(file.begin(), file.end(), Str(12596));
  ASSERT_NE(at, file.end());
  EXPECT_EQ(at[1], std::string("     ") + name);
  EXPECT_TRUE(at[2].empty());
}

// A copy of the job has the options' texts of its own: freeing the source
// leaves the copy's intact.
TEST_F(JobInfoTest, JobCopyOwnsItsOptionTexts) {
  JobInfoOptionsSetText(&options_->printerName, "Setter");
  JobInfoOptionsSetText(&options_->folder, "/tmp/out");
  options_->flags = JI_PAGE | JI_DOCUMENT;
  PrintJob* copy = PrintJobDuplicate(job_);
  ASSERT_NE(copy, nullptr);
  auto* copied = static_cast<JobInfoOptions*>(copy->jobInfo);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->printerName, options_->printerName);
  JobInfoOptionsSetText(&options_->printerName, "Other");
  EXPECT_STREQ(copied->printerName, "Setter");
  EXPECT_STREQ(copied->folder, "/tmp/out");
  EXPECT_EQ(copied->flags, JI_PAGE | JI_DOCUMENT);
  EXPECT_EQ(JobInfoOutputBits(copy), JI_PAGE);
  PrintJobDestroy(copy);
}

// The printer choice lists the print server's queues; the one chosen
// becomes the page's printer and driver, with no print file.
TEST_F(JobInfoTest, PrinterChoiceListsTheServersQueues) {
  testsupport::CupsdServer* server = testsupport::Cupsd();
  if (!server) GTEST_SKIP() << "no private print server";
  setenv("CUPS_SERVER", server->socket().c_str(), 1);
  ASSERT_TRUE(WspConnectCups());
  JobInfoOptionsSetText(&options_->printFile, "old.prn");
  std::vector<std::string> queues;
  Steps({[&](HWND d) { Command(d, 1015); },
         [&](HWND printDialog) {
           HWND combo = GetDlgItem(printDialog, cmb4);
           for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
             char name[64] = "";
             SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(name));
             queues.push_back(name);
           }
           auto raster = std::find(queues.begin(), queues.end(), testsupport::CupsdServer::kRasterQueue);
           SendMessageA(combo, CB_SETCURSEL, WPARAM(raster - queues.begin()), 0);
           Command(printDialog, IDOK);
         },
         [&](HWND d) { Command(d, IDOK); }});
  EXPECT_EQ(JobInfoDialogRun(nullptr, job_), IDOK);
  WspDisconnectCups();
  EXPECT_TRUE(Has(queues, testsupport::CupsdServer::kPostScriptQueue));
  EXPECT_TRUE(Has(queues, testsupport::CupsdServer::kRasterQueue));
  ASSERT_NE(options_->printerName, nullptr);
  EXPECT_STREQ(options_->printerName, testsupport::CupsdServer::kRasterQueue);
  ASSERT_NE(options_->driverName, nullptr);
  EXPECT_NE(std::string(options_->driverName), "");
  EXPECT_EQ(options_->printFile, nullptr);
}

}  // namespace
