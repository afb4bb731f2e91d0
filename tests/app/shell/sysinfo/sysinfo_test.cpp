// System Information as a user opens it in the started program (Help >
// About, the System Info button, Report), with this binary's private print
// server: the Printers part lists the server's queues (their PPDs standing
// for the driver files) and the file printer, Program Files the programs of
// the install folder, System Files the shared libraries the program has
// loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/shell/app/appfixture.h"
#include "platform/gdi/winspool.h"
#include "platform/winspool/wspcups.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "tests/support/cupsd.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

using testsupport::CupsdServer;

const auto* kServer = ::testing::AddGlobalTestEnvironment(new testsupport::CupsdEnvironment);

constexpr UINT kCmdAppAbout = 57664;
constexpr int kAboutSysInfo = 110, kSysInfoReport = 102;

class SysInfoTest : public AppTest {};

struct Drive {
  int step = 0;
  HWND about = nullptr;
};

// The lines of the report's part named `name` (after its rule of '-').
std::vector<std::string> Part(const std::string& report, const std::string& name) {
  std::vector<std::string> lines;
  size_t at = report.find(name + "\r\n" + std::string(name.size(), '-') + "\r\n");
  if (at == std::string::npos) return lines;
  at += 2 * name.size() + 4;
  while (at < report.size()) {
    const size_t end = report.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    lines.push_back(report.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool Starts(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST_F(SysInfoTest, TheReportListsTheQueuesTheFilePrinterTheProgramsAndTheLoadedLibraries) {
  if (!testsupport::Cupsd()) GTEST_SKIP() << "no private print server";
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Drive drive;
  HeadlessClearMessageBoxes();
  // The About box: its System Info button; System Information: Report,
  // then OK; the About box: OK.
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* d = static_cast<Drive*>(context);
        HWND active = ::GetActiveWindow();
        if (!active) return FALSE;
        if (d->step == 0 && ::GetDlgItem(active, kAboutSysInfo)) {
          d->about = active;
          d->step = 1;
          ::PostMessageA(active, WM_COMMAND, MAKEWPARAM(kAboutSysInfo, BN_CLICKED),
                         (LPARAM)::GetDlgItem(active, kAboutSysInfo));
          return TRUE;
        }
        if (d->step == 1 && active != d->about && ::GetDlgItem(active, kSysInfoReport)) {
          d->step = 2;
          ::PostMessageA(active, WM_COMMAND, MAKEWPARAM(kSysInfoReport, BN_CLICKED),
                         (LPARAM)::GetDlgItem(active, kSysInfoReport));
          ::PostMessageA(active, WM_COMMAND, IDOK, 0);
          return TRUE;
        }
        if (d->step == 2 && active == d->about) {
          d->step = 3;
          ::PostMessageA(active, WM_COMMAND, IDOK, 0);
          return TRUE;
        }
        return FALSE;
      },
      &drive);
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, kCmdAppAbout, 0);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_EQ(drive.step, 3) << "the dialogs were not reached";
  const std::string report = testsupport::ReadFileBytes(ConfigFile("sysinfo.txt"));
  ASSERT_FALSE(report.empty()) << "no report in " << ConfigFile("sysinfo.txt");

  const std::vector<std::string> printers = Part(report, "Printers");
  ASSERT_GE(printers.size(), 4u) << report;
  EXPECT_EQ(printers[0], "Printer\tDriver\tVersion\tDate\tSize\tPort");
  EXPECT_TRUE(Starts(printers, std::string(CupsdServer::kPostScriptQueue) + "\tGeneric_PostScript_Printer\t"));
  EXPECT_TRUE(Starts(printers, std::string(CupsdServer::kRasterQueue) + "\tEpson_9_Pin_Series\t"));
  // The file printer: its driver file "file.ppd" is the program's own.
  EXPECT_TRUE(Starts(printers, std::string(kWspFilePrinterName) + "\tfile\t")) << report;
  for (const std::string& line : printers) EXPECT_EQ(line.find("\t0\t"), std::string::npos) << "no size: " << line;

  const std::vector<std::string> files = Part(report, "Program Files");
  EXPECT_TRUE(Starts(files, "app_shell_sysinfo_tests\t")) << "the running program";
  const std::vector<std::string> system = Part(report, "System Files");
  EXPECT_TRUE(Starts(system, "libc.so.6\t6\t"));
  EXPECT_TRUE(Starts(system, "libcups.so.2\t2\t")) << "the print server's library the program loaded";
  Stop(app);
}

}  // namespace
}  // namespace apptest
