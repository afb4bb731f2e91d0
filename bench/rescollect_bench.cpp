// The resource collector: a page of 10,000 paths (50 points each, half of
// them outlined, in cycling process and spot colours) and 2,000 characters
// (100 text groups of 20) played onto a resource-collection device made on
// a print job, the device made and destroyed per page as the print manager
// does.  Reported as milliseconds per page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "printman/printjob.h"
#include "psengine/pmrescollect.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

namespace {

struct Page {
  std::vector<POINT> points;
  std::vector<BYTE> types;
  std::vector<FillRecord> fills;
  OutlineRecord outline{};
  Page() {
    for (int i = 0; i < 50; ++i) {
      points.push_back(POINT{(i * 7919) % 20000, (i * 104729) % 20000});
      types.push_back(i == 0 ? 0x0A : i == 49 ? 0x48 : 0x40);
    }
    const ColourRecord colours[] = {ClrMakeCmyk(CLR_MODEL_CMYK, 100, 0, 0, 0), ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 0, 100),
                                    ClrMakeSpot(3, 100), ClrMakeRgb(200, 10, 10)};
    for (const ColourRecord& c : colours) {
      FillRecord f;
      FillRecordCopy(&f, nullptr);
      UdxUniformFill(&f, &c);
      fills.push_back(f);
    }
    OutlineRecordSetNone(&outline);
    outline.flags = OUTLINE_SOLID;
    outline.width = 100;
    outline.colour = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 100, 0, 0);
  }
};

void ResourcePage(benchmark::State& state) {
  static bool started = HmInit();
  (void)started;
  PsRegisterResourceDevices();
  PrintJob* job = PrintJobCreate();
  PrintJobCreateEngine(job);
  Page page;
  XfMatrix identity;
  XfSetIdentity(&identity);
  const RECT bounds{0, 20000, 20000, 0};
  for (auto _ : state) {
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RESOURCE, job);
    if (!h) {
      state.SkipWithError("no device");
      break;
    }
    for (int i = 0; i < 10000; ++i) {
      UdxStyle style{&page.fills[i % page.fills.size()], (i & 1) ? &page.outline : nullptr, nullptr, 0, 0};
      h->DrawPath(&style, 50, page.points.data(), page.types.data(), &bounds, nullptr);
    }
    for (int g = 0; g < 100; ++g) {
      UdxStyle style{&page.fills[g % page.fills.size()], nullptr, nullptr, 0, 0};
      h->BeginTextGroup(&style, &identity, &bounds);
      h->SetCharStyle(&style, 0, 0, 2540, 0);
      for (int c = 0; c < 20; ++c) {
        const POINT at{c * 600, g * 2540};
        h->DrawChar(static_cast<uint32_t>('A' + (g + c) % 26), &at);
      }
      h->EndTextGroup();
    }
    UdxDestroyDevice(h);
  }
  PrintJobDestroy(job);
}
BENCHMARK(ResourcePage)->Unit(benchmark::kMillisecond);

}  // namespace
