// The suite's toolbar: WHalvoToolBar, a control bar that draws and hit-tests
// its own tool items (toolitem.h), docks on the sides of a frame or floats
// in a frame of its own, lists the frame's bars in its right-button menu,
// and keeps its layout in bars.cfg (barscfg.h); and the plain toolbar
// library the application calls: start and stop, the bar definitions, the
// per-frame bar lists, lookups, showing and hiding, and the shared tool
// table through which every item is made.
//
// Dock sides: 1 floating, 2 top, 3 bottom, 4 left, 5 right.  They map to the
// dock bar ids 0xE81B top, 0xE81E bottom, 0xE81C left, 0xE81D right; every
// other side gives the floating dock bar 0xE81F and every other id side 1.
//
// Everything runs on the user-interface thread.
#pragma once

#include <vector>

#include "platform/base/windef.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"
#include "suite/ui/toolitem.h"

class WButtonImageSet;
class WCategoryRegistry;
class WFlyoutBar;

// Dock sides and the dock bar ids they stand for.
enum : int { TB_SIDE_FLOAT = 1, TB_SIDE_TOP = 2, TB_SIDE_BOTTOM = 3, TB_SIDE_LEFT = 4, TB_SIDE_RIGHT = 5 };
enum : UINT {
  TB_DOCK_TOP = 0xE81B,
  TB_DOCK_LEFT = 0xE81C,
  TB_DOCK_RIGHT = 0xE81D,
  TB_DOCK_BOTTOM = 0xE81E,
  TB_DOCK_FLOAT = 0xE81F
};
UINT ToolbarDockBarIdOfSide(int side);
int ToolbarSideOfDockBarId(UINT dockBarId);
// Sides 1 to 3 lay out in rows, 4 and 5 in columns.
inline BOOL ToolbarSideIsHorizontal(int side) { return side >= TB_SIDE_FLOAT && side <= TB_SIDE_BOTTOM; }

// The frame a bar drag shows: over a floating place the float rectangle one
// pixel in with the sizing border in halftone, over a dock side the docked
// rectangle with a one-pixel white border.
void ToolbarDragFrameShape(BOOL floating, const RECT& floatRect, const RECT& dockedRect, RECT* frame, SIZE* border,
                           BOOL* halftone);
// Paints what is pending before a modal loop draws on the desktop.  A
// WM_QUIT comes whatever the filter: it is posted again for the loop to meet.
void ToolbarDispatchPendingPaints();
// Draws a drag frame on the DC (the desktop's), moving the one drawn last
// (kept in *lastDrawn, *lastBorder, *lastHalftone); erase takes the last one
// away instead.  Both toolbar kinds draw their drags through it.
void ToolbarDrawDragTrail(HDC hdc, RECT frame, SIZE border, BOOL halftone, BOOL erase, RECT* lastDrawn,
                          SIZE* lastBorder, BOOL* lastHalftone);

// No docked position (the top of a docked rectangle).
constexpr LONG TB_NO_POSITION = LONG(0x80000000u);
// No wrapping in the floating layout.
constexpr int TB_NO_WRAP = 0x7FFFFFFF;

// The bars' window style and control id as the library makes them.
constexpr DWORD TB_BAR_STYLE = 0x40000080u;
constexpr UINT TB_BAR_CONTROL_ID = 0xE800;
// The item timer of flyout buttons and its delay.
constexpr UINT TB_ITEM_TIMER = 913;
constexpr UINT TB_ITEM_TIMER_DELAY = 250;
// The tip timer shared with the platform's control bars.
constexpr UINT TB_TIP_TIMER = 0xE000;

// Texts and resources of the resource library.
constexpr UINT IDS_TB_NEW_BAR = 21541;    // "%s%d" prefix of new bar titles
constexpr UINT IDS_TB_BAR_MENU = 21764;   // first entry \n last entry of the bar menu
constexpr UINT IDC_TB_MOVE = 0x54A7;      // cursors of tool dragging
constexpr UINT IDC_TB_COPY = 0x54A8;
constexpr UINT IDC_TB_NODROP = 0x54A9;

// The application's tool table record.
typedef WBareToolItem* (*ToolCreator)();
struct ToolRecord {
  UINT commandId;      // 0 for a separator record
  UINT variantId;      // the command used when the bar's orientation changes (0 none)
  ToolCreator create;  // makes the item, or null
  int imageRow;        // rows from 1000 on draw from the library's bitmaps
  int imageColumn;
};

// The application's flyout record.
struct FlyoutRecord {
  UINT buttonId;      // the flyout button's command
  UINT definitionId;  // the bar definition whose tools the flyout shows
  UINT firstToolId;   // the tool the button shows first
};

// Flags of a bar definition (ToolbarAddDefinition).
enum : DWORD {
  TB_DEF_VISIBLE = 0x1,
  TB_DEF_RESETLOCKED = 0x2,
  TB_DEF_FLYOUT = 0x4,
  TB_DEF_MENUVISIBLEONLY = 0x8,
  TB_DEF_TOP = 0x000,
  TB_DEF_BOTTOM = 0x100,
  TB_DEF_LEFT = 0x200,
  TB_DEF_RIGHT = 0x400,
  TB_DEF_FLOAT = 0x800
};

// A bar definition: what a bar is made of when bars.cfg gives nothing.
struct ToolbarDefinition {
  CString title;
  UINT barId = 0;
  DWORD predefined = 1;
  DWORD resetLocked = 0;       // the masked bit: 0 or 2
  DWORD visible = 0;           // 0 or 1
  DWORD flyoutStyle = 0;       // 0 or 4
  DWORD menuVisibleOnly = 0;   // 0 or 8
  POINT docked{0, TB_NO_POSITION};
  POINT floating{100, 100};
  int wrapWidth = TB_NO_WRAP;
  int sizeClass = 0;
  UINT dockBarId = TB_DOCK_TOP;
  std::vector<UINT> ids;
};

class WHalvoToolBar;

// A frame's bars in creation order and the window that gets their commands.
struct ToolbarBarList {
  std::vector<WHalvoToolBar*> bars;
  HWND commandWindow = nullptr;
};

// The library's command-UI object: forwards the update to one item.
class WToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int nCheck = 1) override;
  void SetRadio(BOOL bOn = TRUE) override;
  void SetText(LPCSTR lpszText) override;
  // Forwards to the item's current-tool operation (flyout buttons).
  virtual void SetCurrentTool(UINT commandId);

  WBareToolItem* m_pItem = nullptr;
  BOOL m_bEnableSet = FALSE;
};

class WHalvoToolBar : public CControlBar {
  DECLARE_DYNAMIC(WHalvoToolBar)

 public:
  WHalvoToolBar();
  ~WHalvoToolBar() override;

  // Makes the bar window (class "AfxControlBar", an empty rectangle under the
  // frame), sets the id (a refused id leaves 0), gives the window class the
  // class style CS_DBLCLKS alone, adds the bar to the frame's list (not a
  // flyout) and takes the list's command window as owner.  controlId 0xE800
  // adds style bit 0x8.  0 when the window cannot be made.
  virtual BOOL Create(CFrameWnd* frame, UINT barId, DWORD style, UINT controlId);
  using CControlBar::Create;
  // 0 when another bar of the same parent holds the id.
  BOOL SetBarId(UINT id);
  UINT GetBarId() const { return m_nBarId; }
  // The frame's ShowControlBar; showing without delay runs the dock layout.
  void ShowBar(BOOL show, BOOL delay);
  // One item per id (unknown ids give none), then RecalcLayout.
  void SetItems(const UINT* ids, int count);
  // count items from the archive: each its DWORD id, then its own data.
  // An archive exception leaves the archive.
  void LoadItems(CArchive& ar, DWORD count);
  void DeleteItems();
  // The definition's items again; 0 for a reset-locked bar or one without
  // a definition.
  BOOL ResetToDefinition();
  // The size for a layout type: 1 floating (wrap width), 2 and 3 one row,
  // 4 and 5 one column; what the placement needs plus 4 on each side.
  CSize CalcLayoutSize(int type);
  void SetFloatWidth(int width);
  void SetLayoutValue(int sizeClass);
  // The three sizes again, then the items placed in the window.
  virtual void RecalcLayout();
  // Switches the items to the horizontal or vertical form; unless forced,
  // nothing when the previous side already has that orientation.
  void SetOrientation(BOOL horizontal, BOOL force);
  WBareToolItem* ItemAt(int x, int y);
  int IndexOfItem(WBareToolItem* item) const;
  // Makes the tool for the id (0 makes a separator), lets it read its own
  // data from the archive when one is given, initialises it in horizontal
  // form and inserts it at the index (clamped).  Null when any step fails.
  WBareToolItem* InsertItem(int index, UINT commandId, CArchive* ar);

  void CaptureItem(WBareToolItem* item);
  void ReleaseItemCapture();
  WBareToolItem* GetCapturedItem() const { return m_pCapturedItem; }
  void SetCapturedItem(WBareToolItem* item) { m_pCapturedItem = item; }
  BOOL IsNotCapturing() const;
  void StartItemTimer(WBareToolItem* item);
  void StopItemTimer();

  // Stores the current place before a side change: the floating frame's
  // top-left when floating, else the window rectangle in the dock bar's
  // client coordinates.
  void SaveDockPos();
  // The side of a dock bar id; the previous side is remembered on a change.
  void SetDockSide(UINT dockBarId);
  // Docks a floating bar back at its previous side, or floats a docked one.
  void RestorePos();
  // The window that gets the bar's commands: the owner, else the parent.
  HWND CommandTarget() const;
  // The window rectangle in the client coordinates of the dock bar of its
  // side (the window rectangle in screen coordinates without a dock bar).
  RECT DockedRectInDockBar() const;
  // The frame's bar menu at a screen point (the WM_CONTEXTMENU handling
  // after the items); the chosen command, 0 for none.
  UINT RunBarMenu(POINT screen);
  // The bar menu itself (the caller destroys it): string 21764's first
  // entry (command 1) and a separator when the string has two parts; at most
  // 15 bars of the frame's list as their titles with command bar id + 2,
  // checked when visible (bars listed only while visible left out when
  // hidden); with two parts and more bars left, the last entry (command 2).
  HMENU BuildBarMenu();
  // The command a bar-menu choice means: 1 and 2 open the customize
  // dialog, others show or hide bar id command - 2 of the frame.
  void ApplyBarMenuCommand(UINT command);

  // Overrides of the control bar.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override;
  // Fills in the tip text (TTN_NEEDTEXTA) from the item under the cursor.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // The command hit test: the base's answer; when that is -1, the help id
  // of the item under the point (-1 for none), with the item's rectangle
  // and centre in pTI when given.
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

  // Floating: held by the dock bar of a floating frame.
  BOOL IsFloatingBar() const;
  // The floating frame's window of a floating bar, else null.
  HWND FloatingFrameWindow() const;

  // The bar's own operations (dragging, flyout tracking and tool dragging;
  // those of tool dragging and flyout tracking are the customisation's).
  virtual void BeginDrag(int x, int y);
  virtual int StartToolDrag(POINT screen);
  virtual int FlyoutTrackBegin(UINT flags, POINT client);
  virtual void FlyoutTrackEnd(UINT flags, POINT client);
  virtual void FlyoutTrackMove(UINT flags, POINT client);
  virtual void FlyoutTrackStop();
  virtual int FlyoutTrackLoop();
  virtual void DoNothing();
  virtual void EndDrag();
  virtual void DragTo(int x, int y);
  virtual void StopDrag();
  virtual void DropTool(POINT screen);
  virtual void ToolDragTo(POINT screen);
  virtual void StopToolDrag();
  virtual int ToolDragLoop();
  virtual HCURSOR SetToolDragCursor(POINT screen);

  // Item placement (the layout of rows and groups); grows the rectangle to
  // what the items need and, with move, moves them.
  void PlaceItems(RECT* rect, BOOL move, int type);
  // Places one row from item *next on into the row rectangle (left, top and
  // the wrap limit as right given; right and bottom come out) and sets *next
  // to the row after.  groupStart 0 finishes a group the row before split.
  // 1 when the row ended at a group boundary (4 pixels added below it).
  BOOL PlaceRow(BOOL groupStart, int* next, RECT* row, BOOL move, int type);
  // The narrowest width (tried in steps of 8) whose placement is no taller
  // than the rectangle's height, never narrower than one row needs less
  // (edge resizing along the top or bottom).
  void FitWidthToHeight(RECT* rect);
  // The narrowest width (steps of 8) that needs no more height than the
  // rectangle's width needs (edge resizing along the left or right).
  void FitWidthKeepHeight(RECT* rect);
  // The button cell of the bar's size class; untouched for another class.
  void GetButtonCellSize(SIZE* size);
  // Moves a rectangle (screen) off the frame's anchored bar on a side.
  void AvoidAnchorBar(RECT* rect, UINT dockBarId);

  // Whether the frame's bar lists (the customize dialog, the bar menu)
  // offer the bar: not when it belongs to another frame, nor while hidden
  // with the menu-when-visible-only flag.
  BOOL IsListed() const;

  // Fields, in the order the bar keeps them.
  DWORD m_bMenuVisibleOnly = 0;
  UINT m_nBarId = 0;
  DWORD m_bPredefined = 0;
  DWORD m_bResetLocked = 0;
  DWORD m_bFlyoutStyle = 0;
  CFrameWnd* m_pOwnerFrame = nullptr;
  int m_nSizeClass = 0;
  int m_nWrapWidth = TB_NO_WRAP;
  RECT m_rcDocked{0, 0, 0, 0};
  POINT m_ptFloat{100, 100};
  int m_nDockSide = TB_SIDE_TOP;
  int m_nPrevDockSide = TB_SIDE_FLOAT;
  CSize m_sizeFloat{300, 60};
  CSize m_sizeHorz{300, 30};
  CSize m_sizeVert{30, 150};
  BOOL m_bRememberedVisible = TRUE;
  // Run time only, never stored: the frame carries the bar so that its
  // stored layout keeps it, but another frame shows and uses it; its
  // lists leave it out.
  BOOL m_bOtherFramesBar = FALSE;
  std::vector<WBareToolItem*> m_items;
  UINT_PTR m_nItemTimer = 0;
  UINT m_nItemTimerDelay = TB_ITEM_TIMER_DELAY;
  WBareToolItem* m_pTimerItem = nullptr;

  // Drag state of moving the bar.
  HDC m_hDragDC = nullptr;
  BOOL m_bInStartSquare = FALSE;
  POINT m_ptDragStart{0, 0};
  POINT m_ptDragCurrent{0, 0};
  RECT m_rcLastDrawn{0, 0, 0, 0};
  SIZE m_sizeLastBorder{0, 0};
  BOOL m_bCtrlHeld = FALSE;
  BOOL m_bLastHalftone = FALSE;
  RECT m_rcDragHorz{0, 0, 0, 0};
  RECT m_rcDragVert{0, 0, 0, 0};
  RECT m_rcDragFloat{0, 0, 0, 0};
  BOOL m_bDragging = FALSE;
  RECT m_rcSavedClip{0, 0, 0, 0};
  int m_nDragTarget = TB_SIDE_FLOAT;
  BOOL m_bDesktopLocked = FALSE;

  // Fields of tool dragging and flyout tracking.
  BOOL m_bToolDragging = FALSE;
  BOOL m_bToolCopy = FALSE;
  WBareToolItem* m_pDragItem = nullptr;
  RECT m_rcDragItem{0, 0, 0, 0};
  POINT m_ptToolPress{0, 0};
  POINT m_ptToolLast{0, 0};
  RECT m_rcMarker[2]{};
  HCURSOR m_hCursorBefore = nullptr;
  BOOL m_bFlyoutTracking = FALSE;

  // The placement read from bars.cfg, for the dock layout.
  UINT m_nLoadedDockBarId = TB_DOCK_TOP;
  int m_nLoadedPrevSide = TB_SIDE_FLOAT;
  RECT m_rcLoadedDocked{0, TB_NO_POSITION, 0, 0};
  POINT m_ptLoadedFloat{100, 100};

  WBareToolItem* m_pCapturedItem = nullptr;
  // The window that gets the bar's commands (its frame list's command
  // window), kept as a handle.
  HWND m_hCommandWnd = nullptr;

 protected:
  void OnWindowPosChanged(WINDOWPOS* pos);
  void OnWindowPosChanging(WINDOWPOS* pos);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnRButtonDblClk(UINT flags, CPoint point);
  void OnContextMenu(CPoint point);
  LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
  // The tracking loop of moving the bar: 1 dropped, 0 cancelled.
  int DragLoop();
  // The side the cursor asks for at a screen point.
  int DragTargetAt(POINT screen);
  void DrawDragFrame(BOOL erase);

  // Places the items in the client rectangle less 2 with the dock side as
  // layout type and repaints.
  void PlaceInClient();
  WBareToolItem* TargetItem(POINT client);
};

// The whole window text of a window (empty for none).
CString ToolbarWindowText(HWND hwnd);

// The library's switches (fixed start values).
struct ToolbarSwitches {
  BOOL customiseAllowed = TRUE;
  BOOL customiseDialogOpen = FALSE;  // nothing in this system sets it
  BOOL statusPrompts = TRUE;
  BOOL itemsCentred = TRUE;
};
ToolbarSwitches& ToolbarGetSwitches();

// ---- The plain toolbar library --------------------------------------------
// A null frame means the application's main frame (ToolbarGetMainFrame).

// Stores the tables and the layout lock, makes the button image set (24 x
// 24 and 16 x 16 cells) and loads its strips, attaches the dialog font and
// loads the three drag cursors.
void ToolbarInit(const ToolRecord* toolTable, int toolCount, UINT largeBitmap, UINT smallBitmap, UINT libLargeBitmap,
                 UINT libSmallBitmap, LPCSTR appName, const FlyoutRecord* flyoutTable, int flyoutCount,
                 WCategoryRegistry* categoryMap, BOOL layoutLocked);
// Deletes the image set and every definition, detaches the font.
void ToolbarExit();
// Whether ToolbarInit ran (and ToolbarExit has not).
BOOL ToolbarIsInitialised();
BOOL ToolbarIsLayoutLocked();
WButtonImageSet* ToolbarGetImageSet();
HFONT ToolbarGetFont();
HCURSOR ToolbarGetCursor(UINT id);
WCategoryRegistry* ToolbarGetCategoryMap();

// Side: 2 top, 3 bottom, 4 left, 5 right, anything else floating.  position
// may be null (no docked position; floating at 100, 100).
void ToolbarDefineBar(LPCSTR title, UINT barId, const UINT* commandIds, int count, BOOL visible, BOOL resetLocked,
                      int side, const POINT* position, int wrapWidth);
// The flag word: bits 0-3 visible, reset-locked, flyout-style,
// menu-when-visible-only; the side 0 top, 0x100 bottom, 0x200 left, 0x400
// right, 0x800 floating (other side values dock at the top).
void ToolbarAddDefinition(LPCSTR title, UINT barId, const UINT* commandIds, int count, DWORD flags,
                          const POINT* position, int wrapWidth);
int ToolbarDefinitionCount();
const ToolbarDefinition* ToolbarDefinitionAt(int index);
const ToolbarDefinition* ToolbarDefinitionById(UINT barId);
// Copies the title and a new copy of the ids (the caller frees it with
// delete[]); 0 without a definition.
BOOL ToolbarFindDefinition(UINT barId, CString* titleOut, UINT** idsOut, int* countOut);

// The frame's bar list, null when it has none.
ToolbarBarList* ToolbarGetBarList(CFrameWnd* frame);
// A new empty list for the frame (replacing and deleting an older one,
// whose bars are left alone).
ToolbarBarList* ToolbarMakeBarList(CFrameWnd* frame, HWND commandWindow);
// Takes the bar out of whichever list holds it.
void ToolbarForgetBar(WHalvoToolBar* bar);
BOOL ToolbarHasBars(CFrameWnd* frame);
void ToolbarDestroyBars(CFrameWnd* frame);
WHalvoToolBar* ToolbarFindBar(LPCSTR title, CFrameWnd* frame);
WHalvoToolBar* ToolbarFindBarById(UINT barId, CFrameWnd* frame);
BOOL ToolbarShowBarByTitle(LPCSTR title, BOOL show, CFrameWnd* frame);
BOOL ToolbarShowBarById(UINT barId, BOOL show, CFrameWnd* frame);
// Two zero-ended id lists (either may be null): shows the first, hides the
// second (delayed), then lays the frame out once.
void ToolbarShowBars(const UINT* showIds, const UINT* hideIds, CFrameWnd* frame);
BOOL ToolbarIsBarVisibleByTitle(LPCSTR title, CFrameWnd* frame);
BOOL ToolbarIsBarVisibleById(UINT barId, CFrameWnd* frame);
// Mode 1 stores each bar's visibility; any other mode applies it.
void ToolbarSaveRestoreVisibility(int mode, CFrameWnd* frame);
// The smallest id from 1 to 999 no bar of the frame has; 0 when none.
UINT ToolbarNextFreeBarId(CFrameWnd* frame);
// String 21541 followed by 1, 2, ... up to 999 that no bar has as title.
BOOL ToolbarMakeBarTitle(CFrameWnd* frame, CString* out);
// Refuses a predefined bar; otherwise removes, destroys and deletes it.
BOOL ToolbarDeleteBar(WHalvoToolBar* bar);
// The frame's dock bar window for a docked side; null for floating.
CWnd* ToolbarDockBarOf(CFrameWnd* frame, int side);
// Runs the dock layout's refit over the frame's bars; a call while one
// runs returns at once.
void ToolbarRelayoutDocks(CFrameWnd* frame);

const ToolRecord* ToolbarFindTool(UINT commandId);
WBareToolItem* ToolbarCreateTool(UINT commandId);
BOOL ToolbarInitTool(WHalvoToolBar* bar, WBareToolItem* item, UINT commandId, UINT otherId, BOOL horizontal);
BOOL ToolbarFlyoutBarOf(UINT commandId, UINT* out);
BOOL ToolbarFlyoutDefaultTool(UINT commandId, UINT* out);

// The thread's main frame (ToolbarGetMainFrame): the main window as a
// frame object.  Tests and frames set the frame ToolbarGetMainFrame answers
// when the main window is not a CFrameWnd.
CFrameWnd* ToolbarResolveFrame(CFrameWnd* frame);

// ---- Calls whose work belongs to the frames (frames.cpp), placement
// (placement.cpp), flyouts (flyout.cpp), dock layout (docklayout.cpp),
// customisation (tooldrag.cpp) and the customize dialog (customize.cpp) ---

// The application's main frame.
CFrameWnd* ToolbarGetMainFrame();
// The frame's float and dock calls for toolbars.
void ToolbarFloatBar(CFrameWnd* frame, WHalvoToolBar* bar, int x, int y, DWORD style);
void ToolbarDockBar(CFrameWnd* frame, WHalvoToolBar* bar, UINT dockBarId, const RECT* rect);
// The customize dialog, run modally over the main frame.
void ToolbarRunCustomize();
// Places every bar of the frame's list by its loaded placement.
void ToolbarApplyLoadedLayout(CFrameWnd* frame);
// The frame's anchored bar on a dock side (2 to 5) when it is visible.
CControlBar* ToolbarAnchorBarOnSide(CFrameWnd* frame, int side);
// The open flyout and the item that opened it.
WHalvoToolBar* ToolbarOpenFlyout();
WBareToolItem* ToolbarFlyoutOpener();
// Opens a flyout from an item of a bar; null when none opens.
WHalvoToolBar* OpenFlyout(WHalvoToolBar* bar, WBareToolItem* openingItem, int x, int y, UINT definitionId,
                       BOOL horizontal, int sizeClass, LPCSTR title, const UINT* ids, int count);
void CloseFlyout();
// The tip and prompt filter of the bars (toolbartips.cpp): every message of
// a bar while tips or prompts are on.  Under the control bars' tip lock.
void FilterTipMessage(WHalvoToolBar* bar, UINT message, POINT screen);
// Shows the tip and the prompt of the tool at the point when the hit or the
// bar differs from the last ones.
void ToolbarShowTip(WHalvoToolBar* bar, POINT screen, INT_PTR hit);
// Removes the tip: restore puts the frame's idle text back when a prompt
// replaced it, stopTimer kills the tip timer and ends the fast mode.
void ToolbarRemoveTip(WHalvoToolBar* bar, BOOL restore, BOOL stopTimer);
// The tip hit test at a screen point: 0 on a tool (its hit in *hit), -1 on
// the bar off the tools, -2 off the bar, -3 capture held in the same
// top-level window, -4 that window inactive, -5 disabled, -6 the focus in
// the bar.
int ToolbarTipHitTest(WHalvoToolBar* bar, POINT screen, INT_PTR* hit);
// The category map's calls of named-tool buttons.
UINT CategoryFindTool(WCategoryRegistry* map, LPCSTR category, LPCSTR tool);
BOOL CategoryReleaseTool(WCategoryRegistry* map, UINT commandId);
BOOL CategoryGetToolPrompt(WCategoryRegistry* map, LPCSTR category, LPCSTR tool, CString* out);
