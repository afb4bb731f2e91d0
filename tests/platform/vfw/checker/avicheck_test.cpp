// Our movies pass the independent checker (tests/tools/avicheck.py), which
// walks the file, seeks through the index and decodes a frame itself.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vfw/vfw.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// Writes small 16-frame movies through the AVIFile calls and hands them to a separate Python
// reader, whose exit status is the verdict. Rows makes the pixels both for the movie and for the
// raw frame the reader compares against, so the two sides agree byte for byte. Each test first
// asks whether python3 runs and is skipped otherwise, since a missing interpreter would look like
// a rejection.
bool HavePython() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

int Check(const std::string& args) {
  std::string cmd = "python3 " KINRA_SOURCE_DIR "/tests/tools/avicheck.py " + args + " >/dev/null";
  return std::system(cmd.c_str());
}

std::vector<uint8_t> Rows(int w, int h, int k) {
  // DIB rows are padded to a multiple of 4 bytes: width 5 gives 15, rounded up to 16, while 320
  // gives 960 with no padding.
  int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> r((size_t)stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      r[(size_t)y * stride + x * 3 + 0] = (uint8_t)(x ^ k);
      r[(size_t)y * stride + x * 3 + 1] = (uint8_t)(y + k);
      // k * 13 stays below 256 up to frame 15 (195), so every frame differs: 117 in frame 9, 104
      // in frame 8.
      r[(size_t)y * stride + x * 3 + 2] = (uint8_t)(k * 13);
    }
  return r;
}

// 16 frames of 320 x 240 at 15 frames per second (rate 1500, scale 100).
std::string Movie(const ScratchDir& dir, DWORD codec) {
  std::string path = dir.file(codec == kVfwHandlerDIB ? "dib.avi" : "mjpg.avi");
  PAVIFILE f = nullptr;
  PAVISTREAM s = nullptr, c = nullptr;
  // EXPECT, not ASSERT, because ASSERT's bare return does not compile in a function that returns a
  // string.
  EXPECT_EQ(AVIFileOpen(&f, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 100;
  si.dwRate = 1500;
  EXPECT_EQ(AVIFileCreateStream(f, &s, &si), AVIERR_OK);
  AVICOMPRESSOPTIONS opt{};
  opt.fccHandler = codec;
  EXPECT_EQ(AVIMakeCompressedStream(&c, s, &opt, nullptr), AVIERR_OK);
  BITMAPINFOHEADER bi{40, 320, 240, 1, 24, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(AVIStreamSetFormat(c, 0, &bi, 40), AVIERR_OK);
  for (int k = 0; k < 16; ++k) {
    std::vector<uint8_t> r = Rows(320, 240, k);
    EXPECT_EQ(AVIStreamWrite(c, k, 1, r.data(), (LONG)r.size(), 0, nullptr, nullptr), AVIERR_OK);
  }
  AVIStreamRelease(c);
  AVIStreamRelease(s);
  AVIFileRelease(f);
  return path;
}

TEST(AviCheck, IndependentReaderOpensSeeksAndDecodes) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  std::string path = Movie(dir, kVfwHandlerDIB);
  std::string raw = dir.file("frame9.raw");
  std::vector<uint8_t> r = Rows(320, 240, 9);
  WriteFileBytes(raw, std::string(r.begin(), r.end()));
  std::string common = path + " --frames 16 --rate 1500 --scale 100 --width 320 --height 240 --require-index";
  EXPECT_EQ(Check(common + " --frame 9 --raw " + raw), 0);
  // The checker does look: another frame's rows do not match.
  EXPECT_NE(Check(common + " --frame 8 --raw " + raw), 0);
  EXPECT_NE(Check(path + " --frames 15"), 0);
  EXPECT_EQ(Check(Movie(dir, kVfwHandlerMJPG) + " --frames 16 --rate 1500 --require-index"), 0);
}

TEST(AviCheck, CheckerRejectsABrokenIndex) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  std::string path = Movie(dir, kVfwHandlerDIB);
  std::string b = ReadFileBytes(path);
  size_t idx = b.rfind("idx1");
  ASSERT_NE(idx, std::string::npos);
  // Skips the 8-byte chunk header, the first 16-byte entry, then the second's id and flags; the
  // flip moves the offset by 16 bytes.
  b[idx + 8 + 16 + 8] ^= 0x10;  // the second entry's offset
  WriteFileBytes(path, b);
  EXPECT_NE(Check(path), 0);
}

}  // namespace
