// Metafiles as bytes: blocks and files become handles holding their images,
// the images come back unchanged, and the enumerators hand out the records
// in file order, refusing any record whose size does not fit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace {

// Builds small metafile images in memory, byte by byte, and feeds them to the metafile calls
// through handles. Emf and Wmf lay out an image that is valid by default, and a test then
// overwrites one field at a known offset to make a bad one. Enumeration goes through EnhProc or
// WmfProc, which write what they are handed into a Seen passed as the callback data, and the test
// compares that log with the records it put in. The MetaFiles fixture does the same through files
// in a temporary directory. The offsets in the tests rest on the layouts checked in
// LayoutsArePublished, so a change to either builder must keep them.
typedef std::vector<BYTE> Bytes;

// Overwrites four bytes that must already exist, in the machine's byte order. The memcpy lets the
// offset be unaligned, as with Put32(b, 6, ...) in Wmf.
void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void Put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
// Grows the image first and then writes into the new tail, since Put32 does not extend the vector.
void Add32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
void Add16(Bytes& b, uint16_t v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}

// An enhanced metafile: a 108-byte header, then the given records as
// (type, parameter words), then EMR_EOF.  nBytes and nRecords fit.
Bytes Emf(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& records, uint16_t handles = 3) {
  Bytes b(108, 0);
  Put32(b, 0, EMR_HEADER);
  Put32(b, 4, 108);
  // Offsets 24 to 39 are the frame rectangle: left 0, top 0, right 2000, bottom 1000. The tests
  // read the right edge back.
  Put32(b, 24, 0);
  Put32(b, 28, 0);
  Put32(b, 32, 2000);
  Put32(b, 36, 1000);
  Put32(b, 40, ENHMETA_SIGNATURE);
  Put32(b, 44, 0x10000);
  Put16(b, 56, handles);
  for (const auto& r : records) {
    Add32(b, r.first);
    // The record size counts its own type and size words, 8 bytes, so two parameters give 16.
    Add32(b, static_cast<uint32_t>(8 + 4 * r.second.size()));
    for (uint32_t w : r.second) Add32(b, w);
  }
  // The end record is 20 bytes long and repeats that size in its last word. It has no palette
  // entries.
  Add32(b, EMR_EOF);
  Add32(b, 20);
  Add32(b, 0);
  Add32(b, 16);
  Add32(b, 20);
  // The totals are filled in last because they depend on the finished length. The 2 added to the
  // count stands for the header and the end record.
  Put32(b, 48, static_cast<uint32_t>(b.size()));
  Put32(b, 52, static_cast<uint32_t>(records.size() + 2));
  return b;
}

// A Windows metafile: the 18-byte header, the records as (function,
// parameter words), then META_EOF.
Bytes Wmf(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& records, uint16_t objects = 2) {
  Bytes b;
  Add16(b, 1);
  Add16(b, 9);
  Add16(b, 0x300);
  Add32(b, 0);
  Add16(b, objects);
  Add32(b, 0);
  Add16(b, 0);
  for (const auto& r : records) {
    // Three words are the fixed part: two for the size itself and one for the function.
    Add32(b, static_cast<uint32_t>(3 + r.second.size()));
    Add16(b, r.first);
    for (uint16_t w : r.second) Add16(b, w);
  }
  Add32(b, 3);
  Add16(b, META_EOF);
  // The size field at offset 6 was written as 0 above and gets the real length in words now. The
  // largest-record field at offset 12 stays 0.
  Put32(b, 6, static_cast<uint32_t>(b.size() / 2));
  return b;
}

// What a callback saw during one walk. The two vectors grow together, so firstParams[i] belongs to
// types[i]. A handles value of -1 means the callback never ran, and tableClear stays false once a
// non-null table slot has been met.
struct Seen {
  std::vector<uint32_t> types;
  std::vector<uint32_t> firstParams;
  int handles = -1;
  size_t stopAfter = 1000;
  bool tableClear = true;
};

int EnhProc(HDC, HANDLETABLE* table, const ENHMETARECORD* r, int handles, LPARAM data) {
  Seen* s = reinterpret_cast<Seen*>(data);
  s->types.push_back(r->iType);
  // A record of 8 bytes has no parameters, so 0 is logged instead of reading dParm[0] beyond its
  // end.
  s->firstParams.push_back(r->nSize > 8 ? r->dParm[0] : 0);
  s->handles = handles;
  for (int i = 0; i < handles; ++i) s->tableClear = s->tableClear && table->objectHandle[i] == nullptr;
  // The record is logged before the test, so stopAfter = 2 gives 1 on the first call and 0 on the
  // second, with two records seen.
  return s->types.size() < s->stopAfter;
}

// Twin of EnhProc for Windows metafiles. Here rdSize counts words, and a record of 3 words, such
// as META_EOF, has no parameters.
int WmfProc(HDC, HANDLETABLE* table, METARECORD* r, int handles, LPARAM data) {
  Seen* s = reinterpret_cast<Seen*>(data);
  s->types.push_back(r->rdFunction);
  s->firstParams.push_back(r->rdSize > 3 ? r->rdParm[0] : 0);
  s->handles = handles;
  for (int i = 0; i < handles; ++i) s->tableClear = s->tableClear && table->objectHandle[i] == nullptr;
  return s->types.size() < s->stopAfter;
}

TEST(MetaBytes, LayoutsArePublished) {
  EXPECT_EQ(sizeof(ENHMETAHEADER), 108u);
  // The fields up to szlMillimeters end at 88, the shortest header length that the refusal test
  // below works against.
  EXPECT_EQ(offsetof(ENHMETAHEADER, szlMillimeters) + sizeof(SIZEL), 88u);
  EXPECT_EQ(offsetof(ENHMETAHEADER, nHandles), 56u);
  EXPECT_EQ(sizeof(METAHEADER), 18u);
  // Offset 6 holds only with two-byte packing; natural alignment would move this 32-bit field to 8
  // and the header would no longer be 18 bytes.
  EXPECT_EQ(offsetof(METAHEADER, mtSize), 6u);
  EXPECT_EQ(offsetof(METARECORD, rdParm), 6u);
  EXPECT_EQ(offsetof(ENHMETARECORD, dParm), 8u);
}

TEST(MetaBytes, EnhancedBlockComesBackAndEnumeratesInOrder) {
  const Bytes image = Emf({{27, {5, 6}}, {54, {7, 8}}, {100, {}}});
  HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(image.size()), image.data());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetEnhMetaFileBits(mf, 0, nullptr), image.size());
  Bytes back(image.size());
  EXPECT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(back.size()), back.data()), image.size());
  EXPECT_EQ(back, image);
  // A buffer one byte too short yields 0, not a partial count.
  EXPECT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(back.size() - 1), back.data()), 0u);

  ENHMETAHEADER h;
  EXPECT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), 108u);
  EXPECT_EQ(h.rclFrame.right, 2000);
  EXPECT_EQ(h.nBytes, image.size());

  Seen s;
  EXPECT_TRUE(EnumEnhMetaFile(nullptr, mf, EnhProc, &s, nullptr));
  // The header and the end record are handed to the callback like the others, which is why the
  // count below is 5 for 3 given records.
  EXPECT_EQ(s.types, (std::vector<uint32_t>{EMR_HEADER, 27, 54, 100, EMR_EOF}));
  EXPECT_EQ(s.firstParams[1], 5u);
  EXPECT_EQ(s.firstParams[2], 7u);
  EXPECT_EQ(s.handles, 3);
  EXPECT_TRUE(s.tableClear);
  EXPECT_EQ(GdiEnhMetaFileRecordCount(mf), 5u);
  RECT frame;
  ASSERT_TRUE(GdiGetEnhMetaFileFrame(mf, &frame));
  EXPECT_EQ(frame.right, 2000);

  // A callback answering 0 stops the walk there.
  Seen stop;
  stop.stopAfter = 2;
  EXPECT_FALSE(EnumEnhMetaFile(nullptr, mf, EnhProc, &stop, nullptr));
  EXPECT_EQ(stop.types.size(), 2u);

  // A copy shares the image; the original can go first.
  HENHMETAFILE copy = CopyEnhMetaFileA(mf, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(DeleteEnhMetaFile(mf));
  EXPECT_EQ(GetEnhMetaFileBits(copy, static_cast<UINT>(back.size()), back.data()), image.size());
  EXPECT_EQ(back, image);
  // The system's own playback is for recordings only.
  HDC dc = CreateCompatibleDC(nullptr);
  RECT bounds{0, 0, 10, 10};
  EXPECT_FALSE(PlayEnhMetaFile(dc, copy, &bounds));
  DeleteDC(dc);
  EXPECT_TRUE(DeleteEnhMetaFile(copy));
  // The deleted handle answers 0 even to the size query.
  EXPECT_EQ(GetEnhMetaFileBits(copy, 0, nullptr), 0u);
}

TEST(MetaBytes, EnhancedBlocksThatAreNotOneAreRefused) {
  // An image of 128 bytes, header plus end record. The cases change one field each, so a refusal
  // can be traced to that field.
  const Bytes good = Emf({});
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"not a header record", 0, 2},
      {"no signature", 40, 0x12345678},
      {"header record shorter than 88 bytes", 4, 84},
      {"header size not a multiple of 4", 4, 110},
      {"header past the block", 4, 4000},
      {"nBytes below the header", 48, 100},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    Put32(b, c.at, c.value);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data()), nullptr) << c.what;
  }
  // The bytes are good, but 87 is one short of the smallest header.
  EXPECT_EQ(SetEnhMetaFileBits(87, good.data()), nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
}

TEST(MetaBytes, EnhancedRecordSizesAreCheckedAgainstTheBytesLeft) {
  // Record 1 (offset 108) gets a bad size: the walk hands out the header
  // only and fails.
  struct Case {
    const char* what;
    uint32_t size;
  } cases[] = {{"size 0", 0}, {"size 4", 4}, {"not a multiple of 4", 18}, {"past the image", 1000}};
  for (const Case& c : cases) {
    Bytes b = Emf({{27, {1, 2}}});
    // Creation still succeeds with the bad size, because record sizes are checked during the walk.
    // A size of 0 would never advance, 4 does not cover the record's own two words, 18 fits but is
    // misaligned, and 1000 overruns the 144-byte image.
    Put32(b, 112, c.size);
    HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
    ASSERT_NE(mf, nullptr) << c.what;
    Seen s;
    EXPECT_FALSE(EnumEnhMetaFile(nullptr, mf, EnhProc, &s, nullptr)) << c.what;
    EXPECT_EQ(s.types, (std::vector<uint32_t>{EMR_HEADER})) << c.what;
    DeleteEnhMetaFile(mf);
  }
  // An nBytes past the block is cut to the block; the record that would
  // reach past it is refused.
  Bytes b = Emf({{27, {1, 2}}});
  // The block shrinks from 144 to 136 bytes while nBytes still says 144. The end record starts at
  // 124 and needs 20 bytes, so it no longer fits, but record 27 before it does.
  b.resize(b.size() - 8);
  HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetEnhMetaFileBits(mf, 0, nullptr), b.size());
  Seen s;
  EXPECT_FALSE(EnumEnhMetaFile(nullptr, mf, EnhProc, &s, nullptr));
  EXPECT_EQ(s.types, (std::vector<uint32_t>{EMR_HEADER, 27}));
  DeleteEnhMetaFile(mf);
}

TEST(MetaBytes, RecordingsStayRecordings) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  HENHMETAFILE rec = CloseEnhMetaFile(dc);
  ASSERT_NE(rec, nullptr);
  // A recorded metafile has no byte image, so the size query gives 0 and enumeration fails, yet
  // its records can still be counted.
  EXPECT_EQ(GetEnhMetaFileBits(rec, 0, nullptr), 0u);
  Seen s;
  EXPECT_FALSE(EnumEnhMetaFile(nullptr, rec, EnhProc, &s, nullptr));
  EXPECT_GE(GdiEnhMetaFileRecordCount(rec), 1u);
  HENHMETAFILE copy = CopyEnhMetaFileA(rec, nullptr);
  EXPECT_GE(GdiEnhMetaFileRecordCount(copy), 1u);
  EXPECT_TRUE(DeleteEnhMetaFile(copy));
  EXPECT_TRUE(DeleteEnhMetaFile(rec));

  HDC wdc = CreateMetaFileA(nullptr);
  Rectangle(wdc, 0, 0, 10, 10);
  HMETAFILE wrec = CloseMetaFile(wdc);
  ASSERT_NE(wrec, nullptr);
  EXPECT_TRUE(DeleteMetaFile(wrec));
}

TEST(MetaBytes, WindowsMetafileBlockComesBackAndEnumeratesUpToTheEnd) {
  Bytes image = Wmf({{0x0103, {8}}, {0x0214, {5, 6}}, {0x0213, {9, 10}}});
  // Bytes after META_EOF are not records.
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(image.size()), image.data());
  ASSERT_NE(mf, nullptr);
  Bytes back(image.size());
  EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), image.size());
  EXPECT_EQ(GetMetaFileBitsEx(mf, static_cast<UINT>(back.size()), back.data()), image.size());
  EXPECT_EQ(back, image);
  Seen s;
  EXPECT_TRUE(EnumMetaFile(nullptr, mf, WmfProc, reinterpret_cast<LPARAM>(&s)));
  // Unlike the enhanced walk, this one does not hand out the file header; META_EOF does arrive as
  // a record.
  EXPECT_EQ(s.types, (std::vector<uint32_t>{0x0103, 0x0214, 0x0213, META_EOF}));
  EXPECT_EQ(s.firstParams[1], 5u);
  EXPECT_EQ(s.handles, 2);
  EXPECT_TRUE(s.tableClear);
  EXPECT_EQ(GdiMetaFileRecordCount(mf), 4u);
  Seen stop;
  stop.stopAfter = 1;
  EXPECT_FALSE(EnumMetaFile(nullptr, mf, WmfProc, reinterpret_cast<LPARAM>(&stop)));
  EXPECT_EQ(stop.types.size(), 1u);
  EXPECT_TRUE(DeleteMetaFile(mf));
  // A second delete of the same handle reports failure.
  EXPECT_FALSE(DeleteMetaFile(mf));
  EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), 0u);
}

TEST(MetaBytes, WindowsMetafileSizesAreChecked) {
  const Bytes good = Wmf({{0x0103, {8}}});
  struct Header {
    const char* what;
    size_t at;
    uint16_t value;
  } headers[] = {{"type 3", 0, 3}, {"header of 10 words", 2, 10}};
  for (const Header& c : headers) {
    Bytes b = good;
    Put16(b, c.at, c.value);
    EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(b.size()), b.data()), nullptr) << c.what;
  }
  EXPECT_EQ(SetMetaFileBitsEx(17, good.data()), nullptr);
  struct Case {
    const char* what;
    uint32_t words;
  } cases[] = {{"size 0", 0}, {"size 2", 2}, {"past the image", 100}, {"huge", 0x80000001u}};
  // The bad size sits in the first record, at offset 18, so nothing reaches the callback. Sizes 0
  // and 2 are below the 3-word minimum and 100 words overrun 32 bytes. Doubling 0x80000001 in 32
  // bits wraps to 2, so the bounds check must not convert to bytes that way.
  for (const Case& c : cases) {
    Bytes b = good;
    Put32(b, 18, c.words);
    HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(b.size()), b.data());
    ASSERT_NE(mf, nullptr) << c.what;
    Seen s;
    EXPECT_FALSE(EnumMetaFile(nullptr, mf, WmfProc, reinterpret_cast<LPARAM>(&s))) << c.what;
    EXPECT_TRUE(s.types.empty()) << c.what;
    DeleteMetaFile(mf);
  }
  // An mtSize past the block: the block is the image.
  Bytes b = good;
  // The field claims 5000 words while the block has 16; the handle then reports the 32 bytes
  // really given.
  Put32(b, 6, 5000);
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(b.size()), b.data());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), b.size());
  DeleteMetaFile(mf);
}

// Gives a test its own temporary directory, named from the random seed and the fixture's address,
// and removes it with its contents afterwards.
class MetaFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("metabytes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Returns the path even when the file could not be opened, so a failed write shows up later as a
  // failed load. Binary mode keeps the bytes from being translated.
  std::string Write(const char* name, const Bytes& b) {
    std::string path = (dir_ / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(MetaFiles, FilesLoadByTheirContentNotTheirName) {
  const Bytes emf = Emf({{27, {1, 2}}});
  const Bytes wmf = Wmf({{0x0103, {8}}});
  // The extensions are crossed on purpose: each loader must accept its own format under the wrong
  // name and refuse the other.
  const std::string e = Write("picture.wmf", emf), w = Write("picture.emf", wmf);
  HENHMETAFILE he = GetEnhMetaFileA(e.c_str());
  ASSERT_NE(he, nullptr);
  Bytes back(emf.size());
  EXPECT_EQ(GetEnhMetaFileBits(he, static_cast<UINT>(back.size()), back.data()), emf.size());
  EXPECT_EQ(back, emf);
  EXPECT_EQ(GetMetaFileA(e.c_str()), nullptr);
  EXPECT_EQ(GetEnhMetaFileA(w.c_str()), nullptr);
  HMETAFILE hw = GetMetaFileA(w.c_str());
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(GdiMetaFileRecordCount(hw), 2u);
  EXPECT_TRUE(DeleteEnhMetaFile(he));
  EXPECT_TRUE(DeleteMetaFile(hw));
  // A placeable file starts with its key, not a metafile header.
  Bytes placeable(22, 0);
  Put32(placeable, 0, 0x9AC6CDD7u);
  placeable.insert(placeable.end(), wmf.begin(), wmf.end());
  EXPECT_EQ(GetMetaFileA(Write("p.wmf", placeable).c_str()), nullptr);
  EXPECT_EQ(GetEnhMetaFileA((dir_ / "missing.emf").string().c_str()), nullptr);
  EXPECT_EQ(GetMetaFileA((dir_ / "missing.wmf").string().c_str()), nullptr);
  EXPECT_EQ(GetEnhMetaFileA(nullptr), nullptr);
}

}  // namespace
