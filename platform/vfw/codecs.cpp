// The codec table: uncompressed "DIB " frames and Motion JPEG through
// libjpeg.  Every stored sample is checked against its format before a
// byte of it is used, since movies come from outside.
#include "platform/vfw/codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/base/pixelmask.h"

namespace vfw {
namespace {

constexpr DWORD kBiRgb = 0;
constexpr DWORD kBiBitfields = 3;

inline uint32_t Le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The layout of a stored frame: plain rows, or 16- and 32-bit rows with
// colour masks (BI_BITFIELDS) read as plain rows of their depth.
bool StoredLayout(const BITMAPINFOHEADER& stored, DibLayout* l) {
  if (stored.biCompression == kBiBitfields) {
    if (stored.biBitCount != 16 && stored.biBitCount != 32) return false;
    BITMAPINFOHEADER plain = stored;
    plain.biCompression = kBiRgb;
    return DibLayoutOf(plain, l);
  }
  return DibLayoutOf(stored, l);
}

// A masked channel's 8-bit level.  A channel of n < 8 bits widens by
// repeating its bits from the top (5 bits abcde give abcdeabc), which keeps
// 0 and the top level exact and is what other movie readers give; other
// channels take the rounded level.
uint8_t FrameChannelLevel(const PixelChannel& c, uint32_t v) {
  if (c.top && c.top < 255 && ((c.top + 1) & c.top) == 0) {
    int n = 0;
    while ((c.top >> n) & 1u) ++n;
    uint32_t level = ((v & c.mask) >> c.shift) << (8 - n);
    for (int have = n; have < 8; have += n) level |= level >> n;
    return (uint8_t)level;
  }
  return PixelChannelLevel(c, v);
}

// ---- uncompressed ----------------------------------------------------------

bool DibMakeFormat(const BITMAPINFOHEADER& in, BITMAPINFOHEADER* stored) {
  DibLayout l;
  if (!DibLayoutOf(in, &l)) return false;
  *stored = in;
  stored->biSize = 40;
  stored->biSizeImage = (DWORD)l.imageBytes;
  return true;
}

// The sample is the frame's rows themselves (no copy: a movie frame is
// about a megabyte).
bool DibCompress(const BITMAPINFOHEADER& in, const uint8_t* rows, size_t size, int, std::vector<uint8_t>*,
                 const uint8_t** sample, size_t* bytes) {
  DibLayout l;
  if (!DibLayoutOf(in, &l) || size < l.imageBytes) return false;
  *sample = rows;
  *bytes = (size_t)l.imageBytes;
  return true;
}

// ---- Motion JPEG -----------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
  JpegError* e = reinterpret_cast<JpegError*>(info->err);
  longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}
void JpegNoOutput(j_common_ptr) {}

bool MjpgMakeFormat(const BITMAPINFOHEADER& in, BITMAPINFOHEADER* stored) {
  DibLayout l;
  if (!DibLayoutOf(in, &l) || l.bits < 24) return false;
  std::memset(stored, 0, sizeof *stored);
  stored->biSize = 40;
  stored->biWidth = l.width;
  stored->biHeight = l.height;
  stored->biPlanes = 1;
  stored->biBitCount = 24;
  stored->biCompression = kVfwCompressionMJPG;
  stored->biSizeImage = (DWORD)(Stride24(l.width) * (uint64_t)l.height);
  return true;
}

// Rows go in top row first as RGB; the DIB is bottom-up BGR (or BGRX).
bool MjpgCompress(const BITMAPINFOHEADER& in, const uint8_t* rows, size_t size, int quality,
                  std::vector<uint8_t>* out, const uint8_t** sample, size_t* bytes) {
  DibLayout l;
  if (!DibLayoutOf(in, &l) || l.bits < 24 || size < l.imageBytes) return false;
  std::vector<uint8_t> line((size_t)l.width * 3);
  jpeg_compress_struct c;
  JpegError err;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.output_message = JpegNoOutput;
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    free(mem);
    return false;
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = (JDIMENSION)l.width;
  c.image_height = (JDIMENSION)l.height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  const int px = l.bits / 8;
  while (c.next_scanline < c.image_height) {
    uint32_t y = c.next_scanline;
    uint32_t srcRow = l.topDown ? y : (uint32_t)l.height - 1 - y;
    const uint8_t* s = rows + (uint64_t)srcRow * l.stride;
    for (int32_t x = 0; x < l.width; ++x) {
      line[(size_t)x * 3 + 0] = s[x * px + 2];
      line[(size_t)x * 3 + 1] = s[x * px + 1];
      line[(size_t)x * 3 + 2] = s[x * px + 0];
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  out->assign(mem, mem + memSize);
  free(mem);
  *sample = out->data();
  *bytes = out->size();
  return true;
}

bool MjpgDecode(const BITMAPINFOHEADER& stored, const uint8_t* data, size_t size, std::vector<uint8_t>* rows24) {
  int32_t w = stored.biWidth;
  int32_t h = stored.biHeight < 0 ? -stored.biHeight : stored.biHeight;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || size == 0) return false;
  uint64_t stride = Stride24(w);
  if (stride * (uint64_t)h > kMaxFrameBytes) return false;
  jpeg_decompress_struct d;
  JpegError err;
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.output_message = JpegNoOutput;
  err.mgr.emit_message = JpegQuiet;
  std::vector<uint8_t> line;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, (unsigned long)size);
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || d.image_width != (JDIMENSION)w ||
      d.image_height != (JDIMENSION)h) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  d.out_color_space = JCS_RGB;
  // Chroma is widened by repeating each sample over the pixels it covers,
  // as movie players do: the smoothing upsampler bleeds a colour half a
  // block past a sharp edge (a red/green edge turns orange and lime), and
  // frames of movies are full of such edges.
  d.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&d);
  if (d.output_components != 3 || d.output_width != (JDIMENSION)w) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  rows24->assign(stride * (uint64_t)h, 0);
  line.resize((size_t)w * 3);
  while (d.output_scanline < d.output_height) {
    uint32_t y = d.output_scanline;
    JSAMPROW row = line.data();
    if (jpeg_read_scanlines(&d, &row, 1) != 1) break;
    uint8_t* o = rows24->data() + (uint64_t)(h - 1 - (int32_t)y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      o[x * 3 + 0] = line[(size_t)x * 3 + 2];
      o[x * 3 + 1] = line[(size_t)x * 3 + 1];
      o[x * 3 + 2] = line[(size_t)x * 3 + 0];
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

const Codec kCodecs[] = {
    {kVfwHandlerDIB, DibMakeFormat, DibCompress},
    {kVfwHandlerMJPG, MjpgMakeFormat, MjpgCompress},
};

}  // namespace

uint64_t Stride24(int32_t width) { return (((uint64_t)width * 24 + 31) / 32) * 4; }

bool DibLayoutOf(const BITMAPINFOHEADER& h, DibLayout* out) {
  if (h.biCompression != kBiRgb) return false;
  int32_t bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight < -kMaxSide || h.biHeight > kMaxSide)
    return false;
  DibLayout l;
  l.width = h.biWidth;
  l.topDown = h.biHeight < 0;
  l.height = l.topDown ? -h.biHeight : h.biHeight;
  l.bits = bits;
  l.stride = (((uint64_t)l.width * (uint64_t)bits + 31) / 32) * 4;
  l.imageBytes = l.stride * (uint64_t)l.height;
  if (Stride24(l.width) * (uint64_t)l.height > kMaxFrameBytes) return false;
  *out = l;
  return true;
}

const Codec* FindCodec(DWORD handler) {
  if (handler == 0) handler = kVfwHandlerDIB;
  for (const Codec& c : kCodecs)
    if (c.handler == handler) return &c;
  return nullptr;
}

bool CanDecode(const BITMAPINFOHEADER& stored) {
  if (stored.biCompression == kVfwCompressionMJPG) {
    int32_t h = stored.biHeight < 0 ? -stored.biHeight : stored.biHeight;
    return stored.biWidth > 0 && stored.biWidth <= kMaxSide && h > 0 && h <= kMaxSide &&
           Stride24(stored.biWidth) * (uint64_t)h <= kMaxFrameBytes;
  }
  DibLayout l;
  return StoredLayout(stored, &l);
}

bool DecodeFrame(const BITMAPINFOHEADER& stored, const uint8_t* palette, size_t paletteEntries, const uint8_t* data,
                 size_t size, std::vector<uint8_t>* rows24) {
  if (stored.biCompression == kVfwCompressionMJPG) return MjpgDecode(stored, data, size, rows24);
  DibLayout l;
  if (!StoredLayout(stored, &l) || size < l.imageBytes) return false;
  // 16-bit frames are 5-5-5 unless masks say otherwise; masked frames
  // carry their red, green and blue masks where the colour table would be.
  const bool masked = stored.biCompression == kBiBitfields;
  if (masked && paletteEntries < 3) return false;
  PixelChannel red = MakePixelChannel(0x7C00), green = MakePixelChannel(0x03E0), blue = MakePixelChannel(0x001F);
  if (l.bits == 32) {
    red = MakePixelChannel(0xFF0000);
    green = MakePixelChannel(0xFF00);
    blue = MakePixelChannel(0xFF);
  }
  if (masked) {
    red = MakePixelChannel(Le32(palette));
    green = MakePixelChannel(Le32(palette + 4));
    blue = MakePixelChannel(Le32(palette + 8));
    if (l.bits == 16 && ((red.mask | green.mask | blue.mask) >> 16)) return false;
  }
  uint64_t stride = Stride24(l.width);
  rows24->assign(stride * (uint64_t)l.height, 0);
  for (int32_t y = 0; y < l.height; ++y) {
    const uint8_t* s = data + (uint64_t)(l.topDown ? l.height - 1 - y : y) * l.stride;
    uint8_t* o = rows24->data() + (uint64_t)y * stride;
    for (int32_t x = 0; x < l.width; ++x) {
      if (l.bits == 16 || (l.bits == 32 && masked)) {
        const uint8_t* p = s + (size_t)x * (l.bits / 8);
        const uint32_t v = l.bits == 16 ? (uint32_t)(p[0] | p[1] << 8) : Le32(p);
        o[x * 3 + 0] = FrameChannelLevel(blue, v);
        o[x * 3 + 1] = FrameChannelLevel(green, v);
        o[x * 3 + 2] = FrameChannelLevel(red, v);
        continue;
      }
      if (l.bits >= 24) {
        const uint8_t* p = s + (size_t)x * (l.bits / 8);
        o[x * 3 + 0] = p[0];
        o[x * 3 + 1] = p[1];
        o[x * 3 + 2] = p[2];
        continue;
      }
      uint32_t bitPos = (uint32_t)x * (uint32_t)l.bits;
      uint32_t v = (s[bitPos / 8] >> (8 - l.bits - bitPos % 8)) & ((1u << l.bits) - 1);
      if (v < paletteEntries) {
        const uint8_t* c = palette + (size_t)v * 4;
        o[x * 3 + 0] = c[0];
        o[x * 3 + 1] = c[1];
        o[x * 3 + 2] = c[2];
      }
    }
  }
  return true;
}

}  // namespace vfw
