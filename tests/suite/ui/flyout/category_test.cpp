// Tool categories: ids handed out by category and tool name with reference
// counts, the smallest free id first, a full range, and the calls that
// reach a category's own operations.
#include <gtest/gtest.h>

#include <cstring>

#include "suite/ui/category.h"
#include "suite/ui/toolbar.h"
#include "suite/ui/toolitem.h"

namespace {

// The registry is given runtime classes, not objects, so the tests hold no category instance to
// question. These two globals record what reached ShapesCategory, and SetUp clears both so that
// one test's calls can't satisfy the next.
int g_discarded = 0;
CString g_ran;

class ShapesCategory : public WCategory {
  DECLARE_DYNCREATE(ShapesCategory)

 public:
  LPCSTR GetName() override { return "Shapes"; }
  DWORD_PTR FirstToolPosition() override { return 1; }
  LPCSTR NextToolName(DWORD_PTR* position) override {
    static const char* const names[] = {"Circle", "Square", "Star"};
    // The position is one-based and 0 ends the walk: 1 gives Circle and leaves 2, 2 gives Square
    // and leaves 3, 3 gives Star and leaves 0. A caller must stop at 0, since calling again would
    // index before the array.
    DWORD_PTR at = *position;
    *position = at < 3 ? at + 1 : 0;
    return names[at - 1];
  }
  void RunTool(LPCSTR toolName) override { g_ran = toolName; }
  BOOL GetToolPrompt(LPCSTR toolName, CString* out) override {
    *out = CString("Draws a ") + toolName;
    return TRUE;
  }
  void DiscardItem(WBareToolItem* item, UINT commandId) override {
    g_discarded = int(commandId);
    // The base class still gets the item, so noting the id doesn't replace the normal discarding.
    WCategory::DiscardItem(item, commandId);
  }
};
IMPLEMENT_DYNCREATE(ShapesCategory, WCategory)

class LinesCategory : public WCategory {
  // It lists no tools and overrides only its name, so it shows the base class's behaviour. Ids can
  // still be taken for tools in it, such as Dashed.
  DECLARE_DYNCREATE(LinesCategory)

 public:
  LPCSTR GetName() override { return "Lines"; }
};
IMPLEMENT_DYNCREATE(LinesCategory, WCategory)

// A class that can be made by name but is no category.
class NotACategory : public CObject {
  // Being creatable by name like the real categories, it can be refused only for what it derives
  // from.
  DECLARE_DYNCREATE(NotACategory)
};
IMPLEMENT_DYNCREATE(NotACategory, CObject)

class CategoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg.AddCategory(RUNTIME_CLASS(ShapesCategory)));
    ASSERT_TRUE(reg.AddCategory(RUNTIME_CLASS(LinesCategory)));
    g_discarded = 0;
    g_ran.Empty();
  }
  // Both ends belong to the range, so it holds three ids, just enough for the three Shapes tools.
  // Each test gets a new fixture and so starts with every id free.
  WCategoryRegistry reg{40000, 40002};
};

TEST_F(CategoryTest, TheSameToolGivesTheSameIdAndTwoReleasesFreeIt) {
  UINT a = reg.FindTool("Shapes", "Circle");
  EXPECT_EQ(a, 40000u);
  EXPECT_EQ(reg.FindTool("Shapes", "Circle"), a);
  EXPECT_EQ(reg.RefCount(a), 2);
  EXPECT_TRUE(reg.ReleaseTool(a));
  // FindToolId only looks up and takes no reference. The count therefore goes from 2 to 1 to 0,
  // and the second release frees the entry.
  EXPECT_EQ(reg.FindToolId("Shapes", "Circle"), a);
  EXPECT_TRUE(reg.ReleaseTool(a));
  EXPECT_EQ(reg.FindToolId("Shapes", "Circle"), 0u);
  EXPECT_FALSE(reg.ReleaseTool(a));
  CString text;
  EXPECT_FALSE(reg.GetToolText(a, &text, TRUE));
}

TEST_F(CategoryTest, NamesAreExactAndACategoryNeedsToExist) {
  UINT a = reg.FindTool("Shapes", "Circle");
  // The same tool name in another category is another tool.
  UINT b = reg.FindTool("Lines", "Circle");
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(reg.FindTool("shapes", "Circle"), 0u);
  EXPECT_EQ(reg.FindTool("Curves", "Circle"), 0u);
  EXPECT_EQ(reg.FindTool(nullptr, "Circle"), 0u);
  EXPECT_EQ(reg.FindTool("Shapes", nullptr), 0u);
  EXPECT_EQ(reg.FindToolId("Shapes", "circle"), 0u);
}

TEST_F(CategoryTest, NewIdsTakeTheSmallestFreeOneAndAFullRangeGivesNone) {
  UINT a = reg.FindTool("Shapes", "Circle");
  UINT b = reg.FindTool("Shapes", "Square");
  UINT c = reg.FindTool("Shapes", "Star");
  EXPECT_EQ(std::vector<UINT>({a, b, c}), std::vector<UINT>({40000, 40001, 40002}));
  EXPECT_EQ(reg.FindTool("Lines", "Dashed"), 0u);
  // The refused request left no entry behind.
  EXPECT_EQ(reg.FindToolId("Lines", "Dashed"), 0u);
  EXPECT_TRUE(reg.ReleaseTool(b));
  EXPECT_EQ(reg.FindTool("Lines", "Dashed"), 40001u);
  // An entry found again still takes a reference in a full range.
  EXPECT_EQ(reg.FindTool("Shapes", "Star"), c);
}

TEST_F(CategoryTest, TextsPromptsAndOperationsReachTheToolsCategory) {
  UINT a = reg.FindTool("Shapes", "Square");
  CString text;
  EXPECT_TRUE(reg.GetToolText(a, &text, TRUE));
  EXPECT_STREQ(text, "Square");
  EXPECT_TRUE(reg.GetToolText(a, &text, FALSE));
  EXPECT_STREQ(text, "Shapes");
  EXPECT_TRUE(reg.GetToolPrompt("Shapes", "Star", &text));
  EXPECT_STREQ(text, "Draws a Star");
  // The base class's prompt succeeds with an empty text, replacing the one left by the call
  // before. Only an unknown category fails.
  EXPECT_TRUE(reg.GetToolPrompt("Lines", "Star", &text));
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(reg.GetToolPrompt("Curves", "Star", &text));
  // Star was never given an id here, so the answer comes from the categories' own tool lists.
  EXPECT_STREQ(reg.CategoryOfTool("Star"), "Shapes");
  EXPECT_EQ(reg.CategoryOfTool("Dashed"), nullptr);
  reg.ToolOperation(a);
  EXPECT_STREQ(g_ran, "Square");
  EXPECT_TRUE(reg.HasCategory("Lines"));
  EXPECT_FALSE(reg.HasCategory("Curves"));
}

TEST_F(CategoryTest, ADiscardedItemGoesThroughItsCategoryAndAnUnknownOneIsKept) {
  UINT a = reg.FindTool("Shapes", "Circle");
  WBareToolItem* item = ToolCreateButton();
  item->Init(nullptr, 1, a, a, 0, 0, 0, 0);
  reg.DiscardToolItem(item);
  EXPECT_EQ(g_discarded, int(a));
  WBareToolItem* other = ToolCreateButton();
  other->Init(nullptr, 1, 123, 123, 0, 0, 0, 0);
  // Cleared so that a call for the unknown item would show.
  g_discarded = 0;
  reg.DiscardToolItem(other);
  EXPECT_EQ(g_discarded, 0);
  // The registry left this item alone, so the test still owns it and must delete it.
  other->Delete();
}

TEST(CategoryRegistryTest, OnlyCategoriesAreAdded) {
  WCategoryRegistry reg(1, 5);
  EXPECT_FALSE(reg.AddCategory(nullptr));
  EXPECT_FALSE(reg.AddCategory(RUNTIME_CLASS(NotACategory)));
  EXPECT_EQ(reg.CategoryCount(), 0);
  EXPECT_TRUE(reg.AddCategory(RUNTIME_CLASS(WCategory)));
  EXPECT_EQ(reg.CategoryCount(), 1);
  // The base category has no name: nothing can be found in it.
  EXPECT_EQ(reg.FindTool("", "x"), 0u);
}

TEST(CategoryRegistryTest, NamedToolCallsWithoutARegistryNameNothing) {
  // Filled beforehand to show that the failing prompt call empties it.
  CString out("left over");
  EXPECT_EQ(CategoryFindTool(nullptr, "Shapes", "Circle"), 0u);
  EXPECT_FALSE(CategoryReleaseTool(nullptr, 1));
  EXPECT_FALSE(CategoryGetToolPrompt(nullptr, "Shapes", "Circle", &out));
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
