// The JPEG import plug-in over any bytes: open and import must refuse a
// damaged file cleanly and hand over only rows inside the picture.
#include "filters/plugins/jpeg/jpegflt.cpp"

#include "fuzz/fltplugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplugin::Run(FilterEntry, data, size);
  return 0;
}
