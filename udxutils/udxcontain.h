// The container filter: put in front of a back end without containers
// (capability 4) for one DrawPath whose style has a contents reference.
#pragma once

#include "udxutils/udxbase.h"

class UdxContainerFilter : public UdxFilter {
 public:
  UdxContainerFilter(UdxDeviceHandle* owner, UdxDevice* next) : UdxFilter(owner, next) {}
  // Outline behind, fill, the contents span by span under a path clip,
  // outline in front.  50 when DrawContents answers 0.
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
};

// The contents record a style's contents word points at: the identifier
// handed to DrawContents, a word of the client's and the span word that the
// container filter clears after each span.
struct UdxContentsRecord {
  uintptr_t identifier;
  uintptr_t client;
  uintptr_t span;
};

