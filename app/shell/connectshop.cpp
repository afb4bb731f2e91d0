// The outline workshop's editor joined to the layers that call it: the
// artwork import's Shop side, the document layer's Shop refresh, the link
// table, the engine's start-up and shut-down, the shell's and the scene
// views' "Shop open" questions and the preferences' change.
#include "app/shell/connect.h"

#include "app/dialogs/shopoptspage.h"

#include "app/shell/cmdhooks.h"
#include "app/shell/engstart.h"
#include "app/shell/prefsdlg.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shopgrid.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "app/shell/shopwindows.h"
#include "app/shell/vexaapp.h"
#include "mac/linktable.h"
#include "scene/artwork.h"
#include "scene/dochooks.h"
#include "scene/shoplink.h"

namespace {

// A shape holding the points of a contour chain, a break after every
// contour that another follows (and after the last in extrusion mode).
// With `close`, a contour whose last point is not its first gets its first
// point again at its end: the workshop draws a closed figure that way, as
// its own drawing tools leave one, and an imported closed figure (a
// metafile's polygon) arrives without that point.  Null when memory is
// short.
ShopShape* ShapeFromChain(const Contour* chain, bool close) {
  ShopShape* s = ShopShapeNew();
  if (!s) return nullptr;
  for (const Contour* c = chain; c; c = c->next) {
    const ContourPoint* p = c->first;
    const ContourPoint* end = nullptr;
    for (int32_t i = 0; i < c->pointCount && p; ++i, p = p->next) {
      if (!ShopShapeAddPointB(s, p->x, p->y, p->kind != kPointCorner ? kShopNodeCurve : 0u)) {
        ShopShapeFree(s);
        return nullptr;
      }
      end = p;
    }
    const ContourPoint* start = c->first;
    if (close && start && end && end != start && (end->x != start->x || end->y != start->y) &&
        !ShopShapeAddPointB(s, start->x, start->y, start->kind != kPointCorner ? kShopNodeCurve : 0u)) {
      ShopShapeFree(s);
      return nullptr;
    }
    ShopNode* last = ShopShapeNodeAt(s, s->count - 1);
    if (last && (c->next || ShopGetMode() == kShopModeExtrusion)) last->flags |= kShopNodeBreak;
  }
  return s;
}

// Adds the nodes (flags kept) or replaces the shape's nodes by them.
bool Store(ShopShape* target, const ShopShape* from, int32_t append) {
  if (!target) return false;
  if (!append) return ShopShapeCopy(target, from);
  ShopShapeClearMarks(target);
  const int32_t before = target->count;
  // An append past the node count fails as a failed allocation does: the
  // alert, and the shape as it was.
  if (before + from->count > kShopShapeMaxNodes) {
    ShopReportMemoryFailure();
    return false;
  }
  for (const ShopNode* n = from->first; n; n = n->next) {
    if (!ShopShapeAddPointB(target, n->x, n->y, n->flags)) {
      ShopShapeTruncate(target, before);
      return false;
    }
  }
  return true;
}

EngStatus StoreContours(const Contour* chain, int32_t mode, int32_t append) {
  // Mode 1 receives sections, each a closed figure; mode 0 one open profile.
  ShopShape* from = ShapeFromChain(chain, mode != 0);
  if (!from) return 0x50000;
  bool ok;
  if (mode == 0) {
    ShopShape* profile = ShopGetProfileShape();
    ShopShape* partner = ShopGetProfilePartner();
    ok = Store(profile, from, append);
    if (ok && partner) {
      // The partner is rebuilt as the profile's mirror, then the two are
      // exchanged; the second pair takes copies of both.
      ok = ShopShapeMirrorCopy(profile, partner);
      if (ok) {
        ShopShape swap = *profile;
        profile->count = partner->count;
        profile->first = partner->first;
        partner->count = swap.count;
        partner->first = swap.first;
        ShopShapeToScreen(profile);
        ShopShapeToScreen(partner);
      }
      ShopSetSecondPair(profile, partner);
    }
  } else {
    ShopShape* current = ShopGetCurrentShape();
    ok = Store(current ? current : ShopGetSectionShape(), from, append);
  }
  ShopShapeFree(from);
  if (ok) ShopSetModified(true);
  return ok ? 0 : 0x50000;
}

// The settings page writes the ellipse point count through a 32-bit
// pointer; the workshop keeps a 16-bit count.  The page is handed this
// copy, refreshed from the workshop each time it asks, and its tool action 3
// (run after the page stored the count) carries the copy back.
int32_t gPageSides = 0;

int32_t* PageSides() {
  gPageSides = ShopGetEllipsePoints();
  return &gPageSides;
}

void PageTool(int32_t code, int32_t value) {
  // Counts outside the page's range (a numbox that could not be read) are
  // not taken: the tools keep drawing with the count they have.
  if (code == kShopCodeEllipse && gPageSides >= 3 && gPageSides <= 99) ShopSetEllipsePoints((int16_t)gPageSides);
  ShopDoTool(code, value);
}

// The page stored a new segment count in the options.  The section shape
// is rebuilt as that circle only while a lathe object is being edited:
// in the other modes the section is the user's own figure, and the next
// lathe opening takes its count from the object.
void PageSegments(int16_t) {
  if (ShopIsEditing() && ShopGetMode() == kShopModeLathe) ShopSetLatheSegments();
}

}  // namespace

// The preferences dialog's workshop page reads and changes the workshop's
// own settings.  The workshop view's rulers switch (check 1033) is connected
// with the saving hooks (connectsaving.cpp); the page disables the check
// while no workshop view is open.
void AppConnectShopOptionsPage() {
  gShopOptionsHooks.settings = ShopCurrentOptions;
  gShopOptionsHooks.polygonSides = PageSides;
  gShopOptionsHooks.gridMode = [] { return int32_t(ShopGetGridShown() ? 1 : 0); };
  gShopOptionsHooks.snapMode = [] { return int32_t(ShopGetSnapToGrid() ? 1 : 0); };
  gShopOptionsHooks.setZoom = PageSegments;
  gShopOptionsHooks.doTool = PageTool;
  gShopOptionsHooks.doCommand = ShopDoCommand;
  gShopOptionsHooks.currentChoice = [] { return int32_t(ShopGetUnits()); };
}

void AppConnectShopHooks() {
  gArtShopHooks.shopMode = [] { return ShopGetMode() == kShopModeLathe ? 0 : 1; };
  gArtShopHooks.takePendingPath = ShopTakeImportFileName;
  gArtShopHooks.storeContours = StoreContours;
  gArtShopHooks.rebuildPreview = ShopRebuildPreview;
  gArtShopHooks.invalidate = [] {
    ShopInvalidateWindows();
    ShopInvalidate3DView();
  };
  gDocHooks.refreshShop = ShopRefreshAll;
  TbLinkHooks links = TbGetLinkHooks();
  links.shopLinkTable = ShopLinkTableGet;
  // A document's Shop links: its table through the object registry, and the
  // copy of an entry's data.
  links.documentLinkTable = LinkDocumentTable;
  links.copyLinkData = LinkCopyEntryData;
  TbSetLinkHooks(&links);
  // The workshop's start-up and shut-down fill the engine's entries when
  // nothing else holds them (a scripted start keeps its own).
  AppEngineHooks engine = AppGetEngineHooks();
  if (!engine.shopInit) engine.shopInit = [] { ShopInit(); };
  if (!engine.shopShutdown) engine.shopShutdown = ShopShutdown;
  AppSetEngineHooks(&engine);
  gShellCmdHooks.shopActive = ShopActive;
  AppStartHooks start = AppGetStartHooks();
  start.shopActive = ShopActive;
  AppSetStartHooks(&start);
  gPrefsDialogHooks.shopOnPrefsChanged = ShopOnPrefsChanged;
  AppConnectShopOptionsPage();
  AppConnectShopWindowHooks();
}
