// CSceneView: the view of the scene document.  The frame shows four of
// them (app/shell/layouts.h), each drawing one engine view record from its
// offscreen picture through the window's port.
//
// The scene view reaches the rest of the program through small seams:
// - its engine view is the one bound to its port (VwFromWindow), so the
//   view code of app/edit binds a view to a pane by binding its window port
//   (SetMacPort) to the pane's CSceneView;
// - its document completes a pending document record at the first view's
//   initial update through SceneViewDocument, which the scene document
//   implements;
// - the Shop's open state and hiding the selection marks come through
//   gSceneViewHooks until those parts exist.
#pragma once

#include <cstdint>

#include "app/shell/macview.h"

// What a scene view asks of the document it shows.
class SceneViewDocument {
 public:
  virtual ~SceneViewDocument() = default;
  // When a document record is pending (made by the open or the new
  // command, not yet completed), completes it and forgets it; otherwise
  // nothing.
  virtual void CompletePendingRecord() = 0;
};

struct SceneViewHooks {
  // 1 while the Shop is open.  Unset: 0.
  int32_t (*shopActive)();
  // Hides the selection marks before a paint.  Unset: nothing.
  void (*hideSelectionMarks)();
};
extern SceneViewHooks gSceneViewHooks;

// The window class of the scene views, "KinraSceneView": redrawn on size
// changes both ways, double clicks, no cursor, black background, no icon.
// Registered once at start-up (again after a reset); FALSE when it fails.
BOOL SceneViewRegisterClass();
// True while a scene view's print or print preview runs.
bool SceneViewPrinting();
constexpr const char kSceneViewClassName[] = "KinraSceneView";

class CSceneView : public CMacView {
  DECLARE_DYNCREATE(CSceneView)

 public:
  CSceneView();
  ~CSceneView() override;

  // Makes the window with the scene view class (whatever class is asked
  // for).  When it is made, the class's background becomes the black stock
  // brush and its cursor none.  In any case the cursor kind becomes 1, mode
  // bit MODE_NO_SCENE_VIEW is cleared and the window accepts dropped files
  // (when there is one).  The creation's result.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, LPVOID lpParam = nullptr) override;

  // 0 to 3, given when the frame makes the views; 0 is the view at
  // position 1.
  int32_t GetViewIndex() const { return m_nViewIndex; }
  void SetViewIndex(int32_t index) { m_nViewIndex = index; }

  // The embedded item selected in this view (null when none).
  CObject* GetSelection() const { return m_pSelection; }
  void SetSelection(CObject* item) { m_pSelection = item; }
  BOOL IsSelected(const CObject* item) const { return item == m_pSelection; }

  // The base's initial update; no selection; the view of index 0 lets the
  // document complete its pending record.
  void OnInitialUpdate() override;
  // Nothing while no document is open, a scene is read, a view is drawn or
  // a render or playback runs; otherwise the base's activation, then the
  // engine view of the port is activated or deactivated.
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  // Repaints the engine view of the port from its offscreen picture, with
  // its decorations, through the port with the paint's context lent.
  // Nothing while a scene is read, no document is open or the Shop is
  // open, without a port, or when the port is narrower or lower than 3.
  // While printing, the current view's offscreen picture (the head of the
  // view list) goes to the page's top-left corner instead, stretched by the
  // printer's pixels per inch over the screen's in each direction.
  void OnDraw(HDC hDC) override;

  // Printing: the dialog offers one page (the current view's picture),
  // then the class library's preparation runs.
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;

  // The view's command table first (app/shell/viewcmd.h), then the
  // class library's routing (the view's map, then the document).
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  // What a file dropped on the view does, by its kind (AppClassifyDroppedFile):
  // a DXF imported without asking, a picture or movie as the backdrop, a
  // scene opened, a library item file nothing; an unknown kind shows text
  // 289 and beeps.
  void DropFile(const char* path);

  // The context menu: 247 with an object selected, else 248; its first
  // submenu without the item at position 9 unless the selected object is
  // a camera or a light.  The caller destroys the menu (the whole one,
  // which holds the submenu); null when the menu is missing.
  static HMENU MakeContextMenu(HMENU* submenu);

 protected:
  // File > Print... (57607) and File > Print Preview (57608): the class
  // library's commands with the printing flag set while they run.
  afx_msg void OnPrintCommand();
  afx_msg void OnPrintPreviewCommand();
  // The engine view follows the window's size; while a view is drawn or a
  // render runs the resize is deferred (the stop bit, or the latch bit, is
  // set instead).  Nothing while printing.
  afx_msg void OnSize(UINT nType, int cx, int cy);
  // No scene view is left to show progress in; no more dropped files.
  afx_msg void OnDestroy();
  // Presses, double clicks and releases go to the interaction layer
  // (app/shell/viewmsg.cpp); the pointer takes the current tool's cursor.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg LRESULT OnDropFilesMsg(WPARAM wParam, LPARAM lParam);
  // The view's keyboard shortcuts (VwKeyCommand): Backspace deletes the
  // selection; the arrow keys (Shift: larger steps) move the selected
  // object in the view's plane; Alt with W takes every view's rectangle
  // from its window again, Alt with 1-4, P, N or B selects a camera view's
  // control state.  A key the view does not take gets the default handling
  // (an Alt key the frame's menus).
  afx_msg LRESULT OnKeyDownMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSysKeyDownMsg(WPARAM wParam, LPARAM lParam);

  // The current view's offscreen picture at the page's top-left corner,
  // scaled from the screen's resolution to the printer's.
  void PrintPicture(HDC hDC, HDC printer);

  int32_t m_nViewIndex = 0;
  CObject* m_pSelection = nullptr;

  DECLARE_MESSAGE_MAP()
};
