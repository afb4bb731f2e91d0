// Repainting the print preview of a 16-cell (4 x 4) N-up sheet: with the
// page images kept in the job's page entries (cached) against every page
// rendered again through the client's page callback (uncached, the cache
// emptied before each repaint).  Each page draws 200 small rectangles.
// "ms" is one cached repaint, "uncached_ms" one uncached repaint, "ratio"
// cached over uncached (a self-comparison: there is no outside anchor).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/beside.h"
#include "color/palctx.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "platform/user/winuser.h"
#include "printman/pmlayout.h"
#include "printman/printjob.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/pvctrl.h"
#include "raster/rbdisplay.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

namespace {

constexpr int kPages = 16;

// Draws 200 rectangles in 20 columns and 10 rows. The drawing stays inside the page entry bounds
// set in Preview: x runs from -1000000 to 980000 and y from 1270000 down to -1216000. The page
// number changes the colour, so page 7 gets 7 * 37 = 259, wrapped to 3, as its first component.
int DrawPage(void* device, void*, int page, int, PrintRequest*) {
  ColourRecord colour = ClrMakeRgb((page * 37) % 256, 90, 200);
  FillRecord fill;
  FillRecordCopy(&fill, nullptr);
  UdxUniformFill(&fill, &colour);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  for (int i = 0; i < 200; ++i) {
    int x = -1000000 + (i % 20) * 100000, y = 1270000 - (i / 20) * 254000;
    // The fifth point repeats the first, which brings the outline back to its start. For i = 21
    // the corner is x = -900000, y = 1016000.
    POINT pts[5] = {{x, y}, {x + 80000, y}, {x + 80000, y - 200000}, {x, y - 200000}, {x, y}};
    BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
    // y grows upwards, so the top of the rectangle is the larger value.
    RECT bounds{x, y, x + 80000, y - 200000};
    UdxDrawPath(static_cast<UdxDeviceHandle*>(device), &style, 5, pts, types, &bounds, nullptr);
  }
  return 0;
}

// Owns everything one preview window needs; the constructor builds it and the destructor takes it
// down with the window first, because the window was handed the job.
struct Preview {
  PaletteContext* colours = nullptr;
  RasterDisplay* display = nullptr;
  PrintRequest* request = nullptr;
  PrintJob* job = nullptr;
  HWND host = nullptr, control = nullptr;

  Preview() {
    UserResetState();
    HmInit();
    GduServiceHooks hooks{};
    // These stubs do nothing but return 1, and they are installed before GduStartup runs.
    hooks.hmInit = hooks.hmExit = hooks.inkOpen = hooks.inkClose = hooks.fmStartup = hooks.fmShutdown = [] {
      return BOOL(1);
    };
    hooks.bmpOpen = hooks.bmpClose = hooks.bmpInitList = hooks.bmpFreeList = [] { return 1; };
    GduSetServiceHooks(&hooks);
    GduStartup();
    colours = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    display = RasterCreateDisplay();
    colours->displayRecord = display;
    PvcConnect();
    PvcRegisterClass(nullptr);
    request = PmCreateRequest();
    job = request->job;
    job->request = request;
    job->colourContext = colours;
    PrintJobCreateEngine(job);
    UdxGdiParamsInit(job->deviceParameters, nullptr, colours);
    job->physicalWidth = 2159000;
    job->physicalHeight = 2794000;
    job->printableWidth = 2032000;
    job->printableHeight = 2667000;
    job->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
    // Zeroed memory, so the entry fields not set in the loop below start at 0.
    job->pageEntries = static_cast<PageEntry*>(std::calloc(kPages, sizeof(PageEntry)));
    job->pageList = static_cast<int32_t*>(std::calloc(kPages, sizeof(int32_t)));
    for (int i = 0; i < kPages; ++i) {
      // Page numbers count from 1 while the arrays count from 0: entry 0 is page 1, entry 15 is
      // page 16.
      job->pageList[i] = i + 1;
      job->pageEntries[i].pageNumber = i + 1;
      job->pageEntries[i].bounds = {-1000000, 1270000, 1000000, -1270000};
      job->pageEntries[i].placementFlags = 0x2;
    }
    job->pageListCount = kPages;
    job->layoutKind = 1;
    // 4 x 4 cells hold exactly kPages pages; change the two together to keep one full sheet. The
    // layout is rebuilt only after these fields are set.
    job->rows = job->columns = 4;
    job->layoutOptions |= PVC_LAY_IMAGES | PJ_LAY_COLOURIMAGES;
    job->pageCallback = DrawPage;
    PmRebuildLayout(job);
    host = CreateWindowExA(0, PVC_CLASS, "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
    control = host;
    SendMessageA(control, WM_USER, 0, reinterpret_cast<LPARAM>(job));
  }
  ~Preview() {
    DestroyWindow(host);
    PmDestroyRequest(request);
    PvcUnregisterClass(nullptr);
    // The context must let go of the display before the display is freed, since the context is
    // closed afterwards.
    colours->displayRecord = nullptr;
    RasterFreeDisplay(display);
    PalCloseContext(colours);
    GduShutdown();
    GduSetServiceHooks(nullptr);
    UserResetState();
  }
  void Repaint() const {
    // Invalidating only marks the window; UpdateWindow then paints before it returns, which keeps
    // the painting inside the timed call.
    InvalidateRect(control, nullptr, FALSE);
    UpdateWindow(control);
  }
};

void BM_PreviewRepaint16Cells_CachedBesideUncached(benchmark::State& state) {
  Preview p;
  const BesideTimes best = RunBeside(
      state, [&] { p.Repaint(); },
      [&] {
        // Emptying the images is part of the timed call, so the uncached time includes it.
        PmFreePreviewImages(p.job);
        p.Repaint();
      });
  state.counters["ms"] = best.ours * 1000;
  state.counters["uncached_ms"] = best.anchor * 1000;
  state.counters["ratio"] = best.ours / best.anchor;
  state.counters["renders"] = PvcRenderCount();
}
BENCHMARK(BM_PreviewRepaint16Cells_CachedBesideUncached)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
