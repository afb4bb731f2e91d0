// The scene frame's command table on a started program: dithering and its
// redraw rule, the render command's question and its error texts, the
// dialogs of the later parts through their hooks, the time line and the
// layer window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/floatpal.h"
#include "app/shell/framecmd.h"
#include "app/shell/scenedoc.h"
#include "cmdfixture.h"
#include "mac/regions.h"
#include "platform/mfc/dialog.h"
#include "app/edit/vwwindows.h"
#include "mac/offscreen.h"
#include "platform/registry/registry.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/brgexport.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"

namespace cmdtest {
namespace {

int gDialogRuns = 0;

// A dialog that only counts and answers.
class AnsweringDialog : public CDialog {
 public:
  explicit AnsweringDialog(INT_PTR answer) : answer_(answer) {}
  INT_PTR DoModal() override {
    ++gDialogRuns;
    return answer_;
  }

 private:
  INT_PTR answer_;
};

class FrameCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gDialogRuns = 0;
    savedRender_ = gRenderHooks;
    savedMovie_ = gMovieHooks;
  }
  void TearDown() override {
    gRenderHooks = savedRender_;
    gMovieHooks = savedMovie_;
    CommandTest::TearDown();
  }
  bool Invalid(View3D* v) { return v && v->invalid && !EmptyRgn(v->invalid); }
  void Validate(View3D* v) {
    if (v && v->invalid) SetEmptyRgn(v->invalid);
  }

  RenderHooks savedRender_;
  MovieHooks savedMovie_;
};

TEST_F(FrameCommandTest, DitheringTogglesBit14AndRedrawsOnlyShallowViews) {
  View3D* view = AppMainFrame->PaneView(1);
  ASSERT_NE(view, nullptr);
  struct Case {
    uint32_t depthBits;
    bool redrawn;
  } cases[] = {{0x200, false}, {0x3F0, false}, {0x090, false}, {0x080, true}, {0x000, true}, {0x040, true}};
  for (const Case& c : cases) {
    view->flags = (view->flags & ~(kViewDepthMask | kViewSwitchA)) | c.depthBits;
    Validate(view);
    Command(32788);
    EXPECT_TRUE(view->flags & kViewSwitchA) << std::hex << c.depthBits;
    EXPECT_EQ(Invalid(view), c.redrawn) << std::hex << c.depthBits;
    EXPECT_EQ(Update(32788).checked, 1);
    Command(32788);
    EXPECT_FALSE(view->flags & kViewSwitchA) << std::hex << c.depthBits;
    EXPECT_EQ(Update(32788).checked, 0);
  }
  view->flags &= ~kViewDepthMask;
}

// Copy is there while a scene is open (the scene's picture with nothing
// selected) and greyed once File > Close has closed it.
TEST_F(FrameCommandTest, CopyIsOfferedOnlyWhileASceneIsOpen) {
  EXPECT_EQ(Update(kCmdEditCopy).enabled, 1);
  Command(kCmdFileClose);
  ASSERT_TRUE(TbTestModeFlags(MODE_NO_DOCUMENT));
  EXPECT_EQ(Update(kCmdEditCopy).enabled, 0);
  App().OnFileNew();
  Pump();
  EXPECT_EQ(Update(kCmdEditCopy).enabled, 1);
}

TEST_F(FrameCommandTest, RenderErrorClassesHaveTheirTexts) {
  struct Case {
    int32_t errorClass;
    UINT message;
  } cases[] = {{1, 61610}, {2, 61609}, {3, 61605}, {4, 61606}, {0, 61608}, {5, 61608}, {-7, 61608}};
  for (const Case& c : cases) EXPECT_EQ(FrameCmdMovieErrorMessage(c.errorClass), c.message) << c.errorClass;
}

// The view a render starts on: what the render's settings fetch sees as the
// current view.  No settings: the render ends there.
View3D* gRenderedView = nullptr;
int gRenders = 0;
int32_t RecordRenderView(MovRenderSettings*) {
  gRenderedView = EngGetViewList();
  ++gRenders;
  return 0;
}

TEST_F(FrameCommandTest, RenderingFromAnotherViewAsksWhichViewToRender) {
  View3D* first = AppMainFrame->PaneView(1);
  View3D* other = AppMainFrame->PaneView(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  gRenderHooks.fetchRenderSettings = RecordRenderView;
  struct Case {
    int answer;
    bool firstRendered;
  } cases[] = {{IDNO, false}, {IDYES, true}};
  for (const Case& c : cases) {
    AppMainFrame->SetActiveView(AppMainFrame->GetViewPane(2));
    ASSERT_EQ(EngGetViewList(), other);
    HeadlessClearMessageBoxes();
    HeadlessQueueMessageBoxAnswer(c.answer);
    gRenderedView = nullptr;
    Command(32792);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, Text(kMsgRenderWhichView));
    EXPECT_EQ(HeadlessMessageBoxes()[0].type & 0xF, UINT(MB_YESNO));
    EXPECT_EQ(gRenderedView, c.firstRendered ? first : other) << c.answer;
  }
  // From position 1 nothing is asked.
  HeadlessClearMessageBoxes();
  Command(32792);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(gRenderedView, first);
}

int32_t ZeroRate(MovRenderSettings* out) {
  MovDefaultRenderSettings(out);
  out->framesPerSecond = 0;
  return 1;
}

TEST_F(FrameCommandTest, AFailedRenderWithoutAWriterClassIsReportedOnce) {
  AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
  gRenderHooks.fetchRenderSettings = ZeroRate;
  Command(32792);
  EXPECT_EQ(MovErrorClass, kMovErrNone);
  // The render menu's report in its error box, and no writer's class text
  // after it (the question which view renders may come first).
  std::vector<std::string> reports;
  for (const HeadlessMessageBox& box : HeadlessMessageBoxes())
    if (box.text != Text(kMsgRenderWhichView)) reports.push_back(box.text);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("Error #", 0), 0u) << reports[0];
  for (UINT id : {61605u, 61606u, 61608u, 61609u, 61610u})
    EXPECT_NE(reports[0], Text(id)) << id;
}

// The writer's message is the one box of the failed render: no bare report
// of the render menu comes before it.
TEST_F(FrameCommandTest, AWriterClassIsTheOneMessageOfTheRender) {
  AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
  // The movie goes to a folder that does not exist: the writer cannot
  // create the file.
  gMovieHooks.runMovieFileDialog = [](const char*, const char*, const char*, const char*, char* out, size_t size,
                                      int32_t* entry) -> int32_t {
    std::snprintf(out, size, "%s", "/nonexistent-folder-of-the-test/movie.avi");
    if (entry) *entry = 1;
    return 1;
  };
  Command(32792);
  ASSERT_NE(MovErrorClass, kMovErrNone);
  std::vector<std::string> reports;
  for (const std::string& text : BoxTexts())
    if (text != Text(kMsgRenderWhichView)) reports.push_back(text);
  EXPECT_EQ(reports, std::vector<std::string>{Text(FrameCmdMovieErrorMessage(MovErrorClass))});
}

// A new scene's movie is proposed under the name the frame shows for the
// scene, as Save As and Export Picture propose it, not under another.
std::string gProposedMovie;

TEST_F(FrameCommandTest, RenderMovieProposesTheNewScenesOwnName) {
  AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
  gMovieHooks.runMovieFileDialog = [](const char*, const char*, const char*, const char*, char* out, size_t,
                                      int32_t*) -> int32_t {
    gProposedMovie = out;
    return 0;  // cancelled
  };
  gProposedMovie = "?";
  Command(32792);
  CSceneDoc* doc = AppMainFrame->SceneDocument();
  ASSERT_NE(doc, nullptr);
  const std::string title = (LPCSTR)doc->GetTitle();
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(gProposedMovie, title + ".avi");
}

// The scene of the start-up and one File > New makes: the first pane's
// view, which the frame shows active, is the engine's current one, so
// Render Movie renders it without asking which view.
TEST_F(FrameCommandTest, ANewScenesCurrentViewIsTheFirstPanesAndRendersWithoutAQuestion) {
  gMovieHooks.runMovieFileDialog = [](const char*, const char*, const char*, const char*, char*, size_t,
                                      int32_t*) -> int32_t { return 0; };
  for (const bool fileNew : {false, true}) {
    SCOPED_TRACE(fileNew ? "File > New" : "the start-up's scene");
    if (fileNew) Command(57600);
    View3D* head = nullptr;
    VwGetCurrentView(&head);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head, AppMainFrame->PaneView(1));
    HeadlessClearMessageBoxes();
    Command(32792);
    for (const HeadlessMessageBox& box : HeadlessMessageBoxes()) EXPECT_NE(box.text, Text(kMsgRenderWhichView));
  }
}

TEST_F(FrameCommandTest, DialogCommandsRunWhatTheHooksMakeAndRedrawOnOk) {
  View3D* view = AppMainFrame->PaneView(1);
  ASSERT_NE(view, nullptr);
  // The environment dialog (32800) opens at the page last chosen, Scene >
  // Backdrop Picture... (32886) at its backdrop page and Scene >
  // Reflection Picture... (32909) at its sky page, where the pictures are
  // chosen.
  struct Case {
    UINT id;
    INT_PTR answer;
    bool redrawn;
    int32_t page;  // -2: not the environment dialog
  } cases[] = {{32800, IDOK, true, -1},       {32800, IDCANCEL, false, -1}, {32886, IDOK, true, 1},
               {32886, IDCANCEL, false, 1},   {32909, IDOK, true, 2},       {32909, IDCANCEL, false, 2},
               {32998, IDOK, true, -2},       {32998, IDCANCEL, false, -2}, {32998, 0, false, -2}};
  static INT_PTR answer = 0;
  static int32_t page = -2;
  gShellCmdHooks.makeTabDialog133 = [](int32_t asked) -> CDialog* {
    page = asked;
    return new AnsweringDialog(answer);
  };
  gShellCmdHooks.makeMovieSettingsDialog = [](int32_t mode, CWnd* owner) -> CDialog* {
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(owner, nullptr);
    return new AnsweringDialog(answer);
  };
  for (const Case& c : cases) {
    answer = c.answer;
    Validate(view);
    gDialogRuns = 0;
    page = -2;
    Command(c.id);
    EXPECT_EQ(gDialogRuns, 1) << c.id;
    EXPECT_EQ(page, c.page) << c.id;
    EXPECT_EQ(Invalid(view), c.redrawn) << c.id << " " << c.answer;
  }
  // Unset: nothing runs and nothing breaks.
  gShellCmdHooks = ShellCmdHooks{};
  gDialogRuns = 0;
  Command(32800);
  Command(32886);
  Command(32909);
  Command(32998);
  Command(32801);
  Command(32802);
  Command(32803);
  EXPECT_EQ(gDialogRuns, 0);
}

TEST_F(FrameCommandTest, TheLibraryDialogRunsOnceAtATime) {
  static CSceneFrame* frameSeen = nullptr;
  static int nested = 0;
  frameSeen = nullptr;
  nested = 0;
  // While it runs, a second library command opens nothing.
  class NestingDialog : public CDialog {
   public:
    INT_PTR DoModal() override {
      ++gDialogRuns;
      EXPECT_EQ(AppMainFrame->GetLibraryDialog(), this);
      ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, 32801, 0);
      return IDOK;
    }
  };
  gShellCmdHooks.makeLibraryDialog = [](CWnd* frame) -> CDialog* {
    frameSeen = static_cast<CSceneFrame*>(frame);
    ++nested;
    return new NestingDialog;
  };
  Command(32801);
  EXPECT_EQ(gDialogRuns, 1);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(frameSeen, AppMainFrame);
  EXPECT_EQ(AppMainFrame->GetLibraryDialog(), nullptr);
}

TEST_F(FrameCommandTest, TheViewsDialogOpensForTheCurrentViewOnlyWhenNoneIsOpen) {
  static std::vector<View3D*> opened;
  static int deleted = 0;
  static int32_t open = 0;
  opened.clear();
  deleted = 0;
  open = 0;
  gShellCmdHooks.viewsDialogIsOpen = [] { return open; };
  gShellCmdHooks.viewsDialogOpen = [](View3D* view) {
    opened.push_back(view);
    return 0;
  };
  gShellCmdHooks.viewsDialogDelete = [] { ++deleted; };
  Command(32803);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], EngGetViewList());
  EXPECT_EQ(deleted, 1);
  open = 1;
  Command(32803);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(deleted, 1);
}

TEST_F(FrameCommandTest, TheTimeLineCommandCreatesAMissingTimeLineOrShowsAHiddenOne) {
  static GrafPort record{};
  static GrafPort* window = nullptr;
  static HWND dialog = nullptr;
  static std::vector<std::string> calls;
  calls.clear();
  window = nullptr;
  dialog = ::CreateWindowExA(0, "STATIC", "Time line", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(dialog, nullptr);
  gShellCmdHooks.timeLineWindow = [] { return window; };
  gShellCmdHooks.timeLineDialog = [] { return window ? dialog : HWND(nullptr); };
  gShellCmdHooks.timeLineOpen = [] {
    calls.push_back("open");
    window = &record;
    return 0;
  };
  gShellCmdHooks.timeLineShow = [] {
    calls.push_back("show");
    ::ShowWindow(dialog, SW_SHOWNA);
    return 0;
  };
  Command(32901);
  EXPECT_EQ(calls, (std::vector<std::string>{"open", "show"}));
  ::ShowWindow(dialog, SW_HIDE);
  calls.clear();
  Command(32901);
  EXPECT_EQ(calls, (std::vector<std::string>{"show"}));
  EXPECT_TRUE(::IsWindowVisible(dialog));
  // A dialog window that is gone is not shown.
  ::DestroyWindow(dialog);
  calls.clear();
  Command(32901);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Update(32901).enabled, -1);
}

// The layer window's group: a plain window over the frame, shown through
// the "rollup manager".
HWND gGroup = nullptr;
TbFloaterHooks LayerHooks() {
  TbFloaterHooks hooks{};
  hooks.createGroupRollup = [](HWND frame) -> HWND {
    gGroup = ::CreateWindowExA(0, "STATIC", "Layers", WS_POPUP | WS_VISIBLE, 300, 120, 160, 220, frame, nullptr,
                               nullptr, nullptr);
    return gGroup;
  };
  hooks.destroyGroupRollup = [](HWND group) { ::DestroyWindow(group); };
  hooks.rollupManagerExists = [] { return int32_t(1); };
  hooks.showThroughManager = [](int32_t) { ::ShowWindow(gGroup, SW_SHOWNA); };
  return hooks;
}

TEST_F(FrameCommandTest, TheLayerCommandHidesTheWindowAcrossIdleAndShowsItAtTheSamePlace) {
  const TbFloaterHooks hooks = LayerHooks();
  TbSetFloaterHooks(&hooks);
  if (!TbFloatingPaletteExists()) {
    ASSERT_EQ(TbCreateFloatingPalette(), 1);
  }
  HWND window = TbFloatingPaletteWindow();
  ASSERT_TRUE(::IsWindowVisible(window));
  RECT before{};
  ::GetWindowRect(window, &before);
  Command(32887);
  EXPECT_EQ(TbFloatingPaletteExists(), 1);
  EXPECT_FALSE(::IsWindowVisible(window));
  for (LONG i = 0; i < 3; ++i) App().OnIdle(i);
  EXPECT_EQ(TbFloatingPaletteWindow(), window);
  EXPECT_FALSE(::IsWindowVisible(window));
  // Moved by the rollup manager meanwhile: it still comes back where it was.
  ::MoveWindow(window, 10, 10, 160, 220, FALSE);
  Command(32887);
  EXPECT_TRUE(::IsWindowVisible(window));
  RECT after{};
  ::GetWindowRect(window, &after);
  EXPECT_TRUE(::EqualRect(&before, &after));
  EXPECT_EQ(Update(32887).enabled, -1);
  TbDisposeFloatingPalette();
  TbSetFloaterHooks(nullptr);
}

// What the export bridge was handed: the header's height and the first
// byte of the first and the last row of the pixels.
struct Exported {
  LONG height = 0;
  uint8_t firstRow = 0, lastRow = 0;
  bool seen = false;
} gExported;

TEST_F(FrameCommandTest, ExportPictureHandsTheBridgeABottomUpCopy) {
  View3D* view = FrameCmdExportView();
  ASSERT_NE(view, nullptr);
  GWorldPtr off = VwGetOffscreenPort(view);
  ASSERT_NE(off, nullptr);
  ASSERT_NE(off->pixMap, nullptr);
  const PixMap& pm = **off->pixMap;
  ASSERT_LT(pm.header->bmiHeader.biHeight, 0);  // the offscreen picture is top-down
  const LONG height = -pm.header->bmiHeader.biHeight;
  const size_t rowBytes = pm.rowBytes & kPixMapRowBytesMask;
  auto* bits = reinterpret_cast<uint8_t*>(pm.baseAddr);
  std::memset(bits, 0x11, rowBytes);                                  // the top row
  std::memset(bits + size_t(height - 1) * rowBytes, 0x22, rowBytes);  // the bottom row
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  const BrgFilterHooks saved = gBrgFilterHooks;
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return int32_t(1); };
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord*, char*, size_t) -> int32_t {
    const BITMAPINFOHEADER* h = BrgExportHeader();
    const auto* p = static_cast<const uint8_t*>(BrgExportPixels());
    if (h && p) {
      const size_t row = ((size_t(h->biWidth) * h->biBitCount + 31) / 32) * 4;
      gExported = {h->biHeight, p[0], p[size_t(h->biHeight - 1) * row], true};
    }
    return 0;
  };
  gExported = Exported{};
  Command(32774);
  gBrgFilterHooks = saved;
  BrgBridge().Shutdown();
  ASSERT_TRUE(gExported.seen);
  EXPECT_EQ(gExported.height, height);
  // Bottom-up: the picture's bottom row comes first.
  EXPECT_EQ(gExported.firstRow, 0x22);
  EXPECT_EQ(gExported.lastRow, 0x11);
  // The picture itself stays as it was.
  EXPECT_LT(pm.header->bmiHeader.biHeight, 0);
  EXPECT_EQ(bits[0], 0x11);
  // Disabled while a view is drawn.
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  EXPECT_EQ(Update(32774).enabled, 0);
  TbSetModeFlags(MODE_VIEW_DRAWING, 0);
  EXPECT_EQ(Update(32774).enabled, 1);
}

}  // namespace
}  // namespace cmdtest
