// The raster device: construction over the three kinds of target, the
// write-back at destruction, paths, polygons, clips, pattern tiles and the
// bitmap sub-devices of pattern contents.
#include "udxutils/udxrasterdev.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdufill.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbdraw.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbrect.h"
#include "suite/runtime/dib.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrasterstyle.h"

namespace {

// Drawing type and requested depth of a create-mode kind; false for a kind
// the device does not make.
bool KindTable(int32_t kind, int* type, int* depth) {
  // The depth is what the client asked for, which can differ from that of the bitmap drawn in.
  // Kind 1 draws in grey at one byte a pixel but asks for 1 bit, and the destructor converts
  // because the two differ.
  switch (kind) {
    case 1: *type = RASTER_GREY; *depth = 1; return true;
    case 2: *type = RASTER_GREY; *depth = 8; return true;
    case 3: *type = RASTER_RGB; *depth = 8; return true;
    case 4: *type = RASTER_RGB; *depth = 24; return true;
    case 6: *type = RASTER_CMYK; *depth = 32; return true;
    case 9: *type = RASTER_GREY; *depth = 4; return true;
    case 10: *type = RASTER_RGB; *depth = 4; return true;
    default: return false;
  }
}

// The bitmap type a create-mode kind is delivered as.
int DeliveredType(int32_t kind) {
  // Used after KindTable has accepted the kind, so the default case stands for 9 and 10.
  switch (kind) {
    case 1: return RASTER_MONO;
    case 2: return RASTER_GREY;
    case 3: return RASTER_MAKE_FIXED236;
    case 4: return RASTER_RGB;
    case 6: return RASTER_CMYK;
    default: return RASTER_MAKE_FIXED16;  // 9 and 10
  }
}

// Dots per inch as the engine's resolution: pixels per 10^10 design units
// (254,000 units an inch, so 10^10 / 254,000 = 5,000,000 / 127 inches),
// truncated.
uint32_t EngineResolution(int32_t dpi) {
  if (dpi <= 0) return 0;
  // 300 dpi gives 1,500,000,000 / 127 = 11,811,023. The product is formed in 64 bits because it
  // passes 32 bits from 859 dpi on.
  const uint64_t r = static_cast<uint64_t>(dpi) * 5000000u / 127u;
  return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

int DitherMode(int32_t selector) {
  switch (selector) {
    case 0: return 1;
    case 1:
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    default: return 0;
  }
}

// Node type bytes as the engine's node codes: the segment kind of bits 6-7
// in bits 0-1, the closing bit 3 in bit 2.
std::vector<uint32_t> NodeCodes(const BYTE* types, int32_t count) {
  std::vector<uint32_t> codes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    codes[i] = ((types[i] >> 6) & 3u) | ((types[i] & 0x08) ? RASTER_NODE_CLOSE : 0u);
  return codes;
}

// Reinterprets the array without copying, which relies on POINT and RasterPoint having the same
// layout; the result lives as long as the caller's points.
const RasterPoint* AsRaster(const POINT* p) { return reinterpret_cast<const RasterPoint*>(p); }

// Works on one byte per pixel. A second call restores the first, which is how the DIB's inversion
// is undone at write-back.
void InvertGrey(RasterBitmap* grey) {
  for (int y = 0; y < grey->height; ++y) {
    uint8_t* row = RasterPixelAddress(grey, 0, y);
    for (int x = 0; x < grey->width; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
  }
}

// A context drawing in bitmap pixels (1:1, origins 0).
RasterContext* PixelContext() {
  RasterContext* c = RasterCreateContext();
  if (c) RasterSetMapping(c, 1, 1, 1, 1);
  return c;
}

}  // namespace

// The record is kept by pointer, not copied. It must outlive the device, because the destructor
// delivers the result through it.
UdxRasterDevice::UdxRasterDevice(UdxDeviceHandle* owner, UdxRasterParams* params)
    : UdxDriver(owner), params_(params) {
  player_ = params->player;
  if (RasterOpen()) rasterOpen_ = 1;
  Construct();
}

// Each early return leaves valid_ unset, and the destructor then skips all bitmap work. Whatever
// was acquired up to that point must therefore be released here or in ChooseBitmap.
void UdxRasterDevice::Construct() {
  if (!rasterOpen_) return;
  if (!ChooseBitmap()) return;
  context_ = RasterCreateContext();
  if (!context_ || !context_->fill) {
    RasterFreeContext(context_);
    context_ = nullptr;
    // Frees just what the device made: a created bitmap, a working copy or a header over the DIB.
    // An existing bitmap drawn into directly stays with the client.
    if (mode_ == kCreate || bitmap_ != params_->bitmap || dibHeader_) {
      if (dibHeader_) {
        RasterFreeBitmap(dibHeader_);
        dibHeader_ = nullptr;
        // Matches the lock that ChooseBitmap left in place for direct drawing.
        GlobalUnlock(params_->dib);
      } else {
        RasterFreeBitmap(bitmap_);
      }
      if (mode_ == kCreate) params_->bitmap = nullptr;
    }
    bitmap_ = nullptr;
    return;
  }
  if (params_->smoothing && *params_->smoothing) context_->antialias = 1;
  // The logical rectangle onto the whole bitmap.
  const int64_t lx = int64_t{params_->right} - params_->left + 1;
  // Top lies above bottom, and both edges count: 0 to 99 is an extent of 100. The 64-bit
  // difference cannot overflow before it is clamped.
  const int64_t ly = int64_t{params_->top} - params_->bottom + 1;
  RasterSetMapping(context_, static_cast<int>(std::clamp<int64_t>(lx, INT32_MIN, INT32_MAX)),
                   static_cast<int>(std::clamp<int64_t>(ly, INT32_MIN, INT32_MAX)), bitmap_->width, bitmap_->height);
  // The lower left corner goes to pixel (0, 0), so y grows upward in the bitmap as it does in
  // logical units.
  const RasterPoint logicalOrigin{params_->left, params_->bottom}, bitmapOrigin{0, 0};
  RasterSetLogicalOrigin(nullptr, context_, &logicalOrigin);
  RasterSetBitmapOrigin(nullptr, context_, &bitmapOrigin);
  // A created bitmap starts white, while existing bitmaps and DIBs keep their contents. The fill
  // is given in pixels and so needs a context without the logical mapping.
  if (mode_ == kCreate) {
    const ColourRecord white = ClrMakeRgb(255, 255, 255);
    RasterContext* c = PixelContext();
    RasterFillRect(c, bitmap_, 0, 0, bitmap_->width, bitmap_->height, &white);
    RasterFreeContext(c);
  }
  // From here on the destructor owns the write-back and the freeing.
  valid_ = 1;
  // Reports the real size, which for DIBs and existing bitmaps comes from the target and not from
  // the request.
  params_->width = bitmap_->width;
  params_->height = bitmap_->height;
  // The destructor passes this value back to GduSetPrecision.
  savedPrecision_ = GduSetPrecision(0);
}

// Sets the mode, the requested depth and the bitmap to draw in. On failure nothing stays locked or
// allocated, so Construct can simply return.
bool UdxRasterDevice::ChooseBitmap() {
  if (params_->create) {
    mode_ = kCreate;
    int type = 0, depth = 0;
    if (!KindTable(params_->kind, &type, &depth)) return false;
    if (params_->width <= 0 || params_->height <= 0) return false;
    requestedDepth_ = depth;
    bitmap_ = RasterCreateBitmap(type, params_->width, params_->height, EngineResolution(params_->xResolution),
                                 EngineResolution(params_->yResolution));
    // With a DIB requested the bitmap stays internal, and the DIB itself is made at destruction.
    if (!params_->isDib) params_->bitmap = bitmap_;
    return bitmap_ != nullptr;
  }
  if (params_->isDib) {
    mode_ = kDib;
    if (!params_->dib || !DibIsValid(params_->dib)) return false;
    void* dib = GlobalLock(params_->dib);
    if (!dib) return false;
    RasterBitmap* header = RasterBitmapOverDib(dib);
    // A missing header counts as 0 bits; the test below rejects it along with unsupported depths.
    const int bits = header ? header->bitsPerPixel : 0;
    if (!header || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) ||
        (bits == 24 && header->type != RASTER_RGB) || (bits == 32 && header->type != RASTER_CMYK)) {
      RasterFreeBitmap(header);
      GlobalUnlock(params_->dib);
      return false;
    }
    requestedDepth_ = bits;
    if (bits == 24 || bits == 32) {
      // Drawn into directly; the DIB stays locked until destruction.
      dibHeader_ = header;
      // A set dibHeader_ marks direct drawing. The requested depth then equals the bitmap's, so
      // the destructor writes nothing back and just frees the header and unlocks.
      dibBits_ = dib;
      bitmap_ = header;
      return true;
    }
    // 1 bit into grey, 4 and 8 bits through their colour tables into RGB.
    // The working bitmap takes the DIB's own size, so that reading and
    // writing back never pass its rows.
    bitmap_ = RasterCreateBitmap(bits == 1 ? RASTER_GREY : RASTER_RGB, header->width, header->height,
                                 EngineResolution(params_->xResolution), EngineResolution(params_->yResolution));
    bool ok = bitmap_ && RasterConvertBitmap(nullptr, bitmap_, 0, 0, header, 0, 0, header->width, header->height);
    // A one-bit table of white then black gets a header over its unchanged
    // bits: the grey copy is turned the right way round (and back at the
    // write-back).
    RasterDibClass cls{};
    if (ok && bits == 1 && RasterClassifyDib(dib, &cls)) {
      // The classification hands over a palette that is not needed here; only its inverted flag is
      // kept.
      RasterFreePalette(cls.palette);
      dibInverted_ = cls.inverted != 0;
      if (dibInverted_) InvertGrey(bitmap_);
    }
    // The working copy is complete, so the lock is given up while drawing goes on; WriteBackDib
    // locks the block again.
    RasterFreeBitmap(header);
    GlobalUnlock(params_->dib);
    if (!ok) {
      RasterFreeBitmap(bitmap_);
      bitmap_ = nullptr;
    }
    return ok;
  }
  mode_ = kExisting;
  RasterBitmap* given = params_->bitmap;
  if (!given || !given->bits) return false;
  // Taken from the given bitmap, so a working copy of another depth is recognised at destruction:
  // 1 bit requested against 8 bits of grey triggers WriteBack.
  requestedDepth_ = given->bitsPerPixel;
  switch (given->type) {
    case RASTER_RGB:
    case RASTER_CMYK:
    case RASTER_GREY:
      bitmap_ = given;
      return true;
    case RASTER_MONO:
    case RASTER_PALETTED: {
      // Drawn in a working copy (grey for one bit, RGB for palettes) and
      // converted back at destruction.
      const int type = given->type == RASTER_MONO ? RASTER_GREY : RASTER_RGB;
      // The copy takes the source's size and resolution, so the conversion back maps pixel for
      // pixel.
      bitmap_ = RasterCreateBitmap(type, given->width, given->height, given->xResolution, given->yResolution);
      if (!bitmap_) return false;
      if (!RasterConvertBitmap(nullptr, bitmap_, 0, 0, given, 0, 0, given->width, given->height)) {
        RasterFreeBitmap(bitmap_);
        bitmap_ = nullptr;
        return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// Delivers the drawing and then releases in reverse order of acquisition. Results written into the
// record can be read once the device is destroyed.
UdxRasterDevice::~UdxRasterDevice() {
  if (valid_) {
    GduSetPrecision(savedPrecision_);
    ReleaseTextSurface();
    if (mode_ == kDib || (mode_ == kCreate && params_->isDib)) {
      // A created DIB does not exist yet, so it is written even when the depths agree, as for kind
      // 4 with 24 bits.
      if (mode_ == kCreate || requestedDepth_ != bitmap_->bitsPerPixel) WriteBackDib();
      if (dibHeader_) {
        RasterFreeBitmap(dibHeader_);
        GlobalUnlock(params_->dib);
      } else {
        RasterFreeBitmap(bitmap_);
      }
      // The bitmap was freed above or belonged to the DIB, so the record must not keep pointing at
      // one.
      params_->bitmap = nullptr;
    } else if (requestedDepth_ != bitmap_->bitsPerPixel) {
      // Reached when the depths differ, as for kind 3, drawn in RGB and delivered with 8 bits.
      // When they agree, the record's bitmap already is the result.
      WriteBack();
    }
    bitmap_ = nullptr;
    dibHeader_ = nullptr;
    RasterFreeContext(context_);
  }
  delete textFill_;
  // Closing the engine comes after its bitmaps and context are freed, and happens just when this
  // device's own open succeeded.
  if (rasterOpen_) RasterClose();
}

// Converts the working bitmap into the client's bitmap, or into a new one in create mode. Either
// way the working bitmap is freed and the record ends up with the target.
void UdxRasterDevice::WriteBack() {
  RasterBitmap* target = params_->bitmap;
  if (mode_ == kCreate) {
    target = RasterCreateBitmap(DeliveredType(params_->kind), bitmap_->width, bitmap_->height, bitmap_->xResolution,
                                bitmap_->yResolution);
    if (!target) {
      // Nothing to deliver: the drawing is lost, the record says so.
      RasterFreeBitmap(bitmap_);
      params_->bitmap = nullptr;
      return;
    }
  }
  RasterContext* c = RasterCreateContext();
  // Dithering matters here because the target has fewer colours than the working bitmap.
  if (c) RasterSetDitherMode(c, DitherMode(params_->ditherSelector));
  // The smaller of the two sizes keeps the copy inside both bitmaps.
  RasterConvertBitmap(c, target, 0, 0, bitmap_, 0, 0, std::min(bitmap_->width, target->width),
                      std::min(bitmap_->height, target->height));
  RasterFreeContext(c);
  RasterFreeBitmap(bitmap_);
  params_->bitmap = target;
}

// Leaves the working bitmap in place on every path; the destructor frees it afterwards.
void UdxRasterDevice::WriteBackDib() {
  if (mode_ == kCreate) {
    if (requestedDepth_ == 0) return;
    DibHandle dib = DibCreate(bitmap_->width, bitmap_->height, requestedDepth_);
    if (!dib) return;
    // Stored before the DIB is filled, so the client receives the handle even if the lock below
    // fails.
    params_->dib = dib;
  }
  void* block = GlobalLock(params_->dib);
  if (!block) return;
  BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(block);
  // Only a new DIB gets a colour table. A client's DIB keeps its own, and the pixels are converted
  // to that.
  if (mode_ == kCreate && requestedDepth_ <= 8) {
    uint8_t entries[256 * 3] = {};
    int count = 0;
    const bool grey = params_->kind == 2 || params_->kind == 9;
    if (requestedDepth_ == 1) {
      RasterFillBlackWhite(entries);
      count = 2;
    } else if (requestedDepth_ == 4) {
      if (grey) {
        // Multiples of 17 spread 16 greys evenly over the byte: 0, 17, 34 up to 15 * 17 = 255.
        for (int i = 0; i < 16; ++i) entries[3 * i] = entries[3 * i + 1] = entries[3 * i + 2] = uint8_t(17 * i);
      } else {
        RasterFillFixed16(entries);
      }
      count = 16;
    } else if (grey) {
      RasterFillGreyRamp(entries);
      count = 256;
    } else {
      RasterFillFixed236(entries);
      count = 236;
    }
    // With 236 fixed colours the header declares 256 used and 236 important. The last 20 slots
    // stay black because entries starts zeroed.
    header->biClrUsed = count <= 16 ? count : 256;
    header->biClrImportant = count;
    // The table begins directly behind the header, whose length is read from biSize.
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(block) + header->biSize);
    const int slots = 1 << requestedDepth_;
    for (int i = 0; i < slots; ++i) {
      // The fill functions leave red, green, blue triples, while RGBQUAD stores blue first.
      table[i].rgbBlue = entries[3 * i];
      table[i].rgbGreen = entries[3 * i + 1];
      table[i].rgbRed = entries[3 * i + 2];
      table[i].rgbReserved = 0;
    }
  }
  // 10^10 design units are 1000 metres, so dividing by 1000 gives pixels per metre: 300 dpi, held
  // as 11,811,023, becomes 11,811.
  header->biXPelsPerMeter = static_cast<LONG>(bitmap_->xResolution / 1000);
  header->biYPelsPerMeter = static_cast<LONG>(bitmap_->yResolution / 1000);
  RasterContext* c = RasterCreateContext();
  if (c) RasterSetDitherMode(c, DitherMode(params_->ditherSelector));
  RasterBitmap* over = RasterBitmapOverDib(block);
  // Undoes the inversion made on reading, before the conversion, so the grey values match the
  // DIB's white-then-black table again.
  if (dibInverted_) InvertGrey(bitmap_);
  if (over) {
    RasterConvertBitmap(c, over, 0, 0, bitmap_, 0, 0, std::min(over->width, bitmap_->width),
                        std::min(over->height, bitmap_->height));
    RasterFreeBitmap(over);
  }
  RasterFreeContext(c);
  GlobalUnlock(params_->dib);
}

UdxDevice* UdxRasterDevice::CloneOnto(UdxDevice* target) { return target; }

int32_t UdxRasterDevice::IsVisible(const RECT* b) {
  if (!b) return 0;
  const UdxRasterParams& p = *params_;
  // The comparisons are strict, so a rectangle that merely touches an edge is not visible: left
  // 100 against right 100 gives 0.
  return b->left < p.right && p.left < b->right && b->bottom < p.top && p.bottom < b->top ? 1 : 0;
}

int32_t UdxRasterDevice::QueryCapability(int32_t capability, const void*) {
  switch (capability) {
    case 3:
    case 7:
    case 9:
    case 10:
    case 15:
    case 19:
    case 20: return 1;
    default: return 0;
  }
}

int32_t UdxRasterDevice::IsValid() { return valid_; }

void UdxRasterDevice::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  if (!context_) return;
  // Each point goes through a local, so the input and output arrays may be the same.
  for (int32_t i = 0; i < count; ++i) {
    RasterPoint out;
    RasterLogicalToBitmap(&out, context_, AsRaster(logical + i));
    device[i] = POINT{out.x, out.y};
  }
}

void UdxRasterDevice::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  if (!context_) return;
  for (int32_t i = 0; i < count; ++i) {
    RasterPoint out;
    RasterBitmapToLogical(&out, context_, AsRaster(device + i));
    logical[i] = POINT{out.x, out.y};
  }
}

int32_t UdxRasterDevice::GetThinLineLimit() { return 2; }
int32_t UdxRasterDevice::GetFountainSteps() { return params_->fountainSteps; }
int32_t UdxRasterDevice::SetColourEffects(const ColourEffectList*) { return 0; }

int32_t UdxRasterDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  // The old player is stored before the change; a null player makes the call a plain query.
  if (oldPlayer) *oldPlayer = player_;
  if (player) player_ = *player;
  return 1;
}

// Converts to the colour kind the bitmap holds, CMYK or otherwise RGB style. A null colour becomes
// black.
ColourRecord UdxRasterDevice::EngineColour(const ColourRecord* colour) const {
  ColourRecord out = ClrMakeRgb(0, 0, 0);
  if (!colour) return out;
  ClrConvertForTarget(nullptr, &out, bitmap_ && bitmap_->type == RASTER_CMYK ? 2 : 5, colour);
  return out;
}

int32_t UdxRasterDevice::SetUniform(const ColourRecord* colour) {
  const ColourRecord c = EngineColour(colour);
  // The fill rule is handed over with each uniform style, so a change by SetPolyFillMode takes
  // effect at the next fill.
  return UdxRasterStyleUniform(context_, &c, fillRule_);
}

int32_t UdxRasterDevice::SetPolyFillMode(int32_t mode) {
  if (mode != 0 && mode != 1) return 0;
  fillRule_ = mode;
  return 1;
}

int32_t UdxRasterDevice::RestorePolyFillMode() {
  fillRule_ = 0;
  return 1;
}

int32_t UdxRasterDevice::Clear(int32_t, const ColourRecord* colour) {
  if (!valid_) return UDX_E_FAILED;
  const ColourRecord c = EngineColour(colour);
  // The fill is given in pixels and must cover the whole bitmap whatever the logical rectangle is.
  RasterContext* pixels = PixelContext();
  const int ok = pixels && RasterFillRect(pixels, bitmap_, 0, 0, bitmap_->width, bitmap_->height, &c);
  RasterFreeContext(pixels);
  return ok ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxRasterDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  // An empty polygon succeeds even on an invalid device, because this test comes first. The path
  // and polyline calls keep the same order.
  if (count <= 0) return UDX_OK;
  if (!valid_ || !points || !SetUniform(colour)) return UDX_E_FAILED;
  return RasterPolygon(context_, bitmap_, AsRaster(points), count) ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxRasterDevice::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (count <= 0) return UDX_OK;
  if (!valid_ || !points) return UDX_E_FAILED;
  if (count < 2) return UDX_OK;  // a single point draws no segment
  const ColourRecord c = EngineColour(colour);
  // The outline style takes no colour; the line's colour goes into the context separately, as its
  // second colour.
  UdxRasterStyleOutline(context_, fillRule_);
  RasterSwapSecondColour(nullptr, context_, &c);
  return RasterPolylineThin(context_, bitmap_, AsRaster(points), count) ? UDX_OK : UDX_E_FAILED;
}

// Draws the path span by span with the style already set in the context. Context and target are
// parameters because SetClipPath uses it to draw into its own mono bitmap.
int32_t UdxRasterDevice::FillPath(RasterContext* context, RasterBitmap* target, const POINT* points,
                                  const BYTE* types, int32_t count) {
  int32_t at = 0;
  while (at < count) {
    const int32_t span = PathSpanLength(types + at, count - at);
    // A span of no length would keep the loop in place forever.
    if (span <= 0) break;
    int32_t used = span;
    while (used > 0 && types[at + used - 1] < 64) --used;  // trailing moves
    // A span of nothing but moves draws nothing. The step below still advances by the full span,
    // so the trimmed moves are passed over.
    if (used > 0) {
      std::vector<uint32_t> codes;
      try {
        codes = NodeCodes(types + at, used);
      } catch (const std::bad_alloc&) {
        // Spans drawn before a failure remain in the bitmap.
        return 0;
      }
      const RasterPath path{used, AsRaster(points + at), codes.data()};
      if (!RasterDrawPath(context, target, &path)) return 0;
    }
    at += span;
  }
  return 1;
}

int32_t UdxRasterDevice::FillPathColour(const POINT* points, const BYTE* types, int32_t count,
                                        const ColourRecord* colour) {
  if (count <= 0) return UDX_OK;
  if (!valid_ || !points || !types || !SetUniform(colour)) return UDX_E_FAILED;
  return FillPath(context_, bitmap_, points, types, count) ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxRasterDevice::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                          const ColourRecord* colour) {
  if (count <= 0) return UDX_OK;
  if (!valid_ || !points || !types) return UDX_E_FAILED;
  std::vector<uint32_t> codes;
  try {
    // The whole path goes to the engine in one call, without the splitting and trimming that
    // FillPath does.
    codes = NodeCodes(types, count);
  } catch (const std::bad_alloc&) {
    return UDX_E_FAILED;
  }
  const ColourRecord c = EngineColour(colour);
  UdxRasterStyleOutline(context_, fillRule_);
  RasterSwapSecondColour(nullptr, context_, &c);
  const RasterPath path{count, AsRaster(points), codes.data()};
  return RasterDrawPath(context_, bitmap_, &path) ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxRasterDevice::SetClipPath(const UdxClipRegion* region) {
  // The old clip goes first, so a failure further down leaves the device unclipped rather than
  // with the previous clip.
  ClearClipping();
  if (!valid_ || !region) return UDX_E_CLIP;
  POINT rectPoints[5];
  BYTE rectTypes[5];
  int32_t count = 0;
  const POINT* points = nullptr;
  const BYTE* types = nullptr;
  if (region->kind == UDX_CLIP_PATH) {
    count = region->count;
    points = region->points;
    types = region->types;
    // An empty path is accepted without arrays; its mask is then made from a bitmap with no bit
    // set.
    if (count > 0 && (!points || !types)) return UDX_E_CLIP;
  } else if (region->kind == UDX_CLIP_RECT) {
    rectPoints[0] = {region->left, region->top};
    rectPoints[1] = {region->right, region->top};
    rectPoints[2] = {region->right, region->bottom};
    rectPoints[3] = {region->left, region->bottom};
    rectPoints[4] = {region->left, region->top};
    // The start is a closed move-to with the span flag (0x0A), and the last node is a closed line
    // (0x48) back to it.
    rectTypes[0] = 0x08 | 0x02;
    rectTypes[1] = rectTypes[2] = rectTypes[3] = 0x40;
    rectTypes[4] = 0x40 | 0x08;
    count = 5;
    points = rectPoints;
    types = rectTypes;
  } else {
    return UDX_E_CLIP;
  }
  // Same size as the drawing bitmap, since the mask is applied to that bitmap's pixels.
  RasterBitmap* mono = RasterCreateBitmap(RASTER_MONO, bitmap_->width, bitmap_->height, bitmap_->xResolution,
                                          bitmap_->yResolution);
  RasterContext* c = RasterCreateContext();
  // The bits must be cleared before the region is drawn in white, and the copied mapping puts
  // logical points on the same pixels as in the drawing bitmap.
  bool ok = mono && c && c->fill && RasterFillBits(mono, 0) && RasterCopyMapping(c, context_);
  if (ok) {
    const ColourRecord white = ClrMakeRgb(255, 255, 255);
    ok = UdxRasterStyleUniform(c, &white, fillRule_) && FillPath(c, mono, points, types, count);
  }
  RunMask* mask = ok ? RasterRunMaskFromMono(mono) : nullptr;
  RasterFreeContext(c);
  RasterFreeBitmap(mono);
  if (!mask) return UDX_E_CLIP;
  // The bitmap takes over the new mask and hands back the one it had, which is freed here.
  RasterFreeRunMask(RasterSetClipMask(bitmap_, mask));
  return UDX_OK;
}

int32_t UdxRasterDevice::ClearClipping() {
  // After a failed construction there is no bitmap to clear.
  if (bitmap_) RasterFreeRunMask(RasterSetClipMask(bitmap_, nullptr));
  return UDX_OK;
}

namespace {

// A tile's pixels (x, y the lowest column and row, w by h of them) and the
// flips its corners ask for (its logical right left of its left, its top
// below its bottom).
struct TileRect {
  // Width and height are 0 when no pixel centre lies in the tile; Meets rejects such tiles.
  int x, y, w, h;
  bool flipX, flipY;
};

// The pixels along one axis whose centres lie in the logical range
// [lo, hi): *first to *last (*last < *first when none).  The tiles of a
// grid share their edges, so every pixel falls into exactly one tile, and
// a tile's pixels are those a device context gives the same rectangle.
void CentredPixels(const RasterContext* context, bool yAxis, int32_t lo, int32_t hi, int* first, int* last) {
  auto pixel = [&](int32_t v) {
    RasterPoint l{yAxis ? 0 : v, yAxis ? v : 0}, p;
    RasterLogicalToBitmap(&p, context, &l);
    return int64_t{yAxis ? p.y : p.x};
  };
  // Maps a pixel back to logical units for the half-open test. With edges at 0, 10 and 20, a
  // centre at exactly 10 belongs to the second tile and not to the first.
  auto inside = [&](int64_t p) {
    const int32_t q = static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
    RasterPoint b{yAxis ? 0 : q, yAxis ? q : 0}, l;
    RasterBitmapToLogical(&l, context, &b);
    const int32_t c = yAxis ? l.y : l.x;
    return c >= lo && c < hi;
  };
  const int64_t pa = pixel(lo), pb = pixel(hi);
  // The mapped ends are rounded, so the search starts two pixels further out on both sides. Taking
  // the smaller and larger end also covers an axis that runs backwards. If nothing lies inside,
  // first ends one past last and the extent is 0.
  const int64_t low = std::min(pa, pb) - 2, high = std::max(pa, pb) + 2;
  int64_t f = low, l = high;
  while (f <= high && !inside(f)) ++f;
  while (l >= f && !inside(l)) --l;
  *first = static_cast<int>(std::clamp<int64_t>(f, INT32_MIN / 2, INT32_MAX / 2));
  *last = static_cast<int>(std::clamp<int64_t>(l, INT32_MIN / 2, INT32_MAX / 2));
}

}  // namespace

// Runs the callback for each tile of the grid, with the path as an additional clip. The callback
// returns false to stop with a failure, and true for a tile it skips.
template <typename TileFn>
int32_t UdxRasterDevice::Tiles(const UdxTileCell* cell, int32_t count, const POINT* points, const BYTE* types,
                               const RECT* bounds, TileFn&& tile) {
  // The clip goes through the back end of the device chain, so it combines with the clips already
  // there.
  UdxDevice* backEnd = owner_ ? owner_->GetBackEnd() : nullptr;
  bool clipped = false;
  if (backEnd && count > 0 && points && types) {
    UdxClipRegion region = UdxPathRegion(count, points, types);
    // Any nonzero answer ends the call as a success with no tile drawn and no clip to remove.
    if (backEnd->AddClipRegion(&region, 1, 1) != 0) return UDX_OK;
    clipped = true;
  }
  UdxTileCell plain = *cell;
  // The snap flag is cleared in a copy; the caller's cell stays as it is.
  plain.flags = static_cast<int16_t>(plain.flags & ~UDX_TILE_SNAP8);
  int32_t result = UDX_OK;
  UdxTileIterator* it = UdxTileIteratorCreate(&plain, this, bounds, 0);
  if (!it) {
    result = UDX_E_FAILED;
  } else {
    RECT t;
    while (UdxTileIteratorNext(it, &t)) {
      // The corners in pixels give the flips; the pixels whose centres lie
      // in the tile give its place.
      RasterPoint a, b;
      const RasterPoint la{t.left, t.top}, lb{t.right, t.bottom};
      RasterLogicalToBitmap(&a, context_, &la);
      RasterLogicalToBitmap(&b, context_, &lb);
      TileRect r{};
      // Pixels grow to the right and upward, so a right corner left of the left one, or a top
      // below the bottom, means a mirrored tile.
      r.flipX = b.x < a.x;
      r.flipY = a.y < b.y;
      int x0, x1, y0, y1;
      CentredPixels(context_, false, t.left, t.right, &x0, &x1);
      // Bottom is passed as the low end because logical y grows upward.
      CentredPixels(context_, true, t.bottom, t.top, &y0, &y1);
      r.x = x0;
      r.y = y0;
      r.w = x1 - x0 + 1;
      r.h = y1 - y0 + 1;
      if (!tile(r)) {
        result = UDX_E_FAILED;
        break;
      }
    }
    UdxTileIteratorFree(it);
  }
  // Removes the most recent clip, so it must run exactly once after a successful add. That is why
  // the loop breaks on failure instead of returning.
  if (clipped) backEnd->RemoveLastClipRegion();
  return result;
}

namespace {

bool Meets(const TileRect& r, const RasterBitmap* bitmap) {
  // True when at least one pixel of the tile lies on the bitmap.
  return r.w > 0 && r.h > 0 && r.x < bitmap->width && r.y < bitmap->height && r.x + r.w > 0 && r.y + r.h > 0;
}

// A copy of the tile flipped as the corners ask, or the tile itself.
RasterBitmap* Oriented(const RasterBitmap* tile, const TileRect& r, bool* owned) {
  *owned = false;
  // An unflipped tile is the shared bitmap itself, so callers may only read it and must free the
  // result just when owned is set.
  if (!r.flipX && !r.flipY) return const_cast<RasterBitmap*>(tile);
  RasterBitmap* copy = RasterDuplicateBitmap(tile);
  if (!copy) return nullptr;
  *owned = true;
  // Flips the copy in place; the operation takes no source bitmap.
  if (r.flipX) RasterBlit(nullptr, copy, 0, 0, copy->width, copy->height, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_HORIZONTAL);
  if (r.flipY) RasterBlit(nullptr, copy, 0, 0, copy->width, copy->height, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_VERTICAL);
  return copy;
}

}  // namespace

// Paints the background over the path, scales and inverts the pattern once, then paints the
// foreground through it tile by tile.
int32_t UdxRasterDevice::FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points,
                                        const BYTE* types, const ColourRecord* foreground,
                                        const ColourRecord* background, const RECT* bounds) {
  if (!valid_ || !cell || !bounds) return UDX_E_FAILED;
  // The pattern's bits as they are: 1 shows the background, 0 the
  // foreground (the device context's painter reads them the same way).
  RasterBitmap* pattern = UdxDibBitsToMonoBitmap(static_cast<HGLOBAL>(dib));
  if (!pattern) return UDX_E_FAILED;
  // The background under the whole path first.
  if (background && count > 0 && points && types) {
    // The tiles paint only foreground pixels, so the background has to be down before them.
    // Without a background the old contents show through.
    if (!SetUniform(background) || !FillPath(context_, bitmap_, points, types, count)) {
      RasterFreeBitmap(pattern);
      return UDX_E_FAILED;
    }
  }
  // The pattern at the cell's pixel size.
  RasterPoint p0, p1;
  const RasterPoint l0{0, 0}, l1{cell->width, cell->height};
  RasterLogicalToBitmap(&p0, context_, &l0);
  RasterLogicalToBitmap(&p1, context_, &l1);
  // Both end pixels count: ends at 0 and 7 make 8 pixels. The absolute value covers a mirrored
  // mapping.
  const int64_t cw = std::abs(int64_t{p1.x} - p0.x) + 1, ch = std::abs(int64_t{p1.y} - p0.y) + 1;
  // Checked in 64 bits before the casts to int, and it bounds the size of the scaled bitmap.
  if (cw > 16384 || ch > 16384) {
    RasterFreeBitmap(pattern);
    return UDX_E_FAILED;
  }
  RasterBitmap* scaled = RasterCreateBitmap(RASTER_MONO, int(cw), int(ch), 1000, 1000);
  if (!scaled || !RasterBlit(nullptr, scaled, 0, 0, int(cw), int(ch), pattern, 0, 0, pattern->width,
                             pattern->height, RASTER_OP_COPY)) {
    RasterFreeBitmap(scaled);
    RasterFreeBitmap(pattern);
    return UDX_E_FAILED;
  }
  RasterFreeBitmap(pattern);
  // The foreground is painted through the clear bits.
  RasterBlit(nullptr, scaled, 0, 0, scaled->width, scaled->height, nullptr, 0, 0, 0, 0, RASTER_OP_INVERT);
  // Converted once here, since the colour is the same for all tiles.
  const ColourRecord fg = EngineColour(foreground);
  const int32_t result = Tiles(cell, count, points, types, bounds, [&](const TileRect& r) {
    // A tile off the bitmap counts as done, so the iteration goes on.
    if (!Meets(r, bitmap_)) return true;
    bool owned = false;
    RasterBitmap* tile = Oriented(scaled, r, &owned);
    if (!tile) return false;
    // The pattern is painted at its own size with its top-left corner on
    // the tile's (its first column and its top row, the bitmap's last, on
    // the tile's first column and top row); what the tile lacks is cut at
    // the pattern's right and bottom.  Flipped corners anchor the flipped
    // copy at the other side.
    const int w = std::min(r.w, tile->width), h = std::min(r.h, tile->height);
    // With a tile at x 10, 8 wide, and a pattern 9 wide, w is 8 and painting starts at 10 from
    // column 0, or from column 1 when flipped. A pattern 6 wide, flipped, starts at 10 + 8 - 6 =
    // 12.
    const int tx = r.flipX ? r.x + r.w - w : r.x, mx = r.flipX ? tile->width - w : 0;
    // Rows count from the bottom, so the top anchor is the unflipped case: a tile at y 20, 10
    // high, with a pattern 8 high, is painted from row 22.
    const int ty = r.flipY ? r.y : r.y + r.h - h, my = r.flipY ? 0 : tile->height - h;
    RasterPaintMask(context_, bitmap_, tx, ty, w, h, tile, mx, my, &fg, 0);
    if (owned) RasterFreeBitmap(tile);
    return true;
  });
  RasterFreeBitmap(scaled);
  return result;
}

// Unlike the pattern fill, the bitmap is stretched to each tile's pixel size, so neighbouring
// tiles meet without gaps or cuts.
int32_t UdxRasterDevice::DrawRasterBitmap(RasterBitmap* bitmap, const UdxTileCell* cell, int32_t count,
                                          const POINT* points, const BYTE* types, const RECT* bounds, int32_t) {
  if (!valid_ || !bitmap || !bitmap->bits || !cell || !bounds) return UDX_E_FAILED;
  return Tiles(cell, count, points, types, bounds, [&](const TileRect& r) {
    if (!Meets(r, bitmap_)) return true;
    bool owned = false;
    RasterBitmap* tile = Oriented(bitmap, r, &owned);
    if (!tile) return false;
    const int ok = RasterBlit(context_, bitmap_, r.x, r.y, r.w, r.h, tile, 0, 0, tile->width, tile->height,
                              RASTER_OP_COPY);
    if (owned) RasterFreeBitmap(tile);
    (void)ok;  // an empty clip of the blit draws nothing and is no failure
    return true;
  });
}

// Makes a device that draws one cell of a pattern into its own bitmap. The caller ends it with
// DetachBitmap to keep the picture or DestroyBitmapDevice to drop it; both also free the parameter
// record made here.
UdxDevice* UdxRasterDevice::CreateBitmapDevice(const FillRecord* pattern) {
  if (!valid_ || !pattern) return nullptr;
  const int type = FillType(pattern);
  if (type != FILL_COLORBITMAP && type != FILL_VECTOR && type != FILL_TEXTURE) return nullptr;
  const UdxTileCell cell = UdxTileCellFromFill(pattern);
  RasterPoint p0, px, py;
  const RasterPoint l0{0, 0}, lx{cell.width, 0}, ly{0, cell.height};
  RasterLogicalToBitmap(&p0, context_, &l0);
  RasterLogicalToBitmap(&px, context_, &lx);
  RasterLogicalToBitmap(&py, context_, &ly);
  // The plain distance without the extra pixel of FillPathBitmap: ends at 0 and 8 make 8 pixels. A
  // cell that shrinks to nothing is refused.
  const int64_t w = std::abs(int64_t{px.x} - p0.x), h = std::abs(int64_t{py.y} - p0.y);
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return nullptr;
  // Starting from this device's record carries over its kind, resolution, dithering and smoothing
  // pointer.
  UdxRasterParams* copy = new (std::nothrow) UdxRasterParams(*params_);
  if (!copy) return nullptr;
  copy->isDib = 0;
  copy->create = 1;
  copy->dib = nullptr;
  // The copied handles belong to this device's target and must not be reached from the nested one.
  copy->bitmap = nullptr;
  copy->width = static_cast<int32_t>(w);
  copy->height = static_cast<int32_t>(h);
  // The descriptor's logical rectangle; a record without one draws the
  // cell from the origin.
  RECT r{FillGetI32(pattern, 24), FillGetI32(pattern, 28), FillGetI32(pattern, 32), FillGetI32(pattern, 36)};
  // An empty or inverted rectangle falls back to the cell, with top at its height and bottom at 0.
  if (r.right <= r.left || r.top <= r.bottom) r = RECT{0, cell.height, cell.width, 0};
  copy->left = r.left;
  copy->top = r.top;
  copy->right = r.right;
  copy->bottom = r.bottom;
  copy->player = player_;
  // Contents of a 4-bit RGB device are drawn for the 236-colour palette, not reduced to 16 colours
  // before they are tiled.
  if (copy->kind == 10) copy->kind = 3;
  UdxDeviceHandle* handle = UdxCreateDevice(UDX_DEVICE_RASTER, copy);
  if (!handle) {
    delete copy;
    return nullptr;
  }
  return handle;
}

UdxRasterDevice* UdxRasterDevice::SubDevice(UdxDevice* device) const {
  if (!device) return nullptr;
  // The device passed in heads a chain, and the raster device is its last member; any other type
  // there gives null.
  return dynamic_cast<UdxRasterDevice*>(device->FindLast());
}

int32_t UdxRasterDevice::DestroyBitmapDevice(UdxDevice* device) {
  RasterFreeBitmap(DetachBitmap(device));
  return UDX_OK;
}

RasterBitmap* UdxRasterDevice::DetachBitmap(UdxDevice* device) {
  UdxRasterDevice* sub = SubDevice(device);
  if (!sub) return nullptr;
  // The record pointer is saved first because the nested device is gone after the next call. The
  // bitmap is read only afterwards, since the destructor may replace it with a converted one.
  UdxRasterParams* record = sub->params_;
  UdxDestroyDevice(static_cast<UdxDeviceHandle*>(device));
  RasterBitmap* bitmap = record->bitmap;
  // Matches the allocation in CreateBitmapDevice; the bitmap now belongs to the caller.
  delete record;
  return bitmap;
}

int32_t UdxRasterDevice::FreeBitmap(RasterBitmap* bitmap) {
  RasterFreeBitmap(bitmap);
  return UDX_OK;
}

int32_t UdxRasterDevice::DrawPatternContents(uintptr_t contents) {
  // Without the player's callback nothing is drawn and 0 is returned; the two methods below follow
  // the same rule.
  if (!player_.renderNested) return 0;
  return player_.renderNested(owner_, contents, player_.context);
}

int32_t UdxRasterDevice::DrawContents(uintptr_t contents) {
  if (!player_.contents) return 0;
  return player_.contents(owner_, contents, player_.context);
}

int32_t UdxRasterDevice::DrawFillContents(uintptr_t contents) {
  if (!player_.fillContents) return 0;
  return player_.fillContents(owner_, contents, player_.context);
}

UdxDevice* UdxCreateRasterDevice(UdxDeviceHandle* owner, void* params) {
  if (!params) return nullptr;
  // A device whose construction failed is still returned, so the caller has to ask IsValid; null
  // means no record or no memory.
  return new (std::nothrow) UdxRasterDevice(owner, static_cast<UdxRasterParams*>(params));
}
