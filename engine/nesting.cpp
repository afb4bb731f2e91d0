#include "engine/nesting.h"

#include <cmath>

#include "mac/lists.h"
#include "mac/memory.h"

namespace {

// One contour in the nesting tree.  The sort chains the records through
// `next`, which must come first.
struct NestNode {
  NestNode* next;
  Contour* contour;
  float xMin, xMax, yMin, yMax;
  float area;
  NestNode* child;
  NestNode* sibling;
  int depth;
};

int16_t CompareArea(void* a, void* b) {
  // Larger boxes first; equal ones answer "after" so they keep their order.
  return ((NestNode*)a)->area > ((NestNode*)b)->area ? -1 : 1;
}

bool BoxWithin(const NestNode* n, const NestNode* t) {
  return n->xMin >= t->xMin && n->xMax <= t->xMax && n->yMin >= t->yMin && n->yMax <= t->yMax;
}

// Places n in the tree below root: inside a contour whose box holds n's box
// and whose area holds n's first point, otherwise beside it.
void Place(NestNode* root, NestNode* n, int* placed) {
  NestNode* t = root;
  for (;;) {
    if (BoxWithin(n, t) && EngPointInContour(t->contour, n->contour->first->x, n->contour->first->y)) {
      *placed = 1;
      if (!t->child) {
        t->child = n;
        n->depth = t->depth + 1;
        return;
      }
      t = t->child;
    } else {
      if (!BoxWithin(t, n)) *placed = 1;
      if (!t->sibling) {
        t->sibling = n;
        n->depth = t->depth;
        return;
      }
      t = t->sibling;
    }
  }
}

}  // namespace

void EngNestContours(Contour* chain, int* placedOut) {
  int count = 0;
  for (Contour* c = chain; c; c = c->next)
    if (c->pointCount > 0 && c->first) ++count;
  if (count == 0) return;

  // Glyphs have a handful of contours: their records live on the stack.
  NestNode local[32];
  Ptr block = nullptr;
  NestNode* nodes = local;
  if (count > 32) {
    if (NewPtr((int32_t)(sizeof(NestNode) * (size_t)count), &block) != noErr || !block) {
      // Without working space the contours keep their direction; the flag
      // errs on the side of drawing both sides.
      if (placedOut) *placedOut = 1;
      return;
    }
    nodes = (NestNode*)block;
  }
  for (int i = 0; i < count; ++i) nodes[i] = NestNode{};
  int k = 0;
  for (Contour* c = chain; c; c = c->next) {
    if (c->pointCount <= 0 || !c->first) continue;
    NestNode* n = &nodes[k];
    n->contour = c;
    EngContourBounds(c, &n->xMin, &n->xMax, &n->yMin, &n->yMax);
    n->area = (n->yMax - n->yMin) * (n->xMax - n->xMin);
    n->next = k + 1 < count ? &nodes[k + 1] : nullptr;
    ++k;
  }
  NestNode* first = &nodes[0];
  TbListSort(&first, CompareArea);

  int placed = 0;
  for (NestNode* n = first->next; n; n = n->next) Place(first, n, &placed);

  // Even depths run counter-clockwise, odd depths clockwise.
  for (int i = 0; i < count; ++i) {
    const int wanted = (nodes[i].depth & 1) ? 0 : 1;
    if (EngContourOrientation(nodes[i].contour) != wanted) EngReverseContour(nodes[i].contour);
  }
  if (block) DisposePtr(block);
  if (placedOut) *placedOut = placed;
}

float EngPointSegmentDistance(const Vec2* p, const Segment2* s) {
  const float dx = s->x1 - s->x0, dy = s->y1 - s->y0;
  const float px = p->x - s->x0, py = p->y - s->y0;
  if (dx == 0.0f && dy == 0.0f) return std::sqrt(px * px + py * py);
  return std::fabs(Vec2Cross(px, py, dx, dy)) / std::sqrt(dx * dx + dy * dy);
}
