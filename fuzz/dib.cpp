// Fuzz target for the DIB routines' readers of outside bytes: a DIB read
// from file bytes, and the same bytes handed over as a raw DIB block the way
// another module or the clipboard would.  Whatever is accepted is put
// through the routines that reach its colour table and rows.
#include <cstdint>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "suite/runtime/dib.h"

namespace {

void Exercise(DibHandle dib, HDC dc) {
  if (!DibIsValid(dib)) {
    DibCreatePalette(dib);
    DibToBitmap(dc, dib);
    return;
  }
  DibFindWhite(dib);
  if (HPALETTE pal = DibCreatePalette(dib)) DeleteObject(pal);
  BITMAPINFOHEADER h;
  if (DibGetHeader(dib, &h)) {
    DibGetTotalSize(&h);
    LONG stride = static_cast<LONG>(((static_cast<long long>(h.biWidth) * h.biBitCount + 31) / 32) * 4);
    DibHandle turned = DibRotateHalfTurn(dib, h.biWidth, h.biHeight, stride, h.biBitCount);
    if (turned) {
      DibMergeTransparent(dib, turned);
      DibFreeHandle(&turned);
    }
  }
  DibHandle copy = DibCopy(dib);
  DibFreeHandle(&copy);
  DibHandle like = DibCreateLike(dib, 3, 2);
  DibFreeHandle(&like);
  if (void* bits = DibLockBits(dib)) {
    (void)bits;
    GlobalUnlock(dib);
  }
  DibSetToDevice(dc, -2, -2, 0, 0, dib, 0, 0);
  DibStretchToDevice(dc, 0, 0, 8, 8, 0, 0, 4, 4, dib, SRCCOPY);
  if (HBITMAP bm = DibToBitmap(dc, dib)) {
    DibHandle back = DibFromBitmap(bm, FALSE, 0, nullptr);
    DibFreeHandle(&back);
    DeleteObject(bm);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  DibHandle dib = DibFromMemory(data, size);
  if (dib) {
    Exercise(dib, dc);
    DibFreeHandle(&dib);
  }
  if (size > 0 && size <= (1u << 20)) {
    HGLOBAL raw = GlobalAlloc(GMEM_MOVEABLE, size);
    if (raw) {
      std::memcpy(GlobalLock(raw), data, size);
      GlobalUnlock(raw);
      Exercise(raw, dc);
      GlobalFree(raw);
    }
  }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  return 0;
}
