// The numbox's plain functions: the lookup and the forwarding.
#include "suite/controls/nbxapi.h"

#include "platform/user/controls.h"
#include "platform/user/winuser.h"

// Resolves the id afresh on every call, so callers keep no pointer that could outlive the control.
// It fails with null at the first missing link: no dialog, no control, no object bound to the
// window, or an object of another class.
WNumbox* NbxFromDlgItem(HWND dialog, int id) {
  if (!dialog) return nullptr;
  HWND control = ::GetDlgItem(dialog, id);
  if (!control) return nullptr;
  // The permanent lookup finds only objects already attached to a window and never makes a
  // temporary wrapper, so a plain control gives null here.
  CWnd* object = CWnd::FromHandlePermanent(control);
  // The run-time class test is what makes the static_cast below valid; classes derived from
  // WNumbox pass too.
  if (!object || !object->IsKindOf(RUNTIME_CLASS(WNumbox))) return nullptr;
  return static_cast<WNumbox*>(object);
}

BOOL NbxAttach(HWND dialog, int id, DWORD style, int nameLabelId, int unitLabelId, int unitComboId,
               NbxValidateProc validate) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  // The lookup comes first, so a WNumbox must already be bound to the control; this call creates
  // none. FALSE means either no numbox or a failed Attach.
  return box && box->Attach(nullptr, style, nameLabelId, unitLabelId, unitComboId, validate) ? TRUE : FALSE;
}

BOOL NbxSetup(HWND dialog, int id, double minimum, double maximum, double value, const UNIT_KIND* unitList,
              UNIT_KIND defaultUnit, double scaleOrResolution, double step, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->Setup(minimum, maximum, value, unitList, defaultUnit, scaleOrResolution, step, kind) : FALSE;
}

BOOL NbxSetValue(HWND dialog, int id, double value, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->SetValue(value, kind) : FALSE;
}

double NbxGetValue(HWND dialog, int id, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  // 0.0 is also a possible value, so a caller that must tell it from a missing numbox has to test
  // NbxFromDlgItem itself.
  return box ? box->GetValue(kind) : 0.0;
}

BOOL NbxSetMin(HWND dialog, int id, double value, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->SetMin(value, kind) : FALSE;
}

BOOL NbxSetMax(HWND dialog, int id, double value, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->SetMax(value, kind) : FALSE;
}

double NbxGetMin(HWND dialog, int id, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->GetMin(kind) : 0.0;
}

double NbxGetMax(HWND dialog, int id, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->GetMax(kind) : 0.0;
}

void NbxSetStep(HWND dialog, int id, double step, UNIT_KIND kind) {
  // While the stored step converts to 0 in the shown unit, the arrows move by DefaultStep()
  // instead.
  if (WNumbox* box = NbxFromDlgItem(dialog, id)) box->SetStep(step, kind);
}

double NbxGetStep(HWND dialog, int id, UNIT_KIND kind) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->GetStep(kind) : 0.0;
}

BOOL NbxSetOption(HWND dialog, int id, int option, double value) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->SetOption(option, value) : FALSE;
}

double NbxGetOption(HWND dialog, int id, int option) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->GetOption(option) : 0.0;
}

void NbxSetUnitResolution(HWND dialog, int id, int comboId, double resolution) {
  if (WNumbox* box = NbxFromDlgItem(dialog, id)) {
    // The result is ignored, so the unit selection goes ahead whatever SetOption answers.
    box->SetOption(NBXO_RESOLUTION, resolution);
    box->SelectUnitInCombo(comboId);
  }
}

void NbxSetUnitAndResolution(HWND dialog, int id, UNIT_KIND kind, double resolution) {
  if (WNumbox* box = NbxFromDlgItem(dialog, id)) {
    box->SetOption(NBXO_RESOLUTION, resolution);
    box->SetUnit(kind);
  }
}

BOOL NbxSetUnitKindResolution(HWND dialog, int id, UNIT_KIND kind, double resolution) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  if (!box) return FALSE;
  box->SetOption(NBXO_RESOLUTION, resolution);
  // The answer covers the unit change only: on FALSE the resolution has already been handed over
  // and is not put back.
  return box->SetUnitKind(kind);
}

UNIT_KIND NbxGetUnit(HWND dialog, int id) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->m_nUnit : 0;
}

void NbxSetDecimals(HWND dialog, int id, int decimals) {
  if (WNumbox* box = NbxFromDlgItem(dialog, id)) box->SetDecimals(decimals);
}

int NbxGetDecimals(HWND dialog, int id) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->m_nDecimals : -1;
}

DWORD NbxGetStyle(HWND dialog, int id) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->m_nStyle : 0;
}

DWORD NbxSetStyle(HWND dialog, int id, DWORD style) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  if (!box) return 0;
  // The whole word is replaced, so to add one bit, pass NbxGetStyle(dialog, id) | bit. Key
  // spinning and the context menu test the word at each use and follow the change, but
  // NBXS_NOAUTOSCROLL is read when the edit field is created and has no effect on an existing one.
  box->m_nStyle = style;
  return box->m_nStyle;
}

void NbxEnable(HWND dialog, int id, BOOL enable) {
  if (WNumbox* box = NbxFromDlgItem(dialog, id)) box->Enable(enable);
}

BOOL NbxShow(HWND dialog, int id, int showCommand) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  if (!box) return FALSE;
  box->Show(showCommand);
  // TRUE says that the numbox was found, not that it was visible before, as ShowWindow's answer
  // would.
  return TRUE;
}

void NbxShowValue(HWND dialog, int id, BOOL show) {
  // While the value is not shown, stepping does nothing and the end of a spin sends no
  // NBXN_COMMIT.
  if (WNumbox* box = NbxFromDlgItem(dialog, id)) box->ShowValue(show);
}

BOOL NbxIsValueShown(HWND dialog, int id) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  // A missing numbox answers like a blank one, so a caller that skips blank fields skips it too.
  return box ? box->m_bValueShown : FALSE;
}

BOOL NbxValidate(HWND dialog, int id) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  return box ? box->Validate(TRUE) : FALSE;
}

void NbxLimitText(HWND dialog, int id, int chars) {
  if (WNumbox* box = NbxFromDlgItem(dialog, id)) box->LimitText(chars);
}

LRESULT NbxSetSel(HWND dialog, int id, int start, int end, BOOL noScroll) {
  WNumbox* box = NbxFromDlgItem(dialog, id);
  // The numbox can exist without its edit window, so that handle is tested as well.
  if (!box || !box->m_edit.m_hWnd) return 0;
  // The usual edit control rules apply: 0 and -1 select the whole text, and a start of -1 removes
  // the selection.
  LRESULT result = ::SendMessageA(box->m_edit.m_hWnd, EM_SETSEL, WPARAM(start), LPARAM(end));
  // EM_SETSEL alone does not bring the caret into view in a text wider than the field.
  if (!noScroll) result = ::SendMessageA(box->m_edit.m_hWnd, EM_SCROLLCARET, 0, 0);
  return result;
}
