// The image loaders over outside bytes: any input read as a .bmp, .ico and
// .cur file (LoadImageA with LR_LOADFROMFILE) and as the bytes of one icon
// and one cursor resource image (CreateIconFromResourceEx over a buffer of
// exactly its size).  Whatever loads must answer GetIconInfo / GetObjectA.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"

namespace {

void Check(HICON icon) {
  if (!icon) return;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) std::abort();
  BITMAP bm{};
  if (!GetObjectA(info.hbmMask, sizeof bm, &bm)) std::abort();
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (!DestroyIcon(icon)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string& path = FuzzInputPath("resload");
  if (!FuzzWriteInput(path, data, size)) return 0;
  for (UINT flags : {0u, (UINT)(LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT)}) {
    HBITMAP bm = (HBITMAP)LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | flags);
    if (bm) {
      BITMAP info{};
      if (!GetObjectA(bm, sizeof info, &info)) std::abort();
      DeleteObject(bm);
    }
  }
  Check((HICON)LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  Check((HICON)LoadImageA(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  std::vector<uint8_t> exact(data, data + size);
  Check(CreateIconFromResourceEx(exact.data(), (DWORD)exact.size(), TRUE, 0x00030000, 0, 0, 0));
  Check(CreateIconFromResourceEx(exact.data(), (DWORD)exact.size(), FALSE, 0x00030000, 0, 0, 0));
  return 0;
}
