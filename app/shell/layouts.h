// The scene frame's four views in two static splitters, and the three
// layouts that arrange them:
//   layout 0  a large view at the left, three stacked at the right;
//   layout 1  a two-by-two grid;
//   layout 2  a large view on top, three side by side below.
// The outer splitter fills the frame's view area; the inner splitter is
// one of its panes (layouts 0 and 2) or hidden and out of the window tree
// (layout 1).  Switching layouts moves the same four view objects between
// panes; it never makes or destroys views.
//
// Every part of the program asks for a view by position (1 to 4):
//   position   layout 0       layout 1       layout 2
//   1          outer (0, 0)   outer (0, 0)   outer (0, 0)
//   2          inner (0, 0)   outer (0, 1)   inner (0, 0)
//   3          inner (2, 0)   outer (1, 0)   inner (0, 2)
//   4          inner (1, 0)   outer (1, 1)   inner (0, 1)
// and the views at positions 1, 2, 3, 4 carry the view indexes 0, 3, 2, 1.
//
// SceneLayouts is the part of the scene frame that owns the splitters;
// the frame keeps one, calls CreateClient from its OnCreateClient and
// passes the layout commands to OnCommand / IsChecked.  What it needs of
// the frame comes through SceneLayoutHost.
#pragma once

#include <cstdint>

#include "app/shell/sceneview.h"
#include "platform/mfc/splitter.h"

// Layout commands: layouts 0, 1 and 2 with their default sizes, the stored
// layout with its stored sizes, and storing the current sizes.
enum : UINT {
  ID_VIEW_LAYOUT_LEFT = 32877,
  ID_VIEW_LAYOUT_GRID = 32879,
  ID_VIEW_LAYOUT_TOP = 32880,
  ID_VIEW_LAYOUT_STORED = 32881,
  ID_VIEW_LAYOUT_STORE = 32882,
  // The next and the previous view pane (F6 and Shift+F6): the class
  // library's pane command numbers.
  ID_NEXT_PANE = 0xE150,
  ID_PREV_PANE = 0xE151,
};

// The chosen layout that stands for "the stored layout with its sizes".
enum : int32_t { kLayoutStored = 3 };

// A static splitter that lays its panes out only while more than one view
// is shown (mode bit kVwModeSingleView clear) and it has more than one row
// or column.  Its counts and border share are set from outside.
class CSceneSplitter : public CSplitterWnd {
  DECLARE_DYNAMIC(CSceneSplitter)

 public:
  void RecalcLayout() override;
  // Sets the current rows and columns (kept within the created maximum).
  void SetRowColCount(int rows, int cols);
  // Sets the space kept on either side of a bar, horizontally and
  // vertically.
  void SetBorderShare(int horizontal, int vertical);
  // Makes the window the pane at (row, col): it takes the pane's control
  // id and this splitter becomes its parent.
  void PlaceInPane(int row, int col, CWnd* pWnd);
  int BorderShareX() const { return m_cxBorderShare; }
  int BorderShareY() const { return m_cyBorderShare; }
  // The ideal sizes just set are for the size the splitter is about to be
  // laid out at: layouts take them as they are until SizesLaidOut.
  void SizesSetForNow() { m_sizesFresh = true; }
  // The fresh sizes are laid out: from now on they follow resizes.
  void SizesLaidOut();

 private:
  // The ideal sizes scaled by how much the splitter grew or shrank since
  // its last layout.
  void FollowSize();
  int m_laidOutCx = 0;  // client size at the last layout (0: none yet)
  int m_laidOutCy = 0;
  bool m_sizesFresh = false;
};

// What the layouts need of the frame that holds them.
class SceneLayoutHost {
 public:
  virtual ~SceneLayoutHost() = default;
  // The frame window: parent of the outer splitter, whose client size the
  // default pane sizes divide.
  virtual CWnd* LayoutFrame() = 0;
  // The frame's active view, and making a view the active one.
  virtual CView* LayoutActiveView() = 0;
  virtual void LayoutSetActiveView(CView* pView) = 0;
};

class SceneLayouts {
 public:
  explicit SceneLayouts(SceneLayoutHost* host);
  // An inner splitter out of the window tree (layout 1) is destroyed here;
  // otherwise the splitters went with the frame's window.
  ~SceneLayouts();
  SceneLayouts(const SceneLayouts&) = delete;
  SceneLayouts& operator=(const SceneLayouts&) = delete;

  // The frame's client area: the chosen and splitter layouts from the
  // preferences (a splitter layout outside 0-2 is taken as 0), the context
  // saved, the outer splitter (at most 2 by 2, the frame's first pane id),
  // the views of the splitter layout made with the context's view class,
  // their view indexes, and outer pane (0, 0) made the active view.  FALSE
  // only when the outer splitter is not made; views that fail stop the
  // remaining ones but not the frame.
  BOOL CreateClient(CCreateContext* pContext);

  // The view at position 1 to 4 (null for none or another number); while
  // mode bit kVwModeSingleView is set, the frame's active view for all four.
  CSceneView* GetViewPane(int32_t position) const;

  // The view code's pane seams (gVwHooks.paneWindow, paneView and
  // setPaneView): the window of the view at a position, the engine view it
  // shows, and binding an engine view and its window port to it.  Null and
  // nothing for a position without a view.
  HWND PaneWindow(int32_t position) const;
  View3D* PaneView(int32_t position) const;
  void SetPaneView(int32_t position, View3D* view, GrafPort* window);

  // TRUE for the window of one of the four views or of either splitter
  // (gRenderHooks.isViewPaneOrSplitter); FALSE for null and anything else.
  BOOL IsViewPaneOrSplitter(HWND hWnd) const;

  // Runs a layout command or a pane command; FALSE for an id that is not
  // one.  The pane commands make the next (or the previous) shown view the
  // active one, in reading order of the screen (top to bottom, then left
  // to right), from the last back to the first.
  BOOL OnCommand(UINT nID);
  // The check mark of 32877, 32879, 32880 and 32881: the chosen layout is
  // 0, 1, 2 or 3.  FALSE for any other id.
  BOOL IsChecked(UINT nID) const;

  // Moves the views into the layout (0, 1 or 2; anything else is 0) with the
  // default sizes, or with the preferences' stored sizes.
  void SwitchTo(int32_t layout, bool storedSizes);

  int32_t ChosenLayout() const { return m_nChosenLayout; }
  int32_t SplitterLayout() const { return m_nSplitterLayout; }
  CSceneSplitter& Outer() { return m_wndOuter; }
  CSceneSplitter& Inner() { return m_wndInner; }
  const CCreateContext& SavedContext() const { return m_context; }

 private:
  // The view of the position in the splitter layout, whatever the mode.
  CSceneView* PaneAt(int32_t position) const;
  void ActivateNextPane(bool back);
  // The splitter and pane of a position in a layout.
  void PlaceOf(int32_t layout, int32_t position, CSceneSplitter** splitter, int* row, int* col) const;
  void CreateViews(int32_t layout);
  // The size the views share.
  void FrameClientSize(int* w, int* h);

  SceneLayoutHost* m_pHost;
  CSceneSplitter m_wndOuter;
  CSceneSplitter m_wndInner;
  int32_t m_nChosenLayout = 0;
  int32_t m_nSplitterLayout = 0;
  CCreateContext m_context;
};
