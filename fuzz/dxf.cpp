// Reads an untrusted DXF drawing the way the importer does: every section,
// the layer table, blocks and entities, through a file stream; then imports
// it whole, building the objects, and frees them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz/fuzzinput.h"
#include "mac/streams.h"
#include "engine/defaultoutline.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "scene/dxfimport.h"
#include "scene/dxfread.h"

namespace {

int32_t Check(void*, int32_t, const DxfEntity* e) {
  // Touch what the importer reads of each entity.
  volatile float sum = 0;
  for (int32_t i = 0; i < e->vertexCount; ++i) sum = sum + e->vertices[i].point[0];
  if (e->cornerCount < 0 || e->cornerCount > 4) abort();
  if (std::strlen(e->layer) > 255 || std::strlen(e->name) > 255) abort();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzInputPath("dxf");
  if (!FuzzWriteInput(path, data, size)) return 0;
  Str255 name;
  name[0] = (unsigned char)path.size();
  memcpy(name + 1, path.data(), path.size());
  FileStream* stream = nullptr;
  if (TbStreamOpen(name, "r", nullptr, &stream) != noErr) return 0;
  DxfReader* reader = DxfOpenReader(stream, "r", nullptr);
  DxfImportState state;
  DxfInitImportState(&state, nullptr);
  DxfReadDrawing(reader, &state, Check, nullptr);
  DxfFreeImportState(&state);
  DxfCloseReader(reader);
  TbStreamClose(stream);

  gEngSceneHooks.rebuildMesh = [](SceneObject* o) -> int32_t { return EngMakeDefaultExtrusion(o) == 0 ? 1 : 0; };
  DxfHostTable* table = DxfBuildHostTable();
  if (table == nullptr) return 0;
  if (DxfSetRequestPath(table, path.c_str()) == kDxfOk && DxfImportFile(table) == 1 && table->result) {
    EngDeleteObjectChain(table->result);
    table->result = nullptr;
  }
  DxfFreeHostTable(table);
  // Layer surfaces stay in the global list after an import; each input
  // starts again without them.
  for (Surface s = EngGetSurfaceList(); s;) {
    Surface next = (*s)->next;
    EngDisposeSurface(s);
    s = next;
  }
  EngSetSurfaceList(nullptr);
  return 0;
}
