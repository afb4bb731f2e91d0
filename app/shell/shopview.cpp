// The workshop's views: the 2D view with its input, cursors, Edit commands
// and dropped files, and the 3D view of the preview.
#include "app/shell/shopview.h"

#include <cstring>

#include "app/shell/shopdoc.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shopframe.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopitem.h"
#include "app/shell/shoppaste.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "mac/alerts.h"
#include "mac/appserv.h"
#include "mac/offdraw.h"
#include "mac/ports.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/user/clipboard.h"
#include "platform/user/dropfiles.h"
#include "platform/user/winuser.h"
#include "scene/artwork.h"

// Connects the workshop's windows to its shapes: messages and commands come in here and go on to
// the document, the shape tools and the undo stack. The 2D view attaches its window to the ports
// of the three editing windows, and the 3D view does so for the preview's port and passes the
// keyboard back to the 2D view. A selected item that is live blocks keys, left clicks and the
// shape tools in the 2D view. UpdateShapeState keeps the selection in step with whether the
// current shape has nodes, so it runs on each active draw and after commands that may empty the
// shape.
const char kShopViewClassName[] = "KinraShopView";
int16_t ShopRightButtonState = 0;

namespace {

CShopView* gView = nullptr;
CShop3DView* g3DView = nullptr;

enum : UINT {
  kCmdUndo = 57643,
  kCmdRedo = 57644,
  kCmdCut = 57635,
  kCmdCopy = 57634,
  kCmdPaste = 57637,
  kCmdPasteSpecial = 57639,
  kCmdInsertObject = 57856,
  kTxtUndoPrefix = 10067,
  kTxtRedoPrefix = 10068,
  kTxtCantUndo = 10069,
  kTxtCantRedo = 10070,
  kTxtUndoKey = 294,
  kTxtRedoKey = 293,
  kTxtIdle = 57345,
  kMenuPointMode = 223,
  kMenuShape = 216,
  kPathLimit = 260,
};

// The preview window is left out because its port is attached by the 3D view.
const int32_t kEditingWindows[] = {kShopWinSection, kShopWinSecond, kShopWinFirst};

BOOL RegisterViewClass() {
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  // Both views come through here. The second finds the class and succeeds, where registering the
  // same name again would fail.
  if (::GetClassInfoA(instance, kShopViewClassName, &wc)) return TRUE;
  wc = WNDCLASSA{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kShopViewClassName;
  return ::RegisterClassA(&wc) != 0;
}

std::string Text(UINT id) {
  CString s;
  if (!s.LoadString(id)) return "";
  return (LPCSTR)s;
}

bool PointMode() { return ShopCurrentShapeInPointMode(); }

// Edit > Copy: the current curves (the shape and its partner) on the
// clipboard in the workshop's own format, through a passing item framed by
// them, as Paste and the drops read it.  False when nothing went there.
bool CopyCurves(CShopDoc* doc) {
  ShopShape* shape = ShopGetCurrentShape();
  // Besides an empty shape, a clipboard format that was not registered (0) ends the copy before an
  // item is made.
  if (!doc || !shape || shape->count == 0 || !SHOP_CF_NATIVE) return false;
  CShopCntrItem* item = doc->NewItem();
  item->m_rect = ShopPairBounds(shape, ShopGetCurrentPartner());
  bool copied = false;
  try {
    COleDataSource* source = item->OnGetClipboardData();
    copied = source->SetClipboard() != FALSE;  // the clipboard takes the source
    if (!copied) delete source;
  } catch (...) {
    // An exception counts as a failed copy, and the passing item is still deleted below.
    copied = false;
  }
  item->Delete();
  return copied;
}

// The name of an edit's undo label.  A label is the id of its name text,
// except for the five labels whose ids the object menus' texts hold
// (10072 the empty scene's placeholder, 10077-10080 the properties and
// align items): their names are texts of their own, 900 further on.
UINT UndoLabelText(int32_t label) {
  // For example, label 10078 reads text 10978, while label 10073 reads text 10073 itself.
  switch (label) {
    case 10072: case 10077: case 10078: case 10079: case 10080:
      return UINT(label + 900);
    default:
      return UINT(label);
  }
}

}  // namespace

CShopView* ShopCurrentView() { return gView; }
CShop3DView* ShopCurrent3DView() { return g3DView; }

std::string ShopUndoMenuText(const CShopDoc* doc, bool undo, bool* enabled) {
  const ShopUndoStack* stack = doc ? doc->Undo() : nullptr;
  // A missing document or stack counts as nothing to undo, so the caller gets the disabled text
  // and not an empty one.
  const bool possible = stack && (undo ? ShopUndoCanUndo(stack) : ShopUndoCanRedo(stack));
  if (enabled) *enabled = possible;
  const std::string key = Text(undo ? kTxtUndoKey : kTxtRedoKey);
  if (!possible) return Text(undo ? kTxtCantUndo : kTxtCantRedo) + key;
  const std::string prefix = Text(undo ? kTxtUndoPrefix : kTxtRedoPrefix);
  const std::string label = Text(UndoLabelText(ShopUndoLabel(stack, undo)));
  // A nonzero word order puts the edit's name before the prefix. The key text follows at the end
  // in either case.
  const std::string entry = TbGetWordOrder() ? label + " " + prefix : prefix + " " + label;
  return entry + key;
}

// --- The 2D view -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CShopView, CMacView)

BEGIN_MESSAGE_MAP(CShopView, CMacView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_SETFOCUS()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_DROPFILES, OnDropFilesMsg)
END_MESSAGE_MAP()

CShopView::CShopView() { gView = this; }

CShopView::~CShopView() {
  // A newer view may already have taken the pointer over, and closing the older one must not clear
  // it.
  if (gView == this) gView = nullptr;
}

CShopDoc* CShopView::ShopDocument() const { return dynamic_cast<CShopDoc*>(GetDocument()); }

BOOL CShopView::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       LPVOID lpParam) {
  // The window class has to exist before the base class creates a window of it.
  if (!RegisterViewClass()) return FALSE;
  if (!CMacView::Create(kShopViewClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam)) return FALSE;
  // The ports are bound to a window handle, so this waits until the window has been created.
  AttachPorts(m_hWnd);
  ::SetClassLongPtrA(m_hWnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(::GetStockObject(BLACK_BRUSH)));
  ::SetClassLongPtrA(m_hWnd, GCLP_HCURSOR, 0);
  ::DragAcceptFiles(m_hWnd, TRUE);
  // With the class cursor cleared above, Windows does not put a class cursor back as the mouse
  // moves, so the kind set here and in OnMouseMove holds.
  SetCursorKind(1);
  return TRUE;
}

// A null window detaches the ports. Editing windows that have no port are passed over.
void CShopView::AttachPorts(HWND window) {
  for (int32_t which : kEditingWindows)
    if (WindowPtr port = ShopGetWindowPort(which)) TbAttachPortWindow(port, window ? this : nullptr, window);
}

int CShopView::OnCreate(LPCREATESTRUCTA lpcs) {
  if (CMacView::OnCreate(lpcs) == -1) return -1;
  // The drop target needs an existing window, so it is registered only after the base class has
  // succeeded.
  m_dropTarget.Register(this);
  m_pOffscreen = nullptr;
  return 0;
}

GWorldPtr CShopView::DrawingOffscreen() {
  WindowPtr port = ShopGetCurrentPort();
  // Without a current port there is nothing to size the offscreen by, so the one already held, or
  // null, is returned unchanged.
  if (!port) return m_pOffscreen;
  // In full colour: the trace picture keeps its colours (the port's own
  // depth would dither it).
  constexpr int16_t kDepth = 32;
  // An offscreen already held is fitted to the port, and a new one is made only when there is
  // none. The view owns it until OnDestroy.
  const OSErr made = m_pOffscreen ? TbUpdateOffscreenForPort(port, &m_pOffscreen, kDepth, 0)
                                  : TbNewOffscreenForPort(port, kDepth, 0, &m_pOffscreen);
  if (made != 0) {
    // Without it the editor draws straight to the window.
    TbDisposeOffscreen(m_pOffscreen);
    m_pOffscreen = nullptr;
  }
  return m_pOffscreen;
}

void CShopView::OnDestroy() {
  ::DragAcceptFiles(m_hWnd, FALSE);
  m_dropTarget.Revoke();
  for (int32_t which : kEditingWindows)
    if (WindowPtr port = ShopGetWindowPort(which)) {
      GrafPort* current = nullptr;
      GetPort(&current);
      // The current port must not remain one that is about to lose its window, or later drawing
      // would go to a port without a target.
      if (current == port) SetPort(nullptr);
      TbAttachPortWindow(port, nullptr, nullptr);
    }
  SetMacPort(nullptr);
  TbDisposeOffscreen(m_pOffscreen);
  m_pOffscreen = nullptr;
  CMacView::OnDestroy();
}

void CShopView::OnInitialUpdate() {
  ::GetClientRect(m_hWnd, &m_client);
  if (CShopDoc* doc = ShopDocument()) {
    if (CShopCntrItem* source = doc->SourceItem()) {
      // The item is tied to this document before it is selected, because selecting it updates the
      // views at once.
      source->AttachTo(doc);
      Select(source);
    }
    doc->OnViewSized(this, nullptr);
  }
  // Until this is set, OnSize only records the client box. The document's first sizing call is
  // thus the one above, which passes null for the former box.
  m_bInitialised = TRUE;
  CMacView::OnInitialUpdate();
}

void CShopView::OnDraw(HDC hDC) {
  CShopDoc* doc = ShopDocument();
  if (!doc || !ShopActive()) return;
  if (CShopCntrItem* item = m_pSelection) {
    // A busy item is only drawn: a paint that arrives while it is at work must not start a second
    // import or close it.
    if (!(item->m_flags & kShopItemBusy)) {
      // Pending work is done at paint time in a fixed order: import, then refresh, then close.
      // Each flag is read when its turn comes, so a flag set by an earlier step still counts in
      // the same paint.
      if ((item->m_flags & kShopItemChanged) && item->IsLoaded()) {
        if (item->m_flags & kShopItemRefuseImport) {
          item->MakeLive(true);
        } else {
          const int32_t previous = BeginBusy(2, kShopTxtImporting);
          item->ImportData();
          EndBusy(previous, kShopTxtIdle);
        }
      }
      if (item->m_flags & kShopItemRefresh) item->UpdateShapes(false);
      if (item->m_flags & kShopItemCloseNext) {
        // The view lets go of the item before it is closed, so nothing called from CloseItem can
        // reach it through the selection.
        m_pSelection = nullptr;
        doc->CloseItem(item);
      }
    }
  }
  // The import or close above may have changed whether there are curves or a selection, so this is
  // settled before choosing what to draw.
  UpdateShapeState(false);
  if (m_pSelection)
    m_pSelection->DrawInView(hDC);
  else
    doc->DrawShapes(this, hDC, FALSE);
}

// --- The selected item -----------------------------------------------------------------

bool CShopView::SelectionLive() const { return m_pSelection && m_pSelection->IsLive(); }

// The null test matters: without it a null item would count as selected whenever the view has no
// selection.
BOOL CShopView::IsSelected(const CObject* pDocItem) const { return pDocItem && pDocItem == m_pSelection; }

// The former selection is neither closed nor deleted here; a caller that is done with it must see
// to that itself.
void CShopView::Select(CShopCntrItem* item) {
  m_pSelection = item;
  if (CDocument* doc = GetDocument()) doc->UpdateAllViews(nullptr, 0);
}

void CShopView::ClearSelection() {
  if (!m_pSelection) return;
  CShopCntrItem* item = m_pSelection;
  // Cleared before the item is closed, so a redraw or call back into the view during CloseItem
  // finds no selection.
  m_pSelection = nullptr;
  if (CShopDoc* doc = ShopDocument()) doc->CloseItem(item);
  if (CDocument* doc = GetDocument()) doc->UpdateAllViews(nullptr, 0);
}

// Acts only when the shape changes between empty and filled, with m_bEmpty holding the last
// answer. When nodes appear and nothing is selected, a new item is made to hold them; when they
// go, the selection is closed. Calls without a change do nothing, which lets OnDraw call this each
// time.
void CShopView::UpdateShapeState(bool force) {
  ShopShape* shape = ShopGetCurrentShape();
  if (shape && shape->count > 0) {
    if (m_bEmpty) {
      m_bEmpty = FALSE;
      if (!m_pSelection)
        if (CShopDoc* doc = ShopDocument()) Select(doc->NewItem());
    }
    return;
  }
  // A loaded item has content of its own and outlives an empty shape, unless the caller forces the
  // matter as Delete and Cut do. This return leaves m_bEmpty alone, so a later forced call still
  // sees the change.
  if (m_pSelection && m_pSelection->IsLoaded() && !force) return;
  if (!m_bEmpty) {
    m_bEmpty = TRUE;
    ClearSelection();
  }
}

void CShopView::OnSize(UINT, int, int) {
  Default();
  // Kept before GetClientRect overwrites it, because the document is given the former box along
  // with the view.
  RECT old = m_client;
  ::GetClientRect(m_hWnd, &m_client);
  if (m_bInitialised)
    if (CShopDoc* doc = ShopDocument()) doc->OnViewSized(this, &old);
}

LRESULT CShopView::OnEraseBkgndMsg(WPARAM, LPARAM) {
  // Nothing is painted; a live or importing selection says it was not.
  return m_pSelection && (m_pSelection->m_flags & (kShopItemLive | kShopItemBusy)) ? 0 : 1;
}

LRESULT CShopView::OnKeyDownMsg(WPARAM wParam, LPARAM) {
  // The default handling runs first for each key, and its result is returned even when a live
  // selection refuses the key.
  const LRESULT r = Default();
  if (SelectionLive()) {
    SysBeep(1);
    return r;
  }
  if (CShopDoc* doc = ShopDocument()) doc->OnKeyDown(this, (int32_t)wParam);
  return r;
}

void CShopView::OnLButtonDown(UINT, CPoint point) {
  ShopRightButtonState = 0;
  // The view becomes the active one even when a live selection then refuses the click, so commands
  // are routed to it in either case.
  if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(this);
  if (SelectionLive()) {
    SysBeep(1);
    return;
  }
  // The first flag marks a double click and the last one a click in the 3D view; both are clear
  // here.
  if (CShopDoc* doc = ShopDocument()) doc->OnMouseDown(this, FALSE, point.x, point.y, FALSE);
  Default();
}

void CShopView::OnLButtonDblClk(UINT, CPoint point) {
  ShopRightButtonState = 0;
  if (SelectionLive()) {
    SysBeep(1);
    return;
  }
  CShopDoc* doc = ShopDocument();
  // Either coordinate inside the ruler strip is enough, so a double click on the top or the left
  // ruler opens the settings and never reaches the shape.
  if (m_bRulers && (point.x < kShopRulerWidth || point.y < kShopRulerWidth)) {
    ShopOpenSettings();
  } else if (doc) {
    ShopShape* shape = ShopGetCurrentShape();
    // A double click on an empty shape is not passed to the document.
    if (shape && shape->count > 0) doc->OnMouseDown(this, TRUE, point.x, point.y, FALSE);
  }
  Default();
}

void CShopView::OnRButtonDown(UINT, CPoint) {
  ShopRightButtonState = 1;
  if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(this);
  // The click itself never goes to the document. Under a live selection just the default handling
  // is left out, without the beep of the left button.
  if (!SelectionLive()) Default();
}

void CShopView::OnRButtonDblClk(UINT nFlags, CPoint point) { OnRButtonDown(nFlags, point); }

// Picks a cursor id from the tool, the editing mode and what lies under the point. The answer 0,
// given for tools other than the arrow and point deletion, means the cursor stays as it is.
int32_t CShopView::CursorAt(int32_t h, int32_t v) const {
  const int32_t tool = ShopGetToolId();
  ShopShape* shape = ShopGetCurrentShape();
  ShopShape* partner = ShopGetCurrentPartner();
  if (tool == kShopToolArrow) {
    if (!PointMode()) {
      if (m_pSelection && shape && shape->count > 0) {
        // A copy is passed, so the handle test cannot alter the item's own frame.
        RECT frame = m_pSelection->m_rect;
        if (ShopFrameHandleAt(&frame, POINT{h, v}) != 0) return 4;
      }
      return 1;
    }
    if (ShopGetPointAdding()) {
      int32_t found = -1;
      // The conversion depends on the mapping of the editing port, so it runs with that port set;
      // found is handed out by reference.
      ShopInEditingPort([&] {
        const Vec2 w = ShopScreenToWorld(h, v);
        found = ShopShapeNearestSegment(shape, w.x, w.y);
      });
      return found != -1 ? 245 : 210;
    }
    bool curve = false;
    // This is more than a query: the pair test remembers the node it hits and forgets it on a
    // miss, so each mouse move affects which node the next test tries first. A curve point gives
    // 161 and a corner point 162.
    if (ShopPairHitNode(shape, partner, h, v, &curve)) return curve ? 161 : 162;
    return 1;
  }
  if (tool == kShopToolDeletePoints) return ShopShapeHitNode(h, v, shape) ? 246 : 160;
  return 0;
}

void CShopView::OnMouseMove(UINT nFlags, CPoint point) {
  if (ShopActive() && !SelectionLive()) {
    const int32_t kind = CursorAt(point.x, point.y);
    // Zero leaves the current cursor in place.
    if (kind) {
      SetCursorKind(kind);
      if (GetViewCursor()) ::SetCursor(GetViewCursor());
    }
    Default();
    return;
  }
  CMacView::OnMouseMove(nFlags, point);
}

void CShopView::OnSetFocus(CWnd*) { Default(); }

void CShopView::OnContextMenu(CWnd*, CPoint point) {
  const int32_t tool = ShopGetToolId();
  if (tool != kShopToolDeletePoints && tool != kShopToolArrow) return;
  // Both menus act on an item, so without a selection none is shown.
  if (!m_pSelection) return;
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(PointMode() ? kMenuPointMode : kMenuShape));
  HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
  if (!popup || ::GetMenuItemCount(popup) <= 0) {
    SysBeep(1);
  } else {
    // The frame owns the menu where there is one, so the chosen command enters the normal command
    // routing. The point needs no conversion: WM_CONTEXTMENU gives screen coordinates and
    // TrackPopupMenu takes them.
    CFrameWnd* frame = GetParentFrame();
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, frame ? frame->GetSafeHwnd() : m_hWnd, nullptr);
  }
  // The popup belongs to the loaded menu, so destroying that one frees both.
  if (menu) ::DestroyMenu(menu);
}

// Returns 0 on success, -1 for a refused path and otherwise the importer's status. A path of 259
// characters passes; 260 would leave no room for the closing zero.
int32_t CShopView::ImportDroppedFile(const char* path) {
  // A name the 260-character buffer would cut could name another file.
  if (!path || !*path || std::strlen(path) >= kPathLimit) return -1;
  ShopImportFileName = path;
  const EngStatus status = OlsImportArtwork();
  // The global points at the caller's string, so it is cleared before the status is looked at; a
  // failed import must not leave it pointing at freed memory.
  ShopImportFileName = nullptr;
  if (status != 0) return status;
  // Curves imported into an empty view get their item here, which has to exist before it can be
  // marked below.
  UpdateShapeState(false);
  ShopSetModified(true);
  if (m_pSelection) m_pSelection->MarkForUpdate();
  ShopInvalidateWindows();
  return 0;
}

LRESULT CShopView::OnDropFilesMsg(WPARAM wParam, LPARAM) {
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  // Only the first dropped file is taken. With a null buffer the call answers the length without
  // the closing zero, so an 11-character name gets 12 bytes and is cut back to 11 afterwards.
  const UINT length = ::DragQueryFileA(drop, 0, nullptr, 0);
  if (length > 0) {
    std::string name(length + 1, '\0');
    ::DragQueryFileA(drop, 0, name.data(), length + 1);
    name.resize(length);
    ImportDroppedFile(name.c_str());
  }
  ::DragFinish(drop);
  return 0;
}

int32_t CShopView::BeginBusy(int32_t cursorId, int32_t textId) {
  // The former kind is both returned and stored. A nested call overwrites the stored one, so
  // nested users must hand the returned value to EndBusy.
  const int32_t previous = GetCursorKind();
  SetCursorKind(cursorId);
  // The class cursor is set as well, so Windows keeps showing the busy cursor if the mouse moves
  // during the work; EndBusy clears it again.
  if (GetViewCursor()) {
    ::SetClassLongPtrA(m_hWnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(GetViewCursor()));
    ::SetCursor(GetViewCursor());
  }
  if (textId)
    if (CShopFrame* frame = dynamic_cast<CShopFrame*>(GetParentFrame())) frame->SetMessageText((UINT)textId);
  m_nBusyCursor = previous;
  return previous;
}

void CShopView::EndBusy(int32_t cursorId, int32_t textId) {
  // The given kind wins, then the one BeginBusy stored, then the arrow kind 1; a call with 0 thus
  // goes back to what was shown before.
  SetCursorKind(cursorId ? cursorId : (m_nBusyCursor ? m_nBusyCursor : 1));
  ::SetClassLongPtrA(m_hWnd, GCLP_HCURSOR, 0);
  if (GetViewCursor()) ::SetCursor(GetViewCursor());
  if (textId)
    if (CShopFrame* frame = dynamic_cast<CShopFrame*>(GetParentFrame())) frame->SetMessageText((UINT)textId);
}

BOOL CShopView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // While the selection shows its object the drawing tools are off.
  if (ShopIsShapeTool(nID) && SelectionLive()) {
    if (nCode == int(CN_UPDATE_COMMAND_UI)) {
      // Answering TRUE ends the routing here, so no later target can enable the tool again.
      if (auto* ui = static_cast<CCmdUI*>(pExtra)) ui->Enable(FALSE);
      return TRUE;
    }
    if (nCode == CN_COMMAND) {
      // With handler info the framework only asks whether a handler exists, so neither the beep
      // nor any command may run. The same test guards RunCommand below.
      if (!pHandlerInfo) SysBeep(1);
      return TRUE;
    }
  }
  const bool own = nID == kShopCmdRulers || nID == kShopCmdSelectAll || nID == kShopCmdDelete || nID == kCmdUndo ||
                   nID == kCmdRedo || nID == kCmdCut || nID == kCmdCopy || nID == kCmdPaste || nID == kCmdPasteSpecial ||
                   nID == kCmdInsertObject || nID == kShopCmdRemoveObject;
  if (own) {
    if (nCode == int(CN_UPDATE_COMMAND_UI)) return UpdateCommand(nID, static_cast<CCmdUI*>(pExtra));
    if (nCode == CN_COMMAND) return pHandlerInfo ? TRUE : RunCommand(nID);
  }
  return CMacView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CShopView::RunCommand(UINT nID) {
  switch (nID) {
    case kShopCmdRulers:
      m_bRulers = !m_bRulers;
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return TRUE;
    case kShopCmdSelectAll: {
      ShopShape* shape = ShopGetCurrentShape();
      // The answer is TRUE even when nothing is selected, which keeps the command from travelling
      // on to other targets.
      if (!shape || ShopGetToolId() != kShopToolArrow || !PointMode()) return TRUE;
      ShopShape* shapes[] = {shape, ShopGetCurrentPartner()};
      for (ShopShape* s : shapes)
        for (ShopNode* n = s ? s->first : nullptr; n; n = n->next) n->flags |= kShopNodeSelected;
      ShopInvalidateWindows();
      ShopUpdateWindow();
      return TRUE;
    }
    case kShopCmdDelete:
      // The command takes the same path as the Delete key, so the tool and the editing mode decide
      // what is removed.
      ShopInEditingPort([] { ShopKeyDown(VK_DELETE); });
      ShopUpdateWindow();
      UpdateShapeState(true);
      // UpdateShapeState closes the selection only when the shape has just become empty. A live
      // item is closed here in the remaining cases.
      if (SelectionLive()) ClearSelection();
      return TRUE;
    case kShopCmdRemoveObject:
      if (CShopDoc* doc = ShopDocument()) {
        CShopCntrItem* item = m_pSelection;
        // Let go of before the item is deleted, so that the view never holds a dead pointer; a new
        // item then takes its place for the curves.
        m_pSelection = nullptr;
        doc->DeleteItem(item);
        Select(doc->NewItem());
        m_pSelection->MarkForUpdate();
      }
      return TRUE;
    case kCmdUndo:
    case kCmdRedo:
      // Set first, because ShopRefreshAll restores in the direction this global gives.
      ShopUndoDirection = nID == kCmdUndo ? 1 : 0;
      ShopRefreshAll();
      // The restored curves are what should be seen and edited now, and a live item would block
      // the input.
      if (m_pSelection) m_pSelection->m_flags &= ~(uint32_t)kShopItemLive;
      return TRUE;
    case kCmdCopy:
      CopyCurves(ShopDocument());
      return TRUE;
    case kCmdCut:
      // Copied, then cleared as the Delete key clears the whole shape.
      if (!CopyCurves(ShopDocument())) return TRUE;
      ShopInEditingPort([] { ShopCutShape(); });
      ShopUpdateWindow();
      UpdateShapeState(true);
      if (SelectionLive()) ClearSelection();
      return TRUE;
    case kCmdPaste:
      if (!DoPaste(false, nullptr, nullptr, 0)) OkCancelAlert(kShopAlertNothingPasted, kAlertOk, kAlertOwnerShop);
      return TRUE;
    case kCmdPasteSpecial:
      OnEditPasteSpecial();
      return TRUE;
    case kCmdInsertObject:
      OnInsertObject();
      return TRUE;
    default:
      return TRUE;
  }
}

BOOL CShopView::UpdateCommand(UINT nID, CCmdUI* ui) {
  if (!ui) return FALSE;
  const int32_t tool = ShopGetToolId();
  ShopShape* shape = ShopGetCurrentShape();
  // A shape record without nodes counts as no shape, since the working shapes exist even when
  // empty.
  const bool haveShape = shape && shape->count > 0;
  switch (nID) {
    case kShopCmdRulers:
      ui->SetCheck(m_bRulers ? 1 : 0);
      ui->Enable(!SelectionLive());
      return TRUE;
    case kShopCmdSelectAll:
      // Select All asks for point mode under the arrow tool, while Delete below does not, because
      // it can also remove the whole shape.
      ui->Enable(((tool == kShopToolArrow && PointMode()) || tool == kShopToolDeletePoints) &&
                 (m_pSelection || haveShape));
      return TRUE;
    case kShopCmdDelete:
      ui->Enable((tool == kShopToolArrow || tool == kShopToolDeletePoints) && (m_pSelection || haveShape));
      return TRUE;
    case kShopCmdRemoveObject: {
      const bool loaded = m_pSelection && m_pSelection->IsLoaded();
      ui->Enable(loaded);
      ui->SetCheck(loaded ? 1 : 0);
      return TRUE;
    }
    case kCmdInsertObject:
      // FALSE passes the update on to the next command target, although running the command is
      // handled by this view.
      return FALSE;
    case kCmdCopy:
      ui->Enable(haveShape);
      return TRUE;
    case kCmdCut:
      // Cut takes the whole shape: not while points are being edited.
      ui->Enable(haveShape && tool == kShopToolArrow && !PointMode());
      return TRUE;
    case kCmdUndo:
    case kCmdRedo: {
      bool enabled = false;
      const std::string text = ShopUndoMenuText(ShopDocument(), nID == kCmdUndo, &enabled);
      ui->SetText(text.c_str());
      ui->Enable(enabled);
      return TRUE;
    }
    default: {
      // Paste and Paste Special need one of the workshop's formats.
      const UINT order[] = {SHOP_CF_NATIVE, SHOP_CF_ARTWORK};
      // The call answers 0 for an empty clipboard and -1 when it holds neither format, so only a
      // positive answer means there is something to paste.
      ui->Enable(SHOP_CF_NATIVE && ::GetPriorityClipboardFormat(order, 2) > 0);
      return TRUE;
    }
  }
}

// --- The 3D view -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CShop3DView, CMacView)

BEGIN_MESSAGE_MAP(CShop3DView, CMacView)
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
  ON_WM_SETFOCUS()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CShop3DView::CShop3DView() { g3DView = this; }

CShop3DView::~CShop3DView() {
  if (g3DView == this) g3DView = nullptr;
}

CShopDoc* CShop3DView::ShopDocument() const { return dynamic_cast<CShopDoc*>(GetDocument()); }

BOOL CShop3DView::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                         LPVOID lpParam) {
  if (!RegisterViewClass()) return FALSE;
  if (!CMacView::Create(kShopViewClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam)) return FALSE;
  // The preview may have no port yet; the window is then created without one.
  if (WindowPtr port = ShopGetWindowPort(kShopWinPreview)) {
    TbAttachPortWindow(port, this, m_hWnd);
    SetMacPort(port);
  }
  SetCursorKind(1);
  return TRUE;
}

void CShop3DView::OnDestroy() {
  // The preview's place is saved and its switch cleared, however the window
  // goes (with the splitter, its children go without DestroyWindow calls).
  if (CShopDoc* doc = ShopDocument())
    doc->OnPreviewDestroyed();
  else
    ShopHidePreview(ShopGetMode());
  if (WindowPtr port = ShopGetWindowPort(kShopWinPreview)) {
    GrafPort* current = nullptr;
    GetPort(&current);
    // As in the 2D view, the current port is released before it loses its window.
    if (current == port) SetPort(nullptr);
    TbAttachPortWindow(port, nullptr, nullptr);
  }
  SetMacPort(nullptr);
  CMacView::OnDestroy();
}

void CShop3DView::OnDraw(HDC hDC) {
  CShopDoc* doc = ShopDocument();
  // Nothing is drawn while the workshop is inactive, and the mapping is then left alone too.
  if (!doc || !ShopActive()) return;
  doc->DrawShapes(this, hDC, TRUE);
  // The preview's drawing changed the engine's mapping.
  ShopRestoreWindowMapping(ShopGetCurrentPort(), 1);
}

void CShop3DView::OnLButtonDown(UINT, CPoint point) {
  ShopRightButtonState = 0;
  // The last flag tells the document that the point lies in the 3D view and not in an editing
  // window.
  if (CShopDoc* doc = ShopDocument()) doc->OnMouseDown(this, FALSE, point.x, point.y, TRUE);
}

void CShop3DView::OnRButtonDown(UINT, CPoint) { ShopRightButtonState = 1; }

// Claiming the erase as done keeps the black class brush from being painted before the preview is
// drawn.
LRESULT CShop3DView::OnEraseBkgndMsg(WPARAM, LPARAM) { return 1; }

void CShop3DView::OnSetFocus(CWnd*) {
  // The keyboard stays with the 2D view.
  if (!ShopGetCurrentPort()) return;
  Default();
  CShopView* view = ShopCurrentView();
  // The 2D view can be missing or already without its window while the splitter closes.
  if (!view || !view->GetSafeHwnd()) return;
  ::SetFocus(view->GetSafeHwnd());
  // Making the 2D view active as well sends the menu commands there, not just the keys.
  if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(view, TRUE);
}
