// The system-information dialog: five categories of lines about the
// system, the display, the printers and the program's and system's files,
// each line made from a format text of the resource library, and the report
// file sysinfo.txt in the configuration folder.
//
// Everything is read through the platform layer: the version, memory and
// processor queries, the registry (whose answers for the floating-point
// unit and the display come from the running system), the disks, the
// printer list and file searches.

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/hostfacts.h"
#include "platform/kernel/lstr.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/tempfile.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/splash.h"
#include "suite/runtime/splashpriv.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"
#include "suite/runtime/waitcur.h"

namespace {

constexpr int kIdCategory = 100, kIdLines = 101, kIdReport = 102;
constexpr int kCategoryCount = 5;
constexpr UINT kTxtCategoryFirst = 0x51B7;  // @text 0x51B7-0x51BB
constexpr UINT kTxtReportWritten = 0x51EB, kTxtReportFailed = 0x51EC;
constexpr size_t kReportLineLimit = 260;

// Tab stops (dialog units) of each category.  The system files are shared
// libraries whose names ("libavahi-common.so.3.5.4") run past 80 units:
// their columns start further right.
const std::vector<int> kTabStops[kCategoryCount] = {
    {100, 160}, {100}, {100, 140, 180, 220, 260}, {80, 120, 160}, {140, 190, 230}};

struct SysInfoState {
  HWND owner = nullptr;
  BOOL look3d = FALSE;
  LPARAM value = 0;
};

std::string Text(UINT id) {
  char buffer[1024];
  int n = LoadStringA(RtResourceInstance(), id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, n) : std::string();
}

// The format text filled with the arguments (at most 1024 characters).
std::string Format(UINT id, ...) {
  std::string format = Text(id);
  char out[1024];
  va_list args;
  va_start(args, id);
  wvsprintfA(out, format.c_str(), args);
  va_end(args);
  return out;
}

DWORD Kilobytes(ULONGLONG bytes) { return (DWORD)std::min<ULONGLONG>(bytes / 1024, 0xFFFFFFFFull); }

// The local time of a file time as a calendar record.
SYSTEMTIME LocalTime(const FILETIME& ft) {
  FILETIME local;
  SYSTEMTIME t{};
  FileTimeToLocalFileTime(&ft, &local);
  FileTimeToSystemTime(&local, &t);
  return t;
}

// A file's size and last change, opened for reading; false when it cannot
// be opened.
bool FileFacts(const std::string& path, DWORD* size, SYSTEMTIME* changed) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(f, &high);
  *size = high ? 0xFFFFFFFFu : low;
  FILETIME written{};
  GetFileTime(f, nullptr, nullptr, &written);
  *changed = LocalTime(written);
  CloseHandle(f);
  return true;
}

// A string value of a key under HKEY_LOCAL_MACHINE, opened for reading.
bool ReadMachineString(const char* keyPath, const char* value, std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char buffer[MAX_PATH] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  LSTATUS st = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  buffer[std::min<DWORD>(size, sizeof buffer - 1)] = 0;
  *out = buffer;
  return true;
}

bool MachineKeyHasSubkey(const char* keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char name[256];
  bool has = RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS;
  RegCloseKey(key);
  return has;
}

// ---------------------------------------------------------------------------
// The categories

// The system as Linux tells it: the distribution, the kernel, the
// processor, memory and swap as a person reads sizes, and each mounted file
// system that holds files with its free space (the report's records were made
// for drive letters and a platform version; those facts do not exist here).
void SystemLines(std::vector<std::string>* lines) {
  const HostFacts facts = PlatReadHostFacts();
  const std::string unknown = Text(0x51CD);
  lines->push_back(Format(0x51F6, facts.distribution.empty() ? unknown.c_str() : facts.distribution.c_str()));
  std::string kernel = facts.kernel.empty() ? unknown : facts.kernel;
  if (!facts.machine.empty()) kernel += " (" + facts.machine + ")";
  lines->push_back(Format(0x51F7, kernel.c_str()));
  lines->push_back(Format(0x51F8, facts.processor.empty() ? unknown.c_str() : facts.processor.c_str()));
  lines->push_back(Format(0x51D9, (unsigned long)facts.processors));
  lines->push_back(Text(MachineKeyHasSubkey("HARDWARE\\DESCRIPTION\\System\\FloatingPointProcessor") ? 0x51C8
                                                                                                      : 0x51C9));
  auto readable = [](uint64_t bytes) { return bytes ? RtReadableKilobytes(bytes / 1024) : std::string("0 MB"); };
  lines->push_back(Format(0x51F9, readable(facts.totalMemory).c_str()));
  lines->push_back(Format(0x51FA, readable(facts.availableMemory).c_str()));
  lines->push_back(Format(0x51FB, readable(facts.totalSwap).c_str()));
  lines->push_back(Format(0x51FC, readable(facts.freeSwap).c_str()));
  for (const HostMount& m : facts.mounts)
    lines->push_back(Format(0x51FD, m.point.c_str(), readable(m.freeBytes).c_str(), readable(m.totalBytes).c_str(),
                            m.type.c_str()));
  char folder[MAX_PATH] = {};
  if (GetModuleFileNameA(nullptr, folder, sizeof folder) > 0) {
    if (char* slash = std::strrchr(folder, '/')) *(slash == folder ? slash + 1 : slash) = 0;
    lines->push_back(Format(0x51FE, folder));
  }
  folder[0] = 0;
  GetTempPathA(sizeof folder, folder);
  lines->push_back(Format(0x51CC, folder));
}

void DisplayLines(std::vector<std::string>* lines) {
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return;
  const char* kDisplayKey = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";
  std::string adapter, driver;
  if (!ReadMachineString(kDisplayKey, "DriverDesc", &adapter)) adapter = Text(0x51CD);
  bool driverRead = ReadMachineString((std::string(kDisplayKey) + "\\DEFAULT").c_str(), "drv", &driver);
  lines->push_back(Format(0x51E1, adapter.c_str()));
  lines->push_back(Format(0x51E2, driverRead ? driver.c_str() : Text(0x51CD).c_str()));
  int version = GetDeviceCaps(dc, DRIVERVERSION);
  lines->push_back(Format(0x51E3, (version >> 8) & 0xFF, version & 0xFF));
  if (driverRead && !driver.empty()) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    DWORD size = 0;
    SYSTEMTIME t{};
    if (FileFacts(std::string(system) + "/" + driver, &size, &t)) {
      static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
      static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      char when[64];
      wsprintfA(when, "%s %s %2d %02d:%02d:%02d %d", kDays[t.wDayOfWeek % 7], kMonths[(t.wMonth + 11) % 12], t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wYear);
      lines->push_back(Format(0x51E4, size));
      lines->push_back(Format(0x51E5, when));
    }
  }
  lines->push_back(Format(0x51DA, GetDeviceCaps(dc, HORZRES)));
  lines->push_back(Format(0x51DB, GetDeviceCaps(dc, VERTRES)));
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  lines->push_back(Text(bits == 1 ? 0x51DC : bits == 4 ? 0x51DD : bits == 8 ? 0x51DE : (bits == 15 || bits == 16) ? 0x51DF
                                                                                                                   : 0x51E0));
  DeleteDC(dc);
}

// A printer whose driver file is no file here: a print server queue, whose
// PPD the server holds and which stands for its driver file, and the
// program's own file printer, whose driver is the program's file.  The
// platform's printer list knows their size and last change.
bool HeldDriverFacts(const char* printer, DWORD* size, SYSTEMTIME* changed) {
  GdiPrinter held;
  if (!printer || !GdiFindPrinter(printer, &held) || held.driverFileTime <= 0) return false;
  *size = (DWORD)std::min<uint64_t>(held.driverFileSize, 0xFFFFFFFFu);
  // Seconds since 1970 as a file time: 100 ns units since 1601.
  const uint64_t units = (uint64_t(held.driverFileTime) + 11644473600ull) * 10000000ull;
  FILETIME ft{(DWORD)(units & 0xFFFFFFFFu), (DWORD)(units >> 32)};
  *changed = LocalTime(ft);
  return true;
}

// The printers in the order of the enumeration; false when there are none
// or the category ended early (a printer that does not open, or driver
// facts that cannot be held): the heading is then left out.
bool PrinterLines(std::vector<std::string>* lines) {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(std::max<DWORD>(needed, 1));
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), (DWORD)buffer.size(), &needed, &count) ||
      count == 0)
    return false;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printers[i].pPrinterName, &printer, nullptr)) return false;
    DWORD size = 0;
    GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    if (size == 0 || !GetPrinterDriverA(printer, nullptr, 2, info.data(), size, &size)) {
      ClosePrinter(printer);
      return false;
    }
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2A*>(info.data());
    std::string path = driver->pDriverPath ? driver->pDriverPath : "";
    DWORD fileSize = 0;
    SYSTEMTIME t{};
    if (FileFacts(path, &fileSize, &t) || HeldDriverFacts(printers[i].pPrinterName, &fileSize, &t)) {
      // The driver file's name without its folder and extension.
      std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
      size_t dot = name.rfind('.');
      if (dot != std::string::npos && dot > 0) name.erase(dot);
      lines->push_back(Format(0x51EA, printers[i].pPrinterName, name.c_str(), (int)(driver->cVersion >> 8) & 0xFF,
                              (int)driver->cVersion & 0xFF, t.wMonth, t.wDay, t.wYear, fileSize,
                              printers[i].pPortName ? printers[i].pPortName : ""));
    }
    ClosePrinter(printer);
  }
  return true;
}

// One line per plain file (attributes at most archive and read-only)
// matching the pattern in the folder and, when given, the test.
void FileLines(const std::string& folder, const char* pattern, std::vector<std::string>* lines,
               const std::function<bool(const std::string&)>& keep = nullptr) {
  WIN32_FIND_DATAA data{};
  HANDLE search = FindFirstFileA((folder + pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (data.dwFileAttributes & ~(DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL))
      continue;
    if (keep && !keep(data.cFileName)) continue;
    SYSTEMTIME t = LocalTime(data.ftLastWriteTime);
    DWORD size = data.nFileSizeHigh ? 0xFFFFFFFFu : data.nFileSizeLow;
    // There is no version resource in the files here: a single space.
    lines->push_back(Format(0x51E8, data.cFileName, " ", t.wMonth, t.wDay, t.wYear, size));
  } while (FindNextFileA(search, &data));
  FindClose(search);
}

// The line of one library by its path: its file name, its version (what
// follows ".so." in the name, "libc.so.6" is 6; else a single space), its
// last change and size.  Nothing when the file cannot be opened.
void FileLineOf(const std::string& path, std::vector<std::string>* lines) {
  DWORD size = 0;
  SYSTEMTIME t{};
  if (!FileFacts(path, &size, &t)) return;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t so = name.find(".so.");
  const std::string version = so == std::string::npos ? " " : name.substr(so + 4);
  lines->push_back(Format(0x51E8, name.c_str(), version.c_str(), t.wMonth, t.wDay, t.wYear, size));
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// The lines of a category; the heading (empty for none) goes on top.
void CategoryLines(int category, std::vector<std::string>* lines, std::string* heading) {
  heading->clear();
  switch (category) {
    case 0:
      SystemLines(lines);
      break;
    case 1:
      DisplayLines(lines);
      break;
    case 2:
      if (PrinterLines(lines)) *heading = Text(0x51E9);
      break;
    case 3: {
      // The program's install folder: its programs first (the files a user
      // runs), then its libraries: shared objects, the resource library and
      // the filter plug-ins.
      char folder[MAX_PATH] = {};
      CfgGetProgramsDir(folder, sizeof folder);
      if (folder[0]) {
        const std::string programs = WithSlash(folder);
        FileLines(programs, "*", lines, [&](const std::string& name) { return PlatIsProgramFile(programs + name); });
        for (const char* pattern : {"*.so", "*.so.*", "*.dll"}) FileLines(programs, pattern, lines);
        char filters[MAX_PATH] = {};
        CfgGetFiltersDir(filters, sizeof filters);
        if (filters[0]) FileLines(WithSlash(filters), "*.flt", lines);
      }
      *heading = Text(0x51E7);
      break;
    }
    case 4:
      // The system's libraries: the shared libraries the program has loaded.
      for (const std::string& path : PlatLoadedLibraries()) FileLineOf(path, lines);
      *heading = Text(0x51E7);
      break;
  }
}

// The width a line needs: its text after the category's last tab stop,
// 2 pixels, and that stop in pixels.
int LineExtent(HDC dc, const std::string& line, const std::vector<int>& stops, int baseWidth) {
  size_t at = 0;
  std::string rest;
  size_t tabs = 0;
  for (; tabs < stops.size(); ++tabs) {
    size_t tab = line.find('\t', at);
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  if (tabs == stops.size()) rest = line.substr(at);
  SIZE size{0, 0};
  if (!rest.empty()) GetTextExtentPoint32A(dc, rest.c_str(), (int)rest.size(), &size);
  return size.cx + 2 + stops.back() * baseWidth / 4;
}

void FillList(HWND dialog, int category) {
  if (category < 0 || category >= kCategoryCount) return;
  HWND list = GetDlgItem(dialog, kIdLines);
  if (!list) return;
  RtWaitCursorBegin();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  const std::vector<int>& stops = kTabStops[category];
  SendMessageA(list, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
  std::vector<std::string> lines;
  std::string heading;
  CategoryLines(category, &lines, &heading);
  for (const std::string& line : lines) {
    // The first two categories keep their order; the others let the list
    // sort their lines.
    if (category < 2) SendMessageA(list, LB_INSERTSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>(line.c_str()));
    else SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  if (!heading.empty()) SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(heading.c_str()));

  SIZE base{4, 8};
  if (!UiGetDialogCharSize(&base)) base.cx = LOWORD(GetDialogBaseUnits());
  HDC dc = GetDC(list);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int extent = 0;
  if (!heading.empty()) extent = LineExtent(dc, heading, stops, base.cx);
  for (const std::string& line : lines) extent = std::max(extent, LineExtent(dc, line, stops, base.cx));
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, extent, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  RtWaitCursorEnd();
}

bool WriteAll(HANDLE file, const std::string& text) {
  DWORD written = 0;
  return WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
}

// Writes every category to sysinfo.txt in the configuration folder, then
// tells where (or that it could not).
void WriteReport(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kIdCategory);
  HWND list = GetDlgItem(dialog, kIdLines);
  char folder[MAX_PATH] = {};
  int n = CfgGetConfigDir(folder, sizeof folder);
  std::string path = WithSlash(std::string(folder, (size_t)std::max(n, 0))) + "sysinfo.txt";
  HANDLE file = n > 0 ? CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : INVALID_HANDLE_VALUE;
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    int previous = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    for (int category = 0; category < kCategoryCount && ok; ++category) {
      SendMessageA(combo, CB_SETCURSEL, category, 0);
      FillList(dialog, category);
      std::string name = Text(kTxtCategoryFirst + category);
      std::string out = name + "\r\n" + std::string(name.size(), '-') + "\r\n";
      int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
      for (int i = 0; i < count; ++i) {
        int length = (int)SendMessageA(list, LB_GETTEXTLEN, i, 0);
        std::string line(length > 0 ? (size_t)length : 0, '\0');
        if (length > 0) SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
        line.resize(std::min(std::strlen(line.c_str()), kReportLineLimit));
        out += line + "\r\n";
      }
      out += "\r\n\r\n";
      ok = WriteAll(file, out);
    }
    CloseHandle(file);
    SendMessageA(combo, CB_SETCURSEL, previous < 0 ? 0 : previous, 0);
    FillList(dialog, previous < 0 ? 0 : previous);
  }
  char title[256] = {};
  GetWindowTextA(dialog, title, sizeof title);
  std::string message = ok ? Format(kTxtReportWritten, path.c_str()) : Text(kTxtReportFailed);
  MessageBoxA(dialog, message.c_str(), title, MB_OK | MB_ICONINFORMATION);
}

void Notify(HWND owner, HWND dialog, LPARAM value) {
  if (owner) SendMessageA(owner, WM_RT_DIALOGNOTIFY, reinterpret_cast<WPARAM>(dialog), value);
}

constexpr const char* kStateProperty = "RtSysInfoState";

INT_PTR CALLBACK SysInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* st = static_cast<SysInfoState*>(GetPropA(dialog, kStateProperty));
  switch (message) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<SysInfoState*>(lParam);
      SetPropA(dialog, kStateProperty, st);
      UiSetDialogFont(dialog, RtResourceInstance(), st->look3d);
      Notify(st->owner, dialog, st->value);
      HWND combo = GetDlgItem(dialog, kIdCategory);
      for (int i = 0; i < kCategoryCount; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(kTxtCategoryFirst + i).c_str()));
      SendMessageA(combo, CB_SETCURSEL, 0, 0);
      FillList(dialog, 0);
      RtCenterWindowOn(dialog, st->owner);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kIdCategory && code == CBN_SELCHANGE) {
        FillList(dialog, (int)SendDlgItemMessageA(dialog, kIdCategory, CB_GETCURSEL, 0, 0));
        return TRUE;
      }
      if (id == kIdReport && code == BN_CLICKED) {
        WriteReport(dialog);
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        Notify(st ? st->owner : nullptr, dialog, 0);
        EndDialog(dialog, id == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
      INT_PTR answer = 0;
      RtAnswerDialogHelp(dialog, message, wParam, lParam, kSysInfoTemplate, &answer);
      return answer;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX:
      return reinterpret_cast<INT_PTR>(UiCtlColor3d(message, wParam, lParam, st ? st->look3d : FALSE));
    case WM_DESTROY:
      RemovePropA(dialog, kStateProperty);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

DWORD RtFreeKilobytes(LPCSTR path, char* letter) {
  std::string folder = path && path[0] ? path : ".";
  if (letter) *letter = path && path[0] ? path[0] : 0;
  for (char& c : folder)
    if (c == '\\') c = '/';
  // The nearest folder of the path that exists.
  for (;;) {
    DWORD a = GetFileAttributesA(folder.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) break;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
      folder = ".";
      break;
    }
    folder.erase(slash == 0 ? 1 : slash);
  }
  // The space this user can write: a file system's blocks kept for the
  // administrator are not free to the user.
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, &total, &free)) return 0;
  return Kilobytes(available.QuadPart);
}

BOOL RtSysInfoDialog(HWND owner, BOOL look3d, LPARAM value) {
  SysInfoState st;
  st.owner = owner;
  st.look3d = look3d;
  st.value = value;
  DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kSysInfoTemplate), owner, SysInfoProc,
                  reinterpret_cast<LPARAM>(&st));
  return 1;
}
