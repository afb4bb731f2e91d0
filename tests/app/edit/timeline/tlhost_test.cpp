// The time-line window host: creation and disposal with the main frame,
// showing and hiding with the frame, the pane chains (their orders, a
// failing pane stopping a chain with the clip still put back), mouse
// dispatch with the mode bits, the key commands and the saved placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/utilities.h"
#include "mac/winlayer.h"
#include "platform/base/byteorder.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "scene/prefs.h"
#include "tlfixture.h"

namespace {

using tltest::TimeLineTest;

// Replaces the six panes of the time-line host with recording ones, so a test can read the order
// of the host's calls from one shared log. Create, draw, relayout and enable append their verb and
// pane name to gLog and answer the pane's entry in gFail, while hit tests report through gHit. The
// fixture clears these globals, installs the panes and a dialog factory, and Open then creates the
// window and empties the log. Panes must be in place before the window is made, because creation
// already calls them. A derived fixture adds a preferences file for the saved placement.
std::vector<std::string> gLog;
int32_t gFail[kTlPaneCount];   // the status each pane's operations answer
int32_t gHit[kTlPaneCount];    // whether a pane's hit test answers "hit"
int32_t gEnableArg = -1;

// Indexed by pane number, so the order has to match the kTlPane constants: with
// gFail[kTlPaneRuler] set, the log is expected to end in "create ruler".
const char* const kNames[kTlPaneCount] = {"corner", "keys", "ruler", "names", "splitter", "cursor"};

// The pane number is a template argument so that the lambdas can name their pane without capturing
// anything, which a plain function pointer would not allow. Members not assigned here, such as
// extraDraw, keep the empty value from TlPane{}; the refresh test fills that one in itself.
template <int Id>
TlPane LoggingPane() {
  TlPane p{};
  p.create = [] {
    gLog.push_back(std::string("create ") + kNames[Id]);
    return gFail[Id];
  };
  p.draw = [](Region) {
    gLog.push_back(std::string("draw ") + kNames[Id]);
    return gFail[Id];
  };
  p.relayout = [] {
    gLog.push_back(std::string("relayout ") + kNames[Id]);
    return gFail[Id];
  };
  p.enable = [](int32_t flag) {
    gEnableArg = flag;
    gLog.push_back(std::string("enable ") + kNames[Id]);
    return gFail[Id];
  };
  // The answer goes out through the pointer and the status is 0 whatever gFail holds, so a failing
  // pane can still be hit.
  p.hitTest = [](int32_t, int32_t, int32_t* hit) {
    gLog.push_back(std::string("hit ") + kNames[Id]);
    *hit = gHit[Id];
    return 0;
  };
  p.click = [](int32_t, int32_t, int32_t) {
    gLog.push_back(std::string("click ") + kNames[Id]);
    return 0;
  };
  return p;
}

// The dialog records the commands sent to it.
std::vector<UINT> gCommands;
// The command number is the low word of wParam. The base class still gets the command, so
// recording does not change how the dialog handles it.
class RecordingDialog : public CDialog {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    gCommands.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};
// On success the caller gets the dialog; if Create fails it is deleted here and null goes back.
CDialog* MakeRecordingDialog(CWnd* parent) {
  CDialog* d = new RecordingDialog;
  if (!d->Create(263u, parent)) {
    delete d;
    return nullptr;
  }
  return d;
}

class TimeLineHostTest : public TimeLineTest {
 protected:
  // The base SetUp runs first because it resets the host; the panes and the dialog hook are then
  // installed on that fresh state.
  void SetUp() override {
    TimeLineTest::SetUp();
    gLog.clear();
    gCommands.clear();
    gEnableArg = -1;
    for (int i = 0; i < kTlPaneCount; ++i) gFail[i] = gHit[i] = 0;
    TlPane panes[kTlPaneCount] = {LoggingPane<0>(), LoggingPane<1>(), LoggingPane<2>(),
                                  LoggingPane<3>(), LoggingPane<4>(), LoggingPane<5>()};
    for (int i = 0; i < kTlPaneCount; ++i) TlSetPane(i, &panes[i]);
    TlHostHooks hooks{};
    hooks.createDialog = tltest::TestDialog;
    TlSetHostHooks(&hooks);
  }
  // Creation itself logs six calls, so the log is emptied afterwards and a test can compare it
  // with exactly what its own actions cause.
  void Open() {
    ASSERT_EQ(TlCreateWindow(), 0);
    ASSERT_NE(TlGetMacWindow(), nullptr);
    gLog.clear();
  }
};

TEST_F(TimeLineHostTest, CreationRunsThePanesInItsOrderAndLeavesTheWindowHidden) {
  ASSERT_EQ(TlCreateWindow(), 0);
  ASSERT_NE(TlGetMacWindow(), nullptr);
  // Creation has an order of its own, with the splitter first and the keys after the ruler, unlike
  // the pane numbering that drawing follows.
  EXPECT_EQ(gLog, (std::vector<std::string>{"create splitter", "create corner", "create ruler", "create keys",
                                             "create names", "create cursor"}));
  EXPECT_EQ(TlIsVisible(), 0);
  // A window that is created but not yet shown does not carry the time-line kind, so it is not
  // recognised as the time line either.
  EXPECT_NE(TbGetWindowKind(TlGetMacWindow()), kTlWindowKind);
  EXPECT_EQ(TlIsTimeLineWindow(TlGetMacWindow()), 0);
  // A second call keeps the same pair.
  GrafPort* port = TlGetMacWindow();
  EXPECT_EQ(TlCreateWindow(), 0);
  EXPECT_EQ(TlGetMacWindow(), port);
  EXPECT_EQ(TlCloseWindow(), 0);
  EXPECT_EQ(TlGetMacWindow(), nullptr);
  EXPECT_EQ(TlGetDialog(), nullptr);
}

// The pane's status comes back unchanged, and the keys, names and cursor, which follow the ruler
// in creation order, are not created.
TEST_F(TimeLineHostTest, AFailingPaneStopsTheCreation) {
  gFail[kTlPaneRuler] = 0x1234;
  EXPECT_EQ(TlCreateWindow(), 0x1234);
  EXPECT_EQ(gLog, (std::vector<std::string>{"create splitter", "create corner", "create ruler"}));
}

// The shell hook hands out gFrame, so it is cleared along with the window. Creating, showing and
// hiding count a missing frame as nothing to do and answer 0, while calls that need the window
// itself answer kTlNoWindow.
TEST_F(TimeLineHostTest, WithoutAMainFrameNothingIsMade) {
  DestroyWindow(tltest::gFrame);
  tltest::gFrame = nullptr;
  EXPECT_EQ(TlCreateWindow(), 0);
  EXPECT_EQ(TlGetMacWindow(), nullptr);
  EXPECT_EQ(TlShowWindow(), 0);
  EXPECT_EQ(TlShowHide(1), 0);
  EXPECT_EQ(TlSetPort(), kTlNoWindow);
  RECT r;
  EXPECT_EQ(TlGetClientRect(&r), kTlNoWindow);
  EXPECT_EQ(TlRefresh(), kTlNoWindow);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(TimeLineHostTest, ShowHideFollowsTheFrame) {
  Open();
  // Visible before: hidden with the frame, back with it.
  EXPECT_EQ(TlShowWindow(), 0);
  EXPECT_EQ(TlIsVisible(), 1);
  EXPECT_EQ(TlShowHide(0), 0);
  EXPECT_EQ(TlIsVisible(), 0);
  EXPECT_EQ(TlShowHide(1), 0);
  EXPECT_EQ(TlIsVisible(), 1);
  // Nested hides (the window layer's, then the document switch's inside
  // it): the first show brings it back, the second changes nothing.
  EXPECT_EQ(TlShowHide(0), 0);
  EXPECT_EQ(TlShowHide(0), 0);
  EXPECT_EQ(TlIsVisible(), 0);
  EXPECT_EQ(TlShowHide(1), 0);
  EXPECT_EQ(TlIsVisible(), 1);
  EXPECT_EQ(TlShowHide(1), 0);
  EXPECT_EQ(TlIsVisible(), 1);
  // Hidden with the frame, then shown and hidden by the user's own
  // commands meanwhile: the frame's show leaves it hidden.
  EXPECT_EQ(TlShowHide(0), 0);
  EXPECT_EQ(TlShowWindow(), 0);
  EXPECT_EQ(TlHideWindow(), 0);
  EXPECT_EQ(TlShowHide(0), 0);
  EXPECT_EQ(TlShowHide(1), 0);
  EXPECT_EQ(TlIsVisible(), 0);
  TlShowWindow();
  // Hidden before: stays hidden.
  EXPECT_EQ(TlHideWindow(), 0);
  EXPECT_EQ(TlShowHide(0), 0);
  EXPECT_EQ(TlShowHide(1), 0);
  EXPECT_EQ(TlIsVisible(), 0);
  // With the frame hidden both answer 0 and change nothing.
  TlShowWindow();
  // The time line's own state is what counts here: it still answers visible after its frame has
  // been hidden, because the hide request is ignored.
  ShowWindow(tltest::gFrame, SW_HIDE);
  EXPECT_EQ(TlShowHide(0), 0);
  EXPECT_EQ(TlIsVisible(), 1);
  EXPECT_EQ(TlShowWindow(), 0);
  ShowWindow(tltest::gFrame, SW_SHOW);
  TlHideWindow();
  ShowWindow(tltest::gFrame, SW_HIDE);
  EXPECT_EQ(TlShowWindow(), 0);
  EXPECT_EQ(TlShowHide(1), 0);
  EXPECT_EQ(TlIsVisible(), 0);
}

// This order equals the pane numbering, corner 0 to cursor 5. The second show logs nothing because
// the relayout belongs to the change from hidden to visible.
TEST_F(TimeLineHostTest, ShowingRelaysOutThePanesInTheDrawOrder) {
  Open();
  EXPECT_EQ(TlShowWindow(), 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"relayout corner", "relayout keys", "relayout ruler",
                                             "relayout names", "relayout splitter", "relayout cursor"}));
  // Already visible: nothing more.
  gLog.clear();
  EXPECT_EQ(TlShowWindow(), 0);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(TimeLineHostTest, AFailingPaneStopsTheDrawPassAndTheClipComesBack) {
  Open();
  // Shown directly and not through TlShowWindow, which would put six relayout entries in the log
  // ahead of the draw entries.
  ShowWindow(TlGetDialogWindow(), SW_SHOW);
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(TlGetMacWindow());
  // An arbitrary clip with four different edges, so a clip left behind by a pane or widened to the
  // whole port would show in the comparison.
  RECT odd{3, 4, 50, 60};
  ClipRect(&odd);
  gFail[kTlPaneRuler] = 0x777;
  EXPECT_EQ(TlDrawPanes(TlGetMacWindow()->visRgn), 0x777);
  EXPECT_EQ(gLog, (std::vector<std::string>{"draw corner", "draw keys", "draw ruler"}));
  // GetClip copies the clip into a region the test owns, which is why it is allocated here, used
  // twice and disposed of at the end.
  Region now = NewRgn();
  GetClip(now);
  EXPECT_EQ((*now)->bounds.left, 3);
  EXPECT_EQ((*now)->bounds.top, 4);
  EXPECT_EQ((*now)->bounds.right, 50);
  EXPECT_EQ((*now)->bounds.bottom, 60);
  // The relayout chain stops the same way and restores the port and clip.
  gLog.clear();
  gFail[kTlPaneRuler] = 0;
  // The keys are second in the chain, so the relayout stops after two entries, where the ruler as
  // third gave three.
  gFail[kTlPaneKeys] = 5;
  EXPECT_EQ(TlRedraw(), 5);
  EXPECT_EQ(gLog, (std::vector<std::string>{"relayout corner", "relayout keys"}));
  GetClip(now);
  EXPECT_EQ((*now)->bounds.right, 50);
  EXPECT_EQ(TbCurrentPort(), TlGetMacWindow());
  DisposeRgn(now);
  SetPort(saved);
}

TEST_F(TimeLineHostTest, RefreshRunsOnlyTheExtraDrawStepAndPutsThePortBack) {
  // Static, so the lambdas can reach it without a capture. It outlives the test body, hence the
  // clear before use.
  static std::vector<int> extra;
  extra.clear();
  TlPane keys = LoggingPane<kTlPaneKeys>();
  keys.extraDraw = [] {
    extra.push_back(kTlPaneKeys);
    return 0;
  };
  TlSetPane(kTlPaneKeys, &keys);
  TlPane cursor = LoggingPane<kTlPaneCursor>();
  cursor.extraDraw = [] {
    extra.push_back(kTlPaneCursor);
    return 0;
  };
  TlSetPane(kTlPaneCursor, &cursor);
  Open();
  // Starting from no port makes the restore visible: the refresh must select the time line's port
  // for itself and leave null behind.
  SetPort(nullptr);
  EXPECT_EQ(TlRefresh(), 0);
  EXPECT_EQ(extra, (std::vector<int>{kTlPaneKeys, kTlPaneCursor}));
  EXPECT_TRUE(gLog.empty());  // no pane drew
  EXPECT_EQ(TbCurrentPort(), nullptr);
  // A full draw is the draw pass and then the extra step.
  extra.clear();
  SetPort(TlGetMacWindow());
  EXPECT_EQ(TlDrawAll(TlGetMacWindow()), 0);
  // Six panes draw once each, but just the keys and the cursor were given an extra step, hence two
  // entries there.
  EXPECT_EQ(gLog.size(), 6u);
  EXPECT_EQ(extra.size(), 2u);
  SetPort(nullptr);
}

TEST_F(TimeLineHostTest, FaceAndShadowFollowTheSystemColours) {
  Open();
  RGBColor face, shadow;
  TlGetFaceColours(&face, &shadow);
  const COLORREF f = GetSysColor(COLOR_BTNFACE), s = GetSysColor(COLOR_BTNSHADOW);
  // An RGBColor component has 16 bits and a COLORREF component 8, so the high bytes are compared:
  // 0xC0C0 >> 8 gives 0xC0.
  EXPECT_EQ(face.red >> 8, (int)GetRValue(f));
  EXPECT_EQ(face.blue >> 8, (int)GetBValue(f));
  EXPECT_EQ(shadow.green >> 8, (int)GetGValue(s));
}

TEST_F(TimeLineHostTest, EnableGoesToTheNamesThenTheKeyArea) {
  Open();
  EXPECT_EQ(TlEnable(0), 0);
  EXPECT_EQ(TlIsEnabled(), 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"enable names", "enable keys"}));
  EXPECT_FALSE(IsWindowEnabled(TlGetDialogWindow()));
  gLog.clear();
  // A failing names pane ends the chain before the keys, yet the enabled state and the dialog
  // window have already changed by then.
  gFail[kTlPaneNames] = 9;
  EXPECT_EQ(TlEnable(1), 9);
  EXPECT_EQ(TlIsEnabled(), 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"enable names"}));
  EXPECT_TRUE(IsWindowEnabled(TlGetDialogWindow()));
}

TEST_F(TimeLineHostTest, MouseDownTriesTheKeyAreaThenNamesThenCursorRulerSplitter) {
  Open();
  struct Case {
    int hitPane;
    std::vector<std::string> log;
  } cases[] = {
      {kTlPaneKeys, {"hit keys", "click keys"}},
      {kTlPaneNames, {"hit keys", "hit names", "click names"}},
      {kTlPaneCursor, {"hit keys", "hit names", "hit cursor", "click cursor"}},
      {kTlPaneRuler, {"hit keys", "hit names", "hit cursor", "hit ruler", "click ruler"}},
      {kTlPaneSplitter, {"hit keys", "hit names", "hit cursor", "hit ruler", "hit splitter", "click splitter"}},
      {-1, {"hit keys", "hit names", "hit cursor", "hit ruler", "hit splitter"}},
  };
  for (const Case& c : cases) {
    // One pane at a time answers the hit, so each log shows every pane tried before it and then
    // its click. With -1 no pane matches: all five are asked and none is clicked.
    for (int i = 0; i < kTlPaneCount; ++i) gHit[i] = i == c.hitPane;
    gLog.clear();
    EXPECT_EQ(TlMouseDown(200, 100, 0), 0);
    EXPECT_EQ(gLog, c.log) << "pane " << c.hitPane;
  }
}

TEST_F(TimeLineHostTest, AltDoubleClickOnTheNamesAsksForTheLightDialog) {
  TlHostHooks hooks{};
  hooks.createDialog = MakeRecordingDialog;
  // The factory is used when the window is created, so it has to be swapped before Open.
  TlSetHostHooks(&hooks);
  Open();
  gHit[kTlPaneNames] = 1;
  HeadlessKeyDown(VK_MENU);
  EXPECT_EQ(TlMouseDown(10, 100, 1), 0);
  HeadlessKeyUp(VK_MENU);
  // Reading the key once more uses up its "pressed since the last read" bit, so the earlier Alt
  // press cannot carry over into the plain double click below.
  GetAsyncKeyState(VK_MENU);
  EXPECT_EQ(gCommands, (std::vector<UINT>{(UINT)kTlCmdLightDialog}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"hit keys", "hit names"}));
  // Without Alt the double click is the names column's.
  gLog.clear();
  EXPECT_EQ(TlMouseDown(10, 100, 1), 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"hit keys", "hit names", "click names"}));
  EXPECT_EQ(gCommands.size(), 1u);
}

TEST_F(TimeLineHostTest, PressesWhileAViewDrawsAreIgnoredQuietlyAndRefusedWithABeepUnderBit4000) {
  Open();
  // The key area would take this press, so an empty log proves that the press was dropped before
  // any hit test ran.
  gHit[kTlPaneKeys] = 1;
  TbSetModeFlags(kTlModeViewDrawing, 1);
  EXPECT_EQ(TlMouseDown(200, 100, 0), 0);
  EXPECT_TRUE(gLog.empty());
  EXPECT_TRUE(HeadlessBeeps().empty());
  TbSetModeFlags(kTlModeViewDrawing, 0);
  TbSetModeFlags(kTlModeIgnorePresses, 1);
  EXPECT_EQ(TlMouseDown(200, 100, 0), 0);
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
  TbSetModeFlags(kTlModeIgnorePresses, 0);
}

TEST_F(TimeLineHostTest, KeyCommandAnswersOnlyForDeleteAndDuplicate) {
  // Nothing is selected during this loop, so an answer of 1 means that the key belongs to the time
  // line, not that a key was deleted or duplicated.
  for (int32_t key = 0; key < 256; ++key) {
    const int32_t want = (key == 8 || key == 0x1C) ? 1 : 0;
    EXPECT_EQ(TlKeyCommand(key), want) << "key " << key;
  }
  // Character 8 deletes the selected keys.
  SceneObject* o = Add("Ball");
  Key(o, 0.0f, 1.0f);
  AnimKey k = Key(o, 1.0f, 2.0f);
  TlBuildRows(EngGetSceneRoot());
  // Just the key at time 1 is selected, so the track must keep (0, 1) and the selection must end
  // up empty.
  ASSERT_EQ(TlSelectKey(o, k, 0), 0);
  EXPECT_EQ(TlKeyCommand(8), 1);
  EXPECT_EQ(Track(o), (std::vector<std::pair<float, float>>{{0.0f, 1.0f}}));
  EXPECT_EQ(TlGetSelection(), nullptr);
  EXPECT_EQ(TlKeyCommand(0x41), 0);
  EXPECT_EQ(Track(o).size(), 1u);
}

TEST_F(TimeLineHostTest, TheDrawingBracketIsNotReentrant) {
  EXPECT_EQ(TlBeginDraw(), 1);  // no window yet
  EXPECT_EQ(TlEndDraw(), kTlNoWindow);
  Open();
  SetPort(nullptr);
  EXPECT_EQ(TlBeginDraw(), 0);
  EXPECT_EQ(TbCurrentPort(), TlGetMacWindow());
  // The bracket keeps no depth count: the nested begin also answers 0, and a single end closes
  // both and restores the port. The end after that finds no open bracket and answers kTlNoWindow
  // although the window exists.
  EXPECT_EQ(TlBeginDraw(), 0);  // nested: nothing
  EXPECT_EQ(TlEndDraw(), 0);    // the inner end closes the bracket
  EXPECT_EQ(TbCurrentPort(), nullptr);
  EXPECT_EQ(TlEndDraw(), kTlNoWindow);
}

class TimeLinePlaceTest : public TimeLineHostTest {
 protected:
  void SetUp() override {
    TimeLineHostTest::SetUp();
    // The preferences go to a scratch directory, so the test neither reads nor changes a real
    // preferences file. The name must be set before PrefsInit.
    PrefsSetFileName(dir_.file("Kinra3D.prf").c_str());
    OSErr status = 0;
    PrefsInit(&status);
    ASSERT_NE(PrefsBytes(), nullptr);
  }
  void TearDown() override {
    PrefsDispose();
    PrefsSetFileName(nullptr);
    TimeLineHostTest::TearDown();
  }
  // Writes the four edges as little-endian 32-bit values at offsets 4, 8, 12 and 16 of the place
  // record and leaves its first four bytes alone. Place(40, 50, 440, 250) puts 40 at offset 4 and
  // 250 at offset 16.
  void Place(int32_t l, int32_t t, int32_t r, int32_t b) {
    uint8_t* p = PrefsBytes() + kPrefsTimeLinePlace;
    StoreLE32(p + 4, (uint32_t)l);
    StoreLE32(p + 8, (uint32_t)t);
    StoreLE32(p + 12, (uint32_t)r);
    StoreLE32(p + 16, (uint32_t)b);
  }
  testsupport::ScratchDir dir_;
};

TEST_F(TimeLinePlaceTest, ASavedPlaceOnTheScreenIsTakenAndOneOffItIsNot) {
  ASSERT_EQ(PrefsRestoreToolWindows(), 1);
  Place(40, 50, 440, 250);
  ASSERT_EQ(TlCreateWindow(), 0);
  RECT r;
  ASSERT_EQ(TlGetWindowPlace(&r), 0);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 440);
  EXPECT_EQ(r.bottom, 250);
  // The window has to be closed first: creating it again while it exists keeps the old one, and
  // the new place would not be read.
  TlCloseWindow();
  // Entirely right of the screen: the template's place stays.
  RECT screen;
  TbGetScreenBounds(&screen);
  Place(screen.right + 10, 50, screen.right + 300, 250);
  ASSERT_EQ(TlCreateWindow(), 0);
  ASSERT_EQ(TlGetWindowPlace(&r), 0);
  EXPECT_LT(r.left, screen.right);
}

}  // namespace
