// The print loop into the print file: a 50-page job separated on the four
// process plates (each page 200 filled rectangles through the job's
// PostScript device), the resource pass, the layout walk and the router
// included; "ms_per_sheet" is ours, beside Ghostscript reading the file it
// wrote (gs -sDEVICE=nullpage; skipped when gs is missing).  "ratio" is our
// time over Ghostscript's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/beside.h"
#include "bench/psbench.h"
#include "gdiutils/gdufill.h"
#include "platform/mmio/mmio.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "printman/loop/pmprint.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

constexpr int kPages = 50;
std::string g_dir;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  g_dir = PsBenchSetup("printloop");
  HmInit();
}

int DrawPage(void* device, void*, int page, int, PrintRequest*) {
  auto* h = static_cast<UdxDeviceHandle*>(device);
  FillRecord fill{};
  FillSetI16(&fill, 0, FILL_UNIFORM);
  ColourRecord colour{};
  colour.model = CLR_MODEL_CMYK;
  colour.c[0] = 40;
  colour.c[1] = 30;
  colour.c[2] = 20;
  colour.c[3] = 10;
  ClrRecordStore(&colour, fill.bytes + 4);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  for (int i = 0; i < 200; ++i)
    UdxDrawRectangleAt(h, &style, -900000 + (i % 20) * 90000, -1200000 + (i / 20) * 240000 + page * 100, 60000,
                       180000, nullptr, nullptr);
  return 0;
}

void PrintJobToFile(const std::string& path) {
  // Opened buffered, as a client that hands its print file to the job does.
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
  PrintRequest* r = PmCreateRequest();
  r->alreadyPrepared = 0;
  r->pageCallback = DrawPage;
  r->pageCount = kPages;
  r->firstPage = 1;
  r->lastPage = kPages;
  r->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
  r->layoutKind = 1;
  r->rows = r->columns = 1;
  r->psToClientFile = 1;
  r->clientFile = file;
  PrintJob* job = r->job;
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  job->printableWidth = job->physicalWidth - 50800;
  job->printableHeight = job->physicalHeight - 50800;
  job->jobOptions |= PJ_JOB_SEPARATIONS | PJ_JOB_ALLPLATES;
  if (!PmPrint(r)) std::fprintf(stderr, "the job failed\n");
  PmDestroyRequest(r);
  mmioClose(file, 0);
}

bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

void BM_SeparatedJobToPrintFile(benchmark::State& state) {
  Setup();
  const std::string path = g_dir + "/job.ps";
  bool gs = HaveGs();
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + path + " > /dev/null 2>&1";
  BesideTimes t = RunBeside(state, [&] { PrintJobToFile(path); },
                            [&] {
                              if (gs && std::system(cmd.c_str()) != 0) state.SkipWithError("gs failed");
                            });
  state.counters["ms_per_sheet"] = t.ours * 1000 / kPages;
  state.counters["gs_ms"] = gs ? t.anchor * 1000 : 0;
  state.counters["ratio"] = gs && t.anchor > 0 ? t.ours / t.anchor : 0;
}

}  // namespace

BENCHMARK(BM_SeparatedJobToPrintFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
