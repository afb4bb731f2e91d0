// Placed pictures on device contexts: where the picture lands in device
// pixels under its placement, crop and transform, which rendition fits, and
// the output itself, either in one piece on printers that take large
// bitmaps or in square device tiles, each read from the rendition with its
// effects, transformed, masked and painted.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "color/clrcms.h"
#include "color/clrhooks.h"
#include "color/clrdevice.h"
#include "color/palmain.h"
#include "platform/base/winbase.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbbmp.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbfill.h"
#include "raster/rbdisplay.h"
#include "raster/rbengine.h"
#include "raster/rbhooks.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "raster/rbrect.h"
#include "raster/rbview.h"
#include "raster/rbxform.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"

namespace {

// ---------------------------------------------------------------------------
// Matrices: Then(a, b) applies a first, then b.

XfMatrix Identity() {
  XfMatrix m;
  XfSetIdentity(&m);
  return m;
}
XfMatrix Translate(double dx, double dy) {
  XfMatrix m = Identity();
  m.m[2] = dx;
  m.m[5] = dy;
  return m;
}
XfMatrix Scale(double sx, double sy) {
  XfMatrix m = Identity();
  m.m[0] = sx;
  m.m[4] = sy;
  return m;
}
XfMatrix Then(XfMatrix a, const XfMatrix& b) {
  XfConcat(&a, &b);
  return a;
}

// P takes rendition pixel index u to device position (u - 1/4) x scale +
// corner: the picture's corner pixels land on the device box's corners,
// and the transform, which gives each device pixel the rendition pixel
// whose area [u, u + 1) holds it, then covers the whole box (the box's
// edges fall a quarter pixel inside the first and last pixels, never on a
// boundary where rounding could drop a device row).  At one device pixel a
// rendition pixel the picture lands pixel for pixel.
constexpr double kPixelShift = -0.25;

int Width(const RasterRect& r) { return r.right - r.left + 1; }
int Height(const RasterRect& r) { return r.top - r.bottom + 1; }

bool IsPrinter(HDC dc) {
  const int t = GetDeviceCaps(dc, TECHNOLOGY);
  return t == 2 || t == 11;
}

int FloorTo(int v, int k) { return v >= 0 ? v / k * k : -((-v + k - 1) / k) * k; }

RasterDisplay* ScreenDisplay(const ImageOutputTarget* target) {
  return target->paletteContext ? static_cast<RasterDisplay*>(target->paletteContext->displayRecord)
                                : nullptr;
}

std::vector<RasterRect> g_tiles;
int g_steps = 0;
int g_reported = 0;

// ---------------------------------------------------------------------------
// Painting state of one output

enum Painter { kScreenColour, kScreenMono, kPrinterColour, kPrinterMono };

struct PaintState {
  const ImageOutputTarget* target;
  HDC dc;
  Painter painter;
  RasterBitmap* cache;
  RasterBitmap* maskCache;
  RasterDisplay* display = nullptr;  // the screen's record the colour painter draws through
};

// The screen's display record for one output: the palette context's, or,
// when the context has none (a context opened without the colour UI), one
// made for this output and freed after it, so that the picture is drawn
// instead of nothing.
struct OutputDisplay {
  explicit OutputDisplay(const ImageOutputTarget* target) : display(ScreenDisplay(target)) {
    if (!display) display = own = RasterCreateDisplay();
  }
  ~OutputDisplay() {
    if (own) RasterFreeDisplay(own);
  }
  OutputDisplay(const OutputDisplay&) = delete;
  OutputDisplay& operator=(const OutputDisplay&) = delete;
  RasterDisplay* display;
  RasterDisplay* own = nullptr;
};

// Copies the runs of set mask pixels (row 0 the top row) from the source
// DC onto the DC at (x, y).
void BltMaskRuns(HDC dc, int x, int y, int width, int height, HDC source, const RasterBitmap* mask,
                 DWORD rop) {
  const int w = std::min(width, mask->width);
  for (int i = 0; i < height && i < mask->height; ++i) {
    const uint8_t* row = mask->bits + static_cast<size_t>(i) * mask->stride;
    int start = 0, length = 0;
    for (int at = 0; ImgNextSetRun(row, w, at, &start, &length); at = start + length)
      BitBlt(dc, x + start, y + i, length, 1, source, start, i, rop);
  }
}

BITMAPINFO* Header24(int width, int height) {
  auto* info = static_cast<BITMAPINFO*>(RasterAlloc(sizeof(BITMAPINFO)));
  if (!info) return nullptr;
  std::memset(info, 0, sizeof(BITMAPINFO));
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biSizeImage = RasterRowBytes(width, 24) * static_cast<uint32_t>(height);
  return info;
}

// A 24-bit copy of the buffer's rows for the printer, converted through the
// palette context; null when memory runs out.
RasterBitmap* PrinterRows(const ImageOutputTarget* target, const RasterBitmap* buffer) {
  RasterBitmap* out = RasterCreateBitmap(RASTER_RGB, buffer->width, buffer->height, 0, 0);
  if (!out) return nullptr;
  if (buffer->type != RASTER_RGB) {
    const RasterRect all{0, buffer->height - 1, buffer->width - 1, 0};
    if (!RasterCopyBlit(nullptr, out, &all, buffer, &all, 0)) {
      RasterFreeBitmap(out);
      return nullptr;
    }
  } else {
    std::memcpy(out->bits, buffer->bits, buffer->imageSize);
  }
  if (target->paletteContext)
    ClrConvertRows(target->paletteContext, out->bits, CLR_MODEL_RGB, out->bits, CLR_TARGET_PRINTER,
                   out->width, out->height);
  return out;
}

// Paints the part (sx, sy, w, h) of a buffer whose row 0 is its bottom
// device row at device (x, y), its top-left pixel; a mask (row 0 the top
// row, the part's size) limits the pixels drawn.
int Paint(PaintState* s, const RasterBitmap* buffer, int x, int y, int sx, int sy, int w, int h,
          const RasterBitmap* mask, int stretchWidth = 0, int stretchHeight = 0) {
  const int dw = stretchWidth > 0 ? stretchWidth : w, dh = stretchHeight > 0 ? stretchHeight : h;
  HDC dc = s->dc;
  switch (s->painter) {
    case kScreenColour: {
      RasterDisplay* display = s->display;
      if (!display) return 0;
      const RasterRect from{sx, sy + h - 1, sx + w - 1, sy};
      if (!mask) {
        const RECT to{x, y, x + w - 1, y + h - 1};
        return RasterDrawBitmapToDC(display, dc, const_cast<RasterBitmap*>(buffer), &to, &from);
      }
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
      int ok = 0;
      if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        const RECT to{0, 0, w - 1, h - 1};
        ok = RasterDrawBitmapToDC(display, memory, const_cast<RasterBitmap*>(buffer), &to, &from);
        if (ok) BltMaskRuns(dc, x, y, w, h, memory, mask, SRCCOPY);
        SelectObject(memory, old);
      }
      if (bitmap) DeleteObject(bitmap);
      if (memory) DeleteDC(memory);
      return ok;
    }
    case kScreenMono:
    case kPrinterMono: {
      const DWORD rop = s->painter == kScreenMono ? 0x00B80000 : 0x00B8074A;
      // The part the right way up (row 0 the top row), as a device bitmap.
      RasterBitmap* part = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
      if (!part) return 0;
      const RasterRect from{sx, sy + h - 1, sx + w - 1, sy}, to{0, h - 1, w - 1, 0};
      int ok = RasterCopyBlit(nullptr, part, &to, buffer, &from, 0) &&
               RasterBlit(nullptr, part, 0, 0, w, h, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_VERTICAL);
      HBITMAP ddb = ok ? RasterMonoBitmapToDdb(part) : nullptr;
      HDC memory = ddb ? CreateCompatibleDC(dc) : nullptr;
      ok = 0;
      if (memory) {
        HGDIOBJ old = SelectObject(memory, ddb);
        if (mask) {
          BltMaskRuns(dc, x, y, w, h, memory, mask, rop);
          ok = 1;
        } else {
          ok = StretchBlt(dc, x, y, dw, dh, memory, 0, 0, w, h, rop) ? 1 : 0;
        }
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      if (ddb) DeleteObject(ddb);
      RasterFreeBitmap(part);
      return ok;
    }
    case kPrinterColour: {
      RasterBitmap* rows = PrinterRows(s->target, buffer);
      BITMAPINFO* header = rows ? Header24(rows->width, rows->height) : nullptr;
      int ok = 0;
      if (header) {
        SetStretchBltMode(dc, COLORONCOLOR);
        if (!mask) {
          StretchDIBits(dc, x, y, w, h, sx, sy, w, h, rows->bits, header, DIB_RGB_COLORS, SRCCOPY);
        } else {
          // Fully visible row blocks in one call, the other rows run by run.
          const int mw = std::min(w, mask->width);
          for (int i = 0; i < h && i < mask->height;) {
            const int n = ImgCountSetRows(i, static_cast<int>(mask->stride), mask->bits, mw,
                                          std::min(h, mask->height), 0);
            if (n > 0) {
              // Mask rows i..i + n - 1 from the top are buffer rows from
              // sy + h - i - n.
              StretchDIBits(dc, x, y + i, w, n, sx, sy + h - i - n, w, n, rows->bits, header,
                            DIB_RGB_COLORS, SRCCOPY);
              i += n;
              continue;
            }
            const uint8_t* row = mask->bits + static_cast<size_t>(i) * mask->stride;
            int start = 0, length = 0;
            for (int at = 0; ImgNextSetRun(row, mw, at, &start, &length); at = start + length)
              StretchDIBits(dc, x + start, y + i, length, 1, sx + start, sy + h - 1 - i, length, 1,
                            rows->bits, header, DIB_RGB_COLORS, SRCCOPY);
            ++i;
          }
        }
        ok = 1;
      }
      RasterFreeBlock(header);
      RasterFreeBitmap(rows);
      return ok;
    }
  }
  return 0;
}

// The brush of a one-bit picture: the background fill over the drawn area
// (its four device corners), then a solid brush of the foreground colour.
// 1 with the brush, 2 when there is no foreground fill (nothing to draw),
// 0 when the background cannot be filled or the brush cannot be made.
int MonoBrush(const ImageOutputTarget* target, HDC dc, const POINT corners[4], const void* foreground,
              const void* background, HBRUSH* brush) {
  *brush = nullptr;
  if (background) {
    POINT p[5];
    SurfDPtoLP(target->surface, corners, p, 4);
    p[4] = p[0];
    const BYTE types[5] = {0x08, 0x40, 0x40, 0x40, 0x48};
    RECT bounds;
    XfBoundPoints(p, 5, &bounds);
    if (!RasterHookFillPath(target->renderTarget, 5, p, types, background, &bounds)) return 0;
  }
  ColourRecord colour{};
  if (!foreground || RasterHookFillColour(foreground, &colour) != 1) return 2;
  ColourRecord device{};
  ClrConvertForTarget(target->paletteContext, &device,
                      IsPrinter(dc) ? CLR_TARGET_PRINTER : CLR_TARGET_MONITOR, &colour);
  SetStretchBltMode(dc, COLORONCOLOR);
  *brush = CreateSolidBrush(RGB(device.c[2], device.c[1], device.c[0]));
  return *brush ? 1 : 0;
}

struct Geometry {
  RasterImage* image;
  RasterImage* mask;
  XfMatrix P, inverse;
  RasterRect source;   // rendition pixels
  RasterRect visible;  // device pixels
  RasterRect destination;
  bool axis;
  // The clip path in device pixels from the destination box's left and
  // bottom, with the engine's node codes; empty for none.
  std::vector<RasterPoint> clipPoints;
  std::vector<uint32_t> clipCodes;
};

// The caller's path welded with the crop's four corners (operation 1, the
// caller's part first); the rectangle alone when the weld fails.  The weld
// may give more nodes than it was handed: its room is max(8 x count, 4000).
void ClipPathToCrop(const POINT* points, const BYTE* types, int count, const POINT corners[4],
                    std::vector<POINT>* outPoints, std::vector<BYTE>* outTypes) {
  std::vector<POINT> in(points, points + count);
  std::vector<BYTE> t(types, types + count);
  const BYTE cornerTypes[5] = {0x0C, 0x44, 0x44, 0x44, 0x48};
  for (int k = 0; k < 5; ++k) {
    in.push_back(corners[k % 4]);
    t.push_back(cornerTypes[k]);
  }
  const int capacity = std::max(8 * count, 4000);
  outPoints->assign(static_cast<size_t>(capacity), POINT{0, 0});
  outTypes->assign(static_cast<size_t>(capacity), 0);
  int bounds[3] = {0, count, count + 5};
  int n = 0, ok = 0;
  BmpOpen();
  const int done = RasterHookClipPathFloat(in.data(), t.data(), count + 5, bounds, 1, outPoints->data(),
                                           outTypes->data(), capacity, &n, &ok);
  BmpClose();
  if (done && ok && n > 0 && n <= capacity) {
    outPoints->resize(static_cast<size_t>(n));
    outTypes->resize(static_cast<size_t>(n));
  } else {
    outPoints->assign(in.end() - 5, in.end());
    outTypes->assign(t.end() - 5, t.end());
  }
}

// Node types as the engine's path codes: the kind from the two top bits,
// the close flag from 0x08.
uint32_t PathCode(BYTE type) {
  return static_cast<uint32_t>((type >> 6) & 3) | ((type & 0x08) ? RASTER_NODE_CLOSE : 0);
}

// The tile's visibility mask (row 0 its top row): where the tile's pixels
// fall inside the source pixel rectangle less a band along its edges (for
// turned pictures), the rendition's mask and the extra mask are set.
RasterBitmap* TileMask(const Geometry& g, const RasterRect& tile, RasterImage* extraMask) {
  const int w = Width(tile), h = Height(tile);
  RasterBitmap* mask = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
  if (!mask) return nullptr;
  RasterFillBits(mask, 0xFF);
  if (!g.axis) {
    for (int i = 0; i < h; ++i) {
      uint8_t* row = mask->bits + static_cast<size_t>(i) * mask->stride;
      for (int j = 0; j < w; ++j) {
        const double dx = tile.left + j + 0.5, dy = tile.bottom + i + 0.5;
        const double u = g.inverse.m[0] * dx + g.inverse.m[1] * dy + g.inverse.m[2];
        const double v = g.inverse.m[3] * dx + g.inverse.m[4] * dy + g.inverse.m[5];
        const bool inside = u >= g.source.left + 1.5 && u <= g.source.right - 1.0 &&
                            v >= g.source.bottom + 1.5 && v <= g.source.top - 1.0;
        if (!inside) row[j >> 3] &= static_cast<uint8_t>(~(0x80 >> (j & 7)));
      }
    }
  }
  if (extraMask) {
    RasterBitmap* part = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
    const RasterBitmap* whole = extraMask->header;
    bool ok = part != nullptr;
    if (ok) {
      RasterFillBits(part, 0);
      const int x0 = tile.left - g.destination.left, y0 = tile.bottom - g.destination.bottom;
      // Rows outside the extra mask stay clear.
      RasterImageReadRect(part, 0, 0, w, h, extraMask, x0, whole->height - y0 - h);
      RasterBlit(nullptr, part, 0, 0, w, h, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_VERTICAL);
      RasterBlit(nullptr, mask, 0, 0, w, h, part, 0, 0, w, h, RASTER_OP_AND);
    }
    RasterFreeBitmap(part);
    if (!ok) {
      RasterFreeBitmap(mask);
      return nullptr;
    }
  }
  if (!g.clipPoints.empty()) {
    // The inside of the path is set; an extra mask and a clip path given
    // together are both applied.
    const int x0 = tile.left - g.destination.left, y0 = tile.bottom - g.destination.bottom;
    std::vector<RasterPoint> local(g.clipPoints);
    for (RasterPoint& p : local) {
      p.x -= x0;
      p.y -= y0;
    }
    RasterBitmap* inside = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
    RasterContext* context = inside ? RasterCreateContext() : nullptr;
    ColourRecord white{};
    white.model = CLR_MODEL_BW;
    white.paletteType = 5;
    white.c[0] = 255;
    FillStyle* fill = context ? RasterCreateFill(2, 0, 1, &white, nullptr, nullptr, nullptr, 0, 0, 0,
                                                 0, nullptr, nullptr, 0)
                              : nullptr;
    bool ok = fill != nullptr;
    if (ok) {
      RasterFillBits(inside, 0);
      RasterFreeFill(RasterSetFillStyle(context, fill));
      ColourRecord previous;
      RasterSwapDrawColour(&previous, context, &white);
      const RasterPath path{static_cast<int32_t>(local.size()), local.data(), g.clipCodes.data()};
      ok = RasterDrawPath(context, inside, &path) != 0;
      if (ok) RasterBlit(nullptr, mask, 0, 0, w, h, inside, 0, 0, w, h, RASTER_OP_AND);
    }
    RasterFreeContext(context);
    RasterFreeBitmap(inside);
    if (!ok) {
      RasterFreeBitmap(mask);
      return nullptr;
    }
  }
  return mask;
}

// The rendition pixels shown by the device pixels of a box under an
// axis-aligned device-to-rendition matrix: those whose areas hold the
// box's corner pixels, as the transform picks them.
RasterRect PixelsUnder(const XfMatrix& inverse, const RasterRect& box) {
  auto pixel = [](double v) { return static_cast<int>(std::floor(v + 1e-9)); };
  const int x0 = pixel(inverse.m[0] * box.left + inverse.m[2]);
  const int x1 = pixel(inverse.m[0] * box.right + inverse.m[2]);
  const int y0 = pixel(inverse.m[4] * box.bottom + inverse.m[5]);
  const int y1 = pixel(inverse.m[4] * box.top + inverse.m[5]);
  return RasterRect{std::min(x0, x1), std::max(y0, y1), std::max(x0, x1), std::min(y0, y1)};
}

// Reuses the cache while its size repeats; else a bitmap like the buffer.
RasterBitmap* Cache(RasterBitmap** cache, const RasterBitmap* like, int w, int h) {
  if (*cache && (*cache)->width == w && (*cache)->height == h) return *cache;
  RasterFreeBitmap(*cache);
  *cache = like->type == RASTER_PALETTED
               ? RasterCreatePalettedBitmap(like->palette, w, h, like->bitsPerPixel, like->planes, 0, 0)
               : RasterCreateBitmap(like->type, w, h, 0, 0);
  if (*cache && like->type == RASTER_GREY && like->palette) {
    (*cache)->palette = like->palette;
    (*cache)->flags |= RASTER_FLAG_SHARED_PALETTE;
  }
  return *cache;
}

int PaintTile(PaintState* s, const Geometry& g, RasterBitmap* buffer, RasterBitmap* maskBuffer,
              const XfMatrix& tileMatrix, const RasterRect& tile, RasterBitmap* clipMask) {
  const int w = Width(tile), h = Height(tile);
  RasterBitmap* cache = Cache(&s->cache, buffer, w, h);
  if (!cache) return 0;
  RasterFillBits(cache, buffer->type == RASTER_MONO ? 0xFF : 0);
  const XfMatrix m = Then(Then(tileMatrix, Translate(-tile.left, -tile.bottom)), Identity());
  // Device rows run down: the cache's row 0 is the tile's top device row
  // once it is flipped, as the painters expect bottom-up buffers.
  const XfMatrix toCache = Then(m, Then(Scale(1, -1), Translate(0, h - 1)));
  RasterContext* context = RasterCreateContext();
  if (!context) return 0;
  int ok = RasterTransformBitmap(context, buffer, cache, nullptr, toCache.m[0], toCache.m[1],
                                 toCache.m[2], toCache.m[3], toCache.m[4], toCache.m[5]);
  RasterBitmap* combined = clipMask;
  RasterBitmap* own = nullptr;
  if (ok && maskBuffer) {
    RasterBitmap* mc = Cache(&s->maskCache, maskBuffer, w, h);
    if (mc) {
      RasterFillBits(mc, 0);
      RasterTransformBitmap(context, maskBuffer, mc, nullptr, toCache.m[0], toCache.m[1],
                            toCache.m[2], toCache.m[3], toCache.m[4], toCache.m[5]);
      RasterBlit(nullptr, mc, 0, 0, w, h, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_VERTICAL);
      own = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
      if (own) {
        if (clipMask)
          RasterBlit(nullptr, own, 0, 0, w, h, clipMask, 0, 0, w, h, RASTER_OP_COPY);
        else
          RasterFillBits(own, 0xFF);
        RasterBlit(nullptr, own, 0, 0, w, h, mc, 0, 0, w, h, RASTER_OP_AND);
        combined = own;
      } else {
        ok = 0;
      }
    } else {
      ok = 0;
    }
  }
  RasterFreeContext(context);
  // Only the part inside the visible box is painted.
  RasterRect part;
  if (ok && RasterIntersectRect(&part, &tile, &g.visible)) {
    const int px = part.left - tile.left, py = part.bottom - tile.bottom;
    const int pw = Width(part), ph = Height(part);
    RasterBitmap* partMask = nullptr;
    if (combined) {
      partMask = RasterCreateBitmap(RASTER_MONO, pw, ph, 0, 0);
      if (partMask)
        RasterBlit(nullptr, partMask, 0, 0, pw, ph, combined, px, py, pw, ph, RASTER_OP_COPY);
    }
    // Buffer rows are bottom-up: the part's top device row is row h - py - ph.
    if (!combined || partMask)
      Paint(s, cache, part.left, part.bottom, px, h - py - ph, pw, ph, partMask);
    RasterFreeBitmap(partMask);
  }
  RasterFreeBitmap(own);
  return ok;
}

int PaintTiles(ImageOutputTarget* target, HDC dc, const Geometry& g, RasterImage* extraMask,
               const void* foreground, const void* background) {
  const bool printer = IsPrinter(dc);
  const RasterBitmap* header = g.image->header;
  const bool mono = header->bitsPerPixel == 1;
  const int overlap = printer && !mono ? RasterHookPmGetIniIntDef(12567, 32) : 0;
  int tw = 192 - overlap, th = 192 - overlap;
  const COLORREF oldBk = SetBkColor(dc, 0xFFFFFF);
  HBRUSH brush = nullptr;
  HGDIOBJ oldBrush = nullptr;
  int result = 1;
  if (mono) {
    POINT corners[4];
    ImgTransformRectCorners(&g.P, &g.source, corners);
    const int made = MonoBrush(target, dc, corners, foreground, background, &brush);
    if (made != 1) {
      SetBkColor(dc, oldBk);
      return made == 2 ? 1 : 0;
    }
    oldBrush = SelectObject(dc, brush);
  } else {
    oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  }
  PaintState s{target, dc, printer ? (mono ? kPrinterMono : kPrinterColour) : (mono ? kScreenMono : kScreenColour),
               nullptr, nullptr};
  std::unique_ptr<OutputDisplay> screen;
  if (s.painter == kScreenColour) {
    screen = std::make_unique<OutputDisplay>(target);
    s.display = screen->display;
  }
  // The tile buffer: tiles halve while their pixel box outgrows them.
  auto pixelArea = [&](int w, int h, int* pw, int* ph) {
    RasterRect r{0, overlap + h - 1, overlap + w - 1, 0}, out;
    ImgRectCorners(&out, &g.inverse, &r);
    *pw = Width(out);
    *ph = Height(out);
  };
  int pw = 0, ph = 0;
  pixelArea(tw, th, &pw, &ph);
  // The area a tile starts with counts its overlap, so that a picture
  // printed at one pixel per device pixel keeps tiles of 192 stepping by
  // 192 - overlap.
  const int64_t start = static_cast<int64_t>(tw + overlap) * (th + overlap);
  while (static_cast<int64_t>(pw) * ph > start && tw >= 64 && th >= 64) {
    tw /= 2;
    th /= 2;
    pixelArea(tw, th, &pw, &ph);
  }
  tw += overlap;
  th += overlap;
  RasterBitmap* buffer = printer && !mono
                             ? RasterCreateBitmap(RASTER_RGB, pw + 6, ph + 6, 0, 0)
                             : RasterImageCreateRowBuffer(g.image, pw + 6, ph + 6);
  RasterBitmap* maskBuffer = g.mask ? RasterImageCreateRowBuffer(g.mask, pw + 6, ph + 6) : nullptr;
  g_tiles.clear();
  if (!buffer || (g.mask && !maskBuffer)) result = 0;
  RasterRect box = g.visible;
  box.left = FloorTo(box.left, 32);
  box.bottom = FloorTo(box.bottom, 32);
  box.right = FloorTo(box.right + 32, 32) - 1;
  box.top = FloorTo(box.top + 32, 32) - 1;
  const int across = tw - overlap, down = th - overlap;
  const int steps = ((box.top - box.bottom + down) / down) * (box.right - box.left + across) / across;
  g_steps = steps;
  int step = 0;
  for (int Y = box.top - down + 1; result && Y >= box.bottom - down + 1; Y -= down) {
    for (int X = box.right - across + 1; result && X >= box.left - across + 1; X -= across) {
      ++step;
      const RasterRect tile{X - overlap, Y - overlap + th - 1, X - overlap + tw - 1, Y - overlap};
      RasterRect seen;
      if (RasterIntersectRect(&seen, &tile, &g.visible)) {
        RasterRect pixels, normal;
        ImgRectCorners(&pixels, &g.inverse, &tile);
        RasterNormalizeRect(&normal, &pixels);
        RasterInflateRect(&normal, 3, 3);
        RasterRect read;
        if (RasterIntersectRect(&read, &normal, &g.source)) {
          g_tiles.push_back(tile);
          RasterBitmap* clip = nullptr;
          if (!g.axis || g.mask || extraMask || !g.clipPoints.empty()) {
            clip = TileMask(g, tile, extraMask);
            if (!clip) result = 0;
          }
          const int rw = std::min(Width(read), buffer->width), rh = std::min(Height(read), buffer->height);
          if (result && RasterImageReadRect(buffer, 0, 0, rw, rh, g.image, read.left, read.bottom) &&
              (!maskBuffer ||
               RasterImageReadRect(maskBuffer, 0, 0, rw, rh, g.mask, read.left, read.bottom))) {
            // Only the rows and columns read take part.
            RasterBitmap* view = RasterCreateBitmapOverBits(buffer->type, rw, rh, 0, 0, buffer->bits);
            RasterBitmap* maskView =
                maskBuffer ? RasterCreateBitmapOverBits(RASTER_MONO, rw, rh, 0, 0, maskBuffer->bits) : nullptr;
            if (view) {
              view->stride = buffer->stride;
              view->palette = buffer->palette;
              view->flags |= RASTER_FLAG_SHARED_PALETTE;
              if (view->type == RASTER_PALETTED) view->bitsPerPixel = buffer->bitsPerPixel;
            }
            if (maskView) maskView->stride = maskBuffer->stride;
            const XfMatrix tileMatrix = Then(Translate(read.left, read.bottom), g.P);
            if (!view || (maskBuffer && !maskView) ||
                !PaintTile(&s, g, view, maskView, tileMatrix, tile, clip))
              result = 0;
            RasterFreeBitmap(view);
            RasterFreeBitmap(maskView);
          }
          RasterFreeBitmap(clip);
        }
      }
      if (result && ImgOutputProgress(target, step, steps)) result = 0;
    }
  }
  RasterFreeBitmap(buffer);
  RasterFreeBitmap(maskBuffer);
  RasterFreeBitmap(s.cache);
  RasterFreeBitmap(s.maskCache);
  SelectObject(dc, oldBrush);
  if (brush) DeleteObject(brush);
  SetBkColor(dc, oldBk);
  return result;
}

// The whole picture in one device call, on printers that take large
// bitmaps when the user allows it.
void PrintDirect(ImageOutputTarget* target, HDC dc, const RasterRect& placement, const XfMatrix& M,
                 const RasterRect& crop, RasterImage* image, const void* background,
                 const void* foreground) {
  const RasterBitmap* header = image->header;
  const bool mono = header->bitsPerPixel == 1;
  const COLORREF oldBk = SetBkColor(dc, 0xFFFFFF);
  HBRUSH brush = nullptr;
  HGDIOBJ oldBrush = nullptr;
  bool go = true;
  if (mono) {
    POINT corners[4];
    ImgTransformRectCorners(&M, &crop, corners);
    go = MonoBrush(target, dc, corners, foreground, background, &brush) == 1;
    if (go) oldBrush = SelectObject(dc, brush);
  } else {
    oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  }
  RasterRect r{0, header->height - 1, header->width - 1, 0};
  if (go && !RasterEqualRect(&crop, &placement)) {
    const int sx = (placement.right - placement.left + 1) / header->width;
    const int sy = (placement.top - placement.bottom + 1) / header->height;
    if (sx == 0 || sy == 0) {
      go = false;
    } else {
      auto q = [](int a, int b) { return static_cast<int>(std::lround(static_cast<double>(a) / b)); };
      r.left = q(crop.left - placement.left, sx);
      r.right = header->width - 1 - q(placement.right - crop.right, sx);
      r.bottom = q(crop.bottom - placement.bottom, sy);
      r.top = header->height - 1 - q(placement.top - crop.top, sy);
    }
  }
  const RasterRect bounds{0, header->height - 1, header->width - 1, 0};
  if (go && !RasterIntersectRect(&r, &r, &bounds)) go = false;
  POINT p[4];
  ImgTransformRectCorners(&M, &placement, p);
  const int ex = p[3].x - p[0].x + (p[3].x >= p[0].x ? 1 : -1);
  const int ey = p[0].y - p[1].y + (p[0].y >= p[1].y ? 1 : -1);
  if (ex == 0 || ey == 0) go = false;
  if (go) {
    RasterBitmap* bitmap =
        RasterCreateBitmap(mono ? RASTER_MONO : RASTER_RGB, Width(r), Height(r), 0, 0);
    if (bitmap && RasterImageReadRect(bitmap, 0, 0, Width(r), Height(r), image, r.left, r.bottom)) {
      if (ey < 0) RasterBlit(nullptr, bitmap, 0, 0, bitmap->width, bitmap->height, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_VERTICAL);
      if (ex < 0) RasterBlit(nullptr, bitmap, 0, 0, bitmap->width, bitmap->height, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_HORIZONTAL);
      PaintState s{target, dc, mono ? kPrinterMono : kPrinterColour, nullptr, nullptr};
      const int x = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
      const int y = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
      if (mono) {
        Paint(&s, bitmap, x, y, 0, 0, bitmap->width, bitmap->height, nullptr, std::abs(ex),
              std::abs(ey));
      } else {
        RasterBitmap* rows = PrinterRows(target, bitmap);
        BITMAPINFO* h24 = rows ? Header24(rows->width, rows->height) : nullptr;
        if (h24) {
          SetStretchBltMode(dc, COLORONCOLOR);
          StretchDIBits(dc, x, y, std::abs(ex), std::abs(ey), 0, 0, rows->width, rows->height,
                        rows->bits, h24, DIB_RGB_COLORS, SRCCOPY);
        }
        RasterFreeBlock(h24);
        RasterFreeBitmap(rows);
      }
      ImgOutputProgress(target, 1, 1);
    }
    RasterFreeBitmap(bitmap);
  }
  if (oldBrush) SelectObject(dc, oldBrush);
  if (brush) DeleteObject(brush);
  SetBkColor(dc, oldBk);
}

// The DC's mapping, saved while output works in device pixels (MM_TEXT
// with both origins at 0) and put back by Restore.
struct SavedMapping {
  int mode = MM_TEXT;
  SIZE we{1, 1}, ve{1, 1};
  POINT wo{0, 0}, vo{0, 0};

  void SaveAndUseDevicePixels(HDC dc) {
    mode = GetMapMode(dc);
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    GetWindowOrgEx(dc, &wo);
    GetViewportOrgEx(dc, &vo);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  void Restore(HDC dc) const {
    SetMapMode(dc, mode);
    SetWindowExtEx(dc, we.cx, we.cy, nullptr);
    SetViewportExtEx(dc, ve.cx, ve.cy, nullptr);
    SetWindowOrgEx(dc, wo.x, wo.y, nullptr);
    SetViewportOrgEx(dc, vo.x, vo.y, nullptr);
  }
};

// The surface's own mapping followed by the DC's, as a matrix from design
// units to device pixels.
XfMatrix DeviceMatrix(DrawSurface* surface, int mode, SIZE we, SIZE ve, POINT wo, POINT vo) {
  POINT swo{0, 0}, svo{0, 0};
  SIZE swe{1, 1}, sve{1, 1};
  SurfGetWindowOrg(surface, &swo);
  SurfGetWindowExt(surface, &swe);
  SurfGetViewportExt(surface, &sve);
  SurfGetViewportOrg(surface, &svo);
  auto axis = [](LONG e) { return e == 0 ? 1.0 : static_cast<double>(e); };
  XfMatrix d = Then(Translate(-swo.x, -swo.y), Scale(axis(sve.cx) / axis(swe.cx), axis(sve.cy) / axis(swe.cy)));
  d = Then(d, Translate(svo.x, svo.y));
  XfMatrix dc = Translate(-wo.x, -wo.y);
  if (mode != MM_TEXT) dc = Then(dc, Scale(axis(ve.cx) / axis(we.cx), axis(ve.cy) / axis(we.cy)));
  dc = Then(dc, Translate(vo.x, vo.y));
  return Then(d, dc);
}

int Render(ImageOutputTarget* target, ImageObject* object, const RasterRect* placementIn,
           const XfMatrix* transform, const RasterRect* cropIn, const void* background,
           const void* foreground, RasterImage* extraMask, const POINT* points, const BYTE* types,
           int count) {
  if (!object || !placementIn || !target->surface) return 0;
  HDC dc = target->surface->hdc;
  const RasterRect placement = *placementIn;
  const RasterRect crop = cropIn ? *cropIn : placement;
  const XfMatrix T = transform ? *transform : Identity();
  const bool printer = IsPrinter(dc);
  RasterRect clip{};
  if (!printer) {
    RECT box;
    if (SurfGetClipBox(target->surface, &box) == NULLREGION) return 1;
    const RasterRect r{box.left, box.top, box.right - 1, box.bottom - 1};
    RasterNormalizeRect(&clip, &r);
  }
  SavedMapping saved;
  saved.SaveAndUseDevicePixels(dc);
  const XfMatrix D = DeviceMatrix(target->surface, saved.mode, saved.we, saved.ve, saved.wo, saved.vo);
  const XfMatrix M = Then(Then(Then(Translate(-crop.left, -crop.bottom), T), Translate(crop.left, crop.bottom)), D);
  Geometry g{};
  RasterRect dest, visible;
  ImgRectCorners(&dest, &M, &placement);
  ImgRectCorners(&visible, &M, &crop);
  const RasterRect visibleUncut = visible;
  bool go = true;
  if (!printer) {
    RasterRect clipDevice;
    ImgRectCorners(&clipDevice, &D, &clip);
    go = RasterIntersectRect(&visible, &visible, &clipDevice);
  }
  if (go) {
    g.destination = dest;
    g.visible = visible;
    const int wanted = !printer && target->outputMode == 4 ? 1 : Width(dest);
    g.image = ImgFindRendition(object, wanted, Height(dest), &g.mask);
    go = g.image != nullptr;
  }
  if (go) {
    const RasterBitmap* h = g.image->header;
    const double w = h->width - 1 > 0 ? h->width - 1 : 1, hh = h->height - 1 > 0 ? h->height - 1 : 1;
    const double W = placement.right - placement.left ? placement.right - placement.left : 1;
    const double H = placement.top - placement.bottom ? placement.top - placement.bottom : 1;
    const XfMatrix A = Then(Translate(-placement.left, -placement.bottom), Scale(w / W, hh / H));
    g.axis = XfIsAxisAligned(&T) != 0;
    const RasterRect whole{0, h->height - 1, h->width - 1, 0};
    if (g.axis) {
      POINT p[4];
      ImgTransformRectCorners(&M, &placement, p);
      double dx = p[3].x - p[0].x, dy = p[1].y - p[0].y;
      if (dx == 0) dx = 1;
      if (dy == 0) dy = 1;
      g.P = Then(Then(Translate(kPixelShift, kPixelShift), Scale(dx / w, dy / hh)), Translate(p[0].x, p[0].y));
      if (RasterEqualRect(&crop, &placement)) {
        g.source = whole;
      } else {
        // The pixels the crop's device pixels show (the crop's corners
        // under A, rounded, can fall a pixel short of them at strong
        // enlargement, and the tiles would paint unread pixels).
        XfMatrix back = g.P;
        XfInvert(&back);
        g.source = PixelsUnder(back, visibleUncut);
      }
    } else {
      ImgRectCorners(&g.source, &A, &crop);
      g.P = Then(Then(Then(Translate(kPixelShift, kPixelShift), Scale(W / w, H / hh)),
                      Translate(placement.left, placement.bottom)),
                 M);
    }
    g.inverse = g.P;
    XfInvert(&g.inverse);
    go = RasterIntersectRect(&g.source, &g.source, &whole);
  }
  const bool clipPath = points && types && count > 0;
  if (go && clipPath) {
    const XfMatrix design =
        Then(Then(Translate(-crop.left, -crop.bottom), T), Translate(crop.left, crop.bottom));
    POINT corners[4];
    ImgTransformRectCorners(&design, &crop, corners);
    std::vector<POINT> pts;
    std::vector<BYTE> kinds;
    ClipPathToCrop(points, types, count, corners, &pts, &kinds);
    const XfMatrix toBox = Then(D, Translate(-dest.left, -dest.bottom));
    XfTransformPoints(pts.data(), &toBox, static_cast<int>(pts.size()));
    for (size_t k = 0; k < pts.size(); ++k) {
      g.clipPoints.push_back(RasterPoint{pts[k].x, pts[k].y});
      g.clipCodes.push_back(PathCode(kinds[k]));
    }
  }
  if (go) {
    if (g.axis && printer && (GetDeviceCaps(dc, RASTERCAPS) & RC_BITMAP64) &&
        RasterHookPmGetIniInt(0) != 0 && !g.mask && !extraMask && !clipPath)
      PrintDirect(target, dc, placement, M, crop, g.image, background, foreground);
    else
      PaintTiles(target, dc, g, extraMask, foreground, background);
  }
  saved.Restore(dc);
  return 0;
}

}  // namespace

int ImgOutputProgress(ImageOutputTarget* target, int step, int count) {
  if (!target || !target->progress || count <= 0) return 0;
  if (step == 1) g_reported = 0;
  const int goal = MulDiv(50, step - 1, count);
  int stop = 0;
  while (g_reported < goal) {
    stop |= target->progress(target->progressUser);
    ++g_reported;
  }
  return stop;
}

void ImgGetLastTiles(const RasterRect** tiles, int* count, int* steps) {
  *tiles = g_tiles.data();
  *count = static_cast<int>(g_tiles.size());
  *steps = g_steps;
}

int ImgSetDCMapping(DrawSurface* surface, ImageObject* object, const RasterRect* placement,
                    const XfMatrix* transform, const RasterRect* cropIn, RasterRect* out) {
  if (!surface || !object || !placement || !out) return 0;
  HDC dc = surface->hdc;
  const RasterRect crop = cropIn ? *cropIn : *placement;
  const XfMatrix T = transform ? *transform : Identity();
  SavedMapping saved;
  saved.SaveAndUseDevicePixels(dc);
  const XfMatrix D = DeviceMatrix(surface, saved.mode, saved.we, saved.ve, saved.wo, saved.vo);
  const XfMatrix M = Then(Then(Then(Translate(-crop.left, -crop.bottom), T), Translate(crop.left, crop.bottom)), D);
  ImgRectCorners(out, &M, placement);
  saved.Restore(dc);
  return 0;
}

int ImgGetPixelAtPoint(ImageObject* object, const RasterRect* placement, const XfMatrix* transform,
                       const RasterRect* cropIn, ColourRecord* out, POINT point) {
  if (!object || !placement || !out) return 0;
  RasterImage* image = ImgGetImage(object);
  if (!image || !image->header) return 0;
  const RasterBitmap* bitmap = image->header;
  const RasterRect crop = cropIn ? *cropIn : *placement;
  const XfMatrix T = transform ? *transform : Identity();
  XfMatrix back = Then(Then(Translate(-crop.left, -crop.bottom), T), Translate(crop.left, crop.bottom));
  if (!XfInvert(&back)) return 0;
  auto extent = [](int e) { return e == 0 ? 1.0 : static_cast<double>(e); };
  const XfMatrix toPixels =
      Then(Then(back, Translate(-placement->left, -placement->bottom)),
           Scale((bitmap->width - 1) / extent(placement->right - placement->left),
                 (bitmap->height - 1) / extent(placement->top - placement->bottom)));
  POINT p = point;
  XfTransformPoints(&p, &toPixels, 1);
  if (p.x < 0 || p.x > bitmap->width - 1 || p.y < 0 || p.y > bitmap->height - 1) return 0;
  RasterContext* context = RasterCreateContext();
  if (!context) return 0;
  const int result = RasterGetPixel(out, context, bitmap, p.x, p.y);
  RasterFreeContext(context);
  return result;
}

int ImgRenderToDCEx(ImageOutputTarget* target, ImageObject* object, const RasterRect* placement,
                    const XfMatrix* transform, const RasterRect* crop, int32_t, const void* background,
                    const void* foreground, RasterImage* extraMask, const POINT* points,
                    const BYTE* types, int count, int32_t) {
  if (!target) return 0;
  PaletteContext* pc = target->paletteContext;
  const int previous = pc ? ClrSetTransformVariant(pc, 1) : 0;
  const int result = Render(target, object, placement, transform, crop, background, foreground,
                            extraMask, points, types, count);
  if (pc) ClrSetTransformVariant(pc, previous);
  return result;
}

int ImgRenderToDCMasked(ImageOutputTarget* target, ImageObject* object, const RasterRect* placement,
                        const XfMatrix* transform, const RasterRect* crop, int32_t flags,
                        const void* background, const void* foreground, RasterImage* extraMask) {
  return ImgRenderToDCEx(target, object, placement, transform, crop, flags, background, foreground,
                         extraMask, nullptr, nullptr, 0, 0);
}

int ImgRenderToDC(ImageOutputTarget* target, ImageObject* object, const RasterRect* placement,
                  const XfMatrix* transform, const RasterRect* crop, int32_t flags,
                  const void* background, const void* foreground) {
  return ImgRenderToDCEx(target, object, placement, transform, crop, flags, background, foreground,
                         nullptr, nullptr, nullptr, 0, 0);
}
