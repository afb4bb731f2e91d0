#include "app/shell/startup.h"

#include "app/edit/edithooks.h"
#include "app/edit/iastate.h"
#include "app/edit/notify.h"
#include "app/edit/undorec.h"
#include "app/edit/viewhooks.h"
#include "engine/numeric.h"
#include "mac/resources.h"
#include "render/lines.h"
#include "render/picmap.h"
#include "render/prim.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/clipboard.h"
#include "scene/dochooks.h"
#include "scene/docmenu.h"
#include "scene/eventloop.h"
#include "scene/playback.h"
#include "scene/playsync.h"
#include "scene/thumbs.h"
#include "suite/runtime/config.h"

namespace {
constexpr int32_t kStartNoMemory = -108;
}  // namespace

void AppInstallSceneHooks() {
  RndInstallTypeHooks();
  RndInstallRayHooks();
  RndSetRayMode(0);
  RndInstallPictureHooks();
  RndInstallViewHooks();
  // The engine's edge drawing goes through the renderer's line drawer.
  RndInitLineHooks();
  EngInstallLineHooks();
  EditInstallSceneHooks();
  // Delete, text edits and the view edits record their undo through these.
  EditInstallUndoHooks();
  EditInstallRayHooks();
  EditInstallViewHooks();
  ScnInstallSceneHooks();
  DocConnectLowerHooks();
  DocInstallMenuHooks();
}

int32_t AppStartServices() {
  // The configuration folder with its defaults on a first start; the
  // preferences file lives in the program's folder named there.
  CfgEnsureDefaults();
  CfgInit(FALSE);
  TbResourceHooks resources{};
  resources.cfgGetDir = CfgGetDir;
  TbSetResourceHooks(resources);
  // Without its table every broadcast (a time change among them) fails.
  const int32_t status = NtfInit();
  if (status != 0) return status;
  AppInstallSceneHooks();
  AppInstallDialogHooks();
  PlayRegisterListener();
  EditInitClipboard();
  AppSetRunning(1);
  // The dialogs' preview scene is made once at start-up.
  if (!PvwInit()) return kStartNoMemory;
  return 0;
}

void AppStopServices() {
  AppSetRunning(0);
  ClipEmpty(EditClipboard());
  BrgBridge().Shutdown();
  PvwShutdown();
  NtfExit();
}
