// The JPEG filter (libjpeg): imports baseline, extended and progressive JPEG
// files as 24-bit pictures (grey files as 8 bits with a grey ramp; CMYK and
// YCCK files, the inverted ones of the Adobe marker among them, converted
// to RGB) and exports 8-,
// 16- (5-5-5, widened to 24) and 24-bit pictures at quality 90.  Frame sequences as in the BMP filter.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

#include "filters/plugins/pluginkit.h"

using namespace fltkit;

namespace {

std::vector<uint8_t> Describe() {
  return BuildDescription({"JPEG",
                           0,
                           {"JPEG Bitmaps (*.jpg)", "JPEG", "jpg", "Halvo", "1", "*.JPG;*.JPEG;*.JPE"},
                           0x306,
                           FLT_IMPORT | FLT_EXPORT | FLT_KIND_BITMAP | FLT_KIND_FRAMES | FLT_CAN_8BIT | FLT_CAN_24BIT |
                               uint32_t(FLT_CAN_16BIT)});
}

struct ErrorTrap {
  jpeg_error_mgr base;
  jmp_buf jump;
};

void OnError(j_common_ptr info) { longjmp(((ErrorTrap*)info->err)->jump, 1); }
void Quiet(j_common_ptr, int) {}
// Reading: warnings stay quiet, except the two that say the coded data ran
// out (the file ends, or a marker cuts a scan short).  libjpeg would go on
// with made-up rows, however large the picture the header declares: a
// damaged file is refused instead, and a few bytes naming a picture of
// 65535 x 65535 pixels end at once.
void OnReadMessage(j_common_ptr info, int level) {
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
    longjmp(((ErrorTrap*)info->err)->jump, 1);
  // An arithmetic-coded scan that breaks off says so only by a bad code.
  if (level < 0 && info->err->msg_code == JWRN_ARITH_BAD_CODE) longjmp(((ErrorTrap*)info->err)->jump, 1);
}
// The largest picture read (16384 x 16384 pixels): a header may name up to
// 65535 x 65535, which an arithmetic-coded scan of a few bytes fills with
// made-up rows for minutes.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
// The most memory a decoder may take (the whole-picture buffers of a
// progressive file); there is no backing store, so more is an error.
constexpr long kMaxDecoderMemory = 512L << 20;

uint8_t gGrey[256 * 3];

struct Decoder {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  bool made = false;
  ~Decoder() {
    if (made) jpeg_destroy_decompress(&info);
  }
};

// Reads the header; false for a source libjpeg refuses.
bool Header(Decoder* d, FltRequest* r) {
  if (!r->view || r->sourceSize < 4) return false;
  d->info.err = jpeg_std_error(&d->trap.base);
  d->trap.base.error_exit = OnError;
  d->trap.base.emit_message = OnReadMessage;
  if (setjmp(d->trap.jump)) return false;
  jpeg_create_decompress(&d->info);
  d->made = true;
  d->info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&d->info, (const unsigned char*)r->view, r->sourceSize);
  if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK) return false;
  bool grey = d->info.num_components == 1;
  const bool cmyk = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
  if (!grey && !cmyk && d->info.num_components != 3) return false;
  d->info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  if (uint64_t(d->info.image_width) * d->info.image_height > kMaxPixels) return false;
  r->width = (int32_t)d->info.image_width;
  r->height = (int32_t)d->info.image_height;
  r->bitsPerPixel = grey ? 8 : 24;
  r->targetBitsPerPixel = r->bitsPerPixel;
  r->pageCount = 1;
  // Resolutions are dots a kilometre; a density of dots an inch (unit 1)
  // or a centimetre (unit 2) is turned into that, and one too large for
  // the field stays unknown (0).
  const int64_t perKm = d->info.density_unit == 1 ? 39370 : d->info.density_unit == 2 ? 100000 : 0;
  const int64_t x = perKm * d->info.X_density, y = perKm * d->info.Y_density;
  if (x <= INT32_MAX && y <= INT32_MAX) {
    r->xResolution = (int32_t)x;
    r->yResolution = (int32_t)y;
  }
  for (int i = 0; i < 256; ++i) gGrey[3 * i] = gGrey[3 * i + 1] = gGrey[3 * i + 2] = (uint8_t)i;
  r->paletteCount = grey ? 256 : 0;
  r->palette = grey ? gGrey : nullptr;
  return true;
}

// A refused source: a damaged JPEG is told as a file that could not be read.
int32_t Refuse(FltRequest* r) {
  const uint8_t* p = (const uint8_t*)r->view;
  if (p && r->sourceSize >= 2 && p[0] == 0xFF && p[1] == 0xD8) r->error = FLT_ERR_FILE;
  return 0;
}

int32_t Open(FltRequest* r) {
  Decoder d;
  return Header(&d, r) ? 1 : Refuse(r);
}

int32_t Import(FltRequest* r) {
  Decoder d;
  if (!r->write.rows) return 0;
  if (!Header(&d, r)) return Refuse(r);
  // Declared before the jump point: a longjmp passes no constructor.
  std::vector<uint8_t> row, out;
  if (setjmp(d.trap.jump)) return Refuse(r);
  jpeg_start_decompress(&d.info);
  FltRequestState* state = (FltRequestState*)r->state;
  if (!r->write.rows(r, 0, r->width, 0, r->bitsPerPixel, 0, 0, 0, state)) return 0;
  const int32_t channels = (int32_t)d.info.output_components;
  if (channels != 1 && channels != 3 && channels != 4) return 0;
  // Files with the Adobe marker store CMYK inverted (0 full ink).
  const bool inverted = d.info.saw_Adobe_marker != 0;
  const int32_t outBits = channels == 1 ? 8 : 24;
  row.assign((size_t)r->width * (size_t)channels, 0);
  out.assign((size_t)PaddedRow(outBits, r->width), 0);
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    int32_t y = (int32_t)d.info.output_scanline;
    if (jpeg_read_scanlines(&d.info, rows, 1) != 1) return 0;
    for (int32_t x = 0; x < r->width; ++x) {
      const uint8_t* from = &row[(size_t)x * channels];
      if (channels == 1) {
        out[x] = from[0];
      } else if (channels == 3) {  // blue, green, red
        out[3 * x] = from[2];
        out[3 * x + 1] = from[1];
        out[3 * x + 2] = from[0];
      } else {
        // Each colour is the light its ink and the black ink let through.
        int c = from[0], m = from[1], yl = from[2], k = from[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          yl = 255 - yl;
          k = 255 - k;
        }
        out[3 * x] = (uint8_t)((yl * k + 127) / 255);
        out[3 * x + 1] = (uint8_t)((m * k + 127) / 255);
        out[3 * x + 2] = (uint8_t)((c * k + 127) / 255);
      }
    }
    if (!r->write.rows(out.data(), (int32_t)out.size(), r->width, 1, outBits, y, (y + 1) * 100 / r->height, 0, state))
      return 0;
  }
  jpeg_finish_decompress(&d.info);
  return 1;
}

int32_t Export(FltRequest* r) {
  int32_t w = r->width, h = r->height, bits = r->bitsPerPixel;
  if (w <= 0 || h <= 0 || !r->bits || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return 0;
  uint32_t stride = PaddedRow(bits, w);
  jpeg_compress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.base);
  trap.base.error_exit = OnError;
  trap.base.emit_message = Quiet;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row((size_t)w * 3);
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return 0;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = (JDIMENSION)w;
  info.image_height = (JDIMENSION)h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  const uint8_t* rows = (const uint8_t*)r->bits;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* from = rows + (size_t)y * stride;
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 8) {
        uint8_t i = from[x];
        const uint8_t* e = r->palette && i < r->paletteCount ? r->palette + 3 * i : nullptr;
        row[3 * x] = e ? e[0] : i;
        row[3 * x + 1] = e ? e[1] : i;
        row[3 * x + 2] = e ? e[2] : i;
      } else if (bits == 16) {
        uint8_t bgr[3];
        Pixel555ToBgr(from + 2 * x, bgr);
        row[3 * x] = bgr[2];
        row[3 * x + 1] = bgr[1];
        row[3 * x + 2] = bgr[0];
      } else {
        int step = bits / 8;
        row[3 * x] = from[step * x + 2];
        row[3 * x + 1] = from[step * x + 1];
        row[3 * x + 2] = from[step * x];
      }
    }
    JSAMPROW p[1] = {row.data()};
    jpeg_write_scanlines(&info, p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Output out(r);
  bool ok = size <= 0x7FFFFFFF && out.Put(buffer, (uint32_t)size, 100);
  std::free(buffer);
  return out.Close() && ok ? 1 : 0;
}

}  // namespace

FLT_EXPORT_DESCRIPTION(Describe)

extern "C" __attribute__((visibility("default"))) int32_t FilterEntry(int32_t operation, FltRequest* r) {
  static const Operations kOperations = {Open, Import, Export, nullptr};
  return Dispatch(kOperations, operation, r);
}
