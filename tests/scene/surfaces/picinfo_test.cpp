// Picture information: headers of still pictures, the video format of
// movies, the depth a picture map takes, and the remembered pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/appserv.h"
#include "platform/vfw/vfw.h"
#include "render/picmap.h"
#include "tests/scene/surfaces/surffixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The highest byte goes first, so 13 becomes 00 00 00 0D. PNG and JPEG fields are stored in this
// order, BMP fields in the order of LE32 and LE16.
void BE32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back((uint8_t)(v >> (8 * i)));
}
void BE16(Bytes& b, uint16_t v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
void LE32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}
void LE16(Bytes& b, uint16_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}

// Builds 33 bytes: the signature (8), the chunk length (4), the chunk type (4), 13 bytes of header
// data and the check sum (4). No image data follows, so a reader passes only if it needs nothing
// beyond the header.
Bytes Png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  BE32(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  BE32(b, w);
  BE32(b, h);
  b.insert(b.end(), {depth, colourType, 0, 0, 0});
  BE32(b, 0);  // the check sum, not read
  return b;
}

// Start of image, an application segment (as a camera writes) and a frame
// header of the given marker.
Bytes Jpeg(uint16_t w, uint16_t h, uint8_t components, uint8_t frameMarker = 0xC0, size_t appBytes = 14) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0};
  // A JPEG segment length counts its own two bytes but not the marker. The field has 16 bits, so
  // appBytes may be at most 65533; the largest used here is 60000.
  BE16(b, (uint16_t)(2 + appBytes));
  b.insert(b.end(), appBytes, 0x4A);
  b.insert(b.end(), {0xFF, 0xC4});  // a table segment before the frame
  // The length 4 covers itself and two bytes of content. The marker 0xC4 lies numerically among
  // the frame markers, between 0xC0 and 0xC2 on one side and 0xCF on the other, so a reader must
  // not take this segment for the frame.
  BE16(b, 4);
  b.insert(b.end(), {0, 0});
  b.insert(b.end(), {0xFF, frameMarker});
  // Eight fixed bytes are the length (2), sample precision (1), height (2), width (2) and
  // component count (1). Three more follow for each component, which makes 17 for a colour
  // picture.
  BE16(b, (uint16_t)(8 + 3 * components));
  b.push_back(8);
  // JPEG stores the height before the width, the reverse of the PNG and BMP builders. Swapping
  // these two lines would go unnoticed with square pictures.
  BE16(b, h);
  BE16(b, w);
  b.push_back(components);
  for (int i = 0; i < components; ++i) b.insert(b.end(), {(uint8_t)(i + 1), 0x11, 0});
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// The file header takes 14 bytes: two letters and three 32-bit fields. The information header
// follows, and its first field is its own size.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t headerSize = 40) {
  Bytes b = {'B', 'M'};
  LE32(b, 0);
  LE32(b, 0);
  LE32(b, 54);
  LE32(b, headerSize);
  // Only the 12-byte header has 16-bit sizes. Any other headerSize gets the 40-byte layout, so
  // passing 20 yields an ordinary header whose size field alone is wrong.
  if (headerSize == 12) {
    LE16(b, (uint16_t)w);
    LE16(b, (uint16_t)h);
    LE16(b, 1);
    LE16(b, bits);
  } else {
    LE32(b, (uint32_t)w);
    // The cast keeps the bit pattern of a negative height: -20 is written as 0xFFFFFFEC, which
    // marks rows stored from the top down.
    LE32(b, (uint32_t)h);
    LE16(b, 1);
    LE16(b, bits);
    // The fields so far take 4 + 4 + 4 + 2 + 2 = 16 bytes, and 24 zero bytes fill the header up to
    // 40.
    b.insert(b.end(), 24, 0);
  }
  return b;
}

TEST(PicReadInfoTest, HeadersOfStillPictures) {
  struct Case {
    const char* what;
    Bytes data;
    int32_t width, height;
    int16_t bits;
    OSType format;
  };
  // The expected bits are the sample depth times the channels: 8 x 3 = 24 for truecolour, 8 x 4 =
  // 32 with alpha, 8 x 1 for a grey JPEG. A palette picture counts its index bits. The top-down
  // BMP must report its height as 20, without the sign.
  const Case cases[] = {
      {"png truecolour", Png(640, 480, 8, 2), 640, 480, 24, kPicFormatPng},
      {"png with alpha", Png(3, 5, 8, 6), 3, 5, 32, kPicFormatPng},
      {"png palette", Png(16, 16, 4, 3), 16, 16, 4, kPicFormatPng},
      {"png grey 16", Png(1, 1, 16, 0), 1, 1, 16, kPicFormatPng},
      {"jpeg colour", Jpeg(320, 200, 3), 320, 200, 24, kPicFormatJpeg},
      {"jpeg grey, progressive", Jpeg(7, 9, 1, 0xC2), 7, 9, 8, kPicFormatJpeg},
      {"jpeg after a large segment", Jpeg(50, 60, 3, 0xC0, 60000), 50, 60, 24, kPicFormatJpeg},
      {"bmp 24", Bmp(100, 50, 24), 100, 50, 24, kPicFormatBmp},
      {"bmp top-down 8", Bmp(10, -20, 8), 10, 20, 8, kPicFormatBmp},
      {"bmp core 1", Bmp(33, 44, 1, 12), 33, 44, 1, kPicFormatBmp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PicFileInfo info;
    ASSERT_EQ(PicReadInfo(c.data.data(), c.data.size(), &info), 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitsPerPixel, c.bits);
    EXPECT_EQ(info.format, c.format);
  }
}

TEST(PicReadInfoTest, BrokenOrUnknownHeadersAreRefused) {
  Bytes pngCut = Png(8, 8, 8, 2);
  // Signature, chunk length, type and width make 8 + 4 + 4 + 4 = 20 bytes, so the data stops just
  // before the height.
  pngCut.resize(20);
  Bytes pngNoIhdr = Png(8, 8, 8, 2);
  // Index 12 is the first letter of the chunk type, after the signature (8) and the chunk length
  // (4).
  pngNoIhdr[12] = 'X';
  Bytes jpegCut = Jpeg(8, 8, 3);
  // The 14 bytes dropped are the end marker (2), three components (9), their count (1) and the
  // width (2). The height is the last field left.
  jpegCut.resize(jpegCut.size() - 14);  // ends inside the frame header
  // The segment claims 0xFFF0 = 65520 bytes, yet only two follow the length field. A reader that
  // skips by the length without checking it would run off the buffer.
  Bytes jpegLengthPastEnd = {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 0, 0};
  // This segment's length is correct and ends exactly with the data, so the order of the markers
  // is the only thing wrong.
  Bytes jpegScanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0, 4, 0, 0};
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"png cut short", pngCut},
      {"png without its header chunk", pngNoIhdr},
      {"png width 0", Png(0, 8, 8, 2)},
      {"png height past 31 bits", Png(8, 0x80000000u, 8, 2)},
      {"png bad colour type", Png(8, 8, 8, 5)},
      {"png bad bit depth", Png(8, 8, 3, 0)},
      {"jpeg cut in its frame", jpegCut},
      {"jpeg segment past the end", jpegLengthPastEnd},
      {"jpeg scan before a frame", jpegScanFirst},
      {"jpeg no components", Jpeg(8, 8, 0)},
      {"bmp bad depth", Bmp(8, 8, 7)},
      {"bmp zero width", Bmp(0, 8, 24)},
      {"bmp odd header size", Bmp(8, 8, 24, 20)},
      {"bmp cut", Bytes{'B', 'M', 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PicFileInfo info;
    EXPECT_EQ(PicReadInfo(c.data.data(), c.data.size(), &info), kPicErrFormat);
  }
  // Both pointers are null while the length says 10. The status differs from the kPicErrFormat of
  // unreadable data.
  EXPECT_EQ(PicReadInfo(nullptr, 10, nullptr), kPicErrNoPicture);
}

TEST(PicReadInfoTest, MapDepthIsSixteenOrThirtyTwo) {
  // The step lies between 16 and 24 bits: up to 16 a map takes 16, above that 32.
  const int16_t bits[] = {1, 4, 8, 16, 24, 32};
  const int16_t depth[] = {16, 16, 16, 16, 32, 32};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PicMapDepthFor(bits[i]), depth[i]) << bits[i];
}

class PicInfoTest : public surftest::SurfTest {
 protected:
  std::string Write(const std::string& name, const Bytes& data) {
    std::string path = dir_.file(name);
    // The string is built from the iterator range, so zero bytes inside a header are kept.
    testsupport::WriteFileBytes(path, std::string(data.begin(), data.end()));
    return path;
  }
  // A one-frame uncompressed movie of the size and depth.
  std::string WriteMovie(const std::string& name, int32_t w, int32_t h, int bits) {
    std::string path = dir_.file(name);
    AVIFileInit();
    PAVIFILE file = nullptr;
    // The checks here are EXPECT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a string.
    EXPECT_EQ(AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    AVISTREAMINFOA info = {};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = kVfwHandlerDIB;
    info.dwScale = 1;
    info.dwRate = 15;
    PAVISTREAM stream = nullptr;
    EXPECT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = (WORD)bits;
    // Rows are padded to whole 32-bit words. For 8 pixels of 24 bits, (192 + 31) / 32 = 6 words,
    // so 24 bytes, and six rows make a frame of 144.
    const LONG rowBytes = ((w * bits + 31) / 32) * 4;
    header.biSizeImage = (DWORD)(rowBytes * h);
    EXPECT_EQ(AVIStreamSetFormat(stream, 0, &header, sizeof header), AVIERR_OK);
    std::vector<uint8_t> pixels(header.biSizeImage, 0x80);
    EXPECT_EQ(AVIStreamWrite(stream, 0, 1, pixels.data(), (LONG)pixels.size(), 0x10, nullptr, nullptr),
              AVIERR_OK);
    // The stream is released before its file, and the file before the library is closed. The movie
    // is complete on disk only after this, so the path is returned last.
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    AVIFileExit();
    return path;
  }
};

TEST_F(PicInfoTest, FilesAndMovies) {
  PicFileInfo info;
  ASSERT_EQ(PicReadFileInfo(Write("a.png", Png(12, 34, 8, 2)).c_str(), &info), 0);
  EXPECT_EQ(info.width, 12);
  EXPECT_EQ(info.bitsPerPixel, 24);
  ASSERT_EQ(PicReadFileInfo(WriteMovie("clip.avi", 8, 6, 24).c_str(), &info), 0);
  EXPECT_EQ(info.format, kPicFormatMovie);
  EXPECT_EQ(info.width, 8);
  EXPECT_EQ(info.height, 6);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(PicReadFileInfo(dir_.file("missing.png").c_str(), &info), fnfErr);
  EXPECT_EQ(PicReadFileInfo("", &info), kPicErrNoPicture);
  // The RIFF size 4 covers just the form type: the file calls itself an AVI but holds no header
  // list or stream.
  Bytes riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
  EXPECT_EQ(PicReadFileInfo(Write("bad.avi", riff).c_str(), &info), kPicErrFormat);
}

// A movie cut short (the file ends before its index) still reads as the
// movie it is; one cut inside its header does not.
TEST_F(PicInfoTest, MovieCutShortReadsWhileItsHeaderIsWhole) {
  const std::string path = WriteMovie("cut.avi", 8, 6, 24);
  std::string bytes = testsupport::ReadFileBytes(path);
  // The search runs from the end, where the index stands. The pixels are all 0x80 and cannot
  // imitate its name.
  const size_t idx = bytes.rfind("idx1");
  ASSERT_NE(idx, std::string::npos);
  struct Case {
    const char* what;
    size_t length;
    // A cut at the index keeps the whole 144-byte frame. Twenty bytes less damages the frame, and
    // that is refused as well, although the header is whole.
    OSErr status;
  } cases[] = {{"before the index", idx, 0}, {"inside the frame", idx - 20, kPicErrFormat}, {"inside the header", 100, kPicErrFormat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PicFileInfo info;
    EXPECT_EQ(PicReadFileInfo(Write("cut-" + std::to_string(c.length) + ".avi", Bytes(bytes.begin(), bytes.begin() + (long)c.length)).c_str(), &info), c.status);
    if (c.status == 0) {
      EXPECT_EQ(info.format, kPicFormatMovie);
      EXPECT_EQ(info.width, 8);
      EXPECT_EQ(info.height, 6);
    }
  }
}

TEST_F(PicInfoTest, DepthAndResourceFlagByMapKind) {
  const std::string still = Write("sky.bmp", Bmp(4, 4, 8));
  const std::string movie = WriteMovie("sea.avi", 4, 4, 24);
  struct Case {
    const char* what;
    std::string path;
    int16_t kind;
    OSErr status;
    int16_t depth;
    int32_t flag;
  };
  // Depth and flag both start at -1. A failed lookup must leave the depth at -1 but still set the
  // flag, to 0 for a missing file and 1 for a resource. The resource case names an existing file,
  // so its status comes from the kind and not from the path.
  const Case cases[] = {
      {"8-bit still picture", still, kPictureKindFile, 0, 16, 0},
      {"24-bit movie", movie, kPictureKindMovie, 0, 32, 0},
      {"missing file", dir_.file("none.bmp"), kPictureKindFile, fnfErr, -1, 0},
      {"picture resource", still, kPictureKindSequence, kPicErrNoPicture, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t depth = -1;
    int32_t flag = -1;
    EXPECT_EQ(PicInfoAtPath(c.path.c_str(), c.kind, &depth, &flag), c.status);
    EXPECT_EQ(depth, c.depth);
    EXPECT_EQ(flag, c.flag);
  }
}

// The map's file is the remembered backdrop while the backdrop is loaded.
TEST_F(PicInfoTest, MapInfoFollowsThePictureSourceMode) {
  const std::string backdrop = Write("back.png", Png(2, 2, 8, 6));
  SurfaceChannel map = {};
  RndInitPictureMap(&map);
  RndSetPicMapWord(&map, kPictureMapKind, kPictureKindFile);
  int16_t depth = 0;
  int32_t flag = 0;
  EXPECT_NE(PicGetInfo(&map, &depth, &flag), 0);  // the map names no file
  ScnSetBackdropPath(backdrop.c_str());
  TbSetPictureSourceMode(kPicSourceBackdrop);
  EXPECT_EQ(PicGetInfo(&map, &depth, &flag), 0);
  // The mode is global and the fixture's TearDown does not reset it, so it is put back right after
  // the one call that needs it.
  TbSetPictureSourceMode(kPicSourceMap);
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(PicGetInfo(nullptr, &depth, &flag), kPicErrNoPicture);
}

TEST_F(PicInfoTest, RememberedPicturesExistOrAreNotSet) {
  const std::string there = Write("there.png", Png(2, 2, 8, 2));
  const std::string gone = dir_.file("gone.png");
  struct Case {
    const char* backdrop;
    const char* environment;
    int32_t exist;
  };
  // A null or empty path counts as not set and does not make the answer 0. One path that is set
  // but names no file is enough for 0, whichever of the two it is.
  const Case cases[] = {
      {nullptr, nullptr, 1},       {there.c_str(), nullptr, 1}, {there.c_str(), there.c_str(), 1},
      {gone.c_str(), nullptr, 0},  {nullptr, gone.c_str(), 0},  {"", there.c_str(), 1},
      {dir_.path().c_str(), nullptr, 0},  // a folder is no picture file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.backdrop ? c.backdrop : "-") << " "
                                    << (c.environment ? c.environment : "-"));
    ScnSetBackdropPath(c.backdrop);
    ScnSetEnvironmentPath(c.environment);
    EXPECT_EQ(DocPicturesExist(), c.exist);
  }
}

// A new picture surface takes the depth of its file in both depth fields.
TEST_F(PicInfoTest, PictureSurfaceTakesTheDepthOfItsFile) {
  const std::string palette = Write("pal.png", Png(2, 2, 8, 3));
  const std::string rgb = Write("rgb.jpg", Jpeg(2, 2, 3));
  struct Case {
    std::string path;
    int16_t depth;
  };
  // The palette file has 8 bits and gets a 16-bit map; the JPEG has 3 x 8 = 24 bits and gets 32.
  const Case cases[] = {{palette, 16}, {rgb, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Surface s = nullptr;
    ASSERT_EQ(LibMakePictureSurface(nullptr, c.path.c_str(), &s), 0);
    SurfaceChannel* map = &(*s)->channel[0];
    EXPECT_EQ(RndPicMapWord(map, kPictureMapDepth), c.depth);
    EXPECT_EQ(RndPicMapWord(map, kPictureMapStoredDepth), c.depth);
    EXPECT_EQ(map->params[kPictureMapState], 0);  // a file, not a resource
    // The test disposes of each surface itself, after the last use of map, which points into it.
    EngDisposeSurface(s);
  }
}

}  // namespace
