// Calls the GDI makes up into the window manager, filled in at start-up.
#pragma once

#include "platform/base/windef.h"

struct GdiUserHooks {
  // The colour of a system colour index.  Unset, FillRect and FrameRect
  // refuse a brush given as a colour index + 1.
  COLORREF (*sysColor)(int index);
};

void GdiSetUserHooks(const GdiUserHooks* hooks);
const GdiUserHooks& GdiHooks();
