// The print dialog: printer, pages, copies, collation, print to a file,
// print style and colour management, and the doors to the options sheet,
// the printer's settings and the printer information.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/winspool.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "color/clrcms.h"
#include "color/clrdevice.h"
#include "printman/loop/pmprint.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnids.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "printman/ui/pmstylesheet.h"
#include "printman/ui/styleseam.h"
#include "suite/controls/glb.h"
#include "suite/controls/nbxapi.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"
#include "suite/ui/tabdlg.h"

namespace {

// ID_ALL to ID_RANGE must stay consecutive and free of other controls: CheckRadioButton unchecks
// that whole run before it checks one button.
enum : int {
  ID_PRINTER = 5000,
  ID_STYLE = 5002,
  ID_STYLE_LABEL = 5003,
  ID_TOFILE = 5005,
  ID_STRIPEOJ = 5006,
  ID_ITEMS = 5007,
  ID_RANGE_GROUP = 5008,
  ID_ALL = 5010,
  ID_SELECTION = 5011,
  ID_CURRENT = 5012,
  ID_RANGE = 5013,
  ID_RANGE_TEXT = 5014,
  ID_SETUP = 5020,
  ID_OPTIONS = 5021,
  ID_COPIES = 5031,
  ID_COLLATE = 5032,
  ID_CMS = 5033,
  ID_PARITY = 5038,
  ID_COLLATE_PICTURE = 5039,
  ID_NOUN = 5045,
};

constexpr UINT kStatusTimer = 1;
constexpr int kCheckColumn = 999;  // the checklist's one check column
constexpr UINT kCheckBitmap = 12303;  // its pictures: checked above, empty below
constexpr int kRangeTextBytes = 64;

// 1 while the dialog itself writes into the range edit or the parity
// combo, so their notifications are not taken for the user's input.
int gPrintDlgUpdating = 0;

// Null for a job without a request. RequestFlags then gives 0, which turns off the parts of the
// dialog that depend on a flag.
PrintRequest* RequestOf(PrintJob* job) { return job ? job->request : nullptr; }
uint32_t RequestFlags(PrintJob* job) { return RequestOf(job) ? RequestOf(job)->requestFlags : 0; }
// The choice of pages lies in jobOptions from bit 2 up: 0 all, 1 selection, 2 current page, 3
// typed range. The typed range is thus stored as 3 << 2 = 12.
int Selection(const PrintJob* job) { return static_cast<int>((job->jobOptions & PJ_JOB_PAGESEL) >> 2); }
void SetSelection(PrintJob* job, int selection) {
  job->jobOptions = (job->jobOptions & ~PJ_JOB_PAGESEL) | (static_cast<uint32_t>(selection) << 2);
}
bool ChecklistMode(PrintJob* job) { return (RequestFlags(job) & 0x80) != 0; }
bool IsPostScript(const PrintJob* job) { return (job->deviceFlags & PJ_DEV_POSTSCRIPT) != 0; }

// Writes the job's field itself, because CB_SETCURSEL sends no selection notification that would
// do it.
void SelectParity(HWND dialog, PrintJob* job, int parity) {
  SendDlgItemMessageA(dialog, ID_PARITY, CB_SETCURSEL, static_cast<WPARAM>(parity), 0);
  job->pageRangeParity = parity;
}

// The option needs both a PostScript printer and printing to a file. When either is missing, the
// check and the job's bit are cleared as well, so a disabled box cannot leave the option in force.
void EnableStripEoj(HWND dialog, PrintJob* job) {
  bool on = IsPostScript(job) && PrnChecked(dialog, ID_TOFILE);
  if (!on) {
    PrnCheck(dialog, ID_STRIPEOJ, false);
    job->jobOptions &= ~PJ_JOB_STRIP_EOJ;
  }
  PrnEnable(dialog, ID_STRIPEOJ, on);
}

void ReadFileOptions(HWND dialog, PrintJob* job) {
  job->jobOptions = (job->jobOptions & ~(PJ_JOB_TOFILE | PJ_JOB_STRIP_EOJ)) |
                    (PrnChecked(dialog, ID_TOFILE) ? PJ_JOB_TOFILE : 0) |
                    (PrnChecked(dialog, ID_STRIPEOJ) ? PJ_JOB_STRIP_EOJ : 0);
}

// Hides what the request does not offer and closes the space: flag 0x20 stands for options and
// style, 0x10 for the colour management box. The dialog shrinks by 0 units with both, 13 with 0x20
// alone, 28 with 0x10 alone and 40 with neither.
void FitToRequest(HWND dialog, PrintJob* job) {
  uint32_t flags = RequestFlags(job);
  if (!(flags & 0x20)) {
    for (int id : {ID_OPTIONS, ID_STYLE}) {
      PrnEnable(dialog, id, false);
      PrnShow(dialog, id, false);
    }
    PrnShow(dialog, ID_STYLE_LABEL, false);
  }
  if (!(flags & 0x10)) {
    PrnEnable(dialog, ID_CMS, false);
    PrnShow(dialog, ID_CMS, false);
  }
  int gap = 40;
  if (flags & 0x20) {
    gap = (flags & 0x10) ? 0 : 13;
  } else if (flags & 0x10) {
    // The box moves up into the space of the hidden style and options controls, so less is left to
    // cut off below it.
    DlgMoveItemDlu(dialog, ID_CMS, 0, -26, 0, 0);
    gap = 28;
  }
  int pixels = DlgUnitsToPixels(dialog, gap, true);
  // With a client page the dialog keeps its height, because AddClientPage places that page below
  // the other controls.
  if ((flags & 0x02) && pixels != 0) return;
  if (pixels == 0) return;
  RECT r;
  GetWindowRect(dialog, &r);
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - pixels,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The buttons follow the bottom edge. They are moved in dialog units, while the window above was
  // sized in pixels.
  for (int id : {IDCANCEL, IDOK, 9}) DlgMoveItemDlu(dialog, id, 0, -gap, 0, 0);
}

void OnPrinterChange(HWND dialog, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  HWND combo = GetDlgItem(dialog, ID_PRINTER);
  int index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  // Closing the list on the printer already in use ends here, as does the second of two
  // notifications for one choice, so the device is not read again.
  if (index < 0 || (fields && index == fields->printerIndex)) return;
  if (fields) fields->printerIndex = index;
  // The job gets its printer first, then that printer's device data. Copies, the strip option and
  // the orientation check below all work from what was read.
  PrintDlgSetPrinterFromCombo(combo, index, job);
  PrintJobReadDevice(job, FALSE, FALSE);
  PrintDlgShowCopies(dialog, ID_COPIES, ID_COLLATE, job, false);
  EnableStripEoj(dialog, job);
  // A page that does not lie the way the new printer's paper does may turn
  // the paper (asked, or at once with setting 12515 off).
  PmCheckOrientation(job);
  PrinterStatusShow(job, dialog);
}

// While this bit is set, PrintJobBuildPageList returns at once and keeps the list as it is. A
// handler that changes the choice of pages therefore clears it before asking for a new list.
void ClearResourcesDone(PrintJob* job) { job->layoutOptions &= ~PJ_LAY_RESOURCESDONE; }


// OK and Options only while some document is checked.
void EnableForChecklist(HWND dialog) {
  bool any = PrintDlgCountCheckedItems(GetDlgItem(dialog, ID_ITEMS)) > 0;
  PrnEnable(dialog, IDOK, any);
  PrnEnable(dialog, ID_OPTIONS, any);
}

// The checklist of the request's documents in place of the page range: one
// row per document name (its file name), the request's single page checked.
void SetUpChecklist(HWND dialog, PrintJob* job) {
  for (int id : {ID_ALL, ID_SELECTION, ID_CURRENT, ID_RANGE, ID_RANGE_TEXT, ID_PARITY}) {
    PrnEnable(dialog, id, false);
    PrnShow(dialog, id, false);
  }
  SetDlgItemTextA(dialog, ID_RANGE_GROUP, PrnText(IDS_PRN_ITEMS_LABEL).c_str());
  HWND list = GetDlgItem(dialog, ID_ITEMS);
  const int keys[] = {kCheckColumn};
  GlbSetLeftColumns(list, keys, 1, kCheckBitmap);
  PrintRequest* request = RequestOf(job);
  // Without a name array the list stays empty, and EnableForChecklist then disables OK and
  // Options.
  int count = request && request->documentNames ? std::max(0, request->documentCount) : 0;
  int checked = request ? request->singlePage : 0;
  // singlePage counts from 0 here. A value outside the list falls back to the first row: with
  // three documents, 3 checks row 0.
  if (checked < 0 || checked >= count) checked = 0;
  for (int i = 0; i < count; ++i) {
    char name[MAX_PATH] = "";
    // A document without a name still gets a row, an empty one, so that row numbers and document
    // indices stay equal. PrintJobBuildPageList stores the row numbers as the page list.
    if (request->documentNames[i]) PathSplitDirName(request->documentNames[i], nullptr, name);
    int at = static_cast<int>(SendMessageA(list, GLBM_ADDITEM, 0, reinterpret_cast<LPARAM>(name)));
    if (at >= 0) SendMessageA(list, GLBM_SETCELLVALUE, MAKEWPARAM(kCheckColumn, at), i == checked ? 1 : 0);
  }
  PrnShow(dialog, ID_ITEMS, true);
  PrnEnable(dialog, ID_ITEMS, true);
  EnableForChecklist(dialog);
}

// The client's own page (request flag 0x02): a page of its template and
// procedure, a sibling of a tab control that is never shown, below the
// dialog's own controls and left of the buttons.
void AddClientPage(HWND dialog, PrintJob* job) {
  // The request must exist; OnInit tests it before calling.
  PrintRequest* request = RequestOf(job);
  const PrintClientPages& client = request->clientPageTable;
  if (!client.dialogTemplate || !client.dialogProc) return;
  TabDlgPage page = {client.dialogTemplate, client.dialogProc, 0, {}};
  // The tab functions keep their data with the dialog, so it is allocated before the tab control
  // is made. The failures further down free it again.
  if (!DlgDataAlloc(dialog, sizeof(TabDlgData))) {
    PrnBoxId(dialog, job, IDS_PRN_NOMEMORY, MB_ICONERROR);
    return;
  }
  // Gives a control's bottom y or its left x in the dialog's coordinates. A missing or hidden
  // control returns false and leaves the value alone, so the caller can try another one.
  auto edge = [dialog](int id, bool bottom, int* value) {
    HWND item = GetDlgItem(dialog, id);
    // The dialog is not shown yet: a control's own style says whether it is.
    if (!item || !(GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE)) return false;
    RECT r;
    GetWindowRect(item, &r);
    POINT p = {bottom ? r.right : r.left, bottom ? r.bottom : r.top};
    ScreenToClient(dialog, &p);
    *value = bottom ? p.y : p.x;
    return true;
  };
  uint32_t flags = RequestFlags(job);
  int left = 0, right = 0, top = 0, bottom = 0;
  edge(ID_RANGE_GROUP, false, &left);
  edge(IDOK, false, &right);
  // The page starts under the first of these that is visible: the colour management box, the
  // options button, the range group. The flags are tested too, as they say whether the request
  // offers the first two.
  if (!((flags & 0x10) && edge(ID_CMS, true, &top)) && !((flags & 0x20) && edge(ID_OPTIONS, true, &top)))
    edge(ID_RANGE_GROUP, true, &top);
  top += 4;
  edge(IDOK, true, &bottom);
  // The area runs from the range group's left edge to the OK button's left edge and down to that
  // button's bottom. A width or height that comes out as zero or negative is raised to 1.
  HWND tabs = TabDlgCreateTabControl(dialog, 0x400, -1, RtResourceInstance(), left, top, std::max(1, right - left),
                                     std::max(1, bottom - top));
  auto* data = static_cast<TabDlgData*>(DlgDataGet(dialog));
  if (!tabs || !data) {
    DlgDataFree(dialog);
    return;
  }
  ShowWindow(tabs, SW_HIDE);
  data->tabControl = tabs;
  HINSTANCE module = client.module ? client.module : RtResourceInstance();
  if (!TabDlgAddSiblingPages(dialog, &page, 1, 0, module)) {
    DestroyWindow(tabs);
    DlgDataFree(dialog);
    return;
  }
  SendMessageA(tabs, TCM_SETITEMSIZE, 0, 0);
  TabCtrl_SetCurSel(tabs, 0);
  TabDlgShowSelectedPage(dialog);
  // Pairs with the DlgDataGet above. The data stays attached to the dialog until WM_DESTROY finds
  // it there and calls TabDlgDestroy.
  DlgDataRelease(dialog);
}

// The list is built first, because collation depends on how many pages it holds.
void AfterRangeChange(HWND dialog, PrintJob* job) {
  PrintJobBuildPageList(dialog, job);
  PrintDlgEnableCollate(dialog, job);
}

// Switches to the typed range (selection 3) and checks its button.
void ToTypedRange(HWND dialog, PrintJob* job) {
  SetSelection(job, 3);
  job->jobOptions &= ~(PJ_JOB_INIT | PJ_JOB_CALLBACK);
  // Checking the button can send its own command. With the counter raised, the ID_RANGE handler
  // does not build the list for it.
  ++gPrintDlgUpdating;
  CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_RANGE);
  --gPrintDlgUpdating;
}

// Setting the text makes the edit send EN_CHANGE before the call returns. The counter tells
// OnRangeText that the user did not type it, so the selection is not switched to the typed range.
void SetRangeText(HWND dialog, const char* text) {
  ++gPrintDlgUpdating;
  SetDlgItemTextA(dialog, ID_RANGE_TEXT, text);
  --gPrintDlgUpdating;
}

void OnRangeText(HWND dialog, PrintJob* job, int code) {
  if (ChecklistMode(job)) return;  // hidden: the checklist chooses
  char text[kRangeTextBytes] = "";
  GetDlgItemTextA(dialog, ID_RANGE_TEXT, text, sizeof text);
  bool alternating = std::strchr(text, '~') != nullptr;
  // Computed in 64 bits so that extreme page numbers cannot overflow. Pages 5 to 5 give 1, which
  // is too few for odd and even to be a choice.
  bool fewPages = static_cast<long long>(job->lastPage) - job->firstPage + 1 < 2;
  PrnEnable(dialog, ID_PARITY, !(alternating || fewPages));
  // A '~' in the text excludes the parity choice, so besides being disabled it goes back to all
  // pages.
  if (alternating) {
    ++gPrintDlgUpdating;
    SelectParity(dialog, job, 0);
    --gPrintDlgUpdating;
  }
  if (!gPrintDlgUpdating) {
    SetSelection(job, 3);
    job->jobOptions &= ~(PJ_JOB_INIT | PJ_JOB_CALLBACK);
    if (code == EN_CHANGE) ToTypedRange(dialog, job);
  }
  // The list is built when the field loses the focus and not at each keystroke, since a half-typed
  // range such as "3-" is not yet what the user means.
  if (code == EN_KILLFOCUS) PrintJobBuildPageList(dialog, job);
  PrintDlgEnableCollate(dialog, job);
}

// Brings the page list and the resources up to date, then runs the options sheet on a copy of the
// job. The job takes the copy's settings after OK alone; any other answer drops them.
void OnOptions(HWND dialog, PrintJob* job) {
  if (!PrintJobBuildPageList(dialog, job)) return;
  // The resource pass, so the sheet's preview knows every page's plates,
  // fonts and bounds; it needs the job's engine (a prepared job: one that
  // is not has nothing to collect into) and is not run again until a range
  // change clears its bit.  Cancelled: the sheet is not opened.
  if (job->engine && !PmCollectResources(job, 1, dialog, 0)) return;
  // The sheet works with one copy. The dialog's own count is kept here and put back on each way
  // out after this, also when the duplicate cannot be made.
  int copies = job->copies;
  job->copies = 1;
  PrintJob* clone = PrintJobDuplicate(job);
  if (!clone) {
    job->copies = copies;
    PrnBoxId(dialog, job, IDS_PRN_NOMEMORY, MB_ICONERROR);
    return;
  }
  PrintRequest* request = RequestOf(job);
  // Lets the request reach the sheet's job while the sheet is open. It is cleared below before the
  // clone is destroyed, so it never points to a freed job.
  if (request) request->sheetJob = clone;
  // The preview control's class lives while the sheet is open.
  PvcRegister(RtResourceInstance());
  INT_PTR answer = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(IDD_PRN_OPTIONS), dialog,
                                   PrintOptionsDlgProc, reinterpret_cast<LPARAM>(clone));
  PvcUnregister(RtResourceInstance());
  if (answer == IDOK) {
    // The dialog's own fields stay with the job.
    void* fields = job->previewState;
    // The field is emptied before the copy, whatever the copy put there is freed, and the dialog's
    // own pointer goes back in. Without this the dialog would lose its fields or share the
    // sheet's.
    job->previewState = nullptr;
    PrintJobCopy(job, clone);
    PmFreePreviewState(job->previewState);
    job->previewState = fields;
  }
  if (request) request->sheetJob = nullptr;
  PrintJobDestroy(clone);
  job->copies = copies;
  // The sheet can save and delete styles, so the combo is filled anew, after Cancel too.
  if (HWND style = GetDlgItem(dialog, ID_STYLE)) {
    SendMessageA(style, CB_RESETCONTENT, 0, 0);
    PrnStyleComboFill(style, job);
  }
  PrnNotifyParent(dialog, 0x41009);
}

void OnSetup(HWND dialog, PrintJob* job) {
  DEVMODEA before = {};
  bool had = job->deviceMode != nullptr;
  // A copy, because the properties dialog may change or replace the job's device mode. The public
  // part of the structure is enough for DevModePageDiffers.
  if (had) std::memcpy(&before, job->deviceMode, sizeof before);
  PrnNotifyParent(dialog, 0x4100B);
  PrinterPropertiesDialog(dialog, job);
  PrintJobReadDevice(job, FALSE, TRUE);
  // Placements belong to the old paper, so a changed page drops them. If there was no device mode
  // before, the null counts as a difference and they are dropped too.
  if (DevModePageDiffers(had ? &before : nullptr, job->deviceMode)) PrintJobClearPlacements(job);
  PrintDlgShowCopies(dialog, ID_COPIES, ID_COLLATE, job, false);
  PrnNotifyParent(dialog, 0);
}

void DrawCollatePicture(const DRAWITEMSTRUCT* item, const PrintJob* job) {
  // The picture follows the job's bit, not the check box. The ID_COLLATE handler updates the bit
  // first and then invalidates the picture.
  HBITMAP bitmap = LoadBitmapA(RtResourceInstance(),
                               MAKEINTRESOURCEA((job->jobOptions & PJ_JOB_COLLATE) ? 12296 : 12295));
  // Painted before the bitmap is tested, so a missing picture leaves a plain button face.
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  if (!bitmap) return;
  HDC source = CreateCompatibleDC(item->hDC);
  HGDIOBJ old = SelectObject(source, bitmap);
  // Pure blue is the transparent colour: show the button face there.
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 98; ++x) {
      // Points outside a bitmap smaller than 98 by 36 come back as CLR_INVALID and are skipped
      // like the blue ones.
      COLORREF c = GetPixel(source, x, y);
      if (c != CLR_INVALID && c != RGB(0, 0, 255)) SetPixel(item->hDC, item->rcItem.left + x, item->rcItem.top + y, c);
    }
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
}

BOOL OnInit(HWND dialog, PrintJob* job) {
  PrintRequest* request = RequestOf(job);
  PrnConnectStyles();
  // The properties tie the job and its request to the window without owning them; WM_DESTROY
  // removes both.
  SetPropA(dialog, "DWL_USER", job);
  SetPropA(dialog, "PRNPARMS", request);
  UiSetDialogFont(dialog, RtResourceInstance(), CfgGet3DLook());
  RtCenterWindow(dialog);
  if (HMENU menu = GetSystemMenu(dialog, FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 1, PrnText(IDS_PRN_SYSMENU_INFO).c_str());
    AppendMenuA(menu, MF_STRING, 2, PrnText(IDS_PRN_SYSMENU_HELP).c_str());
  }
  PrintJobReadDevice(job, FALSE, FALSE);
  HWND combo = GetDlgItem(dialog, ID_PRINTER);
  if (!PrinterComboFill(combo, job->printerName, job->portName)) {
    HWND parent = GetParent(dialog);
    PrnBoxId(parent, job, IDS_PRN_NOPRINTER, MB_ICONEXCLAMATION);
    if (parent) EnableWindow(parent, TRUE);
    // Ending the dialog while it is still being set up means it is never shown; the caller gets
    // IDCANCEL.
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  PrintDlgFields* fields = PrnFields(job);
  if (fields) {
    fields->printerIndex = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // The printer's status is shown again every 5000 ms. WM_TIMER compares against the stored id,
    // and WM_DESTROY stops the timer by it.
    fields->timerId = SetTimer(dialog, kStatusTimer, 5000, nullptr);
  }
  // The printer of the selected item (the job's printer may not be listed).
  PrintDlgSetPrinterFromCombo(combo, fields ? fields->printerIndex : 0, job);
  PrintJobReadDevice(job, FALSE, FALSE);
  PrinterStatusShow(job, dialog);
  if (request) {
    // The client's kind corrects the request's flags before the code below reads them. Kinds 1 to
    // 3 gain 0x08, 0x10, 0x20 and 0x40, so 0x02 becomes 0x7A; kind 5 gains the same but loses
    // 0x40; kind 10 loses 0x10 and 0x20, so 0x32 becomes 0x02.
    switch (job->clientKind) {
      case 1:
      case 2:
      case 3:
        request->requestFlags |= 0x78;
        break;
      case 5:
        request->requestFlags = (request->requestFlags | 0x78) & ~0x40u;
        break;
      case 10:
        request->requestFlags &= ~(0x20u | 0x10u);
        break;
      default:
        break;
    }
  }
  PrnCheck(dialog, ID_TOFILE, (job->jobOptions & PJ_JOB_TOFILE) != 0);
  PrnEnable(dialog, ID_STRIPEOJ, IsPostScript(job) && (job->jobOptions & PJ_JOB_TOFILE));
  PrnCheck(dialog, ID_STRIPEOJ, (job->jobOptions & PJ_JOB_STRIP_EOJ) != 0);
  // The request's page count is preferred; the job's present list stands in when the request gives
  // none.
  int documentPages = request && request->pageCount > 0 ? request->pageCount : job->pageListCount;
  if (ChecklistMode(job)) {
    SetUpChecklist(dialog, job);
  } else {
    PrnEnable(dialog, ID_ITEMS, false);
    PrnShow(dialog, ID_ITEMS, false);
  }
  if (!ChecklistMode(job) && documentPages == 1) {
    // A single page leaves no range to choose: the job is set to all pages, which makes first and
    // last page 1 just below, and the range controls are disabled.
    job->jobOptions |= PJ_JOB_INIT;
    for (int id : {ID_RANGE, ID_RANGE_TEXT, ID_PARITY}) PrnEnable(dialog, id, false);
  }
  if (job->jobOptions & PJ_JOB_INIT) {
    job->firstPage = 1;
    job->lastPage = documentPages;
  }
  NbxAttach(dialog, ID_COPIES, 0x811, 0, 0, 0, nullptr);
  NbxSetup(dialog, ID_COPIES, 1, 999, 1, nullptr, UNIT_INTEGER, 1, 1, UNIT_INTEGER);
  PrintDlgShowCopies(dialog, ID_COPIES, ID_COLLATE, job, false);
  // Three starting states. With listed pages the selection is offered, and checked if the job
  // already asks for it; kind 3 offers nothing else; any other client has it disabled and starts
  // with all pages.
  bool clientRange = request && request->listedCount > 0;
  if (clientRange) {
    if (job->jobOptions & PJ_JOB_CALLBACK) {
      CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_SELECTION);
    } else {
      CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_ALL);
      PrintDlgShowRange(job, dialog);
    }
  } else if (job->clientKind == 3) {
    PrnEnable(dialog, ID_SELECTION, true);
    for (int id : {ID_ALL, ID_CURRENT, ID_RANGE}) PrnEnable(dialog, id, false);
    CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_SELECTION);
    job->jobOptions &= ~PJ_JOB_CALLBACK;
  } else {
    PrnEnable(dialog, ID_SELECTION, false);
    CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_ALL);
    job->jobOptions &= ~PJ_JOB_CALLBACK;
    PrintDlgShowRange(job, dialog);
  }
  if (job->engine) job->engine->currentPage = job->firstPage;
  uint32_t flags = RequestFlags(job);
  if (flags & 0x20) PrnStyleComboFill(GetDlgItem(dialog, ID_STYLE), job);
  if (flags & 0x10) {
    char profile[260] = "";
    ClrCmsGetProfileName(profile, sizeof profile);
    char text[400];
    // The resource text is the format and the profile's name its single argument, so a translation
    // has to keep that placeholder. A long result is cut to the buffer.
    std::snprintf(text, sizeof text, PrnText(IDS_PRN_CMS).c_str(), profile);
    SetDlgItemTextA(dialog, ID_CMS, text);
    PrnCheck(dialog, ID_CMS, PmGetColourTransforms() != 0);
  } else if (job->colourContext) {
    ClrSetPrinterTransforms(job->colourContext, 0);
  }
  ++gPrintDlgUpdating;
  // The order of adding gives the index: all 0, odd 1, even 2. The job keeps that index in
  // pageRangeParity, so the order must not change.
  for (UINT id : {IDS_PRN_PARITY_ALL, IDS_PRN_PARITY_ODD, IDS_PRN_PARITY_EVEN})
    SendDlgItemMessageA(dialog, ID_PARITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrnText(id).c_str()));
  SelectParity(dialog, job, job->pageRangeParity >= 0 && job->pageRangeParity <= 2 ? job->pageRangeParity : 0);
  --gPrintDlgUpdating;
  FitToRequest(dialog, job);
  // Comes after FitToRequest, because the page's place is measured from the controls as they
  // finally stand.
  if (request && (RequestFlags(job) & 0x02)) AddClientPage(dialog, job);
  // Sets the captions through the same command that a client can send later; that handler ignores
  // an index outside 0 to 4.
  SendMessageA(dialog, WM_COMMAND, ID_NOUN, request ? request->nounIndex : 0);
  PrnNotifyParent(dialog, 0x41009);
  return TRUE;
}

bool OnCommand(HWND dialog, PrintJob* job, int id, int code, LPARAM lParam) {
  PrintRequest* request = RequestOf(job);
  switch (id) {
    case IDOK:
      // OK can stop twice: when no page list can be built, and when the file name check refuses.
      // The file options are read in between, so that check sees the current print-to-file bit.
      if (!PrintJobBuildPageList(dialog, job)) return true;
      ReadFileOptions(dialog, job);
      if (RequestFlags(job) & 0x10) PmSetColourTransforms(PrnChecked(dialog, ID_CMS) ? 1 : 0);
      if (PrnCheckPrintFileName(dialog, job)) EndDialog(dialog, IDOK);
      return true;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return true;
    case 9:
      PrnHelpTopic(dialog, 12289);
      return true;
    case ID_PRINTER:
      // While the list is open, moving through it does nothing yet; the choice is taken when the
      // list closes. With a closed list each change counts at once.
      if ((code == CBN_SELCHANGE && !SendDlgItemMessageA(dialog, ID_PRINTER, CB_GETDROPPEDSTATE, 0, 0)) ||
          code == CBN_CLOSEUP)
        OnPrinterChange(dialog, job);
      return true;
    case ID_STYLE:
      if (code == CBN_SELENDOK) {
        char name[64] = "";
        HWND combo = GetDlgItem(dialog, ID_STYLE);
        int at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
        // CB_GETLBTEXT takes no size, so the length is tested first: 63 characters and the
        // terminator fill the buffer.
        if (at >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof name))
          SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(name));
        if (!PrnStyleLoad(job, name)) PrnBoxId(dialog, job, IDS_PRN_STYLE_FAILED, MB_ICONEXCLAMATION);
      }
      return true;
    case ID_TOFILE:
      if (PrnChecked(dialog, ID_TOFILE))
        job->jobOptions |= PJ_JOB_TOFILE;
      else
        job->jobOptions &= ~PJ_JOB_TOFILE;
      EnableStripEoj(dialog, job);
      return true;
    case ID_STRIPEOJ:
      ReadFileOptions(dialog, job);
      return true;
    case ID_ALL:
      ClearResourcesDone(job);
      SetSelection(job, 0);
      // The two bits exclude each other: all pages sets PJ_JOB_INIT, the selection sets
      // PJ_JOB_CALLBACK, and the current page and the typed range clear both.
      job->jobOptions = (job->jobOptions | PJ_JOB_INIT) & ~PJ_JOB_CALLBACK;
      CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_ALL);
      PrintDlgShowRange(job, dialog);
      AfterRangeChange(dialog, job);
      return true;
    case ID_SELECTION: {
      // Kind 3 has no other choice than the selection, so there is nothing to switch.
      if (job->clientKind == 3) return true;
      ClearResourcesDone(job);
      SetSelection(job, 1);
      job->jobOptions = (job->jobOptions | PJ_JOB_CALLBACK) & ~PJ_JOB_INIT;
      CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_SELECTION);
      char text[16] = "";
      // A single listed page is shown by its number. Several leave the field empty, as do none.
      if (request && request->listedCount == 1 && request->listedPages)
        std::snprintf(text, sizeof text, "%d", request->listedPages[0]);
      ++gPrintDlgUpdating;
      SetDlgItemTextA(dialog, ID_RANGE_TEXT, text);
      SelectParity(dialog, job, 0);
      --gPrintDlgUpdating;
      AfterRangeChange(dialog, job);
      return true;
    }
    case ID_CURRENT: {
      ClearResourcesDone(job);
      SetSelection(job, 2);
      job->jobOptions &= ~(PJ_JOB_INIT | PJ_JOB_CALLBACK);
      CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_CURRENT);
      char text[16];
      std::snprintf(text, sizeof text, "%d", request ? request->singlePage : 1);
      // Written under the counter; otherwise the EN_CHANGE it causes would turn the selection from
      // the current page (2) into a typed range (3).
      SetRangeText(dialog, text);
      ++gPrintDlgUpdating;
      SelectParity(dialog, job, 0);
      --gPrintDlgUpdating;
      AfterRangeChange(dialog, job);
      return true;
    }
    case ID_RANGE: {
      ClearResourcesDone(job);
      SetSelection(job, 3);
      job->jobOptions &= ~(PJ_JOB_INIT | PJ_JOB_CALLBACK);
      CheckRadioButton(dialog, ID_ALL, ID_RANGE, ID_RANGE);
      if (!gPrintDlgUpdating) {
        // An empty field is filled with the job's first and last page, so the list below is built
        // from a real range.
        if (GetWindowTextLengthA(GetDlgItem(dialog, ID_RANGE_TEXT)) == 0) PrintDlgShowRange(job, dialog);
        AfterRangeChange(dialog, job);
      }
      return true;
    }
    case ID_RANGE_TEXT:
      ClearResourcesDone(job);
      OnRangeText(dialog, job, code);
      return true;
    case ID_SETUP:
      OnSetup(dialog, job);
      return true;
    case ID_OPTIONS:
      OnOptions(dialog, job);
      return true;
    case ID_COPIES: {
      double value = NbxGetValue(dialog, ID_COPIES, UNIT_INTEGER);
      if (value >= 1) {
        job->copies = static_cast<int>(value);
        // The user is typing in the box, so its value is left alone; a value below 1 is the case
        // that writes it back as 1.
        PrintDlgShowCopies(dialog, ID_COPIES, ID_COLLATE, job, true);
      } else {
        job->copies = 1;
        NbxSetValue(dialog, ID_COPIES, 1, UNIT_INTEGER);
        PrintDlgShowCopies(dialog, ID_COPIES, ID_COLLATE, job, true);
      }
      return true;
    }
    case ID_COLLATE:
      if (PrnChecked(dialog, ID_COLLATE))
        job->jobOptions |= PJ_JOB_COLLATE;
      else
        job->jobOptions &= ~PJ_JOB_COLLATE;
      InvalidateRect(GetDlgItem(dialog, ID_COLLATE_PICTURE), nullptr, TRUE);
      return true;
    case ID_CMS:
      ClearResourcesDone(job);
      // The job's colour context follows the box at once, while the setting kept by
      // PmSetColourTransforms waits for OK.
      if (job->colourContext) ClrSetPrinterTransforms(job->colourContext, PrnChecked(dialog, ID_CMS) ? 1 : 0);
      return true;
    case ID_PARITY:
      if (code == CBN_SELENDOK || code == CBN_SELCHANGE) {
        ClearResourcesDone(job);
        int index = static_cast<int>(SendDlgItemMessageA(dialog, ID_PARITY, CB_GETCURSEL, 0, 0));
        if (index < 0 || index > 2) return true;
        // One choice can send both notifications. The second finds the index already stored and
        // does not build the list again.
        bool changed = index != job->pageRangeParity;
        job->pageRangeParity = index;
        if (changed && !gPrintDlgUpdating) {
          ToTypedRange(dialog, job);
          AfterRangeChange(dialog, job);
        }
      }
      return true;
    case ID_NOUN: {
      if (lParam < 0 || lParam > 4) return true;
      int n = static_cast<int>(lParam);
      if (request) request->nounIndex = n;
      // Each of the two base ids starts a run of five consecutive texts, one for each noun index 0
      // to 4.
      SetDlgItemTextA(dialog, ID_CURRENT, PrnText(IDS_PRN_NOUN_CURRENT + n).c_str());
      SetDlgItemTextA(dialog, ID_RANGE, PrnText(IDS_PRN_NOUN_RANGE + n).c_str());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

BOOL PrintDlgSelectAll(HWND dialog) {
  PrintJob* job = dialog ? PrnJobOf(dialog) : nullptr;
  if (!job || !job->request) return FALSE;
  // A document that changed while the dialog is open: all of its pages.
  job->firstPage = job->request->firstPage;
  job->lastPage = job->request->pageCount;
  // Sent as a click on All, so the bits, the range text and the page list change together. The
  // page bounds are set before it because the handler shows them.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(ID_ALL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, ID_ALL)));
  return TRUE;
}

INT_PTR PrintDialogRun(HWND parent, PrintJob* job) {
  if (!job) return IDCANCEL;
  int id = job->clientKind == 3 ? IDD_PRN_PRINT_KIND3 : IDD_PRN_PRINT;
  // The checklist's class, for as long as the dialog lives (counted: a
  // class registered at start-up stays).
  GlbRegister();
  INT_PTR answer = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(id), parent, PrintDlgProc,
                                   reinterpret_cast<LPARAM>(job));
  GlbUnregister();
  return answer;
}

int PrintDlgCountCheckedItems(HWND list) {
  int count = static_cast<int>(SendMessageA(list, GLBM_GETCOUNT, 0, 0)), checked = 0;
  // A negative reply counts as unchecked, just as 0 does.
  for (int i = 0; i < count; ++i) checked += SendMessageA(list, GLBM_GETCELLVALUE, kCheckColumn, i) > 0;
  return checked;
}

// The buffer must hold as many numbers as PrintDlgCountCheckedItems returns. Rows come in
// ascending order: with rows 0 and 2 of three checked it stores 0, 2 and returns 2.
int PrintDlgGetCheckedItems(HWND list, int32_t* out) {
  int count = static_cast<int>(SendMessageA(list, GLBM_GETCOUNT, 0, 0)), n = 0;
  for (int i = 0; i < count; ++i)
    if (SendMessageA(list, GLBM_GETCELLVALUE, kCheckColumn, i) > 0) out[n++] = i;
  return n;
}

// Brings job->pageList in line with the dialog's choice, from the checklist or from the page
// range. False means there is nothing valid to print, and OK and Options then stop.
bool PrintJobBuildPageList(HWND dialog, PrintJob* job) {
  if (!job) return false;
  if (job->layoutOptions & PJ_LAY_RESOURCESDONE) return true;
  if (ChecklistMode(job)) {
    // The documents checked, by their indices (pages count from 0 here).
    HWND list = GetDlgItem(dialog, ID_ITEMS);
    int count = PrintDlgCountCheckedItems(list);
    // Room for at least one number, since a request for 0 bytes may return null. With nothing
    // checked the block is freed and the job keeps its old list.
    auto* pages = static_cast<int32_t*>(std::malloc(static_cast<size_t>(std::max(count, 1)) * sizeof(int32_t)));
    if (!pages || count == 0) {
      std::free(pages);
      return false;
    }
    // PmMatchPageEntries needs the old length, which is lost once the new list is in place.
    int before = job->pageListCount;
    std::free(job->pageList);
    // The job owns the array from here on; the next build frees it.
    job->pageList = pages;
    job->pageListCount = PrintDlgGetCheckedItems(list, pages);
    PmMatchPageEntries(job, before);
    PmRebuildLayout(job);
    return true;
  }
  if (Selection(job) == 3) {
    // Allocated on first use and kept with the job, so later builds write into the same buffer.
    if (!job->pageRangeText) job->pageRangeText = static_cast<char*>(std::calloc(1, kRangeTextBytes));
    if (!job->pageRangeText) return false;
    GetDlgItemTextA(dialog, ID_RANGE_TEXT, job->pageRangeText, kRangeTextBytes);
  }
  bool typed = Selection(job) == 3 && job->pageRangeText[0];
  int before = job->pageListCount;
  PmBuildPageList(job);
  // The page entries follow the list (one per entry, as the copies and the
  // print loop read them).
  PmMatchPageEntries(job, before);
  // Only a typed text can be wrong: if it gives no list, the focus returns to the field. An empty
  // text is not treated as an error.
  if (typed && !job->pageList) {
    SetFocus(GetDlgItem(dialog, ID_RANGE_TEXT));
    return false;
  }
  PmRebuildLayout(job);
  return true;
}

// Pages 3 to 3 show as "3", pages 1 to 12 as "1-12". Parity goes back to all pages, since the text
// names the full range, and the counter keeps OnRangeText from taking the change for typing.
void PrintDlgShowRange(PrintJob* job, HWND dialog) {
  char text[32];
  if (job->firstPage == job->lastPage)
    std::snprintf(text, sizeof text, "%d", job->firstPage);
  else
    std::snprintf(text, sizeof text, "%d-%d", job->firstPage, job->lastPage);
  ++gPrintDlgUpdating;
  SetDlgItemTextA(dialog, ID_RANGE_TEXT, text);
  SelectParity(dialog, job, 0);
  --gPrintDlgUpdating;
}

void PrintDlgShowCopies(HWND dialog, int numboxId, int collateId, PrintJob* job, bool keepValue) {
  // A count below 1 is raised in the job itself, so the box and the later steps see the same
  // number.
  if (job->copies < 1) job->copies = 1;
  if (!keepValue) NbxSetValue(dialog, numboxId, job->copies, UNIT_INTEGER);
  PrnCheck(dialog, collateId, (job->jobOptions & PJ_JOB_COLLATE) != 0);
  PrintDlgEnableCollate(dialog, job);
}

void PrintDlgEnableCollate(HWND dialog, PrintJob* job) {
  // The order of copies matters just with several copies of several pages. This changes whether
  // the box can be used, not its check or the job's bit.
  PrnEnable(dialog, ID_COLLATE, job->copies > 1 && job->pageListCount > 1);
}

bool DevModePageDiffers(const DEVMODEA* a, const DEVMODEA* b) {
  // A missing device mode cannot be compared and counts as different.
  if (!a || !b) return true;
  // A field is compared when both modes declare it. If one of them does not fill in the
  // orientation, differing values there are ignored.
  DWORD both = a->dmFields & b->dmFields;
  return ((both & DM_ORIENTATION) && a->dmOrientation != b->dmOrientation) ||
         ((both & DM_PAPERSIZE) && a->dmPaperSize != b->dmPaperSize) ||
         ((both & 0x4) && a->dmPaperLength != b->dmPaperLength) ||
         ((both & 0x8) && a->dmPaperWidth != b->dmPaperWidth) || ((both & 0x10) && a->dmScale != b->dmScale);
}

void PrintJobClearPlacements(PrintJob* job) {
  if (!job || !job->pageEntries) return;
  // The document may be longer than the list, so the count is cut to the entries there are: with
  // 20 pages and a list of 5, five placements are reset.
  int count = job->request && job->request->pageCount > 0 ? job->request->pageCount : job->pageListCount;
  // The entries run as long as the job's own list.
  if (count > job->pageListCount) count = job->pageListCount;
  for (int i = 0; i < count; ++i) job->pageEntries[i].placement = PsRect{};
}

// Splits the combo's text in place: "Laser, LPT1:" becomes printer "Laser" and port "LPT1:". Both
// pointers lead into job->profileLine, so the next call changes what they show.
bool PrintDlgSetPrinterFromText(const char* item, PrintJob* job) {
  if (!item || !job) return false;
  size_t length = std::strlen(item);
  // Tested before anything is written, so a text that does not fit with its terminator leaves the
  // job's printer as it was.
  if (length >= sizeof job->profileLine) return false;
  std::memcpy(job->profileLine, item, length + 1);
  char* comma = std::strchr(job->profileLine, ',');
  job->printerName = job->profileLine;
  // The text names no driver, and the previous printer's driver would not belong to the new one.
  job->driverName = nullptr;
  if (comma) {
    *comma = 0;
    char* port = comma + 1;
    while (*port == ' ') ++port;
    job->portName = port;
  } else {
    // Without a comma the port points at the terminator, which makes it an empty string and not
    // null.
    job->portName = job->profileLine + length;
  }
  return true;
}

void PrintDlgSetPrinterFromCombo(HWND combo, int index, PrintJob* job) {
  char item[256] = "";
  // With no selection, or a text too long for the buffer, the job keeps its present printer.
  if (index < 0 || SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof item)) return;
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item));
  PrintDlgSetPrinterFromText(item, job);
}

INT_PTR CALLBACK PrintDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInit(dialog, reinterpret_cast<PrintJob*>(lParam));
  PrintJob* job = PrnJobOf(dialog);
  if (!job) return FALSE;
  INT_PTR result = 0;
  // The handling shared by the print dialogs comes first; a message it answers does not reach the
  // switch below.
  if (PrnCommonMessage(dialog, message, wParam, lParam, 12289, &result)) return result;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(dialog, job, LOWORD(wParam), HIWORD(wParam), lParam) ? FALSE : FALSE;
    case WM_SYSCOMMAND:
      // Numbers 1 and 2 are the items OnInit added to the system menu. The second takes the same
      // way as the help button, command 9.
      if (wParam == 1) {
        PrinterInfoDialog(dialog, job);
        return TRUE;
      }
      if (wParam == 2) {
        SendMessageA(dialog, WM_COMMAND, 9, 0);
        return TRUE;
      }
      return FALSE;
    case WM_TIMER: {
      PrintDlgFields* fields = PrnFields(job);
      if (fields && wParam == fields->timerId) PrinterStatusShow(job, dialog);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->CtlID == ID_COLLATE_PICTURE) {
        DrawCollatePicture(item, job);
        return TRUE;
      }
      if (item && item->CtlID == ID_STYLE) {
        StyleComboDrawItem(item);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY:
      // Any notification from the checklist may mean changed checks, so the next build has to read
      // the rows again, and OK and Options are set anew.
      if (wParam == ID_ITEMS) {
        ClearResourcesDone(job);
        EnableForChecklist(dialog);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: {
      // The data is there when a client page was added. The test itself takes hold of it, so that
      // hold is released before TabDlgDestroy.
      if (DlgDataGet(dialog)) {
        DlgDataRelease(dialog);
        TabDlgDestroy(dialog);
      }
      PrintDlgFields* fields = PrnFields(job);
      if (fields && fields->timerId) {
        KillTimer(dialog, fields->timerId);
        fields->timerId = 0;
      }
      PrnNotifyParent(dialog, 0);
      RemovePropA(dialog, "DWL_USER");
      RemovePropA(dialog, "PRNPARMS");
      return FALSE;
    }
    default:
      return FALSE;
  }
}
