#include "scene/bridge.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bevel.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmoutline.h"
#include "fontman/fontman.h"
#include "mac/alerts.h"
#include "mac/resources.h"
#include "platform/registry/registry.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/surface.h"

BrgFilterHooks gBrgFilterHooks;

namespace {

BrgResult gLastResult = kBrgDone;
BrgCallbacks gCallbacks;  // the callbacks of the running import

// The received picture.
BITMAPINFOHEADER* gPictureHeader = nullptr;
uint8_t* gPicturePixels = nullptr;

// The export image of a frame export: the caller's DIB, never taken over.
const BITMAPINFOHEADER* gExportHeader = nullptr;

std::string TextOf(int32_t number) {
  Str255 s;
  TbGetString(number, s);
  return std::string((const char*)s + 1, s[0]);
}

std::string SuiteFolder() {
  char buffer[1024];
  int n = CfgGetConfigDir(buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? n : 0);
}

void ClearRequest(BrgFilterRequest* r, HKEY key) {
  std::memset(r, 0, sizeof *r);
  r->size = kFltRequestSize;
  r->key = key;
}

void FreeReceivedPicture() {
  std::free(gPictureHeader);
  std::free(gPicturePixels);
  gPictureHeader = nullptr;
  gPicturePixels = nullptr;
}

}  // namespace

struct ImportBridge::Patterns {
  std::vector<std::string> list;
};

BrgResult BrgLastResult() { return gLastResult; }

// Made on first use and never destroyed: the registry and the font
// manager it calls into may be gone by the time static objects are torn
// down, so the application ends it with Shutdown() while they still live.
ImportBridge& BrgBridge() {
  static ImportBridge* bridge = new ImportBridge;
  return *bridge;
}

ImportBridge::~ImportBridge() { Shutdown(); }

void ImportBridge::Shutdown() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
  if (found_ && gBrgFilterHooks.shutdown) gBrgFilterHooks.shutdown();
  found_ = 0;
  delete patterns_;
  patterns_ = nullptr;
  FreeReceivedPicture();
}

int32_t ImportBridge::Init() {
  if (!found_) {
    // Nothing in the bridge writes through the suite's key: read access is
    // all that the filter manager is given.
    if (!key_ && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, 0, KEY_READ, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
    std::string name = TextOf(kTxtBrgAppName);
    std::string folder = SuiteFolder();
    if (key_ && gBrgFilterHooks.startup) {
      BrgServiceRecord service = {kFltServiceSize, kFltServiceStartup, key_, name.c_str(), folder.c_str(), nullptr};
      found_ = gBrgFilterHooks.startup(&service) ? 1 : 0;
    }
  }
  if (found_) LoadPatterns();
  return found_;
}

int32_t ImportBridge::EnsureStarted() {
  if (!Init()) return 0;
  return gBrgFilterHooks.request ? gBrgFilterHooks.request(kFltRequestStart) : 0;
}

void ImportBridge::LoadPatterns() {
  if (patterns_ && !patterns_->list.empty()) return;
  if (!patterns_) patterns_ = new Patterns;
  if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestPictures);
  if (!gBrgFilterHooks.dialogList) return;
  std::vector<char> buffer(4096, 0);
  if (!gBrgFilterHooks.dialogList(0x5000, buffer.data(), buffer.size() - 1)) return;
  buffer.back() = 0;  // whatever the filter manager wrote, the list ends
  // Strings in a row, ended by an empty one; the first two are the "all
  // files" pair, then description / pattern pairs.
  std::vector<std::string> strings;
  for (size_t at = 0; at < buffer.size() && buffer[at];) {
    strings.emplace_back(&buffer[at]);
    at += strings.back().size() + 1;
  }
  for (size_t i = 3; i < strings.size(); i += 2) {
    const std::string& pattern = strings[i];
    size_t start = 0;
    while (start <= pattern.size()) {
      size_t end = pattern.find(';', start);
      if (end == std::string::npos) end = pattern.size();
      std::string piece = pattern.substr(start, end - start);
      bool held = false;
      for (const std::string& p : patterns_->list) held = held || p == piece;
      if (!piece.empty() && !held) patterns_->list.push_back(piece);
      start = end + 1;
    }
  }
}

int32_t ImportBridge::PatternCount() const { return patterns_ ? (int32_t)patterns_->list.size() : 0; }

const char* ImportBridge::Pattern(int32_t index) const {
  if (!patterns_ || index < 0 || index >= PatternCount()) return nullptr;
  return patterns_->list[index].c_str();
}

int32_t ImportBridge::RunFileDialog(uint32_t kind, char* path, size_t size) {
  std::string title = TextOf(kTxtBrgImportTitle);
  BrgDialogRecord dialog = {kFltDialogSize, 0x40000, kind, title.c_str(), nullptr};
  path[0] = 0;
  dialogResult_ = gBrgFilterHooks.fileDialog ? gBrgFilterHooks.fileDialog(&dialog, path, size) : 0;
  path[size - 1] = 0;
  return dialogResult_ && path[0];
}

int32_t ImportBridge::Import(const char* path) {
  std::string name = TextOf(kTxtBrgAppName);
  std::string folder = SuiteFolder();
  if (!found_) Init();
  if (!found_) {
    gLastResult = kBrgNoFilter;
    return 0;
  }
  ClearRequest(&request, key_);
  request.appName = name.c_str();
  request.folder = folder.c_str();
  request.formatId = 0;

  bool vector = mode == kBrgModeVector;
  char chosen[1024];
  if (!path) {
    if (gBrgFilterHooks.request) gBrgFilterHooks.request(vector ? kFltRequestVectors : kFltRequestPictures);
    if (!RunFileDialog(vector ? 0x9000 : 0x5000, chosen, sizeof chosen)) {
      gLastResult = kBrgNoFile;
      return 0;
    }
    path = chosen;
  }
  ArtworkDevice device(mode, &gCallbacks);
  if (gBrgFilterHooks.request) gBrgFilterHooks.request(vector ? kFltRequestVectors : kFltRequestPictures);
  request.flags = vector ? kFltImportVectorFlags : kFltImportPictureFlags;
  request.path = path;
  request.deviceTable = device.EntryTable();
  request.device = &device;
  int32_t result = gBrgFilterHooks.import ? gBrgFilterHooks.import(&request) : 0;
  if (gBrgFilterHooks.endImport) gBrgFilterHooks.endImport(&request);
  // The device and the path end here: the request keeps neither.
  request.device = nullptr;
  request.deviceTable = nullptr;
  request.path = nullptr;
  request.appName = request.folder = nullptr;
  gLastResult = result ? kBrgDone : kBrgFilterFailed;
  return result ? 1 : 0;
}

// --- Imports ------------------------------------------------------------------------

int32_t BrgImportArtwork(const BrgCallbacks* callbacks, const char* path) {
  gCallbacks = callbacks ? *callbacks : BrgCallbacks{};
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModeVector;
  int32_t r = b.Import(path);
  gCallbacks = BrgCallbacks{};
  return r;
}

int32_t BrgImportWithCallbacks(const BrgCallbacks* callbacks) {
  gCallbacks = callbacks ? *callbacks : BrgCallbacks{};
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModePicture;
  int32_t r = b.Import(nullptr);
  gCallbacks = BrgCallbacks{};
  return r;
}

namespace {

int32_t PictureCallback(const BrgBitmapRecord* bitmap, int32_t) { return BrgConvertBitmap(bitmap) ? 0 : 1; }

}  // namespace

int32_t BrgImportPicture(const char* path, BITMAPINFOHEADER** header, uint8_t** pixels, int32_t* third) {
  BrgCallbacks callbacks = {nullptr, nullptr, nullptr, PictureCallback};
  FreeReceivedPicture();
  gCallbacks = callbacks;
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModePicture;
  b.Import(path);
  gCallbacks = BrgCallbacks{};
  return BrgTakePicture(header, pixels, third);
}

int32_t BrgTakePicture(BITMAPINFOHEADER** header, uint8_t** pixels, int32_t* third) {
  int32_t ok = gPicturePixels != nullptr;
  if (header) *header = gPictureHeader;
  else std::free(gPictureHeader);
  if (pixels) *pixels = gPicturePixels;
  else std::free(gPicturePixels);
  if (third) *third = 0;
  gPictureHeader = nullptr;
  gPicturePixels = nullptr;
  return ok;
}

void BrgFreePicture(uint8_t* pixels, BITMAPINFOHEADER* header) {
  std::free(pixels);
  std::free(header);
}

int32_t BrgKeepPicture(BITMAPINFOHEADER* header, const uint8_t* pixels) {
  if (!header) return 0;
  uint8_t* copy = header->biSizeImage ? (uint8_t*)std::malloc(header->biSizeImage) : nullptr;
  if (!copy || !pixels) {
    std::free(copy);
    std::free(header);
    return 0;
  }
  std::memcpy(copy, pixels, header->biSizeImage);
  FreeReceivedPicture();
  gPictureHeader = header;
  gPicturePixels = copy;
  return 1;
}

int32_t BrgConvertBitmap(const BrgBitmapRecord* r) {
  // The record comes from a filter: refuse what does not add up before
  // allocating anything.
  if (!r || !r->pixels || r->width <= 0 || r->height <= 0 || r->imageSize <= 0) return 0;
  if (r->bitCount != 1 && r->bitCount != 4 && r->bitCount != 8 && r->bitCount != 16 && r->bitCount != 24 &&
      r->bitCount != 32)
    return 0;
  int64_t row = (((int64_t)r->width * r->bitCount + 31) / 32) * 4;
  if (row * r->height > r->imageSize) return 0;

  // Grey and one-bit records without a table get the standard one.
  RGBQUAD made[256];
  int32_t count = 0;
  const uint8_t* table = r->colourTable;
  bool ownTable = false;
  if (!table || r->colourCount <= 0) {
    if (r->type == 5) {
      count = 256;
      for (int i = 0; i < 256; ++i) made[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
      ownTable = true;
    } else if (r->type == 6) {
      count = 2;
      made[0] = {0, 0, 0, 0};
      made[1] = {255, 255, 255, 0};
      ownTable = true;
    } else if (r->type == 9) {
      count = 16;
      for (int i = 0; i < 16; ++i) made[i] = {(BYTE)(i * 17), (BYTE)(i * 17), (BYTE)(i * 17), 0};
      ownTable = true;
    }
  } else {
    count = r->colourCount > 256 ? 256 : r->colourCount;
  }
  size_t bytes = sizeof(BITMAPINFOHEADER) + 4 * (size_t)(count > 0 ? count : 1);
  BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)std::calloc(1, bytes);
  if (!h) {
    TbErrorBox(kTxtBrgNoMemory);
    return 0;
  }
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = r->width;
  h->biHeight = r->height;
  h->biPlanes = (WORD)r->planes;
  h->biBitCount = (WORD)r->bitCount;
  h->biCompression = 0;
  h->biSizeImage = (DWORD)r->imageSize;
  h->biXPelsPerMeter = r->xResolution / 1000;
  h->biYPelsPerMeter = r->yResolution / 1000;
  RGBQUAD* entries = (RGBQUAD*)(h + 1);
  for (int32_t i = 0; i < count; ++i) {
    if (ownTable) entries[i] = made[i];
    else entries[i] = {table[3 * i], table[3 * i + 1], table[3 * i + 2], 0};
  }
  if (!BrgKeepPicture(h, r->pixels)) {
    TbErrorBox(kTxtBrgNoMemory);
    return 0;
  }
  return 1;
}

// --- Frame exports --------------------------------------------------------------------

int32_t ImportBridge::ExportFrames(const char* path, int32_t count, double delay) {
  if (!found_) {
    Init();
    if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestStart);
  }
  // Without a filter manager nothing is written: the export route must hear
  // of the failure, so this answers 0.
  if (!found_) {
    gLastResult = kBrgNoFilter;
    return 0;
  }
  ClearRequest(&frameRequest, key_);
  if (gExportHeader) {
    const BITMAPINFOHEADER* h = gExportHeader;
    frameRequest.width = h->biWidth;
    frameRequest.height = h->biHeight;
    frameRequest.xResolution = frameRequest.yResolution = (int32_t)(96 * 39.37007874015748);
    frameRequest.imageSize = frameRequest.imageSize2 = (int32_t)h->biSizeImage;
    int32_t colours = h->biBitCount <= 8 ? (h->biClrUsed ? (int32_t)h->biClrUsed : 1 << h->biBitCount) : 0;
    frameRequest.colourCount = colours;
    frameRequest.colourTable = colours ? (const RGBQUAD*)(h + 1) : nullptr;
    frameRequest.frameNumber = 1;
  }
  if (path) {
    std::strncpy(framePath_, path, sizeof framePath_ - 1);
    framePath_[sizeof framePath_ - 1] = 0;
  } else {
    std::string title = TextOf(kTxtBrgImportTitle);
    BrgDialogRecord dialog = {kFltDialogSize, 0x40000, 0x6000, title.c_str(), nullptr};
    framePath_[0] = 0;
    if (!gBrgFilterHooks.fileDialog || !gBrgFilterHooks.fileDialog(&dialog, framePath_, sizeof framePath_)) {
      gLastResult = kBrgNoFile;
      return 1;
    }
    framePath_[sizeof framePath_ - 1] = 0;
  }
  const char* dot = std::strrchr(framePath_, '.');
  std::string extension = dot ? dot + 1 : "";
  for (char& c : extension) c = (char)std::toupper((unsigned char)c);
  static const int32_t kAnswerYes = 1;
  frameRequest.formatId = gBrgFilterHooks.formatOfExtension ? gBrgFilterHooks.formatOfExtension(extension.c_str()) : 0;
  frameRequest.path = framePath_;
  frameRequest.flags = 0;
  frameRequest.callbacks = &kAnswerYes;
  frameRequest.callbackCount = 0;
  frameRequest.frameExport = 1;
  frameRequest.frameCount = count < 1 ? 1 : count;
  frameRequest.frameDelay = (int32_t)delay;
  if (gBrgFilterHooks.exportOptions) gBrgFilterHooks.exportOptions(&frameRequest);
  int32_t r = gBrgFilterHooks.doExport ? gBrgFilterHooks.doExport(&frameRequest) : 0;
  gLastResult = r ? kBrgDone : kBrgFilterFailed;
  if (!r) {
    frameRequest.errorText[sizeof frameRequest.errorText - 1] = 0;
    if (frameRequest.errorText[0]) MessageBoxA(nullptr, frameRequest.errorText, nullptr, 0);
    return 0;
  }
  return r;
}

int32_t BrgExportFrame(const char* path, const BITMAPINFOHEADER* header, const void* pixels, int32_t count,
                       double delay) {
  ImportBridge& b = BrgBridge();
  gExportHeader = header;
  int32_t r = b.ExportFrames(path, count, delay);
  b.frameRequest.pixels = pixels;
  return r;
}

int32_t BrgExportNextFrame(const void* pixels, int32_t frame) {
  ImportBridge& b = BrgBridge();
  if (!b.found()) return 0;
  b.frameRequest.frameNumber = frame;
  b.frameRequest.pixels = pixels;
  int32_t r = gBrgFilterHooks.doExport ? gBrgFilterHooks.doExport(&b.frameRequest) : 0;
  if (!r) {
    b.frameRequest.errorText[sizeof b.frameRequest.errorText - 1] = 0;
    if (b.frameRequest.errorText[0]) MessageBoxA(nullptr, b.frameRequest.errorText, nullptr, 0);
  }
  return r ? 1 : 0;
}

int32_t BrgEndExport() {
  ImportBridge& b = BrgBridge();
  int32_t r = 0;
  if (b.found() && gBrgFilterHooks.endExport) r = gBrgFilterHooks.endExport(&b.frameRequest);
  gExportHeader = nullptr;
  b.frameRequest.path = nullptr;
  b.frameRequest.pixels = nullptr;
  return r;
}

int32_t BrgFormatTakesDepth(int32_t format, int32_t depth) {
  uint8_t d[kFltFormatSize] = {};
  if (!gBrgFilterHooks.formatDescription || !gBrgFilterHooks.formatDescription(format, d)) return 0;
  switch (depth) {
    case 4: return (d[48] & 0x02) ? 1 : 0;
    case 8: return (d[48] & 0x04) ? 1 : 0;
    case 16: return (d[51] & 0x80) ? 1 : 0;
    case 24: case 32: return (d[48] & 0x10) ? 1 : 0;
    default: return 0;
  }
}

int32_t BrgFileTakesDepth(const char* path, int32_t depth) {
  if (!path || !gBrgFilterHooks.formatOfExtension) return 0;
  const char* dot = std::strrchr(path, '.');
  std::string extension = dot ? dot + 1 : "";
  for (char& c : extension) c = (char)std::toupper((unsigned char)c);
  return BrgFormatTakesDepth(gBrgFilterHooks.formatOfExtension(extension.c_str()), depth);
}

int32_t BrgStandardPalette(RGBQUAD* t, int32_t depth) {
  if (!t) return 0;
  if (depth == 1) {
    t[0].rgbBlue = t[0].rgbGreen = t[0].rgbRed = 0;
    t[1].rgbBlue = t[1].rgbGreen = t[1].rgbRed = 255;
    return 1;
  }
  if (depth == 4) {
    for (int n = 0; n < 16; ++n) {
      BYTE on = n < 8 ? 128 : 255;
      int k = n & 7;
      t[n].rgbRed = (k & 1) ? on : 0;
      t[n].rgbGreen = (k & 2) ? on : 0;
      t[n].rgbBlue = (k & 4) ? on : 0;
    }
    t[8].rgbBlue = t[8].rgbGreen = t[8].rgbRed = 192;
    return 1;
  }
  return 0;
}

// --- Glyphs ---------------------------------------------------------------------------

namespace {

// A font manager session with the request's face selected at an em of
// kBrgGlyphEm units.
struct GlyphFont {
  DrawSurface* surface = nullptr;
  FontHandle font = 0;
  bool started = false;
  explicit GlyphFont(const LOGFONTA* request) {
    if (!request) return;
    started = FmStartup();
    if (!started) return;
    surface = SurfCreateCompatible(nullptr);
    if (!surface) return;
    LOGFONTA copy = *request;
    copy.lfHeight = -kBrgGlyphEm;
    copy.lfFaceName[sizeof copy.lfFaceName - 1] = 0;
    font = FmSelectFont(surface, &copy, FALSE);
  }
  ~GlyphFont() {
    if (font) FmReleaseFont(font);
    if (surface) SurfDelete(surface);
    if (started) FmShutdown();
  }
};

}  // namespace

int32_t BrgGetGlyphOutline(Ptr* block, const LOGFONTA* request, uint32_t code, BrgGlyphAlloc alloc) {
  if (!block || !alloc) return 0;
  *block = nullptr;
  GlyphFont f(request);
  if (!f.font) return 0;
  POINT* points = nullptr;
  BYTE* flags = nullptr;
  int count = 0;
  if (!FmGetGlyphOutline(f.font, code, &points, &flags, &count)) return 0;
  int32_t ok = 0;
  if (count >= 0 && count <= 32767) {
    Ptr b = alloc((int16_t)count);
    if (b) {
      ok = 1;
      int ends = 0;  // contour-start and contour-end marks seen so far
      for (int i = 0; i < count && ok; ++i) {
        if (points[i].x < -32768 || points[i].x > 32767 || points[i].y < -32768 || points[i].y > 32767) ok = 0;
        int contour = ends / 2;
        uint8_t on = (flags[i] & 0xC0) == 0xC0 ? 0 : 1;
        TextSetGlyphPoint(b, i, on, (int16_t)contour, (int16_t)points[i].x, (int16_t)points[i].y);
        if (flags[i] & FM_PT_CLOSED) ++ends;
      }
      TextSetGlyphContourCount(b, (int16_t)(ends / 2));
      if (ok) *block = b;
      else TextFreeGlyphBlock(b);
    }
  }
  std::free(points);
  std::free(flags);
  return ok;
}

int32_t BrgGetCharAdvance(const LOGFONTA* request, uint32_t code, int32_t* advance) {
  if (advance) *advance = 0;
  GlyphFont f(request);
  if (!f.started) return 0;
  if (f.font && advance) {
    WORD c = (WORD)code;
    LONG a = 0;
    if (FmGetTextAdvance(f.font, &c, 1, &a)) *advance = (int32_t)a;
  }
  return 1;
}

// --- Drawing into a device ------------------------------------------------------------------

int32_t BrgDrawOutlinePath(BridgeDevice* device, const Contour* outline) {
  if (!device || !outline || outline->pointCount <= 0 || !outline->first) return 1;
  int32_t n = outline->pointCount;
  std::vector<POINT> points((size_t)n);
  std::vector<uint8_t> types((size_t)n);
  // The bounds start empty and take the first point, so drawings of any size
  // (and at any place) are bounded by their own points.
  RECT bounds = {0, 0, 0, 0};
  const ContourPoint* p = outline->first;
  for (int32_t i = 0; i < n; ++i, p = p->next) {
    long long x = (long long)std::floor(p->x) * kBrgDesignUnitsPerInch / kBrgPointsPerInch;
    long long y = (long long)std::floor(p->y) * kBrgDesignUnitsPerInch / kBrgPointsPerInch;
    points[i] = {(LONG)x, (LONG)y};
    types[i] = (uint8_t)(kBrgNodeLine << 6);
    if (i == 0) types[i] = (uint8_t)((kBrgNodeMove << 6) | kBrgNodeEndpoint);
    else if (i == n - 1) types[i] = (uint8_t)((kBrgNodeLine << 6) | kBrgNodeEndpoint);
    if (i == 0) {
      bounds = {points[i].x, points[i].y, points[i].x, points[i].y};
    } else {
      if (points[i].x < bounds.left) bounds.left = points[i].x;
      if (points[i].y < bounds.top) bounds.top = points[i].y;
      if (points[i].x > bounds.right) bounds.right = points[i].x;
      if (points[i].y > bounds.bottom) bounds.bottom = points[i].y;
    }
  }
  BrgPathRecord path = {n, points.data(), types.data(), bounds};
  static const int32_t kPage[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  BrgLayerRecord layer = {1, 0};
  device->BeginPage(kPage);
  device->BeginLayer(&layer);
  device->DrawPath(&path);
  device->EndLayer();
  device->EndPage();
  return 1;
}
