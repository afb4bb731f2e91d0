// The PNG import plug-in over any bytes: open and import must refuse a
// damaged file cleanly and hand over only rows inside the picture, also when
// the transparency is asked for as a mask (its file's bytes dropped).
#include "filters/plugins/png/pngflt.cpp"

#include "fuzz/fltplugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplugin::Run(FilterEntry, data, size);
  fuzzplugin::Run(FilterEntry, data, size, FLT_REQ_MASK_FILE, "mask.bmp");
  return 0;
}
