// The check-box tree: a wrapper object that subclasses an existing
// "SysTreeView32" control and turns its items into check boxes with three
// states (0 unchecked, 1 checked, 2 partly checked).  Every item shows a
// state picture; a click on it, or Space on the selected item, toggles the
// item, gives its whole subtree the same state and recomputes every
// ancestor from its children.  The press shows a pushed picture while the
// button or Space is held; each toggle sends the parent WM_COMMAND
// (MAKEWPARAM(tree id, 1), tree window).
//
// State pictures, in the item's state-image bits (0xF000) as index << 12:
// unchecked 1 (pushed 4), checked 2 (5), partly checked 3 (6).  Pictures 1
// and 4 read as unchecked, 2 and 5 as checked, anything else (no picture
// included) as partly checked.
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/mfc/wnd.h"

// The state pictures' bitmap in the resource library: 15 x 15 cells on
// blue, shared with the toolbar customize list: none, none, unchecked,
// checked, partly checked, then the three pushed.
#define CHECKTREE_BITMAP 0x542C

class WCheckTree : public CWnd {
  DECLARE_DYNAMIC(WCheckTree)

 public:
  WCheckTree() = default;
  ~WCheckTree() override;

  // The wrapper of a tree window, null when it has none.
  static WCheckTree* FromTree(HWND tree);

  // Loads the state pictures and gives them to the tree (TVSIL_STATE);
  // without them items show no picture and read as partly checked.
  void InstallStateImages();
  void SetAutoDelete(BOOL flag) { m_autoDelete = flag; }

  // Unchecked or partly checked becomes checked, checked unchecked.
  void ToggleItem(HTREEITEM item);
  // The item's normal picture for the state, the same for every descendant
  // (depth first), then each ancestor recomputed from the nearest up; 0.
  int SetItemState(HTREEITEM item, int state);
  int GetItemState(HTREEITEM item) const;
  // The state of the first item with that text (FindItemByText), 2 when
  // none has it.
  int GetStateByText(LPCSTR text) const;
  // Every root's subtree depth first: the first item whose text equals the
  // given one in its first 63 characters; null when none.
  HTREEITEM FindItemByText(LPCSTR text) const;
  // Inserts with the picture of state 0 or 1 (any other state: no picture)
  // and recomputes the new item's ancestors; the new item or null.
  HTREEITEM InsertItem(const TVINSERTSTRUCTA* insert, int state);
  // From the children: partly checked when any is checked or partly and any
  // is unchecked or partly; checked when all are; unchecked when none is.
  // An item without children keeps its picture.
  void RecomputeItem(HTREEITEM item);
  // Sets the picture of the state (pushed or not) and repaints the row.
  void SetStatePicture(HTREEITEM item, int state, BOOL pushed);
  // Whether (x, y) is on an item's state picture: with checkOnly, on the
  // given item's; otherwise stores the item hit.
  BOOL HitStatePicture(int x, int y, BOOL checkOnly, HTREEITEM* item) const;
  void NotifyParent(int code);

  BOOL IsPressing() const { return m_mousePress || m_keyPress; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  BOOL BeginPress(int x, int y);
  HTREEITEM Next(HTREEITEM item, UINT code) const;

  HIMAGELIST m_images = nullptr;
  int m_mousePress = 0;
  int m_pressedLook = 0;
  int m_keyPress = 0;
  HTREEITEM m_pressed = nullptr;
  BOOL m_autoDelete = FALSE;
};

// Plain entry points: the tree is the window itself for id -1, else the
// dialog item of that id.  On a tree without a wrapper each does nothing
// and answers 0.

// Makes the wrapper, subclasses the tree, installs the pictures and sets
// auto delete; 1, or 0 when there is no such tree or it has a wrapper.
BOOL TreeAttach(HWND window, int id);
BOOL TreeToggleItem(HWND window, int id, HTREEITEM item);
int TreeSetItemState(HWND window, int id, HTREEITEM item, int state);
int TreeGetCheckState(HWND window, int id, HTREEITEM item);
int TreeGetStateByText(HWND window, int id, LPCSTR text);
HTREEITEM TreeInsertItem(HWND window, int id, const TVINSERTSTRUCTA* insert, int state);
