// The old escape entry, DIB pattern brushes from global memory, the plotter
// stand-in and the device seams of tests.
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"

using namespace gdi;

int Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output) {
  int outputSize = escape == GETSCALINGFACTOR ? static_cast<int>(sizeof(POINT)) : 0;
  return ExtEscape(dc, escape, inputSize, input, outputSize, static_cast<LPSTR>(output));
}

HBRUSH CreateDIBPatternBrush(HGLOBAL packed, UINT usage) {
  if (!packed) return nullptr;
  const void* bits = GlobalLock(packed);
  if (!bits) return nullptr;
  HBRUSH brush = CreateDIBPatternBrushPt(bits, usage);
  GlobalUnlock(packed);
  return brush;
}

HDC GdiCreatePlotterDC() {
  // The printer stand-in with a plotter's answers: same page handling.
  HDC dc = CreateDCA("PLOTTER", "plotter", nullptr, nullptr);
  if (DC* d = DCOf(dc)) d->technology = DT_PLOTTER;
  return dc;
}

BOOL GdiSetDeviceTechnologyForTests(HDC h, int technology) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  dc->technology = technology;
  return TRUE;
}

BOOL GdiSetScalingExponentsForTests(HDC h, int x, int y) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  dc->scalingExponents = POINT{x, y};
  return TRUE;
}
