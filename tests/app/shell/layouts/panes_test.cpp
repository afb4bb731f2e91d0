// The frame's panes as the view code sees them: with the pane hooks pointed
// at the layouts, a new document's four engine views land in the four scene
// views, each drawing into its own window, and stay bound across layouts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/edit/bookmarks.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/prefs.h"
#include "scene/renderhooks.h"
#include "sceneframe.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Borrowed from the fixture's frame and not owned. The hooks are lambdas without captures, so they
// reach the layouts through this global and answer null or do nothing while it is null.
SceneLayouts* gLayouts = nullptr;
// Storage behind the viewSlots hook. It outlives a test, so SetUp clears it.
int16_t gSlots[kViewSlotCount];

class PanesTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
    TbInitModeFlags();
    PrefsSetFileName(dir_.file("prefs.bin").c_str());
    OSErr status = 0;
    PrefsInit(&status);
    RndInstallViewHooks();
    EditInstallViewHooks();
    EditInstallDocumentViewHooks();
    EngClearViewSlots(gSlots);
    // Empties the whole hook table, so it must come before the assignments below, which would
    // otherwise be lost.
    gVwHooks = VwHooks{};
    gVwHooks.viewSlots = [] { return gSlots; };
    // The shell's pane seams, through the frame's layouts.
    gVwHooks.paneWindow = [](int32_t pane) { return gLayouts ? gLayouts->PaneWindow(pane) : nullptr; };
    gVwHooks.paneView = [](int32_t pane) { return gLayouts ? gLayouts->PaneView(pane) : nullptr; };
    gVwHooks.setPaneView = [](int32_t pane, View3D* view, GrafPort* window) {
      if (gLayouts) gLayouts->SetPaneView(pane, view, window);
    };
    EngSetSceneRoot(nullptr);
    EngSetViewList(nullptr);
    bookmarks_ = BkmLoadStandard();
    BkmSetList(bookmarks_);
    ASSERT_TRUE(SceneViewRegisterClass());
    PrefsSetLayout(0);
    PrefsSetLayoutVariant(0);
    frame_ = std::make_unique<TestSceneFrame>();
    ASSERT_TRUE(frame_->Make(800, 500));
    // Set after Make, so a pane hook called during the frame's creation still finds no layouts.
    gLayouts = &frame_->layouts;
  }
  void TearDown() override {
    // These views go first, while the scene, the panes and their windows still exist.
    for (View3D* v : loose_) VwDisposeView(&v);
    EngDeleteScene();
    EngSetViewList(nullptr);
    VwForgetAllViews();
    VwResetPanes();
    // Cleared before the frame goes, so that a hook called while its windows are being destroyed
    // does not reach into the layouts.
    gLayouts = nullptr;
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    frame_.reset();
    AfxDeleteTempWindowMap();
    // The list is withdrawn from use before it is disposed, so the current list does not point at
    // freed memory.
    BkmSetList(nullptr);
    BkmDisposeList(bookmarks_);
    // The hooks are globals shared by the whole test program. Reset here, they do not carry this
    // fixture's functions into other tests.
    gVwHooks = VwHooks{};
    gRenderHooks = RenderHooks{};
    gDocHooks.makeDefaultViews = nullptr;
    gDocHooks.findFirstCamera = nullptr;
    gDocHooks.currentView = nullptr;
    gRndViewHooks.attachWindow = nullptr;
    PrefsDispose();
    PrefsSetFileName(nullptr);
    TbInitModeFlags();
    SetPort(nullptr);
    UserTest::TearDown();
    // The module is withdrawn before it is freed, and both come after the rest of the teardown,
    // which may still use resources.
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }

  testsupport::ScratchDir dir_;
  std::unique_ptr<TestSceneFrame> frame_;
  // Views that TearDown must dispose one by one. The test adds all but the camera's view.
  std::vector<View3D*> loose_;
  Bookmark bookmarks_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(PanesTest, ANewDocumentsViewsLandInTheFramesFourViews) {
  View3D* list = nullptr;
  SceneObject* camera = nullptr;
  ASSERT_EQ(gDocHooks.makeDefaultViews(&list, &camera), 0);
  ASSERT_NE(camera, nullptr);
  EngAppendTopLevel(camera);
  EngSetViewList(list);
  for (View3D* v = list; v; v = v->next)
    if (v->kind != kViewKindCamera) loose_.push_back(v);
  // The camera view at position 1; the default views of kinds 1, 2, 3 at
  // positions 2, 4 and 3.
  const int16_t kindAt[5] = {0, kViewKindCamera, 1, 3, 2};
  // The link between pane and engine view is followed both ways: the scene view's port is the
  // engine view's port, that port names the scene view's window, and looking up the port gives the
  // engine view again.
  for (int position = 1; position <= 4; ++position) {
    SCOPED_TRACE(position);
    CSceneView* scene = gLayouts->GetViewPane(position);
    ASSERT_NE(scene, nullptr);
    View3D* v = gLayouts->PaneView(position);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, kindAt[position]);
    ASSERT_NE(scene->GetMacPort(), nullptr);
    EXPECT_EQ(scene->GetMacPort(), v->port);
    EXPECT_EQ(v->port->window, scene->m_hWnd);
    EXPECT_EQ(VwFromWindow(scene->GetMacPort()), v);
  }
  // Across a layout switch the bindings stay: the views are the same objects.
  ASSERT_TRUE(gLayouts->OnCommand(ID_VIEW_LAYOUT_GRID));
  for (int position = 1; position <= 4; ++position) {
    View3D* v = gLayouts->PaneView(position);
    ASSERT_NE(v, nullptr) << position;
    EXPECT_EQ(v->kind, kindAt[position]) << position;
    // The switch moves windows to other parents, but each handle stays the same, so a port made
    // before the switch must still name the window of its position.
    EXPECT_EQ(v->port->window, gLayouts->PaneWindow(position)) << position;
  }
}

}  // namespace
