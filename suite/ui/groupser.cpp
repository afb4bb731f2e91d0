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

namespace {

WORD Low(LONG value) { return WORD(value & 0xFFFF); }

int Unsigned(CArchive& ar) {
  WORD w = 0;
  ar >> w;
  return int(w);
}

int Signed(CArchive& ar) {
  short s = 0;
  ar >> s;
  return int(s);
}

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
    ar << Low(m_nCaptionStringId) << Low(m_nGroupId) << Low(m_bOpen) << Low(m_nOption1) << Low(m_bCollapsed)
       << Low(m_nOption2) << Low(m_bDocked) << Low(m_bShowTree) << Low(m_bStayOpen) << WORD(m_nSide)
       << Low(m_bDestroyKept);
    if (HasWindow(this)) SaveRestoreRect();
    ar << Low(m_rcRestore.left) << Low(m_rcRestore.top) << Low(m_rcRestore.right) << Low(m_rcRestore.bottom);
    WRollup* current = GetCurrentOrFirst();
    ar << Low(current ? current->m_nRollupId : 0);
    m_rollups.Serialize(ar);
    return;
  }
  ar >> m_strCaption;
  m_nCaptionStringId = Unsigned(ar);
  m_nGroupId = Signed(ar);
  m_bOpen = Unsigned(ar);
  m_nOption1 = Unsigned(ar);
  m_bCollapsed = Unsigned(ar);
  m_nOption2 = Unsigned(ar);
  m_bDocked = Unsigned(ar);
  m_bShowTree = Unsigned(ar);
  m_bStayOpen = Unsigned(ar);
  m_nSide = BYTE(Unsigned(ar) & 0xFF);
  m_bDestroyKept = Unsigned(ar);
  m_rcRestore.left = Signed(ar);
  m_rcRestore.top = Signed(ar);
  m_rcRestore.right = Signed(ar);
  m_rcRestore.bottom = Signed(ar);
  int currentId = Unsigned(ar);
  m_pCurrent = nullptr;
  // A read that fails part-way still leaves the array holding only rollups
  // of this group, for the destructor to delete.
  try {
    ReadRollups(ar, this, m_rollups);
  } catch (...) {
    AdoptReadRollups(currentId);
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
