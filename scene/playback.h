// Playback: the play commands and the render menu that reaches them,
// real-time play, frame stepping, Key-and-advance with its step menu, and
// the listener that redraws the views whenever the time changes.
#pragma once

#include <cstdint>

struct View3D;

// Play commands.
enum : int32_t {
  kPlayRenderViews = 1,  // render the range into the views
  kPlayRenderJob = 2,    // the frame loop of a render job
  kPlayRealTime = 3,
  kPlayStop = 4,
  kPlayStepForward = 5,
  kPlayStepBack = 6,
  kPlayKeyAdvance = 7,
  kPlayPrepare = 8,
  kPlayNothing = 9,
  kPlayRedrawAll = 10,
};

// The undo kind of Key-and-advance (Make Keys): item 40 of string list 999.
// Undoing it puts back every object's keys from before the command; the
// time stays where the command moved it.
enum : int16_t { kUndoMakeKeys = 40 };

// Events announced around the play commands.
enum : int32_t {
  kEvtTimeChanged = 18,
  kEvtPlayFrame = 19,    // with the frame's time; -1 when play ended
  kEvtPlayBegin = 21,
  kEvtPlayEnd = 22,
  kEvtRenderBegin = 23,
  kEvtRenderEnd = 24,
  kEvtJobStopped = 26,
};

// Runs a play command; 0, 0x30000 for a frame rate of 0 or less (commands
// 1, 2, 3, 5, 6), 0x60000 when stopped by the user, or a failure.  While a
// render job runs, commands other than 2 and 4 beep and answer 0.
int32_t PlayDoCommand(int32_t command, int32_t argument);
// The render menu; failures other than a stop are reported.
int32_t MovRenderMenu(int32_t item);

// Registers PlayOnTimeChanged for event 18 (through the hook table).
void PlayRegisterListener();
// Redraws every view at the current time unless a play command runs.
int32_t PlayOnTimeChanged(int16_t event, void* data);
// 1 while a play command runs.
int32_t PlayBusy();

// The step menu: eight items of 1/3 s to 2 s.
enum : int32_t { kPlayStepItems = 8 };
float PlayStepValue(int32_t item);
void PlaySpeedFromMenu(int32_t item);
// The item whose value is the current key step, or -1.
int32_t PlaySyncSpeedMenu();

// Redraws every view at the current time: play command 10 itself, which
// the frame loop of a render job runs at its end (the command is refused
// while a render job runs).  `current` (or null): a view whose picture is
// still the scene's, kept as it is (gRenderHooks.redrawAllViews).
int32_t PlayRedrawAllViews(View3D* current);

// Evaluates the scene at the current time as a redraw of every view does:
// the objects' keys, then their world matrices, lights and cameras, which
// the frame is drawn from (the keys alone would leave the objects drawn
// where the time before showed them).  The status of the evaluation.
int32_t PlayEvaluateScene();
// Evaluates and redraws the first view for playback.
int32_t PlayRedrawFrame();
