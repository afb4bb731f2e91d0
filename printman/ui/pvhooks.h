// The one hook table through which the print dialogs reach the print
// preview control (window 5055 of the options sheet), the separations page,
// the sheet editors (custom imposition, N-up layout editor), the
// job-information dialog and the saved custom impositions and N-up grids.
// Those come later and set the hooks; every unset hook gives the "nothing
// done" answer named beside it.
//
// Unset, control 5055 is a window of the class "SKT60_PreviewCtrl" that
// keeps the job it is sent with WM_USER (lParam) and draws nothing.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct PrintJob;

// Receives one name of a list (saved custom impositions, saved N-up grids).
typedef void (*PmNameSink)(void* context, const char* name);

struct PmPreviewHooks {
  // Registers / unregisters the class "SKT60_PreviewCtrl".  Unset: the
  // stand-in class (PvcStandInRegister / PvcStandInUnregister).
  BOOL (*previewRegister)(HINSTANCE module);
  void (*previewUnregister)(HINSTANCE module);
  // Redraw after a change (PvcInvalidate).  Unset: nothing.
  void (*invalidate)(HWND preview);
  // The preview's status line (control 5058 of the sheet).  Unset: nothing.
  void (*updateStatusText)(HWND sheet, PrintJob* job);
  // Moves the selected cells of a custom imposition after an edit of the
  // layout page's numboxes.  Unset: nothing.
  void (*moveSelectedCells)(HWND preview, PrintJob* job);
  // Inserts the separations page at the tab index.  Unset: FALSE (no page).
  BOOL (*insertSeparationsPage)(HWND sheet, int index, HINSTANCE module);
  // The separations page takes over its values.  Unset: TRUE.
  BOOL (*separationsApply)(HWND page, PrintJob* job);
  // The separations page's refresh when its tab is selected.  Unset: nothing.
  void (*separationsRefresh)(HWND page, PrintJob* job);
  // Button 5258 (custom imposition), 5266 (N-up layout editor) and 7038
  // (job information).  Each answers the dialog's result.  Unset: IDCANCEL,
  // nothing opened.
  INT_PTR (*runCustomImposition)(HWND owner, PrintJob* job);
  INT_PTR (*runLayoutEditor)(HWND owner, PrintJob* job);
  INT_PTR (*runJobInfo)(HWND owner, PrintJob* job);
  // The job-information options' output bits (0x40 write a file, 0x80
  // print).  Unset: 0.
  uint32_t (*jobInfoOutputBits)(const PrintJob* job);
  // The names of the saved custom impositions / N-up grids, one call of the
  // sink each; answers the count.  Unset: 0, no names.
  int (*customLayoutComboFill)(PmNameSink sink, void* context);
  int (*namedLayoutList)(PmNameSink sink, void* context);
  // Loads the custom imposition / applies the N-up grid of that name into
  // the job.  Unset: FALSE (no layout of the name).
  BOOL (*customLayoutLoad)(PrintJob* job, const char* name);
  BOOL (*namedLayoutApply)(PrintJob* job, const char* name);
};

extern PmPreviewHooks gPmPreviewHooks;

// The calls the dialogs make; each goes to its hook or gives the unset answer.
// (The saved N-up grids of pmnamed.h are what namedLayoutList and
// namedLayoutApply are meant to reach once the layout editor connects them.)
BOOL PvcRegister(HINSTANCE module);
void PvcUnregister(HINSTANCE module);
void PvcInvalidate(HWND preview);
void PvcUpdateStatusText(HWND sheet, PrintJob* job);
void PvcMoveSelectedCells(HWND preview, PrintJob* job);
BOOL SepInsertPage(HWND sheet, int index, HINSTANCE module);
BOOL SepApplyPage(HWND page, PrintJob* job);
void SepEnablePageControls(HWND page, PrintJob* job);
INT_PTR CustomLayoutDialogRun(HWND owner, PrintJob* job);
INT_PTR LayoutEditDialogRun(HWND owner, PrintJob* job);
INT_PTR JobInfoDialogRun(HWND owner, PrintJob* job);
uint32_t JobInfoOutputBits(const PrintJob* job);
int LayoutHookCustomNames(PmNameSink sink, void* context);
int LayoutHookGridNames(PmNameSink sink, void* context);
BOOL LayoutHookCustomLoad(PrintJob* job, const char* name);
BOOL LayoutHookGridApply(PrintJob* job, const char* name);

// The stand-in preview control: registers "SKT60_PreviewCtrl" (counted),
// a window that keeps the job of WM_USER and paints only its background.
BOOL PvcStandInRegister(HINSTANCE module);
void PvcStandInUnregister(HINSTANCE module);
// The job the stand-in window was sent (null for none or another window).
PrintJob* PvcStandInJob(HWND preview);
