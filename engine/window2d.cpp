/*
 * Does float rectangle arithmetic and passes 2D mapping calls on to the compatibility layer. The
 * rectangle helpers touch only the record they are given, while the mapping calls share that
 * layer's single window and viewport. Both must therefore be set before points are converted or
 * lines drawn.
 */
#include "engine/window2d.h"

#include "engine/numeric.h"
#include "mac/worldmap.h"

void FRectSet(FRect* r, float left, float top, float right, float bottom) {
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
}

void EngMacRectSet(MacRect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  r->top = top;
  r->left = left;
  r->bottom = bottom;
  r->right = right;
}

void FRectFitAspect(FRect* r, float aspect) {
  float height = r->top - r->bottom;
  float width = r->right - r->left;
  // A rectangle too tall for the aspect loses height, otherwise it loses width. With aspect 0.5, a
  // 4 by 4 rectangle keeps its width and gets height 2; one 8 wide and 2 high keeps its height and
  // gets width 4. The height is top minus bottom, so this relies on y pointing up.
  if (height / width > aspect) {
    float mid = (r->top + r->bottom) / 2.0f;
    float half = aspect * width / 2.0f;
    r->top = mid + half;
    r->bottom = mid - half;
  } else {
    float mid = (r->left + r->right) / 2.0f;
    float half = height / aspect / 2.0f;
    r->left = mid - half;
    r->right = mid + half;
  }
}

void FRectOffset(FRect* r, float dx, float dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void FRectCentreAtOrigin(FRect* r) {
  float width = r->right - r->left;
  float height = r->bottom - r->top;  // negative for a y-up rectangle
  r->right = width / 2.0f;
  r->left = -width / 2.0f;
  // The signed height keeps the orientation: top 3 and bottom 1 give height -2, hence bottom -1
  // and top 1.
  r->bottom = height / 2.0f;
  r->top = -r->bottom;
}

Vec2 FRectCentre(const FRect* r) {
  return Vec2{(r->left + r->right) / 2.0f, (r->top + r->bottom) / 2.0f};
}

void EngSetWorldWindow(float left, float top, float right, float bottom) {
  TbSetWorldWindow(left, top, right, bottom);
}

void EngSetScreenViewport(int32_t topLeft, int32_t bottomRight) {
  TbSetScreenViewport(topLeft, bottomRight);
}

void EngGetWorldWindow(FRect* out) {
  TbWorldWindow w;
  TbGetWorldWindow(&w);
  FRectSet(out, w.left, w.top, w.right, w.bottom);
}

void EngGetScreenViewport(int32_t* topLeft, int32_t* bottomRight) {
  TbGetScreenViewport(topLeft, bottomRight);
}

void EngWorldToScreen(const Vec2* world, int32_t* out) { *out = TbWorldToScreenPoint(world->x, world->y); }

void EngScreenToWorld(int32_t point, Vec2* out) { TbScreenToWorldPoint(point, &out->x, &out->y); }

int32_t EngWorldToScreenPoint(Vec2 world) { return TbWorldToScreenPoint(world.x, world.y); }

Vec2 EngScreenToWorldPoint(int32_t point) {
  Vec2 w;
  TbScreenToWorldPoint(point, &w.x, &w.y);
  return w;
}

void EngDrawLine2D(Vec2 a, Vec2 b) {
  EngLineHookProc draw = EngGetLineHooks()->drawLine;
  // With no line hook installed the call draws nothing.
  if (!draw) return;
  draw(EngWorldToScreenPoint(a), EngWorldToScreenPoint(b));
}
