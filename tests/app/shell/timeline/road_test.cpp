// The time line's road in the running program: command 32901 shows it, the
// rows are the new scene's objects, a click in the ruler's lower band sets
// the time cursor and the scene's time, and the scene is evaluated at that
// time for the views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cstdlib>

#include "app/edit/tldoc.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/renderhooks.h"
#include "scene/rendersetup.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/app/shell/commands/moviefix.h"
#include "tests/support/moviereader.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

using TimeLineRoadTest = CommandTest;

TEST_F(TimeLineRoadTest, TheCommandShowsTheTimeLineAndARulerClickMovesTheScene) {
  // The connects are in place.
  EXPECT_EQ(gDocHooks.saveTimeLineState, &TlSaveDocState);
  EXPECT_EQ(gRenderHooks.idleTick, &TlIdleTick);
  Command(32901);
  ASSERT_NE(TlGetMacWindow(), nullptr);
  HWND dialog = TlGetDialogWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(TlIsVisible());
  EXPECT_EQ(GetParent(dialog) ? GetParent(dialog) : GetWindow(dialog, GW_OWNER), FrameWindow());

  // The new scene's first object, keyed at 0 and 1 s at two places.
  SceneObject* o = EngGetSceneRoot();
  ASSERT_NE(o, nullptr);
  EngSetCurrentTime(0.0f);
  o->transform.position.x = 0.0f;
  ASSERT_EQ(EngSetKeyAtCurrentTime(o, kKeyAllChannels), 0);
  EngSetCurrentTime(1.0f);
  o->transform.position.x = 10.0f;
  ASSERT_EQ(EngSetKeyAtCurrentTime(o, kKeyAllChannels), 0);
  EngSetCurrentTime(0.0f);
  TlRebuild();
  int32_t row = -1;
  TlFindRowOfObject(o, &row);
  EXPECT_GE(row, 0);

  const int32_t x = TlTimeToX(0.5f, TlGetNamesWidth() + 7);
  ::SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 75));
  ::SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, 75));
  Pump();
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.5f);
  EXPECT_FLOAT_EQ(TlGetCursorTime(), 0.5f);
  // The scene was evaluated at the new time: half way between the keys.
  EXPECT_NEAR(o->transform.position.x, 5.0f, 0.5f);

  // The preferences learn its visibility for the next start, and its place
  // once the user has moved it: at its default place it keeps none (an
  // empty one), so the next start puts it along the frame's bottom again.
  ASSERT_TRUE(gDocHooks.toolWindowState);
  int32_t visible = 0;
  RECT place{1, 1, 1, 1};
  EXPECT_EQ(gDocHooks.toolWindowState(kToolWinTimeLine, &visible, &place), 0);
  EXPECT_EQ(visible, 1);
  EXPECT_TRUE(IsRectEmpty(&place)) << place.left << "," << place.top << "," << place.right << "," << place.bottom;
  RECT window{};
  GetWindowRect(dialog, &window);
  ::SetWindowPos(dialog, nullptr, window.left + 30, window.top - 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  GetWindowRect(dialog, &window);
  EXPECT_EQ(gDocHooks.toolWindowState(kToolWinTimeLine, &visible, &place), 0);
  EXPECT_EQ(place.left, window.left);
  EXPECT_EQ(place.bottom, window.bottom);

  // Hidden with the command's road again: shown once more by the command.
  TlHideWindow();
  EXPECT_FALSE(TlIsVisible());
  Command(32901);
  EXPECT_TRUE(TlIsVisible());
}


// Where the time line stands against the frame: along the bottom of the
// client area (its bottom on the status line's top, its left at the views'
// left edge) and inside the frame.
struct Against {
  RECT line{}, status{}, panes{}, client{};
};
Against Measure(HWND frame, HWND dialog) {
  Against a;
  GetWindowRect(dialog, &a.line);
  GetWindowRect(GetDlgItem(frame, AFX_IDW_STATUS_BAR), &a.status);
  GetWindowRect(GetDlgItem(frame, AFX_IDW_PANE_FIRST), &a.panes);
  GetClientRect(frame, &a.client);
  MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&a.client), 2);
  return a;
}
void ExpectAlongTheBottom(const Against& a) {
  EXPECT_EQ(a.line.bottom, a.status.top);
  EXPECT_EQ(a.line.left, a.panes.left);
  EXPECT_GE(a.line.top, a.client.top);
  EXPECT_LE(a.line.right, a.client.right);
  EXPECT_GT(a.line.right - a.line.left, 0);
  EXPECT_GT(a.line.bottom - a.line.top, 0);
}

// The frame restored to a smaller size and maximised again: the time line,
// never moved, stays along the frame's bottom above the status line.  Once
// the user has moved it, a resize leaves it where they put it, and one that
// would leave it off the screen brings it back on.
TEST_F(TimeLineRoadTest, TheTimeLineFollowsTheFramesResizesUntilTheUserMovesIt) {
  Command(32901);
  HWND frame = FrameWindow(), dialog = TlGetDialogWindow();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(IsWindowVisible(dialog));
  ASSERT_TRUE(IsZoomed(frame)) << "the first start opens the frame maximised";
  RECT made{};
  GetWindowRect(dialog, &made);
  {
    SCOPED_TRACE("maximised at the start");
    ExpectAlongTheBottom(Measure(frame, dialog));
  }
  ::ShowWindow(frame, SW_RESTORE);
  Pump();
  {
    SCOPED_TRACE("restored");
    const Against a = Measure(frame, dialog);
    ExpectAlongTheBottom(a);
    EXPECT_LT(a.client.bottom - a.client.top, GetSystemMetrics(SM_CYSCREEN) - 100) << "the restored frame is smaller";
  }
  ::SetWindowPos(frame, nullptr, 50, 40, 900, 700, SWP_NOZORDER);
  Pump();
  {
    SCOPED_TRACE("sized by its edge");
    ExpectAlongTheBottom(Measure(frame, dialog));
  }
  ::ShowWindow(frame, SW_MAXIMIZE);
  Pump();
  {
    SCOPED_TRACE("maximised again");
    const Against a = Measure(frame, dialog);
    ExpectAlongTheBottom(a);
    RECT now{};
    GetWindowRect(dialog, &now);
    EXPECT_TRUE(EqualRect(&now, &made)) << "back at its own size once there is room";
  }

  // The user drags it up and to the right: it stays there through resizes.
  RECT moved{};
  GetWindowRect(dialog, &moved);
  OffsetRect(&moved, 40, -200);
  ::SetWindowPos(dialog, nullptr, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(frame, SW_RESTORE);
  Pump();
  RECT now{};
  GetWindowRect(dialog, &now);
  EXPECT_TRUE(EqualRect(&now, &moved)) << now.left << "," << now.top;
  // Dragged half off the screen's right edge: the next resize brings it
  // back on, at the same height.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  ::SetWindowPos(dialog, nullptr, screenWidth - 100, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(frame, SW_MAXIMIZE);
  Pump();
  GetWindowRect(dialog, &now);
  EXPECT_EQ(now.right, screenWidth);
  EXPECT_EQ(now.top, moved.top);
  EXPECT_EQ(now.right - now.left, moved.right - moved.left);
}

// The time line's six buttons show their pictures: each is drawn by the
// program (owner-drawn) as large as its bitmap, and a draw of the pushed
// state differs from the raised one.
TEST_F(TimeLineRoadTest, TheTimeLinesButtonsAreBitmapButtons) {
  Command(32901);
  HWND dialog = TlGetDialogWindow();
  ASSERT_NE(dialog, nullptr);
  for (int id : {1017, 1018, 1014, 1015, 1013, 1107}) {
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << id;
    RECT r{};
    GetWindowRect(button, &r);
    EXPECT_EQ(r.right - r.left, 20) << id;
    EXPECT_EQ(r.bottom - r.top, 20) << id;
    // The raised and the pushed picture, drawn as the dialog draws them.
    auto draw = [&](UINT state, std::vector<COLORREF>* out) {
      HDC screen = GetDC(nullptr);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP canvas = CreateCompatibleBitmap(screen, 20, 20);
      HGDIOBJ former = SelectObject(dc, canvas);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_BUTTON;
      dis.CtlID = UINT(id);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = state;
      dis.hwndItem = button;
      dis.hDC = dc;
      dis.rcItem = RECT{0, 0, 20, 20};
      EXPECT_TRUE(SendMessageA(dialog, WM_DRAWITEM, WPARAM(id), LPARAM(&dis))) << id;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) out->push_back(GetPixel(dc, x, y));
      SelectObject(dc, former);
      DeleteObject(canvas);
      DeleteDC(dc);
      ReleaseDC(nullptr, screen);
    };
    std::vector<COLORREF> up, down;
    draw(0, &up);
    draw(ODS_SELECTED, &down);
    EXPECT_NE(up, down) << id;
    // Not one colour: a picture on the face.
    EXPECT_NE(std::count(up.begin(), up.end(), up[10 * 20 + 10]), long(up.size())) << id;
  }
}

// A scene opened from its file (File > Open, or its line in the recent
// files) while the time line is shown: the time line stays shown, now with
// the opened scene's rows; so does File > New.
TEST_F(TimeLineRoadTest, TheTimeLineStaysShownWhenAnotherSceneIsOpenedOrMade) {
  Command(32901);
  ASSERT_TRUE(TlIsVisible());
  testsupport::ScratchDir dir;
  const std::string path = dir.path() + "/kept.k3d";
  WriteCurrentScene(path);
  DocClearModified();
  ASSERT_NE(App().OpenDocumentFile(path.c_str()), nullptr);
  Pump();
  EXPECT_TRUE(TlIsVisible()) << "after the open";
  EXPECT_TRUE(IsWindowVisible(TlGetDialogWindow()));
  DocClearModified();
  App().OnFileNew();
  Pump();
  EXPECT_TRUE(TlIsVisible()) << "after New";
}

// The time line's render button makes the movie as the frame's Render
// Movie does: with another view current (the top view, clicked last) it
// asks whether to render the main (camera) view, and on Yes the movie's
// frames are the camera view's at the output size.  The button used to
// render the current view without asking, at that pane's own size.
TEST_F(TimeLineRoadTest, TheRenderButtonAsksForTheMainViewAsRenderMovieDoes) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("line.avi");
  MakeOneFrameMoviesAt(path);
  ViewRenderBlock block;
  RsGetCurrentBlock(&block);
  block.word14 = 0;
  block.word112 = 0;
  block.startTime = block.endTime = 0.0f;
  block.rect[0] = block.rect[1] = 0;
  block.rect[2] = 120;
  block.rect[3] = 160;
  RsSetCurrentBlock(&block);

  Command(32901);
  HWND dialog = TlGetDialogWindow();
  ASSERT_NE(dialog, nullptr);
  // The top view is made current, as a click on it makes it.
  AppMainFrame->SetActiveView(AppMainFrame->GetViewPane(2));
  Pump();
  View3D* main = AppMainFrame->PaneView(1);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(EngGetViewList(), main);
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDYES);
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1013, BN_CLICKED), (LPARAM)GetDlgItem(dialog, 1013));
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(32847));
  EXPECT_EQ(EngGetViewList(), main);
  const testsupport::MovieRead movie = testsupport::ReadMovieFile(path);
  ASSERT_TRUE(movie.opened);
  EXPECT_EQ(movie.frames.size(), 1u);
  EXPECT_EQ(movie.format.biWidth, 160);
  EXPECT_EQ(std::abs(movie.format.biHeight), 120);
  gMovieHooks.runMovieFileDialog = nullptr;
}

}  // namespace
}  // namespace cmdtest
