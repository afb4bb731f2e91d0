// The message pumps that rendering, playback and view redraws call between
// steps: they keep the windows alive, let the user stop the operation with
// Esc, and keep messages that would change the windows under the
// operation's feet (layout, commands, closing) from being handled in the
// middle of it.  User-interface thread only.
#pragma once

#include <cstdint>

// Status of a stopped operation (never shown as an error).
enum : int32_t { kStatusUserStop = 0x60000 };

// Mode bit of the single-view layout: clicks end the checks at once.
enum : uint32_t { kModeSingleView = 0x200000 };

// Sets the run state (0: both pumps answer 0 without reading messages);
// returns the value.
int32_t AppSetRunning(int32_t value);
int32_t AppGetRunning();

// The cancel check of the frame loop, real-time play and view drawing:
// 0 to go on, 0x60000 when the operation must stop (at once, without
// reading messages, once MODE_CANCELLED is latched), or the time line
// tick's status.  An Esc key-up stops and also sets MODE_ESCAPE, so that a
// view being drawn sees the Esc too.
int32_t AppCheckCancel();

// The pump of view drawing: 0 to go on, 0x60000 when the drawing must stop.
int32_t AppPumpEvents();

// Both pumps leave the keyboard's messages in the queue, in their order,
// for the program's own loop after the operation (type-ahead), and with a
// waiting key press the input typed after it; only Esc's press and release
// are taken.  AppMessageWaiting answers 1 when a message the pumps take
// waits: the ray-traced view's check of when to yield, which a key typed
// ahead must not end at every step.
int32_t AppMessageWaiting();

// The redraw that follows a stopped loop (the views shown at the time the
// loop leaves) is not part of the stopped operation: it runs with the stop
// latch lifted, and the latch is put back afterwards so that every outer
// level of the operation still sees the stop.  Lift answers the latch bits
// (MODE_CANCELLED, MODE_STOP_REQUEST) that were set; restore sets them again.
uint32_t AppLiftCancelLatch();
void AppRestoreCancelLatch(uint32_t latched);
