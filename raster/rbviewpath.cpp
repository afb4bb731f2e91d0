// The view output paths of RasterPaintView.  Each dithering path scales the
// visible rectangle band by band into a device-size buffer with the
// engine's blits, turns it into what the screen shows with a display
// kernel and hands it to GDI; the generic path gives GDI the bitmap's own
// rows and lets GDI scale and map the colours.
//
// The paths take the view's usual mapping, in which device y runs down
// while bitmap y runs up: a band's bottom bitmap row lands on its largest
// device y.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "raster/rbengine.h"
#include "raster/rbimage.h"
#include "raster/rbpalette.h"
#include "raster/rbrect.h"
#include "raster/rbview.h"

namespace {

// Byte ceiling for the band buffers of both DitherPath and RasterViewGeneric. A single row larger
// than this is still processed, one row at a time.
int g_bandLimit = 65535;

int Abs(int v) { return v < 0 ? -v : v; }

// A bitmap with one bit per pixel but several planes does not count, because its pixels hold more
// than one bit.
bool IsOneBit(const RasterBitmap* b) { return b->bitsPerPixel == 1 && b->planes <= 1; }

// The device rectangle (x, small y, width, height) the pixels of a bitmap
// rectangle cover, whole pixels at any zoom.
void DeviceRect(const RasterContext* context, const RasterRect& source, int* x, int* y, int* w,
                int* h) {
  RasterRect cover, n;
  // The cover may come back with its edges swapped when an axis is mirrored; normalizing makes
  // n.bottom the smaller y, which callers use as the upper device row.
  RasterBitmapRectToLogicalCover(&cover, context, &source);
  RasterNormalizeRect(&n, &cover);
  *x = n.left;
  *y = n.bottom;
  *w = n.right - n.left + 1;
  *h = n.top - n.bottom + 1;
}

// Reverses the order of the first `rows` rows of a bitmap.  The view paths
// hand GDI bottom-up rows whose first row lands lowest on the device; when
// the view's device y and bitmap y run the same way, the lowest bitmap row
// belongs at the top, so the rows go out reversed.
void ReverseRows(RasterBitmap* b, int rows) {
  const size_t stride = b->stride;
  std::vector<uint8_t> keep(stride);
  // Swaps from both ends inward through a one-row buffer, so the middle row of an odd count stays
  // put and fewer than two rows change nothing.
  for (int i = 0, j = rows - 1; i < j; ++i, --j) {
    uint8_t* a = b->bits + static_cast<size_t>(i) * stride;
    uint8_t* c = b->bits + static_cast<size_t>(j) * stride;
    std::memcpy(keep.data(), a, stride);
    std::memcpy(a, c, stride);
    std::memcpy(c, keep.data(), stride);
  }
}

// True when the context's logical and bitmap y extents have the same sign.
bool SameYDirection(const RasterContext* context) {
  int LX = 0, LY = 0, BX = 0, BY = 0;
  RasterGetMapping(context, &LX, &LY, &BX, &BY);
  // A zero extent counts as positive here.
  return (LY < 0) == (BY < 0);
}

// Leaves the palette selected in dc, where the identity table of the 236-colour output looks its
// entries up.
void SelectDisplayPalette(const RasterDisplay* display, HDC dc) {
  if (display->logicalPalette) SelectPalette(dc, display->logicalPalette, FALSE);
}

// A BITMAPINFO of `entries` table slots of `entryBytes` each.
BITMAPINFO* NewHeader(int width, int bits, int entries, int entryBytes) {
  const size_t size = sizeof(BITMAPINFOHEADER) + static_cast<size_t>(entries) * entryBytes + 4;
  auto* info = static_cast<BITMAPINFO*>(RasterAlloc(size));
  if (!info) return nullptr;
  std::memset(info, 0, size);
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  h.biClrUsed = h.biClrImportant = static_cast<DWORD>(entries);
  return info;
}

// Bit 0 shows black and bit 1 white.
void MonoTable(RGBQUAD* t) {
  t[0] = RGBQUAD{0, 0, 0, 0};
  t[1] = RGBQUAD{255, 255, 255, 0};
}

// The source kind decides the type of the device-size buffer. Cmyk shares the RGB buffer and
// kernels, because its rows are converted before they are scaled.
enum class Src { Rgb, Cmyk, Grey, Paletted, Mono };
// Fixed236 makes 8-bit and Fixed16 4-bit index rows; Mono makes a one-bit bitmap sent through a
// memory DC. MonoDirect runs no kernel and sends the scaled one-bit buffer as it is.
enum class Out { Fixed236, Fixed16, Mono, MonoDirect };

// Works in bands of bitmap rows: scale into the device buffer, reverse if needed, dither, output.
// Returns 1 when all bands went out, and 0 for an unsuitable bitmap, an empty rectangle, a failed
// allocation or a failed step. Bands already sent stay on the device after a failure.
int DitherPath(RasterDisplay* display, RasterContext* context, HDC dc, RasterBitmap* bitmap,
               int x, int y, int width, int height, Src src, Out out) {
  const DWORD rop = RasterGdiRop(context->displayRop);
  const int mode = RasterGetDisplayHalftone(display);
  // Diffusion reads the display's fixed palette; without one nothing is
  // drawn.
  const bool diffuse = mode == RASTER_DITHER_DIFFUSE;
  if (diffuse && (out == Out::Fixed236 || out == Out::Fixed16) && !display->fixedPalette)
    return 0;
  // The scaled buffer is created with the bitmap's own 8-bit palette, so other depths or a missing
  // palette cannot be handled here.
  if (src == Src::Paletted && (bitmap->bitsPerPixel != 8 || !bitmap->palette)) return 0;
  // In the other halftone modes the rectangle gains a pixel on each side of an axis that starts
  // above 0: x 5 with width 10 becomes 4 with width 12. The two clips that follow bring it back
  // inside the bitmap.
  if (out != Out::MonoDirect && mode != 0 && mode != 1) {
    if (x > 0) {
      --x;
      width += 2;
    }
    if (y > 0) {
      --y;
      height += 2;
    }
  }
  if (x + width > bitmap->width) width = bitmap->width - x;
  if (y + height > bitmap->height) height = bitmap->height - y;
  int padded = 0, rowBytes = 0;
  RasterAlignDisplayRectFwd(context, bitmap, &x, &y, &width, &height, &padded, &rowBytes);
  if (width <= 0 || height <= 0) return 0;
  int dx = 0, dy = 0, dw = 0, dh = 0;
  // The device size of the whole aligned rectangle fixes the buffer width, which all bands share.
  DeviceRect(context, RasterRect{x, y + height - 1, x + width - 1, y}, &dx, &dy, &dw, &dh);
  if (dw <= 0 || dh <= 0) return 0;

  const int deviceType = (src == Src::Rgb || src == Src::Cmyk) ? RASTER_RGB
                         : src == Src::Grey                    ? RASTER_GREY
                         : src == Src::Mono                    ? RASTER_MONO
                                                               : RASTER_PALETTED;
  const int deviceRowBytes = deviceType == RASTER_RGB ? RasterRowBytes(dw, 24)
                             : deviceType == RASTER_MONO ? RasterRowBytes(dw, 1)
                                                         : RasterRowBytes(dw, 8);
  // As many device rows as fit the limit, but at least one: rows of 3000 bytes give 65535 / 3000 =
  // 21.
  int bufferRows = dh;
  if (static_cast<int64_t>(deviceRowBytes) * dh > g_bandLimit)
    bufferRows = std::max(1, g_bandLimit / deviceRowBytes);
  int LX = 0, LY = 0, BX = 0, BY = 0;
  RasterGetMapping(context, &LX, &LY, &BX, &BY);
  const bool same = SameYDirection(context);
  // Converts buffer rows to bitmap rows with the y scale, then takes one off as slack, since
  // DeviceRect rounds out to whole pixels. With BY 1, LY 2 and 21 buffer rows that is 10 - 1 = 9.
  // A zero LY gives single rows.
  int rowsPerBand = LY ? Abs(static_cast<int>(static_cast<int64_t>(BY) * bufferRows / LY)) - 1 : 1;
  if (rowsPerBand < 1) rowsPerBand = 1;
  // CMYK rows take 4 bytes per pixel, so a wide bitmap can force shorter bands than the device
  // buffer would.
  if (src == Src::Cmyk) rowsPerBand = std::min(rowsPerBand, std::max(1, g_bandLimit / (4 * width)));

  // Buffers.
  RasterBitmap* device =
      deviceType == RASTER_PALETTED
          ? RasterCreatePalettedBitmap(bitmap->palette, dw, bufferRows, 8, 1, 0, 0)
          : RasterCreateBitmap(deviceType, dw, bufferRows, 0, 0);
  RasterBitmap* cmykBand =
      src == Src::Cmyk ? RasterCreateBitmap(RASTER_RGB, width, rowsPerBand, 0, 0) : nullptr;
  // Room for 3 * dw + 12 16-bit values. The block is cleared once before the first band and then
  // handed to each diffusion call, so what one band leaves there reaches the next; clearing it per
  // band would break that link.
  const int errorBytes = 6 * dw + 24;
  auto* errors = static_cast<int16_t*>(RasterAlloc(static_cast<size_t>(errorBytes)));
  // Rows are padded to 4 bytes, as DIBs require: 9 pixels of 4 bits are 36 bits and take 8 bytes.
  // The mono outputs need no index buffer and get 0.
  const int outStride = out == Out::Fixed236  ? RasterRowBytes(dw, 8)
                        : out == Out::Fixed16 ? ((dw * 4 + 31) / 32) * 4
                                              : 0;
  uint8_t* indices = outStride ? static_cast<uint8_t*>(
                                     RasterAlloc(static_cast<size_t>(outStride) * bufferRows))
                               : nullptr;
  RasterBitmap* mono = out == Out::Mono ? RasterCreateBitmap(RASTER_MONO, dw, bufferRows, 0, 0)
                                        : nullptr;
  HDC memory = nullptr;
  BITMAPINFO* header = nullptr;
  switch (out) {
    // The table is read as DIB_PAL_COLORS, whose entries are 16-bit palette indices, hence 2 bytes
    // each instead of 4.
    case Out::Fixed236: header = NewHeader(dw, 8, 236, 2); break;
    case Out::Fixed16: header = NewHeader(dw, 4, 16, 4); break;
    case Out::MonoDirect: header = NewHeader(dw, 1, 2, 4); break;
    case Out::Mono: break;
  }
  // All allocations are checked together, so a failure of one skips the drawing and runs into the
  // common cleanup at the end.
  bool ready = device && errors && (src != Src::Cmyk || cmykBand) &&
               (out == Out::Mono || header) && (outStride == 0 || indices) &&
               (out != Out::Mono || mono);
  if (ready && out == Out::Mono) {
    RasterFillBits(mono, 255);
    ready = RasterMakeMonoBlitDC(dc, &memory) != 0;
  }
  int result = 0;
  if (ready) {
    std::memset(errors, 0, static_cast<size_t>(errorBytes));
    if (out == Out::Fixed236) {
      auto* table = reinterpret_cast<WORD*>(header->bmiColors);
      // An identity table: pixel value i means entry i of the logical palette selected in dc, so
      // the display's palette has to be selected before output.
      for (int i = 0; i < 236; ++i) table[i] = static_cast<WORD>(i);
    } else if (out == Out::Fixed16) {
      RasterFixed16DibTable(header->bmiColors);
    } else if (out == Out::MonoDirect) {
      MonoTable(header->bmiColors);
    }
    SelectDisplayPalette(display, dc);
    const uint8_t* cubeTables = DitherCubeTables(display->screen);
    const uint8_t* levels = DitherLevelScreen(display->screen);
    // The level screen is used only when the display's screen holds the cube screen; otherwise the
    // ordered RGB kernel receives null.
    if (levels && display->screen->content != DITHER_TABLE_CUBE_SCREEN) levels = nullptr;
    result = 1;
    // y0 runs over bitmap rows and moves on by n, which may have been reduced below, so no row is
    // skipped or sent twice.
    for (int y0 = y; result && y0 < y + height;) {
      int n = std::min(rowsPerBand, y + height - y0);
      int bx = 0, by = 0, bw = 0, bh = 0;
      RasterRect band{x, y0 + n - 1, x + width - 1, y0};
      DeviceRect(context, band, &bx, &by, &bw, &bh);
      // Rounding or a strong zoom can still make a band too tall, so it is halved until it fits or
      // one row is left. With 21 buffer rows, a band of 9 rows covering 27 becomes one of 4. The
      // device rectangle must be worked out again each time.
      while (bh > bufferRows && n > 1) {
        n = std::max(1, n / 2);
        band.top = y0 + n - 1;
        DeviceRect(context, band, &bx, &by, &bw, &bh);
      }
      // Keeps a band's width inside the buffer, which was sized from the whole rectangle.
      bw = std::min(bw, dw);
      const RasterBitmap* from = bitmap;
      RasterRect fromRect = band;
      // Converts the band to RGB one row at a time. The converted copy starts at column 0 and row
      // 0, so the source rectangle has to be rebased to match.
      if (src == Src::Cmyk) {
        for (int i = 0; i < n; ++i)
          RasterDisplayManageCmykRows(display, width, 1, cmykBand->bits + i * cmykBand->stride,
                                      RasterPixelAddress(bitmap, x, y0 + i), 1);
        from = cmykBand;
        fromRect = RasterRect{0, n - 1, width - 1, 0};
      }
      // A band whose rows need more device rows than the buffer holds (one
      // source row at a strong zoom) goes out in pieces, each filled by its
      // own blit.
      for (int done = 0; result && done < bh;) {
        const int rows = std::min(bufferRows, bh - done);
        const RasterRect target{0, rows - 1, bw - 1, 0};
        int ok;
        // Paletted pixels that need no scaling take RasterBlitAuto; all other cases are scaled by
        // RasterCopyBlit.
        if (src == Src::Paletted && rows == n && bw == width)
          ok = RasterBlitAuto(nullptr, device, &target, from, &fromRect);
        else
          ok = RasterCopyBlit(nullptr, device, &target, from, &fromRect, 0);
        if (!ok) {
          result = 0;
          break;
        }
        // Done before the kernels run, so that they see the rows in the order in which they are
        // sent.
        if (same) ReverseRows(device, rows);
        // Pieces fill the band from its largest device y upward, or downward when both y axes
        // agree. For by 100, bh 50 and pieces of 21, 21 and 8, the tops are 129, 108 and 100 in
        // the first case.
        const int top = same ? by + done : by + bh - done - rows;
        const uint8_t* dev = device->bits;
        const int ds = static_cast<int>(device->stride);
        // Stays 1 for MonoDirect, where no kernel can fail.
        int k = 1;
        switch (out) {
          case Out::Fixed236:
            if (diffuse)
              k = src == Src::Grey
                      ? RasterDitherGreyTo236Diffused(nullptr, bw, rows, indices, outStride,
                                                      display->fixedPalette, dev, ds, cubeTables,
                                                      errors)
                      : RasterDitherRgbTo236Diffused(nullptr, bw, rows, indices, outStride,
                                                     display->fixedPalette, dev, ds, cubeTables,
                                                     errors, 0);
            else  // modes 3, 4 and 5 alike: ordered to the device pixels
              k = src == Src::Grey
                      ? RasterDitherGreyTo236Ordered(nullptr, bw, rows, indices, outStride, dev,
                                                     ds, bx, top)
                      : RasterDitherRgbTo236Ordered(nullptr, bw, rows, indices, outStride, dev,
                                                    ds, bx, top, levels);
            break;
          case Out::Fixed16:
            // RGB is the last branch of each chain and takes CMYK as well, since the buffer
            // already holds converted pixels.
            if (diffuse) {
              if (src == Src::Grey)
                k = RasterDitherGreyTo16Diffused(nullptr, bw, rows, indices, outStride,
                                                 display->fixedPalette, dev, ds, errors);
              else if (src == Src::Paletted)
                k = RasterDitherPalettedTo16Diffused(nullptr, bw, rows, indices, outStride,
                                                     display->fixedPalette, dev, ds,
                                                     bitmap->palette, errors);
              else
                k = RasterDitherRgbTo16Diffused(nullptr, bw, rows, indices, outStride,
                                                display->fixedPalette, dev, ds, errors);
            } else {
              // The ordered kernels get the device position bx, top rather than a position in the
              // buffer, so the pattern is tied to the device and runs on across band edges.
              if (src == Src::Grey)
                k = RasterDitherGreyTo16Ordered(nullptr, bw, rows, indices, outStride, dev, ds,
                                                bx, top);
              else if (src == Src::Paletted)
                k = RasterDitherPalettedTo16Ordered(nullptr, bw, rows, indices, outStride, dev,
                                                    ds, bitmap->palette, bx, top);
              else
                k = RasterDitherRgbTo16Ordered(nullptr, bw, rows, indices, outStride, dev, ds,
                                               bx, top);
            }
            break;
          case Out::Mono: {
            uint8_t* bits = mono->bits;
            const int ms = static_cast<int>(mono->stride);
            if (diffuse) {
              if (src == Src::Grey)
                k = RasterDitherGreyToMonoDiffused(nullptr, bw, rows, bits, ms, 0, dev, ds, errors);
              else if (src == Src::Paletted)
                k = RasterDitherPalettedToMonoDiffused(nullptr, bw, rows, bits, ms, 0, dev, ds,
                                                       bitmap->palette, errors);
              else
                k = RasterDitherRgbToMonoDiffused(nullptr, bw, rows, bits, ms, 0, dev, ds, errors);
            } else {
              const DitherMatrix* m = DitherBayerMatrix();
              if (src == Src::Grey)
                k = RasterDitherGreyToMonoOrdered(nullptr, bw, rows, bits, ms, 0, 0, dev, ds, x,
                                                  y0, m);
              else if (src == Src::Paletted)
                k = RasterDitherPalettedToMonoOrdered(nullptr, bw, rows, bits, ms, 0, 0, dev, ds,
                                                      bitmap->palette, x, y0, m);
              else
                k = RasterDitherRgbToMonoOrdered(nullptr, bw, rows, bits, ms, 0, 0, dev, ds, x,
                                                 y0, m);
            }
            break;
          }
          case Out::MonoDirect: break;
        }
        if (!k) {
          result = 0;
          break;
        }
        int sent = 1;
        if (out == Out::Mono) {
          sent = RasterStretchMonoBitmap(dc, memory, mono, bx, top, bw, rows, rop);
        } else {
          // A positive height marks the rows as bottom-up: buffer row 0 lands on the largest
          // device y. It is set for each piece because the last one may be shorter.
          header->bmiHeader.biHeight = rows;
          const int stride = out == Out::MonoDirect ? ds : outStride;
          header->bmiHeader.biSizeImage = static_cast<DWORD>(stride * rows);
          // The pixels are already at device size, so source and destination have equal sizes and
          // GDI does not scale the dithered result.
          sent = RasterOutputDib(display, dc, bx, top, bw, rows, 0, 0, bw, rows,
                                 out == Out::MonoDirect ? device->bits : indices, header,
                                 out == Out::Fixed236 ? DIB_PAL_COLORS : DIB_RGB_COLORS, rop);
        }
        // Clearing result ends both the piece loop and the band loop, so cleanup still runs.
        if (!sent) result = 0;
        done += rows;
      }
      y0 += n;
    }
  }
  if (memory) DeleteDC(memory);
  RasterFreeBlock(header);
  RasterFreeBitmap(mono);
  RasterFreeBlock(indices);
  RasterFreeBlock(errors);
  RasterFreeBitmap(cmykBand);
  RasterFreeBitmap(device);
  return result;
}

}  // namespace

// Zero or a negative value restores the default. Small limits force many bands and pieces even for
// small bitmaps.
void RasterSetViewBandLimitForTests(int bytes) { g_bandLimit = bytes > 0 ? bytes : 65535; }

// Values without a case of their own fall back to a plain copy; 0xB8074A is already a GDI code and
// passes through.
DWORD RasterGdiRop(int displayRop) {
  switch (displayRop) {
    case 2: return SRCAND;
    case 3: return SRCPAINT;
    case 4: return SRCINVERT;
    case 0xB8074A: return 0xB8074A;
    default: return SRCCOPY;
  }
}

DWORD RasterGdiRopForContext(const RasterDisplay*, const RasterContext* context) {
  // Without a context the value 1 is used, which maps to SRCCOPY.
  return RasterGdiRop(context ? context->displayRop : 1);
}

void RasterFixed236DibTable(RGBQUAD* table) {
  // A 6 by 6 by 6 colour cube fills slots 0 to 215 in steps of 51, red varying slowest: full red
  // is 36 * 5 = 180. RGBQUAD starts with blue, so b comes first.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table[36 * r + 6 * g + b] = RGBQUAD{static_cast<BYTE>(51 * b), static_cast<BYTE>(51 * g),
                                            static_cast<BYTE>(51 * r), 0};
  // The last 20 slots, 216 to 235, are a grey ramp from 0 to 255: k 1 gives 255 / 19 = 13 and k 19
  // gives 255.
  for (int k = 0; k < 20; ++k) {
    const BYTE v = static_cast<BYTE>(k * 255 / 19);
    table[216 + k] = RGBQUAD{v, v, v, 0};
  }
}

void RasterFixed16DibTable(RGBQUAD* table) { RasterFillFixed16DibColours(table); }

// Widens a bitmap rectangle to byte or scale boundaries, clips it to the bitmap and reports its
// row sizes. The result is 0 only for a null context or bitmap; an empty rectangle still returns
// 1, so callers test width and height themselves.
int RasterAlignDisplayRect(const RasterContext* context, const RasterBitmap* bitmap, int* x, int* y,
                           int* width, int* height, int* paddedRowBytes, int* rowBytes) {
  if (!context || !bitmap) return 0;
  int LX = 0, LY = 0, BX = 0, BY = 0;
  RasterGetMapping(context, &LX, &LY, &BX, &BY);
  // Moves the start down to a multiple of k, then lengthens the extent to one: with k 4, start 7
  // and extent 6 become 4 and 12, covering the old 7 to 12.
  auto alignTo = [](int* p, int* extent, int k) {
    const int r = *p % k;
    *p -= r;
    *extent += r;
    if (*extent % k) *extent += k - *extent % k;
  };
  if (IsOneBit(bitmap)) {
    // One-bit rows are cut at byte boundaries. The width goes to the next multiple of 8 above it,
    // so 13 becomes 16 and 16 becomes 24; the clip below trims what passes the bitmap.
    const int r = *x % 8;
    *x -= r;
    *width += r;
    *width = *width - *width % 8 + 8;
  } else if (LX != 0) {
    // The number of whole bitmap pixels per logical unit. At 1 or less, equal scale or zooming in,
    // x stays as it is.
    const int k = Abs(BX) / Abs(LX);
    if (k > 1) alignTo(x, width, k);
  }
  if (*x < 0) *x = 0;
  if (*x > bitmap->width - 1) *x = bitmap->width - 1;
  if (*x + *width > bitmap->width) *width = bitmap->width - *x;
  // Row sizes are computed after clipping, because they must describe the final width.
  const int bits = bitmap->planes * bitmap->bitsPerPixel;
  if (IsOneBit(bitmap)) {
    *rowBytes = (*width + 7) / 8;
    *paddedRowBytes = (*rowBytes + 3) & ~3;
  } else {
    *paddedRowBytes = (*width * bits / 8 + 3) & ~3;
    *rowBytes = (*width * bits + 7) / 8;
  }
  if (LY != 0 && BY != 0) {
    const int k = Abs(BY) / Abs(LY);
    if (k > 1) {
      alignTo(y, height, k);
    } else if (k == 0) {
      // When zooming in, the rectangle gains q rows at its low end only: LY 3 to BY 1 turns y 10
      // with height 5 into y 7 with height 8.
      const int q = Abs(LY / BY);
      *y -= q;
      *height += q;
    }
  }
  if (*y < 0) *y = 0;
  if (*y > bitmap->height - 1) *y = bitmap->height - 1;
  if (*y + *height > bitmap->height) *height = bitmap->height - *y;
  return 1;
}

int RasterAlignDisplayRectFwd(const RasterContext* context, const RasterBitmap* bitmap, int* x,
                              int* y, int* width, int* height, int* paddedRowBytes, int* rowBytes) {
  return RasterAlignDisplayRect(context, bitmap, x, y, width, height, paddedRowBytes, rowBytes);
}

// SRCCOPY goes straight to the device. For other operations the DIB is first drawn into a memory
// bitmap of the destination size, and BitBlt then combines that with the device; both calls have
// to succeed for a result of 1.
int RasterOutputDib(const RasterDisplay* display, HDC dc, int x, int y, int width, int height,
                    int sourceX, int sourceY, int sourceWidth, int sourceHeight, const void* bits,
                    const BITMAPINFO* header, UINT usage, DWORD rop) {
  if (rop == SRCCOPY) {
    StretchDIBits(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits,
                  header, usage, SRCCOPY);
    return 1;
  }
  width = Abs(width);
  height = Abs(height);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HDC memory = CreateCompatibleDC(nullptr);
  int result = 0;
  if (bitmap && memory) {
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // A DIB with palette indices is resolved through the palette of the DC it is drawn into, so
    // the memory DC needs the same one as the device.
    HPALETTE oldPalette = display && display->logicalPalette
                              ? SelectPalette(memory, display->logicalPalette, FALSE)
                              : nullptr;
    if (StretchDIBits(memory, 0, 0, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                      bits, header, usage, SRCCOPY) &&
        BitBlt(dc, x, y, width, height, memory, 0, 0, rop))
      result = 1;
    // The old objects go back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    if (oldPalette) SelectPalette(memory, oldPalette, FALSE);
    SelectObject(memory, oldBitmap);
  }
  if (memory) DeleteDC(memory);
  if (bitmap) DeleteObject(bitmap);
  return result;
}

int RasterMakeMonoBlitDC(HDC dc, HDC* memory) {
  *memory = CreateCompatibleDC(dc);
  if (!*memory) return 0;
  // When GDI copies a one-bit bitmap to a colour device, 0 bits take the text colour and 1 bits
  // the background colour; this makes them black and white. The caller owns the memory DC.
  SetTextColor(dc, 0);
  SetBkColor(dc, 0xFFFFFF);
  return 1;
}

// Returns null unless the bitmap is one-bit mono. The caller deletes the returned handle.
HBITMAP RasterMonoBitmapToDdb(const RasterBitmap* bitmap) {
  if (!bitmap || bitmap->bitsPerPixel != 1 || bitmap->type != RASTER_MONO) return nullptr;
  // Device bitmaps take rows padded to 16 bits: rows of other strides are
  // repacked.
  const int rowBytes = ((bitmap->width + 15) / 16) * 2;
  // Rows already at the 16-bit stride are used in place. A 10-pixel row needs 2 bytes, so one
  // padded to 4 has to be repacked.
  if (static_cast<uint32_t>(rowBytes) == bitmap->stride) {
    BITMAP bm{0, bitmap->width, bitmap->height, static_cast<LONG>(bitmap->stride), 1, 1,
              bitmap->bits};
    return CreateBitmapIndirect(&bm);
  }
  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * bitmap->height);
  for (int i = 0; i < bitmap->height; ++i)
    std::memcpy(rows.data() + static_cast<size_t>(i) * rowBytes,
                bitmap->bits + static_cast<size_t>(i) * bitmap->stride, static_cast<size_t>(rowBytes));
  // CreateBitmapIndirect copies the pixels, so the local rows may go away on return.
  BITMAP bm{0, bitmap->width, bitmap->height, rowBytes, 1, 1, rows.data()};
  return CreateBitmapIndirect(&bm);
}

int RasterStretchMonoBitmap(HDC dc, HDC memory, const RasterBitmap* bitmap, int x, int y, int width,
                            int rows, DWORD rop) {
  HBITMAP ddb = RasterMonoBitmapToDdb(bitmap);
  if (!ddb) return 0;
  HGDIOBJ old = SelectObject(memory, ddb);
  // A device bitmap is stored top row first, while these rows are bottom-up. Starting at the last
  // device row with a negative height flips them: y 100 with 8 rows starts at 107 and runs up to
  // 100.
  const BOOL result = StretchBlt(dc, x, y + rows - 1, width, -rows, memory, 0, 0, width, rows, rop);
  SelectObject(memory, old);
  DeleteObject(ddb);
  return result ? 1 : 0;
}

// Copies bitmap rows band by band into a buffer with DIB row padding and has StretchDIBits scale
// them. Working on a copy lets colour management change pixels without touching the bitmap.
// Returns 0 for an empty rectangle, a failed allocation or a failed output call.
int RasterViewGeneric(RasterDisplay* display, RasterContext* context, HDC dc, RasterBitmap* bitmap,
                      int x, int y, int width, int height) {
  const DWORD rop = RasterGdiRop(context->displayRop);
  int padded = 0, rowBytes = 0;
  RasterAlignDisplayRect(context, bitmap, &x, &y, &width, &height, &padded, &rowBytes);
  if (width <= 0 || height <= 0) return 0;
  const int bits = bitmap->planes * bitmap->bitsPerPixel;
  // A 4-bit view starting at an odd column keeps its first byte whole: the
  // DIB starts one pixel earlier and is drawn from its second pixel.
  const int sub = bits < 8 ? (x * bits) % 8 / bits : 0;
  const int dibWidth = width + sub;
  // The row sizes from the alignment call do not include the extra leading pixels, so they are
  // worked out again.
  rowBytes = (dibWidth * bits + 7) / 8;
  padded = (rowBytes + 3) & ~3;
  int LX = 0, LY = 0, BX = 0, BY = 0;
  RasterGetMapping(context, &LX, &LY, &BX, &BY);
  const bool same = SameYDirection(context);
  int bandRows = height;
  if (static_cast<int64_t>(padded) * height > g_bandLimit) bandRows = std::max(1, g_bandLimit / padded);
  // When several bitmap rows share one device row, the band is cut to a multiple of that count so
  // no device row is split between two bands: 65 rows at 4 to 1 become 64.
  if (LY < BY && LY != 0) {
    const int q = Abs(BY / LY);
    if (q >= 1 && bandRows >= q) bandRows -= bandRows % q;
  }
  const bool cmyk = bitmap->type == RASTER_CMYK;
  const int rgbStride = RasterRowBytes(dibWidth, 24);
  auto* band = static_cast<uint8_t*>(RasterAlloc(static_cast<size_t>(padded) * bandRows));
  uint8_t* rgb = cmyk ? static_cast<uint8_t*>(RasterAlloc(static_cast<size_t>(rgbStride) * bandRows))
                      : nullptr;
  int entries = 0, dibBits = bits;
  // RGB and CMYK go out as 24-bit rows without a colour table; the other types keep their indices
  // and need one.
  switch (bitmap->type) {
    case RASTER_RGB:
    case RASTER_CMYK: dibBits = 24; break;
    case RASTER_GREY: dibBits = 8; entries = 256; break;
    case RASTER_MONO: dibBits = 1; entries = 2; break;
    case RASTER_PALETTED: entries = bitmap->palette ? bitmap->palette->count : 0; break;
    default: entries = bits <= 8 ? 1 << bits : 0; break;
  }
  BITMAPINFO* header = NewHeader(dibWidth, dibBits, entries, 4);
  int result = 0;
  if (band && header && (!cmyk || rgb)) {
    switch (bitmap->type) {
      case RASTER_GREY: RasterFillGreyViewTable(display, header->bmiColors, true); break;
      case RASTER_MONO: MonoTable(header->bmiColors); break;
      case RASTER_PALETTED: {
        const uint8_t* e = RasterPaletteEntries(bitmap->palette);
        for (int i = 0; i < entries; ++i)
          header->bmiColors[i] = RGBQUAD{e[3 * i], e[3 * i + 1], e[3 * i + 2], 0};
        break;
      }
      default: break;
    }
    // Exact because sub was taken off first: x 5 at 4 bits has sub 1 and starts at byte 4 * 4 / 8
    // = 2.
    const size_t firstByte = static_cast<size_t>(x - sub) * bits / 8;
    result = 1;
    for (int y0 = y; y0 < y + height; y0 += bandRows) {
      const int n = std::min(bandRows, y + height - y0);
      // Row i goes to the mirrored slot when both y axes agree, which does the work of ReverseRows
      // during the copy.
      for (int i = 0; i < n; ++i)
        std::memcpy(band + static_cast<size_t>(same ? n - 1 - i : i) * padded,
                    bitmap->bits + static_cast<size_t>(y0 + i) * bitmap->stride + firstByte,
                    static_cast<size_t>(rowBytes));
      const uint8_t* out = band;
      int stride = padded;
      // CMYK is converted into a second buffer because its rows differ in size from RGB rows; RGB
      // is managed in place in the band.
      if (cmyk) {
        RasterDisplayManageCmykRows(display, dibWidth, n, rgb, band, 0);
        out = rgb;
        stride = rgbStride;
      } else if (bitmap->type == RASTER_RGB) {
        RasterDisplayManageRgbRows(display, dibWidth, n, band);
      }
      header->bmiHeader.biHeight = n;
      header->bmiHeader.biSizeImage = static_cast<DWORD>(n * stride);
      int dx = 0, dy = 0, dw = 0, dh = 0;
      DeviceRect(context, RasterRect{x, y0 + n - 1, x + width - 1, y0}, &dx, &dy, &dw, &dh);
      // The source starts at column sub, so the leading pixels kept for byte alignment are not
      // drawn, and the device rectangle leaves them out too.
      if (!StretchDIBits(dc, dx, dy, dw, dh, sub, 0, width, n, out, header, DIB_RGB_COLORS, rop)) {
        result = 0;
        break;
      }
    }
  }
  RasterFreeBlock(header);
  RasterFreeBlock(rgb);
  RasterFreeBlock(band);
  return result;
}

// Gives each pairing of source and output its own function with the signature RasterChooseViewPath
// returns, all of them sharing DitherPath.
#define VIEW_PATH(name, src, out)                                                          \
  int name(RasterDisplay* display, RasterContext* context, HDC dc, RasterBitmap* bitmap, \
           int x, int y, int width, int height) {                                          \
    return DitherPath(display, context, dc, bitmap, x, y, width, height, src, out);       \
  }
VIEW_PATH(RasterViewRgbTo236, Src::Rgb, Out::Fixed236)
VIEW_PATH(RasterViewCmykTo236, Src::Cmyk, Out::Fixed236)
VIEW_PATH(RasterViewGreyTo236, Src::Grey, Out::Fixed236)
VIEW_PATH(RasterViewMonoToMono, Src::Mono, Out::MonoDirect)
VIEW_PATH(RasterViewRgbTo16, Src::Rgb, Out::Fixed16)
VIEW_PATH(RasterViewCmykTo16, Src::Cmyk, Out::Fixed16)
VIEW_PATH(RasterViewGreyTo16, Src::Grey, Out::Fixed16)
VIEW_PATH(RasterViewPalettedTo16, Src::Paletted, Out::Fixed16)
VIEW_PATH(RasterViewRgbToMono, Src::Rgb, Out::Mono)
VIEW_PATH(RasterViewCmykToMono, Src::Cmyk, Out::Mono)
VIEW_PATH(RasterViewGreyToMono, Src::Grey, Out::Mono)
VIEW_PATH(RasterViewPalettedToMono, Src::Paletted, Out::Mono)
#undef VIEW_PATH

RasterViewPath RasterChooseViewPath(const RasterDisplay* display, const RasterBitmap* bitmap) {
  // Picks a path from screen depth, halftone mode and bitmap type. Mode 1 leaves the work to GDI
  // at all depths.
  const int mode = RasterGetDisplayHalftone(display);
  const int type = bitmap->type;
  // Matches the check in DitherPath, which draws paletted bitmaps only at 8 bits per pixel.
  const bool paletted8 = type == RASTER_PALETTED && bitmap->bitsPerPixel == 8;
  switch (display->depth) {
    case 1:
      if (mode == 1) return RasterViewGeneric;
      if (type == RASTER_RGB) return RasterViewRgbToMono;
      if (type == RASTER_CMYK) return RasterViewCmykToMono;
      if (type == RASTER_GREY) return RasterViewGreyToMono;
      if (type == RASTER_MONO) return RasterViewMonoToMono;
      if (paletted8) return RasterViewPalettedToMono;
      return RasterViewGeneric;
    case 4:
      if (mode == 1) return RasterViewGeneric;
      if (type == RASTER_RGB) return RasterViewRgbTo16;
      if (type == RASTER_CMYK) return RasterViewCmykTo16;
      if (type == RASTER_GREY) return RasterViewGreyTo16;
      if (type == RASTER_MONO) return RasterViewMonoToMono;
      if (paletted8) return RasterViewPalettedTo16;
      return RasterViewGeneric;
    case 8:
      if (mode == 1) return RasterViewGeneric;
      // Mode 6 uses the 16-colour paths on an 8-bit screen too; paletted bitmaps go to the generic
      // path here.
      if (mode == 6) {
        if (type == RASTER_RGB) return RasterViewRgbTo16;
        if (type == RASTER_CMYK) return RasterViewCmykTo16;
        if (type == RASTER_GREY) return RasterViewGreyTo16;
        if (type == RASTER_MONO) return RasterViewMonoToMono;
        return RasterViewGeneric;
      }
      if (type == RASTER_RGB) return RasterViewRgbTo236;
      if (type == RASTER_CMYK) return RasterViewCmykTo236;
      if (type == RASTER_GREY) return RasterViewGreyTo236;
      if (type == RASTER_MONO) return RasterViewMonoToMono;
      // There is no 236-colour path for paletted bitmaps, so GDI maps their colours through the
      // table.
      return RasterViewGeneric;
    // Depths other than 1, 4 and 8 need no dithering path.
    default: return RasterViewGeneric;
  }
}
