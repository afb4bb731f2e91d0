#include "suite/runtime/paper.h"

#include <cstring>

#include "suite/runtime/rtstring.h"

namespace {

struct PaperEntry {
  UINT nameId;
  LONG width, height;
  LONG orientation, units;
};

// Name text, size in design units, orientation flag, unit system.
// @text 0x5140-0x5167
const PaperEntry kPaper[PAPER_TABLE_SIZE] = {
    {0x5140, 0, 0, 1, 0},
    {0x5141, 0, 0, 0, 0},
    {0x5142, 1861820, 2794000, 1, 1},   // 7.33 x 11 in
    {0x5143, 2159000, 2794000, 1, 1},   // 8.5 x 11 in
    {0x5144, 2159000, 3556000, 1, 1},   // 8.5 x 14 in
    {0x5145, 2794000, 4318000, 1, 1},   // 11 x 17 in
    {0x5146, 1397000, 2159000, 1, 1},   // 5.5 x 8.5 in
    {0x5147, 1841500, 2667000, 1, 1},   // 7.25 x 10.5 in
    {0x5148, 2794000, 3779520, 1, 1},   // 11 x 14.88 in
    {0x5149, 2794000, 4318000, 1, 1},   // 11 x 17 in
    {0x514A, 4572000, 6096000, 1, 1},   // 18 x 24 in
    {0x514B, 8410000, 11890000, 1, 2},  // 841 x 1189 mm
    {0x514C, 5940000, 8410000, 1, 2},   // 594 x 841 mm
    {0x514D, 4200000, 5940000, 1, 2},   // 420 x 594 mm
    {0x514E, 2970000, 4200000, 1, 2},   // 297 x 420 mm
    {0x514F, 2100000, 2970000, 1, 2},   // 210 x 297 mm
    {0x5150, 1480000, 2100000, 1, 2},   // 148 x 210 mm
    {0x5151, 1050000, 1480000, 1, 2},   // 105 x 148 mm
    {0x5152, 7070000, 10000000, 1, 2},  // 707 x 1000 mm
    {0x5153, 2500000, 3530000, 1, 2},   // 250 x 353 mm
    {0x5154, 1760000, 2500000, 1, 2},   // 176 x 250 mm
    {0x5155, 2570000, 3640000, 1, 2},   // 257 x 364 mm
    {0x5156, 1820000, 2570000, 1, 2},   // 182 x 257 mm
    {0x5157, 3240000, 4580000, 1, 2},   // 324 x 458 mm
    {0x5158, 2290000, 3240000, 1, 2},   // 229 x 324 mm
    {0x5159, 1620000, 2290000, 1, 2},   // 162 x 229 mm
    {0x515A, 1140000, 1620000, 1, 2},   // 114 x 162 mm
    {0x515B, 4300000, 6100000, 1, 2},   // 430 x 610 mm
    {0x515C, 3050000, 4300000, 1, 2},   // 305 x 430 mm
    {0x515D, 2150000, 3050000, 1, 2},   // 215 x 305 mm
    {0x515E, 2255520, 985520, 0, 1},    // 8.88 x 3.88 in
    {0x515F, 2413000, 1049020, 0, 1},   // 9.5 x 4.13 in
    {0x5160, 2636520, 1143000, 0, 1},   // 10.38 x 4.5 in
    {0x5161, 2794000, 1206500, 0, 1},   // 11 x 4.75 in
    {0x5162, 2921000, 1270000, 0, 1},   // 11.5 x 5 in
    {0x5163, 1905000, 985520, 0, 1},    // 7.5 x 3.88 in
    {0x5164, 2179320, 985520, 0, 1},    // 8.58 x 3.88 in
    {0x5165, 2200000, 1100000, 0, 2},   // 220 x 110 mm
    {0x5166, 2159000, 3048000, 0, 1},   // 8.5 x 12 in
    {0x5167, 2159000, 3302000, 0, 1},   // 8.5 x 13 in
};

// What a printer paper code stands for: a table entry (entry >= 0), or a
// size outside the table (entry -1).
struct PaperCode {
  LONG code;
  LONG entry;
  LONG width, height, units;
};

constexpr LONG IN = PAPER_UNITS_INCHES, MM = PAPER_UNITS_MM;

const PaperCode kCodes[] = {
    {1, 3, 0, 0, 0},
    {2, -1, 2159000, 2794000, IN},
    {3, 5, 0, 0, 0},
    {4, -1, 4318000, 2794000, IN},
    {5, 4, 0, 0, 0},
    {6, 6, 0, 0, 0},
    {7, 7, 0, 0, 0},
    {8, 14, 0, 0, 0},
    {9, 15, 0, 0, 0},
    {10, 15, 0, 0, 0},
    {11, 16, 0, 0, 0},
    {12, 19, 0, 0, 0},
    {13, 22, 0, 0, 0},
    {14, -1, 2159000, 3302000, IN},
    {15, -1, 2150000, 2750000, MM},
    {16, -1, 2540000, 3556000, IN},
    {17, -1, 2794000, 4318000, IN},
    {18, -1, 2159000, 2794000, IN},
    {19, 30, 0, 0, 0},
    {20, 31, 0, 0, 0},
    {21, 32, 0, 0, 0},
    {22, 33, 0, 0, 0},
    {23, 34, 0, 0, 0},
    {24, -1, 4318000, 5588000, IN},
    {25, -1, 5588000, 8636000, IN},
    {26, -1, 8636000, 11176000, IN},
    {27, 37, 0, 0, 0},
    {28, 25, 0, 0, 0},
    {29, 23, 0, 0, 0},
    {30, 24, 0, 0, 0},
    {31, 26, 0, 0, 0},
    {32, -1, 1140000, 2290000, MM},
    {33, 19, 0, 0, 0},
    {34, 20, 0, 0, 0},
    {35, -1, 1760000, 1250000, MM},
    {36, -1, 1100000, 2300000, MM},
    {37, -1, 984250, 1905000, IN},
    {38, -1, 920750, 1651000, IN},
    {39, -1, 3778250, 2794000, IN},
    {40, 38, 0, 0, 0},
    {41, 39, 0, 0, 0},
    {42, 19, 0, 0, 0},
    {43, -1, 1000000, 1480000, MM},
    {44, -1, 2286000, 2794000, IN},
    {45, -1, 2540000, 2794000, IN},
    {46, -1, 3810000, 2794000, IN},
    {47, -1, 2200000, 2200000, MM},
    {50, -1, 2286000, 3048000, IN},
    {51, -1, 2286000, 3810000, IN},
    {52, -1, 2969260, 4572000, IN},
    {53, -1, 2354580, 3223260, MM},
    {54, -1, 2032000, 2794000, IN},
    {55, -1, 2100000, 2970000, MM},
    {56, -1, 2286000, 3048000, IN},
    {57, -1, 2270000, 3560000, MM},
    {58, -1, 3050000, 4870000, MM},
    {59, -1, 2159000, 3223260, IN},
    {60, -1, 2100000, 3000000, MM},
    {61, -1, 1480000, 2100000, MM},
    {62, -1, 1820000, 2570000, MM},
    {63, -1, 3220000, 4450000, MM},
    {64, -1, 1740000, 2350000, MM},
    {65, -1, 2100000, 2760000, MM},
    {66, 13, 0, 0, 0},
    {67, 14, 0, 0, 0},
    {68, -1, 3220000, 4450000, MM},
};

}  // namespace

LONG PaperGetFormat(LONG entry, PaperFormat* format) {
  if (!format || entry < 0 || entry >= PAPER_TABLE_SIZE) return PAPER_UNITS_NONE;
  const PaperEntry& e = kPaper[entry];
  format->code = entry;
  std::strncpy(format->name, RtLoadString(e.nameId), sizeof format->name - 1);
  format->name[sizeof format->name - 1] = '\0';
  format->width = e.width;
  format->height = e.height;
  format->orientation = e.orientation;
  format->units = e.units;
  return e.units;
}

LONG PaperGetFormatByCode(LONG paperCode, PaperFormat* format) {
  if (!format) return PAPER_UNITS_NONE;
  for (const PaperCode& c : kCodes) {
    if (c.code != paperCode) continue;
    if (c.entry >= 0) return PaperGetFormat(c.entry, format);
    return PaperSetCustom(format, c.width, c.height, c.units);
  }
  return PaperSetCustom(format, 0, 0, PAPER_UNITS_INCHES);
}

LONG PaperSetCustom(PaperFormat* format, LONG width, LONG height, LONG units) {
  if (!format) return units;
  format->code = 0;
  format->width = width;
  format->height = height;
  format->orientation = 0;
  format->units = units;
  return units;
}
