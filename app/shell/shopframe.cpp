// The workshop frame: its splitter and panes, the closing bar, the status
// bar and the toolbox, the tool commands and the way out of the workshop.
#include "app/shell/shopframe.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "app/dialogs/scenerollup.h"
#include "app/shell/apphelp.h"
#include "app/shell/sceneframe.h"
#include "app/shell/shopdoc.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopview.h"
#include "app/shell/shopwin.h"
#include "app/shell/vexaapp.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/module.h"
#include "platform/mfc/statusbar.h"
#include "platform/resource/libloader.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/ui/barscfg.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/toolbar.h"

// Builds the workshop window, routes its commands and gives way to the scene frame when it closes.
// OnCreateClient makes the two panes and OnCreate the bars around them; RecalcLayout then fits the
// closing bar under the splitter. A command passes through OnCmdMsg to the views and the document
// first, and only what they leave reaches RunCommand or UpdateCommand. Closing sets m_nCloseMode
// before LeaveWorkshop, which may refuse, and OnDestroy takes down what the frame created. The
// global ShopFlyoutState remembers the last tool picked from the zoom, shape and 3D groups.
ShopFlyoutStateRec ShopFlyoutState = {nullptr, kShopToolZoomIn, kShopToolLine, 32865, 1};

namespace {

const UINT kIndicators[] = {0};  // one separator pane

bool PointMode() { return ShopCurrentShapeInPointMode(); }

// The current shape and its partner change together, so the pair can't end up in different modes;
// either of them may be null.
void SetPointMode(bool on) {
  ShopShape* shapes[] = {ShopGetCurrentShape(), ShopGetCurrentPartner()};
  for (ShopShape* s : shapes)
    if (s) s->flags = on ? (s->flags | kShopShapePointMode) : (s->flags & ~(uint32_t)kShopShapePointMode);
}

// The gate in front of RunCommand and UpdateCommand. A new frame command must be added here as
// well as to both switches, or OnCmdMsg drops it; the two help commands are missing because
// OnCmdMsg answers them earlier.
bool IsFrameCommand(UINT id) {
  if (ShopIsShapeTool(id)) return true;
  switch (id) {
    case kShopCmdOk: case kShopCmdCancel: case kShopCmdAllKeys: case kShopCmdArrow: case kShopCmdPointEditing:
    case kShopToolZoomIn: case kShopToolZoomOut: case kShopToolHand: case kShopCmdTurnX: case kShopCmdTurnY:
    case kShopCmdTurnZ: case kShopCmdFlyoutZoom: case kShopCmdFlyoutShape: case kShopCmdFlyout3D:
    case kShopCmdResetView: case kShopCmdLensUp: case kShopCmdLensDown: case kShopCmdToolRollup: case 59392:
      return true;
    default:
      return false;
  }
}

// The three preview tracking steps of a lens command.
void LensSteps(int32_t a) {
  // Only the middle call carries the amount, 3 for lens up and -3 for lens down.
  ShopPreviewTrack(0, 0, 0, 11);
  ShopPreviewTrack(a, 0, 2, 11);
  ShopPreviewTrack(0, 0, 1, 11);
}

}  // namespace

// --- Splitter ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CShopSplitter, CSplitterWnd)

void CShopSplitter::ShowSecondPane(BOOL show) {
  // Hiding keeps the 3D view's window alive and only takes its column out of the count. The count
  // has to change before RecalcLayout, which shares the width among the counted columns.
  m_bSecondShown = show;
  CWnd* pane = CSplitterWnd::GetPane(0, 1);
  if (show) {
    if (m_nCols < 2) ++m_nCols;
    if (pane) pane->ShowWindow(SW_SHOW);
  } else {
    if (pane) pane->ShowWindow(SW_HIDE);
    if (m_nCols > 0) --m_nCols;
  }
  RecalcLayout();
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CShopSplitter::DestroyWindow() {
  // A hidden second column is counted again first, so that the base class takes down a splitter of
  // two columns and not of the one ShowSecondPane left.
  if (!m_bSecondShown && m_nCols < 2) ++m_nCols;
  return CSplitterWnd::DestroyWindow();
}

// --- Closing bar ----------------------------------------------------------

CShopCloseBar::CShopCloseBar() : CDialog(kShopCloseBarTemplate, nullptr) {}

BOOL CShopCloseBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The buttons are the frame's commands.
  if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
    // The command is sent on with a zero notification code and no control handle, so the frame
    // sees it as it would a menu command. This holds for the check box too: its click changes
    // nothing here, and RunCommand flips the mark.
    if (CWnd* parent = GetParent()) {
      ::SendMessageA(parent->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), 0);
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

int32_t CShopCloseBar::Height() const {
  if (!m_hWnd) return 0;
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  return r.bottom - r.top;
}

// --- Toolbox buttons ------------------------------------------------------------------

HBITMAP ShopLoadNamedBitmap(HINSTANCE instance, const char* name) {
  if (!name || !*name) return nullptr;
  HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(kShopToolboxTemplate), RT_RCDATA);
  const DWORD size = found ? ::SizeofResource(instance, found) : 0;
  const auto* bytes = size ? static_cast<const uint8_t*>(::LockResource(::LoadResource(instance, found))) : nullptr;
  if (!bytes) return nullptr;
  for (DWORD at = 0; at < size;) {
    const DWORD start = at;
    while (at < size && bytes[at]) ++at;
    // An entry needs its zero byte and two number bytes after the name, so a table cut short ends
    // the search instead of being read past its end.
    if (at + 3 > size) break;  // no zero byte and number left
    const std::string entry(reinterpret_cast<const char*>(bytes + start), at - start);
    // The low byte comes first: bytes 2A 01 give 0x012A, which is bitmap 298.
    const UINT id = UINT(bytes[at + 1]) | (UINT(bytes[at + 2]) << 8);
    at += 3;
    // The lengths must agree because strncasecmp looks no further than the entry's own length;
    // without the test an entry "Add" would match the name "AddU". The first match ends the
    // search, even when its number is 0 and the result is null.
    if (entry.size() == std::strlen(name) && strncasecmp(entry.c_str(), name, entry.size()) == 0)
      return id ? ::LoadBitmapA(instance, MAKEINTRESOURCEA(id)) : nullptr;
  }
  return nullptr;
}

BOOL CShopToolButton::AutoLoad(UINT nID, CWnd* pParent) {
  // A button that already has its window skips the subclassing, so AutoLoad can be called again to
  // reload the bitmaps.
  if (!m_hWnd && !SubclassDlgItem(nID, pParent)) return FALSE;
  char caption[64] = "";
  ::GetWindowTextA(m_hWnd, caption, sizeof caption);
  HINSTANCE instance = AfxGetResourceHandle();
  HBITMAP loaded[4] = {};
  const char suffix[4] = {'U', 'D', 'F', 'X'};
  // The suffix order must match kUp, kDown, kFocus, kDisabled. A caption "Add" asks for AddU,
  // AddD, AddF and AddX, and a name that isn't found leaves a null in its slot.
  for (int i = 0; i < 4; ++i) loaded[i] = ShopLoadNamedBitmap(instance, (std::string(caption) + suffix[i]).c_str());
  SetBitmaps(loaded[0], loaded[1], loaded[2], loaded[3]);
  // Only the up bitmap is required, since BitmapFor falls back to it. The button stays subclassed
  // even when this returns FALSE.
  if (!loaded[0]) return FALSE;
  BITMAP info{};
  if (::GetObjectA(loaded[0], sizeof info, &info))
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL CShopToolButton::ShowsActiveMode() const {
  const int id = m_hWnd ? ::GetDlgCtrlID(m_hWnd) : 0;
  if (id == kShopCmdAddPoints) return ShopGetPointAdding() ? TRUE : FALSE;
  if (id == kShopToolDeletePoints) return ShopGetToolId() == kShopToolDeletePoints ? TRUE : FALSE;
  return FALSE;
}

int CShopToolButton::BitmapFor(UINT itemState) const {
  const bool disabled = (itemState & ODS_DISABLED) != 0;
  // Being pressed wins over being disabled, but an active mode doesn't: a disabled button whose
  // mode is on goes on to the focus and disabled tests. If the up bitmap is missing as well, kUp
  // is still returned and DrawItem draws nothing.
  if (((itemState & ODS_SELECTED) || (ShowsActiveMode() && !disabled)) && Bitmap(kDown)) return kDown;
  if ((itemState & ODS_FOCUS) && Bitmap(kFocus)) return kFocus;
  if (disabled && Bitmap(kDisabled)) return kDisabled;
  return kUp;
}

void CShopToolButton::DrawItem(const DRAWITEMSTRUCT* dis) {
  HBITMAP bitmap = dis ? Bitmap(BitmapFor(dis->itemState)) : nullptr;
  if (bitmap) RtDrawBitmapAt(dis->hDC, bitmap, dis->rcItem.left, dis->rcItem.top);
}

// --- Toolbox ---------------------------------------------------------------------------

CShopToolbox::CShopToolbox() : CDlgHlp(kShopToolboxTemplate, nullptr) {}

BOOL CShopToolbox::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  // The control ids run on from kShopCmdAddPoints in step with the array, so i = 3 is control
  // 1008. A failed load is passed over, and the dialog still opens.
  for (int i = 0; i < kBitmapButtons; ++i) m_buttons[i].AutoLoad(kShopCmdAddPoints + UINT(i), this);
  return TRUE;
}

CShopToolButton* CShopToolbox::Button(UINT nID) {
  // The lower bound is tested before the subtraction below, which in unsigned arithmetic would
  // wrap to a huge index for a smaller id.
  if (nID < kShopCmdAddPoints || nID >= UINT(kShopCmdAddPoints) + UINT(kBitmapButtons)) return nullptr;
  return &m_buttons[nID - kShopCmdAddPoints];
}

LRESULT CShopToolbox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Windows sends WM_DRAWITEM to the owner of a control, not to the control, so the dialog looks
    // up the button by its window. Buttons that were never attached are skipped, and an item that
    // matches none goes to the base class.
    for (CShopToolButton& button : m_buttons)
      if (dis && button.m_hWnd && button.m_hWnd == dis->hwndItem) {
        button.DrawItem(dis);
        return TRUE;
      }
  }
  return CDlgHlp::WindowProc(message, wParam, lParam);
}

BOOL CShopToolbox::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The range takes in the plain buttons after the four bitmap ones. Until SetDocument has
  // supplied a document, the commands fall through to the base class.
  if (id >= kShopCmdAddPoints && id <= kShopCmdCornerPoints && m_pDocument) {
    m_pDocument->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    // The command may have switched point adding or the current tool, which ShowsActiveMode reads,
    // so the window is updated after it and not before.
    ShopUpdateWindow();
    return TRUE;
  }
  return CDlgHlp::OnCommand(wParam, lParam);
}

// --- Frame ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CShopFrame, WHalvoSDIFrameWnd)

BEGIN_MESSAGE_MAP(CShopFrame, WHalvoSDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_NCDESTROY, OnNcDestroyMsg)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

BOOL CShopFrame::OnHelpInfo(HELPINFO* pHelpInfo) {
  AppFrameHelp(m_hWnd, kHelpShopFrame, pHelpInfo);
  return TRUE;
}

CShopFrame::CShopFrame() { ShopFlyoutState.frame = this; }

CShopFrame::~CShopFrame() {
  // Cleared only while it still points here, so a frame that goes late can't wipe out the entry of
  // a newer one.
  if (ShopFlyoutState.frame == this) ShopFlyoutState.frame = nullptr;
}

// Null while no view is active or when the active document is of another class; the callers then
// fall back on ShopCurrentDocument.
CShopDoc* CShopFrame::ShopDocument() { return dynamic_cast<CShopDoc*>(GetActiveDocument()); }

int CShopFrame::OnCreate(LPCREATESTRUCTA lpcs) {
  // The base class creates the client area on the way, through OnCreateClient, so the splitter is
  // there before the bars below are made. A bar that can't be created is deleted and its pointer
  // left null, and the frame opens without it.
  if (WHalvoSDIFrameWnd::OnCreate(lpcs) == -1) return -1;
  m_pStatusBar = new CStatusBar;
  if (m_pStatusBar->Create(this, 0x50008200u, kShopStatusBarId)) {
    m_pStatusBar->SetIndicators(kIndicators, 1);
  } else {
    delete m_pStatusBar;
    m_pStatusBar = nullptr;
  }
  EnableDocking(0xF000);
  // Called with 1 while the main frame's bars are still as the user left them, before
  // ActivateFrame hides them; LeaveWorkshop makes the matching call with 0.
  if (AppMainFrame && AppMainFrame->GetSafeHwnd()) ToolbarSaveRestoreVisibility(1, AppMainFrame);
  // The workshop's own bars, made from the stored layout as the scene
  // frame's are; ActivateFrame decides which of them show.
  if (ToolbarIsInitialised()) BarsCfgRead(this, nullptr);
  m_pCloseBar = new CShopCloseBar;
  if (!m_pCloseBar->Create(kShopCloseBarTemplate, this)) {
    delete m_pCloseBar;
    m_pCloseBar = nullptr;
  }
  // The preview's tool rollup: its arrows turn the preview about the
  // screen axes and about the viewing axis.
  m_pToolRollup = ShopMakeToolRollup(AppRollupManager, ShopPreviewRotateCb, ShopPreviewRollCb);
  m_pToolbox = new CShopToolbox;
  // The toolbox is made along with the frame but kept hidden; the flags leave its place, size and
  // order alone.
  if (m_pToolbox->Create(kShopToolboxTemplate, this)) {
    ::SetWindowPos(m_pToolbox->GetSafeHwnd(), nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  } else {
    delete m_pToolbox;
    m_pToolbox = nullptr;
  }
  // Earlier layout passes returned early because there was no closing bar yet, so its space is set
  // aside only now.
  RecalcLayout();
  return 0;
}

BOOL CShopFrame::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext) {
  m_pSplitter = new CShopSplitter;
  if (!m_pSplitter->CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, kShopSplitterId)) {
    delete m_pSplitter;
    m_pSplitter = nullptr;
    return FALSE;
  }
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  // The right pane gets what the halving leaves over: a width of 641 splits into 320 and 321.
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (!m_pSplitter->CreateView(0, 0, pContext ? pContext->m_pNewViewClass : RUNTIME_CLASS(CShopView),
                               SIZE{w / 2, h}, pContext))
    return FALSE;
  if (!m_pSplitter->CreateView(0, 1, RUNTIME_CLASS(CShop3DView), SIZE{w - w / 2, h}, pContext)) return FALSE;
  // Set directly, because CreateStatic has already counted both columns and ShowSecondPane has
  // nothing to add.
  m_pSplitter->m_bSecondShown = TRUE;
  AppToolWindowFrame = this;
  return TRUE;
}

void CShopFrame::RecalcLayout(BOOL bNotify) {
  WHalvoSDIFrameWnd::RecalcLayout(bNotify);
  // Layout can be asked for while the frame is being created or taken down, when the bar or the
  // splitter is missing; the base layout then stands as it is.
  if (!m_pCloseBar || !m_pCloseBar->GetSafeHwnd() || !m_pSplitter || !m_pSplitter->GetSafeHwnd()) return;
  // The closing bar takes the bottom of what the bars left to the panes.
  RECT pane{};
  ::GetWindowRect(m_pSplitter->GetSafeHwnd(), &pane);
  POINT tl{pane.left, pane.top}, br{pane.right, pane.bottom};
  ::ScreenToClient(GetSafeHwnd(), &tl);
  ::ScreenToClient(GetSafeHwnd(), &br);
  const int bar = m_pCloseBar->Height();
  // With the pane area from 30 to 630 and a bar of 40, the split lies at 590: 560 for the panes
  // and 40 for the bar. If only 25 are left, the split is held at the top edge, so the panes get
  // no height and the bar is squeezed to 25.
  const int split = br.y - bar > tl.y ? br.y - bar : tl.y;
  ::MoveWindow(m_pSplitter->GetSafeHwnd(), tl.x, tl.y, br.x - tl.x, split - tl.y, TRUE);
  ::MoveWindow(m_pCloseBar->GetSafeHwnd(), tl.x, split, br.x - tl.x, br.y - split, TRUE);
}

void CShopFrame::ActivateFrame(int nCmdShow) {
  WHalvoSDIFrameWnd::ActivateFrame(nCmdShow);
  // Of the nine toolbars only the workshop's own is shown here, and the
  // bars' menu offers no other; the main frame's are hidden while the
  // workshop is open.
  for (UINT text = kTxtBarFirst; text < kTxtBarFirst + 9; ++text) {
    CString title;
    // The title is the key by which the bars are found and shown, so a number without a string is
    // skipped.
    if (!title.LoadString(text)) continue;
    if (WHalvoToolBar* bar = ToolbarFindBar(title, this)) bar->m_bOtherFramesBar = text != kShopBarToolbox;
    ToolbarShowBarByTitle(title, text == kShopBarToolbox, this);
    if (AppMainFrame && AppMainFrame->GetSafeHwnd()) ToolbarShowBarByTitle(title, FALSE, AppMainFrame);
  }
}

void CShopFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!GetSafeHwnd()) return;
  CShopDoc* doc = ShopDocument();
  if (!doc) doc = ShopCurrentDocument();
  std::string text((LPCSTR)GetTitle());
  // The document's title goes in front: "Star - Scene" and a frame title "Workshop" give "Star -
  // Scene - Workshop". An empty document title adds no stray dash.
  if (bAddToTitle && doc && !doc->GetTitle().IsEmpty()) text = std::string((LPCSTR)doc->GetTitle()) + " - " + text;
  ::SetWindowTextA(GetSafeHwnd(), text.c_str());
}

void CShopFrame::ShowPreviewPane(BOOL show) {
  if (m_pSplitter && m_pSplitter->GetSafeHwnd()) m_pSplitter->ShowSecondPane(show);
}

// The callers must set m_nCloseMode first, as both CanLeave and EndEdit are given it. A refusal
// comes before anything has changed, so the workshop simply stays open.
BOOL CShopFrame::LeaveWorkshop() {
  CShopDoc* doc = ShopDocument();
  if (!doc) doc = ShopCurrentDocument();
  if (!doc) return TRUE;
  if (!doc->CanLeave(m_nCloseMode)) return FALSE;
  CSceneFrame* main = AppMainFrame;
  // The scene frame is shown and enabled while this window still exists, because its placement is
  // copied from here. With the test flag set the scene frame is left alone, but the editing period
  // still ends below.
  if (main && main->GetSafeHwnd() && !TbTestModeFlags(0x200000)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (::GetWindowPlacement(GetSafeHwnd(), &placement) && ::SetWindowPlacement(main->GetSafeHwnd(), &placement))
      main->ShowWindow(placement.showCmd == SW_HIDE ? SW_SHOW : (int)placement.showCmd);
    else
      main->ShowWindow(SW_SHOW);
    ToolbarSaveRestoreVisibility(0, main);
    main->EnableWindow(TRUE);
  }
  doc->EndEdit(m_nCloseMode);
  return TRUE;
}

void CShopFrame::OnClose() {
  // The window's own close box counts as Cancel.
  m_nCloseMode = kShopCloseCancel;
  AppToolWindowFrame = AppMainFrame;
  if (LeaveWorkshop()) WHalvoSDIFrameWnd::OnClose();
}

void CShopFrame::OnDestroy() {
  if (m_pStatusBar) {
    // Each window is destroyed before its object is deleted, since it still sends messages to that
    // object on the way. The pointers are then cleared, so a late RecalcLayout finds nothing to
    // move.
    if (m_pStatusBar->GetSafeHwnd()) m_pStatusBar->DestroyWindow();
    delete m_pStatusBar;
    m_pStatusBar = nullptr;
  }
  if (m_pCloseBar) {
    if (m_pCloseBar->GetSafeHwnd()) m_pCloseBar->DestroyWindow();
    delete m_pCloseBar;
    m_pCloseBar = nullptr;
  }
  // Group 3 and its rollup go with the frame.
  if (AppRollupManager)
    if (WGroup* group = AppRollupManager->FindGroup(kShopRollupGroup)) {
      // The group is taken out of the manager before it is deleted, so the manager keeps no
      // pointer to it. The rollup pointer is only cleared below, not deleted.
      AppRollupManager->RemoveGroup(group);
      delete group;
    }
  m_pToolRollup = nullptr;
  if (m_pToolbox) {
    if (m_pToolbox->GetSafeHwnd()) m_pToolbox->DestroyWindow();
    delete m_pToolbox;
    m_pToolbox = nullptr;
  }
  if (m_pSplitter) {
    if (m_pSplitter->GetSafeHwnd()) m_pSplitter->DestroyWindow();
    delete m_pSplitter;
    m_pSplitter = nullptr;
  }
  // With the workshop's panes gone, drawing is directed back to the scene view's port, if it has
  // one.
  if (AppMainFrame && AppMainFrame->GetSafeHwnd())
    if (CMacView* view = dynamic_cast<CMacView*>(AppMainFrame->GetActiveView()))
      if (view->GetMacPort()) SetPort(view->GetMacPort());
  WHalvoSDIFrameWnd::OnDestroy();
  ToolbarDestroyBars(this);
}

LRESULT CShopFrame::OnNcDestroyMsg(WPARAM, LPARAM) {
  const LRESULT r = Default();
  // Set here as well as in OnClose, because OK and Cancel call DestroyWindow directly and never
  // pass through OnClose.
  AppToolWindowFrame = AppMainFrame;
  return r;
}

BOOL CShopFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // Help is the frame's (the application would answer it with the
  // contents); then the views and the document, then the frame's own
  // commands.
  if (nID == kCmdHelpIndex || nID == kCmdContextHelp) {
    if (nCode == int(CN_UPDATE_COMMAND_UI)) return UpdateCommand(nID, static_cast<CCmdUI*>(pExtra));
    // A non-null pHandlerInfo means the framework only asks whether the command has a handler, as
    // it does to decide on enabling a menu item; the command must not run then.
    if (nCode == CN_COMMAND) return pHandlerInfo ? TRUE : RunCommand(nID);
    return FALSE;
  }
  if (WHalvoSDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
    // The toolbox's actions chosen from the point menu: the buttons
    // follow as after a press.
    if (nCode == CN_COMMAND && !pHandlerInfo && nID >= kShopCmdAddPoints && nID <= kShopCmdCornerPoints)
      ShopUpdateWindow();
    return TRUE;
  }
  // Reached only when neither the views nor the document nor the base classes took the command, so
  // any of them can override a frame command.
  if (!IsFrameCommand(nID)) return FALSE;
  if (nCode == int(CN_UPDATE_COMMAND_UI)) return UpdateCommand(nID, static_cast<CCmdUI*>(pExtra));
  if (nCode == CN_COMMAND) return pHandlerInfo ? TRUE : RunCommand(nID);
  return FALSE;
}

BOOL CShopFrame::RunCommand(UINT nID) {
  CShopDoc* doc = ShopDocument();
  if (!doc) doc = ShopCurrentDocument();
  switch (nID) {
    case kShopCmdOk: {
      // The check box is read before leaving, while the closing bar still exists. Without the bar
      // or the box the mode is 0, the plain OK.
      HWND check = m_pCloseBar ? ::GetDlgItem(m_pCloseBar->GetSafeHwnd(), kShopCmdAllKeys) : nullptr;
      m_nCloseMode = check && ::SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED ? kShopCloseAllKeys : 0;
      if (LeaveWorkshop()) DestroyWindow();
      return TRUE;
    }
    case kShopCmdCancel:
      m_nCloseMode = kShopCloseCancel;
      if (LeaveWorkshop()) DestroyWindow();
      return TRUE;
    case kShopCmdAllKeys: {
      HWND check = m_pCloseBar ? ::GetDlgItem(m_pCloseBar->GetSafeHwnd(), kShopCmdAllKeys) : nullptr;
      if (check) {
        // The mark is flipped by hand, and nothing else happens until OK reads it.
        const LRESULT now = ::SendMessageA(check, BM_GETCHECK, 0, 0);
        ::SendMessageA(check, BM_SETCHECK, now == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      }
      return TRUE;
    }
    case kShopCmdArrow:
      // Arrow and point editing select the same tool and differ only in the shapes' flag, which is
      // set first so that the tool change and the repaint already see the new mode.
      SetPointMode(false);
      if (doc) doc->SelectTool(kShopToolArrow, 0, 0);
      ShopInvalidateWindows();
      return TRUE;
    case kShopCmdPointEditing:
      SetPointMode(true);
      if (doc) doc->SelectTool(kShopToolArrow, 0, 0);
      ShopInvalidateWindows();
      return TRUE;
    case kShopToolZoomIn:
    case kShopToolZoomOut:
      // One command sets both panes: the zoom tool for the drawing and the lens tool for the
      // preview, whose direction is set two lines below.
      if (doc) doc->SelectTool((int32_t)nID, 0, kShopPreviewLensTool);
      ShopFlyoutState.zoomIn = nID == kShopToolZoomIn ? 1 : 0;
      ShopSetPreviewLensLonger(nID == kShopToolZoomIn);
      ShopFlyoutState.lastZoom = nID;
      return TRUE;
    case kShopToolHand:
      if (doc) doc->SelectTool(kShopToolHand, 0, 0);
      return TRUE;
    case kShopCmdTurnX:
    case kShopCmdTurnY:
    case kShopCmdTurnZ:
      // The X, Y and Z commands and the preview tools must keep the same consecutive order:
      // kShopCmdTurnY is one past kShopCmdTurnX and so selects kShopPreviewTurnX + 1.
      if (doc) doc->SelectTool(0, 0, kShopPreviewTurnX + int32_t(nID - kShopCmdTurnX));
      ShopFlyoutState.last3D = nID;
      return TRUE;
    case kShopCmdFlyoutZoom:
    case kShopCmdFlyoutShape:
    case kShopCmdFlyout3D:
    case 59392:
      // These do nothing themselves but count as handled; UpdateCommand keeps them enabled.
      return TRUE;
    case kShopCmdToolRollup:
      if (m_pToolRollup && AppRollupManager)
        AppRollupManager->ShowRollup(kShopToolRollupId, TRUE, 0, FALSE, 0, 0);
      return TRUE;
    case kShopCmdResetView:
      ShopRestoreWindowMapping(ShopGetCurrentPort(), 1);
      ShopCentreView();
      ShopResetScale();
      ShopResetPreviewView();
      return TRUE;
    case kShopCmdLensUp: LensSteps(3); return TRUE;
    case kShopCmdLensDown: LensSteps(-3); return TRUE;
    // Help as in the scene frame: the index, and What's This? over this
    // frame (the click's WM_HELP comes back to OnHelpInfo).
    case kCmdHelpIndex: AppHelpIndex(m_hWnd); return TRUE;
    case kCmdContextHelp: AppContextHelpMode(m_hWnd); return TRUE;
    default:
      // Shape tools are recognised by ShopIsShapeTool and not by a case, so one added there works
      // here, in UpdateCommand and in IsFrameCommand without a change.
      if (ShopIsShapeTool(nID)) {
        if (doc) doc->SelectTool((int32_t)nID, 0, 0);
        ShopFlyoutState.lastShape = nID;
        return TRUE;
      }
      return FALSE;
  }
}

BOOL CShopFrame::UpdateCommand(UINT nID, CCmdUI* ui) {
  if (!ui) return FALSE;
  const int32_t tool = ShopGetToolId();
  const int16_t tool3D = ShopGetPreviewTool();
  ShopShape* shape = ShopGetCurrentShape();
  switch (nID) {
    case kShopCmdArrow:
      // The arrow tool serves two buttons, and the point mode decides which is checked, so they
      // are never both down.
      ui->SetCheck(tool == kShopToolArrow && !PointMode() ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdPointEditing:
      // Deleting points counts as point editing whatever the shape's flag says. The command is
      // offered only when the current shape has at least one point.
      ui->SetCheck(tool == kShopToolDeletePoints || (tool == kShopToolArrow && PointMode()) ? 1 : 0);
      ui->Enable(shape && shape->count > 0);
      return TRUE;
    case kShopToolZoomIn: case kShopToolZoomOut: case kShopToolHand:
      ui->SetCheck(tool == (int32_t)nID ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdTurnX: case kShopCmdTurnY: case kShopCmdTurnZ:
      ui->SetCheck(tool3D == kShopPreviewTurnX + int32_t(nID - kShopCmdTurnX) ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdFlyoutZoom:
      ui->SetCheck(tool == kShopToolZoomIn || tool == kShopToolZoomOut ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdFlyoutShape:
      ui->SetCheck(ShopIsShapeTool((UINT)tool) ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdFlyout3D:
      // True for any of the three turn tools, so the group's button stays down whichever was
      // picked.
      ui->SetCheck(tool3D >= kShopPreviewTurnX && tool3D <= kShopPreviewTurnZ ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdLensUp: case kShopCmdLensDown:
      // The lens acts on the preview, so its commands are greyed while the second pane is hidden.
      ui->Enable(m_pSplitter && m_pSplitter->SecondShown());
      return TRUE;
    case kCmdHelpIndex: case kCmdContextHelp:
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdToolRollup:
      ui->Enable(m_pToolRollup != nullptr);
      ui->SetCheck(m_pToolRollup && AppRollupManager && AppRollupManager->GetRollupState(kShopToolRollupId) ? 1 : 0);
      return TRUE;
    case kShopCmdOk: case kShopCmdCancel: case kShopCmdAllKeys: case kShopCmdResetView: case 59392:
      ui->Enable(TRUE);
      return TRUE;
    default:
      if (ShopIsShapeTool(nID)) {
        ui->SetCheck(tool == (int32_t)nID ? 1 : 0);
        ui->Enable(TRUE);
        return TRUE;
      }
      return FALSE;
  }
}
