// Fill and outline records: sizes of every type, the clamped colour count,
// and the stored outline layout.
#include <gtest/gtest.h>

#include <cstring>

#include "gdiutils/gdufill.h"

namespace {

// Zeroes the whole record first, so that the fields a test does not set have known values.
FillRecord MakeFill(int type, int colours = 0) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, type);
  if (type == FILL_FOUNTAIN) FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, colours);
  return f;
}

// A fountain takes 52 bytes plus 16 per colour: 1 gives 68, and 101 gives 1668. Types outside the
// known ones take 4 bytes.
TEST(FillRecordTest, SizeOfEveryType) {
  struct Case {
    int type, colours, size;
  } cases[] = {
      {1, 0, 32}, {2, 0, 52}, {2, 1, 68}, {2, 101, 1668}, {6, 0, 18}, {7, 0, 64}, {8, 0, 64}, {9, 0, 48},
      {10, 0, 48}, {11, 0, 252}, {0, 0, 4}, {3, 0, 4}, {4, 0, 4}, {5, 0, 4}, {12, 0, 4}, {0xFFFF, 0, 4},
  };
  for (const Case& c : cases) {
    FillRecord f = MakeFill(c.type, c.colours);
    EXPECT_EQ(FillRecordSize(&f), c.size) << "type " << c.type << " colours " << c.colours;
  }
  // A null record reports the largest size, that of a fountain with 101 colours.
  EXPECT_EQ(FillRecordSize(nullptr), 1668);
}

TEST(FillRecordTest, ColourCountFromAFileIsClampedAndStored) {
  // A count past 101 or below 0 must not size a copy past the buffer.
  for (int stored : {102, 30000, -1, -32768}) {
    FillRecord src = MakeFill(FILL_FOUNTAIN, stored);
    // A negative count is sized as 0 colours (52 bytes), one above 101 as 101 (1668 bytes).
    int expect = stored < 0 ? 52 : 1668;
    EXPECT_EQ(FillRecordSize(&src), expect) << stored;
    FillRecord dst;
    std::memset(&dst, 0xAB, sizeof dst);
    FillRecordCopy(&dst, &src);
    // The copy holds the clamped count, so its size can be worked out again from the copy alone.
    EXPECT_EQ(FillGetI16(&dst, FOUNT_OFF_COLOURCOUNT), stored < 0 ? 0 : 101);
    EXPECT_EQ(FillRecordSize(&dst), expect);
  }
}

TEST(FillRecordTest, CopyTakesOnlyTheMeaningfulPart) {
  FillRecord src = MakeFill(FILL_UNIFORM);
  // Starts at 2 to leave the type intact; the values wrap past 255.
  for (int i = 2; i < kFillRecordMax; ++i) src.bytes[i] = static_cast<uint8_t>(i);
  FillRecord dst;
  std::memset(&dst, 0xEE, sizeof dst);
  FillRecordCopy(&dst, &src);
  EXPECT_EQ(0, std::memcmp(dst.bytes, src.bytes, 32));
  // The bytes after the 32 used ones are cleared, not left at 0xEE.
  for (int i = 32; i < kFillRecordMax; ++i) ASSERT_EQ(dst.bytes[i], 0) << i;
  FillRecordCopy(&dst, nullptr);
  EXPECT_EQ(FillType(&dst), FILL_NONE);
  EXPECT_EQ(FillRecordSize(&dst), 4);
}

// Values with unequal bytes reveal a wrong offset, width or byte order. The width 0x01020304, for
// example, must put 0x04 at byte 8 and 0x01 at byte 11.
TEST(OutlineRecordTest, StoredLayoutIs136BytesFieldByField) {
  OutlineRecord o;
  OutlineRecordSetNone(&o);
  o.flags = 0x24;
  o.capStyle = 1;
  o.joinStyle = 2;
  o.width = 0x01020304;
  o.nibStretch = -5;
  o.nibAngle = 45000000;
  o.penMatrix.m[0] = 1.0;
  o.colour.model = 5;
  o.colour.c[2] = 0x7F;
  o.dashCount = 2;
  o.dashes[0] = 3;
  o.dashes[1] = -1;
  o.startArrow = 7;
  o.endArrow = 0x80000001u;
  o.reserved84[3] = 0x55;
  // Four guard bytes behind the record catch a store that runs too far.
  uint8_t bytes[kOutlineRecordBytes + 4];
  std::memset(bytes, 0xCC, sizeof bytes);
  OutlineRecordStore(&o, bytes);
  EXPECT_EQ(bytes[kOutlineRecordBytes], 0xCC);  // nothing past 136 bytes
  EXPECT_EQ(bytes[0], 0x24);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[8], 0x04);
  EXPECT_EQ(bytes[11], 0x01);
  EXPECT_EQ(GduGetI16(bytes + 12), -5);
  EXPECT_EQ(GduGetI32(bytes + 16), 45000000);
  EXPECT_EQ(bytes[24 + 7], 0x3F);  // 1.0 little-endian: 00 .. 00 F0 3F
  EXPECT_EQ(GduGetI16(bytes + 72), 5);
  EXPECT_EQ(bytes[72 + 8 + 2], 0x7F);
  EXPECT_EQ(bytes[84 + 3], 0x55);
  EXPECT_EQ(GduGetU16(bytes + 100), 2);
  // Dashes are 16-bit values following the count at 100, so the second one is at 104.
  EXPECT_EQ(GduGetI16(bytes + 104), -1);
  EXPECT_EQ(GduGetI32(bytes + 124), 7);
  EXPECT_EQ(static_cast<uint32_t>(GduGetI32(bytes + 128)), 0x80000001u);
  OutlineRecord back;
  OutlineRecordLoad(&back, bytes);
  uint8_t again[kOutlineRecordBytes];
  OutlineRecordStore(&back, again);
  // Comparing all the bytes after a load and second store also covers fields not checked singly
  // above.
  EXPECT_EQ(0, std::memcmp(bytes, again, kOutlineRecordBytes));
}

}  // namespace
