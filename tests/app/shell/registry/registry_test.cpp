#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/hookregistry.h"
#include "render/picmap.h"

namespace {

size_t AlignUp(size_t n, size_t align) { return (n + align - 1) / align * align; }

// The listed members of every table lie one after another as the compiler
// lays them out (each at the next offset its alignment allows), end where
// the struct ends, and are as many as the struct's members: a member added
// to a struct and not to the registry fails here.
TEST(HookRegistry, EveryTableListsEveryMemberOfItsStruct) {
  for (const HookTable& table : AppHookTables()) {
    SCOPED_TRACE(table.type);
    ASSERT_FALSE(table.slots.empty());
    EXPECT_EQ(table.memberCount, table.slots.size()) << "members of the struct against members listed";
    std::vector<const HookSlot*> slots;
    for (const HookSlot& slot : table.slots) slots.push_back(&slot);
    std::sort(slots.begin(), slots.end(), [](const HookSlot* a, const HookSlot* b) { return a->offset < b->offset; });
    size_t end = 0;
    size_t align = 1;
    std::set<std::string> names;
    for (const HookSlot* slot : slots) {
      EXPECT_TRUE(names.insert(slot->name).second) << slot->name << " listed twice";
      EXPECT_EQ(slot->offset, AlignUp(end, slot->align)) << "a member missing before " << slot->name;
      end = slot->offset + slot->size;
      align = std::max(align, slot->align);
    }
    EXPECT_EQ(align, table.align);
    EXPECT_EQ(table.size, AlignUp(end, table.align)) << "a member missing at the end";
  }
}

TEST(HookRegistry, TablesHaveOneNameEachAndAReaderUnlessTestSeams) {
  std::set<std::string> names;
  for (const HookTable& table : AppHookTables()) {
    SCOPED_TRACE(table.type);
    EXPECT_TRUE(names.insert(table.name).second);
    // A reader may answer null: a table installed by pointer and not
    // installed (its slots count as empty).
    if (!table.seam) EXPECT_NE(table.live, nullptr);
  }
}

// Every call table the tree's headers declare (a struct named ...Hooks,
// outside the tests) is in the registry, from the header it is declared in.
TEST(HookRegistry, EveryCallTableOfTheTreeIsRegistered) {
  namespace fs = std::filesystem;
  const fs::path root = KINRA_SOURCE_DIR;
  std::map<std::string, std::string> declared;  // type -> header
  const std::regex pattern(R"(^\s*struct\s+([A-Za-z0-9_]*Hooks)\s*\{)");
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      if (it.depth() == 0 && (name == "tests" || name == ".git" || name.rfind("build", 0) == 0))
        it.disable_recursion_pending();
      continue;
    }
    if (it->path().extension() != ".h") continue;
    std::ifstream in(it->path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_search(line, m, pattern)) declared[m[1]] = fs::relative(it->path(), root).generic_string();
    }
  }
  ASSERT_GT(declared.size(), 50u) << "the source tree was not found at " << root;
  std::map<std::string, std::string> registered;
  for (const HookTable& table : AppHookTables()) registered[table.type] = table.header;
  for (const auto& [type, header] : declared) {
    ASSERT_TRUE(registered.count(type)) << type << " (" << header << ") is not in app/shell/hookregistry.cpp";
    EXPECT_EQ(registered[type], header) << type;
  }
  for (const auto& [type, header] : registered) EXPECT_TRUE(declared.count(type)) << type << " is declared nowhere";
}

int32_t gPictureMode = 0;
void SetMode(int16_t mode) { gPictureMode = mode; }

// The verdicts over one table this test sets: a listed slot that is filled,
// an empty slot listed nowhere, names that are no slot or a test seam,
// lines without a reason.
class HookCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gRndPictureHooks;
    gRndPictureHooks = RndPictureHooks{};
    gRndPictureHooks.setPictureSourceMode = SetMode;
  }
  void TearDown() override { gRndPictureHooks = saved_; }

  static bool Has(const std::vector<std::string>& list, const std::string& text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

  RndPictureHooks saved_{};
};

TEST_F(HookCheck, AnEmptySlotListedNowhereFails) {
  const HookCheckReport report = AppCheckHookConnections("", "");
  EXPECT_TRUE(Has(report.empty, "gRndPictureHooks.openPictureRelocating"));
  EXPECT_TRUE(Has(report.unlisted, "gRndPictureHooks.openPictureRelocating"));
  EXPECT_FALSE(Has(report.empty, "gRndPictureHooks.setPictureSourceMode"));
  EXPECT_FALSE(report.ok());
}

TEST_F(HookCheck, ListedEmptySlotsAreAllowedOrPending) {
  const HookCheckReport report =
      AppCheckHookConnections("gRndPictureHooks.openPictureRelocating  nothing to open here\n", "");
  EXPECT_TRUE(Has(report.allowed, "gRndPictureHooks.openPictureRelocating"));
  EXPECT_FALSE(Has(report.unlisted, "gRndPictureHooks.openPictureRelocating"));
  const HookCheckReport pending =
      AppCheckHookConnections("", "# a comment\n\n  gRndPictureHooks.openPictureRelocating\tthe picture reader\n");
  EXPECT_TRUE(Has(pending.pending, "gRndPictureHooks.openPictureRelocating"));
  EXPECT_TRUE(pending.errors.empty());
}

TEST_F(HookCheck, AListedSlotThatIsFilledFails) {
  for (int list = 0; list < 2; ++list) {
    const char* text = "gRndPictureHooks.setPictureSourceMode  said to be empty\n";
    const HookCheckReport report = list ? AppCheckHookConnections("", text) : AppCheckHookConnections(text, "");
    EXPECT_TRUE(Has(report.filled, "gRndPictureHooks.setPictureSourceMode")) << list;
    EXPECT_FALSE(report.ok());
  }
}

TEST_F(HookCheck, BadListLinesFail) {
  struct Case {
    const char* unconnected;
    const char* pending;
    const char* error;
  } cases[] = {
      {"gNoSuchHooks.member  a reason\n", "", "no slot of the registry"},
      {"gRndPictureHooks.openPictureRelocating\n", "", "not \"table.member  text\""},
      {"gRndPictureHooks.openPictureRelocating  one\n", "gRndPictureHooks.openPictureRelocating  two\n",
       "listed twice"},
      {"", "FsvTestHooks.freeBytes  a seam\n", "test seam"},
      {"", "gVwDragHooks.getMouse  a seam member\n", "test seam"},
  };
  for (const Case& c : cases) {
    const HookCheckReport report = AppCheckHookConnections(c.unconnected, c.pending);
    EXPECT_TRUE(Has(report.errors, c.error)) << c.unconnected << c.pending;
    EXPECT_FALSE(report.ok());
  }
}

// The lists the program carries name only slots of the registry, each once,
// each with its reason.
TEST(HookRegistry, TheProgramsListsAreWellFormed) {
  const HookCheckReport report = AppCheckHookConnections(kAppUnconnectedHooks, kAppPendingHooks);
  for (const std::string& error : report.errors) ADD_FAILURE() << error;
}

}  // namespace
