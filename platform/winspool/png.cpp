// Pages as PNG files.
#include <png.h>

#include <csetjmp>

#include "platform/winspool/wspcups.h"

namespace {

// Collects the encoder's output in the std::string that png_set_write_fn registered as the I/O
// pointer.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, but the function must exist: given a null one, libpng falls back
// to its own, which treats the I/O pointer as a FILE.
void Flush(png_structp) {}

// The encoder proper: only plain pointers live across its setjmp.
bool Encode(const GdiPageImage* page, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // With no error handler of its own, the encoder lands here when libpng fails. Both pointers were
  // set before setjmp and are not changed after it, so they are still valid to free. The output
  // may then hold part of a file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, Append, Flush);
  // Pages are mostly white: fast compression keeps them small enough.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(page->width), static_cast<png_uint_32>(page->height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores dots per metre: 300 per inch becomes 11811.
  if (page->dpiX > 0 && page->dpiY > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(page->dpiX * 10000.0 / 254 + 0.5),
                 static_cast<png_uint_32>(page->dpiY * 10000.0 / 254 + 0.5), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  const unsigned char* row = page->rgb.data();
  for (int y = 0; y < page->height; ++y, row += static_cast<size_t>(page->width) * 3)
    png_write_row(png, const_cast<png_bytep>(row));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WspEncodePng(const GdiPageImage& page, std::string* out) {
  // Encode steps through the rows by width * 3 without checks, so the buffer must match the
  // dimensions exactly.
  if (!out || page.width <= 0 || page.height <= 0 ||
      page.rgb.size() != static_cast<size_t>(page.width) * page.height * 3)
    return false;
  out->clear();
  return Encode(&page, out);
}
