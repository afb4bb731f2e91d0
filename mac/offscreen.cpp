#include "mac/offscreen.h"

#include <cstring>

#include "mac/memory.h"
#include "mac/shapes.h"
#include "mac/stdpalette.h"
#include "suite/runtime/sysutil.h"
#include "platform/gdi/wingdi.h"

namespace {

int32_t ColorEntries(int16_t depth) { return depth >= 1 && depth <= 8 ? (1 << depth) : 0; }

// What NewGWorld has made so far, released in reverse on failure.
struct Parts {
  HDC dc = nullptr;
  GrafPort* port = nullptr;
  PixMapHandle pixMap = nullptr;
  BITMAPINFO* header = nullptr;
  HBITMAP bitmap = nullptr;

  void Release() {
    if (bitmap) DeleteObject(bitmap);
    if (header) DisposePtr(reinterpret_cast<Ptr>(header));
    if (pixMap) DisposeHandle(reinterpret_cast<Handle>(pixMap));
    if (port) {
      port->dc = nullptr;
      TbDisposePort(port);
    }
    if (dc) DeleteDC(dc);
  }
};

OSErr Fail(Parts* parts, GWorldPtr* out) {
  parts->Release();
  *out = nullptr;
  TbQDFail();
  return memFullErr;
}

// Fills the port's rectangle with the black pattern, with the port current
// meanwhile.
void ClearToBlack(GWorldPtr port) {
  GrafPort* previous = nullptr;
  GetPort(&previous);
  SetPort(port);
  FillRect(&port->portRect, &qd.black);
  SetPort(previous);
}

BITMAPINFO* HeaderOf(GrafPort* port) {
  return port && port->pixMap && *port->pixMap ? (*port->pixMap)->header : nullptr;
}

}  // namespace

OSErr NewGWorld(GWorldPtr* out, int16_t depth, const RECT* bounds, void*, GDHandle, int32_t) {
  if (!out) return memFullErr;
  *out = nullptr;
  if (!bounds) {
    TbQDFail();
    return memFullErr;
  }
  RECT b = *bounds;
  if (b.right - b.left < 2) b.right = b.left + 2;
  if (b.bottom - b.top < 2) b.bottom = b.top + 2;

  Parts parts;
  parts.dc = CreateCompatibleDC(nullptr);
  if (!parts.dc) return Fail(&parts, out);
  SetWindowOrgEx(parts.dc, b.left, b.top, nullptr);
  if (depth == 0) {
    depth = (int16_t)GetDeviceCaps(parts.dc, BITSPIXEL);
    if (depth < 24) depth = 24;
  }

  Ptr block = nullptr;
  if (NewPtrClear((int32_t)sizeof(GrafPort), &block) != noErr || !block) return Fail(&parts, out);
  parts.port = reinterpret_cast<GrafPort*>(block);
  TbInitPort(parts.port, &b);
  Handle pm = nullptr;
  if (NewHandleClear((int32_t)sizeof(PixMap), &pm) != noErr || !pm) return Fail(&parts, out);
  parts.pixMap = reinterpret_cast<PixMapHandle>(pm);

  int32_t entries = ColorEntries(depth);
  int32_t headerBytes = (int32_t)sizeof(BITMAPINFOHEADER) + 4 * entries;
  if (headerBytes < (int32_t)sizeof(BITMAPINFO)) headerBytes = (int32_t)sizeof(BITMAPINFO);
  Ptr hb = nullptr;
  if (NewPtrClear(headerBytes, &hb) != noErr || !hb) return Fail(&parts, out);
  parts.header = reinterpret_cast<BITMAPINFO*>(hb);
  BITMAPINFOHEADER& h = parts.header->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = b.right - b.left;
  h.biHeight = -(b.bottom - b.top);
  h.biPlanes = 1;
  h.biBitCount = (WORD)depth;
  if (entries) BrgStandardPalette(parts.header->bmiColors, depth);

  // The colour table holds colours, so the section is made from them as
  // such, also for the paletted depths.
  void* bits = nullptr;
  parts.bitmap = CreateDIBSection(parts.dc, parts.header, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!parts.bitmap || !bits) return Fail(&parts, out);
  DIBSECTION section;
  std::memset(&section, 0, sizeof section);
  if (GetObjectA(parts.bitmap, (int)sizeof section, &section) < (int)sizeof(DIBSECTION)) return Fail(&parts, out);
  h = section.dsBmih;
  // The rows stay top-down whichever sign the platform reports.
  if (h.biHeight > 0) h.biHeight = -h.biHeight;
  int32_t rowBytes = section.dsBm.bmWidthBytes;
  if (rowBytes <= 0 || rowBytes > kPixMapRowBytesMask) return Fail(&parts, out);

  PixMap& p = **parts.pixMap;
  p.baseAddr = static_cast<Ptr>(bits);
  p.rowBytes = (uint16_t)(rowBytes | (depth > 1 ? kPixMapRowBytesFlag : 0));
  p.bounds = b;
  p.pixelType = depth <= 8 ? 16 : 0;
  p.pixelSize = depth;
  p.cmpCount = 3;
  p.convert = kPixConvertNone;
  p.bitmap = parts.bitmap;
  p.header = parts.header;

  HGDIOBJ previous = SelectObject(parts.dc, parts.bitmap);
  if (!previous) return Fail(&parts, out);
  GrafPort* port = parts.port;
  port->dc = parts.dc;
  port->pixMap = parts.pixMap;
  port->savedBitmap = (HBITMAP)previous;
  port->bitmapStock = 0;
  port->windowOrigin = POINT{b.left, b.top};
  *out = port;
  return noErr;
}

void DisposeGWorld(GWorldPtr port) {
  if (!port) return;
  if (port == TbCurrentPort()) SetPort(nullptr);
  HDC dc = port->dc;
  if (dc) {
    if (port->savedBitmap && !SelectObject(dc, port->savedBitmap)) TbQDFail();
    // The port's own pen, brush and font go with the port below: take them
    // out of the context first.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
  }
  if (port->pixMap && *port->pixMap) {
    PixMap& p = **port->pixMap;
    if (p.bitmap && !DeleteObject(p.bitmap)) TbQDFail();
    if (p.header) DisposePtr(reinterpret_cast<Ptr>(p.header));
    DisposeHandle(reinterpret_cast<Handle>(port->pixMap));
  }
  port->pixMap = nullptr;
  if (dc && !DeleteDC(dc)) TbQDFail();
  port->dc = nullptr;
  TbDisposePort(port);
}

OSErr UpdateGWorld(GWorldPtr* portVar, int16_t depth, const RECT* bounds, void* colorTable, GDHandle device,
                   int32_t flags) {
  if (!portVar || !bounds) return memFullErr;
  GWorldPtr old = *portVar;
  if (!old) return NewGWorld(portVar, depth, bounds, colorTable, device, flags);
  int16_t oldDepth = old->pixMap && *old->pixMap ? (*old->pixMap)->pixelSize : 0;
  if (EqualRect(bounds, &old->portRect) && depth != 0 && depth == oldDepth) {
    ClearToBlack(old);
    (*old->pixMap)->convert = kPixConvertNone;
    return noErr;
  }
  // Failures are counted from here, so that an earlier failure of some other
  // drawing does not condemn this port.
  int16_t failuresBefore = QDError();
  GWorldPtr fresh = nullptr;
  OSErr err = NewGWorld(&fresh, depth, bounds, colorTable, device, flags);
  if (err != noErr) return err;
  // New pixels are all zero bits, which is black at the direct depths; an
  // indexed one is filled with the table's black.
  if ((*fresh->pixMap)->pixelSize < 16) ClearToBlack(fresh);
  int16_t failures = (int16_t)(QDError() - failuresBefore);
  if (failures != 0) {
    DisposeGWorld(fresh);
    return failures;
  }
  if (old == TbCurrentPort()) {
    SetPort(nullptr);
    DisposeGWorld(old);
    SetPort(fresh);
  } else {
    DisposeGWorld(old);
  }
  *portVar = fresh;
  return noErr;
}

void SetGWorld(GWorldPtr port, GDHandle) { SetPort(port); }

void GetGWorld(GWorldPtr* port, GDHandle* device) {
  if (port) *port = TbCurrentPort();
  if (device) *device = nullptr;
}

PixMapHandle GetGWorldPixMap(GWorldPtr port) { return port ? port->pixMap : nullptr; }

Ptr GetPixBaseAddr(PixMapHandle pixMap) { return pixMap && *pixMap ? (*pixMap)->baseAddr : nullptr; }

Boolean LockPixels(PixMapHandle) { return 1; }
void UnlockPixels(PixMapHandle) {}
void SetPixelsState(PixMapHandle, int32_t) {}
int32_t GetPixelsState(PixMapHandle) { return 0; }

int32_t TbPixMapRowBytes(PixMapHandle pixMap) {
  return pixMap && *pixMap ? ((*pixMap)->rowBytes & kPixMapRowBytesMask) : 0;
}

uint32_t TbCopyModeToRop(int16_t mode) { return mode == kCopyModeMergePaint ? MERGEPAINT : SRCCOPY; }

int32_t TbRoundUp(int32_t value, int16_t step) {
  if (step <= 0) return value;
  int32_t rest = value % step;
  if (rest == 0) return value;
  return value > 0 ? value + (step - rest) : value - rest;
}

void CopyBits(GrafPort* source, GrafPort* destination, const RECT* sourceRect, const RECT* destinationRect,
              int16_t mode, Region mask) {
  // This system is of the NT family (SysIsWindowsNT), so the image is never
  // converted or dithered here: the platform's stretch does the work from
  // the source context into the destination context.
  if (!source || !destination || !sourceRect || !destinationRect) return;
  if (EmptyRect(sourceRect) || EmptyRect(destinationRect)) return;

  GrafPort* current = TbCurrentPort();
  Region savedClip = nullptr;
  if (mask && current && current->clipRgn) {
    savedClip = NewRgn();
    if (savedClip) {
      CopyRgn(current->clipRgn, savedClip);
      // The masked clip is selected only when making it worked; failures are
      // counted from here so that an earlier failure does not drop the mask.
      int16_t failuresBefore = QDError();
      SectRgn(current->clipRgn, mask, current->clipRgn);
      if (QDError() == failuresBefore) TbApplyClipOrigin(current);
    }
  }

  // A repacked source is described as 24 bits while it is copied.
  BITMAPINFO* sourceHeader = HeaderOf(source);
  bool packed = sourceHeader && (*source->pixMap)->convert == kPixConvertPacked24;
  if (packed) sourceHeader->bmiHeader.biBitCount = 24;

  if (!StretchBlt(destination->dc, destinationRect->left, destinationRect->top,
                  destinationRect->right - destinationRect->left, destinationRect->bottom - destinationRect->top,
                  source->dc, sourceRect->left, sourceRect->top, sourceRect->right - sourceRect->left,
                  sourceRect->bottom - sourceRect->top, TbCopyModeToRop(mode)))
    TbQDFail();

  if (packed) sourceHeader->bmiHeader.biBitCount = 32;
  if (savedClip) {
    CopyRgn(savedClip, current->clipRgn);
    if (TbCurrentPort() == current) TbApplyClipOrigin(current);
    DisposeRgn(savedClip);
  }
}

void TbFlipRows(BITMAPINFO* header, void* pixels) {
  if (!header || !pixels) return;
  const BITMAPINFOHEADER& h = header->bmiHeader;
  if (h.biWidth <= 0 || h.biBitCount == 0 || h.biHeight == INT32_MIN) return;
  // Bits are rounded up to whole bytes before the row is rounded to 4 bytes,
  // so that odd widths at 1 and 4 bits keep their last pixels.
  int64_t rowBits = (int64_t)h.biBitCount * h.biWidth;
  if (rowBits > INT32_MAX - 32) return;
  int32_t row = TbRoundUp((int32_t)((rowBits + 7) / 8), 4);
  int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  Ptr buffer = nullptr;
  if (NewPtr(row, &buffer) != noErr || !buffer) return;
  char* base = static_cast<char*>(pixels);
  for (int32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    std::memcpy(buffer, base + (int64_t)top * row, row);
    std::memcpy(base + (int64_t)top * row, base + (int64_t)bottom * row, row);
    std::memcpy(base + (int64_t)bottom * row, buffer, row);
  }
  DisposePtr(buffer);
}

void TbPack32To24(PixMapHandle pixMap) {
  if (!pixMap || !*pixMap) return;
  PixMap& p = **pixMap;
  if (p.convert == kPixConvertPacked24 || p.pixelSize != 32 || !p.baseAddr) return;
  int32_t width = p.bounds.right - p.bounds.left;
  int32_t height = p.bounds.bottom - p.bounds.top;
  int32_t oldRow = p.rowBytes & kPixMapRowBytesMask;
  if (width <= 0 || height <= 0 || width * 4 > oldRow) return;
  int32_t newRow = TbRoundUp(width * 3, 4);
  Ptr buffer = nullptr;
  if (NewPtr(newRow, &buffer) != noErr || !buffer) return;
  std::memset(buffer, 0, newRow);
  for (int32_t y = 0; y < height; ++y) {
    const unsigned char* from = reinterpret_cast<unsigned char*>(p.baseAddr) + (int64_t)y * oldRow;
    for (int32_t x = 0; x < width; ++x) std::memcpy(buffer + x * 3, from + x * 4, 3);
    std::memcpy(p.baseAddr + (int64_t)y * newRow, buffer, newRow);
  }
  DisposePtr(buffer);
  p.convert = kPixConvertPacked24;
}
