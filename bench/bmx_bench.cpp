// The interchange format: 100,000 PolyCurves of 20 nodes in 50,000 distinct
// colours recorded through a type-9 device (32-bit, RIFF), then the file
// played into a 300-dpi raster device and into a callback device that does
// nothing (ms, and the process's peak memory after each step); the colour
// table's find-or-add per colour.  Anchor: zlib's compress2 at level 1 over
// the same file's bytes, the cost of touching every byte once.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/beside.h"
#include "bmx/bmxdevice.h"
#include "bmx/bmxreader.h"
#include "bmx/bmxtables.h"
#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrasterdev.h"

namespace {

constexpr int kPaths = 100000;
constexpr int kNodes = 20;
constexpr int kColours = 50000;
constexpr int32_t kInch = 254000;

// The process's peak resident size in megabytes (VmHWM).
double PeakMegabytes() {
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  // atof skips the blanks after the label and stops at the unit, leaving kilobytes.
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) kb = atof(line + 6);
  fclose(f);
  return kb / 1024.0;
}

// A vector-backed ByteStream.
struct VectorFile {
  std::vector<uint8_t> bytes;
  long pos = 0;
  static LONG Read(void* f, void* b, LONG n) {
    auto* v = static_cast<VectorFile*>(f);
    long left = long(v->bytes.size()) - v->pos;
    // A read near the end is cut short and one at the end returns 0: with 10 bytes, pos 8 and n 4,
    // k is 2.
    long k = n < left ? n : (left > 0 ? left : 0);
    if (k > 0) memcpy(b, v->bytes.data() + v->pos, size_t(k));
    v->pos += k;
    return k;
  }
  static LONG Write(void* f, const void* b, LONG n) {
    auto* v = static_cast<VectorFile*>(f);
    // The vector grows only when a write passes its end, so seeking back to patch an earlier field
    // overwrites in place and keeps the length.
    if (size_t(v->pos + n) > v->bytes.size()) v->bytes.resize(size_t(v->pos + n));
    memcpy(v->bytes.data() + v->pos, b, size_t(n));
    v->pos += n;
    return n;
  }
  static LONG Seek(void* f, int origin, LONG offset) {
    auto* v = static_cast<VectorFile*>(f);
    long base = origin == 0 ? 0 : origin == 1 ? v->pos : long(v->bytes.size());
    long to = base + offset;
    // A refused seek leaves pos unchanged. Since targets past the end are refused too, pos stays
    // within 0..size, which Read and Write rely on for their pointer arithmetic.
    if (to < 0 || to > long(v->bytes.size())) return -1;
    v->pos = to;
    return to;
  }
  ByteStream Stream() {
    ByteStream s{};
    s.mode = BYTESTREAM_STDIO;
    // The stream keeps a bare pointer to this object, so the VectorFile must stay in place and
    // outlive every use of the stream.
    s.file = this;
    s.read = Read;
    s.seek = Seek;
    s.write = Write;
    return s;
  }
};

// points and types run in parallel: path p owns entries p * kNodes up to (p + 1) * kNodes - 1, so
// path 3 has 60 to 79.
struct Drawing {
  std::vector<POINT> points;  // kPaths x kNodes
  std::vector<BYTE> types;
  std::vector<ColourRecord> colours;
};

Drawing Make() {
  // The fixed seed makes every call build the same drawing, so the benchmarks work on equal input.
  std::mt19937 rng(53);
  std::uniform_int_distribution<int32_t> where(0, 8 * kInch), step(-kInch / 4, kInch / 4);
  Drawing d;
  d.points.resize(size_t(kPaths) * kNodes);
  d.types.resize(d.points.size());
  for (int p = 0; p < kPaths; ++p) {
    int32_t x = where(rng), y = where(rng);
    for (int n = 0; n < kNodes; ++n) {
      // Each node is offset from the path's centre, not from the node before it, so a path stays
      // within a quarter inch of its centre on each axis.
      d.points[size_t(p) * kNodes + n] = POINT{x + step(rng), y + step(rng)};
      d.types[size_t(p) * kNodes + n] = n == 0 ? 0x00 : n == kNodes - 1 ? 0x48 : 0x40;
    }
  }
  // The first two components hold the low and high byte of c, which keeps all 50,000 colours
  // distinct; c = 300 gives 44, 1, 52.
  for (int c = 0; c < kColours; ++c)
    d.colours.push_back(ColourRecord{CLR_MODEL_RGB, 5, 0, {uint8_t(c), uint8_t(c >> 8), uint8_t(c * 7), 0}});
  return d;
}

std::vector<uint8_t> Record(const Drawing& d) {
  VectorFile file;
  ByteStream stream = file.Stream();
  BmxWriterOptions options{};
  options.osTag = 2;
  options.is32 = 1;
  UdxBmxParams params{&stream, nullptr, &options};
  UdxDeviceHandle* h = UdxCreateDevice(9, &params);
  if (!h) return {};
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  h->BeginPage();
  for (int p = 0; p < kPaths; ++p) {
    // style points at fill, so overwriting the colour inside it is enough to recolour the next
    // path. The modulo uses each colour twice: path 50,000 returns to colour 0.
    ClrRecordStore(&d.colours[size_t(p % kColours)], fill.bytes + 4);
    const POINT* pts = &d.points[size_t(p) * kNodes];
    RECT b{pts[0].x - kInch / 4, pts[0].y + kInch / 4, pts[0].x + kInch / 4, pts[0].y - kInch / 4};
    h->DrawPath(&style, kNodes, pts, &d.types[size_t(p) * kNodes], &b, nullptr);
  }
  h->EndPage();
  // The device goes before the bytes are copied out, so anything it writes while closing is in the
  // result.
  UdxDestroyDevice(h);
  return file.bytes;
}

int32_t PlayInto(const std::vector<uint8_t>& bytes, UdxDevice* device) {
  VectorFile file;
  // The player works on its own copy starting at position 0, so repeated runs are independent; the
  // copying is part of the measured time.
  file.bytes = bytes;
  ByteStream stream = file.Stream();
  BmxReader* reader = BmxReaderOpen(&stream);
  if (!reader) return -1;
  int32_t r = BmxReaderPlay(reader, device);
  BmxReaderClose(reader);
  return r;
}

void Anchor(const std::vector<uint8_t>& bytes) {
  // size goes in as the buffer's capacity, the worst case for this input, and compress2 replaces
  // it with the compressed length.
  uLongf size = compressBound(bytes.size());
  std::vector<Bytef> out(size);
  compress2(out.data(), &size, bytes.data(), bytes.size(), 1);
  benchmark::DoNotOptimize(out.data());
}

// Declared first in a benchmark so that startup and registration precede UdxCreateDevice, and
// shutdown comes after the devices are destroyed.
struct Started {
  Started() {
    UdxStartup();
    BmxRegisterDevice();
  }
  ~Started() { UdxShutdown(); }
};

void BM_BmxRecord100kPolyCurves_BesideZlib(benchmark::State& state) {
  Started started;
  Drawing d = Make();
  // This recording, outside the comparison, gives the anchor real bytes even if it is called
  // before the first measured recording.
  std::vector<uint8_t> bytes = Record(d);
  const BesideTimes best = RunBeside(state, [&] { bytes = Record(d); }, [&] { Anchor(bytes); });
  state.counters["ms"] = best.ours * 1000;
  state.counters["zlib_ms"] = best.anchor * 1000;
  state.counters["ratio"] = best.ours / best.anchor;
  state.counters["file_mb"] = bytes.size() / 1048576.0;
  state.counters["peak_mb"] = PeakMegabytes();
}
BENCHMARK(BM_BmxRecord100kPolyCurves_BesideZlib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BmxPlayIntoNothing_BesideZlib(benchmark::State& state) {
  Started started;
  std::vector<uint8_t> bytes = Record(Make());
  // No callback is set, so this figure is the baseline to hold against the raster run when judging
  // the cost of drawing.
  static UdxCallbackTable table{};
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
  const BesideTimes best = RunBeside(state, [&] { PlayInto(bytes, h); }, [&] { Anchor(bytes); });
  state.counters["ms"] = best.ours * 1000;
  state.counters["zlib_ms"] = best.anchor * 1000;
  state.counters["ratio"] = best.ours / best.anchor;
  state.counters["peak_mb"] = PeakMegabytes();
  UdxDestroyDevice(h);
}
BENCHMARK(BM_BmxPlayIntoNothing_BesideZlib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BmxPlayInto300DpiRaster_BesideZlib(benchmark::State& state) {
  Started started;
  std::vector<uint8_t> bytes = Record(Make());
  UdxRasterParams p{};
  p.create = 1;
  p.kind = 4;
  p.width = p.height = 8 * 300;
  p.xResolution = p.yResolution = 300;
  // Nodes reach at most 2,032,000 + 63,500 = 2,095,500, inside the right and top edges at
  // 2,159,000.
  p.right = p.top = 8 * kInch + kInch / 2;
  p.fountainSteps = 50;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  const BesideTimes best = RunBeside(state, [&] { PlayInto(bytes, h); }, [&] { Anchor(bytes); });
  state.counters["ms"] = best.ours * 1000;
  state.counters["zlib_ms"] = best.anchor * 1000;
  state.counters["ratio"] = best.ours / best.anchor;
  state.counters["peak_mb"] = PeakMegabytes();
  UdxDestroyDevice(h);
  // The bitmap is released separately, and only after the device that draws into it is gone.
  RasterFreeBitmap(p.bitmap);
}
BENCHMARK(BM_BmxPlayInto300DpiRaster_BesideZlib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The colour table's find-or-add: every colour once (adds), then again
// (finds through the sorted pages).
void BM_BmxColourTableLookup(benchmark::State& state) {
  Drawing d = Make();
  for (auto _ : state) {
    // A fresh set per iteration keeps the first pass adding; its construction and destruction are
    // timed as well.
    BmxTableSet tables;
    for (const ColourRecord& c : d.colours) benchmark::DoNotOptimize(tables.AddColour(&c));
    for (const ColourRecord& c : d.colours) benchmark::DoNotOptimize(tables.AddColour(&c));
  }
  // The inverted rate is time divided by 100,000 calls per iteration, an average over adds and
  // finds: a 50 ms iteration gives 0.5 microseconds.
  state.counters["s_per_colour"] =
      benchmark::Counter(2.0 * kColours, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BmxColourTableLookup)->Unit(benchmark::kMillisecond);

}  // namespace
