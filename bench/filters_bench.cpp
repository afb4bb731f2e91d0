// The filter manager: format detection over 100 mapped sources of 1-50 MB
// (first pass), a 4000 x 4000 BMP through the BMP plug-in into an image
// object, and 300 frames of 640 x 480 exported as BMP.  Beside them
// ImageMagick does the same reads and writes: convert reads the one big
// file, and its library writes the frames in this process, one call a
// frame; the ratios are printed.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <magick/MagickCore.h>

#include "filters/fltdetect.h"
#include "filters/fltmanager.h"
#include "platform/resource/libloader.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

namespace {

// The surroundings the import and export benchmarks share: a scratch configuration folder, one
// plug-in, its INI file and the started filter manager. A failure in the folder, the copy or the
// start-up aborts the program, as nothing could be measured without them.
struct Setup {
  std::string dir;
  Setup() {
    char pattern[] = "/tmp/kinra-fltbench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    setenv("KINRA3D_CONFIG", dir.c_str(), 1);
    // Comes after the variable is set and before the copy: the copy needs the "filters" folder to
    // exist, and nothing else here makes it.
    CfgEnsureDefaults();
    std::string copy = "cp '" KINRA_BMP_PLUGIN "' '" + dir + "/filters/bmp.flt'";
    if (std::system(copy.c_str())) std::abort();
    // Without KINRA3D_RESDIR the resource library is looked for in the current folder.
    const char* res = std::getenv("KINRA3D_RESDIR");
    RtSetResourceInstance(LoadLibraryA((std::string(res ? res : ".") + "/K3DIntl.dll").c_str()));
    FILE* f = std::fopen((dir + "/HALVOFLT.INI").c_str(), "w");
    // The list section's name is the one passed as listSection below. "Filter1=BMP,bmp.flt" names
    // both the [BMP] section that follows and the plug-in file copied above.
    std::fputs("[Filters]\nFilter1=BMP,bmp.flt\n[BMP]\nSignature=HALVOFILTER - A\nEntry=0\n"
               "Description=Windows Bitmap (*.bmp)\nText2=BMP\nText3=bmp\nText4=Halvo\nText5=1\n"
               "Patterns=*.BMP\nFormatId=0x301\nFlags=0x27016\nFurther=0\nOptionCount=0\n",
               f);
    std::fclose(f);
    FltStartupRecord s = {};
    s.size = sizeof s;
    s.flags = 0x40E;
    s.listSection = "Filters";
    if (!FltStartup(&s)) std::abort();
  }
  ~Setup() {
    // The manager is shut down before its folder, with the plug-in in it, is removed.
    FltShutdown();
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str())) {
    }
  }
};

// Set up at the first call and torn down at program exit, so all callers share one folder and one
// started manager.
Setup& S() {
  static Setup setup;
  return setup;
}

// The low n bytes of v, lowest first, as BMP headers store numbers: Le(54, 4) gives the bytes 54,
// 0, 0, 0.
std::string Le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back((char)(v >> (8 * i)));
  return s;
}

std::string WriteBmp(const std::string& name, int w, int h) {
  // BMP rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and gets 16; a
  // width of 4000 needs 12,000 and gets no padding.
  uint32_t stride = (uint32_t)((w * 3 + 3) & ~3), size = stride * (uint32_t)h;
  // The 54 bytes are the 14-byte file header and the 40-byte information header, so 54 is also the
  // offset of the pixels. The fields must keep this order and these widths, or every later one is
  // misread.
  std::string header = "BM" + Le(54 + size, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le((uint32_t)w, 4) +
                       Le((uint32_t)h, 4) + Le(1, 2) + Le(24, 2) + Le(0, 4) + Le(size, 4) + Le(2835, 4) +
                       Le(2835, 4) + Le(0, 4) + Le(0, 4);
  std::string path = S().dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<uint8_t> row(stride);
  for (int y = 0; y < h; ++y) {
    for (uint32_t i = 0; i < stride; ++i) row[i] = (uint8_t)(i * 7 + y);
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
  return path;
}

// The total time of all the runs, not their mean, with the start of the shell and the program
// included. A run with a non-zero status gives -1, which callers must check before dividing.
double Seconds(const std::string& command, int times) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i)
    if (std::system(command.c_str())) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DetectFirstPass(benchmark::State& state) {
  // One 50 MB mapping of plain text, viewed as 100 sources of 1-50 MB.
  size_t whole = 50u << 20;
  uint8_t* block = (uint8_t*)mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  std::mt19937 random(7);
  // The bytes lie between 32 and 121. Writing them all also makes the system supply the pages now,
  // so page faults on fresh memory do not fall in the timed loop.
  for (size_t i = 0; i < whole; ++i) block[i] = (uint8_t)(' ' + random() % 90);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      // The length grows evenly with i: 1 MB at 0, 25 MB at 50 (50 * 49 / 99 is 24) and 50 MB at
      // 99.
      int32_t length = (int32_t)(((size_t)1 + (size_t)i * 49 / 99) << 20);
      int32_t id = 0;
      // Detection is given at most kFltFirstPassLimit bytes, however long the source is.
      int32_t first = length < kFltFirstPassLimit ? length : kFltFirstPassLimit;
      benchmark::DoNotOptimize(FltDetectFormat(&id, block, first));
    }
  }
  munmap(block, whole);
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DetectFirstPass)->Unit(benchmark::kMillisecond);

void BM_BmpToImage(benchmark::State& state) {
  std::string path = WriteBmp("big.bmp", 4000, 4000);
  double ours = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    FltRequest r = {};
    r.size = sizeof r;
    r.fileName = path.c_str();
    r.flags = FLT_REQ_ROWS_TO_IMAGE;
    if (!FltImport(&r)) state.SkipWithError("import failed");
    // The image is released here and its pointer cleared before FltEndImport, so that call is not
    // handed a released image.
    if (r.image) ImgRelease((ImageObject*)r.image);
    r.image = nullptr;
    FltEndImport(&r);
    std::free(r.errorText);
    // Overwritten in each iteration, so the ratio printed below uses the last import's time alone.
    ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double theirs = Seconds("convert '" + path + "' rgb:/dev/null 2>/dev/null", 1);
  state.counters["convert_s"] = theirs;
  std::printf("4000 x 4000 BMP read: ours %.3f s, convert %.3f s, ratio %.2f\n", ours, theirs,
              theirs > 0 ? ours / theirs : 0.0);
}
BENCHMARK(BM_BmpToImage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportFrames(benchmark::State& state) {
  const int w = 640, h = 480, frames = 300;
  // A row is 640 * 3 = 1,920 bytes, already a multiple of four, so the block needs no padding
  // between rows.
  std::vector<uint8_t> rows((size_t)w * 3 * h);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = (uint8_t)(i * 13);
  std::string out = S().dir + "/frames/movie.bmp";
  std::string mk = "mkdir -p '" + S().dir + "/frames'";
  if (std::system(mk.c_str())) return;
  double ours = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    FltRequest r = {};
    r.size = sizeof r;
    r.fileName = out.c_str();
    r.width = w;
    r.height = h;
    r.bitsPerPixel = 24;
    r.bits = rows.data();
    r.pageCount = frames;
    // One request serves all 300 pages: only the page number changes, counting from 1, and the
    // export is ended once after the last page.
    for (int f = 1; f <= frames; ++f) {
      r.page = f;
      if (!FltExport(&r)) state.SkipWithError("export failed");
    }
    FltEndExport(&r);
    std::free(r.errorText);
    ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // ImageMagick's library writing the same 300 frames in this process, one
  // call a frame (no process start-up in the anchor's time).
  MagickCoreGenesis(nullptr, MagickFalse);
  // Keeps ImageMagick to a single thread.
  SetMagickResourceLimit(ThreadResource, 1);
  ExceptionInfo* exception = AcquireExceptionInfo();
  // "BGR" reads the same bytes in the order a 24-bit BMP stores them. If no image is made, the
  // time stays at -1 and the ratio is printed as 0.
  Image* frame = ConstituteImage(size_t(w), size_t(h), "BGR", CharPixel, rows.data(), exception);
  ImageInfo* info = AcquireImageInfo();
  double theirs = -1;
  if (frame) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 1; f <= frames; ++f) {
      // WriteImage takes its target from the image's own filename field, and the "BMP3:" prefix
      // there fixes the format.
      const std::string name = "BMP3:" + S().dir + "/frames/im" + std::to_string(f) + ".bmp";
      std::snprintf(frame->filename, sizeof frame->filename, "%s", name.c_str());
      if (!WriteImage(info, frame)) break;
    }
    theirs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DestroyImage(frame);
  }
  DestroyImageInfo(info);
  DestroyExceptionInfo(exception);
  state.counters["magick_s"] = theirs;
  std::printf("300 frames of 640 x 480 as BMP: ours %.3f s, convert %.3f s, ratio %.3f\n", ours, theirs,
              theirs > 0 ? ours / theirs : 0.0);
}
BENCHMARK(BM_ExportFrames)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
