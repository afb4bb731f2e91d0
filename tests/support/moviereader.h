// Reads a movie back through the AVI file library, for the tests that check
// what the render command wrote: the video stream's header figures, its
// frame format and every frame's pixel bytes as the library hands them out
// (bottom-up rows, each padded to four bytes).  Header-only: the tests that
// include it link the AVI library already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vfw/vfw.h"

namespace testsupport {

struct MovieRead {
  bool opened = false;
  DWORD scale = 0, rate = 0, length = 0;
  BITMAPINFOHEADER format{};
  std::vector<std::vector<uint8_t>> frames;
};

inline MovieRead ReadMovieFile(const std::string& path) {
  MovieRead info;
  PAVIFILE f = nullptr;
  if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return info;
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    info.opened = true;
    AVISTREAMINFOA si{};
    AVIStreamInfo(s, &si, sizeof si);
    info.scale = si.dwScale;
    info.rate = si.dwRate;
    info.length = si.dwLength;
    LONG size = sizeof info.format;
    AVIStreamReadFormat(s, 0, &info.format, &size);
    const size_t stride = ((size_t)info.format.biWidth * info.format.biBitCount / 8 + 3) & ~(size_t)3;
    const size_t bytes = stride * (size_t)(info.format.biHeight < 0 ? -info.format.biHeight : info.format.biHeight);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    for (LONG k = 0; g && k < AVIStreamLength(s); ++k) {
      const uint8_t* d = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
      if (!d) break;
      // The frame comes as a packed picture: its 40-byte header, then pixels.
      info.frames.emplace_back(d + 40, d + 40 + bytes);
    }
    if (g) AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return info;
}

}  // namespace testsupport
