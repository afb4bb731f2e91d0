// The print and preview devices.
#include "printman/pmprintdev.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "fontman/fontman.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "printman/pmprogress.h"
#include "raster/rbbitmap.h"
#include "raster/rbcaller.h"
#include "raster/rbconvert.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

namespace {

ColourRecord White() { return ClrMakeRgb(255, 255, 255); }

// A custom CMYK record with all four components at zero, the blank sheet on which
// UdxMapColourToPlate sets the ink of one plate.
ColourRecord CmykZero() {
  ColourRecord r{};
  r.model = CLR_MODEL_CMYK;
  r.paletteType = PAL_TYPE_CUSTOM;
  return r;
}

// The callers pass records fresh from new, so the null copy comes before the colour is set and no
// stale bytes are left to it.
void UniformOf(FillRecord* fill, const ColourRecord* colour) {
  FillRecordCopy(fill, nullptr);
  UdxUniformFill(fill, colour);
}

RasterRect AsRaster(const RECT& r) { return RasterRect{r.left, r.top, r.right, r.bottom}; }

// The target only borrows the surface and the colour context from the parameters, so it must not
// outlive them.
ImageOutputTarget TargetOf(UdxGdiParams* p) {
  ImageOutputTarget t{};
  t.renderTarget = p;
  t.surface = p->surface;
  t.paletteContext = p->colourContext;
  return t;
}

// The cell rectangle of a pattern fill (words 6 to 9), or the cell from
// the origin when the record has none.
RECT CellRect(const FillRecord* fill, const UdxTileCell& cell) {
  RECT r{FillGetI32(fill, 24), FillGetI32(fill, 28), FillGetI32(fill, 32), FillGetI32(fill, 36)};
  // Tops lie above bottoms here, so a cell 200 wide and 100 high without a stored rectangle
  // becomes left 0, top 100, right 200, bottom 0.
  if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) r = RECT{0, cell.height, cell.width, 0};
  return r;
}

// Rectangles that share area or touch.
bool MeetOrTouch(const RECT& a, const RECT& b) {
  // The comparisons are strict, so an edge in common counts: a rectangle ending at x = 10 meets
  // one that starts at x = 10. Both must have top >= bottom, as y grows upwards.
  return !(a.right < b.left || b.right < a.left || a.top < b.bottom || b.top < a.bottom);
}

}  // namespace

// ---------------------------------------------------------------------------
// Plate mapping

ColourRecord UdxMapColourToPlate(const UdxPlateChoice* choice, const ColourRecord* colour) {
  // Reduces a colour to what one plate shows of it. Plates 0 to 3 are channels of the CMYK record
  // and 4 is a spot ink; with any other number, such as the 5 that PlateChoice starts from, the
  // colour comes back as it was. A null colour gives white.
  if (!colour) return White();
  if (!choice || choice->plate < 0 || choice->plate > 4) return *colour;
  ColourRecord c = *colour;
  // Spots are converted before the plate is looked at, so a converted spot is then split like a
  // process colour. If the conversion fails, the colour stays a spot and can show only on its own
  // spot plate.
  if (c.model == CLR_MODEL_SPOT && choice->convertSpots) {
    ColourRecord process{};
    if (ClrConvertForTarget(choice->colourContext, &process, 1007, &c)) c = process;
  }
  ColourRecord out = CmykZero();
  if (choice->plate <= 3) {
    const int ch = choice->plate;
    // Registration colour prints in full on whichever process plate is asked for, so it needs no
    // conversion.
    if (c.model == CLR_MODEL_REGISTRATION) {
      out.c[ch] = 100;
    } else if (c.model != CLR_MODEL_SPOT) {
      // Only the plate's own channel is taken over, held to 100. A spot that was not converted
      // gets no ink here, and neither does a colour whose conversion fails; both end as white
      // below.
      ColourRecord cmyk{};
      if (ClrConvertForTarget(choice->colourContext, &cmyk, 1007, &c)) out.c[ch] = std::min<uint8_t>(cmyk.c[ch], 100);
    }
    // A grey display shows the plate's tint as black. For plate 1 and a colour with 60 in that
    // channel, out goes from 0, 60, 0, 0 to 0, 0, 0, 60.
    if (choice->grey) {
      const uint8_t most = std::max(std::max(out.c[0], out.c[1]), std::max(out.c[2], out.c[3]));
      out.c[0] = out.c[1] = out.c[2] = 0;
      out.c[3] = most;
    }
  } else {
    // On a spot plate a colour counts only if it is the same ink, compared by the number in its
    // first short, or if it is registration.
    const bool ofPlate = c.model == CLR_MODEL_SPOT && ClrGetShort(&c, 0) == choice->spotInk;
    const bool registration = c.model == CLR_MODEL_REGISTRATION;
    if (ofPlate || registration) {
      // Registration has no ink number of its own, so the plate's ink at full tint stands in for
      // it.
      ColourRecord ink = ofPlate ? c : ClrMakeSpot(choice->spotInk, 100);
      if (choice->grey) {
        int tint = ClrGetShort(&ink, 2);
        // The preview takes the tint of a registration colour from the record's first component,
        // while the printer uses the full 100.
        if (registration) tint = choice->preview ? c.c[0] : 100;
        // The tint is a short but the component is a byte, so it is clamped before the cast: 130
        // becomes 100, and -5 becomes 0.
        out.c[3] = static_cast<uint8_t>(std::clamp(tint, 0, 100));
      } else {
        ColourRecord cmyk{};
        if (ClrConvertForTarget(choice->colourContext, &cmyk, 1007, &ink))
          for (int i = 0; i < 4; ++i) out.c[i] = std::min<uint8_t>(cmyk.c[i], 100);
      }
    }
  }
  // A colour without ink on this plate becomes plain RGB white and not an empty colour, so the
  // object is still painted and covers what lies beneath it.
  if (!out.c[0] && !out.c[1] && !out.c[2] && !out.c[3]) return White();
  return out;
}

// Works on a copy and leaves the source record alone. Colour bitmap to texture patterns pass
// through unchanged; their ink is taken apart later, when MaskedRender separates the rendered
// tiles.
void UdxMapFillToPlate(const UdxPlateChoice* choice, const FillRecord* fill, FillRecord* out) {
  FillRecordCopy(out, fill);
  if (!fill) return;
  // Colours sit at byte offsets inside the record, so each is loaded into a real ColourRecord,
  // mapped and stored back to the same place.
  auto map = [&](int offset) {
    ColourRecord c;
    ClrRecordLoad(&c, out->bytes + offset);
    const ColourRecord m = UdxMapColourToPlate(choice, &c);
    ClrRecordStore(&m, out->bytes + offset);
  };
  switch (FillType(out)) {
    case FILL_UNIFORM: map(FILL_OFF_UNIFORM_COLOUR); break;
    case FILL_FOUNTAIN:
      // Each colour stop is mapped by itself and its position stays. The colours between the stops
      // come from blending the mapped ones, which is why QueryCapability turns some blend modes
      // down.
      for (int i = 0; i < FountainColourCount(out); ++i) map(FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i);
      break;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2:
      map(FILL_OFF_MONO_FOREGROUND);
      map(FILL_OFF_MONO_BACKGROUND);
      break;
    default: break;
  }
}

// A missing outline is written as an explicit "none", so out is valid in both cases. Apart from
// the colour, everything is copied as it is.
void UdxMapOutlineToPlate(const UdxPlateChoice* choice, const OutlineRecord* outline, OutlineRecord* out) {
  if (!outline) {
    OutlineRecordSetNone(out);
    return;
  }
  *out = *outline;
  out->colour = UdxMapColourToPlate(choice, &outline->colour);
}

int32_t UdxPatternIsBanded(int32_t width, int32_t height) {
  // Bytes of one 24-bit row, padded to a multiple of four: a width of 5 needs 15 bytes, and (120 +
  // 31) / 32 * 4 gives 16. The 64-bit type keeps large patterns from overflowing.
  const int64_t rowBytes = (static_cast<int64_t>(width) * 24 + 31) / 32 * 4;
  // A pattern of exactly the limit is still rendered whole; only a larger one goes in bands.
  return rowBytes * height > kUdxWholePatternBytes ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The shared part

UdxPlateDevice::UdxPlateDevice(UdxDeviceHandle* owner, UdxGdiParams* params, PrintJob* job)
    : UdxGdiDevice(owner, params), job_(job), engine_(job ? job->engine : nullptr) {}

UdxPlateDevice::~UdxPlateDevice() = default;

// PlateChoice and other methods read job_ without a test, so a device that fails here must not be
// drawn to.
int32_t UdxPlateDevice::IsValid() { return job_ && engine_ ? 1 : 0; }

// Gathers what the colour mapping needs for the current plate. It is built anew for each drawing
// call, because the plate may change between calls.
UdxPlateChoice UdxPlateDevice::PlateChoice() {
  UdxPlateChoice choice{};
  // 5 lies outside the range 0 to 4, so the mapping leaves colours alone unless a plate is found
  // below.
  choice.plate = 5;
  choice.colourContext = job_->colourContext ? job_->colourContext : params_->colourContext;
  choice.convertSpots = (job_->layoutOptions & PJ_LAY_SPOTTOPROCESS) ? 1 : 0;
  choice.preview = IsPreview();
  choice.grey = GreyDisplay();
  ColourRecord plate;
  // PlateColour differs between preview and printer. If it has no plate to offer, the choice stays
  // at 5 and the page is drawn in its full colours.
  if (!Separating() || !PlateColour(&plate)) return choice;
  if (plate.model == CLR_MODEL_SPOT) {
    choice.plate = 4;
    choice.spotInk = ClrGetShort(&plate, 0);
    return choice;
  }
  // A process plate is known by the first component that is exactly 100: 0, 0, 100, 0 selects
  // plate 2. If no component is 100, the choice stays at 5.
  for (int i = 0; i < 4; ++i)
    if (plate.c[i] == 100) {
      choice.plate = i;
      break;
    }
  return choice;
}

// While separating, the base device gets a style whose paint is already mapped; otherwise the call
// passes straight through.
int32_t UdxPlateDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  if (!style || !Separating()) return UdxGdiDevice::BeginTextGroup(style, transform, bounds);
  // The copies live as long as the group: the GDI device copies them too.
  const UdxPlateChoice choice = PlateChoice();
  FillRecord* fill = new (std::nothrow) FillRecord;
  OutlineRecord outline;
  if (!fill) return UDX_E_NO_MEMORY;
  UdxStyle mapped = *style;
  if (style->fill) {
    UdxMapFillToPlate(&choice, style->fill, fill);
    mapped.fill = fill;
  } else if (style->outline) {
    UdxMapOutlineToPlate(&choice, style->outline, &outline);
    mapped.outline = &outline;
  }
  const int32_t r = UdxGdiDevice::BeginTextGroup(&mapped, transform, bounds);
  // The GDI device keeps copies of its paint; its pointer to the style's
  // outline is only used for the group's copy.
  textPaint_ = *style;
  // textPaint_ holds the caller's style with pointers to the caller's own records, so it does not
  // depend on the mapped fill that is deleted here.
  delete fill;
  return r;
}

// Splits one path into up to three passes: an outline behind, the fill, an outline in front. Each
// pass gives the base device a style with a single kind of paint, and the first failure ends the
// sequence.
int32_t UdxPlateDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                 const RECT* bounds, RECT* extent) {
  // With a fill pending, the path goes to the base device whole and unmapped.
  if (!style || pendingFill_) return UdxGdiDevice::DrawPath(style, count, points, types, bounds, extent);
  const bool mapping = Separating() != 0;
  const UdxPlateChoice choice = mapping ? PlateChoice() : UdxPlateChoice{};
  OutlineRecord outlineCopy;
  const OutlineRecord* outline = style->outline;
  // From here on a null pointer means no outline, so the two tests of OUTLINE_BEHIND need not look
  // at OUTLINE_NONE again.
  if (outline && (outline->flags & OUTLINE_NONE)) outline = nullptr;
  if (outline && mapping) {
    UdxMapOutlineToPlate(&choice, outline, &outlineCopy);
    outline = &outlineCopy;
  }
  UdxStyle pass{};
  // 1. An outline drawn behind the fill.
  if (outline && (outline->flags & OUTLINE_BEHIND)) {
    pass.outline = const_cast<OutlineRecord*>(outline);
    const int32_t r = UdxGdiDevice::DrawPath(&pass, count, points, types, bounds, extent);
    if (r) return r;
    // pass is used again for the fill, so the outline must be taken out or it would be drawn a
    // second time over the fill.
    pass.outline = nullptr;
  }
  // 2. The fill.
  if (style->fill && FillType(style->fill) != FILL_NONE) {
    // The fill is copied even when no plate is chosen, so the code below can treat both cases
    // alike.
    FillRecord* fill = new (std::nothrow) FillRecord;
    if (!fill) return UDX_E_NO_MEMORY;
    if (mapping)
      UdxMapFillToPlate(&choice, style->fill, fill);
    else
      FillRecordCopy(fill, style->fill);
    const int type = FillType(fill);
    int32_t r = UDX_OK;
    // Fills outside the range from mono bitmap to texture go to the base device. Those inside are
    // tiled here, except that a preview in mode 4 leaves out the types from colour bitmap up and
    // reports success.
    if (type < FILL_MONOBITMAP1 || type > FILL_TEXTURE) {
      pass.fill = fill;
      r = UdxGdiDevice::DrawPath(&pass, count, points, types, bounds, extent);
      pass.fill = nullptr;
    } else if (!(type >= FILL_COLORBITMAP && IsPreview() && job_->previewMode == 4)) {
      UdxDevice* back = owner_ ? owner_->GetBackEnd() : this;
      if (!back) back = this;
      UdxClipRegion region = UdxPathRegion(count, points, types);
      // Clipping to the path is tried first. If it succeeds, the tiles are drawn with a count of 0
      // and need no mask; if not, the path itself is passed on and MaskedRender builds a mask from
      // it.
      const bool clipped = back->AddClipRegion(&region, 1, 0) == UDX_OK;
      if (type <= FILL_MONOBITMAP2) {
        const UdxTileCell cell = UdxTileCellFromFill(fill);
        ColourRecord fg, bg;
        ClrRecordLoad(&fg, fill->bytes + FILL_OFF_MONO_FOREGROUND);
        ClrRecordLoad(&bg, fill->bytes + FILL_OFF_MONO_BACKGROUND);
        // The fill keeps its DIB in handle memory; the tiles are read from
        // a global copy.
        const HmHandle pattern = static_cast<HmHandle>(FillGetI32(fill, FILL_OFF_CONTENTS));
        // A pattern without contents has size 0. The chain of tests below then leaves copy null,
        // and the fill reports that memory is short.
        const DWORD size = pattern ? HmGetSize(pattern) : 0;
        const void* bits = size ? HmLock(pattern, 0) : nullptr;
        HGLOBAL dib = bits ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
        void* copy = dib ? GlobalLock(dib) : nullptr;
        if (copy) {
          std::memcpy(copy, bits, size);
          GlobalUnlock(dib);
        }
        // The handle is unlocked before any tile is drawn, whether or not the global copy was
        // made.
        if (bits) HmUnlock(pattern);
        if (copy)
          r = FillPathBitmap(dib, &cell, clipped ? 0 : count, points, types, &fg, &bg, bounds);
        else
          r = UDX_E_NO_MEMORY;
        if (dib) GlobalFree(dib);
      } else {
        // On the printer the nested flag makes IsVisible answer 1, so drawing inside the pattern
        // is not culled against the page band. The old value is put back afterwards, as this
        // device may itself be nested.
        const int32_t wasNested = params_->nested;
        if (!IsPreview()) params_->nested = 1;
        r = PatternFill(fill, clipped ? 0 : count, points, types, bounds);
        params_->nested = wasNested;
      }
      // Runs after a failed fill too, because a region left behind would clip whatever is drawn
      // next.
      if (clipped) back->RemoveLastClipRegion();
    }
    delete fill;
    if (r) return r;
  }
  // 3. An outline in front.
  if (outline && !(outline->flags & OUTLINE_BEHIND)) {
    pass.outline = const_cast<OutlineRecord*>(outline);
    return UdxGdiDevice::DrawPath(&pass, count, points, types, bounds, extent);
  }
  return UDX_OK;
}

// True for a fountain with blend mode 1 or 2. A null argument or another type of fill gives false.
bool UdxPlateDevice::RainbowFountain(const void* argument) const {
  if (!argument) return false;
  const FillRecord* fill = static_cast<const FillRecord*>(argument);
  if (FillType(fill) != FILL_FOUNTAIN) return false;
  const int mode = FillGetI16(fill, FOUNT_OFF_BLEND);
  return mode == 1 || mode == 2;
}

int32_t UdxPlateDevice::QueryCapability(int32_t capability, const void* argument) {
  // Mapping changes only the listed stops and not the way between them, so while separating these
  // blend modes are reported as unsupported.
  if (capability == UDX_CAP_FILL && Separating() && RainbowFountain(argument)) return 0;
  return UdxGdiDevice::QueryCapability(capability, argument);
}

// The four calls that take a bare colour follow one scheme: without separation or without a colour
// they pass straight through, otherwise the base device gets a mapped copy that lives on the stack
// for the length of the call.
int32_t UdxPlateDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (!Separating() || !colour) return UdxGdiDevice::FillPolygons(points, count, colour);
  const UdxPlateChoice choice = PlateChoice();
  const ColourRecord c = UdxMapColourToPlate(&choice, colour);
  return UdxGdiDevice::FillPolygons(points, count, &c);
}

int32_t UdxPlateDevice::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (!Separating() || !colour) return UdxGdiDevice::StrokePolyline(points, count, colour);
  const UdxPlateChoice choice = PlateChoice();
  const ColourRecord c = UdxMapColourToPlate(&choice, colour);
  return UdxGdiDevice::StrokePolyline(points, count, &c);
}

int32_t UdxPlateDevice::FillPathColour(const POINT* points, const BYTE* types, int32_t count,
                                       const ColourRecord* colour) {
  if (!Separating() || !colour) return UdxGdiDevice::FillPathColour(points, types, count, colour);
  const UdxPlateChoice choice = PlateChoice();
  const ColourRecord c = UdxMapColourToPlate(&choice, colour);
  return UdxGdiDevice::FillPathColour(points, types, count, &c);
}

int32_t UdxPlateDevice::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                         const ColourRecord* colour) {
  if (!Separating() || !colour) return UdxGdiDevice::StrokePathColour(points, types, count, colour);
  const UdxPlateChoice choice = PlateChoice();
  const ColourRecord c = UdxMapColourToPlate(&choice, colour);
  return UdxGdiDevice::StrokePathColour(points, types, count, &c);
}

// ---------------------------------------------------------------------------
// Images

ImageObject* UdxPlateDevice::SeparateImage(ImageObject* image, int32_t* result, bool* unchanged) {
  *result = UDX_OK;
  *unchanged = false;
  // The outcome has three forms: a new image that the caller must release, null with unchanged
  // set, meaning draw the original, or null with a result. Null with UDX_OK means that the image
  // has no ink on this plate.
  const int32_t plate = ImagePlate();
  RasterImage* main = ImgGetImage(image);
  if (!main) {
    *result = UDX_E_FAILED;
    return nullptr;
  }
  const int type = RasterImageType(main);
  if (type == RASTER_GREY || type == RASTER_MONO) {
    // One ink: the black plate's.
    *unchanged = plate == 3;
    return nullptr;
  }
  RasterRect box{};
  RasterImageBounds(main, &box);
  // The bounds include both edges, so left 0 and right 99 make a width of 100.
  const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
  const uint32_t xr = main->header ? main->header->xResolution : 0, yr = main->header ? main->header->yResolution : 0;
  if (w <= 0 || h <= 0) {
    *result = UDX_E_FAILED;
    return nullptr;
  }
  RasterBitmap* done = nullptr;
  bool ok = true;
  if (plate >= 4) {
    // Nothing of the image prints on a spot plate: white (no ink).
    done = RasterCreateBitmap(RASTER_RGB, w, h, xr, yr);
    // All bytes at 0xFF make white in RGB.
    ok = done && RasterFillBits(done, 0xFF);
  } else {
    RasterBitmap* cmyk = RasterCreateBitmap(RASTER_CMYK, w, h, xr, yr);
    ok = cmyk != nullptr;
    if (ok && type == RASTER_CMYK) {
      // A CMYK image is read directly, which keeps its channels as they are. The other types are
      // read as RGB first and then converted.
      ok = RasterImageReadRect(cmyk, 0, 0, w, h, main, box.left, box.bottom);
    } else if (ok) {
      RasterBitmap* rgb = RasterCreateBitmap(RASTER_RGB, w, h, xr, yr);
      ok = rgb && RasterImageReadRect(rgb, 0, 0, w, h, main, box.left, box.bottom) &&
           RasterConvertBitmap(nullptr, cmyk, 0, 0, rgb, 0, 0, w, h);
      if (rgb) RasterFreeBitmap(rgb);
    }
    // The plate's channel is lifted out into a grey bitmap, which is either the result itself or
    // the source for the insertion below.
    RasterBitmap* grey = ok ? RasterCreateBitmap(RASTER_GREY, w, h, xr, yr) : nullptr;
    ok = ok && grey && RasterExtractChannel(nullptr, grey, 0, 0, w, h, cmyk, 0, 0, plate);
    if (ok && GreyDisplay()) {
      done = grey;
      // done owns the bitmap now; clearing grey keeps the clean-up from freeing it.
      grey = nullptr;
    } else if (ok) {
      // The plate's channel alone in an otherwise empty CMYK picture.
      ok = RasterFillBits(cmyk, 0) && RasterInsertChannel(nullptr, cmyk, 0, 0, w, h, grey, 0, 0, plate);
      // The printer gets the single channel converted to RGB, while the preview keeps the CMYK
      // bitmap.
      if (ok && !IsPreview()) {
        RasterBitmap* rgb = RasterCreateBitmap(RASTER_RGB, w, h, xr, yr);
        ok = rgb && RasterConvertBitmap(nullptr, rgb, 0, 0, cmyk, 0, 0, w, h);
        done = rgb;
      } else if (ok) {
        done = cmyk;
        // Ownership passes to done, as with grey above, so the clean-up skips it.
        cmyk = nullptr;
      }
    }
    if (grey) RasterFreeBitmap(grey);
    if (cmyk) RasterFreeBitmap(cmyk);
  }
  ImageObject* out = ok && done ? ImgCreateFromBitmap(done) : nullptr;
  // The bitmap is freed whether or not an image could be made from it; only the image goes back to
  // the caller.
  if (done) RasterFreeBitmap(done);
  if (!out) *result = UDX_E_FAILED;
  return out;
}

// While separating, kinds 0 to 2 keep their pixels and have the colours of their style mapped.
// Kinds 3 to 5 keep the style and have their pixels separated.
int32_t UdxPlateDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                   const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  if (!Separating()) return UdxGdiDevice::DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  // A missing image or an unknown kind draws nothing and is not an error.
  if (!image || kind < 0 || kind > 5) return UDX_OK;
  if (kind <= 2) {
    // A null style becomes an empty one, so the two tests below find neither fill nor outline.
    UdxStyle mapped = style ? *style : UdxStyle{};
    const UdxPlateChoice choice = PlateChoice();
    FillRecord* fill = new (std::nothrow) FillRecord;
    OutlineRecord outline;
    if (!fill) return UDX_E_NO_MEMORY;
    if (mapped.fill) {
      UdxMapFillToPlate(&choice, mapped.fill, fill);
      mapped.fill = fill;
    }
    if (mapped.outline) {
      UdxMapOutlineToPlate(&choice, mapped.outline, &outline);
      mapped.outline = &outline;
    }
    const int32_t r = UdxGdiDevice::DrawBitmap(&mapped, image, kind, imageRect, transform, crop, render, extra);
    delete fill;
    return r;
  }
  // The printer skips images on a spot plate. The preview goes on, and SeparateImage gives it a
  // white image to paint.
  if (!IsPreview() && ImagePlate() == 4) return UDX_OK;
  int32_t result = UDX_OK;
  bool unchanged = false;
  ImageObject* separated = SeparateImage(image, &result, &unchanged);
  if (unchanged) return UdxGdiDevice::DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  // Reached for a failure and also for a grey or mono image on a plate other than black, where
  // result is UDX_OK and nothing is drawn.
  if (!separated) return result;
  // The separated image is passed as kind 5 whatever the original kind was, because its pixel type
  // may have changed.
  const int32_t r = UdxGdiDevice::DrawBitmap(style, separated, 5, imageRect, transform, crop, render, extra);
  ImgRelease(separated);
  return r;
}

void UdxPlateDevice::RectPixels(ImageObject*, const RECT* rect, int32_t* width, int32_t* height) {
  // Three corners: the left-top, the right-top and the left-bottom.
  const POINT in[3] = {{rect->left, rect->top}, {rect->right, rect->top}, {rect->left, rect->bottom}};
  POINT out[3];
  // Each side is then measured as |dx| + |dy|. That is exact for quarter turns: an edge that
  // becomes (0, 50) gives 50. For a slanted edge it is larger than the length: (30, 40) gives 70
  // and not 50.
  ToDevice(3, in, out);
  *width = std::abs(out[1].x - out[0].x) + std::abs(out[1].y - out[0].y);
  *height = std::abs(out[2].y - out[0].y) + std::abs(out[2].x - out[0].x);
}

// The common end of both DrawBitmapRect calls: it builds a mask from the path if there is one,
// then renders the image into rect in two colours, separated or as it is.
int32_t UdxPlateDevice::MaskedRender(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                                     const ColourRecord* foreground, const ColourRecord* background, const RECT* rect,
                                     bool mapped) {
  if (!image || !rect) return UDX_OK;
  RasterImage* mask = nullptr;
  RasterBitmap* maskBitmap = nullptr;
  // A count of 0 means no mask, as when DrawPath has already set the path as a clip region.
  if (count > 0) {
    int32_t w = 0, h = 0;
    RectPixels(image, rect, &w, &h);
    // A rectangle smaller than a pixel still needs a mask of at least one pixel each way.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // The mask has the size of the rectangle in device pixels, so the path's edge is as fine as
    // the output.
    maskBitmap = UdxPathToMaskBitmap(w, h, count, points, types, rect);
    mask = maskBitmap ? RasterImageCreateLike(maskBitmap, w, h) : nullptr;
    if (!mask || !RasterImageWriteRect(mask, 0, 0, w, h, maskBitmap, 0, 0)) {
      if (mask) RasterImageFree(mask);
      if (maskBitmap) UdxFreeMaskBitmap(maskBitmap);
      return UDX_E_NO_MEMORY;
    }
  }
  XfMatrix identity;
  // rect already says where the image goes, so no further transform is applied.
  XfSetIdentity(&identity);
  ImageOutputTarget target = TargetOf(params_);
  const RasterRect place = AsRaster(*rect);
  int32_t result = UDX_OK;
  // One colour is enough to choose this branch. The image then serves as a two-colour pattern and
  // is not separated, since the plate is already in the colours.
  if (foreground || background) {
    const UdxPlateChoice choice = PlateChoice();
    FillRecord* fills = new (std::nothrow) FillRecord[2];
    if (!fills) {
      result = UDX_E_NO_MEMORY;
    } else {
      FillRecord* fg = nullptr;
      FillRecord* bg = nullptr;
      if (foreground) {
        // mapped is false for colours that UdxMapFillToPlate has already treated. A second mapping
        // could lose them: on plate 1 in grey, a tint of 60 has moved to the black channel, and
        // another look at channel 1 would find 0 and give white.
        const ColourRecord c = mapped && Separating() ? UdxMapColourToPlate(&choice, foreground) : *foreground;
        UniformOf(&fills[0], &c);
        fg = &fills[0];
      }
      if (background) {
        const ColourRecord c = mapped && Separating() ? UdxMapColourToPlate(&choice, background) : *background;
        UniformOf(&fills[1], &c);
        // A colour that was not given stays a null pointer, so the renderer can tell it from a
        // white one.
        bg = &fills[1];
      }
      ImgRenderToDCMasked(&target, image, &place, &identity, &place, 0, bg, fg, mask);
      delete[] fills;
    }
  } else if (Separating()) {
    bool unchanged = false;
    // A null image that is not marked unchanged draws nothing; result then says whether that was a
    // failure or just a lack of ink.
    ImageObject* separated = SeparateImage(image, &result, &unchanged);
    if (unchanged)
      ImgRenderToDCMasked(&target, image, &place, &identity, &place, 0, nullptr, nullptr, mask);
    else if (separated)
      ImgRenderToDCMasked(&target, separated, &place, &identity, &place, 0, nullptr, nullptr, mask);
    if (separated) ImgRelease(separated);
  } else {
    ImgRenderToDCMasked(&target, image, &place, &identity, &place, 0, nullptr, nullptr, mask);
  }
  if (mask) RasterImageFree(mask);
  // The bitmap came from UdxPathToMaskBitmap and goes back through the matching free call.
  if (maskBitmap) UdxFreeMaskBitmap(maskBitmap);
  return result;
}

int32_t UdxPlateDevice::DrawBitmapRect(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                                       const ColourRecord* foreground, const ColourRecord* background,
                                       const RECT* rect) {
  return MaskedRender(image, count, points, types, foreground, background, rect, true);
}

// For colours that are already mapped to the plate, as DrawTiled passes them on from
// FillPathBitmap.
int32_t UdxPlateDevice::DrawBitmapRectEx(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                                         const ColourRecord* foreground, const ColourRecord* background,
                                         const RECT* rect) {
  return MaskedRender(image, count, points, types, foreground, background, rect, false);
}

// Draws the image once per tile of the cell that meets the bounds, stopping at
// the first failure; the image is released either way.
int32_t UdxPlateDevice::DrawTiled(ImageObject* image, const UdxTileCell* cell, int32_t count, const POINT* points,
                                  const BYTE* types, const ColourRecord* foreground,
                                  const ColourRecord* background, const RECT* bounds, bool maskedTwoColour) {
  // A null image takes the same way out as a failed iterator, so callers can pass the result of
  // ImgCreateFromBitmap without testing it.
  UdxTileIterator* tiles = image ? UdxTileIteratorCreate(cell, this, bounds, 0) : nullptr;
  if (!tiles) {
    if (image) ImgRelease(image);
    return UDX_E_NO_MEMORY;
  }
  int32_t r = UDX_OK;
  RECT tile;
  while (r == UDX_OK && UdxTileIteratorNext(tiles, &tile))
    r = maskedTwoColour ? DrawBitmapRectEx(image, count, points, types, foreground, background, &tile)
                        : DrawBitmapRect(image, count, points, types, foreground, background, &tile);
  UdxTileIteratorFree(tiles);
  ImgRelease(image);
  return r;
}

// Fills with a two-colour pattern given as a DIB. The handle stays the caller's, and DrawPath
// frees it once the call returns.
int32_t UdxPlateDevice::FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points,
                                       const BYTE* types, const ColourRecord* foreground,
                                       const ColourRecord* background, const RECT* bounds) {
  if (!cell || !bounds) return UDX_OK;
  RasterBitmap* mono = UdxDibToMonoBitmap(static_cast<HGLOBAL>(dib));
  ImageObject* image = mono ? ImgCreateFromBitmap(mono) : nullptr;
  // The bitmap is freed once the image is made. If either step failed, image is null and DrawTiled
  // reports it.
  if (mono) RasterFreeBitmap(mono);
  return DrawTiled(image, cell, count, points, types, foreground, background, bounds, true);
}

// The bitmap stays the caller's; only the image made from it here is released, by DrawTiled.
int32_t UdxPlateDevice::DrawRasterBitmap(RasterBitmap* bitmap, const UdxTileCell* cell, int32_t count,
                                         const POINT* points, const BYTE* types, const RECT* bounds, int32_t) {
  if (!bitmap || !cell || !bounds) return UDX_OK;
  return DrawTiled(ImgCreateFromBitmap(bitmap), cell, count, points, types, nullptr, nullptr, bounds, false);
}

// ---------------------------------------------------------------------------
// Pattern contents

int32_t UdxPlateDevice::RenderCell(uintptr_t contents, int32_t width, int32_t height, const RECT* logical,
                                   RasterBitmap** out) {
  *out = nullptr;
  // Draws the pattern contents into a bitmap through a raster device of its own. On success the
  // caller owns the bitmap in out; on failure out stays null.
  UdxRasterParams* rp = new (std::nothrow) UdxRasterParams{};
  if (!rp) return UDX_E_NO_MEMORY;
  rp->create = 1;
  rp->kind = 4;
  rp->width = width;
  rp->height = height;
  rp->left = logical->left;
  rp->top = logical->top;
  rp->right = logical->right;
  rp->bottom = logical->bottom;
  rp->fountainSteps = GetFountainSteps();
  rp->limitWord = params_->miterLimit;
  rp->player = savedPlayer_;
  UdxDeviceHandle* sub = UdxCreateDevice(UDX_DEVICE_RASTER, rp);
  int32_t r = UDX_E_NO_MEMORY;
  if (sub) {
    // The state must be handed over before the contents are drawn. A result other than 0 counts as
    // a failure, and the contents are then not drawn.
    const int32_t inherited = owner_ ? owner_->InheritState(sub) : 0;
    if (inherited == 0 && sub->DrawPatternContents(contents)) r = UDX_OK;
    // rp is the device's parameter record, so the device goes first and rp is deleted only after
    // the bitmap has been taken from it.
    UdxDestroyDevice(sub);
    if (r == UDX_OK) {
      *out = rp->bitmap;
    } else if (rp->bitmap) {
      RasterFreeBitmap(rp->bitmap);
    }
  }
  delete rp;
  // A rendering that reports success without leaving a bitmap is turned into an error, so callers
  // may rely on out after UDX_OK.
  if (r == UDX_OK && !*out) r = UDX_E_NO_MEMORY;
  return r;
}

// Fills with a pattern that must be drawn first. The cell is rendered at device size, whole if it
// is small enough and otherwise band by band, and then laid over the bounds.
int32_t UdxPlateDevice::PatternFill(const FillRecord* fill, int32_t count, const POINT* points, const BYTE* types,
                                    const RECT* bounds) {
  const int type = FillType(fill);
  if (type < FILL_COLORBITMAP || type > FILL_TEXTURE) return UDX_E_STATE;
  if (!bounds) return UDX_OK;
  UdxTileCell cell = UdxTileCellFromFill(fill);
  int32_t single = 0;
  if (type == FILL_TEXTURE) {
    // A texture is not repeated: one cell covers the bounds with 10 units to spare each way.
    // Bounds of left 0, top 50, right 100, bottom 0 give a cell of 110 by 60 and the rectangle 0,
    // 50, 110, -10.
    cell = UdxTileCell{bounds->right - bounds->left + 10, bounds->top - bounds->bottom + 10, 0, 0, 0, 0};
    single = 1;
  }
  const RECT cellRect = type == FILL_TEXTURE ? RECT{bounds->left, bounds->top, bounds->left + cell.width,
                                                    bounds->top - cell.height}
                                             : CellRect(fill, cell);
  // The cast through uint32_t keeps a value with its top bit set from being sign-extended where
  // uintptr_t is wider.
  const uintptr_t contents = static_cast<uintptr_t>(static_cast<uint32_t>(FillGetI32(fill, FILL_OFF_CONTENTS)));
  const POINT in[3] = {{0, 0}, {cell.width, 0}, {0, cell.height}};
  POINT px[3];
  ToDevice(3, in, px);
  // The cell's size in pixels, measured like RectPixels and never below 1, so a tiny cell can
  // still be rendered.
  const int32_t w = std::max<int32_t>(1, std::abs(px[1].x - px[0].x) + std::abs(px[1].y - px[0].y));
  const int32_t h = std::max<int32_t>(1, std::abs(px[2].y - px[0].y) + std::abs(px[2].x - px[0].x));
  if (!UdxPatternIsBanded(w, h)) {
    RasterBitmap* bitmap = nullptr;
    int32_t r = RenderCell(contents, w, h, &cellRect, &bitmap);
    if (r) return r;
    ++wholePatterns;
    UdxDevice* target = owner_ ? static_cast<UdxDevice*>(owner_) : this;
    // Every way out from here on passes the matching pop below; the return after a failed
    // RenderCell comes before the push.
    target->PushColourEffect(nullptr);
    if (single) {
      ImageObject* image = ImgCreateFromBitmap(bitmap);
      // The texture is drawn once into its own rectangle, so no tile iterator is needed.
      r = image ? DrawBitmapRect(image, count, points, types, nullptr, nullptr, &cellRect) : UDX_E_NO_MEMORY;
      if (image) ImgRelease(image);
    } else {
      r = DrawRasterBitmap(bitmap, &cell, count, points, types, bounds, 0);
    }
    target->PopColourEffects(1);
    RasterFreeBitmap(bitmap);
    return r;
  }
  UdxBandIterator* bands = UdxBandIteratorCreate(w, h, 24, &cellRect, &cellRect);
  if (!bands) return UDX_E_FAILED;
  UdxDevice* target = owner_ ? static_cast<UdxDevice*>(owner_) : this;
  // From here on errors leave the loops by break or by r and do not return, so that the pop and
  // the release of the band iterator still run.
  target->PushColourEffect(nullptr);
  int32_t r = UDX_OK;
  RECT bandLogical, bandRows;
  // Each band is rendered, laid over all the tiles and released before the next one, so only one
  // band of the cell is in memory at a time.
  while (r == UDX_OK && UdxBandIteratorNext(bands, &bandLogical, &bandRows)) {
    RasterBitmap* bitmap = nullptr;
    // The rows include both ends: top 99 and bottom 0 make a band of 100 rows.
    r = RenderCell(contents, w, bandRows.top - bandRows.bottom + 1, &bandLogical, &bitmap);
    if (r) break;
    ++patternBands;
    ImageObject* image = ImgCreateFromBitmap(bitmap);
    RasterFreeBitmap(bitmap);
    if (!image) {
      r = UDX_E_NO_MEMORY;
      break;
    }
    // The tile iterator runs through once, so each band needs a new one.
    UdxTileIterator* tiles = UdxTileIteratorCreate(&cell, this, bounds, single);
    if (!tiles) {
      ImgRelease(image);
      r = UDX_E_NO_MEMORY;
      break;
    }
    RECT tile;
    while (r == UDX_OK && UdxTileIteratorNext(tiles, &tile)) {
      RECT placed;
      // Carries the band's place within the cell over to this tile. If the band is the upper half
      // of the cell, and the tile runs from top 300 to bottom 200, the band is placed from 300 to
      // 250.
      UdxMapRect(&cellRect, &bandLogical, &tile, &placed);
      r = DrawBitmapRect(image, count, points, types, nullptr, nullptr, &placed);
    }
    UdxTileIteratorFree(tiles);
    ImgRelease(image);
  }
  target->PopColourEffects(1);
  UdxBandIteratorFree(bands);
  return r;
}

// ---------------------------------------------------------------------------
// Nested renderings

int32_t UdxPlateDevice::RenderNested(void* target, uintptr_t argument) {
  // The nested device works on copies of the job and the parameters, so the changes below do not
  // reach the page that is being drawn.
  PrintJob* job = new (std::nothrow) PrintJob(*job_);
  UdxGdiParams* params = new (std::nothrow) UdxGdiParams(*params_);
  int32_t result = 0;
  if (job && params) {
    params->surface = static_cast<DrawSurface*>(target);
    params->player = savedPlayer_;
    // For a nested print device this switches off the culling in IsVisible, as its target is not
    // the page band.
    params->nested = 1;
    params->clipDevice = nullptr;
    UdxPrintParams record{job, params};
    // NestedRecord picks what the device type expects: the printer takes the record, the preview
    // takes the job with the copied parameters attached.
    UdxDeviceHandle* handle = UdxCreateDevice(NestedType(), NestedRecord(job, params, &record));
    if (handle) {
      if (owner_) owner_->InheritState(handle);
      if (savedPlayer_.renderNested) result = savedPlayer_.renderNested(handle, argument, savedPlayer_.context);
      // The device refers to the copied job and parameters, so it must be gone before they are
      // deleted. If it could not be created, the result stays 0.
      UdxDestroyDevice(handle);
    }
  }
  delete params;
  delete job;
  return result;
}

// ---------------------------------------------------------------------------
// The preview

namespace {
// The job's own device parameters go before those of the engine. Nested previews rely on this
// order, because their copied job still points to the same engine.
UdxGdiParams* JobParams(PrintJob* job) {
  if (!job) return nullptr;
  if (job->deviceParameters) return job->deviceParameters;
  return job->engine ? &job->engine->params : nullptr;
}
}  // namespace

UdxPreviewDevice::UdxPreviewDevice(UdxDeviceHandle* owner, PrintJob* job)
    : UdxPlateDevice(owner, JobParams(job), job) {
  const uint32_t second = job->layoutOptions;
  const bool together = (second & 0x40) != 0;
  // Plates are shown in colour if the layout asks for colour images without bit 0x40, or if that
  // bit is set and the preview plate is 100. Otherwise greyPlates_ keeps its initial value.
  if (((second & PJ_LAY_COLOURIMAGES) && !together) || (together && job->previewPlate == 100)) greyPlates_ = 0;
}

// The preview mode doubles as the plate number for images: 0 to 3 pick a channel, and from 4 on
// SeparateImage gives white for an image that is neither grey nor mono.
int32_t UdxPreviewDevice::ImagePlate() { return job_->previewMode; }

bool UdxPreviewDevice::PlateColour(ColourRecord* out) {
  if (!engine_ || !engine_->plateList) return false;
  PlateList* list = static_cast<PlateList*>(HmLock(engine_->plateList, 0));
  if (!list) return false;
  const int index = job_->previewPlate;
  const bool there = index >= 0 && index < list->count;
  // The colour is copied out while the list is still locked, since the pointer must not be used
  // after HmUnlock. An index outside the list gives false, and PlateChoice then leaves colours
  // unmapped.
  if (there) *out = list->plates[index].colour;
  HmUnlock(engine_->plateList);
  return there;
}

int32_t UdxPreviewDevice::NestedType() const { return UDX_DEVICE_PREVIEW; }

void* UdxPreviewDevice::NestedRecord(PrintJob* job, UdxGdiParams* params, UdxPrintParams*) {
  // JobParams will find these parameters first, which is how the preview device gets the nested
  // surface.
  job->deviceParameters = params;
  return job;
}

// ---------------------------------------------------------------------------
// The printer

UdxPrintDevice::UdxPrintDevice(UdxDeviceHandle* owner, const UdxPrintParams* record)
    : UdxPlateDevice(owner, record->params, record->job) {
  // Culling is given up for some layout options and for any layout that is not plain. SetCharStyle
  // reads the same flag to choose outline text.
  noCulling_ = ((job_->layoutOptions & 0x42A) || !PrintJobIsPlainLayout(job_)) ? 1 : 0;
}

int32_t UdxPrintDevice::Separating() const { return (job_->jobOptions & PJ_JOB_SEPARATIONS) ? 1 : 0; }

int32_t UdxPrintDevice::ImagePlate() { return PsGetCurrentPlate(job_, engine_); }

bool UdxPrintDevice::PlateColour(ColourRecord* out) {
  if (!engine_) return false;
  *out = engine_->plateColour;
  // out is written even when the answer is false, so a caller must test the result before using
  // the colour.
  return out->model != CLR_MODEL_NONE;
}

// Plates print in grey unless the job asks for separations in colour.
int32_t UdxPrintDevice::GreyDisplay() { return (job_->jobOptions & PJ_JOB_SEPCOLOUR) ? 0 : 1; }

int32_t UdxPrintDevice::NestedType() const { return UDX_DEVICE_PRINT; }

void* UdxPrintDevice::NestedRecord(PrintJob*, UdxGdiParams*, UdxPrintParams* record) { return record; }

// bandRect is in the same units as the bounds, and an object that only touches the band is kept.
// The base device has the last word on the rest; missing bounds count as invisible.
int32_t UdxPrintDevice::IsVisible(const RECT* bounds) {
  if (params_->nested || noCulling_) return 1;
  if (!bounds) return 0;
  if (!MeetOrTouch(*bounds, params_->bandRect)) return 0;
  return UdxGdiDevice::IsVisible(bounds);
}

int32_t UdxPrintDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  // Set before the base call, so that a SetCharStyle within the group already sees whether the
  // transform is skewed.
  skew_ = transform && XfHasSkew(transform) ? 1 : 0;
  return UdxPlateDevice::BeginTextGroup(style, transform, bounds);
}

int32_t UdxPrintDevice::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                     int32_t angle) {
  // The base call comes first, so that settings_.font is looked at only after the new style has
  // been set.
  const int32_t r = UdxGdiDevice::SetCharStyle(style, face, styleWord, size, angle);
  // Text that is skewed or turned, or in a page without culling, is drawn as outlines. This call
  // only sets the flag and never takes it back.
  if (noCulling_ || skew_ || angle != 0)
    params_->outlineText = 1;
  else if (((job_->outputOptions & 0x800000) || pendingFill_) && settings_.font)
    FmClearFontFlag(settings_.font);
  return r;
}

int32_t UdxPrintDevice::QueryCapability(int32_t capability, const void* argument) {
  if (capability == UDX_CAP_TEXT_FILLS) return (job_->outputOptions & 0x400000) ? 1 : 0;
  return UdxPlateDevice::QueryCapability(capability, argument);
}

int32_t UdxPrintDevice::FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points,
                                       const BYTE* types, const ColourRecord* foreground,
                                       const ColourRecord* background, const RECT* bounds) {
  if (count > 0 && points && types && background) {
    // The background under the whole path first; the tiles then add only
    // their foreground.
    FillRecord* fill = new (std::nothrow) FillRecord;
    if (!fill) return UDX_E_NO_MEMORY;
    UniformOf(fill, background);
    GduFillPath(params_, count, points, types, fill, nullptr);
    delete fill;
    // With the background gone, the tiles are rendered in the foreground alone and do not paint
    // over each other's background. When the path is already a clip region, count is 0 and the
    // tiles carry the background themselves.
    background = nullptr;
  }
  return UdxPlateDevice::FillPathBitmap(dib, cell, count, points, types, foreground, background, bounds);
}

// Takes the size from the mapping that the image output itself uses, and not from transformed
// corners, so mask and image match in pixels. box starts at zero, and MaskedRender raises a size
// of 0 to 1.
void UdxPrintDevice::RectPixels(ImageObject* image, const RECT* rect, int32_t* width, int32_t* height) {
  XfMatrix identity;
  XfSetIdentity(&identity);
  const RasterRect place = AsRaster(*rect);
  RasterRect box{};
  ImgSetDCMapping(params_->surface, image, &place, &identity, &place, &box);
  *width = std::abs(box.right - box.left);
  *height = std::abs(box.bottom - box.top);
}

int32_t UdxPrintDevice::SetViewMapping(const UdxViewMapping* mapping) {
  // The page rectangle keeps its place on the page.
  RECT& page = params_->bandRect;
  POINT corners[2] = {{page.left, page.top}, {page.right, page.bottom}};
  // The corners go to device units under the old mapping and come back under the new one, so the
  // order of these three calls matters. An edge at 100 units that lies on pixel 50 becomes 50 if
  // the new mapping is one unit per pixel.
  ToDevice(2, corners, corners);
  const int32_t r = UdxGdiDevice::SetViewMapping(mapping);
  FromDevice(2, corners, corners);
  page = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return r;
}

// ---------------------------------------------------------------------------
// The factory

UdxDevice* UdxCreatePrintDevice(int32_t type, UdxDeviceHandle* owner, void* params) {
  // params is untyped and its meaning depends on the type: a PrintJob for the preview, a
  // UdxPrintParams for the printer. Unusable input, an unknown type or a lack of memory gives
  // null.
  if (!params) return nullptr;
  if (type == UDX_DEVICE_PREVIEW) {
    PrintJob* job = static_cast<PrintJob*>(params);
    // The preview's constructor passes these parameters on to its base, so a job without any is
    // refused here.
    if (!JobParams(job)) return nullptr;
    return new (std::nothrow) UdxPreviewDevice(owner, job);
  }
  if (type == UDX_DEVICE_PRINT) {
    const UdxPrintParams* record = static_cast<const UdxPrintParams*>(params);
    if (!record->job || !record->params) return nullptr;
    return new (std::nothrow) UdxPrintDevice(owner, record);
  }
  return nullptr;
}

namespace {
// The miter limit of a print or preview chain: the limit word of the job's
// own device parameters (for the print device, not those of its record).
int32_t JobMiterLimit(int32_t type, void* params) {
  // The cast must follow the same rule as the factory, since both get the same untyped pointer.
  PrintJob* job = type == UDX_DEVICE_PRINT ? static_cast<UdxPrintParams*>(params)->job : static_cast<PrintJob*>(params);
  const UdxGdiParams* p = JobParams(job);
  // The fixed value stands in for a job that has no parameters of its own and no engine.
  return p ? p->miterLimit : 45000000;
}
}  // namespace

// Both types share one factory and one limit reader, which tell them apart by the type argument; a
// new type needs a case in each of them.
void PmRegisterPrintDevices() {
  UdxRegisterBackEnd(UDX_DEVICE_PREVIEW, &UdxCreatePrintDevice);
  UdxRegisterBackEnd(UDX_DEVICE_PRINT, &UdxCreatePrintDevice);
  UdxRegisterMiterLimitReader(UDX_DEVICE_PREVIEW, &JobMiterLimit);
  UdxRegisterMiterLimitReader(UDX_DEVICE_PRINT, &JobMiterLimit);
}
