// Paint attributes of the PostScript objects.
#include "psengine/pspaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "gdiutils/gduparams.h"
#include "platform/base/winbase.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "psengine/pspage.h"
#include "psengine/pspattern.h"

namespace {

// Turns fill and outline records into the PostScript operators that set the paint for the objects
// drawn next. PsEmitOutlineAttributes and PsEmitFillAttributes are the entry points; both write
// overprint, then screen, then colour, and every colour passes through PsEmitColour, which
// resolves it for the plate being printed. Inside a pattern the output is put in braces so that it
// becomes a procedure. Drawing the contents of vector and bitmap fills is left to the hooks in
// g_hooks, which have to be set beforehand or the pattern stays empty.
PsFillHooks g_hooks{};

// 72 / 254000 as the pen matrices of the writers have it (single precision).
constexpr double kMatrixToPoints = 0.0002834645565599203;

bool Separations(const PrintJob* job) { return (job->jobOptions & PJ_JOB_SEPARATIONS) != 0; }
bool SpotAsProcess(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_SPOTTOPROCESS) != 0; }

// The components and the tint are percentages. The ink name and tint count only when `spot` is
// set.
struct PlateColour {
  ColourRecord cmyk{};
  bool spot = false;
  char ink[40] = "";
  double tint = 100;
};

ColourRecord Convert(PrintJob* job, const ColourRecord& colour) {
  ColourRecord out{};
  ClrConvertForTarget(job->colourContext, &out, 1007, &colour);
  return out;
}

// The colour as CMYK percentages for the plate being printed, with the
// spot ink's name and tint when it prints as a spot ink.
PlateColour Resolve(PrintJob* job, const ColourRecord* colour) {
  PlateColour r;
  const ColourRecord plate = job->engine ? job->engine->plateColour : ColourRecord{};
  if (colour->model == CLR_MODEL_SPOT) {
    // A copy is converted at full tint, because PsEmitColour writes the tint separately after the
    // ink name and it would otherwise apply twice. Only separated spots turned into process
    // colours keep their tint for the conversion.
    ColourRecord c = *colour;
    if (!(Separations(job) && SpotAsProcess(job))) ClrSetShort(&c, 2, 100);
    r.cmyk = Convert(job, c);
    ClrInkGetName(ClrGetShort(colour, 0), r.ink, 33);
    r.spot = true;
    r.tint = static_cast<uint16_t>(ClrGetShort(colour, 2));
  } else if (colour->model == CLR_MODEL_REGISTRATION) {
    // Registration colour has to appear on every plate, so it takes on the colour of the plate at
    // hand: the spot ink at full tint on a spot plate, the plate's own colour on a process plate.
    // Without separations it becomes plain black.
    if (PsGetCurrentPlate(job, job->engine) == 4) {
      r.cmyk = Convert(job, plate);
      ClrInkGetName(ClrGetShort(&plate, 0), r.ink, 33);
      r.spot = true;
      r.tint = 100;
    } else if (Separations(job)) {
      r.cmyk = Convert(job, plate);
    } else {
      r.cmyk.model = CLR_MODEL_CMYK;
      r.cmyk.c[3] = 100;
    }
  } else {
    r.cmyk = Convert(job, *colour);
  }
  return r;
}

// MulDiv rounds to the nearest whole number and reports a zero divisor as -1, which would pass for
// a result; here it gives 0.
int RoundedMulDiv(int a, int b, int c) { return c == 0 ? 0 : MulDiv(a, b, c); }

}  // namespace

// The hooks are copied, so the caller's structure need not outlive the call. Null removes them.
void PsSetFillHooks(const PsFillHooks* hooks) { g_hooks = hooks ? *hooks : PsFillHooks{}; }
const PsFillHooks& PsGetFillHooks() { return g_hooks; }

void PsPlayFillContents(PrintJob* job, int32_t contentId) {
  if (!job || !job->deviceParameters) return;
  const UdxProcedurePlayer& player = job->deviceParameters->player;
  if (player.renderNested) player.renderNested(job->output, static_cast<uint32_t>(contentId), player.context);
}

void PsDrawFillContents(PrintJob* job, int32_t contentId) {
  if (!job || !job->engine || !g_hooks.drawContents) return;
  // The flag is on while the contents are drawn. Fills can hold further fills, so an inner call
  // finds it set and leaves it on for the outer one.
  uint32_t was = job->engine->textFlags & 0x4;
  job->engine->textFlags |= 0x4;
  g_hooks.drawContents(job, contentId);
  if (!was) job->engine->textFlags &= ~0x4u;
}

// The brace depends on the pattern state, which PsCloseGroup asks for again, so no pattern may
// begin or end between the two.
void PsOpenGroup(PrintJob* job) {
  if (PsInPattern(job)) PsEmit(job, "{");
}

void PsCloseGroup(PrintJob* job) {
  if (PsInPattern(job)) PsEmit(job, "}");
}

void PsReadScreen(const uint8_t* b, HalftoneScreen* out) {
  // The screen is a packed run of bytes inside the fill or outline record, so each field is
  // fetched by its offset instead of through a structure pointer.
  out->kind = GduGetI16(b + PS_SCREEN_KIND);
  out->overprint = GduGetI32(b + PS_SCREEN_OVERPRINT);
  out->angle = GduGetI32(b + PS_SCREEN_ANGLE);
  out->frequency = GduGetU16(b + PS_SCREEN_FREQUENCY);
  out->procedure = GduGetU16(b + PS_SCREEN_PROCEDURE);
}

void PsEmitScreenRecord(PrintJob* job, const uint8_t* bytes, char letter) {
  HalftoneScreen hs;
  PsReadScreen(bytes, &hs);
  PsScreen s;
  PsConvertScreen(&hs, &s);
  PsEmitScreen(job, &s, letter);
}

const uint8_t* PsOutlineScreen(const OutlineRecord* outline) { return outline->reserved84; }

int PsOutlineOverprint(const OutlineRecord* outline) {
  return GduGetI32(outline->reserved84 + PS_SCREEN_OVERPRINT) != 0 ? 1 : 0;
}

// A spot ink at 30 % whose full colour is pure magenta gives "0.00 1.00 0.00 0.00 (ink) 0.30 x".
// Kind 0 uses the capital letter for outlines, other kinds the small one for fills. Without the
// operator the values stay on the stack, as PsEmitFountain needs them.
void PsEmitColour(PrintJob* job, const ColourRecord* colour, BOOL writeOperator, int kind) {
  if (!job || !colour) return;
  PlateColour r = Resolve(job, colour);
  PsEmit(job, "%.2f %.2f %.2f %.2f ", r.cmyk.c[0] / 100.0, r.cmyk.c[1] / 100.0, r.cmyk.c[2] / 100.0,
         r.cmyk.c[3] / 100.0);
  bool named = r.spot && !SpotAsProcess(job);
  if (named) {
    char safe[160];
    PsEscapeString(r.ink, safe, sizeof safe);
    PsEmit(job, "(%s) %.2f ", safe, r.tint / 100.0);
  }
  if (writeOperator) PsEmit(job, "%c\r\n", kind == 0 ? (named ? 'X' : 'K') : (named ? 'x' : 'k'));
}

void PsFormatMatrixScale(double value, char* out, int size) {
  // A zero scale would make the matrix singular for the interpreter.
  std::snprintf(out, size, "%.8f", value);
  // The test is made on the printed text, so values too small for eight decimals are caught as
  // well as an exact zero.
  if (std::strcmp(out, "0.00000000") == 0) std::snprintf(out, size, "0.00000001");
}

void PsEmitMatrix(PrintJob* job, const XfMatrix* matrix, BOOL toPoints) {
  if (!job || !matrix) return;
  double m0, m3, m1, m4;
  // The matrix is written in PostScript's order, with the two offsets last. Only the diagonal
  // values get the zero guard.
  XfGetLinear(matrix, &m0, &m3, &m1, &m4);
  double m2 = matrix->m[2], m5 = matrix->m[5];
  if (toPoints) {
    m0 *= kMatrixToPoints;
    m3 *= kMatrixToPoints;
    m1 *= kMatrixToPoints;
    m4 *= kMatrixToPoints;
    m2 *= kMatrixToPoints;
    m5 *= kMatrixToPoints;
  }
  char a[48], d[48];
  PsFormatMatrixScale(m0, a, sizeof a);
  PsFormatMatrixScale(m4, d, sizeof d);
  PsEmit(job, "[%s %.8f %.8f %s %.8f %.8f] ", a, m3, m1, d, m2, m5);
}

void PsEmitOutlineAttributes(PrintJob* job, const OutlineRecord* o) {
  if (!job || !o || (o->flags & 0x7) == OUTLINE_NONE) return;
  // The order matters to @w, which comes last and takes the values before it: an optional pen
  // matrix with its 1 or 0, then the two widths and the nib angle.
  PsOpenGroup(job);
  PsEmit(job, "%d J %d j ", o->capStyle, o->joinStyle);
  if (o->flags & OUTLINE_DASHED) {
    PsEmit(job, "[");
    // A dash count above 10 is cut, which keeps the loop within ten entries.
    int n = std::min<int>(o->dashCount, 10);
    for (int i = 0; i < n; ++i) PsEmit(job, "%d ", o->dashes[i]);
    PsEmit(job, "]");
  } else {
    PsEmit(job, "[]");
  }
  PsEmit(job, " 0 d ");
  PsEmit(job, "%d R ", PsOutlineOverprint(o));
  PsEmitScreenRecord(job, PsOutlineScreen(o), 'G');
  PsEmitColour(job, &o->colour, TRUE, 0);
  if (o->flags & OUTLINE_SCALED) {
    PsEmitMatrix(job, &o->penMatrix, FALSE);
    PsEmit(job, "1 ");
  } else {
    PsEmit(job, "0 ");
  }
  // 64-bit: a wide pen with a large stretch does not wrap.
  int64_t stretched = std::max<int64_t>(static_cast<int64_t>(o->width) * o->nibStretch / 100, 1);
  // Neither width falls below one unit, so a hairline or a strongly squeezed nib does not become
  // zero.
  int64_t width = std::max<int64_t>(o->width, 1);
  // Dividing by 254 and multiplying by 0.072 gives points: a width of 2540 becomes 0.72, and with
  // a stretch of 50 the first value is 0.36.
  PsEmit(job, "%.5lf %.5lf %.5f ", static_cast<double>(stretched) / 254 * 0.072,
         static_cast<double>(width) / 254 * 0.072, o->nibAngle / 1e6);
  PsEmit(job, "@w\r\n");
  PsCloseGroup(job);
}

// Writes a list of colours, each followed by its number of steps from the colour before, then the
// counts, the geometry and the operator. The operator is @x when the stops are written as ink and
// tint, and @k when they are CMYK.
void PsEmitFountain(PrintJob* job, int steps, const FillRecord* f) {
  if (!job || !f) return;
  int count = FountainColourCount(f);
  int blend = FillGetI16(f, FOUNT_OFF_BLEND);
  auto stopColour = [&](int i) {
    ColourRecord c;
    ClrRecordLoad(&c, f->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i);
    return c;
  };
  // Each entry holds its colour first and its position, in percent, at byte 12.
  auto stopPosition = [&](int i) { return GduGetU16(f->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i + 12); };

  bool tintForm = false;
  bool allSpot = count > 0, sameSpot = count > 0;
  if (!SpotAsProcess(job)) {
    ColourRecord first = stopColour(0);
    for (int i = 0; i < count; ++i) {
      ColourRecord c = stopColour(i);
      if (c.model != CLR_MODEL_SPOT) allSpot = sameSpot = false;
      if (sameSpot && ClrGetShort(&c, 0) != ClrGetShort(&first, 0)) sameSpot = false;
    }
    // Ink and tint can be blended only if the stops share one ink, or if all are spots on
    // separations without output option 0x40, where each plate sees a single ink. Blends 1 and 2
    // always go through CMYK.
    tintForm = blend != 1 && blend != 2 &&
               (sameSpot || (allSpot && Separations(job) && !(job->outputOptions & 0x40)));
  } else {
    allSpot = sameSpot = false;
  }
  // On a spot plate whose ink is among the stops, the other inks print
  // nothing there.
  bool plateInk = false;
  ColourRecord plate = job->engine ? job->engine->plateColour : ColourRecord{};
  if (tintForm && !sameSpot && plate.model == CLR_MODEL_SPOT)
    for (int i = 0; i < count; ++i) {
      ColourRecord c = stopColour(i);
      if (ClrGetShort(&c, 0) == ClrGetShort(&plate, 0)) plateInk = true;
    }

  PsEmit(job, "[ ");
  int written = 0, used = 0;
  for (int i = 0; i < count; ++i) {
    bool all = blend == 3 || count <= 2;
    // Stops in between are written only for blend 3; otherwise a fountain runs straight from the
    // first colour to the last.
    if (i > 0 && !all && i != count - 1) continue;
    int n = 0;
    if (i > 0) {
      // Steps are shared out by distance, and the last stop takes what remains so that the total
      // is exact. With 50 steps and positions 0, 33 and 100 the second stop gets 17 and the third
      // 33. A stop left without steps is dropped, which is why `written` is counted instead of
      // using `count`.
      n = i == count - 1 ? steps - used : RoundedMulDiv(steps, stopPosition(i) - stopPosition(i - 1), 100);
      if (n <= 0) continue;
      used += n;
    }
    ColourRecord c = stopColour(i);
    // Such a stop becomes the plate's ink at tint 0, so a blend from ink A to solid B runs from 0
    // to 100 % on the plate of B.
    if (plateInk && ClrGetShort(&c, 0) != ClrGetShort(&plate, 0)) {
      c = plate;
      ClrSetShort(&c, 2, 0);
    }
    PsEmitColour(job, &c, FALSE, 1);
    // PsEmitColour has added an ink name and tint here, which the CMYK form does not have for its
    // other stops, so @trp follows these stops alone.
    if (!tintForm && c.model == CLR_MODEL_SPOT && !SpotAsProcess(job)) PsEmit(job, " @trp");
    if (i == 0)
      PsEmit(job, " 0\r\n");
    else
      PsEmit(job, " %d\r\n", n);
    ++written;
  }
  PsEmit(job, "] %d %d %d ", written, steps, blend);
  double angle = FillGetI32(f, FOUNT_OFF_ANGLE) / 1e6;
  double pad = FillGetI16(f, FOUNT_OFF_EDGEPAD) / 100.0;
  // The number before the remaining values gives the shape: 0 linear, 1 radial, 2 conical, 3
  // square. A linear fountain has no centre and writes zeros for it, while the other three take
  // padding and centre from the line after the switch.
  switch (FillGetI16(f, FOUNT_OFF_SUBTYPE)) {
    case FOUNTAIN_LINEAR:
      PsEmit(job, "%.2f 0 ", angle);
      PsEmit(job, "%.2f 0 0 ", pad);
      break;
    case FOUNTAIN_RADIAL:
      PsEmit(job, "0 1 ");
      break;
    case FOUNTAIN_CONICAL:
      PsEmit(job, "%.2f 2 ", angle);
      break;
    case FOUNTAIN_SQUARE:
      PsEmit(job, "%.2f 3 ", angle);
      break;
    default:
      break;
  }
  int subtype = FillGetI16(f, FOUNT_OFF_SUBTYPE);
  if (subtype >= FOUNTAIN_RADIAL && subtype <= FOUNTAIN_SQUARE)
    PsEmit(job, "%.2f %.2f %.2f ", pad, FillGetI32(f, FOUNT_OFF_CENTREX) / 100.0, FillGetI32(f, FOUNT_OFF_CENTREY) / 100.0);
  // The midpoint counts only with blend option 1; otherwise the blend is even, with its middle at
  // 50.
  int mid = FillGetI16(f, FOUNT_OFF_BLENDOPTION) == 1 ? FillGetI16(f, FOUNT_OFF_MIDPOINT) : 50;
  PsEmit(job, "%d ", mid);
  PsEmit(job, "@%c\r\n", tintForm ? 'x' : 'k');
}

// Writes only the paint, not the path. For pattern fills the pattern is defined first and then
// selected with @p, so this has to run before the object that uses it is painted.
void PsEmitFillAttributes(PrintJob* job, const FillRecord* f) {
  if (!job || !f) return;
  HalftoneScreen hs;
  switch (FillType(f)) {
    case FILL_UNIFORM: {
      PsOpenGroup(job);
      PsEmit(job, " %d O ", FillGetI32(f, PS_FILL_OVERPRINT) != 0 ? 1 : 0);
      PsEmitScreenRecord(job, f->bytes + PS_FILL_SCREEN, 'g');
      ColourRecord c;
      ClrRecordLoad(&c, f->bytes + PS_FILL_COLOUR);
      PsEmitColour(job, &c, TRUE, 1);
      if (PsInPattern(job)) PsEmit(job, "}\r\n");
      break;
    }
    case FILL_FOUNTAIN: {
      PsOpenGroup(job);
      PsReadScreen(f->bytes + PS_FOUNT_SCREEN, &hs);
      PsEmit(job, "%d O ", hs.overprint != 0 ? 1 : 0);
      PsEmitScreenRecord(job, f->bytes + PS_FOUNT_SCREEN, 'g');
      int steps = FillGetI16(f, FOUNT_OFF_STEPS);
      // A step count of 0 in the fill means the job's own setting.
      PsEmitFountain(job, steps != 0 ? steps : job->fountainSteps, f);
      if (PsInPattern(job)) PsEmit(job, "}\r\n");
      break;
    }
    case FILL_POSTSCRIPT:
      PsWritePostScriptFill(job, f);
      break;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2:
      // The pattern is written outside the braces, because only its selection belongs to the
      // object's procedure.
      PsWriteBitmapPattern(job, f);
      PsOpenGroup(job);
      PsEmit(job, "pinfo @p\r\n");
      PsCloseGroup(job);
      break;
    case FILL_COLORBITMAP:
    case FILL_VECTOR:
    case FILL_TEXTURE: {
      if (FillType(f) == FILL_TEXTURE && !PsInPattern(job)) break;
      // An outermost pattern cell is drawn with level 2 output off, both in the job and in the
      // interpreter. The job's flag is put back once the cell is closed; a nested pattern finds it
      // off already and leaves it so.
      bool level2 = !PsInPattern(job) && (job->outputOptions & PJ_OUT_LEVEL2);
      if (level2) {
        job->outputOptions &= ~PJ_OUT_LEVEL2;
        PsEmit(job, "/UseLevel2 false def\r\n");
      }
      int32_t content = FillGetI32(f, PS_FILL_CONTENT);
      PsRect bounds{FillGetI32(f, PS_FILL_BOUNDS), FillGetI32(f, PS_FILL_BOUNDS + 4), FillGetI32(f, PS_FILL_BOUNDS + 8),
                    FillGetI32(f, PS_FILL_BOUNDS + 12)};
      PsVectorPattern pattern = PsReadVectorPattern(f);
      // The contents must be drawn between begin and end, as they become the pattern's cell.
      // Afterwards overprint and screen are set to 0 before the finished pattern is selected.
      PsBeginVectorPattern(job, &pattern, &bounds);
      PsDrawFillContents(job, content);
      PsEndPattern(job);
      if (level2) job->outputOptions |= PJ_OUT_LEVEL2;
      PsOpenGroup(job);
      PsEmit(job, " 0 O ");
      PsEmit(job, "0 @g\r\n");
      PsEmit(job, "pinfo @p\r\n");
      PsCloseGroup(job);
      break;
    }
    default:
      break;
  }
}
