// The glyph rasteriser: a glyph outline scan-converted with an edge-flag
// fill at pixel centres into a monochrome work bitmap, with dropout control
// for stems thinner than a pixel, and the glyph bitmap cache that keeps the
// results by code, face, style and device-space transform.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "fontman/fmcache.h"
#include "fontman/fmglyphs.h"
#include "fontman/fmoutline.h"
#include "fontman/fmslot.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "suite/runtime/surface.h"

namespace {

constexpr LONG kMaxSide = 2000;        // pixels of a rasterised glyph, each way
constexpr LONG kMaxWords = 8000;       // 16-bit words of its bitmap
constexpr DWORD kMaxCachedBytes = 16000;
constexpr int kMaxCrossings = 512;     // per list
constexpr LONG kCrossingBias = 0x4000;
constexpr DWORD kCrossingBlock = 8192;  // two lists of 512 pairs of 32-bit values
constexpr LONG kFlatLeg = 32;          // 2 pixels in 1/16 pixel

// The work bitmap, kept between calls and grown as needed.
struct Work {
  HmHandle block = 0;
  BYTE* bits = nullptr;
  DWORD capacity = 0;
  DWORD generation = 0;
  FmGlyphBitmapInfo info{};
  HmHandle cached = 0;  // the cache entry's bitmap the work bitmap holds, or 0
};

Work& W() {
  static Work w;
  return w;
}

LONG Stride(LONG width) { return ((width + 15) / 16) * 2; }

// The work buffer with room for `bytes`; false when it cannot grow.
bool GrowWork(DWORD bytes) {
  Work& w = W();
  if (w.block && w.generation != HmGeneration()) w = Work{};  // the handle memory was emptied meanwhile
  if (w.block && w.capacity >= bytes) return true;
  void* address = nullptr;
  if (!w.block) {
    if (!HmAllocLock(&w.block, &address, bytes ? bytes : 2)) return false;
    w.generation = HmGeneration();
  } else if (!HmReAllocLock(&w.block, &address, bytes)) {
    return false;
  }
  w.bits = static_cast<BYTE*>(address);
  w.capacity = bytes;
  return true;
}

// The printer's scaling factors 2^a, 2^b (1 where the escape fails).
void ScalingFactors(HDC dc, LONG* sx, LONG* sy) {
  POINT factor{0, 0};
  *sx = *sy = 1;
  if (ExtEscape(dc, GETSCALINGFACTOR, 0, nullptr, sizeof factor, reinterpret_cast<LPSTR>(&factor)) > 0) {
    if (factor.x > 0 && factor.x < 16) *sx = 1L << factor.x;
    if (factor.y > 0 && factor.y < 16) *sy = 1L << factor.y;
  }
}

// --- The cache --------------------------------------------------------------------

// The key bytes of an entry: code to the bitmap handle (pads zeroed).
constexpr size_t kKeyBytes = offsetof(FmGlyphCacheEntry, bitmap);

struct KeyBytes {
  BYTE b[kKeyBytes];
  bool operator==(const KeyBytes& o) const { return std::memcmp(b, o.b, kKeyBytes) == 0; }
};
struct KeyHash {
  size_t operator()(const KeyBytes& k) const {
    static_assert(kKeyBytes % 8 == 0, "the key is whole 64-bit words");
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < kKeyBytes; i += 8) {
      uint64_t w;
      std::memcpy(&w, k.b + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    return size_t(h);
  }
};
KeyBytes BytesOf(const FmGlyphCacheEntry& e) {
  KeyBytes k;
  std::memcpy(k.b, &e, kKeyBytes);
  return k;
}

// Beside the cache's sorted block: a hash index from key to the entry's
// bitmap, and for each bitmap drawn the platform bitmap made from it once,
// so that a warm draw neither searches the block nor makes a bitmap.  It
// belongs to one cache (its epoch and the handle memory's generation) and
// to the block's entry count; any change rebuilds the index.
struct CacheIndex {
  DWORD epoch = 0;
  DWORD generation = 0;
  DWORD count = 0;
  std::unordered_map<KeyBytes, HmHandle, KeyHash> glyphs;  // key to bitmap
  std::unordered_map<HmHandle, HBITMAP> sources;  // by bitmap handle
  HDC memory = nullptr;                           // the blits' source context
  // The bitmap the source context holds: a kept source stays selected after
  // its blit, so that a glyph drawn again needs no selection; the context's
  // own bitmap is put back before any other is deleted.
  HGDIOBJ original = nullptr;
  HBITMAP selected = nullptr;
};

// Never destroyed: shut-down may run from another static's destructor.
CacheIndex& Index() {
  static CacheIndex* i = new CacheIndex;
  return *i;
}

// Puts the source context's own bitmap back.
void Deselect(CacheIndex& ix) {
  if (ix.memory && ix.selected && ix.original) SelectObject(ix.memory, ix.original);
  ix.selected = nullptr;
}

void DropSources(CacheIndex& ix) {
  Deselect(ix);
  for (auto& [handle, bitmap] : ix.sources)
    if (bitmap) DeleteObject(bitmap);
  ix.sources.clear();
}

// The index for the block as it stands.
CacheIndex& IndexFor(const FmGlyphCacheBlock* b) {
  CacheIndex& ix = Index();
  const DWORD count = std::min<DWORD>(b->count, FM_GLYPH_CACHE_ENTRIES);
  const DWORD epoch = FmGlyphCacheEpoch(), generation = HmGeneration();
  if (ix.epoch == epoch && ix.generation == generation && ix.count == count) return ix;
  if (ix.epoch != epoch || ix.generation != generation) DropSources(ix);
  ix.glyphs.clear();
  ix.glyphs.reserve(FM_GLYPH_CACHE_ENTRIES * 2);
  for (DWORD i = 0; i < count; ++i) ix.glyphs[BytesOf(b->entries[i])] = b->entries[i].bitmap;
  ix.epoch = epoch;
  ix.generation = generation;
  ix.count = count;
  return ix;
}

// Orders entries by code, then face, then the bytes that follow in the key.
int CompareKeys(const FmGlyphCacheEntry& a, const FmGlyphCacheEntry& b) {
  if (a.code != b.code) return a.code < b.code ? -1 : 1;
  if (a.face != b.face) return a.face < b.face ? -1 : 1;
  const size_t from = offsetof(FmGlyphCacheEntry, style);
  const size_t to = offsetof(FmGlyphCacheEntry, bitmap);
  return std::memcmp(reinterpret_cast<const BYTE*>(&a) + from, reinterpret_cast<const BYTE*>(&b) + from, to - from);
}

// The first entry not before the key; *found when it equals the key.
DWORD LowerBound(const FmGlyphCacheBlock* b, const FmGlyphCacheEntry& key, bool* found) {
  DWORD lo = 0, hi = std::min<DWORD>(b->count, FM_GLYPH_CACHE_ENTRIES);
  while (lo < hi) {
    DWORD mid = (lo + hi) / 2;
    if (CompareKeys(b->entries[mid], key) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  *found = lo < std::min<DWORD>(b->count, FM_GLYPH_CACHE_ENTRIES) && CompareKeys(b->entries[lo], key) == 0;
  return lo;
}

// A cached bitmap copied into the work bitmap; false when there is none.
bool FindCached(const FmGlyphCacheEntry& key) {
  HmHandle h = FmGlyphCacheHandle();
  if (!h) return false;
  auto* b = static_cast<FmGlyphCacheBlock*>(HmLock(h, 0));
  if (!b) return false;
  CacheIndex& ix = IndexFor(b);
  auto it = ix.glyphs.find(BytesOf(key));
  bool ok = false;
  if (it != ix.glyphs.end()) {
    HmHandle bitmap = it->second;
    const auto* p = static_cast<const LONG*>(bitmap ? HmLock(bitmap, 0) : nullptr);
    if (p) {
      FmGlyphBitmapInfo info{p[0], p[1], p[2], p[3]};
      const DWORD bytes = DWORD(Stride(info.width) * info.height);
      if (info.width > 0 && info.height > 0 && bytes <= kMaxCachedBytes && HmGetSize(bitmap) >= 16 + bytes &&
          GrowWork(bytes)) {
        std::memcpy(W().bits, p + 4, bytes);
        W().info = info;
        W().cached = bitmap;
        ok = true;
      }
      HmUnlock(bitmap);
    }
  }
  HmUnlock(h);
  return ok;
}

// The work bitmap stored under the key at its sorted place, while the cache
// holds fewer than 400 entries.
void StoreCached(const FmGlyphCacheEntry& key) {
  HmHandle h = FmGlyphCacheHandle();
  if (!h) return;
  const FmGlyphBitmapInfo& info = W().info;
  const DWORD bytes = DWORD(Stride(info.width) * info.height);
  if (bytes > kMaxCachedBytes) return;
  auto* b = static_cast<FmGlyphCacheBlock*>(HmLock(h, 0));
  if (!b) return;
  bool found = false;
  const DWORD at = LowerBound(b, key, &found);
  if (b->count < FM_GLYPH_CACHE_ENTRIES && !found) {
    HmHandle bitmap = 0;
    void* address = nullptr;
    if (HmAllocLock(&bitmap, &address, 16 + bytes)) {
      auto* p = static_cast<LONG*>(address);
      p[0] = info.width;
      p[1] = info.height;
      p[2] = info.left;
      p[3] = info.top;
      std::memcpy(p + 4, W().bits, bytes);
      HmUnlock(bitmap);
      CacheIndex& ix = IndexFor(b);
      std::memmove(&b->entries[at + 1], &b->entries[at], (b->count - at) * sizeof(FmGlyphCacheEntry));
      b->entries[at] = key;
      b->entries[at].bitmap = bitmap;
      ++b->count;
      ix.glyphs[BytesOf(key)] = bitmap;
      ix.count = std::min<DWORD>(b->count, FM_GLYPH_CACHE_ENTRIES);
      W().cached = bitmap;
    }
  }
  HmUnlock(h);
}

// The platform bitmap kept for the cached glyph the work bitmap holds, made
// from its bits on the first blit; null when the work bitmap holds no
// cached glyph (or the bitmap cannot be made).
HBITMAP KeptSource(const FmGlyphBitmapInfo& info) {
  const HmHandle cached = W().cached;
  if (!cached) return nullptr;
  CacheIndex& ix = Index();
  if (ix.epoch != FmGlyphCacheEpoch() || ix.generation != HmGeneration()) return nullptr;
  auto it = ix.sources.find(cached);
  if (it != ix.sources.end()) return it->second;
  HBITMAP made = CreateBitmap(int(info.width), int(info.height), 1, 1, W().bits);
  if (made) ix.sources[cached] = made;
  return made;
}

// The memory context the glyph bitmaps are selected into for their blits.
HDC SourceContext() {
  CacheIndex& ix = Index();
  if (!ix.memory) ix.memory = CreateCompatibleDC(nullptr);
  return ix.memory;
}

// --- Scan conversion -----------------------------------------------------------

struct Crossing {
  LONG coordinate;  // 1/16 pixel plus the bias
  LONG line;        // the scan line, 1/16 pixel
};

// One glyph's fill: the bitmap, its place in 1/16 pixel and the crossing
// lists of the horizontal and the vertical scan lines.
class Filler {
 public:
  Filler(BYTE* bits, const FmGlyphBitmapInfo& info, Crossing* horizontal, Crossing* vertical)
      : bits_(bits), info_(info), stride_(Stride(info.width)), h_(horizontal), v_(vertical) {}

  // A line between two points in 1/16 device pixel, y up.
  void Line(LONG x0, LONG y0, LONG x1, LONG y1) {
    // Horizontal scan lines at the rows' centres: row r lies between
    // top - r - 1 and top - r pixels.
    if (y0 != y1) {
      const LONG lo = std::min(y0, y1), hi = std::max(y0, y1);
      // Centres c = 16 (top - r) - 8; crossed when lo <= c < hi.
      const LONG top16 = info_.top * 16;
      LONG rFirst = CeilDiv(top16 - 8 - hi + 1, 16);  // c < hi  <=> r > (top16 - 8 - hi) / 16
      LONG rLast = FloorDiv(top16 - 8 - lo, 16);     // c >= lo <=> r <= (top16 - 8 - lo) / 16
      rFirst = std::max<LONG>(rFirst, 0);
      rLast = std::min<LONG>(rLast, info_.height - 1);
      for (LONG r = rFirst; r <= rLast; ++r) {
        const LONG c = top16 - 8 - 16 * r;
        const LONG x = x0 + LONG(std::lround(double(x1 - x0) * double(c - y0) / double(y1 - y0)));
        InvertFrom(r, x);
        Record(h_, &hCount_, x, c);
      }
    }
    // Vertical scan lines at the columns' centres, for dropout control.
    if (x0 != x1) {
      const LONG lo = std::min(x0, x1), hi = std::max(x0, x1);
      const LONG left16 = info_.left * 16;
      LONG cFirst = CeilDiv(lo - left16 - 8, 16);
      LONG cLast = CeilDiv(hi - left16 - 8, 16) - 1;
      cFirst = std::max<LONG>(cFirst, 0);
      cLast = std::min<LONG>(cLast, info_.width - 1);
      for (LONG col = cFirst; col <= cLast; ++col) {
        const LONG c = left16 + 16 * col + 8;
        const LONG y = y0 + LONG(std::lround(double(y1 - y0) * double(c - x0) / double(x1 - x0)));
        Record(v_, &vCount_, y, c);
      }
    }
  }

  // A cubic Bezier, halved until every leg of its control polygon is
  // shorter than 2 pixels (|dx| + |dy|), then drawn as its three legs.
  void Bezier(LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3, int depth = 0) {
    auto shortLeg = [](LONG ax, LONG ay, LONG bx, LONG by) { return std::labs(bx - ax) + std::labs(by - ay) < kFlatLeg; };
    if (depth >= 16 || (shortLeg(x0, y0, x1, y1) && shortLeg(x1, y1, x2, y2) && shortLeg(x2, y2, x3, y3))) {
      Line(x0, y0, x1, y1);
      Line(x1, y1, x2, y2);
      Line(x2, y2, x3, y3);
      return;
    }
    const LONG ax = (x0 + x1) / 2, ay = (y0 + y1) / 2;
    const LONG bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
    const LONG cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
    const LONG dx = (ax + bx) / 2, dy = (ay + by) / 2;
    const LONG ex = (bx + cx) / 2, ey = (by + cy) / 2;
    const LONG mx = (dx + ex) / 2, my = (dy + ey) / 2;
    Bezier(x0, y0, ax, ay, dx, dy, mx, my, depth + 1);
    Bezier(mx, my, ex, ey, cx, cy, x3, y3, depth + 1);
  }

  // Pairs of crossings on one scan line less than 2 pixels apart set the
  // pixel between them: a stem thinner than a pixel keeps a pixel per scan
  // line.  A list that overflowed is left alone.
  void Dropouts() {
    DropoutList(h_, hCount_, true);
    DropoutList(v_, vCount_, false);
  }

 private:
  static LONG FloorDiv(LONG a, LONG b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
  static LONG CeilDiv(LONG a, LONG b) { return -FloorDiv(-a, b); }

  void Record(Crossing* list, int* count, LONG coordinate, LONG line) {
    if (*count < kMaxCrossings) list[*count] = Crossing{coordinate + kCrossingBias, line};
    if (*count <= kMaxCrossings) ++*count;  // one past the end marks the overflow
  }

  // Inverts the row from the first pixel whose centre is at or right of x.
  void InvertFrom(LONG row, LONG x16) {
    LONG col = CeilDiv(x16 - info_.left * 16 - 8, 16);
    if (col < 0) col = 0;
    if (col >= info_.width) return;
    BYTE* p = bits_ + row * stride_;
    LONG byte = col / 8;
    p[byte] ^= BYTE(0xFF >> (col % 8));
    for (LONG i = byte + 1; i < stride_; ++i) p[i] ^= 0xFF;
  }

  void SetInk(LONG row, LONG col) {
    if (row < 0 || row >= info_.height || col < 0 || col >= info_.width) return;
    bits_[row * stride_ + col / 8] &= BYTE(~(0x80 >> (col % 8)));
  }

  void DropoutList(Crossing* list, int count, bool horizontal) {
    if (count >= kMaxCrossings) return;
    std::sort(list, list + count, [](const Crossing& a, const Crossing& b) {
      return a.line != b.line ? a.line < b.line : a.coordinate < b.coordinate;
    });
    for (int i = 0; i + 1 < count;) {
      if (list[i].line != list[i + 1].line) {
        ++i;
        continue;
      }
      const LONG a = list[i].coordinate - kCrossingBias, b = list[i + 1].coordinate - kCrossingBias;
      if (b - a < 32) {
        const LONG mid = (a + b) / 2;
        if (horizontal) {
          const LONG row = (info_.top * 16 - 8 - list[i].line) / 16;
          SetInk(row, FloorDiv(mid - info_.left * 16, 16));
        } else {
          const LONG col = (list[i].line - info_.left * 16 - 8) / 16;
          SetInk(FloorDiv(info_.top * 16 - mid, 16), col);
        }
      }
      i += 2;
    }
  }

  BYTE* bits_;
  FmGlyphBitmapInfo info_;
  LONG stride_;
  Crossing* h_;
  Crossing* v_;
  int hCount_ = 0;
  int vCount_ = 0;
};

}  // namespace

BOOL FmRasterizeGlyph(DrawSurface* surface, FontHandle handle, UINT code, LONG* width, LONG* height, LONG* left,
                      LONG* top) {
  FontSlot* s = FmSlotOf(handle);
  if (!surface || !s) return FALSE;
  // The key: the font transform's linear part in device-height units.
  XfMatrix t = s->fontXf;
  XfSetTranslation(&t, 0, 0);
  const double e = std::max<LONG>(std::labs(s->deviceHeight), 1);
  FmGlyphCacheEntry key;
  std::memset(&key, 0, sizeof key);
  key.code = WORD(code);
  key.face = s->faceIndex;
  key.style = s->style;
  key.linear[0] = t.m[0] * e;
  key.linear[1] = t.m[3] * e;
  key.linear[2] = t.m[1] * e;
  key.linear[3] = t.m[4] * e;

  auto handOut = [&]() {
    const FmGlyphBitmapInfo& info = W().info;
    if (width) *width = info.width;
    if (height) *height = info.height;
    if (left) *left = info.left;
    if (top) *top = info.top;
    return TRUE;
  };
  if (FindCached(key)) return handOut();

  POINT* points = nullptr;
  BYTE* flags = nullptr;
  int count = 0;
  // The outline in 1/16 logical unit, so that the scan conversion at 1/16
  // pixel keeps its fractions.
  if (!FmBuildGlyphOutlineFine(handle, code, 16, &points, &flags, &count)) return FALSE;
  std::vector<POINT> fine;  // the points in 1/16 device pixel
  bool ok = true;
  LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (count > 0) {
    LONG sx = 1, sy = 1;
    ScalingFactors(surface->hdc, &sx, &sy);
    const double wx = std::abs(double(surface->windowExt.cx)), wy = std::abs(double(surface->windowExt.cy));
    const double kx = wx > 0 ? std::abs(double(surface->viewportExt.cx)) / wx : 1.0;
    const double ky = wy > 0 ? std::abs(double(surface->viewportExt.cy)) / wy : 1.0;
    auto map = [&](double x, double y, double unit, double* ox, double* oy) {
      const double mx = t.m[0] * x + t.m[1] * y, my = t.m[3] * x + t.m[4] * y;
      *ox = std::round(mx * kx * unit) / sx;
      *oy = std::round(my * ky * unit) / sy;
    };
    // The box of all points, control points included, corner by corner.
    LONG bx0 = points[0].x, bx1 = points[0].x, by0 = points[0].y, by1 = points[0].y;
    for (int i = 1; i < count; ++i) {
      bx0 = std::min(bx0, points[i].x);
      bx1 = std::max(bx1, points[i].x);
      by0 = std::min(by0, points[i].y);
      by1 = std::max(by1, points[i].y);
    }
    double cx[4], cy[4];
    map(bx0, by0, 1.0 / 16, &cx[0], &cy[0]);
    map(bx1, by0, 1.0 / 16, &cx[1], &cy[1]);
    map(bx0, by1, 1.0 / 16, &cx[2], &cy[2]);
    map(bx1, by1, 1.0 / 16, &cx[3], &cy[3]);
    const double minX = *std::min_element(cx, cx + 4), maxX = *std::max_element(cx, cx + 4);
    const double minY = *std::min_element(cy, cy + 4), maxY = *std::max_element(cy, cy + 4);
    ok = minX >= -kMaxSide && maxX <= kMaxSide && minY >= -kMaxSide && maxY <= kMaxSide;
    if (ok) {
      x0 = LONG(std::floor(minX));
      x1 = LONG(std::ceil(maxX));
      y0 = LONG(std::floor(minY));
      y1 = LONG(std::ceil(maxY));
      const LONG w = x1 - x0 + 2, h = y1 - y0 + 2;
      ok = w <= kMaxSide && h <= kMaxSide && (w + 15) / 16 * h <= kMaxWords;
    }
    if (ok) {
      fine.resize(size_t(count));
      for (int i = 0; i < count; ++i) {
        double fx, fy;
        map(points[i].x, points[i].y, 1, &fx, &fy);
        fine[size_t(i)] = POINT{LONG(std::lround(fx)), LONG(std::lround(fy))};
      }
    }
  }
  std::free(points);
  if (!ok) {
    std::free(flags);
    return FALSE;
  }
  FmGlyphBitmapInfo info{x1 - x0 + 2, y1 - y0 + 2, x0 - 1, y1 + 1};
  if (count == 0) info = FmGlyphBitmapInfo{1, 1, 0, 0};
  const DWORD bytes = DWORD(Stride(info.width) * info.height);
  if (!GrowWork(bytes)) {
    std::free(flags);
    return FALSE;
  }
  std::memset(W().bits, 0xFF, bytes);
  W().info = info;
  W().cached = 0;

  HmHandle crossingBlock = 0;
  void* crossingAddress = nullptr;
  if (!HmAllocLock(&crossingBlock, &crossingAddress, kCrossingBlock)) {
    std::free(flags);
    return FALSE;
  }
  auto* lists = static_cast<Crossing*>(crossingAddress);
  Filler fill(W().bits, info, lists, lists + kMaxCrossings);
  // Contours close back to their start; line points add lines, a Bezier
  // end with its two pending control points adds a cubic.
  POINT start{0, 0}, last{0, 0};
  bool open = false;
  auto close = [&]() {
    if (open && (last.x != start.x || last.y != start.y)) fill.Line(last.x, last.y, start.x, start.y);
  };
  FmWalkOutline(
      fine.data(), flags, count,
      [&](POINT p) {
        close();
        start = last = p;
        open = true;
      },
      [&](POINT from, POINT to) {
        fill.Line(from.x, from.y, to.x, to.y);
        last = to;
      },
      [&](POINT from, POINT c1, POINT c2, POINT to) {
        fill.Bezier(from.x, from.y, c1.x, c1.y, c2.x, c2.y, to.x, to.y);
        last = to;
      });
  close();
  fill.Dropouts();
  HmUnlockFree(&crossingBlock);
  std::free(flags);
  StoreCached(key);
  return handOut();
}

namespace {

// The work bitmap's glyph blitted at a device point through the run's
// state.
bool BlitAt(const FmGlyphBlitRun& run, POINT device) {
  const FmGlyphBitmapInfo info = W().info;
  HDC dc = run.surface->hdc;
  bool ok = false;
  // A glyph from the cache keeps the platform bitmap made at its first blit
  // and the source context is kept too; a glyph the cache did not take
  // gets a bitmap of its own for this blit.
  HBITMAP kept = KeptSource(info);
  HBITMAP bitmap = kept ? kept : CreateBitmap(int(info.width), int(info.height), 1, 1, W().bits);
  HDC memory = bitmap ? SourceContext() : nullptr;
  CacheIndex& ix = Index();
  if (memory && ix.selected != bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (!previous) memory = nullptr;
    if (previous && !ix.selected) ix.original = previous;
    if (previous) ix.selected = bitmap;
  }
  if (memory)
    ok = StretchBlt(dc, int(info.left * run.sx + device.x), int(device.y - info.top * run.sy), int(info.width * run.sx),
                    int(info.height * run.sy), memory, 0, 0, int(info.width), int(info.height), run.rop) != 0;
  if (bitmap && !kept) {
    if (ix.selected == bitmap) Deselect(ix);
    DeleteObject(bitmap);
  }
  return ok;
}

}  // namespace

BOOL FmGlyphBlitBegin(DrawSurface* surface, FmGlyphBlitRun* run) {
  if (!run || !surface || !surface->hdc) return FALSE;
  HDC dc = surface->hdc;
  run->surface = surface;
  run->rop = GetROP2(dc) == R2_NOTCOPYPEN ? 0x8B0666 : 0xB8074A;
  ScalingFactors(dc, &run->sx, &run->sy);
  run->level = SaveDC(dc);
  if (!run->level) return FALSE;
  SetBkMode(dc, TRANSPARENT);
  SetStretchBltMode(dc, COLORONCOLOR);
  // The monochrome source becomes black glyph on white: the raster
  // operation then paints the brush where the source is black only.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  return TRUE;
}

BOOL FmGlyphBlitNext(FmGlyphBlitRun* run, LONG x, LONG y) {
  if (!run || !run->level || !W().bits) return FALSE;
  const FmGlyphBitmapInfo info = W().info;
  if (info.width <= 0 || info.height <= 0) return FALSE;
  POINT device{x, y};
  if (!SurfLPtoDP(run->surface, &device, &device, 1)) return FALSE;
  return BlitAt(*run, device) ? TRUE : FALSE;
}

void FmGlyphBlitEnd(FmGlyphBlitRun* run) {
  if (!run || !run->level) return;
  RestoreDC(run->surface->hdc, run->level);
  run->level = 0;
}

BOOL FmBlitGlyph(DrawSurface* surface, LONG x, LONG y) {
  if (!surface || !surface->hdc || !W().bits) return FALSE;
  const FmGlyphBitmapInfo info = W().info;
  if (info.width <= 0 || info.height <= 0) return FALSE;
  POINT device{x, y};
  if (!SurfLPtoDP(surface, &device, &device, 1)) return FALSE;
  FmGlyphBlitRun run;
  if (!FmGlyphBlitBegin(surface, &run)) return FALSE;
  const bool ok = BlitAt(run, device);
  FmGlyphBlitEnd(&run);
  return ok ? TRUE : FALSE;
}

const BYTE* FmGlyphWorkBits(FmGlyphBitmapInfo* info) {
  if (info) *info = W().info;
  if (W().block && W().generation != HmGeneration()) return nullptr;
  return W().bits;
}

void FmGlyphWorkFree() {
  CacheIndex& ix = Index();
  DropSources(ix);
  ix.glyphs.clear();
  ix.epoch = 0;
  if (ix.memory) DeleteDC(ix.memory);
  ix.memory = nullptr;
  ix.original = nullptr;
  Work& w = W();
  if (w.block && w.generation == HmGeneration()) HmUnlockFree(&w.block);
  w = Work{};
}
