// The printers the system knows: a list that the program's printer set-up
// (or a test) fills, empty by default, with the enumeration, opening and
// driver queries that callers of the platform's print spooler make.  Nothing
// is spooled here; printing goes through the raster-printer stand-in of
// CreateDCA.
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008

#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

struct PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;  // null: a local printer
  DWORD Attributes;
};
struct PRINTER_INFO_5A {
  LPSTR pPrinterName;
  LPSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};
struct DRIVER_INFO_2A {
  DWORD cVersion;  // the driver's version word: major in the high byte, minor in the low one
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
};

// One printer of the list.
struct GdiPrinter {
  std::string name;
  std::string port;
  std::string driverName;
  std::string driverPath;  // the driver's file (a POSIX path)
  WORD driverVersion = 0;
  bool opens = true;       // false: OpenPrinterA refuses it
};
// Replaces the list (in enumeration order).
void GdiSetPrinters(const std::vector<GdiPrinter>& printers);
std::vector<GdiPrinter> GdiGetPrinters();

// Levels 4 and 5 of the local printers (PRINTER_ENUM_LOCAL or
// PRINTER_ENUM_DEFAULT; other flags find none).  The records come first in
// the buffer, their texts after them.  *needed gets the size the whole
// answer takes; a buffer too small gives FALSE with
// ERROR_INSUFFICIENT_BUFFER and *returned 0.  Other levels:
// ERROR_INVALID_LEVEL.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
// A handle of a printer of the list by its name (case kept); FALSE with
// ERROR_INVALID_PRINTER_NAME for an unknown name or one that does not open.
// The defaults are not looked at.
BOOL OpenPrinterA(LPSTR name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// Level 2 (DRIVER_INFO_2A, texts after the record) of the printer's driver;
// sizes as EnumPrintersA; ERROR_INVALID_HANDLE for a handle not open.  The
// environment is not looked at.
BOOL GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801L
#endif
