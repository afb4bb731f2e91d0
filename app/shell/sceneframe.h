// CSceneFrame: the program's main window and the frame of the scene
// document (template 129).  Its constructor starts the engine side; its
// creation makes the status bar with its progress control, the nine
// toolbars and the 450 ms timer; its client area holds the four scene views
// in two splitters (SceneLayouts).  It keeps its placement in the profile's
// [Placement] section, the Undo and Redo menu state that the engine
// reports, and the title font of the view windows.
//
// Closing runs the engine's close and quit (File menu item 17 through
// CSceneDoc::CloseScene); when that answers cancelled or failed, the frame
// and the scene stay as they were.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/layouts.h"
#include "suite/ui/frames.h"

class CCmdUI;
class CSceneDoc;
class CStatusBar;
struct GrafPort;
struct View3D;

// The status bar's and the progress control's child ids, the timer.
enum : UINT {
  kSceneStatusBarId = 0xE801,
  kSceneProgressId = 15,
  kSceneTimerId = 0,
  kSceneTimerPeriod = 450,
};

// Commands the frame answers itself (the layout commands are SceneLayouts').
enum : UINT {
  kCmdFileClose = 57602,
  kCmdAppExit = 57665,
  kCmdEditUndo = 57643,
  kCmdEditRedo = 57644,
  kCmdEditCut = 57635,
  kCmdEditCopy = 57634,
  kCmdEditPaste = 57637,
  kCmdRenderPlay = 32791,
  kCmdRenderStop = 32795,
  // Object > New Text: the object menu's item 8 (the text dialog, then the
  // text object).  An id of this program's own.
  kCmdObjectNewText = 33100,
  // The toolbar customize dialog's New and Delete buttons.
  kCmdToolbarCustomizeNotice = 53350,
};

// The toolbar titles (texts of the resource library), the bars shown
// whatever bars.cfg says, and the workshop's tool bar, which the scene
// frame never shows (its tools run in the workshop only).
enum : UINT {
  kTxtBarFirst = 279,  // 279-287
  kBarMain = 7,
  kBarStandard = 11,
  kBarWorkshopTools = 6,
  kBmpToolsLarge = 260,
  kBmpToolsSmall = 130,
};

// Module state, one of each.
// The title strips' font of the view windows, and the strips' height (half
// the system's caption height).
extern HFONT AppTitleFont;
extern int32_t AppTitleStripHeight;
// The frame that hosts the floating tool windows (the scene frame; the
// Shop's frame while it is open).
extern CFrameWnd* AppToolWindowFrame;

// Calls of the frame into parts that come later.  Unset: nothing.
struct SceneFrameHooks {
  // Hides the views' selection marks (on deactivation of the program).
  void (*hideSelectionMarks)();
  // Destroys the numeric transform editor's and the views dialog's
  // objects when they exist (the frame's window is going).
  void (*destroyToolDialogs)();
  // Realizes the colour context's palette in the frame's context (on a
  // palette display).  Unset: nothing.
  void (*realizePalette)(HWND frame, void* context);
};
extern SceneFrameHooks gSceneFrameHooks;

class CSceneFrame : public WHalvoSDIFrameWnd, public SceneLayoutHost {
  DECLARE_DYNCREATE(CSceneFrame)

 public:
  // AppMainFrame becomes this frame (the resource library loaded when it
  // is not yet), AppToolWindowFrame too; the title font; then the engine
  // side starts (TbStartApplication), the floating layer window and the
  // time-line window are made when missing, and "Here" goes to
  // Debug.ini's [Debug] "Frame Creation".
  CSceneFrame();
  ~CSceneFrame() override;

  // The [Placement] rectangle (defaults 0, 0, 640, 480; width and height
  // at least 4) and its "Command" (default 3) as the application's show
  // command when neither is 0.
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  // The four views in the splitters of the preferences' layout.
  BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;
  // The engine's close and quit (File menu item 17) first: when it answers
  // cancelled or failed, nothing else happens and FALSE is returned.
  // Then the placement written to [Placement], the progress control and
  // the tool dialogs gone, mode bit 0x100000 set, and the window destroyed.
  BOOL DestroyWindow() override;
  // Layout commands, close (57602), exit (57665) and their updates; Undo
  // and Redo's state; commands the program does not answer yet are greyed.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  // The caption names the scene only while one is open: before the first
  // scene and after File > Close it is the program's name alone.
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  // Alt with a letter in one of the frame's modeless tool windows (the time
  // line, the floating palettes: top-level windows the frame owns, without
  // a menu bar of their own) opens the frame's menu with that letter, as it
  // does in the frame, unless a control of the window has that mnemonic.
  // Only while the frame is enabled (no modal dialog runs).  TRUE when the
  // message was taken.
  BOOL ToolWindowMenuKey(const MSG* msg);

  // SceneLayoutHost.
  CWnd* LayoutFrame() override { return this; }
  CView* LayoutActiveView() override;
  void LayoutSetActiveView(CView* pView) override;

  // The views by position (1-4) and their pane seams.
  SceneLayouts& Layouts() { return m_layouts; }
  CSceneView* GetViewPane(int32_t position) const { return m_layouts.GetViewPane(position); }
  CSceneView* GetViewPane1() const { return m_layouts.GetViewPane(1); }
  HWND PaneWindow(int32_t position) const { return m_layouts.PaneWindow(position); }
  View3D* PaneView(int32_t position) const { return m_layouts.PaneView(position); }
  void SetPaneView(int32_t position, View3D* view, GrafPort* window) { m_layouts.SetPaneView(position, view, window); }
  BOOL IsViewPaneOrSplitter(HWND hWnd) const { return m_layouts.IsViewPaneOrSplitter(hWnd); }

  // The status bar (null before creation or when it failed) and the
  // progress control in it (a window of the progress class, hidden).
  CStatusBar* GetStatusBar() const { return m_pStatusBar; }
  HWND GetProgressWindow() const { return m_hProgress; }

  // The Undo and Redo menu state the engine's undo manager reports.
  void SetUndoState(BOOL available, LPCSTR text);
  void SetRedoState(BOOL available, LPCSTR text);
  BOOL UndoAvailable() const { return m_bUndoAvailable; }
  BOOL RedoAvailable() const { return m_bRedoAvailable; }
  const char* UndoText() const { return m_undoText.c_str(); }
  const char* RedoText() const { return m_redoText.c_str(); }

  // The view windows' title font (AppTitleFont).
  HFONT TitleFont() const { return AppTitleFont; }

  // The frame's scene document (the active one), or null.
  CSceneDoc* SceneDocument();

  // The close command and the exit: the toolbar layout to bars.cfg, the
  // tool windows' state to the preferences, then the class library's close.
  void CloseFrame();

  // The tool rollup, made when missing (the idle step asks).
  void CreateToolRollup();
  CWnd* GetToolRollup() const { return m_pToolRollup; }
  void SetToolRollup(CWnd* rollup) { m_pToolRollup = rollup; }

  // The object library dialog while its command runs it (a second command
  // opens none); the frame's destruction deletes one still held.
  CWnd* GetLibraryDialog() const { return m_pLibraryDialog; }
  void SetLibraryDialog(CWnd* dialog) { m_pLibraryDialog = dialog; }

  // File Close (57602): the engine's close of the current scene (item 4);
  // when it went ahead, the four views are unbound from their ports and
  // view records.
  void CloseCurrentScene();

  // The engine's quit item ran (every scene closed, the engine shut
  // down): the frame does not run it again, and closes when the quit did
  // not come from its own close.
  void QuitFromEngine();
  BOOL QuitDone() const { return m_bQuitDone; }

  // TRUE once WM_CREATE set the toolbars up.
  BOOL ToolbarsMade() const { return m_bToolbarsMade; }

  // The class library's layout of bars and panes; then the time line,
  // while at its default place, follows the frame's new size.
  void RecalcLayout(BOOL bNotify = TRUE) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCTA lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnActivateAppMsg(WPARAM wParam, LPARAM lParam);
  // A modal dialog or box owned by the frame waits for input: the views out
  // of date are drawn behind it (CVexaApp::DrawViewsWhileModal).
  afx_msg LRESULT OnEnterIdleMsg(WPARAM wParam, LPARAM lParam);
  // WM_DRAWITEM and WM_MEASUREITEM are taken and do nothing.
  afx_msg LRESULT OnOwnerDrawMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnQueryNewPaletteMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnToolbarCustomizeNotice();
  // F1 in the frame, a view or a bar, or a click in help mode: the main
  // window's topic at that part.
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpToolbars();
  void WritePlacement();
  // File menu item 17 (through the document's CloseScene): TRUE when every
  // scene closed and the engine quit (or that happened before).
  BOOL RunEngineQuit();
  BOOL IsOwnCommand(UINT nID) const;
  // Runs a command the frame answers; FALSE when it is not one.
  BOOL RunCommand(UINT nID);
  // Updates a command's menu item or button; FALSE when the frame has no
  // rule for it.
  BOOL UpdateCommand(UINT nID, CCmdUI* pCmdUI);

  SceneLayouts m_layouts;
  CStatusBar* m_pStatusBar = nullptr;
  CWnd* m_pToolRollup = nullptr;
  CWnd* m_pLibraryDialog = nullptr;
  HWND m_hProgress = nullptr;
  BOOL m_bUndoAvailable = FALSE;
  BOOL m_bRedoAvailable = FALSE;
  std::string m_undoText;
  std::string m_redoText;
  BOOL m_bWLibStarted = FALSE;
  BOOL m_bToolbarsMade = FALSE;
  BOOL m_bClosing = FALSE;
  BOOL m_bDestroying = FALSE;
  BOOL m_bQuitDone = FALSE;
};
