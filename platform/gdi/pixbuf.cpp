// Pixel access and colour conversion for every supported format.
#include "platform/gdi/pixbuf.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gdi {
namespace {

// Reads and writes single pixels of 1 to 32 bits and turns them into colours and back, through a
// colour table up to 8 bits and through channel masks or a fixed byte order above. Converter
// carries a value from one format to another by way of a COLORREF, with a small cache. ConvertRow
// handles whole rows for the few pairs that need only bytes moved; it returns false for the rest,
// which then need a Converter. Both rest on SameFormat to tell when raw values can be copied.
int MaskShift(uint32_t mask) {
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

int MaskBits(uint32_t mask) {
  int n = 0;
  while (mask) {
    n += mask & 1;
    mask >>= 1;
  }
  return n;
}

uint32_t PackChannel(uint32_t v8, uint32_t mask) {
  if (!mask) return 0;
  // The width is the number of set bits and the shift the position of the lowest one, so the
  // channel is taken to be one unbroken run.
  int bits = MaskBits(mask), shift = MaskShift(mask);
  // The eight bits repeated down the channel's width and cut to it: a
  // channel of up to 8 bits takes the top bits, a wider one (a mask of a
  // file may be up to 32 bits wide) repeats them, so 255 stays all ones.
  uint64_t repeated = 0;
  int filled = 0;
  while (filled < bits) {
    repeated = (repeated << 8) | (v8 & 0xFF);
    filled += 8;
  }
  // For 5 bits, 0x80 >> 3 gives 16. For 10 bits, 0xAB is repeated to 0xABAB and shifted by 6,
  // which gives 0x2AE.
  const uint32_t v = static_cast<uint32_t>(repeated >> (filled - bits));
  return (v << shift) & mask;
}

uint32_t UnpackChannel(uint32_t value, uint32_t mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask), shift = MaskShift(mask);
  uint32_t v = (value & mask) >> shift;
  // Narrow channels are shifted up with zeros below, so 31 of 5 bits becomes 248, not 255;
  // PackChannel turns 248 back into 31. Wide channels keep their top 8 bits, so 0x2AE of 10 bits
  // becomes 0xAB.
  return bits <= 8 ? (v << (8 - bits)) & 0xFF : (v >> (bits - 8)) & 0xFF;
}

RGBQUAD Quad(int r, int g, int b) {
  return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

std::vector<RGBQUAD> MakeTable(int bpp) {
  std::vector<RGBQUAD> t;
  if (bpp == 1) {
    t = {Quad(0, 0, 0), Quad(255, 255, 255)};
  } else if (bpp == 4) {
    t = {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
         Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
         Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
         Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
  } else if (bpp == 8) {
    // The twenty static colours at both ends, a 6 x 6 x 6 colour cube and a
    // grey ramp in between.
    t = {Quad(0, 0, 0),       Quad(128, 0, 0),     Quad(0, 128, 0),     Quad(128, 128, 0),
         Quad(0, 0, 128),     Quad(128, 0, 128),   Quad(0, 128, 128),   Quad(192, 192, 192),
         Quad(192, 220, 192), Quad(166, 202, 240)};
    // Blue runs fastest, so a cube colour sits at index 10 + 36r + 6g + b; pure red (5, 0, 0) is
    // at 190.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) t.push_back(Quad(r * 51, g * 51, b * 51));
    // Greys from 8 to 236 in steps of 12, at indices 226 to 245.
    for (int k = 0; k < 20; ++k) {
      int v = 8 + k * 12;
      t.push_back(Quad(v, v, v));
    }
    const RGBQUAD tail[10] = {Quad(255, 251, 240), Quad(160, 160, 164), Quad(128, 128, 128), Quad(255, 0, 0),
                              Quad(0, 255, 0),     Quad(255, 255, 0),   Quad(0, 0, 255),     Quad(255, 0, 255),
                              Quad(0, 255, 255),   Quad(255, 255, 255)};
    // The tail must land on 246 to 255: 10 + 216 + 20 + 10 makes 256. RealizePalette keeps the
    // same first and last ten slots, so a change of the counts here has to respect that.
    t.insert(t.end(), tail, tail + 10);
  }
  return t;
}

}  // namespace

void DefaultMasks(int bpp, uint32_t masks[3]) {
  // 16 bits means five bits per channel with the top bit unused; every other depth gets eight bits
  // per channel with red highest.
  if (bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
}

const std::vector<RGBQUAD>& DefaultTable(int bpp) {
  // Built once and kept until the program ends, so callers may hold pointers to these tables.
  // Depths without a table get the empty one.
  static const std::vector<RGBQUAD> t1 = MakeTable(1), t4 = MakeTable(4), t8 = MakeTable(8), none;
  switch (bpp) {
    case 1: return t1;
    case 4: return t4;
    case 8: return t8;
  }
  return none;
}

int NearestIndex(const std::vector<RGBQUAD>& table, COLORREF color) {
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  // -1 means no entry has been seen yet. The largest distance, 3 * 255 * 255 = 195075, fits a long
  // easily.
  long bestDist = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    long dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equally near entries, and stopping at the
    // first exact match agrees with that. An empty table gives 0, so callers that must tell the
    // difference test for it first.
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t PixelBuffer::Get(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (bpp) {
    // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even pixels are in the high half of the byte, odd ones in the low half.
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    case 32: {
      uint32_t v;
      // Copied rather than read through a cast pointer, so the row need not be aligned to 4 bytes.
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
  return 0;
}

void PixelBuffer::Put(int x, int y, uint32_t v) const {
  uint8_t* row = Row(y);
  switch (bpp) {
    case 1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // Pixels of 1 and 4 bits share a byte with their neighbours, so the byte is read, changed in
      // part and written back. Bits of v above the pixel's width are ignored.
      if (v & 1)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      break;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      if (x & 1)
        b = static_cast<uint8_t>((b & 0xF0) | (v & 0x0F));
      else
        b = static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(v); break;
    case 16:
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<uint8_t>(v);
      row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
      break;
    case 32: std::memcpy(row + 4 * x, &v, 4); break;
  }
}

uint32_t PixelBuffer::FromColor(COLORREF color) const {
  // Drops the top byte, which holds flags and not a colour.
  color &= 0x00FFFFFF;
  if (Indexed()) {
    if (!table || table->empty()) return 0;
    return static_cast<uint32_t>(NearestIndex(*table, color));
  }
  uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (bpp == 24) return b | (g << 8) | (r << 16);
  // Bits outside the three masks come out zero, such as the fourth byte of a usual 32-bit pixel.
  return PackChannel(r, masks[0]) | PackChannel(g, masks[1]) | PackChannel(b, masks[2]);
}

COLORREF PixelBuffer::ToColor(uint32_t v) const {
  if (Indexed()) {
    // An index past the end of a short table reads as black.
    if (!table || v >= table->size()) return 0;
    const RGBQUAD& q = (*table)[v];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  if (bpp == 24) return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return RGB(UnpackChannel(v, masks[0]), UnpackChannel(v, masks[1]), UnpackChannel(v, masks[2]));
}

bool PixelBuffer::SameFormat(const PixelBuffer& o) const {
  if (bpp != o.bpp) return false;
  if (Indexed()) {
    // The same table needs no comparison. Different tables of one size are compared colour by
    // colour, without the reserved byte, as it does not affect what a value shows.
    if (table == o.table) return true;
    if (!table || !o.table || table->size() != o.table->size()) return false;
    for (size_t i = 0; i < table->size(); ++i) {
      const RGBQUAD &a = (*table)[i], &b = (*o.table)[i];
      if (a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue) return false;
    }
    return true;
  }
  // 24-bit pixels have a fixed byte order, so their masks are not looked at.
  if (bpp == 24) return true;
  return masks[0] == o.masks[0] && masks[1] == o.masks[1] && masks[2] == o.masks[2];
}

namespace {

bool StandardMasks32(const PixelBuffer& b) {
  return b.bpp == 32 && b.masks[0] == 0xFF0000u && b.masks[1] == 0x00FF00u && b.masks[2] == 0x0000FFu;
}

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define GDI_ROW_SHUFFLE 1
// Byte shuffles of 16 pixels at a time; the callers finish the row.
const bool kHasShuffle = __builtin_cpu_supports("ssse3");
// When true, ConvertRow skips the shuffles and its plain loops start at the first pixel.
bool gPlainRows = false;

// 32-bit pixels to 24: the fourth byte of each dropped.  The pixels done.
__attribute__((target("ssse3"))) int Shuffle32To24(const uint8_t* src, uint8_t* dst, int n) {
  // Packs the colours of four pixels into the low 12 bytes. An index of -1 writes zero, so the top
  // four bytes are clear and the parts can be joined with OR.
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int i = 0;
  // Runs only while 16 whole pixels are left, so no byte past the row is read or written. For n =
  // 37 it does 32 and leaves 5 to the caller.
  for (; i + 16 <= n; i += 16, src += 64, dst += 48) {
    const __m128i* s = reinterpret_cast<const __m128i*>(src);
    const __m128i q0 = _mm_shuffle_epi8(_mm_loadu_si128(s), pack);
    const __m128i q1 = _mm_shuffle_epi8(_mm_loadu_si128(s + 1), pack);
    const __m128i q2 = _mm_shuffle_epi8(_mm_loadu_si128(s + 2), pack);
    const __m128i q3 = _mm_shuffle_epi8(_mm_loadu_si128(s + 3), pack);
    __m128i* d = reinterpret_cast<__m128i*>(dst);
    // Four groups of 12 bytes fill three registers of 16: 12 + 4, then 8 + 8, then 4 + 12.
    _mm_storeu_si128(d, _mm_or_si128(q0, _mm_slli_si128(q1, 12)));
    _mm_storeu_si128(d + 1, _mm_or_si128(_mm_srli_si128(q1, 4), _mm_slli_si128(q2, 8)));
    _mm_storeu_si128(d + 2, _mm_or_si128(_mm_srli_si128(q2, 8), _mm_slli_si128(q3, 4)));
  }
  return i;
}

// 24-bit pixels to 32, the fourth byte zero.  The pixels done.  Streamed
// stores (past the caches, no read of the lines first) need a destination
// on 16 bytes; the caller fences them.
template <bool kStream>
__attribute__((target("ssse3"))) int Shuffle24To32(const uint8_t* src, uint8_t* dst, int n) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int i = 0;
  for (; i + 16 <= n; i += 16, src += 48, dst += 64) {
    const __m128i* s = reinterpret_cast<const __m128i*>(src);
    const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2);
    __m128i* d = reinterpret_cast<__m128i*>(dst);
    // Each group of four pixels takes 12 source bytes, starting at 0, 12, 24 and 36. The middle
    // two cross a register boundary, so alignr joins the neighbours first; the last is shifted
    // down by 4 within c.
    const __m128i q[4] = {_mm_shuffle_epi8(a, spread), _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread),
                          _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread),
                          _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread)};
    for (int k = 0; k < 4; ++k) {
      // The streamed store faults on an address that is not a multiple of 16, so ConvertRow must
      // check dst before it picks this variant.
      if constexpr (kStream) _mm_stream_si128(d + k, q[k]);
      else _mm_storeu_si128(d + k, q[k]);
    }
  }
  return i;
}
#endif

}  // namespace

void SetPlainRowConversion(bool plain) {
#ifdef GDI_ROW_SHUFFLE
  gPlainRows = plain;
#else
  (void)plain;
#endif
}

bool ConvertRow(const PixelBuffer& from, const uint8_t* src, const PixelBuffer& to, uint8_t* dst, int n,
                bool stream) {
  // A row of no pixels asks whether rows of these formats convert here.
  const bool same = from.bpp >= 8 && from.SameFormat(to);
  // Answers from the formats alone, so src and dst may be null here.
  if (n <= 0) return same || (StandardMasks32(from) && to.bpp == 24) || (from.bpp == 24 && StandardMasks32(to));
  if (same) {
    // memmove allows the two rows to overlap, as when pixels move within one bitmap. Formats below
    // 8 bits are excluded because their pixels need not start on a byte.
    std::memmove(dst, src, static_cast<size_t>(n) * (from.bpp / 8));
    return true;
  }
  if (StandardMasks32(from) && to.bpp == 24) {
    // Blue, green and red stay; the fourth byte is no channel of either.
    int i = 0;
#ifdef GDI_ROW_SHUFFLE
    if (kHasShuffle && !gPlainRows) {
      i = Shuffle32To24(src, dst, n);
      src += (size_t)i * 4;
      dst += (size_t)i * 3;
    }
#endif
    // Takes what the shuffles left, or the whole row without them. Four pixels make three words,
    // put together for a little-endian processor: a second pixel of 0x00112233 gives its 0x33 to
    // the top of w0 and 0x1122 to the bottom of w1.
    for (; i + 4 <= n; i += 4, src += 16, dst += 12) {
      uint32_t p[4];
      std::memcpy(p, src, 16);
      const uint32_t w0 = (p[0] & 0xFFFFFFu) | (p[1] << 24);
      const uint32_t w1 = ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16);
      const uint32_t w2 = ((p[2] >> 16) & 0xFFu) | (p[3] << 8);
      std::memcpy(dst, &w0, 4);
      std::memcpy(dst + 4, &w1, 4);
      std::memcpy(dst + 8, &w2, 4);
    }
    for (; i < n; ++i, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
    return true;
  }
  if (from.bpp == 24 && StandardMasks32(to)) {
    // Four pixels from three words at a time, the fourth byte zero.
    int i = 0;
#ifdef GDI_ROW_SHUFFLE
    if (kHasShuffle && !gPlainRows) {
      if (stream) {
        // Pixels up to the first one on 16 bytes go the plain way below.
        for (; i < n && (reinterpret_cast<uintptr_t>(dst) & 15) != 0; ++i, src += 3, dst += 4) {
          dst[0] = src[0];
          dst[1] = src[1];
          dst[2] = src[2];
          dst[3] = 0;
        }
      }
      // The address is tested again because the loop above may have run out of pixels before
      // reaching the boundary.
      const int done = stream && (reinterpret_cast<uintptr_t>(dst) & 15) == 0
                           ? Shuffle24To32<true>(src, dst, n - i)
                           : Shuffle24To32<false>(src, dst, n - i);
      // Streamed stores are weakly ordered; the fence puts them before any later store, so another
      // thread told that the row is ready sees its pixels.
      if (stream) _mm_sfence();
      // Added and not assigned, since i already counts the pixels done to reach the boundary.
      i += done;
      src += (size_t)done * 3;
      dst += (size_t)done * 4;
    }
#endif
    for (; i + 4 <= n; i += 4, src += 12, dst += 16) {
      uint32_t w[3];
      std::memcpy(w, src, 12);
      // Each word holds a pixel and a third: the top byte of w[0] is the blue of the second pixel,
      // and the low half of w[1] its green and red.
      const uint32_t p[4] = {w[0] & 0xFFFFFFu, (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8),
                             (w[1] >> 16) | ((w[2] & 0xFFu) << 16), w[2] >> 8};
      std::memcpy(dst, p, 16);
    }
    for (; i < n; ++i, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 0;
    }
    return true;
  }
  return false;
}

Converter::Converter(const PixelBuffer& from, const PixelBuffer& to)
    : from_(from), to_(to), raw_(from.SameFormat(to)) {
  // The flags must start clear, because keys_ is not initialised and 0 is a valid pixel value. The
  // converter keeps references to both buffers, so they have to outlive it, and a change to either
  // colour table calls for a new converter.
  std::memset(used_, 0, sizeof used_);
}

uint32_t Converter::operator()(uint32_t value) {
  if (raw_) return value;
  // Folds the four bytes into a slot number: 0x00FF8040 gives 0x40 ^ 0x80 ^ 0xFF ^ 0x00 = 0x3F.
  // Values of 8 bits or less each get a slot of their own.
  uint32_t slot = (value ^ (value >> 8) ^ (value >> 16) ^ (value >> 24)) & 0xFF;
  // Different values can share a slot, so the key must match too. On a mismatch the new value
  // replaces the old, which costs another lookup later but never gives a wrong result.
  if (used_[slot] && keys_[slot] == value) return values_[slot];
  uint32_t out = to_.FromColor(from_.ToColor(value));
  used_[slot] = true;
  keys_[slot] = value;
  values_[slot] = out;
  return out;
}

}  // namespace gdi
