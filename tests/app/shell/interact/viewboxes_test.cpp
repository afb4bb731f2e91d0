// The screen boxes the views keep of the scene's objects, in the running
// program: for a new scene, and after a drag moves the camera (which
// changes what the camera view sees), every view's stored boxes are the
// ones a fresh pass over the scene gives: a view's drawing skips the
// objects whose boxes miss the part it draws, and an edit invalidates the
// part the old boxes cover.  And the selection marks, the blink over the
// current view, invert the selected object's drawing whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/edit/viewhooks.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/regions.h"
#include "mac/toolpal.h"
#include "platform/user/headless.h"
#include "render/view.h"
#include "scene/document.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/app/shell/interact/dragscript.h"
#include "tests/support/surfacepixel.h"

namespace cmdtest {
namespace {

std::vector<POINT> gCameraMouse;
int32_t gCameraPolls = 0;

struct Boxes {
  const SceneObject* object;
  MacRect screen[kObjViewSlots];
  MacRect area[kObjViewSlots];
};

void Collect(SceneObject* o, std::vector<Boxes>* out) {
  for (; o; o = o->next) {
    Boxes b{o, {}, {}};
    std::memcpy(b.screen, o->screenRect, sizeof b.screen);
    std::memcpy(b.area, o->areaRect, sizeof b.area);
    out->push_back(b);
    Collect(o->firstChild, out);
  }
}

std::string Describe(const MacRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A pixel's brightness, 0..255 (0x00RRGGBB or 0xAARRGGBB).
int Brightness(uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return (r * 299 + g * 587 + b * 114) / 1000;
}

class ViewBoxesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    InstallDragScript();
  }
  void TearDown() override {
    gVwDragHooks = VwDragHooks{};
    CommandTest::TearDown();
  }
  // The pane showing a view of the kind and name asked for (a null name:
  // any), or 0.
  int32_t PaneOf(int16_t kind, const char* name) {
    for (int32_t p = 1; p <= 4; ++p) {
      View3D* v = AppMainFrame->PaneView(p);
      if (!v || v->kind != kind) continue;
      if (name && std::string((const char*)v->name + 1, v->name[0]) != name) continue;
      return p;
    }
    return 0;
  }
  // The camera as the Top view shows it (its faces seen edge-on), selected
  // there by a click of the move tool on it.
  struct SeenFromTheTop {
    int32_t pane = 0;
    View3D* top = nullptr;
    SceneObject* camera = nullptr;
    MacRect box{};  // its screen box in the Top view before the click
  };
  void SelectTheCameraInTheTopView(SeenFromTheTop* out) {
    out->pane = PaneOf(1, "Top");
    out->top = AppMainFrame->PaneView(out->pane);
    ASSERT_NE(out->top, nullptr);
    out->camera = AppMainFrame->PaneView(PaneOf(kViewKindCamera, nullptr))->camera;
    ASSERT_NE(out->camera, nullptr);
    Settle();
    out->box = out->camera->screenRect[out->top->slot];
    ASSERT_LT(out->box.left, out->box.right);
    TbSetMenusDirty();
    TbSetCurrentTool(0);
    gPath.clear();  // a click: no drag
    Press(AppMainFrame->PaneWindow(out->pane), (out->box.left + out->box.right) / 2,
          (out->box.top + out->box.bottom) / 2);
    ASSERT_EQ(EngGetSelected(1), out->camera);
    Settle();
  }
  // An extrusion made with its tool by a press at (x, y) of the camera
  // view's window given as shares of its width and height; it is selected.
  void MakeExtrusionInTheCameraView(double x, double y) {
    HWND cameraWindow = AppMainFrame->PaneWindow(PaneOf(kViewKindCamera, nullptr));
    RECT client{};
    ::GetClientRect(cameraWindow, &client);
    TbSetMenusDirty();
    TbSetCurrentTool(8);
    Press(cameraWindow, (int)(client.right * x), (int)(client.bottom * y));
  }
  // Messages and the idle tasks (which draw the out-of-date views, one a
  // call) until nothing is left to do.
  void Settle() {
    for (int round = 0; round < 12; ++round) {
      Pump();
      for (LONG i = 0; i < 16; ++i) App().OnIdle(i);
    }
    Pump();
  }
  void Press(HWND window, int x, int y) {
    gAt = 0;
    gPolls = 0;
    ::SendMessageA(window, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  }
  static std::vector<uint32_t> Pixels(View3D* v) {
    const RECT& r = v->port->portRect;
    return testsupport::ClientPixels(v->port->window, r.right - r.left, r.bottom - r.top);
  }
  // The pixels inside `r` that differ from the view's background (the
  // colour of its drawable rectangle's bottom right corner).
  static size_t LitInside(View3D* v, const MacRect& r) {
    const std::vector<uint32_t> p = Pixels(v);
    const RECT& pr = v->port->portRect;
    const int w = pr.right - pr.left, h = pr.bottom - pr.top;
    if (p.empty() || w <= 0 || h <= 0) return 0;
    const uint32_t background = p[size_t(h - 2) * size_t(w) + size_t(w - 2)];
    size_t lit = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, h); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, w); ++x)
        lit += p[size_t(y) * size_t(w) + size_t(x)] != background;
    return lit;
  }
  // Every shown view's window against the picture it gets when drawn again
  // whole (the selection marks hidden in both).
  void ExpectDrawnWhole(const char* after) {
    VwHideSelectionMarks();
    std::vector<std::vector<uint32_t>> shown;
    std::vector<View3D*> views;
    for (View3D* v = EngGetViewList(); v; v = v->next) {
      if (v->shown != 1 || !v->port) continue;
      views.push_back(v);
      shown.push_back(Pixels(v));
    }
    for (View3D* v : views) EngInvalidateView(v);
    Settle();
    VwHideSelectionMarks();
    for (size_t k = 0; k < views.size(); ++k) {
      const std::vector<uint32_t> whole = Pixels(views[k]);
      ASSERT_EQ(shown[k].size(), whole.size());
      size_t differ = 0;
      for (size_t i = 0; i < whole.size(); ++i) differ += shown[k][i] != whole[i];
      const std::string view((const char*)views[k]->name + 1, views[k]->name[0]);
      EXPECT_EQ(differ, 0u) << after << ": pixels of the view " << view << " differ from its whole drawing";
    }
  }
  // Every shown view's boxes against a fresh pass over the whole scene.
  static void ExpectBoxesFresh(const char* after) {
    std::vector<Boxes> stored;
    Collect(EngGetSceneRoot(), &stored);
    for (View3D* v = EngGetViewList(); v; v = v->next) EngRedrawObjectInView(v, EngGetSceneRoot());
    std::vector<Boxes> fresh;
    Collect(EngGetSceneRoot(), &fresh);
    ASSERT_EQ(stored.size(), fresh.size());
    for (View3D* v = EngGetViewList(); v; v = v->next) {
      if (v->shown != 1 || v->slot < 0 || v->slot >= kObjViewSlots) continue;
      const std::string view((const char*)v->name + 1, v->name[0]);
      for (size_t i = 0; i < stored.size(); ++i) {
        const std::string object((const char*)stored[i].object->name + 1, stored[i].object->name[0]);
        EXPECT_EQ(Describe(stored[i].screen[v->slot]), Describe(fresh[i].screen[v->slot]))
            << after << ": the screen box of " << object << " in the view " << view;
        EXPECT_EQ(Describe(stored[i].area[v->slot]), Describe(fresh[i].area[v->slot]))
            << after << ": the area box of " << object << " in the view " << view;
      }
    }
  }
};

// File > New: the views were open over the panes before the new scene was
// current.  The camera and the light of the new scene still take their
// boxes from it in every view, and every view draws them where they are:
// after the start-up's File New, and after a File New that replaces a
// scene with an object of its own.
TEST_F(ViewBoxesTest, ANewSceneShowsItsCameraAndLightInEveryView) {
  for (const char* after : {"File New", "File New over a scene with an extrusion"}) {
    SCOPED_TRACE(after);
    if (std::string(after) != "File New") {
      MakeExtrusionInTheCameraView(1.0 / 3, 1.0 / 3);
      ASSERT_NE(EngGetSelected(1), nullptr);
      Settle();
      DocClearModified();
      App().OnFileNew();
    }
    Settle();
    // The new scene holds only its camera and its light.
    for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) EXPECT_NE(o->type, kObjExtrude);
    ExpectBoxesFresh(after);
    VwHideSelectionMarks();
    int32_t seen = 0;
    for (View3D* v = EngGetViewList(); v; v = v->next) {
      if (v->shown != 1 || !v->port || v->slot < 0 || v->slot >= kObjViewSlots) continue;
      const std::string view((const char*)v->name + 1, v->name[0]);
      for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) {
        if (o == v->camera) continue;  // a camera view does not draw its own camera
        const MacRect& r = o->screenRect[v->slot];
        if (r.left >= r.right || r.top >= r.bottom) continue;
        ++seen;
        EXPECT_GT(LitInside(v, r), 0u) << std::string((const char*)o->name + 1, o->name[0])
                                       << " is not drawn in the view " << view;
      }
    }
    // The camera and the light in the Top, Right and Front views at least.
    EXPECT_GE(seen, 6);
    // The camera, by name, in each of the Top, Front and Right views.
    SceneObject* camera = AppMainFrame->PaneView(PaneOf(kViewKindCamera, nullptr))->camera;
    ASSERT_NE(camera, nullptr);
    for (const char* name : {"Top", "Front", "Right"}) {
      View3D* v = nullptr;
      for (int16_t kind = 1; kind <= 3 && !v; ++kind)
        if (const int32_t pane = PaneOf(kind, name)) v = AppMainFrame->PaneView(pane);
      ASSERT_NE(v, nullptr) << name;
      ASSERT_GE(v->slot, 0) << name;
      const MacRect& r = camera->screenRect[v->slot];
      ASSERT_LT(r.left, r.right) << "the camera has no box in the view " << name;
      EXPECT_GT(LitInside(v, r), 0u) << "the camera is not drawn in the view " << name;
    }
  }
}

// The move tool drags the camera sideways in the Top view: its boxes in
// every view, and every other object's boxes in the camera view (whose
// camera it is), are those of the scene after the drag, and each view shows
// the same picture as when it is drawn again whole.
TEST_F(ViewBoxesTest, AMoveDragOfTheCameraKeepsEveryViewsBoxes) {
  // An object in the middle of the camera view, made with the extrusion
  // tool.
  MakeExtrusionInTheCameraView(0.5, 0.5);
  ASSERT_NE(EngGetSelected(1), nullptr);
  ASSERT_EQ(EngGetSelected(1)->type, kObjExtrude);
  const int32_t pane = PaneOf(1, "Top");
  View3D* top = AppMainFrame->PaneView(pane);
  ASSERT_NE(top, nullptr);
  SceneObject* camera = AppMainFrame->PaneView(PaneOf(kViewKindCamera, nullptr))->camera;
  ASSERT_NE(camera, nullptr);
  const MacRect r = camera->screenRect[top->slot];
  ASSERT_LT(r.left, r.right);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const Vec3 before = camera->transform.position;
  Settle();
  TbSetMenusDirty();
  TbSetCurrentTool(0);
  gPath = {{cx + 10, cy}, {cx + 24, cy}, {cx + 24, cy}};
  Press(AppMainFrame->PaneWindow(pane), cx, cy);
  ASSERT_NE(camera->transform.position.x, before.x) << "the drag did not move the camera";
  Settle();
  ExpectDrawnWhole("the move drag");
  ExpectBoxesFresh("the move drag");
}

// The camera tool in the camera view moves the camera (and its camera
// object): the object's boxes in the other views follow it, and the other
// objects' boxes in the camera view are those of the new camera.
TEST_F(ViewBoxesTest, ACameraToolDragKeepsEveryViewsBoxes) {
  const int32_t pane = PaneOf(kViewKindCamera, nullptr);
  View3D* cameraView = AppMainFrame->PaneView(pane);
  ASSERT_NE(cameraView, nullptr);
  ASSERT_NE(cameraView->camera, nullptr);
  HWND window = AppMainFrame->PaneWindow(pane);
  RECT client{};
  ::GetClientRect(window, &client);
  const int cx = client.right / 2, cy = client.bottom / 2;
  POINT screen{cx, cy};
  ::ClientToScreen(window, &screen);
  gCameraMouse = {{screen.x, screen.y}, {screen.x + 3, screen.y}, {screen.x + 3, screen.y},
                  {screen.x + 40, screen.y}, {screen.x + 40, screen.y}};
  gCameraPolls = 5;
  gVwCameraHooks.buttonDown = [] { return gCameraPolls-- > 0 ? 1 : 0; };
  gVwCameraHooks.mousePosition = [](int32_t* h, int32_t* v) {
    *h = gCameraMouse.front().x;
    *v = gCameraMouse.front().y;
    if (gCameraMouse.size() > 1) gCameraMouse.erase(gCameraMouse.begin());
  };
  gVwCameraHooks.setMousePosition = [](int32_t, int32_t) {};
  const Vec3 before = cameraView->camera->transform.position;
  Settle();
  TbSetMenusDirty();
  TbSetCurrentTool(10);
  Press(window, cx, cy);
  gVwCameraHooks.buttonDown = nullptr;
  gVwCameraHooks.mousePosition = nullptr;
  gVwCameraHooks.setMousePosition = nullptr;
  ASSERT_NE(std::memcmp(&cameraView->camera->transform.position, &before, sizeof before), 0)
      << "the camera tool did not move the camera";
  Settle();
  ExpectDrawnWhole("the camera tool drag");
  ExpectBoxesFresh("the camera tool drag");
}

// A camera seen from the top shows faces edge-on: edges of its top and its
// bottom lie on one another.  Selected with the move tool in the Top view,
// its marks in their on phase still invert every pixel of its drawing once
// (two inverting lines over the same pixels would leave them as they were,
// the camera drawn in pieces), and the off phase gives the drawing back.
TEST_F(ViewBoxesTest, TheMarksOfACameraSeenEdgeOnInvertItsWholeDrawing) {
  SeenFromTheTop seen;
  ASSERT_NO_FATAL_FAILURE(SelectTheCameraInTheTopView(&seen));
  View3D* top = seen.top;
  const MacRect r = seen.box;
  ASSERT_EQ(VwMarksWindow(), top->port) << "the marks are not in the Top view";
  VwHideSelectionMarks();
  const std::vector<uint32_t> off = Pixels(top);
  ASSERT_EQ(VwToggleSelectionMarks(), 1);
  const std::vector<uint32_t> on = Pixels(top);
  ASSERT_EQ(on.size(), off.size());
  const RECT& pr = top->port->portRect;
  const int w = pr.right - pr.left, h = pr.bottom - pr.top;
  const uint32_t background = off[size_t(h - 2) * size_t(w) + size_t(w - 2)];
  size_t drawn = 0, kept = 0;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, h); ++y)
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, w); ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (off[i] == background) continue;
      ++drawn;
      kept += on[i] == off[i];
    }
  ASSERT_GT(drawn, 0u) << "the camera is not drawn in the Top view";
  EXPECT_EQ(kept, 0u) << "of " << drawn << " pixels of the camera's drawing, the marks left these as they were";
  // The white camera stays seen in the on phase: each pixel of its drawing
  // changes by half the brightness range or more, and beside each there is
  // a marked pixel that stands off from the black background as much (a
  // white edge inverted into black alone would vanish into it).
  size_t faint = 0, lost = 0;
  for (int y = std::max<int>(r.top, 1); y < std::min<int>(r.bottom, h - 1); ++y)
    for (int x = std::max<int>(r.left, 1); x < std::min<int>(r.right, w - 1); ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (off[i] == background) continue;
      faint += std::abs(Brightness(on[i]) - Brightness(off[i])) < 128;
      bool seen = false;
      for (int dy = -1; dy <= 1 && !seen; ++dy)
        for (int dx = -1; dx <= 1 && !seen; ++dx)
          seen = std::abs(Brightness(on[i + size_t(dy * w + dx)]) - Brightness(background)) >= 128;
      lost += !seen;
    }
  EXPECT_EQ(faint, 0u) << "of " << drawn << " pixels, the marks changed these by less than half the range";
  EXPECT_EQ(lost, 0u) << "of " << drawn << " pixels, these have no marked pixel beside them that stands off from "
                      << "the background";
  EXPECT_EQ(VwToggleSelectionMarks(), 0);
  EXPECT_EQ(Pixels(top), off);
  // Drawn again after the view is, the marks are made for what the window
  // shows then, and their off phase still gives every pixel back.
  VwHideSelectionMarks();
  EngInvalidateView(top);
  Settle();
  VwHideSelectionMarks();
  const std::vector<uint32_t> redrawn = Pixels(top);
  ASSERT_EQ(VwToggleSelectionMarks(), 1);
  EXPECT_NE(Pixels(top), redrawn);
  EXPECT_EQ(VwToggleSelectionMarks(), 0);
  EXPECT_EQ(Pixels(top), redrawn);
  // The view drawn again while the marks show (an idle redraw after an
  // edit): the redraw takes the marks off first, so the blink stays in
  // step and clearing the selection leaves no marks behind on the window.
  ASSERT_EQ(VwToggleSelectionMarks(), 1);
  EngInvalidateView(top);
  ASSERT_EQ(VwRedrawView(top), 0);
  EXPECT_EQ(VwMarksShown(), 0);
  EXPECT_EQ(Pixels(top), redrawn);
  ASSERT_EQ(VwToggleSelectionMarks(), 1);
  EngClearSelection();
  VwUpdateSelectionMarks();
  EXPECT_EQ(Pixels(top), redrawn);
}

// A drag of the camera seen edge-on in the Top view: the outline the drag
// shows at each step covers every pixel the camera is drawn with at the
// place the drag leaves it (two inverting lines over the same pixels used
// to cancel, so the outline came in pieces), and once the button is up the
// outline is gone and the view shows the camera drawn there.
TEST_F(ViewBoxesTest, TheDragOutlineOfACameraSeenEdgeOnShowsEveryEdge) {
  SeenFromTheTop seen;
  ASSERT_NO_FATAL_FAILURE(SelectTheCameraInTheTopView(&seen));
  View3D* top = seen.top;
  SceneObject* camera = seen.camera;
  const MacRect r = seen.box;
  const int32_t pane = seen.pane;
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int shift = (r.right - r.left) + 12;  // clear of the camera's old place
  VwHideSelectionMarks();
  const std::vector<uint32_t> before = Pixels(top);

  // The drag, with the Top view's pixels taken when the button goes up:
  // the outline of the last step is shown then.
  static std::vector<uint32_t> during;
  static View3D* watched;
  during.clear();
  watched = top;
  gVwDragHooks.stillDown = [] {
    if (gPolls++ > 0) ++gAt;
    const bool down = gAt < gPath.size();
    if (!down && during.empty()) during = Pixels(watched);
    return down ? 1 : 0;
  };
  gPath = {{cx + shift / 4, cy}, {cx + shift / 2, cy}, {cx + shift, cy}, {cx + shift, cy}};
  Press(AppMainFrame->PaneWindow(pane), cx, cy);
  InstallDragScript();
  ASSERT_FALSE(during.empty());
  Settle();
  VwHideSelectionMarks();
  const std::vector<uint32_t> after = Pixels(top);
  const MacRect moved = camera->screenRect[top->slot];
  ASSERT_GT(moved.left, r.right) << "the camera did not move clear of its old place";
  ASSERT_EQ(during.size(), after.size());
  const RECT& pr = top->port->portRect;
  const int w = pr.right - pr.left, h = pr.bottom - pr.top;
  const uint32_t background = after[size_t(h - 2) * size_t(w) + size_t(w - 2)];
  size_t drawn = 0, missing = 0;
  for (int y = std::max<int>(moved.top, 0); y < std::min<int>(moved.bottom, h); ++y)
    for (int x = std::max<int>(moved.left, 0); x < std::min<int>(moved.right, w); ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (after[i] == background || before[i] != background) continue;
      ++drawn;
      missing += during[i] == background;
    }
  ASSERT_GT(drawn, 0u) << "the moved camera is not drawn in the Top view";
  EXPECT_EQ(missing, 0u) << "of " << drawn << " pixels of the camera's drawing, the drag's outline missed these";
  // No outline is left behind: the view is as drawn afresh.
  ExpectDrawnWhole("the drag of the camera");
}

// The idle phase of the message loop as Run has it: OnIdle with a count
// from 0 until it answers FALSE, with no message between.  The views are
// drawn one an idle call; the phase must not end while one is out of date,
// or it stays so until some message comes (a drag's release redrawn in two
// of the four views, the others showing the object where it was).
TEST_F(ViewBoxesTest, OneIdlePhaseDrawsEveryOutOfDateView) {
  Settle();
  // F5: every view out of date at once.
  Command(32790);
  int32_t dirty = 0;
  for (View3D* v = EngGetViewList(); v; v = v->next) dirty += VwNeedsRedraw(v) && v->invalid && !EmptyRgn(v->invalid);
  ASSERT_GE(dirty, 3) << "F5 left fewer views to draw than the idle calls a phase had";
  MSG msg;
  ASSERT_FALSE(::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  LONG count = 0;
  while (count < 64 && App().OnIdle(count)) ++count;
  for (View3D* v = EngGetViewList(); v; v = v->next) {
    const std::string view((const char*)v->name + 1, v->name[0]);
    EXPECT_FALSE(VwNeedsRedraw(v) && v->invalid && !EmptyRgn(v->invalid))
        << "the view " << view << " is still out of date after the idle phase of " << count + 1 << " calls";
  }
}

}  // namespace
}  // namespace cmdtest
