// DXF import: reading the file, collecting faces and edges, and building the
// objects with the default options.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/defaultoutline.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "scene/dxfhooks.h"
#include "scene/dxfimport.h"

namespace {

// Turns the engine's result round: 0 from EngMakeDefaultExtrusion becomes 1, and any other value
// becomes 0. It is installed as the rebuildMesh hook before the first import.
int32_t RebuildParent(SceneObject* o) { return EngMakeDefaultExtrusion(o) == 0 ? 1 : 0; }

// Ten layers, each a 50 x 50 grid of 3DFACE quads (5,000 triangles), the
// grids far apart so that no two layers connect: 50,000 triangles.
std::string MakeDrawing() {
  std::string t = "0\nSECTION\n2\nENTITIES\n";
  char buf[512];
  for (int layer = 0; layer < 10; ++layer) {
    // A grid is 50 units wide and the layers start 1000 apart: layer 0 covers x from 0 to 50 and
    // layer 1 begins at 1000.
    double x0 = layer * 1000.0;
    for (int i = 0; i < 50; ++i) {
      for (int j = 0; j < 50; ++j) {
        double x = x0 + i, y = j;
        // Each corner's height comes from its own grid indices, so neighbouring quads agree where
        // they meet. For example, z10 of quad (0, 0) and z00 of quad (1, 0) are both 0.1 * (7 % 5)
        // = 0.2.
        double z00 = 0.1 * ((i * 7 + j * 3) % 5), z10 = 0.1 * (((i + 1) * 7 + j * 3) % 5);
        double z11 = 0.1 * (((i + 1) * 7 + (j + 1) * 3) % 5), z01 = 0.1 * ((i * 7 + (j + 1) * 3) % 5);
        // The corners go round the edge of the quad (z00, z10, z11, z01); swapping the last two
        // would make it cross itself.
        std::snprintf(buf, sizeof buf,
                      "0\n3DFACE\n8\nL%d\n10\n%g\n20\n%g\n30\n%g\n11\n%g\n21\n%g\n31\n%g\n"
                      "12\n%g\n22\n%g\n32\n%g\n13\n%g\n23\n%g\n33\n%g\n",
                      layer, x, y, z00, x + 1, y, z10, x + 1, y + 1, z11, x, y + 1, z01);
        t += buf;
      }
    }
  }
  t += "0\nENDSEC\n0\nEOF\n";
  return t;
}

void BM_ImportFiftyThousandTriangles(benchmark::State& state) {
  char path[] = "/tmp/kinra-dxf-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  std::string text = MakeDrawing();
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) state.SkipWithError("write failed");
  close(fd);
  gEngSceneHooks.rebuildMesh = RebuildParent;
  for (auto _ : state) {
    DxfHostTable* table = DxfBuildHostTable();
    DxfSetRequestPath(table, path);
    if (DxfImportFile(table) != 1) state.SkipWithError("import failed");
    state.PauseTiming();
    // The objects are deleted and the pointer cleared before the table is freed, so the table
    // never holds a deleted chain. All of this is outside the timed part.
    if (table->result) EngDeleteObjectChain(table->result);
    table->result = nullptr;
    DxfFreeHostTable(table);
    state.ResumeTiming();
  }
  unlink(path);
  // 10 layers of 50 x 50 quads, each quad counted as two triangles, give 50,000.
  state.SetItemsProcessed(state.iterations() * 50000);
  state.counters["faces/s"] = benchmark::Counter((double)state.iterations() * 50000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportFiftyThousandTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
