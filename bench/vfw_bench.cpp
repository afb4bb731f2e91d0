// Movie writing: 100 frames of 640 x 480, 24 bits, through the AVI file
// library with the uncompressed and the Motion JPEG codec, beside a plain
// memcpy of the same bytes.  Frames per second in the "fps" counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/vfw/vfw.h"

namespace {

constexpr int kW = 640, kH = 480, kFrames = 100;

// Four differing images stand for the 100 frames, about 3.7 MB instead of 92 MB. A row is 640 * 3
// = 1,920 bytes, a multiple of four, so the DIB layout needs no padding.
std::vector<std::vector<uint8_t>> Frames() {
  std::vector<std::vector<uint8_t>> frames(4, std::vector<uint8_t>((size_t)kW * kH * 3));
  for (size_t k = 0; k < frames.size(); ++k)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = &frames[k][((size_t)y * kW + x) * 3];
        // The casts wrap modulo 256: x = 639 with k = 3 gives 663, stored as 151. The terms in k
        // make the four images differ.
        p[0] = (uint8_t)(x + k * 8), p[1] = (uint8_t)(y * 2), p[2] = (uint8_t)((x ^ y) + k);
      }
  return frames;
}

// One iteration makes a whole movie, so opening the file, setting up the codec and closing are
// timed along with the writes.
void WriteMovie(benchmark::State& state, DWORD codec) {
  auto frames = Frames();
  // The process id keeps two runs at the same time from writing one file.
  std::string path = "/tmp/kinra-bench-vfw-" + std::to_string(getpid()) + ".avi";
  for (auto _ : state) {
    PAVIFILE f = nullptr;
    PAVISTREAM s = nullptr, c = nullptr;
    AVIFileOpen(&f, path.c_str(), OF_CREATE | OF_WRITE, nullptr);
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    si.dwScale = 100;
    // 1500 / 100 gives 15 frames a second.
    si.dwRate = 1500;
    AVIFileCreateStream(f, &s, &si);
    AVICOMPRESSOPTIONS o{};
    o.fccHandler = codec;
    o.dwQuality = (DWORD)ICQUALITY_DEFAULT;
    AVIMakeCompressedStream(&c, s, &o, nullptr);
    BITMAPINFOHEADER bi{40, kW, kH, 1, 24, 0, 0, 0, 0, 0, 0};
    // The compressed stream needs its input format before the first frame is written.
    AVIStreamSetFormat(c, 0, &bi, 40);
    for (int k = 0; k < kFrames; ++k) {
      auto& fr = frames[(size_t)k % frames.size()];
      if (AVIStreamWrite(c, k, 1, fr.data(), (LONG)fr.size(), 0, nullptr, nullptr) != AVIERR_OK)
        state.SkipWithError("write failed");
    }
    // The compressed stream goes before the stream it wraps, and the file last, since its final
    // release completes the movie.
    AVIStreamRelease(c);
    AVIStreamRelease(s);
    AVIFileRelease(f);
  }
  unlink(path.c_str());
  state.counters["fps"] = benchmark::Counter((double)kFrames * state.iterations(), benchmark::Counter::kIsRate);
  // This counts uncompressed input, 92,160,000 bytes an iteration, also for Motion JPEG, so the
  // rates compare directly.
  state.SetBytesProcessed((int64_t)state.iterations() * kFrames * kW * kH * 3);
}

void BM_WriteUncompressed100Frames640x480(benchmark::State& state) { WriteMovie(state, kVfwHandlerDIB); }
void BM_WriteMotionJpeg100Frames640x480(benchmark::State& state) { WriteMovie(state, kVfwHandlerMJPG); }

void BM_Memcpy100Frames640x480(benchmark::State& state) {
  auto frames = Frames();
  std::vector<uint8_t> out(frames[0].size());
  for (auto _ : state) {
    for (int k = 0; k < kFrames; ++k) {
      auto& fr = frames[(size_t)k % frames.size()];
      std::memcpy(out.data(), fr.data(), fr.size());
      // Makes the compiler treat the copied bytes as used, so that it can't drop the copies.
      benchmark::ClobberMemory();
    }
  }
  state.counters["fps"] = benchmark::Counter((double)kFrames * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed((int64_t)state.iterations() * kFrames * kW * kH * 3);
}

BENCHMARK(BM_WriteUncompressed100Frames640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMotionJpeg100Frames640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy100Frames640x480)->Unit(benchmark::kMillisecond);

}  // namespace
