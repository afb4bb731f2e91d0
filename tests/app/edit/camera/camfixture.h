// A scene with the four views of a new document (three axis views and the
// camera view with its camera object), the undo records and the scene
// hooks, for the camera step, navigation drag and views dialog tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/edit/bookmarks.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "mac/appstate.h"
#include "engine/numeric.h"
#include "render/lines.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/renderhooks.h"
#include "tests/scene/objcmd/objcmdfixture.h"
#include "tests/support/viewfixture.h"

namespace camtest {

inline int16_t gSlots[kViewSlotCount];
inline int gMarksRebuilt = 0;
inline int32_t gModifiers = 0;

class CameraTest : public objcmdtest::ObjCmdTest {
 protected:
  void SetUp() override {
    objcmdtest::ObjCmdTest::SetUp();
    TbInitModeFlags();
    // The line drawing the program installs at start-up.
    RndInitLineHooks();
    EngInstallLineHooks();
    EditInstallViewHooks();
    EditInstallDocumentViewHooks();
    EngClearViewSlots(gSlots);
    gVwHooks = VwHooks{};
    gVwHooks.viewSlots = [] { return gSlots; };
    gVwHooks.rebuildMarks = [] { ++gMarksRebuilt; };
    gMarksRebuilt = 0;
    gModifiers = 0;
    gVwCameraHooks = VwCameraHooks{};
    gVwCameraHooks.modifiers = [] { return gModifiers; };
    EngSetViewList(nullptr);
    bookmarks_ = BkmLoadStandard();
    BkmSetList(bookmarks_);
    View3D* list = nullptr;
    SceneObject* camera = nullptr;
    ASSERT_EQ(gDocHooks.makeDefaultViews(&list, &camera), 0);
    ASSERT_NE(camera, nullptr);
    EngAppendTopLevel(camera);
    EngSetViewList(list);
    for (View3D* v = list; v; v = v->next) {
      if (v->kind == kViewKindCamera) camView_ = v;
      else loose_.push_back(v);
    }
    ASSERT_NE(camView_, nullptr);
    UndoReset();
  }
  void TearDown() override {
    UndoReset();
    testsupport::DisposeViewsAndScene(loose_, bookmarks_);
    gVwCameraHooks = VwCameraHooks{};
    gRndViewHooks.attachWindow = nullptr;
    objcmdtest::ObjCmdTest::TearDown();
  }
  // An axis view of the list (kind 1..6).
  View3D* AxisView() const { return loose_.empty() ? nullptr : loose_.front(); }
  static bool SameCamera(const DisplaySettings& a, const DisplaySettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
  // The same camera up to the rounding of placing a camera object.
  static bool NearCamera(const DisplaySettings& a, const DisplaySettings& b) {
    const float x[] = {a.origin.x, a.origin.y, a.origin.z, a.angles.x, a.angles.y, a.angles.z, a.lens, a.windowSize};
    const float y[] = {b.origin.x, b.origin.y, b.origin.z, b.angles.x, b.angles.y, b.angles.z, b.lens, b.windowSize};
    for (int i = 0; i < 8; ++i)
      if (std::fabs(x[i] - y[i]) > 1e-4f) return false;
    return a.projection == b.projection;
  }
  static void ValidateAll() {
    for (View3D* v = EngGetViewList(); v; v = v->next)
      if (v->invalid) SetEmptyRgn(v->invalid);
  }
  static bool WhollyInvalid(const View3D* v) {
    if (!v->invalid || EmptyRgn(v->invalid)) return false;
    const RECT& b = (*v->invalid)->bounds;
    return b.left <= v->rect.left && b.top <= v->rect.top && b.right >= v->rect.right && b.bottom >= v->rect.bottom;
  }
  View3D* camView_ = nullptr;
  std::vector<View3D*> loose_;
  Bookmark bookmarks_ = nullptr;
};

}  // namespace camtest
