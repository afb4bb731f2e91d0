// The print dialog over the system's printer list: the printers come from
// EnumPrintersA (the print server's queues when one answers), each with its
// driver and port from GetPrinterA; the chosen printer goes back as a
// DEVMODE block (its driver's defaults, merged with the caller's block for
// the same printer) and a DEVNAMES block, both movable global memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/cdpriv.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/globalmem.h"

namespace {

struct Printer {
  std::string name, driver, port;
  bool writesFiles = false;  // a printer that writes files: its documents always go to a file
};

// What "Where" shows: a printer's port, or for a printer that writes files
// (which has no device of its own) where its documents go.
constexpr const char* kWhereAFile = "A file, named when printing";
std::string Where(const Printer* p) { return !p ? std::string() : p->writesFiles ? kWhereAFile : p->port; }

struct PrintDialog {
  LPPRINTDLGA pd = nullptr;
  std::vector<Printer> printers;
  int initial = 0;
  // The printer whose settings Properties edited (-1: none yet) and its
  // DEVMODE as edited; another printer chosen starts from its defaults.
  int edited = -1;
  std::vector<BYTE> mode;
};

std::vector<Printer> ListPrinters() {
  std::vector<Printer> out;
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  if (!needed) return out;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &count)) return out;
  const auto* info = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    Printer p;
    p.name = info[i].pPrinterName ? info[i].pPrinterName : "";
    p.port = info[i].pPortName ? info[i].pPortName : "";
    HANDLE handle = nullptr;
    if (OpenPrinterA(const_cast<LPSTR>(p.name.c_str()), &handle, nullptr)) {
      DWORD size = 0;
      GetPrinterA(handle, 2, nullptr, 0, &size);
      std::vector<BYTE> level2(size ? size : 1);
      if (size && GetPrinterA(handle, 2, level2.data(), size, &size)) {
        const auto* two = reinterpret_cast<const PRINTER_INFO_2A*>(level2.data());
        if (two->pDriverName) p.driver = two->pDriverName;
        if (two->pPortName && *two->pPortName) p.port = two->pPortName;
      }
      ClosePrinter(handle);
    }
    GdiPrinter entry;
    p.writesFiles = GdiFindPrinter(p.name, &entry) && !entry.fileFormats.empty();
    out.push_back(std::move(p));
  }
  return out;
}

// The name of the printer that the caller's blocks name ("" for none).
std::string NamedPrinter(const PRINTDLGA* pd) {
  std::string name;
  if (pd->hDevNames) {
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd->hDevNames));
    SIZE_T size = GlobalSize(pd->hDevNames);
    if (names && names->wDeviceOffset < size) {
      const char* text = reinterpret_cast<const char*>(names) + names->wDeviceOffset;
      name.assign(text, strnlen(text, size - names->wDeviceOffset));
    }
    if (names) GlobalUnlock(pd->hDevNames);
  }
  if (name.empty() && pd->hDevMode) {
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd->hDevMode));
    if (mode && GlobalSize(pd->hDevMode) >= sizeof mode->dmDeviceName)
      name.assign(mode->dmDeviceName, strnlen(mode->dmDeviceName, sizeof mode->dmDeviceName));
    if (mode) GlobalUnlock(pd->hDevMode);
  }
  return name;
}

// A DEVNAMES block for the printer (null when memory is short).
HGLOBAL MakeDevNames(const Printer& p, bool isDefault) {
  size_t head = sizeof(DEVNAMES);
  size_t size = head + p.driver.size() + p.name.size() + p.port.size() + 3;
  if (size > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* names = block ? static_cast<DEVNAMES*>(GlobalLock(block)) : nullptr;
  if (!names) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  char* base = reinterpret_cast<char*>(names);
  size_t at = head;
  auto put = [&](const std::string& text, WORD* offset) {
    *offset = static_cast<WORD>(at);
    std::memcpy(base + at, text.c_str(), text.size() + 1);
    at += text.size() + 1;
  };
  put(p.driver, &names->wDriverOffset);
  put(p.name, &names->wDeviceOffset);
  put(p.port, &names->wOutputOffset);
  names->wDefault = isDefault ? DN_DEFAULTPRN : 0;
  GlobalUnlock(block);
  return block;
}

// The printer's DEVMODE: its defaults, merged with the caller's block when
// that names the same printer.  Empty when the printer gives none.
std::vector<BYTE> ModeBytes(const Printer& p, const PRINTDLGA* pd) {
  std::vector<BYTE> bytes;
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(p.name.c_str()), &handle, nullptr)) return bytes;
  LPSTR device = const_cast<LPSTR>(p.name.c_str());
  LONG size = DocumentPropertiesA(nullptr, handle, device, nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODEA))) {
    bytes.assign(size_t(size), 0);
    auto* mode = reinterpret_cast<DEVMODEA*>(bytes.data());
    DEVMODEA* in = nullptr;
    std::vector<BYTE> input;
    if (pd && pd->hDevMode) {
      const auto* given = static_cast<const DEVMODEA*>(GlobalLock(pd->hDevMode));
      SIZE_T givenSize = GlobalSize(pd->hDevMode);
      if (given && givenSize >= sizeof(DEVMODEA) &&
          strncmp(given->dmDeviceName, p.name.c_str(), sizeof given->dmDeviceName) == 0) {
        // Never more than the printer's own mode holds.
        input.assign(reinterpret_cast<const BYTE*>(given),
                     reinterpret_cast<const BYTE*>(given) + std::min<SIZE_T>(givenSize, bytes.size()));
        input.resize(bytes.size(), 0);
        in = reinterpret_cast<DEVMODEA*>(input.data());
        // The caller's block may claim more than it holds.
        if (size_t(in->dmSize) + in->dmDriverExtra > givenSize) in = nullptr;
      }
      if (given) GlobalUnlock(pd->hDevMode);
    }
    DocumentPropertiesA(nullptr, handle, device, mode, in, in ? (DM_IN_BUFFER | DM_OUT_BUFFER) : DM_OUT_BUFFER);
  }
  ClosePrinter(handle);
  return bytes;
}

// A movable block holding the bytes; null when memory is short.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  void* at = block ? GlobalLock(block) : nullptr;
  if (!at) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  std::memcpy(at, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// The printer's DEVMODE as a block, copies and collation set.  Null when
// the printer gives none or memory is short.
HGLOBAL ModeBlock(std::vector<BYTE> bytes, WORD copies, bool collate) {
  if (bytes.size() < sizeof(DEVMODEA)) return nullptr;
  auto* mode = reinterpret_cast<DEVMODEA*>(bytes.data());
  mode->dmCopies = static_cast<short>(copies);
  mode->dmCollate = collate ? 1 : 0;
  mode->dmFields |= DM_COPIES | DM_COLLATE;
  return BlockOf(bytes);
}

HGLOBAL MakeDevMode(const Printer& p, const PRINTDLGA* pd, WORD copies, bool collate) {
  return ModeBlock(ModeBytes(p, pd), copies, collate);
}

// The printer's own settings dialog (paper, orientation ...) on a DEVMODE
// of it; true when the user chose OK (the mode then holds the edits).
bool EditInPrinterDialog(HWND dialog, const Printer& p, std::vector<BYTE>* mode) {
  if (mode->size() < sizeof(DEVMODEA)) return false;
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(p.name.c_str()), &handle, nullptr)) return false;
  std::vector<BYTE> edited = *mode;
  LONG answer = DocumentPropertiesA(dialog, handle, const_cast<LPSTR>(p.name.c_str()),
                                    reinterpret_cast<DEVMODEA*>(edited.data()),
                                    reinterpret_cast<DEVMODEA*>(mode->data()),
                                    DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
  ClosePrinter(handle);
  if (answer != IDOK) return false;
  *mode = std::move(edited);
  return true;
}

// The chosen printer's port; a printer that writes files has "Print to
// file" checked and fixed, the others the caller's choice.
void ShowPort(HWND dialog, const PrintDialog* d) {
  LRESULT i = SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0);
  const Printer* p = (i >= 0 && size_t(i) < d->printers.size()) ? &d->printers[size_t(i)] : nullptr;
  SetDlgItemTextA(dialog, stc1, Where(p).c_str());
  // Properties edits a printer's settings: only for one that has them.
  EnableWindow(GetDlgItem(dialog, psh2), p && !ModeBytes(*p, nullptr).empty());
  HWND toFile = GetDlgItem(dialog, chx1);
  if (!toFile) return;
  const bool fixed = p && p->writesFiles;
  if (fixed) {
    CheckDlgButton(dialog, chx1, BST_CHECKED);
  } else if (!IsWindowEnabled(toFile) && !(d->pd->Flags & PD_DISABLEPRINTTOFILE)) {
    CheckDlgButton(dialog, chx1, (d->pd->Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
  }
  EnableWindow(toFile, !fixed && !(d->pd->Flags & PD_DISABLEPRINTTOFILE));
}

void Init(HWND dialog, PrintDialog* d) {
  PRINTDLGA* pd = d->pd;
  for (const Printer& p : d->printers) SendDlgItemMessageA(dialog, cmb4, CB_ADDSTRING, 0, LPARAM(p.name.c_str()));
  SendDlgItemMessageA(dialog, cmb4, CB_SETCURSEL, WPARAM(d->initial), 0);
  CheckDlgButton(dialog, chx1, (pd->Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
  if (pd->Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(dialog, chx1), FALSE);
  if (pd->Flags & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(dialog, chx1), SW_HIDE);
  ShowPort(dialog, d);
  CheckDlgButton(dialog, chx2, (pd->Flags & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemInt(dialog, edt3, pd->nCopies ? pd->nCopies : 1, FALSE);
  int range = (pd->Flags & PD_PAGENUMS) ? rad3 : (pd->Flags & PD_SELECTION) ? rad2 : rad1;
  if ((range == rad3 && (pd->Flags & PD_NOPAGENUMS)) || (range == rad2 && (pd->Flags & PD_NOSELECTION))) range = rad1;
  CheckRadioButton(dialog, rad1, rad3, range);
  if (pd->Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(dialog, rad2), FALSE);
  bool pages = !(pd->Flags & PD_NOPAGENUMS);
  for (int id : {rad3, edt1, edt2}) EnableWindow(GetDlgItem(dialog, id), pages);
  if (pages) {
    SetDlgItemInt(dialog, edt1, pd->nFromPage, FALSE);
    SetDlgItemInt(dialog, edt2, pd->nToPage, FALSE);
  }
  if (!(pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(dialog, pshHelp), SW_HIDE);
}

// Takes the dialog's answers into the caller's record; false (the dialog
// stays) when a field holds no valid value.
bool Accept(HWND dialog, PrintDialog* d) {
  PRINTDLGA* pd = d->pd;
  BOOL ok = FALSE;
  UINT copies = GetDlgItemInt(dialog, edt3, &ok, FALSE);
  if (!ok || copies < 1 || copies > 9999) {
    SetFocus(GetDlgItem(dialog, edt3));
    MessageBeep(MB_ICONEXCLAMATION);
    return false;
  }
  bool pages = IsDlgButtonChecked(dialog, rad3) == BST_CHECKED;
  UINT from = 0, to = 0;
  if (pages) {
    BOOL okFrom = FALSE, okTo = FALSE;
    from = GetDlgItemInt(dialog, edt1, &okFrom, FALSE);
    to = GetDlgItemInt(dialog, edt2, &okTo, FALSE);
    if (!okFrom || !okTo || from > to || from < pd->nMinPage || to > pd->nMaxPage) {
      SetFocus(GetDlgItem(dialog, okFrom && from >= pd->nMinPage ? edt2 : edt1));
      MessageBeep(MB_ICONEXCLAMATION);
      return false;
    }
  }
  LRESULT i = SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0);
  if (i < 0 || size_t(i) >= d->printers.size()) return false;
  const Printer& p = d->printers[size_t(i)];
  bool collate = IsDlgButtonChecked(dialog, chx2) == BST_CHECKED;
  HGLOBAL names = MakeDevNames(p, i == 0);
  HGLOBAL mode = d->edited == int(i) ? ModeBlock(d->mode, WORD(copies), collate) : MakeDevMode(p, pd, WORD(copies), collate);
  if (!names) {
    if (mode) GlobalFree(mode);
    comdlg::SetError(CDERR_MEMALLOCFAILURE);
    EndDialog(dialog, -2);
    return false;
  }
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  pd->hDevNames = names;
  pd->hDevMode = mode;
  pd->nCopies = WORD(copies);
  DWORD flags = pd->Flags & ~(PD_PRINTTOFILE | PD_COLLATE | PD_PAGENUMS | PD_SELECTION);
  if (IsDlgButtonChecked(dialog, chx1) == BST_CHECKED) flags |= PD_PRINTTOFILE;
  if (collate) flags |= PD_COLLATE;
  if (pages) {
    flags |= PD_PAGENUMS;
    pd->nFromPage = WORD(from);
    pd->nToPage = WORD(to);
  } else if (IsDlgButtonChecked(dialog, rad2) == BST_CHECKED) {
    flags |= PD_SELECTION;
  }
  pd->Flags = flags;
  return true;
}

// Properties: the chosen printer's settings dialog, on the mode edited
// before for that printer, else on its defaults (the caller's block when it
// names the printer).
void PrintProperties(HWND dialog, PrintDialog* d) {
  const LRESULT i = SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0);
  if (i < 0 || size_t(i) >= d->printers.size()) return;
  const Printer& p = d->printers[size_t(i)];
  std::vector<BYTE> mode = d->edited == int(i) ? d->mode : ModeBytes(p, d->pd);
  if (!EditInPrinterDialog(dialog, p, &mode)) return;
  d->edited = int(i);
  d->mode = std::move(mode);
}

INT_PTR CALLBACK PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<PrintDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    d = reinterpret_cast<PrintDialog*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    Init(dialog, d);
    if ((d->pd->Flags & PD_ENABLEPRINTHOOK) && d->pd->lpfnPrintHook)
      return INT_PTR(d->pd->lpfnPrintHook(dialog, message, wParam, LPARAM(d->pd)));
    return TRUE;
  }
  if (!d) return FALSE;
  if ((d->pd->Flags & PD_ENABLEPRINTHOOK) && d->pd->lpfnPrintHook &&
      d->pd->lpfnPrintHook(dialog, message, wParam, lParam))
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (Accept(dialog, d)) EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case cmb4:
      if (HIWORD(wParam) == CBN_SELCHANGE) ShowPort(dialog, d);
      return TRUE;
    case psh2:
      PrintProperties(dialog, d);
      return TRUE;
    case pshHelp:
      if (d->pd->hwndOwner) {
        static UINT help = RegisterWindowMessageA(HELPMSGSTRINGA);
        SendMessageA(d->pd->hwndOwner, help, WPARAM(dialog), LPARAM(d->pd));
      }
      return TRUE;
    case edt1:
    case edt2:
      if (HIWORD(wParam) == EN_CHANGE && GetFocus() == HWND(lParam)) CheckRadioButton(dialog, rad1, rad3, rad3);
      return TRUE;
  }
  return FALSE;
}

// Makes the context asked for from the blocks; false when it cannot be made.
bool MakeContext(PRINTDLGA* pd, const Printer& p) {
  if (!(pd->Flags & (PD_RETURNDC | PD_RETURNIC))) return true;
  const auto* mode = pd->hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(pd->hDevMode)) : nullptr;
  const char* driver = p.driver.empty() ? nullptr : p.driver.c_str();
  pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDCA(driver, p.name.c_str(), nullptr, mode)
                                      : CreateICA(driver, p.name.c_str(), nullptr, mode);
  if (mode) GlobalUnlock(pd->hDevMode);
  if (pd->hDC) return true;
  comdlg::SetError(PDERR_CREATEICFAILURE);
  return false;
}

// --- Print setup -----------------------------------------------------------------

// The setup dialog (PD_PRINTSETUP): the printer, its paper and the sheet's
// orientation, with the printer's own settings dialog behind Properties.
// It works on one DEVMODE, the chosen printer's (made afresh from its
// defaults when another printer is chosen).
struct SetupDialog {
  LPPRINTDLGA pd = nullptr;
  std::vector<Printer> printers;
  int initial = 0;
  int current = -1;
  std::vector<BYTE> mode;  // the chosen printer's DEVMODE
};

DEVMODEA* SetupMode(SetupDialog* d) {
  return d->mode.size() >= sizeof(DEVMODEA) ? reinterpret_cast<DEVMODEA*>(d->mode.data()) : nullptr;
}

// What the paper of a mode is called: the name of its paper code, else its
// size.
std::string PaperText(const DEVMODEA* mode) {
  static const struct {
    short code;
    const char* text;
  } kNames[] = {{1, "Letter"}, {3, "Tabloid"}, {5, "Legal"}, {7, "Executive"}, {8, "A3"}, {9, "A4"}, {11, "A5"},
                {13, "B5 (JIS)"}, {20, "Envelope #10"}, {27, "Envelope DL"}, {28, "Envelope C5"}};
  if (!mode) return std::string();
  if (mode->dmFields & DM_PAPERSIZE)
    for (const auto& n : kNames)
      if (n.code == mode->dmPaperSize) return n.text;
  if ((mode->dmFields & DM_PAPERWIDTH) && (mode->dmFields & DM_PAPERLENGTH) && mode->dmPaperWidth > 0 &&
      mode->dmPaperLength > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d mm", (mode->dmPaperWidth + 5) / 10, (mode->dmPaperLength + 5) / 10);
    return text;
  }
  return std::string();
}

void ShowSetup(HWND dialog, SetupDialog* d) {
  const DEVMODEA* mode = SetupMode(d);
  const Printer* p = d->current >= 0 ? &d->printers[size_t(d->current)] : nullptr;
  SetDlgItemTextA(dialog, stc1, Where(p).c_str());
  SetDlgItemTextA(dialog, stc2, PaperText(mode).c_str());
  const bool landscape = mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == 2;
  CheckRadioButton(dialog, rad1, rad2, landscape ? rad2 : rad1);
  EnableWindow(GetDlgItem(dialog, psh2), mode != nullptr);
}

// Makes the chosen printer the combo's: its mode from its defaults (the
// caller's block when it names that printer).
void ChooseSetupPrinter(HWND dialog, SetupDialog* d, int index) {
  if (index < 0 || size_t(index) >= d->printers.size()) return;
  d->current = index;
  d->mode = ModeBytes(d->printers[size_t(index)], d->pd);
  ShowSetup(dialog, d);
}

// The printer's settings dialog on the working mode.
void SetupProperties(HWND dialog, SetupDialog* d) {
  if (d->current < 0) return;
  EditInPrinterDialog(dialog, d->printers[size_t(d->current)], &d->mode);
  ShowSetup(dialog, d);
}

bool AcceptSetup(HWND dialog, SetupDialog* d) {
  if (d->current < 0) return false;
  const Printer& p = d->printers[size_t(d->current)];
  if (DEVMODEA* mode = SetupMode(d)) {
    mode->dmOrientation = IsDlgButtonChecked(dialog, rad2) == BST_CHECKED ? 2 : 1;
    mode->dmFields |= DM_ORIENTATION;
  }
  HGLOBAL names = MakeDevNames(p, d->current == 0);
  HGLOBAL mode = BlockOf(d->mode);
  if (!names || (!mode && !d->mode.empty())) {
    if (names) GlobalFree(names);
    if (mode) GlobalFree(mode);
    comdlg::SetError(CDERR_MEMALLOCFAILURE);
    EndDialog(dialog, -2);
    return false;
  }
  if (d->pd->hDevNames) GlobalFree(d->pd->hDevNames);
  if (d->pd->hDevMode) GlobalFree(d->pd->hDevMode);
  d->pd->hDevNames = names;
  d->pd->hDevMode = mode;
  return true;
}

INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<SetupDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    d = reinterpret_cast<SetupDialog*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    for (const Printer& p : d->printers) SendDlgItemMessageA(dialog, cmb4, CB_ADDSTRING, 0, LPARAM(p.name.c_str()));
    SendDlgItemMessageA(dialog, cmb4, CB_SETCURSEL, WPARAM(d->initial), 0);
    ChooseSetupPrinter(dialog, d, d->initial);
    if (!(d->pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(dialog, pshHelp), SW_HIDE);
    if ((d->pd->Flags & PD_ENABLESETUPHOOK) && d->pd->lpfnSetupHook)
      return INT_PTR(d->pd->lpfnSetupHook(dialog, message, wParam, LPARAM(d->pd)));
    return TRUE;
  }
  if (!d) return FALSE;
  if ((d->pd->Flags & PD_ENABLESETUPHOOK) && d->pd->lpfnSetupHook &&
      d->pd->lpfnSetupHook(dialog, message, wParam, lParam))
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (AcceptSetup(dialog, d)) EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case cmb4:
      if (HIWORD(wParam) == CBN_SELCHANGE)
        ChooseSetupPrinter(dialog, d, int(SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0)));
      return TRUE;
    case rad1:
    case rad2:
      if (DEVMODEA* mode = SetupMode(d)) {
        mode->dmOrientation = LOWORD(wParam) == rad2 ? 2 : 1;
        mode->dmFields |= DM_ORIENTATION;
      }
      return TRUE;
    case psh2:
      SetupProperties(dialog, d);
      return TRUE;
    case pshHelp:
      if (d->pd->hwndOwner) {
        static UINT help = RegisterWindowMessageA(HELPMSGSTRINGA);
        SendMessageA(d->pd->hwndOwner, help, WPARAM(dialog), LPARAM(d->pd));
      }
      return TRUE;
  }
  return FALSE;
}

BOOL RunSetup(LPPRINTDLGA pd, std::vector<Printer> printers, int initial) {
  if ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook) {
    comdlg::SetError(CDERR_NOHOOK);
    return FALSE;
  }
  SetupDialog d;
  d.pd = pd;
  d.printers = std::move(printers);
  d.initial = initial;
  const bool byName = pd->Flags & PD_ENABLESETUPTEMPLATE, byHandle = pd->Flags & PD_ENABLESETUPTEMPLATEHANDLE;
  HINSTANCE caller = byHandle ? reinterpret_cast<HINSTANCE>(pd->hSetupTemplate) : pd->hInstance;
  HINSTANCE instance = (byName || byHandle) ? caller : CommDlgTemplateModule();
  const void* tpl = comdlg::FindTemplate(byName, byHandle, caller, pd->lpSetupTemplateName, PRNSETUPDLGORD);
  if (!tpl) return FALSE;
  INT_PTR result = DialogBoxIndirectParamA(instance, tpl, pd->hwndOwner, SetupDialogProc, LPARAM(&d));
  if (result == -1) {
    comdlg::SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (result != IDOK) return FALSE;
  const Printer& p = d.printers[size_t(d.current)];
  return MakeContext(pd, p) ? TRUE : FALSE;
}

}  // namespace

BOOL PrintDlgA(LPPRINTDLGA pd) {
  comdlg::SetError(0);
  if (!pd) {
    comdlg::SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (pd->lStructSize != sizeof(PRINTDLGA)) {
    comdlg::SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) {
    comdlg::SetError(CDERR_NOHOOK);
    return FALSE;
  }
  pd->hDC = nullptr;
  PrintDialog d;
  d.pd = pd;
  d.printers = ListPrinters();
  if (d.printers.empty()) {
    comdlg::SetError(PDERR_NODEVICES);
    return FALSE;
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (pd->hDevMode || pd->hDevNames) {
      comdlg::SetError(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    const Printer& p = d.printers.front();
    pd->hDevNames = MakeDevNames(p, true);
    pd->hDevMode = MakeDevMode(p, pd, pd->nCopies ? pd->nCopies : 1, (pd->Flags & PD_COLLATE) != 0);
    if (!pd->hDevNames) {
      if (pd->hDevMode) GlobalFree(pd->hDevMode);
      pd->hDevMode = nullptr;
      comdlg::SetError(CDERR_MEMALLOCFAILURE);
      return FALSE;
    }
    return MakeContext(pd, p) ? TRUE : FALSE;
  }
  std::string named = NamedPrinter(pd);
  for (size_t i = 0; i < d.printers.size(); ++i)
    if (!named.empty() && d.printers[i].name == named) d.initial = int(i);
  if (pd->Flags & PD_PRINTSETUP) return RunSetup(pd, std::move(d.printers), d.initial);
  const bool byName = pd->Flags & PD_ENABLEPRINTTEMPLATE, byHandle = pd->Flags & PD_ENABLEPRINTTEMPLATEHANDLE;
  HINSTANCE caller = byHandle ? reinterpret_cast<HINSTANCE>(pd->hPrintTemplate) : pd->hInstance;
  HINSTANCE instance = (byName || byHandle) ? caller : CommDlgTemplateModule();
  const void* tpl = comdlg::FindTemplate(byName, byHandle, caller, pd->lpPrintTemplateName, PRINTDLGORD);
  if (!tpl) return FALSE;
  INT_PTR result = DialogBoxIndirectParamA(instance, tpl, pd->hwndOwner, PrintDialogProc, LPARAM(&d));
  if (result == -1) {
    comdlg::SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (result != IDOK) return FALSE;
  // The chosen printer, as the new DEVNAMES block names it.
  std::string chosen = NamedPrinter(pd);
  for (const Printer& p : d.printers)
    if (p.name == chosen) return MakeContext(pd, p) ? TRUE : FALSE;
  return TRUE;
}
