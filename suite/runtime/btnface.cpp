/*
 * Keeps system-coloured bitmaps in per-module property lists, next to one reference-counted set of
 * drawing handles shared by all the lists. BtnInit takes a share and opens a list; BtnExit gives
 * both back. In between, BtnGetImage compares the stored colours with the current ones, flushes
 * the list when they differ, and loads what is missing. A flushed id stays in the list with a null
 * handle, so "the id exists" and "a bitmap is ready" are separate questions.
 */
#include "suite/runtime/btnface.h"

#include <cstring>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

namespace {

// The handles stay null while users is 0; the first BtnInit fills them and the last DropShared
// clears them.
struct Shared {
  int users = 0;
  HDC image = nullptr;
  HDC mask = nullptr;
  HBRUSH halftone = nullptr;
};

Shared& S() {
  static Shared s;
  return s;
}

// Property 0: the instance, then the six colours.
struct CacheHeader {
  HINSTANCE instance;
  COLORREF colors[6];
};

// BtnInit and BtnCheckColors both index CacheHeader::colors through this table, so the order must
// match on both sides.
const int kColorIndex[6] = {COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT, COLOR_HIGHLIGHT,
                            COLOR_WINDOW};

// The 8 x 8 checkerboard of pressed faces: colour 0 the button face, colour
// 1 the button highlight; rows alternate 0x5555aaaa and 0xaaaa5555, whose
// low byte is the row's pixels in a 1-bit DIB.
HBRUSH MakeHalftone() {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 8;
  info.header.biHeight = -8;  // top-down: the first row is row 0
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  info.colors[0] = RGBQUAD{GetBValue(face), GetGValue(face), GetRValue(face), 0};
  info.colors[1] = RGBQUAD{GetBValue(light), GetGValue(light), GetRValue(light), 0};
  BYTE rows[8 * 4] = {};
  for (int y = 0; y < 8; ++y) {
    DWORD word = (y % 2 == 0) ? 0x5555aaaau : 0xaaaa5555u;
    // DIB rows are padded to four bytes, and the word is stored low byte first: row 0 becomes AA
    // AA 55 55, row 1 55 55 AA AA. With a width of 8 just the first byte shows, 10101010 then
    // 01010101.
    for (int b = 0; b < 4; ++b) rows[y * 4 + b] = static_cast<BYTE>(word >> (8 * b));
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  if (!bitmap) return nullptr;
  std::memcpy(bits, rows, sizeof rows);
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return brush;
}

void DropShared() {
  Shared& s = S();
  // A surplus call at zero users does nothing. With two users the count falls to 1 and the handles
  // stay; the next call reaches 0 and frees them.
  if (s.users <= 0 || --s.users > 0) return;
  if (s.image) DeleteDC(s.image);
  if (s.mask) DeleteDC(s.mask);
  if (s.halftone) DeleteObject(s.halftone);
  s = Shared{};
}

// Collects the ids of the cached bitmaps (every property but 0).
BOOL CollectIds(void*, DWORD id, LONG, LPARAM user) {
  if (id != 0) reinterpret_cast<std::vector<DWORD>*>(user)->push_back(id);
  return TRUE;
}

bool ReadHeader(BtnImageCache cache, CacheHeader* header) {
  return cache && LmGetProp(cache, 0, header, sizeof *header) == static_cast<LONG>(sizeof *header);
}

// Null both for an id that is absent and for one that was flushed; callers who must tell them
// apart use LmHasProp.
HBITMAP CachedBitmap(BtnImageCache cache, UINT id) {
  HBITMAP bitmap = nullptr;
  if (LmGetProp(cache, id, &bitmap, sizeof bitmap) != static_cast<LONG>(sizeof bitmap)) return nullptr;
  return bitmap;
}

bool StoreBitmap(BtnImageCache cache, UINT id, HBITMAP bitmap) {
  return LmSetProp(cache, id, &bitmap, sizeof bitmap) == 0;
}

// The list stores just handle values, so the bitmaps have to be deleted before the list itself is
// destroyed. Property 0 is the header and holds no bitmap.
BOOL DeleteCached(void* data, DWORD id, LONG size, LPARAM) {
  if (id != 0 && size == static_cast<LONG>(sizeof(HBITMAP))) {
    HBITMAP bitmap;
    std::memcpy(&bitmap, data, sizeof bitmap);
    if (bitmap) DeleteObject(bitmap);
  }
  return TRUE;
}

}  // namespace

BtnImageCache BtnInit(HINSTANCE instance) {
  Shared& s = S();
  if (s.users == 0) {
    s.image = CreateCompatibleDC(nullptr);
    s.mask = s.image ? CreateCompatibleDC(nullptr) : nullptr;
    // The mask is attempted only after the image context succeeds, so this one test covers both
    // failures.
    if (!s.mask) {
      if (s.image) DeleteDC(s.image);
      s = Shared{};
      return 0;
    }
    // A null brush does not fail the call; PaintMask skips painting without one.
    s.halftone = MakeHalftone();
  }
  // Counted before the cache is made, so that DropShared on the failure path undoes exactly this
  // user, and frees the contexts if it was the first.
  ++s.users;
  BtnImageCache cache = LmCreatePropList(0);
  CacheHeader header{};
  header.instance = instance;
  for (int i = 0; i < 6; ++i) header.colors[i] = GetSysColor(kColorIndex[i]);
  if (!cache || LmSetProp(cache, 0, &header, sizeof header) != 0) {
    if (cache) LmDestroyPropList(cache);
    DropShared();
    return 0;
  }
  return cache;
}

BOOL BtnExit(BtnImageCache cache) {
  DropShared();
  if (cache) {
    LmSetProp(cache, 0, nullptr, 0);
    LmEnumProps(cache, DeleteCached, 0);
    LmDestroyPropList(cache);
  }
  return TRUE;
}

HDC BtnImageDC() { return S().image; }
HDC BtnMaskDC() { return S().mask; }
HBRUSH BtnHalftoneBrush() { return S().halftone; }
int BtnUserCount() { return S().users; }

const BtnColorMap BtnButtonMap[4] = {
    {{0, 0, 0, 0}, COLOR_BTNTEXT},
    {{128, 128, 128, 0}, COLOR_BTNSHADOW},
    {{192, 192, 192, 0}, COLOR_BTNFACE},
    {{255, 255, 255, 0}, COLOR_BTNHIGHLIGHT},
};

// Stored blue, green, red: (128, 0, 0) red is {0, 0, 128}.
const BtnColorMap BtnSelectionMap[2] = {
    {{0, 0, 128, 0}, COLOR_HIGHLIGHT},
    {{128, 0, 128, 0}, COLOR_WINDOW},
};

void BtnCheckColors(BtnImageCache cache) {
  CacheHeader header;
  if (!ReadHeader(cache, &header)) return;
  bool changed = false;
  for (int i = 0; i < 6; ++i) {
    COLORREF now = GetSysColor(kColorIndex[i]);
    if (now != header.colors[i]) changed = true;
    // No early exit from the loop: the whole set must be current before it is stored back.
    header.colors[i] = now;
  }
  if (!changed) return;
  LmSetProp(cache, 0, &header, sizeof header);
  Shared& s = S();
  // The brush is shared but the colour record is per cache, so after one colour change each open
  // cache that is checked makes the brush again and flushes only its own images.
  if (s.users > 0) {
    if (s.halftone) DeleteObject(s.halftone);
    s.halftone = MakeHalftone();
  }
  // The images were made for the old colours: delete them, keep their ids.
  std::vector<DWORD> ids;
  // Ids are gathered first so that the list is not modified while it is being enumerated.
  LmEnumProps(cache, CollectIds, reinterpret_cast<LPARAM>(&ids));
  for (DWORD id : ids) {
    HBITMAP bitmap = CachedBitmap(cache, id);
    if (!bitmap) continue;
    DeleteObject(bitmap);
    StoreBitmap(cache, id, nullptr);
  }
}

HINSTANCE BtnGetInstance(BtnImageCache cache) {
  CacheHeader header;
  return ReadHeader(cache, &header) ? header.instance : nullptr;
}

BOOL BtnHasInstance(BtnImageCache cache) { return BtnGetInstance(cache) != nullptr; }

BOOL BtnLoadImage(BtnImageCache cache, UINT id) {
  if (!cache || id == 0) return FALSE;
  BtnCheckColors(cache);
  if (LmHasProp(cache, id)) return TRUE;
  HBITMAP bitmap = BtnLoadMappedBitmap(BtnGetInstance(cache), id, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
  if (!bitmap) return FALSE;
  if (!StoreBitmap(cache, id, bitmap)) {
    DeleteObject(bitmap);
    return FALSE;
  }
  return TRUE;
}

// Entries are keyed by id alone: the map matters only when the bitmap is loaded, and a later call
// with another map gets the same bitmap. The handle is good until a colour change flushes it, or
// BtnFreeImage or BtnExit deletes it, so callers should not keep it across calls.
HBITMAP BtnGetImage(BtnImageCache cache, UINT id, const BtnColorMap* map, int mapSize) {
  if (!cache || id == 0) return nullptr;
  BtnCheckColors(cache);
  if (HBITMAP cached = CachedBitmap(cache, id)) return cached;
  HBITMAP bitmap = BtnLoadMappedBitmap(BtnGetInstance(cache), id, map, mapSize);
  if (bitmap && !StoreBitmap(cache, id, bitmap)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

// Unlike a flush, this removes the id as well, so BtnLoadImage will load it afresh.
void BtnFreeImage(BtnImageCache cache, UINT id) {
  if (!cache || id == 0) return;
  if (HBITMAP bitmap = CachedBitmap(cache, id)) DeleteObject(bitmap);
  LmSetProp(cache, id, nullptr, 0);
}

BOOL BtnLoadImageForWindow(BtnImageCache cache, UINT id, HWND window) {
  if (!cache || id == 0) return FALSE;
  if (LmHasProp(cache, id)) return TRUE;
  HBITMAP bitmap = BtnLoadWindowTextBitmap(BtnGetInstance(cache), window);
  if (!bitmap) return FALSE;
  if (!StoreBitmap(cache, id, bitmap)) {
    // The cache did not take ownership, so the bitmap would leak if it were not deleted here.
    DeleteObject(bitmap);
    return FALSE;
  }
  return TRUE;
}
