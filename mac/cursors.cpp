/*
 * Hands cursor numbers to hooks that the window system fills in, and holds the resource frames of
 * one busy cursor set at a time. Starting a set first releases the previous one, then gathers all
 * frames before any of them is stored. Set number 0 marks that none is held.
 */
#include "mac/cursors.h"

#include "mac/inert.h"

TbCursorHooks g_tbCursorHooks = {nullptr, nullptr};

namespace {

constexpr int kMaxFrames = 8;
constexpr ResType kCursorType = FourCC("CURS");

struct BusyCursor {
  int16_t set = 0;
  int frameCount = 1;  // the count a set of another number keeps
  Handle frames[kMaxFrames] = {};
};
BusyCursor g_busy;

void ReleaseFrames(Handle* frames, int count) {
  for (int i = 0; i < count; ++i) {
    if (frames[i]) ReleaseResource(frames[i]);
    frames[i] = nullptr;
  }
}

}  // namespace

void TbSetCursorById(int16_t number) {
  if (number >= kCursorArrow && number <= kCursorCross) {
    if (g_tbCursorHooks.setStandardCursor) g_tbCursorHooks.setStandardCursor(number);
    return;
  }
  if (g_tbCursorHooks.setResourceCursor) g_tbCursorHooks.setResourceCursor(number);
}

void TbBeginBusyCursor(int16_t set) {
  TbEndBusyCursor();
  if (set == 2010 || set == 2050) g_busy.frameCount = 8;
  else if (set == 2020) g_busy.frameCount = 1;
  Handle frames[kMaxFrames] = {};
  for (int i = 0; i < g_busy.frameCount; ++i) {
    frames[i] = GetResource(kCursorType, (int16_t)(set + i));
    if (frames[i] == nullptr) {
      // Gives back the i frames already fetched. The old set was released earlier, so after a
      // failure no set is current.
      ReleaseFrames(frames, i);
      return;
    }
  }
  g_busy.set = set;
  for (int i = 0; i < kMaxFrames; ++i) g_busy.frames[i] = frames[i];
}

void TbEndBusyCursor() {
  if (g_busy.set == 0) return;
  // Goes over all 8 places, since empty ones are skipped; the result does not depend on
  // frameCount.
  ReleaseFrames(g_busy.frames, kMaxFrames);
  g_busy.set = 0;
}

int16_t TbGetBusyCursorId() { return g_busy.set; }
