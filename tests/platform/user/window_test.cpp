// Classes, creation and destruction: the messages and their order, and what
// the handles mean afterwards.
#include <algorithm>

#include "platform/base/winbase.h"
#include "tests/platform/user/fixture.h"

namespace {

// The messages of the log that these tests follow, in order.
std::vector<UINT> Lifecycle(HWND only = nullptr) {
  // Filters the log down to this set and keeps its order, so expected lists need not name other
  // traffic. A message absent from the set cannot appear in a result, so a test that wants to
  // follow a further one must add it here.
  static const UINT kFollowed[] = {WM_GETMINMAXINFO, WM_NCCREATE,   WM_NCCALCSIZE,      WM_CREATE,
                                   WM_SIZE,          WM_MOVE,       WM_SHOWWINDOW,      WM_WINDOWPOSCHANGING,
                                   WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP, WM_NCACTIVATE,   WM_ACTIVATE,
                                   WM_SETFOCUS,      WM_KILLFOCUS,  WM_DESTROY,         WM_NCDESTROY,
                                   WM_PARENTNOTIFY};
  std::vector<UINT> out;
  for (UINT m : Messages(only))
    if (std::find(std::begin(kFollowed), std::end(kFollowed), m) != std::end(kFollowed)) out.push_back(m);
  return out;
}

class UserWindowTest : public UserTest {};

TEST_F(UserWindowTest, ClassNamesAreUniqueWithoutRegardToCase) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  // Differs from the registered "Rec" in case alone, which is enough to collide.
  wc.lpszClassName = "rEc";
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

  WNDCLASSA info{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "REC", &info));
  EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
  // The name comes back as it was registered, not as it was spelled in the query.
  EXPECT_STREQ(info.lpszClassName, "Rec");
  EXPECT_FALSE(GetClassInfoA(nullptr, "Nope", &info));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(UserWindowTest, ClassWithWindowsCannotBeUnregistered) {
  HWND w = TopLevel();
  ASSERT_TRUE(w);
  EXPECT_FALSE(UnregisterClassA("Rec", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("Rec", nullptr));
  // TopLevel creates its window from "Rec" here, so it fails once that class is gone.
  EXPECT_FALSE(TopLevel());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(UserWindowTest, ClassAtomNamesTheClass) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "ByAtom";
  ATOM atom = RegisterClassA(&wc);
  ASSERT_NE(atom, 0);
  // The class atom stands in for the name pointer, and the window still reports the full class
  // name.
  HWND w = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  char name[32];
  EXPECT_EQ(GetClassNameA(w, name, sizeof(name)), 6);
  EXPECT_STREQ(name, "ByAtom");
  EXPECT_EQ(GetClassLongA(w, GCW_ATOM), atom);
}

TEST_F(UserWindowTest, CreatingAVisiblePopupSendsTheDocumentedSequence) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE);
  ASSERT_TRUE(w);
  // The activation and focus messages fall between WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED,
  // because the window is activated while it is being shown. Size and move come earlier, right
  // after WM_CREATE.
  std::vector<UINT> expected = {WM_NCCREATE,    WM_NCCALCSIZE, WM_CREATE,   WM_SIZE,     WM_MOVE,
                                WM_SHOWWINDOW,  WM_WINDOWPOSCHANGING,       WM_ACTIVATEAPP,
                                WM_NCACTIVATE,  WM_ACTIVATE,   WM_SETFOCUS, WM_WINDOWPOSCHANGED};
  EXPECT_EQ(Lifecycle(w), expected);
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
}

TEST_F(UserWindowTest, OverlappedWindowsAskForTheirLimitsFirstAndGetACaption) {
  HWND w = TopLevel(WS_OVERLAPPED, 10, 10, 300, 200);
  ASSERT_TRUE(w);
  std::vector<UINT> m = Lifecycle(w);
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[0], UINT(WM_GETMINMAXINFO));
  EXPECT_EQ(m[1], UINT(WM_NCCREATE));
  DWORD style = DWORD(GetWindowLongA(w, GWL_STYLE));
  // WS_CAPTION is made of two bits, so the masked value is compared with the whole constant; a
  // plain truth test would pass with just one of them set. The caption was not asked for, as
  // WS_OVERLAPPED is zero.
  EXPECT_EQ(style & WS_CAPTION, DWORD(WS_CAPTION));
  EXPECT_TRUE(style & WS_CLIPSIBLINGS);
  EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(UserWindowTest, CreateStructCarriesTheArguments) {
  // The copy is shallow: lpszName stays a pointer and is read after creation has returned, so the
  // text it points to must still exist then.
  static CREATESTRUCTA seen;
  static int param;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTA*>(lp);
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Cs";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND parent = TopLevel();
  // For a child window the menu argument carries the control id, here 77, which GetDlgCtrlID and
  // GetDlgItem read back below.
  HWND w = CreateWindowExA(WS_EX_CLIENTEDGE, "Cs", "Name", WS_CHILD, 3, 4, 50, 60, parent,
                           reinterpret_cast<HMENU>(INT_PTR(77)), nullptr, &param);
  ASSERT_TRUE(w);
  EXPECT_EQ(seen.lpCreateParams, &param);
  EXPECT_EQ(seen.hwndParent, parent);
  EXPECT_EQ(seen.x, 3);
  EXPECT_EQ(seen.y, 4);
  EXPECT_EQ(seen.cx, 50);
  EXPECT_EQ(seen.cy, 60);
  EXPECT_STREQ(seen.lpszName, "Name");
  EXPECT_EQ(DWORD(seen.dwExStyle), DWORD(WS_EX_CLIENTEDGE));
  EXPECT_EQ(GetDlgCtrlID(w), 77);
  EXPECT_EQ(GetDlgItem(parent, 77), w);
  char text[16];
  EXPECT_EQ(GetWindowTextA(w, text, sizeof(text)), 4);
  EXPECT_STREQ(text, "Name");
}

TEST_F(UserWindowTest, RefusedCreationLeavesNoWindow) {
  struct Case {
    UINT refuseAt;
    LRESULT answer;
    std::vector<UINT> expected;
  };
  // Set from the current case before each creation, because the window procedure cannot capture
  // the loop variable.
  static UINT refuseAt;
  static LRESULT answer;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // This class does not use RecordingProc, so its procedure has to fill the log itself for
    // Lifecycle to see anything.
    Log().push_back({h, m, wp, lp});
    if (m == refuseAt) return answer;
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Refuse";
  ASSERT_TRUE(RegisterClassA(&wc));
  // Refusing WM_NCCREATE with FALSE ends creation before WM_CREATE, and just WM_NCDESTROY follows.
  // Answering WM_CREATE with -1 comes later, so the window gets WM_DESTROY as well. In neither
  // case do show messages appear, although WS_VISIBLE was given.
  const Case cases[] = {
      {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : cases) {
    Log().clear();
    refuseAt = c.refuseAt;
    answer = c.answer;
    HWND w = CreateWindowExA(0, "Refuse", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(Lifecycle(), c.expected);
    ASSERT_FALSE(Log().empty());
    // Creation returned null, so the log is where the short-lived handle can still be found.
    EXPECT_FALSE(IsWindow(Log().front().hwnd));
  }
}

TEST_F(UserWindowTest, ChildCreationNotifiesTheParentsUnlessAsked) {
  HWND top = TopLevel();
  HWND mid = Child(top, 1, 0, 0, 100, 100);
  Log().clear();
  HWND leaf = Child(mid, 2, 0, 0, 10, 10);
  std::vector<Seen> notes;
  for (const Seen& s : Log())
    if (s.message == WM_PARENTNOTIFY) notes.push_back(s);
  // The notice climbs the tree from the direct parent to the top window. Its wParam holds
  // WM_CREATE in the low word and the child's id, 2, in the high word.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].hwnd, mid);
  EXPECT_EQ(notes[1].hwnd, top);
  EXPECT_EQ(LOWORD(notes[0].wParam), WM_CREATE);
  EXPECT_EQ(HIWORD(notes[0].wParam), 2);
  EXPECT_EQ(reinterpret_cast<HWND>(notes[0].lParam), leaf);

  Log().clear();
  // The extended style suppresses the notice at mid and at top alike, so the count covers the
  // messages of both.
  CreateWindowExA(WS_EX_NOPARENTNOTIFY, "Rec", "", WS_CHILD, 0, 0, 1, 1, mid, nullptr, nullptr, nullptr);
  std::vector<UINT> after = Messages();
  EXPECT_EQ(std::count(after.begin(), after.end(), UINT(WM_PARENTNOTIFY)), 0);
}

TEST_F(UserWindowTest, DestroySendsDestroyParentsFirstAndNcDestroyChildrenFirst) {
  HWND top = TopLevel();
  HWND a = Child(top, 1, 0, 0, 50, 50);
  HWND a1 = Child(a, 11, 0, 0, 10, 10);
  HWND b = Child(top, 2, 60, 0, 50, 50);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : Log())
    if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.push_back({s.hwnd, s.message});
  // WM_DESTROY walks down the tree, finishing the branch of a before going to b. WM_NCDESTROY
  // comes in exactly the reverse order, so a window gets its last message after those of its
  // descendants.
  std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY},  {a, WM_DESTROY},    {a1, WM_DESTROY},     {b, WM_DESTROY},
      {b, WM_NCDESTROY},  {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},    {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserWindowTest, ChildrenStillExistDuringTheParentsDestroy) {
  static HWND child;
  static bool childAlive;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // Has to look during WM_DESTROY, since the child is gone by the time DestroyWindow returns.
    // The parent test limits the check to the top window.
    if (m == WM_DESTROY && GetParent(h) == nullptr) childAlive = IsWindow(child);
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Watch";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND top = TopLevel(WS_POPUP, 0, 0, 100, 100, "Watch");
  child = Child(top, 1, 0, 0, 10, 10);
  DestroyWindow(top);
  EXPECT_TRUE(childAlive);
}

TEST_F(UserWindowTest, OwnedWindowsGoBeforeTheirOwner) {
  HWND owner = TopLevel();
  // Without WS_CHILD the parent argument makes an owner. GetParent still reports it, while
  // GetAncestor shows that the window really hangs under the desktop.
  HWND owned = CreateWindowExA(0, "Rec", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owned);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);  // a popup's parent is its owner
  EXPECT_EQ(GetAncestor(owned, GA_PARENT), GetDesktopWindow());
  Log().clear();
  DestroyWindow(owner);
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : Log())
    if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.push_back({s.hwnd, s.message});
  // The owned window gets both of its messages before the owner gets its first. Children differ:
  // their messages fall between the WM_DESTROY and the WM_NCDESTROY of the parent.
  std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

TEST_F(UserWindowTest, HandlesOfDestroyedWindowsStayInvalid) {
  HWND first = TopLevel();
  DestroyWindow(first);
  // Created right after the destruction, when reuse of the old handle value would be most likely.
  // The two must differ, or a stale handle would reach the new window.
  HWND second = TopLevel();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(SetWindowTextA(first, "x"));
  EXPECT_EQ(SendMessageA(first, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(UserWindowTest, CloseDestroysByDefault) {
  HWND w = TopLevel();
  // Sent rather than posted, so the default handling has destroyed the window by the time the call
  // returns.
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(UserWindowTest, ChildStyleNeedsAParent) {
  EXPECT_FALSE(CreateWindowExA(0, "Rec", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(UserWindowTest, TreeNavigationFollowsCreationOrderForChildren) {
  HWND top = TopLevel();
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(top, 2, 0, 0, 10, 10);
  HWND c = Child(top, 3, 0, 0, 10, 10);
  // A new child goes behind its existing siblings, so the first one created is the first in the
  // order.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_TRUE(IsChild(top, b));
  EXPECT_FALSE(IsChild(b, top));
  EXPECT_EQ(GetParent(b), top);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetAncestor(b, GA_ROOT), top);

  std::vector<HWND> seen;
  EnumChildWindows(
      top, [](HWND h, LPARAM data) -> BOOL {
        // The list travels through the LPARAM because the callback cannot capture, and returning
        // TRUE keeps the enumeration going.
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(h);
        return TRUE;
      },
      LPARAM(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{a, b, c}));
}

TEST_F(UserWindowTest, SetParentMovesAWindowBetweenTrees) {
  HWND one = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND two = TopLevel(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  HWND c = Child(one, 5, 10, 10, 20, 20);
  // The call returns the previous parent, so a nonzero result also means success.
  EXPECT_EQ(SetParent(c, two), one);
  EXPECT_EQ(GetParent(c), two);
  EXPECT_EQ(GetDlgItem(one, 5), nullptr);
  EXPECT_EQ(GetDlgItem(two, 5), c);
  RECT r;
  GetWindowRect(c, &r);
  // The child keeps its offset of 10 from the parent's client area, and the new parent starts at
  // 200, which gives 210 on the screen.
  EXPECT_EQ(r.left, 210);
  EXPECT_FALSE(SetParent(two, c));  // a window cannot go under its own child
  EXPECT_FALSE(SetParent(c, c));
}

TEST_F(UserWindowTest, FindWindowMatchesClassAndTitleWithoutCase) {
  HWND w = TopLevel();
  SetWindowTextA(w, "Render Preview");
  EXPECT_EQ(FindWindowA("rec", "render preview"), w);
  // A null class name matches any class, so the title alone decides. When both are given, both
  // must match, as the next line shows.
  EXPECT_EQ(FindWindowA(nullptr, "Render Preview"), w);
  EXPECT_EQ(FindWindowA("Rec", "Other"), nullptr);
}

TEST_F(UserWindowTest, ResetLeavesAFreshSystem) {
  HWND w = TopLevel();
  // The pending timer and the posted message give the reset something to discard besides the
  // window.
  SetTimer(w, 1, 100, nullptr);
  PostMessageA(w, WM_USER, 0, 0);
  UserResetState();
  EXPECT_FALSE(IsWindow(w));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  WNDCLASSA info;
  EXPECT_FALSE(GetClassInfoA(nullptr, "Rec", &info));
  // The reset dropped the class along with the windows, so it is registered again before the test
  // ends.
  Register("Rec");
}

}  // namespace
