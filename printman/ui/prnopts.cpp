// The print options sheet: a preview of the job beside the layout, (the
// separations) and marks pages, the mark toggles, page navigation and the
// full-screen preview.  It works on a clone of the job; the print dialog
// takes the clone back only on IDOK.
#include <cstdlib>
#include <cstring>

#include "platform/comctl/commctrl.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winhook.h"
#include "platform/user/winuser.h"
#include "printman/loop/pmprint.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnids.h"
#include "printman/ui/pmstylesheet.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "printman/ui/styleseam.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "suite/ui/tabdlg.h"

namespace {

// The order of the values matters. Toggle n is control ID_TOGGLE_FIRST + n, and DrawButton gets
// the image number of the sheet and style buttons by subtracting the first id of each pair, so
// these runs must stay consecutive.
enum : int {
  ID_STYLE = 5050,
  ID_SAVE_STYLE = 5051,
  ID_DELETE_STYLE = 5052,
  ID_IMAGES = 5054,
  ID_PREVIEW = 5055,
  ID_PREV_SHEET = 5056,
  ID_NEXT_SHEET = 5057,
  ID_STATUS = 5058,
  ID_PLATE = 5059,
  ID_TOGGLE_FIRST = 5060,
  ID_TOGGLE_LAST = 5067,
  ID_FILEINFO_INSIDE = 5068,
  ID_TABS = 5069,
  ID_OUTER_EDGE = 5070,
  ID_FULLSCREEN = 5071,
  ID_FRAME = 5072,
};

// Bits of the job's layoutOptions. The first two are also the bits of toggles 1 and 2 in the table
// below; kBitInside and kBitImages belong to check boxes.
constexpr uint32_t kBitPageNumbers = 0x20000, kBitCrop = 0x8000, kBitInside = 0x40000;
constexpr uint32_t kBitImages = 0x800000;
// Indexed by toggle number, like fields->toggles and kToggleItems, so the three must keep the same
// order.
constexpr uint32_t kToggleBits[8] = {0x10000, 0x20000, 0x8000, 0x80000, 0x200000, 0x100000, 0x40, 0x400};
// The style item each toggle notes (toggle 3 notes item 6 itself).
constexpr int kToggleItems[8] = {3, 5, 6, 8, 9, 10, 29, 30};

HHOOK gHook = nullptr;
// The sheet the hook acts for. Only the destruction of this sheet removes the hook.
HWND gHookSheet = nullptr;
int gF9Flag = 0;
int gSheetReady = 0;

// A job without a request counts as having no flags, so the optional pages stay away.
uint32_t RequestFlags(const PrintJob* job) { return job && job->request ? job->request->requestFlags : 0; }
bool Separations(const PrintJob* job) { return (RequestFlags(job) & 0x08) != 0; }

void Refresh(HWND sheet) { PvcInvalidate(GetDlgItem(sheet, ID_PREVIEW)); }

// Reads the crop bit from the job, so layoutOptions has to be up to date before the call.
void EnableOuterEdge(HWND sheet, const PrintJob* job) {
  PrnEnable(sheet, ID_OUTER_EDGE, job->layoutKind != 9 && (job->layoutOptions & kBitCrop));
}

// The bitmap strips of the sheet's buttons: the toggles (23 pixels square;
// image 8 is toggle 8 while on), previous / next sheet (12) and the style
// buttons (16).
constexpr UINT kToggleStrip = 12288, kNavStrip = 12289, kStyleStrip = 12294;

// The sheet's button image cache, kept in a property of the sheet.
BtnImageCache ButtonImages(HWND sheet) {
  // Without the property this gives 0, which WM_DESTROY takes as no cache to free.
  return static_cast<BtnImageCache>(reinterpret_cast<uintptr_t>(GetPropA(sheet, "PRNBTNS")));
}

void ShowToggle(HWND sheet, int n, const PrintDlgFields* fields) {
  (void)fields;
  // This only asks for a repaint. DrawButton reads the state from the job's fields later, so a
  // caller stores the new state before or right after this call, ahead of the next paint.
  InvalidateRect(GetDlgItem(sheet, ID_TOGGLE_FIRST + n), nullptr, FALSE);
}

// Draws a bitmap button of the sheet from the image cache.
bool DrawButton(HWND sheet, PrintJob* job, const DRAWITEMSTRUCT* item) {
  int id = static_cast<int>(item->CtlID);
  UINT strip = 0;
  int image = 0, size = 0;
  bool on = false;
  if (id >= ID_TOGGLE_FIRST && id <= ID_TOGGLE_LAST) {
    PrintDlgFields* fields = PrnFields(job);
    int n = id - ID_TOGGLE_FIRST;
    on = fields && fields->toggles[n];
    strip = kToggleStrip;
    size = 23;
    image = (n == 7 && on) ? 8 : n;
  } else if (id == ID_PREV_SHEET || id == ID_NEXT_SHEET) {
    strip = kNavStrip;
    size = 12;
    image = id - ID_PREV_SHEET;
  } else if (id == ID_SAVE_STYLE || id == ID_DELETE_STYLE) {
    strip = kStyleStrip;
    size = 16;
    image = id - ID_SAVE_STYLE;
  } else {
    // Not a bitmap button of this sheet; WM_DRAWITEM then answers FALSE.
    return false;
  }
  bool pressed = (item->itemState & ODS_SELECTED) != 0;
  DWORD flags = 0x30 | ((item->itemState & ODS_DISABLED) ? BTN_DISABLED : 0) | (pressed ? BTN_PRESSED : 0);
  // A toggle that is on looks held down, but while the mouse presses it the pressed look alone
  // applies.
  if (on && !pressed) flags |= BTN_DOWN;
  // The strip holds its images side by side, so image * size is the offset across: toggle 3 starts
  // at 69, toggle 7 at 161 when off and at 184 when on.
  BtnDrawBitmapButton(ButtonImages(sheet), item->hDC, &item->rcItem, strip, image * size, 0, size, size, flags);
  if (item->itemState & ODS_FOCUS) {
    int inset = (id == ID_PREV_SHEET || id == ID_NEXT_SHEET) ? 1 : 2;
    RECT focus = item->rcItem;
    InflateRect(&focus, -inset, -inset);
    DrawFocusRect(item->hDC, &focus);
  }
  return true;
}

// A WH_MSGFILTER hook sees the messages of a dialog's modal loop, with lParam pointing to the MSG.
// F9 therefore works whichever control has the focus, but only while the sheet itself is the
// active window, not a message box above it. The message is passed on in every case, as a negative
// code requires.
LRESULT HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && gHookSheet && GetActiveWindow() == gHookSheet) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == 0x78) {
      gF9Flag = !gF9Flag;
      // Each F9 toggles the full-screen preview.
      SendMessageA(gHookSheet, WM_COMMAND, ID_FULLSCREEN, 0);
    }
  }
  return CallNextHookEx(gHook, code, wParam, lParam);
}

void FillPlateCombo(HWND sheet, PrintJob* job) {
  HWND combo = GetDlgItem(sheet, ID_PLATE);
  // The same mode and plate that OnCommand sets for entry 0, so the job agrees with the selection
  // made below.
  job->previewMode = 5;
  job->previewPlate = 100;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrnText(IDS_PRN_ALLPLATES).c_str()));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// Switches both ways on fields->fullScreen. Going in, it saves the rectangles of sheet and
// preview, hides the other controls and stretches the preview; going out, it puts both back from
// what was saved. The saved rectangles are therefore valid only while fullScreen is 1.
void ToggleFullScreen(HWND sheet, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  HWND preview = GetDlgItem(sheet, ID_PREVIEW);
  fields->rulersDirty = 1;
  if (!fields->fullScreen) {
    fields->fullScreen = 1;
    // Taken before the sheet is resized; afterwards the old place would be lost.
    GetWindowRect(sheet, &fields->sheetRect);
    if (preview) {
      GetWindowRect(preview, &fields->previewRect);
      POINT at = {fields->previewRect.left, fields->previewRect.top};
      ScreenToClient(sheet, &at);
      // The new value is built in full from the old one before it is assigned, so the size still
      // comes from the screen rectangle. With left 300, right 500 and at.x 20, the result runs
      // from 20 to 220.
      fields->previewRect = {at.x, at.y, at.x + fields->previewRect.right - fields->previewRect.left,
                             at.y + fields->previewRect.bottom - fields->previewRect.top};
      ShowWindow(preview, SW_HIDE);
    }
    PrintOptionsShowControls(sheet, false);
    SetWindowPos(sheet, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    // Asked after the resize, because the preview has to fill the new client area.
    GetClientRect(sheet, &client);
    if (preview) {
      SetWindowPos(preview, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(preview, SW_SHOW);
      SetFocus(preview);
    }
  } else {
    fields->fullScreen = 0;
    const RECT& r = fields->sheetRect;
    SetWindowPos(sheet, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (preview) {
      // Already in the sheet's client coordinates, unlike sheetRect, which is in screen
      // coordinates.
      const RECT& p = fields->previewRect;
      SetWindowPos(preview, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    PrintOptionsShowControls(sheet, true);
    Refresh(sheet);
  }
}

void PageRefreshByKind(HWND sheet, PrintJob* job, int kind, HWND page) {
  static const LPARAM kNotices[] = {0, 8500, 8511, 8515, 0};
  // The test keeps the index inside the table and leaves every other kind without a notice.
  if (kind >= 1 && kind <= 3) PrnNotifyParent(sheet, kNotices[kind]);
  if (kind == PAGE_KIND_LAYOUT) PageLayoutRefresh(page, job, 0);
  if (kind == PAGE_KIND_SEPARATIONS) SepEnablePageControls(page, job);
  if (kind == PAGE_KIND_MARKS) MarksRefreshFrequencyText(page, job);
}

// When the notification arrives the tab control has already moved its selection, while currentTab
// still names the page being left. That page is stored first; if it refuses, the selection goes
// back and the visible page never changes.
void OnTabChange(HWND sheet, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  HWND tabs = GetDlgItem(sheet, ID_TABS);
  int now = TabCtrl_GetCurSel(tabs);
  if (!fields || now == fields->currentTab) return;
  if (!PrintOptionsValidatePage(sheet, fields->currentTab, job)) {
    // Setting the selection by message sends no TCN_SELCHANGE, so this does not call the handler
    // again.
    TabCtrl_SetCurSel(tabs, fields->currentTab);
    return;
  }
  TabDlgShowSelectedPage(sheet);
  fields->currentTab = now;
  PageRefreshByKind(sheet, job, PageKindTableGet(sheet, now), TabDlgGetPageWindow(sheet, now));
}

// Writes the state of the buttons and the inside check box into layoutOptions, the reverse of
// PrintOptionsShowToggles. EndSheet calls it for IDOK only.
void StoreToggles(HWND sheet, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  for (int n = 0; n < 8; ++n) {
    if (fields->toggles[n])
      job->layoutOptions |= kToggleBits[n];
    else
      job->layoutOptions &= ~kToggleBits[n];
  }
  if (PrnChecked(sheet, ID_FILEINFO_INSIDE))
    job->layoutOptions |= kBitInside;
  else
    job->layoutOptions &= ~kBitInside;
}

void OnToggle(HWND sheet, PrintJob* job, int n) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  fields->toggles[n] = !fields->toggles[n];
  // The bit is written at once, since the steps below and the redrawn preview work from the job
  // and not from the fields.
  if (fields->toggles[n])
    job->layoutOptions |= kToggleBits[n];
  else
    job->layoutOptions &= ~kToggleBits[n];
  ShowToggle(sheet, n, fields);
  // The inside check box can be used only while toggle 0 is on. Its own bit is kept when toggle 0
  // goes off, so the check is still right when toggle 0 comes on again.
  if (n == 0) {
    if (fields->toggles[0] && (job->layoutOptions & kBitInside)) PrnCheck(sheet, ID_FILEINFO_INSIDE, true);
    PrnEnable(sheet, ID_FILEINFO_INSIDE, fields->toggles[0] != 0);
  }
  // Must follow the change of the bit above, because EnableOuterEdge decides by it.
  if (n == 2) {
    EnableOuterEdge(sheet, job);
    if ((job->layoutOptions & kBitCrop) && job->outerEdgeMarks) PrnCheck(sheet, ID_OUTER_EDGE, true);
  }
  if (n == 7) fields->rulersDirty = 1;
  Refresh(sheet);
  PrnStyleNoteChange(sheet, job, kToggleItems[n]);
}

}  // namespace

// Loads the sheet from the job, for use after the job's options changed by other means than the
// buttons. PrnFields accepts a null job, so it may be called ahead of the test.
void PrintOptionsShowToggles(HWND sheet, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!sheet || !job || !fields) return;
  for (int n = 0; n < 8; ++n) {
    fields->toggles[n] = (job->layoutOptions & kToggleBits[n]) ? 1 : 0;
    ShowToggle(sheet, n, fields);
  }
  PrnCheck(sheet, ID_OUTER_EDGE, job->outerEdgeMarks != 0);
  EnableOuterEdge(sheet, job);
  PrnCheck(sheet, ID_FILEINFO_INSIDE, (job->layoutOptions & kBitInside) != 0);
  PrnEnable(sheet, ID_FILEINFO_INSIDE, fields->toggles[0] != 0);
  Refresh(sheet);
  PrintOptionsEnablePageNav(sheet, job);
}

namespace {

void StepSheet(HWND sheet, PrintJob* job, bool forward) {
  auto* layout = static_cast<PrintLayout*>(job->layout);
  if (!layout) return;
  HWND page = PageKindGetWindow(sheet, PAGE_KIND_LAYOUT);
  // Stored before currentSheet moves on. This happens even when there is no layout pass and the
  // step itself is dropped.
  PageLayoutStorePlacement(job);
  if (!job->layoutPass) return;
  if (forward) {
    if (layout->currentSheet < layout->sheetCount - 1) PrintLayoutNextSheet(layout, job->layoutPass);
  } else if (layout->currentSheet > 0) {
    PrintLayoutPrevSheet(layout, job->layoutPass);
  }
  // The layout page's window may be missing; the preview and the buttons are updated all the same.
  if (page) PageLayoutShowPlacement(page, job, false, false);
  Refresh(sheet);
  PrintOptionsEnablePageNav(sheet, job);
}

// The client's own page (request flag 0x04), after the marks page.
void AddClientPage(HWND sheet, PrintJob* job, int index) {
  PrintRequest* request = job->request;
  if (!request || !(request->requestFlags & 0x04)) return;
  const PrintClientPages& client = request->clientPageTable;
  // A client page needs both its template and its procedure; with either one missing no tab is
  // added.
  if (!client.sheetTemplate || !client.sheetProc) return;
  TabDlgPage page = {client.sheetTemplate, client.sheetProc, 0, {}};
  // page starts zeroed and the copy stops one short of the end, so a long title is cut but still
  // terminated.
  if (client.sheetTitle) std::strncpy(page.text, client.sheetTitle, sizeof page.text - 1);
  HINSTANCE module = client.module ? client.module : RtResourceInstance();
  // The kind is recorded only for a tab that was really inserted, which keeps the table in step
  // with the tab control.
  if (TabDlgInsertPage(sheet, index, &page, module, FALSE)) PageKindTableSet(sheet, PAGE_KIND_CLIENT, index);
}

// Builds the sheet from the job passed to the dialog. The order counts: the job property first,
// then the layout, the preview and the tab pages, and last the controls that depend on them. A
// failure ends the dialog with IDCANCEL; what was set up by then is released in WM_DESTROY.
BOOL OnInit(HWND sheet, PrintJob* job) {
  // The dialog procedure and the pages find the job through this property, so nothing may come
  // before it.
  SetPropA(sheet, "DWL_USER", job);
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) {
    PrnBoxId(sheet, job, IDS_PRN_NOMEMORY, MB_ICONERROR);
    EndDialog(sheet, IDCANCEL);
    return TRUE;
  }
  fields->showContentsWhileDragging = PmGetIniIntDef(12497, 1);
  // Kept as a bit in the job because the plate list handler in OnCommand needs it to turn an entry
  // into a plate number.
  if (PrintJobNoProcessPlate(job))
    job->outputOptions |= 0x1000000;
  else
    job->outputOptions &= ~0x1000000u;
  HWND preview = GetDlgItem(sheet, ID_PREVIEW);
  // Hidden until the sheet is complete, so that it is not seen half set up.
  if (preview) ShowWindow(preview, SW_HIDE);
  gSheetReady = 0;
  PmRebuildLayout(job);
  PrnStyleInitControls(sheet, job);
  if (preview) SendMessageA(preview, WM_USER, 0, reinterpret_cast<LPARAM>(job));
  fields->fullScreen = 0;
  // The property is set only when a cache was made, and WM_DESTROY frees by the same test.
  if (BtnImageCache cache = BtnInit(RtResourceInstance())) {
    for (UINT strip : {kToggleStrip, kNavStrip, kStyleStrip}) BtnLoadImage(cache, strip);
    SetPropA(sheet, "PRNBTNS", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(cache)));
  }
  PrnCheck(sheet, ID_OUTER_EDGE, job->outerEdgeMarks != 0);
  EnableOuterEdge(sheet, job);
  HWND tabs = GetDlgItem(sheet, ID_TABS);
  if (!tabs) {
    EndDialog(sheet, IDCANCEL);
    return TRUE;
  }
  SetPropA(tabs, "PRNPARMS", job->request);
  TabDlgPage pages[2] = {};
  pages[0] = {IDD_PRN_LAYOUT, PageLayoutDlgProc, 0, {}};
  pages[1] = {IDD_PRN_MARKS, MarksPageProc, 0, {}};
  std::strncpy(pages[0].text, PrnText(IDS_PRN_TAB_LAYOUT).c_str(), sizeof pages[0].text - 1);
  std::strncpy(pages[1].text, PrnText(IDS_PRN_TAB_MARKS).c_str(), sizeof pages[1].text - 1);
  // The sheet starts with two tabs, layout at 0 and marks at 1. A separations page goes in at 1
  // and pushes marks to 2.
  if (!TabDlgInit(sheet, pages, 2, 0, RtResourceInstance(), ID_TABS) || !PageKindTableCreate(sheet)) {
    EndDialog(sheet, IDCANCEL);
    return TRUE;
  }
  // Counts the tabs that exist while their kinds are recorded. With separations the order is
  // layout 0, separations 1, marks 2, client 3; without them marks is 1 and client 2.
  int index = 0;
  PageKindTableSet(sheet, PAGE_KIND_LAYOUT, index++);
  // index advances only when the insertion worked, so marks gets its right number either way.
  if (Separations(job) && SepInsertPage(sheet, 1, RtResourceInstance())) PageKindTableSet(sheet, PAGE_KIND_SEPARATIONS, index++);
  PageKindTableSet(sheet, PAGE_KIND_MARKS, index++);
  AddClientPage(sheet, job, index);
  TabCtrl_SetCurSel(tabs, 0);
  TabDlgShowSelectedPage(sheet);
  fields->currentTab = 0;
  UiSetDialogFont(sheet, RtResourceInstance(), CfgGet3DLook());
  RtCenterWindow(sheet);
  PvcUpdateStatusText(sheet, job);
  PrnCheck(sheet, ID_FILEINFO_INSIDE, (job->layoutOptions & kBitInside) != 0);
  PrnCheck(sheet, ID_IMAGES, (job->layoutOptions & kBitImages) != 0);
  // Without separations there is no plate to choose, so the list is hidden and not just disabled.
  if (Separations(job)) {
    FillPlateCombo(sheet, job);
    PrnEnable(sheet, ID_PLATE, (job->layoutOptions & kBitImages) != 0);
  } else {
    PrnEnable(sheet, ID_PLATE, false);
    PrnShow(sheet, ID_PLATE, false);
  }
  for (int n = 0; n < 8; ++n) {
    fields->toggles[n] = (job->layoutOptions & kToggleBits[n]) ? 1 : 0;
    ShowToggle(sheet, n, fields);
  }
  PrnEnable(sheet, ID_FILEINFO_INSIDE, fields->toggles[0] != 0);
  EnableOuterEdge(sheet, job);
  PrintOptionsEnablePageNav(sheet, job);
  // Has to follow the loading of the toggles, as it may switch toggle 1 off again for this layout
  // kind.
  PrintOptionsCheckLayoutToggle(sheet, job);
  gSheetReady = 1;
  if (preview) ShowWindow(preview, SW_SHOW);
  if (!gHook) gHook = SetWindowsHookExA(WH_MSGFILTER, HookProc, nullptr, 0);
  gHookSheet = sheet;
  gF9Flag = 0;
  // With FALSE, GetSystemMenu returns the window's own copy of the menu, which may be changed.
  // Item 2 comes back as WM_SYSCOMMAND with wParam 2.
  if (HMENU menu = GetSystemMenu(sheet, FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 2, PrnText(IDS_PRN_SYSMENU_HELP).c_str());
  }
  PrnNotifyParent(sheet, 8500);
  return TRUE;
}

void EndSheet(HWND sheet, PrintJob* job, int answer) {
  // While this mark is set OnCommand ignores IDOK and IDCANCEL, so an answer that comes back
  // during the broadcast cannot end the sheet a second time.
  SetPropA(sheet, "PRNENDING", reinterpret_cast<HANDLE>(1));
  TabDlgBroadcast(sheet, WM_COMMAND, answer, 0);
  // Must be done before the dialog ends, since the caller takes the job over on IDOK.
  if (answer == IDOK) StoreToggles(sheet, job);
  EndDialog(sheet, answer);
}

void OnCommand(HWND sheet, PrintJob* job, int id, int code) {
  PrintDlgFields* fields = PrnFields(job);
  bool ending = GetPropA(sheet, "PRNENDING") != nullptr;
  switch (id) {
    case IDOK:
      if (ending || !fields) return;
      // Only the page in front needs checking; OnTabChange has already stored each page the user
      // left.
      if (PrintOptionsValidatePage(sheet, fields->currentTab, job)) EndSheet(sheet, job, IDOK);
      return;
    case IDCANCEL:
      if (ending || !fields) return;
      // In full screen a cancel, which Esc also sends, only returns to the normal view. A second
      // one closes the sheet.
      if (fields->fullScreen) {
        ToggleFullScreen(sheet, job);
        return;
      }
      EndSheet(sheet, job, IDCANCEL);
      return;
    case 9:
      PrnHelpTopic(sheet, IDD_PRN_OPTIONS);
      return;
    case ID_STYLE:
      if (code == CBN_EDITCHANGE || code == CBN_SELENDOK) PrintStyleApply(job, sheet, code == CBN_EDITCHANGE);
      return;
    case ID_SAVE_STYLE:
      PrnStyleSave(sheet, job);
      return;
    case ID_DELETE_STYLE:
      PrintStyleDelete(job, sheet);
      return;
    case ID_IMAGES:
      if (PrnChecked(sheet, ID_IMAGES))
        job->layoutOptions |= kBitImages;
      else
        job->layoutOptions &= ~kBitImages;
      Refresh(sheet);
      if (Separations(job)) PrnEnable(sheet, ID_PLATE, (job->layoutOptions & kBitImages) != 0);
      return;
    case ID_PREV_SHEET:
      StepSheet(sheet, job, false);
      return;
    case ID_NEXT_SHEET:
      StepSheet(sheet, job, true);
      return;
    case ID_PLATE:
      // A change made while the list is still dropped down is ignored.
      if (code == CBN_SELCHANGE && !SendDlgItemMessageA(sheet, ID_PLATE, CB_GETDROPPEDSTATE, 0, 0)) {
        int n = static_cast<int>(SendDlgItemMessageA(sheet, ID_PLATE, CB_GETCURSEL, 0, 0));
        // Covers entry 0, all plates, and also CB_ERR (-1) when nothing is selected.
        if (n <= 0) {
          job->previewMode = 5;
          job->previewPlate = 100;
        } else {
          // With no process plate to print, the entries count from the fifth plate on. Entry 1
          // normally gives mode 0 and plate 0; here n becomes 5, which gives mode 4 and plate 4.
          // Mode stays at 4 for every plate from 4 up, so previewPlate tells those apart.
          if ((job->outputOptions & 0x1000000) && !(job->layoutOptions & 0x800)) n += 4;
          job->previewMode = n <= 4 ? n - 1 : 4;
          job->previewPlate = n - 1;
        }
        Refresh(sheet);
      }
      return;
    case ID_FILEINFO_INSIDE:
      if (PrnChecked(sheet, ID_FILEINFO_INSIDE))
        job->layoutOptions |= kBitInside;
      else
        job->layoutOptions &= ~kBitInside;
      Refresh(sheet);
      PrnStyleNoteChange(sheet, job, 4);
      return;
    case ID_OUTER_EDGE:
      job->outerEdgeMarks = PrnChecked(sheet, ID_OUTER_EDGE) ? 1 : 0;
      // Unlike the toggles, this mark needs the layout worked out again before the preview is
      // redrawn.
      PmRebuildLayout(job);
      Refresh(sheet);
      PrnStyleNoteChange(sheet, job, 7);
      return;
    case ID_FULLSCREEN:
      ToggleFullScreen(sheet, job);
      return;
    default:
      if (id >= ID_TOGGLE_FIRST && id <= ID_TOGGLE_LAST) OnToggle(sheet, job, id - ID_TOGGLE_FIRST);
      return;
  }
}

}  // namespace

// A number outside 0 to 7 gives 0, a mask that sets and clears nothing.
uint32_t PrintOptionsToggleBit(int n) { return n >= 0 && n < 8 ? kToggleBits[n] : 0; }

// True when none of the first four plates is marked for printing, and also when there is no plate
// list to read. Layout option 0x800 makes the answer false without looking. If plates 0 to 3 are
// off and plate 4 is on, the answer is still true.
bool PrintJobNoProcessPlate(PrintJob* job) {
  if (!job || (job->layoutOptions & 0x800)) return false;
  // The list is locked only while a document is open: read it through its
  // handle.
  HmHandle h = job->engine ? job->engine->plateList : 0;
  const auto* plates = h ? static_cast<const PlateList*>(HmLock(h, 0)) : nullptr;
  // No lock is held on this path, so there is nothing to unlock.
  if (!plates) return true;
  bool none = true;
  // The list may hold fewer than four plates, hence the second bound.
  for (int i = 0; i < 4 && i < plates->count; ++i)
    if (plates->plates[i].flags & PLATE_PRINT) none = false;
  HmUnlock(h);
  return none;
}

// Stores the page into the job as it checks it; false means the user has to stay on the page. A
// tab without a window and kinds not listed here, such as the client's page, pass unchecked.
bool PrintOptionsValidatePage(HWND sheet, int tab, PrintJob* job) {
  HWND page = TabDlgGetPageWindow(sheet, tab);
  if (!page) return true;
  switch (PageKindTableGet(sheet, tab)) {
    case PAGE_KIND_LAYOUT:
      return PageLayoutStore(page, job) != FALSE;
    case PAGE_KIND_SEPARATIONS:
      return SepApplyPage(page, job) != FALSE;
    case PAGE_KIND_MARKS:
      return MarksPageAccept(page, job) != FALSE;
    default:
      return true;
  }
}

void PrintOptionsShowControls(HWND sheet, bool show) {
  // The preview is not listed, because ToggleFullScreen places and shows it itself.
  static const int kIds[] = {ID_FRAME, ID_TABS, IDOK, IDCANCEL, 9, ID_STYLE, ID_SAVE_STYLE, ID_DELETE_STYLE,
                             5060, 5061, 5062, 5063, 5064, 5065, 5066, 5067, ID_FILEINFO_INSIDE, ID_OUTER_EDGE,
                             ID_PREV_SHEET, ID_NEXT_SHEET, ID_STATUS, ID_IMAGES};
  for (int id : kIds) PrnShow(sheet, id, show);
  PrintJob* job = PrnJobOf(sheet);
  // OnInit hid the plate list for jobs without separations, and showing the controls again must
  // not bring it back.
  if (job && Separations(job)) PrnShow(sheet, ID_PLATE, show);
}

// Takes over a new page count while the sheet is open: frees what belonged to the old pages, lists
// the new ones and lays the job out again. FALSE can mean that nothing needed doing or that memory
// or resources failed, and in the second case the job has already been changed in part.
BOOL PrintOptionsSetPageCount(HWND window, PrintRequest* request, BOOL force) {
  PrintJob* job = request ? request->sheetJob : nullptr;
  if (!job || !window) return FALSE;
  // Without force only a preview that shows page images has anything stale.
  if (!force && !(job->layoutOptions & kBitImages)) return FALSE;
  // The old pages' images and resources go while the request still counts
  // the pages the job listed.
  const int count = request->pageCount;
  request->pageCount = job->pageListCount;
  PmFreePreviewImages(job);
  PmReleaseResources(job);
  // If the job listed 10 pages and the request now says 12, the request reads 10 during the two
  // calls above and 12 again here, before lastPage is taken from it.
  request->pageCount = count;
  job->firstPage = request->firstPage;
  job->lastPage = request->pageCount;
  job->jobOptions &= ~PJ_JOB_PAGESEL;  // all pages
  // Read before PmBuildPageList replaces the count; PmMatchPageEntries needs the old one to know
  // which entries are new.
  const int before = job->pageListCount;
  PmBuildPageList(job);
  PrintDlgShowRange(job, GetParent(window));
  // New pages get zeroed entries numbered from the first page; short of
  // memory the old count stays and the call fails.
  if (!PmMatchPageEntries(job, before)) return FALSE;
  PmRebuildLayout(job);
  if (job->engine && !PmCollectResources(job, 1, window, 0)) return FALSE;
  if (HWND page = PageKindGetWindow(window, PAGE_KIND_LAYOUT)) PageLayoutShowPlacement(page, job, false, true);
  PrintOptionsEnablePageNav(window, job);
  Refresh(window);
  return TRUE;
}

// Without a layout both buttons are off. With three one-sided sheets, index 0 allows only forward
// and index 2 only back. A two-sided layout also counts the side: on the last sheet, side 0 still
// leaves forward enabled.
void PrintOptionsEnablePageNav(HWND sheet, PrintJob* job) {
  auto* layout = static_cast<PrintLayout*>(job->layout);
  bool back = false, forward = false;
  if (layout) {
    int index = layout->currentSheet;
    int last = layout->sheetCount - 1;
    back = index > 0 || (layout->twoSided && layout->side == 1);
    forward = index < last || (layout->twoSided && layout->side == 0);
  }
  PrnEnable(sheet, ID_PREV_SHEET, back);
  PrnEnable(sheet, ID_NEXT_SHEET, forward);
}

void PrintOptionsCheckLayoutToggle(HWND sheet, PrintJob* job) {
  bool enable = job->layoutKind == 1 || job->layoutKind == 9;
  PrnEnable(sheet, ID_TOGGLE_FIRST + 1, enable);
  // Disabling the button is not enough: a bit left set would stay in the job with no way for the
  // user to clear it, so bit and field are both cleared.
  if (!enable && (job->layoutOptions & kBitPageNumbers)) {
    job->layoutOptions &= ~kBitPageNumbers;
    if (PrintDlgFields* fields = PrnFields(job)) {
      fields->toggles[1] = 0;
      ShowToggle(sheet, 1, fields);
    }
    Refresh(sheet);
  }
}

// WM_INITDIALOG is taken first because the job property does not exist until OnInit sets it.
// Messages that arrive before that, or after WM_DESTROY removed it, find no job and get the
// default handling.
INT_PTR CALLBACK PrintOptionsDlgProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInit(sheet, reinterpret_cast<PrintJob*>(lParam));
  PrintJob* job = PrnJobOf(sheet);
  if (!job) return FALSE;
  INT_PTR result = 0;
  if (PrnCommonMessage(sheet, message, wParam, lParam, IDD_PRN_OPTIONS, &result)) return result;
  switch (message) {
    case WM_COMMAND:
      OnCommand(sheet, job, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == ID_TABS && header->code == TCN_SELCHANGE) OnTabChange(sheet, job);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      if (wParam == 2) {
        // Takes the same path as the Help button, whose id is 9.
        SendMessageA(sheet, WM_COMMAND, 9, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The style list is drawn by its own routine; other owner-drawn items are tried as bitmap
      // buttons.
      if (item && item->CtlID == ID_STYLE) {
        StyleComboDrawItem(item);
        return TRUE;
      }
      return DrawButton(sheet, job, item) ? TRUE : FALSE;
    }
    case WM_DESTROY:
      if (BtnImageCache cache = ButtonImages(sheet)) {
        // The strips are freed one by one while the cache still exists, and only then the cache
        // itself.
        for (UINT strip : {kToggleStrip, kNavStrip, kStyleStrip}) BtnFreeImage(cache, strip);
        BtnExit(cache);
      }
      RemovePropA(sheet, "PRNBTNS");
      TabDlgDestroy(sheet);
      PageKindTableFree(sheet);
      // Zero takes back the 8500 sent at the end of OnInit.
      PrnNotifyParent(sheet, 0);
      // The hook goes with the sheet, or it would go on sending commands to a destroyed window.
      if (gHook && gHookSheet == sheet) {
        UnhookWindowsHookEx(gHook);
        gHook = nullptr;
        gHookSheet = nullptr;
      }
      RemovePropA(sheet, "PRNENDING");
      // Left until after the pages are destroyed and the parent is told, so that a lookup of the
      // job during those steps still succeeds.
      RemovePropA(sheet, "DWL_USER");
      if (HWND tabs = GetDlgItem(sheet, ID_TABS)) RemovePropA(tabs, "PRNPARMS");
      return FALSE;
    default:
      return FALSE;
  }
}

// Lets other code reset the plate list; it also puts the job's preview back to all plates.
void PlateComboFill(HWND sheet, PrintJob* job) {
  if (sheet && job) FillPlateCombo(sheet, job);
}
