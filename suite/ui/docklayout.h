// The dock layout: arranges a frame's WHalvoToolBar bars on the frame's four
// dock bars and in floating frames as a whole.  It runs after bars.cfg was
// read (every bar back at its saved place, the rows of each side rebuilt in
// order) and whenever the library lays a frame out again (bars pushed past
// the far end of a side move to the start of a new row).
//
// Docked places are taken in the dock bar's client coordinates.  On the
// left and right sides every rectangle is transposed on the way in and back
// on the way out, so one algorithm serves both orientations: left is then
// the position along the side and top the position across it.
//
// A layout object lives on the stack for one run; its collectors own their
// rows, never the bars.  Besides the layout: the anchored bars, one control
// bar per frame that bars docked on its side keep clear of.
#pragma once

#include <vector>

#include "platform/mfc/object.h"
#include "suite/ui/toolbar.h"

class DockCollector : public CObject {
 public:
  // Takes the bar by its place (mode 1 loaded from bars.cfg, 0 present);
  // the answer is the row it went to (0 here).
  virtual int AddBar(WHalvoToolBar* bar, int mode);
  virtual void ApplyLoaded();
  virtual void Refit();
};

// One row of bars on a dock side, sorted by their left edges.
class DockRow : public CObject {
 public:
  struct Entry {
    WHalvoToolBar* bar;
    RECT rect;  // dock bar client coordinates, transposed for left and right
  };
  BOOL m_bHorizontal = TRUE;
  int m_nThickness = 0;  // the tallest bar across the side
  std::vector<Entry> m_bars;

  // The bar goes before the first bar further along (equal left edges keep
  // their order of arrival); the thickness grows to take it.
  void AddBar(WHalvoToolBar* bar, const RECT& rect);
  // Takes the bar out; the thickness becomes the tallest remaining bar's.
  void RemoveBar(WHalvoToolBar* bar);
  // The top of the row: its first bar's top.
  int Top() const { return m_bars.empty() ? 0 : int(m_bars.front().rect.top); }
};

// The rows of one dock side, sorted by their tops.
class DockSideRows : public DockCollector {
 public:
  ~DockSideRows() override;
  void Init(CFrameWnd* frame, UINT dockBarId);
  int AddBar(WHalvoToolBar* bar, int mode) override;
  // Docks the bars row by row, each row in order along the side, at their
  // loaded rectangles (none when the file had none).
  void ApplyLoaded() override;
  // Moves every bar with less than 20 pixels inside the side to the start
  // of the next row.  A bar already at the start of the side stays, so a
  // side too narrow for any bar does not wrap for ever.
  void Refit() override;
  virtual void Clear();

  BOOL IsHorizontal() const { return m_nDockBarId == TB_DOCK_TOP || m_nDockBarId == TB_DOCK_BOTTOM; }

  std::vector<DockRow*> m_rows;
  CFrameWnd* m_pFrame = nullptr;
  UINT m_nDockBarId = TB_DOCK_TOP;

 private:
  CWnd* DockBar() const;
};

// The floating bars.
class FloatingBars : public DockCollector {
 public:
  void Init(CFrameWnd* frame) { m_pFrame = frame; }
  int AddBar(WHalvoToolBar* bar, int mode) override;
  // Floats each bar at its loaded point; its saved docked rectangle and
  // previous side become the loaded ones, for its return to the dock.
  void ApplyLoaded() override;
  virtual void Clear() { m_bars.clear(); }

  std::vector<WHalvoToolBar*> m_bars;
  CFrameWnd* m_pFrame = nullptr;
};

class DockLayout : public CObject {
 public:
  // Keeps the bar list and readies the four sides and the floating bars,
  // all empty.  Nothing while a run is in progress.
  void Init(CFrameWnd* frame, ToolbarBarList* list);
  // Every bar back at its loaded place.  Nothing while busy.
  void ApplyLoaded();
  // Every side refitted by the bars' present places.  Nothing while busy.
  void Refit();

  DockSideRows m_sides[4];  // top, bottom, left, right
  FloatingBars m_floating;
  ToolbarBarList* m_pList = nullptr;
  BOOL m_bBusy = FALSE;

 private:
  void Distribute(int mode);
  void ClearAll();
};

// A bar's place for the layout: mode 1 the placement read from bars.cfg,
// mode 0 its present one.  *hasRect is 0 when the loaded rectangle is the
// no-position mark.
void ToolbarGetDockPlace(WHalvoToolBar* bar, int mode, UINT* dockBarId, RECT* rect, BOOL* hasRect);

// Whether ToolbarRelayoutDocks is running (a call now returns at once).
BOOL ToolbarRelayoutRunning();

// The anchored bars.  Registers the bar for its docking frame and, when the
// frame has a bar list, lays its docks out again.
void ToolbarSetAnchorBar(CControlBar* bar);
// The frame's anchored bar when it is visible and docked on that dock bar.
CControlBar* ToolbarAnchorBarAt(CFrameWnd* frame, UINT dockBarId);
// Forgets the frame's anchored bar (a frame that goes, tests).
void ToolbarClearAnchorBar(CFrameWnd* frame);
