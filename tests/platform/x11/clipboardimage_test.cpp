// Pictures on the clipboard for other programs: a DIB copied here is
// offered as image/png and image/bmp, and another client's PNG pastes as a
// DIB.  The conversions themselves are checked headless; the exchange on
// the virtual X server (KINRA_TEST_DISPLAY; skipped without one).
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser.h"
#include "platform/x11/seldata.h"
#include "tests/support/x11fixture.h"

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

// A PNG of the pixels (top row first), RGBA.
std::vector<uint8_t> Png(int width, int height, const std::vector<Rgba>& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// A PNG's pixels, top row first, RGB.
bool ReadPng(const std::vector<uint8_t>& png, int* width, int* height, std::vector<uint8_t>* rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  image.format = PNG_FORMAT_RGB;
  *width = int(image.width);
  *height = int(image.height);
  rgb->resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

void Put32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(uint8_t(x >> (8 * i)));
}

// A packed DIB: header, masks or table, bits.
std::vector<uint8_t> Dib(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& extra,
                         const std::vector<uint8_t>& image) {
  std::vector<uint8_t> d;
  Put32(&d, 40);
  Put32(&d, uint32_t(width));
  Put32(&d, uint32_t(height));
  d.push_back(1);
  d.push_back(0);
  d.push_back(uint8_t(bits));
  d.push_back(0);
  Put32(&d, compression);
  Put32(&d, uint32_t(image.size()));
  Put32(&d, 0);
  Put32(&d, 0);
  Put32(&d, compression == BI_BITFIELDS ? 0 : uint32_t(extra.size()));
  Put32(&d, 0);
  for (uint32_t e : extra) Put32(&d, e);
  d.insert(d.end(), image.begin(), image.end());
  return d;
}

// Every kind of DIB the program copies gives a PNG of the same pixels, the
// DIB's first row at the bottom unless its height is negative.
TEST(ClipboardPng, DibsOfEveryDepthBecomePngsOfTheirPixels) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
  } cases[] = {
      // 2 x 2, bottom-up: the last row (blue, white) first on top.
      {"24 bits", Dib(2, 2, 24, BI_RGB, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0})},
      {"8-bit table", Dib(2, 2, 8, BI_RGB, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0, 1, 0, 0, 2, 3, 0, 0})},
      {"32 bits", Dib(2, -2, 32, BI_RGB, {}, {255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0})},
      {"16-bit 565", Dib(2, 2, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF})},
      {"1 bit", Dib(2, 2, 1, BI_RGB, {0xFF0000, 0x00FF00}, {0x40, 0, 0, 0, 0x80, 0, 0, 0})},
  };
  // The pixels each case holds, top row first.
  const std::vector<std::vector<uint8_t>> expected = {
      {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0},
      {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0},
      {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0},
      {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0},
      {0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(PngFileFromDib(cases[i].dib.data(), cases[i].dib.size(), &png)) << cases[i].what;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPng(png, &w, &h, &rgb)) << cases[i].what;
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(rgb, expected[i]) << cases[i].what;
  }
  std::vector<uint8_t> png;
  std::vector<uint8_t> shortDib = Dib(100, 100, 24, BI_RGB, {}, std::vector<uint8_t>(64));
  EXPECT_FALSE(PngFileFromDib(shortDib.data(), shortDib.size(), &png));
}

// Another program's PNG as the program's DIB: 24 bits, bottom-up, rows of 4
// bytes, transparency laid on white; bad files refused.
TEST(ClipboardPng, PngsBecomeBottomUpDibsAndBadOnesAreRefused) {
  const std::vector<uint8_t> png = Png(3, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                              {10, 20, 30, 0}, {0, 0, 0, 128}, {200, 100, 50, 255}});
  std::vector<uint8_t> dib;
  ASSERT_TRUE(DibFromPngFile(png.data(), png.size(), &dib));
  ASSERT_EQ(dib.size(), 40u + 2 * 12);
  auto u32 = [&](size_t at) { return uint32_t(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24); };
  EXPECT_EQ(u32(0), 40u);
  EXPECT_EQ(u32(4), 3u);
  EXPECT_EQ(u32(8), 2u);
  EXPECT_EQ(dib[14], 24);
  EXPECT_EQ(u32(20), 24u);
  const uint8_t* bottom = dib.data() + 40;  // the PNG's second row
  const uint8_t* top = bottom + 12;
  EXPECT_EQ(std::vector<uint8_t>(top, top + 9), (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 3), (std::vector<uint8_t>{255, 255, 255}));  // clear: white
  // Half black on white: a grey (laid on in linear light, so lighter than 128).
  EXPECT_GT(bottom[3], 100);
  EXPECT_LT(bottom[3], 220);
  EXPECT_EQ(bottom[3], bottom[4]);
  EXPECT_EQ(std::vector<uint8_t>(bottom + 6, bottom + 9), (std::vector<uint8_t>{50, 100, 200}));
  // It checks as the program's DIB shape.
  std::vector<uint8_t> again;
  ASSERT_TRUE(NormalizeForeignDib(dib.data(), dib.size(), &again));
  EXPECT_EQ(again, dib);
  // Cut short, not a PNG, or empty.
  std::vector<uint8_t> cut(png.begin(), png.begin() + long(png.size() / 2));
  EXPECT_FALSE(DibFromPngFile(cut.data(), cut.size(), &dib));
  EXPECT_TRUE(dib.empty());
  const uint8_t text[] = "not a picture at all";
  EXPECT_FALSE(DibFromPngFile(text, sizeof text, &dib));
  EXPECT_FALSE(DibFromPngFile(nullptr, 0, &dib));
}

// --- On the display ----------------------------------------------------------------------

using x11test::ForeignOwner;

class ClipboardImageTest : public X11PresenterTest {
 protected:
  // Converts CLIPBOARD to `target` as another client: the bytes, false when
  // refused.
  bool PeerRead(::Window into, const char* target, std::string* out, Atom* type) {
    Atom clipboard = XInternAtom(peer, "CLIPBOARD", False), t = XInternAtom(peer, target, False);
    Atom prop = XInternAtom(peer, "PEER_GOT", False);
    XConvertSelection(peer, clipboard, t, prop, into, CurrentTime);
    XFlush(peer);
    XEvent ev;
    if (!PumpUntil([&] { return XCheckTypedWindowEvent(peer, into, SelectionNotify, &ev) != False; })) return false;
    if (ev.xselection.property == None) return false;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(peer, into, prop, 0, 1 << 20, True, AnyPropertyType, type, &format, &count, &after, &data);
    size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
    out->assign(reinterpret_cast<char*>(data), count * unit);
    if (data) XFree(data);
    return true;
  }
};

TEST_F(ClipboardImageTest, APictureCopiedHereIsOfferedAsPngAndBmp) {
  // 2 x 1: red, green.
  const std::vector<uint8_t> dib = Dib(2, 1, 24, BI_RGB, {}, {0, 0, 255, 0, 255, 0, 0, 0});
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  std::memcpy(GlobalLock(block), dib.data(), dib.size());
  GlobalUnlock(block);
  SetClipboardData(CF_DIB, block);
  CloseClipboard();
  ::Window into = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
  std::string got;
  Atom type;
  ASSERT_TRUE(PeerRead(into, "TARGETS", &got, &type));
  std::vector<std::string> names;
  for (size_t i = 0; i + sizeof(long) <= got.size(); i += sizeof(long)) {
    long atom;
    std::memcpy(&atom, got.data() + i, sizeof atom);
    char* name = XGetAtomName(peer, Atom(atom));
    names.push_back(name ? name : "");
    if (name) XFree(name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "image/png"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "image/bmp"), names.end());
  ASSERT_TRUE(PeerRead(into, "image/png", &got, &type));
  EXPECT_EQ(type, XInternAtom(peer, "image/png", False));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadPng(std::vector<uint8_t>(got.begin(), got.end()), &w, &h, &rgb));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
  ASSERT_TRUE(PeerRead(into, "image/bmp", &got, &type));
  EXPECT_EQ(got.substr(0, 2), "BM");
  XDestroyWindow(peer, into);
}

TEST_F(ClipboardImageTest, APngOfAnotherProgramPastesAsADib) {
  const std::vector<uint8_t> png = Png(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 0}});
  ForeignOwner owner(display, {{"image/png", std::string(png.begin(), png.end())}});
  ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_DIB);
  ASSERT_NE(h, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(h));
  std::vector<uint8_t> dib(bytes, bytes + GlobalSize(h));
  GlobalUnlock(h);
  CloseClipboard();
  ASSERT_EQ(dib.size(), 40u + 2 * 8);
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  EXPECT_EQ(info->biWidth, 2);
  EXPECT_EQ(info->biHeight, 2);
  EXPECT_EQ(info->biBitCount, 24);
  // Bottom-up: the PNG's second row (blue, clear on white) first.
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.begin() + 46), (std::vector<uint8_t>{255, 0, 0, 255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 48, dib.begin() + 54), (std::vector<uint8_t>{0, 0, 255, 0, 255, 0}));
}

TEST_F(ClipboardImageTest, ABrokenPngOfAnotherProgramPastesNothing) {
  ForeignOwner owner(display, {{"image/png", std::string("\x89PNG\r\n\x1a\n broken", 16)}});
  ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  CloseClipboard();
}

}  // namespace
