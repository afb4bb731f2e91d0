// The print manager's layout records in halvoprn.ini from any bytes: the
// input is the file; a custom imposition "F", a named layout "N" and the
// manual-duplex digits of printer "P" are read from it, and layouts built
// from them are walked.  Every value read stays in its range and no walk
// gives a cell outside its layout or a page outside the job.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/pmfuzzini.h"
#include "printman/pmduplex.h"
#include "printman/pmimpose.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/pmnamed.h"

namespace {

// The section and key names, as the resource library spells them.
LPCSTR Text(UINT id) { return id == 12933 ? "ManualDuplex" : PmFuzzLayoutText(id); }

void CheckedWalk(PrintLayout* layout, int pages, bool duplex, const PmDuplexDigits* digits) {
  LayoutPass pass{};
  if (duplex) PrintLayoutStartDuplex(layout, digits);
  for (int sheets = 0; duplex ? PrintLayoutNextSheetDuplex(layout, &pass, digits) : PrintLayoutNextSheet(layout, &pass);
       ++sheets) {
    if (sheets > 100000) std::abort();
    if (pass.sheetIndex < 0 || pass.sheetIndex >= layout->sheetCount) std::abort();
    LayoutItem item{};
    while (PrintLayoutNextItem(layout, &item)) {
      int p = item.pageIndex;
      if (!((p >= 0 && p < pages) || p == PL_EMPTY || p == PL_CELLMARKS || p == PL_SHEETMARKS)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PmFuzzIniSetup setup("pmrecords", Text);
  if (size > 16 * 1024) return 0;
  std::string path = PmGetIniPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  int pages = size ? 1 + data[size - 1] % 40 : 1;

  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  job->pageRect = PsRect{-500000, 700000, 500000, -700000};
  job->rows = job->columns = 1;
  job->copies = 1;
  job->pageListCount = pages;
  char printer[] = "P";
  job->printerName = printer;

  CustomLayout* custom = CustomLayoutCreate();
  if (CustomLayoutLoad(custom, "F")) {
    if (custom->columns < 1 || custom->columns > kCustomMaxSide || custom->rows < 1 || custom->rows > kCustomMaxSide ||
        custom->gapX < 0 || custom->gapY < 0 || !custom->front || (custom->twoSided && !custom->back))
      std::abort();
    job->layoutKind = 4096;
    job->customLayout = custom;
  }
  if (NamedLayoutApply(job, "N")) {
    if (job->rows < 1 || job->rows > kPlMaxGridSide || job->columns < 1 || job->columns > kPlMaxGridSide ||
        job->gapX < 0 || job->gapY < 0 || job->nupMargins.left < 0 || job->nupMargins.bottom < 0)
      std::abort();
  }
  PmDuplexDigits digits{};
  bool duplex = PmReadDuplexSettings(job, &digits) != 0;
  for (int d : digits.d)
    if (d < 0 || d > 9) std::abort();

  PrintLayout* layout = PrintLayoutAlloc();
  PrintLayoutParams params;
  PrintLayoutParamsFromJob(&params, job);
  if (job->customLayout) CustomLayoutToParams(job->customLayout, &params);
  PrintLayoutSetKind(&params, job->layoutKind ? job->layoutKind : 1, job->rows, job->columns);
  if (PrintLayoutBuild(layout, &params)) CheckedWalk(layout, pages, duplex, &digits);
  PrintLayoutFree(layout);
  CustomLayoutFree(custom);
  std::free(job);
  return 0;
}
