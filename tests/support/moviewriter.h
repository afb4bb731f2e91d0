// Writes a small test movie through the AVI file library: one video stream
// of 24-bit frames given as their bottom-up row bytes.  Header-only: the
// tests that include it link the AVI library already.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vfw/vfw.h"

namespace testsupport {

// The movie at path: frames of width x height at rate frames a second, each
// written with the sample flags `flags`; handler names the compressor the
// stream is made through (0 the default).  Every step is expected to succeed.
inline void WriteTestMovie(const std::string& path, int width, int height, DWORD rate,
                           const std::vector<std::vector<uint8_t>>& frames, DWORD handler = 0,
                           DWORD flags = 0) {
  PAVIFILE f = nullptr;
  PAVISTREAM s = nullptr, c = nullptr;
  EXPECT_EQ(AVIFileOpen(&f, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 1;
  si.dwRate = rate;
  EXPECT_EQ(AVIFileCreateStream(f, &s, &si), AVIERR_OK);
  AVICOMPRESSOPTIONS opt{};
  opt.fccHandler = handler;
  EXPECT_EQ(AVIMakeCompressedStream(&c, s, &opt, nullptr), AVIERR_OK);
  DWORD frameBytes = frames.empty() ? 0 : static_cast<DWORD>(frames[0].size());
  BITMAPINFOHEADER bi{40, width, height, 1, 24, 0, frameBytes, 0, 0, 0, 0};
  EXPECT_EQ(AVIStreamSetFormat(c, 0, &bi, 40), AVIERR_OK);
  for (size_t k = 0; k < frames.size(); ++k)
    EXPECT_EQ(AVIStreamWrite(c, static_cast<LONG>(k), 1, const_cast<uint8_t*>(frames[k].data()), static_cast<LONG>(frames[k].size()),
                             flags, nullptr, nullptr),
              AVIERR_OK);
  AVIStreamRelease(c);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

}  // namespace testsupport
