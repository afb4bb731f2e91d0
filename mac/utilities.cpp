// Free memory, screen size, string and colour conversions.
#include "mac/utilities.h"

#include <cstring>

#include "mac/strings.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/winuser.h"

namespace {
uint8_t gOffscreenOption = 0;
}

int32_t FreeMem() {
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  SIZE_T larger = status.dwAvailPhys > status.dwAvailVirtual ? status.dwAvailPhys : status.dwAvailVirtual;
  return larger > (SIZE_T)INT32_MAX ? INT32_MAX : (int32_t)larger;
}

void TbGetScreenBounds(RECT* out) {
  if (!out) return;
  *out = RECT{0, 0, 0, 0};
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  out->right = GetDeviceCaps(dc, HORZRES);
  out->bottom = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(nullptr, dc);
}

void TbMeasureScreen(RECT* out) { TbGetScreenBounds(out); }

void TbIntToPStr(int32_t n, StringPtr out) {
  if (out) NumToString(n, out);
}

void TbPStrCopy2(ConstStr255Param source, StringPtr destination) {
  if (source && destination) TbPStrCopy(source, destination);
}

int16_t TbPStrEqual(ConstStr255Param a, ConstStr255Param b) {
  if (!a || !b) return 0;
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0 ? 1 : 0;
}

void TbPStrConcat2(ConstStr255Param a, ConstStr255Param b, StringPtr destination) {
  if (a && b && destination) TbPStrConcat(a, b, destination);
}

void TbColorRefToRGB(COLORREF color, RGBColor* out) {
  if (!out) return;
  out->red = (uint16_t)(GetRValue(color) * 257);
  out->green = (uint16_t)(GetGValue(color) * 257);
  out->blue = (uint16_t)(GetBValue(color) * 257);
}

COLORREF TbRGBToColorRef(const RGBColor* color) {
  if (!color) return 0;
  return RGB(color->red >> 8, color->green >> 8, color->blue >> 8);
}

uint8_t TbGetOffscreenOption() { return gOffscreenOption; }
void TbSetOffscreenOption(uint8_t value) { gOffscreenOption = value; }
