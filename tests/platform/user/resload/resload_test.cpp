// Bitmaps, icons and cursors loaded from compiled resource modules and from
// image files: sizes, formats, pixels, masks, hotspots, sharing, and the
// refusal of damaged images.
#include "platform/user/resload.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "platform/user/winuser.h"
#include "tests/support/testsupport.h"
#include "tests/tools/imagefiles.h"
#include "tools/rescomp/compiler.h"

namespace {

using namespace testimages;

// Makes small pictures in memory, compiles them into a resource module, writes that to a scratch
// directory and loads it, so that the loaders under test work on real module and image data. The
// fixture does this anew for every test and frees the modules afterwards. A test then loads a
// bitmap, icon or cursor by number or path and compares its pixels with values worked out from the
// formulas that drew the source. The last test goes the other way and feeds cut or altered bytes,
// which must be refused. Colours here are written 0xRRGGBB.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// The source pictures: a 3 x 2 picture of 4 bits whose pixel (x, y) has
// table entry (x + y) % 3.
const std::vector<uint32_t> kTable = {kRed, kGreen, kBlue};
// The upper row reads 0 1 2 and the lower 1 2 0, so a picture that comes out upside down or
// mirrored does not match.
uint32_t Picture(int x, int y) { return (uint32_t)(x + y) % 3; }
// A COLORREF holds red in its lowest byte, the reverse of the colours above: 0xFF0000 becomes
// 0x0000FF.
COLORREF Ref(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A 4 x 2 picture of 8 bits, RLE8-coded: bottom row 1 1 2 2, top row 3 0 1 2.
const char kRle[] = "\x02\x01\x02\x02\x00\x00"           // bottom: two 1s, two 2s, end of line
                    "\x00\x03\x03\x00\x01\x00\x01\x02"   // top: 3 0 1 as they are (padded), one 2
                    "\x00\x01";                          // end of bitmap
// The codes contain zero bytes, so the length must come from the array and not from a string
// function; the 1 taken off is the literal's closing zero.
const size_t kRleSize = sizeof kRle - 1;

// Icons: a 16 x 16 image of 4 bits (all red, transparent left of x = 4)
// and a 32 x 32 image of 32 bits (0x112233); a 32 x 32 monochrome cursor
// with hotspot (5, 7), image x & 1, mask x > y.
std::string SmallIcon() {
  // Every pixel uses entry 1, so the colour alone tells this image from the big one.
  std::vector<uint32_t> table(16, 0);
  table[1] = kRed;
  return IconImage(16, 16, 4, table, [](int, int) { return 1u; }, [](int x, int) { return (uint32_t)(x < 4); });
}
std::string BigIcon() {
  // An image of 32 bits has no colour table, and its mask is 0 everywhere: nothing is transparent.
  return IconImage(32, 32, 32, {}, [](int, int) { return 0xFF112233u; }, [](int, int) { return 0u; });
}
std::string MonoCursor() {
  // Stripes in the image and a triangle in the mask differ in shape, so a test sees if the two are
  // swapped.
  return IconImage(32, 32, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return (uint32_t)(x & 1); },
                   [](int x, int y) { return (uint32_t)(x > y); });
}

class ResLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keys are the paths the compiler asks for: the manifest's directory followed by the name
    // in its line. Both places must change together.
    files_["bitmaps/pic.bmp"] = BmpFile(Header(3, 2, 4, kTable), Rows(3, 2, 4, Picture));
    // The pixels alternate 0 1 0 1, starting with black at the left.
    files_["bitmaps/mono.bmp"] = BmpFile(Header(8, 1, 1, {0, 0xFFFFFF}), Rows(8, 1, 1, [](int x, int) { return (uint32_t)(x & 1); }));
    // Greys of the 3-D colours, red first; the first stored pixel (bottom
    // left) uses entry 3.
    files_["bitmaps/greys.bmp"] = BmpFile(Header(4, 1, 8, {0x808080, 0xC0C0C0, 0xDFDFDF, kRed}),
                                          Rows(4, 1, 8, [](int x, int) { return (uint32_t)(3 - x); }));
    // Coded pixels need the compression mark 1 and their byte count in the header, since width and
    // height no longer give the size.
    files_["bitmaps/rle.bmp"] =
        BmpFile(Header(4, 2, 8, {0, kRed, kGreen, kBlue}, 1, (uint32_t)kRleSize), std::string(kRle, kRleSize));
    // The order matters: the images are numbered as they stand, so the small one becomes image 1
    // and the big one image 2, which the lookup test relies on.
    files_["icons/app.ico"] = IconFile(1, {{SmallIcon(), 16, 16}, {BigIcon(), 32, 32}});
    files_["cursors/arrow.cur"] = IconFile(2, {{MonoCursor(), 32, 32, 5, 7}});
    rescomp::Compiler c;
    // The compiler reads its sources through this function and so never touches the disk; a path
    // not in the map is reported as missing.
    c.SetFileReader([this](const std::string& path, std::string* bytes) {
      auto it = files_.find(path);
      if (it == files_.end()) return false;
      *bytes = it->second;
      return true;
    });
    // These numbers are the resource ids that the tests ask for: 1 is the 4-bit picture, 2 the
    // 1-bit one, 3 the greys and 4 the coded one.
    c.AddManifest(rescomp::FileKind::Bitmaps, "bitmaps/manifest.txt",
                  "1 \"pic.bmp\"\n2 \"mono.bmp\"\n3 \"greys.bmp\"\n4 \"rle.bmp\"\n");
    c.AddManifest(rescomp::FileKind::Icons, "icons/manifest.txt", "7 \"app.ico\"\n");
    c.AddManifest(rescomp::FileKind::Cursors, "cursors/manifest.txt", "3 \"arrow.cur\"\n");
    std::vector<uint8_t> image;
    // The message text is evaluated only when the check fails, so the first error is not asked for
    // when there is none.
    ASSERT_FALSE(c.Failed()) << c.Errors()[0];
    ASSERT_TRUE(c.Build(&image));
    module_ = LoadModule(image);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // This runs before the members are destroyed, so the modules are let go while dir_ still
    // exists.
    for (HMODULE m : modules_) FreeLibrary(m);
  }

  HMODULE LoadModule(const std::vector<uint8_t>& image) {
    // The count of loaded modules makes the name: m0.dll for the fixture's own, m1.dll for the
    // next. A module taken out of modules_ frees its name for reuse.
    std::string path = dir_.file("m" + std::to_string(modules_.size()) + ".dll");
    testsupport::WriteFileBytes(path, std::string(image.begin(), image.end()));
    HMODULE m = LoadLibraryA(path.c_str());
    // Only a module that loaded is kept, and from then on TearDown frees it. A test that frees one
    // itself must take it out of the list first.
    if (m) modules_.push_back(m);
    return m;
  }

  // The pixels of a bitmap, top row first, as COLORREFs.
  static std::vector<COLORREF> Pixels(HBITMAP bm) {
    BITMAP info{};
    EXPECT_TRUE(GetObjectA(bm, sizeof info, &info));
    HDC dc = CreateCompatibleDC(nullptr);
    // Pixels can be read only through a device context, and a bitmap can be in one at a time; the
    // caller must not have it selected elsewhere.
    HGDIOBJ old = SelectObject(dc, bm);
    std::vector<COLORREF> out;
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < info.bmWidth; ++x) out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    // The bitmap must leave the context before the return, or the caller's DeleteObject could not
    // delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
  }
  static BITMAP Info(HBITMAP bm) {
    BITMAP info{};
    // When this fails the test goes on with a structure of zeros, and the size checks fail as
    // well.
    EXPECT_TRUE(GetObjectA(bm, sizeof info, &info));
    return info;
  }

  std::map<std::string, std::string> files_;
  testsupport::ScratchDir dir_;
  std::vector<HMODULE> modules_;
  // Also held in modules_, which does the freeing.
  HMODULE module_ = nullptr;
};

// Lists values row by row from the top, the same order as Pixels(), so the two can be compared
// directly.
std::vector<COLORREF> Expected(int w, int h, const std::function<COLORREF(int, int)>& f) {
  std::vector<COLORREF> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(f(x, y));
  return out;
}

TEST_F(ResLoadTest, LoadBitmapGivesDeviceBitmapsWithTheRightPixels) {
  HBITMAP bm = LoadBitmapA(module_, MAKEINTRESOURCEA(1));
  ASSERT_NE(bm, nullptr);
  BITMAP info = Info(bm);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 32);  // the display's format
  EXPECT_EQ(Pixels(bm), Expected(3, 2, [](int x, int y) { return Ref(kTable[Picture(x, y)]); }));
  DeleteObject(bm);

  // A 1-bit resource stays a 1-bit bitmap.
  bm = LoadBitmapA(module_, "#2");
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(Info(bm).bmBitsPixel, 1);
  EXPECT_EQ(Pixels(bm), Expected(8, 1, [](int x, int) { return x & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0); }));
  DeleteObject(bm);

  // RLE8 pixels are expanded.
  bm = LoadBitmapA(module_, MAKEINTRESOURCEA(4));
  ASSERT_NE(bm, nullptr);
  const COLORREF c[] = {RGB(0, 0, 0), Ref(kRed), Ref(kGreen), Ref(kBlue)};
  // The codes store the bottom row first, but the list starts at the top: 3 0 1 2, then 1 1 2 2.
  EXPECT_EQ(Pixels(bm), (std::vector<COLORREF>{c[3], c[0], c[1], c[2], c[1], c[1], c[2], c[2]}));
  DeleteObject(bm);

  // Cleared first, so that the code checked below can come only from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(module_, MAKEINTRESOURCEA(99)), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  // The number exists in the test module, but a null instance does not lead there.
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

TEST_F(ResLoadTest, LoadImageMakesDibSectionsAndStretches) {
  // Sizes of 0 without LR_DEFAULTSIZE keep the picture's own 3 x 2, and the section keeps its 4
  // bits instead of taking the display's format.
  HBITMAP bm = (HBITMAP)LoadImageA(module_, MAKEINTRESOURCEA(1), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(bm, nullptr);
  DIBSECTION ds{};
  // The full size comes back only for a DIB section; a device bitmap would fill just the BITMAP
  // part.
  ASSERT_EQ(GetObjectA(bm, sizeof ds, &ds), (int)sizeof ds);
  EXPECT_EQ(ds.dsBmih.biBitCount, 4);
  EXPECT_EQ(ds.dsBmih.biWidth, 3);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  // The bits are the resource's own rows.
  std::string rows = Rows(3, 2, 4, Picture);
  // Each row is 12 bits, padded to 4 bytes, so the comparison covers 8 bytes including the
  // padding, with the bottom row first.
  EXPECT_EQ(std::string((const char*)ds.dsBm.bmBits, rows.size()), rows);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  RGBQUAD table[16];
  // The section must be selected for this call. The table has all 16 entries of its depth although
  // the picture names three colours.
  ASSERT_EQ(GetDIBColorTable(dc, 0, 16, table), 16u);
  EXPECT_EQ(table[1].rgbGreen, 0xFF);
  EXPECT_EQ(table[2].rgbBlue, 0xFF);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);

  // Asked for 6 x 4, each pixel becomes a 2 x 2 block.
  for (UINT flags : {0u, (UINT)LR_CREATEDIBSECTION}) {
    SCOPED_TRACE(flags);
    bm = (HBITMAP)LoadImageA(module_, MAKEINTRESOURCEA(1), IMAGE_BITMAP, 6, 4, flags);
    ASSERT_NE(bm, nullptr);
    // Pixel (5, 3), for example, comes from (2, 1), whose entry is (2 + 1) % 3 = 0, red.
    EXPECT_EQ(Pixels(bm), Expected(6, 4, [](int x, int y) { return Ref(kTable[Picture(x / 2, y / 2)]); }));
    DeleteObject(bm);
  }
  // LR_MONOCHROME gives 1 bit, whatever the resource.
  bm = (HBITMAP)LoadImageA(module_, MAKEINTRESOURCEA(1), IMAGE_BITMAP, 0, 0, LR_MONOCHROME);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(Info(bm).bmBitsPixel, 1);
  DeleteObject(bm);
}

TEST_F(ResLoadTest, MapsThreeDeeGreysAndTheTransparentColour) {
  // The expected values are asked of the system and not written down, so the test holds for other
  // colour settings. Dark, middle and light grey map to shadow, face and light.
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), face = GetSysColor(COLOR_3DFACE),
                 light = GetSysColor(COLOR_3DLIGHT), window = GetSysColor(COLOR_WINDOW);
  const COLORREF grey128 = RGB(128, 128, 128), grey192 = RGB(192, 192, 192), grey223 = RGB(223, 223, 223);
  // Pixels x = 0..3 use entries 3, 2, 1, 0: red, 223, 192, 128.
  struct Case {
    UINT flags;
    std::vector<COLORREF> want;
  } cases[] = {
      {0, {Ref(kRed), grey223, grey192, grey128}},
      {LR_LOADMAP3DCOLORS, {Ref(kRed), light, face, shadow}},
      {LR_LOADTRANSPARENT, {window, grey223, grey192, grey128}},
      {LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS, {face, light, face, shadow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The first stored pixel uses entry 3, so that entry is the transparent one. It becomes the
    // window colour, or the face colour when the greys are mapped as well, as the last case shows.
    HBITMAP bm = (HBITMAP)LoadImageA(module_, MAKEINTRESOURCEA(3), IMAGE_BITMAP, 0, 0, c.flags | LR_CREATEDIBSECTION);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(Pixels(bm), c.want);
    DeleteObject(bm);
  }
}

TEST_F(ResLoadTest, LoadsBitmapsIconsAndCursorsFromFiles) {
  std::string bmp = dir_.file("gap.bmp");
  testsupport::WriteFileBytes(bmp, BmpFile(Header(3, 2, 4, kTable), Rows(3, 2, 4, Picture), 10));
  // With LR_LOADFROMFILE the name is a path and no module is needed.
  HBITMAP bm = (HBITMAP)LoadImageA(nullptr, bmp.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(Pixels(bm), Expected(3, 2, [](int x, int y) { return Ref(kTable[Picture(x, y)]); }));
  DeleteObject(bm);

  std::string cur = dir_.file("arrow.cur");
  testsupport::WriteFileBytes(cur, files_["cursors/arrow.cur"]);
  HCURSOR c = (HCURSOR)LoadImageA(nullptr, cur.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(c, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(c, &ii));
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 5u);
  EXPECT_EQ(ii.yHotspot, 7u);
  // GetIconInfo hands out bitmaps that the caller must delete. This cursor is monochrome, so there
  // is only the mask.
  DeleteObject(ii.hbmMask);
  DestroyCursor(c);

  std::string ico = dir_.file("app.ico");
  testsupport::WriteFileBytes(ico, files_["icons/app.ico"]);
  HICON i = (HICON)LoadImageA(nullptr, ico.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
  ASSERT_NE(i, nullptr);
  ASSERT_TRUE(GetIconInfo(i, &ii));
  // This pixel lies in the transparent part, yet it is still red: the colour bitmap does not have
  // the mask applied.
  EXPECT_EQ(Pixels(ii.hbmColor)[0], Ref(kRed));
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  DestroyIcon(i);

  SetLastError(0);
  EXPECT_EQ(LoadImageA(nullptr, dir_.file("none.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  // Which code a missing file gives is left open; it must only not be zero.
  EXPECT_NE(GetLastError(), 0u);
  // A file of another kind is refused.
  EXPECT_EQ(LoadImageA(nullptr, bmp.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
}

TEST_F(ResLoadTest, IconsTakeTheNearestImageWithColourMaskAndCentre) {
  struct Case {
    int cx, cy;
    UINT flags;
    // The width and height expected of the result, which can differ from those of the stored
    // image.
    int size;
    COLORREF colour;
  } cases[] = {
      {16, 16, 0, 16, Ref(kRed)},
      {20, 20, 0, 20, Ref(kRed)},              // nearest is 16, stretched to 20
      {0, 0, LR_DEFAULTSIZE, 32, RGB(0x11, 0x22, 0x33)},
      {0, 0, 0, 32, RGB(0x11, 0x22, 0x33)},    // nearest to the system size, kept at its own
      {48, 48, 0, 48, RGB(0x11, 0x22, 0x33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    HICON icon = (HICON)LoadImageA(module_, MAKEINTRESOURCEA(7), IMAGE_ICON, c.cx, c.cy, c.flags);
    ASSERT_NE(icon, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon, &ii));
    EXPECT_TRUE(ii.fIcon);
    // An icon has no hotspot of its own, so its centre is given: 10 for the image stretched to 20,
    // 24 for the one stretched to 48.
    EXPECT_EQ(ii.xHotspot, (DWORD)c.size / 2);
    EXPECT_EQ(ii.yHotspot, (DWORD)c.size / 2);
    ASSERT_NE(ii.hbmColor, nullptr);
    EXPECT_EQ(Info(ii.hbmColor).bmWidth, c.size);
    EXPECT_EQ(Info(ii.hbmMask).bmHeight, c.size);
    EXPECT_EQ(Info(ii.hbmMask).bmBitsPixel, 1);
    // The last pixel is the bottom right one, for size 16 index 255. It also shows which stored
    // image was chosen.
    EXPECT_EQ(Pixels(ii.hbmColor)[(size_t)c.size * c.size - 1], c.colour);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    DestroyIcon(icon);
  }
  // The small image's mask: 1 (white) left of x = 4.
  HICON icon = (HICON)LoadImageA(module_, MAKEINTRESOURCEA(7), IMAGE_ICON, 16, 16, 0);
  HBITMAP colour = nullptr, mask = nullptr;
  SIZE size{};
  POINT hot{};
  // Reads the icon's own parts, so the mask can be checked pixel by pixel.
  ASSERT_TRUE(UserIconBitmaps(icon, &colour, &mask, &size, &hot));
  EXPECT_EQ(size.cx, 16);
  EXPECT_EQ(Pixels(mask), Expected(16, 16, [](int x, int) { return x < 4 ? RGB(255, 255, 255) : RGB(0, 0, 0); }));
  DestroyIcon(icon);
}

TEST_F(ResLoadTest, MonochromeCursorsKeepImageUnderMaskAndHotspot) {
  HCURSOR c = LoadCursorA(module_, MAKEINTRESOURCEA(3));
  ASSERT_NE(c, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(c, &ii));
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 5u);
  EXPECT_EQ(ii.yHotspot, 7u);
  EXPECT_EQ(ii.hbmColor, nullptr);
  // The mask is twice as high: the AND mask above, the image below.
  EXPECT_EQ(Info(ii.hbmMask).bmHeight, 64);
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  // The upper 32 rows follow the mask's formula. The stripes below do not depend on y, so no 32
  // needs to be taken off there.
  EXPECT_EQ(Pixels(ii.hbmMask), Expected(32, 64, [&](int x, int y) {
              return (y < 32 ? x > y : (x & 1) != 0) ? white : black;
            }));
  DeleteObject(ii.hbmMask);

  // Stretched, the hotspot moves with the image.
  HCURSOR big = (HCURSOR)LoadImageA(module_, MAKEINTRESOURCEA(3), IMAGE_CURSOR, 64, 64, 0);
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(GetIconInfo(big, &ii));
  EXPECT_EQ(ii.xHotspot, 10u);
  EXPECT_EQ(ii.yHotspot, 14u);
  EXPECT_EQ(Info(ii.hbmMask).bmHeight, 128);
  DeleteObject(ii.hbmMask);
  DestroyCursor(big);
  // Loaded without LR_SHARED, this cursor really goes when destroyed, and its handle is refused
  // from then on.
  EXPECT_FALSE(GetIconInfo(big, &ii));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_CURSOR_HANDLE);
}

TEST_F(ResLoadTest, ModuleCursorsAndIconsAreSharedAndSurviveDestroy) {
  HCURSOR a = LoadCursorA(module_, MAKEINTRESOURCEA(3));
  HCURSOR b = LoadCursorA(module_, "#3");
  ASSERT_NE(a, nullptr);
  // Both spellings of the number lead to one shared object.
  EXPECT_EQ(a, b);
  // Destroying a shared cursor reports success but leaves it in place, as the next two checks
  // show.
  EXPECT_TRUE(DestroyCursor(a));
  // With no place given for a result, the call only tells whether the handle still stands for an
  // object.
  EXPECT_TRUE(UserIconBitmaps(a, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(LoadCursorA(module_, MAKEINTRESOURCEA(3)), a);

  HICON i = LoadIconA(module_, MAKEINTRESOURCEA(7));
  ASSERT_NE(i, nullptr);
  SIZE size{};
  ASSERT_TRUE(UserIconBitmaps(i, nullptr, nullptr, &size, nullptr));
  // LoadIconA takes no size and gives the system's icon size.
  EXPECT_EQ(size.cx, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(LoadIconA(module_, MAKEINTRESOURCEA(7)), i);

  // Shared objects go with their module (when the next shared load looks).
  std::vector<uint8_t> copy;
  {
    HRSRC g = FindResourceA(module_, MAKEINTRESOURCEA(3), RT_GROUP_CURSOR);
    HRSRC m = FindResourceA(module_, MAKEINTRESOURCEA(1), RT_CURSOR);
    auto bytes = [&](HRSRC r) {
      // The locked pointer leads into the module's own memory, so the bytes are copied out before
      // they are built into another module.
      const uint8_t* p = (const uint8_t*)LockResource(LoadResource(module_, r));
      return std::vector<uint8_t>(p, p + SizeofResource(module_, r));
    };
    // The second module has the same numbers as the first: group 3 and its image 1. Shared objects
    // must therefore be told apart by module as well as by number.
    std::vector<resfile::Item> items = {{12, 3, 0, bytes(g)}, {1, 1, 0, bytes(m)}};
    std::string why;
    ASSERT_TRUE(resfile::Build(items, &copy, &why)) << why;
  }
  HMODULE other = LoadModule(copy);
  ASSERT_NE(other, nullptr);
  HCURSOR theirs = LoadCursorA(other, MAKEINTRESOURCEA(3));
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, a);
  // Taken out of the list before it is freed, so that TearDown does not free it a second time.
  modules_.pop_back();
  FreeLibrary(other);
  // This load has to come before the next check: it is the moment at which the cursor of the freed
  // module is dropped.
  EXPECT_EQ(LoadCursorA(module_, MAKEINTRESOURCEA(3)), a);
  EXPECT_FALSE(UserIconBitmaps(theirs, nullptr, nullptr, nullptr, nullptr));

  // Unshared loads are objects of their own.
  HCURSOR own = (HCURSOR)LoadImageA(module_, MAKEINTRESOURCEA(3), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE);
  EXPECT_NE(own, a);
  DestroyCursor(own);
  EXPECT_FALSE(UserIconBitmaps(own, nullptr, nullptr, nullptr, nullptr));

  // Missing numbers, and the stock shapes through a null instance.
  SetLastError(0);
  EXPECT_EQ(LoadCursorA(module_, MAKEINTRESOURCEA(4)), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  // Group 3 exists, but as a cursor: the kind of resource is part of the search.
  EXPECT_EQ(LoadIconA(module_, MAKEINTRESOURCEA(3)), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_FALSE(GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), nullptr));
}

TEST_F(ResLoadTest, CreateIconIndirectCopiesAndCopyIconIsIndependent) {
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
  HBITMAP colour = CreateBitmap(8, 8, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  // The pixel (7, 7) is number 7 x 8 + 7 = 63 in the list read back below.
  SetPixel(dc, 7, 7, RGB(1, 2, 3));
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO in{FALSE, 3, 4, mask, colour};
  HCURSOR c = CreateIconIndirect(&in);
  ASSERT_NE(c, nullptr);
  // The caller's bitmaps may go: the object holds copies.
  DeleteObject(mask);
  DeleteObject(colour);
  // The copy is made first and the source destroyed after it, so the reads that follow show that
  // the copy stands by itself.
  HCURSOR copy = CopyIcon(c);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, c);
  EXPECT_TRUE(DestroyCursor(c));
  ICONINFO out{};
  ASSERT_TRUE(GetIconInfo(copy, &out));
  EXPECT_FALSE(out.fIcon);
  EXPECT_EQ(out.xHotspot, 3u);
  EXPECT_EQ(out.yHotspot, 4u);
  EXPECT_EQ(Pixels(out.hbmColor)[63], RGB(1, 2, 3));
  DeleteObject(out.hbmMask);
  DeleteObject(out.hbmColor);
  DestroyCursor(copy);

  // An icon's hotspot is its centre whatever is given.
  mask = CreateBitmap(8, 16, 1, 1, nullptr);
  ICONINFO mono{TRUE, 1, 1, mask, nullptr};
  HICON i = CreateIconIndirect(&mono);
  ASSERT_TRUE(GetIconInfo(i, &out));
  EXPECT_EQ(out.xHotspot, 4u);
  EXPECT_EQ(out.yHotspot, 4u);
  EXPECT_EQ(out.hbmColor, nullptr);
  DeleteObject(out.hbmMask);
  DeleteObject(mask);
  DestroyIcon(i);
  // The mask is required; with neither bitmap no icon is made.
  ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);
}

TEST_F(ResLoadTest, LookupPicksTheNearestImageOfADirectory) {
  HRSRC r = FindResourceA(module_, MAKEINTRESOURCEA(7), RT_GROUP_ICON);
  ASSERT_NE(r, nullptr);
  PBYTE dir = (PBYTE)LockResource(LoadResource(module_, r));
  // The result is the number of an image resource: 1 for the 16 x 16 image, 2 for the 32 x 32 one,
  // and 0 when none fits.
  EXPECT_EQ(LookupIconIdFromDirectoryEx(dir, TRUE, 16, 16, 0), 1);
  EXPECT_EQ(LookupIconIdFromDirectoryEx(dir, TRUE, 30, 30, 0), 2);
  EXPECT_EQ(LookupIconIdFromDirectory(dir, TRUE), 2);  // the system size, 32
  EXPECT_EQ(LookupIconIdFromDirectoryEx(dir, FALSE, 16, 16, 0), 0);  // not a cursor group

  // CreateIconFromResourceEx over the chosen image's bytes.
  HRSRC img = FindResourceA(module_, MAKEINTRESOURCEA(1), RT_ICON);
  // With sizes and flags all 0 the image keeps its own size of 16 and is not brought to the
  // system's.
  HICON i = CreateIconFromResourceEx((PBYTE)LockResource(LoadResource(module_, img)), SizeofResource(module_, img),
                                     TRUE, 0x00030000, 0, 0, 0);
  ASSERT_NE(i, nullptr);
  SIZE size{};
  ASSERT_TRUE(UserIconBitmaps(i, nullptr, nullptr, &size, nullptr));
  EXPECT_EQ(size.cx, 16);
  DestroyIcon(i);
}

// Damaged images are refused, never read past their own bytes: each is
// given in a buffer of exactly its size (the sanitizers see any over-read).
TEST_F(ResLoadTest, RefusesDamagedImages) {
  std::string good = SmallIcon();
  // Overwrites the two bytes at an offset of the header, low byte first. The header's values are
  // small, so this replaces the whole value even in a field of four bytes.
  auto with = [&](size_t at, uint32_t v) {
    std::string s = good;
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)((v >> 8) & 0xFF);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in the mask", good.substr(0, good.size() - 1)},
      {"cut in the colour table", good.substr(0, 50)},
      {"only a header's start", good.substr(0, 20)},
      {"odd height", with(8, 33)},
      {"zero width", with(4, 0)},
      {"depth 3", with(14, 3)},
      {"unknown header size", with(0, 41)},
      {"compressed", with(16, 1)},
      {"colour count above the depth", with(32, 17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(CreateIconFromResourceEx(exact.data(), (DWORD)exact.size(), TRUE, 0x00030000, 0, 0, 0), nullptr);
  }
  // Cursor data begins with a hotspot of four bytes, so two bytes end even before that is
  // complete.
  std::vector<uint8_t> tiny = {1, 2};
  EXPECT_EQ(CreateIconFromResourceEx(tiny.data(), 2, FALSE, 0x00030000, 0, 0, 0), nullptr);

  // Modules whose groups, images and bitmaps do not hold together.
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  std::string group;
  // A group begins with three 16-bit values: 0, the kind 1 for icons, and the count. One entry of
  // 14 bytes follows, which ends in the number of its image.
  Put16(&group, 0);
  Put16(&group, 1);
  Put16(&group, 1);
  group += std::string("\x10\x10\x10\x00", 4);
  Put16(&group, 1);
  Put16(&group, 4);
  Put32(&group, (uint32_t)good.size());
  Put16(&group, 5);  // image 5
  std::string longCount = group;
  // Byte 4 is the low half of the count. The group now promises three entries, 6 + 3 x 14 = 48
  // bytes, but is 20 bytes long.
  longCount[4] = 3;  // three entries, one present
  std::string bmp = Header(3, 2, 4, kTable) + Rows(3, 2, 4, Picture);
  std::string rleRun = Header(4, 2, 8, {0, kRed}, 1, 4) + std::string("\x00\x05\x01\x01", 4);  // absolute run of 5, 2 bytes
  // Each item gives the type first (14 an icon group, 3 an icon image, 2 a bitmap) and then the
  // number. The group of 10 bytes ends within its first entry.
  std::vector<resfile::Item> items = {
      {14, 1, 0, bytes(group)},                          // image 5 is missing
      {14, 2, 0, bytes(longCount)},
      {14, 3, 0, bytes(group.substr(0, 10))},
      {3, 6, 0, bytes(good.substr(0, good.size() - 2))},  // (not used by a group)
      {2, 1, 0, bytes(bmp.substr(0, bmp.size() - 1))},
      {2, 2, 0, bytes(bmp.substr(0, 50))},
      {2, 3, 0, bytes(rleRun)},
  };
  std::vector<uint8_t> image;
  std::string why;
  // Building packs the bytes without judging them, so the damage gets as far as the loader.
  ASSERT_TRUE(resfile::Build(items, &image, &why)) << why;
  HMODULE bad = LoadModule(image);
  ASSERT_NE(bad, nullptr);
  for (int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    SetLastError(0);
    EXPECT_EQ(LoadImageA(bad, MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, 0), nullptr);
    // The code is left open here: a missing image and a broken group are different failures. The
    // bitmaps below must all give the one for bad data.
    EXPECT_NE(GetLastError(), 0u);
  }
  for (int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    // Cleared for each number, so that the code of one bitmap cannot stand in for that of the
    // next.
    SetLastError(0);
    EXPECT_EQ(LoadBitmapA(bad, MAKEINTRESOURCEA(id)), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  }
}

}  // namespace
