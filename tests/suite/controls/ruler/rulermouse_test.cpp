// The tab ruler's mouse handling: the notifications of clicks and double
// clicks, making, moving and removing tab stops with the tab limit, column
// and indent drags, the context menu and its commands.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>

#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "tests/suite/controls/ruler/rulerfix.h"

namespace rulertest {
namespace {

constexpr int kInch = 254000;
constexpr int kPagePx = 40;  // the page origin on both rulers
// Internal units of a pixel offset at the default resolution.
int Units(int pixels) { return int(std::lround(UnitToInternal(UNIT_PIXEL, 11811024.0, pixels))); }

class RulerMouseTest : public RulerTest {
 protected:
  void Page(int kind) {
    MakeWindows(kind);
    RulerSetPageOrigin(set_, POINT{kPagePx, kPagePx}, 3);
    RulerRedraw(set_, 3, TRUE);
    Pump();
  }
  RulerTabBlock Tabs() {
    RulerTabBlock t{};
    RulerGetTabBlock(&t, set_);
    return t;
  }
  std::vector<int> Codes() {
    std::vector<int> c;
    for (const Note& n : Actions()) c.push_back(n.code);
    return c;
  }
  void Drag(HWND w, POINT from, std::initializer_list<POINT> via) {
    Down(w, from.x, from.y);
    POINT last = from;
    for (const POINT& p : via) {
      Move(w, p.x, p.y);
      last = p;
    }
    Up(w, last.x, last.y);
  }
  int TabY() {
    RECT page{};
    RulerGetHorzPageArea(&page, set_);
    return page.bottom - 5;
  }
};

TEST_F(RulerMouseTest, ClicksInThePlainKind) {
  MakeWindows(1);
  struct Case {
    int window;  // index
    bool shift;
    int code, value;
  } cases[] = {
      {1, false, RLN_CLICK, 1},      {1, true, RLN_SHIFTCLICK, 1}, {0, false, RLN_CLICK, 2},
      {0, true, RLN_SHIFTCLICK, 2},  {2, false, RLN_CLICK, 3},     {2, true, RLN_SHIFTCLICK, 3},
  };
  for (const Case& c : cases) {
    Notes().clear();
    if (c.shift) HeadlessKeyDown(VK_SHIFT);
    const POINT at = c.window == 1 ? POINT{100, 5} : c.window == 0 ? POINT{5, 100} : POINT{5, 5};
    Click(RulerGetWindow(set_, c.window), at.x, at.y);
    if (c.shift) HeadlessKeyUp(VK_SHIFT);
    Pump();
    KernelClockAdvance(1000);  // the next press is no double click
    ASSERT_EQ(Actions().size(), 1u) << c.window << c.shift;
    const Note n = Actions()[0];
    EXPECT_EQ(n.code, c.code);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.id, kNotifyId);
    EXPECT_EQ(n.lParam, owner_);
  }
  // Hovering reports value 3.
  Notes().clear();
  Move(Horz(), 30, 6);
  ASSERT_FALSE(Notes().empty());
  EXPECT_EQ(Notes().back().code, RLN_HOVER);
  EXPECT_EQ(Notes().back().value, 3);
}

TEST_F(RulerMouseTest, DoubleClicks) {
  struct Case {
    int kind, window;
    UINT key;  // held, 0 for none
    int code, value;
  } cases[] = {
      {1, 1, 0, RLN_DBLCLK, 1},          {1, 0, 0, RLN_DBLCLK, 2},
      {1, 1, VK_SHIFT, RLN_SHIFTDBLCLK, 1}, {1, 1, VK_CONTROL, RLN_CTRLDBLCLK, 1},
      {1, 2, 0, RLN_CORNERDBLCLK, 0},    {1, 2, VK_SHIFT, RLN_SHIFTDBLCLK, 3},
      {16, 1, VK_SHIFT, RLN_DBLCLK, 1},
  };
  MakeWindows(1);
  for (const Case& c : cases) {
    RulerSetKind(set_, c.kind);
    Pump();
    Notes().clear();
    if (c.key) HeadlessKeyDown(c.key);
    HWND w = RulerGetWindow(set_, c.window);
    // Above any page area, so kind 16 makes no drag.
    const POINT at = c.window == 1 ? POINT{100, 1} : c.window == 0 ? POINT{1, 100} : POINT{5, 5};
    Click(w, at.x, at.y);
    Click(w, at.x, at.y);
    if (c.key) HeadlessKeyUp(c.key);
    Pump();
    KernelClockAdvance(1000);
    const std::vector<Note> a = Actions();
    ASSERT_FALSE(a.empty()) << c.kind << " " << c.window;
    EXPECT_EQ(a.back().code, c.code) << c.kind << " " << c.window << " " << c.key;
    EXPECT_EQ(a.back().value, c.value) << c.kind << " " << c.window << " " << c.key;
  }
}

// A press on the text area makes a stop of the corner's kind; a press
// within 4 pixels of a stop does nothing at all.
TEST_F(RulerMouseTest, MakingTabStops) {
  Page(30);
  const int y = TabY() - 6;
  ASSERT_EQ(RulerGetCornerTabKind(set_), 1);
  Click(Horz(), 100, y);
  RulerTabBlock t = Tabs();
  ASSERT_EQ(t.count, 1);
  EXPECT_EQ(t.stops[0].position, Units(100 - kPagePx));
  EXPECT_EQ(t.stops[0].kind, 0);
  EXPECT_EQ(t.stops[0].flag, 0);
  EXPECT_EQ(Codes(), std::vector<int>{RLN_TABCHANGED});
  for (int x : {96, 104, 100}) {
    Notes().clear();
    Click(Horz(), x, y);
    KernelClockAdvance(1000);
    EXPECT_EQ(Tabs().count, 1) << x;
    EXPECT_TRUE(Actions().empty()) << x;
  }
  // A corner click steps its kind 1 -> 2 -> 4 -> 3 -> 1; each new stop takes
  // the kind the corner shows: 1 -> 0, 2 -> 1, 4 -> 2, 3 -> 3.
  struct Step {
    int corner, kind;
  } steps[] = {{2, 1}, {4, 2}, {3, 3}, {1, 0}};
  int x = 150;
  for (const Step& s : steps) {
    Click(Corner(), 5, 5);
    KernelClockAdvance(1000);
    ASSERT_EQ(RulerGetCornerTabKind(set_), s.corner);
    Click(Horz(), x, y);
    KernelClockAdvance(1000);
    t = Tabs();
    EXPECT_EQ(t.stops[t.count - 1].position, Units(x - kPagePx));
    EXPECT_EQ(t.stops[t.count - 1].kind, s.kind) << s.corner;
    x += 30;
  }
  // A stop made before others goes in sorted.
  Click(Horz(), 70, y);
  t = Tabs();
  ASSERT_EQ(t.count, 6);
  EXPECT_EQ(t.stops[0].position, Units(30));
  for (int i = 1; i < t.count; ++i) EXPECT_LT(t.stops[i - 1].position, t.stops[i].position);
  // The stops are drawn: the left stop's ink at its column.
  Pump();
  EXPECT_EQ(Pixel(Horz(), 70, TabY()), RGB(0, 0, 0));
}

TEST_F(RulerMouseTest, TabLimit) {
  Page(30);
  RulerTabBlock full{};
  full.count = 64;
  full.reserved = 99;
  for (int i = 0; i < 64; ++i) full.stops[i] = {i, i % 4, i * 1000};
  RulerSetTabBlock(set_, &full);
  Pump();
  Notes().clear();
  Click(Horz(), 400, TabY() - 6);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
  EXPECT_EQ(box.text, "There are already 64 tabs which is the maximum number allowed.");
  EXPECT_EQ(box.caption, "Dorvanex!");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  const RulerTabBlock t = Tabs();
  EXPECT_EQ(t.count, 64);
  EXPECT_EQ(std::memcmp(&t.stops, &full.stops, sizeof full.stops), 0);
  EXPECT_EQ(t.reserved, 99);
  EXPECT_TRUE(Actions().empty());

  // A maximum lowered below the stops present: no stop can be added.
  RulerTabBlock two{};
  two.count = 3;
  two.stops[0] = {0, 0, 0};
  two.stops[1] = {0, 0, 10000};
  two.stops[2] = {0, 0, 20000};
  RulerSetTabBlock(set_, &two);
  RulerSetMaxTabs(2);
  HeadlessClearMessageBoxes();
  KernelClockAdvance(1000);
  Click(Horz(), 400, TabY() - 6);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "There are already 2 tabs which is the maximum number allowed.");
  EXPECT_EQ(Tabs().count, 3);
  RulerSetMaxTabs(64);
}

// Dragging a stop moves it (the table stays sorted); dropping it outside
// the text area removes it.  Each drag ends with one RLN_TABDONE.
TEST_F(RulerMouseTest, DraggingTabStops) {
  Page(30);
  const int y = TabY();
  for (int x : {100, 140}) Click(Horz(), x, y - 6), KernelClockAdvance(1000);
  ASSERT_EQ(Tabs().count, 2);
  Notes().clear();
  Drag(Horz(), POINT{100, y}, {POINT{130, y}, POINT{180, y}});
  EXPECT_EQ(RulerGetState(set_), 1);
  EXPECT_EQ(Codes(), std::vector<int>{RLN_TABDONE});
  EXPECT_EQ(Actions()[0].value, 1);
  RulerTabBlock t = Tabs();
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.stops[0].position, Units(140 - kPagePx));
  EXPECT_EQ(t.stops[1].position, Units(180 - kPagePx));
  KernelClockAdvance(1000);

  Notes().clear();
  Drag(Horz(), POINT{141, y}, {POINT{141, y + 40}});
  EXPECT_EQ(Codes(), std::vector<int>{RLN_TABDONE});
  t = Tabs();
  ASSERT_EQ(t.count, 1);
  EXPECT_EQ(t.stops[0].position, Units(180 - kPagePx));
  // In kind 16 tabs are off: a press on the text area makes nothing.
  RulerSetKind(set_, 16);
  Pump();
  KernelClockAdvance(1000);
  Notes().clear();
  Click(Horz(), 300, y - 6);
  EXPECT_EQ(Tabs().count, 1);
  EXPECT_TRUE(Actions().empty());
}

// Two columns of 0.25 inch (75 pixels) and a 0.1 inch (30 pixel) gap: the
// gap lies at 115 .. 145 of the horizontal ruler.
class RulerColumnTest : public RulerMouseTest {
 protected:
  void Columns(int uniform, int count = 2) {
    RulerColumnList l{};
    l.count = count;
    l.uniform = uniform;
    for (int i = 0; i < count; ++i) l.columns[i] = {kInch / 4, kInch / 10};
    RulerSetHorzColumns(set_, &l);
    Pump();
    Notes().clear();
  }
  RulerColumnList List() {
    RulerColumnList l{};
    RulerGetHorzColumns(set_, &l);
    return l;
  }
};

TEST_F(RulerColumnTest, DragsNeverGoNegative) {
  Page(16);
  struct Case {
    int from;                 // press x
    std::vector<int> moves;   // x of the moves
    int size0, gap0, size1;   // afterwards
  } cases[] = {
      // Whole gap left past the page start: the first column shrinks to 0.
      {130, {100, 70, 45}, 0, kInch / 10, kInch / 2},
      // Whole gap right (moves stay on the page, which ends at 220): the
      // second column shrinks to 0.
      {130, {170, 200, 219}, kInch / 2, kInch / 10, 0},
      // Start edge right past the gap's end: the gap shrinks to 0.
      {116, {140, 160, 180}, kInch / 4 + kInch / 10, 0, kInch / 4},
      // End edge left past the gap's start: the gap shrinks to 0.
      {144, {120, 100}, kInch / 4, 0, kInch / 4 + kInch / 10},
      // End edge right: the second column shrinks to 0, the gap grows.
      {144, {200, 219}, kInch / 4, kInch / 10 + kInch / 4, 0},
  };
  for (const Case& c : cases) {
    Columns(0);
    std::vector<POINT> path;
    Down(Horz(), c.from, 10);
    for (int x : c.moves) Move(Horz(), x, 10);
    Up(Horz(), c.moves.back(), 10);
    KernelClockAdvance(1000);
    const RulerColumnList l = List();
    EXPECT_EQ(l.columns[0].size, c.size0) << c.from << " " << c.moves.back();
    EXPECT_EQ(l.columns[0].gap, c.gap0) << c.from << " " << c.moves.back();
    EXPECT_EQ(l.columns[1].size, c.size1) << c.from << " " << c.moves.back();
    EXPECT_EQ(Codes(), std::vector<int>{RLN_COLUMNSDONE}) << c.from;
    EXPECT_EQ(Actions()[0].value, 1);
    EXPECT_EQ(RulerGetState(set_), 1);
  }
}

// A uniform list: its gap is never dragged whole, and an edge changes every
// gap together.
TEST_F(RulerColumnTest, UniformLists) {
  Page(16);
  Columns(1, 3);
  Drag(Horz(), POINT{130, 10}, {POINT{100, 10}, POINT{60, 10}});
  RulerColumnList l = List();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l.columns[i].size, kInch / 4);
    EXPECT_EQ(l.columns[i].gap, kInch / 10);
  }
  EXPECT_EQ(Codes(), std::vector<int>{RLN_COLUMNSDONE});
  KernelClockAdvance(1000);
  // The start edge 10 pixels back: every gap grows by 20 pixels' worth.
  Notes().clear();
  Drag(Horz(), POINT{116, 10}, {POINT{106, 10}});
  l = List();
  const int delta = 2 * Units(10);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l.columns[i].gap, kInch / 10 + delta) << i;
    EXPECT_EQ(l.columns[i].size, kInch / 4 - delta * 2 / 3) << i;
  }
  EXPECT_EQ(Codes(), std::vector<int>{RLN_COLUMNSDONE});
  // Far the other way: gaps stop at 0 or above, sizes stay positive.
  KernelClockAdvance(1000);
  RECT page{};
  RulerGetHorzPageArea(&page, set_);
  const int start = kPagePx + 75 - 13;  // the first gap's start, 20 * 2 / 3 pixels earlier
  Drag(Horz(), POINT{start + 1, 10}, {POINT{start + 60, 10}, POINT{start + 120, 10}});
  l = List();
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(l.columns[i].gap, 0) << i;
    EXPECT_GE(l.columns[i].size, 0) << i;
  }
}

TEST_F(RulerMouseTest, IndentDrags) {
  Page(30);
  RulerIndentBlock in{};
  RulerGetIndents(&in, set_);
  ASSERT_EQ(in.leftRect.left, kPagePx - 4);
  const int top = in.leftRect.top;
  // The left marker's box takes the first line along.
  Drag(Horz(), POINT{kPagePx, top + 7}, {POINT{kPagePx + 30, top + 7}});
  RulerGetIndents(&in, set_);
  EXPECT_EQ(in.leftIndent, Units(30));
  EXPECT_EQ(in.firstIndent, Units(30));
  EXPECT_EQ(Codes(), std::vector<int>{RLN_INDENTDONE});
  EXPECT_EQ(Actions()[0].value, 3);
  KernelClockAdvance(1000);
  Notes().clear();
  Pump();
  // The triangle above it moves the left indent alone.
  RulerGetIndents(&in, set_);
  Drag(Horz(), POINT{in.leftRect.left + 4, in.leftRect.top + 2}, {POINT{kPagePx + 60, in.leftRect.top + 2}});
  RulerGetIndents(&in, set_);
  EXPECT_EQ(in.leftIndent, Units(60));
  EXPECT_EQ(in.firstIndent, Units(30));
  EXPECT_EQ(Actions().back().value, 2);
  KernelClockAdvance(1000);
  Pump();
  // The right marker stops at the larger of the left and first-line indents.
  RulerGetIndents(&in, set_);
  const int size = RulerCurrentColumnSize(set_);
  const POINT grip{in.rightRect.left + 2, in.rightRect.top + 4};
  Drag(Horz(), grip, {POINT{grip.x - 200, grip.y}, POINT{5, grip.y}});
  RulerGetIndents(&in, set_);
  EXPECT_EQ(in.rightIndent, size - Units(60));
  EXPECT_EQ(Actions().back().code, RLN_INDENTDONE);
  EXPECT_EQ(Actions().back().value, 4);
}

// The fourth marker follows the drag; a press and release in place leaves
// it where it was.
TEST_F(RulerMouseTest, FourthMarkerDrag) {
  Page(30);
  auto content = std::make_unique<RulerContent>();
  RulerGetContent(content.get(), set_);
  content->fourthShown = 1;
  content->indents.fourth = Units(100);
  RulerSetContent(set_, content.get());
  Pump();
  RulerGetContent(content.get(), set_);
  const RECT r = content->fourthRect;
  ASSERT_EQ(r.left, kPagePx + 100 - 6);
  const int y = (r.top + r.bottom) / 2;
  Notes().clear();
  Click(Horz(), r.left + 6, y);
  RulerGetContent(content.get(), set_);
  EXPECT_EQ(content->indents.fourth, Units(100));
  EXPECT_EQ(Codes(), std::vector<int>{RLN_MARKERDONE});
  KernelClockAdvance(1000);
  Notes().clear();
  Drag(Horz(), POINT{r.left + 6, y}, {POINT{r.left + 40, y}, POINT{r.left + 66, y}});
  RulerGetContent(content.get(), set_);
  EXPECT_EQ(content->indents.fourth, Units(160));
  EXPECT_EQ(Codes(), std::vector<int>{RLN_MARKERDONE});
  EXPECT_EQ(Actions()[0].value, 1);
}

// A drag whose capture another window takes ends there, with its one done
// notification; the release that follows sends nothing more.
TEST_F(RulerMouseTest, CaptureTakenEndsTheDrag) {
  Page(30);
  const int y = TabY();
  Click(Horz(), 100, y - 6);
  KernelClockAdvance(1000);
  Notes().clear();
  Down(Horz(), 100, y);
  Move(Horz(), 120, y);
  EXPECT_EQ(RulerGetState(set_), 13);
  SetCapture(owner_);
  EXPECT_EQ(RulerGetState(set_), 1);
  EXPECT_EQ(Codes(), std::vector<int>{RLN_TABDONE});
  Up(Horz(), 120, y);
  ReleaseCapture();
  EXPECT_EQ(Codes(), std::vector<int>{RLN_TABDONE});
  EXPECT_EQ(Tabs().count, 1);
}

// A right click with the left button held opens no menu; without it the
// menu of the kind opens, and its commands re-kind the corner or a stop.
TEST_F(RulerMouseTest, ContextMenu) {
  Page(30);
  struct Hook {
    int opened = 0;
    std::vector<UINT> ids;
  } hook;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* h = static_cast<Hook*>(context);
        HWND popup = MenuPopupWindow(0);
        if (!popup) return FALSE;
        ++h->opened;
        HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(popup, 0));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) h->ids.push_back(GetMenuItemID(menu, i));
        EndMenu();
        return TRUE;
      },
      &hook);
  POINT s = Screen(Horz(), 300, 5);
  HeadlessMouseDown(s.x, s.y);
  HeadlessMouseDown(s.x, s.y, VK_RBUTTON);
  HeadlessMouseUp(s.x, s.y, VK_RBUTTON);
  HeadlessMouseUp(s.x, s.y);
  Pump();
  EXPECT_EQ(hook.opened, 0);
  for (const Note& n : Actions()) EXPECT_NE(n.code, RLN_NOMENU);
  KernelClockAdvance(1000);

  Notes().clear();
  HeadlessMouseDown(s.x, s.y, VK_RBUTTON);
  HeadlessMouseUp(s.x, s.y, VK_RBUTTON);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(hook.opened, 1);
  EXPECT_NE(std::find(hook.ids.begin(), hook.ids.end(), UINT(RULER_CMD_TAB3)), hook.ids.end());
  EXPECT_TRUE(Actions().empty());

  // Commands away from a stop set the corner's kind; help goes on.
  struct Cmd {
    int command, corner;
  } cmds[] = {{RULER_CMD_TAB2, 4}, {RULER_CMD_TAB1, 2}, {RULER_CMD_TAB3, 3}, {RULER_CMD_TAB0, 1}};
  for (const Cmd& c : cmds) {
    SendMessageA(Horz(), WM_COMMAND, WPARAM(c.command), 0);
    EXPECT_EQ(RulerGetCornerTabKind(set_), c.corner);
  }
  SendMessageA(Vert(), WM_COMMAND, WPARAM(RULER_CMD_HELP), 0);
  ASSERT_FALSE(Actions().empty());
  EXPECT_EQ(Actions().back().code, RLN_HELP);
  EXPECT_EQ(Actions().back().value, 0);
  SendMessageA(Corner(), WM_COMMAND, WPARAM(RULER_CMD_LAST), 0);
  EXPECT_EQ(Actions().back().code, RLN_MENULAST);
  EXPECT_EQ(Actions().back().value, 2);
}

// The current column names the text area; an index past the list takes
// the last column rather than reading beyond the table.
TEST_F(RulerColumnTest, CurrentColumnPastTheList) {
  Page(30);
  Columns(0, 2);
  struct Case {
    int index, left, right;
  } cases[] = {{0, kPagePx, kPagePx + 75}, {1, kPagePx + 105, kPagePx + 180}, {40, kPagePx + 105, kPagePx + 180},
               {1000, kPagePx + 105, kPagePx + 180}};
  for (const Case& c : cases) {
    RulerSetColumnIndex(set_, c.index);
    RulerRedraw(set_, 3, TRUE);
    RECT text{};
    RulerGetTextArea(&text, set_);
    EXPECT_EQ(text.left, c.left) << c.index;
    EXPECT_EQ(text.right, c.right) << c.index;
    EXPECT_EQ(RulerCurrentColumnSize(set_), kInch / 4) << c.index;
  }
}

// A menu opened over a stop re-kinds that stop; opened elsewhere, the
// corner.
TEST_F(RulerMouseTest, TabCommandsFollowWhereTheMenuOpened) {
  Page(30);
  Click(Horz(), 100, TabY() - 6);
  KernelClockAdvance(1000);
  ASSERT_EQ(Tabs().count, 1);
  AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x7000));  // no menus: only the hit test runs
  auto menuAt = [&](int x, int y) {
    POINT s = Screen(Horz(), x, y);
    SendMessageA(Horz(), WM_CONTEXTMENU, WPARAM(Horz()), MAKELPARAM(s.x, s.y));
  };
  menuAt(101, TabY());
  Notes().clear();
  SendMessageA(Horz(), WM_COMMAND, WPARAM(RULER_CMD_TAB2), 0);
  EXPECT_EQ(Tabs().stops[0].kind, 2);
  EXPECT_EQ(RulerGetCornerTabKind(set_), 1);
  EXPECT_EQ(Codes(), std::vector<int>{RLN_TABCHANGED});
  menuAt(300, TabY());
  Notes().clear();
  SendMessageA(Horz(), WM_COMMAND, WPARAM(RULER_CMD_TAB3), 0);
  EXPECT_EQ(Tabs().stops[0].kind, 2);
  EXPECT_EQ(RulerGetCornerTabKind(set_), 3);
  EXPECT_TRUE(Actions().empty());
  AfxSetResourceHandle(library_);
}

// Without the menu in the resources, RLN_NOMENU tells which window asked.
TEST_F(RulerMouseTest, NoMenu) {
  MakeWindows(1);
  AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x7000));
  struct Case {
    int window, value;
  } cases[] = {{0, 2}, {1, 1}, {2, 3}};
  for (const Case& c : cases) {
    Notes().clear();
    HWND w = RulerGetWindow(set_, c.window);
    POINT s = Screen(w, 5, 5);
    SendMessageA(w, WM_CONTEXTMENU, WPARAM(w), MAKELPARAM(s.x, s.y));
    ASSERT_EQ(Actions().size(), 1u) << c.window;
    EXPECT_EQ(Actions()[0].code, RLN_NOMENU);
    EXPECT_EQ(Actions()[0].value, c.value);
  }
  AfxSetResourceHandle(library_);
}

}  // namespace
}  // namespace rulertest
