// WGroup: the window that holds rollups.  It shows one rollup at a time
// below a caption it paints itself, with three caption buttons (stay open,
// roll up or down, close), and beside it a tree of its rollups.  A group
// floats over the frame or is docked in the left or right column that the
// rollup manager lays out.  The window is a modeless dialog of the group
// template, with the frame as parent.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/obarray.h"
#include "suite/ui/grouptree.h"
#include "suite/ui/wdialog.h"

class WRollup;
class WRollupManager;

// The values the record constructor takes, in its order.
struct WGroupRecord {
  WRollupManager* pManager;
  CWnd* pParent;
  int nGroupId;
  int nCaptionStringId;
  BOOL bCollapsed;
  BOOL bDocked;
  int nOption2;
  int nOption1;
  int nSide;
};

// Dock sides of a group: 1 the left column, anything else the right one.
constexpr int kGroupSideLeft = 1;
constexpr int kGroupSideRight = 2;
// The tree's control id in the group template.
constexpr UINT kGroupTreeId = 101;
// The group window's template.
constexpr UINT kGroupTemplateId = 0x54CE;

class WGroup : public WDialog {
  DECLARE_SERIAL(WGroup)

 public:
  // No manager, parent or command target; id 0; floating, collapsed, tree
  // shown, stays open, deletes kept rollups; first option word 1; side 1.
  WGroup();
  // The parent is also the command target; the caption is loaded from the
  // current resource handle (at most 127 characters).
  WGroup(WRollupManager* pManager, CWnd* pParent, int nGroupId, int nCaptionStringId, BOOL bCollapsed, BOOL bDocked,
         int nOption2, int nOption1, int nSide);
  // The same without loading the caption.
  explicit WGroup(const WGroupRecord& record);
  ~WGroup() override;

  void Serialize(CArchive& ar) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

  // Makes the window when the group is not open; 1 when it exists.
  BOOL EnsureWindow();
  // Makes (when needed) and shows the rollup as the current one, fits the
  // group around it and gives it the focus.
  void ActivateRollup(WRollup* pRollup, LPARAM initValue);
  void FitToRollup(WRollup* pRollup);
  // Collapse to the caption strip (bAtOnce: no animation); expand
  // (command 53256; 0 when a rollup refused).
  void Collapse(BOOL bAtOnce);
  BOOL Expand();
  // Commands 53255 (0 when a rollup refused), 53258 and 53264.
  BOOL CloseGroup();
  void Dock();
  void TearOff();

  void AddRollup(WRollup* pRollup);
  void RemoveRollup(WRollup* pRollup);
  void TakeRollupsFrom(WGroup* pOther);
  // Run on the target with the source: every rollup of the source moves here.
  void MergeInto(WGroup* pSource);
  // A kept rollup of the other group moves here (the other group lets it
  // go); the others are copied.
  void CopyFrom(WGroup& other);
  // 1 when no rollup refuses WM_ROLLUP_MAYCLOSE (kept ones only when asked).
  BOOL AskRollupsToClose(BOOL bIncludeKept);
  void AnimateHeight(int nHeight);
  void FillTree();

  // The window rectangle of a client rectangle (the group's own frame and
  // caption strip).
  void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);
  // Command 53257: asks the current rollup, closes it and collapses with
  // animation; 0 when the rollup refused.
  BOOL CollapseCommand();
  // The context menu as it is shown now: the loaded menu (the caller
  // destroys it) and its popup in *pPopup; null when the menu is missing.
  HMENU BuildContextMenu(HMENU* pPopup);

  // The caption's text: the current rollup's title, preceded by the group's
  // name and the joining text when the group holds several rollups and the
  // tree does not show them (hidden, or the group collapsed); the group's
  // name alone without a current rollup.
  CString GetCaptionText() const;

  INT_PTR GetRollupCount() const { return m_rollups.GetSize(); }
  WRollup* GetRollup(INT_PTR index) const;
  // The current rollup, else the first one, else null.
  WRollup* GetCurrentOrFirst() const;

  // Shared by all groups: caption bitmaps, font and the caption rectangle
  // (window coordinates of the first caption painted, widened by the
  // border plus 1).  Made by the first constructor; the manager's
  // destructor frees them.
  static void CreateSharedResources();
  static void FreeSharedResources();
  static HFONT GetCaptionFont();
  static RECT GetCaptionRect();

  WRollupManager* m_pManager;
  CObArray m_rollups;
  WRollup* m_pCurrent;
  CString m_strCaption;
  int m_nGroupId;
  int m_nCaptionStringId;
  BOOL m_bOpen;
  BOOL m_bSavedOpen;
  int m_nOption1;
  BOOL m_bCollapsed;
  BOOL m_bSavedCollapsed;
  int m_nOption2;
  BOOL m_bDraggingGroup;
  BOOL m_bDraggingRollup;  // while the window is made: take m_rcClient's position
  BOOL m_bDocked;
  BOOL m_bShowTree;
  BOOL m_bStayOpen;
  BYTE m_nSide;
  RECT m_rcLastClient;
  BOOL m_bDestroyKept;
  CWnd* m_pCommandTarget;
  RECT m_rcClient;
  RECT m_rcRestore;
  WGroupTree m_tree;
  BOOL m_bActive;
  BOOL m_pressed[5];  // roll up, roll down, close, rollup list, stay open
  BOOL m_shown[5];
  WRollup* m_pDragRollup;
  HTREEITEM m_hDragItem;

 protected:
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg LRESULT OnNcHitTestMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcCalcSizeMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcPaintMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcActivateMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcLButtonDownMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcLButtonDblClkMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetMinMaxInfoMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSysCommandMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnActivateMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHelpMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnGroupCommand(UINT nID);
  afx_msg void OnTreeSelChanged(NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnTreeBeginDrag(NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnTreeBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnTreeEndLabelEdit(NMHDR* pNotify, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  static BOOL HasWindow(const CWnd* pWnd);
  BOOL TreeExists() const;
  INT_PTR IndexOf(const WRollup* pRollup) const;
  // The rollup's parent (and its window's) becomes this group.
  void AdoptRollup(WRollup* pRollup);
  // Command 53255 to every open rollup with a window (kept ones destroyed).
  void CloseRollupWindows();
  void RepaintCaption();
  // m_rcRestore from the window, in the frame's client coordinates.
  void SaveRestoreRect();
  void MoveToColumnEnd(WGroup* pGroup);
  // A new floating group of this one's manager and side, its window made
  // at the screen point (tear-off and drop).
  WGroup* MakeGroupFor(POINT screenPos);
  void MoveRollupTo(WRollup* pRollup, WGroup* pTarget, BOOL bOpenThere);
  WGroup* GroupAtPoint(POINT screen) const;
  HCURSOR DragCursor(POINT screen) const;
  void ClearPressed();
  void AdoptReadRollups(int nCurrentId);
};
