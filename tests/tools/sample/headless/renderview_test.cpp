// A render with no scene frame (the sample tool's, as from the command
// line): its frames are the camera view's whatever view heads the view
// list.  A saved scene's list starts with the view current when it was
// saved, often the top view; the render drew that one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/document.h"
#include "tests/support/moviereader.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewframe.h"
#include "tools/sample/sample.h"

namespace {

using testsupport::ScratchDir;

constexpr int kW = kSampleWidth, kH = kSampleHeight;
using Frame = std::vector<uint8_t>;

// The view's own drawing at time t, as the render command's frame step
// draws it, as a movie frame's rows.
Frame DrawAt(View3D* view, float t) {
  EXPECT_EQ(testsupport::DrawViewAt(view, t), 0);
  return testsupport::OffscreenMovieRows(view, kW, kH);
}

TEST(HeadlessRender, DrawsTheCameraViewWhenAnotherViewHeadsTheList) {
  ScratchDir dir, config;
  setenv("KINRA3D_CONFIG", config.path().c_str(), 1);
  SampleScene scene;
  ASSERT_EQ(SampleStart(&scene), 0) << SampleStepName(scene.failedStep);
  ASSERT_EQ(SampleBuildScene(&scene), 0) << SampleStepName(scene.failedStep);
  ASSERT_NE(scene.view, nullptr);

  // A top view of the scene at the head of the list, on a window of its
  // own, drawn as the camera view is.
  HWND window = CreateWindowExA(0, "Static", "Top", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  View3D* top = EngNewView(1, nullptr, window);
  ASSERT_NE(top, nullptr);
  top->flags = (top->flags & ~kViewDepthMask) | (24u << kViewDepthShift);
  top->slot = scene.view->slot + 1;
  top->shown = 1;
  MacRect r{0, 0, (int16_t)kH, (int16_t)kW};
  EngSetViewRect(top, &r);
  EngSetViewDrawMode(top, kSampleDrawMode);
  EngInitDisplaySettings(&top->display);
  top->display.projection = 1;
  top->display.origin = {0, 30, 0};
  top->display.angles = {-1.5707964f, 0, 0};
  top->display.windowSize = 40;
  View3D* list = EngGetViewList();
  ASSERT_EQ(list, scene.view);
  top->next = list;
  EngSetViewList(top);
  SceneDoc doc = DocGetCurrent();
  ASSERT_NE(doc, nullptr);
  (*doc)->views = top;

  const Frame ofTop = DrawAt(top, 0.0f);
  const Frame ofCamera = DrawAt(scene.view, 0.0f);
  ASSERT_NE(ofTop, ofCamera) << "the top view draws what the camera view does: the test tells nothing";

  ASSERT_EQ(SampleRenderMovie(&scene, dir.file("sample.avi")), 0) << SampleStepName(scene.failedStep);
  const testsupport::MovieRead movie = testsupport::ReadMovieFile(scene.moviePath);
  ASSERT_TRUE(movie.opened);
  ASSERT_FALSE(movie.frames.empty());
  EXPECT_EQ(movie.format.biWidth, kW);
  EXPECT_TRUE(movie.frames[0] == ofCamera) << "the first frame is not the camera view's drawing";
  EXPECT_FALSE(movie.frames[0] == ofTop) << "the first frame is the top view's drawing";
  // The list is as it was: the render made no view current.
  EXPECT_EQ(EngGetViewList(), top);

  EngSetViewList(scene.view);
  (*doc)->views = scene.view;
  top->next = nullptr;
  EngDisposeView(&top);
  DestroyWindow(window);
  SampleCloseScene(&scene);
  SampleStop(&scene);
}

}  // namespace
