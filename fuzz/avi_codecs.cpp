// The compressed-frame road of the AVI reader: movies in the system's
// codecs (H.264, MPEG-4, FFV1, Huffyuv, and any other FourCC libavcodec
// decodes) read frame by frame in an order the input picks, so the key
// frame search, the restart, the drain at the end and the decoders all
// meet hostile samples.  Input: 8 bytes of frame positions, then the movie.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "platform/vfw/vfw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 + 12) return 0;
  const std::string& path = FuzzInputPath("avi-codecs");
  if (!FuzzWriteInput(path, data + 8, size - 8)) return 0;
  PAVIFILE f = nullptr;
  if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return 0;
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    char name[128];
    VfwStreamCodecName(s, name, sizeof name);
    VfwStreamCanDecode(s);
    const LONG length = AVIStreamLength(s);
    if (PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr)) {
      // In order first (the usual road), then the input's positions.
      for (LONG k = 0; k < length && k < 16; ++k) AVIStreamGetFrame(g, k);
      for (int i = 0; i < 8 && length > 0; ++i) AVIStreamGetFrame(g, (LONG)(data[i] % (length + 1)));
      AVIStreamGetFrameClose(g);
    }
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return 0;
}
