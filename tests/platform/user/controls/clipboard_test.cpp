/*
 * Drives the clipboard through its whole cycle with windows of the test fixture: open, empty, set,
 * close, and read from another window. OwnerProc plays an owner that supplies its data late, when
 * a reader asks or when its window is destroyed. g_display and kFake stand for a clipboard outside
 * the program, reached through three callbacks. The fixture's message log shows what the owner was
 * told and in which order, so tests clear it just before the step they watch.
 */
#include <cstring>
#include <string>

#include "platform/base/winbase.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/clipboard.h"
#include "tests/platform/user/fixture.h"

namespace {

// The block includes the terminator, as CF_TEXT requires. It is not freed by the tests: once
// SetClipboardData takes it, it belongs to the clipboard.
HGLOBAL TextBlock(const char* text) {
  size_t n = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(block), text, n);
  GlobalUnlock(block);
  return block;
}

// Reading stops at the block's size, so data without a terminator is handled too. The block is
// unlocked but not freed, because the clipboard still owns it.
std::string BlockText(HANDLE block) {
  if (!block) return "<null>";
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string s(p, strnlen(p, GlobalSize(block)));
  GlobalUnlock(block);
  return s;
}

class ClipboardTest : public UserTest {};

TEST_F(ClipboardTest, TextSetByOneWindowIsReadByAnother) {
  HWND writer = TopLevel();
  HWND reader = TopLevel();
  ASSERT_TRUE(OpenClipboard(writer));
  EXPECT_EQ(GetOpenClipboardWindow(), writer);
  // Another window cannot open it meanwhile.
  EXPECT_FALSE(OpenClipboard(reader));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_NE(SetClipboardData(CF_TEXT, TextBlock("hello")), nullptr);
  ASSERT_TRUE(CloseClipboard());
  // Emptying made the opener the owner, and closing does not take that away.
  EXPECT_EQ(GetClipboardOwner(), writer);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

  ASSERT_TRUE(OpenClipboard(reader));
  // Read by a window that is not the owner: opening alone does not change ownership or contents.
  EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "hello");
  // An absent format gives null.
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_EQ(GetClipboardData(RegisterClipboardFormatA("Never Set")), nullptr);
  CloseClipboard();
  // A closed clipboard gives nothing.
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(CloseClipboard());
}

TEST_F(ClipboardTest, RegisteredNamesKeepTheirNumbers) {
  UINT a = RegisterClipboardFormatA("Test Format A");
  UINT b = RegisterClipboardFormatA("Test Format B");
  // Registered formats start at 0xC000, above the predefined ones such as CF_TEXT.
  EXPECT_GE(a, 0xC000u);
  EXPECT_GE(b, 0xC000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterClipboardFormatA("Test Format A"), a);
  // Names are matched in any case, while the name given back below keeps the spelling registered
  // first.
  EXPECT_EQ(RegisterClipboardFormatA("test format a"), a);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);
  char name[64];
  EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 13);
  EXPECT_STREQ(name, "Test Format A");
  // Room for five leaves four characters and the terminator, and the answer counts the four.
  EXPECT_EQ(GetClipboardFormatNameA(a, name, 5), 4);
  EXPECT_STREQ(name, "Test");
  // Predefined formats have no registered name, so the answer is 0.
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
  // A reset window system keeps the numbers given out.
  UserResetState();
  EXPECT_EQ(RegisterClipboardFormatA("Test Format B"), b);
}

// WM_RENDERALLFORMATS does not say which formats are wanted, so the window procedure takes the
// format from here. It must be set before the owner is destroyed.
UINT g_lateFormat = 0;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The reader holds the clipboard open while this message is handled, so the owner sets the data
  // without opening it.
  if (message == WM_RENDERFORMAT) SetClipboardData(UINT(wParam), TextBlock("rendered"));
  // Here nobody has opened the clipboard for the owner, so it must open and close it itself.
  if (message == WM_RENDERALLFORMATS && OpenClipboard(hwnd)) {
    SetClipboardData(g_lateFormat, TextBlock("rendered at the end"));
    CloseClipboard();
  }
  // Passes the messages on for recording, which is how the tests see what the owner received.
  return RecordingProc(hwnd, message, wParam, lParam);
}

TEST_F(ClipboardTest, DelayedRenderingAndOrderOfFormats) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "ClipOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = TopLevel(WS_POPUP, 0, 0, 10, 10, "ClipOwner");
  UINT custom = RegisterClipboardFormatA("Delayed Shop Format");
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  SetClipboardData(CF_DIB, GlobalAlloc(GMEM_MOVEABLE, 40));
  // A null handle promises the data: the format counts and is listed at once, and the owner is
  // asked for it when someone reads it.
  SetClipboardData(custom, nullptr);
  SetClipboardData(CF_TEXT, TextBlock("now"));
  EXPECT_EQ(CountClipboardFormats(), 3);
  // Formats are listed in the order they were set, not by number. Each call takes the format
  // before, starting from 0.
  EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_DIB));
  EXPECT_EQ(EnumClipboardFormats(CF_DIB), custom);
  EXPECT_EQ(EnumClipboardFormats(custom), UINT(CF_TEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
  // The list's end and a failure both give 0, and the last error tells them apart.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  // Replacing a format keeps its place and frees the old block.
  SetClipboardData(CF_TEXT, TextBlock("later"));
  CloseClipboard();

  // Drops the messages from creating the window and filling the clipboard, so the counts below
  // cover reading alone.
  Log().clear();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "later");
  // Text was set with real data, so reading it does not trouble the owner.
  EXPECT_EQ(Messages(owner), std::vector<UINT>{});
  EXPECT_EQ(BlockText(GetClipboardData(custom)), "rendered");
  EXPECT_EQ(Messages(owner), std::vector<UINT>{WM_RENDERFORMAT});
  // Rendered once: the second read asks nothing.
  EXPECT_EQ(BlockText(GetClipboardData(custom)), "rendered");
  EXPECT_EQ(Messages(owner).size(), 1u);
  // Emptying tells the old owner, and the opener (none) becomes owner.
  EmptyClipboard();
  EXPECT_EQ(Messages(owner), (std::vector<UINT>{WM_RENDERFORMAT, WM_DESTROYCLIPBOARD}));
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_EQ(CountClipboardFormats(), 0);
  CloseClipboard();
}

TEST_F(ClipboardTest, DestroyedOwnerRendersWhatIsDelayed) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "ClipOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = TopLevel(WS_POPUP, 0, 0, 10, 10, "ClipOwner");
  g_lateFormat = RegisterClipboardFormatA("Late Format");
  UINT never = RegisterClipboardFormatA("Never Rendered");
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  SetClipboardData(g_lateFormat, nullptr);
  // OwnerProc does not render this one at the end, which shows what becomes of a promise that is
  // not kept.
  SetClipboardData(never, nullptr);
  CloseClipboard();
  Log().clear();
  DestroyWindow(owner);
  // The request has to come before the other messages of destruction, while the window can still
  // answer it.
  EXPECT_EQ(Messages(owner).front(), UINT(WM_RENDERALLFORMATS));
  EXPECT_TRUE(IsClipboardFormatAvailable(g_lateFormat));
  // With its owner gone, a format still unrendered can never be supplied, so it is no longer
  // offered.
  EXPECT_FALSE(IsClipboardFormatAvailable(never));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(BlockText(GetClipboardData(g_lateFormat)), "rendered at the end");
  CloseClipboard();
}

TEST_F(ClipboardTest, DestroyedWindowReleasesTheClipboard) {
  HWND a = TopLevel();
  HWND b = TopLevel();
  ASSERT_TRUE(OpenClipboard(a));
  // Makes the window the owner as well as the opener, so destroying it has to clear both roles.
  EmptyClipboard();
  DestroyWindow(a);
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_TRUE(OpenClipboard(b));
  CloseClipboard();
}

// A stand-in for a display's clipboard: another client offering text.
struct FakeDisplay {
  int changes = 0;
  bool offers = true;
  std::string text = "from afar";
} g_display;

// The callbacks report a local change, list the outside formats and fetch one format's bytes. They
// are lambdas without captures, so they keep their state in g_display.
const ClipboardExternal kFake = {
    [] { ++g_display.changes; },
    [](std::vector<UINT>* formats) {
      if (!g_display.offers) return false;
      formats->assign({CF_TEXT});
      return true;
    },
    [](UINT format, std::vector<uint8_t>* bytes) {
      if (format != CF_TEXT) return false;
      // The bytes go over without a terminator.
      bytes->assign(g_display.text.begin(), g_display.text.end());
      return true;
    },
};

TEST_F(ClipboardTest, DisplayClipboardSeam) {
  // The display is a global, so its count and text are reset before use.
  g_display = FakeDisplay();
  ClipboardSetExternal(&kFake);
  HWND w = TopLevel();
  ASSERT_TRUE(OpenClipboard(w));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, TextBlock("ours"));
  // The change is reported on closing, once for the whole session and not for each format set.
  EXPECT_EQ(g_display.changes, 0);
  CloseClipboard();
  EXPECT_EQ(g_display.changes, 1);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ClipboardGetLocal(CF_TEXT, &bytes));
  // The local bytes come without the terminator, or the comparison with the four letters would
  // fail.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ours");
  EXPECT_FALSE(ClipboardGetLocal(CF_DIB, &bytes));
  // Opening and closing without a change tells nothing.
  OpenClipboard(w);
  CloseClipboard();
  EXPECT_EQ(g_display.changes, 1);

  Log().clear();
  // The outside client takes over as if it had emptied the clipboard: the old owner is told, and
  // the local data is gone.
  ClipboardExternalTookOwnership();
  EXPECT_EQ(Messages(w), std::vector<UINT>{WM_DESTROYCLIPBOARD});
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_FALSE(ClipboardGetLocal(CF_TEXT, &bytes));
  // Nothing local is left, so availability now comes from what the display offers.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "from afar");
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  CloseClipboard();
  g_display.offers = false;
  // The display is asked again at each check; an earlier yes is not remembered.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // Unhooks the fake so that later tests do not call into it.
  ClipboardSetExternal(nullptr);
}

}  // namespace
