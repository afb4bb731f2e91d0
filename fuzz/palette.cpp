// Palette files and the ink table: any bytes must load without harm as a
// binary palette, both text palettes and an ink table; a binary palette
// written back and read again must give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "color/clrinks.h"
#include "color/palfile.h"
#include "fuzz/fuzzconfig.h"
#include "platform/registry/registry.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"

namespace {

struct Setup {
  FuzzConfigFolder folder{"palette"};
  const std::string& dir = folder.dir;
  PaletteContext context{};
  Setup() {
    HmInit();
    context.configFile = context.configFileBuffer;
    snprintf(context.configFileBuffer, sizeof context.configFileBuffer, "%s/fuzz.ini", dir.c_str());
    context.customDir = context.customDirBuffer;
    snprintf(context.customDirBuffer, sizeof context.customDirBuffer, "%s/", dir.c_str());
  }
};

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::string Bytes(const Palette& p) {
  return PalSerialise((const PaletteEntry*)HmLock(p.entries, 2), p.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  PaletteContext* context = &setup.context;

  // Binary: in memory, then written back, read again and written again.
  Palette palette{};
  if (PalParseFile(&palette, data, size, 1)) {
    std::string once = Bytes(palette);
    Palette again{};
    if (!PalParseFile(&again, (const uint8_t*)once.data(), once.size(), 5)) std::abort();
    if (again.count != palette.count || Bytes(again) != once) std::abort();
    PalFreeEntries(&again);
  }
  PalFreeEntries(&palette);

  // Through the files, as each kind of palette.
  std::string path = setup.dir + "/input.pal";
  Write(path, data, size);
  for (int kind : {0, 1, 2}) {
    PalSetCustomFile(context, path.c_str(), kind);
    if (context->custom.count < 0) std::abort();
    if (kind != 0 && context->custom.count > kPalEditMax) std::abort();
    PalTestFileKind(path.c_str(), kind);
  }

  // As the ink table.
  ClrInkSetTableFile(path.c_str());
  if (ClrInkOpen()) {
    char name[kClrInkNameMax];
    int count = ClrInkCount();
    if (count < 0 || count > kClrInkMax) std::abort();
    for (int position = 0; position < count; ++position) ClrInkGetNameAt(position, name, sizeof name);
    ColourRecord black = ClrMakeRgb(0, 0, 0), nearest;
    ClrInkNearest(&nearest, &black);
    PalBuildInkPalette(context);
    PalFreeEntries(&context->shared);
    context->shared.type = 0;
    ClrInkClose();
  }
  PalFreeEntries(&context->custom);
  return 0;
}
