#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/gdi/winspool.h"
#include "platform/kernel/hostfacts.h"
#include "platform/kernel/sysinfo.h"
#include "platform/registry/sysanswers.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/splash.h"
#include "tests/suite/runtime/ui/splashfix.h"

namespace {

struct Section {
  std::string name;
  std::vector<std::string> lines;
};

// Splits a report into its sections, checking the frame of each: the name,
// a line of '-' as long, the lines, two empty lines, all ended by CR LF.
std::vector<Section> ParseReport(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "the last line ends with CR LF";
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF in: " << line;
    lines.push_back(line);
    at = end + 2;
  }
  std::vector<Section> sections;
  size_t i = 0;
  while (i < lines.size()) {
    Section s;
    s.name = lines[i++];
    EXPECT_LT(i, lines.size());
    if (i >= lines.size()) break;
    EXPECT_EQ(lines[i], std::string(s.name.size(), '-')) << s.name;
    ++i;
    while (i < lines.size() && !lines[i].empty()) s.lines.push_back(lines[i++]);
    EXPECT_TRUE(i + 1 < lines.size() + 0 || i + 2 == lines.size()) << s.name;
    EXPECT_TRUE(i + 1 < lines.size() && lines[i].empty() && lines[i + 1].empty()) << "two empty lines after " << s.name;
    i += 2;
    sections.push_back(s);
  }
  return sections;
}

class SysInfoTest : public SplashTest {
 protected:
  std::string ReportPath() {
    char folder[MAX_PATH] = {};
    CfgGetConfigDir(folder, sizeof folder);
    return std::string(folder) + "sysinfo.txt";
  }
  // Runs the dialog, presses Report, closes it; the message box shown.
  HeadlessMessageBox RunReport(HWND owner, int* selectedAfter = nullptr) {
    HeadlessClearMessageBoxes();
    Steps({[](HWND dialog) {
             SendDlgItemMessageA(dialog, 100, CB_SETCURSEL, 3, 0);
             SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), (LPARAM)GetDlgItem(dialog, 100));
           },
           [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), (LPARAM)GetDlgItem(dialog, 102)); },
           [selectedAfter](HWND dialog) {
             if (selectedAfter) *selectedAfter = (int)SendDlgItemMessageA(dialog, 100, CB_GETCURSEL, 0, 0);
             PostMessageA(dialog, WM_COMMAND, IDOK, 0);
           }});
    EXPECT_EQ(RtSysInfoDialog(owner, FALSE, 77), 1);
    EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
    return HeadlessMessageBoxes().empty() ? HeadlessMessageBox{} : HeadlessMessageBoxes().back();
  }
  // A driver file for the printers, of a known size.
  std::string DriverFile(const char* name) {
    std::string path = drivers_.file(name);
    testsupport::WriteFileBytes(path, std::string(1234, 'd'));
    return path;
  }
  testsupport::ScratchDir drivers_;
};

std::string Read(const std::string& path) { return testsupport::ReadFileBytes(path); }

}  // namespace

TEST_F(SysInfoTest, ReportHoldsEveryCategoryInItsFrame) {
  GdiSetPrinters({{"Office Laser", "lp0", "laser", DriverFile("laserdrv.so"), 0x0302, true}});
  HWND owner = Owner();
  int selected = -1;
  HeadlessMessageBox box = RunReport(owner, &selected);
  EXPECT_EQ(box.text, "The system report was written to " + ReportPath() + ".");
  EXPECT_EQ(box.caption, "System Information");
  EXPECT_EQ(box.type & 0xF0, (UINT)MB_ICONINFORMATION);
  EXPECT_EQ(selected, 3) << "the category chosen before is chosen again";

  std::vector<Section> sections = ParseReport(Read(ReportPath()));
  ASSERT_EQ(sections.size(), 5u);
  const char* names[] = {"System", "Display", "Printers", "Program Files", "System Files"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sections[i].name, names[i]);

  // System: this system's facts, not a Windows platform: the distribution,
  // the kernel as uname says, the floating-point line as /proc/cpuinfo has
  // it, memory in readable sizes, the root file system with its free space.
  const std::vector<std::string>& system = sections[0].lines;
  ASSERT_FALSE(system.empty());
  HostFacts facts = PlatReadHostFacts();
  EXPECT_EQ(system[0], "System:\t" + (facts.distribution.empty() ? std::string("Unknown") : facts.distribution));
  EXPECT_EQ(system[1], "Kernel:\t" + facts.kernel + " (" + facts.machine + ")");
  std::ifstream in("/proc/cpuinfo");
  std::string cpuinfo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string fpu = reg::CpuInfoShowsFpu(cpuinfo) ? "Floating-point unit:\tPresent" : "Floating-point unit:\tNone";
  EXPECT_NE(std::find(system.begin(), system.end(), fpu), system.end());
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  EXPECT_NE(std::find(system.begin(), system.end(), "Processors:\t" + std::to_string(si.dwNumberOfProcessors)),
            system.end());
  bool root = false, memory = false;
  for (const std::string& l : system) {
    EXPECT_EQ(l.find("Windows"), std::string::npos) << l;
    EXPECT_NE(l.rfind("Drive ", 0), 0u) << l;
    EXPECT_EQ(l.find(" KB"), std::string::npos) << "sizes as a person reads them: " << l;
    root = root || (l.rfind("/:\t", 0) == 0 && l.find(" free of ") != std::string::npos);
    memory = memory || (l.rfind("Total memory:\t", 0) == 0 && (l.find(" GB") != std::string::npos ||
                                                               l.find(" MB") != std::string::npos));
  }
  EXPECT_TRUE(root) << "the root file system with its free space";
  EXPECT_TRUE(memory);

  // Display: the headless display's name from the registry's answer.
  ASSERT_FALSE(sections[1].lines.empty());
  EXPECT_EQ(sections[1].lines[0], "Adapter:\t" REG_HEADLESS_DISPLAY_NAME);
  EXPECT_EQ(sections[1].lines[1], "Driver:\t" REG_HEADLESS_DISPLAY_DRIVER);

  // Printers: the heading, then the printer's line.
  ASSERT_EQ(sections[2].lines.size(), 2u);
  EXPECT_EQ(sections[2].lines[0], "Printer\tDriver\tVersion\tDate\tSize\tPort");
  EXPECT_EQ(sections[2].lines[1].rfind("Office Laser\tlaserdrv\t3.2\t", 0), 0u) << sections[2].lines[1];
  EXPECT_NE(sections[2].lines[1].find("\t1234\tlp0"), std::string::npos) << sections[2].lines[1];

  // Files: the heading on top.
  EXPECT_EQ(sections[3].lines.at(0), "File\tVersion\tDate\tSize");
  EXPECT_EQ(sections[4].lines.at(0), "File\tVersion\tDate\tSize");
}

TEST_F(SysInfoTest, PrinterSectionByTheList) {
  std::string driver = DriverFile("drv.so");
  struct Case {
    const char* what;
    std::vector<GdiPrinter> printers;
    std::vector<std::string> starts;  // the section's lines begin with these
  } cases[] = {
      {"no printers: no heading", {}, {}},
      {"one printer: heading, then its line",
       {{"P1", "lp0", "d", driver, 0x0100, true}},
       {"Printer\t", "P1\tdrv\t1.0\t"}},
      {"a driver file that cannot be opened: no line",
       {{"P1", "lp0", "d", driver + ".gone", 1, true}, {"P2", "lp1", "d", driver, 1, true}},
       {"Printer\t", "P2\tdrv\t0.1\t"}},
      {"a printer that does not open ends the part without the heading",
       {{"P1", "lp0", "d", driver, 1, true}, {"P2", "lp1", "d", driver, 1, false}},
       {"P1\tdrv\t"}},
  };
  HWND owner = Owner();
  for (const Case& c : cases) {
    GdiSetPrinters(c.printers);
    RunReport(owner);
    std::vector<Section> sections = ParseReport(Read(ReportPath()));
    ASSERT_EQ(sections.size(), 5u) << c.what;
    const std::vector<std::string>& lines = sections[2].lines;
    ASSERT_EQ(lines.size(), c.starts.size()) << c.what;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.starts[i], 0), 0u) << c.what << ": " << lines[i];
  }
}

// A print server queue's driver file is its PPD, which the server holds:
// no file here, so the list's facts of it (size, last change) make the line.
// A printer with neither a file nor held facts gets none.
TEST_F(SysInfoTest, AQueueWhosePpdTheServerHoldsGetsItsLine) {
  GdiPrinter queue{"Office", "Office", "Generic_PostScript_Printer", "/cups/drivers/Generic_PostScript_Printer.ppd",
                   0x0100, true};
  queue.driverFileSize = 5555;
  queue.driverFileTime = 1700000000;  // 14 November 2023, 22:13 UTC
  GdiPrinter unknown{"Nowhere", "Nowhere", "Raw", "/cups/drivers/Raw.ppd", 0, true};
  GdiSetPrinters({queue, unknown});
  RunReport(Owner());
  std::vector<Section> sections = ParseReport(Read(ReportPath()));
  ASSERT_EQ(sections.size(), 5u);
  const std::vector<std::string>& lines = sections[2].lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("Office\tGeneric_PostScript_Printer\t1.0\t11/1", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("/2023\t5555\tOffice"), std::string::npos) << lines[1];
}

// Program Files: the programs of the install folder (this test's folder),
// which are ELF files a user runs, not a pattern of another system's names;
// System Files: the shared libraries this process has loaded, each with the
// version its name carries.
TEST_F(SysInfoTest, ProgramAndSystemFilesAreTheInstallFoldersProgramsAndTheLoadedLibraries) {
  char programs[MAX_PATH] = {};
  CfgGetProgramsDir(programs, sizeof programs);
  ASSERT_TRUE(programs[0]);
  // A script with an execute bit is no program file; a shared object is a
  // library of the folder.
  const std::string folder = std::string(programs) + (programs[std::strlen(programs) - 1] == '/' ? "" : "/");
  testsupport::WriteFileBytes(folder + "notes.sh", "#!/bin/sh\n");
  chmod((folder + "notes.sh").c_str(), 0755);
  testsupport::WriteFileBytes(folder + "libkinrasample.so", std::string("\x7f" "ELF", 4) + std::string(60, '\0'));
  RunReport(Owner());
  std::remove((folder + "notes.sh").c_str());
  std::remove((folder + "libkinrasample.so").c_str());
  std::vector<Section> sections = ParseReport(Read(ReportPath()));
  ASSERT_EQ(sections.size(), 5u);
  auto has = [](const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  const std::vector<std::string>& files = sections[3].lines;
  EXPECT_TRUE(has(files, "suite_runtime_ui_tests\t \t")) << "the running program is not listed";
  EXPECT_TRUE(has(files, "libkinrasample.so\t"));
  EXPECT_FALSE(has(files, "notes.sh\t")) << "a script listed as a program";
  const std::vector<std::string>& system = sections[4].lines;
  ASSERT_GT(system.size(), 3u) << "no loaded library listed";
  EXPECT_TRUE(has(system, "libc.so.6\t6\t"));
  // The map names the files themselves, the full version in the name.
  EXPECT_TRUE(has(system, "libstdc++.so.6.") || has(system, "libc++.so.1")) << system[1];
  EXPECT_FALSE(has(system, "suite_runtime_ui_tests\t"));
}

TEST_F(SysInfoTest, AReportThatCannotBeMadeSaysSo) {
  ASSERT_EQ(mkdir(ReportPath().c_str(), 0700), 0);  // a folder in its place
  HeadlessMessageBox box = RunReport(Owner());
  EXPECT_EQ(box.text, "The system report could not be written.");
  rmdir(ReportPath().c_str());
}

TEST_F(SysInfoTest, CategoriesFillTheListWithTabsAndExtent) {
  HWND owner = Owner();
  const std::string port = "a port name long enough to measure";
  GdiSetPrinters({{"P1", port, "d", DriverFile("drv.so"), 1, true}});
  std::vector<std::string> combo;
  int count = -1, extent = 0, printerCount = -1, printerExtent = 0, portWidth = 0;
  Steps({[&](HWND dialog) {
    HWND c = GetDlgItem(dialog, 100);
    for (int i = 0; i < (int)SendMessageA(c, CB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      SendMessageA(c, CB_GETLBTEXT, i, (LPARAM)text);
      combo.push_back(text);
    }
    count = (int)SendMessageA(c, CB_GETCURSEL, 0, 0);
    extent = (int)SendDlgItemMessageA(dialog, 101, LB_GETHORIZONTALEXTENT, 0, 0);
    SendMessageA(c, CB_SETCURSEL, 2, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), (LPARAM)c);
    printerCount = (int)SendDlgItemMessageA(dialog, 101, LB_GETCOUNT, 0, 0);
    printerExtent = (int)SendDlgItemMessageA(dialog, 101, LB_GETHORIZONTALEXTENT, 0, 0);
    HWND list = GetDlgItem(dialog, 101);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(list, WM_GETFONT, 0, 0));
    SIZE size{};
    GetTextExtentPoint32A(dc, port.c_str(), (int)port.size(), &size);
    portWidth = size.cx;
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(RtSysInfoDialog(owner, FALSE, 5), 1);
  EXPECT_EQ(combo, (std::vector<std::string>{"System", "Display", "Printers", "Program Files", "System Files"}));
  EXPECT_EQ(count, 0);
  SIZE base{};
  ASSERT_TRUE(UiGetDialogCharSize(&base));
  // The width after a line's last tab stop counts, plus 2 and that stop: the
  // system lines hold nothing after their second tab.
  EXPECT_EQ(extent, 160 * base.cx / 4 + 2);
  EXPECT_EQ(printerCount, 2);
  EXPECT_GT(portWidth, 100);
  EXPECT_EQ(printerExtent, portWidth + 2 + 260 * base.cx / 4);
  // Opening and Cancel both tell the owner.
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[0].value, 5);
  EXPECT_EQ(Notices()[1].value, 0);
  EXPECT_EQ(Notices()[0].dialog, Notices()[1].dialog);
}

TEST_F(SysInfoTest, ResourcesExistWithTheirKinds) {
  HMODULE m = resources_.module();
  struct Case {
    LPCSTR type;
    std::vector<int> ids;
  } cases[] = {
      {RT_DIALOG, {0x5020, 0x5021, 0x5060}},
      {RT_BITMAP, {0x5000, 0x5001, 0x5002, 0x5010, 0x5011, 0x5012}},
      {RT_GROUP_CURSOR, {0x5000, 0x5001}},
      {RT_RCDATA, {0x5000, 0x5001}},
      {MAKEINTRESOURCEA(0x1000), {0x5021, 0x5060}},
  };
  for (const Case& c : cases)
    for (int id : c.ids)
      EXPECT_NE(FindResourceA(m, MAKEINTRESOURCEA(id), c.type), nullptr) << (ULONG_PTR)c.type << " " << std::hex << id;
  std::vector<int> texts;
  for (int id = 0x51B7; id <= 0x51BB; ++id) texts.push_back(id);
  for (int id = 0x51BD; id <= 0x51D2; ++id) texts.push_back(id);
  for (int id = 0x51D6; id <= 0x51E5; ++id) texts.push_back(id);
  for (int id = 0x51E7; id <= 0x51EC; ++id) texts.push_back(id);
  texts.push_back(0x51F5);
  for (int id = 0x51F6; id <= 0x51FE; ++id) texts.push_back(id);
  for (int id : texts) {
    char buffer[256] = {};
    EXPECT_GT(LoadStringA(m, (UINT)id, buffer, sizeof buffer), 0) << std::hex << id;
  }
  // The sound is a WAVE file.
  HRSRC wave = FindResourceA(m, MAKEINTRESOURCEA(0x5000), RT_RCDATA);
  ASSERT_NE(wave, nullptr);
  std::string bytes(static_cast<const char*>(LockResource(LoadResource(m, wave))), SizeofResource(m, wave));
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
}
