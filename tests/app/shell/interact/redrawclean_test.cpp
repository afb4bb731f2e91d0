// No redraw leftovers in the running program: after each edit command a
// user gives (the move, rotate and scale tools' drags, Align to Object,
// Numeric Transform, Duplicate, Clear, Paste, New Text, the light tool),
// after its Undo and after its Redo, after a render and after a save, the
// idle redraw leaves every view's window as View > Redraw (F5) draws it
// afresh: pixel for pixel in wireframe.  A view's invalid part is what the
// edits and undo records name (the old and the new screen areas of what
// changed); a part they miss keeps its old picture until F5.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/trfdlg.h"
#include "app/dialogs/trfpages.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "app/shell/scenedoc.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/regions.h"
#include "platform/user/headless.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/moviefile.h"
#include "scene/rendersetup.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/app/shell/commands/moviefix.h"
#include "tests/app/shell/interact/dragscript.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

constexpr UINT kCmdUndo = 57643, kCmdRedo = 57644, kCmdCopy = 57634, kCmdPaste = 57637;
constexpr UINT kCmdClear = 32778, kCmdDuplicate = 32779, kCmdRedraw = 32790;
constexpr UINT kCmdAlign = 32785, kCmdNumeric = 32802, kCmdRenderMovie = 32792, kCmdSave = 57603;
constexpr UINT kCmdToolMove = 32833, kCmdToolRotate = 32835, kCmdToolScale = 32871, kCmdToolLight = 32929;

std::string Name(const unsigned char* pascal) { return std::string((const char*)pascal + 1, pascal[0]); }

// The pixels of a view's window that differ from another picture of it,
// and their box.
struct Leftover {
  size_t pixels = 0;
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
  std::string Describe() const {
    if (!pixels) return "none";
    return std::to_string(pixels) + " pixels in " + std::to_string(left) + "," + std::to_string(top) + "-" +
           std::to_string(right) + "," + std::to_string(bottom);
  }
};

Leftover Compare(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& fresh, int width) {
  Leftover d;
  for (size_t i = 0; i < shown.size() && i < fresh.size(); ++i) {
    if (shown[i] == fresh[i]) continue;
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    ++d.pixels;
    d.left = std::min(d.left, x);
    d.right = std::max(d.right, x);
    d.top = std::min(d.top, y);
    d.bottom = std::max(d.bottom, y);
  }
  return d;
}

// The object picker of Align to Object: the object named chosen in its
// list, then OK.
struct PickAnswer {
  std::string name;
  bool chosen = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<PickAnswer*>(context);
    if (self->chosen) return FALSE;
    HWND dialog = ::GetActiveWindow();
    HWND list = dialog ? ::GetDlgItem(dialog, IDC_PICK_OBJECTS) : nullptr;
    if (!list) return FALSE;
    const LRESULT at = ::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)self->name.c_str());
    if (at < 0) return FALSE;
    self->chosen = true;
    ::SendMessageA(list, LB_SETCURSEL, (WPARAM)at, 0);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, IDOK));
    return TRUE;
  }
};

std::string gMovie;

class RedrawCleanTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    InstallDragScript();
    gMovie = dir_.file("clean.avi");
    MakeOneFrameMoviesAt(gMovie);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    gVwDragHooks = VwDragHooks{};
    CommandTest::TearDown();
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
  int32_t PaneOf(const char* name) {
    for (int32_t p = 1; p <= 4; ++p) {
      View3D* v = AppMainFrame->PaneView(p);
      if (v && Name(v->name) == name) return p;
    }
    return 0;
  }
  View3D* CameraView() {
    for (int32_t p = 1; p <= 4; ++p) {
      View3D* v = AppMainFrame->PaneView(p);
      if (v && v->kind == kViewKindCamera) return v;
    }
    return nullptr;
  }
  static std::vector<uint32_t> Pixels(View3D* v) {
    const RECT& r = v->port->portRect;
    return testsupport::ClientPixels(v->port->window, r.right - r.left, r.bottom - r.top);
  }
  std::vector<View3D*> ShownViews() {
    std::vector<View3D*> views;
    for (View3D* v = EngGetViewList(); v; v = v->next)
      if (v->shown == 1 && v->port) views.push_back(v);
    return views;
  }
  // Every shown view's window against its picture after View > Redraw
  // (F5), the selection marks hidden in both: what differs, view by view.
  std::vector<std::pair<View3D*, Leftover>> AgainstRedraw() {
    Settle();
    VwHideSelectionMarks();
    const std::vector<View3D*> views = ShownViews();
    std::vector<std::vector<uint32_t>> shown;
    for (View3D* v : views) shown.push_back(Pixels(v));
    Command(kCmdRedraw);
    Settle();
    VwHideSelectionMarks();
    std::vector<std::pair<View3D*, Leftover>> out;
    for (size_t k = 0; k < views.size(); ++k) {
      const RECT& r = views[k]->port->portRect;
      const std::vector<uint32_t> fresh = Pixels(views[k]);
      out.emplace_back(views[k], Compare(shown[k], fresh, r.right - r.left));
    }
    return out;
  }
  // The window the selection marks blink on, with the marks shown: the
  // marks as recorded, or (fresh) recorded again for the selection as it
  // is now; empty without marks.
  std::vector<uint32_t> MarkedWindow(bool fresh) {
    VwHideSelectionMarks();
    if (fresh) VwUpdateSelectionMarks();
    if (!VwMarksPicture() || !VwMarksWindow()) return {};
    View3D* v = VwFromWindow(VwMarksWindow());
    if (!v) return {};
    VwToggleSelectionMarks();
    std::vector<uint32_t> out = Pixels(v);
    VwHideSelectionMarks();
    return out;
  }
  void ExpectAsRedrawn(const std::string& after) {
    Settle();
    const std::vector<uint32_t> marked = MarkedWindow(false);
    const GrafPort* marksWindow = VwMarksWindow();
    for (const auto& [view, left] : AgainstRedraw()) {
      if (EngViewDrawMode(view) > 2) {
        // A shaded view: what it differs by is measured.
        shadedMost_ = std::max(shadedMost_, left.pixels);
        if (getenv("KINRA_REDRAW_REPORT"))
          std::fprintf(stderr, "%s: shaded %s differs by %s\n", after.c_str(), Name(view->name).c_str(),
                       left.Describe().c_str());
        EXPECT_LE(left.pixels, shadedAllowance_) << after << ": the shaded view " << Name(view->name)
                                                 << " differs from its redraw: " << left.Describe();
        continue;
      }
      EXPECT_EQ(left.pixels, 0u) << after << ": the view " << Name(view->name) << " differs from its redraw: "
                                 << left.Describe();
    }
    // The selection's marks blink where the selected objects are drawn.
    const std::vector<uint32_t> fresh = MarkedWindow(true);
    EXPECT_EQ(VwMarksWindow(), marksWindow) << after << ": the marks blink on another view";
    if (View3D* v = VwMarksWindow() ? VwFromWindow(VwMarksWindow()) : nullptr) {
      const RECT& r = v->port->portRect;
      EXPECT_EQ(marked.size(), fresh.size()) << after << ": the selection has no marks";
      if (marked.size() == fresh.size())
        EXPECT_EQ(Compare(marked, fresh, r.right - r.left).pixels, 0u)
            << after << ": the selection marks on the view " << Name(v->name)
            << " are not those of the selection now: " << Compare(marked, fresh, r.right - r.left).Describe();
    }
  }
  // A press of the tool chosen from the Tools menu at (x, y) of the pane's
  // window, the drag script's path followed while the button is held.
  void Press(UINT toolCommand, int32_t pane, int x, int y, std::vector<POINT> path) {
    Command(toolCommand);
    gPath = std::move(path);
    gAt = 0;
    gPolls = 0;
    HWND window = AppMainFrame->PaneWindow(pane);
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  }
  // A drag of the tool from the middle of the object's box in the pane's
  // view by (dx, dy) pixels.
  void DragObject(UINT toolCommand, const char* paneName, SceneObject* o, int dx, int dy) {
    const int32_t pane = PaneOf(paneName);
    ASSERT_NE(pane, 0) << paneName;
    View3D* v = AppMainFrame->PaneView(pane);
    const MacRect& r = o->screenRect[v->slot];
    ASSERT_LT(r.left, r.right) << Name(o->name) << " is not seen in the view " << paneName;
    const int x = (r.left + r.right) / 2 - v->rect.left, y = (r.top + r.bottom) / 2 - v->rect.top;
    Press(toolCommand, pane, x, y, {{x + dx / 2, y + dy / 2}, {x + dx, y + dy}, {x + dx, y + dy}});
  }
  // The object chosen as a user does, by a click of the move tool on it in
  // the Top view (which makes that view the current one, where the
  // selection marks blink); nothing chosen by a click on the view's empty
  // corner.
  void Select(SceneObject* o) {
    const int32_t pane = PaneOf("Top");
    ASSERT_NE(pane, 0);
    View3D* v = AppMainFrame->PaneView(pane);
    int x = 3, y = v->rect.bottom - v->rect.top - 3;
    if (o) {
      const MacRect& r = o->screenRect[v->slot];
      ASSERT_LT(r.left, r.right) << Name(o->name) << " is not seen in the Top view";
      x = (r.left + r.right) / 2 - v->rect.left;
      y = (r.top + r.bottom) / 2 - v->rect.top;
    }
    Press(kCmdToolMove, pane, x, y, {});
    if (o) {
      ASSERT_EQ(EngGetSelected(1), o) << "the click did not choose " << Name(o->name);
    } else {
      ASSERT_EQ(EngGetSelected(1), nullptr);
    }
  }
  static SceneObject* FirstOfType(int16_t type) {
    for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
      if (o->type == type) return o;
    return nullptr;
  }
  // Every view in `mode`, the camera view in `cameraMode` (-1: the same).
  void RunEditTable(int32_t mode, int32_t cameraMode = -1);
  size_t shadedAllowance_ = 0, shadedMost_ = 0;
  testsupport::ScratchDir dir_;
};

// A text, the new scene's light and camera; each command given on its
// object, then undone and redone, each time compared with F5's picture;
// the scene is put back (undone again) before the next.  Every view in the
// drawing mode given (0 wire frame, 1 boxes).
void RedrawCleanTest::RunEditTable(int32_t mode, int32_t cameraMode) {
  NewTextByDialog("KINRA");
  SceneObject* text = EngGetSelected(1);
  ASSERT_NE(text, nullptr);
  SceneObject* light = FirstOfType(kObjLight);
  ASSERT_NE(light, nullptr);
  for (View3D* v : ShownViews()) {
    EngSetViewDrawMode(v, v->kind == kViewKindCamera && cameraMode >= 0 ? cameraMode : mode);
    EngInvalidateView(v);
  }
  ExpectAsRedrawn("the start");

  struct Case {
    const char* name;
    SceneObject* selected;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"the move tool", text, [&] { DragObject(kCmdToolMove, "Top", text, 40, 25); }},
      {"the move tool on the light", light, [&] { DragObject(kCmdToolMove, "Top", light, -30, 20); }},
      {"the rotate tool", text, [&] { DragObject(kCmdToolRotate, "Front", text, 30, 20); }},
      {"the scale tool", text, [&] { DragObject(kCmdToolScale, "Front", text, 30, 0); }},
      {"Align to Object (the light to the text)", light,
       [&] {
         PickAnswer answer{Name(text->name)};
         HeadlessSetIdleHook(&PickAnswer::Idle, &answer);
         Command(kCmdAlign);
         HeadlessSetIdleHook(nullptr, nullptr);
         ASSERT_TRUE(answer.chosen) << "the object picker did not open";
       }},
      {"Numeric Transform", text,
       [&] {
         dlgtest::IdleAct act([&](HWND dialog) {
           auto* trf = dynamic_cast<CSettingsTabDlg*>(CWnd::FromHandlePermanent(dialog));
           ASSERT_NE(trf, nullptr);
           dlgtest::Type(trf->PositionPage()->m_hWnd, IDC_TRF_POS_X, text->transform.position.x + 3.0);
           dlgtest::Command(dialog, IDOK);
         });
         Command(kCmdNumeric);
         ASSERT_TRUE(act.Ran());
       }},
      {"Duplicate", text, [&] { Command(kCmdDuplicate); }},
      {"Clear", text, [&] { Command(kCmdClear); }},
      {"Paste", text,
       [&] {
         Command(kCmdCopy);
         Command(kCmdPaste);
       }},
      {"New Text", nullptr, [&] { NewTextByDialog("AB"); }},
      {"the light tool", nullptr, [&] {
         const int32_t pane = PaneOf("Top");
         View3D* v = AppMainFrame->PaneView(pane);
         Press(kCmdToolLight, pane, (v->rect.right - v->rect.left) / 5, (v->rect.bottom - v->rect.top) / 4, {});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.selected);
    if (HasFatalFailure()) return;
    Settle();
    const std::string before = AppMainFrame->UndoText();
    c.act();
    if (HasFatalFailure()) return;
    ASSERT_NE(std::string(AppMainFrame->UndoText()), before) << "the command left no undo";
    ExpectAsRedrawn(std::string(c.name));
    Command(kCmdUndo);
    ExpectAsRedrawn(std::string(c.name) + ", undone");
    Command(kCmdRedo);
    ExpectAsRedrawn(std::string(c.name) + ", redone");
    Command(kCmdUndo);
    ExpectAsRedrawn(std::string(c.name) + ", undone again");
  }
}

TEST_F(RedrawCleanTest, EachEditItsUndoAndItsRedoLeaveEveryWireFrameViewAsARedrawDrawsIt) { RunEditTable(0); }

TEST_F(RedrawCleanTest, EachEditItsUndoAndItsRedoLeaveEveryBoxViewAsARedrawDrawsIt) { RunEditTable(1); }

// The camera view shaded, flat and smooth, the others in wire frame.  The
// shaded view's part redrawn is drawn as the whole view draws it there
// (its tiles cover the out-of-date part's bounding rectangle; the shading
// and the depth test per pixel do not depend on the part), so no pixel is
// allowed to differ here either.
TEST_F(RedrawCleanTest, EachEditItsUndoAndItsRedoLeaveAFlatShadedCameraViewAsARedrawDrawsIt) {
  RunEditTable(0, 3);
  std::printf("most pixels the flat camera view differed by from its redraw: %zu\n", shadedMost_);
}

TEST_F(RedrawCleanTest, EachEditItsUndoAndItsRedoLeaveASmoothShadedCameraViewAsARedrawDrawsIt) {
  RunEditTable(0, 4);
  std::printf("most pixels the smooth camera view differed by from its redraw: %zu\n", shadedMost_);
}

// Render > Render Movie... of one frame: the render draws its frames in
// the camera view while it runs; once it is done every view shows what F5
// draws, with the camera view in wire frame, flat, smooth and ray traced
// (the render's quality follows the camera view's mode).
TEST_F(RedrawCleanTest, ARenderLeavesEveryViewAsARedrawDrawsIt) {
  NewTextByDialog("KINRA");
  View3D* camera = CameraView();
  ASSERT_NE(camera, nullptr);
  // Nothing selected: the output sizes below are set as the render
  // settings keep them, without the views' marks made again.
  Select(nullptr);
  struct Case {
    int32_t mode;
    int16_t width, height;  // of the output (0: as the scene has it)
  };
  // The output smaller than the view, and one larger (its frame shrunk to
  // fit the view, the view sized to the output while it renders).
  const Case cases[] = {{0, 0, 0}, {3, 0, 0}, {4, 0, 0}, {6, 0, 0}, {0, 640, 480}, {4, 640, 480}};
  for (const Case& c : cases) {
    const int32_t mode = c.mode;
    SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    if (c.width) {
      ViewRenderBlock block{};
      RsGetCurrentBlock(&block);
      block.rect[0] = 0;
      block.rect[1] = 0;
      block.rect[2] = c.height;
      block.rect[3] = c.width;
      RsSetCurrentBlock(&block);
    }
    EngSetViewDrawMode(camera, mode);
    EngInvalidateView(camera);
    ExpectAsRedrawn("before the render");
    std::remove(gMovie.c_str());
    Command(kCmdRenderMovie);
    ASSERT_FALSE(testsupport::ReadFileBytes(gMovie).empty()) << "the render wrote no movie";
    ExpectAsRedrawn("after the render");
  }
}

// A save renders the scene's movie in the camera view: afterwards every
// view shows what F5 draws, the scene that was saved (not the scene shown
// before File > New, whose picture the camera view's offscreen still held).
TEST_F(RedrawCleanTest, ASaveLeavesEveryViewAsARedrawDrawsIt) {
  CSceneDoc* doc = dynamic_cast<CSceneDoc*>(AppMainFrame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  NewTextByDialog("FIRST");
  Settle();
  DocClearModified();
  App().OnFileNew();
  Pump();
  NewTextByDialog("AB");
  ExpectAsRedrawn("the new scene");
  doc = dynamic_cast<CSceneDoc*>(AppMainFrame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(MsMainView(), nullptr);
  MsMainView()->outputWord = 1;  // the save renders its frames
  const std::string path = dir_.file("saved.k3d");
  ASSERT_TRUE(doc->DoSave(path.c_str(), TRUE));
  ExpectAsRedrawn("after Save As");
  // File > Save of the saved scene, changed: it renders again.
  DocMarkModified();
  Command(kCmdSave);
  ExpectAsRedrawn("after File > Save");
}

}  // namespace
}  // namespace cmdtest
