// What the files of the units module share: the table of kinds and the
// locale data.
#pragma once

#include <string>

#include "suite/controls/units.h"

namespace units {

enum Form { kDecimal, kTwelfths, kWhole };

struct KindInfo {
  double factor;  // internal units per unit; 0 for the kinds without one
  Form written;
  Form typed;
  int decimals;
  double steps[3];
};

// Null for kinds outside 0-22.
const KindInfo* Info(UNIT_KIND kind);
bool IsPassThrough(UNIT_KIND kind);

struct Locale {
  std::string decimal = ".";
  std::string list = ",";
  std::string negative = "-";
  bool leadingZero = true;
};
const Locale& CurrentLocale();

}  // namespace units
