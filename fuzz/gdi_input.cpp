// Fuzz target for the GDI calls that read caller-supplied layouts: DIB
// headers with their colour tables and rows, and region data.  The first
// byte picks the reader; the rest is the layout.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace {

void Dib(const uint8_t* data, size_t size) {
  // The header and a colour table of up to 256 entries, zero-padded.
  std::vector<uint8_t> info(1024 + 1024 + 16, 0);
  size_t take = size < 1024 ? size : 1024;
  std::memcpy(info.data(), data, take);
  BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  if (bi->bmiHeader.biSize > 1024) return;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  UINT usage = (data[0] & 1) ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  HBITMAP probe = CreateDIBSection(dc, bi, usage, &bits, nullptr, 0);
  if (probe) {
    DIBSECTION ds;
    GetObject(probe, sizeof ds, &ds);
    size_t need = static_cast<size_t>(ds.dsBm.bmWidthBytes) * ds.dsBm.bmHeight;
    if (need <= (1u << 20)) {
      // The rows: what follows the header, padded to the size the header asks.
      std::vector<uint8_t> rows(need, 0);
      if (size > take) std::memcpy(rows.data(), data + take, size - take < need ? size - take : need);
      HBITMAP target = CreateBitmap(16, 16, 1, 32, nullptr);
      HGDIOBJ old = SelectObject(dc, target);
      StretchDIBits(dc, 0, 0, 16, 16, 0, 0, ds.dsBm.bmWidth, ds.dsBm.bmHeight, rows.data(), bi, usage, SRCCOPY);
      SetDIBitsToDevice(dc, -3, -3, ds.dsBm.bmWidth, ds.dsBm.bmHeight, 1, 1, 0, ds.dsBm.bmHeight, rows.data(), bi,
                        usage);
      SelectObject(dc, old);
      SetDIBits(dc, probe, 0, ds.dsBm.bmHeight, rows.data(), bi, usage);
      GetDIBits(dc, probe, 0, ds.dsBm.bmHeight, rows.data(), bi, DIB_RGB_COLORS);
      DeleteObject(target);
    }
    DeleteObject(probe);
  }
  DeleteDC(dc);
}

void RegionData(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  if (copy.size() < sizeof(RGNDATAHEADER)) copy.resize(sizeof(RGNDATAHEADER), 0);
  HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(copy.size()), reinterpret_cast<RGNDATA*>(copy.data()));
  if (!r) return;
  DWORD need = GetRegionData(r, 0, nullptr);
  if (need < (1u << 22)) {
    std::vector<uint8_t> out(need);
    GetRegionData(r, need, reinterpret_cast<RGNDATA*>(out.data()));
  }
  HRGN box = CreateRectRgn(-5, -5, 50, 50);
  CombineRgn(box, box, r, RGN_XOR);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(32, 32, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  FillRgn(dc, box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  SelectClipRgn(dc, r);
  PatBlt(dc, 0, 0, 32, 32, DSTINVERT);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  DeleteObject(box);
  DeleteObject(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (data[0] & 0x80)
    RegionData(data + 1, size - 1);
  else
    Dib(data + 1, size - 1);
  return 0;
}
