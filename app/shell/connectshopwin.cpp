// The workshop on screen joined to the program: template 130, the scene
// frame's open and return, the object command's binding and the editor's
// hooks into the document, the views, the frame and the toolbox.
#include "app/shell/shopwindows.h"

#include "app/edit/tlwin.h"
#include "app/shell/connect.h"
#include "app/shell/macview.h"
#include "app/shell/sceneframe.h"
#include "app/shell/shopdoc.h"
#include "app/shell/shopframe.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopitem.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopview.h"
#include "app/shell/vexaapp.h"
#include "mac/appstate.h"
#include "mac/shellhooks.h"
#include "platform/mfc/doctempl.h"
#include "platform/user/winuser.h"
#include "scene/objedithooks.h"
#include "scene/objeditoutline.h"
#include "scene/prefs.h"
#include "suite/ui/rollupmgr.h"

namespace {

// The edit the object command bound to the open workshop.
SceneObject* gBoundObject = nullptr;
OutlineEditRecord* gBoundRecord = nullptr;

CSingleDocTemplate* ShopTemplateOfApp() {
  CVexaApp* app = dynamic_cast<CVexaApp*>(AfxGetApp());
  return app ? app->ShopTemplate() : nullptr;
}

CShopFrame* OpenFrame() {
  CShopDoc* doc = ShopCurrentDocument();
  return doc ? doc->Frame() : nullptr;
}

}  // namespace

CSingleDocTemplate* ShopMakeTemplate() {
  return new CSingleDocTemplate(kShopTemplate, RUNTIME_CLASS(CShopDoc), RUNTIME_CLASS(CShopFrame),
                                RUNTIME_CLASS(CShopView));
}

void* ShopFrameWindowHandle() {
  CShopFrame* frame = ShopFlyoutState.frame;
  return frame ? frame->GetSafeHwnd() : nullptr;
}

int32_t ShopOpenForObject(SceneObject* object, int32_t mode) {
  CSceneFrame* scene = AppMainFrame;
  CSingleDocTemplate* templ = ShopTemplateOfApp();
  if (!scene || !scene->GetSafeHwnd() || !templ || !object) return 0;
  // One workshop at a time.
  if (ShopCurrentDocument() || ShopFlyoutState.frame) return 0;
  CShopDoc* doc = new CShopDoc(scene);
  templ->AddDocument(doc);
  if (doc->GetDocTemplate() != templ) {
    // The template keeps one document; a stale one still holds it.
    delete doc;
    return 0;
  }
  CFrameWnd* made = templ->CreateNewFrame(doc, nullptr);
  CShopFrame* frame = dynamic_cast<CShopFrame*>(made);
  if (!frame) {
    if (made) made->DestroyWindow();
    templ->RemoveDocument(doc);
    delete doc;
    return 0;
  }
  // The scene's tool windows go while the workshop is open: the rollups
  // and the time line (which the return reopens with the other tool
  // windows).
  OSErr status = 0;
  PrefsSaveToolWindows(&status);
  if (AppRollupManager) AppRollupManager->HideAllGroups();
  TlHideWindow();
  doc->SetFrame(frame);
  doc->BeginEdit(object, (int16_t)mode);
  // The workshop takes the scene frame's place and state: hidden while it
  // is set up, then shown as the scene frame was (maximised stays
  // maximised), so that the way back gives the scene frame the same.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  UINT shown = SW_SHOWNORMAL;
  if (::GetWindowPlacement(scene->GetSafeHwnd(), &placement)) {
    shown = ::IsZoomed(scene->GetSafeHwnd()) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.showCmd = SW_HIDE;
    ::SetWindowPlacement(frame->GetSafeHwnd(), &placement);
  }
  templ->InitialUpdateFrame(frame, doc, TRUE);
  if (shown == SW_SHOWMAXIMIZED) frame->ShowWindow(SW_SHOWMAXIMIZED);
  // The point toolbox, when the shape opens in point mode.
  doc->SelectTool(ShopGetToolId(), ShopGetPointAdding() ? 1 : 0, 0);
  frame->OnUpdateFrameTitle(TRUE);
  scene->ShowWindow(SW_HIDE);
  scene->EnableWindow(FALSE);
  return 1;
}

void ShopBindObject(SceneObject* object, OutlineEditRecord* record) {
  if (gBoundRecord && gBoundRecord != record) ObjCancelOutlineEdit(gBoundRecord);
  gBoundObject = object;
  gBoundRecord = record;
}

void ShopReturnToScene(SceneObject* object, int32_t changed, int32_t allKeys) {
  OutlineEditRecord* record = gBoundRecord;
  SceneObject* bound = gBoundObject;
  gBoundRecord = nullptr;
  gBoundObject = nullptr;
  if (record) {
    int32_t flags = 0;
    if (changed) flags |= kOutlineEditChanged;
    if (allKeys) flags |= kOutlineEditAllKeys;
    ObjEditOutline(bound ? bound : object, record, flags);
  }
  if (PrefsReopenToolWindows() == 0) {
    OSErr status = 0;
    PrefsSaveToolWindows(&status);
  }
}

// The edited outline's item, changed by its server and loaded, takes the
// other outlines made from it along (ObjEditOutline asks first).
static int32_t ShopSyncEditedOutline(Outline edited) {
  auto* item = edited ? static_cast<CShopCntrItem*>((*edited)->sourceItem) : nullptr;
  if (!item || !(item->m_flags & kShopItemServerChanged) || !item->IsLoaded()) return 0;
  ShopSyncSharedOutlines(item, edited);
  return 1;
}

void AppConnectShopWindowHooks() {
  AppStartHooks start = AppGetStartHooks();
  start.makeShopTemplate = ShopMakeTemplate;
  AppSetStartHooks(&start);

  gObjEditHooks.openShop = ShopOpenForObject;
  gObjEditHooks.syncSharedOutlines = ShopSyncEditedOutline;
  gObjEditHooks.bindShop = ShopBindObject;

  TbShellHooks shell = TbGetShellHooks();
  shell.shopFrameWindow = [] { return (HWND)ShopFrameWindowHandle(); };
  TbSetShellHooks(&shell);

  ShopEditorHooks hooks = gShopHooks;
  hooks.undoStack = [] {
    CShopDoc* doc = ShopCurrentDocument();
    return doc ? doc->Undo() : nullptr;
  };
  hooks.selectTool = [](int32_t tool, int32_t pointAdding) {
    if (CShopDoc* doc = ShopCurrentDocument()) doc->SelectTool(tool, pointAdding, 0);
  };
  hooks.beginBusy = [](int32_t cursor) {
    if (CShopView* view = ShopCurrentView()) view->BeginBusy(cursor, 0);
  };
  hooks.endBusy = [](int32_t text) {
    if (CShopView* view = ShopCurrentView()) view->EndBusy(1, text);
  };
  hooks.rulersShown = [] {
    CShopView* view = ShopCurrentView();
    return int32_t(!view || view->RulersShown() ? 1 : 0);
  };
  hooks.viewOffscreen = [] {
    CShopView* view = ShopCurrentView();
    return view ? view->DrawingOffscreen() : (GWorldPtr) nullptr;
  };
  hooks.rightButton = [] { return int32_t(ShopRightButtonState); };
  hooks.enableToolButton = [](int32_t id, int32_t enable) {
    CShopFrame* frame = OpenFrame();
    CShopToolbox* box = frame ? frame->Toolbox() : nullptr;
    if (!box || !box->GetSafeHwnd()) return;
    if (HWND button = ::GetDlgItem(box->GetSafeHwnd(), id)) {
      ::EnableWindow(button, enable ? TRUE : FALSE);
      // A bitmap button also shows its command's mode: drawn again.
      ::InvalidateRect(button, nullptr, FALSE);
    }
  };
  hooks.bindViewPort = [](WindowPtr port) {
    if (CShopView* view = ShopCurrentView()) view->SetMacPort(port);
  };
  hooks.updateShapeState = [] {
    if (CShopView* view = ShopCurrentView()) view->UpdateShapeState(false);
  };
  hooks.selectedItem = [] {
    CShopView* view = ShopCurrentView();
    return view ? static_cast<void*>(view->Selection()) : nullptr;
  };
  hooks.selectionLive = [] {
    CShopView* view = ShopCurrentView();
    return int32_t(view && view->SelectionLive() ? 1 : 0);
  };
  hooks.markForUpdate = [](void* item) {
    if (item) static_cast<CShopCntrItem*>(item)->MarkForUpdate();
  };
  ShopSetHooks(&hooks);
  // An outline made from an item lets it go when it is disposed of.
  gEngOutlineHooks.releaseSourceItem = CShopCntrItem::ReleaseOutlines;
  // The scene stream keeps each outline's item after it.
  gEngOutlineHooks.storeSourceItem = ShopStoreSourceItem;
  gEngOutlineHooks.readSourceItem = ShopReadSourceItem;
}
