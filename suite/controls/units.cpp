// The table of unit kinds, conversion, steps and ranges.
#include <cmath>

#include "suite/controls/unitpriv.h"
#include "suite/runtime/errbox.h"

namespace units {
namespace {

// The single-precision 0.05 widened, as the inch's normal step has always
// been.
const double kInchNormalStep = (double)0.05f;

const KindInfo kKinds[UNIT_KIND_COUNT] = {
    /* 0 none */ {0, kDecimal, kDecimal, 3, {1, 1, 1}},
    /* 1 inch */ {254000.0, kDecimal, kDecimal, 5, {0.01, kInchNormalStep, 0.1}},
    /* 2 millimetre */ {10000.0, kDecimal, kDecimal, 3, {0.1, 0.5, 1}},
    /* 3 pica */ {42333.333333333336, kTwelfths, kTwelfths, 0, {0.1, 0.5, 1}},
    /* 4 point */ {3527.777777777778, kDecimal, kDecimal, 3, {0.1, 0.5, 1}},
    /* 5 centimetre */ {100000.0, kDecimal, kDecimal, 4, {0.1, 0.5, 1}},
    /* 6 pixel */ {0, kWhole, kWhole, 0, {1, 2, 5}},
    /* 7 foot */ {3048000.0, kDecimal, kDecimal, 6, {0.1, 0.5, 1}},
    /* 8 mile */ {16093440000.0, kDecimal, kDecimal, 9, {0.1, 0.5, 1}},
    /* 9 metre */ {1e7, kDecimal, kDecimal, 6, {0.1, 0.5, 1}},
    /* 10 kilometre */ {1e10, kDecimal, kDecimal, 9, {1, 2, 5}},
    /* 11 degree */ {0, kDecimal, kDecimal, 0, {1, 2, 5}},
    /* 12 cicero */ {45118.7, kTwelfths, kTwelfths, 0, {0.08333, 0.5, 1}},
    /* 13 didot */ {3759.2, kDecimal, kDecimal, 3, {0.1, 0.5, 1}},
    /* 14 1/14 inch */ {254000.0 * 0.07142857142857142, kDecimal, kDecimal, 3, {1, 2, 5}},
    /* 15 1/10 inch */ {254000.0 * 0.1, kDecimal, kDecimal, 1, {1, 2, 5}},
    /* 16 integer */ {0, kWhole, kWhole, 0, {1, 2, 5}},
    /* 17 1/10 inch whole */ {254000.0 * 0.1, kDecimal, kWhole, 0, {0.1, 0.5, 1}},
    /* 18 1/100 inch whole */ {254000.0 * 0.01, kDecimal, kWhole, 0, {0.01, 0.1, 1}},
    /* 19 1/1000 inch whole */ {254000.0 * 0.001, kDecimal, kWhole, 0, {0.001, 0.1, 1}},
    /* 20 no conversion */ {0, kDecimal, kWhole, 0, {0.001, 0.1, 1}},
    /* 21 number */ {0, kDecimal, kDecimal, 0, {1, 2, 5}},
    /* 22 whole number */ {0, kWhole, kWhole, 0, {1, 2, 5}},
};

double Resolution(double resolution) { return resolution <= 1e-6 ? UNIT_DEFAULT_RESOLUTION : resolution; }

}  // namespace

const KindInfo* Info(UNIT_KIND kind) { return kind >= 0 && kind < UNIT_KIND_COUNT ? &kKinds[kind] : nullptr; }

bool IsPassThrough(UNIT_KIND kind) {
  return kind == UNIT_NONE || kind == UNIT_DEGREE || kind == UNIT_INTEGER || kind == UNIT_NUMBER ||
         kind == UNIT_WHOLE_NUMBER;
}

}  // namespace units

using namespace units;

namespace {

// The default decimals, changed only by UnitSetPrecision.
int g_decimals[UNIT_KIND_COUNT] = {3, 5, 3, 0, 3, 4, 0, 6, 9, 6, 9, 0, 0, 3, 3, 1, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

double UnitToInternal(UNIT_KIND kind, double resolution, double value) {
  if (IsPassThrough(kind)) return value;
  if (kind == UNIT_PIXEL) return value / (Resolution(resolution) * 1e-10);
  const KindInfo* info = Info(kind);
  if (!info || info->factor == 0) return 0;
  return value * info->factor;
}

double UnitFromInternal(UNIT_KIND kind, double resolution, double value) {
  if (IsPassThrough(kind)) return value;
  if (kind == UNIT_PIXEL) return value * (Resolution(resolution) * 1e-10);
  const KindInfo* info = Info(kind);
  if (!info || info->factor == 0) return 0;
  return value / info->factor;
}

double UnitConvert(UNIT_KIND to, UNIT_KIND from, double resolution, double value) {
  if (IsPassThrough(to) || IsPassThrough(from)) return value;
  return UnitFromInternal(to, resolution, UnitToInternal(from, resolution, value));
}

double UnitConvertPerUnit(UNIT_KIND to, UNIT_KIND from, double value) {
  if (value == 0) return 0;
  double length = UnitConvert(to, from, 0, 1 / value);
  // A kind without a conversion has no length to take the reciprocal of.
  if (length == 0) return 0;
  return 1 / length;
}

double UnitResolutionFromDpi(int dpi) { return dpi * (1e10 / UNIT_INTERNAL_PER_INCH); }

int UnitGetPrecision(UNIT_KIND kind) { return Info(kind) ? g_decimals[kind] : 0; }

UNIT_KIND UnitSetPrecision(UNIT_KIND kind, int decimals) {
  if (Info(kind)) g_decimals[kind] = decimals;
  return kind;
}

double UnitGetStep(UNIT_KIND kind, int index, BOOL up) {
  const KindInfo* info = Info(kind);
  if (!info || index < 0 || index > 2) return 0;
  double step = info->steps[index];
  return up ? step : -step;
}

void UnitStepValue(UNIT_KIND kind, double* value, int index, int count, BOOL up, double resolution, double factor) {
  if (!value) return;
  double shown = UnitFromInternal(kind, resolution, *value);
  shown += UnitGetStep(kind, index, up) * count * factor;
  *value = UnitToInternal(kind, resolution, shown);
}

BOOL UnitParseAndStep(LPCSTR text, UNIT_KIND kind, double* result, int index, int count, BOOL up,
                      double resolution) {
  double number = 0;
  if (!UnitParseText(text, kind, &number)) return FALSE;
  number += UnitGetStep(kind, index, up) * count;
  if (result) *result = UnitToInternal(kind, resolution, number);
  return TRUE;
}

namespace {

// 200 units and 0.01 unit of a kind, in internal units.
void Span(double factor, double* maximum, double* minimum) {
  *maximum = 200 * factor;
  *minimum = 0.01 * factor;
}

// The range of a kind with one; false for the others.
bool Range(UNIT_KIND kind, int dpi, double* maximum, double* minimum) {
  switch (kind) {
    case UNIT_INCH:
    case UNIT_FOOT:
    case UNIT_MILE:
    case UNIT_METRE:
    case UNIT_KILOMETRE:
      *maximum = 50800000;
      *minimum = 2540;
      return true;
    case UNIT_PIXEL: {
      // A resolution of 0 dots per inch (or less) would divide by zero;
      // such a field is at the default 300.
      double d = dpi > 0 ? dpi : 300;
      *maximum = std::floor(50800000 / d + 0.5);
      *minimum = std::floor(2540 / d + 0.5);
      return true;
    }
    case UNIT_MILLIMETRE:
    case UNIT_PICA:
    case UNIT_POINT:
    case UNIT_CENTIMETRE:
    case UNIT_DIDOT:
    case UNIT_FOURTEENTH_INCH:
    case UNIT_TENTH_INCH:
      Span(Info(kind)->factor, maximum, minimum);
      return true;
    case UNIT_CICERO:
      // The cicero's range has always been counted in a slightly shorter
      // cicero than its conversion factor.
      *maximum = 9023090.586145649;
      *minimum = 451.1545293072824;
      return true;
  }
  return false;
}

}  // namespace

void UnitGetRange(UNIT_KIND kind, double* maximum, double* minimum, int dpi) {
  double high = 0, low = minimum ? *minimum : 0;
  if (!Range(kind, dpi, &high, &low)) {
    RtErrorBox(RT_ERR_ARGUMENT, "units", 1107, nullptr, FALSE);
    high = -99;
  }
  if (low > 0 && low < 2540) low = 2540;
  if (maximum) *maximum = high;
  if (minimum) *minimum = low;
}

BOOL UnitClampToRange(double* value, UNIT_KIND kind, int dpi) {
  double maximum = 0, minimum = 0;
  if (!value || !Range(kind, dpi, &maximum, &minimum)) return TRUE;
  UnitGetRange(kind, &maximum, &minimum, dpi);
  if (*value > maximum) {
    *value = maximum;
    return FALSE;
  }
  if (*value < minimum) {
    *value = minimum;
    return FALSE;
  }
  return TRUE;
}
