// Picture files of the BMP services: BMP files ("BM") and bitmap streams
// ("RI", raster/rbstream.h), held as temporary files or registered memory
// bitmaps of the temporary-file manager and named by their TmpId.
//
// The services may append a level block after a file's data: a 48-byte
// header marked "HGEBMP50" and a zero byte, one 52-byte record per level
// and up to three reduced copies of the image (level i's pixel (x, y) is
// the image's pixel (A x, A y), A the product of the factors above it).
// The file header's level mark (offset 8) is then 0x3542, and its stated
// size (offset 2) is where the block starts.
//
// The reader opens a picture by id, picks the level that fits a maximum
// size, and delivers rectangles or rows of it converted to the depth asked
// for and through the colour-effect list attached to the id.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "platform/mmio/mmio.h"
#include "raster/rbtypes.h"
#include "suite/runtime/tmpfile.h"

struct ColourEffectList;

constexpr uint32_t kBmpLevelHeader = 48;
constexpr uint32_t kBmpLevelRecord = 52;
constexpr int kBmpMaxLevels = 4;
constexpr DWORD kBmpMemoryTag = 0x4952;  // memory bitmaps registered as "RI"

// One level of a picture as the level block stores it, with the reader's
// working fields (stride and size at the target depth).
struct BmpLevel {
  int factor;            // reduction from this level to the next
  int index;
  int width;
  int height;
  uint32_t stride;       // at the file's depth, padded to 4 bytes
  uint32_t size;         // stride x height
  uint32_t offset;       // file offset of the level's rows
  uint32_t xResolution;  // pixels per metre x 1000
  uint32_t yResolution;
  uint32_t targetStride;
  uint32_t targetSize;
};

// Start and stop (counted; the first open starts the handle memory manager)
// and the property list that maps ids to colour-effect lists.
int BmpOpen();
int BmpClose();
int BmpInitList();
int BmpFreeList();
int BmpNoOp();
// The id's previous list (null when none); a null list removes the entry.
// Null and nothing stored while the list is not initialised.
ColourEffectList* BmpSetEffects(TmpId id, ColourEffectList* list);
ColourEffectList* BmpGetEffects(TmpId id);

// A memory bitmap as an "RI" entry (the bitmap stays the caller's and must
// outlive the id).  1 or 0.
int BmpRegisterMemoryBitmap(TmpId* id, RasterBitmap* bitmap);
void BmpFreeId(TmpId id);

// The first word of the file and its stated size ("PM": stored big-endian);
// the size is not written for other magics.  1 when the header was read.
int BmpGetImageInfo(TmpId id, uint16_t* magic, uint32_t* size);
// The 32-bit value at offset 2 whatever the magic, -1 when unreadable.
LONG BmpGetFileSize(TmpId id);

// Copies without the level block (see docs/raster-files.md).
TmpId BmpCopyFileToStream(TmpId id);
int BmpCopyFileToHandle(HMMIO target, TmpId id, LONG* written);

// Levels: computed from the image (W x H at a depth, its stride, bits
// offset, resolutions and the file's stated size).  Returns the number of
// levels; *total receives the file's size with the level block.
int BmpComputeLevels(int width, int height, int bits, uint32_t offset, uint32_t xResolution,
                     uint32_t yResolution, uint32_t statedSize, BmpLevel* levels, uint32_t* total);
// Writers.  BmpAddLevels works on an unmarked "RI" stream at the handle's
// position, taking level 0 from rows (the stream's own layout) or, when
// null, from the stream.
int BmpSaveBitmap(TmpId* id, const RasterBitmap* bitmap);
int BmpSaveDib(TmpId* id, HGLOBAL dib);
int BmpAddLevels(HMMIO handle, const uint8_t* rows);
int BmpAddLevelsToFile(HMMIO handle);
int BmpAddLevelsToId(TmpId id);
int BmpEnsureLevels(HMMIO handle);
int BmpCopyWithLevels(TmpId* id, HMMIO source, LONG size);
int BmpWriteToFile(HMMIO target, TmpId id, int keep);

// The reader.
struct BmpHandle;
// Depth 0 keeps the file's depth with the keep flag, else the display form;
// 1, 8 and 24 force that depth.  Null for another depth or a file refused.
BmpHandle* BmpOpenReader(TmpId id, int maxWidth, int maxHeight, int* width, int* height,
                         int* depth, uint8_t* colourTable, int keep, int targetDepth);
// Type 0 keep, 1 display form, 2 / 3 / 4 forced 1, 8, 24 bits.
BmpHandle* BmpOpenReaderByType(TmpId id, int maxWidth, int maxHeight, int* width, int* height,
                               int* depth, uint8_t* colourTable, int type, int* sourceDepth);
void BmpCloseReader(BmpHandle** handle);
// Rectangles (left, top, right, bottom; rows upward, bottom <= top) of the
// chosen level; the out rect gets what was delivered (fewer rows from the
// bottom when memory is short).
RasterBitmap* BmpReadRectBitmap(BmpHandle* handle, const RasterRect* rect, RasterRect* out);
HGLOBAL BmpReadRectDibHandle(BmpHandle* handle, const RasterRect* rect, RasterRect* out);
HGLOBAL BmpReadRectDib24(BmpHandle* handle, const RasterRect* rect, RasterRect* out);
int BmpGetReaderInfo(const BmpHandle* handle, BITMAPINFOHEADER* out);
LONG BmpReaderFileSize(const BmpHandle* handle);
// Whole rows of the chosen level: the seek sets the current row; the read
// delivers n converted rows at the target stride, or, when fewer could be
// read, those rows converted and their count.
int BmpSeekRow(BmpHandle* handle, int row);
int BmpReadRows(BmpHandle* handle, void* buffer, int n);
// The chosen level and the number of levels (for callers that report it).
int BmpReaderLevel(const BmpHandle* handle, int* levels);
