/*
 * Passes a bitmap to an export filter through the bridge's request record, replays the same source
 * into a filter's device, and serialises an outline into a byte stream. The two export entry
 * points fill the shared gSource and then run ImportBridge::ExportDrawing, which reads its input
 * from there. BrgDrawExportSource and the accessors read the same state, so they are useful only
 * until the entry point clears it. The stream path leaves gSource alone: it draws into a local
 * StreamDevice and copies the bytes out.
 */
#include "scene/brgexport.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mac/alerts.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "scene/bridge.h"
#include "scene/brgraster.h"
#include "scene/moviehooks.h"

namespace {

// The export source.
struct ExportSource {
  int32_t bitmap = 0;
  const BITMAPINFOHEADER* header = nullptr;
  const void* pixels = nullptr;
  RasterBitmap* image = nullptr;
  const Contour* list = nullptr;
};
ExportSource gSource;

// Frees the raster view, the one member owned here, and resets the whole source. It must therefore
// run before new fields are set, and again only once the filter has finished with them.
void ReleaseExportImage() {
  RasterFreeBitmap(gSource.image);
  gSource = ExportSource{};
}

// The four callbacks an export request carries: each answers 1 (go on).
int32_t AnswerYes(void*) { return 1; }
typedef int32_t (*ExportCallback)(void*);
const ExportCallback kExportCallbacks[4] = {AnswerYes, AnswerYes, AnswerYes, AnswerYes};

void ShowErrorText(BrgFilterRequest* r) {
  r->errorText[sizeof r->errorText - 1] = 0;
  TbErrorTextBox(r->errorText);
}

int16_t OutputDepth() { return gMovieHooks.exportDepth ? gMovieHooks.exportDepth() : 24; }

// A converted copy of the export image at a depth of 8 bits or less, as a
// packed DIB made with calloc; null when the depth is not held or the
// conversion fails.
BITMAPINFOHEADER* ConvertedCopy(int32_t depth) {
  if (!gSource.image || (depth != 1 && depth != 4 && depth != 8)) return nullptr;
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof h;
  h.biWidth = gSource.header->biWidth;
  h.biHeight = gSource.header->biHeight;
  h.biPlanes = 1;
  h.biBitCount = (WORD)depth;
  h.biSizeImage = BrgDibImageBytes(&h);
  size_t size = BrgPackedDibSize(&h);
  BITMAPINFOHEADER* dib = size ? (BITMAPINFOHEADER*)std::calloc(1, size) : nullptr;
  if (!dib) return nullptr;
  *dib = h;
  if (!BrgConvertRasterToDib(gSource.image, dib, BrgPackedDibBits(dib))) {
    std::free(dib);
    return nullptr;
  }
  return dib;
}

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back((uint8_t)v);
  out.push_back((uint8_t)(v >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}

// The device of the recorded drawing: every call it is given becomes one
// record of the stream.
class StreamDevice : public BridgeDevice {
 public:
  StreamDevice() : BridgeDevice(kBrgStreamDeviceType) {
    out.insert(out.end(), {'K', 'D', 'R', 'W'});
    PutLe32(out, kBrgStreamVersion);
  }
  // Reads ten words, so a record passed here must hold at least ten, as the one from
  // BeginDefaultPage does; null is recorded as ten zeros.
  int32_t BeginPage(const void* record) override {
    const int32_t* words = (const int32_t*)record;
    size_t at = Begin(2, 40);
    for (int i = 0; i < 10; ++i) PutLe32(out, words ? (uint32_t)words[i] : 0);
    return End(at);
  }
  int32_t EndPage() override { return End(Begin(3, 0)); }
  int32_t BeginLayer(const BrgLayerRecord* r) override {
    size_t at = Begin(4, 8);
    PutLe32(out, r ? (uint32_t)r->kind : 0);
    PutLe32(out, r ? (uint32_t)r->layer : 0);
    return End(at);
  }
  int32_t EndLayer() override { return End(Begin(5, 0)); }
  // A path without points or types, or with a count of 0 or less, is recorded with no nodes but
  // keeps its bounds. Each node adds 9 bytes (two 32-bit coordinates and a type byte) to 20 fixed
  // ones: 4 nodes give a payload of 56.
  int32_t DrawPath(const BrgPathRecord* r) override {
    int32_t n = r && r->points && r->types && r->count > 0 ? r->count : 0;
    size_t at = Begin(26, 4 + 16 + 9 * (uint32_t)n);
    PutLe32(out, (uint32_t)n);
    RECT b = r ? r->bounds : RECT{0, 0, 0, 0};
    PutLe32(out, (uint32_t)b.left);
    PutLe32(out, (uint32_t)b.top);
    PutLe32(out, (uint32_t)b.right);
    PutLe32(out, (uint32_t)b.bottom);
    for (int32_t i = 0; i < n; ++i) {
      PutLe32(out, (uint32_t)r->points[i].x);
      PutLe32(out, (uint32_t)r->points[i].y);
    }
    for (int32_t i = 0; i < n; ++i) out.push_back(r->types[i]);
    return End(at);
  }
  std::vector<uint8_t> out;

 private:
  // Writes the 8-byte record head. The payload size is declared up front and not patched later, so
  // each operation must append exactly the bytes it announces, or a reader misses the start of the
  // next record.
  size_t Begin(uint32_t slot, uint32_t size) {
    PutLe16(out, slot);
    PutLe16(out, 0);
    PutLe32(out, size);
    return out.size();
  }
  int32_t End(size_t) { return 0; }
};

}  // namespace

int32_t BrgExportIsBitmap() { return gSource.bitmap; }
const BITMAPINFOHEADER* BrgExportHeader() { return gSource.header; }
const void* BrgExportPixels() { return gSource.pixels; }
const RasterBitmap* BrgExportImage() { return gSource.image; }
const Contour* BrgExportList() { return gSource.list; }

// The factor is 1000 / 0.0254, so the result counts dots per 1000 metres, the unit BrgBitmapRecord
// uses for its resolutions: 96 per inch gives 3779527.
int32_t BrgScreenDotsPerMetre(int32_t axis) {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, axis) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  if (dpi <= 0) dpi = 96;
  return (int32_t)(dpi * 39370.07874015748);
}

// Asks for a file, checks that it takes the output depth, prepares the pixels and runs the
// filter's options, export and end steps in that order. The answer alone does not prove success: 1
// also comes back for a cancelled dialog, an outline source or a refused depth, so the last result
// must be read.
int32_t ImportBridge::ExportDrawing() {
  if (!found_) Init();
  // The filter manager owns the export dialog and the filters: without it
  // nothing can be chosen or written, and the caller hears so.
  if (!found_) {
    BrgSetLastResult(kBrgNoFilter);
    return 0;
  }
  if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestPictures);
  std::memset(&request, 0, sizeof request);
  request.size = kFltRequestSize;
  request.key = key_;
  BrgDialogRecord dialog = {kFltDialogSize, 0x40000, 0x6000, nullptr, nullptr, nullptr};
  char path[1024] = {};
  int32_t chosen = gBrgFilterHooks.fileDialog ? gBrgFilterHooks.fileDialog(&dialog, path, sizeof path) : 0;
  path[sizeof path - 1] = 0;
  if (!chosen || !path[0]) {
    BrgSetLastResult(kBrgNoFile);
    return 1;
  }
  if (!gSource.bitmap) {
    BrgSetLastResult(kBrgNotWritten);
    return 1;
  }
  const BITMAPINFOHEADER* h = gSource.header;
  uint32_t imageBytes = BrgDibImageBytes(h);
  if (!imageBytes || !gSource.pixels) {
    BrgSetLastResult(kBrgNotWritten);
    return 0;
  }
  int16_t depth = OutputDepth();
  if (!BrgFileTakesDepth(path, depth)) {
    // A name whose extension no export filter writes is no question of the
    // colour depth: the user is told to choose a type or an extension.
    TbErrorBox(BrgFileFormat(path) ? kTxtBrgDepthRefused : kTxtBrgNoExportFormat);
    BrgSetLastResult(kBrgNotWritten);
    return 1;
  }

  // Below 16 bits the filter gets a copy converted to the output depth.
  BITMAPINFOHEADER* converted = depth <= 15 ? ConvertedCopy(depth) : nullptr;
  // Without a converted copy the source DIB goes out at its own depth. From here on header, bits
  // and byte count must all come from the same DIB.
  const BITMAPINFOHEADER* out = converted ? converted : h;
  const void* outPixels = converted ? BrgPackedDibBits(converted) : gSource.pixels;
  uint32_t outBytes = BrgDibImageBytes(out);

  // The filter reads rows top first: it gets a turned copy, so the caller's
  // DIB is never touched.
  void* turned = std::malloc(outBytes);
  if (!turned) {
    std::free(converted);
    TbErrorBox(kTxtBrgNoMemory);
    BrgSetLastResult(kBrgNotWritten);
    return 0;
  }
  std::memcpy(turned, outPixels, outBytes);
  BrgFlipRows(out, turned);

  int32_t colours = BrgDibColourCount(out);
  request.width = out->biWidth;
  request.height = out->biHeight;
  request.xResolution = BrgScreenDotsPerMetre(LOGPIXELSX);
  request.yResolution = BrgScreenDotsPerMetre(LOGPIXELSY);
  request.imageSize = request.imageSize2 = (int32_t)outBytes;
  request.frameExport = 0;
  request.colourCount = colours > 0 ? colours : 0;
  // The colour table sits directly behind the header and belongs to the same block, so converted
  // must live until the filter steps are over.
  request.colourTable = colours > 0 ? (const RGBQUAD*)(out + 1) : nullptr;
  request.path = path;
  request.flags = kFltExportDrawingFlags;
  request.callbackCount = 1;
  request.callbacks = kExportCallbacks;
  // The options step sees the picture the right way round, the export
  // itself turned.
  request.pixels = outPixels;
  if (gBrgFilterHooks.exportOptions) gBrgFilterHooks.exportOptions(&request);
  request.pixels = turned;
  // A missing export hook counts as a failed export. The end step runs either way, before the
  // error text is shown.
  int32_t r = gBrgFilterHooks.doExport ? gBrgFilterHooks.doExport(&request) : 0;
  if (gBrgFilterHooks.endExport) gBrgFilterHooks.endExport(&request);
  if (!r) ShowErrorText(&request);
  BrgSetLastResult(r ? kBrgDone : kBrgFilterFailed);
  // The request outlives this call, while these point at the local path and at buffers about to be
  // freed, so they are cleared first.
  request.pixels = nullptr;
  request.colourTable = nullptr;
  request.path = nullptr;
  request.callbacks = nullptr;
  std::free(turned);
  std::free(converted);
  return r ? 1 : 0;
}

// ExportDrawing takes no arguments, so the source has to be in gSource before the call. Its answer
// is dropped here.
void BrgExportBitmap(const BITMAPINFOHEADER* header, const void* pixels) {
  ReleaseExportImage();
  gSource.bitmap = 1;
  gSource.header = header;
  gSource.pixels = pixels;
  gSource.image = BrgViewDib(header, pixels, 0);
  BrgBridge().ExportDrawing();
  ReleaseExportImage();
}

// The release leaves the bitmap flag 0, which makes ExportDrawing stop after the dialog. No raster
// view is made here, so clearing the list is enough afterwards.
int32_t BrgExportOutlines(const Contour* list) {
  ReleaseExportImage();
  gSource.list = list;
  int32_t r = BrgBridge().ExportDrawing();
  gSource.list = nullptr;
  return r;
}

// Answers 1 on each path, even when the table is unusable or nothing could be drawn, so the result
// reports no failure. A bitmap is checked before the document is opened, so a document that was
// begun is also ended.
int32_t BrgDrawExportSource(const BrgDeviceTable* table) {
  if (!table || !table->call || !table->device) return 1;
  BridgeDevice* d = table->device;
  static const int32_t kDocument[8] = {601, 0, 1, 1, 1, 0, 0, 0};
  if (gSource.bitmap) {
    const BITMAPINFOHEADER* h = gSource.header;
    uint32_t bytes = BrgDibImageBytes(h);
    if (!bytes || !gSource.pixels) return 1;
    table->call(d, 0, kDocument, 0, 0);
    int32_t colours = BrgDibColourCount(h);
    std::vector<uint8_t> entries;
    for (int32_t i = 0; i < colours; ++i) {
      const RGBQUAD& q = ((const RGBQUAD*)(h + 1))[i];
      entries.insert(entries.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
    }
    // The record only points at the colour entries and the source pixels, so both must stay alive
    // through the draw call. Pixels per metre times 1000 gives dots per 1000 metres: 2835 becomes
    // 2835000.
    BrgBitmapRecord image = {h->biBitCount >= 24 ? 1 : 10, h->biWidth, h->biHeight, 1, (int16_t)h->biBitCount,
                             (int32_t)bytes, h->biXPelsPerMeter * 1000, h->biYPelsPerMeter * 1000, colours,
                             colours > 0 ? entries.data() : nullptr, (const uint8_t*)gSource.pixels};
    HDC screen = GetDC(nullptr);
    int sw = screen ? GetDeviceCaps(screen, HORZRES) : 0, sh = screen ? GetDeviceCaps(screen, VERTRES) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    // On a screen 1600 wide, an image 400 wide gives 200 / 1600 x 10^10 = 1250000000; one 800 wide
    // would give 2500000000, which does not fit a LONG, and is held at 2147483647. An unknown
    // screen size gives 0.
    auto half = [](int32_t size, int screenSize) {
      if (screenSize <= 0) return (LONG)0;
      double v = (double)size / 2 / screenSize * 1e10;
      return (LONG)(v > INT32_MAX ? INT32_MAX : v);
    };
    LONG hw = half(h->biWidth, sw), hh = half(h->biHeight, sh);
    BrgPictureRecord picture = {&image, {-hw, hh, hw, -hh}, 5};
    table->call(d, 30, &picture, 0, 0);
    table->call(d, 1, nullptr, 0, 0);
    return 1;
  }
  table->call(d, 0, kDocument, 0, 0);
  for (const Contour* c = gSource.list; c; c = c->next) {
    if (c->pointCount <= 0 || !c->first) continue;
    std::vector<POINT> points((size_t)c->pointCount);
    std::vector<uint8_t> types((size_t)c->pointCount);
    RECT bounds;
    int32_t n = BrgOutlineToPath(c, points.data(), types.data(), &bounds);
    BrgPathRecord path = {n, points.data(), types.data(), bounds};
    // In BrgDeviceEntry, entry 6 runs BeginDefaultPage and entry 7 EndDefaultPage, so each contour
    // also brings its own BeginDocument and EndDocument inside the outer pair.
    table->call(d, 6, nullptr, 0, 0);     // begin page
    table->call(d, 8, nullptr, 0, 0);     // begin layer 0, the default
    table->call(d, 33, &path, 0, 0);      // draw path
    table->call(d, 9, nullptr, 0, 0);     // end layer
    table->call(d, 7, nullptr, 0, 0);     // end page
  }
  table->call(d, 1, nullptr, 0, 0);
  return 1;
}

// The whole stream is built first, then copied to the block and, with a path, to the file. The
// file is part of the result: if it cannot be opened or takes fewer bytes than the stream holds,
// the block is freed too.
HGLOBAL BrgRenderToMemoryMetafile(void*, void*, const char* path, const Contour* outline) {
  if (!outline || outline->pointCount <= 0 || !outline->first) return nullptr;
  StreamDevice device;
  BrgDrawOutlinePath(&device, outline);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, device.out.size());
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, device.out.data(), device.out.size());
  GlobalUnlock(block);
  if (path) {
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    bool ok = f != INVALID_HANDLE_VALUE &&
              WriteFile(f, device.out.data(), (DWORD)device.out.size(), &written, nullptr) &&
              written == device.out.size();
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    if (!ok) {
      GlobalFree(block);
      return nullptr;
    }
  }
  return block;
}
