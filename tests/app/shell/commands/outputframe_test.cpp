// The camera view's output frame on a started program: an object placed
// near the output's edge is drawn in the frame (its screen box and the
// view window's pixels) where the render of the output size (Render >
// Render, the movie read back) puts it in the picture, for an
// output that fits the view and for one the frame has to shrink to fit; and
// a press of the move tool where the view draws it picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/edit/objrebuild.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwmouse.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "cmdfixture.h"
#include "moviefix.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "engine/keys.h"
#include "engine/selection.h"
#include "mac/toolpal.h"
#include "platform/user/headless.h"
#include "platform/vfw/vfw.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/objedithooks.h"
#include "scene/renderout.h"
#include "scene/rendersetup.h"
#include "tests/app/shell/interact/dragscript.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/moviereader.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool Empty() const { return right < left; }
};

// The box of the picture's lit pixels (bottom-up rows of 24 or 32 bits).
Box LitBox(const testsupport::MovieRead& movie, size_t frame) {
  Box b;
  const BITMAPINFOHEADER& f = movie.format;
  const int w = f.biWidth, h = f.biHeight < 0 ? -f.biHeight : f.biHeight;
  const int bytes = f.biBitCount / 8;
  const size_t stride = ((size_t)w * bytes + 3) & ~(size_t)3;
  const std::vector<uint8_t>& px = movie.frames[frame];
  for (int row = 0; row < h; ++row) {
    const int y = f.biHeight < 0 ? row : h - 1 - row;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &px[(size_t)row * stride + (size_t)x * bytes];
      if (std::max({p[0], p[1], p[2]}) < 24) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

std::string gMoviePath;

class OutputFrameTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gMoviePath = dir_.file("frame.avi");
    MakeOneFrameMoviesAt(gMoviePath);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    gVwDragHooks = VwDragHooks{};
    CommandTest::TearDown();
  }
  // The output size of the render settings, as the render page sets it.
  static void SetOutputSize(int width, int height) {
    ViewRenderBlock block;
    RsGetCurrentBlock(&block);
    block.rect[0] = 0;
    block.rect[1] = 0;
    block.rect[2] = (int16_t)height;
    block.rect[3] = (int16_t)width;
    RsSetCurrentBlock(&block);
  }
  // An object of the type and scale given, put into the scene where a render of the
  // current output size has the point (x, y) of its picture (0..1 from the
  // left and the bottom): the camera window fitted to the output's shape,
  // as the render fits it.
  static SceneObject* ObjectAtOutputPoint(int16_t type, const View3D* view, int width, int height, float x, float y,
                                          float scale) {
    DisplaySettings saved;
    EngGetDisplaySettings(&saved);
    EngSetDisplaySettings(&view->display);
    CameraWindow lens;
    EngGetViewWindow(&lens);
    FRect out;
    FRectSet(&out, lens.left, lens.top, lens.right, lens.bottom);
    FRectFitAspect(&out, (float)height / (float)width);
    const float across = ((out.left + (out.right - out.left) * x) - lens.left) / (lens.right - lens.left);
    const float up = ((out.bottom + (out.top - out.bottom) * y) - lens.bottom) / (lens.top - lens.bottom);
    SceneObject* object = ObjCreateAtPoint(type, across, up);
    EngRestoreDisplaySettings(&saved);
    if (!object) return nullptr;
    ObjSetUniformScale(object, scale);
    if ((ObjRebuildMesh(object) & 0xFFFF) != 1 || !EngSetKeyNow(object) || !gObjEditHooks.insertObject ||
        gObjEditHooks.insertObject(object, nullptr, 0, 0) != 0) {
      EngDeleteObjectChain(object);
      return nullptr;
    }
    return object;
  }
  // The box of the pixels inside the frame (less its lines) that differ
  // between two pictures of the view's window `width` pixels wide.
  static Box ChangedInFrame(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width,
                            const MacRect& frame) {
    Box b;
    if (width <= 0 || before.size() != after.size()) return b;
    const int height = (int)(after.size() / (size_t)width);
    for (int y = std::max(frame.top + 1, 0); y < std::min(frame.bottom - 1, height); ++y) {
      for (int x = std::max(frame.left + 1, 0); x < std::min(frame.right - 1, width); ++x) {
        const size_t i = (size_t)y * (size_t)width + (size_t)x;
        if (before[i] == after[i]) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
    return b;
  }
  // A press of the move tool at (h, v) of the camera view's window, the
  // mouse then following `path` (none: a click).
  void PressWithMoveTool(int h, int v, std::vector<POINT> path = {}) {
    TbSetMenusDirty();
    TbSetCurrentTool(0);
    const POINT end = path.empty() ? POINT{h, v} : path.back();
    gPath = std::move(path);
    gAt = 0;
    gPolls = 0;
    ::SendMessageA(AppMainFrame->PaneWindow(1), WM_LBUTTONDOWN, 0, MAKELPARAM(h, v));
    ::SendMessageA(AppMainFrame->PaneWindow(1), WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    Pump();
    gPath.clear();
  }
  // The object taken out of the scene and freed.
  void Remove(SceneObject* object) {
    if (EngIsSelected(object)) EngClearSelection();
    EngUnlinkObject(object);
    EngDeleteObjectChain(object);
    Pump();
  }
  // The camera view made the current one, as a click on it makes it.
  View3D* CurrentCameraView() {
    AppMainFrame->SetActiveView(AppMainFrame->GetViewPane(2));
    AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
    Pump();
    View3D* view = VwPaneView(1);
    return view && EngGetViewList() == view && view->kind == kViewKindCamera ? view : nullptr;
  }
  testsupport::ScratchDir dir_;
};

TEST_F(OutputFrameTest, AnObjectAtTheOutputsEdgeSitsInTheFrameWhereTheRenderPutsIt) {
  // The render draws the current view.
  View3D* view = CurrentCameraView();
  ASSERT_NE(view, nullptr);
  const int paneW = view->rect.right - view->rect.left, paneH = view->rect.bottom - view->rect.top;
  ASSERT_GT(paneW, 100);
  ASSERT_GT(paneH, 100);
  struct Case {
    const char* name;
    int width, height;  // of the output
    float x, y;         // the cube's place across the output, 0..1 from the left and the bottom
  };
  // An output wider than the view's shape, one taller, and one bigger than
  // the view (its frame shrunk to fit).
  const Case cases[] = {
      {"wide", 200, 80, 0.9f, 0.5f},
      {"tall", 80, paneH - 20, 0.5f, 0.12f},
      {"bigger than the view", (paneW * 2) & ~3, paneH & ~3, 0.1f, 0.85f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOutputSize(c.width, c.height);
    const std::vector<uint32_t> empty = DrawnWhole(view);

    SceneObject* cube = ObjectAtOutputPoint(kObjCube, view, c.width, c.height, c.x, c.y, 0.15f);
    ASSERT_NE(cube, nullptr);
    Pump();

    MacRect frame;
    ASSERT_TRUE(RndCameraViewFrame(view->rect, view->kind, &frame));
    const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
    EXPECT_LE(frameW, paneW);
    EXPECT_LE(frameH, paneH);
    if (c.width <= paneW && c.height <= paneH) {
      EXPECT_EQ(frameW, c.width);
      EXPECT_EQ(frameH, c.height);
    }
    const MacRect seen = cube->screenRect[view->slot];
    ASSERT_LT(seen.left, seen.right);

    std::remove(gMoviePath.c_str());
    Command(32792);
    const testsupport::MovieRead movie = testsupport::ReadMovieFile(gMoviePath);
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(movie.frames.empty());
    ASSERT_EQ(movie.format.biWidth, c.width);
    const Box lit = LitBox(movie, 0);
    ASSERT_FALSE(lit.Empty());
    // The picture's box and the view's, in output pixels.
    const double sx = (double)c.width / frameW, sy = (double)c.height / frameH;
    const double tolerance = 2.0 * std::max(sx, sy);
    EXPECT_NEAR((seen.left - frame.left) * sx, lit.left, tolerance);
    EXPECT_NEAR((seen.right - frame.left) * sx, lit.right + 1, tolerance);
    EXPECT_NEAR((seen.top - frame.top) * sy, lit.top, tolerance);
    EXPECT_NEAR((seen.bottom - frame.top) * sy, lit.bottom + 1, tolerance);
    // And so are the pixels the view draws in the frame.
    const int portW = view->port->portRect.right - view->port->portRect.left;
    const Box drawn = ChangedInFrame(empty, DrawnWhole(view), portW, frame);
    ASSERT_FALSE(drawn.Empty());
    EXPECT_NEAR((drawn.left - frame.left) * sx, lit.left, tolerance);
    EXPECT_NEAR((drawn.right + 1 - frame.left) * sx, lit.right + 1, tolerance);
    EXPECT_NEAR((drawn.top - frame.top) * sy, lit.top, tolerance);
    EXPECT_NEAR((drawn.bottom + 1 - frame.top) * sy, lit.bottom + 1, tolerance);

    Remove(cube);
  }
}

// A creation tool's press makes the object where the pointer is in the
// camera view too, whose window reaches past the output frame and so is not
// square.
TEST_F(OutputFrameTest, AnObjectMadeAtAPointOfTheCameraViewIsDrawnThere) {
  View3D* view = VwPaneView(1);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->kind, kViewKindCamera);
  SetOutputSize(160, 120);
  MacRect frame;
  ASSERT_TRUE(RndCameraViewFrame(view->rect, view->kind, &frame));
  const RECT r = {view->rect.left, view->rect.top, view->rect.right, view->rect.bottom};
  struct Point {
    int h, v;
  };
  // Inside the frame near a corner, and outside it.
  const Point points[] = {{frame.right - 15, frame.top + 12}, {frame.left - 30, frame.bottom + 20}};
  for (const Point& at : points) {
    SCOPED_TRACE(at.h);
    float x = 0, y = 0;
    VwPointToUnitSquare(at.h, at.v, &r, &x, &y);
    VwMakeViewCurrent(view);
    SceneObject* cube = ObjCreateAtPoint(kObjCube, x, y);
    ASSERT_NE(cube, nullptr);
    ObjSetUniformScale(cube, 0.05f);
    ASSERT_EQ(ObjRebuildMesh(cube) & 0xFFFF, 1);
    ASSERT_TRUE(EngSetKeyNow(cube));
    ASSERT_EQ(gObjEditHooks.insertObject(cube, nullptr, 0, 0), 0);
    Pump();
    const MacRect seen = cube->screenRect[view->slot];
    ASSERT_LT(seen.left, seen.right);
    // The object is drawn under the pointer, not drawn towards the view's
    // centre (the spread at the creation depth is the view's perspective).
    EXPECT_NEAR((seen.left + seen.right) / 2.0, at.h, 2.0);
    EXPECT_NEAR((seen.top + seen.bottom) / 2.0, at.v, 2.0);
    Remove(cube);
  }
}

// The text tool's press in the framed camera view: the text typed in the
// dialog it opens is placed under the pointer, near the frame's corner and
// outside the frame.
TEST_F(OutputFrameTest, TheTextToolPlacesTheTextWhereTheFramedCameraViewWasPressed) {
  View3D* view = CurrentCameraView();
  ASSERT_NE(view, nullptr);
  SetOutputSize(200, 120);
  MacRect frame;
  ASSERT_TRUE(RndCameraViewFrame(view->rect, view->kind, &frame));
  struct Point {
    int h, v;
  };
  const Point points[] = {{frame.right - 20, frame.top + 25}, {frame.left - 25, frame.bottom + 20}};
  for (const Point& at : points) {
    SCOPED_TRACE(at.h);
    DialogScript script;
    script.Start({[&](HWND) { DialogScript::Type("Hi\n"); }});
    TbSetMenusDirty();
    TbSetCurrentTool(kToolText);
    gPath.clear();
    ::SendMessageA(AppMainFrame->PaneWindow(1), WM_LBUTTONDOWN, 0, MAKELPARAM(at.h, at.v));
    ::SendMessageA(AppMainFrame->PaneWindow(1), WM_LBUTTONUP, 0, MAKELPARAM(at.h, at.v));
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    SceneObject* text = EngGetSelected(1);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->type, kObjText);
    // The text's letters, drawn in the view, around the point pressed.
    Box drawn;
    for (SceneObject* letter = text; letter; letter = EngNextLinkedObject(letter)) {
      const MacRect& r = letter->screenRect[view->slot];
      if (r.left >= r.right) continue;
      drawn.left = std::min<int>(drawn.left, r.left);
      drawn.top = std::min<int>(drawn.top, r.top);
      drawn.right = std::max<int>(drawn.right, r.right);
      drawn.bottom = std::max<int>(drawn.bottom, r.bottom);
    }
    ASSERT_FALSE(drawn.Empty());
    EXPECT_NEAR((drawn.left + drawn.right) / 2.0, at.h, 3.0);
    EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0, at.v, 3.0);
    Remove(text);
  }
}

// The move tool in a camera view whose output frame sets its mapping.  Its
// press picks through rays cast from the pixels: a press where a small ball
// near the output's edge is drawn selects it, and one on the empty side of
// the view selects nothing (rays cast through the camera window fitted to
// the pane, not the framed window the view is drawn through, pass far from
// the ball).  Its drag moves the ball with the pointer: the ball's drawing
// ends where the pointer ends, when that press is what selects it.
TEST_F(OutputFrameTest, TheMoveToolPicksAndDragsAnObjectWhereTheFramedCameraViewDrawsIt) {
  View3D* view = CurrentCameraView();
  ASSERT_NE(view, nullptr);
  const int paneW = view->rect.right - view->rect.left, paneH = view->rect.bottom - view->rect.top;
  ASSERT_NE(AppMainFrame->PaneWindow(1), nullptr);
  InstallDragScript();
  struct Case {
    const char* name;
    int width, height;  // of the output
    float x, y;         // the ball's place across the output, 0..1 from the left and the bottom
    int dx, dy;         // the drag, in the view's pixels
  };
  const Case cases[] = {
      {"wide", 200, 80, 0.88f, 0.75f, -40, 25},
      {"square", 120, 120, 0.15f, 0.85f, 30, 20},
      {"small", 160, 100, 0.3f, 0.4f, 40, -25},
      {"bigger than the view", (paneW * 2) & ~3, paneH & ~3, 0.9f, 0.2f, -50, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOutputSize(c.width, c.height);
    SceneObject* ball = ObjectAtOutputPoint(kObjSphere, view, c.width, c.height, c.x, c.y, 0.1f);
    ASSERT_NE(ball, nullptr);
    Pump();
    const MacRect seen = ball->screenRect[view->slot];
    ASSERT_LT(seen.left, seen.right);
    const int x = (seen.left + seen.right) / 2, y = (seen.top + seen.bottom) / 2;
    // The point opposite the ball about the view's centre is empty.
    const int emptyX = view->rect.left + view->rect.right - x, emptyY = view->rect.top + view->rect.bottom - y;
    for (const bool onBall : {true, false, true, false}) {
      const int h = onBall ? x : emptyX, v = onBall ? y : emptyY;
      PressWithMoveTool(h, v);
      EXPECT_EQ(EngGetSelected(1), onBall ? ball : nullptr)
          << "a press at " << h << "," << v << ", the ball drawn in " << seen.left << "," << seen.top << "-"
          << seen.right << "," << seen.bottom;
    }
    // The drag's press selects the ball too, as a user's first drag does.
    PressWithMoveTool(x, y, {{x + c.dx / 3, y + c.dy / 3}, {x + c.dx, y + c.dy}, {x + c.dx, y + c.dy}});
    ASSERT_EQ(EngGetSelected(1), ball);
    const MacRect moved = ball->screenRect[view->slot];
    EXPECT_NEAR((moved.left + moved.right) / 2.0, (seen.left + seen.right) / 2.0 + c.dx, 2.0);
    EXPECT_NEAR((moved.top + moved.bottom) / 2.0, (seen.top + seen.bottom) / 2.0 + c.dy, 2.0);
    Remove(ball);
  }
}

}  // namespace
}  // namespace cmdtest
