// The container filter: put in front of a back end without containers
// (capability 4) for one DrawPath whose style has a contents reference.
#pragma once

#include "udxutils/udxbase.h"

class UdxContainerFilter : public UdxFilter {
 public:
  UdxContainerFilter(UdxDeviceHandle* owner, UdxDevice* next) : UdxFilter(owner, next) {}
};
