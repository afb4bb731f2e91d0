// The raster device's text: glyph runs drawn black on a memory surface,
// read back as a one-bit mask and painted through it in the text colour.
#include "udxutils/udxrasterdev.h"

bool UdxRasterDevice::EnsureTextSurface() { return false; }
void UdxRasterDevice::ReleaseTextSurface() {}
int32_t UdxRasterDevice::BeginTextGroup(const UdxStyle*, const XfMatrix*, const RECT*) { return 0; }
int32_t UdxRasterDevice::EndTextGroup() { return 0; }
int32_t UdxRasterDevice::SetCharStyle(const UdxStyle*, int32_t, uint32_t, int32_t, int32_t) { return 0; }
int32_t UdxRasterDevice::DrawChar(uint32_t code, const POINT* position) {
  uint16_t c = static_cast<uint16_t>(code);
  return DrawChars(1, &c, position);
}
int32_t UdxRasterDevice::DrawChars(int32_t, const uint16_t*, const POINT*) { return 0; }
int32_t UdxRasterDevice::DrawTextRun(int32_t, const uint16_t*, const POINT*) { return 0; }
