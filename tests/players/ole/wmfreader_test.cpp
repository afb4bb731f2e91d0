// The Windows metafile written for a drawing is read by an independent
// reader (wmf2gd of libwmf) without error, and its picture agrees with the
// raster device's picture of the same drawing: every edge within two pixels
// and the covered area within 2 %.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmx/bmxdevice.h"
#include "bmx/bmxreader.h"
#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "platform/kernel/globalmem.h"
#include "platform/ole/ole2.h"
#include "players/oleconv.h"
#include "raster/rbbitmap.h"
#include "tests/players/ole/olerender.h"
#include "tests/support/testsupport.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"
#include "udxutils/udxstream.h"

namespace {

// The first test is skipped, not failed, where this program is missing or not executable.
const char kReader[] = "/usr/bin/wmf2gd";

// One flag per pixel in row order, so ink must hold width * height entries: pixel (3, 2) of a
// picture 400 wide is entry 803. At() does no range check; callers keep x and y inside.
struct Picture {
  int width = 0, height = 0;
  std::vector<bool> ink;  // row 0 at the top
  bool At(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)]; }
};

// Works in libpng's two steps: the begin call reads the header, the finish call the pixels. *out
// is written only after both succeed, so a false return leaves it unchanged.
bool ReadPng(const std::string& path, Picture* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set before PNG_IMAGE_SIZE, which derives the buffer size from the format: three bytes a pixel
  // here.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->width = int(image.width);
  out->height = int(image.height);
  out->ink.resize(size_t(out->width) * size_t(out->height));
  // Ink is a mean channel value below 128 (3 * 128 = 384): 127,128,128 sums to 383 and counts,
  // 128,128,128 does not. Raster() must use the same threshold, or soft edges would be cut
  // differently in the two pictures.
  for (size_t i = 0; i < out->ink.size(); ++i) out->ink[i] = rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2] < 384;
  return true;
}

// Fills a closed path in black.
void Fill(UdxDeviceHandle* d, std::vector<POINT> p) {
  // p must not be empty and has to end with its first point again, because the last node is marked
  // as the closing one.
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord black = ClrMakeRgb(0, 0, 0);
  ClrRecordStore(&black, fill.bytes + FILL_OFF_UNIFORM_COLOUR);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  // Inner nodes are line-tos (0x40), so a five-point bar ends up as 08 40 40 40 48.
  std::vector<BYTE> types(p.size(), 0x40);
  // Closed as built paths are: the move-to and the last node carry 0x08.
  types[0] = 0x08;
  types.back() = 0x48;
  // The y axis points up: top takes the largest y and bottom the smallest. The triangle gives left
  // 50800, top 203200, right 203200, bottom 50800.
  RECT bounds{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const POINT& q : p) {
    bounds.left = std::min(bounds.left, q.x);
    bounds.right = std::max(bounds.right, q.x);
    bounds.top = std::max(bounds.top, q.y);
    bounds.bottom = std::min(bounds.bottom, q.y);
  }
  UdxDrawPath(d, &style, int32_t(p.size()), p.data(), types.data(), &bounds, nullptr);
}

// A drawing 2 x 1 inches: a frame of four bars, a triangle and a block.
HGLOBAL Drawing() {
  BmxRegisterDevice();
  ByteStream s{};
  if (!ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, FALSE, &s)) return nullptr;
  BmxWriterOptions options{};
  options.is32 = 1;
  UdxBmxParams params{&s, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
  if (!d) return nullptr;
  UdxBeginPage(d);
  // 254000 units make an inch, with the origin at the bottom left; the bars are 12700 units, a
  // twentieth of an inch, thick.
  const int W = 508000, H = 254000, B = 12700;
  Fill(d, {{0, H}, {W, H}, {W, H - B}, {0, H - B}, {0, H}});
  Fill(d, {{0, B}, {W, B}, {W, 0}, {0, 0}, {0, B}});
  Fill(d, {{0, H}, {B, H}, {B, 0}, {0, 0}, {0, H}});
  Fill(d, {{W - B, H}, {W, H}, {W, 0}, {W - B, 0}, {W - B, H}});
  Fill(d, {{50800, 50800}, {203200, 50800}, {127000, 203200}, {50800, 50800}});
  Fill(d, {{279400, 190500}, {457200, 190500}, {457200, 63500}, {279400, 63500}, {279400, 190500}});
  UdxEndPage(d);
  int32_t r = UdxCloseDevice(d);
  // The device is closed before its stream because it writes through it. The memory block outlives
  // the stream, and on success the caller owns it and must GlobalFree it.
  ByteStreamClose(&s);
  if (r != 0) {
    GlobalFree(s.memory);
    return nullptr;
  }
  return s.memory;
}

// The raster device's picture of the drawing over the rectangle, width x
// height pixels.
Picture Raster(HGLOBAL bmx, const RECT& rect, int width, int height) {
  // Stays 0 x 0 when the device or its bitmap cannot be made; the caller's size checks then fail
  // the test.
  Picture out;
  UdxRasterParams p{};
  p.isDib = 0;
  p.create = 1;
  p.kind = 4;
  p.width = width;
  p.height = height;
  p.xResolution = p.yResolution = 96;
  p.left = rect.left;
  p.top = rect.top;
  p.right = rect.right;
  p.bottom = rect.bottom;
  p.fountainSteps = 50;
  p.ditherSelector = 2;
  UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  if (!d) return out;
  ByteStream s{};
  ByteStreamOpen(bmx, BYTESTREAM_MEMORY, TRUE, &s);
  if (BmxReader* r = BmxReaderOpen(&s)) {
    BmxReaderPlayPage(r, 1, d);
    BmxReaderClose(r);
  }
  ByteStreamClose(&s);
  // The bitmap made for the device is left in p.bitmap and outlives it, so it is read afterwards
  // and freed here with RasterFreeBitmap.
  UdxDestroyDevice(d);
  if (!p.bitmap) return out;
  out.width = p.bitmap->width;
  out.height = p.bitmap->height;
  out.ink.resize(size_t(out.width) * size_t(out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // The bitmap's rows count from the bottom.
      const uint8_t* px = static_cast<const uint8_t*>(RasterPixelAddress(p.bitmap, x, out.height - 1 - y));
      // Only the sum of the channels counts, so their order in the bitmap does not matter.
      out.ink[size_t(y) * size_t(out.width) + size_t(x)] = px[0] + px[1] + px[2] < 384;
    }
  RasterFreeBitmap(p.bitmap);
  return out;
}

// Edge pixels: inked pixels with an uninked 4-neighbour (or on the border).
std::vector<bool> Edges(const Picture& p) {
  std::vector<bool> e(p.ink.size(), false);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (!p.At(x, y)) continue;
      // The border tests come first: they short-circuit the neighbour lookups, which would
      // otherwise index outside the picture.
      bool edge = x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1 || !p.At(x - 1, y) || !p.At(x + 1, y) ||
                  !p.At(x, y - 1) || !p.At(x, y + 1);
      e[size_t(y) * size_t(p.width) + size_t(x)] = edge;
    }
  return e;
}

// The largest distance (in pixels, at most 3) from an edge pixel of a to
// the nearest edge pixel of b.
int EdgeDistance(const Picture& a, const Picture& b) {
  // Looks one way only: a shape that only b has goes unnoticed, so the test calls it in both
  // directions. If a has no ink the answer is 0.
  std::vector<bool> ea = Edges(a), eb = Edges(b);
  int worst = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!ea[size_t(y) * size_t(a.width) + size_t(x)]) continue;
      // 3 stands for "nothing within two pixels". Distance is the larger of the two offsets, so a
      // match at dx 2, dy -1 counts as 2.
      int best = 3;
      for (int dy = -2; dy <= 2 && best > 0; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= b.width || v >= b.height || !eb[size_t(v) * size_t(b.width) + size_t(u)]) continue;
          best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
        }
      worst = std::max(worst, best);
    }
  return worst;
}

TEST(WmfReader, WrittenMetafileReadsAndAgreesWithTheRasterPicture) {
  if (access(kReader, X_OK) != 0) GTEST_SKIP() << "wmf2gd is not installed (scripts/setup)";
  olerender::Start();
  HGLOBAL bmx = Drawing();
  ASSERT_NE(bmx, nullptr);
  HGLOBAL pict = OleBmxBlockToMetafilePict(bmx);
  ASSERT_NE(pict, nullptr);
  // Copies the structure out of the locked block; the metafile handle in it still belongs to pict
  // and goes with it at the end.
  METAFILEPICT mp = *static_cast<METAFILEPICT*>(GlobalLock(pict));
  GlobalUnlock(pict);
  // A null buffer asks for the size only. 18 bytes is the bare metafile header, so more means that
  // records follow.
  UINT size = GetMetaFileBitsEx(mp.hMF, 0, nullptr);
  ASSERT_GT(size, 18u);
  std::vector<uint8_t> bytes(size);
  ASSERT_EQ(GetMetaFileBitsEx(mp.hMF, size, bytes.data()), size);
  testsupport::ScratchDir dir;
  std::string wmf = dir.file("picture.wmf"), png = dir.file("picture.png");
  testsupport::WriteFileBytes(wmf, std::string(bytes.begin(), bytes.end()));
  if (getenv("KEEP_BMX")) {
    std::string b(static_cast<const char*>(GlobalLock(bmx)), GlobalSize(bmx));
    GlobalUnlock(bmx);
    testsupport::WriteFileBytes(getenv("KEEP_BMX"), b);
  }
  if (getenv("KEEP_WMF")) testsupport::WriteFileBytes(getenv("KEEP_WMF"), std::string(bytes.begin(), bytes.end()));
  // The options fit the picture into 400 x 400 and keep its proportions, so a 2 x 1 inch drawing
  // comes out about 400 x 200. The paths are quoted for the shell.
  std::string command = std::string(kReader) + " --maxwidth=400 --maxheight=400 --maxpect -o '" + png + "' '" +
                        wmf + "' 2>'" + dir.file("errors.txt") + "'";
  int status = std::system(command.c_str());
  // WEXITSTATUS means something only after a normal exit, hence the order.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << testsupport::ReadFileBytes(dir.file("errors.txt"));
  // (It reports its progress on the error stream; the exit status tells.)
  Picture theirs;
  ASSERT_TRUE(ReadPng(png, &theirs));
  ASSERT_GT(theirs.width, 100);
  // Our picture of the same area (the widened box) at their size.
  RECT box = MetaGrowRect(RECT{0, 254000, 508000, 0}, 15);
  Picture ours = Raster(bmx, box, theirs.width, theirs.height);
  ASSERT_EQ(ours.width, theirs.width);
  ASSERT_EQ(ours.height, theirs.height);
  // KEEP_PBM is a prefix, not a file name: "/tmp/a_" gives /tmp/a_ours.pbm and /tmp/a_theirs.pbm.
  // In this format 1 is black.
  if (getenv("KEEP_PBM")) {
    for (int k = 0; k < 2; ++k) {
      const Picture& pic = k ? theirs : ours;
      std::string t = "P1\n" + std::to_string(pic.width) + " " + std::to_string(pic.height) + "\n";
      for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) t += pic.At(x, y) ? '1' : '0';
        t += '\n';
      }
      testsupport::WriteFileBytes(std::string(getenv("KEEP_PBM")) + (k ? "theirs.pbm" : "ours.pbm"), t);
    }
  }
  long inkOurs = std::count(ours.ink.begin(), ours.ink.end(), true);
  long inkTheirs = std::count(theirs.ink.begin(), theirs.ink.end(), true);
  ASSERT_GT(inkOurs, 0);
  // A fiftieth is the 2 % limit, rounded down: 20000 inked pixels allow a difference of 400.
  EXPECT_LE(std::labs(inkOurs - inkTheirs), inkOurs / 50) << inkOurs << " vs " << inkTheirs;
  EXPECT_LE(EdgeDistance(ours, theirs), 2);
  EXPECT_LE(EdgeDistance(theirs, ours), 2);
  // For TYMED_MFPICT the release deletes the metafile as well as the block that holds its handle,
  // so neither is freed separately.
  STGMEDIUM m{};
  m.tymed = TYMED_MFPICT;
  m.hMetaFilePict = pict;
  ReleaseStgMedium(&m);
  GlobalFree(bmx);
  olerender::Stop();
}

}  // namespace

#include "gdiutils/gduparams.h"
#include "suite/runtime/surface.h"
#include "udxutils/udxgdidev.h"

namespace {

// The conversion's simple device has no procedure player: contents answer
// 0 and draw nothing.
TEST(WmfReader, SimpleDeviceWithoutAProcedurePlayerDrawsNoContents) {
  olerender::Start();
  DrawSurface* surface = SurfCreateMetafile(nullptr);
  ASSERT_NE(surface, nullptr);
  UdxGdiParams params;
  UdxGdiParamsInit(&params, surface, nullptr);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI_SIMPLE, &params);
  ASSERT_NE(h, nullptr);
  // The contents entries are called on the device object itself, so it is taken out of the handle;
  // the cast gives null if it is of another class.
  UdxGdiDevice* device = dynamic_cast<UdxGdiDevice*>(h->FindLast());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->DrawContents(7), 0);
  EXPECT_EQ(device->DrawFillContents(7), 0);
  // The device is destroyed while its surface still exists; only then is the DC taken out of the
  // surface and closed, which yields the finished metafile.
  UdxDestroyDevice(h);
  HMETAFILE mf = CloseMetaFile(SurfUnwrapDC(surface));
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GdiMetaFileRecordCount(mf), 1u);  // the end record only
  DeleteMetaFile(mf);
  olerender::Stop();
}

}  // namespace
