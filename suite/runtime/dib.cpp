// DIB routines over packed DIBs in movable global memory.
#include "suite/runtime/dib.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/byteorder.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/winuser.h"

// The code steps over the header by sizeof and copies structures straight into blocks, so padding
// inside either type would shift the table and the pixels of every DIB built here.
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the packed header is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "colour-table entries are 4 bytes");

namespace {

// Blocks are movable, so a handle has to go through GlobalLock before its memory can be touched,
// and each lock needs its matching GlobalUnlock.
const UINT kShared = GMEM_MOVEABLE | GMEM_DDESHARE;
// Larger images than this are refused before any allocation.
const unsigned long long kMaxImage = 256ull << 20;

// When set, this is asked before each allocation made through Alloc. A 0 answer makes that
// allocation fail, so tests can reach the out-of-memory paths.
BOOL (*g_mayAllocate)(SIZE_T) = nullptr;

// Sizes arrive as 64-bit sums so that a header, table and image added together cannot wrap. Zero
// and anything beyond 32 bits are refused here, before the cast to SIZE_T. The result is null on
// refusal, which callers handle like a failed GlobalAlloc.
HGLOBAL Alloc(UINT flags, unsigned long long bytes) {
  if (bytes == 0 || bytes > 0xFFFFFFFFull) return nullptr;
  if (g_mayAllocate && !g_mayAllocate(static_cast<SIZE_T>(bytes))) return nullptr;
  return GlobalAlloc(flags, static_cast<SIZE_T>(bytes));
}

bool SupportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// DIB rows are padded to 4 bytes: the bits are rounded up to whole 32-bit words. A 24-bit row of
// 10 pixels has 240 bits, (240 + 31) / 32 = 8 words, so 32 bytes for 30 bytes of colour. Callers
// pass a width that is not negative, since the cast would turn a negative one into a huge number.
unsigned long long Stride(long long width, int bpp) {
  return (static_cast<unsigned long long>(width) * static_cast<unsigned>(bpp) + 31) / 32 * 4;
}

// Colours of the table: the colours-used field when set (at most 2^bits
// for depths up to 8, so a wrong field cannot size the table beyond what
// the pixels can index), else the full table of 1, 4 and 8 bits.
unsigned long long TableEntries(const BITMAPINFOHEADER* h) {
  // Zero here means that the depth does not index a table. With 4 bits the limit is 16, so a
  // colours-used field of 300 counts as 16; with 24 bits there is no limit and the field is taken
  // as it stands.
  unsigned long long most = h->biBitCount >= 1 && h->biBitCount <= 8 ? 1ull << h->biBitCount : 0;
  if (h->biClrUsed) return most && h->biClrUsed > most ? most : h->biClrUsed;
  // With the field at 0, only the standard indexed depths get a full table; a depth such as 2 or 5
  // bits yields no entries.
  return most == 2 || most == 16 || most == 256 ? most : 0;
}

// The three colour masks in front of the table of a bit-field DIB.
unsigned long long MaskBytes(const BITMAPINFOHEADER* h) {
  return h->biCompression == BI_BITFIELDS && (h->biBitCount == 16 || h->biBitCount == 32) ? 12 : 0;
}

// The pixels' bytes: the image-size field, or for an uncompressed DIB that
// leaves it 0 the padded rows.
unsigned long long ImageBytes(const BITMAPINFOHEADER* h) {
  // The field wins even for uncompressed data, so a block with spare room behind its rows is
  // measured with that room.
  if (h->biSizeImage) return h->biSizeImage;
  // The length of compressed rows cannot be worked out from the dimensions, so a missing size
  // counts as 0.
  if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) return 0;
  // Negative heights mark top-down DIBs. Widening before the negation keeps the most negative LONG
  // from overflowing.
  unsigned long long rows = h->biHeight < 0 ? -static_cast<long long>(h->biHeight) : h->biHeight;
  long long width = h->biWidth < 0 ? 0 : h->biWidth;
  return Stride(width, h->biBitCount) * rows;
}

// A locked DIB block whose parts have been checked against the block size.
struct View {
  HGLOBAL handle = nullptr;
  BYTE* base = nullptr;
  size_t blockSize = 0;
  BITMAPINFOHEADER* hdr = nullptr;
  RGBQUAD* colors = nullptr;
  UINT colorCount = 0;
  BYTE* bits = nullptr;
  size_t stride = 0;
  LONG width = 0;
  LONG rows = 0;
  size_t imageBytes = 0;

  ~View() {
    // A null base means that no lock was taken, so a view whose Open failed early is left alone.
    if (base) GlobalUnlock(handle);
  }
};

// Locks the block and checks its header and colour table; with `pixels`
// also that it is an uncompressed DIB of a supported depth whose rows all
// lie inside the block.
bool Open(DibHandle dib, View* v, bool pixels) {
  // The block must hold a whole header before any field of it is read.
  if (!dib) return false;
  size_t size = GlobalSize(dib);
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BYTE* base = static_cast<BYTE*>(GlobalLock(dib));
  if (!base) return false;
  // Handle and base are stored before the remaining checks, so each later return of false still
  // has its lock released by the view's destructor.
  v->handle = dib;
  v->base = base;
  v->blockSize = size;
  v->hdr = reinterpret_cast<BITMAPINFOHEADER*>(base);
  const BITMAPINFOHEADER* h = v->hdr;
  // A height of INT_MIN has no positive counterpart, so code further on can negate the height
  // freely once this test has passed.
  if (h->biSize != sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT_MIN)
    return false;
  // More colours than the pixels can index: a damaged header.
  if (h->biBitCount >= 1 && h->biBitCount <= 8 && h->biClrUsed > (1u << h->biBitCount)) return false;
  // Layout of the block: 40 header bytes, then 12 bytes of masks if there are any, then 4 bytes
  // per colour, then the pixels. An 8-bit DIB with a full table has its pixels at 40 + 1024 =
  // 1064.
  unsigned long long entries = TableEntries(h), masks = MaskBytes(h);
  // Header, masks, table and pixels all lie inside the block.
  if (sizeof(BITMAPINFOHEADER) + masks + entries * 4 + ImageBytes(h) > size) return false;
  v->colorCount = static_cast<UINT>(entries);
  v->colors = entries ? reinterpret_cast<RGBQUAD*>(base + sizeof(BITMAPINFOHEADER) + masks) : nullptr;
  v->bits = base + sizeof(BITMAPINFOHEADER) + masks + entries * 4;
  // Callers that need just the header, the table or the block stop here, which lets compressed
  // DIBs through; those that walk rows go on to the stricter checks.
  if (!pixels) return true;
  if (h->biWidth < 0 || h->biHeight == INT_MIN || h->biCompression != BI_RGB || !SupportedDepth(h->biBitCount))
    return false;
  // The rows are measured again from width and depth, because the image-size field used above may
  // be smaller than what the rows really take.
  unsigned long long stride = Stride(h->biWidth, h->biBitCount);
  unsigned long long rows = h->biHeight < 0 ? -static_cast<long long>(h->biHeight) : h->biHeight;
  unsigned long long image = stride * rows;
  // Masks need no place in this sum: a bit-field DIB has already been turned away by the BI_RGB
  // test.
  size_t room = size - sizeof(BITMAPINFOHEADER) - entries * 4;
  // Dividing the product back detects a multiplication that wrapped. Without that test a huge
  // image could appear to fit in the block.
  if (stride == 0 || image / rows != stride || image > room || image > kMaxImage) return false;
  v->stride = static_cast<size_t>(stride);
  v->width = h->biWidth;
  v->rows = static_cast<LONG>(rows);
  v->imageBytes = static_cast<size_t>(image);
  return true;
}

// The stored row of picture row r counted from the top.
BYTE* RowFromTop(const View& v, LONG r) {
  // Bottom-up DIBs store the last picture row first: with 10 rows, picture row 0 is stored row 9.
  // Top-down ones are stored in picture order.
  LONG stored = v.hdr->biHeight < 0 ? r : v.rows - 1 - r;
  return v.bits + static_cast<size_t>(stored) * v.stride;
}

bool WithinLimits(int bitsTotal, int width, int height) {
  if (width <= 0 || height <= 0 || bitsTotal <= 0) return false;
  // A row may take 8000 words (32000 bytes) and the whole bitmap 500000 bytes. At 24 bits and 400
  // pixels a row is 300 words or 1200 bytes, so 416 rows pass and 417 do not.
  long long words = (static_cast<long long>(bitsTotal) * width + 31) / 32;
  return words <= 8000 && words * 4 * height <= 500000;
}

// trunc(size * scale + 0.5) held in the int range (0 for anything odd).
int ScaledSize(int size, double scale) {
  // Halves round up: 3 at scale 0.5 gives 1.5 + 0.5 = 2.
  double v = static_cast<double>(size) * scale + 0.5;
  // Written as a negated comparison so that a NaN scale also ends up here. The 0 returned is later
  // refused by WithinLimits, so an odd scale produces no bitmap.
  if (!(v >= 0.0) || v > 2147483647.0) return 0;
  return static_cast<int>(v);
}

}  // namespace

// Passing null removes the hook, and allocations are then limited only by size.
void DibSetAllocHookForTests(BOOL (*mayAllocate)(SIZE_T bytes)) { g_mayAllocate = mayAllocate; }

// ---------------------------------------------------------------------------
// Headers, sizes and memory

void DibInitHeader(BITMAPINFOHEADER* h, LONG width, LONG height, int bpp) {
  // The whole header is cleared first, so the colour counts and resolution are 0, which for depths
  // up to 8 means a full table. A negative height is stored as given and marks a top-down DIB.
  std::memset(h, 0, sizeof *h);
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bpp);
  h->biCompression = BI_RGB;
  unsigned long long rows = height < 0 ? -static_cast<long long>(height) : height;
  // A width or depth that is not positive gives an image size of 0 instead of reaching Stride,
  // where the casts would make it enormous. Sizes beyond 32 bits are held at the largest DWORD.
  unsigned long long image = width > 0 && bpp > 0 ? Stride(width, bpp) * rows : 0;
  h->biSizeImage = image > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(image);
}

// Only the header is written. The block is not asked to be zeroed, so the caller must fill the
// colour table and the pixels before using them.
DibHandle DibCreate(LONG width, LONG height, int bpp) {
  if (width <= 0 || height == 0 || !SupportedDepth(bpp)) return nullptr;
  BITMAPINFOHEADER h;
  DibInitHeader(&h, width, height, bpp);
  unsigned long long image = Stride(width, bpp) * static_cast<unsigned long long>(height < 0 ? -1LL * height : height);
  if (image > kMaxImage) return nullptr;
  unsigned long long total = sizeof h + TableEntries(&h) * 4 + image;
  HGLOBAL block = Alloc(kShared, total);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  std::memcpy(p, &h, sizeof h);
  GlobalUnlock(block);
  return block;
}

// The new DIB takes the depth, resolution and colours of the given one but has its own dimensions,
// and its pixels start as zero. The source's pixels are not read, hence the Open without the pixel
// check.
DibHandle DibCreateLike(DibHandle dib, LONG width, LONG height) {
  View v;
  if (!Open(dib, &v, false) || width <= 0 || height == 0 || !SupportedDepth(v.hdr->biBitCount)) return nullptr;
  unsigned long long rows = height < 0 ? -static_cast<long long>(height) : height;
  unsigned long long image = Stride(width, v.hdr->biBitCount) * rows;
  if (image > kMaxImage) return nullptr;
  size_t table = static_cast<size_t>(v.colorCount) * 4;
  HGLOBAL block = Alloc(kShared | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + table + image);
  if (!block) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(p, v.base, sizeof(BITMAPINFOHEADER) + table);
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
  // The copied header still describes the source, so dimensions and image size are replaced before
  // anyone can measure the new block by them.
  h->biWidth = width;
  h->biHeight = height;
  h->biSizeImage = static_cast<DWORD>(image);
  GlobalUnlock(block);
  return block;
}

DibHandle DibCopy(DibHandle dib) {
  View v;
  if (!Open(dib, &v, false)) return nullptr;
  // The whole block: a header whose image size is 0 still has its rows.
  HGLOBAL block = Alloc(kShared, v.blockSize);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  std::memcpy(p, v.base, v.blockSize);
  GlobalUnlock(block);
  return block;
}

// The caller's variable is set to null as well, so a second call with the same variable does
// nothing.
void DibFreeHandle(DibHandle* dib) {
  if (!dib || !*dib) return;
  GlobalFree(*dib);
  *dib = nullptr;
}

// Checks just that a header fits, not that its fields make sense. It therefore also answers for
// DIBs that Open would refuse.
BOOL DibGetHeader(DibHandle dib, BITMAPINFOHEADER* out) {
  if (!dib || !out || GlobalSize(dib) < sizeof(BITMAPINFOHEADER)) return 0;
  void* p = GlobalLock(dib);
  if (!p) return 0;
  std::memcpy(out, p, sizeof *out);
  GlobalUnlock(dib);
  return 1;
}

// Converts in place: the buffer holds a 12-byte core header on entry and must have room for 40
// bytes. The colour table that follows a core header, with its 3-byte entries, is not converted
// here.
void DibHeaderFromCore(BITMAPINFOHEADER* header) {
  if (!header) return;
  const BYTE* p = reinterpret_cast<const BYTE*>(header);
  // The four fields must be read before the memset, which clears the same memory. They are
  // unsigned 16-bit values, so a core header cannot describe a top-down DIB.
  WORD width = LoadLE16(p + 4), height = LoadLE16(p + 6), planes = LoadLE16(p + 8), bpp = LoadLE16(p + 10);
  std::memset(header, 0, sizeof *header);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = planes;
  header->biBitCount = bpp;
}

BOOL DibIsValid(DibHandle dib) {
  View v;
  return Open(dib, &v, false) ? 1 : 0;
}

UINT DibNumColors(const BITMAPINFOHEADER* h) {
  if (!h) return 0;
  unsigned long long n = TableEntries(h);
  return n > UINT_MAX ? UINT_MAX : static_cast<UINT>(n);
}

// Counts the masks as part of the table, since both lie between header and pixels. A 16-bit
// bit-field DIB without colours thus has a size of 12 although DibNumColors gives 0.
UINT DibColorTableSize(const BITMAPINFOHEADER* h) {
  if (!h) return 0;
  unsigned long long n = DibNumColors(h) * 4ull + MaskBytes(h);
  return n > UINT_MAX ? UINT_MAX : static_cast<UINT>(n);
}

UINT DibColorTableInfo(const BITMAPINFOHEADER* h, UINT* count, UINT* bytes) {
  UINT size = DibColorTableSize(h);
  if (count) *count = DibNumColors(h);
  if (bytes) *bytes = size;
  return size;
}

DWORD DibGetTotalSize(const BITMAPINFOHEADER* h) {
  if (!h) return 0;
  // Starting from 0ull makes the sum 64-bit, so a damaged header gives the largest DWORD instead
  // of a small wrapped number.
  unsigned long long total = 0ull + h->biSize + DibColorTableSize(h) + ImageBytes(h);
  return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
}

DWORD DibGetTotalSizeH(DibHandle dib) {
  BITMAPINFOHEADER h;
  return DibGetHeader(dib, &h) ? DibGetTotalSize(&h) : 0;
}

// Works on a header already in memory and cannot check how much memory follows it. Both outputs
// are written even for a null header, and the result is null when there are no colours.
RGBQUAD* DibGetColorTable(BITMAPINFOHEADER* h, UINT* count, UINT* bytes) {
  UINT n = 0, size = 0;
  if (h) DibColorTableInfo(h, &n, &size);
  if (count) *count = n;
  if (bytes) *bytes = size;
  if (!h || DibNumColors(h) == 0) return nullptr;
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(h) + sizeof(BITMAPINFOHEADER) + MaskBytes(h));
}

void* DibGetBits(BITMAPINFOHEADER* h) {
  if (!h) return nullptr;
  // Uses the header's own size field, so the header must be initialised. The pointer is worked
  // out, not checked; DibLockBits does the checked version from a handle.
  return reinterpret_cast<BYTE*>(h) + h->biSize + DibColorTableSize(h);
}

void* DibLockBits(DibHandle dib) {
  View v;
  if (!Open(dib, &v, false)) return nullptr;
  BYTE* bits = v.bits;
  // Lock counts nest: Open took one lock, this takes a second, and the view's destructor gives
  // back the first. The caller must call GlobalUnlock once when done with the pointer.
  GlobalLock(dib);  // the caller's lock, kept after the view lets go of its own
  return bits;
}

// The directions are seen from the caller: `in` receives bytes from the block and `out` supplies
// bytes to it. Data starts right behind the 40-byte header, so it covers the colour table as well
// as the pixels.
static BOOL DataAccess(DibHandle dib, void* in, const void* out, DWORD length) {
  if (!dib || (length && !in && !out)) return 0;
  // The length is tested against the real block size, so a request reaching past the end fails as
  // a whole and copies nothing.
  if (GlobalSize(dib) < sizeof(BITMAPINFOHEADER) + static_cast<size_t>(length)) return 0;
  BYTE* p = static_cast<BYTE*>(GlobalLock(dib));
  if (!p) return 0;
  if (in) std::memcpy(in, p + sizeof(BITMAPINFOHEADER), length);
  if (out) std::memcpy(p + sizeof(BITMAPINFOHEADER), out, length);
  GlobalUnlock(dib);
  return 1;
}

BOOL DibReadData(DibHandle dib, void* buffer, DWORD length) { return DataAccess(dib, buffer, nullptr, length); }
BOOL DibWriteData(DibHandle dib, const void* buffer, DWORD length) { return DataAccess(dib, nullptr, buffer, length); }

// Accepts a bitmap file image or a bare DIB, with a 12-byte core header or one of 40 bytes and
// more, and builds a fresh packed DIB from it: 40-byte header, 4-byte colours, bottom-up rows. The
// source memory is only read. Anything compressed, cut short or out of range gives null, decided
// before the allocation.
DibHandle DibFromMemory(const void* data, size_t size) {
  if (!data) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(data);
  size_t n = size;
  bool haveOffset = false;
  unsigned long long bitsAt = 0;
  if (n >= 14 && p[0] == 'B' && p[1] == 'M') {
    unsigned long long off = LoadLE32(p + 10);
    if (off < 14) return nullptr;
    // The file header counts the pixel offset from the start of the file. The pointer moves past
    // those 14 bytes, so they come off the offset too: 1078 in a 256-colour file becomes 1064.
    bitsAt = off - 14;
    haveOffset = true;
    p += 14;
    n -= 14;
  }
  if (n < 12) return nullptr;
  uint32_t headerSize = LoadLE32(p);
  long long width, height;
  int bpp;
  uint32_t clrUsed = 0, xppm = 0, yppm = 0, clrImportant = 0;
  unsigned entrySize;
  if (headerSize == 12) {
    width = LoadLE16(p + 4);
    height = LoadLE16(p + 6);
    bpp = LoadLE16(p + 10);
    // Core headers are followed by 3-byte colours without the fourth, reserved byte.
    entrySize = 3;
  } else if (headerSize >= 40 && headerSize <= n) {
    width = static_cast<int32_t>(LoadLE32(p + 4));
    height = static_cast<int32_t>(LoadLE32(p + 8));
    bpp = LoadLE16(p + 14);
    if (LoadLE32(p + 16) != BI_RGB) return nullptr;
    xppm = LoadLE32(p + 24);
    yppm = LoadLE32(p + 28);
    clrUsed = LoadLE32(p + 32);
    clrImportant = LoadLE32(p + 36);
    entrySize = 4;
  } else {
    return nullptr;
  }
  if (width <= 0 || height == 0 || height == INT_MIN || !SupportedDepth(bpp)) return nullptr;
  unsigned long long colors = bpp <= 8 ? (1ull << bpp) : 0;
  // A table may be shorter than the depth allows, but not longer. Depths above 8 may carry up to
  // 256 colours as well, and these are kept in the result.
  if (clrUsed) {
    if (clrUsed > 256 || (bpp <= 8 && clrUsed > colors)) return nullptr;
    colors = clrUsed;
  }
  // Colours follow the header at its declared size, so the extra fields of longer headers are
  // skipped and do not reach the result.
  unsigned long long tableAt = headerSize;
  if (tableAt + colors * entrySize > n) return nullptr;
  unsigned long long rows = height < 0 ? -height : height;
  unsigned long long stride = Stride(width, bpp);
  // Both factors are bounded before they are multiplied, so the product cannot wrap past the
  // limit.
  if (stride > kMaxImage || rows > kMaxImage || stride * rows > kMaxImage) return nullptr;
  unsigned long long image = stride * rows;
  // A bare DIB names no offset, so its pixels are taken to follow the table directly.
  if (!haveOffset) bitsAt = tableAt + colors * entrySize;
  // Subtracting from n, once the offset is known to be inside, avoids a sum that might overflow.
  if (bitsAt > n || image > n - bitsAt) return nullptr;

  HGLOBAL block = Alloc(kShared | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + colors * 4 + image);
  if (!block) return nullptr;
  BYTE* out = static_cast<BYTE*>(GlobalLock(block));
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(out);
  // The positive row count is stored instead of the source height, matching the bottom-up order of
  // the rows written below.
  DibInitHeader(h, static_cast<LONG>(width), static_cast<LONG>(rows), bpp);
  h->biXPelsPerMeter = static_cast<LONG>(xppm);
  h->biYPelsPerMeter = static_cast<LONG>(yppm);
  h->biClrUsed = clrUsed;
  h->biClrImportant = clrImportant;
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(out + sizeof(BITMAPINFOHEADER));
  for (unsigned long long i = 0; i < colors; ++i) {
    const BYTE* e = p + tableAt + i * entrySize;
    table[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  // Rows are kept bottom-up; a top-down source is turned over.
  BYTE* dst = out + sizeof(BITMAPINFOHEADER) + colors * 4;
  for (unsigned long long r = 0; r < rows; ++r) {
    unsigned long long from = height < 0 ? rows - 1 - r : r;
    std::memcpy(dst + r * stride, p + bitsAt + from * stride, static_cast<size_t>(stride));
  }
  GlobalUnlock(block);
  return block;
}

// ---------------------------------------------------------------------------
// Palettes

static HPALETTE MakePalette(UINT count, const PALETTEENTRY* entries) {
  // LOGPALETTE already contains one entry, so the buffer has room for one more than is used, and a
  // count of 0 would still give a complete structure.
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  std::memcpy(lp->palPalEntry, entries, count * sizeof(PALETTEENTRY));
  return CreatePalette(lp);
}

// The caller owns the palette and deletes it. Null also means that the DIB has no colours, as with
// most 24-bit images, so it need not be an error.
HPALETTE DibCreatePalette(DibHandle dib) {
  View v;
  if (!Open(dib, &v, false) || v.colorCount == 0) return nullptr;
  UINT count = v.colorCount > 256 ? 256 : v.colorCount;
  std::vector<PALETTEENTRY> entries(count);
  // The table stores blue first and a palette entry red first, so the channels are copied by name
  // and not as a block.
  for (UINT i = 0; i < count; ++i) entries[i] = PALETTEENTRY{v.colors[i].rgbRed, v.colors[i].rgbGreen, v.colors[i].rgbBlue, 0};
  return MakePalette(count, entries.data());
}

int DibScreenPaletteSize(HDC dc) {
  if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
  long long n = GetDeviceCaps(dc, SIZEPALETTE);
  if (n * 4 + 8 > 64000) n = 16000;
  // Screens with fewer than 32 palette entries are treated like those without a palette.
  return n < 32 ? 0 : static_cast<int>(n);
}

HPALETTE DibGetScreenPalette() {
  HDC screen = GetDC(nullptr);
  int n = DibScreenPaletteSize(screen);
  ReleaseDC(nullptr, screen);
  if (n <= 0) return nullptr;
  std::vector<PALETTEENTRY> entries(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    entries[i] = PALETTEENTRY{static_cast<BYTE>(i & 0xFF), static_cast<BYTE>((i >> 8) & 0xFF), 0, PC_EXPLICIT};
  return MakePalette(static_cast<UINT>(n), entries.data());
}

// ---------------------------------------------------------------------------
// Conversion and drawing

HBITMAP DibToBitmap(HDC dc, DibHandle dib) {
  View v;
  if (!Open(dib, &v, true)) return nullptr;
  if (v.hdr->biBitCount == 1) {
    // The one-bit bitmap takes rows padded to 16 bits, top row first.
    size_t rowBytes = (static_cast<size_t>(v.width) + 15) / 16 * 2;
    HGLOBAL temp = Alloc(GHND, static_cast<unsigned long long>(rowBytes) * v.rows);
    if (!temp) return nullptr;
    BYTE* rows = static_cast<BYTE*>(GlobalLock(temp));
    for (LONG r = 0; r < v.rows; ++r) std::memcpy(rows + r * rowBytes, RowFromTop(v, r), rowBytes);
    HBITMAP bm = CreateBitmap(v.width, v.rows, 1, 1, rows);
    GlobalUnlock(temp);
    GlobalFree(temp);
    return bm;
  }
  // The DIB's colours are selected and realized before the conversion, so that a palette device
  // can match them. A DIB without a table uses the stock palette, which must not be deleted; hence
  // the separate `made`.
  HPALETTE made = DibCreatePalette(dib);
  HPALETTE pal = made ? made : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  HBITMAP bm = CreateDIBitmap(dc, v.hdr, CBM_INIT, v.bits, reinterpret_cast<const BITMAPINFO*>(v.hdr), DIB_RGB_COLORS);
  // The palette has to leave the DC before it is deleted.
  if (old) SelectPalette(dc, old, FALSE);
  if (made) DeleteObject(made);
  return bm;
}

// Runs GetDIBits twice, first for the image size alone and then for colours and pixels. A bpp of 0
// keeps the bitmap's own depth. The palette stays the caller's; without one the screen's is made
// and deleted here. The bitmap should not be selected into a DC during the call.
DibHandle DibFromBitmap(HBITMAP bitmap, BOOL extraRoom, int bpp, HPALETTE palette) {
  BITMAP bm;
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
  if (bpp == 0) bpp = bm.bmPlanes * bm.bmBitsPixel;
  if (!SupportedDepth(bpp)) return nullptr;
  HDC screen = GetDC(nullptr);
  HPALETTE made = palette ? nullptr : DibGetScreenPalette();
  HPALETTE use = palette ? palette : made;
  HPALETTE old = use ? SelectPalette(screen, use, FALSE) : nullptr;
  if (use) RealizePalette(screen);
  // Room behind the header for a full table and for masks, because GetDIBits writes there
  // according to the depth.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
    DWORD masks[3];
  } info;
  std::memset(&info, 0, sizeof info);
  DibInitHeader(&info.h, bm.bmWidth, bm.bmHeight, bpp);
  DibHandle result = nullptr;
  if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                DIB_RGB_COLORS)) {
    info.h.biCompression = BI_RGB;
    unsigned long long image = info.h.biSizeImage;
    // Some drivers leave the size field at 0; the padded rows then give it.
    if (image == 0) image = Stride(bm.bmWidth, bpp) * static_cast<unsigned long long>(bm.bmHeight);
    // Half as much again is reserved on request: 5000 bytes of pixels become a block part of 7500,
    // and the size field records 7500. The limit below applies to the enlarged figure.
    if (extraRoom) image = image * 3 / 2;
    info.h.biSizeImage = static_cast<DWORD>(image);
    size_t table = DibColorTableSize(&info.h);
    if (table > sizeof info.colors) table = sizeof info.colors;
    HGLOBAL block = image <= kMaxImage ? Alloc(kShared | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + table + image) : nullptr;
    if (block) {
      BYTE* p = static_cast<BYTE*>(GlobalLock(block));
      // The second GetDIBits reads the wanted format from this copy and writes the colour table
      // behind it.
      std::memcpy(p, &info, sizeof(BITMAPINFOHEADER) + table);
      BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(p);
      if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), p + sizeof(BITMAPINFOHEADER) + table, bi,
                    DIB_RGB_COLORS)) {
        // The call may have put its own figure in the size field, so the reserved size is set
        // again.
        bi->bmiHeader.biSizeImage = static_cast<DWORD>(image);
        GlobalUnlock(block);
        result = block;
      } else {
        GlobalUnlock(block);
        GlobalFree(block);
      }
    }
  }
  // Cleanup runs for success and failure alike: the old palette returns to the DC before the made
  // one is deleted, and the DC is released last.
  if (old) SelectPalette(screen, old, FALSE);
  if (made) DeleteObject(made);
  ReleaseDC(nullptr, screen);
  return result;
}

// Goes through a device bitmap: DIB to bitmap, optional scaling, bitmap to a new DIB. The source
// DIB is left alone. A scale of 0 means no scaling, the same as 1.
DibHandle DibFromDibScaled(DibHandle dib, HDC dc, double scale, BOOL extraRoom, int bpp) {
  HBITMAP bm = DibToBitmap(dc, dib);
  if (!bm) return nullptr;
  HPALETTE pal = DibCreatePalette(dib);
  if (scale != 0.0 && scale != 1.0) {
    // BitmapScale deletes its input when it returns a different bitmap and leaves it when it
    // fails. That is why the failure path deletes bm, while success just replaces the handle.
    HBITMAP scaled = BitmapScale(bm, dc, pal, scale, scale);
    if (!scaled) {
      DeleteObject(bm);
      if (pal) DeleteObject(pal);
      return nullptr;
    }
    bm = scaled;
  }
  DibHandle out = DibFromBitmap(bm, extraRoom, bpp, pal);
  DeleteObject(bm);
  if (pal) DeleteObject(pal);
  return out;
}

int DibSetToDevice(HDC dc, int x, int y, int width, int height, DibHandle dib, int xSrc, int ySrc) {
  View v;
  if (!Open(dib, &v, true)) return 0;
  // Both sizes at 0 ask for the whole picture.
  if (width == 0 && height == 0) {
    width = v.width;
    height = v.rows;
  }
  // Comparing with rows minus ySrc avoids the sum ySrc + height, which could overflow. The band of
  // rows passed on must lie fully inside the DIB.
  if (width < 0 || height <= 0 || xSrc < 0 || ySrc < 0 || ySrc >= v.rows || height > v.rows - ySrc) return 0;
  // The rows handed over start at the first scan line asked for.
  const BYTE* band = v.bits + static_cast<size_t>(ySrc) * v.stride;
  return SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), xSrc, ySrc,
                           static_cast<UINT>(ySrc), static_cast<UINT>(height), band,
                           reinterpret_cast<const BITMAPINFO*>(v.hdr), DIB_RGB_COLORS);
}

BOOL DibStretchToDevice(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                        DibHandle dib, DWORD rop) {
  View v;
  if (!Open(dib, &v, true)) return 0;
  StretchDIBits(dc, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight, v.bits,
                reinterpret_cast<const BITMAPINFO*>(v.hdr), DIB_RGB_COLORS, rop);
  return 1;
}

// Draws through a temporary bitmap in a memory DC instead of handing the DIB to the device. Source
// and destination rectangles may differ in size. The DC gets back its stretch mode.
BOOL DibStretchBlt(HDC dc, DibHandle dib, const RECT* dest, const RECT* source, DWORD rop) {
  if (!dc || !dest || !source) return 0;
  HDC screen = GetDC(nullptr);
  HBITMAP bm = DibToBitmap(screen, dib);
  ReleaseDC(nullptr, screen);
  if (!bm) return 0;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bm);
  int mode = SetStretchBltMode(dc, COLORONCOLOR);
  BOOL ok = StretchBlt(dc, dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top, mem, source->left,
                       source->top, source->right - source->left, source->bottom - source->top, rop);
  SetStretchBltMode(dc, mode);
  // The bitmap must be out of the memory DC before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  return ok;
}

// For callers whose header and pixels lie in separate memory. The pixel length is not known here,
// so `bits` must hold all rows the header describes. The caller's memory DC gets its former bitmap
// back.
BOOL DibBitBltBits(HDC dc, HDC memoryDC, int x, int y, int width, int height, int xSrc, int ySrc, const void* bits,
                   const BITMAPINFOHEADER* header, DWORD rop) {
  if (!dc || !memoryDC || !bits || !header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 ||
      header->biHeight == 0 || header->biHeight == INT_MIN)
    return 0;
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
  LONG rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bm;
  if (header->biBitCount == 1) {
    // CreateDIBitmap would make a bitmap in the device's colour format, so the monochrome one is
    // created empty and then filled. SetDIBits needs it outside any DC, hence the selection
    // further down.
    bm = CreateBitmap(header->biWidth, rows, 1, 1, nullptr);
    if (bm && !SetDIBits(memoryDC, bm, 0, static_cast<UINT>(rows), bits, info, DIB_RGB_COLORS)) {
      DeleteObject(bm);
      bm = nullptr;
    }
  } else {
    bm = CreateDIBitmap(dc, header, CBM_INIT, bits, info, DIB_RGB_COLORS);
  }
  if (!bm) return 0;
  HGDIOBJ old = SelectObject(memoryDC, bm);
  BOOL ok = BitBlt(dc, x, y, width, height, memoryDC, xSrc, ySrc, rop);
  SelectObject(memoryDC, old);
  DeleteObject(bm);
  return ok;
}

// Changes `a` in place: pixels holding the key index, 15 at 4 bits and 128 at 8 bits, take the
// pixel of `b`. The comparison is by index, so both DIBs need matching colour tables for the
// result to look right. Other depths return 0 with nothing changed.
BOOL DibMergeTransparent(DibHandle a, DibHandle b) {
  View va, vb;
  if (a == b || !Open(a, &va, true) || !Open(b, &vb, true)) return 0;
  const BITMAPINFOHEADER *ha = va.hdr, *hb = vb.hdr;
  // Heights are compared with their sign, so both DIBs store their rows in the same order and
  // equal byte positions mean equal pixels.
  if (ha->biWidth != hb->biWidth || ha->biHeight != hb->biHeight || ha->biSizeImage != hb->biSizeImage ||
      ha->biBitCount != hb->biBitCount)
    return 0;
  BYTE *pa = va.bits, *pb = vb.bits;
  if (ha->biBitCount == 4) {
    for (size_t i = 0; i < va.imageBytes; ++i) {
      BYTE v = pa[i];
      // Two pixels share a byte and are tested apart. With 0xF3 over 0x5A the high half is
      // replaced and 0x53 results; with 0xFF both are, giving 0x5A.
      if ((v >> 4) == 15) v = static_cast<BYTE>((v & 0x0F) | (pb[i] & 0xF0));
      if ((v & 0x0F) == 15) v = static_cast<BYTE>((v & 0xF0) | (pb[i] & 0x0F));
      pa[i] = v;
    }
    return 1;
  }
  if (ha->biBitCount == 8) {
    for (size_t i = 0; i < va.imageBytes; ++i)
      if (pa[i] == 128) pa[i] = pb[i];
    return 1;
  }
  return 0;
}

// Gives the index of the first pure white entry, or -1 when there is none or the DIB is unusable.
// Depths without a table have no entries to search and also give -1.
int DibFindWhite(DibHandle dib) {
  View v;
  if (!Open(dib, &v, false)) return -1;
  for (UINT i = 0; i < v.colorCount; ++i)
    if (v.colors[i].rgbRed == 255 && v.colors[i].rgbGreen == 255 && v.colors[i].rgbBlue == 255) return static_cast<int>(i);
  return -1;
}

namespace {

// One pixel of a packed row, for any supported depth.
uint32_t GetPixelBits(const BYTE* row, LONG x, int bpp) {
  switch (bpp) {
    // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted right by 7 - 2 = 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even pixels are in the high half of the byte, odd ones in the low half.
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: {
      uint32_t v = 0;
      int bytes = bpp / 8;
      // Whole-byte depths are put together low byte first; SetPixelBits takes them apart in the
      // same order, so a value passes through unchanged.
      for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(row[static_cast<size_t>(x) * bytes + i]) << (8 * i);
      return v;
    }
  }
}

// The neighbours sharing the byte keep their bits, so pixels can be written in any order.
void SetPixelBits(BYTE* row, LONG x, int bpp, uint32_t v) {
  switch (bpp) {
    case 1: {
      BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<BYTE>(v ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
      return;
    }
    case 4:
      row[x >> 1] = (x & 1) ? static_cast<BYTE>((row[x >> 1] & 0xF0) | (v & 0x0F))
                            : static_cast<BYTE>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      return;
    default: {
      int bytes = bpp / 8;
      for (int i = 0; i < bytes; ++i) row[static_cast<size_t>(x) * bytes + i] = static_cast<BYTE>(v >> (8 * i));
    }
  }
}

}  // namespace

// Builds a new DIB and leaves the source alone. The dimensions, stride and depth passed in must
// agree with the DIB, otherwise the result is null. The height may be given as the row count or as
// the signed header value.
DibHandle DibRotateHalfTurn(DibHandle dib, LONG width, LONG height, LONG bytesPerRow, int bpp) {
  {
    // The inner block ends this view, and with it the lock, before the copy is created.
    View v;
    if (!Open(dib, &v, true)) return nullptr;
    if (width != v.width || (height != v.rows && height != v.hdr->biHeight) ||
        static_cast<size_t>(bytesPerRow) != v.stride || bpp != v.hdr->biBitCount)
      return nullptr;
  }
  DibHandle out = DibCreateLike(dib, width, height);
  if (!out) return nullptr;
  View src, dst;
  if (!Open(dib, &src, true) || !Open(out, &dst, true)) {
    DibFreeHandle(&out);
    return nullptr;
  }
  // Pixel by pixel, so the padding at a row's end stays at its end.
  for (LONG r = 0; r < src.rows; ++r) {
    const BYTE* from = src.bits + static_cast<size_t>(r) * src.stride;
    // Reversing both the rows and the pixels in them makes the half turn: in a 4 by 3 image the
    // pixel at row 0, column 1 goes to row 2, column 2.
    BYTE* to = dst.bits + static_cast<size_t>(src.rows - 1 - r) * dst.stride;
    for (LONG x = 0; x < src.width; ++x) SetPixelBits(to, src.width - 1 - x, bpp, GetPixelBits(from, x, bpp));
  }
  return out;
}

// The handle is replaced only on success; after a failure it still names the untouched original.
// When format and depth already match, nothing is done, so a caller must not count on getting a
// new handle.
BOOL DibConvert(DibHandle* dib, HDC dc, DWORD compression, int bpp) {
  if (!dib) return 0;
  BITMAPINFOHEADER h;
  if (!DibGetHeader(*dib, &h)) return 0;
  if (h.biCompression == compression && h.biBitCount == bpp) return 1;
  HBITMAP bm = DibToBitmap(dc, *dib);
  if (!bm) return 0;
  HPALETTE pal = DibCreatePalette(*dib);
  DibHandle converted = DibFromBitmap(bm, compression != BI_RGB, bpp, pal);
  if (pal) DeleteObject(pal);
  DeleteObject(bm);
  if (!converted) return 0;
  // The old DIB is freed only once its replacement exists. Copies of the old handle kept elsewhere
  // are invalid from here on.
  DibFreeHandle(dib);
  *dib = converted;
  return 1;
}

// ---------------------------------------------------------------------------
// Scaling device-dependent bitmaps

HBITMAP BitmapResize(HBITMAP bitmap, HDC dc, HPALETTE palette, int width, int height) {
  BITMAP bm;
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  if (bm.bmWidth == width && bm.bmHeight == height) return bitmap;
  if (!WithinLimits(bm.bmBitsPixel * bm.bmPlanes, width, height)) return nullptr;
  HBITMAP out = CreateBitmap(width, height, bm.bmPlanes, bm.bmBitsPixel, nullptr);
  if (!out) return nullptr;
  HDC src = CreateCompatibleDC(dc), dst = CreateCompatibleDC(dc);
  HGDIOBJ oldSrc = SelectObject(src, bitmap), oldDst = SelectObject(dst, out);
  HPALETTE palSrc = nullptr, palDst = nullptr;
  if (palette) {
    // Source and target DC get the same palette, so palette indexes mean the same colours on both
    // sides of the blit.
    palSrc = SelectPalette(src, palette, FALSE);
    RealizePalette(src);
    palDst = SelectPalette(dst, palette, FALSE);
    RealizePalette(dst);
  }
  SetStretchBltMode(dst, COLORONCOLOR);
  BOOL ok = StretchBlt(dst, 0, 0, width, height, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  if (palette) {
    SelectPalette(src, palSrc, FALSE);
    SelectPalette(dst, palDst, FALSE);
  }
  // Both bitmaps leave their DCs before these are deleted; the new one could not be deleted on
  // failure, nor used by the caller, while still selected.
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  if (!ok) {
    DeleteObject(out);
    return nullptr;
  }
  return out;
}

// Takes over the bitmap on success: if a new one results, the old one is deleted. On failure the
// caller still owns it.
HBITMAP BitmapScale(HBITMAP bitmap, HDC dc, HPALETTE palette, double xScale, double yScale) {
  BITMAP bm;
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  int w = ScaledSize(bm.bmWidth, xScale), h = ScaledSize(bm.bmHeight, yScale);
  // An unchanged size skips the limits, as no bitmap is allocated then. That way a large bitmap at
  // scale 1 comes back as it is instead of failing.
  if (!(w == bm.bmWidth && h == bm.bmHeight) && !WithinLimits(bm.bmBitsPixel * bm.bmPlanes, w, h)) return nullptr;
  HPALETTE use = palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  HBITMAP out = BitmapResize(bitmap, dc, use, w, h);
  if (out && out != bitmap) DeleteObject(bitmap);
  return out;
}

// The result is a new one-bit bitmap, even when the size stays the same, and the source remains
// the caller's.
HBITMAP BitmapStretchMono(HBITMAP bitmap, int width, int height) {
  BITMAP bm;
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || !WithinLimits(1, width, height)) return nullptr;
  HBITMAP out = CreateBitmap(width, height, 1, 1, nullptr);
  if (!out) return nullptr;
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSrc = SelectObject(src, bitmap), oldDst = SelectObject(dst, out);
  // This mode combines the dropped lines with AND when shrinking, so thin black strokes survive on
  // a white ground.
  SetStretchBltMode(dst, BLACKONWHITE);
  BOOL ok = StretchBlt(dst, 0, 0, width, height, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  if (!ok) {
    DeleteObject(out);
    return nullptr;
  }
  return out;
}

HBITMAP BitmapScaleMono(HBITMAP bitmap, double xScale, double yScale) {
  BITMAP bm;
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  HBITMAP out = BitmapStretchMono(bitmap, ScaledSize(bm.bmWidth, xScale), ScaledSize(bm.bmHeight, yScale));
  // BitmapStretchMono does not hand back its input, so unlike in BitmapScale no comparison is
  // needed before deleting. On failure the bitmap stays with the caller.
  if (out) DeleteObject(bitmap);
  return out;
}
