// The Targa filter: imports uncompressed and run-length true-colour (24 and
// 32 bits, read as 24), grey (8 bits) and colour-mapped (8 bits) files and
// exports uncompressed 24-bit files with the origin at the bottom left (16-bit
// 5-5-5 frames widened to 24).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filters/plugins/pluginkit.h"

using namespace fltkit;

namespace {

// Reads and writes Targa pictures for the filter manager. Parse checks the 18-byte header and
// finds where the pixels start; Open turns its result into the request's size, depth and palette.
// Import calls Open again, announces the picture through the write.rows callback, then decodes and
// delivers one row at a time, so a short file fails only after earlier rows have gone out. Export
// goes the other way, from the request's bits through Output.
std::vector<uint8_t> Describe() {
  return BuildDescription({"TGA",
                           0,
                           {"Targa Bitmaps (*.tga)", "TGA", "tga", "Halvo", "1", "*.TGA"},
                           0x303,
                           FLT_IMPORT | FLT_EXPORT | FLT_KIND_BITMAP | FLT_CAN_24BIT | uint32_t(FLT_CAN_16BIT)});
}

struct Targa {
  int32_t width = 0, height = 0, type = 0, pixelBits = 0;
  bool topDown = false;
  uint32_t mapStart = 0, mapLength = 0, mapBits = 0, data = 0;
};

// Fills t and returns true only for a header the other functions can use without further checks:
// nonzero sides, a supported type and depth, and pixel data starting no later than the end of the
// source.
bool Parse(const uint8_t* p, uint32_t n, Targa* t) {
  if (!p || n < 18) return false;
  t->type = p[2];
  if (t->type != 1 && t->type != 2 && t->type != 3 && t->type != 9 && t->type != 10 && t->type != 11) return false;
  t->mapStart = Get16(p + 3);
  t->mapLength = Get16(p + 5);
  t->mapBits = p[7];
  t->width = Get16(p + 12);
  t->height = Get16(p + 14);
  t->pixelBits = p[16];
  t->topDown = (p[17] & 0x20) != 0;
  // The map is skipped even for true-colour files that carry one. Entry bits round up to whole
  // bytes, so 15-bit entries take 2 bytes each.
  uint32_t map = p[1] ? t->mapLength * ((t->mapBits + 7) / 8) : 0;
  // With no id field and a map of 256 24-bit entries, pixels start at 18 + 0 + 768 = 786. The
  // check below against n also keeps SetPalette's reads inside the source.
  t->data = 18 + p[0] + map;
  if (t->width <= 0 || t->height <= 0 || t->data > n) return false;
  bool mapped = t->type == 1 || t->type == 9;
  if (mapped && (t->pixelBits != 8 || (t->mapBits != 24 && t->mapBits != 32) || !p[1])) return false;
  if ((t->type == 3 || t->type == 11) && t->pixelBits != 8) return false;
  if ((t->type == 2 || t->type == 10) && t->pixelBits != 24 && t->pixelBits != 32) return false;
  return true;
}

// Static, so the pointer placed in the request outlives Open and there is nothing to free per
// import.
uint8_t gPalette[256 * 3];

void SetPalette(FltRequest* r, const uint8_t* p, const Targa& t) {
  std::memset(gPalette, 0, sizeof gPalette);
  if (t.type == 3 || t.type == 11) {
    for (int i = 0; i < 256; ++i) gPalette[3 * i] = gPalette[3 * i + 1] = gPalette[3 * i + 2] = (uint8_t)i;
  } else {
    uint32_t step = (t.mapBits + 7) / 8;
    // Entry i of the file belongs to colour mapStart + i; entries that would land past 255 are
    // dropped, and colours the file leaves out stay black.
    for (uint32_t i = 0; i < t.mapLength && t.mapStart + i < 256; ++i) {
      const uint8_t* e = p + 18 + p[0] + i * step;
      uint8_t* to = gPalette + 3 * (t.mapStart + i);
      // The file stores blue, green, red; the request's palette is red, green, blue.
      to[0] = e[2];
      to[1] = e[1];
      to[2] = e[0];
    }
  }
  r->paletteCount = 256;
  r->palette = gPalette;
}

int32_t Open(FltRequest* r) {
  Targa t;
  const uint8_t* p = (const uint8_t*)r->view;
  if (!Parse(p, r->sourceSize, &t)) return 0;
  r->width = t.width;
  r->height = t.height;
  r->bitsPerPixel = t.pixelBits == 8 ? 8 : 24;
  r->targetBitsPerPixel = r->bitsPerPixel;
  r->pageCount = 1;
  if (t.pixelBits == 8) SetPalette(r, p, t);
  else r->paletteCount = 0, r->palette = nullptr;
  return 1;
}

int32_t Import(FltRequest* r) {
  Targa t;
  const uint8_t* p = (const uint8_t*)r->view;
  uint32_t n = r->sourceSize;
  if (!r->write.rows || !Open(r) || !Parse(p, n, &t)) return 0;
  FltRequestState* state = (FltRequestState*)r->state;
  // The first call passes the request and no rows, announcing size and depth before any pixels; a
  // zero return stops the import.
  if (!r->write.rows(r, 0, r->width, 0, r->bitsPerPixel, 0, 0, 0, state)) return 0;
  uint32_t in = (uint32_t)t.pixelBits / 8, out = t.pixelBits == 8 ? 1 : 3;
  std::vector<uint8_t> row((size_t)PaddedRow((int32_t)out * 8, t.width), 0);
  const uint8_t* at = p + t.data;
  const uint8_t* end = p + n;
  bool rle = t.type >= 9;
  // Kept outside both loops because a packet may run on from one row into the next.
  uint32_t run = 0, literal = 0;
  const uint8_t* repeat = nullptr;
  for (int32_t y = 0; y < t.height; ++y) {
    for (int32_t x = 0; x < t.width; ++x) {
      const uint8_t* px;
      if (!rle) {
        if ((size_t)(end - at) < in) return 0;
        px = at;
        at += in;
      } else {
        if (!run && !literal) {
          if (at >= end) return 0;
          uint8_t h = *at++;
          if (h & 0x80) {
            // The low seven bits hold the count less one: 0x83 repeats the next pixel 4 times,
            // while 0x02 is followed by 3 literal pixels.
            run = (h & 0x7F) + 1u;
            if ((size_t)(end - at) < in) return 0;
            repeat = at;
            at += in;
          } else {
            literal = h + 1u;
          }
        }
        if (run) {
          px = repeat;
          --run;
        } else {
          if ((size_t)(end - at) < in) return 0;
          px = at;
          at += in;
          --literal;
        }
      }
      // Copies out bytes, not in, which drops the fourth byte of 32-bit pixels.
      std::memcpy(&row[(size_t)x * out], px, out);
    }
    // Bottom-up files deliver their first row to the last target: with height 10, y = 0 goes to
    // row 9.
    int32_t target = t.topDown ? y : t.height - 1 - y;
    if (!r->write.rows(row.data(), (int32_t)row.size(), t.width, 1, (int32_t)out * 8, target,
                       (y + 1) * 100 / t.height, 0, state))
      return 0;
  }
  return 1;
}

int32_t Export(FltRequest* r) {
  int32_t w = r->width, h = r->height, bits = r->bitsPerPixel;
  // The header holds each side in 16 bits, hence the limit of 65535.
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || !r->bits || (bits != 16 && bits != 24 && bits != 32)) return 0;
  uint8_t head[18] = {};
  head[2] = 2;
  head[12] = (uint8_t)w;
  head[13] = (uint8_t)(w >> 8);
  head[14] = (uint8_t)h;
  head[15] = (uint8_t)(h >> 8);
  head[16] = 24;
  Output out(r);
  bool ok = out.Put(head, sizeof head, 0);
  uint32_t stride = PaddedRow(bits, w);
  std::vector<uint8_t> row((size_t)w * 3);
  const uint8_t* rows = (const uint8_t*)r->bits;
  // The descriptor byte stays 0, meaning a bottom-left origin, so the last row is written first.
  // Rows go out unpadded, w * 3 bytes each.
  for (int32_t y = h - 1; y >= 0 && ok; --y) {
    const uint8_t* from = rows + (size_t)y * stride;
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 16) Pixel555ToBgr(from + (size_t)x * 2, &row[(size_t)x * 3]);
      else std::memcpy(&row[(size_t)x * 3], from + (size_t)x * (bits / 8), 3);
    }
    ok = out.Put(row.data(), (uint32_t)row.size(), (int32_t)((int64_t)(h - y) * 100 / h));
  }
  // Close comes first in the condition so that it runs even after a failed Put.
  return out.Close() && ok ? 1 : 0;
}

}  // namespace

FLT_EXPORT_DESCRIPTION(Describe)

extern "C" __attribute__((visibility("default"))) int32_t FilterEntry(int32_t operation, FltRequest* r) {
  static const Operations kOperations = {Open, Import, Export, nullptr};
  return Dispatch(kOperations, operation, r);
}
