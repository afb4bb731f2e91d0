// The PNG writer: the chunks and their checksums, the stored deflate
// blocks (several for a large picture), the pixels read back, and what it
// refuses.
#include "app/shell/pngfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int blocks = 0;
  bool ok = false;
};

// Reads what the writer makes: the chunks with their CRCs, then the zlib
// stream of stored blocks with its Adler-32, then the unfiltered rows.
Decoded Decode(const std::vector<uint8_t>& png) {
  Decoded d;
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (png.size() < 8 || !std::equal(sig, sig + 8, png.begin())) return d;
  std::vector<uint8_t> z;
  bool ended = false;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = Be32(&png[at]);
    if (at + 12 + n > png.size()) return d;
    const std::string type(png.begin() + long(at + 4), png.begin() + long(at + 8));
    if (AppPngCrc32(&png[at + 4], n + 4) != Be32(&png[at + 8 + n])) return d;
    const uint8_t* data = &png[at + 8];
    if (type == "IHDR") {
      d.width = int(Be32(data));
      d.height = int(Be32(data + 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return d;
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + n);
    } else if (type == "IEND") {
      ended = at + 12 == png.size();
    }
    at += 12 + n;
  }
  if (!ended || z.size() < 6 || ((z[0] << 8) | z[1]) % 31 != 0) return d;
  std::vector<uint8_t> raw;
  size_t at = 2;
  for (bool last = false; !last;) {
    if (at + 5 > z.size()) return d;
    last = z[at] & 1;
    if ((z[at] >> 1) != 0) return d;  // stored blocks only
    const size_t len = z[at + 1] | z[at + 2] << 8;
    const size_t nlen = z[at + 3] | z[at + 4] << 8;
    if ((len ^ 0xFFFF) != nlen || at + 5 + len > z.size()) return d;
    raw.insert(raw.end(), z.begin() + long(at + 5), z.begin() + long(at + 5 + len));
    at += 5 + len;
    ++d.blocks;
  }
  if (at + 4 != z.size() || Be32(&z[at]) != AppAdler32(raw.data(), raw.size())) return d;
  const size_t row = size_t(d.width) * 3 + 1;
  if (raw.size() != row * size_t(d.height)) return d;
  for (int y = 0; y < d.height; ++y) {
    if (raw[size_t(y) * row] != 0) return d;
    for (int x = 0; x < d.width; ++x) {
      const uint8_t* p = &raw[size_t(y) * row + 1 + size_t(x) * 3];
      d.pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  }
  d.ok = true;
  return d;
}

TEST(Png, KnownChecksums) {
  const uint8_t text[] = "123456789";
  EXPECT_EQ(AppPngCrc32(text, 9), 0xCBF43926u);
  EXPECT_EQ(AppAdler32(reinterpret_cast<const uint8_t*>("Wikipedia"), 9), 0x11E60398u);
}

TEST(Png, PixelsReadBackFromRowsWithAStride) {
  // 3 x 2 pixels in rows of 4 (the fourth pixel of each row is not part of
  // the picture).
  const uint32_t pixels[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xDEADBE, 0x123456, 0xFFFFFF, 0x000000, 0xDEADBE};
  const Decoded d = Decode(AppEncodePng(3, 2, pixels, 4));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000}));
  EXPECT_EQ(d.blocks, 1);
}

TEST(Png, ALargePictureSpansSeveralStoredBlocks) {
  const int w = 300, h = 200;  // 180,200 bytes of rows: three blocks
  std::vector<uint32_t> pixels(size_t(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  const Decoded d = Decode(AppEncodePng(w, h, pixels.data(), w));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.blocks, 3);
  EXPECT_EQ(d.pixels, pixels);
}

TEST(Png, RefusesPicturesItCannotWrite) {
  const uint32_t one = 0;
  EXPECT_TRUE(AppEncodePng(0, 1, &one, 1).empty());
  EXPECT_TRUE(AppEncodePng(1, 0, &one, 1).empty());
  EXPECT_TRUE(AppEncodePng(2, 1, &one, 1).empty());  // stride shorter than a row
  EXPECT_TRUE(AppEncodePng(1, 1, nullptr, 1).empty());
  EXPECT_TRUE(AppEncodePng(40000, 1, &one, 40000).empty());
  testsupport::ScratchDir dir;
  EXPECT_FALSE(AppWritePng(dir.file("no/such/folder.png").c_str(), 1, 1, &one, 1));
  EXPECT_TRUE(AppWritePng(dir.file("one.png").c_str(), 1, 1, &one, 1));
  const std::string bytes = testsupport::ReadFileBytes(dir.file("one.png"));
  EXPECT_TRUE(Decode(std::vector<uint8_t>(bytes.begin(), bytes.end())).ok);
  // No temporary file is left beside it.
  EXPECT_TRUE(testsupport::ReadFileBytes(dir.file("one.png.part~")).empty());
}

}  // namespace
