// Writing movies and reading them back: layout, frames, codecs, the size
// limit, and hostile files.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "platform/vfw/vfw.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// These tests write movies through the AVIFile functions, read them back, and check both the
// decoded frames and the raw bytes on disk. Begin, AVIStreamWrite and End form the writing path:
// the file and its streams are opened, a format is set, samples go in from number 0, and the
// releases finish the file before anything reads it. Other inputs are RIFF files put together byte
// by byte, damaged copies of a good movie, and movies made by ffmpeg, whose tests are skipped when
// it is not installed. Expected pictures come from Frame, from libjpeg or from ffmpeg itself. The
// file size limit is shared by the whole process, so each test that changes it puts the old value
// back.
uint32_t Le32(const std::string& b, size_t at) {
  // The casts to uint8_t keep bytes of 0x80 and above from being sign-extended where char is
  // signed, and the top byte is widened to 32 bits first so that its shift cannot reach an int's
  // sign bit.
  return (uint8_t)b[at] | ((uint8_t)b[at + 1] << 8) | ((uint8_t)b[at + 2] << 16) | ((uint32_t)(uint8_t)b[at + 3] << 24);
}

BITMAPINFOHEADER Header(int w, int h, int bits) {
  BITMAPINFOHEADER bi{};
  bi.biSize = 40;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = (WORD)bits;
  // Rows are rounded up to 4 bytes: 2 pixels of 24 bits are 48 bits, which fill 8 bytes. A
  // negative height marks top-first rows, so its absolute value gives the size.
  bi.biSizeImage = (DWORD)((((w * bits + 31) / 32) * 4) * (h < 0 ? -h : h));
  return bi;
}

// A smooth pattern (so that JPEG keeps it close) that differs per frame.
std::vector<uint8_t> Frame(int w, int h, int k) {
  int stride = ((w * 24 + 31) / 32) * 4;
  // Zero filling gives the row padding a fixed value, which the byte-for-byte comparisons rely on.
  std::vector<uint8_t> rows((size_t)stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rows[(size_t)y * stride + x * 3];
      // Bytes run blue, green, red. In the longest movie here, 20 frames of 16 pixels, blue peaks
      // at 15 * 4 + 19 * 10 = 250, so it does not wrap around.
      p[0] = (uint8_t)(x * 4 + k * 10);
      p[1] = (uint8_t)(y * 4);
      p[2] = (uint8_t)(128 + k * 5);
    }
  return rows;
}

// The handles of one movie being written. comp is made on top of plain, and format and samples go
// in through comp; End releases all three.
struct Movie {
  PAVIFILE file = nullptr;
  PAVISTREAM plain = nullptr;
  PAVISTREAM comp = nullptr;
};

// Opens a movie for writing with one video stream compressed by `codec`.
HRESULT Begin(const std::string& path, DWORD codec, int w, int h, Movie* m, int rate = 1500) {
  // Each step needs the result of the one before, and the first error is returned at once with the
  // handles made so far left in m.
  HRESULT r = AVIFileOpen(&m->file, path.c_str(), OF_CREATE | OF_READWRITE, nullptr);
  if (r) return r;
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 100;
  // The frame rate is dwRate / dwScale, so 1500 over 100 gives 15 frames per second.
  si.dwRate = (DWORD)rate;
  si.dwQuality = 1;
  // The right and bottom edges are stored as the last pixel, so a 16 x 8 movie has 15 and 7, which
  // the read-back test expects.
  si.rcFrame = {0, 0, w - 1, h - 1};
  std::strcpy(si.szName, "Video");
  if ((r = AVIFileCreateStream(m->file, &m->plain, &si))) return r;
  AVICOMPRESSOPTIONS opt{};
  opt.fccType = streamtypeVIDEO;
  opt.fccHandler = codec;
  opt.dwQuality = 9000;
  if ((r = AVIMakeCompressedStream(&m->comp, m->plain, &opt, nullptr))) return r;
  BITMAPINFOHEADER bi = Header(w, h, 24);
  return AVIStreamSetFormat(m->comp, 0, &bi, sizeof bi);
}

// The movie must not be read back before this has run, since it gives up the writer's hold on the
// file. Clearing the struct afterwards leaves no released handles behind.
void End(Movie* m) {
  AVIStreamRelease(m->plain);
  AVIStreamRelease(m->comp);
  AVIFileRelease(m->file);
  *m = Movie{};
}

void WriteMovieAt(const std::string& path, DWORD codec, int frames, int w = 16, int h = 8) {
  Movie m;
  EXPECT_EQ(Begin(path, codec, w, h, &m), AVIERR_OK);
  for (int k = 0; k < frames; ++k) {
    std::vector<uint8_t> f = Frame(w, h, k);
    // One sample per call, numbered upwards from 0; a stream whose first sample is numbered 1 is
    // turned down, as CallerErrors shows.
    EXPECT_EQ(AVIStreamWrite(m.comp, k, 1, f.data(), (LONG)f.size(), 0, nullptr, nullptr), AVIERR_OK);
  }
  End(&m);
}

std::string WriteMovie(const ScratchDir& dir, DWORD codec, int frames, int w = 16, int h = 8) {
  std::string path = dir.file("m.avi");
  WriteMovieAt(path, codec, frames, w, h);
  return path;
}

// A movie written over a file that is there is byte for byte the movie
// written where nothing was, whatever the file held: longer or shorter
// bytes, a longer movie, the same movie, a movie cut by the size limit.
// The file stays the same file: its other names show the movie and its
// permissions stay.
TEST(AviFile, AMovieWrittenOverAFileIsTheMovieWrittenAlone) {
  ScratchDir dir;
  const std::string alone = dir.file("alone.avi");
  WriteMovieAt(alone, kVfwHandlerDIB, 5);
  const std::string want = ReadFileBytes(alone);
  // Shows that the reference is a real movie with content past its 4096-byte header area, so that
  // comparing against it means something.
  ASSERT_GT(want.size(), 4096u);
  struct Case {
    const char* name;
    std::string before;  // the bytes the file holds first
  };
  WriteMovieAt(dir.file("long.avi"), kVfwHandlerDIB, 20);
  const Case cases[] = {
      {"longer bytes", std::string(want.size() * 3, '\xAB')},
      {"shorter bytes", std::string(10, '\x5C')},
      {"empty", std::string()},
      {"a longer movie", ReadFileBytes(dir.file("long.avi"))},
      {"the same movie", want},
      {"the movie's length", std::string(want.size(), '\x11')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("over.avi"), link = dir.file("link.avi");
    // link() fails when the new name already exists, so the name from the previous round has to go
    // first.
    std::remove(link.c_str());
    WriteFileBytes(path, c.before);
    // Set explicitly so that the mode checked below does not depend on the umask.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    WriteMovieAt(path, kVfwHandlerDIB, 5);
    EXPECT_TRUE(ReadFileBytes(path) == want);
    // The second name leads to the same inode, so it shows the new movie only if the writer reused
    // the file. Writing a new file and renaming it into place would leave the old bytes here.
    EXPECT_TRUE(ReadFileBytes(link) == want);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_nlink, 2u);
  }
  // A movie the size limit stops is the same over a longer file.
  const ULONGLONG old = VfwSetFileSizeLimit(4096 + 12 + 3 * (8 + 16 * 3 * 8) + 8 + 3 * 16);
  const std::string cut = dir.file("cut.avi"), cutOver = dir.file("cut-over.avi");
  // Three frames just fit the limit of 4096 + 12 + 3 * 392 + 8 + 48 = 5340 bytes, so this movie is
  // complete. Below, five are tried over a longer file, and the two refused ones must leave no
  // trace in the bytes.
  WriteMovieAt(cut, kVfwHandlerDIB, 3);
  WriteFileBytes(cutOver, std::string(want.size() * 2, '\x77'));
  Movie m;
  ASSERT_EQ(Begin(cutOver, kVfwHandlerDIB, 16, 8, &m), AVIERR_OK);
  for (int k = 0; k < 5; ++k) {
    std::vector<uint8_t> f = Frame(16, 8, k);
    EXPECT_EQ(AVIStreamWrite(m.comp, k, 1, f.data(), (LONG)f.size(), 0, nullptr, nullptr) == AVIERR_OK, k < 3);
  }
  End(&m);
  // Restored before the comparisons, so that a failing check cannot leave the small limit in force
  // for later tests.
  VfwSetFileSizeLimit(old);
  EXPECT_TRUE(ReadFileBytes(cutOver) == ReadFileBytes(cut));
  EXPECT_GT(ReadFileBytes(cut).size(), 4096u);
}

TEST(AviFile, UncompressedFramesComeBackByteForByte) {
  ScratchDir dir;
  std::string path = WriteMovie(dir, kVfwHandlerDIB, 5);
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  AVIFILEINFOA fi{};
  AVIFileInfo(f, &fi, sizeof fi);
  EXPECT_EQ(fi.dwStreams, 1u);
  EXPECT_EQ(fi.dwWidth, 16u);
  EXPECT_EQ(fi.dwHeight, 8u);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
  AVIFileRelease(f);  // the stream keeps the file open
  AVISTREAMINFOA si{};
  AVIStreamInfo(s, &si, sizeof si);
  EXPECT_EQ(si.dwScale, 100u);
  EXPECT_EQ(si.dwRate, 1500u);
  EXPECT_EQ(si.dwLength, 5u);
  EXPECT_STREQ(si.szName, "Video");
  EXPECT_EQ(si.rcFrame.right, 15);
  EXPECT_EQ(si.rcFrame.bottom, 7);
  BITMAPINFOHEADER bi{};
  LONG cb = sizeof bi;
  ASSERT_EQ(AVIStreamReadFormat(s, 0, &bi, &cb), AVIERR_OK);
  EXPECT_EQ(bi.biWidth, 16);
  EXPECT_EQ(bi.biBitCount, 24);
  EXPECT_EQ(bi.biCompression, 0u);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  for (int k : {3, 0, 4}) {  // seeking, not only forward
    std::vector<uint8_t> want = Frame(16, 8, k), raw(want.size());
    LONG bytes = 0;
    ASSERT_EQ(AVIStreamRead(s, k, 1, raw.data(), (LONG)raw.size(), &bytes, nullptr), AVIERR_OK);
    EXPECT_EQ(raw, want);
    const uint8_t* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
    ASSERT_NE(dib, nullptr);
    // The returned block is a packed DIB: a 40-byte header with the pixel rows directly after it.
    EXPECT_EQ(0, std::memcmp(dib + 40, want.data(), want.size())) << k;
  }
  // Five frames are numbered 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(AVIStreamGetFrame(g, 5), nullptr);
  EXPECT_EQ(AVIStreamRead(s, 5, 1, nullptr, 0, nullptr, nullptr), AVIERR_NODATA);
  AVIStreamGetFrameClose(g);
  // The result is the number of references left. The file was released earlier, so zero here means
  // the last hold on the movie is gone.
  EXPECT_EQ(AVIStreamRelease(s), 0u);
}

TEST(AviFile, LayoutIsAvi10WithIndex) {
  ScratchDir dir;
  std::string path = WriteMovie(dir, kVfwHandlerDIB, 3);
  std::string b = ReadFileBytes(path);
  ASSERT_GT(b.size(), 4200u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  // A RIFF size does not count the 8 bytes of its own tag and size field.
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(b.substr(8, 4), "AVI ");
  EXPECT_EQ(b.substr(12, 4), "LIST");
  EXPECT_EQ(b.substr(20, 8), "hdrlavih");
  // The main header's data starts at byte 32, after the outer tags. The value is 1000000 * 100 /
  // 1500, cut down to a whole number.
  EXPECT_EQ(Le32(b, 32), 66666u);     // microseconds per frame at 15 fps
  EXPECT_EQ(Le32(b, 44), 0x10u);      // has an index
  EXPECT_EQ(Le32(b, 48), 3u);         // total frames
  EXPECT_EQ(Le32(b, 56), 1u);         // streams
  size_t movi = b.find("movi");
  ASSERT_NE(movi, std::string::npos);
  size_t frame = 16 * 3 * 8;
  EXPECT_EQ(b.substr(movi + 4, 4), "00db");
  EXPECT_EQ(Le32(b, movi + 8), frame);
  // The list's size stands directly before the word "movi" and counts that word too: 4 + 3 * (8 +
  // 384) = 1180.
  EXPECT_EQ(Le32(b, movi - 4), 4 + 3 * (8 + frame));
  // 384 is even, so no padding byte follows a frame and the index starts right after the third
  // one.
  size_t idx = movi + 4 + 3 * (8 + frame);
  EXPECT_EQ(b.substr(idx, 4), "idx1");
  EXPECT_EQ(Le32(b, idx + 4), 48u);
  // An index entry is 16 bytes: id, flags, offset, size. Skipping the 8-byte chunk header, one
  // entry and two fields reaches the second offset, which is 4 + 8 + 384 = 396.
  EXPECT_EQ(Le32(b, idx + 8 + 16 + 8), 4 + 8 + frame);  // second entry's offset from "movi"
  // Nothing may follow the three index entries.
  EXPECT_EQ(idx + 8 + 48, b.size());
}

TEST(AviFile, MotionJpegFramesDecodeCloseToTheOriginal) {
  ScratchDir dir;
  std::string path = WriteMovie(dir, kVfwHandlerMJPG, 3, 32, 16);
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &s, 0, 0), AVIERR_OK);
  AVISTREAMINFOA si{};
  AVIStreamInfo(s, &si, sizeof si);
  EXPECT_EQ(si.fccHandler, kVfwHandlerMJPG);
  LONG bytes = 0;
  // Reading with no buffer asks only for the sample's size, which then sizes the buffer for the
  // real read.
  ASSERT_EQ(AVIStreamRead(s, 1, 1, nullptr, 0, &bytes, nullptr), AVIERR_OK);
  std::vector<uint8_t> raw((size_t)bytes);
  ASSERT_EQ(AVIStreamRead(s, 1, 1, raw.data(), bytes, nullptr, nullptr), AVIERR_OK);
  ASSERT_GE(raw.size(), 2u);
  // FF D8 is the marker that opens a JPEG image, so the stored sample is the compressed picture
  // itself.
  EXPECT_EQ(raw[0], 0xFF);
  EXPECT_EQ(raw[1], 0xD8);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  for (int k = 0; k < 3; ++k) {
    std::vector<uint8_t> want = Frame(32, 16, k);
    const uint8_t* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
    ASSERT_NE(dib, nullptr);
    int worst = 0;
    // JPEG is lossy, so the largest difference of any byte is measured. Swapped channels would
    // differ by 128 at the left edge of frame 0, and flipped rows by 60 between top and bottom,
    // both well beyond the 24 allowed.
    for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs((int)dib[40 + i] - (int)want[i]));
    EXPECT_LE(worst, 24) << k;  // bottom-up and blue-green-red kept
  }
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

TEST(AviFile, SizeLimitStopsCleanlyWithAValidMovie) {
  ScratchDir dir;
  std::string path = dir.file("cut.avi");
  const int w = 16, h = 8;
  const uint64_t frame = 16 * 3 * 8;
  // Room for the header area, the "movi" header, three samples and an index of three.
  ULONGLONG old = VfwSetFileSizeLimit(4096 + 12 + 3 * (8 + frame) + 8 + 3 * 16);
  Movie m;
  ASSERT_EQ(Begin(path, kVfwHandlerDIB, w, h, &m), AVIERR_OK);
  int k = 0;
  for (; k < 10; ++k) {
    std::vector<uint8_t> f = Frame(w, h, k);
    // Stops at the first refusal, so k ends up as the number of frames that fitted.
    if (AVIStreamWrite(m.comp, k, 1, f.data(), (LONG)f.size(), 0, nullptr, nullptr) != AVIERR_OK) break;
  }
  EXPECT_EQ(k, 3);
  std::vector<uint8_t> f = Frame(w, h, 3);
  // The refused frame did not count, so the next number is still 3, and trying again must give the
  // same error.
  EXPECT_EQ(AVIStreamWrite(m.comp, 3, 1, f.data(), (LONG)f.size(), 0, nullptr, nullptr), AVIERR_FILEWRITE);
  End(&m);
  VfwSetFileSizeLimit(old);
  std::string b = ReadFileBytes(path);
  // The RIFF size must match the shortened file, which shows that the headers were still completed
  // after the refusal.
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  PAVIFILE rf = nullptr;
  ASSERT_EQ(AVIFileOpen(&rf, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(rf, &s, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(s), 3);
  std::vector<uint8_t> raw(frame);
  ASSERT_EQ(AVIStreamRead(s, 2, 1, raw.data(), (LONG)raw.size(), nullptr, nullptr), AVIERR_OK);
  EXPECT_EQ(raw, Frame(w, h, 2));
  AVIStreamRelease(s);
  AVIFileRelease(rf);
}

TEST(AviFile, LimitIsCappedAtWhatTheRiffLayerAddresses) {
  // Asks for the largest 64-bit number and expects it to be held at 2^31 - 1. The call returns the
  // previous limit, which is put back at the end.
  ULONGLONG old = VfwSetFileSizeLimit(~0ull);
  EXPECT_EQ(VfwGetFileSizeLimit(), 0x7FFFFFFFull);
  VfwSetFileSizeLimit(old);
}

// One movie is carried through a chain of rejected calls, and the steps build on each other: after
// each refusal the same handles must still work, until a sample is finally accepted.
TEST(AviFile, CallerErrors) {
  ScratchDir dir;
  Movie m;
  std::string path = dir.file("e.avi");
  ASSERT_EQ(AVIFileOpen(&m.file, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 1;
  si.dwRate = 10;
  ASSERT_EQ(AVIFileCreateStream(m.file, &m.plain, &si), AVIERR_OK);
  AVICOMPRESSOPTIONS opt{};
  opt.fccHandler = KINRA_VFW_FOURCC('x', 'v', 'i', 'd');
  // A codec with no compressor behind it must leave comp null, so the handle can be filled by the
  // next attempt.
  EXPECT_EQ(AVIMakeCompressedStream(&m.comp, m.plain, &opt, nullptr), AVIERR_NOCOMPRESSOR);
  EXPECT_EQ(m.comp, nullptr);
  opt.fccHandler = kVfwHandlerMJPG;
  opt.dwQuality = (DWORD)ICQUALITY_DEFAULT;
  ASSERT_EQ(AVIMakeCompressedStream(&m.comp, m.plain, &opt, nullptr), AVIERR_OK);
  std::vector<uint8_t> f = Frame(8, 8, 0);
  // The format has to be set before the first sample, so this write is refused although its data
  // is complete.
  EXPECT_EQ(AVIStreamWrite(m.comp, 0, 1, f.data(), (LONG)f.size(), 0, nullptr, nullptr), AVIERR_BADFORMAT);
  // The Motion JPEG stream turns down 16-bit pixels, and below it a 24-bit picture 40000 pixels
  // wide as well.
  BITMAPINFOHEADER bad = Header(8, 8, 16);
  EXPECT_EQ(AVIStreamSetFormat(m.comp, 0, &bad, sizeof bad), AVIERR_BADFORMAT);
  BITMAPINFOHEADER huge = Header(40000, 8, 24);
  EXPECT_EQ(AVIStreamSetFormat(m.comp, 0, &huge, sizeof huge), AVIERR_BADFORMAT);
  BITMAPINFOHEADER bi = Header(8, 8, 24);
  ASSERT_EQ(AVIStreamSetFormat(m.comp, 0, &bi, sizeof bi), AVIERR_OK);
  EXPECT_EQ(AVIStreamWrite(m.comp, 1, 1, f.data(), (LONG)f.size(), 0, nullptr, nullptr), AVIERR_BADPARAM);
  // An 8 x 8 picture of 24 bits needs 8 * 24 = 192 bytes; 10 cannot hold it.
  EXPECT_EQ(AVIStreamWrite(m.comp, 0, 1, f.data(), 10, 0, nullptr, nullptr), AVIERR_CANTCOMPRESS);
  LONG wrote = 0;
  EXPECT_EQ(AVIStreamWrite(m.comp, 0, 1, f.data(), (LONG)f.size(), 0, &wrote, nullptr), AVIERR_OK);
  EXPECT_EQ(wrote, 1);
  // Once a sample has been written the format is fixed, and even setting the identical one again
  // is refused.
  EXPECT_EQ(AVIStreamSetFormat(m.comp, 0, &bi, sizeof bi), AVIERR_UNSUPPORTED);
  End(&m);

  PAVIFILE rf = nullptr;
  ASSERT_EQ(AVIFileOpen(&rf, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  EXPECT_EQ(AVIFileCreateStream(rf, &s, &si), AVIERR_READONLY);
  EXPECT_EQ(AVIFileGetStream(rf, &s, streamtypeAUDIO, 0), AVIERR_NODATA);
  AVIFileRelease(rf);
  // rf still holds the released handle at this point, so the null check after it proves that a
  // failed open overwrites the pointer.
  EXPECT_EQ(AVIFileOpen(&rf, dir.file("none.avi").c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);
  EXPECT_EQ(rf, nullptr);
  // OF_CREATE alone carries no write access, because OF_READ is zero.
  EXPECT_EQ(AVIFileOpen(&rf, dir.file("x").c_str(), OF_CREATE, nullptr), AVIERR_BADFLAGS);
}

TEST(AviFile, EightBitFramesDecodeThroughTheirColourTable) {
  ScratchDir dir;
  std::string path = dir.file("p.avi");
  Movie m;
  ASSERT_EQ(AVIFileOpen(&m.file, path.c_str(), OF_CREATE | OF_READWRITE, nullptr), AVIERR_OK);
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 1;
  si.dwRate = 4;
  ASSERT_EQ(AVIFileCreateStream(m.file, &m.plain, &si), AVIERR_OK);
  AVICOMPRESSOPTIONS opt{};
  ASSERT_EQ(AVIMakeCompressedStream(&m.comp, m.plain, &opt, nullptr), AVIERR_OK);
  // The format block is the 40-byte header followed by two colours of 4 bytes each. biClrUsed
  // tells the reader that there are two and not the 256 that 8 bits could address.
  std::vector<uint8_t> fmt(40 + 2 * 4);
  BITMAPINFOHEADER bi = Header(4, 2, 8);
  bi.biClrUsed = 2;
  std::memcpy(fmt.data(), &bi, 40);
  const uint8_t pal[8] = {10, 20, 30, 0, 200, 100, 50, 0};
  std::memcpy(fmt.data() + 40, pal, 8);
  ASSERT_EQ(AVIStreamSetFormat(m.comp, 0, fmt.data(), (LONG)fmt.size()), AVIERR_OK);
  uint8_t rows[8] = {0, 1, 1, 0, 1, 1, 1, 7};  // 7 lies outside the table: black
  ASSERT_EQ(AVIStreamWrite(m.comp, 0, 1, rows, 8, 0, nullptr, nullptr), AVIERR_OK);
  End(&m);
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  const uint8_t* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, 0));
  ASSERT_NE(dib, nullptr);
  // Table entries are blue, green, red and a spare byte, so index 0 gives 10, 20, 30 and index 1
  // gives 200, 100, 50. A row of 4 pixels is 12 bytes and needs no padding.
  const uint8_t want[24] = {10, 20, 30, 200, 100, 50, 200, 100, 50, 10, 20, 30,
                            200, 100, 50, 200, 100, 50, 200, 100, 50, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(dib + 40, want, 24));
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

// A movie as another writer lays it out: no index, 64-byte stream header.
std::string UnindexedMovie() {
  auto le = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; };
  // Built with explicit lengths, since a plain literal would end at its first zero byte. The frame
  // is 2 x 1 at 24 bits: 6 bytes of pixels and 2 of padding make the 8 stored.
  std::string bih = le(40) + le(2) + le(1) + std::string("\1\0\x18\0", 4) + le(0) + le(8) + std::string(16, '\0');
  // Sixteen fields of 4 bytes make the 64. The last four are the frame rectangle in 32-bit values:
  // 0, 0, 1, 0.
  std::string strh = "vids" + le(0) + le(0) + le(0) + le(0) + le(1) + le(5) + le(0) + le(2) + le(0) + le(500) +
                     le(0) + le(0) + le(0) + le(1) + le(0);
  std::string strl = "strl" + std::string("strh") + le(64) + strh + "strf" + le(40) + bih;
  // The flags field is among the zero bytes, so the header announces no index, and none follows
  // the frames.
  std::string avih = le(200000) + std::string(12, '\0') + le(2) + le(0) + le(1) + le(0) + le(2) + le(1) +
                     std::string(16, '\0');
  std::string hdrl = "hdrl" + std::string("avih") + le(56) + avih + "LIST" + le((uint32_t)strl.size()) + strl;
  // The JUNK chunk between the frames has an odd length of 1 and so carries a padding byte. A
  // reader must step over both to find the second frame.
  std::string movi = "movi" + std::string("00db") + le(8) + std::string("\1\2\3\0\0\0\0\0", 8) + "JUNK" + le(1) +
                     std::string("x\0", 2) +
                     "00db" + le(8) + std::string("\4\5\6\0\0\0\0\0", 8);
  std::string body = "AVI " + std::string("LIST") + le((uint32_t)hdrl.size()) + hdrl + "LIST" +
                     le((uint32_t)movi.size()) + movi;
  return "RIFF" + le((uint32_t)body.size()) + body;
}

// A movie of one 16-bit frame as other writers lay it out: its stream
// format (a header and, for masked pixels, the masks after it or inside a
// longer header) and its rows, no index.
std::string SixteenBitMovie(const std::string& strf, int w, int h, const std::string& rows) {
  auto le = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; };
  // Type, handler, flags, priority and language, initial frames, scale,
  // rate, start, length, buffer size, quality, sample size, the frame's
  // rectangle in 16-bit values.
  std::string strh = "vids" + le(0) + le(0) + le(0) + le(0) + le(1) + le(25) + le(0) + le(1) + le(0) + le(0) +
                     le(0) + le(0) + le((uint32_t)h << 16 | (uint32_t)w);
  std::string strl = "strl" + std::string("strh") + le(56) + strh + "strf" + le((uint32_t)strf.size()) + strf;
  std::string avih = le(40000) + std::string(12, '\0') + le(1) + le(0) + le(1) + le(0) + le((uint32_t)w) +
                     le((uint32_t)h) + std::string(16, '\0');
  std::string hdrl = "hdrl" + std::string("avih") + le(56) + avih + "LIST" + le((uint32_t)strl.size()) + strl;
  // No padding byte is added, so rows must have an even length; the callers pass 4 bytes.
  std::string movi = "movi" + std::string("00db") + le((uint32_t)rows.size()) + rows;
  std::string body = "AVI " + std::string("LIST") + le((uint32_t)hdrl.size()) + hdrl + "LIST" +
                     le((uint32_t)movi.size()) + movi;
  return "RIFF" + le((uint32_t)body.size()) + body;
}

// The 16-bit frames other writers store (5-5-5 plain, 5-6-5 with masks
// after a 40-byte header or inside a 56-byte one) decode to their colours:
// full levels are 255, and a 5- or 6-bit level is stretched over 0-255.
TEST(AviFile, SixteenBitFramesDecodeByTheirMasks) {
  auto le = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; };
  auto le16 = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8)}; };
  // A 2 x 1 frame: header fields after the size.
  auto header = [&](uint32_t size, uint32_t compression) {
    // These fields come to 40 bytes whatever size is stated. For a stated 56 the caller appends
    // the missing 16: three masks and a zero.
    return le(size) + le(2) + le(1) + le16(1) + le16(16) + le(compression) + le(4) + std::string(16, '\0');
  };
  const std::string masks565 = le(0xF800) + le(0x07E0) + le(0x001F);
  // Expected bytes are blue, green, red per pixel, each level widened by repeating its high bits.
  // Green 16 of 31 becomes 16 * 8 + 16 / 4 = 132, and 32 of 63 becomes 32 * 4 + 32 / 16 = 130.
  struct Case {
    const char* what;
    std::string strf;
    uint16_t pixels[2];
    uint8_t bgr[6];
  } cases[] = {
      // 5-5-5: pure red, and green 16 of 31 with blue 31.
      {"RGB555", header(40, 0), {0x7C00, 16 << 5 | 31}, {0, 0, 255, 255, 132, 0}},
      // 5-6-5: green 32 of 63 is 130, not the 5-5-5 reading's red.
      {"RGB565, masks after the header", header(40, 3) + masks565, {0xF800, 32 << 5}, {0, 0, 255, 0, 130, 0}},
      {"RGB565, masks inside a 56-byte header", header(56, 3) + masks565 + le(0), {0x001F, 0x07E0},
       {255, 0, 0, 0, 255, 0}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string path = dir.file("m16.avi");
    std::string rows = le16(c.pixels[0]) + le16(c.pixels[1]);
    WriteFileBytes(path, SixteenBitMovie(c.strf, 2, 1, rows));
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK) << c.what;
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK) << c.what;
    EXPECT_EQ(AVIStreamLength(s), 1) << c.what;
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr) << c.what;
    const uint8_t* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, 0));
    ASSERT_NE(dib, nullptr) << c.what;
    // Two pixels are 6 bytes; the 2 padding bytes that fill the row are left out of the
    // comparison.
    EXPECT_EQ(std::vector<uint8_t>(dib + 40, dib + 46), std::vector<uint8_t>(c.bgr, c.bgr + 6)) << c.what;
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    AVIFileRelease(f);
  }
  // Masks that do not fit 16-bit pixels, or missing masks: no frame reader.
  for (const std::string& strf : {header(40, 3) + le(0xF80000) + le(0x07E0) + le(0x1F), header(40, 3)}) {
    // Such a movie still opens and gives its stream. The refusal is expected only when a picture
    // is asked for.
    ScratchDir dir;
    std::string path = dir.file("bad.avi");
    WriteFileBytes(path, SixteenBitMovie(strf, 2, 1, std::string(4, '\0')));
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    // Two outcomes are accepted: no frame reader at all, or a reader that returns no picture.
    if (g) {
      EXPECT_EQ(AVIStreamGetFrame(g, 0), nullptr);
      AVIStreamGetFrameClose(g);
    }
    AVIStreamRelease(s);
    AVIFileRelease(f);
  }
}

TEST(AviFile, MovieWithoutIndexIsReadFromItsMoviList) {
  ScratchDir dir;
  std::string path = dir.file("raw.avi");
  WriteFileBytes(path, UnindexedMovie());
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(s), 2);
  AVISTREAMINFOA si{};
  AVIStreamInfo(s, &si, sizeof si);
  // Comes from the 32-bit rectangle of the 64-byte stream header. Read as 16-bit values, the same
  // bytes would give 0.
  EXPECT_EQ(si.rcFrame.right, 1);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  const uint8_t* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, 1));
  ASSERT_NE(dib, nullptr);
  // The second frame begins with 4, 5, 6, so these bytes show that the walk over the list got past
  // the JUNK chunk and its padding.
  EXPECT_EQ(dib[40], 4);
  EXPECT_EQ(dib[42], 6);
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

TEST(AviFile, HostileFilesAreRefusedOrReadSafely) {
  ScratchDir dir;
  std::string good = ReadFileBytes(WriteMovie(dir, kVfwHandlerDIB, 2));
  size_t movi = good.find("movi"), idx = good.find("idx1"), strf = good.find("strf");
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Returns a copy of the good movie with 4 bytes at the given place replaced by a little-endian
  // number; the original stays whole for the next case.
  auto patch = [&](size_t at, uint32_t v) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = (char)(v >> (8 * i));
    return b;
  };
  // Offsets count from each chunk's tag: +4 is its size and +8 its data, so strf + 8 + 4 is the
  // width, and idx + 8 + 8 and + 12 are the first entry's offset and length. The last case
  // overwrites the LIST tag that stands 8 bytes before "strl".
  std::vector<Case> cases = {
      {"empty", ""},
      {"not riff", "RIFX" + good.substr(4)},
      {"truncated", good.substr(0, good.size() - 100)},
      {"huge strf", patch(strf + 4, 0x7FFFFFF0)},
      {"idx1 points outside", patch(idx + 8 + 8, 0x7FFF0000)},
      {"idx1 size lies", patch(idx + 8 + 12, 0x7FFFFFFF)},
      {"frame chunk too big", patch(movi + 8, 0x00100000)},
      {"width huge", patch(strf + 8 + 4, 0x7FFFFFFF)},
      {"zero streams", patch(good.find("strl") - 8, 4)},
  };
  for (const Case& c : cases) {
    std::string path = dir.file("bad.avi");
    WriteFileBytes(path, c.bytes);
    PAVIFILE f = nullptr;
    // Either outcome passes. A refused file must leave the handle null; one that opens is read
    // further below.
    if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) {
      EXPECT_EQ(f, nullptr) << c.name;
      continue;
    }
    PAVISTREAM s = nullptr;
    if (AVIFileGetStream(f, &s, 0, 0) == AVIERR_OK) {
      LONG n = AVIStreamLength(s);
      EXPECT_LE(n, 2) << c.name;
      PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
      // The result is ignored, as a null frame is acceptable here. What counts is that decoding
      // each sample returns at all.
      for (LONG k = 0; k < n && g; ++k) AVIStreamGetFrame(g, k);
      if (g) AVIStreamGetFrameClose(g);
      AVIStreamRelease(s);
    }
    AVIFileRelease(f);
  }
}

}  // namespace

// ---- movies another program wrote ------------------------------------------

namespace {

const char kFfmpeg[] = "/usr/bin/ffmpeg";

// The command goes through the shell, so callers must pass text that is already fit for it, with
// quotes around a filter holding special characters. Only exit code 0 counts as success.
bool RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Frame 0 of a movie through the library, as top-first RGB rows (no padding).
bool OurFrame(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  PAVIFILE f = nullptr;
  if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return false;
  PAVISTREAM s = nullptr;
  bool ok = false;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    if (PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr)) {
      if (const uint8_t* d = static_cast<const uint8_t*>(AVIStreamGetFrame(g, 0))) {
        BITMAPINFOHEADER bi;
        // Copied out rather than read through a cast pointer, which avoids relying on the block's
        // alignment.
        std::memcpy(&bi, d, sizeof bi);
        *w = bi.biWidth;
        *h = bi.biHeight;
        const size_t stride = (size_t)((*w * 24 + 31) / 32) * 4;
        rgb->resize((size_t)*w * *h * 3);
        for (int y = 0; y < *h; ++y) {
          // DIB rows are stored bottom first, so output row 0 comes from stored row h - 1. The
          // index 2 - c below turns blue, green, red into red, green, blue, and the row padding is
          // dropped.
          const uint8_t* row = d + 40 + (size_t)(*h - 1 - y) * stride;
          for (int x = 0; x < *w; ++x)
            for (int c = 0; c < 3; ++c) (*rgb)[((size_t)y * *w + x) * 3 + c] = row[x * 3 + 2 - c];
        }
        ok = true;
      }
      AVIStreamGetFrameClose(g);
    }
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return ok;
}

// Frame 0 of a movie as the other program decodes it to RGB.
std::vector<uint8_t> TheirFrame(const ScratchDir& dir, const std::string& path) {
  std::string out = dir.file("their.rgb");
  // A failed run gives an empty vector, which callers catch by comparing sizes before they index
  // into it.
  if (!RunQuiet(std::string(kFfmpeg) + " -y -i " + path + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + out)) return {};
  std::string b = ReadFileBytes(out);
  return std::vector<uint8_t>(b.begin(), b.end());
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
  // Identical pictures would divide by zero, so they get 99, above every threshold used here.
  // Otherwise a mean squared error of 1 gives about 48.1, and reaching 50 needs one of about 0.65
  // or less. Both vectors must have the same length.
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * (double)a.size() / se);
}

}  // namespace

// libjpeg's own decode of one JPEG sample, chroma widened by repetition, as
// top-first RGB rows.
std::vector<uint8_t> LibjpegFrame(const std::vector<uint8_t>& sample) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  // The error handler must be in place before the decompressor is created. libjpeg's standard one
  // ends the process on a fatal error, so the sample has to be a complete JPEG.
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, sample.data(), (unsigned long)sample.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  // Switching off the smoothing makes libjpeg repeat chroma samples. Both settings must come after
  // jpeg_read_header, which fills in the defaults, and before decompression starts.
  d.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> rgb((size_t)d.output_width * d.output_height * 3);
  while (d.output_scanline < d.output_height) {
    // output_scanline advances with each line read, so it also serves as the index of the row to
    // fill next.
    JSAMPROW row = rgb.data() + (size_t)d.output_scanline * d.output_width * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rgb;
}

std::vector<uint8_t> FirstSample(const std::string& path) {
  PAVIFILE f = nullptr;
  std::vector<uint8_t> raw;
  if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return raw;
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    LONG bytes = 0;
    // Asks for the size first, then reads. Any failure returns an empty vector.
    if (AVIStreamRead(s, 0, 1, nullptr, 0, &bytes, nullptr) == AVIERR_OK) {
      raw.resize((size_t)bytes);
      if (AVIStreamRead(s, 0, 1, raw.data(), bytes, nullptr, nullptr) != AVIERR_OK) raw.clear();
    }
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return raw;
}

// Motion JPEG movies as the other program writes them (4:2:0, 4:2:2 and
// 4:4:4, coarse and fine quantisers, odd sizes): the frames are libjpeg's
// decode of the sample exactly, within a level or so of the other program's
// own decode, and close to the picture that went in.
TEST(AviFileFromOtherPrograms, MotionJpegFramesDecodeAsTheWriterMeantThem) {
  if (access(kFfmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup)";
  struct Case {
    const char* source;  // a lavfi source
    const char* pixFmt;
    int q;
  } cases[] = {
      {"testsrc2=s=320x240", "yuvj420p", 2},
      {"testsrc2=s=321x243", "yuvj420p", 31},
      {"testsrc=s=1280x720", "yuvj422p", 8},
      {"smptebars=s=333x199", "yuvj444p", 4},
      {"testsrc2=s=641x479", "yuvj422p", 16},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string path = dir.file("m.avi");
    std::string source = dir.file("source.rgb");
    ASSERT_TRUE(RunQuiet(std::string(kFfmpeg) + " -y -f lavfi -i " + c.source + " -frames:v 1 -pix_fmt " + c.pixFmt +
                         " -c:v mjpeg -q:v " + std::to_string(c.q) + " " + path))
        << c.source;
    // Renders the same source again without compression, as the reference for the quality checks
    // below.
    ASSERT_TRUE(RunQuiet(std::string(kFfmpeg) + " -y -f lavfi -i " + c.source +
                         " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + source));
    std::string sb = ReadFileBytes(source);
    std::vector<uint8_t> original(sb.begin(), sb.end());
    int w = 0, h = 0;
    std::vector<uint8_t> ours;
    ASSERT_TRUE(OurFrame(path, &w, &h, &ours)) << c.source;
    // Has to match to the last bit, so the library's decoder and LibjpegFrame must go on widening
    // chroma in the same way.
    EXPECT_EQ(ours, LibjpegFrame(FirstSample(path))) << c.source;
    std::vector<uint8_t> theirs = TheirFrame(dir, path);
    // Also stops the test when ffmpeg's decode failed and came back empty, before the loop indexes
    // both pictures.
    ASSERT_EQ(theirs.size(), ours.size()) << c.source;
    ASSERT_EQ(original.size(), ours.size()) << c.source;
    size_t close = 0;
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      int d = std::abs((int)ours[i] - (int)theirs[i]);
      worst = std::max(worst, d);
      close += d <= 1;
    }
    EXPECT_GE(Psnr(ours, theirs), 50) << c.source << " " << c.pixFmt;
    EXPECT_GE((double)close / ours.size(), 0.98) << c.source << " " << c.pixFmt;
    EXPECT_LE(worst, 4) << c.source << " " << c.pixFmt;
    // A higher q means coarser quantising, so only the rows with 2 and 4 are held to a fixed
    // closeness to the source. The rest are judged by the next check, which allows at most 0.5 dB
    // less than ffmpeg's own decode.
    if (c.q <= 4) EXPECT_GE(Psnr(ours, original), 40) << c.source << " " << c.pixFmt;
    EXPECT_GE(Psnr(ours, original), Psnr(theirs, original) - 0.5) << c.source << " " << c.pixFmt;
  }
}

// A red/green edge on a chroma block's border comes back as pure red then
// pure green: no orange or lime column between them.
TEST(AviFileFromOtherPrograms, MotionJpegColourEdgeHasNoFringe) {
  if (access(kFfmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup)";
  ScratchDir dir;
  std::string path = dir.file("edge.avi");
  // The filter takes red for columns below 32 and green from there on. With 4:2:0 each chroma
  // sample covers two columns, and 32 is a multiple of 16, so no sample or block holds both
  // colours.
  ASSERT_TRUE(RunQuiet(std::string(kFfmpeg) +
                       " -y -f lavfi -i \"color=red:s=64x32,format=rgb24[a];color=0x00ff00:s=64x32,format=rgb24[b];"
                       "[a][b]blend=all_expr='if(lt(X,32),A,B)'\" -frames:v 1 -pix_fmt yuvj420p -c:v mjpeg -q:v 2 " +
                       path));
  int w = 0, h = 0;
  std::vector<uint8_t> ours;
  ASSERT_TRUE(OurFrame(path, &w, &h, &ours));
  ASSERT_EQ(w, 64);
  // Looks at six columns on each side of the edge, 26 to 31 and 32 to 37. Smoothed chroma would
  // mix the two colours next to the edge; the tolerance of 5 leaves room for JPEG rounding.
  for (int y = 0; y < h; ++y)
    for (int x = 26; x < 38; ++x) {
      const uint8_t* p = &ours[((size_t)y * w + x) * 3];
      if (x < 32) {
        EXPECT_GE(p[0], 250) << x << "," << y;
        EXPECT_LE(std::max(p[1], p[2]), 5) << x << "," << y;
      } else {
        EXPECT_GE(p[1], 250) << x << "," << y;
        EXPECT_LE(std::max(p[0], p[2]), 5) << x << "," << y;
      }
    }
}

// 16-bit 5-5-5 frames widen each channel by repeating its high bits, which
// gives exactly the other program's 24-bit picture.
TEST(AviFileFromOtherPrograms, Rgb555FramesExpandExactly) {
  if (access(kFfmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup)";
  ScratchDir dir;
  std::string path = dir.file("555.avi");
  ASSERT_TRUE(RunQuiet(std::string(kFfmpeg) + " -y -f lavfi -i testsrc2=s=96x60 -frames:v 1 -pix_fmt rgb555le " +
                       "-c:v rawvideo " + path));
  int w = 0, h = 0;
  std::vector<uint8_t> ours;
  ASSERT_TRUE(OurFrame(path, &w, &h, &ours));
  EXPECT_EQ(w, 96);
  std::vector<uint8_t> theirs = TheirFrame(dir, path);
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_EQ(ours, theirs);
  // Full white stays 255 and the levels between are all reached.
  bool sawWhite = false;
  // A full 5-bit level of 31 becomes 31 * 8 + 31 / 4 = 255 when its high bits are repeated; a
  // plain shift would stop at 248 and no byte would reach 255.
  for (uint8_t v : ours) sawWhite |= v == 255;
  EXPECT_TRUE(sawWhite);
}
