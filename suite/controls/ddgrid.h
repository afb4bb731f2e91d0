// The drop-down grid: a dialog control showing a short strip of recently
// chosen values next to a drop-down arrow.  Pressing it opens a popup with
// a grid of all values (a grid picker, gridpick.h); choosing there, or in
// the strip, makes the value the control's selection and puts it into the
// strip.  The owner paints every value through a draw procedure.
//
// Values: 0 to count - 1 (the grid's cells), -1 no value, -2 the none cell,
// -3 the value chosen through the popup's More button (the owner keeps and
// paints it), and custom values above the cell count, each carrying a data
// pointer of the owner's.
//
// WDropDnGrid's strip fills its client area less the arrow button; a
// WMruCtrl lays out a row of fixed-size cells as wide as its window, the
// arrow button at its right end.  Notifications: WM_COMMAND to the notify
// window (control id, DDGN_ code in the high word, the control's window).
//
// Files: ddgrid.cpp (the control and the strip), ddgpopup.cpp (the popup,
// its grid and More button), ddgapi.cpp (the plain entry points, ddgapi.h).
//
// User-interface thread only.
#pragma once

#include <map>
#include <vector>

#include "platform/base/windef.h"
#include "platform/mfc/ctlwrap.h"
#include "platform/mfc/wnd.h"
#include "suite/controls/gridpick.h"

#define MRUCONTROL_CLASS "SKT60_MruControl"

// Special values.
#define DDG_VALUE_NONE (-1)
#define DDG_VALUE_NONECELL (-2)
#define DDG_VALUE_MORE (-3)

// Notification codes.
#define DDGN_CHOSEN 1
#define DDGN_HOVER 2
#define DDGN_DOUBLECLICK 3
#define DDGN_CLOSED 4
#define DDGN_OPENING 5
#define DDGN_RIGHTCLICK 8
#define DDGN_RIGHTNONE 9
#define DDGN_NONE 10
#define DDGN_MORE 11
#define DDGN_DROPPED 12

// The popup's commands to its control (WM_COMMAND, posted).
#define DDG_CMD_MORE 11          // the More button was pressed
#define DDG_CMD_POPUPGONE 12     // the popup was destroyed
// Child ids of the popup.
#define DDG_POPUP_GRID_ID 154
#define DDG_POPUP_MORE_ID 177
// The More button's height in the popup.
#define DDG_MORE_HEIGHT 22
// The resource library's default label of the More button.
#define IDS_DDG_MORE 21807

// The flags the popup's grid gets: 0x002, 0x200, 0x400 and every bit above
// 0x800 cleared.
#define DDG_POPUP_FLAG_MASK 0x9FDu

// Paints a value (0 to count - 1, -3, or a custom value) into the rectangle:
// (control window, device context, value, rectangle, draw value).  The
// result is ignored.
typedef int (*DdgDrawProc)(HWND control, HDC dc, int value, const RECT* rect, LPARAM drawValue);

struct DdgDescriptor {
  DdgDrawProc drawProc;
  LPARAM drawValue;
  int cellSize;      // the popup grid's square cells and the strip's cells
  GRID_FLAGS flags;  // GRIDF_MAGNIFY, GRIDF_MOREBUTTON, GRIDF_RIGHTBUTTON read here
  int count;         // cells of the grid
  int mostRows;      // the most rows the popup shows
  int columns;       // columns of the popup grid
  int reserved;      // not read (0)
  HMENU menu;        // context menu, or null (not owned)
};

class WMruDropDn;

class WDropDnGrid : public CWnd {
  DECLARE_DYNAMIC(WDropDnGrid)

 public:
  WDropDnGrid();
  ~WDropDnGrid() override;

  // Set-up from a descriptor (the window exists): notify window, the More
  // label (string IDS_DDG_MORE when the window text is blank), the copy,
  // the popup flags and the button rectangle.  FALSE for a null descriptor.
  BOOL Setup(const DdgDescriptor* desc);
  // Creation: the parent becomes the notify window, the window is made
  // with the plain class, its text is string IDS_DDG_MORE.
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr) override;
  // The short form: a visible child with an empty text.
  BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
  using CWnd::Create;

  // Operations.
  void SetSelection(int value, BOOL notify);
  void SetHover(int value);
  // The right value becomes the value, and code 8 (9 for -2) is sent.
  void ReportRightClick(int value);
  void OpenPopup();
  void ClosePopup();
  // A new custom value carrying the data; it becomes the selection.
  int AddCustom(void* data);
  // -1 for a negative value or one above the last custom value; else the
  // data, or 0.
  LPARAM GetCustomData(int value) const;
  void SetCellCount(int count);
  void SetMagnify(BOOL on, int percent);
  // Sends a notification code.
  void Notify(int code);

  // Painting of values: the strip's cells and the popup's cells.  The base
  // paints both with the descriptor's draw procedure.
  virtual void DrawStripValue(HDC dc, int value, const RECT* rect);
  virtual void DrawCellValue(HDC dc, int value, const RECT* rect);

  // The strip area and the value at a client point (-1 outside the cells).
  virtual void GetStripRect(LPRECT rect) const;
  virtual int StripHitTest(int x, int y) const;
  // Where a left press opens the popup.
  virtual void GetPressRect(LPRECT rect) const;

  // The popup open for this control, or null.
  WMruDropDn* Popup() const;
  const std::vector<int>& Strip() const { return m_strip; }
  const DdgDescriptor& Descriptor() const { return m_desc; }

  // --- State, in order ---
  HWND m_hNotify;
  int m_nSelection;
  int m_nRightValue;
  int m_nHover;
  UINT m_nPopupFlags;
  RECT m_rcButton;
  BOOL m_bAutoDelete;
  BOOL m_bMagnify;
  int m_nMagnifyPercent;
  int m_nNextCustom;
  int m_nDropped;
  BOOL m_bBusy;
  int m_nMostRows;
  std::vector<int> m_strip;  // oldest first
  DdgDescriptor m_desc;
  std::map<int, void*> m_custom;
  BOOL m_bPressed;   // the arrow is drawn pressed
  BOOL m_bPopupOpen; // a popup of this control is open (code 4 not sent yet)
  HWND m_hPopup;     // that popup's window

  // The context menu at a screen point (the popup's grid hands it here).
  virtual void OnContextMenuAt(CPoint screen);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  virtual void Paint(HDC dc);
  // After set-up (the MRU strip lays itself out).
  virtual void AfterSetup() {}
  void DrawArrowButton(HDC dc, const RECT& r, int state);
  void DrawFocusFrame();
  // Reports every custom value still held (code 12 each) and empties the map.
  void DropAllCustom();
  // The button rectangle for the current client size.
  void TakeButtonRect();

 public:
  // Button states of DrawArrowButton.
  enum { kNormal = 0, kPressed = 1, kDisabled = 2 };
};

// The most-recently-used strip: fixed-size cells as wide as the window.
// Its run-time class record names WGridDropDn as its base.
class WMruCtrl : public WDropDnGrid {
  DECLARE_DYNAMIC(WMruCtrl)

 public:
  WMruCtrl();
  ~WMruCtrl() override;

  void GetStripRect(LPRECT rect) const override;
  int StripHitTest(int x, int y) const override;
  void GetPressRect(LPRECT rect) const override;

  void OnContextMenuAt(CPoint screen) override;
  // Fits the cells into the width (values 0 to cells - 1) and resizes the
  // window to them.
  void LayoutStrip(int width, int height);

  int m_nLastWidth;
  int m_nLastHeight;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc) override;
  void AfterSetup() override;
  // The cell rectangle of strip index i.
  RECT CellRect(int i) const;
};

// The popup's grid: a grid picker whose notifications become choices of
// the owner control.  Its run-time class record names CWnd as its base.
class WGridDropDn : public WGridPicker {
  DECLARE_DYNAMIC(WGridDropDn)

 public:
  WGridDropDn(WDropDnGrid* owner, WMruDropDn* popup);
  ~WGridDropDn() override;

  BOOL Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle) override;
  void DrawCell(HDC dc, int value, const RECT* inner) override;
  void OnClickNotify() override;
  void OnHoverNotify() override;
  void OnDoubleClickNotify() override;
  void OnRightClickNotify() override;
  void OnRightNoneNotify() override;
  void OnNoneClickNotify() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Enter: the current cell is chosen as a click chooses it.
  void ChooseCurrent();

  WDropDnGrid* m_pOwner;
  WMruDropDn* m_pPopup;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
};

// The popup's More button: reachable by Tab, pressed only with the mouse.
class WDdgMoreButton : public CButton {
  DECLARE_DYNAMIC(WDdgMoreButton)

 public:
  WDdgMoreButton();
  ~WDdgMoreButton() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  WMruDropDn* m_pPopup;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The popup: a grid of every value and, with GRIDF_MOREBUTTON, a More
// button below it.  It never takes the activation through a click and
// closes itself on a choice, a key that means nothing in it, or a turn to
// another window.  At most one exists in the program.
class WMruDropDn : public CWnd {
  DECLARE_DYNAMIC(WMruDropDn)

 public:
  WMruDropDn();
  ~WMruDropDn() override;

  // Makes the popup at the rectangle (screen), owned by the control.
  BOOL Open(const DdgDescriptor* desc, UINT gridFlags, const RECT& rect, WDropDnGrid* owner);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Posts WM_CLOSE to the popup.
  void PostClose();
  // Moves the focus between the grid and the More button.
  void FocusOtherTabStop(HWND from);

  // The one popup of the program, or null.
  static WMruDropDn* Current();

  BOOL m_bMagnify;
  int m_nMagnifyPercent;
  UINT m_nGridFlags;
  WDropDnGrid* m_pOwner;
  BOOL m_bCloseOnDeactivate;
  WGridDropDn* m_pGrid;
  WDdgMoreButton m_more;
  DdgDescriptor m_desc;
  BOOL m_bLive;  // the window was made: the object is deleted with it

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  int OnCreateContent(const CREATESTRUCTA* cs);
  BOOL MakeGrid(const RECT& rect);
};

// Registers "SKT60_MruControl" (the placeholder dialog templates place for
// DdgCreate) under the UI library's resource instance.  The atom; when the
// class exists, 1 if its procedure is this one's and 0 otherwise.  Never
// unregistered by the program (tests call MruCtrlUnregister).
int MruCtrlRegister();
void MruCtrlUnregister();
