// Tool items: the small window-less objects a WHalvoToolBar shows, one per
// tool.  Each knows its command ids (one for the horizontal and one for the
// vertical form of its bar), its image cell, its rectangle in the bar's
// client area, how to draw itself and how to answer the mouse.  Items are
// made by the creators of the application's tool table, initialised for a
// bar by ToolbarInitTool, placed by the bar's layout and deleted by the bar
// through their own Delete.
//
// The family, root first:
//   WBareToolItem       ids, images, orientation and bar only
//   WToolItem           + position and enabled flag (an inert item)
//   WToolSeparator      a 7 x 21 gap
//   WToolButton         the push button (press state, check state)
//     WToolCheckButton  toggles its check on release
//     WToolRadioButton  acts only while not checked
//     WToolFlyoutButton opens its flyout at once
//       WToolCurrentFlyoutButton  shows and runs the last tool chosen from
//                                 its flyout; held 250 ms opens the flyout
//     WToolMenuButton   drops a popup menu
//     WToolNamedButton  a tool named by category and tool name
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/user/winuser.h"

class WHalvoToolBar;

// Command update check states (SetCheck) and the press states of buttons.
enum : int { TOOL_CHECK_NONE = 0, TOOL_CHECK_CHECKED = 1, TOOL_CHECK_MIXED = 2 };
enum : DWORD { TOOL_PRESS_UP = 1, TOOL_PRESS_DOWN = 2 };

class WBareToolItem {
 public:
  WBareToolItem() = default;
  WBareToolItem(const WBareToolItem&) = delete;
  WBareToolItem& operator=(const WBareToolItem&) = delete;

  // The operations, in the order every class keeps.
  // Frees the object (items are never deleted any other way).
  virtual void Delete();
  // Stores the ids (current id: horizontal when orientation is non-zero,
  // else vertical), images, orientation and bar; the bare item ignores the
  // position.  The answer means something only for the current-tool
  // flyout button (0 when its flyout table has no entry).
  virtual BOOL Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow,
                    int imageColumn, int left, int top);
  // Whether a dropped copy wants separators on either side: 0 here.
  virtual BOOL WantsSeparators();
  virtual BOOL IsSeparator();
  // Items with a window of their own (none in this library).
  virtual BOOL HasWindow();
  virtual BOOL IsWindowShown();
  // The id tips and help use; the id command updates use.
  virtual UINT GetHelpId();
  virtual UINT GetCommandId();
  // The string numbered by the help id split at its first line break:
  // the prompt is the part before it, the tip the part after it (both
  // empty without a line break or a string).
  virtual CString GetPrompt();
  virtual CString GetTipText();
  // Draws the item on a device context in bar client coordinates.
  virtual void Draw(HDC dc);
  // The item's rectangle in the bar's client area (empty in the base).
  virtual void GetRect(RECT* rect);
  virtual void SetPosition(int left, int top);
  // Tells the item its bar's orientation (1 horizontal, 0 vertical).
  virtual void SetOrientation(int horizontal);
  virtual void SetFont(HFONT font);
  // Called by the placement after it moved the item.
  virtual void Placed(BOOL moved);
  virtual void Enable(BOOL enable);
  virtual BOOL IsEnabled();
  virtual void SetCheck(int state);
  virtual void SetText(LPCSTR text);
  virtual void SetCurrentTool(UINT commandId);
  virtual void AfterUpdate();
  // Reads (loading) or writes the item's own data; 1 for success.
  virtual BOOL Serialize(CArchive& ar);
  // A context menu at a screen point; 0 when not taken.
  virtual BOOL OnContextMenu(POINT screen);
  // Mouse messages at a client point; the answer is 0 unless the item
  // took the message.
  virtual BOOL OnLButtonDown(UINT flags, POINT point);
  virtual BOOL OnLButtonUp(UINT flags, POINT point);
  virtual BOOL OnLButtonDblClk(UINT flags, POINT point);
  virtual BOOL OnRButtonDown(UINT flags, POINT point);
  virtual BOOL OnRButtonUp(UINT flags, POINT point);
  virtual BOOL OnRButtonDblClk(UINT flags, POINT point);
  virtual BOOL OnMouseMove(UINT flags, POINT point);
  // The flyout tracking's pressed and released look at a client point.
  virtual void PressAt(UINT flags, POINT point);
  virtual void ReleaseAt(UINT flags, POINT point);
  // For items with a window, the bar's keyboard handling: the focus enters
  // the item, its input is committed, its input is cancelled.
  virtual void FocusEnter();
  virtual void CommitInput();
  virtual void CancelInput();

  UINT m_nCurrentId = 0;
  UINT m_nHorzId = 0;
  UINT m_nVertId = 0;
  int m_nImageRow = 0;
  int m_nImageColumn = 0;
  int m_nOrientation = 1;
  WHalvoToolBar* m_pBar = nullptr;

 protected:
  virtual ~WBareToolItem() = default;
};

class WToolItem : public WBareToolItem {
 public:
  BOOL Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow, int imageColumn,
            int left, int top) override;
  void SetPosition(int left, int top) override;

  int m_nLeft = 0;
  int m_nTop = 0;
  BOOL m_bEnabled = FALSE;
};

class WToolSeparator : public WToolItem {
 public:
  BOOL IsSeparator() override;
  void GetRect(RECT* rect) override;
};

class WToolButton : public WToolItem {
 public:
  BOOL Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow, int imageColumn,
            int left, int top) override;
  void Draw(HDC dc) override;
  void GetRect(RECT* rect) override;
  void Enable(BOOL enable) override;
  BOOL IsEnabled() override;
  void SetCheck(int state) override;
  BOOL OnLButtonDown(UINT flags, POINT point) override;
  BOOL OnLButtonUp(UINT flags, POINT point) override;
  BOOL OnMouseMove(UINT flags, POINT point) override;
  void PressAt(UINT flags, POINT point) override;
  void ReleaseAt(UINT flags, POINT point) override;
  // The button branch's own operations.
  // 1 checked, 2 mixed, -1 for the spare state 3, else 0.
  virtual int GetCheckState();
  // Pressed or up, repainting.
  virtual void SetPressed(BOOL pressed);
  virtual BOOL HasFlyout();
  // The face flags of the button's state: 4 disabled; 1 checked or 8
  // mixed; pressed adds 2 and takes 1 away; 0x1000 (corner mark) with a
  // flyout.
  DWORD FaceFlags();

  DWORD PressState() const { return m_dwState & 3u; }
  int CheckBits() const { return int((m_dwState >> 2) & 3u); }
  BOOL IsPressed() const { return PressState() == TOOL_PRESS_DOWN; }
  BOOL PointInside(POINT point);
  void Repaint(BOOL erase = FALSE);
  void SetPressBits(DWORD press);
  void SetCheckBits(int check);

  // Bits 0-1 the press state (1 up, 2 pressed), bits 2-3 the check state.
  DWORD m_dwState = TOOL_PRESS_UP;
};

class WToolCheckButton : public WToolButton {
 public:
  BOOL OnLButtonUp(UINT flags, POINT point) override;
};

class WToolRadioButton : public WToolButton {
 public:
  BOOL OnLButtonUp(UINT flags, POINT point) override;
  void ReleaseAt(UINT flags, POINT point) override;
};

class WToolFlyoutButton : public WToolButton {
 public:
  BOOL Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow, int imageColumn,
            int left, int top) override;
  BOOL OnLButtonDown(UINT flags, POINT point) override;
  BOOL OnLButtonUp(UINT flags, POINT point) override;
  BOOL OnMouseMove(UINT flags, POINT point) override;
  void PressAt(UINT flags, POINT point) override;
  void ReleaseAt(UINT flags, POINT point) override;
  BOOL HasFlyout() override;
  // Opens this button's flyout next to it (nothing without a definition);
  // the flyout of the open bar, or null.
  void OpenFlyoutHere();
  // Whether a screen point lies in the open flyout's window.
  static BOOL PointInOpenFlyout(POINT screen);

  DWORD m_dwSpare = 0;
  UINT m_nFlyoutButtonId = 0;  // the button's own command id: names its flyout
};

class WToolCurrentFlyoutButton : public WToolFlyoutButton {
 public:
  BOOL Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow, int imageColumn,
            int left, int top) override;
  UINT GetHelpId() override;
  void SetCurrentTool(UINT commandId) override;
  BOOL OnLButtonDown(UINT flags, POINT point) override;
  BOOL OnLButtonUp(UINT flags, POINT point) override;
  BOOL OnMouseMove(UINT flags, POINT point) override;
  void PressAt(UINT flags, POINT point) override;
  void ReleaseAt(UINT flags, POINT point) override;
  // The item timer fired while the button is held: the flyout opens.
  void OnItemTimer();
  // Whether a client point lies in the button's lower-right third square.
  BOOL InOpenCorner(POINT point);

  UINT m_nFlyoutId = 0;
  UINT m_nCurrentTool = 0;
  DWORD m_dwSpare2 = 0;
  POINT m_ptDown{0, 0};
};

class WToolMenuButton : public WToolButton {
 public:
  BOOL Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow, int imageColumn,
            int left, int top) override;
  BOOL OnLButtonDown(UINT flags, POINT point) override;
  // The popup menu to drop; null here (an application class supplies it).
  virtual HMENU GetPopupMenu();

  DWORD m_dwMenuClosedTick = 0;
  BOOL m_bMenuShownOnce = FALSE;
};

class WToolNamedButton : public WToolButton {
 public:
  BOOL Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow, int imageColumn,
            int left, int top) override;
  void Delete() override;
  UINT GetHelpId() override;
  UINT GetCommandId() override;
  CString GetPrompt() override;
  CString GetTipText() override;
  BOOL Serialize(CArchive& ar) override;
  BOOL OnLButtonUp(UINT flags, POINT point) override;

  UINT m_nToolId = 0;
  CString m_strCategory;
  CString m_strTool;
};

// The creators the tool table names: each returns a new item of its class,
// or null when memory runs out.
WBareToolItem* ToolCreateBare();
WBareToolItem* ToolCreateItem();
WBareToolItem* ToolCreateSeparator();
WBareToolItem* ToolCreateButton();
WBareToolItem* ToolCreateCheckButton();
WBareToolItem* ToolCreateRadioButton();
WBareToolItem* ToolCreateFlyoutButton();
WBareToolItem* ToolCreateCurrentFlyoutButton();
WBareToolItem* ToolCreateMenuButton();
WBareToolItem* ToolCreateNamedButton();

// The button cell of a size class: 24 x 22, 32 x 30 or 40 x 38 (class 0, 1,
// 2); FALSE and the size untouched for any other class.
BOOL ToolButtonCellSize(int sizeClass, SIZE* size);
