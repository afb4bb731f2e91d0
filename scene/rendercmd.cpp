#include "scene/rendercmd.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/colour.h"
#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/errors.h"
#include "mac/files.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/fileapi.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/eventloop.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/playback.h"
#include "scene/prefs.h"
#include "scene/renderhooks.h"
#include "scene/renderout.h"
#include "scene/rendersetup.h"
#include "scene/renderworkers.h"

namespace {

View3D* gRenderView = nullptr;
int32_t gContentOverride = -1;

enum : int16_t { kErrorList = 7060 };
enum : int32_t { kEventTimeChanged = 18, kSlowFrameMs = 300 };

int32_t BroadcastTime(float t) { return EngBroadcast(kEventTimeChanged, &t); }

void ShowProgress(float t, float end) {
  if (gRenderHooks.showProgress) gRenderHooks.showProgress(t, end);
}

// Without the document layer the settings come from the application's
// current render block (the working output settings: size, position, mode,
// antialiasing, depth, the named view and the render options), the movie
// settings and the engine.
int32_t DefaultRenderSettings(MovRenderSettings* s) {
  ViewRenderBlock block;
  RsGetCurrentBlock(&block);
  s->width = (int32_t)block.rect[3] - block.rect[1];
  s->height = (int32_t)block.rect[2] - block.rect[0];
  s->top = block.rect[0];
  s->left = block.rect[1];
  s->mode = block.outputMode;
  s->antialias = block.antialiasMode;
  s->depth = block.depth;
  s->framesPerSecond = EngGetFrameRate();
  s->start1 = 0.0f;
  s->end1 = EngGetAnimationEnd();
  s->start2 = MovGetStartTime();
  s->end2 = MovGetEndTime();
  s->qualityCode = MovGetQualityCode();
  s->flagB = MovGetFlagB();
  s->outputKind = MovGetOutputKind();
  s->outputScale = 1.0f;
  s->rangeStart = MovGetCustomStart();
  s->rangeEnd = MovGetCustomEnd();
  s->sceneRange = block.word112 ? 1 : 0;
  std::memcpy(s->viewName, block.name, sizeof s->viewName);
  s->options = block.settings;
  return 1;
}

// The view the settings name; a missing or unknown name gives the main
// view, and without one the engine's first view.
View3D* NamedView(const MovRenderSettings& s, View3D* mainView) {
  View3D* view = nullptr;
  if (s.viewName[0]) {
    Str255 name;
    uint8_t n = s.viewName[0] > 31 ? 31 : s.viewName[0];
    name[0] = n;
    std::memcpy(name + 1, s.viewName + 1, n);
    view = EngFindViewByName(name);
  }
  if (!view) view = mainView;
  if (!view) view = EngGetViewList();
  return view;
}

// The frame loop's frames from `first` on (0, or 1 after the loop drew its
// first frame itself) drawn by worker processes: the view they draw, the
// loop's start and rate (frame i at start + i / fps), and the movie rows of
// the frame taken last when its worker packed them.
struct WorkerLoop {
  View3D* view = nullptr;
  float start = 0.0f;
  int32_t fps = 0;
  int32_t forked = 0;  // the frame whose time was set and told when the workers were forked
  int32_t first = 0;
  size_t pixelBytes = 0;
  const uint8_t* packed = nullptr;
  size_t packedBytes = 0;
  int32_t handedEnd = 0;  // the loop's frame after the last one handed on to the writer thread
};
WorkerLoop gWorkerLoop;
// The frame the loop draws now (-1: none).
int32_t gLoopFrame = -1;
// The frame loop puts the time back where it found it, as the preference
// of that name does (MovRenderKeepingTime sets it).
bool gRenderKeepsTime = false;

// A worker's frame in the shared memory: the bytes of its movie rows (0:
// not packed, the program packs them from the pixels), the offscreen's
// pixels, then the rows, which take at most as many bytes as the pixels.
struct WorkerFrameHead {
  uint64_t packedBytes;
};
constexpr size_t kWorkerPixelsAt = 64;

float FrameTime(float start, int32_t i, int32_t fps) { return (float)((double)start + (double)i / fps); }

// The bytes of an offscreen's pixels (every row whole), 0 for a port a
// worker cannot hand over: none, not lockable, or with a colour table.
size_t FrameBytes(GrafPort* port) {
  if (!port || !port->pixMap || !*port->pixMap || !TbOffscreenLockable(port) || !TbGetPortPixels(port)) return 0;
  if (TbGetPortDepth(port) < 16) return 0;
  const PixMap* pm = *port->pixMap;
  const int32_t rows = pm->bounds.bottom - pm->bounds.top;
  const int32_t rowLongs = TbGetPortRowLongs(port);
  if (rows <= 0 || rowLongs <= 0) return 0;
  return (size_t)rowLongs * 4u * (size_t)rows;
}

// The scene prepared at the current time and the view redrawn under its
// own display settings: the frame, before it goes to the output.
int32_t DrawLoopFrame(View3D* view) {
  // A failed preparation leaves the objects after the failing one where
  // they stood, so the frame would show a wrong scene: it ends the loop.
  EngStatus prepared = EngPrepareScene();
  if (prepared != kEngOK) return prepared;
  // The objects' screen rectangles in the view, which the shaded drawing
  // culls by, are marked for this frame's time: they are of the view's last
  // marking otherwise (only a camera's own view is marked by the
  // preparation), and an object the keys moved would be cut or left out.
  EngRedrawObjectInView(view, EngGetSceneRoot());
  DisplaySettings saved;
  EngGetDisplaySettings(&saved);
  EngSetDisplaySettings(&view->display);
  EngApplyDisplaySettings();
  int32_t r = MovDrawFrame(view);
  EngRestoreDisplaySettings(&saved);
  return r;
}

// Inside a worker: frame first + j of the loop (the time of frame `forked`
// was set and told before the fork), its pixels into `out`.
int32_t WorkerFrame(int32_t j, uint8_t* out, size_t bytes, void*) {
  View3D* view = gWorkerLoop.view;
  if (gWorkerLoop.first + j != gWorkerLoop.forked) {
    const float t = FrameTime(gWorkerLoop.start, gWorkerLoop.first + j, gWorkerLoop.fps);
    EngSetCurrentTime(t);
    const int32_t told = BroadcastTime(t);
    if (told) return told;
  }
  const int32_t r = DrawLoopFrame(view);
  if (r) return r;
  GrafPort* port = view->offscreen[0];
  const size_t pixels = gWorkerLoop.pixelBytes;
  if (FrameBytes(port) != pixels || bytes != kWorkerPixelsAt + 2 * pixels) return kRenderFailed;
  std::memcpy(out + kWorkerPixelsAt, TbGetPortPixels(port), pixels);
  // The movie's rows are made here too, as the loop makes them from this
  // frame, so that the program only writes them.
  WorkerFrameHead head{0};
  RenderOutput* output = nullptr;
  MovGetOutput(&output);
  // Also for a movie frame 0 begins (workers started before it): the
  // program's writer thread writes them, off the program's own way.
  if (MovOutputMayTakePackedFrames(output)) {
    RECT frame{view->rect.left, view->rect.top, view->rect.right, view->rect.bottom};
    head.packedBytes = MovPackOutputFrame(port, output, &frame, out + kWorkerPixelsAt + pixels, pixels);
  }
  std::memcpy(out, &head, sizeof head);
  return 0;
}

// The time of the last loop's frame 0 drawn in the program, with the view
// it was drawn in, its flags, drawing mode and size: a movie of the same
// view drawn the same way again (a user making a movie over) takes about
// as long a frame, so its workers need not wait for its frame 0.
struct FrameCost {
  View3D* view = nullptr;
  uint32_t flags = 0;
  int32_t mode = 0;
  MacRect rect{};
  DWORD ms = 0;
};
FrameCost gLastFrame0;

FrameCost CostOf(View3D* view, DWORD ms) { return FrameCost{view, view->flags, EngViewDrawMode(view), view->rect, ms}; }

// The time frame 0 took when its view was last drawn as `now` says; 0 when
// unknown.
DWORD KnownFrame0Ms(const FrameCost& now) {
  const FrameCost& last = gLastFrame0;
  const bool same = now.view && now.view == last.view && now.flags == last.flags && now.mode == last.mode &&
                    std::memcmp(&now.rect, &last.rect, sizeof now.rect) == 0;
  return same ? last.ms : 0;
}

// Starts the workers for frames first..frames-1 of the loop.  `frameMs` is
// frame 0's time: drawn just now (`forked` 1), or its time when the view was
// last drawn so (`forked` 0; 0 when unknown).  From frame 0 the workers
// start when the view's offscreen can be made at the output size beforehand
// (its bytes size the shared frames), so that no frame is drawn while the
// workers wait; a forced count starts them whatever the time.
//
// Below this much drawing for them (a frame's time times their frames) the
// workers' start costs about what they save, so the loop draws the frames
// itself: the forks (about a millisecond each, on the program's thread) and
// each worker's first frame (kWorkerWarmMs) against what the program no
// longer draws.  A light 640 x 480 frame (about 1.2 ms) on eight CPUs gains
// from some 40 frames on (some 50 ms of drawing), while 15 such frames take
// two to three times as long with workers as alone.
constexpr DWORD kWorkersWorthMs = 50;
// A worker's first frame takes this much longer than the frames after it
// (some 10-18 ms for eight workers at 640 x 480: about 1,950 page faults,
// the copies of the program's memory it writes and the first use of its
// slot, against some 450 in its later frames).  Workers whose frame 0 is
// known to take less leave the first frames that fit into this time to the
// program, which draws them meanwhile instead of waiting (before frame 0, and
// after the program's own frame 0 when the count is the program's choice).
constexpr DWORD kWorkerWarmMs = 12;
// What the program does itself for each frame a worker drew, one frame after
// another, per MB of the frame's pixels: the copy out of the shared memory and
// the show on the loop's thread, and beside it the movie's write on the writer
// thread (about 0.45 ms for a 640 x 480 frame of 1.2 MB; the file system's
// cache takes some 2 GB/s, on one thread at a time).  The frames come at
// most that fast, so workers beyond the frame's time over it, and one more
// for a frame in flight, only add forks and copies of the program's memory.
constexpr uint64_t kProgramUsPerFrameMB = 400;

// The worker count the program chooses (the count not set): enough to keep
// the program's share busy, at most one a CPU (MovRenderWorkerCount).
int32_t ChosenWorkers(DWORD frameMs, size_t pixelBytes, int32_t cpus) {
  const uint64_t programUs = std::max<uint64_t>(1, (uint64_t)pixelBytes * kProgramUsPerFrameMB >> 20);
  const uint64_t n = ((uint64_t)frameMs * 1000 + programUs - 1) / programUs + 1;
  return (int32_t)std::clamp<uint64_t>(n, 2, (uint64_t)std::max(cpus, 2));
}

bool StartWorkers(View3D* view, float start, int32_t fps, int32_t frames, int32_t forked, DWORD frameMs) {
  // Only a view layer that can show a frame drawn elsewhere as its own
  // redraw shows it lets the frames leave the program.
  if (frames - forked < 2 || !view || !TbTestModeFlags(MODE_RENDER_JOB) || !gRenderHooks.showWorkerFrame) return false;
  const bool forced = MovRenderWorkerCountForced();
  if (!forced && (uint64_t)frameMs * (uint64_t)(frames - forked) < kWorkersWorthMs) return false;
  const int32_t cpus = MovRenderWorkerCount();
  if (cpus < 2) return false;
  if (forked == 0 && (!gRenderHooks.readyOffscreen || gRenderHooks.readyOffscreen(view) != 0)) return false;
  const size_t bytes = FrameBytes(view->offscreen[0]);
  if (!bytes) return false;
  const int32_t workers = forced ? cpus : ChosenWorkers(frameMs, bytes, cpus);
  int32_t first = forked;
  // (A set count forked after frame 0 gives every later frame to the workers.)
  if (frameMs > 0 && (forked == 0 || !forced)) first = std::min(forked + (int32_t)(kWorkerWarmMs / frameMs), frames - 2);
  gWorkerLoop = WorkerLoop{view, start, fps, forked, first, bytes, nullptr, 0, first};
  return MovStartFrameWorkers(workers, frames - first, kWorkerPixelsAt + 2 * bytes, WorkerFrame, nullptr);
}

// The check made while a frame is awaited, as a drawing's yield check makes
// it: a stop (Esc, or one latched before) ends the wait; another answer of
// the idle work does not, so no frame is ever left undrawn for it.
int32_t WaitCheck() {
  const int32_t s = AppCheckCancel();
  return s && TbTestModeFlags(MODE_CANCELLED) ? s : 0;
}

// The next frame of the loop from its worker into the view's offscreen,
// shown as the view's own redraw shows a finished drawing: true with the
// redraw's answer, false when the program must draw it itself (no workers,
// another view or time, a worker failed or ended: the workers are then
// stopped and a failure is met here as the program meets it).
bool TakeWorkerFrame(View3D* view, int32_t* answer) {
  gWorkerLoop.packed = nullptr;
  if (MovInFrameWorker() || !MovFrameWorkersRunning()) return false;
  // The frames before the workers' first are the program's own.
  if (gLoopFrame >= 0 && gLoopFrame < gWorkerLoop.first) return false;
  GrafPort* port = view->offscreen[0];
  const size_t bytes = FrameBytes(port);
  if (view != gWorkerLoop.view || bytes != gWorkerLoop.pixelBytes ||
      EngGetCurrentTime() != FrameTime(gWorkerLoop.start, gWorkerLoop.first + MovNextWorkerFrame(), gWorkerLoop.fps)) {
    MovStopFrameWorkers();
    return false;
  }
  int32_t status = 0;
  const uint8_t* frame = nullptr;
  const MovWorkerTake took = MovTakeWorkerFrame(&frame, WaitCheck, &status);
  if (took == kMovWorkerGone) return false;
  if (took == kMovWorkerFrame && (status != 0 || !frame)) {
    MovStopFrameWorkers();
    return false;
  }
  WorkerFrameHead head{0};
  if (frame) {
    std::memcpy(&head, frame, sizeof head);
    std::memcpy(TbGetPortPixels(port), frame + kWorkerPixelsAt, bytes);
  }
  const int32_t stopped = took == kMovWorkerStopped ? 1 : 0;
  if (!gRenderHooks.showWorkerFrame) {
    MovStopFrameWorkers();
    if (!stopped) return false;
    *answer = status;
    return true;
  }
  const int32_t shown = gRenderHooks.showWorkerFrame(view, stopped);
  if (shown != 0 && !stopped) {
    MovStopFrameWorkers();
    return false;
  }
  if (!stopped && shown == 0 && head.packedBytes > 0 && head.packedBytes <= bytes) {
    gWorkerLoop.packed = frame + kWorkerPixelsAt + bytes;
    gWorkerLoop.packedBytes = (size_t)head.packedBytes;
  }
  *answer = shown;
  return true;
}

// The movie rows of the frame just taken from its worker (null: none),
// given out once.
const uint8_t* TakePackedFrame(size_t* bytes) {
  const uint8_t* rows = gWorkerLoop.packed;
  *bytes = gWorkerLoop.packedBytes;
  gWorkerLoop.packed = nullptr;
  return rows;
}

// The movie's write of packed rows on the workers' writer thread.
int32_t WriteRows(const uint8_t* rows, size_t bytes, void* output) {
  return MovWritePackedRows(static_cast<RenderOutput*>(output), rows, bytes);
}

// A write on the writer thread that failed (frame f of the loop; the
// frames after it were not written), met as the loop meets a failed write
// of its own: the loop ends with its status at frame f's time (told again:
// the frames after it were told meanwhile), the view, which shows a later
// frame, to be drawn again at that time, and the output's frame count that
// of the frames written.  `wait`: after every frame handed on was written;
// else only when one failed so far.  0 or the failure.
int32_t MeetWriteFailure(bool wait) {
  int32_t index = 0;
  const int32_t failed = MovHandedFrameFailure(wait, &index);
  if (!failed) return 0;
  const int32_t f = gWorkerLoop.first + index;
  RenderOutput* output = nullptr;
  MovGetOutput(&output);
  if (output) output->currentFrame -= gWorkerLoop.handedEnd - f;
  const float t = FrameTime(gWorkerLoop.start, f, gWorkerLoop.fps);
  EngSetCurrentTime(t);
  BroadcastTime(t);
  if (gWorkerLoop.view) EngInvalidateView(gWorkerLoop.view);
  return failed;
}

// The frame just taken from its worker, its rows handed on to the writer
// thread (counted now: the loop's next frames do not wait for the write).
// False when the rows are the loop's to write.
bool HandOnRows(RenderOutput* output, const uint8_t* rows, size_t bytes) {
  if (!MovHandOnTakenFrame(rows, bytes, WriteRows, output)) return false;
  gWorkerLoop.handedEnd = gWorkerLoop.first + MovNextWorkerFrame();
  ++output->currentFrame;
  return true;
}

// The picture the loop's last frame left in its view: the view's record
// as it was drawn, the time and the scene's change count then.  While all
// three still hold and nothing invalidated the view since, its picture and
// window are what drawing it again would give.
struct LoopPicture {
  View3D* view = nullptr;
  unsigned char record[sizeof(View3D)];
  float time = 0.0f;
  uint32_t changes = 0;
};
LoopPicture gLoopPicture;

void NoteLoopPicture(View3D* view) {
  gLoopPicture.view = view;
  std::memcpy(gLoopPicture.record, view, sizeof(View3D));
  gLoopPicture.time = EngGetCurrentTime();
  gLoopPicture.changes = EngSceneChangeCount();
}

// The view whose picture is still that of the scene at the current time
// (null: none), for the redraw after the loop to keep.
View3D* CurrentLoopPicture() {
  View3D* view = gLoopPicture.view;
  gLoopPicture.view = nullptr;
  if (!view || gLoopPicture.changes != EngSceneChangeCount() || gLoopPicture.time != EngGetCurrentTime()) return nullptr;
  bool listed = false;
  for (View3D* v = EngGetViewList(); v && !listed; v = EngViewNext(v)) listed = v == view;
  if (!listed || !view->invalid || !EmptyRgn(view->invalid)) return nullptr;
  return std::memcmp(gLoopPicture.record, view, sizeof(View3D)) == 0 ? view : nullptr;
}


// The render draws with the title strips switched off, so the views drawn
// meanwhile (the redraw after the frames) had their pictures copied over
// the rows a strip and its name reach into, and got no strip.  Once the
// strips are back every view's window is painted again.
void RepaintViewWindows() {
  GrafPort* former = TbCurrentPort();
  for (View3D* v = EngGetViewList(); v; v = v->next) {
    if (!v->port || !v->port->window) continue;
    SetPort(v->port);
    InvalRect(&v->port->portRect);
  }
  SetPort(former);
}

// Unset: the whole range (the movie hook's own unset answer only says "frames").
int32_t ContentChoice() { return gMovieHooks.movieContentChoice ? gMovieHooks.movieContentChoice() : 2; }

}  // namespace

void MovApplyRenderOptions(View3D* view, const MovRenderSettings& s) {
  if (!view) return;
  const RenderSettings& o = s.options;
  uint32_t f = view->flags;
  auto put = [&f](uint32_t bit, int32_t on) { f = on ? (f | bit) : (f & ~bit); };
  f = (f & ~(3u << kViewAntialiasModeShift)) | (((uint32_t)s.antialias & 3u) << kViewAntialiasModeShift);
  put(kViewSwitchA, o.viewSwitchA);
  put(kViewShowAll, o.showAll);
  const uint32_t level = (uint32_t)o.antialias & 0xFu;
  if (s.mode == 6) {
    put(kViewSwitchB, o.viewSwitchB);
    put(kViewReflectionRays, o.reflectionRays);
    put(kViewTransparencyRays, o.transparencyRays);
    view->rayDepth = o.rayDepth;
    view->rayCount2 = o.spareCount;
    // The ray-traced level is also kept in bits 20-23, as stored files
    // have it; the drawing reads bits 24-27 in every mode.
    f = (f & ~(0xFu << kViewAntialias2Shift)) | (level << kViewAntialias2Shift);
  } else {
    put(kViewBrightnessWire, o.brightnessWire);
    put(kViewRenderOption, o.spare22);
  }
  f = (f & ~(0xFu << kViewAntialiasShift)) | (level << kViewAntialiasShift);
  view->flags = f;
}

void MovClampOutputSize(int32_t* width, int32_t* height) {
  for (int32_t* v : {width, height}) {
    if (!v) continue;
    int32_t x = *v < 4 ? 4 : (*v > 2000 ? 2000 : *v);
    *v = x & ~3;
  }
}

void MovGetFrameRange(float* start, float* end) {
  switch (MovGetRangeMode()) {
    case 1:
      *start = EngGetCurrentTime();
      *end = EngGetAnimationEnd();
      break;
    case 2:
      *start = 0.0f;
      *end = EngGetAnimationEnd();
      break;
    case 3:
      *start = MovGetStartTime();
      *end = MovGetEndTime();
      break;
    case 4:
      *start = MovGetCustomStart();
      *end = MovGetCustomEnd();
      break;
    default:
      break;
  }
}

View3D* MovGetRenderView() { return gRenderView; }
void MovSetRenderView(View3D* view) { gRenderView = view; }

View3D* MovCameraViewOrFirst() {
  View3D* head = EngGetViewList();
  for (View3D* v = head; v; v = EngViewNext(v))
    if (v->kind == kViewKindCamera) return v;
  return head;
}

View3D* MovMainView() { return gRenderHooks.mainView ? gRenderHooks.mainView() : MovCameraViewOrFirst(); }

View3D* MovFramesView() {
  // Without the frame (a render from a script or the command line: no view
  // is shown, no view was made current by the user) the head of the list
  // is only the view current when the scene was saved, often the top or a
  // side view; the user renders the camera's.
  const bool framed = gRenderHooks.hasMainFrame && gRenderHooks.hasMainFrame();
  return framed ? EngGetViewList() : MovCameraViewOrFirst();
}
void MovSetContentOverride(int32_t choice) { gContentOverride = choice; }
int32_t MovGetContentOverride() { return gContentOverride; }

int32_t MovDrawFrame(View3D* view) {
  if (!view) return kVwRedrawFailed;
  DWORD began = GetTickCount();
  EngInvalidateView(view);
  int32_t r = 0;
  if (!TakeWorkerFrame(view, &r)) r = gRenderHooks.redrawView ? gRenderHooks.redrawView(view) : kVwRedrawFailed;
  TbSetModeFlags(kModeSlowFrame, GetTickCount() - began > (DWORD)kSlowFrameMs);
  return r;
}

int32_t MovRenderFrame() {
  if (!TbTestModeFlags(MODE_RENDERING)) return kStatusUserStop;
  View3D* view = EngGetViewList();
  if (TbTestModeFlags(MODE_RENDER_JOB) && gRenderView) view = gRenderView;
  if (!view) return kVwRedrawFailed;
  int32_t r = DrawLoopFrame(view);
  // A frame whose drawing failed never reaches the movie.
  if (r) return r;
  NoteLoopPicture(view);
  if (TbTestModeFlags(MODE_RENDER_JOB)) {
    RenderOutput* output = nullptr;
    MovGetOutput(&output);
    size_t packedBytes = 0;
    const uint8_t* packed = TakePackedFrame(&packedBytes);
    const bool rows = packed && MovOutputTakesPackedFrames(output);
    if (rows && HandOnRows(output, packed, packedBytes)) return MeetWriteFailure(false);
    // The frames handed on are written before this one.
    if (const int32_t failed = MeetWriteFailure(true)) return failed;
    if (rows) return MovOutputPackedFrame(output, packed, packedBytes);
    RECT frame{view->rect.left, view->rect.top, view->rect.right, view->rect.bottom};
    GrafPort* port = view->offscreen[0] ? view->offscreen[0] : view->port;
    return MovOutputFrame(port, output, &frame, nullptr);
  }
  return 0;
}

int32_t MovRenderFrames() {
  if (!EngGetSceneRoot()) {
    MovRenderMenu(8);
    return 0;
  }
  if (gMovieHooks.clearMenusDirty) gMovieHooks.clearMenusDirty();
  float start = 0.0f, end = 0.0f;
  MovGetFrameRange(&start, &end);
  int32_t fps = EngGetFrameRate();
  bool keepTime = PrefsGetFlag20000() != 0 || gRenderKeepsTime;
  float remembered = EngGetCurrentTime();

  int32_t status = 0;
  bool looped = false;
  if (fps <= 0) {
    status = kRenderBadRate;
  } else {
    EngSetCurrentTime(start);
    if (gRenderHooks.openProgress) gRenderHooks.openProgress();
    status = BroadcastTime(start);
    ShowProgress(start, end);
  }
  if (status == 0) {
    looped = true;
    TbSetModeFlags(MODE_RENDERING, 1);
    TbSetModeFlags((uint32_t)MODE_CANCELLED | (uint32_t)kModeFramesDone, 0);
    gRenderView = MovFramesView();
    View3D* const drawn = gRenderView;
    const int32_t drawnMode = drawn ? EngViewDrawMode(drawn) : 0;
    gLoopPicture.view = nullptr;
    // Frame i at start + i / fps: the count is fixed before the loop, so
    // the last frame does not depend on how the steps add up.
    int32_t frames = MovFrameCount(start, end, fps);
    // The renderer's sample buffers serve every frame of the loop and the
    // redraw after it (the render view keeps the output size until the
    // command ends): one set made, each frame clearing only what the one
    // before it wrote.
    RndHoldBuffers();
    // The frames are drawn by worker processes when there are CPUs for
    // them: from frame 0 when their number is set or the view's last frame
    // 0 says they are worth their start, else from the second frame on,
    // once the first one's time says so.  This loop stays as it is and
    // takes each frame in its turn (see renderworkers.h).
    FrameCost frame0 = gRenderView ? CostOf(gRenderView, 0) : FrameCost{};
    const bool early = StartWorkers(gRenderView, start, fps, frames, 0, KnownFrame0Ms(frame0));
    DWORD firstMs = 0;
    for (int32_t i = 0; i < frames && status == 0;) {
      status = AppCheckCancel();
      if (status) break;
      const DWORD began = GetTickCount();
      gLoopFrame = i;
      status = MovRenderFrame();
      gLoopFrame = -1;
      if (i == 0 && !early) {
        firstMs = GetTickCount() - began;
        frame0.ms = firstMs;
        if (status == 0 && frame0.view) gLastFrame0 = frame0;
      }
      if (status) break;
      ++i;
      float t = (float)((double)start + (double)i / fps);
      EngSetCurrentTime(t);
      ShowProgress(t, end);
      status = BroadcastTime(t);
      if (i == 1 && status == 0 && !early) StartWorkers(gRenderView, start, fps, frames, 1, firstMs);
    }
    // The box goes as soon as the last frame is drawn or the user stopped
    // the render: what follows (the workers' last writes, the views drawn
    // again, slow in a ray-traced view) is no longer the render's progress,
    // and a box left standing after Esc reads as a render still running.
    if (gRenderHooks.closeProgress) gRenderHooks.closeProgress();
    // Every frame handed on is written before the loop ends, also after a
    // stop; a failed write among them ends it as the loop's own would have.
    if (const int32_t failed = MeetWriteFailure(true)) status = failed;
    MovStopFrameWorkers();
    TbSetModeFlags(kModeSlowFrame, 1);
    TbSetModeFlags(MODE_RENDERING, 0);
    TbSetModeFlags(kModeFramesDone, 1);
    // An Esc that stopped a frame while it was drawn switched the view to
    // wireframe, as it does for a redraw the user stops; here it stopped the
    // render, not the view's own drawing, so the view gets the mode back
    // and is drawn again in it.
    const bool userStopped = status == kStatusUserStop || TbTestModeFlags(MODE_CANCELLED);
    if (drawn && userStopped && EngViewDrawMode(drawn) != drawnMode) {
      EngSetViewDrawMode(drawn, drawnMode);
      EngInvalidateView(drawn);
    }
  }
  if (looped && (status == 0 || status == kStatusUserStop)) {
    // The views end up drawn at the time the loop leaves, also after an
    // Esc: the latched stop is lifted for this redraw and put back.  The
    // redraw is called directly: as play command 10 a render job would
    // refuse it with a beep.  The view of a loop that ended normally keeps
    // its last frame when that is still the scene at this time (a new
    // drawing would give the same picture: half of a one-frame render).
    uint32_t latched = AppLiftCancelLatch();
    const bool finished = status == 0;
    int32_t r = 0;
    if (keepTime) {
      EngSetCurrentTime(remembered);
      r = PlayRedrawAllViews(finished ? CurrentLoopPicture() : nullptr);
      int32_t b = BroadcastTime(remembered);
      if (!r) r = b;
    } else {
      if (EngGetCurrentTime() > end) {
        EngSetCurrentTime(end);
        r = BroadcastTime(end);
      }
      int32_t d = PlayRedrawAllViews(finished ? CurrentLoopPicture() : nullptr);
      if (!r) r = d;
    }
    AppRestoreCancelLatch(latched);
    if (r) status = r;
  }
  // The buffers stay for the next render (the idle tasks give them back
  // once none came for a while).
  if (looped) RndParkBuffers();
  if (fps > 0 && gRenderHooks.closeProgress) gRenderHooks.closeProgress();
  if (gMovieHooks.setMenusDirty) gMovieHooks.setMenusDirty();
  bool stopped = TbTestModeFlags(MODE_CANCELLED) != 0;
  MovRenderMenu(8);
  return stopped && (status == 0 || status == kStatusUserStop) ? kStatusUserStop : status;
}

void MovReportError(int32_t slot, int32_t status) {
  Str255 message;
  message[0] = 0;
  GetIndString(message, kErrorList, (int16_t)(slot + 1));
  if (message[0] == 0 || TbReportError(message, (OSErr)status) != 0) SysBeep(1);
}

int32_t MovRender(const char* path, CFile* archive, int32_t extraBytes) {
  MovErrorClass = kMovErrNone;
  // The views' title strips (preference bit 0x80000) are off while the
  // frames are drawn; they go off once the output file is known, so the
  // views painted again under the file dialog keep them.
  const uint32_t savedBit = PrefsGetOptions() & 0x80000u;
  bool stripsOff = false;
  MovExportMode = 0;
  TbSetEnvFlags(ENV_MOVIES, 1);
  RenderOutput* output = nullptr;
  MovGetOutput(&output);
  auto finish = [&](int32_t status) {
    if (stripsOff) {
      PrefsSetOptions((PrefsGetOptions() & ~0x80000u) | savedBit);
      if (savedBit) RepaintViewWindows();
    }
    MovExportMode = 0;
    return status;
  };

  if (TbTestModeFlags(MODE_RENDER_JOB)) {
    int32_t status = 0;
    if (gRenderHooks.confirmStopRender && gRenderHooks.confirmStopRender()) {
      status = PlayDoCommand(4, 0);
      if (MovCloseOutput(output) == 0) status = 0;
      TbSetModeFlags(MODE_RENDER_JOB, 0);
    }
    return finish(status);
  }

  // The document's state goes into its record before its settings are
  // read.
  DocSaveState();
  MovRenderSettings s{};
  int32_t got = gRenderHooks.fetchRenderSettings ? gRenderHooks.fetchRenderSettings(&s) : DefaultRenderSettings(&s);
  if (!got) return finish(0);
  // A rate of 0 or less would divide by zero in the movie headers and never
  // end the loop: refused before anything changes.
  if (s.framesPerSecond <= 0) return finish(kRenderBadRate);

  // The render range by the range mode (mode 4: the document's own range);
  // the scene-range option renders the second pair whatever the mode.
  float start = 0, end = 0;
  auto takeRange = [&] {
    start = s.rangeStart;
    end = s.rangeEnd;
    if (!s.ownRange) switch (MovGetRangeMode()) {
      case 1: start = EngGetCurrentTime(); end = s.end1; break;
      case 2: start = s.start1; end = s.end1; break;
      case 3: start = s.start2; end = s.end2; break;
      default: break;
    }
    if (s.sceneRange) {
      start = s.start2;
      end = s.end2;
    }
  };
  takeRange();

  // The output file.
  bool fromDialog = false;
  char chosenPath[1024] = "";
  if (!path && !archive) {
    char* chosen = chosenPath;
    const size_t kChosenSize = sizeof chosenPath;
    if (!MovAskMovieFile(chosen, kChosenSize, &output->file)) return finish(0);
    fromDialog = true;
    const char* name = std::strrchr(chosen, '/');
    const char* dot = std::strrchr(name ? name : chosen, '.');
    char ext[8] = {0};
    for (int i = 0; dot && i < 7 && dot[i]; ++i) ext[i] = (char)((dot[i] >= 'a' && dot[i] <= 'z') ? dot[i] - 32 : dot[i]);
    // A name without an extension is a movie: it gets ".AVI" below.
    if (dot && std::strcmp(ext, ".AVI") != 0) MovExportMode = 1;
  } else if (!path) {
    TbFileSpecSetPath(&output->file, "Archive");
  } else {
    if (gMovieHooks.setDocumentMovieName) gMovieHooks.setDocumentMovieName(path);
    TbFileSpecSetPath(&output->file, path);
  }
  PrefsSetOptions(PrefsGetOptions() & ~0x80000u);
  stripsOff = true;
  // The movie options of the file dialog may have changed the working
  // settings: the render about to run takes them (a rate of 0 or less
  // keeps the settings read before).
  if (fromDialog) {
    MovRenderSettings again{};
    int32_t refetched =
        gRenderHooks.fetchRenderSettings ? gRenderHooks.fetchRenderSettings(&again) : DefaultRenderSettings(&again);
    if (refetched && again.framesPerSecond > 0) {
      s = again;
      takeRange();
    }
  }

  // The main pane's view is the one the preview shows and the frames are
  // drawn at the output size in; the named view takes the render options.
  View3D* mainView = MovMainView();
  View3D* view = NamedView(s, mainView);
  int32_t content = ContentChoice();
  if (fromDialog) {
    content = 2;
  } else if (gContentOverride >= 0) {
    content = gContentOverride;
    gContentOverride = -1;
  }
  // The movie writer reads the same choice for the whole render.
  AviSetRenderContentChoice(content);

  int32_t width = s.width, height = s.height;
  MovClampOutputSize(&width, &height);

  int32_t savedRange = MovGetRangeMode();
  void* previewFrame = nullptr;
  void* previewChild = nullptr;
  bool preview = false;
  // The view the frames are drawn in draws 24 bits deep for the movie; its
  // own depth (flag bits 4-9) comes back afterwards.
  const uint32_t depthMask = 0x3Fu << kViewDepthShift;
  bool depthChanged = false;
  uint32_t savedDepth = 0;
  MacRect savedRect{};
  if (content != 0 && mainView) {
    if (mainView == MovFramesView()) {
      savedDepth = mainView->flags & depthMask;
      mainView->flags = (mainView->flags & ~depthMask) | (24u << kViewDepthShift);
      depthChanged = true;
      if (mainView->port && mainView->offscreen[0])
        TbUpdateOffscreenForPort(mainView->port, &mainView->offscreen[0], 24, 0);
    }
    MovCreatePreviewWindow(&previewFrame, &previewChild, 1);
    preview = true;
    if (previewChild) MovAttachPreview(mainView, previewChild);
    if (gRenderHooks.placePreview)
      gRenderHooks.placePreview(previewFrame, previewChild, mainView, s.left, s.top, width, height);
    EngGetViewRect(mainView, &savedRect);
    if (gRenderHooks.sizeView) {
      gRenderHooks.sizeView(mainView, width, height);
    } else {
      MacRect r{0, 0, (int16_t)height, (int16_t)width};
      EngSetViewRect(mainView, &r);
    }
  }
  // The render options stay in the view after the render.
  if (view) {
    MovApplyRenderOptions(view, s);
    if (view == mainView) EngSetViewDrawMode(view, s.mode);
  }

  // The compression settings travel with the movie settings (nothing reads
  // them back): their defaults and the depth of this render.
  int16_t depth = s.depth;
  if (depth == 32) depth = s.antialias ? 32 : 24;
  else if (depth < 16) depth = 16;
  MovSetCodecType(0x726C6520u);  // "rle "
  MovSetCodecWord(0);
  MovSetSpatialQuality(768);
  MovSetDepth(depth);

  // The movie settings the frame loop reads.
  MovSetQualityCode(s.qualityCode);
  MovSetRangeMode(4);
  MovSetOutputKind(s.outputKind);
  MovSetFlagB(s.flagB);
  MovSetCustomStart(start);
  MovSetCustomEnd(end);
  EngSetFrameRate(s.framesPerSecond);

  // The render output.
  // Names are completed (".AVI" after a name without an extension) for a
  // file chosen in the movie file dialog.  A caller's path is written
  // exactly: the document's save and the library dialogs store their chunk
  // into that same path after the render.
  output->numberedNames = fromDialog ? 1 : 0;
  output->firstFrame = MovFirstFrameNumber(s.framesPerSecond, start);
  if (fromDialog) {
    output->currentFrame = output->firstFrame;
    MovMakeOutputName(output, &output->file);
    const char* completed = TbFileSpecPath(&output->file);
    if (completed && std::strcmp(completed, chosenPath) != 0 && gMovieHooks.setDocumentMovieName)
      gMovieHooks.setDocumentMovieName(completed);
  }
  FloatColor fog;
  EnvGetFogColour(&fog);
  RGBColor background;
  EngColorToRGB16(&background, fog);
  output->background[0] = background.red;
  output->background[1] = background.green;
  output->background[2] = background.blue;
  output->kind = (int16_t)s.outputKind;
  output->antialias = s.antialias;
  output->outputScale = s.outputScale;
  output->framesPerSecond = s.framesPerSecond;
  output->flagB = (uint8_t)(s.flagB & 1);
  output->movie.rawArchive = archive;
  output->movie.extraBytes = extraBytes;
  output->movie.rangeStartSec = (int32_t)start;
  output->movie.rangeEndSec = (int32_t)end;
  output->movie.frameCount = content == 1 ? 1 : MovFrameCount(start, end, s.framesPerSecond);

  int32_t status = 0;
  if (content != 0) {
    status = MovOpenOutput(output);
    if (status == 0) {
      TbSetModeFlags(MODE_RENDER_JOB, 1);
      gRenderView = view;
      if (content == 1) MovSetCustomEnd(start);
      status = PlayDoCommand(2, 0);
      if (content == 1) MovSetCustomEnd(end);
      int32_t closed = MovCloseOutput(output);
      // A stop by the user keeps the frames done and is not a failure; a
      // failed frame or close is reported.
      if (status == kStatusUserStop) status = 0;
      if (status == 0) status = closed;
      TbSetModeFlags(MODE_RENDER_JOB, 0);
      // A movie the writer made and then could not finish (a compressor
      // that refused the format, a frame the disk did not take) is no movie:
      // the file goes, so nothing cut off stands under the chosen name.  A
      // caller's own path is left alone: the document's save and the library
      // dialogs store their chunk into it all the same.
      const bool writerFailed = MovErrorClass == kMovErrFrame || MovErrorClass == kMovErrCompressor;
      if (fromDialog && writerFailed && output->kind == kOutputMovie && !MovExportMode)
        DeleteFileA(TbFileSpecPath(&output->file));
    }
  } else {
    std::memset(&output->movie.frameRect, 0, sizeof output->movie.frameRect);
    output->movie.file = output->file;
    output->movie.framesPerSecond = s.framesPerSecond;
    int32_t begun = AviBeginMovie(nullptr, &output->movie);
    if (begun == 0) status = kRenderFailed;
    int32_t ended = AviEndMovie(&output->movie);
    if (status == 0) status = ended;
  }

  MovSetRangeMode(savedRange);
  if (depthChanged) mainView->flags = (mainView->flags & ~depthMask) | savedDepth;
  if (preview) {
    TbSetModeFlags(MODE_RENDER_JOB, 0);
    if (previewChild) MovAttachPreview(nullptr, previewChild);
    MovDestroyPreviewWindow(previewFrame, previewChild);
    if (gRenderHooks.restoreMainView) gRenderHooks.restoreMainView(mainView);
    else EngSetViewRect(mainView, &savedRect);
  }
  // The view's own depth comes back once it has its own size again, so
  // that no offscreen of the output's size is made for it only to be
  // replaced (the offscreen is made anew or cleared, as before).
  if (depthChanged) {
    int16_t own = (int16_t)(savedDepth >> kViewDepthShift);
    if (mainView->port && mainView->offscreen[0]) TbUpdateOffscreenForPort(mainView->port, &mainView->offscreen[0], own, 0);
  }
  gRenderView = nullptr;
  AviSetRenderContentChoice(-1);
  return finish(status);
}

int32_t MovRenderKeepingTime(const char* path) {
  gRenderKeepsTime = true;
  const int32_t status = MovRender(path, nullptr, 0);
  gRenderKeepsTime = false;
  return status;
}

int32_t MovDefaultRenderSettings(MovRenderSettings* out) { return out ? DefaultRenderSettings(out) : 0; }
