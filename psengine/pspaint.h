// Paint attributes of the PostScript objects: colours converted for the
// plate being printed, matrices, the outline pen, fills and fountains.
// Every writer wraps its output in "{" "}" while a pattern is being
// written (the engine state's pattern nesting depth above 0), so that its
// groups become procedures of the pattern's array.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "printman/printjob.h"
#include "suite/runtime/xform.h"

// The stored screen record inside fills and outlines: kind (16-bit),
// overprint (32-bit), angle (32-bit, millionths of a degree), frequency
// (16-bit unsigned) and procedure atom (16-bit).
enum {
  PS_SCREEN_KIND = 0,
  PS_SCREEN_OVERPRINT = 2,
  PS_SCREEN_ANGLE = 6,
  PS_SCREEN_FREQUENCY = 10,
  PS_SCREEN_PROCEDURE = 12,
  PS_SCREEN_BYTES = 14,
};
// A fountain's screen follows its subtype word.
enum { PS_FOUNT_SCREEN = 6 };
// The content identifier of colour bitmap, vector and texture fills, and
// the fill's bounds (left, top, right, bottom).
enum { PS_FILL_CONTENT = 4, PS_FILL_BOUNDS = 8 };

void PsReadScreen(const uint8_t* bytes, HalftoneScreen* out);
// Reads a stored screen record, converts it and writes it with the letter.
void PsEmitScreenRecord(PrintJob* job, const uint8_t* bytes, char letter);
// The screen record of an outline (inside its reserved bytes 84-99).
const uint8_t* PsOutlineScreen(const OutlineRecord* outline);
int PsOutlineOverprint(const OutlineRecord* outline);

// Operator kinds: 0 the outline colour ("K", "X"), 1 the fill colour ("k",
// "x").
void PsEmitColour(PrintJob* job, const ColourRecord* colour, BOOL writeOperator, int kind);
void PsEmitMatrix(PrintJob* job, const XfMatrix* matrix, BOOL toPoints);
// A scale term of a matrix operand ("%.8f"; a result of zero becomes
// "0.00000001", a negative zero stays).
void PsFormatMatrixScale(double value, char* out, int size);
void PsEmitOutlineAttributes(PrintJob* job, const OutlineRecord* outline);
void PsEmitFillAttributes(PrintJob* job, const FillRecord* fill);
void PsEmitFountain(PrintJob* job, int steps, const FillRecord* fountain);

// 1 while output goes into a pattern's procedure array.
inline bool PsInPattern(const PrintJob* job) { return job && job->engine && job->engine->patternDepth > 0; }
// "{" / "}" around a group while a pattern is being written.
void PsOpenGroup(PrintJob* job);
void PsCloseGroup(PrintJob* job);

// The drawing of a fill's contents (colour bitmap, vector and texture
// fills) is the client's: the first callback of the job's callback block,
// reached through this table.  Unset, no contents are drawn.
struct PsFillHooks {
  void (*drawContents)(PrintJob* job, int32_t contentId);
};
void PsSetFillHooks(const PsFillHooks* hooks);
const PsFillHooks& PsGetFillHooks();
// The program's drawing of a fill's contents: the job's procedure-player
// block, which the PostScript device drawing the job points at itself,
// plays the contents through that device's own player into a nested device
// writing to the same output (inside the clip the fill has written).
void PsPlayFillContents(PrintJob* job, int32_t contentId);
// Draws the fill's contents through the hook with the engine's
// contents-being-played flag set around the call.
void PsDrawFillContents(PrintJob* job, int32_t contentId);
