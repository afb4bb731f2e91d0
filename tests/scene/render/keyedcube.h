// A cube keyed at 0 s and, turned and moved, at 1 s, drawn shaded by the
// view layer's real drawing into a shown view (headless), with the scene,
// the light, the surface and the hooks the render command needs, all given
// back at the end.  Each test file fills the render settings through its
// own `fetch`.
#pragma once

#include <cstdint>

#include "app/edit/vwredraw.h"
#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/eventloop.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "tests/support/viewfixture.h"

namespace scenetest {

struct KeyedCubeScene {
  HMODULE module = nullptr;
  Surface surface = nullptr;
  LightBlock* light = nullptr;
  HWND window = nullptr;
  View3D* view = nullptr;

  KeyedCubeScene(const FloatColor& background, const char* windowClass, int32_t (*fetch)(MovRenderSettings*)) {
    module = testsupport::StartHeadlessViews();
    gRndViewHooks.preferenceBits = [] { return 0u; };
    gMovieHooks = MovieHooks{};
    TbInitModeFlags();
    TbSetEnvFlags(ENV_MOVIES, 1);
    AppSetRunning(1);
    MovieSettings d;
    MovSettingsDefaults(&d);
    MovPutSettings(&d);
    RndInstallTypeHooks();
    RndInitCallbackTable();
    EnvSettings env;
    EnvInitDefaults(&env);
    env.background = background;
    EnvSetSettings(&env, 0);
    DisplaySettings display;
    EngInitDisplaySettings(&display);
    display.origin = {0, 0, 6};
    display.eyeDistance = 1.0f;
    display.lens = 35.0f;
    EngSetDisplaySettings(&display);
    surface = EngNewSurface();
    EngInitSurface(surface, kSurfaceSingle);
    EngSetSurfaceColor(surface, 0.8f, 0.6f, 0.3f);
    light = EngNewLight(kLightDirectional);
    light->direction = {0.3f, -0.5f, -0.8f};
    light->colour = {1, 1, 1};
    light->intensity = 1.0f;
    EngAddLight(light);

    // A cube keyed at 0 s and, turned and moved, at 1 s.
    SceneObject* cube = EngNewObject(kObjCube);
    cube->surface = surface;
    EngAppendTopLevel(cube);
    EngSetCurrentTime(0.0f);
    cube->transform.rotation = {0.5f, 0.6f, 0.2f};
    cube->transform.position = {-0.6f, 0, 0};
    EngSetKeyNow(cube);
    EngSetCurrentTime(1.0f);
    cube->transform.rotation = {0.9f, 1.4f, 0.5f};
    cube->transform.position = {0.7f, 0.3f, 0};
    EngSetKeyNow(cube);
    EngSetCurrentTime(0.0f);
    EngPrepareScene();

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = windowClass;
    RegisterClassA(&wc);
    window = CreateWindowExA(0, windowClass, "v", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                             nullptr, nullptr);
    view = EngNewView(1, nullptr, window);
    if (!view) return;
    view->shown = 1;
    view->slot = 0;
    VwSyncViewRect(view, nullptr);
    EngGetDisplaySettings(&view->display);
    EngSetViewDrawMode(view, 3);
    VwSetPaneView(1, view);
    EngSetViewList(view);
    EngInvalidateView(view);
    gRenderHooks.fetchRenderSettings = fetch;
    gRenderHooks.redrawAllViews = VwRedrawAllViews;  // as the shell fills it
  }
  ~KeyedCubeScene() {
    EngSetViewList(nullptr);
    if (view) VwDisposeView(&view);
    EngDeleteScene();
    EngSetLightList(nullptr);
    EngFreeLight(light);
    EngDisposeSurface(surface);
    VwForgetAllViews();
    VwResetPanes();
    gVwHooks = VwHooks{};
    gRenderHooks = RenderHooks{};
    gMovieHooks = MovieHooks{};
    gRndViewHooks.preferenceBits = nullptr;
    gRndViewHooks.attachWindow = nullptr;
    AppSetRunning(0);
    TbInitModeFlags();
    if (window) DestroyWindow(window);
    SetPort(nullptr);
    UserResetState();
    TbSetResourceModule(nullptr);
    if (module) FreeLibrary(module);
  }
  KeyedCubeScene(const KeyedCubeScene&) = delete;
  KeyedCubeScene& operator=(const KeyedCubeScene&) = delete;
};

}  // namespace scenetest
