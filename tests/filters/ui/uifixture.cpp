/*
 * Prepares one scratch configuration folder for the whole test process, then starts and stops the
 * filter manager around each test. SetUp hands the resource module to the runtime, the framework
 * and the common dialogs and registers the numbox class before StartWith starts the manager.
 * TearDown clears those three holders before it frees the module. The list file lives in the
 * shared folder, so each start rewrites it, while settings go to the test's own file.
 */
#include "tests/filters/ui/uifixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/comdlg/commdlg.h"
#include "platform/kernel/profile.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/vkeys.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

namespace fltui {

namespace {

std::string MakeConfigDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra-fltui-XXXXXX";
  // mkdtemp replaces the X's inside dir itself, so dir names the real folder from here on. On
  // failure the variable stays unset and no plug-in is copied.
  if (!mkdtemp(dir.data())) return "/tmp";
  setenv("KINRA3D_CONFIG", dir.c_str(), 1);
  CfgEnsureDefaults();
  std::vector<const char*> plugins = {KINRA_BMP_PLUGIN, KINRA_TGA_PLUGIN, KINRA_META_PLUGIN};
#ifdef KINRA_JPEG_PLUGIN
  plugins.push_back(KINRA_JPEG_PLUGIN);
#endif
#ifdef KINRA_PNG_PLUGIN
  plugins.push_back(KINRA_PNG_PLUGIN);
#endif
  for (const char* from : plugins) {
    std::string name = std::strrchr(from, '/') + 1;
    testsupport::WriteFileBytes(dir + "/filters/" + name, testsupport::ReadFileBytes(from));
  }
  return dir;
}

const std::string gConfig = MakeConfigDir();

struct Cleanup {
  ~Cleanup() {
    // The fallback "/tmp" has 4 characters, so the size test keeps it from being deleted. gConfig
    // is defined before gCleanup and so destroyed after it, which keeps the string valid here.
    if (gConfig.size() > 5 && std::system(("rm -rf '" + gConfig + "'").c_str())) {
    }
  }
} gCleanup;

}  // namespace

const std::string& ConfigDir() { return gConfig; }

void DialogTest::SetUp() {
  UserTest::SetUp();
  // The export dialog moves the current folder to the chosen file's; the
  // scratch folders go at the end of each test.
  char cwd[4096] = "";
  if (getcwd(cwd, sizeof cwd)) cwd_ = cwd;
  module_ = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(module_, nullptr);
  RtSetResourceInstance(module_);
  AfxSetResourceHandle(module_);
  CommDlgSetTemplateModule(module_);
  ASSERT_NE(NumboxRegister(), 0);
  HeadlessClearMessageBoxes();
  Steps({});
  FltConnectDialogs();
  settings_ = dir_.file("dialogs.ini");
  StartWith(List());
}

void DialogTest::TearDown() {
  HeadlessSetIdleHook(nullptr, nullptr);
  HeadlessClearInput();
  FltShutdown();
  gFltDialogHooks = FltDialogHooks{};
  NumboxUnregister();
  CommDlgSetTemplateModule(nullptr);
  AfxSetResourceHandle(nullptr);
  RtSetResourceInstance(nullptr);
  if (module_) FreeLibrary(module_);
  if (!cwd_.empty() && chdir(cwd_.c_str())) {
  }
  UserTest::TearDown();
}

void DialogTest::StartWith(const std::string& list) {
  FltShutdown();
  const std::string file = gConfig + "/HALVOFLT.INI";
  std::remove(file.c_str());
  // The plug-ins' list is written once and kept.
  static std::string plugins;
  // The first start with an empty list scans the filters folder and caches the resulting file;
  // later empty starts write that cached text back without a scan.
  if (list.empty() && plugins.empty()) {
    ASSERT_GT(FltRebuildList((gConfig + "/filters").c_str(), "Filters", 1), 0);
    FltShutdown();
    plugins = testsupport::ReadFileBytes(file);
  } else {
    testsupport::WriteFileBytes(file, list.empty() ? plugins : list);
  }
  FltStartupRecord s = {};
  s.size = sizeof s;
  s.flags = 0x40E;
  s.listSection = "Filters";
  // Points into settings_, so SetUp has to assign the member before it calls StartWith.
  s.settingsFile = settings_.c_str();
  s.readDialogInfo = 1;
  ASSERT_EQ(FltStartup(&s), 1);
}




// An absent key and an empty value both give "", and a value is cut at 1023 characters.
std::string DialogTest::Setting(const std::string& section, const std::string& key) const {
  char value[1024] = "";
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, settings_.c_str());
  return value;
}

std::string DialogTest::Text(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace fltui
