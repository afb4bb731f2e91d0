// Sample buffers, the image mapping and the image stage of the scan-line
// renderer.
//
// The renderer draws into sample buffers (depth or colour values over a
// rectangle) and then turns samples into pixels.  Without antialiasing there
// is one sample per pixel and colours go straight into the caller's pixels;
// with antialiasing there are 2 x 2 samples per pixel and the image stage
// filters them down with a (1, 2, 1) x (1, 2, 1) / 16 tent centred on the
// sample (2 x row, 2 x column) of each pixel.
//
// Colour samples are 32-bit 0xAARRGGBB, stored as the bytes blue, green,
// red, alpha.  Rectangles are MacRects (top, left, bottom, right; bottom and
// right exclusive); points are MacPoints (v, h).
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/rects.h"

struct RenderProgress;  // the render driver's progress record

// --- Sample buffers ------------------------------------------------------------

struct ScanBuffer {
  Handle data;            // the buffer's own memory; for an external buffer
                          // the address of `externalPixels`
  uint8_t* locked;        // the first sample while locked, else null
  int32_t rowBytes;
  int16_t bytesPerSample; // 4 in every use
  int32_t width;          // in samples
  int32_t height;
  int16_t originV;        // minus the rectangle's top
  int16_t originH;        // minus the rectangle's left
  MacRect rect;
  int16_t external;       // the memory is the caller's and never freed here
  Ptr externalPixels;     // the caller's pixels of an external buffer
};

// Allocates width x bytes x height bytes for the rectangle's size, placed
// with its top-left at the origin point (the rectangle's own top-left when
// the point is null).  1, or 0 when the memory cannot be had (the buffer is
// then empty).
int32_t RndNewScanBuffer(ScanBuffer* buffer, int16_t bytesPerSample, const MacRect* rect,
                         const MacPoint* origin);
// The bytes a buffer of its size and sample width needs.
int32_t RndScanBufferSize(const ScanBuffer* buffer);
// A buffer over the caller's 32-bit pixels: row bytes = row words x 4.  1.
int32_t RndExternalScanBuffer(ScanBuffer* buffer, int32_t rowWords, void* pixels, const MacRect* rect);
// No memory and an empty rectangle.  1.
int32_t RndEmptyScanBuffer(ScanBuffer* buffer);
// 1 when the buffer has memory.
int32_t RndScanBufferValid(const ScanBuffer* buffer);
// Frees the memory unless external; clears the pointers.
void RndDisposeScanBuffer(ScanBuffer* buffer);
// Moves the rectangle so that its top-left is the point (v, h).
void RndSetScanBufferOrigin(ScanBuffer* buffer, const MacPoint* point);
// Writes the value (bytesPerSample bytes) into every sample of a locked
// buffer; nothing when not locked.
void RndFillScanBuffer(ScanBuffer* buffer, const void* value);
// The same for the samples of rows rowFirst .. rowEnd - 1 and columns
// columnFirst .. columnEnd - 1 counted from the buffer's first sample (held
// to the buffer).
void RndFillScanBufferPart(ScanBuffer* buffer, const void* value, int32_t rowFirst, int32_t columnFirst,
                           int32_t rowEnd, int32_t columnEnd);
// The address of the sample at the point; a point outside the rectangle
// gives the first sample's address.  Null when not locked.
uint8_t* RndScanBufferSample(const ScanBuffer* buffer, const MacPoint* point);
// The same for a row and column.
uint8_t* RndScanBufferAt(const ScanBuffer* buffer, int32_t row, int32_t column);
void RndLockScanBuffer(ScanBuffer* buffer);
void RndUnlockScanBuffer(ScanBuffer* buffer);

// --- Image mapping ----------------------------------------------------------

// One axis of the mapping between world coordinates, pixels and samples.
struct ImageAxis {
  double worldMin, worldMax;
  int16_t pixelMin, pixelMax;
  int16_t factor;      // samples per pixel along the axis
  double scale;        // pixel span / world span
  double offset;       // pixel minimum - scale x world minimum
  double offsetHalf;   // offset + 0.5; no conversion reads it
};

struct ImageMapping {
  ImageAxis h;  // columns, from the world window's x0 .. x1
  ImageAxis v;  // rows, from the world window's y0 .. y1
};

enum : int32_t { kImageMaxSampleSpan = 32767 };

// Sets the mapping of the pixel rectangle onto the world window (x0, y0,
// x1, y1) with `factor` samples per pixel.  1, or 2 when the factor had to
// be lowered: an axis whose pixel span x factor exceeds 32767 limits the
// factor to 32767 / span, and the smallest limit is used.
int32_t RndSetupImageMapping(const MacRect* pixels, float x0, float y0, float x1, float y1,
                             int16_t factor, ImageMapping* mapping);
// scale x w + offset.
double RndWorldToPixel(const ImageAxis* axis, double w);
// p x factor.
double RndPixelToSample(const ImageAxis* axis, double p);
int32_t RndPixelToSampleIndex(const ImageAxis* axis, int32_t p);
// floor(s / factor).
int32_t RndSampleToPixel(const ImageAxis* axis, int32_t s);
// (scale x w + offset) x factor.
double RndWorldToSample(const ImageAxis* axis, double w);
// Each coordinate with its own axis.
void RndPixelRectToSample(const ImageMapping* mapping, const MacRect* in, MacRect* out);
// A world window (x0, y0, x1, y1) to sample coordinates in the same order.
void RndWorldWindowToSamples(const ImageMapping* mapping, const double world[4], double out[4]);
// out = x scale, y scale, x offset, y offset that map the world window onto
// the sample window (both x0, y0, x1, y1):
// x scale = (sx1 - sx0 - 0.0001) / (wx1 - wx0), x offset = sx0 - x scale x
// wx0 + offset; the same for y.
void RndProjectionFromWindows(double out[4], const double world[4], const double samples[4], double offset);

// --- Image stage ------------------------------------------------------------

enum : int16_t {
  kImageStageBuilding = -1,
  kImageStagePoint = 1,
  kImageStageFilter = 3,
};

struct ImageStage;
struct ImageStageJob;

// The job of one pass kernel: `count` results, each from `taps` source
// values `tapStep` bytes apart, successive results `outStep` bytes apart.
struct ImageKernelJob {
  ImageStage* stage;
  uint8_t* source;
  uint8_t* destination;
  int32_t count;
  const int32_t* weights;
  int32_t tapStep;
  int32_t outStep;
  int32_t taps;
};

typedef uint32_t (*ImagePixelSource)(const MacPoint* sample, const ImageStageJob* job);
typedef void (*ImageKernel)(const ImageKernelJob* job);
typedef int32_t (*ImageStep)(ImageStageJob* job);

struct ImageStage {
  int16_t kind;
  int16_t factor;
  int16_t bufferRows;
  int16_t bufferColumns;
  float radius;          // 0.5 point, 2.5 filtered
  int16_t tapsH, tapsV;
  int16_t shift;         // applied to the filtered sums
  int16_t spare;
  int32_t reserved;      // 0 in both kinds
  const int32_t* weights3;   // none in both kinds
  const int32_t* weightsV;
  const int32_t* weightsH;
  ImagePixelSource source;
  ImageKernel kernelH;
  ImageKernel kernelV;
  ImageStep before;      // empty in both kinds
  ImageStep main;
  ImageStep after;       // empty in both kinds
  uint8_t* lineBuffer;   // 8 x max(rows, columns) bytes; filtered stage only
  int16_t ownsTables;    // never set: both kinds use the shared table
  // Set by the renderer for its own colour buffer before each tile: every
  // sample outside `content` (sample coordinates) is zero, so the filter
  // skips the work there; the stage widens `content` by what it writes
  // into the colour buffer.  0: the whole tile is filtered.
  int16_t contentKnown;
  MacRect content;
  // Set by the renderer before each tile: with `outputKnown`, every output
  // pixel outside `outputHeld` (output pixel coordinates) already holds 0,
  // so the filter need not write zeros there.  The filter sets
  // `outputWrittenKnown` once it has written the whole tile, with
  // `outputWritten` the box of the tile's pixels that may be non-zero now
  // (empty when none); otherwise the whole tile may be.
  int16_t outputKnown;
  MacRect outputHeld;
  int16_t outputWrittenKnown;
  MacRect outputWritten;
};

struct ImageStageJob {
  ImageStage* stage;
  const ScanBuffer* colour;
  ScanBuffer* output;
  const ImageMapping* mapping;
  MacRect tile;          // in pixels
  RenderProgress* progress;
};

// The 9-tap weights of the filter, in both directions.
extern const int32_t kImageFilterWeights[9];

// A new stage of kind 1 (point) or 3 (filtered, completed by
// RndSetupImageStage); null when out of memory.
ImageStage* RndNewImageStage(const ImageMapping* mapping, int16_t kind);
// Records the buffer size (v rows, h columns) and completes a filtered
// stage; a filtered stage with a factor other than 2 becomes a point stage.
// 1, or 0 when the line buffer cannot be had.
int32_t RndSetupImageStage(ImageStage* stage, const MacPoint* bufferSize);
int32_t RndImageStageIsPoint(const ImageStage* stage);
// radius - 0.5, or 0 when the radius is at most 0.5.
float RndImageStageBorder(const ImageStage* stage);
// Frees the line buffer and the stage; null is ignored.
void RndDisposeImageStage(ImageStage* stage);
// Runs before, main and after on the tile: the colour samples of the tile
// become the output buffer's pixels.  0 done, 1 stopped by the time-slice
// check.
int32_t RndRunImageStage(ImageStage* stage, const ScanBuffer* colour, ScanBuffer* output,
                         const ImageMapping* mapping, const MacRect* tile, RenderProgress* progress);

// The steps and kernels of the two kinds.
uint32_t RndStagePointSource(const MacPoint* sample, const ImageStageJob* job);
uint32_t RndStageWhiteSource(const MacPoint* sample, const ImageStageJob* job);
int32_t RndStagePointRun(ImageStageJob* job);
int32_t RndStageFilterRun(ImageStageJob* job);
// Per byte 16 x left + 32 x centre + 16 x right of taps 3, 4, 5 of each
// window: four 16-bit sums per result, 8 bytes.  Works in place over the
// row it reads: each result's right tap is carried into the next result
// before the result is written.
void RndFilterRowsH(const ImageKernelJob* job);
// The weighted sum of the taps for each of the four 16-bit sums, >> shift:
// one 32-bit pixel per result; an alpha below 5 gives 0 in all four bytes,
// every channel is limited to 255.
void RndFilterColumnsV(const ImageKernelJob* job);
