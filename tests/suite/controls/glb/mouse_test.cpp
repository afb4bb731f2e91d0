// The graphic list box under the mouse and keys: column hit tests with grid
// lines, cell clicks that do not select, the swatch giving way before the
// label, the label editor (second click, 31 characters, refusal, Esc),
// drag reordering and the column menu's greyed and missing commands.
#include <string>

#include "platform/kernel/clock.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "suite/controls/glbctl.h"
#include "tests/suite/controls/glb/glbfix.h"

namespace {

constexpr UINT kStrip = 21548;
using GlbMouse = GlbTest;

// A failed ASSERT here leaves this helper, not the calling test, which goes on with fewer rows.
void Rows(HWND list, std::initializer_list<const char*> labels) {
  for (const char* l : labels) ASSERT_GE(SendMessageA(list, GLBM_ADDITEM, 0, LPARAM(l)), 0);
}

// Gives the y of a row's middle for rows 14 high in an unscrolled list: row 1 covers 14 to 27, so
// its middle is 21.
int Row(int index) { return index * 14 + 7; }

TEST_F(GlbMouse, GridLinesWidenColumnsAndSplitThemAtTheirEdges) {
  const int keys[] = {4, 5};
  const int widths[] = {15, 16};
  // Each grid line adds a pixel to its column: 15 becomes 16 and covers x = 0 to 15, 16 becomes 17
  // and covers 16 to 32. The cases below probe both sides of these edges.
  ASSERT_TRUE(GlbSetLeftColumnsSized(single, keys, 2, kStrip, widths));
  Rows(single, {"a"});
  struct {
    int x;
    int key;
  } cases[] = {{0, 4}, {14, 4}, {15, 4}, {16, 5}, {32, 5}};
  for (const auto& c : cases) {
    GlbHost::Get().notes.clear();
    Click(single, c.x, Row(0));
    ASSERT_EQ(Codes(), (std::vector<UINT>{GLBN_CELLCHANGED, GLBN_CELLSDONE})) << c.x;
    EXPECT_EQ(GlbHost::Get().notes[0].key, c.key) << c.x;
    EXPECT_EQ(GlbHost::Get().notes[0].item, 0);
  }
  // x = 33 is L: the label cell, no cell click.
  GlbHost::Get().notes.clear();
  Click(single, 33, Row(0));
  EXPECT_TRUE(Codes().empty());
  // Without grid lines the same widths make L = 31: x = 15 is the second.
  SendMessageA(single, GLBM_SETSTYLE, 0, 0);
  GlbHost::Get().notes.clear();
  // Now the first column covers 0 to 14 and the second 15 to 30, so the x that belonged to key 4
  // above belongs to key 5.
  Click(single, 15, Row(0));
  ASSERT_FALSE(GlbHost::Get().notes.empty());
  EXPECT_EQ(GlbHost::Get().notes[0].key, 5);
}

// Cells of a new row start at 1, so the first click gives 0. The clicks use x = 3 for key 1, x =
// 20 for key 2 and x = 60 for the label.
TEST_F(GlbMouse, ACellClickFlipsWithoutSelecting) {
  const int keys[] = {1, 2};
  ASSERT_TRUE(GlbSetLeftColumns(single, keys, 2, kStrip));
  Rows(single, {"a", "b"});
  Click(single, 3, Row(1));
  ASSERT_EQ(GlbHost::Get().notes.size(), 2u);
  // This reference points into the vector and dies when the notes are cleared below, so its checks
  // have to come before that.
  const GlbSeen& changed = GlbHost::Get().notes[0];
  EXPECT_EQ(changed.code, UINT(GLBN_CELLCHANGED));
  EXPECT_EQ(changed.item, 1);
  EXPECT_EQ(changed.key, 1);
  EXPECT_EQ(changed.value, 0);
  EXPECT_EQ(GlbHost::Get().notes[1].code, UINT(GLBN_CELLSDONE));
  EXPECT_EQ(GlbHost::Get().notes[1].value, 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 1), 0);
  // No row is current after the cell click; -1 is the answer for none.
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETSEL, 1, 0), 0);
  // A disabled cell ignores the click.
  SendMessageA(single, GLBM_SETCELLENABLED, Cell(2, 0), 0);
  GlbHost::Get().notes.clear();
  Click(single, 20, Row(0));
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 2, 0), 1);
  // A click in the label cell selects.
  Click(single, 60, Row(0));
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 0);
}

// In a radio column one row holds the value 1. Clicking row 2 gives it the 1 and leaves row 0 with
// 0, and the notification carries the new holder's value, not the old one's.
TEST_F(GlbMouse, ARadioCellClickMovesTheHolder) {
  const int keys[] = {1};
  ASSERT_TRUE(GlbSetLeftColumns(single, keys, 1, kStrip));
  SendMessageA(single, GLBM_SETCOLUMNRADIO, 1, 0);
  Rows(single, {"a", "b", "c"});
  Click(single, 3, Row(2));
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 0), 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 2), 1);
  ASSERT_FALSE(GlbHost::Get().notes.empty());
  EXPECT_EQ(GlbHost::Get().notes[0].value, 1);
  // Clicking the holder again keeps it.
  Click(single, 3, Row(2));
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 2), 1);
}

// The swatch keeps its 15 pixels while A is not negative, then shrinks by the shortfall down to 0.
// Width 52 gives A = 0 and 15; 47 gives A = -5 and 10; 38 gives A = -14 and 1; 37 gives A = -15
// and 0.
TEST_F(GlbMouse, ANarrowingControlLosesTheSwatchBeforeTheLabel) {
  const int keys[] = {4, 5};
  const int widths[] = {15, 16};
  ASSERT_TRUE(GlbSetLeftColumnsSized(single, keys, 2, kStrip, widths));
  SendMessageA(single, GLBM_SETSTYLE, GLBS_GRIDLINES | GLBS_SWATCH, 0);
  // L = 33; A = width - 15 - 33 - 4.
  struct {
    int width;
    int swatch;
  } cases[] = {{200, 15}, {53, 15}, {52, 15}, {47, 10}, {38, 1}, {37, 0}, {20, 0}};
  for (const auto& c : cases) {
    SetClient(single, c.width, 100);
    RECT r{};
    GetClientRect(single, &r);
    // The expected widths hold for this exact client width, so a size that was not reached must
    // stop the test here.
    ASSERT_EQ(r.right, c.width);
    EXPECT_EQ(SendMessageA(single, GLBM_GETSWATCHWIDTH, 0, 0), c.swatch) << c.width;
  }
}

TEST_F(GlbMouse, PixelsOfCellsSwatchAndLabel) {
  const int keys[] = {1};
  const UINT bitmaps[] = {0};
  const int widths[] = {15};
  ASSERT_TRUE(GlbSetLeftColumnsEach(single, keys, 1, bitmaps, widths));
  SendMessageA(single, GLBM_SETSTYLE, GLBS_GRIDLINES | GLBS_SWATCH, 0);
  // With a bitmap id of 0 for the column, the picture comes from the parent, which answers
  // GLBN_GETBITMAP with this handle. It has to be set before the rows are painted; TearDown
  // deletes it.
  GlbHost::Get().ownerBitmap = TwoPictures();
  Rows(single, {"a", "b"});
  // Row 0 keeps its initial 1 and row 1 gets 0, so the two pictures can be told apart below.
  SendMessageA(single, GLBM_SETCELLVALUE, Cell(1, 1), 0);
  RedrawWindow(single, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  // Rows 14 high, pictures 10 high centred: top 2.  Red is the value 1.
  RECT c{};
  GetClientRect(single, &c);
  POINT origin{0, 0};
  ClientToScreen(single, &origin);
  RECT w{};
  GetWindowRect(single, &w);
  // PixelAt counts from the window's corner, not the client's, so the frame's thickness is added
  // to each client coordinate.
  const int ox = origin.x - w.left, oy = origin.y - w.top;
  // The picture covers y = 2 to 11 of the row, so y = 7 is well inside it.
  EXPECT_EQ(PixelAt(single, ox + 7, oy + 7), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(single, ox + 7, oy + 14 + 7), RGB(0, 0, 255));
  // The grid line at x = 15 runs the whole client height.
  EXPECT_EQ(PixelAt(single, ox + 15, oy + 1), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(single, ox + 15, oy + c.bottom - 2), RGB(0, 0, 0));
  // The swatch without data: framed and crossed.  LR = width - 19, the
  // rectangle from LR + 2, 15 wide, 12 high from row top + 1.
  const int lr = c.right - 19;
  EXPECT_EQ(PixelAt(single, ox + lr + 2, oy + 1), GetSysColor(COLOR_WINDOWTEXT));
  // Six pixels in from both the left and the top edge lies on the diagonal of the cross.
  EXPECT_EQ(PixelAt(single, ox + lr + 2 + 6, oy + 1 + 6), RGB(0, 0, 0));
  // A toggle repaints the cell at once.
  SendMessageA(single, GLBM_TOGGLECELL, Cell(1, 0), 0);
  // Nothing is pumped or redrawn between the toggle and this read, so the new colour shows that
  // the control painted within the message itself.
  EXPECT_EQ(PixelAt(single, ox + 7, oy + 7), RGB(0, 0, 255));
}

// Adds two labelled rows to the fixture. Editor() looks the edit window up afresh as a child of
// the list, not of the dialog, and gives null when no editor is open.
class GlbEditor : public GlbTest {
 protected:
  void SetUp() override {
    GlbTest::SetUp();
    Rows(single, {"alpha", "beta"});
  }
  HWND Editor() { return GetDlgItem(single, GLB_EDITOR_ID); }
};

TEST_F(GlbEditor, OnlyASecondClickOnTheCaretRowOpensIt) {
  // The caret starts on row 0: a first click on row 1 moves it there.
  Click(single, 60, Row(1));
  EXPECT_EQ(Editor(), nullptr);
  KernelClockAdvance(2000);  // no double click
  Click(single, 60, Row(1));
  HWND edit = Editor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  char text[64] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "beta");
  // The selection runs from 0 to 4, the whole of "beta", so typing replaces the old text instead
  // of adding to it.
  EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELRESULT(0, 4));
  // Enter with the text unchanged closes without a notification.
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_TRUE(Codes().empty());
  // An item that is not editable opens nothing.
  SendMessageA(single, GLBM_SETEDITABLE, 1, 0);
  KernelClockAdvance(2000);
  // Row 1 is still the caret row and enough time has passed, so the cleared editable flag is what
  // keeps the editor shut.
  Click(single, 60, Row(1));
  EXPECT_EQ(Editor(), nullptr);
}

// Of the 36 characters typed, the 26 letters and the digits 0 to 4 remain, which makes 31. The
// same cut text must reach both the notification and the label.
TEST_F(GlbEditor, CommitsAtMost31Characters) {
  ASSERT_EQ(SendMessageA(single, GLBM_EDITLABEL, 0, 0), 1);
  ASSERT_NE(Editor(), nullptr);
  HeadlessTypeText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  HeadlessKeyPress(VK_RETURN);
  Pump();
  ASSERT_EQ(Codes(), std::vector<UINT>{GLBN_ENDLABELEDIT});
  EXPECT_EQ(GlbHost::Get().notes[0].item, 0);
  EXPECT_EQ(GlbHost::Get().notes[0].text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_EQ(Label(single, 0), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GlbEditor, ARefusedTextKeepsItOpenAndSwallowsThePress) {
  // HostProc looks this answer up at each notification, so changing the map in mid-test takes
  // effect with the next one.
  GlbHost::Get().allow[GLBN_ENDLABELEDIT] = 0;
  ASSERT_EQ(SendMessageA(single, GLBM_EDITLABEL, 0, 0), 1);
  HeadlessTypeText("gamma");
  HeadlessKeyPress(VK_RETURN);
  Pump();
  HWND edit = Editor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Label(single, 0), "alpha");
  // After the refusal all five characters of "gamma" are selected again, ready to be overtyped.
  EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELRESULT(0, 5));
  // The press on another row asks again, is refused and does nothing more.
  GlbHost::Get().notes.clear();
  Click(single, 60, Row(1));
  EXPECT_EQ(Codes(), std::vector<UINT>{GLBN_ENDLABELEDIT});
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Editor(), edit);
  // Accepted at last, the press goes on as usual.
  GlbHost::Get().allow.clear();
  // Without the pause this click would follow the refused one at the same spot and could count as
  // a double click.
  KernelClockAdvance(2000);
  Click(single, 60, Row(1));
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(Label(single, 0), "gamma");
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 1);
}

TEST_F(GlbEditor, EscapeSendsTheDialogCancel) {
  ASSERT_EQ(SendMessageA(single, GLBM_EDITLABEL, 1, 0), 1);
  // Commands sent while the editor opened are dropped, so the count below covers the Esc key
  // alone.
  GlbHost::Get().commands.clear();
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  ASSERT_EQ(GlbHost::Get().commands.size(), 1u);
  EXPECT_EQ(GlbHost::Get().commands[0].first, WPARAM(IDCANCEL));
  // A zero lParam means that no button window sent the command. HostProc merely records it, so the
  // dialog stays until TearDown.
  EXPECT_EQ(GlbHost::Get().commands[0].second, 0);
}

TEST_F(GlbEditor, LosingTheFocusCommits) {
  ASSERT_EQ(SendMessageA(single, GLBM_EDITLABEL, 1, 0), 1);
  HeadlessTypeText("delta");
  Pump();
  // The focus goes to a sibling of the list, so the commit is caused by the loss of focus, with no
  // key or click on the list involved.
  SetFocus(GetDlgItem(dialog, IDOK));
  Pump();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(Label(single, 1), "delta");
}

// The focus leaves the editor as the dialog goes: the text is committed
// once, while the records still exist.
TEST_F(GlbEditor, DestroyingTheDialogWithTheEditorOpen) {
  ASSERT_EQ(SendMessageA(single, GLBM_EDITLABEL, 1, 0), 1);
  HeadlessTypeText("lost");
  Pump();
  DestroyWindow(dialog);
  // Keeps TearDown from destroying the same window again.
  dialog = nullptr;
  Pump();
  for (const GlbSeen& n : GlbHost::Get().notes) {
    EXPECT_EQ(n.code, UINT(GLBN_ENDLABELEDIT));
    EXPECT_EQ(n.item, 1);
    EXPECT_EQ(n.text, "lost");
  }
  // One notification at most may arrive; the loop above has checked its code, row and text.
  EXPECT_LE(GlbHost::Get().notes.size(), 1u);
}

// Holds copies of the rectangle and the bytes, so the checks do not depend on the caller's
// pointers after the callback has returned.
struct SwatchCall {
  RECT rect;
  std::string data;
  LONG value;
};
std::vector<SwatchCall> gSwatchCalls;
int RecordSwatch(HDC dc, const RECT* rect, const void* data, int length, LONG value) {
  // The string is built from the given length, so the data needs no terminating zero.
  gSwatchCalls.push_back({*rect, std::string(static_cast<const char*>(data), size_t(length)), value});
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  // Paints 5 pixels too far on each side on purpose: the test then reads a pixel just outside the
  // swatch to see that the control's clipping held.
  RECT wide{rect->left - 5, rect->top - 5, rect->right + 5, rect->bottom + 5};
  FillRect(dc, &wide, green);  // clipped to the swatch rectangle
  DeleteObject(green);
  return 0;
}

TEST_F(GlbMouse, TheSwatchProcedurePaintsAndAClickOnItIsReported) {
  gSwatchCalls.clear();
  SendMessageA(single, GLBM_SETSTYLE, GLBS_SWATCH, 0);
  ASSERT_TRUE(GlbSetSwatchProc(single, RecordSwatch, 42));
  Rows(single, {"a", "b"});
  // The wParam packs row 1 with a length of 3 bytes, the size of "rgb" without its terminating
  // zero.
  ASSERT_EQ(SendMessageA(single, GLBM_SETSWATCHDATA, MAKEWPARAM(1, 3), LPARAM("rgb")), 1);
  // Painting may already have called the procedure while the rows were set up; clearing here
  // leaves the calls of the one forced redraw.
  gSwatchCalls.clear();
  RedrawWindow(single, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  ASSERT_EQ(gSwatchCalls.size(), 1u) << "only the row with data";
  const RECT c = [this] { RECT r{}; GetClientRect(single, &r); return r; }();
  // With a client width of 200, lr is 181: the swatch covers x = 183 to 197, with 2 pixels free on
  // either side. In row 1 it runs from y = 15, 12 pixels down.
  const int lr = c.right - 19;
  EXPECT_EQ(gSwatchCalls[0].rect.left, lr + 2);
  EXPECT_EQ(gSwatchCalls[0].rect.right - gSwatchCalls[0].rect.left, 15);
  EXPECT_EQ(gSwatchCalls[0].rect.top, 14 + 1);
  EXPECT_EQ(gSwatchCalls[0].rect.bottom - gSwatchCalls[0].rect.top, 12);
  EXPECT_EQ(gSwatchCalls[0].data, "rgb");
  EXPECT_EQ(gSwatchCalls[0].value, 42);
  POINT origin{0, 0};
  ClientToScreen(single, &origin);
  RECT w{};
  GetWindowRect(single, &w);
  const int ox = origin.x - w.left, oy = origin.y - w.top;
  EXPECT_EQ(PixelAt(single, ox + lr + 8, oy + 14 + 7), RGB(0, 255, 0));
  // This is one pixel left of the swatch and would be green if the 5 extra pixels had got through.
  EXPECT_NE(PixelAt(single, ox + lr + 1, oy + 14 + 7), RGB(0, 255, 0)) << "clipped to the swatch";
  // A release on the caret row's swatch: GLBN_SWATCHCLICK with the caret.
  Click(single, lr + 8, Row(1));
  ASSERT_EQ(Codes(), std::vector<UINT>{GLBN_SWATCHCLICK});
  EXPECT_EQ(GlbHost::Get().notes[0].item, 1);
  // A selected row's label cell shows the highlight.
  EXPECT_EQ(PixelAt(single, ox + 2, oy + 14 + 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(PixelAt(single, ox + 2, oy + 1), GetSysColor(COLOR_WINDOW));
}

class GlbDrag : public GlbTest {
 protected:
  void SetUp() override {
    GlbTest::SetUp();
    Rows(single, {"a", "b", "c"});
  }
  // Presses in the label cell and ends one pixel below the target row's middle: Drag(0, 2) presses
  // at y = 7, moves to 35 and then 36, and releases there.
  void Drag(int from, int to) {
    Press(single, 60, Row(from));
    MoveTo(single, 60, Row(to));
    MoveTo(single, 60, Row(to) + 1);
    Release(single, 60, Row(to) + 1);
  }
};

// The target is the record's index after the move: taking "a" from 0 to 2 leaves b, c, a. The
// selection follows the record, and the mouse capture is given back.
TEST_F(GlbDrag, AnAllowedDropMovesTheRecord) {
  Drag(0, 2);
  ASSERT_EQ(Codes(), std::vector<UINT>{GLBN_DROPITEM});
  EXPECT_EQ(GlbHost::Get().notes[0].item, 0);
  EXPECT_EQ(GlbHost::Get().notes[0].target, 2);
  EXPECT_EQ(Label(single, 0), "b");
  EXPECT_EQ(Label(single, 1), "c");
  EXPECT_EQ(Label(single, 2), "a");
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GlbDrag, ARefusedDropKeepsTheRowsAndReselectsTheSource) {
  GlbHost::Get().allow[GLBN_DROPITEM] = 0;
  // While dragging, the drop line lies below row 2 (y = 42), dotted in
  // exclusive-or; after the refused drop it is gone.
  POINT origin{0, 0};
  ClientToScreen(single, &origin);
  RECT w{};
  GetWindowRect(single, &w);
  // Counts black pixels among the first 40 of the line. A dotted line must give more than 0 and
  // fewer than 40, which neither a missing nor a solid black line would.
  auto blackOnLine = [&] {
    int n = 0;
    for (int x = 0; x < 40; ++x)
      if (PixelAt(single, origin.x - w.left + x, origin.y - w.top + 42) == RGB(0, 0, 0)) ++n;
    return n;
  };
  EXPECT_EQ(blackOnLine(), 0);
  Press(single, 60, Row(0));
  MoveTo(single, 60, Row(2));
  MoveTo(single, 60, Row(2) + 1);
  EXPECT_GT(blackOnLine(), 0);
  EXPECT_LT(blackOnLine(), 40);
  Release(single, 60, Row(2) + 1);
  EXPECT_EQ(blackOnLine(), 0);
  ASSERT_EQ(Codes(), std::vector<UINT>{GLBN_DROPITEM});
  EXPECT_EQ(Label(single, 0), "a");
  EXPECT_EQ(Label(single, 1), "b");
  EXPECT_EQ(Label(single, 2), "c");
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 0);
}

// No movement comes between press and release, so no drop is reported and the row is selected as
// by a plain click.
TEST_F(GlbDrag, AReleaseWhileOnlyArmedIsAClick) {
  Press(single, 60, Row(1));
  Release(single, 60, Row(1));
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 1);
}

// The column menu's state is read when it opens; the menu is then closed.
struct MenuSeen {
  bool opened = false;
  // GetMenuState answers UINT(-1) for a command the menu lacks, which the tests tell apart from a
  // greyed one.
  UINT toggle = 0, all = 0, selected = 0;
};
MenuSeen gMenu;
WNDPROC gListProc = nullptr;

// Stands in front of the list's own procedure while a menu is open. The menu runs its own message
// loop inside the test's SendMessage, so its state has to be read from within, at
// WM_INITMENUPOPUP, before the control sees that message.
LRESULT MenuWatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP) {
    HMENU m = reinterpret_cast<HMENU>(wParam);
    gMenu.opened = true;
    gMenu.toggle = GetMenuState(m, GLB_CMD_TOGGLE, MF_BYCOMMAND);
    gMenu.all = GetMenuState(m, GLB_CMD_SETALL, MF_BYCOMMAND);
    gMenu.selected = GetMenuState(m, GLB_CMD_SETSELECTED, MF_BYCOMMAND);
  }
  // The menu loop sends WM_ENTERIDLE once its queue is empty. Closing the menu here lets the loop
  // end; without it Open would not return. Keys queued beforehand are still handled first.
  if (message == WM_ENTERIDLE) EndMenu();
  return CallWindowProcA(gListProc, hwnd, message, wParam, lParam);
}

class GlbMenu : public GlbTest {
 protected:
  // Key 1 is a plain column, reached at x = 3, and key 2 a radio column, reached at x = 20.
  void Columns(HWND list) {
    const int keys[] = {1, 2};
    ASSERT_TRUE(GlbSetLeftColumns(list, keys, 2, kStrip));
    SendMessageA(list, GLBM_SETCOLUMNRADIO, 2, 0);
    Rows(list, {"a", "b", "c"});
  }
  MenuSeen Open(HWND list, int x, int y) {
    // Cleared first, so that a menu that fails to open is not mistaken for the previous one.
    gMenu = MenuSeen{};
    gListProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, LONG_PTR(&MenuWatch)));
    POINT p = Screen(list, x, y);
    SendMessageA(list, WM_CONTEXTMENU, WPARAM(list), MAKELPARAM(p.x, p.y));
    // The list's own procedure is put back as soon as the menu has closed, so messages outside
    // Open go to the control directly.
    SetWindowLongPtrA(list, GWLP_WNDPROC, LONG_PTR(gListProc));
    Pump();
    return gMenu;
  }
  // UINT(-1) has the MF_GRAYED bit set too, so without the first test an absent command would pass
  // for a greyed one.
  static bool Grey(UINT state) { return state != UINT(-1) && (state & MF_GRAYED); }
};

TEST_F(GlbMenu, OverARadioColumnWithoutMultipleSelection) {
  Columns(single);
  MenuSeen m = Open(single, 20, Row(1));
  ASSERT_TRUE(m.opened);
  // One row at a time can hold a radio column, so setting it for all rows makes no sense and is
  // greyed. Toggle is greyed just on the holder, which a click cannot switch off either.
  EXPECT_TRUE(Grey(m.all));
  EXPECT_EQ(m.selected, UINT(-1)) << "absent without multiple selection";
  EXPECT_FALSE(Grey(m.toggle));  // row 1 does not hold the column
  m = Open(single, 20, Row(0));
  EXPECT_TRUE(Grey(m.toggle));  // row 0 holds it
  m = Open(single, 3, Row(1));
  EXPECT_FALSE(Grey(m.all));
  EXPECT_FALSE(Grey(m.toggle));
  // A disabled cell greys both.
  SendMessageA(single, GLBM_SETCELLENABLED, Cell(1, 1), 0);
  m = Open(single, 3, Row(1));
  EXPECT_TRUE(Grey(m.all));
  EXPECT_TRUE(Grey(m.toggle));
  // The parent is not told of a menu over the icon columns.
  EXPECT_TRUE(Codes().empty());
}

TEST_F(GlbMenu, WithMultipleSelection) {
  Columns(multi);
  MenuSeen m = Open(multi, 20, Row(1));
  ASSERT_TRUE(m.opened);
  EXPECT_TRUE(Grey(m.all));
  // Over the radio column the command for the selected rows is greyed as well. Over the plain
  // column it depends on whether the row under the pointer is selected, as the next two menus
  // show.
  EXPECT_TRUE(Grey(m.selected));
  m = Open(multi, 3, Row(1));
  EXPECT_TRUE(Grey(m.selected)) << "the row is not selected";
  SendMessageA(multi, GLBM_SETSEL, 1, TRUE);
  m = Open(multi, 3, Row(1));
  EXPECT_FALSE(Grey(m.selected));
  EXPECT_FALSE(Grey(m.all));
}

TEST_F(GlbMenu, SetForAllSkipsDisabledCellsAndCanBeRefused) {
  Columns(single);
  SendMessageA(single, GLBM_SETCELLVALUE, Cell(1, 0), 0);
  SendMessageA(single, GLBM_SETCELLENABLED, Cell(1, 2), 0);
  // Setting a value by message works on a disabled cell too. Row 2 now holds 0 instead of its
  // initial 1, which is what the check after the second command relies on.
  SendMessageA(single, GLBM_SETCELLVALUE, Cell(1, 2), 0);
  // WM_COMMAND carries no cell, so the control acts on the one its last menu was opened over. A
  // menu must therefore be opened before a command is sent.
  Open(single, 3, Row(0));
  GlbHost::Get().allow[GLBN_CELLCHANGED] = 0;
  SendMessageA(single, WM_COMMAND, GLB_CMD_SETALL, 0);
  // A refusal ends the operation after the one question: GLBN_CELLSDONE does not follow.
  EXPECT_EQ(Codes(), std::vector<UINT>{GLBN_CELLCHANGED});
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 1), 1);
  GlbHost::Get().allow.clear();
  GlbHost::Get().notes.clear();
  SendMessageA(single, WM_COMMAND, GLB_CMD_SETALL, 0);
  ASSERT_EQ(Codes(), (std::vector<UINT>{GLBN_CELLCHANGED, GLBN_CELLSDONE}));
  // Item -1 stands for the whole column: one notification is sent, not one for each row.
  EXPECT_EQ(GlbHost::Get().notes[0].item, -1);
  EXPECT_EQ(GlbHost::Get().notes[0].value, 1);
  for (int i : {0, 1}) EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, i), 1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 2), 0) << "disabled";
  // The toggle command on a disabled cell does nothing.
  Open(single, 3, Row(2));
  GlbHost::Get().notes.clear();
  SendMessageA(single, WM_COMMAND, GLB_CMD_TOGGLE, 0);
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 2), 0);
}

TEST_F(GlbMenu, AChoiceInTheMenuReachesTheControl) {
  Columns(single);
  // The keys are queued before the menu opens because Open blocks until it has closed. Down marks
  // the first command, the toggle, and Return picks it, so the cell in row 1 goes from 1 to 0.
  HeadlessKeyPress(VK_DOWN);
  HeadlessKeyPress(VK_RETURN);
  MenuSeen m = Open(single, 3, Row(1));
  ASSERT_TRUE(m.opened);
  ASSERT_EQ(Codes(), (std::vector<UINT>{GLBN_CELLCHANGED, GLBN_CELLSDONE}));
  EXPECT_EQ(GlbHost::Get().notes[0].item, 1);
  EXPECT_EQ(GlbHost::Get().notes[0].key, 1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLVALUE, 1, 1), 0);
  EXPECT_EQ(GetFocus(), single);
}

TEST_F(GlbMenu, OverTheLabelTheRowIsSelectedAndTheParentAsked) {
  Columns(single);
  // A reference to the live list, so commands recorded later show up in it.
  std::vector<std::pair<WPARAM, LPARAM>>& cmds = GlbHost::Get().commands;
  cmds.clear();
  POINT p = Screen(single, 60, Row(2));
  // Sent without MenuWatch, since over the label the control opens no menu of its own and passes
  // the message to its parent.
  SendMessageA(single, WM_CONTEXTMENU, WPARAM(single), MAKELPARAM(p.x, p.y));
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 2);
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.back().first, MAKEWPARAM(100, LBN_SELCHANGE));
  auto& menus = GlbHost::Get().contextMenus;
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].first, WPARAM(single));
  EXPECT_EQ(menus[0].second, MAKELPARAM(p.x, p.y));
  // From the keyboard, and below the last row: passed on, nothing selected.
  SendMessageA(single, WM_CONTEXTMENU, WPARAM(single), -1);
  // Three rows end at y = 42, so 100 is in the empty part of the 140 pixel client area.
  POINT below = Screen(single, 60, 100);
  SendMessageA(single, WM_CONTEXTMENU, WPARAM(single), MAKELPARAM(below.x, below.y));
  EXPECT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[1].second, -1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 2);
  // Over the icon columns the parent hears nothing.
  Open(single, 3, Row(0));
  EXPECT_EQ(menus.size(), 3u);
}

}  // namespace

namespace {

// The flags swatch and text say whether that cell of the selected row is expected to show the
// highlight under the given style.
struct HighlightCase {
  const char* name;
  UINT style;
  bool swatch;
  bool text;
};

class GlbHighlight : public GlbTest, public ::testing::WithParamInterface<HighlightCase> {};

// A selected row: the label cell always shows the highlight; the swatch
// cell unless the swatch separator is on, the text columns unless either
// separator is on; full highlight overrides both.
TEST_P(GlbHighlight, OfTheCellsOfASelectedRow) {
  const HighlightCase& c = GetParam();
  const int widths[] = {30};
  ASSERT_TRUE(GlbSetTextColumns(single, 1, widths, nullptr));
  SendMessageA(single, GLBM_SETSTYLE, GLBS_SWATCH | c.style, 0);
  Rows(single, {"a", "b"});
  SendMessageA(single, GLBM_SETCURSEL, 0, 0);
  RedrawWindow(single, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  RECT r{};
  GetClientRect(single, &r);
  POINT origin{0, 0};
  ClientToScreen(single, &origin);
  RECT w{};
  GetWindowRect(single, &w);
  const int ox = origin.x - w.left, oy = origin.y - w.top;
  const bool textSep = (c.style & GLBS_TEXTSEPARATORS) != 0;
  const bool swatchSep = (c.style & GLBS_SWATCHSEPARATOR) != 0;
  // The cells are laid out from the right edge. At a width of 200 without separators, lr = 200 -
  // 30 - 19 = 151 and the text cell starts at 151 + 2 + 15 + 2 = 170. A text separator moves lr to
  // 150 and leaves the text cell at 170; a swatch separator moves the text cell to 171.
  const int lr = r.right - (30 + (textSep ? 1 : 0)) - 19;
  const int textCell = lr + (swatchSep ? 3 : 2) + 15 + 2 + (textSep ? 1 : 0);
  const COLORREF high = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(PixelAt(single, ox + 2, oy + 7), high) << "label";
  // The swatch itself starts at lr + 2 or later, so this pixel shows the background of its cell.
  EXPECT_EQ(PixelAt(single, ox + lr + 1, oy + 7), c.swatch ? high : window) << "swatch cell";
  EXPECT_EQ(PixelAt(single, ox + textCell + 5, oy + 7), c.text ? high : window) << "text column";
  // The unselected row shows none.
  EXPECT_EQ(PixelAt(single, ox + 2, oy + 14 + 7), window);
  EXPECT_EQ(PixelAt(single, ox + textCell + 5, oy + 14 + 7), window);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Styles, GlbHighlight,
    ::testing::Values(HighlightCase{"Plain", 0, true, true},
                      HighlightCase{"TextSeparators", GLBS_TEXTSEPARATORS, true, false},
                      HighlightCase{"SwatchSeparator", GLBS_SWATCHSEPARATOR, false, false},
                      HighlightCase{"SwatchSeparatorFull", GLBS_SWATCHSEPARATOR | GLBS_FULLHIGHLIGHT, true, true},
                      HighlightCase{"TextSeparatorsFull", GLBS_TEXTSEPARATORS | GLBS_FULLHIGHLIGHT, true, true}),
    [](const ::testing::TestParamInfo<HighlightCase>& info) { return std::string(info.param.name); });

}  // namespace
