// The factory: builds a chain for a device type and a parameter record.
#include <new>

#include "gdiutils/gduparams.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgdidev.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrasterdev.h"

namespace {

constexpr int32_t kMaxType = 32;
UdxBackEndMaker g_makers[kMaxType + 1] = {};
UdxBackEndFinisher g_finishers[kMaxType + 1] = {};
UdxMiterLimitReader g_limitReaders[kMaxType + 1] = {};

bool NeverHasBackEnd(int32_t type) { return (type >= 3 && type <= 8) || type == 17; }

// Where the miter limit comes from: the limit word of the GDI devices'
// record, the raster record's fourteenth word, or what the library of a
// back end that keeps its limit in a record of its own (the print job of
// the PostScript, print and preview devices) reads from it.  Every other
// type, and a type without a record, gets the default.
int32_t FactoryMiterLimit(int32_t type, void* params) {
  if (!params) return kUdxDefaultMiterLimit;
  switch (type) {
    case UDX_DEVICE_GDI:
    case UDX_DEVICE_GDI_SIMPLE:
    case UDX_DEVICE_GDI_UNCULLED:
      return static_cast<UdxGdiParams*>(params)->miterLimit;
    case UDX_DEVICE_RASTER:
      return static_cast<UdxRasterParams*>(params)->limitWord;
    case UDX_DEVICE_POSTSCRIPT:
    case UDX_DEVICE_PRINT:
    case UDX_DEVICE_PREVIEW:
      if (g_limitReaders[type]) return g_limitReaders[type](type, params);
      return kUdxDefaultMiterLimit;
    default:
      return kUdxDefaultMiterLimit;
  }
}

// The capabilities whose lack the complex-object filter stands in for, in
// the order they are asked.
constexpr int32_t kComplexCaps[] = {UDX_CAP_TRANSFORMED_TEXT, UDX_CAP_OUTLINES,       UDX_CAP_TEXT_FILLS,
                                    UDX_CAP_GENERAL,          UDX_CAP_MASKED_BITMAPS, UDX_CAP_COLOUR_BITMAP,
                                    UDX_CAP_FILL,             UDX_CAP_GLYPH_RUNS};

}  // namespace

UdxBackEndMaker UdxRegisterBackEnd(int32_t type, UdxBackEndMaker maker) {
  if (type < 1 || type > kMaxType || NeverHasBackEnd(type)) return nullptr;
  UdxBackEndMaker old = g_makers[type];
  g_makers[type] = maker;
  return old;
}

UdxMiterLimitReader UdxRegisterMiterLimitReader(int32_t type, UdxMiterLimitReader reader) {
  if (type != UDX_DEVICE_POSTSCRIPT && type != UDX_DEVICE_PRINT && type != UDX_DEVICE_PREVIEW) return nullptr;
  UdxMiterLimitReader old = g_limitReaders[type];
  g_limitReaders[type] = reader;
  return old;
}

int32_t UdxFactoryMiterLimit(int32_t type, void* params) { return FactoryMiterLimit(type, params); }

UdxDevice* UdxNewBackEnd(int32_t type, UdxDeviceHandle* owner, void* params) {
  if (type < 1 || type > kMaxType || NeverHasBackEnd(type)) return nullptr;
  if (g_makers[type]) return g_makers[type](type, owner, params);
  switch (type) {
    case UDX_DEVICE_CALLBACK:
      return UdxCreateCallbackDevice(owner, params);
    case UDX_DEVICE_RASTER:
      return UdxCreateRasterDevice(owner, params);
    case UDX_DEVICE_GDI:
    case UDX_DEVICE_GDI_SIMPLE:
    case UDX_DEVICE_GDI_UNCULLED:
    case UDX_DEVICE_DC:
    case UDX_DEVICE_DC_EX:
      return UdxCreateGdiDevice(type, owner, params);
    default:
      return nullptr;
  }
}

UdxDeviceHandle::UdxDeviceHandle(int32_t type, void* params) : UdxDevice(this), type_(type) {
  UdxDevice* backEnd = UdxNewBackEnd(type, this, params);
  if (!backEnd) return;
  next_ = backEnd;
  miterLimit_ = FactoryMiterLimit(type, params);
  if (!backEnd->QueryCapability(UDX_CAP_CLIP_REGIONS, nullptr)) {
    UdxClipFilter* clip = new (std::nothrow) UdxClipFilter(this, backEnd, 1, kUdxDefaultMiterLimit);
    if (!clip) {
      // An incomplete chain: UdxCreateDevice destroys it.
      delete next_;
      next_ = nullptr;
      return;
    }
    clip->SetMiterLimit(miterLimit_);
    next_ = clip;
  }
  bool complete = true;
  for (int32_t cap : kComplexCaps) {
    if (!next_->QueryCapability(cap, nullptr)) {
      complete = false;
      break;
    }
  }
  if (!complete) {
    UdxComplexObjectFilter* complex = new (std::nothrow) UdxComplexObjectFilter(this, next_);
    if (!complex) {
      delete next_;
      next_ = nullptr;
      return;
    }
    complex->SetMiterLimit(miterLimit_);
    next_ = complex;
  }
}

UdxDeviceHandle* UdxCreateDevice(int32_t type, void* params) {
  UdxDeviceHandle* handle = new (std::nothrow) UdxDeviceHandle(type, params);
  if (!handle) return nullptr;
  if (!handle->Next() || !handle->IsValid()) {
    delete handle;
    return nullptr;
  }
  return handle;
}

UdxBackEndFinisher UdxRegisterBackEndFinisher(int32_t type, UdxBackEndFinisher finisher) {
  if (type < 1 || type > kMaxType || NeverHasBackEnd(type)) return nullptr;
  UdxBackEndFinisher old = g_finishers[type];
  g_finishers[type] = finisher;
  return old;
}

namespace {

// The run-time heap compaction: free memory goes back to the system.  0
// on success, as the C run time's own compaction answers; trimming cannot
// fail here.
int32_t CompactRuntimeHeap() {
  HmCompact();
  return 0;
}

}  // namespace

int32_t UdxCloseDevice(UdxDeviceHandle* handle) {
  // A back end that completes its output when it goes (the BMX writer)
  // finishes first, so that its result reaches the caller.
  int32_t finished = 0;
  if (handle) {
    int32_t type = handle->Type();
    UdxDevice* last = handle->FindLast();
    if (type >= 1 && type <= kMaxType && g_finishers[type] && last && last != handle)
      finished = g_finishers[type](last);
  }
  delete handle;
  CompactRuntimeHeap();
  return finished;
}

int32_t UdxDestroyDevice(UdxDeviceHandle* handle) {
  delete handle;
  return CompactRuntimeHeap();
}
