// The text metafile's writer: a drawing of paths with curves in many
// colours, about 10 MB of text, written through device type 10 with the
// built-in text client into a memory file; and that file played back
// through a second type-10 device (read, played and written again).  MB/s
// of text, beside zlib's inflate of the same text compressed at level 6
// (the time to touch the same bytes).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/beside.h"
#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "platform/mmio/mmio.h"
#include "players/bmfdev.h"
#include "players/bmfplay.h"
#include "suite/runtime/memfile.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

constexpr int kPaths = 33000;
constexpr int kCurves = 6;

// The four vectors run in parallel: index i in each belongs to path i, and points[i] and types[i]
// have equal length.
struct Drawing {
  std::vector<std::vector<POINT>> points;
  std::vector<std::vector<BYTE>> types;
  std::vector<FillRecord> fills;
  std::vector<OutlineRecord> outlines;
};

// Built on the first call and shared from then on. TheText makes that call before any timing
// starts, so the generator's cost is not measured. The fixed seed keeps the drawing the same from
// run to run of one build.
const Drawing& TheDrawing() {
  static Drawing d = [] {
    Drawing d;
    std::mt19937 rng(54);
    std::uniform_int_distribution<int> coord(0, 254000 * 8), colour(0, 100);
    for (int i = 0; i < kPaths; ++i) {
      std::vector<POINT> p{{coord(rng), coord(rng)}};
      std::vector<BYTE> t{0x08};
      // Each curve adds three points and three type bytes; the third byte alternates between 0x90
      // and 0x80.
      for (int c = 0; c < kCurves; ++c) {
        for (int k = 0; k < 3; ++k) p.push_back({coord(rng), coord(rng)});
        t.push_back(0xC0);
        t.push_back(0xC0);
        t.push_back(c % 2 ? 0x80 : 0x90);
      }
      // The path ends on its own first point, which makes 1 + 6 * 3 + 1 = 20 points and as many
      // type bytes.
      p.push_back(p[0]);
      t.push_back(0x48);
      d.points.push_back(std::move(p));
      d.types.push_back(std::move(t));
      FillRecord f;
      // Cleared first, so that bytes not set below are zero rather than leftovers of the stack.
      std::memset(&f, 0, sizeof f);
      FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
      const ColourRecord c = ClrMakeCmyk(CLR_MODEL_CMYK, colour(rng), colour(rng), colour(rng), colour(rng));
      ClrRecordStore(&c, f.bytes + 4);
      d.fills.push_back(f);
      OutlineRecord o;
      std::memset(&o, 0, sizeof o);
      o.flags = OUTLINE_SOLID;
      // Seven widths in turn, from 762 to 2,286; path 10 gets 762 + 254 * 3 = 1,524.
      o.width = 762 + 254 * (i % 7);
      o.nibStretch = 100;
      o.colour = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 0, 100);
      d.outlines.push_back(o);
    }
    return d;
  }();
  return d;
}

// The length is taken from the current position, so this must be called while the stream still
// stands at the end of what was written. A position of zero or a failed seek gives an empty
// string.
std::string FileText(HMMIO h) {
  mmioFlush(h, 0);
  const LONG size = mmioSeek(h, 0, SEEK_CUR);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  mmioSeek(h, 0, SEEK_SET);
  if (size > 0) mmioRead(h, out.data(), size);
  return out;
}

// The drawing through type 10; the text.
std::string WriteDrawing() {
  const Drawing& d = TheDrawing();
  // Opened for reading as well as writing, because FileText reads the result back from the same
  // stream.
  HMMIO h = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 1 << 20);
  BmfGenOptions options;
  BmfGenOptionsDefaults(&options);
  BmfDeviceParams params{};
  params.options = &options;
  params.stream = h;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_BMF, &params);
  for (size_t i = 0; i < d.points.size(); ++i) {
    // The style wants pointers that are not const, while the records belong to the shared drawing.
    // A draw that changed them would alter the later passes too.
    UdxStyle style{const_cast<FillRecord*>(&d.fills[i]), const_cast<OutlineRecord*>(&d.outlines[i]), nullptr, 0, 0};
    UdxDrawPath(device, &style, static_cast<int32_t>(d.points[i].size()), d.points[i].data(), d.types[i].data(),
                nullptr, nullptr);
  }
  // The device goes before the text is taken, so that anything it writes on closing is included;
  // the stream stays open and is closed separately.
  UdxDestroyDevice(device);
  std::string text = FileText(h);
  mmioClose(h, 0);
  return text;
}

// The text played into a second type-10 device; the size written.
size_t WriteBack(const std::string& text) {
  // The stream takes a writable pointer, and `text` is shared by all passes, so each works on a
  // copy. It has to live until `in` is closed, and making it counts in the measured time.
  std::string copy = text;
  HMMIO in = MmioOpenMemory(MMIO_READ, copy.data(), static_cast<LONG>(copy.size()), 0);
  HMMIO out = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 1 << 20);
  BmfGenOptions options;
  BmfGenOptionsDefaults(&options);
  BmfDeviceParams params{};
  params.options = &options;
  params.stream = out;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_BMF, &params);
  BmfPlay(device, in);
  UdxDestroyDevice(device);
  mmioFlush(out, 0);
  // As in FileText, the end position is the size, but here the text is not copied out.
  const LONG size = mmioSeek(out, 0, SEEK_CUR);
  mmioClose(out, 0);
  mmioClose(in, 0);
  return static_cast<size_t>(size > 0 ? size : 0);
}

// `bytes` keeps the full compressBound room; only the first `size` bytes are compressed data.
struct Compressed {
  std::vector<Bytef> bytes;
  uLongf size = 0;
};

// Only the first call's text is compressed, and later arguments are ignored, so all callers must
// pass the same text. That first call falls in RunBeside's untimed warm-up.
const Compressed& Deflated(const std::string& text) {
  static Compressed c = [&] {
    Compressed c;
    uLongf room = compressBound(static_cast<uLong>(text.size()));
    c.bytes.resize(room);
    compress2(c.bytes.data(), &room, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 6);
    c.size = room;
    return c;
  }();
  return c;
}

void Inflate(const std::string& text) {
  const Compressed& c = Deflated(text);
  // Allocated and zeroed on each pass, so the anchor's time includes this.
  std::vector<Bytef> out(text.size());
  uLongf n = static_cast<uLongf>(out.size());
  uncompress(out.data(), &n, c.bytes.data(), c.size);
  benchmark::DoNotOptimize(out.data());
}

struct Started {
  Started() {
    BmfRegisterDevice();
    UdxStartup();
  }
};

const std::string& TheText() {
  // The order of these two statics matters: the device type must be registered and the library
  // started before WriteDrawing creates its device.
  static Started started;
  static std::string text = WriteDrawing();
  return text;
}

void BM_BmfWriteDrawingThroughType10_BesideInflate(benchmark::State& state) {
  const std::string& text = TheText();
  size_t written = 0;
  const BesideTimes best = RunBeside(
      state, [&] { written = WriteDrawing().size(); }, [&] { Inflate(text); });
  state.counters["MB"] = static_cast<double>(written) / 1e6;
  state.counters["MB_per_s"] = static_cast<double>(written) / 1e6 / best.ours;
  state.counters["inflate_MB_per_s"] = static_cast<double>(text.size()) / 1e6 / best.anchor;
}
BENCHMARK(BM_BmfWriteDrawingThroughType10_BesideInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BmfPlayAndWriteBackThroughType10_BesideInflate(benchmark::State& state) {
  // Fetched before the timing, so this benchmark also works when it is run alone by a filter.
  const std::string& text = TheText();
  size_t written = 0;
  const BesideTimes best = RunBeside(
      state, [&] { written = WriteBack(text); }, [&] { Inflate(text); });
  state.counters["MB_read"] = static_cast<double>(text.size()) / 1e6;
  state.counters["MB_written"] = static_cast<double>(written) / 1e6;
  // The rate counts the text read, not the text written, although the time covers both.
  state.counters["MB_per_s"] = static_cast<double>(text.size()) / 1e6 / best.ours;
  state.counters["inflate_MB_per_s"] = static_cast<double>(text.size()) / 1e6 / best.anchor;
}
BENCHMARK(BM_BmfPlayAndWriteBackThroughType10_BesideInflate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
