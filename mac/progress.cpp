// Status-line progress.
#include "mac/progress.h"

#include <cstring>

#include "mac/shellhooks.h"
#include "platform/kernel/clock.h"
#include "platform/user/winuser.h"

namespace {

struct Progress {
  int32_t active = 0;
  float total = 0;
  float value = 0;
  DWORD lastStep = 0;
  char savedText[256] = {0};
};
Progress gProgress;

constexpr DWORD kStepInterval = 5;
// A paint handler that never validates its window would otherwise keep a
// step dispatching forever.
constexpr int kMaxPaintsPerStep = 256;

LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
  const TbShellHooks& hooks = TbGetShellHooks();
  return hooks.progressMessage ? hooks.progressMessage(message, wParam, lParam) : 0;
}

// Both tests are negated comparisons, so a NaN gives 0 just as a zero or negative total does. A
// value of 25 in a total of 200 gives 25 / 200 * 10000 = 1250; fractions are cut off, and a value
// at or past the total gives the full scale.
WPARAM Position(float value, float total) {
  if (!(total > 0) || !(value > 0)) return 0;
  const double scale = (double)kProgressScale;
  double p = (double)value / total * scale;
  return p >= scale ? (WPARAM)kProgressScale : (WPARAM)p;
}

void DispatchPendingPaints() {
  MSG msg;
  // The filter takes paint messages alone, so keyboard and mouse input stays queued while the long
  // operation runs.
  for (int i = 0; i < kMaxPaintsPerStep && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
    DispatchMessageA(&msg);
}

}  // namespace

void TbProgressBegin(ConstStr255Param message, float total) {
  if (!TbSceneFrameWindow()) return;
  const TbShellHooks& hooks = TbGetShellHooks();
  RECT bar = {0, 0, 0, 0};
  if (hooks.statusBarRect && !hooks.statusBarRect(&bar)) bar = RECT{0, 0, 0, 0};
  RECT inner = bar;
  inner.top += 4;
  inner.bottom -= 2;

  char text[256];
  // The first byte of the message is its length, at most 255, so the text and its closing zero
  // always fit the 256 bytes.
  size_t length = message ? message[0] : 0;
  if (length) std::memcpy(text, message + 1, length);
  text[length] = 0;
  int32_t width = hooks.statusTextWidth ? hooks.statusTextWidth(text) : 0;

  // A begin inside a running progress keeps the text of the first one, so
  // that the end puts back what was there before any progress.
  if (!gProgress.active) {
    // Emptied first, so that without a getStatusText hook the end puts back an empty text.
    gProgress.savedText[0] = 0;
    if (hooks.getStatusText) hooks.getStatusText(gProgress.savedText, (int32_t)sizeof gProgress.savedText);
    gProgress.savedText[sizeof gProgress.savedText - 1] = 0;
  }
  if (hooks.setStatusText) hooks.setStatusText(text);

  // A quarter of the status bar, at least 50. With a bar 800 wide and a text 120 wide, the
  // progress bar runs from 140 to 340.
  int32_t barWidth = (bar.right - bar.left) / 4;
  if (barWidth < 50) barWidth = 50;
  RECT place = {width + 20, inner.top, width + 20 + barWidth, inner.bottom};
  if (hooks.placeProgressBar) hooks.placeProgressBar(&place);
  Send(kProgressSetPos, 0, 0);
  Send(kProgressSetRange, 0, MAKELPARAM(0, kProgressScale));
  if (hooks.showProgressBar) hooks.showProgressBar(TRUE);

  gProgress.value = 0;
  gProgress.total = total;
  gProgress.active = 1;
}

void TbProgressStep(float value) {
  if (!gProgress.active) return;
  DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFE to 3 it is 5,
  // which is still too soon.
  if (now - gProgress.lastStep <= kStepInterval) return;
  // Paint handlers run inside this call and still see the previous value, since the new one is
  // stored afterwards.
  DispatchPendingPaints();
  gProgress.value = value;
  if (value <= gProgress.total) Send(kProgressSetPos, Position(value, gProgress.total), 0);
  gProgress.lastStep = now;
}

void TbProgressEnd() {
  // Begins are not counted: the first end finishes the progress however many begins came before,
  // and further ends return here.
  if (!gProgress.active) return;
  const TbShellHooks& hooks = TbGetShellHooks();
  Send(kProgressSetPos, kProgressScale, 0);
  if (hooks.showProgressBar) hooks.showProgressBar(FALSE);
  if (hooks.setStatusText) hooks.setStatusText(gProgress.savedText);
  gProgress.total = 0;
  // The value is left alone, so TbProgressValue still returns the last one stored until the next
  // begin.
  gProgress.active = 0;
}

int32_t TbProgressActive() { return gProgress.active; }
float TbProgressValue() { return gProgress.value; }
float TbProgressTotal() { return gProgress.total; }
