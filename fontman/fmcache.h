// The glyph bitmap cache shared by all slots: rasterised glyphs kept by
// code, face, style and device-space transform.  Made at start-up and freed
// at shut-down with all its bitmaps.
#pragma once

#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"

#define FM_GLYPH_CACHE_ENTRIES 400

// One entry, sorted by key (code, then face, then the bytes that follow).
struct FmGlyphCacheEntry {
  WORD code;
  WORD pad0;
  LONG face;
  DWORD style;
  DWORD pad1;
  double linear[4];  // m00, m10, m01, m11 of the font transform times the device height
  HmHandle bitmap;   // width, height, left, top, then the rows
  DWORD pad2;
};

// The block: entry count, 4 spare bytes, the entries.
struct FmGlyphCacheBlock {
  DWORD count;
  DWORD spare;
  FmGlyphCacheEntry entries[FM_GLYPH_CACHE_ENTRIES];
};

// Allocates the empty cache (an existing one is kept); 1 on success.
BOOL FmGlyphCacheAlloc();
// Frees every cached bitmap and the cache; 1 unless a free failed.
BOOL FmGlyphCacheFree();
// The cache block while it exists, else 0.
HmHandle FmGlyphCacheHandle();
// A number that changes whenever the cache is made or freed, so that what
// is kept beside its entries (the lookup index, the blit sources) can tell
// that it belongs to an earlier cache.
DWORD FmGlyphCacheEpoch();
