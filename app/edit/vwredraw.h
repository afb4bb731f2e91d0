// The lazy redraw of the scene views.  Edits only add to a view's invalid
// region; the idle tasks draw one out-of-date view per call into its
// offscreen picture by the path of its drawing mode and copy the result
// into the window.  A long drawing yields through VwYieldCheck and shows a
// status-bar progress once it has lasted 60 ms.
//
// Drawing answers: VwRedrawView 0, 1 (another drawing runs), 0x60000
// (stopped by Esc); the paths 0 done, 1 stopped, 2 failed.
#pragma once

#include <cstdint>

#include "mac/appstate.h"
#include "mac/mactypes.h"
#include "render/driver.h"

struct GrafPort;
struct View3D;

enum : int32_t {
  kVwDrawDone = 0,
  kVwDrawStopped = 1,
  kVwDrawFailed = 2,
  kVwUserStopped = 0x60000,
  kVwTxtProgress = 277,     // @text 277: the status text before the view's title
  kVwTxtDrawFailed = 61635, // @text 61635: a drawing failed
  kVwBusyCursorSet = 2050,
  kVwPlaybackNoMemory = -108,
};

// The yield check answers: 1 go on, 3 stop.
enum : int32_t { kVwYieldGoOn = 1, kVwYieldStop = 3 };

// Mode bits of the drawing beyond those named in mac/appstate.h.
enum : uint32_t {
  // Playback or a render job runs: the same bit as MODE_RENDER_JOB.
  kVwModePlayback = MODE_RENDER_JOB,
  kVwModeNoLiveCopy = 0x10000,
  kVwModeNoStatusProgress = 0x100000,
};

// The render quality code of a drawing mode (0..6); 0 for another value.
int16_t VwModeQuality(int32_t mode);
// The drawing options of the view: cleared, then filled from its flags
// and its mode; a one-bit offscreen (depth 1) asks for single-colour
// edges.
void VwFillDrawOptions(const View3D* view, int16_t offscreenDepth, RenderSettings* out);

// Draws at most one out-of-date view (modes tried 1, 0, 2, 3, 4, 5, 6);
// *redrawn 1 when one was drawn.  0 or the drawing's answer.
int32_t VwRefreshDirtyView(int32_t* redrawn);
// Marks the whole window of every drawable view for repainting.
void VwRefreshDirtyViews();
int32_t VwRedrawView(View3D* view);
// Every view with a window drawn whole (the program's redraw of every
// view); the first failure is the answer.  `current` (or null) is a view
// whose finished picture is still the scene's: it keeps its picture and
// window and is only made the drawing context, as its drawing would leave
// it.
int32_t VwRedrawAllViews(View3D* current);
// The view's offscreen already holds a finished drawing (a frame drawn by a
// render worker): it goes onto the window with the view's frame, as after
// VwRedrawView's own drawing; 0, or kVwDrawFailed when it could not be
// copied.  With `stopped` the drawing counts as stopped at a yield check
// instead: 0x60000 after an Esc (the view falls back from modes 2-6 to
// mode 0), else 0.
int32_t VwShowDrawnView(View3D* view, int32_t stopped);
// Puts the view's camera, slot and mapping in place as the current
// drawing context (the wireframe camera the picks and placements use).
void VwMakeViewCurrent(View3D* view);
// 1 when the last VwRedrawView failed (it answers 0 after reporting it).
int32_t VwLastDrawFailed();
int32_t VwDrawByMode(View3D* view);
int32_t VwRenderOnePass(View3D* view, RenderSettings* options);
// The ray-traced view: on the program's windows one run of the tracer a
// call, the picture kept between calls (kVwDrawStopped while it is not
// done; the view stays out of date and the idle redraw goes on with it);
// a render's frame is traced whole.
int32_t VwRenderPerPixel(View3D* view);
// 1 while a traced picture of the view is part done between two runs.
int32_t VwTracePending(const View3D* view);
// Drops the part-done picture of the view (any view's for null): the view
// goes away or its picture no longer counts.
void VwForgetPendingTrace(const View3D* view);
// The tracer's runs so far (tests count them).
uint32_t VwTraceSlices();
int32_t VwYieldCheck();
// The redraw during playback: the scene as edges, each object in its
// wireframe colour (or one colour against the background), into the
// offscreen, then the drawable rectangle onto the window.  0, -108 out of
// memory, 0x60000 stopped, or the offscreen or copy error.
int32_t VwRedrawPlayback(View3D* view);
// Frees the box mesh the playback redraw keeps (shut-down, tests).
void VwReleasePlaybackMesh();
// Repaints the window from the offscreen picture.  0 or the offscreen
// error.
OSErr VwPaintFromOffscreen(View3D* view);

// --- Status-bar progress ----------------------------------------------------
void VwProgressBegin(View3D* view);
void VwProgressUpdate(float fraction);
void VwProgressSetSpan(float offset, float scale);
void VwProgressEnd();
void VwProgressRepost();
// The current value of the running progress; -1 without one (tests).
float VwProgressValue();
// 1 while a progress record exists and is marked shown.
int32_t VwProgressShown();
// 1 while a shown progress belongs to the window.
int32_t VwProgressShownFor(const GrafPort* window);
