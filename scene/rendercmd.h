// The render command: a frame range of the current scene rendered frame by
// frame into the render view and the render output (a movie), with the
// frame loop, the per-frame step and the reporting of render errors.
#pragma once

#include <cstdint>

#include "render/driver.h"

class CFile;
struct View3D;

// Status codes of the render command and the play commands.
enum : int32_t {
  kRenderBadRate = 0x30000,  // a frame rate of 0 or less
  kRenderFailed = 0x50000,
};

// Mode bits the frame loop and real-time play set and clear.
enum : uint32_t {
  kModeSlowFrame = 0x100,   // the last frame took more than 300 ms
  kModeFramesDone = 0x1000, // cleared while frames are made
};

// The render settings of the current document, as the render command uses
// them.
struct MovRenderSettings {
  int32_t width, height;   // output size before the clamps
  int16_t mode;            // the view's drawing mode (6: ray traced)
  int16_t antialias;       // antialiasing mode 0..3 (view flag bits 28-29)
  int16_t depth;           // the output depth
  int16_t framesPerSecond;
  float start1, end1;      // first pair: the whole animation
  float start2, end2;      // second pair: the time line's range
  int32_t qualityCode;
  int32_t flagB;
  int32_t outputKind;      // 4: the movie
  float outputScale;
  // The render range of range mode 4 (the document's own start and end);
  // the render command replaces it by the range mode's range.
  float rangeStart, rangeEnd;
  // The scene-range option: the second pair is rendered whatever the
  // range mode.
  int16_t sceneRange;
  // The document's output settings name the range themselves (neither the
  // whole animation nor the scene range is chosen: a custom range):
  // rangeStart and rangeEnd are rendered whatever the range mode.
  int16_t ownRange;
  int16_t left, top;       // the output position (the preview window's place)
  unsigned char viewName[32];  // the 3D view to render (empty: the main view)
  // The render options copied into the view's flag word: antialias (the
  // level), viewSwitchA, showAll; in mode 6 viewSwitchB, reflectionRays,
  // transparencyRays, rayDepth and spareCount; in the other modes
  // brightnessWire and spare22 (the drawing's option at bit 30).
  RenderSettings options;
};

// Copies the render options into the view's flag word: the antialiasing
// mode into bits 28-29, viewSwitchA into 14, showAll into 17; mode 6: the
// three ray switches into 10-12, ray depth and second count into the view
// record, the level into 20-23; other modes: brightnessWire into 16,
// spare22 into 30, the level into 24-27.  Other bits stay as they are.
void MovApplyRenderOptions(View3D* view, const MovRenderSettings& settings);

// The output size clamped to 4..2000 pixels, each rounded down to a
// multiple of 4.
void MovClampOutputSize(int32_t* width, int32_t* height);

// The render range by the range mode: 1 the current time to the animation
// end, 2 from 0 to the animation end, 3 the scene start and end, 4 the
// custom range; another mode leaves both outputs as they are.
void MovGetFrameRange(float* start, float* end);

// Renders into `path` (null with no archive: the movie file dialog asks),
// or raw into `archive` with `extraBytes` after the frames.  0 when done or
// stopped with Esc (the movie holds the frames done; MovErrorClass says
// what the movie writer met), 0x30000 for a frame rate of 0 or less
// (nothing changed), or the failure that ended the render.
int32_t MovRender(const char* path, CFile* archive, int32_t extraBytes);
// MovRender(path, no archive, 0) for the movie a file of the scene holds
// (the document's save, a library item): the frames are the file's, not a
// move of the user's, so the scene is left at the time it was at.
int32_t MovRenderKeepingTime(const char* path);

// The frame loop over the range at the engine's frame rate, frame i at
// start + i / fps: 0, 0x60000 when the user stopped it, or the first
// failure.
int32_t MovRenderFrames();
// One frame at the current time: 0x60000 outside the frame loop.
int32_t MovRenderFrame();
// Redraws the view; the redraw's status (a failed redraw is not a frame).
int32_t MovDrawFrame(View3D* view);
// The first camera view of the engine's list, else the list's first view
// (null without views): the view a program without the scene frame renders.
View3D* MovCameraViewOrFirst();
// The render's main view: gRenderHooks.mainView's answer (the main frame's
// first pane, else the program's MovCameraViewOrFirst()); unset,
// MovCameraViewOrFirst().
View3D* MovMainView();
// The view the frame loop draws: with the main frame, the current view
// (the head of the list; the frame's render command asks first whether to
// make the main view current), without it MovCameraViewOrFirst().
View3D* MovFramesView();
// The view a running render draws (null outside one).
View3D* MovGetRenderView();
void MovSetRenderView(View3D* view);

// Reports a failed play or render command: item slot + 1 of string list
// 7060 with the status; a beep when that cannot be done.
void MovReportError(int32_t slot, int32_t status);

// The movie content choice override for the next render (-1: none).
void MovSetContentOverride(int32_t choice);
int32_t MovGetContentOverride();

// The render settings the command takes without a settings hook: the
// application's current render block, the movie settings and the engine's
// frame rate.  1; 0 without a record to fill.
int32_t MovDefaultRenderSettings(MovRenderSettings* out);
