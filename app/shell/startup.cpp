/*
 * Connects the program's layers through global tables of function pointers, and starts and ends
 * the services behind them. AppStartProgramServices prepares the configuration folder and fills
 * the tables. AppStartServices calls it, makes the start-up windows and sets the run state last,
 * so those windows are made with the tables already filled. AppFreeServices clears the run state
 * before it takes anything down, and AppStopServices adds the engine's shut-down after it.
 */
#include "app/shell/startup.h"

#include "app/shell/connect.h"
#include "app/shell/engstart.h"
#include "app/shell/floatpal.h"
#include "app/shell/pick.h"
#include "bmx/bmxreader.h"
#include "mac/appstate.h"
#include "mac/toolpal.h"
#include "mac/winlayer.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/config.h"
#include "platform/user/winuser.h"
#include "scene/moviehooks.h"
#include "scene/prefs.h"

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

// The stored "Toolbox" rectangle, when tool windows keep their places.
int32_t ToolboxPlacement(RECT* out) {
  // On 0 the rectangle in out is left untouched, so a caller must test the answer before reading
  // it.
  if (!PrefsRestoreToolWindows() || !PrefsBytes()) return 0;
  uint8_t place[kPrefsPlaceSize];
  // The four edges are little-endian 32-bit values at offsets 4, 8, 12 and 16; the first four
  // bytes are skipped. Bytes 0A 00 00 00 at offset 4 give a left edge of 10.
  PrefsGetToolboxPlace(place);
  *out = RECT{(LONG)(int32_t)LoadLE32(place + 4), (LONG)(int32_t)LoadLE32(place + 8),
              (LONG)(int32_t)LoadLE32(place + 12), (LONG)(int32_t)LoadLE32(place + 16)};
  return 1;
}

// The document layer enables the palette while a document is current.
void SetPaletteEnabled(int32_t dirty) {
  if (dirty) {
    TbSetMenusDirty();
  } else {
    TbClearMenusDirty();
  }
}

void EnsureFloatingLayer() { TbCreateFloatingPalette(); }

}  // namespace

void AppInstallSceneHooks() {
  RndInstallTypeHooks();
  RndInstallRayHooks();
  RndSetRayMode(0);
  RndInstallPictureHooks();
  AppConnectPictureHooks();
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

void AppInstallWindowLayerHooks() {
  // The table is read, changed in two fields and written back, so the window layer's other hooks
  // keep their values.
  TbWinLayerHooks layer = TbGetWinLayerHooks();
  layer.toolReleaseMode = PrefsGetToolReleaseMode;
  layer.toolboxPlacement = ToolboxPlacement;
  TbSetWinLayerHooks(&layer);
  gRndRayHooks.recordRayHit = TbRecordRayHit;
  gDocHooks.setMenusDirty = SetPaletteEnabled;
  gDocHooks.layerChange = TbNotifyLayerChange;
  gDocHooks.ensureFloatingLayer = EnsureFloatingLayer;
  gDocHooks.showFloatingPalette = TbShowFloatingPalette;
  gMovieHooks.setMenusDirty = TbSetMenusDirty;
  gMovieHooks.clearMenusDirty = TbClearMenusDirty;
}

void AppStartProgramServices() {
  // The configuration folder with its defaults on a first start; the
  // preferences file lives in the program's folder named there.
  CfgEnsureDefaults();
  CfgInit(FALSE);
  std::string wanted, why;
  // The start goes on after the box: a temporary folder only costs the user the settings kept in
  // this session. The call fills both strings for the text.
  if (KernelConfigFolderIsStandIn(&wanted, &why)) {
    const std::string text = "The configuration folder " + wanted + " cannot be made (" + why +
                             ").\n\nThe settings of this session are kept in " + KernelConfigFolder() +
                             " and last only as long as that temporary folder.";
    MessageBoxA(nullptr, text.c_str(), "Halvo KINRA 3D", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
  // Value-initialised, so a hook not set here is null rather than garbage.
  TbResourceHooks resources{};
  resources.cfgGetDir = CfgGetDir;
  TbSetResourceHooks(resources);
  AppInstallSceneHooks();
  AppInstallDialogHooks();
  AppInstallWindowLayerHooks();
  // Embedded drawings of the device layer play through the BMX reader.
  BmxReaderStartup();
}

int32_t AppStartServices() {
  AppStartProgramServices();
  const int32_t status = TbCreateStartupWindows();
  // A failed step leaves the run state unset and hands its status to the caller.
  if (status != 0) return status;
  AppSetRunning(1);
  return 0;
}

void AppFreeServices() {
  AppSetRunning(0);
  ClipEmpty(EditClipboard());
  BrgBridge().Shutdown();
  PvwShutdown();
  TbDisposeToolPalette();
  TbResetWindowLayer();
  TbFreeObjectRegistry();
}

void AppStopServices() {
  AppFreeServices();
  TbShutDownEngine();
}
