// Fuzz target for the image lists' bitmap reader: the bytes as a bitmap
// file loaded into an image list (images 4 pixels wide, the top-left colour
// as mask), and every image that comes out drawn in each style.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/comctl/commctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kinra_fuzz_comctl_bitmap_" + std::to_string(getpid()) + ".bmp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  HIMAGELIST list = ImageList_LoadImageA(nullptr, path.c_str(), 4, 1, CLR_DEFAULT, IMAGE_BITMAP, LR_LOADFROMFILE);
  if (list) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(16, 16, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    int n = ImageList_GetImageCount(list);
    for (int i = 0; i < n && i < 64; ++i)
      for (UINT style : {ILD_NORMAL, ILD_TRANSPARENT, ILD_MASK, ILD_IMAGE, ILD_BLEND50})
        ImageList_Draw(list, i, dc, -1, 2, style);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ImageList_Destroy(list);
  }
  std::remove(path.c_str());
  return 0;
}
