// Plays arbitrary bytes as a text metafile into a callback device through
// BmfPlay, and reads them for their extents through BmfGetExtents.  Results
// must be BMF_RESULT codes.
#include <cstdint>
#include <cstring>
#include <string>

#include "players/bmfplay.h"
#include "suite/runtime/memfile.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {
// The device takes the player's procedure block, so that the player's
// table is the drawing one.
int32_t TakePlayer(UdxUserData, const UdxProcedurePlayer*, UdxProcedurePlayer*) { return 1; }

bool IsResult(uint16_t r) {
  switch (r) {
    case 0: case 1: case 101: case 105: case 107: case 24848: case 24849: case 24851: case 24852:
    case 24853: case 24855: case 24859: case 24862: case 24864:
      return true;
    default:
      return false;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  static const bool started = UdxStartup() != 0;
  (void)started;
  std::string text(reinterpret_cast<const char*>(data), size);
  HMMIO file = MmioOpenMemory(MMIO_READ, text.data(), static_cast<LONG>(text.size()), 0);
  if (!file) return 0;
  static UdxCallbackTable table = [] {
    UdxCallbackTable t{};
    t.setProcedurePlayer = TakePlayer;
    return t;
  }();
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
  if (device) {
    BmfPlay(device, file);
    if (!IsResult(BmfLastPlayResult())) __builtin_trap();
    UdxDestroyDevice(device);
  }
  RECT box;
  BmfGetExtents(file, &box);
  mmioClose(file, 0);
  return 0;
}
