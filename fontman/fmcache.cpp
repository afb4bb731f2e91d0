/*
 * Keeps one block of glyph entries in handle memory and hands out its handle. Each public function
 * first goes through Live, which forgets a handle from an earlier memory generation without
 * freeing it. The epoch rises when the block is made, freed or forgotten.
 */
#include "fontman/fmcache.h"

#include <cstring>

static_assert(sizeof(FmGlyphCacheEntry) == 56, "a cache entry holds 56 bytes");
static_assert(sizeof(FmGlyphCacheBlock) == 8 + 56 * FM_GLYPH_CACHE_ENTRIES, "the cache block layout");

namespace {

struct Cache {
  HmHandle block = 0;
  DWORD generation = 0;  // the handle memory generation the block belongs to
  DWORD epoch = 1;       // changes with every cache made or freed
};

Cache& C() {
  static Cache c;
  return c;
}

// The block, forgotten when the handle memory was emptied meanwhile.
HmHandle Live() {
  Cache& c = C();
  if (c.block && c.generation != HmGeneration()) {
    c.block = 0;
    ++c.epoch;
  }
  return c.block;
}

}  // namespace

BOOL FmGlyphCacheAlloc() {
  if (Live()) return TRUE;
  HmHandle h = HmAlloc(1, 0, sizeof(FmGlyphCacheBlock));
  if (!h) return FALSE;
  auto* b = static_cast<FmGlyphCacheBlock*>(HmLock(h, 0));
  if (!b) {
    HmFree(h);
    return FALSE;
  }
  std::memset(b, 0, sizeof *b);
  HmUnlock(h);
  C().block = h;
  C().generation = HmGeneration();
  ++C().epoch;
  return TRUE;
}

BOOL FmGlyphCacheFree() {
  HmHandle h = Live();
  // Cleared before anything is freed, so even a failed free leaves no cache registered.
  C().block = 0;
  ++C().epoch;
  if (!h) return TRUE;
  bool ok = true;
  if (auto* b = static_cast<FmGlyphCacheBlock*>(HmLock(h, 0))) {
    // The count is capped at the array size so that a wrong value cannot lead past the entries.
    DWORD n = b->count <= FM_GLYPH_CACHE_ENTRIES ? b->count : FM_GLYPH_CACHE_ENTRIES;
    for (DWORD i = 0; i < n; ++i)
      if (b->entries[i].bitmap && !HmFree(b->entries[i].bitmap)) ok = false;
    HmUnlock(h);
  }
  if (!HmFree(h)) ok = false;
  return ok ? TRUE : FALSE;
}

HmHandle FmGlyphCacheHandle() { return Live(); }

DWORD FmGlyphCacheEpoch() {
  // Called for its side effect: it may notice emptied memory and raise the epoch.
  Live();
  return C().epoch;
}
