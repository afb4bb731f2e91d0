// Button images: colour remapping of bitmap resources of every depth, the
// checks on malformed resources, the cache and its flush on a colour change,
// and the library's own button images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "tests/suite/runtime/ui/btndib.h"
#include "tests/suite/runtime/textlib.h"
#include "tests/support/testsupport.h"

namespace {

using namespace btntest;

// GoogleTest builds a new fixture object for each test, so colors_ is constructed before the test
// body and destroyed after it. A colour changed through SetColor is therefore changed while
// colors_ is alive.
class ButtonImages : public ::testing::Test {
 protected:
  TestColors colors_;
  static void SetColor(int index, COLORREF color) { TestColors::Set(index, color); }
  // Builds a module that has no strings, only the given raw resources: type, number, bytes and,
  // for named ones, a name. The caller must hold the returned pointer for as long as it uses
  // module().
  static std::unique_ptr<TextLibrary> Library(const std::vector<TextLibrary::Raw>& raws) {
    return std::make_unique<TextLibrary>(std::vector<std::pair<uint16_t, std::string>>{}, raws);
  }
};

// Reads one pixel by selecting the bitmap into a memory context. A bitmap can be selected into
// only one context at a time, so it must not be in use elsewhere; the callers check it for null
// first.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  // The old bitmap goes back in before the context is deleted, because a bitmap that is still
  // selected cannot be deleted by the caller afterwards.
  SelectObject(dc, old);
  DeleteDC(dc);
  return c & 0xFFFFFF;
}

BITMAP InfoOf(HBITMAP bitmap) {
  // Zeroed first, so that a failing GetObjectA yields a size of 0 and not stack garbage.
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  return bm;
}

// One row of pixels holding each of the given values.
DibSpec Row(int bits, std::vector<RGBQUAD> table, std::vector<uint32_t> pixels, uint32_t used = 0) {
  DibSpec d;
  d.bits = bits;
  // The width is the number of pixels given, so it has to be read before the vector is moved away
  // three lines below.
  d.width = static_cast<int>(pixels.size());
  d.height = 1;
  d.table = std::move(table);
  d.pixels = std::move(pixels);
  d.colorsUsed = used;
  return d;
}

// Each case is loaded twice, once behind the usual 40-byte header and once behind a longer one,
// and both loads must give the same pixels.
TEST_F(ButtonImages, FixedColoursOfEveryDepthBecomeSystemColoursAndOthersStay) {
  // 8 bits, 20 entries: only the first 16 are remapped, so 192 grey at
  // index 17 keeps its colour while the same grey at index 7 turns to the
  // face colour; the pixels keep their indexes.
  std::vector<RGBQUAD> t8 = Table16();
  // These four get indexes 16 to 19. Index 18 does for black what 17 does for grey: it must stay
  // RGB(0, 0, 0) while kBlack, among the first 16, becomes kText. Index 19 checks that the last
  // entry is still reached.
  t8.push_back(Q(1, 2, 3));
  t8.push_back(Q(192, 192, 192));
  t8.push_back(Q(0, 0, 0));
  t8.push_back(Q(4, 5, 6));
  struct Case {
    const char* name;
    DibSpec dib;
    std::vector<COLORREF> expected;
  } cases[] = {
      {"4 bits",
       Row(4, Table16(), {kBlack, kGrey, kFace, kWhite, kOdd, 4}),
       {kText, kShadow, kFaceColor, kLight, RGB(10, 20, 30), RGB(0, 0, 128)}},
      {"1 bit", Row(1, {Q(192, 192, 192), Q(0, 0, 0)}, {0, 1, 1, 0}), {kFaceColor, kText, kText, kFaceColor}},
      {"8 bits, only 16 entries remapped",
       Row(8, t8, {kFace, 17, 18, kBlack, 19}, 20),
       {kFaceColor, RGB(192, 192, 192), RGB(0, 0, 0), kText, RGB(4, 5, 6)}},
      // No table: the pixels are the colours, not remapped.
      {"24 bits", Row(24, {}, {0xC0C0C0, 0x000000, 0x0A141E}), {RGB(192, 192, 192), RGB(0, 0, 0), RGB(10, 20, 30)}},
      {"32 bits", Row(32, {}, {0xC0C0C0, 0xFFFFFF}), {RGB(192, 192, 192), RGB(255, 255, 255)}},
      // Bit fields with red in the low byte: the masks reach the drawing.
      {"32 bits, bit fields", [] {
         // With red in the low byte, 0x0000C0 is red 192 and 0x800000 is blue 128. Under the
         // default 32-bit layout, with blue in the low byte, the same values would come out as
         // blue 192 and red 128, so ignored masks show at once.
         DibSpec d = Row(32, {}, {0x0000C0, 0xC0C0C0, 0x800000});
         d.masks = {0x0000FF, 0x00FF00, 0xFF0000};
         return d;
       }(),
       {RGB(192, 0, 0), RGB(192, 192, 192), RGB(0, 0, 128)}},
      // A short table of two entries: the pixels start right after it.
      {"4 bits, 2 colours used", Row(4, {Q(255, 255, 255), Q(192, 192, 192)}, {1, 0, 1}, 2),
       {kFaceColor, kLight, kFaceColor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Type 2 is RT_BITMAP. The library is made anew for each case, which is why all of them can
    // share number 300.
    auto lib = Library({{2, 300, PackDib(c.dib)}});
    // The same image behind a 108-byte header: the table follows the header.
    std::string longer = PackDib(c.dib);
    // A 108-byte header has its own mask fields at offset 40, exactly where the zeros would go in.
    // The bit-field case would then have masks of zero, so it keeps its short header and is simply
    // loaded twice.
    if (c.dib.masks.empty()) {
      // 40 + 68 = 108. The zeros extend the header in front of the colour table, and the size
      // field at offset 0 is then set to match, since the table is looked for right after that
      // many bytes.
      longer.insert(40, std::string(68, '\0'));
      Put32(longer, 0, 108);
    }
    auto longLib = Library({{2, 300, longer}});
    HBITMAP viaLong = BtnLoadMappedBitmap(longLib->module(), 300, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
    ASSERT_NE(viaLong, nullptr);
    for (size_t x = 0; x < c.expected.size(); ++x)
      EXPECT_EQ(PixelOf(viaLong, static_cast<int>(x), 0), c.expected[x]) << "long header, pixel " << x;
    // A bitmap from BtnLoadMappedBitmap belongs to the caller, unlike one from the cache, which
    // the cache deletes.
    DeleteObject(viaLong);
    HBITMAP bitmap = BtnLoadMappedBitmap(lib->module(), 300, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(InfoOf(bitmap).bmWidth, c.dib.width);
    for (size_t x = 0; x < c.expected.size(); ++x)
      EXPECT_EQ(PixelOf(bitmap, static_cast<int>(x), 0), c.expected[x]) << "pixel " << x;
    DeleteObject(bitmap);
  }
}

TEST_F(ButtonImages, SelectionMapAndTheFirstMatchingEntryWins) {
  // The table has just three entries and pixel x uses entry x, so each expected colour below tells
  // what became of one entry.
  auto lib = Library({{2, 301, PackDib(Row(4, {Q(128, 0, 0), Q(128, 0, 128), Q(192, 192, 192)}, {0, 1, 2}, 3))}});
  HBITMAP sel = BtnLoadMappedBitmap(lib->module(), 301, BtnSelectionMap, BTN_SELECTION_MAP_SIZE);
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(PixelOf(sel, 0, 0), kSel);
  EXPECT_EQ(PixelOf(sel, 1, 0), kWindow);
  EXPECT_EQ(PixelOf(sel, 2, 0), RGB(192, 192, 192));  // not in this map
  DeleteObject(sel);
  // Two entries for one fixed colour: the first decides.
  const BtnColorMap twice[2] = {{Q(128, 0, 128), COLOR_BTNTEXT}, {Q(128, 0, 128), COLOR_WINDOW}};
  // Both entries match table entry 1. If the last match won, the pixel would have the window
  // colour and not kText.
  HBITMAP first = BtnLoadMappedBitmap(lib->module(), 301, twice, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PixelOf(first, 1, 0), kText);
  DeleteObject(first);
  // The resource itself is left as it was.
  HBITMAP again = BtnLoadMappedBitmap(lib->module(), 301, nullptr, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(PixelOf(again, 1, 0), RGB(128, 0, 128));
  DeleteObject(again);
}

// Each case spoils one aspect of an image that is otherwise good, so a null result can be traced
// to that aspect. The undamaged image is loaded at the end as the control.
TEST_F(ButtonImages, MalformedResourcesGiveNoBitmap) {
  std::string good = PackDib(Row(4, Table16(), {kBlack, kWhite, kFace, kGrey}));
  // Returns a damaged copy and leaves good alone, so the cases don't affect each other. The
  // offsets are those of the bitmap header: 0 size, 4 width, 8 height, 16 compression, 32 colours
  // used.
  auto with = [&](size_t at, uint32_t value) {
    std::string s = good;
    Put32(s, at, value);
    return s;
  };
  // For the 16-bit fields, planes at 12 and bits per pixel at 14, stored low byte first. Put32
  // would overwrite both of them at once.
  auto word = [&](size_t at, uint16_t value) {
    std::string s = good;
    s[at] = static_cast<char>(value);
    s[at + 1] = static_cast<char>(value >> 8);
    return s;
  };
  // At 4 bits a pixel, 1000 pixels need 500 bytes a row, while the resource holds a single row
  // padded to 4 bytes.
  std::string bigger = good;
  Put32(bigger, 4, 1000);  // 1000 pixels wide with the bytes of 4
  std::string tall = good;
  // A negative height only means that the rows are stored from the top down, so the sign by itself
  // is no reason for the refusal.
  Put32(tall, 8, static_cast<uint32_t>(-100000));
  // The cuts sit right at the limits. 39 bytes is one short of a header; 40 + 60 bytes hold 15 of
  // the 16 table entries of four bytes each; and 17 colours is one more than 4 bits can index.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"shorter than a header", good.substr(0, 39)},
      {"header size beyond the resource", with(0, 4000)},
      {"header size below 40", with(0, 12)},
      {"no planes", word(12, 0)},
      {"3 bits a pixel", word(14, 3)},
      {"run-length compressed", with(16, BI_RLE4)},
      {"bit fields on 4 bits", with(16, BI_BITFIELDS)},
      {"zero width", with(4, 0)},
      {"negative width", with(4, static_cast<uint32_t>(-4))},
      {"zero height", with(8, 0)},
      {"more colours than 4 bits index", with(32, 17)},
      {"colour table past the end", good.substr(0, 40 + 60)},
      {"pixels one byte short", good.substr(0, good.size() - 1)},
      {"width beyond its bytes", bigger},
      {"height beyond any button", tall},
      {"colours used of a deep image past the end", [] {
         std::string s = PackDib(Row(24, {}, {0, 0}));
         // An image of 24 bits needs no table, but a colour count still moves the start of its
         // pixels. 0x40000000 entries of four bytes make 2^32, which is 0 in 32-bit arithmetic, so
         // a wrapped offset would look like no table at all.
         Put32(s, 32, 0x40000000);
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lib = Library({{2, 302, c.bytes}});
    EXPECT_EQ(BtnLoadMappedBitmap(lib->module(), 302, BtnButtonMap, BTN_BUTTON_MAP_SIZE), nullptr);
  }
  auto lib = Library({{2, 302, good}});
  // The control: the same number and map with undamaged bytes do give a bitmap, so the nulls above
  // come from the damage.
  HBITMAP ok = BtnLoadMappedBitmap(lib->module(), 302, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
  EXPECT_NE(ok, nullptr);
  DeleteObject(ok);
  EXPECT_EQ(BtnLoadMappedBitmap(lib->module(), 999, BtnButtonMap, BTN_BUTTON_MAP_SIZE), nullptr);  // missing
  EXPECT_EQ(BtnLoadMappedBitmap(lib->module(), 0, BtnButtonMap, BTN_BUTTON_MAP_SIZE), nullptr);
}

// The order of the steps matters. Two images are cached, the face colour changes, and a get of the
// first must also flush the second, which is then examined before it is loaded again.
TEST_F(ButtonImages, ANewFaceColourFlushesTheCacheAtTheNextGet) {
  auto lib = Library({{2, 310, PackDib(Row(4, Table16(), {kFace, kOdd}))}, {2, 311, PackDib(Row(4, Table16(), {kFace}))}});
  BtnImageCache cache = BtnInit(lib->module());
  ASSERT_NE(cache, 0u);
  EXPECT_EQ(BtnGetInstance(cache), lib->module());
  EXPECT_TRUE(BtnHasInstance(cache));
  // The first get loads and stores the image. The second must return the very same handle, which
  // shows that nothing was loaded again.
  HBITMAP first = BtnGetImage(cache, 310, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BtnGetImage(cache, 310, BtnButtonMap, BTN_BUTTON_MAP_SIZE), first);  // cached
  EXPECT_TRUE(BtnLoadImage(cache, 311));
  // This handle is kept only to see later whether the flush deleted its bitmap.
  HBITMAP other = BtnGetImage(cache, 311, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
  EXPECT_EQ(PixelOf(first, 0, 0), kFaceColor);

  const COLORREF newFace = RGB(100, 150, 200);
  SetColor(COLOR_BTNFACE, newFace);
  // The colour change is noticed here, in the get. The flush deletes the old bitmaps, so first
  // must not be used after this call.
  HBITMAP renewed = BtnGetImage(cache, 310, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(PixelOf(renewed, 0, 0), newFace);
  EXPECT_EQ(PixelOf(renewed, 1, 0), RGB(10, 20, 30));
  // Every image of the old colours is gone; a flushed id stays in the cache.
  EXPECT_EQ(GetObjectType(other), 0u);
  EXPECT_TRUE(LmHasProp(cache, 311));
  // Starts as a non-null value, so the null expected below must have been written by LmGetProp and
  // can't be a leftover.
  HBITMAP flushed = reinterpret_cast<HBITMAP>(1);
  LmGetProp(cache, 311, &flushed, sizeof flushed);
  EXPECT_EQ(flushed, nullptr);
  EXPECT_TRUE(BtnLoadImage(cache, 311));  // there, though flushed
  // The halftone brush is made again in the new face colour.
  EXPECT_NE(BtnHalftoneBrush(), nullptr);
  HBITMAP reloaded = BtnGetImage(cache, 311, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(PixelOf(reloaded, 0, 0), newFace);

  // Freeing deletes the bitmap and removes the number as well, whereas a flush keeps the number
  // with a null bitmap.
  BtnFreeImage(cache, 311);
  EXPECT_EQ(GetObjectType(reloaded), 0u);
  EXPECT_FALSE(LmHasProp(cache, 311));
  // A failed load must leave no entry behind, or number 999 would look like a flushed image.
  EXPECT_FALSE(BtnLoadImage(cache, 999));  // missing resource
  EXPECT_FALSE(LmHasProp(cache, 999));
  EXPECT_EQ(BtnGetImage(cache, 999, BtnButtonMap, BTN_BUTTON_MAP_SIZE), nullptr);
  // The cache deletes the bitmaps it still holds, so the test never calls DeleteObject on a result
  // of BtnGetImage.
  BtnExit(cache);
  EXPECT_EQ(GetObjectType(renewed), 0u);
  EXPECT_FALSE(BtnHasInstance(0));
  EXPECT_EQ(BtnGetInstance(0), nullptr);
}

TEST_F(ButtonImages, HalftoneBrushFollowsTheFaceColour) {
  // The brush needs no resources, so a cache without a module is enough here.
  BtnImageCache cache = BtnInit(nullptr);
  ASSERT_NE(cache, 0u);
  const COLORREF newFace = RGB(30, 90, 150);
  SetColor(COLOR_BTNFACE, newFace);
  // No image is fetched in this test, so the colour check that a get would make has to be asked
  // for directly.
  BtnCheckColors(cache);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // Two pixels wide and one high, 32 bits. Two neighbouring pixels are enough to show both colours
  // of the alternating pattern.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 2, 1};
  FillRect(dc, &all, BtnHalftoneBrush());
  EXPECT_EQ(GetPixel(dc, 0, 0), kLight);
  EXPECT_EQ(GetPixel(dc, 1, 0), newFace);
  // The bitmap is taken out of the context before it is deleted. The brush is not deleted here, as
  // it is only borrowed.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  BtnExit(cache);
}

// The bitmap named by a window's text and "U" is found by name in the
// resource library, remapped like the numbered ones; a text without such a
// bitmap, or one cut at 127 characters, finds none.
TEST_F(ButtonImages, WindowTextNamesTheBitmap) {
  // Named bitmaps carry the number 0 and a name. Their widths of 3 and 1 tell them apart, and
  // number 320 is there to show that the text "320" is looked up as the name "320U" and not as a
  // number.
  auto lib = Library({{2, 320, PackDib(Row(4, Table16(), {kWhite}))},
                      {2, 0, PackDib(Row(4, Table16(), {kBlack, kFace, kWhite})), "SaveU"},
                      {2, 0, PackDib(Row(4, Table16(), {kFace})), std::string(127, '7') + "U"}});
  // "Sav" becomes "SavU" and "SaveU" becomes "SaveUU", and neither exists. The 300 sevens are cut
  // to 127 before the "U" is added, so they find the same bitmap as exactly 127 do. Letter case
  // makes no difference.
  struct Case {
    std::string text;
    bool found;
  } cases[] = {{"Save", true}, {"SAVE", true}, {"save", true}, {"Sav", false}, {"SaveU", false},
               {std::string(127, '7'), true}, {std::string(300, '7'), true}, {"320", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    HWND window =
        CreateWindowExA(0, "STATIC", c.text.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HBITMAP bitmap = BtnLoadWindowTextBitmap(lib->module(), window);
    EXPECT_EQ(bitmap != nullptr, c.found);
    // Among the texts that find a bitmap, only the three spellings of "Save" have four characters,
    // so this picks the three-pixel image.
    if (bitmap && c.text.size() == 4) {
      EXPECT_EQ(InfoOf(bitmap).bmWidth, 3);
      EXPECT_EQ(PixelOf(bitmap, 0, 0), kText);
      EXPECT_EQ(PixelOf(bitmap, 1, 0), kFaceColor);
      EXPECT_EQ(PixelOf(bitmap, 2, 0), kLight);
    }
    if (bitmap) DeleteObject(bitmap);
    DestroyWindow(window);
  }
  // Through the cache, under the caller's number.
  HWND window = CreateWindowExA(0, "STATIC", "Save", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  BtnImageCache cache = BtnInit(lib->module());
  // The bitmap has a name and no number, so the caller chooses the number, 900, under which the
  // cache keeps it.
  EXPECT_TRUE(BtnLoadImageForWindow(cache, 900, window));
  EXPECT_TRUE(LmHasProp(cache, 900));
  // The text is read at each call, so the same window now names a bitmap that doesn't exist, and
  // the failed load must not add 901.
  SetWindowTextA(window, "Nothing");
  EXPECT_FALSE(BtnLoadImageForWindow(cache, 901, window));
  EXPECT_FALSE(LmHasProp(cache, 901));
  BtnExit(cache);
  DestroyWindow(window);
}

// Runs without the fixture and so without its test colours, which is why the background is
// compared with GetSysColor and not with a constant.
TEST(ButtonImageResources, LibraryButtonStripsAreFourBitBitmaps) {
  HMODULE module = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(module, nullptr);
  // 24 x 24 cells, then 16 x 16 cells, four of each side by side.
  struct Case {
    UINT id;
    int cell;
  } cases[] = {{21519, 24}, {21520, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(c.id), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    // Makes sure of a whole 40-byte header before byte 14 is read, the low byte of its
    // bits-per-pixel field.
    ASSERT_GE(SizeofResource(module, found), 40u);
    EXPECT_EQ(bytes[14], 4);  // bits per pixel
    HBITMAP bitmap = BtnLoadMappedBitmap(module, c.id, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm = InfoOf(bitmap);
    EXPECT_EQ(bm.bmHeight, c.cell);
    // Four cells side by side: 96 pixels for the 24-pixel strip and 64 for the 16-pixel one.
    EXPECT_EQ(bm.bmWidth, 4 * c.cell);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), GetSysColor(COLOR_BTNFACE));  // the cell's background
    DeleteObject(bitmap);
  }
  FreeLibrary(module);
}

}  // namespace
