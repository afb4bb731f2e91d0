// The outline workshop's grid: its spacing, the snap and display switches,
// the unit the rulers count in, and the rule by which points snap.
//
// These settings live for the whole run of the program and are not stored
// in documents.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "platform/base/windef.h"

// Unit choices (string ids; the text is drawn at the end of the top ruler).
enum : int16_t {
  kShopUnitTwelfths = 10108,  // spacing 1/12, 12 ticks, middle 6, minor 3
  kShopUnitEighths = 10109,   // spacing 0.125, 8 ticks, middle 4, minor 2
  kShopUnitTenthsA = 10110,   // spacing 0.1, 10 ticks, middle 5, minor 5
  kShopUnitTenthsB = 10111,
};

// The tick layout of a unit.
struct ShopUnitInfo {
  float step;      // grid spacing and tick step
  int16_t ticks;   // ticks per cycle
  int16_t middle;  // index of the middle tick
  int16_t minor;   // minor ticks at indices divisible by this
};
// The layout of a unit id; the eighths for an unknown id.
ShopUnitInfo ShopGetUnitInfo(int16_t unit);

// Back to the start-up settings: spacing 0.125, snap off, grid shown, snap
// y only off, unit 10109.
void ShopResetGridSettings();

// When snap to grid is on, x (unless snap y only is on) and y become
// floor(value / spacing + 0.5) * spacing.
void ShopSnapPoint(Vec2* point);
// The same rounding whatever the snap switch says.
void ShopSnapPointForced(Vec2* point);
// True when x and y both equal their rounded values.
bool ShopOnGrid(float x, float y);
// With snap on: the screen point (each corner) mapped to the world through
// the current mapping, snapped and mapped back.
void ShopSnapScreenPoint(POINT* point);
void ShopSnapScreenRect(RECT* rect);

// Nothing when the id is the current unit (false); otherwise it becomes
// current and the spacing follows the unit (true).
bool ShopSetUnits(int16_t unit);
int16_t ShopGetUnits();

bool ShopGetSnapToGrid();
void ShopSetSnapToGrid(bool on);
float ShopGetGridSpacing();
void ShopSetGridSpacing(float spacing);
void ShopToggleGrid();
void ShopSetGridShown(bool on);
bool ShopGetGridShown();
void ShopSetSnapYOnly(bool on);
bool ShopGetSnapYOnly();
