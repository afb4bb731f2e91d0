// The render driver: settings, progress, time slices, the render context,
// frames cut into tiles and the per-object walk.
#include "render/driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/box.h"
#include "engine/colour.h"
#include "engine/primmesh.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/memory.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/clock.h"
#include "render/bounds.h"
#include "render/camera.h"
#include "render/env.h"
#include "render/pipeline.h"
#include "render/polyclip.h"
#include "render/raycam.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "render/wireedge.h"

namespace {

RenderSettings gCurrent;   // read by the ray tracer
RenderSettings gActive;    // the renderer's own copy
bool gSettingsMade = false;

RenderProgress gProgress;
RndProgressProc gProgressProc = nullptr;

RndYieldProc gYield = nullptr;
RndClockProc gClock = nullptr;
uint32_t gSliceStart = 0;
uint32_t gYieldCalls = 0;

RenderContext* gContext = nullptr;

Mat4 gView;
Point4 gEye = {0, 0, 0, 1};
int32_t gWire = 0;
MacRect gCull = {0, 0, 0, 0};
SceneObject* gSkip = nullptr;
int32_t gOutOfMemory = 0;

uint32_t TickClock() { return (uint32_t)GetTickCount(); }
uint32_t Now() { return gClock ? gClock() : TickClock(); }

void EnsureSettings() {
  if (gSettingsMade) return;
  RndInitRenderSettings(&gCurrent);
  gActive = gCurrent;
  gSettingsMade = true;
}

// Takes the camera for a render: mapping, view matrix, eye, mode and the
// private settings copy.
void TakeCamera(const MacRect* viewRect, int16_t viewKind, const RenderSettings* settings) {
  EnsureSettings();
  RndSetupViewMapping(*viewRect, viewKind);
  EngGetViewMatrix(&gView);
  Vec3 eye;
  EngGetEyePosition(&eye);
  gEye = {eye.x, eye.y, eye.z, 1.0f};
  gActive = *settings;
  gWire = (settings->mode == kRenderWireframe || settings->mode == kRenderWireBoxes) ? 1 : 0;
}

int32_t CountForProgress() {
  int32_t count = 0;
  EngCountObjects(EngGetSceneRoot(), &count);
  if (gSkip && count > 0) --count;
  return count;
}

// The sample buffers a render put aside while buffers are held: the next
// render whose buffers have the same size (and the same need of a colour
// buffer) takes them instead of allocating, with the box of samples written
// since they were last cleared, so that only that box is cleared again.
struct KeptBuffers {
  ScanBuffer colour, depth;  // colour empty when the render drew directly
  MacPoint size;             // of both buffers
  int32_t writtenTop, writtenLeft, writtenBottom, writtenRight;
  MacPoint clean;            // the render context's block of that name
  bool held;                 // depth (and colour) hold buffers
};
KeptBuffers gKept{};
int32_t gHolds = 0;

void DropKeptBuffers() {
  if (!gKept.held) return;
  RndDisposeScanBuffer(&gKept.depth);
  RndDisposeScanBuffer(&gKept.colour);
  gKept.held = false;
}

// While buffers are held, the context's own sample buffers go aside for the
// next render instead of being freed.
void PutBuffersAside(RenderContext* c) {
  if (gHolds <= 0 || !c->depth.data || c->depth.external) return;
  if (!c->direct && (!c->colour.data || c->colour.external)) return;
  DropKeptBuffers();
  gKept.depth = c->depth;
  gKept.colour = c->colour;
  gKept.size = c->bufferSize;
  gKept.writtenTop = c->scan.writtenTop;
  gKept.writtenLeft = c->scan.writtenLeft;
  gKept.writtenBottom = c->scan.writtenBottom;
  gKept.writtenRight = c->scan.writtenRight;
  gKept.clean = c->clean;
  gKept.held = true;
  RndEmptyScanBuffer(&c->depth);
  RndEmptyScanBuffer(&c->colour);
}

void FreeBuffers(RenderContext* c) {
  if (c->scan.table) DisposePtr((Ptr)c->scan.table);
  c->scan.table = nullptr;
  c->scan.tableRows = 0;
  PutBuffersAside(c);
  RndDisposeScanBuffer(&c->depth);
  RndDisposeScanBuffer(&c->colour);
  RndDisposeImageStage(c->stage);
  c->stage = nullptr;
  c->ready = 0;
}

MacRect Intersect(const MacRect& a, const MacRect& b) {
  MacRect r;
  r.top = a.top > b.top ? a.top : b.top;
  r.left = a.left > b.left ? a.left : b.left;
  r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  r.right = a.right < b.right ? a.right : b.right;
  if (r.bottom < r.top) r.bottom = r.top;
  if (r.right < r.left) r.right = r.left;
  return r;
}

void PlaneOf(const ScanBuffer& b, ScanPlane* p) {
  p->base = (uint32_t*)b.locked;
  p->rowWords = b.rowBytes / 4;
  p->rect = b.rect;
}

// The sample rectangle of a tile: the tile in samples, grown by the border.
MacRect TileSampleRect(const RenderContext* c, const MacRect* tile) {
  MacRect s;
  RndPixelRectToSample(&c->mapping, tile, &s);
  s.top = (int16_t)(s.top - c->border);
  s.left = (int16_t)(s.left - c->border);
  s.bottom = (int16_t)(s.bottom + c->border);
  s.right = (int16_t)(s.right + c->border);
  return s;
}

// No samples written.
void ClearWritten(ScanState* st) {
  st->writtenTop = st->writtenLeft = INT32_MAX;
  st->writtenBottom = st->writtenRight = INT32_MIN;
}

// The clear values into rows top..bottom - 1, columns left..right - 1 of
// the sample buffers.
void ClearSamples(RenderContext* c, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  if (!c->direct) {
    const uint32_t zero = 0;
    RndFillScanBufferPart(&c->colour, &zero, top, left, bottom, right);
  }
  const uint32_t far = 0x7FFFFFFF;
  RndFillScanBufferPart(&c->depth, &far, top, left, bottom, right);
}

// Clears what a tile of `rows` x `cols` samples (from the buffers' first
// sample) may read: the samples written since the last clear, and the part
// of the tile outside the clean block, which then grows to hold the tile.
// Only the scan converter and the image stage read the buffers, both within
// the tile's samples, so new buffers are cleared (and touched) only as far
// as the tiles drawn on them reach.
void ClearForTile(RenderContext* c, int32_t rows, int32_t cols) {
  ScanState* st = &c->scan;
  // (Unlocked buffers cannot be cleared: their samples stay counted.)
  if (!c->depth.locked || (!c->direct && !c->colour.locked)) return;
  ClearSamples(c, st->writtenTop, st->writtenLeft, st->writtenBottom, st->writtenRight);
  ClearWritten(st);
  MacPoint& k = c->clean;
  if (rows <= k.v && cols <= k.h) return;
  const int32_t v = std::max<int32_t>(k.v, rows), h = std::max<int32_t>(k.h, cols);
  // The rows below the block, then the columns to its right beside it.
  ClearSamples(c, k.v, 0, v, h);
  ClearSamples(c, 0, k.h, k.v, h);
  k = {(int16_t)v, (int16_t)h};
}

// Clears the tile's buffers and points the scan converter at them.  0 when
// the tile does not fit the buffers.
int32_t PrepareTile(RenderContext* c, const MacRect* tile) {
  if (tile->bottom - tile->top > c->tileSize.v || tile->right - tile->left > c->tileSize.h)
    return 0;
  c->tilePixels = *tile;
  const MacRect s = TileSampleRect(c, tile);
  c->tileSamples = s;
  const MacPoint origin = {s.top, s.left};
  ScanState* st = &c->scan;
  if (!c->direct) RndSetScanBufferOrigin(&c->colour, &origin);
  RndSetScanBufferOrigin(&c->depth, &origin);
  ClearForTile(c, std::min<int32_t>(s.bottom - s.top, c->bufferSize.v),
               std::min<int32_t>(s.right - s.left, c->bufferSize.h));

  PlaneOf(*c->target, &st->colour);
  PlaneOf(c->depth, &st->depth);
  if (!st->colour.base || !st->depth.base) return 0;
  // Samples are written only where both buffers have memory.
  st->tileSamples = Intersect(Intersect(s, st->colour.rect), st->depth.rect);
  if (st->tileSamples.bottom - st->tileSamples.top > st->tableRows)
    st->tileSamples.bottom = (int16_t)(st->tileSamples.top + st->tableRows);
  st->rowOffset = -st->tileSamples.top;
  for (int32_t i = 0; i < st->tableRows; ++i) st->table[i] = nullptr;
  RndResetEdgeRange(kRndEdgeRangeEmpty);
  return 1;
}

// The pen of the wireframe drawing.
void ChooseWirePen(SceneObject* object) {
  if (gActive.brightnessWire) {
    FloatColor fog;
    EnvGetFogColour(&fog);
    const float brightness = (fog.red + fog.green + fog.blue) * 0.33333334f;
    GrafPort* port = nullptr;
    GetPort(&port);
    int16_t depth = 32;
    if (port && port->pixMap && *port->pixMap) depth = (*port->pixMap)->pixelSize;
    else if (port) depth = TbScreenDepthStub();
    const float limit = depth == 1 ? 1.0f : 0.5f;
    ForeColor(brightness < limit ? whiteColor : blackColor);
    return;
  }
  FloatColor c;
  EngObjectBaseColor(object, &c);
  RGBColor rgb;
  EngColorToRGB16(&rgb, c);
  RGBForeColor(&rgb);
}

bool OverlapsCull(const MacRect& r) { return TbMacRectsOverlap(&r, &gCull) != 0; }

}  // namespace

// --- Settings --------------------------------------------------------------------

void RndInitRenderSettings(RenderSettings* s) {
  std::memset(s, 0, sizeof *s);
  s->reflectionRays = 1;
  s->transparencyRays = 1;
  s->rayDepth = 3;
  s->spareCount = 6;
  s->spareFactor = 0.2f;
  s->rayWeight = 0.2f;
}

void RndWriteRenderSettings(const RenderSettings* s, uint8_t out[kRenderSettingsStoredSize]) {
  std::memset(out, 0, kRenderSettingsStoredSize);
  StoreLE16(out + 0, (uint16_t)s->mode);
  StoreLE16(out + 2, (uint16_t)s->antialias);
  StoreLE16(out + 4, (uint16_t)s->viewSwitchA);
  std::memcpy(out + 6, s->reserved6, 8);
  StoreLE16(out + 14, (uint16_t)s->showAll);
  StoreLE16(out + 16, (uint16_t)s->spare16);
  StoreLE16(out + 18, (uint16_t)s->brightnessWire);
  StoreLE16(out + 20, (uint16_t)s->shading);
  StoreLE16(out + 22, (uint16_t)s->spare22);
  StoreLE16(out + 24, (uint16_t)s->viewSwitchB);
  StoreLE16(out + 26, (uint16_t)s->reflectionRays);
  StoreLE16(out + 28, (uint16_t)s->transparencyRays);
  StoreLE16(out + 30, (uint16_t)s->rayDepth);
  StoreLE16(out + 32, (uint16_t)s->spareCount);
  std::memcpy(out + 34, s->reserved34, 2);
  StoreLEFloat(out + 36, s->spareFactor);
  StoreLEFloat(out + 40, s->rayWeight);
  StoreLE16(out + 44, (uint16_t)s->viewSwitchC);
  std::memcpy(out + 46, s->reserved46, 2);
}

void RndReadRenderSettings(const uint8_t in[kRenderSettingsStoredSize], RenderSettings* s) {
  s->mode = (int16_t)LoadLE16(in + 0);
  s->antialias = (int16_t)LoadLE16(in + 2);
  s->viewSwitchA = (int16_t)LoadLE16(in + 4);
  std::memcpy(s->reserved6, in + 6, 8);
  s->showAll = (int16_t)LoadLE16(in + 14);
  s->spare16 = (int16_t)LoadLE16(in + 16);
  s->brightnessWire = (int16_t)LoadLE16(in + 18);
  s->shading = (int16_t)LoadLE16(in + 20);
  s->spare22 = (int16_t)LoadLE16(in + 22);
  s->viewSwitchB = (int16_t)LoadLE16(in + 24);
  s->reflectionRays = (int16_t)LoadLE16(in + 26);
  s->transparencyRays = (int16_t)LoadLE16(in + 28);
  s->rayDepth = (int16_t)LoadLE16(in + 30);
  s->spareCount = (int16_t)LoadLE16(in + 32);
  std::memcpy(s->reserved34, in + 34, 2);
  s->spareFactor = LoadLEFloat(in + 36);
  s->rayWeight = LoadLEFloat(in + 40);
  s->viewSwitchC = (int16_t)LoadLE16(in + 44);
  std::memcpy(s->reserved46, in + 46, 2);
}

void RndGetRenderSettings(RenderSettings* out) {
  EnsureSettings();
  *out = gCurrent;
}
void RndSetRenderSettings(const RenderSettings* s) {
  EnsureSettings();
  gCurrent = *s;
}
const RenderSettings* RndActiveSettings() {
  EnsureSettings();
  return &gActive;
}

// --- Progress ----------------------------------------------------------------------

void RndSetProgressCallback(RndProgressProc callback) { gProgressProc = callback; }
RndProgressProc RndGetProgressCallback() { return gProgressProc; }
void RndReportProgress(float fraction) {
  if (gProgressProc) gProgressProc(fraction);
}
void RndInitProgress() {
  gProgress = RenderProgress{};
  gProgress.reserve = 0.25f;
}
void RndSetTileCount(int32_t count) { gProgress.tileCount = count; }
void RndSetObjectCount(int32_t count) { gProgress.objectCount = count; }
void RndSetProgressReserve(float reserve) { gProgress.reserve = reserve; }
float RndComputeTileShare() {
  gProgress.tileShare =
      gProgress.tileCount > 0 ? (1.0f - gProgress.fraction) / (float)gProgress.tileCount : 0.0f;
  return gProgress.tileShare;
}
float RndComputeObjectShare() {
  gProgress.objectShare = gProgress.objectCount > 0 ? gProgress.tileShare *
                                                          (1.0f - gProgress.reserve) /
                                                          (float)gProgress.objectCount
                                                    : 0.0f;
  return gProgress.objectShare;
}
float RndGetTileShare() { return gProgress.tileShare; }
float RndGetObjectShare() { return gProgress.objectShare; }
float RndImageStageShare() { return gProgress.tileShare * gProgress.reserve; }
float RndGetProgress() { return gProgress.fraction; }
void RndSetProgress(float fraction) {
  gProgress.fraction = fraction;
  RndReportProgress(fraction);
}
void RndAddProgress(float amount) { RndSetProgress(gProgress.fraction + amount); }
RenderProgress* RndProgressRecord() { return &gProgress; }

// --- Time slices ---------------------------------------------------------------------

void RndSetYieldCallback(RndYieldProc callback) { gYield = callback; }
RndYieldProc RndGetYieldCallback() { return gYield; }

int32_t RndTimeSliceCheck(uint32_t* sliceStart) {
  const uint32_t now = Now();
  if (now - *sliceStart <= kRndTimeSlice) return 1;
  *sliceStart = now;
  if (!gYield) return 1;
  ++gYieldCalls;
  return gYield();
}

uint32_t RndYieldCalls() { return gYieldCalls; }

// Reading the real clock costs about as much as filling a short span, and
// the scan loop asks once per span: with the real clock the time is read on
// every kRndYieldClockEvery-th call only (the slice of 15 ms then ends at most
// that many spans, faces, rows or columns late: well under a millisecond of
// work).  A clock set by RndSetClock and the manual kernel clock are read on
// every call, so that stepped and advanced clocks see each call as before.
namespace {
thread_local uint32_t gYieldDueCalls = 0;
static_assert((kRndYieldClockEvery & (kRndYieldClockEvery - 1)) == 0, "a power of two");
}  // namespace

thread_local constinit RndCheckRun gRndCheckRun;

namespace {
// Adds the open run's counted checks; it has none free until taken again.
void SettleCheckRun() {
  gYieldDueCalls += gRndCheckRun.counted;
  gRndCheckRun.counted = 0;
  gRndCheckRun.free = 0;
}

uint32_t FreeCalls() {
  if (gClock || KernelClockIsManual()) return 0;
  return (kRndYieldClockEvery - 1) - (gYieldDueCalls & (kRndYieldClockEvery - 1));
}
}  // namespace

int32_t RndYieldIfDue() {
  SettleCheckRun();
  if (!gClock && !KernelClockIsManual() && (++gYieldDueCalls & (kRndYieldClockEvery - 1)) != 0) return 1;
  return RndTimeSliceCheck(&gSliceStart);
}

uint32_t RndYieldFreeCalls() {
  SettleCheckRun();
  return FreeCalls();
}

void RndYieldCountFree(uint32_t n) {
  SettleCheckRun();
  gYieldDueCalls += n;
}

bool RndOpenCheckRun() {
  const bool was = gRndCheckRun.open;
  SettleCheckRun();
  gRndCheckRun.open = true;
  gRndCheckRun.free = FreeCalls();
  return was;
}

void RndCloseCheckRun(bool wasOpen) {
  SettleCheckRun();
  gRndCheckRun.open = wasOpen;
  if (wasOpen) gRndCheckRun.free = FreeCalls();
}

void RndSetClock(RndClockProc clock) {
  SettleCheckRun();
  gClock = clock;
}

int32_t RndCheckCalled() {
  const int32_t answer = RndYieldIfDue();
  if (gRndCheckRun.open) gRndCheckRun.free = FreeCalls();
  return answer;
}
void RndResetTimeSlice() { gSliceStart = Now(); }

// --- Context -------------------------------------------------------------------------

void RndInitCallbackTable() {
  if (gContext) return;
  // One record for the program's life.
  static RenderContext context;
  std::memset(&context, 0, sizeof context);
  RndEmptyScanBuffer(&context.output);
  RndEmptyScanBuffer(&context.colour);
  RndEmptyScanBuffer(&context.depth);
  context.target = &context.output;
  gContext = &context;
}

RenderContext* RndGetContext() {
  RndInitCallbackTable();
  return gContext;
}

ScanState* RndScanState() { return &RndGetContext()->scan; }

// --- Driver --------------------------------------------------------------------------

float RndSceneFarDepth() {
  Box3 b;
  EngSiblingsWorldBox(EngGetSceneRoot(), &b);
  if (b.xMin > b.xMax || b.yMin > b.yMax || b.zMin > b.zMax) b = {-1, 1, -1, 1, -1, 1};
  Mat4 view;
  EngGetViewMatrix(&view);
  float best = 0.0f;
  bool any = false;
  for (int i = 0; i < 8; ++i) {
    const Vec3 p = {(i & 1) ? b.xMax : b.xMin, (i & 2) ? b.yMax : b.yMin,
                    (i & 4) ? b.zMax : b.zMin};
    Point4 q;
    Vec3TransformPoint(&p, &view, &q);
    if (!(q.w > 0.1f)) continue;
    const float z = q.z / q.w;
    if (!any || z > best) best = z;
    any = true;
  }
  return any && best > 0.0f ? best : 0.0f;
}

int32_t RndBeginRender(const MacRect* viewRect, const float window[4], const MacPoint* tileSize,
                       RndOutputProc output, void* userData, const RenderSettings* settings,
                       int16_t viewKind) {
  TakeCamera(viewRect, viewKind, settings);
  RndSetRenderSettings(settings);
  RndInitProgress();
  if (gWire) return 1;
  return RndBeginPolygonRender(viewRect, window, tileSize, -1.0f, RndSceneFarDepth(), output,
                               userData, settings);
}

int32_t RndEndRender() {
  RndEndPolygonRender();
  return 1;
}

namespace {

int32_t BeginPolygonRender(RenderContext* c, const MacRect* viewRect, const float window[4],
                           const MacPoint* tileSize, float nearBound, float farBound,
                           RndOutputProc output, void* userData, const RenderSettings* settings) {
  if (c->ready) FreeBuffers(c);
  c->viewRect = *viewRect;
  std::memcpy(c->window, window, sizeof c->window);
  c->tileSize = *tileSize;
  c->nearBound = nearBound;
  c->farBound = farBound;
  c->settings = *settings;
  if (tileSize->v <= 0 || tileSize->h <= 0) return 2;

  ScanState* s = &c->scan;
  s->depthOffset = nearBound;
  double range = (double)farBound - nearBound;
  if (range < 1.0) range = 1.0;
  s->depthScale = 2147483648.0 / (range * 1.1);

  const int16_t askedFactor = settings->antialias == 1 ? 2 : 1;
  RndSetupImageMapping(viewRect, window[0], window[1], window[2], window[3], askedFactor,
                       &c->mapping);
  c->factor = c->mapping.h.factor;

  const double world[4] = {window[0], window[1], window[2], window[3]};
  double samples[4], proj[4];
  RndWorldWindowToSamples(&c->mapping, world, samples);
  RndProjectionFromWindows(proj, world, samples, 0.5);
  s->xScale = proj[0];
  s->yScale = proj[1];
  s->xOffset = proj[2];
  s->yOffset = proj[3];

  const double sampleRows = std::fabs(samples[3] - samples[1]);
  const double sampleCols = std::fabs(samples[2] - samples[0]);
  // A framed camera view's window was set by its mapping, already of the
  // view's shape.
  if (sampleCols > 0.0 && !RndFramedWorldWindow(nullptr)) EngFitWindow((float)(sampleRows / sampleCols));
  RndSetupRayCamera((int16_t)sampleRows, (int16_t)sampleCols);

  const int16_t kind = settings->antialias == 1 ? kImageStageFilter : kImageStagePoint;
  c->stage = RndNewImageStage(&c->mapping, kind);
  if (!c->stage) return 2;

  const float border = RndImageStageBorder(c->stage);
  c->border = (int16_t)std::ceil(border * c->factor);
  const MacRect tileRect = {0, 0, tileSize->v, tileSize->h};
  MacRect bufferRect;
  RndPixelRectToSample(&c->mapping, &tileRect, &bufferRect);
  const int32_t rows = bufferRect.bottom - bufferRect.top + 2 * c->border;
  const int32_t cols = bufferRect.right - bufferRect.left + 2 * c->border;
  if (rows <= 0 || cols <= 0 || rows > 32767 || cols > 32767) {
    FreeBuffers(c);
    return 2;
  }
  c->bufferSize = {(int16_t)rows, (int16_t)cols};
  if (!RndSetupImageStage(c->stage, &c->bufferSize)) {
    FreeBuffers(c);
    return 2;
  }

  c->direct = (RndImageStageIsPoint(c->stage) && rows == tileSize->v && cols == tileSize->h) ? 1 : 0;
  const MacRect sampleRect = {0, 0, (int16_t)rows, (int16_t)cols};
  // Buffers put aside by the last render serve when they fit exactly;
  // otherwise they are given back before new ones are asked for.
  const bool reuse = gKept.held && gKept.size.v == rows && gKept.size.h == cols &&
                     (gKept.colour.data != nullptr) == (c->direct == 0);
  if (reuse) {
    c->depth = gKept.depth;
    c->colour = gKept.colour;
    gKept.held = false;
    RndEmptyScanBuffer(&gKept.depth);
    RndEmptyScanBuffer(&gKept.colour);
  } else {
    DropKeptBuffers();
    if (!c->direct && !RndNewScanBuffer(&c->colour, 4, &sampleRect, nullptr)) {
      FreeBuffers(c);
      return 2;
    }
    if (!RndNewScanBuffer(&c->depth, 4, &sampleRect, nullptr)) {
      FreeBuffers(c);
      return 2;
    }
  }
  Ptr table = nullptr;
  if (NewPtrClear((int32_t)(rows * sizeof(ScanEdge*)), &table) != noErr || !table) {
    FreeBuffers(c);
    return 2;
  }
  s->table = (ScanEdge**)table;
  s->tableRows = rows;
  // New buffers: nothing written, nothing known clean.
  ClearWritten(s);
  c->clean = {0, 0};
  if (reuse) {
    s->writtenTop = gKept.writtenTop;
    s->writtenLeft = gKept.writtenLeft;
    s->writtenBottom = gKept.writtenBottom;
    s->writtenRight = gKept.writtenRight;
    c->clean = gKept.clean;
  }
  c->target = c->direct ? &c->output : &c->colour;
  c->outputProc = output;
  c->outputData = userData;
  c->ready = 1;
  return 1;
}

}  // namespace

int32_t RndBeginPolygonRender(const MacRect* viewRect, const float window[4],
                              const MacPoint* tileSize, float nearBound, float farBound,
                              RndOutputProc output, void* userData,
                              const RenderSettings* settings) {
  RenderContext* c = RndGetContext();
  const int32_t r = BeginPolygonRender(c, viewRect, window, tileSize, nearBound, farBound, output,
                                       userData, settings);
  // A render that cannot have its buffers leaves nothing allocated, kept
  // buffers included: the memory they hold may be what it lacked.
  if (r != 1) {
    FreeBuffers(c);
    DropKeptBuffers();
  }
  return r;
}

void RndEndPolygonRender() {
  RenderContext* c = RndGetContext();
  FreeBuffers(c);
  if (gHolds <= 0) RndReleaseEdgePool();
}

void (*gOnRelease)() = nullptr;

void RndHoldBuffers() { ++gHolds; }

void RndOnBuffersReleased(void (*release)()) { gOnRelease = release; }

void RndReleaseBuffers() {
  if (gHolds <= 0) return;
  if (--gHolds > 0) return;
  DropKeptBuffers();
  if (void (*release)() = gOnRelease) {
    gOnRelease = nullptr;
    release();
  }
  // The edge pool is the context's only while no render is under way.
  if (!RndGetContext()->ready) RndReleaseEdgePool();
}

int32_t RndBuffersHeld() { return gHolds > 0 ? 1 : 0; }

namespace {

bool gParked = false;
uint32_t gParkedAt = 0;
GrowZoneProcPtr gGrowZoneBefore = nullptr;

// The memory manager's call when the C heap refused a request: the parked
// buffers go first, then whatever the program had installed.
void FreeParkedForMemory() {
  const GrowZoneProcPtr before = gGrowZoneBefore;
  RndFreeParkedBuffers(0);
  if (before) before();
}

}  // namespace

void RndParkBuffers() {
  if (gHolds <= 0) return;
  gParkedAt = Now();
  if (gParked) {
    RndReleaseBuffers();
    return;
  }
  gParked = true;
  gGrowZoneBefore = TbGetGrowZone();
  SetGrowZone(FreeParkedForMemory);
}

int32_t RndFreeParkedBuffers(uint32_t age) {
  if (!gParked || Now() - gParkedAt < age) return 0;
  gParked = false;
  // What was installed before comes back, unless another call was installed since.
  if (TbGetGrowZone() == FreeParkedForMemory) SetGrowZone(gGrowZoneBefore);
  gGrowZoneBefore = nullptr;
  RndReleaseBuffers();
  return 1;
}

const void* RndKeptDepthSamples() { return gKept.held && gKept.depth.data ? *gKept.depth.data : nullptr; }

int32_t RndRenderScene(MacRect viewRect, MacRect cullRect, const RenderSettings* settings,
                       int16_t viewKind) {
  RndInitProgress();
  RndSetProgressReserve(0.0f);
  gOutOfMemory = 0;
  SceneObject* root = EngGetSceneRoot();
  if (!root) return 0;
  TakeCamera(&viewRect, viewKind, settings);
  gCull = cullRect;
  RndSetTileCount(1);
  RndComputeTileShare();
  RndSetObjectCount(CountForProgress());
  RndComputeObjectShare();
  EngParentMemo parents;
  const EngStatus r = EngWalkTree(root, RndRenderObject, &parents);
  EngSetParentHint(nullptr, nullptr);
  if (r == kEngUserStopped) return 1;
  return r != kEngOK ? 2 : 0;
}

int32_t RndTileCount(const MacPoint* t, int32_t rows, int32_t a, int32_t b) {
  if (t->v <= 0 || t->h <= 0) return 0;
  auto ceilDiv = [](int32_t n, int32_t d) { return n <= 0 ? 0 : (n + d - 1) / d; };
  return ceilDiv(b, t->h) * ceilDiv(rows - t->v, t->v) + ceilDiv(a, t->h);
}

int32_t RndGetTileSize() {
  const RenderContext* c = RndGetContext();
  return TbPackPoint(c->tileSize.h, c->tileSize.v);
}

int32_t RndRenderTiled(const MacRect* rect, const MacRect* pixelRect, void* pixels,
                       int32_t rowWords) {
  SceneObject* root = EngGetSceneRoot();
  RenderContext* c = RndGetContext();
  // The caller's word on its pixels holds for this call only.
  c->outputWrittenKnown = 0;
  if (!root || !c->ready) c->outputKnown = 0;
  if (!root) return 0;
  gCull = *rect;
  if (pixels) RndExternalScanBuffer(&c->output, rowWords, pixels, pixelRect);
  if (!c->ready) return 2;

  const int32_t packed = RndGetTileSize();
  const MacPoint ts = {TbPointV(packed), TbPointH(packed)};
  const int32_t rows = rect->bottom - rect->top, cols = rect->right - rect->left;
  RndSetTileCount(RndTileCount(&ts, rows, cols, cols));
  RndComputeTileShare();

  c->outputWrittenKnown = pixelRect && rect->top == pixelRect->top && rect->left == pixelRect->left &&
                          rect->bottom == pixelRect->bottom && rect->right == pixelRect->right;
  c->outputWritten = {0, 0, 0, 0};
  int32_t result = 0;
  for (int32_t top = rect->top; result == 0 && top < rect->bottom; top += ts.v) {
    for (int32_t left = rect->left; left < rect->right; left += ts.h) {
      MacRect tile;
      tile.top = (int16_t)top;
      tile.left = (int16_t)left;
      tile.bottom = (int16_t)(top + ts.v < rect->bottom ? top + ts.v : rect->bottom);
      tile.right = (int16_t)(left + ts.h < rect->right ? left + ts.h : rect->right);
      const float before = RndGetProgress();
      const int32_t r = RndRenderTile(&tile);
      if (r == 1) {
        result = 1;
        break;
      }
      if (r == 2) {
        RndSetProgress(before);
        result = 2;
        break;
      }
      RndSetProgress(before + RndGetTileShare());
    }
  }
  c->outputKnown = 0;
  if (result != 0) c->outputWrittenKnown = 0;
  // Primitives get their standard meshes back, stopped or not.
  EngWalkTree(root, RndSwapHiResMesh, nullptr);
  return result;
}

void RndHoldOutputZero(const MacRect* held) {
  RenderContext* c = RndGetContext();
  c->outputKnown = held ? 1 : 0;
  if (held) c->outputHeld = *held;
}

int32_t RndOutputWrittenBox(MacRect* box) {
  const RenderContext* c = RndGetContext();
  if (!c->outputWrittenKnown) return 0;
  if (box) *box = c->outputWritten;
  return 1;
}

int32_t RndRenderTile(const MacRect* tile) {
  RenderContext* c = RndGetContext();
  if (!c->ready) return 2;
  if (!c->direct) RndLockScanBuffer(&c->colour);
  RndLockScanBuffer(&c->depth);
  RndLockScanBuffer(&c->output);
  int32_t result = 0;
  if (!PrepareTile(c, tile)) {
    result = 2;
  } else {
    RndSetObjectCount(CountForProgress());
    RndComputeObjectShare();
    gOutOfMemory = 0;
    EngParentMemo parents;
    const EngStatus r = EngWalkTree(EngGetSceneRoot(), RndRenderObject, &parents);
    EngSetParentHint(nullptr, nullptr);
    if (r == kEngUserStopped) result = 1;
    else if (r != kEngOK) result = 2;
    // Only the filter's tiles are accounted for (RndOutputWrittenBox).
    if (c->direct) c->outputWrittenKnown = 0;
    if (result == 0 && !c->direct) {
      // The stage filters only around the samples written, and widens them
      // by what it writes into the colour buffer itself.
      ScanState* st = &c->scan;
      ImageStage* stage = c->stage;
      stage->contentKnown = 1;
      stage->content = {0, 0, 0, 0};
      if (st->writtenTop < st->writtenBottom && st->writtenLeft < st->writtenRight)
        stage->content = {(int16_t)(st->writtenTop + c->colour.rect.top),
                          (int16_t)(st->writtenLeft + c->colour.rect.left),
                          (int16_t)(st->writtenBottom + c->colour.rect.top),
                          (int16_t)(st->writtenRight + c->colour.rect.left)};
      stage->outputKnown = c->outputKnown;
      stage->outputHeld = c->outputHeld;
      stage->outputWrittenKnown = 0;
      result = RndRunImageStage(stage, &c->colour, &c->output, &c->mapping, tile, &gProgress) != 0
                   ? 1 : 0;
      // The tile's pixels that may be non-zero now: the stage's box, or all.
      MacRect tileBox = stage->outputWrittenKnown ? stage->outputWritten : *tile;
      stage->outputKnown = 0;
      if (tileBox.top < tileBox.bottom && tileBox.left < tileBox.right) {
        MacRect& u = c->outputWritten;
        if (u.top >= u.bottom || u.left >= u.right) {
          u = tileBox;
        } else {
          u.top = std::min(u.top, tileBox.top);
          u.left = std::min(u.left, tileBox.left);
          u.bottom = std::max(u.bottom, tileBox.bottom);
          u.right = std::max(u.right, tileBox.right);
        }
      }
      const MacRect& w = stage->content;
      if (w.top < w.bottom && w.left < w.right) {
        st->writtenTop = w.top - c->colour.rect.top;
        st->writtenLeft = w.left - c->colour.rect.left;
        st->writtenBottom = w.bottom - c->colour.rect.top;
        st->writtenRight = w.right - c->colour.rect.left;
      }
      stage->contentKnown = 0;
    }
    if (result == 0 && c->outputProc) {
      const RenderOutputRecord record = {0, tile};
      c->outputProc(c->outputData, &record);
    }
  }
  RndUnlockScanBuffer(&c->output);
  RndUnlockScanBuffer(&c->depth);
  if (!c->direct) RndUnlockScanBuffer(&c->colour);
  return result;
}

EngStatus RndRenderObject(SceneObject* o, int32_t* control, void* userData) {
  *control = kWalkGoOn;
  if (!o) return kEngBadArgument;
  // In the renderer's walks the parent comes from the walk's memo and is
  // handed on as the parent hint: the shading asks for it at every face of
  // an object whose surface it inherits, and the walk back along a long
  // chain to find it cost more than the drawing.
  if (userData) EngSetParentHint(o, EngParentInWalk(o, (EngParentMemo*)userData));
  const float before = RndGetProgress();
  const float share = RndGetObjectShare();

  const int16_t slot = EngGetCurrentViewSlot();
  const bool rectsUsable = o->screenValid != 0 && slot >= 0 && slot < kObjViewSlots;
  if (rectsUsable && !OverlapsCull(o->areaRect[slot])) {
    *control = kWalkSkipChildren;
    return kEngOK;
  }
  const bool group = (o->flagsA & kObjGroup) != 0;
  const bool drawn = o != gSkip && (o->shown != 0 || gActive.showAll != 0) &&
                     (!o->firstChild || !rectsUsable || OverlapsCull(o->screenRect[slot])) &&
                     o->objectMesh && o->transform.scale.x != 0.0f;
  if (drawn) {
    // The mesh to draw; `made` is a mesh this call made and frees again.
    Mesh* made = nullptr;
    Mesh* mesh = ((o->flagsA & kObjDrawBox) || gActive.mode == kRenderWireBoxes) ? o->boxMesh
                                                                                 : o->objectMesh;
    if (group) {
      const Box3& b = o->extentBox;
      made = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
      if (!made) {
        gOutOfMemory = 1;
        return kEngOutOfMemory;
      }
      mesh = made;
    }
    if (o->type == kObjPlane && mesh) {
      Mesh* copy = EngCopyMesh(mesh);
      if (!copy) {
        gOutOfMemory = 1;
        if (made) EngDisposeMesh(&made);
        return kEngOutOfMemory;
      }
      const uint16_t keep = mesh == o->objectMesh ? 12 : 0;
      const Mat4& inv = o->inverse;
      for (uint16_t v = keep; v < copy->vertexCount; ++v) {
        copy->positions[v].x *= inv.m[0];
        copy->positions[v].y *= inv.m[5];
        copy->positions[v].z *= inv.m[10];
      }
      if (made) EngDisposeMesh(&made);
      made = copy;
      mesh = copy;
    }
    if (mesh) {
      Mat4 toClip;
      Mat4Multiply(&o->world, &gView, &toClip);
      const Vec3 eyeWorld = {gEye.x, gEye.y, gEye.z};
      Point4 e4;
      Vec3TransformPoint(&eyeWorld, &o->inverse, &e4);
      const Vec3 eye = {e4.x, e4.y, e4.z};
      int32_t r;
      if (gWire) {
        ChooseWirePen(o);
        const int16_t twoSided = mesh->twoSided;
        if (o->flagsA & kObjTwoSided) mesh->twoSided = 1;
        o->spareMesh1 = made ? nullptr : mesh;
        r = EngDrawMeshEdges(mesh, &toClip, eye.x, eye.y, eye.z);
        mesh->twoSided = twoSided;
      } else {
        int16_t shading = gActive.shading == kRndShadeSmooth ? kRndShadeSmooth : kRndShadeFlat;
        const int override = o->flagsA & kObjShadingMask;
        if (override == 3) shading = kRndShadeFlat;
        if (override == 4) shading = kRndShadeSmooth;
        if (shading == kRndShadeSmooth && !made && slot >= 0 && slot < kObjViewSlots &&
            TbMacRectArea(&o->screenRect[slot]) > 2500)
          mesh = EngGetHiResPrimitiveMesh(mesh);
        const int16_t twoSided = mesh->twoSided;
        if (o->flagsA & kObjTwoSided) mesh->twoSided = 1;
        // The last mesh drawn is kept in the object only when it is not a
        // temporary of this call, so nothing else can ever free it twice.
        o->spareMesh1 = made ? nullptr : mesh;
        r = RndRenderMesh(o, mesh, &toClip, &eye, shading);
        mesh->twoSided = twoSided;
      }
      if (made) EngDisposeMesh(&made);
      RndSetProgress(before + share);
      if (r == kRndMeshNoMemory) {
        gOutOfMemory = 1;
        return kEngOutOfMemory;
      }
      if (r != kRndMeshDone) return kEngUserStopped;
    } else if (made) {
      EngDisposeMesh(&made);
    }
  }
  if (TbTestModeFlags(MODE_STOP_REQUEST)) return kEngUserStopped;
  if (group) *control = kWalkSkipChildren;
  return kEngOK;
}

void RndSetSkipObject(SceneObject* object) { gSkip = object; }
SceneObject* RndGetSkipObject() { return gSkip; }

EngStatus RndSwapHiResMesh(SceneObject* o, int32_t* control, void* flag) {
  *control = kWalkGoOn;
  if (!o) return kEngOK;
  Mesh* standard = nullptr;
  switch (o->type) {
    case kObjSphere: standard = EngGetSphereMesh(); break;
    case kObjCylinder: standard = EngGetCylinderMesh(); break;
    case kObjCone: standard = EngGetConeMesh(); break;
    default: return kEngOK;
  }
  if (!standard) return kEngOK;
  o->objectMesh = flag ? EngGetHiResPrimitiveMesh(standard) : standard;
  return kEngOK;
}

int32_t RndNarrowFitSize(const float lastBad[2], const float lastGood[2], float trial[2],
                         const float full[2]) {
  const double W = full[0], H = full[1];
  const double G = (double)lastGood[0] * lastGood[1];
  const double B = (double)lastBad[0] * lastBad[1];
  if (G > B) return 0;
  if ((double)trial[0] * trial[1] < 64.0) {
    trial[0] = trial[1] = 0.0f;
    return 0;
  }
  if (B > 0.0 && G / B > 0.9) {
    trial[0] = lastGood[0];
    trial[1] = lastGood[1];
    return 0;
  }
  const double T = (G + B) / 2.0;
  const double n = std::ceil(std::sqrt(T));
  const double E = n > 0.0 ? W / n : W;
  // Candidate A: floor(E) columns of tiles.  A fraction below 1 counts as
  // one column (the division would otherwise be by zero).
  const double a = std::floor(E) < 1.0 ? 1.0 : std::floor(E);
  double J = std::trunc(W / a);
  if (J * a < W) J += 1.0;
  if (J < 1.0) J = 1.0;
  const double O = std::trunc(T / J);
  const double b = std::ceil(E) < 1.0 ? 1.0 : std::ceil(E);
  double R = std::ceil(W / b);
  if (R < 1.0) R = 1.0;
  const double X = std::trunc(T / R);
  double width = J, height = O;
  if (R + X < J + O) {
    width = R;
    height = X;
  }
  int32_t again = 1;
  if (width > W) {
    width = W;
    height = T / W;
    if (H < height) {
      height = H;
      again = 0;
    }
  }
  if (again && H < height) {
    height = H;
    width = T / H;
    if (width > W) {
      width = W;
      again = 0;
    }
  }
  trial[0] = (float)width;
  trial[1] = (float)height;
  return again;
}

MacPoint RndFitRenderSize(const MacRect* viewRect, const float window[4],
                          const RenderSettings* settings, int32_t reserve) {
  const float full[2] = {(float)(viewRect->right - viewRect->left),
                         (float)(viewRect->bottom - viewRect->top)};
  float trial[2] = {full[0], full[1]};
  float good[2] = {0, 0}, bad[2] = {0, 0};
  Handle held = nullptr;
  if (NewHandle(reserve, &held) == noErr && held) {
    for (int i = 0; i < 20; ++i) {
      const MacPoint size = {(int16_t)trial[1], (int16_t)trial[0]};
      if (RndBeginPolygonRender(viewRect, window, &size, 0.0f, 1.0f, nullptr, nullptr, settings) ==
          1) {
        good[0] = trial[0];
        good[1] = trial[1];
        RndEndPolygonRender();
      } else {
        bad[0] = trial[0];
        bad[1] = trial[1];
      }
      if (!RndNarrowFitSize(bad, good, trial, full)) break;
    }
    DisposeHandle(held);
  }
  return MacPoint{(int16_t)trial[1], (int16_t)trial[0]};
}

void RndGetCullRect(MacRect* out) { *out = gCull; }
int32_t RndOutOfMemory() { return gOutOfMemory; }
void RndGetViewMatrix(Mat4* out) { *out = gView; }
void RndGetEyePoint(Point4* out) { *out = gEye; }
int32_t RndWireframeMode() { return gWire; }
