// The numbox: the suite's numeric entry control.  A window of class
// "SKT60_Numbox" (placed by dialog templates) holding one measurement value
// with a unit, a minimum, a maximum and a spin step: an edit field, two spin
// arrows with a drag strip between them at its right edge, and optionally a
// name label, a unit label and a unit combo box of the dialog.
//
// Values are doubles in internal units (254,000 per inch); every conversion,
// name, format and parse goes through the measurement units (units.h).  The
// numbox tells its parent with WM_COMMAND (code in the high word, the
// numbox's control id in the low word, the numbox window as lParam): see
// the NBXN_ codes.
//
// Files: numbox.cpp (class, value model, range checks, edit fields, unit
// combo), nbxspin.cpp (layout, spin arrows, drag strip, keys, timers,
// context menu, unit commands, wide edit), nbxapi.cpp (the plain functions,
// nbxapi.h), nbxopts.cpp (the options dialog, nbxopts.h).
//
// Blank fields and dialogs that apply at OK: `ShowValue(0)` blanks the text
// (a value that differs across a selection).  While the value is not shown,
// `GetValue` answers the stored value and reads nothing, so a blank field
// never turns into 0; but the stored value is then not what the user sees.
// A dialog that applies its fields at OK must test `NbxIsValueShown`
// (`m_bValueShown`) first and leave a blank field unapplied, so the mixed
// values of a selection are kept.
//
// User-interface thread only.
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/ctlwrap.h"
#include "platform/mfc/wnd.h"
#include "suite/controls/units.h"

#define NUMBOX_CLASS "SKT60_Numbox"

// The edit field's control id inside the numbox.
#define NBX_EDIT_ID 1138

// Style bits (m_nStyle).
#define NBXS_NOFULLEDIT 0x0001      // no wide-edit command in the context menu
#define NBXS_SHORTUNITLABEL 0x0002  // the unit label shows the abbreviation
#define NBXS_NOKEYSPIN 0x0004       // Up and Down do not spin
#define NBXS_NOAUTOSCROLL 0x0008    // the edit field without ES_AUTOHSCROLL
#define NBXS_NOUNITMENU 0x0010      // no unit submenu in the context menu
#define NBXS_RESOLUTION 0x0020      // Setup's factor is the resolution
#define NBXS_SCALED 0x0040          // the number shown is value x m_dScale
#define NBXS_NORMALSTEP 0x0100      // default step: the unit's normal step
#define NBXS_LARGESTEP 0x0200       // default step: the unit's large step
#define NBXS_CLAMP 0x0400           // out-of-range values clamped silently
#define NBXS_CLAMPWARN 0x0800       // clamped, with a warning box
#define NBXS_NOCLAMP 0x1000         // kept; an explicit validation warns
#define NBXS_AUTOUNIT 0x2000        // the unit menu offers "follow the default"

// Options of SetOption / GetOption.
#define NBXO_SCALE 30
#define NBXO_RESOLUTION 31

// Notification codes (high word of the WM_COMMAND's wParam).
#define NBXN_COMMIT 15      // a value was entered
#define NBXN_STEP 16        // one spin step of an arrow or a key
#define NBXN_SPINEND 17     // the button or key that spun was released
#define NBXN_UNITCHANGE 18  // the user chose a unit in the context menu
#define NBXN_EDIT 19        // the text changed by typing, Delete or Insert

// Timers of the numbox window.
#define NBX_TIMER_DELAY 1013   // 500 ms, once: delay before the auto-repeat
#define NBX_TIMER_REPEAT 1014  // 100 ms: the auto-repeat

// Resources of the resource library.
#define IDM_NUMBOX_CONTEXT 21525  // first popup: the context menu
#define IDC_NUMBOX_DRAG 21590     // cursor over the drag strip
#define IDD_NUMBOX_OPTIONS 21706  // the options dialog
#define IDS_NUMBOX_OPTIONS 21538  // the options dialog's caption after the label
#define IDS_NUMBOX_RANGE 21768    // NBXS_NOCLAMP box: minimum, maximum, unit
#define IDS_NUMBOX_CLAMPED 21769  // NBXS_CLAMPWARN box: min, max, unit, value, unit
#define IDS_NUMBOX_CAPTION 21770  // the range boxes' caption before the label
#define IDS_NUMBOX_AUTOUNIT 21771 // the "follow the default unit" menu entry

// Commands of the context menu.
#define ID_NUMBOX_FULLEDIT 53248
#define ID_NUMBOX_HELP 53251
#define ID_NUMBOX_OPTIONS 53252
// The unit-menu command that follows the default unit again.
#define ID_NUMBOX_AUTOUNIT 50

// Checks a value: the value in internal units (may be changed), the shown
// unit, and the factor (the scale with NBXS_SCALED, else the resolution with
// NBXS_RESOLUTION, else 0; the fraction cut off).  Nonzero when acceptable.
typedef BOOL (*NbxValidateProc)(double* value, UNIT_KIND unit, int factor);

class WNumbox;

// The numbox's edit field and the wide edit: a keystroke filter that
// refuses characters making the text unreadable in the owner's unit.
class WNbxBaseEdit : public CEdit {
  DECLARE_DYNAMIC(WNbxBaseEdit)

 public:
  WNbxBaseEdit();
  ~WNbxBaseEdit() override;

  void SetOwner(WNumbox* owner) { m_pOwner = owner; }
  WNumbox* GetOwnerNumbox() const { return m_pOwner; }
  // The text read in the owner's shown unit and converted to internal units
  // with the owner's resolution (no scale).
  double GetValue();

  WNumbox* m_pOwner;  // not owned

 protected:
  // Tab swallowed; Enter not passed on; any other character kept only when
  // the new text still reads in the owner's unit, else the old text and
  // caret come back with a beep.  The numbox's own field then sends
  // NBXN_EDIT.
  afx_msg LRESULT OnChar(WPARAM wParam, LPARAM lParam);
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  // Takes the font of the owner's parent (WM_GETFONT) when it has one.
  void TakeParentFont();
  DECLARE_MESSAGE_MAP()
};

// The numbox's own edit field (child id NBX_EDIT_ID).
class WNumboxEdit : public WNbxBaseEdit {
  DECLARE_DYNAMIC(WNumboxEdit)

 public:
  WNumboxEdit();
  ~WNumboxEdit() override;

 protected:
  afx_msg LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  DECLARE_MESSAGE_MAP()
};

// The wide edit the context menu opens over a numbox for long entries.
class WFullEdit : public WNbxBaseEdit {
  DECLARE_DYNAMIC(WFullEdit)

 public:
  WFullEdit();
  ~WFullEdit() override;

  BOOL m_bCommit;  // 1 from construction; 0 once the entry was cancelled

 protected:
  // Stores the value into the owner (SetValue, then NBXN_COMMIT) and closes.
  afx_msg LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
  // Esc cancels and destroys; Enter hands the focus to the numbox.
  afx_msg LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
  // The field wants Enter and Esc itself (it is a child of the dialog).
  afx_msg LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The unit combo of the dialog: a selection change makes the picked unit
// the shown one at once.
class WNumboxCombo : public CComboBox {
  DECLARE_DYNAMIC(WNumboxCombo)

 public:
  WNumboxCombo();
  ~WNumboxCombo() override;

  WNumbox* m_pOwner;  // not owned

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class WNumbox : public CWnd {
  DECLARE_DYNAMIC(WNumbox)

 public:
  WNumbox();
  ~WNumbox() override;

  // --- Value, units and range (numbox.cpp) ---
  // Stores the style (NBXS_CLAMP added when neither NBXS_CLAMPWARN nor
  // NBXS_NOCLAMP is given) and the callback, lays out, creates the edit
  // field and the wrappers of the dialog's controls of ids above 0.  1, or
  // 0 on failure.  The parent argument is not used.
  BOOL Attach(CWnd* pParent, DWORD style, int nameLabelId, int unitLabelId, int unitComboId,
              NbxValidateProc validate);
  // Range, value, units, factor and step, given in kind (-1: internal units);
  // 1 when the default unit ends up shown.
  BOOL Setup(double minimum, double maximum, double value, const UNIT_KIND* unitList, UNIT_KIND defaultUnit,
             double scaleOrResolution, double step, UNIT_KIND kind);
  BOOL SetValue(double value, UNIT_KIND kind);
  BOOL SetValueInternal(double value);
  // The value in the kind (-1: internal).  Unless NBXS_NOCLAMP, and while the
  // value is shown, the text is read in, clamped and stored first (without
  // rewriting it, no box).  While the value is not shown: the stored value.
  double GetValue(UNIT_KIND kind);
  BOOL SetMin(double value, UNIT_KIND kind);
  BOOL SetMax(double value, UNIT_KIND kind);
  double GetMin(UNIT_KIND kind) const;
  double GetMax(UNIT_KIND kind) const;
  // Kept within 0 and maximum - minimum (0: the shown unit's default step).
  void SetStep(double value, UNIT_KIND kind);
  double GetStep(UNIT_KIND kind) const;
  BOOL SetOption(int option, double value);
  double GetOption(int option) const;
  BOOL SetDecimals(int decimals);
  // The shown unit: 1 to 21; 0 for any other kind.
  BOOL SetUnit(UNIT_KIND kind);
  // The default unit; it becomes the shown unit while the numbox follows it.
  BOOL SetUnitKind(UNIT_KIND kind);
  // The unit selected in the parent's combo of that id (0: the own combo).
  BOOL SelectUnitInCombo(int comboId);
  void Enable(BOOL enable);
  void Show(int showCommand);
  void ShowValue(BOOL show);
  // 1 when the stored value is acceptable; flag asks for the NBXS_NOCLAMP box.
  BOOL Validate(BOOL flag);
  void LimitText(int chars);
  // The name label's text without its first '&' and first ':' (padded with
  // blanks to the same length); 0 without a name label.  text holds at
  // least 256 characters.
  BOOL GetLabelText(LPSTR text);
  BOOL SetLabelText(LPCSTR text);
  void Notify(int code);

  // The edit text read in the shown unit (divided by the scale under
  // NBXS_SCALED); toInternal converts it to internal units.
  double ParseText(BOOL toInternal);
  // Shows the kind: stores it, rewrites the text, the unit label and the
  // combo's selection; 1.
  BOOL ApplyUnit(UNIT_KIND kind);
  // The shown unit's default step (in the shown unit).
  double DefaultStep() const;

  // --- Spin arrows, drag strip, menu, wide edit (nbxspin.cpp) ---
  // m_rcEdit and m_rcSpin from the client rectangle.
  void Layout();
  // The edit field as child NBX_EDIT_ID at m_rcEdit; 1, or 0 on failure.
  BOOL CreateEditField();
  void SpinRects(RECT* up, RECT* strip, RECT* down) const;
  // Adds n spin steps (the direction's steps when not dragging).
  void Step(int n);
  void FullEditRect(RECT* rect) const;
  void BuildUnitMenu(HMENU unitMenu);
  // WM_COMMAND of the unit ids 1-10, 12, 13 and 50; then the default route.
  LRESULT OnUnitCommand(WPARAM wParam, LPARAM lParam);
  // Ends a mouse spin or drag: flags, capture and timers cleared, the
  // arrows repainted released, then NBXN_SPINEND and NBXN_COMMIT while the
  // value is shown.
  void EndMouseSpin();

  // The window class.
  static LRESULT CALLBACK NumboxClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Members, in order.
  CStatic* m_pNameLabel;
  CStatic* m_pUnitLabel;
  WNumboxCombo* m_pUnitCombo;
  WNumboxEdit m_edit;
  WFullEdit* m_pFullEdit;
  BOOL m_bMouseSpin;
  BOOL m_bKeySpin;
  BOOL m_bDragging;
  BOOL m_bOffArrow;
  BOOL m_bFollowDefault;
  BOOL m_bBoxShowing;
  int m_nDirection;
  DWORD m_nStyle;
  int m_nTextLimit;
  BOOL m_bValueShown;
  BOOL m_bOutOfRange;
  double m_dValue;
  double m_dMin;
  double m_dMax;
  double m_dResolution;
  double m_dScale;
  double m_dStep;
  UNIT_KIND m_nUnit;
  const UNIT_KIND* m_pUnitList;
  int m_nDecimals;
  UNIT_KIND m_nDefaultUnit;
  POINT m_ptDrag;
  UINT m_nRepeatMs;
  RECT m_rcEdit;
  RECT m_rcSpin;
  NbxValidateProc m_pfnValidate;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  // numbox.cpp
  afx_msg LRESULT OnSetFocusMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEnableMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowWindowMsg(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);

  // nbxspin.cpp
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnKeyDownMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKeyUpMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnFullEdit();
  afx_msg void OnNumboxHelp();
  afx_msg void OnOptions();

  DECLARE_MESSAGE_MAP()
};

// Registers "SKT60_Numbox" under the UI library's resource instance, counted
// (every call counts one more user).  The atom; 1 when the class already
// exists with NumboxClassProc, 0 when it exists with another procedure or
// cannot be registered.
int NumboxRegister();
// Counts one user less; the last unregisters the class.  1.
int NumboxUnregister();
