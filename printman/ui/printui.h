// The print dialogs: the print dialog (templates 12288 / 12289), the
// printer combo, status, properties, set-up (12296) and information
// (12300) dialogs, the options sheet (12290) with its layout (12291) and
// marks (12293) pages.  Each finds its job in the window property
// "DWL_USER" and the request in "PRNPARMS"; the small dialogs keep the job
// in window data 8.  Texts, templates and bitmaps come from the resource
// library (RtResourceInstance).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "printman/printjob.h"

// --- The print dialog --------------------------------------------------
// The print entry with the dialog: prepares a duplicate of the request's
// job (its pages and their entries), runs the print dialog on it and, on
// OK, gives the request the duplicate's values and makes its job a copy of
// the duplicate, prepared (PmPrint then prints it as it stands; the client
// unprepares it after).  1 on OK; 0 on any other answer or when the job
// cannot be prepared (the request's job unchanged).
int PmRunPrintDialog(PrintRequest* request);
// Runs the print dialog on the job (edited in place); IDOK or IDCANCEL.
INT_PTR PrintDialogRun(HWND parent, PrintJob* job);
// For a client whose document changed while the print dialog is open: the
// job's pages become the request's first page to its page count and "All"
// is chosen.  FALSE without the dialog's job or its request.
BOOL PrintDlgSelectAll(HWND dialog);
INT_PTR CALLBACK PrintDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Builds the job's page list from the dialog's range settings; false when a
// typed range is wrong (the focus then goes to 5014).
bool PrintJobBuildPageList(HWND dialog, PrintJob* job);
void PrintDlgShowRange(PrintJob* job, HWND dialog);
void PrintDlgShowCopies(HWND dialog, int numboxId, int collateId, PrintJob* job, bool keepValue);
void PrintDlgEnableCollate(HWND dialog, PrintJob* job);
// True when either is missing or a field both mark present differs:
// orientation, paper size, length, width or scale.
bool DevModePageDiffers(const DEVMODEA* before, const DEVMODEA* after);
// Empties every page entry's placement (as many as the request's pages).
void PrintJobClearPlacements(PrintJob* job);
// The printer of a combo item "name, port"; false (job unchanged) for an
// item that does not fit the job's 80-character profile line.
bool PrintDlgSetPrinterFromText(const char* item, PrintJob* job);
void PrintDlgSetPrinterFromCombo(HWND combo, int index, PrintJob* job);
// The checked rows of the documents checklist (check column 999): their
// count, and their indices into out (room for the count); the count.
int PrintDlgCountCheckedItems(HWND list);
int PrintDlgGetCheckedItems(HWND list, int32_t* out);

// --- Printer selection, status, properties, set-up, information -------
// Lists every printer once per port as "name, port" and selects the item
// of the printer and port given (item 0 when not found); false with an
// empty combo when there is no printer.  Items longer than 79 characters
// are left out.
bool PrinterComboFill(HWND combo, const char* printer, const char* port);
// Statics 5034-5037: status, driver, port, comment of the job's printer.
void PrinterStatusShow(PrintJob* job, HWND dialog);
// The status text of level-2 status bits and job count, cut to size - 1.
void PrinterStatusText(DWORD status, DWORD jobs, bool isDefault, char* out, int size);
// Appends separator 12921 (when text is not empty) and string id.
void StatusTextAppend(char* text, int size, UINT id);
// The driver's properties dialog on the job's DEVMODE; true on IDOK.
bool PrinterPropertiesDialog(HWND owner, PrintJob* job);
// Reads the printer's resolutions into the job's fields and its quality.
void PrinterReadResolutions(PrintJob* job);
void ResolutionComboFill(HWND combo, PrintJob* job);
// The resolution combo's choice: a print quality or a resolution pair.
void ResolutionComboChoose(HWND combo, PrintJob* job);
INT_PTR PrinterSetupDialog(PrintRequest* request, HWND owner);
INT_PTR CALLBACK PrinterSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PrinterInfoDialog(HWND owner, PrintJob* job);
INT_PTR CALLBACK PrinterInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// --- The options sheet --------------------------------------------------
INT_PTR CALLBACK PrintOptionsDlgProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
bool PrintOptionsValidatePage(HWND sheet, int tab, PrintJob* job);
void PrintOptionsShowControls(HWND sheet, bool show);
void PrintOptionsEnablePageNav(HWND sheet, PrintJob* job);
void PrintOptionsCheckLayoutToggle(HWND sheet, PrintJob* job);
// The eight mark toggles taken from the job's option bits again and
// redrawn, 5070 and 5068 checked and enabled by their rules, the preview
// refreshed and the page buttons enabled (a loaded style shows this way).
void PrintOptionsShowToggles(HWND sheet, PrintJob* job);
// For a client whose document changed while the sheet is open: the sheet's
// job (the request's sheet job) takes all of the request's pages again and
// collects their resources; without force only when the preview shows page
// images.  False when nothing was done or memory or the pass failed.
BOOL PrintOptionsSetPageCount(HWND window, PrintRequest* request, BOOL force);
bool PrintJobNoProcessPlate(PrintJob* job);
// The option bit of toggle n (0-7).
uint32_t PrintOptionsToggleBit(int n);
// Fills the sheet's plate combo (5059) again.
void PlateComboFill(HWND sheet, PrintJob* job);

// --- The page-kind table of the sheet ("PTA") -------------------------
enum { PAGE_KIND_LAYOUT = 1, PAGE_KIND_SEPARATIONS = 2, PAGE_KIND_MARKS = 3, PAGE_KIND_CLIENT = 4 };
BOOL PageKindTableCreate(HWND sheet);
void PageKindTableFree(HWND sheet);
BOOL PageKindTableSet(HWND sheet, int kind, int index);
int PageKindTableGet(HWND sheet, int index);
int PageKindTableFind(HWND sheet, int kind);
HWND PageKindGetWindow(HWND sheet, int kind);
HWND TabDlgGetPageWindow(HWND sheet, int index);

// --- The layout page ----------------------------------------------------
INT_PTR CALLBACK PageLayoutDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PageLayoutRefresh(HWND page, PrintJob* job, int id);
BOOL PageLayoutShowPlacement(HWND page, PrintJob* job, bool fromEdit, bool reset);
BOOL PageLayoutStore(HWND page, PrintJob* job);
// The page shows the job's settings again (a style was loaded): bleed,
// placement, layout and grid names, tiling and its overlap.
void PageLayoutShowJob(HWND page, PrintJob* job);
void PageLayoutStorePlacement(PrintJob* job);
void PageLayoutCentrePicture(PrintJob* job);
void PageLayoutSetWidth(PrintJob* job, int width, int* scale);
void PageLayoutSetHeight(PrintJob* job, int height, int* scale);
void PageLayoutDefaultGrid(PrintJob* job);
// The preview's frames of an N-up sheet (not a plain layout): true when
// there are frames and none is selected (the selected frame becomes -1).
bool PageLayoutNoCellSelected(PrintJob* job);
// The centre (5241), fit (5242) or keep-proportions (5243) flag of the page
// entries of the preview's selected frames: 1 all have it, 2 some, 0 none.
int PageLayoutSelectedFlag(PrintJob* job, int controlId);
void PageLayoutSetSelectedFlag(PrintJob* job, int controlId, bool value);
// The caller's layout (kind 9) of a client of kind 5: every page fitted,
// not kept in proportion, one page item a page, and each frame's cell
// shrunk to its page's proportions.
void PageLayoutFitCallerCells(PrintJob* job, HWND sheet);
// Gives every page entry (the page list's) a placement: mask 0x1 skips the
// current page's entry; 0x10, 0x20 and 0x40 set the entries' centre, fit
// and keep-proportions flags from the arguments (else each keeps its own);
// 0x4 and 0x8 take the width and height from the entry's page bounds at the
// scales (percent), else from its placement; 0x2 puts an entry that is
// neither centred nor fitted at the offsets.  A centred entry of a plain
// layout is centred on the sheet in the directions the mask names (0x10 or
// the scale's bit); of any other layout its placement is emptied for the
// layout to compute again.  A fitted entry is fitted to the printable area
// when the mask has 0x20.
void PageEntriesApply(PrintJob* job, const POINT* offsets, int scaleX, int scaleY, bool centre, bool fit, bool keep,
                      unsigned mask);
void PrintLayoutPreset(CustomLayout* record, int kind);
bool PrintJobPlainOrCallerLayout(const PrintJob* job);
bool PrintJobIsCallerLayout(const PrintJob* job);

// Gives the print styles the layout page's custom impositions, default
// grid and page stores (PrintStyleSetHooks); once is enough.
void PrnConnectStyles();

// --- The marks page and its print options ------------------------------
INT_PTR CALLBACK MarksPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MarksPageAccept(HWND page, PrintJob* job);
void MarksRefreshFrequencyText(HWND page, PrintJob* job);
// The page shows the job's settings again (a style was loaded): the
// job-information report, the fountain steps and the output checks.
void MarksPageShowJob(HWND page, PrintJob* job);
void MarksCheckTiling(HWND page, PrintJob* job);
void MarksLoadOptions(PrintJob* job);
void MarksSaveOptions(PrintJob* job);
struct MarkOptionRow {
  unsigned name;  // text number
  int kind;       // 0 on/off, 1 list, 2 number
  unsigned choices[5];
  int choiceCount;
  int defaultValue, minimum, maximum;
  unsigned setting;  // text number of the key; 0 the suite setting
};
const MarkOptionRow* MarkOptionRows();  // the 17 rows
// The flyout's top-left corner moved so that a window of the size ends
// inside the full-screen area, x not below 0.
void RegFlyoutClampToScreen(POINT* point, int height, int width);
// The registration-mark flyout of the job's marks page (null when none).
HWND RegFlyoutWindow(PrintJob* job);
