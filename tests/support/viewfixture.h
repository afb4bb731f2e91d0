// Set-up and tear-down steps the view fixtures share: a headless window
// system with the program's resources and view hooks, and the disposal of a
// scene's views, bookmarks and hooks.  Header-only: the tests that include
// it link the edit, render and engine libraries already.
#pragma once

#include <vector>

#include "app/edit/bookmarks.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "engine/object.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/renderhooks.h"
#include "tests/support/testsupport.h"

namespace testsupport {

// Loads the resource module and hands it to the toolbox, clears window
// state and input, and installs the ray and view hooks with the view hooks
// then emptied.  Returns the module for the fixture to free.
inline HMODULE StartHeadlessViews() {
  HMODULE module = LoadLibraryA(ResourceFile());
  TbSetResourceModule(module);
  UserResetState();
  HeadlessClearInput();
  RndInstallRayHooks();
  gRndRayHooks = RndRayHooks{};
  EditInstallViewHooks();
  gVwHooks = VwHooks{};
  return module;
}

// Views of the list go first; the scene then deletes camera objects, which
// dispose of their own views.  Then the view list, view records, panes and
// bookmarks go, and the view, render and document hooks are emptied.
inline void DisposeViewsAndScene(const std::vector<View3D*>& loose, Bookmark bookmarks) {
  for (View3D* v : loose) VwDisposeView(&v);
  EngDeleteScene();
  EngSetViewList(nullptr);
  VwForgetAllViews();
  VwResetPanes();
  BkmSetList(nullptr);
  BkmDisposeList(bookmarks);
  gVwHooks = VwHooks{};
  gRenderHooks = RenderHooks{};
  gDocHooks.makeDefaultViews = nullptr;
  gDocHooks.completeStandardViews = nullptr;
  gDocHooks.findFirstCamera = nullptr;
  gDocHooks.currentView = nullptr;
}

}  // namespace testsupport
