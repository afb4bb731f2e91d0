// Device bitmaps and DIB sections.
#include <algorithm>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

using namespace gdi;

namespace gdi {

// Fills out with the geometry, channel masks and colour table of a caller's header, and is the one
// gate CreateDIBSection relies on before it allocates. A false return can leave out partly filled,
// so its contents count only after true.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DC* dc, DibFormat* out) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // The lower bound turns away the short BITMAPCOREHEADER, whose fields are laid out differently.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return false;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // A negative height is legal and marks a top-down image. The bound of -65535 also keeps the
  // negation below from overflowing.
  if (h.biWidth <= 0 || h.biWidth > 65535 || h.biHeight == 0 || h.biHeight > 65535 || h.biHeight < -65535)
    return false;
  if (h.biPlanes != 1 && h.biPlanes != 0) return false;
  out->width = h.biWidth;
  out->topDown = h.biHeight < 0;
  out->height = out->topDown ? -h.biHeight : h.biHeight;
  out->bpp = bpp;
  out->stride = DibStride(out->width, bpp);
  // Widened to 64 bits because the product can pass 32: 65535 x 65535 at 32 bpp has a stride of
  // 262140 and needs 17,179,344,900 bytes, far over the 1 GiB limit.
  if (static_cast<uint64_t>(out->stride) * out->height > 0x40000000ull) return false;
  const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return false;
    DWORD m[3];
    std::memcpy(m, after, sizeof m);
    // Each channel needs at least one bit and no two channels may share one. At 16 bpp the masks
    // must also fit in the low 16 bits.
    if (!m[0] || !m[1] || !m[2] || (m[0] & m[1]) || (m[1] & m[2]) || (m[0] & m[2])) return false;
    if (bpp == 16 && ((m[0] | m[1] | m[2]) >> 16)) return false;
    for (int i = 0; i < 3; ++i) out->masks[i] = m[i];
  } else if (h.biCompression == BI_RGB) {
    DefaultMasks(bpp, out->masks);
  } else {
    // Run-length and other compressed forms are refused.
    return false;
  }
  out->colors.clear();
  if (bpp <= 8) {
    // Zero means a full table, and a larger count than the depth can index is cut: 4 bpp with
    // biClrUsed 200 reads 16 entries.
    size_t count = h.biClrUsed ? h.biClrUsed : (1u << bpp);
    if (count > (1u << bpp)) count = 1u << bpp;
    // Here the table holds WORD indexes into the palette selected in dc, not colours. Without a
    // palette, or with an index past its end, the entry becomes black.
    if (usage == DIB_PAL_COLORS) {
      Palette* pal = dc ? As<Palette>(dc->st.palette, OBJ_PAL) : nullptr;
      const WORD* idx = reinterpret_cast<const WORD*>(after);
      for (size_t i = 0; i < count; ++i) {
        PALETTEENTRY e{0, 0, 0, 0};
        WORD k;
        std::memcpy(&k, idx + i, sizeof k);
        if (pal && k < pal->entries.size()) e = pal->entries[k];
        out->colors.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
      }
    } else {
      const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(after);
      for (size_t i = 0; i < count; ++i) {
        RGBQUAD c;
        std::memcpy(&c, q + i, sizeof c);
        out->colors.push_back(c);
      }
    }
    // Pads a short table with black so that every pixel value has an entry: 8 bpp with 20 colours
    // given still ends with 256.
    out->colors.resize(size_t{1} << bpp, RGBQUAD{0, 0, 0, 0});
  }
  return true;
}

// Wraps the caller's bits without copying them. For 8 bpp and below the view also points at
// f.colors, so both f and the bits must outlive it. The caller gives rows separately, so the view
// need not span f.height.
PixelBuffer DibView(const DibFormat& f, const void* bits, int rows) {
  PixelBuffer px;
  uint8_t* base = static_cast<uint8_t*>(const_cast<void*>(bits));
  px.width = f.width;
  px.height = rows;
  px.bpp = f.bpp;
  std::memcpy(px.masks, f.masks, sizeof px.masks);
  if (f.bpp <= 8) px.table = &f.colors;
  if (f.topDown) {
    px.scan0 = base;
    px.pitch = f.stride;
  } else {
    // Bottom-up storage puts the top row last, so the view starts there and steps backwards. With
    // stride 8 and 3 rows, scan0 is base + 16 and the pitch is -8.
    px.scan0 = base + static_cast<ptrdiff_t>(f.stride) * (rows - 1);
    px.pitch = -f.stride;
  }
  return px;
}

}  // namespace gdi

namespace {

bool DimensionsOk(int width, int height, int bpp) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  return static_cast<uint64_t>(DibStride(width, bpp)) * height <= 0x40000000ull;
}

HBITMAP NewDeviceBitmap(int width, int height, int bpp) {
  // Must come before DimensionsOk, which would refuse a zero size instead of giving the default
  // bitmap.
  if (width == 0 || height == 0) return DefaultBitmap();
  if (width < 0) width = -width;
  if (height < 0) height = -height;
  if (!DimensionsOk(width, height, bpp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PixelBuffer format;
  DeviceFormat(bpp, &format);
  Bitmap* b = new Bitmap;
  b->image.Allocate(width, height, bpp, format.masks, nullptr, true);
  // The device's table is attached by pointer, not copied into the bitmap.
  if (format.table) b->image.px.table = format.table;
  b->image.px.monoDevice = format.monoDevice;
  return static_cast<HBITMAP>(Register(b));
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  // Zero planes pass only together with zero width, a case that ends in the default bitmap.
  if (planes != 1 && !(planes == 0 && width == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = NewDeviceBitmap(width, height, static_cast<int>(bpp));
  Bitmap* b = As<Bitmap>(h, OBJ_BITMAP);
  // Copies the bitmap's full storage size, so the caller's buffer must hold at least that much.
  // The stock check keeps a zero-size request from writing into the default bitmap.
  if (b && bits && !b->stock) std::memcpy(b->image.bits.data(), bits, b->image.bits.size());
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  // bmWidthBytes is not consulted: the rows are taken to have the padding CreateBitmap expects.
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// The format follows what a memory context has selected: a DIB section yields another DIB section,
// a device bitmap its own depth. Other contexts get the screen's depth.
HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  DC* dc = DCOf(h);
  if (!dc) return nullptr;
  if (dc->kind == DCKind::Memory) {
    Bitmap* cur = As<Bitmap>(dc->st.bitmap, OBJ_BITMAP);
    if (cur && cur->dib) {
      // A memory context holding a DIB section makes DIB sections of its format.
      std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
      BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(info.data());
      bi->bmiHeader = cur->header;
      bi->bmiHeader.biWidth = width;
      // Keeps the row order of the selected section, since the sign of the height carries it.
      bi->bmiHeader.biHeight = cur->header.biHeight < 0 ? -height : height;
      bi->bmiHeader.biSizeImage = 0;
      if (cur->header.biCompression == BI_BITFIELDS)
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), cur->bitfields, sizeof cur->bitfields);
      else if (cur->px().bpp <= 8) {
        // Zero makes ReadDibFormat read the full table, which is what the next line copies.
        bi->bmiHeader.biClrUsed = 0;
        std::memcpy(bi->bmiColors, cur->image.colors.data(), cur->image.colors.size() * sizeof(RGBQUAD));
      }
      void* bits;
      return CreateDIBSection(h, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    if (cur) return NewDeviceBitmap(width, height, cur->px().monoDevice ? 1 : cur->px().bpp);
  }
  return NewDeviceBitmap(width, height, Screen().bpp);
}

HBITMAP CreateDiscardableBitmap(HDC h, int width, int height) { return CreateCompatibleBitmap(h, width, height); }

HBITMAP CreateDIBSection(HDC h, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared first so that a failed call leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  DC* dc = h ? DCOf(h) : nullptr;
  DibFormat f;
  if (section || !ReadDibFormat(info, usage, dc, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* b = new Bitmap;
  b->dib = true;
  b->image.Allocate(f.width, f.height, f.bpp, f.masks, f.bpp <= 8 ? &f.colors : nullptr);
  if (!f.topDown) {
    // Drawing starts at the top row, at the end of the buffer, while dibBits below stays at the
    // lowest address, where the caller expects a bottom-up image to begin.
    b->image.px.scan0 = b->image.bits.data() + static_cast<ptrdiff_t>(f.stride) * (f.height - 1);
    b->image.px.pitch = -f.stride;
  }
  b->dibBits = b->image.bits.data();
  b->header = info->bmiHeader;
  // Stored as the plain header even if the caller's was longer, because CreateCompatibleBitmap
  // places masks or colours directly after a BITMAPINFOHEADER and ReadDibFormat looks for them at
  // biSize.
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->header.biSizeImage = static_cast<DWORD>(f.stride) * f.height;
  b->header.biPlanes = 1;
  if (f.bpp == 16 || f.bpp == 32)
    for (int i = 0; i < 3; ++i) b->bitfields[i] = f.masks[i];
  if (bits) *bits = b->dibBits;
  return static_cast<HBITMAP>(Register(b));
}

// Only the size comes from header; the format is that of h, or monochrome when h is null. The
// pixels are described by info and converted through SetDIBits.
HBITMAP CreateDIBitmap(HDC h, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) return nullptr;
  int width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bm = h ? CreateCompatibleBitmap(h, width, height) : CreateBitmap(width, height, 1, 1, nullptr);
  if (!bm) return nullptr;
  if ((init & CBM_INIT) && bits && info) {
    if (!SetDIBits(h, bm, 0, static_cast<UINT>(height), bits, info, usage)) {
      // The new bitmap has no other holder yet, so it is deleted here or it would leak.
      DeleteObject(bm);
      return nullptr;
    }
  }
  return bm;
}

// Gives the selected bitmap only if it is a DIB section of 8 bpp or less, the kind that has a
// colour table to read or set.
static Bitmap* SelectedDib(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return nullptr;
  Bitmap* b = As<Bitmap>(dc->st.bitmap, OBJ_BITMAP);
  return b && b->dib && b->px().bpp <= 8 ? b : nullptr;
}

UINT GetDIBColorTable(HDC h, UINT start, UINT count, RGBQUAD* colors) {
  Bitmap* b = SelectedDib(h);
  if (!b || !colors) return 0;
  UINT size = static_cast<UINT>(b->image.colors.size());
  if (start >= size) return 0;
  // Compared by subtraction, as start + count could wrap. With 16 entries, start 10 and count 20,
  // 6 are copied.
  if (count > size - start) count = size - start;
  std::memcpy(colors, b->image.colors.data() + start, count * sizeof(RGBQUAD));
  return count;
}

UINT SetDIBColorTable(HDC h, UINT start, UINT count, const RGBQUAD* colors) {
  Bitmap* b = SelectedDib(h);
  if (!b || !colors) return 0;
  UINT size = static_cast<UINT>(b->image.colors.size());
  if (start >= size) return 0;
  // Clamped as in GetDIBColorTable, so entries past the table's end are ignored and the return
  // value tells how many were taken.
  if (count > size - start) count = size - start;
  std::memcpy(b->image.colors.data() + start, colors, count * sizeof(RGBQUAD));
  return count;
}

LONG GetBitmapBits(HBITMAP h, LONG size, LPVOID bits) {
  Bitmap* b = As<Bitmap>(h, OBJ_BITMAP);
  if (!b || size < 0) return 0;
  // Rows as stored by CreateBitmap: top row first, padded to 16 bits.
  const PixelBuffer& px = b->px();
  // Rounds up to whole 16-bit words: 3 pixels at 24 bpp are 72 bits, so 10 bytes, where a DIB row
  // would take 12.
  LONG stride = ((px.width * px.bpp + 15) / 16) * 2;
  LONG total = stride * px.height;
  if (!bits) return total;
  LONG n = size < total ? size : total;
  uint8_t* out = static_cast<uint8_t*>(bits);
  for (LONG off = 0; off < n; off += stride) {
    LONG row = off / stride;
    // Copying row by row gives top-down output even from a bottom-up section. The minimum cuts the
    // last row when the buffer ends inside it.
    std::memcpy(out + off, px.Row(static_cast<int>(row)), static_cast<size_t>(std::min(stride, n - off)));
  }
  return n;
}

LONG SetBitmapBits(HBITMAP h, DWORD size, const void* bits) {
  Bitmap* b = As<Bitmap>(h, OBJ_BITMAP);
  // Stock bitmaps are left unaltered, as in CreateBitmap.
  if (!b || !bits || b->stock) return 0;
  const PixelBuffer& px = b->px();
  LONG stride = ((px.width * px.bpp + 15) / 16) * 2;
  LONG total = stride * px.height;
  LONG n = static_cast<LONG>(size) < total ? static_cast<LONG>(size) : total;
  const uint8_t* in = static_cast<const uint8_t*>(bits);
  for (LONG off = 0; off < n; off += stride) {
    LONG row = off / stride;
    std::memcpy(px.Row(static_cast<int>(row)), in + off, static_cast<size_t>(std::min(stride, n - off)));
  }
  return n;
}

// Only records a size for GetBitmapDimensionEx to return; the pixel width and height do not
// change.
BOOL SetBitmapDimensionEx(HBITMAP h, int width, int height, LPSIZE previous) {
  Bitmap* b = As<Bitmap>(h, OBJ_BITMAP);
  if (!b) return FALSE;
  if (previous) *previous = b->dimension;
  b->dimension = SIZE{width, height};
  return TRUE;
}

BOOL GetBitmapDimensionEx(HBITMAP h, LPSIZE size) {
  Bitmap* b = As<Bitmap>(h, OBJ_BITMAP);
  if (!b || !size) return FALSE;
  *size = b->dimension;
  return TRUE;
}
