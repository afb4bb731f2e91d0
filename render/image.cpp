// Sample buffers, the image mapping and the image stage.
#include "render/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mac/memory.h"
#include "render/driver.h"

// --- Sample buffers ------------------------------------------------------------

static void ClearScanBuffer(ScanBuffer* buffer) {
  std::memset(buffer, 0, sizeof(*buffer));
  buffer->rect.top = buffer->rect.left = kMacRectEmptyStart;
  buffer->rect.bottom = buffer->rect.right = kMacRectEmptyEnd;
}

static void SetScanBufferRect(ScanBuffer* buffer, int16_t top, int16_t left) {
  buffer->rect.top = top;
  buffer->rect.left = left;
  buffer->rect.bottom = (int16_t)(top + buffer->height);
  buffer->rect.right = (int16_t)(left + buffer->width);
  buffer->originV = (int16_t)-top;
  buffer->originH = (int16_t)-left;
}

int32_t RndNewScanBuffer(ScanBuffer* buffer, int16_t bytesPerSample, const MacRect* rect,
                         const MacPoint* origin) {
  ClearScanBuffer(buffer);
  int32_t width = (int32_t)rect->right - rect->left;
  int32_t height = (int32_t)rect->bottom - rect->top;
  if (width < 0 || height < 0 || bytesPerSample <= 0) return 0;
  int64_t bytes = (int64_t)width * bytesPerSample * height;
  if (bytes > INT32_MAX) return 0;
  Handle h = nullptr;
  // A zero-sized buffer still gets a (small) block so that it counts as valid.
  if (NewHandle((int32_t)(bytes > 0 ? bytes : bytesPerSample), &h) != noErr || !h) return 0;
  buffer->data = h;
  buffer->bytesPerSample = bytesPerSample;
  buffer->width = width;
  buffer->height = height;
  buffer->rowBytes = width * bytesPerSample;
  if (origin)
    SetScanBufferRect(buffer, origin->v, origin->h);
  else
    SetScanBufferRect(buffer, rect->top, rect->left);
  return 1;
}

int32_t RndScanBufferSize(const ScanBuffer* buffer) {
  return buffer->width * buffer->bytesPerSample * buffer->height;
}

int32_t RndExternalScanBuffer(ScanBuffer* buffer, int32_t rowWords, void* pixels, const MacRect* rect) {
  ClearScanBuffer(buffer);
  buffer->externalPixels = (Ptr)pixels;
  buffer->data = &buffer->externalPixels;
  buffer->external = 1;
  buffer->bytesPerSample = 4;
  buffer->rowBytes = rowWords * 4;
  buffer->width = (int32_t)rect->right - rect->left;
  buffer->height = (int32_t)rect->bottom - rect->top;
  SetScanBufferRect(buffer, rect->top, rect->left);
  return 1;
}

int32_t RndEmptyScanBuffer(ScanBuffer* buffer) {
  ClearScanBuffer(buffer);
  return 1;
}

int32_t RndScanBufferValid(const ScanBuffer* buffer) {
  return buffer->data != nullptr && *buffer->data != nullptr ? 1 : 0;
}

void RndDisposeScanBuffer(ScanBuffer* buffer) {
  if (buffer->data && !buffer->external) DisposeHandle(buffer->data);
  buffer->data = nullptr;
  buffer->locked = nullptr;
  buffer->externalPixels = nullptr;
}

void RndSetScanBufferOrigin(ScanBuffer* buffer, const MacPoint* point) {
  SetScanBufferRect(buffer, point->v, point->h);
}

void RndFillScanBuffer(ScanBuffer* buffer, const void* value) {
  if (!buffer->locked) return;
  for (int32_t row = 0; row < buffer->height; ++row) {
    uint8_t* p = buffer->locked + (size_t)row * buffer->rowBytes;
    if (buffer->bytesPerSample == 4) {
      uint32_t v;
      std::memcpy(&v, value, 4);
      uint32_t* q = reinterpret_cast<uint32_t*>(p);
      for (int32_t c = 0; c < buffer->width; ++c) q[c] = v;
    } else if (buffer->bytesPerSample == 2) {
      uint16_t v;
      std::memcpy(&v, value, 2);
      uint16_t* q = reinterpret_cast<uint16_t*>(p);
      for (int32_t c = 0; c < buffer->width; ++c) q[c] = v;
    } else {
      for (int32_t c = 0; c < buffer->width; ++c)
        std::memcpy(p + (size_t)c * buffer->bytesPerSample, value, buffer->bytesPerSample);
    }
  }
}

void RndFillScanBufferPart(ScanBuffer* buffer, const void* value, int32_t rowFirst, int32_t columnFirst,
                           int32_t rowEnd, int32_t columnEnd) {
  if (!buffer->locked) return;
  if (rowFirst < 0) rowFirst = 0;
  if (columnFirst < 0) columnFirst = 0;
  if (rowEnd > buffer->height) rowEnd = buffer->height;
  if (columnEnd > buffer->width) columnEnd = buffer->width;
  if (rowFirst >= rowEnd || columnFirst >= columnEnd) return;
  const size_t n = (size_t)(columnEnd - columnFirst);
  const size_t bps = (size_t)buffer->bytesPerSample;
  for (int32_t row = rowFirst; row < rowEnd; ++row) {
    uint8_t* p = buffer->locked + (size_t)row * buffer->rowBytes + (size_t)columnFirst * bps;
    if (bps == 4) {
      uint32_t v;
      std::memcpy(&v, value, 4);
      uint32_t* q = reinterpret_cast<uint32_t*>(p);
      if (v == 0) std::memset(q, 0, n * 4);
      else
        for (size_t c = 0; c < n; ++c) q[c] = v;
    } else {
      for (size_t c = 0; c < n; ++c) std::memcpy(p + c * bps, value, bps);
    }
  }
}

uint8_t* RndScanBufferAt(const ScanBuffer* buffer, int32_t row, int32_t column) {
  if (!buffer->locked) return nullptr;
  if (row < buffer->rect.top || row >= buffer->rect.bottom || column < buffer->rect.left ||
      column >= buffer->rect.right)
    return buffer->locked;
  return buffer->locked + (ptrdiff_t)(row - buffer->rect.top) * buffer->rowBytes +
         (ptrdiff_t)(column - buffer->rect.left) * buffer->bytesPerSample;
}

uint8_t* RndScanBufferSample(const ScanBuffer* buffer, const MacPoint* point) {
  return RndScanBufferAt(buffer, point->v, point->h);
}

void RndLockScanBuffer(ScanBuffer* buffer) {
  buffer->locked = buffer->data ? reinterpret_cast<uint8_t*>(*buffer->data) : nullptr;
}

void RndUnlockScanBuffer(ScanBuffer* buffer) { buffer->locked = nullptr; }

// --- Image mapping ----------------------------------------------------------

static void SetupAxis(ImageAxis* axis, double w0, double w1, int16_t p0, int16_t p1, int16_t factor) {
  axis->worldMin = w0;
  axis->worldMax = w1;
  axis->pixelMin = p0;
  axis->pixelMax = p1;
  axis->factor = factor;
  double span = w1 - w0;
  axis->scale = span != 0.0 ? ((double)p1 - p0) / span : 0.0;
  axis->offset = p0 - axis->scale * w0;
  axis->offsetHalf = axis->offset + 0.5;
}

int32_t RndSetupImageMapping(const MacRect* pixels, float x0, float y0, float x1, float y1,
                             int16_t factor, ImageMapping* mapping) {
  if (factor < 1) factor = 1;
  int32_t limit = factor;
  int32_t spans[2] = {std::abs((int32_t)pixels->right - pixels->left),
                      std::abs((int32_t)pixels->bottom - pixels->top)};
  for (int32_t span : spans) {
    if (span > 0 && span * factor > kImageMaxSampleSpan) {
      int32_t axisLimit = kImageMaxSampleSpan / span;
      if (axisLimit < limit) limit = axisLimit;
    }
  }
  int32_t result = 1;
  if (limit != factor) {
    // A span above 32767 pixels leaves no factor at all; one sample per pixel
    // is the least the renderer can work with.
    factor = (int16_t)(limit < 1 ? 1 : limit);
    result = 2;
  }
  SetupAxis(&mapping->h, x0, x1, pixels->left, pixels->right, factor);
  SetupAxis(&mapping->v, y0, y1, pixels->top, pixels->bottom, factor);
  return result;
}

double RndWorldToPixel(const ImageAxis* axis, double w) { return axis->scale * w + axis->offset; }
double RndPixelToSample(const ImageAxis* axis, double p) { return p * axis->factor; }
int32_t RndPixelToSampleIndex(const ImageAxis* axis, int32_t p) { return p * axis->factor; }

int32_t RndSampleToPixel(const ImageAxis* axis, int32_t s) {
  int32_t f = axis->factor > 0 ? axis->factor : 1;
  int32_t q = s / f;
  if ((s % f) != 0 && s < 0) --q;  // floor for negative samples
  return q;
}

double RndWorldToSample(const ImageAxis* axis, double w) {
  return (axis->scale * w + axis->offset) * axis->factor;
}

void RndPixelRectToSample(const ImageMapping* mapping, const MacRect* in, MacRect* out) {
  MacRect r;
  r.top = (int16_t)RndPixelToSampleIndex(&mapping->v, in->top);
  r.left = (int16_t)RndPixelToSampleIndex(&mapping->h, in->left);
  r.bottom = (int16_t)RndPixelToSampleIndex(&mapping->v, in->bottom);
  r.right = (int16_t)RndPixelToSampleIndex(&mapping->h, in->right);
  *out = r;
}

void RndWorldWindowToSamples(const ImageMapping* mapping, const double world[4], double out[4]) {
  double r[4] = {RndWorldToSample(&mapping->h, world[0]), RndWorldToSample(&mapping->v, world[1]),
                 RndWorldToSample(&mapping->h, world[2]), RndWorldToSample(&mapping->v, world[3])};
  std::memcpy(out, r, sizeof(r));
}

void RndProjectionFromWindows(double out[4], const double world[4], const double samples[4], double offset) {
  double wx = world[2] - world[0];
  double wy = world[3] - world[1];
  double xs = wx != 0.0 ? (samples[2] - samples[0] - 0.0001) / wx : 0.0;
  double ys = wy != 0.0 ? (samples[3] - samples[1] - 0.0001) / wy : 0.0;
  out[0] = xs;
  out[1] = ys;
  out[2] = samples[0] - xs * world[0] + offset;
  out[3] = samples[1] - ys * world[1] + offset;
}

// --- Image stage ------------------------------------------------------------

const int32_t kImageFilterWeights[9] = {0, 0, 0, 16, 32, 16, 0, 0, 0};

enum : int32_t {
  kPointRunPixels = 2001,  // pixels between time-slice checks of the point stage
  kFilterTaps = 9,
  kFilterHalf = 4,
  kFilterShift = 12,
  kFilterMinAlpha = 5,
};

uint32_t RndStageWhiteSource(const MacPoint*, const ImageStageJob*) { return 0xFFFFFFFFu; }

uint32_t RndStagePointSource(const MacPoint* sample, const ImageStageJob* job) {
  uint32_t v;
  std::memcpy(&v, RndScanBufferSample(job->colour, sample), 4);
  return v;
}

static void SetPointStage(ImageStage* stage) {
  stage->radius = 0.5f;
  stage->source = RndStagePointSource;
  stage->main = RndStagePointRun;
  stage->kernelH = nullptr;
  stage->kernelV = nullptr;
  stage->weightsH = stage->weightsV = nullptr;
  stage->tapsH = stage->tapsV = 0;
  stage->shift = 0;
}

ImageStage* RndNewImageStage(const ImageMapping* mapping, int16_t kind) {
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(ImageStage), &p) != noErr || !p) return nullptr;
  ImageStage* stage = reinterpret_cast<ImageStage*>(p);
  stage->kind = kImageStageBuilding;
  stage->factor = mapping ? mapping->h.factor : 1;
  stage->radius = 0.5f;
  stage->main = RndStagePointRun;
  stage->source = RndStageWhiteSource;
  if (kind == kImageStageFilter) {
    stage->radius = 2.5f;
  } else {
    stage->source = RndStagePointSource;
    kind = kImageStagePoint;
  }
  stage->kind = kind;
  return stage;
}

static int32_t SetupFilterStage(ImageStage* stage) {
  if (stage->factor != 2) {
    SetPointStage(stage);
    return 1;
  }
  int32_t longest = stage->bufferRows > stage->bufferColumns ? stage->bufferRows : stage->bufferColumns;
  if (longest < 1) longest = 1;
  Ptr line = nullptr;
  if (NewPtrClear(8 * longest, &line) != noErr || !line) return 0;
  stage->lineBuffer = reinterpret_cast<uint8_t*>(line);
  stage->tapsH = stage->tapsV = kFilterTaps;
  stage->weightsH = stage->weightsV = kImageFilterWeights;
  stage->shift = kFilterShift;
  stage->source = nullptr;
  stage->kernelH = RndFilterRowsH;
  stage->kernelV = RndFilterColumnsV;
  stage->main = RndStageFilterRun;
  return 1;
}

int32_t RndSetupImageStage(ImageStage* stage, const MacPoint* bufferSize) {
  stage->bufferRows = bufferSize->v;
  stage->bufferColumns = bufferSize->h;
  if (stage->kind == kImageStageFilter) return SetupFilterStage(stage);
  return 1;
}

int32_t RndImageStageIsPoint(const ImageStage* stage) {
  return stage->factor < 2 && stage->radius <= 0.5f ? 1 : 0;
}

float RndImageStageBorder(const ImageStage* stage) {
  return stage->radius <= 0.5f ? 0.0f : stage->radius - 0.5f;
}

void RndDisposeImageStage(ImageStage* stage) {
  if (!stage) return;
  if (stage->lineBuffer) DisposePtr(reinterpret_cast<Ptr>(stage->lineBuffer));
  DisposePtr(reinterpret_cast<Ptr>(stage));
}

int32_t RndRunImageStage(ImageStage* stage, const ScanBuffer* colour, ScanBuffer* output,
                         const ImageMapping* mapping, const MacRect* tile, RenderProgress* progress) {
  ImageStageJob job;
  job.stage = stage;
  job.colour = colour;
  job.output = output;
  job.mapping = mapping;
  job.tile = *tile;
  job.progress = progress;
  if (stage->before) stage->before(&job);
  int32_t result = stage->main ? stage->main(&job) : 0;
  if (stage->after) stage->after(&job);
  return result;
}

int32_t RndStagePointRun(ImageStageJob* job) {
  const MacRect& t = job->tile;
  int32_t area = ((int32_t)t.bottom - t.top) * ((int32_t)t.right - t.left);
  float share = 0.0f;
  int32_t steps = (int32_t)std::floor(area * 0.0005);
  if (steps > 0) share = RndImageStageShare() / (float)steps;
  ImagePixelSource source = job->stage->source ? job->stage->source : RndStageWhiteSource;
  int32_t count = 0;
  for (int32_t row = t.top; row < t.bottom; ++row) {
    for (int32_t col = t.left; col < t.right; ++col) {
      MacPoint p = {(int16_t)row, (int16_t)col};
      uint32_t v = source(&p, job);
      std::memcpy(RndScanBufferAt(job->output, row, col), &v, 4);
      if (++count == kPointRunPixels) {
        count = 0;
        RndAddProgress(share);
        if (RndYieldIfDue() != 1) return 1;
      }
    }
  }
  return 0;
}

namespace {

// One pixel of the vertical pass: the taps' sums below s, weighted.
inline void FilterColumnPixel(const int32_t* w, int32_t taps, int32_t shift, const uint8_t* s,
                              ptrdiff_t tapStep, uint8_t* d) {
  int32_t acc[4] = {0, 0, 0, 0};
  for (int32_t t = 0; t < taps; ++t) {
    if (w[t] == 0) continue;
    uint16_t sums[4];
    std::memcpy(sums, s + (ptrdiff_t)t * tapStep, 8);
    for (int b = 0; b < 4; ++b) acc[b] += w[t] * sums[b];
  }
  uint8_t out[4] = {0, 0, 0, 0};
  int32_t alpha = (acc[3] > 0 ? acc[3] : 0) >> shift;
  if (alpha >= kFilterMinAlpha) {
    for (int b = 0; b < 4; ++b) {
      int32_t v = (acc[b] > 0 ? acc[b] : 0) >> shift;
      out[b] = (uint8_t)(v > 255 ? 255 : v);
    }
  }
  std::memcpy(d, out, 4);
}

// The vertical pass of the standard kernel written row by row into the
// output, for a colour buffer whose horizontal sums are zero outside rows
// cTop .. cBottom - 1 and columns cLeft .. cRight - 1 (samples): the
// weights 16, 32, 16 over three rows and the shift of 12 come to
// (a + 2b + c) >> 8 on each 16-bit sum (at most 4 x 16320, so it neither
// overflows 16 bits nor exceeds 255); a pixel of alpha below 5 is zero.
// Only the tile's pixel rows rBegin .. rEnd - 1 (relative to its top) are
// written, so that the pass can be cut into slices of rows.
void FilterRowsV(const ImageStageJob* job, int32_t sTop, int32_t sLeft, int32_t cTop, int32_t cBottom,
                 int32_t cLeft, int32_t cRight, int32_t rBegin, int32_t rEnd) {
  const MacRect& t = job->tile;
  const ScanBuffer* colour = job->colour;
  const ScanBuffer* out = job->output;
  const int32_t cols = (int32_t)t.right - t.left, rows = (int32_t)t.bottom - t.top;
  // Pixel r reads sample rows sTop + 2r - 1 .. sTop + 2r + 1, pixel c the
  // sums at samples sLeft + 2c (two samples).
  int32_t r0 = (cTop - sTop - 2) / 2 - 1, r1 = (cBottom - sTop + 2) / 2 + 1;
  int32_t c0 = (cLeft - sLeft - 2) / 2 - 1, c1 = (cRight - sLeft + 2) / 2 + 1;
  if (cTop >= cBottom || cLeft >= cRight) r0 = r1 = c0 = c1 = 0;
  if (r0 < 0) r0 = 0;
  if (r1 > rows) r1 = rows;
  if (c0 < 0) c0 = 0;
  if (c1 > cols) c1 = cols;
  if (r0 > r1) r0 = r1;
  if (c0 > c1) c0 = c1;
  if (rBegin < 0) rBegin = 0;
  if (rEnd > rows) rEnd = rows;
  // The tile's rows and columns (relative to it) that may hold non-zero
  // output before the pass.
  int32_t zRow0 = 0, zRow1 = rows, z0 = 0, z1 = cols;
  const ImageStage* stage = job->stage;
  if (stage->outputKnown) {
    const MacRect& h = stage->outputHeld;
    zRow0 = std::max<int32_t>(h.top - t.top, 0);
    zRow1 = std::min<int32_t>(h.bottom - t.top, rows);
    z0 = std::max<int32_t>(h.left - t.left, 0);
    z1 = std::min<int32_t>(h.right - t.left, cols);
  }
  if (rEnd >= rows) {
    // The box the pass leaves possibly non-zero.
    job->stage->outputWritten = r0 < r1 && c0 < c1
                                    ? MacRect{(int16_t)(t.top + r0), (int16_t)(t.left + c0),
                                              (int16_t)(t.top + r1), (int16_t)(t.left + c1)}
                                    : MacRect{0, 0, 0, 0};
  }
  for (int32_t r = rBegin; r < rEnd; ++r) {
    uint8_t* d = out->locked + (ptrdiff_t)(t.top + r - out->rect.top) * out->rowBytes +
                 (ptrdiff_t)(t.left - out->rect.left) * 4;
    const bool inside = r >= r0 && r < r1 && c0 < c1;
    // Zeros go where the output may hold something else: the columns
    // z0 .. z1 - 1 of the rows zRow0 .. zRow1 - 1 (the whole tile unless
    // the output is known zero outside a box).
    if (r >= zRow0 && r < zRow1 && z0 < z1) {
      if (!inside) {
        std::memset(d + (size_t)z0 * 4, 0, (size_t)(z1 - z0) * 4);
        continue;
      }
      if (z0 < c0) std::memset(d + (size_t)z0 * 4, 0, (size_t)(std::min(c0, z1) - z0) * 4);
      if (z1 > c1) {
        const int32_t from = std::max(c1, z0);
        std::memset(d + (size_t)from * 4, 0, (size_t)(z1 - from) * 4);
      }
    }
    if (!inside) continue;
    const uint8_t* a = RndScanBufferAt(colour, sTop + 2 * r - 1, sLeft);
    const uint8_t* b = a + colour->rowBytes;
    const uint8_t* c = b + colour->rowBytes;
    int32_t x = c0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi16(4);
    for (; x + 2 <= c1; x += 2) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * x));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * x));
      const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8 * x));
      __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(va, vc), _mm_add_epi16(vb, vb)), 8);
      const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                                                _MM_SHUFFLE(3, 3, 3, 3));
      v = _mm_and_si128(v, _mm_cmpgt_epi16(alpha, four));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 4 * x), _mm_packus_epi16(v, v));
    }
#endif
    for (; x < c1; ++x) {
      uint16_t sa[4], sb[4], sc[4];
      std::memcpy(sa, a + 8 * x, 8);
      std::memcpy(sb, b + 8 * x, 8);
      std::memcpy(sc, c + 8 * x, 8);
      uint8_t px[4] = {0, 0, 0, 0};
      if ((((uint32_t)sa[3] + 2u * sb[3] + sc[3]) >> 8) >= (uint32_t)kFilterMinAlpha)
        for (int k = 0; k < 4; ++k) px[k] = (uint8_t)(((uint32_t)sa[k] + 2u * sb[k] + sc[k]) >> 8);
      std::memcpy(d + 4 * x, px, 4);
    }
  }
}

}  // namespace

int32_t RndStageFilterRun(ImageStageJob* job) {
  ImageStage* stage = job->stage;
  const MacRect& t = job->tile;
  const ScanBuffer* colour = job->colour;
  int32_t cols = (int32_t)t.right - t.left;
  int32_t rows = (int32_t)t.bottom - t.top;
  if (cols <= 0 || rows <= 0) return 0;
  int32_t sTop = t.top * 2, sLeft = t.left * 2, sBottom = t.bottom * 2;
  // The filter reads 4 samples beyond the tile's samples on every side; a
  // colour buffer that does not hold them (a caller's mistake) is not read.
  if (sTop - kFilterHalf < colour->rect.top || sLeft - kFilterHalf < colour->rect.left ||
      sBottom + kFilterHalf > colour->rect.bottom || t.right * 2 + kFilterHalf > colour->rect.right ||
      !colour->locked || !stage->lineBuffer)
    return 0;
  int32_t longest = stage->bufferRows > stage->bufferColumns ? stage->bufferRows : stage->bufferColumns;
  if (rows > 2 * longest) return 0;  // the line buffer holds 2 x longest pixels
  float share = RndImageStageShare() / (float)(cols + (sBottom - sTop) + 8);

  // Where the colour buffer may hold anything but zero.  Zero samples give
  // zero sums and zero pixels, so with the standard kernels the passes skip
  // what lies too far from them; the horizontal pass writes its sums only
  // within `content` widened by two samples on each side.
  const bool standard = stage->kernelH == RndFilterRowsH && stage->kernelV == RndFilterColumnsV &&
                        stage->weightsH == kImageFilterWeights && stage->weightsV == kImageFilterWeights &&
                        stage->tapsH == kFilterTaps && stage->tapsV == kFilterTaps &&
                        stage->shift == kFilterShift;
  const bool known = stage->contentKnown != 0 && standard;
  int32_t cTop = 0, cLeft = 0, cBottom = 0, cRight = 0;  // the content, in samples
  int32_t k0 = 0, k1 = cols;                              // the results of a row that can be non-zero
  if (known) {
    const MacRect& c = stage->content;
    if (c.top < c.bottom && c.left < c.right) {
      cTop = c.top;
      cLeft = c.left;
      cBottom = c.bottom;
      cRight = c.right;
      // Result k reads samples sLeft + 2k - 1 .. sLeft + 2k + 1.
      k0 = (cLeft - sLeft - 2) / 2 - 1;
      k1 = (cRight - sLeft + 2) / 2 + 1;
      if (k0 < 0) k0 = 0;
      if (k1 > cols) k1 = cols;
      if (k0 > k1) k0 = k1;
      // The sums go over samples sLeft + 2k and sLeft + 2k + 1.
      if (k0 < k1) {
        const int32_t l = sLeft + 2 * k0 < cLeft ? sLeft + 2 * k0 : cLeft;
        const int32_t r = sLeft + 2 * k1 > cRight ? sLeft + 2 * k1 : cRight;
        stage->content.left = (int16_t)l;
        stage->content.right = (int16_t)r;
      }
    } else {
      k1 = 0;
    }
  }

  ImageKernelJob k;
  k.stage = stage;
  k.weights = stage->weightsH;
  k.taps = stage->tapsH;
  k.tapStep = 4;
  k.outStep = 4 * 2;
  k.count = cols;
  for (int32_t row = sTop - kFilterHalf; row <= sBottom + kFilterHalf - 1; ++row) {
    if (!known) {
      k.source = RndScanBufferAt(colour, row, sLeft - kFilterHalf);
      k.destination = RndScanBufferAt(colour, row, sLeft);
      stage->kernelH(&k);
    } else if (row >= cTop && row < cBottom && k0 < k1) {
      k.count = k1 - k0;
      k.source = RndScanBufferAt(colour, row, sLeft - kFilterHalf + 2 * k0);
      k.destination = RndScanBufferAt(colour, row, sLeft + 2 * k0);
      stage->kernelH(&k);
    }
    RndAddProgress(share);
    if (RndYieldIfDue() != 1) return 1;
  }
  if (known && job->output->locked && t.top >= job->output->rect.top && t.left >= job->output->rect.left &&
      t.bottom <= job->output->rect.bottom && t.right <= job->output->rect.right) {
    // The pixels are made row by row (walking down the columns of the
    // buffer costs several times more).  The pass still takes one progress
    // step and one time-slice check per column: after column c's step the
    // first (c + 1) / cols of the rows are written, so a stop answer
    // leaves the pass as promptly as the column walk below does.
    int32_t written = 0;
    for (int32_t c = 0; c < cols; ++c) {
      const int32_t upTo = (int32_t)((int64_t)rows * (c + 1) / cols);
      if (upTo > written) {
        FilterRowsV(job, sTop, sLeft, cTop, cBottom, stage->content.left, stage->content.right, written, upTo);
        written = upTo;
      }
      RndAddProgress(share);
      if (RndYieldIfDue() != 1) return 1;
    }
    stage->outputWrittenKnown = 1;
    return 0;
  }

  k.weights = stage->weightsV;
  k.taps = stage->tapsV;
  k.tapStep = colour->rowBytes;
  k.outStep = colour->rowBytes * 2;
  k.count = rows;
  k.destination = stage->lineBuffer;
  if (stage->kernelV == RndFilterColumnsV) {
    // The vertical pass of the standard kernel for a block of columns at a
    // time, walking along the rows of the buffer rather than down its
    // columns; each column is then written out, counted and followed by
    // its time-slice check as below.
    constexpr int32_t kBlock = 32;
    const int32_t shift = (int32_t)stage->shift;
    std::vector<uint8_t> block((size_t)kBlock * rows * 4);
    for (int32_t c0 = 0; c0 < cols; c0 += kBlock) {
      const int32_t n = cols - c0 < kBlock ? cols - c0 : kBlock;
      const uint8_t* top = RndScanBufferAt(colour, sTop - kFilterHalf, sLeft + 2 * c0);
      for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* s = top + (ptrdiff_t)r * k.outStep;
        for (int32_t j = 0; j < n; ++j)
          FilterColumnPixel(k.weights, k.taps, shift, s + 8 * j, k.tapStep, &block[((size_t)j * rows + r) * 4]);
      }
      for (int32_t j = 0; j < n; ++j) {
        const int32_t c = c0 + j;
        for (int32_t r = 0; r < rows; ++r)
          std::memcpy(RndScanBufferAt(job->output, t.top + r, t.left + c), &block[((size_t)j * rows + r) * 4], 4);
        RndAddProgress(share);
        if (RndYieldIfDue() != 1) return 1;
      }
    }
    return 0;
  }
  for (int32_t c = 0; c < cols; ++c) {
    k.source = RndScanBufferAt(colour, sTop - kFilterHalf, sLeft + 2 * c);
    stage->kernelV(&k);
    for (int32_t r = 0; r < rows; ++r)
      std::memcpy(RndScanBufferAt(job->output, t.top + r, t.left + c), stage->lineBuffer + 4 * r, 4);
    RndAddProgress(share);
    if (RndYieldIfDue() != 1) return 1;
  }
  return 0;
}

void RndFilterRowsH(const ImageKernelJob* job) {
  const int32_t* w = job->weights;
  // The window of result k starts 2k samples in; taps 3, 4 and 5 carry the
  // weights.  Result k is written over samples 2k + 4 and 2k + 5 of the
  // window row, the second of which is result k + 1's left tap, so that tap
  // is carried over before the write.
  const uint8_t* s = job->source + 3 * job->tapStep;
  uint8_t left[4], centre[4], right[4];
  std::memcpy(left, s, 4);
  uint8_t* d = job->destination;
  int32_t k = 0;
#if defined(__SSE2__)
  // Four results at a time where the results are written over their own
  // centre samples (the standard layout): the centres and right taps of
  // the four are read before any is written, the left taps are the right
  // taps of the result before, the first carried in from the last group.
  if (job->tapStep == 4 && job->outStep == 8 && d == s + 4) {
    const __m128i z = _mm_setzero_si128();
    const __m128i w3 = _mm_set1_epi16((int16_t)w[3]), w4 = _mm_set1_epi16((int16_t)w[4]),
                  w5 = _mm_set1_epi16((int16_t)w[5]);
    uint32_t carry;
    std::memcpy(&carry, left, 4);
    for (; k + 4 <= job->count; k += 4) {
      const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
      const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16)));
      const __m128i c = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128i r = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
      const __m128i l = _mm_or_si128(_mm_slli_si128(r, 4), _mm_cvtsi32_si128((int)carry));
      carry = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(r, 12));
      const __m128i lo = _mm_add_epi16(
          _mm_add_epi16(_mm_mullo_epi16(w3, _mm_unpacklo_epi8(l, z)), _mm_mullo_epi16(w4, _mm_unpacklo_epi8(c, z))),
          _mm_mullo_epi16(w5, _mm_unpacklo_epi8(r, z)));
      const __m128i hi = _mm_add_epi16(
          _mm_add_epi16(_mm_mullo_epi16(w3, _mm_unpackhi_epi8(l, z)), _mm_mullo_epi16(w4, _mm_unpackhi_epi8(c, z))),
          _mm_mullo_epi16(w5, _mm_unpackhi_epi8(r, z)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), hi);
      s += 4 * job->outStep;
      d += 32;
    }
    std::memcpy(left, &carry, 4);
  }
#endif
  for (; k < job->count; ++k) {
    std::memcpy(centre, s + job->tapStep, 4);
    std::memcpy(right, s + 2 * job->tapStep, 4);
    uint16_t sums[4];
    for (int b = 0; b < 4; ++b)
      sums[b] = (uint16_t)(w[3] * left[b] + w[4] * centre[b] + w[5] * right[b]);
    std::memcpy(d, sums, 8);
    std::memcpy(left, right, 4);
    s += job->outStep;
    d += 8;
  }
}


void RndFilterColumnsV(const ImageKernelJob* job) {
  const int32_t shift = job->stage ? (int32_t)job->stage->shift : (int32_t)kFilterShift;
  const uint8_t* s = job->source;
  uint8_t* d = job->destination;
  for (int32_t k = 0; k < job->count; ++k) {
    FilterColumnPixel(job->weights, job->taps, shift, s, job->tapStep, d);
    s += job->outStep;
    d += 4;
  }
}
