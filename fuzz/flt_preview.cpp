// Scales memory results of any shape into the import dialog's preview area:
// whatever header words and palette a result carries, the preview must read
// nothing outside the block and the palette.
//
// Input: a byte of palette entries (0-255, taken from the end of the input
// as red, green, blue triples), a byte of area size, then the result block
// (the 68-byte header and its rows).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filters/ui/fltimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t colours = data[0];
  const int32_t area = 1 + data[1] % 128;
  data += 2;
  size -= 2;
  if (colours * 3 > size) colours = size / 3;
  std::vector<uint8_t> palette(data + size - colours * 3, data + size);
  std::vector<uint8_t> block(data, data + size - colours * 3);
  FltRequest r = {};
  r.bits = block.empty() ? nullptr : block.data();
  r.palette = palette.empty() ? nullptr : palette.data();
  r.paletteCount = (int32_t)colours;
  FltPreviewPicture p = FltMakePreview(&r, block.size(), area, area);
  if (p.width > area || p.height > area) __builtin_trap();
  return 0;
}
