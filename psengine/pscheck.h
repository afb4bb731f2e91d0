// The printability check: a filter in front of the PostScript device that
// warns, before they are written, about objects a PostScript printer may
// fail on or print badly, and lets the user skip them, cancel the job or
// print them anyway.  Also the print-problem dialog's answers.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "printman/printjob.h"
#include "udxutils/udxbase.h"

// The print-problem dialog's buttons and its do-not-warn-again box.
enum {
  PS_PROBLEM_SKIP = 5901,
  PS_PROBLEM_CANCEL = 5902,
  PS_PROBLEM_PRINT = 5903,
  PS_PROBLEM_NOWARN = 5916,
  PS_PROBLEM_TEMPLATE = 12301,
};
// Warning kinds; the texts of kind k are the ten strings from 12304 + 16 k.
enum {
  PS_WARN_POINTS = 1,
  PS_WARN_COMPLEX_FILL = 2,
  PS_WARN_CLIP_POINTS = 3,
  PS_WARN_PATTERN_SUBPATHS = 4,
  PS_WARN_IMAGE_CLIP = 5,
  PS_WARN_TEXT_PATTERN = 6,
  PS_WARN_BANDING = 7,
};
// outputOptions: do not warn again.
constexpr uint32_t kPsNoMoreWarnings = 0x4000;

// The dialog's window belongs to the print dialogs: reached through this
// hook.  It answers a button and sets *doNotWarnAgain.  Unset, the answer
// is print (5903) and the box stays clear.
struct PsProblemHooks {
  int (*show)(int kind, BOOL skipAllowed, PrintJob* job, BOOL* doNotWarnAgain);
};
void PsSetProblemHooks(const PsProblemHooks* hooks);
const PsProblemHooks& PsGetProblemHooks();
int PsPrintProblemDialog(int kind, BOOL skipAllowed, PrintJob* job, BOOL* doNotWarnAgain);
// The dialog's first text id for a kind.
inline int PsProblemTextId(int kind) { return 12304 + 16 * kind; }

// More than one node after the first carries the closed flag.
BOOL PsHasSeveralClosedSubpaths(const BYTE* types, int count);
// The fountain's bands needed against the levels the printer has: true when
// a linear two-stop fountain in direct blend will show bands.
BOOL PsFountainWillBand(const PrintJob* job, const FillRecord* fill, const RECT* bounds, int resolution,
                        int frequency, PaletteContext* context);

class UdxPrintCheckFilter : public UdxFilter {
 public:
  // Built from the job's settings; clears the job's do-not-warn-again bit.
  UdxPrintCheckFilter(UdxDeviceHandle* owner, UdxDevice* next, PrintJob* job);

  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t SetClipPath(const UdxClipRegion* region) override;
  int32_t ClearClipping() override;

  int resolution() const { return resolution_; }
  int frequency() const { return frequency_; }
  bool level1Checks() const { return level1_ != 0; }
  bool fountainCheck() const { return fountain_ != 0; }

 private:
  int Warn(int kind, BOOL skipAllowed);
  int CheckFill(const UdxStyle* style, const RECT* bounds);
  int CheckPath(const UdxStyle* style, int count, const BYTE* types, const RECT* bounds);

  int32_t resolution_ = 300;
  int32_t frequency_ = 0;
  int32_t level1_ = 0;
  int32_t fountain_ = 0;
  PaletteContext* context_ = nullptr;
  int32_t clipActive_ = 0;
  int32_t clipSeveral_ = 0;
  int32_t textPassed_ = 1;
  PrintJob* job_ = nullptr;
};
