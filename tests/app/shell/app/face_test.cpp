// The program's own pictures as its start-up leaves them: the application
// icon as the About box's logo, and the kind icons in the corner of the
// new scene's top, front and right views, and the views' title strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/edit/vwframe.h"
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

// The four views of a new scene carry their titles in strips as tall as
// the title's text: the strip is in the caption colour of an active or an
// inactive view, the title is drawn in it in the caption text colour on the
// strip's colour, and nothing of it (no box of another colour) reaches
// below the strip into the scene.
TEST_F(FaceTest, TheViewsTitlesLieInsideStripsAsTallAsTheirText) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  const int strip = VwStripHeight();
  int activeStrips = 0;
  for (int position = 1; position <= 4; ++position) {
    SCOPED_TRACE(position);
    HWND pane = VwPaneWindow(position);
    ASSERT_NE(pane, nullptr);
    ::UpdateWindow(pane);
    RECT client{};
    ::GetClientRect(pane, &client);
    const COLORREF back = testsupport::ClientPixel(pane, 1, 1);
    const bool active = back == ::GetSysColor(COLOR_ACTIVECAPTION);
    activeStrips += active;
    ASSERT_TRUE(active || back == ::GetSysColor(COLOR_INACTIVECAPTION)) << std::hex << back;
    const COLORREF text = ::GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    // The rows of the strip that hold the title's pixels, in the middle
    // third where the centred title lies.
    int top = -1, bottom = -1, textPixels = 0, otherColours = 0;
    for (int y = 0; y <= strip; ++y)
      for (int x = client.right / 3; x < 2 * client.right / 3; ++x) {
        const COLORREF c = testsupport::ClientPixel(pane, x, y);
        if (c == back) continue;
        if (top < 0) top = y;
        bottom = y;
        textPixels += c == text;
        // The title's edges blend the two colours; anything else is a box
        // or a text of another colour.
        const auto between = [&](int shift) {
          const int a = (back >> shift) & 0xFF, b = (text >> shift) & 0xFF, v = (c >> shift) & 0xFF;
          return v >= std::min(a, b) && v <= std::max(a, b);
        };
        otherColours += !(between(0) && between(8) && between(16));
      }
    EXPECT_GT(textPixels, 10);
    EXPECT_EQ(otherColours, 0);
    // The title lies inside the strip, and its letters (without
    // descenders) take at least half of the strip's height.
    EXPECT_GE(top, 1);
    EXPECT_LE(bottom, strip - 1);
    EXPECT_GE(bottom - top + 1, strip / 2);
    for (int y = strip + 1; y < strip + 6; ++y)
      for (int x = client.right / 3; x < 2 * client.right / 3; ++x) {
        const COLORREF c = testsupport::ClientPixel(pane, x, y);
        ASSERT_TRUE(c != back && c != text && c != RGB(255, 255, 255)) << x << "," << y;
      }
  }
  EXPECT_EQ(activeStrips, 1);
  Stop(app);
}

}  // namespace
}  // namespace apptest
