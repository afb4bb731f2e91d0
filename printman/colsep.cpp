// Colour-separation plate names and plate lookups.
#include "printman/colsep.h"

#include <cstdio>
#include <array>
#include <cstring>
#include <string>

#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "printman/reslist.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/rtstring.h"

namespace {

// Turns a plate's colour record into a name, a CMYK value or a screen, and finds and orders the
// plates of a list. The colour model decides how a record is read: a spot colour keeps its ink
// number in the first short, a process plate is known by the component that stands at 100. The
// three naming functions share one helper and differ in where the process names come from. The
// screen lookup goes by position, so it needs the process plates in the first four entries and the
// spot plates behind them.
constexpr char kModule[] = "printman\\colsep";

ColourRecord CmykZero() {
  ColourRecord c{};
  c.model = CLR_MODEL_CMYK;
  c.paletteType = PAL_TYPE_CUSTOM;
  return c;
}

// The names must be in component order, since the index of the full component picks the name. A
// model that is neither spot nor CMYK brings up the error box, for which alone the line argument
// is used, and gives 0.
int Named(const ColourRecord* plate, char* name, int size, const char* const names[4], int line) {
  if (!plate || !name || size < 1) return 0;
  if (plate->model == CLR_MODEL_SPOT) {
    char ink[33] = "";
    ClrInkGetName(ClrGetShort(plate, 0), ink, sizeof ink);
    std::snprintf(name, size, "%s", ink);
    return 1;
  }
  if (plate->model == CLR_MODEL_CMYK) {
    // Only a component of exactly 100 counts: {0, 0, 100, 0} stops at index 2 and gives the third
    // name, while {0, 0, 60, 0} gives 0 and leaves the name buffer as it was.
    for (int i = 0; i < 4; ++i)
      if (plate->c[i] == 100) {
        std::snprintf(name, size, "%s", names[i]);
        return 1;
      }
    return 0;
  }
  RtErrorBox(5002, kModule, line, "Halvo PostScript Engine", 0);
  return 0;
}

}  // namespace

int ColSepPlateName(const ColourRecord* plate, char* name, int size) {
  static const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
  return Named(plate, name, size, names, 157);
}

int ColSepPlateDisplayName(const ColourRecord* plate, char* name, int size) {
  // These strings own the characters that the names array points to, so they must outlive the call
  // to Named.
  std::string texts[4];
  const char* names[4];
  for (int i = 0; i < 4; ++i) {
    texts[i] = RtLoadString(12440 + i);
    names[i] = texts[i].c_str();
  }
  return Named(plate, name, size, names, 206);
}

int ColSepPlateColour(PaletteContext* context, const ColourRecord* plate, char* name, int size, ColourRecord* out) {
  ColourRecord result = CmykZero();
  int named = 0;
  if (plate) {
    named = Named(plate, name, size, std::array<const char*, 4>{"Cyan", "Magenta", "Yellow", "Black"}.data(), 252);
    if (plate->model == CLR_MODEL_SPOT)
      ClrConvertForTarget(context, &result, 1007, plate);
    else if (plate->model == CLR_MODEL_CMYK)
      result = *plate;
  }
  if (out) *out = result;
  return named;
}

int PlateListNthPrinting(int n, const PlateList* list, ColourRecord* out) {
  if (out) *out = CmykZero();
  if (!list) return 0;
  int seen = 0;
  for (int i = 0; i < list->count; ++i)
    if (list->plates[i].flags & PLATE_PRINT) {
      // n counts from zero and skips plates that do not print: with plates 0 and 2 flagged, n = 1
      // finds plate 2.
      if (++seen == n + 1) {
        if (out) *out = list->plates[i].colour;
        return 1;
      }
    }
  return 0;
}

void PlateScreenForColour(PrintJob* job, const ColourRecord* colour, HalftoneScreen* out, double* angle,
                          double* frequency) {
  if (!job) return;
  // The job's own screen is written first, so every early return below leaves the caller with
  // usable values.
  if (out) *out = job->screen;
  if (angle) *angle = job->screen.angle / 1e6;
  if (frequency) *frequency = job->screen.frequency;
  if (!job->engine || !colour) return;
  const PlateList* list = static_cast<const PlateList*>(HmLock(job->engine->plateList, 0));
  if (!list) return;
  int found = -1;
  if (colour->model == CLR_MODEL_CMYK) {
    // The first component that is not zero names the plate: {0, 0, 30, 100} takes entry 2, not the
    // black one.
    for (int i = 0; i < 4 && found < 0; ++i)
      if (colour->c[i]) found = i;
  } else {
    for (int i = 4; i < list->count && found < 0; ++i)
      if (ClrGetShort(&list->plates[i].colour, 0) == ClrGetShort(colour, 0)) found = i;
  }
  if (found < 0 || found >= list->count) return;
  if (angle) *angle = list->plates[found].angle;
  if (frequency) *frequency = list->plates[found].frequency;
  if (out) {
    // The record holds the angle in millionths, so 45.0 becomes 45000000; the frequency loses its
    // fraction here but keeps it in the double above.
    out->angle = static_cast<int32_t>(list->plates[found].angle * 1e6);
    out->frequency = static_cast<uint16_t>(list->plates[found].frequency);
  }
}

int PlateCurrentColour(PrintJob* job, ColourRecord* out) {
  if (!job || !out) return 0;
  if ((job->jobOptions & PJ_JOB_SEPARATIONS) && job->engine) {
    *out = job->engine->plateColour;
  } else {
    *out = CmykZero();
    out->c[3] = 100;
  }
  return 1;
}

void PlateListSort(PlateList* list) {
  if (!list) return;
  // Process plates first, spot plates after, each keeping its order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < list->count; ++i)
      if (list->plates[i].colour.model == CLR_MODEL_SPOT && list->plates[i + 1].colour.model == CLR_MODEL_CMYK) {
        ResListMovePlate(list, i, i + 1);
        swapped = true;
      }
  }
  // A full process plate gets 100, 200, 400 or 800, which puts cyan, magenta, yellow and black in
  // that order; spot plates go by ink number.
  auto key = [](const PlateEntry& p) -> long {
    if (p.colour.model == CLR_MODEL_SPOT) return ClrGetShort(&p.colour, 0);
    return p.colour.c[0] + 2L * p.colour.c[1] + 4L * p.colour.c[2] + 8L * p.colour.c[3];
  };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < list->count; ++i) {
      const PlateEntry &a = list->plates[i], &b = list->plates[i + 1];
      // Comparing neighbours of one model keeps the two groups apart, and the strict comparison
      // leaves equal keys alone, without which the loop would not end.
      if (a.colour.model == b.colour.model && key(a) > key(b)) {
        ResListMovePlate(list, i, i + 1);
        swapped = true;
      }
    }
  }
}
