// The views dialog in the running program on the desktop, as a user works
// it: the program started on the virtual X server (KINRA_TEST_DISPLAY;
// skipped without one), File > New, View > Views... opens the dialog for
// the current view, Tab twice reaches the eye's X field, a new value is
// typed and Return presses OK; then Control+Z.  The scene is saved (File > Save
// As) before the dialog, after it and after the Undo, and the three files
// are read back: OK moved the view's eye to the typed X and nothing else
// of it, one Undo put the scene back exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "platform/user/menu.h"
#include "render/view.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kStepWait;
using desktop::Rect;

constexpr UINT kCmdViewsDialog = 32803;
constexpr unsigned long kBackSpace = 0xFF08;
constexpr unsigned long kTab = 0xFF09;
// The typed eye X: a value no new scene's view has, with a fraction the
// field's three decimals keep exactly in a float.
constexpr const char* kTypedEyeX = "123.5";
constexpr float kTypedEyeXValue = 123.5f;

// What a saved scene says about its views.
struct SavedView {
  std::string name;
  int16_t kind = 0;
  DisplaySettings display{};
};

struct Saved {
  bool read = false;
  std::string error;
  std::vector<SavedView> views;  // in list order
  std::vector<uint8_t> stream;   // the scene stream of the file's SCNE chunk, after its header
};

Saved ReadSaved(const std::string& path) {
  Saved out;
  out.read = desktop::LookAtSavedScene(path, &out.error, [&](SceneDoc doc) {
    for (View3D* v = (*doc)->views; v; v = v->next) {
      SavedView s;
      s.name = testsupport::PName(v->name);
      s.kind = v->kind;
      s.display = v->display;
      out.views.push_back(s);
    }
  });
  if (out.read) out.stream = desktop::SceneStream(path);
  return out;
}

struct ViewsRun : desktop::Road {
  Saved before, edited, undone;
  std::string dialogTitle;

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    if (!SaveAndRead(x, bar, frame.id, "before.k3d", &before, ReadSaved)) return;

    // View > Views...: the dialog opens with the focus on its combo of
    // views; Tab goes to the tab control, Tab again to the page's first
    // field, the eye's X, whose text the typed value replaces; Return is
    // the dialog's OK.
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdViewsDialog, frame.id, true, &why)) return (void)Fail(why);
    const unsigned long dialog = x.Focus();
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == dialog) dialogTitle = w.name;
    x.Key(kTab);
    x.Key(kTab);
    x.Key(desktop::keys::kEnd);
    for (int i = 0; i < 16; ++i) x.Key(kBackSpace);
    x.Type(kTypedEyeX);
    x.Key(desktop::keys::kReturn);
    auto closed = [&] {
      if (x.Focus() != frame.id) return false;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == dialog) return false;
      return true;
    };
    if (!xdrive::Driver::WaitFor(closed, kStepWait)) return (void)Fail("the views dialog's end after Return");
    if (!SaveAndRead(x, bar, frame.id, "edited.k3d", &edited, ReadSaved)) return;

    if (!Undo(x, frame.id)) return;
    if (!SaveAndRead(x, bar, frame.id, "undone.k3d", &undone, ReadSaved)) return;
    Exit(x, program, bar, frame.id);
  }
};

#define VIEWS_RUN(run)                                                                     \
  DESKTOP_ROAD(ViewsRun, run);                                                             \
  ASSERT_TRUE(run->before.read && run->edited.read && run->undone.read)                    \
      << run->before.error << run->edited.error << run->undone.error;                      \
  ASSERT_FALSE(run->before.views.empty())

// The dialog edits the head of the view list: OK writes the typed X to its
// eye, keeps Y and Z, and changes no other view.
TEST(DesktopViews, OkMovesTheCurrentViewsEyeToTheTypedX) {
  VIEWS_RUN(run);
  ASSERT_EQ(run->edited.views.size(), run->before.views.size());
  const SavedView& was = run->before.views[0];
  const SavedView& now = run->edited.views[0];
  EXPECT_EQ(now.name, was.name);
  ASSERT_NE(was.display.origin.x, kTypedEyeXValue) << "the new scene's view already has the typed eye";
  EXPECT_EQ(now.display.origin.x, kTypedEyeXValue) << "in the dialog \"" << run->dialogTitle << "\"";
  EXPECT_EQ(now.display.origin.y, was.display.origin.y);
  EXPECT_EQ(now.display.origin.z, was.display.origin.z);
  EXPECT_EQ(std::memcmp(&now.display.angles, &was.display.angles, sizeof(Vec3)), 0);
  for (size_t i = 1; i < run->before.views.size(); ++i)
    EXPECT_EQ(std::memcmp(&run->edited.views[i].display, &run->before.views[i].display, sizeof(DisplaySettings)), 0)
        << run->before.views[i].name;
  EXPECT_NE(run->edited.stream, run->before.stream);
}

TEST(DesktopViews, OneUndoPutsTheSceneBackAsItWasBeforeTheDialog) {
  VIEWS_RUN(run);
  ASSERT_EQ(run->undone.views.size(), run->before.views.size());
  for (size_t i = 0; i < run->before.views.size(); ++i)
    EXPECT_EQ(std::memcmp(&run->undone.views[i].display, &run->before.views[i].display, sizeof(DisplaySettings)), 0)
        << run->before.views[i].name;
  EXPECT_EQ(run->undone.stream, run->before.stream);
}

TEST(DesktopViews, TheProgramEndsWithStatusZero) {
  VIEWS_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
