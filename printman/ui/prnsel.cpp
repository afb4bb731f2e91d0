// Printer selection: the printer combo, the printer's status, the driver's
// properties dialog, the printer set-up dialog with its resolution choice,
// and the printer information dialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/profile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnids.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/printui.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

// Lets the user pick a printer, port and resolution, and shows the printer's status and
// capabilities. PrinterSetupDialog runs its dialog on a duplicate job and copies the result back
// on OK. Inside the dialog a printer choice runs through a fixed chain: take the printer from the
// combo, read the device, read its resolutions, refill the resolution combo, show the status. The
// resolution functions share the job's PrintDlgFields block, where a negative qualitySelection
// means the combo lists print qualities and zero means it lists resolutions. The information
// dialog reads the job once, when it opens.
enum : int { ID_PRINTER = 5000, ID_RESOLUTION = 5001, ID_SETUP = 5020 };
enum : int { ID_STATUS = 5034, ID_DRIVER = 5035, ID_PORT = 5036, ID_COMMENT = 5037 };
enum : int { ID_DEVMODE_LIST = 5100, ID_NAMES = 5101, ID_CAPS_LIST = 5102 };

constexpr int kItemBytes = 80;
constexpr int kStatusBytes = 80;

// PrinterStatusShow runs on a timer, so unchanged text is left alone to spare the control a
// needless repaint. The comparison sees at most 255 characters of the current text, so a longer
// text counts as different and is written again.
void SetTextIfDiffers(HWND dialog, int id, const char* text) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return;
  char now[256] = "";
  GetWindowTextA(item, now, sizeof now);
  if (std::strcmp(now, text) != 0) SetWindowTextA(item, text);
}

// The default printer's name: the first field of [Windows] device.
std::string DefaultPrinterName() {
  // The profile value has the form name,driver,port: "Laser,winspool,LPT1:" yields "Laser".
  // Without an entry the result is an empty string.
  char value[256] = "";
  GetProfileStringA("Windows", "device", "", value, sizeof value);
  char* comma = std::strchr(value, ',');
  if (comma) *comma = 0;
  return value;
}

// Adds part to a terminated text in a buffer of size bytes, cutting off what does not fit. With
// size 80 and 79 characters present there is room for the terminator alone, so nothing is added.
void Append(char* text, int size, const char* part) {
  size_t have = std::strlen(text);
  if (have + 1 >= static_cast<size_t>(size)) return;
  std::snprintf(text + have, static_cast<size_t>(size) - have, "%s", part);
}

PrintJob* SmallDialogJob(HWND dialog) { return reinterpret_cast<PrintJob*>(GetWindowLongPtrA(dialog, 8)); }

void AddListLine(HWND dialog, int id, const char* text) {
  SendDlgItemMessageA(dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

// Fills the combo with one "name, port" item for each port and selects the job's printer, or the
// first item if that one is not listed. Returns false when there is nothing to choose from; the
// old items are gone by then.
bool PrinterComboFill(HWND combo, const char* printer, const char* port) {
  if (!combo) return false;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  DWORD needed = 0, returned = 0;
  // The first call has no buffer and serves to learn the byte count; the second fetches the
  // records.
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &returned) || returned == 0)
    return false;
  // The strings of the records lie in the same buffer, so it must live until the loop is done.
  auto* records = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    const char* name = records[i].pPrinterName ? records[i].pPrinterName : "";
    std::string ports = records[i].pPortName ? records[i].pPortName : "";
    // Every port of the printer gives an item of its own.
    size_t at = 0;
    // The body runs at least once, so a printer without a port still gets an item, with nothing
    // after the separator. The ports "LPT1:, LPT2:" of "Laser" give "Laser, LPT1:" and "Laser,
    // LPT2:", the blank after the comma being stripped.
    do {
      size_t end = ports.find(',', at);
      std::string one = ports.substr(at, end == std::string::npos ? std::string::npos : end - at);
      while (!one.empty() && one.front() == ' ') one.erase(0, 1);
      std::string item = std::string(name) + ", " + one;
      // An item that does not fit the job's profile line is left out.
      if (item.size() < static_cast<size_t>(kItemBytes))
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      at = end == std::string::npos ? std::string::npos : end + 1;
    } while (at != std::string::npos);
  }
  if (SendMessageA(combo, CB_GETCOUNT, 0, 0) <= 0) return false;
  int select = 0;
  if (printer && *printer) {
    // This must be put together exactly as the items above were, or the search for the whole
    // string finds nothing.
    std::string item = std::string(printer) + ", " + (port ? port : "");
    // A start index of -1 makes the search cover the whole list.
    LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(item.c_str()));
    if (found >= 0) select = static_cast<int>(found);
  }
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  return true;
}

// The separator goes in only when there is text before it, so the line never starts with one.
void StatusTextAppend(char* text, int size, UINT id) {
  if (text[0]) Append(text, size, PrnText(IDS_PRN_STATUS_SEP).c_str());
  Append(text, size, PrnText(id).c_str());
}

// Builds the status line in the order default mark, status texts, job count, cut to size bytes. An
// idle printer gets no job count.
void PrinterStatusText(DWORD status, DWORD jobs, bool isDefault, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (isDefault) Append(out, size, PrnText(IDS_PRN_STATUS_DEFAULT).c_str());
  bool any = false;
  // Bit n of the status picks text IDS_PRN_STATUS_FIRST + n, so the resource texts must stay in
  // bit order. A status of 0x12 has bits 1 and 4 set and adds the texts FIRST + 1 and FIRST + 4.
  // Bits from 24 up are ignored, and a status with no lower bit counts as idle.
  for (int n = 0; n < 24; ++n)
    if (status & (1u << n)) {
      StatusTextAppend(out, size, IDS_PRN_STATUS_FIRST + n);
      any = true;
    }
  if (!any) {
    StatusTextAppend(out, size, IDS_PRN_STATUS_IDLE);
    return;
  }
  Append(out, size, PrnText(IDS_PRN_STATUS_SEP).c_str());
  if (jobs == 1) {
    Append(out, size, PrnText(IDS_PRN_STATUS_ONEJOB).c_str());
  } else {
    char count[64];
    // The resource text is the format here and must take exactly one int. Zero jobs come this way
    // too.
    std::snprintf(count, sizeof count, PrnText(IDS_PRN_STATUS_JOBS).c_str(), static_cast<int>(jobs));
    Append(out, size, count);
  }
}

// Queries the spooler afresh on each call and updates the four text fields. If there is no job, no
// printer name or no answer from the spooler, all four are emptied.
void PrinterStatusShow(PrintJob* job, HWND dialog) {
  HANDLE printer = nullptr;
  DWORD needed = 0;
  // Declared out here because info points into it and is used after the printer handle is closed.
  std::vector<BYTE> buffer;
  const PRINTER_INFO_2A* info = nullptr;
  if (job && job->printerName && OpenPrinterA(job->printerName, &printer, nullptr)) {
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    if (needed) {
      buffer.resize(needed);
      if (GetPrinterA(printer, 2, buffer.data(), needed, &needed))
        info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    }
    ClosePrinter(printer);
  }
  if (!info) {
    for (int id : {ID_STATUS, ID_DRIVER, ID_PORT, ID_COMMENT}) SetTextIfDiffers(dialog, id, "");
    return;
  }
  char status[kStatusBytes];
  bool isDefault = info->pPrinterName && DefaultPrinterName() == info->pPrinterName;
  PrinterStatusText(info->Status, info->cJobs, isDefault, status, sizeof status);
  SetTextIfDiffers(dialog, ID_STATUS, status);
  SetTextIfDiffers(dialog, ID_DRIVER, info->pDriverName ? info->pDriverName : "");
  // The port comes from the job, since the spooler's record may name several ports for one printer
  // while the job holds the one chosen.
  SetTextIfDiffers(dialog, ID_PORT, job->portName ? job->portName : "");
  if (info->pComment && *info->pComment) SetTextIfDiffers(dialog, ID_COMMENT, info->pComment);
}

// Shows the driver's own properties dialog for the job's printer. Returns true only when the user
// accepted it, in which case the job owns a new device mode.
bool PrinterPropertiesDialog(HWND owner, PrintJob* job) {
  if (!job || !job->printerName) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterA(job->printerName, &printer, nullptr)) return false;
  bool changed = false;
  // A mode of 0 asks for the size of the device mode, including the driver's private data behind
  // the public structure, so sizeof(DEVMODEA) would not be enough.
  LONG size = DocumentPropertiesA(owner, printer, job->printerName, nullptr, nullptr, 0);
  if (size > 0) {
    auto* mode = static_cast<DEVMODEA*>(std::calloc(1, static_cast<size_t>(size)));
    if (mode) {
      // The driver writes to a separate buffer, so the job's device mode is unchanged if the user
      // cancels or the call fails.
      LONG answer = DocumentPropertiesA(owner, printer, job->printerName, mode, job->deviceMode,
                                        DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
      if (answer == IDOK) {
        // The old block is released with free and the new one comes from calloc, so whoever
        // replaces or frees deviceMode must stay with the same allocator.
        std::free(job->deviceMode);
        job->deviceMode = mode;
        // Ownership has passed to the job; clearing the pointer turns the free below into a no-op.
        mode = nullptr;
        changed = true;
      }
      std::free(mode);
    }
  }
  ClosePrinter(printer);
  return changed;
}

// Loads the printer's resolution list into the job's fields and decides which kind of list the
// combo shows. Call it after the job's printer, port or device mode changes and before
// ResolutionComboFill.
void PrinterReadResolutions(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields || !job->printerName) return;
  // Reset first, so a driver that reports none, or fails with -1, leaves an empty list and not the
  // previous printer's.
  fields->resolutionCount = 0;
  int count = DeviceCapabilitiesA(job->printerName, job->portName, DC_ENUMRESOLUTIONS, nullptr, job->deviceMode);
  if (count > 0) {
    // Each resolution is a pair of LONGs, x then y. The buffer is sized before the count is capped
    // because the driver writes all its pairs, not just the 32 that are kept.
    std::vector<LONG> pairs(static_cast<size_t>(count) * 2);
    DeviceCapabilitiesA(job->printerName, job->portName, DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(pairs.data()),
                        job->deviceMode);
    if (count > kPrnMaxResolutions) count = kPrnMaxResolutions;
    for (int i = 0; i < count; ++i) {
      fields->resolutions[i][0] = static_cast<int32_t>(pairs[2 * i]);
      fields->resolutions[i][1] = static_cast<int32_t>(pairs[2 * i + 1]);
    }
    fields->resolutionCount = count;
  }
  short quality = job->deviceMode && (job->deviceMode->dmFields & DM_PRINTQUALITY) ? job->deviceMode->dmPrintQuality : 0;
  // With a list the selection is 0. Without one it is the device mode's quality if that is one of
  // the four predefined values -4 to -1, else -1; a quality of 600, for example, is a dpi figure
  // and gives -1.
  if (fields->resolutionCount > 0)
    fields->qualitySelection = 0;
  else
    fields->qualitySelection = quality >= -4 && quality <= -1 ? quality : -1;
}

// Shows either the resolutions or the four quality names, as PrinterReadResolutions decided. Item
// positions carry meaning: ResolutionComboChoose uses them as indices, so the combo must keep the
// order of insertion.
void ResolutionComboFill(HWND combo, PrintJob* job) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  if (fields->qualitySelection >= 0 && fields->resolutionCount > 0) {
    int select = -1;
    for (int i = 0; i < fields->resolutionCount; ++i) {
      int x = fields->resolutions[i][0], y = fields->resolutions[i][1];
      char text[64];
      if (x == y)
        std::snprintf(text, sizeof text, PrnText(IDS_PRN_RES_SQUARE).c_str(), x);
      else
        std::snprintf(text, sizeof text, PrnText(IDS_PRN_RES_PAIR).c_str(), x, y);
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      if (x == job->resolutionX && y == job->resolutionY) select = i;
    }
    // If the job's resolution is not in the list, the last entry is selected. This changes the
    // display only; the job keeps its values until the user chooses.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select >= 0 ? select : fields->resolutionCount - 1), 0);
    return;
  }
  for (int i = 0; i < 4; ++i)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrnText(IDS_PRN_QUALITY_FIRST + i).c_str()));
  int s = fields->qualitySelection;
  // Quality -4 is item 0 and -1 is item 3, so -3 selects item 1.
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(s >= -4 && s <= -1 ? s + 4 : 0), 0);
}

// Carries the combo's selection into the job and, when there is one, its device mode. An empty
// selection changes nothing.
void ResolutionComboChoose(HWND combo, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  int index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (!fields || index < 0) return;
  // A negative selection means the combo holds the quality names, so the index maps back by
  // subtracting 4: item 1 gives -3. The result is negative again, which keeps the combo in this
  // mode.
  if (fields->qualitySelection < 0) {
    if (index > 3) return;
    fields->qualitySelection = index - 4;
    if (job->deviceMode) {
      job->deviceMode->dmPrintQuality = static_cast<short>(index - 4);
      job->deviceMode->dmFields |= DM_PRINTQUALITY;
    }
    // The quality is in the device mode by now, so the job's device data is read again to match
    // it.
    PrintJobReadDevice(job, FALSE, FALSE);
    return;
  }
  if (index >= fields->resolutionCount) return;
  job->resolutionX = fields->resolutions[index][0];
  job->resolutionY = fields->resolutions[index][1];
  if (job->deviceMode) {
    job->deviceMode->dmPrintQuality = static_cast<short>(job->resolutionX);
    job->deviceMode->dmYResolution = static_cast<short>(job->resolutionY);
  }
}

INT_PTR CALLBACK PrinterSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // In WM_INITDIALOG the job arrives as the parameter; later messages get it from the window's own
  // storage, where that case put it.
  PrintJob* job = message == WM_INITDIALOG ? reinterpret_cast<PrintJob*>(lParam) : SmallDialogJob(dialog);
  if (!job) return FALSE;
  INT_PTR result = 0;
  if (message != WM_INITDIALOG && PrnCommonMessage(dialog, message, wParam, lParam, IDD_PRN_SETUP, &result))
    return result;
  PrintDlgFields* fields = PrnFields(job);
  HWND resolution = GetDlgItem(dialog, ID_RESOLUTION);
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, 8, reinterpret_cast<LONG_PTR>(job));
      // The status is refreshed every five seconds. The timer's id is kept in the job's fields so
      // that WM_DESTROY can stop it; without the fields there is no timer.
      if (fields) fields->timerId = SetTimer(dialog, 1, 5000, nullptr);
      UiSetDialogFont(dialog, RtResourceInstance(), CfgGet3DLook());
      RtCenterWindow(dialog);
      PrintJobReadDevice(job, TRUE, FALSE);
      if (!PrinterComboFill(GetDlgItem(dialog, ID_PRINTER), job->printerName, job->portName)) {
        HWND parent = GetParent(dialog);
        PrnBoxId(parent, job, IDS_PRN_NOPRINTER, MB_ICONEXCLAMATION);
        // The parent is enabled by hand before the dialog ends, since a modal dialog disables its
        // owner.
        if (parent) EnableWindow(parent, TRUE);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      // The printer of the selected item (the job's own may not be listed).
      HWND combo = GetDlgItem(dialog, ID_PRINTER);
      PrintDlgSetPrinterFromCombo(combo, static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)), job);
      // The device is read a second time because taking the selected item may have given the job
      // another printer.
      PrintJobReadDevice(job, TRUE, FALSE);
      PrinterReadResolutions(job);
      ResolutionComboFill(resolution, job);
      EnableWindow(resolution, TRUE);
      PrnNotifyParent(dialog, 0x4100B);
      PrinterStatusShow(job, dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      // While the list is dropped down, moving through it sends selection changes that are
      // ignored; the choice counts when the list closes. With the list closed, as when the arrow
      // keys are used, each change counts at once. This keeps the driver from being queried for
      // items merely passed over.
      bool chosen = (code == CBN_SELCHANGE && !SendMessageA(reinterpret_cast<HWND>(lParam), CB_GETDROPPEDSTATE, 0, 0)) ||
                    code == CBN_CLOSEUP;
      if (id == ID_PRINTER && chosen) {
        HWND combo = GetDlgItem(dialog, ID_PRINTER);
        PrintDlgSetPrinterFromCombo(combo, static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)), job);
        PrintJobReadDevice(job, TRUE, FALSE);
        PrinterReadResolutions(job);
        ResolutionComboFill(resolution, job);
        EnableWindow(resolution, TRUE);
        PrinterStatusShow(job, dialog);
      } else if (id == ID_RESOLUTION && chosen) {
        ResolutionComboChoose(resolution, job);
      } else if (id == ID_SETUP) {
        PrnNotifyParent(dialog, 0x4100B);
        PrinterPropertiesDialog(dialog, job);
        // Done whether or not the properties dialog was accepted; the resolutions and the combo
        // are then rebuilt from the job's current device mode.
        PrintJobReadDevice(job, TRUE, TRUE);
        PrinterReadResolutions(job);
        ResolutionComboFill(resolution, job);
        PrnNotifyParent(dialog, 0);
      } else if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
      } else if (id == 9) {
        PrnHelpTopic(dialog, IDD_PRN_SETUP);
      }
      return TRUE;
    }
    case WM_TIMER:
      PrinterStatusShow(job, dialog);
      return TRUE;
    case WM_DESTROY:
      PrnNotifyParent(dialog, 0);
      if (fields && fields->timerId) {
        KillTimer(dialog, fields->timerId);
        fields->timerId = 0;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Runs the set-up dialog and returns IDOK or IDCANCEL, or 0 without a request or enough memory.
// The dialog edits a duplicate, so cancelling leaves the caller's job as it was. A request without
// a job gets a temporary one, whose choices are dropped at the end.
INT_PTR PrinterSetupDialog(PrintRequest* request, HWND owner) {
  if (!request) return 0;
  PrintJob* source = request->job;
  PrintJob* fresh = nullptr;
  if (!source) source = fresh = PrintJobCreate();
  PrintJob* copy = source ? PrintJobDuplicate(source) : nullptr;
  if (!copy) {
    PrintJobDestroy(fresh);
    PrnBoxId(owner, request->job, IDS_PRN_NOMEMORY, MB_ICONERROR);
    return 0;
  }
  INT_PTR answer = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(IDD_PRN_SETUP), owner, PrinterSetupDlgProc,
                                   reinterpret_cast<LPARAM>(copy));
  // The dialog's field block belongs to the duplicate and is dropped before the copy back, so the
  // dialog's timer id and selection do not reach the caller's job.
  PmFreePreviewState(copy->previewState);
  copy->previewState = nullptr;
  if (answer == IDOK && request->job) {
    // The caller's own block is set aside while the job is overwritten, then put back in place of
    // whatever the copy left there. The caller's dialogs so keep their state.
    void* fields = request->job->previewState;
    request->job->previewState = nullptr;
    PrintJobCopy(request->job, copy);
    PmFreePreviewState(request->job->previewState);
    request->job->previewState = fields;
  }
  PrintJobDestroy(copy);
  PrintJobDestroy(fresh);
  return answer;
}

namespace {

// Writes the names line, the device mode list and the capabilities list. The message texts used as
// formats must match the number and type of the arguments given here.
void FillInfoLists(HWND dialog, PrintJob* job) {
  char line[256];
  std::snprintf(line, sizeof line, "%s,%s.drv,%s", job->printerName ? job->printerName : "",
                job->driverName ? job->driverName : "", job->portName ? job->portName : "");
  SetDlgItemTextA(dialog, ID_NAMES, line);
  if (const DEVMODEA* m = job->deviceMode) {
    auto text = [](UINT id) { return PrnText(id); };
    std::snprintf(line, sizeof line, "%s%s", text(12521).c_str(), m->dmDeviceName);
    AddListLine(dialog, ID_DEVMODE_LIST, line);
    // These four and the device name make up list items 0 to 4; the twelve fields below follow as
    // items 5 to 16.
    const unsigned long words[] = {m->dmDriverVersion, m->dmSize, m->dmDriverExtra, m->dmFields};
    for (int i = 0; i < 4; ++i) {
      std::snprintf(line, sizeof line, "%s0x%lx", text(12522 + i).c_str(), words[i]);
      AddListLine(dialog, ID_DEVMODE_LIST, line);
    }
    const int fields[] = {m->dmOrientation, m->dmPaperSize, m->dmPaperLength, m->dmPaperWidth,
                          m->dmScale,       m->dmCopies,    m->dmDefaultSource, m->dmPrintQuality,
                          m->dmColor,       m->dmDuplex,    m->dmYResolution, m->dmTTOption};
    for (int i = 0; i < 12; ++i) {
      std::snprintf(line, sizeof line, "%s%d", text(12526 + i).c_str(), fields[i]);
      AddListLine(dialog, ID_DEVMODE_LIST, line);
    }
    HWND list = GetDlgItem(dialog, ID_DEVMODE_LIST);
    auto select = [&](int item) { SendMessageA(list, LB_SETSEL, TRUE, item); };
    // Highlighting marks what is valid: the first five items in any case, the others by their
    // dmFields bit. Bits 0 to 4 belong to items 5 to 9 and bits 8 to 12 to items 10 to 14. The
    // print quality, for instance, is bit 10, so n is 2 and item 12 is selected. Adding or moving
    // a line above shifts this mapping.
    for (int i = 0; i < 5; ++i) select(i);
    for (int n = 0; n < 5; ++n) {
      if (m->dmFields & (1u << n)) select(5 + n);
      if (m->dmFields & (1u << (8 + n))) select(10 + n);
    }
    if (m->dmFields & (1u << 13)) select(15);
    if (m->dmFields & (1u << 14)) select(16);
  }
  AddListLine(dialog, ID_CAPS_LIST, PrnText((job->deviceFlags & PJ_DEV_POSTSCRIPT) ? 12551 : 12552).c_str());
  auto add2 = [&](UINT id, int a, int b) {
    std::snprintf(line, sizeof line, PrnText(id).c_str(), a, b);
    AddListLine(dialog, ID_CAPS_LIST, line);
  };
  add2(12538, job->resolutionX, job->resolutionY);
  add2(12539, job->physicalOffsetX / 254, job->physicalOffsetY / 254);
  add2(12540, job->printableWidth / 254, job->printableHeight / 254);
  // An information context is enough to query the device without starting output. If it cannot be
  // made, the list ends with the lines already added.
  HDC ic = CreateICA(job->driverName, job->printerName, job->outputFileName, job->deviceMode);
  if (!ic) return;
  auto add1 = [&](UINT id, int a) {
    std::snprintf(line, sizeof line, PrnText(id).c_str(), a);
    AddListLine(dialog, ID_CAPS_LIST, line);
  };
  add1(12541, GetDeviceCaps(ic, NUMCOLORS));
  add1(12542, GetDeviceCaps(ic, BITSPIXEL));
  add1(12543, GetDeviceCaps(ic, PLANES));
  int clip = GetDeviceCaps(ic, CLIPCAPS);
  std::snprintf(line, sizeof line, PrnText(12544).c_str(),
                PrnText(clip == 1 ? 12547 : clip == 2 ? 12546 : 12545).c_str());
  AddListLine(dialog, ID_CAPS_LIST, line);
  int raster = GetDeviceCaps(ic, RASTERCAPS);
  const std::pair<int, UINT> caps[] = {{RC_BANDING, 12550},   {RC_BIGFONT, 12549},   {RC_BITBLT, 12556},
                                       {RC_BITMAP64, 12548},  {RC_DI_BITMAP, 12557}, {RC_DIBTODEV, 12558},
                                       {RC_STRETCHBLT, 12559}, {RC_STRETCHDIB, 12560}};
  for (const auto& c : caps) {
    std::snprintf(line, sizeof line, PrnText(c.second).c_str(), PrnText((raster & c.first) ? 12553 : 12554).c_str());
    AddListLine(dialog, ID_CAPS_LIST, line);
  }
  DeleteDC(ic);
}

}  // namespace

INT_PTR CALLBACK PrinterInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* job = reinterpret_cast<PrintJob*>(lParam);
    SetWindowLongPtrA(dialog, 8, lParam);
    if (job) FillInfoLists(dialog, job);
    return TRUE;
  }
  INT_PTR result = 0;
  if (PrnCommonMessage(dialog, message, wParam, lParam, IDD_PRN_INFO, &result)) return result;
  // Both ways of closing return IDOK, as there is nothing to accept or reject.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

INT_PTR PrinterInfoDialog(HWND owner, PrintJob* job) {
  return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(IDD_PRN_INFO), owner, PrinterInfoDlgProc,
                         reinterpret_cast<LPARAM>(job));
}
