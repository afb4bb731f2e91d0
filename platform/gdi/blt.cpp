// Block transfers with ternary raster operations, stretching and format
// conversion.
#include "platform/gdi/blt.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/raster.h"
#include "platform/gdi/rop3.h"
#include "platform/gdi/drawcalls.h"
#include "platform/gdi/wmfwrite.h"

namespace gdi {
namespace {

// Destination bytes of a transfer from which its converted rows bypass the
// caches (the size of a 1280 x 960 32-bit frame, which would push out
// everything else the next drawing needs).
constexpr int64_t kStreamBytes = 4 << 20;

enum class Conversion { Raw, MonoToColor, ColorToMono, Convert };

// Source columns (or rows) for each destination column: the sample taken,
// and the range that shrinking combines.
struct Axis {
  std::vector<int> sample, first, last;  // last exclusive
  void Build(int dest, int src, bool flip) {
    sample.resize(dest);
    first.resize(dest);
    last.resize(dest);
    for (int i = 0; i < dest; ++i) {
      long long a = static_cast<long long>(i) * src / dest;
      long long b = static_cast<long long>(i + 1) * src / dest;
      if (b <= a) b = a + 1;
      long long s = (2LL * i + 1) * src / (2LL * dest);
      if (flip) {
        s = src - 1 - s;
        long long na = src - b, nb = src - a;
        a = na;
        b = nb;
      }
      sample[i] = static_cast<int>(s);
      first[i] = static_cast<int>(a);
      last[i] = static_cast<int>(b);
    }
  }
};

// What a ternary operation makes of a destination pixel for each value
// of a monochrome source (0 and 1, as destination values), the pattern
// fixed.  The operations are bitwise, so over a destination d the result
// is (lo & ~d) | (hi & d), lo and hi the results over all-zero and all-one
// destinations: a source value whose result keeps the destination leaves
// its pixels alone, one whose result ignores it writes a constant.
struct MonoPaint {
  MonoPaint(uint8_t code, uint32_t pattern, uint32_t zero, uint32_t one, const PixelBuffer& target)
      : bpp(target.bpp), valueMask(target.ValueMask()) {
    const uint32_t source[2] = {zero, one};
    for (int v = 0; v < 2; ++v) {
      lo[v] = Rop3Fast(code, pattern, source[v], 0) & valueMask;
      hi[v] = Rop3Fast(code, pattern, source[v], 0xFFFFFFFFu) & valueMask;
      keep[v] = lo[v] == 0 && hi[v] == valueMask;
      fixed[v] = lo[v] == hi[v];
      for (int i = 0; i < 12; i += 3) {
        four[v][i] = static_cast<uint8_t>(lo[v]);
        four[v][i + 1] = static_cast<uint8_t>(lo[v] >> 8);
        four[v][i + 2] = static_cast<uint8_t>(lo[v] >> 16);
      }
    }
  }
  int bpp;
  uint32_t valueMask;
  uint32_t lo[2], hi[2];
  bool keep[2], fixed[2];
  uint8_t four[2][12];  // four 24-bit pixels of lo
};

// Pixels [tx, tx + n) of target row ty for the source value v.
inline void PaintMonoRun(const MonoPaint& m, const PixelBuffer& T, uint8_t* row, int ty, int tx, int n, int v) {
  const uint32_t value = m.lo[v];
  if (m.fixed[v] && m.bpp == 24) {
    uint8_t* to = row + static_cast<ptrdiff_t>(tx) * 3;
    // Held in registers: the row's bytes might otherwise alias them.
    uint64_t head;
    uint32_t tail;
    std::memcpy(&head, m.four[v], 8);
    std::memcpy(&tail, m.four[v] + 8, 4);
    int i = 0;
    for (; i + 4 <= n; i += 4, to += 12) {
      std::memcpy(to, &head, 8);
      std::memcpy(to + 8, &tail, 4);
    }
    for (; i < n; ++i, to += 3) {
      to[0] = static_cast<uint8_t>(value);
      to[1] = static_cast<uint8_t>(value >> 8);
      to[2] = static_cast<uint8_t>(value >> 16);
    }
  } else if (m.fixed[v] && m.bpp == 32) {
    uint8_t* to = row + static_cast<ptrdiff_t>(tx) * 4;
    for (int i = 0; i < n; ++i, to += 4) std::memcpy(to, &value, 4);
  } else if (m.fixed[v]) {
    for (int i = 0; i < n; ++i) T.Put(tx + i, ty, value);
  } else {
    for (int i = 0; i < n; ++i) {
      const uint32_t d = T.Get(tx + i, ty);
      T.Put(tx + i, ty, ((m.lo[v] & ~d) | (m.hi[v] & d)) & m.valueMask);
    }
  }
}

// Up to 64 source bits of a row from bit c on, the first in the top bit;
// bits past the row's last byte are zero.
inline uint64_t SourceBits(const uint8_t* from, int rowBytes, int c) {
  const int at = c >> 3;
  uint64_t word = 0;
  if (rowBytes - at >= 8) {
    std::memcpy(&word, from + at, 8);
    word = __builtin_bswap64(word);
  } else {
    // Gathered in a register: a partly filled buffer read back whole would
    // wait for its byte stores.
    for (int i = 0; i < rowBytes - at; ++i) word |= uint64_t(from[at + i]) << (56 - 8 * i);
  }
  return word << (c & 7);
}

// The rectangle [x0, x1) x [y0, y1) of the target (context coordinates)
// from the monochrome source, whose pixel (x + dx, y + dy) lies under
// context pixel (x, y).  Each row goes as runs of equal source bits, found
// 57 or more bits at a time; a run whose value keeps the destination is
// passed over, any other painted at once.
void PaintMono(const MonoPaint& m, const PixelBuffer& T, const PixelBuffer& S, int dx, int dy, int originX,
               int originY, int x0, int y0, int x1, int y1) {
  const int rowBytes = (S.width + 7) / 8;
  // Runs of a value that keeps the destination are not painted: looking
  // for the other value's bits only, whole runs are skipped at once.
  const int painted = m.keep[1] ? 0 : m.keep[0] ? 1 : -1;
  const int bytes = m.bpp >= 8 ? m.bpp / 8 : 0;
  for (int yy = y0; yy < y1; ++yy) {
    const uint8_t* from = S.Row(yy + dy);
    const int ty = yy + originY;
    uint8_t* row = T.Row(ty);
    // The target rows lie far apart: the one after next is asked for
    // ahead of its writes.
    if (bytes && yy + 2 < y1) {
      const uint8_t* ahead = T.Row(ty + 2) + static_cast<ptrdiff_t>(x0 + originX) * bytes;
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(ahead + static_cast<ptrdiff_t>(x1 - x0) * bytes - 1, 1);
    }
    const int c1 = x1 + dx;
    for (int c = x0 + dx; c < c1;) {
      const int valid = std::min(56 + ((c & 7) ? 8 - (c & 7) : 8), c1 - c);
      const uint64_t keepMask = valid == 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> valid);
      const uint64_t word = SourceBits(from, rowBytes, c);
      if (painted >= 0) {
        // The bits of the painted value, as ones.
        uint64_t ink = (painted ? word : ~word) & keepMask;
        int at = 0;
        while (ink) {
          const int lead = __builtin_clzll(ink);
          const uint64_t rest = ~(ink << lead);
          const int run = rest ? __builtin_clzll(rest) : 64 - lead;
          PaintMonoRun(m, T, row, ty, c - dx + lead + originX, run, painted);
          at = lead + run;
          ink = at >= 64 ? 0 : ink & (~uint64_t(0) >> at);
        }
      } else {
        for (int at = 0; at < valid;) {
          const uint64_t shifted = word << at;
          const int v = static_cast<int>(shifted >> 63);
          const uint64_t differ = (v ? ~shifted : shifted) & (keepMask << at);
          const int run = std::min(differ ? __builtin_clzll(differ) : 64, valid - at);
          PaintMonoRun(m, T, row, ty, c - dx + at + originX, run, v);
          at += run;
        }
      }
      c += valid;
    }
  }
}

}  // namespace

bool Transfer(DC* dc, int x, int y, int w, int h, const BltSource& src, DWORD rop, const PixelBuffer* mask, int mx,
              int my) {
  PixelBuffer* T = dc->target;
  if (!T) return false;
  uint8_t fore = RopCode(rop), back = mask ? static_cast<uint8_t>(rop >> 24) : fore;
  bool useSrc = RopUsesSource(fore) || RopUsesSource(back);
  bool usePat = RopUsesPattern(fore) || RopUsesPattern(back);
  bool useDst = RopUsesDest(fore) || RopUsesDest(back);
  if (useSrc && !src.px) return false;
  bool flipX = false, flipY = false;
  // A negative size runs from the given pixel towards smaller coordinates.
  if (w < 0) {
    x += w + 1;
    w = -w;
    flipX = !flipX;
  }
  if (h < 0) {
    y += h + 1;
    h = -h;
    flipY = !flipY;
  }
  int sx = src.x, sy = src.y, sw = src.width, sh = src.height;
  if (useSrc) {
    if (sw < 0) {
      sx += sw + 1;
      sw = -sw;
      flipX = !flipX;
    }
    if (sh < 0) {
      sy += sh + 1;
      sh = -sh;
      flipY = !flipY;
    }
    if (sw == 0 || sh == 0) return w == 0 || h == 0;
  } else {
    sw = w;
    sh = h;
  }
  if (w == 0 || h == 0) return true;
  bool scaled = useSrc && (sw != w || sh != h);

  // The destination rectangle, cut to where the source exists (unscaled)
  // and to the clip.  A clip of one rectangle is met by intersecting
  // rectangles, which gives the same area as combining regions.
  RECT want{x, y, x + w, y + h};
  if (useSrc && !scaled) {
    // Only where the source exists is anything copied.
    int lo = flipX ? sx + w - src.px->width : -sx, hi = flipX ? sx + w : src.px->width - sx;
    int top = flipY ? sy + h - src.px->height : -sy, bottom = flipY ? sy + h : src.px->height - sy;
    want = RECT{std::max<LONG>(want.left, x + lo), std::max<LONG>(want.top, y + top),
                std::min<LONG>(want.right, x + hi), std::min<LONG>(want.bottom, y + bottom)};
  }
  const Region& clip = dc->Clip();
  Region area;
  RECT cut{0, 0, 0, 0};  // the area while the clip is one rectangle
  const bool oneRect = clip.Bands().size() == 1 && clip.Bands()[0].xs.size() == 2;
  if (oneRect) {
    const Band& c = clip.Bands()[0];
    cut = RECT{std::max<LONG>(want.left, c.xs[0]), std::max<LONG>(want.top, c.top),
               std::min<LONG>(want.right, c.xs[1]), std::min<LONG>(want.bottom, c.bottom)};
    if (cut.left >= cut.right || cut.top >= cut.bottom) return true;
  } else {
    if (want.left < want.right && want.top < want.bottom) area = Region::Combine(Region::FromRect(want), clip, RGN_AND);
    if (area.Empty()) return true;
  }

  // Fast path: an unscaled monochrome source through a solid pattern (glyph
  // and text blits), the source's 0 bits in the text colour and its 1 bits
  // in the background colour.  (A monochrome source never shares the
  // buffer of a target it converts for.)
  if (useSrc && !scaled && !flipX && !flipY && !mask && src.px->bpp == 1 && T->bpp != 1 && src.px->monoDevice) {
    Paint pattern;
    if (usePat) pattern = BrushPaint(dc, dc->st.brush, R2_COPYPEN, false);
    if (!(usePat && !pattern.none && pattern.Patterned())) {
      const MonoPaint m(fore, usePat && !pattern.none ? pattern.value : 0, DeviceValue(dc, dc->st.textColor),
                        DeviceValue(dc, dc->st.bkColor), *T);
      if (m.keep[0] && m.keep[1]) return true;
      const PixelBuffer& S = *src.px;
      if (oneRect) {
        PaintMono(m, *T, S, sx - x, sy - y, dc->originX, dc->originY, cut.left, cut.top, cut.right, cut.bottom);
      } else {
        for (const Band& b : area.Bands())
          for (size_t k = 0; k < b.xs.size(); k += 2)
            PaintMono(m, *T, S, sx - x, sy - y, dc->originX, dc->originY, b.xs[k], b.top, b.xs[k + 1], b.bottom);
      }
      return true;
    }
  }
  if (oneRect) area = Region::FromRect(cut);

  // Copying within one buffer reads from a snapshot of the source.
  Image snapshot;
  const PixelBuffer* S = src.px;
  if (useSrc && S->scan0 == T->scan0) {
    int cx0 = std::max(sx, 0), cy0 = std::max(sy, 0);
    int cx1 = std::min(sx + sw, S->width), cy1 = std::min(sy + sh, S->height);
    if (cx0 >= cx1 || cy0 >= cy1) return true;
    snapshot.CopyFrom(*S, sx, sy, sw, sh);
    S = &snapshot.px;
    sx = sy = 0;
  }

  Conversion mode = Conversion::Convert;
  uint32_t fg = DeviceValue(dc, dc->st.textColor), bg = DeviceValue(dc, dc->st.bkColor), srcBk = 0;
  if (useSrc) {
    if (S->bpp == 1 && T->bpp == 1)
      mode = S->SameFormat(*T) ? Conversion::Raw : Conversion::Convert;
    else if (S->monoDevice)
      mode = Conversion::MonoToColor;
    else if (T->monoDevice) {
      mode = Conversion::ColorToMono;
      srcBk = S->FromColor(src.hasBk ? src.bkColor : RGB(255, 255, 255));
    } else if (S->SameFormat(*T))
      mode = Conversion::Raw;
  }
  Converter convert(S ? *S : *T, *T);
  auto toDest = [&](uint32_t v) -> uint32_t {
    switch (mode) {
      case Conversion::Raw: return v;
      case Conversion::MonoToColor: return v ? bg : fg;
      case Conversion::ColorToMono: return v == srcBk ? 1u : 0u;
      case Conversion::Convert: return convert(v);
    }
    return v;
  };

  Paint pattern;
  if (usePat) pattern = BrushPaint(dc, dc->st.brush, R2_COPYPEN, false);
  uint32_t valueMask = T->ValueMask();

  // Fast path: plain copies between buffers of one format.
  if (useSrc && !scaled && !flipX && !flipY && !mask && fore == 0xCC && mode == Conversion::Raw && T->bpp >= 8) {
    int bytes = T->bpp / 8;
    for (const Band& b : area.Bands())
      for (int yy = b.top; yy < b.bottom; ++yy)
        for (size_t k = 0; k < b.xs.size(); k += 2) {
          int x0 = b.xs[k], x1 = b.xs[k + 1];
          const uint8_t* from = S->Row(sy + (yy - y)) + static_cast<ptrdiff_t>(sx + (x0 - x)) * bytes;
          uint8_t* to = T->Row(yy + dc->originY) + static_cast<ptrdiff_t>(x0 + dc->originX) * bytes;
          std::memmove(to, from, static_cast<size_t>(x1 - x0) * bytes);
        }
    return true;
  }

  // Fast path: plain copies between the direct-colour formats that convert
  // row by row without colour lookups (32 <-> 24 bits).
  if (useSrc && !scaled && !flipX && !flipY && !mask && fore == 0xCC && mode == Conversion::Convert &&
      ConvertRow(*S, S->Row(0), *T, T->Row(0), 0)) {
    const int sb = S->bpp / 8, tb = T->bpp / 8;
    // A destination larger than the caches gets its rows streamed.
    const RECT box = area.Box();
    const bool stream = (int64_t)(box.right - box.left) * (box.bottom - box.top) * tb >= kStreamBytes;
    for (const Band& b : area.Bands())
      for (int yy = b.top; yy < b.bottom; ++yy)
        for (size_t k = 0; k < b.xs.size(); k += 2) {
          int x0 = b.xs[k], x1 = b.xs[k + 1];
          const uint8_t* from = S->Row(sy + (yy - y)) + static_cast<ptrdiff_t>(sx + (x0 - x)) * sb;
          uint8_t* to = T->Row(yy + dc->originY) + static_cast<ptrdiff_t>(x0 + dc->originX) * tb;
          ConvertRow(*S, from, *T, to, x1 - x0, stream);
        }
    return true;
  }

  Axis ax, ay;
  if (useSrc) {
    ax.Build(w, sw, flipX);
    ay.Build(h, sh, flipY);
  }
  bool shrinkX = sw > w, shrinkY = sh > h;
  int stretch = dc->st.stretchMode;
  bool combine = scaled && (shrinkX || shrinkY) && stretch != COLORONCOLOR;
  auto fetch = [&](int sxx, int syy) -> uint32_t {
    sxx = std::clamp(sxx, 0, S->width - 1);
    syy = std::clamp(syy, 0, S->height - 1);
    return toDest(S->Get(sxx, syy));
  };
  auto sourceAt = [&](int i, int j) -> uint32_t {
    if (!combine) return fetch(sx + ax.sample[i], sy + ay.sample[j]);
    int c0 = shrinkX ? ax.first[i] : ax.sample[i], c1 = shrinkX ? ax.last[i] : ax.sample[i] + 1;
    int r0 = shrinkY ? ay.first[j] : ay.sample[j], r1 = shrinkY ? ay.last[j] : ay.sample[j] + 1;
    if (stretch == HALFTONE) {
      unsigned long r = 0, g = 0, bl = 0, n = 0;
      for (int rr = r0; rr < r1; ++rr)
        for (int cc = c0; cc < c1; ++cc) {
          COLORREF c = T->ToColor(fetch(sx + cc, sy + rr));
          r += GetRValue(c);
          g += GetGValue(c);
          bl += GetBValue(c);
          ++n;
        }
      return T->FromColor(RGB((r + n / 2) / n, (g + n / 2) / n, (bl + n / 2) / n));
    }
    bool andMode = stretch == BLACKONWHITE;
    uint32_t acc = andMode ? 0xFFFFFFFFu : 0;
    for (int rr = r0; rr < r1; ++rr)
      for (int cc = c0; cc < c1; ++cc) {
        uint32_t v = fetch(sx + cc, sy + rr);
        acc = andMode ? (acc & v) : (acc | v);
      }
    return acc & valueMask;
  };

  for (const Band& b : area.Bands())
    for (int yy = b.top; yy < b.bottom; ++yy) {
      int j = yy - y;
      int ty = yy + dc->originY;
      for (size_t k = 0; k < b.xs.size(); k += 2)
        for (int xx = b.xs[k]; xx < b.xs[k + 1]; ++xx) {
          int i = xx - x;
          int tx = xx + dc->originX;
          uint32_t s = 0, p = 0, d = 0;
          if (useSrc) {
            s = scaled ? sourceAt(i, j)
                       : toDest(S->Get(sx + (flipX ? w - 1 - i : i), sy + (flipY ? h - 1 - j : j)));
          }
          if (usePat && !pattern.none) pattern.At(xx, yy, &p);
          if (useDst) d = T->Get(tx, ty);
          uint8_t code = fore;
          if (mask) {
            int mxx = mx + i, myy = my + j;
            bool bit = mxx >= 0 && myy >= 0 && mxx < mask->width && myy < mask->height && mask->Get(mxx, myy);
            code = bit ? fore : back;
          }
          T->Put(tx, ty, Rop3Fast(code, p, s, d) & valueMask);
        }
    }
  return true;
}

}  // namespace gdi

using namespace gdi;

namespace {

// The source of a blit from a context: its pixels and the device rectangle
// of a logical one.
bool SourceOf(DC* src, int x, int y, int w, int h, BltSource* out) {
  if (!src || !src->target) return false;
  POINT a = ToDevice(src, x, y), b = ToDevice(src, x + w, y + h);
  out->px = src->target;
  out->x = a.x + src->originX;
  out->y = a.y + src->originY;
  out->width = b.x - a.x;
  out->height = b.y - a.y;
  out->bkColor = ResolveColor(src, src->st.bkColor);
  out->hasBk = true;
  return true;
}

std::shared_ptr<Image> Snapshot(const BltSource& s) {
  auto image = std::make_shared<Image>();
  int x = s.width < 0 ? s.x + s.width + 1 : s.x, y = s.height < 0 ? s.y + s.height + 1 : s.y;
  image->CopyFrom(*s.px, x, y, std::abs(s.width), std::abs(s.height));
  return image;
}

BOOL DoStretch(HDC hdest, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop,
               HBITMAP hmask, int mx, int my, bool maskBlt) {
  DC* dc = DCOf(hdest);
  if (!dc) return FALSE;
  uint8_t fore = RopCode(rop), back = maskBlt ? static_cast<uint8_t>(rop >> 24) : fore;
  bool useSrc = RopUsesSource(fore) || (hmask && RopUsesSource(back));
  BltSource src;
  if (useSrc) {
    DC* s = DCOf(hsrc);
    if (!SourceOf(s, xs, ys, ws, hs, &src)) return FALSE;
  }
  Bitmap* mask = nullptr;
  if (hmask) {
    mask = As<Bitmap>(hmask, OBJ_BITMAP);
    if (!mask || mask->px().bpp != 1) return FALSE;
  }
  if (dc->meta) {
    std::shared_ptr<Image> image = useSrc ? Snapshot(src) : nullptr;
    std::shared_ptr<Image> maskCopy;
    if (mask) {
      maskCopy = std::make_shared<Image>();
      maskCopy->CopyFrom(mask->px(), mx, my, w < 0 ? -w : w, h < 0 ? -h : h);
    }
    COLORREF bk = src.bkColor;
    int sw = src.width, sh = src.height;
    DWORD r = maskBlt && !hmask ? (rop & 0x00FFFFFF) : rop;
    Record(dc, [=](HDC t) {
      DC* target = DCOf(t);
      if (!target) return FALSE;
      POINT a = ToDevice(target, x, y), b = ToDevice(target, x + w, y + h);
      BltSource copy;
      if (image) {
        copy.px = &image->px;
        copy.width = sw < 0 ? -image->px.width : image->px.width;
        copy.height = sh < 0 ? -image->px.height : image->px.height;
        if (sw < 0) copy.x = image->px.width - 1;
        if (sh < 0) copy.y = image->px.height - 1;
        copy.bkColor = bk;
        copy.hasBk = true;
      }
      return static_cast<BOOL>(
          Transfer(target, a.x, a.y, b.x - a.x, b.y - a.y, copy, r, maskCopy ? &maskCopy->px : nullptr, 0, 0));
    });
    return TRUE;
  }
  POINT a = ToDevice(dc, x, y), b = ToDevice(dc, x + w, y + h);
  if (maskBlt && !hmask) rop &= 0x00FFFFFF;
  return Transfer(dc, a.x, a.y, b.x - a.x, b.y - a.y, src, rop, mask ? &mask->px() : nullptr, mx, my);
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  CountDrawCall(&GdiDrawCalls::bitBlt);
  return DoStretch(dest, x, y, w, h, src, xs, ys, w, h, rop, nullptr, 0, 0, false);
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
  CountDrawCall(&GdiDrawCalls::stretchBlt);
  return DoStretch(dest, x, y, w, h, src, xs, ys, ws, hs, rop, nullptr, 0, 0, false);
}

BOOL PatBlt(HDC h, int x, int y, int w, int hh, DWORD rop) {
  CountDrawCall(&GdiDrawCalls::patBlt);
  if (RopUsesSource(RopCode(rop))) return FALSE;
  WmfPatBlt(DCOf(h), x, y, w, hh, rop);
  return DoStretch(h, x, y, w, hh, nullptr, 0, 0, 0, 0, rop, nullptr, 0, 0, false);
}

BOOL MaskBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, HBITMAP mask, int mx, int my, DWORD rop) {
  return DoStretch(dest, x, y, w, h, src, xs, ys, w, h, rop, mask, mx, my, true);
}

BOOL ScrollDC(HDC h, int dx, int dy, LPCRECT scroll, LPCRECT clip, HRGN update, LPRECT updateRect) {
  DC* dc = DCOf(h);
  if (!dc || !dc->target) return FALSE;
  Region area = dc->Clip();
  if (scroll) area = Region::Combine(area, Region::FromRect(ToDeviceRect(dc, scroll->left, scroll->top, scroll->right, scroll->bottom)), RGN_AND);
  if (clip) area = Region::Combine(area, Region::FromRect(ToDeviceRect(dc, clip->left, clip->top, clip->right, clip->bottom)), RGN_AND);
  int ddx = static_cast<int>(dx * ScaleX(dc)), ddy = static_cast<int>(dy * ScaleY(dc));
  Region moved = area;
  moved.Offset(ddx, ddy);
  moved = Region::Combine(moved, area, RGN_AND);
  if (!moved.Empty()) {
    // Copy through a clip of the moved area.
    // Copy under a clip of the moved area (already inside the context's clip).
    DCState keep = dc->st;
    dc->st.hasClip = true;
    dc->st.clip = moved;
    dc->ClipChanged();
    RECT box = moved.Box();
    BltSource src;
    src.px = dc->target;
    src.x = box.left - ddx + dc->originX;
    src.y = box.top - ddy + dc->originY;
    src.width = box.right - box.left;
    src.height = box.bottom - box.top;
    Transfer(dc, box.left, box.top, src.width, src.height, src, SRCCOPY);
    dc->st.hasClip = keep.hasClip;
    dc->st.clip = keep.clip;
    dc->ClipChanged();
  }
  Region uncovered = Region::Combine(area, moved, RGN_DIFF);
  if (Region* u = RegionOf(update)) *u = uncovered;
  if (updateRect) {
    RECT r = uncovered.Box();
    POINT a = ToLogical(dc, r.left, r.top), b = ToLogical(dc, r.right, r.bottom);
    *updateRect = RECT{a.x, a.y, b.x, b.y};
  }
  return TRUE;
}
