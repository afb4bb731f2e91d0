// STAND-INS.  The toolbar calls into the flyouts and tool categories, the
// tool customisation and flyout tracking, and the customize dialog through
// the functions below.  Until those parts of the library are written, each
// answers here as "nothing done".  Every function of this file is to be replaced by its
// real body; nothing else in the library needs to change for that.
#include "platform/mfc/app.h"
#include "suite/ui/toolbar.h"

// ---- frames: ToolbarGetMainFrame, ToolbarDockBar and ToolbarFloatBar are
// the frames' (frames.cpp). ------------------------------------------------

// ---- flyouts and tool categories ------------------------------------------------

WHalvoToolBar* ToolbarOpenFlyout() { return nullptr; }
WBareToolItem* ToolbarFlyoutOpener() { return nullptr; }
WHalvoToolBar* OpenFlyout(WHalvoToolBar*, WBareToolItem*, int, int, UINT, BOOL, int, LPCSTR, const UINT*, int) {
  return nullptr;
}
void CloseFlyout() {}
UINT CategoryFindTool(WCategoryRegistry*, LPCSTR, LPCSTR) { return 0; }
BOOL CategoryReleaseTool(WCategoryRegistry*, UINT) { return FALSE; }
BOOL CategoryGetToolPrompt(WCategoryRegistry*, LPCSTR, LPCSTR, CString* out) {
  if (out) out->Empty();
  return FALSE;
}

// ---- tool customisation and flyout tracking --------------------------------

int WHalvoToolBar::StartToolDrag(POINT) { return 0; }
int WHalvoToolBar::FlyoutTrackBegin(UINT, POINT) { return 0; }
void WHalvoToolBar::FlyoutTrackEnd(UINT, POINT) {}
void WHalvoToolBar::FlyoutTrackMove(UINT, POINT) {}
void WHalvoToolBar::FlyoutTrackStop() {}
int WHalvoToolBar::FlyoutTrackLoop() { return 0; }
void WHalvoToolBar::DropTool(POINT) {}
void WHalvoToolBar::ToolDragTo(POINT) {}
void WHalvoToolBar::StopToolDrag() {}
int WHalvoToolBar::ToolDragLoop() { return 0; }
HCURSOR WHalvoToolBar::SetToolDragCursor(POINT) { return nullptr; }

// ---- customize dialog -------------------------------------------------------------

void ToolbarRunCustomize() {}
