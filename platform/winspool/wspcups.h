// The print server's printers behind the platform's printer list
// (platform/gdi/winspool.h): its queues, their drivers and states, and the
// documents of printer contexts as jobs on its queues.
//
// Mapping: every destination of the server is a printer named by its queue,
// which is also its port.  The driver name is the queue's make and model with
// every run of characters other than ASCII letters and digits made one "_"
// ("Generic PostScript Printer" gives "Generic_PostScript_Printer"; "Raw"
// for a queue without one), its driver file "/cups/drivers/<driver>.ppd", so
// the print manager's PostScript override keys are driver names.  A queue is
// a PostScript printer when its PPD names a PostScript language level and
// none of its filters takes anything but PostScript or raw data, or, without
// a PPD, when it lists application/postscript among its document formats.
// Paper, printable area, resolutions and colour come from the PPD (Letter at
// 300 dots per inch with quarter-inch margins without one).  Every document
// goes with its real type, so the queue's own filters print it: the
// pass-through bytes as one PostScript document (raw only for a queue whose
// printer takes no PostScript), or the pages as one PostScript document of
// their pictures, each at its place and scale on a page of the sheet's size.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/winspool.h"

// Installs the server's side into the printer list and the printer
// contexts, and the file printer (below) as the program's own printer.  True when a server answers now; either way the list asks the
// server again whenever it is read after a while (the configured table
// stands while none answers).  When a server answers, the system profile's
// "Devices" section is made its destinations ("queue=driver,queue") and
// "Windows" "device" its default ("queue,driver,queue"; removed without one).
bool WspConnectCups();
// The server's default destination (its own default, or the user's
// lpoptions default) comes first in the list, so that it is the default
// printer.
// Takes the hooks and the file printer out again.
void WspDisconnectCups();
// Forgets the list held, so the next read asks the server.
void WspRefreshPrinters();

// The level-2 Status bits of a queue's state (3 idle, 4 processing, 5
// stopped) and its state reasons (comma-separated keywords).
DWORD WspStatusBits(int state, const std::string& reasons);
// The driver name of a make and model (above).
std::string WspDriverName(const std::string& makeAndModel);

// What the printer settings need of a PPD.
struct WspPpd {
  int languageLevel = 0;
  std::vector<std::string> filterSources;  // the input type of every filter line
  std::string defaultPageSize;
  struct Media {
    std::string name, text;
    double width = 0, height = 0;  // points
    bool hasArea = false;
    double left = 0, bottom = 0, right = 0, top = 0;  // the imageable area, points from the lower left
  };
  std::vector<Media> media;
  std::vector<std::pair<int, int>> resolutions;  // dots per inch, x and y
  int defaultResolutionX = 0, defaultResolutionY = 0;
  bool color = false;
};
// Reads PPD text; false when it does not start as a PPD.  Lines it does not
// know are passed over; sizes outside 1 .. 20000 points and resolutions
// outside 1 .. 9600 are dropped; at most 1000 media and 100 resolutions.
bool WspParsePpd(const std::string& text, WspPpd* out);
bool WspPpdIsPostScript(const WspPpd& ppd);
// Fills a printer's paper, printable area, resolutions and colour from a PPD.
void WspApplyPpd(const WspPpd& ppd, GdiPrinter* printer);

// A page as a PNG file (8-bit RGB, its resolution recorded); false when the
// page is empty or the encoder fails.
bool WspEncodePng(const GdiPageImage& page, std::string* out);

// The file printer (fileprinter.cpp): a printer of the program's own,
// always in the list after the server's queues or the configured printers.
// It writes each document as a file: PostScript (the pages' pictures, or
// the pass-through PostScript as it came), or PDF made from it by
// Ghostscript when that is installed.  The file is the one the document
// names (the print dialog's file prompt); its extension picks the kind
// (.ps and .eps PostScript, else PDF when it can be made).  A document
// that names none goes to the home folder under its title.
constexpr const char* kWspFilePrinterName = "Print to File (PDF)";
// The printer's entry: an A4 colour PostScript printer at 300 dots per
// inch whose whole sheet is printable; its formats PDF (when Ghostscript is
// found on the PATH) and PostScript.
GdiPrinter WspFilePrinter();
bool WspIsFilePrinter(const std::string& name);
// Ghostscript's program file from the PATH; empty when there is none.
std::string WspGhostscriptPath();
struct WspChoices;
// What its settings dialog offers: the usual papers, three resolutions,
// landscape, one copy.
void WspFilePrinterChoices(WspChoices* out);
// Makes a PDF of a PostScript file (absolute paths): Ghostscript's pdfwrite
// device, started directly with its arguments and in its safe mode; true
// when it ends well and the file is there.
bool WspConvertToPdf(const std::string& postScript, const std::string& pdf);

struct WspFileJob;
// Its documents: null when no file can be named.
WspFileJob* WspFileJobStart(const GdiJobSettings& settings);
bool WspFileJobWrite(WspFileJob* job, const char* bytes, size_t count);
bool WspFileJobPage(WspFileJob* job, const GdiPageImage& page);
// Writes the file and frees the job; false (and no half-written file) when
// it cannot be written or converted.
bool WspFileJobEnd(WspFileJob* job);
void WspFileJobAbort(WspFileJob* job);

// The print server's media name for a job's paper: the form name when the
// DEVMODE names one, else the standard name of its size, else of its paper
// code; empty when it says nothing of its paper.
std::string WspJobMedia(const GdiJobSettings& job);
