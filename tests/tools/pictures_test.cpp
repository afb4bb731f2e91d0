// The icons, cursors and bitmaps that scripts/draw-pictures makes from
// resources/icons-src, as the program loads them: the application icon and
// the views' kind icons of the program's own table, and the angle dial's
// pictures and pointer icons, the tool rollup's button bitmaps and the time
// line's and spin arrows' cursors of the resource library.  Each exists at
// its sizes, is drawn (not blank, several colours, not a plain square) and
// differs from the others of its kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "tests/support/testsupport.h"

namespace {

constexpr uint32_t kFace = 0xC0C0C0;

// The resource library, freed however the test ends.
struct Library {
  HMODULE module = LoadLibraryA(testsupport::ResourceFile());
  ~Library() {
    if (module) FreeLibrary(module);
  }
};

// A bitmap's pixels, top row first, 0xRRGGBB.
bool Pixels(HBITMAP bitmap, int width, int height, std::vector<uint32_t>* out) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  out->assign(size_t(width) * size_t(height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  const int lines = GetDIBits(dc, bitmap, 0, UINT(height), out->data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  for (uint32_t& p : *out) p &= 0xFFFFFF;
  return lines == height;
}

// The sizes an icon or cursor group lists (its directory entries).
std::set<int> GroupSizes(HMODULE module, int id, bool icon) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(icon ? 14 : 12));
  std::set<int> sizes;
  if (!found) return sizes;
  const uint8_t* d = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  if (!d || size < 6) return sizes;
  const int count = d[4] | d[5] << 8;
  for (int i = 0; i < count && 6 + 14 * (i + 1) <= int(size); ++i) {
    const uint8_t* e = d + 6 + 14 * i;
    // Icons give the width in a byte (0 for 256), cursors in 16 bits.
    sizes.insert(icon ? (e[0] ? e[0] : 256) : (e[0] | e[1] << 8));
  }
  return sizes;
}

// A picture as drawn on a grey-192 face: transparent pixels show the face.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  int opaque = 0;
};

bool LoadIconPicture(HMODULE module, int id, int side, bool icon, Picture* out, POINT* hot = nullptr) {
  HANDLE h = LoadImageA(module, MAKEINTRESOURCEA(id), icon ? IMAGE_ICON : IMAGE_CURSOR, side, side, 0);
  if (!h) return false;
  HBITMAP colour = nullptr, mask = nullptr;
  SIZE size{};
  POINT spot{};
  bool ok = UserIconBitmaps(HICON(h), &colour, &mask, &size, &spot) && size.cx == side && size.cy == side;
  std::vector<uint32_t> andBits, xorBits;
  if (ok && colour) {
    ok = Pixels(mask, side, side, &andBits) && Pixels(colour, side, side, &xorBits);
  } else if (ok) {
    std::vector<uint32_t> both;
    ok = Pixels(mask, side, 2 * side, &both);
    andBits.assign(both.begin(), both.begin() + side * side);
    xorBits.assign(both.begin() + side * side, both.end());
  }
  if (ok) {
    out->width = out->height = side;
    out->rgb.clear();
    out->opaque = 0;
    for (size_t i = 0; i < andBits.size(); ++i) {
      const bool clear = andBits[i] != 0;
      out->opaque += !clear;
      out->rgb.push_back(clear ? kFace : xorBits[i]);
    }
    if (hot) *hot = spot;
  }
  if (icon)
    DestroyIcon(HICON(h));
  else
    DestroyCursor(HCURSOR(h));
  return ok;
}

bool LoadBitmapPicture(HMODULE module, int id, Picture* out) {
  HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return false;
  out->width = bm.bmWidth;
  out->height = bm.bmHeight;
  const bool ok = Pixels(bitmap, bm.bmWidth, bm.bmHeight, &out->rgb);
  DeleteObject(bitmap);
  out->opaque = 0;
  for (uint32_t p : out->rgb) out->opaque += p != kFace;
  return ok;
}

// Drawn: a good part covered, at least `colours` colours, and no plain
// filled rectangle.
void ExpectDrawn(const Picture& p, size_t colours, int minimumPercent) {
  std::set<uint32_t> seen(p.rgb.begin(), p.rgb.end());
  EXPECT_GE(seen.size(), colours);
  EXPECT_GE(p.opaque * 100, minimumPercent * p.width * p.height);
  EXPECT_LT(p.opaque, p.width * p.height) << "covers every pixel";
}

enum Where { kProgram, kLibrary };

struct IconCase {
  Where where;
  std::vector<int> ids;  // a family: pairwise different
  std::vector<int> sizes;
  int minimumPercent;
};

TEST(Pictures, IconsExistAtTheirSizesAndAreDrawn) {
  Library library;
  ASSERT_NE(library.module, nullptr);
  HMODULE program = GetModuleHandleA(nullptr);
  const IconCase cases[] = {
      {kProgram, {1}, {16, 32, 48, 256}, 60},              // the application icon
      {kProgram, {1000, 1002, 1004}, {32}, 12},            // the views' kind icons
      {kLibrary, {20496, 20497}, {32}, 3},                 // the dial's pointer ends
  };
  for (const IconCase& c : cases) {
    HMODULE module = c.where == kProgram ? program : library.module;
    std::vector<std::vector<uint32_t>> family;
    for (int id : c.ids) {
      SCOPED_TRACE(id);
      EXPECT_EQ(GroupSizes(module, id, true), std::set<int>(c.sizes.begin(), c.sizes.end()));
      for (int side : c.sizes) {
        SCOPED_TRACE(side);
        Picture p;
        ASSERT_TRUE(LoadIconPicture(module, id, side, true, &p));
        ExpectDrawn(p, 3, c.minimumPercent);
        if (side == 32) {
          for (const std::vector<uint32_t>& other : family) EXPECT_NE(p.rgb, other);
          family.push_back(p.rgb);
        }
      }
    }
  }
}

TEST(Pictures, CursorsAreDrawnInBlackAndWhiteWithTheirHotspots) {
  Library library;
  ASSERT_NE(library.module, nullptr);
  struct Case {
    int id;
    POINT hot;
  };
  // The time line's row drag and splitter, the spin arrows' drag, and the
  // numbox's drag cursor they must not look like.
  const Case cases[] = {{247, {1, 1}}, {1002, {16, 16}}, {0x5010, {16, 16}}, {21590, {-1, -1}}};
  std::vector<std::vector<uint32_t>> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GroupSizes(library.module, c.id, false), std::set<int>{32});
    Picture p;
    POINT hot{};
    ASSERT_TRUE(LoadIconPicture(library.module, c.id, 32, false, &p, &hot));
    for (const std::vector<uint32_t>& other : seen) EXPECT_NE(p.rgb, other);
    seen.push_back(p.rgb);
    if (c.hot.x < 0) continue;
    EXPECT_EQ(hot.x, c.hot.x);
    EXPECT_EQ(hot.y, c.hot.y);
    ExpectDrawn(p, 3, 10);  // black, white and the screen
    for (uint32_t colour : p.rgb) EXPECT_TRUE(colour == 0 || colour == 0xFFFFFF || colour == kFace) << colour;
  }
}

TEST(Pictures, BitmapsExistAtTheirSizesAndAreDrawn) {
  Library library;
  ASSERT_NE(library.module, nullptr);
  struct Case {
    std::vector<int> ids;
    int width, height;
    int minimumPercent;
  };
  const Case cases[] = {
      {{0x5080, 0x5081, 0x5082}, 64, 64, 20},                                  // the dial's faces
      {{262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273}, 22, 20, 25},  // nudge buttons
      {{283, 284, 285}, 40, 18, 20},                                           // plain buttons
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint32_t>> family;
    for (int id : c.ids) {
      SCOPED_TRACE(id);
      Picture p;
      ASSERT_TRUE(LoadBitmapPicture(library.module, id, &p));
      EXPECT_EQ(p.width, c.width);
      EXPECT_EQ(p.height, c.height);
      ExpectDrawn(p, 3, c.minimumPercent);
      for (const std::vector<uint32_t>& other : family) EXPECT_NE(p.rgb, other);
      family.push_back(p.rgb);
    }
  }
}

}  // namespace
