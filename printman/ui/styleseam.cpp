#include "printman/ui/styleseam.h"

#include <string>

#include "platform/user/controls.h"
#include "platform/user/winuser.h"
#include "printman/pmstyle.h"
#include "printman/ui/pmfiledlg.h"
#include "printman/ui/pmstyledlg.h"
#include "printman/ui/pmstylesheet.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "suite/ui/tabdlg.h"

namespace {

constexpr int kSheetStyle = 5050;

bool LoadCustom(PrintJob* job, const char* name) { return LayoutHookCustomLoad(job, name) != FALSE; }

// A loaded style's placement reaches every page entry: the scales and the
// job's centre, fit and keep bits, for what the style held.
void ApplyStylePlacement(PrintJob* job, unsigned present, int scaleX, int scaleY) {
  PageEntriesApply(job, nullptr, scaleX, scaleY, (job->layoutOptions & PJ_LAY_CENTRE) != 0,
                   (job->layoutOptions & PJ_LAY_FIT) != 0, (job->layoutOptions & PJ_LAY_PROPORTIONAL) != 0, present);
}

// The sheet's pages put their values into the job before a style is saved.
void StorePages(PrintJob* job, HWND sheet) {
  if (HWND page = PageKindGetWindow(sheet, PAGE_KIND_LAYOUT)) PageLayoutStore(page, job);
  if (HWND page = PageKindGetWindow(sheet, PAGE_KIND_SEPARATIONS)) SepApplyPage(page, job);
  if (HWND page = PageKindGetWindow(sheet, PAGE_KIND_MARKS)) MarksPageAccept(page, job);
}

}  // namespace

void PrnConnectStyles() {
  PrintStyleHooks hooks = PrintStyleGetHooks();
  if (!hooks.customLayoutLoad) hooks.customLayoutLoad = LoadCustom;
  if (!hooks.defaultGrid) hooks.defaultGrid = PageLayoutDefaultGrid;
  if (!hooks.storePages) hooks.storePages = StorePages;
  if (!hooks.pageEntriesApply) hooks.pageEntriesApply = ApplyStylePlacement;
  PrintStyleSetHooks(&hooks);
  // The options sheet's pages note their changed settings to the sheet.
  if (!PrintStyleGetHooks().noteChange) PrintStyleSheetConnect();
}

void PrnStyleComboFill(HWND combo, PrintJob* job) {
  if (!combo || !job) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : PrintStyleNames(job))
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  LRESULT at = job->style.name[0] ? SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(job->style.name))
                                  : CB_ERR;
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at >= 0 ? at : -1), 0);
}

BOOL PrnStyleLoad(PrintJob* job, const char* name) { return PrintStyleLoad(job, name) ? TRUE : FALSE; }

void PrnStyleInitControls(HWND sheet, PrintJob* job) {
  PrnConnectStyles();
  PrnStyleComboFill(GetDlgItem(sheet, kSheetStyle), job);
}

void PrnStyleNoteChange(HWND sheet, PrintJob* job, int item) {
  if (!job) return;
  if (PrintStyleGetHooks().noteChange) {
    PrintStyleNoteSetting(job, sheet, item);
    return;
  }
  if (PrintStyleNoteItem(job, item) && sheet) {
    HWND combo = GetDlgItem(sheet, kSheetStyle);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextA(combo, "");
  }
}

void PrnStyleSave(HWND sheet, PrintJob* job) { PrintStyleSaveRun(sheet, job); }

void PrnStyleDelete(HWND sheet, PrintJob* job) {
  char name[64] = "";
  HWND combo = GetDlgItem(sheet, kSheetStyle);
  GetWindowTextA(combo, name, sizeof name);
  if (!name[0] || !PrintStyleRemove(job, name)) return;
  PrnStyleComboFill(combo, job);
}

BOOL PrnCheckPrintFileName(HWND dialog, PrintJob* job) { return PmCheckPrintFileName(dialog, job, 1) ? TRUE : FALSE; }
