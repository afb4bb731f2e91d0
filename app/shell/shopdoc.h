// CShopDoc: the document of the outline workshop (template 130).  It opens
// and closes the editor's editing period on one outline object of the scene,
// routes the views' input and the workshop's commands to the editor, keeps
// the editor's undo stack and decides whether the workshop may close.
//
// The workshop is entered from the object-info command of an outline object
// (the scene frame's ShopOpenForObject, app/shell/shopwindows.h) and left
// with OK, Cancel or the frame's close box (CShopFrame::LeaveWorkshop).
#pragma once

#include <cstdint>

#include "mac/offscreen.h"
#include "platform/mfc/oledoc.h"

class CCmdUI;
class CMacView;
class CSceneFrame;
class CShopFrame;
class CShopView;
class CShop3DView;
class CShopCntrItem;
class CView;
struct GrafPort;
struct SceneObject;
struct ShopUndoStack;

// Commands of the workshop (menu 130, the dialog bar and the toolbox).
enum : UINT {
  kShopCmdRedrawAll = 32790,
  kShopCmdSettings = 32798,
  kShopCmdImportArtwork = 32809,
  kShopCmdImportTrace = 32810,
  kShopCmdRulers = 32815,
  kShopCmdGrid = 32816,
  kShopCmdPreviewPane = 32817,
  kShopCmdSnap = 32839,
  kShopCmdTrace = 32840,
  kShopCmdArrow = 32843,
  kShopCmdPointEditing = 32857,
  kShopCmdResetView = 32856,
  kShopCmdFlyoutZoom = 32858,
  kShopCmdFlyoutShape = 32859,
  kShopCmdFlyout3D = 32864,
  kShopCmdTurnX = 32865,
  kShopCmdTurnY = 32866,
  kShopCmdTurnZ = 32867,
  kShopCmdLensUp = 32930,
  kShopCmdLensDown = 32931,
  kShopCmdOk = 32935,
  kShopCmdAllKeys = 32936,
  kShopCmdCancel = 32937,
  kShopCmdToolRollup = 32985,
  kShopCmdSelectAll = 65531,
  kShopCmdDelete = 32778,
  kShopCmdRemoveObject = 32974,
  kShopCmdVerbFirst = 57872,
  kShopCmdVerbLast = 57887,
};

// Alerts and texts of the document.
enum : int32_t {
  kShopAlertDegenerate = 160,
  kShopAlertItemChanged = 10127,
  kShopTxtNativeFormat = 10095,
  kShopTxtArtworkFormat = 10092,
};

// Close modes of CShopDoc::EndEdit (bit values).
enum : int32_t { kShopCloseAllKeys = 1, kShopCloseCancel = 2 };

// The two private clipboard formats (0 until the first document registers
// them) and the program's own class identifier (zero until read).
extern UINT SHOP_CF_NATIVE;
extern UINT SHOP_CF_ARTWORK;
extern uint8_t ShopOwnClassId[16];
// Set until the first CShopDoc registered the formats.
extern int32_t ShopFirstDocument;
void ShopRegisterClipboardFormats();
bool ShopIsPrivateFormat(UINT format);
bool ShopIsNativeFormat(UINT format);
// Reads the scene document type's class identifier from the classes root
// (read-only).  Stays zero when a step fails.
void ShopReadOwnClassId();

// The cursor of the 2D window for a tool (tool option: the arrow tool's
// point-adding mode), and of the 3D window for a 3D tool.
int32_t ShopToolCursor(int32_t tool, bool option);
int32_t Shop3DCursor(int32_t tool3D, int32_t tool);

class CShopDoc : public COleLinkingDoc {
  DECLARE_DYNCREATE(CShopDoc)

 public:
  // Template 130's dynamic creation: the base only.
  CShopDoc();
  // A document for the scene frame; the first one registers the clipboard
  // formats and reads the class identifier.
  explicit CShopDoc(CSceneFrame* owner);
  ~CShopDoc() override;

  // The workshop never asks to save.
  BOOL SaveModified() override { return TRUE; }
  // The formats that no command of the workshop may run while it is open
  // are disabled here.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  // The editing period (closeMode: kShopClose... bits).
  void BeginEdit(SceneObject* object, int16_t mode);
  void EndEdit(int32_t closeMode);
  // True when the workshop may close (flags kShopCloseCancel skips the
  // checks); ShopActive becomes the opposite of the answer.
  BOOL CanLeave(int32_t flags);

  // tool: a 2D tool command (0 keeps the current), option: the arrow
  // tool's point-adding mode, tool3D: a 3D tool code (0 keeps the current).
  void SelectTool(int32_t tool, int32_t option, int32_t tool3D);
  void SetToolCursor();
  void Set3DCursor();

  // Routing to the editor (nothing while the editor is not active).
  void OnMouseDown(CView* view, BOOL doubleClick, int32_t h, int32_t v, BOOL in3D);
  void OnKeyDown(CView* view, int32_t key);
  void OnViewSized(CMacView* view, const RECT* oldRect);
  void OnPreviewDestroyed();
  void DrawShapes(CMacView* view, HDC dc, BOOL in3D);

  // Items.  NewItem: a new item of this document.  CloseItem: an item other
  // than the source item is deleted; the source item's server is closed
  // and the item leaves the list but lives on (its outline owns it).
  // DeleteItem: the source item is forgotten first; then the item is
  // destroyed (CShopCntrItem::Destroy).
  CShopCntrItem* NewItem();
  void CloseItem(CShopCntrItem* item);
  void DeleteItem(CShopCntrItem* item);
  CShopCntrItem* SourceItem() const { return m_pSourceItem; }
  void SetTracePicture(GWorldPtr picture) { m_pTracePicture = picture; }

  // The views of the document's frame (null when missing).
  CShopView* View2D() const;
  CShop3DView* View3D() const;

  CSceneFrame* Owner() const { return m_pOwner; }
  CShopFrame* Frame() const { return m_pFrame; }
  void SetFrame(CShopFrame* frame) { m_pFrame = frame; }
  SceneObject* Object() const { return m_pObject; }
  int16_t Mode() const { return m_nMode; }
  int16_t Last3DTool() const { return m_nLast3DTool; }
  ShopUndoStack* Undo() const { return m_pUndo; }
  GWorldPtr TracePicture() const { return m_pTracePicture; }

 private:
  // Runs a command of the document's table; FALSE when it is none.
  BOOL RunCommand(UINT nID);
  BOOL UpdateCommand(UINT nID, CCmdUI* ui);

  CSceneFrame* m_pOwner = nullptr;
  CShopFrame* m_pFrame = nullptr;
  GrafPort* m_pSavedPort = nullptr;
  GWorldPtr m_pTracePicture = nullptr;
  SceneObject* m_pObject = nullptr;
  int16_t m_nMode = 1;
  int16_t m_nLast3DTool = 8;
  ShopUndoStack* m_pUndo = nullptr;
  CShopCntrItem* m_pSourceItem = nullptr;
  BOOL m_bEditing = FALSE;
};

// The one workshop document while the workshop is open (null otherwise).
CShopDoc* ShopCurrentDocument();

// Whether the current editing window's shape is in point mode.
bool ShopCurrentShapeInPointMode();
// Runs an editor call with the current editing window's port current (the
// port current before is current again afterwards).
GrafPort* ShopEnterEditingPort();
void ShopLeaveEditingPort(GrafPort* former);
template <typename F>
void ShopInEditingPort(F f) {
  GrafPort* former = ShopEnterEditingPort();
  f();
  ShopLeaveEditingPort(former);
}
