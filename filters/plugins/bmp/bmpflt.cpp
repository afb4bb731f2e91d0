// The BMP filter: imports device-independent bitmap files of 1, 4, 8, 16,
// 24 and 32 bits (uncompressed; 16 and 32 bits arrive as 24) and exports
// 1, 4, 8, 16 and 24 bits (32-bit frames are written as 24; 16-bit ones as
// 16-bit 5-5-5 rows).  It takes every depth a document's output can have,
// 16 (the depth of a new document) among them.
//
// Frame sequences: frame 1 goes to the export target; frame n > 1 to a file
// beside it named after the target with n in four digits before the
// extension ("movie.bmp", "movie0002.bmp", ...), written by the filter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "filters/plugins/pluginkit.h"

using namespace fltkit;

namespace {

std::vector<uint8_t> Describe() {
  return BuildDescription({"BMP",
                           0,
                           {"Windows Bitmap (*.bmp)", "BMP", "bmp", "Halvo", "1", "*.BMP;*.DIB"},
                           0x301,
                           FLT_IMPORT | FLT_EXPORT | FLT_KIND_BITMAP | FLT_KIND_FRAMES | FLT_CAN_1BIT | FLT_CAN_4BIT | FLT_CAN_8BIT |
                               FLT_CAN_24BIT | uint32_t(FLT_CAN_16BIT)});
}

struct Picture {
  int32_t width = 0, height = 0, bits = 0;
  bool topDown = false;
  uint32_t offset = 0, stride = 0;
  std::vector<uint8_t> palette;  // red, green, blue
};

// Palettes handed to the manager live until the import ends.
std::mutex gLock;
std::map<FltRequest*, std::vector<uint8_t>> gPalettes;

bool Parse(const uint8_t* p, uint32_t n, Picture* out) {
  if (!p || n < 26 || p[0] != 'B' || p[1] != 'M') return false;
  uint32_t header = Get32(p + 14);
  int64_t w, h;
  uint32_t bits, compression = 0, colours = 0, entry = 4;
  if (header == 12) {
    w = Get16(p + 18);
    h = (int16_t)Get16(p + 20);
    bits = Get16(p + 24);
    entry = 3;
  } else if (header >= 40 && n >= 54) {
    w = (int32_t)Get32(p + 18);
    h = (int32_t)Get32(p + 22);
    bits = Get16(p + 28);
    compression = Get32(p + 30);
    colours = Get32(p + 46);
  } else {
    return false;
  }
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return false;
  if (w <= 0 || h == 0 || w > 65535 || h > 65535 || h < -65535) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  out->width = (int32_t)w;
  out->topDown = h < 0;
  out->height = (int32_t)(h < 0 ? -h : h);
  out->bits = (int32_t)bits;
  out->offset = Get32(p + 10);
  out->stride = PaddedRow(out->bits, out->width);
  if ((uint64_t)out->offset + (uint64_t)out->stride * (uint64_t)out->height > n) return false;
  out->palette.clear();
  if (bits <= 8) {
    uint32_t count = colours ? colours : 1u << bits;
    if (count > (1u << bits)) count = 1u << bits;
    uint64_t at = 14 + (uint64_t)header;
    if (at + (uint64_t)count * entry > n) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = p + at + (uint64_t)i * entry;
      out->palette.push_back(e[2]);
      out->palette.push_back(e[1]);
      out->palette.push_back(e[0]);
    }
  }
  return true;
}

int32_t Open(FltRequest* r) {
  Picture pic;
  if (!Parse((const uint8_t*)r->view, r->sourceSize, &pic)) return 0;
  r->width = pic.width;
  r->height = pic.height;
  r->bitsPerPixel = pic.bits > 8 ? 24 : pic.bits;
  r->targetBitsPerPixel = r->bitsPerPixel;
  r->pageCount = 1;
  r->xResolution = r->yResolution = 0;
  std::lock_guard<std::mutex> hold(gLock);
  std::vector<uint8_t>& palette = gPalettes[r];
  palette = pic.palette;
  r->paletteCount = (int32_t)palette.size() / 3;
  r->palette = palette.empty() ? nullptr : palette.data();
  return 1;
}

int32_t Import(FltRequest* r) {
  Picture pic;
  const uint8_t* p = (const uint8_t*)r->view;
  if (!Parse(p, r->sourceSize, &pic) || !r->write.rows) return 0;
  if (!r->palette && pic.bits <= 8 && !Open(r)) return 0;
  r->width = pic.width;
  r->height = pic.height;
  r->bitsPerPixel = pic.bits > 8 ? 24 : pic.bits;
  FltRequestState* state = (FltRequestState*)r->state;
  if (!r->write.rows(r, 0, r->width, 0, r->bitsPerPixel, 0, 0, 0, state)) return 0;
  const uint8_t* rows = p + pic.offset;
  if (pic.bits == 16 || pic.bits == 32) {
    std::vector<uint8_t> row((size_t)PaddedRow(24, pic.width));
    for (int32_t y = 0; y < pic.height; ++y) {
      const uint8_t* from = rows + (size_t)y * pic.stride;
      for (int32_t x = 0; x < pic.width; ++x) {
        uint8_t* to = &row[(size_t)x * 3];
        if (pic.bits == 32) {
          std::memcpy(to, from + 4 * x, 3);
        } else {
          uint16_t v = Get16(from + 2 * x);
          to[0] = (uint8_t)((v & 31) * 255 / 31);
          to[1] = (uint8_t)(((v >> 5) & 31) * 255 / 31);
          to[2] = (uint8_t)(((v >> 10) & 31) * 255 / 31);
        }
      }
      int32_t target = pic.topDown ? y : pic.height - 1 - y;
      if (!r->write.rows(row.data(), (int32_t)row.size(), pic.width, 1, 24, target, (y + 1) * 100 / pic.height, 0,
                         state))
        return 0;
    }
    return 1;
  }
  if (pic.topDown)
    return r->write.rows(rows, (int32_t)pic.stride, pic.width, pic.height, pic.bits, 0, 100, 0, state);
  return r->write.rows(rows, (int32_t)pic.stride, -pic.width, pic.height, pic.bits, pic.height - 1, 100, 0, state);
}

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}

int32_t Export(FltRequest* r) {
  int32_t w = r->width, h = r->height, bits = r->bitsPerPixel;
  if (w <= 0 || h <= 0 || !r->bits) return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  int32_t outBits = bits == 32 ? 24 : bits;
  uint32_t inStride = PaddedRow(bits, w), outStride = PaddedRow(outBits, w);
  uint32_t colours = outBits <= 8 ? 1u << outBits : 0;
  uint32_t offset = 54 + 4 * colours;
  uint64_t size = offset + (uint64_t)outStride * (uint64_t)h;
  if (size > 0x7FFFFFFF) return 0;
  std::vector<uint8_t> head;
  head.push_back('B');
  head.push_back('M');
  PutLe(head, (uint32_t)size, 4);
  PutLe(head, 0, 4);
  PutLe(head, offset, 4);
  PutLe(head, 40, 4);
  PutLe(head, (uint32_t)w, 4);
  PutLe(head, (uint32_t)h, 4);
  PutLe(head, 1, 2);
  PutLe(head, (uint32_t)outBits, 2);
  PutLe(head, 0, 4);
  PutLe(head, (uint32_t)(outStride * (uint64_t)h), 4);
  PutLe(head, (uint32_t)(r->xResolution / 1000), 4);
  PutLe(head, (uint32_t)(r->yResolution / 1000), 4);
  PutLe(head, colours, 4);
  PutLe(head, 0, 4);
  for (uint32_t i = 0; i < colours; ++i) {
    uint8_t rgb[3] = {0, 0, 0};
    if (r->palette && (int32_t)i < r->paletteCount) std::memcpy(rgb, r->palette + 3 * i, 3);
    else if (!r->palette) rgb[0] = rgb[1] = rgb[2] = (uint8_t)(i * 255 / (colours - 1));
    head.push_back(rgb[2]);
    head.push_back(rgb[1]);
    head.push_back(rgb[0]);
    head.push_back(0);
  }
  Output out(r);
  bool ok = out.Put(head.data(), (uint32_t)head.size(), 0);
  std::vector<uint8_t> row(outStride, 0);
  const uint8_t* rows = (const uint8_t*)r->bits;
  for (int32_t y = h - 1; y >= 0 && ok; --y) {
    const uint8_t* from = rows + (size_t)y * inStride;
    if (bits == 32) {
      for (int32_t x = 0; x < w; ++x) std::memcpy(&row[(size_t)x * 3], from + 4 * x, 3);
    } else {
      std::memcpy(row.data(), from, (outStride < inStride ? outStride : inStride));
    }
    ok = out.Put(row.data(), outStride, (int32_t)((int64_t)(h - y) * 100 / h));
  }
  return out.Close() && ok ? 1 : 0;
}

}  // namespace

FLT_EXPORT_DESCRIPTION(Describe)

namespace {

int32_t EndImport(FltRequest* r) {
  std::lock_guard<std::mutex> hold(gLock);
  if (gPalettes.erase(r)) {
    r->palette = nullptr;
    r->paletteCount = 0;
  }
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t FilterEntry(int32_t operation, FltRequest* r) {
  static const Operations kOperations = {Open, Import, Export, EndImport};
  return Dispatch(kOperations, operation, r);
}
