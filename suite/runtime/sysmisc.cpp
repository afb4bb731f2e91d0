// Version checks, bitmap resource sizes, the colour-cube palette and the
// global allocation that backs off.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/byteorder.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/sysinfo.h"
#include "platform/resource/libloader.h"
#include "suite/runtime/sysutil.h"

namespace {

// The answer of the one version query: read tells that it was made, ok that it succeeded. The info
// fields count only when ok is set.
struct Version {
  bool read = false;
  bool ok = false;
  OSVERSIONINFOA info = {};
};

const Version& TheVersion() {
  static Version v;
  // A failed query is remembered too, since read is set either way, so the system is asked once.
  if (!v.read) {
    v.info.dwOSVersionInfoSize = sizeof v.info;
    v.ok = GetVersionExA(&v.info) != FALSE;
    v.read = true;
  }
  return v;
}

// Null selects the platform's GlobalAlloc in GlobalAllocShrinking.
HGLOBAL (*g_globalAlloc)(UINT, SIZE_T) = nullptr;

LONG ReadLong(const BYTE* p) { return (LONG)LoadLE32(p); }
WORD ReadWord(const BYTE* p) { return LoadLE16(p); }

}  // namespace

// A failed version query counts as the new shell here, while SysIsWindowsNT answers FALSE for it.
// On NT the limit lies above 3.51: 3.51 gives FALSE, 4.0 gives TRUE.
BOOL SysIsNewShell() {
  const Version& v = TheVersion();
  if (!v.ok) return TRUE;
  if (v.info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return TRUE;
  if (v.info.dwPlatformId == VER_PLATFORM_WIN32_NT)
    return v.info.dwMajorVersion > 3 || (v.info.dwMajorVersion == 3 && v.info.dwMinorVersion > 51);
  return FALSE;
}

BOOL SysIsWindowsNT() {
  const Version& v = TheVersion();
  return v.ok && v.info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Both sizes are zeroed first, so a failure leaves zeros behind; either pointer may be null.
BOOL GetBitmapResourceSize(HINSTANCE module, UINT id, LONG* width, LONG* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
  if (!found) return FALSE;
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* data = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(module, found);
  // The resource is a packed bitmap: a core header of 12 bytes (16-bit
  // sizes) or an info header of 40 or more (32-bit sizes, a negative height
  // for rows stored top-down).
  if (!data || size < 12) return FALSE;
  DWORD headerSize = (DWORD)ReadLong(data);
  LONG w, h;
  if (headerSize == 12) {
    w = ReadWord(data + 4);
    h = ReadWord(data + 6);
  } else if (headerSize >= 16 && size >= 16) {
    w = ReadLong(data + 4);
    h = ReadLong(data + 8);
    // Negating INT32_MIN would overflow, so it becomes the largest positive height.
    if (h < 0) h = h == INT32_MIN ? INT32_MAX : -h;
  } else {
    return FALSE;
  }
  if (width) *width = w;
  if (height) *height = h;
  return TRUE;
}

// Builds the largest colour cube that fits in entries less 20, then fills the rest with greys. For
// 256 entries the room is 236: side 6 takes 216 and 20 greys follow.
HPALETTE CreateColorCubePalette(int entries) {
  int room = entries - 20;
  if (room < 8) return nullptr;
  int side = 1;
  while ((long long)(side + 1) * (side + 1) * (side + 1) <= room) ++side;
  int cube = side * side * side;
  int greys = room - cube;
  if (greys > 256) greys = 256;
  // A single grey would divide by zero in the ramp below, and the palette's count field holds just
  // 16 bits.
  if (side < 2 || greys == 1 || cube + greys > 0xFFFF) return nullptr;
  int count = cube + greys;
  std::vector<BYTE> block(sizeof(LOGPALETTE) + (size_t)count * sizeof(PALETTEENTRY));
  LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = (WORD)count;
  PALETTEENTRY* e = palette->palPalEntry;
  for (int r = 0; r < side; ++r)
    for (int g = 0; g < side; ++g)
      for (int b = 0; b < side; ++b, ++e) {
        // Spreads the steps over 0 to 255 with both ends included: side 6 gives 0, 51, 102, 153,
        // 204, 255.
        e->peRed = (BYTE)(r * 255 / (side - 1));
        e->peGreen = (BYTE)(g * 255 / (side - 1));
        e->peBlue = (BYTE)(b * 255 / (side - 1));
        e->peFlags = PC_NOCOLLAPSE;
      }
  for (int k = 0; k < greys; ++k, ++e) {
    BYTE v = (BYTE)(k * 255 / (greys - 1));
    e->peRed = e->peGreen = e->peBlue = v;
    e->peFlags = PC_NOCOLLAPSE;
  }
  return CreatePalette(palette);
}

// On success *size becomes the size obtained, which can be smaller than the one asked for; on
// failure it is 0.
HGLOBAL GlobalAllocShrinking(UINT flags, SIZE_T* size) {
  if (!size) return nullptr;
  SIZE_T want = *size > 0xFF0000 ? 0xFF0000 : *size;
  while (want > 0) {
    HGLOBAL block = g_globalAlloc ? g_globalAlloc(flags, want) : GlobalAlloc(flags, want);
    if (block) {
      *size = want;
      return block;
    }
    // Integer division ends the loop: 1000 goes to 750, then 562, and at last 1 goes to 0.
    want = want * 3 / 4;
  }
  *size = 0;
  return nullptr;
}

void SysSetGlobalAllocForTests(HGLOBAL (*alloc)(UINT, SIZE_T)) { g_globalAlloc = alloc; }

void MemFillBytes(void* buffer, int byte, size_t count) {
  if (buffer && count) std::memset(buffer, byte, count);
}
