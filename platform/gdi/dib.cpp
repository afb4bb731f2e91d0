// Transfers between bitmaps or devices and caller-supplied DIB rows.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/base/winbase.h"
#include "platform/gdi/blt.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/drawcalls.h"
#include "platform/gdi/wmfwrite.h"

using namespace gdi;

namespace {

// The colour table GetDIBits reports for a bitmap read at `bpp` bits.
std::vector<RGBQUAD> TableFor(const PixelBuffer& px, int bpp) {
  // The bitmap's own colours fit only at its own depth; a read at another depth gets the default
  // table for `bpp`.
  if (px.bpp == bpp && px.table) return *px.table;
  return DefaultTable(bpp);
}

// Writes a colour table (or the masks of BI_BITFIELDS) after a header.
void PutTable(BITMAPINFO* info, const std::vector<RGBQUAD>& table, UINT usage) {
  // The table's place comes from biSize, not from a fixed struct size, so a longer header also has
  // its table put right after it.
  uint8_t* after = reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize;
  if (usage == DIB_PAL_COLORS) {
    // Palette usage ignores the colours and stores the indices 0, 1, 2 and so on as 16-bit words,
    // so only the table's length matters.
    for (size_t i = 0; i < table.size(); ++i) {
      WORD k = static_cast<WORD>(i);
      std::memcpy(after + 2 * i, &k, 2);
    }
  } else if (!table.empty()) {
    std::memcpy(after, table.data(), table.size() * sizeof(RGBQUAD));
  }
}

// DIB scan line `scan` as a row of a bitmap of `height` rows.
int ScanToRow(const DibFormat& f, int scan, int height) { return f.topDown ? scan : height - 1 - scan; }

}  // namespace

// Without `bits` this only fills in the header and what follows it; with `bits` it converts rows
// into the caller's buffer and returns how many.
int GetDIBits(HDC h, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  DC* dc = DCOf(h);
  Bitmap* b = As<Bitmap>(hbm, OBJ_BITMAP);
  if (!dc || !b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const PixelBuffer& px = b->px();
  BITMAPINFOHEADER& hdr = info->bmiHeader;
  if (!bits) {
    if (hdr.biBitCount == 0) {
      // Describe the bitmap itself.
      hdr.biWidth = px.width;
      hdr.biHeight = px.height;
      hdr.biPlanes = 1;
      hdr.biBitCount = static_cast<WORD>(px.bpp);
      // BI_RGB at 16 bits means 5-5-5, so a bitmap with a six-bit green mask has to be announced
      // as BI_BITFIELDS.
      hdr.biCompression = (px.bpp == 16 && px.masks[1] == 0x07E0) ? BI_BITFIELDS : BI_RGB;
      hdr.biSizeImage = static_cast<DWORD>(DibStride(px.width, px.bpp)) * px.height;
      hdr.biClrUsed = 0;
      hdr.biClrImportant = 0;
      // The header's own height keeps its sign, which tells a caller that a DIB is top-down;
      // biSizeImage was computed from the row count.
      if (b->dib) hdr.biHeight = b->header.biHeight;
      return 1;
    }
    int bpp = hdr.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    int width = hdr.biWidth > 0 ? hdr.biWidth : px.width;
    // A negative height marks a top-down DIB, so only its magnitude counts towards the size: -20
    // gives 20 rows.
    int height = hdr.biHeight ? (hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight) : px.height;
    hdr.biSizeImage = static_cast<DWORD>(DibStride(width, bpp)) * height;
    if (bpp <= 8) PutTable(info, TableFor(px, bpp), usage);
    if (hdr.biCompression == BI_BITFIELDS) {
      DWORD m[3];
      if (bpp == 16 && px.bpp == 16) {
        for (int i = 0; i < 3; ++i) m[i] = px.masks[i];
      } else {
        uint32_t d[3];
        DefaultMasks(bpp, d);
        for (int i = 0; i < 3; ++i) m[i] = d[i];
      }
      std::memcpy(reinterpret_cast<uint8_t*>(info) + hdr.biSize, m, sizeof m);
    }
    return 1;
  }
  // Fill the colour table first, so that the rows are read through it.
  if (hdr.biBitCount <= 8 && hdr.biBitCount > 0 && hdr.biCompression == BI_RGB) {
    // Zero stands for a full table at this depth, so a stale count from the caller cannot cut it
    // short when the header is read back.
    hdr.biClrUsed = 0;
    PutTable(info, TableFor(px, hdr.biBitCount), DIB_RGB_COLORS);
  }
  DibFormat f;
  if (!ReadDibFormat(info, DIB_RGB_COLORS, dc, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (hdr.biBitCount <= 8 && usage == DIB_PAL_COLORS) PutTable(info, f.colors, DIB_PAL_COLORS);
  if (start >= static_cast<UINT>(px.height)) return 0;
  UINT count = std::min<UINT>(lines, static_cast<UINT>(px.height) - start);
  DibFormat chunk = f;
  chunk.topDown = true;  // the view is addressed row by row from the first stored row below
  PixelBuffer view = DibView(chunk, bits, static_cast<int>(count));
  Converter convert(px, view);
  // Where the DIB is wider than the bitmap, the rest of each stored row is left untouched.
  int width = std::min(f.width, px.width);
  for (UINT k = 0; k < count; ++k) {
    // For a bottom-up DIB of a 100-row bitmap, start 10 reads row 89 first, then 88.
    int row = ScanToRow(f, static_cast<int>(start + k), px.height);
    // A true result means the whole row is done; otherwise the loop below converts it pixel by
    // pixel.
    if (ConvertRow(px, px.Row(row), view, view.Row(static_cast<int>(k)), width)) continue;
    for (int x = 0; x < width; ++x) view.Put(x, static_cast<int>(k), convert(px.Get(x, row)));
  }
  // The size describes the whole image, even when fewer rows were copied.
  hdr.biSizeImage = static_cast<DWORD>(f.stride) * f.height;
  return static_cast<int>(count);
}

// The reverse of GetDIBits, with the same scan line numbering. The context may be null, as it
// serves only to read the format; stock bitmaps are refused.
int SetDIBits(HDC h, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  DC* dc = h ? DCOf(h) : nullptr;
  Bitmap* b = As<Bitmap>(hbm, OBJ_BITMAP);
  DibFormat f;
  if (!b || !bits || b->stock || !ReadDibFormat(info, usage, dc, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const PixelBuffer& px = b->px();
  if (start >= static_cast<UINT>(px.height)) return 0;
  UINT count = std::min<UINT>(lines, static_cast<UINT>(px.height) - start);
  DibFormat chunk = f;
  chunk.topDown = true;
  PixelBuffer view = DibView(chunk, bits, static_cast<int>(count));
  Converter convert(view, px);
  int width = std::min(f.width, px.width);
  for (UINT k = 0; k < count; ++k) {
    int row = ScanToRow(f, static_cast<int>(start + k), px.height);
    if (ConvertRow(view, view.Row(static_cast<int>(k)), px, px.Row(row), width)) continue;
    for (int x = 0; x < width; ++x) px.Put(x, row, convert(view.Get(x, static_cast<int>(k))));
  }
  return static_cast<int>(count);
}

namespace {

// Draws rows of a DIB: the source rectangle is in the rows of `view`.
int DrawDib(DC* dc, int xd, int yd, int wd, int hd, const PixelBuffer& view, int xs, int ys, int ws, int hs,
            DWORD rop) {
  BltSource src;
  // The source points at the caller's view, so it serves only the immediate transfer; a recording
  // needs its own pixels.
  src.px = &view;
  src.x = xs;
  src.y = ys;
  src.width = ws;
  src.height = hs;
  if (dc->meta) {
    WmfStretchDib(dc, xd, yd, wd, hd, view, xs, ys, ws, hs, rop);
    // The recording keeps its own copy of the rows it needs.
    auto image = std::make_shared<Image>();
    // A negative extent runs back from the given pixel: xs 9 with ws -4 covers columns 6 to 9, so
    // the copy starts at 6, and playback starts at column 3 of the copy.
    int x0 = ws < 0 ? xs + ws + 1 : xs, y0 = hs < 0 ? ys + hs + 1 : ys;
    image->CopyFrom(view, x0, y0, std::abs(ws), std::abs(hs));
    // Everything is captured by value, and the shared image lives as long as the recorded
    // operation. Corners are mapped at playback, through the mapping of the context played on.
    Record(dc, [=](HDC t) {
      DC* target = DCOf(t);
      if (!target) return FALSE;
      POINT a = ToDevice(target, xd, yd), b = ToDevice(target, xd + wd, yd + hd);
      BltSource copy;
      copy.px = &image->px;
      copy.x = ws < 0 ? image->px.width - 1 : 0;
      copy.y = hs < 0 ? image->px.height - 1 : 0;
      copy.width = ws;
      copy.height = hs;
      return static_cast<BOOL>(Transfer(target, a.x, a.y, b.x - a.x, b.y - a.y, copy, rop));
    });
    return 1;
  }
  // Mapping both corners and subtracting gives the device size, negative under a mirrored axis. At
  // two pixels per unit, xd 10 and wd 5 give 20 and 30, a width of 10.
  POINT a = ToDevice(dc, xd, yd), b = ToDevice(dc, xd + wd, yd + hd);
  return Transfer(dc, a.x, a.y, b.x - a.x, b.y - a.y, src, rop) ? 1 : 0;
}

}  // namespace

int SetDIBitsToDevice(HDC h, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  CountDrawCall(&GdiDrawCalls::setDIBitsToDevice);
  DC* dc = DCOf(h);
  DibFormat f;
  // The size limit also rejects negative values passed as DWORD, since -1 arrives as 4294967295.
  if (!dc || !bits || !ReadDibFormat(info, usage, dc, &f) || width > 65535 || height > 65535) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (startScan >= static_cast<UINT>(f.height) || lines == 0) return 0;
  lines = std::min<UINT>(lines, static_cast<UINT>(f.height) - startScan);
  PixelBuffer view = DibView(f, bits, static_cast<int>(lines));
  int w = static_cast<int>(width), hgt = static_cast<int>(height);
  int top;
  if (f.topDown) {
    // The first row given is scan line startScan, so ySrc 12 with startScan 10 is row 2 of the
    // view.
    top = ySrc - static_cast<int>(startScan);
  } else {
    // Bottom-up: ySrc counts from the bottom row; the view's top row is the
    // last scan line given.
    top = static_cast<int>(startScan + lines) - ySrc - hgt;
  }
  if (!DrawDib(dc, xDest, yDest, w, hgt, view, xSrc, top, w, hgt, SRCCOPY)) return 0;
  return static_cast<int>(lines);
}

int StretchDIBits(HDC h, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  CountDrawCall(&GdiDrawCalls::stretchDIBits);
  // The spy and the counter run before any check, so they also register calls that fail below.
  SpyDib(h, xd, yd, wd, hd, xs, ys, ws, hs, bits, info, usage, rop);
  DC* dc = DCOf(h);
  DibFormat f;
  if (!dc || !ReadDibFormat(info, usage, dc, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!bits) return 0;
  PixelBuffer view = DibView(f, bits, f.height);
  // Bottom-up sources are addressed from their bottom row.
  int top = f.topDown ? ys : f.height - ys - hs;
  if (hs < 0 && !f.topDown) top = f.height - 1 - ys;
  if (!DrawDib(dc, xd, yd, wd, hd, view, xs, top, ws, hs, rop)) return 0;
  // Success reports the DIB's full height, however few rows the source rectangle covers.
  return f.height;
}
