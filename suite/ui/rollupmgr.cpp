// WRollupManager: rollups by id, the groups of the two columns, the column
// layout, the frame, the rollup menu and group names.
#include "suite/ui/rollupmgr.h"

#include <cstring>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/resource/libloader.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/ui/grouppriv.h"

// Holds the rollup groups in two arrays, one per side, and answers requests by searching them,
// left before right. Showing a rollup runs from ShowRollup, which settles docking and place,
// through OpenRollup, which sees to the group's window, to the group's ActivateRollup. Array order
// is column order: LayoutColumn stacks the open docked groups down from the top of m_dockRect,
// which is kept in screen coordinates once the frame has a window. Commands sent to groups may
// reorder the arrays or remove groups, so loops that send them walk a Snapshot and check with
// IsManagedGroup before using a group again.
IMPLEMENT_DYNCREATE(WRollupManager, CDocument)

namespace {

// Text `id` of the resource library (empty when it has none).
CString LibraryText(UINT id) {
  HINSTANCE module = RtResourceInstance();
  if (!module) return CString();
  char buf[256];
  // Texts longer than 255 characters are cut to fit the buffer.
  int n = LoadStringA(module, id, buf, sizeof buf);
  return CString(buf, n > 0 ? n : 0);
}

// The groups of an array at this moment: callers walk the copy, because
// what they call may reorder the arrays.
std::vector<WGroup*> Snapshot(const CObArray& groups) {
  // The copy holds plain pointers and keeps no group alive. After a call that may delete groups,
  // check a pointer with IsManagedGroup before using it.
  std::vector<WGroup*> out;
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) out.push_back(static_cast<WGroup*>(groups.GetAt(i)));
  return out;
}

// Sent, so the command has been carried out on return. A target without a window gets nothing, and
// callers that need the effect must set the state themselves.
void SendCommand(CWnd* target, UINT id) {
  if (target && target->m_hWnd) ::SendMessageA(target->m_hWnd, WM_COMMAND, id, 0);
}

// Makes the window a child (or, for a popup, an owned window) of parent.
void Reparent(HWND window, HWND parent) {
  // A popup has an owner instead of a parent, and its owner is changed through GWLP_HWNDPARENT;
  // SetParent is for child windows.
  if (!window || !::IsWindow(window)) return;
  if (::GetWindowLongA(window, GWL_STYLE) & WS_CHILD)
    ::SetParent(window, parent);
  else
    ::SetWindowLongPtrA(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(parent));
}

// Compares addresses without reading the group, so it can also be asked about a pointer whose
// group is already deleted.
INT_PTR IndexOf(const CObArray& groups, const CObject* group) {
  for (INT_PTR i = 0; i < groups.GetSize(); ++i)
    if (groups.GetAt(i) == group) return i;
  return -1;
}

}  // namespace

// An empty m_dockRect means that no dock area is known yet; LayoutColumn and OnFrameMovedTo both
// test for that.
WRollupManager::WRollupManager()
    : m_dockRect{0, 0, 0, 0},
      m_firstMenuId(0),
      m_menuValue(0),
      m_restoreMode(2),
      m_pFrame(nullptr),
      m_pCommandTarget(nullptr) {}

// Commands go to the frame until SetCommandTarget names another window.
WRollupManager::WRollupManager(CWnd* pFrame) : WRollupManager() {
  m_pFrame = pFrame;
  m_pCommandTarget = pFrame;
}

WRollupManager::~WRollupManager() {
  // The manager owns the menu entries; CObArray does not delete what it holds.
  for (INT_PTR i = 0; i < m_menuEntries.GetSize(); ++i) delete m_menuEntries.GetAt(i);
  m_menuEntries.RemoveAll();
  for (CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
    while (!groups->IsEmpty()) {
      // The last group is looked up anew on each pass, because the WM_CLOSE below may change the
      // array.
      auto* group = static_cast<WGroup*>(groups->GetAt(groups->GetUpperBound()));
      group->m_bDestroyKept = TRUE;
      if (group->m_hWnd && ::IsWindow(group->m_hWnd)) ::SendMessageA(group->m_hWnd, WM_CLOSE, 0, 0);
      // Closing may have moved it in its array (its column was laid out).
      INT_PTR at = IndexOf(*groups, group);
      // The group has to leave whichever array holds it before it is deleted, or a dangling
      // pointer would stay behind. RemoveGroup searches both sides.
      if (at >= 0)
        groups->RemoveAt(at);
      else
        RemoveGroup(group);
      delete group;
    }
  }
  // Comes last, when no managed group is left that could use what the groups share.
  WGroup::FreeSharedResources();
}

BOOL WRollupManager::OnNewDocument() { return CDocument::OnNewDocument(); }
BOOL WRollupManager::OnOpenDocument(LPCSTR lpszPathName) { return CDocument::OnOpenDocument(lpszPathName); }
BOOL WRollupManager::OnSaveDocument(LPCSTR lpszPathName) { return CDocument::OnSaveDocument(lpszPathName); }

// Takes effect at the next BuildRollupMenu; entries already built keep their old ids.
BOOL WRollupManager::SetMenuIds(int nFirstMenuId, int nMenuValue) {
  m_firstMenuId = nFirstMenuId;
  m_menuValue = nMenuValue;
  return TRUE;
}

// Just the low byte of the side counts, and whatever is not left is right.
CObArray& WRollupManager::SideArray(int nSide) {
  return (nSide & 0xFF) == kGroupSideLeft ? m_leftGroups : m_rightGroups;
}

// ---------------------------------------------------------------------------
// Rollups by id

WRollup* WRollupManager::FindRollup(int nRollupId, WGroup** ppGroup) const {
  // Should an id occur twice, the first match wins: the left side before the right, then array
  // order.
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
    for (INT_PTR g = 0; g < groups->GetSize(); ++g) {
      auto* group = static_cast<WGroup*>(groups->GetAt(g));
      for (INT_PTR r = 0; r < group->GetRollupCount(); ++r) {
        WRollup* rollup = group->GetRollup(r);
        if (rollup && rollup->m_nRollupId == nRollupId) {
          if (ppGroup) *ppGroup = group;
          return rollup;
        }
      }
    }
  }
  // Cleared on failure too, so a caller may test the group instead of the rollup.
  if (ppGroup) *ppGroup = nullptr;
  return nullptr;
}

WRollup* WRollupManager::FindRollup(int nRollupId) const { return FindRollup(nRollupId, nullptr); }

namespace {

// The rollup whose window is hWnd, searched as rollup ids are.
WRollup* FindByWindow(const CObArray& left, const CObArray& right, HWND hWnd) {
  // Rollups without a window have a null handle, so a null search would otherwise match the first
  // of them.
  if (!hWnd) return nullptr;
  for (const CObArray* groups : {&left, &right}) {
    for (INT_PTR g = 0; g < groups->GetSize(); ++g) {
      auto* group = static_cast<WGroup*>(groups->GetAt(g));
      for (INT_PTR r = 0; r < group->GetRollupCount(); ++r) {
        WRollup* rollup = group->GetRollup(r);
        if (rollup && rollup->m_hWnd == hWnd) return rollup;
      }
    }
  }
  return nullptr;
}

}  // namespace

// Returns null for an unknown id or when the group's window cannot be made. With bPlace the group
// is undocked and goes to x, y; without it a docked group stays in its column.
WRollup* WRollupManager::ShowRollup(int nRollupId, BOOL bActivate, LPARAM initValue, BOOL bPlace, int x, int y) {
  WGroup* group = nullptr;
  WRollup* rollup = FindRollup(nRollupId, &group);
  if (!rollup) return nullptr;
  if (bPlace) {
    // Undocked before the layout, so LayoutColumn skips this group and the others close the gap it
    // leaves. The docked branch below is then skipped as well.
    group->m_bDocked = FALSE;
    if (group->m_hWnd) LayoutColumn(group);
  }
  if (group->m_bDocked) {
    // Keeps one docked group per side expanded. A group without a window cannot receive the
    // collapse command, so its flag is set directly.
    WGroup* expanded = FindExpandedDockedGroup(group->m_nSide);
    if (expanded && expanded != group) {
      if (expanded->m_hWnd)
        SendCommand(expanded, ID_GROUP_COLLAPSE);
      else
        expanded->m_bCollapsed = TRUE;
    }
    // Moves the group to the end of its side: showing a rollup of A in A, B, C gives B, C, A.
    // FindExpandedDockedGroup searches from the end and so meets this group first.
    RemoveGroup(group);
    SideArray(group->m_nSide).Add(group);
    if (group->m_hWnd) LayoutColumn(group);
  }
  if (bPlace) {
    group->m_rcClient.left = x;
    group->m_rcClient.top = y;
    group->m_bDraggingRollup = TRUE;
    // A group whose window exists already goes there at once.
    if (group->m_hWnd)
      ::SetWindowPos(group->m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  WRollup* shown = OpenRollup(group, rollup, bActivate, initValue);
  // Opening may have removed the group, so it is looked up before its flag is cleared.
  if (bPlace && IsManagedGroup(group)) group->m_bDraggingRollup = FALSE;
  return shown;
}

// Makes and shows the group's window, closes another open rollup, then activates pRollup. Null
// comes back when the window cannot be made; an early return of pRollup does not mean that it was
// activated.
WRollup* WRollupManager::OpenRollup(WGroup* pGroup, WRollup* pRollup, BOOL bActivate, LPARAM initValue) {
  if (!pGroup || !pRollup) return pRollup;
  if (!pGroup->EnsureWindow()) return nullptr;
  if (pGroup->m_bCollapsed) LayoutColumn(pGroup);
  // SW_SHOWNA shows the window without activating it, so the user's focus is not taken.
  pGroup->ShowWindow(SW_SHOWNA);
  if (pRollup != pGroup->m_pCurrent) {
    WRollup* current = pGroup->m_pCurrent;
    // The rollup being replaced loses its window before the new one is activated, so the two are
    // never up together.
    if (current && current->m_bOpen) {
      if (current->m_hWnd) current->DestroyWindow();
      current->m_bOpen = FALSE;
    }
    // Without bActivate a collapsed group is left collapsed, and a rollup that is already current
    // is left alone. A different rollup in an expanded group is still activated, since the old one
    // was just closed.
    if (!bActivate && pGroup->m_bCollapsed) return pRollup;
  } else if (!bActivate) {
    return pRollup;
  }
  pGroup->ActivateRollup(pRollup, initValue);
  return pRollup;
}

BOOL WRollupManager::GetRollupState(int nRollupId) const {
  WRollup* rollup = FindRollup(nRollupId);
  return rollup ? rollup->m_bOpen : FALSE;
}

// The exact opposite of GetRollupState: an unknown id counts as closed.
BOOL WRollupManager::IsRollupClosed(int nRollupId) const {
  WRollup* rollup = FindRollup(nRollupId);
  return !rollup || !rollup->m_bOpen;
}

// A window whose rollup is not marked open is withheld, so PostToRollup and SendToRollup do not
// reach it.
HWND WRollupManager::GetRollupWindow(int nRollupId) const {
  WRollup* rollup = FindRollup(nRollupId);
  return rollup && rollup->m_bOpen ? rollup->m_hWnd : nullptr;
}

// FALSE may mean an unknown id, a closed rollup or a failed post. What lParam points to must
// outlive this call, because the message is handled later.
BOOL WRollupManager::PostToRollup(int nRollupId, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetRollupWindow(nRollupId);
  return hwnd ? ::PostMessageA(hwnd, message, wParam, lParam) : FALSE;
}

// 0 is also what comes back when there is no open window, so it does not prove that the message
// was handled.
LRESULT WRollupManager::SendToRollup(int nRollupId, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetRollupWindow(nRollupId);
  return hwnd ? ::SendMessageA(hwnd, message, wParam, lParam) : 0;
}

namespace {

// Appends the rollup to the group as its current rollup, the group its
// parent (and its window's).
void AppendRollup(WGroup* group, WRollup* rollup) {
  // The last rollup appended ends up current: adding A, B and C to one group leaves C. The tree is
  // filled at the end, when the list and the current rollup are both up to date.
  group->m_rollups.Add(rollup);
  rollup->m_pParentWnd = group;
  if (rollup->m_hWnd && group->m_hWnd) ::SetParent(rollup->m_hWnd, group->m_hWnd);
  group->m_pCurrent = rollup;
  if (group->m_hWnd) group->FillTree();
}

}  // namespace

// Does not take the rollup out of a group that already holds it; call DetachRollup first, or two
// groups will list it.
BOOL WRollupManager::AttachRollup(WRollup* pRollup, int nGroupId) {
  WGroup* group = FindGroup(nGroupId);
  if (!group || !pRollup) return FALSE;
  AppendRollup(group, pRollup);
  return TRUE;
}

// Afterwards FindRollup no longer finds the rollup, so a caller that wants to attach it elsewhere
// must get its pointer beforehand.
BOOL WRollupManager::DetachRollup(int nRollupId) {
  WGroup* group = nullptr;
  WRollup* rollup = FindRollup(nRollupId, &group);
  if (!rollup) return FALSE;
  // The window leaves the group first, so that the group's refit after the
  // removal sees only its own rollups.
  if (rollup->m_hWnd) {
    HWND frame = AfxGetSafeHwnd(m_pFrame);
    ::SetParent(rollup->m_hWnd, frame);
  }
  // Changed before the removal, so that during RemoveRollup the rollup already names the frame as
  // its parent.
  rollup->m_pParentWnd = m_pFrame;
  group->RemoveRollup(rollup);
  return TRUE;
}

// TRUE says that the rollup exists; without a group window there is nothing to fit.
BOOL WRollupManager::RefitRollup(int nRollupId) {
  WGroup* group = nullptr;
  WRollup* rollup = FindRollup(nRollupId, &group);
  if (!rollup) return FALSE;
  if (group->m_hWnd) group->FitToRollup(rollup);
  return TRUE;
}

// The position arguments are ignored, because a rollup's place inside its group is not the
// caller's to choose. Fails when the rollup has no window.
BOOL WRollupManager::ResizeRollup(int nRollupId, int, int, int cx, int cy) {
  WGroup* group = nullptr;
  WRollup* rollup = FindRollup(nRollupId, &group);
  if (!rollup || !rollup->m_hWnd) return FALSE;
  rollup->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The saved rectangle keeps its corner and takes the new size: (10,20)-(110,80) resized to 200
  // by 50 becomes (10,20)-(210,70).
  rollup->m_rcSaved.right = rollup->m_rcSaved.left + cx;
  rollup->m_rcSaved.bottom = rollup->m_rcSaved.top + cy;
  if (group->m_hWnd) group->FitToRollup(rollup);
  return TRUE;
}

BOOL WRollupManager::SetRollupRect(int nRollupId, const RECT& rect) {
  return ResizeRollup(nRollupId, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Returns the recorded initial rectangle, not the window's present one. WRollup::WindowProc
// records it at WM_INITDIALOG when a callback is set, and SetRollupInitialRect can replace it. A
// null pRect just asks whether the window exists.
BOOL WRollupManager::GetRollupRect(int nRollupId, RECT* pRect) const {
  WRollup* rollup = FindRollup(nRollupId);
  if (!rollup || !rollup->m_hWnd) return FALSE;
  if (pRect) *pRect = rollup->m_rcInitial;
  return TRUE;
}

// Changes the record alone; the window does not move.
BOOL WRollupManager::SetRollupInitialRect(int nRollupId, const RECT& rect) {
  WRollup* rollup = FindRollup(nRollupId);
  if (!rollup || !rollup->m_hWnd) return FALSE;
  rollup->m_rcInitial = rect;
  return TRUE;
}

void* WRollupManager::GetRollupItem(int nRollupId, INT_PTR index) const {
  WRollup* rollup = FindRollup(nRollupId);
  return rollup ? rollup->GetItem(index) : nullptr;
}

BOOL WRollupManager::SetRollupItem(int nRollupId, INT_PTR index, void* value) {
  WRollup* rollup = FindRollup(nRollupId);
  // SetItem would ignore a negative index silently; testing it here lets the caller learn of it.
  if (!rollup || index < 0) return FALSE;
  rollup->SetItem(index, value);
  return TRUE;
}

// Pairs with unknown ids are skipped, and for a repeated id the last pair wins. A rollup whose
// window exists uses the new callback from its next message on.
void WRollupManager::SetRollupCallbacks(const CallbackPair* pairs, int count) {
  for (int i = 0; pairs && i < count; ++i)
    if (WRollup* rollup = FindRollup(pairs[i].nRollupId)) rollup->m_pfnCallback = pairs[i].callback;
}

// Sets the flag directly, without the busy messages, so it also works before the window exists.
// Null means an unknown id.
WRollup* WRollupManager::SetRollupBusy(int nRollupId, BOOL bBusy) {
  WRollup* rollup = FindRollup(nRollupId);
  if (rollup) rollup->m_bBusy = bBusy;
  return rollup;
}

// May be FALSE right after SetRollupBusy set the flag, because GetBusy masks it while the group
// stays open.
BOOL WRollupManager::GetRollupBusy(int nRollupId) const {
  WRollup* rollup = FindRollup(nRollupId);
  return rollup ? rollup->GetBusy() : FALSE;
}

// 0 stands both for an unknown window and for a rollup without a help id.
int WRollupManager::GetRollupHelpIdByWindow(HWND hWnd) const {
  WRollup* rollup = FindByWindow(m_leftGroups, m_rightGroups, hWnd);
  return rollup ? int(rollup->m_nIDHelp) : 0;
}

// An unknown window gives -1 here, not 0, because 0 is the id of a default-constructed rollup.
int WRollupManager::GetRollupIdByWindow(HWND hWnd) const {
  WRollup* rollup = FindByWindow(m_leftGroups, m_rightGroups, hWnd);
  return rollup ? rollup->m_nRollupId : -1;
}

void* WRollupManager::GetRollupItemByWindow(HWND hWnd, INT_PTR index) const {
  WRollup* rollup = FindByWindow(m_leftGroups, m_rightGroups, hWnd);
  return rollup ? rollup->GetItem(index) : nullptr;
}

BOOL WRollupManager::SetRollupItemByWindow(HWND hWnd, INT_PTR index, void* value) {
  WRollup* rollup = FindByWindow(m_leftGroups, m_rightGroups, hWnd);
  if (!rollup || index < 0) return FALSE;
  rollup->SetItem(index, value);
  return TRUE;
}

BOOL WRollupManager::IsRollupGroupPinned(int nRollupId) const {
  WGroup* group = nullptr;
  return FindRollup(nRollupId, &group) ? group->m_bStayOpen : FALSE;
}

// ---------------------------------------------------------------------------
// Groups

WGroup* WRollupManager::FindGroup(int nGroupId) const {
  // Group ids need not be unique: AddRollups makes a separate group for each row with id -1, and a
  // search for -1 finds the first of them.
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
      auto* group = static_cast<WGroup*>(groups->GetAt(i));
      if (group->m_nGroupId == nGroupId) return group;
    }
  return nullptr;
}

// Tests whether a pointer from a Snapshot is still listed. It compares addresses and does not read
// the group, so a deleted group simply gives null.
WGroup* WRollupManager::IsManagedGroup(const WGroup* pGroup) const {
  if (!pGroup) return nullptr;
  if (IndexOf(m_leftGroups, pGroup) >= 0 || IndexOf(m_rightGroups, pGroup) >= 0) return const_cast<WGroup*>(pGroup);
  return nullptr;
}

// An index outside the array appends, so the -1 from a RemoveGroup that found nothing can be
// passed here. m_nSide must be set beforehand, as it picks the array. Duplicates are not checked
// for.
void WRollupManager::AddGroup(WGroup* pGroup, INT_PTR index) {
  if (!pGroup) return;
  CObArray& groups = SideArray(pGroup->m_nSide);
  if (index < 0 || index >= groups.GetSize())
    groups.Add(pGroup);
  else
    groups.InsertAt(index, pGroup);
}

// Returns the index the group had, or -1 when neither side holds it. The group itself is not
// deleted.
INT_PTR WRollupManager::RemoveGroup(WGroup* pGroup) {
  if (!pGroup) return -1;
  // The array of its side first; a group whose side changed while it was
  // held is found in the other.
  CObArray& own = SideArray(pGroup->m_nSide);
  CObArray& other = &own == &m_leftGroups ? m_rightGroups : m_leftGroups;
  for (CObArray* groups : {&own, &other}) {
    INT_PTR at = IndexOf(*groups, pGroup);
    if (at >= 0) {
      groups->RemoveAt(at);
      return at;
    }
  }
  return -1;
}

WGroup* WRollupManager::FindExpandedDockedGroup(int nSide) const {
  // SideArray is not const, hence the cast; the array is only read here. The search runs from the
  // end, where ShowRollup puts the group shown last.
  const CObArray& groups = const_cast<WRollupManager*>(this)->SideArray(nSide);
  for (INT_PTR i = groups.GetUpperBound(); i >= 0; --i) {
    auto* group = static_cast<WGroup*>(groups.GetAt(i));
    if (group->m_bDocked && !group->m_bCollapsed) return group;
  }
  return nullptr;
}

// Changes visibility alone: m_bOpen stays, so the groups still count as open while hidden.
void WRollupManager::HideAllGroups() {
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups))
      if (group->m_hWnd) group->ShowWindow(SW_HIDE);
}

// Shows each group that has a window, including one that was hidden before HideAllGroups was
// called.
void WRollupManager::ShowAllGroups() {
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups))
      if (group->m_hWnd) group->ShowWindow(SW_SHOWNA);
}

// Works on open groups. Each group is checked once more between the two commands, because
// collapsing it may already have removed it.
void WRollupManager::CloseAllGroups(BOOL bCollapse) {
  for (WGroup* group : Snapshot(m_leftGroups)) {
    if (!IsManagedGroup(group) || !group->m_bOpen) continue;
    if (bCollapse && !group->m_bCollapsed) SendCommand(group, ID_GROUP_COLLAPSE);
    if (IsManagedGroup(group)) SendCommand(group, ID_GROUP_CLOSE);
  }
  for (WGroup* group : Snapshot(m_rightGroups)) {
    if (!IsManagedGroup(group) || !group->m_bOpen) continue;
    if (bCollapse) SendCommand(group, ID_GROUP_COLLAPSE);
    if (IsManagedGroup(group)) SendCommand(group, ID_GROUP_CLOSE);
  }
}

void WRollupManager::DockAllGroups(BOOL bCollapse) {
  std::vector<WGroup*> all = Snapshot(m_leftGroups);
  for (WGroup* group : Snapshot(m_rightGroups)) all.push_back(group);
  // Nothing is sent in this loop, so no group can vanish and no check is needed.
  for (WGroup* group : all) {
    group->m_bDocked = TRUE;
    if (bCollapse) group->m_bCollapsed = TRUE;
  }
  // With bCollapse the work ends at the flags; no window is moved or resized here.
  if (bCollapse) return;
  // Two passes, so that the groups have been told to collapse before any column is laid out from
  // their final state.
  for (WGroup* group : all)
    if (IsManagedGroup(group) && !group->m_bCollapsed) SendCommand(group, ID_GROUP_COLLAPSE);
  for (WGroup* group : all)
    if (IsManagedGroup(group) && group->m_bOpen) LayoutColumn(group);
}

// Unlike the destructor, this takes each group out of its array before deleting it and sends no
// WM_CLOSE. Menu entries stay; they hold ids, so looking up their group's name then gives an empty
// text.
void WRollupManager::DestroyAllGroups() {
  for (CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
    while (!groups->IsEmpty()) {
      auto* group = static_cast<WGroup*>(groups->GetAt(groups->GetUpperBound()));
      groups->RemoveAt(groups->GetUpperBound());
      group->m_bDestroyKept = TRUE;
      delete group;
    }
  }
}

void WRollupManager::ReopenAllRollups(BOOL bActivate) {
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
    std::vector<WGroup*> list = Snapshot(*groups);
    // Runs from the last group to the first, checking each one because reopening an earlier one
    // may have removed it.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      WGroup* group = *it;
      if (!IsManagedGroup(group)) continue;
      WRollup* rollup = group->GetCurrentOrFirst();
      if (!rollup) continue;
      // A rollup without a window is not opened here; its command goes to the command target, so
      // that the application can open it itself.
      if (rollup->m_hWnd)
        OpenRollup(group, rollup, bActivate, 0);
      else
        SendCommand(m_pCommandTarget, UINT(rollup->m_nCommandId));
    }
  }
}

// Looks at the current rollup of each group, not at the group's own open flag.
BOOL WRollupManager::AnyRollupOpen() const {
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups))
      if (group->m_pCurrent && group->m_pCurrent->m_bOpen) return TRUE;
  return FALSE;
}

// TRUE means that the message was used as dialog input, such as Tab or Enter, and must not be
// dispatched again. The walk stops right there, so groups that the message may have destroyed are
// not visited.
BOOL WRollupManager::PreTranslateRollupMessage(MSG* pMsg) {
  if (!pMsg) return FALSE;
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups)) {
      WRollup* current = group->m_pCurrent;
      if (current && current->m_bOpen && current->m_hWnd && ::IsDialogMessageA(current->m_hWnd, pMsg)) return TRUE;
    }
  return FALSE;
}

// Saves flags alone. Pair each call with one RestoreGroupOpenStates.
void WRollupManager::SaveGroupOpenStates() {
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups)) group->m_bSavedOpen = group->m_bOpen;
}

void WRollupManager::RestoreGroupOpenStates() {
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups)) {
      // The saved flag is cleared after use, so a second restore without a save in between marks
      // the groups as not open. No window is shown or hidden.
      group->m_bOpen = group->m_bSavedOpen;
      group->m_bSavedOpen = FALSE;
    }
}

void WRollupManager::RestoreGroupCollapsedStates() {
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups)) {
      // The saved flag falls back to TRUE, so restoring twice in a row leaves the groups marked
      // collapsed. Windows follow at their next layout.
      group->m_bCollapsed = group->m_bSavedCollapsed;
      group->m_bSavedCollapsed = TRUE;
    }
}

// ---------------------------------------------------------------------------
// Layout and frame

void WRollupManager::SetDockRect(const RECT& rcClient) {
  // Takes the frame's client coordinates and stores screen coordinates. Without a frame window the
  // rectangle is stored as given.
  m_dockRect = rcClient;
  if (m_pFrame && m_pFrame->m_hWnd) m_pFrame->ClientToScreen(&m_dockRect);
}

void WRollupManager::GetDockRect(RECT* pRect) const {
  if (pRect) *pRect = m_dockRect;
}

// Sizes pGroup to its caption strip if it is collapsed, then restacks the open docked groups on
// its side. A floating group may be passed as well: it is resized if collapsed but gets no place
// in the column.
void WRollupManager::LayoutColumn(WGroup* pGroup) {
  if (!pGroup || !pGroup->m_hWnd) return;
  // The shared caption rectangle, or before any caption was painted the
  // one this group's first paint will give.
  const RECT caption = GroupCaptionRectFor(pGroup->m_hWnd);
  const int stripWidth = caption.right - caption.left;
  const int stripHeight = caption.bottom - caption.top;
  if (pGroup->m_bCollapsed) {
    RECT r;
    pGroup->GetWindowRect(&r);
    // A docked strip takes the common caption width, while a floating one keeps its own width and
    // loses just its height.
    const int width = pGroup->m_bDocked ? stripWidth : int(r.right - r.left);
    pGroup->SetWindowPos(nullptr, 0, 0, width, stripHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Measures the dock area on first need. With reposQuery, RepositionBars works out the space the
  // bars leave free without moving them.
  if (::IsRectEmpty(&m_dockRect) && m_pFrame && m_pFrame->m_hWnd) {
    RECT free;
    m_pFrame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &free);
    SetDockRect(free);
  }
  const bool left = (pGroup->m_nSide & 0xFF) == kGroupSideLeft;
  RECT own;
  // Read after the resize above, because on the right side x depends on the final width: a dock
  // edge at 1000 and a width of 150 give 850.
  pGroup->GetWindowRect(&own);
  int x = left ? m_dockRect.left : m_dockRect.right - (own.right - own.left);
  int y = m_dockRect.top;
  WGroup* expanded = FindExpandedDockedGroup(pGroup->m_nSide);
  for (WGroup* group : Snapshot(SideArray(pGroup->m_nSide))) {
    if (!group->m_bOpen || !group->m_bDocked || !group->m_hWnd) continue;
    RECT r;
    group->GetWindowRect(&r);
    if (group->m_bCollapsed) {
      // Strips on the right are aligned by their own width, not by pGroup's: with an edge at 1000
      // and a strip of 120 they start at 880.
      const int at = left ? x : m_dockRect.right - stripWidth;
      group->SetWindowPos(nullptr, at, y, stripWidth, stripHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      // The expanded group keeps its horizontal position and moves vertically alone.
      const int at = group == expanded ? int(r.left) : x;
      group->SetWindowPos(nullptr, at, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Steps by the rectangle's bottom, which includes its top margin. A caption of (2,2)-(122,20)
    // gives strips 18 high, set 20 apart. An expanded group takes the same step, so it should come
    // last in the column, where ShowRollup puts it.
    y += caption.bottom;
  }
}

// Groups without a window get the new parent too. The dock rectangle is not measured anew;
// AttachToFrame does that through ResetLayout.
void WRollupManager::SetFrame(CWnd* pFrame) {
  m_pFrame = pFrame;
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups)) {
      group->m_pParentWnd = pFrame;
      if (group->m_hWnd) Reparent(group->m_hWnd, AfxGetSafeHwnd(pFrame));
    }
}

// Each group has its own copy of the target, so changing the manager's member alone would not
// reach them.
void WRollupManager::SetCommandTarget(CWnd* pTarget) {
  m_pCommandTarget = pTarget;
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups})
    for (WGroup* group : Snapshot(*groups)) group->m_pCommandTarget = pTarget;
}

// Measures the dock area anew even if one is known, then reopens the groups marked open under the
// present frame.
void WRollupManager::ResetLayout() {
  if (m_pFrame && m_pFrame->m_hWnd) {
    RECT free;
    m_pFrame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &free);
    SetDockRect(free);
  }
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
    for (WGroup* group : Snapshot(*groups)) {
      if (!IsManagedGroup(group) || !group->m_bOpen) continue;
      WRollup* rollup = group->GetCurrentOrFirst();
      // Marked not open, the group makes its window again in the open step.
      if (!group->m_hWnd) group->m_bOpen = FALSE;
      const bool expanded = !group->m_bCollapsed;
      // An expanded group is marked collapsed and then opened with bActivate set, so that
      // OpenRollup goes on to activate its rollup. A group that was collapsed already is opened
      // without activation.
      if (expanded) {
        group->m_bCollapsed = TRUE;
        // With its window gone the rollup no longer counts as open. The test below then sends its
        // command to the application instead of opening it here.
        if (rollup && !rollup->m_hWnd) rollup->m_bOpen = FALSE;
      }
      if (!expanded || (rollup && rollup->m_bOpen))
        OpenRollup(group, rollup, expanded, 0);
      else if (rollup)
        SendCommand(m_pCommandTarget, UINT(rollup->m_nCommandId));
    }
  }
}

// The order matters: ResetLayout measures the new frame and sends commands to the new target. A
// null pFrame keeps the old frame, but the target is replaced even then, by null if both arguments
// are null.
void WRollupManager::AttachToFrame(CWnd* pFrame, CWnd* pCommandTarget) {
  if (pFrame) SetFrame(pFrame);
  SetCommandTarget(pCommandTarget ? pCommandTarget : pFrame);
  ResetLayout();
}

void WRollupManager::OnFrameMoved() {
  if (!m_pFrame || !m_pFrame->m_hWnd) return;
  // In an MFC frame this pane is the view area that the bars leave free.
  HWND pane = ::GetDlgItem(m_pFrame->m_hWnd, int(AFX_IDW_PANE_FIRST));
  if (!pane) return;
  RECT rc;
  ::GetClientRect(pane, &rc);
  // In the frame's client coordinates, as OnFrameMovedTo takes it.
  ::MapWindowPoints(pane, m_pFrame->m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
  OnFrameMovedTo(rc);
}

// Docked groups are laid out anew; floating ones move along with the dock area's top left corner.
void WRollupManager::OnFrameMovedTo(const RECT& rcClient) {
  RECT rc = rcClient;
  if (m_pFrame && m_pFrame->m_hWnd) m_pFrame->ClientToScreen(&rc);
  // Compared in screen coordinates, so moving the frame counts as a change even when its client
  // size stays the same.
  if (::EqualRect(&rc, &m_dockRect)) return;
  // Before any dock rectangle there is nothing the groups moved with.
  const bool had = !::IsRectEmpty(&m_dockRect);
  // If the area goes from (100,100) to (130,90), dx is 30 and dy is -10, and a floating group at
  // (500,300) moves to (530,290).
  const int dx = had ? int(rc.left - m_dockRect.left) : 0;
  const int dy = had ? int(rc.top - m_dockRect.top) : 0;
  // Stored before the loop, because LayoutColumn places the docked groups from it.
  m_dockRect = rc;
  const int screenWidth = GetSystemMetrics(SM_CXFULLSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYFULLSCREEN);
  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
    for (WGroup* group : Snapshot(*groups)) {
      if (!IsManagedGroup(group) || !group->m_bOpen || !group->m_hWnd) continue;
      if (group->m_bDocked) {
        LayoutColumn(group);
        continue;
      }
      RECT r;
      group->GetWindowRect(&r);
      const int width = r.right - r.left, height = r.bottom - r.top;
      int x = r.left + dx, y = r.top + dy;
      // With a width of 300 on a 1024 wide screen, x 900 becomes 724. The tests against 0 come
      // last, so a group larger than the screen keeps its top left corner visible.
      if (x + width > screenWidth) x = screenWidth - width;
      if (y + height > screenHeight) y = screenHeight - height;
      if (x < 0) x = 0;
      if (y < 0) y = 0;
      group->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

// ---------------------------------------------------------------------------
// Menu and names

BOOL WRollupManager::AddRollups(const RollupDescriptor* rows, int count, int nFirstMenuId, int nMenuValue) {
  // Adds one rollup per row and makes its group when needed. No window is created here.
  SetMenuIds(nFirstMenuId, nMenuValue);
  for (int i = 0; rows && i < count; ++i) {
    const RollupDescriptor& row = rows[i];
    // Rows with the same group id share a group, the first of them creating it. Id -1 skips the
    // search, so each such row gets a group of its own.
    WGroup* group = row.groupId == -1 ? nullptr : FindGroup(row.groupId);
    if (!group) {
      WGroupRecord record{this, m_pFrame, row.groupId, row.captionStringId, TRUE, row.docked,
                          row.option2, row.groupId == -1 ? 1 : row.option1, row.side & 0xFF};
      group = new WGroup(record);
      CString caption;
      // A missing caption text leaves the caption empty, and BuildRollupMenu then makes up a
      // label. Captions are cut to 127 characters.
      if (row.captionStringId && AfxLoadStringResource(UINT(row.captionStringId), caption))
        group->m_strCaption = caption.Left(127);
      // Must come before AddGroup, which picks the left or right array by it.
      group->m_nSide = BYTE(row.side & 0xFF);
      group->m_pCommandTarget = m_pCommandTarget;
      AddGroup(group, -1);
    }
    auto* rollup = new WRollup(group, row.rollupId, row.templateId, row.commandId, row.helpId, 0, row.sizable,
                               row.keepFocus);
    // Set before the rollup has a window, so the callback sees its messages from creation on.
    rollup->m_pfnCallback = row.callback;
    AppendRollup(group, rollup);
  }
  return TRUE;
}

// Rebuilds the entry list and the menu items together. A null hMenu rebuilds the list alone.
BOOL WRollupManager::BuildRollupMenu(HMENU hMenu) {
  for (INT_PTR i = 0; i < m_menuEntries.GetSize(); ++i) {
    auto* entry = static_cast<RollupMenuEntry*>(m_menuEntries.GetAt(i));
    // Removed by the id stored in the entry, because SetMenuIds may have changed the first id
    // since the menu was built.
    if (hMenu) ::RemoveMenu(hMenu, entry->m_nMenuId, MF_BYCOMMAND);
    delete entry;
  }
  m_menuEntries.RemoveAll();
  // Takes out the placeholder that an earlier build without entries left under the first id.
  if (hMenu) ::RemoveMenu(hMenu, UINT(m_firstMenuId), MF_BYCOMMAND);

  for (const CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
    for (WGroup* group : Snapshot(*groups)) {
      // Groups with a single rollup, or none, are not listed.
      if (group->GetRollupCount() < 2) continue;
      CString label = group->m_strCaption;
      if (label.IsEmpty()) {
        CString name;
        if (MakeUniqueGroupName(name)) {
          label = name;
          SetTitle(name);
        }
      }
      auto* entry = new RollupMenuEntry;
      // Ids follow the order of the entries: a first id of 5000 gives 5000, 5001 and so on. The
      // application must keep that range free.
      entry->m_nMenuId = UINT(m_firstMenuId + int(m_menuEntries.GetSize()));
      if (WRollup* rollup = group->GetCurrentOrFirst()) {
        // Ids are stored instead of pointers, so an entry does no harm when its rollup is gone
        // before the next build.
        entry->m_nRollupId = rollup->m_nRollupId;
        entry->m_nRollupCommand = rollup->m_nCommandId;
      }
      m_menuEntries.Add(entry);
      if (hMenu) ::AppendMenuA(hMenu, MF_STRING, entry->m_nMenuId, label);
    }
  }
  if (m_menuEntries.IsEmpty()) {
    // The placeholder has no entry behind it, so looking up its id gives 0 or an empty text.
    if (hMenu) ::AppendMenuA(hMenu, MF_STRING, UINT(m_firstMenuId), LibraryText(kRollupMenuEmptyText));
    return FALSE;
  }
  return TRUE;
}

namespace {

const RollupMenuEntry* FindEntry(const CObArray& entries, UINT nMenuId) {
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    auto* entry = static_cast<const RollupMenuEntry*>(entries.GetAt(i));
    if (entry->m_nMenuId == nMenuId) return entry;
  }
  return nullptr;
}

}  // namespace

// 0 means that no entry has this menu id, or that the rollup has no command.
int WRollupManager::FindMenuRollupCommand(UINT nMenuId) const {
  const RollupMenuEntry* entry = FindEntry(m_menuEntries, nMenuId);
  return entry ? entry->m_nRollupCommand : 0;
}

int WRollupManager::FindMenuRollupId(UINT nMenuId) const {
  const RollupMenuEntry* entry = FindEntry(m_menuEntries, nMenuId);
  return entry ? entry->m_nRollupId : 0;
}

CString WRollupManager::GetMenuGroupName(UINT nMenuId) const {
  const RollupMenuEntry* entry = FindEntry(m_menuEntries, nMenuId);
  if (!entry) return CString();
  WGroup* group = nullptr;
  // Reads the caption of the group that holds the rollup now, so it follows a rollup that has
  // changed groups since the build.
  return FindRollup(entry->m_nRollupId, &group) ? group->m_strCaption : CString();
}

// Tries the base text with 1, 2, 3 and so on: when "Tools 1" and "Tools 3" are in use, the result
// is "Tools 2".
BOOL WRollupManager::MakeUniqueGroupName(CString& strName) const {
  const CString base = LibraryText(kRollupGroupBaseText);
  // The search ends at the first number that reports failure: with every
  // candidate taken (captions compared on 30 characters can cover whole
  // ranges of numbers) it would not end otherwise.
  for (int n = 1;; ++n) {
    CString candidate;
    candidate.Format("%s %d", static_cast<LPCSTR>(base), n);
    bool taken = false;
    for (const CObArray* groups : {&m_leftGroups, &m_rightGroups}) {
      for (INT_PTR i = 0; i < groups->GetSize() && !taken; ++i) {
        const CString& caption = static_cast<WGroup*>(groups->GetAt(i))->m_strCaption;
        // Case matters in this comparison, and empty captions do not block a number. Differences
        // beyond the compared length are not seen, so a long base text can make distinct numbers
        // look taken.
        taken = !caption.IsEmpty() && std::strncmp(caption, candidate, kGroupNameCompareLength) == 0;
      }
    }
    // strName is written on failure too, so the caller must go by the return value.
    if (!taken || n > kMaxGroupNameNumber) {
      strName = candidate;
      return n <= kMaxGroupNameNumber;
    }
  }
}
