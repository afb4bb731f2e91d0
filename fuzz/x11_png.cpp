// Fuzz target for the PNG pictures another X client puts on the clipboard:
// whatever file is accepted must give a DIB of the program's one shape
// (it checks again unchanged), which serves back as a PNG that reads as
// the same DIB.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/x11/seldata.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> dib;
  if (!DibFromPngFile(data, size, &dib)) {
    Check(dib.empty());
    return 0;
  }
  std::vector<uint8_t> again;
  Check(NormalizeForeignDib(dib.data(), dib.size(), &again) && again == dib);
  std::vector<uint8_t> png;
  Check(PngFileFromDib(dib.data(), dib.size(), &png));
  Check(DibFromPngFile(png.data(), png.size(), &again) && again == dib);
  return 0;
}
