/*
 * Turns the path or stored name behind a picture map into a bitmap, and that bitmap into a
 * recorded picture. PicFindPictureFile settles which file is meant; a still then comes through the
 * import bridge and a movie frame through the AVI reader, and both end in CopyBitmap. RecordBitmap
 * takes over the two copied blocks, so its caller must not use or free them afterwards. The
 * information and movie-check functions follow the same path search but keep no pixels.
 */
#include "scene/picopen.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mac/files.h"
#include "mac/offscreen.h"
#include "mac/pictures.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/savefile.h"
#include "platform/vfw/vfw.h"
#include "render/picmap.h"
#include "scene/bridge.h"
#include "scene/document.h"
#include "scene/picsurf.h"
#include "scene/stream.h"
#include "suite/runtime/config.h"

namespace {

constexpr OSErr kNoFile = -43;

// Only a regular file counts, so a folder with the wanted name does not end the search.
bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(kernel::HostPath(path.c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// The trailing separator is kept so that a file name can be appended directly: "/a/b.png" gives
// "/a/". A bare name gives an empty string.
std::string FolderOf(const char* path) {
  if (!path || !*path) return std::string();
  std::string p = path;
  const size_t at = LastSeparator(p);
  return at == std::string::npos ? std::string() : p.substr(0, at + 1);
}

std::string NameOf(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The folders a picture is looked for in, in their order.
std::vector<std::string> PictureFolders() {
  std::vector<std::string> folders;
  folders.push_back(FolderOf(ScnGetBackdropPath()));
  folders.push_back(FolderOf(ScnGetEnvironmentPath()));
  if (SceneDoc doc = DocGetCurrent()) {
    FileSpec location = {};
    DocGetFileSpec(doc, &location);
    folders.push_back(FolderOf(TbFileSpecPath(&location)));
  }
  char textures[1024];
  const int n = CfgGetTextureDir(textures, (int)sizeof textures);
  if (n > 0) {
    std::string t(textures, (size_t)n);
    if (t.back() != '/') t += '/';
    folders.push_back(t);
  }
  return folders;
}

std::string MapName(const SurfaceChannel* map) {
  const uint8_t* name = map->params + kPictureMapName;
  // The name is a length byte followed by at most 63 characters, without a closing zero. Clamping
  // the length keeps the read inside the 64-byte field.
  return std::string((const char*)name + 1, name[0] > 63 ? 63 : name[0]);
}

int32_t ColourCount(const BITMAPINFOHEADER* h) {
  // A zero biClrUsed means a full table, so 8 bits give 256 entries. Above 8 bits only the three
  // BI_BITFIELDS masks follow the header, each as large as a table entry.
  if (h->biBitCount <= 8) return h->biClrUsed ? (int32_t)h->biClrUsed : 1 << h->biBitCount;
  return h->biCompression == BI_BITFIELDS ? 3 : 0;
}

int32_t ImageBytes(const BITMAPINFOHEADER* h) {
  if (h->biSizeImage) return (int32_t)h->biSizeImage;
  // A negative height marks top-down rows, so its magnitude is used. Rows are padded to 4 bytes: 5
  // pixels at 24 bits are 120 bits, giving a stride of 16. The 64-bit arithmetic lets a size
  // beyond 32 bits be noticed and returned as -1, which CopyBitmap refuses.
  const int64_t rows = h->biHeight < 0 ? -(int64_t)h->biHeight : h->biHeight;
  const int64_t stride = (((int64_t)h->biWidth * h->biBitCount + 31) / 32) * 4;
  const int64_t bytes = stride * rows;
  return bytes > 0 && bytes <= 0x7FFFFFFF ? (int32_t)bytes : -1;
}

// Copies of a bitmap's header (with its colour table) and rows in blocks a
// recorded picture can own; 0 when memory is short or the header is off.
int32_t CopyBitmap(const BITMAPINFOHEADER* h, const void* rows, void** header, void** pixels) {
  *header = *pixels = nullptr;
  if (!h || !rows || h->biWidth <= 0 || h->biHeight == 0 || h->biBitCount == 0) return 0;
  const int32_t headerBytes = (int32_t)sizeof(BITMAPINFOHEADER) + 4 * ColourCount(h);
  const int32_t pixelBytes = ImageBytes(h);
  if (pixelBytes <= 0) return 0;
  void* hb = BrgAllocPictureBlock(headerBytes);
  void* pb = BrgAllocPictureBlock(pixelBytes);
  if (!hb || !pb) {
    BrgFreePicture(pb, hb);
    return 0;
  }
  std::memcpy(hb, h, (size_t)headerBytes);
  ((BITMAPINFOHEADER*)hb)->biSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(pb, rows, (size_t)pixelBytes);
  *header = hb;
  *pixels = pb;
  return 1;
}

// A still picture imported through the import bridge.
int32_t ImportStill(const std::string& path, void** header, void** pixels) {
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* rows = nullptr;
  if (!BrgImportPicture(path.c_str(), &h, &rows, nullptr) || !h || !rows) {
    BrgFreePicture(rows, h);
    return 0;
  }
  const int32_t ok = CopyBitmap(h, rows, header, pixels);
  // The result holds its own copies, so the bridge's blocks are released whether or not the
  // copying worked.
  BrgFreePicture(rows, h);
  return ok;
}

// The bitmap recorded as a picture of its own size, in a port of its own so
// that no port being drawn is touched.  The picture owns the blocks (they
// are freed here when no picture could be made).
Picture RecordBitmap(void* header, void* pixels) {
  const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)header;
  const RECT frame = {0, 0, (LONG)h->biWidth, (LONG)(h->biHeight < 0 ? -h->biHeight : h->biHeight)};
  // One pixel is enough for the port: it is only the current port while recording, and the
  // picture's size comes from the frame.
  const RECT unit = {0, 0, 1, 1};
  GWorldPtr port = nullptr;
  if (NewGWorld(&port, 32, &unit, nullptr, nullptr, 0) != 0 || !port) {
    BrgFreePicture(pixels, header);
    return nullptr;
  }
  GWorldPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(port, nullptr);
  Picture picture = OpenPicture(&frame);
  if (picture) {
    TbRecordDib((BITMAPINFO*)header, pixels, 0);
    ClosePicture();
  } else {
    // Without a picture nothing has taken the blocks over, so they are released here.
    BrgFreePicture(pixels, header);
  }
  // The earlier port comes back before the temporary one is disposed, so the current port is never
  // a disposed one.
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(port);
  if (picture && TbPictureOpCount(picture) != 1) {
    KillPicture(picture);
    picture = nullptr;
  }
  return picture;
}

}  // namespace

std::string PicFindPictureFile(const char* path) {
  if (!path || !*path) return std::string();
  std::string given = path;
  // Separators are unified before the first test, so the path returned when nothing is found has
  // forward slashes too.
  for (char& c : given)
    if (c == '\\') c = '/';
  if (IsFile(given)) return given;
  const std::string name = NameOf(given);
  if (name.empty()) return given;
  for (const std::string& folder : PictureFolders()) {
    // An unset path gives an empty folder; without this skip the bare name would be tried as a
    // relative path.
    if (folder.empty()) continue;
    const std::string candidate = folder + name;
    if (IsFile(candidate)) return candidate;
  }
  return given;
}

void PicMapPath(void* map, char* out, int32_t size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!map) return;
  const std::string path = PicFindPictureFile(MapName((const SurfaceChannel*)map).c_str());
  std::snprintf(out, (size_t)size, "%s", path.c_str());
}

std::string PicSurfacePath(Surface surface) {
  if (!surface || !*surface) return std::string();
  // A map made by LibMakePictureSurface stores just the file name, while the remembered path also
  // holds the folder. During an insertion the remembered path therefore comes first, and the map
  // is asked when it is empty.
  const char* kept = LibInsertingEnvironment() ? ScnGetEnvironmentPath()
                     : LibInsertingBackdrop()  ? ScnGetBackdropPath()
                                               : nullptr;
  if (kept && *kept) return PicFindPictureFile(kept);
  char path[1024];
  PicMapPath(&(*surface)->channel[0], path, (int32_t)sizeof path);
  return path;
}

OSErr PicReadMovieFrame(const char* path, int32_t ms, void** header, void** pixels) {
  *header = *pixels = nullptr;
  PAVIFILE file = nullptr;
  if (!path || !*path || AVIFileOpen(&file, path, OF_READ, nullptr) != AVIERR_OK || !file)
    return IsFile(path ? path : "") ? kPicErrFormat : kNoFile;
  // Once the file is open, every failure below leaves this value in place.
  OSErr result = kPicErrFormat;
  PAVISTREAM stream = nullptr;
  if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK && stream) {
    AVISTREAMINFOA info = {};
    const LONG length = AVIStreamLength(stream);
    PGETFRAME frames = AVIStreamInfoA(stream, &info, (LONG)sizeof info) == AVIERR_OK && length > 0
                           ? AVIStreamGetFrameOpen(stream, nullptr)
                           : nullptr;
    if (frames) {
      // The frame shown at the time: rate / scale frames a second.
      double at = 0.0;
      // At 25 frames a second, 1990 ms gives 49.75 and so frame 49. A zero scale or a time not
      // above zero gives frame 0.
      if (info.dwScale > 0 && ms > 0) at = std::floor((double)ms * info.dwRate / (1000.0 * info.dwScale));
      const LONG first = AVIStreamStart(stream);
      // The limit is compared as a double before the cast, so a very large time cannot overflow
      // LONG. With 40 frames, 49 becomes 39.
      LONG frame = at >= (double)(length - 1) ? length - 1 : (LONG)at;
      const void* packed = AVIStreamGetFrame(frames, first + frame);
      if (packed) {
        const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)packed;
        const uint8_t* rows = (const uint8_t*)packed + h->biSize + 4 * ColourCount(h);
        // The unpacked frame belongs to the frame reader, so it must be copied before
        // AVIStreamGetFrameClose.
        result = CopyBitmap(h, rows, header, pixels) ? (OSErr)0 : (OSErr)kPicErrFormat;
      }
      AVIStreamGetFrameClose(frames);
    }
    AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  return result;
}

Picture PicOpenMapPicture(void* mapWord, const char* path) {
  SurfaceChannel* map = (SurfaceChannel*)mapWord;
  if (!map) return nullptr;
  const int16_t kind = RndPicMapWord(map, kPictureMapKind);
  if (kind != kPictureKindFile && kind != kPictureKindMovie) return nullptr;
  const std::string file = PicFindPictureFile(path && *path ? path : MapName(map).c_str());
  if (!IsFile(file)) return nullptr;  // gone from everywhere it is looked for
  void* header = nullptr;
  void* pixels = nullptr;
  if (kind == kPictureKindFile) {
    if (!ImportStill(file, &header, &pixels)) return nullptr;
  } else if (PicReadMovieFrame(file.c_str(), RndPicMapLong(map, kPictureMapMovieTime), &header, &pixels) != 0) {
    return nullptr;
  }
  // The depth is read now because RecordBitmap gives away or frees the header.
  const int16_t depth = PicMapDepthFor((int16_t)((const BITMAPINFOHEADER*)header)->biBitCount);
  Picture picture = RecordBitmap(header, pixels);
  if (!picture) return nullptr;
  RndSetPicMapWord(map, kPictureMapDepth, depth);
  RndSetPicMapWord(map, kPictureMapStoredDepth, depth);
  // The premultiply byte stays the picture's resource flag (0 for a file):
  // the pixels drawn from a bitmap carry no alpha, and premultiplying them
  // would make the picture black.
  map->params[kPictureMapState] = 0;
  return picture;
}

int32_t PicLoadMovie(Surface surface) {
  if (!surface || !*surface) return kPicErrNoPicture;
  const std::string path = PicSurfacePath(surface);
  if (path.empty()) return kPicErrNoPicture;
  void* header = nullptr;
  void* pixels = nullptr;
  const OSErr status = PicReadMovieFrame(path.c_str(), 0, &header, &pixels);
  // Decoding the frame at time 0 was the whole test, so the bitmap is dropped and only the status
  // matters.
  BrgFreePicture(pixels, header);
  return status;
}

int32_t PicSurfacePictureInfo(Surface surface, int16_t* depth, int32_t* resourceFlag) {
  if (!surface || !*surface) return kPicErrNoPicture;
  const int16_t kind = RndPicMapWord(&(*surface)->channel[0], kPictureMapKind);
  const std::string path = PicSurfacePath(surface);
  const OSErr status = PicInfoAtPath(path.c_str(), kind, depth, resourceFlag);
  // Only a still with an unknown format goes on to the importer; a missing file or a movie's
  // failure is returned as it is.
  if (status != kPicErrFormat || kind != kPictureKindFile) return status;
  // A format only an import filter knows (TGA, ...): its bitmap says.
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* rows = nullptr;
  if (!BrgImportPicture(path.c_str(), &h, &rows, nullptr) || !h) {
    BrgFreePicture(rows, h);
    return status;
  }
  if (depth) *depth = PicMapDepthFor((int16_t)h->biBitCount);
  if (resourceFlag) *resourceFlag = 0;
  BrgFreePicture(rows, h);
  return 0;
}
