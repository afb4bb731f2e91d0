/*
 * Checks how the preferences record is loaded, upgraded, queried and written back. The record is a
 * single 548-byte block with a version byte at 0 and little-endian words at fixed offsets; several
 * tests patch those words in a default file and load it again. The loaded record is shared state:
 * PrefsInit fills it, the getters and setters work on it, and PrefsDispose ends it before the next
 * load.
 */
#include "scene/prefs.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/byteorder.h"
#include "scene/dochooks.h"
#include "tests/scene/docs/docfixture.h"
#include "tests/support/testsupport.h"

namespace {

class PrefsTest : public doctest::ResourcedTest {
 protected:
  // The file name is set before any PrefsInit, so loading and saving stay inside the scratch
  // directory.
  void SetUp() override {
    ResourcedTest::SetUp();
    path_ = dir_.file("Kinra3D.prf");
    PrefsSetFileName(path_.c_str());
  }
  // Some tests have already disposed of the record, so PrefsDispose must accept a second call. The
  // file name is dropped only afterwards.
  void TearDown() override {
    PrefsDispose();
    PrefsSetFileName(nullptr);
    ResourcedTest::TearDown();
  }
  // Gives the bytes of a default record by loading with no file present, which writes one. It has
  // to run before the test puts its own file at the path, or it would return that instead. The
  // file stays on disk.
  std::string DefaultsFile() {
    OSErr status = 0;
    PrefsInit(&status);
    std::string bytes = testsupport::ReadFileBytes(path_);
    PrefsDispose();
    return bytes;
  }
  testsupport::ScratchDir dir_;
  std::string path_;
};

TEST_F(PrefsTest, MissingFileGivesDefaultsAndANewFile) {
  // Starts at a non-zero value, so the check proves that PrefsInit sets the status on success too.
  OSErr status = 1;
  PrefsInit(&status);
  EXPECT_EQ(status, 0);
  // The modes below follow from this value: its low byte 0x3B has 0x02 set and 0x04 clear, so
  // startup is 1, and 0x20 set with 0x40 and 0x80 clear, so tool release is 1.
  EXPECT_EQ(PrefsGetOptions(), 0x1CF83Bu);
  EXPECT_EQ(PrefsGetUndoLevels(), 4);
  EXPECT_EQ(PrefsGetLayout(), 1);
  EXPECT_EQ(PrefsGetLayoutVariant(), 1);
  EXPECT_EQ(PrefsGetLayout3Variant(), 1);
  EXPECT_EQ(PrefsGetEditOptionA(), 1);
  EXPECT_EQ(PrefsGetEditOptionC(), 1);
  EXPECT_EQ(PrefsGetStartupMode(), 1);
  EXPECT_EQ(PrefsGetToolReleaseMode(), 1);
  const std::string file = testsupport::ReadFileBytes(path_);
  ASSERT_EQ(file.size(), 548u);
  const uint8_t* b = (const uint8_t*)file.data();
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(LoadLE32(b + 4), 0x1CF83Bu);
  EXPECT_EQ(LoadLE32(b + 8), 1u);    // the Toolbox open
  EXPECT_EQ(LoadLE32(b + 112), 0u);  // the rollup closed
  EXPECT_EQ(LoadLE32(b + 368), 4u);
  EXPECT_EQ(LoadLE32(b + 336), 1u);
  // Without a document the render output block has the no-view rectangle
  // (top, left, bottom, right).
  EXPECT_EQ(LoadLE16(b + 384 + 4), 200u);
  // The sides are 16-bit values, so bottom is at +4 and right at +6 in the block.
  EXPECT_EQ(LoadLE16(b + 384 + 6), 200u);
}

TEST_F(PrefsTest, ShortFileIsReplacedByDefaults) {
  std::string bytes = DefaultsFile();
  // Marks the record with 9 undo levels. One missing byte makes the whole file count as unusable,
  // so the default 4 comes back and not the readable 9.
  StoreLE32(&bytes[368], 9);
  testsupport::WriteFileBytes(path_, bytes.substr(0, 547));
  OSErr status = 1;
  PrefsInit(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(PrefsGetUndoLevels(), 4);
  EXPECT_EQ(testsupport::ReadFileBytes(path_).size(), 548u);
}

TEST_F(PrefsTest, VersionOneRecordIsUpgradedAndWrittenAsVersionFour) {
  std::string bytes = DefaultsFile();
  bytes[0] = 1;
  StoreLE32(&bytes[4], 0x000003u);  // bit 0 and 1 set, 18 and 20 clear
  StoreLE32(&bytes[368], 7);
  testsupport::WriteFileBytes(path_, bytes);
  OSErr status = 1;
  PrefsInit(&status);
  EXPECT_EQ(status, 0);
  // The steps for version 1, one after the other: 0x3 gains bit 18 to become 0x40003, gains bit 20
  // to become 0x140003, then loses bit 0 to become 0x140002. Other fields, such as the 7 undo
  // levels, pass through unchanged.
  EXPECT_EQ(PrefsGetOptions(), 0x000002u | 0x40000u | 0x100000u);
  EXPECT_EQ(PrefsGetUndoLevels(), 7);
  EXPECT_EQ(PrefsWriteFile(), 0);
  const std::string back = testsupport::ReadFileBytes(path_);
  ASSERT_EQ(back.size(), 548u);
  EXPECT_EQ((uint8_t)back[0], 4);
  EXPECT_EQ(LoadLE32(back.data() + 4), 0x140002u);
}

// Upgrades add up from the stored version: version 2 turns 0x1 into 0x100001 and then 0x100000,
// while version 0 goes through every step and ends with bits 18 and 20.
TEST_F(PrefsTest, UpgradeStepsByVersion) {
  struct Case {
    uint8_t version;
    uint32_t in, out;
  } cases[] = {
      {2, 0x1u, 0x100000u},        // below 3: bit 20 set; below 4: bit 0 cleared
      {3, 0x1u, 0x0u},             // only bit 0 cleared
      {4, 0x1u, 0x1u},             // current: unchanged
      {0, 0x0u, 0x140000u},
  };
  const std::string base = DefaultsFile();
  for (const Case& c : cases) {
    std::string bytes = base;
    bytes[0] = (char)c.version;
    StoreLE32(&bytes[4], c.in);
    testsupport::WriteFileBytes(path_, bytes);
    OSErr status = 1;
    PrefsInit(&status);
    EXPECT_EQ(PrefsGetOptions(), c.out) << "version " << (int)c.version;
    // Ends this record so that the next round loads the newly patched file.
    PrefsDispose();
  }
}

// The words at 336 and 340 hold values outside their range, one too high and one negative, and
// each falls back to 1. The 3 at 332 is valid and stays, so one bad word does not reset its
// neighbours.
TEST_F(PrefsTest, OutOfRangeLayoutWordsReadAsOne) {
  std::string bytes = DefaultsFile();
  StoreLE32(&bytes[336], 7);
  StoreLE32(&bytes[340], (uint32_t)-1);
  StoreLE32(&bytes[332], 3);
  testsupport::WriteFileBytes(path_, bytes);
  OSErr status = 0;
  PrefsInit(&status);
  EXPECT_EQ(PrefsGetLayout(), 1);
  EXPECT_EQ(PrefsGetLayoutVariant(), 1);
  EXPECT_EQ(PrefsGetLayout3Variant(), 3);
}

TEST_F(PrefsTest, OptionGetters) {
  OSErr status = 0;
  PrefsInit(&status);
  // Bit 0x2 turns the startup choice on and 0x4 raises it from 1 to 2; 0x4 alone gives 0. Likewise
  // 0x20 turns the release choice on, 0x40 makes it 2 and 0x80 makes it 3, but both together give
  // 0.
  struct Case {
    uint32_t bits;
    int startup, release;
  } cases[] = {
      {0x0, 0, 0}, {0x2, 1, 0}, {0x6, 2, 0}, {0x4, 0, 0},
      {0x20, 0, 1}, {0x20 | 0x40, 0, 2}, {0x20 | 0x80, 0, 3}, {0x20 | 0xC0, 0, 0},
  };
  for (const Case& c : cases) {
    PrefsSetOptions(c.bits);
    EXPECT_EQ(PrefsGetStartupMode(), c.startup) << std::hex << c.bits;
    EXPECT_EQ(PrefsGetToolReleaseMode(), c.release) << std::hex << c.bits;
  }
  PrefsSetOptions(0x8000);
  // These getters answer whether a flag is off, so a set bit gives 0 and a clear one gives 1.
  EXPECT_EQ(PrefsGetFlag8000Off(), 0);
  EXPECT_EQ(PrefsGetFlag40000Off(), 1);
  EXPECT_EQ(PrefsGetFlag80000Off(), 1);
  EXPECT_EQ(PrefsGetViewFlag14Off(), 0);
}

TEST_F(PrefsTest, ToolWindowsSavedAndReopened) {
  static int rollupShown = 0, timelineShown = 0;
  static int32_t rollupLeft = 0, rollupTop = 0, rollupId = 0;
  rollupShown = timelineShown = 0;
  DocHooks hooks = {};
  // Reports just the rollup and the timeline as visible. The same rectangle goes to every window:
  // left 30, top 40, right 230, bottom 340.
  hooks.toolWindowState = [](int32_t which, int32_t* visible, RECT* r) -> int32_t {
    *visible = (which == kToolWinRollup || which == kToolWinTimeLine) ? 1 : 0;
    *r = RECT{30, 40, 230, 340};
    return 0;
  };
  hooks.showRollup = [](int32_t id, int32_t left, int32_t top) -> int32_t {
    ++rollupShown;
    rollupId = id;
    rollupLeft = left;
    rollupTop = top;
    return 1;
  };
  hooks.showTimeLine = []() -> int32_t {
    ++timelineShown;
    return 0;
  };
  DocSetHooks(&hooks);
  OSErr status = 0;
  PrefsInit(&status);
  PrefsSaveToolWindows(&status);
  EXPECT_EQ(status, 0);
  uint8_t place[kPrefsPlaceSize];
  PrefsGetToolboxPlace(place);
  // The hook reported the Toolbox as hidden, so saving clears its open bit, which a default record
  // has set.
  EXPECT_EQ(LoadLE32(place) & 1u, 0u);
  PrefsGetRollupPlace(place);
  // A place record starts with the open word, followed by left, top, right and bottom in four
  // bytes each.
  EXPECT_EQ(LoadLE32(place), 1u);
  EXPECT_EQ(LoadLE32(place + 4), 30u);
  EXPECT_EQ(LoadLE32(place + 8), 40u);
  EXPECT_EQ(LoadLE32(place + 12), 230u);  // a floating group's right and bottom
  EXPECT_EQ(LoadLE32(place + 16), 340u);
  // Reopening goes by the saved record: both visible windows are shown once, and the rollup gets
  // its saved left and top. It runs because bit 0 is set in the default options.
  EXPECT_EQ(PrefsReopenToolWindows(), 0);
  EXPECT_EQ(rollupShown, 1);
  EXPECT_EQ(rollupId, 261);
  EXPECT_EQ(rollupLeft, 30);
  EXPECT_EQ(rollupTop, 40);
  EXPECT_EQ(timelineShown, 1);
  // Bit 0 clear: nothing is reopened.
  PrefsSetOptions(PrefsGetOptions() & ~1u);
  EXPECT_EQ(PrefsReopenToolWindows(), 0);
  EXPECT_EQ(rollupShown, 1);
}

}  // namespace

namespace {

// Gives the permission bits without the file type. If the file cannot be examined the result is
// 07777, which equals none of the modes tested, so a missing file fails the comparison.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The preferences written again keep the file's modes; a read-only file
// is left as it was and the write says it failed.
TEST_F(PrefsTest, AWriteKeepsTheFilesModesAndLeavesAReadOnlyOne) {
  OSErr status = 1;
  PrefsInit(&status);
  ASSERT_EQ(status, 0);
  const std::string before = testsupport::ReadFileBytes(path_);
  for (mode_t mode : {0600, 0640, 0644}) {
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    EXPECT_EQ(PrefsWriteFile(), 0) << std::oct << mode;
    EXPECT_EQ(ModeOf(path_), mode);
  }
  // With the write permission gone the write must fail, and mode and contents must stay the same.
  // An implementation that swapped in a new file would get past the mode, so both are checked.
  for (mode_t mode : {0444, 0400}) {
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    EXPECT_NE(PrefsWriteFile(), 0) << std::oct << mode;
    EXPECT_EQ(ModeOf(path_), mode);
    EXPECT_TRUE(testsupport::ReadFileBytes(path_) == before);
  }
  // After the good and the failed writes alike, no file with the ".new" ending may remain beside
  // the preferences.
  EXPECT_NE(::access((path_ + ".new").c_str(), F_OK), 0);
  ::chmod(path_.c_str(), 0644);
}

}  // namespace
