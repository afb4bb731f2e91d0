// Manual-duplex settings and the two-pass sheet order.
#include "printman/pmduplex.h"

#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/profile.h"
#include "printman/pmini.h"
#include "printman/psemit.h"
#include "suite/runtime/rtstring.h"

namespace {

// Keeps each printer's manual-duplex digits in the ini file and walks a layout one side at a time.
// PrintLayoutStartDuplex must run first: it sets the side and parks currentSheet just outside the
// range, and each PrintLayoutNextSheetDuplex call then moves on from the side, sheet and copy
// counter held in the layout. The same digits must be passed to both, since they fix direction and
// side order. The arrow drawing and the PostScript cancel stand apart from this walk.
constexpr UINT kDuplexSection = 12933;

bool Reversed(const PmDuplexDigits* digits, int side) { return digits->d[side == 0 ? 0 : 1] != 0; }

int FirstSheetOf(const PrintLayout* layout, const PmDuplexDigits* digits, int side) {
  return Reversed(digits, side) ? layout->sheetCount - 1 : 0;
}

bool OutOfRange(const PrintLayout* layout, int sheet) { return sheet < 0 || sheet >= layout->sheetCount; }

}  // namespace

int PmReadDuplexSettings(const PrintJob* job, PmDuplexDigits* digits) {
  if (!digits) return 0;
  // Zeroed before the checks, so a caller that gets 0 still has usable digits: both sides forward,
  // front first.
  std::memset(digits, 0, sizeof *digits);
  if (!job || !job->printerName || !*job->printerName) return 0;
  const char* section = RtLoadString(kDuplexSection);
  char value[10];
  GetPrivateProfileStringA(section, job->printerName, "", value, sizeof value, PmGetIniPath());
  if (!value[0]) return 0;
  // A value shorter than seven characters leaves its missing digits 0.
  for (int i = 0; i < 7 && value[i]; ++i) digits->d[i] = value[i] >= '0' && value[i] <= '9' ? value[i] - '0' : 0;
  return 1;
}

void PmWriteDuplexSettings(const char* printerName, const PmDuplexDigits* digits) {
  if (!printerName || !digits) return;
  char value[8];
  // A digit outside 0 to 9 is stored as 0, which keeps the value at exactly seven characters.
  for (int i = 0; i < 7; ++i) value[i] = static_cast<char>('0' + (digits->d[i] >= 0 && digits->d[i] <= 9 ? digits->d[i] : 0));
  value[7] = 0;
  WritePrivateProfileStringA(RtLoadString(kDuplexSection), printerName, value, PmGetIniPath());
}

void PrintLayoutStartDuplex(PrintLayout* layout, const PmDuplexDigits* digits) {
  if (!layout || !digits) return;
  int first = digits->d[2] ? 1 : 0;
  layout->side = first;
  // The sheet before the first: the walk steps onto it.
  layout->currentSheet = Reversed(digits, first) ? layout->sheetCount : -1;
  layout->copyCounter = 0;
  layout->itemCounter = 0;
}

bool PrintLayoutNextSheetDuplex(PrintLayout* layout, LayoutPass* pass, const PmDuplexDigits* digits) {
  if (!layout || !digits) return false;
  int a = layout->copies, b = a - 1;
  bool collate = (layout->flags & PL_COLLATE) != 0 && a > 1;
  int firstSide = digits->d[2] ? 1 : 0;
  // Before the first step the sheet is out of range; without this test an uncollated job would
  // count a copy of a sheet not yet reached.
  bool started = !OutOfRange(layout, layout->currentSheet);
  bool done = false;
  if (!collate && started && a > 1 && layout->copyCounter < b) {
    ++layout->copyCounter;  // the same sheet once more
  } else {
    // Three sheets with only d[1] set run 0, 1, 2 on the front, then 2, 1, 0 on the back.
    layout->currentSheet += Reversed(digits, layout->side) ? -1 : 1;
    if (a > 1 && !collate) layout->copyCounter = 0;
    if (OutOfRange(layout, layout->currentSheet)) {
      // Collated copies repeat the whole side before the other begins: two copies of three sheets
      // give 0, 1, 2, 0, 1, 2.
      if (collate && layout->copyCounter < b) {
        ++layout->copyCounter;  // the side once more for the next copy
        layout->currentSheet = FirstSheetOf(layout, digits, layout->side);
      } else if (layout->side == firstSide && layout->twoSided) {
        layout->side = 1 - firstSide;
        layout->copyCounter = 0;
        layout->currentSheet = FirstSheetOf(layout, digits, layout->side);
      } else {
        done = true;
      }
      if (layout->sheetCount < 1) done = true;
    }
  }
  int sheet = layout->currentSheet;
  bool reversed = Reversed(digits, layout->side);
  bool copiesLeft = collate && layout->copyCounter < b;
  // This is the last sheet of the current side, so in a two-sided job it is also set before the
  // change of sides.
  bool last = !done && sheet == (reversed ? 0 : layout->sheetCount - 1) && !copiesLeft;
  bool first = !done && layout->side == firstSide && layout->copyCounter == 0 &&
               sheet == FirstSheetOf(layout, digits, layout->side);
  // The pass is filled even when the walk is over; sheetIndex is then out of range and both flags
  // are 0.
  if (pass) {
    pass->lastSheet = last ? 1 : 0;
    pass->firstSheet = first ? 1 : 0;
    pass->sheetIndex = sheet;
    pass->sheet = layout->sheet;
  }
  layout->itemCounter = 0;
  return !done && !OutOfRange(layout, sheet);
}

void PmDuplexArrowPoints(int left, int top, int right, int bottom, bool down, POINT points[7]) {
  if (!points) return;
  int cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
  int tail = down ? top : bottom, head = down ? bottom : top;
  // The line runs from the tail to the middle, round the head and back 5 units to the right,
  // leaving the tail open. In a box of 0, 0, 40, 100 pointing up, the tail is at 20, 100 and the
  // tip at 20, 0.
  points[0] = POINT{cx, tail};
  points[1] = POINT{cx, cy};
  points[2] = POINT{left, cy};
  points[3] = POINT{cx, head};
  points[4] = POINT{right, cy};
  points[5] = POINT{cx + 5, cy};
  points[6] = POINT{cx + 5, tail};
}

void PmDrawDuplexArrow(HDC dc, int left, int top, int right, int bottom, bool down) {
  if (!dc) return;
  POINT points[7];
  PmDuplexArrowPoints(left, top, right, bottom, down, points);
  Polyline(dc, points, 7);
}

void PsCancelJob(PrintJob* job, PsEngineState* engine) {
  if (!job) return;
  if (engine && engine->stringOpen) {
    // Inside an open string the quit below would be read as text, not run.
    PsEmit(job, ")\r\n");
    engine->stringOpen = 0;
  }
  PsEmit(job, "%%Job cancelled\r\n");  // a comment: "%%" writes one percent sign
  PsEmit(job, "quit\r\n\r\n");
}
