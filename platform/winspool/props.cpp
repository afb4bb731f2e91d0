// The printer settings dialog: media, orientation, copies and resolution
// of a printer, laid out in a template made here and written into the
// DEVMODE on OK.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/winuser.h"
#include "platform/winspool/wspcups.h"
#include "platform/winspool/wspprops.h"

namespace {

struct Paper {
  short code;
  int width, length;  // tenths of a millimetre, portrait
  const char* text;
};

// The paper codes a DEVMODE names, by their sizes.
constexpr Paper kPapers[] = {
    {1, 2159, 2794, "Letter"},        {3, 2794, 4318, "Tabloid"},   {5, 2159, 3556, "Legal"},
    {7, 1842, 2667, "Executive"},     {8, 2970, 4200, "A3"},        {9, 2100, 2970, "A4"},
    {11, 1480, 2100, "A5"},           {13, 1820, 2570, "B5 (JIS)"}, {20, 1048, 2413, "Envelope #10"},
    {27, 1100, 2200, "Envelope DL"},  {28, 1620, 2290, "Envelope C5"},
};

// Within one millimetre, which absorbs rounding between inch and metric sizes yet keeps the
// table's papers apart: the closest pair, Executive and B5, differ by 22 in width.
bool Near(int a, int b) { return std::abs(a - b) <= 10; }

const Paper* PaperOfCode(short code) {
  for (const Paper& p : kPapers)
    if (p.code == code) return &p;
  return nullptr;
}

// Rounds tenths to whole millimetres: 2159 by 2794 reads "216 x 279 mm".
std::string SizeText(int width, int length) {
  char text[64];
  std::snprintf(text, sizeof text, "%d x %d mm", (width + 5) / 10, (length + 5) / 10);
  return text;
}

// What the dialog procedure works on. It lives on the stack of WspSettingsDialog, which stays in
// place while the modal dialog runs, and it owns neither the choices nor the DEVMODE.
struct Dialog {
  std::string title;
  const WspChoices* choices;
  DEVMODEA* mode;
};

// Picks the entry to select at first. The form name goes first because several media can share one
// paper code; then the paper code, or the measured size for a user-defined paper; then the
// printer's default; then the first entry. Returns -1 for an empty list, which leaves the combo
// box without a selection.
int StartMedia(const WspChoices& c, const DEVMODEA* mode) {
  int count = static_cast<int>(c.media.size());
  if (mode->dmFields & DM_FORMNAME) {
    // A form name may fill its field without a terminator, so the copy has one byte more and
    // starts zeroed.
    char name[sizeof mode->dmFormName + 1] = "";
    std::memcpy(name, mode->dmFormName, sizeof mode->dmFormName);
    for (int i = 0; name[0] && i < count; ++i)
      if (c.media[i].name == name) return i;
  }
  if (mode->dmFields & DM_PAPERSIZE) {
    bool ownSize = mode->dmPaperSize == DMPAPER_USER;
    bool sized = (mode->dmFields & DM_PAPERWIDTH) && (mode->dmFields & DM_PAPERLENGTH);
    for (int i = 0; i < count; ++i) {
      const WspMedia& m = c.media[i];
      // A user-defined paper without both its width and length matches nothing here and falls
      // through to the default.
      if (ownSize ? (sized && Near(m.width, mode->dmPaperWidth) && Near(m.length, mode->dmPaperLength))
                  : WspPaperCode(m.width, m.length) == mode->dmPaperSize)
        return i;
    }
  }
  if (c.defaultMedia >= 0 && c.defaultMedia < count) return c.defaultMedia;
  return count > 0 ? 0 : -1;
}

// Negative print qualities are the named draft to high grades, not dots per inch, so they select
// no entry. A missing vertical value means a square resolution. Otherwise the first entry is
// taken, which ReadResolutions makes the server's default when the list holds it.
int StartResolution(const WspChoices& c, const DEVMODEA* mode) {
  if ((mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality > 0) {
    int x = mode->dmPrintQuality;
    int y = (mode->dmFields & DM_YRESOLUTION) && mode->dmYResolution > 0 ? mode->dmYResolution : x;
    for (size_t i = 0; i < c.resolutions.size(); ++i)
      if (c.resolutions[i].first == x && c.resolutions[i].second == y) return static_cast<int>(i);
  }
  return c.resolutions.empty() ? -1 : 0;
}

void Init(HWND dialog, Dialog* d) {
  // Stored before anything else so that SettingsProc finds the same Dialog on later messages.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(d));
  SetWindowTextA(dialog, d->title.c_str());
  const WspChoices& c = *d->choices;
  HWND media = GetDlgItem(dialog, WSP_PROPS_MEDIA);
  // The strings go in vector order and the combo boxes are created without CBS_SORT, so a
  // selection index is also an index into the choices. Store relies on this for both media and
  // resolution.
  for (const WspMedia& m : c.media) SendMessageA(media, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.text.c_str()));
  SendMessageA(media, CB_SETCURSEL, static_cast<WPARAM>(StartMedia(c, d->mode)), 0);
  EnableWindow(media, c.media.size() > 1);
  // A landscape DEVMODE opens as portrait when the printer cannot turn the page. Its button is
  // then disabled too, so OK writes portrait.
  bool landscape = c.landscape && (d->mode->dmFields & DM_ORIENTATION) && d->mode->dmOrientation == 2;
  CheckRadioButton(dialog, WSP_PROPS_PORTRAIT, WSP_PROPS_LANDSCAPE,
                   landscape ? WSP_PROPS_LANDSCAPE : WSP_PROPS_PORTRAIT);
  EnableWindow(GetDlgItem(dialog, WSP_PROPS_LANDSCAPE), c.landscape);
  int copies = (d->mode->dmFields & DM_COPIES) && d->mode->dmCopies > 0 ? d->mode->dmCopies : 1;
  SetDlgItemInt(dialog, WSP_PROPS_COPIES, static_cast<UINT>(std::min(copies, std::max(1, c.maxCopies))), FALSE);
  EnableWindow(GetDlgItem(dialog, WSP_PROPS_COPIES), c.maxCopies > 1);
  const bool collate = (d->mode->dmFields & DM_COLLATE) && d->mode->dmCollate == 1;
  CheckDlgButton(dialog, WSP_PROPS_COLLATE, collate ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, WSP_PROPS_COLLATE), c.maxCopies > 1);
  HWND resolution = GetDlgItem(dialog, WSP_PROPS_RESOLUTION);
  for (const auto& r : c.resolutions) {
    char text[48];
    if (r.first == r.second)
      std::snprintf(text, sizeof text, "%d dpi", r.first);
    else
      std::snprintf(text, sizeof text, "%d x %d dpi", r.first, r.second);
    SendMessageA(resolution, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessageA(resolution, CB_SETCURSEL, static_cast<WPARAM>(StartResolution(c, d->mode)), 0);
  EnableWindow(resolution, c.resolutions.size() > 1);
}

// Copies the controls back into the DEVMODE and sets the field bit for each value written. A combo
// box without a selection reports -1, and the fields it stands for then stay as they were.
void Store(HWND dialog, const Dialog* d) {
  const WspChoices& c = *d->choices;
  DEVMODEA* mode = d->mode;
  int m = static_cast<int>(SendDlgItemMessageA(dialog, WSP_PROPS_MEDIA, CB_GETCURSEL, 0, 0));
  if (m >= 0 && m < static_cast<int>(c.media.size())) {
    const WspMedia& media = c.media[m];
    // Paper outside the table gets DMPAPER_USER, so the width and length written below are what
    // describe it, in the DEVMODE's own tenths of a millimetre.
    mode->dmPaperSize = WspPaperCode(media.width, media.length);
    mode->dmFields |= DM_PAPERSIZE;
    if (media.width > 0 && media.length > 0) {
      mode->dmPaperWidth = static_cast<short>(std::min(media.width, 32767));
      mode->dmPaperLength = static_cast<short>(std::min(media.length, 32767));
      mode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
    std::memset(mode->dmFormName, 0, sizeof mode->dmFormName);
    // A name that does not fit is not cut: a cut name would name no media.
    if (!media.name.empty() && media.name.size() < sizeof mode->dmFormName) {
      std::memcpy(mode->dmFormName, media.name.data(), media.name.size());
      mode->dmFields |= DM_FORMNAME;
    } else {
      // The bit may be set from before; left on, it would claim a name for the field that was just
      // zeroed.
      mode->dmFields &= ~DM_FORMNAME;
    }
  }
  mode->dmOrientation = IsDlgButtonChecked(dialog, WSP_PROPS_LANDSCAPE) == BST_CHECKED ? 2 : 1;
  mode->dmFields |= DM_ORIENTATION;
  BOOL read = FALSE;
  UINT copies = GetDlgItemInt(dialog, WSP_PROPS_COPIES, &read, FALSE);
  int most = std::clamp(c.maxCopies, 1, 32767);
  // An empty or unreadable number counts as one copy. The clamp works in 64 bits because a large
  // UINT, such as 4000000000, would turn negative as an int and come out as 1 instead of the
  // maximum.
  mode->dmCopies = static_cast<short>(read ? std::clamp(static_cast<long long>(copies), 1LL, static_cast<long long>(most)) : 1);
  mode->dmFields |= DM_COPIES;
  mode->dmCollate = IsDlgButtonChecked(dialog, WSP_PROPS_COLLATE) == BST_CHECKED ? 1 : 0;
  mode->dmFields |= DM_COLLATE;
  int r = static_cast<int>(SendDlgItemMessageA(dialog, WSP_PROPS_RESOLUTION, CB_GETCURSEL, 0, 0));
  if (r >= 0 && r < static_cast<int>(c.resolutions.size())) {
    mode->dmPrintQuality = static_cast<short>(c.resolutions[r].first);
    mode->dmYResolution = static_cast<short>(c.resolutions[r].second);
    mode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  }
}

// Only OK reaches Store, so a cancelled dialog leaves the DEVMODE untouched.
INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Init(dialog, reinterpret_cast<Dialog*>(lParam));
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the pointer; it is still null then and
  // they get the default handling.
  auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!d || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      Store(dialog, d);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// A configured printer's choices: its own paper and resolutions.
void ConfiguredChoices(const GdiPrinter& p, WspChoices* out) {
  // The name stays empty, so Store writes no form name for such a printer and StartMedia finds its
  // paper by code or size.
  WspMedia paper;
  if (const Paper* known = PaperOfCode(static_cast<short>(p.paperSize))) {
    paper.width = known->width;
    paper.length = known->length;
    paper.text = known->text;
  } else if (p.dpiX > 0 && p.dpiY > 0) {
    // Pixels to tenths of a millimetre, rounded down: 2480 pixels at 300 dpi give 2099. The
    // product is taken in 64 bits to keep it from overflowing.
    paper.width = static_cast<int>(static_cast<long long>(p.physicalWidth) * 254 / p.dpiX);
    paper.length = static_cast<int>(static_cast<long long>(p.physicalHeight) * 254 / p.dpiY);
    paper.text = SizeText(paper.width, paper.length);
  }
  if (!paper.text.empty()) {
    out->media.push_back(paper);
    out->defaultMedia = 0;
  }
  for (const auto& r : p.resolutions) out->resolutions.emplace_back(static_cast<int>(r.first), static_cast<int>(r.second));
  if (out->resolutions.empty() && p.dpiX > 0 && p.dpiY > 0) out->resolutions.emplace_back(p.dpiX, p.dpiY);
}

}  // namespace

// Matches either way round, so 2970 x 2100 is A4 as well. The result says nothing about
// orientation.
short WspPaperCode(int width, int length) {
  for (const Paper& p : kPapers)
    if ((Near(width, p.width) && Near(length, p.length)) || (Near(width, p.length) && Near(length, p.width)))
      return p.code;
  return DMPAPER_USER;
}

bool WspReadChoices(const GdiPrinter& printer, WspChoices* out) {
  *out = WspChoices{};
  // Must come before the spooled test: WspFilePrinter marks its printer as spooled, and its name
  // would otherwise be looked up on the print server.
  if (WspIsFilePrinter(printer.name)) {
    WspFilePrinterChoices(out);
    return true;
  }
  if (printer.spooled) return WspReadServerChoices(printer.name, out);
  ConfiguredChoices(printer, out);
  return true;
}

std::string WspMediaText(const std::string& name, int width, int length) {
  short code = WspPaperCode(width, length);
  // DMPAPER_USER is not in the table, so unknown sizes fall through to their measurements, or to
  // the plain name when they have none.
  if (const Paper* known = PaperOfCode(code)) return known->text;
  return width > 0 && length > 0 ? SizeText(width, length) : name;
}

LONG WspSettingsDialog(HWND owner, const std::string& printerName, const WspChoices& choices, DEVMODEA* mode) {
  if (!mode) return IDCANCEL;
  Dialog d{printerName, &choices, mode};
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // The predefined class ordinals that a dialog template uses in place of class names.
  const WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kCombo = 0x0085;
  DlgTemplateWriter t;
  t.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 180, 106, printerName.c_str());
  // Item order matters: a label's access key moves the focus to the next control that can take it,
  // so each label stands just before its control.
  t.Item(child | SS_LEFT, 7, 9, 50, 8, 0xFFFF, kStatic, "&Paper:");
  t.Item(child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 7, 113, 100, WSP_PROPS_MEDIA, kCombo, "");
  t.Item(child | SS_LEFT, 7, 27, 50, 8, 0xFFFF, kStatic, "Orientation:");
  t.Item(child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 60, 26, 55, 10, WSP_PROPS_PORTRAIT, kButton,
         "P&ortrait");
  t.Item(child | BS_AUTORADIOBUTTON, 118, 26, 55, 10, WSP_PROPS_LANDSCAPE, kButton, "&Landscape");
  // WS_GROUP here ends the group begun at the Portrait button, so the arrow keys move between the
  // two orientations only.
  t.Item(child | SS_LEFT | WS_GROUP, 7, 45, 50, 8, 0xFFFF, kStatic, "&Copies:");
  t.Item(child | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 43, 40, 12, WSP_PROPS_COPIES, kEdit, "");
  t.Item(child | BS_AUTOCHECKBOX | WS_TABSTOP, 118, 44, 55, 10, WSP_PROPS_COLLATE, kButton, "Coll&ate");
  t.Item(child | SS_LEFT, 7, 63, 50, 8, 0xFFFF, kStatic, "&Resolution:");
  t.Item(child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 61, 113, 80, WSP_PROPS_RESOLUTION, kCombo, "");
  t.Item(child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 66, 85, 50, 14, IDOK, kButton, "OK");
  t.Item(child | BS_PUSHBUTTON | WS_TABSTOP, 123, 85, 50, 14, IDCANCEL, kButton, "Cancel");
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, t.bytes(), owner, SettingsProc, reinterpret_cast<LPARAM>(&d));
  // A dialog that could not be created returns neither button and is reported as cancelled.
  return answer == IDOK ? IDOK : IDCANCEL;
}

// When the choices cannot be read, no dialog is shown and the caller sees a cancel with the
// DEVMODE unchanged.
LONG WspPropertiesPrompt(HWND owner, const GdiPrinter& printer, DEVMODEA* mode) {
  WspChoices choices;
  if (!WspReadChoices(printer, &choices)) return IDCANCEL;
  return WspSettingsDialog(owner, printer.name, choices, mode);
}

void WspConnectPropertiesDialog() { GdiSetPropertiesPrompt(WspPropertiesPrompt); }
