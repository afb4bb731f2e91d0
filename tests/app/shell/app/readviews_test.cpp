// A scene read from a file, started on the command line as the program is:
// its views are bound to the frame's panes while the document is read, and
// they are drawn from that document's scene once it is current.  A shaded
// camera view that held no view slot drew only its backdrop, since the
// objects' screen areas are kept per slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "app/shell/scenedoc.h"
#include "appfixture.h"
#include "mac/resources.h"
#include "platform/gdi/surface.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/objedithooks.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

int32_t AnswerText(TextDialogRecord* record) {
  std::snprintf(record->text, sizeof record->text, "%s", "KINRA");
  return 1;
}

class ReadViewsTest : public AppTest {
 protected:
  // A scene of the program's own New with a text object in front of the
  // camera, the camera view shaded, kept as its native data alone.
  void WriteScene(const std::string& path) {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    app.OnFileNew();
    ASSERT_NE(DocGetCurrent(), nullptr);
    gObjEditHooks.textDlgRun = AnswerText;
    SceneObject* head = nullptr;
    const EngStatus made = EditCreateTextObject(&head, 1);
    gObjEditHooks.textDlgRun = nullptr;
    ASSERT_EQ(made, 0);
    ASSERT_NE(head, nullptr);
    View3D* camera = VwPaneView(1);
    ASSERT_NE(camera, nullptr);
    EngSetViewDrawMode(camera, 4);
    for (int position = 1; position <= 4; ++position)
      if (View3D* v = VwPaneView(position)) newKinds_[position] = v->kind;
    WriteCurrentScene(path);
    DocClearModified();
    Stop(app);
  }

  // The idle work of the message loop until no view is left to draw
  // (bounded), then the paints.
  void RunIdle(CVexaApp& app) {
    Pump();
    for (LONG i = 0; i < 16; ++i) app.OnIdle(i);
    Pump();
  }

  testsupport::ScratchDir dir_;
  std::map<int, int16_t> newKinds_;  // the kind of each pane's view as New made them
};

// The coloured pixels of the view's window in its drawing area (below the
// title strip): the backdrop is black and the view's decorations (the
// output frame) are grey, the shaded text is yellow.
int CountColouredPixels(View3D* view) {
  HWND pane = view && view->port ? view->port->window : nullptr;
  if (!pane) return -1;
  GdiSurface surface{};
  POINT origin{0, 0};
  if (!UserGetWindowSurface(pane, &surface, &origin) || !surface.pixels) return -1;
  // The client area's place inside the window.
  RECT outer{}, draw{};
  GetWindowRect(pane, &outer);
  POINT client{0, 0};
  ClientToScreen(pane, &client);
  origin.x += client.x - outer.left;
  origin.y += client.y - outer.top;
  VwGetDrawRect(view, &draw);
  if (draw.right - draw.left < 8 || draw.bottom - draw.top < 8) return -1;
  int count = 0;
  for (int y = draw.top; y < draw.bottom; ++y) {
    for (int x = draw.left; x < draw.right; ++x) {
      const uint32_t p = surface.pixels[size_t(origin.y + y) * size_t(surface.stride / 4) + size_t(origin.x + x)];
      const int c[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
      const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
      if (hi - lo > 48) ++count;
    }
  }
  return count;
}

TEST_F(ReadViewsTest, TheShadedCameraViewOfAReadSceneShowsItsObjects) {
  const std::string path = dir_.file("text.k3d");
  WriteScene(path);
  if (HasFatalFailure()) return;

  CVexaApp app;
  const std::string line = "\"" + path + "\"";
  ASSERT_TRUE(Start(app, line.c_str()));
  ASSERT_NE(DocGetCurrent(), nullptr);
  View3D* camera = VwPaneView(1);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->kind, kViewKindCamera);
  EXPECT_EQ(EngViewDrawMode(camera), 4);
  RunIdle(app);
  // The text covers a part of the output frame (seen from the camera's
  // standard place, ten units away): the view shows the output's extent in
  // the frame, at the output's pixels.
  MacRect frame{};
  ASSERT_TRUE(RndCameraViewFrame(camera->rect, camera->kind, &frame));
  const int area = (frame.right - frame.left) * (frame.bottom - frame.top);
  EXPECT_GT(CountColouredPixels(camera), area / 100);

  Stop(app);
}

TEST_F(ReadViewsTest, EveryViewOfAReadSceneHoldsItsOwnSlotOfTheDocumentsTable) {
  const std::string path = dir_.file("four.k3d");
  WriteScene(path);
  if (HasFatalFailure()) return;

  CVexaApp app;
  const std::string line = "\"" + path + "\"";
  ASSERT_TRUE(Start(app, line.c_str()));
  SceneDoc doc = DocGetCurrent();
  ASSERT_NE(doc, nullptr);
  int16_t table[kViewSlotCount];
  std::memcpy(table, (*doc)->viewSlots, sizeof table);
  // The New scene's four views: kinds 1, 2, 3 and the camera view.
  std::set<int16_t> slots;
  int views = 0;
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v)) {
    ++views;
    EXPECT_EQ(v->shown, 1) << "kind " << v->kind;
    ASSERT_GE(v->slot, 0) << "kind " << v->kind;
    ASSERT_LT(v->slot, kViewSlotCount);
    EXPECT_NE(table[v->slot], 0) << "kind " << v->kind;
    slots.insert(v->slot);
  }
  EXPECT_EQ(views, 4);
  EXPECT_EQ(slots.size(), size_t(views));
  int taken = 0;
  for (int16_t s : table) taken += s != 0;
  EXPECT_EQ(taken, views);
  Stop(app);
}

// A saved scene opened again has each view in the pane New gave its kind
// (the camera view first, then top, right and front), bound to that pane's
// window and titled by its kind; the read top, front and right views draw
// the text as wires.
TEST_F(ReadViewsTest, AReadSceneHasEachViewInThePaneNewGaveItsKind) {
  const std::string path = dir_.file("panes.k3d");
  WriteScene(path);
  if (HasFatalFailure()) return;
  ASSERT_EQ(newKinds_.size(), 4u);

  CVexaApp app;
  const std::string line = "\"" + path + "\"";
  ASSERT_TRUE(Start(app, line.c_str()));
  ASSERT_NE(DocGetCurrent(), nullptr);
  RunIdle(app);
  for (const auto& [position, kind] : newKinds_) {
    View3D* v = VwPaneView(position);
    ASSERT_NE(v, nullptr) << "pane " << position;
    EXPECT_EQ(v->kind, kind) << "pane " << position;
    ASSERT_NE(v->port, nullptr) << "pane " << position;
    EXPECT_EQ(v->port->window, AppMainFrame->PaneWindow(position)) << "pane " << position;
    char title[64] = "";
    ::GetWindowTextA(AppMainFrame->PaneWindow(position), title, sizeof title);
    if (kind != kViewKindCamera) {
      Str255 name;
      TbGetString(int16_t(10100 + kind), name);
      EXPECT_EQ(std::string(title), std::string((const char*)name + 1, name[0])) << "pane " << position;
      EXPECT_GT(CountColouredPixels(v), 20) << "pane " << position << " kind " << kind;
    }
  }
  Stop(app);
}

}  // namespace
}  // namespace apptest
