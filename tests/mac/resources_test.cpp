/*
 * Checks how numbered texts, items of string lists and bookmark resources built in code are
 * fetched. The resource module, the folder hook and the display settings source are global
 * settings, so a test that changes one has to put it back for the tests after it. The fixture
 * installs the module before a test body runs and removes it afterwards; tests written with plain
 * TEST run without it or bring their own. Results arrive as Pascal strings and are turned into
 * std::string before they are compared.
 */
#include "mac/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "tests/support/testsupport.h"

namespace {

// Byte 0 is the length and the characters start at byte 1, so the text is taken by count and needs
// no terminator.
std::string P(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

// Loads a resource module for the test and makes it the text module.
class TextModule {
 public:
  // A constructor cannot hold an ASSERT, so a failed load is only recorded; the null module is
  // then installed and the lookups still run.
  explicit TextModule(const char* path) : module_(LoadLibraryA(path)) {
    EXPECT_NE(module_, nullptr) << path;
    TbSetResourceModule(module_);
  }
  ~TextModule() {
    // The module is taken out of use before it is freed, so that no lookup can reach an unloaded
    // module.
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }

 private:
  HMODULE module_;
};

class ResourceTexts : public ::testing::Test {
 protected:
  TextModule library_{testsupport::ResourceFile()};
};

std::string Text(int32_t number) {
  Str255 s;
  // The buffer is not initialised: a missing text must still set the length byte to 0, which
  // MissingTextsAreEmpty relies on.
  TbGetString(number, s);
  return P(s);
}

std::string Item(int16_t list, int16_t index) {
  Str255 s;
  // With this fill an untouched buffer would read as a text of 170 characters, so "" or "Bogus"
  // can only come from the call itself.
  std::memset(s, 0xAA, sizeof s);
  GetIndString(s, list, index);
  return P(s);
}

TEST_F(ResourceTexts, LoadsTextsByNumber) {
  EXPECT_EQ(Text(57344), "Halvo KINRA 3D");
  Str255 s;
  EXPECT_EQ(TbGetStringRet(57344, s), s);
  EXPECT_EQ(P(s), "Halvo KINRA 3D");
  TbLoadPString(108, s);
  EXPECT_EQ(P(s), "Sphere");
  EXPECT_EQ(P(TbLoadPStringRet(103, s)), "Camera");
  // The 16-bit form reads its bits as the text number.
  TbGetString16((int16_t)-3912, s);
  // -3912 + 65536 = 61624; a sign-extended number would look for a text that does not exist.
  EXPECT_EQ(P(s), Text(61624));
  // Without this the comparison above would also pass if both lookups failed and gave "".
  EXPECT_FALSE(Text(61624).empty());
}

TEST_F(ResourceTexts, MissingTextsAreEmpty) {
  // 65536 + 57344 has the low 16 bits of an existing number and -57344 its magnitude, so a lookup
  // that drops high bits or the sign would find a text here.
  for (int32_t n : {0, 65535, -1, -57344, 65536 + 57344}) EXPECT_EQ(Text(n), "") << n;
}

TEST(ResourceTextsWithoutModule, EveryTextIsEmpty) {
  TbSetResourceModule(nullptr);
  EXPECT_EQ(Text(57344), "");
  // Item 5 of list 999 has a number but no module to read it from, so it is empty. List 1234 has
  // no numbers at all and gives "Bogus" with or without a module.
  EXPECT_EQ(Item(999, 5), "");
  EXPECT_EQ(Item(1234, 1), "Bogus");
}

// Which text each list item stands for.
TEST(IndexedLists, MapItemsToTextNumbers) {
  struct Case {
    int16_t list, index;
    // -1 means that no numbered text belongs to the item. The item may still have a name: 6000/4
    // is -1 here, yet it reads as "Temp.tmp" in FileNamesOfList6000.
    int32_t number;
  };
  // In several lists the number is that of item 1 plus index - 1: 999/39 is 61452 + 38 = 61490.
  // List 1000 has a gap at item 2 that takes no number, so item 3 is 61501, and list 6000 follows
  // no such rule.
  const Case cases[] = {
      {920, 1, 61625},  {920, 8, 61632},  {920, 0, -1},     {920, 9, -1},     {999, 1, 61452},
      {999, 39, 61490}, {1000, 1, 61500}, {1000, 3, 61501}, {1000, 2, -1},    {1000, 0, -1},
      {6000, 3, 288},   {6000, 16, 10061}, {6000, 17, 131}, {6000, 4, -1},    {7020, 1, 63001},
      {7020, 12, 63012}, {7020, 13, -1},  {7020, 0, -1},    {7025, 1, 63101}, {7025, 2, -1},
      {8000, 1, 63201}, {8000, 6, 63206}, {8000, 7, -1},    {8100, 1, 63301}, {8100, 15, 63315},
      {8100, 16, -1},   {8200, 1, 63401}, {8200, 6, 63406}, {8200, 7, -1},    {7060, 1, 63501}, {7060, 9, 63509}, {7060, 10, -1},
      {1234, 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TbIndStringTextNumber(c.list, c.index), c.number) << c.list << "/" << c.index;
}

TEST_F(ResourceTexts, ListItemsReadTheirTextsOrBogus) {
  // List 6000 is left out because its items without a number give file names instead of "Bogus".
  const int16_t lists[] = {920, 999, 1000, 7020, 7025, 8000, 8100, 8200, 7060, 1234};
  for (int16_t list : lists) {
    for (int16_t index = -1; index <= 20; ++index) {
      int32_t number = TbIndStringTextNumber(list, index);
      // Text() cuts at 255 characters but list 999 at 62, so this holds only while the texts of
      // its first 20 items are no longer than 62.
      std::string want = number < 0 ? "Bogus" : Text(number);
      EXPECT_EQ(Item(list, index), want) << list << "/" << index;
    }
  }
  // The loop compares two routes to the same texts; a fixed word shows that the numbers lead to
  // the right ones.
  EXPECT_EQ(Item(999, 5), "Cut");
}

// Every item of the lists kept as texts exists in the library.
TEST_F(ResourceTexts, EveryMappedListItemHasAText) {
  const struct {
    int16_t list, first, last;
  } ranges[] = {{920, 1, 8}, {999, 1, 40}, {1000, 1, 1}, {1000, 3, 3}, {7020, 1, 12},
                {7025, 1, 1}, {8000, 1, 6}, {8100, 1, 15}, {8200, 1, 6}};
  for (const auto& r : ranges)
    for (int16_t i = r.first; i <= r.last; ++i) EXPECT_NE(Item(r.list, i), "") << r.list << "/" << i;
}

TEST_F(ResourceTexts, FileNamesOfList6000) {
  // With no folder hook, item 3 is the bare name.
  TbSetResourceHooks({});
  struct Case {
    int16_t item;
    std::string name;
  };
  const Case cases[] = {
      {0, "default.nam"}, {-1, "default.nam"}, {19, "default.nam"}, {1, ".\\"},
      {2, ".\\"},         {6, ".\\"},          {9, ".\\"},          {15, ".\\"},
      {4, "Temp.tmp"},    {5, "DefaultSurfaces.srf"},               {7, "VM.tmp"},
      {8, "vexa.hlp"},    {16, Text(10061)},   {17, Text(131)},     {3, Text(288)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Item(6000, c.item), c.name) << c.item;
    Str255 s;
    // The default file name call must agree with list 6000 item by item and hand back the caller's
    // buffer.
    EXPECT_EQ(TbGetDefaultFileNameRet(c.item, s), s);
    EXPECT_EQ(P(s), c.name) << c.item;
  }
  EXPECT_FALSE(Text(288).empty());
}

// The hook has no context argument, so its answer is passed in through globals.
std::string gFolder;
int gFolderAnswer = 0;
int FakeCfgGetDir(char* buffer, int size, const char* name) {
  EXPECT_STREQ(name, "KINRA3D");
  EXPECT_GT(size, (int)gFolder.size());
  // The buffer is filled even when the answer is 0, so the caller has to go by the return value
  // and not by what it finds in the buffer.
  std::snprintf(buffer, (size_t)size, "%s", gFolder.c_str());
  return gFolderAnswer;
}

TEST_F(ResourceTexts, PreferencesFileLivesInTheProductFolder) {
  TbSetResourceHooks({FakeCfgGetDir});
  gFolder = "/home/user/.config/kinra3d/";
  gFolderAnswer = 1;
  EXPECT_EQ(Item(6000, 3), gFolder + Text(288));
  // A folder that is not configured gives the bare name.
  gFolderAnswer = 0;
  EXPECT_EQ(Item(6000, 3), Text(288));
  // The joined name is cut at 255 characters.
  gFolder = "/" + std::string(250, 'f') + "/";
  gFolderAnswer = 1;
  // The folder has 1 + 250 + 1 = 252 characters, which leaves room for just 3 characters of the
  // file name.
  std::string joined = Item(6000, 3);
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined, (gFolder + Text(288)).substr(0, 255));
  TbSetResourceHooks({});
}

// Texts longer than the destination are cut: 255 characters for a Str255,
// 62 for the names of list 999.
TEST(ResourceTextLimits, LongTextsAreCut) {
  // Declared before the module, so it is destroyed after the module has been freed.
  testsupport::ScratchDir dir;
  std::string longText(300, 'a');
  for (size_t i = 0; i < longText.size(); ++i) longText[i] = (char)('a' + i % 26);
  std::vector<uint8_t> image;
  std::vector<uint8_t> bytes(longText.begin(), longText.end());
  // By the list mapping, 61452 is item 1 of list 999 and 63301 is item 1 of list 8100; 100 is read
  // directly by number.
  ASSERT_TRUE(resfile::Build({{6, 100, 0, bytes}, {6, 61452, 0, bytes}, {6, 63301, 0, bytes}}, &image, nullptr));
  testsupport::WriteFileBytes(dir.file("long.dll"), std::string(image.begin(), image.end()));
  TextModule module(dir.file("long.dll").c_str());

  EXPECT_EQ(Text(100), longText.substr(0, 255));
  EXPECT_EQ(Item(999, 1), longText.substr(0, 62));
  EXPECT_EQ(Item(8100, 1), longText.substr(0, 255));
}

// The standard view bookmarks are built in code as 'BkMk' resources.
TEST_F(ResourceTexts, BookmarkResourcesHoldTheStandardViews) {
  EXPECT_EQ(Count1Resources(FourCC("BkMk")), 7);
  // The string lists are answered from numbered texts and do not appear as 'STR#' resources.
  EXPECT_EQ(Count1Resources(FourCC("STR#")), 0);
  EXPECT_EQ(Get1IndResource(FourCC("STR#"), 1), nullptr);

  Handle h = Get1IndResource(FourCC("BkMk"), 4);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(TbHandleSize(h), kBookmarkStoredSize);
  const uint8_t* r = (const uint8_t*)*h;
  EXPECT_EQ(LoadLE32(r), 0u);
  // The name starts at byte 4 and the next field at byte 36, which leaves a length byte and up to
  // 31 characters.
  EXPECT_EQ(P(r + 4), Text(10104));
  EXPECT_EQ(LoadLE16(r + 36), 4);
  EXPECT_EQ(LoadLE16(r + 38), 0);
  EXPECT_EQ(LoadLE32(r + 40), 0xC0u);
  const uint8_t* d = r + kBookmarkSettingsOffset;
  EXPECT_EQ(LoadLE16(d), 1);                 // parallel
  EXPECT_FLOAT_EQ(LoadLEFloat(d + 12), -10);  // from -10 on the z axis
  EXPECT_FLOAT_EQ(LoadLEFloat(d + 20), 3.1415930f);  // a half turn about y
  // This value holds only while no display settings source is installed.
  EXPECT_FLOAT_EQ(LoadLEFloat(d + 28), 50);  // lens of the display settings
  EXPECT_FLOAT_EQ(LoadLEFloat(d + 32), 1);
  EXPECT_FLOAT_EQ(LoadLEFloat(d + 36), 10);
  DisposeHandle(h);
}

uint8_t gSettings[kBookmarkSettingsSize];
void SettingsSource(uint8_t out[kBookmarkSettingsSize]) {
  std::memcpy(out, gSettings, sizeof gSettings);
}

TEST_F(ResourceTexts, BookmarkOutsideTheStandardKeepsTheDisplaySettings) {
  // Neighbouring bytes differ, so a copy that is shifted by a byte does not compare equal.
  for (size_t i = 0; i < sizeof gSettings; ++i) gSettings[i] = (uint8_t)(i + 1);
  TbSetDisplaySettingsSource(SettingsSource);
  // Only 1 to 7 are counted, but a higher index still gives a handle, with that index stored in
  // it.
  Handle h = Get1IndResource(FourCC("BkMk"), 9);
  ASSERT_NE(h, nullptr);
  const uint8_t* r = (const uint8_t*)*h;
  EXPECT_EQ(LoadLE16(r + 36), 9);
  EXPECT_EQ(LoadLE32(r + 40), 0xC0u);
  EXPECT_EQ(std::memcmp(r + kBookmarkSettingsOffset, gSettings, sizeof gSettings), 0);
  DisposeHandle(h);
  // A standard one takes the source's lens and the rest it does not set.
  h = Get1IndResource(FourCC("BkMk"), 7);
  const uint8_t* d = (const uint8_t*)*h + kBookmarkSettingsOffset;
  EXPECT_EQ(std::memcmp(d + 28, gSettings + 28, 4), 0);
  EXPECT_EQ(std::memcmp(d + 40, gSettings + 40, 16), 0);
  // The source has bytes 1 and 2 here, which would read as 0x0201; 0 shows that the standard view
  // has replaced them.
  EXPECT_EQ(LoadLE16(d), 0);
  DisposeHandle(h);
  TbSetDisplaySettingsSource(nullptr);
}

}  // namespace
