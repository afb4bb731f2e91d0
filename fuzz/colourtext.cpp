// The text form of colour records: any text must read into a record whose
// text form reads back to the same colour.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "color/clrtext.h"
#include "suite/runtime/rthooks.h"

namespace {

// The words of the installed resources.
LPCSTR Words(UINT id) {
  static const char* const kinds[] = {"Process", "Uniform", "Spot",  "User",  "Custom", "Working",
                                      "Pastel",  "Earth",   "Grey",  "Metal", "Screen"};
  static const char* const models[] = {"SPOT", "CMYK", "CMYK255", "CMY", "RGB", "HSB",
                                       "HLS",  "BW",   "GREY",    "YIQ", "LAB"};
  if (id >= 14453 && id <= 14463) return kinds[id - 14453];
  if (id >= 14464 && id <= 14474) return models[id - 14464];
  return "";
}

int ExpectedType(const ColourRecord& r) {
  if (r.model == CLR_MODEL_SPOT) return PAL_TYPE_SPOT;
  if ((r.model == CLR_MODEL_CMYK || r.model == CLR_MODEL_RGB) && r.paletteType >= 1 && r.paletteType <= 11)
    return r.paletteType;
  return PAL_TYPE_CUSTOM;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool hooked = [] {
    RtHooks hooks{};
    hooks.loadString = Words;
    RtSetHooks(&hooks);
    return true;
  }();
  (void)hooked;
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // a text ends at its first zero byte

  ColourRecord r = ClrMakeRgb(10, 20, 30);
  ClrRecordFromText(&r, text.c_str());
  if (!ClrIsColourModel(r.model)) std::abort();

  char written[80];
  ColourRecord copy = r;
  ClrRecordToText(&copy, written, sizeof written);
  if (written[0] == 0) return 0;  // palette indexes and registration have no text form
  ColourRecord back = ClrMakeCmyk(CLR_MODEL_CMYK, 1, 2, 3, 4);
  ClrRecordFromText(&back, written);
  if (back.model != copy.model || !ClrEqual(&back, &copy)) std::abort();
  if (back.paletteType != ExpectedType(copy)) std::abort();
  return 0;
}
