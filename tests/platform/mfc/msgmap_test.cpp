// Message maps, the routing window procedure, subclassing, the creation
// hook and the end of a window's object.
#include "platform/mfc/msgmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/exceptions.h"
#include "platform/mfc/wnd.h"
#include "platform/user/winuser.h"

namespace {

// What the handlers did, in call order. Every test shares it, so SetUp empties it, and tests clear
// it again where earlier messages must not count.
std::vector<std::string> gCalls;
std::vector<UINT> gOriginal;  // messages the class's own procedure got

// The window procedure of the "MapTest" class, standing for whatever a window had before an object
// took over. It logs each message that routing passes on. The answer 99 to WM_APP + 9 is one
// DefWindowProcA would not give, so a caller that sees 99 knows this procedure was reached.
LRESULT OriginalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  gOriginal.push_back(message);
  if (message == WM_APP + 9) return 99;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class BaseWnd : public CWnd {
 public:
  int createCount = 0;
  MSG seenInPrivate{};
  MSG seenAfterNested{};

 protected:
  // Only whether lpCreateParams is null matters. Returning -1 from WM_CREATE makes the system
  // destroy the window and fail the creation.
  afx_msg int OnCreate(LPCREATESTRUCTA cs) {
    ++createCount;
    return cs->lpCreateParams ? -1 : 0;  // a parameter refuses the window
  }
  // DerivedWnd maps WM_PAINT to its own handler, which does not call this one, so "base paint"
  // must not appear in the log for a DerivedWnd.
  afx_msg void OnPaint() {
    gCalls.push_back("base paint");
    Default();
  }
  // Logs whether the object still has its handle, since detaching belongs to the later
  // WM_NCDESTROY.
  afx_msg void OnDestroy() { gCalls.push_back(m_hWnd ? "destroy attached" : "destroy detached"); }
  afx_msg void OnTimer(UINT_PTR id) { gCalls.push_back("base timer " + std::to_string(id)); }
  // Copies the current message by value before and after a nested send. Keeping the pointer
  // instead would not show whether the record was put back.
  afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) {
    seenInPrivate = *GetCurrentMessage();
    SendMessage(WM_APP + 2, 5, 6);  // a nested message has its own record
    seenAfterNested = *GetCurrentMessage();
    return LRESULT(wParam + lParam);
  }
  // Takes its number from the current message, not from a constant: WM_APP + 2 less WM_APP logs
  // "nested 2", which proves the inner record was in place.
  afx_msg LRESULT OnNested(WPARAM, LPARAM) {
    gCalls.push_back("nested " + std::to_string(GetCurrentMessage()->message - WM_APP));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// Entries are tried here first and then in CWnd's map. Each macro fixes the handler signature, so
// a handler's parameters must match its entry.
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_MESSAGE(WM_APP + 1, OnPrivate)
  ON_MESSAGE(WM_APP + 2, OnNested)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 protected:
  afx_msg void OnPaint() { gCalls.push_back("derived paint"); }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    gCalls.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg void OnLButtonDown(UINT flags, CPoint pt) {
    gCalls.push_back("down " + std::to_string(flags) + " " + std::to_string(pt.x) + "," + std::to_string(pt.y));
  }
  afx_msg void OnRange(UINT id) { gCalls.push_back("range " + std::to_string(id)); }
  afx_msg void OnApply() { gCalls.push_back("apply"); }
  afx_msg void OnChanged() { gCalls.push_back("changed"); }
  // The answer to WM_NOTIFY travels through the result pointer, since the handler itself returns
  // nothing.
  afx_msg void OnItem(NMHDR* hdr, LRESULT* result) {
    gCalls.push_back("notify " + std::to_string(hdr->idFrom));
    *result = 42;
  }
  // The kind is the message's distance from WM_CTLCOLORMSGBOX, so WM_CTLCOLORSTATIC arrives as 6.
  // The returned brush becomes the message's answer.
  afx_msg HBRUSH OnCtlColor(HDC, CWnd*, UINT nCtlColor) {
    gCalls.push_back("color " + std::to_string(nCtlColor));
    return reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};

// WM_TIMER and the private messages have no entry here and are found in BaseWnd's map. The range
// includes both ends, 100 and 109. Id 200 has two entries, told apart by the notification code.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_CTLCOLOR()
  ON_COMMAND_RANGE(100, 109, OnRange)
  ON_COMMAND(200, DerivedWnd::OnApply)
  ON_CONTROL(0x300, 200, OnChanged)
  ON_NOTIFY(UINT(-2), 300, OnItem)
END_MESSAGE_MAP()

class MsgMapTest : public ::testing::Test {
 protected:
  // The reset comes before the registration because RegisterClassA answers 0 for a name that is
  // already taken.
  void SetUp() override {
    UserResetState();
    gCalls.clear();
    gOriginal.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OriginalProc;
    wc.lpszClassName = "MapTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  // The exception hook outlives a test unless it is cleared, and would go on receiving later
  // tests' exceptions.
  void TearDown() override {
    AfxSetHandlerExceptionHook(nullptr);
    AfxDeleteTempWindowMap();
    UserResetState();
  }
  // Makes a window with no object behind it. For a child the menu argument carries the control id;
  // for the popup it would be a menu, so id stays 0 there.
  HWND Plain(HWND parent = nullptr, int id = 0) {
    DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    return CreateWindowExA(0, "MapTest", "", style, 0, 0, 40, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
};

TEST_F(MsgMapTest, CreationHookRoutesTheFirstMessagesToTheObject) {
  DerivedWnd w;
  ASSERT_TRUE(w.CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  EXPECT_EQ(w.createCount, 1);  // WM_CREATE reached the map
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  // The window's procedure is now the shared routing one, so OriginalProc is reached only when the
  // routing passes a message on.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w.m_hWnd, GWLP_WNDPROC)), &AfxWndProc);
  // The class's procedure saw the creation messages through DefWindowProc.
  EXPECT_NE(std::find(gOriginal.begin(), gOriginal.end(), UINT(WM_NCCREATE)), gOriginal.end());
  // An unmapped message reaches the class's procedure and its answer.
  EXPECT_EQ(w.SendMessage(WM_APP + 9), 99);
  // The next window is not attached to anything.
  HWND other = Plain();
  // The creation hook has to be gone once CreateEx returns, or this window would be taken for
  // another one belonging to w.
  EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
  w.DestroyWindow();
}

TEST_F(MsgMapTest, ARefusedCreationLeavesTheObjectWithoutAWindow) {
  DerivedWnd w;
  int refuse = 1;
  // The address of refuse arrives as lpCreateParams; being non-null is enough for OnCreate to
  // answer -1.
  EXPECT_FALSE(w.CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr, &refuse));
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(w.createCount, 1);
}

TEST_F(MsgMapTest, DerivedEntriesOverrideAndBaseEntriesStillServe) {
  DerivedWnd w;
  ASSERT_TRUE(w.CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  // Drops whatever creating the window logged, so the comparison below sees just the five messages
  // sent here.
  gCalls.clear();
  w.SendMessage(WM_PAINT);
  w.SendMessage(WM_TIMER, 7);
  w.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(120, 80));
  // MAKELPARAM keeps the low 16 bits of each value, so the routing must sign-extend them. Read as
  // unsigned, -3 would come out as 65533.
  w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, -4));  // signed coordinates
  EXPECT_EQ(w.SendMessage(WM_CTLCOLORSTATIC, 0, 0), LRESULT(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"derived paint", "base timer 7", "size 2 120x80", "down 1 -3,-4",
                                              "color 6"}));
  w.DestroyWindow();
}

TEST_F(MsgMapTest, CommandsMatchTheirIdRangeAndNotificationCode) {
  DerivedWnd w;
  ASSERT_TRUE(w.CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  // One real control serves every row marked fromControl, whatever id the row carries, because
  // matching goes by the id and code in wParam.
  HWND ctrl = Plain(w.m_hWnd, 200);
  struct Case {
    WORD id;
    WORD code;
    bool fromControl;
    const char* expected;  // null: nothing handles it
  };
  const Case cases[] = {
      {100, 0, false, "range 100"}, {109, 0, false, "range 109"}, {110, 0, false, nullptr},
      {99, 0, false, nullptr},      {200, 0, false, "apply"},     {200, 1, false, "apply"},  // accelerator
      {200, 0, true, "apply"},      {200, 0x300, true, "changed"}, {200, 0x301, true, nullptr},
      {105, 1, true, nullptr},  // a control's other notification is no command
  };
  for (const Case& c : cases) {
    gCalls.clear();
    gOriginal.clear();
    // A zero lParam marks a menu or accelerator command, whose code is not compared: {200, 1,
    // false} still applies. With a control handle the code counts, so {105, 1, true} misses the
    // range entry.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, c.code), c.fromControl ? LPARAM(ctrl) : 0);
    if (c.expected) {
      EXPECT_EQ(gCalls, std::vector<std::string>{c.expected}) << c.id << "/" << c.code;
      // A handled command must stop at its handler and not go on to the class's procedure.
      EXPECT_TRUE(gOriginal.empty());
    } else {
      EXPECT_TRUE(gCalls.empty()) << c.id << "/" << c.code;
      EXPECT_EQ(gOriginal, std::vector<UINT>{WM_COMMAND});  // default handling
    }
  }
  NMHDR hdr{ctrl, 300, UINT(-2)};
  gCalls.clear();
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 300, LPARAM(&hdr)), 42);
  hdr.code = UINT(-3);
  // Entry -2 does not match code -3, so default handling answers 0 and the log keeps its single
  // line.
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 300, LPARAM(&hdr)), 0);
  EXPECT_EQ(gCalls, std::vector<std::string>{"notify 300"});
  w.DestroyWindow();
}

TEST_F(MsgMapTest, CurrentMessageIsTheInnermostAndComesBack) {
  BaseWnd w;
  ASSERT_TRUE(w.CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  // The handler adds its parameters: 3 + 4 is 7.
  EXPECT_EQ(w.SendMessage(WM_APP + 1, 3, 4), 7);
  EXPECT_EQ(w.seenInPrivate.hwnd, w.m_hWnd);
  EXPECT_EQ(w.seenInPrivate.message, UINT(WM_APP + 1));
  EXPECT_EQ(w.seenInPrivate.wParam, WPARAM(3));
  EXPECT_EQ(w.seenInPrivate.lParam, LPARAM(4));
  EXPECT_EQ(w.seenAfterNested.message, UINT(WM_APP + 1));  // restored after the nested send
  EXPECT_EQ(w.seenAfterNested.wParam, WPARAM(3));
  EXPECT_EQ(gCalls, std::vector<std::string>{"nested 2"});
  EXPECT_EQ(CWnd::GetCurrentMessage()->message, 0u);  // outside every handler
  gCalls.clear();
  // DestroyWindow clears m_hWnd, so the handle is kept for the map lookup afterwards.
  HWND hwnd = w.m_hWnd;
  EXPECT_TRUE(w.DestroyWindow());
  EXPECT_EQ(gCalls, std::vector<std::string>{"destroy attached"});  // still routed at WM_DESTROY
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

class Item : public CWnd {
 public:
  bool deleteInHandler = false;
  bool* destroyed = nullptr;
  // Reports through a flag outside the object, which can still be read after the object is gone.
  ~Item() override {
    if (destroyed) *destroyed = true;
  }

 protected:
  afx_msg LRESULT OnPoke(WPARAM, LPARAM) {
    gCalls.push_back("poke");
    // Nothing after this may touch a member. The return value is a constant for that reason.
    if (deleteInHandler) delete this;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Item, CWnd)
  ON_MESSAGE(WM_APP + 5, OnPoke)
END_MESSAGE_MAP()

TEST_F(MsgMapTest, SubclassingADialogItemAndGivingItBack) {
  CWnd parent;
  ASSERT_TRUE(parent.Attach(Plain()));
  HWND child = Plain(parent.m_hWnd, 7);
  Item item;
  EXPECT_FALSE(item.SubclassDlgItem(8, &parent));  // no such item
  ASSERT_TRUE(item.SubclassDlgItem(7, &parent));
  EXPECT_EQ(item.m_hWnd, child);
  // The lookup returns the attached object itself, not a temporary wrapper for the same handle.
  EXPECT_EQ(parent.GetDlgItem(7), &item);
  // Subclassing saves the procedure it replaced. Unmapped messages go there, and unsubclassing
  // puts it back.
  EXPECT_EQ(item.m_pfnSuper, &OriginalProc);
  EXPECT_EQ(::SendMessageA(child, WM_APP + 5, 0, 0), 1);
  EXPECT_EQ(::SendMessageA(child, WM_APP + 9, 0, 0), 99);  // unmapped: the item's own procedure
  Item second;
  EXPECT_FALSE(second.SubclassWindow(child));  // one object per window

  gCalls.clear();
  gOriginal.clear();
  EXPECT_EQ(item.UnsubclassWindow(), child);
  EXPECT_EQ(item.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(child, GWLP_WNDPROC)), &OriginalProc);
  ::SendMessageA(child, WM_APP + 5, 0, 0);
  EXPECT_TRUE(gCalls.empty());
  // The same message that answered 1 through the map now goes straight to the class's procedure.
  EXPECT_EQ(gOriginal, std::vector<UINT>{WM_APP + 5});
  parent.DestroyWindow();
}

TEST_F(MsgMapTest, AnObjectDeletedInItsHandlerGivesTheWindowBack) {
  HWND hwnd = Plain();
  bool destroyed = false;
  Item* item = new Item;
  item->deleteInHandler = true;
  item->destroyed = &destroyed;
  ASSERT_TRUE(item->SubclassWindow(hwnd));
  // The routing still has to deliver the handler's 1 although the object died inside the call, so
  // it may not read the object once the handler returns.
  EXPECT_EQ(::SendMessageA(hwnd, WM_APP + 5, 0, 0), 1);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  EXPECT_EQ(::SendMessageA(hwnd, WM_APP + 9, 0, 0), 99);  // its own procedure again
  DestroyWindow(hwnd);
}

// Deletes itself when its window ends, so it must be made with new. Both pointers are written
// through without a null check and have to be set before the object can die.
class SelfDeleting : public CWnd {
 public:
  HWND* handleAtEnd = nullptr;
  bool* deleted = nullptr;
  ~SelfDeleting() override { *deleted = true; }
  void PostNcDestroy() override {
    *handleAtEnd = m_hWnd;  // already detached
    delete this;
  }
};

TEST_F(MsgMapTest, NcDestroyDetachesThenPostNcDestroyMayDeleteTheObject) {
  bool deleted = false;
  // A non-null start value, so a null afterwards shows that PostNcDestroy ran and found the object
  // already detached.
  HWND atEnd = HWND(1);
  auto* w = new SelfDeleting;
  w->deleted = &deleted;
  w->handleAtEnd = &atEnd;
  ASSERT_TRUE(w->CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  HWND hwnd = w->m_hWnd;
  gOriginal.clear();
  // Destroys by raw handle, because w is deleted during the call and must not be used from here
  // on.
  ASSERT_TRUE(::DestroyWindow(hwnd));
  EXPECT_TRUE(deleted);
  EXPECT_EQ(atEnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  // The class's own procedure still got the destruction messages.
  EXPECT_NE(std::find(gOriginal.begin(), gOriginal.end(), UINT(WM_NCDESTROY)), gOriginal.end());
}

// Refuses its creation at WM_CREATE, so its window ends (and the object
// deletes itself) before CreateEx returns.
class SelfDeletingRefuser : public SelfDeleting {
 protected:
  // Hides no base handler: the refusal runs WM_NCDESTROY inside CreateEx, and with it
  // PostNcDestroy and the delete.
  afx_msg int OnCreate(LPCREATESTRUCTA) { return -1; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfDeletingRefuser, SelfDeleting)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(MsgMapTest, AnObjectDeletedWhileItsCreationFailsIsNotTouchedAfterwards) {
  bool deleted = false;
  HWND atEnd = HWND(1);
  auto* w = new SelfDeletingRefuser;
  w->deleted = &deleted;
  w->handleAtEnd = &atEnd;
  // The sanitizer build reports any use of the freed object here.
  EXPECT_FALSE(w->CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  EXPECT_TRUE(deleted);
  // A later creation on the thread is tracked afresh.
  DerivedWnd other;
  // This would go wrong if the failed creation had left the freed object registered as the one
  // awaiting a window.
  ASSERT_TRUE(other.CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  other.DestroyWindow();
}

class Thrower : public CWnd {
 protected:
  // Thrown by pointer, as MFC exceptions are, so the receiver gets a CException* and checks its
  // class through the runtime type.
  afx_msg void OnClose() { throw new CNotSupportedException; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Thrower, CWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

UINT gThrownAt = 0;
// The hook's lambda captures nothing and therefore reports through globals.
bool gThrownKind = false;

TEST_F(MsgMapTest, AHandlerExceptionIsReportedAndTheMessageAnswersZero) {
  AfxSetHandlerExceptionHook([](HWND, UINT message, CException* e) {
    gThrownAt = message;
    gThrownKind = e && e->IsKindOf(RUNTIME_CLASS(CNotSupportedException));
  });
  Thrower w;
  ASSERT_TRUE(w.CreateEx(0, "MapTest", "W", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  // The exception must not escape through SendMessage; the handler never produced an answer, so
  // the sender gets 0.
  EXPECT_EQ(w.SendMessage(WM_CLOSE), 0);
  EXPECT_EQ(gThrownAt, UINT(WM_CLOSE));
  EXPECT_TRUE(gThrownKind);
  EXPECT_TRUE(IsWindow(w.m_hWnd));  // the window goes on
  w.DestroyWindow();
}

}  // namespace
