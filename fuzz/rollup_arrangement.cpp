// Fuzz target for the stored rollup arrangement: any bytes are read as the
// rollup manager's stored form (its words, then the groups of both columns
// with their rollups, in the archive's object form).  A read either
// succeeds or throws the archive's exception; the groups it leaves are
// whole, and they store and read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/memfile.h"
#include "suite/ui/group.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"

namespace {

// Reads the bytes into the manager; false when the read threw.
bool Load(WRollupManager& mgr, const void* data, size_t size) {
  CMemFile file;
  file.Write(data, UINT(size));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  try {
    mgr.Serialize(ar);
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

std::string Store(WRollupManager& mgr) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    mgr.Serialize(ar);
    ar.Close();
  }
  std::string bytes(size_t(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), UINT(bytes.size()));
  return bytes;
}

// Every group left holds only rollups, each of them its own.
void CheckWhole(const WRollupManager& mgr) {
  for (const CObArray* groups : {&mgr.m_leftGroups, &mgr.m_rightGroups}) {
    for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
      CObject* object = groups->GetAt(i);
      if (!object || !object->IsKindOf(RUNTIME_CLASS(WGroup))) std::abort();
      auto* group = static_cast<WGroup*>(object);
      if (group->m_pManager != &mgr) std::abort();
      for (INT_PTR r = 0; r < group->GetRollupCount(); ++r) {
        WRollup* rollup = group->GetRollup(r);
        if (!rollup || rollup->GetGroup() != group) std::abort();
      }
      if (group->m_pCurrent && group->m_pCurrent->GetGroup() != group) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto* mgr = new WRollupManager;
  Load(*mgr, data, size);
  CheckWhole(*mgr);
  // What was read stores, and reads back to the same bytes.
  const std::string once = Store(*mgr);
  auto* again = new WRollupManager;
  if (!Load(*again, once.data(), once.size())) std::abort();
  CheckWhole(*again);
  if (Store(*again) != once) std::abort();
  delete again;
  delete mgr;
  return 0;
}
