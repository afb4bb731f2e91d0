// A headless render set-up: the program's texts, one keyed scene object, one view
// with a 24-bit offscreen port, and a scripted view redraw that paints each
// frame from the current time and records the times it drew.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/offscreen.h"
#include "mac/resources.h"
#include "platform/kernel/clock.h"
#include "platform/resource/libloader.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/eventloop.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"
#include "tests/support/testsupport.h"

namespace rendertest {

struct Scene;
inline Scene* gScene = nullptr;

struct Scene {
  HMODULE module = nullptr;
  View3D* view = nullptr;
  std::vector<float> drawn;          // times the view was redrawn at
  std::vector<DWORD> ticks;          // the tick count as each redraw began
  std::vector<std::vector<uint8_t>> frames;  // rows of each drawn frame, top first
  std::vector<uint32_t> flagsDrawn;  // the drawn view's flag word at each redraw
  std::vector<View3D*> viewsDrawn;   // the view of each redraw
  int32_t failAt = -1;               // the redraw with this index fails
  int32_t escAfter = -1;             // Esc key-up posted after this many redraws
  DWORD frameMs = 0;                 // manual-clock time each redraw takes (FramesTake)
  bool manualClock = false;
  int32_t width = 0, height = 0;

  Scene() {
    gScene = this;
    module = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module);
    gMovieHooks = MovieHooks{};
    gRenderHooks = RenderHooks{};
    TbInitModeFlags();
    TbSetEnvFlags(ENV_MOVIES, 1);
    AppSetRunning(1);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    MovieSettings d;
    MovSettingsDefaults(&d);
    MovPutSettings(&d);
    // The one object keyed where it stands, as every object of a scene is.
    EngSetCurrentTime(0.0f);
    SceneObject* root = EngNewObject(1);
    EngSetSceneRoot(root);
    EngSetKeyNow(root);
    view = EngAllocView();
    EngInitView(view, 1);
    EngSetViewList(view);
    Resize(8, 4);
    gRenderHooks.redrawView = &Scene::Redraw;
    gRenderHooks.redrawPlayback = &Scene::Redraw;
    gRenderHooks.sizeView = &Scene::SizeView;
    EngSetCurrentTime(0.0f);
  }
  ~Scene() {
    EngSetViewList(nullptr);
    if (view->offscreen[0]) DisposeGWorld(view->offscreen[0]);
    view->offscreen[0] = nullptr;
    EngDisposeView(&view);
    EngDeleteScene();
    AppSetRunning(0);
    if (manualClock) KernelClockSetManual(false);
    TbInitModeFlags();
    gMovieHooks = MovieHooks{};
    gRenderHooks = RenderHooks{};
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    TbSetResourceModule(nullptr);
    if (module) FreeLibrary(module);
    gScene = nullptr;
  }

  void Resize(int32_t w, int32_t h) {
    if (view->offscreen[0]) DisposeGWorld(view->offscreen[0]);
    view->offscreen[0] = nullptr;
    RECT r = {0, 0, w, h};
    NewGWorld(&view->offscreen[0], 24, &r, nullptr, nullptr, 0);
    MacRect mr{0, 0, (int16_t)h, (int16_t)w};
    EngSetViewRect(view, &mr);
    width = w;
    height = h;
  }

  static void SizeView(View3D*, int32_t w, int32_t h) { gScene->Resize(w, h); }

  // From now on the tick clock is the kernel's manual clock and every redraw
  // takes `ms` of it, so loops that draw until a deadline has passed draw
  // the same frames on every machine and in every build.
  void FramesTake(DWORD ms) {
    KernelClockSetManual(true);
    manualClock = true;
    frameMs = ms;
  }

  static int32_t Redraw(View3D* v) {
    Scene& s = *gScene;
    s.ticks.push_back(GetTickCount());
    if (s.frameMs) KernelClockAdvance(s.frameMs);
    int32_t index = (int32_t)s.drawn.size();
    float t = EngGetCurrentTime();
    s.drawn.push_back(t);
    s.flagsDrawn.push_back(v->flags);
    s.viewsDrawn.push_back(v);
    if (index == s.failAt) return kVwRedrawFailed;
    GWorldPtr port = v->offscreen[0];
    PixMap* pm = *port->pixMap;
    int32_t rowBytes = TbPixMapRowBytes(port->pixMap);
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < s.height; ++y) {
      uint8_t* row = reinterpret_cast<uint8_t*>(pm->baseAddr) + (size_t)y * rowBytes;
      for (int32_t x = 0; x < s.width; ++x) {
        row[x * 3 + 0] = (uint8_t)(index * 13 + x);
        row[x * 3 + 1] = (uint8_t)(y * 7 + index);
        row[x * 3 + 2] = (uint8_t)(250 - index * 3 + (x ^ y));
        rows.insert(rows.end(), row + x * 3, row + x * 3 + 3);
      }
    }
    s.frames.push_back(rows);
    if (index + 1 == s.escAfter) {
      PostMessageA(nullptr, WM_KEYDOWN, 27, 0);
      PostMessageA(nullptr, WM_KEYUP, 27, 0);
    }
    return 0;
  }
};

}  // namespace rendertest
