// Movie writers: packed bitmaps, the raw uncompressed movie, the AVI file
// library route, the export route, and the three steps a render calls.
#include "scene/moviefile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mac/files.h"
#include "mac/offscreen.h"
#include "mac/resources.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/user/winuser.h"
#include "scene/moviehooks.h"

// Turns rendered frames into a movie by one of three routes: a raw uncompressed stream written by
// hand to an archive, a compressed AVI through the Video for Windows file library, or export
// functions reached through gMovieHooks. A render calls AviBeginMovie, then AviWriteFrame per
// further frame, then AviEndMovie. Each bitmap first becomes a packed bitmap (header, colour
// table, rows in one block), whose rows are then written as a sample. The compressor options, the
// error class and the library-started flag are globals, so the code serves one compressed movie at
// a time.
int32_t MovErrorClass = kMovErrNone;
// Nonzero makes AviWriteFrame hand its frames to the export hooks and AviEndMovie finish through
// endExport.
int32_t MovExportMode = 0;

namespace {

constexpr int32_t kTxtStreamName = 61637;
// 1 between AVIFileInit and AVIFileExit. AviCloseCompressed does nothing while it is 0, which
// makes a second close harmless even if the caller still holds pointers that were already
// released.
int32_t gAviStarted = 0;
// -1 means no choice was set, so ContentChoice asks the hook; 0 selects the path without rendered
// content.
int32_t gRenderContentChoice = -1;
// Shared by every compressed stream: AviCompressOptions hands out its address, so a change made
// through that pointer takes effect at the next open.
AVICOMPRESSOPTIONS gOptions = {streamtypeVIDEO, kVfwHandlerDIB, 0, (DWORD)ICQUALITY_DEFAULT, 0, 0, nullptr, 0,
                               nullptr, 0, 0};

// The header at the start of a locked packed bitmap.
BITMAPINFOHEADER* HeaderOf(void* p) { return static_cast<BITMAPINFOHEADER*>(p); }

// The pixel map is a handle, so both pointer levels are tested. The null result for a missing port
// is refused later by LayoutOf.
HBITMAP BitmapOf(GrafPort* port) {
  if (!port || !port->pixMap || !*port->pixMap) return nullptr;
  return (*port->pixMap)->bitmap;
}

// 0 for a port without a pixel map; LayoutOf reads a depth of 0 as "use the bitmap's own depth".
int32_t DepthOf(GrafPort* port) {
  if (!port || !port->pixMap || !*port->pixMap) return 0;
  return (*port->pixMap)->pixelSize;
}

// Bytes of a packed bitmap's parts.
struct Packed {
  HGLOBAL block = nullptr;
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  uint32_t paletteBytes = 0;
  explicit Packed(HGLOBAL b) : block(b) {
    if (!b) return;
    header = HeaderOf(GlobalLock(b));
    paletteBytes = AviDibPaletteSize(header);
    // The rows follow the header and the colour table: at 8 bits with a full table they start at
    // 40 + 1024 = 1064.
    bits = reinterpret_cast<uint8_t*>(header) + header->biSize + paletteBytes;
  }
  ~Packed() {
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
  }
  // A copy would unlock and free the same block a second time.
  Packed(const Packed&) = delete;
  Packed& operator=(const Packed&) = delete;
};

void Put32(std::vector<uint8_t>* v, uint32_t x) {
  uint8_t b[4];
  StoreLE32(b, x);
  v->insert(v->end(), b, b + 4);
}
void PutTag(std::vector<uint8_t>* v, const char* t) { v->insert(v->end(), t, t + 4); }

// CFile reports a failed write by throwing an exception pointer, which has to be deleted by
// whoever catches it. Turning it into false here lets the callers work with plain results.
bool WriteAll(CFile* f, const void* p, size_t n) {
  try {
    f->Write(p, (UINT)n);
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

// The placeholder picture of a movie without rendered frames: a small
// 24-bit picture drawn here (the program's resources carry no pictures yet).
GWorldPtr MakePlaceholder() {
  GWorldPtr port = nullptr;
  RECT r = {0, 0, 64, 48};
  if (NewGWorld(&port, 24, &r, nullptr, nullptr, 0) != 0 || !port) return nullptr;
  PixMap* pm = *port->pixMap;
  int32_t rowBytes = TbPixMapRowBytes(port->pixMap);
  for (int y = 0; y < 48; ++y) {
    uint8_t* row = reinterpret_cast<uint8_t*>(pm->baseAddr) + (size_t)y * rowBytes;
    for (int x = 0; x < 64; ++x) {
      // The largest values are 96 + 47 * 3 = 237 here and 63 * 4 = 252 in the next channel, so
      // neither wraps in a byte.
      row[x * 3 + 0] = (uint8_t)(96 + y * 3);
      row[x * 3 + 1] = (uint8_t)(x * 4);
      // Alternates in squares of 8 pixels: (8, 0) gives 1 and so 200, (8, 8) gives 2 and so 40.
      row[x * 3 + 2] = (uint8_t)((x / 8 + y / 8) % 2 ? 200 : 40);
    }
  }
  return port;
}

}  // namespace

AVICOMPRESSOPTIONS* AviCompressOptions() { return &gOptions; }

// The caller frees the returned block. It holds its own copy of the rows, so the port can go
// before the return.
HGLOBAL AviPlaceholderPackedDib() {
  GWorldPtr picture = MakePlaceholder();
  if (!picture) return nullptr;
  HGLOBAL dib = AviPackedDibFromBitmap(BitmapOf(picture), 0, 24, nullptr);
  DisposeGWorld(picture);
  return dib;
}

// Any negative choice is folded to -1, which hands the decision back to the hook.
void AviSetRenderContentChoice(int32_t choice) { gRenderContentChoice = choice < 0 ? -1 : choice; }
int32_t AviGetRenderContentChoice() { return gRenderContentChoice; }

// Counts both end points: 0 to 2 seconds at 15 frames gives 30 + 1 = 31. Equal ends give 1 frame.
int32_t MovFrameCount(float start, float end, int32_t fps) {
  // Written as a negated comparison so that a NaN bound also gives 0.
  if (fps <= 0 || !(end >= start)) return 0;
  // The small addition absorbs float rounding: 0.7f * 10 is about 6.9999999, which floor alone
  // would turn into 6 instead of 7.
  double n = std::floor(((double)end - (double)start) * fps + 1e-3);
  // Tested before the conversion and the + 1, either of which could overflow an int32_t.
  if (n >= (double)INT32_MAX) return INT32_MAX;
  return (int32_t)n + 1;
}

// Takes both header forms, told apart by the leading size field. A nonzero biClrUsed wins over the
// depth and is returned unchecked; AviDibPaletteSize does the limiting.
uint32_t AviDibColourCount(const void* header) {
  if (!header) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(header);
  uint32_t size;
  std::memcpy(&size, p, 4);
  uint16_t bits;
  if (size >= 40) {
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(header);
    if (h->biClrUsed) return h->biClrUsed;
    bits = h->biBitCount;
  } else {
    std::memcpy(&bits, p + 10, 2);  // the core header's bit count
  }
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint16_t AviDibPaletteSize(const void* header) {
  if (!header) return 0;
  uint32_t size;
  std::memcpy(&size, header, 4);
  uint32_t entries = AviDibColourCount(header);
  if (entries > 256) entries = 256;  // a table larger than the depth allows is not a table
  // Entries take 4 bytes after a 40-byte or larger header and 3 after a core header. With at most
  // 256 entries the result is at most 1024, so it fits 16 bits.
  return (uint16_t)(entries * (size >= 40 ? 4 : 3));
}

namespace {

// The rows of a bitmap at a depth: their header, the colour table's bytes,
// and for uncompressed rows their size (known beforehand, so the rows are
// read in one pass without first asking for it).
struct RowsLayout {
  BITMAPINFOHEADER bi{};
  uint32_t pal = 0;
  uint64_t image = 0;
  bool plain = false;
  // 24-bit rows are written whole but for their padding, which is zeroed
  // after them: their memory needs no zeroing first (a 1280 x 960 frame's
  // 3.7 MB written twice).  Other depths write parts of bytes and a colour
  // table: their memory starts zeroed.
  bool wholeRows = false;
};

// Fills the layout without reading any pixels. False only when there is no bitmap or GetObject
// cannot describe it; a size that is empty or too large merely leaves `plain` false.
bool LayoutOf(HBITMAP bitmap, DWORD compression, int32_t bits, RowsLayout* l) {
  if (!bitmap) return false;
  BITMAP bm{};
  if (GetObject(bitmap, sizeof bm, &bm) == 0) return false;
  if (bits == 0) bits = bm.bmPlanes * bm.bmBitsPixel;
  // Rounds up to a depth this code writes: 2 becomes 4, and 16 or 32 become 24.
  bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
  BITMAPINFOHEADER& bi = l->bi;
  bi.biSize = 40;
  bi.biWidth = bm.bmWidth;
  // A positive height asks for rows from the bottom up, whatever the sign in the bitmap.
  bi.biHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  bi.biPlanes = 1;
  bi.biBitCount = (WORD)bits;
  bi.biCompression = compression;
  l->pal = AviDibPaletteSize(&bi);
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes of which 15 are used. The 64-bit arithmetic keeps large sizes from wrapping before the
  // limit test below.
  l->image = (((uint64_t)bits * (uint64_t)bi.biWidth + 31) / 32) * 4 * (uint64_t)bi.biHeight;
  l->plain = compression == 0 && bi.biWidth > 0 && l->image > 0 && 40 + l->pal + l->image <= 0x7FFFFFFF;
  if (l->plain) bi.biSizeImage = (DWORD)l->image;
  l->wholeRows = l->plain && bits == 24 && l->pal == 0;
  return true;
}

// The screen's device context with a palette selected and realized while
// the rows are read, given back at the end.
struct PaletteDc {
  HDC dc = GetDC(nullptr);
  HPALETTE old = nullptr;
  // `dc` is already fetched here, since its member initializer runs before this body. Without a
  // palette the stock default one is used.
  explicit PaletteDc(HPALETTE palette) {
    if (!palette) palette = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    old = dc ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (dc) RealizePalette(dc);
  }
  ~PaletteDc() {
    if (!dc) return;
    // The old palette goes back before the context is released, because the screen's context is
    // shared.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(nullptr, dc);
  }
};

// Reads the plain rows of `l` into `rows` (l.image bytes) with `info`
// (its header l.bi, room for the colour table after it); whole 24-bit rows
// get their padding, and the rows GetDIBits left (a bitmap shorter than its
// header says), zeroed.
bool ReadPlainRows(HDC dc, HBITMAP bitmap, const RowsLayout& l, BITMAPINFO* info, uint8_t* rows) {
  const BITMAPINFOHEADER& bi = l.bi;
  const UINT lines = (UINT)GetDIBits(dc, bitmap, 0, (UINT)bi.biHeight, rows, info, DIB_RGB_COLORS);
  if (lines == 0) return false;
  if (l.wholeRows) {
    // Dividing by the height is safe because wholeRows implies `plain`, which requires a nonzero
    // image size.
    const size_t stride = (size_t)(l.image / (uint64_t)bi.biHeight), used = (size_t)bi.biWidth * 3;
    // If 40 of 48 lines came back, the last 8 strides are cleared; the block may have been
    // allocated without zeroing, so they would otherwise hold stray memory.
    const size_t written = std::min<size_t>(lines, (size_t)bi.biHeight) * stride;
    std::memset(rows + written, 0, (size_t)l.image - written);
    if (stride > used)
      for (size_t y = 0; y < (size_t)bi.biHeight; ++y) std::memset(rows + y * stride + used, 0, stride - used);
  }
  return true;
}

}  // namespace

// Returns a movable, unlocked block that the caller frees, or null. Plain rows have a known size
// and are read in one pass; otherwise GetDIBits is first asked for the size, the block is grown
// and the rows are read in a second pass.
HGLOBAL AviPackedDibFromBitmap(HBITMAP bitmap, DWORD compression, int32_t bits, HPALETTE palette) {
  RowsLayout l;
  if (!LayoutOf(bitmap, compression, bits, &l)) return nullptr;
  const BITMAPINFOHEADER& bi = l.bi;
  const uint32_t pal = l.pal;
  const bool plain = l.plain;
  // Only the whole-row case skips zeroing, since ReadPlainRows then writes or clears every byte of
  // the rows.
  HGLOBAL block = GlobalAlloc(l.wholeRows ? GMEM_MOVEABLE : GMEM_MOVEABLE | GMEM_ZEROINIT,
                              (SIZE_T)(40 + pal + (plain ? l.image : 0)));
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), &bi, 40);
  GlobalUnlock(block);
  bool ok;
  {
    PaletteDc screen(palette);
    HDC dc = screen.dc;
    ok = dc != nullptr;
    if (ok && plain) {
      auto* g = static_cast<BITMAPINFO*>(GlobalLock(block));
      ok = ReadPlainRows(dc, bitmap, l, g, reinterpret_cast<uint8_t*>(g) + 40 + pal);
      GlobalUnlock(block);
    } else if (ok) {
      auto* h = static_cast<BITMAPINFO*>(GlobalLock(block));
      // With no row buffer GetDIBits only fills in the header, including biSizeImage where the
      // driver knows it.
      ok = GetDIBits(dc, bitmap, 0, (UINT)bi.biHeight, nullptr, h, DIB_RGB_COLORS) != 0;
      if (ok && h->bmiHeader.biSizeImage == 0) {
        uint64_t image = l.image;
        // No size was reported, so one and a half times the uncompressed size is reserved for
        // compressed rows.
        if (compression != 0) image = image * 3 / 2;
        ok = image <= 0x7FFFFFFF;
        h->bmiHeader.biSizeImage = (DWORD)image;
      }
      uint64_t total = 40 + (uint64_t)pal + h->bmiHeader.biSizeImage;
      // Unlocked before the resize, which may move the block; `h` is dead from here on and the
      // address is taken again afterwards.
      GlobalUnlock(block);
      if (ok) {
        HGLOBAL grown = GlobalReAlloc(block, (SIZE_T)total, GMEM_MOVEABLE | GMEM_ZEROINIT);
        // A failed GlobalReAlloc leaves the old block valid, so `block` keeps it and the common
        // exit below frees it.
        if (!grown) ok = false;
        else block = grown;
      }
      if (ok) {
        auto* g = static_cast<BITMAPINFO*>(GlobalLock(block));
        uint8_t* rows = reinterpret_cast<uint8_t*>(g) + 40 + pal;
        ok = GetDIBits(dc, bitmap, 0, (UINT)bi.biHeight, rows, g, DIB_RGB_COLORS) != 0;
        GlobalUnlock(block);
      }
    }
  }
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

// ---- raw route -------------------------------------------------------------

int32_t AviWriteRawHeader(CFile* archive, HBITMAP bitmap, int32_t bits, int32_t rate, int32_t frameCount,
                          int32_t scale, int32_t* counter, int32_t extraBytes) {
  if (!archive || !counter || rate <= 0 || scale <= 0 || frameCount < 0 || extraBytes < 0) return 0;
  Packed p(AviPackedDibFromBitmap(bitmap, 0, bits, nullptr));
  if (!p.block) return 0;
  const BITMAPINFOHEADER& h = *p.header;
  uint64_t image = h.biSizeImage, palette = p.paletteBytes;
  // 160 covers the fixed parts: 4 + (8 + 56) for the list tag and main header, 8 + 4 for the inner
  // list, 8 + 64 for the stream header and 8 for the format chunk's head.
  uint64_t hdrl = 160 + 40 + palette;
  // Each frame adds an 8-byte chunk head: 31 frames of 9216 bytes give 4 + 31 * 9224 = 285948.
  // Rows are padded to 4 bytes, so no chunk needs a pad byte.
  uint64_t movi = 4 + (uint64_t)frameCount * (8 + image);
  uint64_t riff = 4 + (8 + hdrl) + (8 + movi) + (uint64_t)extraBytes;
  if (riff > 0xFFFFFFFFull) return 0;  // the sizes would not fit their fields
  // In 64 bits: a large frame at a high rate passes 32 bits before the division.
  uint64_t bytesPerSec = image * (uint64_t)rate / (uint64_t)scale;
  uint32_t absHeight = (uint32_t)(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  std::vector<uint8_t> v;
  PutTag(&v, "RIFF");
  Put32(&v, (uint32_t)riff);
  PutTag(&v, "AVI ");
  PutTag(&v, "LIST");
  Put32(&v, (uint32_t)hdrl);
  PutTag(&v, "hdrl");
  PutTag(&v, "avih");
  Put32(&v, 56);
  // Microseconds per frame: scale 100 and rate 1500 give 66666.
  Put32(&v, (uint32_t)((uint64_t)scale * 1000000ull / (uint64_t)rate));
  Put32(&v, (uint32_t)std::min<uint64_t>(bytesPerSec, 0xFFFFFFFFull));
  Put32(&v, 0);  // padding granularity
  Put32(&v, 0);  // flags: no index
  Put32(&v, (uint32_t)frameCount);
  Put32(&v, 0);  // initial frames
  Put32(&v, 1);  // streams
  Put32(&v, 0);  // suggested buffer size
  Put32(&v, (uint32_t)h.biWidth);
  Put32(&v, absHeight);
  for (int i = 0; i < 4; ++i) Put32(&v, 0);
  PutTag(&v, "LIST");
  Put32(&v, (uint32_t)(84 + 40 + palette));
  PutTag(&v, "strl");
  PutTag(&v, "strh");
  // Twelve 4-byte fields and a rectangle of four 32-bit values: 48 + 16 = 64. A field added or
  // dropped below must change this and the enclosing sizes too.
  Put32(&v, 64);
  PutTag(&v, "vids");
  Put32(&v, 0);  // handler
  Put32(&v, 0);  // flags
  Put32(&v, 0);  // priority and language
  Put32(&v, 0);  // initial frames
  Put32(&v, (uint32_t)scale);
  Put32(&v, (uint32_t)rate);
  Put32(&v, 0);  // start
  Put32(&v, (uint32_t)frameCount);
  Put32(&v, 0);    // suggested buffer size
  Put32(&v, 500);  // quality
  Put32(&v, 0);    // sample size
  Put32(&v, 0);
  Put32(&v, 0);
  Put32(&v, (uint32_t)(h.biWidth - 1));
  Put32(&v, absHeight - 1);
  PutTag(&v, "strf");
  Put32(&v, (uint32_t)(40 + palette));
  Put32(&v, 40);
  Put32(&v, (uint32_t)h.biWidth);
  Put32(&v, (uint32_t)h.biHeight);
  // Planes and bit count are 16-bit fields, so they are stored byte by byte, low byte first.
  v.push_back(1);
  v.push_back(0);
  v.push_back((uint8_t)h.biBitCount);
  v.push_back((uint8_t)(h.biBitCount >> 8));
  Put32(&v, h.biCompression);
  Put32(&v, h.biSizeImage);
  Put32(&v, (uint32_t)h.biXPelsPerMeter);
  Put32(&v, (uint32_t)h.biYPelsPerMeter);
  Put32(&v, h.biClrUsed);
  Put32(&v, h.biClrImportant);
  const uint8_t* colours = reinterpret_cast<const uint8_t*>(p.header) + h.biSize;
  v.insert(v.end(), colours, colours + palette);
  PutTag(&v, "LIST");
  Put32(&v, (uint32_t)movi);
  PutTag(&v, "movi");
  // The whole header goes out in one write, and the counter is reset only once that has succeeded.
  if (!WriteAll(archive, v.data(), v.size())) return 0;
  *counter = 0;
  return 1;
}

namespace {

// One "00db" chunk of packed rows; counter + 1.  1, or 0.
int32_t WriteRawRows(CFile* archive, const uint8_t* rows, uint32_t bytes, int32_t* counter) {
  std::vector<uint8_t> head;
  PutTag(&head, "00db");
  Put32(&head, bytes);
  if (!WriteAll(archive, head.data(), head.size()) || !WriteAll(archive, rows, bytes)) return 0;
  ++*counter;
  return 1;
}

}  // namespace

int32_t AviWriteRawFrame(CFile* archive, HBITMAP bitmap, int32_t bits, int32_t* counter) {
  if (!archive || !counter) return 0;
  Packed p(AviPackedDibFromBitmap(bitmap, 0, bits, nullptr));
  if (!p.block) return 0;
  return WriteRawRows(archive, p.bits, p.header->biSizeImage, counter);
}

// ---- the AVI file library route ---------------------------------------------

namespace {

// AviOpenCompressed with the frame already packed (`p`: its format).
HRESULT OpenCompressed(const char* path, PAVIFILE* file, PAVISTREAM* compressed, PAVISTREAM* plain, const Packed& p,
                       int32_t rate, int32_t length, int32_t scale, int32_t* counter) {
  if (!file || !compressed || !plain || !counter || !path) return AVIERR_BADPARAM;
  // Paired with the AVIFileExit in AviCloseCompressed; from here on each early failure goes
  // through that function.
  AVIFileInit();
  MovErrorClass = kMovErrNone;
  *counter = 0;
  gAviStarted = 1;
  *file = nullptr;
  *compressed = nullptr;
  *plain = nullptr;
  // Every movie file is opened with the library's own handler.
  HRESULT r = AVIFileOpen(file, path, OF_CREATE | OF_READWRITE, nullptr);
  if (r != AVIERR_OK) {
    MovErrorClass = kMovErrCreate;
    AviCloseCompressed(*file, *compressed, *plain);
    return r;
  }
  // Packing happened before this call, but its failure is handled only after the open, so that the
  // library state and the error class are set the same way as for other failures.
  if (!p.block) {
    MovErrorClass = kMovErrCreate;
    AviCloseCompressed(*file, *compressed, *plain);
    return AVIERR_MEMORY;
  }
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = (DWORD)scale;
  si.dwRate = (DWORD)rate;
  si.dwLength = (DWORD)length;
  si.dwQuality = 1;
  int32_t h = p.header->biHeight < 0 ? -p.header->biHeight : p.header->biHeight;
  si.rcFrame = {0, 0, p.header->biWidth - 1, h - 1};
  Str255 name;
  TbGetString(kTxtStreamName, name);
  // A Pascal string: the length is in byte 0. 63 characters leave room for the closing zero in the
  // 64-character name.
  size_t n = std::min<size_t>(name[0], 63);
  std::memcpy(si.szName, name + 1, n);
  si.szName[n] = 0;
  r = AVIFileCreateStream(*file, plain, &si);
  if (r != AVIERR_OK) {
    MovErrorClass = kMovErrCreate;
    AviCloseCompressed(*file, *compressed, *plain);
    *file = nullptr;
    *plain = nullptr;
    return r;
  }
  // The compressed stream wraps the plain one: samples are written to the former and reach the
  // file through the latter.
  r = AVIMakeCompressedStream(compressed, *plain, &gOptions, nullptr);
  if (r != AVIERR_OK) {
    MovErrorClass = kMovErrCompressor;
    AviCloseCompressed(*file, *compressed, *plain);
    *file = nullptr;
    *plain = nullptr;
    *compressed = nullptr;
    return r;
  }
  // The format, header plus colour table, has to be set before the first sample. The streams stay
  // open whatever this returns.
  return AVIStreamSetFormat(*compressed, 0, p.header, (LONG)(p.header->biSize + p.paletteBytes));
}

}  // namespace

HRESULT AviOpenCompressed(const char* path, PAVIFILE* file, PAVISTREAM* compressed, PAVISTREAM* plain,
                          HBITMAP bitmap, int32_t bits, int32_t rate, int32_t length, int32_t scale,
                          int32_t* counter) {
  if (!file || !compressed || !plain || !counter || !path) return AVIERR_BADPARAM;
  Packed p(AviPackedDibFromBitmap(bitmap, 0, bits, nullptr));
  return OpenCompressed(path, file, compressed, plain, p, rate, length, scale, counter);
}

namespace {

// Packed rows as sample *counter (null rows: a frame that could not be
// packed); counter + 1.  1, or 0 (MovErrorClass 4 unless already set).
int32_t WriteCompressedRows(PAVISTREAM compressed, const uint8_t* rows, uint32_t bytes, int32_t* counter) {
  // The tests run left to right, so a null counter or stream is never used.
  const bool ok = compressed && counter && rows &&
                  AVIStreamWrite(compressed, *counter, 1, const_cast<uint8_t*>(rows), (LONG)bytes, 0, nullptr,
                                 nullptr) == AVIERR_OK;
  if (!ok) {
    // Keeps the first cause: if making the compressor failed, the write that then fails for want
    // of a stream still reports the compressor.
    if (MovErrorClass == kMovErrNone) MovErrorClass = kMovErrFrame;
    return 0;
  }
  ++*counter;
  return 1;
}

}  // namespace

int32_t AviWriteCompressedFrame(PAVISTREAM compressed, HBITMAP bitmap, int32_t bits, int32_t* counter) {
  // Passed on with null rows so that the error class is set as for any other failed frame.
  if (!compressed || !counter) return WriteCompressedRows(nullptr, nullptr, 0, counter);
  Packed p(AviPackedDibFromBitmap(bitmap, 0, bits, nullptr));
  return WriteCompressedRows(compressed, p.bits, p.block ? p.header->biSizeImage : 0, counter);
}

// Releases both streams, then the file, then the library. Null pointers are skipped, so a partly
// opened movie can be closed too. Returns 1 in each case.
int32_t AviCloseCompressed(PAVIFILE file, PAVISTREAM compressed, PAVISTREAM plain) {
  if (!gAviStarted) return 1;
  if (plain) AVIStreamRelease(plain);
  if (compressed) AVIStreamRelease(compressed);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  gAviStarted = 0;
  return 1;
}

// ---- the steps of a render ---------------------------------------------------

namespace {

// An explicit choice wins, then the hook; without either, 1 selects rendered content.
int32_t ContentChoice() {
  if (gRenderContentChoice >= 0) return gRenderContentChoice;
  return gMovieHooks.movieContentChoice ? gMovieHooks.movieContentChoice() : 1;
}
int16_t ExportDepth() { return gMovieHooks.exportDepth ? gMovieHooks.exportDepth() : 24; }

// A positive preset count wins over the one derived from the time range.
int32_t FrameCountOf(const MovieOutput* m) {
  if (m->frameCount > 0) return m->frameCount;
  return MovFrameCount((float)m->rangeStartSec, (float)m->rangeEndSec, m->framesPerSecond);
}

// Clearing the pointers makes later frames fail at once and lets AviEndMovie run again after an
// error.
void CloseMovie(MovieOutput* m) {
  AviCloseCompressed(m->aviFile, m->compStream, m->plainStream);
  m->aviFile = nullptr;
  m->compStream = nullptr;
  m->plainStream = nullptr;
}

}  // namespace

// 0 on success. A failed frame closes the library's file and streams, so later calls cannot add
// samples after a gap.
int32_t AviWriteFrame(GrafPort* framePort, MovieOutput* movie) {
  if (!movie) return kMovStatusBadArg;
  HBITMAP bitmap = BitmapOf(framePort);
  if (MovExportMode) {
    HGLOBAL dib = AviPackedDibFromBitmap(bitmap, 0, ExportDepth(), nullptr);
    // AviBeginMovie leaves the counter at 1 on this route, so the first call here passes 2, the
    // next 3. The block is freed as soon as the hook returns.
    const int32_t ok =
        dib && gMovieHooks.exportNextFrame ? gMovieHooks.exportNextFrame(dib, movie->frameCounter + 1) : 0;
    if (dib) GlobalFree(dib);
    ++movie->frameCounter;
    if (ok) return 0;
    CloseMovie(movie);
    return kMovStatusFailed;
  }
  if (movie->rawArchive || movie->compStream) {
    Packed p(AviPackedDibFromBitmap(bitmap, 0, DepthOf(framePort), nullptr));
    return AviWritePackedFrame(movie, p.bits, p.block ? p.header->biSizeImage : 0);
  }
  // Nothing is open, so null rows are sent on to take the common failure path.
  return AviWritePackedFrame(movie, nullptr, 0);
}

// Gives the rows alone, without header or colour table, in the form AviWritePackedFrame takes.
// Returns their size, or 0 when packing fails or `room` is too small.
size_t AviPackFrameRows(GrafPort* framePort, uint8_t* out, size_t room) {
  HBITMAP bitmap = BitmapOf(framePort);
  RowsLayout l;
  if (!out || !LayoutOf(bitmap, 0, DepthOf(framePort), &l)) return 0;
  if (l.wholeRows) {
    // Straight into `out`: no block of the frame's size made, filled and
    // copied for every frame.
    if (l.image > room) return 0;
    // Has space for just one colour entry, which is enough because whole rows have no colour
    // table.
    BITMAPINFO info{};
    info.bmiHeader = l.bi;
    PaletteDc screen(nullptr);
    return screen.dc && ReadPlainRows(screen.dc, bitmap, l, &info, out) ? (size_t)l.image : 0;
  }
  Packed p(AviPackedDibFromBitmap(bitmap, 0, DepthOf(framePort), nullptr));
  if (!p.block || !out || p.header->biSizeImage == 0 || p.header->biSizeImage > room) return 0;
  std::memcpy(out, p.bits, p.header->biSizeImage);
  return p.header->biSizeImage;
}

// A raw archive takes precedence over the compressed stream. Missing or oversized rows count as a
// failed frame.
int32_t AviWritePackedFrame(MovieOutput* movie, const uint8_t* rows, size_t bytes) {
  if (!movie) return kMovStatusBadArg;
  int32_t ok;
  if (movie->rawArchive) {
    ok = rows && bytes <= 0xFFFFFFFFu ? WriteRawRows(movie->rawArchive, rows, (uint32_t)bytes, &movie->frameCounter)
                                      : 0;
  } else {
    // The library takes the size as a signed 32-bit value, so anything larger is turned into null
    // rows and refused.
    ok = WriteCompressedRows(movie->compStream, bytes <= 0x7FFFFFFF ? rows : nullptr, (uint32_t)bytes,
                             &movie->frameCounter);
  }
  if (!ok) {
    CloseMovie(movie);
    return kMovStatusFailed;
  }
  return 0;
}

// Opens the chosen route and delivers the first frame as well, so AviWriteFrame is meant for the
// second frame onwards.
int32_t AviBeginMovie(GrafPort* framePort, MovieOutput* movie) {
  if (!movie) return kMovStatusBadArg;
  // A rate of 0 or less has no frame duration: refuse before anything opens.
  if (movie->framesPerSecond <= 0) return kMovStatusBadArg;
  const char* path = TbFileSpecPath(&movie->file);
  movie->frameCounter = 1;
  HBITMAP bitmap = BitmapOf(framePort);
  int32_t depth = DepthOf(framePort);
  // The rate is stored in hundredths with a scale of 100: 15 frames become 1500 / 100.
  int32_t rate = movie->framesPerSecond * 100;
  int32_t n = FrameCountOf(movie);
  if (movie->rawArchive) {
    if (ContentChoice() == 0) return 0;
    if (!AviWriteRawHeader(movie->rawArchive, bitmap, depth, rate, n, 100, &movie->frameCounter, movie->extraBytes))
      return kMovStatusFailed;
    // The header has just reset the counter to 0; this writes the first frame and raises it to 1.
    return AviWriteFrame(framePort, movie);
  }
  if (MovExportMode) {
    HGLOBAL dib = AviPackedDibFromBitmap(bitmap, 0, ExportDepth(), nullptr);
    int32_t ok = dib && gMovieHooks.exportFrame
                     ? gMovieHooks.exportFrame(path, dib, n, (double)(1000 / movie->framesPerSecond))
                     : 0;
    if (dib) GlobalFree(dib);
    // A filter that refused the first frame stops the render here, rather
    // than after every frame has been rendered for nothing.
    return ok ? 0 : kMovStatusFailed;
  }
  // Cleared before the first possible return below, so that stale pointers are not taken for open
  // streams.
  movie->aviFile = nullptr;
  movie->compStream = nullptr;
  movie->plainStream = nullptr;
  if (!path) return kMovStatusFailed;
  if (ContentChoice() == 0) {
    GWorldPtr picture = MakePlaceholder();
    if (!picture) return 0;
    HBITMAP pb = BitmapOf(picture);
    // A rate of 400 over a scale of 100 is 4 frames a second, so the single picture lasts a
    // quarter of a second.
    AviOpenCompressed(path, &movie->aviFile, &movie->compStream, &movie->plainStream, pb, 24, 400, 1, 100,
                      &movie->frameCounter);
    int32_t ok = AviWriteCompressedFrame(movie->compStream, pb, 24, &movie->frameCounter);
    DisposeGWorld(picture);
    return ok;
  }
  // The first frame is packed once: its rows give the stream's format and
  // are its first sample.
  Packed p(AviPackedDibFromBitmap(bitmap, 0, depth, nullptr));
  // The result is not tested: without a compressed stream compStream is null, so the write below
  // gets null rows, fails and closes the movie.
  OpenCompressed(path, &movie->aviFile, &movie->compStream, &movie->plainStream, p, rate, 1, 100,
                 &movie->frameCounter);
  const bool packed = p.block && movie->compStream;
  return AviWritePackedFrame(movie, packed ? p.bits : nullptr, packed ? p.header->biSizeImage : 0) == 0
             ? 0
             : kMovStatusFailed;
}

// The export route must be confirmed by its hook. A raw archive is left open for its owner;
// otherwise the streams are closed, which does nothing if an earlier failure already did so.
int32_t AviEndMovie(MovieOutput* movie) {
  if (!movie) return kMovStatusBadArg;
  if (MovExportMode) {
    int32_t ok = gMovieHooks.endExport ? gMovieHooks.endExport() : 0;
    if (!ok) return kMovStatusFailed;
  }
  if (!movie->rawArchive) CloseMovie(movie);
  return 0;
}
