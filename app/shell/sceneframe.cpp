// The scene frame: construction, creation, placement, closing and the
// commands it answers itself.
#include "app/shell/sceneframe.h"

#include <cstdio>

#include "app/edit/tlwin.h"
#include "app/edit/vwframe.h"
#include "app/shell/apphelp.h"
#include "app/shell/engstart.h"
#include "app/shell/floatpal.h"
#include "app/shell/framecmd.h"
#include "app/shell/scenedoc.h"
#include "app/shell/vexaapp.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/toolpal.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/profile.h"
#include "platform/mfc/app.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/module.h"
#include "platform/mfc/statusbar.h"
#include "platform/user/dialog.h"
#include "platform/user/winhook.h"
#include "scene/docmenu.h"
#include "scene/objmenu.h"
#include "scene/prefs.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/wlib.h"
#include "suite/ui/barscfg.h"
#include "suite/ui/toolbar.h"

HFONT AppTitleFont = nullptr;
int32_t AppTitleStripHeight = 0;
CFrameWnd* AppToolWindowFrame = nullptr;
SceneFrameHooks gSceneFrameHooks = {};

namespace {

constexpr char kDebugIniFrame[] = "Debug.Ini";
constexpr char kPlacement[] = "Placement";
// The application's tool table: command, vertical variant, kind, image.
// The second button kind is the current-tool flyout button.
#define KB(id, image) {id, 0, ToolCreateButton, 0, image}
#define KF(id, image) {id, 0, ToolCreateCurrentFlyoutButton, 0, image}
#define KS {0, 0, ToolCreateSeparator, 0, 0}
const ToolRecord kTools[] = {
    KB(32833, 0),  KB(32771, 1),  KB(32871, 2),  KB(32907, 3),  KB(32836, 4),  KB(32837, 5),  KB(32838, 6),
    KB(32929, 7),  KF(32990, 22), KB(32835, 23), KB(32905, 24), KB(32906, 25), KF(32992, 0),  KF(32991, 26),
    KB(32904, 27), KB(32993, 12), KB(32994, 13), KB(32995, 10), KB(32996, 28), KB(32843, 8),  KB(32857, 9),
    KB(32869, 10), KF(32858, 11), KB(32854, 12), KB(32855, 13), KB(32856, 14), KF(32859, 15), KB(32845, 16),
    KB(32846, 17), KB(32851, 18), KB(32852, 19), KB(32848, 20), KB(32849, 21), KF(32864, 22), KB(32865, 23),
    KB(32866, 24), KB(32867, 25), KB(57600, 29), KB(57601, 30), KB(57603, 31), KS,           KB(57635, 32),
    KB(57634, 33), KB(57637, 34), KS,           KB(57643, 35), KB(57644, 36), KS,           KB(32783, 37),
    KB(32870, 38), KB(32784, 39), KB(32786, 40), KB(32940, 41), KB(32787, 42), KS,           KB(32791, 43),
    KB(32792, 44), KB(32795, 45), KS,           KB(32872, 46), KB(32785, 47), KS,           KB(32801, 48),
    KB(32800, 49), KB(32901, 50), KB(32887, 51), KS,           KB(57666, 52),
};
#undef KB
#undef KF
#undef KS
static_assert(sizeof kTools / sizeof kTools[0] == 68, "the application's tool table has 68 records");

// The flyout buttons: button, bar definition, first tool.  The Tools bar's
// move, rotate and camera group buttons open bars 8, 10 and 9; the
// Standard bar's views, objects and cameras buttons bars 1, 2 and 5.
const FlyoutRecord kFlyouts[] = {{32858, 1, 32854}, {32859, 2, 32845}, {32864, 5, 32865},
                                 {32992, 8, 32833}, {32991, 9, 32995}, {32990, 10, 32835}};

struct BarDef {
  UINT title;  // @text 279-287
  UINT bar;
  const UINT* ids;
  int count;
  BOOL visible;
  BOOL resetLocked;
  int side;
};

const UINT kBar7[] = {32992, 32771, 32871, 32907, 32991, 32990, 32836, 32837, 32838, 32929};
const UINT kBar8[] = {32833, 32904};
const UINT kBar9[] = {32995, 32996, 32993, 32994};
const UINT kBar10[] = {32835, 32905, 32906};
const UINT kBar11[] = {57600, 57601, 57603, 0,     57635, 57634, 57637, 0,     57643, 57644, 0,
                       32783, 32870, 32784, 32786, 32940, 32787, 0,     32791, 32792, 32795, 0,
                       32872, 32785, 0,     32801, 32800, 32901, 32887, 0,     57666};
const UINT kBar6[] = {32843, 32857, 32869, 32858, 32859, 32860, 32861, 32864};
const UINT kBar1[] = {32854, 32855, 32856};
const UINT kBar2[] = {32845, 32846, 32851, 32852, 32848, 32849};
const UINT kBar5[] = {32865, 32866, 32867};
#define BAR(title, bar, ids, v, r, side) {title, bar, ids, int(sizeof ids / sizeof ids[0]), v, r, side}
const BarDef kBars[] = {
    BAR(279, 7, kBar7, TRUE, TRUE, TB_SIDE_LEFT),     BAR(280, 8, kBar8, FALSE, FALSE, TB_SIDE_TOP),
    BAR(281, 9, kBar9, FALSE, FALSE, TB_SIDE_TOP),    BAR(282, 10, kBar10, FALSE, FALSE, TB_SIDE_TOP),
    BAR(284, 11, kBar11, TRUE, TRUE, TB_SIDE_TOP),    BAR(283, 6, kBar6, TRUE, TRUE, TB_SIDE_LEFT),
    BAR(285, 1, kBar1, FALSE, FALSE, TB_SIDE_TOP),    BAR(286, 2, kBar2, FALSE, FALSE, TB_SIDE_TOP),
    BAR(287, 5, kBar5, FALSE, FALSE, TB_SIDE_TOP),
};
#undef BAR

CWinApp* App() { return AfxGetApp(); }

int ProfileInt(const char* key, int def) { return App() ? int(App()->GetProfileInt(kPlacement, key, def)) : def; }

void ProfileText(const char* key, long value) {
  if (!App()) return;
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  App()->WriteProfileString(kPlacement, key, text);
}

// An item of the engine's File menu, run as the engine runs it while no
// scene document is open: under the loading mode.  The item's answer.
int32_t RunFileItem(int32_t item) {
  TbSetModeFlags(MODE_LOADING, 1);
  const int32_t answer = DocFileMenu(item);
  TbSetModeFlags(MODE_LOADING, 0);
  return answer;
}

}  // namespace

IMPLEMENT_DYNCREATE(CSceneFrame, WHalvoSDIFrameWnd)

BEGIN_MESSAGE_MAP(CSceneFrame, WHalvoSDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_ACTIVATEAPP, OnActivateAppMsg)
  ON_MESSAGE(WM_ENTERIDLE, OnEnterIdleMsg)
  ON_MESSAGE(WM_DRAWITEM, OnOwnerDrawMsg)
  ON_MESSAGE(WM_MEASUREITEM, OnOwnerDrawMsg)
  ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPaletteMsg)
  ON_COMMAND(kCmdToolbarCustomizeNotice, OnToolbarCustomizeNotice)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CSceneFrame::CSceneFrame() : m_layouts(this) {
  m_pStatusBar = new CStatusBar;
  AppTraceStep("frame");
  AppMainFrame = this;
  if (!AppResourceInstance) AppLoadResourceLibrary();
  m_pToolRollup = nullptr;
  m_pLibraryDialog = nullptr;
  m_hProgress = nullptr;
  m_bUndoAvailable = m_bRedoAvailable = FALSE;
  AppToolWindowFrame = this;

  // The view windows draw their title strips in this font, as tall as it.
  AppTitleFont = VwTitleFont();
  AppTitleStripHeight = VwStripHeight();

  AppTraceStep("engine start");
  TbStartApplication(nullptr);
  if (!TbFloatingPaletteExists()) TbCreateFloatingPalette();
  const AppStartHooks& hooks = AppGetStartHooks();
  if (hooks.timeLineExists && !hooks.timeLineExists() && hooks.timeLineOpen) hooks.timeLineOpen();
  WritePrivateProfileStringA("Debug", "Frame Creation", "Here", kDebugIniFrame);
}

CSceneFrame::~CSceneFrame() {
  delete m_pStatusBar;
  m_pStatusBar = nullptr;
  AppTitleFont = nullptr;
  if (AppMainFrame == this) AppMainFrame = nullptr;
  if (AppToolWindowFrame == this) AppToolWindowFrame = nullptr;
}

BOOL CSceneFrame::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!WHalvoSDIFrameWnd::PreCreateWindow(cs)) return FALSE;
  const int left = ProfileInt("left", 0);
  const int top = ProfileInt("top", 0);
  const int right = ProfileInt("right", 640);
  const int bottom = ProfileInt("bottom", 480);
  cs.x = left;
  cs.y = top;
  cs.cx = right - left < 4 ? 4 : right - left;
  cs.cy = bottom - top < 4 ? 4 : bottom - top;
  const int command = ProfileInt("Command", SW_SHOWMAXIMIZED);
  if (App() && App()->m_nCmdShow != 0 && command != 0) App()->m_nCmdShow = command;
  return TRUE;
}

BOOL CSceneFrame::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext) {
  if (pContext && pContext->m_pCurrentDoc && pContext->m_pCurrentDoc->IsKindOf(RUNTIME_CLASS(CSceneDoc)))
    SceneDocSetActive(static_cast<CSceneDoc*>(pContext->m_pCurrentDoc));
  return m_layouts.CreateClient(pContext);
}

CView* CSceneFrame::LayoutActiveView() { return GetActiveView(); }

void CSceneFrame::LayoutSetActiveView(CView* pView) { SetActiveView(pView); }

CSceneDoc* CSceneFrame::SceneDocument() {
  CDocument* doc = GetActiveDocument();
  if (doc && doc->IsKindOf(RUNTIME_CLASS(CSceneDoc))) return static_cast<CSceneDoc*>(doc);
  CSceneDoc* active = SceneDocActive();
  return active;
}

int CSceneFrame::OnCreate(LPCREATESTRUCTA lpcs) {
  if (WHalvoSDIFrameWnd::OnCreate(lpcs) == -1) return -1;
  // The windows that look for the main window (the text dialog's owner,
  // the toolbars' frame) find this one from now on.
  if (App() && !App()->m_pMainWnd) App()->m_pMainWnd = this;

  AppTraceStep("rollup manager");
  const AppStartHooks& hooks = AppGetStartHooks();
  if (hooks.makeRollupManager) AppRollupManager = hooks.makeRollupManager(this);

  AppTraceStep("status bar");
  if (m_pStatusBar->Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kSceneStatusBarId)) {
    static const UINT kIndicators[] = {ID_SEPARATOR};
    m_pStatusBar->SetIndicators(kIndicators, 1);
    m_pStatusBar->SetPaneInfo(0, ID_SEPARATOR, SBPS_NOBORDERS | SBPS_STRETCH, 0);
    // The idle text from the start, not only once a menu has closed.
    SetMessageText(AFX_IDS_IDLEMESSAGE);
  }

  AppTraceStep("toolbars");
  SetUpToolbars();

  AppTraceStep("progress control");
  if (m_pStatusBar->GetSafeHwnd()) {
    m_hProgress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_BORDER, 100, 0, 100, 20,
                                  m_pStatusBar->GetSafeHwnd(), reinterpret_cast<HMENU>(UINT_PTR(kSceneProgressId)),
                                  AfxGetInstanceHandle(), nullptr);
  }
  EnableDocking(CBRS_ALIGN_ANY);

  AppTraceStep("timer");
  ::SetTimer(m_hWnd, kSceneTimerId, kSceneTimerPeriod, nullptr);
  RecalcLayout();
  return 0;
}

void CSceneFrame::SetUpToolbars() {
  // The frame's own reference of the UI library, dropped with its window.
  if (!WLibInit()) return;
  m_bWLibStarted = TRUE;
  const char* profile = App() ? App()->GetProfileName() : "";
  ToolbarInit(kTools, int(sizeof kTools / sizeof kTools[0]), kBmpToolsLarge, kBmpToolsSmall, 0, 0, profile, kFlyouts,
              int(sizeof kFlyouts / sizeof kFlyouts[0]), nullptr, TRUE);
  for (const BarDef& d : kBars) {
    ToolbarDefineBar(RtLoadString(d.title), d.bar, d.ids, d.count, d.visible, d.resetLocked, d.side, nullptr,
                     TB_NO_WRAP);
  }
  EnableDocking(CBRS_ALIGN_ANY);
  BarsCfgRead(this, nullptr);
  // The tools and the standard bar are shown whatever the stored layout
  // says, also at the frame's first showing (which applies the remembered
  // visibility).
  for (UINT id : {UINT(kBarMain), UINT(kBarStandard)}) {
    ToolbarShowBarById(id, TRUE, this);
    if (WHalvoToolBar* bar = ToolbarFindBarById(id, this)) bar->m_bRememberedVisible = TRUE;
  }
  // The workshop's tool bar would sit here greyed: nothing of the scene
  // frame runs its tools.  The workshop shows it in its own frame; here it
  // is only carried for the stored layout, so the Toolbars dialog and the
  // bars' menu do not offer it.
  ToolbarShowBarById(kBarWorkshopTools, FALSE, this);
  if (WHalvoToolBar* bar = ToolbarFindBarById(kBarWorkshopTools, this)) {
    bar->m_bRememberedVisible = FALSE;
    bar->m_bOtherFramesBar = TRUE;
  }
  m_bToolbarsMade = TRUE;
}

void CSceneFrame::RecalcLayout(BOOL bNotify) {
  WHalvoSDIFrameWnd::RecalcLayout(bNotify);
  TlFollowFrame();
}

void CSceneFrame::WritePlacement() {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!m_hWnd || !::GetWindowPlacement(m_hWnd, &wp) || !App()) return;
  App()->WriteProfileInt(kPlacement, "Command", int(wp.showCmd));
  App()->WriteProfileInt(kPlacement, "flags", int(wp.flags));
  ProfileText("ptminx", wp.ptMinPosition.x);
  ProfileText("ptminy", wp.ptMinPosition.y);
  ProfileText("ptmaxx", wp.ptMaxPosition.x);
  ProfileText("ptmaxy", wp.ptMaxPosition.y);
  ProfileText("left", wp.rcNormalPosition.left);
  ProfileText("top", wp.rcNormalPosition.top);
  ProfileText("right", wp.rcNormalPosition.right);
  ProfileText("bottom", wp.rcNormalPosition.bottom);
}

BOOL CSceneFrame::RunEngineQuit() {
  if (m_bQuitDone) return TRUE;
  CSceneDoc* doc = SceneDocument();
  BOOL went;
  if (doc) {
    went = doc->CloseScene(TRUE);
  } else {
    went = RunFileItem(kFileItemQuit) == 1;
  }
  if (went) m_bQuitDone = TRUE;
  return went;
}

void CSceneFrame::QuitFromEngine() {
  m_bQuitDone = TRUE;
  // Inside the frame's own close the rest follows; otherwise the frame
  // closes once the quit item has returned.
  if (!m_bClosing && !m_bDestroying && m_hWnd) ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
}

BOOL CSceneFrame::DestroyWindow() {
  if (m_bDestroying || !m_hWnd) return WHalvoSDIFrameWnd::DestroyWindow();
  // The engine closes every scene and shuts down first; a Cancel or a
  // failed save there keeps the frame and the scene.
  if (!RunEngineQuit()) return FALSE;
  m_bDestroying = TRUE;
  WritePlacement();
  if (m_hProgress) ::DestroyWindow(m_hProgress);
  m_hProgress = nullptr;
  if (m_pLibraryDialog) {
    m_pLibraryDialog->DestroyWindow();
    delete m_pLibraryDialog;
    m_pLibraryDialog = nullptr;
  }
  if (gSceneFrameHooks.destroyToolDialogs) gSceneFrameHooks.destroyToolDialogs();
  // The frame's windows are going: the status progress is not touched.
  TbSetModeFlags(MODE_NO_SCENE_VIEW, 1);
  // A frame made by its template is deleted with its window: nothing of
  // the object is touched after a destruction that went ahead.
  const BOOL done = WHalvoSDIFrameWnd::DestroyWindow();
  if (!done) m_bDestroying = FALSE;
  return done;
}

void CSceneFrame::OnClose() {
  // While a modal dialog runs (it disabled the frame; the Object Libraries
  // dialog, which the frame holds, even once something enabled the frame
  // again) the frame does not close: a close reaching it then (File > Exit
  // by a tool window's keys, a close button) freed what the dialog's run
  // was using.
  if (m_hWnd && (!::IsWindowEnabled(m_hWnd) || GetLibraryDialog())) {
    ::MessageBeep(MB_OK);
    return;
  }
  CloseFrame();
}

void CSceneFrame::CloseFrame() {
  if (m_bClosing || !m_hWnd) return;
  m_bClosing = TRUE;
  // Without its bars the frame would store an empty layout.
  if (m_bToolbarsMade) BarsCfgWrite(this);
  OSErr status = 0;
  PrefsSaveToolWindows(&status);
  CSceneDoc* doc = SceneDocument();
  // A render or playback that runs refuses the close; then the engine's
  // close and quit ask their questions once.  Nothing is destroyed before
  // both answered, so a Cancel keeps the frame and the scene.
  if ((doc && !doc->CanCloseFrame(this)) || !RunEngineQuit()) {
    m_bClosing = FALSE;
    return;
  }
  HWND self = m_hWnd;
  WHalvoSDIFrameWnd::OnClose();
  // The document went without taking its frames along: the frame goes.
  if (::IsWindow(self) && CWnd::FromHandlePermanent(self) == this) {
    DestroyWindow();
    if (::IsWindow(self) && CWnd::FromHandlePermanent(self) == this) m_bClosing = FALSE;
  }
}

void CSceneFrame::OnDestroy() {
  TbSetModeFlags(MODE_LOADING, 1);
  ::KillTimer(m_hWnd, kSceneTimerId);
  WHalvoSDIFrameWnd::OnDestroy();
  if (m_bToolbarsMade) {
    ToolbarDestroyBars(this);
    ToolbarExit();
    m_bToolbarsMade = FALSE;
  }
  if (m_bWLibStarted) {
    WLibExit();
    m_bWLibStarted = FALSE;
  }
  SetPort(TbGetToolPalette());
  SceneDocSetActive(nullptr);
  TbSetModeFlags(MODE_LOADING, 0);
}

LRESULT CSceneFrame::OnEnterIdleMsg(WPARAM wParam, LPARAM) {
  // A dialog box's loop (not a menu's) runs no idle processing of its own.
  if (wParam == MSGF_DIALOGBOX)
    if (CVexaApp* app = dynamic_cast<CVexaApp*>(AfxGetApp())) app->DrawViewsWhileModal();
  return 0;
}

LRESULT CSceneFrame::OnActivateAppMsg(WPARAM wParam, LPARAM lParam) {
  const BOOL active = wParam != 0;
  if (!active && gSceneFrameHooks.hideSelectionMarks) gSceneFrameHooks.hideSelectionMarks();
  const LRESULT result = DefWindowProc(WM_ACTIVATEAPP, wParam, lParam);
  TbSetModeFlags(MODE_APP_ACTIVE, active ? 1 : 0);
  return result;
}

BOOL CSceneFrame::ToolWindowMenuKey(const MSG* msg) {
  if (!msg || msg->message != WM_SYSCHAR || msg->wParam <= ' ' || !m_hWnd || !msg->hwnd) return FALSE;
  HWND tool = ::GetAncestor(msg->hwnd, GA_ROOT);
  if (!tool || tool == m_hWnd || ::GetAncestor(tool, GA_ROOTOWNER) != m_hWnd || ::GetMenu(tool)) return FALSE;
  if (!::IsWindowEnabled(m_hWnd) || !::GetMenu(m_hWnd)) return FALSE;
  // The tool window's own mnemonics come first (its dialogs answer them).
  for (HWND h = msg->hwnd; h; h = h == tool ? nullptr : ::GetParent(h))
    if (::GetDlgMnemonicItem(h, int(msg->wParam))) return FALSE;
  ::SendMessageA(m_hWnd, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(msg->wParam));
  return TRUE;
}

void CSceneFrame::OnTimer(UINT_PTR) {
  // The timer only ends the message loop's idle state, so the idle tasks
  // run at least every 450 ms.
}

LRESULT CSceneFrame::OnOwnerDrawMsg(WPARAM, LPARAM) { return TRUE; }

LRESULT CSceneFrame::OnQueryNewPaletteMsg(WPARAM wParam, LPARAM lParam) {
  if (AppPaletteContext && gSceneFrameHooks.realizePalette) gSceneFrameHooks.realizePalette(m_hWnd, AppPaletteContext);
  return DefWindowProc(WM_QUERYNEWPALETTE, wParam, lParam);
}

void CSceneFrame::OnToolbarCustomizeNotice() {
  // The customize dialog changed the bars (New, Delete): their layout is
  // kept at once.
  if (m_bToolbarsMade) BarsCfgWrite(this);
  RecalcLayout();
}

void CSceneFrame::SetUndoState(BOOL available, LPCSTR text) {
  m_bUndoAvailable = available ? TRUE : FALSE;
  m_undoText = text ? text : "";
}

void CSceneFrame::SetRedoState(BOOL available, LPCSTR text) {
  m_bRedoAvailable = available ? TRUE : FALSE;
  m_redoText = text ? text : "";
}

void CSceneFrame::CreateToolRollup() {
  const AppStartHooks& hooks = AppGetStartHooks();
  if (hooks.toolRollupExists && hooks.toolRollupExists()) return;
  if (!hooks.createToolRollup) return;
  // The frame keeps the rollup made: its open state and place are what the
  // preferences store when the frame closes or the workshop opens.
  CWnd* made = hooks.createToolRollup();
  SetToolRollup(made);
  // The tool windows the preferences mark as open come back, the new
  // rollup among them (at start-up it did not exist yet when the start-up
  // document reopened them).
  if (made) PrefsReopenToolWindows();
}

void CSceneFrame::CloseCurrentScene() {
  CSceneDoc* doc = SceneDocument();
  BOOL closed;
  if (doc) {
    closed = doc->CloseScene(FALSE);
  } else {
    closed = RunFileItem(kFileItemClose) == 0;
  }
  if (!closed) return;
  // The closed scene leaves the screen: the views are painted empty, as
  // before the first scene, and the title no longer names it.
  for (int32_t position = 1; position <= 4; ++position) {
    if (CSceneView* view = m_layouts.GetViewPane(position)) {
      view->SetMacPort(nullptr);
      view->SetViewRecord(nullptr);
      if (HWND pane = view->GetSafeHwnd())
        ::RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
  }
  if (doc) doc->ForgetClosedScene();
  OnUpdateFrameTitle(TRUE);
}

void CSceneFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
  WHalvoSDIFrameWnd::OnUpdateFrameTitle(bAddToTitle && !TbTestModeFlags(MODE_NO_DOCUMENT));
}

BOOL CSceneFrame::IsOwnCommand(UINT nID) const {
  switch (nID) {
    case ID_VIEW_LAYOUT_LEFT:
    case ID_VIEW_LAYOUT_GRID:
    case ID_VIEW_LAYOUT_TOP:
    case ID_VIEW_LAYOUT_STORED:
    case ID_VIEW_LAYOUT_STORE:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
    case kCmdFileClose:
    case kCmdAppExit:
    case kCmdObjectNewText:
    case kCmdFileSave:
    case kCmdFileSaveAs:
    case kCmdHelpIndex:
    case kCmdContextHelp:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CSceneFrame::RunCommand(UINT nID) {
  switch (nID) {
    case ID_VIEW_LAYOUT_LEFT:
    case ID_VIEW_LAYOUT_GRID:
    case ID_VIEW_LAYOUT_TOP:
    case ID_VIEW_LAYOUT_STORED:
    case ID_VIEW_LAYOUT_STORE:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
      return m_layouts.OnCommand(nID);
    case kCmdFileClose:
      CloseCurrentScene();
      return TRUE;
    case kCmdAppExit:
      CloseFrame();
      return TRUE;
    case kCmdObjectNewText:
      EditDoCommand(0, kObjItemNewText);
      return TRUE;
    case kCmdFileSave:
    case kCmdFileSaveAs:
      if (CSceneDoc* doc = SceneDocument()) doc->RunCommand(nID);
      return TRUE;
    case kCmdHelpIndex:
      AppHelpIndex(m_hWnd);
      return TRUE;
    case kCmdContextHelp:
      AppContextHelpMode(m_hWnd);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CSceneFrame::UpdateCommand(UINT nID, CCmdUI* pCmdUI) {
  if (!pCmdUI) return FALSE;
  switch (nID) {
    case ID_VIEW_LAYOUT_LEFT:
    case ID_VIEW_LAYOUT_GRID:
    case ID_VIEW_LAYOUT_TOP:
    case ID_VIEW_LAYOUT_STORED:
      pCmdUI->Enable(TRUE);
      pCmdUI->SetCheck(m_layouts.IsChecked(nID) ? 1 : 0);
      return TRUE;
    case kCmdFileSave:
      if (CSceneDoc* doc = SceneDocument()) {
        doc->OnUpdateFileSave(pCmdUI);
      } else {
        pCmdUI->Enable(FALSE);
      }
      return TRUE;
    case kCmdFileClose:
    case kCmdFileSaveAs:
    case kCmdObjectNewText:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
      // These need a scene document.
      pCmdUI->Enable(!TbTestModeFlags(MODE_NO_DOCUMENT));
      return TRUE;
    case ID_VIEW_LAYOUT_STORE:
    case kCmdAppExit:
    case kCmdHelpIndex:
    case kCmdContextHelp:
      pCmdUI->Enable(TRUE);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CSceneFrame::OnHelpInfo(HELPINFO* pHelpInfo) {
  AppFrameHelp(m_hWnd, kHelpSceneFrame, pHelpInfo);
  return TRUE;
}

BOOL CSceneFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (IsOwnCommand(nID)) {
    if (nCode == int(CN_UPDATE_COMMAND_UI)) return UpdateCommand(nID, static_cast<CCmdUI*>(pExtra));
    if (nCode == CN_COMMAND) return pHandlerInfo ? TRUE : RunCommand(nID);
  }
  // The active view, the frame's own map and the application first; the
  // frame's command table (app/shell/framecmd.h) takes what they leave.
  if (WHalvoSDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (nCode == int(CN_UPDATE_COMMAND_UI)) return FrameCmdUpdate(this, nID, static_cast<CCmdUI*>(pExtra));
  if (nCode == CN_COMMAND) return pHandlerInfo ? FrameCmdHandles(nID) : FrameCmdRun(this, nID);
  return FALSE;
}
