// The stored arrangement (docs/formats.md, "Stored rollup arrangement"):
// the manager's words and its two arrays of groups, and each rollup's
// sixteen-bit words.  Numbers and flags come back zero-extended; the
// corners of the rectangles come back sign-extended, so that a window left
// of or above the screen's origin is restored where it was.
#include <set>

#include "platform/mfc/exceptions.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/storeword.h"

void WRollup::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::GetWindowRect(m_hWnd, &m_rcSaved);
    ar << WORD(m_nRollupId) << WORD(m_nTemplateId) << WORD(m_nCommandId) << WORD(m_bOpen) << WORD(m_nUserWord)
       << WORD(m_bSizable) << WORD(m_bKeepFocus) << WORD(m_nIDHelp) << WORD(m_bKeepFocus) << WORD(m_nKeepMarker)
       << WORD(m_bDestroyOnClose);
    StoreWriteRect(ar, m_rcInitial);
    // A rollup that cannot be sized keeps its size from the template: its
    // saved rectangle holds only the corner, written twice.
    ar << WORD(m_rcSaved.left) << WORD(m_rcSaved.top);
    if (m_bSizable)
      ar << WORD(m_rcSaved.right) << WORD(m_rcSaved.bottom);
    else
      ar << WORD(m_rcSaved.left) << WORD(m_rcSaved.top);
    return;
  }
  m_nRollupId = StoreReadWord(ar);
  SetTemplateNumber(StoreReadWord(ar));
  m_nCommandId = StoreReadWord(ar);
  StoreReadWord(ar);  // the open flag: a rollup read is never open
  m_bOpen = FALSE;
  m_nUserWord = StoreReadWord(ar);
  m_bSizable = StoreReadWord(ar);
  m_bKeepFocus = StoreReadWord(ar);
  m_nIDHelp = StoreReadWord(ar);
  m_bKeepFocus = StoreReadWord(ar);
  m_nKeepMarker = StoreReadWord(ar);
  m_bDestroyOnClose = StoreReadWord(ar);
  m_rcInitial.left = StoreReadSigned(ar);
  m_rcInitial.top = StoreReadSigned(ar);
  m_rcInitial.right = StoreReadSigned(ar);
  m_rcInitial.bottom = StoreReadSigned(ar);
  m_rcSaved.left = StoreReadSigned(ar);
  m_rcSaved.top = StoreReadSigned(ar);
  m_rcSaved.right = StoreReadSigned(ar);
  m_rcSaved.bottom = StoreReadSigned(ar);
}

namespace {

// One array of groups in the object-array form: a count, then each group.
// Only groups are accepted (the archive refuses any other class), and a
// group may be held once: a second reference to one already read would
// leave it in two places, to be deleted twice.  A null entry holds no
// group and is passed over.
void ReadGroups(CArchive& ar, CObArray& into, std::set<const CObject*>& seen) {
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    CObject* group = ar.ReadObject(RUNTIME_CLASS(WGroup));
    if (!group) continue;
    if (!seen.insert(group).second) AfxThrowArchiveException(CArchiveException::badIndex);
    into.Add(group);
  }
}

void WriteGroups(CArchive& ar, const CObArray& groups) {
  ar.WriteCount(DWORD_PTR(groups.GetSize()));
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) ar.WriteObject(groups.GetAt(i));
}

}  // namespace

void WRollupManager::Serialize(CArchive& ar) {
  CDocument* const document = ar.m_pDocument;
  ar.m_pDocument = this;
  struct PutBack {
    CArchive& ar;
    CDocument* document;
    ~PutBack() { ar.m_pDocument = document; }
  } putBack{ar, document};

  if (ar.IsStoring()) {
    ar << WORD(m_restoreMode) << WORD(m_firstMenuId) << WORD(m_menuValue);
    WriteGroups(ar, m_leftGroups);
    WriteGroups(ar, m_rightGroups);
    return;
  }
  // The groups held before are replaced (the arrays own their groups).
  DestroyAllGroups();
  WORD mode = 0, firstMenuId = 0, menuValue = 0;
  ar >> mode >> firstMenuId >> menuValue;
  m_restoreMode = mode;
  m_firstMenuId = firstMenuId;
  m_menuValue = menuValue;
  // Whole groups read before a failure stay, joined to the frame like the
  // others; the group being read when it came is deleted by the archive.
  auto adopt = [this] {
    for (CObArray* groups : {&m_leftGroups, &m_rightGroups})
      for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
        auto* group = static_cast<WGroup*>(groups->GetAt(i));
        group->m_pManager = this;
        group->m_pParentWnd = m_pFrame;
        group->m_pCommandTarget = m_pFrame;
        if (m_restoreMode == 1) group->m_bOpen = TRUE;
      }
  };
  std::set<const CObject*> seen;
  try {
    ReadGroups(ar, m_leftGroups, seen);
    ReadGroups(ar, m_rightGroups, seen);
  } catch (...) {
    adopt();
    throw;
  }
  adopt();
}
