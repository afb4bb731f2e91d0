// An edit in the running program on the desktop, as a user makes it: the
// program started on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one), File > New, the extrusion tool clicked on the tool bar, a
// click in the first view makes an object, a drag of it with the pointer
// moves it, Control+Z takes the move back.  The scene is saved (File > Save
// As) after the click, after the drag and after the Undo, and the three
// files are read back: the drag moved the new object to the right, the
// Undo put the scene back exactly as it was before the drag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kCmdExtrusionTool;
using desktop::kCmdSelectionTools;
using desktop::kLeftButton;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;
using xdrive::Image;

// How far the drag takes the pointer, in pixels to the right.
constexpr int kDragPixels = 24;

// What a saved scene says about the edit.
struct Saved {
  bool read = false;
  std::string error;
  int32_t objects = -1;
  int32_t extrusions = 0;
  ObjectTransform transform{};  // of the extruded object
  std::vector<uint8_t> stream;  // the scene stream of the file's SCNE chunk, after its header
};

void CountExtrusions(SceneObject* o, Saved* out) {
  for (; o; o = o->next) {
    if (o->type == kObjExtrude) {
      if (++out->extrusions == 1) out->transform = o->transform;
    }
    CountExtrusions(o->firstChild, out);
  }
}

Saved ReadSaved(const std::string& path) {
  Saved out;
  out.read = desktop::LookAtSavedScene(path, &out.error, [&](SceneDoc doc) {
    EngCountObjects((*doc)->sceneRoot, &out.objects);
    CountExtrusions((*doc)->sceneRoot, &out);
  });
  if (out.read) out.stream = desktop::SceneStream(path);
  return out;
}

// The mean column of the pixels of `image` that differ from `empty`: where
// the scene's objects are drawn across the view; -1 without any.
double MeanColumnOfChanges(const Image& image, const Image& empty) {
  if (image.width != empty.width || image.height != empty.height) return -1;
  double sum = 0;
  long count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const size_t i = size_t(y) * size_t(image.width) + size_t(x);
      if (image.pixels[i] == empty.pixels[i]) continue;
      sum += x;
      ++count;
    }
  return count ? sum / double(count) : -1;
}

struct EditRun : desktop::Road {
  Saved created, moved, undone;
  std::string viewName;
  Image emptyView, createdView, movedView;

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowNamed(x, program.pid(), title, &frame); }, kStartWait))
      return (void)Fail("the frame window");
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kCmdExtrusionTool, kCmdSelectionTools}, &buttons))
      return;
    viewName = views[1].name;
    const Rect view = views[1], tool = buttons[kCmdExtrusionTool], arrow = buttons[kCmdSelectionTools];
    auto grab = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };
    if (!MakeExtrusion(x, frame, view, tool, &emptyView)) return;
    // The new object drawn whole (its first pixels are not yet all of it).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the new object");
    if (!desktop::Settled([&](Image* out) { return grab(view, out); }, &createdView))
      return (void)Fail("a settled grab of the view with the new object");
    if (!SaveAndRead(x, bar, frame.id, "created.k3d", &created, ReadSaved)) return;

    // The move tool drags it by its middle: pressed, moved a few pixels at
    // a time, held, released.
    if (!desktop::ChooseTool(x, arrow, grab)) return (void)Fail("the selection tools' button after the click");
    x.MovePointer(view.centreX(), view.centreY());
    Pause(300);
    x.PointerButton(kLeftButton, true);
    Pause(300);
    for (int dx = 2; dx <= kDragPixels; dx += 2) {
      x.MovePointer(view.centreX() + dx, view.centreY());
      Pause(40);
    }
    Pause(500);
    x.PointerButton(kLeftButton, false);
    // The view drawn again for the release (under load its picture before
    // may still be there for a while).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the drag");
    // The view may be drawn again some time after the program has answered
    // (off the screen, then put on it whole), and the selected object
    // blinks meanwhile, so neither "the picture changed" nor "the picture
    // is still" says the drag has been drawn: the object is awaited away
    // from its place before the drag, then the picture taken still.  A view
    // never drawn again keeps the object where it was, which the checks
    // below then find.
    const double before = MeanColumnOfChanges(createdView, emptyView);
    xdrive::Driver::WaitFor(
        [&] {
          Image now;
          return grab(view, &now) && std::fabs(MeanColumnOfChanges(now, emptyView) - before) > 1.0;
        },
        kStepWait);
    if (!desktop::Settled([&](Image* out) { return grab(view, out); }, &movedView))
      return (void)Fail("a settled grab of the view after the drag");
    if (!SaveAndRead(x, bar, frame.id, "moved.k3d", &moved, ReadSaved)) return;

    if (!Undo(x, frame.id)) return;
    if (!SaveAndRead(x, bar, frame.id, "undone.k3d", &undone, ReadSaved)) return;
    Exit(x, program, bar, frame.id);
  }
};

#define EDIT_RUN(run) DESKTOP_ROAD(EditRun, run)

TEST(DesktopEdit, TheToolClickMakesOneExtrudedObject) {
  EDIT_RUN(run);
  ASSERT_TRUE(run->created.read) << run->created.error;
  EXPECT_EQ(run->created.extrusions, 1);
  EXPECT_GT(run->created.objects, 0);
}

// The drag moves the object with the pointer: in the view it is drawn
// about as far to the right as the pointer went, and in the scene its
// place changed (across the view's plane: its height stays).
TEST(DesktopEdit, TheDragMovesTheObjectWithThePointer) {
  EDIT_RUN(run);
  ASSERT_TRUE(run->created.read && run->moved.read) << run->created.error << run->moved.error;
  ASSERT_EQ(run->moved.extrusions, 1);
  EXPECT_EQ(run->moved.objects, run->created.objects);
  const ObjectTransform& before = run->created.transform;
  const ObjectTransform& after = run->moved.transform;
  EXPECT_NE(after.position.x, before.position.x);
  EXPECT_EQ(after.position.y, before.position.y);
  EXPECT_NE(run->moved.stream, run->created.stream);
  const double was = MeanColumnOfChanges(run->createdView, run->emptyView);
  const double now = MeanColumnOfChanges(run->movedView, run->emptyView);
  ASSERT_GE(was, 0);
  ASSERT_GE(now, 0);
  EXPECT_GT(now - was, kDragPixels / 2.0) << "in the view " << run->viewName;
  EXPECT_LT(now - was, kDragPixels * 2.0) << "in the view " << run->viewName;
}

TEST(DesktopEdit, UndoPutsTheSceneBackAsItWasBeforeTheDrag) {
  EDIT_RUN(run);
  ASSERT_TRUE(run->created.read && run->undone.read) << run->created.error << run->undone.error;
  EXPECT_EQ(run->undone.objects, run->created.objects);
  EXPECT_EQ(std::memcmp(&run->undone.transform, &run->created.transform, sizeof(ObjectTransform)), 0);
  EXPECT_EQ(run->undone.stream, run->created.stream);
}

TEST(DesktopEdit, TheProgramEndsWithStatusZero) {
  EDIT_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
