// The PostScript device: a page of 10,000 filled paths of 50 points and
// 2,000 characters drawn through a device handle of type 15 into a job
// that writes to a memory file (ms per page, the job's frame included),
// beside Ghostscript rendering the same job from a file at 72 dpi
// (gs -sDEVICE=png16m; reported as gs_ms, not compared; skipped when gs is
// missing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/beside.h"
#include "bench/psbench.h"
#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"
#include "platform/mmio/mmio.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "psengine/psdevice.h"
#include "psengine/psframe.h"
#include "psengine/pspage.h"
#include "psengine/pstext.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

std::string g_dir;
int g_face = 0;
// Size of the last job MemoryPage wrote, kept for the MB counter.
size_t g_bytes = 0;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  g_dir = PsBenchSetup("psdev");
  FmStartup();
  const int face = FmFindFaceExact("DejaVu Sans");
  // A negative index means the face was not found; face 0 then stands in and the benchmark still
  // runs.
  g_face = face >= 0 ? face : 0;
  PsRegisterDevice();
}

// With 254000 units to the inch this is 0.2 inch, and 0.2 * 72 = 14.4.
constexpr int kTextHeight = 50800;  // 14.4 points

// The whole job: the frame, one composite page drawn through the device,
// the trailer.  The text's font is one the printer holds, so that the
// characters are strings (no glyph outlines).
void DeviceJob(HMMIO file) {
  PrintJob* job = PsBenchNewJob(file);
  job->resolutionX = job->resolutionY = 300;
  PrintJobCreateEngine(job);
  // The same face, height and style are passed to UdxSetCharStyle below. They must agree, or the
  // text would ask for a font other than the one named here.
  const FontKey key{g_face, kTextHeight, FM_STYLE_REGULAR};
  ResListAddFontChar(job->engine->fontList, &key, 'A', 1, 1, "Courier");
  // The character is added before the lists are locked; the font entry is reached through the
  // engine's pointer only after that.
  PsLockDocumentLists(job);
  FontList* fonts = static_cast<FontList*>(job->engine->fonts);
  fonts->entries[0].state = 0x500 | PS_FONT_NAMED;
  std::snprintf(fonts->entries[0].names[1], sizeof fonts->entries[0].names[1], "Courier");
  // The empty hook set is a local, and it is replaced by null before this function returns.
  PsFrameHooks none{nullptr};
  PsSetFrameHooks(&none);
  PsBeginJob(job);
  // Job, page, plate and tile open in this order, with the sheet and plate counters raised just
  // before the page and the plate begin.
  job->sheetsStarted++;
  PsBeginPage(job);
  job->platesStarted++;
  PsResetPlateState(job);
  PsBeginPlate(job);
  PsBeginTile(job, 0, nullptr);

  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_POSTSCRIPT, job);
  job->device = h;
  UdxBeginPage(h);
  FillRecord fill{};
  FillSetI16(&fill, 0, FILL_UNIFORM);
  ColourRecord colour{};
  // Components 1 and 2 stay 0 from the initialiser. The packed colour goes into the fill record
  // from byte 4, behind the fill kind at byte 0.
  colour.model = CLR_MODEL_CMYK;
  colour.c[0] = 40;
  colour.c[3] = 20;
  ClrRecordStore(&colour, fill.bytes + 4);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  std::vector<POINT> points(50);
  std::vector<BYTE> types(50, PATH_LINE);
  types[0] = PATH_MOVE | PATH_CLOSED;
  types[49] = PATH_LINE | PATH_CLOSED;
  const RECT bounds{-1079500, 1397000, 1079500, -1397000};
  for (int n = 0; n < 10000; ++n) {
    // Paths lie on a 100 x 100 grid, each a sawtooth of seven steps. Path 250 is in column 50, row
    // 2, and starts at x = 0, y = -1150000. It is 14400 wide and 12000 high, less than the grid
    // steps of 20000 and 25000, so neighbours do not overlap.
    for (int i = 0; i < 50; ++i)
      points[i] = POINT{(n % 100) * 20000 - 1000000 + i * 300, (n / 100) * 25000 - 1200000 + (i % 7) * 2000};
    // The last point is moved onto the first to close the outline.
    points[49] = points[0];
    UdxDrawPath(h, &style, 50, points.data(), types.data(), &bounds, nullptr);
  }
  XfMatrix identity;
  XfSetIdentity(&identity);
  UdxBeginTextGroup(h, &style, &identity, &bounds);
  UdxSetCharStyle(h, &style, g_face, FM_STYLE_REGULAR, kTextHeight, 0);
  std::vector<uint16_t> codes(80);
  std::vector<POINT> positions(80);
  // 25 rows of 80 make the 2,000 characters. The letters run on from row to row: row 1 starts with
  // 80 % 26 = 2, a C.
  for (int row = 0; row < 25; ++row) {
    for (int i = 0; i < 80; ++i) {
      codes[i] = static_cast<uint16_t>('A' + (row * 80 + i) % 26);
      positions[i] = POINT{i * 25000 - 1000000, row * 40000 - 1000000};
    }
    UdxDrawChars(h, 80, codes.data(), positions.data());
  }
  UdxEndTextGroup(h);
  UdxEndPage(h);
  UdxDestroyDevice(h);
  // The handle is gone by now, so the job must not keep it into its own destruction.
  job->device = nullptr;

  PsEndTile(job, 0);
  PsEndPlate(job);
  PsEndJob(job);
  PsSetFrameHooks(nullptr);
  PsUnlockDocumentLists(job);
  PrintJobDestroy(job);
}

void MemoryPage() {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.cchBuffer = 1 << 20;
  // For a memory file this is the step by which the buffer grows; with 0 it could not grow past
  // its first megabyte.
  info.adwInfo[0] = 1 << 20;
  HMMIO file = mmioOpenA(nullptr, &info, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  DeviceJob(file);
  // The position after the last write is the number of bytes written. It is read before the close,
  // which also releases the memory.
  g_bytes = static_cast<size_t>(mmioSeek(file, 0, SEEK_CUR));
  mmioClose(file, 0);
}

bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

void BM_DevicePageIntoMemory(benchmark::State& state) {
  Setup();
  const std::string path = g_dir + "/device.ps";
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  // This untimed run makes the file Ghostscript reads; the timed runs write to memory and leave it
  // unchanged.
  DeviceJob(file);
  mmioClose(file, 0);
  const bool gs = HaveGs();
  const std::string cmd =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile=/dev/null " + path + " > /dev/null 2>&1";
  BesideTimes t = RunBeside(state, [&] { MemoryPage(); },
                            [&] {
                              if (gs && std::system(cmd.c_str()) != 0) state.SkipWithError("gs failed");
                            });
  state.counters["gs_ms"] = gs ? t.anchor * 1000 : 0;
  state.counters["MB"] = g_bytes / 1e6;
}

BENCHMARK(BM_DevicePageIntoMemory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
