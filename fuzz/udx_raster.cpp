// A raster device of random kind and size (at most 1,024 x 1,024) through
// the factory, and random paths, polygons, clips, pattern tiles, images and
// text runs replayed onto it.  Nothing may crash or write past the bitmap,
// and every answer is one of the device's result codes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gdiutils/gdufill.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxrasterdev.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // The result lies between -32,768 and 32,767. Callers multiply it by a scale of at most 40,
  // which stays near 1.3 million and cannot overflow.
  int32_t Word() { return static_cast<int16_t>(Byte() | Byte() << 8); }
};

void Check(bool ok) {
  if (!ok) std::abort();
}
bool Code(int32_t r) { return r == 0 || r == 100 || r == 200 || r == 201 || r == 202 || r == 600; }

const BYTE kKinds[4] = {0x00, 0x40, 0x80, 0xC0};

// Gives 0 to 39 nodes, so the device also gets empty paths, for which data() may be null. Nothing
// forces a proper first or last node.
void Path(Input& in, int scale, std::vector<POINT>* pts, std::vector<BYTE>* types) {
  const int n = in.Byte() % 40;
  for (int i = 0; i < n; ++i) {
    pts->push_back(POINT{in.Word() * scale, in.Word() * scale});
    const uint8_t b = in.Byte();
    // Bit 1 of b serves twice, in the choice of kind and in the flags. A byte of 0x0B gives 0xC0 |
    // 0x0A = 0xCA, while 0x08 gives 0x00 | 0x08. So 0x02 comes with the last two kinds and not
    // with the first two.
    types->push_back(static_cast<BYTE>(kKinds[b & 3] | (b & 0x0A)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  static const int kinds[] = {1, 2, 3, 4, 6, 9, 10, 5};
  UdxRasterParams p{};
  p.create = 1;
  p.kind = kinds[in.Byte() % 8];
  // The operators bind from left to right before the 1 is added: a byte of 5 gives 5 * 16 + 1 =
  // 81, and the largest size is 63 * 16 + 1 = 1009. Each size is one above a multiple of 16, so
  // rows do not end on an even byte or word of pixels.
  p.width = 1 + in.Byte() % 64 * 16 % 1024;
  p.height = 1 + in.Byte() % 64 * 16 % 1024;
  if (p.width > 1024) p.width = 1024;
  if (p.height > 1024) p.height = 1024;
  const int scale = 1 + in.Byte() % 40;
  p.left = in.Word();
  p.bottom = in.Word();
  // The edges are inclusive and each pixel covers scale units: 17 pixels at scale 10 from left 0
  // give right 169. Top lies above bottom, as y runs upwards.
  p.right = p.left + p.width * scale - 1;
  p.top = p.bottom + p.height * scale - 1;
  p.xResolution = p.yResolution = 96;
  p.fountainSteps = in.Byte();
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  if (!h) return 0;
  // The last device of the chain is the raster device itself, so calls on d go round the filters
  // that h has in front. It belongs to h and is not freed by itself.
  UdxDevice* d = h->FindLast();
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  int steps = 0;
  // A single step may paint about a million pixels, so the number of steps is limited as well as
  // the input. The device and its clip carry over from step to step.
  while (in.n && steps++ < 24) {
    std::vector<POINT> pts;
    std::vector<BYTE> types;
    const ColourRecord c = ClrMakeRgb(in.Byte(), in.Byte(), in.Byte());
    switch (in.Byte() % 9) {
      case 0:
        Path(in, scale, &pts, &types);
        Check(Code(d->FillPathColour(pts.data(), types.data(), int(pts.size()), &c)));
        break;
      case 1:
        Path(in, scale, &pts, &types);
        Check(Code(d->StrokePathColour(pts.data(), types.data(), int(pts.size()), &c)));
        break;
      case 2:
        Path(in, scale, &pts, &types);
        Check(Code(d->FillPolygons(pts.data(), int(pts.size()), &c)));
        Check(Code(d->StrokePolyline(pts.data(), int(pts.size()), &c)));
        break;
      case 3: {
        Path(in, scale, &pts, &types);
        UdxClipRegion r = UdxPathRegion(int(pts.size()), pts.data(), types.data());
        if (in.Byte() & 1) {
          // The record is cleared first, so that if the kind drawn here is the path one it arrives
          // with a count of 0 and null arrays. The edges may be reversed or empty.
          r = UdxClipRegion{};
          r.kind = 1 + in.Byte() % 4;
          r.left = in.Word() * scale;
          r.right = in.Word() * scale;
          r.bottom = in.Word() * scale;
          r.top = in.Word() * scale;
        }
        Check(Code(d->SetClipPath(&r)));
        break;
      }
      case 4:
        Check(Code(d->ClearClipping()));
        break;
      case 5: {
        // A styled path through the whole chain (filters in front).
        ClrRecordStore(&c, fill.bytes + 4);
        UdxStyle style{&fill, nullptr, nullptr, 0, 0};
        Path(in, scale, &pts, &types);
        const RECT bounds{p.left, p.top, p.right, p.bottom};
        // Drawing through the handle starts at the front of the chain, where the other cases call
        // the last device directly.
        Check(Code(UdxDrawPath(h, &style, int(pts.size()), pts.data(), types.data(), &bounds, nullptr)));
        break;
      }
      case 6: {
        // A small picture under a random transform.
        const int w = 1 + in.Byte() % 16, hh = 1 + in.Byte() % 16;
        RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, w, hh, 0, 0);
        if (!b) break;
        RasterFillBits(b, in.Byte());
        ImageObject* image = ImgCreateFromBitmap(b);
        // Freed before the image is tested, so the bitmap is released on both ways out. From here
        // on only the image is held.
        RasterFreeBitmap(b);
        if (!image) break;
        XfMatrix m;
        XfSetIdentity(&m);
        XfRotateAbout(&m, in.Word() * 10000, 0, 0);
        // The factors run from 0.1 to about 8.07, a byte of 32 giving 1.1. With no zero among them
        // the transform can still be inverted.
        XfScaleAbout(&m, 0.1 + in.Byte() / 32.0, 0.1 + in.Byte() / 32.0, 0, 0);
        const RECT r{in.Word() * scale, in.Word() * scale, in.Word() * scale, in.Word() * scale};
        Check(Code(d->DrawBitmap(nullptr, image, 3 + in.Byte() % 3, &r, &m, &r, 0, 0)));
        ImgRelease(image);
        break;
      }
      case 7: {
        Path(in, scale, &pts, &types);
        // The cell's sides may be zero or negative, and the next two values go up to 255.
        UdxTileCell cell{in.Word() * scale, in.Word() * scale, int16_t(in.Byte()), int16_t(in.Byte()), 0, 0};
        RasterBitmap* tile = RasterCreateBitmap(RASTER_RGB, 1 + in.Byte() % 8, 1 + in.Byte() % 8, 0, 0);
        if (!tile) break;
        const RECT bounds{p.left, p.top, p.right, p.bottom};
        Check(Code(d->DrawRasterBitmap(tile, &cell, int(pts.size()), pts.data(), types.data(), &bounds, 0)));
        RasterFreeBitmap(tile);
        break;
      }
      case 8: {
        // A two-colour pattern: a packed 1-bit DIB whose header fields and
        // bits come from the input (its size too, so rows may be missing).
        Path(in, scale, &pts, &types);
        UdxTileCell cell{in.Word() * scale, in.Word() * scale, int16_t(in.Byte()), int16_t(in.Byte()),
                         int16_t(in.Byte()), int16_t(in.Byte() & 3)};
        // Between 40 and 550 bytes, so the block has room for at least the 40-byte header and the
        // fields written below stay inside it. A 40 x 40 picture needs 40 + 8 + 40 * 8 = 368 bytes
        // with its two colours, which many blocks do not have.
        const size_t bytes = 40 + in.Byte() * 2u;
        HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, bytes);
        auto* b = dib ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr;
        if (!b) break;
        for (size_t i = 0; i < bytes; ++i) b[i] = in.Byte();
        // These are the first 16 bytes of a BITMAPINFOHEADER: its size, the width, the height
        // (negative for rows stored top down), then planes and bit count in one number. 0x00010001
        // means one plane of one bit; the other choice gives 0x00030001, a bit count of 3 that the
        // format does not know.
        const int32_t fields[4] = {40, 1 + in.Byte() % 40, (in.Byte() & 1 ? -1 : 1) * (1 + in.Byte() % 40),
                                   0x00010001 | (in.Byte() % 3 == 0 ? 0x00030000 : 0)};
        // Written over the random bytes, low byte first as the format wants. A height of -3
        // becomes FD FF FF FF.
        for (int k = 0; k < 4; ++k)
          for (int j = 0; j < 4; ++j) b[4 * k + j] = static_cast<uint8_t>(fields[k] >> (8 * j));
        GlobalUnlock(dib);
        const RECT bounds{p.left, p.top, p.right, p.bottom};
        const ColourRecord back = ClrMakeRgb(in.Byte(), 0, 0);
        Check(Code(d->FillPathBitmap(dib, &cell, int(pts.size()), pts.data(), types.data(), &c, &back, &bounds)));
        GlobalFree(dib);
        break;
      }
    }
  }
  // The device goes first, because it draws into the bitmap. The bitmap handed back in p is left
  // to the caller to free.
  UdxDestroyDevice(h);
  if (p.bitmap) RasterFreeBitmap(p.bitmap);
  return 0;
}
