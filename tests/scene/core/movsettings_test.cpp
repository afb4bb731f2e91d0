/*
 * Checks the movie settings both as live values and as stored bytes, and the way a new key can
 * push the end time outwards. The live settings are shared state reached through MovGetSettings
 * and MovPutSettings, so the fixture puts the defaults back before each test. The resource module
 * is set before the defaults are taken, because some of them come from its texts.
 */
#include "scene/movsettings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/edit/edithooks.h"
#include "app/edit/notify.h"
#include "engine/keys.h"
#include "mac/resources.h"
#include "platform/base/byteorder.h"
#include "platform/resource/libloader.h"
#include "scene/playsync.h"
#include "tests/support/testsupport.h"

namespace {

class MovieSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
    MovieSettings d;
    MovSettingsDefaults(&d);
    MovPutSettings(&d);
  }
  void TearDown() override {
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(MovieSettingsTest, DefaultsInTheirStoredPlaces) {
  MovieSettings m;
  MovGetSettings(&m);
  uint8_t b[kMovieSettingsStoredSize];
  MovWriteSettings(&m, b);
  // option word: reserved 3, quality 4, range 3, flag B 0 (text 61450), output 4
  EXPECT_EQ(LoadLE32(b + 4), 3u | (4u << 16) | (3u << 19) | (4u << 24));
  EXPECT_EQ(b[24], 0x20);  // "rle " stored with its first character high
  EXPECT_EQ(b[27], 0x72);
  EXPECT_EQ(LoadLE32(b + 32), 768u);
  EXPECT_EQ(LoadLE16(b + 36), 24);
  EXPECT_EQ(LoadLE16(b + 42), 30);  // text 61446
  EXPECT_FLOAT_EQ(LoadLEFloat(b + 44), 0.5f);
  EXPECT_FLOAT_EQ(LoadLEFloat(b + 20), 0);
}

TEST_F(MovieSettingsTest, EachSetterChangesOnlyItsOwnBits) {
  struct Case {
    void (*set)(int32_t);
    int32_t (*get)();
    int32_t value;
    uint32_t mask;
  };
  const Case cases[] = {{MovSetQualityCode, MovGetQualityCode, 6, 7u << 16},
                        {MovSetRangeMode, MovGetRangeMode, 1, 7u << 19},
                        {MovSetFlagA, MovGetFlagA, 1, 1u << 22},
                        {MovSetFlagB, MovGetFlagB, 1, 1u << 23},
                        {MovSetOutputKind, MovGetOutputKind, 0xAB, 0xFFu << 24}};
  for (const Case& c : cases) {
    // Starting from all zeros shows stray bits that get set, starting from all ones shows stray
    // bits that get cleared.
    for (uint32_t start : {0u, 0xFFFFFFFFu}) {
      MovieSettings m;
      MovGetSettings(&m);
      m.options = start;
      MovPutSettings(&m);
      c.set(c.value);
      EXPECT_EQ(c.get(), c.value);
      c.set(0xFFFF);  // only the field's width is kept
      // The mask shifted down to bit 0 is the largest value the field holds: 7 for the quality
      // code, 0xFF for the output kind.
      EXPECT_EQ((uint32_t)c.get(), c.mask >> __builtin_ctz(c.mask));
      c.set(c.value);
      MovGetSettings(&m);
      EXPECT_EQ(m.options & ~c.mask, start & ~c.mask) << std::hex << c.mask;
    }
  }
}

TEST_F(MovieSettingsTest, StoredRecordRoundTrips) {
  uint8_t b[kMovieSettingsStoredSize];
  // Since 7 is odd, the bytes do not repeat within 256 places, so a swapped or lost field changes
  // the comparison.
  for (int i = 0; i < kMovieSettingsStoredSize; ++i) b[i] = (uint8_t)(i * 7 + 1);
  MovieSettings m;
  ASSERT_EQ(MovReadSettings(&m, b, sizeof b), 0);
  uint8_t again[kMovieSettingsStoredSize];
  MovWriteSettings(&m, again);
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
  // One byte short of the stored size is refused.
  EXPECT_EQ(MovReadSettings(&m, b, sizeof b - 1), 0x10000);
  // The same record as 14 words, 56 bytes in all. Loading them as little-endian keeps the values
  // the same on any host.
  uint32_t words[14];
  for (int i = 0; i < 14; ++i) words[i] = LoadLE32(b + 4 * i);
  MovSetSettings(words);
  MovieSettings got;
  MovGetSettings(&got);
  MovWriteSettings(&got, again);
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
}

// The value -1 stands for "no notification yet", as no key here has a negative time.
float gNotifiedTime = -1;
int32_t EndMoved(int16_t, void* data) {
  gNotifiedTime = *(float*)data;
  return 0;
}

TEST_F(MovieSettingsTest, KeyBeyondTheEndMovesTheEndTimeAndNotifies) {
  ASSERT_EQ(NtfInit(), 0);
  EditInstallSceneHooks();
  ScnInstallSceneHooks();
  ASSERT_EQ(NtfAddListener(29, EndMoved), 0);
  MovSetEndTime(1.0f);
  AnimKey k = EngNewKey();
  ASSERT_NE(k, nullptr);
  (*k)->time = 2.5f;
  // Linking compares the key's time with the end: 2.5 is past 1.0, so the end moves and the
  // listener gets the new time.
  EngLinkKey(k, nullptr, nullptr);
  EXPECT_FLOAT_EQ(MovGetEndTime(), 2.5f);
  EXPECT_FLOAT_EQ(gNotifiedTime, 2.5f);
  gNotifiedTime = -1;
  (*k)->time = 2.0f;  // within the end: nothing moves
  EngLinkKey(k, nullptr, nullptr);
  EXPECT_FLOAT_EQ(MovGetEndTime(), 2.5f);
  EXPECT_FLOAT_EQ(gNotifiedTime, -1);
  EngFreeKeyList(&k);
  // The hooks are global and the fixture does not reset them, so they are taken out here, before
  // the notifier shuts down.
  gEngSceneHooks.getEndTime = nullptr;
  gEngSceneHooks.setEndTime = nullptr;
  gEngSceneHooks.broadcast = nullptr;
  EXPECT_EQ(NtfExit(), 0);
}

}  // namespace
