// The list of printers behind EnumPrintersA and its neighbours.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/winbase.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/config.h"
#include "platform/kernel/profile.h"

namespace {

struct Printers {
  std::mutex lock;
  std::vector<GdiPrinter> list;
  bool listSet = false;
  std::map<std::string, std::string> received;
  std::map<std::string, long> taken;
  std::vector<GdiPrinter> own;  // the program's own printers, after the others
  std::map<uintptr_t, GdiPrinter> open;  // handle -> the printer as it was opened
  uintptr_t next = 0x5000;
};

Printers& P() {
  static auto* p = new Printers;
  return *p;
}

// Lays out records followed by their texts in a caller's buffer.
class Packer {
 public:
  Packer(LPBYTE buffer, DWORD size, size_t records, size_t recordSize)
      : buffer_(buffer), size_(size), text_(records * recordSize) {}
  // Reserves room for a text; returns where it goes (null when only counting).
  LPSTR Text(const std::string& s) {
    size_t at = text_;
    text_ += s.size() + 1;
    if (!fits()) return nullptr;
    std::memcpy(buffer_ + at, s.c_str(), s.size() + 1);
    return reinterpret_cast<LPSTR>(buffer_ + at);
  }
  bool fits() const { return buffer_ && text_ <= size_; }
  DWORD needed() const { return (DWORD)text_; }

 private:
  LPBYTE buffer_;
  DWORD size_;
  size_t text_;
};

}  // namespace

namespace {

// The printer table of the configuration folder, read afresh on each use.
std::vector<GdiPrinter> ReadTable() {
  std::vector<GdiPrinter> list;
  std::string folder = KernelConfigFolder();
  if (folder.empty()) return list;
  std::string file = folder + "/printers.ini";
  char name[256];
  for (int i = 1;; ++i) {
    std::string key = std::to_string(i);
    if (!GetPrivateProfileStringA("Printers", key.c_str(), "", name, sizeof name, file.c_str()) || !name[0]) break;
    GdiPrinter p;
    p.name = name;
    auto text = [&](const char* k, const char* d) {
      char v[512];
      GetPrivateProfileStringA(name, k, d, v, sizeof v, file.c_str());
      return std::string(v);
    };
    auto number = [&](const char* k, int d) { return (int)GetPrivateProfileIntA(name, k, d, file.c_str()); };
    p.port = text("Port", "LPT1:");
    p.driverName = text("Driver", "DRIVER");
    p.driverPath = text("DriverPath", ("/drivers/" + p.driverName + ".drv").c_str());
    p.opens = number("Opens", 1) != 0;
    p.postScript = number("PostScript", 0) != 0;
    p.dpiX = number("DpiX", 300);
    p.dpiY = number("DpiY", p.dpiX);
    p.physicalWidth = number("PhysicalWidth", p.dpiX * 17 / 2);
    p.physicalHeight = number("PhysicalHeight", p.dpiY * 11);
    p.offsetX = number("OffsetX", p.dpiX / 4);
    p.offsetY = number("OffsetY", p.dpiY / 4);
    p.horzRes = number("HorzRes", p.physicalWidth - 2 * p.offsetX);
    p.vertRes = number("VertRes", p.physicalHeight - 2 * p.offsetY);
    p.colors = number("Colors", 2);
    p.devModeSize = number("DevModeSize", (int)sizeof(DEVMODEA));
    p.copies = number("Copies", 1);
    p.collate = number("Collate", 0);
    p.paperSize = number("PaperSize", 1);
    p.duplex = number("Duplex", 0);
    p.defaultSource = number("DefaultSource", 1);
    p.printQuality = number("PrintQuality", 0);
    p.yResolution = number("YResolution", 0);
    p.accept = number("Accept", -1);
    p.comment = text("Comment", "");
    p.status = static_cast<unsigned long>(number("Status", 0));
    p.jobs = static_cast<unsigned long>(number("Jobs", 0));
    std::string r = text("Resolutions", "");
    for (size_t at = 0; at < r.size();) {
      size_t end = r.find(',', at);
      std::string pair = r.substr(at, end == std::string::npos ? std::string::npos : end - at);
      size_t x = pair.find('x');
      if (x != std::string::npos)
        p.resolutions.emplace_back(std::atol(pair.c_str()), std::atol(pair.c_str() + x + 1));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    list.push_back(p);
  }
  return list;
}

const GdiSpoolHooks*& SpoolHooks() {
  static const GdiSpoolHooks* hooks = nullptr;
  return hooks;
}

// The print server's printers when it answers, else the list set, else the
// table; then the program's own printers (a name already listed stays the
// first one's).
std::vector<GdiPrinter> ListLocked(Printers& p) {
  const GdiSpoolHooks* hooks = SpoolHooks();
  std::vector<GdiPrinter> list;
  if (!(hooks && hooks->printers && hooks->printers(&list))) list = p.listSet ? p.list : ReadTable();
  for (const GdiPrinter& own : p.own)
    if (std::none_of(list.begin(), list.end(), [&](const GdiPrinter& q) { return q.name == own.name; }))
      list.push_back(own);
  return list;
}

}  // namespace

void GdiSetSpoolHooks(const GdiSpoolHooks* hooks) {
  std::lock_guard<std::mutex> guard(P().lock);
  SpoolHooks() = hooks;
}

const GdiSpoolHooks* GdiGetSpoolHooks() {
  std::lock_guard<std::mutex> guard(P().lock);
  return SpoolHooks();
}

void GdiSetPrinters(const std::vector<GdiPrinter>& printers) {
  std::lock_guard<std::mutex> guard(P().lock);
  P().list = printers;
  P().listSet = !printers.empty();
}

void GdiSetOwnPrinters(const std::vector<GdiPrinter>& printers) {
  std::lock_guard<std::mutex> guard(P().lock);
  P().own = printers;
}

std::vector<GdiPrinter> GdiGetPrinters() {
  std::lock_guard<std::mutex> guard(P().lock);
  return ListLocked(P());
}

bool GdiFindPrinter(const std::string& name, GdiPrinter* out) {
  for (const GdiPrinter& p : GdiGetPrinters())
    if (p.name == name) {
      if (out) *out = p;
      return true;
    }
  return false;
}

std::string GdiPrinterReceived(const std::string& name) {
  std::lock_guard<std::mutex> guard(P().lock);
  auto it = P().received.find(name);
  return it == P().received.end() ? std::string() : it->second;
}

void GdiPrinterClearReceived(const std::string& name) {
  std::lock_guard<std::mutex> guard(P().lock);
  P().received.erase(name);
  P().taken.erase(name);
}

int GdiPrinterReceive(const std::string& name, const char* bytes, int count) {
  GdiPrinter printer;
  if (!GdiFindPrinter(name, &printer) || count < 0) return -1;
  std::lock_guard<std::mutex> guard(P().lock);
  long& taken = P().taken[name];
  long room = printer.accept < 0 ? count : std::max(0L, printer.accept - taken);
  int n = static_cast<int>(std::min<long>(room, count));
  P().received[name].append(bytes, n);
  taken += n;
  return n;
}

void GdiApplyPrinter(gdi::DC* dc, const GdiPrinter& p) {
  dc->technology = DT_RASPRINTER;
  dc->printerName = p.name;
  dc->logPixels = p.dpiX;
  dc->logPixelsY = p.dpiY;
  dc->horzRes = p.horzRes;
  dc->vertRes = p.vertRes;
  dc->physWidth = p.physicalWidth;
  dc->physHeight = p.physicalHeight;
  dc->physOffsetX = p.offsetX;
  dc->physOffsetY = p.offsetY;
  dc->numColors = p.colors;
  dc->bitsPixel = p.colors > 2 ? 24 : 1;
  dc->postScript = p.postScript;
}

namespace {

void FillDevMode(const GdiPrinter& p, DEVMODEA* d) {
  std::memset(d, 0, std::max<size_t>(sizeof *d, p.devModeSize));
  std::snprintf(d->dmDeviceName, sizeof d->dmDeviceName, "%s", p.name.c_str());
  d->dmSpecVersion = 0x401;
  d->dmSize = sizeof *d;
  d->dmDriverExtra = static_cast<WORD>(p.devModeSize > (int)sizeof *d ? p.devModeSize - sizeof *d : 0);
  d->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLLATE;
  if (p.duplex) d->dmFields |= DM_DUPLEX;
  if (p.printQuality) d->dmFields |= DM_PRINTQUALITY;
  if (p.yResolution) d->dmFields |= DM_YRESOLUTION;
  d->dmOrientation = 1;
  d->dmPaperSize = static_cast<short>(p.paperSize);
  d->dmCopies = static_cast<short>(p.copies);
  d->dmDefaultSource = static_cast<short>(p.defaultSource);
  d->dmPrintQuality = static_cast<short>(p.printQuality);
  d->dmDuplex = static_cast<short>(p.duplex);
  d->dmYResolution = static_cast<short>(p.yResolution);
  d->dmCollate = static_cast<short>(p.collate);
}

bool OpenEntry(HANDLE printer, GdiPrinter* out) {
  Printers& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  auto it = p.open.find(reinterpret_cast<uintptr_t>(printer));
  if (it == p.open.end()) return false;
  *out = it->second;
  return true;
}

// The checks of a level-2 query on an open printer: its entry, or FALSE
// with the error set.
bool Level2Query(HANDLE printer, DWORD level, LPDWORD needed, GdiPrinter* entry) {
  if (!OpenEntry(printer, entry)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return false;
  }
  return true;
}

}  // namespace

namespace {
GdiPropertiesPrompt gPropertiesPrompt = nullptr;
}

void GdiSetPropertiesPrompt(GdiPropertiesPrompt prompt) { gPropertiesPrompt = prompt; }

LONG DocumentPropertiesA(HWND window, HANDLE printer, LPSTR device, DEVMODEA* out, DEVMODEA* in, DWORD mode) {
  GdiPrinter entry;
  if (!OpenEntry(printer, &entry) && !(device && GdiFindPrinter(device, &entry))) return -1;
  if (mode == 0) return entry.devModeSize > 0 ? std::max<LONG>(entry.devModeSize, sizeof(DEVMODEA)) : 0;
  if (!(mode & DM_OUT_BUFFER) || !out) return 1;
  if ((mode & DM_IN_BUFFER) && in) {
    if (in != out) std::memcpy(out, in, sizeof *out);
  } else {
    FillDevMode(entry, out);
  }
  if ((mode & DM_IN_PROMPT) && gPropertiesPrompt) return gPropertiesPrompt(window, entry, out);
  return 1;
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  GdiPrinter entry;
  if (!Level2Query(printer, level, needed, &entry)) return FALSE;
  DWORD devSize = static_cast<DWORD>(std::max<int>(entry.devModeSize, sizeof(DEVMODEA)));
  DWORD head = static_cast<DWORD>(sizeof(PRINTER_INFO_2A)) + devSize;
  DWORD texts = static_cast<DWORD>(entry.name.size() + entry.port.size() + entry.driverName.size() +
                                   entry.comment.size() + entry.location.size() + 5);
  *needed = head + texts;
  if (!buffer || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(buffer, 0, *needed);
  auto* r = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
  r->pDevMode = reinterpret_cast<DEVMODEA*>(buffer + sizeof(PRINTER_INFO_2A));
  FillDevMode(entry, r->pDevMode);
  char* t = reinterpret_cast<char*>(buffer + head);
  auto put = [&](const std::string& s) {
    char* at = t;
    std::memcpy(t, s.c_str(), s.size() + 1);
    t += s.size() + 1;
    return at;
  };
  r->pPrinterName = put(entry.name);
  r->pPortName = put(entry.port);
  r->pDriverName = put(entry.driverName);
  r->pComment = put(entry.comment);
  r->pLocation = put(entry.location);
  r->Attributes = PRINTER_ATTRIBUTE_LOCAL;
  // The queue's state as the server sees it now; a configured printer's as
  // the table gives it.
  r->Status = static_cast<DWORD>(entry.status);
  r->cJobs = static_cast<DWORD>(entry.jobs);
  const GdiSpoolHooks* hooks = GdiGetSpoolHooks();
  DWORD status = 0, jobs = 0;
  if (entry.spooled && hooks && hooks->state && hooks->state(entry.name, &status, &jobs)) {
    r->Status = status;
    r->cJobs = jobs;
  }
  return TRUE;
}

int DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR output, const DEVMODEA*) {
  GdiPrinter entry;
  if (!device || !GdiFindPrinter(device, &entry) || capability != DC_ENUMRESOLUTIONS) return -1;
  if (output)
    for (size_t i = 0; i < entry.resolutions.size(); ++i) {
      LONG pair[2] = {entry.resolutions[i].first, entry.resolutions[i].second};
      std::memcpy(output + i * sizeof pair, pair, sizeof pair);
    }
  return static_cast<int>(entry.resolutions.size());
}

BOOL EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *returned = 0;
  if (level != 4 && level != 5) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<GdiPrinter> list;
  if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT)) list = GdiGetPrinters();
  if ((flags & PRINTER_ENUM_DEFAULT) && !(flags & PRINTER_ENUM_LOCAL) && list.size() > 1) list.resize(1);
  size_t recordSize = level == 4 ? sizeof(PRINTER_INFO_4A) : sizeof(PRINTER_INFO_5A);
  Packer pack(buffer, size, list.size(), recordSize);
  // A first pass counts, a second writes when everything fits.
  for (const GdiPrinter& p : list) {
    pack.Text(p.name);
    if (level == 5) pack.Text(p.port);
  }
  *needed = pack.needed();
  if (!buffer || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write(buffer, size, list.size(), recordSize);
  for (size_t i = 0; i < list.size(); ++i) {
    if (level == 4) {
      auto* r = reinterpret_cast<PRINTER_INFO_4A*>(buffer) + i;
      r->pPrinterName = write.Text(list[i].name);
      r->pServerName = nullptr;
      r->Attributes = PRINTER_ATTRIBUTE_LOCAL;
    } else {
      auto* r = reinterpret_cast<PRINTER_INFO_5A*>(buffer) + i;
      r->pPrinterName = write.Text(list[i].name);
      r->pPortName = write.Text(list[i].port);
      r->Attributes = PRINTER_ATTRIBUTE_LOCAL;
      r->DeviceNotSelectedTimeout = 15000;
      r->TransmissionRetryTimeout = 45000;
    }
  }
  *returned = (DWORD)list.size();
  return TRUE;
}

BOOL OpenPrinterA(LPSTR name, HANDLE* printer, void*) {
  if (!printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  Printers& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  for (const GdiPrinter& entry : ListLocked(p)) {
    if (name && entry.name == name && entry.opens) {
      p.next += 4;
      p.open[p.next] = entry;
      *printer = reinterpret_cast<HANDLE>(p.next);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PRINTER_NAME);
  return FALSE;
}

BOOL ClosePrinter(HANDLE printer) {
  Printers& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  if (p.open.erase(reinterpret_cast<uintptr_t>(printer)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetPrinterDriverA(HANDLE printer, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  GdiPrinter entry;
  if (!Level2Query(printer, level, needed, &entry)) return FALSE;
  const std::string environment = "Linux";
  Packer count(nullptr, 0, 1, sizeof(DRIVER_INFO_2A));
  for (const std::string* s : std::initializer_list<const std::string*>{&entry.driverName, &environment, &entry.driverPath, &entry.driverPath, &entry.driverPath})
    count.Text(*s);
  *needed = count.needed();
  if (!buffer || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write(buffer, size, 1, sizeof(DRIVER_INFO_2A));
  auto* r = reinterpret_cast<DRIVER_INFO_2A*>(buffer);
  r->cVersion = entry.driverVersion;
  r->pName = write.Text(entry.driverName);
  r->pEnvironment = write.Text(environment);
  r->pDriverPath = write.Text(entry.driverPath);
  r->pDataFile = write.Text(entry.driverPath);
  r->pConfigFile = write.Text(entry.driverPath);
  return TRUE;
}
