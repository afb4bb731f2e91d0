// Every help request the program can make has a page of the manual: the
// ids are read from this build's resource library at test time, the pages
// from the manual placed beside it ($KINRA3D_RESDIR/help):
//   - every context id of every help table (resource type 0x1000);
//   - for every dialog template of the application (numbered below 1000:
//     the dialogs, tab pages and rollups built on the application's dialog
//     and rollup bases), its (number << 16) + each control id, and + 0 for
//     the dialog as a whole;
//   - every command of the two main windows' menu bars (129, 130), as
//     0x10000 + its id;
//   - the main windows themselves, (129 << 16) and (130 << 16).
// The application's dialogs, rollups, commands and windows each get a page
// of their own (not the contents), and every page map.txt names exists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/resource/resformat.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/helpview.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "platform/resource/libloader.h"
#include "tests/support/testsupport.h"

namespace {

constexpr uint16_t kDialogType = 5;
constexpr uint16_t kHelpTableType = 0x1000;
constexpr uint16_t kApplicationDialogsBelow = 1000;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class HelpIdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = UserHelpFolder();
    ASSERT_FALSE(folder.empty()) << "the manual beside the resource library";
    map = HelpMapParse(testsupport::ReadFileBytes(folder + "/map.txt"));
    ASSERT_FALSE(map.empty());
    bytes = testsupport::ReadFileBytes(testsupport::ResourceFile());
    std::string why;
    ASSERT_TRUE(resfile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries, &why)) << why;
  }
  // The page an id opens, checked to exist; "" with a failure when it has
  // no line or its page is missing.
  std::string PageOf(DWORD id, const std::string& what) {
    std::string page = HelpMapLookup(map, kUserProgramHelpFile, id);
    if (page.empty()) {
      ADD_FAILURE() << what << ": no page for 0x" << std::hex << id;
      return page;
    }
    std::string file = page.substr(0, page.find('#'));
    EXPECT_TRUE(Exists(folder + "/" + file)) << what << ": " << page;
    return file;
  }
  const uint8_t* Data(const resfile::Entry& e) const { return reinterpret_cast<const uint8_t*>(bytes.data()) + e.offset; }

  std::string folder;
  std::vector<HelpMapEntry> map;
  std::string bytes;
  std::vector<resfile::Entry> entries;
};

TEST_F(HelpIdsTest, EveryContextIdOfTheHelpTablesHasAPage) {
  int tables = 0;
  for (const resfile::Entry& e : entries) {
    if (e.type != kHelpTableType) continue;
    ++tables;
    for (uint32_t at = 0; at + 8 <= e.size; at += 8) {
      uint32_t pair[2];
      std::memcpy(pair, Data(e) + at, 8);
      // A table that starts with 0 names its dialog's topic second.
      if (pair[0] == 0 && at == 0) {
        if (pair[1]) PageOf(pair[1], "the topic of help table " + std::to_string(e.id));
        continue;
      }
      if (pair[0] == 0) break;
      PageOf(pair[1], "help table " + std::to_string(e.id) + ", control " + std::to_string(pair[0]));
    }
  }
  EXPECT_GT(tables, 0);
}

TEST_F(HelpIdsTest, EveryControlOfTheApplicationsDialogsHasItsDialogsPage) {
  int dialogs = 0;
  for (const resfile::Entry& e : entries) {
    if (e.type != kDialogType || e.id >= kApplicationDialogsBelow) continue;
    DlgTemplate t;
    std::string why;
    ASSERT_TRUE(DlgTemplateParse(Data(e), e.size, &t, &why)) << e.id << ": " << why;
    ++dialogs;
    const DWORD base = DWORD(e.id) << 16;
    const std::string page = PageOf(base, "dialog " + std::to_string(e.id));
    EXPECT_NE(page, "contents.html") << "dialog " << e.id;
    for (const DlgTemplateItem& item : t.items)
      EXPECT_EQ(PageOf(base + (item.id & 0xFFFF), "dialog " + std::to_string(e.id)), page)
          << "control " << item.id;
  }
  EXPECT_GT(dialogs, 40);
}

void Commands(HMENU menu, std::set<UINT>* out) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      Commands(sub, out);
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    if (id != 0 && id != UINT(-1)) out->insert(id);
  }
}

TEST_F(HelpIdsTest, EveryMenuCommandAndBothMainWindowsHaveAPage) {
  HMODULE library = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(library, nullptr);
  std::set<UINT> commands;
  for (UINT bar : {129u, 130u}) {
    HMENU menu = LoadMenuA(HINSTANCE(library), MAKEINTRESOURCEA(bar));
    ASSERT_NE(menu, nullptr) << bar;
    Commands(menu, &commands);
    DestroyMenu(menu);
    EXPECT_NE(PageOf(bar << 16, "main window " + std::to_string(bar)), "contents.html");
  }
  FreeLibrary(library);
  EXPECT_GT(commands.size(), 40u);
  for (UINT id : commands) EXPECT_NE(PageOf(0x10000 + id, "command " + std::to_string(id)), "contents.html") << id;
}

TEST_F(HelpIdsTest, EveryPageTheMapNamesExists) {
  for (const HelpMapEntry& e : map) {
    const std::string file = e.page.substr(0, e.page.find('#'));
    EXPECT_TRUE(Exists(folder + "/" + file)) << e.page;
  }
  for (const char* page : {"contents.html", "index.html", "using-help.html"}) EXPECT_TRUE(Exists(folder + "/" + page));
}

}  // namespace
