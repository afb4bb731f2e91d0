// Boxes of the object tree and per-view screen rectangles of objects.
#include "render/bounds.h"

#include <cfloat>
#include <cstdint>

#include "engine/contour.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "mac/lists.h"
#include "mac/memory.h"
#include "render/camera.h"
#include "render/polyclip.h"
#include "render/view.h"

namespace {

// Derives boxes for the object tree from vertex lists and projects them to screen rectangles for
// the current view slot. PostOrder hands objects to UpdateOne, HierarchyOne or MarkOne after their
// children, because a parent's result is merged from what its children already hold. Updating
// comes before marking: it fills the boxes that EngProjectObjectBox projects and sets the valid
// word back to 1. Marking also depends on this mark context, to which it clips, and on the wire
// camera, so both must be set first.
MacRect gMarkContext = {0, 0, 0, 0};

const MacRect kEmptyRect = {kMacRectEmptyStart, kMacRectEmptyStart, kMacRectEmptyEnd,
                            kMacRectEmptyEnd};

bool SameRect(const MacRect& a, const MacRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

bool IsGroup(const SceneObject* o) { return (o->flagsA & kObjGroup) != 0; }
bool IsChainHead(const SceneObject* o) { return (o->flagsB & kObjChainHead) != 0; }

// An inverted box (a minimum above its maximum) holds nothing.
bool BoxEmpty(const Box3& b) { return b.xMin > b.xMax || b.yMin > b.yMax || b.zMin > b.zMax; }

void UnionInto(Box3* out, const Box3& b) {
  if (BoxEmpty(b)) return;
  if (BoxEmpty(*out)) {
    *out = b;
    return;
  }
  Box3Union(out, out, &b);
}

// Bits 4, 2 and 1 of the index pick the maximum of x, y and z, so corner 5 is (xMax, yMin, zMax).
// The face table in EngProjectObjectBox relies on this numbering.
void BoxCorner(const Box3& b, int i, Vec3* out) {
  out->x = (i & 4) ? b.xMax : b.xMin;
  out->y = (i & 2) ? b.yMax : b.yMin;
  out->z = (i & 1) ? b.zMax : b.zMin;
}

// Post-order over a part of the tree without recursion: of every object its
// following siblings are done first, then its first child's chain, then the
// object itself.  Items on the stack carry bit 0 set when the object is due.
// With `withSiblings` 0 the start object's own following siblings are left
// out.  A stack that cannot grow ends the pass early.
typedef void (*VisitProc)(SceneObject* object, void* user);

void* Due(SceneObject* o) { return (void*)((uintptr_t)o | 1u); }

void PostOrder(SceneObject* start, bool withSiblings, VisitProc visit, void* user) {
  if (!start) return;
  PtrStack stack;
  if (TbStackInit(&stack) != noErr) return;
  // Pushed in reverse of the visiting order, so the start object comes off last. Its siblings can
  // be held back here; deeper objects push theirs regardless.
  bool ok = TbStackPush(&stack, Due(start)) == noErr;
  if (ok && start->firstChild) ok = TbStackPush(&stack, start->firstChild) == noErr;
  if (ok && withSiblings && start->next) ok = TbStackPush(&stack, start->next) == noErr;
  while (ok && !TbStackIsEmpty(&stack)) {
    uintptr_t item = (uintptr_t)TbStackPop(&stack);
    SceneObject* o = (SceneObject*)(item & ~(uintptr_t)1);
    if (item & 1) {
      visit(o, user);
      continue;
    }
    ok = TbStackPush(&stack, Due(o)) == noErr;
    if (ok && o->firstChild) ok = TbStackPush(&stack, o->firstChild) == noErr;
    if (ok && o->next) ok = TbStackPush(&stack, o->next) == noErr;
  }
  TbStackFree(&stack);
}

// The extent of a chain head: its own box widened by the objects of the
// linked chain that starts at its first child (the characters of a text).
void UpdateLinkExtent(SceneObject* o) {
  Box3 e = o->localBox;
  float xMax = e.xMax;
  for (SceneObject* c = EngNextLinkedObject(o); c; c = EngNextLinkedObject(c)) {
    if (c->transform.scale.x == 0.0f) continue;
    float right = c->transform.position.x - o->transform.centreOffset.x + c->localBox.xMax;
    if (right > xMax) xMax = right;
    if (c->localBox.yMin < e.yMin) e.yMin = c->localBox.yMin;
    if (c->localBox.yMax > e.yMax) e.yMax = c->localBox.yMax;
  }
  // The overhang past the local box is divided by the head's size.x: with xMax 10, a furthest
  // right edge of 30 and size.x 2, the extent ends at 10 + 20 / 2 = 20.
  e.xMax = o->localBox.xMax + (xMax - o->localBox.xMax) / o->transform.size.x;
  o->extentBox = e;
}

int16_t MarkSlot() {
  int16_t s = EngGetCurrentViewSlot();
  return (s >= 0 && s < kObjViewSlots) ? s : -1;
}

void MarkOne(SceneObject* o, void* user) {
  const int16_t s = *(const int16_t*)user;
  // Without usable geometry the object takes the whole mark context. Clearing the valid word makes
  // the parent, visited later, do the same if this is its first child; a later sibling reaches the
  // parent through its area rectangle instead.
  if ((o->firstChild && o->firstChild->screenValid == 0) || !o->vertexList) {
    o->screenValid = 0;
    o->screenRect[s] = gMarkContext;
    o->areaRect[s] = gMarkContext;
    return;
  }
  EngProjectObjectBox(o);
  o->screenRect[s] = TbMacRectSect(&o->screenRect[s], &gMarkContext);
  // A group's projected extent box already holds its children, so their area rectangles are merged
  // only for other parents.
  if (o->firstChild && !IsGroup(o)) {
    MacRect below = EngSiblingsScreenRect(o->firstChild);
    o->areaRect[s] = TbMacRectUnion(&o->screenRect[s], &below);
  } else {
    o->areaRect[s] = o->screenRect[s];
  }
}

void UpdateOne(SceneObject* o, void*) { EngUpdateObjectBounds(o); }

void HierarchyOne(SceneObject* o, void*) {
  o->extentBox = o->localBox;
  for (SceneObject* c = o->firstChild; c; c = c->next) {
    Mat4 m;
    // Child coordinates go to the world and then through o's inverse into o's own space. All eight
    // corners are needed, as a turned box can have its extreme at any of them.
    Mat4Multiply(&c->world, &o->inverse, &m);
    for (int i = 0; i < 8; ++i) {
      Vec3 p;
      BoxCorner(c->extentBox, i, &p);
      EngBoxAddPoint(&o->extentBox, &m, &p);
    }
  }
}

}  // namespace

// --- 3D boxes -------------------------------------------------------------------------

void EngUpdateTreeBounds(SceneObject* o, int32_t wholeChain) {
  PostOrder(o, wholeChain != 0, UpdateOne, nullptr);
}

void EngUpdateObjectBounds(SceneObject* o) {
  if (!o) return;
  if ((o->firstChild && o->firstChild->screenValid == 0) || !o->vertexList) {
    o->screenValid = 0;
    return;
  }
  o->screenValid = 1;
  EngObjectLocalBox(o);
  o->hierarchyBox = o->worldBox;
  if (o->firstChild) {
    Box3 below;
    EngSiblingsWorldBox(o->firstChild, &below);
    UnionInto(&o->hierarchyBox, below);
  }
}

void EngObjectLocalBox(SceneObject* o) {
  if (!o || !o->vertexList) return;
  Vec3* points = nullptr;
  int32_t count = 0, owned = 0;
  o->vertexList(o, &points, &count, &owned);
  if (!points || count < 0) count = 0;
  Box3OfPoints(&o->localBox, points, count);
  Ptr moved = nullptr;
  // The product is formed in 64 bits so that a large count cannot wrap before it is checked
  // against NewPtr's 32-bit size. A count of 0 takes the other branch and leaves the world box
  // empty.
  if (count > 0 && (int64_t)count * (int64_t)sizeof(Vec3) <= INT32_MAX &&
      NewPtr((int32_t)(count * sizeof(Vec3)), &moved) == noErr && moved) {
    Vec3TransformPoints(points, &o->world, (Vec3*)moved, count);
    Box3OfPoints(&o->worldBox, (Vec3*)moved, count);
    DisposePtr(moved);
  } else {
    // Short of memory: the points one by one.
    Box3SetEmpty(&o->worldBox);
    for (int32_t i = 0; i < count; ++i) EngBoxAddPoint(&o->worldBox, &o->world, &points[i]);
  }
  if (owned && points) DisposePtr((Ptr)points);
  // A group walks its whole subtree again, so during a tree update the extents below nested groups
  // are recomputed once for each enclosing group.
  if (IsGroup(o))
    EngHierarchyBox(o);
  else if (IsChainHead(o))
    UpdateLinkExtent(o);
}

void EngHierarchyBox(SceneObject* o) {
  if (!o) return;
  PostOrder(o, false, HierarchyOne, nullptr);
}

void EngBoxAddPoint(Box3* box, const Mat4* m, const Vec3* point) {
  if (!box || !m || !point) return;
  Point4 p;
  Vec3TransformPoint(point, m, &p);
  if (p.x < box->xMin) box->xMin = p.x;
  if (p.x > box->xMax) box->xMax = p.x;
  if (p.y < box->yMin) box->yMin = p.y;
  if (p.y > box->yMax) box->yMax = p.y;
  if (p.z < box->zMin) box->zMin = p.z;
  if (p.z > box->zMax) box->zMax = p.z;
}

void EngSiblingsWorldBox(const SceneObject* o, Box3* out) {
  if (!out) return;
  *out = {1, -1, 1, -1, 1, -1};
  // The (1, -1) marker suits UnionInto, which replaces it by the first box that is not empty.
  // Growing it with EngBoxAddPoint would go wrong: a point at x = 5 would leave xMin at 1.
  for (; o; o = o->next) UnionInto(out, o->hierarchyBox);
}

SceneObject* EngLastDescendant(SceneObject* o) {
  while (o) {
    if (o->next)
      o = o->next;
    else if (o->firstChild)
      o = o->firstChild;
    else
      break;
  }
  return o;
}

// --- Screen rectangles ---------------------------------------------------------------

void EngSetMarkContext(const MacRect* r) {
  if (r) gMarkContext = *r;
}
void EngGetMarkContext(MacRect* out) {
  if (out) *out = gMarkContext;
}

void EngMarkObjectScreenBounds(SceneObject* o) {
  int16_t s = MarkSlot();
  if (!o || s < 0) return;
  PostOrder(o, true, MarkOne, &s);
}

void EngProjectObjectBox(SceneObject* o) {
  const int16_t s = MarkSlot();
  if (!o || s < 0) return;
  MacRect r = kEmptyRect;
  const Box3& box = (IsGroup(o) || IsChainHead(o)) ? o->extentBox : o->localBox;
  Mat4 view, m;
  EngGetViewMatrix(&view);
  Mat4Multiply(&o->world, &view, &m);
  Point4 corners[8];
  int front = 0;
  for (int i = 0; i < 8; ++i) {
    Vec3 p;
    BoxCorner(box, i, &p);
    Vec3TransformPoint(&p, &m, &corners[i]);
    // Under perspective w is 0 in the plane of the eye, so dividing by a w near or below 0 would
    // throw corners far off or mirror them. At a view distance of 1 the limit 0.1 lies at depth
    // -0.9.
    if (corners[i].w > 0.1f) ++front;
  }
  if (front == 8) {
    for (const Point4& c : corners) TbMacRectAddFloatPoint(c.x / c.w, c.y / c.w, &r);
  } else if (front > 0) {
    // Neighbouring indices differ in one bit, so the sides handed to the polygon clipper are real
    // box edges and not diagonals; 0, 1, 3, 2 is the xMin face.
    static const int16_t kFaces[6][4] = {{0, 1, 3, 2}, {1, 5, 7, 3}, {5, 4, 6, 7},
                                         {4, 0, 2, 6}, {0, 4, 5, 1}, {3, 7, 6, 2}};
    for (const auto& face : kFaces) EngProjectBoxFace(&r, corners, face);
  }
  // Mac rectangles leave out their bottom and right edges, so one more row and column keeps the
  // outermost points inside. With no corner in front, the empty value is stored unchanged.
  if (!SameRect(r, kEmptyRect)) {
    r.bottom = (int16_t)(r.bottom + 1);
    r.right = (int16_t)(r.right + 1);
  }
  o->screenRect[s] = r;
}

void EngProjectBoxFace(MacRect* rect, const Point4 corners[8], const int16_t index[4]) {
  if (!rect || !corners || !index) return;
  ClipVertex in[4] = {};
  for (int i = 0; i < 4; ++i) {
    const Point4& c = corners[index[i] & 7];
    in[i].x = c.x;
    in[i].y = c.y;
    in[i].z = c.z;
    in[i].w = c.w;
  }
  CameraWindow w;
  EngGetViewWindow(&w);
  RndSetClipWindow(w.left, w.top, w.right, w.bottom);
  ClipVertex* out = nullptr;
  int32_t n = 0;
  if (RndClipPolygon(in, 4, &out, &n, 0, 1) != kEngOK || !out) return;
  for (int32_t i = 0; i < n; ++i) {
    float x, y;
    // A clipped vertex with w 0 lies at infinity; the signs of x and y pick the side, and 0 counts
    // as positive.
    if (out[i].w == 0.0f) {
      x = out[i].x < 0 ? -FLT_MAX : FLT_MAX;
      y = out[i].y < 0 ? -FLT_MAX : FLT_MAX;
    } else {
      x = out[i].x / out[i].w;
      y = out[i].y / out[i].w;
    }
    TbMacRectAddFloatPoint(x, y, rect);
  }
  RndFreeClipResult(out);
}

MacRect EngSiblingsScreenRect(const SceneObject* o) {
  const int16_t s = MarkSlot();
  if (!o || s < 0) return {-1, -1, -1, -1};
  MacRect r = o->areaRect[s];
  for (o = o->next; o; o = o->next) r = TbMacRectUnion(&r, &o->areaRect[s]);
  return r;
}

void EngOutlineBox2D(Box3* out, const SceneObject* o) {
  if (!out) return;
  Box3SetEmpty(out);
  Outline outline = o ? (Outline)EngGetAttachment(o, kAttachOutline) : nullptr;
  if (outline && *outline) {
    for (int chain = 0; chain < kOutlineChains; ++chain) {
      for (const Contour* c = EngOutlineChain(outline, chain); c; c = c->next) {
        const ContourPoint* p = c->first;
        for (int32_t i = 0; p && i < c->pointCount; ++i, p = p->next) {
          if (p->x < out->xMin) out->xMin = p->x;
          if (p->x > out->xMax) out->xMax = p->x;
          if (p->y < out->yMin) out->yMin = p->y;
          if (p->y > out->yMax) out->yMax = p->y;
        }
      }
    }
  }
  // z is written even when no outline points were found; x and y then stay as Box3SetEmpty left
  // them.
  out->zMin = -1;
  out->zMax = 1;
}
