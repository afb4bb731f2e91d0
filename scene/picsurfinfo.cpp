// The size and depth of the picture behind a picture map, read from the
// picture file's header (PNG, JPEG, BMP) or from a movie's video format, and
// whether the remembered backdrop and environment pictures still exist.
#include "scene/picsurf.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/surface.h"
#include "mac/appserv.h"
#include "mac/inert.h"
#include "platform/kernel/savefile.h"
#include "platform/vfw/vfw.h"
#include "render/picmap.h"
#include "scene/stream.h"

namespace {

// Enough of the file for the headers: a JPEG may carry large application
// segments (thumbnails, profiles) before its frame header.
constexpr size_t kHeadBytes = 1 << 20;

uint16_t BE16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }
uint32_t BE32(const uint8_t* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
uint16_t LE16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool SaneSize(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= 0x7FFFFFFF && h <= 0x7FFFFFFF; }

OSErr ReadPng(const uint8_t* d, size_t n, PicFileInfo* out) {
  // Signature, then the IHDR chunk: length 13, type, width, height, bit
  // depth, colour type.
  if (n < 8 + 8 + 13) return kPicErrFormat;
  if (BE32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0) return kPicErrFormat;
  const uint32_t w = BE32(d + 16), h = BE32(d + 20);
  const int bitDepth = d[24], colourType = d[25];
  int channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // truecolour
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey with alpha
    case 6: channels = 4; break;  // truecolour with alpha
    default: return kPicErrFormat;
  }
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16)
    return kPicErrFormat;
  if (!SaneSize(w, h)) return kPicErrFormat;
  out->width = (int32_t)w;
  out->height = (int32_t)h;
  out->bitsPerPixel = (int16_t)(bitDepth * channels);
  out->format = kPicFormatPng;
  return 0;
}

OSErr ReadJpeg(const uint8_t* d, size_t n, PicFileInfo* out) {
  // Segments from the start-of-image marker on, each with its length, until
  // a start-of-frame segment.
  size_t at = 2;
  while (at + 4 <= n) {
    if (d[at] != 0xFF) return kPicErrFormat;
    const uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // markers without a length
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return kPicErrFormat;  // no frame before the scan
    const size_t length = BE16(d + at + 2);
    if (length < 2) return kPicErrFormat;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      if (length < 8 || at + 2 + 8 > n) return kPicErrFormat;
      const uint8_t* f = d + at + 4;
      const int precision = f[0];
      const uint32_t h = BE16(f + 1), w = BE16(f + 3);
      const int components = f[5];
      if (precision != 8 && precision != 12 && precision != 16) return kPicErrFormat;
      if (components < 1 || components > 4 || !SaneSize(w, h)) return kPicErrFormat;
      out->width = (int32_t)w;
      out->height = (int32_t)h;
      out->bitsPerPixel = (int16_t)(8 * components);
      out->format = kPicFormatJpeg;
      return 0;
    }
    at += 2 + length;
  }
  return kPicErrFormat;
}

OSErr ReadBmp(const uint8_t* d, size_t n, PicFileInfo* out) {
  // The 14-byte file header, then a core (12-byte) or an info (40 bytes or
  // more) header.
  if (n < 14 + 12) return kPicErrFormat;
  const uint32_t headerSize = LE32(d + 14);
  int64_t w = 0, h = 0;
  int bits = 0, planes = 0;
  if (headerSize == 12) {
    w = LE16(d + 18);
    h = LE16(d + 20);
    planes = LE16(d + 22);
    bits = LE16(d + 24);
  } else if (headerSize >= 40 && headerSize <= 1024) {
    if (n < 14 + 40) return kPicErrFormat;
    w = (int32_t)LE32(d + 18);
    h = (int32_t)LE32(d + 22);
    planes = LE16(d + 26);
    bits = LE16(d + 28);
    if (h < 0) h = -h;  // top-down rows
  } else {
    return kPicErrFormat;
  }
  if (planes != 1) return kPicErrFormat;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return kPicErrFormat;
  if (!SaneSize(w, h)) return kPicErrFormat;
  out->width = (int32_t)w;
  out->height = (int32_t)h;
  out->bitsPerPixel = (int16_t)bits;
  out->format = kPicFormatBmp;
  return 0;
}

bool IsAvi(const uint8_t* d, size_t n) {
  return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "AVI ", 4) == 0;
}

// The first video stream's frame format of a movie.
OSErr ReadMovieInfo(const char* path, PicFileInfo* out) {
  PAVIFILE file = nullptr;
  if (AVIFileOpen(&file, path, OF_READ, nullptr) != AVIERR_OK || !file) return kPicErrFormat;
  OSErr result = kPicErrFormat;
  PAVISTREAM stream = nullptr;
  if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK && stream) {
    LONG size = 0;
    if (AVIStreamReadFormat(stream, 0, nullptr, &size) == AVIERR_OK &&
        size >= (LONG)sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER h = {};
      LONG wanted = (LONG)sizeof h;
      if (AVIStreamReadFormat(stream, 0, &h, &wanted) == AVIERR_OK &&
          wanted == (LONG)sizeof h) {
        int64_t height = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
        if (SaneSize(h.biWidth, height) && h.biBitCount > 0 && h.biBitCount <= 32) {
          out->width = h.biWidth;
          out->height = (int32_t)height;
          out->bitsPerPixel = (int16_t)h.biBitCount;
          out->format = kPicFormatMovie;
          result = 0;
        }
      }
    }
    AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  return result;
}

bool FileExists(const char* path) {
  struct stat st;
  return path && *path && stat(kernel::HostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

OSErr PicReadInfo(const uint8_t* data, size_t size, PicFileInfo* out) {
  if (!out) return kPicErrNoPicture;
  *out = PicFileInfo{};
  if (!data) return kPicErrFormat;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ReadPng(data, size, out);
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ReadJpeg(data, size, out);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ReadBmp(data, size, out);
  return kPicErrFormat;
}

OSErr PicReadFileInfo(const char* path, PicFileInfo* out) {
  if (!out) return kPicErrNoPicture;
  *out = PicFileInfo{};
  if (!path || !*path) return kPicErrNoPicture;
  FILE* f = std::fopen(kernel::HostPath(path).c_str(), "rb");
  if (!f) return fnfErr;
  // Only as much as the file holds, at most the header allowance.
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  std::rewind(f);
  const size_t want = length < 0 ? kHeadBytes : std::min((size_t)length, kHeadBytes);
  std::vector<uint8_t> head(want);
  const size_t n = want ? std::fread(head.data(), 1, want, f) : 0;
  std::fclose(f);
  if (IsAvi(head.data(), n)) return ReadMovieInfo(path, out);
  return PicReadInfo(head.data(), n, out);
}

int16_t PicMapDepthFor(int16_t bitsPerPixel) { return bitsPerPixel <= 16 ? 16 : 32; }

OSErr PicInfoAtPath(const char* path, int16_t kind, int16_t* depth, int32_t* resourceFlag) {
  if (kind != kPictureKindFile && kind != kPictureKindMovie) {
    // Any other kind stands for a picture resource of the library, and this
    // platform's resource layer holds no pictures.
    if (resourceFlag) *resourceFlag = 1;
    Handle picture = GetPicture(kFallbackPictureId);
    if (!picture) return kPicErrNoPicture;
    if (depth) *depth = TbGetPictureDepth(picture);
    return 0;
  }
  if (resourceFlag) *resourceFlag = 0;
  PicFileInfo info;
  OSErr e = PicReadFileInfo(path, &info);
  if (e) return e;
  if (depth) *depth = PicMapDepthFor(info.bitsPerPixel);
  return 0;
}

OSErr PicGetInfo(SurfaceChannel* map, int16_t* depth, int32_t* resourceFlag) {
  if (!map) return kPicErrNoPicture;
  const int16_t kind = RndPicMapWord(map, kPictureMapKind);
  // The file the picture opener would take: the remembered backdrop or
  // environment picture while one of them is being loaded, else the map's.
  std::string path;
  const int32_t mode = TbGetPictureSourceMode();
  if (mode == kPicSourceBackdrop || mode == kPicSourceEnvironment) {
    const char* p = mode == kPicSourceBackdrop ? ScnGetBackdropPath() : ScnGetEnvironmentPath();
    if (p) path = p;
  } else if (TbGetAppServHooks().mapPath) {
    char buffer[1024] = {0};
    TbGetAppServHooks().mapPath(map, buffer, (int32_t)sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    path = buffer;
  } else {
    const uint8_t* name = map->params + kPictureMapName;
    path.assign((const char*)name + 1, name[0] > 63 ? 63 : name[0]);
  }
  return PicInfoAtPath(path.c_str(), kind, depth, resourceFlag);
}

int32_t DocPicturesExist() {
  const char* paths[2] = {ScnGetBackdropPath(), ScnGetEnvironmentPath()};
  for (const char* p : paths)
    if (p && *p && !FileExists(p)) return 0;
  return 1;
}
