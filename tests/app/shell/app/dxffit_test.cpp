// Object > Import DXF... in the running program with "Fit into the view"
// on, as its options dialog opens: a cube of six 3DFACEs far from the
// origin, chosen in the file dialog by its typed name, OK in the options
// dialog.  The cube is sized to the view it goes into (the active one) and
// must lie wholly inside it, filling it, and inside the other views: its
// projected box there (the place the view's drawing marks for it) keeps
// clear of the view's edges and is far from a line or a point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

constexpr UINT kCmdImportDxf = 32773;
// The options dialog's "Fit into the view" box.
constexpr int kFitBox = 1033;

// A cube of edge `edge` with its lowest corner at (o, o, o): six 3DFACEs.
std::string CubeDxf(double o, double edge) {
  struct P {
    double x, y, z;
  };
  const double e = o + edge;
  const P p000{o, o, o}, p100{e, o, o}, p110{e, e, o}, p010{o, e, o};
  const P p001{o, o, e}, p101{e, o, e}, p111{e, e, e}, p011{o, e, e};
  const P faces[6][4] = {{p000, p100, p110, p010}, {p001, p101, p111, p011}, {p000, p100, p101, p001},
                         {p010, p110, p111, p011}, {p000, p010, p011, p001}, {p100, p110, p111, p101}};
  std::string s = "0\nSECTION\n2\nENTITIES\n";
  for (const auto& f : faces) {
    s += "0\n3DFACE\n8\n0\n";
    for (int i = 0; i < 4; ++i) {
      s += std::to_string(10 + i) + "\n" + std::to_string(f[i].x) + "\n";
      s += std::to_string(20 + i) + "\n" + std::to_string(f[i].y) + "\n";
      s += std::to_string(30 + i) + "\n" + std::to_string(f[i].z) + "\n";
    }
  }
  s += "0\nENDSEC\n0\nEOF\n";
  return s;
}

// The dialogs as a user answers them: the file dialog gets the file's name
// typed with Return; the options dialog, opened with the fit box as it
// comes, gets Return (OK).
struct ImportAnswers {
  std::string path;
  bool typed = false, confirmed = false, fitShown = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<ImportAnswers*>(context);
    if (HeadlessPendingInput() > 0) return FALSE;
    HWND active = GetActiveWindow();
    if (!active || active == AppMainFrame->GetSafeHwnd()) return FALSE;
    if (!self->confirmed && GetDlgItem(active, kFitBox)) {
      self->fitShown = IsDlgButtonChecked(active, kFitBox) == BST_CHECKED;
      self->confirmed = true;
      HeadlessKeyPress(VK_RETURN);
      return TRUE;
    }
    if (!self->typed) {
      self->typed = true;
      HeadlessTypeText(self->path.c_str());
      HeadlessKeyPress(VK_RETURN);
      return TRUE;
    }
    return FALSE;
  }
};

EngStatus CollectMeshes(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  if (o->type == kObjMesh && o->objectMesh) static_cast<std::vector<SceneObject*>*>(user)->push_back(o);
  return kEngOK;
}

class DxfFitTest : public AppTest {
 protected:
  // The file dialog makes the chosen file's folder the current one: the
  // test's own goes back before that folder is removed.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  char cwd_[4096] = {};

  // File > New, then the cube imported with the options as they come: the
  // cube's box in each of the four panes' views (pane: view rectangle and
  // the marked box, empty when the cube is in no part of the view).
  struct Look {
    MacRect view{}, box{5000, 5000, -5000, -5000};
  };
  // `activePane` is the view the user made active (clicked in) before the
  // import, the one it goes into.
  std::map<int, Look> NewSceneWithTheCube(CVexaApp& app, int activePane = 1) {
    std::map<int, Look> looks;
    const std::string path = dir_.file("cube.dxf");
    testsupport::WriteFileBytes(path, CubeDxf(100, 2));
    HeadlessQueueMessageBoxAnswer(IDNO);
    app.OnFileNew();
    Pump();
    HeadlessClearMessageBoxes();
    if (CSceneView* pane = AppMainFrame->GetViewPane(activePane)) AppMainFrame->SetActiveView(pane);
    Pump();
    ImportAnswers answers;
    answers.path = path;
    HeadlessSetIdleHook(&ImportAnswers::Idle, &answers);
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdImportDxf, 0), 0);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_TRUE(answers.typed && answers.confirmed);
    EXPECT_TRUE(answers.fitShown) << "the options dialog opens with the fit off";
    EXPECT_TRUE(HeadlessMessageBoxes().empty()) << HeadlessMessageBoxes().front().text;
    std::vector<SceneObject*> meshes;
    EngWalkTree(EngGetSceneRoot(), CollectMeshes, &meshes);
    EXPECT_FALSE(meshes.empty()) << "nothing was imported";
    // The views draw the new object, which marks its place in each.
    EngInvalidateAllViews();
    Pump();
    for (int pane = 1; pane <= 4; ++pane) {
      View3D* view = VwPaneView(pane);
      if (!view || view->slot < 0) continue;
      Look& look = looks[pane];
      // A camera view shows the render's part of the scene in its output
      // frame: the fit is to the frame.
      if (!RndCameraViewFrame(view->rect, view->kind, &look.view)) look.view = view->rect;
      for (SceneObject* o : meshes) {
        const MacRect& r = o->screenRect[view->slot];
        if (r.left >= r.right) continue;
        look.box.left = std::min(look.box.left, r.left);
        look.box.top = std::min(look.box.top, r.top);
        look.box.right = std::max(look.box.right, r.right);
        look.box.bottom = std::max(look.box.bottom, r.bottom);
      }
    }
    return looks;
  }

  // The cube whole in the view: inside, clear of every edge, and neither a
  // line nor a point (a twentieth of the view at least each way).
  static void ExpectWhollyInside(const Look& look) {
    const MacRect &v = look.view, &b = look.box;
    ASSERT_LT(b.left, b.right) << "the cube is in no part of the view";
    EXPECT_GT(b.left, v.left);
    EXPECT_GT(b.top, v.top);
    EXPECT_LT(b.right, v.right);
    EXPECT_LT(b.bottom, v.bottom);
    EXPECT_GT((b.right - b.left) * 20, v.right - v.left);
    EXPECT_GT((b.bottom - b.top) * 20, v.bottom - v.top);
  }
  // In the view the import went into, the cube is whole and fills it: it
  // covers the view's centre and reaches past half the view one way.
  static void ExpectFitted(const Look& look) {
    ExpectWhollyInside(look);
    const MacRect &v = look.view, &b = look.box;
    const int cx = (v.left + v.right) / 2, cy = (v.top + v.bottom) / 2;
    EXPECT_LT(b.left, cx);
    EXPECT_GT(b.right, cx);
    EXPECT_LT(b.top, cy);
    EXPECT_GT(b.bottom, cy);
    EXPECT_TRUE((b.right - b.left) * 2 > v.right - v.left || (b.bottom - b.top) * 2 > v.bottom - v.top)
        << "box " << b.right - b.left << " x " << b.bottom - b.top << " in " << v.right - v.left << " x "
        << v.bottom - v.top;
  }

  testsupport::ScratchDir dir_;
};

constexpr int kCameraPane = 1;

// The import goes into the active view, the camera view at the start: the
// fitted cube fills that view's output frame whole (the camera stands 6
// units away, so a 6-unit cube would overfill it) and sits whole in the
// top, front and right views.  The same in the first scene of a run and in a later one,
// whose views stand at the same standard places.
TEST_F(DxfFitTest, AFittedFaceCubeFillsTheCameraViewWholeAndSitsInTheOthers) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  for (int scene = 1; scene <= 2; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    const std::map<int, Look> looks = NewSceneWithTheCube(app);
    ASSERT_EQ(looks.size(), 4u);
    for (const auto& [pane, look] : looks) {
      SCOPED_TRACE("pane " + std::to_string(pane));
      if (pane == kCameraPane) ExpectFitted(look);
      else ExpectWhollyInside(look);
    }
  }
  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

// With another view made active the import is sized to that view's
// window: an orthographic view shows the cube filling it, whole.
TEST_F(DxfFitTest, AnImportIntoAnAxisViewFillsThatView) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  for (int active = 2; active <= 4; ++active) {
    SCOPED_TRACE("active pane " + std::to_string(active));
    const std::map<int, Look> looks = NewSceneWithTheCube(app, active);
    ASSERT_EQ(looks.count(active), 1u);
    ExpectFitted(looks.at(active));
    ASSERT_EQ(looks.count(kCameraPane), 1u);
    const Look& camera = looks.at(kCameraPane);
    EXPECT_LT(camera.box.left, camera.box.right) << "the cube is in no part of the camera view";
  }
  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

}  // namespace
}  // namespace apptest
