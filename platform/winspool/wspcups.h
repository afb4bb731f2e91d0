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
// is sent raw, so the queue's device receives exactly the bytes sent: the
// pass-through bytes as one document, or each page as a PNG document.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/winspool.h"

// Installs the server's side into the printer list and the printer
// contexts.  True when a server answers now; either way the list asks the
// server again whenever it is read after a while (the configured table
// stands while none answers).  When a server answers, the system profile's
// "Devices" section is made its destinations ("queue=driver,queue") and
// "Windows" "device" its default ("queue,driver,queue"; removed without one).
bool WspConnectCups();
// Takes the hooks out again.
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
