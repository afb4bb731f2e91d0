// The numbox's options dialog, opened from its context menu: the minimum,
// maximum and step of the numbox in its shown unit, the unit's name beside
// each, and an entry with the current value.  OK stores the entry into the
// numbox and tells the numbox's parent (NBXN_COMMIT); Cancel changes nothing.
//
// The numbox runs it modally from its options command, with the current
// resource handle switched to the UI library's resources (template
// IDD_NUMBOX_OPTIONS, caption text IDS_NUMBOX_OPTIONS):
//
//   NumboxOptionsDialog dlg;
//   dlg.SetNumbox(this);
//   dlg.DoModal();
//
// A blank numbox (its value not shown, a value that differs across a
// selection) opens with an empty entry; an entry left empty changes nothing
// at OK, so the blank state and the stored value are kept.
//
// The dialog shows and reads the numbers the numbox's own field shows: under
// NBXS_SCALED the limits, the step and the entry are the values times the
// numbox's scale (option NBXO_SCALE), and the entry is divided by it when
// read; without NBXS_SCALED nothing is scaled.  A number typed for a blank
// numbox makes it show its value again.
//
// User-interface thread only.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/ctlwrap.h"
#include "suite/controls/numbox.h"
#include "suite/ui/proddlg.h"

// Controls of the template.
#define IDC_NBXOPT_VALUE 108     // the entry (edit)
#define IDC_NBXOPT_MIN 109       // the minimum's text
#define IDC_NBXOPT_MAX 110       // the maximum's text
#define IDC_NBXOPT_STEP 1007     // the step's text
#define IDC_NBXOPT_VALUEUNIT 111 // the unit's name beside the entry
#define IDC_NBXOPT_MINUNIT 112   // ... beside the minimum
#define IDC_NBXOPT_STEPUNIT 113  // ... beside the step
#define IDC_NBXOPT_MAXUNIT 114   // ... beside the maximum

class NumboxOptionsDialog : public WProdDialog {
 public:
  // Template IDD_NUMBOX_OPTIONS, no control menus, the dialog-help item in
  // the system menu, no parent.
  NumboxOptionsDialog();
  ~NumboxOptionsDialog() override;

  // The numbox the dialog shows and changes (not owned); set before
  // DoModal.  1.
  BOOL SetNumbox(WNumbox* numbox);

  // The base's exchange; the three texts and the entry bound to their
  // wrappers; the unit labels 111, 112, 114 and 113 with the four names.
  void DoDataExchange(CDataExchange* pDX) override;
  // Caption (the numbox's label, a blank, IDS_NUMBOX_OPTIONS), the limit
  // texts, the unit names and the entry (the numbox's text); 1.
  BOOL OnInitDialog() override;
  // A non-empty entry goes to the numbox (SetValue, then NBXN_COMMIT); an
  // empty one changes nothing.  Then the exchange and IDOK.
  void OnOK() override;
  // IDCANCEL at once; the numbox is unchanged.
  void OnCancel() override;

  // Members, in order.
  WNumbox* m_pNumbox;  // not owned
  double m_dValue;     // internal units: the numbox's value, then the last clamped entry
  double m_dStep;      // internal units
  UNIT_KIND m_nUnit;   // the numbox's shown unit at the start
  CStatic m_minText;
  CStatic m_maxText;
  CStatic m_stepText;
  WNbxBaseEdit m_entry;
  CString m_strValueUnit;  // label 111
  CString m_strMinUnit;    // label 112
  CString m_strMaxUnit;    // label 114
  CString m_strStepUnit;   // label 113

 protected:
  // EN_KILLFOCUS of the entry: the number read, clamped to the numbox's
  // range and kept; the entry rewritten when the clamp changed it.  An
  // empty entry stays empty.
  afx_msg void OnEntryKillFocus();
  // A click on the dialog's background takes the focus from the entry,
  // which then checks its text.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

  DECLARE_MESSAGE_MAP()
};
