// The workshop's grid settings and the snapping rule.
#include "app/shell/shopgrid.h"

#include <cmath>

#include "app/shell/shopwin.h"

namespace {

// Keeps the workshop's grid settings in file-wide variables and rounds points to the grid. Screen
// points are taken to world coordinates, rounded by ShopSnapPointForced and taken back, so all
// snapping follows one rule. Choosing a unit also sets the spacing.
float gSpacing = 0.125f;
bool gSnap = false;
bool gShown = true;
bool gSnapYOnly = false;
int16_t gUnit = kShopUnitEighths;

// Halves go up, also below zero: at spacing 0.125, 0.1875 becomes 0.25 and -0.1875 becomes -0.125.
float Round(float value, float spacing) { return std::floor(value / spacing + 0.5f) * spacing; }

}  // namespace

ShopUnitInfo ShopGetUnitInfo(int16_t unit) {
  switch (unit) {
    case kShopUnitTwelfths:
      return ShopUnitInfo{1.0f / 12.0f, 12, 6, 3};
    case kShopUnitTenthsA:
    case kShopUnitTenthsB:
      return ShopUnitInfo{0.1f, 10, 5, 5};
    default:
      return ShopUnitInfo{0.125f, 8, 4, 2};
  }
}

void ShopResetGridSettings() {
  gSpacing = 0.125f;
  gSnap = false;
  gShown = true;
  gSnapYOnly = false;
  gUnit = kShopUnitEighths;
}

void ShopSnapPointForced(Vec2* point) {
  // Written as a negation so that a NaN spacing is turned away along with zero and negative ones,
  // before Round divides by it.
  if (!point || !(gSpacing > 0.0f)) return;
  if (!gSnapYOnly) point->x = Round(point->x, gSpacing);
  point->y = Round(point->y, gSpacing);
}

void ShopSnapPoint(Vec2* point) {
  if (gSnap) ShopSnapPointForced(point);
}

bool ShopOnGrid(float x, float y) {
  if (!(gSpacing > 0.0f)) return false;
  return x == Round(x, gSpacing) && y == Round(y, gSpacing);
}

void ShopSnapScreenPoint(POINT* point) {
  if (!gSnap || !point) return;
  Vec2 world = ShopScreenToWorld(point->x, point->y);
  ShopSnapPointForced(&world);
  *point = ShopWorldToScreen(world.x, world.y);
}

void ShopSnapScreenRect(RECT* rect) {
  if (!gSnap || !rect) return;
  POINT a{rect->left, rect->top};
  POINT b{rect->right, rect->bottom};
  ShopSnapScreenPoint(&a);
  ShopSnapScreenPoint(&b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

bool ShopSetUnits(int16_t unit) {
  // Choosing the current unit again leaves alone a spacing set through ShopSetGridSpacing.
  if (unit == gUnit) return false;
  gUnit = unit;
  gSpacing = ShopGetUnitInfo(unit).step;
  return true;
}

int16_t ShopGetUnits() { return gUnit; }
bool ShopGetSnapToGrid() { return gSnap; }
void ShopSetSnapToGrid(bool on) { gSnap = on; }
float ShopGetGridSpacing() { return gSpacing; }
void ShopSetGridSpacing(float spacing) { gSpacing = spacing; }
void ShopToggleGrid() { gShown = !gShown; }
void ShopSetGridShown(bool on) { gShown = on; }
bool ShopGetGridShown() { return gShown; }
void ShopSetSnapYOnly(bool on) { gSnapYOnly = on; }
bool ShopGetSnapYOnly() { return gSnapYOnly; }
