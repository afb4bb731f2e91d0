// The check-box tree wrapper over a tree control of a test window: the
// pictures and how they read, toggling with subtrees and ancestors,
// insertion, the search by text, and presses by mouse and Space.
#include "suite/controls/checktree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "suite/runtime/reslib.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Runs the check-box wrapper against a real tree control in a popup host window. SetUp attaches
// the wrapper to the tree and empties the message log, so a test sees the messages it causes
// itself. Tests then insert and toggle items through the Tree functions, or fake mouse and key
// input and let Pump deliver it. Results are read two ways: State asks the wrapper for the logical
// state, while Picture reads the image index stored in the tree, which also shows whether a box is
// pushed.
constexpr int kTreeId = 300;

// Owns the resource library, the host and its tree child. Tests address the tree by host and id.
class CheckTree : public UserTest {
 protected:
  HMODULE library = nullptr;
  HWND host = nullptr;
  HWND tree = nullptr;

  void SetUp() override {
    UserTest::SetUp();
    library = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library, nullptr);
    RtSetResourceInstance(reinterpret_cast<HINSTANCE>(library));
    InitCommonControls();
    host = TopLevel(WS_POPUP | WS_VISIBLE, 50, 50, 300, 300);
    // For a child window the menu argument carries the control id, by which TreeAttach and the
    // other entry points find the tree.
    tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS, 0, 0, 280,
                           280, host, reinterpret_cast<HMENU>(UINT_PTR(kTreeId)), nullptr, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(TreeAttach(host, kTreeId));
    Pump();
    Log().clear();
  }
  void TearDown() override {
    // Destroying the host destroys the tree with it. The resource instance is then cleared before
    // the library is freed, so it is not left naming an unloaded module.
    if (host) DestroyWindow(host);
    RtSetResourceInstance(nullptr);
    if (library) FreeLibrary(library);
    UserTest::TearDown();
  }

  // Inserts through the wrapper as the last child; a null parent means the top level.
  HTREEITEM Add(HTREEITEM parent, const char* text, int state) {
    TVINSERTSTRUCTA is{};
    is.hParent = parent ? parent : TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT;
    is.item.pszText = const_cast<char*>(text);
    HTREEITEM item = TreeInsertItem(host, kTreeId, &is, state);
    EXPECT_NE(item, nullptr) << text;
    // Expanded after the insertion, because an item without children has nothing to expand.
    // StatePoint and the drawing test need the children to be visible.
    TreeView_Expand(tree, parent ? parent : TVI_ROOT, TVE_EXPAND);
    return item;
  }
  // 0 is unchecked, 1 checked and 2 anything else, such as a parent with mixed children.
  int State(HTREEITEM item) { return TreeGetCheckState(host, kTreeId, item); }
  // The index sits in bits 12 to 15 of the item state, so picture 2 is stored as 0x2000. Pictures
  // 1 and 2 are the unchecked and checked boxes, 4 and 5 the same boxes pushed.
  UINT Picture(HTREEITEM item) {
    return STATEIMAGEMASKTOINDEX(SendMessageA(tree, TVM_GETITEMSTATE, WPARAM(item), TVIS_STATEIMAGEMASK));
  }
  // Writes the picture straight into the tree, without TreeSetItemState. The state mask keeps the
  // item's other state bits as they are.
  void SetPicture(HTREEITEM item, UINT picture) {
    TVITEMA tv{};
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.state = INDEXTOSTATEIMAGEMASK(picture);
    SendMessageA(tree, TVM_SETITEMA, 0, LPARAM(&tv));
  }
  // The item selected in the tree, the tree given the focus, the log
  // cleared.
  void SelectWithFocus(HTREEITEM item) {
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    SetFocus(tree);
    Pump();
    Log().clear();
  }
  // A client point on the item's state picture.
  POINT StatePoint(HTREEITEM item) {
    RECT text{};
    TreeView_GetItemRect(tree, item, &text, TRUE);
    const int y = (text.top + text.bottom) / 2;
    // The picture lies left of the text, so the scan walks left from the text until the hit test
    // reports it. Three pixels more keep the point off the picture's edge.
    for (int x = text.left; x >= 0; --x) {
      TVHITTESTINFO hit{};
      hit.pt = POINT{x, y};
      SendMessageA(tree, TVM_HITTEST, 0, LPARAM(&hit));
      if (hit.hItem == item && (hit.flags & TVHT_ONITEMSTATEICON)) return POINT{x - 3, y};
    }
    // This records a failure but does not stop the test, so a point still has to be returned.
    ADD_FAILURE() << "no state picture";
    return POINT{0, 0};
  }
  // The point comes by value, so the caller's client point is unchanged; the faked mouse input
  // takes screen coordinates.
  POINT Screen(POINT client) {
    ClientToScreen(tree, &client);
    return client;
  }
  // The WM_COMMAND messages that reached the host, in log order.
  std::vector<Seen> Commands() {
    std::vector<Seen> out;
    for (const Seen& s : Log())
      if (s.message == WM_COMMAND && s.hwnd == host) out.push_back(s);
    return out;
  }
};

TEST_F(CheckTree, PicturesReadAsTheirStates) {
  HIMAGELIST images = TreeView_GetImageList(tree, TVSIL_STATE);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 7);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, 15);
  HTREEITEM item = Add(nullptr, "item", 0);
  struct {
    UINT picture;
    // Index 0 means no picture and 7 lies past the last of the seven images, 0 to 6; both read as
    // 2, like the pictures 3 and 6.
    int state;
  } cases[] = {{0, 2}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 1}, {6, 2}, {7, 2}};
  for (const auto& c : cases) {
    SetPicture(item, c.picture);
    EXPECT_EQ(State(item), c.state) << c.picture;
  }
}

TEST_F(CheckTree, InsertedStatesAndTheirPictures) {
  HTREEITEM parent = Add(nullptr, "parent", 1);
  EXPECT_EQ(Picture(parent), 2u);
  HTREEITEM a = Add(parent, "a", 1);
  EXPECT_EQ(Picture(a), 2u);
  EXPECT_EQ(State(parent), 1);
  HTREEITEM b = Add(parent, "b", 0);
  EXPECT_EQ(Picture(b), 1u);
  EXPECT_EQ(State(parent), 2) << "one checked, one unchecked";
  SendMessageA(tree, TVM_DELETEITEM, 0, LPARAM(b));
  // Puts the parent back to checked, so that the 2 read below comes from inserting c.
  TreeSetItemState(host, kTreeId, parent, 1);
  HTREEITEM c = Add(parent, "c", 2);
  EXPECT_EQ(Picture(c), 0u) << "state 2 inserts no picture";
  EXPECT_EQ(State(c), 2);
  EXPECT_EQ(State(parent), 2);
  // The caller's state bits other than the picture are kept.
  TVINSERTSTRUCTA is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_STATE;
  is.item.pszText = const_cast<char*>("bold");
  // The state names picture 5 but the mask covers bold alone; the item must get picture 1 from the
  // argument 0 and still be bold.
  is.item.state = TVIS_BOLD | INDEXTOSTATEIMAGEMASK(5);
  is.item.stateMask = TVIS_BOLD;
  HTREEITEM bold = TreeInsertItem(host, kTreeId, &is, 0);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(Picture(bold), 1u);
  EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMSTATE, WPARAM(bold), TVIS_BOLD) & TVIS_BOLD);
}

TEST_F(CheckTree, TogglingAPartlyCheckedParentChecksThenUnchecksItsSubtree) {
  HTREEITEM root = Add(nullptr, "root", 0);
  HTREEITEM a = Add(root, "a", 1);
  HTREEITEM b = Add(root, "b", 0);
  HTREEITEM b1 = Add(b, "b1", 0);
  HTREEITEM b2 = Add(b, "b2", 2);
  // Starts from a mixed root, which the first toggle takes to checked and the second to unchecked,
  // for the whole subtree.
  ASSERT_EQ(State(root), 2);
  const HTREEITEM all[] = {root, a, b, b1, b2};
  ASSERT_TRUE(TreeToggleItem(host, kTreeId, root));
  for (HTREEITEM i : all) EXPECT_EQ(State(i), 1);
  ASSERT_TRUE(TreeToggleItem(host, kTreeId, root));
  for (HTREEITEM i : all) EXPECT_EQ(State(i), 0);
  // b2 was inserted without a picture; toggling an ancestor gives it an ordinary unchecked box.
  EXPECT_EQ(Picture(b2), 1u);
}

TEST_F(CheckTree, CheckingTheLastUncheckedChildChecksTheParentAndRecomputesUp) {
  HTREEITEM g = Add(nullptr, "grand", 0);
  HTREEITEM p1 = Add(g, "p1", 0);
  HTREEITEM c1 = Add(p1, "c1", 1);
  HTREEITEM c2 = Add(p1, "c2", 0);
  HTREEITEM p2 = Add(g, "p2", 1);
  (void)c1;
  EXPECT_EQ(State(p1), 2);
  EXPECT_EQ(State(g), 2);
  // With c2 checked both children of p1 are checked, so p1 becomes 1; p2 is 1 already, so the
  // grandparent becomes 1 as well.
  EXPECT_EQ(TreeSetItemState(host, kTreeId, c2, 1), 0);
  EXPECT_EQ(State(p1), 1);
  EXPECT_EQ(State(g), 1);
  // Unchecking p2 leaves p1 checked, so the grandparent is mixed. Unchecking p1 next leaves
  // nothing checked below it, giving 0.
  TreeToggleItem(host, kTreeId, p2);
  EXPECT_EQ(State(g), 2);
  TreeToggleItem(host, kTreeId, p1);
  EXPECT_EQ(State(g), 0);
}

TEST_F(CheckTree, SearchByText) {
  // Both labels agree in their first 63 characters and differ after that.
  const std::string stem(63, 'x');
  HTREEITEM root = Add(nullptr, "root", 0);
  HTREEITEM first = Add(root, (stem + "-first").c_str(), 1);
  Add(root, (stem + "-second").c_str(), 0);
  (void)first;
  // The search for the second label stops at the first item: the answer is 1, that item's state,
  // while the second item is unchecked.
  EXPECT_EQ(TreeGetStateByText(host, kTreeId, (stem + "-second").c_str()), 1) << "the first of equal stems";
  EXPECT_EQ(TreeGetStateByText(host, kTreeId, "nowhere"), 2);
  // One character short of the stem finds nothing, so a mere prefix is no match.
  EXPECT_EQ(TreeGetStateByText(host, kTreeId, std::string(62, 'x').c_str()), 2);
  // The root is mixed and reads 2, the same answer as for a text not found; FindItemByText below
  // tells the two apart.
  EXPECT_EQ(TreeGetStateByText(host, kTreeId, "root"), 2);
  WCheckTree* w = WCheckTree::FromTree(tree);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->FindItemByText("root"), root);
}

TEST_F(CheckTree, AClickOnThePictureTogglesAndTellsTheParent) {
  HTREEITEM root = Add(nullptr, "root", 0);
  HTREEITEM a = Add(root, "a", 0);
  Pump();
  POINT p = Screen(StatePoint(a));
  HeadlessMouseDown(p.x, p.y);
  Pump();
  EXPECT_EQ(Picture(a), 4u) << "pushed while held";
  // The capture keeps mouse messages coming to the tree even when the pointer leaves it; the
  // release must give it up again.
  EXPECT_EQ(GetCapture(), tree);
  HeadlessMouseUp(p.x, p.y);
  Pump();
  EXPECT_EQ(State(a), 1);
  EXPECT_EQ(Picture(a), 2u);
  // a is the only child, so checking it checks the root too.
  EXPECT_EQ(State(root), 1);
  std::vector<Seen> cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  // The command has the tree's id in the low word and 1 in the high word, with the tree's handle
  // in lParam.
  EXPECT_EQ(cmds[0].wParam, MAKEWPARAM(kTreeId, 1));
  EXPECT_EQ(cmds[0].lParam, LPARAM(tree));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CheckTree, TheSecondClickOfADoubleClickPressesAgain) {
  HTREEITEM a = Add(nullptr, "a", 0);
  Pump();
  Log().clear();
  POINT p = Screen(StatePoint(a));
  HeadlessClick(p.x, p.y);
  // The first click has already checked the item, so this press shows the pushed checked box and
  // its release unchecks it. Each of the two toggles sends a command.
  HeadlessMouseDown(p.x, p.y);  // arrives as a double click
  Pump();
  EXPECT_EQ(Picture(a), 5u) << "checked, pushed";
  HeadlessMouseUp(p.x, p.y);
  Pump();
  EXPECT_EQ(State(a), 0);
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(CheckTree, AReleaseOffThePictureTogglesNothing) {
  HTREEITEM a = Add(nullptr, "a", 1);
  Pump();
  POINT p = Screen(StatePoint(a));
  HeadlessMouseDown(p.x, p.y);
  // 80 pixels to the right is well off the picture; the press goes on but the box no longer looks
  // pushed.
  HeadlessMouseMove(p.x + 80, p.y);
  Pump();
  EXPECT_EQ(Picture(a), 2u) << "off the picture: the normal look";
  HeadlessMouseMove(p.x, p.y);
  Pump();
  EXPECT_EQ(Picture(a), 5u) << "back over it: pushed again";
  // The last look was pushed, so this shows that the place of the release decides, not the picture
  // before it.
  HeadlessMouseUp(p.x + 80, p.y + 1);
  Pump();
  EXPECT_EQ(State(a), 1);
  EXPECT_EQ(Picture(a), 2u);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(CheckTree, SpaceTogglesTheSelectedItemOnRelease) {
  // Two items, so that the test shows the selected one toggling and the other staying as it was.
  HTREEITEM a = Add(nullptr, "a", 0);
  HTREEITEM b = Add(nullptr, "b", 0);
  SelectWithFocus(b);
  HeadlessKeyDown(VK_SPACE);
  Pump();
  // The key going down only shows the pushed box; the state changes when it comes up.
  EXPECT_EQ(Picture(b), 4u);
  HeadlessKeyDown(VK_SPACE);  // auto-repeat starts no second press
  Pump();
  HeadlessKeyUp(VK_SPACE);
  Pump();
  EXPECT_EQ(State(b), 1);
  EXPECT_EQ(State(a), 0);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(CheckTree, SpaceDuringAMousePressDoesNothing) {
  HTREEITEM a = Add(nullptr, "a", 0);
  HTREEITEM b = Add(nullptr, "b", 0);
  SelectWithFocus(b);
  POINT p = Screen(StatePoint(a));
  // The key is pressed and released inside the mouse press on a, while b is selected. Only a may
  // toggle, and the single command is the mouse's.
  HeadlessMouseDown(p.x, p.y);
  HeadlessKeyDown(VK_SPACE);
  HeadlessKeyUp(VK_SPACE);
  HeadlessMouseUp(p.x, p.y);
  Pump();
  EXPECT_EQ(State(a), 1);
  EXPECT_EQ(State(b), 0);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(CheckTree, TheCheckedPictureIsDrawn) {
  HTREEITEM on = Add(nullptr, "on", 1);
  HTREEITEM off = Add(nullptr, "off", 0);
  // Paints at once, so that the pixels read below belong to the current states.
  RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  // Counts black pixels on the item's row left of its text, where the picture is. PixelAt is given
  // window coordinates, hence the client origin is taken relative to the window's corner.
  auto blackLeftOfText = [&](HTREEITEM item) {
    RECT text{};
    TreeView_GetItemRect(tree, item, &text, TRUE);
    POINT origin{0, 0};
    ClientToScreen(tree, &origin);
    RECT w{};
    GetWindowRect(tree, &w);
    int n = 0;
    for (int y = text.top; y < text.bottom; ++y)
      for (int x = 0; x < text.left; ++x)
        if (PixelAt(tree, origin.x - w.left + x, origin.y - w.top + y) == RGB(0, 0, 0)) ++n;
    return n;
  };
  // The check mark adds black to the box's frame.
  EXPECT_GT(blackLeftOfText(off), 0);
  EXPECT_GT(blackLeftOfText(on), blackLeftOfText(off));
}

TEST_F(CheckTree, EntryPointsOnATreeWithoutWrapper) {
  HWND bare = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, host,
                              reinterpret_cast<HMENU>(UINT_PTR(301)), nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  TVINSERTSTRUCTA is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT;
  is.item.pszText = const_cast<char*>("x");
  EXPECT_EQ(TreeInsertItem(host, 301, &is, 1), nullptr);
  // With -1 as the id, the first argument is the tree itself. Without a wrapper the answer is 0,
  // not the 2 that a wrapped tree gives for an unknown text.
  EXPECT_EQ(TreeGetStateByText(bare, -1, "x"), 0);
  EXPECT_FALSE(TreeToggleItem(host, 301, nullptr));
  // The refused insertion must not leave an item behind.
  EXPECT_EQ(TreeView_GetCount(bare), 0u);
  EXPECT_FALSE(TreeAttach(host, 999));
  // A tree has one wrapper at most; the bare one takes one by its handle.
  EXPECT_FALSE(TreeAttach(host, kTreeId));
  EXPECT_TRUE(TreeAttach(bare, -1));
  EXPECT_NE(TreeInsertItem(bare, -1, &is, 1), nullptr);
  // The wrapper attached by handle is the one found through host and id.
  EXPECT_EQ(TreeGetStateByText(host, 301, "x"), 1);
}

}  // namespace
