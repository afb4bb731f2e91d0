// Button images over outside bytes: any input as the bytes of a bitmap
// resource, loaded with the button map and the selection map.  Whatever
// loads must be a bitmap of the size its header stated.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "suite/runtime/btnface.h"

namespace {

// The program's own module holds the input as bitmap 1.  Its table is not
// copied, so the image in use is kept until the next one replaces it.
std::vector<uint8_t>& Current() {
  static std::vector<uint8_t> image;
  return image;
}

void Check(HBITMAP bitmap, const uint8_t* data) {
  if (!bitmap) return;
  BITMAP bm{};
  if (!GetObjectA(bitmap, sizeof bm, &bm)) std::abort();
  int32_t width = static_cast<int32_t>(data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24);
  if (bm.bmWidth != width || bm.bmHeight <= 0) std::abort();
  DeleteObject(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> image;
  std::string why;
  if (!resfile::Build({{2, 1, 0, std::vector<uint8_t>(data, data + size)}}, &image, &why)) return 0;
  if (!ResRegisterProgramResources(image.data(), image.size())) return 0;
  Current().swap(image);
  Check(BtnLoadMappedBitmap(nullptr, 1, BtnButtonMap, BTN_BUTTON_MAP_SIZE), data);
  Check(BtnLoadMappedBitmap(nullptr, 1, BtnSelectionMap, BTN_SELECTION_MAP_SIZE), data);
  return 0;
}
