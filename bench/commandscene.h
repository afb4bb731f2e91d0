// The movie benchmarks' scene: two shaded texts keyed to turn and move
// over four seconds in a shown view over a headless window, rendered by
// the render command as the program runs it (the settings fetched, the
// main view sized to the output), and the scratch folder of a run.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "bench/benchscene.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "engine/window2d.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "render/driver.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/eventloop.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"
#include "scene/renderworkers.h"

namespace benchmovie {

inline MovRenderSettings gSettings;
inline int32_t FetchSettings(MovRenderSettings* out) {
  *out = gSettings;
  return 1;
}

// Files of one run, removed at its end.
struct ScratchFolder {
  std::string path;
  explicit ScratchFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/kinra-") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
    // The program's profile goes there too, never into the user's own.
    setenv("KINRA3D_CONFIG", path.c_str(), 1);
  }
  ~ScratchFolder() {
    if (!path.empty()) {
      const std::string command = "rm -rf '" + path + "'";
      if (std::system(command.c_str()) != 0) {
      }
    }
  }
  std::string File(const char* name) const { return path + "/" + name; }
};

// The text scene in a shown view over a headless window of its own: the
// first pane's view and the head of the view list, drawn shaded; every
// object keyed where it stands, as the program's objects are.
struct CommandScene {
  HMODULE module = nullptr;
  benchscene::Lighting lighting;
  std::vector<SceneObject*> objects;
  View3D* view = nullptr;
  HWND window = nullptr;

  CommandScene(int16_t width, int16_t height, int16_t fps, const char* windowClass) {
    module = LoadLibraryA(KINRA_RESOURCE_FILE);
    TbSetResourceModule(module);
    UserResetState();
    HeadlessClearInput();
    RndInstallRayHooks();
    gRndRayHooks = RndRayHooks{};
    gMovieHooks = MovieHooks{};
    gRenderHooks = RenderHooks{};
    EditInstallViewHooks();
    gVwHooks = VwHooks{};
    gRndViewHooks.preferenceBits = [] { return 0u; };  // no title strips or icons
    TbInitModeFlags();
    TbSetEnvFlags(ENV_MOVIES, 1);
    AppSetRunning(1);
    MovieSettings defaults;
    MovSettingsDefaults(&defaults);
    MovPutSettings(&defaults);

    EngSetCurrentTime(0.0f);
    float x = -1.0f;
    for (int which = 0; which < 2; ++which) {
      Mesh* m = benchscene::TextMesh(which);
      if (!m) continue;
      SceneObject* o = EngNewObject(kObjMesh);
      o->objectMesh = o->displayMesh = m;
      o->surface = lighting.surface;
      o->transform.rotation = {-0.6f, 0.3f, 0.1f};
      o->transform.position = {x, -0.7f, 0};
      o->transform.scale = {1, 1, 0.15f};
      x += 1.1f;
      EngAppendTopLevel(o);
      EngSetCurrentTime(0.0f);
      EngSetKeyNow(o);
      // A second key: the texts turn and move through the movie.
      o->transform.rotation = {-0.2f, 1.1f, 0.4f};
      o->transform.position = {x - 0.5f, -0.2f, 0.3f};
      EngSetCurrentTime(4.0f);
      EngSetKeyNow(o);
      EngSetCurrentTime(0.0f);
      objects.push_back(o);
    }
    EngUpdateAllMatrices();

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = windowClass;
    RegisterClassA(&wc);
    window = CreateWindowExA(0, windowClass, "view", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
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

    gSettings = MovRenderSettings{};
    gSettings.width = width;
    gSettings.height = height;
    gSettings.mode = 3;
    gSettings.antialias = 1;
    gSettings.depth = 24;
    gSettings.framesPerSecond = fps;
    gSettings.end1 = 4.0f;
    gSettings.qualityCode = 4;
    gSettings.outputKind = 4;
    gSettings.outputScale = 1.0f;
    gSettings.options.antialias = 1;
    gRenderHooks.fetchRenderSettings = FetchSettings;
    gRenderHooks.redrawAllViews = VwRedrawAllViews;  // as the shell fills it
  }
  ~CommandScene() {
    EngSetViewList(nullptr);
    if (view) VwDisposeView(&view);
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
    TbSetResourceModule(nullptr);
    if (module) FreeLibrary(module);
  }

  // The command over 0..end seconds (range mode 3: the time line's range).
  int32_t Render(const std::string& path, float end) {
    gSettings.start2 = 0.0f;
    gSettings.end2 = end;
    EngSetCurrentTime(0.0f);
    MovSetRangeMode(3);
    return MovRender(path.c_str(), nullptr, 0);
  }
};

}  // namespace benchmovie
