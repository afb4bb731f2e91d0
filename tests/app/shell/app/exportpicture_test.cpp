// Render > Export Picture after the start-up: the picture handed to the
// export bridge is the view the frame shows active (the camera view of the
// start-up's new scene), not merely the first of the scene's view list,
// which a new scene leaves at another view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/edit/vwwindows.h"
#include "app/shell/sceneview.h"
#include "filters/fltmanager.h"
#include "appfixture.h"
#include "mac/offscreen.h"
#include "platform/registry/registry.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/brgexport.h"

namespace apptest {
namespace {

struct Exported {
  std::vector<uint8_t> rows;  // bottom-up, as the bridge reads a DIB
  LONG width = 0, height = 0;
  size_t rowBytes = 0;
} gExported;

using ExportPictureTest = AppTest;

TEST_F(ExportPictureTest, TheActiveViewsPictureGoesToTheBridge) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  auto* active = dynamic_cast<CSceneView*>(AppMainFrame->GetActiveView());
  ASSERT_NE(active, nullptr);
  View3D* shown = VwFromWindow(active->GetMacPort());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, VwPaneView(1));
  GWorldPtr off = VwGetOffscreenPort(shown);
  ASSERT_NE(off, nullptr);
  const PixMap& pm = **off->pixMap;
  const LONG height = -pm.header->bmiHeader.biHeight;
  ASSERT_GT(height, 0);
  const size_t rowBytes = pm.rowBytes & kPixMapRowBytesMask;
  // A mark of its own in the active view's picture, top and bottom rows.
  auto* bits = reinterpret_cast<uint8_t*>(pm.baseAddr);
  std::memset(bits, 0x5A, rowBytes);
  std::memset(bits + size_t(height - 1) * rowBytes, 0xA5, rowBytes);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  const BrgFilterHooks saved = gBrgFilterHooks;
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return int32_t(1); };
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord*, char*, size_t) -> int32_t {
    const BITMAPINFOHEADER* h = BrgExportHeader();
    const auto* p = static_cast<const uint8_t*>(BrgExportPixels());
    if (h && p) {
      gExported.width = h->biWidth;
      gExported.height = h->biHeight;
      gExported.rowBytes = ((size_t(h->biWidth) * h->biBitCount + 31) / 32) * 4;
      gExported.rows.assign(p, p + gExported.rowBytes * size_t(h->biHeight));
    }
    return 0;
  };
  gExported = Exported{};
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(32774, 0), 0);
  Pump();
  gBrgFilterHooks = saved;
  BrgBridge().Shutdown();

  ASSERT_EQ(gExported.height, height);
  ASSERT_FALSE(gExported.rows.empty());
  // Bottom-up: the marked bottom row first, the marked top row last.
  EXPECT_EQ(gExported.rows.front(), 0xA5);
  EXPECT_EQ(gExported.rows[gExported.rowBytes * size_t(height - 1)], 0x5A);
  Stop(app);
}

// The export dialog the bridge asks for belongs to the main window, so that
// the frame is disabled while it is up (without an owner a click on the
// frame's menu ran its commands under the dialog) and gets the activation
// back when it goes, rather than the floating palette.
HWND gExportOwner = nullptr;

TEST_F(ExportPictureTest, TheExportDialogBelongsToTheMainWindow) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  const BrgFilterHooks savedBridge = gBrgFilterHooks;
  const FltDialogHooks savedDialogs = gFltDialogHooks;
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return int32_t(1); };
  ASSERT_NE(gBrgFilterHooks.fileDialog, nullptr);  // the program's own
  gExportOwner = nullptr;
  gFltDialogHooks.exportDialog = [](FltRequest*, void* owner, FltFileDialogParams*) -> int32_t {
    gExportOwner = static_cast<HWND>(owner);
    return 0;  // cancelled
  };
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(32774, 0), 0);
  Pump();
  gFltDialogHooks = savedDialogs;
  gBrgFilterHooks = savedBridge;
  BrgBridge().Shutdown();
  EXPECT_EQ(gExportOwner, AppMainFrame->GetSafeHwnd());
  Stop(app);
}

}  // namespace
}  // namespace apptest
