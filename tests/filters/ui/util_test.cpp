// The filter dialogs' helpers: path shortening, numbers, the bounded
// search, the grey test, the file types' extensions, the byte estimates and
// the recent-folder list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/ui/fltdlg.h"
#include "platform/kernel/profile.h"
#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

// The 300-byte block is longer than each path passed here, so only the width can change the
// result.
std::string Shorten(const char* path, size_t width) {
  char out[300];
  FltShortenPath(path, out, sizeof out, width);
  return out;
}

// A shortened path may fill the width exactly: at 19, "C:\A\...\D\file.txt" has 19 characters and
// keeps D. The width is a goal and not a hard limit, since the root, the dots and the file name
// stay: at 12, "C:\...\file.txt" still takes 15.
TEST(FltShortenPath, KeepsShortPathsAndDropsMiddleFolders) {
  struct {
    const char* path;
    size_t width;
    const char* expected;
  } cases[] = {
      {"C:\\A\\B\\file.txt", 40, "C:\\A\\B\\file.txt"},  // no longer than the width
      {"C:\\averyveryverylongname.txt", 10, "C:\\averyveryverylongname.txt"},  // a single backslash
      {"C:\\A\\BB\\C\\D\\file.txt", 19, "C:\\A\\...\\D\\file.txt"},
      {"C:\\A\\B\\C\\D\\file.txt", 17, "C:\\A\\...\\file.txt"},
      {"C:\\A\\B\\C\\D\\file.txt", 12, "C:\\...\\file.txt"},
      {"C:\\A\\B\\file.txt", 10, "C:\\...\\file.txt"},
      {"C:\\A\\Bfile.txt", 8, "C:\\...\\Bfile.txt"},  // nothing after the second backslash to keep
      {"/home/a/b/c/file.txt", 30, "/home/a/b/c/file.txt"},
      {"/home/a/b/c/file.txt", 18, "/home/.../file.txt"},
      {"/home/a/b/c/file.txt", 12, "/.../file.txt"},  // the root of a '/' path is empty
      {"/file.txt", 3, "/file.txt"},
      {"C:\\A/B\\C/file.txt", 12, "C:/.../file.txt"},  // both separate
  };
  for (const auto& c : cases) EXPECT_EQ(Shorten(c.path, c.width), c.expected) << c.path << " " << c.width;
}

TEST(FltShortenPath, CutsAtTheOutputBlock) {
  char out[8];
  // Width 100 rules out shortening, so the block alone cuts: 8 bytes hold 7 characters and the
  // terminator.
  FltShortenPath("C:\\folder\\file.txt", out, sizeof out, 100);
  EXPECT_STREQ(out, "C:\\fold");
}

// The values sit on both sides of the first comma (999 and 1000), include full leading groups,
// where no comma may come first, and end at the largest 32-bit number.
TEST(FltFormatThousands, PutsCommasBetweenGroups) {
  struct {
    uint32_t n;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {307200, "307,200"},
               {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"}};
  for (const auto& c : cases) {
    char out[32];
    FltFormatThousands(c.n, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(FltFindInBuffer, NeverReadsPastTheLength) {
  // A block of exactly the length: the address sanitizer sees any read past it.
  const char bytes[] = {'a', 'b', 'c', 'X', 'Y'};
  std::vector<uint8_t> block(bytes, bytes + sizeof bytes);
  EXPECT_EQ(FltFindInBuffer(block.data(), "cX", block.size()), block.data() + 2);
  EXPECT_EQ(FltFindInBuffer(block.data(), "XY", block.size()), block.data() + 3);
  // The match at offset 3 covers X and Y, but Z would lie past the end, so a partial match at the
  // tail has to fail.
  EXPECT_EQ(FltFindInBuffer(block.data(), "XYZ", block.size()), nullptr);
  EXPECT_EQ(FltFindInBuffer(block.data(), "q", block.size()), nullptr);
  EXPECT_EQ(FltFindInBuffer(block.data(), "abcXYZ", block.size()), nullptr);  // longer than the length
  EXPECT_EQ(FltFindInBuffer(block.data(), "Y", 4), nullptr);                 // only the first four bytes
}

TEST(FltIsGreyRamp, WantsAllEntriesEqualToTheirIndex) {
  std::vector<uint8_t> palette(256 * 3);
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = (uint8_t)i;
  FltRequest r = {};
  r.palette = palette.data();
  r.paletteCount = 256;
  EXPECT_EQ(FltIsGreyRamp(&r), 1);
  // All 255 entries counted still equal their index; the count alone makes the answer 0.
  r.paletteCount = 255;
  EXPECT_EQ(FltIsGreyRamp(&r), 0);
  r.paletteCount = 256;
  // Changes one byte of entry 7, giving 7, 7, 8, so a check of the first component alone would
  // miss it.
  palette[3 * 7 + 2] = 8;
  EXPECT_EQ(FltIsGreyRamp(&r), 0);
  // The count is still 256 here, so the null pointer itself has to be refused.
  r.palette = nullptr;
  EXPECT_EQ(FltIsGreyRamp(&r), 0);
}

// Type i has its description at string 2i and its pattern at 2i + 1. The last written \0 and the
// literal's own terminator form the empty string that ends the list.
const char kPairs[] = "Bitmap\0*.BMP;*.DIB\0Artwork\0*.AI;*.EPS\0Picture\0*.JPEG\0Any\0*.*\0";

TEST(FltTypeExtension, TakesUpToThreeCharactersOfThePatternInLowerCase) {
  const char* expected[] = {".bmp", ".ai", ".jpe", ""};
  for (int i = 0; i < 4; ++i) {
    // The caller owns the returned string and releases it with free, even when it is empty, as for
    // "*.*".
    char* ext = FltTypeExtension(kPairs, i);
    ASSERT_NE(ext, nullptr);
    EXPECT_STREQ(ext, expected[i]) << i;
    std::free(ext);
  }
  // Unlike FltTypeExtension, this gives everything after the first "*.", with the case and the
  // later patterns kept.
  EXPECT_STREQ(FltDefaultExtension(kPairs, 1), "AI;*.EPS");
  EXPECT_STREQ(FltTypeDescription(kPairs, 2), "Picture");
  // Four pairs have indexes 0 to 3, so 4 runs into the end of the list and gives null.
  EXPECT_EQ(FltTypeDescription(kPairs, 4), nullptr);
}

TEST(FltReplaceExtension, CutsAtTheFirstPeriodOrAppends) {
  struct {
    const char* name;
    const char* ext;
    const char* expected;
  } cases[] = {{"picture.bmp", ".AI", "picture.AI"}, {"picture", ".AI", "picture.AI"},
               {"a.b.c", ".BMP", "a.BMP"}, {"", ".BMP", ".BMP"}};
  for (const auto& c : cases) {
    char name[260];
    std::strcpy(name, c.name);
    FltReplaceExtension(name, sizeof name, c.ext);
    EXPECT_STREQ(name, c.expected);
  }
  // Seven characters and the terminator fill the block, and with no period to cut at there is no
  // room to append anything.
  char small[8] = "abcdefg";
  FltReplaceExtension(small, sizeof small, ".BMP");
  EXPECT_STREQ(small, "abcdefg");  // cut at the block, still terminated
}

// A type's list is a count byte, then for each option one byte and a terminated text. Type 0 takes
// 1 + 5 + 5 = 11 bytes, so the result for type 1 points at offset 11, on its count byte.
TEST(FltOptionText, SkipsTheEarlierTypesLists) {
  // Type 0: two options; type 1: one.
  const char options[] = "\x02\x01One\0\x02Two\0\x01\x04Three\0";
  const uint8_t* p = FltOptionText(options, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 4);
  EXPECT_STREQ((const char*)p + 2, "Three");
}

// The two estimates round differently. A raster row of 33 bits becomes 36, and ten rows give 360 /
// 8 = 45 bytes. A picture row is rounded up to whole bytes: 641 bits take 81, and 3 pixels of 4
// bits take 2, so two rows make 4. Depths 0 and 7 give 0 instead of an estimate.
TEST(FltEstimates, RowsRoundAsTheDialogsSay) {
  // The raster options: each row of bits rounded up to a multiple of 4.
  EXPECT_EQ(FltRasterEstimate(1, 33, 10), 36u * 10 / 8);
  EXPECT_EQ(FltRasterEstimate(24, 100, 2), 600u);
  EXPECT_EQ(FltRasterEstimate(0, 100, 2), 0u);
  // The resample dialog's picture bytes.
  EXPECT_EQ(FltPictureBytes(8, 640, 480), 307200u);
  EXPECT_EQ(FltPictureBytes(1, 641, 1), 81u);
  EXPECT_EQ(FltPictureBytes(4, 3, 2), 4u);
  EXPECT_EQ(FltPictureBytes(16, 3, 2), 12u);
  EXPECT_EQ(FltPictureBytes(7, 3, 2), 0u);
  EXPECT_EQ(FltDepthBits(2), 8);
  EXPECT_EQ(FltDepthBits(6), 0);
}

class RecentFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    RtSetResourceInstance(module_);
    file_ = dir_.file("recent.ini");
  }
  void TearDown() override {
    // The runtime lets go of the module before it is freed. TearDown also runs after a failed
    // assertion in SetUp, hence the null test.
    RtSetResourceInstance(nullptr);
    if (module_) FreeLibrary(module_);
  }
  // Count stops at the first empty slot, so each slot read here holds a string.
  static std::vector<std::string> Items(const FltRecentFolders& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.slot[i]);
    return out;
  }
  HMODULE module_ = nullptr;
  testsupport::ScratchDir dir_;
  std::string file_;
};

TEST_F(RecentFoldersTest, AddRefusesASixthAndRemoveKeepsTheOrder) {
  FltRecentFolders list;
  for (const char* f : {"/a", "/b", "/c"}) EXPECT_GE(list.Add(f), 0);
  // Removing index 1 moves "/c" down into its place, leaving room for three more before the five
  // slots are full.
  list.Remove(1);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"/a", "/c"}));
  for (const char* f : {"/d", "/e", "/f"}) EXPECT_GE(list.Add(f), 0);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Add("/g"), -1);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"/a", "/c", "/d", "/e", "/f"}));
}

TEST_F(RecentFoldersTest, KeptInTheSettingsFileWithEmptySlotsAndCutValues) {
  FltRecentFolders list;
  list.Add("/one");
  list.Add("/two");
  list.Write(file_.c_str());
  // Neither the starting "x" nor the default "absent" can pass for the expected empty value, so
  // the key must exist in the file.
  char value[64] = "x";
  GetPrivateProfileStringA("RecentFolders", "Folder3", "absent", value, sizeof value, file_.c_str());
  EXPECT_STREQ(value, "");  // an empty slot is an empty value
  // A hand-written list: slot 2 empty, slot 3 longer than a slot.
  std::string long_(400, 'x');
  // Keys count from 1 and slots from 0: Folder2 is slot[1] and Folder3 is slot[2]. The long value
  // is therefore still loaded, although Count stops before it.
  WritePrivateProfileStringA("RecentFolders", "Folder2", "", file_.c_str());
  WritePrivateProfileStringA("RecentFolders", "Folder3", long_.c_str(), file_.c_str());
  FltRecentFolders read;
  read.Read(file_.c_str());
  EXPECT_EQ(read.Count(), 1);  // the items end at the first empty slot
  ASSERT_NE(read.slot[2], nullptr);
  // The 400 characters are cut to 259, which with the terminator makes 260 bytes.
  EXPECT_EQ(std::strlen(read.slot[2]), 259u);
}

TEST_F(RecentFoldersTest, TheMenuHoldsTheFoldersASeparatorAndTheEditEntry) {
  FltRecentFolders list;
  HMENU empty = FltRecentFoldersMenu(&list);
  ASSERT_NE(empty, nullptr);
  // With no folders there is no separator either, only the edit entry.
  ASSERT_EQ(GetMenuItemCount(empty), 1);
  EXPECT_EQ(GetMenuItemID(empty, 0), 10005u);
  DestroyMenu(empty);
  list.Add("/home/user/pictures/holidays/2026");
  list.Add("/tmp");
  HMENU menu = FltRecentFoldersMenu(&list);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  // A folder's command is 10000 plus its index. Five folders would end at 10004, so the edit
  // entry's 10005 stays the same however many are listed.
  EXPECT_EQ(GetMenuItemID(menu, 0), 10000u);
  EXPECT_EQ(GetMenuItemID(menu, 1), 10001u);
  char text[64] = "";
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  // Keeping "pictures" as well would take 32 characters; this form takes 23.
  EXPECT_STREQ(text, "/home/.../holidays/2026");  // shortened to 25 characters
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(menu, 3), 10005u);
  DestroyMenu(menu);
}

}  // namespace
