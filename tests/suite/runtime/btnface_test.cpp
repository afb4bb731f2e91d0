// Opening and closing button-face caches and their shared drawing state.
#include "suite/runtime/btnface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

namespace {

TEST(ButtonFaces, SharedStateLivesFromTheFirstInitToTheLastExit) {
  ASSERT_TRUE(HmInit());
  HINSTANCE a = reinterpret_cast<HINSTANCE>(0x1000), b = reinterpret_cast<HINSTANCE>(0x2000);
  BtnImageCache first = BtnInit(a);
  ASSERT_NE(first, 0u);
  HDC image = BtnImageDC();
  ASSERT_NE(image, nullptr);
  EXPECT_NE(BtnMaskDC(), nullptr);
  EXPECT_NE(BtnHalftoneBrush(), nullptr);
  BtnImageCache second = BtnInit(b);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(BtnImageDC(), image);  // shared, not made again
  EXPECT_EQ(BtnUserCount(), 2);
  // Property 0: the instance, then the six colours of the time.
  BYTE header[sizeof(HINSTANCE) + 24] = {};
  ASSERT_EQ(LmGetProp(second, 0, header, sizeof header), static_cast<LONG>(sizeof header));
  HINSTANCE stored;
  std::memcpy(&stored, header, sizeof stored);
  EXPECT_EQ(stored, b);
  COLORREF face;
  std::memcpy(&face, header + sizeof(HINSTANCE) + 8, 4);
  EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));

  // A cached bitmap is deleted with its cache.
  HBITMAP cached = CreateBitmap(4, 4, 1, 1, nullptr);
  ASSERT_EQ(LmSetProp(first, 301, &cached, sizeof cached), 0);
  EXPECT_TRUE(BtnExit(first));
  EXPECT_EQ(GetObjectType(cached), 0u);
  EXPECT_EQ(BtnImageDC(), image);
  EXPECT_TRUE(BtnExit(second));
  EXPECT_EQ(BtnUserCount(), 0);
  EXPECT_EQ(BtnImageDC(), nullptr);
  EXPECT_EQ(GetObjectType(image), 0u);
  // Without a cache only the user goes; an extra exit changes nothing.
  EXPECT_TRUE(BtnExit(0));
  EXPECT_EQ(BtnUserCount(), 0);
  HmExit();
}

TEST(ButtonFaces, HalftoneBrushIsACheckerboardOfFaceAndHighlight) {
  BtnImageCache cache = BtnInit(nullptr);
  ASSERT_NE(cache, 0u);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = -8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 8, 8};
  FillRect(dc, &all, BtnHalftoneBrush());
  COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  ASSERT_NE(face, light);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Row 0 is 0x5555aaaa: its first byte 0xaa sets the even columns.
      bool set = ((x + y) % 2) == 0;
      EXPECT_EQ(GetPixel(dc, x, y), set ? light : face) << x << "," << y;
    }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  BtnExit(cache);
}

}  // namespace
