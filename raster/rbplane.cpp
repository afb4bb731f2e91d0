// 8-bit planes and their grey bitmap forms.
#include "raster/rbplane.h"

#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbengine.h"

namespace {

// Keeps a plane's size below 2^31, so that it fits the 32-bit size field.
constexpr uint64_t kMaxPlaneBytes = 0x7FFFFFFFull - 4096;

}  // namespace

RasterPlane* RasterCreatePlane(int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  // Rows are padded to a multiple of four bytes: a width of 5 gives a stride of 8. The 64-bit
  // arithmetic lets the limit be tested before anything can wrap.
  uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
  uint64_t size = stride * static_cast<uint64_t>(height);
  if (size > kMaxPlaneBytes) return nullptr;
  // Header and bytes share one block, the bytes directly after the header. That is why
  // RasterFreePlane needs only one release, and why data must not be freed separately.
  auto* plane = static_cast<RasterPlane*>(RasterAlloc(sizeof(RasterPlane) + size));
  if (!plane) return nullptr;
  plane->width = width;
  plane->height = height;
  plane->stride = static_cast<uint32_t>(stride);
  plane->size = static_cast<uint32_t>(size);
  plane->data = reinterpret_cast<uint8_t*>(plane + 1);
  return plane;
}

int RasterFreePlane(RasterPlane* plane) {
  RasterFreeBlock(plane);
  return 1;
}

int RasterClearPlane(RasterPlane* plane, int value) {
  if (!plane) return 0;
  // The row padding is filled too. Only the low eight bits of the value count, so 256 clears to 0.
  if (plane->data) std::memset(plane->data, value & 0xFF, plane->size);
  return 1;
}

RasterPlane* RasterPlaneFromGrey(const RasterBitmap* bitmap) {
  if (!bitmap || bitmap->type != RASTER_GREY || !bitmap->bits) return nullptr;
  // The bitmap's stride and image size are taken over unchanged, which allows all rows to be
  // copied at once, padding included.
  auto* plane = static_cast<RasterPlane*>(RasterAlloc(sizeof(RasterPlane) + bitmap->imageSize));
  if (!plane) return nullptr;
  plane->width = bitmap->width;
  plane->height = bitmap->height;
  plane->stride = bitmap->stride;
  plane->size = bitmap->imageSize;
  plane->data = reinterpret_cast<uint8_t*>(plane + 1);
  std::memcpy(plane->data, bitmap->bits, bitmap->imageSize);
  return plane;
}

RasterBitmap* RasterGreyFromPlane(RasterPlane* plane) {
  if (!plane) return nullptr;
  auto* b = static_cast<RasterBitmap*>(RasterAlloc(sizeof(RasterBitmap)));
  if (!b) return nullptr;
  // Zeroing leaves the palette, clip mask and transparency pointers null.
  std::memset(b, 0, sizeof *b);
  b->type = RASTER_GREY;
  b->encoding = RASTER_ENCODING_PLAIN;
  b->width = plane->width;
  b->height = plane->height;
  b->planes = 1;
  b->bitsPerPixel = 8;
  b->stride = plane->stride;
  b->imageSize = plane->size;
  // The bytes are shared, not copied: painting on the bitmap changes the plane, and the plane must
  // outlive the bitmap.
  b->bits = plane->data;
  return b;
}

RasterBitmap* RasterGreyCopyOfPlane(const RasterPlane* plane) {
  if (!plane) return nullptr;
  RasterBitmap* b = RasterCreateBitmap(RASTER_GREY, plane->width, plane->height, 0, 0);
  if (!b) return nullptr;
  // The smaller of the two sizes keeps the copy inside both buffers.
  uint32_t n = b->imageSize < plane->size ? b->imageSize : plane->size;
  if (plane->data) std::memcpy(b->bits, plane->data, n);
  return b;
}

int RasterAdjustPlaneWhere(RasterPlane* target, const RasterPlane* reference, int delta,
                           int threshold) {
  if (!target || !reference || !target->data || !reference->data) return 0;
  // The reference is read at the target's coordinates, so it must be at least as large in both
  // directions.
  if (reference->width < target->width || reference->height < target->height) return 0;
  const int limit = threshold & 0xFF;
  for (int y = 0; y < target->height; ++y) {
    uint8_t* t = target->data + static_cast<size_t>(y) * target->stride;
    const uint8_t* r = reference->data + static_cast<size_t>(y) * reference->stride;
    for (int x = 0; x < target->width; ++x) {
      // Only pixels whose reference byte is at or below the limit change. With limit 128 and delta
      // -50, a reference of 100 turns a target of 30 into 0, as -20 is clamped.
      if (r[x] > limit) continue;
      long v = static_cast<long>(t[x]) + delta;
      t[x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return 1;
}

RasterPlane* RasterCopyPlane(const RasterPlane* plane) {
  if (!plane) return nullptr;
  // The copy gets a block of its own and must be freed separately from the source.
  RasterPlane* copy = RasterCreatePlane(plane->width, plane->height);
  if (!copy) return nullptr;
  uint32_t n = copy->size < plane->size ? copy->size : plane->size;
  if (plane->data) std::memcpy(copy->data, plane->data, n);
  return copy;
}
