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
  PrintStyleComboFill(job, GetParent(combo), GetDlgCtrlID(combo));
}

BOOL PrnStyleLoad(PrintJob* job, const char* name) { return PrintStyleLoad(job, name) ? TRUE : FALSE; }

void PrnStyleInitControls(HWND sheet, PrintJob* job) {
  PrnConnectStyles();
  PrintStyleInitControls(job, sheet);
}

void PrnStyleNoteChange(HWND sheet, PrintJob* job, int item) {
  if (!job) return;
  if (PrintStyleGetHooks().noteChange) {
    PrintStyleNoteSetting(job, sheet, item);
    return;
  }
  if (sheet) PrintStyleNoteChange(job, sheet, item);
  else PrintStyleNoteItem(job, item);
}

void PrnStyleSave(HWND sheet, PrintJob* job) { PrintStyleSaveRun(sheet, job); }

void PrnStyleDelete(HWND sheet, PrintJob* job) { PrintStyleDelete(job, sheet); }

BOOL PrnCheckPrintFileName(HWND dialog, PrintJob* job) { return PmCheckPrintFileName(dialog, job, 1) ? TRUE : FALSE; }
