// Shared by the wmf_play and emf_play targets: a private configuration and
// temporary folder, the temporary-file manager, the device layer and the
// font manager started once, and a callback device whose entries check the
// players' calls (points present, counts positive) and draw nothing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fontman/fontman.h"
#include "fuzz/fuzzconfig.h"
#include "fuzzinput.h"
#include "platform/kernel/globalmem.h"
#include "platform/registry/registry.h"
#include "players/metaplay.h"
#include "suite/runtime/config.h"
#include "suite/runtime/tmpfile.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace metafuzz {

inline int32_t CheckPath(UdxUserData, const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                         const RECT* bounds, RECT*) {
  if (count <= 0 || !points || !types || !bounds || !style || !style->fill || !style->outline) __builtin_trap();
  // Touch every point and node: an overread shows here.
  volatile int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum = sum + points[i].x + points[i].y + types[i];
  return 0;
}

inline int32_t CheckBitmap(UdxUserData, const UdxStyle* style, ImageObject* image, int32_t, const RECT* imageRect,
                           const XfMatrix* transform, const RECT* crop, int32_t, int32_t) {
  if (!style || !image || !imageRect || !transform || !crop) __builtin_trap();
  return 0;
}

inline int32_t CheckText(UdxUserData, const UdxStyle* style, int32_t, uint32_t, int32_t, int32_t,
                         const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                         const RECT* bounds) {
  if (count <= 0 || !style || !transform || !positions || !codes || !bounds) __builtin_trap();
  volatile int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum = sum + positions[i].x + codes[i];
  return 0;
}

inline int32_t Everything(UdxUserData, int32_t, const void*) { return 1; }

struct Setup {
  FuzzConfigFolder folder{"metaplay", true};
  const std::string& dir = folder.dir;
  UdxCallbackTable table{};
  Setup() {
    if (!TmpInit()) std::abort();
    UdxStartup();
    FmStartup();  // text is measured when fonts are there, skipped when not
    table.drawPath = CheckPath;
    table.drawBitmap = CheckBitmap;
    table.drawWideText = CheckText;
    table.queryCapability = Everything;
  }
  ~Setup() {
    TmpExit();
  }
};

inline Setup& Once() {
  static Setup s;
  return s;
}

inline bool IsResult(int32_t r) { return r == 0 || r == 1 || r == 2 || r == 4; }

// Plays the bytes as a file through MetaPlayFile and as a block through the
// family's memory form, both into a callback device.
inline void Play(const uint8_t* data, size_t size, bool enhanced) {
  Setup& s = Once();
  const RECT target{0, 100000, 200000, 0};
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_CALLBACK, &s.table);
  if (!device) return;
  const std::string& path = FuzzInputPath(enhanced ? "emf_play" : "wmf_play");
  if (FuzzWriteInput(path, data, size)) {
    if (!IsResult(MetaPlayFile(device, path.c_str(), &target, size & 1))) __builtin_trap();
  }
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1)) {
    if (void* p = GlobalLock(block)) {
      if (size) std::memcpy(p, data, size);
      GlobalUnlock(block);
      const int32_t r = enhanced ? EmfPlayMemory(device, block, &target, 0) : WmfPlayMemory(device, block, &target, 0);
      if (!IsResult(r)) __builtin_trap();
    }
    GlobalFree(block);
  }
  UdxDestroyDevice(device);
}

}  // namespace metafuzz
