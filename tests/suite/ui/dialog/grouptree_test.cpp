// WGroupTree: its images, the root, item images, finding children, label
// editing of the root only and the dialog code.
#include "suite/ui/grouptree.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/wingdi.h"
#include "tests/suite/ui/dialog/dlgfixture.h"

namespace {

// Binds a WGroupTree to a tree control on the fixture's owner window, calls it directly and checks
// what the control then reports. SetUp makes the built resource library the resource handle first,
// because the tree already reads its bitmap in its constructor. Make then creates the control and
// attaches the tree, which has to happen before a root or an item is added. The trees are locals
// of the tests, so they are gone before TearDown frees the library.
constexpr UINT kTreeId = 101;

class GroupTreeTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    library = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
  }
  void TearDown() override {
    // The handle is cleared before the library is freed, so it does not name an unloaded module.
    // TearDown also runs when SetUp failed, hence the null test.
    AfxSetResourceHandle(nullptr);
    if (library) FreeLibrary(library);
    DialogTest::TearDown();
  }
  // The tree control 101 of a parent, bound as the group binds it.
  void Make(WGroupTree& tree) {
    // For a child window the menu argument carries the control id; SubclassDlgItem looks the
    // control up by that id under the owner.
    HWND control = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_EDITLABELS | TVS_HASLINES,
                                   4, 4, 200, 200, owner.m_hWnd, reinterpret_cast<HMENU>(UINT_PTR(kTreeId)), nullptr,
                                   nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(tree.SubclassDlgItem(kTreeId, &owner));
  }
  // Both results start at -1, which no test expects, so a failed GetItemImage cannot pass for
  // image 0.
  static void Images(const WGroupTree& tree, HTREEITEM item, int* image, int* selected) {
    *image = *selected = -1;
    tree.GetItemImage(item, *image, *selected);
  }
  HMODULE library = nullptr;
};

// The colour a 16 x 16 image leaves at (x, y) when drawn over red.
COLORREF DrawnPixel(HIMAGELIST list, int index, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 16;
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The old bitmap is kept because the section must be out of the DC again before it can be
  // deleted.
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 16, 16};
  FillRect(dc, &all, red);
  ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(bmp);
  DeleteDC(dc);
  return c;
}

TEST_F(GroupTreeTest, ImagesAreThreeSquaresOfTheTreeBitmapWithWhiteTransparent) {
  EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(0x5407), RT_BITMAP), nullptr);
  WGroupTree tree;
  ASSERT_NE(tree.m_pImages, nullptr);
  ASSERT_NE(tree.m_pImages->m_hImageList, nullptr);
  EXPECT_EQ(tree.m_pImages->GetImageCount(), 3);
  int cx = 0, cy = 0;
  EXPECT_TRUE(tree.m_pImages->GetImageSize(&cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  for (int i = 0; i < 3; ++i) {
    // The corner is white in every image: the background shows through;
    // each image draws something of its own.
    EXPECT_EQ(DrawnPixel(tree.m_pImages->m_hImageList, i, 0, 0), RGB(255, 0, 0)) << i;
    EXPECT_EQ(DrawnPixel(tree.m_pImages->m_hImageList, i, 8, 12), RGB(192, 192, 192)) << i;
  }
}

TEST_F(GroupTreeTest, WithoutTheBitmapTheTreeHasNoImages) {
  AfxSetResourceHandle(nullptr);
  // Built after the handle is cleared: the image list object still exists but has no handle, and
  // adding a root works all the same.
  WGroupTree tree;
  ASSERT_NE(tree.m_pImages, nullptr);
  EXPECT_EQ(tree.m_pImages->m_hImageList, nullptr);
  Make(tree);
  EXPECT_NE(tree.AddRoot("Group"), nullptr);
}

TEST_F(GroupTreeTest, RootAndItemsTakeTheirImagesFromTheImageNumber) {
  WGroupTree tree;
  Make(tree);
  HTREEITEM root = tree.AddRoot("Group 1");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree.m_hRoot, root);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), tree.m_pImages);
  EXPECT_EQ(tree.GetItemData(root), 0u);
  int image, selected;
  Images(tree, root, &image, &selected);
  EXPECT_EQ(image, 0);
  EXPECT_EQ(selected, 0);

  struct Case {
    int number, image, selected;
  };
  // Number n gives n as the selected image and n - 1 as the normal one, not going below 0: 3 gives
  // 2 and 3, while 0 gives 0 and 0.
  for (Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 1, 2}, Case{3, 2, 3}}) {
    HTREEITEM item = tree.InsertItem("item", c.number, nullptr, TVI_LAST);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetParentItem(item), root);  // under the root
    Images(tree, item, &image, &selected);
    EXPECT_EQ(image, c.image) << c.number;
    EXPECT_EQ(selected, c.selected) << c.number;
  }
  // A second root starts afresh at the top level.
  HTREEITEM second = tree.AddRoot("Group 2");
  EXPECT_EQ(tree.GetParentItem(second), nullptr);
  EXPECT_EQ(tree.m_hRoot, second);
}

TEST_F(GroupTreeTest, WithoutRootItemsGoToTheTopLevel) {
  WGroupTree tree;
  Make(tree);
  HTREEITEM a = tree.InsertItem("a", 2, nullptr, TVI_LAST);
  HTREEITEM b = tree.InsertItem("b", 2, nullptr, TVI_FIRST);
  EXPECT_EQ(tree.GetParentItem(a), nullptr);
  EXPECT_EQ(tree.GetRootItem(), b);
  EXPECT_EQ(tree.GetSelectedRollup(), nullptr);
}

TEST_F(GroupTreeTest, FindChildComparesWithoutCaseOnThirtyOneCharacters) {
  WGroupTree tree;
  Make(tree);
  HTREEITEM root = tree.AddRoot("Group");
  const std::string longText(40, 'x');
  HTREEITEM first = tree.InsertItem("Material", 2, nullptr, TVI_LAST);
  // Differs from the first only in case, so a search that returned the last match would give this
  // one.
  HTREEITEM second = tree.InsertItem("material", 2, nullptr, TVI_LAST);
  HTREEITEM longItem = tree.InsertItem(longText.c_str(), 2, nullptr, TVI_LAST);
  struct Case {
    std::string text;
    HTREEITEM expected;
  };
  // The item's text is cut to 31 characters but the searched text is not: 31 x's find the item of
  // 40, while the same 40 x's find nothing. Materials shows that a longer text does not match by
  // its beginning.
  const Case cases[] = {
      {"MATERIAL", first},                  // the first of equal texts
      {"Materials", nullptr},
      {"", nullptr},
      {longText.substr(0, 31), longItem},   // the item's first 31 characters
      {longText, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(tree.FindChild(c.text.c_str(), root), c.expected) << c.text;
  (void)second;
  EXPECT_EQ(tree.FindChild("Group", TVI_ROOT), root);
  char buf[8];
  tree.GetItemText(first, buf, int(sizeof buf));
  EXPECT_STREQ(buf, "Materia");
}

TEST_F(GroupTreeTest, OnlyTheRootIsEditable) {
  WGroupTree tree;
  Make(tree);
  HTREEITEM root = tree.AddRoot("Group");
  HTREEITEM child = tree.InsertItem("Child", 2, nullptr, TVI_LAST);
  NMTVDISPINFOA info{};
  info.item.hItem = root;
  EXPECT_TRUE(tree.CanEditLabel(&info));
  info.item.hItem = child;
  EXPECT_FALSE(tree.CanEditLabel(&info));
  EXPECT_FALSE(tree.CanEditLabel(nullptr));

  // Stays as it is unless EndEditLabel writes the new name to it.
  CString out = "unchanged";
  char text[] = "Renamed";
  info.item.pszText = text;
  EXPECT_EQ(tree.EndEditLabel(&info, out), 0);  // the child: nothing
  EXPECT_STREQ(out, "unchanged");
  EXPECT_STREQ(tree.GetItemText(child), "Child");

  info.item.hItem = root;
  info.item.pszText = nullptr;  // a cancelled edit
  EXPECT_EQ(tree.EndEditLabel(&info, out), 0);
  EXPECT_STREQ(out, "unchanged");
  EXPECT_STREQ(tree.GetItemText(root), "Group");

  info.item.pszText = text;
  // The result is 0 for an accepted name too, so only out and the item show the change. No label
  // edit runs in the control here, so EndEditLabel itself set the item's new text.
  EXPECT_EQ(tree.EndEditLabel(&info, out), 0);
  EXPECT_STREQ(out, "Renamed");
  EXPECT_STREQ(tree.GetItemText(root), "Renamed");
}

TEST_F(GroupTreeTest, DialogCodeAddsTabToTheTreesOwn) {
  WGroupTree tree;
  Make(tree);
  CTreeCtrl plain;
  RECT r{4, 210, 100, 290};
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, r, &owner, 102));
  LRESULT base = plain.SendMessage(WM_GETDLGCODE);
  // Makes sure the plain tree does not ask for Tab already; otherwise the next check would prove
  // nothing.
  EXPECT_EQ(base & DLGC_WANTTAB, 0);
  EXPECT_EQ(tree.SendMessage(WM_GETDLGCODE), base | DLGC_WANTTAB);
}

TEST_F(GroupTreeTest, NullRollupsFindNothing) {
  WGroupTree tree;
  Make(tree);
  tree.AddRoot("Group");
  // The root has item data 0 and this item is given a null rollup, so a plain search for null
  // could match one of them; the calls below have to turn null away. The count shows that nothing
  // was removed.
  tree.InsertItem("Null value", 2, nullptr, TVI_LAST);
  EXPECT_EQ(tree.FindRollupItem(nullptr), nullptr);
  EXPECT_EQ(tree.SelectRollup(nullptr), 0);
  EXPECT_EQ(tree.RemoveRollupItem(nullptr), 0);
  EXPECT_EQ(tree.GetCount(), 2u);
}

}  // namespace
