// The BMP filter: imports device-independent bitmap files of 1, 4, 8, 16,
// 24 and 32 bits (uncompressed, run-length coded 4- and 8-bit files, 16-
// and 32-bit files with colour masks; 16 and 32 bits arrive as 24) and exports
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
#include "platform/base/pixelmask.h"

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

enum Coding { kPlain = 0, kRle8 = 1, kRle4 = 2, kMasks = 3 };

struct Picture {
  int32_t width = 0, height = 0, bits = 0;
  bool topDown = false;
  int coding = kPlain;
  uint32_t offset = 0, stride = 0;
  uint32_t dataSize = 0;        // bytes of the pixel data from `offset`
  PixelChannel red, green, blue;     // 16 and 32 bits
  std::vector<uint8_t> palette;  // red, green, blue
};

// Palettes handed to the manager live until the import ends.
std::mutex gLock;
std::map<FltRequest*, std::vector<uint8_t>> gPalettes;

// Reads the file and info headers.  Takes the core header (12 bytes), the
// info header (40) and its longer forms (52 and 56 with their masks, 108
// and 124 with colour space, gamma and profile fields, which are skipped:
// the pixels are taken as they are), and the 64-byte two-dimensional form
// of the other system's header (its first 40 bytes read as the info
// header).  Masks of 16- and 32-bit pixels come from the header (52 bytes
// and longer) or from the three words after a 40-byte header.
bool Parse(const uint8_t* p, uint32_t n, Picture* out) {
  if (!p || n < 26 || p[0] != 'B' || p[1] != 'M') return false;
  const uint32_t header = Get32(p + 14);
  int64_t w, h;
  uint32_t bits, compression = 0, colours = 0, entry = 4;
  if (header == 12) {
    w = Get16(p + 18);
    h = (int16_t)Get16(p + 20);
    bits = Get16(p + 24);
    entry = 3;
  } else if (header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124) {
    if ((uint64_t)14 + header > n) return false;
    w = (int32_t)Get32(p + 18);
    h = (int32_t)Get32(p + 22);
    bits = Get16(p + 28);
    compression = Get32(p + 30);
    colours = Get32(p + 46);
  } else {
    return false;
  }
  if (w <= 0 || h == 0 || w > 65535 || h > 65535 || h < -65535) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  out->width = (int32_t)w;
  out->topDown = h < 0;
  out->height = (int32_t)(h < 0 ? -h : h);
  out->bits = (int32_t)bits;
  out->offset = Get32(p + 10);
  out->stride = PaddedRow(out->bits, out->width);
  uint64_t table = 14 + (uint64_t)header;  // where the colour table (or the masks) start
  // Compression 3 of the 64-byte header is a fax coding, not masks.
  if (compression == 3 && header != 64 && (bits == 16 || bits == 32)) {
    out->coding = kMasks;
    uint64_t at = 14 + 40;
    if (header == 40) {
      if (at + 12 > n) return false;
      table += 12;
    }
    out->red = MakePixelChannel(Get32(p + at));
    out->green = MakePixelChannel(Get32(p + at + 4));
    out->blue = MakePixelChannel(Get32(p + at + 8));
    if (bits == 16 && ((out->red.mask | out->green.mask | out->blue.mask) >> 16)) return false;
  } else if (compression == 0) {
    out->coding = kPlain;
    if (bits == 16) {
      out->red = MakePixelChannel(0x7C00);
      out->green = MakePixelChannel(0x03E0);
      out->blue = MakePixelChannel(0x001F);
    } else if (bits == 32) {
      out->red = MakePixelChannel(0xFF0000);
      out->green = MakePixelChannel(0xFF00);
      out->blue = MakePixelChannel(0xFF);
    }
  } else if (compression == 1 && bits == 8 && h > 0) {
    out->coding = kRle8;
  } else if (compression == 2 && bits == 4 && h > 0) {
    out->coding = kRle4;
  } else {
    return false;
  }
  if (out->offset >= n) return false;
  out->dataSize = n - out->offset;
  if (out->coding != kRle8 && out->coding != kRle4 &&
      (uint64_t)out->offset + (uint64_t)out->stride * (uint64_t)out->height > n)
    return false;
  out->palette.clear();
  if (bits <= 8) {
    uint32_t count = colours ? colours : 1u << bits;
    if (count > (1u << bits)) count = 1u << bits;
    if (table + (uint64_t)count * entry > n) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = p + table + (uint64_t)i * entry;
      out->palette.push_back(e[2]);
      out->palette.push_back(e[1]);
      out->palette.push_back(e[0]);
    }
  }
  return true;
}

// Unpacks run-length coded rows (8 bits a pixel, or 4) into plain
// bottom-up rows of `pic.stride` bytes; pixels no code reaches stay 0.
// Writers code the row's padding too (ImageMagick does), so a row takes
// codes up to its padded length and drops the pixels past the picture's
// width.  False for a damaged stream: a run or a literal past the padded
// row, a move past the picture, or data that ends before the end code.
bool UnpackRle(const uint8_t* data, uint32_t n, const Picture& pic, std::vector<uint8_t>* rows) {
  const bool four = pic.coding == kRle4;
  rows->assign((size_t)pic.stride * (size_t)pic.height, 0);
  int64_t x = 0, y = 0;
  const int64_t w = (int64_t)pic.stride * (four ? 2 : 1), h = pic.height;
  auto put = [&](int64_t at, uint8_t v) {
    if (at >= pic.width) return;
    uint8_t* row = rows->data() + (size_t)y * pic.stride;
    if (four) {
      uint8_t& b = row[at / 2];
      b = (at & 1) ? (uint8_t)((b & 0xF0) | (v & 15)) : (uint8_t)((b & 0x0F) | (v << 4));
    } else {
      row[at] = v;
    }
  };
  uint32_t i = 0;
  for (;;) {
    if (i + 2 > n) return false;
    const uint8_t count = data[i], code = data[i + 1];
    i += 2;
    if (count > 0) {
      if (y >= h || x + count > w) return false;
      for (int k = 0; k < count; ++k) put(x + k, four ? (uint8_t)((k & 1) ? code & 15 : code >> 4) : code);
      x += count;
    } else if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of picture
      return true;
    } else if (code == 2) {  // move right and up
      if (i + 2 > n) return false;
      x += data[i];
      y += data[i + 1];
      i += 2;
      if (x > w || y > h || (y == h && x > 0)) return false;
    } else {  // literal pixels, padded to a 16-bit boundary
      const uint32_t bytes = four ? (code + 1u) / 2u : code;
      if (y >= h || x + code > w || i + bytes > n) return false;
      for (int k = 0; k < code; ++k) {
        const uint8_t v = four ? (uint8_t)((k & 1) ? data[i + k / 2] & 15 : data[i + k / 2] >> 4) : data[i + k];
        put(x + k, v);
      }
      x += code;
      i += bytes + (bytes & 1u);
    }
  }
}

int32_t Refuse(FltRequest* r) {
  // A file that names itself a bitmap but cannot be read: the manager's
  // text says so.
  const uint8_t* p = (const uint8_t*)r->view;
  if (p && r->sourceSize >= 2 && p[0] == 'B' && p[1] == 'M') r->error = FLT_ERR_FILE;
  return 0;
}

int32_t Open(FltRequest* r) {
  Picture pic;
  if (!Parse((const uint8_t*)r->view, r->sourceSize, &pic)) return Refuse(r);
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

// The largest run-length picture unpacked: a few bytes of codes can name a
// picture of 65535 x 65535 pixels, which no import here needs whole.
constexpr uint64_t kMaxRleBytes = uint64_t(256) << 20;

int32_t Import(FltRequest* r) {
  Picture pic;
  const uint8_t* p = (const uint8_t*)r->view;
  if (!Parse(p, r->sourceSize, &pic)) return Refuse(r);
  if (!r->write.rows) return 0;
  if (!r->palette && pic.bits <= 8 && !Open(r)) return 0;
  std::vector<uint8_t> unpacked;
  const uint8_t* rows = p + pic.offset;
  if (pic.coding == kRle8 || pic.coding == kRle4) {
    if ((uint64_t)pic.stride * (uint64_t)pic.height > kMaxRleBytes) {
      r->error = FLT_ERR_MEMORY;
      return 0;
    }
    if (!UnpackRle(rows, pic.dataSize, pic, &unpacked)) return Refuse(r);
    rows = unpacked.data();
  }
  r->width = pic.width;
  r->height = pic.height;
  r->bitsPerPixel = pic.bits > 8 ? 24 : pic.bits;
  FltRequestState* state = (FltRequestState*)r->state;
  if (!r->write.rows(r, 0, r->width, 0, r->bitsPerPixel, 0, 0, 0, state)) return 0;
  if (pic.bits == 16 || pic.bits == 32) {
    std::vector<uint8_t> row((size_t)PaddedRow(24, pic.width));
    for (int32_t y = 0; y < pic.height; ++y) {
      const uint8_t* from = rows + (size_t)y * pic.stride;
      for (int32_t x = 0; x < pic.width; ++x) {
        uint8_t* to = &row[(size_t)x * 3];
        const uint32_t v = pic.bits == 32 ? Get32(from + 4 * x) : Get16(from + 2 * x);
        to[0] = PixelChannelLevel(pic.blue, v);
        to[1] = PixelChannelLevel(pic.green, v);
        to[2] = PixelChannelLevel(pic.red, v);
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
