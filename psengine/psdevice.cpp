// The PostScript device (type 15): drawing calls of a chain into the page
// content of a print job.
#include "psengine/psdevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fontman/fmfaces.h"
#include "gdiutils/gduclipregion.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "psengine/psbitmap.h"
#include "psengine/pscheck.h"
#include "psengine/pseps.h"
#include "psengine/pspage.h"
#include "psengine/pspath.h"
#include "psengine/pstext.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxhandle.h"

namespace {

// Turns the calls of a drawing chain into PostScript text, written through PsEmit and the other
// engine functions into the job. Text runs from BeginTextGroup, which stores the paint, through
// SetCharStyle, which opens a text object and picks the font, to the characters and EndTextGroup.
// Clip, mapping and screen calls first suspend that object, and the next character opens it again.
// Clips and mapping modes share one stack of saved graphics states in the output, so they must be
// closed in reverse order. Devices for nested drawings work on a copy of the job but share its
// engine state.
constexpr const char* kModule = "psglue\\udx2ps";
// Job units to points: first to inches of 1/254 ... then to points.
constexpr double kToInch = 0.003937007874015748;
constexpr double kToPoint = 0.072;
// 254000 units become 1000 after the first factor and 72 points after the second, so 254000 units
// make one inch.
double Points(double units) { return units * kToInch * kToPoint; }

// outputOptions: the font check is asked for (level 1 checks, fountain
// bands), and the user has answered it.
constexpr uint32_t kCheckWanted = 0x200 | 0x400;
// The same bit as kPsNoMoreWarnings, which the check filter sets and its constructor clears; the
// two values must stay equal.
constexpr uint32_t kCheckDone = 0x4000;

void CopyOutline(OutlineRecord* destination, const OutlineRecord* source) {
  if (source)
    *destination = *source;
  else
    OutlineRecordSetNone(destination);
}

// The low three bits of the flags hold the outline kind; a missing outline counts as none.
bool NoOutline(const OutlineRecord* outline) { return !outline || (outline->flags & 0x7) == OUTLINE_NONE; }

PsRect ToPsRect(const RECT* r) {
  if (!r) return PsRect{0, 0, 0, 0};
  return PsRect{r->left, r->top, r->right, r->bottom};
}

// A paint block of its own for one drawing call, freed when it goes.
class PaintBlock {
 public:
  // Drawing calls use a block of their own because work_ holds the paint of the open text, which
  // ResumeText needs again. If the allocation fails get() gives null, and callers must test that
  // before Load, which writes through the pointer unchecked.
  PaintBlock() { HmAllocLockChecked(&handle_, reinterpret_cast<void**>(&paint_), sizeof(PsDevicePaint), kModule, __LINE__); }
  ~PaintBlock() {
    if (handle_) HmUnlockFree(&handle_);
  }
  PaintBlock(const PaintBlock&) = delete;
  PaintBlock& operator=(const PaintBlock&) = delete;
  PsDevicePaint* get() const { return handle_ ? paint_ : nullptr; }
  void Load(const UdxStyle* style) {
    // The records are copied, so overprint and spread can change them without touching the
    // caller's style.
    FillRecordCopy(&paint_->fill, style ? style->fill : nullptr);
    CopyOutline(&paint_->outline, style ? style->outline : nullptr);
  }

 private:
  HmHandle handle_ = 0;
  PsDevicePaint* paint_ = nullptr;
};

UdxDevice* MakePostScriptDevice(int32_t, UdxDeviceHandle* owner, void* params) {
  if (!params) return nullptr;
  return new (std::nothrow) UdxPostScriptDevice(owner, static_cast<PrintJob*>(params));
}

// The chain's miter limit: the limit word of the job's device parameters.
int32_t JobMiterLimit(int32_t, void* params) {
  // The parameter must be a job and not null; a job without device parameters gets the fixed
  // limit.
  const PrintJob* job = static_cast<const PrintJob*>(params);
  return job->deviceParameters ? job->deviceParameters->miterLimit : 45000000;
}

}  // namespace

void PsRegisterDevice() {
  // Must run before a device of this type is created by number, as RenderNested does through
  // UdxCreateDevice.
  UdxRegisterBackEnd(UDX_DEVICE_POSTSCRIPT, &MakePostScriptDevice);
  UdxRegisterMiterLimitReader(UDX_DEVICE_POSTSCRIPT, &JobMiterLimit);
}

// ---------------------------------------------------------------------------
// Construction and destruction

UdxPostScriptDevice::UdxPostScriptDevice(UdxDeviceHandle* owner, PrintJob* job) : UdxDriver(owner), job_(job) {
  // The client's player is kept twice before its slot in the job is overwritten: savedJobPlayer_
  // for the destructor to put back, player_ for this device to call. Taken afterwards, player_
  // would hold the callback that leads back to this device.
  if (UdxProcedurePlayer* jobPlayer = JobPlayer()) {
    savedJobPlayer_ = *jobPlayer;
    player_ = *jobPlayer;
    // Nested drawings the print manager plays for the job come back here.
    jobPlayer->renderNested = &UdxDevice::NestedRenderCallback;
    jobPlayer->contents = nullptr;
    jobPlayer->fillContents = nullptr;
    jobPlayer->context = this;
  }
  HmAllocLockChecked(&workHandle_, reinterpret_cast<void**>(&work_), sizeof(PsDevicePaint), kModule, __LINE__);
  // Without the work block IsValid gives 0 and SetCharStyle refuses.
  if (!workHandle_) work_ = nullptr;
  XfSetIdentity(&textTransform_);
  // The filter is not inserted here, because that needs a previous device in the chain; BeginPage
  // does it later. Jobs routed to a PostScript file get no check.
  if (job_ && (job_->outputOptions & kCheckWanted) && (job_->jobOptions & PJ_ROUTE_MASK) != PJ_ROUTE_PSFILE)
    fontCheckPending_ = 1;
}

UdxPostScriptDevice::~UdxPostScriptDevice() {
  if (font_) FmReleaseFont(font_);
  if (workHandle_) HmUnlockFree(&workHandle_);
  // Puts the client's player back through the job, so the job and its device parameters must
  // outlive this device.
  if (UdxProcedurePlayer* jobPlayer = JobPlayer()) *jobPlayer = savedJobPlayer_;
}

// The job's procedure player lives in its device parameters, so that a
// copy of the job made for a nested drawing can carry one of its own.
UdxProcedurePlayer* UdxPostScriptDevice::JobPlayer() const {
  return job_ && job_->deviceParameters ? &job_->deviceParameters->player : nullptr;
}

UdxDevice* UdxPostScriptDevice::CloneOnto(UdxDevice* target) { return target; }

int32_t UdxPostScriptDevice::IsValid() { return job_ && work_ ? 1 : 0; }

int32_t UdxPostScriptDevice::GetDeviceType() { return UDX_DEVICE_POSTSCRIPT; }

// ---------------------------------------------------------------------------
// The font check

void UdxPostScriptDevice::PollFontCheck() {
  // The bit is set when the user ticks the do-not-warn-again box in one of the filter's questions.
  // Until then the filter stays in the chain and this returns at once.
  if (!checkFilter_ || !job_ || !(job_->outputOptions & kCheckDone)) return;
  UdxDevice* previous = checkFilter_->FindPrevious();
  if (previous && previous->Next() == checkFilter_) {
    previous->RemoveNext();
    delete checkFilter_;
  }
  // A filter no longer in the chain went with whoever unlinked it.
  checkFilter_ = nullptr;
}

void UdxPostScriptDevice::InsertFontCheck() {
  UdxDevice* previous = FindPrevious();
  if (!previous || !job_) return;
  // The filter gets this device as its next and is linked in after the previous one, so calls
  // reach it first. If there is no previous device or no memory, fontCheckPending_ stays set and
  // the next BeginPage tries again.
  UdxPrintCheckFilter* filter = new (std::nothrow) UdxPrintCheckFilter(owner_, this, job_);
  if (!filter) return;
  previous->InsertAfter(filter);
  checkFilter_ = filter;
  fontCheckPending_ = 0;
}

int32_t UdxPostScriptDevice::BeginPage() {
  if (fontCheckPending_)
    InsertFontCheck();
  else
    PollFontCheck();
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// Questions

int32_t UdxPostScriptDevice::IsVisible(const RECT* bounds) {
  int32_t visible = 1;
  // clipBounds_ is the box of the latest clip, not the intersection of all open ones, so the
  // answer may be yes for something an outer clip hides. Without a clip or bounds the answer is
  // yes.
  if (clipDepth_ > 0 && bounds) {
    const RECT& c = clipBounds_;
    const int32_t left = bounds->left > c.left ? bounds->left : c.left;
    const int32_t right = bounds->right < c.right ? bounds->right : c.right;
    const int32_t top = bounds->top < c.top ? bounds->top : c.top;
    const int32_t bottom = bounds->bottom > c.bottom ? bounds->bottom : c.bottom;
    // Y grows upwards, so top is the larger value. With a clip from 0 to 100 across, bounds from
    // 100 to 200 fail this test but pass the touch test, while bounds from 101 do not. The touch
    // test also keeps lines whose bounds have no width or height.
    if (!(left < right && bottom < top)) {
      // Rectangles that only touch still count as visible.
      const bool touch = c.right >= bounds->left && c.top >= bounds->bottom && bounds->top >= c.bottom &&
                         bounds->right >= c.left;
      visible = touch ? 1 : 0;
    }
  }
  PollFontCheck();
  return visible;
}

int32_t UdxPostScriptDevice::QueryCapability(int32_t capability, const void* argument) {
  switch (capability) {
    case UDX_CAP_PATH_CLIP:
    case UDX_CAP_FILL:
    case UDX_CAP_TRANSFORMED_TEXT:
    case UDX_CAP_OUTLINES:
    case UDX_CAP_TEXT_FILLS:
    case UDX_CAP_RESERVED10:
    case UDX_CAP_GENERAL:
    case UDX_CAP_MAPPING_MODES:
    case UDX_CAP_OUTLINE:
      return 1;
    case UDX_CAP_COLOUR_BITMAP:
      return argument && *static_cast<const int32_t*>(argument) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

int32_t UdxPostScriptDevice::GetThinLineLimit() { return 0x7fffffff; }

// ---------------------------------------------------------------------------
// Text

bool UdxPostScriptDevice::EngineTextOpen() const {
  // Asks the engine and not textOpen_, because the engine state is shared with nested devices: the
  // open text object may belong to another device.
  return job_ && job_->engine && (job_->engine->textFlags & PS_TEXT_OPEN) != 0;
}

void UdxPostScriptDevice::CloseText() {
  if (!textOpen_) return;
  // Suspended text has already been ended in the output and must not be ended twice.
  if (!textSuspended_) PsEndText(job_);
  textOpen_ = 0;
  textSuspended_ = 0;
  if (font_) FmReleaseFont(font_);
  font_ = 0;
}

int32_t UdxPostScriptDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  // This copies the style's pointers, not the records behind them, so fill and outline must stay
  // valid until SetCharStyle copies them into work_. Nothing is written to the page yet.
  textPaint_ = style ? *style : UdxStyle{};
  if (transform)
    textTransform_ = *transform;
  else
    XfSetIdentity(&textTransform_);
  textBounds_ = bounds ? *bounds : RECT{};
  textOpen_ = 0;
  if (textPaint_.fill) {
    // Filled text is written with its fill only.
    textPaint_.outline = nullptr;
    textFill_ = 1;
  } else {
    textFill_ = 0;
  }
  PollFontCheck();
  return UDX_OK;
}

int32_t UdxPostScriptDevice::EndTextGroup() {
  CloseText();
  return UDX_OK;
}

int32_t UdxPostScriptDevice::SetTextPaint(const UdxStyle* style) {
  // Takes effect at the next SetCharStyle; characters of an open object keep the paint already
  // copied into work_.
  textPaint_ = style ? *style : UdxStyle{};
  return UDX_OK;
}

int32_t UdxPostScriptDevice::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                          int32_t angle) {
  textKey_.faceIndex = face;
  textKey_.style = styleWord;
  textKey_.height = size;
  textAngle_ = angle;
  CloseText();
  // A font left from a group that was not ended goes now.
  if (font_) FmReleaseFont(font_);
  font_ = 0;
  if (!work_) return UDX_E_FAILED;
  // The paint must be complete before PsBeginText, which receives it: first the copies, then
  // overprint, then spread. ResumeText later passes the same records again.
  FillRecordCopy(&work_->fill, textPaint_.fill);
  CopyOutline(&work_->outline, textPaint_.outline);
  PsApplyOverprint(job_, &work_->fill, &work_->outline, TRUE);
  // Spread is applied to filled text whose character style brings no outline of its own.
  if (textFill_ && (!style || NoOutline(style->outline)))
    PsApplyAutoSpread(job_, &work_->fill, &work_->outline, TRUE, size);
  const PsRect bounds = ToPsRect(&textBounds_);
  if (!PsBeginText(job_, &textTransform_, &work_->fill, &work_->outline, &bounds)) return UDX_E_FAILED;
  textOpen_ = 1;
  // The object stays open without a font; the next SetCharStyle or
  // EndTextGroup closes it, and characters are refused meanwhile.
  font_ = FmSelectFace(nullptr, face, styleWord, size, &textTransform_, angle, FALSE);
  if (!font_) return UDX_E_FAILED;
  const PsTextFonts* fonts = PsGetTextFonts();
  if (fonts->isSubstitute && fonts->isSubstitute(font_)) {
    FaceInfo info{};
    if (fonts->faceInfo && fonts->faceInfo(face, &info)) {
      info.faceName[sizeof info.faceName - 1] = 0;
      // For a substitute font the key carries a hash of the face name in place of the face index.
      textKey_.faceIndex = PsHashName(info.faceName);
    }
  }
  PsSetTextPending(job_);
  return UDX_OK;
}

bool UdxPostScriptDevice::SuspendText() {
  // Ends the text object in the output but keeps textOpen_, the font and work_, so that ResumeText
  // can open it again. The result tells the caller whether the engine still has a text object
  // open, in which case the caller wraps its code in the @sax and @eax pair.
  if (textOpen_ && !textSuspended_) {
    PsEndText(job_);
    textSuspended_ = 1;
  }
  return EngineTextOpen();
}

bool UdxPostScriptDevice::ResumeText() {
  if (!textSuspended_) return true;
  const PsRect bounds = ToPsRect(&textBounds_);
  // Opens the object again with the same transform, paint and bounds. On failure textSuspended_
  // stays set, so the next character tries again. work_ must exist, which DrawChar and DrawChars
  // test first.
  if (!PsBeginText(job_, &textTransform_, &work_->fill, &work_->outline, &bounds)) return false;
  PsSetTextPending(job_);
  textSuspended_ = 0;
  return true;
}

void UdxPostScriptDevice::ShowGlyph(uint16_t code, const POINT& position) {
  PsShowGlyphs(job_, font_, &textKey_, &work_->fill, &work_->outline, code, position, textAngle_);
}

void UdxPostScriptDevice::CountObject(int32_t delta) {
  if (!job_ || !job_->device) return;
  UdxDevice* device = static_cast<UdxDeviceHandle*>(job_->device);
  device->SetObjectCount(device->GetObjectCount() + delta);
}

int32_t UdxPostScriptDevice::DrawChar(uint32_t code, const POINT* position) {
  if (!textOpen_ || !font_ || !work_ || !position) return UDX_E_FAILED;
  if (!ResumeText()) return UDX_E_FAILED;
  ShowGlyph(static_cast<uint16_t>(code), *position);
  if ((job_->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER) PmUpdateProgress(job_);
  return UDX_OK;
}

int32_t UdxPostScriptDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (count <= 0) return UDX_OK;
  if (!textOpen_ || !font_ || !work_ || !codes || !positions) return UDX_E_FAILED;
  if (!ResumeText()) return UDX_E_FAILED;
  UdxDevice* device = job_->device ? static_cast<UdxDeviceHandle*>(job_->device) : nullptr;
  // The object count rises with each glyph while the run is written and is put back at the end:
  // from 10, a run of 5 climbs to 15 and leaves 10.
  const int32_t remembered = device ? device->GetObjectCount() : 0;
  const bool printer = (job_->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER;
  for (int32_t i = 0; i < count; ++i) {
    ShowGlyph(codes[i], positions[i]);
    CountObject(1);
    if (printer) PmUpdateProgress(job_);
  }
  if (device) device->SetObjectCount(remembered);
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// Paths and images

int32_t UdxPostScriptDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                      const RECT* bounds, RECT*) {
  PaintBlock block;
  PsDevicePaint* paint = block.get();
  if (!paint || !job_) return UDX_E_FAILED;
  block.Load(style);
  PsApplyOverprint(job_, &paint->fill, &paint->outline, FALSE);
  PsApplyAutoSpread(job_, &paint->fill, &paint->outline, FALSE, 0);
  const int type = FillType(&paint->fill);
  const bool pattern = (type == FILL_COLORBITMAP || type == FILL_VECTOR) && job_->engine;
  // Drawing the fill can bring further drawing calls, also from nested devices that share this
  // engine. While the depth is above 0 those calls count themselves as objects. The same condition
  // guards the decrement, so the depth is balanced on success and failure.
  if (pattern) job_->engine->patternFillDepth++;
  const PsRect box = ToPsRect(bounds);
  // Missing bounds are passed on as null, not as the zero rectangle that ToPsRect makes of them.
  const int ok = PsDrawPath(job_, count, points, types, &paint->fill, &paint->outline, bounds ? &box : nullptr);
  if (pattern) job_->engine->patternFillDepth--;
  // Tested after the decrement, so a path is counted when it lies inside another pattern fill, not
  // for having such a fill itself.
  if (job_->engine && job_->engine->patternFillDepth > 0) CountObject(1);
  PollFontCheck();
  return ok ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxPostScriptDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind,
                                        const RECT* imageRect, const XfMatrix* transform, const RECT* crop, int32_t,
                                        int32_t) {
  if (!job_ || !imageRect || !crop) return UDX_E_FAILED;
  const RECT& s = *imageRect;
  const RECT& d = *crop;
  // Both edges belong to the image: left 0 and right 99 give a width of 100.
  const int32_t width = std::abs(s.right - s.left) + 1;
  const int32_t height = std::abs(s.bottom - s.top) + 1;
  // The transform acts about the destination's lower-left corner.
  XfMatrix m, step;
  // Moves the image to its top-left position, shifts the destination's corner to the origin,
  // applies the transform and shifts back. Without a transform the two shifts cancel and the image
  // position alone remains.
  XfSetIdentity(&m);
  XfTranslate(&m, s.left, s.top);
  XfTranslate(&m, -d.left, -d.bottom);
  if (transform) XfConcat(&m, transform);
  XfSetIdentity(&step);
  XfTranslate(&step, d.left, d.bottom);
  XfConcat(&m, &step);
  PsRect box;
  // The box is measured from the image's top-left corner. With the image at left 100, top 500 and
  // a destination from left 120, top 450 to right 220, bottom 400, it gets left 20, top -50, right
  // 120, bottom -100.
  box.left = d.left - s.left;
  box.top = d.top - s.top;
  box.bottom = box.top - std::abs(d.bottom - d.top);
  box.right = box.left + std::abs(d.right - d.left);

  PaintBlock block;
  PsDevicePaint* paint = block.get();
  if (!paint) return UDX_E_FAILED;
  block.Load(style);
  int ok = 1;
  // Kinds 0 and 2 are drawn as mono bitmaps and are the ones that get overprint, 1 and 4 are
  // placed through their link and fail without one, and 3, 5 and 6 are drawn as bitmaps. Other
  // kinds draw nothing and succeed.
  switch (kind) {
    case 0:
    case 2:
      PsApplyOverprint(job_, &paint->fill, &paint->outline, FALSE);
      ok = PsDrawMonoBitmap(job_, image, width, -height, &box, &m, &paint->fill, &paint->outline);
      break;
    case 1:
    case 4: {
      void* link = nullptr;
      char name[260] = {};
      if (!ImgGetLink(image, &link, name, sizeof name)) {
        ok = 0;
        break;
      }
      name[sizeof name - 1] = 0;
      ok = PsDrawPlacedImage(job_, image, static_cast<TmpId>(reinterpret_cast<uintptr_t>(link)), width, -height, &box,
                             &m, &paint->fill, &paint->outline, name);
      break;
    }
    case 3:
    case 5:
    case 6:
      ok = PsDrawBitmap(job_, image, width, -height, &box, &m, &paint->fill, &paint->outline);
      break;
    default:
      break;
  }
  if (job_->engine && job_->engine->patternFillDepth > 0) CountObject(1);
  PollFontCheck();
  return ok ? UDX_OK : UDX_E_FAILED;
}

// ---------------------------------------------------------------------------
// Clip, mapping mode, halftone screen

int32_t UdxPostScriptDevice::SetClipPath(const UdxClipRegion* region) {
  if (!region) return UDX_E_CLIP;
  POINT box[5];
  BYTE boxTypes[5];
  int32_t count = 0;
  const POINT* points = nullptr;
  const BYTE* types = nullptr;
  if (region->kind == UDX_CLIP_PATH) {
    count = region->count;
    points = region->points;
    types = region->types;
    // Refused before anything is written, so a bad region leaves the output and the clip depth as
    // they were. A path of no points is accepted.
    if (count < 0 || (count > 0 && (!points || !types))) return UDX_E_CLIP;
  } else if (region->kind == UDX_CLIP_RECT) {
    const PsRect r{region->left, region->top, region->right, region->bottom};
    // A rectangle becomes a path of five nodes, so both kinds share the code below.
    PsSetRectCorners(box, boxTypes, &r);
    count = 5;
    points = box;
    types = boxTypes;
  } else {
    return UDX_E_CLIP;
  }
  const bool text = SuspendText();
  if (text) PsEmit(job_, "@sax [{");
  PsEmit(job_, "%%%%SetClippingRegion: %d points\r\n", static_cast<int>(count));
  PsEmit(job_, "@rs\r\n");
  PsEmit(job_, "@gs @np \r\n");
  // Counts the @gs just written. A PostScript clip can only shrink the one in force, so
  // ClearClipping has to restore a saved state for every level counted here.
  ++clipDepth_;
  if (count > 0)
    XfBoundPoints(points, count, &clipBounds_);
  else
    clipBounds_ = RECT{};
  PsEmitPathPoints(job_, count, points, types, FALSE, FALSE, nullptr, nullptr);
  // The even-odd rule makes a closed subpath inside another one a hole in the clip.
  PsEmit(job_, "eoclip @np\r\n");
  PsEmit(job_, "@sv\r\n");
  if (text) PsEmit(job_, "}] @eax");
  PsEmit(job_, "\r\n\r\n");
  PollFontCheck();
  return UDX_OK;
}

int32_t UdxPostScriptDevice::ClearClipping() {
  if (clipDepth_ <= 0) return UDX_OK;
  const bool text = SuspendText();
  if (text) PsEmit(job_, "@sax [{");
  PsEmit(job_, "%%%%ClearClipping\r\n");
  PsEmit(job_, "@rs\r\n");
  // One restore for every clip level still open.
  for (int32_t i = 0; i < clipDepth_; ++i) PsEmit(job_, "@gr\r\n");
  PsEmit(job_, "@sv");
  if (text) PsEmit(job_, "}] @eax");
  PsEmit(job_, "\r\n\r\n");
  clipDepth_ = 0;
  return UDX_OK;
}

int32_t UdxPostScriptDevice::PushMappingMode(const RECT* window, const POINT* corners) {
  if (!window || !corners || !job_) return UDX_E_FAILED;
  const RECT from = *window;
  const RECT to{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  // A rectangle without width or height on either side maps at scale 1.
  const double toW = double(to.right) - to.left, fromW = double(from.right) - from.left;
  const double toH = double(to.bottom) - to.top, fromH = double(from.bottom) - from.top;
  // The scale is target over window: a window 2000 wide mapped to 1000 gives 0.5.
  const double sx = (toW == 0 || fromW == 0) ? 1.0 : toW / fromW;
  const double sy = (toH == 0 || fromH == 0) ? 1.0 : toH / fromH;
  const double tx = Points(double(job_->pageRect.left) - to.left);
  const double ty = Points(double(job_->pageRect.bottom) - to.bottom);
  const bool text = SuspendText();
  if (text) PsEmit(job_, "@sax [{");
  PsEmit(job_, "%%%%PushMappingMode\r\n");
  PsEmit(job_, "@rs\r\n");
  PsEmit(job_, "@gs\r\n");
  // PostScript applies the step written last to a point first, so read these upwards: move from
  // window to target, shift to the target's lower-left corner, scale, shift back. With page left
  // 0, window 0 to 2000 and target 1000 to 2000, x 2000 becomes 3000, then 2000, 1000 and finally
  // 2000, the target's right edge.
  PsEmit(job_, "%f %f Tl\r\n", -tx, -ty);
  PsEmit(job_, "%f %f scale\r\n", sx, sy);
  PsEmit(job_, "%f %f Tl\r\n", tx, ty);
  PsEmit(job_, "%f %f Tl\r\n", Points(double(to.left) - from.left), Points(double(to.bottom) - from.bottom));
  PsEmit(job_, "@sm\r\n");
  PsEmit(job_, "@sv\r\n");
  if (text) PsEmit(job_, "}] @eax");
  PsEmit(job_, "\r\n");
  return UDX_OK;
}

int32_t UdxPostScriptDevice::PopMappingMode() {
  const bool text = SuspendText();
  if (text) PsEmit(job_, "@sax [{");
  PsEmit(job_, "%%%%PopMappingMode\r\n");
  PsEmit(job_, "@rs\r\n");
  // Takes back the one @gs of PushMappingMode. No depth is kept here, so the caller must pair the
  // two calls, and clips set in between must be cleared first, since they use the same stack.
  PsEmit(job_, "@gr @sm\r\n");
  PsEmit(job_, "@sv\r\n");
  if (text) PsEmit(job_, "}] @eax");
  PsEmit(job_, "\r\n");
  return UDX_OK;
}

int32_t UdxPostScriptDevice::SetHalftoneScreen(const UdxHalftoneScreen* screen) {
  if (!screen) return UDX_OK;
  PsScreen converted{};
  PsConvertScreen(reinterpret_cast<const HalftoneScreen*>(screen), &converted);
  // A screen outside these ranges is ignored: nothing is written, the current screen stays and the
  // call succeeds.
  if (converted.angle < -360 || converted.angle > 360 || converted.frequency < 0 || converted.frequency > 1000)
    return UDX_OK;
  SuspendText();
  PsEmit(job_, "%%%%SetHalftoneScreen\r\n");
  PsEmit(job_, "@rs\r\n");
  // The current screen values are saved under the $s_ names before PsEmitScreen writes the new
  // screen, so that ClearHalftoneScreen can hand them back.
  PsEmit(job_, "/$s_dsp $dsp def\r\n");
  PsEmit(job_, "/$s_dsa $dsa def\r\n");
  PsEmit(job_, "/$s_dsf $dsf def\r\n");
  PsEmitScreen(job_, &converted, 'D');
  PsEmit(job_, "@sv\r\n");
  halftone_ = 1;
  return UDX_OK;
}

int32_t UdxPostScriptDevice::ClearHalftoneScreen() {
  // The $s_ names are defined by SetHalftoneScreen, so without it there is nothing to restore.
  if (!halftone_) return UDX_OK;
  SuspendText();
  PsEmit(job_, "%%%%ClearHalftoneScreen\r\n");
  PsEmit(job_, "@rs\r\n");
  PsEmit(job_, "$s_dsf $s_dsa $s_dsp @D\r\n");
  PsEmit(job_, "@sv\r\n");
  halftone_ = 0;
  return UDX_OK;
}

int32_t UdxPostScriptDevice::WriteRaw(const char* text, int32_t) {
  // The length argument is not used: the text must end with a zero byte. Null writes just the line
  // break.
  if (text) PsEmitRaw(job_, text, static_cast<int>(std::strlen(text)));
  PsEmit(job_, "\r\n");
  return UDX_OK;
}

int32_t UdxPostScriptDevice::SetColourEffects(const ColourEffectList*) { return UDX_OK; }

// ---------------------------------------------------------------------------
// The client's contents and nested drawings

int32_t UdxPostScriptDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  // The old player is handed out before it is replaced. Null clears the callbacks, after which the
  // content calls give 0. The player in the job is not touched and still leads to this device.
  if (oldPlayer) *oldPlayer = player_;
  player_ = player ? *player : UdxProcedurePlayer{};
  return 1;
}

int32_t UdxPostScriptDevice::DrawContents(uintptr_t contents) {
  if (!player_.contents) return 0;
  // The client draws through the owner's handle and gets back the context it registered.
  return player_.contents(owner_, contents, player_.context);
}

int32_t UdxPostScriptDevice::DrawFillContents(uintptr_t contents) {
  if (!player_.fillContents) return 0;
  return player_.fillContents(owner_, contents, player_.context);
}

int32_t UdxPostScriptDevice::RenderNested(void*, uintptr_t argument) {
  if (!job_ || !player_.renderNested) return 0;
  // A copy of the job that shares the engine state, with device parameters
  // of its own that carry this device's current procedure player.
  PrintJob* copy = static_cast<PrintJob*>(std::malloc(sizeof(PrintJob)));
  UdxGdiParams* params = static_cast<UdxGdiParams*>(std::calloc(1, sizeof(UdxGdiParams)));
  if (!copy || !params) {
    // Either allocation may have failed; freeing null does nothing.
    std::free(copy);
    std::free(params);
    return 0;
  }
  // A shallow copy: everything the job points to is shared, so at the end just the copy and its
  // parameters are freed.
  std::memcpy(copy, job_, sizeof(PrintJob));
  if (job_->deviceParameters) *params = *job_->deviceParameters;
  // The job's own slot now holds this device's callback, so the client's player is put in. The
  // nested device takes it from here and overwrites this slot, not the one in the original job.
  params->player = player_;
  copy->deviceParameters = params;
  int32_t result = 0;
  UdxDeviceHandle* nested = UdxCreateDevice(UDX_DEVICE_POSTSCRIPT, copy);
  if (nested) {
    if (owner_) owner_->InheritState(nested);
    result = player_.renderNested(nested, argument, player_.context);
    // The nested device's destructor writes the saved player back into params through copy, so it
    // must be gone before either is freed.
    UdxDestroyDevice(nested);
  }
  std::free(params);
  std::free(copy);
  return result;
}
