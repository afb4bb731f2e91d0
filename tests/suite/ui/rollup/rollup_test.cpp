// Rollup windows: the caption taken off and the window shrunk by it, kept
// rollups recognised by their caption, the message callback, closing, the
// focus rules, the stored words, and the library's resources.
#include "suite/ui/rollup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/memfile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "suite/runtime/sysutil.h"
#include "tests/suite/ui/rollup/rollfixture.h"

namespace {

// kPlain is the same template as the fixture's kSampleRollup. Tests that set m_lpDialogTemplate
// still pass kPlain as the id, but the window is then built from the template in memory.
constexpr UINT kPlain = 0x5480, kKeeper = 0x5481, kOther = 0x5482;

TEST_F(RollupTest, TheLibraryHoldsTheTextsAndSampleTemplates) {
  struct Text {
    UINT id;
    const char* text;
  };
  // The text 21830 is the marker that the caption cases further down spell out as "Kept", so
  // changing it in the library changes which captions make a kept rollup.
  const Text texts[] = {{21552, "Rollups"}, {21830, "Kept"}, {53297, "(No rollup groups)"}};
  for (const Text& t : texts) {
    // The buffer is cleared for each text, so a load that fails compares as an empty string and
    // not as the text before it.
    char buf[64] = {};
    EXPECT_GT(LoadStringA(library, t.id, buf, sizeof buf), 0) << t.id;
    EXPECT_STREQ(buf, t.text) << t.id;
  }
  EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(kPlain), MAKEINTRESOURCEA(0x1000)), nullptr);
  for (UINT id : {kPlain, kKeeper, kOther})
    EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(id), RT_DIALOG), nullptr) << id;
}

// The window the same template makes as an ordinary dialog of the frame.
RECT PlainDialogRect(HINSTANCE library, UINT id, HWND parent) {
  // A null dialog procedure is enough here, because only the rectangle given by the default
  // placement is wanted. The dialog is destroyed again before the rollup under test is made.
  HWND dlg = CreateDialogParamA(library, MAKEINTRESOURCEA(id), parent, nullptr, 0);
  EXPECT_NE(dlg, nullptr);
  RECT r{};
  GetWindowRect(dlg, &r);
  DestroyWindow(dlg);
  return r;
}

// The same template is made once as a plain dialog and once as a rollup, and the two rectangles
// are compared. The corner stays, the width loses 6 and the height loses the caption plus 6, so a
// caption height of 19 would take 25 off the height.
TEST_F(RollupTest, TheCaptionComesOffAndOnlyTheSizeShrinksByIt) {
  ASSERT_TRUE(SysIsNewShell());
  RECT plain = PlainDialogRect(library, kPlain, frame.m_hWnd);
  // The arguments are, in order, the parent, rollup id, template id, command id, help id, user
  // word, sizable flag, keep-focus flag and keep marker. The copy test at the end checks them
  // field by field in this order.
  WRollup rollup(&frame, 7, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  ASSERT_TRUE(rollup.Create(kPlain, &frame));
  RECT r = WindowRect(rollup.m_hWnd);
  EXPECT_EQ(r.left, plain.left);
  EXPECT_EQ(r.top, plain.top);
  EXPECT_EQ(r.right - r.left, plain.right - plain.left - 6);
  EXPECT_EQ(r.bottom - r.top, plain.bottom - plain.top - (GetSystemMetrics(SM_CYCAPTION) + 6));
  EXPECT_EQ(rollup.GetStyle() & WS_CAPTION, 0u);
  EXPECT_EQ(rollup.GetExStyle() & WS_EX_WINDOWEDGE, 0u);
  EXPECT_EQ(rollup.m_nKeepMarker, 0);
  rollup.DestroyWindow();
}

// What counts is the text between the first line feed and the second one or the end. It must equal
// the marker as a whole, so "Kept\nmore" passes and "Kept more" does not. The part before the
// first line feed then becomes the title.
TEST_F(RollupTest, ACaptionEndingInTheMarkerMakesAKeptRollup) {
  struct Case {
    const char* caption;
    bool kept;
    const char* title;  // the title after creation (it starts as "before")
  };
  const Case cases[] = {
      {"Name\nKept", true, "Name"},
      {"Name\nkEPT", true, "Name"},          // the case does not count
      {"Name\nKept\nmore", true, "Name"},    // up to a second line feed
      {"\nKept", true, ""},                  // an empty name
      {"Name\nKept more", false, "before"},  // other text after the line feed
      {"Name\n", false, "before"},
      {"Name", false, "before"},  // no line feed: nothing after it
      {"Kept", false, "before"},
      {"", false, "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    std::vector<BYTE> tpl = RollupTemplate(c.caption);
    WRollup rollup(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
    // A title set beforehand tells "left alone" from "set to empty": "\nKept" must give an empty
    // title, while a caption without the marker must leave "before" in place.
    rollup.m_strTitle = "before";
    // The template in memory is used in place of the resource. The vector is declared before the
    // rollup and so outlives it, which keeps this pointer valid throughout.
    rollup.m_lpDialogTemplate = tpl.data();
    ASSERT_TRUE(rollup.Create(kPlain, &frame));
    EXPECT_EQ(rollup.m_nKeepMarker, c.kept ? kKeptRollup : 0);
    EXPECT_STREQ(rollup.m_strTitle, c.title);
    // For a kept rollup the window's own text is cut as well, so the marker shows neither in the
    // title nor in the window.
    if (c.kept) {
      char text[64];
      GetWindowTextA(rollup.m_hWnd, text, sizeof text);
      EXPECT_STREQ(text, c.title);
    }
    rollup.DestroyWindow();
  }
}

TEST_F(RollupTest, TheSampleTemplatesMakeAKeptAndANormalRollup) {
  WRollup keeper(&frame, 1, kKeeper, 0, 0, 0, FALSE, TRUE, 0), other(&frame, 2, kOther, 0, 0, 0, FALSE, TRUE, 0);
  ASSERT_TRUE(keeper.Create(kKeeper, &frame));
  ASSERT_TRUE(other.Create(kOther, &frame));
  EXPECT_EQ(keeper.m_nKeepMarker, kKeptRollup);
  EXPECT_STREQ(keeper.m_strTitle, "Keeper");
  EXPECT_EQ(other.m_nKeepMarker, 0);
  keeper.DestroyWindow();
  other.DestroyWindow();
}

TEST_F(RollupTest, WithoutTheMarkerTextANamedRollupIsNotMade) {
  // Only the runtime's resource instance is cleared. The current resource handle still names the
  // library, so the template can be found and it is the missing marker text that makes the
  // creation fail.
  RtSetResourceInstance(nullptr);
  WRollup named(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  EXPECT_FALSE(named.Create(kPlain, &frame));
  EXPECT_EQ(named.m_hWnd, nullptr);
  // A rollup without a caption needs no marker.
  std::vector<BYTE> tpl = RollupTemplate("");
  WRollup unnamed(&frame, 2, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  unnamed.m_lpDialogTemplate = tpl.data();
  EXPECT_TRUE(unnamed.Create(kPlain, &frame));
  unnamed.DestroyWindow();
}

// A rollup that counts the default handling of WM_INITDIALOG.
class CountingRollup : public WRollup {
 public:
  using WRollup::WRollup;
  // The count goes up before the base class runs, so it tells how often the default handling was
  // entered, whatever that handling returns.
  BOOL OnInitDialog() override {
    ++inits;
    return WRollup::OnInitDialog();
  }
  int inits = 0;
};

// The log holds what the callback saw and what it is to answer. Both answers start as
// kRollupDefault, which leaves a message to the rollup's own handling.
struct CallbackLog {
  std::vector<UINT> messages;
  LONG initAnswer = kRollupDefault;
  LONG queryAnswer = kRollupDefault;
  HINSTANCE module = nullptr;
};
// The callback is a plain function without a context argument, so it finds its log here. A test
// must set this before the rollup asks or receives anything, since the callback does not check for
// null.
CallbackLog* gLog = nullptr;

// The question for the template module comes with a null window, as it is asked before there is
// one. It is answered through the pointer in lParam and is not logged.
LONG LoggingCallback(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
  if (!hwnd && message == WM_ROLLUP_TEMPLATEMODULE) {
    *reinterpret_cast<HINSTANCE*>(lParam) = gLog->module;
    return 0;
  }
  gLog->messages.push_back(message);
  if (message == WM_INITDIALOG) return gLog->initAnswer;
  if (message == WM_ROLLUP_QUERY) {
    // The result is written whatever queryAnswer says, so a test can tell the value passed back in
    // the pair from the callback's return value.
    reinterpret_cast<RollupQuery*>(lParam)->result = reinterpret_cast<RollupQuery*>(lParam)->value * 2;
    return gLog->queryAnswer;
  }
  return kRollupDefault;
}

TEST_F(RollupTest, TheCallbackSeesInitDialogAfterOneDefaultPass) {
  // The three values are the request for the default and two answers of the callback's own. The
  // count stays 1 for each: an answer of its own does not skip the default handling, and asking
  // for the default does not run it twice.
  for (LONG answer : {kRollupDefault, LONG(0), LONG(1)}) {
    SCOPED_TRACE(answer);
    CallbackLog log;
    log.initAnswer = answer;
    gLog = &log;
    CountingRollup rollup(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
    rollup.m_pfnCallback = LoggingCallback;
    ASSERT_TRUE(rollup.Create(kPlain, &frame));
    EXPECT_EQ(rollup.inits, 1);
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), UINT(WM_INITDIALOG)), log.messages.end());
    // The rectangle right after WM_INITDIALOG is taken for a rollup with a
    // callback.
    EXPECT_TRUE(SameRect(rollup.m_rcInitial, WindowRect(rollup.m_hWnd)));
    // The window goes before gLog is cleared, because the callback is still called while the
    // window is being destroyed.
    rollup.DestroyWindow();
    gLog = nullptr;
  }
}

TEST_F(RollupTest, WithoutACallbackTheInitialRectangleIsLeftAlone) {
  CountingRollup rollup(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  ASSERT_TRUE(rollup.Create(kPlain, &frame));
  EXPECT_EQ(rollup.inits, 1);
  EXPECT_TRUE(IsRectEmpty(&rollup.m_rcInitial));
  rollup.DestroyWindow();
}

TEST_F(RollupTest, TheCallbacksAnswerStandsUnlessItAsksForTheDefault) {
  CallbackLog log;
  gLog = &log;
  WRollup rollup(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  rollup.m_pfnCallback = LoggingCallback;
  ASSERT_TRUE(rollup.Create(kPlain, &frame));
  // The query pair is filled by the callback either way.
  log.queryAnswer = 0;
  // The second argument travels as the pair's value and the pair's result comes back: 21 * 2 = 42.
  // The callback's return value of 0 plays no part in it.
  EXPECT_EQ(rollup.QueryRollup(5, 21), 42);
  // The busy messages are the map's: with the default asked for they set
  // and clear the flag; with an answer of its own the callback keeps them.
  rollup.SendMessage(WM_ROLLUP_BUSYON);
  EXPECT_TRUE(rollup.m_bBusy);
  rollup.SendMessage(WM_ROLLUP_BUSYOFF);
  EXPECT_FALSE(rollup.m_bBusy);
  rollup.DestroyWindow();
  gLog = nullptr;
}

TEST_F(RollupTest, TheTemplateModuleComesFromTheCallback) {
  WRollup rollup;
  EXPECT_EQ(rollup.GetResourceInstance(), nullptr);
  CallbackLog log;
  log.module = library;
  gLog = &log;
  rollup.m_pfnCallback = LoggingCallback;
  EXPECT_EQ(rollup.GetResourceInstance(), library);
  // The template is found there while the current resource handle is
  // another module.
  AfxSetResourceHandle(nullptr);
  // The marker text is still available, because the runtime's resource instance stays set. Only
  // the place where the template is looked up differs from the other tests.
  EXPECT_TRUE(rollup.Create(kPlain, &frame));
  rollup.DestroyWindow();
  gLog = nullptr;
}

TEST_F(RollupTest, ClosingHidesOrSavesTheRectangleAndDestroys) {
  WRollup hidden(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  // This flag decides what the close command does. When it is FALSE the window is only hidden and
  // m_bOpen stays set; in the second half, where it is left as constructed, the window is
  // destroyed and m_bOpen is cleared.
  hidden.m_bDestroyOnClose = FALSE;
  ASSERT_TRUE(hidden.Create(kPlain, &frame));
  hidden.ShowWindow(SW_SHOW);
  hidden.m_bOpen = TRUE;
  hidden.SendMessage(WM_COMMAND, ID_GROUP_CLOSE);
  ASSERT_TRUE(IsWindow(hidden.m_hWnd));
  EXPECT_FALSE(hidden.IsWindowVisible());
  EXPECT_TRUE(hidden.m_bOpen);
  hidden.DestroyWindow();

  WRollup closed(&frame, 2, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  ASSERT_TRUE(closed.Create(kPlain, &frame));
  closed.m_bOpen = TRUE;
  // The rectangle and the handle are taken before the command is sent, because closing destroys
  // the window and sets m_hWnd to null.
  RECT r = WindowRect(closed.m_hWnd);
  HWND hwnd = closed.m_hWnd;
  closed.SendMessage(WM_COMMAND, ID_GROUP_CLOSE);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(closed.m_hWnd, nullptr);
  EXPECT_FALSE(closed.m_bOpen);
  EXPECT_TRUE(SameRect(closed.m_rcSaved, r));
}

TEST_F(RollupTest, TheFocusGoesToTheFirstVisibleChildWithItsTextSelected) {
  WRollup rollup(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  ASSERT_TRUE(rollup.Create(kPlain, &frame));
  HWND edit = GetDlgItem(rollup.m_hWnd, 101);
  // The selection is emptied and the focus put on another control first, so that the state checked
  // below can only come from WM_SETFOCUS.
  SendMessageA(edit, EM_SETSEL, 0, 0);
  SetFocus(GetDlgItem(rollup.m_hWnd, 104));
  rollup.SendMessage(WM_SETFOCUS);
  EXPECT_EQ(GetFocus(), edit);
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);  // "text"
  rollup.DestroyWindow();
}

TEST_F(RollupTest, TabControlsAreDisabledWhenTheRollupGoes) {
  std::vector<TplItem> items;
  TplItem tab;
  // The item is filled by hand because the fixture's Control helper takes a class ordinal, while
  // the tab control's class is given by name.
  tab.style = WS_CHILD | WS_VISIBLE;
  tab.cls = TplName::Text("SysTabControl32");
  tab.title = TplName::Text("");
  tab.id = 300;
  tab.cx = 60;
  tab.cy = 20;
  items.push_back(tab);
  std::vector<BYTE> tpl = RollupTemplate("", items);
  // A callback sees the tab control's state while the rollup is destroyed.
  static BOOL enabledAtDestroy;
  // Starting from TRUE makes the last check fail if the callback never sees WM_NCDESTROY. The
  // variable is static because a member function of a local struct cannot use the automatic
  // variables around it.
  enabledAtDestroy = TRUE;
  struct Watch {
    static LONG Proc(HWND hwnd, UINT message, WPARAM, LPARAM) {
      if (message == WM_NCDESTROY) enabledAtDestroy = IsWindowEnabled(GetDlgItem(hwnd, 300));
      return kRollupDefault;
    }
  };
  WRollup rollup(&frame, 1, kPlain, 0, 0, 0, FALSE, TRUE, 0);
  rollup.m_lpDialogTemplate = tpl.data();
  rollup.m_pfnCallback = Watch::Proc;
  ASSERT_TRUE(rollup.Create(kPlain, &frame));
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(rollup.m_hWnd, 300)));
  rollup.DestroyWindow();
  EXPECT_FALSE(enabledAtDestroy);
}

TEST(RollupMetrics, TheGroupsSubstitutesForSystemMetrics) {
  struct Case {
    int index;
    int expected;
  };
  // The two frame entries are the system's value less 2, but at least 2: a frame of 6 gives 4, and
  // a frame of 3 gives 2. An index without an entry of its own gives 0, negative ones included.
  const Case cases[] = {
      {4, 20},
      {5, GetSystemMetrics(SM_CXBORDER)},
      {6, GetSystemMetrics(SM_CYBORDER)},
      {32, std::max(2, GetSystemMetrics(SM_CXFRAME) - 2)},
      {33, std::max(2, GetSystemMetrics(SM_CYFRAME) - 2)},
      {1000, 4},
      {2000, 4},
      {0, 0},
      {7, 0},
      {999, 0},
      {-1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WRollup::GetGroupMetric(c.index), c.expected) << c.index;
}

TEST(RollupItems, ReadingBeyondGivesNullAndWritingBeyondGrows) {
  WRollup rollup;
  int a = 0, b = 0;
  EXPECT_EQ(rollup.GetItem(0), nullptr);
  EXPECT_EQ(rollup.GetItem(-1), nullptr);
  // Writing at index 3 of an empty list makes four entries, and the skipped ones read as null. The
  // list holds bare pointers to the caller's objects.
  rollup.SetItem(3, &a);
  EXPECT_EQ(rollup.m_items.size(), 4u);
  EXPECT_EQ(rollup.GetItem(3), &a);
  EXPECT_EQ(rollup.GetItem(1), nullptr);
  rollup.SetItem(1, &b);
  EXPECT_EQ(rollup.GetItem(1), &b);
  EXPECT_EQ(rollup.GetItem(4), nullptr);
}

// ---------------------------------------------------------------------------
// Stored words

std::vector<WORD> Store(WRollup& rollup) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // The archive buffers what it writes, so it is closed before the length of the file is read.
    rollup.Serialize(ar);
    ar.Close();
  }
  std::vector<WORD> words(size_t(file.GetLength() / 2));
  file.SeekToBegin();
  file.Read(words.data(), UINT(words.size() * 2));
  return words;
}

void Load(WRollup& rollup, const std::vector<WORD>& words) {
  CMemFile file;
  file.Write(words.data(), UINT(words.size() * 2));
  // Writing leaves the position at the end of the file, so it is set back before the archive
  // reads.
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  rollup.Serialize(ar);
}

TEST(RollupStore, TheWordsInTheirOrder) {
  WRollup rollup(static_cast<CWnd*>(nullptr), 11, 0x5480, 33, 44, 55, FALSE, TRUE, kKeptRollup);
  rollup.m_bOpen = TRUE;
  rollup.m_bDestroyOnClose = FALSE;
  rollup.m_rcInitial = {1, 2, 3, 4};
  rollup.m_rcSaved = {10, 20, 30, 40};
  // Words 0 to 2 are the rollup, template and command ids, word 4 is the user word, word 5 the
  // sizable flag and word 7 the help id. Words 11 to 14 are the initial rectangle and 15 to 18 the
  // saved one. The order is the stored format, so moving a word breaks data already written.
  std::vector<WORD> expected = {11, 0x5480, 33, 1, 55, 0, 1, 44, 1, 999, 0, 1, 2, 3, 4, 10, 20, 10, 20};
  EXPECT_EQ(Store(rollup), expected);  // not sizable: left and top twice
  rollup.m_bSizable = TRUE;
  expected[5] = 1;
  expected[17] = 30;
  expected[18] = 40;
  EXPECT_EQ(Store(rollup), expected);
}

TEST(RollupStore, CornersComeBackSignedAndOtherWordsUnsigned) {
  // Each number is cut to 16 bits when stored. An id of -1 becomes 0xFFFF and is read as 65535,
  // and -2 comes back as 65534, whereas a corner of -30 is stored as 0xFFE2 and read as a signed
  // word, giving -30 again.
  WRollup rollup(static_cast<CWnd*>(nullptr), -1, 0x5481, 0xFFFF, 7, -2, TRUE, FALSE, 0);
  rollup.m_bOpen = TRUE;
  rollup.m_rcInitial = {-30, -40, 100, 200};
  rollup.m_rcSaved = {-5, -6, 70, 80};
  WRollup back;
  Load(back, Store(rollup));
  EXPECT_EQ(back.m_rcInitial.left, -30);
  EXPECT_EQ(back.m_rcInitial.top, -40);
  EXPECT_EQ(back.m_rcInitial.right, 100);
  EXPECT_EQ(back.m_rcInitial.bottom, 200);
  EXPECT_EQ(back.m_rcSaved.left, -5);
  EXPECT_EQ(back.m_rcSaved.top, -6);
  EXPECT_EQ(back.m_rcSaved.right, 70);
  EXPECT_EQ(back.m_rcSaved.bottom, 80);
  // The numbers keep the stored layout's zero-extension.
  EXPECT_EQ(back.m_nRollupId, 65535);
  EXPECT_EQ(back.m_nUserWord, 65534);
  EXPECT_EQ(back.m_nCommandId, 0xFFFF);
  EXPECT_EQ(back.m_nTemplateId, 0x5481);
  // The template name is made again from the template id when reading, so the two agree after a
  // load.
  EXPECT_EQ(back.m_lpszTemplateName, MAKEINTRESOURCEA(0x5481));
  EXPECT_EQ(back.m_nIDHelp, 7u);
  EXPECT_TRUE(back.m_bSizable);
  EXPECT_FALSE(back.m_bKeepFocus);
  EXPECT_FALSE(back.m_bOpen);  // a rollup read is never open
}

TEST(RollupStore, ANonSizableRollupComesBackWithAnEmptySavedRectangle) {
  WRollup rollup(static_cast<CWnd*>(nullptr), 1, 0x5480, 0, 0, 0, FALSE, TRUE, 0);
  rollup.m_rcSaved = {-5, 6, 70, 80};
  WRollup back;
  // With left and top written twice, the saved words are -5, 6, -5, 6. The position survives, but
  // width and height come back as 0.
  Load(back, Store(rollup));
  EXPECT_EQ(back.m_rcSaved.left, -5);
  EXPECT_EQ(back.m_rcSaved.top, 6);
  EXPECT_EQ(back.m_rcSaved.right, -5);
  EXPECT_EQ(back.m_rcSaved.bottom, 6);
}

TEST_F(RollupTest, StoringTakesTheWindowRectangleFirst) {
  // The rollup is sizable so that the right and bottom corners are stored too. The test never sets
  // m_rcSaved, so matching words show that Serialize took the rectangle from the live window.
  WRollup rollup(&frame, 1, kPlain, 0, 0, 0, TRUE, TRUE, 0);
  ASSERT_TRUE(rollup.Create(kPlain, &frame));
  RECT r = WindowRect(rollup.m_hWnd);
  std::vector<WORD> words = Store(rollup);
  ASSERT_EQ(words.size(), 19u);
  EXPECT_EQ(short(words[15]), r.left);
  EXPECT_EQ(short(words[16]), r.top);
  EXPECT_EQ(short(words[17]), r.right);
  EXPECT_EQ(short(words[18]), r.bottom);
  rollup.DestroyWindow();
}

TEST(RollupCopy, EverythingButTheWindowIsCopiedAndItemsAppended) {
  WRollup a(static_cast<CWnd*>(nullptr), 5, 0x5481, 6, 7, 8, TRUE, FALSE, kKeptRollup);
  int x = 0, y = 0;
  a.m_bOpen = TRUE;
  a.m_bDestroyOnClose = FALSE;
  a.m_rcInitial = {1, 2, 3, 4};
  a.m_rcSaved = {5, 6, 7, 8};
  a.m_strTitle = "Title";
  // The pointer is only compared here. No window is made, so the callback does not run and gLog
  // may stay null.
  a.m_pfnCallback = LoggingCallback;
  a.SetItem(0, &x);
  WRollup b;
  b.SetItem(0, &y);
  b.CopyFrom(a);
  EXPECT_EQ(b.m_nRollupId, 5);
  EXPECT_EQ(b.m_nTemplateId, 0x5481);
  EXPECT_EQ(b.m_lpszTemplateName, MAKEINTRESOURCEA(0x5481));
  EXPECT_EQ(b.m_nCommandId, 6);
  EXPECT_EQ(b.m_nIDHelp, 7u);
  EXPECT_EQ(b.m_nUserWord, 8);
  EXPECT_TRUE(b.m_bSizable);
  EXPECT_FALSE(b.m_bKeepFocus);
  EXPECT_EQ(b.m_nKeepMarker, kKeptRollup);
  EXPECT_TRUE(b.m_bOpen);
  EXPECT_FALSE(b.m_bDestroyOnClose);
  EXPECT_TRUE(SameRect(b.m_rcInitial, a.m_rcInitial));
  EXPECT_TRUE(SameRect(b.m_rcSaved, a.m_rcSaved));
  EXPECT_STREQ(b.m_strTitle, "Title");
  EXPECT_EQ(b.m_pfnCallback, LoggingCallback);
  // The items already in the target stay in front and the source's items follow, unlike the other
  // fields, which are replaced.
  EXPECT_EQ(b.m_items, (std::vector<void*>{&y, &x}));
  EXPECT_EQ(b.m_hWnd, nullptr);
}

}  // namespace
