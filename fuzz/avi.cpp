// Reads a movie the way previews, playback and the scene loader do: the AVI
// reader (streams, formats, raw samples, decoded frames) and the chunk
// store (has, read, seek).  The input goes through a private file because
// both readers take paths.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/memfile.h"
#include "platform/vfw/vfw.h"
#include "scene/chunkstore.h"

namespace {

void ReadMovie(const char* path) {
  PAVIFILE f = nullptr;
  if (AVIFileOpen(&f, path, OF_READ, nullptr) != AVIERR_OK) return;
  AVIFILEINFOA fi{};
  AVIFileInfo(f, &fi, sizeof fi);
  for (LONG n = 0; n < 4; ++n) {
    PAVISTREAM s = nullptr;
    if (AVIFileGetStream(f, &s, 0, n) != AVIERR_OK) break;
    LONG cb = 0;
    AVIStreamReadFormat(s, 0, nullptr, &cb);
    if (cb > 0 && cb <= 65536) {
      std::vector<uint8_t> fmt((size_t)cb);
      AVIStreamReadFormat(s, 0, fmt.data(), &cb);
    }
    LONG length = AVIStreamLength(s);
    for (LONG k = 0; k < length && k < 8; ++k) {
      LONG bytes = 0;
      if (AVIStreamRead(s, k, 1, nullptr, 0, &bytes, nullptr) == AVIERR_OK && bytes > 0 && bytes <= (1 << 20)) {
        std::vector<uint8_t> buf((size_t)bytes);
        AVIStreamRead(s, k, 1, buf.data(), bytes, nullptr, nullptr);
      }
    }
    if (PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr)) {
      for (LONG k = 0; k < length && k < 8; ++k) AVIStreamGetFrame(g, k);
      AVIStreamGetFrame(g, length);
      AVIStreamGetFrameClose(g);
    }
    AVIStreamRelease(s);
  }
  const bool cut = VfwFileIsCut(f);
  AVIFileRelease(f);
  // A movie cut short is read only: asked for writing it is refused, and
  // the file is never written.
  if (cut) {
    PAVIFILE w = nullptr;
    if (AVIFileOpen(&w, path, OF_READWRITE, nullptr) == AVIERR_OK) {
      std::fprintf(stderr, "a cut movie opened for writing\n");
      std::abort();
    }
  }
}

void ReadChunks(const char* path) {
  const FOURCC tag = mmioFOURCC('S', 'C', 'N', 'E');
  AviHasChunk(path, tag);
  CMemFile mem;
  AviReadChunk(&mem, path, tag);
  CFile file;
  if (file.Open(path, CFile::modeRead)) {
    AviSeekChunk(&file, tag);
    file.Close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string& path = FuzzInputPath("avi");
  if (!FuzzWriteInput(path, data, size)) return 0;
  ReadMovie(path.c_str());
  ReadChunks(path.c_str());
  return 0;
}
