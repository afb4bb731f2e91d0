// Stored outline blocks: any bytes must either be refused with a status or
// read into an outline that writes back, reads again and writes the same
// bytes (past the links, index and count), and whose mesh, when one can be
// built, passes the mesh check.  The first byte picks the old header form
// (bit 0) and whether the section list is grown past what a workshop shape
// can count (bit 1).  Every outline read is then opened in the outline
// workshop in each of its three modes, previewed and closed: the shapes
// must count exactly their nodes, a preview mesh must pass the mesh check,
// and an outline written back must hold the shapes' points.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/contour.h"
#include "engine/morph.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "mac/memory.h"

#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "scene/stream.h"

namespace {

Handle Block(Outline o, int32_t* size) {
  Handle h = nullptr;
  if (EngOutlineToBlock(o, size, &h) != kEngOK) std::abort();
  return h;
}

int32_t Nodes(const ShopShape* s) {
  int32_t n = 0;
  for (const ShopNode* p = s ? s->first : nullptr; p; p = p->next) ++n;
  return n;
}

void CheckShapes() {
  ShopShape* shapes[5];
  ShopWorkingShapes(shapes);
  for (ShopShape* s : shapes)
    if (!s || s->count < 0 || Nodes(s) != s->count) std::abort();
}

// Opens the workshop on an object holding a copy of the outline, rebuilds
// the preview, accepts the edit and closes.
void OpenAndClose(Outline source, int16_t mode) {
  static const int16_t kTypes[3] = {8, 7, 14};
  static const bool started = ShopInit();
  (void)started;
  SceneObject* object = EngNewObject(kTypes[mode]);
  if (!object) return;
  Outline copy = nullptr;
  if (EngCopyOutline(source, &copy) != kEngOK || EngSetAttachment(object, kAttachOutline, copy) != kEngOK) {
    EngDisposeOutline(copy);
    ScnDisposeObjectTree(object);
    return;
  }
  EngAddOutline(copy);
  EngRetainOutline(copy);
  ShopOpen(object, mode);
  CheckShapes();
  ShopRebuildPreview();
  if (ShopPreviewMesh() && EngMeshCheck(ShopPreviewMesh()) != kEngOK) std::abort();
  const int32_t profile = ShopGetProfileShape()->count;
  const int32_t section = ShopGetSectionShape()->count;
  const bool working = ShopWorkingOutline() != nullptr;
  ShopSetEditing(false);
  ShopClose(object);
  Outline now = (Outline)EngGetAttachment(object, kAttachOutline);
  if (!working && now != copy) std::abort();  // nothing to write back
  if (now != copy) {
    if (EngContourPointCount(EngOutlineChain(now, kChainMinusY)) != profile) std::abort();
    int32_t points = 0;
    for (const Contour* c = EngOutlineChain(now, kChainCross); c; c = c->next) points += EngContourPointCount(c);
    if (points != section) std::abort();
  }
  ScnDisposeObjectTree(object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const int16_t oldForm = data[0] & 1;
  const bool grow = (data[0] & 2) != 0;
  ++data;
  --size;
  Handle h = nullptr;
  if (NewHandle((int32_t)size, &h) != noErr) return 0;
  if (size) std::memcpy(*h, data, size);
  if (EngOutlineFromBlock(h, oldForm) != kEngOK) {
    DisposeHandle(h);
    return 0;
  }
  Outline o = (Outline)h;

  int32_t firstSize = 0, secondSize = 0;
  Handle first = Block(o, &firstSize);
  Handle copy = first;
  if (HandToHand(&copy) != 0) std::abort();
  if (EngOutlineFromBlock(copy, 0) != kEngOK) std::abort();
  Handle second = Block((Outline)copy, &secondSize);
  if (firstSize != secondSize || std::memcmp(*first + 14, *second + 14, (size_t)firstSize - 14) != 0) std::abort();
  DisposeHandle(first);
  DisposeHandle(second);

  Mesh* m = nullptr;
  if (EngBuildOutlineMesh(o, &m) == kEngOK && EngMeshCheck(m) != kEngOK) std::abort();
  Outline between = EngMorphOutlines(o, (Outline)copy, 0.5f, 0.0f);
  if (between && EngMeshCheck(EngGetOutlineMesh(between)) != kEngOK) std::abort();
  EngDisposeOutline(between);
  EngDisposeOutline((Outline)copy);
  if (grow) {
    // A section list longer than a workshop shape can count.
    Contour* cross = EngOutlineChain(o, kChainCross);
    while (EngContourPointCount(cross) <= 32767)
      if (!EngAddContourPoint(cross, 0.25f, (float)EngContourPointCount(cross), kPointCorner)) break;
  }
  for (int16_t mode = 0; mode < 3; ++mode) OpenAndClose(o, mode);
  EngDisposeOutline(o);
  EngPurgePointPool();
  return 0;
}
