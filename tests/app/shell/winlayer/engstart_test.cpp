// The engine's start-up and shut-down: the order of the steps, seen from
// recording hooks that also look at what the real steps left behind, the
// start-up document by mode, and the preferences' read and write failures.
#include "app/shell/engstart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/edit/notify.h"
#include "app/shell/floatpal.h"
#include "app/shell/startup.h"
#include "mac/appstate.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/toolpal.h"
#include "mac/winlayer.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/fileapi.h"
#include "platform/resource/libloader.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/prefs.h"
#include "scene/thumbs.h"
#include "tests/app/shell/enginefix.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

std::vector<std::string> gSteps;

// What the real steps have done when a hook runs.
struct Seen {
  bool prefsRead, folderEmpty, table, layerWindow, preview, palette, floater;
};
std::vector<Seen> gSeen;

bool TableExists() { return NtfBroadcast(29, nullptr) != kNtfNoTable; }

void Note(const char* step) {
  gSteps.push_back(step);
  FileSpec folder;
  TbGetDefaultFolder(&folder);
  gSeen.push_back(Seen{PrefsBytes() != nullptr, folder.name[0] == 0 && folder.volume == 0 && folder.folderId == 0,
                       TableExists(), TbGetLayerWindow() != nullptr, PvwDefaultObject() != nullptr,
                       TbGetToolPalette() != nullptr, TbFloatingPaletteExists() != 0});
}

HWND gFrame = nullptr;
HWND gGroup = nullptr;

class EngStartTest : public EngineResourceTest {
 protected:
  void SetUp() override {
    EngineResourceTest::SetUp();
    if (HasFatalFailure()) return;
    AppInstallSceneHooks();
    AppInstallWindowLayerHooks();
    gSteps.clear();
    gSeen.clear();
    AppEngineHooks hooks{};
    hooks.installDialogCallbacks = [] { Note("dialogs"); };
    hooks.shopInit = [] { Note("shop"); };
    hooks.openDebugWindow = [] { Note("debug"); };
    hooks.registerViewListeners = [] { Note("view listeners"); };
    hooks.shutDownTimeLine = [] { Note("time line off"); };
    hooks.shopShutdown = [] { Note("shop off"); };
    AppSetEngineHooks(&hooks);
    TbWinLayerHooks layer = TbGetWinLayerHooks();
    layer.attachToolPalette = [](WindowPtr) { Note("palette"); };
    TbSetWinLayerHooks(&layer);
    // A default folder that start-up must clear.
    FileSpec folder = {};
    folder.volume = 3;
    folder.name[0] = 1;
    folder.name[1] = 'x';
    TbSetDefaultFolder(&folder);
    TbInitModeFlags();
  }
  void TearDown() override {
    TbDisposeFloatingPalette();
    TbSetFloaterHooks(nullptr);
    TbSetShellHooks(nullptr);
    AppFreeServices();
    TbShutDownEngine();
    AppSetEngineHooks(nullptr);
    TbSetWinLayerHooks(nullptr);
    DocSetHooks(nullptr);
    TbInitModeFlags();
    EngineResourceTest::TearDown();
  }
  // A preferences file with the option bits, written before start-up.
  void WritePrefs(uint32_t options) {
    OSErr status = 0;
    PrefsInit(&status);
    ASSERT_EQ(status, 0);
    PrefsSetOptions(options);
    ASSERT_EQ(PrefsWriteFile(), 0);
    PrefsDispose();
  }
};

TEST_F(EngStartTest, StartUpRunsItsStepsInOrder) {
  WritePrefs(kPrefsDefaultOptions & ~0x6u);  // start-up mode 0
  EXPECT_EQ(TbStartApplication(nullptr), 0);
  ASSERT_EQ(gSteps, std::vector<std::string>({"dialogs", "shop", "debug", "view listeners", "palette"}));
  // The dialogs' callbacks come before the folder and the preferences.
  EXPECT_FALSE(gSeen[0].prefsRead);
  EXPECT_FALSE(gSeen[0].folderEmpty);
  EXPECT_FALSE(gSeen[0].table);
  EXPECT_FALSE(gSeen[0].layerWindow);
  // The Shop starts after the table and the layer window, before the preview.
  EXPECT_TRUE(gSeen[1].prefsRead);
  EXPECT_TRUE(gSeen[1].folderEmpty);
  EXPECT_TRUE(gSeen[1].table);
  EXPECT_TRUE(gSeen[1].layerWindow);
  EXPECT_FALSE(gSeen[1].preview);
  // The debug window after the preview scene; the palette after both.
  EXPECT_TRUE(gSeen[2].preview);
  EXPECT_FALSE(gSeen[2].palette);
  EXPECT_FALSE(gSeen[3].palette);
  // What start-up leaves: no document, the palette disabled, the layer active.
  EXPECT_EQ(TbTestModeFlags(MODE_NO_DOCUMENT), 1);
  EXPECT_EQ(DocGetCurrent(), nullptr);
  ASSERT_NE(TbGetToolPalette(), nullptr);
  EXPECT_EQ(TbGetCurrentTool(), 0);
  EXPECT_EQ(TbToolPaletteEnabled(), 0);
  EXPECT_EQ(TbGetActiveWindow(), TbGetLayerWindow());
  EXPECT_EQ(TbLayerVisible(), 1);
  EXPECT_EQ(AppEditionsAvailable(), 1);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(EngStartTest, ShutDownRunsItsStepsInOrder) {
  WritePrefs(kPrefsDefaultOptions & ~0x6u);
  ASSERT_EQ(TbStartApplication(nullptr), 0);
  // A floating layer window to dispose of, over a frame.
  gFrame = TopLevel();
  TbShellHooks shell{};
  shell.sceneFrameWindow = [] { return gFrame; };
  TbSetShellHooks(&shell);
  TbFloaterHooks floater{};
  floater.createGroupRollup = [](HWND frame) {
    gGroup = CreateWindowExA(0, "Rec", "group", WS_POPUP, 0, 0, 100, 200, frame, nullptr, nullptr, nullptr);
    return gGroup;
  };
  floater.destroyGroupRollup = [](HWND group) {
    Note("floater off");
    DestroyWindow(group);
  };
  TbSetFloaterHooks(&floater);
  ASSERT_EQ(TbCreateFloatingPalette(), 1);
  // The options changed during the run are what the file gets.
  PrefsSetOptions(kPrefsDefaultOptions | 0x6u);
  gSteps.clear();
  gSeen.clear();
  TbQuitApplication();
  ASSERT_EQ(gSteps, std::vector<std::string>({"time line off", "floater off", "shop off"}));
  EXPECT_TRUE(gSeen[0].floater);
  EXPECT_TRUE(gSeen[0].table);
  EXPECT_TRUE(gSeen[2].table);
  EXPECT_FALSE(gSeen[2].floater);
  EXPECT_FALSE(TableExists());
  // The preferences were written first.
  const std::string bytes = testsupport::ReadFileBytes(dir_.file("prefs.bin"));
  ASSERT_EQ(bytes.size(), (size_t)kPrefsSize);
  EXPECT_EQ(LoadLE32(bytes.data() + 4), kPrefsDefaultOptions | 0x6u);
}

TEST_F(EngStartTest, AFailedPreferencesWriteIsReportedAndShutDownGoesOn) {
  WritePrefs(kPrefsDefaultOptions & ~0x6u);
  ASSERT_EQ(TbStartApplication(nullptr), 0);
  PrefsSetFileName(dir_.file("gone/prefs.bin").c_str());
  gSteps.clear();
  testing::internal::CaptureStdout();
  TbQuitApplication();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error #"), std::string::npos) << out;
  EXPECT_EQ(gSteps, std::vector<std::string>({"time line off", "shop off"}));
  EXPECT_FALSE(TableExists());
}

TEST_F(EngStartTest, UnreadablePreferencesShowAlert168AndStartWithTheDefaults) {
  // A folder where the file should be: it exists and cannot be read.
  ASSERT_TRUE(CreateDirectoryA(dir_.file("prefs.bin").c_str(), nullptr));
  EXPECT_EQ(TbStartApplication(nullptr), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  Str255 expected;
  TbGetString(kTxtPrefsUnreadable, expected);
  ASSERT_GT(expected[0], 0);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, std::string((const char*)expected + 1, expected[0]));
  // Start-up went on to its end.
  EXPECT_NE(TbGetToolPalette(), nullptr);
  EXPECT_EQ(gSteps.back(), "palette");
}

TEST_F(EngStartTest, MissingPreferencesKeepTheDefaultStartUpMode) {
  EXPECT_EQ(TbStartApplication(nullptr), 0);
  EXPECT_EQ(PrefsGetStartupMode(), kStartupModeToolWindows);
  EXPECT_EQ(PrefsGetOptions(), kPrefsDefaultOptions);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // The defaults went to a new file.
  EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("prefs.bin")).size(), (size_t)kPrefsSize);
}

std::vector<std::string> gOpened;

TEST_F(EngStartTest, StartUpDocumentByMode) {
  struct Case {
    uint32_t modeBits;  // bits 0x2 and 0x4 of the options
    int32_t status;
    std::vector<std::string> opened;
  } cases[] = {
      {0x0, 0, {}},
      {0x4, 0, {}},  // bit 0x4 alone is mode 0 too
      {0x2, 0, {"rollup 261"}},
      {0x6, 0x60000, {"chooser"}},  // File Open, cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modeBits);
    // The tool windows keep their places; the transform rollup was open.
    OSErr status = 0;
    PrefsInit(&status);
    PrefsSetOptions((kPrefsDefaultOptions & ~0x6u) | c.modeBits | 0x1u);
    StoreLE32(PrefsBytes() + kPrefsRollupPlace, 1);
    ASSERT_EQ(PrefsWriteFile(), 0);
    PrefsDispose();
    gOpened.clear();
    gDocHooks.showRollup = [](int32_t id, int32_t, int32_t) {
      gOpened.push_back("rollup " + std::to_string(id));
      return 1;
    };
    gDocHooks.getFile = [](int32_t, const OSType*, FileSpec*) {
      gOpened.push_back("chooser");
      return -128;
    };
    EXPECT_EQ(TbStartApplication(nullptr), c.status);
    EXPECT_EQ(gOpened, c.opened);
    EXPECT_EQ(TbTestModeFlags(MODE_NO_DOCUMENT), 1);
    EXPECT_EQ(DocGetCurrent(), nullptr);
    EXPECT_EQ(TbLayerVisible(), 1);
    AppFreeServices();
    TbShutDownEngine();
    TbInitModeFlags();
  }
}

TEST_F(EngStartTest, TheSampleToolsServicesTakeTheSamePath) {
  // Without a frame: the engine state of start-up, then the run state.
  gSteps.clear();
  ASSERT_EQ(TbCreateStartupWindows(), 0);
  EXPECT_EQ(gSteps, std::vector<std::string>({"shop", "debug", "view listeners", "palette"}));
  EXPECT_TRUE(TableExists());
  AppFreeServices();
  EXPECT_EQ(TbGetToolPalette(), nullptr);
  EXPECT_EQ(TbGetLayerWindow(), nullptr);
  TbShutDownEngine();
  EXPECT_FALSE(TableExists());
}

}  // namespace
