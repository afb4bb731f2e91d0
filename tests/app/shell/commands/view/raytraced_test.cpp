// The Ray Traced view kind on a started program's new scene: View > Ray
// Traced draws the camera view by tracing its pixels from the eye of the
// scene's camera, which sits inside that camera's own shape.  The camera is
// not seen: an empty scene traces to its black background, and a cube
// before the camera is drawn on it.  A backdrop picture lies where the
// Smooth view puts it, centred on the view under its title strip too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/edit/vwframe.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/clipboard.h"
#include "mac/offdraw.h"
#include "mac/regions.h"
#include "render/bounds.h"
#include "render/env.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/picsurf.h"
#include "scene/stream.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

constexpr UINT kRayTracedCommand = 32940;
constexpr UINT kSmoothCommand = 32786;

std::string Le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back((char)(v >> (8 * i)));
  return s;
}
// A 24-bit BMP of one red colour.
std::string RedBmp(int w, int h) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string rows((size_t)stride * h, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[(size_t)y * stride + (size_t)x * 3 + 2] = (char)0xFF;
  const uint32_t size = (uint32_t)rows.size();
  return "BM" + Le(54 + size, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le((uint32_t)w, 4) + Le((uint32_t)h, 4) +
         Le(1, 2) + Le(24, 2) + Le(0, 4) + Le(size, 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4) + rows;
}

class RayTracedViewTest : public CommandTest {
 protected:
  // A cube of the default surface at the world's origin, before the new
  // scene's camera.
  static SceneObject* AddCube() {
    SceneObject* cube = EngNewObject(kObjCube);
    if (!cube) return nullptr;
    EngReinitPrimitive(cube);
    cube->surface = EngGetSurfaceList();
    EngAppendTopLevel(cube);
    EngUpdateAllMatrices();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
    return cube;
  }
  // The view drawn again whole: each run of the tracer gives the program
  // back to its messages, handled before the next run.
  int32_t RedrawWhole(View3D* v) {
    EngInvalidateView(v);
    int32_t status = 0;
    for (int run = 0; run < 100000 && status == 0 && v->invalid && !EmptyRgn(v->invalid); ++run) {
      status = VwRedrawView(v);
      Pump();
    }
    return status;
  }
  // The traced picture's pixels that are not black, and all of them.
  void Trace(View3D* v, long* lit, long* all) {
    ASSERT_EQ(RedrawWhole(v), 0);
    ASSERT_EQ(VwLastDrawFailed(), 0);
    ASSERT_EQ(EngViewDrawMode(v), 6);
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(TbGetPortPixels(v->offscreen[0]));
    const int32_t row = TbGetPortRowLongs(v->offscreen[0]);
    *lit = *all = 0;
    for (int y = 0; y < v->rect.bottom - v->rect.top; ++y)
      for (int x = 0; x < v->rect.right - v->rect.left - 1; ++x) {
        ++*all;
        if (bits[size_t(y) * size_t(row) + size_t(x)] & 0xFFFFFF) ++*lit;
      }
  }
  // The box of the red pixels of the view's drawn picture (left, top,
  // right, bottom; right and bottom past the last), the traced picture's
  // last column left out.
  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  // The red box of the view drawn Smooth.
  Box SmoothRedBox(View3D* v) {
    Command(kSmoothCommand);
    EXPECT_EQ(RedrawWhole(v), 0);
    return RedBox(v);
  }
  static Box RedBox(View3D* v) {
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(TbGetPortPixels(v->offscreen[0]));
    const int32_t row = TbGetPortRowLongs(v->offscreen[0]);
    Box b;
    for (int y = 0; y < v->rect.bottom - v->rect.top; ++y)
      for (int x = 0; x < v->rect.right - v->rect.left - 1; ++x) {
        const uint32_t p = bits[size_t(y) * size_t(row) + size_t(x)];
        if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 50 && (p & 0xFF) < 50) {
          b.left = std::min(b.left, x);
          b.top = std::min(b.top, y);
          b.right = std::max(b.right, x + 1);
          b.bottom = std::max(b.bottom, y + 1);
        }
      }
    return b;
  }
};

TEST_F(RayTracedViewTest, TheCameraViewShowsTheSceneButNotItsCamera) {
  View3D* v = AppMainFrame->PaneView(1);
  ASSERT_NE(v, nullptr);
  bool camera = false;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) camera |= o->type == kObjCamera;
  ASSERT_TRUE(camera) << "a new scene holds the camera the view looks through";
  Command(kRayTracedCommand);
  long lit = 0, all = 0;
  Trace(v, &lit, &all);
  ASSERT_GT(all, 10000);
  EXPECT_EQ(lit, 0) << "an empty scene traces to its background";

  ASSERT_NE(AddCube(), nullptr);
  Trace(v, &lit, &all);
  EXPECT_GT(lit, 200) << "the cube before the camera";
  EXPECT_LT(lit, all / 2) << "with the background around it";
}

TEST_F(RayTracedViewTest, TheBackdropPictureLiesWhereTheSmoothViewPutsIt) {
  View3D* v = AppMainFrame->PaneView(1);
  ASSERT_NE(v, nullptr);
  RECT draw;
  VwGetDrawRect(v, &draw);
  ASSERT_GT(draw.top, v->rect.top) << "the view's title strip is shown";
  // The backdrop page's Apply: the chosen file remembered, then inserted.
  testsupport::ScratchDir dir;
  const std::string path = dir.path() + "/red.bmp";
  testsupport::WriteFileBytes(path, RedBmp(60, 40));
  ScnSetBackdropPath(path.c_str());
  LibSetPictureNameHint("No File Name");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  LibSetPictureNameHint(nullptr);
  ASSERT_NE(EnvGetBackdropPicture(), nullptr);

  const Box smooth = SmoothRedBox(v);
  EXPECT_EQ(smooth.right - smooth.left, 60);
  EXPECT_EQ(smooth.bottom - smooth.top, 40);

  Command(kRayTracedCommand);
  long lit = 0, all = 0;
  Trace(v, &lit, &all);
  const Box traced = RedBox(v);
  EXPECT_EQ(traced.left, smooth.left);
  EXPECT_EQ(traced.top, smooth.top);
  EXPECT_EQ(traced.right, smooth.right);
  EXPECT_EQ(traced.bottom, smooth.bottom);
  ScnSetBackdropPath(nullptr);
  EnvSetBackdrop(nullptr);
}

// What the camera view's window shows while it is being traced: its
// pixels, caught at the first showing of the picture past the row given,
// and the row the trace had reached then.
struct MidTrace {
  View3D* view = nullptr;
  int width = 0, height = 0;
  int from = 0;
  int row = -1;
  std::vector<uint32_t> shown;
  void (*former)(float) = nullptr;
  bool repaint = false;  // the window repainted at the first showing
};
MidTrace gMid;

// The tracer reports its progress right after each showing of its picture.
void CatchMidTrace(float fraction) {
  if (gMid.former) gMid.former(fraction);
  if (gMid.repaint) {
    // As a repaint between the tracer's runs does it (the window's clip is
    // the content's again); the message waiting ends the run.
    gMid.repaint = false;
    VwRedrawWindowView(gMid.view);
    PostMessageA(AppMainFrame->PaneWindow(1), WM_NULL, 0, 0);
  }
  const int row = (int)(fraction * (float)gMid.view->rect.bottom + 0.5f);
  if (gMid.row >= 0 || row < gMid.from) return;
  gMid.row = row;
  gMid.shown = testsupport::ClientPixels(AppMainFrame->PaneWindow(1), gMid.width, gMid.height);
}

// A traced redraw keeps the output frame and the title strip drawn over
// the picture while it is shown row by row, also after the window was
// repainted part way, and shows the rows where the finished picture has
// them, as the other drawing modes do (the shown picture covered the frame
// and was squeezed into the rows below the strip until the trace ended).
TEST_F(RayTracedViewTest, TheOutputFrameStaysOverThePictureWhileItIsTraced) {
  View3D* v = AppMainFrame->PaneView(1);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->kind, kViewKindCamera);
  // A blue background: every traced pixel differs from the frame's lines.
  struct Background {
    EnvSettings kept;
    Background() {
      EnvGetSettings(&kept);
      EnvSettings blue = kept;
      blue.background = {0.0f, 0.0f, 1.0f};
      EnvSetSettings(&blue, 0);
    }
    ~Background() { EnvSetSettings(&kept, 0); }
  } background;
  // A cube before the camera: the rows' picture is not one colour.
  ASSERT_NE(AddCube(), nullptr);
  Command(kRayTracedCommand);
  MacRect frame;
  ASSERT_TRUE(RndCameraViewFrame(v->rect, v->kind, &frame));
  RECT draw;
  VwGetDrawRect(v, &draw);
  ASSERT_GT(draw.top, 0) << "the view's title strip is shown";
  const RECT& port = v->port->portRect;
  for (const bool repaint : {false, true}) {
    SCOPED_TRACE(repaint ? "repainted part way" : "drawn in one go");
    gMid = MidTrace{};
    gMid.view = v;
    gMid.width = port.right - port.left;
    gMid.height = port.bottom - port.top;
    // Caught past the middle of the frame, where the cube is.
    gMid.from = (frame.top + frame.bottom) / 2 + 10;
    gMid.repaint = repaint;
    gMid.former = gRndRayHooks.renderProgress;
    gRndRayHooks.renderProgress = CatchMidTrace;
    const int32_t status = RedrawWhole(v);
    gRndRayHooks.renderProgress = gMid.former;
    ASSERT_EQ(status, 0);
    ASSERT_EQ(EngViewDrawMode(v), 6);
    ASSERT_FALSE(gMid.repaint) << "the trace showed its picture before the frame";
    ASSERT_GE(gMid.row, gMid.from) << "the trace showed its picture part way";
    ASSERT_LT(gMid.row, frame.bottom);
    const std::vector<uint32_t> done =
        testsupport::ClientPixels(AppMainFrame->PaneWindow(1), gMid.width, gMid.height);
    ASSERT_EQ(done.size(), gMid.shown.size());
    // The rows traced by then are final: the window showed them as it shows
    // them at the end, with the frame's lines and the strip.
    struct Part {
      const char* name;
      int left, top, right, bottom;
    };
    const Part parts[] = {
        {"title strip", 0, 0, gMid.width, draw.top},
        {"frame's top line", frame.left, frame.top, frame.right + 1, frame.top + 1},
        {"frame's sides", frame.left, frame.top, frame.left + 1, gMid.row},
        {"frame's right side and shadow", frame.right - 1, frame.top, frame.right + 1, gMid.row},
        {"traced rows inside the frame", frame.left + 1, frame.top + 1, frame.right - 1, gMid.row},
    };
    for (const Part& part : parts) {
      int differ = 0;
      for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) {
          const size_t i = (size_t)y * (size_t)gMid.width + (size_t)x;
          if (gMid.shown[i] != done[i]) ++differ;
        }
      EXPECT_EQ(differ, 0) << part.name;
    }
  }
}

// Edit > Paste with a picture another program copied (the clipboard holds
// a DIB but not this program's own copy): the picture is kept as a file and
// becomes the backdrop, as a dropped picture file does (Paste gave the
// object copied here before, or nothing).  Once the program copies again,
// Paste gives its object.
TEST_F(RayTracedViewTest, APictureCopiedElsewhereIsPastedAsTheBackdrop) {
  View3D* v = AppMainFrame->PaneView(1);
  ASSERT_NE(v, nullptr);
  SceneObject* box = EngNewObject(kObjCube);
  ASSERT_NE(box, nullptr);
  EngReinitPrimitive(box);
  EngAppendTopLevel(box);
  EngClearSelection();
  EngSelectObject(box);
  Command(57634);  // the program's own copy of the box
  auto objects = [] {
    int n = 0;
    for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) ++n;
    return n;
  };
  const int before = objects();
  // Another program's copy: a 60 x 40 red picture, nothing else.
  const std::string bmp = RedBmp(60, 40);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
  std::memcpy(GlobalLock(dib), bmp.data() + 14, bmp.size() - 14);
  GlobalUnlock(dib);
  ASSERT_NE(SetClipboardData(CF_DIB, dib), nullptr);
  CloseClipboard();
  EXPECT_EQ(Update(57637).enabled, 1);
  Command(57637);
  EXPECT_EQ(objects(), before) << "the copied box was pasted instead of the picture";
  const char* kept = ScnGetBackdropPath();
  ASSERT_NE(kept, nullptr);
  const std::string path = kept;
  EXPECT_NE(path.find("Pasted Picture.bmp"), std::string::npos) << path;
  EXPECT_EQ(testsupport::ReadFileBytes(path), bmp);
  ASSERT_NE(EnvGetBackdropPicture(), nullptr);
  const Box shown = SmoothRedBox(v);
  EXPECT_EQ(shown.right - shown.left, 60);
  EXPECT_EQ(shown.bottom - shown.top, 40);
  // The program copies again: Paste gives its object.
  EngClearSelection();
  EngSelectObject(box);
  Command(57634);
  Command(57637);
  EXPECT_EQ(objects(), before + 1);
  ScnSetBackdropPath(nullptr);
  EnvSetBackdrop(nullptr);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace cmdtest
