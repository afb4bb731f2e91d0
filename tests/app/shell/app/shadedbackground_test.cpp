// The background colour of a smooth-shaded camera view, as a user changes
// it: the program started, File > New, a text made with Object > New Text,
// the camera view set to View > Smooth and drawn, then the scene's
// background made coloured and the views redrawn (View > Redraw, as the
// environment dialog's OK redraws them).  The whole view takes the new
// colour.  The first drawing, on a black background, shades only the
// objects' area of the view's own offscreen; it left that area as the
// offscreen's clip, so the next drawing's copy into the offscreen kept the
// old background everywhere else.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "appfixture.h"
#include "platform/gdi/surface.h"
#include "render/env.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/document.h"

namespace apptest {
namespace {

constexpr UINT kCmdViewSmooth = 32786;
constexpr UINT kCmdViewRedraw = 32790;

class ShadedBackgroundTest : public AppTest {
 protected:
  void RunIdle(CVexaApp& app) {
    Pump();
    for (LONG i = 0; i < 16; ++i) app.OnIdle(i);
    Pump();
  }
  void Command(UINT id) {
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  }
};

// The colour of a pixel of the view's window, view coordinates (0xRRGGBB).
bool WindowPixel(View3D* view, int x, int y, uint32_t* out) {
  HWND pane = view && view->port ? view->port->window : nullptr;
  if (!pane) return false;
  GdiSurface surface{};
  POINT origin{0, 0};
  if (!UserGetWindowSurface(pane, &surface, &origin) || !surface.pixels) return false;
  RECT outer{};
  GetWindowRect(pane, &outer);
  POINT client{0, 0};
  ClientToScreen(pane, &client);
  origin.x += client.x - outer.left;
  origin.y += client.y - outer.top;
  *out = surface.pixels[size_t(origin.y + y) * size_t(surface.stride / 4) + size_t(origin.x + x)] & 0xFFFFFF;
  return true;
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) return false;
  return true;
}

TEST_F(ShadedBackgroundTest, ANewBackgroundColourFillsTheWholeSmoothCameraView) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  ASSERT_NE(DocGetCurrent(), nullptr);
  NewTextByDialog("KINRA");
  View3D* camera = VwPaneView(1);
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->kind, kViewKindCamera);
  Command(kCmdViewSmooth);
  ASSERT_EQ(EngViewDrawMode(camera), 4);
  RunIdle(app);

  RECT draw{};
  VwGetDrawRect(camera, &draw);
  MacRect frame{};
  ASSERT_TRUE(RndCameraViewFrame(camera->rect, camera->kind, &frame));
  // Away from the text (in the middle of the output frame): a corner of the
  // view and a place inside the output frame near its corner.
  const POINT places[] = {{draw.left + 4, draw.top + 4}, {frame.left + 4, frame.top + 4}};
  for (const POINT& p : places) {
    uint32_t before = 0;
    ASSERT_TRUE(WindowPixel(camera, p.x, p.y, &before));
    EXPECT_TRUE(Near(before, 0x000000)) << std::hex << before << " at " << std::dec << p.x << "," << p.y;
  }

  EnvSettings env;
  EnvGetSettings(&env);
  env.background = {0.2f, 0.4f, 0.8f};
  EnvSetSettings(&env, 0);
  Command(kCmdViewRedraw);
  RunIdle(app);
  for (const POINT& p : places) {
    uint32_t after = 0;
    ASSERT_TRUE(WindowPixel(camera, p.x, p.y, &after));
    EXPECT_TRUE(Near(after, 0x3366CC)) << std::hex << after << " at " << std::dec << p.x << "," << p.y;
  }
  DocClearModified();
  Stop(app);
}

}  // namespace
}  // namespace apptest
