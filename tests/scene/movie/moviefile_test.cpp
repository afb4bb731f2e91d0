// Movie writers: frame counts, packed bitmaps, the raw headers, the AVI
// library route with its error classes, the placeholder and export routes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mac/files.h"
#include "mac/offscreen.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/memfile.h"
#include "platform/user/winuser.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

uint32_t Le32(const std::string& b, size_t at) {
  return (uint8_t)b[at] | ((uint8_t)b[at + 1] << 8) | ((uint8_t)b[at + 2] << 16) |
         ((uint32_t)(uint8_t)b[at + 3] << 24);
}

// An offscreen port whose pixels depend on the frame number.
struct Port {
  GWorldPtr port = nullptr;
  Port(int w, int h, int depth) {
    RECT r = {0, 0, w, h};
    // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(NewGWorld(&port, (int16_t)depth, &r, nullptr, nullptr, 0), 0);
  }
  ~Port() { DisposeGWorld(port); }
  void Paint(int k) {
    PixMap* pm = *port->pixMap;
    int rb = TbPixMapRowBytes(port->pixMap), px = pm->pixelSize / 8;
    for (int y = 0; y < pm->bounds.bottom; ++y)
      for (int x = 0; x < pm->bounds.right; ++x) {
        uint8_t* p = reinterpret_cast<uint8_t*>(pm->baseAddr) + (size_t)y * rb + (size_t)x * px;
        p[0] = (uint8_t)(x + k);      // blue
        p[1] = (uint8_t)(y * 3);      // green
        p[2] = (uint8_t)(k * 40 + 1); // red
      }
  }
  // Bottom-up 24-bit rows as a movie holds them.
  std::vector<uint8_t> Rows() const {
    PixMap* pm = *port->pixMap;
    int w = pm->bounds.right, h = pm->bounds.bottom, rb = TbPixMapRowBytes(port->pixMap), px = pm->pixelSize / 8;
    // Rows are padded to whole 32-bit units: 5 pixels take 120 bits, rounded up to 128, so the
    // stride is 16 bytes. The pad bytes stay at the zero that the vector is filled with.
    int stride = ((w * 24 + 31) / 32) * 4;
    std::vector<uint8_t> out((size_t)stride * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          out[(size_t)(h - 1 - y) * stride + x * 3 + c] =
              reinterpret_cast<uint8_t*>(pm->baseAddr)[(size_t)y * rb + (size_t)x * px + c];
    return out;
  }
};

// Declared first in a test, it starts from empty hooks and clears them on every way out, including
// a failed ASSERT. The export mode is put back at the end as well, so it does not leak into the
// next test.
struct HookReset {
  HookReset() { gMovieHooks = MovieHooks{}; }
  ~HookReset() {
    gMovieHooks = MovieHooks{};
    MovExportMode = 0;
  }
};

MovieOutput Movie(const std::string& path, int fps, int start, int end) {
  // All other fields start at zero, among them frameCount; the export test sets that one itself.
  MovieOutput m{};
  TbFileSpecSetPath(&m.file, path.c_str());
  m.framesPerSecond = (int16_t)fps;
  m.rangeStartSec = start;
  m.rangeEndSec = end;
  return m;
}

// Reads every frame of a movie's video stream as bottom-up 24-bit rows.
std::vector<std::vector<uint8_t>> ReadFrames(const std::string& path, AVISTREAMINFOA* info = nullptr) {
  std::vector<std::vector<uint8_t>> frames;
  PAVIFILE f = nullptr;
  if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return frames;
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    if (info) AVIStreamInfo(s, info, sizeof *info);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    for (LONG k = 0; g && k < AVIStreamLength(s); ++k) {
      const uint8_t* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
      // The first frame that cannot be decoded ends the list, so callers see a short result
      // instead of an error.
      if (!dib) break;
      BITMAPINFOHEADER h;
      std::memcpy(&h, dib, 40);
      // At 24 bits no colour table stands between the header and the rows, so the pixels start
      // right after the 40 bytes.
      frames.emplace_back(dib + 40, dib + 40 + h.biSizeImage);
    }
    if (g) AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return frames;
}

TEST(MovieFile, FrameCountStepsByWholeFrames) {
  // Both ends of the range count: 0.5 to 1 second at 10 per second gives 0.5, 0.6 up to 1.0, six
  // frames. Equal ends give one frame; a range that runs backwards or a rate of 0 or less gives
  // none.
  struct {
    float start, end;
    int fps, want;
  } cases[] = {{0, 1, 15, 16}, {0, 1, 10, 11}, {0.5f, 1, 10, 6}, {0, 1, 2, 3},  {0, 1, 25, 26},
               {0.2f, 0.2f, 10, 1}, {0, 1, 0, 0},  {0, 1, -5, 0},  {1, 0, 10, 0}, {0, 0.3f, 10, 4}};
  for (auto& c : cases) EXPECT_EQ(MovFrameCount(c.start, c.end, c.fps), c.want) << c.start << "-" << c.end << "@" << c.fps;
}

TEST(MovieFile, ColourTableSizes) {
  // A 40-byte header has four-byte entries and the 12-byte one three-byte entries: 256 colours
  // take 1024 or 768 bytes. A used count of 12 replaces the 256 that 8 bits would give, and depths
  // of 24 and 32 have no table.
  struct {
    uint32_t size;
    uint16_t bits;
    uint32_t used, entries, bytes;
  } cases[] = {{40, 1, 0, 2, 8}, {40, 4, 0, 16, 64}, {40, 8, 0, 256, 1024}, {40, 8, 12, 12, 48},
               {40, 24, 0, 0, 0}, {40, 32, 0, 0, 0}, {12, 8, 0, 256, 768},   {12, 1, 0, 2, 6}};
  for (auto& c : cases) {
    uint8_t h[40] = {};
    std::memcpy(h, &c.size, 4);
    if (c.size == 40) {
      BITMAPINFOHEADER bi{};
      bi.biSize = 40;
      bi.biBitCount = c.bits;
      bi.biClrUsed = c.used;
      std::memcpy(h, &bi, 40);
    } else {
      std::memcpy(h + 10, &c.bits, 2);  // the core header's bit count
    }
    EXPECT_EQ(AviDibColourCount(h), c.entries) << c.size << "/" << c.bits;
    EXPECT_EQ(AviDibPaletteSize(h), c.bytes) << c.size << "/" << c.bits;
  }
}

TEST(MovieFile, DeepBitmapsBecome24BitPackedBitmaps) {
  for (int depth : {16, 32}) {
    Port p(5, 3, depth);
    p.Paint(1);
    // A bit count of 0 leaves the depth to the packer, which gives 24 for both of these.
    HGLOBAL g = AviPackedDibFromBitmap((*p.port->pixMap)->bitmap, 0, 0, nullptr);
    ASSERT_NE(g, nullptr) << depth;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(g));
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(h->biWidth, 5);
    EXPECT_EQ(h->biHeight, 3);
    EXPECT_EQ(h->biSizeImage, 16u * 3);
    // Rows copies the first three bytes of each pixel unchanged. That matches the packed colours
    // at 32 bits, but not at 16, where a pixel has only two bytes.
    if (depth == 32) {
      std::vector<uint8_t> want = p.Rows();
      EXPECT_EQ(0, std::memcmp(reinterpret_cast<uint8_t*>(h) + 40, want.data(), want.size()));
    }
    GlobalUnlock(g);
    GlobalFree(g);
  }
}

// The block a bitmap packs into: the header (size asked first), its colour
// table and the rows read from the bitmap, as two plain reads give them.
std::vector<uint8_t> TwoReadPacking(HBITMAP bitmap, int bits) {
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  // Up to 8 bits there is a full table of four-byte entries, 1 << 8 = 256 of them or 1024 bytes;
  // at 24 bits there is none.
  const int pal = bits <= 8 ? (1 << bits) * 4 : 0;
  std::vector<uint8_t> block(40 + pal, 0);
  BITMAPINFOHEADER bi{};
  bi.biSize = 40;
  bi.biWidth = bm.bmWidth;
  // A negative height marks a bitmap stored top-down. The block needs the positive number of rows.
  bi.biHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  bi.biPlanes = 1;
  bi.biBitCount = (WORD)bits;
  std::memcpy(block.data(), &bi, 40);
  HDC dc = GetDC(nullptr);
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  // Without a buffer for the rows the call only fills in the header, from which the image size is
  // taken.
  EXPECT_NE(GetDIBits(dc, bitmap, 0, (UINT)bi.biHeight, nullptr, info, DIB_RGB_COLORS), 0);
  block.resize(40 + pal + info->bmiHeader.biSizeImage, 0);
  // The resize may have moved the block, so the pointer into it has to be taken again.
  info = reinterpret_cast<BITMAPINFO*>(block.data());
  EXPECT_NE(GetDIBits(dc, bitmap, 0, (UINT)bi.biHeight, block.data() + 40 + pal, info, DIB_RGB_COLORS), 0);
  ReleaseDC(nullptr, dc);
  return block;
}

TEST(MovieFile, PackedBitmapsHoldTheHeaderTableAndRowsOfTwoPlainReads) {
  // Every depth a frame port has, packed at every depth the packer makes,
  // odd widths (padded rows) included.
  for (int depth : {8, 16, 24, 32})
    for (int bits : {1, 4, 8, 24})
      for (int w : {1, 5, 7}) {
        Port p(w, 3, depth);
        // Every byte of the rows (Paint writes three bytes a pixel).
        PixMap* pm = *p.port->pixMap;
        const int rowBytes = TbPixMapRowBytes(p.port->pixMap);
        // Fills the row padding of the port too, so that neighbouring bytes differ and a misplaced
        // or wrongly copied byte shows up.
        for (int i = 0; i < rowBytes * 3; ++i) reinterpret_cast<uint8_t*>(pm->baseAddr)[i] = (uint8_t)(i * 37 + bits);
        HBITMAP bitmap = (*p.port->pixMap)->bitmap;
        const std::vector<uint8_t> want = TwoReadPacking(bitmap, bits);
        // Memory of the block's size that held other bytes just before, so
        // that a byte the packing leaves unwritten (row padding) shows.
        void* used = std::malloc(want.size());
        ASSERT_NE(used, nullptr);
        std::memset(used, 0xA5, want.size());
        std::free(used);
        HGLOBAL g = AviPackedDibFromBitmap(bitmap, 0, bits, nullptr);
        ASSERT_NE(g, nullptr);
        // The size has to match exactly before the bytes are compared, since the comparison reads
        // that many from the block. Width 5 at 8 bits gives 40 + 1024 + 3 rows of 8 = 1088.
        ASSERT_EQ(GlobalSize(g), want.size()) << depth << " as " << bits << " width " << w;
        const auto* got = static_cast<const uint8_t*>(GlobalLock(g));
        EXPECT_EQ(std::vector<uint8_t>(got, got + want.size()), want) << depth << " as " << bits << " width " << w;
        GlobalUnlock(g);
        GlobalFree(g);
      }
}

TEST(MovieFile, RawHeaderOfTwoFramesAt15Fps) {
  Port p(320, 240, 24);
  CMemFile mem;
  // Starts at 7 to show that writing the header sets the counter back to 0. Each raw frame then
  // adds one.
  int32_t counter = 7;
  ASSERT_EQ(AviWriteRawHeader(&mem, (*p.port->pixMap)->bitmap, 24, 1500, 2, 100, &counter, 0), 1);
  EXPECT_EQ(counter, 0);
  for (int k = 0; k < 2; ++k) {
    p.Paint(k);
    ASSERT_EQ(AviWriteRawFrame(&mem, (*p.port->pixMap)->bitmap, 24, &counter), 1);
  }
  EXPECT_EQ(counter, 2);
  std::string b(mem.GetLength(), '\0');
  mem.SeekToBegin();
  mem.Read(b.data(), (UINT)b.size());
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  // The header is told of 2 frames before any is written, and the finished size must agree with
  // what it announces.
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(Le32(b, 16), 200u);          // hdrl size
  // One second divided by 15 frames: 1000000 * 100 / 1500 = 66666, with the fraction dropped.
  EXPECT_EQ(Le32(b, 32), 66666u);        // microseconds per frame
  // One frame is 320 * 240 * 3 = 230400 bytes, the same number that the first frame's chunk
  // carries as its size.
  EXPECT_EQ(Le32(b, 36), 230400u * 15);  // bytes per second
  EXPECT_EQ(Le32(b, 48), 2u);            // frames
  EXPECT_EQ(Le32(b, 104), 64u);          // stream header size
  EXPECT_EQ(Le32(b, 128), 100u);         // scale
  EXPECT_EQ(Le32(b, 132), 1500u);        // rate
  EXPECT_EQ(Le32(b, 148), 500u);         // quality
  // The frame rectangle ends at the last pixel, so it holds width - 1 and, in the next field,
  // height - 1.
  EXPECT_EQ(Le32(b, 164), 319u);
  EXPECT_EQ(Le32(b, 168), 239u);
  EXPECT_EQ(b.substr(228, 8), "movi00db");
  EXPECT_EQ(Le32(b, 236), 230400u);
  // Another reader takes the movie without an index.
  ScratchDir dir;
  std::string path = dir.file("raw.avi");
  WriteFileBytes(path, b);
  auto frames = ReadFrames(path);
  ASSERT_EQ(frames.size(), 2u);
  // The port still shows the last painted picture, k = 1, so its rows are what the second frame
  // should hold.
  EXPECT_EQ(frames[1], p.Rows());
}

TEST(MovieFile, RawHeaderBytesPerSecondDoesNotWrap) {
  // 2000 x 2000 x 3 bytes at 15 frames per second: the product passes 32 bits.
  Port p(2000, 2000, 24);
  CMemFile mem;
  int32_t counter = 0;
  ASSERT_EQ(AviWriteRawHeader(&mem, (*p.port->pixMap)->bitmap, 24, 1500, 1, 100, &counter, 0), 1);
  std::string b(64, '\0');
  mem.SeekToBegin();
  mem.Read(b.data(), 64);
  // 12000000 bytes times the rate of 1500 is 18000000000, far beyond 32 bits, while the result
  // after dividing by the scale of 100 is 180000000 and fits.
  EXPECT_EQ(Le32(b, 36), 12000000u * 15);
}

TEST(MovieFile, RawHeaderRefusesBadRatesAndOversizedMovies) {
  Port p(320, 240, 24);
  HBITMAP bm = (*p.port->pixMap)->bitmap;
  CMemFile mem;
  int32_t counter = 5;
  EXPECT_EQ(AviWriteRawHeader(&mem, bm, 24, 0, 2, 100, &counter, 0), 0);
  EXPECT_EQ(AviWriteRawHeader(&mem, bm, 24, 1500, 2, 0, &counter, 0), 0);
  // 230400 * 20000 = 4608000000 bytes, more than the 32-bit size field of the form can state.
  EXPECT_EQ(AviWriteRawHeader(&mem, bm, 24, 1500, 20000, 100, &counter, 0), 0);  // 4.6 GB
  // All three refusals come before anything is written: the file is still empty and the counter
  // untouched.
  EXPECT_EQ(mem.GetLength(), 0u);
  EXPECT_EQ(counter, 5);
}

TEST(MovieFile, CompressedRouteWritesTheRenderedFrames) {
  HookReset hooks;
  ScratchDir dir;
  std::string path = dir.file("out.avi");
  MovieOutput m = Movie(path, 15, 0, 1);
  Port p(32, 24, 32);
  std::vector<std::vector<uint8_t>> want;
  MovErrorClass = kMovErrNone;
  p.Paint(0);
  want.push_back(p.Rows());
  // Beginning the movie already writes the port's picture as the first frame. That is why the port
  // is painted before this call, the counter is 1 after it, and the loop starts at 1.
  ASSERT_EQ(AviBeginMovie(p.port, &m), 0);
  EXPECT_EQ(MovErrorClass, kMovErrNone);
  EXPECT_EQ(m.frameCounter, 1);
  for (int k = 1; k < 3; ++k) {
    p.Paint(k);
    want.push_back(p.Rows());
    ASSERT_EQ(AviWriteFrame(p.port, &m), 0);
  }
  ASSERT_EQ(AviEndMovie(&m), 0);
  EXPECT_EQ(m.aviFile, nullptr);
  AVISTREAMINFOA si{};
  // ReadFrames also fills in the stream information, which the two checks below depend on.
  EXPECT_EQ(ReadFrames(path, &si), want);
  EXPECT_EQ(si.dwRate, 1500u);
  EXPECT_EQ(si.dwScale, 100u);
}

TEST(MovieFile, PlaceholderMovieIsOneFrameAtFourPerSecond) {
  HookReset hooks;
  // The answer 0 selects the placeholder route. No picture is needed there, so the port can be
  // null, and the result is 1 instead of 0.
  gMovieHooks.movieContentChoice = [] { return 0; };
  ScratchDir dir;
  std::string path = dir.file("empty.avi");
  MovieOutput m = Movie(path, 15, 0, 1);
  EXPECT_EQ(AviBeginMovie(nullptr, &m), 1);
  EXPECT_EQ(AviEndMovie(&m), 0);
  AVISTREAMINFOA si{};
  auto frames = ReadFrames(path, &si);
  EXPECT_EQ(frames.size(), 1u);
  // 400 / 100 = 4 frames per second, whatever the 15 of the movie settings says.
  EXPECT_EQ(si.dwRate, 400u);
  EXPECT_EQ(si.dwScale, 100u);
}

TEST(MovieFile, FailuresSetTheirErrorClass) {
  HookReset hooks;
  ScratchDir dir;
  Port p(16, 8, 24);
  {  // A frame rate of 0 opens nothing.
    MovieOutput m = Movie(dir.file("zero.avi"), 0, 0, 1);
    MovErrorClass = kMovErrNone;
    EXPECT_EQ(AviBeginMovie(p.port, &m), kMovStatusBadArg);
    // A bad argument is told by the status alone; the error class stays as it was, and no file
    // appears on disk.
    EXPECT_EQ(MovErrorClass, kMovErrNone);
    EXPECT_EQ(GetFileAttributesA(dir.file("zero.avi").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  {  // A file that cannot be made.
    MovieOutput m = Movie(dir.file("no/such/folder.avi"), 15, 0, 1);
    EXPECT_EQ(AviBeginMovie(p.port, &m), kMovStatusFailed);
    EXPECT_EQ(MovErrorClass, kMovErrCreate);
  }
  {  // A compressor the table does not hold.
    // The options are shared by all movies, so they are copied here and put back at the end of the
    // block.
    AVICOMPRESSOPTIONS saved = *AviCompressOptions();
    AviCompressOptions()->fccHandler = KINRA_VFW_FOURCC('c', 'v', 'i', 'd');
    MovieOutput m = Movie(dir.file("codec.avi"), 15, 0, 1);
    EXPECT_EQ(AviBeginMovie(p.port, &m), kMovStatusFailed);
    EXPECT_EQ(MovErrorClass, kMovErrCompressor);
    *AviCompressOptions() = saved;
  }
  {  // The movie reaches the file size limit: the frames so far stay.
    std::string path = dir.file("full.avi");
    MovieOutput m = Movie(path, 15, 0, 1);
    // A frame takes 16 * 8 * 3 = 384 bytes plus 8 for its chunk header, and the limit has room for
    // two of them. The third write has to fail.
    ULONGLONG old = VfwSetFileSizeLimit(4096 + 12 + 2 * (8 + 384) + 8 + 2 * 16);
    ASSERT_EQ(AviBeginMovie(p.port, &m), 0);
    EXPECT_EQ(AviWriteFrame(p.port, &m), 0);
    EXPECT_EQ(AviWriteFrame(p.port, &m), kMovStatusFailed);
    EXPECT_EQ(MovErrorClass, kMovErrFrame);
    EXPECT_EQ(m.aviFile, nullptr);  // closed at once
    // The failed write has closed the file already, and ending the movie after that still counts
    // as success.
    EXPECT_EQ(AviEndMovie(&m), 0);
    // The limit is global, so the old value is put back for the tests that follow.
    VfwSetFileSizeLimit(old);
    EXPECT_EQ(ReadFrames(path).size(), 2u);
  }
}

// The export hooks are lambdas without captures, so they leave what they saw in these globals.
std::vector<int32_t> gExported;
int32_t gExportCount = 0;
double gExportDelay = 0;

TEST(MovieFile, ExportRouteNumbersFramesFromTwo) {
  HookReset hooks;
  gExported.clear();
  gMovieHooks.exportFrame = [](const char*, HGLOBAL dib, int32_t n, double delay) {
    gExportCount = n;
    gExportDelay = delay;
    return dib ? 1 : 0;
  };
  gMovieHooks.exportNextFrame = [](HGLOBAL, int32_t number) {
    gExported.push_back(number);
    // Accepts 2 and 3 and refuses 4, which lets the test see both a normal frame and a failing
    // one.
    return number < 4 ? 1 : 0;
  };
  gMovieHooks.endExport = [] { return 1; };
  // Sends the movie calls to the export hooks instead of the AVI library. HookReset sets it back
  // to 0.
  MovExportMode = 1;
  ScratchDir dir;
  MovieOutput m = Movie(dir.file("x.gif"), 15, 0, 1);
  m.frameCount = 16;
  Port p(8, 8, 24);
  ASSERT_EQ(AviBeginMovie(p.port, &m), 0);
  EXPECT_EQ(gExportCount, 16);
  // The delay is in milliseconds: 1000 / 15 = 66.67, cut to a whole 66.
  EXPECT_EQ(gExportDelay, 66.0);
  EXPECT_EQ(AviWriteFrame(p.port, &m), 0);
  EXPECT_EQ(AviWriteFrame(p.port, &m), 0);
  EXPECT_EQ(AviWriteFrame(p.port, &m), kMovStatusFailed);
  // Beginning the movie hands over frame 1 through exportFrame, so the next ones count from 2. The
  // refused 4 is in the list too, because the hook records the number before it answers.
  EXPECT_EQ(gExported, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(AviEndMovie(&m), 0);
  gMovieHooks.endExport = nullptr;
  // Without a hook to finish the export, ending the movie reports a failure.
  EXPECT_EQ(AviEndMovie(&m), kMovStatusFailed);
}

}  // namespace
