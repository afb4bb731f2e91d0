// Feeds damaged stored time-line entries to the rows model and runs row
// edits on the result: the input builds a small scene, then the stored
// entries (object, collapsed, hidden, depth), then a list of edits.  After
// every edit each row must name a live entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/edit/tlrows.h"
#include "engine/object.h"
#include "engine/tree.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

void CheckRows() {
  int32_t rows = 0;
  TlRowCount(&rows);
  PtrList objects = TlGetObjectList();
  const int32_t entries = objects ? objects->count : 0;
  for (int32_t r = 0; r < rows; ++r) {
    int32_t index = -1;
    if (TlRowObjectIndex(r, &index) != 0 || index < 0 || index >= entries) __builtin_trap();
    if (!TlObjectAtIndex(index)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  // Up to 24 objects; each byte: parent choice (low 5 bits, 31 top level)
  // and the linked-part and chain-head flags.
  std::vector<SceneObject*> objects;
  const int count = 1 + in.Next() % 24;
  for (int i = 0; i < count; ++i) {
    const uint8_t b = in.Next();
    SceneObject* o = EngNewObject(kObjSphere);
    if (!o) break;
    const int parent = b & 31;
    if (parent < (int)objects.size()) EngAddChild(objects[(size_t)parent], o);
    else EngAppendTopLevel(o);
    if (b & 0x40) o->flagsB |= kObjLinked;
    if (b & 0x80) o->flagsB |= kObjChainHead;
    objects.push_back(o);
  }
  // The stored entries: object number, flags, depth.
  std::vector<TlObjectEntry> stored;
  const int n = in.Next() % 40;
  for (int i = 0; i < n && in.More(); ++i) {
    TlObjectEntry e{};
    const uint8_t pick = in.Next();
    e.object = objects.empty() ? nullptr : objects[pick % objects.size()];
    const uint8_t flags = in.Next();
    e.collapsed = flags & 1 ? 0xFFFFFFFFu : 0;
    e.hidden = flags & 2 ? 5 : 0;
    e.depth = in.Next() * 0x01010101u;
    e.span = 1;
    stored.push_back(e);
  }
  if (in.Next() & 1) TlAdoptEntries(stored.data(), (int32_t)stored.size());
  else TlBuildRows(EngGetSceneRoot());
  CheckRows();
  std::vector<SceneObject*> removed;
  while (in.More()) {
    const uint8_t op = in.Next();
    const uint8_t arg = in.Next();
    int32_t rows = 0;
    TlRowCount(&rows);
    const int32_t row = rows ? arg % (rows + 1) : 0;
    switch (op % 8) {
      case 0: TlExpandRow(row); break;
      case 1: TlCollapseRow(row); break;
      case 2: TlExpandAll(); break;
      case 3: TlCollapseAll(); break;
      case 4: {
        if (objects.empty()) break;
        SceneObject* o = objects[arg % objects.size()];
        TlRemoveObject(o);
        break;
      }
      case 5: {
        int32_t span = 0;
        TlRowBlockSpan(row, &span);
        break;
      }
      case 6: TlSetCurrentRow(row, nullptr); break;
      default: {
        if (objects.empty()) break;
        SceneObject* o = objects[arg % objects.size()];
        int32_t depth = 0;
        for (SceneObject* p = EngGetParent(o); p; p = EngGetParent(p)) ++depth;
        if (TlFindObjectEntry(o) < 0) TlAddObjects(o, depth);
        break;
      }
    }
    CheckRows();
  }
  TlObjectEntry* out = nullptr;
  int32_t outCount = 0;
  TlExportEntries(&out, &outCount);
  TlFreeEntries(out);
  TlFreeLists();
  EngDeleteScene();
  return 0;
}
