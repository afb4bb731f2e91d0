#include <gtest/gtest.h>

#include <cstdarg>

#include "bmx/bmxdevice.h"
#include "bmx/bmxstats.h"
#include "tests/bmx/bmxrecorder.h"
#include "tests/bmx/bmxtestutil.h"
#include "udxutils/udxhandle.h"

TEST(BmxSample, EveryVariantWritesACompleteFile) {
  BmxRegisterDevice();
  for (bool is32 : {false, true}) {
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
      EXPECT_EQ(BmxTestU32(b, 4, big) + 8, b.size());
      auto chunks = BmxTestChunks(b);
      EXPECT_EQ(BmxTestCount(chunks, "page"), 2);
      EXPECT_EQ(BmxTestCount(chunks, "ixlr"), 2);
      EXPECT_EQ(BmxTestCount(chunks, "rotl"), 1);
      EXPECT_EQ(BmxTestCount(chunks, "rpen"), 1);
      const BmxTestChunk* xtnt = BmxTestFind(chunks, "xtnt");
      ASSERT_NE(xtnt, nullptr);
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
  UdxBmxDevice* device = dynamic_cast<UdxBmxDevice*>(d->FindLast());
  ASSERT_NE(device, nullptr);
  BudiStatistics* stats = device->Writer()->Statistics();
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->InstructionCount(BMX_BEGIN_TEXT_OBJECT), 1);
  EXPECT_EQ(stats->InstructionCount(BMX_END_TEXT_OBJECT), 1);
  EXPECT_GE(stats->InstructionCount(BMX_DRAW_CHARS), 1);
  EXPECT_EQ(UdxDestroyDevice(d), 0);
}
