// The printability check filter.
#include "psengine/pscheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "color/clrhooks.h"
#include "gdiutils/gduclipregion.h"
#include "printman/reslist.h"
#include "psengine/pspath.h"

namespace {

// Tests text groups, paths, images and clips on their way to the next device and asks the user
// about those a printer may handle badly. The constructor turns the job's options into two
// switches, level1_ and fountain_, which decide what is tested. A finding goes through Warn to the
// hook stored here; when Warn gives 0 the object is not passed on, except that a clip is set
// anyway. Clip and text group calls leave flags that later image and character calls read. The
// do-not-warn-again bit lives in the job, where the PostScript device finds it and takes the
// filter out.
PsProblemHooks g_hooks{};

bool IsComplex(int type) {
  return type == FILL_FOUNTAIN || type == FILL_POSTSCRIPT || type == FILL_MONOBITMAP1 || type == FILL_MONOBITMAP2 ||
         type == FILL_VECTOR;
}
bool IsPattern(int type) { return type == FILL_COLORBITMAP || type == FILL_TEXTURE; }

// Gives the contrast between the fountain's first two colours. Spot colours that share their first
// word are compared by their second; other pairs are converted first, and the largest of the four
// component differences counts, so 10, 50, 0 and 20 give 50.
int Difference(const FillRecord* f, PaletteContext* context) {
  ColourRecord a, b;
  ClrRecordLoad(&a, f->bytes + FOUNT_OFF_COLOURS);
  ClrRecordLoad(&b, f->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  if (a.model == CLR_MODEL_SPOT && b.model == CLR_MODEL_SPOT && ClrGetShort(&a, 0) == ClrGetShort(&b, 0))
    return std::abs(static_cast<uint16_t>(ClrGetShort(&a, 2)) - static_cast<uint16_t>(ClrGetShort(&b, 2)));
  ColourRecord ca{}, cb{};
  ClrConvertForTarget(context, &ca, 1007, &a);
  ClrConvertForTarget(context, &cb, 1007, &b);
  int most = 0;
  for (int i = 0; i < 4; ++i) most = std::max(most, std::abs(ca.c[i] - cb.c[i]));
  return most;
}

}  // namespace

// The structure is copied, so the caller need not keep it. Null goes back to having no dialog.
void PsSetProblemHooks(const PsProblemHooks* hooks) { g_hooks = hooks ? *hooks : PsProblemHooks{}; }
const PsProblemHooks& PsGetProblemHooks() { return g_hooks; }

int PsPrintProblemDialog(int kind, BOOL skipAllowed, PrintJob* job, BOOL* doNotWarnAgain) {
  if (doNotWarnAgain) *doNotWarnAgain = FALSE;
  if (!g_hooks.show) return PS_PROBLEM_PRINT;
  BOOL ignored = FALSE;
  return g_hooks.show(kind, skipAllowed, job, doNotWarnAgain ? doNotWarnAgain : &ignored);
}

BOOL PsHasSeveralClosedSubpaths(const BYTE* types, int count) {
  int closed = 0;
  // Node 0 is left out: closed flags on nodes 0 and 4 count once and give false, on nodes 4 and 9
  // twice and give true.
  for (int i = 1; i < count; ++i)
    if (types[i] & PATH_CLOSED) ++closed;
  return closed > 1;
}

BOOL PsFountainWillBand(const PrintJob* job, const FillRecord* f, const RECT* bounds, int resolution, int frequency,
                        PaletteContext* context) {
  if (!f || !bounds || FillType(f) != FILL_FOUNTAIN) return FALSE;
  if (FillGetI16(f, FOUNT_OFF_SUBTYPE) != FOUNTAIN_LINEAR || FillGetI16(f, FOUNT_OFF_BLEND) != 0 ||
      FountainColourCount(f) != 2)
    return FALSE;
  int64_t w = std::llabs(static_cast<int64_t>(bounds->right) - bounds->left);
  int64_t h = std::llabs(static_cast<int64_t>(bounds->top) - bounds->bottom);
  int degrees = FillGetI32(f, FOUNT_OFF_ANGLE) / 1000000;
  int64_t length;
  // The angle is already cut to whole degrees. Along an axis the length is one side of the bounds,
  // otherwise their diagonal.
  if (degrees == 0 || degrees == 180 || degrees == 360)
    length = w;
  else if (degrees == 90 || degrees == 270)
    length = h;
  else
    length = static_cast<int64_t>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
  // The division is between integers, so a length under 254000 units needs no bands. Seven times
  // 254000 gives 233 bands, eight times gives 266, which is more than the 256 levels allowed
  // below.
  unsigned bands = static_cast<unsigned>(static_cast<double>(length / 254000) * 33.333333333333336);
  unsigned levels = 256;
  if (frequency > 0 && resolution > 0) {
    unsigned q = static_cast<unsigned>(resolution) / static_cast<unsigned>(frequency);
    // With resolution 600 and frequency 60, q is 10, and a difference of 50 gives 50 levels.
    levels = static_cast<unsigned>(Difference(f, context) * 0.01 * q * q);
  }
  int steps = FillGetI16(f, FOUNT_OFF_STEPS);
  if (steps == 0) steps = job ? job->fountainSteps : 0;
  // A step count below the levels replaces them, unless PJ_OUT_AUTOSTEPS1 is set; a negative one
  // is ignored.
  if (steps >= 0 && static_cast<unsigned>(steps) < levels && !(job && (job->outputOptions & PJ_OUT_AUTOSTEPS1)))
    levels = static_cast<unsigned>(steps);
  if (levels > 256) levels = 256;
  return bands > levels;
}

UdxPrintCheckFilter::UdxPrintCheckFilter(UdxDeviceHandle* owner, UdxDevice* next, PrintJob* job)
    : UdxFilter(owner, next), job_(job) {
  // Without a job both switches stay 0, so no question is asked.
  if (!job) return;
  resolution_ = job->resolutionX;
  if (job->jobOptions & PJ_JOB_SEPARATIONS)
    frequency_ = ResListMaxPlateFrequency(job);
  else if (job->screenFrequencyOverride)
    frequency_ = job->screenFrequencyOverride;
  else
    frequency_ = PmGetScreenFrequency(resolution_);
  level1_ = (job->outputOptions & PJ_OUT_LEVEL1CHECKS) && !(job->outputOptions & PJ_OUT_LEVEL2) ? 1 : 0;
  fountain_ = (job->outputOptions & PJ_OUT_400) ? 1 : 0;
  context_ = job->colourContext;
  // The device removes this filter once it finds the bit set, so a bit left from earlier has to go
  // first.
  job->outputOptions &= ~kPsNoMoreWarnings;
}

int UdxPrintCheckFilter::Warn(int kind, BOOL skipAllowed) {
  BOOL noMore = FALSE;
  int answer = PsPrintProblemDialog(kind, skipAllowed, job_, &noMore);
  // The box is recorded before the answer is looked at, so it counts with skip and cancel too.
  if (noMore && job_) job_->outputOptions |= kPsNoMoreWarnings;
  if (answer == PS_PROBLEM_SKIP) return 0;
  if (answer == PS_PROBLEM_CANCEL) {
    if (job_) job_->abortFlag = 1;
    return 0;
  }
  return 1;
}

int UdxPrintCheckFilter::CheckFill(const UdxStyle* style, const RECT* bounds) {
  const FillRecord* fill = style ? style->fill : nullptr;
  if (!fill) return 1;
  int type = FillType(fill);
  if (type == FILL_FOUNTAIN && fountain_ && PsFountainWillBand(job_, fill, bounds, resolution_, frequency_, context_))
    return Warn(PS_WARN_BANDING, TRUE);
  if (IsPattern(type) && level1_) return Warn(PS_WARN_TEXT_PATTERN, TRUE);
  return 1;
}

int UdxPrintCheckFilter::CheckPath(const UdxStyle* style, int count, const BYTE* types, const RECT* bounds) {
  if (!level1_ && !fountain_) return 1;
  const FillRecord* fill = style ? style->fill : nullptr;
  int type = fill ? FillType(fill) : FILL_NONE;
  int limit = PsPathPointLimit(job_);
  if (type != FILL_NONE && type != FILL_UNIFORM) {
    if (level1_) {
      // 950 points warn with a limit of 1000 but not with 940; 2000 points warn with a limit of
      // 1600. Each finding returns at once, so a path raises one question at most.
      if (IsComplex(type) && count > 900 && (limit >= count || limit > 1500))
        return Warn(PS_WARN_COMPLEX_FILL, TRUE);
      if (IsPattern(type) && types && PsHasSeveralClosedSubpaths(types, count))
        return Warn(PS_WARN_PATTERN_SUBPATHS, TRUE);
    }
    if (type == FILL_FOUNTAIN && fountain_ &&
        PsFountainWillBand(job_, fill, bounds, resolution_, frequency_, context_))
      return Warn(PS_WARN_BANDING, TRUE);
    return 1;
  }
  if (level1_ && count > 1499 && limit >= count) return Warn(PS_WARN_POINTS, TRUE);
  return 1;
}

int32_t UdxPrintCheckFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  textPassed_ = 1;
  if (!CheckFill(style, bounds)) {
    textPassed_ = 0;
    return 0;
  }
  return UdxFilter::BeginTextGroup(style, transform, bounds);
}

int32_t UdxPrintCheckFilter::EndTextGroup() {
  // The next device was not given the start of this group, so it must not get the end either.
  if (!textPassed_) {
    textPassed_ = 1;
    return 0;
  }
  return UdxFilter::EndTextGroup();
}

int32_t UdxPrintCheckFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                          int32_t angle) {
  if (!textPassed_) return 0;
  return UdxFilter::SetCharStyle(style, face, styleWord, size, angle);
}

int32_t UdxPrintCheckFilter::DrawChar(uint32_t code, const POINT* position) {
  if (!textPassed_) return 0;
  return UdxFilter::DrawChar(code, position);
}

int32_t UdxPrintCheckFilter::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (!textPassed_) return 0;
  return UdxFilter::DrawChars(count, codes, positions);
}

int32_t UdxPrintCheckFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                      const RECT* bounds, RECT* extent) {
  if (!CheckPath(style, count, types, bounds)) return 0;
  return UdxFilter::DrawPath(style, count, points, types, bounds, extent);
}

int32_t UdxPrintCheckFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                        const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  if (level1_ && clipActive_ && clipSeveral_ && !Warn(PS_WARN_IMAGE_CLIP, TRUE)) return 0;
  return UdxFilter::DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
}

int32_t UdxPrintCheckFilter::SetClipPath(const UdxClipRegion* region) {
  if (level1_ && region && region->kind == 4) {
    // The question cannot stop the clip, but a cancel still sets the job's abort flag through
    // Warn.
    if (region->count > 900)
      Warn(PS_WARN_CLIP_POINTS, FALSE);  // the clip is set whatever the answer
    else
      clipSeveral_ = region->types && PsHasSeveralClosedSubpaths(region->types, region->count) ? 1 : 0;
  }
  int32_t result = Next() ? Next()->SetClipPath(region) : static_cast<int32_t>(UDX_E_NO_DEVICE);
  if (result == 0) {
    clipActive_ = 1;
  } else {
    clipActive_ = 0;
    clipSeveral_ = 0;
  }
  return result;
}

int32_t UdxPrintCheckFilter::ClearClipping() {
  // The PostScript device drops all its clip levels in one call, so both flags go together.
  clipActive_ = 0;
  clipSeveral_ = 0;
  return UdxFilter::ClearClipping();
}
