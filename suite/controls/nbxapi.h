// The numbox as plain functions: each names the numbox by its dialog window
// and control id, looks up the WNumbox attached to that control, and
// forwards to the WNumbox operation of the same meaning (numbox.h).  For the
// dialogs that are not built on the class library's dialog classes.
//
// When the id names no control, or a control that is no numbox, a function
// does nothing and gives its "none" answer: 0, 0.0, a null pointer, or -1
// for NbxGetDecimals.  Unit kinds are UNIT_KIND values, -1 for internal
// units.
//
// Dialogs that apply their fields at OK: a blank numbox (NbxShowValue(0),
// the values of a selection differ) answers NbxGetValue with the stored
// value, not with what it shows; test NbxIsValueShown first and leave a
// blank field unapplied.
//
// User-interface thread only.
#pragma once

#include "platform/base/windef.h"
#include "suite/controls/numbox.h"

// The numbox of the dialog's control; null when there is none.
WNumbox* NbxFromDlgItem(HWND dialog, int id);

BOOL NbxAttach(HWND dialog, int id, DWORD style, int nameLabelId, int unitLabelId, int unitComboId,
               NbxValidateProc validate);
BOOL NbxSetup(HWND dialog, int id, double minimum, double maximum, double value, const UNIT_KIND* unitList,
              UNIT_KIND defaultUnit, double scaleOrResolution, double step, UNIT_KIND kind);
BOOL NbxSetValue(HWND dialog, int id, double value, UNIT_KIND kind);
double NbxGetValue(HWND dialog, int id, UNIT_KIND kind);
BOOL NbxSetMin(HWND dialog, int id, double value, UNIT_KIND kind);
BOOL NbxSetMax(HWND dialog, int id, double value, UNIT_KIND kind);
double NbxGetMin(HWND dialog, int id, UNIT_KIND kind);
double NbxGetMax(HWND dialog, int id, UNIT_KIND kind);
void NbxSetStep(HWND dialog, int id, double step, UNIT_KIND kind);
double NbxGetStep(HWND dialog, int id, UNIT_KIND kind);
BOOL NbxSetOption(HWND dialog, int id, int option, double value);
double NbxGetOption(HWND dialog, int id, int option);
// Each sets the resolution first, so the unit change that follows formats
// with it.  comboId 0: the numbox's own unit combo.
void NbxSetUnitResolution(HWND dialog, int id, int comboId, double resolution);
void NbxSetUnitAndResolution(HWND dialog, int id, UNIT_KIND kind, double resolution);
BOOL NbxSetUnitKindResolution(HWND dialog, int id, UNIT_KIND kind, double resolution);
// The shown unit kind.
UNIT_KIND NbxGetUnit(HWND dialog, int id);
void NbxSetDecimals(HWND dialog, int id, int decimals);
int NbxGetDecimals(HWND dialog, int id);
DWORD NbxGetStyle(HWND dialog, int id);
// Replaces the style word as given (no NBXS_CLAMP default, no redisplay);
// answers the style word.  Without NBXS_CLAMPWARN and NBXS_NOCLAMP the
// numbox clamps silently.
DWORD NbxSetStyle(HWND dialog, int id, DWORD style);
void NbxEnable(HWND dialog, int id, BOOL enable);
BOOL NbxShow(HWND dialog, int id, int showCommand);
void NbxShowValue(HWND dialog, int id, BOOL show);
BOOL NbxIsValueShown(HWND dialog, int id);
// Validate(1): shows the NBXS_NOCLAMP box when the value is out of range.
BOOL NbxValidate(HWND dialog, int id);
void NbxLimitText(HWND dialog, int id, int chars);
// EM_SETSEL on the edit field, then EM_SCROLLCARET unless noScroll; the
// answer to the last message sent.
LRESULT NbxSetSel(HWND dialog, int id, int start, int end, BOOL noScroll);
