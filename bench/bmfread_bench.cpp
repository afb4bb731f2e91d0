// Reading text metafiles: a generated 10 MB BMF file tokenised and played
// into a callback device whose entries do nothing.  Anchor: zlib's inflate
// of the same file compressed at level 6 (the time to touch the same bytes).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/beside.h"
#include "players/bmfplay.h"
#include "suite/runtime/memfile.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

// A drawing of about the given size: styles, paths with curves and holes,
// shapes, per-character text and small run-length bitmaps.
std::string MakeFile(size_t bytes) {
  std::string s = "@HalvoMF 401 0 0 20000 20000\r\n{\r\n";
  char line[256];
  // The palette is built once, as 256 entries of six hex digits, because each picture repeats it
  // unchanged. Entry 200, for instance, is c83764: 200, 255 - 200 = 55 and 200 / 2 = 100.
  std::string palette;
  for (int i = 0; i < 256; ++i) {
    snprintf(line, sizeof line, "%02x%02x%02x", i, 255 - i, i / 2);
    palette += line;
  }
  // The size is tested before each object, so the text overshoots `bytes` by at most one object
  // and the closing line. Nothing here is random: the same size gives the same file on each run.
  for (unsigned i = 0; s.size() < bytes; ++i) {
    // Both coordinates stay below 19,000, so the paths, which reach 500 further at most, end by
    // 19,499.
    const int x = static_cast<int>(i * 37 % 19000), y = static_cast<int>(i * 91 % 19000);
    snprintf(line, sizeof line, "@uF %u %u %u %u\r\n@uO 0 0 0 255\r\n@wd %u\r\n", i % 256, (i * 7) % 256,
             (i * 13) % 256, i % 3 == 0 ? 255 : 0, 3 + i % 20);
    s += line;
    // Pictures are rare in drawings (and each makes a raster image, backed by
    // a temporary file): one in 500 objects.
    switch (i % 500 == 499 ? 5 : i % 5) {
      // Of 500 objects in a row, 300 are paths, 100 are rectangle and ellipse pairs, 99 are texts
      // and one is a picture. The picture takes a text's turn, since 499 % 5 is 4.
      case 0:
      case 1:
      case 2:
        snprintf(line, sizeof line, "@m %d %d\r\n@L %d %d\r\n@c %d %d %d %d %d %d\r\n@L %d %d\r\n@cl\r\n", x, y,
                 x + 400, y, x + 500, y + 100, x + 500, y + 300, x + 400, y + 400, x, y + 400);
        s += line;
        // The second contour lies inside the first, and @p follows only here, after both are
        // closed.
        snprintf(line, sizeof line, "@m %d %d\r\n@L %d %d\r\n@L %d %d\r\n@cl\r\n@p\r\n", x + 100, y + 100, x + 200,
                 y + 100, x + 200, y + 200);
        s += line;
        break;
      case 3:
        snprintf(line, sizeof line, "@r %d %d 300 200 %u %u\r\n@e %d %d 250 150 0 3600 0 %u\r\n", x, y, i % 40,
                 i % 3600, x, y, i % 900);
        s += line;
        break;
      case 4:
        // "Text n": six characters, six angles, six positions on one line.
        snprintf(line, sizeof line, "@tx 25400 \"Text %u\" 0 0 0 0 0 0 %d %d %d %d %d %d %d %d %d %d %d %d\r\n",
                 i % 10, x, y, x + 100, y, x + 200, y, x + 300, y, x + 400, y, x + 500, y);
        s += line;
        break;
      case 5:
        snprintf(line, sizeof line, "@b8 %d %d %d %d 16 4 1\r\n <", x, y + 40, x + 160, y);
        s += line;
        // The palette's 1,536 characters would not fit in `line`, so it is appended directly.
        s += palette;
        s += ">\r\n <";
        for (int r = 0; r < 4; ++r) {
          // Each row has eight rising bytes and then a single one: row 2 is written as 07, 02 to
          // 09, then 89 02.
          snprintf(line, sizeof line, "07%02x%02x%02x%02x%02x%02x%02x%02x 89%02x ", r, r + 1, r + 2, r + 3, r + 4,
                   r + 5, r + 6, r + 7, r);
          s += line;
        }
        s += ">\r\n";
        break;
    }
  }
  s += "}\r\n";
  return s;
}

int32_t TakePlayer(UdxUserData, const UdxProcedurePlayer*, UdxProcedurePlayer*) { return 1; }
// Every capability: no filter stands in front of the device.
int32_t Capable(UdxUserData, int32_t, const void*) { return 1; }
// This and the other drawing entries touch none of their arguments, not even the output rectangle,
// so a call costs little more than the call itself.
int32_t Path(UdxUserData, const UdxStyle*, int32_t, const POINT*, const BYTE*, const RECT*, RECT*) { return 0; }
int32_t Rect(UdxUserData, const UdxStyle*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const RECT*, RECT*) {
  return 0;
}
int32_t Ellipse(UdxUserData, const UdxStyle*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                const RECT*, RECT*) {
  return 0;
}
int32_t Bitmap(UdxUserData, const UdxStyle*, ImageObject*, int32_t, const RECT*, const XfMatrix*, const RECT*,
               int32_t, int32_t) {
  return 0;
}
int32_t Text(UdxUserData, const UdxStyle*, int32_t, uint32_t, int32_t, int32_t, const XfMatrix*, const POINT*,
             const uint16_t*, int32_t, const RECT*) {
  return 0;
}

void BM_BmfRead10MB_BesideZlibInflate(benchmark::State& state) {
  UdxStartup();
  std::string file = MakeFile(10u << 20);
  uLongf packedSize = compressBound(file.size());
  std::vector<Bytef> packed(packedSize);
  // compress2 replaces the bound in packedSize with the true length. The vector keeps its larger
  // size, so packedSize is what the inflate must be given.
  compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(file.data()), file.size(), 6);
  // Allocated once here, so that the anchor's time holds no allocation of the output.
  std::vector<Bytef> unpacked(file.size());

  UdxCallbackTable table{};
  table.setProcedurePlayer = TakePlayer;
  table.queryCapability = Capable;
  table.drawPath = Path;
  table.drawRectangle = Rect;
  table.drawEllipse = Ellipse;
  table.drawBitmap = Bitmap;
  table.drawWideText = Text;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
  HMMIO stream = MmioOpenMemory(MMIO_READ, file.data(), static_cast<LONG>(file.size()), 0);
  int32_t played = 0;
  const BesideTimes best = RunBeside(
      state,
      [&] {
        // RunBeside plays the file once untimed and then once per iteration, so each pass has to
        // return to the start of the same stream.
        mmioSeek(stream, 0, SEEK_SET);
        played = BmfPlay(device, stream);
      },
      [&] {
        // uncompress reads this as the room available and overwrites it with the length produced,
        // so it is set afresh for each pass.
        uLongf size = unpacked.size();
        uncompress(unpacked.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(unpacked.data());
      });
  mmioClose(stream, 0);
  UdxDestroyDevice(device);
  UdxShutdown();
  const double mb = file.size() / 1048576.0;
  // The speed below is worked out from the whole file's size whatever the play returned, so read
  // these two figures together with it.
  state.counters["played"] = played;
  state.counters["result"] = BmfLastPlayResult();
  state.counters["file_mb"] = mb;
  state.counters["MB_per_s"] = mb / best.ours;
  state.counters["inflate_MB_per_s"] = mb / best.anchor;
  // Above 1 means slower than inflate: 0.05 s against 0.02 s gives 2.5.
  state.counters["ratio"] = best.ours / best.anchor;
}
// Manual time is needed because each iteration also runs the anchor, and RunBeside reports only
// our share.
BENCHMARK(BM_BmfRead10MB_BesideZlibInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
