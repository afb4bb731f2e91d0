// PostScript output: a separated job of 4 plates and 200 pages of frame
// only, 100,000 PsEmit lines, a page of drawing objects (10,000 paths of
// 50 points, 2,000 glyphs and a 4000 x 3000 RGB image in ASCII85) and a
// page of that image alone (ASCII85 and hexadecimal), composite and on 4
// plates, each into a print file, beside Ghostscript reading the same file
// (gs -sDEVICE=nullpage; skipped when gs is missing).  "ratio" is our time
// over Ghostscript's; "MB_per_s" what the objects' and the image's jobs
// write.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bench/beside.h"
#include "bench/psbench.h"
#include "platform/mmio/mmio.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "psengine/psframe.h"
#include "psengine/psbitmap.h"
#include "psengine/pspage.h"
#include "psengine/pspaint.h"
#include "psengine/pspath.h"
#include "psengine/pstext.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

namespace {

std::string g_dir;

// Runs for each benchmark, but PsBenchSetup does its work only on the first call and then returns
// the same folder.
void Setup() { g_dir = PsBenchSetup("ps"); }

// Returns a job with its engine made and its document lists locked, in that order. The caller
// unlocks the lists, destroys the job and then closes the file, which the job does not outlive.
PrintJob* NewJob(HMMIO file) {
  PrintJob* job = PsBenchNewJob(file);
  PrintJobCreateEngine(job);
  PsLockDocumentLists(job);
  return job;
}

// Measures the cost of the frame alone: 200 pages of 4 plates open and close 800 plates with empty
// tiles.
void FrameJob(const std::string& path) {
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  PrintJob* job = NewJob(file);
  job->jobOptions |= PJ_JOB_SEPARATIONS;
  for (int i = 0; i < 4; ++i) job->engine->plates->plates[i].flags = PLATE_PRINT | PLATE_SELECTED;
  PsBeginJob(job);
  for (int page = 0; page < 200; ++page) {
    job->sheetsStarted++;
    PsBeginPage(job);
    for (int i = 0; i < 4; ++i) {
      // The plate's colour is selected before its state is reset and the plate begins, so that
      // everything written for it belongs to that colour.
      job->engine->plateColour = job->engine->plates->plates[i].colour;
      job->platesStarted++;
      PsResetPlateState(job);
      PsBeginPlate(job);
      PsBeginTile(job, 0, nullptr);
      PsEndTile(job, 0);
      // Sent after every plate but the last of the job, 799 times for 800 plates.
      if (!(page == 199 && i == 3)) PsEmit(job, " @gs spg @gr\r\n");
      PsEndPlate(job);
    }
  }
  PsEndJob(job);
  PsUnlockDocumentLists(job);
  PrintJobDestroy(job);
  mmioClose(file, 0);
}

void EmitLines(const std::string& path) {
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  PrintJob* job = NewJob(file);
  PsBeginJob(job);
  // The lines mix fixed decimals with integers to exercise the formatting, without any page being
  // begun. For i = 1000 the line is "10.00000 20.00000 m 388 208 L".
  for (int i = 0; i < 100000; ++i) PsEmit(job, "%.5lf %.5lf m %d %d L\r\n", i * 0.01, i * 0.02, i % 612, i % 792);
  PsEndJob(job);
  PsUnlockDocumentLists(job);
  PrintJobDestroy(job);
  mmioClose(file, 0);
}

// The font answers of the objects' text: every glyph 600 units wide.
BOOL Advance(FontHandle, const WORD* codes, int count, LONG* out) {
  // Code 32 is the exception at 250; the text drawn below holds only the letters A to Z, so it
  // gets 600 throughout.
  for (int i = 0; i < count; ++i) out[i] = codes[i] == 32 ? 250 : 600;
  return TRUE;
}
// This callback and the others that answer FALSE leave their output parameters untouched.
BOOL NoVector(FontHandle, LONG*) { return FALSE; }
BOOL NotSubstitute(FontHandle) { return FALSE; }
// The same height as in the FontKey of ObjectsJob; keep the two equal.
BOOL Height(FontHandle, int* h) {
  *h = 2540;
  return TRUE;
}
BOOL NoOutline(int, UINT, HmHandle*, void**) { return FALSE; }
BOOL NoFace(int, FaceInfo*) { return FALSE; }

// The image is built on the first call and then shared by all later jobs, for the life of the
// process. Its 36 million bytes are therefore filled inside the first timed job that draws it, and
// not again.
ImageObject* BigImage() {
  static ImageObject* image = [] {
    ImageObject* o = ImgCreate(RASTER_RGB, nullptr, 4000, 3000, 0, 0);
    RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(o));
    for (int y = 0; y < 3000; ++y)
      for (int x = 0; x < 4000; ++x) {
        // Each component keeps the low 8 bits of its value, so the pattern repeats every 256
        // pixels. At x = 300, y = 5 the bytes are 44, 5 and 41.
        uint8_t* p = RasterPixelAddress(b, x, y);
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x ^ y);
      }
    RasterFreeBitmap(b);
    return o;
  }();
  return image;
}

// Overwritten by each run of ObjectsJob or ImageJob, and read for the counters right after the
// runs.
size_t g_objectBytes = 0;

// Writes one page of paths, glyphs and the big image. When separated, the whole drawing is sent
// again for each of the 4 plates, so 40,000 paths are written instead of 10,000.
void ObjectsJob(const std::string& path, bool separated) {
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  PrintJob* job = NewJob(file);
  job->outputOptions |= PJ_OUT_LEVEL2;
  job->resolutionX = job->resolutionY = 300;
  if (separated) {
    job->jobOptions |= PJ_JOB_SEPARATIONS;
    for (int i = 0; i < 4; ++i) job->engine->plates->plates[i].flags = PLATE_PRINT | PLATE_SELECTED;
  }
  // One named font for the text.
  FontKey key{1, 2540, 0x40};
  // NewJob returned with the lists locked. They are unlocked to add the character and locked
  // again, and only then is the font list's pointer taken.
  PsUnlockDocumentLists(job);
  ResListAddFontChar(job->engine->fontList, &key, 'A', 1, 1, "Courier");
  PsLockDocumentLists(job);
  FontList* fonts = static_cast<FontList*>(job->engine->fonts);
  fonts->entries[0].state = 0x503;
  std::snprintf(fonts->entries[0].names[1], sizeof fonts->entries[0].names[1], "Courier");
  PsSetFrameHooks(nullptr);
  PsFrameHooks none{nullptr};
  PsSetFrameHooks(&none);
  PsBeginJob(job);
  FillRecord fill{};
  FillSetI16(&fill, 0, FILL_UNIFORM);
  ColourRecord colour{};
  colour.model = CLR_MODEL_CMYK;
  colour.c[0] = 40;
  colour.c[3] = 20;
  ClrRecordStore(&colour, fill.bytes + 4);
  std::vector<POINT> points(50);
  std::vector<BYTE> types(50, PATH_LINE);
  types[0] = PATH_MOVE | PATH_CLOSED;
  types[49] = PATH_LINE | PATH_CLOSED;
  const PsRect bounds{0, 254000, 254000, 0};
  XfMatrix place;
  XfSetIdentity(&place);
  job->sheetsStarted++;
  PsBeginPage(job);
  // A composite page goes through the plate loop once, with no plate colour selected.
  const int plates = separated ? 4 : 1;
  for (int plate = 0; plate < plates; ++plate) {
    if (separated) job->engine->plateColour = job->engine->plates->plates[plate].colour;
    job->platesStarted++;
    PsResetPlateState(job);
    PsBeginPlate(job);
    PsBeginTile(job, 0, nullptr);
    for (int n = 0; n < 10000; ++n) {
      // The same 100 x 100 grid as in the device benchmark: path 9999 is in column 99, row 99, and
      // starts at x = 980000, y = 1275000.
      for (int i = 0; i < 50; ++i)
        points[i] = POINT{(n % 100) * 20000 - 1000000 + i * 300, (n / 100) * 25000 - 1200000 + (i % 7) * 2000};
      points[49] = points[0];
      PsDrawPath(job, 50, points.data(), types.data(), &fill, nullptr, &bounds);
    }
    PsBeginText(job, nullptr, &fill, nullptr, &bounds);
    // One call per glyph, all between PsBeginText and PsEndText, so the cost of single-glyph calls
    // is measured. Glyph 85 is an H in column 5 of row 1, at x = -875000, y = -960000.
    for (int g = 0; g < 2000; ++g)
      PsShowGlyphs(job, 1, &key, &fill, nullptr, static_cast<WORD>('A' + g % 26),
                   POINT{(g % 80) * 25000 - 1000000, (g / 80) * 40000 - 1000000}, 0);
    PsEndText(job);
    // The size keeps the image's 4 : 3 shape: 1524000 / 1143000 = 4000 / 3000.
    PsDrawBitmap(job, BigImage(), 1524000, -1143000, &bounds, &place, nullptr, nullptr);
    PsEndTile(job, 0);
    // Separates one plate from the next, so a composite page never sends it and a separated one
    // sends it three times.
    if (plate != plates - 1) PsEmit(job, " @gs spg @gr\r\n");
    PsEndPlate(job);
  }
  PsEndJob(job);
  // The hook set is a local of this function and is taken out before it goes.
  PsSetFrameHooks(nullptr);
  PsUnlockDocumentLists(job);
  PrintJobDestroy(job);
  // The end position is the file's length; it has to be asked for before the close.
  g_objectBytes = static_cast<size_t>(mmioSeek(file, 0, SEEK_END));
  mmioClose(file, 0);
}

// A page of the big image alone, composite or on the 4 process plates,
// its rows in ASCII85 (Level 2) or hexadecimal.
void ImageJob(const std::string& path, bool separated, bool ascii85) {
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  PrintJob* job = NewJob(file);
  // The option is set or cleared outright, so the encoding does not depend on what PrintJobInit
  // chose.
  if (ascii85) job->outputOptions |= PJ_OUT_LEVEL2;
  else job->outputOptions &= ~PJ_OUT_LEVEL2;
  job->resolutionX = job->resolutionY = 300;
  if (separated) {
    job->jobOptions |= PJ_JOB_SEPARATIONS;
    for (int i = 0; i < 4; ++i) job->engine->plates->plates[i].flags = PLATE_PRINT | PLATE_SELECTED;
  }
  PsFrameHooks none{nullptr};
  PsSetFrameHooks(&none);
  PsBeginJob(job);
  const PsRect bounds{0, 254000, 254000, 0};
  XfMatrix place;
  XfSetIdentity(&place);
  job->sheetsStarted++;
  PsBeginPage(job);
  const int plates = separated ? 4 : 1;
  for (int plate = 0; plate < plates; ++plate) {
    if (separated) job->engine->plateColour = job->engine->plates->plates[plate].colour;
    job->platesStarted++;
    PsResetPlateState(job);
    PsBeginPlate(job);
    PsBeginTile(job, 0, nullptr);
    // On 4 plates the same pixels are passed in four times, once per plate colour.
    PsDrawBitmap(job, BigImage(), 1524000, -1143000, &bounds, &place, nullptr, nullptr);
    PsEndTile(job, 0);
    if (plate != plates - 1) PsEmit(job, " @gs spg @gr\r\n");
    PsEndPlate(job);
  }
  PsEndJob(job);
  PsSetFrameHooks(nullptr);
  PsUnlockDocumentLists(job);
  PrintJobDestroy(job);
  g_objectBytes = static_cast<size_t>(mmioSeek(file, 0, SEEK_END));
  mmioClose(file, 0);
}

// Beside takes a plain function with the path as its only argument, so these wrappers fix the
// separated flag.
void CompositeObjects(const std::string& path) { ObjectsJob(path, false); }
void SeparatedObjects(const std::string& path) { ObjectsJob(path, true); }

bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

// Runs one job function beside Ghostscript. Setup comes first because the path is built from its
// folder, and each name gives its own file, so one benchmark does not overwrite another's. The job
// writes the file that Ghostscript then reads.
void Beside(benchmark::State& state, void (*ours)(const std::string&), const char* name) {
  Setup();
  std::string path = g_dir + "/" + name + ".ps";
  bool gs = HaveGs();
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + path + " > /dev/null 2>&1";
  BesideTimes t = RunBeside(state, [&] { ours(path); },
                            [&] {
                              // Without gs this side does nothing; with it, a non-zero exit status
                              // marks the benchmark as failed.
                              if (gs && std::system(cmd.c_str()) != 0) state.SkipWithError("gs failed");
                            });
  state.counters["gs_ms"] = gs ? t.anchor * 1000 : 0;
  // Zero when gs is missing or its time is not positive, which avoids dividing by zero.
  state.counters["ratio"] = gs && t.anchor > 0 ? t.ours / t.anchor : 0;
}

void BM_SeparatedFrameJob(benchmark::State& state) { Beside(state, FrameJob, "frames"); }
void Objects(benchmark::State& state, void (*ours)(const std::string&), const char* name) {
  // The font callbacks are in place only while the jobs run, and f lives until after they are
  // removed.
  PsTextFonts f{Advance, NoVector, NotSubstitute, Height, NoOutline, NoFace};
  PsSetTextFonts(&f);
  Beside(state, ours, name);
  PsSetTextFonts(nullptr);
  state.counters["MB"] = g_objectBytes / 1e6;
  // The last job's size stands for every iteration, and the rate flag divides the total by the
  // measured time. Two iterations of 30 MB in 4 seconds would show 15.
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(g_objectBytes) * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}
void BM_ObjectsComposite(benchmark::State& state) { Objects(state, CompositeObjects, "objects"); }
void BM_ObjectsFourPlates(benchmark::State& state) { Objects(state, SeparatedObjects, "objects4"); }
void BM_EmitLines(benchmark::State& state) { Beside(state, EmitLines, "lines"); }
void Image(benchmark::State& state, void (*ours)(const std::string&), const char* name) {
  Beside(state, ours, name);
  state.counters["MB"] = g_objectBytes / 1e6;
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(g_objectBytes) * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}
void BM_ImagePageComposite(benchmark::State& state) {
  // A lambda without captures converts to the function pointer Image expects; the flags are
  // separated and ASCII85.
  Image(state, [](const std::string& p) { ImageJob(p, false, true); }, "image");
}
void BM_ImagePageFourPlates(benchmark::State& state) {
  Image(state, [](const std::string& p) { ImageJob(p, true, true); }, "image4");
}
void BM_ImagePageCompositeHex(benchmark::State& state) {
  Image(state, [](const std::string& p) { ImageJob(p, false, false); }, "imagehex");
}
void BM_ImagePageFourPlatesHex(benchmark::State& state) {
  Image(state, [](const std::string& p) { ImageJob(p, true, false); }, "image4hex");
}

// With manual time the library reports the times handed to it instead of timing the whole loop,
// which also contains the Ghostscript runs.
BENCHMARK(BM_SeparatedFrameJob)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitLines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsComposite)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsFourPlates)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagePageComposite)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagePageFourPlates)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagePageCompositeHex)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagePageFourPlatesHex)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
