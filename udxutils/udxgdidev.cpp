// The GDI device and its simple and unculled variants.
#include "udxutils/udxgdidev.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "color/clrdevice.h"
#include "color/clrhooks.h"
#include "fontman/fontman.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdudc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/surface.h"
#include "udxutils/gduglyphs.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxnodes.h"
#include "udxutils/udxtext.h"

namespace {

// Null when the record has no surface, so callers test the result before making raw GDI calls.
HDC Dc(const UdxGdiParams* p) { return p->surface ? p->surface->hdc : nullptr; }

// The second test is a closed numeric range, so it holds only while the fill constants from
// FILL_MONOBITMAP1 to FILL_TEXTURE stay in unbroken order. A null fill counts as not complex.
bool IsComplexFill(const FillRecord* fill) {
  if (!fill) return false;
  const int t = FillType(fill);
  return t == FILL_FOUNTAIN || (t >= FILL_MONOBITMAP1 && t <= FILL_TEXTURE);
}

// The whole record is cleared first, so a null colour leaves zero bytes rather than stale ones.
// The colour sits at byte 4, the same place the simple device's DrawChar loads it from.
void UniformFill(FillRecord* fill, const ColourRecord* colour) {
  std::memset(fill->bytes, 0, sizeof fill->bytes);
  FillSetI16(fill, FILL_OFF_TYPE, FILL_UNIFORM);
  if (colour) ClrRecordStore(colour, fill->bytes + 4);
}

// The picture output reports progress with a 32-bit user value, too small
// for the record's pointer: the record drawing a picture is kept here for
// the output's call (pictures are drawn on the user-interface thread, one
// at a time; a nested drawing puts the outer record back when it ends).
UdxGdiParams* gProgressParams = nullptr;

// Ignores its argument and finds the record through gProgressParams. With no record set, or no
// callback in it, the answer is 0.
int ParamsProgress(int32_t) {
  UdxGdiParams* p = gProgressParams;
  return p && p->progress ? p->progress(p->progressData) : 0;
}

// Copying is forbidden because a second destructor would put the saved record back at the wrong
// moment.
class ProgressScope {
 public:
  explicit ProgressScope(UdxGdiParams* p) : saved_(gProgressParams) { gProgressParams = p; }
  ~ProgressScope() { gProgressParams = saved_; }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  UdxGdiParams* saved_;
};

// The callback is installed only when the record has one. It reaches the record through
// gProgressParams, so callers keep a ProgressScope alive across the output call.
ImageOutputTarget Target(UdxGdiParams* p) {
  ImageOutputTarget t{};
  t.renderTarget = p;
  t.surface = p->surface;
  t.paletteContext = p->colourContext;
  if (p->progress) t.progress = ParamsProgress;
  return t;
}

RasterRect AsRaster(const RECT& r) { return RasterRect{r.left, r.top, r.right, r.bottom}; }

// One-colour images (kinds 0-2) take the style's fill as the foreground
// and, with an outline, a uniform fill of its colour as the background;
// other kinds neither.
struct ImageFills {
  // background points into this very object, so the ImageFills must outlive the output call and
  // must not be copied. foreground is borrowed from the style.
  FillRecord backgroundFill;
  FillRecord* foreground = nullptr;
  FillRecord* background = nullptr;
  ImageFills(const UdxStyle* style, int32_t kind) {
    if (kind > 2 || !style) return;
    foreground = style->fill;
    if (style->outline) {
      UniformFill(&backgroundFill, &style->outline->colour);
      background = &backgroundFill;
    }
  }
};

}  // namespace

// The device works directly in the caller's record and changes some of its fields, so the record
// must outlive the device. The destructor puts back the player and the fill mode.
UdxGdiDevice::UdxGdiDevice(UdxDeviceHandle* owner, UdxGdiParams* params) : UdxDriver(owner), params_(params) {
  // Left empty here and filled in by DrawPath on first use, from the owner's back end.
  params_->clipDevice = nullptr;
  // Must be taken before InitProcedurePlayer overwrites the record's player. From here on
  // savedPlayer_ is the caller's player, and the record's own one leads to TileContents.
  savedPlayer_ = params_->player;
  InitProcedurePlayer(&params_->player);
  params_->player.fillContents = &UdxGdiDevice::TileContents;
  substitute_ = new (std::nothrow) FillRecord;
  if (substitute_) {
    const ColourRecord black = ClrMakeRgb(0, 0, 0);
    UniformFill(substitute_, &black);
  }
  XfSetIdentity(&textTransform_);
  // Read before RestorePolyFillMode, which writes this value back into the record and sets the
  // context from it.
  recordFillMode_ = params_->polyFillMode;
  RestorePolyFillMode();
  savedPrecision_ = GduSetPrecision(0);
}

UdxGdiDevice::~UdxGdiDevice() {
  // Clip regions still selected are taken back, so the caller's context
  // leaves as it came.
  while (!clipStack_.empty()) ClearClipping();
  GduSetPrecision(savedPrecision_);
  params_->player = savedPlayer_;
  params_->polyFillMode = recordFillMode_;
  // EndTextGroup sets the handle to 0 after releasing it, so a font is released here only if a
  // group was left open or a style was set outside one.
  if (settings_.font) FmReleaseFont(settings_.font);
  delete substitute_;
}

UdxDevice* UdxGdiDevice::CloneOnto(UdxDevice* target) { return target; }

// Two tests: the surface's own answer first, then a comparison with the clip box. A yes from the
// first is final; a no is still checked against the box.
int32_t UdxSurfaceIsVisible(DrawSurface* surface, const RECT* b) {
  if (!b || !surface) return 0;
  if (SurfRectVisible(surface, b)) return 1;
  RECT clip;
  SurfGetClipBox(surface, &clip);
  // Rectangles have y growing upwards, so top is the larger value. The comparisons are strict, so
  // touching edges count as visible: with a clip right edge of 100, a shape starting at 100 is
  // kept and one starting at 101 is dropped.
  if (clip.right < b->left || clip.top < b->bottom || b->top < clip.bottom || b->right < clip.left) return 0;
  return 1;
}

// The window extent goes in before the viewport extent, the order GDI needs in isotropic mode,
// where it adjusts the viewport to the window already set.
int32_t UdxSurfaceSetViewMapping(DrawSurface* surface, const UdxViewMapping* m) {
  if (!m || !surface) return 0;
  SurfSetWindowOrg(surface, m->windowOrgX, m->windowOrgY, nullptr);
  SurfSetWindowExt(surface, m->windowExtX, m->windowExtY, nullptr);
  SurfSetViewportOrg(surface, m->viewportOrgX, m->viewportOrgY, nullptr);
  SurfSetViewportExt(surface, m->viewportExtX, m->viewportExtY, nullptr);
  return 1;
}

// Returns 0 and leaves the output untouched if either pointer is null. The values are stored by
// position, so the order of the fields in UdxViewMapping matters here.
int32_t UdxSurfaceGetViewMapping(DrawSurface* surface, UdxViewMapping* m) {
  if (!m || !surface) return 0;
  POINT wo, vo;
  SIZE we, ve;
  SurfGetWindowOrg(surface, &wo);
  SurfGetWindowExt(surface, &we);
  SurfGetViewportOrg(surface, &vo);
  SurfGetViewportExt(surface, &ve);
  *m = UdxViewMapping{wo.x, wo.y, we.cx, we.cy, vo.x, vo.y, ve.cx, ve.cy};
  return 1;
}

int32_t UdxGdiDevice::IsVisible(const RECT* b) { return UdxSurfaceIsVisible(params_->surface, b); }

// Keeps the caller's fill and outline pointers without copying the records, so they must stay
// valid while text is drawn. BeginTextGroup, by contrast, takes copies.
int32_t UdxGdiDevice::SetTextPaint(const UdxStyle* style) {
  textPaint_ = style ? *style : UdxStyle{};
  textFill_ = textPaint_.fill;
  textOutline_ = textPaint_.outline;
  return UDX_OK;
}

// Sets up the paint, transform and bounds that SetCharStyle and DrawChars use until EndTextGroup.
// It has to come before SetCharStyle, which selects the font with this transform.
int32_t UdxGdiDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  textPaint_ = style ? *style : UdxStyle{};
  if (transform)
    textTransform_ = *transform;
  else
    XfSetIdentity(&textTransform_);
  // Kept for the whole group: the opening and closing GduFillRect calls must get the same
  // rectangle, and DrawGlyphs gets it too.
  textBounds_ = bounds ? *bounds : RECT{};
  if (textPaint_.fill) {
    // Filled or outlined, never both.
    FillRecordCopy(&textFillCopy_, textPaint_.fill);
    // Points at the device's own copy, so the group's fill does not depend on the caller's record
    // staying alive.
    textFill_ = &textFillCopy_;
    textOutline_ = nullptr;
    // For a complex fill the glyphs are drawn with the plain black substitute, and the real fill
    // waits in pending_. The last argument of GduFillRect is 1 here and 0 in EndTextGroup, which
    // marks the two halves of one operation.
    if (IsComplexFill(textFill_) && substitute_) {
      pending_ = &textFillCopy_;
      textFill_ = substitute_;
      pendingFill_ = 1;
      GduFillRect(params_, &textBounds_, pending_, 1);
    }
  } else {
    textFill_ = nullptr;
    if (textPaint_.outline) {
      textOutlineCopy_ = *textPaint_.outline;
      textOutline_ = &textOutlineCopy_;
    } else {
      textOutline_ = nullptr;
    }
  }
  return UDX_OK;
}

int32_t UdxGdiDevice::EndTextGroup() {
  // Completes what BeginTextGroup opened, with the same bounds and fill. Without this call the
  // pending fill would stay open and DrawPath would go on replacing every fill with the
  // substitute.
  if (pendingFill_) {
    GduFillRect(params_, &textBounds_, pending_, 0);
    pending_ = nullptr;
    pendingFill_ = 0;
  }
  // SetCharStyle only ever raises this flag, so once set it holds for all later styles of the
  // group and is lowered here.
  params_->outlineText = 0;
  if (settings_.font) FmReleaseFont(settings_.font);
  // Cleared so that neither the next SetCharStyle nor the destructor releases the same font again.
  settings_.font = 0;
  return UDX_OK;
}

// Stores the character settings and selects the font for the drawing calls that follow. The device
// holds at most one font, so the previous one is released first.
int32_t UdxGdiDevice::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                   int32_t angle) {
  HDC dc = Dc(params_);
  const int tech = dc ? GetDeviceCaps(dc, TECHNOLOGY) : 0;
  const bool printer = tech == 11 || tech == DT_RASPRINTER;
  // Text goes as outlines when it has a fill and either the style carries an outline whose lowest
  // flag bit is clear, or a complex fill is pending on a printer. Text without a fill never raises
  // the flag here.
  if (textFill_ && ((style && style->outline && !(style->outline->flags & 1)) || (pendingFill_ && printer)))
    params_->outlineText = 1;
  settings_.face = face;
  settings_.styleWord = styleWord;
  settings_.size = size;
  settings_.angle = angle;
  if (settings_.font) FmReleaseFont(settings_.font);
  // On a metafile context the font is chosen without a surface. The text transform is part of the
  // choice, so a later change of transform needs a new SetCharStyle.
  settings_.font = FmSelectFace(tech == DT_METAFILE ? nullptr : params_->surface, face, styleWord, size,
                                &textTransform_, angle, settings_.fontFlags);
  return UDX_OK;
}

int32_t UdxGdiDevice::DrawChar(uint32_t code, const POINT* position) {
  // Only the low 16 bits survive: 0x10041 is drawn as 0x0041.
  const uint16_t c = static_cast<uint16_t>(code);
  return DrawChars(1, &c, position);
}

int32_t UdxGdiDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (count <= 0) return UDX_OK;
  if (!codes || !positions) return UDX_E_FAILED;
  // Text below the record's size limit takes the greeking road and never reaches GduDrawGlyphs.
  if (UdxIsSmallText(this, &settings_, &textTransform_, params_->smallTextLimit)) {
    const UdxTextStyle ts{settings_.face, settings_.size, settings_.styleWord};
    const UdxStyle paint{textFill_, const_cast<OutlineRecord*>(textOutline_), nullptr, 0, 0};
    UdxGreekText(this, settings_.font, &ts, codes, count, positions, &textTransform_, &paint);
    return UDX_OK;
  }
  std::vector<int32_t> angles;
  try {
    // The glyph renderer takes one angle for each glyph, so the single angle of the style is
    // repeated count times. An allocation failure becomes an error code instead of an exception
    // leaving the device.
    angles.assign(static_cast<size_t>(count), settings_.angle);
  } catch (const std::bad_alloc&) {
    return UDX_E_NO_MEMORY;
  }
  GduDrawGlyphs(params_, settings_.font, &settings_, codes, count, positions, &textTransform_, angles.data(),
                textFill_, textOutline_, 0, &textBounds_, nullptr);
  return UDX_OK;
}

int32_t UdxGdiDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                               const RECT* bounds, RECT* extent) {
  // Looked up once and then kept in the record. RenderNested clears it in its copy, so that a
  // nested device finds its own back end.
  if (!params_->clipDevice && owner_) params_->clipDevice = owner_->GetBackEnd();
  FillRecord* fill = style ? style->fill : nullptr;
  const OutlineRecord* outline = style ? style->outline : nullptr;
  if (pendingFill_) {
    // Part of the text clip of the group's complex fill.
    fill = substitute_;
    outline = nullptr;
  }
  if (!GduDrawPath(params_, count, points, types, fill, outline, 0, bounds, extent)) return UDX_E_FAILED;
  return UDX_OK;
}

int32_t UdxGdiDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                 const XfMatrix* transform, const RECT* crop, int32_t render, int32_t) {
  // An absent image or rectangle, or a kind outside 0 to 5, draws nothing and still reports
  // success.
  if (!image || !imageRect || kind < 0 || kind > 5) return UDX_OK;
  ImageFills fills(style, kind);
  ImageOutputTarget target = Target(params_);
  const RasterRect placement = AsRaster(*imageRect);
  // Without a crop the whole image rectangle serves as one.
  const RasterRect cropRect = AsRaster(crop ? *crop : *imageRect);
  ProgressScope progress(params_);
  ImgRenderToDC(&target, image, &placement, transform, &cropRect, render, fills.background, fills.foreground);
  return UDX_OK;
}

int32_t UdxGdiDevice::DrawPrimitive(const UdxStyle* style, ImageObject* image, int32_t kind, int32_t count,
                                    const POINT* points, const BYTE* types, const RECT* imageRect, const RECT* crop,
                                    const XfMatrix* transform, int32_t) {
  // Follows the same road as DrawBitmap, but hands the path on to the output as well and passes 0
  // where DrawBitmap passes its render argument.
  if (!image || !imageRect || kind < 0 || kind > 5) return UDX_OK;
  ImageFills fills(style, kind);
  ImageOutputTarget target = Target(params_);
  const RasterRect placement = AsRaster(*imageRect);
  const RasterRect cropRect = AsRaster(crop ? *crop : *imageRect);
  ProgressScope progress(params_);
  ImgRenderToDCEx(&target, image, &placement, transform, &cropRect, 0, fills.background, fills.foreground, nullptr,
                  points, types, count, 1);
  return UDX_OK;
}

// Sizes the two scratch buffers once and keeps them for the device's life. SetClipPath and
// StrokePathColour share them, so each must use up its result before the other runs. After a
// failure a later call tries again for whichever buffer is still empty.
int32_t UdxGdiDevice::EnsureWorkBuffers() {
  try {
    if (pointBuffer_.empty()) pointBuffer_.resize(kUdxPolygonTotal);
    // Room for every polygon the conversion can give (it bounds only the
    // points), so a clip path of many polygons never writes past it.
    if (countBuffer_.empty()) countBuffer_.resize(kUdxPolygonCounts);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int32_t UdxGdiDevice::SetClipPath(const UdxClipRegion* region) {
  if (!EnsureWorkBuffers()) return UDX_E_NO_MEMORY;
  if (!region) return UDX_E_CLIP;
  int32_t points = 0, polygons = 0;
  if (region->kind == UDX_CLIP_PATH) {
    UdxPolygonOutput out{pointBuffer_.data(), countBuffer_.data(), 0, 0, nullptr, 0};
    if (region->count <= 0 || !region->points || !region->types) return UDX_OK;
    // Curves are flattened into the scratch buffers: points in one run, and the number of points
    // of each polygon in countBuffer_.
    UdxPathToPolygons(this, region->types, region->points, region->count, params_->flattenLevel, &out);
    if (out.polygonCount <= 0 || out.pointCount <= 0) return UDX_OK;
    points = out.pointCount;
    polygons = out.polygonCount;
  } else if (region->kind == UDX_CLIP_RECT) {
    BYTE types[5];
    // A rectangle becomes one polygon of five points, the four corners and the closing point. The
    // types array is filled only because the helper writes it; the clip selection works from
    // points and counts.
    UdxRectToPath(region->left, region->top, region->right, region->bottom, pointBuffer_.data(), types);
    points = 5;
    polygons = 1;
    countBuffer_[0] = 5;
  } else {
    return UDX_E_CLIP;
  }
  const int selected = GduSelectClipPath(params_, pointBuffer_.data(), points, polygons, countBuffer_.data());
  if (!selected) return UDX_E_CLIP;
  // The value is kept because GduClearClipPath needs it to undo this selection.
  clipStack_.push_back(selected);
  return UDX_OK;
}

// Undoes the latest selection only, last in first out. Calling it with nothing selected is
// harmless, and each call removes one entry, which is what ends the destructor's loop.
int32_t UdxGdiDevice::ClearClipping() {
  if (clipStack_.empty()) return UDX_OK;
  GduClearClipPath(params_, clipStack_.back());
  clipStack_.pop_back();
  return UDX_OK;
}

// Answers yes unless a capability is listed as refused, so an unknown number counts as supported.
// The simple device does the opposite.
int32_t UdxGdiDevice::QueryCapability(int32_t capability, const void* argument) {
  switch (capability) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 13:
    case 14:
    case 22: return 0;
    case 5: {
      if (!argument) return 0;
      const FillRecord* fill = static_cast<const FillRecord*>(argument);
      // A PostScript fill is accepted only while the record's postScriptFill is 0; every other
      // fill type is accepted.
      if (FillType(fill) == FILL_POSTSCRIPT) return params_->postScriptFill == 0 ? 1 : 0;
      return 1;
    }
    default: return 1;
  }
}

// With no surface there is no mapping, so the points are passed on unchanged. FromDevice does the
// same.
void UdxGdiDevice::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  if (count <= 0) return;
  if (!params_->surface) {
    std::copy(logical, logical + count, device);
    return;
  }
  SurfLPtoDPClamped(params_->surface, logical, device, count);
}

void UdxGdiDevice::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  if (count <= 0) return;
  if (!params_->surface) {
    std::copy(device, device + count, logical);
    return;
  }
  SurfDPtoLP(params_->surface, device, logical, count);
}

// Moves the point so that its distance from the origin is a whole number of device units, then
// places it relative to the origin snapped to the device grid.
int32_t UdxGdiDevice::RoundToDeviceUnits(const POINT* origin, POINT* point) {
  if (!origin || !point || !params_->surface) return 1;
  SIZE we, ve;
  SurfGetWindowExt(params_->surface, &we);
  SurfGetViewportExt(params_->surface, &ve);
  auto axis = [](int64_t d, int64_t w, int64_t v) -> int64_t {
    // A zero extent has no usable ratio, so the distance stays as it is and nothing is divided by
    // zero.
    if (w == 0 || v == 0) return d;
    // Truncates towards zero. With a window extent of 10 to a viewport extent of 1, a distance of
    // 37 gives 3 device units and comes back as 30.
    int64_t n = static_cast<int64_t>(std::trunc(double(v) / double(w) * double(d)));
    // A distance that is not zero never collapses: at the same 10 to 1 scale, 4 would truncate to
    // 0 but becomes 1 unit, so 10 comes back. The sign follows the direction of the axis, so a
    // flipped axis keeps the point on its side.
    if (n == 0 && d != 0) n = ((d > 0) == (double(v) / double(w) > 0)) ? 1 : -1;
    return static_cast<int64_t>(std::trunc(double(w) / double(v) * double(n)));
  };
  // Widened to 64 bits before subtracting, as two far apart 32-bit coordinates could overflow. The
  // sums below are clamped back for the same reason.
  const int64_t dx = axis(int64_t{point->x} - origin->x, we.cx, ve.cx);
  const int64_t dy = axis(int64_t{point->y} - origin->y, we.cy, ve.cy);
  POINT snapped;
  ToDevice(1, origin, &snapped);
  // Converts in place, with the same point as input and output.
  FromDevice(1, &snapped, &snapped);
  auto c = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  *point = POINT{c(snapped.x + dx), c(snapped.y + dy)};
  return 1;
}

int32_t UdxGdiDevice::GetFountainSteps() { return params_->fountainSteps; }
int32_t UdxGdiDevice::GetThinLineLimit() { return 1; }

// Replaces the caller's player held in savedPlayer_, not the record's own, which must keep leading
// to TileContents. The destructor writes savedPlayer_ to the record, so the replacement outlasts
// the device. A null player makes this a plain query.
int32_t UdxGdiDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  if (oldPlayer) *oldPlayer = savedPlayer_;
  if (player) savedPlayer_ = *player;
  return 1;
}

int32_t UdxGdiDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  HDC dc = Dc(params_);
  if (!dc || !colour) return UDX_E_FAILED;
  HBRUSH brush = ClrCreateDeviceBrush(params_->colourContext, dc, colour, params_->colourMode);
  if (!brush) return UDX_E_FAILED;
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // The null pen keeps the polygon from getting an outline of its own.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const BOOL ok = count > 0 ? SurfPolygon(params_->surface, points, count) : TRUE;
  // The old objects go back before the brush is deleted, because GDI cannot properly delete an
  // object that is still selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  return ok ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxGdiDevice::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  HDC dc = Dc(params_);
  if (!dc || !colour) return UDX_E_FAILED;
  // A width of 0 gives a line one device pixel wide whatever the mapping.
  HPEN pen = CreatePen(PS_SOLID, 0, ClrToColorRef(params_->colourContext, colour, params_->colourMode == 2));
  if (!pen) return UDX_E_FAILED;
  HGDIOBJ old = SelectObject(dc, pen);
  const BOOL ok = count > 1 ? SurfPolyline(params_->surface, points, count) : TRUE;
  SelectObject(dc, old);
  DeleteObject(pen);
  return ok ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxGdiDevice::FillPathColour(const POINT* points, const BYTE* types, int32_t count,
                                     const ColourRecord* colour) {
  FillRecord* fill = new (std::nothrow) FillRecord;
  if (!fill) return UDX_E_NO_MEMORY;
  UniformFill(fill, colour);
  const int ok = GduFillPath(params_, count, points, types, fill, nullptr);
  delete fill;
  return ok ? UDX_OK : UDX_E_FAILED;
}

// Flattens and strokes one subpath at a time, so that each can be judged open or closed by itself.
int32_t UdxGdiDevice::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                       const ColourRecord* colour) {
  if (!EnsureWorkBuffers()) return UDX_E_NO_MEMORY;
  int32_t at = 0;
  while (at < count) {
    const int32_t n = UdxSubpathLength(types + at, count - at);
    // Stops on a length that makes no progress, which would otherwise loop for ever.
    if (n <= 0) break;
    // A subpath of a single point has no line to draw and is skipped.
    if (n > 1) {
      UdxPolygonOutput out{pointBuffer_.data(), countBuffer_.data(), 0, 0, nullptr, 0};
      // The flattening closes every polygon: an open subpath loses the
      // closing point.
      std::vector<BYTE> closed(types + at, types + at + n);
      closed[n - 1] |= 0x08;
      UdxPathToPolygons(this, closed.data(), points + at, n, params_->flattenLevel, &out);
      if (out.pointCount > 1) {
        const bool isClosed = points[at].x == points[at + n - 1].x && points[at].y == points[at + n - 1].y;
        // An open line A-B flattens to A, B, A, three points, and only the first two are drawn. A
        // subpath whose first and last points coincide keeps them all, closing point included.
        const int32_t r =
            StrokePolyline(pointBuffer_.data(), isClosed ? out.pointCount : out.pointCount - 1, colour);
        // The first failure ends the call; subpaths drawn before it stay on the surface.
        if (r) return r;
      }
    }
    at += n;
  }
  return UDX_OK;
}

int32_t UdxGdiDevice::DrawContents(uintptr_t contents) {
  if (!savedPlayer_.contents) return 0;
  return savedPlayer_.contents(owner_, contents, savedPlayer_.context);
}

// Calls the caller's fill player. The record's own fillContents is TileContents, which serves the
// renderer instead.
int32_t UdxGdiDevice::DrawFillContents(uintptr_t contents) {
  if (!savedPlayer_.fillContents) return 0;
  return savedPlayer_.fillContents(owner_, contents, savedPlayer_.context);
}

// Installed in the record's player by the constructor. It is static, so the device arrives as an
// untyped pointer, which must be a UdxDevice.
int32_t UdxGdiDevice::TileContents(void* fill, uintptr_t surface, void* device) {
  if (!fill || !surface || !device) return 0;
  // The renderer has mapped the tile onto the contents' rectangle: the
  // contents are drawn in their own logical units on a nested device.
  const uint32_t contents = static_cast<uint32_t>(FillGetI32(static_cast<const FillRecord*>(fill), FILL_OFF_CONTENTS));
  return static_cast<UdxDevice*>(device)->RenderNested(reinterpret_cast<DrawSurface*>(surface), contents);
}

// Draws onto another surface through a temporary device with its own copy of the record, so this
// device's record is not disturbed. Any failure to set this up gives 0.
int32_t UdxGdiDevice::RenderNested(void* target, uintptr_t argument) {
  UdxGdiParams* copy = new (std::nothrow) UdxGdiParams(*params_);
  if (!copy) return 0;
  copy->surface = static_cast<DrawSurface*>(target);
  // The copy gets the caller's player, because the nested device saves whatever it finds there as
  // its own. With the record's current player it would save TileContents as the caller's.
  copy->player = savedPlayer_;
  copy->clipDevice = nullptr;
  int32_t result = 0;
  UdxDeviceHandle* handle = UdxCreateDevice(UDX_DEVICE_GDI, copy);
  if (handle) {
    if (owner_) owner_->InheritState(handle);
    if (savedPlayer_.renderNested) result = savedPlayer_.renderNested(handle, argument, savedPlayer_.context);
    // Must come before the copy is deleted, since the device's destructor still writes to its
    // record.
    UdxDestroyDevice(handle);
  }
  delete copy;
  return result;
}

// The path renderer fills every path with the record's mode, not the
// context's: the rule goes into both, and the mode the record came with
// is what RestorePolyFillMode (and the destructor) put back.
int32_t UdxGdiDevice::SetPolyFillMode(int32_t mode) {
  // Accepts only 0 (alternate) and 1 (winding); anything else returns 0 and changes nothing.
  if (mode != 0 && mode != 1) return 0;
  params_->polyFillMode = mode == 0 ? ALTERNATE : WINDING;
  if (HDC dc = Dc(params_)) ::SetPolyFillMode(dc, params_->polyFillMode);
  return 1;
}

int32_t UdxGdiDevice::RestorePolyFillMode() {
  params_->polyFillMode = recordFillMode_;
  // The record gets its old value back exactly, while the context gets ALTERNATE for anything
  // other than WINDING.
  if (HDC dc = Dc(params_)) ::SetPolyFillMode(dc, recordFillMode_ == WINDING ? WINDING : ALTERNATE);
  return 1;
}

int32_t UdxGdiDevice::SetViewMapping(const UdxViewMapping* m) { return UdxSurfaceSetViewMapping(params_->surface, m); }
int32_t UdxGdiDevice::GetViewMapping(UdxViewMapping* m) { return UdxSurfaceGetViewMapping(params_->surface, m); }

int32_t UdxGdiDevice::SetColourEffects(const ColourEffectList*) { return 0; }
int32_t UdxGdiDevice::DriverReservedQuery(int32_t) { return 0; }
void UdxGdiDevice::DriverReservedNotify(int32_t) {}
int32_t UdxGdiDevice::DriverReservedCall(int32_t) { return UDX_E_NO_DEVICE; }

// The image road of the simple device: the largest rendition read into an
// output buffer over the crop's pixels and stretched onto the crop's
// place under an axis-aligned transform.
int32_t UdxGdiDevice::DrawBitmapSimple(const UdxStyle*, ImageObject* image, int32_t kind, const RECT* imageRect,
                                       const XfMatrix* transform, const RECT* crop) {
  XfMatrix identity;
  XfSetIdentity(&identity);
  const XfMatrix* xf = transform ? transform : &identity;
  // A rotated or skewed picture is left out and success is reported, since the stretch below can
  // only fill an upright rectangle.
  if (!XfIsAxisAligned(xf)) return UDX_OK;
  if (!image || !imageRect || kind < 0 || kind > 5) return UDX_OK;
  const RECT& r = *imageRect;
  // A rectangle of no width or height shows nothing (and would divide by
  // zero).
  if (r.right == r.left || r.top == r.bottom) return UDX_OK;
  RasterImage* rendition = ImgGetImage(image);
  if (!rendition || !rendition->header) return UDX_E_STATE;
  const int cols = rendition->header->width, rows = rendition->header->height;
  // Pixels for each logical unit. Rows are counted from the bottom edge, as y grows upwards.
  const double sx = double(cols) / (double(r.right) - r.left), sy = double(rows) / (double(r.top) - r.bottom);
  const RECT c = crop ? *crop : r;
  // Rounds outwards so that partly covered pixels are included. With 200 columns over 0 to 1000
  // the scale is 0.2: a crop from 103 to 507 gives 20.6 and 101.4, so columns 20 up to but not
  // including 102.
  int x0 = int(std::floor((double(c.left) - r.left) * sx)), x1 = int(std::ceil((double(c.right) - r.left) * sx));
  int y0 = int(std::floor((double(c.bottom) - r.bottom) * sy)), y1 = int(std::ceil((double(c.top) - r.bottom) * sy));
  // A crop that runs opposite to the image rectangle gives its ends in reverse order.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // The crop may reach outside the picture, but only existing pixels can be read. A crop wholly
  // outside leaves an empty range and ends below.
  x0 = std::clamp(x0, 0, cols);
  x1 = std::clamp(x1, 0, cols);
  y0 = std::clamp(y0, 0, rows);
  y1 = std::clamp(y1, 0, rows);
  if (x1 <= x0 || y1 <= y0) return UDX_OK;
  RasterBitmap* buffer = RasterImageCreateOutputBuffer(rendition, x1 - x0, y1 - y0);
  if (!buffer) return UDX_E_NO_MEMORY;
  if (!RasterImageReadRect(buffer, 0, 0, x1 - x0, y1 - y0, rendition, x0, y0)) {
    RasterFreeBitmap(buffer);
    return UDX_E_FAILED;
  }
  // BITMAPINFO itself declares a single colour, so this gives the header room for the full table
  // of an 8-bit picture directly behind it.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = 40;
  info.header.biWidth = buffer->width;
  // A positive height tells GDI that the rows run from the bottom up.
  info.header.biHeight = buffer->height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(buffer->bitsPerPixel);
  info.header.biSizeImage = buffer->imageSize;
  if (buffer->bitsPerPixel <= 8) {
    const int n = 1 << buffer->bitsPerPixel;
    for (int i = 0; i < n; ++i) {
      // An even grey ramp from black to white: with 4 bits there are 16 entries, so index 1 gives
      // 17 and index 15 gives 255.
      const uint8_t v = static_cast<uint8_t>(n == 2 ? i * 255 : i * 255 / (n - 1));
      info.colours[i] = RGBQUAD{v, v, v, 0};
    }
    info.header.biClrUsed = n;
  }
  POINT corners[2] = {{c.left, c.bottom}, {c.right, c.top}};
  XfTransformPointsClamped(corners, xf, 2);
  // The transform may mirror either axis, so the corners can arrive in either order; the smaller
  // value is the start and the size is never negative.
  const int dx = std::min(corners[0].x, corners[1].x), dy = std::min(corners[0].y, corners[1].y);
  const int w = corners[0].x < corners[1].x ? corners[1].x - corners[0].x : corners[0].x - corners[1].x;
  const int h = corners[0].y < corners[1].y ? corners[1].y - corners[0].y : corners[0].y - corners[1].y;
  HDC dc = Dc(params_);
  HGDIOBJ oldBrush = nullptr;
  if (kind <= 2 && dc) oldBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
  // Bottom-up rows: the picture's bottom lands on the smaller y.
  SurfStretchDIBits(params_->surface, dx, dy + h, w, -h, 0, 0, buffer->width, buffer->height, buffer->bits,
                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  if (oldBrush) SelectObject(dc, oldBrush);
  RasterFreeBitmap(buffer);
  return UDX_OK;
}

// The simple device.

int32_t UdxGdiSimpleDevice::IsVisible(const RECT*) { return 1; }

// Loops over DrawChar, the reverse of the base class, whose DrawChar calls DrawChars. The simple
// device therefore has to override both, or the two would call each other without end.
int32_t UdxGdiSimpleDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (count < 1) return UDX_OK;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = DrawChar(codes[i], &positions[i]);
    if (r) return r;
  }
  return UDX_OK;
}

// The text transform is worked into the position, height and angle of a font made for this one
// character, instead of being set on the context.
int32_t UdxGdiSimpleDevice::DrawChar(uint32_t code, const POINT* position) {
  if (!position || !params_->surface) return UDX_E_FAILED;
  POINT at = *position;
  XfTransformPointsClamped(&at, &textTransform_, 1);
  float scaleX = 1, scaleY = 1;
  XfGetScale(&textTransform_, &scaleX, &scaleY);
  // The vertical scale alone sets the height: size 240 at a scale of 1.5 gives 360.
  const int height = static_cast<int>(std::lround(double(settings_.size) * scaleY));
  HFONT font = FmCreateGdiFont(params_->surface, settings_.face, settings_.styleWord, height,
                               XfGetRotation(&textTransform_) + settings_.angle);
  if (!font) return UDX_E_FAILED;
  HDC dc = params_->surface->hdc;
  COLORREF colour = RGB(0, 0, 0);
  // Only a uniform fill supplies a colour; text with another fill or none is drawn in black.
  if (textFill_ && FillType(textFill_) == FILL_UNIFORM) {
    ColourRecord c;
    ClrRecordLoad(&c, textFill_->bytes + 4);
    colour = ClrToColorRef(params_->colourContext, &c, FALSE);
  }
  SetTextColor(dc, colour);
  SetTextAlign(dc, TA_BASELINE);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, font);
  const char ch = static_cast<char>(code & 0xFF);
  SurfTextOut(params_->surface, at.x, at.y, &ch, 1);
  // The font must be out of the context before it is deleted, so a stock font steps in if there
  // was no old one to put back.
  SelectObject(dc, old ? old : GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  return UDX_OK;
}

int32_t UdxGdiSimpleDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                       const XfMatrix* transform, const RECT* crop, int32_t, int32_t) {
  return DrawBitmapSimple(style, image, kind, imageRect, transform, crop);
}

// Clipping is refused, so clipStack_ stays empty and ClearClipping has nothing to undo.
int32_t UdxGdiSimpleDevice::SetClipPath(const UdxClipRegion*) { return UDX_E_NO_DEVICE; }
int32_t UdxGdiSimpleDevice::ClearClipping() { return UDX_OK; }

int32_t UdxGdiSimpleDevice::QueryCapability(int32_t capability, const void* argument) {
  switch (capability) {
    case 10:
    case 15: return 1;
    case 7: {
      if (params_->outlineText) return 0;
      if (!argument) return 1;
      const XfMatrix* m = static_cast<const XfMatrix*>(argument);
      // Holds for even scaling with rotation or mirroring: a turn of 30 degrees gives 0.866 twice
      // and 0.5 twice and passes, while scales of 1 and 2 differ by 1 and fail. Without a matrix
      // the answer is yes.
      return std::fabs(std::fabs(m->m[0]) - std::fabs(m->m[4])) <= 0.001 &&
                     std::fabs(std::fabs(m->m[1]) - std::fabs(m->m[3])) <= 0.001
                 ? 1
                 : 0;
    }
    default: return 0;
  }
}

int32_t UdxGdiSimpleDevice::GetThinLineLimit() { return 8; }

// The unculled device.

int32_t UdxGdiUnculledDevice::IsVisible(const RECT*) { return 1; }

int32_t UdxGdiUnculledDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind,
                                         const RECT* imageRect, const XfMatrix* transform, const RECT* crop, int32_t,
                                         int32_t) {
  return DrawBitmapSimple(style, image, kind, imageRect, transform, crop);
}

// The type decides how params is read: UdxDcParams for the two DC types and UdxGdiParams for the
// rest. A mismatch cannot be detected here. The result is null for null params, an unknown type or
// lack of memory.
UdxDevice* UdxCreateGdiDevice(int32_t type, UdxDeviceHandle* owner, void* params) {
  if (!params) return nullptr;
  switch (type) {
    case UDX_DEVICE_GDI: return new (std::nothrow) UdxGdiDevice(owner, static_cast<UdxGdiParams*>(params));
    case UDX_DEVICE_GDI_SIMPLE:
      return new (std::nothrow) UdxGdiSimpleDevice(owner, static_cast<UdxGdiParams*>(params));
    case UDX_DEVICE_GDI_UNCULLED:
      return new (std::nothrow) UdxGdiUnculledDevice(owner, static_cast<UdxGdiParams*>(params));
    case UDX_DEVICE_DC:
    case UDX_DEVICE_DC_EX:
      return new (std::nothrow)
          UdxDcDevice(owner, static_cast<const UdxDcParams*>(params), type == UDX_DEVICE_DC_EX ? 1 : 0);
    default: return nullptr;
  }
}
