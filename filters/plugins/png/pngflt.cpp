// The PNG filter (libpng): imports grey, palette, RGB and alpha pictures of
// every bit depth, interlaced or not.  Palette files without transparency
// arrive as 8-bit palette pictures, grey files without transparency as
// 8 bits with a grey ramp, the others as 24 bits; 16-bit samples are
// reduced to 8, and transparency (an alpha channel or a tRNS chunk) is
// composited on the file's background colour (white when it names none).
// A request with a mask file (FLT_REQ_MASK_FILE) keeps the transparency
// instead: the colours arrive as stored, as 24 bits, and the alpha levels
// go to the mask file as an 8-bit grey BMP of the picture's size (255 fully
// shown, 0 see-through); a picture without transparency leaves the mask
// file empty.
// Exports 1-, 4- and 8-bit pictures as palette files and 16-, 24- and 32-bit
// pictures as 8-bit RGB files.  Frame sequences as in the BMP filter.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <png.h>

#include "filters/plugins/pluginkit.h"

using namespace fltkit;

namespace {

std::vector<uint8_t> Describe() {
  return BuildDescription({"PNG",
                           0,
                           {"Portable Network Graphics (*.png)", "PNG", "png", "Halvo", "1", "*.PNG"},
                           0x31A,
                           FLT_IMPORT | FLT_EXPORT | FLT_KIND_BITMAP | FLT_KIND_FRAMES | FLT_CAN_1BIT | FLT_CAN_4BIT |
                               FLT_CAN_8BIT | FLT_CAN_24BIT | uint32_t(FLT_CAN_16BIT)});
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The largest side taken: the rows of a bigger picture are refused before
// libpng allocates them.
constexpr uint32_t kMaxSide = 32768;

// Palettes handed to the manager live until the import ends.
std::mutex gLock;
std::map<FltRequest*, std::vector<uint8_t>> gPalettes;

struct Source {
  const uint8_t* p;
  size_t n;
  size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  Source* s = (Source*)png_get_io_ptr(png);
  if (count > s->n - s->at) png_error(png, "the file ends early");
  std::memcpy(out, s->p + s->at, count);
  s->at += count;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// A libpng reader over the request's source.  Every call that may fail is
// made inside the caller's setjmp of `png`.
struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Source source{};
  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  bool Make(const FltRequest* r) {
    if (!r->view || r->sourceSize < 8 || std::memcmp(r->view, kSignature, 8) != 0) return false;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    info = png_create_info_struct(png);
    if (!info) return false;
    source = Source{(const uint8_t*)r->view, r->sourceSize, 0};
    png_set_read_fn(png, &source, ReadBytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, 64u << 20);
    // Texts, profiles and the other chunks the import never uses are
    // passed over unread: a text chunk claiming 2 GB made libpng allocate
    // it before finding the file short.
    static const png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0hIST\0tIME\0sBIT\0sCAL\0pCAL\0oFFs";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, (int)(sizeof kUnused / 5));
    return true;
  }
};

// What the picture arrives as.
struct Layout {
  uint32_t width = 0, height = 0;
  int bits = 24;  // 8 (palette or grey ramp) or 24
  bool grey = false;
  bool alpha = false;  // the rows are read as blue, green, red, alpha for the mask
  std::vector<uint8_t> palette;  // red, green, blue
};

// The request asks for the transparency as a mask.
bool WantsMask(const FltRequest* r) { return (r->flags & FLT_REQ_MASK_FILE) && r->maskFileName; }

// Reads the header and sets the transformations that give the layout.
// Runs inside the caller's setjmp.
void Prepare(Reader* rd, Layout* out, bool mask) {
  png_structp png = rd->png;
  png_infop info = rd->info;
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool transparent = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE && !transparent) {
    if (depth < 8) png_set_packing(png);
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count && i < 256; ++i) {
      out->palette.push_back(entries[i].red);
      out->palette.push_back(entries[i].green);
      out->palette.push_back(entries[i].blue);
    }
    out->bits = 8;
  } else if (type == PNG_COLOR_TYPE_GRAY && !transparent) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    out->bits = 8;
    out->grey = true;
    for (int i = 0; i < 256; ++i) out->palette.insert(out->palette.end(), 3, (uint8_t)i);
  } else {
    // Everything else becomes blue, green, red over the background.
    png_set_expand(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (transparent && mask) {
      // The colours as stored, their alpha (a tRNS chunk's too) beside them.
      out->alpha = true;
    } else if (transparent) {
      png_color_16p own = nullptr;
      png_color_16 white{};
      white.red = white.green = white.blue = white.gray = 255;
      if (png_get_bKGD(png, info, &own) && own) {
        png_set_background(png, own, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
      } else {
        png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
      }
    }
    png_set_bgr(png);
    out->bits = 24;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// A source that is a PNG file but cannot be read is told as such.
int32_t Refuse(FltRequest* r) {
  if (r->view && r->sourceSize >= 8 && std::memcmp(r->view, kSignature, 8) == 0) r->error = FLT_ERR_FILE;
  return 0;
}

void DescribePicture(FltRequest* r, const Layout& l) {
  r->width = (int32_t)l.width;
  r->height = (int32_t)l.height;
  r->bitsPerPixel = l.bits;
  r->targetBitsPerPixel = l.bits;
  r->pageCount = 1;
  r->xResolution = r->yResolution = 0;
  std::lock_guard<std::mutex> hold(gLock);
  std::vector<uint8_t>& palette = gPalettes[r];
  palette = l.palette;
  r->paletteCount = (int32_t)palette.size() / 3;
  r->palette = palette.empty() ? nullptr : palette.data();
}

void Resolution(FltRequest* r, const Reader& rd) {
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // Dots per metre, as the requests keep dots per metre x 1000.
  if (png_get_pHYs(rd.png, rd.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x < 2000000 && y < 2000000) {
    r->xResolution = (int32_t)(x * 1000);
    r->yResolution = (int32_t)(y * 1000);
  }
}

void PutLe(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}

// The alpha bytes of blue, green, red, alpha rows (top row first) as an
// 8-bit grey BMP (bottom row first) written to the mask file.
bool WriteMask(const FltRequest* r, const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height,
               int32_t xResolution, int32_t yResolution) {
  const uint32_t stride = PaddedRow(8, (int32_t)width);
  const uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<uint8_t> bmp;
  bmp.reserve(offset + (size_t)stride * height);
  bmp.push_back('B');
  bmp.push_back('M');
  PutLe(bmp, offset + stride * height, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, offset, 4);
  PutLe(bmp, 40, 4);
  PutLe(bmp, width, 4);
  PutLe(bmp, height, 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 8, 2);
  PutLe(bmp, 0, 4);
  PutLe(bmp, stride * height, 4);
  // Dots per metre (the requests keep them x 1000).
  PutLe(bmp, (uint32_t)(xResolution > 0 ? xResolution / 1000 : 0), 4);
  PutLe(bmp, (uint32_t)(yResolution > 0 ? yResolution / 1000 : 0), 4);
  PutLe(bmp, 256, 4);
  PutLe(bmp, 0, 4);
  for (uint32_t i = 0; i < 256; ++i) PutLe(bmp, i | i << 8 | i << 16, 4);
  for (uint32_t y = height; y-- > 0;) {
    const uint8_t* from = bgra.data() + (size_t)y * width * 4;
    for (uint32_t x = 0; x < width; ++x) bmp.push_back(from[4 * x + 3]);
    bmp.insert(bmp.end(), stride - width, 0);
  }
  HostFile f(r, r->maskFileName);
  const bool written = f.Put(bmp.data(), (uint32_t)bmp.size());
  return f.Close() && written;
}

// Blue, green, red, alpha rows as padded 24-bit rows.
std::vector<uint8_t> WithoutAlpha(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height) {
  const size_t stride = PaddedRow(24, (int32_t)width);
  std::vector<uint8_t> out(stride * height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      std::memcpy(&out[stride * y + 3 * x], &bgra[((size_t)y * width + x) * 4], 3);
  return out;
}

int32_t Open(FltRequest* r) {
  Reader rd;
  Layout l;
  if (!rd.Make(r)) return Refuse(r);
  if (setjmp(png_jmpbuf(rd.png))) return Refuse(r);
  Prepare(&rd, &l, WantsMask(r));
  DescribePicture(r, l);
  Resolution(r, rd);
  return 1;
}

int32_t Import(FltRequest* r) {
  if (!r->write.rows) return 0;
  Reader rd;
  // Declared before the jump point: a longjmp passes no constructor.
  Layout l;
  std::vector<uint8_t> image;
  std::vector<png_bytep> rows;
  if (!rd.Make(r)) return Refuse(r);
  if (setjmp(png_jmpbuf(rd.png))) return Refuse(r);
  Prepare(&rd, &l, WantsMask(r));
  const size_t stride = png_get_rowbytes(rd.png, rd.info);
  // Rows read with their alpha hold four bytes a pixel.
  const size_t padded = l.alpha ? (size_t)l.width * 4 : PaddedRow(l.bits, (int32_t)l.width);
  if (stride > padded || (uint64_t)padded * l.height > (256u << 20)) return Refuse(r);
  // Interlaced pictures need every row at once; the picture is read whole.
  image.assign(padded * l.height, 0);
  rows.resize(l.height);
  for (uint32_t y = 0; y < l.height; ++y) rows[y] = image.data() + padded * y;
  png_read_image(rd.png, rows.data());
  png_read_end(rd.png, nullptr);
  if (l.alpha) {
    if (!WriteMask(r, image, l.width, l.height, r->xResolution, r->yResolution)) {
      r->error = FLT_ERR_FILE;
      return 0;
    }
    image = WithoutAlpha(image, l.width, l.height);
  }
  const size_t distance = PaddedRow(l.bits, (int32_t)l.width);
  if (!r->palette || r->paletteCount == 0) {
    DescribePicture(r, l);
    Resolution(r, rd);
  }
  r->width = (int32_t)l.width;
  r->height = (int32_t)l.height;
  r->bitsPerPixel = l.bits;
  FltRequestState* state = (FltRequestState*)r->state;
  if (!r->write.rows(r, 0, r->width, 0, r->bitsPerPixel, 0, 0, 0, state)) return 0;
  return r->write.rows(image.data(), (int32_t)distance, r->width, r->height, l.bits, 0, 100, 0, state);
}

void WriteBytes(png_structp png, png_bytep data, png_size_t count) {
  std::vector<uint8_t>* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
  out->insert(out->end(), data, data + count);
}
void Flush(png_structp) {}

int32_t Export(FltRequest* r) {
  const int32_t w = r->width, h = r->height, bits = r->bitsPerPixel;
  if (w <= 0 || h <= 0 || !r->bits) return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  const uint32_t stride = PaddedRow(bits, w);
  std::vector<uint8_t> bytes, row;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return 0;
  }
  png_set_write_fn(png, &bytes, WriteBytes, Flush);
  const bool paletted = bits <= 8;
  png_color entries[256];
  if (paletted) {
    const int count = 1 << bits;
    for (int i = 0; i < count; ++i) {
      if (r->palette && i < r->paletteCount) {
        entries[i].red = r->palette[3 * i];
        entries[i].green = r->palette[3 * i + 1];
        entries[i].blue = r->palette[3 * i + 2];
      } else if (r->palette) {
        entries[i].red = entries[i].green = entries[i].blue = 0;
      } else {
        entries[i].red = entries[i].green = entries[i].blue = (png_byte)(i * 255 / (count - 1));
      }
    }
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, bits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, entries, count);
  } else {
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  if (r->xResolution > 0 && r->yResolution > 0)
    png_set_pHYs(png, info, (png_uint_32)(r->xResolution / 1000), (png_uint_32)(r->yResolution / 1000),
                 PNG_RESOLUTION_METER);
  png_write_info(png, info);
  row.assign(paletted ? stride : (size_t)w * 3, 0);
  const uint8_t* rows = (const uint8_t*)r->bits;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* from = rows + (size_t)y * stride;
    if (paletted) {
      std::memcpy(row.data(), from, stride);
    } else {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t bgr[3];
        if (bits == 16) Pixel555ToBgr(from + 2 * x, bgr);
        else std::memcpy(bgr, from + (size_t)x * (bits / 8), 3);
        row[3 * x] = bgr[2];
        row[3 * x + 1] = bgr[1];
        row[3 * x + 2] = bgr[0];
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  Output out(r);
  bool ok = bytes.size() <= 0x7FFFFFFF && out.Put(bytes.data(), (uint32_t)bytes.size(), 100);
  return out.Close() && ok ? 1 : 0;
}

int32_t EndImport(FltRequest* r) {
  std::lock_guard<std::mutex> hold(gLock);
  if (gPalettes.erase(r)) {
    r->palette = nullptr;
    r->paletteCount = 0;
  }
  return 1;
}

}  // namespace

FLT_EXPORT_DESCRIPTION(Describe)

extern "C" __attribute__((visibility("default"))) int32_t FilterEntry(int32_t operation, FltRequest* r) {
  static const Operations kOperations = {Open, Import, Export, EndImport};
  return Dispatch(kOperations, operation, r);
}
