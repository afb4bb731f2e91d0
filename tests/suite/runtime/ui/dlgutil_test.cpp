/*
 * Checks window placement, menu-text cutting and context help by exact coordinates, strings and
 * recorded requests. Tests that need windows run on the DlgUtilTest fixture, which gives each of
 * them a reset window system with a 1024 x 768 screen; pure geometry and text tests use plain
 * TEST. A TextLibrary in scope supplies strings and resources, even to RtCutTextAtTab, which is
 * handed no module. Help calls open nothing here but append to UserHelpRequests, so a test must
 * clear that list before it checks for new requests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/wnd.h"
#include "platform/user/headless.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/sysutil.h"
#include "tests/suite/runtime/ui/dlgutil_fixture.h"
#include "tests/suite/runtime/textlib.h"

namespace {

// The window's rectangle in screen coordinates, also for a child window; all zeros if the call
// fails.
RECT Rect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// Packs the numbers as the raw bytes of a help table: pairs of control number and help number,
// closed by a pair of zeros. The closing pair is left to the caller, so that tables without one
// can be built too.
std::string HelpTable(const std::vector<DWORD>& words) {
  std::string bytes(words.size() * 4, '\0');
  memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// ---------------------------------------------------------------------------
// Placement

TEST_F(DlgUtilTest, CentreOnScreenTruncatesAndOnlyRaisesToMinusBorder) {
  // Screen 1024 x 768, border 1.
  struct Case {
    // The position is half of what the screen leaves over: (1024 - 224) / 2 = 400 and (768 - 168)
    // / 2 = 300. For 1029 it is -5 / 2, truncated to -2 and then raised to -1.
    int width, height, left, top;
  } cases[] = {
      {224, 168, 400, 300},
      {225, 169, 399, 299},      // odd remainder truncated
      {1025, 769, 0, 0},         // -1 / 2 truncates toward zero, not down to -1
      {1029, 773, -1, -1},       // -2 raised to -border
      {1224, 868, -1, -1},       // 200 wider, 100 taller: not (-100, -50)
  };
  for (const Case& c : cases) {
    // The window starts at (50, 60), which is none of the expected positions, so a call that moved
    // nothing would fail every case.
    HWND w = Top(50, 60, c.width, c.height);
    EXPECT_TRUE(RtCenterWindowOnScreen(w));
    const RECT r = Rect(w);
    EXPECT_EQ(r.left, c.left) << c.width;
    EXPECT_EQ(r.top, c.top) << c.height;
    EXPECT_EQ(r.right - r.left, c.width);  // the size is kept
    EXPECT_EQ(r.bottom - r.top, c.height);
    DestroyWindow(w);
  }
}

TEST_F(DlgUtilTest, CentreOnOwnerAndItsClamp) {
  HWND owner = Top(100, 100, 400, 300);
  struct Case {
    // Owner's corner, window size, expected corner. In the second case the owner spans 900 to
    // 1300, so the centred left edge is (900 + 1300 - 200) / 2 = 1000; the right edge would be at
    // 1200 and is pulled back to 1025, which gives 825. In the last case the left edge is (100 +
    // 500 - 1300) / 2 = -350, raised to -1.
    int ownerX, ownerY, width, height, left, top;
  } cases[] = {
      {100, 100, 200, 100, 200, 200},     // (100 + 500 - 200) / 2, (100 + 400 - 100) / 2
      {900, 600, 200, 100, 825, 669},     // right edge kept at 1025, bottom at 769
      {-300, -250, 200, 100, -1, -1},     // left and top raised to -border
      {100, 100, 1300, 200, -1, 150},     // wider than the screen: ends at -border
  };
  for (const Case& c : cases) {
    // Only the position changes. The owner stays 400 x 300, which the expected values count on.
    SetWindowPos(owner, nullptr, c.ownerX, c.ownerY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND w = Top(0, 0, c.width, c.height);
    EXPECT_TRUE(RtCenterWindowOn(w, owner));
    const RECT r = Rect(w);
    EXPECT_EQ(r.left, c.left) << c.ownerX << "," << c.width;
    EXPECT_EQ(r.top, c.top) << c.ownerY << "," << c.height;
    DestroyWindow(w);
  }
}

// A minimised owner's rectangle says nothing useful about where to centre, so the screen is used,
// just as for a null owner.
TEST_F(DlgUtilTest, MinimisedOrMissingOwnerMeansTheScreen) {
  HWND owner = Top(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(owner, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(owner));
  HWND w = Top(0, 0, 224, 168);
  EXPECT_TRUE(RtCenterWindowOn(w, owner));
  EXPECT_EQ(Rect(w).left, 400);
  EXPECT_EQ(Rect(w).top, 300);

  // (1024 - 24) / 2 = 500 and (768 - 68) / 2 = 350.
  HWND other = Top(0, 0, 24, 68);
  EXPECT_TRUE(RtCenterWindowOn(other, nullptr));
  EXPECT_EQ(Rect(other).left, 500);
  EXPECT_EQ(Rect(other).top, 350);
}

TEST_F(DlgUtilTest, CentreWindowUsesTheOwnerOrParent) {
  HWND owner = Top(100, 100, 400, 300);
  // For a popup the parent argument sets the owner. RtCenterWindow gets only the window and has to
  // find that owner itself.
  HWND owned = CreateWindowExA(0, "DuWin", "Owned", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, owner, nullptr,
                               nullptr, nullptr);
  EXPECT_TRUE(RtCenterWindow(owned));
  EXPECT_EQ(Rect(owned).left, 200);
  EXPECT_EQ(Rect(owned).top, 200);

  // A child is centred on its parent in screen terms and placed in the
  // parent's client coordinates.
  HWND child = Child(owner, 5, 0, 0, 100, 50);
  // The child should land at (250, 225) on the screen. Since a child is positioned in its parent's
  // client coordinates, the call must convert this to (150, 125); without that step the child
  // would be off by the parent's own position.
  EXPECT_TRUE(RtCenterWindow(child));
  RECT parentRect = Rect(owner);
  RECT r = Rect(child);
  EXPECT_EQ(r.left, (parentRect.left + parentRect.right - 100) / 2);
  EXPECT_EQ(r.top, (parentRect.top + parentRect.bottom - 50) / 2);
}

TEST_F(DlgUtilTest, ClampRectToScreen) {
  struct Case {
    // The rectangle is shifted and never resized. In the third case the right edge goes from 1100
    // to 1025 and the left edge follows to 925. In the too-wide case the left edge is settled
    // last, so the right one ends at -1 + 1110 = 1109.
    RECT in, out;
    BOOL changed;
  } cases[] = {
      {{10, 10, 110, 60}, {10, 10, 110, 60}, FALSE},
      {{-1, -1, 1025, 769}, {-1, -1, 1025, 769}, FALSE},     // sticking out by the border is allowed
      {{1000, 700, 1100, 800}, {925, 669, 1025, 769}, TRUE},
      {{-50, -20, 50, 30}, {-1, -1, 99, 49}, TRUE},
      {{-10, 0, 1100, 100}, {-1, 0, 1109, 100}, TRUE},      // too wide: left edge wins
      {{0, 700, 10, 710}, {0, 700, 10, 710}, FALSE},
  };
  for (const Case& c : cases) {
    // Works on a copy, because the function changes the rectangle in place and the messages still
    // need the input.
    RECT r = c.in;
    EXPECT_EQ(RtClampRectToScreen(&r), c.changed) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
}

TEST_F(DlgUtilTest, KeepOnScreenMovesOnlyWhenNeeded) {
  HWND inside = Top(10, 10, 100, 50);
  EXPECT_FALSE(RtKeepWindowOnScreen(inside));
  EXPECT_EQ(Rect(inside).left, 10);

  // The right edge at 1100 moves back to 1025 and the bottom at 800 to 769, so the corner goes to
  // (925, 719).
  HWND outside = Top(1000, 750, 100, 50);
  EXPECT_TRUE(RtKeepWindowOnScreen(outside));
  EXPECT_EQ(Rect(outside).left, 925);
  EXPECT_EQ(Rect(outside).top, 719);
  EXPECT_EQ(Rect(outside).right, 1025);
}

TEST_F(DlgUtilTest, OffScreenMeansNoOverlapWithTheScreen) {
  struct Case {
    // The windows are 100 x 50, and right and bottom edges are exclusive. At x = -100 the right
    // edge is 0 and no pixel shows; at (-99, -49) exactly one does. Likewise 1023 is the last
    // column on the screen and 1024 is already off it.
    int x, y;
    BOOL off;
  } cases[] = {{10, 10, FALSE}, {1023, 767, FALSE}, {1024, 10, TRUE}, {-100, 10, TRUE}, {-99, -49, FALSE},
               {10, 768, TRUE}};
  for (const Case& c : cases) {
    HWND w = Top(c.x, c.y, 100, 50);
    EXPECT_EQ(RtIsWindowOffScreen(w), c.off) << c.x << "," << c.y;
    DestroyWindow(w);
  }
}

TEST_F(DlgUtilTest, MdiChildMaximisedAsksTheClient) {
  HWND client = Top(0, 0, 400, 300);
  HWND normal = Child(client, 1, 0, 0, 50, 50);
  HWND maxed = Child(client, 2, 0, 0, 50, 50, WS_CHILD | WS_VISIBLE | WS_MAXIMIZE);
  // The fixture's window procedure answers WM_MDIGETACTIVE with this value, so an ordinary window
  // can play the MDI client. With no active child the answer must be FALSE, although a maximised
  // child exists.
  ActiveMdiChild() = nullptr;
  EXPECT_FALSE(RtIsMdiChildMaximized(client));
  ActiveMdiChild() = normal;
  EXPECT_FALSE(RtIsMdiChildMaximized(client));
  ActiveMdiChild() = maxed;
  EXPECT_TRUE(RtIsMdiChildMaximized(client));
}

// Children overlapping at the point: the one whose left edge lies nearest
// left of the point wins, the later of equals, hidden and disabled too.
TEST_F(DlgUtilTest, FindChildAtPointNearestLeftLaterOfEquals) {
  // The parent has no frame and sits at (100, 100), so each child's screen position is its own
  // position plus 100. The points below are screen coordinates.
  HWND parent = Top(100, 100, 400, 300, WS_POPUP | WS_VISIBLE);
  HWND wide = Child(parent, 1, 0, 0, 300, 200);          // left 100
  HWND nearer = Child(parent, 2, 50, 10, 100, 100);      // left 150
  HWND equalHidden = Child(parent, 3, 50, 20, 80, 80, WS_CHILD);  // left 150, later, hidden
  HWND disabled = Child(parent, 4, 200, 0, 50, 50, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  HWND away = Child(parent, 5, 350, 250, 20, 20);
  (void)wide;
  (void)nearer;
  (void)away;
  CWnd* p = CWnd::FromHandle(parent);
  ASSERT_NE(p, nullptr);

  struct Case {
    POINT at;
    // The point (160, 130) lies in children 1, 2 and 3, whose left edges are at 100, 150 and 150.
    // The two at 150 are nearest, and the later one, number 3, wins even though it is hidden. At
    // (310, 110) the edge at 300 beats the one at 100.
    int id;  // 0: none
  } cases[] = {
      {{160, 130}, 3},  // inside wide, nearer and the hidden one: the later of the two at 150
      {{140, 150}, 1},  // only the wide one
      {{310, 110}, 4},  // the disabled one, left 300, beats wide
      {{460, 360}, 5},
      {{499, 399}, 0},  // inside the parent only
      {{50, 50}, 0},
  };
  for (const Case& c : cases) {
    CWnd* found = RtFindChildAtPoint(p, c.at);
    // No child at the point gives null, and the parent itself is never the answer. That holds both
    // for a point inside the parent only and for one outside it.
    if (c.id == 0) {
      EXPECT_EQ(found, nullptr) << c.at.x << "," << c.at.y;
    } else {
      ASSERT_NE(found, nullptr) << c.at.x << "," << c.at.y;
      EXPECT_EQ(found->GetDlgCtrlID(), c.id) << c.at.x << "," << c.at.y;
    }
  }
  EXPECT_EQ(RtFindChildAtPoint(nullptr, POINT{160, 130}), nullptr);
  // The answers are the window system's objects of the children.
  EXPECT_EQ(RtFindChildAtPoint(p, POINT{160, 130}), CWnd::FromHandle(equalHidden));
  (void)disabled;
}

TEST_F(DlgUtilTest, DlgItemRectInClientCoordinates) {
  // The caption puts the client area below the window's top edge. A rectangle measured from the
  // window's corner, or left in screen coordinates, would therefore not match.
  HWND dialog = Top(100, 100, 300, 200, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  Child(dialog, 7, 20, 30, 40, 15);
  RECT r{1, 2, 3, 4};
  RtGetDlgItemRect(dialog, 7, &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 45);
  // For a control that doesn't exist the rectangle is left as it was, so callers must give it a
  // sensible value beforehand.
  RECT untouched{1, 2, 3, 4};
  RtGetDlgItemRect(dialog, 8, &untouched);
  EXPECT_EQ(untouched.left, 1);
  EXPECT_EQ(untouched.bottom, 4);
}

TEST(DlgUtilGeometry, SquareRect) {
  struct Case {
    // The longer side is cut by the same amount at both ends. For 100 x 40 that is 30 each,
    // leaving 30 to 70. With an odd difference the result is not quite square: 41 x 10 loses 15 at
    // each end and stays 11 wide.
    RECT in, out;
  } cases[] = {
      {{0, 0, 100, 40}, {30, 0, 70, 40}},
      {{0, 0, 40, 100}, {0, 30, 40, 70}},
      {{10, 10, 20, 20}, {10, 10, 20, 20}},
      {{0, 0, 41, 10}, {15, 0, 26, 10}},   // (10 - 41) / 2 = -15 truncated
      {{5, -20, 45, 80}, {5, 10, 45, 50}},
  };
  for (const Case& c : cases) {
    RECT r = c.in;
    RtSquareRect(&r);
    EXPECT_EQ(r.left, c.out.left) << c.in.left << "," << c.in.right;
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
}

// ---------------------------------------------------------------------------
// Menu texts

struct CutCase {
  const char* in;
  // TRUE puts the accelerator back after the text, separated by two spaces; FALSE drops it.
  BOOL keep;
  int size;  // the buffer's size; 0: just the text and its terminator
  const char* out;
};

// Runs each case in its own buffer. The returned length must agree with the text actually left in
// the buffer.
void RunCutCases(const CutCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const CutCase& c = cases[i];
    const size_t needed = strlen(c.in) + 1;
    // The size handed over may be smaller than the text, as in the case with 10. The allocation
    // takes the larger of the two, so the input always fits.
    const size_t size = c.size ? size_t(c.size) : needed;
    // A buffer of exactly the size handed over (the sanitizer sees its end).
    std::unique_ptr<char[]> buffer(new char[size > needed ? size : needed]);
    memcpy(buffer.get(), c.in, needed);
    const int length = RtCutTextAtTab(buffer.get(), int(size), c.keep);
    EXPECT_STREQ(buffer.get(), c.out) << "case " << i;
    EXPECT_EQ(length, int(strlen(c.out))) << "case " << i;
  }
}

TEST(DlgUtilMenuText, PlainTextFromMenuItems) {
  TextLibrary lib({{0x51EE, "..."}});
  // "&Open...\tCtrl+O" is split at the tab, loses its ampersand and its ending, and gets two
  // spaces and the accelerator back. "A\tB" has a buffer of 4 bytes, but "A  B" needs 5 with its
  // terminator, so the B is lost; "&A\tB" has one byte more and keeps it.
  const CutCase cases[] = {
      {"&Open...\tCtrl+O", TRUE, 0, "Open  Ctrl+O"},
      {"&Open...\tCtrl+O", FALSE, 0, "Open"},
      {"Save &As...", TRUE, 0, "Save As"},           // no accelerator: nothing appended
      {"Fish && Chips\tF5", TRUE, 0, "Fish & Chips  F5"},
      {"A&&&B", FALSE, 0, "A&B"},
      {"&&", FALSE, 0, "&"},
      {"Trailing&", FALSE, 0, "Trailing"},
      {"Ring\aBell", TRUE, 32, "Ring  Bell"},           // a bell marks the accelerator too
      {"One\tTwo\tThree", TRUE, 32, "One\tTwo  Three"},  // the last mark counts
      {"More....", FALSE, 0, "More."},              // one ending cut off
      {"Dots...x", FALSE, 0, "Dots...x"},           // not at the end
      {"\tCtrl+N", TRUE, 0, ""},
      {"", TRUE, 0, ""},
      {"&Open...\tCtrl+O", TRUE, 10, "Open  Ctr"},  // cut to the buffer
      {"A\tB", TRUE, 0, "A  "},                     // would grow past the buffer by one
      {"&A\tB", TRUE, 0, "A  B"},
      {"Long\tABCDEFGHIJKLMNOPQRSTUVWXYZ0123", TRUE, 64, "Long  ABCDEFGHIJKLMNOPQRSTUVWXYZ0"},  // 27 kept
      {"Open", TRUE, 1, ""},
  };
  RunCutCases(cases, sizeof cases / sizeof cases[0]);
  char none[4] = "abc";
  // With a size of 0 there is no room even for a terminator, so nothing may be written.
  EXPECT_EQ(RtCutTextAtTab(none, 0, TRUE), 0);
  EXPECT_STREQ(none, "abc");  // a buffer of no size is left alone
  EXPECT_EQ(RtCutTextAtTab(nullptr, 10, TRUE), 0);
}

TEST(DlgUtilMenuText, EndingComparedWithoutCase) {
  // The ending that is cut off comes from string 0x51EE and is not built in, so another text there
  // changes what is removed.
  TextLibrary lib({{0x51EE, "More"}});
  // Only the ending itself goes. "Show more" leaves "Show " with its space, and the two separating
  // spaces make it three before F2.
  const CutCase cases[] = {
      {"Show more\tF2", TRUE, 0, "Show   F2"},
      {"SHOW MORE", FALSE, 0, "SHOW "},
      {"More", FALSE, 0, ""},
  };
  RunCutCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(DlgUtilMenuText, WithoutTheEndingTextTheAnswerIsZero) {
  TextLibrary lib({{0x1234, "other"}});
  char text[] = "&Open...\tCtrl+O";
  // The text is cut at the tab before the ending is looked up, and ampersands are removed after
  // that. When the lookup fails, the caller gets 0 together with a half-processed text that still
  // has its ampersand.
  EXPECT_EQ(RtCutTextAtTab(text, sizeof text, TRUE), 0);
  EXPECT_STREQ(text, "&Open...");
}

BOOL LeadsAbove0x80(BYTE b) { return b >= 0x81 ? TRUE : FALSE; }

TEST(DlgUtilMenuText, DoubleByteCharactersStayWhole) {
  TextLibrary lib({{0x51EE, "..."}});
  SysTextHooks hooks{};
  // Bytes from 0x81 up now start a two-byte character, whatever byte follows them.
  hooks.isLeadByte = LeadsAbove0x80;
  SysSetTextHooks(&hooks);
  // In "\x81&X" the ampersand is the second half of a character and must stay. A size of 5 leaves
  // room for 4 bytes, but the second pair would need a fifth, so the result is the same 3 bytes as
  // with a size of 4. In "A\x81..." the first dot belongs to 0x81, and only two dots remain.
  const CutCase cases[] = {
      {"\x81&X", FALSE, 0, "\x81&X"},            // the trail byte is no ampersand
      {"Ab\x81\t", TRUE, 0, "Ab\x81\t"},         // nor a tab
      {"A\x81\x82\x83\x84", FALSE, 4, "A\x81\x82"},  // the cut keeps whole characters
      {"A\x81\x82\x83\x84", FALSE, 5, "A\x81\x82"},
      {"A\x81...", FALSE, 0, "A\x81..."},          // the ending would start inside a character
  };
  RunCutCases(cases, sizeof cases / sizeof cases[0]);
  // The hooks are global and would otherwise change how later tests see their text.
  SysSetTextHooks(nullptr);
}

// The tests above supply their own ending text. This one checks that the real resource file has it
// under the same number, without which RtCutTextAtTab returns 0.
TEST(DlgUtilResources, TheEllipsisTextIsInTheResourceLibrary) {
  HMODULE lib = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(FindResourceA(lib, MAKEINTRESOURCEA(0x51EE), RT_STRING), nullptr);
  char text[32];
  EXPECT_EQ(LoadStringA(lib, 0x51EE, text, sizeof text), 3);
  EXPECT_STREQ(text, "...");
  FreeLibrary(lib);
}

// ---------------------------------------------------------------------------
// Context help

const std::vector<DWORD> kPairs = {101, 5001, 102, 5002, 0, 0};

TEST_F(DlgUtilTest, LoadHelpIdTableByNumberOfType0x1000) {
  // Four resources, and only the first is a usual table. The others lack the ending pair, hold
  // nothing but the ending pair, or have the right content under the wrong type.
  TextLibrary lib({}, {{0x1000, 0x5021, HelpTable(kPairs)},
                       {0x1000, 0x5022, HelpTable({101, 5001, 102, 5002})},   // no ending pair
                       {0x1000, 0x5023, HelpTable({0, 0})},
                       {10, 0x5024, HelpTable(kPairs)}});                        // another type
  HGLOBAL res = nullptr;
  const DWORD* table = RtLoadHelpIdTable(lib.module(), 0x5021, &res);
  ASSERT_NE(table, nullptr);
  EXPECT_NE(res, nullptr);
  EXPECT_EQ(table[0], 101u);
  EXPECT_EQ(table[3], 5002u);

  struct Case {
    // A table of just the ending pair is valid though empty, so 0x5023 is found. A missing number
    // and a table without its end both give null.
    int id;
    bool found;
  } cases[] = {{0x5022, false}, {0x5023, true}, {0x5024, false}, {0x5099, false}};
  for (const Case& c : cases) {
    // Set to a non-null value first, so that a failed load is seen to clear it.
    res = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(RtLoadHelpIdTable(lib.module(), c.id, &res) != nullptr, c.found) << std::hex << c.id;
    EXPECT_EQ(res != nullptr, c.found);
  }
}

TEST(DlgUtilHelpTable, LengthNeedsAnEndingPairInside) {
  // The length counts the pairs before the ending one, here 2. With 24 bytes the ending pair just
  // fits; with 23 it is cut and the table is refused. The nines after the end are not looked at.
  const DWORD words[] = {1, 2, 3, 4, 0, 0, 9, 9};
  EXPECT_EQ(RtHelpIdTableLength(words, sizeof words), 2);
  EXPECT_EQ(RtHelpIdTableLength(words, 24), 2);
  EXPECT_EQ(RtHelpIdTableLength(words, 23), -1);  // the ending pair is cut
  EXPECT_EQ(RtHelpIdTableLength(words, 16), -1);
  EXPECT_EQ(RtHelpIdTableLength(words, 0), -1);
  EXPECT_EQ(RtHelpIdTableLength(nullptr, 8), -1);
}

TEST_F(DlgUtilTest, ContextMenuHelpOnlyInsideTheClientArea) {
  TextLibrary lib({}, {{0x1000, 0x5021, HelpTable(kPairs)}});
  HWND dialog = Top(100, 100, 300, 200, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  RECT client;
  GetClientRect(dialog, &client);
  POINT origin{0, 0};
  // The client area's corner on the screen. The caption above it provides a point that is inside
  // the window but outside the client area.
  ClientToScreen(dialog, &origin);

  // On the caption, outside the window, and right of the client area.
  const POINT outside[] = {{origin.x + 5, origin.y - 5}, {10, 10}, {origin.x + client.right, origin.y + 5}};
  // The right edge is exclusive, so origin.x + client.right is the first column outside. FALSE
  // tells the caller that the click was not handled.
  for (POINT p : outside) {
    EXPECT_EQ(RtHelpOnContextMenu(lib.module(), "k.hlp", dialog, MAKELPARAM(p.x, p.y), 0x5021), FALSE);
    EXPECT_TRUE(UserHelpRequests().empty());
  }
  // The keyboard's position (-1, -1) comes as signed 16-bit values.
  EXPECT_EQ(RtHelpOnContextMenu(lib.module(), "k.hlp", dialog, MAKELPARAM(-1, -1), 0x5021), FALSE);
  EXPECT_TRUE(UserHelpRequests().empty());

  EXPECT_EQ(RtHelpOnContextMenu(lib.module(), "k.hlp", dialog, MAKELPARAM(origin.x + 5, origin.y + 5), 0x5021),
            TRUE);
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  const UserHelpRequest& r = UserHelpRequests()[0];
  EXPECT_EQ(r.hwnd, dialog);
  EXPECT_EQ(r.file, "k.hlp");
  EXPECT_EQ(r.command, UINT(HELP_CONTEXTMENU));
  // The pairs arrive without the closing zeros.
  EXPECT_EQ(r.ids, (std::vector<DWORD>{101, 5001, 102, 5002}));

  // Inside, without a table: no help, still handled.
  UserClearHelpRequests();
  // Handled and helped are separate things: a click inside the client area returns TRUE even when
  // no table is found and no request is made.
  EXPECT_EQ(RtHelpOnContextMenu(lib.module(), "k.hlp", dialog, MAKELPARAM(origin.x + 5, origin.y + 5), 0x5099),
            TRUE);
  EXPECT_TRUE(UserHelpRequests().empty());
}

TEST_F(DlgUtilTest, WmHelpGoesToTheItemWindow) {
  TextLibrary lib({}, {{0x1000, 0x5021, HelpTable(kPairs)}});
  HWND dialog = Top(100, 100, 300, 200);
  HWND item = Child(dialog, 101, 10, 10, 50, 20);
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = 101;
  // The request must go to this window and not to the dialog, which is passed as well.
  info.hItemHandle = item;
  EXPECT_EQ(RtHelpOnWmHelp(lib.module(), "k.hlp", dialog, &info, 0x5021), TRUE);
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  EXPECT_EQ(UserHelpRequests()[0].hwnd, item);
  EXPECT_EQ(UserHelpRequests()[0].command, UINT(HELP_WM_HELP));
  EXPECT_EQ(UserHelpRequests()[0].file, "k.hlp");
  EXPECT_EQ(UserHelpRequests()[0].ids, (std::vector<DWORD>{101, 5001, 102, 5002}));

  UserClearHelpRequests();
  EXPECT_EQ(RtHelpOnWmHelp(lib.module(), "k.hlp", dialog, &info, 0x5099), TRUE);  // 1 in every case
  EXPECT_EQ(RtHelpOnWmHelp(lib.module(), "k.hlp", dialog, nullptr, 0x5021), TRUE);
  // Covers both calls above: neither a missing table nor a null info makes a request, though both
  // return TRUE.
  EXPECT_TRUE(UserHelpRequests().empty());
}

TEST_F(DlgUtilTest, ContextAndSupportHelp) {
  HWND w = Top(0, 0, 100, 100);
  EXPECT_TRUE(RtHelpContext(w, "k.hlp", 4711));
  EXPECT_TRUE(RtShowSupportHelp(w));
  // Requests are kept in the order of the calls, so index 0 is the context help and index 1 the
  // support help.
  ASSERT_EQ(UserHelpRequests().size(), 2u);
  EXPECT_EQ(UserHelpRequests()[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(UserHelpRequests()[0].data, 4711u);
  EXPECT_EQ(UserHelpRequests()[0].file, "k.hlp");
  EXPECT_EQ(UserHelpRequests()[1].command, UINT(HELP_CONTENTS));
  EXPECT_EQ(UserHelpRequests()[1].file, RtSupportHelpFileName());
  EXPECT_EQ(UserHelpRequests()[1].hwnd, w);
}

TEST(DlgUtilHelpPath, FromTheApplicationCutToSize) {
  // Larger than any size passed below, so the byte just past the given size can be inspected
  // within the array.
  char buffer[24];
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(RtGetHelpFilePath(buffer, 16), 0);  // no application object
  EXPECT_STREQ(buffer, "");
  {
    // Constructing the object makes it the application that AfxGetApp returns. The inner block
    // ends its life before the last check.
    CWinApp app("Test");
    EXPECT_EQ(RtGetHelpFilePath(buffer, 16), 0);  // no path set
    app.SetHelpFilePath("/opt/k3d/help/K3D.hlp");
    struct Case {
      // The size includes the terminator, so 16 gives 15 characters and 1 gives an empty text. The
      // return value is the length after the cut, not that of the full path.
      int size, length;
      const char* text;
    } cases[] = {{16, 15, "/opt/k3d/help/K"}, {1, 0, ""}, {5, 4, "/opt"}};
    for (const Case& c : cases) {
      memset(buffer, 'x', sizeof buffer);
      EXPECT_EQ(RtGetHelpFilePath(buffer, c.size), c.length);
      EXPECT_STREQ(buffer, c.text);
      EXPECT_EQ(buffer[c.size], 'x');  // nothing written past the size
    }
    app.m_pszHelpFilePath = "short.hlp";  // a path the caller keeps itself
    EXPECT_EQ(RtGetHelpFilePath(buffer, 16), 9);
    EXPECT_STREQ(buffer, "short.hlp");
    // With a size of 0 the answer is 0, even though a path is set.
    EXPECT_EQ(RtGetHelpFilePath(buffer, 0), 0);
  }
  // The application object is gone and no longer registered, so later tests again start without
  // one.
  EXPECT_EQ(AfxGetApp(), nullptr);
}

}  // namespace
