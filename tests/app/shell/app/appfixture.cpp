/*
 * Runs the whole application inside a unit test: SetUp removes the settings files and installs the
 * start hooks, Start runs InitInstance, and Stop closes the frame, drains the queue and returns
 * ExitInstance's result. One scratch folder serves the whole test binary, so files with other
 * names stay there from test to test. Menu, profile and scene helpers let tests inspect or save
 * what a started application holds.
 */
#include "appfixture.h"

#include <cstdio>
#include <cstdlib>

#include "app/shell/scenedoc.h"
#include "mac/appstate.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/profile.h"
#include "platform/mfc/module.h"
#include "platform/user/menu.h"
#include "scene/prefs.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

namespace apptest {

namespace {

// Null outside the environment's SetUp and TearDown, so ConfigFolder and ConfigFile must not be
// called from static initialisers.
testsupport::ScratchDir* gConfig = nullptr;

class ConfigEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    gConfig = new testsupport::ScratchDir;
    setenv("KINRA3D_CONFIG", gConfig->path().c_str(), 1);
  }
  void TearDown() override {
    delete gConfig;
    gConfig = nullptr;
  }
};
// Registered during static initialisation so that its SetUp runs before the first test; googletest
// owns and deletes the object.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ConfigEnvironment);

void Record(const char* name) { Steps().push_back(name); }

}  // namespace

const std::string& ConfigFolder() { return gConfig->path(); }
std::string ConfigFile(const std::string& name) { return gConfig->file(name); }

std::vector<std::string>& Steps() {
  static std::vector<std::string> steps;
  return steps;
}

std::string ProfileValue(const std::string& file, const char* section, const char* key) {
  char buffer[512];
  GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file.c_str());
  return buffer;
}

void CollectMenu(HMENU menu, std::set<UINT>* ids) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    // A popup is descended into and skipped, since GetMenuItemID gives -1 for it; separators give
    // 0 and are dropped below.
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      CollectMenu(sub, ids);
      continue;
    }
    const UINT id = ::GetMenuItemID(menu, i);
    if (id != 0 && id != UINT(-1)) ids->insert(id);
  }
}

void AppTest::SetUp() {
  UserResetState();
  KernelClockSetManual(true);
  HeadlessClearMessageBoxes();
  HeadlessClearInput();
  Steps().clear();
  // A first start every time: no profile, no bars.cfg, no Debug.ini.
  for (const char* name : {"Debug.ini", "kinra3d.ini", "bars.cfg", "prefs.bin"}) std::remove(ConfigFile(name).c_str());
  PrefsSetFileName(ConfigFile("prefs.bin").c_str());
  AppSetResourceLibraryName(testsupport::ResourceFile());
  hooks_ = AppStartHooks{};
  hooks_.step = Record;
  AppSetStartHooks(&hooks_);
}

void AppTest::TearDown() {
  AppSetStartHooks(nullptr);
  AppSetResourceLibraryName(nullptr);
  PrefsDispose();
  PrefsSetFileName(nullptr);
  UserResetState();
  TbInitModeFlags();
  KernelClockSetManual(false);
}

BOOL AppTest::Start(CVexaApp& app, const char* commandLine) {
  // m_lpCmdLine needs writable storage that outlives this call, hence the copy in a member.
  cmdLine_ = commandLine ? commandLine : "";
  app.m_lpCmdLine = cmdLine_.data();
  return app.InitInstance();
}

void AppTest::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is swallowed, so messages queued behind it are still dispatched.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

int AppTest::Stop(CVexaApp& app) {
  if (AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd())) ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_CLOSE, 0, 0);
  Pump();
  return app.ExitInstance();
}

void AppTest::WriteCurrentScene(const std::string& path) {
  ASSERT_NE(AppMainFrame, nullptr);
  ASSERT_NE(AppMainFrame->SceneDocument(), nullptr);
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  CArchive ar(&file, CArchive::store);
  AppMainFrame->SceneDocument()->Serialize(ar);
  // Closing the archive flushes its buffer into the file, so it has to come before the file is
  // closed.
  ar.Close();
  file.Close();
}

void AppTest::WriteStartScene(const std::string& path) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  WriteCurrentScene(path);
  DocClearModified();
  Stop(app);
}

// Call after SetUp, which deletes prefs.bin. Both mode bits are cleared first, so mode 0 leaves
// neither: options 0x7 with mode 1 become 0x1, then 0x3.
void AppTest::SetStartupMode(int mode) {
  OSErr status = 0;
  PrefsInit(&status);
  uint32_t options = PrefsGetOptions() & ~0x6u;
  if (mode == 1) options |= 0x2;
  if (mode == 2) options |= 0x6;
  PrefsSetOptions(options);
  PrefsWriteFile();
  PrefsDispose();
}

void AppTest::NewTextByDialog(const std::string& text) {
  DialogScript script;
  script.Start({
      [&](HWND) { DialogScript::Type(text); },
      [&](HWND dialog) {
        POINT p = DialogScript::Centre(GetDlgItem(dialog, IDOK));
        HeadlessClick(p.x, p.y);
      },
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdObjectNewText, 0), 0);
  Pump();
  // The script is a local whose steps capture this call's arguments by reference, so no idle hook
  // may remain after returning.
  HeadlessSetIdleHook(nullptr, nullptr);
}

}  // namespace apptest
