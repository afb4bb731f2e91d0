// The workshop item's stored form (the native clipboard block and the scene
// stream's item data): any bytes are read either cleanly or with an
// exception, with the workshop closed (bit 0 of the first byte clear) or
// open on a triangle section (set).  A refused read leaves the shapes as
// they were; a clean one appends the stored nodes, never more than a shape
// can count, and an item read cleanly stores again without failing.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/shell/shopitem.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopwin.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/memfile.h"
#include "scene/stream.h"

namespace {

int32_t Nodes(const ShopShape* s) {
  int32_t n = 0;
  for (const ShopNode* p = s ? s->first : nullptr; p; p = p->next) ++n;
  return n;
}

bool Read(CShopCntrItem& item, const uint8_t* data, size_t size) {
  std::vector<BYTE> copy(data, data + size);
  CMemFile file(copy.empty() ? nullptr : copy.data(), (UINT)copy.size());
  CArchive ar(&file, CArchive::load, 512);
  try {
    item.Serialize(ar);
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  static const bool started = ShopInit();
  if (!started) return 0;
  const bool open = (data[0] & 1) != 0;
  ++data;
  --size;
  SceneObject* object = nullptr;
  if (open) {
    object = EngNewObject(kObjExtrude);
    Contour tri = {}, none = {};
    EngAddContourPoint(&tri, -1, -1, kPointCorner);
    EngAddContourPoint(&tri, 1, -1, kPointCorner);
    EngAddContourPoint(&tri, 0, 1, kPointCorner);
    EngNewObjectOutline(object, &none, &none, &none, &none, &tri);  // takes the lists
    ShopOpen(object, kShopModeExtrusion);
  }
  ShopShape* shape = ShopGetCurrentShape();
  const int32_t before = open && shape ? shape->count : 0;
  CShopCntrItem item;
  const bool clean = Read(item, data, size);
  if (open && shape) {
    if (shape->count != Nodes(shape) || shape->count > kShopShapeMaxNodes) std::abort();
    if (!clean && shape->count != before) std::abort();  // a refused read appends nothing
    if (shape->count < before) std::abort();
  }
  if (clean) {
    CMemFile out;
    CArchive ar(&out, CArchive::store, 512);
    item.Serialize(ar);
    ar.Close();
  }
  if (open) {
    ShopSetCancelled(true);
    ShopSetEditing(false);
    ShopClose(object);
    ScnDisposeObjectTree(object);
  }
  EngPurgePointPool();
  return 0;
}
