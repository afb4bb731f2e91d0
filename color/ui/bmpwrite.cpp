// The BMP writers of the paint-area pictures: a 24-bit RGB bitmap, and an
// indexed image with its palette.  Both write the whole file through a
// temporary file in the same folder that replaces the old one only when
// everything was written, so a failed save never leaves a partial picture
// over the user's file.
#include <string>

#include "color/ui/clrdlg.h"
#include "platform/kernel/savefile.h"
#include "raster/rbbitmap.h"

namespace {

void Put16(std::string* out, uint32_t v) {
  out->push_back(char(v & 0xFF));
  out->push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The 14-byte file header and the 40-byte information header.
void Headers(std::string* out, uint32_t fileSize, uint32_t pixelOffset, int32_t width, int32_t height, int planes,
             int bits, uint32_t imageSize) {
  out->append("BM");
  Put32(out, fileSize);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, uint32_t(planes));
  Put16(out, uint32_t(bits));
  Put32(out, 0);          // compression
  Put32(out, imageSize);  // 0 for the indexed writer
  Put32(out, 0);          // resolutions
  Put32(out, 0);
  Put32(out, 0);  // colours used and important
  Put32(out, 0);
}

}  // namespace

int BmpWrite24(const RasterBitmap* bitmap, LPCSTR path) {
  if (!bitmap || !path || !bitmap->bits || bitmap->width <= 0 || bitmap->height <= 0) return 3;
  uint64_t image = uint64_t(bitmap->stride) * uint64_t(bitmap->height);
  if (image > 0x7FFFFFFFu - 54) return 3;
  std::string bytes;
  bytes.reserve(size_t(image) + 54);
  Headers(&bytes, uint32_t(image + 54), 54, bitmap->width, bitmap->height, 1, 24, uint32_t(image));
  bytes.append(reinterpret_cast<const char*>(bitmap->bits), size_t(image));
  return kernel::SaveWholeFile(path, bytes) == ERROR_SUCCESS ? 0 : 3;
}

int BmpWriteIndexed(LPCSTR path, const BmpIndexedImage* image, const uint8_t* palette, int paletteBytes) {
  if (!path || !image || !image->bits || image->rowBytes <= 0 || image->height <= 0 || paletteBytes < 0) return 0;
  uint64_t pixels = uint64_t(image->rowBytes) * uint64_t(image->height);
  if (pixels >= 65535) return 0;
  uint32_t paletteSize = palette ? uint32_t(paletteBytes) : 0;
  uint32_t offset = 54 + paletteSize;
  std::string bytes;
  Headers(&bytes, uint32_t(offset + pixels), offset, image->width, image->height, image->planes, image->bitsPerPixel, 0);
  if (palette) bytes.append(reinterpret_cast<const char*>(palette), paletteSize);
  bytes.append(reinterpret_cast<const char*>(image->bits), size_t(pixels));
  return kernel::SaveWholeFile(path, bytes) == ERROR_SUCCESS ? 1 : 0;
}
