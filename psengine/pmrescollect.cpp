// The resource collector and the reading of a linked EPS file's colour
// comments.
#include "psengine/pmrescollect.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "color/clrmodel.h"
#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "psengine/psproclib.h"
#include "psengine/pstext.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxextent.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

namespace {

// Works out a page's resource needs by listening to its drawing calls. Fills and outlines become
// colours that pass through RecordColour into the engine's plate list, rectangles pass through
// AddBounds into one box, and characters and image names go to lists of their own. A linked EPS
// file is judged by its comments, read by PsResScanEpsFile from the head and, on "(atend)", from
// the trailer. Two shared switches cut work short: frozen_ holds the box still, and
// processComplete_ drops further process colours. The constructor borrows the job's procedure
// player; the destructor returns it and writes the totals to the job.
constexpr char kModule[] = "resglue\\udx2res";
constexpr char kCustomKey[] = "%%DocumentCustomColors:";
constexpr char kProcessKey[] = "%%DocumentProcessColors:";

// The first (or last) occurrence of key in the terminated text.
const char* FindKey(const char* text, const char* key, int fromEnd) {
  const char* hit = std::strstr(text, key);
  if (!fromEnd || !hit) return hit;
  // Restarting one byte past the last hit guarantees progress, and hit keeps the latest match when
  // the search finally fails.
  for (const char* next = hit; (next = std::strstr(next + 1, key)) != nullptr;) hit = next;
  return hit;
}

// Copies [from, to) into out (size bytes), cut and terminated.
void CopyCut(const char* from, const char* to, char* out, size_t size) {
  size_t n = static_cast<size_t>(to - from);
  // One byte stays reserved for the terminator, so size must be at least 1. A 40-byte name going
  // into 32 bytes keeps its first 31.
  if (n > size - 1) n = size - 1;
  std::memcpy(out, from, n);
  out[n] = 0;
}

// Reads up to kPsResScanBytes from offset into the buffer and terminates it.
void ReadAt(HMMIO file, LONG offset, char* buffer) {
  // The buffer needs kPsResScanBytes + 1 bytes. A failed seek or read leaves got at 0 or below,
  // which ends as an empty string, so the searches simply find nothing.
  LONG got = 0;
  if (mmioSeek(file, offset, SEEK_SET) >= 0) got = mmioRead(file, buffer, kPsResScanBytes);
  if (got < 0) got = 0;
  buffer[got] = 0;
}

// Where the trailer is read from: the last kPsResScanBytes of the file, or
// the whole file when it is shorter.
LONG TrailerOffset(HMMIO file) {
  const LONG size = mmioSeek(file, 0, SEEK_END);
  // A failed seek gives a negative size and so offset 0 as well. A file of 10000 bytes is read
  // from 1809, one of 8191 or fewer from its start.
  if (size <= kPsResScanBytes) return 0;
  return size - kPsResScanBytes;
}

// The parts are percentages; the callers here pass 0 or 100, since only the need for a plate
// matters and not the strength of the colour.
ColourRecord ProcessColour(int c, int m, int y, int k) {
  ColourRecord r{};
  r.model = CLR_MODEL_CMYK;
  r.paletteType = PAL_TYPE_CUSTOM;
  r.c[0] = static_cast<uint8_t>(c);
  r.c[1] = static_cast<uint8_t>(m);
  r.c[2] = static_cast<uint8_t>(y);
  r.c[3] = static_cast<uint8_t>(k);
  return r;
}

ColourRecord StoredColour(const FillRecord* fill, int offset) {
  ColourRecord c;
  ClrRecordLoad(&c, fill->bytes + offset);
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// The comment searches

int PsResScanCustomColours(const char* text, int fromEnd, PsResNameProc proc, void* context, int* atend) {
  // Cleared before any early return, so a caller may pass the same flag to a second scan and trust
  // that it describes that scan alone.
  if (atend) *atend = 0;
  if (!text) return 0;
  const char* at = FindKey(text, kCustomKey, fromEnd);
  if (!at) return 0;
  // sizeof counts the key's terminator, hence the 1 taken off.
  at += sizeof kCustomKey - 1;
  int count = 0;
  char name[kPsResNameBytes];
  char gap[kPsResGapBytes];
  const char* open = std::strchr(at, '(');
  while (open) {
    const char* start = open + 1;
    const char* close = std::strchr(start, ')');
    // A name without its closing bracket runs to the end of the text. It is still handed over, cut
    // to fit, and then ends the list.
    const char* end = close ? close : start + std::strlen(start);
    CopyCut(start, end, name, sizeof name);
    // Only the first name is tested, before any callback has run, so a head that defers to the
    // trailer yields no names and the trailer scan cannot report them twice.
    if (count == 0 && std::strstr(name, "atend")) {
      if (atend) *atend = 1;
      return 0;
    }
    if (proc) proc(name, context);
    ++count;
    if (!close) break;
    // A continuation line between this name and the next carries on the
    // list; anything else ends it.
    open = std::strchr(close + 1, '(');
    // With "(Red)", a line break, "%%+ (Blue)" and nothing more, the gap after Red holds "%%+" and
    // Blue is read too; the gap after Blue does not, so the count is 2. Only the first
    // kPsResGapBytes - 1 bytes of a gap are examined.
    CopyCut(close + 1, open ? open : close + 1 + std::strlen(close + 1), gap, sizeof gap);
    if (!std::strstr(gap, "%%+")) break;
  }
  return count;
}

int PsResScanProcessColours(const char* text, int fromEnd, int cmyk[4], int* atend) {
  if (atend) *atend = 0;
  // Zeroed up front, so a missing comment or an "(atend)" value leaves no plate set from an
  // earlier scan.
  for (int i = 0; i < 4; ++i) cmyk[i] = 0;
  if (!text) return 0;
  const char* at = FindKey(text, kProcessKey, fromEnd);
  if (!at) return 0;
  at += sizeof kProcessKey - 1;
  // The value stops at the next percent sign, normally the start of the following comment. "Cyan
  // Black" followed by "%%EndComments" gives 100, 0, 0, 100. The names are matched with their
  // exact case.
  const char* end = std::strchr(at, '%');
  if (!end) end = at + std::strlen(at);
  std::string_view value(at, static_cast<size_t>(end - at));
  if (value.find("(atend)") != std::string_view::npos) {
    if (atend) *atend = 1;
    return 1;
  }
  static const char* const kNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (int i = 0; i < 4; ++i) cmyk[i] = value.find(kNames[i]) != std::string_view::npos ? 100 : 0;
  return 1;
}

int PsResScanEpsFile(HMMIO file, PsResNameProc proc, void* context, PsResEpsColours* out) {
  *out = PsResEpsColours{};
  if (!file) return 0;
  HmHandle handle = 0;
  void* block = nullptr;
  // The extra byte is for the terminator that ReadAt writes after a full read.
  if (!HmAllocLockChecked(&handle, &block, kPsResScanBytes + 1, kModule, __LINE__)) return 0;
  char* buffer = static_cast<char*>(block);

  int atend = 0;
  ReadAt(file, 0, buffer);
  int names = PsResScanCustomColours(buffer, 0, proc, context, &atend);
  if (atend) {
    // The trailer replaces the head in the same buffer. The last comment in it is taken, because
    // in a short file this read starts at offset 0 and meets the head's "(atend)" again.
    ReadAt(file, TrailerOffset(file), buffer);
    names = PsResScanCustomColours(buffer, 1, proc, context, &atend);
  }
  out->customFound = names > 0 ? 1 : 0;

  // Read again because the custom-colour pass may have left the trailer in the buffer.
  ReadAt(file, 0, buffer);
  int found = PsResScanProcessColours(buffer, 0, out->cmyk, &atend);
  if (found && atend) {
    ReadAt(file, TrailerOffset(file), buffer);
    found = PsResScanProcessColours(buffer, 1, out->cmyk, &atend);
  }
  if (found && atend) {
    // The value never came: every process plate, as for a file without
    // the comment.
    for (int& v : out->cmyk) v = 100;
    out->processFound = 1;
  } else if (found) {
    // A comment that is present but names none of the four plates counts as not found. The caller
    // can then fall back on its own default.
    out->processFound = (out->cmyk[0] | out->cmyk[1] | out->cmyk[2] | out->cmyk[3]) ? 1 : 0;
  }
  mmioSeek(file, 0, SEEK_SET);
  HmUnlockFree(&handle);
  return 1;
}

// ---------------------------------------------------------------------------
// The device

UdxResourceDevice::UdxResourceDevice(UdxDeviceHandle* owner, PrintJob* job) : UdxDriver(owner) {
  // An inside-out box: left and bottom start at the largest value, top and right at the smallest.
  // The first rectangle added therefore replaces all four edges. The y axis points up, so top is
  // the larger value.
  box_ = RECT{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
  XfSetIdentity(&textTransform_);
  if (!job) return;
  hasJob_ = 1;
  job_ = job;
  engine_ = job->engine;
  // The job's own parameter block goes before the engine's. The destructor repeats this choice, so
  // the block must not change while the device lives, or the saved player would go back to the
  // wrong place.
  UdxGdiParams* params = job->deviceParameters ? job->deviceParameters : (engine_ ? &engine_->params : nullptr);
  if (params) {
    // Two copies are kept: player_ serves the nested calls and can be replaced through
    // SetProcedurePlayer, while savedJobPlayer_ stays untouched for the destructor.
    savedJobPlayer_ = params->player;
    player_ = params->player;
    // Nested renderings the client starts through the job's block come
    // back to this device.
    params->player = UdxProcedurePlayer{};
    InitProcedurePlayer(&params->player);
    params->player.contents = nullptr;
    params->player.fillContents = nullptr;
    params->player.fourth = nullptr;
  }
  // The allocation may give null. IsValid reports that, and the methods that measure test extent_
  // before using it.
  extent_ = new (std::nothrow) UdxExtentDevice(nullptr);
}

UdxResourceDevice::~UdxResourceDevice() {
  if (job_) {
    UdxGdiParams* params = job_->deviceParameters ? job_->deviceParameters : (engine_ ? &engine_->params : nullptr);
    if (params) params->player = savedJobPlayer_;
    // The bounds overwrite the job's, while the image count is added to what is already there. If
    // nothing was added to the box, the inside-out starting values are what the job receives.
    job_->pageBounds = PsRect{box_.left, box_.top, box_.right, box_.bottom};
    job_->resourceCount += images_;
  }
  delete extent_;
}

int32_t UdxResourceDevice::IsValid() { return hasJob_ && engine_ && extent_ ? 1 : 0; }

int32_t UdxResourceDevice::QueryCapability(int32_t capability, const void*) {
  switch (capability) {
    case 3: case 5: case 7: case 8: case 9: case 10: case 12: case 14: case 15: case 18: case 19: case 20: return 1;
    default: return 0;
  }
}

void UdxResourceDevice::AddBounds(const RECT& r) {
  if (frozen_) return;
  box_.left = std::min(box_.left, r.left);
  box_.bottom = std::min(box_.bottom, r.bottom);
  box_.top = std::max(box_.top, r.top);
  box_.right = std::max(box_.right, r.right);
}

void UdxResourceDevice::RecordColour(const ColourRecord* colour) {
  if (!colour || !engine_) return;
  // Once the process plates are complete, more process colours can add nothing and are skipped.
  // Spot colours still go through, since each may need a plate of its own.
  if (colour->model != CLR_MODEL_SPOT && processComplete_) return;
  int all = 0;
  // The list reports through all, and the answer is kept in processComplete_ for the rest of the
  // device's life. job_ needs no test here because engine_ is only ever set from it.
  ResListAddColourPlate(engine_->plateList, colour, job_->colourContext, &all);
  if (all) processComplete_ = 1;
}

void UdxResourceDevice::RecordProcess(int c, int m, int y, int k) {
  const ColourRecord colour = ProcessColour(c, m, y, k);
  RecordColour(&colour);
}

void UdxResourceDevice::RecordOutline(const OutlineRecord* outline) {
  if (outline && !(outline->flags & OUTLINE_NONE)) RecordColour(&outline->colour);
}

// Decides first whether spot stops keep their own plates or are converted, then records the
// colours the blend passes through. A two-stop blend in mode 1 or 2 also gets its midpoint
// recorded, since a path round the hue circle can need plates that neither end uses.
void UdxResourceDevice::RecordFountain(const FillRecord* fill) {
  const int count = FountainColourCount(fill);
  const int mode = FillGetI16(fill, FOUNT_OFF_BLEND);
  auto stop = [&](int i) { return StoredColour(fill, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i); };
  int convertSpots = (mode == 1 || mode == 2) ? 1 : 0;
  if (!convertSpots && count > 0) {
    const ColourRecord first = stop(0);
    const int firstInk = first.model == CLR_MODEL_SPOT ? ClrGetShort(&first, 0) : 0;
    int spots = 0, process = 0;
    for (int i = 0; i < count; ++i) {
      const ColourRecord c = stop(i);
      if (c.model == CLR_MODEL_SPOT) {
        // The first stop counts once, and after it every stop whose ink differs from the first.
        // Inks A, B, B give 3 rather than 2, which does no harm because the test below only asks
        // for more than one.
        if (i == 0 || ClrGetShort(&c, 0) != firstInk) ++spots;
      } else {
        ++process;
      }
    }
    // Mixing spot with process stops forces conversion. Several different inks force it only when
    // option bit 0x40 is set.
    if (process > 0 || (spots > 1 && (job_->outputOptions & 0x40))) convertSpots = 1;
  }
  PaletteContext* context = job_->colourContext;
  if ((mode == 1 || mode == 2) && count == 2) {
    // The middle of the hue path between the two stops.
    const ColourRecord a = stop(0), b = stop(1);
    ColourRecord ha{}, hb{};
    ClrConvertForTarget(context, &ha, CLR_MODEL_HSB, &a);
    ClrConvertForTarget(context, &hb, CLR_MODEL_HSB, &b);
    const int h0 = ClrGetShort(&ha, 0), h1 = ClrGetShort(&hb, 0);
    int hue = (h0 + h1) / 2;
    // Hues 30 and 90 average 60. Mode 2 keeps 60, the middle of the direct way, while mode 1 adds
    // 180 for 240, the middle of the way round. For falling hues the modes swap: 300 and 200
    // average 250, which mode 2 turns into 430 and the wrap into 70. Equal hues land opposite in
    // both modes.
    if ((h0 >= h1 && mode == 2) || (h1 >= h0 && mode == 1)) hue += 180;
    if (hue >= 360) hue -= 360;
    ColourRecord mid{};
    mid.model = CLR_MODEL_HSB;
    mid.paletteType = PAL_TYPE_CUSTOM;
    ClrSetShort(&mid, 0, hue);
    mid.c[2] = static_cast<uint8_t>((ha.c[2] + hb.c[2]) / 2);
    mid.c[3] = static_cast<uint8_t>((ha.c[3] + hb.c[3]) / 2);
    ColourRecord recorded{};
    // The midpoint returns to the first stop's model so that it is recorded like its neighbours. A
    // spot model cannot express an arbitrary hue, so RGB stands in for it.
    ClrConvertForTarget(context, &recorded, a.model == CLR_MODEL_SPOT ? CLR_MODEL_RGB : a.model, &mid);
    RecordColour(&recorded);
  }
  for (int i = 0; i < count; ++i) {
    const ColourRecord c = stop(i);
    if (c.model == CLR_MODEL_SPOT && convertSpots) {
      ColourRecord process{};
      ClrConvertForTarget(context, &process, 1007, &c);
      RecordColour(&process);
    } else {
      RecordColour(&c);
    }
  }
}

void UdxResourceDevice::RecordFill(const FillRecord* fill) {
  if (!fill) return;
  switch (FillType(fill)) {
    case FILL_UNIFORM: {
      const ColourRecord c = StoredColour(fill, 4);
      RecordColour(&c);
      break;
    }
    case FILL_FOUNTAIN: RecordFountain(fill); break;
    case FILL_POSTSCRIPT: {
      // The procedure is not run. Black is requested in any case, and the other three plates only
      // if the procedure is reported to use colour.
      const int colour = PsProcUsesColour(fill->bytes + FILL_OFF_PS_PROCEDURE) ? 100 : 0;
      RecordProcess(colour, colour, colour, 100);
      break;
    }
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2: {
      const ColourRecord fore = StoredColour(fill, FILL_OFF_MONO_FOREGROUND);
      const ColourRecord back = StoredColour(fill, FILL_OFF_MONO_BACKGROUND);
      RecordColour(&fore);
      RecordColour(&back);
      break;
    }
    case FILL_COLORBITMAP:
    case FILL_VECTOR: {
      // The pattern's own objects record their colours; the path's bounds
      // already hold the pattern.
      const int32_t was = frozen_;
      frozen_ = 1;
      // The stored 32-bit value goes through uint32_t so that a set top bit is not sign-extended
      // when uintptr_t is 64 bits wide.
      RenderNested(nullptr, static_cast<uintptr_t>(static_cast<uint32_t>(FillGetI32(fill, FILL_OFF_CONTENTS))));
      frozen_ = was;
      break;
    }
    case FILL_TEXTURE: RecordProcess(100, 100, 100, 100); break;
    default: break;
  }
}

int32_t UdxResourceDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  // Without a fill the whole group is ignored: SetCharStyle and DrawChar return early while
  // textActive_ is 0.
  if (!style || !style->fill) {
    textActive_ = 0;
    return UDX_OK;
  }
  textActive_ = 1;
  // This copies the style but not the fill and outline records it points to. They must stay alive
  // until EndTextGroup.
  textPaint_ = *style;
  if (transform)
    textTransform_ = *transform;
  else
    XfSetIdentity(&textTransform_);
  textBounds_ = bounds ? *bounds : RECT{};
  return UDX_OK;
}

int32_t UdxResourceDevice::EndTextGroup() {
  textActive_ = 0;
  return UDX_OK;
}

int32_t UdxResourceDevice::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                        int32_t angle) {
  if (!textActive_) return UDX_OK;
  // Only the outline follows each character style; the fill stays the one given when the group
  // began.
  textPaint_.outline = style ? style->outline : nullptr;
  // The widened rectangle is a local copy, so each style grows from the group's own bounds and
  // outlines do not pile up.
  RECT bounds = textBounds_;
  if (textPaint_.outline && extent_) extent_->OutlineExtent(textPaint_.outline, &textBounds_, &bounds);
  AddBounds(bounds);
  textState_.faceIndex = face;
  // The list key holds just the low 18 bits, while the font selection below gets the full style
  // word.
  textState_.style = styleWord & 0x3FFFF;
  textState_.height = size;
  fifthValue_ = angle;
  substitute_ = 0;
  faceName_[0] = 0;
  FontHandle font = FmSelectFace(nullptr, face, styleWord, size, &textTransform_, angle, FALSE);
  if (font) {
    substitute_ = FmIsSubstitute(font) ? 1 : 0;
    int used = face;
    FM_STYLE usedStyle = 0;
    // The face really used matters only for a substitute. If the font cannot be selected at all,
    // the requested face stays in the key and the colours are still recorded.
    if (substitute_) FmGetFontFace(font, &used, &usedStyle);
    FmReleaseFont(font);
    FaceInfo info{};
    if (substitute_ && FmGetFaceInfo(used, &info)) {
      // strnlen bounds the name in case it fills its field without a terminator. The copy must
      // come before the hash, so that the key is made from the same cut name that DrawChar passes
      // on.
      CopyCut(info.faceName, info.faceName + strnlen(info.faceName, sizeof info.faceName), faceName_,
              sizeof faceName_);
      textState_.faceIndex = PsHashName(faceName_);
    }
  }
  RecordFill(textPaint_.fill);
  RecordOutline(textPaint_.outline);
  return UDX_OK;
}

int32_t UdxResourceDevice::DrawChar(uint32_t code, const POINT*) {
  if (!textActive_ || !engine_) return UDX_OK;
  const OutlineRecord* outline = textPaint_.outline;
  // Plain means no transform, no angle, no visible outline and a uniform fill. One of these alone,
  // such as a fountain fill, makes the character not plain.
  const int plain = !XfIsNotIdentity(&textTransform_) && fifthValue_ == 0 &&
                    (!outline || (outline->flags & OUTLINE_NONE)) && textPaint_.fill &&
                    FillType(textPaint_.fill) == FILL_UNIFORM;
  if (!ResListAddFontChar(engine_->fontList, &textState_, static_cast<uint16_t>(code), plain ? 1 : 0, substitute_,
                          faceName_))
    return UDX_E_FAILED;
  return UDX_OK;
}

int32_t UdxResourceDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                    const RECT* bounds, RECT*) {
  if (!style) return UDX_OK;
  // Without bounds the inside-out rectangle is used, and adding it leaves the box unchanged.
  RECT r = bounds ? *bounds : RECT{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
  // A visible outline reaches beyond the path, so the measured extent replaces the given bounds.
  // If measuring fails, those bounds still serve.
  if (style->outline && !(style->outline->flags & OUTLINE_NONE) && extent_) {
    RECT measured;
    if (extent_->DrawPath(style, count, points, types, bounds, &measured) == UDX_OK) r = measured;
  }
  AddBounds(r);
  RecordFill(style->fill);
  RecordOutline(style->outline);
  return UDX_OK;
}

void UdxResourceDevice::ScanLinkedFile(uintptr_t link) {
  HMMIO file = TmpOpen(static_cast<TmpId>(link), 0);
  PsResEpsColours found{};
  // The scan takes a plain function pointer, so this small struct carries the device through the
  // context argument. Each name becomes a full-strength spot colour as soon as it is read.
  struct Inks {
    UdxResourceDevice* device;
    static void Add(const char* name, void* context) {
      char copy[kPsResNameBytes];
      std::strncpy(copy, name, sizeof copy - 1);
      copy[sizeof copy - 1] = 0;
      const ColourRecord spot = ClrMakeSpot(ClrInkFindByName(copy, FALSE), 100);
      static_cast<Inks*>(context)->device->RecordColour(&spot);
    }
  } inks{this};
  if (file) {
    PsResScanEpsFile(file, &Inks::Add, &inks, &found);
    mmioClose(file, 0);
  }
  // Reached with nothing found, whether the file would not open, the buffer could not be had or
  // the comments were absent. All four plates are then requested. A file with custom names only
  // keeps just its spot plates.
  if (!found.customFound && !found.processFound) {
    RecordProcess(100, 100, 100, 100);
    return;
  }
  if (found.processFound) RecordProcess(found.cmyk[0], found.cmyk[1], found.cmyk[2], found.cmyk[3]);
}

int32_t UdxResourceDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                      const XfMatrix* transform, const RECT*, int32_t, int32_t) {
  if (kind != 1 && kind != 4 && style) {
    RecordFill(style->fill);
    RecordOutline(style->outline);
  }
  if (imageRect && extent_) {
    RECT r;
    if (extent_->BitmapExtent(0, 0, imageRect, transform, &r) == UDX_OK) AddBounds(r);
  }
  // Counted before the steps that can fail, so an image whose link or raster cannot be had is
  // still in the total.
  ++images_;
  if (kind == 1 || kind == 4) {
    void* link = nullptr;
    if (!ImgGetLink(image, &link, nullptr, 0)) return UDX_E_FAILED;
    ScanLinkedFile(reinterpret_cast<uintptr_t>(link));
    return UDX_OK;
  }
  if (ImgIsNamedOnly(image)) {
    char name[260];
    if (!ImgGetName(image, name, sizeof name)) return UDX_E_FAILED;
    if (engine_) ResListAddString(engine_->nameList, name);
  }
  // Tested before the raster is fetched, because loading it would be wasted when all process
  // plates are already recorded. The name above has been listed by then.
  if (kind == 2 || processComplete_) return UDX_OK;
  RasterImage* raster = ImgGetImage(image);
  if (!raster) return UDX_E_FAILED;
  if (RasterImageType(raster) == 5)
    RecordProcess(0, 0, 0, 100);
  else
    RecordProcess(100, 100, 100, 100);
  return UDX_OK;
}

int32_t UdxResourceDevice::SetClipPath(const UdxClipRegion* region) {
  if (!region || (region->kind != UDX_CLIP_RECT && region->kind != UDX_CLIP_PATH)) return UDX_E_CLIP;
  RECT r{};
  if (region->kind == UDX_CLIP_RECT) {
    r = RECT{region->left, region->top, region->right, region->bottom};
  } else if (region->count > 0 && region->points) {
    r = RECT{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
    // All points are taken, curve control points included, so the box may be larger than the curve
    // itself but not smaller.
    for (int32_t i = 0; i < region->count; ++i) {
      r.left = std::min(r.left, region->points[i].x);
      r.right = std::max(r.right, region->points[i].x);
      r.top = std::max(r.top, region->points[i].y);
      r.bottom = std::min(r.bottom, region->points[i].y);
    }
  }
  // A rectangle of four zeros stands for an empty clip and is not added. The add must come before
  // the freeze, since AddBounds does nothing once frozen_ is set. What is drawn inside the clip
  // then leaves the box alone until ClearClipping.
  if (r.left || r.top || r.right || r.bottom) AddBounds(r);
  frozen_ = 1;
  return UDX_OK;
}

int32_t UdxResourceDevice::ClearClipping() {
  frozen_ = 0;
  return UDX_OK;
}

int32_t UdxResourceDevice::RemoveLastClipRegion() { return UDX_OK; }
int32_t UdxResourceDevice::PushMappingMode(const RECT*, const POINT*) { return UDX_OK; }
int32_t UdxResourceDevice::PopMappingMode() { return UDX_OK; }

int32_t UdxResourceDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  // Passing a null player only asks for the current one. Neither case touches what the destructor
  // restores.
  if (oldPlayer) *oldPlayer = player_;
  if (player) player_ = *player;
  return 1;
}

int32_t UdxResourceDevice::RenderNested(void*, uintptr_t argument) {
  if (!player_.renderNested) return 0;
  // The owner handle is passed on, so the client plays the nested objects onto the handle this
  // device was made for. The target argument is ignored.
  return player_.renderNested(owner_, argument, player_.context);
}

int32_t UdxResourceDevice::DrawContents(uintptr_t contents) {
  if (!player_.contents) return 0;
  return player_.contents(owner_, contents, player_.context);
}

int32_t UdxResourceDevice::DrawFillContents(uintptr_t contents) {
  if (!player_.fillContents) return 0;
  return player_.fillContents(owner_, contents, player_.context);
}

UdxDevice* UdxCreateResourceDevice(int32_t, UdxDeviceHandle* owner, void* params) {
  // The new device is handed back without a check of its own; IsValid tells whether it can be
  // used.
  if (!params) return nullptr;
  return new (std::nothrow) UdxResourceDevice(owner, static_cast<PrintJob*>(params));
}

void PsRegisterResourceDevices() {
  UdxRegisterBackEnd(UDX_DEVICE_RESOURCE, &UdxCreateResourceDevice);
  UdxRegisterBackEnd(UDX_DEVICE_RESOURCE2, &UdxCreateResourceDevice);
}
