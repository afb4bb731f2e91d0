// The time line's ruler, time cursor, header corner and the time axis they
// share with the key area.
#include "app/edit/tlruler.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/edit/notify.h"
#include "app/edit/tlkeyarea.h"
#include "app/edit/tlpaint.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlwin.h"
#include "engine/keys.h"
#include "engine/numeric.h"
#include "mac/appstate.h"
#include "mac/pens.h"
#include "mac/resources.h"
#include "mac/text.h"
#include "mac/winlayer.h"
#include "platform/kernel/clock.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/movsettings.h"
#include "scene/playback.h"

namespace {

// Paints the time axis and turns clicks, drags, keys and scroll bar moves into changes of the
// scene time, the play range or the visible part of the axis. A new time goes through
// SetSceneTime, whose broadcast comes back to TlRulerListener and TlCornerListener; the cursor
// time kept here changes only on that way back. CornerCreate must therefore have registered both
// listeners before clicks can move the cursor. Changes of the view go through TlScrollTime, which
// repaints ruler and cursor but leaves the key area to its callers.
struct AxisState {
  float extent = 120.0f;
  int32_t format = kTlFormatSecFrames;
  float cursor = 0.0f;
  float playback = kTlNoPlayback;
  Str255 readout = {0};
  DWORD lastTick = 0;
  bool tickNoted = false;
  int32_t steps = 0;
  bool listening = false;
  bool focusMark = false;
};
AxisState gAxis;

// A time scaled by the zoom and rounded (+0.5, truncated), held inside
// 0 .. INT32_MAX so a long axis never overflows the conversion.
int32_t SaturatedUnits(double value) {
  value = std::floor(value + 0.5);
  // Written as a negated test so that a NaN, which fails every comparison, also ends as 0 and
  // never reaches the integer conversion.
  if (!(value > 0.0)) return 0;
  if (value >= (double)INT32_MAX) return INT32_MAX;
  return (int32_t)value;
}

float Zoom() { return (float)TlGetZoom(); }
float FrameRate() { return (float)EngGetFrameRate(); }

bool Layout(TlLayout* l, RECT* c = nullptr) { return TlCurrentLayout(l, c); }

// The x of a time on the ruler's axis.
int32_t RulerX(float t) {
  return TlTimeToX(t - TlGetLeftTime(), TlGetNamesWidth() + 7);
}

// The box is 11 pixels wide and 21 high, with right and bottom exclusive, so it covers the
// pentagon that DrawCursor puts at x - 5, 63. Change the two together, or clicks will miss the
// marker as drawn.
RECT CursorMarker(const TlLayout& l, float t) {
  (void)l;
  const int32_t x = RulerX(t);
  return RECT{x - 5, 63, x + 6, 84};
}

void FaceColours(RGBColor* face, RGBColor* shadow) { TlGetFaceColours(face, shadow); }

void HLine(int32_t x0, int32_t x1, int32_t y, const RGBColor& c) { TlLine(x0, y, x1, y, c); }

// --- The range bar ---------------------------------------------------------------------

// The labels' baseline on the scale.
constexpr int32_t kLabelBaseline = 57;

const int16_t kStartFlag[4][2] = {{0, 0}, {6, 0}, {6, 10}, {0, 5}};
const int16_t kEndFlag[4][2] = {{0, 0}, {6, 0}, {6, 5}, {0, 10}};

// Paints the bar's strip from scratch, so a drag can call it again and again without erasing
// first. The start flag ends just left of its time and the end flag begins on its time; RangeDrag
// tests the same 7 pixel zones. With end not after start only the two flags appear.
void DrawRangeBar(const TlLayout& l, float start, float end) {
  RGBColor face, shadow;
  FaceColours(&face, &shadow);
  RECT strip{l.ruler.left, 32, l.ruler.right - 16, 43};
  RECT frame = strip;
  // The frame lies 2 pixels outside the strip, at y 30 to 44, so it has to be drawn before the
  // clip below narrows drawing to the strip.
  InsetRect(&frame, -2, -2);
  TlBlack();
  FrameRect(&frame);
  RGBForeColor(&face);
  PaintRect(&strip);
  TlClipScope clip(strip, nullptr);
  const int32_t sx = RulerX(start);
  const int32_t ex = RulerX(end);
  if (end > start) {
    RECT bar{sx - 1, 34, ex + 1, 39};
    RGBForeColor(&face);
    PaintRect(&bar);
    TlBlack();
    FrameRect(&bar);
    HLine(bar.left + 1, bar.right - 1, 35, kTlWhite);
    HLine(bar.left + 1, bar.right - 1, 37, shadow);
  }
  PolyHandle s = TlMakePoly(kStartFlag, 4, sx - 7, 32);
  TlPaintFramed(s, face);
  if (s) KillPoly(s);
  PolyHandle e = TlMakePoly(kEndFlag, 4, ex, 32);
  TlPaintFramed(e, face);
  if (e) KillPoly(e);
}

// --- The scale -------------------------------------------------------------------------

// Room kept between two labels of the scale, in pixels.
constexpr int32_t kLabelGap = 8;

// The labels' step: 4 / zoom seconds, doubled until the widest label of
// the visible axis fits between two of them with room to spare.
double LabelStep(float left, double last) {
  // While the zoom is a power of two, this step and its doublings are exact in binary, which the
  // comparison of the remainder with 0.0 in DrawScale relies on.
  double step = 4.0 / Zoom();
  Str255 text;
  int32_t widest = 0;
  for (double t : {(double)left, last, last + step}) {
    TlFormatTime((float)t, text, gAxis.format, FrameRate());
    const int32_t w = TlTextWidth(text);
    if (w > widest) widest = w;
  }
  // Suppose zoom 2, so the step starts at 2 seconds, with labels 24 pixels apart and the widest
  // 40. The gap needed is 48, so one doubling to 4 seconds is enough. The limit of 16 passes ends
  // the search even if the distance never grows.
  for (int i = 0; i < 16; ++i) {
    const int32_t apart = TlTimeToX((float)step, 0) - TlTimeToX(0.0f, 0);
    if (apart >= widest + kLabelGap) break;
    step *= 2.0;
  }
  return step;
}

void DrawScale(const TlLayout& l, Region region) {
  const RECT strip{l.ruler.left, 37, l.keyRight, 63};
  TlClipScope clip(strip, region);
  RGBColor face, shadow;
  FaceColours(&face, &shadow);
  RGBForeColor(&face);
  PaintRect(&strip);
  TextFont(4);
  TextSize(9);
  const float left = TlGetLeftTime();
  const double step = 1.0 / Zoom();
  // Starts on the last tick at or before the left edge. With zoom 4 and left time 1.1 the step is
  // 0.25, the remainder 0.1 and the first tick 1.0. That tick is clipped away, but its label can
  // still show, held at the edge.
  double first = left - std::fmod((double)left, step);
  if (first < 0.0) first += step;
  const double last = (double)TlXToTime(l.keyRight, l.ruler.left) + left;
  const double labelStep = LabelStep(left, last);
  // Ticks are counted, not summed: far out on the axis a float time no
  // longer changes by a tick step, and the pixel width bounds the count.
  const int32_t count = (l.keyRight - l.ruler.left) / kTlPixelsPerSecond + 2;
  TlBlack();
  for (int32_t i = 0; i <= count; ++i) {
    const double t = first + i * step;
    if (t > last) break;
    const int32_t x = TlTimeToX((float)(t - left), l.ruler.left);
    // A whole second gets a small triangle, built of four lines that narrow upwards from y 62 to
    // 59; the ticks between are plain strokes.
    if (t == std::trunc(t)) {
      MoveTo(x - 3, 62);
      LineTo(x + 4, 62);
      MoveTo(x - 2, 61);
      LineTo(x + 3, 61);
      MoveTo(x - 1, 60);
      LineTo(x + 2, 60);
      MoveTo(x, 59);
      LineTo(x + 1, 59);
    } else {
      MoveTo(x, 62);
      LineTo(x, 59);
    }
    if (std::fmod(t, labelStep) == 0.0) {
      Str255 text;
      TlFormatTime((float)t, text, gAxis.format, FrameRate());
      const int32_t width = TlTextWidth(text);
      // Centred on its tick, but never cut off by the ruler's left edge.
      int32_t at = x - width / 2;
      if (at < l.ruler.left + 1) at = l.ruler.left + 1;
      // The baseline sits below the range bar's frame (which reaches y 45),
      // so the whole label shows between the bar and the ticks.
      TlDrawText(text, at, kLabelBaseline, 0);
    }
  }
}

int32_t DrawRuler(Region region) {
  TlLayout l;
  if (!TlIsVisible() || !Layout(&l)) return 0;
  if (!TlRegionMeets(region, l.ruler)) return 0;
  TlClipScope clip(l.ruler, region);
  if (!clip.ok()) return kTlNoMemory;
  RGBColor face, shadow;
  FaceColours(&face, &shadow);
  RECT body{l.ruler.left, 37, l.ruler.right, 82};
  RGBForeColor(&face);
  PaintRect(&body);
  RECT band{l.ruler.left - 1, 64, l.ruler.right + 1, 82};
  TlBlack();
  FrameRect(&band);
  HLine(band.left + 1, band.right - 1, 65, kTlWhite);
  HLine(band.left + 1, band.right - 1, 80, shadow);
  DrawScale(l, region);
  // Comes after the scale, because the scale fills its strip from y 37 down and would paint over
  // the lower part of the bar.
  DrawRangeBar(l, MovGetStartTime(), MovGetEndTime());
  if (gAxis.focusMark) {
    // The keys work on the time: a dotted frame inside the band where a
    // click sets it, every other pixel black.
    const RECT mark{band.left + 3, 67, band.right - 3, 79};
    TlBlack();
    auto dot = [](int32_t x, int32_t y) {
      const RECT pixel{x, y, x + 1, y + 1};
      PaintRect(&pixel);
    };
    for (int32_t x = mark.left; x < mark.right; x += 2) {
      dot(x, mark.top);
      dot(x, mark.bottom - 1);
    }
    // The top row has already dotted the corner, so the sides start two pixels lower and keep the
    // alternating pattern.
    for (int32_t y = mark.top + 2; y < mark.bottom - 1; y += 2) {
      dot(mark.left, y);
      // Moves the right column in by one pixel when its distance from the left is odd, so it meets
      // the dots of the top row. With left 103 and right 301 the last column is 300, the distance
      // 197, and the dots go to 299.
      dot(mark.right - 1 - ((mark.right - 1 - mark.left) & 1), y);
    }
  }
  return 0;
}

int32_t RulerRelayout() {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const float span = TlVisibleSpan();
  // The axis is kept at least as long as the view, otherwise widening the window would leave the
  // scroll range, extent minus span, below zero.
  if (gAxis.extent < span) gAxis.extent = span;
  const int32_t status = TlCallPaneDrawer(DrawRuler, nullptr);
  RECT r = l.ruler;
  // Grown by 2 pixels to take in the frame that DrawRangeBar draws outside its strip.
  InsetRect(&r, -2, -2);
  InvalRect(&r);
  return status;
}

int32_t RulerHit(int32_t x, int32_t y, int32_t* hit) {
  *hit = TlInRuler(x, y);
  return 0;
}

// --- The time cursor -------------------------------------------------------------------

const int16_t kPentagon[5][2] = {{0, 0}, {10, 0}, {10, 15}, {5, 20}, {0, 15}};

int32_t DrawCursor(Region region) {
  TlLayout l;
  RECT c{};
  if (!TlIsVisible() || !Layout(&l, &c)) return 0;
  const int32_t x = RulerX(gAxis.cursor);
  // Limits the cursor to the ruler's width less 16 pixels at the right, so that a cursor time
  // scrolled out of view is cut off or not drawn at all instead of crossing into the names column.
  const RECT area{l.ruler.left, 0, l.ruler.right - 16, c.bottom};
  const RECT cursorArea{x - 5, 63, x + 6, c.bottom - 18};
  RECT both{};
  if (!SectRect(&area, &cursorArea, &both)) return 0;
  if (!TlRegionMeets(region, both)) return 0;
  TlClipScope clip(both, region);
  if (!clip.ok()) return kTlNoMemory;
  RGBColor face, shadow, line;
  FaceColours(&face, &shadow);
  TlGetCursorLineColour(&line);
  PolyHandle p = TlMakePoly(kPentagon, 5, x - 5, 63);
  TlPaintFramed(p, face);
  if (p) KillPoly(p);
  TlLine(x - 4, 64, x + 4, 64, kTlWhite);
  TlLine(x, 65, x, 70, kTlBlackColour);
  TlLine(x, 84, x, c.bottom - 18, line);
  return 0;
}

int32_t CursorRelayout() { return TlCallPaneDrawer(DrawCursor, nullptr); }

int32_t CursorHit(int32_t x, int32_t y, int32_t* hit) {
  *hit = TlOnCursorMarker(x, y);
  return 0;
}

// Clicks and keys that would change the time or the range ask this first and are refused while the
// mode flag is set; TlIdleTick does its work only while it is set.
bool Playing() { return TbTestModeFlags(MODE_RENDER_JOB) != 0; }

// The outline of the cursor at x in exclusive-or mode with the dark grey.
void XorOutline(int32_t x) {
  PenMode(kPenModeXor);
  PenPat(&qd.dkGray);
  PolyHandle p = TlMakePoly(kPentagon, 5, x - 5, 63);
  if (p) {
    FramePoly(p);
    KillPoly(p);
  }
  PenNormal();
}

// Sets the scene's time from a drag or a click.
void SetSceneTime(float t) {
  // The engine gets the time before the broadcast, so listeners that ask the engine already see
  // the new value. The event data points to a local variable and is valid only during the call.
  EngSetCurrentTime(t);
  float data = t;
  NtfBroadcast(kTlEventTimeChanged, &data);
  DocMarkModified();
}

// The drag of the time cursor from the click x; the result is the last
// snapped time (the cursor time when the button is already up).
float DragCursor(int32_t clickX) {
  TlLayout l;
  if (!Layout(&l)) return gAxis.cursor;
  TbSetModeFlags(kTlModeCursorDrag, 0);
  const int32_t kl = l.keyLeft + 1;
  // Keeps the distance between pointer and cursor as it was at the click. With the cursor at 200
  // and a click at 203 the offset is -3, and moving the pointer to 210 gives 207, so the marker
  // doesn't jump.
  const int32_t offset = RulerX(gAxis.cursor) - clickX;
  float result = gAxis.cursor;
  float last = gAxis.cursor;
  int32_t outlineX = RulerX(gAxis.cursor);
  bool drawn = false;
  while (Button()) {
    POINT m{};
    GetMouse(&m);
    float t = TlXToTime(m.x + offset, kl) + TlGetLeftTime();
    float snapped = t;
    TlSnapTime(t, m.x, kl, l.keyRight - 12, TlGetTickStep(), &snapped);
    // Nothing is redrawn while the snapped time stays the same, but the first pass goes on
    // regardless so that an outline appears at once.
    if (snapped == last && drawn) continue;
    const float left = TlGetLeftTime();
    // One tick short of the right edge, so the view scrolls before the cursor touches it.
    const float end = left + TlVisibleSpan() - TlGetTickStep();
    // The old outline goes before any scrolling: once the ruler is repainted, a second
    // exclusive-or would draw a stray outline instead of removing one.
    if (drawn) XorOutline(outlineX);
    drawn = false;
    if (snapped < left || snapped > end) {
      PenNormal();
      TlMakeTimeVisible(snapped);
    }
    last = snapped;
    result = snapped;
    outlineX = RulerX(snapped);
    // Stops the outline at keyRight - 6 so that its right half stays inside the key area; only the
    // drawing is held back, the time is not.
    if (outlineX - 5 > l.keyRight - 11) outlineX = l.keyRight - 11 + 5;
    XorOutline(outlineX);
    drawn = true;
    TlShowTimeClamped(snapped);
    // Preview the scene at the dragged time, then put the time back.
    const float now = EngGetCurrentTime();
    EngSetCurrentTime(snapped);
    PlayRedrawFrame();
    // The drag only previews. The caller sets the returned time through SetSceneTime, so listeners
    // hear of one change rather than one for each mouse move.
    EngSetCurrentTime(now);
  }
  if (drawn) XorOutline(outlineX);
  TbSetModeFlags(kTlModeCursorDrag, 0);
  return result;
}

int32_t CursorClick(int32_t x, int32_t y, int32_t doubleClick) {
  if (Playing()) {
    SysBeep(1);
    return 0;
  }
  const float t = DragCursor(x);
  SetSceneTime(t);
  return 0;
}

// --- The ruler's clicks ----------------------------------------------------------------

// The range drag of the start and end markers.
int32_t RangeDrag(const TlLayout& l, int32_t x) {
  float start = MovGetStartTime();
  float end = MovGetEndTime();
  const int32_t sx = RulerX(start);
  const int32_t ex = RulerX(end);
  enum { kNone, kStart, kEnd } grabbed = kNone;
  int32_t offset = 0;
  // With the start at x 100 and the end at 200, a click at 203 takes the end marker with offset 3
  // and one at 95 the start marker with offset -5. A click at 50 or 250 takes the nearer marker
  // with offset 0, so it jumps there, and a click at 150 does nothing.
  if (x >= ex && x < ex + 7) {
    grabbed = kEnd;
    offset = x - ex;
  } else if (x >= sx - 7 && x < sx) {
    grabbed = kStart;
    offset = x - sx;
  } else if (x < sx - 7) {
    grabbed = kStart;
  } else if (x >= ex + 7) {
    grabbed = kEnd;
  } else {
    return 0;
  }
  const int32_t rulerLeft = l.ruler.left;
  // The event goes out before the setting is stored, so a listener must take the new time from the
  // event data; MovGetStartTime still returns the old one. The end time follows the same order.
  auto announceStart = [](float s) {
    float d = s;
    NtfBroadcast(kTlEventStartTime, &d);
    MovSetStartTime(s);
  };
  auto announceEnd = [](float e) {
    float d = e;
    NtfBroadcast(kTlEventEndTime, &d);
    MovSetEndTime(e);
  };
  // A click outside the markers moves the marker there on the first pass.
  float lastT = grabbed == kStart ? start : end;
  bool first = true;
  do {
    POINT m{x, 0};
    if (!first) GetMouse(&m);
    first = false;
    const int32_t markX = grabbed == kStart ? RulerX(start) : RulerX(end);
    // A marker taken by its flag already stands at the pointer less the offset, so a click without
    // movement changes nothing. The continue goes to the Button test, which ends the loop on
    // release.
    if (markX == m.x - offset) continue;
    const float t = TlXToTime(m.x - offset, rulerLeft) + TlGetLeftTime();
    float snapped = t;
    TlSnapTime(t, m.x, rulerLeft, l.ruler.right - 29, TlGetTickStep(), &snapped);
    if (snapped == lastT) continue;
    lastT = snapped;
    const float left = TlGetLeftTime();
    const float right = left + TlVisibleSpan();
    // Outside the view the range is announced and stored before scrolling, because the scroll
    // repaints through DrawRuler, which reads the stored start and end rather than these local
    // copies.
    if (snapped <= left || snapped >= right) {
      float newEnd = end < snapped ? snapped : end;
      float newStart = start > snapped ? snapped : start;
      if (newStart > newEnd) newStart = newEnd;
      if (newStart != start) {
        announceStart(newStart);
        start = newStart;
      }
      if (newEnd != end) {
        announceEnd(newEnd);
        end = newEnd;
      }
      TlMakeTimeVisible(snapped);
    }
    // With a range of 2 to 5, dragging the start to 7 sets the end to 7 here and then the start to
    // 7. Dragging the end to 1 gives 1 for both.
    if (grabbed == kEnd || snapped > end) end = snapped;
    if (grabbed == kStart || snapped < start) start = snapped;
    // Dragging one marker past the other pushes it along.
    if (start > end) {
      if (grabbed == kEnd) start = end;
      else end = start;
    }
    {
      TlClipScope clip(l.ruler, nullptr);
      DrawRangeBar(l, start, end);
    }
    TlShowTime(snapped);
    TlRefresh();
  } while (Button());
  // During the drag the readout showed the marker's time, so the scene's time is put back.
  TlShowTime(EngGetCurrentTime());
  DocMarkModified();
  // Compared with the stored values, as a scroll during the drag may have announced them already.
  if (start != MovGetStartTime()) announceStart(start);
  if (end != MovGetEndTime()) announceEnd(end);
  return 0;
}

int32_t RulerClick(int32_t x, int32_t y, int32_t doubleClick) {
  if (Playing()) return 0;
  TlLayout l;
  if (!Layout(&l)) return 0;
  if (y >= 32 && y < 43 && x >= l.ruler.left && x < l.keyRight) return RangeDrag(l, x);
  if (y < 64 || y >= 82) return 0;
  const float left = TlGetLeftTime();
  float t = TlXToTime(x, l.ruler.left) + left;
  if (t < 0.0f) t = 0.0f;
  float snapped = t;
  // The step is 0, so a click beyond the limits goes to a tick near the click and not one further
  // out, as it would in a drag.
  TlSnapTime(t, x, l.ruler.left, l.ruler.right - 29, 0.0f, &snapped);
  if (snapped >= TlXToTime(l.ruler.right - 29, l.ruler.left) + left) TlMakeTimeVisible(snapped);
  if (snapped != EngGetCurrentTime()) SetSceneTime(snapped);
  if (Button()) {
    // Starting from the cursor's own x makes the drag offset 0. This relies on the listener having
    // stored the clicked time in gAxis.cursor during SetSceneTime.
    const float dragged = DragCursor(RulerX(gAxis.cursor));
    SetSceneTime(dragged);
  }
  return 0;
}

// --- The header corner -----------------------------------------------------------------

int32_t DrawCorner(Region region) {
  TlLayout l;
  if (!TlIsVisible() || !Layout(&l)) return 0;
  if (!TlRegionMeets(region, l.corner)) return 0;
  TlClipScope clip(l.corner, region);
  if (!clip.ok()) return kTlNoMemory;
  RGBColor face, shadow;
  FaceColours(&face, &shadow);
  RECT box{l.corner.left + 1, l.corner.top, l.corner.right, l.corner.bottom};
  RGBForeColor(&face);
  PaintRect(&box);
  TlBlack();
  FrameRect(&box);
  HLine(box.left + 1, box.right - 1, box.top + 1, kTlWhite);
  HLine(box.left + 1, box.right - 1, box.bottom - 2, shadow);
  Str255 caption;
  TbGetString(kTxtTlCornerCaption, caption);
  TlBlack();
  TlDrawText(caption, 5, 77, 0);
  return 0;
}

// Registers the listeners of the ruler as well as the corner's own; the ruler pane's create does
// nothing. Listening is noted only after every registration has succeeded, and a failure is
// returned to the caller.
int32_t CornerCreate() {
  TlFormatTime(EngGetCurrentTime(), gAxis.readout, gAxis.format, FrameRate());
  if (!gAxis.listening) {
    // Registered once per run, on the first creation of the window.
    const int32_t cornerEvents[] = {kTlEventTimeChanged, kTlEventPlaybackFrame, kTlEventPlaybackStopped};
    const int32_t rulerEvents[] = {kTlEventTimeChanged, kTlEventPlaybackFrame, kTlEventFrameRate,
                                   kTlEventEndTime};
    for (int32_t e : cornerEvents) {
      const int32_t status = NtfAddListener(e, TlCornerListener);
      if (status) return status;
    }
    for (int32_t e : rulerEvents) {
      const int32_t status = NtfAddListener(e, TlRulerListener);
      if (status) return status;
    }
    gAxis.listening = true;
  }
  TlShowTimeClamped(EngGetCurrentTime());
  return 0;
}

int32_t CornerRelayout() { return TlCallPaneDrawer(DrawCorner, nullptr); }

float EventTime(void* data) { return data ? *(const float*)data : 0.0f; }

}  // namespace

// --- Axis state ---------------------------------------------------------------------------

float TlGetTickStep() { return 1.0f / Zoom(); }
float TlGetExtent() { return gAxis.extent; }
void TlSetExtent(float seconds) { gAxis.extent = seconds > 0.0f ? seconds : 0.0f; }
float TlGetCursorTime() { return gAxis.cursor; }
float TlGetPlaybackTime() { return gAxis.playback; }

// Gives 0 without a layout. The 17 pixels at the right are left out, so a time at the far end of
// the span still lies clear of the strip that DrawCursor cuts off.
float TlVisibleSpan() {
  TlLayout l;
  if (!Layout(&l)) return 0.0f;
  return TlXToTime(l.ruler.right - 17, l.ruler.left);
}

int32_t TlGetTimeFormat() { return gAxis.format; }

int32_t TlSetTimeFormat(int32_t format) {
  gAxis.format = format;
  TlRedrawRuler();
  TlLayout l;
  if (TlGetMacWindow() && Layout(&l)) {
    // InvalRect works on the current port, so the time line's window is made current for the call
    // and the caller's port put back afterwards.
    GrafPort* saved = TbCurrentPort();
    TlSetPort();
    InvalRect(&l.ruler);
    SetPort(saved);
  }
  return TlShowTime(EngGetCurrentTime());
}

namespace {

void SetZoomButtons(int32_t pressed, bool disable) {
  HWND dlg = TlGetDialogWindow();
  if (!dlg) return;
  // A successful step one way makes a step back possible, so the opposite button is enabled each
  // time; only the pressed one can reach its limit.
  const int32_t other = pressed == kTlZoomInButton ? kTlZoomOutButton : kTlZoomInButton;
  if (HWND b = GetDlgItem(dlg, other)) EnableWindow(b, TRUE);
  if (HWND b = GetDlgItem(dlg, pressed)) EnableWindow(b, disable ? FALSE : TRUE);
}

// The left time stays as it was, so a new zoom can push the current time out of view; the last
// call scrolls it back in if needed.
int32_t Zoomed() {
  TlRedrawRuler();
  TlRedrawKeys();
  TlRedrawCursor();
  return TlMakeTimeVisible(EngGetCurrentTime());
}

}  // namespace

int32_t TlZoomIn() {
  if (TbTestModeFlags(MODE_VIEW_DRAWING)) return 0;
  const int32_t z = TlGetZoom();
  if (z >= kTlZoomMax) {
    SysBeep(1);
    return 0;
  }
  TlSetZoom(z * 2);
  const int32_t status = Zoomed();
  SetZoomButtons(kTlZoomInButton, TlGetZoom() >= kTlZoomMax);
  return status;
}

int32_t TlZoomOut() {
  if (TbTestModeFlags(MODE_VIEW_DRAWING)) return 0;
  const int32_t z = TlGetZoom();
  if (z <= kTlZoomMin) {
    SysBeep(1);
    return 0;
  }
  TlSetZoom(z / 2);
  const int32_t status = Zoomed();
  SetZoomButtons(kTlZoomOutButton, TlGetZoom() < 2);
  return status;
}

// A positive delta shows earlier times: from left time 10, a delta of 2 gives 8 and -3 gives 13.
// If the view would pass the extent, extend decides. With extent 120, span 30 and a wanted left
// time of 95, the extent grows to 125, or else the left time stops at 90. The key area is not
// repainted here.
int32_t TlScrollTime(float delta, int32_t extend) {
  if (delta == 0.0f) return 0;
  float left = TlGetLeftTime() - delta;
  // Turns negative results and tiny float remainders into exactly 0, so the axis starts cleanly at
  // its origin.
  if (left < 0.001f) left = 0.0f;
  const float span = TlVisibleSpan();
  if (left + span > gAxis.extent) {
    if (extend) {
      gAxis.extent = left + span;
    } else {
      left = gAxis.extent - span;
      if (left < 0.001f) left = 0.0f;
    }
  }
  TlSetLeftTime(left);
  TlLayout l;
  if (!Layout(&l)) return 0;
  const int32_t status = TlDrawThrough(DrawRuler, &l.ruler);
  if (status) return status;
  return TlRedrawCursorIn(nullptr);
}

int32_t TlMakeTimeVisible(float t) {
  if (!TlIsVisible()) return 0;
  const float left = TlGetLeftTime();
  int32_t status = 0;
  if (t < left) {
    status = TlScrollTime(left - t, 1);
  } else {
    // Asks for room for the next tick too, so the time doesn't sit on the edge. With left 0, span
    // 30 and a later tick of 32 the delta is -2 and the view then starts at 2. If the tick fits,
    // nothing is redrawn.
    const float later = TlSnapToTick(t + TlGetTickStep());
    const float right = left + TlVisibleSpan();
    if (later <= right) return 0;
    status = TlScrollTime(right - later, 1);
  }
  if (status) return status;
  status = TlRedrawKeys();
  if (status) return status;
  return TlRedrawCursorInKeys();
}

// --- Snapping --------------------------------------------------------------------------------

float TlSnapToTick(float t) {
  const float z = Zoom();
  // The last tick at or before t: with zoom 4 and t 1.3, 5.2 is cut to 5 and gives 1.25, so the
  // choice is between 1.25 and 1.5.
  const float below = (float)(std::trunc((double)z * t) / z);
  return EngNearerValue(t, below, below + 1.0f / z);
}

// Looks at the keys on either side of t for each visible row and keeps the best across rows,
// stopping early on a key exactly at t. The result is -1 when no row has a key; the status is 0
// either way. A last row of -1 means no row is searched.
int32_t TlSnapToKey(float t, float* out) {
  float best = -1.0f;
  bool found = false;
  const int32_t first = TlGetFirstRow();
  const int32_t last = TlGetLastRow();
  for (int32_t row = first; row <= last && row >= 0; ++row) {
    SceneObject* o = TlRowObject(row);
    if (!o) continue;
    AnimKey previous = nullptr, next = nullptr;
    EngFindKeysAround(o->keys, t, &previous, &next);
    bool exact = false;
    for (AnimKey k : {previous, next}) {
      if (!k) continue;
      const float kt = (*k)->time;
      best = found ? EngNearerValue(t, best, kt) : kt;
      found = true;
      if (best == t) {
        exact = true;
        break;
      }
    }
    if (exact) break;
  }
  if (out) *out = found ? best : -1.0f;
  return 0;
}

// The first case that applies wins: modifier 1 snaps to keys, then a pointer outside left and
// right moves one step outwards, then modifier 8 snaps to ticks; otherwise the time stays free.
// The outward step gives a drag a time beyond the edge, so its caller keeps scrolling while the
// pointer is held there.
int32_t TlSnapTime(float t, int32_t x, int32_t left, int32_t right, float step, float* out) {
  if (t < 0.0f) t = 0.0f;
  float result = t;
  if (TbTestModifier(1)) {
    float key = -1.0f;
    TlSnapToKey(t, &key);
    // Without a key on a visible row the time stays where it is.
    result = key < 0.0f ? t : key;
  } else if (x < left) {
    result = TlSnapToTick(t - step);
    if (result < 0.0f) result = 0.0f;
  } else if (x > right) {
    result = TlSnapToTick(t + step);
  } else if (TbTestModifier(8)) {
    result = TlSnapToTick(t);
  }
  if (out) *out = result;
  return 0;
}

// --- Readout ---------------------------------------------------------------------------------

namespace {

void SetReadoutText(const unsigned char* text) {
  HWND dlg = TlGetDialogWindow();
  if (!dlg) return;
  // Holds the longest Pascal string, 255 characters after the length byte, plus the closing zero.
  char c[256];
  std::memcpy(c, text + 1, text[0]);
  c[text[0]] = 0;
  SetDlgItemTextA(dlg, kTlReadout, c);
}

}  // namespace

int32_t TlShowTime(float t) {
  TlFormatTime(t, gAxis.readout, gAxis.format, FrameRate());
  SetReadoutText(gAxis.readout);
  return 0;
}

int32_t TlShowTimeClamped(float t) {
  Str255 text;
  TlFormatTime(t < 0.0f ? 0.0f : t, text, gAxis.format, FrameRate());
  std::memcpy(gAxis.readout, text, (size_t)text[0] + 1);
  SetReadoutText(text);
  return 0;
}

const unsigned char* TlGetReadout() { return gAxis.readout; }

// --- The time bar ------------------------------------------------------------------------------

int32_t TlUpdateTimeBar() {
  const double z = Zoom();
  // The bar counts in ticks of 1 / zoom seconds. With zoom 2, extent 120 and span 30 the maximum
  // is 180, and a left time of 15 stands at 30.
  const int32_t max = SaturatedUnits(z * ((double)gAxis.extent - TlVisibleSpan()));
  int32_t pos = SaturatedUnits((double)TlGetLeftTime() * z);
  if (pos > max) pos = max;
  const int32_t before = TlScrollMax(kTlTimeBar);
  if (max != before) TlSetScrollMax(kTlTimeBar, max);
  // The bar is switched only when its maximum goes to or from 0, not on each update.
  if (max == 0 && before > 0) TlDisableBar(kTlTimeBar, 1);
  else if (before == 0 && max > 0) TlDisableBar(kTlTimeBar, 0);
  TlSetScrollPos(kTlTimeBar, pos);
  return 0;
}

namespace {

int32_t AfterBarScroll() {
  int32_t status = TlRedrawKeys();
  if (!status) status = TlRedrawCursor();
  if (!status) status = TlRefresh();
  return status;
}

}  // namespace

int32_t TlTimeBarScroll(int32_t code) {
  const float z = Zoom();
  TlLayout l;
  const int32_t width = Layout(&l) ? l.keys.right - l.keys.left : 0;
  float delta = 0.0f;
  switch (code) {
    case kTlLineUp: delta = 1.0f / z; break;
    case kTlLineDown: delta = -1.0f / z; break;
    // The width is divided as an integer before the zoom is applied: 360 pixels at zoom 2 make 30
    // ticks, or 15 seconds. The bar scrolls with extend 0, so paging stops at the extent.
    case kTlPageUp: delta = (float)(width / 12) / z; break;
    case kTlPageDown: delta = -(float)(width / 12) / z; break;
    default: return 0;
  }
  const int32_t status = TlScrollTime(delta, 0);
  if (status) return status;
  return AfterBarScroll();
}

int32_t TlTimeBarThumb(int32_t position) {
  const float z = Zoom();
  const int32_t old = SaturatedUnits((double)TlGetLeftTime() * z);
  // Moves by the difference from the old position instead of setting the left time outright, so a
  // left time between two ticks keeps its fraction. At zoom 2, going from 20 to 30 gives -5, five
  // seconds later.
  const float delta = -(float)((double)position - old) / z;
  const int32_t status = TlScrollTime(delta, 0);
  if (status) return status;
  return AfterBarScroll();
}

// --- Keyboard ------------------------------------------------------------------------------------

void TlSetFocusMark(int32_t on) {
  if (gAxis.focusMark == (on != 0)) return;
  gAxis.focusMark = on != 0;
  TlRedrawRuler();
}

int32_t TlGetFocusMark() { return gAxis.focusMark ? 1 : 0; }

// Returns 1 when the key belongs to the ruler, even if playback refuses it, and 0 for a key the
// caller may use otherwise.
int32_t TlTimeKey(int32_t key) {
  if (key != VK_LEFT && key != VK_RIGHT && key != VK_HOME && key != VK_END) return 0;
  if (Playing()) {
    SysBeep(1);
    return 1;
  }
  const float before = EngGetCurrentTime();
  if (key == VK_LEFT || key == VK_RIGHT) {
    // The frame step of the play commands (back stops at 0).
    if (PlayDoCommand(key == VK_RIGHT ? kPlayStepForward : kPlayStepBack, 0) != 0) SysBeep(1);
    // The step command may leave the time unchanged, at 0 for instance, and then the document
    // isn't marked. Home and End are marked inside SetSceneTime.
    if (EngGetCurrentTime() != before) DocMarkModified();
  } else {
    const float t = key == VK_HOME ? MovGetStartTime() : MovGetEndTime();
    if (t != before) SetSceneTime(t);
  }
  TlMakeTimeVisible(EngGetCurrentTime());
  return 1;
}

// --- Drawing -------------------------------------------------------------------------------------

int32_t TlRedrawRuler() { return TlDrawThrough(DrawRuler, nullptr); }

int32_t TlRedrawCursor() { return TlDrawThrough(DrawCursor, nullptr); }

int32_t TlRedrawCursorIn(Region region) {
  if (!region) return TlRedrawCursor();
  if (!TlIsVisible()) return 0;
  GrafPort* window = TlGetMacWindow();
  if (!window) return kTlNoWindow;
  // If the window is already the current port, a caller has drawing open; only drawing begun here
  // is ended here.
  const bool opened = TbCurrentPort() != window;
  if (opened && TlBeginDraw() != 0) return 0;
  const int32_t status = TlCallPaneDrawer(DrawCursor, region);
  if (opened) TlEndDraw();
  return status;
}

int32_t TlRedrawCursorInKeys() {
  TlLayout l;
  if (!Layout(&l)) return 0;
  return TlDrawThrough(DrawCursor, &l.keys);
}

int32_t TlIdleTick() {
  if (!TlIsVisible() || !Playing()) return 0;
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to 0. The tickNoted flag lets
  // the first call through, as 0 is itself a possible tick value.
  if (gAxis.tickNoted && now - gAxis.lastTick < 10) return 0;
  // The playback step of the panes: no pane draws in it.
  if (TlBeginDraw() == 0) TlEndDraw();
  gAxis.lastTick = now;
  gAxis.tickNoted = true;
  ++gAxis.steps;
  return 0;
}

int32_t TlIdleSteps() { return gAxis.steps; }

int32_t TlInRuler(int32_t x, int32_t y) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const POINT p{x, y};
  return PtInRect(p, &l.ruler) ? 1 : 0;
}

int32_t TlOnCursorMarker(int32_t x, int32_t y) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const RECT r = CursorMarker(l, gAxis.cursor);
  const POINT p{x, y};
  return PtInRect(p, &r) ? 1 : 0;
}

// --- Listeners -----------------------------------------------------------------------------------

int32_t TlRulerListener(int16_t event, void* data) {
  switch (event) {
    case kTlEventTimeChanged: {
      TlRedrawKeys();
      // Stored before the cursor is redrawn, since DrawCursor reads it. The ruler comes first
      // because it fills the band in which the cursor's marker stands.
      gAxis.cursor = EventTime(data);
      TlRedrawRuler();
      TlRedrawCursor();
      return 0;
    }
    case kTlEventPlaybackFrame: {
      const float t = EventTime(data);
      if (!TlIsVisible()) {
        gAxis.playback = t;
        return 0;
      }
      const bool opened = TbCurrentPort() != TlGetMacWindow();
      if (opened && TlBeginDraw() != 0) return 0;
      TlLayout l;
      if (Layout(&l)) {
        TlClipScope clip(RECT{l.ruler.left, 0, l.ruler.right - 16, l.names.bottom}, nullptr);
        const float left = TlGetLeftTime();
        const float right = left + TlVisibleSpan();
        auto mark = [&](float when) {
          if (when >= left && when <= right) XorOutline(RulerX(when));
        };
        // Draws the new outline and then removes the previous one by drawing it again. A negative
        // time is skipped, so the -1 that ends playback only removes the last outline, and a
        // repeated time cancels itself and leaves the outline standing.
        if (t >= 0.0f) mark(t);
        if (gAxis.playback >= 0.0f) mark(gAxis.playback);
      }
      if (opened) TlEndDraw();
      gAxis.playback = t;
      return 0;
    }
    case kTlEventFrameRate: {
      TlRedraw();
      TlShowTime(EngGetCurrentTime());
      return 0;
    }
    case kTlEventEndTime: {
      TlLayout l;
      if (!TlIsVisible() || !Layout(&l)) return 0;
      const bool opened = TbCurrentPort() != TlGetMacWindow();
      if (opened && TlBeginDraw() != 0) return 0;
      {
        TlClipScope clip(l.ruler, nullptr);
        // The end comes from the event, as RangeDrag broadcasts it before storing it; the start is
        // read from the settings.
        DrawRangeBar(l, MovGetStartTime(), EventTime(data));
        RECT strip{l.ruler.left, 32, l.ruler.right - 16, 43};
        InvalRect(&strip);
      }
      if (opened) TlEndDraw();
      return 0;
    }
    default:
      return 0;
  }
}

int32_t TlCornerListener(int16_t event, void* data) {
  switch (event) {
    case kTlEventTimeChanged:
      return TlShowTime(EventTime(data));
    case kTlEventPlaybackFrame: {
      const float t = EventTime(data);
      // The end of a playback (-1) keeps the last frame's time.
      if (t > -1e-9f) TlShowTimeClamped(t);
      return 0;
    }
    case kTlEventPlaybackStopped:
      return TlRefresh();
    default:
      return 0;
  }
}

void TlInstallRulerPanes() {
  TlPane ruler{};
  ruler.create = [] { return 0; };
  ruler.draw = DrawRuler;
  ruler.relayout = RulerRelayout;
  ruler.hitTest = RulerHit;
  ruler.click = RulerClick;
  TlSetPane(kTlPaneRuler, &ruler);

  // Value initialisation leaves every hook not assigned here null: the cursor pane has no create,
  // and the corner pane has neither hit test nor click.
  TlPane cursor{};
  cursor.draw = DrawCursor;
  cursor.relayout = CursorRelayout;
  cursor.hitTest = CursorHit;
  cursor.click = CursorClick;
  TlSetPane(kTlPaneCursor, &cursor);

  TlPane corner{};
  corner.create = CornerCreate;
  corner.draw = DrawCorner;
  corner.relayout = CornerRelayout;
  TlSetPane(kTlPaneCorner, &corner);
}

// Also clears the listening flag, so the next CornerCreate registers both listeners again.
void TlResetRuler() { gAxis = AxisState{}; }
