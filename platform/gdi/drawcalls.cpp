// The drawing-call counter and DIB spy that tests read, and the stand-in
// seam for withheld raster capabilities.
#include "platform/gdi/dc.h"
#include "platform/gdi/drawcalls.h"

using namespace gdi;

namespace {
GdiDrawCalls g_calls{};
GdiDibSpy g_spy = nullptr;
}  // namespace

const GdiDrawCalls& GdiGetDrawCalls() { return g_calls; }
void GdiResetDrawCalls() { g_calls = GdiDrawCalls{}; }
void GdiSetDibSpy(GdiDibSpy spy) { g_spy = spy; }

namespace gdi {
void CountDrawCall(UINT GdiDrawCalls::* counter) { ++(g_calls.*counter); }
void SpyDib(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
            int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (g_spy) g_spy(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits, info, usage, rop);
}
}  // namespace gdi

BOOL GdiSetRasterCapsOffForTests(HDC h, int bits) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  dc->rasterCapsOff = bits;
  return TRUE;
}
