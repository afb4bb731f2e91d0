// The list of printers behind EnumPrintersA and its neighbours.

#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/winbase.h"
#include "platform/gdi/winspool.h"

namespace {

struct Printers {
  std::mutex lock;
  std::vector<GdiPrinter> list;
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

void GdiSetPrinters(const std::vector<GdiPrinter>& printers) {
  std::lock_guard<std::mutex> guard(P().lock);
  P().list = printers;
}

std::vector<GdiPrinter> GdiGetPrinters() {
  std::lock_guard<std::mutex> guard(P().lock);
  return P().list;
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
  for (const GdiPrinter& entry : p.list) {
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
  {
    Printers& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.open.find(reinterpret_cast<uintptr_t>(printer));
    if (it == p.open.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    entry = it->second;
  }
  if (!needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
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
