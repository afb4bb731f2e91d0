// Reads picture headers (PNG, JPEG, BMP) from memory and, through a private
// file, the way a picture surface's file is read (a movie goes to the AVI
// reader).  What a successful read answers must be in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzinput.h"
#include "scene/picsurf.h"

namespace {

void Check(const PicFileInfo& info) {
  if (info.width <= 0 || info.height <= 0 || info.bitsPerPixel <= 0 || info.bitsPerPixel > 64) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PicFileInfo info;
  if (PicReadInfo(data, size, &info) == 0) Check(info);
  const std::string& path = FuzzInputPath("picinfo");
  if (!FuzzWriteInput(path, data, size)) return 0;
  if (PicReadFileInfo(path.c_str(), &info) == 0) Check(info);
  return 0;
}
