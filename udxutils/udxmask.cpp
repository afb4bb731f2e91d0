// Path masks drawn by the raster device, and 1-bit DIBs turned into raster
// bitmaps.
#include <cstring>
#include <new>

#include "color/clrmodel.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxhandle.h"

namespace {

ColourRecord Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  ColourRecord colour{};
  colour.model = CLR_MODEL_RGB;
  colour.paletteType = PAL_TYPE_CUSTOM;
  colour.c[0] = blue;
  colour.c[1] = green;
  colour.c[2] = red;
  return colour;
}

}  // namespace

RasterBitmap* UdxPathToMaskBitmap(int32_t width, int32_t height, int32_t count, const POINT* points,
                                  const BYTE* types, const RECT* rect) {
  UdxRasterParams* params = new (std::nothrow) UdxRasterParams{};
  if (!params) return nullptr;
  // A grey working bitmap delivered at one bit per pixel, the rectangle
  // mapped onto all of it.
  params->isDib = 0;
  params->create = 1;
  params->kind = 1;
  params->width = width;
  params->height = height;
  if (rect) {
    params->left = rect->left;
    params->top = rect->top;
    params->right = rect->right;
    params->bottom = rect->bottom;
  }
  params->fountainSteps = 10;
  params->limitWord = 100;
  params->word14 = 1;
  params->word20 = 1;
  params->ditherSelector = 3;
  params->word22 = 10;
  UdxDeviceHandle* handle = UdxCreateDevice(UDX_DEVICE_RASTER, params);
  if (!handle) {
    delete params;
    return nullptr;
  }
  const ColourRecord black = Rgb(0, 0, 0);
  const ColourRecord white = Rgb(255, 255, 255);
  handle->Clear(0, &black);
  handle->FillPathColour(points, types, count, &white);
  UdxDestroyDevice(handle);
  RasterBitmap* bitmap = params->bitmap;
  delete params;
  return bitmap;
}

int32_t UdxFreeMaskBitmap(RasterBitmap* bitmap) {
  RasterFreeBitmap(bitmap);
  return 1;
}

namespace {

// The DIB read into a new 1-bit bitmap: by its colours (raw false) or bit
// for bit whatever its table says (raw true).
RasterBitmap* DibToMono(HGLOBAL dib, bool raw) {
  if (!dib) return nullptr;
  SIZE_T size = GlobalSize(dib);
  auto* base = static_cast<uint8_t*>(GlobalLock(dib));
  if (!base) return nullptr;
  RasterBitmap* result = nullptr;
  // The header's own reading of the DIB (header forms, table length, row
  // padding); only one-bit DIBs whose rows lie inside the block are taken.
  // Only the 40-byte (or longer) info header is taken, checked before the
  // engine reads the header and its table.
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(base);
  bool plausible = size >= sizeof(BITMAPINFOHEADER) && header->biSize >= sizeof(BITMAPINFOHEADER) &&
                   header->biSize <= size && size - header->biSize >= 2 * sizeof(DWORD) &&
                   header->biBitCount == 1 && header->biClrUsed <= 2;
  RasterBitmap* wrapper = plausible ? RasterBitmapOverDib(base) : nullptr;
  if (wrapper && wrapper->bitsPerPixel == 1 && wrapper->planes == 1 && wrapper->width > 0 && wrapper->height > 0 &&
      wrapper->bits >= base && static_cast<SIZE_T>(wrapper->bits - base) <= size &&
      wrapper->imageSize <= size - static_cast<SIZE_T>(wrapper->bits - base)) {
    wrapper->xResolution = wrapper->yResolution = 1000;
    result = RasterCreateBitmap(RASTER_MONO, wrapper->width, wrapper->height, 1000, 1000);
    if (result && raw) {
      // Both are bottom-up; the rows' bytes lie inside the checked image.
      const size_t rowBytes = (static_cast<size_t>(wrapper->width) + 7) / 8;
      for (int y = 0; y < wrapper->height; ++y)
        std::memcpy(RasterPixelAddress(result, 0, y), RasterPixelAddress(wrapper, 0, y), rowBytes);
    } else {
      RasterContext* context = result ? RasterCreateContext() : nullptr;
      if (!context ||
          !RasterConvertBitmap(context, result, 0, 0, wrapper, 0, 0, wrapper->width, wrapper->height)) {
        RasterFreeBitmap(result);
        result = nullptr;
      }
      RasterFreeContext(context);
    }
  }
  RasterFreeBitmap(wrapper);
  GlobalUnlock(dib);
  return result;
}

}  // namespace

RasterBitmap* UdxDibToMonoBitmap(HGLOBAL dib) { return DibToMono(dib, false); }

RasterBitmap* UdxDibBitsToMonoBitmap(HGLOBAL dib) { return DibToMono(dib, true); }
