// The program's own pictures as its start-up leaves them: the application
// icon as the About box's logo, and the kind icons in the corner of the
// new scene's top, front and right views.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "tests/support/surfacepixel.h"

namespace apptest {
namespace {

constexpr UINT kCmdAppAbout = 57664;
constexpr int kAboutIcon = 100;

class FaceTest : public AppTest {};

// What the About box showed: the icon control's icon and the colours of
// its client area.
struct AboutSeen {
  bool opened = false;
  HICON icon = nullptr;
  int width = 0, height = 0;
  std::set<COLORREF> colours;
  int navy = 0;  // pixels of the logo's tile
};

TEST_F(FaceTest, TheAboutBoxShowsTheLogo) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  AboutSeen seen;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* s = static_cast<AboutSeen*>(context);
        HWND dialog = ::GetActiveWindow();
        HWND control = dialog ? ::GetDlgItem(dialog, kAboutIcon) : nullptr;
        if (!control || s->opened) return FALSE;
        s->opened = true;
        s->icon = reinterpret_cast<HICON>(::SendMessageA(control, STM_GETICON, 0, 0));
        ::UpdateWindow(dialog);
        RECT r{};
        ::GetClientRect(control, &r);
        s->width = r.right;
        s->height = r.bottom;
        for (int y = 0; y < r.bottom; ++y)
          for (int x = 0; x < r.right; ++x) {
            const COLORREF c = testsupport::ClientPixel(control, x, y);
            s->colours.insert(c);
            s->navy += c == RGB(0, 0, 128);
          }
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
      },
      &seen);
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, kCmdAppAbout, 0);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(seen.opened) << "the About box";
  EXPECT_NE(seen.icon, nullptr);
  // The 32-pixel logo: mostly its navy tile, in several colours.
  EXPECT_GE(seen.width, 32);
  EXPECT_GE(seen.height, 32);
  EXPECT_GT(seen.navy, 32 * 32 / 3);
  EXPECT_GE(seen.colours.size(), 5u);
  Stop(app);
}

// The square a view keeps for its kind icon (15 pixels, 2 right of and
// above the bottom-left corner), read from its window.
std::vector<COLORREF> KindSquare(HWND window) {
  RECT r{};
  ::GetClientRect(window, &r);
  std::vector<COLORREF> out;
  for (int y = r.bottom - 17; y < r.bottom - 2; ++y)
    for (int x = 2; x < 17; ++x) out.push_back(testsupport::ClientPixel(window, x, y));
  return out;
}

TEST_F(FaceTest, TheAxisViewsShowTheirKindIcons) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  std::vector<std::vector<COLORREF>> icons;
  for (int position = 1; position <= 4; ++position) {
    SCOPED_TRACE(position);
    HWND pane = VwPaneWindow(position);
    ASSERT_NE(pane, nullptr);
    ::UpdateWindow(pane);
    const View3D* view = VwPaneView(position);
    ASSERT_NE(view, nullptr);
    const std::vector<COLORREF> square = KindSquare(pane);
    int cyan = 0, black = 0;
    for (COLORREF c : square) {
      cyan += c == RGB(0, 255, 255);
      black += c == RGB(0, 0, 0);
    }
    if (view->kind >= 1 && view->kind <= 3) {
      // The cube's outline and its coloured face.
      EXPECT_GT(cyan, 12) << "kind " << view->kind;
      EXPECT_GT(black, 20) << "kind " << view->kind;
      for (const std::vector<COLORREF>& other : icons) EXPECT_NE(square, other);
      icons.push_back(square);
    } else {
      EXPECT_EQ(cyan, 0) << "kind " << view->kind;
    }
  }
  EXPECT_EQ(icons.size(), 3u);
  Stop(app);
}

}  // namespace
}  // namespace apptest
