// The BMP services' working record, shared by the reader and the writers.
#pragma once

#include <cstdint>

#include "raster/rbbmp.h"

struct BmpHandle {
  int version;        // 600
  int type;           // BMP_READ_TYPE 0-4
  int forced;         // 1, 8 or 24 for types 2-4, else 0
  int stored;         // 1 when the file stores its reduced levels
  int levels;
  int level;          // the chosen one
  int standard;       // the colour table is the standard one of its depth
  int inverted;       // 1-bit, entry 1 darker than entry 0
  int srcBits;
  int dstBits;
  uint16_t magic;
  uint32_t statedSize;
  uint32_t totalSize;
  uint64_t fileSize;  // bytes from the base to the end of the source
  int srcColours;
  int dstColours;
  BmpLevel rec[kBmpMaxLevels];
  // The source: an mmio stream from base, or a memory bitmap whose file
  // form is the synthesised prefix followed by its bits.
  LONG base;
  HMMIO mmio;
  bool ownsMmio;
  const RasterBitmap* memory;
  uint8_t prefix[14 + 68 + 13 + 3 * 256];
  uint32_t prefixSize;
  uint8_t fileHeader[14];
  uint8_t info[40];
  uint8_t srcTable[1024];
  uint8_t dstTable[1024];
  int hasEffects;
  int channelWise;
  ColourEffectList* effects;
  int currentRow;
};

// Reads the file header, the info and the levels of the source set up in
// the handle (mmio and base, or memory).  false for a source refused.
bool BmpLoadSource(BmpHandle* handle);
// n bytes at an offset of the source's file form.
bool BmpReadAt(BmpHandle* handle, uint64_t offset, void* buffer, uint32_t n);
// Writes the levels' reduced rows and the level block of a loaded source
// (unmarked, on a writable stream), taking level 0 from rows when given.
bool BmpWriteLevelsAndBlock(BmpHandle* handle, const uint8_t* rows);
// A memory bitmap the services can read as a stream.
bool BmpValidRasterBitmap(const RasterBitmap* bitmap);
