// The render driver: the entry to the scan-line renderer.
//
// A caller that draws a view hands the driver a view rectangle, a world
// window, a tile size, an output callback and the render settings.  The
// driver sets up the view mapping and the camera, chooses the wireframe or
// the shaded path, makes the tile buffers, renders the picture tile by tile
// by walking the scene tree (RndRenderObject on every object), and hands
// every finished tile to the caller.  It also owns the time slices that let
// long drawing give way to the message loop, the progress record, and the
// search for the largest tile whose buffers fit in memory.
//
// A shaded render is a bracket: RndBeginRender (buffers made), any number
// of RndRenderTiled calls, RndEndRender (buffers freed).  Everything runs on
// the user-interface thread; one render (or fit search) at a time.
//
// Drawing entry points answer 0 done, 1 stopped by the user, 2 failed.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/object.h"
#include "engine/vector.h"
#include "mac/rects.h"
#include "render/image.h"
#include "render/scan.h"

// --- Settings --------------------------------------------------------------------

// The renderer's switches.  Stored whole (48 bytes, little-endian) in the
// render output block; RndWriteRenderSettings / RndReadRenderSettings give
// that form.
struct RenderSettings {
  int16_t mode;            // 0 wireframe, 1 wireframe of boxes, else shaded
  int16_t antialias;       // 1: 2 x 2 samples per pixel, filtered
  int16_t viewSwitchA;     // carried, not read by the renderer
  uint8_t reserved6[8];
  int16_t showAll;         // non-zero: hidden objects are drawn too
  int16_t spare16;
  int16_t brightnessWire;  // wireframe: black or white edges by the fog colour
  int16_t shading;         // 0 flat, 1 smooth
  int16_t spare22;
  int16_t viewSwitchB;
  int16_t reflectionRays;
  int16_t transparencyRays;
  int16_t rayDepth;
  int16_t spareCount;
  uint8_t reserved34[2];
  float spareFactor;
  float rayWeight;
  int16_t viewSwitchC;
  uint8_t reserved46[2];
};

enum : int32_t { kRenderSettingsStoredSize = 48 };
enum : int16_t { kRenderWireframe = 0, kRenderWireBoxes = 1, kRenderShaded = 2 };

// The defaults: wireframe, no antialiasing, flat, reflection and
// transparency rays on, ray depth 3, spare count 6, factors 0.2; the
// reserved and "not set" fields 0.
void RndInitRenderSettings(RenderSettings* settings);
void RndWriteRenderSettings(const RenderSettings* settings, uint8_t out[kRenderSettingsStoredSize]);
void RndReadRenderSettings(const uint8_t in[kRenderSettingsStoredSize], RenderSettings* settings);
// The current settings (read by the ray tracer).
void RndGetRenderSettings(RenderSettings* out);
void RndSetRenderSettings(const RenderSettings* settings);
// The renderer's private copy taken by the last RndBeginRender or
// RndRenderScene.
const RenderSettings* RndActiveSettings();

// --- Progress ----------------------------------------------------------------------

struct RenderProgress {
  float fraction;     // done, 0..1
  float tileShare;
  float objectShare;
  float reserve;      // part of a tile's share kept for the image stage
  int32_t tileCount;
  int32_t objectCount;
};

typedef void (*RndProgressProc)(float fraction);
void RndSetProgressCallback(RndProgressProc callback);
// The callback set now (null when none), so that a caller can put it back.
RndProgressProc RndGetProgressCallback();
void RndReportProgress(float fraction);
// Cleared, reserve 0.25.
void RndInitProgress();
void RndSetTileCount(int32_t count);
void RndSetObjectCount(int32_t count);
void RndSetProgressReserve(float reserve);
// tile share = (1 - fraction) / tile count.
float RndComputeTileShare();
// object share = tile share x (1 - reserve) / object count.
float RndComputeObjectShare();
float RndGetTileShare();
float RndGetObjectShare();
// tile share x reserve.
float RndImageStageShare();
float RndGetProgress();
// Setting or adding reports the new fraction to the progress callback.
void RndSetProgress(float fraction);
void RndAddProgress(float amount);
RenderProgress* RndProgressRecord();

// --- Time slices ---------------------------------------------------------------------

// Answers 1 to go on, anything else to stop.
typedef int32_t (*RndYieldProc)();
void RndSetYieldCallback(RndYieldProc callback);
// The callback set now (null when none), so that a caller can put it back.
RndYieldProc RndGetYieldCallback();
// Milliseconds of the clock the slices are measured on.  The default is the
// tick clock (platform/kernel/clock.h); null restores it.
typedef uint32_t (*RndClockProc)();
void RndSetClock(RndClockProc clock);
enum : uint32_t { kRndTimeSlice = 15 };
// 1 while at most 15 ms have passed since *sliceStart; otherwise the yield
// callback's answer (1 without one) and *sliceStart becomes now.
int32_t RndTimeSliceCheck(uint32_t* sliceStart);
// RndTimeSliceCheck on the shared slice start: called after every face,
// every span, every 2001 pixels of the point stage, every row or column of
// the filtered stage and every 21 faces of the wireframe drawer.
int32_t RndYieldIfDue();
// With the real clock RndYieldIfDue reads it on every kRndYieldClockEvery-th
// call only (the others answer 1).
enum : uint32_t { kRndYieldClockEvery = 64 };
// How many calls of RndYieldIfDue from now would answer 1 without reading
// any clock (0 when the clock is read on every call), and counting n of them
// (n at most that many) as made: a loop that checks after every row counts
// the free calls itself and calls RndYieldIfDue only where it reads the clock.
uint32_t RndYieldFreeCalls();
void RndYieldCountFree(uint32_t n);
// A run of checks counted inline (a mesh's faces and the rows of each): while
// a run is open, RndCheck counts the checks that read no clock without a call
// and calls RndYieldIfDue where one reads it.  RndYieldIfDue, RndYieldFreeCalls,
// RndYieldCountFree and RndSetClock first add the run's counted checks and
// leave it none free (its next check is a call, which counts them again), so
// every check keeps its place among all the others, as one call each.
// RndOpenCheckRun answers whether a run was open already, for the matching
// RndCloseCheckRun (runs nest: a yield callback may draw).
struct RndCheckRun {
  bool open = false;
  uint32_t free = 0, counted = 0;
};
extern thread_local constinit RndCheckRun gRndCheckRun;
bool RndOpenCheckRun();
void RndCloseCheckRun(bool wasOpen);
// RndYieldIfDue, then the run's free checks taken again when it is open.
int32_t RndCheckCalled();
inline int32_t RndCheck() {
  RndCheckRun& run = gRndCheckRun;
  if (run.free) {
    --run.free;
    ++run.counted;
    return 1;
  }
  return RndCheckCalled();
}
// How many times the yield callback has been called: what was worked out
// before a call may be out of date after it (the callback may change the scene).
uint32_t RndYieldCalls();
// Starts the shared slice now.
void RndResetTimeSlice();

// --- The render context ----------------------------------------------------------------

struct RenderOutputRecord {
  int16_t kind;          // 0
  const MacRect* tile;   // the finished tile, in pixels
};
typedef void (*RndOutputProc)(void* userData, const RenderOutputRecord* record);

struct RenderContext {
  ScanState scan;        // edge table, flat colour, depth and projection
  ScanBuffer output;     // over the caller's pixels
  ScanBuffer colour;     // colour samples; empty in direct mode
  ScanBuffer depth;
  ScanBuffer* target;    // what receives colours: output (direct) or colour
  ImageStage* stage;
  ImageMapping mapping;
  MacRect tilePixels;
  MacRect tileSamples;
  MacPoint tileSize;     // requested
  MacPoint bufferSize;   // of the sample buffers
  int16_t border;        // samples added on every side of a tile
  // The first clean.v rows x clean.h columns of the sample buffers hold
  // their clear values but for the scan state's written samples: new
  // buffers hold anything, and a tile clears only the part of its samples
  // outside this block, besides the written ones.
  MacPoint clean;
  int16_t factor;        // samples per pixel
  // The arguments of the last RndBeginPolygonRender.
  MacRect viewRect;
  float window[4];
  float nearBound, farBound;
  RenderSettings settings;
  int16_t direct;
  int16_t ready;         // buffers made
  RndOutputProc outputProc;
  void* outputData;
  // The caller's word for the next RndRenderTiled: its pixels outside
  // `outputHeld` are zero (see RndHoldOutputZero).  What that call left
  // possibly non-zero: `outputWritten`, when `outputWrittenKnown`.
  int16_t outputKnown;
  MacRect outputHeld;
  int16_t outputWrittenKnown;
  MacRect outputWritten;
};

// Allocates the context on the first call; later calls do nothing.
void RndInitCallbackTable();
RenderContext* RndGetContext();

// --- Driver ------------------------------------------------------------------------

// The world-space depth of the scene seen from the camera: of the corners
// of the top-level objects' world box in front of the eye (w > 0.1), the
// largest z / w; 0 when there is none or all are at most 0.
float RndSceneFarDepth();

// 1 ready, 2 the buffers could not be made (nothing stays allocated).  The
// view's kind decides its mapping (RndSetupViewMapping; 0: a rectangle of
// no view).
int32_t RndBeginRender(const MacRect* viewRect, const float window[4], const MacPoint* tileSize,
                       RndOutputProc output, void* userData, const RenderSettings* settings,
                       int16_t viewKind = 0);
// Frees the buffers.  1.
int32_t RndEndRender();
int32_t RndBeginPolygonRender(const MacRect* viewRect, const float window[4],
                              const MacPoint* tileSize, float nearBound, float farBound,
                              RndOutputProc output, void* userData,
                              const RenderSettings* settings);
void RndEndPolygonRender();
// Holds the sample buffers and the edge pool across renders (holds nest):
// while held, RndEndRender puts the buffers aside and the next render whose
// buffers have the same size takes them, clearing only the samples written
// since; the last RndReleaseBuffers frees what was put aside.  The bands of
// a view and the frames of a movie are drawn under one hold.
void RndHoldBuffers();
void RndReleaseBuffers();
int32_t RndBuffersHeld();
// A one-shot call made when the last hold ends (null: none), for a holder
// of buffers of its own that it keeps under the same hold.
void RndOnBuffersReleased(void (*release)());
// The first depth sample of the buffers put aside; null when none are.
const void* RndKeptDepthSamples();
// Parks the caller's hold instead of ending it, so that the next renders
// (the next render command's first frame above all) find the buffers made
// and cleared, as the frames under one hold do.  The parked hold ends, and
// what it kept is freed as by the last RndReleaseBuffers, when
// RndFreeParkedBuffers is called (with an age: once the hold has been
// parked that long), or when the memory manager runs short (the grow-zone
// call, made before the C heap is asked again).  At most one hold is
// parked: parking again ends the caller's own hold and restarts the age.
void RndParkBuffers();
enum : uint32_t { kRndParkedLife = 10000 };  // ms the idle step lets a parked hold live
// Ends the parked hold when it has been parked at least `age` ms (0: now);
// 1 when it ended.  Ages are measured on the time slices' clock.
int32_t RndFreeParkedBuffers(uint32_t age);

// One-pass drawing for the wireframe modes.
int32_t RndRenderScene(MacRect viewRect, MacRect cullRect, const RenderSettings* settings,
                       int16_t viewKind = 0);
// Renders the rectangle in tiles of the tile size of RndBeginRender into the
// pixels (32-bit, `rowWords` words a row, covering pixelRect).  0, 1, 2.
int32_t RndRenderTiled(const MacRect* rect, const MacRect* pixelRect, void* pixels,
                       int32_t rowWords);
int32_t RndRenderTile(const MacRect* tile);
// For the next RndRenderTiled only: the caller's pixels are zero outside
// `held` (pixel coordinates), as a previous render left them
// (RndOutputWrittenBox), so the antialiasing filter writes its zeros only
// inside it.  A caller that cannot vouch for every pixel must not call it.
void RndHoldOutputZero(const MacRect* held);
// After RndRenderTiled: 1 and the box outside which its pixels are all zero
// (empty when all are), when it finished every tile through the filter and
// its rectangle was the whole pixel rectangle; else 0.
int32_t RndOutputWrittenBox(MacRect* box);
// The context's tile size packed: h high, v low.
int32_t RndGetTileSize();
// ceil(b / cols) x ceil((rows - tile rows) / tile rows) + ceil(a / cols).
int32_t RndTileCount(const MacPoint* tileSize, int32_t rows, int32_t columnsA, int32_t columnsB);
// A walk callback; `userData` is null or the walk's EngParentMemo (then the
// object's parent is set as the parent hint while it is drawn).
EngStatus RndRenderObject(SceneObject* object, int32_t* control, void* userData);
void RndSetSkipObject(SceneObject* object);
SceneObject* RndGetSkipObject();
// Spheres, cylinders and cones get the shared standard mesh, or with a
// non-zero flag its 36-segment version.  Never stops the walk.
EngStatus RndSwapHiResMesh(SceneObject* object, int32_t* control, void* flag);
// The largest tile (v rows, h columns) whose buffers can be made with
// `reserve` bytes kept free; (0, 0) when not even 64 samples can.
MacPoint RndFitRenderSize(const MacRect* viewRect, const float window[4],
                          const RenderSettings* settings, int32_t reserve);
// One step of the fit search; 1 to try again, 0 to stop.  Sizes are
// (width, height) pairs.
int32_t RndNarrowFitSize(const float lastBad[2], const float lastGood[2], float trial[2],
                         const float full[2]);

// The cull rectangle of the walk (whole rectangle of RndRenderTiled, or the
// one given to RndRenderScene).
void RndGetCullRect(MacRect* out);
// 1 when the last walk ran out of memory.
int32_t RndOutOfMemory();
// The view matrix and eye taken by the last RndBeginRender / RndRenderScene.
void RndGetViewMatrix(Mat4* out);
void RndGetEyePoint(Point4* out);
int32_t RndWireframeMode();
