// Conversions of presentations: interchange data to Windows metafiles, text
// metafiles, 16-bit interchange data and DIBs, and back.
#include "players/oleconv.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "bmx/bmxdevice.h"
#include "bmx/bmxreader.h"
#include "bmx/bmxwrite.h"
#include "gdiutils/gduparams.h"
#include "platform/kernel/globalmem.h"
#include "platform/mmio/mmio.h"
#include "platform/ole/ole2.h"
#include "players/bmfdev.h"
#include "players/bmfgen.h"
#include "players/bmfplay.h"
#include "players/metaplay.h"
#include "suite/runtime/surface.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxstream.h"

namespace {

// Carries a drawing from one form to another by opening a source, playing it into a device that
// writes the wanted form, and taking the output once that device has ended. BmxSource and ReadPict
// open the input; BmxTarget and RasterPlay hold the output and release it when a step fails. A
// nonzero result from playing, or from closing a writer, throws the half-made output away. The
// writers of interchange data and text need OleConvStartup first, and Windows metafiles are played
// through the shared table g_players, so replacing its entries changes later conversions.
int32_t Clamp(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// Both entries are set from the start and OleSetMetaPlayers stores no null in them, so the two
// forwarding functions call through without a test.
OleMetaPlayers g_players{&WmfPlayHandle, &EmfPlayHandle};

// A reading memory stream over a block, a BMX reader on it and its box.
struct BmxSource {
  ByteStream stream{};
  // Stays false for a stream lent through OpenReader, which remains the caller's to close.
  bool open = false;
  BmxReader* reader = nullptr;
  RECT box{0, 0, 0, 0};

  bool OpenBlock(HGLOBAL block) {
    if (!block || !ByteStreamOpen(block, BYTESTREAM_MEMORY, TRUE, &stream)) return false;
    open = true;
    return OpenReader(&stream);
  }
  bool OpenReader(ByteStream* s) {
    reader = BmxReaderOpen(s);
    if (!reader) return false;
    // A reader whose bounds cannot be read stays in the field, so the destructor still closes it.
    if (BmxReaderGetPageBounds(reader, 0, &box) != 0) return false;
    return true;
  }
  ~BmxSource() {
    // The reader works on the stream and therefore goes first.
    if (reader) BmxReaderClose(reader);
    if (open) ByteStreamClose(&stream);
  }
};

// A 32-bit interchange writer on a new memory block.
struct BmxTarget {
  ByteStream stream{};
  bool open = false;
  BmxWriterOptions options{};
  UdxBmxParams params{};
  UdxDeviceHandle* device = nullptr;

  bool Open(bool is32) {
    // The writer's device type has to be registered before UdxCreateDevice is asked for it.
    OleConvStartup();
    if (!ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, FALSE, &stream)) return false;
    open = true;
    options.is32 = is32 ? 1 : 0;
    params.stream = &stream;
    params.options = is32 ? &options : nullptr;
    device = UdxCreateDevice(UDX_DEVICE_BMX, &params);
    return device != nullptr;
  }
  // Finishes the file and hands its block over; null when it failed.
  HGLOBAL Finish() {
    // Closing the writer can fail after a good playback, so its result decides whether the block
    // is handed over. Call this just after an Open that returned true, as the device is used
    // untested.
    int32_t r = UdxCloseDevice(device);
    device = nullptr;
    ByteStreamClose(&stream);
    open = false;
    HGLOBAL block = stream.memory;
    // Detached so that the destructor does not free the block the caller now owns.
    stream.memory = nullptr;
    if (r != 0) {
      if (block) GlobalFree(block);
      return nullptr;
    }
    return block;
  }
  ~BmxTarget() {
    // A converter that returns early gets here with these still set: the device goes before the
    // stream it writes to, and the memory block last.
    if (device) UdxDestroyDevice(device);
    if (open) ByteStreamClose(&stream);
    if (stream.memory) GlobalFree(stream.memory);
  }
};

// The raster record of the DIB converters.
UdxRasterParams RasterRecord(int32_t bitsPerPixel, int32_t dpi) {
  // The page edges and the pixel size stay zero here. The caller fills them in before RasterPlay,
  // which refuses a size of zero.
  UdxRasterParams p{};
  p.isDib = 1;
  p.create = 1;
  p.kind = bitsPerPixel == 1 ? 1 : bitsPerPixel == 4 ? 10 : bitsPerPixel == 8 ? 3 : bitsPerPixel == 24 ? 4 : 1;
  p.fountainSteps = 50;
  p.limitWord = 0;
  p.word14 = 1;
  p.word20 = 2;
  p.ditherSelector = 2;
  p.xResolution = p.yResolution = dpi;
  return p;
}

// The largest DIB the converters make (bytes of 32-bit pixels): a box
// read from a damaged block must not ask for gigabytes.
constexpr uint64_t kMaxDibBytes = uint64_t(1) << 28;

// Plays one page into a raster record's new DIB; 1 with *out set.
template <class Play>
BOOL RasterPlay(HGLOBAL* out, UdxRasterParams* p, Play&& play) {
  if (!out || p->width <= 0 || p->height <= 0) return 0;
  // Four bytes a pixel are counted at every depth, so 8192 by 8192 just passes and 8193 by 8192
  // does not. Even two sides of 2147483647 keep the product within 64 unsigned bits.
  if (uint64_t(p->width) * uint64_t(p->height) * 4 > kMaxDibBytes) return 0;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_RASTER, p);
  if (!device) return 0;
  int32_t r = play(device);
  UdxDestroyDevice(device);
  // The DIB is collected from the record after the device has gone. A failed playback may leave a
  // partial one there; it is freed and *out keeps its old value.
  if (r != 0 || !p->dib) {
    if (p->dib) GlobalFree(p->dib);
    if (p->bitmap && !p->dib) p->bitmap = nullptr;
    return 0;
  }
  *out = p->dib;
  return 1;
}

// Locks a METAFILEPICT block: its header, or false when it holds no
// metafile.
bool ReadPict(HGLOBAL pict, METAFILEPICT* out) {
  // Checked before locking, since a shorter block would be read past its end.
  if (!pict || GlobalSize(pict) < sizeof(METAFILEPICT)) return false;
  const METAFILEPICT* p = static_cast<const METAFILEPICT*>(GlobalLock(pict));
  if (!p) return false;
  *out = *p;
  // The copied header outlives the lock, but its hMF still belongs to the block: callers play it
  // and must not delete it.
  GlobalUnlock(pict);
  return out->hMF != nullptr;
}

}  // namespace

// The sums are made in 64 bits, so an edge at 2147483640 grown by 15 stops at 2147483647 instead
// of wrapping. Growing {0, 1000, 2000, 0} by 15 gives {-15, 1015, 2015, -15}.
RECT MetaGrowRect(const RECT& r, int32_t m) {
  return RECT{Clamp(int64_t(r.left) - m), Clamp(int64_t(r.top) + m), Clamp(int64_t(r.right) + m),
              Clamp(int64_t(r.bottom) - m)};
}

void OleSetMetaPlayers(const OleMetaPlayers* players) {
  // Starting from the built-in pair means that a table with one null entry puts that player back
  // to the default, whatever was set before.
  g_players = OleMetaPlayers{&WmfPlayHandle, &EmfPlayHandle};
  if (players) {
    if (players->wmfPlayHandle) g_players.wmfPlayHandle = players->wmfPlayHandle;
    if (players->emfPlayHandle) g_players.emfPlayHandle = players->emfPlayHandle;
  }
}

int32_t OleWmfPlayHandle(UdxDeviceHandle* device, HMETAFILE metafile, const RECT* target, int32_t keepAspect) {
  return g_players.wmfPlayHandle(device, metafile, target, keepAspect);
}

int32_t OleEmfPlayHandle(UdxDeviceHandle* device, HENHMETAFILE metafile, const RECT* target, int32_t keepAspect) {
  return g_players.emfPlayHandle(device, metafile, target, keepAspect);
}

void OleConvStartup() {
  // BmxTarget::Open and OleBmxToTextMetafile come through here on each conversion, so both
  // registrations are repeated and must tolerate that.
  BmxRegisterDevice();
  BmfRegisterDevice();
}

// ---------------------------------------------------------------------------
// Interchange data to a Windows metafile.

HGLOBAL OleBmxToMetafilePict(ByteStream* stream) {
  BmxSource src;
  if (!stream || !src.OpenReader(stream)) return nullptr;
  DrawSurface* surface = SurfCreateMetafile(nullptr);
  if (!surface) return nullptr;
  RECT grown = MetaGrowRect(src.box, 15);
  SurfSetMapMode(surface, MM_ANISOTROPIC);
  SurfSetWindowOrg(surface, grown.left, grown.top, nullptr);
  // The vertical extent is bottom minus top and so negative for a y-up box: top 1015 and bottom
  // -15 give -1030, which makes y grow upwards from the origin at the top.
  SurfSetWindowExt(surface, Clamp(int64_t(grown.right) - grown.left), Clamp(int64_t(grown.bottom) - grown.top),
                   nullptr);
  // The device's page is the widened box with top and bottom exchanged.
  UdxGdiParams params;
  UdxGdiParamsInit(&params, surface, nullptr);
  params.bandRect = RECT{grown.left, grown.bottom, grown.right, grown.top};
  params.flattenLevel = 1;
  params.fountainSteps = 50;
  params.word16 = 1;
  params.polyFillMode = 1;
  // Starts as a failure, so a device that cannot be created takes the same way out as a failed
  // playback.
  int32_t played = 2;
  if (UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_GDI_SIMPLE, &params)) {
    played = BmxReaderPlayPage(src.reader, 1, device);
    UdxDestroyDevice(device);
  }
  // The device must be gone before its recording is closed. Closing happens after a failure too,
  // because it is what ends the metafile DC and yields the handle to delete.
  HMETAFILE metafile = CloseMetaFile(SurfUnwrapDC(surface));
  if (!metafile) return nullptr;
  if (played != 0) {
    DeleteMetaFile(metafile);
    return nullptr;
  }
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, sizeof(METAFILEPICT));
  METAFILEPICT* p = block ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    DeleteMetaFile(metafile);
    return nullptr;
  }
  p->mm = MM_ANISOTROPIC;
  // Design units are a hundredth of a HIMETRIC unit: a box 25400 wide grows to 25430 and is stored
  // as 254. The absolute value keeps the extents positive whichever way the box runs.
  p->xExt = LONG(std::llabs(int64_t(grown.right) - grown.left) / 100);
  p->yExt = LONG(std::llabs(int64_t(grown.top) - grown.bottom) / 100);
  // From here the block carries the metafile, and whoever frees the block has to delete the
  // metafile first.
  p->hMF = metafile;
  GlobalUnlock(block);
  return block;
}

HGLOBAL OleBmxBlockToMetafilePict(HGLOBAL bmx) {
  ByteStream s{};
  if (!bmx || !ByteStreamOpen(bmx, BYTESTREAM_MEMORY, TRUE, &s)) return nullptr;
  HGLOBAL r = OleBmxToMetafilePict(&s);
  ByteStreamClose(&s);
  return r;
}

// ---------------------------------------------------------------------------
// To interchange data.

HGLOBAL OleMetafilePictToBmx(HGLOBAL pict) {
  METAFILEPICT mp;
  if (!ReadPict(pict, &mp)) return nullptr;
  BmxTarget out;
  if (!out.Open(true)) return nullptr;
  // HIMETRIC extents times 100 are design units. An extent of 30000000 would give 3000000000,
  // which is held at 2147483647.
  RECT target{0, Clamp(int64_t(mp.yExt) * 100), Clamp(int64_t(mp.xExt) * 100), 0};
  if (OleWmfPlayHandle(out.device, mp.hMF, &target, 1) != 0) return nullptr;
  return out.Finish();
}

HGLOBAL OleTextMetafileToBmx(HGLOBAL textMetafile) {
  if (!textMetafile) return nullptr;
  SIZE_T size = GlobalSize(textMetafile);
  // The length goes into a signed 32-bit field of MMIOINFO below, hence the upper limit.
  if (size == 0 || size > 0x7FFFFFFF) return nullptr;
  BmxTarget out;
  if (!out.Open(true)) return nullptr;
  char* text = static_cast<char*>(GlobalLock(textMetafile));
  if (!text) return nullptr;
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  // The memory file reads the locked block in place, so it has to be closed before the block is
  // unlocked.
  info.pchBuffer = text;
  info.cchBuffer = LONG(size);
  HMMIO file = mmioOpenA(nullptr, &info, MMIO_READ);
  int32_t drew = file ? BmfPlay(out.device, file) : 0;
  if (file) mmioClose(file, 0);
  GlobalUnlock(textMetafile);
  // The verdict comes from BmfLastPlayResult, not from BmfPlay's return value. The file is tested
  // first because without one nothing was played and the last result would belong to an earlier
  // call.
  if (!file || BmfLastPlayResult() != 0) return nullptr;
  (void)drew;
  return out.Finish();
}

HGLOBAL OleBmxTo16(ByteStream* stream) {
  BmxSource src;
  if (!stream || !src.OpenReader(stream)) return nullptr;
  BmxTarget out;
  if (!out.Open(false)) return nullptr;
  if (BmxReaderPlayPage(src.reader, 1, out.device) != 0) return nullptr;
  return out.Finish();
}

HGLOBAL OleBmxBlockTo16(HGLOBAL bmx) {
  ByteStream s{};
  if (!bmx || !ByteStreamOpen(bmx, BYTESTREAM_MEMORY, TRUE, &s)) return nullptr;
  HGLOBAL r = OleBmxTo16(&s);
  ByteStreamClose(&s);
  return r;
}

// ---------------------------------------------------------------------------
// Interchange data to a text metafile.

namespace {

void BuiltInTextOptions(BmfGenOptions* o) {
  std::memset(o, 0, sizeof *o);
  o->fountainSteps = 50;
  o->bitmaps1Bit = o->bitmaps8Bit = o->bitmaps24Bit = o->compressedBitmaps = 1;
  o->monoBitmapFills = o->fountainFills = o->vectorFills = o->bezierCurves = 1;
  o->penStyle = 1;
  o->binaryBitmaps = 1;
  o->vectorMaxPolygonSize = 4096;
}

}  // namespace

HGLOBAL OleBmxToTextMetafile(ByteStream* stream, BOOL yDown, BOOL keepOptions, BOOL configured) {
  OleConvStartup();
  BmfGenOptions options;
  // keepOptions outranks configured: with both set, the options are cleared and nothing is read.
  if (keepOptions) {
    std::memset(&options, 0, sizeof options);
  } else if (configured) {
    BmfGenReadClipboardOptions(&options);
  } else {
    BuiltInTextOptions(&options);
  }
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 1024);
  if (!block) return nullptr;
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = static_cast<HPSTR>(GlobalLock(block));
  info.cchBuffer = 1024;
  // For a memory file this is the step by which MMIO enlarges the buffer. Left at zero, the text
  // could not grow past the first 1024 bytes.
  info.adwInfo[0] = 1024;
  HMMIO file = info.pchBuffer ? mmioOpenA(nullptr, &info, MMIO_READWRITE | MMIO_CREATE) : nullptr;
  if (!file) {
    if (info.pchBuffer) GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  }
  // Any nonzero start value serves: a source or device that fails to open then ends in the failure
  // branch below.
  int32_t played = 350;
  {
    BmxSource src;
    if (stream && src.OpenReader(stream)) {
      RECT box = src.box;
      if (yDown) std::swap(box.top, box.bottom);
      BmfDeviceParams params{};
      params.options = &options;
      params.extent = &box;
      params.stream = file;
      if (UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_BMF, &params)) {
        played = BmxReaderPlayPage(src.reader, 1, device);
        // The device is closed even after a failed playback, and before the file it writes to. The
        // earlier failure is kept, and the closing result counts when playback returned 0.
        int32_t r = UdxCloseDevice(device);
        if (played == 0) played = r;
      }
    }
  }
  // The text's length, then the block the file ends in.
  LONG length = mmioSeek(file, 0, SEEK_CUR);
  mmioFlush(file, 0);
  MMIOINFO now{};
  mmioGetInfo(file, &now, 0);
  // Growing may have moved the text to another block, so the handle is found from the current
  // buffer and the first one may be stale. This must be read before mmioClose.
  HGLOBAL final = now.pchBuffer ? GlobalHandle(now.pchBuffer) : block;
  mmioClose(file, 0);
  if (!final) final = block;
  GlobalUnlock(final);
  if (played != 0 || length <= 0) {
    GlobalFree(final);
    return nullptr;
  }
  // Trims the unused tail so that the block's size tells the text's length. If trimming fails, the
  // longer block is still returned.
  if (SIZE_T(length) < GlobalSize(final)) {
    if (HGLOBAL cut = GlobalReAlloc(final, SIZE_T(length), GMEM_MOVEABLE)) final = cut;
  }
  return final;
}

HGLOBAL OleBmxBlockToTextMetafile(HGLOBAL bmx, BOOL yDown, BOOL keepOptions, BOOL configured) {
  ByteStream s{};
  if (!bmx || !ByteStreamOpen(bmx, BYTESTREAM_MEMORY, TRUE, &s)) return nullptr;
  HGLOBAL r = OleBmxToTextMetafile(&s, yDown, keepOptions, configured);
  ByteStreamClose(&s);
  return r;
}

// ---------------------------------------------------------------------------
// To DIBs.

BOOL OleBmxToDib(HGLOBAL* out, ByteStream* stream, int32_t bitsPerPixel, int32_t dpi) {
  BmxSource src;
  if (!out || !stream || dpi <= 0 || !src.OpenReader(stream)) return 0;
  UdxRasterParams p = RasterRecord(bitsPerPixel, dpi);
  p.left = src.box.left;
  p.top = src.box.top;
  p.right = src.box.right;
  p.bottom = src.box.bottom;
  // 254 design units are a thousandth of an inch. A width of 254000 becomes 1000, and at 96 dpi 96
  // pixels; a width of 2540 becomes 10 and then 960 / 1000 = 0 pixels, which RasterPlay refuses.
  int64_t w = std::llabs(int64_t(src.box.right) - src.box.left) / 254;
  int64_t h = std::llabs(int64_t(src.box.top) - src.box.bottom) / 254;
  int64_t pw = int64_t(dpi) * w / 1000, ph = int64_t(dpi) * h / 1000;
  if (pw > INT32_MAX || ph > INT32_MAX) return 0;
  p.width = int32_t(pw);
  p.height = int32_t(ph);
  return RasterPlay(out, &p, [&](UdxDeviceHandle* device) { return BmxReaderPlayPage(src.reader, 1, device); });
}

BOOL OleBmxBlockToDib(HGLOBAL* out, HGLOBAL bmx, int32_t bitsPerPixel, int32_t dpi) {
  ByteStream s{};
  if (!bmx || !ByteStreamOpen(bmx, BYTESTREAM_MEMORY, TRUE, &s)) return 0;
  BOOL r = OleBmxToDib(out, &s, bitsPerPixel, dpi);
  ByteStreamClose(&s);
  return r;
}

BOOL OleMetafilePictToDib(HGLOBAL* out, HGLOBAL pict, int32_t bitsPerPixel, int32_t dpi) {
  METAFILEPICT mp;
  // METAFILEPICT allows zero or negative extents for pictures without a fixed size. They are
  // refused because the pixel size is worked out from them.
  if (!out || dpi <= 0 || !ReadPict(pict, &mp) || mp.xExt <= 0 || mp.yExt <= 0) return 0;
  UdxRasterParams p = RasterRecord(bitsPerPixel, dpi);
  p.left = 0;
  p.top = mp.yExt;
  p.right = mp.xExt;
  p.bottom = 0;
  // An extent of 2540 HIMETRIC is one inch, so at 96 dpi 96 x 2540 x 100 / 254000 gives 96 pixels.
  uint64_t pw = uint64_t(dpi) * uint64_t(mp.xExt) * 100 / 254000, ph = uint64_t(dpi) * uint64_t(mp.yExt) * 100 / 254000;
  if (pw > INT32_MAX || ph > INT32_MAX) return 0;
  p.width = int32_t(pw);
  p.height = int32_t(ph);
  // The same rectangle as the page in the raster record, so the picture is fitted to the whole
  // bitmap.
  RECT target{0, mp.yExt, mp.xExt, 0};
  return RasterPlay(out, &p, [&](UdxDeviceHandle* device) { return OleWmfPlayHandle(device, mp.hMF, &target, 1); });
}
