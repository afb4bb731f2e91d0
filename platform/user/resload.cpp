// Bitmaps, icons and cursors from resource modules and image files.  Every
// byte count read from a resource or file is checked against its size
// before the bytes are touched, so a damaged image is refused, never read
// past.
#include "platform/user/resload.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/sysinfo.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"

namespace {

uint32_t Word(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t Dword(const uint8_t* p) { return Word(p) | Word(p + 2) << 16; }
constexpr uint64_t kMaxPixels = 16ull << 20;

uint32_t Stride(uint32_t width, uint32_t bpp) { return (uint32_t)((((uint64_t)width * bpp + 31) / 32) * 4); }

// ---------------------------------------------------------------------------
// Device-independent bitmaps in memory

// A checked DIB: a plain 40-byte header (masks and colour table after it,
// whatever header the source had) and the uncompressed pixels.
struct Dib {
  std::vector<uint8_t> info;    // BITMAPINFOHEADER, masks, colour table
  std::vector<uint8_t> pixels;  // rows as the header says
  int width = 0, height = 0;    // height as stored (negative: top-down)
  int bpp = 0;
  int colours = 0;              // entries of the colour table
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
  RGBQUAD* Table() { return reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER) + Masks()); }
  size_t Masks() const {
    BITMAPINFOHEADER h;
    std::memcpy(&h, info.data(), sizeof h);
    return h.biCompression == BI_BITFIELDS ? 12 : 0;
  }
  int Rows() const { return height < 0 ? -height : height; }
};

// Expands RLE8 / RLE4 pixels into bottom-up rows; false when the codes run
// past their bytes.  Pixels the codes skip stay 0.
bool DecodeRle(const uint8_t* p, size_t size, int width, int rows, int bpp, std::vector<uint8_t>* out) {
  uint32_t stride = Stride((uint32_t)width, (uint32_t)bpp);
  out->assign((size_t)stride * rows, 0);
  auto put = [&](int x, int y, unsigned v) {
    if (x < 0 || x >= width || y < 0 || y >= rows) return;
    uint8_t* row = out->data() + (size_t)stride * y;
    if (bpp == 8) {
      row[x] = (uint8_t)v;
    } else {
      uint8_t& b = row[x / 2];
      b = (x & 1) ? (uint8_t)((b & 0xF0) | (v & 0xF)) : (uint8_t)((b & 0x0F) | (v & 0xF) << 4);
    }
  };
  size_t i = 0;
  int x = 0, y = 0;
  while (i + 1 < size) {
    unsigned count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      for (unsigned k = 0; k < count; ++k)
        put(x++, y, bpp == 8 ? value : (k & 1) ? (value & 0xF) : (value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // move
      if (i + 2 > size) return false;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {  // `value` pixels as they are, padded to a 16-bit boundary
      size_t bytes = bpp == 8 ? value : (value + 1) / 2;
      if (i + bytes > size) return false;
      for (unsigned k = 0; k < value; ++k)
        put(x++, y, bpp == 8 ? p[i + k] : (k & 1) ? (p[i + k / 2] & 0xF) : (p[i + k / 2] >> 4));
      i += (bytes + 1) & ~size_t{1};
    }
    if (y > rows) return true;
  }
  return true;  // codes that stop without an end mark leave the rest blank
}

// Reads a DIB of `size` bytes at p: header, masks, colour table, then the
// pixels.  `rowsOverride` reads only that many rows (an icon's header gives
// twice the image's height, for the mask after its colour rows).
bool ReadDib(const uint8_t* p, size_t size, Dib* dib, int rowsOverride = 0) {
  if (size < 40) return false;
  uint32_t headerSize = Dword(p);
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) return false;
  if (headerSize > size) return false;
  int32_t width = (int32_t)Dword(p + 4), height = (int32_t)Dword(p + 8);
  uint32_t planes = Word(p + 12), bpp = Word(p + 14), compression = Dword(p + 16);
  uint32_t sizeImage = Dword(p + 20), used = Dword(p + 32);
  if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return false;
  if (width <= 0 || width > 65535 || height == 0 || height > 65535 || height < -65535) return false;
  bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if (compression > BI_BITFIELDS || (compression == BI_RLE8 && bpp != 8) || (compression == BI_RLE4 && bpp != 4) ||
      (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) || (rle && height < 0))
    return false;
  int rows = rowsOverride ? rowsOverride : (height < 0 ? -height : height);
  // At most 16 M pixels (4096 x 4096), so that neither a short RLE stream nor a deep
  // bitmap made of a 1-bit one can ask for gigabytes.
  if ((uint64_t)width * (uint32_t)rows > kMaxPixels) return false;
  uint32_t colours = 0;
  if (bpp <= 8) {
    if (used > (1u << bpp)) return false;
    colours = used ? used : 1u << bpp;
  }
  // Masks: after a 40-byte header, inside the longer ones.
  size_t at = headerSize;
  uint32_t masks[3] = {0, 0, 0};
  if (compression == BI_BITFIELDS) {
    if (headerSize == 40) at += 12;
    if (at > size) return false;
    for (int k = 0; k < 3; ++k) masks[k] = Dword(p + 40 + 4 * k);
  }
  size_t tableBytes = (size_t)colours * 4;
  // A table before pixels of more than 8 bits is only a hint for displays
  // with a palette: skipped.
  size_t skipped = bpp > 8 ? (size_t)used * 4 : 0;
  if (at + tableBytes + skipped > size) return false;
  dib->width = width;
  dib->height = rowsOverride ? (height < 0 ? -rows : rows) : height;
  dib->bpp = (int)bpp;
  dib->colours = (int)colours;
  dib->info.assign(sizeof(BITMAPINFOHEADER) + (compression == BI_BITFIELDS ? 12 : 0) + 256 * 4, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = dib->height;
  h.biPlanes = 1;
  h.biBitCount = (WORD)bpp;
  h.biCompression = compression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
  h.biClrUsed = colours;
  std::memcpy(dib->info.data(), &h, sizeof h);
  if (compression == BI_BITFIELDS) std::memcpy(dib->info.data() + sizeof h, masks, sizeof masks);
  std::memcpy(dib->Table(), p + at, tableBytes);
  at += tableBytes + skipped;
  if (rle) {
    uint32_t coded = sizeImage ? sizeImage : (uint32_t)(size - at);
    if (at + coded > size) return false;
    return DecodeRle(p + at, coded, width, rows, (int)bpp, &dib->pixels);
  }
  size_t pixelBytes = (size_t)Stride((uint32_t)width, bpp) * rows;
  if (at + pixelBytes > size) return false;
  dib->pixels.assign(p + at, p + at + pixelBytes);
  return true;
}

// The colour a 3-D grey of a bitmap's table stands for.
void MapColours(Dib* dib, UINT flags) {
  if (dib->bpp > 8 || !(flags & (LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS))) return;
  RGBQUAD* table = dib->Table();
  auto quad = [](DWORD c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
  if (flags & LR_LOADMAP3DCOLORS) {
    for (int k = 0; k < dib->colours; ++k) {
      RGBQUAD& q = table[k];
      int grey = q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue ? q.rgbRed : -1;
      if (grey == 128) q = quad(GetSysColor(COLOR_3DSHADOW));
      else if (grey == 192) q = quad(GetSysColor(COLOR_3DFACE));
      else if (grey == 223) q = quad(GetSysColor(COLOR_3DLIGHT));
    }
  }
  if ((flags & LR_LOADTRANSPARENT) && !dib->pixels.empty()) {
    unsigned first = dib->pixels[0] >> (8 - dib->bpp);
    if ((int)first < dib->colours)
      table[first] = quad(GetSysColor(flags & LR_LOADMAP3DCOLORS ? COLOR_3DFACE : COLOR_WINDOW));
  }
}

// A new bitmap of the DIB at cx x cy: a DIB section of its format, a 1-bit
// bitmap, or one of the display's format.
HBITMAP MakeBitmap(Dib& dib, int cx, int cy, bool section, bool mono) {
  int w = dib.width, h = dib.Rows();
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;
  HBITMAP bm = nullptr;
  if (section) {
    std::vector<uint8_t> info = dib.info;
    BITMAPINFOHEADER* hdr = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    hdr->biWidth = cx;
    hdr->biHeight = dib.height < 0 ? -cy : cy;
    void* bits = nullptr;
    bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bm && cx == w && cy == h) {
      std::memcpy(bits, dib.pixels.data(), dib.pixels.size());
      return bm;
    }
  } else {
    bm = CreateBitmap(cx, cy, 1, mono || dib.bpp == 1 ? 1 : 32, nullptr);
    if (bm && cx == w && cy == h) {
      SetDIBits(nullptr, bm, 0, (UINT)h, dib.pixels.data(), dib.Info(), DIB_RGB_COLORS);
      return bm;
    }
  }
  if (!bm) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, 0, 0, cx, cy, 0, 0, w, h, dib.pixels.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

// ---------------------------------------------------------------------------
// Icon and cursor objects

struct IconObject {
  bool icon = true;
  int width = 0, height = 0;
  POINT hotspot{0, 0};
  HBITMAP color = nullptr;  // null for a monochrome image
  HBITMAP mask = nullptr;   // height rows, or 2 x height for a monochrome image
  bool shared = false;
};

std::mutex& IconLock() {
  static std::mutex m;
  return m;
}
// Never destroyed, so objects still alive at exit stay reachable.
std::set<IconObject*>& LiveIcons() {
  static auto* live = new std::set<IconObject*>;
  return *live;
}

IconObject* Find(HICON h) {
  auto& live = LiveIcons();
  auto it = live.find(reinterpret_cast<IconObject*>(h));
  return it == live.end() ? nullptr : *it;
}

HICON Register(IconObject* o) {
  std::lock_guard<std::mutex> hold(IconLock());
  LiveIcons().insert(o);
  return reinterpret_cast<HICON>(o);
}

void Free(IconObject* o) {
  if (o->color) DeleteObject(o->color);
  if (o->mask) DeleteObject(o->mask);
  delete o;
}

// A copy of a bitmap at the same size and format (or stretched to cx x cy).
HBITMAP CopyBitmap(HBITMAP src, int cx = 0, int cy = 0) {
  BITMAP bm{};
  if (!src || !GetObjectA(src, sizeof bm, &bm)) return nullptr;
  if (cx <= 0) cx = bm.bmWidth;
  if (cy <= 0) cy = bm.bmHeight;
  HBITMAP dst = nullptr;
  DIBSECTION ds{};
  if (GetObjectA(src, sizeof ds, &ds) == (int)sizeof ds) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12, 0);
    BITMAPINFOHEADER h = ds.dsBmih;
    h.biWidth = cx;
    h.biHeight = h.biHeight < 0 ? -cy : cy;
    h.biSizeImage = 0;
    std::memcpy(info.data(), &h, sizeof h);
    if (h.biCompression == BI_BITFIELDS) std::memcpy(info.data() + sizeof h, ds.dsBitfields, 12);
    HDC sdc = CreateCompatibleDC(nullptr);
    HGDIOBJ sold = SelectObject(sdc, src);
    if (h.biBitCount <= 8) GetDIBColorTable(sdc, 0, 256, reinterpret_cast<RGBQUAD*>(info.data() + sizeof h));
    SelectObject(sdc, sold);
    DeleteDC(sdc);
    void* bits = nullptr;
    dst = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dst && cx == bm.bmWidth && cy == bm.bmHeight && bm.bmBits) {
      std::memcpy(bits, bm.bmBits, (size_t)bm.bmWidthBytes * bm.bmHeight);
      return dst;
    }
  } else {
    dst = CreateBitmap(cx, cy, 1, bm.bmBitsPixel == 1 ? 1 : 32, nullptr);
  }
  if (!dst) return nullptr;
  HDC sdc = CreateCompatibleDC(nullptr), ddc = CreateCompatibleDC(nullptr);
  HGDIOBJ sold = SelectObject(sdc, src), dold = SelectObject(ddc, dst);
  SetStretchBltMode(ddc, COLORONCOLOR);
  StretchBlt(ddc, 0, 0, cx, cy, sdc, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  SelectObject(sdc, sold);
  SelectObject(ddc, dold);
  DeleteDC(sdc);
  DeleteDC(ddc);
  return dst;
}

int DefaultSize(bool icon, bool vertical) {
  return GetSystemMetrics(icon ? (vertical ? SM_CYICON : SM_CXICON) : (vertical ? SM_CYCURSOR : SM_CXCURSOR));
}

// An object from one icon or cursor image (a cursor's begins with its
// hotspot); null when the bytes do not hold together.
HICON IconFromImage(const uint8_t* bits, size_t size, bool icon, int cx, int cy, UINT flags) {
  POINT hot{0, 0};
  if (!icon) {
    if (size < 4) return nullptr;
    hot = POINT{(LONG)Word(bits), (LONG)Word(bits + 2)};
    bits += 4;
    size -= 4;
  }
  if (size < 40) return nullptr;
  int32_t fullHeight = (int32_t)Dword(bits + 8);
  if (fullHeight <= 0 || fullHeight % 2) return nullptr;
  int h = fullHeight / 2;
  Dib colour;
  if (!ReadDib(bits, size, &colour, h) || Dword(bits + 16) != BI_RGB) return nullptr;
  int w = colour.width;
  // The mask's rows follow the colour rows.
  size_t headerEnd = Dword(bits) + (size_t)(colour.bpp > 8 ? Dword(bits + 32) : (uint32_t)colour.colours) * 4;
  size_t maskAt = headerEnd + colour.pixels.size();
  size_t maskBytes = (size_t)Stride((uint32_t)w, 1) * h;
  if (maskAt + maskBytes > size) return nullptr;
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD table[2];
  } maskInfo{};
  maskInfo.h.biSize = sizeof(BITMAPINFOHEADER);
  maskInfo.h.biWidth = w;
  maskInfo.h.biHeight = h;
  maskInfo.h.biPlanes = 1;
  maskInfo.h.biBitCount = 1;
  maskInfo.table[1] = RGBQUAD{255, 255, 255, 0};
  const BITMAPINFO* mi = reinterpret_cast<const BITMAPINFO*>(&maskInfo);

  if (cx == 0 && (flags & LR_DEFAULTSIZE)) cx = DefaultSize(icon, false);
  if (cy == 0 && (flags & LR_DEFAULTSIZE)) cy = DefaultSize(icon, true);
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;

  IconObject* o = new IconObject;
  o->icon = icon;
  o->width = cx;
  o->height = cy;
  o->hotspot = icon ? POINT{cx / 2, cy / 2} : POINT{(LONG)((int64_t)hot.x * cx / w), (LONG)((int64_t)hot.y * cy / h)};
  bool mono = colour.bpp == 1 || (flags & LR_MONOCHROME);
  HBITMAP mask = CreateBitmap(w, mono ? 2 * h : h, 1, 1, nullptr);
  if (!mask) {
    delete o;
    return nullptr;
  }
  if (mono) {
    // The AND mask on top, the image below; the mask's rows are bottom-up,
    // so the image's rows go in first (rows h..2h-1 from the bottom).
    SetDIBits(nullptr, mask, 0, (UINT)h, colour.pixels.data(), colour.Info(), DIB_RGB_COLORS);
    SetDIBits(nullptr, mask, (UINT)h, (UINT)h, bits + maskAt, mi, DIB_RGB_COLORS);
  } else {
    SetDIBits(nullptr, mask, 0, (UINT)h, bits + maskAt, mi, DIB_RGB_COLORS);
    BITMAPINFOHEADER c{};
    c.biSize = sizeof c;
    c.biWidth = w;
    c.biHeight = h;
    c.biPlanes = 1;
    c.biBitCount = 32;
    void* px = nullptr;
    o->color = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&c), DIB_RGB_COLORS, &px, nullptr, 0);
    if (!o->color) {
      DeleteObject(mask);
      delete o;
      return nullptr;
    }
    if (colour.bpp == 32 && colour.Masks() == 0)
      std::memcpy(px, colour.pixels.data(), colour.pixels.size());  // keeps the alpha bytes
    else
      SetDIBits(nullptr, o->color, 0, (UINT)h, colour.pixels.data(), colour.Info(), DIB_RGB_COLORS);
  }
  if (cx != w || cy != h) {
    HBITMAP m = CopyBitmap(mask, cx, mono ? 2 * cy : cy);
    DeleteObject(mask);
    mask = m;
    if (o->color) {
      HBITMAP c = CopyBitmap(o->color, cx, cy);
      DeleteObject(o->color);
      o->color = c;
    }
    if (!mask || (!mono && !o->color)) {
      o->mask = mask;
      Free(o);
      return nullptr;
    }
  }
  o->mask = mask;
  return Register(o);
}

// The entries of a group directory, checked against its size.
struct GroupEntry {
  int width, height, bpp;
  uint32_t bytes;
  uint16_t id;
};

bool ReadGroup(const uint8_t* p, size_t size, bool icon, std::vector<GroupEntry>* out) {
  if (size < 6 || Word(p) != 0 || Word(p + 2) != (icon ? 1u : 2u)) return false;
  uint32_t count = Word(p + 4);
  if (count == 0 || 6 + 14ull * count > size) return false;
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* e = p + 6 + 14 * k;
    GroupEntry g;
    if (icon) {
      g.width = e[0] ? e[0] : 256;
      g.height = e[1] ? e[1] : 256;
    } else {
      g.width = (int)Word(e);
      g.height = (int)Word(e + 2);
    }
    g.bpp = (int)Word(e + 6);
    g.bytes = Dword(e + 8);
    g.id = (uint16_t)Word(e + 12);
    out->push_back(g);
  }
  return true;
}

// The entry nearest to cx x cy, then the deepest, then the first.
int BestEntry(const std::vector<GroupEntry>& entries, int cx, int cy) {
  int best = -1;
  long bestDistance = 0;
  int bestBpp = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const GroupEntry& g = entries[k];
    long d = std::labs(g.width - cx) + std::labs(g.height - cy);
    int bpp = std::min(g.bpp, 32);
    if (best < 0 || d < bestDistance || (d == bestDistance && bpp > bestBpp)) {
      best = (int)k;
      bestDistance = d;
      bestBpp = bpp;
    }
  }
  return best;
}

// The bytes of a module's resource, or false (with the error set).
bool ResourceBytes(HINSTANCE module, LPCSTR name, LPCSTR type, const uint8_t** bytes, size_t* size) {
  HRSRC r = FindResourceA(module, name, type);
  if (!r) return false;
  HGLOBAL g = LoadResource(module, r);
  if (!g) return false;
  *bytes = static_cast<const uint8_t*>(LockResource(g));
  *size = SizeofResource(module, r);
  return true;
}

bool ReadWholeFile(LPCSTR path, std::vector<uint8_t>* out) {
  const DWORD error = kernel::ReadWholeFileBytes(path, 64u * 1024 * 1024, out);
  if (error == ERROR_SUCCESS) return true;
  SetLastError(error == ERROR_NOT_ENOUGH_MEMORY ? ERROR_INVALID_DATA : error);
  return false;
}

HANDLE Invalid() {
  SetLastError(ERROR_INVALID_DATA);
  return nullptr;
}

HANDLE BitmapFrom(const uint8_t* p, size_t size, int cx, int cy, UINT flags) {
  Dib dib;
  if (!ReadDib(p, size, &dib)) return Invalid();
  MapColours(&dib, flags);
  HBITMAP bm = MakeBitmap(dib, cx, cy, (flags & LR_CREATEDIBSECTION) && !(flags & LR_MONOCHROME),
                          (flags & LR_MONOCHROME) != 0);
  return bm ? bm : Invalid();
}

// Shared icons and cursors of modules: made once for a module, number,
// kind and size, and kept while the group's bytes stay the same (a module
// freed and another loaded at its address does not reuse them).
struct SharedKey {
  HINSTANCE module;
  uint16_t id;
  bool icon;
  int cx, cy;
  std::vector<uint8_t> group;
  HICON handle;
};

std::vector<SharedKey>& Shared() {
  static auto* shared = new std::vector<SharedKey>;
  return *shared;
}

// Frees the shared objects of modules that are no longer loaded (the
// caller holds the lock).
void DropUnloaded() {
  std::vector<SharedKey>& shared = Shared();
  for (size_t k = 0; k < shared.size();) {
    char name[8];
    if (GetModuleFileNameA(shared[k].module, name, sizeof name) != 0) {
      ++k;
      continue;
    }
    if (IconObject* o = Find(shared[k].handle)) {
      LiveIcons().erase(o);
      Free(o);
    }
    shared.erase(shared.begin() + (std::ptrdiff_t)k);
  }
}

HANDLE IconFromModule(HINSTANCE module, LPCSTR name, bool icon, int cx, int cy, UINT flags) {
  const uint8_t* group = nullptr;
  size_t groupSize = 0;
  if (!ResourceBytes(module, name, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR, &group, &groupSize)) return nullptr;
  std::vector<GroupEntry> entries;
  if (!ReadGroup(group, groupSize, icon, &entries)) return Invalid();
  int wantX = cx ? cx : DefaultSize(icon, false), wantY = cy ? cy : DefaultSize(icon, true);
  int k = BestEntry(entries, wantX, wantY);
  // Without a size or LR_DEFAULTSIZE the image keeps its own size.
  if (!(flags & LR_DEFAULTSIZE)) {
    if (!cx) cx = entries[(size_t)k].width;
    if (!cy) cy = entries[(size_t)k].height;
  }
  bool shared = (flags & LR_SHARED) != 0;
  std::vector<uint8_t> groupCopy(group, group + groupSize);
  if (shared) {
    std::lock_guard<std::mutex> hold(IconLock());
    DWORD error = GetLastError();
    DropUnloaded();
    SetLastError(error);
    for (const SharedKey& s : Shared())
      if (s.module == module && s.icon == icon && s.cx == cx && s.cy == cy && s.group == groupCopy &&
          s.id == entries[(size_t)k].id && Find(s.handle))
        return s.handle;
  }
  const uint8_t* image = nullptr;
  size_t imageSize = 0;
  if (!ResourceBytes(module, MAKEINTRESOURCEA(entries[(size_t)k].id), icon ? RT_ICON : RT_CURSOR, &image,
                     &imageSize))
    return Invalid();
  HICON h = IconFromImage(image, imageSize, icon, cx, cy, flags);
  if (!h) return Invalid();
  if (shared) {
    std::lock_guard<std::mutex> hold(IconLock());
    Find(h)->shared = true;
    Shared().push_back(SharedKey{module, entries[(size_t)k].id, icon, cx, cy, std::move(groupCopy), h});
  }
  return h;
}

// An icon or cursor of a .ico / .cur file.
HANDLE IconFromFile(const std::vector<uint8_t>& b, bool icon, int cx, int cy, UINT flags) {
  size_t size = b.size();
  const uint8_t* p = b.data();
  if (size < 6 || Word(p) != 0 || Word(p + 2) != (icon ? 1u : 2u)) return Invalid();
  uint32_t count = Word(p + 4);
  if (count == 0 || 6 + 16ull * count > size) return Invalid();
  std::vector<GroupEntry> entries;
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* e = p + 6 + 16 * k;
    uint32_t bytes = Dword(e + 8), offset = Dword(e + 12);
    if ((uint64_t)offset + bytes > size || bytes < 40) return Invalid();
    // The image's own header gives its depth (the directory's may be 0).
    GroupEntry g{e[0] ? e[0] : 256, e[1] ? e[1] : 256, (int)Word(p + offset + 14), bytes, (uint16_t)k};
    entries.push_back(g);
  }
  int k = BestEntry(entries, cx ? cx : DefaultSize(icon, false), cy ? cy : DefaultSize(icon, true));
  const uint8_t* e = p + 6 + 16 * k;
  uint32_t bytes = Dword(e + 8), offset = Dword(e + 12);
  std::vector<uint8_t> image;
  if (!icon) {
    // A cursor image is stored after its hotspot, as in a module.
    image.push_back(e[4]);
    image.push_back(e[5]);
    image.push_back(e[6]);
    image.push_back(e[7]);
  }
  image.insert(image.end(), p + offset, p + offset + bytes);
  HICON h = IconFromImage(image.data(), image.size(), icon, cx, cy, flags);
  return h ? h : Invalid();
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  if (!instance) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type > IMAGE_CURSOR || !name || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::vector<uint8_t> b;
    if (!ReadWholeFile(name, &b)) {
      if (GetLastError() == 0) SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (type != IMAGE_BITMAP) return IconFromFile(b, type == IMAGE_ICON, cx, cy, flags);
    // The pixels start where the file header says, which may leave a gap
    // after the colour table: repack them right after it, as a resource
    // holds them.
    if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') return Invalid();
    const uint8_t* dib = b.data() + 14;
    uint64_t offBits = Dword(b.data() + 10), headerSize = Dword(dib), bpp = Word(dib + 14);
    uint64_t used = Dword(dib + 32);
    uint64_t masks = Dword(dib + 16) == BI_BITFIELDS && headerSize == 40 ? 12 : 0;
    uint64_t table = bpp <= 8 ? (used && used <= (1u << bpp) ? used : 1u << bpp) * 4 : used * 4;
    uint64_t infoEnd = 14 + headerSize + masks + table;
    if (infoEnd > offBits || offBits > b.size()) return Invalid();
    std::vector<uint8_t> packed(b.begin() + 14, b.begin() + (ptrdiff_t)infoEnd);
    packed.insert(packed.end(), b.begin() + (ptrdiff_t)offBits, b.end());
    return BitmapFrom(packed.data(), packed.size(), cx, cy, flags);
  }
  if (!instance) {
    // The stock shapes are the only images of the system.
    if (type == IMAGE_CURSOR) return LoadCursorA(nullptr, name);
    if (type == IMAGE_ICON) return LoadIconA(nullptr, name);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) {
    const uint8_t* p = nullptr;
    size_t size = 0;
    if (!ResourceBytes(instance, name, RT_BITMAP, &p, &size)) return nullptr;
    return BitmapFrom(p, size, cx, cy, flags);
  }
  return IconFromModule(instance, name, type == IMAGE_ICON, cx, cy, flags);
}

HCURSOR UserLoadModuleCursor(HINSTANCE instance, LPCSTR name) {
  return static_cast<HCURSOR>(LoadImageA(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HICON UserLoadModuleIcon(HINSTANCE instance, LPCSTR name) {
  return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

int LookupIconIdFromDirectoryEx(PBYTE directory, BOOL icon, int cx, int cy, UINT flags) {
  if (!directory) return 0;
  // The directory carries no size of its own: it is trusted as far as its
  // count says.
  size_t size = 6 + 14 * (size_t)Word(directory + 4);
  std::vector<GroupEntry> entries;
  if (!ReadGroup(directory, size, icon != FALSE, &entries)) return 0;
  int k = BestEntry(entries, cx ? cx : DefaultSize(icon, false), cy ? cy : DefaultSize(icon, true));
  return entries[(size_t)k].id;
}

int LookupIconIdFromDirectory(PBYTE directory, BOOL icon) {
  return LookupIconIdFromDirectoryEx(directory, icon, 0, 0, LR_DEFAULTCOLOR);
}

HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags) {
  if (!bits || version != 0x00030000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HICON h = IconFromImage(bits, size, icon != FALSE, cx, cy, flags);
  if (!h) SetLastError(ERROR_INVALID_DATA);
  return h;
}

HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version) {
  return CreateIconFromResourceEx(bits, size, icon, version, 0, 0, LR_DEFAULTSIZE);
}

HICON CreateIconIndirect(PICONINFO info) {
  BITMAP mask{};
  if (!info || !info->hbmMask || !GetObjectA(info->hbmMask, sizeof mask, &mask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  IconObject* o = new IconObject;
  o->icon = info->fIcon != FALSE;
  o->width = mask.bmWidth;
  o->height = info->hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  o->hotspot = o->icon ? POINT{o->width / 2, o->height / 2} : POINT{(LONG)info->xHotspot, (LONG)info->yHotspot};
  o->mask = CopyBitmap(info->hbmMask);
  if (info->hbmColor) {
    BITMAP colour{};
    if (!GetObjectA(info->hbmColor, sizeof colour, &colour)) {
      Free(o);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    o->width = colour.bmWidth;
    o->height = colour.bmHeight;
    if (o->icon) o->hotspot = POINT{o->width / 2, o->height / 2};
    o->color = CopyBitmap(info->hbmColor);
  }
  if (!o->mask || (info->hbmColor && !o->color) || o->height <= 0) {
    Free(o);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Register(o);
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  HBITMAP color = nullptr, mask = nullptr;
  bool isIcon = true;
  POINT hot{0, 0};
  {
    std::lock_guard<std::mutex> hold(IconLock());
    IconObject* o = Find(icon);
    if (!o || !info) {
      SetLastError(ERROR_INVALID_CURSOR_HANDLE);
      return FALSE;
    }
    color = o->color;
    mask = o->mask;
    isIcon = o->icon;
    hot = o->hotspot;
  }
  info->fIcon = isIcon ? TRUE : FALSE;
  info->xHotspot = (DWORD)hot.x;
  info->yHotspot = (DWORD)hot.y;
  info->hbmMask = CopyBitmap(mask);
  info->hbmColor = color ? CopyBitmap(color) : nullptr;
  return TRUE;
}

HICON CopyIcon(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return nullptr;
  HICON copy = CreateIconIndirect(&info);
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return copy;
}

bool UserIconBitmaps(HICON icon, HBITMAP* color, HBITMAP* mask, SIZE* size, POINT* hotspot) {
  std::lock_guard<std::mutex> hold(IconLock());
  IconObject* o = Find(icon);
  if (!o) return false;
  if (color) *color = o->color;
  if (mask) *mask = o->mask;
  if (size) *size = SIZE{o->width, o->height};
  if (hotspot) *hotspot = o->hotspot;
  return true;
}

BOOL DestroyIcon(HICON icon) {
  if (!icon) return FALSE;
  IconObject* gone = nullptr;
  {
    std::lock_guard<std::mutex> hold(IconLock());
    IconObject* o = Find(icon);
    if (o && !o->shared) {
      LiveIcons().erase(o);
      gone = o;
    }
  }
  if (gone) Free(gone);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }
