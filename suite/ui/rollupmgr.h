// WRollupManager: owns the rollup groups of one frame.  The application
// creates, finds, shows and sizes rollups through it by their rollup ids.
// Groups float over the frame or are docked in two columns along the left
// and right edges of the frame's client area; in each column only the last
// docked group is expanded.  The manager is a document for archive storage
// only: Serialize writes and reads the whole arrangement.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/document.h"
#include "platform/mfc/obarray.h"
#include "platform/mfc/wnd.h"
#include "suite/ui/group.h"
#include "suite/ui/rollup.h"

// Texts of the resource library: the base word of made-up group names
// ("%s %d"), and the rollup menu's only item when no group holds two rollups.
constexpr UINT kRollupGroupBaseText = 21552;
constexpr UINT kRollupMenuEmptyText = 53297;
// Made-up group names: captions are compared on this many characters, and a
// name whose number is larger than the last one is reported as a failure.
constexpr int kGroupNameCompareLength = 30;
constexpr int kMaxGroupNameNumber = 200;

// One entry the rollup menu added: its command id, and the rollup id and
// command id of the group's current rollup.
class RollupMenuEntry : public CObject {
 public:
  UINT m_nMenuId = 0;
  int m_nRollupId = 0;
  int m_nRollupCommand = 0;
};

// A table row from which AddRollups makes a rollup.
struct RollupDescriptor {
  int groupId;  // -1: a new group without id
  int captionStringId;
  BOOL docked;
  int option1;
  BOOL sizable;
  BOOL keepFocus;
  int side;  // low byte: 1 left column, otherwise right
  int option2;
  int rollupId;
  int templateId;
  int commandId;
  int helpId;
  RollupCallback callback;
};

class WRollupManager : public CDocument {
  DECLARE_DYNCREATE(WRollupManager)

 public:
  WRollupManager();
  // The frame is both the groups' parent and the command target.
  explicit WRollupManager(CWnd* pFrame);
  ~WRollupManager() override;

  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCSTR lpszPathName) override;
  virtual BOOL SetMenuIds(int nFirstMenuId, int nMenuValue);

  // Rollups by id (left column first, each group's rollups in order).
  WRollup* ShowRollup(int nRollupId, BOOL bActivate, LPARAM initValue, BOOL bPlace, int x, int y);
  WRollup* FindRollup(int nRollupId) const;
  // The rollup and the group that holds it; null when none.
  WRollup* FindRollup(int nRollupId, WGroup** ppGroup) const;
  BOOL GetRollupState(int nRollupId) const;
  BOOL IsRollupClosed(int nRollupId) const;
  HWND GetRollupWindow(int nRollupId) const;
  BOOL PostToRollup(int nRollupId, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT SendToRollup(int nRollupId, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL AttachRollup(WRollup* pRollup, int nGroupId);
  // Takes the rollup out of its group (the group's RemoveRollup); its
  // window, when it has one, becomes a child of the frame.  0 when no
  // group holds the rollup id.
  BOOL DetachRollup(int nRollupId);
  BOOL RefitRollup(int nRollupId);
  // Sizes (never moves) the rollup's window; 0 when missing or windowless.
  BOOL ResizeRollup(int nRollupId, int x, int y, int cx, int cy);
  BOOL SetRollupRect(int nRollupId, const RECT& rect);
  BOOL GetRollupRect(int nRollupId, RECT* pRect) const;
  BOOL SetRollupInitialRect(int nRollupId, const RECT& rect);
  void* GetRollupItem(int nRollupId, INT_PTR index) const;
  BOOL SetRollupItem(int nRollupId, INT_PTR index, void* value);
  struct CallbackPair {
    int nRollupId;
    RollupCallback callback;
  };
  void SetRollupCallbacks(const CallbackPair* pairs, int count);
  WRollup* SetRollupBusy(int nRollupId, BOOL bBusy);
  BOOL GetRollupBusy(int nRollupId) const;
  int GetRollupHelpIdByWindow(HWND hWnd) const;
  int GetRollupIdByWindow(HWND hWnd) const;
  void* GetRollupItemByWindow(HWND hWnd, INT_PTR index) const;
  BOOL SetRollupItemByWindow(HWND hWnd, INT_PTR index, void* value);
  BOOL IsRollupGroupPinned(int nRollupId) const;

  // Groups.
  WGroup* FindGroup(int nGroupId) const;
  WGroup* IsManagedGroup(const WGroup* pGroup) const;
  void AddGroup(WGroup* pGroup, INT_PTR index);
  INT_PTR RemoveGroup(WGroup* pGroup);
  WGroup* FindExpandedDockedGroup(int nSide) const;
  void HideAllGroups();
  void ShowAllGroups();
  void CloseAllGroups(BOOL bCollapse);
  void DockAllGroups(BOOL bCollapse);
  void DestroyAllGroups();
  void ReopenAllRollups(BOOL bActivate);
  BOOL AnyRollupOpen() const;
  BOOL PreTranslateRollupMessage(MSG* pMsg);
  void SaveGroupOpenStates();
  void RestoreGroupOpenStates();
  void RestoreGroupCollapsedStates();
  // The open step: makes the group's window, shows it and activates the
  // rollup in it; null when the group window cannot be made.
  WRollup* OpenRollup(WGroup* pGroup, WRollup* pRollup, BOOL bActivate, LPARAM initValue);

  // Layout and frame.
  void SetDockRect(const RECT& rcClient);
  void GetDockRect(RECT* pRect) const;
  void LayoutColumn(WGroup* pGroup);
  void SetFrame(CWnd* pFrame);
  void SetCommandTarget(CWnd* pTarget);
  CWnd* GetFrame() const { return m_pFrame; }
  CWnd* GetCommandTarget() const { return m_pCommandTarget; }
  void ResetLayout();
  void AttachToFrame(CWnd* pFrame, CWnd* pCommandTarget);
  void OnFrameMoved();
  void OnFrameMovedTo(const RECT& rcClient);

  // Menu and names.
  BOOL AddRollups(const RollupDescriptor* rows, int count, int nFirstMenuId, int nMenuValue);
  BOOL BuildRollupMenu(HMENU hMenu);
  int FindMenuRollupCommand(UINT nMenuId) const;
  int FindMenuRollupId(UINT nMenuId) const;
  CString GetMenuGroupName(UINT nMenuId) const;
  BOOL MakeUniqueGroupName(CString& strName) const;

  CObArray m_leftGroups;
  CObArray m_rightGroups;
  CObArray m_menuEntries;
  RECT m_dockRect;
  int m_firstMenuId;
  int m_menuValue;
  int m_restoreMode;
  CWnd* m_pFrame;
  CWnd* m_pCommandTarget;

 protected:
  // The array that holds groups of the side.
  CObArray& SideArray(int nSide);
};
