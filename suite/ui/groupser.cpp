// The group's part of the stored rollup arrangement.
//
// Layout (all words 16-bit, little-endian, as the archive writes them):
// the caption in the archive's string form; caption string id, group id,
// open, first option word, collapsed, second option word, docked, show
// tree, stay open, side, destroy kept; the restore rectangle (left, top,
// right, bottom); the rollup id of the current rollup (else of the first,
// else 0); then the rollups in the object-array form.
//
// Reading widens the words back: the rectangle and the group id as signed
// values (a window left of or above the frame, and group id -1, come back as
// they were), every other word as an unsigned one.
#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"
#include "suite/ui/group.h"
#include "suite/ui/rollup.h"
#include "suite/ui/storeword.h"

namespace {

// Reads the rollups in the object-array form.  Only rollups are accepted
// (the archive refuses any other class), and each once: a rollup that a
// group (this one or another) holds already would be deleted twice, so a
// second reference to it ends the read.
void ReadRollups(CArchive& ar, CWnd* group, CObArray& into) {
  into.RemoveAll();
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    auto* rollup = static_cast<WRollup*>(ar.ReadObject(RUNTIME_CLASS(WRollup)));
    if (!rollup) continue;
    if (rollup->m_pParentWnd) AfxThrowArchiveException(CArchiveException::badIndex);
    rollup->m_pParentWnd = group;
    into.Add(rollup);
  }
}

}  // namespace

void WGroup::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strCaption;
    ar << StoreLow(m_nCaptionStringId) << StoreLow(m_nGroupId) << StoreLow(m_bOpen) << StoreLow(m_nOption1) << StoreLow(m_bCollapsed)
       << StoreLow(m_nOption2) << StoreLow(m_bDocked) << StoreLow(m_bShowTree) << StoreLow(m_bStayOpen) << WORD(m_nSide)
       << StoreLow(m_bDestroyKept);
    if (HasWindow(this)) SaveRestoreRect();
    ar << StoreLow(m_rcRestore.left) << StoreLow(m_rcRestore.top) << StoreLow(m_rcRestore.right) << StoreLow(m_rcRestore.bottom);
    WRollup* current = GetCurrentOrFirst();
    ar << StoreLow(current ? current->m_nRollupId : 0);
    m_rollups.Serialize(ar);
    return;
  }
  ar >> m_strCaption;
  m_nCaptionStringId = StoreReadWord(ar);
  m_nGroupId = StoreReadSigned(ar);
  m_bOpen = StoreReadWord(ar);
  m_nOption1 = StoreReadWord(ar);
  m_bCollapsed = StoreReadWord(ar);
  m_nOption2 = StoreReadWord(ar);
  m_bDocked = StoreReadWord(ar);
  m_bShowTree = StoreReadWord(ar);
  m_bStayOpen = StoreReadWord(ar);
  m_nSide = BYTE(StoreReadWord(ar) & 0xFF);
  m_bDestroyKept = StoreReadWord(ar);
  m_rcRestore.left = StoreReadSigned(ar);
  m_rcRestore.top = StoreReadSigned(ar);
  m_rcRestore.right = StoreReadSigned(ar);
  m_rcRestore.bottom = StoreReadSigned(ar);
  int currentId = StoreReadWord(ar);
  m_pCurrent = nullptr;
  // A read that fails part-way still leaves the array holding only rollups
  // of this group, for the destructor to delete.
  try {
    ReadRollups(ar, this, m_rollups);
  } catch (...) {
    AdoptReadRollups(currentId);
    // A group that fails to read is deleted by the archive, and nobody
    // else holds its rollups: it deletes its kept ones too.
    m_bDestroyKept = TRUE;
    throw;
  }
  AdoptReadRollups(currentId);
}

void WGroup::AdoptReadRollups(int nCurrentId) {
  for (INT_PTR i = 0; i < m_rollups.GetSize(); ++i) {
    CObject* object = m_rollups.GetAt(i);
    // The array holds what the archive named; only rollups belong here.
    if (!object || !object->IsKindOf(RUNTIME_CLASS(WRollup))) {
      delete object;
      m_rollups.RemoveAt(i--);
      continue;
    }
    WRollup* rollup = static_cast<WRollup*>(object);
    rollup->m_pParentWnd = this;
    if (!m_pCurrent && (rollup->m_nRollupId & 0xFFFF) == nCurrentId) m_pCurrent = rollup;
  }
}
