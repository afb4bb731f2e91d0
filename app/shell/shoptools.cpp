// The workshop's side of the document's commands: the node toolbox, the
// settings page's commands, the node kind, the settings dialog and the
// trace picture.
#include "app/shell/shoptools.h"

#include "app/shell/shopdraw.h"
#include "app/shell/shopgrid.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopwin.h"
#include "mac/alerts.h"
#include "mac/offdraw.h"
#include "scene/brgdev.h"
#include "scene/brgraster.h"
#include "scene/bridge.h"

namespace {

// Carries out toolbox and settings commands on the working shapes and holds the trace picture.
// Commands that change nodes or the section circle write the shapes first, then rebuild the
// preview and invalidate the 3D view. An import hands its picture over in two steps: the bridge's
// callback leaves an offscreen in gImported, and the importer moves it to gTrace after the bridge
// returns. The document's second reference is cleared through gTraceForget whenever the picture is
// dropped.
GWorldPtr gTrace = nullptr;
void (*gTraceForget)() = nullptr;
GWorldPtr gImported = nullptr;  // the offscreen the picture callback made

// A later picture in the same import replaces an earlier one, whose offscreen is disposed of
// first. The answer is 0 on every path, so a failure shows only as gImported staying null.
int32_t ReceivePicture(const BrgBitmapRecord* bitmap, int32_t) {
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return 0;
  if (gImported) {
    TbDisposeOffscreen(gImported);
    gImported = nullptr;
  }
  TbOffscreenRequest request = {};
  request.rect = RECT{0, 0, bitmap->width, bitmap->height};
  request.depth = 32;
  GWorldPtr off = nullptr;
  if (TbNewOffscreenRecord(&request, &off) != 0 || !off) return 0;
  BrgStretchDib(off->dc, bitmap);
  gImported = off;
  return 0;
}

}  // namespace

void ShopUpdateWindow() {
  ShopShape* shape = ShopGetCurrentShape();
  ShopShape* partner = ShopGetCurrentPartner();
  // The selection is counted over both shapes together. In extrusion mode one selected node
  // enables Break, while two or more enable Join even if ShopCanJoin says no.
  const int32_t s = ShopShapeSelectedCount(shape) + ShopShapeSelectedCount(partner);
  const bool extrusion = ShopGetMode() == kShopModeExtrusion && ShopGetCurrentPort() != nullptr;
  ShopEnableToolButton(kShopCmdCurvePoints, s > 0);
  ShopEnableToolButton(kShopCmdCornerPoints, s > 0);
  ShopEnableToolButton(kShopCmdJoin, extrusion && (ShopCanJoin() || s > 1));
  ShopEnableToolButton(kShopCmdBreak, extrusion && s == 1);
  // Adding points needs a segment, so at least two nodes; deleting needs just one.
  ShopEnableToolButton(kShopCmdAddPoints, shape && shape->count > 1);
  ShopEnableToolButton(kShopToolDeletePoints, shape && shape->count >= 1);
}

void ShopSetNodeKind(bool curve) {
  ShopShape* shapes[] = {ShopGetCurrentShape(), ShopGetCurrentPartner()};
  for (ShopShape* shape : shapes) {
    for (ShopNode* n = shape ? shape->first : nullptr; n; n = n->next) {
      const bool selected = (n->flags & kShopNodeSelected) != 0;
      // This call must come before the flag changes: it passes the node's old kind, and the call
      // below passes the new one.
      ShopDrawHandle(n->h, n->v, (n->flags & kShopNodeCurve) != 0, selected);
      if (selected) n->flags = curve ? (n->flags | kShopNodeCurve) : (n->flags & ~kShopNodeCurve);
      ShopDrawHandle(n->h, n->v, (n->flags & kShopNodeCurve) != 0, selected);
    }
  }
  if (ShopGetMode() == kShopModeLathe) {
    ShopShape* profile = ShopGetProfileShape();
    ShopShape* partner = ShopGetProfilePartner();
    ShopNode* a = profile ? profile->first : nullptr;
    ShopNode* b = partner ? partner->first : nullptr;
    // Nodes are paired by position and the walk ends with the shorter list. Only the curve bit is
    // taken over; the partner's selection and break flags stay.
    for (; a && b; a = a->next, b = b->next)
      b->flags = (b->flags & ~kShopNodeCurve) | (a->flags & kShopNodeCurve);
    ShopSetSecondPair(profile, partner);
  }
  // Curve points give the mesh smooth faces: the preview is built again.
  ShopRebuildPreview();
  ShopInvalidate3DView();
}

void ShopSetLatheSegments() {
  ShopOptions* o = ShopCurrentOptions();
  // The checked count is stored back before use, so the options and the circle agree; 12 segments
  // give 13 nodes, the last repeating the first.
  o->latheSegments = ShopCheckedSegments(o->latheSegments);
  ShopShapeRegularPolygon(ShopGetSectionShape(), o->latheSegments);
  const int32_t answer = ShopRebuildPreview();
  if (answer == kShopPreviewNoMemory) OkCancelAlert(kShopAlertSegmentsMemory, kAlertOk, kAlertOwnerShop);
  if (answer == kShopPreviewFailed) OkCancelAlert(kShopAlertSegmentsFailed, kAlertOk, kAlertOwnerShop);
  ShopInvalidate3DView();
}

void ShopDoCommand(int32_t command) {
  if (command == kShopCmdToggleGrid) {
    ShopToggleGrid();
    if (ShopIsEditing()) ShopInvalidateWindows();
  } else if (command == kShopCmdToggleSnap) {
    ShopSetSnapToGrid(!ShopGetSnapToGrid());
  }
}

void ShopDoTool(int32_t code, int32_t value) {
  if (code == kShopCodeUnits) {
    if (ShopSetUnits((int16_t)value) && ShopIsEditing()) ShopInvalidateWindows();
  }
  // Code 3: the page stored the ellipse point count itself; the tools read
  // it when they draw.
}

int32_t ShopOpenSettings() { return ShopHookRunPropertyDialog(kShopSettingsTemplate, kShopSettingsMode); }

GWorldPtr ShopGetTracePicture() { return gTrace; }

GWorldPtr ShopImportTracePicture() {
  // The old picture goes before the import starts, so a failed import leaves no picture and
  // returns null.
  ShopDropTracePicture();
  BrgCallbacks callbacks = {};
  callbacks.picture = ReceivePicture;
  BrgImportWithCallbacks(&callbacks);
  gTrace = gImported;
  // Ownership has passed to gTrace. If this reference stayed, the next import's callback would
  // dispose of the offscreen a second time.
  gImported = nullptr;
  return gTrace;
}

void ShopDropTracePicture() {
  if (gTrace) TbDisposeOffscreen(gTrace);
  gTrace = nullptr;
  if (gTraceForget) gTraceForget();
}

void ShopForgetTracePicture() { gTrace = nullptr; }

void ShopSetTracePicture(GWorldPtr picture) { gTrace = picture; }

void ShopSetTraceForget(void (*forget)()) { gTraceForget = forget; }
