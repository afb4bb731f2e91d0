// Drawing button faces: frames, arrow glyphs, state marks and bitmap faces,
// checked pixel by pixel on memory canvases.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "tests/suite/runtime/ui/btndib.h"
#include "tests/suite/runtime/drawcanvas.h"
#include "tests/suite/runtime/textlib.h"
#include "tests/support/testsupport.h"

namespace {

using namespace btntest;
using drawtest::Canvas;

const COLORREF kOddColor = RGB(10, 20, 30);
const COLORREF kUntouched = RGB(1, 2, 3);

// The colour a map letter stands for.
COLORREF Letter(char c) {
  switch (c) {
    case 'W': return kFrame;
    case 'H': return kLight;
    case 'S': return kShadow;
    case 'T': return kText;
    case '.': return kFaceColor;
    default: return kUntouched;
  }
}

// Compares a canvas with a map of letters, one string a row; the first
// difference is reported.
::testing::AssertionResult Matches(const Canvas& canvas, const std::vector<std::string>& map, int ox = 0,
                                   int oy = 0) {
  for (size_t y = 0; y < map.size(); ++y)
    for (size_t x = 0; x < map[y].size(); ++x)
      if (!canvas.Is(ox + static_cast<int>(x), oy + static_cast<int>(y), Letter(map[y][x])))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is not '" << map[y][x] << "'";
  return ::testing::AssertionSuccess();
}

// 16 x 16 in the face colour with four 4 x 4 blocks: black at (2, 2), white
// at (8, 2), the odd colour at (2, 8) and grey 128 at (8, 8).
DibSpec Pattern() {
  DibSpec d;
  d.width = d.height = 16;
  d.table = Table16();
  d.pixels.assign(256, kFace);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool left = x >= 2 && x < 6, right = x >= 8 && x < 12, top = y >= 2 && y < 6, low = y >= 8 && y < 12;
      uint32_t& p = d.pixels[y * 16 + x];
      if (left && top) p = kBlack;
      if (right && top) p = kWhite;
      if (left && low) p = kOdd;
      if (right && low) p = kGrey;
    }
  return d;
}

// What Pattern() shows at (x, y) after remapping ('.' outside it).
char PatternAt(int x, int y) {
  if (x < 0 || y < 0 || x >= 16 || y >= 16) return '.';
  bool left = x >= 2 && x < 6, right = x >= 8 && x < 12, top = y >= 2 && y < 6, low = y >= 8 && y < 12;
  if (left && top) return 'T';
  if (right && top) return 'H';
  if (left && low) return 'O';
  if (right && low) return 'S';
  return '.';
}

// Neither face nor highlight: the silhouette of disabled faces.
bool Dark(int x, int y) {
  char c = PatternAt(x, y);
  return c == 'T' || c == 'O' || c == 'S';
}

DibSpec Solid(int width, int height, uint32_t index) {
  DibSpec d;
  d.width = width;
  d.height = height;
  d.table = Table16();
  d.pixels.assign(static_cast<size_t>(width) * height, index);
  return d;
}

class ButtonDrawing : public ::testing::Test {
 protected:
  TestColors colors_;
  std::unique_ptr<TextLibrary> lib_;
  BtnImageCache cache_ = 0;

  enum : UINT { kPattern = 400, kOddImage = 401, kTwoRows = 402, kSmall = 403 };

  void SetUp() override {
    DibSpec rows = Solid(8, 16, kPurple);
    for (int i = 64; i < 128; ++i) rows.pixels[i] = kOdd;  // the lower half
    DibSpec small = Solid(3, 2, kOdd);
    small.pixels[0] = 4;  // dark blue (0, 0, 128)
    lib_ = std::make_unique<TextLibrary>(std::vector<std::pair<uint16_t, std::string>>{},
                                         std::vector<TextLibrary::Raw>{{2, kPattern, PackDib(Pattern())},
                                                                       {2, kOddImage, PackDib(Solid(16, 16, kOdd))},
                                                                       {2, kTwoRows, PackDib(rows)},
                                                                       {2, kSmall, PackDib(small)}});
    cache_ = BtnInit(lib_->module());
    ASSERT_NE(cache_, 0u);
  }
  void TearDown() override { BtnExit(cache_); }
};

TEST_F(ButtonDrawing, BorderInnerRectangleByFlags) {
  const RECT rect{10, 20, 50, 44};
  struct Case {
    DWORD flags;
    RECT inner;
  } cases[] = {
      {0x00, {12, 22, 48, 42}}, {0x01, {13, 23, 49, 43}}, {0x02, {13, 23, 49, 43}}, {0x04, {12, 22, 48, 42}},
      {0x05, {13, 23, 49, 43}}, {0x10, {12, 22, 48, 42}}, {0x11, {13, 23, 49, 43}}, {0x40, {13, 23, 47, 41}},
      {0x41, {14, 24, 48, 42}}, {0x42, {14, 24, 48, 42}}, {0x60, {13, 23, 47, 41}}, {0x71, {14, 24, 48, 42}},
  };
  Canvas canvas(60, 50);
  for (const Case& c : cases) {
    RECT inner{};
    BtnDrawBorder(canvas.dc(), &rect, &inner, c.flags);
    EXPECT_TRUE(EqualRect(&inner, &c.inner))
        << "flags " << std::hex << c.flags << ": " << std::dec << inner.left << "," << inner.top << ","
        << inner.right << "," << inner.bottom;
  }
}

TEST_F(ButtonDrawing, FramePixelsRaisedSunkenDownAndOutlined) {
  struct Case {
    DWORD flags;
    std::vector<std::string> map;
  } cases[] = {
      {0x00,
       {"HHHHHHHHHW", "H.......SW", "H.......SW", "H.......SW", "H.......SW", "H.......SW", "HSSSSSSSSW",
        "WWWWWWWWWW"}},
      // Pressed: sunken, the face kept.
      {0x02,
       {"WWWWWWWWWH", "WSSSSSSS.H", "WS.......H", "WS.......H", "WS.......H", "WS.......H", "W........H",
        "HHHHHHHHHH"}},
      // Down: the face and the inner edge darken.
      {0x01,
       {"WWWWWWWWWH", "WWWWWWWWSH", "WWSSSSSSSH", "WWSSSSSSSH", "WWSSSSSSSH", "WWSSSSSSSH", "WSSSSSSSSH",
        "HHHHHHHHHH"}},
      // Down keeping the face, and down and disabled: drawn as pressed.
      {0x11,
       {"WWWWWWWWWH", "WSSSSSSS.H", "WS.......H", "WS.......H", "WS.......H", "WS.......H", "W........H",
        "HHHHHHHHHH"}},
      {0x05,
       {"WWWWWWWWWH", "WSSSSSSS.H", "WS.......H", "WS.......H", "WS.......H", "WS.......H", "W........H",
        "HHHHHHHHHH"}},
      // Down with the outer frame: window-frame outline without its corners,
      // sunken edges, the shadow face.
      {0x41,
       {"SWWWWWWWWWWS", "WWWWWWWWWWHW", "WWWWWWWWWSHW", "WWWSSSSSSSHW", "WWWSSSSSSSHW", "WWWSSSSSSSHW",
        "WWWSSSSSSSHW", "WWSSSSSSSSHW", "WHHHHHHHHHHW", "SWWWWWWWWWWS"}},
      // Square corners.
      {0x61,
       {"WWWWWWWWWWWW", "WWWWWWWWWWHW", "WWWWWWWWWSHW", "WWWSSSSSSSHW", "WWWSSSSSSSHW", "WWWSSSSSSSHW",
        "WWWSSSSSSSHW", "WWSSSSSSSSHW", "WHHHHHHHHHHW", "WWWWWWWWWWWW"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags);
    int w = static_cast<int>(c.map[0].size()), h = static_cast<int>(c.map.size());
    Canvas canvas(w + 4, h + 4, kUntouched);
    RECT rect{2, 2, 2 + w, 2 + h};
    BtnDrawFrame(canvas.dc(), &rect, nullptr, c.flags);
    EXPECT_TRUE(Matches(canvas, c.map, 2, 2));
    // Nothing outside the rectangle.
    EXPECT_EQ(canvas.Count(kUntouched), (w + 4) * (h + 4) - w * h);
  }
}

TEST_F(ButtonDrawing, ADeviceThatCannotTellShadowFromTextKeepsTheFaceWhenDown) {
  TestColors::Set(COLOR_BTNSHADOW, kText);
  Canvas down(24, 24), kept(24, 24);
  RECT rect{0, 0, 24, 24};
  BtnDrawBitmapButton(cache_, down.dc(), &rect, kPattern, 0, 0, 0, 0, 0x01);
  BtnDrawBitmapButton(cache_, kept.dc(), &rect, kPattern, 0, 0, 0, 0, 0x11);
  EXPECT_TRUE(down.SameAs(kept));
  EXPECT_TRUE(down.Is(12, 12, kFaceColor) || down.Is(12, 12, kLight));  // dithered, not darkened
}

// The arrow of a 16 x 16 box: narrowed to 8 across, so n = 4, a triangle of
// rows (columns) 7, 5, 3, 1 centred on (7, 7).
bool InArrow(DWORD flags, int x, int y) {
  switch (flags & 0xF00) {
    case 0x200: return y >= 6 && y <= 9 && std::abs(x - 7) <= 9 - y;
    case 0x800: return y >= 6 && y <= 9 && std::abs(x - 7) <= y - 6;
    case 0x100: return x >= 6 && x <= 9 && std::abs(y - 7) <= 9 - x;
    case 0x400: return x >= 6 && x <= 9 && std::abs(y - 7) <= x - 6;
  }
  return false;
}

TEST_F(ButtonDrawing, ArrowGlyphsAndTheirDisabledEmboss) {
  ASSERT_EQ(GetSystemMetrics(SM_CYCAPTION) / 2, 9);  // the narrowing below assumes it
  const RECT box{0, 0, 16, 16};
  for (DWORD dir : {0x100u, 0x200u, 0x400u, 0x800u}) {
    SCOPED_TRACE(::testing::Message() << "arrow 0x" << std::hex << dir);
    Canvas plain(18, 18, kUntouched), disabled(18, 18, kUntouched);
    BtnDrawArrow(plain.dc(), &box, dir);
    BtnDrawArrow(disabled.dc(), &box, dir | BTN_DISABLED);
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 18; ++x) {
        bool in = InArrow(dir, x, y);
        EXPECT_TRUE(plain.Is(x, y, in ? kText : kUntouched)) << x << "," << y;
        // Highlight one pixel right and down, the shadow in place on top.
        COLORREF expected = in ? kShadow : InArrow(dir, x - 1, y - 1) ? kLight : kUntouched;
        EXPECT_TRUE(disabled.Is(x, y, expected)) << x << "," << y;
      }
    EXPECT_EQ(plain.Count(kText), 16);
  }
}

TEST_F(ButtonDrawing, ArrowButtonIsAFrameWithTheGlyphInside) {
  Canvas canvas(20, 20, kUntouched);
  RECT rect{0, 0, 20, 20};
  BtnDrawArrowButton(canvas.dc(), &rect, 0x200);
  // Inner (2, 2, 18, 18): the glyph of a 16 x 16 box moved by 2.
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 18; ++x) {
      EXPECT_TRUE(canvas.Is(x, y, InArrow(0x200, x - 2, y - 2) ? kText : kFaceColor)) << x << "," << y;
    }
  EXPECT_TRUE(canvas.Is(0, 0, kLight));
  EXPECT_TRUE(canvas.Is(19, 19, kFrame));
}

TEST_F(ButtonDrawing, AFaceTwiceTheImageShowsItDoubled) {
  struct Case {
    int width, height;
    RECT image;  // where the image lands inside the face
  } cases[] = {
      {40, 40, {4, 4, 36, 36}},   // 32 x 32
      {40, 30, {12, 7, 28, 23}},  // 16 x 16: not twice as high
      {32, 32, {0, 0, 32, 32}},   // exactly twice
      {31, 40, {7, 12, 23, 28}},  // not twice as wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    Canvas canvas(c.width, c.height, kUntouched);
    RECT face{0, 0, c.width, c.height};
    BtnDrawBitmapFace(cache_, canvas.dc(), &face, kOddImage, 0, 0, 0, 0, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        POINT p{x, y};
        EXPECT_TRUE(canvas.Is(x, y, PtInRect(&c.image, p) ? kOddColor : kUntouched)) << x << "," << y;
      }
  }
}

TEST_F(ButtonDrawing, BitmapFacesByState) {
  // 16 x 16 face, the image 1:1 at its origin, the canvas in the face colour.
  auto checker = [](int x, int y) { return (x + y) % 2 == 0 ? 'H' : '.'; };
  struct Case {
    DWORD flags;
    std::function<char(int, int)> expected;
  } cases[] = {
      {0x00, [](int x, int y) { return PatternAt(x, y); }},
      // Disabled: the silhouette embossed, highlight at +1,+1 under the shadow.
      {0x04, [](int x, int y) { return Dark(x, y) ? 'S' : Dark(x - 1, y - 1) ? 'H' : '.'; }},
      // Indeterminate: the shadow silhouette alone.
      {0x08, [](int x, int y) { return Dark(x, y) ? 'S' : '.'; }},
      // Down keeping the face: face and highlight pixels dithered.
      {0x11, [&](int x, int y) { return Dark(x, y) ? PatternAt(x, y) : checker(x, y); }},
      // Down: the face pixels darken, the rest of the image stays.
      {0x01, [](int x, int y) { return PatternAt(x, y) == '.' ? 'S' : PatternAt(x, y); }},
      // Indeterminate and down: silhouette, and the dither only where the
      // pixel up and to the left is outside it too.
      {0x19, [&](int x, int y) { return Dark(x, y) ? 'S' : Dark(x - 1, y - 1) ? '.' : checker(x, y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags);
    Canvas canvas(16, 16, kFaceColor);
    RECT face{0, 0, 16, 16};
    BtnDrawBitmapFace(cache_, canvas.dc(), &face, kPattern, 0, 0, 0, 0, c.flags);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        char e = c.expected(x, y);
        COLORREF color = e == 'O' ? kOddColor : Letter(e);
        if (!canvas.Is(x, y, color) && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " not " << e;
      }
  }
}

TEST_F(ButtonDrawing, DownAndDisabledDrawsExactlyAsPressedAndDisabled) {
  Canvas a(26, 26), b(26, 26), down(26, 26);
  RECT rect{1, 1, 25, 25};
  BtnDrawBitmapButton(cache_, a.dc(), &rect, kPattern, 0, 0, 0, 0, 0x05);
  BtnDrawBitmapButton(cache_, b.dc(), &rect, kPattern, 0, 0, 0, 0, 0x06);
  BtnDrawBitmapButton(cache_, down.dc(), &rect, kPattern, 0, 0, 0, 0, 0x01);
  EXPECT_TRUE(a.SameAs(b));
  EXPECT_FALSE(a.SameAs(down));
  // Sunken, with the face colour, and the image embossed: the face is
  // (4, 4, 24, 24), the image at (6, 6), its black block at 8..11.
  EXPECT_TRUE(a.Is(1, 1, kFrame));
  EXPECT_TRUE(a.Is(12, 20, kFaceColor));
  EXPECT_TRUE(a.Is(9, 9, kShadow));
  EXPECT_TRUE(a.Is(12, 12, kLight));
}

TEST_F(ButtonDrawing, ImageSourceRectangleAndMissingImages) {
  // A part of the image: the white block alone (8, 2, 4 x 4) in a 7 x 8
  // face (not twice as wide), centred at (1, 2).
  Canvas part(8, 8, kUntouched);
  RECT face{0, 0, 7, 8};
  BtnDrawBitmapFace(cache_, part.dc(), &face, kPattern, 8, 2, 4, 4, 0);
  EXPECT_EQ(part.Count(kLight), 16);
  EXPECT_TRUE(part.Is(1, 2, kLight));
  EXPECT_TRUE(part.Is(4, 5, kLight));
  EXPECT_TRUE(part.Is(0, 1, kUntouched));
  face = RECT{0, 0, 8, 8};
  // Resource 0 and a missing resource draw nothing; a button still gets
  // its frame.
  Canvas none(8, 8, kUntouched);
  BtnDrawBitmapFace(cache_, none.dc(), &face, 0, 0, 0, 0, 0, 0);
  BtnDrawBitmapFace(cache_, none.dc(), &face, 999, 0, 0, 0, 0, 0);
  BtnDrawBitmapFace(0, none.dc(), &face, kPattern, 0, 0, 0, 0, 0);
  EXPECT_EQ(none.Count(kUntouched), 64);
  BtnDrawBitmapButton(cache_, none.dc(), &face, 999, 0, 0, 0, 0, 0);
  EXPECT_TRUE(none.Is(0, 0, kLight));
  EXPECT_TRUE(none.Is(4, 4, kFaceColor));
}

TEST_F(ButtonDrawing, CachedBitmapRowsCentringAndSelectionColours) {
  // An 8 x 16 strip: the upper row purple (the window colour through the
  // selection map), the lower row the odd colour.
  struct Case {
    int size;
    BOOL firstRow;
    RECT image;
    COLORREF color;
  } cases[] = {
      {20, TRUE, {2, 2, 18, 18}, kWindow},   // doubled
      {20, FALSE, {2, 2, 18, 18}, kOddColor},
      {15, TRUE, {3, 4, 11, 12}, kWindow},   // 1:1, the odd pixel below
      {15, FALSE, {3, 4, 11, 12}, kOddColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " first row " << c.firstRow);
    Canvas canvas(c.size + 2, c.size + 2, kUntouched);
    RECT rect{1, 1, 1 + c.size, 1 + c.size};
    BtnDrawCachedBitmap(cache_, canvas.dc(), &rect, kTwoRows, 0, 0, 0, 8, c.firstRow);
    int w = c.image.right - c.image.left, h = c.image.bottom - c.image.top;
    EXPECT_EQ(canvas.Count(c.color), w * h);
    EXPECT_TRUE(canvas.Is(1 + c.image.left, 1 + c.image.top, c.color));
    EXPECT_TRUE(canvas.Is(c.image.right, c.image.bottom, c.color));
  }
}

TEST_F(ButtonDrawing, BlitCachedBitmapTakesAOneEntryMap) {
  // The fixed colour is a COLORREF: dark blue (0, 0, 128) is not its mirror.
  Canvas canvas(10, 10, kUntouched);
  BtnBlitCachedBitmap(cache_, canvas.dc(), 4, 5, 3, 2, kSmall, 0, 0, RGB(0, 0, 128), COLOR_HIGHLIGHT);
  EXPECT_TRUE(canvas.Is(4, 5, kSel));
  EXPECT_TRUE(canvas.Is(5, 5, kOddColor));
  EXPECT_TRUE(canvas.Is(6, 6, kOddColor));
  EXPECT_EQ(canvas.Count(kUntouched), 100 - 6);
}

TEST_F(ButtonDrawing, StretchBlitAndSolidFill) {
  Canvas canvas(20, 10, kUntouched);
  RECT rect{0, 0, 20, 10};
  // The resource loaded for the call: 3 x 2 at the bottom-right inset by 2.
  BtnBlitBitmap(cache_, canvas.dc(), &rect, kSmall, nullptr, SRCCOPY, TRUE);
  EXPECT_TRUE(canvas.Is(15, 6, RGB(0, 0, 128)));
  EXPECT_TRUE(canvas.Is(17, 7, kOddColor));
  EXPECT_TRUE(canvas.Is(18, 8, kUntouched));
  EXPECT_EQ(canvas.Count(kUntouched), 200 - 6);
  BtnBlitBitmap(cache_, canvas.dc(), &rect, kSmall, nullptr, SRCCOPY, FALSE);
  EXPECT_TRUE(canvas.Is(0, 0, RGB(0, 0, 128)));
  EXPECT_TRUE(canvas.Is(2, 1, kOddColor));

  // A caller's bitmap, stretched over the whole rectangle.
  HBITMAP own = BtnLoadMappedBitmap(lib_->module(), kSmall, nullptr, 0);
  ASSERT_NE(own, nullptr);
  canvas.Clear(kUntouched);
  BtnStretchBitmap(cache_, canvas.dc(), &rect, 0, own, SRCCOPY);
  EXPECT_EQ(canvas.Count(kUntouched), 0);
  EXPECT_TRUE(canvas.Is(0, 0, RGB(0, 0, 128)));
  EXPECT_TRUE(canvas.Is(19, 9, kOddColor));
  EXPECT_NE(GetObjectType(own), 0u);  // still the caller's
  DeleteObject(own);

  canvas.Clear(kUntouched);
  SetBkColor(canvas.dc(), kOddColor);
  BtnFillSolid(canvas.dc(), 2, 3, 4, 5);
  EXPECT_EQ(canvas.Count(kOddColor), 20);
  EXPECT_TRUE(canvas.Is(5, 7, kOddColor));
}

// The dialog font and its unit size come from the compiled resource library.
class ButtonText : public ButtonDrawing {
 protected:
  HMODULE resources_ = nullptr;
  void SetUp() override {
    ButtonDrawing::SetUp();
    resources_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(resources_, nullptr);
    RtSetResourceInstance(resources_);
    ASSERT_TRUE(UiInitResources());
    ASSERT_GT(UiGetDialogCharHeight(), 0);
  }
  void TearDown() override {
    UiFreeResources();
    RtSetResourceInstance(nullptr);
    if (resources_) FreeLibrary(resources_);
    ButtonDrawing::TearDown();
  }
};

TEST_F(ButtonText, StateMarksSitInTheBottomRightCorner) {
  int e = UiGetDialogCharHeight() * 2 / 3;
  if (e % 2) ++e;
  ASSERT_GE(e, 4);
  // A face of 24: 4e/3 < 22 for the usual fonts, so the mark is e wide and
  // its corner one pixel in.
  ASSERT_LT(4 * e / 3, 22);
  const RECT face{0, 0, 24, 24};
  const RECT square{23 - e, 23 - e, 23, 23};
  for (DWORD kind : {0x100u, 0x200u, 0x400u, 0x800u, 0x1000u}) {
    for (DWORD disabled : {0u, 0x04u}) {
      SCOPED_TRACE(::testing::Message() << "mark 0x" << std::hex << kind << " flags " << disabled);
      Canvas canvas(24, 24, kUntouched);
      BtnDrawStateMark(canvas.dc(), &face, kind | disabled);
      COLORREF inner = disabled ? kShadow : kText;
      int light = 0, dark = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
          POINT p{x, y};
          if (!PtInRect(&square, p)) {
            EXPECT_TRUE(canvas.Is(x, y, kUntouched)) << x << "," << y;
            continue;
          }
          light += canvas.Is(x, y, kLight);
          dark += canvas.Is(x, y, inner);
        }
      EXPECT_GT(light, 0);
      EXPECT_GT(dark, 0);
    }
  }
  // The corner triangle fills the square's bottom-right pixel.
  Canvas corner(24, 24, kUntouched);
  BtnDrawStateMark(corner.dc(), &face, 0x1000);
  EXPECT_TRUE(corner.Is(21, 21, kText));
  EXPECT_TRUE(corner.Is(22, 22, kLight));
  EXPECT_TRUE(corner.Is(23 - e, 22, kLight));  // the long bottom row
  // A bitmap face draws the mark of its flags too.
  Canvas withMark(24, 24, kFaceColor);
  BtnDrawBitmapFace(cache_, withMark.dc(), &face, kPattern, 0, 0, 0, 0, 0x1000);
  EXPECT_TRUE(withMark.Is(21, 21, kText));
}

TEST_F(ButtonText, TextButtonTextOnTheLeftArrowOnTheRight) {
  Canvas canvas(80, 20, kUntouched);
  RECT rect{0, 0, 80, 20};
  BtnDrawTextButton(canvas.dc(), &rect, 0x200, "Wm");
  // Inner (2, 2, 78, 18); the arrow's 8 x 8 box is (66, 6, 74, 14): rows 7,
  // 5, 3, 1 from (66, 8).
  int arrow = 0, text = 0;
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 78; ++x) {
      bool dark = !canvas.Is(x, y, kFaceColor);
      if (x >= 60) {
        bool in = y >= 8 && y <= 11 && std::abs(x - 69) <= 11 - y;
        EXPECT_EQ(dark, in) << x << "," << y;
        arrow += dark;
      } else {
        text += dark;
        if (dark) {
          EXPECT_GE(x, 6) << "text starts 4 pixels in";
        }
      }
    }
  EXPECT_EQ(arrow, 16);
  EXPECT_GT(text, 10);
}

}  // namespace
