// Placed pictures on drawing devices: a bitmap, a packed DIB or the picture
// of a temporary file is wrapped into an image object when needed and sent
// to the device's DrawBitmap with its placement matrix.
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbhooks.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"

// Each picture draw ends in ImgDrawOnDevice, which hands the object to the draw hook; the other
// draw functions build a temporary object and release it after the call. Result 100 means a
// missing object, image or placement, or a file that did not open, while 201 means no usable
// bitmap or object.
int32_t ImgDrawOnDevice(void* device, ImageObject* object, const RasterRect* placement) {
  if (!object || !placement) return 100;
  RasterImage* image = ImgGetImage(object);
  if (!image) return 100;
  XfMatrix matrix;
  XfSetIdentity(&matrix);
  XfTranslate(&matrix, placement->left, placement->top);
  // The size goes into a rectangle at the origin and the position into the matrix: left 10, top
  // 20, right 110, bottom 70 gives 100 by 50, moved by (10, 20).
  const RECT rect{0, 0, placement->right - placement->left, placement->bottom - placement->top};
  const int mono = RasterImageBitsPerPixel(image) < 2 ? 1 : 0;
  return RasterHookDrawBitmap(device, mono, object, mono ? 2 : 5, &rect, &matrix);
}

int32_t ImgDrawBitmapOnDevice(void* device, RasterBitmap* bitmap, const RasterRect* placement) {
  ImageObject* object = bitmap ? ImgWrapBitmap(bitmap) : nullptr;
  if (!object) return 201;
  const int32_t result = ImgDrawOnDevice(device, object, placement);
  ImgRelease(object);
  return result;
}

int32_t ImgDrawDibOnDevice(void* device, HGLOBAL dib, const RasterRect* placement) {
  void* bits = dib ? GlobalLock(dib) : nullptr;
  if (!bits) return 201;
  int32_t result = 201;
  if (RasterBitmap* header = RasterBitmapOverDib(bits)) {
    const auto* info = static_cast<const BITMAPINFOHEADER*>(bits);
    // A 12-byte header is a BITMAPCOREHEADER, whose planes and bit count are the 16-bit words at
    // bytes 8 and 10.
    const bool core = info->biSize == 12;
    const int planes = core ? reinterpret_cast<const WORD*>(bits)[4] : info->biPlanes;
    const int depth = core ? reinterpret_cast<const WORD*>(bits)[5] : info->biBitCount;
    // Four bits per pixel in total are drawn from a copy, other depths from the DIB's own bitmap.
    if (planes * depth == 4) {
      if (ImageObject* copy = ImgCreateFromBitmap(header)) {
        result = ImgDrawOnDevice(device, copy, placement);
        ImgRelease(copy);
      }
    } else {
      result = ImgDrawBitmapOnDevice(device, header, placement);
    }
    // The header was made over the locked memory, so it goes before the unlock.
    RasterFreeBitmap(header);
  }
  GlobalUnlock(dib);
  return result;
}

int32_t ImgDrawTempFileOnDevice(void* device, TmpId id, const RasterRect* placement) {
  int opened = 0;
  RasterBitmap* bitmap = ImgReadTempFileBitmap(id, &opened);
  if (!opened) return 100;
  if (!bitmap) return 201;
  const int32_t result = ImgDrawBitmapOnDevice(device, bitmap, placement);
  RasterFreeBitmap(bitmap);
  return result;
}

int32_t UdxInheritState(void* device, void* newDevice) {
  if (!device || !newDevice) return 0;
  return RasterHookInheritState(device, newDevice);
}
