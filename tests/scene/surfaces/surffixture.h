// Shared set-up of the surface tests: the resource library (texts such as
// the movie extension and the default surface name), an empty scene model,
// empty undo lists and a private folder for picture files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/surface.h"
#include "mac/appstate.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "render/env.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/objsurf.h"
#include "scene/picsurf.h"
#include "scene/stream.h"
#include "scene/undo.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/support/testsupport.h"

namespace surftest {

inline bool Listed(Surface s) {
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next)
    if (c == s) return true;
  return false;
}

inline std::string NameOf(Surface s) { return std::string((const char*)(*s)->name + 1, (*s)->name[0]); }

class SurfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    TbInitObjectRegistry();
    DocSetHooks(nullptr);
    scenefx::ResetSceneModel();
    UndoReset();
    SrfPurgeRetired();
    gPicSurfHooks = PicSurfHooks{};
    gLibPictureHooks = LibPictureHooks{};
    LibSetPictureNameHint(nullptr);
    ScnSetBackdropPath(nullptr);
    ScnSetEnvironmentPath(nullptr);
  }
  void TearDown() override {
    while (DocGetCurrent()) DocCloseCurrent();
    UndoReset();
    SrfPurgeRetired();
    EnvSetReflectionMap(kEngInheritSurface);
    EnvSetBackdrop(nullptr);
    scenefx::ResetSceneModel();
    gPicSurfHooks = PicSurfHooks{};
    gLibPictureHooks = LibPictureHooks{};
    LibSetPictureNameHint(nullptr);
    ScnSetBackdropPath(nullptr);
    ScnSetEnvironmentPath(nullptr);
    DocSetHooks(nullptr);
    TbFreeObjectRegistry();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  // A plain colour surface, in the scene's list when `listed`.
  static Surface Make(const char* name, float r, float g, float b, bool listed = true) {
    Surface s = EngNewSurface();
    EngInitSurface(s, kSurfaceSingle);
    Str255 n;
    n[0] = (unsigned char)std::strlen(name);
    std::memcpy(n + 1, name, n[0]);
    EngSetSurfaceName(s, n);
    EngSetSurfaceColor(s, r, g, b);
    if (listed) EngAddSurface(s);
    return s;
  }

  testsupport::ScratchDir dir_;
  HMODULE module_ = nullptr;
};

}  // namespace surftest
