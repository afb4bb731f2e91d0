// The UI library's shared brushes and fonts, dialog units, and the
// owner-drawn menu copies with their check marks.
#include "suite/runtime/uires.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/clock.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/resload.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "tests/suite/runtime/drawcanvas.h"
#include "tests/suite/runtime/ui/scratchres.h"
#include "tests/support/surfacepixel.h"

namespace {

using drawtest::Canvas;

// Tests start from a reset window system, and TearDown also runs after a test stopped at an
// ASSERT. Several tests have already called UiFreeResources by then, so a second release must be
// harmless.
class UiResources : public ::testing::Test {
 protected:
  void SetUp() override { UserResetState(); }
  void TearDown() override {
    // The release comes before the reset, so that the library gives its handles back while the
    // state they were made under still stands.
    UiFreeResources();
    UserResetState();
  }
};

// Builds a resource script holding only dialog 0x5030, so that a test can choose the template's
// font size. It carries no bitmaps, which suits tests that look at fonts and dialog units alone.
std::string FontDialog(int points) {
  return "dialog 0x5030\n  at 0 0 100 40\n  style WS_POPUP\n  font " + std::to_string(points) +
         " \"MS Sans Serif\"\n  item Static -1 \"Sample\" 4 4 60 10\nend\n";
}

// GetObjectA answers the number of bytes it copied, so a deleted or wrong handle fails the
// expectation here. The caller still gets a structure, zeroed, since EXPECT does not stop the
// test.
LOGFONTA Describe(HFONT font) {
  LOGFONTA f{};
  EXPECT_EQ(GetObjectA(font, sizeof f, &f), static_cast<int>(sizeof f));
  return f;
}

// Meaningful for solid brushes only: lbColor is not a colour for a pattern brush, so the pattern
// tests fill a canvas and read pixels instead.
COLORREF BrushColor(HBRUSH brush) {
  LOGBRUSH b{};
  EXPECT_EQ(GetObjectA(brush, sizeof b, &b), static_cast<int>(sizeof b));
  return b.lbColor;
}

// A dialog procedure that answers FALSE leaves each message to the dialog manager's default
// handling.
INT_PTR IgnoreAll(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The pixel width of 4 and height of 8 dialog units of the library's
// template, measured by the dialog manager itself.
SIZE TemplateUnits() {
  HWND dialog = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(0x5030), nullptr, IgnoreAll, 0);
  EXPECT_NE(dialog, nullptr);
  // MapDialogRect scales x by the base width over 4 and y by the base height over 8. Mapping 4 by
  // 8 units therefore gives back the base width and height themselves, with no rounding.
  RECT r{0, 0, 4, 8};
  MapDialogRect(dialog, &r);
  DestroyWindow(dialog);
  return SIZE{r.right, r.bottom};
}

TEST_F(UiResources, ResourceNumbersExistWithTheirKinds) {
  ScratchResources library;
  struct {
    WORD id;
    LPCSTR type;
  } const wanted[] = {{0x5030, RT_DIALOG}, {0x5050, RT_BITMAP}, {0x50A0, RT_BITMAP}, {0x50A1, RT_BITMAP}};
  for (const auto& w : wanted)
    EXPECT_NE(FindResourceA(library.module(), MAKEINTRESOURCEA(w.id), w.type), nullptr) << std::hex << w.id;
  // The check marks fill the system's check-mark box.
  HBITMAP check = LoadBitmapA(library.module(), MAKEINTRESOURCEA(0x50A0));
  BITMAP info{};
  ASSERT_TRUE(GetObjectA(check, sizeof info, &info));
  // The dimensions come packed in one value, the width in the low word and the height in the high
  // word.
  LONG box = GetMenuCheckMarkDimensions();
  EXPECT_EQ(info.bmWidth, LOWORD(box));
  EXPECT_EQ(info.bmHeight, HIWORD(box));
  DeleteObject(check);
}

TEST_F(UiResources, SmallFontIsFiveSixthsOfTheDialogFontInArial) {
  HDC screen = GetDC(nullptr);
  // The heights in the table hold at 96 dots per inch only: 9 points are 9 * 96 / 72 = 12 pixels,
  // 8 points are 10.67, rounded to 11, and 24 points are 32. Negative heights ask for character
  // height rather than cell height.
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
  struct {
    int points;
    LONG dialogHeight;
    // Five sixths of the dialog height, cut towards zero: -12 gives -10, -11 gives -9.17 and so
    // -9, and -32 gives -26.67 and so -26. The last row tells cutting from rounding, which would
    // give -27.
    LONG smallHeight;
  } const cases[] = {{9, -12, -10}, {8, -11, -9}, {24, -32, -26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    ScratchResources library(FontDialog(c.points));
    ASSERT_TRUE(UiInitResources());
    LOGFONTA dialog = Describe(UiGetDialogFont());
    EXPECT_EQ(dialog.lfHeight, c.dialogHeight);
    EXPECT_EQ(dialog.lfWeight, FW_NORMAL);
    EXPECT_STREQ(dialog.lfFaceName, "MS Sans Serif");
    LOGFONTA small = Describe(UiGetSmallFont());
    EXPECT_EQ(small.lfHeight, c.smallHeight);
    EXPECT_STREQ(small.lfFaceName, "Arial");
    EXPECT_EQ(small.lfWeight, FW_NORMAL);
    EXPECT_EQ(small.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(small.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_EQ(small.lfQuality, PROOF_QUALITY);
    // Ends the round before its library goes out of scope, so that the next UiInitResources makes
    // its fonts from the next template.
    UiFreeResources();
  }
}

TEST_F(UiResources, DialogUnitsAreTheTemplatesMapping) {
  {
    // The inner block destroys this library before the second one, with the larger font, is made.
    ScratchResources library;
    ASSERT_TRUE(UiInitResources());
    SIZE expected = TemplateUnits();
    SIZE size{};
    EXPECT_TRUE(UiGetDialogCharSize(&size));
    EXPECT_EQ(size.cx, expected.cx);
    EXPECT_EQ(size.cy, expected.cy);
    EXPECT_EQ(UiGetDialogCharHeight(), expected.cy);
    UiFreeResources();
  }
  // A large template font gives large units: they are the template's, not
  // the system font's.
  ScratchResources big(FontDialog(24));
  ASSERT_TRUE(UiInitResources());
  SIZE expected = TemplateUnits();
  SIZE size{};
  EXPECT_TRUE(UiGetDialogCharSize(&size));
  EXPECT_EQ(size.cx, expected.cx);
  EXPECT_EQ(size.cy, expected.cy);
  EXPECT_GT(size.cy, HIWORD(GetDialogBaseUnits()));
}

TEST_F(UiResources, MissingTemplateFallsBackToTheStockFontAndBaseUnits) {
  ScratchResources library("");
  ASSERT_TRUE(UiInitResources());
  HFONT stock = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  EXPECT_EQ(UiGetDialogFont(), stock);
  SIZE size{};
  EXPECT_TRUE(UiGetDialogCharSize(&size));
  // Packed like the check-mark dimensions: the average character width in the low word, the height
  // in the high word.
  LONG base = GetDialogBaseUnits();
  EXPECT_EQ(size.cx, LOWORD(base));
  EXPECT_EQ(size.cy, HIWORD(base));
  // The small font is still made from the stock font's description.
  ASSERT_NE(UiGetSmallFont(), nullptr);
  EXPECT_NE(UiGetSmallFont(), stock);
  // The product is taken before the division. Written as 5 / 6 first, integer arithmetic would
  // give 0 for every height.
  EXPECT_EQ(Describe(UiGetSmallFont()).lfHeight, Describe(stock).lfHeight * 5 / 6);
  // Without bitmap 0x5050 the pattern brush is still a grey checkerboard.
  Canvas canvas(8, 8);
  RECT all{0, 0, 8, 8};
  ASSERT_NE(UiGetPatternBrush(), nullptr);
  FillRect(canvas.dc(), &all, UiGetPatternBrush());
  // A checkerboard blackens half of the 8 by 8 canvas: 64 / 2 = 32 pixels.
  EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), 32);
  // Exactly one of two neighbouring pixels may be white. Which of them it is stays open here,
  // while the test of bitmap 0x5050 fixes it.
  EXPECT_FALSE(canvas.Is(0, 0, RGB(255, 255, 255)) == canvas.Is(1, 0, RGB(255, 255, 255)));
  // The stock font outlives the release.
  UiFreeResources();
  // Stock objects are shared and do not belong to the library, so the release must forget this
  // font without destroying it.
  EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_FONT));
}

TEST_F(UiResources, FreeDeletesWhatWasMadeAndClears) {
  ScratchResources library;
  ASSERT_TRUE(UiInitResources());
  // The handles are saved first because the getters answer null after the release, which would
  // leave nothing to ask GetObjectType about.
  HFONT dialog = UiGetDialogFont(), small = UiGetSmallFont();
  HBRUSH face = UiGetFaceBrush(), pattern = UiGetPatternBrush();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(small, dialog);
  UiFreeResources();
  // GetObjectType answers 0 for a handle that no longer names an object, which tells a real
  // deletion from a pointer that was merely cleared.
  EXPECT_EQ(GetObjectType(dialog), 0u);
  EXPECT_EQ(GetObjectType(small), 0u);
  EXPECT_EQ(GetObjectType(face), 0u);
  EXPECT_EQ(GetObjectType(pattern), 0u);
  EXPECT_EQ(UiGetDialogFont(), nullptr);
  EXPECT_EQ(UiGetSmallFont(), nullptr);
  EXPECT_EQ(UiGetFaceBrush(), nullptr);
  // Starts at 5 so that the check below can see the failing call write 0 instead of leaving the
  // structure as it was.
  SIZE size{5, 5};
  EXPECT_FALSE(UiGetDialogCharSize(&size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(UiGetDialogCharHeight(), 0);
}

TEST_F(UiResources, PatternBrushIsBitmap0x5050) {
  ScratchResources library;
  ASSERT_TRUE(UiInitResources());
  // The canvas starts in a colour that is neither black nor white, so a pixel the brush missed
  // fails the check below.
  Canvas canvas(8, 8, RGB(10, 20, 30));
  RECT all{0, 0, 8, 8};
  FillRect(canvas.dc(), &all, UiGetPatternBrush());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool white = canvas.Is(x, y, RGB(255, 255, 255));
      EXPECT_TRUE(white || canvas.Is(x, y, RGB(0, 0, 0))) << x << "," << y;
      // Fixes the phase as well as the pattern: (0,0) has the even sum 0 and is black, (1,0) has
      // the odd sum 1 and is white.
      EXPECT_EQ(white, (x + y) % 2 == 1) << x << "," << y;
    }
}

TEST_F(UiResources, BrushesFollowTheSystemColoursAfterAColourChange) {
  ScratchResources library;
  ASSERT_TRUE(UiInitResources());
  struct {
    // The table holds the getters and not the handles, because renewing the brushes may replace
    // the handles. Each comparison asks again.
    HBRUSH (*get)();
    int index;
    COLORREF changed;
  } const brushes[] = {{UiGetFaceBrush, COLOR_BTNFACE, RGB(1, 2, 3)},
                       {UiGetShadowBrush, COLOR_BTNSHADOW, RGB(4, 5, 6)},
                       {UiGetHighlightBrush, COLOR_BTNHIGHLIGHT, RGB(7, 8, 9)},
                       {UiGetTextBrush, COLOR_BTNTEXT, RGB(10, 11, 12)},
                       {UiGetFrameBrush, COLOR_WINDOWFRAME, RGB(13, 14, 15)}};
  for (const auto& b : brushes) EXPECT_EQ(BrushColor(b.get()), GetSysColor(b.index));
  for (const auto& b : brushes) {
    // SetSysColors takes pointers to arrays of indexes and colours, so with a count of 1 two plain
    // locals serve as the arrays.
    INT index = b.index;
    COLORREF color = b.changed;
    SetSysColors(1, &index, &color);
  }
  // The brushes keep their colour until the owner renews them.
  EXPECT_NE(BrushColor(UiGetFaceBrush()), RGB(1, 2, 3));
  UiOnSysColorChange();
  for (const auto& b : brushes) EXPECT_EQ(BrushColor(b.get()), b.changed);
  // Painting with the renewed brush checks it in use and not just by its description: all 4 * 4 =
  // 16 pixels must take the new colour.
  Canvas canvas(4, 4);
  RECT all{0, 0, 4, 4};
  FillRect(canvas.dc(), &all, UiGetFaceBrush());
  EXPECT_EQ(canvas.Count(RGB(1, 2, 3)), 16);
  EXPECT_NE(UiGetPatternBrush(), nullptr);
}

TEST_F(UiResources, GrayTextColour) {
  // The rows follow one rule. The system grey is used unless it is black or equals the background;
  // then RGB(128,128,128) takes its place, unless the background is that colour too, which leaves
  // black. Grey 192 on 192 gives 128, and 0 on 128 gives black. No UiInitResources comes first, so
  // the colour must not depend on the shared brushes or fonts.
  struct {
    COLORREF system;
    COLORREF background;
    COLORREF expected;
  } const cases[] = {
      {RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0)},        // grey on grey: black
      {RGB(128, 128, 128), RGB(255, 255, 255), RGB(128, 128, 128)},  // the system colour
      {RGB(0x12, 0x34, 0x56), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56)},
      {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128)},        // no system grey
      {RGB(0, 0, 0), RGB(128, 128, 128), RGB(0, 0, 0)},
      {RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128)},  // equal to the background
  };
  for (const auto& c : cases) {
    INT index = COLOR_GRAYTEXT;
    COLORREF color = c.system;
    SetSysColors(1, &index, &color);
    EXPECT_EQ(UiGetGrayTextColor(c.background), c.expected) << std::hex << c.system << " on " << c.background;
  }
}

TEST_F(UiResources, DialogFontGoesToTheDialogAndEveryChild) {
  ScratchResources library;
  ASSERT_TRUE(UiInitResources());
  HWND dialog = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(0x5030), nullptr, IgnoreAll, 0);
  ASSERT_NE(dialog, nullptr);
  HWND button = CreateWindowExA(0, "Button", "B", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, dialog, nullptr, nullptr,
                                nullptr);
  // A child of the button and so a grandchild of the dialog: the font has to reach nested windows
  // and not only the direct children.
  HWND inner = CreateWindowExA(0, "Static", "S", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, button, nullptr, nullptr,
                               nullptr);
  HWND sample = GetWindow(dialog, GW_CHILD);
  ASSERT_NE(sample, nullptr);
  // Before the call the control has another font, so the loop below cannot pass by coincidence.
  EXPECT_NE(reinterpret_cast<HFONT>(SendMessageA(sample, WM_GETFONT, 0, 0)), UiGetDialogFont());
  UiSetDialogFont(dialog, library.module(), TRUE);
  for (HWND w : {dialog, sample, button, inner})
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)), UiGetDialogFont());
  // No 3D-controls library: the colour and subclass entries answer 0.
  EXPECT_EQ(UiCtlColor3d(WM_CTLCOLORBTN, 0, reinterpret_cast<LPARAM>(button), TRUE), nullptr);
  EXPECT_FALSE(UiSubclassCtl3d(button));
  DestroyWindow(dialog);
}

// ---------------------------------------------------------------------------
// Owner-drawn menus

class OwnerDrawnMenus : public UiResources {
 protected:
  // The library comes first because both later steps load from its resources. A failed ASSERT here
  // skips the test body, but TearDown still runs.
  void SetUp() override {
    UiResources::SetUp();
    library_ = std::make_unique<ScratchResources>();
    ASSERT_TRUE(UiInitResources());
    ASSERT_TRUE(MenuInitCheckBitmaps());
  }
  // Undoes SetUp backwards: the menus go before the check bitmaps their items may refer to, and
  // the resource library goes last.
  void TearDown() override {
    for (HMENU m : menus_) DestroyMenu(m);
    MenuFreeCheckBitmaps();
    UiResources::TearDown();
    library_.reset();
  }
  // Hands the menu to TearDown and returns it, so that it can wrap a creating call. Only top-level
  // menus belong here: DestroyMenu takes submenus along, and keeping one as well would destroy it
  // twice.
  HMENU Keep(HMENU m) {
    menus_.push_back(m);
    return m;
  }
  // Reads an item's data by position. In an owner-drawn copy this is the position in the high word
  // and the ring slot of its source in the low word.
  static ULONG_PTR DataOf(HMENU menu, UINT position) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    EXPECT_TRUE(GetMenuItemInfoA(menu, position, TRUE, &info));
    return info.dwItemData;
  }
  // Measures with the library's dialog font, so it needs UiInitResources first. The previous font
  // is put back before the context is released.
  static SIZE Extent(const char* text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, UiGetDialogFont());
    SIZE s{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return s;
  }
  static SIZE Box() {
    HBITMAP check = LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(0x50A0));
    BITMAP info{};
    GetObjectA(check, sizeof info, &info);
    DeleteObject(check);
    return SIZE{info.bmWidth, info.bmHeight};
  }
  // Sends one measure message straight to the handler, with no window involved. The 777 put in
  // beforehand comes back unchanged when the handler finds no item to measure, and the answer must
  // be 0 even then.
  static SIZE Measure(HMENU copy, UINT position) {
    MEASUREITEMSTRUCT m{};
    m.CtlType = ODT_MENU;
    m.itemWidth = 777;
    m.itemHeight = 777;
    m.itemData = DataOf(copy, position);
    EXPECT_EQ(MenuOnOwnerDraw(nullptr, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m)), 0);
    return SIZE{static_cast<LONG>(m.itemWidth), static_cast<LONG>(m.itemHeight)};
  }

  std::unique_ptr<ScratchResources> library_;
  std::vector<HMENU> menus_;
};

TEST_F(OwnerDrawnMenus, CopyKeepsIdsAndStatesAsOwnerDrawnItems) {
  HMENU source = Keep(CreatePopupMenu());
  // Not passed to Keep: once appended as a popup it belongs to the source menu and is destroyed
  // with it.
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 200, "Inner");
  AppendMenuA(source, MF_STRING, 100, "Open");
  AppendMenuA(source, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(source, MF_STRING | MF_GRAYED | MF_CHECKED, 101, "Greyed");
  AppendMenuA(source, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  HMENU copy = Keep(MenuCopyAsOwnerDraw(source));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(MenuCopyAsOwnerDraw(nullptr), nullptr);
  ASSERT_EQ(GetMenuItemCount(copy), 4);
  // The slot is read from the copy rather than assumed, since where the ring stands depends on the
  // copies made before.
  UINT slot = DataOf(copy, 0) & 0xFFFF;
  const UINT ids[] = {100, 0, 101};
  for (UINT position = 0; position < 4; ++position) {
    SCOPED_TRACE(position);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(copy, position, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    // Even the separator loses its own type and becomes an owner-drawn item, so its size and lines
    // come from the handler as well.
    EXPECT_FALSE(info.fType & MFT_SEPARATOR);
    // In slot 4, for example, position 2 carries 0x20004. The two words lead a measure or draw
    // message back to the right source item.
    EXPECT_EQ(info.dwItemData, (ULONG_PTR(position) << 16) | slot);
    if (position < 3) {
      EXPECT_EQ(info.wID, ids[position]);
    }
    if (position == 2) {
      EXPECT_TRUE(info.fState & MFS_CHECKED);
      EXPECT_TRUE(info.fState & MF_GRAYED);
    }
    if (position == 3) {
      // The submenu is an owner-drawn copy in the next ring slot.
      ASSERT_NE(info.hSubMenu, nullptr);
      EXPECT_NE(info.hSubMenu, sub);
      EXPECT_EQ(GetMenuItemID(info.hSubMenu, 0), 200u);
      // The position is 0, so the data is the slot alone. The ring has ten slots, and after slot 9
      // the next one is 0.
      EXPECT_EQ(DataOf(info.hSubMenu, 0), (slot + 1) % 10);
      EXPECT_TRUE(GetMenuState(info.hSubMenu, 0, MF_BYPOSITION) & MF_OWNERDRAW);
    }
  }
}

TEST_F(OwnerDrawnMenus, MeasuredSizes) {
  HMENU source = Keep(CreatePopupMenu());
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 200, "Inner item");
  AppendMenuA(source, MF_STRING, 100, "Open the file");
  AppendMenuA(source, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(source, MF_STRING, 0, "Title");
  AppendMenuA(source, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  HMENU copy = Keep(MenuCopyAsOwnerDraw(source));
  SIZE box = Box();
  ASSERT_GT(box.cx, 0);
  struct {
    UINT position;
    const char* text;
    bool wide;  // an item with an id: room for two check boxes
  } const items[] = {{0, "Open the file", true}, {2, "Title", false}, {3, "More", true}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.text);
    SIZE text = Extent(item.text);
    ASSERT_GT(text.cx, 0);
    SIZE got = Measure(copy, item.position);
    // With a text 60 wide and a box 13 wide, an ordinary item takes 60 + 26 + 8 = 94 pixels and a
    // title 64. The height is the larger of text and box plus 4, so neither is cut off.
    EXPECT_EQ(got.cx, item.wide ? text.cx + 2 * box.cx + 8 : text.cx + 4);
    EXPECT_EQ(got.cy, std::max(text.cy, box.cy) + 4);
  }
  SIZE separator = Measure(copy, 1);
  EXPECT_EQ(separator.cx, 9);
  EXPECT_EQ(separator.cy, 9);
  // The submenu's copy measures from the submenu.
  SIZE inner = Measure(GetSubMenu(copy, 3), 0);
  EXPECT_EQ(inner.cx, Extent("Inner item").cx + 2 * box.cx + 8);
}

TEST_F(OwnerDrawnMenus, EleventhCopyTakesTheFirstSlot) {
  std::vector<HMENU> sources, copies;
  for (int i = 0; i < 11; ++i) {
    HMENU m = Keep(CreatePopupMenu());
    AppendMenuA(m, MF_STRING, 100 + i, i == 10 ? "The eleventh source's long item" : "S");
    // Gives the first copy a position 1 that the eleventh source will not have.
    if (i == 0) AppendMenuA(m, MF_STRING, 50, "Second");
    sources.push_back(m);
  }
  // Ten copies use each slot of the ring once, wherever it stood at the start, so the next copy
  // must reuse the slot of the first.
  for (int i = 0; i < 10; ++i) copies.push_back(Keep(MenuCopyAsOwnerDraw(sources[i])));
  SIZE box = Box();
  EXPECT_EQ(Measure(copies[0], 0).cx, Extent("S").cx + 2 * box.cx + 8);
  EXPECT_EQ(Measure(copies[0], 1).cx, Extent("Second").cx + 2 * box.cx + 8);
  copies.push_back(Keep(MenuCopyAsOwnerDraw(sources[10])));
  EXPECT_EQ(DataOf(copies[10], 0), DataOf(copies[0], 0));
  // The first copy's items now read the eleventh source; a position that
  // source lacks is not measured at all.
  EXPECT_EQ(Measure(copies[0], 0).cx, Extent("The eleventh source's long item").cx + 2 * box.cx + 8);
  // The untouched 777 shows that the handler wrote no size, neither a stale one nor zero.
  EXPECT_EQ(Measure(copies[0], 1).cx, 777);
  EXPECT_EQ(Measure(copies[1], 0).cx, Extent("S").cx + 2 * box.cx + 8);
}

// Drawing in distinct colours, so that every pixel tells which part drew it.
class OwnerDrawnPixels : public OwnerDrawnMenus {
 protected:
  // The grey text is red here, so its pixels cannot be mistaken for the shadow grey or for a shade
  // of the face.
  static constexpr COLORREF kFace = RGB(192, 192, 192), kShadow = RGB(128, 128, 128),
                            kLight = RGB(255, 255, 255), kText = RGB(0, 0, 0), kGray = RGB(200, 0, 0);
  void SetUp() override {
    OwnerDrawnMenus::SetUp();
    const INT indexes[] = {COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNTEXT, COLOR_GRAYTEXT};
    const COLORREF colors[] = {kFace, kShadow, kLight, kText, kGray};
    SetSysColors(5, indexes, colors);
    // The shared brushes keep their old colours until they are renewed, so without this call the
    // handler would paint with brushes made before the change.
    UiOnSysColorChange();
    source_ = Keep(CreatePopupMenu());
    AppendMenuA(source_, MF_STRING, 100, "Item");
    AppendMenuA(source_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(source_, MF_STRING, 0, "Title");
    AppendMenuA(source_, MF_STRING, 101, "Marked");
    copy_ = Keep(MenuCopyAsOwnerDraw(source_));
  }
  // Sends one draw message for an item of copy_ that fills the whole canvas. The position picks
  // the item through its data, while id and state are passed on as given, so callers must name the
  // id that belongs to the position.
  void Draw(Canvas& canvas, UINT position, UINT id, UINT state) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.itemID = id;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hDC = canvas.dc();
    d.rcItem = RECT{0, 0, canvas.width(), canvas.height()};
    d.itemData = DataOf(copy_, position);
    HGDIOBJ font = GetCurrentObject(canvas.dc(), OBJ_FONT);
    EXPECT_EQ(MenuOnOwnerDraw(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d)), 0);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);  // the previous font is put back
  }
  // Pixels of the colour in the rectangle.
  static int CountIn(const Canvas& c, int left, int top, int right, int bottom, COLORREF color) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += c.Is(x, y, color);
    return n;
  }
  // The check box lies at x 2 .. 2 + box, centred vertically; the text
  // starts 2 pixels after it.
  int TextLeft() const { return 2 + Box().cx + 2; }

  HMENU source_ = nullptr, copy_ = nullptr;
};

TEST_F(OwnerDrawnPixels, ItemsInTheirStates) {
  const int w = 120, h = 20;
  SIZE box = Box();
  int boxTop = (h - box.cy) / 2;
  struct {
    const char* name;
    UINT state;
    COLORREF background, ink;
    bool checkMark;
  } const cases[] = {
      {"plain", 0, kFace, kText, false},
      {"selected", ODS_SELECTED, kShadow, kText, false},
      {"greyed", ODS_GRAYED, kFace, kGray, false},
      {"checked", ODS_CHECKED, kFace, kText, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ground is a colour no part draws with, so a pixel left unpainted counts for none of
    // them.
    Canvas canvas(w, h, RGB(1, 1, 1));
    Draw(canvas, 0, 100, c.state);
    EXPECT_TRUE(canvas.Is(w / 2, 0, c.background));
    EXPECT_TRUE(canvas.Is(w - 5, h - 1, c.background));
    // The raised sides.
    EXPECT_EQ(CountIn(canvas, 0, 0, 1, h, kLight), h);
    EXPECT_EQ(CountIn(canvas, w - 2, 0, w, h, kShadow), 2 * h);
    // The text in its colour after the box (and none of another ink).
    EXPECT_GT(CountIn(canvas, TextLeft(), 0, w - 2, h, c.ink), 0);
    if (c.ink != kText) {
      EXPECT_EQ(CountIn(canvas, TextLeft(), 0, w - 2, h, kText), 0);
    }
    // Left of the text: the ground and, when checked, the mark's ink only.
    EXPECT_EQ(CountIn(canvas, 1, 0, TextLeft() - 1, h, c.background) + CountIn(canvas, 1, 0, TextLeft() - 1, h, kText),
              (TextLeft() - 2) * h);
    int marks = CountIn(canvas, 2, boxTop, 2 + box.cx, boxTop + box.cy, kText);
    if (c.checkMark)
      EXPECT_GT(marks, 5);
    else
      EXPECT_EQ(marks, 0);
  }
}

TEST_F(OwnerDrawnPixels, CheckBitmapItemsTakeTheSecondMark) {
  const int w = 120, h = 20;
  SIZE box = Box();
  int boxTop = (h - box.cy) / 2;
  Canvas plain(w, h), withBitmaps(w, h);
  Draw(plain, 3, 101, ODS_CHECKED);
  // The bitmap is set on the source although the copy is what gets drawn, and the copy already
  // exists. The handler has to look at the source item at drawing time.
  ASSERT_TRUE(MenuSetCheckBitmap(source_, 3, MF_BYPOSITION, TRUE));
  Draw(withBitmaps, 3, 101, ODS_CHECKED);
  // Only the second mark has shading in the shadow grey.
  EXPECT_EQ(CountIn(plain, 2, boxTop, 2 + box.cx, boxTop + box.cy, kShadow), 0);
  EXPECT_GT(CountIn(withBitmaps, 2, boxTop, 2 + box.cx, boxTop + box.cy, kShadow), 0);
  EXPECT_GT(CountIn(withBitmaps, 2, boxTop, 2 + box.cx, boxTop + box.cy, kText), 0);
  EXPECT_FALSE(plain.SameAs(withBitmaps));
}

TEST_F(OwnerDrawnPixels, SelectedTextThatWouldVanishTakesTheHighlight) {
  // The text now has the colour of a selected item's ground. UiOnSysColorChange is not called, so
  // the handler must take the text colour from the system as it draws.
  INT index = COLOR_BTNTEXT;
  COLORREF text = kShadow;
  SetSysColors(1, &index, &text);
  Canvas canvas(120, 20);
  Draw(canvas, 0, 100, ODS_SELECTED);
  // Counting starts after the box and stops before the last two columns, so the light left side of
  // the item cannot pass for text.
  EXPECT_GT(CountIn(canvas, TextLeft(), 0, 118, 20, kLight), 0);
}

TEST_F(OwnerDrawnPixels, SeparatorLines) {
  const int w = 60, h = 9;
  Canvas canvas(w, h, RGB(1, 1, 1));
  Draw(canvas, 1, 0, 0);
  int middle = h / 2;
  for (int y = 0; y < h; ++y) {
    SCOPED_TRACE(y);
    // With a height of 9 the shadow line is row 4 and the highlight row 5. The other seven rows
    // show the face.
    COLORREF expected = y == middle ? kShadow : y == middle + 1 ? kLight : kFace;
    // Columns 1 to w - 3 lie between the one light column on the left and the two shadow columns
    // on the right: 60 - 3 = 57 pixels.
    EXPECT_EQ(CountIn(canvas, 1, y, w - 2, y + 1, expected), w - 3);
    EXPECT_TRUE(canvas.Is(0, y, kLight));
    EXPECT_TRUE(canvas.Is(w - 1, y, kShadow));
    EXPECT_TRUE(canvas.Is(w - 2, y, kShadow));
  }
}

TEST_F(OwnerDrawnPixels, TitleIsFaceTextOnButtonText) {
  const int w = 80, h = 20;
  Canvas canvas(w, h, RGB(1, 1, 1));
  Draw(canvas, 2, 0, 0);
  // The edges share corners, so each count leaves out what another line covers: the top edge stops
  // before the right line, which runs the full height, and the bottom line starts at column 1.
  EXPECT_EQ(CountIn(canvas, 0, 0, w - 1, 1, kFace), w - 1);        // top edge
  EXPECT_EQ(CountIn(canvas, 0, 1, 1, h - 1, kFace), h - 2);        // left edge
  EXPECT_EQ(CountIn(canvas, 1, h - 1, w, h, kShadow), w - 1);      // bottom line
  EXPECT_EQ(CountIn(canvas, w - 1, 0, w, h, kShadow), h);          // right line
  EXPECT_TRUE(canvas.Is(3, h / 2, kText));                          // the ground
  // The ground inside the edges is the button text colour, so face-coloured pixels there can come
  // only from the letters.
  EXPECT_GT(CountIn(canvas, 1, 1, w - 1, h - 1, kFace), 0);        // the text
}

TEST_F(OwnerDrawnMenus, CheckMarksAreCountedAndMonochromeForOrdinaryMenus) {
  // The fixture holds one user; a second start and one release keep them.
  ASSERT_TRUE(MenuInitCheckBitmaps());
  MenuFreeCheckBitmaps();
  EXPECT_TRUE(MenuCheckBitmapsLoaded());
  HMENU menu = Keep(CreatePopupMenu());
  AppendMenuA(menu, MF_STRING, 1, "One");
  ASSERT_TRUE(MenuSetCheckBitmap(menu, 0, MF_BYPOSITION, TRUE));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_CHECKMARKS;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
  ASSERT_NE(info.hbmpChecked, nullptr);
  EXPECT_EQ(info.hbmpUnchecked, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectA(info.hbmpChecked, sizeof bm, &bm));
  // The system draws an ordinary menu's check marks from monochrome bitmaps in the menu's own
  // colours, so the coloured mark has to be converted first.
  EXPECT_EQ(bm.bmBitsPixel, 1);
  LONG d = GetMenuCheckMarkDimensions();
  EXPECT_EQ(bm.bmWidth, LOWORD(d));
  EXPECT_EQ(bm.bmHeight, HIWORD(d));
  // The mark of 0x50A1 in black (its shading too) on white.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, info.hbmpChecked);
  int black = 0;
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) black += GetPixel(dc, x, y) == RGB(0, 0, 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_GT(black, 10);
  // The two bounds catch a conversion that loses the mark and one that turns the ground black
  // along with it.
  EXPECT_LT(black, bm.bmWidth * bm.bmHeight / 2);
  // The mark leaves the context before the context is deleted and the item gives the bitmap up.
  SelectObject(dc, old);
  DeleteDC(dc);
  ASSERT_TRUE(MenuSetCheckBitmap(menu, 0, MF_BYPOSITION, FALSE));
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
  EXPECT_EQ(info.hbmpChecked, nullptr);
}

// A popup of owner-drawn copies shown by the window system: its owner hands
// the measure and draw messages over, and the popup's surface shows the
// items in the sizes measured.
struct ShownPopup {
  // Also serves as the flag that the popup has been recorded, so that later idle messages do not
  // add the items again.
  HWND popup = nullptr;
  RECT window{};
  std::vector<RECT> items;  // screen rectangles
  std::vector<COLORREF> pixels;
  HMENU menu = nullptr;
};
// The window procedure's way to the test's local record. It is set only around TrackPopupMenu and
// is null otherwise.
ShownPopup* g_shown = nullptr;

COLORREF SurfacePixel(HWND hwnd, int x, int y) {
  return testsupport::ClientPixel(hwnd, x, y);
}

LRESULT MenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      // The handler answers 0 for a message it has dealt with, while the window system expects
      // TRUE for these two, so the answer is turned round.
      return MenuOnOwnerDraw(hwnd, message, wParam, lParam) == 0 ? TRUE : FALSE;
    case WM_ENTERIDLE:
      // The value 2 is MSGF_MENU, sent while a menu's message loop is idle. By then the popup has
      // been laid out and can be inspected.
      if (wParam == 2 && g_shown && !g_shown->popup) {
        ShownPopup& s = *g_shown;
        s.popup = MenuPopupWindow(0);
        GetWindowRect(s.popup, &s.window);
        for (int i = 0; i < GetMenuItemCount(s.menu); ++i) {
          RECT r{};
          GetMenuItemRect(nullptr, s.menu, UINT(i), &r);
          s.items.push_back(r);
        }
        // The separator's middle column, top to bottom.
        const RECT& sep = s.items[1];
        for (int y = sep.top; y < sep.bottom; ++y)
          s.pixels.push_back(SurfacePixel(s.popup, (sep.left + sep.right) / 2 - s.window.left, y - s.window.top));
      }
      // Closes the menu on every idle message, recorded or not. Without it the menu loop would
      // wait for input and TrackPopupMenu would not return.
      EndMenu();
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(OwnerDrawnMenus, TrackedCopyIsMeasuredAndDrawnThroughTheOwner) {
  KernelClockSetManual(true);
  WNDCLASSA wc{};
  wc.lpfnWndProc = MenuOwnerProc;
  wc.lpszClassName = "UiMenuOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = CreateWindowExA(0, "UiMenuOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HMENU source = Keep(CreatePopupMenu());
  AppendMenuA(source, MF_STRING, 100, "First item");
  AppendMenuA(source, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(source, MF_STRING, 101, "Last");
  HMENU copy = Keep(MenuCopyAsOwnerDraw(source));
  ShownPopup shown;
  shown.menu = copy;
  g_shown = &shown;
  // Runs the menu loop and returns only after the owner has ended it, so the record is complete on
  // the next line.
  TrackPopupMenu(copy, TPM_RETURNCMD, 50, 50, 0, owner, nullptr);
  g_shown = nullptr;
  KernelClockSetManual(false);
  ASSERT_NE(shown.popup, nullptr);
  ASSERT_EQ(shown.items.size(), 3u);
  EXPECT_EQ(shown.items[1].bottom - shown.items[1].top, 9);
  EXPECT_EQ(shown.items[0].bottom - shown.items[0].top, std::max(Extent("First item").cy, Box().cy) + 4);
  // The separator's lines: shadow across the middle, highlight below.
  ASSERT_EQ(shown.pixels.size(), 9u);
  // The pixels run down the separator's 9 rows: index 4 is the middle row, 5 the one below it and
  // 0 the top.
  EXPECT_EQ(shown.pixels[4], GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(shown.pixels[5], GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(shown.pixels[0], GetSysColor(COLOR_BTNFACE));
  DestroyWindow(owner);
}

// Uses the plain fixture because the menu fixture's SetUp insists that the check bitmaps load.
TEST_F(UiResources, CheckMarksNeedBothBitmaps) {
  ScratchResources library("");
  EXPECT_FALSE(MenuInitCheckBitmaps());
  EXPECT_FALSE(MenuCheckBitmapsLoaded());
  // A failed start must not count as a user, and a release without one must leave the bitmaps
  // reported as not loaded.
  MenuFreeCheckBitmaps();  // nothing to release
  EXPECT_FALSE(MenuCheckBitmapsLoaded());
}

}  // namespace
