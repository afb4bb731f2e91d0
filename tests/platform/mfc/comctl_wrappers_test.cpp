// The control wrappers against the real controls: an image list loaded from
// a bitmap resource with a mask colour (pixels), list ownership and the
// temporary map, a tree built, walked, edited, hit-tested and drawn with
// its images, a tool tip timed from relayed messages under the manual
// clock, and a tab row.
#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/imagelist.h"
#include "platform/mfc/module.h"
#include "platform/mfc/tabctrl.h"
#include "platform/mfc/tooltip.h"
#include "platform/mfc/treectrl.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "tests/platform/comctl/ccfixture.h"
#include "tests/support/builtlib.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A packed 24-bit bitmap (header and bottom-up rows) of the pixels given
// top row first: what a bitmap resource holds.
std::vector<uint8_t> PackedBitmap(int w, int h, const std::vector<COLORREF>& topDown) {
  BITMAPINFOHEADER hdr{};
  hdr.biSize = sizeof hdr;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = 24;
  std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(&hdr), reinterpret_cast<uint8_t*>(&hdr) + sizeof hdr);
  const int stride = (w * 3 + 3) & ~3;
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(size_t(stride), 0);
    for (int x = 0; x < w; ++x) {
      COLORREF c = topDown[size_t(y * w + x)];
      row[size_t(x * 3)] = GetBValue(c);
      row[size_t(x * 3 + 1)] = GetGValue(c);
      row[size_t(x * 3 + 2)] = GetRValue(c);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}


// Three 4 x 4 images side by side (red, blue, green), each with a white
// top-left pixel, the mask colour of the lists made from it.
std::vector<uint8_t> ThreeImages() {
  std::vector<COLORREF> px;
  const COLORREF fill[3] = {kRed, kBlue, kGreen};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) px.push_back((x % 4 == 0 && y == 0) ? kWhite : fill[x / 4]);
  return PackedBitmap(12, 4, px);
}

// A resource module (bitmaps and texts) that is the framework's resource
// handle for the test's life.
class ResourceModule {
 public:
  explicit ResourceModule(const std::vector<resfile::Item>& items) : lib_(items) {
    AfxSetResourceHandle(lib_.module());
  }
  ~ResourceModule() { AfxSetResourceHandle(nullptr); }

 private:
  testsupport::BuiltLibrary lib_;
};

class WrapperTest : public CcTest {
 protected:
  HWND parent = nullptr;
  CWnd parentWnd;
  void SetUp() override {
    CcTest::SetUp();
    parent = Parent(400, 300);
    ASSERT_TRUE(parentWnd.Attach(parent));
    Pump();
  }
  void TearDown() override {
    parentWnd.Detach();
    AfxDeleteTempWindowMap();
    AfxDeleteTempImageListMap();
    CcTest::TearDown();
  }
  void Wait(DWORD ms) {
    KernelClockAdvance(ms);
    Pump();
  }
};

// ---------------------------------------------------------------------------
// Image lists

TEST_F(WrapperTest, ImageListFromABitmapResourceDrawsTransparentWhereTheMaskColourWas) {
  ResourceModule res({{2, 700, 0, ThreeImages()}});
  CImageList images;
  ASSERT_TRUE(images.Create(700u, 4, 1, kWhite));
  EXPECT_EQ(images.GetImageCount(), 3);
  int cx = 0, cy = 0;
  ASSERT_TRUE(images.GetImageSize(&cx, &cy));
  EXPECT_EQ(cx, 4);
  EXPECT_EQ(cy, 4);
  EXPECT_FALSE(images.Create(700u, 4, 1, kWhite));  // one list per object

  // Drawn over yellow: the mask-colour pixel lets the yellow through.
  HDC dc = GetDC(parent);
  RECT back{0, 0, 100, 40};
  HBRUSH yellow = CreateSolidBrush(kYellow);
  FillRect(dc, &back, yellow);
  DeleteObject(yellow);
  struct Case {
    int index;
    int x;
    COLORREF body;
  } cases[] = {{0, 10, kRed}, {1, 20, kBlue}, {2, 30, kGreen}};
  for (const Case& c : cases) {
    EXPECT_TRUE(images.Draw(dc, c.index, POINT{c.x, 10}, ILD_TRANSPARENT));
    EXPECT_EQ(PixelAt(parent, c.x, 10), kYellow) << c.index;
    EXPECT_EQ(PixelAt(parent, c.x + 1, 10), c.body) << c.index;
    EXPECT_EQ(PixelAt(parent, c.x + 3, 13), c.body) << c.index;
  }
  // ILD_NORMAL fills the masked pixels with the background colour.
  EXPECT_EQ(images.SetBkColor(kBlue), COLORREF(CLR_NONE));
  EXPECT_EQ(images.GetBkColor(), kBlue);
  EXPECT_TRUE(images.Draw(dc, 0, POINT{50, 10}, ILD_NORMAL));
  EXPECT_EQ(PixelAt(parent, 50, 10), kBlue);
  EXPECT_EQ(PixelAt(parent, 51, 10), kRed);
  EXPECT_FALSE(images.Draw(dc, 3, POINT{60, 10}, ILD_NORMAL));  // no such image
  ReleaseDC(parent, dc);

  // A bitmap the module does not hold makes no list.
  CImageList missing;
  EXPECT_FALSE(missing.Create(701u, 4, 1, kWhite));
  EXPECT_EQ(missing.m_hImageList, nullptr);
}

TEST_F(WrapperTest, ImageListAddsWithAMaskColourAndRemoves) {
  CImageList images;
  ASSERT_TRUE(images.Create(2, 2, ILC_COLOR24 | ILC_MASK, 2, 2));
  HBITMAP pair = CcBitmap32(4, 2, {kBlue, kRed, kGreen, kGreen,  //
                               kRed, kRed, kGreen, kBlue});
  EXPECT_EQ(images.Add(pair, kBlue), 0);
  EXPECT_EQ(images.Add(pair, kBlue), 2);
  EXPECT_EQ(images.GetImageCount(), 4);
  DeleteObject(pair);

  HDC dc = GetDC(parent);
  EXPECT_TRUE(images.Draw(dc, 1, POINT{10, 10}, ILD_TRANSPARENT));
  ReleaseDC(parent, dc);
  EXPECT_EQ(PixelAt(parent, 10, 10), kGreen);
  EXPECT_EQ(PixelAt(parent, 11, 11), kWhite);  // blue was the mask colour: the white client shows

  EXPECT_TRUE(images.Remove(0));
  EXPECT_EQ(images.GetImageCount(), 3);
  EXPECT_TRUE(images.Remove(-1));
  EXPECT_EQ(images.GetImageCount(), 0);
  EXPECT_TRUE(images.DeleteImageList());
  EXPECT_FALSE(images.DeleteImageList());
  EXPECT_EQ(images.GetImageCount(), 0);
}

TEST_F(WrapperTest, ImageListOwnershipAndTheTemporaryMap) {
  HIMAGELIST raw = ImageList_Create(2, 2, ILC_MASK, 1, 1);
  ASSERT_TRUE(raw);
  CImageList* temp = CImageList::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hImageList, raw);
  EXPECT_EQ(CImageList::FromHandle(raw), temp);  // the same object while the map lives
  EXPECT_EQ(CImageList::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(CImageList::FromHandle(nullptr), nullptr);
  // Emptying the map deletes the object, never the list.
  AfxDeleteTempImageListMap();
  EXPECT_EQ(ImageList_SetImageCount(raw, 2), TRUE);
  EXPECT_EQ(ImageList_GetImageCount(raw), 2);

  {
    CImageList owner;
    ASSERT_TRUE(owner.Attach(raw));
    EXPECT_EQ(CImageList::FromHandle(raw), &owner);
    EXPECT_EQ(CImageList::FromHandlePermanent(raw), &owner);
    CImageList other;
    EXPECT_FALSE(other.Attach(raw));  // one owner per list
    EXPECT_FALSE(other.Attach(nullptr));
    EXPECT_EQ(owner.Detach(), raw);
    EXPECT_EQ(CImageList::FromHandlePermanent(raw), nullptr);
  }
  // The detached list outlived its object.
  EXPECT_EQ(ImageList_GetImageCount(raw), 2);

  // The idle step empties the temporary map too.
  CImageList::FromHandle(raw);
  CWinApp app;
  app.OnIdle(0);
  CImageList* again = CImageList::FromHandle(raw);
  ASSERT_NE(again, nullptr);
  {
    CImageList owner;
    ASSERT_TRUE(owner.Attach(raw));  // takes over from the temporary object
    EXPECT_EQ(CImageList::FromHandle(raw), &owner);
  }  // and destroys the list with it
}

TEST_F(WrapperTest, ImageListDragImageFollowsTheStaticCalls) {
  CImageList images;
  ASSERT_TRUE(images.Create(2, 2, ILC_MASK, 1, 1));
  HBITMAP one = CcBitmap32(2, 2, {kRed, kRed, kRed, kRed});
  ASSERT_EQ(images.Add(one, static_cast<HBITMAP>(nullptr)), 0);
  DeleteObject(one);
  ASSERT_TRUE(images.BeginDrag(0, POINT{1, 1}));
  EXPECT_NE(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_TRUE(CImageList::DragEnter(&parentWnd, POINT{20, 20}));
  EXPECT_TRUE(CImageList::DragMove(POINT{30, 25}));
  POINT at{};
  ImageList_GetDragImage(&at, nullptr);
  EXPECT_EQ(at.x, 30);
  EXPECT_EQ(at.y, 25);
  EXPECT_TRUE(CImageList::DragLeave(&parentWnd));
  CImageList::EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Tree

class TreeWrapperTest : public WrapperTest {
 protected:
  CTreeCtrl tree;
  void MakeTree(DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_EDITLABELS) {
    ASSERT_TRUE(tree.Create(style, RECT{10, 10, 210, 210}, &parentWnd, 101));
  }
  void TearDown() override {
    if (tree.m_hWnd) tree.DestroyWindow();
    WrapperTest::TearDown();
  }
  std::vector<std::string> Children(HTREEITEM parentItem) {
    std::vector<std::string> out;
    for (HTREEITEM h = tree.GetChildItem(parentItem); h; h = tree.GetNextSiblingItem(h))
      out.push_back((LPCSTR)tree.GetItemText(h));
    return out;
  }
};

TEST_F(TreeWrapperTest, CreateMakesAChildControlAttachedToTheObject) {
  MakeTree();
  EXPECT_EQ(CWnd::FromHandlePermanent(tree.m_hWnd), &tree);
  EXPECT_EQ(::GetParent(tree.m_hWnd), parent);
  EXPECT_EQ(tree.GetDlgCtrlID(), 101);
  char cls[32] = {};
  GetClassNameA(tree.m_hWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, WC_TREEVIEWA);
  EXPECT_FALSE(tree.Create(WS_CHILD, RECT{0, 0, 10, 10}, &parentWnd, 102));  // one window per object

  // The object takes its control with it.
  HWND hwnd = nullptr;
  {
    CTreeCtrl other;
    ASSERT_TRUE(other.Create(WS_CHILD, RECT{0, 0, 10, 10}, &parentWnd, 103));
    hwnd = other.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(hwnd));
}

// A control class of the caller's, with a message map of its own.
class DlgCodeTree : public CTreeCtrl {
 public:
  int getDlgCodeSeen = 0;

 protected:
  afx_msg LRESULT OnGetDlgCode(WPARAM, LPARAM) {
    ++getDlgCodeSeen;
    return LRESULT(Default() | DLGC_WANTTAB);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DlgCodeTree, CTreeCtrl)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

TEST_F(TreeWrapperTest, AControlMadeByCreateRoutesItsMessagesThroughTheObject) {
  DlgCodeTree derived;
  ASSERT_TRUE(derived.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parentWnd, 104));
  LRESULT code = SendMessageA(derived.m_hWnd, WM_GETDLGCODE, 0, 0);
  EXPECT_EQ(derived.getDlgCodeSeen, 1);
  EXPECT_TRUE(code & DLGC_WANTTAB);
  // The control's own handling still runs underneath.
  HTREEITEM item = derived.InsertItem("one");
  EXPECT_EQ(derived.GetItemText(item), CString("one"));
}

TEST_F(TreeWrapperTest, BuildsWalksAndEditsItems) {
  MakeTree();
  HTREEITEM root = tree.InsertItem("Group");
  ASSERT_TRUE(root);
  HTREEITEM b = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "Bravo", 0, 0, 0, 0, 0x1234, root, TVI_LAST);
  HTREEITEM a = tree.InsertItem("Alpha", root, TVI_FIRST);
  HTREEITEM c = tree.InsertItem("Charlie", 1, 2, root, b);
  ASSERT_TRUE(a && b && c);
  TVINSERTSTRUCTA is{};
  is.hParent = c;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT;
  is.item.pszText = const_cast<char*>("Deep");
  HTREEITEM deep = tree.InsertItem(&is);
  ASSERT_TRUE(deep);

  EXPECT_EQ(tree.GetCount(), 5u);
  EXPECT_EQ(tree.GetRootItem(), root);
  EXPECT_EQ(tree.GetNextSiblingItem(root), nullptr);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(tree.GetPrevSiblingItem(b), a);
  EXPECT_EQ(tree.GetParentItem(deep), c);
  EXPECT_EQ(tree.GetParentItem(root), nullptr);
  EXPECT_TRUE(tree.ItemHasChildren(c));
  EXPECT_FALSE(tree.ItemHasChildren(a));

  // Fields by item.
  EXPECT_EQ(tree.GetItemData(b), DWORD_PTR(0x1234));
  EXPECT_TRUE(tree.SetItemData(a, DWORD_PTR(&tree)));
  EXPECT_EQ(tree.GetItemData(a), DWORD_PTR(&tree));
  int image = -1, selected = -1;
  ASSERT_TRUE(tree.GetItemImage(c, image, selected));
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  EXPECT_TRUE(tree.SetItemText(b, "Beta"));
  EXPECT_EQ(std::string((LPCSTR)tree.GetItemText(b)), "Beta");
  // A text longer than the first buffer comes back whole.
  const std::string longText(700, 'x');
  EXPECT_TRUE(tree.SetItemText(a, longText.c_str()));
  EXPECT_EQ(std::string((LPCSTR)tree.GetItemText(a)), longText);
  EXPECT_TRUE(tree.SetItemState(b, TVIS_BOLD, TVIS_BOLD));
  EXPECT_EQ(tree.GetItemState(b, TVIS_BOLD), UINT(TVIS_BOLD));

  // Selecting and expanding.
  EXPECT_TRUE(tree.Expand(root, TVE_EXPAND));
  EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), UINT(TVIS_EXPANDED));
  EXPECT_TRUE(tree.SelectItem(c));
  EXPECT_EQ(tree.GetSelectedItem(), c);
  EXPECT_TRUE(tree.EnsureVisible(deep));
  EXPECT_EQ(tree.GetItemState(c, TVIS_EXPANDED), UINT(TVIS_EXPANDED));

  // Sorting the children by text.
  EXPECT_TRUE(tree.SetItemText(c, "Able"));
  EXPECT_TRUE(tree.SortChildren(root));
  EXPECT_EQ(Children(root), (std::vector<std::string>{"Able", "Beta", longText}));

  // Deleting takes the children along.
  EXPECT_TRUE(tree.DeleteItem(c));
  EXPECT_EQ(tree.GetCount(), 3u);
  EXPECT_EQ(tree.GetItemText(c).GetLength(), 0);  // a deleted item has no text
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(TreeWrapperTest, EditLabelOpensTheEditControl) {
  MakeTree();
  HTREEITEM root = tree.InsertItem("Group");
  tree.InsertItem("Rollup", root);
  EXPECT_EQ(tree.GetEditControl(), nullptr);
  CWnd* edit = tree.EditLabel(root);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(tree.GetEditControl(), edit);
  EXPECT_EQ(::GetParent(edit->m_hWnd), tree.m_hWnd);
  char text[32] = {};
  edit->GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "Group");
  EXPECT_EQ(Count(TVN_BEGINLABELEDIT), 1);
  // Ending it with cancel closes the editor and keeps the label.
  edit->SetWindowText("Renamed");
  EXPECT_TRUE(tree.EndEditLabelNow(TRUE));
  EXPECT_EQ(tree.GetEditControl(), nullptr);
  EXPECT_EQ(std::string((LPCSTR)tree.GetItemText(root)), "Group");
  // A parent that refuses the edit gets no editor.
  Answers()[TVN_BEGINLABELEDIT] = TRUE;
  EXPECT_EQ(tree.EditLabel(root), nullptr);
  EXPECT_EQ(tree.GetEditControl(), nullptr);
}

TEST_F(TreeWrapperTest, HitTestAndItemRectsAgree) {
  MakeTree(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM root = tree.InsertItem("Group");
  HTREEITEM child = tree.InsertItem("Rollup", root);
  tree.Expand(root, TVE_EXPAND);
  RECT label{}, row{};
  ASSERT_TRUE(tree.GetItemRect(child, &label, TRUE));
  ASSERT_TRUE(tree.GetItemRect(child, &row, FALSE));
  EXPECT_LE(row.left, label.left);
  EXPECT_EQ(row.top, label.top);
  RECT rootLabel{};
  ASSERT_TRUE(tree.GetItemRect(root, &rootLabel, TRUE));
  EXPECT_LT(rootLabel.top, label.top);

  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(POINT{label.left + 2, (label.top + label.bottom) / 2}, &flags), child);
  EXPECT_EQ(flags, UINT(TVHT_ONITEMLABEL));
  EXPECT_EQ(tree.HitTest(POINT{rootLabel.left + 2, rootLabel.top + 1}), root);
  TVHITTESTINFO info{POINT{5, 190}, 0, nullptr};
  EXPECT_EQ(tree.HitTest(&info), nullptr);
  EXPECT_EQ(info.flags, UINT(TVHT_NOWHERE));
  // A collapsed parent hides its child's rectangle.
  tree.Expand(root, TVE_COLLAPSE);
  EXPECT_FALSE(tree.GetItemRect(child, &label, TRUE));
}

TEST_F(TreeWrapperTest, ImagesSetOnTheTreeAreDrawnWithTheSelectedImage) {
  ResourceModule res({{2, 700, 0, ThreeImages()}});
  CImageList images;
  ASSERT_TRUE(images.Create(700u, 4, 1, kWhite));
  MakeTree(WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);  // there was none
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &images);
  HTREEITEM root = tree.InsertItem("Group", 0, 0);
  HTREEITEM child = tree.InsertItem("Rollup", 0, 0, root);
  EXPECT_TRUE(tree.SetItemImage(child, 1, 2));
  tree.Expand(root, TVE_EXPAND);
  tree.SelectItem(root);
  Paint(tree.m_hWnd);

  // The image sits 3 pixels left of the label, centred in the row.
  auto bodyPixel = [&](HTREEITEM item, int dx, int dy) {
    RECT label{}, row{};
    EXPECT_TRUE(tree.GetItemRect(item, &label, TRUE));
    EXPECT_TRUE(tree.GetItemRect(item, &row, FALSE));
    int x = label.left - 3 - 4, y = row.top + (row.bottom - row.top - 4) / 2;
    return PixelAt(tree.m_hWnd, x + dx, y + dy);
  };
  EXPECT_EQ(bodyPixel(root, 1, 1), kRed);
  EXPECT_EQ(bodyPixel(root, 0, 0), GetSysColor(COLOR_WINDOW));  // masked: transparent
  EXPECT_EQ(bodyPixel(child, 1, 1), kBlue);
  tree.SelectItem(child);
  Paint(tree.m_hWnd);
  EXPECT_EQ(bodyPixel(child, 1, 1), kGreen);  // the selected image

  // Taking the list off answers the owner's object.
  EXPECT_EQ(tree.SetImageList(nullptr, TVSIL_NORMAL), &images);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), nullptr);
}

// ---------------------------------------------------------------------------
// Tool tips

class ToolTipWrapperTest : public WrapperTest {
 protected:
  CToolTipCtrl tip;
  CWnd button;
  void SetUp() override {
    WrapperTest::SetUp();
    Register("Btn");
    ASSERT_TRUE(button.Attach(Child(parent, 5, 150, 150, 60, 30, WS_CHILD | WS_VISIBLE, "Btn")));
    ASSERT_TRUE(tip.Create(&parentWnd));
    Pump();
  }
  void TearDown() override {
    if (tip.m_hWnd) tip.DestroyWindow();
    button.Detach();
    WrapperTest::TearDown();
  }
  // The pointer rests on the point of the window; the message goes to the tip.
  void Relay(CWnd& w, UINT message, int x, int y) {
    POINT p = Screen(w.m_hWnd, x, y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
    MSG m{w.m_hWnd, message, 0, MAKELPARAM(x, y), 0, p};
    tip.RelayEvent(&m);
  }
  bool Shown() { return IsWindowVisible(tip.m_hWnd) != 0; }
  std::string Text(CWnd* w, UINT_PTR id = 0) {
    CString s;
    tip.GetText(s, w, id);
    return (LPCSTR)s;
  }
};

TEST_F(ToolTipWrapperTest, CreateMakesAPopupOwnedByTheParent) {
  char cls[32] = {};
  GetClassNameA(tip.m_hWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, TOOLTIPS_CLASSA);
  EXPECT_TRUE(tip.GetStyle() & WS_POPUP);
  EXPECT_EQ(GetWindow(tip.m_hWnd, GW_OWNER), parent);
  EXPECT_EQ(tip.GetToolCount(), 0);
  HWND hwnd = nullptr;
  {
    CToolTipCtrl other;
    ASSERT_TRUE(other.Create(&parentWnd, TTS_ALWAYSTIP));
    EXPECT_TRUE(other.GetStyle() & TTS_ALWAYSTIP);
    hwnd = other.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(hwnd));  // the object takes its control with it
}

TEST_F(ToolTipWrapperTest, ToolsByWindowAndByRectangleWithTextsFromResources) {
  ResourceModule res({{6, 40, 0, Bytes("From the module")}});
  ASSERT_TRUE(tip.AddTool(&button, "Button tip"));
  RECT corner{0, 0, 20, 20};
  ASSERT_TRUE(tip.AddTool(&parentWnd, 40u, &corner, 9));
  EXPECT_FALSE(tip.AddTool(nullptr, "none"));
  EXPECT_EQ(tip.GetToolCount(), 2);

  // The window tool is kept under the window's parent, named by the window.
  TOOLINFOA ti{};
  ASSERT_TRUE(tip.GetToolInfo(ti, &button));
  EXPECT_EQ(ti.hwnd, parent);
  EXPECT_EQ(ti.uId, reinterpret_cast<UINT_PTR>(button.m_hWnd));
  EXPECT_TRUE(ti.uFlags & TTF_IDISHWND);
  ASSERT_TRUE(tip.GetToolInfo(ti, &parentWnd, 9));
  EXPECT_EQ(ti.hwnd, parent);
  EXPECT_FALSE(ti.uFlags & TTF_IDISHWND);
  EXPECT_EQ(ti.rect.right, 20);
  EXPECT_EQ(ti.rect.bottom, 20);
  EXPECT_FALSE(tip.GetToolInfo(ti, &parentWnd, 10));

  EXPECT_EQ(Text(&button), "Button tip");
  EXPECT_EQ(Text(&parentWnd, 9), "From the module");
  tip.UpdateTipText("Changed", &button);
  EXPECT_EQ(Text(&button), "Changed");
  tip.UpdateTipText(40u, &button);
  EXPECT_EQ(Text(&button), "From the module");
  EXPECT_EQ(Text(&parentWnd, 10), "");  // no such tool

  tip.DelTool(&button);
  EXPECT_EQ(tip.GetToolCount(), 1);
  EXPECT_FALSE(tip.GetToolInfo(ti, &button));
  tip.DelTool(&parentWnd, 9);
  EXPECT_EQ(tip.GetToolCount(), 0);
}

TEST_F(ToolTipWrapperTest, RelayedMessagesShowTheTipAfterTheDelay) {
  ASSERT_TRUE(tip.AddTool(&button, "Button tip"));
  tip.Activate(TRUE);
  tip.SetDelayTime(TTDT_INITIAL, 300);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 300);
  Relay(button, WM_MOUSEMOVE, 10, 10);
  Wait(299);
  EXPECT_FALSE(Shown());
  Wait(1);
  ASSERT_TRUE(Shown());
  // A new text reaches the shown tip.
  tip.UpdateTipText("Changed", &button);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Text(&button), "Changed");
  // A relayed press hides it.
  Relay(button, WM_LBUTTONDOWN, 10, 10);
  EXPECT_FALSE(Shown());

  // Switched off, the control shows nothing however long the pointer rests.
  tip.Activate(FALSE);
  Relay(button, WM_MOUSEMOVE, 300, 10);
  Relay(button, WM_MOUSEMOVE, 20, 10);
  Wait(5000);
  EXPECT_FALSE(Shown());

  // The automatic delay sets the initial one and derives the others.
  tip.Activate(TRUE);
  tip.SetDelayTime(100u);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 100);
  EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 1000);
  EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), 20);
}

// ---------------------------------------------------------------------------
// Tab row

TEST_F(WrapperTest, TabRowInsertsSelectsAndMeasures) {
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 210}, &parentWnd, 200));
  EXPECT_EQ(tabs.GetCurSel(), -1);
  EXPECT_EQ(tabs.InsertItem(0, "General"), 0);
  EXPECT_EQ(tabs.InsertItem(5, "Render", 1), 1);  // past the end appends
  EXPECT_EQ(tabs.InsertItem(0, "First"), 0);
  EXPECT_EQ(tabs.GetItemCount(), 3);
  char text[32] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(tabs.GetItem(2, &item));
  EXPECT_STREQ(text, "Render");
  EXPECT_EQ(item.iImage, 1);

  // The first tab inserted became selected, and the selection stays on it
  // when a tab goes in before it.
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_EQ(tabs.SetCurSel(2), 1);
  EXPECT_EQ(tabs.GetCurSel(), 2);
  EXPECT_EQ(tabs.SetCurSel(7), -1);
  EXPECT_EQ(tabs.GetCurSel(), 2);

  RECT a{}, b{};
  ASSERT_TRUE(tabs.GetItemRect(0, &a));
  ASSERT_TRUE(tabs.GetItemRect(1, &b));
  EXPECT_EQ(a.top, b.top);
  EXPECT_LE(a.right, b.left + 2);
  EXPECT_FALSE(tabs.GetItemRect(3, &a));
  TCHITTESTINFO hit{POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 0};
  EXPECT_EQ(tabs.HitTest(&hit), 1);

  // The display area lies inside the window, below the tab row, and
  // growing it again gives the window back.
  RECT area{0, 0, 300, 200};
  tabs.AdjustRect(FALSE, &area);
  EXPECT_GE(area.top, a.bottom - 2);
  EXPECT_GT(area.left, 0);
  EXPECT_LT(area.right, 300);
  tabs.AdjustRect(TRUE, &area);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 300);
  EXPECT_EQ(area.bottom, 200);

  CImageList images;
  ASSERT_TRUE(images.Create(4, 4, ILC_MASK, 2, 1));
  EXPECT_EQ(tabs.SetImageList(&images), nullptr);
  EXPECT_EQ(tabs.GetImageList(), &images);

  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_EQ(tabs.GetItemCount(), 2);
  EXPECT_TRUE(tabs.DeleteAllItems());
  EXPECT_EQ(tabs.GetItemCount(), 0);
  EXPECT_EQ(tabs.SetImageList(nullptr), &images);
  tabs.DestroyWindow();
}

}  // namespace
