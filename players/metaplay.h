// Windows metafiles (WMF), placeable Windows metafiles and enhanced
// metafiles (EMF) played onto a drawing device, scaled into a target
// rectangle given in design units (left, top, right, bottom, y up).
//
// Results: 0 played, 1 stopped (by a record or a cancel in the progress
// display), 2 out of memory, file too short or malformed, 4 bitmap refused.
#pragma once

#include <cstdint>

#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "udxutils/udxhandle.h"

struct ImageObject;

// Percent-done counters, one pair per family, process-wide: WMF counts
// 16-bit words (its record size field), EMF bytes.  A total of 0 reports
// no progress.
struct MetaProgress {
  int32_t total;
  int32_t done;
};
extern MetaProgress gWmfProgress;
extern MetaProgress gEmfProgress;

// The progress report: the percentage for the calling thread's progress
// display; 0 means cancelled.  Unset, PrgSetPos of the suite runtime (no
// progress display: never cancelled).
struct MetaProgressHooks {
  BOOL (*setPos)(LONG percent);
};
extern MetaProgressHooks gMetaProgressHooks;

// Every player output reaches the device through these, set by the front
// ends before playing.  The six hook words after them are kept zero.
struct MetaPlayerCallbacks {
  int32_t (*path)(UdxDeviceHandle* device, int32_t count, const POINT* points, const BYTE* types,
                  const FillRecord* fill, const OutlineRecord* outline, int32_t unused, const RECT* bounds);
  int32_t (*text)(UdxDeviceHandle* device, FontHandle font, int32_t unused, int32_t size, const FillRecord* fill,
                  const OutlineRecord* outline, const RECT* bounds, XfMatrix* matrix, int32_t count,
                  const uint16_t* codes, POINT* positions, int32_t angle);
  int32_t (*bitmap)(UdxDeviceHandle* device, ImageObject* image, int32_t width, int32_t negatedHeight,
                    const RECT* bitmapRect, const RECT* sourceRect, const XfMatrix* transform,
                    const FillRecord* fill, const OutlineRecord* outline, int32_t oneBit);
  void* hooks[6];
};

// Plays a file: an enhanced metafile whatever its name, else a Windows
// metafile, placeable or plain (the placeable one through a temporary copy
// without its first 22 bytes, removed afterwards).
int32_t MetaPlayFile(UdxDeviceHandle* device, const char* fileName, const RECT* target, int32_t keepAspect);
// An enhanced metafile file only: 2 when it is none.
int32_t EmfPlayFile(UdxDeviceHandle* device, const char* fileName, const RECT* target, int32_t keepAspect);

// Over metafile handles of the byte kind (platform/gdi): 0 when every
// record was played, 1 when the playback stopped.
int32_t WmfPlayHandle(UdxDeviceHandle* device, HMETAFILE metafile, const RECT* target, int32_t keepAspect);
int32_t EmfPlayHandle(UdxDeviceHandle* device, HENHMETAFILE metafile, const RECT* target, int32_t keepAspect);

// Over a metafile image in a global memory block (a WMF block may start
// with the placeable header).  0, also after a record stopped the walk or
// a cancel; 2 for a block too short for its header or a record whose size
// is 0 or reaches past the block.
int32_t WmfPlayMemory(UdxDeviceHandle* device, HGLOBAL block, const RECT* target, int32_t keepAspect);
int32_t EmfPlayMemory(UdxDeviceHandle* device, HGLOBAL block, const RECT* target, int32_t keepAspect);
// The memory forms with keep-aspect 0; always 1.
int32_t WmfPlayMemoryBlock(UdxDeviceHandle* device, HGLOBAL block, int32_t left, int32_t top, int32_t right,
                           int32_t bottom);
int32_t EmfPlayMemoryBlock(UdxDeviceHandle* device, HGLOBAL block, int32_t left, int32_t top, int32_t right,
                           int32_t bottom);

// The callbacks of the two families.
int32_t WmfPathCallback(UdxDeviceHandle* device, int32_t count, const POINT* points, const BYTE* types,
                        const FillRecord* fill, const OutlineRecord* outline, int32_t unused, const RECT* bounds);
int32_t EmfPathCallback(UdxDeviceHandle* device, int32_t count, const POINT* points, const BYTE* types,
                        const FillRecord* fill, const OutlineRecord* outline, int32_t unused, const RECT* bounds);
int32_t WmfTextCallback(UdxDeviceHandle* device, FontHandle font, int32_t unused, int32_t size,
                        const FillRecord* fill, const OutlineRecord* outline, const RECT* bounds, XfMatrix* matrix,
                        int32_t count, const uint16_t* codes, POINT* positions, int32_t angle);
int32_t EmfTextCallback(UdxDeviceHandle* device, FontHandle font, int32_t unused, int32_t size,
                        const FillRecord* fill, const OutlineRecord* outline, const RECT* bounds, XfMatrix* matrix,
                        int32_t count, const uint16_t* codes, POINT* positions, int32_t angle);
int32_t WmfBitmapCallback(UdxDeviceHandle* device, ImageObject* image, int32_t width, int32_t negatedHeight,
                          const RECT* bitmapRect, const RECT* sourceRect, const XfMatrix* transform,
                          const FillRecord* fill, const OutlineRecord* outline, int32_t oneBit);
int32_t EmfBitmapCallback(UdxDeviceHandle* device, ImageObject* image, int32_t width, int32_t negatedHeight,
                          const RECT* bitmapRect, const RECT* sourceRect, const XfMatrix* transform,
                          const FillRecord* fill, const OutlineRecord* outline, int32_t oneBit);

// The options of the filter host's metafile slot: the target rectangle in
// design units and the keep-aspect flag.
struct MetaPlayOptions {
  RECT target;
  int32_t keepAspect;
};
// The form of the filter host's slot 7 (connected at start-up): plays the
// file into the device with the options, or with null options into the
// picture's own size (the EMF frame, the placeable box, else one inch
// square) keeping its aspect.  Answers 1 when the file played (result 0),
// else 0, as the host's slots do.
int32_t MetaPlayFileForFilter(void* device, const char* fileName, const void* options);
