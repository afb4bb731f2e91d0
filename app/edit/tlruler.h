// The time line's time axis and the three panes above the key area: the
// ruler (the scene's start and end markers over a time scale), the time
// cursor (a pentagon hanging from the ruler with a red line through the key
// area) and the header corner with the time readout (control 1016).
//
// The axis has a left time and a zoom (kept by the host, tlwin.h), a tick
// step of 1 / zoom seconds, an extent (the end of the scrollable axis, which
// grows to cover what is shown and scrolled to) and a display format of the
// readout and the labels.  The axis state lives for the whole run; it is not
// kept per document.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/regions.h"

// Controls and commands of the axis.
enum : int32_t {
  kTlReadout = 1016,
  kTlZoomInButton = 1017,
  kTlZoomOutButton = 1018,
  kTlFormatCombo = 1019,
  kTlCmdZoomIn = 32958,
  kTlCmdZoomOut = 32959,
  kTxtTlCornerCaption = 10088,
};

// Codes of the scroll handlers (the dialog turns SB_ codes into these).
enum : int32_t {
  kTlLineUp = 20,
  kTlLineDown = 21,
  kTlPageUp = 22,
  kTlPageDown = 23,
};

// Events the axis listens to or sends.
enum : int32_t {
  kTlEventTimeChanged = 18,     // data: float seconds (first word)
  kTlEventPlaybackFrame = 19,   // data: float seconds, -1 at the end
  kTlEventPlaybackStopped = 26,
  kTlEventFrameRate = 27,
  kTlEventStartTime = 28,       // data: float, the new start
  kTlEventEndTime = 29,         // data: float, the new end
};

// Mode bit cleared around a time-cursor drag.
enum : uint32_t { kTlModeCursorDrag = 0x1000 };

// The playback time when no playback marker is drawn.
constexpr float kTlNoPlayback = -1.0f;

// --- Axis state ---------------------------------------------------------------------
float TlGetTickStep();              // 1 / zoom
float TlGetExtent();
void TlSetExtent(float seconds);
// The time width of the visible axis: TlXToTime(R - 17, W + 7); 0 without
// a window.
float TlVisibleSpan();
int32_t TlGetTimeFormat();
// Redraws the scale, invalidates the ruler and shows the current time again.
int32_t TlSetTimeFormat(int32_t format);
float TlGetCursorTime();
float TlGetPlaybackTime();

// Zoom by a factor of two (buttons 1017 / 1018, commands 32958 / 32959):
// beeps at the limits, does nothing while a view is drawn; the left time
// stays and the current time is made visible.
int32_t TlZoomIn();
int32_t TlZoomOut();
// left time -= delta (seconds), never below 0; past the extent the extent
// grows (extend) or the left time is held back.
int32_t TlScrollTime(float delta, int32_t extend);
int32_t TlMakeTimeVisible(float t);

// --- Snapping -----------------------------------------------------------------------
// The nearer of the two ticks around t.
float TlSnapToTick(float t);
// The nearest key time of a visible row's object; -1.0 when no visible row
// has a key.
int32_t TlSnapToKey(float t, float* out);
// The snapping of drags: Shift snaps to keys (keeping t when no visible row
// has a key), a point left of `left` or right of `right` steps a tick
// outwards, Ctrl snaps to ticks.  Negative times become 0.
int32_t TlSnapTime(float t, int32_t x, int32_t left, int32_t right, float step, float* out);

// --- Readout ------------------------------------------------------------------------
int32_t TlShowTime(float t);
int32_t TlShowTimeClamped(float t);
// The text last written into the readout buffer (length-prefixed).
const unsigned char* TlGetReadout();

// --- Horizontal bar (1008) ------------------------------------------------------------
// Maximum round(z * (extent - span)) and position round(left * z), both
// saturated at the 32-bit range.
int32_t TlUpdateTimeBar();
int32_t TlTimeBarScroll(int32_t code);
int32_t TlTimeBarThumb(int32_t position);

// --- Keyboard -----------------------------------------------------------------------------
// The keys of the time line's own window: Left and Right step the current
// time a frame back or on (the play commands' frame step), Home and End set
// it to the scene's start or end, as a click in the ruler sets it (event 18,
// the document changed); the new time is scrolled into view.  While a
// render job runs they only beep.  1 for those four keys, else 0 (nothing
// done).
int32_t TlTimeKey(int32_t key);
// Whether the ruler shows the keyboard's focus mark (a dotted frame in its
// lower band); a change redraws the ruler.
void TlSetFocusMark(int32_t on);
int32_t TlGetFocusMark();

// --- Drawing ----------------------------------------------------------------------------
int32_t TlRedrawRuler();
int32_t TlRedrawCursor();
int32_t TlRedrawCursorIn(Region region);
int32_t TlRedrawCursorInKeys();

// The playback idle step: at most once per 10 ms while visible and playing.
int32_t TlIdleTick();
// The playback steps the idle tick has taken since start.
int32_t TlIdleSteps();

// Registers the ruler, the time cursor and the header corner with the host.
void TlInstallRulerPanes();
// Puts the axis back to its start values and forgets the regions and the
// listener registration (shut-down and tests).
void TlResetRuler();

// The listeners (also for tests).
int32_t TlRulerListener(int16_t event, void* data);
int32_t TlCornerListener(int16_t event, void* data);

// Rectangles of the axis panes (client coordinates), for hit tests of the
// context menu: the ruler and the time cursor's marker.
int32_t TlInRuler(int32_t x, int32_t y);
int32_t TlOnCursorMarker(int32_t x, int32_t y);
