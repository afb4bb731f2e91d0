// The device layer started for the presentation tests, with the path
// renderer's services standing in (handle memory only: no fonts, inks or
// picture lists are needed by the drawings of these tests).
#pragma once

#include "gdiutils/gdudc.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxentry.h"

namespace olerender {

inline GduServiceHooks Services() {
  GduServiceHooks h{};
  h.hmInit = [] { return BOOL(HmInit()); };
  h.hmExit = [] { return HmExit(); };
  h.inkOpen = [] { return BOOL(1); };
  h.inkClose = [] { return BOOL(1); };
  h.bmpOpen = [] { return 1; };
  h.bmpClose = [] { return 1; };
  h.bmpInitList = [] { return 1; };
  h.bmpFreeList = [] { return 1; };
  h.fmStartup = [] { return BOOL(1); };
  h.fmShutdown = [] { return BOOL(1); };
  return h;
}

inline void Start() {
  const GduServiceHooks hooks = Services();
  GduSetServiceHooks(&hooks);
  UdxStartup();
}

inline void Stop() {
  UdxShutdown();
  GduSetServiceHooks(nullptr);
}

}  // namespace olerender
