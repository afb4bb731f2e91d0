// Loading button images: a bitmap resource copied, its fixed colours turned
// into system colours, and drawn into a bitmap compatible with the screen.
// Resource bytes come from a file on disk, so every size the header states
// is checked against the resource's own size before anything is read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/byteorder.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"

namespace {

// Limits of a button image: far above any button, low enough that a lying
// header cannot ask for a screen bitmap of gigabytes.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = 16 * 1024 * 1024;
// Entries of the colour table that are remapped.
constexpr uint32_t kMappedEntries = 16;

// A checked packed DIB: a 40-byte header for StretchDIBits with the masks
// and colour table after it, and where the pixels lie in the copy.
struct Parsed {
  std::unique_ptr<uint8_t[]> info;  // BITMAPINFOHEADER, masks, colour table
  uint32_t tableEntries = 0;
  uint32_t tableOffset = 0;  // of the colour table inside `info`
  const uint8_t* pixels = nullptr;
  LONG width = 0, height = 0;
};

bool Parse(const uint8_t* data, size_t size, Parsed* out) {
  if (size < 40) return false;
  uint32_t headerSize = LoadLE32(data);
  if (headerSize < 40 || headerSize > size) return false;
  int32_t width = static_cast<int32_t>(LoadLE32(data + 4));
  int32_t height = static_cast<int32_t>(LoadLE32(data + 8));
  uint16_t planes = LoadLE16(data + 12);
  uint16_t bits = LoadLE16(data + 14);
  uint32_t compression = LoadLE32(data + 16);
  uint32_t used = LoadLE32(data + 32);
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) return false;
  int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide || width * rows > kMaxPixels) return false;

  // The colour table has the size the header states: the colours-used field,
  // or 2^bits for 1 to 8 bits when it is 0.  Deeper images may carry an
  // optional table of `used` entries that the pixels do not index.
  uint64_t entries = used;
  if (bits <= 8) {
    if (used > (1u << bits)) return false;
    if (used == 0) entries = 1u << bits;
  }
  // Bit-field masks follow a 40-byte header; longer headers hold them, so a
  // longer header must be long enough for all three.
  uint64_t maskBytes = compression == BI_BITFIELDS ? 12 : 0;
  if (maskBytes && headerSize > 40 && headerSize < 40 + maskBytes) return false;
  uint64_t afterHeader = headerSize + (headerSize == 40 ? maskBytes : 0);
  uint64_t tableEnd = afterHeader + entries * 4;
  uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  uint64_t pixelBytes = stride * static_cast<uint64_t>(rows);
  if (tableEnd > size || pixelBytes > size - tableEnd) return false;

  // A plain 40-byte header, the masks and the table, for the platform's
  // drawing call (which reads the table right after a 40-byte header).
  uint64_t infoSize = 40 + maskBytes + entries * 4;
  out->info.reset(new (std::nothrow) uint8_t[infoSize]);
  if (!out->info) return false;
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biCompression = compression;
  header.biClrUsed = static_cast<DWORD>(entries);
  std::memcpy(out->info.get(), &header, sizeof header);
  if (maskBytes) std::memcpy(out->info.get() + 40, data + 40, 12);
  if (entries) std::memcpy(out->info.get() + 40 + maskBytes, data + afterHeader, entries * 4);
  out->tableEntries = static_cast<uint32_t>(entries);
  out->tableOffset = static_cast<uint32_t>(40 + maskBytes);
  out->pixels = data + tableEnd;
  out->width = width;
  out->height = static_cast<LONG>(rows);
  return true;
}

// The first 16 entries of a table that the pixels index (1 to 8 bits) take
// the system colour of the first map entry holding their colour.
void Remap(Parsed* p, const BtnColorMap* map, int mapSize) {
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(p->info.get());
  if (header->biBitCount > 8 || !map || mapSize <= 0) return;
  uint32_t count = p->tableEntries < kMappedEntries ? p->tableEntries : kMappedEntries;
  uint8_t* table = p->info.get() + p->tableOffset;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* entry = table + 4 * i;
    for (int m = 0; m < mapSize; ++m) {
      const RGBQUAD& fixed = map[m].fixed;
      if (entry[0] != fixed.rgbBlue || entry[1] != fixed.rgbGreen || entry[2] != fixed.rgbRed ||
          entry[3] != fixed.rgbReserved)
        continue;
      COLORREF c = GetSysColor(map[m].sysColor);
      entry[0] = GetBValue(c);
      entry[1] = GetGValue(c);
      entry[2] = GetRValue(c);
      entry[3] = 0;
      break;
    }
  }
}

HBITMAP Render(const Parsed& p) {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, p.width, p.height);
  ReleaseDC(nullptr, screen);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  StretchDIBits(dc, 0, 0, p.width, p.height, 0, 0, p.width, p.height, p.pixels,
                reinterpret_cast<const BITMAPINFO*>(p.info.get()), DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

HBITMAP LoadMapped(HINSTANCE instance, LPCSTR name, const BtnColorMap* map, int mapSize) {
  HRSRC found = FindResourceA(instance, name, RT_BITMAP);
  if (!found) return nullptr;
  DWORD size = SizeofResource(instance, found);
  HGLOBAL loaded = LoadResource(instance, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return nullptr;
  // A copy of its own: the table is changed in the copy, never in the module.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
  if (!copy) return nullptr;
  std::memcpy(copy.get(), bytes, size);
  Parsed parsed;
  if (!Parse(copy.get(), size, &parsed)) return nullptr;
  Remap(&parsed, map, mapSize);
  return Render(parsed);
}

}  // namespace

HBITMAP BtnLoadMappedBitmap(HINSTANCE instance, UINT id, const BtnColorMap* map, int mapSize) {
  if (id == 0 || id > 0xFFFF) return nullptr;
  return LoadMapped(instance, MAKEINTRESOURCEA(id), map, mapSize);
}

HBITMAP BtnLoadWindowTextBitmap(HINSTANCE instance, HWND window) {
  char name[129] = {};
  int length = GetWindowTextA(window, name, 128);
  if (length < 0) length = 0;
  if (length > 127) length = 127;
  name[length] = 'U';
  name[length + 1] = '\0';
  return LoadMapped(instance, name, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
}
