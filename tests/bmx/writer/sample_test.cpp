/*
 * Runs the BMX device from creation to destruction and checks the finished file or the instruction
 * counts. The usual path is to register the device, create it over a stream with options, draw
 * through the handle and destroy it. File contents are examined after UdxDestroyDevice, while
 * statistics are read before it, because they are reached through the live device. BmxDrawSample
 * supplies a shared drawing whose pages and calls fix the expected numbers; one test sends it to a
 * BmxRecorder instead.
 */
#include <gtest/gtest.h>

#include <cstdarg>

#include "bmx/bmxdevice.h"
#include "bmx/bmxstats.h"
#include "tests/bmx/bmxrecorder.h"
#include "tests/bmx/bmxtestutil.h"
#include "platform/kernel/globalmem.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxstream.h"

TEST(BmxSample, EveryVariantWritesACompleteFile) {
  BmxRegisterDevice();
  for (bool is32 : {false, true}) {
    // An os tag of 4 gives a big-endian file and 2 a little-endian one, so the loops cover four
    // combinations.
    for (int32_t os : {2, 4}) {
      BmxVectorFile file;
      ByteStream stream = BmxVectorStream(&file);
      BmxWriterOptions options{};
      options.is32 = is32;
      options.osTag = os;
      options.comment = "a comment";
      options.extent = RECT{-25400, 25400, 25400, -25400};
      UdxBmxParams params{&stream, nullptr, &options};
      UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
      ASSERT_NE(d, nullptr);
      BmxDrawSample(d);
      ASSERT_EQ(UdxDestroyDevice(d), 0) << is32 << " " << os;
      bool big = os == 4;
      const auto& b = file.bytes;
      // The RIFF size at offset 4 leaves out its own 8 bytes of tag and size.
      EXPECT_EQ(BmxTestU32(b, 4, big) + 8, b.size());
      auto chunks = BmxTestChunks(b);
      EXPECT_EQ(BmxTestCount(chunks, "page"), 2);
      // The sample begins a layer only once, but two ixlr chunks are expected, as many as there
      // are pages.
      EXPECT_EQ(BmxTestCount(chunks, "ixlr"), 2);
      EXPECT_EQ(BmxTestCount(chunks, "rotl"), 1);
      EXPECT_EQ(BmxTestCount(chunks, "rpen"), 1);
      const BmxTestChunk* xtnt = BmxTestFind(chunks, "xtnt");
      ASSERT_NE(xtnt, nullptr);
      // The extent is read as 32 bits in both forms, but a 16-bit file still scales it: -25400 /
      // 254 = -100.
      EXPECT_EQ((int32_t)BmxTestU32(b, xtnt->offset + 8, big), is32 ? -25400 : -100);
      const BmxTestChunk* ixpg = BmxTestFind(chunks, "ixpg");
      ASSERT_NE(ixpg, nullptr);
      EXPECT_EQ(BmxTestU16(b, ixpg->offset + 8, big), 2);
      // Two pages of objects were counted into the header.
      EXPECT_GT(BmxTestU32(b, 20 + 112, big), 10u);
    }
  }
}

TEST(BmxSample, TheRecorderSeesTheSample) {
  BmxRecorder r;
  BmxDrawSample(&r);
  // Stops the test before the indexing below if the recorder caught too little.
  ASSERT_GE(r.lines.size(), 20u);
  EXPECT_EQ(r.lines.front(), "BeginPage");
  EXPECT_EQ(r.lines[1], "BeginLayer Layer 1");
  EXPECT_EQ(r.lines.back(), "EndPage");
}

TEST(BmxSample, DrawStringIsRecordedAsTextObjectCalls) {
  BmxRegisterDevice();
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxWriterOptions options{};
  options.is32 = 1;
  options.statistics = 1;
  UdxBmxParams params{&stream, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
  ASSERT_NE(d, nullptr);
  const POINT pos[3] = {{0, 0}, {100, 0}, {200, 0}};
  RECT bounds{0, 100, 300, 0};
  EXPECT_EQ(d->DrawString(nullptr, 0, 0, 2540, 0, nullptr, pos, "abc", 3, &bounds), 0);
  // The handle's last element is expected to be the BMX device; the cast gives null for another
  // type, and the assertion then ends the test before the writer is used.
  UdxBmxDevice* device = dynamic_cast<UdxBmxDevice*>(d->FindLast());
  ASSERT_NE(device, nullptr);
  BudiStatistics* stats = device->Writer()->Statistics();
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->InstructionCount(BMX_BEGIN_TEXT_OBJECT), 1);
  EXPECT_EQ(stats->InstructionCount(BMX_END_TEXT_OBJECT), 1);
  // The text object must open and close exactly once, but the characters may be split over several
  // instructions.
  EXPECT_GE(stats->InstructionCount(BMX_DRAW_CHARS), 1);
  EXPECT_EQ(UdxDestroyDevice(d), 0);
}

TEST(BmxSample, WritesIntoAMemoryByteStream) {
  BmxRegisterDevice();
  ByteStream s;
  ASSERT_TRUE(ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, 0, &s));
  BmxWriterOptions options{};
  options.is32 = 1;
  UdxBmxParams params{&s, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
  ASSERT_NE(d, nullptr);
  BmxDrawSample(d);
  ASSERT_EQ(UdxDestroyDevice(d), 0);
  // Closing returns null on success and leaves the memory block with the caller, who locks, reads
  // and finally frees it.
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(s.memory));
  ASSERT_NE(p, nullptr);
  std::vector<uint8_t> head(p, p + 12);
  uint32_t size = BmxTestU32(head, 4);
  EXPECT_EQ(BmxTestTag(head, 0), "RIFF");
  EXPECT_EQ(BmxTestTag(head, 8), "BMX1");
  // The block may be larger than the file, so only size + 8 bytes are copied for the chunk walk;
  // spare bytes at the end would otherwise be parsed as chunks.
  EXPECT_LE(size + 8, GlobalSize(s.memory));
  std::vector<uint8_t> all(p, p + size + 8);
  auto chunks = BmxTestChunks(all);
  EXPECT_EQ(BmxTestCount(chunks, "page"), 2);
  // The lock is released before the block is freed; the checks above work on copies, so p isn't
  // needed any more.
  GlobalUnlock(s.memory);
  GlobalFree(s.memory);
}

TEST(BmxSample, EveryKindOfTheSampleReachesTheWriter) {
  BmxRegisterDevice();
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxWriterOptions options{};
  options.statistics = 1;
  UdxBmxParams params{&stream, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
  ASSERT_NE(d, nullptr);
  BmxDrawSample(d);
  UdxBmxDevice* device = dynamic_cast<UdxBmxDevice*>(d->FindLast());
  ASSERT_NE(device, nullptr);
  BudiStatistics* stats = device->Writer()->Statistics();
  ASSERT_NE(stats, nullptr);
  // These are exact counts for BmxDrawSample, so a change to the sample has to be matched here.
  // Adds and removes need not balance: four clipping regions are added, one is removed singly and
  // one clear is issued.
  struct { int32_t code, count; } want[] = {
      {BMX_BEGIN_PAGE, 2},       {BMX_END_PAGE, 2},         {BMX_BEGIN_LAYER, 1},
      {BMX_END_LAYER, 1},        {BMX_BEGIN_GROUP, 1},      {BMX_END_GROUP, 1},
      {BMX_POLY_CURVE, 3},       {BMX_RECTANGLE, 1},        {BMX_ELLIPSE, 1},
      {BMX_ADD_CLIPPING_REGION, 4}, {BMX_REMOVE_LAST_CLIPPING_REGION, 1}, {BMX_CLEAR_CLIPPING, 1},
      {BMX_PUSH_TINT, 1},        {BMX_POP_TINT, 1},         {BMX_ADD_GLOBAL_TRANSFO, 1},
      {BMX_RESTORE_LAST_GLOBAL_TRANSFO, 1}, {BMX_PUSH_MAPPING_MODE, 1}, {BMX_POP_MAPPING_MODE, 1},
      {BMX_COMMENT, 1},          {BMX_SET_CHAR_STYLE, 1},   {BMX_DRAW_CHARS, 1},
      {BMX_SIMPLE_WIDE_TEXT, 1}};
  // The counters belong to the device's writer, so they are read before the device is destroyed.
  for (auto w : want) EXPECT_EQ(stats->InstructionCount(w.code), w.count) << BudiInstructionName(w.code);
  EXPECT_EQ(UdxDestroyDevice(d), 0);
}
