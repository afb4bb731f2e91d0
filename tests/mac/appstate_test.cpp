/*
 * Checks the state the application shares: two words of flags, a registry that gives objects small
 * indices, and the default folder, along with a clamp and the inert calls that only return fixed
 * answers. The flags and the folder live outside the tests, so each test forces a known value
 * first or puts the old one back at the end. The registry tests run between an init and a free
 * done by their fixture, and limit allocations to make growth fail.
 */
#include "mac/appstate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mac/inert.h"
#include "mac/memory.h"
#include "tests/support/testsupport.h"

namespace {

TEST(ModeFlagsTest, StartValueHasOnlyMarkBlinkAndAppActive) {
  // Every bit is set first, which proves that the init overwrites the word instead of adding its
  // two bits to it.
  TbSetModeFlags(0xFFFFFFFFu, 1);
  TbInitModeFlags();
  for (int bit = 0; bit < 32; ++bit) {
    uint32_t mask = 1u << bit;
    bool expected = mask == MODE_MARK_BLINK || mask == MODE_APP_ACTIVE;
    EXPECT_EQ(TbTestModeFlags(mask), expected ? 1 : 0) << "bit " << bit;
  }
}

TEST(ModeFlagsTest, SetClearAndTestAllGivenBits) {
  TbInitModeFlags();
  TbSetModeFlags(MODE_STOP_REQUEST, 1);
  // The call returns the whole word after the change, not the previous one.
  EXPECT_EQ(TbSetModeFlags(MODE_STOP_REQUEST, 1), MODE_START | MODE_STOP_REQUEST);
  EXPECT_EQ(TbSetModeFlags(MODE_STOP_REQUEST, 0), MODE_START);
  EXPECT_EQ(TbTestModeFlags(MODE_STOP_REQUEST), 0) << "setting twice does not count";

  // 0x408 is the two start bits together. Clearing one of them makes the test fail although the
  // other is still set.
  EXPECT_EQ(TbTestModeFlags(0x408), 1);
  TbSetModeFlags(MODE_APP_ACTIVE, 0);
  EXPECT_EQ(TbTestModeFlags(0x408), 0) << "every given bit must be set";
  EXPECT_EQ(TbTestModeFlags(MODE_MARK_BLINK), 1);
  TbInitModeFlags();
}

TEST(EnvFlagsTest, MovieBitStaysOnceSet) {
  // Clears the whole word, so the result does not depend on which tests ran before; the last line
  // does the same for those that follow.
  TbSetEnvFlags(0xFFFFFFFFu, 0);
  EXPECT_EQ(TbTestEnvFlags(ENV_MOVIES), 0);
  EXPECT_EQ(TbSetEnvFlags(ENV_MOVIES, 1), ENV_MOVIES);
  EXPECT_EQ(TbTestEnvFlags(ENV_MOVIES), 1);
  EXPECT_EQ(TbTestEnvFlags(ENV_MOVIES | 8), 0);
  TbSetEnvFlags(0xFFFFFFFFu, 0);
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TbInitObjectRegistry(), noErr); }
  void TearDown() override {
    // Lifts the limit even if a test stopped while it was in force, so later tests can allocate.
    TbLimitAllocations(-1);
    TbFreeObjectRegistry();
  }
  // Only the addresses matter; the registry tells objects apart by pointer.
  int docs_[40] = {};
};

TEST_F(RegistryTest, IndicesStartAtThreeAndFreedSlotsAreReusedLowestFirst) {
  EXPECT_EQ(TbRegisterObject(&docs_[0]), 3);
  EXPECT_EQ(TbRegisterObject(&docs_[1]), 4);
  EXPECT_EQ(TbRegisterObject(&docs_[2]), 5) << "the third object grows the registry";
  EXPECT_EQ(TbRegisterObject(&docs_[1]), 4) << "the same object keeps its index";
  EXPECT_EQ(TbLookupObject(5), &docs_[2]);

  TbUnregisterObject(4);
  EXPECT_EQ(TbLookupObject(4), nullptr);
  EXPECT_EQ(TbRegisterObject(&docs_[3]), 4);
  EXPECT_EQ(TbLookupObject(4), &docs_[3]);
  EXPECT_EQ(TbLookupObject(3), &docs_[0]);
}

TEST_F(RegistryTest, ReservedAndUnknownIndicesLookUpAsNull) {
  TbRegisterObject(&docs_[0]);
  // Index 0 means no object, 1 and 2 are never handed out, 4 is the next one still free, and the
  // rest lie outside the registry.
  for (int16_t index : {0, 1, 2, 4, 100, -1, 32767}) EXPECT_EQ(TbLookupObject(index), nullptr) << index;
  EXPECT_EQ(TbShopRegistryIndex(), 1);
  // The same 0 answers a null object and a registry that cannot grow, so callers must check for it
  // before using the index.
  EXPECT_EQ(TbRegisterObject(nullptr), 0);
}

TEST_F(RegistryTest, UnregisteringTheCurrentIndexClearsIt) {
  int16_t a = TbRegisterObject(&docs_[0]);
  int16_t b = TbRegisterObject(&docs_[1]);
  TbSetCurrentRegistryIndex(b);
  // Removing another object must not disturb the current index; only removing the current one
  // resets it to 0.
  TbUnregisterObject(a);
  EXPECT_EQ(TbGetCurrentRegistryIndex(), b);
  TbUnregisterObject(b);
  EXPECT_EQ(TbGetCurrentRegistryIndex(), 0);
}

TEST_F(RegistryTest, RegistryThatCannotGrowRefusesAndKeepsItsEntries) {
  // Eight objects take indices 3 to 10 and fill the registry, so the ninth needs an allocation,
  // which the limit of 0 then refuses.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(TbRegisterObject(&docs_[i]), 3 + i);
  TbLimitAllocations(0);
  EXPECT_EQ(TbRegisterObject(&docs_[8]), 0);
  EXPECT_EQ(TbRegisterObject(&docs_[5]), 8) << "finding a registered object needs no growth";
  TbLimitAllocations(-1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(TbLookupObject((int16_t)(3 + i)), &docs_[i]);
  // Index 11 is 3 + 8: the refused attempt used up no index.
  EXPECT_EQ(TbRegisterObject(&docs_[8]), 11);
  for (int i = 9; i < 40; ++i) EXPECT_EQ(TbRegisterObject(&docs_[i]), 3 + i);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(TbLookupObject((int16_t)(3 + i)), &docs_[i]);
}

TEST(DefaultFolderTest, CopiedWholeInAndOut) {
  FileSpec saved;
  // Kept so that the shared folder can be put back at the end.
  TbGetDefaultFolder(&saved);
  FileSpec location = {};
  location.volume = 7;
  location.folderId = 42;
  // A Pascal string: the length byte 5 and then five characters, hence six bytes.
  std::memcpy(location.name, "\x05Props", 6);
  location.fullPath = "/tmp/Props";
  TbSetDefaultFolder(&location);
  location.name[1] = 'X';  // the stored copy is the layer's own
  FileSpec out = {};
  TbGetDefaultFolder(&out);
  EXPECT_EQ(out.volume, 7);
  EXPECT_EQ(out.folderId, 42);
  EXPECT_EQ(std::memcmp(out.name, "\x05Props", 6), 0);
  EXPECT_STREQ(out.fullPath, "/tmp/Props");
  TbSetDefaultFolder(&saved);
}

TEST(KindTest, ClampKind3) {
  struct Case {
    // Everything outside 0 to 2 becomes 3, negative values too, so -1 does not clamp to 0.
    int32_t in, out;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {-1, 3}, {1000, 3}};
  for (const Case& c : cases) EXPECT_EQ(TbClampKind3(c.in), c.out) << c.in;
}

// The inert Toolbox calls whose answers steer their callers.
TEST(InertCallsTest, QueriesAnswerNothingFound) {
  // The outputs start non-zero here and below, to show that the calls write zeros and do not just
  // leave them alone.
  int32_t response = 1234;
  EXPECT_EQ(Gestalt(FourCC("sysv"), &response), noErr);
  EXPECT_EQ(response, 0) << "version tests of 1792 or more fail";
  int16_t volume = 5;
  int32_t folder = 6;
  EXPECT_EQ(FindFolder(-1, FourCC("pref"), 1, &volume, &folder), noErr);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(folder, 0);
  EXPECT_EQ(GetResource(FourCC("CURS"), 128), nullptr);
  EXPECT_EQ(FrontWindow(), nullptr);
  EXPECT_EQ(TbConfirmStub(1), 1);
  EXPECT_EQ(TbConfirmSaveStub(nullptr), 0);
  EXPECT_EQ(TbFileNotFoundStub(nullptr), fnfErr);
  EXPECT_EQ(GetDblTime(), 200);
  EXPECT_EQ(TbObjectMenuId(), 10);
  uint16_t flags = 0x1234;
  EXPECT_EQ(TbClearCatFlag(&flags), noErr);
  EXPECT_EQ(flags, 0);
}

TEST(InertCallsTest, FSDeleteLeavesTheFileInPlace) {
  testsupport::ScratchDir dir;
  std::string path = dir.file("keep.dat");
  testsupport::WriteFileBytes(path, "data");
  Str255 name;
  // The length must fit in one byte, so the scratch path may have at most 255 characters.
  name[0] = (unsigned char)path.size();
  std::memcpy(name + 1, path.data(), path.size());
  // The call reports success without deleting, so noErr does not tell a caller that the file is
  // gone.
  EXPECT_EQ(FSDelete(name, 0), noErr);
  EXPECT_EQ(testsupport::ReadFileBytes(path), "data");
}

}  // namespace
