// Time-line key area benchmark: one full draw of the key area with 40 rows
// of 200 keys each (marks, change bars, grid and selected marks), in a
// headless window of 1200 x 700 client pixels at zoom 64 over 4 seconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/edit/notify.h"
#include "app/edit/tldoc.h"
#include "app/edit/tlkeyarea.h"
#include "app/edit/tlkeys.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlwin.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/shellhooks.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "tools/rescomp/compiler.h"

namespace {

// The time line's template with the three scroll bars its panes place.
const char* kTemplate =
    "dialog 103\n"
    "  at 0 0 400 150\n"
    "  style WS_POPUP | WS_CAPTION\n"
    "  caption \"Time Line\"\n"
    "  font 8 \"MS Sans Serif\"\n"
    "  item ScrollBar 1007 \"\" 0 140 86 10 style SBS_HORZ\n"
    "  item ScrollBar 1008 \"\" 90 140 290 10 style SBS_HORZ\n"
    "  item ScrollBar 1010 \"\" 388 50 10 90 style SBS_VERT\n"
    "end\n";

HWND gFrame = nullptr;

bool Setup() {
  static std::vector<uint8_t> image;
  rescomp::Compiler c;
  c.AddBlocks(rescomp::BlockKind::Dialogs, "tl.txt", kTemplate);
  if (c.Failed() || !c.Build(&image)) return false;
  if (!ResRegisterProgramResources(image.data(), image.size())) return false;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TlBenchFrame";
  RegisterClassA(&wc);
  gFrame = CreateWindowExA(0, "TlBenchFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1300, 800, nullptr,
                           nullptr, nullptr, nullptr);
  TbShellHooks shell{};
  shell.sceneFrameWindow = [] { return gFrame; };
  TbSetShellHooks(&shell);
  NtfInit();
  // 40 objects, 200 keys each, 0.02 s apart (about 15 pixels at zoom 64),
  // every other key holding new values, every fifth selected.
  EngDeleteScene();
  for (int o = 0; o < 40; ++o) {
    SceneObject* obj = EngNewObject(kObjSphere);
    EngAppendTopLevel(obj);
    AnimKey previous = nullptr;
    for (int k = 0; k < 200; ++k) {
      AnimKey key = EngNewKey();
      (*key)->objectType = obj->type;
      (*key)->time = 0.02f * k;
      (*key)->transform = obj->transform;
      (*key)->transform.position.x = (float)(k / 2);
      (*key)->sameAsPrevious = (k % 2) ? 1 : 0;
      if (k % 7 == 0) (*key)->flags |= kKeySmooth;
      EngLinkKey(key, previous, nullptr);
      if (!previous) obj->keys = key;
      previous = key;
    }
  }
  if (TlOpen() != 0) return false;
  HWND d = TlGetDialogWindow();
  RECT want{0, 0, 1200, 700};
  AdjustWindowRectEx(&want, (DWORD)GetWindowLongA(d, GWL_STYLE), FALSE, (DWORD)GetWindowLongA(d, GWL_EXSTYLE));
  MoveWindow(d, 10, 10, want.right - want.left, want.bottom - want.top, TRUE);
  TlShowWindow();
  TlSetZoom(64);
  TlSetLastRow(39);
  int32_t row = 0;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next, ++row) {
    int32_t k = 0;
    for (AnimKey key = o->keys; key; key = (*key)->next, ++k)
      if (k % 5 == 0) TlSelectKey(o, key, row);
  }
  return true;
}

void BM_TlKeyAreaDraw40x200(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("time line not opened");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(TlRedrawKeys());
  }
  state.counters["marks"] = TlDrawnMarkCount();
  TlShutdown();
  TlResetHost();
  EngDeleteScene();
  NtfExit();
}
BENCHMARK(BM_TlKeyAreaDraw40x200)->Unit(benchmark::kMillisecond);

}  // namespace
