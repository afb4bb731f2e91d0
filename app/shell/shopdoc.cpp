// The workshop document: the editing period, the tools and their cursors,
// the routing to the editor, the document's commands, the clipboard formats
// and the program's own class identifier.
#include "app/shell/shopdoc.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/shell/sceneframe.h"
#include "app/shell/scenedoc.h"
#include "app/shell/shopdraw.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shopframe.h"
#include "app/shell/shopgrid.h"
#include "app/shell/shopitem.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopview.h"
#include "app/shell/shopwin.h"
#include "app/shell/shopwindows.h"
#include "app/shell/vexaapp.h"
#include "engine/object.h"
#include "mac/alerts.h"
#include "mac/ports.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/doctempl.h"
#include "platform/registry/registry.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser.h"
#include "scene/artwork.h"
#include "scene/prefs.h"

// Zero doubles as "not registered", since RegisterClipboardFormatA returns 0 on failure; the
// format tests further down reject 0 before they compare.
UINT SHOP_CF_NATIVE = 0;
UINT SHOP_CF_ARTWORK = 0;
uint8_t ShopOwnClassId[16] = {};
int32_t ShopFirstDocument = 1;

namespace {

// Set by BeginEdit, not by the constructor, so a document that exists but has not begun editing is
// not the current one. EndEdit and the destructor clear it only when it still points to the
// document concerned.
CShopDoc* gDocument = nullptr;

// How far the point toolbox keeps from the 2D view's edges, in pixels.
constexpr int kToolboxMargin = 8;

// The point toolbox's first place: inside the 2D view at its top right,
// below its ruler, clear of the frame's menu bar and the tool bar along the
// left edge.
void PlaceToolbox(CShopToolbox* box) {
  CShopView* view = ShopCurrentView();
  // Once the box has been placed it is left alone, so a position the user has dragged it to
  // survives hiding and showing. Without a 2D view window nothing is marked, and the next showing
  // tries again.
  if (box->placed || !view || !view->GetSafeHwnd()) return;
  RECT area{}, own{};
  ::GetWindowRect(view->GetSafeHwnd(), &area);
  ::GetWindowRect(box->GetSafeHwnd(), &own);
  // With a view from x = 100 to 900 and a box 120 wide, left becomes 900 - 120 - 8 = 772. In a
  // view from 100 to 200 the sum gives 72, which is raised to 100 so that the box never starts
  // left of the view.
  const int width = own.right - own.left;
  int left = area.right - width - kToolboxMargin;
  if (left < area.left) left = area.left;
  // Below the top ruler, whose marks stay in sight.
  const int top = area.top + (view->RulersShown() ? kShopRulerWidth : 0) + kToolboxMargin;
  ::SetWindowPos(box->GetSafeHwnd(), nullptr, left, top, 0, 0,
                 SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
  box->placed = true;
}

// The commands no part of the workshop may run while it is open: New, Open,
// Save, Save As, Exit, the four recent files, 32823 and Convert.
bool DisabledWhileOpen(UINT id) {
  switch (id) {
    case 57600: case 57601: case 57603: case 57604: case 57665:
    case 57616: case 57617: case 57618: case 57619: case 32823: case 57858:
      return true;
    default:
      return false;
  }
}

// The port of the scene window that is current in the scene frame (its
// active view's), or null.
GrafPort* SceneWindowPort(CSceneFrame* owner) {
  if (!owner || !owner->GetSafeHwnd()) return nullptr;
  // The dynamic_cast passes a null active view through as null, so a frame without a view and a
  // view of another class both end in a null port. Callers then keep a port of their own choosing.
  CMacView* view = dynamic_cast<CMacView*>(owner->GetActiveView());
  return view ? view->GetMacPort() : nullptr;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into the 16 bytes of a class
// identifier (the first three fields little-endian, as they are stored).
bool ParseClassId(const char* text, uint8_t out[16]) {
  // Checks the outer form first: 38 characters, both braces and the four dashes at their fixed
  // places. `out` is written only after all 16 bytes were read, so a failed parse leaves the
  // caller's array as it was.
  if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return false;
  static const int kDash[] = {9, 14, 19, 24};
  for (int d : kDash)
    if (text[d] != '-') return false;
  uint8_t bytes[16];
  int n = 0;
  for (int i = 1; i < 37 && n < 16;) {
    if (text[i] == '-') {
      ++i;
      continue;
    }
    // Digits are taken in pairs, and a pair broken by a dash or another character fails. Surplus
    // dashes that replace whole pairs are skipped by the test above, but then fewer than 16 bytes
    // are collected and the count check rejects the text.
    if (!std::isxdigit((unsigned char)text[i]) || !std::isxdigit((unsigned char)text[i + 1])) return false;
    char pair[3] = {text[i], text[i + 1], 0};
    bytes[n++] = (uint8_t)std::strtoul(pair, nullptr, 16);
    i += 2;
  }
  if (n != 16) return false;
  // Data1 (4 bytes), Data2, Data3 (2 bytes each) are stored low byte first.
  const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  // Text beginning "{01234567-89AB-" gives the bytes 01 23 45 67 89 AB; they are stored as 67 45
  // 23 01 AB 89. The last eight bytes keep their written order.
  for (int i = 0; i < 16; ++i) out[i] = bytes[order[i]];
  return true;
}

// The commands of the document's table.
bool Handles(UINT id) {
  // Answers the question "is there a handler?" without running anything. It has to list the same
  // commands as RunCommand: one added only there would be passed on to the base class when the
  // framework asks. The disabled commands count as handled because RunCommand swallows them.
  if (DisabledWhileOpen(id)) return true;
  switch (id) {
    case kShopCmdRedrawAll: case kShopCmdSettings: case 32807:
    case kShopCmdImportArtwork: case kShopCmdImportTrace: case kShopCmdGrid: case kShopCmdPreviewPane:
    case kShopCmdSnap: case kShopCmdTrace: case kShopCmdAddPoints: case kShopToolDeletePoints:
    case kShopCmdJoin: case kShopCmdBreak: case kShopCmdCurvePoints: case kShopCmdCornerPoints:
      return true;
    default:
      return false;
  }
}

bool IsDrawingTool(int32_t tool) {
  switch (tool) {
    case kShopToolLine: case kShopToolPolyline: case kShopToolClosedPolyline: case kShopToolRectangle:
    case kShopToolEllipse:
      return true;
    default:
      return false;
  }
}

bool PointMode() { return ShopCurrentShapeInPointMode(); }

}  // namespace

bool ShopCurrentShapeInPointMode() {
  ShopShape* s = ShopGetCurrentShape();
  return s && (s->flags & kShopShapePointMode) != 0;
}

// Returns the port that was current, which the caller must give back to ShopLeaveEditingPort. With
// no editing window the current port stays as it is, and the later restore changes nothing.
GrafPort* ShopEnterEditingPort() {
  GrafPort* former = nullptr;
  GetPort(&former);
  if (WindowPtr port = ShopGetCurrentPort()) SetPort(port);
  return former;
}

void ShopLeaveEditingPort(GrafPort* former) { SetPort(former); }

// --- Clipboard formats and the class identifier ------------------------------------------

void ShopRegisterClipboardFormats() {
  CString native, artwork;
  native.LoadString(kShopTxtNativeFormat);
  artwork.LoadString(kShopTxtArtworkFormat);
  std::string n((LPCSTR)native), a((LPCSTR)artwork);
  // Names are cut to 254 characters before registering. A text that is missing from the resources
  // leaves its format at 0, which no format test accepts.
  if (n.size() > 254) n.resize(254);
  if (a.size() > 254) a.resize(254);
  SHOP_CF_NATIVE = n.empty() ? 0 : RegisterClipboardFormatA(n.c_str());
  SHOP_CF_ARTWORK = a.empty() ? 0 : RegisterClipboardFormatA(a.c_str());
}

// The test against 0 matters while nothing is registered: without it format 0 would equal
// SHOP_CF_NATIVE and pass as the program's own.
bool ShopIsNativeFormat(UINT format) { return format != 0 && format == SHOP_CF_NATIVE; }
bool ShopIsPrivateFormat(UINT format) { return format != 0 && (format == SHOP_CF_NATIVE || format == SHOP_CF_ARTWORK); }

// Follows the scene template's registered file type to the default value of its CLSID key under
// the classes root. Each failing step returns early, and ShopOwnClassId is touched only after the
// text has parsed completely.
void ShopReadOwnClassId() {
  CWinApp* app = AfxGetApp();
  CString typeId;
  CVexaApp* vexa = dynamic_cast<CVexaApp*>(app);
  CDocTemplate* scene = vexa ? vexa->SceneTemplate() : nullptr;
  if (!scene || !scene->GetDocString(typeId, CDocTemplate::regFileTypeId)) return;
  const std::string keyName = std::string((LPCSTR)typeId) + "\\CLSID";
  HKEY key = nullptr;
  // The key is only read.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char buffer[260] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  const LSTATUS s = RegQueryValueExA(key, nullptr, nullptr, &type, (LPBYTE)buffer, &size);
  RegCloseKey(key);
  if (s != ERROR_SUCCESS) return;
  // RegQueryValueExA does not promise a terminating zero for stored text, so the last byte is
  // forced to zero before the parser measures the string.
  buffer[sizeof buffer - 1] = 0;
  uint8_t id[16];
  if (ParseClassId(buffer, id)) std::memcpy(ShopOwnClassId, id, sizeof id);
}

// --- Cursors ---------------------------------------------------------------------------

int32_t ShopToolCursor(int32_t tool, bool option) {
  // `option` counts only for the arrow: with it the arrow gets 210, without it the arrow falls
  // through to the default 1. Every other tool has the same cursor either way.
  if (tool == kShopToolDeletePoints) return 160;
  if (tool == kShopToolArrow && option) return 210;
  if (IsDrawingTool(tool)) return 4;
  switch (tool) {
    case kShopToolFreehand: return 159;
    case kShopToolZoomIn: return 157;
    case kShopToolZoomOut: return 158;
    case kShopToolHand: return 163;
    default: return 1;
  }
}

int32_t Shop3DCursor(int32_t tool3D, int32_t tool) {
  // The lens borrows its direction from the 2D tool: zoom-out gives 158 and any other tool 157,
  // the same numbers ShopToolCursor uses for the two zoom tools.
  if (tool3D == kShopPreviewLensTool) return tool == kShopToolZoomOut ? 158 : 157;
  return 1;
}

// --- The document ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CShopDoc, COleLinkingDoc)

CShopDoc::CShopDoc() = default;

CShopDoc::CShopDoc(CSceneFrame* owner) : m_pOwner(owner) {
  // Clearing the flag keeps later documents from repeating the registration and the registry
  // lookup. Template creation through the default constructor does neither and leaves m_pOwner
  // null.
  if (ShopFirstDocument) {
    ShopRegisterClipboardFormats();
    ShopReadOwnClassId();
    ShopFirstDocument = 0;
  }
}

CShopDoc::~CShopDoc() {
  // After a normal EndEdit both are already cleared; these steps cover a document destroyed while
  // its editing period is still open.
  if (gDocument == this) gDocument = nullptr;
  if (m_pUndo) {
    ShopUndoStackFree(m_pUndo);
    m_pUndo = nullptr;
  }
}

CShopDoc* ShopCurrentDocument() { return gDocument; }

CShopCntrItem* CShopDoc::NewItem() { return new CShopCntrItem(this); }

void CShopDoc::CloseItem(CShopCntrItem* item) {
  if (!item) return;
  if (item != m_pSourceItem) {
    item->Delete();
    return;
  }
  item->Close(COleClientItem::OLECLOSE_NOSAVE);
  RemoveItem(item);
}

void CShopDoc::DeleteItem(CShopCntrItem* item) {
  if (!item) return;
  // The pointer is dropped before the item dies because EndEdit later closes m_pSourceItem, takes
  // it off the list and stores it in the working outline. A stale pointer would reach all three.
  if (item == m_pSourceItem) m_pSourceItem = nullptr;
  item->Destroy();
}

CShopView* CShopDoc::View2D() const { return ShopCurrentView(); }
CShop3DView* CShopDoc::View3D() const { return ShopCurrent3DView(); }

// Opens the editing period, with EndEdit as its counterpart. The scene's port is made current and
// the undo stack created before ShopOpen runs; the source item is read from the working outline
// only afterwards. Tool selection comes last, since it asks the editor for the current shape.
void CShopDoc::BeginEdit(SceneObject* object, int16_t mode) {
  gDocument = this;
  m_pObject = object;
  m_nMode = mode;
  // The title: "[" + the object's name + "] - " + the scene's title.
  std::string name;
  // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1. A length
  // of 5 copies five characters, while a length of 40 is held to 31.
  if (object) name.assign((const char*)object->name + 1, std::min<size_t>(object->name[0], 31));
  std::string scene;
  if (m_pOwner && m_pOwner->GetSafeHwnd())
    if (CDocument* doc = m_pOwner->GetActiveDocument()) scene = (LPCSTR)doc->GetTitle();
  SetTitle(("[" + name + "] - " + scene).c_str());
  ShopResetWindowPlacements();
  // Saved before the scene window's port replaces it. EndEdit goes back to this port only when the
  // scene frame has no port to offer by then.
  GetPort(&m_pSavedPort);
  if (GrafPort* port = SceneWindowPort(m_pOwner)) SetPort(port);
  const int16_t levels = PrefsGetUndoLevels();
  // A preference of zero or less still yields a stack with one level, so the stack is never asked
  // for with no room.
  m_pUndo = ShopUndoStackNew(levels > 0 ? levels : 1);
  ShopOpen(object, mode);
  Outline working = ShopWorkingOutline();
  m_pSourceItem = working ? static_cast<CShopCntrItem*>((*working)->sourceItem) : nullptr;
  m_bEditing = TRUE;
  SelectTool(kShopToolArrow, 0, kShopPreviewTurnX);
  if (m_pFrame) {
    if (CShopToolbox* box = m_pFrame->Toolbox()) box->SetDocument(this);
    m_pFrame->ShowPreviewPane(ShopGetPreviewShown() ? TRUE : FALSE);
  }
}

namespace {

// Whether the shapes the mode's editing windows show cannot make the
// object: in extrusion mode the section, in lathe mode the profile and its
// mirror; in skin mode every working shape.  (The preview's own test asks
// for all five in every mode; the workshop shows only the section in
// extrusion mode and only the profile in lathe mode, so an object made
// without profiles could never be left with OK.)
bool ShapesUnfitForMode(int16_t mode) {
  switch (mode) {
    case kShopModeExtrusion: return !ShopShapeHasLength(ShopGetSectionShape());
    case kShopModeLathe:
      return !ShopShapeHasLength(ShopGetProfileShape()) || !ShopShapeHasLength(ShopGetProfilePartner());
    default: return ShopShapesDegenerate();
  }
}

}  // namespace

BOOL CShopDoc::CanLeave(int32_t flags) {
  BOOL result = TRUE;
  // Cancel skips this test and the item question below, so it can always leave. Otherwise unfit
  // shapes raise the alert and refuse at once, and the item question is not asked after a refusal.
  if (!(flags & kShopCloseCancel) && ShapesUnfitForMode(m_nMode)) {
    OkCancelAlert(kShopAlertDegenerate, kAlertOk, kAlertOwnerShop);
    result = FALSE;
  }
  if (result && !(flags & kShopCloseCancel)) {
    CShopView* view = View2D();
    auto* item = dynamic_cast<CShopCntrItem*>(GetPrimarySelectedItem(view));
    const ShopUndoStack* undo = m_pUndo;
    // Any step in force counts as an edit, and so does a stack that has dropped steps: with
    // `dropped` set, a `current` of -1 no longer shows that the outline is as it was opened.
    const bool edited = undo && (undo->dropped || undo->current != -1);
    if (item && (item->m_flags & kShopItemMarkedLoaded) && item->IsLoaded() && edited) {
      // Warns that the loaded item no longer matches the edited outline. OK puts a fresh item in
      // the selection in its place, and EndEdit takes its decision from that selection: an item
      // that is not loaded leaves the outline with no source item. Cancel keeps the workshop open.
      if (OkCancelAlert(kShopAlertItemChanged, kAlertOkCancel, kAlertOwnerShop) == IDOK) {
        view->ClearSelection();
        view->Select(NewItem());
      } else {
        result = FALSE;
      }
    }
  }
  // A TRUE answer already switches the editor off, so mouse, key and size messages arriving
  // between this call and EndEdit are ignored. Callers should therefore ask only when they mean to
  // leave.
  ShopSetEditing(!result);
  return result;
}

void CShopDoc::EndEdit(int32_t closeMode) {
  // The flag is cleared before any other work, so a second or nested call returns here and the
  // object is handed back to the scene just once.
  if (!m_bEditing) return;
  m_bEditing = FALSE;
  const bool cancelled = (closeMode & kShopCloseCancel) != 0;
  ShopSetCancelled(cancelled);
  CShopView* view = View2D();
  auto* item = dynamic_cast<CShopCntrItem*>(GetPrimarySelectedItem(view));
  if (!cancelled) {
    // On OK the selection decides: a loaded item becomes the source item, and an unloaded one or
    // an empty selection clears it. If the selected item is already the source item, it stays
    // without the loaded test.
    if (item != m_pSourceItem) m_pSourceItem = item && item->IsLoaded() ? item : nullptr;
    if (m_pSourceItem) m_pSourceItem->Close(COleClientItem::OLECLOSE_NOSAVE);
  } else if (item) {
    // On Cancel an item selected during editing is deleted, while the original source item is only
    // closed; m_pSourceItem itself is unchanged.
    CloseItem(item);
  }
  if (view) view->ForgetSelection();
  // The item must leave the document's list because the outline receives the pointer next and
  // keeps it. An item still on the list would be deleted along with the document.
  RemoveItem(m_pSourceItem);
  if (Outline working = ShopWorkingOutline()) (*working)->sourceItem = m_pSourceItem;
  ShopSetTracePicture(m_pTracePicture);
  // The source item and the trace picture are handed over before this call, which closes the
  // editor on the object. Its result travels on to ShopReturnToScene as the "changed" argument.
  const bool changed = ShopClose(m_pObject);
  if (m_pUndo) {
    ShopUndoStackFree(m_pUndo);
    m_pUndo = nullptr;
  }
  if (GrafPort* port = SceneWindowPort(m_pOwner)) SetPort(port);
  else SetPort(m_pSavedPort);
  if (m_pFrame && m_pFrame->Toolbox() && m_pFrame->Toolbox()->GetSafeHwnd())
    m_pFrame->Toolbox()->ShowWindow(SW_HIDE);
  // The object is kept in a local so that the members and gDocument can be cleared first. By the
  // time ShopReturnToScene runs, ShopCurrentDocument no longer returns this document; nothing here
  // uses the document after that call.
  SceneObject* object = m_pObject;
  m_pObject = nullptr;
  if (gDocument == this) gDocument = nullptr;
  ShopReturnToScene(object, changed ? 1 : 0, (closeMode & kShopCloseAllKeys) ? 1 : 0);
}

void CShopDoc::SelectTool(int32_t tool, int32_t option, int32_t tool3D) {
  // The 2D and the 3D choice are independent halves, and a zero skips its half. The tool and its
  // option are stored first because PointMode's box test and SetToolCursor rely on the editor's
  // state rather than on these arguments.
  if (tool != 0) {
    ShopSetToolId(tool);
    ShopSetPointAdding(option != 0);
    CShopToolbox* box = m_pFrame ? m_pFrame->Toolbox() : nullptr;
    // Not before the frame is on screen: shown over the hidden frame, the
    // toolbox would place and show it at its first size (the opening shows
    // the toolbox once the frame stands in the scene frame's place).
    const bool show = (tool == kShopToolDeletePoints || (tool == kShopToolArrow && PointMode())) &&
                      m_pFrame && m_pFrame->IsWindowVisible();
    if (box && box->GetSafeHwnd()) {
      if (show) {
        if (box->IsWindowVisible()) {
          ::RedrawWindow(box->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        } else {
          // Placed before it is shown, so the box does not appear at its old spot and jump.
          // SW_SHOWNA shows it without activating it, which leaves the keyboard with the window
          // being edited.
          PlaceToolbox(box);
          box->ShowWindow(SW_SHOWNA);
          ShopUpdateWindow();
        }
      } else {
        box->ShowWindow(SW_HIDE);
      }
    }
    SetToolCursor();
  }
  if (tool3D != 0) {
    // Remembers the tool to return to after the lens. Choosing the lens while it is already active
    // must not store the lens itself, or there would be no other tool to go back to.
    if (ShopGetPreviewTool() != kShopPreviewLensTool) m_nLast3DTool = ShopGetPreviewTool();
    ShopSetPreviewTool((int16_t)tool3D);
    Set3DCursor();
    return;
  }
  // Picking the arrow outside point mode also ends the lens. With turn-X active, choosing the lens
  // stores turn-X, and a later SelectTool(kShopToolArrow, 0, 0) brings turn-X back. In point mode
  // the lens stays.
  if (tool == kShopToolArrow && !PointMode() && ShopGetPreviewTool() == kShopPreviewLensTool) {
    ShopSetPreviewTool(m_nLast3DTool);
    Set3DCursor();
  }
}

void CShopDoc::SetToolCursor() {
  if (CShopView* view = View2D()) view->SetCursorKind(ShopToolCursor(ShopGetToolId(), ShopGetPointAdding()));
}

void CShopDoc::Set3DCursor() {
  if (CShop3DView* view = View3D()) view->SetCursorKind(Shop3DCursor(ShopGetPreviewTool(), ShopGetToolId()));
}

void CShopDoc::OnMouseDown(CView*, BOOL doubleClick, int32_t h, int32_t v, BOOL in3D) {
  if (!ShopActive()) return;
  if (in3D) {
    // The preview draws and tracks in its own port, so ShopInEditingPort, which selects the
    // current editing window's port, cannot serve here. The port is put back before the windows
    // are updated.
    GrafPort* former = nullptr;
    GetPort(&former);
    if (WindowPtr port = ShopGetWindowPort(kShopWinPreview)) SetPort(port);
    ShopPreviewMouseDown(h, v);
    SetPort(former);
  } else {
    ShopInEditingPort([&] { ShopMouseDown(h, v, doubleClick != FALSE); });
  }
  ShopUpdateWindow();
}

void CShopDoc::OnKeyDown(CView*, int32_t key) {
  if (!ShopActive()) return;
  ShopInEditingPort([&] { ShopKeyDown(key); });
  ShopUpdateWindow();
}

void CShopDoc::OnViewSized(CMacView* view, const RECT* oldRect) {
  if (!ShopActive() || !view) return;
  WindowPtr port = ShopGetCurrentPort();
  if (!port) return;
  ShopWindowResized(port, oldRect);
}

void CShopDoc::OnPreviewDestroyed() { ShopHidePreview(ShopGetMode()); }

void CShopDoc::DrawShapes(CMacView* view, HDC dc, BOOL in3D) {
  if (!view || !dc) return;
  WindowPtr port = in3D ? ShopGetWindowPort(kShopWinPreview) : ShopGetCurrentPort();
  if (!port) return;
  // The port draws into the caller's device context only between this call and TbClearPortDC. Any
  // new exit added in between must detach it and restore the former port, or later drawing could
  // go to a context that is no longer valid.
  TbSetPortDC(port, dc);
  GrafPort* former = nullptr;
  GetPort(&former);
  SetPort(port);
  if (in3D)
    ShopDrawPreview(port);
  else
    ShopDrawWindow(port, false);
  SetPort(former);
  TbClearPortDC(port);
}

// --- Commands --------------------------------------------------------------------------

BOOL CShopDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // The object verbs of the selected item.  No server offers a verb list
  // here, so the verb menu is never filled: its first entry is enabled
  // only for a loaded item.
  if (nID >= kShopCmdVerbFirst && nID <= kShopCmdVerbLast) {
    CShopView* view = View2D();
    auto* item = dynamic_cast<CShopCntrItem*>(GetPrimarySelectedItem(view));
    if (nCode == CN_COMMAND && item) {
      // A non-null pHandlerInfo means the framework only asks whether a handler exists, so the
      // verb must not run.
      if (pHandlerInfo) return TRUE;
      const int32_t previous = view->BeginBusy(2, kShopTxtVerb);
      // The verb number is the distance from the first verb command: 57872 runs verb 0 and 57874
      // verb 2. BeginBusy's return value goes back to EndBusy so that the earlier state can be
      // restored.
      item->DoVerb((LONG)(nID - kShopCmdVerbFirst), view);
      view->EndBusy(previous, kShopTxtIdle);
      return TRUE;
    }
    if (nCode == int(CN_UPDATE_COMMAND_UI) && nID == kShopCmdVerbFirst) {
      auto* ui = static_cast<CCmdUI*>(pExtra);
      if (ui && ui->m_hMenu) {
        ui->Enable(item && item->IsLoaded());
        return TRUE;
      }
    }
  }
  if (nCode == int(CN_UPDATE_COMMAND_UI)) {
    if (UpdateCommand(nID, static_cast<CCmdUI*>(pExtra))) return TRUE;
  } else if (nCode == CN_COMMAND) {
    // The same split between asking and running: Handles answers a query, RunCommand does the
    // work. Commands neither one knows go on to the base class.
    if (pHandlerInfo) {
      if (Handles(nID)) return TRUE;
    } else if (RunCommand(nID)) {
      return TRUE;
    }
  }
  return COleLinkingDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CShopDoc::RunCommand(UINT nID) {
  if (DisabledWhileOpen(nID)) return TRUE;  // never run while the workshop is open
  switch (nID) {
    case kShopCmdRedrawAll: UpdateAllViews(nullptr, 0); return TRUE;
    case kShopCmdSettings:
      ShopOpenSettings();
      UpdateAllViews(nullptr, 0);
      return TRUE;
    case 32807: return TRUE;
    case kShopCmdImportArtwork:
      // Zero is the result that counts as an import; any other leaves the outline unmarked and the
      // windows undrawn.
      if (OlsImportArtwork() == 0) {
        ShopSetModified(true);
        ShopInvalidateWindows();
        ShopInvalidate3DView();
      }
      return TRUE;
    case kShopCmdImportTrace: {
      m_pTracePicture = ShopImportTracePicture();
      if (m_pTracePicture) ShopInvalidateWindows();
      return TRUE;
    }
    case kShopCmdGrid:
      ShopToggleGrid();
      ShopInvalidateWindows();
      return TRUE;
    case kShopCmdPreviewPane: {
      const bool shown = !ShopGetPreviewShown();
      ShopSetPreviewShown(shown);
      if (m_pFrame) m_pFrame->ShowPreviewPane(shown ? TRUE : FALSE);
      return TRUE;
    }
    case kShopCmdSnap: ShopSetSnapToGrid(!ShopGetSnapToGrid()); return TRUE;
    case kShopCmdTrace:
      // The editor keeps one trace picture, shown while it exists.
      ShopInvalidateWindows();
      return TRUE;
    case kShopCmdAddPoints: SelectTool(kShopToolArrow, ShopGetPointAdding() ? 0 : 1, 0); return TRUE;
    case kShopToolDeletePoints:
      // Works as a toggle: a second use returns to the arrow, with point adding off because the
      // option is 0.
      SelectTool(ShopGetToolId() == kShopToolDeletePoints ? kShopToolArrow : kShopToolDeletePoints, 0, 0);
      return TRUE;
    case kShopCmdJoin:
      ShopInEditingPort([] {
        ShopUndoBegin();
        // Whole contours are joined when ShopCanJoin allows it, otherwise the selected points are.
        // ShopUndoBegin comes first in both cases so that it precedes the change; only the second
        // branch commits here.
        if (ShopCanJoin()) {
          ShopJoinContours();
        } else {
          ShopJoinSelectedPoints();
          ShopUndoCommit(kShopUndoJoin);
        }
      });
      return TRUE;
    case kShopCmdBreak:
      ShopInEditingPort([] {
        ShopUndoBegin();
        ShopBreakContour();
      });
      return TRUE;
    case kShopCmdCurvePoints:
    case kShopCmdCornerPoints: {
      // One flag picks both the new point kind and the undo label, so the two cannot disagree.
      const bool curve = nID == kShopCmdCurvePoints;
      ShopInEditingPort([&] {
        ShopUndoBegin();
        ShopSetNodeKind(curve);
        ShopUndoCommit(curve ? kShopUndoCurve : kShopUndoCorner);
      });
      ShopInvalidateWindows();
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL CShopDoc::UpdateCommand(UINT nID, CCmdUI* ui) {
  if (!ui) return FALSE;
  if (DisabledWhileOpen(nID)) {
    ui->Enable(FALSE);
    return TRUE;
  }
  ShopShape* shape = ShopGetCurrentShape();
  ShopShape* partner = ShopGetCurrentPartner();
  // Points of the current shape and of its partner are added together. One selected point in each
  // makes 2, which enables the curve and corner commands but disables Break, since that needs
  // exactly 1.
  const int32_t selected = ShopShapeSelectedCount(shape) + ShopShapeSelectedCount(partner);
  switch (nID) {
    case 32807: ui->Enable(TRUE); return TRUE;
    case kShopCmdGrid:
      ui->SetCheck(ShopGetGridShown() ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdPreviewPane:
      ui->SetCheck(ShopGetPreviewShown() ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdSnap:
      ui->SetCheck(ShopGetSnapToGrid() ? 1 : 0);
      ui->Enable(TRUE);
      return TRUE;
    case kShopCmdTrace:
      ui->Enable(m_pTracePicture != nullptr);
      ui->SetCheck(ShopGetTracePicture() ? 1 : 0);
      return TRUE;
    case kShopCmdAddPoints:
      // As the toolbox's button: down while the arrow adds points.
      ui->SetCheck(ShopGetToolId() == kShopToolArrow && ShopGetPointAdding() ? 1 : 0);
      // Adding needs more than one entry in the shape, deleting needs just one: a count of 1
      // disables this command but leaves the delete tool enabled.
      ui->Enable(shape && shape->count > 1);
      return TRUE;
    case kShopToolDeletePoints:
      ui->SetCheck(ShopGetToolId() == kShopToolDeletePoints ? 1 : 0);
      ui->Enable(shape && shape->count > 0);
      return TRUE;
    case kShopCmdJoin:
      ui->Enable(ShopCanJoin() && m_nMode == kShopModeExtrusion);
      return TRUE;
    case kShopCmdBreak:
      ui->Enable(selected == 1 && m_nMode == kShopModeExtrusion);
      return TRUE;
    case kShopCmdCurvePoints:
    case kShopCmdCornerPoints:
      ui->Enable(selected > 0);
      return TRUE;
    default: return FALSE;
  }
}
