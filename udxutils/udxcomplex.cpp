// The complex-object filter's path road: fills and outlines that the
// device behind cannot draw, emulated with what it can.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fontman/fontman.h"
#include "gdiutils/gdupath.h"
#include "platform/kernel/globalmem.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"
#include "udxutils/udxstroke.h"
#include "udxutils/udxtext.h"

// Turns a tile size given in percent of the bounds into an absolute one: a cell width of 25 in
// bounds 2000 wide becomes 500. Returns 0 with out untouched when the fill is no tiled type or its
// size is already absolute. The range test relies on the numeric order of the fill type constants.
int32_t UdxComplexObjectFilter::ResolveRelativeTile(const FillRecord* fill, FillRecord* out, const RECT* bounds) {
  if (!fill || !out || !bounds) return 0;
  int type = FillType(fill);
  if (type < FILL_MONOBITMAP1 || type > FILL_VECTOR) return 0;
  if (!(fill->bytes[FILL_OFF_TILE_FLAGS] & UDX_TILE_RELATIVE)) return 0;
  FillRecordCopy(out, fill);
  // Subtracting in double keeps far apart edges from overflowing, and fabs makes the order of the
  // two edges irrelevant.
  double w = std::fabs((double(bounds->right) - bounds->left) * FillGetI32(fill, FILL_OFF_CELL_WIDTH) * 0.01);
  double h = std::fabs((double(bounds->top) - bounds->bottom) * FillGetI32(fill, FILL_OFF_CELL_HEIGHT) * 0.01);
  // Capped before the cast, because converting a double beyond the int32_t range is undefined.
  FillSetI32(out, FILL_OFF_CELL_WIDTH, static_cast<int32_t>(std::min(w, 2147483647.0)));
  FillSetI32(out, FILL_OFF_CELL_HEIGHT, static_cast<int32_t>(std::min(h, 2147483647.0)));
  // The size is absolute now; with the flag left on, a later reader would scale it by the bounds
  // again.
  out->bytes[FILL_OFF_TILE_FLAGS] &= static_cast<uint8_t>(~UDX_TILE_RELATIVE);
  return 1;
}

// UdxStrokeOutline reports success as nonzero while the drawing calls here use 0 for it, so the
// result is turned round. A missing or switched off outline counts as success.
int32_t UdxComplexObjectFilter::StrokeOutline(int32_t count, const POINT* points, const BYTE* types,
                                              const OutlineRecord* outline) {
  if (!outline || (outline->flags & OUTLINE_NONE)) return 0;
  return UdxStrokeOutline(this, types, points, count, outline, 1, miterLimit_) ? 0 : UDX_E_FAILED;
}

// The fallback when a pattern cannot be confined to the path or the PostScript bridge fails: the
// shape stays visible as an even mid grey.
int32_t UdxComplexObjectFilter::FillGrey(int32_t count, const POINT* points, const BYTE* types) {
  ColourRecord grey{};
  grey.model = CLR_MODEL_RGB;
  grey.paletteType = 5;
  grey.c[0] = grey.c[1] = grey.c[2] = 128;
  return next_->FillPathColour(points, types, count, &grey);
}

// Fills by fill type, mostly by clipping the device to the path and then painting something larger
// through that clip. Returns 0 for success, otherwise an error that DrawPath hands straight to its
// caller.
int32_t UdxComplexObjectFilter::FillPath(int32_t count, const POINT* points, const BYTE* types,
                                         const FillRecord* fill, const RECT* bounds) {
  UdxClipRegion clip = UdxPathRegion(count, points, types);
  // Without bounds from the caller the box of the points is used; with no points either, it stays
  // all zero.
  RECT b{};
  if (bounds)
    b = *bounds;
  else if (count > 0)
    UdxPointsBounds(points, count, &b);
  switch (FillType(fill)) {
    case FILL_UNIFORM: {
      ColourRecord colour;
      ClrRecordLoad(&colour, fill->bytes + FILL_OFF_UNIFORM_COLOUR);
      // A device that fills paths in plain colour gets the path itself. Any other gets the path as
      // a clip and then a box over its bounds, which leaves the same shape painted.
      if (next_->QueryCapability(UDX_CAP_FILL_PATH_COLOUR, nullptr))
        return next_->FillPathColour(points, types, count, &colour);
      int32_t r = next_->AddClipRegion(&clip, 1, 1);
      if (r != 0) return r;
      POINT box[5];
      BYTE boxTypes[5];
      UdxRectToPath(b.left, b.top, b.right, b.bottom, box, boxTypes);
      r = next_->FillPathColour(box, boxTypes, 5, &colour);
      // The clip comes off whether or not the box was drawn, or it would go on cutting later
      // drawing.
      RemoveLastClipRegion();
      return r;
    }
    case FILL_FOUNTAIN: {
      int32_t r = next_->AddClipRegion(&clip, 1, 1);
      if (r != 0) return r;
      int kind = FillGetI16(fill, FOUNT_OFF_SUBTYPE);
      int32_t ok = 1;
      // A subtype outside this range draws nothing and still returns success, since ok starts at
      // 1.
      if (kind >= FOUNTAIN_LINEAR && kind <= FOUNTAIN_SQUARE)
        ok = UdxDrawFountainBands(next_, &b, fill, GetFountainSteps(), points, count);
      RemoveLastClipRegion();
      return ok ? 0 : UDX_E_FAILED;
    }
    case FILL_POSTSCRIPT: {
      // The clip is added only if the device can clip to paths. If it cannot, or refuses this one,
      // nothing was added and the code goes directly to the grey fill.
      if (next_->QueryCapability(UDX_CAP_PATH_CLIP, nullptr) && next_->AddClipRegion(&clip, 1, 1) == 0) {
        UdxDevice* target = owner_ ? static_cast<UdxDevice*>(owner_) : next_;
        int32_t ok = UdxPsFillBridge(target, fill, &b);
        RemoveLastClipRegion();
        // When the bridge fails, control drops out of this block with the clip already removed,
        // and the path is filled grey instead.
        if (ok) return 0;
      }
      return FillGrey(count, points, types);
    }
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2: {
      // Without path clipping a pattern would spill over the path's edge, so grey is used.
      if (!next_->QueryCapability(UDX_CAP_PATH_CLIP, nullptr)) return FillGrey(count, points, types);
      UdxTileCell cell = UdxTileCellFromFill(fill);
      ColourRecord fg, bg;
      ClrRecordLoad(&fg, fill->bytes + FILL_OFF_MONO_FOREGROUND);
      ClrRecordLoad(&bg, fill->bytes + FILL_OFF_MONO_BACKGROUND);
      // The fill keeps its DIB in handle memory; devices take DIBs in
      // global memory blocks: a copy is handed on for the call.
      const HmHandle pattern = static_cast<HmHandle>(FillGetI32(fill, FILL_OFF_CONTENTS));
      // Each step runs only if the one before it gave something, so a null copy at the end stands
      // for every failure: no handle, zero size, a failed lock or no memory.
      const DWORD size = pattern ? HmGetSize(pattern) : 0;
      const void* bits = size ? HmLock(pattern, 0) : nullptr;
      HGLOBAL dib = bits ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
      void* copy = dib ? GlobalLock(dib) : nullptr;
      if (copy) {
        std::memcpy(copy, bits, size);
        GlobalUnlock(dib);
      }
      // Unlocked as soon as the bytes are copied, and on the failure road too, where bits may be
      // locked although no copy was made.
      if (bits) HmUnlock(pattern);
      if (!copy) {
        // Reached when the block was allocated but could not be locked.
        if (dib) GlobalFree(dib);
        return UDX_E_FAILED;
      }
      const int32_t r = next_->FillPathBitmap(dib, &cell, count, points, types, &fg, &bg, &b);
      // The block still belongs to this method and is freed whatever the device returned.
      GlobalFree(dib);
      return r;
    }
    case FILL_COLORBITMAP:
    case FILL_VECTOR:
    case FILL_TEXTURE:
      if (!next_->QueryCapability(UDX_CAP_PATH_CLIP, nullptr)) return FillGrey(count, points, types);
      return UdxRenderPatternContents(next_, owner_ ? static_cast<UdxDevice*>(owner_) : next_, fill, count, points,
                                      types, &b);
    // Other fill types paint nothing and count as success.
    default:
      return 0;
  }
}

// Passes the path on when the device can do both fill and outline. If it lacks either one, both
// are emulated here inside one group, so the device's own version of the other is not used.
int32_t UdxComplexObjectFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points,
                                         const BYTE* types, const RECT* bounds, RECT* extent) {
  if (!style) return next_->DrawPath(style, count, points, types, bounds, extent);
  auto resolved = std::make_unique<FillRecord>();
  const bool haveResolved = ResolveRelativeTile(style->fill, resolved.get(), bounds) != 0;
  // A part that the style does not have counts as supported, so it cannot force emulation by
  // itself.
  const int32_t fillOk = style->fill ? next_->QueryCapability(UDX_CAP_FILL, style->fill) : 1;
  const int32_t outlineOk = style->outline ? next_->QueryCapability(UDX_CAP_OUTLINE, style->outline) : 1;
  if (fillOk && outlineOk) {
    // The device can draw the tile but not a relative size. It gets a shallow copy of the style
    // whose fill points at the resolved record, which lives until this method returns.
    if (haveResolved && !next_->QueryCapability(UDX_CAP_RELATIVE_TILES, style->fill)) {
      UdxStyle copy = *style;
      copy.fill = resolved.get();
      return next_->DrawPath(&copy, count, points, types, bounds, extent);
    }
    return next_->DrawPath(style, count, points, types, bounds, extent);
  }
  // The emulation below works with the absolute tile size whenever there is one.
  const FillRecord* fill = haveResolved ? resolved.get() : style->fill;
  const OutlineRecord* outline = style->outline;
  const bool drawn = outline && !(outline->flags & OUTLINE_NONE);
  // An outline behind the fill must be stroked first, so that the fill covers its inner half;
  // otherwise it is stroked last and lies on top.
  const bool behind = drawn && (outline->flags & OUTLINE_BEHIND);
  int32_t r = BeginGroup();
  if (r != 0) return r;
  if (behind && (r = StrokeOutline(count, points, types, outline)) != 0) return r;
  // An open path has no inside to fill, so it gets its outline only.
  if (fill && FillType(fill) != FILL_NONE && GduPathHasClosedSubpath(types, count) &&
      (r = FillPath(count, points, types, fill, bounds)) != 0)
    return r;
  if (drawn && !behind && (r = StrokeOutline(count, points, types, outline)) != 0) return r;
  return EndGroup();
}

int32_t UdxComplexObjectFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                                              int32_t height, int32_t radius, int32_t rotation, const RECT* bounds,
                                              RECT* extent) {
  return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxComplexObjectFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                                            int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie,
                                            int32_t rotation, const RECT* bounds, RECT* extent) {
  return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds,
                              extent);
}

// ---- text ----

UdxComplexObjectFilter::~UdxComplexObjectFilter() = default;

// Returns true when the filter has to draw the text itself. One unmet need is enough, so the tests
// leave early and false is reached only when the device passed them all.
bool UdxComplexObjectFilter::NeedsTextEmulation(const FillRecord* fill, const OutlineRecord* outline,
                                                const XfMatrix* transform, const UdxLens* lens) {
  const bool transformed = next_->QueryCapability(UDX_CAP_TRANSFORMED_TEXT, transform) != 0;
  const bool textFills = next_->QueryCapability(UDX_CAP_TEXT_FILLS, nullptr) != 0;
  const bool outlines = next_->QueryCapability(UDX_CAP_OUTLINES, nullptr) != 0;
  if (!transformed && !textFills && !outlines) return true;
  // A lens forces emulation whatever the device reports.
  if (lens) return true;
  if (fill) {
    switch (FillType(fill)) {
      case FILL_UNIFORM:
        // A plain colour needs no text fill support, only that the device can draw text under this
        // transform.
        if (!transformed) return true;
        break;
      case FILL_FOUNTAIN:
      case FILL_TEXTURE:
        if (!textFills || !next_->QueryCapability(UDX_CAP_FILL, fill)) return true;
        break;
      case FILL_POSTSCRIPT:
        if (!next_->QueryCapability(UDX_CAP_FILL, fill)) return true;
        break;
      case FILL_MONOBITMAP1:
      case FILL_MONOBITMAP2:
      case FILL_COLORBITMAP:
      case FILL_VECTOR:
        if (!textFills || !next_->QueryCapability(UDX_CAP_FILL, fill)) return true;
        // Relative tiles are a need of their own: a device may accept the fill type and still not
        // the percent sizes.
        if ((fill->bytes[FILL_OFF_TILE_FLAGS] & UDX_TILE_RELATIVE) &&
            !next_->QueryCapability(UDX_CAP_RELATIVE_TILES, nullptr))
          return true;
        break;
      default: break;
    }
  }
  // Outlined text stays with the device only if it has outlines and this one is not thick by
  // UdxOutlineIsThick.
  if (outline && !(outline->flags & OUTLINE_NONE) && (!outlines || UdxOutlineIsThick(next_, -1, outline)))
    return true;
  return false;
}

// Decides for the group whether the device draws the text (native_) or this filter does. text_
// must be started first, because the decision reads its style and, when no transform is passed,
// its matrix.
int32_t UdxComplexObjectFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  text_.BeginGroup(style, transform, bounds);
  forwarded_ = 0;
  native_ = NeedsTextEmulation(text_.Style().fill, text_.Style().outline, transform ? transform : &text_.Transform(),
                               text_.Style().lens)
                ? 0
                : 1;
  if (native_) {
    next_->BeginTextGroup(style, transform, bounds);
    // Remembers that the device has an open group. native_ cannot serve for this, because
    // SetCharStyle may clear it before the group ends.
    forwarded_ = 1;
  }
  return 0;
}

// Can move a group from the device to emulation, but not back: once native_ is 0 it stays so until
// another BeginTextGroup.
int32_t UdxComplexObjectFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                             int32_t angle) {
  text_.SetSettings(face, styleWord, size, angle);
  const OutlineRecord* outline = style ? style->outline : nullptr;
  // The fill is the group's, the outline this character's. No lens is passed since a group with
  // one was already made non-native at its start.
  if (native_ && NeedsTextEmulation(text_.Style().fill, outline, &text_.Transform(), nullptr)) native_ = 0;
  if (native_) return next_->SetCharStyle(style, face, styleWord, size, angle);
  // Emulation needs the font selected from the settings stored above.
  text_.SelectFont(next_);
  return 0;
}

int32_t UdxComplexObjectFilter::DrawChar(uint32_t code, const POINT* position) {
  uint16_t c = static_cast<uint16_t>(code);
  return DrawChars(1, &c, position);
}

// Three roads: the device draws the run itself, the device draws it by way of the case style for
// want of glyph runs, or text_ emulates it.
int32_t UdxComplexObjectFilter::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (!text_.Style().fill && !text_.Style().outline) return 0;
  if (native_) {
    if (next_->QueryCapability(UDX_CAP_GLYPH_RUNS, nullptr)) return next_->DrawChars(count, codes, positions);
    UdxTextStyle ts = text_.CaseStyle();
    return UdxDrawCharsCased(next_, &ts, codes, count, positions, text_.Settings().angle, &text_.Style())
               ? 0
               : UDX_E_FAILED;
  }
  return text_.Draw(this, next_, count, codes, positions);
}

// Judged from its own arguments alone, not from the state of an open text group.
int32_t UdxComplexObjectFilter::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                             int32_t angle, const XfMatrix* transform, const POINT* positions,
                                             const uint16_t* codes, int32_t count, const RECT* bounds) {
  if (!NeedsTextEmulation(style ? style->fill : nullptr, style ? style->outline : nullptr, transform, nullptr))
    return next_->DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds);
  return UdxDrawWideTextAsCalls(this, style, face, styleWord, size, angle, transform, positions, codes, count,
                                bounds);
}

int32_t UdxComplexObjectFilter::EndTextGroup() {
  text_.ReleaseFont();
  native_ = 0;
  // Tests forwarded_ and not native_, so that a group begun on the device is closed there even if
  // it changed to emulation half way.
  if (forwarded_) next_->EndTextGroup();
  forwarded_ = 0;
  return 0;
}
