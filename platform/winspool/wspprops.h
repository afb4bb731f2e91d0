// The printer settings dialog behind DocumentPropertiesA with DM_IN_PROMPT:
// there is no printer driver with a dialog of its own here, so this small
// dialog offers what the printer takes (its media, portrait or landscape,
// the copies and its resolutions) and writes the choice into the DEVMODE.
// A queue of the print server offers what the server's destination
// information lists; a configured printer offers its own paper and
// resolutions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/winspool.h"

// One media the printer takes; sizes in tenths of a millimetre.
struct WspMedia {
  std::string name;  // the media's own name ("na_letter_8.5x11in"); empty for a configured printer's paper
  std::string text;  // what the dialog shows
  int width = 0, length = 0;
};

struct WspChoices {
  std::vector<WspMedia> media;
  int defaultMedia = -1;  // index into media, -1 none
  std::vector<std::pair<int, int>> resolutions;  // dots per inch, x and y
  int maxCopies = 999;
  bool landscape = true;  // landscape is offered (portrait always is)
};

// The choices of a printer; false when a queue's destination information
// cannot be read (the server is gone).
bool WspReadChoices(const GdiPrinter& printer, WspChoices* out);
// The DEVMODE paper code of a size (tenths of a millimetre, either way
// round, within 1 mm); 256 (a size of its own) for another size.
short WspPaperCode(int width, int length);

// What the dialog shows for a media: the paper's name for a size a paper
// code names, else "W x L mm", else the media's own name.
std::string WspMediaText(const std::string& name, int width, int length);
// A queue's choices from the server's destination information (media
// without duplicates, the default media, resolutions, the copies' upper
// bound, landscape); false when the server does not answer for it.
bool WspReadServerChoices(const std::string& queue, WspChoices* out);

// Control ids of the dialog.
enum : int {
  WSP_PROPS_MEDIA = 100,
  WSP_PROPS_PORTRAIT = 101,
  WSP_PROPS_LANDSCAPE = 102,
  WSP_PROPS_COPIES = 103,
  WSP_PROPS_RESOLUTION = 104,
  WSP_PROPS_COLLATE = 105,
};

// Runs the dialog over the owner on the DEVMODE, its controls set from the
// mode (the media of its form name, else of its paper size, else the
// default).  IDOK writes the chosen media (paper code, width and length,
// form name), orientation, copies (1 .. maxCopies), collation and resolution (print
// quality and y resolution) into the mode and marks them; IDCANCEL leaves
// it as it was.
LONG WspSettingsDialog(HWND owner, const std::string& printerName, const WspChoices& choices, DEVMODEA* mode);
// The prompt DocumentPropertiesA calls (GdiPropertiesPrompt): reads the
// printer's choices and runs the dialog; IDCANCEL when there are none.
LONG WspPropertiesPrompt(HWND owner, const GdiPrinter& printer, DEVMODEA* mode);
// Makes WspPropertiesPrompt the printers' settings dialog.
void WspConnectPropertiesDialog();
