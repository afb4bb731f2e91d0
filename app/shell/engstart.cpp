// The engine side's start-up and shut-down.
#include "app/shell/engstart.h"

#include "app/edit/notify.h"
#include "app/edit/vwwindows.h"
#include "app/shell/floatpal.h"
#include "engine/numeric.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "mac/alerts.h"
#include "mac/appserv.h"
#include "mac/appstate.h"
#include "mac/cursors.h"
#include "mac/errors.h"
#include "mac/resources.h"
#include "mac/toolpal.h"
#include "mac/winlayer.h"
#include "render/driver.h"
#include "render/view.h"
#include "scene/clipboard.h"
#include "scene/docmenu.h"
#include "scene/document.h"
#include "scene/playback.h"
#include "scene/prefs.h"
#include "scene/thumbs.h"

namespace {

// Steps that other code plugs in. Call passes over a null entry, so start-up and shut-down run
// with only some of them set.
AppEngineHooks gHooks = {};
int32_t gEditions = 0;
// The application's resource file; there are no resource files here.
int16_t gAppResFile = -1;

// PvwInit answers only yes or no, so its failure needs this status of its own.
constexpr int32_t kNoPreviewMemory = -108;

void Call(void (*hook)()) {
  if (hook) hook();
}

}  // namespace

// Replaces the whole table, and null clears it. To change one entry, start from a copy of
// AppGetEngineHooks, as the time line's connection does, or the other entries are lost.
void AppSetEngineHooks(const AppEngineHooks* hooks) { gHooks = hooks ? *hooks : AppEngineHooks{}; }

const AppEngineHooks& AppGetEngineHooks() { return gHooks; }

int32_t AppEditionsAvailable() { return gEditions; }

// Runs the steps in order and returns the first nonzero status. Nothing is undone here on failure:
// the steps already taken stay, and gEditions stays 1.
int32_t TbCreateStartupWindows() {
  EngResetDisplaySettings();
  int32_t status = NtfInit();
  if (status != 0) return status;
  // Publish and subscribe is there; its calls do nothing on this platform.
  gEditions = 1;
  status = TbInitObjectRegistry();
  if (status != 0) return status;
  EngInstallLineHooks();
  status = TbCreateLayerWindow();
  if (status != 0) return status;
  RenderSettings settings;
  RndInitRenderSettings(&settings);
  RndSetRenderSettings(&settings);
  Call(gHooks.shopInit);
  EditInitClipboard();
  if (!PvwInit()) return kNoPreviewMemory;
  // Must come before TbCreateToolPalette: the palette's port is bound to the application's view
  // window, and AttachToolPalette does nothing while there is none.
  Call(gHooks.openDebugWindow);
  Str255 surface;
  TbGetString(kTxtStartSurface, surface);
  EngSetCurrentSurfaceName(surface);
  Call(gHooks.registerViewListeners);
  PlayRegisterListener();
  status = TbCreateToolPalette();
  if (status != 0) return status;
  VwInitPorts();
  EngGetHiResPrimitiveMesh(nullptr);
  DocSetCurrent(nullptr);
  return 0;
}

int32_t TbOpenStartupDocument(HWND) {
  switch (PrefsGetStartupMode()) {
    case kStartupModeToolWindows:
      PrefsReopenToolWindows();
      return 0;
    case kStartupModeOpen: {
      const int32_t status = DocFileMenu(kFileItemOpen);
      // The mode flag decides here, not the status: the tool windows reopen only if a document is
      // there afterwards.
      if (TbTestModeFlags(MODE_NO_DOCUMENT)) {
        DocRefreshGlobals();
      } else {
        PrefsReopenToolWindows();
      }
      return status;
    }
    default:
      DocRefreshGlobals();
      TbActivateLayer();
      return 0;
  }
}

int32_t TbStartApplication(HWND frame) {
  // There are no resource files: the application's is always 0.
  gAppResFile = 0;
  Call(gHooks.installDialogCallbacks);
  FileSpec empty = {};
  TbSetDefaultFolder(&empty);
  OSErr prefs = 0;
  PrefsInit(&prefs);
  // Unreadable preferences only bring up an alert; the start goes on.
  if (prefs != 0) OkCancelAlert(kTxtPrefsUnreadable, kAlertOk, 0);
  // Read once, so that the busy cursor's begin and end stay paired, also when creating the windows
  // fails.
  const int32_t busy = TbStartupBusyOption();
  if (busy != 0) TbBeginBusyCursor(kStartBusyCursorSet);
  const int32_t created = TbCreateStartupWindows();
  if (busy != 0) TbEndBusyCursor();
  if (created != 0) return created;
  // No document yet: this sets MODE_NO_DOCUMENT and disables the palette.
  DocRefreshGlobals();
  TbSetModeFlags(MODE_NO_DOCUMENT, 1);
  TbActivateLayer();
  return TbOpenStartupDocument(frame);
}

// The preferences are written first because they ask the tool windows for their state, which the
// shut-down takes away. A failed write is reported but does not stop the quit.
void TbQuitApplication() {
  const OSErr written = PrefsWriteFile();
  // 1 means there was no file name, so nothing to write.
  if (written != 0 && written != 1) EngReportError(kErrContextPrefsWrite, written);
  TbShutDownEngine();
}

void TbShutDownEngine() {
  VwShutdown();
  Call(gHooks.shutDownTimeLine);
  TbDisposeFloatingPalette();
  Call(gHooks.shopShutdown);
  NtfExit();
}
