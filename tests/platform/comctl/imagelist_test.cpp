// Image lists: adding with masks and mask colours, the drawing styles'
// pixels, loading bitmap files, and the drag image over a window.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "tests/platform/comctl/ccfixture.h"
#include "tests/support/testsupport.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);


// Two 2 x 2 images side by side: image 0 is red with a blue top-left pixel,
// image 1 red with a green bottom-right pixel.
HBITMAP TwoImages() {
  return CcBitmap32(4, 2, {kBlue, kRed, kRed, kRed,  //
                       kRed, kRed, kRed, kGreen});
}

// Draws on a white 100 x 100 popup and checks the results by reading its pixels back, so a clear
// pixel shows as white.
class ImageListTest : public CcTest {
 protected:
  HWND canvas = nullptr;
  void SetUp() override {
    CcTest::SetUp();
    canvas = Parent(100, 100);
    // The first paint is handled now; left pending, it could erase what a test draws directly into
    // the window.
    Pump();
  }
  // Draws into the canvas's client area and reads the 2 x 2 pixels at (x, y).
  std::vector<COLORREF> DrawAndRead(HIMAGELIST list, int index, UINT style, int x = 10, int y = 10,
                                    COLORREF bk = CLR_DEFAULT, COLORREF fg = CLR_DEFAULT) {
    HDC dc = GetDC(canvas);
    EXPECT_TRUE(ImageList_DrawEx(list, index, dc, x, y, 0, 0, bk, fg, style));
    ReleaseDC(canvas, dc);
    return {PixelAt(canvas, x, y), PixelAt(canvas, x + 1, y), PixelAt(canvas, x, y + 1), PixelAt(canvas, x + 1, y + 1)};
  }
};

TEST_F(ImageListTest, AddMaskedCutsImagesAndTheMaskColourBecomesTransparent) {
  // Room for 2 images, growing by 2, so the second AddMasked has to enlarge the list.
  HIMAGELIST l = ImageList_Create(2, 2, ILC_COLOR24 | ILC_MASK, 2, 2);
  HBITMAP bm = TwoImages();
  // The 4-pixel-wide strip is cut into two images of width 2; the answer is the index of the first
  // one added, so 0 and then 2.
  EXPECT_EQ(ImageList_AddMasked(l, bm, kRed), 0);
  EXPECT_EQ(ImageList_AddMasked(l, bm, kRed), 2);
  EXPECT_EQ(ImageList_GetImageCount(l), 4);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cy, 2);
  struct Case {
    int index;
    UINT style;
    COLORREF bk;
    std::vector<COLORREF> want;
  };
  const COLORREF kYellow = RGB(255, 255, 0);
  for (const Case& c : {
           // Among these cases the background colour matters only for ILD_NORMAL: yellow fills the
           // clear pixels, CLR_NONE leaves the canvas showing through. ILD_MASK draws the mask
           // itself, black where the image is opaque and white where it is clear.
           Case{0, ILD_TRANSPARENT, CLR_DEFAULT, {kBlue, kWhite, kWhite, kWhite}},
           Case{1, ILD_TRANSPARENT, CLR_DEFAULT, {kWhite, kWhite, kWhite, kGreen}},
           Case{0, ILD_NORMAL, kYellow, {kBlue, kYellow, kYellow, kYellow}},
           Case{0, ILD_NORMAL, CLR_NONE, {kBlue, kWhite, kWhite, kWhite}},
           Case{0, ILD_MASK, CLR_DEFAULT, {RGB(0, 0, 0), kWhite, kWhite, kWhite}},
           // Without the mask the mask colour's pixels show black, as they were painted.
           Case{0, ILD_IMAGE, CLR_DEFAULT, {kBlue, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)}},
       }) {
    SCOPED_TRACE(testing::Message() << "image " << c.index << " style " << c.style);
    // Every case draws at the same spot, so without wiping it the clear pixels would show the case
    // before.
    HDC dc = GetDC(canvas);
    RECT wipe{0, 0, 100, 100};
    FillRect(dc, &wipe, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(canvas, dc);
    EXPECT_EQ(DrawAndRead(l, c.index, c.style, 10, 10, c.bk), c.want);
  }
  DeleteObject(bm);
  ImageList_Destroy(l);
}

TEST_F(ImageListTest, BlendingMixesWithTheForegroundColour) {
  HIMAGELIST l = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP bm = TwoImages();
  ImageList_AddMasked(l, bm, kRed);
  std::vector<COLORREF> half = DrawAndRead(l, 0, ILD_TRANSPARENT | ILD_BLEND50, 10, 10, CLR_DEFAULT, RGB(0, 0, 0));
  // Black adds nothing to the mix, so half of blue 255 is left: 127.5, cut to 127.
  EXPECT_EQ(half[0], RGB(0, 0, 127));
  EXPECT_EQ(half[1], kWhite);  // masked pixels stay clear
  std::vector<COLORREF> quarter = DrawAndRead(l, 0, ILD_TRANSPARENT | ILD_BLEND25, 20, 10, CLR_DEFAULT, RGB(0, 0, 0));
  // A quarter of black leaves three quarters of 255, which is 191.25, cut to 191.
  EXPECT_EQ(quarter[0], RGB(0, 0, 191));
  DeleteObject(bm);
  ImageList_Destroy(l);
}

TEST_F(ImageListTest, AMaskBitmapMarksTransparentPixelsAndListsWithoutMaskAreOpaque) {
  HIMAGELIST masked = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
  HIMAGELIST plain = ImageList_Create(2, 2, ILC_COLOR32, 1, 1);
  HBITMAP bm = CcBitmap32(2, 2, {kBlue, kBlue, kGreen, kGreen});
  // Monochrome mask: 1 bits (white) are transparent.  Rows are padded to 16 bits.
  const BYTE maskBits[4] = {0x40, 0, 0x80, 0};  // (1, 0) and (0, 1) clear
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
  EXPECT_EQ(ImageList_Add(masked, bm, mask), 0);
  // A list made without ILC_MASK has nowhere to keep the mask, so even ILD_TRANSPARENT draws all
  // four pixels.
  EXPECT_EQ(ImageList_Add(plain, bm, mask), 0);
  EXPECT_EQ(DrawAndRead(masked, 0, ILD_TRANSPARENT), (std::vector<COLORREF>{kBlue, kWhite, kWhite, kGreen}));
  EXPECT_EQ(DrawAndRead(plain, 0, ILD_TRANSPARENT, 30, 30), (std::vector<COLORREF>{kBlue, kBlue, kGreen, kGreen}));
  DeleteObject(bm);
  DeleteObject(mask);
  ImageList_Destroy(masked);
  ImageList_Destroy(plain);
}

TEST_F(ImageListTest, ReplaceRemoveAndBadIndexes) {
  HIMAGELIST l = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP bm = TwoImages();
  HBITMAP green = CcBitmap32(2, 2, {kGreen, kGreen, kGreen, kGreen});
  ImageList_AddMasked(l, bm, kRed);
  // With no mask bitmap the new image is opaque throughout: pixel 1, red and clear before, now
  // shows green.
  EXPECT_TRUE(ImageList_Replace(l, 0, green, nullptr));
  EXPECT_EQ(DrawAndRead(l, 0, ILD_TRANSPARENT)[1], kGreen);
  EXPECT_FALSE(ImageList_Replace(l, 2, green, nullptr));
  EXPECT_TRUE(ImageList_Remove(l, 0));
  EXPECT_EQ(ImageList_GetImageCount(l), 1);
  EXPECT_EQ(DrawAndRead(l, 0, ILD_TRANSPARENT, 40, 40)[3], kGreen);  // the old image 1 moved down
  EXPECT_FALSE(ImageList_Remove(l, 3));
  // One image is left, so index 1 fails though it was valid before the removal.
  EXPECT_FALSE(ImageList_Draw(l, 1, GetDC(canvas), 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_RemoveAll(l));
  EXPECT_EQ(ImageList_GetImageCount(l), 0);
  EXPECT_EQ(ImageList_Add(l, nullptr, nullptr), -1);
  DeleteObject(bm);
  DeleteObject(green);
  ImageList_Destroy(l);
}

// A bitmap file of 24-bit pixels, bottom row first.
std::string WriteBmp(const char* name, int w, int h, const std::vector<COLORREF>& topDown, size_t cut = 0) {
  std::string path = testing::TempDir() + name;
  // Rows are rounded up to a multiple of 4 bytes: 2 pixels take 6 bytes and a row of 8, 4 pixels
  // exactly 12.
  int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> rows(size_t(stride) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // File row 0 is the bottom of the picture: with h 2 and w 4 it takes entries 4 to 7 of
      // topDown.
      COLORREF c = topDown[size_t((h - 1 - y) * w + x)];
      uint8_t* p = &rows[size_t(y * stride + x * 3)];
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  BITMAPINFOHEADER hdr{};
  hdr.biSize = sizeof hdr;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = 24;
  // Only the signature of the 14-byte file header is filled in. Its size and pixel offset stay 0,
  // so a loader has to look for the rows right behind the info header.
  std::vector<uint8_t> file(14);
  file[0] = 'B';
  file[1] = 'M';
  file.insert(file.end(), reinterpret_cast<uint8_t*>(&hdr), reinterpret_cast<uint8_t*>(&hdr) + sizeof hdr);
  file.insert(file.end(), rows.begin(), rows.end());
  // The cut comes off the end, that is off the picture's top row, which is stored last. It must
  // not exceed the file's size, or the subtraction wraps around.
  file.resize(file.size() - cut);
  // The temporary stream closes at the end of this statement, so the file is complete when its
  // path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

TEST_F(ImageListTest, LoadsABitmapWithTheTopLeftColourAsMaskByDefault) {
  std::string path = WriteBmp("cc_strip.bmp", 4, 2, {kRed, kBlue, kRed, kRed,  //
                                                     kRed, kRed, kGreen, kRed});
  // The red of pixel (0, 0) becomes the mask colour for both images, not only for the one it lies
  // in.
  HIMAGELIST l = ImageList_LoadImageA(nullptr, path.c_str(), 2, 1, CLR_DEFAULT, IMAGE_BITMAP, LR_LOADFROMFILE);
  ASSERT_TRUE(l);
  EXPECT_EQ(ImageList_GetImageCount(l), 2);
  EXPECT_EQ(DrawAndRead(l, 0, ILD_TRANSPARENT), (std::vector<COLORREF>{kWhite, kBlue, kWhite, kWhite}));
  EXPECT_EQ(DrawAndRead(l, 1, ILD_TRANSPARENT, 20, 20), (std::vector<COLORREF>{kWhite, kWhite, kGreen, kWhite}));
  ImageList_Destroy(l);
  // A file whose rows are cut short is refused.
  std::string bad = WriteBmp("cc_short.bmp", 4, 2, std::vector<COLORREF>(8, kRed), 5);
  // Two rows of 12 bytes need 24; this file has 19.
  EXPECT_EQ(ImageList_LoadImageA(nullptr, bad.c_str(), 2, 1, CLR_NONE, IMAGE_BITMAP, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(ImageList_LoadImageA(nullptr, "/nonexistent/x.bmp", 2, 1, CLR_NONE, IMAGE_BITMAP, LR_LOADFROMFILE),
            nullptr);
  std::remove(path.c_str());
  std::remove(bad.c_str());
}

TEST_F(ImageListTest, LoadsABitmapResourceOfAModule) {
  // A packed bitmap (header and rows, no file header) as the resource.
  std::string file = testsupport::ReadFileBytes(
      WriteBmp("cc_res.bmp", 4, 2, {kRed, kBlue, kRed, kGreen,  //
                                    kRed, kRed, kRed, kRed}));
  ASSERT_GT(file.size(), 14u);
  std::vector<uint8_t> dib(file.begin() + 14, file.end());
  std::vector<uint8_t> image;
  // Entry 301 holds only 30 bytes, fewer than the 40 of a BITMAPINFOHEADER, so even its header is
  // incomplete.
  ASSERT_TRUE(resfile::Build({{2, 300, 0, dib}, {2, 301, 0, std::vector<uint8_t>(dib.begin(), dib.begin() + 30)}},
                             &image, nullptr));
  testsupport::ScratchDir dir;
  testsupport::WriteFileBytes(dir.file("pics.dll"), std::string(image.begin(), image.end()));
  HMODULE module = LoadLibraryA(dir.file("pics.dll").c_str());
  ASSERT_TRUE(module);
  HIMAGELIST l = ImageList_LoadBitmap(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEA(300), 2, 1, kRed);
  ASSERT_TRUE(l);
  EXPECT_EQ(ImageList_GetImageCount(l), 2);
  EXPECT_EQ(DrawAndRead(l, 0, ILD_TRANSPARENT), (std::vector<COLORREF>{kWhite, kBlue, kWhite, kWhite}));
  EXPECT_EQ(DrawAndRead(l, 1, ILD_TRANSPARENT, 20, 20), (std::vector<COLORREF>{kWhite, kGreen, kWhite, kWhite}));
  ImageList_Destroy(l);
  // A cut resource and a missing one give nothing.
  EXPECT_EQ(ImageList_LoadBitmap(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEA(301), 2, 1, kRed), nullptr);
  EXPECT_EQ(ImageList_LoadBitmap(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEA(302), 2, 1, kRed), nullptr);
  FreeLibrary(module);
}

TEST_F(ImageListTest, AddIconTakesTheIconsPixelsAndItsMask) {
  // An icon of 2 x 2: blue top-left, green bottom-right, the rest clear.
  HBITMAP colour = CcBitmap32(2, 2, {kBlue, RGB(0, 0, 0), RGB(0, 0, 0), kGreen});
  // The colour bitmap is black under the clear pixels, as an icon needs: its colours are XORed
  // onto the screen there, and black changes nothing.
  const BYTE maskBits[4] = {0x40, 0, 0x80, 0};
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  // The icon gets copies of both bitmaps, so the test keeps its own and deletes them at the end.
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  HIMAGELIST l = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(l, icon), 0);
  EXPECT_EQ(ImageList_AddIcon(l, icon), 1);
  EXPECT_EQ(DrawAndRead(l, 1, ILD_TRANSPARENT), (std::vector<COLORREF>{kBlue, kWhite, kWhite, kGreen}));
  EXPECT_EQ(DrawAndRead(l, 0, ILD_MASK, 20, 20), (std::vector<COLORREF>{RGB(0, 0, 0), kWhite, kWhite, RGB(0, 0, 0)}));
  // The list holds indexes 0 and 1 only; 5 is refused, while -1 would append.
  EXPECT_EQ(ImageList_ReplaceIcon(l, 5, icon), -1);
  DestroyIcon(icon);
  ImageList_Destroy(l);
  DeleteObject(colour);
  DeleteObject(mask);
}

TEST_F(ImageListTest, TheDragImageMovesOverTheWindowAndLeavesItAsItWas) {
  HIMAGELIST l = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP bm = TwoImages();
  ImageList_AddMasked(l, bm, kRed);
  ASSERT_TRUE(ImageList_BeginDrag(l, 0, 1, 1));
  ImageList_Destroy(l);  // the drag keeps its own copy
  // Window coordinates of a popup without frame equal client ones.
  ASSERT_TRUE(ImageList_DragEnter(canvas, 21, 21));
  EXPECT_EQ(PixelAt(canvas, 20, 20), kBlue);  // the hot spot (1, 1) lies at (21, 21)
  EXPECT_EQ(PixelAt(canvas, 21, 20), kWhite);
  // The image's corner goes to (51 - 1, 41 - 1), and the pixels it covered at (20, 20) come back.
  ASSERT_TRUE(ImageList_DragMove(51, 41));
  EXPECT_EQ(PixelAt(canvas, 20, 20), kWhite);
  EXPECT_EQ(PixelAt(canvas, 50, 40), kBlue);
  POINT pos, hot;
  // The position answered is the hot spot's, as given to ImageList_DragMove, not the image's
  // corner at x 50.
  ASSERT_TRUE(ImageList_GetDragImage(&pos, &hot));
  EXPECT_EQ(pos.x, 51);
  EXPECT_EQ(hot.y, 1);
  ImageList_DragShowNolock(FALSE);
  EXPECT_EQ(PixelAt(canvas, 50, 40), kWhite);
  // The hidden move still records its position, and showing the image again draws it at (60, 60)
  // rather than at the old place.
  ImageList_DragMove(61, 61);  // moving while hidden draws nothing
  EXPECT_EQ(PixelAt(canvas, 60, 60), kWhite);
  ImageList_DragShowNolock(TRUE);
  EXPECT_EQ(PixelAt(canvas, 60, 60), kBlue);
  ImageList_DragLeave(canvas);
  EXPECT_EQ(PixelAt(canvas, 60, 60), kWhite);
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(ImageList_DragMove(1, 1));
  DeleteObject(bm);
}

}  // namespace
