// The workshop's shapes: node lists, the five working shapes and the merge
// of a drawn figure into them.
#include "app/shell/shopshape.h"

#include <cmath>
#include <cstring>

#include "app/shell/shopgrid.h"
#include "app/shell/shopwin.h"
#include "engine/nesting.h"
#include "engine/window2d.h"
#include "mac/alerts.h"
#include "mac/memory.h"
#include "scene/shopblock.h"

namespace {

// Holds outlines as doubly linked node lists and edits, searches, copies and merges them. Each
// node has a world position and a screen position derived from it, which goes stale when the
// mapping changes until ShopShapeToScreen runs. Six shapes live here from ShopShapesInit to
// ShopShapesShutdown: two profile pairs, the section and a scratch shape holding the drawn figure.
// ShopMergeFigure carries the scratch figure into the target and its partner, then into the other
// pair, either mirrored or split into halves. The last hit node and the last appended node are
// remembered across calls, so nodes must be released through FreeNode, which forgets them.
ShopShape* gSection = nullptr;
ShopShape* gProfile = nullptr;
ShopShape* gPartner = nullptr;
ShopShape* gSecond = nullptr;
ShopShape* gSecondPartner = nullptr;
ShopShape* gScratch = nullptr;
ShopNode* gLastHit = nullptr;
float gMirrorAxis = 0.0f;
// Set by the first failure and cleared by ShopShapesInit, ShopMergeFigure and
// ShopClearMemoryAlert, so a run of failures shows one alert.
int16_t gMemoryAlertShown = 0;
// The node appended last and its shape: appends of long figures (and of
// outlines being opened) start from it instead of walking the list.  A
// freed node or shape forgets it.
const ShopShape* gTailShape = nullptr;
ShopNode* gTailNode = nullptr;

// Shows the out-of-memory alert once until the switch is cleared.
void MemoryFailed() {
  if (gMemoryAlertShown) return;
  gMemoryAlertShown = 1;
  OkCancelAlert(kShopAlertNoMemory, kAlertOk, kAlertOwnerShop);
}

void MapNode(ShopNode* n) {
  int32_t p = EngWorldToScreenPoint(Vec2{n->x, n->y});
  n->h = EngPointH(p);
  n->v = EngPointV(p);
}

// A new unlinked node, or null (alert shown) when memory is short or the
// shape is full.
ShopNode* NewNode(const ShopShape* shape) {
  if (shape->count >= kShopShapeMaxNodes) {
    MemoryFailed();
    return nullptr;
  }
  Ptr p = nullptr;
  // The block comes zeroed, so a new node starts with null links and no flags.
  if (NewPtrClear((int32_t)sizeof(ShopNode), &p) != 0 || !p) {
    MemoryFailed();
    return nullptr;
  }
  return reinterpret_cast<ShopNode*>(p);
}

// Neither unlinks the node nor lowers the shape's count; the callers do both.
void FreeNode(ShopNode* n) {
  if (n == gLastHit) gLastHit = nullptr;
  if (n == gTailNode) gTailNode = nullptr, gTailShape = nullptr;
  DisposePtr(reinterpret_cast<Ptr>(n));
}

ShopNode* LastNode(const ShopShape* shape) {
  ShopNode* n = shape ? shape->first : nullptr;
  while (n && n->next) n = n->next;
  return n;
}

void LinkAtEnd(ShopShape* shape, ShopNode* n) {
  // The remembered tail counts only while nothing follows it. ShopShapeInsertAfter can put a node
  // behind it without updating the record, and then the list is walked instead.
  ShopNode* last = gTailShape == shape && gTailNode && !gTailNode->next ? gTailNode : LastNode(shape);
  n->next = nullptr;
  n->previous = last;
  if (last) {
    last->next = n;
  } else {
    shape->first = n;
  }
  shape->count++;
  gTailShape = shape;
  gTailNode = n;
}

// Removes the nodes after `keep` (the first `keepCount` nodes stay).
void TruncateTo(ShopShape* shape, int32_t keepCount) {
  if (keepCount <= 0) {
    ShopShapeFreeNodes(shape);
    return;
  }
  // With 5 nodes and 3 to keep, node 2 becomes the last and the count falls by one for each node
  // freed. A count larger than the list finds no node and changes nothing.
  ShopNode* keep = ShopShapeNodeAt(shape, keepCount - 1);
  if (!keep) return;
  ShopNode* n = keep->next;
  keep->next = nullptr;
  while (n) {
    ShopNode* next = n->next;
    FreeNode(n);
    shape->count--;
    n = next;
  }
}

// Compares addresses and never reads through `node`, so it can be asked about a pointer whose node
// may be gone.
bool Contains(const ShopShape* shape, const ShopNode* node) {
  for (const ShopNode* n = shape ? shape->first : nullptr; n; n = n->next)
    if (n == node) return true;
  return false;
}

bool InHitBox(const ShopNode* n, int32_t h, int32_t v) {
  // The box is 8 pixels wide and half open: a node at 100 is hit from 96 to 103.
  return n->h - 4 <= h && h < n->h + 4 && n->v - 4 <= v && v < n->v + 4;
}

// A null source leaves the destination as it was, so the pair setters can replace just one shape.
void CopyInto(ShopShape* dst, const ShopShape* src) {
  if (dst && src && dst != src) ShopShapeCopy(dst, src);
}

void UniteBox(RECT* r, int32_t h, int32_t v) {
  if (h < r->left) r->left = h;
  if (h > r->right) r->right = h;
  if (v < r->top) r->top = v;
  if (v > r->bottom) r->bottom = v;
}

// The world x distance of one screen pixel under the current mapping.
float PixelWorldSize() {
  Vec2 a = EngScreenToWorldPoint(EngPackPoint(100, 0));
  Vec2 b = EngScreenToWorldPoint(EngPackPoint(101, 0));
  return std::fabs(b.x - a.x);
}

void InvalidateProfileWindows() {
  ShopInvalidateWindow(ShopGetWindowPort(kShopWinFirst));
  ShopInvalidateWindow(ShopGetWindowPort(kShopWinSecond));
}

}  // namespace

// --- Records -------------------------------------------------------------------

ShopShape* ShopShapeNew() {
  Ptr p = nullptr;
  // Zeroed memory is a valid empty shape. No alert is shown here; callers that want one raise it
  // themselves.
  if (NewPtrClear((int32_t)sizeof(ShopShape), &p) != 0 || !p) return nullptr;
  return reinterpret_cast<ShopShape*>(p);
}

void ShopShapeFree(ShopShape* shape) {
  if (!shape) return;
  ShopShapeFreeNodes(shape);
  // Without this, a new shape allocated at the same address could be taken for the owner of the
  // old tail.
  if (gTailShape == shape) gTailShape = nullptr, gTailNode = nullptr;
  DisposePtr(reinterpret_cast<Ptr>(shape));
}

void ShopShapeFreeNodes(ShopShape* shape) {
  if (!shape) return;
  ShopNode* n = shape->first;
  while (n) {
    ShopNode* next = n->next;
    FreeNode(n);
    n = next;
  }
  // Only the nodes and the count go; the shape's flags and stored box stay.
  shape->first = nullptr;
  shape->count = 0;
}

// --- Working shapes --------------------------------------------------------------

bool ShopShapesInit() {
  // Frees the shapes of an earlier call, so initialising again does not leak. If one allocation
  // fails, the others stay until the next shutdown.
  ShopShapesShutdown();
  gSection = ShopShapeNew();
  gProfile = ShopShapeNew();
  gPartner = ShopShapeNew();
  gSecond = ShopShapeNew();
  gSecondPartner = ShopShapeNew();
  gScratch = ShopShapeNew();
  gMirrorAxis = 0.0f;
  gMemoryAlertShown = 0;
  return gSection && gProfile && gPartner && gSecond && gSecondPartner && gScratch;
}

void ShopShapesShutdown() {
  // Holds the addresses of the globals so that each can be set to null, which makes a second
  // shutdown harmless.
  ShopShape** all[] = {&gSection, &gProfile, &gPartner, &gSecond, &gSecondPartner, &gScratch};
  for (ShopShape** s : all) {
    ShopShapeFree(*s);
    *s = nullptr;
  }
  gLastHit = nullptr;
}

ShopShape* ShopGetSectionShape() { return gSection; }
ShopShape* ShopGetProfileShape() { return gProfile; }
ShopShape* ShopGetProfilePartner() { return gPartner; }
ShopShape* ShopGetSecondShape() { return gSecond; }
ShopShape* ShopGetSecondPartner() { return gSecondPartner; }
ShopShape* ShopScratchShape() { return gScratch; }

void ShopSetProfilePair(const ShopShape* shape, const ShopShape* partner) {
  CopyInto(gPartner, partner);
  CopyInto(gProfile, shape);
  // The copies bring their source's screen positions, so these are worked out again for the
  // mapping now in force.
  ShopShapeToScreen(gPartner);
  ShopShapeToScreen(gProfile);
}

void ShopSetSecondPair(const ShopShape* shape, const ShopShape* partner) {
  CopyInto(gSecondPartner, partner);
  CopyInto(gSecond, shape);
  ShopShapeToScreen(gSecondPartner);
  ShopShapeToScreen(gSecond);
}

void ShopSetSectionShape(const ShopShape* shape) {
  CopyInto(gSection, shape);
  ShopShapeToScreen(gSection);
}

// The order is fixed: the first pair, the second pair, then the section. Entries are null before
// ShopShapesInit.
void ShopWorkingShapes(ShopShape* out[5]) {
  out[0] = gProfile;
  out[1] = gPartner;
  out[2] = gSecond;
  out[3] = gSecondPartner;
  out[4] = gSection;
}

// --- Node lists --------------------------------------------------------------------

int32_t ShopShapeAddPointB(ShopShape* shape, float x, float y, uint32_t flags) {
  if (!shape) return 0;
  ShopNode* n = NewNode(shape);
  if (!n) return 0;
  n->x = x;
  n->y = y;
  n->flags = flags;
  MapNode(n);
  LinkAtEnd(shape, n);
  return 1;
}

int32_t ShopShapeAddPointA(ShopShape* shape, float x, float y, bool curve) {
  return ShopShapeAddPointB(shape, x, y, curve ? kShopNodeCurve : 0u);
}

int32_t ShopShapeAppendScreenPoint(ShopShape* shape, int32_t h, int32_t v, bool curve) {
  if (!shape) return 0;
  // The world position is snapped, while h and v keep the point as passed. The two can differ
  // until the shape is mapped to the screen again.
  Vec2 w = EngScreenToWorldPoint(EngPackPoint((int16_t)h, (int16_t)v));
  ShopSnapPoint(&w);
  ShopNode* n = NewNode(shape);
  if (!n) return 0;
  n->x = w.x;
  n->y = w.y;
  n->h = h;
  n->v = v;
  n->flags = curve ? kShopNodeCurve : 0u;
  LinkAtEnd(shape, n);
  return 1;
}

int32_t ShopShapeInsertAfter(ShopShape* shape, int32_t k, float x, float y) {
  ShopNode* at = ShopShapeNodeAt(shape, k);
  if (!at) return 0;
  ShopNode* n = NewNode(shape);
  if (!n) return 0;
  n->x = x;
  n->y = y;
  // The curve flag comes from the current options, not from the neighbouring nodes.
  n->flags = (ShopCurrentOptions()->flags & kShopOptCurvePoints) ? kShopNodeCurve : 0u;
  MapNode(n);
  n->previous = at;
  n->next = at->next;
  if (at->next) at->next->previous = n;
  at->next = n;
  shape->count++;
  return 1;
}

int32_t ShopShapeInsertMidpoint(ShopShape* shape, int32_t k) {
  ShopNode* at = ShopShapeNodeAt(shape, k);
  if (!at) return 0;
  // Between (0, 0) and (4, 2) the new node lies at (2, 1). After the last node there is no segment
  // to halve, so the node's own position is doubled.
  float x = at->x, y = at->y;
  if (at->next) {
    x = (at->x + at->next->x) * 0.5f;
    y = (at->y + at->next->y) * 0.5f;
  }
  return ShopShapeInsertAfter(shape, k, x, y);
}

ShopNode* ShopShapeNodeAt(const ShopShape* shape, int32_t k) {
  if (!shape || k < 0 || shape->count < k + 1) return nullptr;
  ShopNode* n = shape->first;
  for (int32_t i = 0; n && i < k; ++i) n = n->next;
  return n;
}

int32_t ShopShapeIndexOf(const ShopShape* shape, const ShopNode* node) {
  int32_t i = 0;
  for (const ShopNode* n = shape ? shape->first : nullptr; n; n = n->next, ++i)
    if (n == node) return i;
  return -1;
}

void ShopShapeDeleteNode(ShopShape* shape, ShopNode* node) {
  if (!shape || !node || shape->count <= 0 || !Contains(shape, node)) return;
  if (node->previous) {
    // A break flag means that no segment leads from the node to the next. Deleting B from A, B
    // with a break, C moves the break to A, so that A and C do not become joined.
    if (node->flags & kShopNodeBreak) node->previous->flags |= kShopNodeBreak;
    node->previous->next = node->next;
    if (node->next) node->next->previous = node->previous;
  } else {
    shape->first = node->next;
    if (node->next) node->next->previous = nullptr;
  }
  FreeNode(node);
  shape->count--;
}

bool ShopShapeDeleteSelected(ShopShape* shape) {
  if (!shape) return false;
  bool any = false;
  ShopNode* n = shape->first;
  while (n) {
    // Read before the deletion, which frees the node.
    ShopNode* next = n->next;
    if (n->flags & kShopNodeSelected) {
      ShopShapeDeleteNode(shape, n);
      any = true;
    }
    n = next;
  }
  return any;
}

// Swaps the two links of every node from `node` onward. The shape's first pointer is not touched,
// so the caller has to set it to the old last node.
void ShopReverseChain(ShopNode* node) {
  while (node) {
    ShopNode* next = node->next;
    node->next = node->previous;
    node->previous = next;
    node = next;
  }
}

void ShopShapeClearMarks(ShopShape* shape) {
  for (ShopNode* n = shape ? shape->first : nullptr; n; n = n->next) n->flags &= ~kShopNodeSelected;
}

int32_t ShopShapeSelectedCount(const ShopShape* shape) {
  int32_t c = 0;
  for (const ShopNode* n = shape ? shape->first : nullptr; n; n = n->next)
    if (n->flags & kShopNodeSelected) ++c;
  return c;
}

ShopNode* ShopShapeHitNode(int32_t h, int32_t v, const ShopShape* shape) {
  if (!shape) return nullptr;
  // The remembered node is only looked at once it is known to be a node of
  // this shape (it may belong to another one, or be gone).
  if (gLastHit && Contains(shape, gLastHit) && InHitBox(gLastHit, h, v)) return gLastHit;
  for (ShopNode* n = shape->first; n; n = n->next)
    if (InHitBox(n, h, v)) return n;
  return nullptr;
}

ShopNode* ShopPairHitNode(ShopShape* shape, ShopShape* partner, int32_t h, int32_t v, bool* curve) {
  // Only the first shape's point mode is looked at. Without it the remembered node and *curve stay
  // as they were.
  if (!shape || !(shape->flags & kShopShapePointMode)) return nullptr;
  ShopNode* n = ShopShapeHitNode(h, v, shape);
  if (!n && partner) n = ShopShapeHitNode(h, v, partner);
  gLastHit = n;
  // *curve is written on a hit only, so a caller must not read it after a null answer.
  if (n && curve) *curve = (n->flags & kShopNodeCurve) != 0;
  return n;
}

void ShopForgetHitNode() { gLastHit = nullptr; }

// Answers the index of the node that starts the segment, or -1. Each segment must first pass a
// rough test for the point lying along it; among those that pass, the true distance decides.
int32_t ShopShapeNearestSegment(const ShopShape* shape, float x, float y) {
  if (!shape || !shape->first) return -1;
  const float z = ShopGetViewScale();
  const float s = PixelWorldSize();
  // The tolerance grows when zoomed out: at scale 0.5 it is 0.1 instead of 0.05.
  const float e = z < 1.0f && z > 0.0f ? 0.05f / z : 0.05f;
  // The slope band stays 0.8 to 1.2 at every scale: dividing it by a scale
  // below 1 would exclude points lying on a slanted segment.
  const float lo = 0.8f, hi = 1.2f;
  int32_t best = -1;
  float bestDistance = 0.0f;
  int32_t k = 0;
  for (const ShopNode* p = shape->first; p && p->next; p = p->next, ++k) {
    if (p->flags & kShopNodeBreak) continue;
    const ShopNode* q = p->next;
    const float dx = p->x - q->x, dy = p->y - q->y;
    const float tx = p->x - x, ty = p->y - y;
    float xMin = std::fmin(p->x, q->x), xMax = std::fmax(p->x, q->x);
    float yMin = std::fmin(p->y, q->y), yMax = std::fmax(p->y, q->y);
    bool shaped = false;
    // A level segment with the point at about its height has no usable slope ratio. The y range is
    // opened wide so that, within that span, the box test below checks x alone; the next branch
    // does the same for upright segments.
    if (std::fabs(dy) <= e && std::fabs(ty) <= e) {
      shaped = true;
      yMin = -1000.0f;
      yMax = 1000.0f;
    } else if (std::fabs(dx) <= e && std::fabs(tx) <= e) {
      shaped = true;
      xMin = -1000.0f;
      xMax = 1000.0f;
    } else {
      // Compares the slope from p to the point with the segment's slope. For p (0, 0) and q (4,
      // 2), the point (2, 1.1) gives 4.4 / 4 = 1.1 and passes, while (2, 1.3) gives 1.3 and fails.
      // A zero divisor leaves the segment to the pixel test.
      const float den = tx * dy;
      if (den != 0.0f) {
        const float ratio = (ty * dx) / den;
        shaped = ratio > lo && ratio < hi;
      }
    }
    bool candidate = shaped && x >= xMin && x <= xMax && y >= yMin && y <= yMax;
    if (!candidate) {
      // Taken afresh from the nodes, since the ranges above may have been widened. This second
      // chance accepts points less than a pixel beside an exactly upright or level segment.
      const bool yBetween = y >= std::fmin(p->y, q->y) && y <= std::fmax(p->y, q->y);
      const bool xBetween = x >= std::fmin(p->x, q->x) && x <= std::fmax(p->x, q->x);
      if ((dx == 0.0f && std::fabs(tx) < s) || (tx == 0.0f && std::fabs(dx) < s)) candidate = yBetween;
      if (!candidate && ((dy == 0.0f && std::fabs(ty) < s) || (ty == 0.0f && std::fabs(dy) < s)))
        candidate = xBetween;
    }
    if (!candidate) continue;
    const Vec2 t{x, y};
    const Segment2 seg{p->x, p->y, q->x, q->y};
    const float d = EngPointSegmentDistance(&t, &seg);
    // On equal distances the earlier segment stays.
    if (best < 0 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

bool ShopShapeHasLength(const ShopShape* shape) {
  for (const ShopNode* n = shape ? shape->first : nullptr; n; n = n->next) {
    const ShopNode* p = n->previous;
    if (!p || (p->flags & kShopNodeBreak)) continue;
    // Each step is judged alone by |dx| + |dy|: many steps of 0.0005 do not add up to a length.
    // Pairs separated by a break are not counted.
    if (std::fabs(n->x - p->x) + std::fabs(n->y - p->y) > 0.001f) return true;
  }
  return false;
}

RECT ShopShapeBounds(ShopShape* shape) {
  RECT r = {0, 0, 0, 0};
  if (!shape) return r;
  const ShopNode* n = shape->first;
  if (n) {
    r = {n->h, n->v, n->h, n->v};
    for (n = n->next; n; n = n->next) {
      int32_t p = EngWorldToScreenPoint(Vec2{n->x, n->y});
      UniteBox(&r, EngPointH(p), EngPointV(p));
    }
  }
  // The box is also kept in the shape, where ShopShapeAppendShape reads it; an empty shape stores
  // zeros.
  shape->left = r.left;
  shape->top = r.top;
  shape->right = r.right;
  shape->bottom = r.bottom;
  return r;
}

RECT ShopPairBounds(ShopShape* shape, ShopShape* partner) {
  RECT r = ShopShapeBounds(shape);
  if (partner) {
    RECT b = ShopShapeBounds(partner);
    if (b.left < r.left) r.left = b.left;
    if (b.top < r.top) r.top = b.top;
    if (b.right > r.right) r.right = b.right;
    if (b.bottom > r.bottom) r.bottom = b.bottom;
  }
  // One pixel more, so that a half-open rectangle includes the rightmost and lowest nodes. The
  // boxes stored in the shapes stay without it.
  r.right += 1;
  r.bottom += 1;
  return r;
}

void ShopShapeToScreen(ShopShape* shape) {
  for (ShopNode* n = shape ? shape->first : nullptr; n; n = n->next) MapNode(n);
}

// The positions come back from whole pixels, so any finer world precision is lost.
void ShopShapeToWorld(ShopShape* shape) {
  for (ShopNode* n = shape ? shape->first : nullptr; n; n = n->next) {
    Vec2 w = EngScreenToWorldPoint(EngPackPoint((int16_t)n->h, (int16_t)n->v));
    n->x = w.x;
    n->y = w.y;
  }
}

bool ShopShapeCopy(ShopShape* dst, const ShopShape* src) {
  // Copying a shape onto itself must stop here, because the next step would free the nodes about
  // to be read.
  if (!dst || !src || dst == src) return dst != nullptr;
  ShopShapeFreeNodes(dst);
  for (const ShopNode* s = src->first; s; s = s->next) {
    ShopNode* n = NewNode(dst);
    if (!n) {
      ShopShapeFreeNodes(dst);
      return false;
    }
    *n = *s;
    // The structure copy also brought the source's links; LinkAtEnd replaces both with links
    // inside dst.
    LinkAtEnd(dst, n);
  }
  dst->left = src->left;
  dst->top = src->top;
  dst->right = src->right;
  dst->bottom = src->bottom;
  // The active flag belongs to the destination and stays; point mode and mirrored come from the
  // source, and other flags are dropped.
  dst->flags = (dst->flags & kShopShapeActive) | (src->flags & (kShopShapePointMode | kShopShapeMirrored));
  return true;
}

bool ShopShapeAppendShape(ShopShape* dst, const ShopShape* src) {
  if (!dst || !src) return false;
  const int32_t before = dst->count;
  // Checked before the first append, so a figure that is too long leaves dst untouched.
  if (before + src->count > kShopShapeMaxNodes) {
    MemoryFailed();
    return false;
  }
  // Walk a fixed count: src may be dst itself.
  const int32_t n = src->count;
  const ShopNode* s = src->first;
  for (int32_t i = 0; i < n && s; ++i, s = s->next) {
    // Only the curve flag goes along; breaks and selection marks are not carried over.
    if (!ShopShapeAddPointA(dst, s->x, s->y, (s->flags & kShopNodeCurve) != 0)) {
      // Takes back the nodes already added, so a failure leaves dst with its former list.
      TruncateTo(dst, before);
      return false;
    }
  }
  // An empty shape's stored box may be all zeros, and uniting with it would stretch the result to
  // the screen origin; the source's box is taken whole instead.
  if (before == 0) {
    dst->left = src->left;
    dst->top = src->top;
    dst->right = src->right;
    dst->bottom = src->bottom;
  } else if (src->count > 0) {
    if (src->left < dst->left) dst->left = src->left;
    if (src->top < dst->top) dst->top = src->top;
    if (src->right > dst->right) dst->right = src->right;
    if (src->bottom > dst->bottom) dst->bottom = src->bottom;
  }
  return true;
}

bool ShopShapeMirrorCopy(const ShopShape* src, ShopShape* dst) {
  if (!src || !dst || src == dst) return false;
  ShopShapeFreeNodes(dst);
  for (const ShopNode* s = src->first; s; s = s->next) {
    Vec2 m = ShopMirrorValue(s->x, s->y);
    // Mirroring about an axis that lies off the grid can move a grid point off it, so points that
    // were on the grid are snapped back.
    if (ShopOnGrid(s->x, s->y)) ShopSnapPointForced(&m);
    if (!ShopShapeAddPointB(dst, m.x, m.y, s->flags)) {
      ShopShapeFreeNodes(dst);
      return false;
    }
  }
  dst->left = src->left;
  dst->top = src->top;
  dst->right = src->right;
  dst->bottom = src->bottom;
  dst->flags = (dst->flags & ~(kShopShapePointMode | kShopShapeMirrored)) |
               (src->flags & (kShopShapePointMode | kShopShapeMirrored));
  return true;
}

bool ShopShapeSplitHalves(ShopShape* src, ShopShape* first, ShopShape* second) {
  if (!src || !first || !second) return false;
  ShopShapeFreeNodes(first);
  ShopShapeFreeNodes(second);
  if (src->count == 0) return true;
  // An odd count has a middle node for both halves to share, so an even list gets its last node
  // doubled. This changes src itself.
  if (src->count % 2 == 0) {
    ShopNode* last = LastNode(src);
    if (!ShopShapeAddPointA(src, last->x, last->y, (last->flags & kShopNodeCurve) != 0)) return false;
  }
  // Four nodes become five and m is 2: the first half gets nodes 0 to 2, the second 2 to 4. A
  // single node goes into both.
  const int32_t m = src->count / 2;
  int32_t i = 0;
  for (const ShopNode* n = src->first; n; n = n->next, ++i) {
    const bool curve = (n->flags & kShopNodeCurve) != 0;
    bool ok = true;
    if (i <= m) ok = ShopShapeAddPointA(first, n->x, n->y, curve) != 0;
    if (ok && i >= m) ok = ShopShapeAddPointA(second, n->x, n->y, curve) != 0;
    if (!ok) {
      ShopShapeFreeNodes(first);
      ShopShapeFreeNodes(second);
      return false;
    }
  }
  return true;
}

bool ShopShapeRegularPolygon(ShopShape* shape, int32_t n) {
  if (!shape) return false;
  ShopShapeFreeNodes(shape);
  // One node more than the corners is needed to close the figure. A refused n leaves the shape
  // empty.
  if (n < 1 || n + 1 > kShopShapeMaxNodes) return false;
  const double step = 2.0 * 3.14159265358979323846 / n;
  for (int32_t i = 0; i <= n; ++i) {
    // The closing node uses angle 0 rather than a full turn, so it equals the first node exactly.
    // With n = 4 the angles are 0, 90, 180, 270 and 0 degrees.
    const double a = i == n ? 0.0 : i * step;
    if (!ShopShapeAddPointA(shape, (float)std::cos(a), (float)std::sin(a), true)) {
      ShopShapeFreeNodes(shape);
      return false;
    }
  }
  return true;
}

bool ShopPointTurns(const ShopShape* shape, float x, float y) {
  if (!shape || shape->count < 2) return true;
  const ShopNode* l = LastNode(shape);
  const ShopNode* p = l ? l->previous : nullptr;
  if (!p) return true;
  // The cross product of the last step and the new one is zero when they lie on one line. After
  // (0, 0) and (1, 1), the point (3, 3) gives 2 - 2 = 0 and does not turn; (3, 2) gives 2 - 1 = 1
  // and does.
  return (l->y - p->y) * (x - l->x) - (l->x - p->x) * (y - l->y) != 0.0f;
}

void ShopSetMirrorAxis(float x) { gMirrorAxis = x; }
float ShopGetMirrorAxis() { return gMirrorAxis; }
// With the axis at 3, x = 1 becomes 5; y is unchanged.
Vec2 ShopMirrorValue(float x, float y) { return Vec2{2.0f * gMirrorAxis - x, y}; }

// --- Merging ------------------------------------------------------------------------

void ShopOtherPair(const ShopShape* shape, ShopShape** first, ShopShape** second) {
  // Any other shape, the section and null included, is answered with the second pair.
  if (shape && (shape == gSecond || shape == gSecondPartner)) {
    *first = gProfile;
    *second = gPartner;
  } else {
    *first = gSecond;
    *second = gSecondPartner;
  }
}

namespace {

// target and partner receive the halves of (figure, target, partner).
void SplitInto(const ShopShape* figure, ShopShape* target, ShopShape* partner) {
  ShopShape* t = ShopShapeNew();
  if (!t) {
    MemoryFailed();
    return;
  }
  // Figure, target and partner are strung into one list in this order and then halved. A figure of
  // 3 nodes with both others empty gives nodes 0 and 1 to the target, 1 and 2 to the partner.
  // Working in temporary shapes keeps the originals intact if a step up to the split fails.
  if (ShopShapeAppendShape(t, figure) && ShopShapeAppendShape(t, target) && ShopShapeAppendShape(t, partner)) {
    ShopShape* a = ShopShapeNew();
    ShopShape* b = ShopShapeNew();
    if (a && b && ShopShapeSplitHalves(t, a, b)) {
      // Keep the shape flags of target and partner; only their nodes change.
      const uint32_t tf = target->flags, pf = partner->flags;
      ShopShapeCopy(target, a);
      ShopShapeCopy(partner, b);
      target->flags = tf;
      partner->flags = pf;
      ShopShapeToScreen(target);
      ShopShapeToScreen(partner);
    } else if (!a || !b) {
      MemoryFailed();
    }
    // Either may be null here, which ShopShapeFree accepts.
    ShopShapeFree(a);
    ShopShapeFree(b);
  }
  ShopShapeFree(t);
}

// Appends the figure to one shape and its mirror to the other.
void AppendMirrored(const ShopShape* figure, ShopShape* target, ShopShape* partner) {
  ShopShapeAppendShape(target, figure);
  // The mirror needs a shape of its own because ShopShapeMirrorCopy empties its destination, and
  // the partner's existing nodes must stay.
  ShopShape* m = ShopShapeNew();
  if (!m) {
    MemoryFailed();
    return;
  }
  if (ShopShapeMirrorCopy(figure, m)) ShopShapeAppendShape(partner, m);
  ShopShapeFree(m);
}

}  // namespace

void ShopMergeIntoOtherPair(ShopShape* target, bool mirrored) {
  ShopShape *o1 = nullptr, *o2 = nullptr;
  // `target` only tells which pair to leave out; the figure itself is read from the scratch shape.
  ShopOtherPair(target, &o1, &o2);
  if (!o1 || !o2 || !gScratch) return;
  if (mirrored) {
    AppendMirrored(gScratch, o1, o2);
  } else {
    SplitInto(gScratch, o1, o2);
  }
  InvalidateProfileWindows();
}

// The scratch shape must hold the finished figure and is not emptied here. A target without a
// partner just receives the figure, and the other pair is left alone.
void ShopMergeFigure(ShopShape* target, ShopShape* partner, bool mirrored) {
  if (!target || !gScratch) return;
  if (!partner) {
    ShopShapeAppendShape(target, gScratch);
  } else {
    if (mirrored) {
      AppendMirrored(gScratch, target, partner);
    } else {
      SplitInto(gScratch, target, partner);
    }
    ShopMergeIntoOtherPair(target, mirrored);
  }
  // Several steps of one merge can fail and still show a single alert; clearing the switch lets
  // the next figure report again.
  gMemoryAlertShown = 0;
}

// A count of 0 or less empties the shape.
void ShopShapeTruncate(ShopShape* shape, int32_t count) {
  if (shape) TruncateTo(shape, count);
}

void ShopReportMemoryFailure() { MemoryFailed(); }

void ShopClearMemoryAlert() { gMemoryAlertShown = 0; }
bool ShopMemoryAlertShown() { return gMemoryAlertShown != 0; }
