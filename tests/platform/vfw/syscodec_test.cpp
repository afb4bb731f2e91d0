// The system's codecs (libavcodec): every encoder of the compressor list
// writes a movie that ffprobe and ffmpeg read with the right codec, frame
// count, size and rate, whose frames match what was written (lossless ones
// exactly), and that the library's own reader reads frame by frame in any
// order; movies ffmpeg makes (with B-frames) read the same; a codec the
// machine lacks is named.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vfw/codecs.h"
#include "platform/vfw/vfw.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

constexpr int kW = 64, kH = 48, kFrames = 12, kKeyEvery = 5;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A smooth moving pattern, bottom-up 24-bit rows (the stride is 192).
std::vector<uint8_t> Frame(int k) {
  std::vector<uint8_t> rows((size_t)kW * 3 * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &rows[((size_t)y * kW + x) * 3];
      p[0] = (uint8_t)(x * 3 + k * 6);
      p[1] = (uint8_t)(y * 4 + 20);
      p[2] = (uint8_t)(100 + k * 8 + (x + y) / 2);
    }
  return rows;
}

// Top-down packed rows (as ffmpeg's rawvideo bgr24 gives them) of frame k.
std::vector<uint8_t> TopDown(const std::vector<uint8_t>& bottomUp) {
  std::vector<uint8_t> t(bottomUp.size());
  const size_t row = (size_t)kW * 3;
  for (int y = 0; y < kH; ++y) std::memcpy(&t[(size_t)y * row], &bottomUp[(size_t)(kH - 1 - y) * row], row);
  return t;
}

double MeanAbs(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += std::abs((int)a[i] - (int)b[i]);
  return sum / (double)n;
}

void WriteMovie(const std::string& path, DWORD handler, DWORD quality = 9000, int shift = 0) {
  PAVIFILE file = nullptr;
  PAVISTREAM plain = nullptr, comp = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_READWRITE, nullptr), AVIERR_OK);
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 1;
  si.dwRate = 15;
  si.rcFrame = {0, 0, kW - 1, kH - 1};
  ASSERT_EQ(AVIFileCreateStream(file, &plain, &si), AVIERR_OK);
  AVICOMPRESSOPTIONS opt{};
  opt.fccType = streamtypeVIDEO;
  opt.fccHandler = handler;
  opt.dwQuality = quality;
  opt.dwKeyFrameEvery = kKeyEvery;
  opt.dwBytesPerSecond = 300;
  opt.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE;
  ASSERT_EQ(AVIMakeCompressedStream(&comp, plain, &opt, nullptr), AVIERR_OK);
  BITMAPINFOHEADER bi{};
  bi.biSize = 40;
  bi.biWidth = kW;
  bi.biHeight = kH;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  ASSERT_EQ(AVIStreamSetFormat(comp, 0, &bi, sizeof bi), AVIERR_OK);
  for (int k = 0; k < kFrames; ++k) {
    std::vector<uint8_t> f = Frame(k + shift);
    ASSERT_EQ(AVIStreamWrite(comp, k, 1, f.data(), (LONG)f.size(), 0, nullptr, nullptr), AVIERR_OK);
  }
  AVIStreamRelease(comp);
  AVIStreamRelease(plain);
  AVIFileRelease(file);
}

std::map<std::string, std::string> Probe(const std::string& path) {
  std::map<std::string, std::string> m;
  std::string out = Shell("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                        "stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames,has_b_frames "
                        "-of default=nw=1 '" + path + "'");
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    size_t eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  return m;
}

// ffmpeg's decode of every frame, top-down bgr24.
std::string FfmpegFrames(const std::string& path) {
  return Shell("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 -");
}

int KeyPackets(const std::string& path) {
  std::string out = Shell("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" + path + "'");
  int keys = 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == 'K' && (i == 0 || out[i - 1] == '\n')) ++keys;
  return keys;
}

// Our reader's frame k as bottom-up rows.
std::vector<uint8_t> OurFrame(PGETFRAME g, LONG k) {
  auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
  if (!dib) return {};
  return std::vector<uint8_t>(dib + 40, dib + 40 + (size_t)kW * 3 * kH);
}

struct Expect {
  DWORD handler;
  const char* codecName;  // as ffprobe names it
};
// A build without FFmpeg's libraries offers the library's own two codecs
// alone: these tests have nothing to read or write there.
bool SystemCodecsBuilt() { return vfw::CompressorList().size() > 2; }
#define SKIP_WITHOUT_SYSTEM_CODECS() \
  if (!SystemCodecsBuilt()) GTEST_SKIP() << "built without libavcodec"

const Expect kExpected[] = {
    {KINRA_VFW_FOURCC('H', '2', '6', '4'), "h264"},
    {KINRA_VFW_FOURCC('F', 'M', 'P', '4'), "mpeg4"},
    {KINRA_VFW_FOURCC('F', 'F', 'V', '1'), "ffv1"},
    {KINRA_VFW_FOURCC('H', 'F', 'Y', 'U'), "huffyuv"},
};

// This machine's libavcodec (Debian's, as scripts/setup installs it) has
// all four encoders: the list offers each, after the library's own two.
TEST(SystemCodecs, TheListOffersTheMachinesEncoders) {
  const auto& list = vfw::CompressorList();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].handler, kVfwHandlerDIB);
  EXPECT_STREQ(list[0].name, "Full Frames (Uncompressed)");
  EXPECT_EQ(list[1].handler, kVfwHandlerMJPG);
  SKIP_WITHOUT_SYSTEM_CODECS();
  for (const Expect& e : kExpected) EXPECT_NE(vfw::FindCompressor(e.handler), nullptr) << e.codecName;
  DWORD handler = 0;
  char name[64];
  for (int i = 0; i < (int)list.size(); ++i) {
    ASSERT_TRUE(VfwCompressorAt(i, &handler, name, sizeof name));
    EXPECT_EQ(handler, list[(size_t)i].handler);
  }
  EXPECT_FALSE(VfwCompressorAt((int)list.size(), &handler, name, sizeof name));
}

class EachCodec : public ::testing::TestWithParam<Expect> {};

TEST_P(EachCodec, FfmpegAndOurReaderReadWhatWasWritten) {
  SKIP_WITHOUT_SYSTEM_CODECS();
  const Expect e = GetParam();
  const vfw::CompressorEntry* entry = vfw::FindCompressor(e.handler);
  ASSERT_NE(entry, nullptr);
  ScratchDir dir;
  const std::string path = dir.file("m.avi");
  WriteMovie(path, e.handler);
  if (HasFatalFailure()) return;

  auto probe = Probe(path);
  EXPECT_EQ(probe["codec_name"], e.codecName);
  EXPECT_EQ(probe["width"], std::to_string(kW));
  EXPECT_EQ(probe["height"], std::to_string(kH));
  EXPECT_EQ(probe["r_frame_rate"], "15/1");
  EXPECT_EQ(probe["nb_read_frames"], std::to_string(kFrames));
  EXPECT_EQ(probe["has_b_frames"], "0");
  // Key frames: every frame for an intra codec, else every kKeyEvery-th.
  EXPECT_EQ(KeyPackets(path), (entry->takes & vfw::kTakesKeyFrames) ? (kFrames + kKeyEvery - 1) / kKeyEvery : kFrames);

  const std::string decoded = FfmpegFrames(path);
  const size_t frameBytes = (size_t)kW * 3 * kH;
  ASSERT_EQ(decoded.size(), frameBytes * kFrames);
  const bool lossless = (entry->takes & vfw::kLossless) != 0;
  for (int k = 0; k < kFrames; ++k) {
    const std::vector<uint8_t> want = TopDown(Frame(k));
    const auto* got = reinterpret_cast<const uint8_t*>(decoded.data() + frameBytes * k);
    if (lossless)
      EXPECT_EQ(std::memcmp(got, want.data(), frameBytes), 0) << "frame " << k;
    else
      EXPECT_LT(MeanAbs(got, want.data(), frameBytes), 4.0) << "frame " << k;
  }

  // Our reader: in order, then out of order (from the key frame before).
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &s, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(s), kFrames);
  EXPECT_TRUE(VfwStreamCanDecode(s));
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  std::vector<std::vector<uint8_t>> inOrder;
  for (int k = 0; k < kFrames; ++k) {
    inOrder.push_back(OurFrame(g, k));
    ASSERT_EQ(inOrder.back().size(), frameBytes) << "frame " << k;
    const std::vector<uint8_t> want = Frame(k);
    if (lossless)
      EXPECT_EQ(inOrder.back(), want) << "frame " << k;
    else
      EXPECT_LT(MeanAbs(inOrder.back().data(), want.data(), frameBytes), 4.0) << "frame " << k;
  }
  for (LONG k : {11, 3, 7, 2, 2, 8, 0, 11}) EXPECT_EQ(OurFrame(g, k), inOrder[(size_t)k]) << "frame " << k;
  EXPECT_EQ(AVIStreamGetFrame(g, kFrames), nullptr);
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
  AVIFileRelease(file);
}

INSTANTIATE_TEST_SUITE_P(SystemCodecs, EachCodec, ::testing::ValuesIn(kExpected),
                         [](const ::testing::TestParamInfo<Expect>& i) { return std::string(i.param.codecName); });

// The quality value moves each lossy encoder's own setting: a lower
// quality makes a smaller file.
TEST(SystemCodecs, LowerQualityMakesSmallerMovies) {
  SKIP_WITHOUT_SYSTEM_CODECS();
  for (const Expect& e : {kExpected[0], kExpected[1]}) {
    ScratchDir dir;
    WriteMovie(dir.file("hi.avi"), e.handler, 10000);
    WriteMovie(dir.file("lo.avi"), e.handler, 1000);
    EXPECT_LT(ReadFileBytes(dir.file("lo.avi")).size(), ReadFileBytes(dir.file("hi.avi")).size()) << e.codecName;
  }
}

// Movies other programs make: ffmpeg's H.264 and MPEG-4 with B-frames
// (frames stored out of display order) and key frames every 6 frames.
// Our frames, in order and out of it, are ffmpeg's frames.
TEST(SystemCodecs, MoviesFfmpegMadeReadAsFfmpegReadsThem) {
  SKIP_WITHOUT_SYSTEM_CODECS();
  struct Case {
    const char* args;
  } cases[] = {{"-c:v libx264 -bf 2 -g 6 -pix_fmt yuv420p"},
               {"-c:v mpeg4 -bf 2 -g 6 -q:v 3"},
               {"-c:v libx264 -bf 0 -g 4 -pix_fmt yuv444p"},
               {"-c:v msmpeg4 -g 5 -q:v 3"}};
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string path = dir.file("in.avi");
    Shell(std::string("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 14 ") + c.args + " -y '" +
        path + "'");
    const std::string decoded = FfmpegFrames(path);
    const size_t frameBytes = (size_t)kW * 3 * kH;
    ASSERT_EQ(decoded.size(), frameBytes * 14) << c.args;
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK) << c.args;
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &s, streamtypeVIDEO, 0), AVIERR_OK);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr) << c.args;
    for (LONG k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 9, 2, 13, 6, 0}) {
      const std::vector<uint8_t> ours = OurFrame(g, k);
      ASSERT_EQ(ours.size(), frameBytes) << c.args << " frame " << k;
      const std::vector<uint8_t> top = TopDown(ours);
      EXPECT_LT(MeanAbs(top.data(), reinterpret_cast<const uint8_t*>(decoded.data()) + frameBytes * k, frameBytes),
                2.0)
          << c.args << " frame " << k;
    }
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    AVIFileRelease(file);
  }
}

// Frames of 16 bits (5-5-5, the "thousands of colours" renders) go to every
// system encoder too: a solid colour comes back within the 5-bit step.
TEST(SystemCodecs, SixteenBitFramesAreWrittenByEveryEncoder) {
  SKIP_WITHOUT_SYSTEM_CODECS();
  for (const Expect& e : kExpected) {
    ScratchDir dir;
    const std::string path = dir.file("m16.avi");
    PAVIFILE file = nullptr;
    PAVISTREAM plain = nullptr, comp = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_READWRITE, nullptr), AVIERR_OK);
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = 10;
    ASSERT_EQ(AVIFileCreateStream(file, &plain, &si), AVIERR_OK);
    AVICOMPRESSOPTIONS opt{};
    opt.fccHandler = e.handler;
    opt.dwQuality = 9000;
    ASSERT_EQ(AVIMakeCompressedStream(&comp, plain, &opt, nullptr), AVIERR_OK);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = kW;
    bi.biHeight = kH;
    bi.biPlanes = 1;
    bi.biBitCount = 16;
    ASSERT_EQ(AVIStreamSetFormat(comp, 0, &bi, sizeof bi), AVIERR_OK) << e.codecName;
    // Red 31, green 16, blue 4 of 31.
    const uint16_t pixel = (uint16_t)(31 << 10 | 16 << 5 | 4);
    std::vector<uint8_t> rows((size_t)kW * 2 * kH);
    for (size_t i = 0; i < rows.size(); i += 2) {
      rows[i] = (uint8_t)(pixel & 0xFF);
      rows[i + 1] = (uint8_t)(pixel >> 8);
    }
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(AVIStreamWrite(comp, k, 1, rows.data(), (LONG)rows.size(), 0, nullptr, nullptr), AVIERR_OK);
    AVIStreamRelease(comp);
    AVIStreamRelease(plain);
    AVIFileRelease(file);
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &s, streamtypeVIDEO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(s), 3);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    const std::vector<uint8_t> got = OurFrame(g, 2);
    ASSERT_FALSE(got.empty());
    const uint8_t* mid = &got[((size_t)(kH / 2) * kW + kW / 2) * 3];
    EXPECT_NEAR(mid[2], 255, 10) << e.codecName;
    EXPECT_NEAR(mid[1], 16 * 255 / 31, 10) << e.codecName;
    EXPECT_NEAR(mid[0], 4 * 255 / 31, 10) << e.codecName;
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    AVIFileRelease(file);
  }
}

// Frame k of the movie at `path`, the file opened and closed around it (as
// a movie backdrop reads its movie for each rendered frame).
std::vector<uint8_t> FrameOpenedAlone(const std::string& path, LONG k) {
  std::vector<uint8_t> rows;
  PAVIFILE file = nullptr;
  if (AVIFileOpen(&file, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return rows;
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(file, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    if (PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr)) {
      rows = OurFrame(g, k);
      AVIStreamGetFrameClose(g);
    }
    AVIStreamRelease(s);
  }
  AVIFileRelease(file);
  return rows;
}

// Reading a movie by opening it for each frame gives the frames a single
// opening gives, in any order; the decoder kept between openings is not
// used for a file written again in the meantime.
TEST(SystemCodecs, FramesReadByOpeningsOfTheirOwnAreTheFrames) {
  SKIP_WITHOUT_SYSTEM_CODECS();
  ScratchDir dir;
  const std::string path = dir.file("m.avi");
  const DWORD h264 = KINRA_VFW_FOURCC('H', '2', '6', '4');
  WriteMovie(path, h264);
  std::vector<std::vector<uint8_t>> inOrder;
  for (LONG k = 0; k < kFrames; ++k) inOrder.push_back(FrameOpenedAlone(path, k));
  for (LONG k = 0; k < kFrames; ++k) {
    ASSERT_EQ(inOrder[(size_t)k].size(), (size_t)kW * 3 * kH);
    EXPECT_LT(MeanAbs(inOrder[(size_t)k].data(), Frame(k).data(), inOrder[(size_t)k].size()), 4.0) << k;
  }
  for (LONG k : {3, 3, 9, 1, 11, 0}) EXPECT_EQ(FrameOpenedAlone(path, k), inOrder[(size_t)k]) << k;
  // Written again with other frames (the same codec, size and format).
  EXPECT_EQ(FrameOpenedAlone(path, 6), inOrder[6]);
  WriteMovie(path, h264, 9000, 20);
  const std::vector<uint8_t> again = FrameOpenedAlone(path, 7);
  ASSERT_EQ(again.size(), (size_t)kW * 3 * kH);
  EXPECT_LT(MeanAbs(again.data(), Frame(27).data(), again.size()), 4.0);
  EXPECT_GT(MeanAbs(again.data(), inOrder[7].data(), again.size()), 10.0);
}

// A codec no decoder takes is named: the stream opens, its frames don't,
// and the name says which codec it is.
TEST(SystemCodecs, AMissingCodecIsNamed) {
  SKIP_WITHOUT_SYSTEM_CODECS();
  ScratchDir dir;
  const std::string path = dir.file("m.avi");
  WriteMovie(path, KINRA_VFW_FOURCC('H', '2', '6', '4'));
  std::string bytes = ReadFileBytes(path);
  // The stored format's compression and the stream header's handler.
  for (size_t at = 0; (at = bytes.find("H264", at)) != std::string::npos; at += 4) bytes.replace(at, 4, "QQZZ");
  WriteFileBytes(path, bytes);
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &s, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_FALSE(VfwStreamCanDecode(s));
  EXPECT_EQ(AVIStreamGetFrameOpen(s, nullptr), nullptr);
  char name[128] = "";
  ASSERT_TRUE(VfwStreamCodecName(s, name, sizeof name));
  EXPECT_STREQ(name, "QQZZ");
  AVIStreamRelease(s);
  AVIFileRelease(file);
  char missing[128] = "";
  EXPECT_TRUE(VfwMovieMissingCodec(path.c_str(), missing, sizeof missing));
  EXPECT_STREQ(missing, "QQZZ");

  WriteMovie(path, KINRA_VFW_FOURCC('F', 'F', 'V', '1'));
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  ASSERT_EQ(AVIFileGetStream(file, &s, streamtypeVIDEO, 0), AVIERR_OK);
  ASSERT_TRUE(VfwStreamCodecName(s, name, sizeof name));
  EXPECT_NE(std::string(name).find("(FFV1)"), std::string::npos) << name;
  EXPECT_NE(std::string(name).find("FFmpeg video codec #1"), std::string::npos) << name;
  EXPECT_FALSE(VfwMovieMissingCodec(path.c_str(), missing, sizeof missing));
  AVIStreamRelease(s);
  AVIFileRelease(file);
}

}  // namespace
