// The workshop's life: start-up and shut-down, opening on an object,
// converting its outline into the working shapes and back, and writing the
// result into the object at closing.
#include "app/shell/shopopen.h"

#include "app/shell/shopdrawtools.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "engine/object.h"
#include "mac/appstate.h"
#include "mac/cursors.h"
#include "mac/winlayer.h"
#include "scene/eventloop.h"

namespace {

int16_t gMode = kShopModeExtrusion;
Outline gWorking = nullptr;  // holds one reference of its own while set
bool gListed = false;
bool gEditing = false;
bool gModified = false;
bool gCancelled = false;

enum : int16_t {
  kObjTypeExtruded = 7,
  kObjTypeLathe = 8,
  kObjTypeSkinned = 14,
};

// The points of one contour, in order (its count trusted only as far as
// the ring reaches).
template <typename F>
bool ForEachPoint(const Contour* c, F f) {
  const ContourPoint* p = c->first;
  for (int32_t i = 0; i < c->pointCount && p; ++i, p = p->next)
    if (!f(p)) return false;
  return true;
}

int32_t ListPoints(const Contour* head, bool chained) {
  int32_t n = 0;
  for (const Contour* c = head; c; c = chained ? c->next : nullptr)
    if (c->pointCount > 0) n += c->pointCount;
  return n;
}

bool ShapeFromContour(ShopShape* shape, const Contour* c) {
  return ForEachPoint(c, [&](const ContourPoint* p) {
    return ShopShapeAddPointB(shape, p->x, p->y, p->kind == kPointSmooth ? kShopNodeCurve : 0u) != 0;
  });
}

// Empties the five working shapes.
void EmptyWorkingShapes() {
  ShopShape* w[5];
  ShopWorkingShapes(w);
  for (ShopShape* s : w) ShopShapeFreeNodes(s);
}

// Fills one contour list from a shape; breaks start chained contours when
// allowed.  False (the list freed) when a point cannot be had.
bool ListFromShape(Contour* head, const ShopShape* shape, bool breaks) {
  EngFreeContourList(head);
  Contour* c = head;
  for (const ShopNode* n = shape ? shape->first : nullptr; n; n = n->next) {
    if (!EngAddContourPoint(c, n->x, n->y, (n->flags & kShopNodeCurve) ? kPointSmooth : kPointCorner)) {
      EngFreeContourList(head);
      return false;
    }
    if (breaks && (n->flags & kShopNodeBreak) && n->next) {
      Contour* next = EngNewContour();
      if (!next) {
        EngFreeContourList(head);
        return false;
      }
      c->next = next;
      c = next;
    }
  }
  return true;
}

void DropWorking() {
  if (gWorking) EngReleaseOutline(gWorking);
  gWorking = nullptr;
}

// Writes the working outline into the object: the conversion, then the
// object's reference (the workshop keeps its own until it closes).
bool Commit(SceneObject* object) {
  if (!gWorking || !object || !ShopShapesToOutline(gWorking)) return false;
  Outline old = (Outline)EngGetAttachment(object, kAttachOutline);
  if (old != gWorking) {
    if (EngSetAttachment(object, kAttachOutline, gWorking) != kEngOK) return false;
    EngRetainOutline(gWorking);
    if (old) EngReleaseOutline(old);
  }
  if (!gListed) {
    EngEnsureOutlineListed(gWorking);
    gListed = true;
  }
  switch (gMode) {
    case kShopModeLathe:
      object->type = kObjTypeLathe;
      (*gWorking)->kind = kOutlineLathe;
      break;
    case kShopModeExtrusion:
      object->type = kObjTypeExtruded;
      (*gWorking)->kind = kOutlineExtruded;
      break;
    default:
      object->type = kObjTypeSkinned;
      (*gWorking)->kind = kOutlineSkinned;
      break;
  }
  EngReinitObject(object);
  return true;
}

}  // namespace

// --- State ------------------------------------------------------------------------

int16_t ShopGetMode() { return gMode; }
Outline ShopWorkingOutline() { return gWorking; }
bool ShopIsEditing() { return gEditing; }
void ShopSetEditing(bool editing) { gEditing = editing; }
bool ShopIsModified() { return gModified; }
void ShopSetModified(bool modified) { gModified = modified; }
bool ShopIsCancelled() { return gCancelled; }
void ShopSetCancelled(bool cancelled) { gCancelled = cancelled; }
int32_t ShopActive() { return gEditing ? 1 : 0; }

// --- Life ---------------------------------------------------------------------------

bool ShopInit() {
  ShopResetOptions();
  bool ok = ShopShapesInit();
  ok = ShopUndoInit() && ok;
  ok = ShopCreateWindows() && ok;
  ShopSetEllipsePoints(12);
  ShopSetToolId(kShopToolArrow);
  return ok;
}

void ShopShutdown() {
  DropWorking();
  gEditing = false;
  ShopFreePreview();
  ShopDisposeWindows();
  ShopUndoShutdown();
  ShopShapesShutdown();
}

void ShopOnPrefsChanged() { ShopResetWindowPlacements(); }

// --- Conversion ------------------------------------------------------------------------

bool ShopShapesFromOutline(Outline outline) {
  EmptyWorkingShapes();
  ShopForgetHitNode();
  if (!outline || !*outline) return false;
  // A list beyond what a shape can count would wrap: such an outline is not
  // loaded at all (the caller opens on empty shapes).
  for (int i = 0; i < kOutlineChains; ++i)
    if (ListPoints(EngOutlineChain(outline, i), i == kChainCross) > kShopShapeMaxNodes) return false;
  struct {
    ShopShape* shape;
    int chain;
  } const pairs[] = {{ShopGetProfileShape(), kChainMinusY},
                     {ShopGetProfilePartner(), kChainPlusY},
                     {ShopGetSecondShape(), kChainMinusX},
                     {ShopGetSecondPartner(), kChainPlusX}};
  bool ok = true;
  for (const auto& p : pairs) {
    if (!p.shape) continue;
    ok = ShapeFromContour(p.shape, EngOutlineChain(outline, p.chain)) && ok;
    p.shape->flags &= ~(kShopShapeActive | kShopShapePointMode);
  }
  ShopShape* section = ShopGetSectionShape();
  for (const Contour* c = EngOutlineChain(outline, kChainCross); c && section; c = c->next) {
    ok = ShapeFromContour(section, c) && ok;
    ShopNode* last = ShopShapeNodeAt(section, section->count - 1);
    if (last && c->next) last->flags |= kShopNodeBreak;
  }
  if (section && gMode == kShopModeExtrusion) {
    ShopNode* last = ShopShapeNodeAt(section, section->count - 1);
    if (last) last->flags |= kShopNodeBreak;
  }
  if (!ok) EmptyWorkingShapes();
  return ok;
}

bool ShopShapesToOutline(Outline outline) {
  if (!outline || !*outline) return false;
  struct {
    const ShopShape* shape;
    int chain;
  } const pairs[] = {{ShopGetProfileShape(), kChainMinusY},
                     {ShopGetProfilePartner(), kChainPlusY},
                     {ShopGetSecondShape(), kChainMinusX},
                     {ShopGetSecondPartner(), kChainPlusX}};
  for (const auto& p : pairs)
    if (!ListFromShape(EngOutlineChain(outline, p.chain), p.shape, false)) return false;
  if (!ListFromShape(EngOutlineChain(outline, kChainCross), ShopGetSectionShape(), true)) return false;
  EngNormalizeOutlineOrientation(outline);
  return true;
}

// --- Opening and closing ------------------------------------------------------------------

void ShopOpen(SceneObject* object, int16_t mode) {
  gMode = mode;
  gModified = false;
  gCancelled = false;
  DropWorking();
  Outline source = object ? (Outline)EngGetAttachment(object, kAttachOutline) : nullptr;
  Outline copy = nullptr;
  if (source && EngCopyOutline(source, &copy) == kEngOK && copy) {
    EngRetainOutline(copy);
    gWorking = copy;
    if (!ShopShapesFromOutline(copy)) DropWorking();  // the failed-copy road
  } else if (!source && object && EngNewOutline(&copy) == kEngOK && copy) {
    // An object made without an outline (the scene's tools make them so)
    // gets its first one from the shapes drawn here.
    EngRetainOutline(copy);
    gWorking = copy;
    EmptyWorkingShapes();
  } else {
    EmptyWorkingShapes();
  }
  gListed = false;
  ShopClearCurrentWindow();
  ShopResetPreviewDisplay();
  AppSetRunning(0);
  TbSetModeFlags(MODE_STOP_REQUEST, 0);
  TbSetModeFlags(MODE_SHOP_OPEN, 1);
  ShopUndoDirection = 1;
  if (mode == kShopModeLathe) {
    ShopShape* section = ShopGetSectionShape();
    ShopCurrentOptions()->latheSegments = ShopCheckedSegments(section ? section->count - 1 : 0);
    ShopSetLatheSegments();
  }
  gEditing = true;
  BrgClearPending();
  ShopUpdateWindow();
  ShopForgetTracePicture();
  ShopArrangeWindows(mode);
  // The window the arrangement left active becomes the current editing
  // window (the section window, or the first profile window in lathe mode,
  // when the window layer names none of the editing windows).
  WindowPtr active = TbGetActiveWindow();
  const int32_t which = ShopWindowIndexOf(active);
  if (which < 0 || which == kShopWinPreview)
    active = ShopGetWindowPort(mode == kShopModeLathe ? kShopWinFirst : kShopWinSection);
  if (active) ShopActivateWindow(active, true);
  ShopSelectTool(kShopToolArrow, false);
}

bool ShopCommitToObject(SceneObject* object) { return Commit(object); }

bool ShopClose(SceneObject* object) {
  ShopSaveWindowPlacements();
  ShopDropTracePicture();
  ShopFreePreview();
  ShopUndoEmptyShapes();
  ShopShapeFreeNodes(ShopScratchShape());
  TbSetModeFlags(MODE_SHOP_OPEN, 0);
  AppSetRunning(1);
  if (!gCancelled) {
    TbSetCursorById(2);
    if (!gEditing) Commit(object);
  }
  // The workshop's own reference goes: after a commit the object (and the
  // list) keep the outline, otherwise it is disposed of.
  DropWorking();
  gEditing = false;
  ShopShape* keep[] = {ShopGetProfileShape(), ShopGetProfilePartner(), ShopGetSecondShape(),
                       ShopGetSecondPartner(), ShopGetSectionShape()};
  for (ShopShape* s : keep) ShopShapeFreeNodes(s);
  ShopForgetHitNode();
  return gModified && !gCancelled;
}

// --- Artwork links -------------------------------------------------------------------------

LinkTable* ShopLinkTableGet() { return nullptr; }
int32_t ShopUpdateLink(int32_t) { return 0; }
int32_t ShopRemoveLink(int32_t) { return 0; }
