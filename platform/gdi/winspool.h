// The printers the system knows: the print server's queues while a server
// answers (its side installed through GdiSetSpoolHooks), else a list that
// the program's printer set-up (or a test) fills, or else the printer table
// printers.ini of the configuration folder, empty by default, with the
// enumeration, opening, driver, DEVMODE and capability queries that callers
// of the platform's print spooler make.  GDI printing goes through the
// raster-printer stand-in of CreateDCA; the documents of prndoc.h become
// jobs of the server's queues, else a PostScript printer's context records
// the PASSTHROUGH bytes it is sent.
//
// The printer table: section [Printers] lists the names (keys 1, 2, ...,
// in order); each printer's own section holds Port, Driver, DriverPath,
// PostScript (0/1: answers escapes 4115 and 19), DpiX, DpiY, PhysicalWidth,
// PhysicalHeight, HorzRes, VertRes, OffsetX, OffsetY (device pixels),
// Colors (NUMCOLORS), DevModeSize (0: the driver gives no DEVMODE), Copies,
// Collate, PaperSize, Duplex, DefaultSource, PrintQuality, YResolution,
// Resolutions ("300x300,600x600"), Opens (0: OpenPrinter refuses it) and
// Accept (bytes the printer takes before its writes fall short; -1 all),
// Comment, Status (the level-2 status bits) and Jobs (jobs waiting).
#pragma once

#include <string>
#include <utility>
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

// A kind of file a printer that writes files writes: what the file dialog
// shows ("PDF document") and the file name's extension ("pdf").
struct GdiPrinterFormat {
  std::string text;
  std::string extension;
};

// One printer of the list.
struct GdiPrinter {
  std::string name;
  std::string port;
  std::string driverName;
  std::string driverPath;  // the driver's file (a POSIX path)
  WORD driverVersion = 0;
  bool opens = true;       // false: OpenPrinterA refuses it
  bool postScript = false;
  int dpiX = 300, dpiY = 300;
  int physicalWidth = 2550, physicalHeight = 3300;  // device pixels
  int horzRes = 2400, vertRes = 3150;
  int offsetX = 75, offsetY = 75;
  int colors = 2;
  int devModeSize = 220;  // bytes of its DEVMODE (driver extra included)
  int copies = 1, collate = 0, paperSize = 1, duplex = 0, defaultSource = 1;
  int printQuality = 0, yResolution = 0;  // 0: the fields are not valid
  std::vector<std::pair<LONG, LONG>> resolutions;
  long accept = -1;
  std::string comment, location;  // level 2's comment and location
  unsigned long status = 0;  // the status bits of level 2 (0: idle) of a configured printer
  unsigned long jobs = 0;    // jobs waiting at a configured printer
  bool spooled = false;  // a queue of the print server: its documents become jobs there
  // A printer that writes files: the kinds it writes, the usual one first
  // (empty for every other printer).  Its documents are jobs of the spooler
  // library even when printed to a file; the file's extension picks the
  // kind.
  std::vector<GdiPrinterFormat> fileFormats;
  // The driver file's size and last change (seconds since 1970) where
  // driverPath names no file here: a print server queue's PPD, which the
  // server holds, or the program's own file printer; 0 time: unknown.
  uint64_t driverFileSize = 0;
  int64_t driverFileTime = 0;
};

// The printers of the program's own (the file printer): after the others in
// every list, whether a print server answers or not.
void GdiSetOwnPrinters(const std::vector<GdiPrinter>& printers);

// DEVMODE fields.
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_FORMNAME 0x00010000
#define DMPAPER_USER 256
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_COLLATE 0x00008000
#define DM_OUT_BUFFER 2
#define DM_IN_BUFFER 8
#define DM_IN_PROMPT 4
#define DMBIN_MANUAL 4
#define DC_ENUMRESOLUTIONS 13

struct DEVMODEA {
  char dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  char dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
};

struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  DEVMODEA* pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

// The printer of that name in the list (or table); false when there is none.
bool GdiFindPrinter(const std::string& name, GdiPrinter* out);
// The bytes a printer's context took through the pass-through escapes
// since the last clear, and the clear.
std::string GdiPrinterReceived(const std::string& name);
void GdiPrinterClearReceived(const std::string& name);
// Takes bytes for the printer (at most what it still accepts); the count taken.
int GdiPrinterReceive(const std::string& name, const char* bytes, int count);
namespace gdi {
struct DC;
}
// Gives an information context the printer's answers.
void GdiApplyPrinter(gdi::DC* dc, const GdiPrinter& printer);
// Bytes of a pass-through escape on a context: into its document's job when
// it has one, else recorded for the printer (GdiPrinterReceive).  The count
// taken, -1 on failure.
int GdiPrinterPassThrough(HDC dc, const char* bytes, int count);
// Cancels a document still open on a context about to go (no log line).
void GdiAbortDocOf(HDC dc);

// Mode 0: the size of the printer's DEVMODE (its driver extra included),
// -1 for an unknown printer.  DM_OUT_BUFFER writes the driver's defaults (or,
// with DM_IN_BUFFER, the input merged over them) into out; IDOK (1).
LONG DocumentPropertiesA(HWND window, HANDLE printer, LPSTR device, DEVMODEA* out, DEVMODEA* in, DWORD mode);
// DM_IN_PROMPT (with DM_OUT_BUFFER) asks the printer's settings dialog:
// the prompt set with GdiSetPropertiesPrompt edits out (the input merged
// first) and answers IDOK or IDCANCEL; without a prompt the call answers
// IDOK with the merged settings.
typedef LONG (*GdiPropertiesPrompt)(HWND owner, const GdiPrinter& printer, DEVMODEA* mode);
void GdiSetPropertiesPrompt(GdiPropertiesPrompt prompt);
// Level 2 (PRINTER_INFO_2A with the DEVMODE and texts after it); sizes as
// EnumPrintersA.
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// DC_ENUMRESOLUTIONS: the pairs of LONG (x, y) into output (null: only the
// count); -1 for an unknown printer or another capability.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODEA* mode);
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

// The Status word of level 2.
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000

// One finished page of a printer context: 8-bit red, green and blue,
// top row first, and its resolution.
struct GdiPageImage {
  int width = 0, height = 0;
  int dpiX = 0, dpiY = 0;
  std::vector<unsigned char> rgb;
};

// What a job asks of its printer: the settings of the DEVMODE its context
// was made with.
struct GdiJobSettings {
  std::string printer;
  std::string title;
  std::string output;  // the file a printer that writes files writes; empty otherwise
  int copies = 1;
  bool collate = false;
  std::string formName;  // the media's own name (DM_FORMNAME); empty without
  int paperSize = 0;     // the paper code (DM_PAPERSIZE); 0 without
  int paperWidth = 0, paperLength = 0;  // tenths of a millimetre (DM_PAPERWIDTH and DM_PAPERLENGTH); 0 without
};

// The print server's side of the list and of the printer jobs, installed by
// the spooler library when it connects.  Unset (or when `printers` answers
// false: no server answers) the list is the one set by GdiSetPrinters or the
// printer table, and documents reach no queue.
struct GdiSpoolHooks {
  // The server's printers in enumeration order; false when no server answers.
  bool (*printers)(std::vector<GdiPrinter>* list);
  // The queue's state: level 2's Status bits and the jobs queued; false
  // when unknown.
  bool (*state)(const std::string& name, DWORD* status, DWORD* jobs);
  // A job on the queue: its handle (null when refused) and number.
  void* (*jobStart)(const GdiJobSettings& job, int* jobNumber);
  // Bytes of the job's raw document (opened by the first write).
  bool (*jobWrite)(void* job, const char* bytes, size_t count);
  // One page as a document of its own.
  bool (*jobPage)(void* job, const GdiPageImage& page);
  // Ends the job: true when the server took all of it.  Every handle is
  // ended or aborted exactly once.
  bool (*jobEnd)(void* job);
  void (*jobAbort)(void* job);
};
void GdiSetSpoolHooks(const GdiSpoolHooks* hooks);
const GdiSpoolHooks* GdiGetSpoolHooks();

#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801L
#endif
