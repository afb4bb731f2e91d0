// PostScript pages, plates and tiles.
#include "psengine/pspage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "color/clrhooks.h"
#include "printman/colsep.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "psengine/psproclib.h"
#include "suite/runtime/rtstring.h"

namespace {

// Writes the PostScript that brackets plates and tiles, and decides which painted objects
// overprint or get a spreading outline. Plates and tiles work through nested "@sv" and "@rs"
// pairs: a function that changes the page matrix first restores, then changes it, then saves
// again, so the next one starts from a known level. PsResetPlateState copies the overprint flags
// of the plate list into g_rules, and PsApplyOverprint tests objects against that copy, so the
// reset has to come first. PsApplyAutoSpread skips fills already marked as overprinting and
// therefore belongs after PsApplyOverprint.
constexpr double k = 72.0 / 254000.0;
constexpr double kScale = 1.0;  // the layout's output scale

// The arrays hold the flags of the first four plates in list order. `spot` only says that some
// later plate has a flag, and `active` lets PlateTest leave early when no rule is set.
struct Rules {
  bool text[4], graphics[4];
  bool spot;
  bool active;
};
// One set for the whole process, not one per job: it describes the job last given to
// PsResetPlateState.
Rules g_rules{};

std::string S(UINT id) { return RtLoadString(id); }

// The absolute value makes the size independent of which way the rectangle runs, which matters
// after PsWriteOrientation has turned it.
int PageWidth(const PrintJob* job) { return std::abs(job->pageRect.right - job->pageRect.left); }
int PageHeight(const PrintJob* job) { return std::abs(job->pageRect.top - job->pageRect.bottom); }

bool Tiling(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_TILING) != 0; }

// The direct pointer wins over the handle. The result is null without an engine or a list, and
// callers have to test for that.
const PlateList* Plates(const PrintJob* job) {
  if (!job->engine) return nullptr;
  if (job->engine->plates) return job->engine->plates;
  return job->engine->plateList ? static_cast<const PlateList*>(HmLock(job->engine->plateList, 0)) : nullptr;
}

ColourRecord FillColourOf(const FillRecord* fill) {
  ColourRecord c;
  ClrRecordLoad(&c, fill->bytes + PS_FILL_COLOUR);
  return c;
}

// A colour passes if some ink it uses has an overprint rule for its kind of object. With a text
// rule on the third plate alone, text in 0/0/20/0 passes and text in 100/0/0/0 does not.
// Registration colour never passes.
bool PlateTest(PrintJob* job, const ColourRecord* colour, bool isText) {
  if (!g_rules.active || colour->model == CLR_MODEL_REGISTRATION) return false;
  uint32_t bit = isText ? PLATE_OVERTEXT : PLATE_OVERGRAPHICS;
  const PlateList* list = Plates(job);
  if (colour->model == CLR_MODEL_SPOT) {
    // Spot plates start at index 4, so a list of four or fewer has none. The ink number has to
    // match, because g_rules.spot does not tell which ink the rule is for.
    if (!g_rules.spot || !list || list->count < 5) return false;
    for (int i = 4; i < list->count; ++i)
      if (ClrGetShort(&list->plates[i].colour, 0) == ClrGetShort(colour, 0) && (list->plates[i].flags & bit))
        return true;
    return false;
  }
  ColourRecord cmyk{};
  ClrConvertForTarget(job->colourContext, &cmyk, 1007, colour);
  for (int i = 0; i < 4; ++i)
    if (cmyk.c[i] > 0 && (isText ? g_rules.text[i] : g_rules.graphics[i])) return true;
  return false;
}

// Only the black share counts: with the default limit of 95 a colour with 95 % black passes and
// one with 94 % does not, whatever its other inks. A spot colour is tested only when it prints as
// process colours.
bool BlackTest(PrintJob* job, const ColourRecord* colour) {
  if (!(job->layoutOptions & PJ_LAY_OVERPRINTBLACK)) return false;
  if (colour->model == CLR_MODEL_REGISTRATION) return false;
  if (colour->model == CLR_MODEL_SPOT && !(job->layoutOptions & PJ_LAY_SPOTTOPROCESS)) return false;
  ColourRecord cmyk{};
  ClrConvertForTarget(job->colourContext, &cmyk, 1007, colour);
  int limit = job->engine ? job->engine->blackOverprintLimit : 95;
  return cmyk.c[3] >= limit;
}

}  // namespace

BOOL PsBeginPage(PrintJob* job) {
  if (!job) return FALSE;
  PmComputeTiles(job, 1.0);
  // The count is valid only after PmComputeTiles. The abort flag is set along with the FALSE
  // result, so the job itself also records the stop.
  if (job->tileCount > kPmMaxTiles) {
    // Thousands of tiles are no print job: tell the user and stop.
    PmMessageBox(job, RtLoadString(12294));
    job->abortFlag = 1;
    return FALSE;
  }
  return TRUE;
}

BOOL PsEndPage(PrintJob*) { return TRUE; }

void PsWriteOrientation(PrintJob* job) {
  PsEmit(job, "%%%%ChangeOrientation\r\n");
  // The first shift takes back the centring of the page on the sheet, the rotation follows with a
  // shift by the sheet's height or width to bring the turned sheet back into view, and the last
  // shift centres the page again with the new sizes.
  PsEmit(job, "%.5lf %.5lf Tl\r\n", -(job->physicalWidth / 2 - PageWidth(job) / 2) * k,
         -(job->physicalHeight / 2 - PageHeight(job) / 2) * k);
  if (job->jobOptions & PJ_JOB_LANDSCAPE) {
    PsEmit(job, "0.00 %.5lf Tl\r\n", job->physicalHeight * k);
    PsEmit(job, "-90 rotate\r\n");
  } else {
    PsEmit(job, "%.5lf 0.00 Tl\r\n", job->physicalWidth * k);
    PsEmit(job, "90 rotate\r\n");
  }
  // The job's geometry is turned along with the matrix. This has to stand between the two centring
  // shifts, since the first needs the old sizes and the last the new ones. The landscape flag is
  // likewise read above before it is set anew below.
  PsRect r = job->pageRect;
  job->pageRect = PsRect{r.bottom, r.right, r.top, r.left};
  std::swap(job->physicalWidth, job->physicalHeight);
  std::swap(job->printableWidth, job->printableHeight);
  std::swap(job->physicalOffsetX, job->physicalOffsetY);
  // A square sheet counts as portrait.
  if (job->physicalHeight < job->physicalWidth)
    job->jobOptions |= PJ_JOB_LANDSCAPE;
  else
    job->jobOptions &= ~PJ_JOB_LANDSCAPE;
  PsEmit(job, "%.5lf %.5lf Tl\r\n", (job->physicalWidth / 2 - PageWidth(job) / 2) * k,
         (job->physicalHeight / 2 - PageHeight(job) / 2) * k);
}

void PsResetPlateState(PrintJob* job) {
  // Clearing comes before the tests, so a job without separations or plates is left with no rules
  // instead of those of the job before it.
  g_rules = Rules{};
  if (!job || !(job->jobOptions & PJ_JOB_SEPARATIONS)) return;
  const PlateList* list = Plates(job);
  if (!list) return;
  for (int i = 0; i < 4 && i < list->count; ++i) {
    g_rules.text[i] = (list->plates[i].flags & PLATE_OVERTEXT) != 0;
    g_rules.graphics[i] = (list->plates[i].flags & PLATE_OVERGRAPHICS) != 0;
  }
  if (ResListHasSpotPlates(job, list))
    for (int i = 4; i < list->count; ++i)
      if (list->plates[i].flags & (PLATE_OVERTEXT | PLATE_OVERGRAPHICS)) g_rules.spot = true;
  // Must follow the loops above, because it sums up what they found.
  g_rules.active = g_rules.spot;
  for (int i = 0; i < 4; ++i) g_rules.active = g_rules.active || g_rules.text[i] || g_rules.graphics[i];
}

// The kind keeps its low seven bits and takes the overprint bit as 0x80, so kind 1 with overprint
// becomes 0x81. The angle is stored in millionths of a degree: 45000000 becomes 45.0. A null
// argument leaves the output as it was.
void PsConvertScreen(const HalftoneScreen* screen, PsScreen* out) {
  if (!screen || !out) return;
  out->kind = (screen->kind & 0x7F) | ((screen->overprint & 1) ? 0x80 : 0);
  out->angle = screen->angle / 1e6;
  out->frequency = screen->frequency;
  out->procedure = screen->procedure;
}

void PsEmitScreen(PrintJob* job, const PsScreen* screen, char letter) {
  if (!job || !screen) return;
  // The angle changes sign unless the page is mirrored, so a 45 degree screen is written as -45.
  double angle = (job->layoutOptions & PJ_LAY_MIRROR) ? screen->angle : -screen->angle;
  switch (screen->kind & 0x7F) {
    // Without a screen of its own an object writes just "0", but the plate's screen 'D' needs real
    // values and gets the round dot. The other kinds put a "1" before the operator unless the
    // letter is 'D'.
    case 0:
      if (letter == 'D')
        PsEmit(job, "%.14g %.14g /@dot @%c\r\n", screen->frequency, angle, letter);
      else
        PsEmit(job, "0 @%c\r\n", letter);
      break;
    case 1:
    case 2:
      PsEmit(job, "%.14g %.14g %s ", screen->frequency, angle, (screen->kind & 0x7F) == 1 ? "/@dot" : "/@lin");
      if (letter != 'D') PsEmit(job, "1 ");
      PsEmit(job, "@%c\r\n", letter);
      break;
    case 3: {
      HmHandle body = PsProcLibLoadBody(screen->procedure);
      const char* block = body ? static_cast<const char*>(HmLock(body, 0)) : nullptr;
      if (block) {
        // The body starts with its length in two bytes. memcpy reads it without relying on
        // alignment, and the raw writer takes the bytes by count, so percent signs in them mean
        // nothing.
        uint16_t n;
        std::memcpy(&n, block, 2);
        PsEmitRaw(job, block + 2, n);
        PsEmit(job, "\r\n");
        HmFree(body);
      }
      char name[150];
      // The procedure's definition is written above, so the name used here is known to the
      // interpreter by then.
      if (PsProcLibGetName(screen->procedure, name) > 0) {
        PsEmit(job, "%.14g %.14g %s ", screen->frequency, angle, name + 1);
        if (letter != 'D') PsEmit(job, "1 ");
        PsEmit(job, "@%c\r\n", letter);
      }
      break;
    }
    default:
      break;
  }
}

// Two saves are opened. The first encloses the whole plate, and the second follows the plate's
// setup, so a later "@rs" can drop page changes without losing the ink and screen set here.
// PsEndPlate restores both.
BOOL PsBeginPlate(PrintJob* job) {
  if (!job) return FALSE;
  PsEmitBatch batch(job);
  bool seps = (job->jobOptions & PJ_JOB_SEPARATIONS) != 0;
  char name[64] = "Black";
  if (seps && job->engine) ColSepPlateName(&job->engine->plateColour, name, sizeof name);
  char safe[300];
  // The name is needed in two forms, cleaned for the structure comment and later escaped for a
  // PostScript string. Both use the same buffer, so the comment has to be written before the
  // second call.
  PsCleanDscValue(name, safe, sizeof safe);
  PsEmit(job, "\r\n%s %d %d\r\n", S(13083).c_str(), job->platesStarted, job->platesStarted);
  PsEmit(job, "%s %d\r\n", S(13091).c_str(), job->sheetsStarted);
  if (seps) PsEmit(job, "%s %s\r\n", S(13092).c_str(), safe);
  PsEmit(job, "%s\r\n", S(13085).c_str());
  PsEmit(job, "@sv\r\n");
  if (job->layoutOptions & PJ_LAY_NEGATIVE) PsEmit(job, "@whi\r\n");
  if (seps) {
    PsEscapeString(name, safe, sizeof safe);
    PsEmit(job, "/SepMode_5 2 def\r\n");
    PsEmit(job, "/CurrentInkName_5 (%s) def\r\n", safe);
    PsEmit(job, "@sep\r\n");
    HalftoneScreen screen;
    double angle = 0, frequency = 0;
    PlateScreenForColour(job, job->engine ? &job->engine->plateColour : nullptr, &screen, &angle, &frequency);
    PsScreen s;
    PsConvertScreen(&screen, &s);
    // Angle and frequency as determined for this plate replace the converted ones, leaving the
    // record to supply the kind, the overprint bit and the procedure.
    s.angle = angle;
    s.frequency = frequency;
    PsEmitScreen(job, &s, 'D');
  }
  PsEmit(job, "@sm\r\n");
  PsEmit(job, "@sv\r\n");
  PsEmit(job, "%s\r\n", S(13086).c_str());
  return TRUE;
}

BOOL PsEndPlate(PrintJob* job) {
  PsEmitBatch batch(job);
  PsEmit(job, "%s\r\n", S(13097).c_str());
  PsEmit(job, "@rs\r\n");
  PsEmit(job, "@rs\r\n");
  return TRUE;
}

void PsWritePageTransform(PrintJob* job, int32_t ox, int32_t oy, int32_t sx, int32_t sy) {
  if (!job || (job->jobOptions & PJ_ROUTE_MASK) != PJ_ROUTE_PSPRINTER) return;
  // The restore drops the transform written before, so calls replace one another instead of adding
  // up. The "@sm @sv" at the end opens the level again for the next call.
  PsEmit(job, "@rs ");
  // A negative scale mirrors, which would throw the page to the other side of the origin, so the
  // origin is first moved by the page's size. A page 2159000 wide with sx -100 is moved 612 points
  // and then scaled by -1.
  if (sx < 0)
    PsEmit(job, "%f ", PageWidth(job) * k);
  else
    PsEmit(job, "0 ");
  if (sy < 0)
    PsEmit(job, "%f ", PageHeight(job) * k);
  else
    PsEmit(job, "0 ");
  PsEmit(job, "Tl %f %f scale \r\n", sx * 0.01, sy * 0.01);
  // The offset follows the scaling and is therefore scaled and mirrored with the page.
  PsEmit(job, "%f %f ", ox * k, oy * k);
  PsEmit(job, "Tl @sm @sv\r\n");
}

BOOL PsBeginTile(PrintJob* job, int n, PsRect* rect) {
  if (!job) return FALSE;
  PsEmitBatch batch(job);
  PsEmit(job, "%%%%StartTile\r\n");
  PsEmit(job, "@rs\r\n");
  int across = job->tilesAcross > 0 ? job->tilesAcross : 1;
  int row = 0, column = 0;
  if (Tiling(job)) {
    // Tiles count row by row: with three across, tile 4 is row 1, column 1. The negative shift
    // brings that tile to the place of the first one.
    row = n / across;
    column = n % across;
    PsEmit(job, "%.5lf %.5lf Tl\r\n", -(job->tileWidth * k / kScale * column), -(job->tileHeight * k / kScale * row));
  }
  if (rect) {
    // The rectangle tells the caller what part to draw: the full page bounds for a file, the
    // tile's share of them when tiling, and otherwise the sheet centred on the origin.
    if ((job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSFILE) {
      *rect = job->pageBounds;
    } else if (Tiling(job)) {
      double w = job->tileWidth / kScale, h = job->tileHeight / kScale;
      rect->left = static_cast<int32_t>(w * column + job->pageBounds.left);
      rect->bottom = static_cast<int32_t>(h * row + job->pageBounds.bottom);
      // Right and top are built from the truncated left and bottom, so rounding moves the tile but
      // hardly changes its size.
      rect->right = static_cast<int32_t>(w + rect->left);
      rect->top = static_cast<int32_t>(h + rect->bottom);
    } else {
      double w = job->physicalWidth / kScale, h = job->physicalHeight / kScale;
      rect->left = -static_cast<int32_t>(w / 2);
      rect->bottom = -static_cast<int32_t>(h / 2);
      rect->right = static_cast<int32_t>(w + rect->left);
      rect->top = static_cast<int32_t>(h + rect->bottom);
    }
  }
  PsEmit(job, "@sm\r\n");
  PsEmit(job, "@sv\r\n");
  return TRUE;
}

BOOL PsEndTile(PrintJob* job, int n) {
  if (!job) return FALSE;
  PsEmitBatch batch(job);
  PsEmit(job, "@rs\r\n");
  if (Tiling(job)) {
    int across = job->tilesAcross > 0 ? job->tilesAcross : 1;
    int row = n / across, column = n % across;
    // The opposite of the shift in PsBeginTile, computed from the same tile number, so n has to be
    // the one the tile was begun with.
    PsEmit(job, "%.3lf %.3lf translate\r\n", job->tileWidth * k / kScale * column, job->tileHeight * k / kScale * row);
  }
  PsEmit(job, "@sm\r\n");
  PsEmit(job, "@sv\r\n");
  PsEmit(job, "%%%%EndTile\r\n");
  return TRUE;
}

void PsApplyOverprint(PrintJob* job, FillRecord* fill, OutlineRecord* outline, BOOL isText) {
  if (!job || !(job->jobOptions & PJ_JOB_SEPARATIONS)) return;
  // The flag is only ever set here, so an object that asks for overprinting itself keeps it. Fills
  // other than uniform ones are left alone.
  if (fill && FillType(fill) == FILL_UNIFORM) {
    ColourRecord c = FillColourOf(fill);
    if (PlateTest(job, &c, isText) || BlackTest(job, &c)) FillSetI32(fill, PS_FILL_OVERPRINT, 1);
  }
  if (outline && !(outline->flags & OUTLINE_NONE)) {
    if (PlateTest(job, &outline->colour, isText) || BlackTest(job, &outline->colour))
      GduPutI32(outline->reserved84 + PS_OUTLINE_OVERPRINT, 1);
  }
}

void PsApplyAutoSpread(PrintJob* job, FillRecord* fill, OutlineRecord* outline, BOOL isText, int32_t textHeight) {
  if (!job || !fill || !outline || FillType(fill) != FILL_UNIFORM) return;
  // Spreading works by adding an outline, so an object that already has one is passed over.
  if ((outline->flags & 0x7) != OUTLINE_NONE) return;
  if (!(job->layoutOptions & PJ_LAY_AUTOSPREAD) || !(job->jobOptions & PJ_JOB_SEPARATIONS)) return;
  if (FillGetI32(fill, PS_FILL_OVERPRINT)) return;
  // Small text is left out, since an added outline would thicken its strokes visibly.
  if (isText && textHeight < job->spreadTextLimit) return;
  ColourRecord c = FillColourOf(fill);
  if (c.model == CLR_MODEL_REGISTRATION) return;
  std::memset(outline, 0, sizeof *outline);
  outline->flags = OUTLINE_SOLID;
  outline->nibStretch = 100;
  outline->colour = c;
  // The outline takes the fill's screen too, so both print with the same dots. The overprint word
  // is copied along with it and has to be set after the copy.
  std::memcpy(outline->reserved84, fill->bytes + PS_FILL_SCREEN, sizeof outline->reserved84);
  GduPutI32(outline->reserved84 + PS_OUTLINE_OVERPRINT, 1);
  // A spot colour is weighed by its tint, while other colours carry their strength in the
  // components and count as 100.
  double t = c.model == CLR_MODEL_SPOT ? ClrGetShort(&c, 2) : 100;
  ColourRecord cmyk{};
  ClrConvertForTarget(job->colourContext, &cmyk, 1007, &c);
  double C = cmyk.c[0], M = cmyk.c[1], Y = cmyk.c[2], K = cmyk.c[3];
  double R = 10000 - std::min(10000.0, (C + K) * t);
  double G = 10000 - std::min(10000.0, (M + K) * t);
  double B = 10000 - std::min(10000.0, (Y + K) * t);
  // The width follows brightness, so light colours spread more than dark ones. Pure yellow gives R
  // and G 10000 and B 0, about 0.886 of maxSpreadWidth, and solid black gives 0.
  outline->width = static_cast<int32_t>(std::trunc((0.299 * R + 0.587 * G + 0.114 * B) * 0.0001 * job->maxSpreadWidth));
}
